/* Atoms: conversions, allocation helpers, format packing, cloning and
 * argument substitution. */
#include "kernel/vek.h"
#include "tests/support/counted.h"
#include "tests/support/logcapture.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Exercises the atom functions on small atoms built on the stack, checking both what a call
// returns and the state it leaves in the atom. The four one-letter helpers set type and payload
// through the public setters; tests that need a semicolon or dollar type write a_type by hand.
// Symbols are compared by pointer, which works because gensym gives the same pointer for the same
// text. Each test releases the blocks and objects it still owns at its end, so which atoms are
// freed, and which are not, is part of what is being checked.
atom L(t_atom_long v) { atom a; atom_setlong(&a, v); return a; }
atom F(double v) { atom a; atom_setfloat(&a, v); return a; }
atom S(const char *t) { atom a; atom_setsym(&a, gensym(t)); return a; }
atom O(void *o) { atom a; atom_setobj(&a, o); return a; }

} // namespace

TEST(AtomGet, NumbersAndSymbolsConvert)
{
    atom l = L(-7), f = F(-3.9), s42 = S("42"), sf = S("2.5"), sneg = S("-12");
    EXPECT_EQ(atom_getlong(&l), -7);
    EXPECT_EQ(atom_getlong(&f), -3); // toward zero
    EXPECT_EQ(atom_getlong(&s42), 42);
    EXPECT_EQ(atom_getlong(&sneg), -12);
    EXPECT_DOUBLE_EQ(atom_getfloat(&l), -7.0);
    EXPECT_DOUBLE_EQ(atom_getfloat(&sf), 2.5);
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0);
    // 1e300 is outside the range of a 64-bit integer and NaN has no integer value. A plain C++
    // cast of either is undefined, so the getter has to test first; the result is 0, not the
    // nearest limit.
    atom huge = F(1e300), nan = F(std::nan(""));
    EXPECT_EQ(atom_getlong(&huge), 0);
    EXPECT_EQ(atom_getlong(&nan), 0);
    // The payload is left unset on purpose: the 0 must follow from the type alone.
    atom semi;
    semi.a_type = ATOM_SEMI;
    EXPECT_EQ(atom_getlong(&semi), 0);
    EXPECT_EQ(atom_gettype(&semi), ATOM_SEMI);
    EXPECT_EQ(atom_gettype(nullptr), ATOM_NOTHING);
    EXPECT_EQ(atom_toint(&f), -3);
    EXPECT_EQ(atom_toint(&s42), 0); // symbols are not parsed
    EXPECT_DOUBLE_EQ(atom_tofloat(&l), -7.0);
    // The value is clamped to 0..255, not wrapped: 1000 gives 255, where keeping the low eight
    // bits would give 232.
    atom big = L(1000), neg = L(-5);
    EXPECT_EQ(atom_getcharfix(&big), 255);
    EXPECT_EQ(atom_getcharfix(&neg), 0);
}

TEST(AtomGet, BadNumberWarnsAndGivesZero)
{
    // The capture must exist before the getters run. Each of the two getters posts its own warning
    // for the same symbol, hence the count of 2 below.
    PostCapture posts;
    atom s = S("abc");
    EXPECT_EQ(atom_getlong(&s), 0);
    EXPECT_EQ(atom_getfloat(&s), 0);
    EXPECT_EQ(posts.count("abc: bad number"), 2u);
    EXPECT_TRUE(posts.contains("abc: bad number", POST_KIND_WARNING));
}

TEST(AtomGet, SymbolsObjectsAndStrings)
{
    EXPECT_EQ(atom_getsym(nullptr), gensym(""));
    atom l = L(3);
    EXPECT_EQ(atom_getsym(&l), gensym(""));
    EXPECT_EQ(atom_getobj(&l), nullptr);
    _string *str = string_new("held text");
    atom so = O(str);
    EXPECT_EQ(atom_getsym(&so), gensym("held text"));
    EXPECT_EQ(atom_getobj(&so), (object *)str);
    EXPECT_TRUE(atomisstring(&so));
    EXPECT_FALSE(atomisatomarray(&so));
    EXPECT_FALSE(atomisdictionary(&so));
    _atomarray *arr = atomarray_new(0, nullptr);
    atom ao = O(arr);
    EXPECT_TRUE(atomisatomarray(&ao));
    EXPECT_EQ(atom_getsym(&ao), gensym(""));
    counted *c = counted_new();
    atom co = O(c);
    EXPECT_FALSE(atomisstring(&co));
    string_toatom(&co); // not a string: nothing
    EXPECT_EQ(co.a_type, ATOM_OBJ);
    // str is neither used nor freed after this call, while arr and c are freed below: the
    // conversion consumes the string and leaves a symbol with its text.
    string_toatom(&so);
    EXPECT_EQ(so.a_type, ATOM_SYM);
    EXPECT_EQ(so.a_w.w_sym, gensym("held text"));
    object_free(arr);
    object_free(c);
}

