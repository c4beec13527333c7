// The drawer's divider and the check box: a real drag on the divider asks
// for the width the drawer may take (never more than the frame leaves,
// never negative); its colour follows the window's activity; the check
// box's square and label sit where its font puts them, at half the
// colour's opacity while disabled.
#include "ui/widgets/CheckBoxToggleButton.h"
#include "ui/widgets/DividerComponent.h"
#include "ui/widgets/tests/widgettest.h"

using namespace widgettest;

namespace {

// Exercises the divider with real pointer drags in a window, and renders the divider and the check
// box into images whose pixels are then sampled. The recorder notes the listener callbacks in
// order, so a drag is judged by its first and last call and the last width asked for. Frame hands
// the drawer and the recorder to the divider, and a new Frame for each drag keeps the recordings
// apart. The colour test makes its first check on a divider without a window, before it needs a
// display.
struct Drawer : DividerComponentListener {
    std::vector<std::string> calls;
    std::vector<int> widths;
    juce::Rectangle<int> stopBounds;
    void dividerBarDragStart() override { calls.push_back("start"); }
    void dividerBarDragged(int width, int height) override
    {
        calls.push_back("dragged");
        widths.push_back(width);
        EXPECT_EQ(height, 300);
    }
    void dividerBarDragStop(const juce::Rectangle<int> &start) override
    {
        calls.push_back("stop");
        stopBounds = start;
    }
};

// A 400-pixel frame: patcher area, an 8-pixel divider, a 200-pixel drawer.
struct Frame : juce::Component {
    juce::Component drawer;
    Drawer listener;
    // Members are destroyed in reverse order, so declaring the drawer and the listener first keeps
    // both pointers valid for the divider's whole life.
    DividerComponent divider{&drawer, &listener};
    Frame()
    {
        setSize(400, 300);
        divider.setBounds(192, 0, 8, 300);
        drawer.setBounds(200, 0, 200, 300);
        addAndMakeVisible(divider);
        addAndMakeVisible(drawer);
    }
};

TEST(DividerComponent, ARealDragAsksForTheWidthTheFrameLeavesAndNeverANegativeOne)
{
    WIDGETTEST_NEEDS_DISPLAY();
    // The drawer starts 200 wide and a drag to the left widens it: 200 + 50 = 250 and 200 - 150 =
    // 50. Dragging by -300 would give 500, but 400 - 8 leaves 392; dragging by 600 would give
    // -400, which becomes 0.
    struct Case {
        int dx;
        int width;
    } cases[] = {{-300, 392}, {-50, 250}, {150, 50}, {600, 0}};
    for (const Case &c : cases) {
        Frame frame;
        Window window(frame, {100, 100, 400, 300});
        Input input;
        input.move_to(on_screen(frame.divider, 4, 150));
        input.button(true);
        input.move_to(on_screen(frame.divider, 4 + c.dx / 2, 150));
        input.move_to(on_screen(frame.divider, 4 + c.dx, 150));
        input.button(false);
        // This must be an ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(frame.listener.widths.empty()) << c.dx;
        EXPECT_EQ(frame.listener.widths.back(), c.width) << c.dx;
        EXPECT_EQ(frame.listener.calls.front(), "start");
        EXPECT_EQ(frame.listener.calls.back(), "stop");
        // The recorder doesn't resize the drawer when a width is asked for, so the stop must
        // report the bounds Frame set.
        EXPECT_EQ(frame.listener.stopBounds, juce::Rectangle<int>(200, 0, 200, 300));
    }
}

TEST(DividerComponent, PaintsTheActiveColourOnlyInAnActiveWindow)
{
    Theme theme;
    theme.set("toolbar_divider_active", juce::Colours::red);
    theme.set("toolbar_divider_inactive", juce::Colours::blue);
    // With neither a drawer nor a listener the divider must still paint, and outside a window it
    // counts as inactive.
    DividerComponent alone(nullptr, nullptr);
    alone.setSize(8, 20);
    const juce::Image inactive = alone.createComponentSnapshot(alone.getLocalBounds());
    EXPECT_EQ(inactive.getPixelAt(4, 10), juce::Colour(juce::Colours::blue));

    WIDGETTEST_NEEDS_DISPLAY();
    struct TopLevel : juce::TopLevelWindow {
        TopLevel() : juce::TopLevelWindow("divider", true) {}
    } window;
    DividerComponent divider(nullptr, nullptr);
    divider.setBounds(0, 0, 8, 20);
    window.addAndMakeVisible(divider);
    window.setBounds(100, 100, 100, 100);
    window.setVisible(true);
    window.toFront(true);
    // Activation comes from the window system some time after toFront, so the snapshot has to wait
    // for it.
    ASSERT_TRUE(settle_until([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(divider.createComponentSnapshot(divider.getLocalBounds()).getPixelAt(4, 10),
              juce::Colour(juce::Colours::red));
}

TEST(CheckBoxToggleButton, TwelvePointSquareIsNinePixelsAndTheLabelStartsAtNineteen)
{
    Theme theme;
    theme.set("inspector_disabled_text", juce::Colours::black);
    CheckBoxToggleButton box("Don't show again");
    box.setColourName(gensym("inspector_disabled_text"));
    box.setFont(juce::Font(12.0f));
    box.setSize(200, 20);
    box.setToggleState(true, juce::dontSendNotification);
    const juce::Image on = box.createComponentSnapshot(box.getLocalBounds());
    // the square: 9 pixels at x = 4, y = (20 - 9) / 2 = 5.5; its sides are ink, its corners' outside is not
    auto ink = [](const juce::Image &im, int x, int y) { return im.getPixelAt(x, y).getAlpha() > 100; };
    // Nine pixels from x = 4 cover columns 4 to 12, so 4 and 12 are the two sides while 2 and 15
    // lie outside.
    EXPECT_TRUE(ink(on, 4, 10));
    EXPECT_TRUE(ink(on, 12, 10));
    EXPECT_FALSE(ink(on, 2, 10));
    EXPECT_FALSE(ink(on, 15, 10));
    EXPECT_TRUE(ink(on, 8, 10)); // the cross's middle
    int firstText = -1;
    // The scan starts at 16, past the square, and the outer condition ends it at the first column
    // with ink. If none is found, firstText stays -1 and fails the lower bound.
    for (int x = 16; x < 40 && firstText < 0; ++x)
        for (int y = 0; y < 20; ++y)
            if (on.getPixelAt(x, y).getAlpha() > 60) {
                firstText = x;
                break;
            }
    EXPECT_GE(firstText, 19);
    EXPECT_LE(firstText, 21);

    box.setEnabled(false);
    const juce::Image disabled = box.createComponentSnapshot(box.getLocalBounds());
    EXPECT_NEAR(disabled.getPixelAt(4, 10).getAlpha(), on.getPixelAt(4, 10).getAlpha() / 2, 3);
}

} // namespace
