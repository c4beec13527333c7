// The canvas's mouse state machine driven by synthesized JUCE events sent
// to the component under the point, as the toolkit would: what a press hits
// on a box, selecting boxes and cords by click, Shift-click and rubber band,
// presses routed to the box's class in a locked view (one pointer owns a
// box), hand scrolling, and drawing cords from outlets to inlets with their
// undo steps, targeting and hover feedback.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/SizingPatcherComponentListener.h"
#include "ui/patcherview/AssistancePatcherComponentListener.h"
#include "ui/patcherview/viewcolours.h"
#include "ui/patcherview/PatcherOverlays.h"
#include "ui/widgets/ActivityIndicator.h"
#include "ui/widgets/MyBubbleComponent.h"
#include "environment/builtinprefs.h"
#include "environment/preferences.h"
#include "kernel/files/path.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/controller/jpatcheranimator.h"
#include "ui/clue/jclue.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace viewtest;

namespace {

using mods = juce::ModifierKeys;
const int left = mods::leftButtonModifier;

// A pointer other than the mouse: the toolkit makes one for the first pen
// event a window gets, so there is one only where there is a display.
juce::MouseInputSource *second_pointer()
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    auto find = [&]() -> juce::MouseInputSource * {
        for (int i = 0; i < desktop.getNumMouseSources(); i++)
            if (desktop.getMouseSource(i)->getType() != desktop.getMainMouseSource().getType())
                return desktop.getMouseSource(i);
        return nullptr;
    };
    const char *display = std::getenv("DISPLAY");
    if (find() || !display || !*display)
        return find();
    struct Window : juce::Component {
    } window;
    window.setSize(20, 20);
    window.addToDesktop(0);
    if (juce::ComponentPeer *peer = window.getPeer()) {
        const auto pen = juce::MouseInputSource::InputSourceType::pen;
        const juce::int64 now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent(pen, {5, 5}, mods(left), 1, 0, now);
        peer->handleMouseEvent(pen, {5, 5}, mods(), 0, 0, now + 1);
    }
    EXPECT_NE(find(), nullptr) << "a pen on a window makes a second pointer";
    return find();
}

class CanvasMouseTest : public ViewTest {
protected:
    // Events at a content point, sent to the deepest component there (the
    // press's component keeps the gesture, as in the toolkit).
    juce::MouseEvent at(juce::Component *c, juce::Point<float> content, int flags, int clicks = 1,
                        juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource())
    {
        juce::Component &root = canvas()->getContent();
        const juce::Point<float> p = c->getLocalPoint(&root, content), d = c->getLocalPoint(&root, down_);
        return juce::MouseEvent(source, p, mods(flags), 0, 0, 0, 0, 0, c, c, now_, d, now_, clicks, content != down_);
    }
    juce::Component *under(juce::Point<float> p)
    {
        juce::Component &root = canvas()->getContent();
        juce::Component *c = root.getComponentAt(p.toInt());
        return c ? c : &root;
    }
    juce::Component *press(juce::Point<float> p, int flags = left, int clicks = 1)
    {
        down_ = p;
        pressed_ = under(p);
        pressed_->mouseDown(at(pressed_, p, flags, clicks));
        return pressed_;
    }
    void drag(juce::Point<float> p, int flags = left)
    {
        if (pressed_)
            pressed_->mouseDrag(at(pressed_, p, flags));
    }
    void release(juce::Point<float> p, int flags = 0, int clicks = 1)
    {
        if (pressed_)
            pressed_->mouseUp(at(pressed_, p, flags, clicks));
        pressed_ = nullptr;
    }
    void click(juce::Point<float> p, int flags = 0)
    {
        press(p, left | flags);
        release(p, flags);
    }
    void move(juce::Point<float> p, int flags = 0)
    {
        down_ = p;
        juce::Component *c = under(p);
        c->mouseMove(at(c, p, flags));
    }
    // The centre of a box's inlet or outlet, in content coordinates (zoom 1).
    juce::Point<float> port(const char *id, long index, bool outlet)
    {
        _rect r, box;
        jbox_ioplacement(boxnamed(id), nullptr, index, &r, nullptr, outlet);
        jbox_get_patching_rect(boxnamed(id), &box);
        return {(float)(box.x + r.x + r.width / 2), (float)(box.y + r.y + r.height / 2)};
    }
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (BoxComponent *c : canvas()->getSelectedBoxes())
            out.push_back(jbox_get_id((_jbox *)c->getBox())->name);
        std::sort(out.begin(), out.end());
        return out;
    }
    long cords() const
    {
        long n = 0;
        for (void *l = jpatcher_get_firstline((_jpatcher *)patcher()); l; l = jpatchline_get_nextline((_jpatchline *)l))
            n++;
        return n;
    }
    _jpatchercontroller *controller() const { return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()); }

    // Three boxes in a row and one cord from obj-1 to obj-3.
    void load_row()
    {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 140, 30, 60, 22),
                       testbox("obj-3", 40, 160, 60, 22)},
                      {cord("obj-1", 0, "obj-3", 0)}));
        pump();
    }

    juce::Point<float> down_;
    juce::Component *pressed_ = nullptr;
    juce::Time now_ = juce::Time::getCurrentTime();
};

TEST_F(CanvasMouseTest, TheBoxTestFindsBodyPortsAndTheRingOfASelectedBox)
{
    load(document({testbox("obj-1", 40, 30, 100, 22)}));
    _jbox *b = boxnamed("obj-1");
    const juce::Point<float> in0 = port("obj-1", 0, false), out0 = port("obj-1", 0, true);
    struct row {
        const char *what;
        bool locked, selected;
        double x, y;
        long result, index;
    };
    const row rows[] = {
        {"body, unlocked", false, false, 90, 41, HitFrame, 0},
        {"body, locked", true, false, 90, 41, HitBox, 0},
        {"inlet 0", false, false, in0.x, in0.y, HitInlet, 0},
        {"inlet 1", false, false, port("obj-1", 1, false).x, in0.y, HitInlet, 1},
        {"outlet 0", false, false, out0.x, out0.y, HitOutlet, 0},
        {"inlet 0 at the top left corner", false, false, 40.5, in0.y, HitInlet, 0},
        {"outlet 0 at the bottom left corner", false, false, 40.5, out0.y, HitOutlet, 0},
        {"no ports when locked", true, false, out0.x, out0.y - 2, HitBox, 0},
        {"ring outside a selected box", false, true, 90, 28, HitFrame, 0},
        {"no ring when unselected", false, false, 90, 28, HitNothing, 0},
        {"no ring when locked", true, true, 90, 28, HitNothing, 0},
        {"far away", false, true, 90, 10, HitNothing, 0},
    };
    for (const row &r : rows) {
        object_attr_setchar(view(), gensym("locked"), r.locked);
        canvas()->setSelectedBoxes(r.selected ? std::vector<BoxComponent *>{component("obj-1")}
                                              : std::vector<BoxComponent *>{});
        long result = -1, index = -1;
        jbox_hittest(b, view(), 0, &result, &index, r.x, r.y);
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_EQ(index, r.index) << r.what;
    }
    long result = -1;
    _jbox *found = nullptr;
    object_attr_setchar(view(), gensym("locked"), 0);
    EXPECT_EQ(jpatcher_hittest((_jpatcher *)patcher(), view(), &result, &found, nullptr, out0.x, out0.y), 0);
    EXPECT_EQ(found, b);
    EXPECT_EQ(result, HitOutlet);
    EXPECT_EQ(jpatcher_hittest((_jpatcher *)patcher(), nullptr, &result, &found, nullptr, 0, 0), -1);
}

TEST_F(CanvasMouseTest, ClicksSelectBoxesAndCordsShiftAddsAndRemovesEmptyCanvasClears)
{
    load_row();
    click({70, 41});
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1"}));
    click({170, 41}, mods::shiftModifier);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2"}));
    click({70, 41}, mods::shiftModifier);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"})) << "Shift-click on a selected box deselects it";
    click({170, 41});
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"})) << "a click on a selected box keeps the selection";

    // the cord from obj-1 runs down from its outlet at x 49.5
    const juce::Point<float> on_cord(port("obj-1", 0, true).x, 110);
    click(on_cord);
    ASSERT_EQ(canvas()->getSelectedPatchlines().size(), 1u);
    EXPECT_TRUE(selected().empty()) << "a click on a cord selects it alone";
    EXPECT_EQ(canvas()->getSelectedPatchlines()[0]->getHandles().size(), 2u) << "a selected cord shows its handles";
    click({170, 41}, mods::shiftModifier);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"}));
    EXPECT_EQ(canvas()->getSelectedPatchlines().size(), 1u) << "Shift keeps the cord";
    click(on_cord, mods::shiftModifier);
    EXPECT_TRUE(canvas()->getSelectedPatchlines().empty()) << "Shift-click on a selected cord deselects it";

    click({300, 250});
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(canvas()->getSelectedPatchlines().empty());
}

TEST_F(CanvasMouseTest, ARubberBandSelectsTheBoxesItTouchesAndWithOptionTheCords)
{
    load_row();
    struct row {
        const char *what;
        int flags;
        std::vector<std::string> boxes;
        size_t cords;
    };
    // from above obj-1 to inside obj-2: touches obj-1 and obj-2 and the cord's top
    const row rows[] = {
        {"plain", 0, {"obj-1", "obj-2"}, 0},
        {"with Option", mods::altModifier, {"obj-1", "obj-2"}, 1},
        {"with Shift over obj-1 selected before", mods::shiftModifier, {"obj-2"}, 0},
    };
    for (const row &r : rows) {
        canvas()->setSelectedBoxes(r.flags == mods::shiftModifier ? std::vector<BoxComponent *>{component("obj-1")}
                                                                   : std::vector<BoxComponent *>{});
        canvas()->setSelectedLines(0, nullptr);
        press({20, 10}, left | r.flags);
        drag({100, 40}, left | r.flags);
        drag({160, 70}, left | r.flags);
        EXPECT_TRUE(canvas()->isRubberBandActive()) << r.what;
        EXPECT_EQ(canvas()->getRubberBandRect(), juce::Rectangle<int>(20, 10, 141, 61)) << r.what;
        release({160, 70}, r.flags);
        EXPECT_FALSE(canvas()->isRubberBandActive()) << r.what;
        EXPECT_EQ(selected(), r.boxes) << r.what;
        EXPECT_EQ(canvas()->getSelectedPatchlines().size(), r.cords) << r.what;
    }
    // a band without Option leaves the cord selection as it was
    click({port("obj-1", 0, true).x, 110});
    press({120, 100});
    drag({130, 120});
    release({130, 120});
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(canvas()->getSelectedPatchlines().empty()) << "the band's press on empty canvas cleared it";
    click({port("obj-1", 0, true).x, 110});
    press({20, 10}, left | mods::shiftModifier);
    drag({160, 70}, left | mods::shiftModifier);
    release({160, 70}, mods::shiftModifier);
    EXPECT_EQ(canvas()->getSelectedPatchlines().size(), 1u) << "Shift band without Option keeps the cords";
}

