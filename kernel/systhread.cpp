/* Threads, mutexes, conditions, read-write locks, critical regions,
 * per-thread keys and thread marks, over POSIX threads.
 *
 * A systhread is the pthread_t itself, so systhread_self needs no record and
 * works on threads the kernel did not start. Read locks are re-entrant
 * because each thread counts its own holds of each lock and only the first
 * hold touches the pthread lock: a waiting writer can then never wedge a
 * thread that already reads.
 */
#include "kernel/systhread.h"
#include "kernel/logger.h"
#include "kernel/sharedlib.h"
#include "kernel/sysmem.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct systhread_mutex_rec { pthread_mutex_t m; };
struct systhread_cond_rec { pthread_cond_t c; };
struct systhread_rwlock_rec {
    pthread_rwlock_t rw;
    std::atomic<pthread_t> writer;  /* 0 when no thread writes */
    std::atomic<long> holds{0};     /* threads with a read hold on it */
};
struct critical_rec { pthread_mutex_t m; };

namespace {

std::atomic<bool> g_mainset{false};
pthread_t g_mainthread;

/* Thread marks. */
thread_local long t_timer = 0;
thread_local long t_audio = 0;
thread_local long t_inperform = 0;

/* Read holds of this thread, by lock; an entry exists only while held. */
struct readhold { systhread_rwlock lock; long depth; bool taken; /* holds the pthread read lock */ };
thread_local std::vector<readhold> t_reads;

/* A lock no thread holds for reading is held by none of this thread's
 * entries, which otherwise grow with every lock a nested send reads. The
 * innermost hold is the likeliest, so the search starts there. */
readhold *find_hold(systhread_rwlock lock)
{
    if (lock->holds.load(std::memory_order_relaxed) == 0)
        return nullptr;
    for (auto h = t_reads.rbegin(); h != t_reads.rend(); ++h)
        if (h->lock == lock)
            return &*h;
    return nullptr;
}

pthread_mutex_t g_newlock_guard = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t g_global_region = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

inline pthread_t as_pthread(systhread t) { return (pthread_t)t; }

void init_mutex(pthread_mutex_t *m, int type)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, type);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

inline pthread_mutex_t *region(t_critical c) { return c ? &c->m : &g_global_region; }

timespec monotonic_after(double seconds)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (seconds < 0)
        seconds = 0;
    if (seconds > 1e9)
        seconds = 1e9;
    long whole = (long)seconds;
    long nanos = (long)((seconds - (double)whole) * 1e9);
    ts.tv_sec += whole;
    ts.tv_nsec += nanos;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

} // namespace

VEK_BEGIN_C

/* ---- threads ---- */

void *systhread_threadproc(void *startrec)
{
    systhread_startrec rec = *(systhread_startrec *)startrec;
    sysmem_freeptr(startrec);
    return rec.fn(rec.arg);
}

long systhread_create(systhread_fn fn, void *arg, long stacksize, long priority, long flags, systhread *thread)
{
    (void)priority;
    (void)flags;
    if (!fn)
        return VEK_ERR_INVALID_PTR;
    auto *rec = (systhread_startrec *)sysmem_newptr(sizeof(systhread_startrec));
    if (!rec)
        return VEK_ERR_OUT_OF_MEMORY;
    rec->fn = fn;
    rec->arg = arg;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    /* glibc carves the static TLS blocks out of the stack, so PTHREAD_STACK_MIN
     * alone can leave a thread too little to start (sanitizers need more). */
    if (stacksize > 0)
        pthread_attr_setstacksize(&attr, std::max<size_t>((size_t)stacksize, std::max<size_t>(PTHREAD_STACK_MIN, 256 * 1024)));
    /* Nobody can join a thread whose handle is not kept. */
    if (!thread)
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t tid;
    int err = pthread_create(&tid, &attr, systhread_threadproc, rec);
    pthread_attr_destroy(&attr);
    if (err) {
        sysmem_freeptr(rec);
        return VEK_ERR_GENERIC;
    }
    if (thread)
        *thread = (systhread)tid;
    return VEK_ERR_NONE;
}

long systhread_detach(systhread thread)
{
    return pthread_detach(as_pthread(thread));
}

