// Schedulers: unchained runs, chaining, finding an object's scheduler,
// stop and resume, freeing, takeover by an audio thread (a thread of the
// test stands in for the audio library), and the delivery of MIDI packets
// from the poll.
#include "tests/support/sched.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

using namespace schedtest;

namespace {

class SchedulerTest : public SchedFixture {};

// Runs fn on a thread of its own, as an owner or an audio library would.
template <typename F> void on_other_thread(F fn) { std::thread(fn).join(); }

TEST_F(SchedulerTest, UnchainedSchedulerRunsOnlyThroughItsOwnerAtLogicalTimes)
{
    void *s = scheduler_new();
    Recorder rec;
    Tagged a, b;
    tagged(a, rec, "a", s);
    tagged(b, rec, "b", s);
    clock_fset(a.clock, T(100));
    clock_fset2(b.clock, T(110), -15); // due at 95, logical 110
    // Well past both clocks, yet the global poll leaves them alone, because an unchained scheduler
    // keeps its clocks in its own list.
    poll_at(T(200));
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_TRUE(global_list_empty());
    on_other_thread([&] {
        // The two times play different parts: the due time orders the list, the logical time
        // decides whether a clock may run. At 99, b (due 95, logical 110) has to wait, and so does
        // a (logical 100).
        scheduler_run(s, T(99)); // b is due but its logical time has not come
        EXPECT_TRUE(systhread_istimerthread());
    });
    EXPECT_EQ(rec.size(), 0u);
    on_other_thread([&] { scheduler_run(s, T(112)); });
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec.runs()[0].tag, "b"); // sorted by due time
    // b comes first since 95 is before 100, so the time seen by tasks goes back from 110 to 100
    // within one run.
    EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(110));
    EXPECT_DOUBLE_EQ(rec.runs()[1].time, T(100));
    on_other_thread([&] {
        // The flag keeps the run from marking its thread as the timer thread, as the plain run
        // above does.
        scheduler_run_flags(s, SCHEDULER_RUN_NOTIMERMARK, T(300));
        EXPECT_FALSE(systhread_istimerthread());
    });
    EXPECT_EQ(scheduler_get(), scheduler_getglobal()); // the run put the thread's scheduler back
    clock_free(a.clock);
    clock_free(b.clock);
    object_free(s);
}

TEST_F(SchedulerTest, ChainingMovesClocksInLogicalOrderAndDropsOffsets)
{
    void *s = scheduler_new();
    Recorder rec;
    Tagged a, b;
    tagged(a, rec, "a", s);
    tagged(b, rec, "b", s);
    clock_fset(b.clock, T(80));
    clock_fset2(a.clock, T(50), 100); // due 150 while unchained
    EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 0);
    // Unchained, the order is b (due 80), a (due 150). Chaining moves both to the global list by
    // logical time, which makes it a (50), b (80).
    object_attr_setlong(s, gensym("chaintoglobal"), 7); // any non-zero value chains
    EXPECT_EQ(object_attr_getlong(s, gensym("chaintoglobal")), 1);
    EXPECT_FALSE(global_list_empty());
    EXPECT_EQ(((_scheduler *)s)->s_clocks, nullptr);
    poll_at(T(60)); // a falls due at its logical time now
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.runs()[0].tag, "a");
    EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(50));
    poll_at(T(80));
    EXPECT_EQ(rec.size(), 2u);

    clock_fset(a.clock, T(400)); // set while chained: into the global list
    PostCapture posts;
    // A symbol that is no number reads as 0, so this both posts an error and unchains. The pending
    // clock moves back to the scheduler's own list, which is why the owner's run below finds it.
    object_attr_setsym(s, gensym("chaintoglobal"), gensym("bad")); // no number: 0
    EXPECT_TRUE(posts.contains("bad: bad number"));
    EXPECT_TRUE(global_list_empty());
    on_other_thread([&] { scheduler_run(s, T(400)); });
    EXPECT_EQ(rec.size(), 3u);
    clock_free(a.clock);
    clock_free(b.clock);
    object_free(s);
}

