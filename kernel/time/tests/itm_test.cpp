// Transports: position, tempo, signature, state, seek, lookup by name and
// the events they run.
#include "kernel/time/tests/itmtest.h"
#include "tests/support/posts.h"

#include <cstring>

using namespace itmtest;

namespace {

// Moves a transport through chosen scheduler times and checks its position, its notifications and
// the events it runs. run_at() carries out a step at a given time, while poll_at() lets the clocks
// that are due fire; events log their tag, position and time in a vector owned by the test. A
// quarter note is 480 ticks, so at the default tempo of 120 the position grows by 0.96 ticks per
// millisecond, and a 4/4 bar has 1920 ticks. Tests that start the transport pause it again before
// they end.
class ItmTest : public TransportFixture {};

TEST_F(ItmTest, FreshTransportDefaults)
{
    EXPECT_EQ(itm_getstate(t), 0);
    EXPECT_EQ(itm_getticks(t), 0);
    EXPECT_EQ(itm_gettempo(t), 120);
    // These start at values the defaults do not have, so a call that writes nothing is noticed.
    t_atom_long num = 0, den = 0, bar = 0, beat = 0;
    itm_gettimesignature(t, &num, &den);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);
    double units = -1;
    // Bars and beats count from 1 but units from 0, so tick 0 is bar 1, beat 1, unit 0.
    itm_tickstobarbeatunits(t, itm_getticks(t), &bar, &beat, &units, 1);
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(beat, 1);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(itm_getsr(t), 44100);
    EXPECT_EQ(object_attr_getlong(t, gensym("externalsync")), 0);
    EXPECT_NE(object_attr_setfloat(t, gensym("sr"), 48000), 0) << "the sample rate is read-only";
}

TEST_F(ItmTest, AdvancesAtItsTempoAndChangesTempoWithoutAJump)
{
    run_at(T(0), [&] { itm_resume(t); });
    run_at(T(1000), [&] {
        EXPECT_DOUBLE_EQ(itm_getticks(t), 960);
        // The change makes the present the new origin, so the ticks gained at 120 are kept and
        // only later time counts at 60. From 960 the position grows by 480 a second: 1440 at 2000
        // and 1680 at 2500.
        object_attr_setfloat(t, gensym("tempo"), 60);
        EXPECT_DOUBLE_EQ(itm_getticks(t), 960);
    });
    run_at(T(1500), [&] {
        object_attr_setfloat(t, gensym("tempo"), 60);
        EXPECT_EQ(t->t_origintime, T(1000)) << "the same tempo again changes nothing";
    });
    run_at(T(2000), [&] { EXPECT_DOUBLE_EQ(itm_getticks(t), 1440); });
    run_at(T(2500), [&] {
        itm_pause(t);
        EXPECT_DOUBLE_EQ(itm_getticks(t), 1680);
    });
    run_at(T(3000), [&] { EXPECT_DOUBLE_EQ(itm_getticks(t), 1680) << "a stopped transport stays put"; });
}

TEST_F(ItmTest, TempoZeroOrLessIsRefused)
{
    for (double bad : {0.0, -10.0}) {
        // A new capture for each value, so the message of the first pass cannot satisfy the check
        // of the second.
        PostCapture posts;
        object_attr_setfloat(t, gensym("tempo"), bad);
        EXPECT_TRUE(posts.contains("cannot set master clock tempo negative or zero", POST_KIND_ERROR)) << bad;
        EXPECT_EQ(itm_gettempo(t), 120);
    }
}

TEST_F(ItmTest, SignatureAndNextBeat)
{
    itm_settimesignature(t, 6, 8);
    // itm_seek takes the position being left and then the new one; the caller supplies both.
    itm_seek(t, 0, 100);
    EXPECT_EQ(itm_nextbeat(t), 140) << "a beat of 6/8 is 240 ticks";
    itm_seek(t, 100, 480);
    // 480 is exactly two beats of 240, and on a beat the distance is 0, not a whole beat.
    EXPECT_EQ(itm_nextbeat(t), 0);
    // The next multiple of 1000 after position 480 is 1000 itself, 520 ticks away.
    EXPECT_EQ(itm_nextunit(t, 1000), 520);
    // A denominator of 0 is stored as 1.
    itm_settimesignature(t, 3, 0);
    t_atom_long num, den;
    itm_gettimesignature(t, &num, &den);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(den, 1);
}

