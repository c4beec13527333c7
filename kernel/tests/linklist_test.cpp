// Linked lists: positions and results of every operation, ownership flags,
// sorting, walks whose callbacks change the list, both lock types and
// concurrent use.
#include "tests/support/counted.h"
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

// A number dressed up as an item pointer, never dereferenced. The integer type is signed, so -1
// survives the way through P and N. P(0) is the null pointer, which a list refuses, so the tests
// store no 0.
void *P(long n)
{
    return (void *)(t_ptr_int)n;
}

long N(void *p)
{
    return (long)(t_ptr_int)p;
}

// A data list (never frees its items) holding the numbers given.
_linklist *numbers(std::initializer_list<long> items, long locktype = 0)
{
    _linklist *l = linklist_new_locktype(locktype);
    linklist_flags(l, LINKLIST_FLAG_DATA);
    for (long n : items) linklist_append(l, P(n));
    return l;
}

// Copies the list out in order through linklist_makearray. The array is sized from
// linklist_getsize and then cut to the number of items really written. Walks and cursor are left
// out of it, so a list can be checked without linklist_funall or linklist_getindex.
std::vector<long> contents(_linklist *l)
{
    std::vector<void *> raw((size_t)linklist_getsize(l));
    raw.resize((size_t)linklist_makearray(l, raw.data(), (long)raw.size()));
    std::vector<long> out;
    for (void *p : raw) out.push_back(N(p));
    return out;
}

typedef std::vector<long> V;

// Insertions answer the new size, not the position: putting 3 at the front of a list of two
// answers 3. The list goes from 1 2 to 3 1 2, then 3 1 4 2, then 5 is added at the end and 6 at
// the front.
TEST(Linklist, InsertionPutsItemsWhereAsked)
{
    _linklist *l = numbers({});
    EXPECT_EQ(linklist_append(l, P(1)), 1);
    EXPECT_EQ(linklist_append(l, P(2)), 2);
    EXPECT_EQ(linklist_insertindex(l, P(3), 0), 3);    // the front
    EXPECT_EQ(linklist_insertindex(l, P(4), 2), 4);    // before position 2
    EXPECT_EQ(linklist_insertindex(l, P(5), 99), 5);   // past the end appends
    EXPECT_EQ(linklist_insertindex(l, P(6), -1), 6);   // below 0: the front
    EXPECT_EQ(contents(l), (V{6, 3, 1, 4, 2, 5}));
    EXPECT_EQ(linklist_append_unique(l, P(4)), -1);
    EXPECT_EQ(linklist_append_unique(l, P(7)), 7);
    EXPECT_EQ(linklist_append(l, nullptr), -1);
    EXPECT_EQ(linklist_insertindex(l, nullptr, 0), -1);
    EXPECT_EQ(contents(l), (V{6, 3, 1, 4, 2, 5, 7}));
    object_free(l);
}

// The key decides the order; the tag tells items with equal keys apart.
struct keyed {
    long key, tag;
};

// Strictly less, so it answers zero for equal keys. Sorted insertion relies on that to put a new
// item behind its equals.
long key_less(void *a, void *b)
{
    return ((keyed *)a)->key < ((keyed *)b)->key;
}

TEST(Linklist, InsertSortedGoesBeforeTheFirstGreaterElement)
{
    // Key 3 arrives three times, with tags 2, 3 and 6. Each new one passes the equal ones already
    // there and stops before 5 or 9, so the tags come out as 2, 3, 6.
    keyed k[] = {{5, 0}, {1, 1}, {3, 2}, {3, 3}, {9, 4}, {0, 5}, {3, 6}};
    _linklist *l = linklist_new();
    // The items are structs on the stack, so the list must not free them when it goes.
    linklist_flags(l, LINKLIST_FLAG_REFERENCE);
    for (long i = 0; i < 7; i++) EXPECT_EQ(linklist_insert_sorted(l, &k[i], key_less), i + 1);
    std::vector<long> tags;
    for (long i = 0; i < 7; i++) tags.push_back(((keyed *)linklist_getindex(l, i))->tag);
    EXPECT_EQ(tags, (V{5, 1, 2, 3, 6, 0, 4}));  // equal keys keep their arrival order
    object_free(l);
}