long systhread_join(systhread thread, unsigned int *retval)
{
    void *result = nullptr;
    int err = pthread_join(as_pthread(thread), &result);
    if (!err && retval)
        *retval = (unsigned int)(uintptr_t)result;
    return err;
}

void systhread_exit(long status)
{
    pthread_exit((void *)(intptr_t)status);
}

void systhread_sleep(long ms)
{
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void systhread_set_name(const char *name)
{
    if (!name)
        return;
    char shortname[16];  /* the kernel keeps 15 bytes of a thread name */
    std::strncpy(shortname, name, sizeof shortname - 1);
    shortname[sizeof shortname - 1] = 0;
    pthread_setname_np(pthread_self(), shortname);
}

systhread systhread_self(void)
{
    return (systhread)pthread_self();
}

long systhread_equal(systhread a, systhread b)
{
    return pthread_equal(as_pthread(a), as_pthread(b)) != 0;
}

long systhread_ismainthread(void)
{
    if (g_mainset.load(std::memory_order_acquire))
        return pthread_equal(pthread_self(), g_mainthread) != 0;
    return (pid_t)syscall(SYS_gettid) == getpid();
}

void systhread_setmainthread(void)
{
    g_mainthread = pthread_self();
    g_mainset.store(true, std::memory_order_release);
}

void systhread_mainthread_violated(const char *file, int line, const char *function)
{
    std::fprintf(stderr, "%s:%d: %s called off the main thread\n", file, line, function);
    std::abort();
}

long systhread_istimerthread(void) { return t_timer > 0; }
void systhread_marktimerthread(long flag) { t_timer = flag != 0; }
long systhread_isaudiothread(void) { return t_audio > 0; }
long systhread_inaudioperform(void) { return t_inperform > 0; }

void systhread_inaudioperform_begin(void) { ++t_inperform; }
void systhread_inaudioperform_end(void) { if (t_inperform > 0) --t_inperform; }
void systhread_markasaudiothread_begin(void) { ++t_audio; }
void systhread_markasaudiothread_end(void) { if (t_audio > 0) --t_audio; }

void systhread_shutdown(void)
{
    /* Marks are per-thread storage and regions are static; only the main
     * thread's identity is dropped, so a later start-up can set it again. */
    g_mainset.store(false, std::memory_order_release);
}

/* Boost's physical and logical processor counts, bound by name at the
 * first call (kernel/sharedlib.h): linked, libboost_thread cost every
 * start-up its relocations for a count asked only when pools are sized. */
long sysparallel_physical_processorcount(void)
{
    static unsigned (*physical)() = nullptr, (*logical)() = nullptr;
    vek_once([] {
        static const char *const names[] = {"_ZN5boost6thread20physical_concurrencyEv",
                                            "_ZN5boost6thread20hardware_concurrencyEv"};
        void **const slots[] = {(void **)&physical, (void **)&logical};
        std::string why;
        if (!sharedlib_bind(VEK_BOOST_THREAD_SONAME, names, slots, 2, why))
            veklogger_log(nullptr, VEKLOG_WARN, "processor count: %s", why.c_str());
    });
    unsigned n = physical ? physical() : 0;
    if (!n)
        n = logical ? logical() : std::thread::hardware_concurrency();
    return n ? (long)n : 1;
}

/* ---- mutexes ---- */

long systhread_mutex_new(systhread_mutex *pmutex, long flags)
{
    if (!pmutex)
        return VEK_ERR_INVALID_PTR;
    auto *m = (systhread_mutex_rec *)sysmem_newptr(sizeof(systhread_mutex_rec));
    if (!m)
        return VEK_ERR_OUT_OF_MEMORY;
    int type = flags == SYSTHREAD_MUTEX_RECURSIVE    ? PTHREAD_MUTEX_RECURSIVE
               : flags == SYSTHREAD_MUTEX_ERRORCHECK ? PTHREAD_MUTEX_ERRORCHECK
                                                     : PTHREAD_MUTEX_NORMAL;
    init_mutex(&m->m, type);
    *pmutex = m;
    return VEK_ERR_NONE;
}

long systhread_mutex_free(systhread_mutex mutex)
{
    if (!mutex)
        return VEK_ERR_INVALID_PTR;
    pthread_mutex_destroy(&mutex->m);
    sysmem_freeptr(mutex);
    return VEK_ERR_NONE;
}

long systhread_mutex_lock(systhread_mutex mutex)
{
    return mutex ? pthread_mutex_lock(&mutex->m) : VEK_ERR_INVALID_PTR;
}

long systhread_mutex_unlock(systhread_mutex mutex)
{
    return mutex ? pthread_mutex_unlock(&mutex->m) : VEK_ERR_INVALID_PTR;
}

long systhread_mutex_trylock(systhread_mutex mutex)
{
    return mutex ? pthread_mutex_trylock(&mutex->m) : VEK_ERR_INVALID_PTR;
}

long systhread_mutex_newlock(systhread_mutex *pmutex, long flags)
{
    if (!pmutex)
        return VEK_ERR_INVALID_PTR;
    systhread_mutex m = __atomic_load_n(pmutex, __ATOMIC_ACQUIRE);
    if (!m) {
        pthread_mutex_lock(&g_newlock_guard);
        m = *pmutex;
        if (!m && systhread_mutex_new(&m, flags) == VEK_ERR_NONE)
            __atomic_store_n(pmutex, m, __ATOMIC_RELEASE);
        pthread_mutex_unlock(&g_newlock_guard);
        if (!m)
            return VEK_ERR_OUT_OF_MEMORY;
    }
    return systhread_mutex_lock(m);
}

/* ---- conditions ---- */

long systhread_cond_new(systhread_cond *pcond, long flags)
{
    (void)flags;
    if (!pcond)
        return VEK_ERR_INVALID_PTR;
    auto *c = (systhread_cond_rec *)sysmem_newptr(sizeof(systhread_cond_rec));
    if (!c)
        return VEK_ERR_OUT_OF_MEMORY;
    /* Timed waits measure against the monotonic clock, immune to clock changes. */
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&c->c, &attr);
    pthread_condattr_destroy(&attr);
    *pcond = c;
    return VEK_ERR_NONE;
}