TEST(AtomSet, StoresTypeAndRejectsNull)
{
    atom a;
    EXPECT_EQ(atom_setlong(&a, 5), 0);
    EXPECT_EQ(a.a_type, ATOM_LONG);
    EXPECT_EQ(atom_setfloat(&a, 1.5), 0);
    EXPECT_EQ(a.a_type, ATOM_FLOAT);
    EXPECT_EQ(atom_setsym(&a, gensym("x")), 0);
    EXPECT_EQ(a.a_w.w_sym, gensym("x"));
    // The pointer passed is the atom's own address, not an object, so this works only while
    // atom_setobj stores the pointer without reading a class through it.
    EXPECT_EQ(atom_setobj(&a, &a), 0);
    EXPECT_EQ(a.a_type, ATOM_OBJ);
    EXPECT_EQ(atom_setlong(nullptr, 1), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setfloat(nullptr, 1), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setsym(nullptr, nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(sizeof(atom), 16u);
}

TEST(AtomArg, InRangeStoresOutOfRangeLeavesValue)
{
    atom av[] = {L(4), F(2.75), S("s")};
    // 99 is a marker: the failing calls below must leave it untouched, which lets a caller preset
    // a default.
    t_atom_long l = 99;
    float f = 9;
    symbol *s = nullptr;
    // Index 1 holds 2.75, so the value is converted as well as fetched, giving 2.
    EXPECT_EQ(atom_arg_getlong(&l, 1, 3, av), 0);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 3, av), 0);
    EXPECT_FLOAT_EQ(f, 4.0f);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, av), 0);
    EXPECT_EQ(s, gensym("s"));
    l = 99;
    // Index 3 equals the count and is the first one out of range; -1 covers the other end.
    EXPECT_EQ(atom_arg_getlong(&l, 3, 3, av), -1);
    EXPECT_EQ(atom_arg_getlong(&l, -1, 3, av), -1);
    EXPECT_EQ(l, 99);
}

TEST(AtomEqual, TypeAndValue)
{
    atom a = L(1), b = L(1), c = F(1), d = S("a"), e = S("a");
    EXPECT_TRUE(atom_equal(&a, &b));
    EXPECT_FALSE(atom_equal(&a, &c));
    EXPECT_TRUE(atom_equal(&d, &e));
    // The payloads differ, 1 against 2, yet the atoms are equal, since a semicolon carries no
    // value.
    atom s1, s2;
    s1.a_type = s2.a_type = ATOM_SEMI;
    s1.a_w.w_long = 1;
    s2.a_w.w_long = 2;
    EXPECT_TRUE(atom_equal(&s1, &s2));
    atom copy[2];
    atom src[2] = {a, d};
    atom_copy(2, src, copy);
    EXPECT_TRUE(atom_equal(copy + 1, &d));
}

TEST(AtomAlloc, CallerArrayKeptOrNewBlock)
{
    atom local[3];
    long ac = 3;
    atom *av = local;
    // Starts at neither 0 nor 1, so the check below proves that the flag is written even when
    // nothing is allocated.
    char alloc = 9;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(av, local);
    EXPECT_EQ(alloc, 0);

    // A zero count with a null pointer asks for a new block of one atom; the flag of 1 tells the
    // caller to free it.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(alloc, 1);
    EXPECT_EQ(av->a_type, ATOM_NOTHING); // zeroed
    sysmem_freeptr(av);

    // arrays: a short caller array is replaced, a long one reused, n 0 refused
    ac = 2;
    av = local;
    EXPECT_EQ(atom_alloc_array(5, &ac, &av, &alloc), 0);
    EXPECT_NE(av, local);
    EXPECT_EQ(ac, 5);
    EXPECT_EQ(alloc, 1);
    sysmem_freeptr(av);
    ac = 3;
    av = local;
    EXPECT_EQ(atom_alloc_array(2, &ac, &av, &alloc), 0);
    EXPECT_EQ(av, local);
    // The count drops from the capacity, 3, to the number asked for, 2, so a caller reusing the
    // array must set it again.
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(alloc, 0);
    EXPECT_EQ(atom_alloc_array(0, &ac, &av, &alloc), VEK_ERR_OUT_OF_MEMORY);

    atom *d = atom_dynamic_start(local, 3, 3);
    EXPECT_EQ(d, local);
    atom_dynamic_end(local, d);
    // Four atoms do not fit in three, so a block is made. atom_dynamic_end gets both pointers
    // because comparing them shows whether there is a block to free.
    d = atom_dynamic_start(local, 3, 4);
    EXPECT_NE(d, local);
    atom_dynamic_end(local, d); // freed (ASan would see a leak otherwise)
}

