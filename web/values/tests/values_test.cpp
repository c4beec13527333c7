// Web engine values: conversion from and to atoms and dictionaries, the
// text form, the byte form and its checks, and the nesting bound.
#include "web/values/values.h"

#include "kernel/data/tests/datatest.h"

#include <functional>

using vekweb::Value;
using vekweb::ValueType;

namespace {

// An atom of a type the list conversion does not turn into a value, so the entry it falls on keeps
// what it held before. The word is zeroed so that copying the atom copies no indeterminate data.
atom SEMI()
{
    atom a;
    a.a_type = ATOM_SEMI;
    a.a_w.w_long = 0;
    return a;
}

// Builds a list by appending, so the entries keep the order they are written in and invalid ones
// are kept too.
Value L(std::vector<Value> entries)
{
    Value v = Value::list();
    for (auto &e : entries)
        v.append(std::move(e));
    return v;
}

// Goes through set, so the dictionary keeps the order given here; a key given twice would keep its
// first place and take the last value.
Value D(std::vector<std::pair<std::string, Value>> entries)
{
    Value v = Value::dictionary();
    for (auto &e : entries)
        v.set(e.first, std::move(e.second));
    return v;
}

// value_write appends to its output, so the string has to start empty for the result to be the
// bytes of this value alone.
std::string bytes_of(const Value &v)
{
    std::string out;
    vekweb::value_write(v, out);
    return out;
}

} // namespace

TEST(WebValues, AtomsToList)
{
    NoDictionaryLeft none;
    _dictionary *d = dictionary_new();
    atom one = A(7);
    dictionary_appendatom(d, gensym("k"), &one);
    atom inner[2] = {A(3), AS("y")};
    _atomarray *array = atomarray_new(2, inner);
    _string *text = string_new("some text");
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1, which is the second entry expected below.
    std::vector<atom> atoms = {A(4294967297L), AF(2.5), AS("x"), AO(text), AO(array), AO(d), SEMI()};

    // Writing seven atoms from index 1 needs eight entries, so the list grows by seven nulls.
    // Entry 0 is left alone, and the last entry stays null because SEMI writes nothing over it.
    Value list = Value::list(1);
    list.set(0, Value::string("kept"));
    vekweb::webvalue_setlistfromatoms((long)atoms.size(), atoms.data(), list, 1);
    EXPECT_EQ(vekweb::value_totext(list),
        "[\"kept\", 1, 2.500000, \"x\", \"some text\", [3, \"y\"], {\"k\" : 7}, null]");

    // a shorter run into a longer list overwrites only its own entries
    Value three = L({Value::integer(1), Value::integer(2), Value::integer(3)});
    // Start 2 and count 2 reach index 3, one past the three entries. Index 2 becomes 9, while
    // index 3 is added as null and SEMI leaves it so.
    atom two[2] = {A(9), SEMI()};
    vekweb::webvalue_setlistfromatoms(2, two, three, 2);
    EXPECT_EQ(vekweb::value_totext(three), "[1, 2, 9, null]");

    // The atoms only point at these objects and the conversion did not take them over, so the test
    // frees each one itself.
    object_free(text);
    object_free(array);
    object_free(d);
}

TEST(WebValues, DictionaryToEngine)
{
    NoDictionaryLeft none;
    _dictionary *d = dictionary_new();
    atom big = A(4294967297L), f = AF(-1.5);
    dictionary_appendatom(d, gensym("big"), &big);
    dictionary_appendatom(d, gensym("f"), &f);
    atom s;
    atom_setobj(&s, string_new("t"));
    dictionary_appendatom(d, gensym("s"), &s); // the dictionary owns it
    atom two[2] = {A(1), AS("z")};
    // The array goes to the dictionary as well, which is why freeing d is the only clean-up at the
    // end.
    dictionary_appendatomarray(d, gensym("arr"), (object *)atomarray_new(2, two));

    Value dict = Value::dictionary();
    vekweb::webvalue_setdictionaryfromvek(d, dict);
    EXPECT_EQ(dict.get("big"), Value::integer(1));
    EXPECT_EQ(dict.get("f"), Value::real(-1.5));
    EXPECT_EQ(dict.get("s"), Value::string("t"));
    EXPECT_EQ(dict.get("arr"), L({Value::integer(1), Value::string("z")}));
    EXPECT_EQ(dict.size(), 4u);
    object_free(d);
}