// A bare object with no methods. The tests use it as a patcher, as a box and as the transport.
struct Box {
    object ob;
};
vekclass *box_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("schedtest_box", nullptr, nullptr, sizeof(Box), nullptr, ATOM_NOTHING, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(SchedulerTest, AnObjectFindsItsSchedulerDirectlyOrThroughItsPatcher)
{
    EXPECT_EQ(scheduler_fromobject(nullptr), scheduler_getglobal());
    Box *patcher = (Box *)object_alloc(box_class());
    Box *box = (Box *)object_alloc(box_class());
    // Falling back to the global scheduler does not stick: once the box has a patcher, the same
    // call below gives the patcher's scheduler.
    EXPECT_EQ(scheduler_fromobject(box), scheduler_getglobal());
    void *s = scheduler_new();
    object_obex_store(patcher, gensym("#S"), s); // the patcher owns it
    // Stored as a reference, so freeing the box leaves the patcher alive.
    object_obex_storeflags(box, gensym("#P"), patcher, OBEX_STORE_REFERENCE);
    EXPECT_EQ(scheduler_fromobject(patcher), s);
    EXPECT_EQ(scheduler_fromobject(box), s);
    void *cached = nullptr;
    // The search through the patcher left its result in the box's own slot, so a later search can
    // stop at the box.
    EXPECT_EQ(object_obex_lookup(box, gensym("#S"), &cached), 0);
    EXPECT_EQ(cached, s);
    // The clock takes both its scheduler and its owner from the object passed first. It is not
    // set, so the null task does no harm.
    _clock *c = clock_new(box, nullptr);
    EXPECT_EQ(c->c_sched, s);
    EXPECT_EQ(c->c_owner, (object *)box);
    clock_free(c);
    object_free(box);     // only found the scheduler: leaves it alone
    object_free(patcher); // frees it
}

// object_alloc runs no C++ constructor, so the strings live in a vector on the test's stack and
// the object holds just a pointer. That pointer must be filled in before the first notification.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};
t_vek_err listener_notify(Listener *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(msg->name);
    return 0;
}
vekclass *listener_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("schedtest_listener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_addmethod(k, (method)listener_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
// A global, because the transport hook is a plain function pointer and a lambda can convert to one
// only if it captures nothing.
Box *g_transport;

TEST_F(SchedulerTest, StopForgetsClocksSoTheyReadUnsetAndResumeLetsThemBeSetAgain)
{
    g_transport = (Box *)object_alloc(box_class());
    std::vector<std::string> heard;
    Listener *l = (Listener *)object_alloc(listener_class());
    l->heard = &heard;
    // Attaching to the transport is what makes the listener hear the scheduler's stop and resume
    // messages, which are sent through that object.
    ASSERT_EQ(object_attach_byptr_register(l, g_transport, gensym("nobox")), 0);
    sched_set_globaltransportmethod([]() -> void * { return g_transport; });

    Recorder rec;
    Tagged a, b;
    clock_fset(tagged(a, rec, "a"), T(10));
    clock_fset(tagged(b, rec, "b"), T(20));
    PostCapture posts;
    sched_stop();
    sched_stop(); // only counts
    EXPECT_EQ(posts.count("Choose Resume to restart the scheduler."), 1u);
    EXPECT_TRUE(sched_isstopped());
    EXPECT_FALSE(clock_isset_nolock(a.clock)); // an owner testing "is set" re-arms
    EXPECT_FALSE(clock_isset_nolock(b.clock));
    // Setting a clock while stopped is accepted, but the next poll drops it instead of running it,
    // even though 40 is past its time.
    clock_fset(a.clock, T(30));
    poll_at(T(40)); // forgets what was set while stopped
    EXPECT_FALSE(clock_isset_nolock(a.clock));
    EXPECT_EQ(rec.size(), 0u);
    // One restart undoes both stops, and the listener hears one message for each change of state,
    // not one per call.
    sched_restart();
    clock_fset(a.clock, T(50));
    poll_at(T(50));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"a"});
    EXPECT_EQ(heard, (std::vector<std::string>{"schedsuspended", "schedresumed"}));

    // The hook returns g_transport, so it must be gone before that object is freed; a later stop
    // would otherwise notify freed memory.
    sched_set_globaltransportmethod(nullptr);
    object_free(l);
    object_free(g_transport);
    clock_free(a.clock);
    clock_free(b.clock);
}

