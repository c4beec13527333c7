// The console's interface: the variable-height list's geometry, selection
// and keys; the list box's colours, private console and filters; the
// window controller's copy and save; and the stand-alone window under a
// display.
#include "environment/preferences.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"
#include "ui/menus/jmenu.h"
#include "ui/console/tests/consolefixture.h"
#include "ui/console/view/EventViewerComponent.h"
#include "ui/console/view/searchrow.h"
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/TingeComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace ctest;

namespace {

// Receives what the console copies, through the callback installed in setup_interface. SetUp
// empties it before a test, so text copied by an earlier test can't make a later check pass.
std::string s_clipboard;

/* The interface's classes over the console fixture's kernel and model
 * (once, after the environments started the kernel). */
void setup_interface()
{
    // SetUp calls this before each test, but the classes are registered for the life of the
    // process, so the flag lets the body run once. It is set before the calls, with no return to
    // unset it.
    static bool done = false;
    if (done)
        return;
    done = true;
    vekconsoleui_init();
    vekwindowcontroller_initclass();
    vekviewerbox_initclass();
    console_setclipboard([](const char *text) { s_clipboard = text; });
}

// Keeps JUCE running from before the first test until after the last one. The tests build
// components and images and run the message loop, so the library has to outlive them rather than
// be restarted per test.
class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

// Posts one row of the given kind for an object, or for no object when o is null. In these tests
// type 0 is a plain post, 1 an error, 2 a warning, and 3 gets the bug text colour.
void postline(object *o, long type, const char *text)
{
    // The text goes in as a writable char pointer, which a string literal can't supply, so a local
    // copy lends its buffer for the length of the call.
    std::string copy(text);
    object_poststring(o, type, 7, &copy[0]);
}

struct ConsoleUI : ::testing::Test {
    void SetUp() override
    {
        setup_interface();
        reset();
        s_clipboard.clear();
    }
};

/* A console list box in a patcher of its own, with its on-screen list. */
struct BoxInPatcher {
    // With the default attributes the box shows the global console; "@globalvekwindow 0" makes it
    // a private one. If the box can't be made, box is null and list stays empty, so a test must
    // check box before using either.
    explicit BoxInPatcher(const char *attrs = "@globalvekwindow 1")
    {
        patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
        std::string text = std::string("@vekclass vekviewerbox @patching_rect 0 0 400 300 ") + attrs;
        // The attribute text is passed as an argument to "%s" and not as the format itself, so a
        // percent sign in it would be taken literally.
        box = (vekviewerbox *)newobject_sprintf(patcher, "%s", text.c_str());
        if (box) {
            // No view shows this patcher, so the list is made by hand and owned here. Its size
            // matches the 400 by 300 patching rectangle above.
            list.reset(vekviewerbox_makecomponent(box));
            list->setSize(400, 300);
        }
    }
    ~BoxInPatcher()
    {
        // The list was made for the box, so it goes first. The box isn't freed on its own: it
        // belongs to the patcher freed next.
        list.reset();
        object_free(patcher);
    }
    _jpatcher *patcher;
    vekviewerbox *box;
    std::unique_ptr<EventViewerComponent> list;
};

/* A view of the patcher without a window (its canvas paints into images). */
object *windowless_view(_jpatcher *p)
{
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, VEK_SYM(""));
    return (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, args);
}

/* The rows the on-screen list has laid out (it reads them on an update). */
int rows_laid_out(EventViewerComponent *list)
{
    juce::IrregularListBox &l = list->getList();
    // The row under the last pixel of the content, plus one, is the count. With three rows of 15
    // pixels the height is 45, pixel 44 lies in row 2, and the result is 3. An empty list has no
    // last pixel, hence the test for a height above 0.
    return l.getContentHeight() > 0 ? l.getRowAtContentY(l.getContentHeight() - 1) + 1 : 0;
}

} // namespace