TEST(WebValues, EngineToAtoms)
{
    NoDictionaryLeft none;
    // One entry of each kind that is not a container, with the four that have an atom form first
    // and the three that become the empty atom last.
    Value list = L({Value::boolean(true), Value::integer(2), Value::real(2.5), Value::string("x"), Value::null(),
        Value::binary("\x01"), Value()});
    long ac = 0;
    atom *av = nullptr;
    vekweb::webvalue_atomsfromlist(list, 0, &ac, &av);
    ASSERT_EQ(ac, 7);
    // The boolean true comes out as the long 1, since atoms have no boolean kind.
    EXPECT_EQ(text_of(4, av), "1 2 2.5 x");
    for (long i = 4; i < 7; i++)
        EXPECT_EQ(atom_gettype(av + i), ATOM_NOTHING) << i;
    vekweb::webvalue_freeatoms(ac, av);

    // from an offset; past the end gives none
    vekweb::webvalue_atomsfromlist(list, 3, &ac, &av);
    EXPECT_EQ(ac, 4);
    vekweb::webvalue_freeatoms(ac, av);
    // The list has seven entries, so index 7 is just past the end. Count and pointer are both
    // reset, which leaves nothing from the earlier call and nothing to free.
    vekweb::webvalue_atomsfromlist(list, 7, &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);

    // a list of lists is an atom array of atom arrays that it owns; a
    // dictionary a kernel dictionary in engine order
    Value nested = L({L({Value::integer(1), Value::integer(2)}), L({Value::string("a")}),
        D({{"b", Value::integer(2)}, {"a", L({Value::real(0.5)})}})});
    vekweb::webvalue_atomsfromlist(nested, 0, &ac, &av);
    ASSERT_EQ(ac, 3);
    ASSERT_TRUE(atomisatomarray(av));
    _atomarray *outer = (_atomarray *)atom_getobj(av);
    EXPECT_EQ(atomarray_getflags(outer), 1);
    long n = 0;
    atom *inner = nullptr;
    atomarray_getatoms(outer, &n, &inner);
    EXPECT_EQ(text_of(n, inner), "1 2");
    ASSERT_TRUE(atomisdictionary(av + 2));
    _dictionary *d = (_dictionary *)atom_getobj(av + 2);
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nkeys, &keys);
    ASSERT_EQ(nkeys, 2);
    // D was given "b" before "a", so finding "b" first shows that insertion order is kept and the
    // keys are not sorted.
    EXPECT_STREQ(keys[0]->name, "b");
    dictionary_freekeys(d, nkeys, keys);
    atom a;
    dictionary_getatom(d, gensym("a"), &a);
    EXPECT_TRUE(atomisatomarray(&a));
    // This also frees the objects inside the vector, so outer, inner and d must not be used after
    // it.
    vekweb::webvalue_freeatoms(ac, av);

    // back: the engine dictionary a kernel dictionary replaces
    _dictionary *k = dictionary_new();
    // An entry the engine dictionary lacks, there to show that the kernel dictionary is cleared
    // first and not merged into.
    atom stale = A(5);
    dictionary_appendatom(k, gensym("stale"), &stale);
    vekweb::webvalue_setvekdictionary(D({{"x", Value::real(1)}, {"y", Value::null()}}), k);
    EXPECT_EQ(dictionary_hasentry(k, gensym("stale")), 0);
    // The double 1 must stay a float; it is not turned into a long because it happens to be whole.
    dictionary_getatom(k, gensym("x"), &a);
    EXPECT_EQ(atom_gettype(&a), ATOM_FLOAT);
    dictionary_getatom(k, gensym("y"), &a);
    EXPECT_EQ(atom_gettype(&a), ATOM_NOTHING);
    object_free(k);

    // one entry by index and by key; missing ones are the empty atom
    vekweb::webvalue_atomfromlist(list, 1, &a);
    EXPECT_EQ(atom_getlong(&a), 2);
    // The atom still holds the long 2 from the lookup before, so the check shows that a miss
    // writes the empty atom and does not leave the old contents.
    vekweb::webvalue_atomfromlist(list, 99, &a);
    EXPECT_EQ(atom_gettype(&a), ATOM_NOTHING);
    vekweb::webvalue_atomfromdictionary(D({{"q", Value::string("w")}}), "q", &a);
    EXPECT_EQ(atom_getsym(&a), gensym("w"));
    vekweb::webvalue_atomfromdictionary(D({}), "q", &a);
    EXPECT_EQ(atom_gettype(&a), ATOM_NOTHING);
}

