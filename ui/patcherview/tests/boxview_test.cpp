// Box views in the real view: a box whose object can show a view gets a
// contained view from each patcher view that shows it, its component held
// by the box; in a locked view with "lockeddragscroll", a drag with Ctrl
// and Shift held under the real pointer moves the box's offset, which every
// contained view follows, under a dragging hand with the offset in the clue.
#include "ui/patcherview/tests/realinput.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/ViewHolderBoxComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "kernel/appinterfaces.h"
#include "patcher/jboxview.h"
#include "ui/clue/jclue.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/shellui/VekLookAndFeel.h"
#include "parameters/global/paramglobal.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// A contained view: its component, and the offsets it was sent.
struct Contained {
    // The object header comes first, so a pointer to this struct also serves as an object pointer.
    // The attributes registered by offset in register_once write straight into the fields after
    // it.
    object ob;
    char locked, enablehscroll, enablevscroll;
    double zoomfactor;
    // Not an attribute, unlike the fields above: contained_updateoffset is what fills it, so a
    // value here shows that an "updateoffset" message arrived.
    double offset[2];
    // Left alone except in the hit test, which points it at a patcher of its own and clears it
    // again before freeing that patcher.
    object *patcher;
};

struct ViewBox {
    // Must stay the first member, since the kernel and the jbox calls treat a ViewBox pointer as a
    // _jbox pointer.
    _jbox box;
};

vekclass *s_contained = nullptr, *s_box = nullptr, *s_menubox = nullptr;
// s_alive goes up in viewbox_getboxview and down in contained_free. Both counters are shared by
// the whole test program, so a test compares s_alive with a value it took earlier, and sets
// s_chosen to 0 before it reads it.
long s_alive = 0, s_chosen = 0;

// A box listing three items for its locked context menu: "Open", a
// separator and "Mute" (ticked, shortcut "M"); it keeps the chosen number.
void menubox_items(ViewBox *, long *count, symbol **names, symbol **shortcuts, char *checks)
{
    // One method serves two calls. A count of zero asks for the items; a positive count reports
    // the choice, counted from 1, and the arrays are not touched.
    if (*count > 0) {
        s_chosen = *count;
        return;
    }
    // Entries not written here keep what the caller put in them, so "Open" gets no shortcut or
    // tick only because the caller's arrays start out that way.
    names[0] = gensym("Open"), names[1] = gensym("---"), names[2] = gensym("Mute");
    shortcuts[2] = gensym("M");
    checks[2] = 1;
    *count = 3;
}

void contained_updateoffset(Contained *x, double dx, double dy) { x->offset[0] = dx, x->offset[1] = dy; }
// The contained view keeps no pointer to the component it hands out, so deleting it is up to the
// code that asked for it.
void contained_component(Contained *, juce::Component **out) { *out = new juce::Component; }
void contained_free(Contained *) { s_alive--; }
// Any non-null pointer means yes; it is not an object and must not be used as one.
void *viewbox_candisplayview(ViewBox *) { return (void *)1; }
void *viewbox_getboxview(ViewBox *)
{
    // The class has no constructor, so the count goes up here, next to the allocation. Each call
    // makes a fresh object, which is why two views of one box hold different contained views.
    s_alive++;
    return object_alloc(s_contained);
}

void *viewbox_new(symbol *s, long argc, atom *argv)
{
    // Two classes share this constructor, and the name the object is created under picks the
    // class. A third class added here would end up as s_box unless this choice grows too.
    return new_own_box(s == gensym("bvmenubox") ? s_menubox : s_box, argc, argv);
}
void viewbox_free(ViewBox *x) { jbox_free(&x->box); }

