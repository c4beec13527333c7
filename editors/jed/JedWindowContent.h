/* The content of a text editor window: the code editor over its document,
 * and the status line under it (the lines of the pointer and the caret, and
 * the owner's error status, which a click turns into a line selection).
 * The document tells the jed when it leaves or comes back to its save
 * point, so "dirty" follows every edit, undo and redo. */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_extra/juce_gui_extra.h>

class JedWindowContent : public juce::Component, private juce::CodeDocument::Listener {
public:
    /* jed: the object whose "dirty" and messages this content serves. */
    explicit JedWindowContent(object *jed);
    ~JedWindowContent() override;

    juce::CodeDocument &document() { return document_; }
    juce::CodeEditorComponent &editor();
    /* Replaces the text; reset: no undo back past it, and it is the save point. */
    void setText(const juce::String &text, bool reset);
    void setSavePoint();
    /* Selects line n (from 0) up to index 1000 and scrolls to it. */
    void selectLine(int n);
    void setEditorFont(const juce::Font &f);
    void repaintStatus();
    void resized() override;

private:
    class Editor;
    class StatusLine;
    void codeDocumentTextInserted(const juce::String &, int) override { changed(); }
    void codeDocumentTextDeleted(int, int) override { changed(); }
    void changed();

    object *jed_;
    juce::CodeDocument document_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<StatusLine> status_;
};