struct Stopper {
    Recorder *rec;
    void *unused = nullptr; // task arguments are read as far as an object's validity word
    static void task(Stopper *s)
    {
        s->rec->add("stopper");
        sched_stop();
    }
};

TEST_F(SchedulerTest, ATaskThatStopsTheSchedulerEndsThePass)
{
    Recorder rec;
    Stopper st{&rec};
    _clock *c = clock_new(&st, (method)Stopper::task);
    Tagged b;
    // Both clocks are due at 10 and the stopper is set first, so it runs first. Its stop forgets b
    // in the middle of the pass, which must not go on to run it.
    clock_fset(c, T(10));
    clock_fset(tagged(b, rec, "b"), T(10));
    PostCapture posts;
    poll_at(T(10));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"stopper"});
    EXPECT_FALSE(clock_isset_nolock(b.clock));
    sched_restart();
    clock_free(c);
    clock_free(b.clock);
}

TEST_F(SchedulerTest, TimesShiftsAndThePollMarks)
{
    void *s = scheduler_new();
    scheduler_is_run_by_pluginterface(s); // its time is its own: reported as it is
    scheduler_settime(s, 77);
    double t;
    scheduler_gettime(s, &t);
    EXPECT_DOUBLE_EQ(t, 77);
    scheduler_setaudioschedulertime(s, 60);
    // Between begin and end this thread counts as being in the audio perform, so reading the time
    // gives the audio time, 60, instead of 77.
    systhread_inaudioperform_begin();
    scheduler_gettime(s, &t);
    systhread_inaudioperform_end();
    EXPECT_DOUBLE_EQ(t, 60);

    Recorder rec;
    Tagged a;
    tagged(a, rec, "a", s);
    clock_fset2(a.clock, T(100), 5);
    // A shift moves the scheduler's time and its pending clocks together: 77 becomes 127, logical
    // 100 becomes 150 and due 105 becomes 155. The distance from logical to due stays 5.
    scheduler_shift(s, 50);
    scheduler_gettime(s, &t);
    EXPECT_DOUBLE_EQ(t, 127);
    EXPECT_DOUBLE_EQ(a.clock->c_logical, T(150));
    EXPECT_DOUBLE_EQ(a.clock->c_due, T(155));
    scheduler_run(s, T(149));
    EXPECT_EQ(rec.size(), 0u);
    // Makes s the thread's current scheduler, so the checks below can see that a run restores it
    // and that freeing it falls back to the global one.
    scheduler_set(s);
    // The clock runs at 150 although its due time is 155, since the logical time decides.
    scheduler_run(s, T(150)); // on the main thread: not marked as the timer thread
    EXPECT_EQ(scheduler_get(), s);
    EXPECT_FALSE(systhread_istimerthread());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(150));
    object_free(s); // the thread's current scheduler: forgotten
    EXPECT_EQ(scheduler_get(), scheduler_getglobal());
    // The clock outlives its scheduler and can still be freed.
    clock_free(a.clock);

    // A null scheduler stands for the global one, whose time is kept in the takeover record.
    scheduler_settime(nullptr, T(5));
    EXPECT_DOUBLE_EQ(sched_gettakeover()->time, T(5));
    struct Probe {
        // Starts at -1 so that a task that did not run cannot pass for one that saw 0. The second
        // word is there for the same reason as in Stopper.
        long inpoll = -1;
        long unused = 0;
        static void task(Probe *p) { p->inpoll = sched_isinpoll(); }
    } probe;
    _clock *c = clock_new(&probe, (method)Probe::task);
    clock_fset(c, T(6));
    poll_at(T(6));
    EXPECT_EQ(probe.inpoll, 1);
    EXPECT_EQ(sched_isinpoll(), 0);
    clock_free(c);
}