TEST_F(ConsoleUI, RowsAreColouredByTheirKind)
{
    BoxInPatcher b;
    ASSERT_NE(b.box, nullptr);
    // One row of each kind, posted in the order of the type numbers, so that the index i below is
    // both the row and its type.
    for (long type : {0, 1, 2, 3})
        postline(nullptr, type, "row");
    drain();
    ASSERT_EQ(b.box->model->shownRows().size(), 4u);
    vekviewerbox *x = b.box;
    // Expected colours by row. The background depends on the kind and on whether the row index is
    // even or odd: the error in row 1 takes errorbg2, the warning in row 2 takes warnbg1, and row
    // 3 shares the warning background as warnbg2 but has a text colour of its own.
    struct Case {
        _jrgba *background, *text;
    } cases[] = {{&x->bgcolor, &x->posttext}, {&x->errorbg2, &x->errortext}, {&x->warnbg1, &x->warntext},
                 {&x->warnbg2, &x->bugtext}};
    for (long i = 0; i < 4; i++) {
        _jrgba bg, text;
        // The row index travels inside the pointer argument, and the method writes the colour
        // through the last one.
        object_method(x, VEK_SYM("background"), (void *)i, &bg);
        object_method(x, VEK_SYM("textcolor"), (void *)i, &text);
        // Comparing bytes is enough because the answer should be an exact copy of the box's own
        // colour, not a computed one.
        EXPECT_EQ(std::memcmp(&bg, cases[i].background, sizeof bg), 0) << i;
        EXPECT_EQ(std::memcmp(&text, cases[i].text, sizeof text), 0) << i;
    }
    juce::Image image(juce::Image::RGB, 400, 300, true);
    juce::Graphics g(image);
    b.list->paintEntireComponent(g, false);
    juce::Colour error = juce::Colour::fromFloatRGBA((float)x->errorbg2.red, (float)x->errorbg2.green,
                                                     (float)x->errorbg2.blue, 1);
    // Each row holds one line, so row 1 starts at u and u + u / 2 is its middle. With a line
    // height of 16 that is y 24, inside 16 to 31.
    int u = b.list->getList().getLineHeight();
    EXPECT_EQ(image.getPixelAt(2, u + u / 2).toString(), error.toString()) << "the second row is an error row";
}

TEST_F(ConsoleUI, APrivateBoxShowsOnlyWhatItsInletGets)
{
    BoxInPatcher b("@globalvekwindow 0");
    ASSERT_NE(b.box, nullptr);
    postline(nullptr, 0, "global only");
    atom av[2];
    atom_setlong(av, 1);
    atom_setfloat(av + 1, 2.5);
    // An ordinary message keeps its selector in the row's text, giving "foo 1 2.5". The "int"
    // message below passes a count of 1, so it reads just the first atom, and its selector is left
    // out: "1".
    typedmess(b.box, VEK_SYM("foo"), 2, av);
    typedmess(b.box, VEK_SYM("int"), 1, av);
    drain();
    std::vector<std::string> texts;
    for (Postrow *row : b.box->model->shownRows())
        texts.push_back(row->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"foo 1 2.5", "1"}));
}

TEST_F(ConsoleUI, CopyGivesTheSelectedRowsAndSaveOnlyTheShownOnes)
{
    Poster *metro = poster("metro"), *print = poster("print");
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->listbox, nullptr);
    std::unique_ptr<EventViewerComponent> list(vekviewerbox_makecomponent(c->listbox));
    list->setSize(400, 300);
    postline(&metro->ob, 0, "tick");
    postline(&print->ob, 0, "hello");
    postline(nullptr, 0, "loose");
    postline(&metro->ob, 0, "tock");
    drain();
    ASSERT_EQ(list->getNumRows(), 4);
    // The range includes both ends, so rows 0, 1 and 2 are selected and "tock" in row 3 must stay
    // out of the copy. A row with an object is copied as "name: text", and the one posted for no
    // object as its bare text.
    list->getList().selectRangeOfRows(0, 2);
    EXPECT_TRUE(object_commandenabled(c, VEK_SYM("copy")));
    object_handlecommand(c, VEK_SYM("copy"), 0, nullptr, nullptr);
    EXPECT_EQ(s_clipboard, "metro: tick\nprint: hello\nloose\n");

    // The filter is changed directly in the model, past the controller, so the list has to be
    // rebuilt by hand for it to take effect. Both posters are of class ctpost; it is the object
    // filter that drops print's row, and the two conditions must hold together.
    c->listbox->model->filter.classes.push_back(VEK_SYM("ctpost"));
    c->listbox->model->filter.objects.push_back(&metro->ob);
    vekviewerbox_rebuild(c->listbox);
    vektest::TempFolder folder("vek-consolesave");
    short path = 0;
    char name[512];
    // This file exists just so that its path can be resolved. That yields the folder's path
    // number, which the save then uses with a different file name.
    std::ofstream(folder.root() + "/out.txt").put('x');
    ASSERT_EQ(path_frompathname((folder.root() + "/out.txt").c_str(), &path, name), 0);
    vekwindowcontroller_saveto(c, "console.txt", path);
    std::ifstream in(folder.root() + "/console.txt");
    std::stringstream saved;
    saved << in.rdbuf();
    // "tock" was never selected and "hello" was, yet the first is saved and the second isn't:
    // saving goes by the filter and ignores the selection.
    EXPECT_EQ(saved.str(), "metro: tick\nmetro: tock\n");

    // The save dialog's file types, asked as the window's Save As asks.
    short count = 0;
    // The method allocates the array and hands it over through this pointer, so the caller frees
    // it with sysmem_freeptr.
    t_fourcc *types = nullptr;
    EXPECT_EQ((long)(t_ptr_int)object_method(c, VEK_SYM("gettypelist"), &count, &types), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0], VEK_FOURCC('T', 'E', 'X', 'T'));
    sysmem_freeptr(types);

    // The filter still admits metro's rows alone, and both are plain posts, so adding the errors
    // switch leaves nothing to show.
    object_handlecommand(c, VEK_SYM("showonlyerrors"), 0, nullptr, nullptr);
    EXPECT_EQ(list->getNumRows(), 0);
    // The hand-made list goes before the patcher that holds its box. The posters go last, because
    // the model's filter points to metro and the rows were posted in their names.
    list.reset();
    object_free(c->patcher);
    drain();
    object_free(metro);
    object_free(print);
}

