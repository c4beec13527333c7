// Box groups and the scaling tool in the real view: a group's frame and its
// colours, a click selecting the whole group and a double click one member,
// frames fading while the view is locked, and the scaling tool's handles
// scaling spacing, sizes and fonts in one undo step. Events are synthesized
// JUCE events sent to the component under the point, as the toolkit would.
// (The same with real X input in vek: realinput/boxgroups.sh.)
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxGroupComponent.h"
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"
#include "patcher/controller/boxgroupedits.h"
#include "patcher/jboxgroup.h"
#include "patcher/jpatchline.h"
#include "ui/clue/jclue.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace viewtest;

namespace {

using mods = juce::ModifierKeys;
const int left = mods::leftButtonModifier;

// The fixture plays the part of the mouse: press() finds the component under a point and remembers
// it with the point, and drag() and release() go on sending to that component wherever the pointer
// is, as JUCE does. So press() must come first. Results are read from the boxes' rectangles, the
// selection and the frames, and undo brings the boxes back between rounds.
class GroupViewTest : public ViewTest {
protected:
    // Three boxes in a row, 40 apart; obj-1 and obj-2 grouped.
    void load_row(const std::string &extra = "")
    {
        // extra is appended behind the boxgroups value, so it has to begin with a comma.
        load(document({testbox("obj-1", 40, 40, 40, 20), testbox("obj-2", 120, 40, 40, 20),
                       testbox("obj-3", 200, 40, 40, 20)},
                      {}, "\"boxgroups\": [{\"boxes\": [\"obj-1\", \"obj-2\"]}]" + extra));
        pump();
    }
    // Takes points in the content's coordinates and converts both the position and the press point
    // to the target component's own. The event counts as dragged once its point differs from the
    // press point.
    juce::MouseEvent at(juce::Component *c, juce::Point<float> content, int flags, int clicks = 1)
    {
        juce::Component &root = canvas()->getContent();
        const juce::Point<float> p = c->getLocalPoint(&root, content), d = c->getLocalPoint(&root, down_);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods(flags), 0, 0, 0, 0, 0, c, c,
                                now_, d, now_, clicks, content != down_);
    }
    void press(juce::Point<float> p, int flags = left, int clicks = 1)
    {
        // Has to be set before at() is called, which reads it as the place of the mouse down.
        down_ = p;
        juce::Component &root = canvas()->getContent();
        pressed_ = root.getComponentAt(p.toInt());
        // getComponentAt() gives null for a point outside the content, and the content itself then
        // takes the event.
        pressed_ = pressed_ ? pressed_ : &root;
        pressed_->mouseDown(at(pressed_, p, flags, clicks));
    }
    void drag(juce::Point<float> p, int flags = left) { pressed_->mouseDrag(at(pressed_, p, flags)); }
    void release(juce::Point<float> p, int flags = 0, int clicks = 1)
    {
        pressed_->mouseUp(at(pressed_, p, flags, clicks));
        // The double click is an extra call after the mouse up, so a component gets the second
        // press and release first.
        if (clicks == 2)
            pressed_->mouseDoubleClick(at(pressed_, p, flags, clicks));
    }
    // Goes by way of the midpoint, so that the target sees more than one drag event. The modifiers
    // are held through the release too, while the left button is not, which matters where Ctrl is
    // read on letting go.
    void dragFrom(juce::Point<float> a, juce::Point<float> b, int flags = 0)
    {
        press(a, left | flags);
        drag((a + b) / 2, left | flags);
        drag(b, left | flags);
        release(b, flags);
    }
    std::vector<std::string> selected()
    {
        std::vector<std::string> out;
        for (BoxComponent *c : canvas()->getSelectedBoxes())
            out.push_back(jbox_get_id((_jbox *)c->getBox())->name);
        // Sorted, so that the tests compare which boxes are selected and not the order they were
        // taken in.
        std::sort(out.begin(), out.end());
        return out;
    }
    _rect rect(const char *id)
    {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return r;
    }
    BoxGroupComponent *frame()
    {
        const auto &frames = canvas()->getGroupFrames().getFrames();
        // Null unless there is exactly one frame, so a test that uses the result also checks the
        // number.
        return frames.size() == 1 ? frames[0].get() : nullptr;
    }
    // The frame's outline drawn on white: the grey of its top edge, and the
    // grey the outline colour gives at an alpha.
    static int expected_grey(float alpha)
    {
        // White contrasted by 0.75 is a dark grey of about 64. Laid over white, it gives about 207
        // at alpha 0.25 and about 112 at 0.75, far enough apart for the tolerance of 8.
        const juce::Colour dark = juce::Colours::white.contrasting(0.75f);
        EXPECT_LT(dark.getRed(), 128);
        return juce::Colours::white.overlaidWith(dark.withAlpha(alpha)).getRed();
    }
    int outline_grey(BoxGroupComponent *f)
    {
        juce::Image image(juce::Image::RGB, f->getWidth(), f->getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        f->paintEntireComponent(g, false);
        // Samples the last row of the margin above the boxes, a quarter of the way along. The
        // outline is grey, so one channel is enough.
        return image.getPixelAt(f->getWidth() / 4, (int)BoxScalingComponent::kMargin - 1).getRed();
    }
    _jpatchercontroller *controller() { return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher()); }