long systhread_cond_free(systhread_cond cond)
{
    if (!cond)
        return VEK_ERR_INVALID_PTR;
    pthread_cond_destroy(&cond->c);
    sysmem_freeptr(cond);
    return VEK_ERR_NONE;
}

long systhread_cond_wait(systhread_cond cond, systhread_mutex mutex)
{
    if (!cond || !mutex)
        return VEK_ERR_INVALID_PTR;
    return pthread_cond_wait(&cond->c, &mutex->m);
}

long systhread_cond_timedwait(systhread_cond cond, systhread_mutex mutex, double seconds)
{
    if (!cond || !mutex)
        return VEK_ERR_INVALID_PTR;
    timespec until = monotonic_after(seconds);
    return pthread_cond_timedwait(&cond->c, &mutex->m, &until);
}

long systhread_cond_signal(systhread_cond cond)
{
    return cond ? pthread_cond_signal(&cond->c) : VEK_ERR_INVALID_PTR;
}

long systhread_cond_broadcast(systhread_cond cond)
{
    return cond ? pthread_cond_broadcast(&cond->c) : VEK_ERR_INVALID_PTR;
}

/* ---- read-write locks ---- */

long systhread_rwlock_new(systhread_rwlock *plock, long flags)
{
    (void)flags;
    if (!plock)
        return VEK_ERR_INVALID_PTR;
    auto *l = (systhread_rwlock_rec *)sysmem_newptr(sizeof(systhread_rwlock_rec));
    if (!l)
        return VEK_ERR_OUT_OF_MEMORY;
    /* Writers first, so a stream of readers cannot starve them; re-entrant
     * reads are handled by the per-thread counts, not by the pthread lock. */
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&l->rw, &attr);
    pthread_rwlockattr_destroy(&attr);
    new (&l->writer) std::atomic<pthread_t>(0);
    new (&l->holds) std::atomic<long>(0);
    *plock = l;
    return VEK_ERR_NONE;
}

long systhread_rwlock_free(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    pthread_rwlock_destroy(&lock->rw);
    sysmem_freeptr(lock);
    return VEK_ERR_NONE;
}

