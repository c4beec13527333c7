/* The code editor component (see the header). */
#include "editors/code/JedCodeEditorComponent.h"
#include "editors/code/JedTextEditor.h"

#include "kernel/compression.h"
#include "editors/syntax/tokenisers.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns key presses, clipboard contents and scroll or font changes into document edits and
// notifications. keyPressed is the entry for keys: paste goes to the owner object if it has a
// "paste" method and otherwise to handlePaste, Ctrl+Return goes to the listeners, and the rest
// goes to JUCE's editor. Pasted bytes are expanded if compressed, then cleaned by
// jed_text_from_bytes before they reach the document. paint compares the first line and font with
// those last seen and tells the listeners before the text is drawn.
bool is_name_char(juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '.'; }

/* The clipboard's text, or an empty string. */
std::string clipboard_text()
{
    std::string text;
    object *clip = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("clipboard"));
    if (!clip)
        return text;
    /* the byte length, NULs and all */
    const long n = (long)(t_ptr_int)object_method(clip, VEK_SYM("getdatasize"), (void *)1);
    t_handle h = sysmem_newhandle(0);
    // The copy is held to the smaller of the reported size and the handle's real size, and never
    // below 0: 10 bytes reported with 8 in the handle copies 8.
    if (h && object_method(clip, VEK_SYM("getdata"), &h, (void *)1) == 0 && *h)
        text.assign(*h, (size_t)std::max(0L, std::min(n, sysmem_handlesize(h))));
    if (h)
        sysmem_freehandle(h);
    object_free(clip);
    return text;
}

} // namespace

JedCodeEditorComponent::JedCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser)
    : juce::CodeEditorComponent(document, tokeniser), tokeniser_(tokeniser)
{
    setLookAndFeel(&look_);
    setTabSize(4, false);
    updateColors();
}

// look_ is a member and is destroyed before the JUCE base class, so the component must let go of
// it here.
JedCodeEditorComponent::~JedCodeEditorComponent() { setLookAndFeel(nullptr); }

void JedCodeEditorComponent::updateColors()
{
    const juce::Colour text = jed_theme_colour("jed_defaulttext"), hilite = jed_theme_colour("jed_hilite");
    setColour(backgroundColourId, jed_theme_colour("jed_background"));
    setColour(defaultTextColourId, text);
    look_.setColour(juce::CaretComponent::caretColourId, text);
    setColour(juce::CaretComponent::caretColourId, text);
    setColour(lineNumberBackgroundId, jed_theme_colour("toolbar_background_active"));
    setColour(lineNumberTextId, jed_theme_colour("jed_linenumber_text"));
    setColour(highlightColourId, hilite);
    setColour(hiliteColourId, hilite);
    if (tokeniser_)
        setColourScheme(tokeniser_->getDefaultColourScheme());
}

void JedCodeEditorComponent::handlePaste()
{
    std::string text = clipboard_text();
    if (compression_istextcompressedjson(text.data(), (long)text.size())) {
        t_handle h = sysmem_newhandle(0);
        // On any failure text keeps the clipboard's original bytes. strnlen ends the JSON at its
        // first NUL and keeps the scan inside the handle when there is none.
        if (h && compression_decompressjson(text.data(), (long)text.size(), h) == VEK_ERR_NONE && *h)
            text.assign(*h, strnlen(*h, (size_t)sysmem_handlesize(h)));
        if (h)
            sysmem_freehandle(h);
    }
    if (text.empty())
        return;
    // A transaction on each side makes the paste an undo step of its own, apart from typing before
    // and after it.
    getDocument().newTransaction();
    insertTextAtCaret(jed_text_from_bytes(text.data(), text.size()));
    getDocument().newTransaction();
}

bool JedCodeEditorComponent::pasteFromClipboard()
{
    handlePaste();
    return true;
}

