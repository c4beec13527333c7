/* The code editor of the text editor window and the code box: JUCE's code
 * editor with this system's keys (Ctrl+V and Shift+Insert send the owner
 * object "paste" with this component as one object atom, a typed call;
 * Ctrl+Return evaluates), paste that expands compressed
 * patcher text, automatic indentation on Return, the theme's colours and a
 * listener interface for evaluation, scrolling and font changes. Main
 * thread only. */
#ifndef VEK_EDITORS_CODE_JEDCODEEDITORCOMPONENT_H
#define VEK_EDITORS_CODE_JEDCODEEDITORCOMPONENT_H
#include "kernel/vek.h"

#include <juce_gui_extra/juce_gui_extra.h>

class JedCodeEditorComponent : public juce::CodeEditorComponent, public juce::ChangeBroadcaster {
public:
    class JedListener {
    public:
        virtual ~JedListener() = default;
        /* Ctrl+Return. */
        virtual void evaluate() {}
        virtual void codeEditorFirstLineChanged() {}
        virtual void codeEditorFontChanged() {}
    };

    /* The colour id the selection highlight is also given under. */
    static constexpr int hiliteColourId = 0x1004506;

    JedCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeEditorComponent() override;

    /* The object that hears "paste" and "finddoneclicked" (not owned). */
    void setOwner(object *owner) { owner_ = owner; }
    object *getOwner() const { return owner_; }
    /* A listener already in the list is not added again. */
    void addJedListener(JedListener *l) { listeners_.addIfNotAlreadyThere(l); }
    void removeJedListener(JedListener *l) { listeners_.removeFirstMatchingValue(l); }

    /* The theme's colours, and the tokeniser's scheme when there is one. */
    void updateColors();
    /* The clipboard's text at the caret; compressed patcher text becomes
     * its JSON (the text as it is when it does not expand). */
    void handlePaste();
    /* Return: the line break, then as many tabs as the line has leading
     * tabs plus opening braces, unless other text follows the caret or
     * there is no tokeniser. */
    void insertNewLine(const juce::String &newline);
    /* Widens [start, end) to the name around it: letters, digits, "_" and
     * "." (a "." only before any letter or "_" is seen). */
    void detectToken(juce::CodeDocument::Position &start, juce::CodeDocument::Position &end) const;

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void handleReturnKey() override;
    bool pasteFromClipboard() override;

private:
    juce::CodeTokeniser *tokeniser_;
    object *owner_ = nullptr;
    juce::Array<JedListener *> listeners_;
    int seenFirstLine_ = -1;
    juce::Font seenFont_;
    bool seenAny_ = false;
    juce::LookAndFeel_V4 look_;
};
#endif