void register_once()
{
    // Stands before the guard, so it runs for each test, while the classes below are registered
    // once per process with s_box as the mark.
    jboxview_init();
    if (s_box)
        return;
    s_contained = class_new("bvviewcontained", nullptr, (method)contained_free, sizeof(Contained), nullptr,
                            ATOM_NOTHING, 0);
    // The attribute type has to match the field's size, because a value is stored directly at the
    // offset: "char" for these three, "float64" for the double below.
    const std::pair<const char *, size_t> chars[] = {{"locked", offsetof(Contained, locked)},
                                                     {"enablehscroll", offsetof(Contained, enablehscroll)},
                                                     {"enablevscroll", offsetof(Contained, enablevscroll)}};
    for (auto &f : chars)
        class_addattr(s_contained, attr_offset_new(f.first, gensym("char"), 0, nullptr, nullptr, (long)f.second));
    class_addattr(s_contained, attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr, nullptr,
                                               (long)offsetof(Contained, zoomfactor)));
    class_addattr(s_contained, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                               (long)offsetof(Contained, patcher)));
    // ATOM_CANT means the arguments arrive untyped, as passed in C, so the function's signature
    // must match its callers exactly: two doubles here, a pointer to a component pointer for the
    // next one.
    class_addmethod(s_contained, (method)contained_updateoffset, "updateoffset", ATOM_CANT, 0);
    class_addmethod(s_contained, (method)contained_component, "patchercomponent", ATOM_CANT, 0);
    class_register(gensym("nobox"), s_contained);

    s_box = class_new("bvviewbox", (method)viewbox_new, (method)viewbox_free, sizeof(ViewBox), nullptr, ATOM_GIMME, 0);
    class_setflags(s_box, CLASS_FLAG_BOX);
    // The flag goes with the two methods below, which say that the box can show a view and then
    // make it. The menu box has neither flag nor methods, so it gets no contained view.
    jbox_initclass(s_box, BOXFLAG_CONTAININGVIEW);
    class_addmethod(s_box, (method)viewbox_candisplayview, "candisplayview", ATOM_CANT, 0);
    class_addmethod(s_box, (method)viewbox_getboxview, "getboxview", ATOM_CANT, 0);
    class_register(gensym("box"), s_box);

    s_menubox = class_new("bvmenubox", (method)viewbox_new, (method)viewbox_free, sizeof(ViewBox), nullptr,
                          ATOM_GIMME, 0);
    class_setflags(s_menubox, CLASS_FLAG_BOX);
    jbox_initclass(s_menubox, 0);
    class_addmethod(s_menubox, (method)menubox_items, "locked_contextmenu", ATOM_CANT, 0);
    class_register(gensym("box"), s_menubox);
}

class BoxViewTest : public RealInputTest {
protected:
    void SetUp() override
    {
        // The classes and the interface are in place before the base fixture starts, and TearDown
        // goes the other way round, so the interface outlasts everything the base fixture sets up
        // and takes down.
        register_once();
        set_jboxview_interface(jboxview_interface());
        RealInputTest::SetUp();
    }
    void TearDown() override
    {
        RealInputTest::TearDown();
        set_jboxview_interface(nullptr);
    }
    // The extra text goes into the patcher's part of the document, not the box's, so "\"locked\":
    // 1" locks the patcher's views while the box keeps its own settings.
    object *loadViewBox(const char *extra)
    {
        return load(document({box("bvviewbox", "obj-1", 40, 40, 120, 80,
                                  "\"viewvisibility\": 1, \"offset\": [2, 3], \"lockeddragscroll\": 1")},
                             {}, extra));
    }
    // The box "obj-1" in a window, or null without a window.
    BoxComponent *shownMenuBox()
    {
        PatcherComponent *canvas = nullptr;
        object *shown = showInWindow(&canvas);
        return shown && canvas ? canvas->getBoxComponent((object *)boxnamed("obj-1")) : nullptr;
    }
    // From the box's centre, with Ctrl and Shift held, the button pressed
    // and the pointer moved by (20, 10); all are still held.
    void pressCtrlShiftAndDrag(BoxComponent *box)
    {
        // Pending layout has to finish first, as the start point is worked out once in screen
        // coordinates and would be stale if the box or window still moved.
        settle();
        const juce::Point<int> start = box->localPointToGlobal(box->getLocalBounds().getCentre());
        to(start);
        key("Control_L", true);
        key("Shift_L", true);
        settle();
        button(true);
        // Both moves count from the same start, so the drag totals (20, 10), not (30, 15). The
        // stop halfway gives the box more than one drag event.
        to(start + juce::Point<int>(10, 5));
        to(start + juce::Point<int>(20, 10));
        settle();
    }
    Contained *containedFor(object *view)
    {
        // The lookup is by box and view together, and gives null when that view holds no contained
        // view for the box, which the tests use to see that it was dropped.
        return (Contained *)jboxview_find_containedview(boxnamed("obj-1"), view);
    }
};

