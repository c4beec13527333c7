// Scrolling the canvas during gestures and its overlays: every editing
// drag past the viewport's edge scrolls toward the mouse in bounded steps
// inside the content, keeping what it drags under the mouse; the hand
// scroll gives the view back when the mouse comes back, tinges wait and
// fade on their timers, one target marker at a time pulses, and the
// disable screen takes the canvas's clicks.
//
// Events are given in canvas coordinates (the canvas does not scroll, as
// the screen does not) and sent to the component the press found, as the
// toolkit would; an auto-repeated drag is the same event sent again.
#include "ui/patcherview/tests/viewtest.h"
#include "patcher/jpatchline.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PaletteTargetComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherComponentDisableScreen.h"
#include "ui/patcherview/TingeComponent.h"
#include "parameters/global/paramglobal.h"

#include <algorithm>

using namespace viewtest;

namespace {

using mods = juce::ModifierKeys;
const int left = mods::leftButtonModifier;

class CanvasScrollTest : public ViewTest {
protected:
    // A 300 x 200 canvas over boxes reaching (960, 722).
    void SetUp() override
    {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 900, 700, 60, 22)}));
        canvas()->setSize(300, 200);
        pump();
    }
    juce::MouseEvent at(juce::Component *c, juce::Point<float> p, int flags)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), c->getLocalPoint(canvas(), p),
                                mods(flags), 0, 0, 0, 0, 0, c, c, now_, c->getLocalPoint(canvas(), down_), now_, 1,
                                p != down_);
    }
    void press(juce::Point<float> p, int flags = left)
    {
        juce::Component &content = canvas()->getContent();
        juce::Component *c = content.getComponentAt(content.getLocalPoint(canvas(), p).toInt());
        down_ = p;
        pressed_ = c ? c : &content;
        pressed_->mouseDown(at(pressed_, p, flags));
    }
    void drag(juce::Point<float> p, int flags = left) { pressed_->mouseDrag(at(pressed_, p, flags)); }
    void release(juce::Point<float> p) { pressed_->mouseUp(at(pressed_, p, 0)); }
    // The centre of a box's first outlet, in content coordinates.
    juce::Point<float> outlet(const char *id)
    {
        _rect r, box;
        jbox_ioplacement(boxnamed(id), nullptr, 0, &r, nullptr, true);
        jbox_get_patching_rect(boxnamed(id), &box);
        return {(float)(box.x + r.x + r.width / 2), (float)(box.y + r.y + r.height / 2)};
    }
    juce::Point<int> scrolled() { return canvas()->getViewport().getViewPosition(); }
    _rect rectof(const char *id)
    {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return r;
    }

    // An editing gesture: where it is pressed (content point), whether it
    // is under way, and the point it drags along with the mouse.
    struct gesture {
        const char *name;
        bool handle;
        juce::Point<float> from;
        bool (*underway)(PatcherComponent *);
        juce::Point<double> (*held)(CanvasScrollTest &);
    };
    std::vector<gesture> gestures()
    {
        return {
            {"rubber band", false, {200, 120}, [](PatcherComponent *c) { return c->isRubberBandActive(); },
             [](CanvasScrollTest &t) {
                 const juce::Rectangle<int> band = t.canvas()->getRubberBandRect();
                 return juce::Point<double>(band.getRight() - 1, band.getBottom() - 1);
             }},
            {"moving a box", false, {70, 41},
             [](PatcherComponent *c) { return c->isMovingOrSizing() && !c->isSizing(); },
             [](CanvasScrollTest &t) {
                 const _rect r = t.rectof("obj-1");
                 return juce::Point<double>(r.x, r.y);
             }},
            {"drawing a cord from an outlet", false, outlet("obj-1"),
             [](PatcherComponent *c) { return c->hasPendingLines(); },
             [](CanvasScrollTest &t) {
                 juce::Point<double> end;
                 jpatchline_getendpoint((_jpatchline *)t.canvas()->getPendingLines().front(), &end.x, &end.y);
                 return end;
             }},
            {"sizing from a handle", true, {}, [](PatcherComponent *c) { return c->isSizing(); },
             [](CanvasScrollTest &t) {
                 const _rect r = t.rectof("obj-1");
                 return juce::Point<double>(r.x + r.width, r.y);
             }},
        };
    }
    // A fresh canvas at the origin, the gesture pressed and dragged 5
    // pixels right: the canvas point of the press.
    juce::Point<float> begin(const gesture &g)
    {
        SetUp();
        canvas()->getViewport().setViewPosition(0, 0);
        juce::Point<float> from = g.from;
        if (g.handle) {
            canvas()->setSelectedBoxes({component("obj-1")});
            canvas()->updateSizingHandles();
            juce::Component *h = canvas()->getSizingHandles()[1]; /* the top-right corner */
            from = canvas()->getContent().getLocalPoint(h->getParentComponent(), h->getBounds().getCentre()).toFloat();
        }
        const juce::Point<float> start = onCanvas(from);
        press(start);
        drag(start + juce::Point<float>(5, 0));
        return start;
    }
    // The canvas point of a content point.
    juce::Point<float> onCanvas(juce::Point<float> content)
    {
        return canvas()->getLocalPoint(&canvas()->getContent(), content);
    }
    // The content point under a canvas point, as the view is scrolled now.
    juce::Point<float> onContent(juce::Point<float> p) { return canvas()->getContent().getLocalPoint(canvas(), p); }

    juce::Point<float> down_;
    juce::Component *pressed_ = nullptr;
    juce::Time now_ = juce::Time::getCurrentTime();
};

