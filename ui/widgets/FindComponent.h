/* The find bar of patcher and text editor windows: a search field, "Select
 * All" (optional), "Prev", "Next", "Done" and two result labels. It is
 * passive: every user action becomes a message without arguments to its
 * find master (none is sent without one), and the master drives the bar
 * through the setters. A result label's press sends "findresults1clicked"
 * or "findresults2clicked" with the label's left and bottom edges on
 * screen, so the master can place a menu below it. setFindText sends
 * nothing; typing and the clear button send "findtextchanged". */
#ifndef VEK_UI_WIDGETS_FINDCOMPONENT_H
#define VEK_UI_WIDGETS_FINDCOMPONENT_H
#include "kernel/vek.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class FindComponent;

class FindComponentLabel : public juce::Label {
public:
    FindComponentLabel(FindComponent *owner, const juce::String &name);
    /* A height of 0 or more first; then the width of the text plus the
     * height plus 6. */
    void changeWidthToFitText(int height);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    FindComponent *owner_;
};

class FindComponent : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public ClearableTextEditorListener {
public:
    static constexpr int barHeight = 26;
    /* Typed or pasted search texts are kept to this many characters. */
    static constexpr int maxFindText = 1024;

    explicit FindComponent(bool showSelectAll);
    ~FindComponent() override;

    void setFindMaster(object *master) { master_ = master; }
    object *getFindMaster() const { return master_; }
    void setSelectAllVisible(bool show);
    /* Selects the whole text and gives the field the keyboard focus. */
    void activateFind(bool activate);
    juce::String getFindText() const;
    void setFindText(const juce::String &text);
    uint64_t getFindFlags() const { return flags_; }
    void setFindFlags(uint64_t flags) { flags_ = flags; }
    void setFindResult1Text(const juce::String &text);
    void setFindResult2Text(const juce::String &text);
    /* Select All, Next and Prev. */
    void setFindEnablement(bool enabled);

    ClearableTextEditor &getFindField() { return field_; }
    juce::HyperlinkButton &getSelectAllButton() { return selectAll_; }
    juce::HyperlinkButton &getPrevButton() { return prev_; }
    juce::HyperlinkButton &getNextButton() { return next_; }
    CloseButton &getDoneButton() { return done_; }
    FindComponentLabel &getResult1Label() { return result1_; }
    FindComponentLabel &getResult2Label() { return result2_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    void textEditorFocusLost(juce::TextEditor &) override {}
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorTextChanged(juce::TextEditor &) override;
    void buttonClicked(juce::Button *b) override;
    /* A result label was pressed. */
    void resultLabelClicked(FindComponentLabel *label);

private:
    void tell(const char *message);

    object *master_ = nullptr;
    ClearableTextEditor field_;
    juce::HyperlinkButton selectAll_, prev_, next_;
    CloseButton done_;
    FindComponentLabel result1_, result2_;
    uint64_t flags_ = 0xFFFF;
    bool showSelectAll_;
};
#endif
