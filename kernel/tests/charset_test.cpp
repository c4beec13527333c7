/* Character sets: UTF-8 walking, validation, detection, conversion and the
 * charset_converter class. */
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CharsetUtf8, ByteLengthsAndSpace)
{
    // The length is read from the lead byte alone, not from what may be valid. 0xC0 gives 2 and
    // 0xF7 gives 4 although no valid UTF-8 starts with either. Continuation bytes and the
    // terminator give 0, and 0xF8 and 0xFF give 1.
    struct { unsigned char lead; long want; } cases[] = {
        {0x41, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4}, {0xF8, 1}, {0xFF, 1}, {0x80, 0}, {0xBF, 0}, {0x00, 0},
        {0xC0, 2}, {0xDF, 2}, {0xEF, 3}, {0xF7, 4}, {0x7F, 1},
    };
    for (auto &c : cases) {
        // Only the lead byte and a terminator are supplied, so the answer cannot depend on the
        // continuation bytes being there.
        char b[2] = {(char)c.lead, 0};
        EXPECT_EQ(charset_utf8_char_bytelength(b), c.want) << std::hex << (int)c.lead;
    }
    // Starting at -1 covers the value a signed char holding 0xFF takes. The (char)0xA0 below
    // becomes -96 where char is signed, which this loop does not reach.
    for (int c = -1; c < 256; c++)
        EXPECT_EQ(charset_isspace(c) != 0, c == 32 || (c >= 9 && c <= 13)) << c;
    EXPECT_FALSE(charset_isspace((char)0xA0)); // a signed high byte
}

TEST(CharsetUtf8, CountAndOffset)
{
    // The characters start at bytes 0, 1, 3, 6 and 10, with the terminator at 11. The pointer
    // offsets expected below come from these positions.
    const char *t = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5z"; // a é € 🎵 z
    long bytes = 0;
    EXPECT_EQ(charset_utf8_count(t, &bytes), 5);
    EXPECT_EQ(bytes, 11);
    // The literal is split because c and d are hex digits and would otherwise be taken into the
    // \x80 escape.
    EXPECT_EQ(charset_utf8_count("ab\x80" "cd", &bytes), 2); // stops at a continuation byte in lead position
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(charset_utf8_count("\xe2\x82", &bytes), 0); // cut short by the terminator
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(charset_utf8_count("", nullptr), 0);

    EXPECT_EQ(charset_utf8_offset(t, 0), t);
    EXPECT_EQ(charset_utf8_offset(t, 2), t + 3);
    EXPECT_EQ(charset_utf8_offset(t, 4), t + 10);
    EXPECT_EQ(charset_utf8_offset(t, 5), t + 11);
    // Asking for more characters than remain stops at the terminator and does not return null.
    // Null is kept for malformed text, as in the last check of this test.
    EXPECT_EQ(charset_utf8_offset(t, 50), t + 11); // the terminator
    const char *end = t + 11;
    // A negative count walks back from the given pointer over whole characters: -1 lands on z at
    // 10, -2 on the 4-byte character at 6, and -4 passes the one at 3 to reach 1.
    EXPECT_EQ(charset_utf8_offset(end, -1), t + 10);
    EXPECT_EQ(charset_utf8_offset(end, -2), t + 6);
    EXPECT_EQ(charset_utf8_offset(end, -4), t + 1);
    EXPECT_EQ(charset_utf8_offset("a\x80z", 1), nullptr);
}

