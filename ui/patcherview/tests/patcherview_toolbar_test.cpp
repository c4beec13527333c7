// What a view does for its window's toolbars: which commands a toolbar
// shows (command groups, then the commands the user added and removed),
// the bottom toolbar's progress bar, progress bars and badges over icons,
// and the answers of a view without a frame.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherToolbarProgressBar.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/menus/jmenu.h"

using namespace viewtest;

namespace {

// Checks the answers and the drawing a view provides for toolbars without building a real toolbar
// window. Command visibility is derived from named command groups, the patcher's own lists and its
// abstraction attributes. Progress messages reach a bar through the view's v_frame, which one test
// points at a frame of its own for a while. Icon painting goes into an image in memory, whose
// pixels are then read back.
class ToolbarTest : public ViewTest {
protected:
    static void group(const char *id, std::vector<const char *> commands)
    {
        std::vector<atom> names(commands.size());
        for (size_t i = 0; i < commands.size(); ++i)
            atom_setsym(&names[i], gensym(commands[i]));
        jcommandgroup_new(gensym(id), (long)names.size(), names.data());
    }
    long visible(const char *cmd, long customised)
    {
        // The result comes back as a pointer from the untyped call, so it is narrowed in two
        // steps; customised is widened the same way on its way in.
        return (long)(t_ptr_int)object_method(view(), gensym("toolbarcommandvisible"), gensym(cmd),
                                              (void *)(t_ptr_int)customised);
    }
};

TEST_F(ToolbarTest, CommandGroupsGiveTheDefaultAndTheUsersListsTheCustomisedAnswer)
{
    group("patchereditor_hidden", {"tb_hidden"});
    group("readonlypatcher_hidden", {"tb_readonly"});
    group("default_excluded", {"tb_excluded", "tb_excludedadded"});
    load(document({}, {},
                  R"("toolbaradditions": ["tb_excludedadded", "tb_hiddenadded"],)"
                  R"( "toolbarexclusions": ["tb_removed"])"));
    // Puts tb_hiddenadded among the hidden commands too, so that its row sets a user's addition
    // against the group: the addition wins and the answer is 1.
    group("patchereditor_hidden", {"tb_hidden", "tb_hiddenadded"});
    struct row {
        const char *cmd;
        long customised, expected;
    } rows[] = {
        {"tb_plain", 0, 1},         {"tb_plain", 1, 1},
        {"tb_removed", 0, 1},       {"tb_removed", 1, 0},       // removed by the user though shown by default
        {"tb_excluded", 0, 1},      {"tb_excluded", 1, 0},      // shown only when the user added it
        {"tb_excludedadded", 1, 1}, {"tb_hidden", 0, 0},
        {"tb_hidden", 1, 0},        {"tb_hiddenadded", 1, 1},
        {"tb_readonly", 0, 1}, // the patcher is no abstraction
    };
    // The user's lists count only when customised is 1. That is why tb_removed gives 1 and then 0,
    // while tb_hidden, which nobody added, gives 0 both times.
    for (const row &r : rows)
        EXPECT_EQ(visible(r.cmd, r.customised), r.expected) << r.cmd << " customised " << r.customised;

    // The read-only group applies only while abstraction is set and editedabstraction is not, so
    // setting the second attribute brings the command back.
    object_attr_setchar(patcher(), gensym("abstraction"), 1);
    EXPECT_EQ(visible("tb_readonly", 0), 0) << "an abstraction not being edited hides it";
    object_attr_setchar(patcher(), gensym("editedabstraction"), 1);
    EXPECT_EQ(visible("tb_readonly", 0), 1);
}

TEST_F(ToolbarTest, BottomProgressBarClampsAndRepaintsOnlyForAChange)
{
    load(document({}));
    auto progress = [this](double v) {
        atom a;
        atom_setfloat(&a, v);
        object_method_typed(view(), gensym("setprogress"), 1, &a, nullptr);
    };
    progress(0.5); // without a frame: nothing, no harm
    juce::Component frame;
    PatcherToolbarProgressBar bar;
    frame.addAndMakeVisible(bar);
    auto *x = (t_patcherview *)view();
    // The view only borrows the frame and finds the bar among its children. Both are locals of
    // this test, so the pointer must be cleared before they go out of scope.
    x->v_frame = &frame;
    struct row {
        const char *message;
        double value;
        const char *colour;
        double stored;
        // The repaint count is cumulative. 1.7 is clamped to 1.0 and repaints once; 1.0 again
        // changes nothing; -3.0 becomes 0.0 and makes it 2; a new colour makes it 3, and the same
        // colour again leaves it there.
        int repaints;
    } rows[] = {
        {"setprogress", 1.7, nullptr, 1.0, 1},      {"setprogress", 1.0, nullptr, 1.0, 1},
        {"setprogress", -3.0, nullptr, 0.0, 2},     {"setprogresscolor", 0, "toolbar_badge", 0.0, 3},
        {"setprogresscolor", 0, "toolbar_badge", 0.0, 3},
    };
    for (const row &r : rows) {
        // The colour is passed as a bare symbol to an untyped method, the progress as a float atom
        // to a typed one.
        if (r.colour)
            object_method(view(), gensym(r.message), gensym(r.colour));
        else
            progress(r.value);
        EXPECT_DOUBLE_EQ(bar.getProgress(), r.stored) << r.message << " " << r.value;
        EXPECT_EQ(bar.getRepaintCount(), r.repaints) << r.message << " " << r.value;
    }
    EXPECT_EQ(bar.getColourName(), gensym("toolbar_badge"));
    x->v_frame = nullptr;
}

TEST_F(ToolbarTest, AViewWithoutAFrameAnswersZeroBoundsAndLeavesThePatcherAlone)
{
    load(document({}));
    // The fields start nonzero, with a sum of 10, so a zero sum shows that the method wrote the
    // rectangle.
    _rect r = {1, 2, 3, 4};
    long position = 7;
    object_method(view(), gensym("gettoolbaritemscreenboundsandbar"), gensym("cut"), &r, &position);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
    r = {1, 2, 3, 4};
    object_method(view(), gensym("gettoolbaritemcanvasbounds"), gensym("cut"), &r);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
    // Any value the view would not write by itself serves here; reading it back shows that without
    // a frame the update leaves the attribute alone.
    object_attr_setchar(patcher(), gensym("toolbars_unpinned_last_save"), 5);
    object_method(view(), gensym("update_jpatcher_toolbars_unpinned_last_save_attr"));
    EXPECT_EQ(object_attr_getchar(patcher(), gensym("toolbars_unpinned_last_save")), 5);
    EXPECT_EQ(patcherview_setsearchbartext(view(), "find me"), 0);
}

// An image of w x h painted by fn, read back as pixels.
struct Painted {
    Painted(long w, long h) : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Painted() { jgraphics_surface_destroy(surface); }
    template <typename F> void paint(F fn)
    {
        // The drawing context lives only for this call and is destroyed before at() reads the
        // surface, so that the drawing is complete by then.
        t_jgraphics *g = jgraphics_create(surface);
        fn(g);
        jgraphics_destroy(g);
    }
    _jrgba at(long x, long y) const
    {
        _jrgba c;
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
    t_jsurface *surface;
};

TEST_F(ToolbarTest, ProgressOverAnIconFillsItsShareOfTheBarInCyanOnSkyBlue)
{
    load(document({}));
    Painted icon(40, 40);
    // Half of the 32 pixel bar is 16, so the fill runs from x 4 to 20. The samples at x 10 and x
    // 30 fall on either side of that edge, and y 20 lies above the bar.
    icon.paint([this](t_jgraphics *g) { patcherview_drawprogress(view(), nullptr, g, 40, 40, 50, nullptr); });
    // the bar runs from x 4 to 36 at y 29 to 33; half of it is filled
    const _jrgba filled = icon.at(10, 31), open = icon.at(30, 31), above = icon.at(10, 20);
    EXPECT_LT(filled.red, 0.1);
    EXPECT_GT(filled.green, 0.9);
    EXPECT_GT(filled.blue, 0.9);
    EXPECT_GT(open.red, 0.4) << "sky blue";
    EXPECT_NEAR(open.alpha, 0.8, 0.02);
    EXPECT_EQ(above.alpha, 0);
}

TEST_F(ToolbarTest, PaintOverIconPaintsNothingWithoutANoticeOrWhenDisabled)
{
    load(document({}));
    auto *x = (t_patcherview *)view();
    x->v_consolenotice = x->v_consoleerror = 1; // no sidebar tab to show it in
    for (const char *cmd : {"openvekwindowsidebar", "packagemanager", "zepostatus", "cut"})
        for (long enabled : {0L, 1L}) {
            // A new image for each case keeps the paint of one command from being counted for the
            // next.
            Painted icon(24, 24);
            icon.paint([&](t_jgraphics *g) {
                object_method(view(), gensym("paintovericon"), gensym(cmd), (void *)(t_ptr_int)enabled, nullptr, g,
                              (void *)24, (void *)24);
            });
            double alpha = 0;
            for (long py = 0; py < 24; ++py)
                for (long px = 0; px < 24; ++px)
                    alpha += icon.at(px, py).alpha;
            // Alpha is not negative, so a sum of zero means that every one of the 576 pixels was
            // left transparent.
            EXPECT_EQ(alpha, 0) << cmd << " enabled " << enabled;
        }
}

} // namespace
