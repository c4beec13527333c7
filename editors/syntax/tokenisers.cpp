/* The syntax tokenisers (see the header). */
#include "editors/syntax/tokenisers.h"

#include "ui/shellui/namedcolour.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

/* A word's length and first seven characters in one number: the linear
 * scan compares these, and the whole names only where they agree. */
uint64_t word_key(const juce::String &word)
{
    // The top byte holds the length, capped at 255, and the low byte of each of the first seven
    // characters fills bits 0 to 55, first character lowest. "if" gives 0x0200000000006669: length
    // 2, then 0x66 for f and 0x69 for i. Characters above 0xff lose their high bits, so two
    // different words can share a key even when they are short.
    uint64_t key = (uint64_t)std::min(word.length(), 255) << 56;
    auto p = word.getCharPointer();
    // The seventh character lands in bits 48 to 55, just below the length; an eighth would
    // overwrite it.
    for (int i = 0; i < 7 && !p.isEmpty(); ++i)
        key |= (uint64_t)(p.getAndAdvance() & 0xff) << (8 * i);
    return key;
}

/* A function-name list in the order of adding: appended to, never
 * cleared; a name is in it once (compared exactly, letter case counts).
 * Beside the names, their keys by length (only a name of a word's length
 * can equal it), scanned one by one in blocks the compiler can compare
 * side by side. */
class NameList {
public:
    bool add(const juce::String &name)
    {
        // The key is computed once and serves both the duplicate check and the stored entry.
        const uint64_t key = word_key(name);
        if (contains(name, key))
            return false;
        names_.add(name);
        Bucket &b = buckets_[bucket_of(name.length())];
        // keys and index grow together: entry i of one belongs to entry i of the other. The name
        // has to be in names_ already, because its position is read as size() - 1.
        b.keys.push_back(key);
        b.index.push_back(names_.size() - 1);
        return true;
    }
    bool contains(const juce::String &word, uint64_t key) const
    {
        // key must be word_key(word). It is passed in so that a caller looking in two lists
        // computes it only once.
        const Bucket &b = buckets_[bucket_of(word.length())];
        const size_t n = b.keys.size();
        const uint64_t *keys = b.keys.data();
        constexpr size_t block = 32;
        // With 70 names of one length the blocks are 0 to 31, 32 to 63 and 64 to 69; std::min
        // shortens the last one. An empty bucket skips the loop and gives false.
        for (size_t at = 0; at < n; at += block) {
            const size_t end = std::min(n, at + block);
            bool any = false;
            // There is no early exit here on purpose: a loop without branches is what lets the
            // compiler compare several keys at once.
            for (size_t i = at; i < end; ++i)
                any |= keys[i] == key;
            if (!any)
                continue;
            // A block with a hit is gone through again, now comparing the full names. "drawline1"
            // and "drawline2" have the same key, since they agree in length and in the first seven
            // characters, so the key alone proves nothing.
            for (size_t i = at; i < end; ++i)
                if (keys[i] == key && names_[b.index[i]] == word)
                    return true;
        }
        return false;
    }

private:
    struct Bucket {
        std::vector<uint64_t> keys;
        std::vector<int> index;
    };
    // Lengths 0 to 16 have a bucket each and everything longer shares bucket 17, which is why
    // buckets_ has 18 entries.
    static size_t bucket_of(int length) { return (size_t)std::min(std::max(length, 0), 17); }
    juce::StringArray names_;
    Bucket buckets_[18];
};

namespace JSTokeniser {
// These lists belong to the process, not to a tokeniser object: syntax_addtoken fills them and the
// static identifierType reads them, so one registration serves every editor of the language.
NameList coreFunctions, vekObjectFunctions;
}
namespace ExprTokeniser {
NameList coreFunctions, userFunctions;
}
namespace VekLuaTokeniser {
NameList coreFunctions, userFunctions;
}

// Only the low 32 bits count. Where long has 64 bits, 0x100000000 is taken as zero, while -1 is
// taken as set.
bool flag_set(long flag) { return (uint32_t)(uint64_t)flag != 0; }

bool add_name(NameList &list, const juce::String &name) { return list.add(name); }

/* A word list by length (2 to 6, then "7 to 16" in one list). */
struct Words {
    const char *const *byLength[6];   /* index n - 2 for n = 2..6, 5 for longer */
};

bool in_words(const Words &w, const juce::String &word)
{
    const int n = word.length();
    // This check also guards the index below: a length of 0 or 1 would give a negative one.
    if (n < 2 || n > 16)
        return false;
    // Length 2 picks list 0, length 6 picks list 4, and 7 to 16 all pick list 5.
    const char *const *list = w.byLength[n <= 6 ? n - 2 : 5];
    // The null pointer at the end of each list stops the loop, so a list without it would be read
    // past its end. The comparison is exact: "If" is not a keyword.
    for (; *list; ++list)
        if (word == *list)
            return true;
    return false;
}

