// Fuzz target: the code editors' tokenisers on any text. The first byte
// picks the language (JavaScript, the expression language, Lua, C++); the
// rest is the document, as the editors take outside bytes (bad UTF-8 and
// NULs shown as U+FFFD). Every token must move forward and
// stay inside the document, the way the editor's line painter and its
// cached scan walk it, so a long line or a stray byte can never stop the
// scan or run it past the end.
#include "editors/code/JedTextEditor.h"
#include "editors/syntax/tokenisers.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::unique_ptr<juce::CodeTokeniser> t;
    switch (data[0] % 4) {
    case 0: t = std::make_unique<JSCodeTokeniser>(); break;
    case 1: t = std::make_unique<ExprCodeTokeniser>(); break;
    case 2: t = std::make_unique<VekLuaCodeTokeniser>(); break;
    default: t = std::make_unique<VekCPlusPlusCodeTokeniser>(); break;
    }
    juce::CodeDocument doc;
    doc.replaceAllContent(jed_text_from_bytes((const char *)data + 1, size - 1));
    const int length = doc.getNumCharacters();
    juce::CodeDocument::Iterator it(doc);
    while (!it.isEOF()) {
        const int before = it.getPosition();
        const int kind = t->readNextToken(it);
        const int after = it.getPosition();
        if (kind < 0 || kind > 12 || after > length)
            std::abort();
        if (after <= before && !it.isEOF()) {
            it.skipWhitespace();
            if (!it.isEOF() && it.getPosition() == before)
                std::abort();   /* the scan would stand still */
        }
    }
    return 0;
}