TEST_F(ConsoleUI, TheStandaloneConsoleShowsPostsFromAnyThread)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    auto *list = (EventViewerComponent *)vekwindowcontroller_showstandalone();
    ASSERT_NE(list, nullptr);
    std::thread worker([] {
        for (int i = 0; i < 50; i++)
            post("from a worker %d", i);
    });
    // Joining here puts the 50 worker posts ahead of the three made below on the main thread, 53
    // in all.
    worker.join();
    Poster *metro = poster("metro");
    postline(&metro->ob, 0, "tick");
    postline(&metro->ob, 2, "a warning");
    postline(nullptr, 1, "an error");
    // The wait stops as soon as 53 rows are there, so the equality check after it is what catches
    // a row too many.
    EXPECT_TRUE(vektest::run_until([&] { return list->getNumRows() >= 53; }));
    EXPECT_EQ(list->getNumRows(), 53);
    juce::Component *window = vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShowing());
    EXPECT_EQ(window->getName(), "Vek Console");
    // When the variable is set, its number is how many milliseconds the window stays up with the
    // message loop running, long enough for a picture to be taken from outside.
    if (const char *shot = std::getenv("VEK_CONSOLE_SCREENSHOT")) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(atoi(shot));
    }
    vekwindowcontroller_shutdown();
    drain();
    EXPECT_EQ(s_vekwindowcontroller_standalone, nullptr);
    object_free(metro);
}

namespace {

// A patcher's associated object that opens a stand-in view, which records
// the highlight it is asked for.
struct TingeView {
    // The object header comes first in the struct, so that a pointer to the struct can be used as
    // a pointer to an object. The remaining fields record the last "tinge" call.
    object ob;
    long count;
    object *first;
    char text[64];
};
struct Assoc {
    object ob;
    TingeView *view;
};
// Records the call's count, its first object and its first text. With a count of 0 the object
// array isn't read, and a missing text array or a null entry gives an empty string. Text longer
// than 63 characters is cut to fit the field.
void view_tinge(TingeView *v, long count, atom *objs, atom *texts, long, long, long)
{
    v->count = count;
    v->first = count ? (object *)atom_getobj(objs) : nullptr;
    const char *text = texts && atom_getobj(texts) ? string_getptr((_string *)atom_getobj(texts)) : "";
    snprintf(v->text, sizeof v->text, "%s", text);
}
// Hands back the recording view, which is how a reveal in the patcher ends up sending "tinge" to
// it.
void *assoc_open(Assoc *a, void *) { return a->view; }

// The console opens at its default place inside the display's work area
// (the default reaches past the right edge of a 1280-wide screen), and at
// a saved place exactly as saved, even where that hangs off the screen.
// Hears the console model's "vekwindow_updated" notices.
struct SeenListener {
    object ob;
    long notices;
    long lastdata;
};
void seen_notify(SeenListener *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("vekwindow_updated")) {
        x->notices++;
        // The notice carries a number in its data pointer, not an address, so it is cast and never
        // dereferenced.
        x->lastdata = (long)(t_ptr_int)data;
    }
}

