// The frame's save-by-name bar driven through its owner protocol by a
// stand-in owner: placement at the command's button, Return, Escape and the
// link, in process around a windowless view.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherwindow/SaveByNameComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "tests/support/ui/loop.h"

#include <string>
#include <vector>

using namespace viewtest;
using namespace frametest;

namespace {

// An owner: its answers, and every message it heard in order.
struct Owner {
    // The header comes first so that an Owner * can stand in for an object *, as the casts in
    // SetUp and shown() do.
    object ob;
    // Answered to "getcount". With 1 a finished save shows no link, with 2 it does.
    long count;
};
// Shared by the whole file because the class's methods are plain functions and can't reach the
// fixture. SetUp empties it, so a test sees only its own messages.
std::vector<std::string> s_heard;

vekclass *owner_class()
{
    // The static makes the class once, on the first call; a later fixture gets the same pointer
    // and nothing is registered twice.
    static vekclass *c = [] {
        // No constructor is passed, so count has to be set by hand after object_alloc.
        vekclass *k = class_new("sbn_owner", nullptr, nullptr, sizeof(Owner), nullptr, ATOM_CANT, 0);
        // The unary plus turns the captureless lambda into a function pointer, which the cast to
        // method needs. A lambda with captures would not compile here.
        class_addmethod(k, (method) + [](Owner *x, long *n) { *n = x->count; }, "getcount", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *, const char **t) { *t = "snippet-metro001"; }, "gettext", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *, symbol **s) { *s = gensym("sbn_cmd"); }, "getcmd", ATOM_CANT, 0);
        // The two label strings are the method's return value, unlike the three answers above,
        // which are written through a pointer argument.
        class_addmethod(k, (method) + [](Owner *) -> void * { return (void *)"Save Snippet"; },
                        "savebynamedescriptionstring", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *) -> void * { return (void *)"Snippet Saved!"; },
                        "savebynamesuccessstring", ATOM_CANT, 0);
        // The text is copied into the log with its message name in front, so one comparison checks
        // the message, its argument and its place in the order.
        class_addmethod(k, (method) + [](Owner *, const char *t) { s_heard.push_back(std::string("return ") + t); },
                        "savebynamereturnkey", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *, const char *t) { s_heard.push_back(std::string("focuslost ") + t); },
                        "savebynamefocuslost", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *) { s_heard.push_back("editclicked"); }, "editclicked", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *) { s_heard.push_back("disappeartime"); }, "disappeartime", ATOM_CANT, 0);
        class_addmethod(k, (method) + [](Owner *) { s_heard.push_back("cleanup"); }, "cleanup", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class SaveByNameTest : public FrameTest {
protected:
    void SetUp() override
    {
        s_heard.clear();
        owner_ = (Owner *)object_alloc(owner_class());
        owner_->count = 1;
    }
    void TearDown() override
    {
        FrameTest::TearDown(); // the frame's bar sends a remaining owner "cleanup"
        object_free(owner_);
    }
    // the bar of a frame whose bottom toolbar has the command near its left end or its right one
    SaveByNameComponent &shown(int canvasWidth, bool nearRight)
    {
        // "sbn_cmd" is the symbol the owner answers to "getcmd". Moving it across the "--" changes
        // which end of the toolbar it is near.
        if (nearRight)
            group({"sbn_a", "--", "sbn_cmd", "sbn_b", "sbn_c"}, {}, {}, {});
        else
            group({"sbn_a", "sbn_cmd", "--"}, {}, {}, {});
        load(document({}));
        frame_ = &frameAround(canvasWidth, 300);
        frame_->showSaveByName((object *)owner_);
        return *frame_->getSaveByName();
    }
    juce::TextEditor &editor(SaveByNameComponent &b) { return *b.getField().getEditor(); }
    Owner *owner_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
};

TEST_F(SaveByNameTest, TheBarSitsRightOfTheButtonAndNeverPastTheFrame)
{
    SaveByNameComponent &b = shown(600, false);
    juce::Component *item = frame_->getToolbarItemForCommand(gensym("sbn_cmd"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(b.getParentComponent(), frame_);
    EXPECT_EQ(b.getWidth(), 310);
    EXPECT_EQ(b.getHeight(), item->getHeight());
    // The button's bounds are in its own coordinates, so they are converted to the frame's before
    // being compared with the bar's x.
    EXPECT_EQ(b.getX(), frame_->getLocalArea(item, item->getLocalBounds()).getRight());
    EXPECT_EQ(b.getBottom(), frame_->getHeight());
    EXPECT_EQ(editor(b).getText(), "snippet-metro001");
    EXPECT_EQ(b.textForPhase(), "Save Snippet");
}

TEST_F(SaveByNameTest, NearTheRightEdgeTheBarEndsOnIt)
{
    // A bar of 310 would need the button to end at 90 or less to fit beside it in a width of 400,
    // so here the frame's right edge decides the place.
    SaveByNameComponent &b = shown(400, true);
    EXPECT_EQ(b.getRight(), frame_->getWidth());
}

TEST_F(SaveByNameTest, ReturnSavesAndShowsTheSuccessALaterFocusLossIsNoCancel)
{
    SaveByNameComponent &b = shown(600, false);
    // The false keeps the editor from sending a change notification; the text is simply there when
    // Return is handled.
    editor(b).setText("mine", false);
    // The listener methods are called directly, so no window, real focus or key event is needed.
    b.textEditorReturnKeyPressed(editor(b));
    b.textEditorFocusLost(editor(b));
    // The focus loss after Return leaves no "focuslost" entry: the save has already ended the
    // editing.
    EXPECT_EQ(s_heard, (std::vector<std::string>{"return mine", "disappeartime"}));
    EXPECT_TRUE(b.isShowingResult());
    EXPECT_EQ(b.textForPhase(), "Snippet Saved!");
    EXPECT_FALSE(b.getLink().isVisible()) << "count 1: no link";
    EXPECT_TRUE(b.isTimerRunning());
    EXPECT_EQ(b.getTimerInterval(), 3000);
    // Calling the callback by hand ends the result time at once instead of waiting the 3000 ms.
    b.timerCallback();
    EXPECT_EQ(s_heard.back(), "cleanup");
    // The bar has let go of the owner together with "cleanup", so the teardown has no owner left
    // to tell.
    EXPECT_EQ(b.getOwner(), nullptr);
}

TEST_F(SaveByNameTest, EscapeCancelsOnceForOneSecondWithoutTheLink)
{
    // Set before the bar is shown, so it holds whenever the bar asks. With 2 a save would show the
    // link, so its absence below comes from the cancelling.
    owner_->count = 2;
    SaveByNameComponent &b = shown(600, false);
    b.textEditorEscapeKeyPressed(editor(b));
    b.textEditorFocusLost(editor(b));
    // Escape reaches the owner as "focuslost" with the unchanged text, and the real focus loss
    // after it adds no second entry.
    EXPECT_EQ(s_heard, (std::vector<std::string>{"focuslost snippet-metro001", "disappeartime"}));
    EXPECT_EQ(b.textForPhase(), "Save cancelled");
    EXPECT_EQ(b.getTimerInterval(), 1000);
    EXPECT_FALSE(b.getLink().isVisible());
}

TEST_F(SaveByNameTest, WithCountTwoTheLinkSendsEditClickedThenCleanup)
{
    owner_->count = 2;
    SaveByNameComponent &b = shown(600, false);
    b.textEditorReturnKeyPressed(editor(b));
    EXPECT_TRUE(b.getLink().isVisible());
    // Drops the messages of the save, so that only those caused by the link are compared.
    s_heard.clear();
    b.buttonClicked(&b.getLink());
    EXPECT_EQ(s_heard, (std::vector<std::string>{"editclicked", "cleanup"}));
}

TEST_F(SaveByNameTest, AResultTimeEndingUnderThePointerWaitsForItToLeave)
{
    SaveByNameComponent &b = shown(600, false);
    b.textEditorReturnKeyPressed(editor(b));
    // Both points are relative to the bar: its top left corner is 0, 0, so -5, -5 lies outside it.
    const juce::Point<float> inside(5, 5), outside(-5, -5);
    auto at = [&](juce::Point<float> p) {
        // The bar is given as both the event's component and its originator, so the position is
        // read in the bar's own coordinates.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &b, &b, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 0, false);
    };
    b.mouseEnter(at(inside));
    // The time is up while the pointer is inside, so the owner stays and the clean-up is put off
    // until the pointer has gone.
    b.timerCallback();
    EXPECT_NE(b.getOwner(), nullptr) << "held while hovered";
    b.mouseExit(at(inside)); // onto a child: still over the bar
    EXPECT_NE(b.getOwner(), nullptr);
    b.mouseExit(at(outside));
    EXPECT_EQ(b.getOwner(), nullptr);
    EXPECT_EQ(s_heard.back(), "cleanup");
}

} // namespace
