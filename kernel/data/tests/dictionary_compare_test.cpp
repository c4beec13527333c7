// Comparison of dictionaries and lists, ordered and unordered, the float
// tolerance, and the dict.compare box.
#include "kernel/data/tests/datatest.h"

namespace {

// Pins down what counts as equal when two dictionaries or atom lists are compared, with 0 for
// equivalent and 1 for different. Most cases go through a helper that parses two JSON texts,
// compares the results and frees both, so a table can run one pair in ordered and unordered mode.
// Other cases build dictionaries or atoms directly, to vary the table size, key order and object
// class. The last test drives the box through its inlets and collects what it sends in a probe;
// there the sense is reversed, and 1 means equivalent.
long compare(const char *a, const char *b, long unordered)
{
    _dictionary *d1 = json_dict(a), *d2 = json_dict(b);
    EXPECT_TRUE(d1 && d2) << a << " / " << b;
    long r = dictionary_compare(d1, d2, unordered);
    object_free(d1);
    object_free(d2);
    return r;
}

TEST(DictionaryCompare, ValuesByTypeAndTolerance)
{
    // The two numbers are the results expected with ordered and unordered comparison. The float
    // rows bracket the tolerance: around 100 a difference of 0.00005 passes and 0.0002 does not,
    // so it lies between 5e-7 and 2e-6 of the value. Against zero, 1e-315 still passes and 1e-310
    // does not. Type counts before value, so the integer 1 differs from 1.0.
    struct { const char *a, *b; long ordered, unordered; } cases[] = {
        {R"({ "l" : [ 1, 2 ] })", R"({ "l" : [ 1, 3 ] })", 1, 1},
        {R"({ "l" : [ 1, 2, 3 ] })", R"({ "l" : [ 3, 1, 2 ] })", 1, 0},
        {R"({ "l" : [ 1, 1, 2 ] })", R"({ "l" : [ 1, 2, 2 ] })", 1, 1}, // each atom matched once
        {R"({ "f" : 100.0 })", R"({ "f" : 100.00005 })", 0, 0},
        {R"({ "f" : 100.0 })", R"({ "f" : 100.0002 })", 1, 1},
        {R"({ "f" : 0.0 })", R"({ "f" : 1e-315 })", 0, 0},
        {R"({ "f" : 0.0 })", R"({ "f" : 1e-310 })", 1, 1},
        {R"({ "n" : 1 })", R"({ "n" : 1.0 })", 1, 1},
        {R"({ "s" : "a" })", R"({ "s" : "a" })", 0, 0},
        {R"({ "s" : "a" })", R"({ "s" : "b" })", 1, 1},
        {R"({ "z" : null, "semi" : ";", "d" : "$1" })", R"({ "z" : null, "semi" : ";", "d" : "$1" })", 0, 0},
        {R"({ "z" : null })", R"({ "z" : 0 })", 1, 1},
        {R"({ "d" : { "l" : [ 2, 1 ] } })", R"({ "d" : { "l" : [ 1, 2 ] } })", 1, 0},
        {R"({ "l" : [ [ 1, 2 ], [ 3 ] ] })", R"({ "l" : [ [ 3 ], [ 2, 1 ] ] })", 1, 0},
        {R"({ "a" : 1 })", R"({ "a" : 1, "b" : 2 })", 1, 1},
        {R"({ "a" : 1 })", R"({ "b" : 1 })", 1, 1},
        {R"({ })", R"({ })", 0, 0},
    };
    for (auto &k : cases) {
        EXPECT_EQ(compare(k.a, k.b, 0), k.ordered) << k.a << " / " << k.b;
        EXPECT_EQ(compare(k.a, k.b, 1), k.unordered) << k.a << " / " << k.b;
        // 0x101 has the low byte 1, so it must act like 1 even though a higher bit is set.
        EXPECT_EQ(compare(k.a, k.b, 0x101), k.unordered) << "only the low byte counts";
    }
}

TEST(DictionaryCompare, KeyOrderAndTableSizeMatterOnlyWhenOrdered)
{
    // The second dictionary gets a different slot count and the same keys in reverse, so neither
    // the table layout nor the insertion order agrees.
    _dictionary *a = dictionary_new(), *b = dictionary_new_slots(113);
    std::vector<symbol *> keys;
    for (int i = 0; i < 40; i++)
        keys.push_back(S(("key" + std::to_string(i)).c_str()));
    for (symbol *k : keys)
        dictionary_appendlong(a, k, 1);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        dictionary_appendlong(b, *it, 1);
    EXPECT_EQ(dictionary_compare(a, b, 0), 1);
    EXPECT_EQ(dictionary_compare(a, b, 1), 0);
    _dictionary *clone = dictionary_clone(b);
    // A clone keeps the insertion order of its source, so even the ordered comparison finds them
    // equal.
    EXPECT_EQ(dictionary_compare(b, clone, 0), 0);
    object_free(clone);
    object_free(a);
    object_free(b);
}

TEST(DictionaryCompare, ObjectsAndSideEffects)
{
    // Strings read from JSON are held as string objects. Comparing reads them as symbols and
    // leaves the symbols in both dictionaries, so a comparison changes its operands.
    _dictionary *a = json_dict(R"({ "s" : "x", "l" : [ "y" ] })");
    _dictionary *b = json_dict(R"({ "s" : "x", "l" : [ "y" ] })");
    EXPECT_EQ(dictionary_entryisstring(a, S("s")), 1);
    EXPECT_EQ(dictionary_compare(a, b, 0), 0);
    EXPECT_EQ(dictionary_entryisstring(a, S("s")), 0); // read as symbols now
    EXPECT_EQ(dictionary_entryisstring(b, S("s")), 0);
    object_free(a);
    object_free(b);

    counted *c1 = counted_new(), *c2 = counted_new();
    _string *s1 = string_new("t"), *s2 = string_new("t"), *s3 = string_new("u");
    atom x1 = AO(c1), x2 = AO(c2), t1 = AO(s1), t2 = AO(s2), t3 = AO(s3), none = AO(nullptr), l = A(1);
    EXPECT_EQ(dictionary_atoms_compare_objatom(&x1, &x2, 0), 0); // other classes are not looked into
    EXPECT_EQ(dictionary_atoms_compare_objatom(&t1, &t2, 0), 0);
    EXPECT_EQ(dictionary_atoms_compare_objatom(&t1, &t3, 0), 1);
    EXPECT_EQ(dictionary_atoms_compare_objatom(&t1, &x1, 0), 1);
    EXPECT_EQ(dictionary_atoms_compare_objatom(&none, &l, 0), 0); // both count as null
    EXPECT_EQ(dictionary_atoms_compare_objatom(&none, &x1, 0), 1);
    // In order, the first pair is a counted object against a string, which differs. Unordered, x1
    // pairs with x2 and t1 with t2, so the lists match.
    atom list1[] = {x1, t1}, list2[] = {t2, x2};
    EXPECT_EQ(dictionary_atoms_compare(2, list1, 2, list2, 0), 1);
    EXPECT_EQ(dictionary_atoms_compare(2, list1, 2, list2, 1), 0);
    EXPECT_EQ(dictionary_atoms_compare(0, nullptr, 0, nullptr, 1), 0);
    // The atoms only refer to these objects, so the test has to free all five itself.
    for (void *o : {(void *)c1, (void *)c2, (void *)s1, (void *)s2, (void *)s3})
        object_free(o);
}

// The box, driven by messages as a patcher would.
struct compareprobe {
    // The object header comes first, so one pointer serves both as the object and as this struct.
    object ob;
    // Belongs to the test and must be set before the box can send anything.
    std::vector<t_atom_long> *got;
};

void probe_int(compareprobe *x, t_atom_long n)
{
    x->got->push_back(n);
}

TEST(DictCompareBox, ComparesTheDictionariesItReceived)
{
    dictionary_initclass();
    // Static, so the class is made once per process even if the test is repeated.
    static vekclass *pc = [] {
        vekclass *c = class_new("dicttest_probe", nullptr, nullptr, sizeof(compareprobe), nullptr, 0);
        class_addmethod(c, (method)probe_int, "int", ATOM_LONG, 0);
        return c;
    }();
    std::vector<t_atom_long> got;
    auto *probe = (compareprobe *)object_alloc(pc);
    probe->got = &got;
    atom args[] = {AS("@unordered"), A(1)};
    void *box = object_new_typed(S("box"), S("dict.compare"), 2, args);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getlong(box, S("unordered")), 1);
    outlet_add(outlet_nth(box, 0), probe);

    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(got, (std::vector<t_atom_long>{1})); // two empty dictionaries

