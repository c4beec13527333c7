/* The save-by-name bar of a patcher window frame: a narrow bar at the
 * frame's bottom edge, right of the toolbar button of the command that
 * asks for a name. It shows the owner's description and a field with the
 * proposed name; after Return (or Escape, or a lost focus, which cancel)
 * it shows the result for 3 s (1 s when cancelled), with a "View in
 * Browser" link when the owner counts 2 or more, and fades out. Everything
 * specific comes from the owner, driven by message name; "cleanup" ends
 * it. One bar serves the frame's whole life. */
#ifndef VEK_UI_PATCHERWINDOW_SAVEBYNAMECOMPONENT_H
#define VEK_UI_PATCHERWINDOW_SAVEBYNAMECOMPONENT_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ClearableTextEditor;
class PatcherFrameComponent;

/* A link whose own click does nothing: a click only reaches its listeners. */
class UnderlinedButton : public juce::HyperlinkButton {
public:
    UnderlinedButton(const juce::String &text) : juce::HyperlinkButton(text, {}) {}
    void clicked() override {}
};

class SaveByNameComponent : public juce::Component,
                            public juce::TextEditor::Listener,
                            public juce::Button::Listener,
                            public juce::Timer,
                            public juce::ComponentListener {
public:
    static constexpr int width = 310, fadeMs = 400;
    explicit SaveByNameComponent(PatcherFrameComponent *frame);
    ~SaveByNameComponent() override;

    void setOwner(object *owner);
    /* true: asks for the name; false: shows the result. */
    void activate(bool show);
    void layout();
    juce::String textForPhase() const;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button *) override;
    void textEditorTextChanged(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;

    object *getOwner() const { return owner_; }
    bool isShowingResult() const { return phase_; }
    bool isCancelled() const { return cancelled_; }
    ClearableTextEditor &getField() { return *editor_; }
    UnderlinedButton &getLink() { return *link_; }

private:
    void dismiss();
    void listenToFrame(bool on);
    juce::String ownerText(const char *message) const;
    PatcherFrameComponent *frame_;
    std::unique_ptr<ClearableTextEditor> editor_;
    object *owner_ = nullptr;
    int textX_ = 18;
    long count_ = 1;
    bool phase_ = false, returned_ = false, cancelled_ = false, expiredWhileHovered_ = false, hovering_ = false;
    bool listening_ = false;
    std::unique_ptr<UnderlinedButton> link_;
};
#endif