TEST(WebValues, NamedReferences)
{
    NoDictionaryLeft none;
    // nothing to replace: the same vector comes back
    atom *plain = (atom *)sysmem_newptr(2 * sizeof(atom));
    plain[0] = A(1);
    plain[1] = AS("s");
    long ac = 2;
    atom *av = plain;
    vekweb::webvalue_namedreferences(&ac, &av);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, plain);
    vekweb::webvalue_freeatoms(ac, av);

    Value list = L({Value::integer(1), D({{"k", Value::integer(2)}}), L({Value::string("e")})});
    vekweb::webvalue_atomsfromlist(list, 0, &ac, &av);
    vekweb::webvalue_namedreferences(&ac, &av);
    // Three atoms become five: the long stays one atom, while the dictionary and the list each
    // turn into the word "dictionary" and a name, 1 + 2 + 2.
    ASSERT_EQ(ac, 5);
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getsym(av + 1), gensym("dictionary"));
    EXPECT_EQ(atom_getsym(av + 3), gensym("dictionary"));
    // The lookup retains the dictionary, so each one found is released again before the vector is
    // freed; a reference still held would keep it alive.
    _dictionary *d = dictobj_findregistered_retain(atom_getsym(av + 2));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(value_text(d, "k"), "2");
    dictobj_release(d);
    _dictionary *wrapped = dictobj_findregistered_retain(atom_getsym(av + 4));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(value_text(wrapped, "array"), "e");
    dictobj_release(wrapped);
    // freeing releases the registered dictionaries (NoDictionaryLeft)
    vekweb::webvalue_freeatoms(ac, av);
}

TEST(WebValues, Text)
{
    // The exact text is compared, including the spaces around the colon. The double has 28
    // characters, and the quote inside the string stays unescaped.
    struct {
        Value value;
        const char *text;
    } cases[] = {
        {D({{"a", Value::integer(1)}}), "{\"a\" : 1}"},
        {Value(), "(invalid)"},
        {Value::null(), "null"},
        {Value::boolean(false), "false"},
        {Value::integer(-12), "-12"},
        {Value::real(1e20), "100000000000000000000.000000"},
        {Value::string("a\"b"), "\"a\"b\""},
        {Value::binary("xyz"), "(binary)"},
        {L({}), "[]"},
        {D({{"x", L({Value::integer(1), Value::null()})}, {"y", D({})}}), "{\"x\" : [1, null], \"y\" : {}}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vekweb::value_totext(c.value), c.text);
}

TEST(WebValues, BytesRoundTrip)
{
    // The values are picked for their byte form: a negative integer, a double with no exact binary
    // fraction, a zero byte inside a string, a length of 300 that needs a second length byte, an
    // empty key and an empty nested dictionary.
    Value all = L({Value(), Value::null(), Value::boolean(true), Value::integer(-5), Value::real(0.1),
        Value::string(std::string("a\0b", 3)), Value::binary(std::string(300, '\xff')),
        D({{"k", L({D({})})}, {"", Value::integer(0)}})});
    std::string bytes = bytes_of(all);
    size_t pos = 0;
    Value back;
    ASSERT_TRUE(vekweb::value_read(bytes.data(), bytes.size(), &pos, &back));
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(back, all);

    // every cut short is refused, never read past
    for (size_t n = 0; n < bytes.size(); n++) {
        // Each cut is a string of its own holding just n bytes. The loop ends before the full
        // length, which is the one length that must be accepted.
        std::string cut = bytes.substr(0, n);
        pos = 0;
        EXPECT_FALSE(vekweb::value_read(cut.data(), cut.size(), &pos, &back)) << n;
    }
}

TEST(WebValues, MalformedBytesAreRefused)
{
    // Lengths are given explicitly because the bytes contain zeros, which would otherwise end the
    // string. The literal before "abc" is split since a hex escape would take the letters as
    // further digits. In the repeated key case 12 bytes follow the count and 12 / 5 = 2 allows two
    // entries, so it is the key check that refuses it.
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"unknown kind", std::string("\x09", 1)},
        {"boolean not 0 or 1", std::string("\x02\x02", 2)},
        {"string longer than the data", std::string("\x05\x10\x00\x00\x00" "abc", 8)},
        {"list count beyond the data", std::string("\x08\xff\xff\xff\x7f\x01", 6)},
        {"dictionary count beyond the data", std::string("\x07\xff\xff\xff\xff", 5)},
        {"repeated key", std::string("\x07\x02\x00\x00\x00" "\x01\x00\x00\x00k\x01" "\x01\x00\x00\x00k\x01", 17)},
    };
    for (const auto &c : cases) {
        size_t pos = 0;
        Value v;
        EXPECT_FALSE(vekweb::value_read(c.bytes.data(), c.bytes.size(), &pos, &v)) << c.what;
        // A failed read leaves the position where it was, even when the reader had already gone
        // past the kind byte and the count.
        EXPECT_EQ(pos, 0u) << c.what;
    }
}