long systhread_rwlock_rdlock(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    if (readhold *h = find_hold(lock)) {
        ++h->depth;
        return 0;
    }
    /* The writer may read what it writes without a pthread read lock. */
    bool take = !pthread_equal(lock->writer.load(std::memory_order_relaxed), pthread_self());
    if (take) {
        int err = pthread_rwlock_rdlock(&lock->rw);
        if (err)
            return err;
    }
    t_reads.push_back({lock, 1, take});
    lock->holds.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

long systhread_rwlock_rdunlock(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    readhold *h = find_hold(lock);
    if (!h)
        return EPERM;
    if (--h->depth > 0)
        return 0;
    bool taken = h->taken;
    t_reads.erase(t_reads.begin() + (h - t_reads.data()));
    lock->holds.fetch_sub(1, std::memory_order_relaxed);
    return taken ? pthread_rwlock_unlock(&lock->rw) : 0;
}

long systhread_rwlock_wrlock(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    if (find_hold(lock) || pthread_equal(lock->writer.load(std::memory_order_relaxed), pthread_self()))
        return EDEADLK;  /* a reader upgrading, or a writer nesting, would wait forever */
    int err = pthread_rwlock_wrlock(&lock->rw);
    if (!err)
        lock->writer.store(pthread_self(), std::memory_order_relaxed);
    return err;
}

long systhread_rwlock_trywrlock(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    if (find_hold(lock) || pthread_equal(lock->writer.load(std::memory_order_relaxed), pthread_self()))
        return EBUSY;
    int err = pthread_rwlock_trywrlock(&lock->rw);
    if (!err)
        lock->writer.store(pthread_self(), std::memory_order_relaxed);
    return err;
}

long systhread_rwlock_wrunlock(systhread_rwlock lock)
{
    if (!lock)
        return VEK_ERR_INVALID_PTR;
    if (!pthread_equal(lock->writer.load(std::memory_order_relaxed), pthread_self()))
        return EPERM;
    lock->writer.store(0, std::memory_order_relaxed);
    return pthread_rwlock_unlock(&lock->rw);
}

/* ---- critical regions ---- */

void critical_new(t_critical *pcritical)
{
    if (!pcritical)
        return;
    auto *c = (critical_rec *)sysmem_newptr(sizeof(critical_rec));
    if (c)
        init_mutex(&c->m, PTHREAD_MUTEX_RECURSIVE);
    *pcritical = c;
}

void critical_enter(t_critical critical) { pthread_mutex_lock(region(critical)); }
void critical_exit(t_critical critical) { pthread_mutex_unlock(region(critical)); }
long critical_tryenter(t_critical critical) { return pthread_mutex_trylock(region(critical)); }

void critical_free(t_critical critical)
{
    if (!critical)
        return;
    pthread_mutex_destroy(&critical->m);
    sysmem_freeptr(critical);
}

/* ---- keys ---- */

long systhread_key_create(t_systhread_key *key, void (*destructor)(void *))
{
    if (!key)
        return VEK_ERR_INVALID_PTR;
    pthread_key_t k;
    int err = pthread_key_create(&k, destructor);
    if (err)
        return err;
    *key = (t_systhread_key)k;
    return VEK_ERR_NONE;
}

long systhread_key_delete(t_systhread_key key)
{
    return pthread_key_delete((pthread_key_t)key);
}

void *systhread_getspecific(t_systhread_key key)
{
    return pthread_getspecific((pthread_key_t)key);
}

long systhread_setspecific(t_systhread_key key, const void *value)
{
    return pthread_setspecific((pthread_key_t)key, value);
}

/* ---- real-time policy ---- */

long mach_set_realtime(t_uint32 period_ns, t_uint32 computation_ns, t_uint32 constraint_ns)
{
    /* SCHED_FIFO has no period or budget: the thread simply runs before
     * every normal one, which is what the time-constraint request is for. */
    (void)period_ns;
    (void)computation_ns;
    (void)constraint_ns;
    int lo = sched_get_priority_min(SCHED_FIFO), hi = sched_get_priority_max(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = lo + (hi - lo) / 2;
    int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (!err)
        return 0;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        veklogger_log(nullptr, VEKLOG_WARN,
                      "mach_set_realtime: real-time scheduling refused (%s); threads run at normal priority\n",
                      std::strerror(err));
    return -1;
}

t_atom_ulong milliseconds_to_nanoseconds(double ms)
{
    if (!(ms > 0))
        return 0;
    if (ms >= 1.8e13)  /* beyond 2^64 ns */
        return ULONG_MAX;
    return (t_atom_ulong)(ms * 1000000.0);
}

VEK_END_C
