/* Quoting, bounded copies and the small text utilities. */
#include "kernel/vek.h"
#include "tests/support/counted.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

TEST(TextQuote, Quotestring)
{
    struct { const char *in, *want; } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a b", "\"a b\""},
        {"tab\there", "\"tab\there\""},
        {"cr\r", "\"cr\r\""},
        {"\"already quoted\"", "\"already quoted\""},
        {"\"", "\""}, // one character is not "quoted", and holds no blank
        {"a,b", "a,b"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(quotestring(c.in), c.want) << c.in;
    const char *plain = "noblank";
    EXPECT_EQ(quotestring(plain), plain); // the text itself, not a copy

    // only the first 2045 characters are looked at, and the copy fits 2048
    std::string late(2045, 'x');
    late += " y";
    EXPECT_EQ(quotestring(late.c_str()), late.c_str());
    std::string early = "x " + std::string(3000, 'y');
    const char *q = quotestring(early.c_str());
    EXPECT_EQ(std::strlen(q), 2047u);
    EXPECT_EQ(q[0], '"');
    EXPECT_EQ(q[2046], '"');

    // the shared buffer is per thread
    const char *mine = quotestring("main thread");
    std::thread([] { quotestring("other thread"); }).join();
    EXPECT_STREQ(mine, "\"main thread\"");
}

TEST(TextQuote, MayquoteAndCopy)
{
    EXPECT_STREQ(mayquote("abc"), "abc");
    EXPECT_STREQ(mayquote("a b"), "\"a b\"");
    EXPECT_STREQ(mayquote("a;b"), "\"a;b\"");
    EXPECT_STREQ(mayquote("\"a b\""), "\"a b\"");
    EXPECT_STREQ(mayquote("say \"x\" y"), "\"say \\\"x\\\" y\"");

    struct { const char *in; long numeric, clearer; const char *want; } cases[] = {
        {"abc", 0, 0, "abc"},
        {"a b", 0, 0, "\"a b\""},
        {"a\nb", 0, 0, "\"a\nb\""},
        {"a\vb", 0, 0, "\"a\vb\""},
        {"a\fb", 0, 0, "\"a\fb\""},
        {"12", 1, 0, "\"12\""},
        {"\"q\"", 0, 0, "\"q\""},
        {"\"q\"", 0, 1, "\\\"q\\\""},
        {"\"a b\"", 0, 0, "\"a b\""},
        {"\"a b\"", 0, 1, "\"\\\"a b\\\"\""},
    };
    char buf[2048];
    for (auto &c : cases) {
        quotestring_copy(c.in, buf, c.numeric, c.clearer);
        EXPECT_STREQ(buf, c.want) << c.in;
    }
    std::string big(5000, 'z');
    big[1] = ' ';
    quotestring_copy(big.c_str(), buf, 0, 0);
    EXPECT_EQ(std::strlen(buf), 2047u);
    EXPECT_EQ(buf[2046], '"');
}

TEST(TextNumeric, Table)
{
    const char *yes[] = {"0", "12", "-3", "1.", ".5", "-0.25", "1e5", "2.5E-3", "-1.e+2"};
    const char *no[] = {"", "+4", "-", ".", "e5", "1e", "1e+", "12a", "0x10", "inf", "nan", " 1", "1 ", "1.2.3", "--1"};
    for (auto t : yes)
        EXPECT_EQ(text_is_numeric(t), 1) << t;
    for (auto t : no)
        EXPECT_EQ(text_is_numeric(t), 0) << t;
    EXPECT_EQ(text_is_numeric(nullptr), 0);
}

TEST(TextBounded, CopiesAppendsAndFormats)
{
    char b[6];
    strncpy_zero(b, "abcdefgh", sizeof b);
    EXPECT_STREQ(b, "abcde");
    strncpy_zero(b, "ab", sizeof b);
    EXPECT_STREQ(b, "ab");
    strncat_zero(b, "cdefg", sizeof b);
    EXPECT_STREQ(b, "abcde");
    strncat_zero(b, "x", sizeof b);
    EXPECT_STREQ(b, "abcde");
    strncpy_zero(b, nullptr, sizeof b);
    EXPECT_STREQ(b, "");
    b[0] = 'q';
    strncpy_zero(b, "zz", 0); // no room: untouched
    EXPECT_EQ(b[0], 'q');
    EXPECT_EQ(snprintf_zero(b, sizeof b, "%d-%s", 12, "long text"), 5);
    EXPECT_STREQ(b, "12-lo");
    EXPECT_EQ(snprintf_zero(b, sizeof b, "%d", 7), 1);
    EXPECT_STREQ(b, "7");
}