TEST_F(CanvasMouseTest, InALockedViewOnePointerOwnsTheBoxAndOthersNeverHalfAGesture)
{
    load_row();
    object_attr_setchar(view(), gensym("locked"), 1);
    BoxComponent *c = component("obj-1");
    juce::MouseInputSource *second = second_pointer();
    down_ = {52, 35};
    c->mouseDown(at(c, {52, 35}, left));
    if (second) {
        c->mouseDown(at(c, {60, 36}, left, 1, *second));
        c->mouseDrag(at(c, {62, 38}, left, 1, *second));
        c->mouseUp(at(c, {62, 38}, 0, 1, *second));
    }
    c->mouseDrag(at(c, {56, 37}, left));
    c->mouseUp(at(c, {56, 37}, 0));
    c->mouseUp(at(c, {56, 37}, 0));
    EXPECT_EQ(testbox_heard(), (std::vector<std::string>{"mousedown 12 5 16", "mousedrag 16 7 16", "mouseup 16 7 0"}))
        << "the second pointer and the second release reach nobody";
    EXPECT_FALSE(c->isPressed());
    EXPECT_FALSE(canvas()->isMouseDown());

    // a press in the box's margin hits nothing: the canvas takes it
    EXPECT_EQ(under({52, 26}), &canvas()->getContent());
}

// A right click in a locked view asks the class for its context menu first:
// when it shows one the class gets no "mousedown".
TEST_F(CanvasMouseTest, ARightClickThatTheClassAnswersSendsNoMouseDown)
{
    load_row();
    object_attr_setchar(view(), gensym("locked"), 1);
    const int right = mods::rightButtonModifier;
    struct row {
        int flags;
        std::vector<std::string> heard;
    };
    // modifiers: right button 0x20 and popup click 0x80, Shift 2
    const row rows[] = {
        {right | mods::shiftModifier, {"boxcontextmenu 12 5 162"}},
        {right, {"boxcontextmenu 12 5 160", "mousedown 12 5 160", "mouseup 12 5 0"}},
    };
    for (const row &r : rows) {
        testbox_heard().clear();
        press({52, 35}, r.flags);
        release({52, 35}, 0);
        EXPECT_EQ(testbox_heard(), r.heard) << r.flags;
    }
}

// A multitouch class hears every pointer, each press, drag and release.
TEST_F(CanvasMouseTest, AMultitouchClassGetsEveryPointerAsPointerMessages)
{
    load_row();
    object_attr_setchar(view(), gensym("locked"), 1);
    BoxComponent *c = component("obj-1");
    vekclass *k = object_class(c->getBox());
    class_set_multitouch(k, 1);
    juce::MouseInputSource *second = second_pointer();
    down_ = {52, 35};
    c->mouseDown(at(c, {52, 35}, left));
    if (second)
        c->mouseDown(at(c, {60, 36}, left, 1, *second));
    c->mouseDrag(at(c, {56, 37}, left));
    c->mouseUp(at(c, {56, 37}, 0));
    if (second)
        c->mouseUp(at(c, {60, 36}, 0, 1, *second));
    class_set_multitouch(k, 0);
    std::vector<std::string> expected = {"mt_mousedown 0 12 5", "mt_mousedrag 0 16 7", "mt_mouseup 0 16 7"};
    if (second) {
        const std::string i = std::to_string(second->getIndex());
        expected.insert(expected.begin() + 1, "mt_mousedown " + i + " 20 6");
        expected.push_back("mt_mouseup " + i + " 20 6");
    }
    EXPECT_EQ(testbox_heard(), expected);
    EXPECT_FALSE(c->isPressed());
}

// In an unlocked view a Command-click goes to the class as in a locked one,
// "unlockedinteraction" set for the press only.
TEST_F(CanvasMouseTest, ACommandClickInAnUnlockedViewReachesTheClass)
{
    load_row();
    const int cmd = mods::commandModifier;
    press({52, 35}, left | cmd);
    EXPECT_EQ(object_attr_getchar(view(), gensym("unlockedinteraction")), 1);
    drag({56, 37}, left | cmd);
    release({56, 37}, cmd);
    EXPECT_EQ(object_attr_getchar(view(), gensym("unlockedinteraction")), 0);
    EXPECT_EQ(testbox_heard(), (std::vector<std::string>{"mousedown 12 5 17", "mousedrag 16 7 17", "mouseup 16 7 1"}));
    EXPECT_TRUE(selected().empty()) << "an interaction selects nothing";
}

TEST_F(CanvasMouseTest, ShiftCommandOnEmptyLockedCanvasScrollsByHand)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 900, 700, 60, 22)}));
    canvas()->setSize(300, 200);
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    press({200, 150}, left | mods::shiftModifier);
    EXPECT_FALSE(canvas()->isHandScrolling()) << "Shift alone does nothing";
    release({200, 150}, mods::shiftModifier);
    const juce::Point<int> before = canvas()->getViewport().getViewPosition();
    const int both = mods::shiftModifier | mods::commandModifier;
    press({200, 150}, left | both);
    EXPECT_TRUE(canvas()->isHandScrolling());
    pressed_->mouseDrag(at(pressed_, {180, 120}, left | both).withNewPosition(juce::Point<float>(180, 120)));
    release({180, 120}, both);
    EXPECT_FALSE(canvas()->isHandScrolling());
    EXPECT_EQ(canvas()->getViewport().getViewPosition(), before + juce::Point<int>(20, 30))
        << "dragging up and left moves the view down and right";
}

TEST_F(CanvasMouseTest, DraggingFromAnOutletToAnInletMakesOneUndoableCord)
{
    load_row();
    const long before = cords();
    press(port("obj-1", 0, true));
    EXPECT_TRUE(canvas()->hasPendingLines());
    drag({120, 30});
    drag(port("obj-2", 1, false));
    EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
    EXPECT_EQ(canvas()->getHoverIndex(), 1);
    release(port("obj-2", 1, false));
    EXPECT_FALSE(canvas()->hasPendingLines());
    ASSERT_EQ(cords(), before + 1);
    _jpatchline *made = jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-2"), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(canvas()->getPatchlineComponent((object *)made), nullptr);
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(controller())), jpatchercontroller_localizedname(gensym("connect")));
    jpatchercontroller_undo(controller());
    EXPECT_EQ(cords(), before) << "undo removes exactly that cord";
    EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-3"), 0), nullptr);
    jpatchercontroller_redo(controller());
    EXPECT_EQ(cords(), before + 1);
    EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-2"), 1), nullptr);
}

// A selected box keeps its ports: a press on any inlet or outlet, up to the
// box's edge and just past it, starts a cord rather than sizing or moving
// the box, for a width-only box and for one that grows both ways.
TEST_F(CanvasMouseTest, PressesOnThePortsOfASelectedBoxStartCords)
{
    load(document({box("newobj", "obj-1", 40, 30, 100, 22, "\"text\": \"pack 0 0 0\""),
                   box("newobj", "obj-2", 40, 120, 100, 22, "\"text\": \"t b b b\""),
                   testbox("obj-3", 200, 30, 100, 40, 3, 3)}));
    pump();
    boxnamed("obj-3")->b_growboth = 1;
    struct row {
        const char *id;
        bool outlets;
    } rows[] = {{"obj-1", false}, {"obj-2", true}, {"obj-3", false}, {"obj-3", true}};
    for (const row &r : rows) {
        const _rect b = [&] {
            _rect out;
            jbox_get_patching_rect(boxnamed(r.id), &out);
            return out;
        }();
        const float edge = (float)(r.outlets ? b.y + b.height : b.y), out = r.outlets ? 1.0f : -1.0f;
        const long n = r.outlets ? jbox_numoutlets(boxnamed(r.id)) : jbox_numinlets(boxnamed(r.id));
        ASSERT_GE(n, 3) << r.id; // the middle ones lie under no corner
        for (long i = 0; i < n; i++)
            for (float y : {port(r.id, i, r.outlets).y, edge - out, edge, edge + out}) {
                SCOPED_TRACE(testing::Message() << r.id << (r.outlets ? " outlet " : " inlet ") << i << " y " << y);
                canvas()->setSelectedBoxes({component(r.id)});
                const juce::Point<float> p(port(r.id, i, r.outlets).x, y);
                press(p);
                EXPECT_TRUE(canvas()->hasPendingLines());
                EXPECT_FALSE(canvas()->isMovingOrSizing());
                release(p);
                canvas()->getContent().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            }
    }
}