    // Set by press() and used by the events after it; the one fixed time serves for press and
    // event alike.
    juce::Point<float> down_;
    juce::Component *pressed_ = nullptr;
    juce::Time now_ = juce::Time::getCurrentTime();
};

TEST_F(GroupViewTest, TheFrameIsDarkOnWhiteStrongerWhenSelectedAndFollowsTheBoxes)
{
    load_row();
    BoxGroupComponent *f = frame();
    ASSERT_NE(f, nullptr) << "the loaded group has a frame";
    EXPECT_EQ(f->getParentComponent(), &canvas()->getToolsLayer());
    // The boxes span 40 to 160 across and 40 to 60 down; six pixels on each side make 34, 34, 132
    // and 32.
    EXPECT_EQ(f->getBounds(), juce::Rectangle<int>(34, 34, 132, 32)) << "the boxes' span and the 6-pixel margin";
    EXPECT_NEAR(outline_grey(f), expected_grey(0.25f), 8) << "dark at alpha 0.25";
    // Selecting one member is enough to mark the group as selected, and the frame then changes to
    // the layer that is hidden during drags.
    canvas()->setSelectedBoxes(std::vector<BoxComponent *>{component("obj-1")});
    EXPECT_TRUE(f->isGroupSelected());
    EXPECT_EQ(f->getParentComponent(), &canvas()->getHideWhenDraggingLayer());
    EXPECT_NEAR(outline_grey(f), expected_grey(0.75f), 8) << "dark at alpha 0.75";

    _rect r = rect("obj-2");
    r.x += 30;
    jbox_set_patching_rect(boxnamed("obj-2"), &r);
    // obj-2 now ends at 150 + 40 = 190, plus the margin of 6.
    EXPECT_EQ(f->getBounds().getRight(), 196) << "the frame follows a member";
}

TEST_F(GroupViewTest, LockingFadesTheFramesAndUnlockingShowsThemWhereTheBoxesAre)
{
    load_row();
    BoxGroupComponent *f = frame();
    ASSERT_NE(f, nullptr);
    object_attr_setchar(view(), gensym("locked"), 1);
    EXPECT_EQ(f->getParentComponent(), nullptr) << "faded out and taken off its layer";
    // The member moves while the frame is off its layer, so unlocking has to work out the bounds
    // afresh: the boxes now reach from 40 to 110, and with the margins that is 82 high.
    _rect r = rect("obj-1");
    r.y += 50;
    jbox_set_patching_rect(boxnamed("obj-1"), &r);
    object_attr_setchar(view(), gensym("locked"), 0);
    ASSERT_EQ(f->getParentComponent(), &canvas()->getToolsLayer());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->getBounds(), juce::Rectangle<int>(34, 34, 132, 82));
}

