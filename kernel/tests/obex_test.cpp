// The extension store: ownership of stored values, lookups, chucking, the
// record's flags, dumpout and a racing first use.
#include "tests/support/counted.h"
#include "kernel/vek.h"
#include "tests/support/symbols.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vektest::S;

// Receives messages at the far end of an outlet. The object header must stay the first member,
// because a sink pointer is handed to calls that expect an object. The string needs C++
// construction and destruction, which sink_new and sink_free do by hand.
struct sink {
    object ob;
    std::string last;
};

// Keeps the latest message as text, since the assignment drops what an earlier one left. Selector
// "size" with the integers 4 and 5 gives "size 4 5"; with no arguments it is the selector alone.
void sink_anything(sink *x, symbol *s, long argc, atom *argv)
{
    x->last = s->name;
    for (long i = 0; i < argc; i++)
        x->last += " " + std::to_string(atom_getlong(argv + i));
}

sink *sink_new()
{
    // The static initialiser runs once, so every sink shares one class and a second call does not
    // create it again.
    static vekclass *c = [] {
        vekclass *k = class_new("obextest_sink", nullptr, nullptr, sizeof(sink), nullptr, ATOM_NOTHING, 0);
        // Under "anything" the method also receives selectors the class has no method for, such as
        // "size" in the dumpout test.
        class_addmethod(k, (method)sink_anything, "anything", ATOM_GIMME, 0);
        return k;
    }();
    sink *x = (sink *)object_alloc(c);
    // object_alloc runs no C++ constructors, so the string is constructed in place before any
    // message can assign to it.
    new (&x->last) std::string();
    return x;
}

// Use this instead of a bare object_free. The class was made without a free method, so nothing
// else would destroy the string, and it has to happen while the sink's memory still exists.
void sink_free(sink *x)
{
    x->last.~basic_string();
    object_free(x);
}

} // namespace

