/*
 * Turns the URL of a page's request into atoms and keeps no state between calls. A scheme URL is
 * first split at its colon; the rest is then cut into pieces, and each piece is decoded and given
 * to cweb_makeatom. The removal of percent escapes at the end works on its own and takes no part
 * in that path.
 */
#include "web/client/schemes.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

bool cweb_splitschemeurl(const std::string &url, std::string &scheme, std::string &rest)
{
    // The colon is inside the string, so the subtraction cannot wrap: "vek:ab" leaves 2 and
    // passes, "vek:a" leaves 1 and is refused with both outputs untouched.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || url.size() - colon - 1 < 2)
        return false;
    scheme = url.substr(0, colon);
    rest = url.substr(colon + 1);
    return true;
}

atom cweb_makeatom(const std::string &piece)
{
    atom a;
    // A single character has to be a digit, which keeps a lone "-" or "." a symbol.
    bool number = !piece.empty() && !(piece.size() == 1 && !isdigit((unsigned char)piece[0]));
    bool dot = false;
    for (size_t i = 0; number && i < piece.size(); ++i) {
        const char c = piece[i];
        // Only the first dot is taken here; a second one falls to the next test and makes "1.2.3"
        // a symbol.
        if (c == '.' && !dot)
            dot = true;
        else if (!(isdigit((unsigned char)c) || (c == '-' && i == 0)))
            number = false;
    }
    if (!number)
        atom_setsym(&a, gensym(piece.c_str()));
    else if (dot)
        atom_setfloat(&a, atof(piece.c_str()));
    else
        atom_setlong(&a, atol(piece.c_str()));
    return a;
}

bool cweb_splitrest(const std::string &rest, std::vector<atom> &out, std::string *why)
{
    out.clear();
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A "/" at the very start is kept as text, so "//a" gives "/" and "a", while "a//b" gives
        // an empty piece in the middle. The "\" before an uncut "/" stays in the piece.
        if (rest[i] == '/' && i > 0 && rest[i - 1] != '\\') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += rest[i];
        }
        // The length is counted before decoding, so an escape such as "%20" counts as three bytes.
        if (piece.size() > kSchemePieceMax || pieces.size() > kSchemePiecesMax) {
            if (why)
                *why = piece.size() > kSchemePieceMax ? "a piece longer than 1023 bytes" : "more than 1024 pieces";
            return false;
        }
    }
    if (!piece.empty() || pieces.empty())
        pieces.push_back(piece);
    // The last piece is added after the loop, so the count has to be checked once more.
    if (pieces.size() > kSchemePiecesMax) {
        if (why)
            *why = "more than 1024 pieces";
        return false;
    }
    out.reserve(pieces.size());
    // Decoding comes after the cutting, so a "%2F" becomes a slash inside its piece and does not
    // split it.
    for (const std::string &p : pieces)
        out.push_back(cweb_makeatom(juce::URL::removeEscapeChars(juce::String::fromUTF8(p.c_str())).toStdString()));
    return true;
}

std::string cweb_removeescapes(const std::string &text)
{
    if (text.find('%') == std::string::npos)
        return text;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Decoded bytes are not looked at again: "%2541" becomes "%41", not "A". A "%" with fewer
        // than two characters after it is copied.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
