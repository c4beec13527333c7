/* Threads and locks: creation through the start record, the main-thread
 * test, the three mutex kinds, lazily made mutexes, conditions, re-entrant
 * read locks with a writer waiting, critical regions, keys and marks. */
#include "kernel/systhread.h"
#include "kernel/sysmem.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

void *add_one(void *arg)
{
    return (void *)((intptr_t)arg + 1);
}

TEST(SysthreadTest, CreateJoinAndTheStartRecord)
{
    systhread t = nullptr;
    ASSERT_EQ(systhread_create(add_one, (void *)41, 0, 0, 0, &t), 0);
    unsigned int result = 0;
    EXPECT_EQ(systhread_join(t, &result), 0);
    EXPECT_EQ(result, 42u);

    /* The kernel entry takes a sysmem record {fn, arg} and frees it. */
    auto *rec = (systhread_startrec *)sysmem_newptr(sizeof(systhread_startrec));
    rec->fn = add_one;
    rec->arg = (void *)9;
    EXPECT_EQ(systhread_threadproc(rec), (void *)10);

    EXPECT_NE(systhread_create(nullptr, nullptr, 0, 0, 0, &t), 0);

    /* A small requested stack is raised to a floor a thread can start on. */
    ASSERT_EQ(systhread_create(add_one, nullptr, 1024, 0, 0, &t), 0);
    EXPECT_EQ(systhread_join(t, nullptr), 0);
}

TEST(SysthreadTest, SelfEqualNameAndExit)
{
    static systhread seen;
    static char name[32];
    systhread t;
    ASSERT_EQ(systhread_create(
                  [](void *) -> void * {
                      seen = systhread_self();
                      systhread_set_name("a-rather-long-thread-name");
                      pthread_getname_np(pthread_self(), name, sizeof name);
                      systhread_exit(7);
                      return nullptr;
                  },
                  nullptr, 0, 0, 0, &t),
              0);
    unsigned int result = 0;
    systhread_join(t, &result);
    EXPECT_EQ(result, 7u);
    EXPECT_TRUE(systhread_equal(seen, t));
    EXPECT_FALSE(systhread_equal(seen, systhread_self()));
    EXPECT_STREQ(name, "a-rather-long-t");
}

TEST(SysthreadTest, MainThreadIsTheMarkedOne)
{
    EXPECT_TRUE(systhread_ismainthread());
    long other = -1;
    std::thread([&] { other = systhread_ismainthread(); }).join();
    EXPECT_EQ(other, 0);

    std::thread([] { systhread_setmainthread(); }).join();
    EXPECT_FALSE(systhread_ismainthread());
    systhread_setmainthread();
    EXPECT_TRUE(systhread_ismainthread());
}

TEST(SysthreadTest, MutexKinds)
{
    systhread_mutex plain, checking, recursive;
    ASSERT_EQ(systhread_mutex_new(&plain, SYSTHREAD_MUTEX_NORMAL), 0);
    ASSERT_EQ(systhread_mutex_new(&checking, SYSTHREAD_MUTEX_ERRORCHECK), 0);
    ASSERT_EQ(systhread_mutex_new(&recursive, SYSTHREAD_MUTEX_RECURSIVE), 0);

    auto trylock_elsewhere = [](systhread_mutex m) {
        long r = -1;
        std::thread([&] {
            r = systhread_mutex_trylock(m);
            if (r == 0)
                systhread_mutex_unlock(m);
        }).join();
        return r;
    };

    EXPECT_EQ(systhread_mutex_trylock(plain), 0);
    EXPECT_NE(trylock_elsewhere(plain), 0);
    EXPECT_EQ(systhread_mutex_unlock(plain), 0);
    EXPECT_EQ(trylock_elsewhere(plain), 0);

    EXPECT_EQ(systhread_mutex_lock(checking), 0);
    EXPECT_NE(systhread_mutex_lock(checking), 0);  /* relocking is refused, not a hang */
    long foreign_unlock = 0;
    std::thread([&] { foreign_unlock = systhread_mutex_unlock(checking); }).join();
    EXPECT_NE(foreign_unlock, 0);
    EXPECT_EQ(systhread_mutex_unlock(checking), 0);

    EXPECT_EQ(systhread_mutex_lock(recursive), 0);
    EXPECT_EQ(systhread_mutex_lock(recursive), 0);
    EXPECT_EQ(systhread_mutex_unlock(recursive), 0);
    EXPECT_NE(trylock_elsewhere(recursive), 0);
    EXPECT_EQ(systhread_mutex_unlock(recursive), 0);
    EXPECT_EQ(trylock_elsewhere(recursive), 0);

    for (auto m : {plain, checking, recursive})
        EXPECT_EQ(systhread_mutex_free(m), 0);
    EXPECT_NE(systhread_mutex_lock(nullptr), 0);
}