TEST_F(BoxViewTest, EachViewShowingTheBoxGetsItsOwnContainedViewInsideTheBox)
{
    // Taken before the load, so the one contained view made by loading shows up as before + 1. The
    // next test takes its count after the load and expects one less once the box is hidden.
    const long before = s_alive;
    ASSERT_TRUE(loadViewBox(""));
    auto *holder = dynamic_cast<ViewHolderBoxComponent *>(component("obj-1"));
    ASSERT_NE(holder, nullptr);
    Contained *c = containedFor(view());
    ASSERT_NE(c, nullptr);
    // The contained view is locked even though the view around it, loaded without "locked", is
    // not.
    EXPECT_EQ(c->locked, 1);
    EXPECT_EQ(c->offset[0], 2.);
    EXPECT_EQ(c->offset[1], 3.);
    juce::Component *held = nullptr;
    object_method(view(), VEK_SYM("getcontainedcomponent"), boxnamed("obj-1"), &held);
    EXPECT_NE(held, nullptr);
    EXPECT_EQ(s_alive, before + 1);
    object_free(boxnamed("obj-1"));
    pump();
    EXPECT_EQ(s_alive, before) << "the contained view outlived its box";
}

// Through the patcher's reports to the view: hiding the view frees this
// view's contained view and its component and lets the box shrink to its
// natural height; showing it makes a new one at the size it had shown; a
// "freecontainedview" drops it and a "rebuildcontainedview" makes it again.
TEST_F(BoxViewTest, TheBoxViewReportsFreeAndMakeTheContainedViewAndResizeTheBox)
{
    ASSERT_TRUE(loadViewBox(""));
    _jbox *b = boxnamed("obj-1");
    const long before = s_alive;
    auto held = [&]() {
        juce::Component *c = nullptr;
        // The pointer starts as null, so a view that has no component to give and writes nothing
        // reads as none.
        object_method(view(), VEK_SYM("getcontainedcomponent"), b, &c);
        return c;
    };
    auto report = [&](const char *name) {
        // The report goes through the patcher, as a box would send it, and the pump lets messages
        // queued for the view run before anything is checked.
        jpatcher_boxnotify((_jpatcher *)patcher(), b, gensym(name));
        pump();
    };
    auto height = [&]() {
        _rect r{};
        jbox_get_patching_rect(b, &r);
        return r.height;
    };
    ASSERT_TRUE(containedFor(view()) && held());
    EXPECT_EQ(height(), 80.);
    object_attr_setchar(b, VEK_SYM("viewvisibility"), 0);
    pump();
    EXPECT_FALSE(containedFor(view()));
    EXPECT_FALSE(held());
    EXPECT_EQ(s_alive, before - 1);
    EXPECT_NE(height(), 80.) << "the hidden box keeps its natural height";
    object_attr_setchar(b, VEK_SYM("viewvisibility"), 1);
    pump();
    EXPECT_TRUE(containedFor(view()) && held());
    EXPECT_EQ(height(), 80.);
    report("freecontainedview");
    EXPECT_FALSE(containedFor(view()));
    EXPECT_FALSE(held());
    report("rebuildcontainedview");
    Contained *again = containedFor(view());
    ASSERT_TRUE(again && held());
    // This is a newly made object, so the 2 can only have been sent to it again from the box;
    // nothing carries over from the freed one.
    EXPECT_EQ(again->offset[0], 2.);
    EXPECT_EQ(s_alive, before);
}

