// The modal editor window and the mouse hider: the 418 x 260 editor opens
// 25 pixels from its box but stays on the box's display, follows the box,
// commits with Return only when asked to and cancels with Escape; while it
// is up a document window's close is refused without making it flash.
// The hider keeps the cursor hidden through a 3-pixel move and shows it
// at 4 pixels or a click.
#include "ui/widgets/ModalEditorWindow.h"
#include "ui/widgets/MouseHider.h"
#include "ui/widgets/tests/widgettest.h"
#include "kernel/files/loader.h"
#include "kernel/time/sched.h"
#include "patcher/jpatcher.h"

using namespace widgettest;

namespace {

// Tests a modal editor placed beside a box, and a singleton that hides the mouse cursor, in real
// windows with real input. Expected positions are worked out from the primary display's area, so
// they hold for any screen large enough. The editors live on the stack, and their modal state ends
// before they are destroyed. The close test loads a small patcher, gets its view, window and
// canvas through messages, and sends the close while something is modal.
juce::Rectangle<int> screen_area()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
}

struct Editor : ModalEditorWindow {
    using ModalEditorWindow::ModalEditorWindow;
    int attempts = 0;
    // Replaces the base class's reaction with a counter, so the close test can tell that the
    // editor was left alone.
    void inputAttemptWhenModal() override { ++attempts; }
};

TEST(ModalEditorWindow, OpensBesideItsBoxOnItsDisplayAndFollowsIt)
{
    WIDGETTEST_NEEDS_DISPLAY();
    const juce::Rectangle<int> area = screen_area();
    juce::Component box;
    box.setSize(60, 20);
    Window window(box, {area.getRight() - 100, 100, 100, 100});
    Editor editor(&box, "text", "Edit", false);
    // The box is at right - 100, so 25 pixels further the editor would start at right - 75 and run
    // off the display. It is pulled back to right - 418, while y is simply 100 + 25.
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(area.getRight() - 418, 125, 418, 260));
    box.setTopLeftPosition(10, 30); // the box moves in its window
    // Following keeps the plain 25-pixel offset and does not pull the editor back: x becomes right
    // - 65 and y becomes 155, even though part of it then lies beyond the edge.
    const juce::Point<int> followed(area.getRight() - 100 + 10 + 25, 100 + 30 + 25);
    EXPECT_TRUE(settle_until([&] { return editor.getPosition() == followed; }));
    EXPECT_EQ(editor.getPosition(), followed);

    box.setTopLeftPosition(0, 0);
    Window low(box, {100, area.getBottom() - 50, 60, 20});
    Editor bottom(&box, "", "", false);
    // The offset alone would give bottom - 25, so the editor is moved up until its 260 pixels fit;
    // x needs no correction and stays at 100 + 25.
    EXPECT_EQ(bottom.getY(), area.getBottom() - 260);
    EXPECT_EQ(bottom.getX(), 125);
}

TEST(ModalEditorWindow, ReturnCommitsOnlyWhenAskedAndEscapeCancels)
{
    WIDGETTEST_NEEDS_DISPLAY();
    juce::Component box;
    box.setSize(60, 20);
    Window window(box, {100, 100, 60, 20});
    Input input;
    // When Return commits, the result is 1 and the text gains no line feed. Otherwise Return is
    // typed into the text, Escape ends with 0, and the line feed can still be read afterwards.
    struct Case {
        bool returnCommits;
        const char *keys[2];
        int result;
        const char *text;
    } cases[] = {{true, {"Return", nullptr}, 1, "abc"}, {false, {"Return", "Escape"}, 0, "abc\n"}};
    for (const Case &c : cases) {
        Editor editor(&box, "abc", "Edit", c.returnCommits);
        editor.setVisible(true);
        int result = -1;
        // The final false keeps JUCE from deleting the editor on dismissal, which it must not do
        // to an object on the stack.
        editor.enterModalState(true, juce::ModalCallbackFunction::create([&](int r) { result = r; }), false);
        juce::TextEditor &text = editor.getEditorComponent()->getEditor();
        input.click(on_screen(text, text.getWidth() - 5, text.getHeight() - 5)); // the caret to the end
        for (const char *k : c.keys) {
            if (!k)
                continue;
            input.tap(k);
            // As long as no result has come, the key must not have ended the modal state; this
            // covers Return in the second case.
            if (result < 0) {
                EXPECT_TRUE(editor.isCurrentlyModal()) << k;
            }
        }
        EXPECT_TRUE(settle_until([&] { return result >= 0; })) << c.returnCommits;
        EXPECT_EQ(result, c.result);
        juce::String got;
        editor.getEditorText(got);
        EXPECT_EQ(got, c.text);
    }
}

