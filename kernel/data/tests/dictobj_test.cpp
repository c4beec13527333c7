// Named dictionaries: registration and unique names, references, clones,
// binding boxes to names, and the "modified" notification that reaches
// every box bound to a name.
#include "kernel/data/tests/datatest.h"

#include <cstddef>
#include <cstring>

namespace {

// Stands in for a dict box: a name, an embed switch and the bound dictionary.
struct fakebox {
    // The header has to be the first member: the pointer from object_alloc is cast straight to a
    // fakebox, and the same pointer is later handed to the kernel as an object.
    object ob;
    symbol *name;
    t_atom_long embed;
    // One counted reference, put here by dictobj_bindname and given back in box_free.
    _dictionary *dict;
};

vekclass *fakebox_class()
{
    // The static initialiser builds the class on the first call, and later calls return that same
    // class. The two attributes map names to field offsets, so code that holds nothing but an
    // object pointer can still reach name and embed.
    static vekclass *c = [] {
        vekclass *k = class_new("dictobjtest_box", nullptr, nullptr, sizeof(fakebox), nullptr, 0);
        class_addattr(k, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(fakebox, name)));
        class_addattr(k, attr_offset_new("embed", S("long"), 0, nullptr, nullptr, offsetof(fakebox, embed)));
        return k;
    }();
    return c;
}

fakebox *box_new(const char *name)
{
    auto *b = (fakebox *)object_alloc(fakebox_class());
    // dictobj_bindname fills in both fields. With a null name the box ends up with a generated
    // unique name, so b->name can be used either way.
    dictobj_bindname(b, name ? S(name) : nullptr, &b->name, &b->dict);
    return b;
}

void box_free(fakebox *b)
{
    // The order matters: the name is given up while b->name still holds it, then the dictionary
    // reference goes, and the memory holding both fields is freed last.
    dictobj_registername(b, nullptr, b->name);
    if (b->dict)
        dictobj_release(b->dict);
    object_free(b);
}

// Counts the "modified" notifications of what it is attached to.
struct watcher {
    object ob;
    // Nothing sets this to zero by hand; the tests expect 1 after the first message, so the count
    // relies on object_alloc returning cleared memory.
    long modified;
    t_atom_long dirty; // also a patcher's "dirty" attribute
};

void watcher_notify(watcher *x, symbol *, symbol *msg, void *, void *)
{
    // Other messages from the watched object are ignored, so they cannot disturb the counts.
    if (msg == S("modified"))
        x->modified++;
}

watcher *watch(void *server)
{
    static vekclass *c = [] {
        vekclass *k = class_new("dictobjtest_watcher", nullptr, nullptr, sizeof(watcher), nullptr, 0);
        class_addmethod(k, (method)watcher_notify, "notify", ATOM_CANT, 0);
        class_addattr(k, attr_offset_new("dirty", S("long"), 0, nullptr, nullptr, offsetof(watcher, dirty)));
        return k;
    }();
    auto *w = (watcher *)object_alloc(c);
    if (server)
        object_attach_byptr_register(w, server, S("nobox"));
    return w;
}

TEST(DictObj, RegisterUnderUniqueOrGivenNames)
{
    NoDictionaryLeft check;
    // A null symbol and the empty symbol both ask for a generated name, which dictobj_register
    // writes back through its second argument.
    for (bool empty : {false, true}) {
        symbol *name = empty ? vek_sym_empty() : nullptr;
        _dictionary *d = dictobj_register(dictionary_new(), &name);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(symbol_is_unique(name)) << name->name;
        EXPECT_EQ(std::strlen(name->name), 10u);
        EXPECT_EQ(dictobj_namefromptr(d), name);
        _dictionary *again = dictobj_findregistered_retain(name);
        EXPECT_EQ(again, d);
        // One reference comes from registering and one from the find, so it takes both releases
        // below to drop the name.
        EXPECT_EQ(object_getrefcount(d), 2);
        dictobj_release(again);
        dictobj_release(d); // the last reference: unregistered and freed
        EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
    }
    symbol *name = S("dictobjtest_taken");
    _dictionary *first = dictobj_register(dictionary_new(), &name);
    // The pointer passed in must not be used after this call, since the result is the dictionary
    // that already owned the name, now with 2 references.
    _dictionary *second = dictobj_register(dictionary_new(), &name); // the newcomer is freed
    EXPECT_EQ(second, first);
    EXPECT_EQ(object_getrefcount(first), 2);
    dictobj_release(second);
    // One of the two references is left, so the name is still registered.
    EXPECT_EQ(dictobj_namefromptr(first), name);
    dictobj_release(first);
    EXPECT_EQ(dictobj_namefromptr(nullptr), nullptr);
    symbol *bad = S("obj:dictionary:x");
    _dictionary *refused = dictionary_new();
    EXPECT_EQ(dictobj_register(refused, &bad), nullptr); // refused: still the caller's
    object_free(refused);
}