TEST_F(CanvasMouseTest, ClickOutletThenClickInletConnectsAndEscapeOrEmptyCanvasAbandons)
{
    load_row();
    const long before = cords();
    click(port("obj-1", 0, true));
    EXPECT_TRUE(canvas()->hasPendingLines()) << "a click without movement leaves the cord pending";
    move({120, 30});
    move(port("obj-2", 0, false));
    EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
    click(port("obj-2", 0, false));
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_EQ(cords(), before + 1);

    click(port("obj-2", 0, true));
    ASSERT_TRUE(canvas()->hasPendingLines());
    EXPECT_TRUE(canvas()->getContent().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(canvas()->hasPendingLines()) << "Escape abandons at once";
    click(port("obj-2", 0, true));
    click({300, 250});
    EXPECT_FALSE(canvas()->hasPendingLines()) << "a click on empty canvas abandons";
    // the abandoned cord draws back, then goes
    jpatcheranimator_step(jpatcheranimator_find((_jpatcher *)patcher()), systimer_gettime() + 1000);
    EXPECT_EQ(cords(), before + 1);
}

// Before the mouse moves, a new cord's free end lies at the press, on a
// fresh canvas (no earlier press) and after a press somewhere else.
TEST_F(CanvasMouseTest, ANewCordsFreeEndStartsAtThePress)
{
    load_row();
    struct row {
        const char *what, *id;
        bool outlet, pressElsewhereFirst;
    } rows[] = {{"outlet, first press", "obj-1", true, false},
                {"outlet after a press elsewhere", "obj-2", true, true},
                {"inlet after a press elsewhere", "obj-2", false, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.pressElsewhereFirst)
            click({300, 250});
        const juce::Point<float> p = port(r.id, 0, r.outlet);
        press(p);
        ASSERT_TRUE(canvas()->hasPendingLines());
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(canvas()->getPendingLines().front(), gensym("allpoints"), &ac, &av), VEK_ERR_NONE);
        ASSERT_GE(ac, 4);
        for (long k = 0; k + 1 < ac; k += 2)
            EXPECT_LT(std::hypot(atom_getfloat(av + k) - p.x, atom_getfloat(av + k + 1) - p.y), 12.0)
                << "point " << k / 2 << " at " << atom_getfloat(av + k) << "," << atom_getfloat(av + k + 1);
        sysmem_freeptr(av);
        release(p);
        canvas()->getContent().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
}

// Shift at the start draws a segmented cord: clicks add corners, Option-click
// takes the last one back, and a Shift-finish goes on drawing from the same
// outlet, still pending after the release.
TEST_F(CanvasMouseTest, SegmentedCordsTakeCornersAndAShiftFinishGoesOnDrawing)
{
    load_row();
    auto corners = [&] { return jpatchline_get_nummidpoints((_jpatchline *)canvas()->getPendingLines().front()) - 1; };
    press(port("obj-1", 0, true), left | mods::shiftModifier);
    release(port("obj-1", 0, true), mods::shiftModifier);
    ASSERT_TRUE(canvas()->hasPendingLines());
    EXPECT_EQ(corners(), 0);
    move({120, 100});
    click({120, 100});
    EXPECT_EQ(corners(), 1);
    move({125, 90});
    click({125, 90});
    EXPECT_EQ(corners(), 2);
    click({125, 90}, mods::altModifier);
    EXPECT_EQ(corners(), 1) << "Option-click takes the last corner back";
    move(port("obj-2", 0, false));
    click(port("obj-2", 0, false), mods::shiftModifier);
    _jpatchline *made = jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-2"), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jpatchline_get_nummidpoints(made), 1) << "the corner stays in the cord";
    ASSERT_TRUE(canvas()->hasPendingLines()) << "Shift finished and goes on";
    EXPECT_EQ(jpatchline_get_box1((_jpatchline *)canvas()->getPendingLines().front()), boxnamed("obj-1"));
    move(port("obj-2", 1, false));
    click(port("obj-2", 1, false));
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-2"), 1), nullptr);
}

// A cord with corners: dragging a middle segment moves it in one step
// "movesegment"; Command-click on a segment deletes a corner.
TEST_F(CanvasMouseTest, DraggingACordSegmentIsOneStepAndCommandClickDeletesACorner)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-3", 40, 200, 60, 22)},
                  {"{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-3\", 0], "
                   "\"midpoints\": [49.5, 90, 150, 90, 150, 150, 49.5, 150]}}"}));
    pump();
    _jpatchline *cord = (_jpatchline *)jpatcher_get_firstline((_jpatcher *)patcher());
    ASSERT_EQ(jpatchline_get_nummidpoints(cord), 4);
    auto points = [&] {
        long ac = 0;
        atom *av = nullptr;
        std::vector<double> out;
        object_attr_getvalueof(cord, gensym("midpoints"), &ac, &av);
        for (long i = 0; i < ac; i++)
            out.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return out;
    };
    const std::vector<double> before = points();
    press({150, 120});
    drag({160, 120});
    drag({170, 120});
    release({170, 120});
    EXPECT_EQ(points(), (std::vector<double>{49.5, 90, 170, 90, 170, 150, 49.5, 150})) << "the vertical run moved right";
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(controller())),
              jpatchercontroller_localizedname(gensym("movesegment")));
    jpatchercontroller_undo(controller());
    EXPECT_EQ(points(), before);
    click({150, 120}, mods::commandModifier);
    EXPECT_EQ(jpatchline_get_nummidpoints(cord), 3) << "Command-click deletes a corner";
}

// A box deleted while a cord is drawn from it, during the press or after:
// the cord goes with it and the canvas takes the next press as new.
TEST_F(CanvasMouseTest, DeletingTheBoxACordIsDrawnFromEndsTheGesture)
{
    for (bool during : {true, false}) {
        load(document({box("vtestbox", "obj-1", 40, 30, 60, 22, "\"varname\": \"gone\""),
                       testbox("obj-2", 140, 30, 60, 22)}));
        pump();
        press(port("obj-1", 0, true));
        if (!during)
            release(port("obj-1", 0, true));
        ASSERT_TRUE(canvas()->hasPendingLines()) << during;
        drag({120, 100});
        atom av[2];
        atom_setsym(av, gensym("delete"));
        atom_setsym(av + 1, gensym("gone"));
        typedmess(patcher(), gensym("script"), 2, av);
        pump();
        EXPECT_FALSE(canvas()->hasPendingLines()) << during;
        EXPECT_FALSE(canvas()->isMouseDown()) << during;
        pressed_ = nullptr;
        click({170, 41});
        EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"})) << during;
    }
}

// Dragging a box moves the selection by the drag's offset in one undo step;
// Shift keeps a mostly horizontal drag on its row; the corners of cords
// between the moved boxes move with them, those of other cords stay.
TEST_F(CanvasMouseTest, DraggingBoxesMovesThemInOneStepWithTheCornersBetweenThem)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 160, 60, 22),
                   testbox("obj-3", 200, 160, 60, 22)},
                  {"{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0], "
                   "\"midpoints\": [49.5, 100, 49.5, 120]}}",
                   "{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-3\", 0], "
                   "\"midpoints\": [49.5, 100, 209.5, 100]}}"}));
    pump();
    auto rect = [&](const char *id) {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return juce::Point<double>(r.x, r.y);
    };
    auto first_corner = [&](const char *to) {
        _jpatchline *c = jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed(to), 0);
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(c, gensym("midpoints"), &ac, &av);
        const juce::Point<double> p(atom_getfloat(av), atom_getfloat(av + 1));
        sysmem_freeptr(av);
        return p;
    };
    canvas()->setSelectedBoxes({component("obj-1"), component("obj-2")});
    press({70, 41});
    drag({80, 45});
    drag({100, 61});
    EXPECT_TRUE(canvas()->isMovingOrSizing());
    release({100, 61});
    EXPECT_FALSE(canvas()->isMovingOrSizing());
    EXPECT_EQ(rect("obj-1"), juce::Point<double>(70, 50));
    EXPECT_EQ(rect("obj-2"), juce::Point<double>(70, 180));
    EXPECT_EQ(rect("obj-3"), juce::Point<double>(200, 160));
    EXPECT_EQ(first_corner("obj-2"), juce::Point<double>(79.5, 120)) << "a cord between moved boxes follows";
    EXPECT_EQ(first_corner("obj-3").y, 100) << "a cord to a box left behind keeps its corners";
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2"}));
    const std::string step = jpatchercontroller_topundoname(controller());
    EXPECT_NE(step.find("Move"), std::string::npos) << step;
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect("obj-1"), juce::Point<double>(40, 30));
    EXPECT_EQ(rect("obj-2"), juce::Point<double>(40, 160));

    // Shift: a mostly horizontal drag stays on the row until it is 10 off it
    const int shift = mods::shiftModifier;
    press({70, 41}, left | shift);
    juce::ModifierKeys::currentModifiers = mods(left | shift);
    drag({100, 49}, left | shift);
    EXPECT_EQ(rect("obj-1"), juce::Point<double>(70, 30));
    drag({100, 52}, left | shift);
    EXPECT_EQ(rect("obj-1"), juce::Point<double>(70, 41));
    release({100, 52}, shift);
    juce::ModifierKeys::currentModifiers = mods();
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2"})) << "a Shift-drag deselects nothing";
}

// An Option-drag drags a copy, one step with its move; let go within 5
// pixels of the press and the copy goes again.
TEST_F(CanvasMouseTest, AnOptionDragDragsACopyUnlessDroppedNearThePress)
{
    struct row {
        float to;
        long boxes;
    };
    for (const row &r : {row{40, 2}, row{3, 1}}) {
        load(document({testbox("obj-1", 40, 30, 60, 22)}));
        pump();
        const int alt = mods::altModifier;
        press({70, 41}, left | alt);
        drag({70 + r.to / 2, 41}, left | alt);
        drag({70 + r.to, 41}, left | alt);
        release({70 + r.to, 41}, alt);
        long n = 0;
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = (_jbox *)jbox_get_nextobject(b))
            n++;
        EXPECT_EQ(n, r.boxes) << r.to;
        _rect original;
        jbox_get_patching_rect(boxnamed("obj-1"), &original);
        EXPECT_EQ(original.x, 40) << "the original stays";
        if (r.boxes == 2) {
            _rect copy;
            jbox_get_patching_rect((_jbox *)jpatcher_get_lastobject((_jpatcher *)patcher()), &copy);
            EXPECT_EQ(copy.x, 80);
            EXPECT_EQ(copy.y, 30);
            jpatchercontroller_undo(controller());
            EXPECT_EQ(jpatcher_get_firstobject((_jpatcher *)patcher()), jpatcher_get_lastobject((_jpatcher *)patcher()))
                << "one undo takes the copy away";
        }
    }
}

