// Dictionaries: storing and the ownership flags, the getters and their
// conversions, lists and copies, key paths, keys, removal, read-only mode,
// the table's announcements and the class's methods.
#include "kernel/data/tests/datatest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Exercises the dictionary through its C interface: what a store keeps and owns, how getters
// convert values or fail, and in which order keys come back. Two orders matter throughout,
// insertion order and table order, and both must hold through removals, growth and changes made
// while walking. Ownership is checked by counting freed objects and live dictionaries, which is
// why the tests free whatever a dictionary does not own. Later tests cover the locks with several
// threads, the registration of the classes at start-up, and the announcements a store sends to
// attached clients.
TEST(Dictionary, KeysKeepTheirFirstPlaceAndTakeTheLastValue)
{
    NoDictionaryLeft check;
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendsym(d, S("b"), S("x"));
    dictionary_appendfloat(d, S("c"), 2.5);
    // Replaces a symbol with a number under the same key. The entry is reused, so b stays second
    // and the count stays 3.
    dictionary_appendlong(d, S("b"), 9);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("a"), S("b"), S("c")}));
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(d, S("b"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(dictionary_hasentry(d, S("c")), 1);
    EXPECT_EQ(dictionary_hasentry(d, S("zz")), 0);
    EXPECT_EQ(dictionary_hasentry(nullptr, S("a")), 0);
    atom da = AO(d);
    EXPECT_EQ(atomisdictionary(&da), 1);
    object_free(d);
}

TEST(Dictionary, OwnershipFlagsDecideWhatIsFreed)
{
    // Only flags 0 hand the object over to the dictionary. 0x2001 is the clone flag together with
    // bit 1, and the extra bit turns it into a plain reference.
    struct { long flags; bool freed; } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {0x2001, false}};
    for (auto &k : cases) {
        FreeCounter freed;
        _dictionary *d = dictionary_new();
        counted *o = counted_new();
        dictionary_appendobject_flags(d, S("o"), (object *)o, k.flags);
        // The old value is also the new one here, so freeing the old value on replacement would
        // leave the entry with a dead object.
        dictionary_appendobject_flags(d, S("o"), (object *)o, k.flags); // the same object again stays
        EXPECT_EQ(freed.freed(), 0) << k.flags;
        dictionary_appendlong(d, S("o"), 5); // replaced
        EXPECT_EQ(freed.freed(), k.freed ? 1 : 0) << k.flags;
        // The dictionary did not own these, so the test frees them.
        if (!k.freed)
            object_free(o);
        object_free(d);
    }
    // a memory block is freed as a block, with the entry
    _dictionary *d = dictionary_new();
    dictionary_appendobject_flags(d, S("m"), (object *)sysmem_newptr(40), DICTIONARY_FLAG_MEMORY);
    object_free(d);
}

TEST(Dictionary, OnlyExactly0x2000Clones)
{
    // Counts dictionaries at the start and again when the test ends. The stored clone must go with
    // its dictionary, and inner is freed by the test, which still owns it.
    NoDictionaryLeft check;
    _dictionary *d = dictionary_new();
    _dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, S("x"), 1);
    dictionary_appendobject_flags(d, S("clone"), (object *)inner, DICTIONARY_FLAG_CLONE);
    object *stored = nullptr;
    dictionary_getobject(d, S("clone"), &stored);
    EXPECT_NE(stored, (object *)inner); // a copy the dictionary owns
    EXPECT_EQ(json_of((_dictionary *)stored, 0), json_of(inner, 0));
    // With bit 1 added the flag no longer asks for a clone, and the very same pointer is stored.
    dictionary_appendobject_flags(d, S("shared"), (object *)inner, DICTIONARY_FLAG_CLONE | 1);
    dictionary_getobject(d, S("shared"), &stored);
    EXPECT_EQ(stored, (object *)inner);

    // what cannot be cloned is stored as it is, and not owned
    FreeCounter freed;
    counted *c = counted_new();
    EXPECT_EQ(dictionary_appendobject_flags(d, S("c"), (object *)c, DICTIONARY_FLAG_CLONE), VEK_ERR_NONE);
    dictionary_getobject(d, S("c"), &stored);
    EXPECT_EQ(stored, (object *)c);
    object_free(d);
    // Storing a clone would normally make the dictionary the owner. With no clone to own, it must
    // leave the caller's object alone.
    EXPECT_EQ(freed.freed(), 0);
    object_free(c);
    object_free(inner);
}