TEST(DictObj, FindAndCloneGivesAnIndependentCopy)
{
    NoDictionaryLeft check;
    symbol *name = S("dictobjtest_clone");
    _dictionary *d = dictobj_register(json_dict(R"({ "a" : [ 1, 2 ] })"), &name);
    _dictionary *copy = dictobj_findregistered_clone(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, d);
    // This replaces the list in the copy; the original must still read "1 2".
    dictionary_appendlong(copy, S("a"), 9);
    EXPECT_EQ(value_text(d, "a"), "1 2");
    // Cloning leaves no extra reference on the source. The copy itself is not registered and is
    // freed with object_free, not dictobj_release.
    EXPECT_EQ(object_getrefcount(d), 1);
    object_free(copy);
    EXPECT_EQ(dictobj_findregistered_clone(S("dictobjtest_none")), nullptr);
    dictobj_release(d);
}

TEST(DictObj, BoxesShareByNameAndRenamingReleases)
{
    NoDictionaryLeft check;
    // The first box creates the dictionary and the second finds it by name, so it carries one
    // reference per box.
    fakebox *a = box_new("dictobjtest_shared"), *b = box_new("dictobjtest_shared");
    EXPECT_EQ(a->dict, b->dict);
    EXPECT_EQ(object_getrefcount(a->dict), 2);
    // If binding to the current name retained again, the count would rise to 3 and box_free would
    // no longer bring it to zero.
    dictobj_bindname(a, S("dictobjtest_shared"), &a->name, &a->dict); // its own name: nothing
    EXPECT_EQ(object_getrefcount(a->dict), 2);

    fakebox *solo = box_new("dictobjtest_solo");
    // Counted after solo's dictionary exists. The rename frees that one, as solo held its sole
    // reference, and creates another: minus one plus one leaves the number as it was.
    long live = live_dictionaries();
    dictionary_appendlong(solo->dict, S("k"), 1);
    dictobj_bindname(solo, S("dictobjtest_other"), &solo->name, &solo->dict);
    EXPECT_EQ(live_dictionaries(), live); // the old one went, a new one came
    EXPECT_EQ(dictobj_findregistered_retain(S("dictobjtest_solo")), nullptr);
    dictobj_bindname(solo, S("dictobjtest_solo"), &solo->name, &solo->dict);
    EXPECT_EQ(dictionary_getentrycount(solo->dict), 0); // renamed back: a new, empty one

    fakebox *unnamed = box_new(nullptr);
    EXPECT_TRUE(symbol_is_unique(unnamed->name));
    for (fakebox *x : {a, b, solo, unnamed})
        box_free(x);
}

TEST(DictObj, ModifiedReachesEveryBoxOfTheName)
{
    NoDictionaryLeft check;
    fakebox *a = box_new("dictobjtest_mod"), *b = box_new("dictobjtest_mod"), *other = box_new("dictobjtest_else");
    // Two watchers sit on boxes that share a name, one on a box with another name, and one on the
    // shared dictionary itself.
    watcher *wa = watch(a), *wb = watch(b), *wo = watch(other), *wd = watch(a->dict);
    // A null dictionary means the one the box is bound to.
    dictobj_modify(a, nullptr);
    EXPECT_EQ(wa->modified, 1);
    EXPECT_EQ(wb->modified, 1);
    EXPECT_EQ(wo->modified, 0);
    EXPECT_EQ(wd->modified, 1);

    // a sub-dictionary reached by a key path: both dictionaries tell
    _dictionary *sub = dictionary_new();
    // The parent owns sub from here on, so it is not freed separately at the end.
    dictionary_appenddictionary(a->dict, S("sub"), (object *)sub);
    watcher *ws = watch(sub);
    // Called through b this time, yet a's watcher counts too, because the boxes are found by name
    // and not by the caller.
    dictobj_modify(b, sub);
    EXPECT_EQ(ws->modified, 1);
    EXPECT_EQ(wd->modified, 2);
    EXPECT_EQ(wa->modified, 2);

    // with "embed" on, the patchers of the boxes become dirty
    watcher *pa = watch(nullptr), *pb = watch(nullptr);
    // Stored as a plain reference: the box does not own the patcher, so the test frees pa and pb
    // itself, after the boxes.
    object_obex_storeflags(a, S("#P"), pa, OBEX_STORE_REFERENCE);
    object_obex_storeflags(b, S("#P"), pb, OBEX_STORE_REFERENCE);
    dictobj_modify(a, nullptr);
    EXPECT_EQ(pa->dirty, 0);
    // b->embed stays 0, yet pb becomes dirty as well: one embedding box is enough to mark the
    // patchers of both boxes.
    a->embed = 1;
    dictobj_modify(a, nullptr);
    EXPECT_EQ(pa->dirty, 1);
    EXPECT_EQ(pb->dirty, 1);

    // a box that has moved on is not told
    dictobj_bindname(b, S("dictobjtest_else"), &b->name, &b->dict);
    // Four dictobj_modify calls have brought wa and wb to 4. This notification takes wa to 5,
    // while wb stays at 4 because b now has another name.
    dictobj_notify_modified(a, S("dictobjtest_mod"));
    EXPECT_EQ(wb->modified, 4);
    // An empty or null name reaches no box, so wa must still read 5.
    dictobj_notify_modified(a, vek_sym_empty());
    dictobj_notify_modified(a, nullptr);
    EXPECT_EQ(wa->modified, 5);

    for (watcher *w : {wa, wb, wo, wd, ws}) {
        object_free(w);
    }
    for (fakebox *x : {a, b, other})
        box_free(x);
    object_free(pa);
    object_free(pb);
}

} // namespace