TEST_F(GroupViewTest, AClickSelectsTheGroupADoubleClickOneMemberTabTheWholeAgain)
{
    load_row();
    press({50, 50});
    release({50, 50});
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2"}));
    press({130, 50}, left, 2);
    release({130, 50}, 0, 2);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2"})) << "the double click chose one member";
    // This state outlasts the double click: while it is set, a plain click picks a single member,
    // until deselectAll() clears it.
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), component("obj-2"));
    EXPECT_FALSE(frame()->isGroupSelected() && canvas()->getGroupIndividualSelection() == nullptr);
    press({50, 50});
    release({50, 50});
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1"})) << "another member is then chosen alone";
    canvas()->deselectAll();
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), nullptr);
    // a rubber band touching one member takes the group
    dragFrom({20, 20}, {60, 70});
    // The band ends at x 60, within obj-1 and well short of obj-2 at 120, so obj-2 can only have
    // come in through the group.
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2"}));
    // a new group from the selection through the controller shows a second frame
    canvas()->setSelectedBoxes(std::vector<BoxComponent *>{component("obj-3"), component("obj-2")});
    atom av[2];
    atom_setobj(av, boxnamed("obj-3"));
    atom_setobj(av + 1, boxnamed("obj-2"));
    // obj-2 is already in the loaded group, so obj-3 joins that group: there is still one frame,
    // now with three boxes.
    ASSERT_EQ(jpatchercontroller_jboxgroup_append(controller(), 2, av), 0);
    EXPECT_EQ(canvas()->getGroupFrames().getFrames().size(), 1u);
    EXPECT_EQ(frame()->getBoxes().size(), 3u) << "the frame holds the box that joined";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(frame()->getBoxes().size(), 2u);
}

TEST_F(GroupViewTest, ABandReleasedWithCtrlOpensTheScalerWhoseHandlesScaleInOneStep)
{
    load(document({testbox("obj-1", 40, 40, 40, 20), testbox("obj-2", 120, 40, 40, 20),
                   testbox("obj-3", 200, 40, 40, 20)}));
    pump();
    // commandModifier is Ctrl except on macOS, where it is the Command key.
    dragFrom({20, 20}, {250, 70}, mods::commandModifier);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-1", "obj-2", "obj-3"}));
    BoxScalingComponent *tool = canvas()->getScalingTool();
    ASSERT_NE(tool, nullptr) << "released with Ctrl";
    EXPECT_EQ(tool->getScaleMode(), BoxScalingComponent::ScaleSelection);
    const _rect span = tool->getFrame();
    EXPECT_EQ(span.x, 40);
    EXPECT_EQ(span.width, 200);
    // the right handle, dragged 200 to the right: twice the spacing and the widths
    const juce::Point<float> handle((float)(span.x + span.width), (float)(span.y + span.height / 2));
    // Dragging by the span's own 200 gives a factor of 2 with the left edge fixed: obj-2 goes from
    // 120 to 40 + 80 * 2 = 200. With sizes scaled the span becomes 400, or 200%. With spacing
    // alone obj-3 starts at 360 and ends at 400, so the span is 360, or 180%.
    struct Case {
        int flags;
        double x2, w2;
        const char *headline, *label; // the label: the boxes' span against its start
    } cases[] = {{0, 200, 80, "Scale Objects", "width=200.0% "},
                 {mods::commandModifier, 200, 40, "Scale Object Spacing", "width=180.0% "}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        const long steps = (long)undomanager_getsize(jpatchercontroller_getundomanager(controller()), 0);
        dragFrom(handle, handle + juce::Point<float>(200, 0), k.flags);
        EXPECT_DOUBLE_EQ(rect("obj-1").x, 40);
        EXPECT_DOUBLE_EQ(rect("obj-2").x, k.x2);
        EXPECT_DOUBLE_EQ(rect("obj-2").width, k.w2);
        const char *headline = nullptr, *text = nullptr;
        jclue_getlast(&headline, &text);
        EXPECT_STREQ(headline, k.headline) << "the clue window names the step";
        EXPECT_EQ(std::string(text ? text : "").rfind(k.label, 0), 0u) << text;
        EXPECT_EQ((long)undomanager_getsize(jpatchercontroller_getundomanager(controller()), 0), steps + 1)
            << "one drag, one step";
        int handles = 0; // hidden while the drag lasts, then shown on their boxes
        for (juce::Component *h : canvas()->getHideWhenDraggingLayer().getChildren())
            if (auto *z = dynamic_cast<ZoomableComponent *>(h); z && z != tool) {
                handles++;
                EXPECT_TRUE(z->isVisible());
                // The bounds must equal those computed from the box as it is now, which shows that
                // the handles were placed again after the drag and not merely made visible.
                EXPECT_EQ(z->getBounds(), z->getComponentBounds());
            }
        // Keeps the loop above from passing without having looked at a single handle.
        EXPECT_GT(handles, 0);
        jpatchercontroller_undo(controller());
        EXPECT_DOUBLE_EQ(rect("obj-2").x, 120);
        EXPECT_DOUBLE_EQ(rect("obj-2").width, 40);
        EXPECT_DOUBLE_EQ(tool->getFrame().width, span.width) << "the frame follows the undone boxes";
        EXPECT_EQ(tool->getBounds(), tool->getComponentBounds());
    }
    dragFrom({20, 20}, {250, 70}, mods::commandModifier);
    EXPECT_EQ(canvas()->getScalingTool(), nullptr) << "the second Ctrl band closes it";
}

