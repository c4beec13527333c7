// setclock: a named time base driven by messages, by a multiple of
// scheduler time or by interpolation, with clocks scheduled on it by name;
// and the table accessors.
#include "kernel/time/tests/itmtest.h"
#include "tests/support/posts.h"

#include <string>
#include <vector>

using namespace itmtest;

namespace {

// Builds a setclock from box text. atom_setparse allocates the atom array, so it is released once
// the constructor has read it. Class init is repeated on each call, which lets a test start here
// without any set-up of its own. The caller owns the result and ends it with object_free.
_setclock *make(const char *args)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, args);
    setclock_initclass();
    void *x = object_new_typed(gensym("box"), gensym("setclock"), ac, av);
    sysmem_freeptr(av);
    return (_setclock *)x;
}

// Goes through typedmess with a single float, so a test exercises the message binding and not just
// the C function behind it.
void send(void *x, const char *sel, double v)
{
    atom a;
    atom_setfloat(&a, v);
    typedmess(x, gensym(sel), 1, &a);
}

// A clock that records the setclock time it ran at.
struct Probe {
    void *pad[2] = {nullptr, nullptr};
    _setclock *sc = nullptr;
    std::vector<double> *seen = nullptr;
    _clock *c = nullptr;
    // Logs s_time at the moment the clock fires. A message that jumps from 0 to 1000 must
    // therefore show 100, 200 and 300 here, not 1000 three times.
    static void task(Probe *p) { p->seen->push_back(p->sc->s_time); }
    // The clock starts out on the global scheduler and only reaches the setclock through a later
    // setclock_fdelay. It keeps this pointer as its owner, so a Probe must stay at the same
    // address after make.
    void make(_setclock *s, std::vector<double> *log)
    {
        sc = s;
        seen = log;
        c = clock_new_withscheduler(this, (method)task, scheduler_getglobal());
    }
    // Probes are locals, so this often runs after the test has freed the setclock. It touches the
    // clock alone and never sc, which may dangle by then.
    ~Probe()
    {
        if (c)
            clock_free(c);
    }
};