TEST_F(ConsoleUI, BringingTheStandaloneConsoleForwardMarksItsOutputSeen)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    // Class registration lasts for the whole process, so the class is kept in a static and made
    // once even if the test is repeated.
    static vekclass *c = nullptr;
    if (!c) {
        c = class_new("seenlistener", nullptr, nullptr, sizeof(SeenListener), nullptr, ATOM_CANT, 0L);
        class_addmethod(c, (method)seen_notify, "notify", ATOM_CANT, 0L);
        class_register(gensym("nobox"), c);
    }
    ASSERT_NE(vekwindowcontroller_showstandalone(), nullptr);
    object *vek = (object *)gensym("vek")->thing;
    ASSERT_NE(vek, nullptr);
    ASSERT_NE(s_vekwindow_instance, nullptr);
    auto *seen = (SeenListener *)object_alloc(c);
    object_attach_byptr(seen, s_vekwindow_instance);
    object *window = nullptr;
    object_method(s_vekwindowcontroller_standalone->patcherview, gensym("getholder"), &window);
    ASSERT_NE(window, nullptr);
    // Clearing the active window first makes the next setting a real change. The counter is zeroed
    // between the two, so notices from opening the window or from this line don't count.
    object_attr_setobj(vek, gensym("activewindow"), nullptr);
    seen->notices = 0;
    object_attr_setobj(vek, gensym("activewindow"), window);
    EXPECT_GE(seen->notices, 1);
    EXPECT_EQ(seen->lastdata, 0) << "0: nothing unseen";
    // The listener is detached before it is freed, so the model can't notify a freed object during
    // the shutdown below.
    object_detach_byptr(seen, s_vekwindow_instance);
    object_free(seen);
    vekwindowcontroller_shutdown();
    drain();
}

TEST_F(ConsoleUI, TheConsoleOpensOnScreenUnlessItsPlaceWasSaved)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    const auto *main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(main, nullptr);
    const juce::Rectangle<int> area = main->userArea;
    // Closes any console still open and lets that finish before opening a new one, then waits
    // until the window is mapped, as its bounds are what the caller compares. A failure gives an
    // empty rectangle; the checks are EXPECT because ASSERT can't be used in a function that
    // returns a value.
    auto open = [] {
        vekwindowcontroller_shutdown();
        drain();
        EXPECT_NE(vekwindowcontroller_showstandalone(), nullptr);
        juce::Component *window = nullptr;
        EXPECT_TRUE(vektest::run_until([&] {
            window = vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone);
            return window && vektest::mapped(*window);
        }));
        return window ? window->getBounds() : juce::Rectangle<int>();
    };
    const juce::Rectangle<int> opened = open();
    EXPECT_TRUE(area.contains(opened)) << opened.toString() << " lies outside " << area.toString();
    // a place the user never chose is not saved (to be kept on screen at the
    // next start too); a move of the user's is
    auto saved_place = [] {
        // Returns the stored rectangle, or an empty vector when the preference isn't there. The
        // atoms are the caller's to free, and av starts as null for the case where none come back.
        long ac = 0;
        atom *av = nullptr;
        std::vector<double> place;
        if (preferences_getatoms("vekwindow_rect", &ac, &av) == VEK_ERR_NONE)
            for (long i = 0; i < ac; i++)
                place.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return place;
    };
    EXPECT_TRUE(saved_place().empty()) << "the default place is saved";
    juce::Component *window = vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone);
    ASSERT_NE(window, nullptr);
    // Stands in for a move by the user. Going left and down keeps the result different from the
    // default place in both coordinates.
    window->setTopLeftPosition(opened.getX() - 40, opened.getY() + 30);
    double moved[4] = {};
    auto place_of_view = [&] {
        object_attr_getdouble_array(s_vekwindowcontroller_standalone->patcherview, VEK_SYM("rect"), 4, moved);
        return std::vector<double>(moved, moved + 4);
    };
    // The place is saved some time after the move, so both sides are read afresh on each try until
    // they agree. The empty check keeps a missing preference from being taken for a saved one.
    EXPECT_TRUE(vektest::run_until([&] { return !saved_place().empty() && saved_place() == place_of_view(); }));
    EXPECT_EQ(saved_place(), place_of_view());

    // The left edge is 200 pixels short of the right border and the width is 575, so 375 pixels
    // hang off. If the area ends at 1280, the window runs from 1080 to 1655.
    const double saved[4] = {(double)area.getRight() - 200, 120, 575, 400};
    atom av[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, saved[i]);
    // Written while the earlier console is still open. The shutdown inside open() comes after
    // this, so the check below also depends on closing not overwriting the stored place.
    ASSERT_EQ(preferences_setatoms("vekwindow_rect", 4, av), VEK_ERR_NONE);
    double r[4];
    open();
    ASSERT_EQ(object_attr_getdouble_array(s_vekwindowcontroller_standalone->patcherview, VEK_SYM("rect"), 4, r), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(r[i], saved[i]) << "the saved rectangle moved at " << i;
    vekwindowcontroller_shutdown();
    drain();
}

} // namespace

