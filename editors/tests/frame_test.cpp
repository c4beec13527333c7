// The text editor window's content in a real window with real keys and
// clicks: Ctrl+F shows the find bar at the top, Return selects the next
// match whatever its letter case and wraps, Escape hides the bar; the
// status line follows the caret and a clickable error status selects its
// line; Ctrl+Return is taken and changes nothing.
#include "editors/code/JedFrameComponent.h"
#include "editors/tests/editortest.h"

#include "tests/support/ui/xinput.h"

using namespace editortest;

namespace {

// Tests the frame that holds find bar, editor and status line, first by direct calls and then with
// keys sent through a real window. Find messages travel from the frame to the owner, which records
// them and passes them back to handleFindMessage, so owner->frame must be set for searching to
// work. The keyboard test waits for focus, visibility and selection, because those follow the
// input asynchronously.
struct Frame {
    Frame() : owner(owner_new(".js")), frame(std::make_unique<JedFrameComponent>(&owner->ob))
    {
        owner->frame = frame.get();
    }
    ~Frame()
    {
        // Cleared first so that a message sent during teardown is not forwarded to a frame that is
        // being destroyed.
        owner->frame = nullptr;
        frame.reset();
        owner_free(owner);
    }
    JedCodeEditorComponent &code() { return frame->getTextEditor().getCodeEditor(); }
    juce::String selected() { return code().getTextInRange(code().getHighlightedRegion()); }
    Owner *owner;
    std::unique_ptr<JedFrameComponent> frame;
};

TEST(Frame, LaysOutFindBarEditorAndStatusLine)
{
    Frame f;
    f.frame->setBounds(0, 0, 500, 300);
    const auto &editor = f.frame->getTextEditor().getAnnotationComponent();
    EXPECT_FALSE(f.frame->getFindBar().isVisible());
    // The status line takes 20 pixels at the bottom, leaving 300 - 20 = 280. With the find bar's
    // 26 on top the editor keeps 254. At a height of 30 the sum would be -16, and the editor must
    // stop at 0.
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 500, 280));
    EXPECT_EQ(f.frame->getStatusLine().getBounds(), juce::Rectangle<int>(0, 280, 500, 20));
    f.frame->showFindBar();
    EXPECT_EQ(f.frame->getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 500, 26));
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 26, 500, 254));
    f.frame->setBounds(0, 0, 500, 30);
    EXPECT_EQ(editor.getHeight(), 0) << "never negative";
}

TEST(Frame, StatusLineAndErrorStatus)
{
    Frame f;
    f.frame->setBounds(0, 0, 600, 300);
    f.frame->getTextEditor().setText("a\nb\nc\n", true);
    JedLineComponent &line = f.frame->getStatusLine();
    f.code().moveCaretTo({f.frame->getTextEditor().getDocument(), 2, 0}, false);
    line.changeListenerCallback(nullptr);
    EXPECT_EQ(line.leftText(), "Insertion Point Line: 3");

    f.owner->errorstatus = "error at line 12: oops";
    EXPECT_TRUE(line.overErrorStatus(590));
    EXPECT_FALSE(line.overErrorStatus(20));
    line.selectErrorLine();
    EXPECT_EQ(f.owner->heard->back(), "selectline 12");
    f.owner->errorstatus = "error: oops";
    EXPECT_FALSE(line.overErrorStatus(590)) << "a status without a line is not clickable";
    const size_t heard = f.owner->heard->size();
    // Neither "error: oops" nor "see line x" has a number after "line", so the count of messages
    // heard must not grow.
    line.selectErrorLine();
    f.owner->errorstatus = "see line x";
    line.selectErrorLine();
    EXPECT_EQ(f.owner->heard->size(), heard);
}

TEST(Frame, FindWithRealKeys)
{
    VEKTEST_NEEDS_DISPLAY();
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    Frame f;
    f.frame->getTextEditor().setText("alpha Beta\ngamma beta\nBETA end", true);
    Window w(*f.frame, {100, 100, 500, 300});
    f.code().grabKeyboardFocus();
    // Keys go to whichever window has the focus, so nothing is sent until the editor has it.
    ASSERT_TRUE(vektest::run_until([&] { return f.code().hasKeyboardFocus(true); }));

    input.key("Control_L", true);
    input.tap("f");
    input.key("Control_L", false);
    ASSERT_TRUE(vektest::run_until([&] { return f.frame->getFindBar().isVisible(); }));
    EXPECT_EQ(f.frame->getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 500, 26));
    EXPECT_EQ(f.frame->getTextEditor().getAnnotationComponent().getY(), 26);

    input.type("beta");
    // The match is selected while typing, before Return is pressed, and "beta" finds "Beta".
    ASSERT_TRUE(vektest::run_until([&] { return f.selected() == "Beta"; })) << f.selected();
    // The start is kept because wrapping is proved by position: the first match begins at index 6,
    // after "alpha ".
    const int first = f.code().getHighlightedRegion().getStart();
    input.tap("Return");
    EXPECT_EQ(f.selected(), "beta");
    input.tap("Return");
    EXPECT_EQ(f.selected(), "BETA");
    input.tap("Return");
    EXPECT_EQ(f.code().getHighlightedRegion().getStart(), first) << "wraps to the first match";
    // Return was pressed three times; unchanged text shows that the presses went to the find bar
    // and not into the document.
    EXPECT_EQ(f.frame->getTextEditor().getDocument().getAllContent(), "alpha Beta\ngamma beta\nBETA end");

    input.tap("Escape");
    ASSERT_TRUE(vektest::run_until([&] { return !f.frame->getFindBar().isVisible(); }));
    EXPECT_EQ(f.frame->getTextEditor().getAnnotationComponent().getY(), 0);

    // Ctrl+Return in a text window: taken, nothing inserted
    f.code().grabKeyboardFocus();
    input.key("Control_L", true);
    input.tap("Return");
    input.key("Control_L", false);
    EXPECT_EQ(f.frame->getTextEditor().getDocument().getAllContent(), "alpha Beta\ngamma beta\nBETA end");
    EXPECT_EQ(f.owner->dirty, 0);
}

} // namespace