TEST(Dictionary, ListsAreAtomArraysEvenOfOneAtom)
{
    _dictionary *d = dictionary_new();
    atom one = A(4);
    // A list of one atom is not reduced to a plain value: getatoms gives its content, while
    // getatom gives the array object that holds it.
    dictionary_appendatoms(d, S("l"), 1, &one);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("l"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av[0].a_w.w_long, 4);
    atom a;
    dictionary_getatom(d, S("l"), &a);
    EXPECT_TRUE(atomisatomarray(&a));
    EXPECT_EQ(dictionary_entryisatomarray(d, S("l")), 1);
    object *arr = nullptr;
    EXPECT_EQ(dictionary_getatomarray(d, S("l"), &arr), VEK_ERR_NONE);
    // The typed getters check the class of the object, so asking for a dictionary where an array
    // is stored fails.
    EXPECT_EQ(dictionary_getdictionary(d, S("l"), &arr), VEK_ERR_GENERIC);

    // a list owns the objects among its atoms unless its flags say otherwise
    FreeCounter freed;
    // This object is referred to only from the list, so the dictionary is the one that has to free
    // it.
    atom objs[] = {AO(counted_new()), A(1)};
    dictionary_appendatoms(d, S("owned"), 2, objs);
    counted *kept = counted_new();
    atom refs[] = {AO(kept)};
    dictionary_appendatoms_flags(d, S("refs"), 1, refs, 1);
    binbuf *b = binbuf_new();
    EXPECT_EQ(dictionary_appendbinbuf(d, S("bb"), b), VEK_ERR_GENERIC); // empty
    atom msg[] = {AS("set"), A(3)};
    binbuf_append(b, nullptr, 2, msg);
    EXPECT_EQ(dictionary_appendbinbuf(d, S("bb"), b), VEK_ERR_NONE);
    EXPECT_EQ(value_text(d, "bb"), "set 3");
    // The dictionary did not take over the binbuf, so the test frees it.
    freeobject(b);
    // Each append checks the class of what it is given: a dictionary is not an atom array, a
    // counted object is not a dictionary, and null is neither.
    EXPECT_EQ(dictionary_appendatomarray(d, S("x"), (object *)d), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_appenddictionary(d, S("x"), (object *)kept), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_appenddictionary(d, S("x"), nullptr), VEK_ERR_GENERIC);
    object_free(d);
    // The object in the owned list was freed with the dictionary; the one stored with flag 1 was
    // not.
    EXPECT_EQ(freed.freed(), 1);
    object_free(kept);
}

TEST(Dictionary, NumericGettersConvertAndReportWrongKinds)
{
    _dictionary *d = dictionary_new();
    counted *o = counted_new();
    dictionary_appendlong(d, S("long"), 7);
    dictionary_appendfloat(d, S("float"), -2.9);
    dictionary_appendsym(d, S("lead"), S("12abc"));
    dictionary_appendsym(d, S("word"), S("abc"));
    dictionary_appendsym(d, S("tenth"), S("0.1"));
    dictionary_appendsym(d, S("huge"), S("99999999999999999999"));
    dictionary_appendobject_flags(d, S("obj"), (object *)o, 1);
    atom nothing = AT(ATOM_NOTHING);
    dictionary_appendatom(d, S("null"), &nothing);
    // Reading as an integer cuts towards zero, so -2.9 gives -2 and "0.1" gives 0. A symbol is
    // read as far as it forms a number, so "12abc" gives 12 and "abc" fails.
    struct { const char *key; t_vek_err err; t_atom_long l; double f; } cases[] = {
        {"long", 0, 7, 7.0},       {"float", 0, -2, -2.9},      {"lead", 0, 12, 12.0},
        {"word", -1, 0, 0.0},      {"tenth", 0, 0, 0.1},        {"obj", -1, 0, 0.0},
        {"null", -1, 0, 0.0},
    };
    for (auto &k : cases) {
        PostCapture posts;
        // Both start at 99, so the zeros expected for the failing keys show that a failed getter
        // still writes its output.
        t_atom_long l = 99;
        double f = 99;
        EXPECT_EQ(dictionary_getlong(d, S(k.key), &l), k.err) << k.key;
        EXPECT_EQ(dictionary_getfloat(d, S(k.key), &f), k.err) << k.key;
        EXPECT_EQ(l, k.l) << k.key;
        EXPECT_EQ(f, k.f) << k.key; // doubles: "0.1" is the double 0.1
        // Only a symbol that is no number posts a complaint; an object or a null value fails
        // silently.
        EXPECT_EQ(posts.contains("abc: bad number"), std::string(k.key) == "word");
    }
    t_atom_long l = 5;
    // The text is about 1e20, beyond the largest 64-bit integer, roughly 9.2e18. It is reported as
    // an error and not cut to fit.
    EXPECT_EQ(dictionary_getlong(d, S("huge"), &l), VEK_ERR_GENERIC); // does not fit
    EXPECT_EQ(dictionary_getlong(d, S("missing"), &l), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_getlong(nullptr, S("long"), &l), VEK_ERR_GENERIC);

    symbol *s = nullptr;
    // A number is not turned into a symbol. The output becomes the empty symbol, not a null
    // pointer.
    EXPECT_EQ(dictionary_getsym(d, S("long"), &s), VEK_ERR_GENERIC);
    EXPECT_EQ(s, vek_sym_empty());
    // Starts as a real object, so the check for null proves that the failing call cleared it.
    object *obj = (object *)o;
    EXPECT_EQ(dictionary_getobject(d, S("long"), &obj), VEK_ERR_GENERIC);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(dictionary_getobject(d, S("obj"), &obj), VEK_ERR_NONE);
    EXPECT_EQ(obj, (object *)o);
    object_free(d);
    object_free(o);
}

