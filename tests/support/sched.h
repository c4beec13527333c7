// Test helpers for the timing tests: explicit poll times, a record of task
// runs, and a fixture that leaves the scheduler as it found it.
//
// Every test gets its own stretch of scheduler time (far from every other
// test's), so the never-backwards estimate that code outside a poll sees
// cannot carry over from one test into the next.
#pragma once
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace schedtest {

inline _scheduler *G() { return (_scheduler *)scheduler_getglobal(); }
inline bool global_list_empty() { return G()->s_clocks == nullptr; }

inline void poll_at(double t) { sched_takepoll(1, &t); }

// One task run: what ran, the scheduler time it saw, on which thread.
struct Run {
    std::string tag;
    double time;
    std::thread::id thread;
};

class Recorder {
public:
    void add(const std::string &tag)
    {
        std::lock_guard<std::mutex> lock(m_);
        runs_.push_back({tag, clock_returntime(), std::this_thread::get_id()});
    }
    std::vector<Run> runs() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return runs_;
    }
    std::vector<std::string> tags() const
    {
        std::vector<std::string> t;
        for (const Run &r : runs())
            t.push_back(r.tag);
        return t;
    }
    size_t size() const { return runs().size(); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        runs_.clear();
    }

private:
    mutable std::mutex m_;
    std::vector<Run> runs_;
};

// A clock task argument: records its tag when it runs. (Task arguments are
// read as far as an object's validity word, so they are 16 bytes or more.)
struct Tagged {
    Recorder *rec;
    std::string tag;
    _clock *clock = nullptr;
    static void task(Tagged *t) { t->rec->add(t->tag); }
};

class SchedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static double next = 1e7;
        base_ = next;
        next += 1e7;
        systhread_setmainthread();
        scheduler_init();
        sched_setpollthrottle(-1, &pollthrottle_);
        sched_setqueuethrottle(-1, &queuethrottle_);
        sched_setslop(&slop_, -1);
        ASSERT_TRUE(global_list_empty());
        ASSERT_EQ(qelem_pendingcount(), 0);
        ASSERT_FALSE(sched_isstopped());
        ASSERT_FALSE(sched_getoverdrive());
    }
    void TearDown() override
    {
        sched_setpollthrottle(pollthrottle_, nullptr);
        sched_setqueuethrottle(queuethrottle_, nullptr);
        sched_setslop(nullptr, slop_);
        sched_restart();
        sched_setoverdrive(0);
        EXPECT_TRUE(global_list_empty()) << "a test left clocks set";
        EXPECT_EQ(qelem_pendingcount(), 0) << "a test left queue elements pending";
        EXPECT_EQ(sysqelem_pendingcount(), 0) << "a test left display elements pending";
    }
    // A time in this test's own stretch.
    double T(double ms) const { return base_ + ms; }
    // A tagged clock on the given scheduler (the global one by default).
    _clock *tagged(Tagged &t, Recorder &rec, const std::string &tag, void *sched = nullptr)
    {
        t.rec = &rec;
        t.tag = tag;
        t.clock = clock_new_withscheduler(&t, (method)Tagged::task, sched ? sched : scheduler_getglobal());
        return t.clock;
    }

    double base_ = 0;
    long pollthrottle_ = 0, queuethrottle_ = 0;
    double slop_ = 0;
};

} // namespace schedtest