// In the lists for 2 to 6 characters each word must have exactly the list's length. A word put in
// the wrong list is never found, because in_words looks only in the list picked by length.
const char *const js2[] = {"if", "do", "or", "in", nullptr};
const char *const js3[] = {"for", "int", "new", "try", "xor", "and", "var", "not", nullptr};
const char *const js4[] = {"void", "this", "true", "with", "else", "null", "enum", "case", "goto", nullptr};
const char *const js5[] = {"while", "bitor", "break", "catch", "class", "compl", "const", "false", "throw", "final",
                           "or_eq", nullptr};
const char *const js6[] = {"return", "typeof", "and_eq", "bitand", "delete", "double", "extern", "friend",
                           "inline", "not_eq", "public", "sizeof", "static", "switch", "xor_eq", nullptr};
const char *const js7[] = {"continue", "default", "instanceof", "private", "protected", "function", "volatile",
                           nullptr};
const Words k_js = {{js2, js3, js4, js5, js6, js7}};

const char *const ex2[] = {"if", "do", "or", "in", nullptr};
const char *const ex3[] = {"for", "xor", "and", "not", "out", "in1", "in2", "in3", "in4", "in5", "in6", "in7",
                           "in8", "in9", nullptr};
const char *const ex4[] = {"else", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8", "out9",
                           "in10", "in11", "in12", "in13", "in14", "in15", "in16", "in17", "in18", "in19", nullptr};
const char *const ex5[] = {"out10", "out11", "out12", "out13", "out14", "out15", "out16", "out17", "out18", "out19",
                           "while", "break", nullptr};
const char *const ex6[] = {"return", nullptr};
const char *const ex7[] = {"continue", nullptr};
const Words k_expr = {{ex2, ex3, ex4, ex5, ex6, ex7}};

// Each constant is listed in all lower and all upper case; a mixed form such as "Pi" does not
// match.
const char *const k_constants[] = {"pi", "twopi", "halfpi", "invpi", "degtorad", "radtodeg", "e", "ln2", "ln10",
                                   "log10e", "log2e", "sqrt2", "sqrt1_2", "PI", "TWOPI", "HALFPI", "INVPI",
                                   "DEGTORAD", "RADTODEG", "E", "LN2", "LN10", "LOG10E", "LOG2E", "SQRT2", "SQRT1_2",
                                   nullptr};

bool named_constant(const juce::String &word)
{
    // The longest names, "degtorad" and "radtodeg", have 8 characters. Raise this limit when
    // adding a longer one.
    if (word.length() > 8)
        return false;
    for (const char *const *c = k_constants; *c; ++c)
        if (word == *c)
            return true;
    return false;
}

using Cpp = juce::CppTokeniserFunctions;

/* The scanner both of this system's languages share; classify gives an
 * identifier's type. */
