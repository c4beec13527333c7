// The colour picker: its layout, the number formats of its sliders and
// their memory, storing into swatches, what is broadcast and what is not,
// the swatch file buttons through the question road, and colour drags.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/ColourButtons.h"
#include "ui/colour/JColourSelector.h"
#include "ui/colour/swatches.h"
#include "environment/questions.h"
#include "ui/drag/jdrag.h"
#include "tests/support/ui/xinput.h"

#include <unistd.h>

using namespace colourtest;

namespace {

// The swatches live outside any one picker, so they are reset before and after each test; answers
// queued for questions are dropped too, or the next test would get them.
class Picker : public ::testing::Test {
protected:
    void SetUp() override
    {
        classes_register();
        swatches_reset();
    }
    void TearDown() override
    {
        vek_question_clear_answers();
        swatches_reset();
    }
    static void click(JColourSelector &p, int id)
    {
        // triggerClick only posts the click, so the loop has to run for a moment before the
        // button's effect can be checked.
        p.button(id)->triggerClick();
        vektest::run_until([] { return false; }, 0.03);
    }
};

TEST_F(Picker, LaysOutItsSectionsAnd56SwatchesIn7RowsOf8)
{
    // 31 sets the five low bits, among them 1 for alpha; 4 is the gap at the edge and 7 the one
    // around the colour space. The plain picker below, with 30, lacks just the alpha bit.
    ColourSelectorWithSwatches p(31, 4, 7);
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(0, 0, 300, 420));
    EXPECT_EQ(p.getPreviewHeight(), 38) << "min(0.2 x 420, 2 x 4 + 30)";
    EXPECT_EQ(p.colourDisplay()->getBounds(), juce::Rectangle<int>(8, 8, 284, 22));
    ASSERT_EQ(p.swatchComponents(), 56);
    // Integer division: 284 / 8 gives 35, so a swatch is 31 wide with a gap of 4, and rows are 18
    // + 4 = 22 apart.
    const int cell = (300 - 16) / 8;
    EXPECT_EQ(p.swatch(0)->getBounds(), p.swatch(0)->getBounds().withSize(cell - 4, 18));
    EXPECT_EQ(p.swatch(1)->getX() - p.swatch(0)->getX(), cell);
    EXPECT_EQ(p.swatch(8)->getPosition(), p.swatch(0)->getPosition().translated(0, 22));
    // 55 = 6 x 8 + 7, so it ends the last row, straight below swatch 7.
    EXPECT_EQ(p.swatch(55)->getPosition(), p.swatch(7)->getPosition().translated(0, 6 * 22));
    EXPECT_EQ(p.hueStrip()->getX(), p.colourSpace()->getRight() + 4);
    EXPECT_TRUE(p.slider(3)->isVisible()) << "alpha shows with flag 1";
    JColourSelector plain(30, 4, 7);
    EXPECT_EQ(plain.getNumSwatches(), 0);
    EXPECT_FALSE(plain.slider(3)->isVisible());
}

TEST_F(Picker, TheNumberFormatIsOneOfThreeAndPickersMadeLaterStartWithIt)
{
    ColourSelectorWithSwatches p(31, 4, 7);
    p.setCurrentColour(juce::Colour(128, 0, 255));
    // The format outlives the picker that set it, so this holds as long as no test before it in
    // the same process has changed the format.
    ASSERT_TRUE(p.button(JColourSelector::idFractions)->getToggleState()) << "0-1 at start-up";
    // The slider's value stays on the 0 to 255 scale whatever is shown: 128 / 255 is 0.502, shown
    // as 0.50, and in hex below it is 80.
    EXPECT_EQ(p.slider(0)->getTextFromValue(128), "0.50");
    EXPECT_EQ(p.slider(0)->getValueFromText("2"), 255) << "a fraction above 1 is 1";
    click(p, JColourSelector::idFractions);
    EXPECT_TRUE(p.button(JColourSelector::idFractions)->getToggleState()) << "clicking the one on leaves it on";

    click(p, JColourSelector::idHex);
    EXPECT_FALSE(p.button(JColourSelector::idFractions)->getToggleState());
    EXPECT_TRUE(p.button(JColourSelector::idHex)->getToggleState());
    EXPECT_EQ(p.slider(0)->getTextFromValue(p.slider(0)->getValue()), "80");
    EXPECT_EQ(p.slider(2)->getValueFromText("1ff"), 255);
    ColourSelectorWithSwatches later(31, 4, 7);
    EXPECT_EQ(later.getDisplayMode(), 3);
    EXPECT_TRUE(later.button(JColourSelector::idHex)->getToggleState());

    // Each row is checked both ways, value to text and typed text to value. Input is held to the
    // range, so 1ff (511) gives 255 and -4 gives 0; 0.5 gives 127.5, not rounded. The unknown mode
    // 9 gives no text and 0.
    const struct {
        int mode;
        double value;
        const char *shown, *typed;
        double read;
    } table[] = {{1, 128, "128", "300", 255}, {1, 0, "0", "-4", 0},   {2, 255, "1.00", "0.5", 127.5},
                 {2, 0, "0.00", "-1", 0},     {3, 255, "FF", "1ff", 255}, {3, 10, "A", "a", 10},
                 {9, 10, "", "7", 0}};
    for (const auto &t : table) {
        EXPECT_EQ(colourslider_text(t.mode, t.value), t.shown) << t.mode << " " << t.value;
        EXPECT_EQ(colourslider_value(t.mode, t.typed), t.read) << t.mode << " " << t.typed;
    }
}