TEST_F(ConsoleUI, ADoubleClickRevealsTheRowsObjectHighlightedWithItsText)
{
    // Both classes are made in one go, so testing viewclass covers assocclass too.
    static vekclass *viewclass, *assocclass;
    if (!viewclass) {
        viewclass = class_new("cttingeview", nullptr, nullptr, sizeof(TingeView), nullptr, 0L);
        class_addmethod(viewclass, (method)view_tinge, "tinge", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), viewclass);
        assocclass = class_new("ctassoc", nullptr, nullptr, sizeof(Assoc), nullptr, 0L);
        class_addmethod(assocclass, (method)assoc_open, "openassoc", ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), assocclass);
    }
    BoxInPatcher b;
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    TingeView *view = (TingeView *)object_alloc(viewclass);
    Assoc *assoc = (Assoc *)object_alloc(assocclass);
    assoc->view = view;
    // No view of this patcher exists, so the reveal has to go through the associated object, whose
    // "openassoc" returns the recording view.
    object_method(p, VEK_SYM("setassoc"), assoc);
    void *inner = jbox_get_object(newobject_fromboxtext(p, "t b"));
    postline((object *)inner, 0, "tick");
    drain();
    ASSERT_EQ(b.box->model->shownRows().size(), 1u);
    object_method(b.box, VEK_SYM("rowdoubleclicked"), (void *)0);
    EXPECT_EQ(view->count, 1);
    EXPECT_EQ(view->first, inner);
    EXPECT_STREQ(view->text, "tick");
    // The test owns the associated object and the view, so they are unhooked before the patcher is
    // freed and released after it.
    object_method(p, VEK_SYM("setassoc"), nullptr);
    object_free(p);
    object_free(assoc);
    object_free(view);
}

// The window's switches: their enablers set the commands' check marks;
// time stamps widen the side space of every row.
// A console is no document: made, laid out or posted to, its patcher reads
// clean, so closing it or quitting never asks to save it.
TEST_F(ConsoleUI, TheConsoleIsNoDocumentToSave)
{
    for (long sidebar : {0, 1}) {
        vekwindowcontroller *c = vekwindowcontroller_new(sidebar);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->listbox, nullptr);
        EXPECT_EQ(jpatcher_get_dirty(c->patcher), 0) << "made, sidebar " << sidebar;
        _rect r = {0, 0, 300, 200};
        jbox_set_patching_rect(&c->listbox->box, &r); // as a window's layout does
        postline(nullptr, 0, "hello");
        drain();
        EXPECT_EQ(jpatcher_get_dirty(c->patcher), 0) << "laid out, sidebar " << sidebar;
        object_free(c->patcher);
        drain();
    }
}