TEST(Dictionary, StringObjectsBecomeSymbolsWhenRead)
{
    _dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("s"), "hello there");
    const char *t = nullptr;
    // This has to come before getsym below, which swaps the string object for a symbol.
    EXPECT_EQ(dictionary_getstring(d, S("s"), &t), VEK_ERR_NONE);
    EXPECT_STREQ(t, "hello there");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1); // getstring and the test leave it be

    // a copy gets the symbol, the dictionary keeps the string
    long ac = 0;
    atom *av = nullptr;
    dictionary_copyatoms(d, S("s"), &ac, &av);
    EXPECT_EQ(av[0].a_type, ATOM_SYM);
    sysmem_freeptr(av);
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);

    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), VEK_ERR_NONE);
    EXPECT_EQ(s, S("hello there"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);
    object *o = nullptr;
    // After getsym the entry holds a symbol, so there is no object left to return.
    EXPECT_EQ(dictionary_getobject(d, S("s"), &o), VEK_ERR_GENERIC);
    object_free(d);
}

TEST(Dictionary, GetstringGivesTheTextOfEveryKind)
{
    _dictionary *d = dictionary_new();
    // A dollar number above nine does not print its digits: 3 gives "$3" but 12 gives "$0". A
    // plain number has no text, which yields an empty string and not an error.
    struct { const char *key; atom value; const char *text; } cases[] = {
        {"sym", AS("word"), "word"},         {"semi", AT(ATOM_SEMI), ";"},   {"comma", AT(ATOM_COMMA), ","},
        {"dollar", AT(ATOM_DOLLAR, 3), "$3"}, {"big", AT(ATOM_DOLLAR, 12), "$0"}, {"long", A(5), ""},
    };
    for (auto &k : cases)
        dictionary_appendatom(d, S(k.key), &k.value);
    atom ds;
    ds.a_type = ATOM_DOLLSYM;
    ds.a_w.w_sym = S("x1");
    dictionary_appendatom(d, S("dsym"), &ds);
    for (auto &k : cases) {
        const char *t = nullptr;
        EXPECT_EQ(dictionary_getstring(d, S(k.key), &t), VEK_ERR_NONE);
        EXPECT_STREQ(t, k.text) << k.key;
    }
    const char *t = nullptr;
    dictionary_getstring(d, S("dsym"), &t);
    // The stored symbol is x1 without the sign; getstring puts the "$" in front.
    EXPECT_STREQ(t, "$x1");
    EXPECT_EQ(dictionary_getstring(d, S("missing"), &t), VEK_ERR_GENERIC);
    object_free(d);
}

