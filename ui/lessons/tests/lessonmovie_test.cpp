// A movie lesson's window with a movie player of the test's own, whose
// clock the test drives: autostop at a step's end and the play button's
// colour, "previous" inside a step, the movie's place in the view, and the
// step popups: their sizes, the completion popup's buttons and what each
// does.
#include "ui/patcherview/tests/viewtest.h"
#include "browser/markup/markup.h"
#include "environment/calendar.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "style/jcolortheme.h"
#include "tests/support/tempfolder.h"
#include "ui/colour/svgcolor.h"
#include "ui/colour/textbutton.h"
#include "ui/lessons/lessondesc.h"
#include "ui/lessons/lessonwindow.h"
#include "ui/lessons/lessonsui.h"
#include "ui/widgets/CloseButton.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The stand-in movie: 1280 x 720, playing from the test's clock.
struct Movie {
    double duration = 60000, time = 0;
    bool playing = false;
    std::vector<std::string> heard;
    // Time moves on only while playing and stops at the duration: 40000 ms played from 20000 lands
    // on exactly 60000, which is how a test reaches the movie's end.
    void advance(double ms)
    {
        if (playing)
            time = std::min(duration, time + ms);
    }
} s_movie;

// The box comes first, so a pointer to this struct also serves as the object pointer the kernel
// hands round. The clock is not kept here: every instance reads and writes the one s_movie, so the
// tests can drive the movie without finding its box.
struct t_imovie {
    _jbox box;
    symbol *name;
    char border, autofit;
    long dim[2];
};
vekclass *s_imovie;

// Returns null when the box can't be made. jbox_ready comes last, once the size and the attributes
// are in place.
void *imovie_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_imovie *)new_own_box(s_imovie, argc, argv);
    if (!x)
        return nullptr;
    // The default size is set before attr_args_process, so a moviedim among the creation arguments
    // replaces it.
    x->dim[0] = 1280;
    x->dim[1] = 720;
    attr_args_process(x, (short)argc, argv);
    jbox_ready(&x->box);
    return x;
}
void imovie_free(t_imovie *x) { jbox_free(&x->box); }
// The position is a fraction of the duration, not a time: a third of 60000 ms seeks to 20000.
// Whether the movie plays is left as it was.
void imovie_pos(t_imovie *, double f)
{
    s_movie.time = f * s_movie.duration;
    s_movie.heard.push_back("pos " + std::to_string((long)s_movie.time));
}
void imovie_pause(t_imovie *)
{
    s_movie.playing = false;
    s_movie.heard.push_back("pause");
}
void imovie_resume(t_imovie *)
{
    s_movie.playing = true;
    s_movie.heard.push_back("resume");
}
// The inverse of imovie_pos: the time goes out as a fraction, 0.5 for 30000 of 60000 ms. The last
// out-parameter is left unwritten, so a caller sees there whatever it put in.
void imovie_getplaystate(t_imovie *, char *playing, double *position, double *)
{
    *playing = s_movie.playing;
    *position = s_movie.time / s_movie.duration;
}
void imovie_getdurationms(t_imovie *, double *ms) { *ms = s_movie.duration; }

// SetUp calls this for each test, but the class may be registered only once in a process, so
// s_imovie marks it as done. It goes into the "box" namespace as "imovie", the class name under
// which the tests later look for the movie in the lesson window.
void imovie_initclass()
{
    if (s_imovie)
        return;
    vekclass *c = class_new("imovie", (method)imovie_new, (method)imovie_free, sizeof(t_imovie), nullptr, ATOM_GIMME, 0);
    jbox_initclass(c, 0);
    class_addmethod(c, (method)imovie_pos, "pos", ATOM_FLOAT, 0);
    class_addmethod(c, (method)imovie_pause, "pause", 0);
    class_addmethod(c, (method)imovie_resume, "resume", 0);
    class_addmethod(c, (method)imovie_getplaystate, "getplaystate", ATOM_CANT, 0);
    class_addmethod(c, (method)imovie_getdurationms, "getdurationms", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, (long)offsetof(t_imovie, name)));
    class_addattr(c, attr_offset_new("border", gensym("char"), 0, nullptr, nullptr, (long)offsetof(t_imovie, border)));
    class_addattr(c, attr_offset_new("autofit", gensym("char"), 0, nullptr, nullptr, (long)offsetof(t_imovie, autofit)));
    class_addattr(c, attr_offset_array_new("moviedim", gensym("long"), 2, 0, nullptr, nullptr, -1,
                                           (long)offsetof(t_imovie, dim)));
    class_register(gensym("box"), c);
    s_imovie = c;
}