TEST_F(ItmTest, SignatureChangesNotifyListeners)
{
    Listener *l = Listener::make(t);
    itm_settimesignature(t, 3, 4);
    // The first call changes the default 4/4; this one changes nothing and must stay silent.
    itm_settimesignature(t, 3, 4);
    run_at(T(0), [&] { itm_resume(t); });
    run_at(T(10), [&] { itm_pause(t); });
    EXPECT_EQ(l->count("timesigchanged"), 1u) << "only a change is announced";
    EXPECT_EQ(l->count("start"), 1u);
    EXPECT_EQ(l->count("stop"), 1u);
    object_free(l);
}

TEST_F(ItmTest, SeekingBeforeTheSignatureOriginResetsIt)
{
    itm_seek(t, 0, 3840); /* bar 3 */
    // The change anchors the signature at the current position: two 4/4 bars make 3840 ticks, so
    // bar 3 starts there. One 3/4 bar of 1440 ticks further on is bar 4.
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(t->t_tsoriginpos, 3840);
    EXPECT_EQ(t->t_tsoriginbar, 3);
    t_atom_long bar, beat;
    double units;
    itm_tickstobarbeatunits(t, 3840 + 1440, &bar, &beat, &units, 1);
    EXPECT_EQ(bar, 4) << "bars of 3/4 count from the new origin";
    // Tick 100 lies before the anchor, so bars can no longer be counted from it and the origin
    // falls back to tick 0, bar 1, beat 1.
    itm_seek(t, 3840, 100);
    EXPECT_EQ(t->t_tsoriginpos, 0);
    EXPECT_EQ(t->t_tsoriginbar, 1);
    EXPECT_EQ(t->t_tsoriginbeat, 1);
}

TEST_F(ItmTest, ResetBarCountStartsTheNewSignatureOnTheNextBar)
{
    struct {
        double pos;
        t_atom_long bar;
    } cases[] = {{2 * 1920 + 100, 3}, {2 * 1920 + 480 + 100, 4}};
    for (auto &c : cases) {
        _itm *x = itm_new(symbol_unique(), nullptr, nullptr);
        object_attr_setchar(x, gensym("resetbarcount"), 1);
        itm_seek(x, 0, c.pos);
        itm_settimesignature(x, 3, 4);
        EXPECT_EQ(x->t_tsoriginbar, c.bar) << c.pos;
        EXPECT_EQ(x->t_tsoriginbeat, 1);
        EXPECT_EQ(x->t_tsoriginpos, c.pos);
        object_free(x);
    }
}

TEST_F(ItmTest, LookupByNameAndScheduler)
{
    EXPECT_EQ(itm_getnamed(gensym(""), nullptr, nullptr, 0), itm_getglobal());
    EXPECT_EQ(itm_getnamed(gensym("<default>"), nullptr, gensym(""), 0), itm_getglobal());
    EXPECT_EQ(itm_getname(itm_getglobal()), gensym("internal"));
    EXPECT_EQ(itm_getnamed(itm_getname(t), nullptr, nullptr, 0), t);

    // A transport is identified by name and scheduler together. With a last argument of 0 the
    // lookup returns null when there is no match; with 1 it creates the transport.
    void *other = scheduler_new();
    EXPECT_EQ(itm_getnamed(itm_getname(t), other, nullptr, 0), nullptr);
    _itm *mine = itm_getnamed(itm_getname(t), other, nullptr, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, t);
    EXPECT_EQ(mine->t_scheduler, other);
    EXPECT_EQ(itm_getnamed(itm_getname(t), other, nullptr, 0), mine);
    EXPECT_EQ(mine->t_samename, t->t_samename);
    // Creation by lookup leaves no reference behind, so this single pair brings the count to zero
    // and frees the transport. mine must not be used afterwards, and t, which has the same name,
    // is unaffected.
    itm_reference(mine);
    itm_dereference(mine);
    EXPECT_EQ(itm_getnamed(itm_getname(t), other, nullptr, 0), nullptr) << "the last dereference frees it";
    EXPECT_EQ(itm_getnamed(itm_getname(t), nullptr, nullptr, 0), t);
    object_free(other);
}

