// The standard boxes through the real patcher view: a locked view's box
// components hand synthesized presses and keys to the boxes, and the
// canvas shows what changed.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "objects/objects.h"

using namespace viewtest;

namespace {

class LockedView : public ViewTest {
protected:
    void SetUp() override
    {
        vek_internals_init(); /* the standard boxes are built-in objects */
        load(document({box("number", "obj-2", 20, 60, 60, 22),
                       box("toggle", "obj-3", 20, 100, 30, 30, "\"checkedcolor\": [1, 0, 0, 1], \"bgcolor\": [0, 0, 1, 1]"),
                       box("comment", "obj-4", 100, 60, 80, 20, "\"text\": \"a note\""),
                       box("panel", "obj-5", 100, 100, 40, 40, "\"border\": 0, \"bgcolor\": [0, 1, 0, 1]")}));
        object_attr_setchar(view(), gensym("locked"), 1);
        pump();
    }
    // A press and release at a point of the box, in its own units.
    void click(const char *id, float x, float y)
    {
        BoxComponent *c = component(id);
        ASSERT_NE(c, nullptr) << id;
        const float m = (float)c->getMarginForScreen();
        c->mouseDown(event(c, m + x, m + y, juce::ModifierKeys::leftButtonModifier));
        c->mouseUp(event(c, m + x, m + y, {}));
        pump();
    }
    juce::MouseEvent event(BoxComponent *c, float x, float y, juce::ModifierKeys mods)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods, 0, 0, 0, 0, 0, c, c,
                                now, {x, y}, now, 1, false);
    }
    double value(const char *id)
    {
        double v = -1;
        object_method(jbox_get_object(boxnamed(id)), gensym("getvalue"), &v);
        return v;
    }
};

TEST_F(LockedView, AClickFlipsTheToggleAndTheCanvasShowsItsCross)
{
    click("obj-3", 15, 15);
    EXPECT_EQ(value("obj-3"), 1);
    const rgb cross = pixel(snapshot(), 35, 115), corner = pixel(snapshot(), 34, 102);
    EXPECT_EQ(cross.r, 255) << "the cross at the centre";
    EXPECT_EQ(corner.b, 255) << "the background between its arms";
    click("obj-3", 15, 15);
    EXPECT_EQ(value("obj-3"), 0);
}

TEST_F(LockedView, DigitsTypedIntoTheNumberAreSentByReturn)
{
    BoxComponent *c = component("obj-2");
    ASSERT_NE(c, nullptr);
    // The keys reach the box only when a click on it takes the keyboard.
    EXPECT_TRUE(c->getWantsKeyboardFocus() && c->getMouseClickGrabsKeyboardFocus());
    for (char ch : {'4', '2'})
        EXPECT_TRUE(c->keyPressed(juce::KeyPress(ch, 0, (juce::juce_wchar)ch)));
    EXPECT_EQ(value("obj-2"), 0) << "not before Return";
    EXPECT_TRUE(c->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ(value("obj-2"), 42);
}

TEST_F(LockedView, CommentsAndPanelsHaveNoBoxFrame)
{
    const juce::Image s = snapshot();
    const rgb canvas = pixel(s, 90, 90);
    for (auto [x, y] : {std::pair{100, 70}, {179, 70}, {140, 60}, {140, 79}}) {
        const rgb edge = pixel(s, x, y);
        EXPECT_TRUE(edge.r == canvas.r && edge.g == canvas.g && edge.b == canvas.b)
            << "comment edge at " << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{100, 120}, {139, 120}, {120, 100}, {120, 139}})
        EXPECT_EQ(pixel(s, x, y).g, 255) << "panel edge at " << x << ", " << y << " is its own fill";
}

} // namespace
