// Small containers: quickmap lookups both ways and the approximate key2,
// the lock-free queue's sizes, order and two-thread use, and the bounded
// symbol lists.
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Turns a plain number into a pointer-sized key, so the tests can state key2 values as integers;
// no test dereferences the result.
void *P(t_ptr_uint n)
{
    return (void *)n;
}

TEST(Quickmap, LooksUpBothWaysAndApproximatesKey2)
{
    _quickmap *m = quickmap_new();
    symbol *whole = gensym("1n"), *half = gensym("2n"), *quarter = gensym("4n"), *eighth = gensym("8n");
    // The pairs go in out of key2 order (480, 240, 1920, 960), so the approximate lookups below
    // pass only if the map orders them itself.
    quickmap_add(m, quarter, P(480));
    quickmap_add(m, eighth, P(240));
    quickmap_add(m, whole, P(1920));
    quickmap_add(m, half, P(960));
    quickmap_readonly(m, 1);

    void *k1 = nullptr, *k2 = nullptr;
    EXPECT_EQ(quickmap_lookup_key1(m, eighth, &k2), 0);
    EXPECT_EQ(k2, P(240));
    EXPECT_EQ(quickmap_lookup_key2(m, P(960), &k1), 0);
    EXPECT_EQ(k1, half);
    EXPECT_EQ(quickmap_lookup_key1(m, gensym("16n"), &k2), -1);
    // k2 still held 240 from the first lookup, so a null here shows that a miss also clears the
    // output.
    EXPECT_EQ(k2, nullptr);

    // An approximate lookup gives the smallest key2 not below the one asked for: 0 goes up to 240,
    // 241 skips 240 and lands on 480, and an exact 1920 finds itself.
    struct {
        t_ptr_uint ask, found;
        symbol *key1;
    } cases[] = {{240, 240, eighth}, {0, 240, eighth}, {241, 480, quarter}, {1920, 1920, whole}};
    for (auto &c : cases) {
        EXPECT_EQ(quickmap_lookup_key2_approximate(m, P(c.ask), &k1, &k2), 0) << c.ask;
        EXPECT_EQ(k1, c.key1) << c.ask;
        EXPECT_EQ(k2, P(c.found)) << c.ask;
    }
    EXPECT_EQ(quickmap_lookup_key2_approximate(m, P(1921), &k1, &k2), -1);  // none above the largest
    EXPECT_EQ(k1, nullptr);
    EXPECT_EQ(k2, nullptr);
    quickmap_free(m);
}

TEST(Quickmap, Key2OrdersAsUnsigned)
{
    _quickmap *m = quickmap_new();
    quickmap_add(m, gensym("big"), P(~(t_ptr_uint)0));
    quickmap_add(m, gensym("small"), P(5));
    quickmap_add(m, gensym("small"), P(7));  // the later pair wins on key1's side
    void *k1 = nullptr, *k2 = nullptr;
    // 5 and 7 both lie below 8, which leaves only the all-ones key. Compared as signed numbers
    // that key would be -1, and nothing would be found.
    EXPECT_EQ(quickmap_lookup_key2_approximate(m, P(8), &k1, &k2), 0);
    EXPECT_EQ(k1, gensym("big"));
    EXPECT_EQ(quickmap_lookup_key1(m, gensym("small"), &k2), 0);
    EXPECT_EQ(k2, P(7));
    quickmap_free(m);
}

// Measures the real capacity as the number of pushes accepted before the first refusal. It ends
// only because nobody pops meanwhile, and the item size must not exceed the 64 bytes of item.
long fill_until_full(_lockfreequeue *q)
{
    char item[64] = {};
    long n = 0;
    while (lockfreequeue_push(q, item) == 0) n++;
    return n;
}

