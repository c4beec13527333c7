/* Child processes: argument splitting as the child sees it, exit status,
 * kill, timeouts, and the watcher's one call, including a watcher freed
 * early and one freed from its own callback. */
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysprocess.h"
#include "tests/support/home.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SysprocessTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = temp_.root();
        script_ = dir_ + "/args.sh";
        out_ = dir_ + "/out.txt";
        std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$VEK_TEST_OUT\"\n";
        chmod(script_.c_str(), 0755);
        env_ = std::make_unique<vektest::ScopedEnv>("VEK_TEST_OUT", out_.c_str());
    }
    void TearDown() override { env_.reset(); }
    std::string run_args(const char *args, long quotes)
    {
        return wait_output(sysprocess_launch_withflags(script_.c_str(), args, quotes, 0));
    }
    std::string wait_output(t_sysprocess p)
    {
        EXPECT_NE(p, 0);
        if (!p)
            return {};
        long status = -1;
        EXPECT_EQ(sysprocess_waitforexit(p, 10000, &status), 0);
        EXPECT_EQ(status, 0);
        sysprocess_release(p);
        std::ifstream in(out_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    vektest::TempFolder temp_{"vek-proctest"};
    std::unique_ptr<vektest::ScopedEnv> env_;
    std::string dir_, script_, out_;
};

TEST_F(SysprocessTest, ArgumentTextIsSplitOnBlanksHonouringQuotes)
{
    EXPECT_EQ(run_args("one \"two words\"  \"\" three", 1), "[one][two words][][three]");
    EXPECT_EQ(run_args("one \"two words\"", 0), "[one][\"two][words\"]");
    EXPECT_EQ(run_args("--socket \"/tmp/a b\" --ppid 12", 1), "[--socket][/tmp/a b][--ppid][12]");
    EXPECT_EQ(run_args("", 1), "");
    EXPECT_EQ(run_args(nullptr, 1), "");
}

TEST_F(SysprocessTest, ArgumentVectorPassesEachElementAsItIs)
{
    const char *args[] = {"/tmp/a \"b\" c", "", "--x y", "'q'", nullptr};
    EXPECT_EQ(wait_output(sysprocess_launch_argv(script_.c_str(), args, 0)), "[/tmp/a \"b\" c][][--x y]['q']");
    EXPECT_EQ(wait_output(sysprocess_launch_argv(script_.c_str(), nullptr, 0)), "");
    EXPECT_EQ(sysprocess_launch_argv("/no/such/program", args, 0), 0);
}

TEST_F(SysprocessTest, ExitStatusKillAndTimeout)
{
    t_sysprocess p = sysprocess_launch_withflags("/bin/sh", "-c \"exit 3\"", 1, 1);
    ASSERT_NE(p, 0);
    EXPECT_GT(sysprocess_getid(p), 0);
    long status = -1;
    EXPECT_EQ(sysprocess_waitforexit(p, 10000, &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(sysprocess_isrunning(p), 0);
    EXPECT_NE(sysprocess_kill(p), 0);  /* nothing left to signal */
    sysprocess_release(p);

    p = sysprocess_launch_withflags("/bin/sleep", "30", 1, 0);
    ASSERT_NE(p, 0);
    EXPECT_EQ(sysprocess_isrunning(p), 1);
    EXPECT_NE(sysprocess_waitforexit(p, 30, &status), 0);
    EXPECT_EQ(sysprocess_kill(p), 0);
    EXPECT_EQ(sysprocess_waitforexit(p, 10000, &status), 0);
    EXPECT_EQ(status, 128 + 9);
    EXPECT_EQ(sysprocess_isrunning(p), 0);
    sysprocess_release(p);

    EXPECT_EQ(sysprocess_launch_withflags("/no/such/program", "x", 1, 0), 0);
    EXPECT_EQ(sysprocess_isrunning(0), 0);
    EXPECT_EQ(sysprocess_getcurrentid(), (long)getpid());
    EXPECT_EQ(sysprocess_activate(getpid()), 0);

    /* Releasing a running child is allowed; it is reaped when it ends. */
    p = sysprocess_launch_withflags("/bin/sh", "-c \"sleep 0.05\"", 1, 0);
    ASSERT_NE(p, 0);
    sysprocess_release(p);
}

struct callrecord {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    object *self_free = nullptr;  /* a watcher to free from the callback */
};

void on_end(void *arg)
{
    auto *r = (callrecord *)arg;
    if (r->self_free)
        object_free(r->self_free);
    std::lock_guard<std::mutex> g(r->m);
    ++r->calls;
    r->cv.notify_all();
}

bool wait_calls(callrecord &r, int n)
{
    std::unique_lock<std::mutex> lock(r.m);
    return r.cv.wait_for(lock, std::chrono::seconds(10), [&] { return r.calls >= n; });
}

TEST_F(SysprocessTest, WatcherCallsOnceWhenTheChildEnds)
{
    callrecord rec;
    t_sysprocess p = sysprocess_launch_withflags("/bin/sh", "-c \"sleep 0.05\"", 1, 0);
    ASSERT_NE(p, 0);
    object *w = sysprocesswatcher_new(p, on_end, &rec);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_classname(w), gensym("sysprocesswatcher"));
    ASSERT_TRUE(wait_calls(rec, 1));
    /* A status query after the watcher saw the end still works. */
    long status = -1;
    EXPECT_EQ(sysprocess_waitforexit(p, 1000, &status), 0);
    EXPECT_EQ(status, 0);
    object_free(w);
    EXPECT_EQ(rec.calls, 1);
    sysprocess_release(p);
}

TEST_F(SysprocessTest, WatcherFreedEarlyNeverCalls)
{
    callrecord rec;
    t_sysprocess p = sysprocess_launch_withflags("/bin/sleep", "30", 1, 0);
    ASSERT_NE(p, 0);
    object *w = sysprocesswatcher_new(p, on_end, &rec);
    ASSERT_NE(w, nullptr);
    /* Releasing the handle first is safe: the watcher keeps the record. */
    sysprocess_kill(p);
    sysprocess_release(p);
    object_free(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(rec.calls, 1);  /* the kill may have raced the free, but never twice */

    callrecord quiet;
    p = sysprocess_launch_withflags("/bin/sleep", "30", 1, 0);
    w = sysprocesswatcher_new(p, on_end, &quiet);
    object_free(w);  /* the child still runs: no call */
    sysprocess_kill(p);
    EXPECT_EQ(sysprocess_waitforexit(p, 10000, nullptr), 0);
    sysprocess_release(p);
    EXPECT_EQ(quiet.calls, 0);
}

TEST_F(SysprocessTest, WatcherMayFreeItselfFromItsCallback)
{
    callrecord rec;
    t_sysprocess p = sysprocess_launch_withflags("/bin/sh", "-c \"exit 0\"", 1, 0);
    ASSERT_NE(p, 0);
    std::unique_lock<std::mutex> hold(rec.m);  /* the callback waits until self_free is set */
    object *w = sysprocesswatcher_new(p, [](void *arg) {
        auto *r = (callrecord *)arg;
        { std::lock_guard<std::mutex> g(r->m); }
        on_end(arg);
    }, &rec);
    ASSERT_NE(w, nullptr);
    rec.self_free = w;
    hold.unlock();
    ASSERT_TRUE(wait_calls(rec, 1));
    sysprocess_release(p);
}

} // namespace
