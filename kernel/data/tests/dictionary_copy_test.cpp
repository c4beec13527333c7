// Copying and merging: deep clones, exact copies, merges and the partial
// copies, shared and non-clonable values, and copies in opposite
// directions from two threads.
#include "kernel/data/tests/datatest.h"

#include <thread>

namespace {

// Checks what the different ways of copying a dictionary carry over and who owns the result. The
// helper turns a JSON text into a dictionary that the calling test must free. The tests then
// compare the JSON text, the key order or the object pointers of source and target, and count the
// objects freed along the way. The last test copies between the same two dictionaries from two
// threads at once to exercise their locks.
_dictionary *make(const char *json)
{
    _dictionary *d = json_dict(json);
    EXPECT_NE(d, nullptr) << json;
    return d;
}

TEST(DictionaryCopy, ClonesAreDeepAndOutliveTheSource)
{
    // Declared first and so destroyed last: its count is taken after the frees at the end of the
    // test.
    NoDictionaryLeft check;
    _dictionary *src = make(R"({ "d" : { "x" : 1 }, "l" : [ 1, "two", { "y" : 2 } ], "s" : "text", "n" : null })");
    _dictionary *copy = dictionary_clone(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->d_locking, 1); // copies of read-only dictionaries lock
    EXPECT_EQ(json_of(copy), json_of(src));
    object *a = nullptr, *b = nullptr;
    dictionary_getdictionary(src, S("d"), &a);
    dictionary_getdictionary(copy, S("d"), &b);
    // The nested dictionary has to be another object with the same content; a shared one would be
    // lost when the source is freed.
    EXPECT_NE(a, b);
    std::string before = json_of(copy);
    object_free(src);
    EXPECT_EQ(json_of(copy), before);
    _dictionary *again = (_dictionary *)object_clone(copy); // the "object_clone" method
    EXPECT_EQ(json_of(again), before);
    object_free(again);
    object_free(copy);
}

TEST(DictionaryCopy, UnownedObjectsAreSharedAndNonClonableOnesDropped)
{
    FreeCounter freed;
    _dictionary *src = dictionary_new();
    counted *shared = counted_new(), *owned = counted_new();
    // With flag 1 the dictionary only refers to the object, so the clone can hold the same pointer
    // and neither dictionary frees it.
    dictionary_appendobject_flags(src, S("shared"), (object *)shared, 1);
    dictionary_appendobject(src, S("owned"), (object *)owned);
    dictionary_appendobject_flags(src, S("block"), (object *)sysmem_newptr(24), DICTIONARY_FLAG_MEMORY);
    _dictionary *copy = dictionary_clone(src);
    object *o = nullptr;
    dictionary_getobject(copy, S("shared"), &o);
    EXPECT_EQ(o, (object *)shared);
    atom a;
    dictionary_getatom(copy, S("owned"), &a);
    EXPECT_EQ(a.a_type, ATOM_OBJ);
    EXPECT_EQ(a.a_w.w_obj, nullptr); // could not be cloned
    dictionary_getatom(copy, S("block"), &a);
    EXPECT_NE(a.a_w.w_obj, nullptr);
    object_free(copy);
    // The clone owned none of the counted objects: one was shared, and the other had become a null
    // object under its key.
    EXPECT_EQ(freed.freed(), 0);
    object_free(src);
    EXPECT_EQ(freed.freed(), 1); // only the owned one, by its owner
    object_free(shared);
}

TEST(DictionaryCopy, CloneToExistingMakesAnExactCopy)
{
    NoDictionaryLeft check;
    _dictionary *src = make(R"({ "a" : 1, "b" : 2 })");
    _dictionary *dst = make(R"({ "z" : 0 })");
    dictionary_readonly(dst, 0);
    // Copying onto itself or from null is refused, and the next text check shows the source was
    // not emptied by the attempt.
    EXPECT_EQ(dictionary_clone_to_existing(src, src), VEK_ERR_GENERIC);
    EXPECT_EQ(dictionary_clone_to_existing(nullptr, dst), VEK_ERR_GENERIC);
    // Format 0 writes everything on one line and leaves a space after the last brace, which the
    // expected texts have to include.
    EXPECT_EQ(json_of(src, 0), R"({ "a" : 1, "b" : 2 } )");
    EXPECT_EQ(dictionary_clone_to_existing(src, dst), VEK_ERR_NONE);
    EXPECT_EQ(json_of(dst, 0), json_of(src, 0));
    // the table size follows the source, so the keys come out in its table order
    _dictionary *big = dictionary_new_slots(1997);
    for (int i = 0; i < 50; i++)
        dictionary_appendlong(big, S(("k" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(dictionary_clone_to_existing(big, dst), VEK_ERR_NONE);
    EXPECT_EQ(dictionary_slotcount(dst), 1997);
    // Table order depends on the slot count, so it agrees only if the target took over the 1997
    // slots as well.
    EXPECT_EQ(keys_of(dst, false), keys_of(big, false));
    object_free(big);
    object_free(src);
    object_free(dst);
}

TEST(DictionaryCopy, MergesAndPartialCopies)
{
    NoDictionaryLeft check;
    // The target starts as b, c. A key it already has keeps its place and takes the new value, and
    // a new key goes to the end, which gives b, c, a.
    struct { int which; const char *expect; } cases[] = {
        {0, R"({ "b" : 2, "c" : 3, "a" : 1 } )"}, // merge
        {1, R"({ "b" : 2, "c" : 3, "a" : 1 } )"}, // copy_to_existing
        {2, R"({ "b" : 2, "c" : 3 } )"},          // only keys dst has
        {3, R"({ "b" : 9, "c" : 3, "a" : 1 } )"}, // only keys dst lacks
        {4, R"({ "b" : 9, "c" : 3, "a" : 1 } )"}, // listed keys
    };
    for (auto &k : cases) {
        _dictionary *src = make(R"({ "a" : 1, "b" : 2 })");
        _dictionary *dst = make(R"({ "b" : 9, "c" : 3 })");
        // The list ends at the null pointer. The source has no zz, which is skipped, and b is not
        // listed, so it keeps 9.
        symbol *keys[] = {S("zz"), S("a"), nullptr};
        switch (k.which) {
        case 0: dictionary_merge_to_existing(src, dst); break;
        case 1: dictionary_copy_to_existing(src, dst); break;
        case 2: dictionary_copy_nonunique_to_existing(src, dst); break;
        // Unlike the other calls here, this one takes the target first.
        case 3: dictionary_copyunique(dst, src); break;
        case 4: dictionary_copyentries(src, dst, keys); break;
        }
        EXPECT_EQ(json_of(dst, 0), k.expect) << k.which;
        EXPECT_EQ(dictionary_merge_to_existing(dst, dst), VEK_ERR_GENERIC);
        object_free(src);
        object_free(dst);
    }
}

TEST(DictionaryCopy, OppositeDirectionsFromTwoThreadsDoNotDeadlock)
{
    _dictionary *a = make(R"({ "x" : [ 1, 2, 3 ], "d" : { "y" : "z" } })");
    _dictionary *b = make(R"({ "q" : 1 })");
    // Turns locking on for both; without locks there would be nothing here to deadlock.
    dictionary_readonly(a, 0);
    dictionary_readonly(b, 0);
    auto copier = [](_dictionary *from, _dictionary *to) {
        for (int i = 0; i < 2000; i++) {
            if (i % 2)
                dictionary_merge_to_existing(from, to);
            else
                dictionary_clone_to_existing(from, to);
        }
    };
    // Each thread's source is the other's target. If a copy locked its source and then its target,
    // each thread could hold one lock and wait for the other. That would show as a join that does
    // not return.
    std::thread t1(copier, a, b), t2(copier, b, a);
    t1.join();
    t2.join();
    // The final content depends on how the threads interleave, but both start with keys and
    // neither operation can leave a target empty.
    EXPECT_GE(dictionary_getentrycount(a), 1);
    object_free(a);
    object_free(b);
}

} // namespace
