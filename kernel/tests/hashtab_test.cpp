// Hash tables: slot counts, key order, results, ownership flags per table
// and per entry, walks whose callbacks change the table, announcements to
// attached clients, concurrent use and the kernel's growing tables.
#include "tests/support/counted.h"
#include "kernel/vek.h"
#include "kernel/internal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A number dressed up as a key or value pointer, never dereferenced in these tests. The order
// tests rest on key k landing in slot k % slots, so 15 in a table of 7 slots goes to slot 1. K(0)
// is the null pointer, which hashtab_store refuses as a key, so the keys used below start above 0.
symbol *K(long n)
{
    return (symbol *)(t_ptr_uint)n;
}

long N(const void *p)
{
    return (long)(t_ptr_uint)p;
}

typedef std::vector<long> V;

TEST(Hashtab, SlotCountIsOdd)
{
    // Pairs of the count asked for and the count got: zero and below give 59, an even count goes
    // up to the next odd one (60 to 61), an odd count stays as it is.
    const long cases[][2] = {{0, 59}, {-5, 59}, {1, 1}, {2, 3}, {10, 11}, {7, 7}, {60, 61}};
    for (auto &c : cases) {
        _hashtab *t = hashtab_new(c[0]);
        EXPECT_EQ(hashtab_getslotcount(t), c[1]) << c[0];
        object_free(t);
    }
}

