// A patcher shown in a window of its own: "vis" makes a view with a
// window whose content is the canvas, the boxes show on screen, a box
// scripted while the window is open appears in it at once, and the real
// pointer (faked at the X server) selects, connects and, held past the
// edge during a drag, keeps the canvas scrolling. Needs a display.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/windows/VekTopLevelWindow.h"

#include "patcher/jpatchline.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

using namespace viewtest;

namespace {

class WindowTest : public ViewTest {
protected:
    void SetUp() override { VEKTEST_NEEDS_DISPLAY(); }
};

TEST_F(WindowTest, VisOpensTheCanvasInAWindowAndScriptedBoxesShowAtOnce)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(object_attr_getlong(shown, gensym("viewownswindow")), 1);
    EXPECT_EQ(object_attr_getchar(shown, gensym("visible")), 1);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isShowing());
    auto *window = canvas->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->getContentComponent()->isParentOf(canvas)) << "the window's frame holds the canvas";
    EXPECT_TRUE(canvas->getBoxComponent((object *)boxnamed("obj-1"))->isShowing());

    atom av[5];
    atom_setsym(av, gensym("newdefault"));
    atom_setsym(av + 1, gensym("late"));
    atom_setlong(av + 2, 100);
    atom_setlong(av + 3, 60);
    atom_setsym(av + 4, gensym("vtestbox"));
    typedmess(patcher(), gensym("script"), 5, av);
    _jbox *late = jpatcher_getnamedbox((_jpatcher *)patcher(), gensym("late"));
    ASSERT_NE(late, nullptr);
    BoxComponent *c = nullptr;
    ASSERT_TRUE(vektest::run_until([&] { return (c = canvas->getBoxComponent((object *)late)) && c->isShowing(); }));
    EXPECT_EQ(c->getScreenPosition() - canvas->getContent().getScreenPosition(), juce::Point<int>(93, 53));
}

// Window words carried out before "vis" (the canvas not in the window yet)
// leave a patcher placed nowhere at its cascade place, as a patcher shown
// without them: not at the canvas's place inside its frame, taken as the
// screen's, which put the title bar above the screen's top.
TEST_F(WindowTest, WindowWordsBeforeVisKeepTheCascadePlace)
{
    load(document({}));
    object_method_parse(patcher(), gensym("window"), "flags nogrow", nullptr);
    object_method_parse(patcher(), gensym("window"), "exec", nullptr);
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    auto *window = canvas->findParentComponentOfClass<VekTopLevelWindow>();
    ASSERT_NE(window, nullptr);
    const int slot = window->getCascadeSlot();
    ASSERT_NE(slot, VekTopLevelWindow::noCascadeSlot) << "the window was moved";
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::Rectangle<int> content = window->getContentComponentBoundsForBounds(window->getBounds());
    EXPECT_EQ(content.getPosition(), area.getPosition() + juce::Point<int>(25 + 25 * slot, 47 + 25 * slot));
}

using Pointer = vektest::XInput;

TEST_F(WindowTest, TheRealPointerSelectsABoxAndDrawsACord)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 20, 120, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    ASSERT_NE(canvas, nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    const juce::Point<int> origin = canvas->getContent().getScreenPosition();
    auto screen = [&](double x, double y) { return origin + juce::Point<int>((int)x, (int)y); };

    pointer.move_to(screen(50, 31));
    pointer.button(true);
    pointer.button(false);
    ASSERT_EQ(canvas->getSelectedBoxes().size(), 1u);
    EXPECT_EQ(canvas->getSelectedBoxes()[0]->getBox(), (object *)boxnamed("obj-1"));

    _rect out, in;
    jbox_ioplacement(boxnamed("obj-1"), nullptr, 0, &out, nullptr, 1);
    jbox_ioplacement(boxnamed("obj-2"), nullptr, 0, &in, nullptr, 0);
    pointer.move_to(screen(20 + out.x + out.width / 2, 20 + out.y + out.height / 2));
    pointer.button(true);
    for (int y = 60; y <= 120; y += 20)
        pointer.move_to(screen(25, y));
    pointer.move_to(screen(20 + in.x + in.width / 2, 120 + in.y + in.height / 2));
    pointer.button(false);
    EXPECT_NE(jpatcher_getpatchline((_jpatcher *)patcher(), boxnamed("obj-1"), 0, boxnamed("obj-2"), 0), nullptr);
    EXPECT_FALSE(canvas->hasPendingLines());
}