// The boxes come back in the patcher's own object order, which the completion test relies on for
// the order of the buttons. Class names are compared as symbol pointers, since gensym gives one
// pointer for equal text.
std::vector<_jbox *> boxes(_jpatcher *p, const char *vekclass)
{
    std::vector<_jbox *> out;
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym(vekclass))
            out.push_back(b);
    return out;
}

// Compares red, green and blue with a small tolerance; alpha is left out, so two colours that
// differ in opacity alone count as the same.
bool same(const _jrgba &a, const _jrgba &b)
{
    return std::abs(a.red - b.red) < 1e-6 && std::abs(a.green - b.green) < 1e-6 && std::abs(a.blue - b.blue) < 1e-6;
}

// The fixture for the window tests. SetUp registers the classes and resets the clock; a test then
// calls open() before anything that uses window, moves time with play(), and reads the result
// through popupstep(), playcolour() and s_movie. The lesson is the fixture's to free, the window
// is not.
class LessonMovie : public ViewTest {
  protected:
    vektest::TempFolder dir{"vek-lessonmovie"};
    t_lesson *lesson = nullptr;
    object *window = nullptr;

    void SetUp() override
    {
        imovie_initclass();
        svgcolor_initclass();
        textbutton_initclass();
        closebutton_initclass();
        markup_initclass();
        lesson_initclass();
        lessonwindow_initclass();
        calendar_init();
        // Static, so the colour file is read once per process and not for each test.
        static bool coloured = false;
        if (!coloured) {
            coloured = true;
            jcolor_interface_fromfile("vekcolors.json", path_new_from_folder(VEK_TEST_SOURCE_DIR "/app/interfaces"));
        }
        // The tests tell the stopped button from the playing one by these two colours. Were they
        // equal, as when the colours had not loaded, the checks on playcolour() would prove
        // nothing.
        ASSERT_FALSE(same(lessonsui_colour("lesson_play"), lessonsui_colour("patcherbrowser_results_textcolor")));
        // s_movie outlives the test, so the time and play state left by the previous one are
        // cleared here.
        s_movie = Movie{};
    }
    void TearDown() override
    {
        ViewTest::TearDown(); // the work patcher goes, and the lesson window with it
        // Read before the lesson is freed below: the window must have cleared the pointer that
        // open() stored in the lesson.
        EXPECT_EQ(lesson ? lesson->window : nullptr, nullptr);
        if (lesson)
            object_free(lesson);
    }
    // A lesson of three 20 s steps (the last to the movie's end) shown in the
    // test's view.
    void open(const std::string &steps = R"([{"start": 0, "description": "First"},
        {"start": 20000, "description": "Second"}, {"start": 40000, "description": "Third"}])")
    {
        // The lesson file takes the running test's name, so tests don't share a file name.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir.file(name + ".veklesson", R"({"metadata": {"title": "Movie"}, "files": {"movie": "m.mov"}, "steps": )" +
                                          steps + "}");
        lesson = lesson_open((name + ".veklesson").c_str(), path_new_from_folder(dir.root().c_str()), 0);
        ASSERT_NE(lesson, nullptr);
        load(document({testbox("a", 10, 10, 20, 20)}));
        window = lessonwindow_new(lesson, view());
        ASSERT_NE(window, nullptr);
        // The lesson gets its link to the window here; TearDown checks that it is null again once
        // the window has gone.
        lesson->window = window;
        pump();
    }
    _jpatcher *windowpatcher() const
    {
        return (_jpatcher *)patcherview_get_patcher(object_attr_getobj(window, gensym("view")));
    }
    // The movie plays on by ms; the window follows it.
    void play(double ms)
    {
        // The clock moves first, so that the window sees the new time when it follows. The whole
        // span is one jump: play(1500) at 19000 is seen as 20500, with nothing in between.
        s_movie.advance(ms);
        lessonwindow_follow(window);
        pump();
    }
    // The colour the play button paints its white with.
    _jrgba playcolour() const
    {
        // The button may show either the play or the pause picture, so both file names are
        // accepted and other svgcolor boxes are passed over.
        for (_jbox *b : boxes(windowpatcher(), "svgcolor")) {
            symbol *file = object_attr_getsym(jbox_get_object(b), gensym("filename"));
            if (file != gensym("roundplay.svg") && file != gensym("roundpause.svg"))
                continue;
            _jrgba from[16], to[16];
            // The arrays hold 16 pairs, so the count is capped before the loop reads them.
            const long n = std::min(16L, svgcolor_getremap((object *)jbox_get_object(b), SVGCOLOR_OFF, from, to));
            for (long i = 0; i < n; i++)
                if (from[i].red == 1)
                    return to[i];
        }
        // No real colour has negative parts, so a missing button fails the comparison in the test.
        return {-1, -1, -1, -1};
    }
    // Popups count steps from 1 while lessonwindow_currentstep counts from 0, so popup 2 belongs
    // to current step 1. Without a popup the answer is 0.
    long popupstep() const
    {
        object *p = lessonwindow_popup(window);
        return p ? object_attr_getlong(p, gensym("step")) : 0;
    }
    // Clicks a button of the popup as the box does, and runs what it deferred.
    void click(const char *vekclass, const char *text = nullptr)
    {
        for (_jbox *b : boxes(lessondesc_patcher(lessonwindow_popup(window)), vekclass))
            if (!text || object_attr_getsym(jbox_get_object(b), gensym("text")) == gensym(text)) {
                // Buttons with a text are triggered by "mouseup", the close button by "mousedown".
                // The loop returns after the first match, because the click may have removed the
                // popup whose boxes it was walking.
                object_notify(jbox_get_object(b), gensym(text ? "mouseup" : "mousedown"), nullptr);
                pump();
                pump();
                return;
            }
        ADD_FAILURE() << "no " << vekclass << " " << (text ? text : "");
    }
};

