// The clearable field, the path-clipped component and the close button:
// a narrow field shares its width without a negative editor; the clear
// button empties the text with one notification only when pressed and
// released on it; the clipped component paints its content through the
// path with a border, takes no click outside the path and gives its
// content real clicks inside it; the close button without a box paints
// in the named colours.
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/ClippedToPathComponent.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/tests/widgettest.h"

using namespace widgettest;

namespace {

struct Changes : juce::TextEditor::Listener {
    int count = 0;
    juce::String last;
    void textEditorTextChanged(juce::TextEditor &e) override
    {
        ++count;
        last = e.getText();
    }
};

TEST(ClearableTextEditor, ANarrowFieldSharesItsWidthAndNeverGivesItsEditorANegativeOne)
{
    struct Case {
        int width;
        bool glass, clear;
        int editorX, editorWidth;
    } cases[] = {{100, true, true, 18, 64}, {30, true, true, 18, 0}, {10, true, true, 10, 0},
                 {30, false, true, 0, 12},  {12, false, true, 0, 0},  {30, true, false, 18, 12}};
    for (const Case &c : cases) {
        ClearableTextEditor field;
        field.setHasMagnifyingGlass(c.glass);
        field.setHasClearButton(c.clear);
        field.setSize(c.width, 20);
        EXPECT_EQ(field.getEditor()->getX(), c.editorX) << c.width;
        EXPECT_EQ(field.getEditor()->getWidth(), c.editorWidth) << c.width;
    }
}

TEST(ClearableTextEditor, TheClearButtonEmptiesTheTextOnceOnlyWhenReleasedOnIt)
{
    WIDGETTEST_NEEDS_DISPLAY();
    ClearableTextEditor field;
    field.setHasClearButton(true);
    field.setMagnifyingGlassColour(juce::Colours::grey);
    field.setSize(200, 22);
    Changes changes;
    field.getEditor()->addListener(&changes);
    Window window(field, {100, 100, 200, 22});
    Input input;
    input.click(on_screen(field, 50, 11));
    input.type("find");
    ASSERT_TRUE(settle_until([&] { return field.getEditor()->getText() == "find"; }));
    changes.count = 0;
    const juce::Point<int> button = on_screen(field, 200 - 12, 11);

    input.move_to(button);
    input.button(true);
    input.move_to(on_screen(field, 100, 11));
    input.button(false);
    settle();
    EXPECT_EQ(field.getEditor()->getText(), "find");
    EXPECT_EQ(changes.count, 0);

    input.click(button);
    EXPECT_TRUE(settle_until([&] { return field.getEditor()->getText().isEmpty(); }));
    EXPECT_EQ(changes.count, 1);
    field.getEditor()->removeListener(&changes);
}

// An untouched field paints what its editor would and holds none, so no
// editor polls the pointer; a real click makes one that takes the typing.
TEST(ClearableTextEditor, AnUntouchedFieldHoldsNoEditorUntilItIsClicked)
{
    WIDGETTEST_NEEDS_DISPLAY();
    auto setUp = [](ClearableTextEditor &f) {
        f.setHasMagnifyingGlass(true);
        f.setHasClearButton(true);
        f.setMagnifyingGlassColour(juce::Colours::grey);
        f.setTextColour(juce::Colours::black);
        f.setEmptyText("Search");
        f.setEmptyTextColour(juce::Colours::darkgrey);
        f.setSize(200, 22);
    };
    ClearableTextEditor field, made;
    setUp(field);
    setUp(made);
    made.getEditor();
    EXPECT_FALSE(field.hasEditor());
    EXPECT_EQ(field.getNumChildComponents(), 0);
    const juce::Image lazy = field.createComponentSnapshot(field.getLocalBounds());
    const juce::Image real = made.createComponentSnapshot(made.getLocalBounds());
    int differing = 0;
    for (int y = 0; y < lazy.getHeight(); ++y)
        for (int x = 0; x < lazy.getWidth(); ++x)
            differing += lazy.getPixelAt(x, y) != real.getPixelAt(x, y);
    EXPECT_EQ(differing, 0);

    Changes changes;
    field.addEditorListener(&changes);
    Window window(field, {100, 100, 200, 22});
    Input input;
    input.click(on_screen(field, 60, 11));
    ASSERT_TRUE(settle_until([&] { return field.hasEditor() && field.getEditor()->hasKeyboardFocus(true); }));
    input.type("abc");
    EXPECT_TRUE(settle_until([&] { return field.getEditor()->getText() == "abc"; }));
    EXPECT_EQ(changes.count, 3);
    field.removeEditorListener(&changes);
}

// Content that fills itself and records its presses.
struct Content : juce::Component {
    std::vector<juce::Point<int>> presses;
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::green); }
    void mouseDown(const juce::MouseEvent &e) override { presses.push_back(e.getPosition()); }
};

