/* The text editor's document and editor (see the header). */
#include "editors/code/JedTextEditor.h"

#include "editors/syntax/tokenisers.h"

namespace {

symbol *syntax_of(object *owner)
{
    symbol *s = owner ? object_attr_getsym(owner, VEK_SYM("syntax")) : nullptr;
    return s ? s : VEK_SYM("");
}

} // namespace

JedTextEditor::JedTextEditor(object *owner) : owner_(owner), tokeniser_(jed_make_tokeniser(syntax_of(owner)))
{
    document_.setNewLineCharacters("\n");   /* files are kept with LF line ends */
    annotations_ = std::make_unique<JedCodeAnnotationComponent>(document_, tokeniser_.get());
    getCodeEditor().setOwner(owner_);
    document_.addListener(this);
}

JedTextEditor::~JedTextEditor()
{
    document_.removeListener(this);
    annotations_.reset();
}

void JedTextEditor::changed()
{
    if (owner_)
        object_attr_setchar(owner_, VEK_SYM("dirty"), document_.hasChangedSinceSavePoint() ? 1 : 0);
}

void JedTextEditor::setText(const juce::String &text, bool reset)
{
    document_.replaceAllContent(text);
    if (reset) {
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