TEST_F(Picker, StoreThenASwatchStoresTheColourAndTheNextClickPicksAgain)
{
    ColourSelectorWithSwatches p(31, 4, 7);
    Changes changes(p);
    p.pick(juce::Colours::red);
    click(p, JColourSelector::idStore);
    ASSERT_TRUE(p.isStoreMode());
    // In store mode the press writes the current colour into the swatch and ends the mode; the
    // press further down, with the mode off, takes the swatch's colour instead.
    p.swatch(5)->mouseDown(at(p.swatch(5), 3, 3));
    EXPECT_EQ(p.getSwatchColour(5), juce::Colours::red);
    EXPECT_FALSE(p.isStoreMode());
    EXPECT_FALSE(p.button(JColourSelector::idStore)->getToggleState());
    EXPECT_TRUE(swatches_dirty());

    // Delivers what was sent so far, so that the difference counts the one pick.
    const int before = changes.delivered();
    p.swatch(1)->mouseDown(at(p.swatch(1), 3, 3));
    EXPECT_EQ(p.getCurrentColour(), juce::Colours::white) << "swatch 1 is white";
    EXPECT_EQ(changes.delivered(), before + 1) << "a picked swatch is broadcast";
}

TEST_F(Picker, WithoutAlphaAColourFromOutsideTurnsOpaqueAndIsNotBroadcast)
{
    ColourSelectorWithSwatches p(30, 4, 7);
    Changes changes(p);
    // Anything sent while the picker was being made is delivered first, and the count then starts
    // from 0.
    changes.delivered();
    changes.count = 0;
    p.setCurrentColour(juce::Colours::blue.withAlpha(0.5f));
    EXPECT_EQ(p.getCurrentColour(), juce::Colours::blue);
    EXPECT_EQ(changes.delivered(), 0);
    EXPECT_EQ(p.slider(2)->getValue(), 255);

    // The synchronous notification has the picker take the new value before setValue returns. Red
    // 200 joins the blue set above, giving (200, 0, 255).
    p.slider(0)->setValue(200, juce::sendNotificationSync);   // the user moves the red slider
    EXPECT_EQ(p.getCurrentColour(), juce::Colour(200, 0, 255));
    EXPECT_EQ(p.getCurrentColour().getAlpha(), 255);
    EXPECT_EQ(changes.delivered(), 1);

    ColourSelectorWithSwatches alpha(31, 4, 7);
    alpha.setCurrentColour(juce::Colours::blue.withAlpha(0.5f));
    EXPECT_EQ(alpha.getCurrentColour().getAlpha(), 128) << "kept with alpha shown";
}

TEST_F(Picker, TheColourSpaceAndHueStripPickByPosition)
{
    ColourSelectorWithSwatches p(31, 4, 7);
    p.setCurrentColour(juce::Colours::red);
    Changes changes(p);
    changes.delivered();
    changes.count = 0;
    juce::Component *space = p.colourSpace();
    // The field begins 7 pixels inside the component, the gap given to the constructor, so its
    // opposite corner is at width - 7 and height - 7.
    space->mouseDown(at(space, 7.0f, 7.0f));   // the top-left corner of the field: saturation 0, brightness 1
    EXPECT_FLOAT_EQ(p.s, 0.0f);
    EXPECT_FLOAT_EQ(p.v, 1.0f);
    EXPECT_EQ(changes.delivered(), 1);
    space->mouseDrag(at(space, 7.0f, 7.0f, true));
    EXPECT_EQ(changes.delivered(), 1) << "the same place changes nothing";
    space->mouseDrag(at(space, (float)space->getWidth() - 7, (float)space->getHeight() - 7, true));
    EXPECT_FLOAT_EQ(p.s, 1.0f);
    EXPECT_FLOAT_EQ(p.v, 0.0f);
    EXPECT_EQ(p.getCurrentColour(), juce::Colours::black);
    EXPECT_EQ(changes.delivered(), 2);
    juce::Component *hue = p.hueStrip();
    // Without the 7 pixels at each end the strip is height - 14 long; a third of the way down is a
    // hue of 1/3.
    hue->mouseDown(at(hue, 5, 7.0f + (hue->getHeight() - 14) / 3.0f));
    EXPECT_NEAR(p.h, 1.0f / 3.0f, 0.01);
    EXPECT_EQ(changes.delivered(), 3);
}