// The toolkit repeats the drag while the pointer rests past the edge, so
// the canvas goes on scrolling with no further motion, and the box moved
// by the drag keeps to the pointer.
TEST_F(WindowTest, APointerHeldPastTheRightEdgeKeepsTheCanvasScrolling)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 1500, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    ASSERT_NE(canvas, nullptr);
    canvas->getTopLevelComponent()->setSize(300, 200);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    vektest::toolkit_catch_up(); // the server's answer to the new size
    const juce::Point<int> origin = canvas->getContent().getScreenPosition();
    const juce::Rectangle<int> viewport = canvas->getViewport().getScreenBounds();
    pointer.move_to(origin + juce::Point<int>(50, 31));
    pointer.button(true);
    pointer.move_to(origin + juce::Point<int>(100, 31));
    const juce::Point<int> rest(viewport.getRight() + 100, origin.y + 31);
    pointer.move_to(rest);
    const int first = canvas->getViewport().getViewPosition().x;
    EXPECT_GT(first, 0) << "a drag past the edge scrolls";
    EXPECT_TRUE(vektest::run_until([&] { return canvas->getViewport().getViewPosition().x > first; }))
        << "resting there scrolls on";
    _rect moved;
    jbox_get_patching_rect(boxnamed("obj-1"), &moved);
    const juce::Point<int> mouse = canvas->getContent().getLocalPoint(nullptr, rest);
    EXPECT_EQ(juce::Point<int>((int)moved.x + 30, (int)moved.y + 11).toString(), mouse.toString())
        << "the moved box stays under the pointer";
    pointer.button(false);
}

} // namespace

namespace {

// In a locked view the wheel scrolls the canvas with the pointer over a box
// (whose class takes no wheel) as over the empty canvas.
TEST_F(WindowTest, TheWheelOverABoxScrollsALockedView)
{
    load(document({testbox("obj-1", 20, 20, 260, 150), testbox("obj-2", 20, 2000, 60, 22)}, {},
                  "\"locked\": 1"));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->getLocked());
    canvas->getTopLevelComponent()->setSize(300, 200);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    vektest::toolkit_catch_up();
    const juce::Point<int> origin = canvas->getContent().getScreenPosition();
    pointer.move_to(origin + juce::Point<int>(100, 60));
    ASSERT_EQ(canvas->getContent().getComponentAt(canvas->getContent().getLocalPoint(
                  nullptr, origin + juce::Point<int>(100, 60)))->getParentComponent(),
              &canvas->getBoxLayer());
    const int before = canvas->getViewport().getViewPosition().y;
    pointer.button(true, 5);
    pointer.button(false, 5);
    EXPECT_TRUE(vektest::run_until([&] { return canvas->getViewport().getViewPosition().y > before; }))
        << "the wheel down scrolls down";
    const int down = canvas->getViewport().getViewPosition().y;
    pointer.button(true, 4);
    pointer.button(false, 4);
    EXPECT_TRUE(vektest::run_until([&] { return canvas->getViewport().getViewPosition().y < down; }))
        << "and up again";
}

// The wheel over a number box of a locked view steps its value, as the
// arrow keys do, and does not scroll; over a message box it scrolls.
TEST_F(WindowTest, TheWheelStepsANumberBoxAndScrollsOverAMessageBox)
{
    load(document({box("number", "num", 20, 20, 50, 22), box("message", "msg", 20, 80, 50, 22, "\"text\": \"go\""),
                   testbox("far", 20, 2000, 60, 22)},
                  {}, "\"locked\": 1"));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    canvas->getTopLevelComponent()->setSize(300, 200);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    vektest::toolkit_catch_up();
    const juce::Point<int> origin = canvas->getContent().getScreenPosition();
    void *number = jbox_get_object(boxnamed("num"));
    auto value = [&] {
        double v = 0;
        object_method(number, gensym("getvalue"), &v);
        return v;
    };
    pointer.move_to(origin + juce::Point<int>(45, 31));
    const int top = canvas->getViewport().getViewPosition().y;
    pointer.button(true, 4);
    pointer.button(false, 4);
    EXPECT_TRUE(vektest::run_until([&] { return value() == 1; })) << "the wheel up steps it up: " << value();
    for (int i = 0; i < 2; i++) {
        pointer.button(true, 5);
        pointer.button(false, 5);
    }
    EXPECT_TRUE(vektest::run_until([&] { return value() == -1; })) << "and down: " << value();
    EXPECT_EQ(canvas->getViewport().getViewPosition().y, top) << "over a number box the canvas stays";

    pointer.move_to(origin + juce::Point<int>(45, 91));
    pointer.button(true, 5);
    pointer.button(false, 5);
    EXPECT_TRUE(vektest::run_until([&] { return canvas->getViewport().getViewPosition().y > top; }))
        << "over a message box the wheel scrolls";
    EXPECT_EQ(value(), -1);
}

} // namespace

namespace {

// The canvas's tooltips look under the mouse only while it moves: resting,
// they stop looking, so an idle program is not woken; a move wakes them.
// The pointer stays over a box, where a tip could show (elsewhere they stop
// at once: BoxMenusTest.TipsAreLookedForOnlyWhereATipCouldShow).
TEST_F(WindowTest, TooltipsStopLookingWhileTheMouseRests)
{
    load(document({testbox("obj-1", 20, 20, 160, 122)}));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->getTooltips(), nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    const juce::Point<int> origin = canvas->getContent().getScreenPosition();
    pointer.move_to(origin + juce::Point<int>(150, 100));
    pointer.move_to(origin + juce::Point<int>(160, 110));
    EXPECT_TRUE(canvas->getTooltips()->isLooking());
    EXPECT_TRUE(vektest::run_until([&] { return !canvas->getTooltips()->isLooking(); }));
    pointer.move_to(origin + juce::Point<int>(50, 31));
    EXPECT_TRUE(canvas->getTooltips()->isLooking());
}

} // namespace