TEST(Linklist, AccessAnswersNullOutsideTheList)
{
    _linklist *l = numbers({10, 20, 30});
    EXPECT_EQ(N(linklist_getindex(l, 0)), 10);
    EXPECT_EQ(N(linklist_getindex(l, 2)), 30);
    EXPECT_EQ(linklist_getindex(l, -1), nullptr);
    EXPECT_EQ(linklist_getindex(l, 3), nullptr);
    // Starts as a value other than the expected one, so the check shows that linklist_last wrote
    // it as well as returning it.
    void *item = P(1);
    EXPECT_EQ(N(linklist_last(l, &item)), 30);
    EXPECT_EQ(N(item), 30);

    void *next = P(1);
    EXPECT_EQ(linklist_next(l, P(10), &next), 0);
    EXPECT_EQ(N(next), 20);
    // The end of the list is no error: the answer is 0 and the neighbour is null. An item that is
    // not in the list answers -1 instead, so a caller can tell the two apart.
    EXPECT_EQ(linklist_next(l, P(30), &next), 0);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(linklist_next(l, P(99), &next), -1);
    EXPECT_EQ(linklist_prev(l, P(20), &next), 0);
    EXPECT_EQ(N(next), 10);
    EXPECT_EQ(linklist_prev(l, P(10), &next), 0);
    EXPECT_EQ(next, nullptr);

    EXPECT_EQ(linklist_objptr2index(l, P(30)), 2);
    EXPECT_EQ(linklist_objptr2index(l, P(99)), -1);

    _linklist *empty = numbers({});
    EXPECT_EQ(linklist_last(empty, &item), nullptr);
    EXPECT_EQ(item, nullptr);
    object_free(empty);
    object_free(l);
}

TEST(Linklist, RemovalAnswers)
{
    _linklist *l = numbers({1, 2, 3, 4, 5});
    // Removal by index answers the index, here 1, and removal by item answers 0; both answer -1
    // when there is nothing to remove. The list shrinks from 1 2 3 4 5 to 1 3 4 5, then 1 3 5,
    // then 3 5.
    EXPECT_EQ(linklist_chuckindex(l, 1), 1);
    EXPECT_EQ(linklist_chuckindex(l, 99), -1);
    EXPECT_EQ(linklist_chuckobject(l, P(4)), 0);
    EXPECT_EQ(linklist_chuckobject(l, P(4)), -1);
    EXPECT_EQ(linklist_deleteindex(l, -1), -1);
    EXPECT_EQ(linklist_deleteindex(l, 0), 0);
    EXPECT_EQ(linklist_deleteobject(l, P(99)), -1);
    EXPECT_EQ(contents(l), (V{3, 5}));
    EXPECT_EQ(linklist_substitute(l, P(5), P(6)), 0);
    // The item 5 was replaced one line above, so it is no longer found and 7 is not put in.
    EXPECT_EQ(linklist_substitute(l, P(5), P(7)), -1);
    EXPECT_EQ(contents(l), (V{3, 6}));
    linklist_swap(l, 0, 1);
    EXPECT_EQ(contents(l), (V{6, 3}));
    linklist_clear(l);
    EXPECT_EQ(linklist_getsize(l), 0);
    EXPECT_EQ(linklist_getindex(l, 0), nullptr);
    object_free(l);
}

// What each way of removing items does to the objects of a list with
// given flags: freed (true) or left to the caller.
enum class Removal { DeleteIndex, DeleteObject, Clear, Free, Chuck };

TEST(Linklist, OwnershipFlagsDecideWhatIsFreed)
{
    const Removal removals[] = {Removal::DeleteIndex, Removal::DeleteObject, Removal::Clear, Removal::Free,
                                Removal::Chuck};
    // Three kinds of ownership times five removals. The test keeps its own pointers to the three
    // objects and must end with each freed exactly once, by the list or by itself.
    for (long flags : {LINKLIST_FLAG_OBJECTS, LINKLIST_FLAG_REFERENCE, LINKLIST_FLAG_DATA})
        for (Removal r : removals) {
            SCOPED_TRACE("flags " + std::to_string(flags) + " removal " + std::to_string((int)r));
            _linklist *l = linklist_new();
            linklist_flags(l, flags);
            std::vector<counted *> items;
            for (long i = 0; i < 3; i++) {
                items.push_back(counted_new(i));
                linklist_append(l, items.back());
            }
            // Counting starts once the items are in, so the count covers the removal and the
            // clean-up after it.
            FreeCounter fc;
            std::vector<counted *> removed;
            switch (r) {
            case Removal::DeleteIndex:
                linklist_deleteindex(l, 1);
                removed = {items[1]};
                break;
            case Removal::DeleteObject:
                linklist_deleteobject(l, items[2]);
                removed = {items[2]};
                break;
            case Removal::Clear:
                linklist_clear(l);
                removed = items;
                break;
            case Removal::Free:
                object_free(l);
                // A null list marks that it is gone, so the clean-up below skips it.
                l = nullptr;
                removed = items;
                break;
            case Removal::Chuck:
                linklist_chuck(l);
                l = nullptr;
                removed = items;
                break;
            }
            // Freeing takes both a list that owns objects and a removal other than Chuck. Clearing
            // such a list gives 3, deleting by index gives 1, and chucking it gives 0.
            bool frees = flags == LINKLIST_FLAG_OBJECTS && r != Removal::Chuck;
            EXPECT_EQ(fc.freed(), frees ? (long)removed.size() : 0);
            // Objects the list let go without freeing are still alive and are the test's to free.
            if (!frees)
                for (counted *c : removed) object_free(c);
            if (l) object_free(l);  // frees the rest when they are its objects
            // Here the pointer just tells whether the list outlived the removal. If it did and did
            // not own its items, those not removed are still alive: after DeleteIndex these are
            // the first and third.
            if (l && flags != LINKLIST_FLAG_OBJECTS)
                for (counted *c : items)
                    if (std::find(removed.begin(), removed.end(), c) == removed.end()) object_free(c);
            // Three objects were made, so any other total means one leaked or was freed twice.
            EXPECT_EQ(fc.freed(), 3);
        }
}