void JedCodeEditorComponent::insertNewLine(const juce::String &newline)
{
    if (!tokeniser_) {
        insertTextAtCaret(newline);
        return;
    }
    const juce::CodeDocument::Position caret = getCaretPos();
    const juce::String line = caret.getLineText();
    const int n = line.length(), at = caret.getIndexInLine();
    // The line text includes its line break, so a caret just before the break is at n - 1 and
    // still gets indentation. Blanks after the caret do not count as other text.
    if (at < n - 1 && line.substring(at).trim().isNotEmpty()) {
        insertTextAtCaret(newline);
        return;
    }
    // Counted on the line as it was before the break goes in: "\tif (x) {" has one leading tab and
    // one brace, so the new line starts with two tabs.
    int k = 0;
    while (k < n && line[k] == '\t')
        ++k;
    for (int i = 0; i < n; ++i)
        if (line[i] == '{')
            ++k;
    insertTextAtCaret(newline);
    for (int i = 0; i < k; ++i)
        insertTextAtCaret("\t");
}

void JedCodeEditorComponent::handleReturnKey()
{
    getDocument().newTransaction();
    insertNewLine(getDocument().getNewLineCharacters());
}

// end moves right first, then start is rebuilt by walking left from it, so the incoming value of
// start is not used. In "foo.bar" a position inside "bar" gives "bar", since the dot comes after
// letters were seen; "1.5" is taken whole, because digits do not set word.
void JedCodeEditorComponent::detectToken(juce::CodeDocument::Position &start, juce::CodeDocument::Position &end) const
{
    bool word = false;
    for (;;) {
        const juce::juce_wchar c = end.getCharacter();
        if (!is_name_char(c) || (c == '.' && word))
            break;
        if (juce::CharacterFunctions::isLetter(c) || c == '_')
            word = true;
        end.moveBy(1);
    }
    start = end;
    word = false;
    // The walk left stops at column 0, so a name never runs into the previous line.
    while (start.getIndexInLine() > 0) {
        juce::CodeDocument::Position before = start.movedBy(-1);
        const juce::juce_wchar c = before.getCharacter();
        if (!is_name_char(c) || (c == '.' && word))
            break;
        if (juce::CharacterFunctions::isLetter(c) || c == '_')
            word = true;
        start = before;
    }
}

void JedCodeEditorComponent::paint(juce::Graphics &g)
{
    const int first = getFirstLineOnScreen();
    const juce::Font font = getFont();
    // The first paint counts as a change of both, so listeners get an initial call even if nothing
    // has moved.
    const bool lineChanged = !seenAny_ || first != seenFirstLine_;
    const bool fontChanged = !seenAny_ || font != seenFont_;
    seenAny_ = true;
    if (lineChanged) {
        seenFirstLine_ = first;
        // Counting down and testing the index again lets a listener remove itself or others during
        // the call without a read past the end of the array.
        for (int i = listeners_.size(); --i >= 0;)
            if (i < listeners_.size())
                listeners_[i]->codeEditorFirstLineChanged();
    }
    if (fontChanged) {
        seenFont_ = font;
        for (int i = listeners_.size(); --i >= 0;)
            if (i < listeners_.size())
                listeners_[i]->codeEditorFontChanged();
    }
    juce::CodeEditorComponent::paint(g);
}

bool JedCodeEditorComponent::keyPressed(const juce::KeyPress &key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    if ((mods.isCommandDown() && !mods.isAltDown() && (code == 'V' || code == 'v')) ||
        (mods.isShiftDown() && code == juce::KeyPress::insertKey)) {
        if (owner_ && zgetfn(owner_, VEK_SYM("paste"))) {
            atom self, rv;
            atom_setobj(&self, (object *)this);
            object_method_typed(owner_, VEK_SYM("paste"), 1, &self, &rv);
        } else
            handlePaste();
        return true;
    }
    if (code == juce::KeyPress::returnKey && mods.isCommandDown()) {
        for (int i = listeners_.size(); --i >= 0;)
            if (i < listeners_.size())
                listeners_[i]->evaluate();
        return true;
    }
    // Comparing the caret before and after JUCE handles the key catches every kind of movement,
    // typing and arrow keys alike. Listeners of the change message, such as the status line, then
    // read the new caret themselves.
    const int before = getCaretPos().getPosition();
    object *owner = owner_;
    const bool handled = juce::CodeEditorComponent::keyPressed(key);
    if (code == juce::KeyPress::escapeKey && owner)
        object_method(owner, VEK_SYM("finddoneclicked"));
    if (getCaretPos().getPosition() != before)
        sendChangeMessage();
    return handled;
}