TEST_F(LessonMovie, AutostopPausesAtTheStepsEndAndTheButtonAsksToPlay)
{
    open();
    EXPECT_EQ(popupstep(), LESSONDESC_INTRO);
    lessonwindow_playpause(window); // from the start prompt: the movie plays
    EXPECT_TRUE(s_movie.playing);
    EXPECT_EQ(popupstep(), 1);
    // 19000 ms is still inside the first step, which ends at 20000.
    play(19000);
    EXPECT_TRUE(s_movie.playing);
    EXPECT_TRUE(same(playcolour(), lessonsui_colour("patcherbrowser_results_textcolor")));
    // every text of the lesson window, the time beside the step counter
    // among them, reads on the drawer's light ground: none is white
    const auto comments = boxes(windowpatcher(), "comment");
    EXPECT_EQ(comments.size(), 4u);
    for (_jbox *b : comments) {
        double c[4] = {};
        object_attr_getdouble_array(jbox_get_object(b), gensym("textcolor"), 4, c);
        EXPECT_FALSE(c[0] > 0.95 && c[1] > 0.95 && c[2] > 0.95) << "a white text on the drawer";
    }
    play(1500); // past the first step's end
    EXPECT_FALSE(s_movie.playing);
    // The time is now 20500, inside the second step's range, yet the first step stays current
    // until play is pressed.
    EXPECT_EQ(lessonwindow_currentstep(window), 0);
    EXPECT_TRUE(same(playcolour(), lessonsui_colour("lesson_play")));
    lessonwindow_playpause(window); // the next step, from its start
    EXPECT_EQ(lessonwindow_currentstep(window), 1);
    EXPECT_TRUE(s_movie.playing);
    // The seek takes back the 500 ms overrun, from 20500 to the step's start.
    EXPECT_EQ(s_movie.time, 20000);
    EXPECT_EQ(popupstep(), 2);
}

TEST_F(LessonMovie, WithoutAutostopTheMoviePlaysIntoTheNextStep)
{
    open();
    // Autostop is on when a lesson opens, as the test above shows; the command without arguments
    // turns it off.
    ASSERT_EQ(object_handlecommand(window, gensym("autostop"), 0, nullptr, nullptr), VEK_ERR_NONE);
    lessonwindow_playpause(window);
    play(19000);
    play(1500);
    EXPECT_TRUE(s_movie.playing);
    EXPECT_EQ(lessonwindow_currentstep(window), 1);
    EXPECT_EQ(popupstep(), 2);
}

TEST_F(LessonMovie, PreviousRestartsTheStepOrGoesBack)
{
    // 10000 ms into the 20000 ms step, "previous" seeks to the step's own start; at 2000 ms it
    // goes to step 0 and time 0.
    struct {
        double into; // ms into the second step
        long want;
        double seek;
    } const cases[] = {{10000, 1, 20000}, {2000, 0, 0}};
    open();
    for (const auto &c : cases) {
        // Needed for the first case only, as open() leaves step 0 current. That case restarts the
        // second step, so the next one already begins there.
        if (lessonwindow_currentstep(window) == 0)
            lessonwindow_next(window);
        ASSERT_EQ(lessonwindow_currentstep(window), 1);
        s_movie.time = 20000 + c.into;
        lessonwindow_follow(window);
        lessonwindow_previous(window);
        EXPECT_EQ(lessonwindow_currentstep(window), c.want) << c.into;
        EXPECT_EQ(s_movie.time, c.seek) << c.into;
    }
}

