// The boxy label in a text cell of the tests' own: fine and whole steps of
// a vertical drag, the 200 ms hold, typed characters filtered, and a drag
// past the screen's edge under the real pointer.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/BoxyLabel.h"
#include "ui/colour/ColourButtons.h"
#include "tests/support/ui/xinput.h"

using namespace colourtest;

namespace {

/* A text cell holding a number, as the data view's label cell would. */
struct TextCell : BoxyLabelCell, juce::Label::Listener {
    // The calls from the label in the order they came; tests count the names or look at the first.
    std::vector<std::string> heard;
    juce::String text = "12.345";
    juce::String disallowed;
    bool editable = true;
    // Counts the changeValue calls, so a test can tell "no change was sent" from "the same text
    // was sent again".
    int changes = 0;
    void notifyClicked() override { heard.push_back("clicked"); }
    void notifyContextualClicked() override { heard.push_back("contextual"); }
    void notifyDrag() override { heard.push_back("hold"); }
    void changeValue(const juce::String &t) override
    {
        text = t;
        ++changes;
    }
    bool isCellEditable() override { return editable; }
    bool getCellNumber(double *v) override
    {
        *v = text.getDoubleValue();
        // An empty cell reports that it has no number, although getDoubleValue would have given 0
        // for it.
        return text.isNotEmpty();
    }
    juce::String disallowedCharacters() override { return disallowed; }
    void beginCellChange() override { heard.push_back("begin"); }
    void endCellChange() override { heard.push_back("end"); }
    // The path of a typed edit: it arrives through the listener and does not raise changes, unlike
    // a drag, which goes through changeValue.
    void labelTextChanged(juce::Label *l) override { text = l->getText(); }
};

class Boxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        classes_register();
        // The one cell is passed for both roles, the cell that drags talk to and the listener that
        // hears committed edits.
        label = std::make_unique<BoxyLabel>("cell", cell.text, &cell, &cell);
        label->setBounds(400, 300, 120, 20);   // well inside the screen: no pointer warps
        label->setDragEnabled(true);
    }
    // A press at x on the label, then a drag of dy pixels (up is negative), in steps.
    void drag(float x, int dy)
    {
        // The events are built by hand and given straight to the label, so these drags need no
        // display. The press stays at y = 10 in each event, and the last argument says whether the
        // mouse has moved from there.
        const juce::Time now = juce::Time::getCurrentTime();
        auto event = [&](float y) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0, 0, 0, 0, 0,
                                    label.get(), label.get(), now, {x, 10}, now, 1, y != 10);
        };
        label->mouseDown(event(10));
        // One event per pixel: dy = -3 sends y = 9, 8 and 7, then the release at 7.
        for (int i = 1; i <= std::abs(dy); i++)
            label->mouseDrag(event(10.0f + (dy < 0 ? -i : i)));
        label->mouseUp(event(10.0f + dy));
    }
    // The x at the middle of character j.
    float middle_of(int j)
    {
        // Measures with the font and border the label itself reports, so the tests hold on
        // machines whose fonts differ. For j = 2 it adds the widths of characters 0 and 1 and half
        // the width of character 2.
        const juce::Font f = label->getLookAndFeel().getLabelFont(*label);
        const juce::BorderSize<int> b = label->getBorderSize();
        float x = (float)(b.getLeft() + b.getRight());
        for (int k = 0; k < j; k++)
            x += f.getStringWidthFloat(label->getText().substring(k, k + 1));
        return x + f.getStringWidthFloat(label->getText().substring(j, j + 1)) / 2;
    }
    // Declared before the label, so it is destroyed after it and the label's pointers to the cell
    // stay valid.
    TextCell cell;
    std::unique_ptr<BoxyLabel> label;
};

TEST_F(Boxy, AFineDragStepsByTheDigitUnderThePress)
{
    const struct {
        const char *text;
        int digit;   // -1: right of every character
        // The change of value per pixel. A press on the point counts as the first decimal (0.1),
        // the second decimal gives 0.05 and the third 1/30, while text without a point steps by
        // 0.01.
        double step;
    } table[] = {{"12.345", 4, 0.05}, {"12.345", 0, 1}, {"12.345", 2, 0.1}, {"12.345", 3, 0.1},
                 {"12.345", 5, 1.0 / 30}, {"12", 0, 0.01}, {"12.345", -1, 0.01}};
    for (const auto &t : table) {
        cell.text = t.text;
        label->setText(t.text, juce::dontSendNotification);
        // 118 lies just inside the right edge of the 120 pixel label, past the end of the text.
        const float x = t.digit < 0 ? 118.0f : middle_of(t.digit);
        EXPECT_NEAR(label->determineIncrement(x), t.step, 1e-9) << t.text << " at " << t.digit;
        const double before = juce::String(t.text).getDoubleValue();
        drag(x, -3);
        // Three pixels up on the "4" of 12.345 give 12.345 + 3 * 0.05 = 12.495. The tolerance
        // leaves room for the value being rounded when it is written as text.
        EXPECT_NEAR(cell.text.getDoubleValue(), before + 3 * t.step, 2e-4) << t.text << " at " << t.digit;
    }
    EXPECT_NEAR(label->determineIncrement(0), 1, 1e-9) << "left of the text";
    EXPECT_EQ(cell.heard.front(), "clicked");
    // Seven is the number of table rows: each drag opens and closes exactly one cell change,
    // however many steps it has.
    EXPECT_EQ(std::count(cell.heard.begin(), cell.heard.end(), "begin"), 7);
    EXPECT_EQ(std::count(cell.heard.begin(), cell.heard.end(), "end"), 7);
}

