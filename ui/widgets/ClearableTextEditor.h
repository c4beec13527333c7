/* A search field: a rounded background, an optional magnifying glass on
 * the left, an optional clear button on the right (drawn while there is
 * text) and a placeholder text, around an inner JUCE editor. The glass
 * and the button take what width there is (18 pixels each at most) and
 * the editor the rest, never a negative width. A click on the clear
 * button (pressed and released on it) empties the text with one change
 * notification to the editor's listeners.
 *
 * The inner editor is made when it is first asked for, typed into or
 * clicked: until then the field paints its placeholder itself. A live JUCE
 * editor polls the pointer's position ten times a second through the X
 * server, so an idle window's unused fields should hold none. */
#ifndef VEK_UI_WIDGETS_CLEARABLETEXTEDITOR_H
#define VEK_UI_WIDGETS_CLEARABLETEXTEDITOR_H
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/* What the field's users derive from (the find bar, the toolbar's search
 * bar); the field calls nothing on it. */
class ClearableTextEditorListener {
public:
    virtual ~ClearableTextEditorListener() = default;
};

/* An editor that takes the keyboard focus only by a click: never by
 * tabbing or when its window becomes active. */
class UnfocusedTextEditor : public juce::TextEditor {
public:
    UnfocusedTextEditor();
    void mouseDown(const juce::MouseEvent &e) override;
    void focusLost(FocusChangeType cause) override;
};

class ClearableTextEditor : public juce::Component, public juce::TextEditor::Listener {
public:
    explicit ClearableTextEditor(bool unfocused = false);
    ~ClearableTextEditor() override;

    /* Makes the inner editor if it does not exist yet. */
    juce::TextEditor *getEditor() const;
    bool hasEditor() const { return editor_ != nullptr; }
    /* Listeners of the inner editor, attached when it is made. */
    void addEditorListener(juce::TextEditor::Listener *l);
    void removeEditorListener(juce::TextEditor::Listener *l);
    /* Text, highlighted text and caret; the editor's background the same, transparent. */
    void setTextColour(juce::Colour c);
    void setEmptyText(const juce::String &text);
    void setEmptyTextColour(juce::Colour c);
    void setHighlightBackgroundColour(juce::Colour c);
    void setBackgroundColour(juce::Colour c) { background_ = c; }
    /* The glass and the clear button's disc. */
    void setMagnifyingGlassColour(juce::Colour c) { glass_ = c; }
    void setHasMagnifyingGlass(bool on) { hasGlass_ = on; }
    void setHasClearButton(bool on);
    void addClearableTextEditorListener(ClearableTextEditorListener *l) { listener_ = l; }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
    void resized() override;
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override {}
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

private:
    bool onClearButton(juce::Point<int> p) const;
    void applyEmptyText();
    juce::TextEditor &makeEditor();
    juce::Rectangle<int> editorBounds() const;

    std::unique_ptr<juce::TextEditor> editor_;
    const bool unfocused_;
    juce::Colour text_;
    bool textSet_ = false;
    juce::Font font_;
    std::vector<juce::TextEditor::Listener *> listeners_;
    ClearableTextEditorListener *listener_ = nullptr;
    bool hasClear_ = false, hasText_ = false, hasGlass_ = false;
    juce::Colour background_ = juce::Colours::white;
    juce::Colour glass_ = juce::Colour(0);
    juce::Colour emptyTextColour_ = juce::Colours::black.brighter(0.75f);
    juce::Colour highlight_;
    bool clearPressed_ = false;
    juce::String emptyText_;
};
#endif
