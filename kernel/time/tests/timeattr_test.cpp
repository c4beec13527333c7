// Time objects and time attributes: values in any unit, scheduling on a
// clock or a transport, quantisation, limited scheduling, signatures and
// the positive minimum.
#include "kernel/time/tests/itmtest.h"

#include <string>
#include <vector>

using namespace itmtest;

namespace {

// A minimal object carrying time attributes. The names given to time_new in make() must match
// those given to class_time_addattr in cls(), since that is how an attribute finds its time
// object.
struct Owner {
    object ob;
    _timeobject *interval;   /* task runs through time_tick */
    _timeobject *quantize;
    _timeobject *sampled;
    double listened;
    std::vector<double> *runs;

    // Logs scheduler time, which the tests compare with T(ms) to pin the exact moment of a run.
    static void task(Owner *x, long, _timeobject *) { x->runs->push_back(clock_returntime()); }

    static vekclass *cls()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("timetest_owner", nullptr, (method)+[](Owner *x) {
                // The owner frees its time objects itself. One test sets quantize to null after
                // freeing it, so a null can arrive here.
                object_free(x->interval);
                object_free(x->quantize);
                object_free(x->sampled);
                delete x->runs;
            }, sizeof(Owner), nullptr, ATOM_CANT, 0);
            // No other line adds the transport and lookahead attributes that the tests use; they
            // come with these time attribute calls.
            class_time_addattr(k, "interval", "Interval", TIME_FLAG_TRANSPORT | TIME_FLAG_TASKSELF | TIME_FLAG_LOOKAHEAD);
            class_time_addattr(k, "quantize", "Quantize", 0);
            class_time_addattr(k, "sampled", "Sampled", TIME_FLAG_SAMPLEDEFAULT);
            class_addattr(k, attr_offset_new("listened", gensym("float64"), 0, nullptr, nullptr,
                                             (long)offsetof(Owner, listened)));
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    static Owner *make(long flags, _itm *t)
    {
        Owner *x = (Owner *)object_alloc(cls());
        // Created before the time objects, because task writes through it as soon as anything is
        // scheduled.
        x->runs = new std::vector<double>;
        // The test's own flags are added to the two used throughout: run on a clock, and pass the
        // time object to the task.
        x->interval = time_new(x, gensym("interval"), (method)task, flags | TIME_FLAG_USECLOCK | TIME_FLAG_TASKSELF);
        x->quantize = time_new(x, gensym("quantize"), nullptr, 0);
        x->sampled = time_new(x, gensym("sampled"), nullptr, 0);
        // Without a transport the owner keeps whatever the time objects chose on creation.
        if (t)
            object_attr_setsym(x, gensym("transport"), itm_getname(t));
        return x;
    }
};

// Goes through the attribute as a user's setting would, so parsing, refusal of bad values and
// rescheduling are all covered.
void set(void *o, const char *attr, const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    object_attr_setvalueof(o, gensym(attr), ac, av);
    sysmem_freeptr(av);
}

// Reads the attribute back as text, unit included. Both the atoms and the text are allocated for
// the caller and released here; a null text becomes an empty string.
std::string get(void *o, const char *attr)
{
    long ac = 0, size = 0;
    atom *av = nullptr;
    char *text = nullptr;
    object_attr_getvalueof(o, gensym(attr), &ac, &av);
    atom_gettext(ac, av, &size, &text, 0);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    return s;
}

class TimeAttrTest : public TransportFixture {
protected:
    void TearDown() override
    {
        // The owner goes first, while the transport its time objects are attached to still exists.
        if (owner)
            object_free(owner);
        TransportFixture::TearDown();
    }
    Owner *owner = nullptr;
};

TEST_F(TimeAttrTest, FixedAndTempoRelativeValues)
{
    owner = Owner::make(0, t);
    EXPECT_EQ(time_getitm(owner->interval), t) << "the transport attribute moved the owner to our transport";
    EXPECT_EQ(object_attr_getsym(owner, gensym("transport")), itm_getname(t));

    set(owner, "interval", "500");
    EXPECT_TRUE(time_isfixedunit(owner->interval));
    EXPECT_EQ(time_getms(owner->interval), 500);
    EXPECT_EQ(get(owner, "interval"), "500. ms");
    time_enable_attributes(owner->interval);
    // A value in milliseconds does not depend on tempo, so quantize and transport have no meaning
    // for it and are disabled; the switch to 4n below enables quantize again.
    EXPECT_TRUE(object_attr_getdisabled(owner, gensym("quantize")));
    EXPECT_TRUE(object_attr_getdisabled(owner, gensym("transport")));

    set(owner, "interval", "4n");
    EXPECT_FALSE(time_isfixedunit(owner->interval));
    // A quarter note is 480 ticks, and at the 120 beats a minute these numbers imply it lasts
    // 60000 / 120 = 500 ms.
    EXPECT_EQ(time_getticks(owner->interval), 480);
    EXPECT_EQ(time_getms(owner->interval), 500);
    EXPECT_EQ(get(owner, "interval"), "4n notevalues");
    time_enable_attributes(owner->interval);
    EXPECT_FALSE(object_attr_getdisabled(owner, gensym("quantize")));

    set(owner, "interval", "zzz");
    EXPECT_EQ(get(owner, "interval"), "4n notevalues") << "a value that does not parse is refused";

    set(owner, "sampled", "44100");
    // A bare number takes the default unit, which for this attribute is samples: 44100 of them
    // make one second at a rate of 44100.
    EXPECT_EQ(owner->sampled->t_unit, gensym("samples"));
    EXPECT_DOUBLE_EQ(time_getms(owner->sampled), 1000);

    // Set on the owner but stored in its interval object.
    object_attr_setfloat(owner, gensym("lookahead"), 12.5);
    EXPECT_EQ(owner->interval->t_lookahead, 12.5);
    EXPECT_EQ(object_attr_getfloat(owner, gensym("lookahead")), 12.5);
}

TEST_F(TimeAttrTest, SchedulesOnItsClockOrItsTransport)
{
    owner = Owner::make(0, t);
    set(owner, "interval", "500");
    run_at(T(0), [&] { time_schedule(owner->interval, nullptr); });
    // One millisecond early, to show that the run at 500 is neither rounded nor hurried.
    poll_at(T(499));
    EXPECT_TRUE(owner->runs->empty());
    poll_at(T(500));
    ASSERT_EQ(owner->runs->size(), 1u);
    EXPECT_EQ((*owner->runs)[0], T(500));

    set(owner, "interval", "4n");
    // This time the wait is counted in ticks on the transport, which has to be running; 480 ticks
    // from T(1000) end at T(1500).
    run_at(T(1000), [&] {
        itm_resume(t);
        time_schedule(owner->interval, nullptr);
    });
    poll_at(T(1499));
    EXPECT_EQ(owner->runs->size(), 1u);
    poll_at(T(1500));
    ASSERT_EQ(owner->runs->size(), 2u);
    EXPECT_EQ((*owner->runs)[1], T(1500));

    run_at(T(1600), [&] {
        time_schedule(owner->interval, nullptr);
        time_stop(owner->interval);
        itm_pause(t);
    });
    // A stopped event belongs to no transport, so a null here means it was taken off the queue and
    // not just silenced.
    EXPECT_EQ(owner->interval->t_event->e_transport, nullptr);
}

TEST_F(TimeAttrTest, Quantisation)
{
    owner = Owner::make(0, t);
    set(owner, "quantize", "480 ticks");
    itm_seek(t, 0, 1000);
    set(owner, "interval", "0 ticks");
    time_now(owner->interval, owner->quantize);
    // With no delay the position is 1000, and the next multiple of 480 still ahead is 3 * 480 =
    // 1440.
    EXPECT_EQ(owner->interval->t_event->e_time, 1440);
    EXPECT_EQ(owner->interval->t_event->e_quantum, 480);
    set(owner, "interval", "960 ticks");
    time_schedule(owner->interval, owner->quantize);
    // 1000 + 960 = 1960, which the grid of 480 brings to 4 * 480 = 1920.
    EXPECT_EQ(owner->interval->t_event->e_time, 1920);
    // The quantised delay is relative to the current position: 1920 - 1000 = 920.
    EXPECT_EQ(time_calcquantize(owner->interval, t, owner->quantize), 920);
    // The transport never ran, so the event would still be waiting; both it and the transport's
    // clock are cleared before the tear-down.
    time_stop(owner->interval);
    clock_unset(t->t_oneshotclock);
}

TEST_F(TimeAttrTest, LimitedSchedulingCallsOncePerInterval)
{
    owner = Owner::make(0, t);
    set(owner, "interval", "100");
    run_at(T(0), [&] { time_schedule_limit(owner->interval, nullptr); });
    EXPECT_EQ(owner->runs->size(), 1u) << "the first call runs at once";
    // This call and the next fall within the same 100 ms, so they merge into a single run when it
    // ends.
    run_at(T(10), [&] { time_schedule_limit(owner->interval, nullptr); });
    run_at(T(20), [&] { time_schedule_limit(owner->interval, nullptr); });
    EXPECT_EQ(owner->runs->size(), 1u);
    poll_at(T(99));
    EXPECT_EQ(owner->runs->size(), 1u);
    poll_at(T(100));
    ASSERT_EQ(owner->runs->size(), 2u) << "the waiting call comes when the interval has passed, once";
    EXPECT_EQ((*owner->runs)[1], T(100));
    // Counted from the deferred run at 100, the interval lasts until 200, so a call at 150 has to
    // wait.
    run_at(T(150), [&] { time_schedule_limit(owner->interval, nullptr); });
    EXPECT_EQ(owner->runs->size(), 2u) << "the next interval started at the deferred call";
    poll_at(T(200));
    EXPECT_EQ(owner->runs->size(), 3u);
}

TEST_F(TimeAttrTest, BarsBeatsUnitsFollowASignatureChange)
{
    owner = Owner::make(TIME_FLAG_POSITION | TIME_FLAG_PERMANENT, t);
    set(owner, "interval", "2.1.0");
    // Bar 2, beat 1 lies one full bar from the start: 4 beats of 480 ticks make 1920. Under 3/4
    // the same place is 3 * 480 = 1440.
    EXPECT_EQ(time_getticks(owner->interval), 1920);
    ASSERT_EQ(owner->interval->t_event->e_transport, t);
    EXPECT_EQ(owner->interval->t_event->e_time, 1920) << "a permanent value is scheduled when set";
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(owner->interval->t_ticks, 1440);
    EXPECT_EQ(owner->interval->t_event->e_time, 1440) << "and rescheduled at its bar under the new signature";
    EXPECT_EQ(get(owner, "interval"), "2 1 0 bbu");
    // A permanent event stays scheduled until told otherwise, so it and the clock that serves it
    // are stopped by hand.
    time_stop(owner->interval);
    clock_unset(t->t_permclock);
}

TEST_F(TimeAttrTest, PositiveMinimum)
{
    owner = Owner::make(TIME_FLAG_POSITIVE, t);
    _timeobject *x = owner->interval;
    atom a;
    atom_setlong(&a, 100);
    // The minimum is an attribute of the time object itself, not of its owner.
    EXPECT_EQ(object_attr_setvalueof(x, gensym("positiveminimum"), 1, &a), 0);
    set(owner, "interval", "150");
    EXPECT_EQ(time_getms(x), 150);
    set(owner, "interval", "50");
    EXPECT_EQ(time_getms(x), 150) << "below the minimum: ignored";
    set(owner, "interval", "-5");
    EXPECT_EQ(time_getms(x), 150);
    // A minimum of 0 lifts the limit, so the 50 refused above is now accepted.
    atom_setlong(&a, 0);
    object_attr_setvalueof(x, gensym("positiveminimum"), 1, &a);
    set(owner, "interval", "50");
    EXPECT_EQ(time_getms(x), 50) << "the minimum was removed";

    Owner *plain = Owner::make(0, t);
    atom_setlong(&a, 100);
    EXPECT_NE(object_attr_setvalueof(plain->interval, gensym("positiveminimum"), 1, &a), 0)
        << "only a positive time object has a minimum";
    object_free(plain);
}

TEST_F(TimeAttrTest, ListenPhaseAndFree)
{
    owner = Owner::make(0, t);
    set(owner, "interval", "4n");
    time_listen(owner->interval, gensym("listened"));
    // Listening writes the value at once, without waiting for a change: 4n is 500 ms at this tempo
    // and becomes 1000 when the tempo is halved.
    EXPECT_EQ(owner->listened, 500);
    object_attr_setfloat(t, gensym("tempo"), 60);
    EXPECT_EQ(owner->listened, 1000) << "a tempo change keeps the listened attribute current";

    object_attr_setfloat(t, gensym("tempo"), 120);
    // Position 240 is halfway through the 480 ticks of a quarter note, hence the phase of 0.5.
    itm_seek(t, 0, 240);
    double phase = -1, slope = -1, position = -1;
    time_getphase(owner->interval, &phase, &slope, &position);
    EXPECT_EQ(phase, 0.5);
    EXPECT_EQ(position, 240);
    EXPECT_EQ(slope, 0) << "stopped";
    run_at(T(0), [&] { itm_resume(t); });
    run_at(T(1), [&] {
        time_getphase(owner->interval, &phase, &slope, nullptr);
        // The interval lasts 500 ms, or 22050 samples at 44100 a second, and the phase goes from 0
        // to 1 over that span. A null may be passed for a result that is not wanted.
        EXPECT_DOUBLE_EQ(slope, 1.0 / 22050) << "the phase step of one sample";
        itm_pause(t);
    });

    object_free(owner->quantize);
    // Cleared so that the owner's free method does not free the same object again.
    owner->quantize = nullptr;
    // Freeing a time object must also remove it from the lookup by name, without disturbing the
    // others of the same owner.
    EXPECT_EQ(time_getnamed(owner, gensym("quantize")), nullptr);
    EXPECT_EQ(time_getnamed(owner, gensym("interval")), owner->interval);
}

} // namespace