TEST_F(GroupViewTest, AGroupFrameScalesSpacingAndWithCtrlSizesAndFonts)
{
    load(document({box("comment", "obj-1", 40, 40, 40, 20, "\"text\": \"hi\", \"fontsize\": 12"),
                   testbox("obj-2", 120, 40, 40, 20)},
                  {}, "\"boxgroups\": [[\"obj-1\", \"obj-2\"]]"));
    pump();
    BoxGroupComponent *f = frame();
    ASSERT_NE(f, nullptr) << "a plain id array is a group too";
    canvas()->setSelectedBoxes(std::vector<BoxComponent *>{component("obj-1"), component("obj-2")});
    const _rect span = f->getFrame();
    const juce::Point<float> handle((float)(span.x + span.width), (float)(span.y + span.height / 2));
    // On a group's frame Ctrl works the other way round from the scaling tool: a plain drag
    // changes the spacing alone, and Ctrl adds sizes and fonts. The span of 120 is doubled, so
    // obj-2 goes to 40 + 80 * 2 = 200.
    dragFrom(handle, handle + juce::Point<float>((float)span.width, 0));
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 200) << "spacing doubled";
    EXPECT_DOUBLE_EQ(rect("obj-1").width, 40) << "sizes kept without Ctrl";
    jpatchercontroller_undo(controller());
    dragFrom(handle, handle + juce::Point<float>((float)span.width, 0), mods::commandModifier);
    EXPECT_DOUBLE_EQ(rect("obj-1").width, 80);
    EXPECT_NEAR(jbox_get_fontsize(boxnamed("obj-1")), 24, 0.01) << "a width-only text box scales its font";
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(rect("obj-1").width, 40);
    EXPECT_NEAR(jbox_get_fontsize(boxnamed("obj-1")), 12, 0.01) << "one undo restores the rectangle and the font";
}