TEST(Dictionary, DefaultsCoverMissingKeysAndUnusableValues)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("n"), 3);
    dictionary_appendsym(d, S("w"), S("word"));
    t_atom_long l = 0;
    EXPECT_EQ(dictionary_getdeflong(d, S("n"), &l, 8), VEK_ERR_NONE);
    EXPECT_EQ(l, 3);
    // The error code tells that the default was used, and the default is written all the same, so
    // a caller who only wants a value may ignore the code.
    EXPECT_EQ(dictionary_getdeflong(d, S("none"), &l, 8), VEK_ERR_GENERIC);
    EXPECT_EQ(l, 8);
    double f = 0;
    EXPECT_EQ(dictionary_getdeffloat(d, S("none"), &f, 1.5), VEK_ERR_GENERIC);
    EXPECT_EQ(f, 1.5);
    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getdefsym(d, S("n"), &s, S("def")), VEK_ERR_GENERIC); // not a symbol
    EXPECT_EQ(s, S("def"));
    EXPECT_EQ(dictionary_getdefsym(d, S("w"), &s, S("def")), VEK_ERR_NONE);
    EXPECT_EQ(s, S("word"));
    const char *t = nullptr;
    EXPECT_EQ(dictionary_getdefstring(d, S("none"), &t, "dflt"), VEK_ERR_GENERIC);
    EXPECT_STREQ(t, "dflt");
    atom a, def = A(42);
    EXPECT_EQ(dictionary_getdefatom(d, S("none"), &a, &def), VEK_ERR_GENERIC);
    EXPECT_EQ(a.a_w.w_long, 42);
    // An odd starting count, to show whether the call below touches it.
    long ac = 77;
    atom *av = nullptr;
    EXPECT_EQ(dictionary_getdefatoms(d, S("none"), &ac, &av, &def), VEK_ERR_GENERIC);
    EXPECT_EQ(ac, 77); // only the pointer is set
    // The pointer is the caller's own default, not a copy, so it must not be freed.
    EXPECT_EQ(av, &def);
    EXPECT_EQ(dictionary_copydefatoms(d, S("n"), &ac, &av, &def), VEK_ERR_NONE);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->a_w.w_long, 3);
    object_free(d);
}