TEST(Hashtab, StoreLookupAndResults)
{
    _hashtab *t = hashtab_new(0);
    // The values are bare numbers, so the table must not own them: without this flag the
    // replacement and the delete below would treat them as objects to free.
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    symbol *a = gensym("alpha"), *b = gensym("beta");
    EXPECT_EQ(hashtab_store(t, a, K(1)), 0);
    EXPECT_EQ(hashtab_store(t, b, K(2)), 0);
    EXPECT_EQ(hashtab_store(t, a, K(3)), 0);  // replaced
    EXPECT_EQ(hashtab_getsize(t), 2);
    void *v = nullptr;
    EXPECT_EQ(hashtab_lookup(t, a, &v), 0);
    EXPECT_EQ(N(v), 3);
    // A value other than null goes in first, so that the null after the failed lookup shows that
    // the lookup wrote it.
    v = K(9);
    EXPECT_EQ(hashtab_lookup(t, gensym("gamma"), &v), -1);
    EXPECT_EQ(v, nullptr);  // cleared first
    EXPECT_EQ(hashtab_store(t, nullptr, K(1)), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(hashtab_lookup(t, a, nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(hashtab_delete(t, a), 0);
    EXPECT_EQ(hashtab_delete(t, a), -1);
    EXPECT_EQ(hashtab_chuckkey(t, a), -1);
    EXPECT_EQ(hashtab_chuckkey(t, b), 0);
    EXPECT_EQ(hashtab_getsize(t), 0);
    object_free(t);
}

TEST(Hashtab, TypedValues)
{
    _hashtab *t = hashtab_new(0);
    symbol *k = gensym("k");
    // The table has no flags of its own here and so would own its values. storelong marks the
    // entry as data, as the flags read back below show; otherwise the final object_free would take
    // -42 for an object.
    EXPECT_EQ(hashtab_storelong(t, k, -42), 0);
    t_atom_long n = 0;
    EXPECT_EQ(hashtab_lookuplong(t, k, &n), 0);
    EXPECT_EQ(n, -42);
    long flags = -1;
    void *v;
    EXPECT_EQ(hashtab_lookupflags(t, k, &v, &flags), 0);
    EXPECT_EQ(flags, HASHTAB_FLAG_DATA);
    EXPECT_EQ(hashtab_storesym(t, k, gensym("value")), 0);
    symbol *s = nullptr;
    EXPECT_EQ(hashtab_lookupsym(t, k, &s), 0);
    EXPECT_EQ(s, gensym("value"));
    EXPECT_EQ(hashtab_lookuplong(t, gensym("absent"), &n), -1);
    EXPECT_EQ(n, 0);
    object_free(t);  // integers and symbols are never freed
}

TEST(Hashtab, KeysComeSlotBySlotInChainOrder)
{
    _hashtab *t = hashtab_new(7);
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    // Stored order and slot order differ: 3 goes in second but comes out fifth, because 15, 1, 8
    // and 22 share slot 1 and keep their stored order there.
    for (long k : {15, 3, 1, 8, 22, 10, 4}) hashtab_store(t, K(k), K(k));
    const V order{15, 1, 8, 22, 3, 10, 4};  // slots 1, 1, 1, 1, 3, 3, 4

    // Given a count of 0 and a null array, getkeys makes the array itself and hands it over, so
    // the test has to free it.
    long count = 0;
    symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(t, &count, &keys), 0);
    ASSERT_EQ(count, 7);
    V got;
    for (long i = 0; i < count; i++) got.push_back(N(keys[i]));
    EXPECT_EQ(got, order);
    sysmem_freeptr(keys);

    // With an array of the caller's own, count says how much room it has. Three of the seven keys
    // are written, 15, 1 and 8, and keys still points to room, so there is nothing to free.
    symbol *room[3];
    keys = room;
    count = 3;
    EXPECT_EQ(hashtab_getkeys(t, &count, &keys), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(keys, room);
    EXPECT_EQ(N(room[2]), 8);

    V visited;
    hashtab_funall(t, [](_hashtab_entry *e, void *out) { ((V *)out)->push_back(N(e->key)); }, &visited);
    EXPECT_EQ(visited, order);

    hashtab_clear(t);
    // An empty table answers success but sets keys to null, even though an array was passed in. A
    // caller must go by count before it reads keys.
    keys = room;
    count = 0;
    EXPECT_EQ(hashtab_getkeys(t, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);
    object_free(t);
}

// Every slot of a table holds its chain whatever the table's size and heap:
// keys i + slots and i + 2 slots share slot i, and come slot by slot.
TEST(Hashtab, EverySlotKeepsItsChainAtEverySize)
{
    for (bool general : {false, true})
        for (long slots : {1L, 3L, 7L, 13L, 15L, 17L, 59L}) {
            // The scope is open just while hashtab_new runs and is closed before the first store.
            // It has to outlive the if statement, hence the optional.
            std::optional<vek_generalheap_scope> scope;
            if (general)
                scope.emplace();
            _hashtab *t = hashtab_new(slots);
            scope.reset();
            hashtab_flags(t, HASHTAB_FLAG_DATA);
            V order;
            // Keys start at i + slots and not at i, since key 0 would be the null pointer. With 7
            // slots, slot 0 gets 7 and 14, slot 1 gets 8 and 15, and so on, which makes the stored
            // order the expected key order as well.
            for (long i = 0; i < slots; i++)
                for (long k : {i + slots, i + 2 * slots}) {
                    ASSERT_EQ(hashtab_store(t, K(k), K(k)), VEK_ERR_NONE);
                    order.push_back(k);
                }
            long count = 0;
            symbol **keys = nullptr;
            ASSERT_EQ(hashtab_getkeys(t, &count, &keys), VEK_ERR_NONE);
            V got;
            for (long i = 0; i < count; i++) got.push_back(N(keys[i]));
            sysmem_freeptr(keys);
            EXPECT_EQ(got, order) << slots << (general ? " general heap" : "");
            object_free(t);
        }
}

// The ways a value can leave its table. Chuck and ChuckKey leave it to the caller; the others free
// it if the table owns it. FreeTable and Chuck also end the table itself.
enum class Op { Replace, Delete, Clear, FreeTable, Chuck, ChuckKey };

// One object stored under table flags and entry flags, removed one way:
// whether the table frees it.
TEST(Hashtab, OwnershipFlagsDecideWhatIsFreed)
{
    // The last field tells whether the table is expected to own the object. A reference or data
    // flag on either the table or the entry is enough to prevent that; a silent flag changes
    // nothing.
    struct combo {
        long tableflags, entryflags;
        bool readonly, owns;
    };
    const combo combos[] = {
        {0, 0, false, true},
        {HASHTAB_FLAG_SILENT, 0, false, true},
        {0, HASHTAB_FLAG_SILENT, false, true},
        {0, 0, true, true},  // read-only changes locking only
        {0, HASHTAB_FLAG_REFERENCE, false, false},
        {0, HASHTAB_FLAG_DATA, false, false},
        {HASHTAB_FLAG_REFERENCE, 0, false, false},
        {HASHTAB_FLAG_DATA, 0, false, false},
    };
    const Op ops[] = {Op::Replace, Op::Delete, Op::Clear, Op::FreeTable, Op::Chuck, Op::ChuckKey};
    symbol *key = gensym("owned");
    for (const combo &c : combos)
        for (Op op : ops) {
            SCOPED_TRACE("table " + std::to_string(c.tableflags) + " entry " + std::to_string(c.entryflags) +
                         " readonly " + std::to_string(c.readonly) + " op " + std::to_string((int)op));
            _hashtab *t = hashtab_new(0);
            hashtab_flags(t, c.tableflags);
            hashtab_readonly(t, c.readonly);
            counted *a = counted_new(1), *b = nullptr;
            hashtab_storeflags(t, key, a, c.entryflags);
            // Counting starts after the store, so the count is what the removal itself frees.
            FreeCounter fc;
            switch (op) {
            case Op::Replace:
                b = counted_new(2);
                // The new object goes in as a reference, so the table never frees it and the count
                // speaks for the old one alone.
                hashtab_storeflags(t, key, b, HASHTAB_FLAG_REFERENCE);
                break;
            case Op::Delete: hashtab_delete(t, key); break;
            case Op::Clear: hashtab_clear(t); break;
            // The null keeps the clean-up below from touching a table that is gone.
            case Op::FreeTable: object_free(t); t = nullptr; break;
            case Op::Chuck: hashtab_chuck(t); t = nullptr; break;
            case Op::ChuckKey: hashtab_chuckkey(t, key); break;
            }
            bool freed = c.owns && op != Op::Chuck && op != Op::ChuckKey;
            EXPECT_EQ(fc.freed(), freed ? 1 : 0);
            // What is still in the table is given up, not freed, so the two lines below can free
            // what is left exactly once.
            if (t) hashtab_chuck(t);
            if (!freed) object_free(a);
            if (b) object_free(b);
        }
}

// Memory values go back with sysmem_freeptr. A live block reports its size,
// a freed one 0 (sysmem checks its own set of blocks before reading one).
bool live(void *block)
{
    return sysmem_ptrsize(block) == 8;
}

TEST(Hashtab, MemoryValuesAreFreedAsBlocks)
{
    std::vector<void *> b;
    // All six blocks are taken before the first is freed, so none of them can land on a freed
    // address and make live answer true for it.
    for (int i = 0; i < 6; i++) b.push_back(sysmem_newptr(8));
    _hashtab *t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_MEMORY);
    hashtab_store(t, gensym("a"), b[0]);
    hashtab_store(t, gensym("a"), b[1]);
    EXPECT_FALSE(live(b[0]));  // replaced
    hashtab_store(t, gensym("b"), b[2]);
    hashtab_delete(t, gensym("b"));
    EXPECT_FALSE(live(b[2]));
    hashtab_store(t, gensym("c"), b[3]);
    // This frees b[1], which is still stored under "a", and b[3]; the entry "b" was deleted
    // before.
    hashtab_clear(t);
    EXPECT_FALSE(live(b[1]) || live(b[3]));
    hashtab_store(t, gensym("d"), b[4]);
    object_free(t);
    EXPECT_FALSE(live(b[4]));

    _hashtab *mixed = hashtab_new(0);  // an object table with one memory entry
    // One table frees in two ways: b[5] as a block, by its entry flag, and the counted object as
    // an object, by the table's default.
    hashtab_storeflags(mixed, gensym("m"), b[5], HASHTAB_FLAG_MEMORY);
    FreeCounter fc;
    hashtab_store(mixed, gensym("o"), counted_new());
    object_free(mixed);
    EXPECT_FALSE(live(b[5]));
    EXPECT_EQ(fc.freed(), 1);

    void *kept = sysmem_newptr(8);
    t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_MEMORY);
    hashtab_store(t, gensym("k"), kept);
    hashtab_chuck(t);
    EXPECT_TRUE(live(kept));
    sysmem_freeptr(kept);
}

TEST(Hashtab, ReplacingKeepsWhatTheCallerStillHolds)
{
    _hashtab *t = hashtab_new(0);
    counted *a = counted_new(1), *b = counted_new(2);
    FreeCounter fc;
    hashtab_store(t, gensym("k"), a);
    // Old and new value are the same pointer, so freeing the old one would leave the table holding
    // a dead object.
    hashtab_store(t, gensym("k"), a);  // the same value again is not freed
    EXPECT_EQ(fc.freed(), 0);
    // From here on the first object is the test's again, which is why it is freed at the end,
    // while the second belongs to the table.
    hashtab_store_safe(t, gensym("k"), b);  // never frees the replaced value
    EXPECT_EQ(fc.freed(), 0);
    void *v;
    hashtab_lookup(t, gensym("k"), &v);
    EXPECT_EQ(v, b);
    object_free(t);  // b goes with the table
    EXPECT_EQ(fc.freed(), 1);
    object_free(a);
}

// Hands a callback its table and a place to note the keys it was given, through the single pointer
// a walk passes on.
struct walk {
    _hashtab *t;
    V seen;
};

TEST(Hashtab, CallbacksMayRemoveAndAddEntries)
{
    walk w{hashtab_new(7), {}};
    for (long k : {1, 8, 15, 2, 3}) hashtab_store(w.t, K(k), counted_new(k));
    FreeCounter fc;
    hashtab_funall(w.t, [](_hashtab_entry *e, void *arg) {
        walk *w = (walk *)arg;
        long k = N(e->key);
        w->seen.push_back(k);
        // Slot 1 holds 1, 8 and 15. The first call takes out 1 and 15 and puts 6 into slot 6,
        // which the walk has yet to reach. So 15 is never visited and 6 is, and the walk has to
        // find its way to 8 from an entry removed under it.
        if (k == 1) {
            hashtab_delete(w->t, K(1));   // itself
            hashtab_delete(w->t, K(15));  // one still ahead in the chain
            hashtab_store(w->t, K(6), counted_new(6));
        }
    }, &w);
    EXPECT_EQ(w.seen, (V{1, 8, 2, 3, 6}));
    EXPECT_EQ(fc.freed(), 2);
    // Five entries less two deleted plus one added leave four, so freeing the table brings the
    // count from 2 to 6.
    EXPECT_EQ(hashtab_getsize(w.t), 4);
    object_free(w.t);
    EXPECT_EQ(fc.freed(), 6);
}

TEST(Hashtab, SortedWalkFollowsTheCompareFunction)
{
    walk w{hashtab_new(0), {}};
    hashtab_flags(w.t, HASHTAB_FLAG_DATA);
    for (long k : {50, 7, 31, 7000, 2, 99}) hashtab_store(w.t, K(k), K(k % 3));
    auto visit = [](_hashtab_entry *e, void *arg) {
        walk *w = (walk *)arg;
        w->seen.push_back(N(e->key));
        // In sorted order 31 comes right after 7, so it is removed after the sorting but before
        // its visit, and the walk must pass over it.
        if (N(e->key) == 7) hashtab_chuckkey(w->t, K(31));  // removed before its turn
    };
    EXPECT_EQ(hashtab_funall_sorted(w.t, visit, &w,
                                    [](_hashtab_entry *a, _hashtab_entry *b) -> long { return N(a->key) <= N(b->key); }),
              0);
    EXPECT_EQ(w.seen, (V{2, 7, 50, 99, 7000}));

    // stable: equal values keep slot order (slots of 59: 2, 7, 38, 40, 50)
    w.seen.clear();
    // The values are key % 3: 2 and 50 hold 2, 7 and 7000 hold 1, 99 holds 0. The compare puts
    // larger values first and answers nonzero on a tie, which keeps slot order, with 7000 in slot
    // 38.
    hashtab_funall_sorted(w.t, [](_hashtab_entry *e, void *arg) { ((walk *)arg)->seen.push_back(N(e->key)); }, &w,
                          [](_hashtab_entry *a, _hashtab_entry *b) -> long { return N(a->value) >= N(b->value); });
    EXPECT_EQ(w.seen, (V{2, 50, 7, 7000, 99}));
    object_free(w.t);
}

// A client that records what it hears, and the value the table holds for
// the key at that moment.
struct listener {
    object ob;
    // Points to a vector on the test's stack, which has to outlive the client.
    std::vector<std::string> *heard;
};
vekclass *s_listener;

void *listener_notify(listener *x, symbol *, symbol *msg, void *sender, void *data)
{
    std::string line = msg->name;
    if (msg == gensym("hashtab_entry_new") || msg == gensym("hashtab_entry_free")) {
        void *v = nullptr;
        // The lookup runs inside the announcement, so the table must allow it at that point, and
        // an entry being removed must still be found. That is how the removal line comes to read
        // "a 6".
        hashtab_lookup((_hashtab *)sender, (symbol *)data, &v);
        line += std::string(" ") + ((symbol *)data)->name + " " + std::to_string(N(v));
    }
    x->heard->push_back(line);
    return nullptr;
}

TEST(Hashtab, AttachedClientsHearNewKeysAndRemovals)
{
    if (!s_listener) {
        s_listener = class_new("test_hashtab_listener", nullptr, nullptr, sizeof(listener), nullptr, 0);
        class_addmethod(s_listener, (method)(void (*)(void))listener_notify, "notify", ATOM_CANT, 0);
    }
    std::vector<std::string> heard;
    listener *client = (listener *)object_alloc(s_listener);
    client->heard = &heard;

    _hashtab *t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    hashtab_store(t, gensym("before"), K(1));  // nobody attached yet
    ASSERT_EQ(object_attach_byptr_register(client, t, gensym("nobox")), 0);
    hashtab_store(t, gensym("a"), K(5));
    hashtab_store(t, gensym("a"), K(6));  // a replacement is not announced
    hashtab_storeflags(t, gensym("quiet"), K(7), HASHTAB_FLAG_DATA | HASHTAB_FLAG_SILENT);
    hashtab_chuckkey(t, gensym("quiet"));
    hashtab_chuckkey(t, gensym("a"));
    hashtab_delete(t, gensym("before"));
    // The first line shows the value at the store, the second the value at the removal, as the
    // replacement in between went unannounced. Neither "quiet" nor the deletion of "before" adds a
    // line.
    EXPECT_EQ(heard, (std::vector<std::string>{"hashtab_entry_new a 5", "hashtab_entry_free a 6"}));

    heard.clear();
    hashtab_flags(t, HASHTAB_FLAG_DATA | HASHTAB_FLAG_SILENT);
    hashtab_store(t, gensym("b"), K(1));
    hashtab_chuckkey(t, gensym("b"));
    EXPECT_TRUE(heard.empty());
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    hashtab_chuck(t);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "hashtab_free");
    object_free(client);
}

TEST(Hashtab, ConcurrentStoresLookupsAndDeletes)
{
    _hashtab *t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_DATA);
    std::vector<std::thread> threads;
    // Each thread has keys of its own, w * 100000 + 1 to w * 100000 + 3000, so it must find what
    // it just stored whatever the others do. Starting at 1 keeps thread 0 off the null key.
    for (long w = 0; w < 4; w++)
        threads.emplace_back([t, w] {
            for (long i = 1; i <= 3000; i++) {
                symbol *k = K(w * 100000 + i);
                hashtab_store(t, k, K(i));
                void *v = nullptr;
                EXPECT_EQ(hashtab_lookup(t, k, &v), 0);
                EXPECT_EQ(N(v), i);
                if (i % 3 == 0) hashtab_delete(t, k);
                if (i % 500 == 0) {
                    // The keys are gathered while other threads change the table, so the count
                    // varies and is not checked.
                    long count = 0;
                    symbol **keys = nullptr;
                    hashtab_getkeys(t, &count, &keys);
                    sysmem_freeptr(keys);
                }
            }
        });
    for (auto &th : threads) th.join();
    // A third of the 3000 keys is deleted again, which leaves 2000 for each of the four threads.
    EXPECT_EQ(hashtab_getsize(t), 4 * 2000);
    object_free(t);
}

