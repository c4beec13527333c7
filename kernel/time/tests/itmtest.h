// Test helpers for transports and time objects: running code inside a
// scheduler task at an exact scheduler time, a fresh transport per test, a
// listener that records notifications, and transport events that record
// where and when they ran.
#pragma once
#include "tests/support/sched.h"

#include <functional>
#include <string>
#include <vector>

namespace itmtest {

using schedtest::poll_at;

// Runs fn as a clock task at scheduler time t (so the scheduler's time is
// exactly t inside it), together with every other clock due by then.
inline void run_at(double t, const std::function<void()> &fn)
{
    struct arg {
        void *pad[2] = {nullptr, nullptr}; // not an object: the clock gets no owner
        const std::function<void()> *fn;
    } a;
    a.fn = &fn;
    _clock *c = clock_new_withscheduler(&a, (method)+[](arg *x) { (*x->fn)(); }, scheduler_getglobal());
    clock_fset(c, t);
    poll_at(t);
    clock_free(c);
}

// Notifications an object received, by message name.
struct Listener {
    object ob;
    std::vector<std::string> *msgs;
    std::vector<void *> *senders;

    static vekclass *cls()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("itmtest_listener", nullptr, (method)+[](Listener *x) {
                delete x->msgs;
                delete x->senders;
            }, sizeof(Listener), nullptr, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Listener *x, symbol *, symbol *msg, void *sender, void *) {
                x->msgs->push_back(msg->name);
                x->senders->push_back(sender);
            }, "notify", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
    static Listener *make(void *server)
    {
        Listener *x = (Listener *)object_alloc(cls());
        x->msgs = new std::vector<std::string>;
        x->senders = new std::vector<void *>;
        object_attach_byptr(x, server);
        return x;
    }
    size_t count(const std::string &m) const
    {
        size_t n = 0;
        for (auto &s : *msgs)
            n += s == m;
        return n;
    }
};

// One run of an event: its tag, the transport position and scheduler time it saw.
struct EventRun {
    std::string tag;
    double ticks, time;
};

struct Event {
    std::string tag;
    _itm *t = nullptr;
    std::vector<EventRun> *log = nullptr;
    std::function<void()> then;   // extra work inside the task
    _itmclock *e = nullptr;

    static void task(void *, void *, Event *x)
    {
        x->log->push_back({x->tag, itm_getticks(x->t), clock_returntime()});
        if (x->then)
            x->then();
    }
    void make(_itm *transport, std::vector<EventRun> *runs, const std::string &name, bool permanent = false)
    {
        t = transport;
        log = runs;
        tag = name;
        e = itmclock_new(nullptr, this, (method)task, nullptr, permanent);
    }
    ~Event()
    {
        if (e)
            object_free(e);
    }
};

inline std::vector<std::string> tags(const std::vector<EventRun> &runs)
{
    std::vector<std::string> v;
    for (auto &r : runs)
        v.push_back(r.tag);
    return v;
}

// A scheduler fixture with a private transport, freed (with its clocks) at the end.
class TransportFixture : public schedtest::SchedFixture {
protected:
    void SetUp() override
    {
        SchedFixture::SetUp();
        itm_initclass();
        t = itm_new(symbol_unique(), nullptr, nullptr);
        itm_reference(t);
    }
    void TearDown() override
    {
        itm_dereference(t);
        SchedFixture::TearDown();
    }
    _itm *t = nullptr;
};

} // namespace itmtest