// Records the floats that reach it.
struct Receiver {
    object ob;
    // Held by pointer because object_alloc runs no C++ constructor. make() creates the vector and
    // the class's free method deletes it.
    std::vector<double> *got;
    static Receiver *make()
    {
        // The static local registers the class once, however many receivers are made. The unary
        // plus turns a lambda without captures into a plain function pointer, which can then be
        // cast to method.
        static vekclass *c = [] {
            vekclass *k = class_new("setclocktest_receiver", nullptr, (method)+[](Receiver *x) { delete x->got; },
                                    sizeof(Receiver), nullptr, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Receiver *x, double f) { x->got->push_back(f); }, "float", ATOM_FLOAT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        Receiver *x = (Receiver *)object_alloc(c);
        x->got = new std::vector<double>;
        return x;
    }
};

class SetclockTest : public schedtest::SchedFixture {
protected:
    // A setclock occupies its symbol's thing, and symbols outlive a test, so a unique suffix keeps
    // one test from finding the name of another in use.
    symbol *name(const char *base)
    {
        std::string s = std::string(base) + symbol_unique()->name;
        return gensym(s.c_str());
    }
};

TEST_F(SetclockTest, PassModeRunsDueClocksInTimeOrder)
{
    symbol *n = name("pass");
    _setclock *x = make(n->name);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(n->thing, x);
    EXPECT_EQ(setclock_fromname(n), x);
    std::vector<double> seen;
    Probe a, b, c, late;
    a.make(x, &seen);
    b.make(x, &seen);
    c.make(x, &seen);
    late.make(x, &seen);
    // Set out of order on purpose: 300, 100, 200 and 1500, all counted from setclock time 0. A
    // jump to 1000 must run the first three sorted by time and leave the fourth waiting.
    setclock_fdelay(x, a.c, 300);
    setclock_fdelay(x, b.c, 100);
    setclock_delay(x, c.c, 200);
    setclock_fdelay(x, late.c, 1500);
    EXPECT_TRUE(clock_isset_nolock(a.c));
    send(x, "float", 1000);
    EXPECT_EQ(seen, (std::vector<double>{100, 200, 300})) << "each sees its own time";
    EXPECT_EQ(setclock_fgettime(x), 1000);
    EXPECT_FALSE(clock_isset_nolock(a.c));
    EXPECT_TRUE(clock_isset_nolock(late.c));
    // The other three clocks left the list when they fired, so removing this last one must leave
    // s_clocks null.
    clock_unset(late.c);
    EXPECT_EQ(x->s_clocks, nullptr) << "clock_unset takes it off the setclock";
    setclock_fdelay(x, late.c, 10);
    clock_fdelay(late.c, 5); /* moved to the scheduler */
    EXPECT_EQ(x->s_clocks, nullptr);
    clock_unset(late.c);
    object_free(x);
    EXPECT_EQ(n->thing, nullptr);
}

TEST_F(SetclockTest, SetAndAddAndTheInterval)
{
    _setclock *p = make(name("p")->name);
    send(p, "set", 10);
    EXPECT_EQ(setclock_fgettime(p), 10);
    // In add mode a float is an increment: 7 and 7 give 14, where the plain setclock above simply
    // takes the value it is sent.
    _setclock *add = make((std::string(name("a")->name) + " add").c_str());
    send(add, "float", 7);
    send(add, "float", 7);
    EXPECT_EQ(setclock_fgettime(add), 14);
    // The interval is clamped at both ends: 0 is raised to 0.001 and 100000 is lowered to 50000.
    send(p, "ft1", 0);
    EXPECT_EQ(p->s_interval, 0.001);
    send(p, "ft1", 100000);
    EXPECT_EQ(p->s_interval, 50000);
    // A null setclock stands for the scheduler itself; the long version drops the fraction of the
    // time.
    EXPECT_EQ(setclock_gettime(nullptr), (long)clock_returntime());
    object_free(p);
    object_free(add);
}

TEST_F(SetclockTest, MulFollowsAMultipleOfSchedulerTime)
{
    _setclock *x = nullptr;
    symbol *n = name("mul");
    // Created inside run_at so that its updates are counted from T(0) and fall on the polled
    // times.
    run_at(T(0), [&] { x = make((std::string(n->name) + " mul 2").c_str()); });
    ASSERT_NE(x, nullptr);
    // Read rather than assumed, since the checks below compare differences and do not depend on
    // the starting value.
    double t0 = setclock_fgettime(x);
    poll_at(T(5));
    double t5 = setclock_fgettime(x);
    poll_at(T(10));
    double t10 = setclock_fgettime(x);
    EXPECT_DOUBLE_EQ(t5 - t0, 2.5);
    EXPECT_DOUBLE_EQ(t10 - t5, 2.5) << "2.5 ms per 5 ms";
    // Only 1 ms has passed since the last poll, yet the total gain is 12.5: the 10 from the
    // message plus one full step of 2.5.
    run_at(T(11), [&] { send(x, "set", 10); });
    EXPECT_DOUBLE_EQ(setclock_fgettime(x) - t10, 10 + 2.5) << "set adds, and the tick it causes moves one step";
    object_free(x);
}

TEST_F(SetclockTest, ExtMovesFarClocks)
{
    _setclock *x = nullptr;
    run_at(T(0), [&] { x = make((std::string(name("ext")->name) + " ext").c_str()); });
    std::vector<double> seen;
    Probe a;
    a.make(x, &seen);
    setclock_fdelay(x, a.c, 5000);
    EXPECT_EQ(setclock_fgettime(x), 0) << "an ext setclock reads 0";
    run_at(T(1), [&] { send(x, "set", 1000); });
    // The probe sees -1000 while it runs, although an ordinary read of the setclock gave 0. The
    // sign matters as much as the early run: the clock was 5000 away and no 5000 ms passed.
    EXPECT_EQ(seen, (std::vector<double>{-1000})) << "the clock moved to the difference and ran";
    object_free(x);
}

TEST_F(SetclockTest, InterpStopsShortOfTheStep)
{
    // Each float here is a step to be spread over time, so the second 100 takes the setclock from
    // 100 towards 200.
    _setclock *x = make((std::string(name("interp")->name) + " interp").c_str());
    run_at(T(0), [&] { send(x, "float", 100); });
    run_at(T(100), [&] { send(x, "float", 100); });
    for (double ms = 105; ms <= 150; ms += 5)
        poll_at(T(ms));
    // 155 is 100 plus eleven steps of 5, which is one more than the ten polls in the loop.
    EXPECT_DOUBLE_EQ(x->s_time, 155) << "5 ms a tick: the step's 100 over the 100 ms since the last input";
    for (double ms = 155; ms <= 300; ms += 5)
        poll_at(T(ms));
    // Thirty more steps of 5 would reach 305 if nothing held them back; the time stays at 199
    // until another input extends the target of 200.
    EXPECT_DOUBLE_EQ(x->s_time, 199) << "1 ms short of the end of the step";
    object_free(x);
}

TEST_F(SetclockTest, FollowersForwardAndInherit)
{
    symbol *n = name("f");
    _setclock *primary = make(n->name);
    // The first setclock made with a name becomes the primary, and these two attach to it in order
    // of creation.
    _setclock *older = make(n->name), *newer = make(n->name);
    EXPECT_EQ(older->s_primary, primary);
    send(newer, "float", 42);
    EXPECT_EQ(primary->s_time, 42) << "a follower's message acts on the primary";
    Receiver *r = Receiver::make();
    // The receiver hangs on one follower while the value was sent through the other, so 42 can
    // only arrive by way of the shared primary.
    outlet_add(older->s_ob.o_outlet, r);
    typedmess(older, gensym("bang"), 0, nullptr);
    EXPECT_EQ(*r->got, (std::vector<double>{42})) << "bang sends the primary's time from the follower";
    object_free(primary);
    EXPECT_EQ(n->thing, newer) << "the more recent follower takes over";
    EXPECT_EQ(newer->s_primary, nullptr);
    EXPECT_EQ(older->s_primary, newer);
    // Freed while still a follower, so the name has to stay with newer until that one goes too.
    object_free(older);
    object_free(newer);
    EXPECT_EQ(n->thing, nullptr);
    // Freed after the setclock whose outlet points at it.
    object_free(r);
}

TEST_F(SetclockTest, AMasterDrivesUpdatesUntilItIsFreed)
{
    symbol *m = name("master");
    _setclock *master = make(m->name), *slave = nullptr;
    run_at(T(0), [&] { slave = make((std::string(name("slave")->name) + " mul").c_str()); });
    atom a;
    atom_setsym(&a, m);
    typedmess(slave, gensym("clock"), 1, &a);
    // With no other clocks on the master, the slave's update clock is the head of its list.
    EXPECT_EQ(master->s_clocks, slave->s_clock) << "its updates now ride on the master's time";
    double before = slave->s_time;
    send(master, "float", 12);
    // The gain is 15 and not 12, because each update adds a whole interval of 5 whatever the
    // remainder of the master's time.
    EXPECT_DOUBLE_EQ(slave->s_time, before + 5 * 3) << "one update per interval of master time (0, 5, 10)";
    object_free(master);
    EXPECT_EQ(slave->s_master, nullptr);
    // The update clock is left unset instead of falling back to the scheduler, so a slave without
    // its master stands still.
    EXPECT_FALSE(clock_isset_nolock(slave->s_clock));
    object_free(slave);
}

TEST_F(SetclockTest, ErrorsAndDiagnostics)
{
    PostCapture posts;
    atom one;
    // A number where the name belongs makes the constructor return null; the other mistakes below
    // still yield an object.
    atom_setlong(&one, 1);
    setclock_initclass();
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("setclock"), 1, &one), nullptr);
    EXPECT_TRUE(posts.contains("setclock: bad arguments"));

    symbol *taken = name("taken");
    Receiver *r = Receiver::make();
    // Occupies the name with an object of another class, which the setclock must neither replace
    // nor follow.
    taken->thing = r;
    _setclock *inert = make(taken->name);
    EXPECT_TRUE(posts.contains(std::string(taken->name) + " in use"));
    send(inert, "float", 5);
    EXPECT_EQ(inert->s_time, 0) << "an inert setclock ignores time messages";
    // Cleared by hand so the symbol keeps no pointer to the receiver, which is freed at the end.
    taken->thing = nullptr;

    _setclock *bogus = make((std::string(name("b")->name) + " bogus").c_str());
    EXPECT_TRUE(posts.contains("setclock: no mode bogus"));
    EXPECT_EQ(bogus->s_mode, SETCLOCK_NONE);

    symbol *n = name("d");
    _setclock *x = make(n->name);
    typedmess(x, gensym("clock"), 0, nullptr);
    atom a;
    atom_setsym(&a, gensym("nosuchsetclock"));
    typedmess(x, gensym("clock"), 1, &a);
    EXPECT_TRUE(posts.contains("nosuchsetclock not a setclock"));
    std::vector<double> seen;
    Probe p;
    p.make(x, &seen);
    setclock_fdelay(x, p.c, 3);
    // Drops the error posts collected so far, so the count of two covers only the heading and one
    // line for the one waiting clock.
    posts.clear();
    object_method(x, gensym("dblclick"));
    ASSERT_EQ(posts.lines().size(), 2u);
    EXPECT_EQ(posts.lines()[0].text, std::string("setclock ") + n->name + " at 0.0000:");
    // rfind with position 0 tests for a prefix; what follows "fun" is left unchecked.
    EXPECT_EQ(posts.lines()[1].text.rfind(" 0 time 3.0000 fun ", 0), 0u);
    char hint[512];
    object_method(x, gensym("assist"), nullptr, (void *)1, (void *)1, hint);
    EXPECT_STREQ(hint, " Time Update Interval");
    object_free(x);
    EXPECT_FALSE(clock_isset_nolock(p.c)) << "freeing the setclock detaches its clocks";
    object_free(inert);
    object_free(bogus);
    object_free(r);
}