TEST_F(SchedulerTest, FreeingASchedulerUnsetsItsClocksInTheGlobalList)
{
    void *s = scheduler_new();
    // Chained, so the clock set below sits in the global list and not in the scheduler's own, and
    // freeing the scheduler has to look for it there.
    scheduler_chaintoglobal(s, 1);
    Recorder rec;
    Tagged a;
    tagged(a, rec, "a", s);
    Tagged g;
    clock_fset(tagged(g, rec, "global"), T(10));
    clock_fset(a.clock, T(5));
    object_free(s);
    EXPECT_FALSE(clock_isset_nolock(a.clock));
    // Had the clock at 5 stayed in the list, this poll would run it first, for a scheduler that no
    // longer exists.
    poll_at(T(10));
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"global"});
    clock_free(a.clock);
    clock_free(g.clock);
}

TEST_F(SchedulerTest, DumpsListThePendingClocksAndQueueElements)
{
    Recorder rec;
    Tagged a;
    clock_fset2(tagged(a, rec, "a"), T(10), 2);
    // Neither an argument nor a task: the element is just listed and then freed, without being
    // run.
    qelem *q = qelem_new(nullptr, nullptr);
    qelem_set(q);
    PostCapture posts;
    sched_takedump();
    sched_printqueue();
    auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests for a prefix. The rest of the line is left open.
    EXPECT_EQ(lines[0].text.rfind("time ", 0), 0u);
    char want[64];
    // A clock's line gives its index, its due time (10 + 2) and then its logical time.
    snprintf(want, sizeof want, "  0: t %8.2f %8.2f", T(12), T(10));
    EXPECT_EQ(lines[1].text, want);
    EXPECT_EQ(lines[2].text.rfind("0: ", 0), 0u);
    qelem_free(q);
    clock_free(a.clock);
}

// ---- takeover ----

class TakeoverTest : public SchedFixture {
protected:
    void SetUp() override
    {
        SchedFixture::SetUp();
        // The timer's time and a steady clock are read together, so that TearDown can work out
        // what the timer would show had no test moved it.
        timer_before_ = systimer_gettime();
        started_ = std::chrono::steady_clock::now();
        rec_ = sched_gettakeover();
        saved_ = *rec_;
    }
    void TearDown() override
    {
        // Overdrive goes off first. Ending the takeover while it is still on could bring the timer
        // thread back, and the check below expects it stopped.
        sched_setoverdrive(0);
        sched_set_takeover(nullptr); // overdrive off: does not start the timer thread
        EXPECT_FALSE(systimer_isstarted());
        rec_->vectorsize = saved_.vectorsize;
        rec_->samplerate = saved_.samplerate;
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started_;
        // If the timer read 1000 in SetUp and 30 ms have passed since, it is set to 1030, whatever
        // the test did to it.
        systimer_settime(timer_before_ + elapsed.count()); // undo any re-basing
        SchedFixture::TearDown();
    }
    // One vector of the audio library: advance its time, run the action.
    static void vector(_schedtakeover *r, double time)
    {
        // The time must be written before the call, since the action polls at the time it finds in
        // the record.
        r->time = time;
        r->action();
    }
    _schedtakeover *rec_ = nullptr, saved_{};
    double timer_before_ = 0;
    std::chrono::steady_clock::time_point started_;
};

TEST_F(TakeoverTest, RecordLayoutAndTheSwitch)
{
    EXPECT_EQ(rec_->action, systimer_takeaction);
    EXPECT_EQ(rec_->settakeover, sched_set_takeover);
    EXPECT_EQ(*rec_->overdrive, 0);
    sched_setoverdrive(1);
    // The record holds a pointer to the switch, so a change shows through it without fetching the
    // record again.
    EXPECT_EQ(*rec_->overdrive, 1);
    const char *bytes = (const char *)rec_;
    double sr;
    // The sample rate must sit at byte 24, since code that shares the record by layout reads it
    // there. Copying the bytes avoids reading a double through a char pointer.
    memcpy(&sr, bytes + 24, 8);
    EXPECT_DOUBLE_EQ(sr, rec_->samplerate);
    // The argument works as a flag: non-null takes over, null gives back. Taking over starts the
    // record's time from the timer's.
    rec_->settakeover((void *)1);
    EXPECT_NEAR(rec_->time, systimer_gettime(), 1000);
}