TEST(Lockfreequeue, SizesAreDefaultedAndRoundedUp)
{
    // Each row is the requested count, the item size and the expected capacity. Counts below 2
    // give the default of 32; others round up to a power of two, so 5 becomes 8 and 33 becomes 64,
    // while 2 and 32 stay.
    const long cases[][3] = {{0, 0, 32}, {1, 8, 32}, {-4, 8, 32}, {2, 8, 2}, {5, 8, 8}, {32, 8, 32}, {33, 4, 64}};
    for (auto &c : cases) {
        _lockfreequeue *q = lockfreequeue_new(c[0], c[1]);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(fill_until_full(q), c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(lockfreequeue_count(q), c[2]);
        lockfreequeue_free(q);
    }
}

TEST(Lockfreequeue, PopsInOrderAndReportsFullAndEmpty)
{
    _lockfreequeue *q = lockfreequeue_new(4, 0);  // items of 8 bytes
    long long v = 0;
    EXPECT_NE(lockfreequeue_pop(q, &v), 0);
    for (long long i = 1; i <= 4; i++) EXPECT_EQ(lockfreequeue_push(q, &i), 0);
    long long extra = 5;
    // The refused push must leave the queue untouched: the pops that follow still give 1 to 4 and
    // then report empty.
    EXPECT_NE(lockfreequeue_push(q, &extra), 0);
    for (long long i = 1; i <= 4; i++) {
        EXPECT_EQ(lockfreequeue_pop(q, &v), 0);
        EXPECT_EQ(v, i);
    }
    EXPECT_NE(lockfreequeue_pop(q, &v), 0);
    lockfreequeue_free(q);
}

// Slots are rounded up, but only the item's own bytes are read and written:
// the sanitizer build catches a copy past a 3-byte buffer.
TEST(Lockfreequeue, CopiesOnlyTheItemSize)
{
    _lockfreequeue *q = lockfreequeue_new(2, 3);
    char *in = new char[3]{'a', 'b', 'c'};
    char *out = new char[3]{};
    EXPECT_EQ(lockfreequeue_push(q, in), 0);
    EXPECT_EQ(lockfreequeue_pop(q, out), 0);
    // out has no terminating zero, so the length is given explicitly.
    EXPECT_EQ(std::string(out, 3), "abc");
    delete[] in;
    delete[] out;
    lockfreequeue_free(q);
}

TEST(Lockfreequeue, OneProducerOneConsumer)
{
    // With 16 slots for 200000 items the ring wraps 12500 times, and either side can find it full
    // or empty and has to retry.
    _lockfreequeue *q = lockfreequeue_new(16, 8);
    const long total = 200000;
    std::thread producer([q] {
        for (long i = 0; i < total; i++)
            while (lockfreequeue_push(q, &i) != 0) std::this_thread::yield();
    });
    // expected advances only on a successful pop, so the loop needs as many items as were pushed.
    // Mismatches are counted, not asserted one by one, because leaving the test before the join
    // would destroy a running std::thread and terminate the process.
    long expected = 0, bad = 0;
    while (expected < total) {
        long v;
        if (lockfreequeue_pop(q, &v) != 0) {
            std::this_thread::yield();
            continue;
        }
        if (v != expected) bad++;
        expected++;
    }
    // The join comes before the count and the free, since the producer uses q until its last push
    // returns.
    producer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(lockfreequeue_count(q), 0);
    lockfreequeue_free(q);
}

std::string names(_fifo *f)
{
    std::string s;
    for (long i = 0; i < fifo_getitemcount(f); i++) s += std::string(i ? " " : "") + fifo_getitem(f, i)->name;
    return s;
}

TEST(Fifo, AddUniqueKeepsNewestFirstWithinCapacity)
{
    _fifo *f = fifo_new(3);
    // Adding a held symbol moves it to the front without dropping anything: "b a" plus a gives "a
    // b". A new symbol in a full list pushes out the oldest: "c a b" plus d loses b.
    struct {
        const char *add, *want;
    } steps[] = {{"a", "a"}, {"b", "b a"}, {"b", "b a"}, {"a", "a b"}, {"c", "c a b"}, {"d", "d c a"}, {"a", "a d c"}};
    for (auto &s : steps) {
        fifo_add_unique(f, gensym(s.add));
        EXPECT_EQ(names(f), s.want) << s.add;
    }
    EXPECT_TRUE(fifo_contains(f, gensym("d")));
    EXPECT_FALSE(fifo_contains(f, gensym("b")));
    EXPECT_EQ(fifo_getitem(f, 3), nullptr);
    // Unlike fifo_add_unique, a plain insert does not look for duplicates: "a d c" gains a second
    // a and loses c at the end.
    fifo_insert(f, gensym("a"));
    EXPECT_EQ(names(f), "a a d");
    fifo_free(f);

    _fifo *none = fifo_new(0);
    fifo_add_unique(none, gensym("a"));
    EXPECT_EQ(fifo_getitemcount(none), 0);
    fifo_free(none);
}

TEST(Fifo, RefillsFromAtomsAndBack)
{
    std::vector<atom> av(6);
    const char *words[] = {"x", "y", "x", "z", "w"};
    for (int i = 0; i < 5; i++) atom_setsym(&av[(size_t)i], gensym(words[i]));
    atom_setlong(&av[5], 3);  // not a symbol: skipped

    _fifo *f = fifo_new(3);
    fifo_add_unique(f, gensym("old"));
    // Mode 2 drops repeats, so x y x z w yields x, y and z; w finds no room, and the earlier "old"
    // does not survive the refill.
    fifo_symbols_fromatoms(f, 6, av.data(), 2);
    EXPECT_EQ(names(f), "x y z");  // duplicates collapse; the first atom is newest
    // Mode 0 keeps repeats, so the first three symbols are taken as they stand.
    fifo_symbols_fromatoms(f, 6, av.data(), 0);
    EXPECT_EQ(names(f), "x y x");

    long ac = 0;
    atom *out = nullptr;
    // The atoms come back in a block that the caller must release with sysmem_freeptr. An empty
    // list gives count 0 and a null pointer, as checked after the clear, so there is nothing to
    // release.
    EXPECT_EQ(fifo_symbols_toatoms_newestfirst(f, &ac, &out), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(out[0].a_type, ATOM_SYM);
    EXPECT_EQ(out[1].a_w.w_sym, gensym("y"));
    sysmem_freeptr(out);

    fifo_clear(f);
    EXPECT_EQ(fifo_symbols_toatoms_newestfirst(f, &ac, &out), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(out, nullptr);
    fifo_free(f);
}

}  // namespace