// A click on an object box that was already selected edits its text once
// the button is up (not when the press moved it); a quick double click on
// empty canvas makes a new object box there, not with a modifier held.
TEST_F(CanvasMouseTest, ClicksThatBeginTextEditingAndTheNewObjectBox)
{
    load(document({box("newobj", "obj-1", 40, 30, 60, 22, "\"text\": \"+ 1\"")}));
    pump();
    BoxComponent *c = component("obj-1");
    click({70, 41});
    EXPECT_EQ(canvas()->getEditBox(), nullptr) << "the first click selects";
    press({70, 41});
    drag({90, 41});
    release({90, 41});
    EXPECT_EQ(canvas()->getEditBox(), nullptr) << "a press that moved the box edits nothing";
    click({90, 41});
    EXPECT_EQ(canvas()->getEditBox(), c);
    canvas()->endEditBox();

    auto boxes = [&] {
        long n = 0;
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = (_jbox *)jbox_get_nextobject(b))
            n++;
        return n;
    };
    for (int flags : {(int)mods::shiftModifier, 0}) {
        press({200, 150}, left | flags, 2);
        release({200, 150}, flags, 2);
        EXPECT_EQ(boxes(), flags ? 1 : 2) << flags;
    }
    _rect r;
    jbox_get_patching_rect((_jbox *)jpatcher_get_lastobject((_jpatcher *)patcher()), &r);
    EXPECT_EQ(juce::Point<double>(r.x, r.y), juce::Point<double>(200, 150));
    EXPECT_NE(canvas()->getEditBox(), nullptr) << "the new box's text is being edited";
}

TEST_F(CanvasMouseTest, TargetingSkipsTheAnchorAndPicksTheNearestInletAheadOfTheMotion)
{
    // obj-2's inlet is nearer the mouse's end point, but behind its motion
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 60, 150, 60, 22, 0),
                   testbox("obj-3", 230, 150, 60, 22)}));
    pump();
    press(port("obj-1", 0, true));
    drag({70, 41});
    EXPECT_EQ(canvas()->getHoverResult(), HitBox) << "over its own box a cord has no target";
    EXPECT_EQ(canvas()->getHoverComponent(), component("obj-1"));
    // a horizontal drag to the right: the wedge opens ahead of the mouse
    for (float x = 60; x <= 150; x += 10)
        drag({x, 140});
    EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
    EXPECT_EQ(canvas()->getHoverComponent(), component("obj-3"));
    release({150, 140});
    EXPECT_EQ(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-3"), 0) != nullptr,
              true);
}

// Dropped on an inlet, a cord connects to it however the mouse got there:
// the motion's wedge only chooses when no port is under the mouse.
TEST_F(CanvasMouseTest, ACordDroppedOnAnInletConnectsToIt)
{
    struct Case {
        const char *what;
        double x2, y2; // where the second box is; the first is at (20, 60)
    } cases[] = {
        {"just below", 20, 100},
        {"far to the right and a little below", 200, 100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        load(document({testbox("obj-1", 20, 60, 34, 23, 1, 2), testbox("obj-2", k.x2, k.y2, 100, 23, 2)}));
        pump();
        const juce::Point<float> from = port("obj-1", 1, true), to = port("obj-2", 0, false);
        press(from);
        for (int i = 1; i <= 4; ++i)
            drag(from + (to - from) * (float)i / 4.0f);
        EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
        EXPECT_EQ(canvas()->getHoverComponent(), component("obj-2"));
        release(to);
        EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 1, boxnamed("obj-2"), 0), nullptr);
    }
}

// Hovering a port marks it; its explanation is the assistance bubble's
// (below), so an unlocked box has no tooltip, and a locked one its hint.
TEST_F(CanvasMouseTest, HoverOverAPortMarksItAndTheTooltipIsTheHintOnlyWhenLocked)
{
    load_row();
    BoxComponent *c = component("obj-2");
    struct row {
        juce::Point<float> at;
        int result;
        long index;
        int inlet, outlet; /* the highlighted ones */
    };
    const row rows[] = {
        {port("obj-2", 1, false), HitInlet, 1, 1, -1},
        {port("obj-2", 0, true), HitOutlet, 0, -1, 0},
        {{170, 41}, HitFrame, 0, -1, -1},
    };
    for (const row &r : rows) {
        move(r.at);
        EXPECT_EQ(canvas()->getHoverResult(), r.result) << r.index;
        EXPECT_EQ(canvas()->getHoverIndex(), r.index) << r.result;
        EXPECT_EQ(c->getHilitedInlet(), r.inlet) << r.result;
        EXPECT_EQ(c->getHilitedOutlet(), r.outlet) << r.result;
        EXPECT_EQ(c->getTooltip(), juce::String());
    }
    move({300, 250});
    EXPECT_EQ(canvas()->getHoverResult(), HitNothing);
    EXPECT_EQ(c->getTooltip(), juce::String());

    // a locked view shows the box's hint, and no empty one
    object_attr_setchar(view(), gensym("locked"), 1);
    EXPECT_EQ(c->getTooltip(), juce::String());
    object_attr_setsym(boxnamed("obj-2"), gensym("hint"), gensym("adds"));
    EXPECT_EQ(c->getTooltip(), juce::String("adds"));
}

template <class L> L *listener_of(PatcherComponent *pc)
{
    for (const auto &l : pc->getComponentListeners())
        if (auto *found = dynamic_cast<L *>(l.get()))
            return found;
    return nullptr;
}

juce::Colour colour_named(const char *name)
{
    const _jrgba c = view_colour(gensym(name), true);
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

std::string clue_text()
{
    const char *headline = "", *text = "";
    jclue_getlast(&headline, &text);
    return std::string(headline) + "|" + text;
}

// Resting on ports: the clue at once, the bubble after 750 ms, or 200 ms
// on the same box soon after; its text is the box's assistance and its
// light is ringed in the port's colour; leaving takes both away.
TEST_F(CanvasMouseTest, RestingOnAPortShowsItsAssistance)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 140, 30, 60, 22),
                   box("newobj", "obj-3", 40, 160, 60, 22, "\"text\": \"+ 1\"")}));
    pump();
    AssistancePatcherComponentListener *a = listener_of<AssistancePatcherComponentListener>(canvas());
    ASSERT_NE(a, nullptr);
    const std::string testdesc = jbox_getdescription(boxnamed("obj-1"))->name;
    struct row {
        const char *id;
        long index;
        bool outlet;
        int delay;
        const char *clue, *ring;
        std::string text;
    };
    const row rows[] = {
        {"obj-2", 0, false, 750, "connect|Drag to connect from this inlet", "patcher_hot_inlet", testdesc + ": inlet 0"},
        {"obj-2", 1, false, 200, "connect|Drag to connect from this inlet", "patcher_hot_inlet", testdesc + ": inlet 1"},
        {"obj-2", 0, true, 200, "connect|Click and drag to connect from the outlet", "patcher_outlet",
         testdesc + ": outlet 0"},
        {"obj-1", 0, true, 750, "connect|Click and drag to connect from the outlet", "patcher_outlet",
         testdesc + ": outlet 0"},
        {"obj-3", 1, false, 750, "connect|Drag to connect from this inlet", "patcher_cool_inlet", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.id) + (r.outlet ? " outlet " : " inlet ") + std::to_string(r.index));
        move(port(r.id, r.index, r.outlet));
        EXPECT_EQ(a->getPendingDelay(), r.delay);
        EXPECT_EQ(clue_text(), r.clue);
        a->timerCallback();
        AssistanceComponent *shown = a->getAssistance();
        ASSERT_NE(shown, nullptr);
        AssistanceBubbleComponent *bubble = shown->getBubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_TRUE(bubble->isOnDesktop());
        if (!r.text.empty()) {
            EXPECT_EQ(bubble->getText().toStdString(), r.text);
        }
        ASSERT_NE(bubble->getActivityIndicator(), nullptr);
        EXPECT_EQ(bubble->getActivityIndicator()->getUnlitColour(), colour_named(r.ring));
        EXPECT_EQ(a->getPendingDelay(), 0);
    }
    EXPECT_NE(colour_named("patcher_hot_inlet"), colour_named("patcher_cool_inlet"));
    move({300, 250});
    EXPECT_EQ(a->getAssistance(), nullptr);
    EXPECT_EQ(clue_text(), "|");
}

// With Ctrl held nothing changes, not the clue or the highlight; in
// presentation no bubble shows and one present goes; drawing a cord onto
// an inlet asks to release the button.
TEST_F(CanvasMouseTest, AssistanceKeepsOutOfTheWay)
{
    load_row();
    AssistancePatcherComponentListener *a = listener_of<AssistancePatcherComponentListener>(canvas());
    ASSERT_NE(a, nullptr);
    jclue_writetext(0, "before", "kept");
    juce::ModifierKeys::currentModifiers = mods(mods::ctrlModifier);
    move(port("obj-2", 1, false));
    juce::ModifierKeys::currentModifiers = mods();
    EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
    EXPECT_EQ(a->getPendingDelay(), 0);
    EXPECT_EQ(clue_text(), "before|kept");
    EXPECT_EQ(component("obj-2")->getHilitedInlet(), -1);
    move({300, 250});

    move(port("obj-2", 1, false));
    a->timerCallback();
    ASSERT_NE(a->getAssistance(), nullptr);
    object_attr_setchar(view(), gensym("presentation"), 1);
    a->makeAssistanceComponent(canvas());
    EXPECT_EQ(a->getAssistance(), nullptr);
    object_attr_setchar(view(), gensym("presentation"), 0);
    move({300, 250});

    // with the preference "assistance" off the text goes to the clue window
    // under the class's name, and goes with the assistance
    struct Restore {
        ~Restore() { g_pref_assistance = 1; }
    } restore;
    g_pref_assistance = 0;
    move(port("obj-2", 1, false));
    a->timerCallback();
    ASSERT_NE(a->getAssistance(), nullptr);
    ASSERT_NE(a->getAssistance()->getBubble(), nullptr);
    EXPECT_FALSE(a->getAssistance()->getBubble()->isPaintingEnabled());
    const std::string cls = object_classname(boxnamed("obj-2"))->name;
    EXPECT_EQ(clue_text(), cls + "|" + jbox_getdescription(boxnamed("obj-2"))->name + ": inlet 1");
    g_pref_assistance = 1;
    move({300, 250});
    EXPECT_EQ(clue_text(), "|");

    const juce::Point<float> from = port("obj-1", 0, true), to = port("obj-2", 0, false);
    press(from);
    drag(from + juce::Point<float>(20, 20));
    drag(to);
    EXPECT_EQ(canvas()->getHoverResult(), HitInlet);
    EXPECT_EQ(clue_text(), "connect|Release mouse button to connect to highlighted inlet");
    a->timerCallback();
    release(to);
    EXPECT_EQ(a->getAssistance(), nullptr) << "the cord's end takes the bubble away";
}