TEST_F(ConsoleUI, SwitchesShowTheirStateAsCheckMarks)
{
    // Makes a command with a name and a label and no callbacks. The tests need it just for its
    // state field, which the controller's enabler sets.
    auto command = [](const char *name, const char *label) {
        return jcommand_new(gensym(name), gensym(label), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    };
    _jcommand *now = command("now", "Follow");
    _jcommand *errors = command("showonlyerrors", "Show Only Errors");
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    EXPECT_TRUE(object_commandenabled(c, VEK_SYM("now")));
    EXPECT_EQ(now->state, 1) << "Follow starts on";
    object_handlecommand(c, VEK_SYM("showonlyerrors"), 0, nullptr, nullptr);
    // Called for its side effect, so the result is dropped: asking whether a command is enabled is
    // what refreshes its check mark, and state read without it would be stale.
    object_commandenabled(c, VEK_SYM("showonlyerrors"));
    EXPECT_EQ(errors->state, 1);
    EXPECT_FALSE(object_commandenabled(c, VEK_SYM("copy"))) << "nothing selected";
    object_free(c->patcher);
    drain();
}

// The console window is a font panel client: a chosen font reaches its list.
TEST_F(ConsoleUI, TheFontPanelsChoiceReachesTheConsoleList)
{
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    EXPECT_EQ(object_attr_getlong(c, VEK_SYM("fontpanel_isclientwindow")), 1);
    fontpanel_clientwindow_setfontinfo(c, gensym("Lato"), 0, 18);
    // Storing the font on the controller doesn't change the list by itself; this message makes the
    // controller pass it on to the box and its model.
    object_method(c, VEK_SYM("fontinfochanged"));
    EXPECT_EQ(c->listbox->fontname, gensym("Lato"));
    EXPECT_EQ(c->listbox->fontsize, 18);
    EXPECT_FLOAT_EQ(c->listbox->model->getFont().getHeight(), 18);
    object_free(c->patcher);
    drain();
}

// Search rows: rows of one criterion are alternatives, rows of different
// criteria must all hold; a device row filters nothing; a new criterion
// resets the value; filtering by an object leaves one Object row.
TEST_F(ConsoleUI, SearchRowsBecomeTheListsFilters)
{
    Poster *loose = poster("loose");
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    // The name shows up in the menu labels checked below, "synth (this patcher)" and "(in synth)".
    object_attr_setsym(p, VEK_SYM("name"), gensym("synth"));
    object *inner = (object *)jbox_get_object(newobject_fromboxtext(p, "t b"));
    symbol *innerclass = object_classname(inner);
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    postline(&loose->ob, 0, "from loose");
    postline(inner, 0, "from the box");
    postline(nullptr, 0, "from nobody");
    drain();
    auto shown = [c] {
        std::vector<std::string> texts;
        for (Postrow *row : c->listbox->model->shownRows())
            texts.push_back(row->text);
        return texts;
    };
    ASSERT_EQ(shown().size(), 3u);

    searchrow *byclass = vekwindowcontroller_insertsearchrow(c, nullptr);
    std::vector<searchrow_choice> classes = searchrow_valuemenu(byclass, nullptr);
    auto pick = [](searchrow *row, const std::vector<searchrow_choice> &menu, const std::string &label) {
        // An unknown label chooses nothing and leaves the row as it was. Entry i is choice i + 2,
        // since choice 1 is Any.
        for (size_t i = 0; i < menu.size(); i++)
            if (menu[i].label == label)
                searchrow_choose(row, menu, (int)i + 2);
    };
    pick(byclass, classes, "ctpost");
    EXPECT_EQ(shown(), std::vector<std::string>{"from loose"});
    searchrow *other = vekwindowcontroller_insertsearchrow(c, byclass);
    pick(other, classes, innerclass->name);
    EXPECT_EQ(shown(), (std::vector<std::string>{"from loose", "from the box"}));

    searchrow *bypatcher = vekwindowcontroller_insertsearchrow(c, other);
    searchrow_setcriterion(bypatcher, SEARCHROW_PATCHER);
    std::vector<searchrow_choice> patchers = searchrow_valuemenu(bypatcher, (object *)p);
    ASSERT_FALSE(patchers.empty());
    EXPECT_EQ(patchers[0].label, "synth (this patcher)");
    // Choice 2 is entry 0, the current patcher. The two class rows still admit both objects, but
    // the poster isn't in synth, so the patcher row leaves just the box's row.
    searchrow_choose(bypatcher, patchers, 2);
    EXPECT_EQ(shown(), std::vector<std::string>{"from the box"});
    searchrow_setcriterion(bypatcher, SEARCHROW_DEVICE);
    EXPECT_EQ(atom_gettype(&bypatcher->value), ATOM_LONG) << "a new criterion resets the value to Any";
    EXPECT_EQ(shown().size(), 2u) << "a device row filters nothing";

    // The pointer is cast from an object that is no search row, so the controller has to look for
    // it among its rows and answer -1 when it isn't found.
    EXPECT_EQ(vekwindowcontroller_deletesearchrow(c, (searchrow *)loose), -1);
    // The comma operator fixes the order: the criterion is set first, so the menu that follows
    // lists objects and not classes.
    std::vector<searchrow_choice> objects = (searchrow_setcriterion(byclass, SEARCHROW_OBJECT),
                                             searchrow_valuemenu(byclass, nullptr));
    bool labelled = false;
    for (const searchrow_choice &o : objects)
        labelled |= o.label == std::string(innerclass->name) + " (in synth)";
    EXPECT_TRUE(labelled);
    // Replaces the three rows by a single one for this object, which is why the earlier class and
    // device rows no longer matter.
    vekwindowcontroller_filter_helper(c, SEARCHROW_OBJECT, &loose->ob);
    ASSERT_EQ(c->searchrows->size(), 1u);
    EXPECT_EQ((*c->searchrows)[0]->criterion, SEARCHROW_OBJECT);
    EXPECT_EQ(shown(), std::vector<std::string>{"from loose"});
    // The console goes first because its filters and rows refer to objects in p and to loose.
    object_free(c->patcher);
    drain();
    object_free(p);
    object_free(loose);
}

// A console list box in a patcher shown by a view: the view's component of
// the box holds the list, which shows the rows posted from any thread,
// paints them on the canvas and, the view being locked, takes the clicks.
TEST_F(ConsoleUI, ABoxInAPatcherViewShowsTheRowsOnTheCanvas)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    auto *box = (vekviewerbox *)newobject_sprintf(p, "@vekclass vekviewerbox @patching_rect 10 10 300 200 "
                                                     "@globalvekwindow 1");
    ASSERT_NE(box, nullptr);
    object *view = windowless_view(p);
    ASSERT_NE(view, nullptr);
    juce::Component *held = nullptr;
    object_method(view, VEK_SYM("getcontainedcomponent"), box, &held);
    // The cast gives null both when the view holds nothing for the box and when it holds some
    // other component.
    auto *list = dynamic_cast<EventViewerComponent *>(held);
    ASSERT_NE(list, nullptr) << "the box shows no list in the view";
    EXPECT_EQ(list, box->component);

    postline(nullptr, 1, "an error first");
    std::thread worker([] {
        for (int i = 0; i < 20; i++)
            post("from a worker %d", i);
    });
    worker.join();
    drain();
    EXPECT_EQ(list->getNumRows(), 21);

    juce::Component *content = nullptr;
    object_method(view, VEK_SYM("patchercontentcomponent"), &content);
    ASSERT_NE(content, nullptr);
    const juce::Image image = content->createComponentSnapshot({0, 0, 320, 220}, false);
    const int u = list->getList().getLineHeight();
    const juce::Colour error = juce::Colour::fromFloatRGBA((float)box->errorbg1.red, (float)box->errorbg1.green,
                                                           (float)box->errorbg1.blue, 1);
    // The box starts at (10, 10), so this point is 4 pixels inside its left edge and halfway down
    // the first row. The error is in row 0 here, so the even background errorbg1 applies.
    EXPECT_EQ(image.getPixelAt(14, 10 + u / 2).toString(), error.toString()) << "the error row is not on the canvas";

    juce::Component *hit = content->getComponentAt(juce::Point<int>(100, 10 + u / 2));
    EXPECT_TRUE(hit && (hit == list || list->isParentOf(hit))) << "a locked view's click misses the list";

    // A SafePointer turns null when its component is deleted, so it can be tested after the box is
    // gone, where the plain list pointer can't be used.
    juce::Component::SafePointer<juce::Component> gone(list);
    object_free(box);
    drain();
    EXPECT_EQ(gone, nullptr) << "the list outlived its box";
    // Painting once more checks that the canvas no longer reaches for the freed box or its list.
    content->createComponentSnapshot({0, 0, 320, 220}, false);
    object_free(p);
    drain();
}