// The box is at (40, 40) with offset (2, 3); its contained patcher has a
// box at (10, 10, 30, 20). With auto-lock a point on that box reports what
// that box reports; elsewhere, or without auto-lock, the box is edited.
TEST_F(BoxViewTest, AnUnlockedAutoLockedViewHitsTheBoxesInsideTheBoxView)
{
    ASSERT_TRUE(loadViewBox(""));
    _jpatcher *inside = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    _jbox *inner = newobject_sprintf(inside, "@vekclass vtestbox @patching_rect 10 10 30 20");
    ASSERT_TRUE(inner);
    Contained *c = containedFor(view());
    ASSERT_TRUE(c);
    c->patcher = (object *)inside;
    // The point (60, 60) is (20, 20) from the box's corner, and a shift by (2, 3) either way still
    // lands in the inner box, which spans 10 to 40 by 10 to 30. The point (140, 110) is (100, 70)
    // from the corner: in the outer box but past the inner one. An inner box that ignores clicks
    // counts as not there.
    struct row {
        char autolock, ignoreclick;
        double x, y;
        long result;
    } rows[] = {
        {1, 0, 60, 60, HitBox},   {1, 0, 140, 110, HitFrame}, {0, 0, 60, 60, HitFrame},
        {1, 1, 60, 60, HitFrame}, {1, 0, 300, 300, HitNothing},
    };
    for (const row &r : rows) {
        object_attr_setchar(view(), VEK_SYM("autolockunselected"), r.autolock);
        object_attr_setchar(inner, VEK_SYM("ignoreclick"), r.ignoreclick);
        long result = -1, index = 0;
        jbox_hittest(boxnamed("obj-1"), view(), 0, &result, &index, r.x, r.y);
        EXPECT_EQ(result, r.result) << "autolock " << (int)r.autolock << " ignoreclick " << (int)r.ignoreclick
                                    << " at " << r.x << " " << r.y;
    }
    // The contained view lives on until its box goes, so it must let go of the patcher before the
    // patcher is freed.
    c->patcher = nullptr;
    object_free(inside);
}

TEST_F(BoxViewTest, ACtrlShiftDragInALockedWindowMovesTheOffsetOfEveryContainedView)
{
    ASSERT_TRUE(loadViewBox("\"locked\": 1"));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    if (!shown || !canvas)
        GTEST_SKIP() << "no window";
    // Two views show the box here, the window's and the fixture's own, and only the first one is
    // dragged in.
    Contained *mine = containedFor(shown), *other = containedFor(view());
    ASSERT_TRUE(mine && other);
    EXPECT_NE(mine, other);
    BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_NE(box, nullptr);
    pressCtrlShiftAndDrag(box);
    // The pointer moves in screen pixels but the offset is in patcher units, so the distance is
    // divided by the zoom: at zoom 2, a drag of 20 adds 10 and the x offset becomes 12.
    const double zoom = object_attr_getfloat(shown, VEK_SYM("zoomfactor"));
    EXPECT_TRUE(box->getMouseCursor() == juce::MouseCursor::DraggingHandCursor) << "no hand while dragging";
    const char *headline = nullptr, *text = nullptr;
    jclue_getlast(&headline, &text);
    char want[64];
    // The casts cut off fractions, as the clue shows whole numbers: at zoom 1.5 the offsets 15.33
    // and 9.67 read as 15 and 9.
    std::snprintf(want, sizeof want, "X Offset %ld, Y Offset %ld", (long)(2. + 20. / zoom), (long)(3. + 10. / zoom));
    EXPECT_STREQ(headline, "Move bpatcher Contents");
    EXPECT_STREQ(text, want);
    // The button goes up while both keys are still down, so the whole drag, its end included, runs
    // with the modifiers held.
    button(false);
    key("Shift_L", false);
    key("Control_L", false);
    settle();
    EXPECT_TRUE(box->getMouseCursor() == juce::MouseCursor::NormalCursor);
    for (Contained *c : {mine, other}) {
        EXPECT_NEAR(c->offset[0], 2. + 20. / zoom, 0.01);
        EXPECT_NEAR(c->offset[1], 3. + 10. / zoom, 0.01);
    }
}