TEST_F(LessonMovie, TheMovieTakesTheViewsWidth)
{
    open();
    object *v = (object *)object_attr_getobj(window, gensym("view"));
    const _rect r{0, 0, 250, 600};
    patcherview_set_rect(v, &r);
    // Sent by hand so that the window lays itself out for the new view rectangle.
    object_notify(v, gensym("attr_modified"), nullptr);
    pump();
    const std::vector<_jbox *> movies = boxes(windowpatcher(), "imovie");
    ASSERT_EQ(movies.size(), 1u);
    _rect m{};
    jbox_get_patching_rect(movies[0], &m);
    EXPECT_EQ(m.width, 250);
    // 250 x 720 / 1280, the movie's proportions at the view's full width.
    EXPECT_DOUBLE_EQ(m.height, 140.625);
}

TEST(LessonDesc, PopupSizes)
{
    // A step's line height is rounded before it is multiplied: 14.4 becomes 14, so one line gives
    // (1 + 1) x 14 + 32 = 60. The intro adds 20 to the image's width and 46 to its height, which
    // is all that is left when the image is 0 x 0.
    struct {
        long step, lines;
        double lineheight, introw, introh, w, h;
    } const cases[] = {
        {1, 3, 14.6, 0, 0, 220, 92},                    // (3 + 1) x 15 + 32
        {2, 1, 14.4, 0, 0, 220, 60},                    // rounds down
        {LESSONDESC_COMPLETED, 0, 0, 0, 0, 385, 142},   // the three buttons
        {LESSONDESC_INTRO, 0, 0, 300, 200, 320, 246},   // the image and its margins
        {LESSONDESC_INTRO, 0, 0, 0, 0, 20, 46},         // no image found
    };
    for (const auto &c : cases) {
        const LessonDescSize s = lessondesc_size(c.step, c.lines, c.lineheight, c.introw, c.introh);
        EXPECT_EQ(s.width, c.w) << c.step;
        EXPECT_EQ(s.height, c.h) << c.step;
    }
}

TEST_F(LessonMovie, TheCompletionPopupSavesClosesOrReplays)
{
    open(R"([{"start": 0, "description": "One"}, {"start": 20000, "description": "Two"}])");
    lessonwindow_playpause(window);
    play(19000);
    play(2000); // autostop at the first step's end
    lessonwindow_playpause(window);
    // Pressing play went back from 21000 to the second step's start at 20000, so 40000 ms more
    // reach 60000.
    play(40000); // to the movie's end
    ASSERT_EQ(popupstep(), LESSONDESC_COMPLETED) << s_movie.time << " " << lessonwindow_currentstep(window);
    std::vector<std::string> texts;
    for (_jbox *b : boxes(lessondesc_patcher(lessonwindow_popup(window)), "textbutton"))
        texts.push_back(object_attr_getsym(jbox_get_object(b), gensym("text"))->name);
    EXPECT_EQ(texts, (std::vector<std::string>{"Save", "Close", "Replay"}));
    _rect r{};
    jpatcher_get_rect(lessondesc_patcher(lessonwindow_popup(window)), &r);
    EXPECT_EQ(r.width, 385);
    EXPECT_EQ(r.height, 142);

    click("textbutton", "Replay"); // the first step, from the start, playing
    EXPECT_EQ(lessonwindow_currentstep(window), 0);
    EXPECT_EQ(s_movie.time, 0);
    EXPECT_TRUE(s_movie.playing);
    EXPECT_EQ(popupstep(), 1);

    // Replay began again at 0, so the same moves lead to the completion popup a second time.
    play(19000);
    play(2000);
    lessonwindow_playpause(window);
    play(40000);
    ASSERT_EQ(popupstep(), LESSONDESC_COMPLETED) << s_movie.time << " " << lessonwindow_currentstep(window);
    // Marked dirty first, so that the check after the click shows that Close cleared the mark.
    jpatcher_set_dirty((_jpatcher *)patcher(), 1);
    click("textbutton", "Close"); // closes without asking: the work patcher is clean
    EXPECT_FALSE(jpatcher_get_dirty((_jpatcher *)patcher()));

    click("closebutton"); // the popup goes and the window forgets it
    EXPECT_EQ(lessonwindow_popup(window), nullptr);
}

} // namespace