TEST_F(TakeoverTest, AnAudioThreadPollsAtTheLibrarysTimeWithAVectorSizedSlop)
{
    Recorder rec;
    struct Marked {
        Recorder *rec;
        long timermark = -1, offsetknown = -1;
        static void task(Marked *m)
        {
            m->rec->add("marked");
            m->timermark = systhread_istimerthread();
            double off;
            m->offsetknown = scheduler_getaudiooffset(nullptr, &off);
        }
    } m{&rec};
    _clock *mc = clock_new(&m, (method)Marked::task);
    Tagged a, b;
    clock_fset(tagged(a, rec, "a"), T(100));
    clock_fset(tagged(b, rec, "b"), T(130));
    clock_fset(mc, T(135));

    rec_->action(); // overdrive off: the action does nothing
    sched_set_takeover((void *)1);
    // Now taken over but still without overdrive: the action must do nothing, although all three
    // clocks are due by 140. It needs both conditions.
    vector(rec_, T(140));
    EXPECT_EQ(rec.size(), 0u);

    sched_setoverdrive(1);
    rec_->vectorsize = 2048; // 46.4 ms at 44100 Hz
    rec_->samplerate = 44100;
    std::thread::id audio;
    // Run on a thread of its own so the test can check that the tasks ran there and that the
    // thread was marked as the timer thread meanwhile.
    on_other_thread([&] {
        audio = std::this_thread::get_id();
        vector(rec_, T(140));
    });
    ASSERT_EQ(rec.size(), 3u);
    // A clock that is late by no more than the slop sees its own logical time.
    EXPECT_DOUBLE_EQ(rec.runs()[0].time, T(100)); // 40 late, inside the vector slop
    EXPECT_DOUBLE_EQ(rec.runs()[1].time, T(130));
    EXPECT_EQ(rec.runs()[0].thread, audio);
    EXPECT_EQ(m.timermark, 1);
    EXPECT_EQ(m.offsetknown, 1);
    EXPECT_DOUBLE_EQ(rec_->time, T(140)); // put back after the poll
    EXPECT_NEAR(systimer_gettime(), T(140), 1000); // a jump of more than 100 ms re-based the timer

    rec_->vectorsize = 512; // 11.6 ms: the setting, 25, wins
    clock_fset(a.clock, T(200));
    on_other_thread([&] { vector(rec_, T(230)); });
    ASSERT_EQ(rec.size(), 4u);
    // 30 late is more than the slop of 25, so the task sees the poll's time, 230, and not its own
    // 200.
    EXPECT_DOUBLE_EQ(rec.runs()[3].time, T(230));
    clock_free(a.clock);
    clock_free(b.clock);
    clock_free(mc);
}

TEST_F(TakeoverTest, SmallJumpsDoNotRebaseAndIoVectorsRealignFromOneMillisecond)
{
    sched_setoverdrive(1);
    sched_set_takeover((void *)1);
    double now = systimer_gettime();
    // 50 ahead is under the 100 ms limit, so the timer is left alone. The check allows for 40 ms
    // of real time passing; a re-base would show at least 50.
    vector(rec_, now + 50);
    EXPECT_LT(systimer_gettime(), now + 40);
    // About 150 ahead is over the limit, so the timer jumps to the library's time.
    vector(rec_, now + 150);
    EXPECT_GE(systimer_gettime(), now + 149);
    // 5 ms would be ignored on the path above, but the start of an I/O vector realigns the timer
    // from 1 ms on.
    rec_->time = systimer_gettime() + 5;
    systimer_notifystartiovector();
    EXPECT_NEAR(systimer_gettime(), rec_->time, 1.0);
}

TEST_F(TakeoverTest, PreemptMovesThePollBetweenTheTimerThreadAndTheLibrary)
{
    sched_preempt(0, 1); // not taken over: nothing
    EXPECT_FALSE(systimer_isstarted());
    sched_set_takeover((void *)1);
    // The first argument set brings the timer thread back; the second set, as in the next call,
    // stops it.
    sched_preempt(1, 0); // overdrive going off: the timer thread takes over again
    EXPECT_TRUE(systimer_isstarted());
    // The same call did nothing before the takeover. It also leaves the timer thread stopped, as
    // TearDown expects.
    sched_preempt(0, 1);
    EXPECT_FALSE(systimer_isstarted());
    // When the poll goes back to the library, the record's time is taken from the timer again, so
    // time does not jump.
    EXPECT_NEAR(rec_->time, systimer_gettime(), 1000);
}