TEST_F(Boxy, AWholeDragStepsByOneAndANotEditableCellDoesNotDrag)
{
    label->setFineDrag(false);
    // Only the cell is set; the label still shows 12.345 from SetUp. The 11 expected below is 7 +
    // 4, so the drag must start from the cell's number.
    cell.text = "7";
    drag(20, -4);
    EXPECT_EQ(cell.text, "11");
    // Goes on from 11, and six pixels down give 5.
    drag(20, 6);
    EXPECT_EQ(cell.text, "5");
    cell.editable = false;
    cell.changes = 0;
    drag(20, -4);
    EXPECT_EQ(cell.changes, 0);
}

TEST_F(Boxy, AHoldOf200MsOpensTheCellMenuAndAnEarlyReleaseDoesNot)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 0, 0, 0, 0, 0,
                                 label.get(), label.get(), now, {5, 5}, now, 1, false);
    label->mouseDown(press);
    label->mouseUp(press);
    // The condition is never true, so this just runs the message loop for 0.35 s, longer than the
    // 200 ms hold. A timer left running by the release would show up as a "hold".
    vektest::run_until([] { return false; }, 0.35);
    EXPECT_EQ(std::count(cell.heard.begin(), cell.heard.end(), "hold"), 0);
    label->mouseDown(press);
    EXPECT_TRUE(vektest::run_until([&] { return std::count(cell.heard.begin(), cell.heard.end(), "hold") == 1; }));
    label->mouseUp(press);
}

TEST_F(Boxy, TypedCharactersLoseTheDisallowedOnesAndTheEditCommits)
{
    VEKTEST_NEEDS_DISPLAY();
    cell.disallowed = "/:";
    cell.text = "";
    label->setText("", juce::dontSendNotification);
    juce::Component holder;
    // The editor needs a real window on the desktop, so the label gets a parent that can be one.
    // The parent does not own it; the fixture does.
    holder.setBounds(100, 100, 200, 40);
    holder.addAndMakeVisible(*label);
    holder.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    holder.setVisible(true);
    ASSERT_TRUE(vektest::showing(holder));
    label->showEditor();
    juce::TextEditor *editor = label->getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // Inserting through the editor passes the text through its input filter, as typing does.
    editor->insertTextAtCaret("a/b:c");
    EXPECT_EQ(editor->getText(), "abc");
    // False means that the changes are kept, which is what sends the text to the listener.
    label->hideEditor(false);
    EXPECT_EQ(cell.text, "abc") << "committed through the listener";
    // An empty list of disallowed characters must let everything through.
    BoxyLabel::DisallowedCharactersInputFilter none("");
    EXPECT_EQ(none.filterNewText(*editor, "a/b"), "a/b");
    holder.removeFromDesktop();
}

TEST_F(Boxy, PastTheScreensEdgeTheValueKeepsChangingAndThePointerComesBack)
{
    VEKTEST_NEEDS_DISPLAY();
    juce::Component holder;
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Puts the press 50 pixels below the top of the usable screen: 40 for the window and 10 inside
    // the label. That leaves room to drag upwards before the edge is reached.
    holder.setBounds(screen.getCentreX() - 60, screen.getY() + 40, 120, 20);
    holder.addAndMakeVisible(*label);
    label->setTopLeftPosition(0, 0);
    holder.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    holder.setVisible(true);
    ASSERT_TRUE(vektest::showing(holder));
    label->setFineDrag(false);
    cell.text = "0";
    vektest::XInput input;
    const juce::Point<int> press = label->localPointToGlobal(juce::Point<int>(10, 10));
    input.move_to(press);
    input.button(true);
    input.move_to({press.x, screen.getY() + 2});   // past the inner area: the pointer goes to the middle
    // Kept as the base for the later check, which then does not depend on how much of the first
    // move was counted.
    const long first = cell.text.getIntValue();
    EXPECT_GT(first, 0);
    EXPECT_TRUE(vektest::run_until([&] {
        return std::abs(juce::Desktop::getMousePosition().y - screen.getCentreY()) <= 2;
    })) << "brought to the middle";
    // 50 pixels above the middle must add exactly 50, so the jump of the pointer to the middle
    // must not count as movement.
    input.move_to({press.x, screen.getCentreY() - 50});
    EXPECT_EQ(cell.text.getIntValue(), first + 50) << "and it keeps counting from there";
    input.button(false);
    EXPECT_TRUE(vektest::run_until([&] { return juce::Desktop::getMousePosition() == press; }))
        << "back at the press";
    holder.removeFromDesktop();
}

TEST(BoxyButtons, TheirFontsAreTheSystemFontBold)
{
    BoxyTextButton boxy("choose", "");
    juce::TextButton &b = boxy;
    // The cast to a reference throws if the button does not carry its own look, so the test fails
    // here and not on a wrong font.
    auto &look = dynamic_cast<BoxyTextButton::BoxyTextButtonLookAndFeel &>(boxy.getLookAndFeel());
    // 12 is 0.6 of the height 20. For a height of 40 the same share would be 24, so the 15 on the
    // next line shows the upper limit.
    EXPECT_FLOAT_EQ(look.getTextButtonFont(b, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(look.getTextButtonFont(b, 40).getHeight(), 15.0f);
    EXPECT_TRUE(look.getTextButtonFont(b, 20).isBold());
    ColourTextButton colour("hex", 3, "");
    auto &clook = dynamic_cast<ColourTextButton::ColourTextButtonLookAndFeel &>(colour.getLookAndFeel());
    EXPECT_FLOAT_EQ(clook.getTextButtonFont(colour, 40).getHeight(), 11.0f);
    EXPECT_EQ(colour.getIdentifier(), 3);
}

} // namespace