// Over a cord with corners the middle segments show the resize cursor for
// the way they move; the end segments and the empty canvas the normal one.
TEST_F(CanvasMouseTest, AMovableCordSegmentShowsAResizeCursor)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-3", 40, 200, 60, 22)},
                  {"{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-3\", 0], "
                   "\"midpoints\": [49.5, 90, 150, 90, 150, 150, 49.5, 150]}}"}));
    pump();
    auto *cord = canvas()->getPatchlineComponent((object *)jpatcher_get_firstline((_jpatcher *)patcher()));
    ASSERT_NE(cord, nullptr);
    using C = juce::MouseCursor;
    struct row {
        juce::Point<float> at;
        C::StandardCursorType cursor;
        bool over;
    };
    const row rows[] = {
        {{150, 120}, C::LeftRightResizeCursor, true}, {{100, 90}, C::UpDownResizeCursor, true},
        {{49.5f, 70}, C::NormalCursor, true},         {{100, 150}, C::UpDownResizeCursor, true},
        {{300, 250}, C::NormalCursor, false},
    };
    for (const row &r : rows) {
        move(r.at);
        EXPECT_EQ(canvas()->getContent().getMouseCursor(), C(r.cursor)) << r.at.toString();
        EXPECT_EQ(cord->getMouseIsOver(), r.over) << r.at.toString();
    }
}

// In a locked view of a patcher with "lockededit" the pointer on a cord
// brings a deleter: leaving it keeps the cord, a click frees it.
TEST_F(CanvasMouseTest, TheLockedCordDeleterFreesTheCordOnlyWhenClicked)
{
    load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-3", 40, 160, 60, 22)}, {cord("obj-1", 0, "obj-3", 0)},
                  "\"lockededit\": 1"));
    pump();
    object_attr_setchar(view(), gensym("locked"), 1);
    object_attr_setchar(patcher(), gensym("lockededit"), 1);
    auto *edit = listener_of<LockedCordEditListener>(canvas());
    ASSERT_NE(edit, nullptr);
    const juce::Point<float> on_cord(port("obj-1", 0, true).x, 110);
    move(on_cord);
    PatchlineDeleterComponent *d = edit->getDeleter();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getParentComponent(), &canvas()->getToolsLayer());
    EXPECT_EQ(d->getWidth(), 13);
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {6, 6}, mods(), 0, 0, 0, 0, 0, d, d,
                             juce::Time::getCurrentTime(), {6, 6}, juce::Time::getCurrentTime(), 1, false);
    d->mouseExit(e);
    EXPECT_EQ(edit->getDeleter(), nullptr);
    pump();
    EXPECT_EQ(cords(), 1);

    move({300, 250});
    move(on_cord);
    d = edit->getDeleter();
    ASSERT_NE(d, nullptr);
    d->mouseDown(e.withNewPosition(juce::Point<float>(6, 6)));
    EXPECT_TRUE(d->isPressed());
    d->mouseUp(e);
    pump();
    EXPECT_EQ(cords(), 0);
    EXPECT_EQ(edit->getDeleter(), nullptr);

    object_attr_setchar(patcher(), gensym("lockededit"), 0);
    move({300, 250});
    move(on_cord);
    EXPECT_EQ(edit->getDeleter(), nullptr) << "without lockededit";
}

// The drag-over badge sits in the box's top-right corner, 16 units, and
// draws nothing for a source that names no drawing.
TEST_F(CanvasMouseTest, TheDragoverBadgeSitsInTheBoxCorner)
{
    load_row();
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        pump();
        auto badge = DragoverFeedbackBadgeComponent::show(component("obj-2"), (object *)boxnamed("obj-1"));
        EXPECT_EQ(badge->getParentComponent(), &canvas()->getPatchingToolsLayer());
        EXPECT_EQ(badge->getBounds(), (juce::Rectangle<int>(184, 30, 16, 16) * (float)zoom).toNearestInt()) << zoom;
        bool self = true, children = true;
        badge->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children);
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(image);
        badge->paintEntireComponent(g, false);
        EXPECT_EQ(badge->getDrawable(), nullptr);
        EXPECT_EQ(image.getPixelAt(8, 0).getAlpha(), 0) << "nothing drawn without a drawing";
    }
}

// A box that takes whatever is dragged over it, and a box dragged over
// what it takes: a badge shows on the box that would be taken while the
// two overlap, and goes when they part and when the drag ends.
struct DovTaker {
    _jbox box;
};
void *dovtaker_test(DovTaker *, object *) { return (void *)1; }
void *dovtaker_new(symbol *, long argc, atom *argv)
{
    return new_own_box(class_findbyname(gensym("box"), gensym("dovtaker")), argc, argv);
}
void dovtaker_free(DovTaker *x) { jbox_free(&x->box); }

TEST_F(CanvasMouseTest, ABoxDraggedOverABoxThatTakesItShowsTheDragoverBadge)
{
    if (!class_findbyname(gensym("box"), gensym("dovtaker"))) {
        vekclass *c = class_new("dovtaker", (method)dovtaker_new, (method)dovtaker_free, sizeof(DovTaker), nullptr,
                                ATOM_GIMME, 0);
        class_setflags(c, CLASS_FLAG_BOX);
        jbox_initclass(c, 0);
        class_addmethod(c, (method)dovtaker_test, "testdragoverfeedback", ATOM_CANT, 0);
        class_register(gensym("box"), c);
    }
    struct row {
        const char *dragged, *badged;
    } rows[] = {{"obj-1", "obj-1"}, {"obj-2", "obj-1"}};
    for (const row &r : rows) {
        load(document({testbox("obj-1", 40, 30, 60, 22), box("dovtaker", "obj-2", 200, 30, 60, 40)}, {}));
        pump();
        object *badged = (object *)boxnamed(r.badged);
        object *other = (object *)boxnamed(std::string(r.badged) == "obj-1" ? "obj-2" : "obj-1");
        const bool takerMoves = std::string(r.dragged) == "obj-2";
        const juce::Point<float> start = takerMoves ? juce::Point<float>(230, 50) : juce::Point<float>(70, 41);
        const juce::Point<float> over = takerMoves ? juce::Point<float>(90, 45) : juce::Point<float>(220, 45);
        press(start);
        drag(start + juce::Point<float>(8, 0));
        EXPECT_EQ(canvas()->getDragoverBadge(badged), nullptr) << r.dragged << ": apart";
        drag(over);
        auto *badge = dynamic_cast<DragoverFeedbackBadgeComponent *>(canvas()->getDragoverBadge(badged));
        ASSERT_NE(badge, nullptr) << r.dragged << ": over";
        EXPECT_EQ(badge->getSource(), other);
        EXPECT_EQ(badge->getParentComponent(), &canvas()->getPatchingToolsLayer());
        EXPECT_EQ(badge->getComponentID(), juce::String::formatted("%p_dofbadge", (void *)badged));
        EXPECT_EQ(canvas()->getDragoverBadge(other), nullptr);
        drag(start + juce::Point<float>(8, 0));
        EXPECT_EQ(canvas()->getDragoverBadge(badged), nullptr) << r.dragged << ": parted";
        drag(over);
        EXPECT_NE(canvas()->getDragoverBadge(badged), nullptr);
        release(over);
        EXPECT_EQ(canvas()->getDragoverBadge(badged), nullptr) << r.dragged << ": the drag ended";
    }
}