TEST(Dictionary, CopyatomsFillsTheCallersBlockOrANewOne)
{
    _dictionary *d = dictionary_new();
    atom three[] = {A(1), A(2), A(3)};
    dictionary_appendatoms(d, S("l"), 3, three);
    dictionary_appendatoms(d, S("empty"), 0, nullptr);
    // Room for two atoms of a list of three. On the way in the count is the capacity, on the way
    // out the number written: 1 and 2 are copied, 3 is left out, and the call still succeeds.
    atom room[2];
    long ac = 2;
    atom *av = room;
    EXPECT_EQ(dictionary_copyatoms(d, S("l"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, room);
    EXPECT_EQ(room[1].a_w.w_long, 2);
    // A count of 0 with a null pointer asks for a new block that holds the whole list; the caller
    // frees it.
    ac = 0;
    av = nullptr;
    EXPECT_EQ(dictionary_copyatoms(d, S("l"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(text_of(ac, av), "1 2 3");
    sysmem_freeptr(av);
    ac = 2;
    av = room;
    // An empty list is a success when the caller brings the block, with a count of 0. When a new
    // block is asked for, as below, it is an error and the pointer stays null.
    EXPECT_EQ(dictionary_copyatoms(d, S("empty"), &ac, &av), VEK_ERR_NONE);
    EXPECT_EQ(ac, 0);
    ac = 0;
    av = nullptr;
    EXPECT_EQ(dictionary_copyatoms(d, S("empty"), &ac, &av), VEK_ERR_GENERIC);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(dictionary_getatoms(d, S("l"), nullptr, &av), VEK_ERR_GENERIC);
    object_free(d);
}

TEST(Dictionary, KeyPathsReachIntoNestedDictionariesAndLists)
{
    _dictionary *d = json_dict(R"({ "a" : { "b" : [ { "x" : 0 }, { "c" : 7, "l" : [ 5, 6 ] } ],
                                     "list" : [ 1, 2, 3 ], "one" : 4 } })");
    ASSERT_NE(d, nullptr);
    // "::" goes down one level and a number in brackets picks an element, with negative ones
    // counted from the end: in [ 1, 2, 3 ] -1 is the 3. An index outside the list in the last
    // step, such as 5 or -4, succeeds with no atoms, whereas a missing key is an error.
    struct { const char *path; t_vek_err err; std::string value; } cases[] = {
        {"a::b[1]::c", 0, "7"},   {"a::list[-1]", 0, "3"},  {"a::list[0]", 0, "1"},
        {"a::list[5]", 0, ""},    {"a::list[-4]", 0, ""},   {"a::one", 0, "4"},
        {"a::b[1]::l[1]", 0, "6"}, {"a::nope", -1, ""},
    };
    for (auto &k : cases) {
        long ac = -1;
        atom *av = nullptr;
        EXPECT_EQ(dictionary_get_ex(d, S(k.path), &ac, &av, nullptr), k.err) << k.path;
        if (k.err == 0) {
            EXPECT_EQ(text_of(ac, av), k.value) << k.path;
        }
    }
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(dictionary_get_ex(d, S("a::list"), &ac, &av, nullptr), VEK_ERR_NONE);
    EXPECT_EQ(ac, 1); // the stored atom: the array itself
    EXPECT_TRUE(atomisatomarray(av));
    // expanding and copying
    EXPECT_EQ(dictionary_getatoms_direct(d, S("a::b[1]::l"), &ac, &av, nullptr, 1, 1), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "5 6");
    sysmem_freeptr(av);
    EXPECT_EQ(dictionary_getatoms_direct(d, S("a::list[1]"), &ac, &av, nullptr, 0, 1), VEK_ERR_NONE);
    EXPECT_EQ(text_of(ac, av), "2");
    sysmem_freeptr(av);

    // On the way to a deeper key a bad index is an error, unlike in the last step. The message
    // names the step that failed, and says "dictionary" even where the key holds a list.
    struct { const char *path; const char *error; } errors[] = {
        {"a::nope::c", "no dictionary named nope, cannot get value"},
        {"a::b[7]::c", "index 7 out of range for dictionary named b"},
        {"a::list[0]::c", "index 0 for dictionary named list is not itself a dictionary"},
        {"zz[0]::c", "no dictionary named zz, cannot get value"},
    };
    for (auto &e : errors) {
        char text[2048] = "";
        EXPECT_EQ(dictionary_get_ex(d, S(e.path), &ac, &av, text), VEK_ERR_GENERIC) << e.path;
        EXPECT_STREQ(text, e.error);
    }
    object_free(d);
}

TEST(Dictionary, KeysInTableOrderAndInInsertionOrder)
{
    _dictionary *d = dictionary_new();
    EXPECT_TRUE(keys_of(d).empty());
    long n = 5;
    // Junk on purpose: with no keys the call must reset both outputs, or the caller would go on to
    // use this pointer.
    symbol **k = (symbol **)1;
    EXPECT_EQ(dictionary_getkeys(d, &n, &k), VEK_ERR_NONE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(k, nullptr);
    std::vector<symbol *> inserted;
    // 200 keys in 59 slots must share slots, so the order within a slot is tested as well.
    for (int i = 0; i < 200; i++) {
        symbol *key = S(("key" + std::to_string(i)).c_str());
        inserted.push_back(key);
        dictionary_appendlong(d, key, i);
    }
    EXPECT_EQ(keys_of(d), inserted);
    // table order: slot by slot (address modulo 59), first stored first within a slot
    std::vector<symbol *> table = inserted;
    // The sort has to be stable: keys with the same remainder keep their insertion order, which is
    // the order within a slot.
    std::stable_sort(table.begin(), table.end(),
                     [](symbol *a, symbol *b) { return (t_ptr_uint)a % 59 < (t_ptr_uint)b % 59; });
    EXPECT_EQ(keys_of(d, false), table);

    std::vector<symbol *> walked;
    // The callback captures nothing, so the vector travels through the walk's argument pointer.
    // The walk goes in insertion order.
    dictionary_funall(d, [](_dictionary_entry *e, void *arg) {
        ((std::vector<symbol *> *)arg)->push_back((symbol *)object_method(e, S("getkey")));
    }, &walked);
    EXPECT_EQ(walked, inserted);
    object_free(d);
}

// Small dictionaries find keys without slot heads until they grow; the
// orders and lookups must not show where that happens, even mid-walk.
TEST(Dictionary, GrowingPastTheFirstFewKeysChangesNoOrder)
{
    // Works out the expected table order from the insertion order, for use before and after the
    // growth.
    auto table_order = [](std::vector<symbol *> keys) {
        std::stable_sort(keys.begin(), keys.end(),
                         [](symbol *a, symbol *b) { return (t_ptr_uint)a % 59 < (t_ptr_uint)b % 59; });
        return keys;
    };
    struct walk {
        _dictionary *d;
        std::vector<symbol *> expect;
    } w{dictionary_new(), {}};
    for (int i = 0; i < 5; i++) {
        w.expect.push_back(S(("s" + std::to_string(i)).c_str()));
        dictionary_appendlong(w.d, w.expect.back(), i);
    }
    // The order goes from s0, s1, s2, s3, s4 to s0, s2, s3, s4, s1, and the expectation is edited
    // in step.
    dictionary_deleteentry(w.d, S("s1"));
    dictionary_appendlong(w.d, S("s1"), 10); // back at the end
    w.expect.erase(w.expect.begin() + 1);
    w.expect.push_back(S("s1"));
    EXPECT_EQ(keys_of(w.d), w.expect);
    EXPECT_EQ(keys_of(w.d, false), table_order(w.expect));
    // Acts once, at s0, the first entry of the walk. There it removes s2, which the walk has not
    // reached, and adds twenty keys, so the growth happens with the walk still running.
    dictionary_funall(w.d, [](_dictionary_entry *e, void *arg) {
        auto *w = (walk *)arg;
        if (dictionary_entry_getkey(e) != S("s0"))
            return;
        dictionary_deleteentry(w->d, S("s2")); // dead until the walk ends, while the table is built
        w->expect.erase(w->expect.begin() + 1);
        for (int i = 0; i < 20; i++) {
            w->expect.push_back(S(("g" + std::to_string(i)).c_str()));
            dictionary_appendlong(w->d, w->expect.back(), 100 + i);
        }
    }, &w);
    // Five keys, less s2, plus the twenty new ones.
    EXPECT_EQ(dictionary_getentrycount(w.d), 24);
    EXPECT_EQ(keys_of(w.d), w.expect);
    EXPECT_EQ(keys_of(w.d, false), table_order(w.expect));
    // Looks up one key from before the growth and one from after it; g19 was stored as 100 + 19.
    t_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(w.d, S("s1"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(dictionary_getlong(w.d, S("g19"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, 119);
    EXPECT_EQ(dictionary_hasentry(w.d, S("s2")), 0);
    object_free(w.d);
}

TEST(Dictionary, DeleteFreesChuckKeepsAndIndexedDeleteTakesOneAtom)
{
    FreeCounter freed;
    _dictionary *d = dictionary_new();
    counted *kept = counted_new();
    dictionary_appendobject(d, S("gone"), (object *)counted_new());
    dictionary_appendobject(d, S("kept"), (object *)kept);
    dictionary_appendlong(d, S("n"), 1);
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), VEK_ERR_NONE);
    EXPECT_EQ(freed.freed(), 1);
    // Chucking removes the entry but leaves its object alive, so the test gets it back and frees
    // it below.
    EXPECT_EQ(dictionary_chuckentry(d, S("kept")), VEK_ERR_NONE);
    EXPECT_EQ(freed.freed(), 1);
    // The key is already gone, which both ways of removing report as an error.
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_chuckentry(d, S("gone")), VEK_ERR_GENERIC);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("n")}));
    object_free(kept);

    atom l[] = {A(1), A(2), A(3)};
    dictionary_appendatoms(d, S("l"), 3, l);
    // The index starts at 0, so 1 takes the middle atom out of 1, 2, 3. An index past the end,
    // like the 5 below, is refused.
    EXPECT_EQ(dictionary_deleteentry_ex(d, S("l"), 1), VEK_ERR_NONE);
    EXPECT_EQ(value_text(d, "l"), "1 3");
    EXPECT_EQ(dictionary_deleteentry_ex(d, S("l"), 5), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_deleteentry_ex(d, S("l"), 0), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_deleteentry_ex(d, S("l"), 0), VEK_ERR_NONE); // one atom left: the entry goes
    EXPECT_EQ(dictionary_hasentry(d, S("l")), 0);

    EXPECT_EQ(dictionary_clear(d), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    // A cleared dictionary can be used again, and its order starts afresh.
    dictionary_appendlong(d, S("z"), 1);
    dictionary_appendlong(d, S("y"), 2);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("z"), S("y")}));
    object_free(d);
}