TEST_F(SetclockTest, TimeObjectsScheduleOnANamedSetclock)
{
    itm_initclass();
    symbol *n = name("tsc");
    _setclock *x = make(n->name);
    Receiver *owner = Receiver::make();
    // Static because a lambda without captures cannot reach an ordinary local. It is reset here in
    // case the test is repeated in one process.
    static int ran;
    ran = 0;
    _timeobject *t = time_new(owner, gensym("delay"), (method)+[](void *) { ran++; }, TIME_FLAG_USECLOCK);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, "100");
    time_setvalue(t, nullptr, ac, av);
    sysmem_freeptr(av);
    time_setclock(t, n);
    time_schedule(t, nullptr);
    EXPECT_EQ(x->s_clocks, t->t_clock);
    // One short of the 100 delay, to show that the object waits for setclock time and not for
    // scheduler time.
    send(x, "float", 99);
    EXPECT_EQ(ran, 0);
    send(x, "float", 100);
    EXPECT_EQ(ran, 1);
    time_schedule(t, nullptr); /* at 200 on the setclock */
    send(x, "float", 150);
    time_setclock(t, gensym("")); /* the remaining 50 ms move to the scheduler */
    EXPECT_EQ(x->s_clocks, nullptr);
    EXPECT_TRUE(clock_isset_nolock(t->t_clock));
    time_stop(t);
    object_free(t);
    object_free(owner);
    object_free(x);
}

