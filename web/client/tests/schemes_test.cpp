// The scheme URLs a page loads, with what reaches the patcher: the split at
// the first colon, the rest cut into typed atoms, the refusal of requests
// past the working limits, and the percent escapes of file URLs.
#include "web/client/schemes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The atoms with their types: "s:foo i:1 f:2.5".
std::string typed(const std::vector<atom> &atoms)
{
    // The type prefix tells the integer 1 ("i:1") from a symbol with the same text ("s:1"), which
    // the bare text would hide.
    std::string out;
    for (const atom &a : atoms) {
        if (!out.empty())
            out += ' ';
        char buf[64];
        switch (atom_gettype(&a)) {
        case ATOM_LONG: std::snprintf(buf, sizeof buf, "i:%lld", (long long)atom_getlong(&a)); out += buf; break;
        case ATOM_FLOAT: std::snprintf(buf, sizeof buf, "f:%g", atom_getfloat(&a)); out += buf; break;
        // Symbols bypass the 64-byte buffer, as their length is not bounded by it.
        case ATOM_SYM: out += std::string("s:") + atom_getsym(&a)->name; break;
        default: out += "?"; break;
        }
    }
    return out;
}

TEST(SchemeUrls, ReachThePatcherAsTypedAtoms)
{
    // A rest of no or one character is refused, while two characters ("ab", "x/") pass. A closing
    // slash adds no atom, but an empty piece in the middle becomes an empty symbol. A slash after
    // a backslash does not cut, and the backslash stays in the text. Only a whole number counts as
    // one: "1.2.3", "4-5", "-" and "." remain symbols.
    const struct {
        const char *url;
        bool passed;
        const char *scheme, *atoms;
    } cases[] = {
        {"vekmessage:foo/1/2.5/bar", true, "vekmessage", "s:foo i:1 f:2.5 s:bar"},
        {"vekmessage:x/", true, "vekmessage", "s:x"},
        {"vekmessage:a", false, "", ""},
        {"vekmessage:", false, "", ""},
        {"vekmessage:ab", true, "vekmessage", "s:ab"},
        {"vek:name/3", true, "vek", "s:name i:3"},
        {"vek:x:y", true, "vek", "s:x:y"},
        {"vekmessage:a\\/b", true, "vekmessage", "s:a\\/b"},
        {"vekmessage:-4/-2.5/1.2.3/4-5/-/./7", true, "vekmessage", "i:-4 f:-2.5 s:1.2.3 s:4-5 s:- s:. i:7"},
        {"vekmessage:a//b", true, "vekmessage", "s:a s: s:b"},
        {"vekmessage:hello%20world/x+y", true, "vekmessage", "s:hello world s:x y"},
        {"vekmessage://", true, "vekmessage", "s:/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        std::string scheme, rest;
        ASSERT_EQ(cweb_splitschemeurl(c.url, scheme, rest), c.passed);
        // After a refusal the two output strings are left unchecked.
        if (!c.passed)
            continue;
        EXPECT_EQ(scheme, c.scheme);
        std::vector<atom> atoms;
        ASSERT_TRUE(cweb_splitrest(rest, atoms));
        EXPECT_EQ(typed(atoms), c.atoms);
    }
    std::vector<atom> atoms;
    // Called directly, the splitter takes an empty rest and gives one empty symbol, though
    // cweb_splitschemeurl refuses "vekmessage:" before it gets that far.
    ASSERT_TRUE(cweb_splitrest("", atoms));
    EXPECT_EQ(typed(atoms), "s:");
}

TEST(SchemeUrls, RequestsPastTheLimitsAreRefusedWhole)
{
    // Both limits are inclusive: a piece of exactly this length passes, and one more "a" fails
    // wherever the piece stands.
    const std::string longest(kSchemePieceMax, 'a');
    // The text ends in a slash that opens no further piece, so it holds exactly kSchemePiecesMax
    // pieces. Adding "q" makes one too many.
    std::string many;
    for (size_t i = 0; i < kSchemePiecesMax; ++i)
        many += "p/";
    const struct {
        std::string rest;
        bool taken;
        size_t count;
    } cases[] = {
        {longest + "/b", true, 2},
        {longest + "a/b", false, 0},
        {"b/" + longest + "a", false, 0},
        {many, true, kSchemePiecesMax},
        {many + "q", false, 0},
        {many + "q/", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rest.size());
        // The three atoms put in beforehand must be gone afterwards: a count of 0 shows that a
        // refusal empties the vector, and 2 that success replaces its content.
        std::vector<atom> atoms(3);
        std::string why;
        EXPECT_EQ(cweb_splitrest(c.rest, atoms, &why), c.taken);
        EXPECT_EQ(atoms.size(), c.count);
        // The reason is filled exactly when the request is refused.
        EXPECT_EQ(why.empty(), c.taken);
    }
}

TEST(FileUrls, PercentEscapesBecomeBytesAndPlusStays)
{
    // Hex digits work in either case: %41, %62 and %2f give "A", "b" and "/". A percent sign
    // without two hex digits after it stays as it is. Unlike in scheme URLs, "+" does not become a
    // space.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"my%20page.html", "my page.html"},
        {"a+b.html", "a+b.html"},
        {"%41%62%2fc", "Ab/c"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"%C3%A9t%C3%A9.html", "\xC3\xA9t\xC3\xA9.html"},
        {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cweb_removeescapes(c.in), c.out) << c.in;
}

} // namespace