// In an unlocked window a Ctrl+Shift drag reaches the box's handlers and
// moves the offset, not the box; a plain drag still moves the box.
TEST_F(BoxViewTest, ACtrlShiftDragInAnUnlockedWindowMovesTheOffsetAndAPlainDragTheBox)
{
    // No "lockeddragscroll" in this box: the offset drag in an unlocked view must work without it.
    ASSERT_TRUE(load(document({box("bvviewbox", "obj-1", 40, 40, 120, 80, "\"viewvisibility\": 1, \"offset\": [2, 3]")},
                              {}, "")));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    if (!shown || !canvas)
        GTEST_SKIP() << "no window";
    ASSERT_FALSE(canvas->getLocked());
    Contained *mine = containedFor(shown);
    ASSERT_TRUE(mine);
    BoxComponent *box = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_NE(box, nullptr);
    auto origin = [&] {
        _rect r{};
        jbox_get_patching_rect(boxnamed("obj-1"), &r);
        return juce::Point<double>(r.x, r.y);
    };
    const double zoom = object_attr_getfloat(shown, VEK_SYM("zoomfactor"));
    pressCtrlShiftAndDrag(box);
    EXPECT_TRUE(box->getMouseCursor() == juce::MouseCursor::DraggingHandCursor) << "no hand while dragging";
    const char *headline = nullptr, *text = nullptr;
    jclue_getlast(&headline, &text);
    EXPECT_STREQ(headline, "Move bpatcher Contents");
    button(false);
    key("Shift_L", false);
    key("Control_L", false);
    settle();
    EXPECT_NEAR(mine->offset[0], 2. + 20. / zoom, 0.01);
    EXPECT_NEAR(mine->offset[1], 3. + 10. / zoom, 0.01);
    // Compared exactly, since the box's rectangle must not have been written at all during the
    // offset drag.
    EXPECT_EQ(origin(), juce::Point<double>(40, 40)) << "the box moved";

    const juce::Point<int> start = box->localPointToGlobal(box->getLocalBounds().getCentre());
    to(start);
    button(true);
    to(start + juce::Point<int>(10, 5));
    to(start + juce::Point<int>(20, 10));
    button(false);
    settle();
    // At zoom 1 the box goes from (40, 40) to (60, 50).
    EXPECT_NEAR(origin().x, 40. + 20. / zoom, 0.5);
    EXPECT_NEAR(origin().y, 40. + 10. / zoom, 0.5);
    // The offset must still be what the first drag left, 22 at zoom 1; a second shift would make
    // it 42.
    EXPECT_NEAR(mine->offset[0], 2. + 20. / zoom, 0.01) << "a plain drag moved the offset";
}

} // namespace