// Covers who frees a stored value. A plain store hands it to the owner, OBEX_STORE_REFERENCE
// leaves it with the caller, and replacing an owned value frees the old one unless it is the same
// pointer.
TEST(ObexStore, OwnershipFollowsTheFlags)
{
    FreeCounter freed;
    counted *owner = counted_new();
    counted *owned = counted_new(), *byref = counted_new(), *replaced = counted_new(), *again = counted_new();
    EXPECT_EQ(object_obex_store(owner, S("owned"), owned), VEK_ERR_NONE);
    EXPECT_EQ(object_obex_storeflags(owner, S("ref"), byref, OBEX_STORE_REFERENCE), VEK_ERR_NONE);
    // The memory is handed over with the flag and this test does not free it. It is not a counted
    // object, so it plays no part in the totals expected below.
    object_obex_storeflags(owner, S("mem"), sysmem_newptr(64), OBEX_STORE_MEMORY);
    object_obex_storelong(owner, S("n"), -12);
    object_obex_storesym(owner, S("name"), S("sym"));
    object_obex_store(owner, S("slot"), replaced);
    object_obex_store(owner, S("slot"), again);  // the older owned value goes
    EXPECT_EQ(freed.freed(), 1);
    object_obex_store(owner, S("slot"), again);  // the same value again stays alive
    // The same pointer stored again under its key must not count as a replacement. If it did, the
    // record would be left holding a freed object.
    object_obex_store(owner, S("owned"), owned);
    EXPECT_EQ(freed.freed(), 1);

    void *v = nullptr;
    ASSERT_EQ(object_obex_lookup(owner, S("ref"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, byref);
    t_atom_long n = 0;
    EXPECT_EQ(object_obex_lookuplong(owner, S("n"), &n), VEK_ERR_NONE);
    EXPECT_EQ(n, -12);
    symbol *s = nullptr;
    EXPECT_EQ(object_obex_lookupsym(owner, S("name"), &s), VEK_ERR_NONE);
    EXPECT_EQ(s, S("sym"));
    // Six distinct keys: owned, ref, mem, n, name and slot. Storing again under "slot" and "owned"
    // replaced entries and added none.
    EXPECT_EQ(hashtab_getsize(object_obex_get(owner)), 6);

    object_free(owner); // owner, owned and again; byref stays
    // The one replaced earlier plus the three freed now makes 4. A fifth would mean the reference
    // had been freed too, and the object_free below would then free it twice.
    EXPECT_EQ(freed.freed(), 4);
    object_free(byref);
}

// Failure answers in three situations: an object with no record, a record without the key, and
// null arguments. A failed lookup also clears the caller's variable.
TEST(ObexStore, MissingKeysAndRecordsAnswerNonZeroAndNull)
{
    counted *o = counted_new();
    // Starts as a non-null marker, so the null checked below can only have been written by the
    // failed lookup.
    void *v = (void *)1;
    EXPECT_NE(object_obex_lookup(o, S("nothing"), &v), VEK_ERR_NONE); // no record yet
    EXPECT_EQ(v, nullptr);
    // Looking up must not create a record as a side effect; the field is still null after the
    // miss.
    EXPECT_EQ(o->ob.o_obex, nullptr);
    EXPECT_EQ(object_obex_getflags(o), 0);
    EXPECT_EQ(object_obex_lookup(o, S("nothing"), nullptr), VEK_ERR_INVALID_PTR);
    // This store creates the record, so the lookups that follow miss inside an existing record and
    // no longer for want of one.
    object_obex_storelong(o, S("n"), 3);
    v = (void *)1;
    EXPECT_NE(object_obex_lookup(o, S("other"), &v), VEK_ERR_NONE);
    EXPECT_EQ(v, nullptr);
    symbol *s = S("x");
    EXPECT_NE(object_obex_lookupsym(o, S("other"), &s), VEK_ERR_NONE);
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(object_obex_lookup(nullptr, S("n"), &v), VEK_ERR_NONE);
    EXPECT_EQ(object_obex_store(nullptr, S("n"), o), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(object_obex_store(o, nullptr, o), VEK_ERR_INVALID_PTR);
    EXPECT_NE(object_obex_chuck(o, S("other")), VEK_ERR_NONE);
    object_free(o);
}

// Chucking gives an owned value back to the caller, who must then free it.
TEST(ObexStore, ChuckRemovesWithoutFreeing)
{
    FreeCounter freed;
    counted *owner = counted_new(), *value = counted_new();
    object_obex_store(owner, S("v"), value);
    EXPECT_EQ(object_obex_chuck(owner, S("v")), VEK_ERR_NONE);
    void *v = nullptr;
    EXPECT_NE(object_obex_lookup(owner, S("v"), &v), VEK_ERR_NONE);
    object_free(owner);
    // Only the owner has been counted. A count of 2 would mean the value went as well, either when
    // chucked or with its former owner.
    EXPECT_EQ(freed.freed(), 1);
    object_free(value);
}

// The flag setters need an existing record and do not make one, whereas object_obex_enforce
// creates it on the first call and returns the same one afterwards.
TEST(ObexRecord, EnforceOnceAndTheFlagsWord)
{
    counted *o = counted_new();
    EXPECT_EQ(object_obex_needsschedpurge_set(o, 1), VEK_ERR_GENERIC); // no record yet
    EXPECT_EQ(object_obex_ownsqelems_set(o, 1), VEK_ERR_GENERIC);
    EXPECT_EQ(object_obex_autostimulate_set(o, 1), VEK_ERR_GENERIC);
    obexrecord *r = object_obex_enforce(o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(object_obex_enforce(o), r);
    EXPECT_EQ(object_obex_needsschedpurge_set(o, 1), VEK_ERR_NONE);
    EXPECT_EQ(object_obex_ownsqelems_set(o, 1), VEK_ERR_NONE);
    // The word is masked because it may carry other bits; the test speaks only for the two it set.
    EXPECT_EQ(object_obex_getflags(o) & (OBEX_FLAG_SCHEDPURGE | OBEX_FLAG_OWNSQELEMS),
              OBEX_FLAG_SCHEDPURGE | OBEX_FLAG_OWNSQELEMS);
    // Clearing one flag must leave its neighbour set, which the next two checks tell apart.
    object_obex_needsschedpurge_set(o, 0);
    EXPECT_EQ(object_obex_getflags(o) & OBEX_FLAG_SCHEDPURGE, 0);
    EXPECT_EQ(object_obex_getflags(o) & OBEX_FLAG_OWNSQELEMS, OBEX_FLAG_OWNSQELEMS);
    object_obex_ownsqelems_set(o, 0);
    object_obex_autostimulate_set(o, 1);
    EXPECT_EQ(object_obex_getflags(o) & OBEX_FLAG_AUTOSTIMULATE, OBEX_FLAG_AUTOSTIMULATE);
    object_free(o);
}

// An object with the small header cannot have a record, so enforcing and getting answer null, and
// storing and looking up report an error without touching the object.
TEST(ObexRecord, SmallHeaderObjectsHaveNone)
{
    vekclass *c = c_new("obextest_small", nullptr, sizeof(smallobject));
    void *x = object_alloc(c);
    EXPECT_EQ(object_obex_enforce(x), nullptr);
    EXPECT_NE(object_obex_storelong(x, S("n"), 1), VEK_ERR_NONE);
    void *v = nullptr;
    EXPECT_NE(object_obex_lookup(x, S("n"), &v), VEK_ERR_NONE);
    EXPECT_EQ(object_obex_get(x), nullptr);
    // There is no result to check here; the call only has to return without harm when there is no
    // record to find an outlet in.
    object_obex_dumpout(x, S("x"), 0, nullptr);
    object_free(x);
    class_free(c);
}

// Six threads make the first store on one object at the same moment. If two of them each made a
// record and one was lost, the keys in it would be lost too.
TEST(ObexRecord, ThreadsRacingOnAFreshObjectShareOneRecordAndStore)
{
    // One round may happen to run in sequence, so the race is tried 20 times, each on an object
    // that has no record yet.
    for (int round = 0; round < 20; round++) {
        counted *o = counted_new();
        std::atomic<int> go{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; t++)
            threads.emplace_back([&, t] {
                // Threads spin here until all six exist, so that their stores start close
                // together. The index t is captured by value because the loop goes on changing it.
                while (!go.load()) {
                }
                object_obex_storelong(o, gensym(("k" + std::to_string(t)).c_str()), t);
            });
        go = 1;
        for (auto &t : threads)
            t.join();
        // Read after the joins, when no store is still running. Keys k0 to k5 must all be present;
        // fewer than 6 means a store was lost.
        EXPECT_EQ(hashtab_getsize(object_obex_get(o)), 6);
        object_free(o);
    }
}

// Dumpout sends through whatever outlet is stored under the key "dumpout", and does nothing while
// there is none.
TEST(ObexDumpout, SendsOutOfTheStoredOutletOrNothing)
{
    counted *o = counted_new();
    object_obex_dumpout(o, S("quiet"), 0, nullptr); // no outlet: nothing happens
    sink *s = sink_new();
    outlet *out = outlet_new(o, nullptr);
    outlet_add(out, s);
    // Stored as a reference because the outlet already belongs to o, which it was created for; the
    // store must not free it as well.
    object_obex_storeflags(o, S("dumpout"), out, OBEX_STORE_REFERENCE);
    atom a[2];
    atom_setlong(a, 4);
    atom_setlong(a + 1, 5);
    object_obex_dumpout(o, S("size"), 2, a);
    EXPECT_EQ(s->last, "size 4 5");
    object_free(o);
    // The sink is freed after the object whose outlet was connected to it, and through sink_free
    // so that its string is destroyed.
    sink_free(s);
}

// Values of keys other than "#P" and "#B": the first in the record's slot,
// which the second turns into a block for four; a fifth moves the block to
// one with room for eight, and asking for the table, or a ninth value,
// moves them all into the table. Either way the values, their ownership and
// chucking must come through unchanged.
TEST(ObexStore, FewValuesAndTheMoveIntoTheTableKeepEveryValueAndItsOwnership)
{
    // Each row ends with 4 + extra values, so 0, 1, 4 and 5 give 4, 5, 8 and 9: a full block of
    // four, the first value past it, a full block of eight and the first past that.
    struct Case {
        const char *how;
        int extra;      // plain values stored after the four
        bool table;     // the table asked for before the checks
    } cases[] = {{"four stored", 0, false},
                 {"four, the table asked for", 0, true},
                 {"a fifth after them", 1, false},
                 {"eight: the block made roomier", 4, false},
                 {"eight, the table asked for", 4, true},
                 {"a ninth after them", 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        FreeCounter freed;
        counted *owner = counted_new(), *owned = counted_new(), *byref = counted_new();
        counted *replaced = counted_new(), *kept = counted_new();
        object_obex_store(owner, S("owned"), owned);
        object_obex_storeflags(owner, S("ref"), byref, OBEX_STORE_REFERENCE);
        object_obex_store(owner, S("slot"), replaced);
        object_obex_store(owner, S("slot"), kept); // the older owned value goes
        object_obex_store(owner, S("slot"), kept); // the same value again stays
        // The fourth distinct key after "owned", "ref" and "slot", which fills the block of four
        // exactly.
        object_obex_storelong(owner, S("n"), -7);
        EXPECT_EQ(freed.freed(), 1);
        for (int i = 0; i < c.extra; i++)
            object_obex_storelong(owner, gensym(("x" + std::to_string(i)).c_str()), i);
        if (c.table) {
            // Asking for the table is itself what moves the values, so rows that test the block
            // must not reach this call. With extra at 4 the size is 8.
            EXPECT_EQ(hashtab_getsize(object_obex_get(owner)), 4 + c.extra);
        }
        for (int i = 0; i < c.extra; i++) {
            // No stored value is -1, so a lookup that succeeds without writing its result is
            // noticed, even for x0, whose value is 0.
            t_atom_long x = -1;
            EXPECT_EQ(object_obex_lookuplong(owner, gensym(("x" + std::to_string(i)).c_str()), &x), VEK_ERR_NONE);
            EXPECT_EQ(x, i);
        }

        void *v = nullptr;
        EXPECT_EQ(object_obex_lookup(owner, S("ref"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, byref);
        t_atom_long n = 0;
        EXPECT_EQ(object_obex_lookuplong(owner, S("n"), &n), VEK_ERR_NONE);
        EXPECT_EQ(n, -7);
        // v still holds byref from the lookup above, so the null check shows that a miss clears it
        // in this layout as well.
        EXPECT_NE(object_obex_lookup(owner, S("absent"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(object_obex_chuck(owner, S("owned")), VEK_ERR_NONE); // removed, not freed
        EXPECT_NE(object_obex_lookup(owner, S("owned"), &v), VEK_ERR_NONE);
        EXPECT_EQ(object_obex_lookup(owner, S("slot"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, kept);
        EXPECT_EQ(freed.freed(), 1);

        object_free(owner); // owner and kept; owned was chucked, byref is a reference
        // The replaced value, the owner and kept make 3. The extra integers are plain values and
        // add nothing.
        EXPECT_EQ(freed.freed(), 3);
        object_free(owned);
        object_free(byref);
    }
}

// The record holds "#P", "#B" and one other value itself; a second other
// value puts the others in a block, and asking for the table moves them
// all into it. A slot freed by chucking takes another key, and no value is
// lost, freed twice or left alive on the way.
TEST(ObexStore, TheBoxReferencesAndOneOtherValueKeepTheirOwnershipInAndOutOfTheRecord)
{
    struct Case {
        const char *how;
        bool fourth;    // a second other value stored at the end
        bool table;     // the table asked for at the end
    } cases[] = {{"all in the record", false, false}, {"moved by asking", false, true}, {"a fourth in a block", true, false}, {"a block moved by asking", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        FreeCounter freed;
        counted *owner = counted_new(), *patcher = counted_new(), *box = counted_new();
        counted *first = counted_new(), *second = counted_new(), *kept = counted_new();
        object_obex_storeflags(owner, S("#P"), patcher, OBEX_STORE_REFERENCE);
        object_obex_storeflags(owner, S("#B"), box, OBEX_STORE_REFERENCE);
        object_obex_store(owner, S("a"), first);
        object_obex_store(owner, S("a"), second); // the older owned value goes
        EXPECT_EQ(freed.freed(), 1);
        EXPECT_EQ(object_obex_chuck(owner, S("a")), VEK_ERR_NONE); // removed, not freed
        object_obex_store(owner, S("b"), kept);                     // takes the slot "a" left
        // Storing the same reference again must reuse its entry; a second one would raise the
        // sizes checked below.
        object_obex_storeflags(owner, S("#B"), box, OBEX_STORE_REFERENCE);
        EXPECT_EQ(object_obex_chuck(owner, S("#P")), VEK_ERR_NONE);
        // The second chuck must fail, which shows that the first really emptied the place before
        // "#P" is stored again.
        EXPECT_NE(object_obex_chuck(owner, S("#P")), VEK_ERR_NONE);
        object_obex_storeflags(owner, S("#P"), patcher, OBEX_STORE_REFERENCE);
        if (c.fourth)
            object_obex_storelong(owner, S("n"), 7);
        if (c.table) {
            // "#P", "#B" and "b" make 3, and "n" makes 4. The chucked "a" must not be counted.
            EXPECT_EQ(hashtab_getsize(object_obex_get(owner)), c.fourth ? 4 : 3);
        }

        void *v = nullptr;
        EXPECT_EQ(object_obex_lookup(owner, S("#P"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, patcher);
        EXPECT_EQ(object_obex_lookup(owner, S("#B"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, box);
        EXPECT_EQ(object_obex_lookup(owner, S("b"), &v), VEK_ERR_NONE);
        EXPECT_EQ(v, kept);
        // "b" took over the place of "a", so this guards against a lookup that finds the new value
        // under the old key.
        EXPECT_NE(object_obex_lookup(owner, S("a"), &v), VEK_ERR_NONE);
        t_atom_long n = 0;
        // "n" exists only in the rows that stored it; in the others the lookup must fail and n
        // must read 0.
        EXPECT_EQ(object_obex_lookuplong(owner, S("n"), &n) == VEK_ERR_NONE, c.fourth);
        EXPECT_EQ(n, c.fourth ? 7 : 0);
        EXPECT_EQ(freed.freed(), 1);

        object_free(owner); // owner and kept; second was chucked, the references stay
        EXPECT_EQ(freed.freed(), 3);
        object_free(second);
        object_free(patcher);
        object_free(box);
    }
}

// The "#B" stamp moves with every step that may change what an object
// answers for "#B", and with nothing else.
TEST(ObexStore, TheBoxStampMovesWithEveryChangeOfABoxReference)
{
    // boxed and plain are prepared here, outside the measured steps, and are freed by the last two
    // steps, so they do not appear in the cleanup at the end.
    counted *owner = counted_new(), *box = counted_new(), *other = counted_new(), *value = counted_new();
    counted *boxed = counted_new(), *plain = counted_new();
    object_obex_storeflags(boxed, S("#B"), box, OBEX_STORE_REFERENCE);
    object_obex_storelong(plain, S("n"), 1);
    EXPECT_NE(object_obex_box_stamp(), 0u);
    struct step {
        const char *name;
        bool moves;
        std::function<void()> run;
    };
    // Order matters, since each step starts from the state the one before left: the box must be
    // stored before it can be replaced, and stored again before it can be unlinked. Handing out
    // the table counts as a change even though "#B" is already gone, since its holder could alter
    // entries through it.
    const step steps[] = {
        {"store the box", true, [&] { object_obex_storeflags(owner, S("#B"), box, OBEX_STORE_REFERENCE); }},
        {"store another key", false, [&] { object_obex_storeflags(owner, S("#P"), other, OBEX_STORE_REFERENCE); }},
        {"store an owned value", false, [&] { object_obex_store(owner, S("v"), value); }},
        {"look up", false, [&] { void *v = nullptr; object_obex_lookup(owner, S("#B"), &v); }},
        {"replace the box", true, [&] { object_obex_storeflags(owner, S("#B"), other, OBEX_STORE_REFERENCE); }},
        {"chuck another key", false, [&] { object_obex_chuck(owner, S("#P")); }},
        {"chuck the box", true, [&] { object_obex_chuck(owner, S("#B")); }},
        {"store it again", true, [&] { object_obex_storeflags(owner, S("#B"), box, OBEX_STORE_REFERENCE); }},
        {"the box unlinked", true, [&] { object_obex_unlinkbox(owner, box); }},
        {"the table handed out", true, [&] { object_obex_get(owner); }},
        {"free an object without a box", false, [&] { object_free(plain); }},
        {"free an object holding a box", true, [&] { object_free(boxed); }},
    };
    for (const step &st : steps) {
        // Taken afresh for each step, so a change made by one is not credited to the next. Only
        // inequality is tested; the direction in which the stamp moves is left open.
        unsigned long before = object_obex_box_stamp();
        st.run();
        EXPECT_EQ(object_obex_box_stamp() != before, st.moves) << st.name;
    }
    void *v = nullptr;
    EXPECT_NE(object_obex_lookup(owner, S("#B"), &v), VEK_ERR_NONE); // unlinked
    // Frees value too, which the owner was given to own. box and other were stored only as
    // references, so they are freed separately below.
    object_free(owner);
    object_free(box);
    object_free(other);
}
