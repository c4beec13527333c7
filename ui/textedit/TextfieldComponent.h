/* The in-place text field of a box: while the box is being edited it holds
 * a toolkit text editor over the box's text, set up from the box's kernel
 * text field (font, colours, wrapping, Return and Tab choices), and turns
 * Return, Tab and Shift+Return into commits by the text field's rules.
 *
 * The component knows nothing of boxes beyond their kernel objects: the
 * owner (the box component) is told through callbacks, so an editor never
 * outlives the owner's idea of the edit; a commit callback may delete the
 * editor, which the key handling notices through a weak reference. */
#ifndef VEK_UI_TEXTEDIT_TEXTFIELDCOMPONENT_H
#define VEK_UI_TEXTEDIT_TEXTFIELDCOMPONENT_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TextfieldComponent;
class AutoCompletionComponent;

/* The editor: its keys go through the text field's commit rules first. */
class TextfieldTextEditor : public juce::TextEditor {
public:
    explicit TextfieldTextEditor(TextfieldComponent *owner);
    bool keyPressed(const juce::KeyPress &key) override;
    void insertTextAtCaret(const juce::String &text) override;
    /* The tip of the box holding the editor (the nearest tooltip client above it). */
    juce::String getTooltip() override;

private:
    TextfieldComponent *owner_;
    int inserting_ = 0;
};

class TextfieldComponent : public juce::Component, private juce::TextEditor::Listener {
public:
    /* How an edit ended: a commit key (with Shift or not) or focus loss. */
    enum class Commit { returnKey, tabKey, focusLost };

    /* box: the box object whose text field this shows; zoom: pixels per patcher unit. */
    TextfieldComponent(object *box, double zoom);
    ~TextfieldComponent() override;

    /* Called at the first change of an edit (the owner starts a text entry). */
    std::function<void()> onFirstChange;
    /* Called after every change with the editor's text. */
    std::function<void(const juce::String &)> onTextChanged;
    /* Called when a key or focus loss ends the edit; shift tells Shift was held. */
    std::function<void(Commit how, bool shift)> onCommit;
    /* Lets the owner change or refuse a key; null passes every key. */
    std::function<bool(juce::KeyPress &)> keyFilter;
    /* The patcher view the edit happens in, told to the text field while
     * editing (its "seteditview"), so the box can grow within that view. */
    void *editView = nullptr;

    /* Starts editing (the first key is typed into the editor unless it is
     * Return); with an editor already there it only takes the focus. */
    void beginEdit(const juce::KeyPress *firstKey);
    /* Deletes the editor; the text it held, and whether it changed. */
    juce::String endEdit(bool *changed);
    bool isEditing() const { return editor_ != nullptr; }
    TextfieldTextEditor *getEditor() const { return editor_.get(); }
    /* The completion popup of the edit, when the box offers completions. */
    AutoCompletionComponent *getCompletion() const { return completion_.get(); }
    /* While editing: true with a non-empty selection. */
    bool canCutOrCopy() const;
    void setZoom(double zoom);
    /* The editor's text with the box's text field settings (read when editing began). */
    bool wantsReturn() const { return wantsReturn_; }
    bool wantsTab() const { return wantsTab_; }
    object *getBox() const { return box_; }

    void resized() override;
    /* Sends the key on through the commit rules (the editor's keyPressed). */
    bool handleKey(const juce::KeyPress &key);
    /* The editor may have changed its text: reports a change at once (the
     * toolkit's own report comes later, from the message loop). */
    void noteTextChange();

private:
    void textEditorFocusLost(juce::TextEditor &) override;
    void applySettings();
    void placeEditor();
    void setEditView(void *view);
    juce::Font boxFont() const;

    object *box_;
    object *textfield_;
    double zoom_;
    std::unique_ptr<TextfieldTextEditor> editor_;
    std::unique_ptr<AutoCompletionComponent> completion_; /* after editor_: it goes first */
    juce::String original_, last_;
    bool initialising_ = false, changed_ = false, wantsReturn_ = false, wantsTab_ = false;
};

#endif