TEST(SysthreadTest, NewlockMakesOneMutexUnderARace)
{
    static systhread_mutex shared = nullptr;
    static long counter = 0;
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> pool;
    std::vector<systhread_mutex> seen(kThreads);
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&seen, t] {
            for (int i = 0; i < kRounds; ++i) {
                ASSERT_EQ(systhread_mutex_newlock(&shared, 0), 0);
                ++counter;
                seen[t] = shared;
                systhread_mutex_unlock(shared);
            }
        });
    for (auto &th : pool)
        th.join();
    EXPECT_EQ(counter, (long)kThreads * kRounds);
    for (auto m : seen)
        EXPECT_EQ(m, shared);
    systhread_mutex_free(shared);
}

TEST(SysthreadTest, ConditionSignalAndTimeout)
{
    systhread_mutex m;
    systhread_cond c;
    systhread_mutex_new(&m, 0);
    ASSERT_EQ(systhread_cond_new(&c, 0), 0);

    systhread_mutex_lock(m);
    EXPECT_NE(systhread_cond_timedwait(c, m, 0.02), 0);  /* nobody signals */
    systhread_mutex_unlock(m);

    bool ready = false;
    std::thread signaller([&] {
        systhread_mutex_lock(m);
        ready = true;
        systhread_cond_signal(c);
        systhread_mutex_unlock(m);
    });
    systhread_mutex_lock(m);
    while (!ready)
        EXPECT_EQ(systhread_cond_wait(c, m), 0);
    systhread_mutex_unlock(m);
    signaller.join();

    EXPECT_EQ(systhread_cond_broadcast(c), 0);
    systhread_cond_free(c);
    systhread_mutex_free(m);
}

TEST(SysthreadTest, ReadLockIsReentrantWhileAWriterWaits)
{
    systhread_rwlock lock;
    ASSERT_EQ(systhread_rwlock_new(&lock, 0), 0);
    ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);
    EXPECT_NE(systhread_rwlock_trywrlock(lock), 0);

    std::atomic<bool> writing{false};
    std::thread writer([&] {
        EXPECT_EQ(systhread_rwlock_wrlock(lock), 0);
        writing = true;
        /* The writer may read its own lock. */
        EXPECT_EQ(systhread_rwlock_rdlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    });
    /* Let the writer queue up; a second read hold must not wait behind it. */
    for (int i = 0; i < 50; ++i)
        sched_yield();
    EXPECT_EQ(systhread_rwlock_rdlock(lock), 0);
    EXPECT_FALSE(writing.load());
    EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
    EXPECT_FALSE(writing.load());
    EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
    writer.join();
    EXPECT_TRUE(writing.load());

    EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0);
    EXPECT_NE(systhread_rwlock_wrlock(lock), 0);  /* nesting a write would deadlock */
    EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
    EXPECT_NE(systhread_rwlock_rdunlock(lock), 0);  /* not held */
    EXPECT_EQ(systhread_rwlock_free(lock), 0);
}

TEST(SysthreadTest, CriticalRegionsAreRecursiveAndNullIsGlobal)
{
    t_critical region = nullptr;
    critical_new(&region);
    ASSERT_NE(region, nullptr);
    for (t_critical r : {region, (t_critical) nullptr}) {
        critical_enter(r);
        critical_enter(r);
        auto tryenter_elsewhere = [r] {
            long result = -1;
            std::thread([&] {
                result = critical_tryenter(r);
                if (!result)
                    critical_exit(r);
            }).join();
            return result;
        };
        EXPECT_NE(tryenter_elsewhere(), 0);
        critical_exit(r);
        critical_exit(r);
        EXPECT_EQ(tryenter_elsewhere(), 0);
    }
    critical_free(region);
}