TEST(Hashtab, NullArgumentsAreRefused)
{
    void *v = K(1);
    long count = 0;
    symbol **keys = nullptr;
    EXPECT_EQ(hashtab_store(nullptr, gensym("a"), nullptr), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(hashtab_lookup(nullptr, gensym("a"), &v), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(hashtab_delete(nullptr, gensym("a")), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(hashtab_getkeys(nullptr, &count, &keys), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
    EXPECT_EQ(hashtab_chuck(nullptr), VEK_ERR_INVALID_PTR);
}

TEST(Hashtab, ClassIsRegisteredOnceByInitclass)
{
    hashtab_initclass();
    hashtab_initclass();
    ASSERT_NE(class_findbyname(gensym("nobox"), gensym("hashtab")), nullptr);
    // The creation argument is the slot count asked for; 5 is odd and so comes back unchanged.
    atom slots;
    atom_setlong(&slots, 5);
    _hashtab *t = (_hashtab *)object_new_typed(gensym("nobox"), gensym("hashtab"), 1, &slots);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(hashtab_getslotcount(t), 5);
    object_free(t);
}

// A growing table takes more slots as it fills and finds every key after;
// entries stored by a walk's callback wait for the walk to end.
TEST(Hashtab, AGrowingTableSpreadsItsEntriesAndKeepsThemAll)
{
    // No data flag is set, so this table would free its values as objects. The test therefore
    // removes entries with hashtab_chuckkey and ends with hashtab_chuck, not object_free.
    _hashtab *t = hashtab_new(7);
    hashtab_grows(t);
    const long n = 10000;
    for (long i = 1; i <= n; i++)
        ASSERT_EQ(hashtab_store(t, K(i), (object *)K(i)), VEK_ERR_NONE);
    // Left at 7 slots, the chains would hold over 1400 entries each; now there are fewer than two
    // entries to a slot on average.
    EXPECT_GT(hashtab_getslotcount(t), n / 2);
    for (long i = 2; i <= n; i += 2)
        ASSERT_EQ(hashtab_chuckkey(t, K(i)), VEK_ERR_NONE);
    EXPECT_EQ(hashtab_getsize(t), n / 2);
    void *v = nullptr;
    for (long i = 1; i <= n; i++)
        EXPECT_EQ(hashtab_lookup(t, K(i), &v) == VEK_ERR_NONE, i % 2 == 1) << i;
    long slots = hashtab_getslotcount(t);
    // New keys run from 10001 to 110000 at most. The cap ends the adding even if the walk goes on
    // to visit entries that it added itself.
    struct walk {
        _hashtab *t;
        long visited, next, last;
    } w{t, 0, n + 1, n + 100000};
    hashtab_funall(t, [](_hashtab_entry *, void *arg) {
        auto *w = (walk *)arg;
        w->visited++;
        for (int k = 0; k < 20 && w->next <= w->last; k++, w->next++)
            hashtab_store(w->t, K(w->next), (object *)K(w->next));
    }, &w);
    EXPECT_GE(w.visited, n / 2);
    EXPECT_EQ(hashtab_getslotcount(t), slots); /* not while walking */
    // The next key is one past the last one added, so the difference less 1 is the number added.
    // 5000 visits at 20 keys each are enough to reach the cap of 100000.
    EXPECT_EQ(hashtab_getsize(t), n / 2 + (w.next - n - 1));
    // The first store after the walk lets the table take more slots; the loop below then checks
    // that no added key was lost in the move.
    hashtab_store(t, K(w.next), (object *)K(w.next));
    EXPECT_GT(hashtab_getslotcount(t), slots);
    for (long i = n + 1; i <= w.next; i++)
        EXPECT_EQ(hashtab_lookup(t, K(i), &v), VEK_ERR_NONE) << i;
    hashtab_chuck(t);
}

}  // namespace