template <typename Classify>
int read_token(juce::CodeDocument::Iterator &source, Classify classify)
{
    // Past the whitespace, each path below consumes at least one character unless the text has
    // ended, so a caller that loops over the tokens keeps moving forward.
    source.skipWhitespace();
    const juce::juce_wchar first = source.peekNextChar();
    auto number = [&source]() {
        // parseNumber puts the iterator back where it was when it finds no number, so after an
        // error the caller still stands on the same character.
        const int t = Cpp::parseNumber(source);
        return t == juce::CPlusPlusCodeTokeniser::tokenType_float     ? (int)jedToken_float
               : t == juce::CPlusPlusCodeTokeniser::tokenType_integer ? (int)jedToken_integer
                                                                       : (int)jedToken_error;
    };
    switch (first) {
    case 0:
        /* the end, or a stray NUL, which is passed over */
        if (!source.isEOF())
            source.skip();
        return jedToken_error;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    case '.': {
        const int t = number();
        // Nothing was consumed, so one character is skipped here. The dot in "a.b" becomes
        // punctuation this way, while ".5" has already been returned as a float.
        if (t == jedToken_error) {
            source.skip();
            if (first == '.')
                return jedToken_punctuation;
        }
        return t;
    }
    case ',': case ';': case ':':
        source.skip();
        return jedToken_punctuation;
    case '(': case ')': case '{': case '}': case '[': case ']':
        source.skip();
        return jedToken_bracket;
    case '"': case '\'':
        Cpp::skipQuotedString(source);
        return jedToken_string;
    case '+':
        source.skip();
        Cpp::skipIfNextCharMatches(source, '+', '=');
        return jedToken_operator;
    case '-': {
        source.skip();
        // The minus is taken into a number that follows directly: "-5" is one integer token, and
        // "x-1" gives the identifier x and the integer -1. In "- 5" the space stops parseNumber,
        // and the minus is an operator.
        const int t = number();
        if (t == jedToken_error) {
            Cpp::skipIfNextCharMatches(source, '-', '=');
            return jedToken_operator;
        }
        return t;
    }
    case '*': case '%': case '=': case '!':
        source.skip();
        Cpp::skipIfNextCharMatches(source, '=');
        return jedToken_operator;
    case '/': {
        source.skip();
        const juce::juce_wchar next = source.peekNextChar();
        if (next == '/') {
            source.skipToEndOfLine();
            return jedToken_comment;
        }
        if (next == '*') {
            source.skip();
            Cpp::skipComment(source);
            return jedToken_comment;
        }
        if (next == '=')
            source.skip();
        return jedToken_operator;
    }
    case '?': case '~':
        source.skip();
        return jedToken_operator;
    case '<': case '>': case '|': case '&': case '^':
        source.skip();
        // The character may be doubled and then followed by an equals sign: "<", "<<", "<=" and
        // "<<=" are one token each, whereas ">>>" becomes ">>" and ">".
        Cpp::skipIfNextCharMatches(source, first);
        Cpp::skipIfNextCharMatches(source, '=');
        return jedToken_operator;
    default:
        break;
    }
    if (Cpp::isIdentifierStart(first)) {
        /* Only words of at most 16 characters are ever looked up. */
        juce::juce_wchar word[17];
        int n = 0;
        // The word is consumed to its end even when it is too long to look up; otherwise its tail
        // would come back as a separate token. n counts all characters but only 17 are stored: a
        // 20-character name leaves n at 20 and returns as a plain identifier.
        while (Cpp::isIdentifierBody(source.peekNextChar())) {
            const juce::juce_wchar c = source.nextChar();
            if (n < 17)
                word[n] = c;
            ++n;
        }
        if (n > 16)
            return jedToken_identifier;
        juce::String text;
        // A character takes at most 4 bytes in UTF-8, plus one for the terminator, so 16
        // characters need 65 bytes and the appends below need not reallocate.
        text.preallocateBytes((size_t)n * 4 + 1);
        for (int i = 0; i < n; ++i)
            text += word[i];
        return classify(text);
    }
    // Any other character, such as "#", is an error token of one character.
    source.skip();
    return jedToken_error;
}

juce::CodeEditorComponent::ColourScheme scheme_of(const char *const (*entries)[2], int count)
{
    juce::CodeEditorComponent::ColourScheme cs;
    // The editor finds a token's colour by using its type as an index into the scheme, so the
    // order of entries must match the token numbers. The colours are looked up now and stored as
    // values; a theme change shows only in a scheme built afterwards.
    for (int i = 0; i < count; ++i)
        cs.set(entries[i][0], jed_theme_colour(entries[i][1]));
    return cs;
}

/* The Lua and C++ schemes: JUCE's token order. */
const char *const k_juceScheme[][2] = {
    {"Error", "jed_expr_error"},           {"Comment", "jed_expr_comment"},  {"Keyword", "jed_expr_keyword"},
    {"Operator", "jed_expr_operator"},     {"Identifier", "jed_expr_identifier"},
    {"Integer", "jed_expr_integer"},       {"Float", "jed_expr_float"},      {"String", "jed_expr_string"},
    {"Bracket", "jed_expr_bracket"},       {"Punctuation", "jed_expr_punctuation"},
    {"Preprocessor", "jed_cpp_preprocessor"},
};

} // namespace

int JSCodeTokeniser::identifierType(const juce::String &word)
{
    const int n = word.length();
    if (n < 2 || n > 16)
        return jedToken_identifier;
    // The first match wins: a registered name that is also a keyword stays a keyword, and one in
    // both lists is coloured as a core function.
    if (in_words(k_js, word))
        return jedToken_keyword;
    const uint64_t key = word_key(word);
    if (JSTokeniser::coreFunctions.contains(word, key))
        return jedToken_corefunction;
    if (JSTokeniser::vekObjectFunctions.contains(word, key))
        return jedToken_userfunction;
    return jedToken_identifier;
}

int JSCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    return read_token(source, identifierType);
}

juce::CodeEditorComponent::ColourScheme JSCodeTokeniser::getDefaultColourScheme()
{
    // The order is that of JedTokenType, 0 to 11. A new token type needs its entry at the same
    // position here, and the count below raised.
    static const char *const entries[][2] = {
        {"Error", "jed_js_error"},           {"Comment", "jed_js_comment"},
        {"Keyword", "jed_js_keyword"},       {"Identifier", "jed_js_identifier"},
        {"Integer", "jed_js_integer"},       {"Float", "jed_js_float"},
        {"String", "jed_js_string"},         {"Operator", "jed_js_operator"},
        {"Bracket", "jed_js_bracket"},       {"Punctuation", "jed_js_punctuation"},
        {"JS Core Function", "jed_js_corefunction"}, {"Vek JS Object Function", "jed_js_vekfunction"},
    };
    return scheme_of(entries, 12);
}