TEST_F(ItmTest, ClockSources)
{
    symbol *name = symbol_unique();
    EXPECT_EQ(itm_clocksource_getnamed(name, 0), nullptr);
    // Naming an unknown source creates a placeholder for it and puts the transport under external
    // sync. The tempo then comes from the source instead of the transport's own 120.
    object_attr_setsym(t, gensym("clocksource"), name);
    _itm_clocksource *src = itm_clocksource_getnamed(name, 0);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(object_attr_getsym(t, gensym("clocksource")), name);
    EXPECT_EQ(object_attr_getlong(t, gensym("externalsync")), 1);
    EXPECT_EQ(itm_gettempo(t), 127) << "a placeholder source reports 127";

    Listener *l = Listener::make(t);
    // The listener is attached to the transport, not to the source, so it hears start and stop
    // only if the transport passes the state on.
    object_notify(src, gensym("updatestate"), (void *)1);
    EXPECT_EQ(l->count("start"), 1u) << "the transport hears its source";
    object_notify(src, gensym("updatestate"), (void *)0);
    EXPECT_EQ(l->count("stop"), 1u);
    object_free(l);

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(itm_getclocksources(&count, &names), 0);
    bool seen = false;
    for (long i = 0; i < count; i++)
        seen |= names[i] == name;
    // The array belongs to the caller; the symbols in it are not freed.
    sysmem_freeptr(names);
    EXPECT_TRUE(seen);

    object_attr_setsym(t, gensym("clocksource"), gensym("default"));
    EXPECT_EQ(object_attr_getlong(t, gensym("externalsync")), 0);
}

TEST_F(ItmTest, PlugSyncRecord)
{
    _itm_plugsync rec;
    // Filling the record with a nonzero pattern shows up any checked field that the method fails
    // to write or clear.
    std::memset(&rec, 0xAB, sizeof rec);
    itm_settimesignature(t, 3, 8);
    // An eighth is 240 ticks and a 3/8 bar 720, so 1680 is two bars and one beat. In quarters that
    // is 1680 / 480 = 3.5.
    itm_seek(t, 0, 480 * 3 + 240); /* bar 3, beat 2 of 3/8 */
    object_method(t, gensym("to_plugsync_info"), &rec);
    EXPECT_EQ(rec.s_reserved, 0);
    EXPECT_EQ(rec.s_cleared[0], 0);
    EXPECT_DOUBLE_EQ(rec.s_ppqpos, 3.5);
    EXPECT_EQ(rec.s_num, 3);
    EXPECT_EQ(rec.s_den, 8);
    EXPECT_FLOAT_EQ(rec.s_denfactor, 0.5f);
    EXPECT_EQ(rec.s_bar, 3);
    EXPECT_EQ(rec.s_beat, 2);
    EXPECT_DOUBLE_EQ(rec.s_beatfraction, 0);
    EXPECT_DOUBLE_EQ(rec.s_samplesperquarter, 44100.0 * 60 / 120);
    EXPECT_EQ(rec.s_state, 0);
    EXPECT_EQ(rec.s_flags, 0x1E);
    EXPECT_EQ(rec.s_transport, t);
    EXPECT_DOUBLE_EQ(rec.s_tempo, 120);
    // The symbol leads to the sync record of the global transport, not to that of t.
    EXPECT_EQ(gensym("##plugsync_host##")->thing, itm_getglobal()->t_sync);
}

// ---- events ----

TEST_F(ItmTest, OneShotEventsRunOnTimeInOrder)
{
    std::vector<EventRun> runs;
    Event a, b, near, far;
    a.make(t, &runs, "a");
    b.make(t, &runs, "b");
    near.make(t, &runs, "near");
    far.make(t, &runs, "far");
    run_at(T(0), [&] {
        itm_resume(t);
        itmclock_set(a.e, t, nullptr, 480);
        itmclock_set(b.e, t, nullptr, 480);
        itmclock_set(near.e, t, nullptr, 482);
        itmclock_set(far.e, t, nullptr, 484);
    });
    poll_at(T(499));
    EXPECT_TRUE(runs.empty());
    poll_at(T(500));
    ASSERT_EQ(tags(runs), (std::vector<std::string>{"a", "b", "near"})) << "2 ticks ahead runs in the same pass";
    for (auto &r : runs) {
        // Each event sees its own position, while the time is that of the pass: "near" reports 482
        // although the transport stands at 480.
        EXPECT_DOUBLE_EQ(r.ticks, r.tag == "near" ? 482 : 480) << r.tag;
        EXPECT_DOUBLE_EQ(r.time, T(500)) << r.tag;
    }
    EXPECT_EQ(a.e->e_transport, nullptr) << "a one-shot event leaves when it has run";
    // The position is now 483.84, within 2 ticks of "far", but the look-ahead counts only once the
    // clock fires, and 484 ticks are reached at about 504.17.
    poll_at(T(504));
    EXPECT_EQ(runs.size(), 3u);
    poll_at(T(505));
    EXPECT_EQ(tags(runs).back(), "far");
    EXPECT_EQ(linklist_getsize(t->t_oneshot), 0);
    run_at(T(600), [&] { itm_pause(t); });
}