// The initial window area of 300 x 200: its right edge, bottom edge or
// corner shows its resize cursor and drags the area's size (never below 5),
// read under "Initial Window Size", in one undo step.
TEST_F(CanvasMouseTest, DraggingTheInitialWindowAreasEdgesSizesIt)
{
    using C = juce::MouseCursor;
    struct row {
        juce::Point<float> from, to;
        C::StandardCursorType cursor;
        double w, h;
        const char *text;
    } rows[] = {
        {{300, 100}, {340, 130}, C::RightEdgeResizeCursor, 340, 200, "\xce\x94w: 40, w: 340 h: 200"},
        {{150, 201}, {120, 161}, C::BottomEdgeResizeCursor, 300, 160, "\xce\x94h: -40, w: 300 h: 160"},
        {{299, 199}, {-50, 230}, C::BottomRightCornerResizeCursor, 5, 231,
         "\xce\x94w: -295 \xce\x94h: 31, w: 5 h: 231"},
    };
    for (const row &r : rows) {
        load(document({testbox("obj-1", 40, 30, 60, 22)}, {}, "\"openrect\": [10, 20, 300, 200]"));
        pump();
        auto area = [&](int i) {
            double a[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(patcher(), gensym("openrect"), 4, a);
            return a[i];
        };
        move({200, 100});
        EXPECT_TRUE(canvas()->getContent().getMouseCursor() == C::NormalCursor);
        move(r.from);
        EXPECT_TRUE(canvas()->getContent().getMouseCursor() == r.cursor) << r.text;
        press(r.from);
        drag(r.to);
        EXPECT_EQ(area(2), r.w) << r.text;
        EXPECT_EQ(area(3), r.h) << r.text;
        EXPECT_EQ(area(0), 10.);
        EXPECT_EQ(area(1), 20.);
        const char *headline = nullptr, *text = nullptr;
        jclue_getlast(&headline, &text);
        EXPECT_STREQ(headline, "Initial Window Size");
        EXPECT_STREQ(text, r.text);
        EXPECT_TRUE(canvas()->getSelectedBoxes().empty());
        release(r.to);
        EXPECT_EQ(canvas()->getOpenRectGesture(), nullptr);
        EXPECT_EQ(std::string(jpatchercontroller_topundoname(controller())), "Change Initial Window Position");
        jpatchercontroller_undo(controller());
        EXPECT_EQ(area(2), 300.) << r.text;
        EXPECT_EQ(area(3), 200.) << r.text;
    }
}

// The cord obj-1 -> obj-3 selected and its inlet-end handle dragged: onto
// obj-2's inlet it moves there in one step, with Option it is copied there,
// onto empty canvas it goes; undo brings the old connection back each time.
TEST_F(CanvasMouseTest, DraggingACordHandleReconnectsCopiesOrRemovesItInOneStep)
{
    struct row {
        const char *what;
        int flags;
        bool ontoInlet, oldStays, newMade;
        const char *step;
    };
    const row rows[] = {
        {"move", 0, true, false, true, "movelines"},
        {"copy with Option", mods::altModifier, true, true, true, "dupconnection"},
        {"drop on empty canvas", 0, false, false, false, "removeline"},
    };
    for (const row &r : rows) {
        load_row();
        _jbox *b1 = boxnamed("obj-1"), *b2 = boxnamed("obj-2"), *b3 = boxnamed("obj-3");
        auto linked = [&](_jbox *to) { return jpatcher_getpatchline((_jpatcher *)patcher(), b1, 0, to, 0) != nullptr; };
        click({port("obj-1", 0, true).x, 110});
        ASSERT_EQ(canvas()->getSelectedPatchlines().size(), 1u) << r.what;
        PatchlineHandleComponent *h = canvas()->getSelectedPatchlines()[0]->getHandles()[1].get();
        const juce::Point<float> on = canvas()->getZoomController().toContent(h->getCentre().x, h->getCentre().y).toFloat();
        ASSERT_EQ(under(on), h) << r.what;
        h->mouseEnter(at(h, on, 0));
        move(on);
        press(on, left | r.flags);
        const juce::Point<float> to = r.ontoInlet ? port("obj-2", 0, false) : juce::Point<float>(300, 250);
        drag({on.x + 30, on.y - 40}, left | r.flags);
        drag(to, left | r.flags);
        release(to, r.flags);
        EXPECT_FALSE(canvas()->hasPendingLines()) << r.what;
        EXPECT_FALSE(canvas()->isMouseDown()) << r.what;
        EXPECT_EQ(linked(b3), r.oldStays) << r.what;
        EXPECT_EQ(linked(b2), r.newMade) << r.what;
        EXPECT_EQ(std::string(jpatchercontroller_topundoname(controller())), jpatchercontroller_localizedname(gensym(r.step)))
            << r.what;
        jpatchercontroller_undo(controller());
        EXPECT_TRUE(linked(b3)) << r.what;
        EXPECT_FALSE(linked(b2)) << r.what;
    }
}

// Sizing from the handles of selected boxes: each drag is one undo step
// from the box's start by the total offset, within the box's minimum size,
// keeping a width-only box's height, and sizing every selected box.
class CanvasSizingTest : public CanvasMouseTest {
protected:
    // Two boxes that grow both ways and an object box that grows in width
    // only, one line of its text high.
    void load_sizable()
    {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 100, 40, 20),
                       box("newobj", "obj-3", 200, 30, 50, 23, "\"text\": \"+ 1\"")}));
        pump();
        jpatcher_update_boxes_before_vis((_jpatcher *)patcher()); /* as a window shows it */
        boxnamed("obj-1")->b_growboth = boxnamed("obj-2")->b_growboth = 1;
    }
    // n boxes "obj-0".. in rows of 30 on a 300 x 200 canvas: their components.
    std::vector<BoxComponent *> load_grid(int n)
    {
        const int columns = 30;
        std::vector<std::string> boxes;
        for (int i = 0; i < n; i++)
            boxes.push_back(testbox("obj-" + std::to_string(i), 10 + (i % columns) * 50, 10 + (i / columns) * 40, 40, 20));
        load(document(boxes));
        canvas()->setSize(300, 200);
        pump();
        std::vector<BoxComponent *> all;
        for (int i = 0; i < n; i++)
            all.push_back(component(("obj-" + std::to_string(i)).c_str()));
        return all;
    }
    _rect rect(const char *id)
    {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return r;
    }
    // The corner of a box where a press takes its sizing handle, in content
    // coordinates (zoom 1).
    juce::Point<float> handle(const char *id, SizingMode corner)
    {
        const _rect r = rect(id);
        const bool right = corner == SizingTopRight || corner == SizingBottomRight;
        const bool bottom = corner == SizingBottomLeft || corner == SizingBottomRight;
        const juce::Point<float> p((float)(r.x + (right ? r.width : 0)), (float)(r.y + (bottom ? r.height : 0)));
        juce::Component *h = under(p);
        EXPECT_TRUE(h && canvas()->getSizingHandles().contains(h)) << "the handle takes a press on the corner";
        return p;
    }
    void dragBy(juce::Point<float> from, juce::Point<float> offset)
    {
        press(from);
        drag(from + offset * 0.5f);
        drag(from + offset);
        EXPECT_TRUE(canvas()->isMovingOrSizing());
        release(from + offset);
        EXPECT_FALSE(canvas()->isMovingOrSizing());
    }
};

std::string text(const _rect &r)
{
    char out[96];
    std::snprintf(out, sizeof out, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return out;
}

TEST_F(CanvasSizingTest, TheBottomRightHandleSizesByTheDragInOneUndoStep)
{
    load_sizable();
    // a width-only box sizes its side edges from its corners
    canvas()->setSelectedBoxes({component("obj-3")});
    ASSERT_EQ(canvas()->getSizingHandles().size(), 4);
    EXPECT_EQ(under(handle("obj-3", SizingTopLeft))->getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor));
    canvas()->setSelectedBoxes({component("obj-1")});
    ASSERT_EQ(canvas()->getSizingHandles().size(), 4);
    EXPECT_EQ(under(handle("obj-1", SizingBottomRight))->getMouseCursor(),
              juce::MouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor));
    const std::string before = jpatchercontroller_topundoname(controller());
    dragBy(handle("obj-1", SizingBottomRight), {30, 10});
    EXPECT_EQ(text(rect("obj-1")), "40 30 90 32");
    EXPECT_NE(jpatchercontroller_topundoname(controller()), before) << "the drag is an undo step";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(text(rect("obj-1")), "40 30 60 22") << "one undo takes the whole drag back";
    EXPECT_EQ(jpatchercontroller_topundoname(controller()), before);

    // the handles followed the box, and locking takes them away
    dragBy(handle("obj-1", SizingBottomRight), {30, 10});
    EXPECT_EQ(text(rect("obj-1")), "40 30 90 32");
    for (double zoom : {1.0, 0.25}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        pump();
        EXPECT_EQ(canvas()->getSizingHandles()[0]->getWidth(), zoom < 1 ? 2 : 8) << "handles never under 2 pixels";
    }
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    EXPECT_EQ(canvas()->getSizingHandles().size(), 0);
}

TEST_F(CanvasSizingTest, SizesHoldTheMinimumAndTheBoxesOwnRules)
{
    struct row {
        const char *what;
        const char *id;
        SizingMode mode;
        juce::Point<float> offset;
        _rect expected;
        bool growy = false;
    };
    const row rows[] = {
        {"the minimum holds", "obj-1", SizingBottomRight, {-100, -100}, {40, 30, 10, 10}},
        {"the left edge against the text's minimum keeps the right edge, the text wrapping", "obj-3", SizingBottomLeft,
         {100, 0}, {230, 30, 20, 38}},
        {"the top-left corner moves two edges", "obj-1", SizingTopLeft, {-10, -8}, {30, 22, 70, 30}},
        {"a width-only box keeps its height", "obj-3", SizingBottomRight, {30, 10}, {200, 30, 80, 23}},
        {"a growy box keeps its aspect ratio", "obj-2", SizingBottomRight, {20, 2}, {40, 100, 60, 30}, true},
    };
    for (const row &r : rows) {
        load_sizable();
        if (r.growy)
            boxnamed(r.id)->b_growy = 1, boxnamed(r.id)->b_growboth = 0;
        canvas()->setSelectedBoxes({component(r.id)});
        dragBy(handle(r.id, r.mode), r.offset);
        EXPECT_EQ(text(rect(r.id)), text(r.expected)) << r.what;
    }
}

TEST_F(CanvasSizingTest, TwoSelectedBoxesSizeTogetherAndUndoTogether)
{
    load_sizable();
    canvas()->setSelectedBoxes({component("obj-1"), component("obj-2")});
    ASSERT_EQ(canvas()->getSizingHandles().size(), 8);
    dragBy(handle("obj-2", SizingBottomRight), {20, 0});
    EXPECT_EQ(text(rect("obj-1")), "40 30 80 22");
    EXPECT_EQ(text(rect("obj-2")), "40 100 60 20");
    jpatchercontroller_undo(controller());
    EXPECT_EQ(text(rect("obj-1")), "40 30 60 22");
    EXPECT_EQ(text(rect("obj-2")), "40 100 40 20");
}

// Shift-sizing a width-only text box scales its font with its height;
// letting Shift go mid-drag puts the starting font back; undo restores both.
// The box whose handle is dragged goes mid-drag: the size gesture ends
// there, the other box keeps its new size as one undo step, and the next
// selection gets its handles and sizes again.
TEST_F(CanvasSizingTest, DeletingTheBoxBeingSizedEndsTheGesture)
{
    load_sizable();
    canvas()->setSelectedBoxes({component("obj-1"), component("obj-2")});
    const juce::Point<float> from = handle("obj-1", SizingBottomRight);
    press(from);
    drag(from + juce::Point<float>(10, 5));
    drag(from + juce::Point<float>(20, 10));
    ASSERT_TRUE(canvas()->isSizing());
    jpatcher_deleteobj((_jpatcher *)patcher(), boxnamed("obj-1"));
    pump();
    pressed_ = nullptr;
    EXPECT_FALSE(canvas()->isMovingOrSizing());
    EXPECT_FALSE(canvas()->isMouseDown());
    EXPECT_EQ(text(rect("obj-2")), "40 100 60 30");
    jpatchercontroller_undo(controller());
    EXPECT_EQ(text(rect("obj-2")), "40 100 40 20") << "the sizing that happened is one step";

    canvas()->setSelectedBoxes({component("obj-2")});
    ASSERT_EQ(canvas()->getSizingHandles().size(), 4);
    dragBy(handle("obj-2", SizingBottomRight), {20, 0});
    EXPECT_EQ(text(rect("obj-2")), "40 100 60 20");
}