TEST(WebValues, NestingIsBounded)
{
    NoDictionaryLeft none;
    const int deep = vekweb::kWebValueMaxDepth + 50;
    // engine lists nested beyond the bound: the byte form cuts them at the
    // bound and reads back, deeper bytes are refused; the conversion to
    // atoms stops with an empty array where deeper data was
    Value v = Value::integer(1);
    // Each pass wraps the value once more, giving 1074 lists around the integer.
    for (int i = 0; i < deep; i++)
        v = L({std::move(v)});
    std::string bytes = bytes_of(v);
    size_t pos = 0;
    Value back;
    ASSERT_TRUE(vekweb::value_read(bytes.data(), bytes.size(), &pos, &back));
    int depth = 0;
    // The lists at depths 0 to 1023 are written and the one at depth 1024 becomes null, so the
    // walk meets 1024 lists and ends on that null.
    for (const Value *p = &back; p->type() == ValueType::List; p = &p->at(0))
        depth++;
    EXPECT_EQ(depth, vekweb::kWebValueMaxDepth);
    std::string deeper;
    // The loop runs to the bound inclusive, making 1025 list headers with a count of 1 each. The
    // last of them sits at depth 1024 and is refused.
    for (int i = 0; i <= vekweb::kWebValueMaxDepth; i++)
        deeper += std::string("\x08\x01\x00\x00\x00", 5);
    deeper += std::string("\x01", 1);
    pos = 0;
    EXPECT_FALSE(vekweb::value_read(deeper.data(), deeper.size(), &pos, &back));
    // Dropping one header of five bytes leaves 1024 lists, the deepest input accepted. The
    // position needs no reset, since the failed read did not move it.
    deeper.erase(0, 5);
    EXPECT_TRUE(vekweb::value_read(deeper.data(), deeper.size(), &pos, &back));

    atom a;
    vekweb::webvalue_atomfromvalue(v, &a);
    int levels = 0;
    atom at = a;
    // Only arrays with one entry are counted, so the empty array at the cut ends the walk. The
    // copies in at own nothing.
    while (atomisatomarray(&at) && atomarray_getsize((_atomarray *)atom_getobj(&at)) == 1) {
        atomarray_getindex((_atomarray *)atom_getobj(&at), 0, &at);
        levels++;
    }
    EXPECT_EQ(levels, vekweb::kWebValueMaxDepth);
    // The arrays own their objects, so freeing the outermost one frees the whole chain.
    object_free(atom_getobj(&a));

    // a kernel dictionary nested beyond the bound
    _dictionary *top = dictionary_new();
    _dictionary *d = top;
    // Every child is handed to its parent at once, so top ends up owning 1074 nested dictionaries
    // and is the only one to free.
    for (int i = 0; i < deep; i++) {
        _dictionary *child = dictionary_new();
        atom c;
        atom_setobj(&c, child);
        dictionary_appendatom(d, gensym("c"), &c);
        d = child;
    }
    Value dict = Value::dictionary();
    vekweb::webvalue_setdictionaryfromvek(top, dict);
    levels = 0;
    // This counts the "c" entries on the way down, including the last one, whose value has no "c"
    // of its own. That is why the result is one more than the bound.
    for (const Value *p = &dict; p->has("c"); p = &p->get("c"))
        levels++;
    EXPECT_EQ(levels, vekweb::kWebValueMaxDepth + 1);
    object_free(top);
}