TEST(SysthreadTest, KeysArePerThreadAndRunTheirDestructor)
{
    static std::atomic<int> destroyed{0};
    t_systhread_key key;
    ASSERT_EQ(systhread_key_create(&key, [](void *v) { destroyed += (int)(intptr_t)v; }), 0);
    EXPECT_EQ(systhread_setspecific(key, (void *)1), 0);
    void *inthread = (void *)-1;
    std::thread([&] {
        inthread = systhread_getspecific(key);
        systhread_setspecific(key, (void *)5);
    }).join();
    EXPECT_EQ(inthread, nullptr);
    EXPECT_EQ(destroyed.load(), 5);
    EXPECT_EQ(systhread_getspecific(key), (void *)1);
    systhread_setspecific(key, nullptr);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

TEST(SysthreadTest, ThreadMarksCountPerThread)
{
    EXPECT_FALSE(systhread_isaudiothread());
    systhread_markasaudiothread_begin();
    systhread_markasaudiothread_begin();
    systhread_markasaudiothread_end();
    EXPECT_TRUE(systhread_isaudiothread());
    systhread_inaudioperform_begin();
    long other_audio = -1, other_perform = -1;
    std::thread([&] {
        other_audio = systhread_isaudiothread();
        other_perform = systhread_inaudioperform();
    }).join();
    EXPECT_EQ(other_audio, 0);
    EXPECT_EQ(other_perform, 0);
    EXPECT_TRUE(systhread_inaudioperform());
    systhread_inaudioperform_end();
    systhread_inaudioperform_end();  /* an extra end does not go negative */
    systhread_inaudioperform_begin();
    EXPECT_TRUE(systhread_inaudioperform());
    systhread_inaudioperform_end();
    EXPECT_FALSE(systhread_inaudioperform());
    systhread_markasaudiothread_end();
    EXPECT_FALSE(systhread_isaudiothread());

    long timer_elsewhere = -1;
    std::thread([&] {
        systhread_marktimerthread(1);
        timer_elsewhere = systhread_istimerthread();
    }).join();
    EXPECT_EQ(timer_elsewhere, 1);
    EXPECT_FALSE(systhread_istimerthread());
}

TEST(SysthreadTest, RealtimeIsGrantedOrRefusedWithOneLogLine)
{
    LogCapture log;
    long first = 0, second = 0;
    int policy = -1;
    std::thread([&] {
        first = mach_set_realtime(1000000, 500000, 1000000);
        second = mach_set_realtime(1000000, 500000, 1000000);
        sched_param p;
        pthread_getschedparam(pthread_self(), &policy, &p);
    }).join();
    ASSERT_TRUE(first == 0 || first == -1);
    EXPECT_EQ(first, second);
    if (first == 0)
        EXPECT_EQ(policy, SCHED_FIFO);
    else
        EXPECT_NE(policy, SCHED_FIFO);
    std::string text = log.text();
    size_t n = 0;
    for (size_t at = text.find("mach_set_realtime"); at != std::string::npos; at = text.find("mach_set_realtime", at + 1))
        ++n;
    EXPECT_LE(n, 1u);
}

TEST(SysthreadTest, SmallConversions)
{
    EXPECT_EQ(milliseconds_to_nanoseconds(1.5), 1500000u);
    EXPECT_EQ(milliseconds_to_nanoseconds(0), 0u);
    EXPECT_EQ(milliseconds_to_nanoseconds(-3), 0u);
    EXPECT_GE(sysparallel_physical_processorcount(), 1);
    EXPECT_LE(sysparallel_physical_processorcount(), (long)std::thread::hardware_concurrency());
    // bound by name at the first call, the count is Boost's own
    unsigned physical = boost::thread::physical_concurrency();
    EXPECT_EQ(sysparallel_physical_processorcount(), physical ? (long)physical : (long)boost::thread::hardware_concurrency());
}

} // namespace