TEST(TextSmall, CaseTypesBracketsAndSql)
{
    char t[] = "Hello, w\xc3\xb6rld 9";
    upper_string(t);
    EXPECT_STREQ(t, "HELLO, W\xc3\xb6RLD 9");
    EXPECT_STREQ(OSTypeString(VEK_FOURCC('T', 'E', 'X', 'T')), "TEXT");
    EXPECT_STREQ(OSTypeString(VEK_FOURCC('v', 'k', '@', 'c')), "vk@c");

    unsigned char p[256];
    char c[256];
    ctopcpy(p, "pascal");
    EXPECT_EQ(p[0], 6);
    EXPECT_EQ(std::memcmp(p + 1, "pascal", 6), 0);
    ptoccpy(c, p);
    EXPECT_STREQ(c, "pascal");
    std::string longer(300, 'l');
    ctopcpy(p, longer.c_str());
    EXPECT_EQ(p[0], 255);

    struct { const char *in, *want; } brackets[] = {
        {"[abc]", "abc"}, {"[[x]]", "[x]"}, {"[]", ""}, {"[abc", "[abc"}, {"abc]", "abc]"}, {"]", "]"}};
    for (auto &b : brackets) {
        char buf[16];
        std::strcpy(buf, b.in);
        debracket(buf);
        EXPECT_STREQ(buf, b.want) << b.in;
    }

    char *sql = sqlstring_escape("a_b%c'd");
    EXPECT_STREQ(sql, "a[_]b[%]c'd");
    sysmem_freeptr(sql);
}

TEST(TextSmall, ClassnameCompare)
{
    counted *c = counted_new();
    EXPECT_EQ(object_classname_compare(c, gensym("test_counted")), 1);
    EXPECT_EQ(object_classname_compare(c, gensym("other")), 0);
    EXPECT_EQ(object_classname_compare(c, nullptr), 0);
    EXPECT_EQ(object_classname_compare(nullptr, gensym("")), 1);
    EXPECT_EQ(object_classname_compare(nullptr, gensym("x")), 0);
    object_free(c);
}

TEST(TextUnicode, Utf16RoundTripAndConform)
{
    const char *utf8 = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"; // A é € 🎵
    long n = 0;
    unsigned short *u = UTF8ToUnicode(utf8, &n);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(n, 5); // the last is a surrogate pair
    EXPECT_EQ(u[1], 0xE9);
    EXPECT_EQ(u[5], 0);
    char *back = UnicodeToUTF8(u, n);
    EXPECT_STREQ(back, utf8);
    sysmem_freeptr(back);
    sysmem_freeptr(u);
    unsigned short lone[] = {0xD800, 'x'};
    EXPECT_EQ(UnicodeToUTF8(lone, 2), nullptr);
    EXPECT_EQ(UTF8ToUnicode("\xff", &n), nullptr);

    char *out = nullptr;
    long outlen = 0;
    EXPECT_EQ(vekstring_conform("plain ascii", -1, &out, &outlen), 0);
    EXPECT_EQ(out, nullptr);
    // decomposed e + combining acute becomes the composed character
    ASSERT_EQ(vekstring_conform("e\xcc\x81", 3, &out, &outlen), 1);
    EXPECT_STREQ(out, "\xc3\xa9");
    EXPECT_EQ(outlen, 2);
    sysmem_freeptr(out);
    // bytes that are no UTF-8 read as Mac Roman (0x8E is e acute there)
    ASSERT_EQ(vekstring_conform("caf\x8e", 4, &out, &outlen), 1);
    EXPECT_STREQ(out, "caf\xc3\xa9");
    sysmem_freeptr(out);
}