TEST(AtomFormat, PacksAndUnpacks)
{
    long ac = 0;
    atom *av = nullptr;
    atom extra = S("extra");
    counted *c = counted_new();
    // Arguments pass through varargs without conversion, so each must have the type its letter
    // expects: 7L for l, a plain 3 for i. Both s, a symbol, and S, a C string, end up as symbol
    // atoms.
    ASSERT_EQ(atom_setformat(&ac, &av, "lifsSoa", 7L, 3, 1.5, gensym("sym"), "text", (void *)c, &extra), 0);
    ASSERT_EQ(ac, 7);
    EXPECT_EQ(av[0].a_w.w_long, 7);
    EXPECT_EQ(av[1].a_w.w_long, 3);
    EXPECT_DOUBLE_EQ(av[2].a_w.w_float, 1.5);
    EXPECT_EQ(av[3].a_w.w_sym, gensym("sym"));
    EXPECT_EQ(av[4].a_w.w_sym, gensym("text"));
    EXPECT_EQ(av[5].a_w.w_obj, (object *)c);
    EXPECT_EQ(av[6].a_w.w_sym, gensym("extra"));
    long l;
    int i;
    double d;
    symbol *s;
    const char *t;
    EXPECT_EQ(atom_getformat(ac, av, "lidsS", &l, &i, &d, &s, &t), 0);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(i, 3);
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_EQ(s, gensym("sym"));
    EXPECT_STREQ(t, "text");
    EXPECT_NE(atom_getformat(1, av, "ll", &l, &l), 0); // too few atoms
    sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    // The l is valid and only the q fails, yet av stays null: no half-filled block is handed back
    // for the caller to free.
    EXPECT_NE(atom_setformat(&ac, &av, "lq", 1L, 2L), 0); // unknown letter
    EXPECT_EQ(av, nullptr);
    object_free(c);
}

TEST(AtomClone, ObjectsClonedOthersKeptAndLogged)
{
    LogCapture log;
    _string *str = string_new("orig");
    counted *c = counted_new();
    atom src[] = {L(1), O(str), O(c)};
    long n = 0;
    atom *out = nullptr;
    ASSERT_EQ(cloneatoms(3, src, &n, &out), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0].a_w.w_long, 1);
    ASSERT_TRUE(atomisstring(out + 1));
    EXPECT_NE(out[1].a_w.w_obj, (object *)str);
    EXPECT_STREQ(string_getptr((_string *)out[1].a_w.w_obj), "orig");
    // An object that cannot be cloned is shared, not dropped. So only out[1] is freed below;
    // freeing out[2] too would release c twice.
    EXPECT_EQ(out[2].a_w.w_obj, (object *)c);
    EXPECT_NE(log.text().find("cloneatoms: non-clonable object; class is test_counted"), std::string::npos);
    object_free(out[1].a_w.w_obj);
    sysmem_freeptr(out);

    atom one[1];
    atom *mine = one;
    // On input n is the capacity of the caller's block. With room for 1 of 3 atoms only the number
    // is copied, so no clone needs freeing.
    n = 1;
    ASSERT_EQ(cloneatoms(3, src, &n, &mine), 0); // the caller's block, up to its count
    EXPECT_EQ(mine, one);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(cloneatoms(0, src, &n, &mine), -1);
    EXPECT_EQ(cloneatoms(1, nullptr, &n, &mine), -1);
    object_free(str);
    object_free(c);
}

TEST(AtomReplaceArg, PoundArguments)
{
    atom args[] = {L(1001), S("foo"), F(2.5)};
    // A marker that is the whole text takes the argument with its type, so #2 becomes the float
    // 2.5; with text after it the result is a symbol, 2.5x. #5 lies past the three arguments: it
    // becomes 0, or stays as written when keep is set, and counts as replaced either way.
    struct {
        const char *text;
        long keep;
        long replaced;
        atom want;
    } cases[] = {
        {"#1", 0, 1, S("foo")},     {"#2", 0, 1, F(2.5)},       {"#0", 0, 1, L(1001)},
        {"#5", 0, 1, L(0)},         {"#5", 1, 1, S("#5")},      {"#1-bar", 0, 1, S("foo-bar")},
        {"#2x", 0, 1, S("2.5x")},   {"#5x", 0, 1, S("0x")},     {"#5x", 1, 1, S("#5x")},
        {"foo", 0, 0, S("foo")},    {"#", 0, 0, S("#")},        {"#a", 0, 0, S("#a")},
        {"$1", 0, 0, S("$1")},
    };
    for (auto &c : cases) {
        atom a = S(c.text);
        EXPECT_EQ(atom_replacearg(&a, 3, args, '#', c.keep, 0), c.replaced) << c.text;
        EXPECT_TRUE(atom_equal(&a, &c.want)) << c.text;
    }
    atom n = L(5);
    EXPECT_EQ(atom_replacearg(&n, 3, args, '#', 0, 0), 0);
}