int ExprCodeTokeniser::identifierType(const juce::String &word)
{
    const int n = word.length();
    // One-letter words are handled first because "e" and "E" are constants, while the keyword
    // lists begin at two characters.
    if (n < 2)
        return named_constant(word) ? jedToken_namedconstant : jedToken_identifier;
    if (n > 16)
        return jedToken_identifier;
    if (in_words(k_expr, word))
        return jedToken_keyword;
    if (named_constant(word))
        return jedToken_namedconstant;
    const uint64_t key = word_key(word);
    if (ExprTokeniser::coreFunctions.contains(word, key))
        return jedToken_corefunction;
    if (ExprTokeniser::userFunctions.contains(word, key))
        return jedToken_userfunction;
    return jedToken_identifier;
}

int ExprCodeTokeniser::readNextToken(juce::CodeDocument::Iterator &source)
{
    return read_token(source, identifierType);
}

juce::CodeEditorComponent::ColourScheme ExprCodeTokeniser::getDefaultColourScheme()
{
    // The first ten entries follow the shared token types; the last is number 12,
    // jedToken_namedconstant.
    static const char *const entries[][2] = {
        {"Error", "jed_expr_error"},         {"Comment", "jed_expr_comment"},
        {"Keyword", "jed_expr_keyword"},     {"Identifier", "jed_expr_identifier"},
        {"Integer", "jed_expr_integer"},     {"Float", "jed_expr_float"},
        {"String", "jed_expr_string"},       {"Operator", "jed_expr_operator"},
        {"Bracket", "jed_expr_bracket"},     {"Punctuation", "jed_expr_punctuation"},
        {"Expr Core Function", "jed_expr_corefunction"}, {"Expr User Function", "jed_expr_userfunction"},
        {"Expr Named Constant", "jed_expr_namedconstant"},
    };
    return scheme_of(entries, 13);
}

bool ExprCodeTokeniser::addFunctionName(const juce::String &name, long flag)
{
    return add_name(flag_set(flag) ? ExprTokeniser::userFunctions : ExprTokeniser::coreFunctions, name);
}

juce::CodeEditorComponent::ColourScheme VekLuaCodeTokeniser::getDefaultColourScheme()
{
    // The first ten entries only: the eleventh, for the preprocessor, is used by the C++ scheme
    // alone.
    return scheme_of(k_juceScheme, 10);
}

bool VekLuaCodeTokeniser::addFunctionName(const juce::String &name, long flag)
{
    return add_name(flag_set(flag) ? VekLuaTokeniser::userFunctions : VekLuaTokeniser::coreFunctions, name);
}

juce::CodeEditorComponent::ColourScheme VekCPlusPlusCodeTokeniser::getDefaultColourScheme()
{
    return scheme_of(k_juceScheme, 11);
}

juce::Colour jed_theme_colour(const char *name)
{
    // This preset is what the caller gets when the lookup leaves c untouched.
    juce::Colour c = juce::Colours::transparentBlack;
    vek_named_colour(gensym(name), c);
    return c;
}

std::unique_ptr<juce::CodeTokeniser> jed_make_tokeniser(symbol *syntax)
{
    // Symbols are compared by pointer, and a null symbol falls through to the null result. The
    // expression language is ".oruexpr" here but ".expr" in syntax_addtoken.
    if (syntax == VEK_SYM(".cpp"))
        return std::make_unique<VekCPlusPlusCodeTokeniser>();
    if (syntax == VEK_SYM(".js"))
        return std::make_unique<JSCodeTokeniser>();
    if (syntax == VEK_SYM(".oruexpr"))
        return std::make_unique<ExprCodeTokeniser>();
    if (syntax == VEK_SYM(".lua"))
        return std::make_unique<VekLuaCodeTokeniser>();
    return nullptr;
}

VEK_BEGIN_C

void syntax_addtoken(symbol *syntax, const char *name, long flag)
{
    if (!syntax || !name)
        return;
    // The name is decoded from UTF-8, so its length counts characters, as the scanner's does.
    const juce::String n = juce::String::fromUTF8(name);
    // Whether the name was new is not reported: the results of all three branches are dropped.
    if (syntax == VEK_SYM(".js"))
        add_name(flag_set(flag) ? JSTokeniser::vekObjectFunctions : JSTokeniser::coreFunctions, n);
    else if (syntax == VEK_SYM(".expr"))
        ExprCodeTokeniser::addFunctionName(n, flag);
    else if (syntax == VEK_SYM(".lua"))
        VekLuaCodeTokeniser::addFunctionName(n, flag);
}

VEK_END_C