struct Below : juce::Component {
    int presses = 0;
    void mouseDown(const juce::MouseEvent &) override { ++presses; }
};

juce::Path circle(float x, float y, float d)
{
    juce::Path p;
    p.addEllipse(x, y, d, d);
    return p;
}

TEST(ClippedToPathComponent, PaintsItsContentThroughThePathWithABorder)
{
    Theme theme;
    theme.set("formatpalette_background", juce::Colours::red);
    Content content;
    ClippedToPathComponent lens;
    lens.setContentComponent(&content);
    lens.setClippingPath(circle(10, 10, 80));
    lens.setSize(100, 100);
    const juce::Image im = lens.createComponentSnapshot(lens.getLocalBounds());
    EXPECT_EQ(im.getPixelAt(50, 50), juce::Colour(juce::Colours::green));
    EXPECT_EQ(im.getPixelAt(3, 3).getAlpha(), 0); // outside the path: nothing
    EXPECT_EQ(im.getPixelAt(50, 10), juce::Colour(juce::Colours::red)); // on the path: the border
    EXPECT_TRUE(lens.isComponentContentComponentOrHolderComponent(&content));
    lens.setContentComponent(nullptr);
    EXPECT_FALSE(lens.isComponentContentComponentOrHolderComponent(&content));
}

TEST(ClippedToPathComponent, TakesNoClickOutsideThePathAndGivesItsContentTheClicksInside)
{
    WIDGETTEST_NEEDS_DISPLAY();
    struct Holder : juce::Component {
        Below below;
        Content content;
        ClippedToPathComponent lens;
        Holder()
        {
            setSize(200, 200);
            below.setBounds(getLocalBounds());
            addAndMakeVisible(below);
            lens.setBounds(50, 50, 100, 100);
            lens.setContentComponent(&content);
            lens.setClippingPath(circle(0, 0, 100));
            addAndMakeVisible(lens);
        }
    } holder;
    Window window(holder, {100, 100, 200, 200});
    Input input;
    input.click(on_screen(holder.lens, 5, 5)); // a corner of the lens's rectangle, outside the circle
    EXPECT_EQ(holder.below.presses, 1);
    EXPECT_TRUE(holder.content.presses.empty());
    input.click(on_screen(holder.lens, 60, 40));
    ASSERT_EQ(holder.content.presses.size(), 1u);
    EXPECT_EQ(holder.content.presses[0], juce::Point<int>(60, 40));
    EXPECT_EQ(holder.below.presses, 1);
}

TEST(CloseButton, WithoutABoxPaintsInTheNamedColours)
{
    Theme theme;
    theme.set("toolbar_enabled_off", juce::Colours::blue);
    theme.set("toolbar_background_active", juce::Colours::white);
    CloseButton alone({});
    alone.setSize(13, 13);
    juce::Image im = alone.createComponentSnapshot(alone.getLocalBounds());
    EXPECT_EQ(im.getPixelAt(6, 2), juce::Colour(juce::Colours::blue));
    EXPECT_GT(im.getPixelAt(6, 6).getBrightness(), 0.6f); // the cross's middle
}

} // namespace