// Each editing gesture, held 500 pixels right of the viewport: 100 pixels a
// step until the content's right end, and no further however long it rests.
TEST_F(CanvasScrollTest, EveryEditingDragPastTheEdgeScrollsInStepsToTheContentsEnd)
{
    for (const gesture &g : gestures()) {
        const juce::Point<float> start = begin(g);
        ASSERT_TRUE(g.underway(canvas())) << g.name;
        EXPECT_EQ(scrolled(), juce::Point<int>(0, 0)) << g.name << ": no scroll inside the visible area";
        PatcherViewport &v = canvas()->getViewport();
        const int vw = v.getMaximumVisibleWidth(), end = canvas()->getContent().getWidth() - vw;
        ASSERT_GT(end, 300) << g.name;
        const juce::Point<float> outside((float)vw + 500, start.y);
        drag(outside);
        EXPECT_EQ(scrolled(), juce::Point<int>(100, 0)) << g.name;
        int steps = 1;
        for (int before = scrolled().x; steps < 50; steps++) {
            drag(outside); // the toolkit's auto-repeat
            EXPECT_LE(scrolled().x - before, 100) << g.name;
            if (scrolled().x == before)
                break;
            before = scrolled().x;
        }
        EXPECT_EQ(scrolled().x, end) << g.name << ": the scroll ends at the content's right end";
        EXPECT_EQ(steps, (end + 99) / 100) << g.name;
        EXPECT_EQ(scrolled().y, 0) << g.name;
        release(outside);
    }
}

// Each step scrolls before the gesture reads the mouse, so what the gesture
// drags stays under the mouse on the scrolled content, step after step.
TEST_F(CanvasScrollTest, WhatADragHoldsStaysUnderTheMouseAsTheCanvasScrolls)
{
    for (const gesture &g : gestures()) {
        const juce::Point<float> start = begin(g), outside(400, start.y);
        const juce::Point<int> mouseFrom = onContent(start + juce::Point<float>(5, 0)).roundToInt();
        const juce::Point<double> heldFrom = g.held(*this);
        for (int step = 0, before = 0; step < 4; step++, before = scrolled().x) {
            drag(outside);
            ASSERT_GT(scrolled().x, before) << g.name << ", step " << step;
            const juce::Point<int> mouse = onContent(outside).roundToInt();
            const juce::Point<double> moved = g.held(*this) - heldFrom;
            EXPECT_EQ(moved.toString(), (mouse - mouseFrom).toDouble().toString()) << g.name << ", step " << step << ", scrolled to "
                                                            << scrolled().x;
        }
        release(outside);
    }
}

// Far past the left or top edge: steps larger than 100 back toward the
// origin, but never below 0.
TEST_F(CanvasScrollTest, AutoScrollNeverGoesBelowZero)
{
    PatcherViewport &v = canvas()->getViewport();
    v.setViewPosition(150, 120);
    const juce::Point<float> start(200, 150);
    press(start);
    drag({-600, 150});
    EXPECT_EQ(scrolled(), juce::Point<int>(30, 120)) << "600 past the left edge steps back by 120";
    drag({-600, -600});
    EXPECT_EQ(scrolled(), juce::Point<int>(0, 0));
    drag({0, 0});
    EXPECT_EQ(scrolled(), juce::Point<int>(0, 0)) << "on the edge itself: no step";
    release({0, 0});
}