namespace {

// A right click under the real pointer on a box of a locked window shows
// the class's items and hands the chosen number back.
TEST_F(BoxViewTest, ALockedRightClickShowsTheClassesLockedMenuItems)
{
    ASSERT_TRUE(load(document({box("bvmenubox", "obj-1", 40, 40, 80, 30)}, {}, "\"locked\": 1")));
    BoxComponent *box = shownMenuBox();
    if (!box)
        GTEST_SKIP() << "no window";
    struct seen {
        std::string text, shortcut;
        bool ticked, separator;
    };
    std::vector<seen> items;
    // The answerer stands in for the menu window: it gets the finished menu and returns the ID of
    // the picked item. "Mute" is found by its text, so no ID is assumed, and 0 means nothing was
    // picked.
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        int mute = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const auto &i = it.getItem();
            items.push_back({i.text.toStdString(), i.shortcutKeyDescription.toStdString(), i.isTicked, i.isSeparator});
            if (i.text == "Mute")
                mute = i.itemID;
        }
        return mute;
    });
    s_chosen = 0;
    settle();
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    ASSERT_TRUE(pointer.move_to(box->localPointToGlobal(box->getLocalBounds().getCentre())));
    pointer.button(true, 3);
    pointer.button(false, 3);
    settle();
    vekpopup_setanswerer(nullptr);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Open");
    EXPECT_FALSE(items[0].ticked);
    EXPECT_TRUE(items[1].separator);
    EXPECT_EQ(items[2].text, "Mute");
    EXPECT_EQ(items[2].shortcut, "M");
    EXPECT_TRUE(items[2].ticked);
    // The separator takes a number too: "Open" is 1, "---" is 2 and "Mute" is 3.
    EXPECT_EQ(s_chosen, 3);
}

// The real menu of a locked right click opens below the box in the box's
// parameter colours (system ones here, with no host), read from the menu
// window while it is up.
TEST_F(BoxViewTest, TheLockedMenuOpensNearTheBoxInItsParameterColours)
{
    ASSERT_TRUE(load(document({box("bvmenubox", "obj-1", 40, 40, 80, 30)}, {}, "\"locked\": 1")));
    BoxComponent *box = shownMenuBox();
    if (!box)
        GTEST_SKIP() << "no window";
    // No answerer is set here, so a real menu opens. Its window is looked for from a timer, which
    // still fires while the menu is up and waiting for a choice.
    struct Seen : juce::Timer {
        juce::Colour text, background, highlight;
        juce::Rectangle<int> place;
        void timerCallback() override
        {
            auto &desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); i++) {
                juce::Component *w = desktop.getComponent(i);
                if (w && w->isShowing() && w->getName() == "menu") {
                    text = w->findColour(juce::PopupMenu::textColourId);
                    background = w->findColour(VekLookAndFeel::popupMenuBackgroundColourId);
                    highlight = w->findColour(juce::PopupMenu::highlightedBackgroundColourId);
                    // An empty rectangle doubles as the sign that no menu has been seen yet; the
                    // wait loop below ends as soon as this is filled.
                    place = w->getScreenBounds();
                    stopTimer();
                    // Nobody picks an item, so the menu has to be closed from here once its
                    // colours and place are noted.
                    juce::PopupMenu::dismissAllActiveMenus();
                }
            }
        }
    } seen;
    settle();
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    seen.startTimer(50);
    ASSERT_TRUE(pointer.move_to(box->localPointToGlobal(box->getLocalBounds().getCentre())));
    pointer.button(true, 3);
    pointer.button(false, 3);
    for (int i = 0; i < 20 && seen.place.isEmpty(); i++)
        settle();
    seen.stopTimer();
    ASSERT_FALSE(seen.place.isEmpty()) << "no menu window came up";
    // The parameter's channels are doubles, so they are turned into a JUCE colour first and
    // compared at that type's precision.
    auto expect = [&](const char *name, juce::Colour got) {
        _jrgba c{};
        ASSERT_EQ(object_parameter_color_get(boxnamed("obj-1"), gensym(name), &c), VEK_ERR_NONE) << name;
        EXPECT_EQ(got, juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha)) << name;
    };
    expect("control_fg", seen.text);
    expect("control_text_bg", seen.background);
    expect("selection", seen.highlight);
    const juce::Rectangle<int> at = box->getScreenBounds();
    // Both rectangles are in screen coordinates. With the box's bottom edge at 200, a menu top
    // from 170 to 230 passes.
    EXPECT_LE(std::abs(seen.place.getY() - at.getBottom()), 30) << "the menu is not near the box";
}

} // namespace