TEST(Dictionary, WalksSurviveChangesMadeFromTheCallback)
{
    struct walk {
        _dictionary *d;
        std::vector<std::string> seen;
    } w{dictionary_new(), {}};
    for (const char *k : {"a", "b", "c", "d"})
        dictionary_appendlong(w.d, S(k), 1);
    // The walk sees a, b, d, e: a removes itself and the walk still finds b, c is removed before
    // its turn and skipped, and e is added in time to be visited. At e everything is cleared,
    // which must not break the end of the walk.
    dictionary_funall(w.d, [](_dictionary_entry *e, void *arg) {
        auto *w = (walk *)arg;
        std::string key = dictionary_entry_getkey(e)->name;
        w->seen.push_back(key);
        if (key == "a")
            dictionary_deleteentry(w->d, S("a")); // itself
        if (key == "b") {
            dictionary_deleteentry(w->d, S("c")); // one not reached yet
            dictionary_appendlong(w->d, S("e"), 2); // reached at the end
        }
        if (key == "e")
            dictionary_clear(w->d);
    }, &w);
    EXPECT_EQ(w.seen, (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(dictionary_getentrycount(w.d), 0);
    dictionary_appendlong(w.d, S("f"), 3);
    EXPECT_EQ(keys_of(w.d), (std::vector<symbol *>{S("f")}));
    std::vector<symbol *> expect = {S("f")};
    // The ten keys n0 to n9 are removed and stored ten times over. Only the last round, from i =
    // 90, decides their places, so they follow f in order, and n3 ends with 93.
    for (int i = 0; i < 100; i++) { // a key stored again after its removal goes to the end
        symbol *k = S(("n" + std::to_string(i % 10)).c_str());
        dictionary_deleteentry(w.d, k);
        dictionary_appendlong(w.d, k, i);
        if (i >= 90)
            expect.push_back(k);
    }
    EXPECT_EQ(keys_of(w.d), expect);
    t_atom_long v = 0;
    dictionary_getlong(w.d, S("n3"), &v);
    EXPECT_EQ(v, 93);
    object_free(w.d);
}

TEST(Dictionary, ReadOnlyModeTakesNoLocksButTheTransactionLockWorks)
{
    _dictionary *d = dictionary_new();
    dictionary_readonly(d, 1);
    EXPECT_EQ(d->d_locking, 0);
    dictionary_appendlong(d, S("a"), 1);
    // Read-only mode skips the locks of single calls, but a lock that is asked for is still taken.
    // It is taken twice, so it has to be released twice.
    EXPECT_EQ(dictionary_transaction_lock(d), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_transaction_lock(d), VEK_ERR_NONE); // nests
    dictionary_clear(d);
    dictionary_appendlong(d, S("b"), 2);
    EXPECT_EQ(dictionary_transaction_unlock(d), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_transaction_unlock(d), VEK_ERR_NONE);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("b")}));
    // The same switch sent as a message: 0 leaves read-only mode and turns locking back on.
    object_method(d, S("readonly"), (void *)0);
    EXPECT_EQ(d->d_locking, 1);
    object_free(d);
}