// A stand-in for the outside table class.
struct Table {
    object ob;
    long values[3];
    // The handle given out is the address of this field, so one dereference yields the array and
    // ptr must be set before table_get is used.
    long *ptr;
    static vekclass *cls()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("tabledata", nullptr, nullptr, sizeof(Table), nullptr, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Table *x, long ***h) { *h = &x->ptr; }, "gettabhandle", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Table *, long *n) { *n = 3; }, "getsize", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
};

TEST_F(SetclockTest, TableAccess)
{
    symbol *n = name("table");
    long **h = nullptr, size = 0;
    // Nothing is bound to the name yet, so both accessors must report -1.
    EXPECT_EQ(table_get(n, &h, &size), -1);
    EXPECT_EQ(table_dirty(n), -1);
    Table *tab = (Table *)object_alloc(Table::cls());
    tab->ptr = tab->values;
    n->thing = tab;
    object_register(gensym("nobox"), symbol_unique(), tab); /* so that it can have clients */
    Listener *l = Listener::make(tab);
    EXPECT_EQ(table_get(n, &h, &size), 0);
    EXPECT_EQ(*h, tab->values);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(table_dirty(n), 0);
    EXPECT_EQ(l->count("modified"), 1u);
    EXPECT_EQ(tabfromhandle(h), nullptr);
    n->thing = nullptr;
    object_free(l);
    object_free(tab);
}

} // namespace