// Each box of one drag scales by its own growth flags, read again for the
// next drag of the same tool: a width-only box keeps its shape, a growy one is square, a
// growboth one keeps the height of an unchanged frame, a nogrow one only moves.
TEST_F(GroupViewTest, EachBoxScalesByItsOwnGrowthFlagsReadAtEachDrag)
{
    load(document({testbox("obj-1", 40, 40, 40, 20), testbox("obj-2", 120, 40, 40, 20),
                   testbox("obj-3", 200, 40, 40, 20), testbox("obj-4", 280, 40, 40, 20)}));
    pump();
    const char *ids[] = {"obj-1", "obj-2", "obj-3", "obj-4"};
    // For a 40 by 20 box and a horizontal factor of 2: no flag gives 80 by 40, growy 80 by 80,
    // growboth 80 by 20 since the height's factor is 1, and nogrow leaves 40 by 20. The second
    // round shifts the flags by one box, so flags remembered from the first would give wrong
    // sizes.
    struct Round {
        const char *flags[4];  // the one flag each box carries ("" none)
        double width[4], height[4];
    } rounds[] = {{{"", "growy", "growboth", "nogrow"}, {80, 80, 80, 40}, {40, 80, 20, 20}},
                  {{"nogrow", "", "growy", "growboth"}, {40, 80, 80, 80}, {20, 40, 80, 20}}};
    canvas()->setSelectedBoxes(std::vector<BoxComponent *>{component("obj-1"), component("obj-2"),
                                                            component("obj-3"), component("obj-4")});
    canvas()->handleScaleMenu(BoxScalingComponent::ScaleSelection);
    BoxScalingComponent *tool = canvas()->getScalingTool();
    ASSERT_NE(tool, nullptr);
    for (const Round &r : rounds) {
        // Writes all three flags on each box, 1 for the one named and 0 for the others, which also
        // clears what the round before had set.
        for (int i = 0; i < 4; i++)
            for (const char *flag : {"growy", "growboth", "nogrow"})
                object_attr_setchar(boxnamed(ids[i]), gensym(flag), !std::strcmp(flag, r.flags[i]));
        const _rect span = tool->getFrame();
        // 40 to 320. In the second round this also shows that the undo brought the tool's frame
        // back.
        ASSERT_DOUBLE_EQ(span.width, 280);
        const juce::Point<float> handle((float)(span.x + span.width), (float)(span.y + span.height / 2));
        dragFrom(handle, handle + juce::Point<float>(280, 0));
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(std::string(ids[i]) + " " + r.flags[i]);
            // The offsets from the left edge, 0, 80, 160 and 240, double, which puts the boxes at
            // 40, 200, 360 and 520, whatever their flags.
            EXPECT_DOUBLE_EQ(rect(ids[i]).x, 40 + 2 * (40 + 80 * i - 40)) << "the spacing doubled";
            EXPECT_DOUBLE_EQ(rect(ids[i]).width, r.width[i]);
            EXPECT_DOUBLE_EQ(rect(ids[i]).height, r.height[i]);
        }
        jpatchercontroller_undo(controller());
    }
}

TEST_F(GroupViewTest, MakingRoomTakesTheBoxesBelowAndRightOfThePress)
{
    // obj-2's top-left is above the press, its two-thirds point beyond it
    load(document({testbox("obj-1", 40, 40, 40, 20), testbox("obj-2", 100, 90, 30, 30),
                   testbox("obj-3", 160, 160, 40, 20)}));
    pump();
    // The press gives MakeSpace its reference point. obj-2's two-thirds point is (120, 110),
    // beyond (110, 100), so it counts as below and right; obj-1's, at about (67, 53), does not.
    // The press lands on obj-2, so the selection is cleared afterwards.
    press({110, 100});
    release({110, 100});
    canvas()->deselectAll();
    canvas()->handleScaleMenu(BoxScalingComponent::MakeSpace);
    EXPECT_EQ(canvas()->getScalingTool(), nullptr) << "nothing selected, no tool";
    // Something must be selected for the tool to open, but the choice does not matter in the end:
    // the selection is replaced by the boxes beyond the press.
    canvas()->setSelectedBoxes(std::vector<BoxComponent *>{component("obj-1")});
    canvas()->handleScaleMenu(BoxScalingComponent::MakeSpace);
    BoxScalingComponent *tool = canvas()->getScalingTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(selected(), (std::vector<std::string>{"obj-2", "obj-3"}));
    const _rect fr = tool->getFrame();
    // The centre of the frame, (150, 135), lies in the gap between obj-2 and obj-3. A drag from
    // there moves the boxes by the full distance and does not scale them.
    const juce::Point<float> inside((float)(fr.x + fr.width / 2), (float)(fr.y + fr.height / 2));
    dragFrom(inside, inside + juce::Point<float>(30, 40));
    EXPECT_DOUBLE_EQ(rect("obj-1").x, 40);
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 130);
    EXPECT_DOUBLE_EQ(rect("obj-3").y, 200);
    jpatchercontroller_undo(controller());
    EXPECT_DOUBLE_EQ(rect("obj-3").y, 160) << "one step";
}

} // namespace