TEST_F(Picker, LoadAndSaveGoThroughTheQuestionsAndACancelChangesNothing)
{
    ColourSelectorWithSwatches p(31, 4, 7);
    files().file("picked.vekswatches", swatches_json({"[0, 0, 1, 1]"}));
    std::string saveAsked;
    // Answers are queued before the click and used up by the question it raises. The function form
    // sees the question, so the suggested file name can be kept.
    vek_question_answer_in_advance([&](const VekQuestion &q) {
        saveAsked = q.filename;
        return VekAnswer(1, files().path("saved.vekswatches"));
    });
    click(p, JColourSelector::idSave);
    // rfind with position 0 can match at the start alone, so this means that the name begins with
    // untitled.
    EXPECT_EQ(saveAsked.rfind("untitled", 0), 0u) << saveAsked;
    EXPECT_EQ(access(files().path("saved.vekswatches").c_str(), F_OK), 0);

    vek_question_answer_in_advance(0);   // cancelled
    click(p, JColourSelector::idLoad);
    EXPECT_EQ(p.getSwatchColour(0), juce::Colours::black);
    EXPECT_FALSE(swatches_dirty());
    vek_question_answer_in_advance([&](const VekQuestion &) { return VekAnswer(1, files().path("picked.vekswatches")); });
    click(p, JColourSelector::idLoad);
    EXPECT_EQ(p.getSwatchColour(0), juce::Colours::blue);
    EXPECT_TRUE(swatches_dirty());
    // Nothing is left over: the save and both loads each asked once.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

// JUCE looks for the drag container among the parents of the component being dragged from, so the
// picker has to be a child of this one.
struct DragHolder : juce::Component, juce::DragAndDropContainer {
    juce::String dragged;
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails &d) override
    {
        dragged = d.description.toString();
    }
};

TEST_F(Picker, DraggingFromTheColourDisplayStartsAColourDrag)
{
    VEKTEST_NEEDS_DISPLAY();
    DragHolder holder;
    ColourSelectorWithSwatches p(31, 4, 7);
    holder.setBounds(100, 100, 300, 420);
    holder.addAndMakeVisible(p);
    holder.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    holder.setVisible(true);
    ASSERT_TRUE(vektest::showing(holder));
    p.setCurrentColour(juce::Colours::red);
    vektest::XInput input;
    const juce::Point<int> from = p.colourDisplay()->localPointToGlobal(juce::Point<int>(10, 10));
    input.move_to(from);
    input.button(true);
    // Moves 8, 16, 24 and 32 pixels away, so that the drag builds up in steps and not in one jump.
    for (int i = 1; i <= 4; i++)
        input.move_to(from.translated(0, 8 * i));
    EXPECT_TRUE(vektest::run_until([&] { return holder.dragged.isNotEmpty(); }));
    input.button(false);
    const char *expected = jdrag_color_tostring(gensym(""), 0, gensym(""), 0, 1, 0, 0, 1);
    EXPECT_EQ(holder.dragged, juce::String::fromUTF8(expected));
    vektest::run_until([&] { return !holder.isDragAndDropActive(); });
    // the refused drag's image flies back to its source: its window goes before the display does
    EXPECT_TRUE(vektest::run_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));

    JColourSelector loose(31, 4, 7);
    loose.setBounds(10, 10, 300, 420);
    loose.mouseDown(at(&loose, 20, 20));
    loose.mouseDrag(at(&loose, 50, 60, true));
    EXPECT_NE(loose.getPosition(), juce::Point<int>(10, 10)) << "dragged by its background";
    loose.setEmbedded(true);
    // Put back to the start, since the loose drag above has moved it.
    loose.setTopLeftPosition(10, 10);
    loose.mouseDown(at(&loose, 20, 20));
    loose.mouseDrag(at(&loose, 50, 60, true));
    EXPECT_EQ(loose.getPosition(), juce::Point<int>(10, 10)) << "embedded, it stays";
}

} // namespace