// ---- MIDI ----

struct MidiCall {
    std::string hook;
    // Just the raw hook is handed a kind; the other two record 0.
    long kind;
    t_atom_long state;
    std::vector<unsigned char> bytes;
    double time;
};
// The hooks are plain functions without a context argument for the test, so they share one global
// log, which also shows the order between them.
std::vector<MidiCall> g_midi;

void raw_hook(long kind, void *, t_atom_long state, _midiportinfo *, unsigned char *data, long length, double time)
{
    g_midi.push_back({"raw", kind, state, std::vector<unsigned char>(data, data + length), time});
}
// No length is passed here, so a single byte is recorded: the one data points at.
void std_hook(void *, t_atom_long state, _midiportinfo *, unsigned char *data, double time)
{
    g_midi.push_back({"std", 0, state, std::vector<unsigned char>(data, data + 1), time});
}
void map_hook(t_atom_long state, _midiportinfo *, unsigned char *data, double time)
{
    g_midi.push_back({"map", 0, state, std::vector<unsigned char>(data, data + 1), time});
}

class MidiTest : public SchedFixture {
protected:
    void SetUp() override
    {
        SchedFixture::SetUp();
        g_midi.clear();
        sched_set_midiin_sendinput_method(raw_hook);
        sched_set_stdin_sendinput_method(std_hook);
        sched_set_stdin_handlemapping_method(map_hook);
        // The port carries state from packet to packet, such as the sysex flag and the channel, so
        // each test starts with a zeroed one. The offset of 16 makes its effect on the channel
        // visible.
        port_ = _midiportinfo{};
        port_.p_offset = 16;
    }
    void TearDown() override
    {
        sched_set_midiin_sendinput_method(nullptr);
        sched_set_stdin_sendinput_method(nullptr);
        sched_set_stdin_handlemapping_method(nullptr);
        // The source hands out g_port, which points into this fixture, so it must be unset before
        // the fixture goes away.
        sched_set_midisource(nullptr, nullptr, nullptr, nullptr);
        SchedFixture::TearDown();
    }
    _midiportinfo port_;
};

TEST_F(MidiTest, DeliveryParsesStatusAndCallsTheHooksInOrder)
{
    unsigned char clockbyte[] = {0xF8};
    sched_midipacket_scheduler(&port_, clockbyte, 1, nullptr, T(1), 0);
    ASSERT_EQ(g_midi.size(), 1u); // real-time byte: the raw hook only
    EXPECT_EQ(g_midi[0].kind, 1);
    EXPECT_DOUBLE_EQ(G()->s_time, T(1)); // input objects see the packet's time

    g_midi.clear();
    unsigned char note[] = {0x93, 60, 100};
    // The extra argument, 1, turns the mapping on: the map hook is called between the raw and the
    // standard one. The plain call below leaves it out.
    sched_midipacket_scheduler_impl(&port_, note, 3, nullptr, 1, T(2), 0);
    ASSERT_EQ(g_midi.size(), 3u);
    EXPECT_EQ(g_midi[0].hook, "raw");
    EXPECT_EQ(g_midi[0].kind, 2);
    EXPECT_EQ(g_midi[0].bytes.size(), 3u);
    EXPECT_EQ(g_midi[1].hook, "map");
    EXPECT_EQ(g_midi[2].hook, "std");
    EXPECT_EQ(g_midi[2].state, 1);       // note-on
    EXPECT_EQ(g_midi[2].bytes[0], 60);   // past the status byte
    // The low half of the status byte 0x93 gives 3, so the channel is 19.
    EXPECT_EQ(port_.p_channel, 3 + 16);  // channel from 0, plus the port's offset
    EXPECT_DOUBLE_EQ(g_midi[2].time, T(2));

    g_midi.clear();
    // One sysex message split over two packets. The second begins with a data byte and no status,
    // so it can be read properly only because the port remembers that a message is open.
    unsigned char sysex1[] = {0xF0, 1, 2}, sysex2[] = {3, 0xF7};
    sched_midipacket_scheduler(&port_, sysex1, 3, nullptr, T(3), 0); // no mapping this time
    EXPECT_EQ(port_.p_insysex, 1);
    sched_midipacket_scheduler(&port_, sysex2, 2, nullptr, T(4), 0);
    EXPECT_EQ(port_.p_insysex, 0);
    std::vector<std::string> hooks;
    for (const MidiCall &c : g_midi)
        hooks.push_back(c.hook + std::to_string(c.kind));
    // Each of the two packets gives the same three calls: raw with kind 2, standard, then raw with
    // kind 3.
    EXPECT_EQ(hooks, (std::vector<std::string>{"raw2", "std0", "raw3", "raw2", "std0", "raw3"}));
    sched_midipacket_scheduler(nullptr, note, 3, nullptr, T(5), 0); // no port: nothing
    sched_midipacket_scheduler(&port_, note, 0, nullptr, T(5), 0);  // nothing to read
    EXPECT_EQ(g_midi.size(), 6u);
}