// From the view at (100, 100) the mouse pushes the view against the left
// edge and back: with the mouse at the press point the view is where it was.
TEST_F(CanvasScrollTest, AHandScrollThatComesBackReturnsTheView)
{
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    canvas()->getViewport().setViewPosition(100, 100);
    const int both = left | mods::shiftModifier | mods::commandModifier;
    const juce::Point<float> start(150, 100);
    press(start, both);
    ASSERT_TRUE(canvas()->isHandScrolling());
    struct step {
        juce::Point<float> mouse;
        juce::Point<int> view;
    };
    const step path[] = {
        {{170, 90}, {80, 110}},  // the content follows the mouse
        {{250, 180}, {0, 20}},   // held at the left edge
        {{300, 100}, {0, 100}},  // pushed further against it
        {{150, 100}, {100, 100}}, // back at the press point
        {{140, 110}, {110, 90}},
    };
    for (const step &s : path) {
        drag(s.mouse, both);
        EXPECT_EQ(scrolled(), s.view) << s.mouse.toString();
    }
    release({140, 110});
    EXPECT_FALSE(canvas()->isHandScrolling());
}

TEST_F(CanvasScrollTest, TingesWaitThenFadeByTheirTimersAndKeptOnesWaitToBeFaded)
{
    const _rect r = {40, 30, 60, 22};
    // Ticks of the fade until the canvas has no tinge left.
    auto fade_ticks = [&] {
        int n = 0;
        for (; !canvas()->getTinges().empty() && n < 20; n++)
            canvas()->getTinges().back()->timerCallback();
        return n;
    };
    struct row {
        const char *what;
        bool hilite;
        int wait;
    };
    for (const row &w : {row{"a found box", true, 2500}, row{"an object", false, 1000}}) {
        EXPECT_EQ(canvas()->tinge(&r, w.hilite, false, false, false), nullptr) << w.what;
        ASSERT_EQ(canvas()->getTinges().size(), 1u) << w.what;
        TingeComponent *t = canvas()->getTinges().back().get();
        EXPECT_EQ(t->getTimerInterval(), w.wait) << w.what;
        EXPECT_FLOAT_EQ(t->getTingeAlpha(), 0.5f);
        t->timerCallback(); // the wait is over
        EXPECT_TRUE(t->isFading()) << w.what;
        EXPECT_EQ(t->getTimerInterval(), 100) << w.what;
        EXPECT_FLOAT_EQ(t->getTingeAlpha(), 0.5f) << w.what << ": the fade starts at the next tick";
        t->timerCallback();
        EXPECT_FLOAT_EQ(t->getTingeAlpha(), 0.45f) << w.what;
        EXPECT_EQ(fade_ticks(), 8) << w.what << ": deleted once at 0.05";
    }

    TingeComponent *kept = canvas()->tinge(&r, true, false, false, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isTimerRunning()) << "a kept tinge stays";
    canvas()->fadeTingeAndDelete(kept, 0);
    EXPECT_TRUE(kept->isFading());
    EXPECT_EQ(kept->getTimerInterval(), 100);
    EXPECT_EQ(fade_ticks(), 9);
    canvas()->fadeTingeAndDelete(kept, 0); // no longer kept: left alone
}