TEST(CharsetUtf8, ALongTextIsCutBeforeACharacterNeverInsideOne)
{
    const std::string a62(62, 'a'), a63(63, 'a');
    // The size includes the terminator, so 64 leaves room for 63 bytes of text. With 61 letters
    // the 2-byte character ends exactly at 63 and is kept, while with 62 it would need 64 and is
    // dropped.
    struct Case {
        std::string text;
        long size;
        std::string want;
    } cases[] = {
        {"env", 64, "env"},
        {a63, 64, a63},                                       // 63 bytes fit a 64-byte field
        {a63 + "b", 64, a63},
        {a62 + "\xc3\xa9", 64, a62},                        // "é" would end at byte 64: left out whole
        {std::string(61, 'a') + "\xc3\xa9x", 64, std::string(61, 'a') + "\xc3\xa9"},
        {a62 + "\xf0\x9f\x8e\xb5", 64, a62},              // a 4-byte character across the end
        {"\xe2\x80\x89", 3, ""},                          // nothing fits
        {"abc", 1, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.text.size()) + " bytes into " + std::to_string(k.size));
        char field[64];
        // The nonzero fill makes a missing terminator show up as extra z characters instead of
        // passing on memory that happened to be zero.
        std::memset(field, 'z', sizeof field);
        EXPECT_EQ(charset_utf8_copy(field, k.text.c_str(), k.size), (long)k.want.size());
        EXPECT_EQ(std::string(field), k.want);
        long valid = 0;
        EXPECT_TRUE(charset_isvalidutf8(field, -1, &valid));
    }
    char field[4] = "xyz";
    // A null source counts as empty text: the result is 0, yet the terminator is still written
    // over the old contents.
    EXPECT_EQ(charset_utf8_copy(field, nullptr, 4), 0);
    EXPECT_STREQ(field, "");
}

TEST(CharsetUtf8, Validity)
{
    // A length of -1 means up to the terminator. With an explicit length only that many bytes are
    // judged, so "ok\xff" passes at 2 and the three-byte character fails at 2.
    struct { const char *t; long len; bool valid; } cases[] = {
        {"plain", -1, true},
        {"\xc3\xa9", -1, true},
        {"\xf4\x8f\xbf\xbf", -1, true},   // U+10FFFF
        {"\xc0\xaf", -1, false},          // overlong
        {"\xed\xa0\x80", -1, false},      // surrogate
        {"\xf4\x90\x80\x80", -1, false},  // above U+10FFFF
        {"\xe2\x82", -1, false},          // cut short
        {"\xe2\x82\xac", 2, false},       // cut by the length
        {"ok\xff", 2, true},
    };
    for (auto &c : cases)
        EXPECT_EQ(charset_isvalidutf8(c.t, c.len, nullptr) != 0, c.valid) << c.t;
    long at = 0;
    EXPECT_FALSE(charset_isvalidutf8("ab\xff", -1, &at));
    // The reported position is the count of good bytes before the first bad one: a and b take 0
    // and 1, so the bad byte is at 2.
    EXPECT_EQ(at, 2);
}

TEST(CharsetDetect, WhichEncoding)
{
    // It starts at -1 so that the 0 expected for text without a byte order mark proves the value
    // was really written.
    long bom = -1;
    EXPECT_EQ(charset_whichencoding("hello \xc3\xa9", -1, &bom), gensym("utf-8"));
    EXPECT_EQ(bom, 0);
    EXPECT_EQ(charset_whichencoding("\xef\xbb\xbfhi", -1, &bom), gensym("utf-8"));
    EXPECT_EQ(bom, 3);
    // The zero bytes inside the text would end a measured string early, so the length of 6 is
    // passed explicitly. It counts the two-byte mark and two 2-byte characters.
    const char be[] = "\xfe\xff\0h\0i";
    EXPECT_EQ(charset_whichencoding(be, 6, &bom), gensym("utf-16be"));
    EXPECT_EQ(bom, 2);
    const char le[] = "\xff\xfeh\0i\0";
    EXPECT_EQ(charset_whichencoding(le, 6, nullptr), gensym("utf-16le"));
    const char bin[] = "PK\x03\x04\0\0\x14\0";
    EXPECT_EQ(charset_whichencoding(bin, 8, nullptr), gensym("binary"));
    // 0x8E is a continuation byte with no lead before it, so the text cannot be UTF-8 and the
    // answer falls to macroman.
    EXPECT_EQ(charset_whichencoding("caf\x8e", -1, nullptr), gensym("macroman"));
    EXPECT_EQ(charset_whichencoding("text\0", 5, nullptr), gensym("utf-8")); // a trailing terminator
}