TEST(AtomReplaceArg, DollarAtomsAndStrings)
{
    atom args[] = {L(0), S("foo"), L(7)};
    atom d;
    d.a_type = ATOM_DOLLAR;
    d.a_w.w_long = 1;
    EXPECT_EQ(atom_replacearg(&d, 3, args, '$', 0, 0), 1);
    EXPECT_EQ(d.a_w.w_sym, gensym("foo"));
    atom ds;
    ds.a_type = ATOM_DOLLSYM;
    ds.a_w.w_sym = gensym("$2-z");
    EXPECT_EQ(atom_replacearg(&ds, 3, args, '$', 0, 0), 1);
    EXPECT_EQ(ds.a_type, ATOM_SYM);
    EXPECT_EQ(ds.a_w.w_sym, gensym("7-z"));
    // Index 9 has no argument and keep is 1, so the number turns into the symbol $9, the marker
    // written out as text.
    atom d9;
    d9.a_type = ATOM_DOLLAR;
    d9.a_w.w_long = 9;
    EXPECT_EQ(atom_replacearg(&d9, 3, args, '$', 1, 0), 1);
    EXPECT_EQ(d9.a_w.w_sym, gensym("$9"));
    atom pd; // a dollar atom under the "#" marker is left alone
    pd.a_type = ATOM_DOLLAR;
    pd.a_w.w_long = 1;
    EXPECT_EQ(atom_replacearg(&pd, 3, args, '#', 0, 0), 0);

    // a string atom: a longer text becomes a new string, the old one freed
    atom s = O(string_new("$1abc"));
    EXPECT_EQ(atom_replacearg(&s, 3, args, '$', 0, 0), 1);
    ASSERT_TRUE(atomisstring(&s));
    EXPECT_STREQ(string_getptr((_string *)s.a_w.w_obj), "fooabc");
    object_free(s.a_w.w_obj);
    // with no-free the old string stays alive for its owner
    _string *kept = string_new("$2");
    atom k = O(kept);
    EXPECT_EQ(atom_replacearg(&k, 3, args, '$', 0, 1), 1);
    // The text was nothing but the marker, so the atom takes the number 7 itself and is no longer
    // a string.
    EXPECT_EQ(k.a_w.w_long, 7);
    EXPECT_STREQ(string_getptr(kept), "$2");
    object_free(kept);
}

TEST(AtomArgpad, UniqueFirstThenArgumentsPadded)
{
    atom args[] = {S("a"), L(2)};
    long n1 = 0, n2 = 0;
    atom *v1 = nullptr, *v2 = nullptr;
    argpad(2, args, &n1, &v1);
    argpad(0, nullptr, &n2, &v2);
    // One unique number, the arguments, then zeros up to ten: here the unique number, a, 2 and
    // seven zeros. Arguments thus sit at the index their marker names, and #0 reads the unique
    // number.
    ASSERT_EQ(n1, 10);
    ASSERT_EQ(n2, 10);
    EXPECT_EQ(v1[0].a_type, ATOM_LONG);
    EXPECT_NE(v1[0].a_w.w_long, v2[0].a_w.w_long);
    EXPECT_EQ(v1[1].a_w.w_sym, gensym("a"));
    EXPECT_EQ(v1[2].a_w.w_long, 2);
    for (int i = 3; i < 10; i++)
        EXPECT_TRUE(v1[i].a_type == ATOM_LONG && v1[i].a_w.w_long == 0);
    // "#1" of a document reads the first argument
    atom p = S("#1");
    EXPECT_TRUE(ispound(&p));
    atom_replacearg(&p, n1, v1, '#', 0, 0);
    EXPECT_EQ(p.a_w.w_sym, gensym("a"));
    sysmem_freeptr(v1);
    sysmem_freeptr(v2);

    // Only the marker followed by exactly one digit counts, matching the ten slots 0 to 9; #12 is
    // refused, not read as #1 with a tail.
    const char *pounds[] = {"#0", "#9"}, *others[] = {"#", "#x", "#12", "1", "a#1"};
    for (auto t : pounds) {
        atom a = S(t);
        EXPECT_TRUE(ispound(&a)) << t;
    }
    for (auto t : others) {
        atom a = S(t);
        EXPECT_FALSE(ispound(&a)) << t;
    }
    atom l = L(1);
    EXPECT_FALSE(ispound(&l));
}