// A selection of more boxes than get handles everywhere: the boxes in and
// near the view have them, those far away get them once scrolled to, and a
// handle sizes every selected box as one undo step.
TEST_F(CanvasSizingTest, ALargeSelectionHasHandlesNearTheViewThatStillSize)
{
    const int n = (int)PatcherComponent::kHandlesEverywhereUpTo + 100;
    std::vector<BoxComponent *> all = load_grid(n);
    canvas()->setSelectedBoxes(all);
    pump();
    const std::string last = "obj-" + std::to_string(n - 1);
    const int handles = canvas()->getSizingHandles().size();
    EXPECT_GT(handles, 0);
    EXPECT_LT(handles, n) << "far boxes have no handles";
    const _rect far = rect(last.c_str());
    juce::Component *there = under({(float)(far.x + far.width), (float)(far.y + far.height)});
    EXPECT_FALSE(canvas()->getSizingHandles().contains(there));

    dragBy(handle("obj-0", SizingBottomRight), {20, 10});
    EXPECT_EQ(text(rect("obj-0")), "10 10 60 20") << "a width-only box keeps its height";
    EXPECT_EQ(text(rect(last.c_str())).substr(text(rect(last.c_str())).size() - 5), "60 20") << "all selected size";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(text(rect("obj-0")), "10 10 40 20") << "one undo takes the whole drag back";
    EXPECT_EQ(text(rect(last.c_str())), text(far));

    canvas()->getViewport().setViewPosition((int)far.x - 100, (int)far.y - 100);
    pump();
    dragBy(handle(last.c_str(), SizingBottomRight), {10, 0});
    EXPECT_EQ(text(rect("obj-0")), "10 10 50 20") << "scrolled to, the far box has its handles";

    _rect moved{far.x - 60, far.y, 50, 20};
    jbox_set_patching_rect(boxnamed("obj-0"), &moved);
    pump();
    dragBy(handle("obj-0", SizingBottomRight), {10, 0});
    EXPECT_EQ(text(rect("obj-0")).substr(text(rect("obj-0")).size() - 5), "60 20") << "moved into view, a box has its handles";

    canvas()->setSelectedBoxes({component("obj-0")});
    pump();
    EXPECT_EQ(canvas()->getSizingHandles().size(), 4) << "a small selection again has all its handles";
}

// A selection set at once, of fewer boxes than get handles everywhere or
// of more, ends with the handles of the same selection set in two steps;
// a large one makes none before it settles (none made and dropped box by
// box), and handles taken away leave nothing behind in their layer.
TEST_F(CanvasSizingTest, ASelectionSetAtOnceHasTheHandlesOfOneSetInSteps)
{
    for (int n : {20, (int)PatcherComponent::kHandlesEverywhereUpTo + 100}) {
        SCOPED_TRACE(n);
        std::vector<BoxComponent *> all = load_grid(n);
        auto handles = [&] {
            std::vector<std::string> out;
            for (juce::Component *h : canvas()->getSizingHandles())
                out.push_back(h->getBounds().toString().toStdString() + (h->isVisible() ? "" : " hidden"));
            std::sort(out.begin(), out.end());
            EXPECT_EQ(canvas()->getHideWhenDraggingLayer().getNumChildComponents(), (int)out.size());
            return out;
        };
        canvas()->setSelectedBoxes(all);
        if (n > (int)PatcherComponent::kHandlesEverywhereUpTo) {
            EXPECT_EQ(canvas()->getSizingHandles().size(), 0) << "made once the selection settles";
        }
        pump();
        const std::vector<std::string> atOnce = handles();
        EXPECT_FALSE(atOnce.empty());
        canvas()->setSelectedBoxes({});
        pump();
        EXPECT_TRUE(handles().empty());
        canvas()->setSelectedBoxes({all.begin(), all.begin() + n / 2});
        pump();
        EXPECT_FALSE(handles().empty());
        canvas()->setSelectedBoxes(all);
        pump();
        EXPECT_EQ(handles(), atOnce);
    }
}

TEST_F(CanvasSizingTest, ShiftSizingATextBoxScalesItsFontUntilShiftIsReleased)
{
    load_sizable();
    canvas()->setSelectedBoxes({component("obj-3")});
    const double font = jbox_get_fontsize(boxnamed("obj-3"));
    const juce::Point<float> from = handle("obj-3", SizingBottomRight);
    const int shift = mods::shiftModifier;
    press(from, left | shift);
    juce::ModifierKeys::currentModifiers = mods(left | shift);
    drag(from + juce::Point<float>(50, 0), left | shift);
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(boxnamed("obj-3")), font * 2) << "twice as wide";
    EXPECT_GT(rect("obj-3").height, 23) << "the box grows with its text";
    juce::ModifierKeys::currentModifiers = mods(left);
    drag(from + juce::Point<float>(51, 0));
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(boxnamed("obj-3")), font) << "without Shift the font is the start one";
    juce::ModifierKeys::currentModifiers = mods(left | shift);
    drag(from + juce::Point<float>(50, 0), left | shift);
    release(from + juce::Point<float>(50, 0), shift);
    juce::ModifierKeys::currentModifiers = mods();
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(boxnamed("obj-3")), font * 2);
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(boxnamed("obj-3")), font);
    EXPECT_EQ(text(rect("obj-3")), "200 30 50 23");
}

// With the layout bubbles on, the pointer entering a sizing handle shows
// the handle's clue and leaving it clears the clue window; off, it shows
// nothing.
TEST_F(CanvasSizingTest, TheHandleShowsItsHintWithTheLayoutBubblesOn)
{
    short folder = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_frompathname(VEK_TEST_SOURCE_DIR "/app/interfaces/vekclues.json", &folder, name), 0);
    ASSERT_EQ(jclue_readclues(name, folder), VEK_ERR_NONE);
    const char *head = nullptr, *hint = nullptr;
    jclue_getmessage("jpatcher", "growbox", &head, &hint);
    ASSERT_NE(hint, nullptr);
    load_sizable();
    canvas()->setSelectedBoxes({component("obj-1")});
    const juce::Point<float> corner = handle("obj-1", SizingBottomRight);
    juce::Component *h = under(corner);
    const char before = g_pref_layoutbubbles;
    for (char on : {0, 1}) {
        g_pref_layoutbubbles = on;
        jclue_writetext(0, "", "before");
        h->mouseEnter(at(h, corner, 0));
        const char *headline = nullptr, *text = nullptr;
        jclue_getlast(&headline, &text);
        EXPECT_STREQ(text, on ? hint : "before") << (int)on;
        EXPECT_STREQ(headline, on ? head : "") << (int)on;
        h->mouseExit(at(h, corner, 0));
        jclue_getlast(&headline, &text);
        EXPECT_STREQ(text, "") << "leaving clears it";
    }
    g_pref_layoutbubbles = before;
}

} // namespace

// Snapping while boxes move and size: a fixed box at (100, 100, 60, 20)
// with an outlet corded to the inlet of a moving box below it.
class CanvasSnapTest : public CanvasSizingTest {
protected:
    void SetUp() override
    {
        load(document({testbox("obj-1", 100, 100, 60, 20), testbox("obj-2", 300, 300, 40, 20)}, {}, ""));
        pump();
        boxnamed("obj-2")->b_growboth = 1;
        fade_ = PatcherComponent::s_boxfadetime;
        PatcherComponent::s_boxfadetime = 0;
    }
    void TearDown() override
    {
        PatcherComponent::s_boxfadetime = fade_;
        CanvasSizingTest::TearDown();
    }
    SizingPatcherComponentListener *sizing() const
    {
        for (const auto &l : canvas()->getComponentListeners())
            if (auto *s = dynamic_cast<SizingPatcherComponentListener *>(l.get()))
                return s;
        return nullptr;
    }
    void snapping(bool objects, bool grid)
    {
        object_attr_setchar(view(), gensym("snaptoobjects"), objects);
        object_attr_setchar(view(), gensym("gridsnap"), grid);
    }
    std::string guide(AlignmentGuideComponent *g)
    {
        if (!g)
            return "none";
        const juce::Line<double> l = g->getLine();
        char out[96];
        std::snprintf(out, sizeof out, "%g %g %g %g", l.getStartX(), l.getStartY(), l.getEndX(), l.getEndY());
        return out;
    }
    int fade_ = 0;
};

// One drag of obj-2 from its centre to where its top-left corner lands at
// the row's point, held there: the rectangle it takes and the guides shown.
TEST_F(CanvasSnapTest, ADraggedBoxSnapsToEdgesNeighboursAndTheGridWithGuides)
{
    struct row {
        const char *what;
        bool objects, grid;
        float x, y;
        const char *rect, *guideA, *guideB;
        int keys = 0;
    };
    const row rows[] = {
        {"left edges within 3 align, the guide spans both", true, false, 102, 200, "100 200 40 20",
         "100 100 100 220", "none"},
        {"a right edge near a neighbour's left stops the margin short", true, false, 59, 104, "58 104 40 20",
         "100 100 100 124", "none"},
        {"middles within 3 align, the guide runs across both", true, false, 250, 98, "250 100 40 20", "none",
         "100 110 290 110"},
        {"right edges within 3 align", true, false, 121, 300, "120 300 40 20", "160 100 160 320", "none"},
        {"snapping off leaves the drag as it is", false, false, 102, 200, "102 200 40 20", "none", "none"},
        {"the grid takes the nearest step", false, true, 97, 203, "90 210 40 20", "none", "none"},
        {"the grid does not undo a box snap", true, true, 102, 203, "100 210 40 20", "100 100 100 230", "none"},
        {"Shift drags one box without snapping", true, true, 102, 200, "102 200 40 20", "none", "none",
         mods::shiftModifier},
    };
    object_attr_setdouble_array(patcher(), gensym("gridsize"), 2, std::vector<double>{15, 15}.data());
    for (const row &r : rows) {
        snapping(r.objects, r.grid);
        _rect start = {300, 300, 40, 20};
        jbox_set_patching_rect(boxnamed("obj-2"), &start);
        pump();
        const juce::Point<float> from(320, 310);
        press(from);
        juce::ModifierKeys::currentModifiers = mods(left | r.keys);
        drag(from + juce::Point<float>(5, 5), left | r.keys);
        drag(juce::Point<float>(r.x + 20, r.y + 10), left | r.keys);
        juce::ModifierKeys::currentModifiers = mods();
        EXPECT_EQ(text(rect("obj-2")), r.rect) << r.what;
        EXPECT_EQ(guide(sizing()->getGuideA()), r.guideA) << r.what;
        EXPECT_EQ(guide(sizing()->getGuideB()), r.guideB) << r.what;
        if (AlignmentGuideComponent *g = sizing()->getGuideA()) {
            EXPECT_EQ(g->getParentComponent(), &canvas()->getToolsLayer()) << r.what;
        }
        release(juce::Point<float>(r.x + 20, r.y + 10));
        EXPECT_EQ(sizing()->getGuideA(), nullptr) << "a pointer edit's guides go at its end: " << r.what;
        EXPECT_EQ(text(rect("obj-2")), r.rect) << "the snapped rectangle is kept: " << r.what;
    }
}

