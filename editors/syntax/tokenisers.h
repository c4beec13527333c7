/* The syntax tokenisers of the code editors: JavaScript and the expression
 * language have scanners of their own; Lua and C++ are JUCE's with this
 * system's colour schemes. A tokeniser is picked by syntax symbol (".js",
 * ".oruexpr", ".lua", ".cpp"; anything else is plain text, no tokeniser).
 * The JavaScript and expression scanners colour function names that
 * plug-ins register through syntax_addtoken. Main thread only. */
#ifndef VEK_EDITORS_SYNTAX_TOKENISERS_H
#define VEK_EDITORS_SYNTAX_TOKENISERS_H
#include "kernel/vek.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

/* Token types of the JavaScript scanner; the expression scanner shares the
 * first ten and has its own three after them. */
enum JedTokenType {
    jedToken_error = 0,
    jedToken_comment,
    jedToken_keyword,
    jedToken_identifier,
    jedToken_integer,
    jedToken_float,
    jedToken_string,
    jedToken_operator,
    jedToken_bracket,
    jedToken_punctuation,
    jedToken_corefunction,      /* a name of the core-function list */
    jedToken_userfunction,      /* JavaScript object functions, expression user functions */
    jedToken_namedconstant,     /* expression language only */
};

class JSCodeTokeniser : public juce::CodeTokeniser {
public:
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    /* The identifier's type, by the word lists (exposed for the tests). */
    static int identifierType(const juce::String &word);
};

class ExprCodeTokeniser : public juce::CodeTokeniser {
public:
    int readNextToken(juce::CodeDocument::Iterator &source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    static int identifierType(const juce::String &word);
    /* Adds name to the user-function list for a flag non-zero in its low
     * 32 bits, else to the core-function list; false when already listed. */
    static bool addFunctionName(const juce::String &name, long flag);
};

class VekLuaCodeTokeniser : public juce::LuaTokeniser {
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    /* The Lua lists are kept by the same rule; nothing reads them. */
    static bool addFunctionName(const juce::String &name, long flag);
};

class VekCPlusPlusCodeTokeniser : public juce::CPlusPlusCodeTokeniser {
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

/* A theme colour by name; transparent black for a name no colour file
 * defines. */
juce::Colour jed_theme_colour(const char *name);

/* The tokeniser for a syntax symbol, or null for plain text. */
std::unique_ptr<juce::CodeTokeniser> jed_make_tokeniser(symbol *syntax);

VEK_BEGIN_C
/* Registers a function name for colouring: ".js" (object functions for a
 * non-zero flag, else core functions), ".expr" (user, else core) and
 * ".lua"; any other syntax is ignored. A listed name is not added again. */
VEK_API void syntax_addtoken(symbol *syntax, const char *name, long flag);
VEK_END_C
#endif
