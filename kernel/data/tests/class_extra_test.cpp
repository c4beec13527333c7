// Class extras and prototypes, attributes stored in and set from
// dictionaries (frozen values and array attributes included), and the
// substitution of "#N" arguments into saved values.
#include "kernel/data/tests/datatest.h"

#include <cstddef>

namespace {

// The object header must come first, as the kernel treats a pointer to the struct as an object.
// count tells how many of the four arr elements are in use.
struct thing {
    object ob;
    t_atom_long l;
    symbol *s;
    long count;
    t_atom_long arr[4];
};

vekclass *thing_class()
{
    // Built once and shared by the tests below, so whatever one of them adds to the class, such as
    // a prototype entry, is still there for the next.
    static vekclass *c = [] {
        vekclass *k = class_new("extratest_thing", nullptr, nullptr, sizeof(thing), nullptr, ATOM_NOTHING, 0);
        class_addattr(k, attr_offset_new("l", S("long"), 0, nullptr, nullptr, offsetof(thing, l)));
        class_addattr(k, attr_offset_new("s", S("symbol"), 0, nullptr, nullptr, offsetof(thing, s)));
        // The offset of count goes in along with that of arr, so setting the attribute also
        // records its length.
        class_addattr(k, attr_offset_array_new("arr", S("long"), 4, 0, nullptr, nullptr, offsetof(thing, count),
                                               offsetof(thing, arr)));
        return k;
    }();
    return c;
}

thing *thing_new()
{
    auto *x = (thing *)object_alloc(thing_class());
    // The class has no constructor, so s gets a real symbol here before an attribute can read it.
    x->s = vek_sym_empty();
    return x;
}

TEST(ClassExtra, StoreReplaceAndLookup)
{
    vekclass *c = class_new("extratest_store", nullptr, nullptr, sizeof(object), nullptr, 0);
    FreeCounter freed;
    EXPECT_EQ(class_extra_lookup(c, S("k")), nullptr);
    EXPECT_EQ(class_extra_store(c, S("k"), nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(class_extra_store(nullptr, S("k"), c), VEK_ERR_INVALID_PTR);
    // The two refused stores must leave no entry behind.
    EXPECT_EQ(class_extra_lookup(c, S("k")), nullptr);
    counted *first = counted_new(), *second = counted_new();
    EXPECT_EQ(class_extra_store(c, S("k"), first), VEK_ERR_NONE);
    EXPECT_EQ(class_extra_lookup(c, S("k")), first);
    EXPECT_EQ(class_extra_store(c, S("k"), second), VEK_ERR_NONE);
    EXPECT_EQ(freed.freed(), 1); // the replaced object
    EXPECT_EQ(class_extra_lookup(c, S("k")), second);
    EXPECT_EQ(class_extra_lookup(nullptr, S("k")), nullptr);
    EXPECT_EQ(class_extra_lookup(c, nullptr), nullptr);

    _dictionary *p = dictionary_prototypefromclass(c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->d_locking, 0);
    // The prototype is made on the first request and kept as the class extra "prototype", so a
    // second request gives the same dictionary.
    EXPECT_EQ(dictionary_prototypefromclass(c), p);
    EXPECT_EQ(class_extra_lookup(c, S("prototype")), p);
    EXPECT_EQ(dictionary_prototypefromclass(nullptr), nullptr);
    class_free(c); // with its extras
}

TEST(ClassExtra, AttributesIntoDictionariesAndBack)
{
    thing *x = thing_new();
    object_attr_setlong(x, S("l"), 12);
    object_attr_setsym(x, S("s"), S("word"));
    atom one = A(7);
    // One value into an array of four: count becomes 1, which the list check further down relies
    // on.
    object_attr_setvalueof(x, S("arr"), 1, &one);
    _dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_appendattribute(d, S("L"), S("l"), x), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_appendattribute(d, S("S"), S("s"), x), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_appendattribute(d, S("A"), S("arr"), x), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_appendattribute(d, S("X"), S("nope"), x), VEK_ERR_GENERIC);
    atom a;
    dictionary_getatom(d, S("L"), &a);
    EXPECT_EQ(a.a_type, ATOM_LONG);
    dictionary_getatom(d, S("A"), &a);
    EXPECT_TRUE(atomisatomarray(&a)); // an array attribute of one element is still a list
    EXPECT_EQ(value_text(d, "A"), "7");

    thing *y = thing_new();
    EXPECT_EQ(dictionary_getattribute(d, S("L"), S("l"), y), VEK_ERR_NONE);
    EXPECT_EQ(y->l, 12);
    // The key "S" is present, so the null object alone causes the error.
    EXPECT_EQ(dictionary_getattribute(d, S("S"), S("s"), nullptr), VEK_ERR_GENERIC);
    // a key the dictionary lacks comes from the class prototype
    EXPECT_EQ(dictionary_getattribute(d, S("s"), S("s"), y), VEK_ERR_GENERIC);
    // Keys differ by case: d holds "S" but not "s", so the lookup falls through to the prototype.
    // That had no "s" either until this line, hence the error above and the success below.
    dictionary_appendsym(dictionary_prototypefromclass(thing_class()), S("s"), S("proto"));
    EXPECT_EQ(dictionary_getattribute(d, S("s"), S("s"), y), VEK_ERR_NONE);
    EXPECT_EQ(y->s, S("proto"));
    // With no dictionary at all the prototype still answers.
    EXPECT_EQ(dictionary_getattribute(nullptr, S("s"), S("s"), y), VEK_ERR_NONE);

    // by message, as the class method "appendattribute"
    object_method(d, S("appendattribute"), S("M"), S("l"), x);
    EXPECT_EQ(value_text(d, "M"), "12");
    object_free(d);
    object_free(x);
    object_free(y);
}

TEST(ClassExtra, FrozenAttributesStoreTheirFreezeValue)
{
    thing *x = thing_new();
    object_attr_setlong(x, S("l"), 3);
    object_attr_addattr_parse(x, "l", "freezevalue", S("long"), 0, "99");
    // The frozen text is parsed as a long, so "2.5" becomes 2 and counts as frozen (99), while
    // "0.5" becomes 0 and does not (3). With useflag 0 the flag is ignored and the current value 3
    // is stored.
    struct { const char *frozen; long useflag; const char *expect; } cases[] = {
        {"1", 1, "99"}, {"0", 1, "3"}, {"1", 0, "3"}, {"2.5", 1, "99"}, {"0.5", 1, "3"},
    };
    for (auto &k : cases) {
        object_attr_addattr_parse(x, "l", "frozen", S("long"), 0, k.frozen);
        _dictionary *d = dictionary_new();
        dictionary_appendattribute_frozen(d, S("v"), S("l"), k.useflag, x);
        EXPECT_EQ(value_text(d, "v"), k.expect) << k.frozen << " " << k.useflag;
        object_free(d);
    }
    long ac = 0;
    atom *av = nullptr;
    object_attr_addattr_parse(x, "l", "frozen", S("long"), 0, "0");
    // Asking for the frozen value of an unfrozen attribute is an error, whereas the append in the
    // loop falls back to the current value.
    EXPECT_EQ(object_attr_getvalueof_frozen(x, S("l"), 1, &ac, &av), VEK_ERR_GENERIC); // frozen only
    object_free(x);
}

TEST(ClassExtra, ReplaceargsSubstitutesAndKeepsTheSavedText)
{
    _dictionary *d = json_dict(R"({ "text" : [ "#1", "foo" ], "plain" : [ "a", "b" ] })");
    ASSERT_NE(d, nullptr);
    // The number after "#" indexes this array from 0, so "#1" takes the second atom, 5; the 0 in
    // front is a filler that must not show up.
    atom args[] = {A(0), A(5)};
    long ac = -1;
    // Deliberately neither null nor a real address: the null seen after the "plain" call proves
    // that the function wrote it.
    atom *av = (atom *)1;
    EXPECT_EQ(dictionary_replaceargs(d, S("missing"), 2, args, '#', 0, &ac, &av), 0);
    EXPECT_EQ(ac, -1); // untouched
    // A key that exists but holds nothing to substitute also returns 0, yet clears both outputs,
    // unlike the missing key.
    EXPECT_EQ(dictionary_replaceargs(d, S("plain"), 2, args, '#', 0, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(dictionary_replaceargs(d, S("text"), 2, args, '#', 0, &ac, &av), 1);
    EXPECT_EQ(text_of(ac, av), "#1 foo"); // the copy: what is saved
    EXPECT_EQ(av[0].a_type, ATOM_SYM);
    EXPECT_EQ(av[1].a_type, ATOM_SYM);
    // The returned copy is the caller's to free; the dictionary keeps its own, substituted atoms.
    sysmem_freeptr(av);
    EXPECT_EQ(value_text(d, "text"), "5 foo");
    object_free(d);
}

TEST(ClassExtra, AtomGetobjclassChecksTheClass)
{
    _dictionary *d = dictionary_new();
    atom a = AO(d), l = A(1);
    EXPECT_EQ(atom_getobjclass(&a, S("dictionary")), (object *)d);
    EXPECT_EQ(atom_getobjclass(&a, S("atomarray")), nullptr);
    // An atom that holds no object gives null instead of having its number read as a pointer.
    EXPECT_EQ(atom_getobjclass(&l, S("dictionary")), nullptr);
    object_free(d);
}

} // namespace