// Each snap of each axis, moving obj-2 by its middle (its top-left corner
// lands at the target) or sizing it by its bottom-right handle (the corner
// moves by the target): the rectangle it takes and the guides shown. The
// boxes 104 or 250 across and 104 or 200 down snap in the other axis to
// nothing; obj-2 is 40 high in the rows of y, so that its middle and top
// are not both within reach.
TEST_F(CanvasSnapTest, EachAxisSnapsItsMiddleEdgesAndNeighboursAlike)
{
    struct row {
        const char *what;
        bool size;
        _rect start;
        float x, y;
        const char *rect, *guideA, *guideB;
    };
    const _rect wide = {300, 300, 40, 20}, tall = {300, 300, 40, 40};
    const row rows[] = {
        {"x: middles", false, wide, 112, 200, "110 200 40 20", "130 100 130 220", "none"},
        {"x: left edges", false, wide, 102, 200, "100 200 40 20", "100 100 100 220", "none"},
        {"x: right edges", false, wide, 121, 200, "120 200 40 20", "160 100 160 220", "none"},
        {"x: the left edge the margin past a near right edge", false, wide, 159, 104, "162 104 40 20",
         "160 100 160 124", "none"},
        {"x: the right edge the margin short of a near left edge", false, wide, 59, 104, "58 104 40 20",
         "100 100 100 124", "none"},
        {"y: middles", false, tall, 250, 88, "250 90 40 40", "none", "100 110 290 110"},
        {"y: top edges", false, tall, 250, 102, "250 100 40 40", "none", "100 100 290 100"},
        {"y: bottom edges", false, tall, 250, 81, "250 80 40 40", "none", "100 120 290 120"},
        {"y: the top edge the margin past a near bottom edge", false, tall, 104, 119, "104 122 40 40", "none",
         "100 120 160 120"},
        {"y: the bottom edge the margin short of a near top edge", false, tall, 104, 59, "104 58 40 40", "none",
         "100 100 160 100"},
        {"x sized: right edges", true, {104, 200, 40, 20}, 15, 0, "104 200 56 20", "160 100 160 220", "none"},
        {"x sized: the right edge the margin short of a near left edge", true, {40, 104, 40, 20}, 19, 0,
         "40 104 58 20", "100 100 100 124", "none"},
        {"y sized: bottom edges", true, {250, 60, 40, 20}, 0, 41, "250 60 40 60", "none", "100 120 290 120"},
        {"y sized: the bottom edge the margin short of a near top edge", true, {104, 40, 40, 20}, 0, 39,
         "104 40 40 58", "none", "100 100 160 100"},
    };
    snapping(true, false);
    for (const row &r : rows) {
        _rect start = r.start;
        jbox_set_patching_rect(boxnamed("obj-2"), &start);
        pump();
        juce::Point<float> from, to;
        if (r.size) {
            canvas()->setSelectedBoxes({component("obj-2")});
            from = handle("obj-2", SizingBottomRight);
            to = from + juce::Point<float>(r.x, r.y);
        } else {
            const juce::Point<float> half((float)start.width / 2, (float)start.height / 2);
            from = juce::Point<float>((float)start.x, (float)start.y) + half;
            to = juce::Point<float>(r.x, r.y) + half;
        }
        press(from);
        drag(from + juce::Point<float>(5, 5));
        drag(to);
        EXPECT_EQ(text(rect("obj-2")), r.rect) << r.what;
        EXPECT_EQ(guide(sizing()->getGuideA()), r.guideA) << r.what;
        EXPECT_EQ(guide(sizing()->getGuideB()), r.guideB) << r.what;
        release(to);
        EXPECT_EQ(text(rect("obj-2")), r.rect) << "kept: " << r.what;
    }
}

// The gap a right edge keeps before a neighbour's left edge is the
// preference "patcher_boxsnapmargin", which never goes below 0.
TEST_F(CanvasSnapTest, TheBoxSnapMarginIsAPreference)
{
    struct row {
        t_atom_long set, stored;
        const char *rect;
    };
    const row rows[] = {{5, 5, "55 104 40 20"}, {-3, 0, "60 104 40 20"}, {2, 2, "58 104 40 20"}};
    snapping(true, false);
    for (const row &r : rows) {
        ASSERT_EQ(preferences_setlong("patcher_boxsnapmargin", r.set), VEK_ERR_NONE);
        EXPECT_EQ(preferences_getlong("patcher_boxsnapmargin"), r.stored);
        _rect start = {300, 300, 40, 20};
        jbox_set_patching_rect(boxnamed("obj-2"), &start);
        pump();
        const juce::Point<float> from(320, 310), to(79, 114);
        press(from);
        drag(from + juce::Point<float>(5, 5));
        drag(to);
        release(to);
        EXPECT_EQ(text(rect("obj-2")), r.rect) << r.set;
    }
}

// A downward cord from obj-1's outlet turns vertical, and the guide stands
// 4 units right of it; the box's left edge is not what aligned it.
TEST_F(CanvasSnapTest, ABoxMovedUnderACordsEndMakesTheCordVertical)
{
    load(document({testbox("obj-1", 100, 100, 60, 20), testbox("obj-2", 300, 300, 40, 20)},
                  {cord("obj-1", 0, "obj-2", 0)}));
    pump();
    snapping(true, false);
    const juce::Point<float> out = port("obj-1", 0, true);
    press({320, 310});
    drag({325, 315});
    drag({122, 210}); /* obj-2's left edge at 102 */
    EXPECT_TRUE(canvas()->isMovingOrSizing());
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"}));
    const juce::Point<float> in = port("obj-2", 0, false);
    EXPECT_NEAR(in.x, out.x, 0.01) << "the cord is vertical";
    ASSERT_NE(sizing()->getGuideA(), nullptr);
    const juce::Line<double> g = sizing()->getGuideA()->getLine();
    EXPECT_NEAR(g.getStartX(), out.x + 4, 0.01) << "the cord's guide, not the left edges' at 100";
    EXPECT_LT(g.getStartY(), g.getEndY());
    release({122, 210});
}

// With the layout bubbles off the step is told in the clue window under
// the step's name and cleared at the end; with them on a bubble shows it
// and goes at the end. A right-edge resize snaps to the neighbour's right.
TEST_F(CanvasSnapTest, TheStepIsToldInTheClueWindowOrALayoutBubble)
{
    snapping(true, false);
    const char before = g_pref_layoutbubbles;
    for (char bubbles : {0, 1}) {
        g_pref_layoutbubbles = bubbles;
        _rect start = {300, 300, 40, 20};
        jbox_set_patching_rect(boxnamed("obj-2"), &start);
        pump();
        press({320, 310});
        drag({325, 315});
        drag({122, 210});
        const char *headline = nullptr, *said = nullptr;
        jclue_getlast(&headline, &said);
        if (!bubbles) {
            EXPECT_STREQ(headline, "Move Object");
            EXPECT_EQ(std::string(said), std::string(jbox_getdescription(boxnamed("obj-2"))->name) +
                                             "\n\xce\x94x: -200 \xce\x94y: -100, x: 100 y: 200");
        } else {
            ASSERT_NE(sizing()->getLayoutBubble(), nullptr);
            EXPECT_TRUE(sizing()->getLayoutBubble()->isOnDesktop());
        }
        release({122, 210});
        jclue_getlast(&headline, &said);
        EXPECT_STREQ(said, "") << (int)bubbles;
        EXPECT_EQ(sizing()->getLayoutBubble(), nullptr) << (int)bubbles;
    }
    g_pref_layoutbubbles = 0;
    _rect at = {100, 200, 40, 20};
    jbox_set_patching_rect(boxnamed("obj-2"), &at);
    pump();
    canvas()->setSelectedBoxes({component("obj-2")});
    const juce::Point<float> corner = handle("obj-2", SizingBottomRight);
    press(corner);
    drag(corner + juce::Point<float>(5, 5));
    drag(corner + juce::Point<float>(18, 0)); /* right edge at 158 */
    const char *headline = nullptr, *said = nullptr;
    jclue_getlast(&headline, &said);
    EXPECT_STREQ(headline, "Size Object");
    EXPECT_NE(std::string(said).find("\xce\x94w: 20 \xce\x94h: 0, w: 60 h: 20"), std::string::npos) << said;
    release(corner + juce::Point<float>(18, 0));
    EXPECT_EQ(text(rect("obj-2")), "100 200 60 20") << "the right edges align";
    g_pref_layoutbubbles = before;
}

// The arrow keys snap nothing but show exact alignments, kept for the
// hold time; a snapped rectangle is stored in whole units when the patcher
// wants integer coordinates.
TEST_F(CanvasSnapTest, KeyMovesOnlyShowAlignmentsAndIntegerCoordinatesRound)
{
    snapping(true, false);
    for (double x : {98.0, 99.0}) {
        _rect start = {x, 200, 40, 20};
        jbox_set_patching_rect(boxnamed("obj-2"), &start);
        pump();
        canvas()->setSelectedBoxes({component("obj-2")});
        canvas()->getContent().keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
        EXPECT_DOUBLE_EQ(rect("obj-2").x, x + 1) << "the key moves by 1 and no more";
        EXPECT_EQ(sizing()->getGuideA() != nullptr, x + 1 == 100) << x;
        EXPECT_EQ(sizing()->isTimerRunning(), true) << "the guides are held";
        EXPECT_EQ(sizing()->getTimerInterval(), SizingPatcherComponentListener::guideHoldTime);
    }
    object_attr_setchar(patcher(), gensym("integercoordinates"), 1);
    _rect odd = {9.5, 20.4, 30.5, 15.5}, anchor = {11, 60, 50, 20};
    jbox_set_patching_rect(boxnamed("obj-2"), &odd);
    jbox_set_patching_rect(boxnamed("obj-1"), &anchor);
    pump();
    atom moved;
    atom_setobj(&moved, boxnamed("obj-2"));
    sizing()->moveBoxBegin(canvas(), true);
    sizing()->snapBoxes(canvas(), 1, &moved, (object *)boxnamed("obj-2"), SNAP_MOVE | SNAP_EDGE_LEFT | SNAP_EDGE_TOP);
    sizing()->moveBoxEnd(canvas());
    EXPECT_EQ(text(rect("obj-2")), "11 20 31 16");
}
