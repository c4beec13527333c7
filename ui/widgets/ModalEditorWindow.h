/* A window with a text editor, OK and Cancel, that opens 25 pixels below
 * and right of a box (kept on the box's display) so the user can edit a
 * long text, and follows the box when it moves. The caller runs it
 * modally: the result is 1 for OK (or Return when Return commits), 0 for
 * Cancel or Escape, and reads the text when it was 1. While it is up, a
 * document window's close is refused quietly: the editor does not flash. */
#ifndef VEK_UI_WIDGETS_MODALEDITORWINDOW_H
#define VEK_UI_WIDGETS_MODALEDITORWINDOW_H
#include "ui/windows/jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* The window's content: the editor, "OK", "Cancel" and a label; a drag on
 * its background moves the window. */
class ModalEditorComponent : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener {
public:
    /* window: the window whose modal state the buttons end (not owned);
     * with returnCommits false, Return starts a new line. */
    ModalEditorComponent(juce::Component *window, const juce::String &text, const juce::String &label,
                         bool returnCommits);
    ~ModalEditorComponent() override;

    juce::TextEditor &getEditor() { return editor_; }
    juce::Button &getOkButton() { return ok_; }
    juce::Button &getCancelButton() { return cancel_; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void buttonClicked(juce::Button *b) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;

private:
    juce::TextEditor editor_;
    juce::TextButton ok_, cancel_;
    juce::Label label_;
    juce::Component *window_;
    juce::Point<int> windowAtPress_;
};

class ModalEditorWindow : public juce::ResizableWindow, public juce::ComponentMovementWatcher, public QuietModalComponent {
public:
    static constexpr int width = 418, height = 260;

    /* owner: the box component followed (not owned); the text, the label
     * and the Return flag go to the content. */
    ModalEditorWindow(juce::Component *owner, const juce::String &text, const juce::String &title, bool returnCommits);
    ~ModalEditorWindow() override;

    void getEditorText(juce::String &text) const;
    ModalEditorComponent *getEditorComponent() const { return content_; }

    void paint(juce::Graphics &g) override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

private:
    juce::Component *owner_;
    ModalEditorComponent *content_;
};
#endif