namespace {

// Counts the paints of whatever lies under it.
struct PaintProbe : juce::Component {
    int paints = 0;
    PaintProbe() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &) override { paints++; }
};

// A window that opens is drawn, and then left alone while nothing changes.
TEST_F(WindowTest, AnOpenedWindowIsDrawnOnceAndNotAgain)
{
    load(document({testbox("obj-1", 20, 20, 60, 22), testbox("obj-2", 20, 120, 60, 22)},
                  {cord("obj-1", 0, "obj-2", 0)}));
    PatcherComponent *canvas = nullptr;
    ASSERT_NE(showInWindow(&canvas), nullptr);
    ASSERT_NE(canvas, nullptr);
    PaintProbe probe;
    canvas->getContent().addAndMakeVisible(probe);
    probe.setBounds(canvas->getContent().getLocalBounds());
    ASSERT_TRUE(vektest::run_until([&] { return probe.paints > 0; }));
    const int drawn = probe.paints;
    const juce::uint32 until = juce::Time::getMillisecondCounter() + 800;
    vektest::run_until([&] { return juce::Time::getMillisecondCounter() > until; });
    EXPECT_EQ(probe.paints, drawn);
    canvas->getContent().removeChildComponent(&probe);
}

} // namespace

namespace {

// Scrolled in steps, each drawing only what came into view, the canvas in
// its window shows what painting the same view whole shows: at zoom 1 and
// 2, with a grid whose tile does not hold a whole number of steps, after
// an edit, and locked and unlocked again; drawn on an image without alpha
// and on one with alpha, as a window's buffer is. The renderer's blending
// of a scaled image can round a channel differently by one when the clip
// is split, so a pixel counts as different when a channel is off by more
// than 2: a stale strip or a seam is far more.
TEST_F(WindowTest, AScrolledCanvasShowsWhatAWholeRepaintShows)
{
    std::vector<std::string> boxes, lines;
    for (int i = 0; i < 60; i++) {
        const std::string id = "obj-" + std::to_string(i + 1);
        boxes.push_back(testbox(id, 20 + (i % 6) * 130, 20 + (i / 6) * 90, 70, 22));
        if (i)
            lines.push_back(cord("obj-" + std::to_string(i), 0, id, 0));
    }
    load(document(boxes, lines, "\"gridsize\": [13.7, 13.7]"));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(canvas->getLocked());
    canvas->getTopLevelComponent()->setSize(420, 310);
    PatcherContentComponent &content = canvas->getContent();
    PatcherViewport &vp = canvas->getViewport();
    PaintProbe probe;
    content.addAndMakeVisible(probe);
    auto painted = [&] {
        const int before = probe.paints;
        return vektest::run_until([&] { return probe.paints > before; });
    };
    auto shows_whole_repaint = [&] {
        juce::Component *holder = content.getParentComponent();
        const juce::Image whole = content.createComponentSnapshot(vp.getViewArea());
        int differing = 0;
        for (juce::Image::PixelFormat format : {juce::Image::RGB, juce::Image::ARGB}) {
            juce::Image shownImage(format, holder->getWidth(), holder->getHeight(), true);
            {
                juce::Graphics g(shownImage);
                holder->paintEntireComponent(g, true);
            }
            differing += differing_pixels(shownImage.convertedToFormat(whole.getFormat()), whole, 2);
        }
        return differing;
    };
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        object_attr_setfloat(shown, gensym("zoomfactor"), zoom);
        probe.setBounds(content.getLocalBounds());
        vp.setViewPosition(0, 0);
        ASSERT_TRUE(painted());
        for (juce::Point<int> step : {juce::Point<int>(37, 23), {37, 23}, {0, 150}, {-20, 0}, {480, 0}, {-61, -47}}) {
            vp.setViewPosition(vp.getViewPosition() + step);
            ASSERT_TRUE(painted());
            EXPECT_EQ(shows_whole_repaint(), 0) << "at " << vp.getViewPosition().toString();
        }
    }
    const juce::Point<double> at = canvas->getZoomController().toPatcher(vp.getViewPositionX() + 30, vp.getViewPositionY() + 40);
    _rect r = {at.x, at.y, 90, 22};
    jbox_set_patching_rect(boxnamed("obj-14"), &r);
    ASSERT_TRUE(painted());
    EXPECT_EQ(shows_whole_repaint(), 0) << "after an edit";
    for (bool locked : {true, false}) {
        object_attr_setchar(shown, gensym("locked"), locked);
        ASSERT_TRUE(painted());
        EXPECT_EQ(shows_whole_repaint(), 0) << (locked ? "locked" : "unlocked again");
    }
    content.removeChildComponent(&probe);
}

} // namespace