TEST(ModalEditorWindow, AWindowsCloseIsRefusedWithoutMakingTheEditorFlash)
{
    WIDGETTEST_NEEDS_DISPLAY();
    const std::string doc = R"({"patcher": {"fileversion": 1, "rect": [100, 100, 300, 200], "boxes": [], "lines": []}})";
    auto *patcher = (object *)jpatcher_load_frombuffer("quiet", 0, doc.c_str(), (long)doc.size(), 0, nullptr);
    ASSERT_NE(patcher, nullptr);
    object_method(patcher, gensym("vis"));
    // The view may appear some time after the vis message, so it is awaited before anything is
    // asked of it.
    ASSERT_TRUE(settle_until([&] { return jpatcher_get_firstview((_jpatcher *)patcher) != nullptr; }));
    object *view = (object *)jpatcher_get_firstview((_jpatcher *)patcher);
    ASSERT_NE(view, nullptr);
    object *window = nullptr;
    object_method(view, gensym("getholder"), &window);
    ASSERT_NE(window, nullptr);
    juce::Component *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);

    auto closes = [&] { return (long)(t_ptr_int)object_method(window, gensym("close")); };
    {
        Editor editor(canvas, "", "", false);
        editor.setVisible(true);
        editor.enterModalState(false);
        // -1 is the answer of a refused close; the window must stay open in both blocks.
        EXPECT_EQ(closes(), -1);
        EXPECT_EQ(editor.attempts, 0);
        // Ends the modal state before the next block, so that Plain is the sole modal component
        // there.
        editor.exitModalState(0);
    }
    {
        struct Plain : juce::Component {
            int attempts = 0;
            void inputAttemptWhenModal() override { ++attempts; }
        } modal; // any other modal component is told, and flashes
        modal.setBounds(0, 0, 50, 50);
        modal.addToDesktop(0);
        modal.setVisible(true);
        modal.enterModalState(false);
        EXPECT_EQ(closes(), -1);
        EXPECT_EQ(modal.attempts, 1);
        modal.exitModalState(0);
    }
    EXPECT_EQ(jpatcher_get_firstview((_jpatcher *)patcher), view); // still open
    object_free(patcher);
    settle();
}

TEST(MouseHider, KeepsTheCursorHiddenThroughThreePixelsAndShowsItAtFourOrAClick)
{
    WIDGETTEST_NEEDS_DISPLAY();
    juce::Component area;
    area.setSize(200, 200);
    Window window(area, {100, 100, 200, 200});
    Input input;
    MouseHider *hider = MouseHider::getInstance();
    const juce::Point<int> at = on_screen(area, 50, 50);
    input.move_to(at);
    hider->hideUntilMouseMoves();
    EXPECT_TRUE(hider->isHidden());
    input.move_to(at + juce::Point<int>(3, 0));
    settle(250); // a timer tick too
    EXPECT_TRUE(hider->isHidden());
    // Just one pixel from the last position but four from where the cursor was hidden, so the
    // distance is measured from the hiding point and does not start again with each move.
    input.move_to(at + juce::Point<int>(4, 0));
    EXPECT_FALSE(hider->isHidden());

    // Hidden again at the present position, so the press without any movement is what shows the
    // cursor.
    hider->hideUntilMouseMoves();
    input.button(true);
    EXPECT_FALSE(hider->isHidden());
    input.button(false);
}

} // namespace