// Memory items go back with sysmem_freeptr. A live block reports its size,
// a freed one 0 (sysmem checks its own set of blocks before reading one).
bool live(void *block)
{
    return sysmem_ptrsize(block) == 16;
}

TEST(Linklist, MemoryFlagFreesBlocks)
{
    _linklist *l = linklist_new();
    linklist_flags(l, LINKLIST_FLAG_MEMORY);
    std::vector<void *> b;
    for (int i = 0; i < 7; i++) {
        b.push_back(sysmem_newptr(16));
        linklist_append(l, b.back());
    }
    // Delete frees the block, chuck hands it back alive. The blocks leave in order: b[0] and b[1]
    // are deleted, b[2] and b[3] are chucked, so index 0 is b[4] by the second
    // linklist_chuckindex.
    linklist_deleteindex(l, 0);
    EXPECT_FALSE(live(b[0]));
    linklist_deleteobject(l, b[1]);
    EXPECT_FALSE(live(b[1]));
    linklist_chuckindex(l, 0);
    linklist_chuckobject(l, b[3]);
    EXPECT_TRUE(live(b[2]) && live(b[3]));
    sysmem_freeptr(b[2]);
    sysmem_freeptr(b[3]);
    linklist_chuckindex(l, 0);
    linklist_clear(l);
    EXPECT_FALSE(live(b[5]) || live(b[6]));
    EXPECT_TRUE(live(b[4]));
    // A block that was chucked can go back in, and then belongs to the list again and is freed
    // with it.
    linklist_append(l, b[4]);
    object_free(l);
    EXPECT_FALSE(live(b[4]));

    void *kept = sysmem_newptr(16);
    l = linklist_new();
    linklist_flags(l, LINKLIST_FLAG_MEMORY);
    linklist_append(l, kept);
    // Chucking the list ends the list but leaves its blocks alive, whatever the memory flag says,
    // so the test frees this one.
    linklist_chuck(l);
    EXPECT_TRUE(live(kept));
    sysmem_freeptr(kept);
}

// An item whose destructor takes itself out of its list: the list must not
// hold its lock (read-write locks are not recursive) while freeing items.
struct selfremover {
    object ob;
    _linklist *owner;
};
// Kept between runs, so that a repeated run does not make the class again.
vekclass *s_selfremover;

// Runs from inside the list's own delete, clear or free. The item must be unlinked before its
// destructor starts, hence the -1, and the list must still answer calls at that point.
void selfremover_free(selfremover *x)
{
    EXPECT_EQ(linklist_chuckobject(x->owner, x), -1);  // already out
    linklist_getsize(x->owner);
}

TEST(Linklist, DestructorsMayCallBackIntoTheList)
{
    if (!s_selfremover)
        s_selfremover = class_new("test_selfremover", nullptr, (method)(void (*)(void))selfremover_free,
                                  sizeof(selfremover), nullptr, 0);
    for (long locktype : {0L, 1L})
        for (int how = 0; how < 3; how++) {
            _linklist *l = linklist_new_locktype(locktype);
            for (int i = 0; i < 3; i++) {
                selfremover *x = (selfremover *)object_alloc(s_selfremover);
                // The back pointer stays valid through the destructor even when the list itself is
                // being freed, as the items go before the list's memory does.
                x->owner = l;
                linklist_append(l, x);
            }
            if (how == 0) {
                linklist_deleteindex(l, 1);
                linklist_clear(l);
            } else if (how == 1) {
                linklist_deleteobject(l, linklist_getindex(l, 0));
            }
            EXPECT_EQ(linklist_getsize(l), how == 0 ? 0 : how == 1 ? 2 : 3);  // the rest go with the list
            object_free(l);
        }
}