/* The transaction lock is the dictionary's own lock: another thread's
 * store waits for the holder, and its unlock is refused meanwhile. */
TEST(Dictionary, TransactionLockExcludesOtherThreads)
{
    _dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_transaction_lock(d), VEK_ERR_NONE);
    std::atomic<int> stage{0};
    // Starts as success, so the check at the end fails unless the other thread's unlock was really
    // refused.
    t_vek_err foreign = VEK_ERR_NONE;
    std::thread other([&] {
        foreign = dictionary_transaction_unlock(d);
        stage = 1;
        dictionary_appendlong(d, S("later"), 2);   /* waits for the holder */
        stage = 2;
    });
    // Waits until the other thread has tried its unlock and is about to store.
    while (stage.load() < 1)
        std::this_thread::yield();
    // Gives a store that wrongly ignores the lock time to finish, which would set stage to 2. With
    // a working lock stage stays at 1 however long this takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage.load(), 1);
    // The holder can still store under its own lock, so first comes before later in the key order.
    dictionary_appendlong(d, S("first"), 1);
    EXPECT_EQ(dictionary_transaction_unlock(d), VEK_ERR_NONE);
    // The result of the refused unlock is a plain variable, so it is read only after the join.
    other.join();
    EXPECT_NE(foreign, VEK_ERR_NONE);
    EXPECT_EQ(keys_of(d), (std::vector<symbol *>{S("first"), S("later")}));
    EXPECT_NE(dictionary_transaction_unlock(d), VEK_ERR_NONE);   /* no longer held */
    object_free(d);
}