TEST_F(CanvasScrollTest, ASecondTargetReplacesTheFirstAndTheMarkerPulsesBetween03And07)
{
    object_method(view(), VEK_SYM("showtarget"), (void *)1, (void *)10, (void *)20);
    juce::Component::SafePointer<PaletteTargetComponent> first = canvas()->getTarget();
    ASSERT_NE(first.getComponent(), nullptr);
    EXPECT_EQ(first->getParentComponent(), &canvas()->getToolsLayer());
    EXPECT_EQ(first->getTimerInterval(), 200);
    canvas()->showTarget(50, 60);
    EXPECT_EQ(first.getComponent(), nullptr) << "the first marker is deleted";
    PaletteTargetComponent *second = canvas()->getTarget();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(50, 60, 20, 20));
    const auto &layer = canvas()->getToolsLayer().getChildren();
    EXPECT_EQ(std::count_if(layer.begin(), layer.end(),
                            [](juce::Component *c) { return dynamic_cast<PaletteTargetComponent *>(c) != nullptr; }),
              1);

    double low = 1, high = 0;
    for (int i = 0; i < 30; i++) {
        second->timerCallback();
        low = std::min(low, second->getTargetAlpha());
        high = std::max(high, second->getTargetAlpha());
    }
    EXPECT_NEAR(low, 0.3, 1e-6);
    EXPECT_NEAR(high, 0.7, 1e-6);

    object_method(view(), VEK_SYM("showtarget"), (void *)0, (void *)0, (void *)0);
    EXPECT_EQ(canvas()->getTarget(), nullptr);
}

TEST_F(CanvasScrollTest, TheDisableScreenTakesTheCanvasClicksAndFollowsItsSize)
{
    canvas()->setVisible(true); // a windowless view's canvas is hidden, and finds nothing under a point
    const juce::Point<int> onBox = onCanvas({70, 41}).toInt();
    EXPECT_EQ(canvas()->getComponentAt(onBox), component("obj-1"));
    EXPECT_EQ(object_method(view(), VEK_SYM("disableui"), (void *)1), nullptr);
    PatcherComponentDisableScreen *screen = canvas()->getDisableScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getColour(), juce::Colour(245, 245, 245).withAlpha(0.7f));
    EXPECT_TRUE(screen->isAlwaysOnTop());
    EXPECT_EQ(canvas()->getComponentAt(onBox), screen) << "the screen takes the press meant for the box";
    canvas()->setBounds(10, 20, 400, 250);
    EXPECT_EQ(screen->getBounds(), juce::Rectangle<int>(0, 0, 400, 250));
    canvas()->setTopLeftPosition(30, 40);
    EXPECT_EQ(screen->getBounds(), juce::Rectangle<int>(0, 0, 400, 250)) << "a move changes nothing";
    object_method(view(), VEK_SYM("disableui"), (void *)0);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(canvas()->getComponentAt(onBox), component("obj-1"));
}

// "devicestate" kind 2 shows and hides the freeze screen, kind 1 leaves it
// alone; "colors_changed" gives it the host's default colour 42 again.
TEST_F(CanvasScrollTest, TheDeviceStateFreezesTheCanvasAndColoursFollowTheHost)
{
    canvas()->setVisible(true);
    const juce::Point<int> onBox = onCanvas({70, 41}).toInt();
    struct Step {
        long kind, value;
        bool shown;
    };
    for (const Step &step : {Step{1, 1, false}, Step{2, 1, true}, Step{1, 0, true}, Step{2, 0, false}}) {
        SCOPED_TRACE(std::to_string(step.kind) + " " + std::to_string(step.value));
        object_method(view(), VEK_SYM("devicestate"), (void *)(t_ptr_int)step.kind, (void *)(t_ptr_int)step.value);
        PatcherComponentDisableScreen *screen = canvas()->getFreezeScreen();
        EXPECT_EQ(screen && screen->isVisible(), step.shown);
        EXPECT_EQ(canvas()->getComponentAt(onBox) == screen, step.shown);
    }
    _jrgba host;
    tarn_default_color_rgba(&host, 42);
    const juce::Colour expected =
        juce::Colour::fromFloatRGBA((float)host.red, (float)host.green, (float)host.blue, 100.0f / 255.0f);
    ASSERT_NE(canvas()->getFreezeScreen(), nullptr);
    canvas()->getFreezeScreen()->setColour(juce::Colours::red);
    object_method(view(), VEK_SYM("colors_changed"), nullptr);
    EXPECT_EQ(canvas()->getFreezeScreen()->getColour(), expected);
}

TEST_F(CanvasScrollTest, OnlyAContentComponentNamesAPatcher)
{
    EXPECT_EQ(PatcherComponent::patcherFromContentComponent(&canvas()->getContent()), patcher());
    EXPECT_EQ(PatcherComponent::patcherFromContentComponent(canvas()), nullptr);
    EXPECT_EQ(PatcherComponent::patcherFromContentComponent(nullptr), nullptr);
}

} // namespace
