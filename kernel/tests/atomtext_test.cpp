/* The text form of atoms: every flag, objects, caller buffers, and reading
 * the default form back. */
#include "kernel/vek.h"
#include "tests/support/counted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// L, F, S and O use the library's setters. T writes the type and the word directly, which serves
// kinds such as ATOM_SEMI and also a type number, 99, that the converter is expected to call
// unknown.
atom L(t_atom_long v) { atom a; atom_setlong(&a, v); return a; }
atom F(double v) { atom a; atom_setfloat(&a, v); return a; }
atom S(const char *t) { atom a; atom_setsym(&a, gensym(t)); return a; }
atom O(void *o) { atom a; atom_setobj(&a, o); return a; }
atom T(short type, t_atom_long v = 0) { atom a; a.a_type = type; a.a_w.w_long = v; return a; }

std::string text(std::vector<atom> atoms, long flags = 0)
{
    long size = 0;
    char *t = nullptr;
    EXPECT_EQ(atom_gettext((long)atoms.size(), atoms.data(), &size, &t, flags), 0);
    if (!t)
        return "<null>";
    std::string s = t;
    EXPECT_EQ(size, (long)s.size() + 1);
    sysmem_freeptr(t);
    return s;
}

} // namespace

TEST(AtomGettext, NumbersAndSeparators)
{
    // A whole float keeps its point, so 1.0 is written "1." and cannot be read back as the integer
    // 1. Exponents begin between 1e15 and 1e16. Flag 0x20 gives twelve places, 0x40 two, and 0x10
    // keeps trailing zeros, so 0.5 under 0x50 (0x40 with 0x10) is "0.50". Flag 8 puts commas
    // between atoms.
    struct { std::vector<atom> atoms; long flags; const char *want; } cases[] = {
        {{L(1), F(2.5), S("abc")}, 0, "1 2.5 abc"},
        {{L(-9223372036854775807L - 1)}, 0, "-9223372036854775808"},
        {{F(1.0)}, 0, "1."},
        {{F(0.5)}, 0, "0.5"},
        {{F(0.0)}, 0, "0."},
        {{F(-3.25)}, 0, "-3.25"},
        {{F(123456.0)}, 0, "123456."},
        {{F(1e15)}, 0, "1000000000000000."},
        {{F(1e16)}, 0, "1.e+16"},
        {{F(-2.5e20)}, 0, "-2.5e+20"},
        {{F(1.0 / 3)}, 0, "0.333333"},
        {{F(1.0 / 3)}, 0x20, "0.333333333333"},
        {{F(1.0 / 3)}, 0x40, "0.33"},
        {{F(0.5)}, 0x40, "0.5"},
        {{F(2.0)}, 0x41, "2."},
        {{F(1.0)}, 0x10, "1.000000"},
        {{F(0.5)}, 0x50, "0.50"},
        {{F(1.0 / 3)}, 1, "0.333333"},
        {{L(1), L(2), S("x")}, 8, "1, 2, x"},
        {{T(ATOM_SEMI), T(ATOM_COMMA), T(ATOM_DOLLAR, 3)}, 0, "; , $3"},
        {{T(ATOM_NOTHING)}, 0, "<unknown>"},
        {{T(99)}, 0, "<unknown>"},
        {{}, 0, ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(text(c.atoms, c.flags), c.want) << c.want << " flags " << c.flags;
    // A dollar symbol atom is written as it stands, while an ordinary symbol spelled "$1" comes
    // out as "\$1". The backslash is what tells the two apart in the text.
    atom ds = T(ATOM_DOLLSYM);
    ds.a_w.w_sym = gensym("$2-x");
    EXPECT_EQ(text({ds}), "$2-x");
}

TEST(AtomGettext, SymbolQuotingAndEscaping)
{
    // By default a blank makes the symbol quoted, while a comma, semicolon, backslash or quote
    // gets its own backslash. A dollar is escaped only in front and before a digit: "$1" changes,
    // "a$1" and "$abc" do not. Flag 0x200 quotes what would read as a number. 386 is 0x100, 0x80
    // and 2 together and gives the 0x80 results.
    struct { const char *sym; long flags; const char *want; } cases[] = {
        {"plain", 0, "plain"},
        {"a b", 0, "\"a b\""},
        {"a\tb", 0, "\"a\tb\""},
        {"\"abc\"", 0, "\\\"abc\\\""},          // quotes of a quoted symbol escaped
        {"\"a b\"", 0, "\"\\\"a b\\\"\""},
        {"say \"hi\" now", 0, "\"say \\\"hi\\\" now\""},
        {"a,b", 0, "a\\,b"},
        {"a;b", 0, "a\\;b"},
        {"a\\b", 0, "a\\\\b"},
        {"$1", 0, "\\$1"},
        {"a$1", 0, "a$1"},
        {"$abc", 0, "$abc"},
        {"12", 0, "12"},
        {"12", 0x200, "\"12\""},
        {"-1.5e3", 0x200, "\"-1.5e3\""},
        {"12a", 0x200, "12a"},
        {"", 0, ""},
        // 2: never quoted, nothing escaped
        {"a b", 2, "a b"},
        {"a,b", 2, "a,b"},
        // 4: every symbol quoted, " and \ escaped
        {"abc", 4, "\"abc\""},
        {"a\"b\\c", 4, "\"a\\\"b\\\\c\""},
        {"", 4, "\"\""},
        // 0x80: quote symbols holding a blank, escape nothing
        {"a b", 0x80, "\"a b\""},
        {"a,b\\", 0x80, "a,b\\"},
        {"\"x y\"", 0x80, "\"x y\""},
        {"a b", 386, "\"a b\""},
        {"a,b", 386, "a,b"},
    };
    for (auto &c : cases)
        EXPECT_EQ(text({S(c.sym)}, c.flags), c.want) << "[" << c.sym << "] flags " << c.flags;
    EXPECT_EQ(text({L(1), S("a b"), L(2)}, 8), "1, \"a b\", 2");
}

TEST(AtomGettext, Objects)
{
    _string *str = string_new("some \"text\"");
    _atomarray *arr = atomarray_new(0, nullptr);
    atom inner[] = {L(1), S("x y")};
    atomarray_appendatoms(arr, 2, inner);
    counted *c = counted_new();
    // The header is filled by hand and does not come from the library; like a null pointer, it
    // must give the placeholder text.
    struct { object ob; } fake = {{nullptr, 0x1234, nullptr, nullptr, nullptr, 0, 0}};
    EXPECT_EQ(text({O(str)}), "some \"text\"");
    EXPECT_EQ(text({O(arr)}), "1 \"x y\"");
    EXPECT_EQ(text({O(c)}), "test_counted");
    EXPECT_EQ(text({O(&fake)}), "<nogood_object>");
    EXPECT_EQ(text({O(nullptr)}), "<nogood_object>");
    object_free(str);
    object_free(arr);
    object_free(c);
}

TEST(AtomGettext, CallerBufferAndErrors)
{
    atom av[] = {L(1), L(2), L(3), L(4), L(5)};
    // Eight bytes hold seven characters and the closing zero, so "1 2 3 4" fits exactly and the
    // fifth atom is cut. t still equals buf: a text pointer that is set on entry is used as the
    // caller's room.
    char buf[8] = "zzzzzzz";
    long size = sizeof buf;
    char *t = buf;
    EXPECT_EQ(atom_gettext(5, av, &size, &t, 0), 0);
    EXPECT_EQ(t, buf);
    EXPECT_STREQ(buf, "1 2 3 4");
    EXPECT_EQ(atom_gettext(1, nullptr, &size, &t, 0), -1);
    EXPECT_NE(atom_gettext(1, av, nullptr, &t, 0), 0);

    char one[32];
    atom s = S("a b");
    atom_string(&s, one, sizeof one);
    EXPECT_STREQ(one, "a b");
    atom f = F(0.25);
    atom_string(&f, one, sizeof one);
    EXPECT_STREQ(one, "0.25");
    // Room for 3 leaves two characters and the zero, so "0.25" is cut to "0.".
    atom_string(&f, one, 3);
    EXPECT_STREQ(one, "0.");
}

TEST(AtomText, TotextAndBack)
{
    char buf[256];
    atom av[] = {L(3), F(1.5), S("word"), T(ATOM_SEMI)};
    // This form writes six places, so 1.5 becomes "1.500000" where atom_gettext would give "1.5".
    atoms_totext(buf, 4, av);
    EXPECT_STREQ(buf, "3 1.500000 word ;");
    atoms_totext(buf, 0, av);
    EXPECT_STREQ(buf, "");

    // The eight are a, 1, 2.5, the quoted "b c", the semicolon, d, the comma and e: separators
    // count as atoms even without blanks around them.
    EXPECT_EQ(text_toatomcount("a 1 2.5 \"b c\" ; d,e"), 8);
    EXPECT_EQ(text_toatomcount("   "), 0);
    long ac = 0;
    atom *out = nullptr;
    ASSERT_EQ(text_toatoms("7 -2 2.5 1. abc \"q r\" 1e3", &ac, &out), 0);
    ASSERT_EQ(ac, 7);
    // A point or an exponent makes a float, so "1." and "1e3" are floats while "7" and "-2" stay
    // integers.
    atom want[] = {L(7), L(-2), F(2.5), F(1.0), S("abc"), S("q r"), F(1000)};
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(atom_equal(out + i, want + i)) << i;
    sysmem_freeptr(out);
    ASSERT_EQ(text_toatoms("", &ac, &out), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(out, nullptr);
}

TEST(AtomText, DefaultFormReadsBackToTheSameAtoms)
{
    atom ds = T(ATOM_DOLLSYM);
    ds.a_w.w_sym = gensym("$1-x");
    // Several entries can only be told apart by the escaping in the text: the symbol "a,b" beside
    // a real comma atom, "$1" beside dollar atoms, and the symbol "12" beside integers.
    std::vector<atom> atoms = {L(1),        F(2.5),      F(1.0),    F(-0.125), S("a b"),     S("a,b"),
                               S("$1"),     S("$x"),     S("\"q\""),  S("x\\y"), S("12"),   S("\"a b\""), S("semi;colon"),
                               T(ATOM_SEMI), T(ATOM_COMMA), T(ATOM_DOLLAR, 4), ds, L(-3)};
    std::string t = text(atoms, 0x200); // numbers-as-symbols quoted, so "12" stays a symbol
    long ac = 0;
    atom *back = nullptr;
    ASSERT_EQ(text_toatoms(t.c_str(), &ac, &back), 0);
    ASSERT_EQ(ac, (long)atoms.size()) << t;
    for (size_t i = 0; i < atoms.size(); i++)
        EXPECT_TRUE(atom_equal(back + i, &atoms[i])) << i << " in " << t;
    sysmem_freeptr(back);
}

TEST(AtomText, TextsOfAnyLengthReadBackInOrder)
{
    // 15, 16 and 17 lie on both sides of 16, and 40 is well past it. The blank after the last
    // number must not add an atom.
    for (long n : {1L, 15L, 16L, 17L, 40L}) {
        std::string t;
        for (long i = 0; i < n; i++)
            t += std::to_string(i) + " ";
        long ac = 0;
        atom *out = nullptr;
        ASSERT_EQ(text_toatoms(t.c_str(), &ac, &out), 0);
        ASSERT_EQ(ac, n);
        for (long i = 0; i < n; i++)
            EXPECT_EQ(atom_getlong(out + i), i) << i << " of " << n;
        sysmem_freeptr(out);
    }
}