// Ignores its second argument, so callers pass null.
long is_even(void *item, void *)
{
    return N(item) % 2 == 0;
}

// The limit travels as a number in the argument pointer, made with P.
long above(void *item, void *limit)
{
    return N(item) > N(limit);
}

void collect(void *item, void *out)
{
    ((V *)out)->push_back(N(item));
}

// Notes each item it is asked about and answers 42 at 3, so a test can see both the answer that
// came back and where the walk stopped.
long answer_at(void *item, void *calls)
{
    ((V *)calls)->push_back(N(item));
    return N(item) == 3 ? 42 : 0;
}

TEST(Linklist, FindAndVisitInOrder)
{
    _linklist *l = numbers({1, 3, 4, 6, 7});
    void *found = P(1);
    // The answer is the position, here 2, while the item itself goes to found. Without a match the
    // position is -1 and found is set to null.
    EXPECT_EQ(linklist_findfirst(l, &found, is_even, nullptr), 2);
    EXPECT_EQ(N(found), 4);
    EXPECT_EQ(linklist_findfirst(l, &found, above, P(9)), -1);
    EXPECT_EQ(found, nullptr);

    _linklist *all = nullptr;
    // The matches come back in a new list that the caller frees. When nothing matches there is no
    // empty list but a null pointer, so the result must be checked before use.
    linklist_findall(l, &all, is_even, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(contents(all), (V{4, 6}));
    object_free(all);
    linklist_findall(l, &all, above, P(9));
    EXPECT_EQ(all, nullptr);

    V seen;
    linklist_funall(l, collect, &seen);
    EXPECT_EQ(seen, (V{1, 3, 4, 6, 7}));
    V calls;
    // The first nonzero answer ends the walk and is passed on: 3 answers 42, so 4, 6 and 7 are
    // never asked. If no callback answers nonzero the result is 0, as for 5 and 6 below.
    EXPECT_EQ(linklist_funall_break(l, answer_at, &calls), 42);
    EXPECT_EQ(calls, (V{1, 3}));
    calls.clear();
    _linklist *none = numbers({5, 6});
    EXPECT_EQ(linklist_funall_break(none, answer_at, &calls), 0);
    EXPECT_EQ(calls, (V{5, 6}));
    object_free(none);
    object_free(l);
}

TEST(Linklist, FoundListsDoNotOwnTheirItems)
{
    _linklist *l = linklist_new();  // owns its objects
    for (long i = 0; i < 4; i++) linklist_append(l, counted_new(i));
    _linklist *all = nullptr;
    linklist_findall(l, &all, [](void *, void *) -> long { return 1; }, nullptr);
    FreeCounter fc;
    // The found list shares its items with the first list. If freeing it freed them too, the first
    // list would be left with dead pointers and the count below would go past 4.
    object_free(all);
    EXPECT_EQ(fc.freed(), 0);
    object_free(l);
    EXPECT_EQ(fc.freed(), 4);
}

// The walk of 1..10 whose callback removes the item it is given and the
// next one, appends, and inserts at the front.
struct editing_walk {
    // The list being walked, so that the callback can change it.
    _linklist *l;
    V seen;
};

// The edits depend on which item is visited, so the expected walk can be traced. At 3, both 3 and
// 4 go, so 4 is never seen. At 5, 11 is appended ahead of the walk and is seen. At 7, -1 goes in
// at the front, behind the walk, and is not seen.
void edit_while_walking(void *item, void *arg)
{
    editing_walk *w = (editing_walk *)arg;
    long n = N(item);
    w->seen.push_back(n);
    if (n == 3) {
        linklist_chuckobject(w->l, P(3));
        linklist_chuckobject(w->l, P(4));
    } else if (n == 5) {
        linklist_append(w->l, P(11));
    } else if (n == 7) {
        linklist_insertindex(w->l, P(-1), 0);
    } else if (n == 8) {
        // The list reads -1 1 2 5 6 7 8 9 10 11 here and is already in order, so sorting moves
        // nothing and the walk has to carry on with 9.
        linklist_sort(w->l, [](void *a, void *b) -> long { return N(a) <= N(b); });
    }
}

TEST(Linklist, CallbacksMayChangeTheListTheyWalk)
{
    for (long locktype : {0L, 1L}) {
        SCOPED_TRACE(locktype);
        // Both lock types have to let the callback call back into the list: a lock held around the
        // callback would block these edits.
        editing_walk w{numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, locktype), {}};
        linklist_funall(w.l, edit_while_walking, &w);
        EXPECT_EQ(w.seen, (V{1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_EQ(contents(w.l), (V{-1, 1, 2, 5, 6, 7, 8, 9, 10, 11}));

        // a test that empties the list on its first call ends the walk
        long index = linklist_findfirst(w.l, nullptr, [](void *, void *l) -> long {
            linklist_clear((_linklist *)l);
            return 0;
        }, w.l);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(linklist_getsize(w.l), 0);
        object_free(w.l);
    }
}

// Unlike the chucked numbers above, the removed items here are freed memory, so visiting one would
// read a dead object.
TEST(Linklist, ObjectsFreedDuringAWalkAreNotVisited)
{
    _linklist *l = linklist_new();
    for (long i = 0; i < 6; i++) linklist_append(l, counted_new(i));
    struct ctx {
        _linklist *l;
        V seen;
    } c{l, {}};
    linklist_funall(l, [](void *item, void *arg) {
        ctx *c = (ctx *)arg;
        c->seen.push_back(((counted *)item)->id);
        // Visiting 0 frees 1, visiting 2 frees 3 and visiting 4 frees 5. The walk must therefore
        // look up its next item after the callback and not before it.
        void *next = nullptr;
        linklist_next(c->l, item, &next);
        if (next) linklist_deleteobject(c->l, next);  // frees it
    }, &c);
    EXPECT_EQ(c.seen, (V{0, 2, 4}));
    EXPECT_EQ(linklist_getsize(l), 3);
    object_free(l);
}

// The key decides the order; the second field holds the arrival number.
struct record {
    long key, seq;
};

// Nonzero on a tie, which tells the sort to leave equal elements as they stand.
long key_at_most(void *a, void *b)
{
    return ((record *)a)->key <= ((record *)b)->key;
}

// Zero on a tie, which makes the sort take the later of two equal elements first.
long key_greater(void *a, void *b)
{
    return ((record *)a)->key > ((record *)b)->key;
}

// Reads the list by index, front to back, so a sort is also checked through linklist_getindex.
std::vector<record *> as_records(_linklist *l)
{
    std::vector<record *> out;
    for (long i = 0; i < linklist_getsize(l); i++) out.push_back((record *)linklist_getindex(l, i));
    return out;
}

TEST(Linklist, SortIsStableAndFollowsTheCompareAnswer)
{
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (long size : {0L, 1L, 2L, 3L, 5L, 16L, 17L, 100L, 257L}) {
        std::vector<record> recs((size_t)size);
        // Six possible keys for up to 257 records make ties common, and ties are what shows
        // whether the sort is stable.
        for (long i = 0; i < size; i++) recs[(size_t)i] = {(long)(rng() % 6), i};
        std::vector<record *> order;
        // The pointers are taken once the vector has its full size. Adding records later could
        // move them and leave the list with stale pointers.
        for (record &r : recs) order.push_back(&r);
        for (long locktype : {0L, 1L}) {
            SCOPED_TRACE("size " + std::to_string(size) + " lock " + std::to_string(locktype));
            _linklist *l = linklist_new_locktype(locktype);
            linklist_flags(l, LINKLIST_FLAG_REFERENCE);
            for (record *r : order) linklist_append(l, r);

            // "a stays before b when a <= b": ascending, equal keys in arrival order
            linklist_sort(l, key_at_most);
            std::vector<record *> want = order;
            // The library's stable sort, with a strict compare, gives the order that the list's
            // "at most" compare should give.
            std::stable_sort(want.begin(), want.end(), [](record *a, record *b) { return a->key < b->key; });
            EXPECT_EQ(as_records(l), want);
            linklist_sort(l, key_at_most);  // already in order: unchanged
            EXPECT_EQ(as_records(l), want);

            // "a first when a > b": descending; a zero answer takes the
            // later element first, so equal keys come out in reverse
            linklist_clear(l);
            for (record *r : order) linklist_append(l, r);
            // Models a sort that turns ties round: the input is reversed first and then sorted
            // stably. For keys 2a 2b 1 this gives 2b 2a 1, and applied again 2a 2b 1.
            auto descending = [](std::vector<record *> from) {
                std::reverse(from.begin(), from.end());
                std::stable_sort(from.begin(), from.end(), [](record *a, record *b) { return a->key > b->key; });
                return from;
            };
            linklist_sort(l, key_greater);
            want = descending(order);
            EXPECT_EQ(as_records(l), want);
            // sorted again, equal neighbours answer zero: their order turns once more
            linklist_sort(l, key_greater);
            want = descending(want);
            EXPECT_EQ(as_records(l), want);
            // The last item is reached from the end of the list. For size 0 it must be null.
            void *last = nullptr;
            linklist_last(l, &last);
            EXPECT_EQ(last, size ? want.back() : nullptr);  // back links are rebuilt
            object_free(l);
        }
    }
}

// Random edits against a vector, with runs of nearby getindex calls that
// exercise the cursor of sequential access.
TEST(Linklist, RandomEditsMatchAModel)
{
    // Three variants run the same kinds of edits: 0 with lock type 0, 1 with lock type 1, and 2
    // with the list set read-only, which still accepts every edit made here.
    for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(variant);
        std::mt19937 rng(11 + variant);
        _linklist *l = numbers({}, variant == 1 ? 1 : 0);
        if (variant == 2) linklist_readonly(l, 1);
        std::vector<long> model;
        // Values are handed out once and never repeated, so finding or removing an item by value
        // has one possible target in both list and model. Starting at 1 keeps the null pointer
        // out.
        long next = 1;
        for (int step = 0; step < 4000; step++) {
            long size = (long)model.size();
            // Ranges from -1 to size + 1, so positions just outside both ends come up too. With
            // size 4 it lies between -1 and 5.
            long at = (long)(rng() % (size + 3)) - 1;
            switch (rng() % 10) {
            case 0:
            case 1:
                linklist_append(l, P(next));
                model.push_back(next++);
                break;
            case 2:
                linklist_insertindex(l, P(next), at);
                // The clamp repeats the list's rule for positions: below 0 means the front, past
                // the end means append.
                model.insert(model.begin() + std::clamp(at, 0L, size), next++);
                break;
            case 3:
                // A removal outside the list must answer -1 and change nothing, so the model is
                // changed under the same condition.
                EXPECT_EQ(linklist_chuckindex(l, at), at >= 0 && at < size ? at : -1);
                if (at >= 0 && at < size) model.erase(model.begin() + at);
                break;
            case 4:
                if (size) {
                    long v = model[(size_t)(rng() % size)];
                    EXPECT_EQ(linklist_objptr2index(l, P(v)),
                              std::find(model.begin(), model.end(), v) - model.begin());
                    EXPECT_EQ(linklist_chuckobject(l, P(v)), 0);
                    model.erase(std::find(model.begin(), model.end(), v));
                }
                break;
            case 5:
                // Up to seven neighbouring positions, from three before to three after, cut to the
                // list. Asking for them in turn after an edit shows up a cursor that the edit left
                // stale.
                for (long i = std::max(0L, at - 3); i < std::min(size, at + 4); i++)
                    EXPECT_EQ(N(linklist_getindex(l, i)), model[(size_t)i]);
                EXPECT_EQ(linklist_getindex(l, size), nullptr);
                break;
            case 6:
                // One time in four the whole list is reversed, otherwise two items change places.
                // The two positions may be equal, and then the swap must change nothing.
                if (rng() % 4 == 0) {
                    linklist_reverse(l);
                    std::reverse(model.begin(), model.end());
                } else if (size) {
                    long b = (long)(rng() % size), a = std::clamp(at, 0L, size - 1);
                    linklist_swap(l, a, b);
                    std::swap(model[(size_t)a], model[(size_t)b]);
                }
                break;
            case 7:
                // Sorting is kept rare, so that the order is mostly made by the other edits.
                // Comparing by the remainder of 7 gives many ties, which both sides must leave in
                // place.
                if (rng() % 8 == 0) {
                    linklist_sort(l, [](void *a, void *b) -> long { return N(a) % 7 <= N(b) % 7; });
                    std::stable_sort(model.begin(), model.end(), [](long a, long b) { return a % 7 < b % 7; });
                }
                break;
            case 8:
                if (size) {
                    long i = (long)(rng() % size);
                    EXPECT_EQ(linklist_substitute(l, P(model[(size_t)i]), P(next)), 0);
                    model[(size_t)i] = next++;
                }
                break;
            case 9: /* a few steps by next or prev from an item, as box walks take them */
                if (size) {
                    // The index follows the walk, so each neighbour can be checked against the
                    // model. Outside the model a null neighbour is expected, which N turns into 0,
                    // and the loop then ends.
                    bool forward = rng() % 2;
                    long i = (long)(rng() % size);
                    void *item = P(model[(size_t)i]);
                    for (int k = 0; k < 4 && item; k++) {
                        void *neighbour = nullptr;
                        EXPECT_EQ(forward ? linklist_next(l, item, &neighbour) : linklist_prev(l, item, &neighbour), 0);
                        i += forward ? 1 : -1;
                        EXPECT_EQ(N(neighbour), i >= 0 && i < size ? model[(size_t)i] : 0);
                        item = neighbour;
                    }
                }
                break;
            }
            // Stops at the first step where the sizes differ, as later steps would index the model
            // by positions the list does not have.
            ASSERT_EQ(linklist_getsize(l), (long)model.size());
        }
        EXPECT_EQ(contents(l), model);
        object_free(l);
    }
}

// Nodes link by number: lists of thousands, made side by side so each one's
// nodes are spread over many chunks, keep their order through every kind of
// relinking, and a walk goes on past nodes unlinked under it.
TEST(Linklist, LongListsMadeSideBySideKeepTheirLinks)
{
    constexpr long kItems = 6000, kLists = 3;
    _linklist *lists[kLists];
    std::vector<long> models[kLists];
    for (long k = 0; k < kLists; k++) lists[k] = numbers({});
    // One item goes to each list in turn, so the nodes of one list do not lie next to each other.
    // Values are i * 3 + k and so never repeat, not even between lists.
    for (long i = 1; i <= kItems; i++)
        for (long k = 0; k < kLists; k++) {
            long v = i * kLists + k;
            // Odd rounds append and even rounds insert at the front, so each list grows from both
            // ends.
            if (i % 2) {
                linklist_append(lists[k], P(v));
                models[k].push_back(v);
            } else {
                linklist_insertindex(lists[k], P(v), 0);
                models[k].insert(models[k].begin(), v);
            }
        }
    // a walk of list 0 that unlinks the next item and one of every other
    // list: the next one is not visited, the walk still reaches the end
    struct ctx {
        _linklist **lists;
        std::vector<long> *models;
        V seen;
    } c{lists, models, {}};
    linklist_funall(lists[0], [](void *item, void *arg) {
        ctx *c = (ctx *)arg;
        c->seen.push_back(N(item));
        void *next = nullptr;
        linklist_next(c->lists[0], item, &next);
        // The next item is unlinked just before the walk would step to it. The model drops it too,
        // so at the end the items seen must equal what is left in the model.
        if (next && N(next) % 5 == 0) {
            linklist_chuckobject(c->lists[0], next);
            c->models[0].erase(std::find(c->models[0].begin(), c->models[0].end(), N(next)));
        }
        for (long k = 1; k < kLists; k++)
            if (N(item) % 7 == 0 && linklist_getsize(c->lists[k])) {
                linklist_chuckindex(c->lists[k], 0);
                c->models[k].erase(c->models[k].begin());
            }
    }, &c);
    // Holds because each item that was unlinked had not been visited yet.
    EXPECT_EQ(c.seen, models[0]);
    linklist_reverse(lists[1]);
    std::reverse(models[1].begin(), models[1].end());
    linklist_sort(lists[2], [](void *a, void *b) -> long { return N(a) % 11 <= N(b) % 11; });
    std::stable_sort(models[2].begin(), models[2].end(), [](long a, long b) { return a % 11 < b % 11; });
    for (long k = 0; k < kLists; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(contents(lists[k]), models[k]);
        // back from the last item by prev, and by index from the far end
        V back;
        void *item = nullptr;
        // The item is passed by value and also receives the result, so the loop steps back until
        // linklist_prev gives null at the front.
        for (linklist_last(lists[k], &item); item; linklist_prev(lists[k], item, &item)) back.push_back(N(item));
        EXPECT_EQ(back, V(models[k].rbegin(), models[k].rend()));
        long size = (long)models[k].size();
        // Checks the last 49 positions from the end downwards, the opposite way to the
        // front-to-back readings.
        for (long i = size - 1; i > size - 50; i--) EXPECT_EQ(N(linklist_getindex(lists[k], i)), models[k][(size_t)i]);
        object_free(lists[k]);
    }
}

TEST(Linklist, MethodallCallsEveryItem)
{
    _linklist *l = linklist_new();
    std::vector<counted *> items;
    for (long i = 0; i < 3; i++) {
        items.push_back(counted_new(i));
        linklist_append(l, items.back());
    }
    // The answers of the calls before the last are dropped. The last item's answer comes back, and
    // it is the item itself.
    EXPECT_EQ(linklist_methodall(l, gensym("bump"), P(2)), items.back());  // the last answer
    // The second form takes its arguments as a full row of eight, padded with null. Together the
    // two calls add 2 + 3 = 5 to each item.
    linklist_methodall_imp(l, gensym("bump"), P(3), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (counted *c : items) EXPECT_EQ(c->bumps, 5);
    object_free(l);
}

TEST(Linklist, MakeArrays)
{
    _linklist *l = numbers({1, 2, 3});
    void *a[5] = {};
    // The third argument is the room in the array: two items are written, and a[2] keeps its null.
    // With room for five, the answer is the three items there are.
    EXPECT_EQ(linklist_makearray(l, a, 2), 2);
    EXPECT_EQ(N(a[1]), 2);
    EXPECT_EQ(a[2], nullptr);
    EXPECT_EQ(linklist_makearray(l, a, 5), 3);
    object_free(l);

    counted *c = counted_new(1);
    _linklist *objs = linklist_new();
    // The same object goes in twice, so a list that owned it would free it twice. Held by
    // reference, it is freed once, by the test.
    linklist_flags(objs, LINKLIST_FLAG_REFERENCE);
    linklist_append(objs, c);
    linklist_append(objs, c);
    _atomarray *aa = linklist_makeatomarray(objs);
    ASSERT_NE(aa, nullptr);
    long ac = 0;
    atom *av = nullptr;
    // The atoms are read before the atom array is freed.
    atomarray_getatoms(aa, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(av[1].a_type, ATOM_OBJ);
    EXPECT_EQ(av[1].a_w.w_obj, (object *)c);
    object_free(aa);
    object_free(objs);
    object_free(c);
}

// Writers append and remove while readers walk and index; counts add up
// and the sanitizer build sees no race on freed nodes.
TEST(Linklist, ConcurrentReadersAndWriters)
{
    // Two writers and two readers share one list, once for each lock type.
    for (long locktype : {0L, 1L}) {
        _linklist *l = numbers({}, locktype);
        std::atomic<bool> done{false};
        std::vector<std::thread> writers, readers;
        for (long w = 0; w < 2; w++)
            writers.emplace_back([l, w] {
                for (long i = 1; i <= 2000; i++) {
                    linklist_append(l, P(w * 100000 + i));
                    // Every second round removes the item appended just before, so the odd ones go
                    // and 1000 of a writer's 2000 stay. The offset of 100000 keeps a writer from
                    // removing the other's items.
                    if (i % 2 == 0) linklist_chuckobject(l, P(w * 100000 + i - 1));
                }
            });
        for (int r = 0; r < 2; r++)
            readers.emplace_back([l, &done] {
                while (!done) {
                    // The size may be out of date by the time an index is used, so
                    // linklist_getindex may be asked for a position that is gone; its answer is
                    // not checked.
                    long size = linklist_getsize(l);
                    for (long i = 0; i < size; i += 97) linklist_getindex(l, i);
                    V seen;
                    linklist_funall(l, collect, &seen);
                    // No item is above this limit, so the search never stops early at a match.
                    linklist_findfirst(l, nullptr, above, P(1 << 30));
                }
            });
        for (auto &t : writers) t.join();
        // Set after the writers have joined, so the readers run for as long as the list is
        // changing.
        done = true;
        for (auto &t : readers) t.join();
        EXPECT_EQ(linklist_getsize(l), 2000);
        object_free(l);
    }
}

TEST(Linklist, NullListIsSafe)
{
    void *item = P(1);
    // Not a real list, just a value other than null, so that the check shows that linklist_findall
    // cleared it even without a list to search.
    _linklist *found = (_linklist *)P(1);
    EXPECT_EQ(linklist_getindex(nullptr, 0), nullptr);
    EXPECT_EQ(linklist_getsize(nullptr), 0);
    EXPECT_EQ(linklist_append(nullptr, P(1)), -1);
    EXPECT_EQ(linklist_chuckobject(nullptr, P(1)), -1);
    EXPECT_EQ(linklist_findfirst(nullptr, &item, is_even, nullptr), -1);
    EXPECT_EQ(item, nullptr);
    linklist_findall(nullptr, &found, is_even, nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(linklist_objptr2index(nullptr, P(1)), -1);
    // These calls have no answer to check; the test passes if they return.
    linklist_readonly(nullptr, 1);
    linklist_funall(nullptr, collect, nullptr);
    linklist_clear(nullptr);
    linklist_chuck(nullptr);
    linklist_sort(nullptr, key_less);
}

TEST(Linklist, ClassIsRegisteredOnceByInitclass)
{
    linklist_initclass();
    // The second call must leave the class usable, as the lookup and the object made from it show.
    linklist_initclass();
    vekclass *c = class_findbyname(gensym("nobox"), gensym("linklist"));
    ASSERT_NE(c, nullptr);
    _linklist *l = (_linklist *)object_new_typed(gensym("nobox"), gensym("linklist"), 0, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(object_class(l), c);
    EXPECT_EQ(linklist_append(l, P(1)), 1);
    // A new list owns its items as objects, and the one in it is a bare number. The flag has to be
    // set before object_free, or the list would try to free that number as an object.
    linklist_flags(l, LINKLIST_FLAG_DATA);
    object_free(l);
}

}  // namespace