struct Packet {
    std::vector<unsigned char> bytes;
    double time;
};
std::deque<Packet> g_packets;
_midiportinfo *g_port;
long using_driver() { return 1; }
long has_packet() { return g_packets.empty() ? 0 : 1; }
// Fills the caller's packet from the queue; -1 means there was nothing to take and p is left
// untouched.
long take_packet(_midipacket *p)
{
    if (g_packets.empty())
        return -1;
    // Copied before the pop, which destroys the element that front() refers to.
    Packet k = g_packets.front();
    g_packets.pop_front();
    p->m_port = g_port;
    p->m_flags = 0;
    p->m_length = (t_atom_long)k.bytes.size();
    p->m_time = k.time;
    // Short data goes into the packet's own inline bytes, longer data into a block of its own. The
    // length must already be set, since it is the size of that block.
    p->m_data = k.bytes.size() <= MIDIPACKET_INLINE ? p->m_inline : (unsigned char *)sysmem_newptr(p->m_length);
    memcpy(p->m_data, k.bytes.data(), k.bytes.size());
    return 0;
}

// Clocks write into the same log as the MIDI hooks, so one vector shows how the poll mixes them.
void clock_mark(MidiCall *tag) { g_midi.push_back(*tag); }

TEST_F(MidiTest, ThePollInterleavesOnePacketAndOneClockPerRound)
{
    g_port = &port_;
    sched_set_midisource(using_driver, has_packet, take_packet, nullptr);
    // With the mapping and raw hooks off, each packet leaves exactly one entry, "std", and the
    // order is easy to read.
    sched_set_stdin_handlemapping_method(nullptr);
    sched_set_midiin_sendinput_method(nullptr);
    std::vector<unsigned char> big(40, 5); // past the inline bytes: a block the poll frees
    big[0] = 0x90;
    g_packets = {{{0x90, 1, 1}, T(990)}, {big, T(995)}, {{0x90, 3, 3}, T(-2000)}};
    MidiCall ta{"clock", 0, 0, {}, 0}, tb{"clock", 0, 0, {}, 0};
    _clock *a = clock_new(&ta, (method)clock_mark), *b = clock_new(&tb, (method)clock_mark);
    clock_fset(a, T(998));
    clock_fset(b, T(999));
    poll_at(T(1000));
    std::vector<std::string> order;
    for (const MidiCall &c : g_midi)
        order.push_back(c.hook);
    // Three packets against two clocks: the last round has no clock left. A poll that emptied the
    // packets first would give three "std" and then two "clock".
    EXPECT_EQ(order, (std::vector<std::string>{"std", "clock", "std", "clock", "std"}));
    ASSERT_EQ(g_midi.size(), 5u);
    EXPECT_DOUBLE_EQ(g_midi[0].time, T(990));
    EXPECT_DOUBLE_EQ(g_midi[2].time, T(995));
    // Stamps of 990 and 995 are 10 and 5 ms behind the poll, so those packets keep their own
    // times.
    EXPECT_DOUBLE_EQ(g_midi[4].time, T(1000)); // stamped over 1000 ms before the poll: the poll's time
    EXPECT_TRUE(g_packets.empty());
    clock_free(a);
    clock_free(b);
}

} // namespace