TEST_F(ItmTest, SeekMovesOneShotEvents)
{
    std::vector<EventRun> runs;
    Event ahead, behind, quantised;
    ahead.make(t, &runs, "ahead");
    behind.make(t, &runs, "behind");
    quantised.make(t, &runs, "q");
    itm_seek(t, 0, 100);
    itmclock_set(behind.e, t, nullptr, 50); /* installed while stopped, behind the position */
    itm_seek(t, 100, 200);
    EXPECT_EQ(behind.e->e_time, 200) << "behind the old position: to the new one itself";

    run_at(T(0), [&] {
        itm_seek(t, 200, 2000);
        itm_resume(t);
        itmclock_set(ahead.e, t, nullptr, 2100);
        itmclock_delay(quantised.e, t, nullptr, 480, -1500); /* at 500 */
        // A plain event keeps its distance from the position, 2100 - 2000 + 1000 = 1100, while a
        // quantised one goes to the next point of its grid.
        itm_seek(t, 2000, 1000);
    });
    EXPECT_EQ(ahead.e->e_time, 1100) << "100 ticks ahead of the new position";
    EXPECT_EQ(quantised.e->e_time, 1440) << "the next multiple of 480 after 1000";
    // 960 is itself a multiple of 480, so the quantised event lands on the new position and not at
    // 1440.
    run_at(T(1), [&] { itm_seek(t, itm_getticks(t), 960); });
    EXPECT_EQ(quantised.e->e_time, 960);
    // The two rules can swap events. "ahead" was in front at 1100 against 1440, but this seek from
    // about 1001 to 960 puts it near 1059, behind the quantised event at 960, so the list has to
    // be sorted again.
    for (long i = 0; i + 1 < linklist_getsize(t->t_oneshot); i++)
        EXPECT_LE(((_itmclock *)linklist_getindex(t->t_oneshot, i))->e_time,
                  ((_itmclock *)linklist_getindex(t->t_oneshot, i + 1))->e_time)
            << "the list stays sorted";
    run_at(T(2), [&] { itm_pause(t); });
}

TEST_F(ItmTest, PermanentEventsRunAgainAfterSeekingBack)
{
    std::vector<EventRun> runs;
    Event e0, e480, e960;
    e0.make(t, &runs, "0", true);
    e480.make(t, &runs, "480", true);
    e960.make(t, &runs, "960", true);
    run_at(T(0), [&] {
        itmclock_set(e0.e, t, nullptr, 0);
        itmclock_set(e480.e, t, nullptr, 480);
        itmclock_set(e960.e, t, nullptr, 960);
        itm_resume(t);
    });
    // 1100 ms make 1056 ticks, enough to pass the last event at 960.
    for (double ms = 1; ms <= 1100; ms += 1)
        poll_at(T(ms));
    EXPECT_EQ(tags(runs), (std::vector<std::string>{"0", "480", "960"}));
    runs.clear();
    run_at(T(1101), [&] { itm_seek(t, itm_getticks(t), 0); });
    for (double ms = 1102; ms <= 2200; ms += 1)
        poll_at(T(ms));
    EXPECT_EQ(tags(runs), (std::vector<std::string>{"0", "480", "960"}));
    EXPECT_EQ(e480.e->e_transport, t) << "permanent events stay installed";
    runs.clear();

    /* Seeking to 10 ticks past an event that has not run: it is skipped. */
    run_at(T(2201), [&] { itm_seek(t, itm_getticks(t), 490); });
    // About 599 ms carry the position from 490 to roughly 1065. That passes 960, while the events
    // at 0 and 480 lie behind the seek and stay silent.
    for (double ms = 2202; ms <= 2800; ms += 1)
        poll_at(T(ms));
    EXPECT_EQ(tags(runs), (std::vector<std::string>{"960"}));
    run_at(T(2801), [&] { itm_pause(t); });
    // The events are still installed, so their clock is taken out by hand and cannot fire in a
    // later poll.
    clock_unset(t->t_permclock);
}