    symbol *n1 = nullptr, *n2 = nullptr;
    _dictionary *d1 = dictobj_register(json_dict(R"({ "l" : [ 1, 2 ] })"), &n1);
    _dictionary *d2 = dictobj_register(json_dict(R"({ "l" : [ 2, 1 ] })"), &n2);
    atom name2 = AO(nullptr);
    atom_setsym(&name2, n2);
    // These outlets stand for patch cords: one leads to the box itself, its left inlet, the other
    // to inlet 1.
    outlet *toleft = outlet_new(nullptr, nullptr), *toright = outlet_new(nullptr, nullptr);
    outlet_add(toleft, box);
    outlet_add(toright, inlet_nth(box, 1));
    outlet_anything(toright, S("dictionary"), 1, &name2); // stored, nothing sent
    EXPECT_EQ(got.size(), 1u);
    atom name1 = AS(n1->name);
    // The left inlet stores and compares: [ 1, 2 ] against [ 2, 1 ] is equal while unordered is 1.
    outlet_anything(toleft, S("dictionary"), 1, &name1);
    EXPECT_EQ(got, (std::vector<t_atom_long>{1, 1}));
    object_attr_setlong(box, S("unordered"), 0);
    // A bang compares the stored pair again, now with list order counting, hence 0.
    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(got, (std::vector<t_atom_long>{1, 1, 0}));
    atom unknown = AS("no such dictionary");
    // A name that finds no dictionary sends nothing, so the count stays at 3.
    typedmess(box, S("dictionary"), 1, &unknown);
    EXPECT_EQ(got.size(), 3u);

    char text[512];
    object_method(box, S("assist"), nullptr, (void *)1, (void *)1, text);
    EXPECT_STREQ(text, "dictionary to compare with dictionary at left inlet");
    object_method(box, S("assist"), nullptr, (void *)2, (void *)0, text);
    EXPECT_STREQ(text, "1 if equivalent, 0 if different");
    outlet_delete(toleft);
    outlet_delete(toright);
    // The box goes before the probe, because its outlet still points there.
    object_free(box);
    object_free(d1);
    object_free(d2);
    object_free(probe);
}

} // namespace