// The stand-alone console is a window of a view of its patcher: the list
// box fills the view and follows the window's size; closing the window
// frees the patcher and the controller, and the next one starts afresh.
TEST_F(ConsoleUI, TheStandaloneConsoleIsAViewWindowThatTheListFills)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    auto *list = (EventViewerComponent *)vekwindowcontroller_showstandalone();
    ASSERT_NE(list, nullptr);
    vekwindowcontroller *c = s_vekwindowcontroller_standalone;
    ASSERT_NE(c->patcherview, nullptr) << "the console shows no patcher view";
    juce::Component *window = vekwindowcontroller_getwindow(c);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Vek Console");
    EXPECT_TRUE(window->isParentOf(list));
    // Tries to unlock the patcher; the patcher must still read as locked afterwards.
    object_attr_setchar(c->patcher, VEK_SYM("locked"), 0);
    EXPECT_EQ(jpatcher_get_locked(c->patcher), 1) << "the console's patcher can be unlocked for editing";
    auto showing = [c] { return object_method(c->patcherview, VEK_SYM("isboxshowing"), c->listbox) != nullptr; };
    EXPECT_TRUE(vektest::run_until(showing));
    list->setVisible(false);
    EXPECT_FALSE(showing()) << "a hidden list counts as shown";
    list->setVisible(true);

    // One width after the other, so that the list is seen to follow the window through more than
    // one change of size.
    for (int width : {640, 420}) {
        window->setSize(width, 380);
        // Element 2 of the view's rectangle is its width. The resize reaches the view, the box and
        // the list in steps, so the wait goes on until the three widths agree.
        auto fitted = [&] {
            double v[4];
            _rect b;
            jbox_get_patching_rect(&c->listbox->box, &b);
            return object_attr_getdouble_array(c->patcherview, VEK_SYM("rect"), 4, v) == 4 && b.width == v[2] &&
                   list->getWidth() == (int)v[2];
        };
        EXPECT_TRUE(vektest::run_until(fitted)) << "window width " << width;
        // Read again after the wait, so that a failure reports the actual numbers; the height,
        // which the wait leaves out, is checked here as well.
        double r[4];
        ASSERT_EQ(object_attr_getdouble_array(c->patcherview, VEK_SYM("rect"), 4, r), 4);
        _rect box;
        jbox_get_patching_rect(&c->listbox->box, &box);
        EXPECT_EQ(box.width, r[2]) << "window width " << width;
        EXPECT_EQ(box.height, r[3]) << "window width " << width;
        EXPECT_EQ(list->getWidth(), (int)r[2]);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(preferences_getatoms("vekwindow_rect", &ac, &av), VEK_ERR_NONE);
        ASSERT_EQ(ac, 4);
        EXPECT_EQ(atom_getfloat(av + 2), r[2]) << "the saved rectangle is not the window's";
        sysmem_freeptr(av);
    }

    // Closing the view also frees the controller, so c must not be used from here on and the
    // checks go through the global pointer.
    object_method(c->patcherview, VEK_SYM("close"));
    drain();
    EXPECT_EQ(s_vekwindowcontroller_standalone, nullptr);
    ASSERT_NE(vekwindowcontroller_showstandalone(), nullptr);
    EXPECT_NE(vekwindowcontroller_getwindow(s_vekwindowcontroller_standalone), nullptr);
    vekwindowcontroller_shutdown();
    drain();
}

