// The find bar: every user action reaches the master as its message (keys
// and clicks made at the X server), setFindText sends nothing, disabled
// buttons ignore clicks, a result label's press gives its screen left
// and bottom, and the layout gives the field 250 pixels on a wide bar and
// never less than 100.
#include "ui/widgets/FindComponent.h"
#include "ui/widgets/tests/widgettest.h"

using namespace widgettest;

namespace {

// Checks the find bar's layout from its children's bounds and its behaviour from the messages a
// recorder object hears as its master. The fixture attaches a new recorder and sizes the bar to
// 1000 pixels before each test. The input test shows the bar in a window and clears the recorded
// list between stages, so each comparison covers one group of actions.
class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = recorder_new();
        bar.setFindMaster(master);
        bar.setSize(1000, FindComponent::barHeight);
    }
    void TearDown() override { recorder_free(master); }
    object *master = nullptr;
    FindComponent bar{true};
};

TEST_F(FindBarTest, LaysOutA250PixelFieldWhenWideAndAtLeast100WhenNarrow)
{
    EXPECT_EQ(FindComponent(true).getHeight(), 26);
    EXPECT_EQ(bar.getFindField().getWidth(), 250);
    EXPECT_EQ(bar.getFindField().getBounds().getTopLeft(), juce::Point<int>(5, 3));
    EXPECT_EQ(bar.getFindField().getHeight(), 20);
    // The 13-pixel button ends 5 pixels before the right edge, so x = 982; centred in 26 pixels it
    // would sit at 6.5, which is cut to 6.
    EXPECT_EQ(bar.getDoneButton().getBounds(), juce::Rectangle<int>(1000 - 5 - 13, 6, 13, 13));
    bar.setFindResult2Text("3 in subpatchers");
    bar.setFindResult1Text("2 found");
    EXPECT_EQ(bar.getResult2Label().getRight(), 1000 - 5);
    // The second label is anchored at the right and the first ends where it begins, so the width
    // of the second text moves both.
    EXPECT_EQ(bar.getResult1Label().getRight(), bar.getResult2Label().getX());
    // The field runs from 5 to 255, so 10 of the 15 pixels are spacing around the Select All
    // button.
    EXPECT_EQ(bar.getPrevButton().getX(), 250 + bar.getSelectAllButton().getWidth() + 15);
    for (int w : {500, 300, 120}) {
        bar.setSize(w, FindComponent::barHeight);
        EXPECT_GE(bar.getFindField().getWidth(), 100) << w;
        EXPECT_LT(bar.getFindField().getWidth(), 250) << w;
    }
}

TEST_F(FindBarTest, SetFindTextSendsNothingAndIsCut)
{
    bar.setFindText("metro");
    EXPECT_TRUE(settle_until([&] { return bar.getFindText() == "metro"; }));
    bar.setFindText(juce::String::repeatedString("x", 5000));
    // Gives a late change message time to arrive; without the wait an empty list would prove
    // little.
    settle();
    EXPECT_TRUE(heard(master).empty());
    EXPECT_LE(bar.getFindText().getNumBytesAsUTF8(), (size_t)FindComponent::maxFindText);
}

TEST_F(FindBarTest, KeysAndClicksReachTheMasterAsTheirMessages)
{
    WIDGETTEST_NEEDS_DISPLAY();
    Window window(bar, {100, 100, 1000, FindComponent::barHeight});
    Input input;
    // Nothing is clicked before typing, so this call alone has to bring the keyboard focus to the
    // field.
    bar.activateFind(true);
    settle();
    input.type("ab");
    // Waiting for at least two and then comparing with exactly two catches both a missing message
    // and a surplus one.
    EXPECT_TRUE(settle_until([&] { return heard_count(master, "findtextchanged") >= 2; }));
    EXPECT_EQ(heard_count(master, "findtextchanged"), 2);
    heard(master).clear();

    input.tap("Return");
    input.tap("Escape");
    auto click = [&](juce::Component &c) { input.click(on_screen(c, c.getWidth() / 2, c.getHeight() / 2)); };
    click(bar.getDoneButton());
    click(bar.getSelectAllButton());
    click(bar.getPrevButton());
    click(bar.getNextButton());
    // Escape sends the same message as the Done button, which is why finddoneclicked stands twice
    // in a row.
    EXPECT_EQ(heard(master), (std::vector<std::string>{"findreturnkeypressed", "finddoneclicked", "finddoneclicked",
                                                        "findselectallclicked", "findprevclicked", "findnextclicked"}));

    heard(master).clear();
    bar.setFindEnablement(false);
    click(bar.getSelectAllButton());
    click(bar.getPrevButton());
    click(bar.getNextButton());
    click(bar.getDoneButton());
    // Disabling covers Select All, Previous and Next; Done still reports, so the bar can be
    // closed.
    EXPECT_EQ(heard(master), std::vector<std::string>{"finddoneclicked"});
    bar.setFindEnablement(true);

    heard(master).clear();
    input.click(on_screen(bar.getFindField(), 250 - 12, 10)); // the clear button
    EXPECT_TRUE(settle_until([&] { return bar.getFindText().isEmpty(); }));
    // Emptying the field with its button is a user's edit and is reported once, unlike
    // setFindText.
    EXPECT_EQ(heard(master), std::vector<std::string>{"findtextchanged"});

    heard(master).clear();
    bar.setFindResult1Text("2 found");
    bar.setFindResult2Text("3 in subpatchers");
    for (FindComponentLabel *label : {&bar.getResult1Label(), &bar.getResult2Label()})
        click(*label);
    const juce::Rectangle<int> r1 = bar.getResult1Label().getScreenBounds(), r2 = bar.getResult2Label().getScreenBounds();
    EXPECT_EQ(heard(master),
              (std::vector<std::string>{"findresults1clicked " + std::to_string(r1.getX()) + " " + std::to_string(r1.getBottom()),
                                        "findresults2clicked " + std::to_string(r2.getX()) + " " + std::to_string(r2.getBottom())}));
}

TEST_F(FindBarTest, SelectAllIsAChildOnlyWhenShown)
{
    EXPECT_EQ(bar.getSelectAllButton().getParentComponent(), &bar);
    bar.setSelectAllVisible(false);
    // Hiding takes the button out of the bar instead of just making it invisible, so the parent
    // pointer is what tells the two states apart.
    EXPECT_EQ(bar.getSelectAllButton().getParentComponent(), nullptr);
    EXPECT_EQ(FindComponent(false).getSelectAllButton().getParentComponent(), nullptr);
}

} // namespace