TEST(CharsetConvert, BetweenEncodings)
{
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_convert(gensym("utf-8"), "caf\xc3\xa9", -1, gensym("macroman"), &out, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(out, "caf\x8e");
    sysmem_freeptr(out);
    ASSERT_EQ(charset_convert(gensym("macroman"), "caf\x8e", 4, gensym("utf-8"), &out, &n), 0);
    EXPECT_STREQ(out, "caf\xc3\xa9");
    sysmem_freeptr(out);
    ASSERT_EQ(charset_convert(gensym("utf-8"), "h\xc3\xa9", 3, gensym("utf-16le"), &out, &n), 0);
    EXPECT_EQ(n, 4);
    // Six bytes are compared although n is 4: the extra two show that UTF-16 output ends in a
    // two-byte zero that the count leaves out. No byte order mark is added in front either.
    EXPECT_EQ(std::memcmp(out, "h\0\xe9\0\0\0", 6), 0);
    sysmem_freeptr(out);
    ASSERT_EQ(charset_convert(gensym("utf-8"), "", 0, gensym("iso-8859-1"), &out, &n), 0);
    EXPECT_EQ(n, 0);
    // Empty input still yields an allocated empty string, which the caller must free like any
    // other result.
    EXPECT_STREQ(out, "");
    sysmem_freeptr(out);
    // nothing the target cannot hold is substituted
    EXPECT_NE(charset_convert(gensym("utf-8"), "\xe2\x82\xac", 3, gensym("us-ascii"), &out, &n), 0);
    // Before the failing call this variable still held the pointer freed above, so null here shows
    // that a failure clears it and a caller cannot free it twice.
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(charset_convert(gensym("utf-8"), "\xff", 1, gensym("utf-16"), &out, &n), 0);
    EXPECT_NE(charset_convert(gensym("no-such-set"), "x", 1, gensym("utf-8"), &out, &n), 0);
    EXPECT_EQ(out, nullptr);

    char *mr = charset_utf8tomacroman("\xe2\x80\xa2", 3, &n); // bullet
    ASSERT_NE(mr, nullptr);
    // Without the cast a signed char would compare as a negative number and never equal 0xA5.
    EXPECT_EQ((unsigned char)mr[0], 0xA5);
    sysmem_freeptr(mr);
    EXPECT_EQ(charset_utf8tomacroman("\xf0\x9f\x8e\xb5", 4, &n), nullptr);
}

TEST(CharsetUrl, Encode)
{
    char buf[128];
    EXPECT_EQ(charset_urlencode("aZ9@`!$&*+,-./;=?_", buf), 0);
    EXPECT_STREQ(buf, "aZ9@`!$&*+,-./;=?_");
    // The percent sign is escaped as well, so text that is already encoded gets encoded again:
    // "%20" would become "%2520". Multi-byte characters are escaped byte by byte.
    EXPECT_EQ(charset_urlencode("a b#%\xc3\xa9~:", buf), 0);
    EXPECT_STREQ(buf, "a%20b%23%25%C3%A9%7E%3A");
    EXPECT_EQ(charset_urlencode(nullptr, buf), -1);
    EXPECT_EQ(charset_urlencode("x", nullptr), -1);
}

TEST(CharsetConverter, ClassByName)
{
    charset_initclass();
    charset_initclass(); // idempotent
    // object_new_imp: the variadic object_new reads ten words whatever was passed
    object *c = (object *)object_new_imp(gensym("nobox"), gensym("charset_converter"), gensym("iso-8859-1"),
                                         gensym("utf-8"), 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(object_classname(c), gensym("charset_converter"));
    char *out = nullptr;
    long n = 0;
    ASSERT_EQ(charset_convert_with(c, "\xe9t\xe9", 3, &out, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(out, "\xc3\xa9t\xc3\xa9");
    sysmem_freeptr(out);
    object_free(c);
    // An unknown encoding name makes the creation itself fail, so a converter that exists has both
    // of its encodings resolved.
    EXPECT_EQ(object_new_imp(gensym("nobox"), gensym("charset_converter"), gensym("bogus-set"), gensym("utf-8"), 0, 0,
                             0, 0, 0, 0, 0, 0),
              nullptr);
    EXPECT_NE(charset_convert_with(nullptr, "x", 1, &out, &n), 0);
}
