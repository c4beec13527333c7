/* One editable document with its code editor, annotation layer and
 * tokeniser (picked by the owner's "syntax" attribute), bound to an owner
 * object (a text editor window or a code box) whose "dirty" attribute
 * follows every edit, undo and redo included. Main thread only. */
#ifndef VEK_EDITORS_CODE_JEDTEXTEDITOR_H
#define VEK_EDITORS_CODE_JEDTEXTEDITOR_H
#include "editors/code/JedCodeAnnotation.h"

#include <memory>

/* Outside bytes as editor text: UTF-8 as it is, with each NUL and each
 * byte that starts no valid sequence shown as U+FFFD, so a document never
 * holds what the editor cannot count. */
juce::String jed_text_from_bytes(const char *data, size_t size);

/* The font every new text window and code box starts with: the last one
 * a text window applied, at first the default monospaced font at 12. */
juce::String jed_default_fontname();
double jed_default_fontsize();
void jed_set_default_font(const juce::String &name, double size);

class JedTextEditor : public juce::CodeDocument::Listener {
public:
    explicit JedTextEditor(object *owner);
    ~JedTextEditor() override;

    object *getOwner() const { return owner_; }
    juce::CodeDocument &getDocument() { return document_; }
    JedCodeAnnotationComponent &getAnnotationComponent() { return *annotations_; }
    JedCodeEditorComponent &getCodeEditor() { return annotations_->getEditor(); }
    juce::CodeTokeniser *getTokeniser() const { return tokeniser_.get(); }

    /* Replaces the whole text and puts the caret at the start; with reset
     * the undo history is cleared, the save point set and "dirty" 0. */
    void setText(const juce::String &text, bool reset);
    /* Every CR LF and every lone CR becomes LF, as one undoable edit. */
    void normalize();

    void codeDocumentTextInserted(const juce::String &, int) override { changed(); }
    void codeDocumentTextDeleted(int, int) override { changed(); }

private:
    void changed();

    object *owner_;
    juce::CodeDocument document_;
    std::unique_ptr<juce::CodeTokeniser> tokeniser_;
    std::unique_ptr<JedCodeAnnotationComponent> annotations_;
};
#endif