TEST_F(ItmTest, NamedListsAndUnset)
{
    std::vector<EventRun> runs;
    Event p;
    p.make(t, &runs, "p", true);
    itmclock_set(p.e, t, nullptr, 100);
    EXPECT_EQ(linklist_getsize(t->t_permanent), 1);
    symbol *name = gensym("verse");
    // Setting an installed event on another list moves it there without an unset in between. With
    // a null name a permanent event goes to t_permanent.
    itmclock_set(p.e, t, name, 200);
    EXPECT_EQ(linklist_getsize(t->t_permanent), 0);
    long count = 0;
    symbol **names = nullptr;
    itm_geteventlistnames(t, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], name);
    sysmem_freeptr(names);
    void *list = nullptr;
    hashtab_lookup(t->t_lists, name, &list);
    EXPECT_EQ(linklist_getsize((_linklist *)list), 1);
    itmclock_unset(p.e);
    EXPECT_EQ(linklist_getsize((_linklist *)list), 0);
    EXPECT_EQ(linklist_getsize(t->t_permanent), 0);
    EXPECT_EQ(p.e->e_transport, nullptr);

    itm_switcheventlist(t, name);
    EXPECT_EQ(t->t_currentlist, list);
    // Cleared first, so that the 1 found below can come only from the deletion. Deleting the
    // current list makes the permanent list current again.
    t->t_listchanged = 0;
    itm_deleteeventlist(t, name);
    EXPECT_EQ(t->t_currentlist, t->t_permanent);
    EXPECT_EQ(t->t_listchanged, 1);
    clock_unset(t->t_permclock);
    clock_unset(t->t_oneshotclock);
}

TEST_F(ItmTest, ATaskThatSeeksEndsThePass)
{
    std::vector<EventRun> runs;
    Event jumper, after, later;
    jumper.make(t, &runs, "jumper");
    after.make(t, &runs, "after");
    later.make(t, &runs, "later");
    // The seek moves the events while a pass is running through them. If the pass went on, "after"
    // would run at the old position 480.
    jumper.then = [&] { itm_seek(t, 480, 4800); };
    run_at(T(0), [&] {
        itm_resume(t);
        itmclock_set(jumper.e, t, nullptr, 480);
        itmclock_set(after.e, t, nullptr, 480);
        itmclock_set(later.e, t, nullptr, 960);
    });
    poll_at(T(500));
    /* The pass ended at the seek; the re-armed clock ran "after" at the new position. */
    ASSERT_EQ(tags(runs), (std::vector<std::string>{"jumper", "after"}));
    EXPECT_DOUBLE_EQ(runs[1].ticks, 4800);
    // "later" was 480 ticks ahead of the position and stays so, at 5280.
    EXPECT_EQ(later.e->e_time, 960 - 480 + 4800);
    run_at(T(502), [&] { itm_pause(t); });
}

TEST_F(ItmTest, EventsOfAFreedTransportForgetIt)
{
    _itm *x = itm_new(symbol_unique(), nullptr, nullptr);
    std::vector<EventRun> runs;
    Event a;
    a.make(x, &runs, "a");
    itmclock_set(a.e, x, nullptr, 10);
    // The pair drops the last reference and frees x while the event is still installed; the
    // transport has to clear e_transport on its way out.
    itm_reference(x);
    itm_dereference(x);
    EXPECT_EQ(a.e->e_transport, nullptr);
    itmclock_unset(a.e); /* must not touch the freed transport */
}

TEST_F(ItmTest, Dump)
{
    std::vector<EventRun> runs;
    Event a;
    a.make(t, &runs, "a");
    // A one-shot event is listed under the regular list, with its position printed to two
    // decimals.
    itmclock_set(a.e, t, nullptr, 12.5);
    PostCapture posts;
    itm_dump(t);
    std::string name = itm_getname(t)->name;
    EXPECT_TRUE(posts.contains(name + " regular list:"));
    EXPECT_TRUE(posts.contains("<no owner> 12.50"));
    EXPECT_TRUE(posts.contains(name + " permanent list:"));
    EXPECT_TRUE(posts.contains(name + " current eventlist:"));
    itmclock_unset(a.e);
    clock_unset(t->t_oneshotclock);
}

} // namespace