// A double click on a row of an object in a shown patcher tinges the
// object's box on that patcher's canvas.
TEST_F(ConsoleUI, ADoubleClickedRowTingesItsBoxOnTheCanvas)
{
    BoxInPatcher b;
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    _jbox *box = newobject_sprintf(p, "@vekclass newobj @text \"t b\" @patching_rect 60 40 50 22");
    ASSERT_NE(box, nullptr);
    object *view = windowless_view(p);
    ASSERT_NE(view, nullptr);
    postline((object *)jbox_get_object(box), 0, "tick");
    drain();
    ASSERT_EQ(b.box->model->shownRows().size(), 1u);
    object_method(b.box, VEK_SYM("rowdoubleclicked"), (void *)0);
    PatcherComponent *canvas = nullptr;
    object_method(view, VEK_SYM("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->getTinges().size(), 1u) << "the revealed box is not tinged";
    // The tinge is the box's rectangle grown by 4 pixels on each side: 60 and 40 become 56 and 36,
    // and 50 by 22 becomes 58 by 30.
    EXPECT_EQ(canvas->getTinges().front()->getBounds(), juce::Rectangle<int>(56, 36, 58, 30));
    object_free(p);
    drain();
}

// Each view of a patcher holds a list of its own console list box, and
// every one of them shows the rows posted after it was made.
TEST_F(ConsoleUI, EveryViewOfTheBoxsPatcherShowsTheNewRows)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    auto *box = (vekviewerbox *)newobject_sprintf(p, "@vekclass vekviewerbox @patching_rect 0 0 300 200 "
                                                     "@globalvekwindow 1");
    ASSERT_NE(box, nullptr);
    object *views[2] = {windowless_view(p), windowless_view(p)};
    std::vector<EventViewerComponent *> lists;
    for (object *view : views) {
        juce::Component *held = nullptr;
        object_method(view, VEK_SYM("getcontainedcomponent"), box, &held);
        lists.push_back(dynamic_cast<EventViewerComponent *>(held));
        ASSERT_NE(lists.back(), nullptr);
    }
    EXPECT_NE(lists[0], lists[1]);
    for (int i = 0; i < 3; i++)
        postline(nullptr, 0, "row");
    drain();
    // Asks what each list has laid out, not how many rows the box's model holds, since the model
    // would be right even if one list had missed the update.
    for (EventViewerComponent *list : lists)
        EXPECT_EQ(rows_laid_out(list), 3) << "a view's list missed the new rows";
    // Takes the second view's list with it, so lists[1] is not used again. The first must keep
    // working and go from 3 rows to 4.
    object_free(views[1]);
    postline(nullptr, 0, "after the second view went");
    drain();
    EXPECT_EQ(rows_laid_out(lists[0]), 4);
    object_free(p);
    drain();
}