TEST(Dictionary, ThreadsStoreAndReadConcurrently)
{
    _dictionary *d = dictionary_new();
    std::vector<std::thread> threads;
    // The thread number is captured by value, since the loop goes on changing its own.
    for (int t = 0; t < 4; t++)
        threads.emplace_back([d, t] {
            for (int i = 0; i < 500; i++) {
                symbol *key = gensym(("t" + std::to_string(t) + "_" + std::to_string(i)).c_str());
                // These keys belong to one thread alone, while all four write "shared" over and
                // over.
                dictionary_appendlong(d, key, i);
                dictionary_appendlong(d, S("shared"), i);
                t_atom_long v;
                dictionary_getlong(d, key, &v);
                if (i % 2)
                    dictionary_deleteentry(d, key);
            }
        });
    for (auto &t : threads)
        t.join();
    // Each thread removes its keys with an odd i and keeps 250 of 500; "shared" adds one more,
    // 1001 in all.
    EXPECT_EQ(dictionary_getentrycount(d), 4 * 250 + 1);
    object_free(d);
}

TEST(DictionaryStartup, TheJsonStepRegistersTheClasses)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing made before start-up
    // The child process exits with 0 only if the box class was unknown before the start-up call
    // and all five classes are found after it.
    EXPECT_EXIT(
        {
            bool before = class_findbyname(S("box"), S("dict.compare")) != nullptr;
            vek_core_init(VEK_TARGET_EDITOR);
            bool after = class_findbyname(S("box"), S("dict.compare")) && class_findbyname(S("nobox"), S("dictionary")) &&
                         class_findbyname(S("nobox"), S("dictionary_entry")) &&
                         class_findbyname(S("nobox"), S("jsonreader")) && class_findbyname(S("nobox"), S("jsonwriter"));
            std::_Exit(!before && after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Dictionary, TextFormIsCompactJson)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    atom l[] = {A(1), AS("x")};
    dictionary_appendatoms(d, S("b"), 2, l);
    atom a = AO(d);
    // A dictionary inside an atom prints as one line of JSON, here without a space after the last
    // brace.
    EXPECT_EQ(text_of(1, &a), R"({ "a" : 1, "b" : [ 1, "x" ] })");
    object_free(d);
}

} // namespace

// Every successful store, over an old key too, is announced to attached
// clients with its key; removals and failed stores are not.
struct storewatcher {
    // First in the struct, so the watcher's pointer can be passed wherever an object is expected.
    object ob;
    // Owned by the test and set before attaching, because a store may arrive at once afterwards.
    std::vector<symbol *> *heard;
};

// Receives whatever the dictionary announces and keeps only the store messages, whose data is the
// key. Symbols are unique per name, so comparing pointers is enough.
void storewatcher_notify(storewatcher *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == S("hashtab_entry_new"))
        x->heard->push_back((symbol *)data);
}

TEST(Dictionary, StoresAreAnnouncedToAttachedClients)
{
    // Made once per process, on the first run of the test.
    static vekclass *c = [] {
        vekclass *k = class_new("dicttest_storewatcher", nullptr, nullptr, sizeof(storewatcher), nullptr, 0);
        class_addmethod(k, (method)storewatcher_notify, "notify", ATOM_CANT, 0);
        return k;
    }();
    std::vector<symbol *> heard;
    auto *w = (storewatcher *)object_alloc(c);
    w->heard = &heard;
    _dictionary *d = dictionary_new();
    // Must come before the first store; without the connection the remaining checks mean nothing,
    // so the test stops here if it fails.
    ASSERT_EQ(object_attach_byptr_register(w, d, S("nobox")), VEK_ERR_NONE);
    dictionary_appendlong(d, S("a"), 1);
    // The same value under the same key is still a store and is announced again.
    dictionary_appendlong(d, S("a"), 1);
    atom list[2];
    atom_setlong(list, 1);
    atom_setlong(list + 1, 2);
    // A list is one store and gives one announcement, not one for each atom.
    dictionary_appendatoms(d, S("b"), 2, list);
    dictionary_deleteentry(d, S("a"));
    // A null key makes the store fail, so like the removal above it adds nothing to the three keys
    // heard.
    dictionary_appendatom(d, nullptr, list);
    EXPECT_EQ(heard, (std::vector<symbol *>{S("a"), S("a"), S("b")}));
    object_free(w);
    object_free(d);
}
