/* The text editor's document and editor (see the header). */
#include "editors/code/JedTextEditor.h"

#include "editors/syntax/tokenisers.h"

#include <cstdint>
#include <string>

namespace {

// Keeps a document, its tokeniser and its editor together and reports edits to the owner object.
// The constructor picks the tokeniser from the owner's syntax, builds the annotation component
// that holds the editor, and then listens to the document, so each insertion or deletion reaches
// changed and updates "dirty". jed_text_from_bytes turns raw bytes into text the document can
// hold, and the default font is shared by all editors through two file-level variables.
symbol *syntax_of(object *owner)
{
    symbol *s = owner ? object_attr_getsym(owner, VEK_SYM("syntax")) : nullptr;
    return s ? s : VEK_SYM("");
}

/* The length of the valid UTF-8 sequence at p (at most n bytes), or 0. */
size_t sequence_length(const unsigned char *p, size_t n)
{
    const unsigned char c = p[0];
    size_t len;
    uint32_t min;
    if (c < 0x80)
        return c ? 1 : 0;
    // min is the smallest code point that needs this length, so overlong forms are refused: C0 80
    // decodes to 0, below 0x80.
    if ((c & 0xe0) == 0xc0)
        len = 2, min = 0x80;
    else if ((c & 0xf0) == 0xe0)
        len = 3, min = 0x800;
    else if ((c & 0xf8) == 0xf0)
        len = 4, min = 0x10000;
    else
        return 0;
    if (len > n)
        return 0;
    // The mask strips the length bits of the first byte. For C3 A9 it leaves 3, and the next byte
    // makes that (3 << 6) | 0x29 = 0xE9.
    uint32_t v = c & (0x7f >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        v = (v << 6) | (p[i] & 0x3f);
    }
    if (v < min || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff))
        return 0;
    return len;
}

} // namespace

namespace {
juce::String s_default_fontname;
double s_default_fontsize = 12.0;
} // namespace

juce::String jed_default_fontname()
{
    return s_default_fontname.isEmpty() ? juce::Font::getDefaultMonospacedFontName() : s_default_fontname;
}

double jed_default_fontsize() { return s_default_fontsize; }

void jed_set_default_font(const juce::String &name, double size)
{
    s_default_fontname = name;
    s_default_fontsize = size;
}

juce::String jed_text_from_bytes(const char *data, size_t size)
{
    if (!data || !size)
        return {};
    std::string clean;
    clean.reserve(size);
    const auto *p = (const unsigned char *)data;
    for (size_t i = 0; i < size;) {
        const size_t len = sequence_length(p + i, size - i);
        if (len) {
            clean.append((const char *)p + i, len);
            i += len;
        } else {
            // Moves on by one byte only, so a valid sequence right after a bad byte is still
            // found. A cut-off E2 82 at the end becomes two marks.
            clean.append("\xef\xbf\xbd");
            ++i;
        }
    }
    return juce::String(juce::CharPointer_UTF8(clean.c_str()));
}

JedTextEditor::JedTextEditor(object *owner) : owner_(owner), tokeniser_(jed_make_tokeniser(syntax_of(owner)))
{
    document_.setNewLineCharacters("\n");   /* files are kept with LF line ends */
    annotations_ = std::make_unique<JedCodeAnnotationComponent>(document_, tokeniser_.get());
    getCodeEditor().setOwner(owner_);
    document_.addListener(this);
}

JedTextEditor::~JedTextEditor()
{
    // Stops the callbacks first, then drops the editor while the document and tokeniser it refers
    // to still exist.
    document_.removeListener(this);
    annotations_.reset();
}

void JedTextEditor::changed()
{
    // Measured against the save point, so undoing back to it sets "dirty" to 0 again.
    if (owner_)
        object_attr_setchar(owner_, VEK_SYM("dirty"), document_.hasChangedSinceSavePoint() ? 1 : 0);
}

void JedTextEditor::setText(const juce::String &text, bool reset)
{
    document_.replaceAllContent(text);
    if (reset) {
        // Replacing the content has already called changed, so "dirty" is cleared last, after the
        // save point is set.
        document_.clearUndoHistory();
        document_.setSavePoint();
        if (owner_)
            object_attr_setchar(owner_, VEK_SYM("dirty"), 0);
    }
    getCodeEditor().moveCaretTo(juce::CodeDocument::Position(document_, 0), false);
}

void JedTextEditor::normalize()
{
    const juce::String text = document_.getAllContent();
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8() + 1);
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\r') {
            // Takes the LF of a CR LF pair along with its CR: "a\r\nb\rc" becomes "a\nb\nc".
            if (*p == '\n')
                ++p;
            out << '\n';
        } else {
            out += c;
        }
    }
    document_.newTransaction();
    document_.replaceAllContent(out);
    document_.newTransaction();
    getCodeEditor().moveCaretTo(juce::CodeDocument::Position(document_, 0), false);
}
