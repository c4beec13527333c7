/* The per-thread dispatch state: nesting depth, the stack guard, the proxy of
 * the current message and the message stack the debugger reads.
 *
 * The guard compares the address of a local with a limit computed once per
 * thread from the thread's real stack, so runaway recursion stops well
 * before the stack ends whatever the frame sizes are. Once it trips, every
 * outlet on the thread stays silent until the outermost delivery returns.
 * A tripped guard also drops the thread's fast-path depth cap to 0 and moves
 * its hop limit past every address, so every send takes the general path,
 * which sees the overflow. */
#include "kernel/internal.h"
#include "kernel/interfaces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

/* The main thread's stack without pthread_getattr_np, which reads the whole
 * of /proc/self/maps for it. The kernel copies the program's file name to
 * the very top of the new stack, so the page boundary above that name ends
 * the stack; it reaches down by the stack limit, which the kernel keeps
 * free of other mappings. Unlimited or huge limits are left to the maps. */
bool main_stack(char *&low, size_t &size)
{
    const char *execfn = (const char *)getauxval(AT_EXECFN);
    if (!execfn || getpid() != gettid())
        return false;
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (1ul << 30))
        return false;
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t top = ((uintptr_t)(execfn + std::strlen(execfn) + 1 + sizeof(void *)) + page - 1) & ~(page - 1);
    size = (size_t)limit.rlim_cur;
    low = (char *)(top - size);
    return true;
}

/* Any thread's stack as the thread library reports it. */
bool reported_stack(char *&low, size_t &size)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void *addr = nullptr;
    size_t sz = 0;
    bool ok = pthread_attr_getstack(&attr, &addr, &sz) == 0 && addr && sz;
    if (ok) {
        size = sz;
        low = (char *)addr;
    }
    pthread_attr_destroy(&attr);
    return ok;
}

void init_stack_limit(vek_threadstate *ts)
{
    char here;
    size_t size = 8 * 1024 * 1024;
    char *low = &here - size + 64 * 1024;
    if (!main_stack(low, size))
        reported_stack(low, size);
    size_t margin = size / 8;
    if (margin < 64 * 1024)
        margin = 64 * 1024;
    if (margin > size / 2)
        margin = size / 2;
    ts->stacklimit = low + margin;
}

/* Every thread that ever delivered a message, for the reclaimer's check. */
std::mutex s_threads_mutex;
std::vector<vek_threadstate *> *s_threads;

struct stack_holder {
    bool registered = false;
    ~stack_holder()
    {
        if (registered) {
            std::lock_guard<std::mutex> lock(s_threads_mutex);
            auto &v = *s_threads;
            v.erase(std::remove(v.begin(), v.end(), &t_vek_threadstate), v.end());
        }
        sysmem_freeptr(t_vek_threadstate.stack);
        t_vek_threadstate.stack = nullptr;
    }
};
thread_local stack_holder t_holder;

} // namespace

__thread vek_threadstate t_vek_threadstate __attribute__((tls_model("local-exec")));
long g_msg_debug_intraceloop;
long g_vek_trace;
extern long vek_trace_on __attribute__((alias("g_vek_trace"), visibility("hidden")));

vek_threadstate *vek_threadstate_init()
{
    vek_threadstate *ts = &t_vek_threadstate;
    if (!ts->stacklimit) {
        init_stack_limit(ts);
        ts->hoplimit = ts->stacklimit;
        ts->depthcap = vek_thread_fastdepthcap();
        ts->stackcap = 256;
        ts->stack = (decltype(ts->stack))sysmem_newptrclear(ts->stackcap * (long)sizeof(*ts->stack));
        std::lock_guard<std::mutex> lock(s_threads_mutex);
        if (!s_threads)
            s_threads = new std::vector<vek_threadstate *>();
        s_threads->push_back(ts);
        t_holder.registered = true;
    }
    return ts;
}

bool vek_threadstate_anydelivering()
{
    std::lock_guard<std::mutex> lock(s_threads_mutex);
    if (!s_threads)
        return false;
    for (vek_threadstate *ts : *s_threads)
        if (__atomic_load_n(&ts->depth, __ATOMIC_ACQUIRE) > 0)
            return true;
    return false;
}

bool vek_threadstate_othersknown()
{
    std::lock_guard<std::mutex> lock(s_threads_mutex);
    if (!s_threads)
        return false;
    for (vek_threadstate *ts : *s_threads)
        if (ts != &t_vek_threadstate)
            return true;
    return false;
}

void vek_thread_clearoverflow(vek_threadstate *ts)
{
    ts->overflow = 0;
    ts->depthcap = vek_thread_fastdepthcap();
    ts->hoplimit = ts->stacklimit;
}

/* Every send takes the general walk, which drops it, until the chain
 * returns. */
static void disable_outlets(vek_threadstate *ts)
{
    ts->overflow = 1;
    ts->depthcap = 0;
    ts->hoplimit = (char *)UINTPTR_MAX;
}

bool vek_thread_stackoverflow(vek_threadstate *ts)
{
    if (!ts->overflow) {
        disable_outlets(ts);
        error("stack overflow -- outlets are disabled until this message is cleared");
    }
    return false;
}

VEK_BEGIN_C

/* The main thread's queue and scheduler poll wait while the debugger holds
 * a message. */
void msg_stack_init(void)
{
    vek_threadstate_get();
    sched_set_tracerholdsmainmethod(msg_debug_canstep);
}

void msg_stack_push(void *o, symbol *sel)
{
    vek_threadstate *ts = vek_threadstate_get();
    if (ts->depth >= ts->stackcap) {
        long cap = ts->stackcap * 2;
        void *p = sysmem_resizeptr(ts->stack, cap * (long)sizeof(*ts->stack));
        if (p) {
            ts->stack = (decltype(ts->stack))p;
            ts->stackcap = cap;
        }
    }
    if (ts->depth < ts->stackcap) {
        ts->stack[ts->depth].o = o;
        ts->stack[ts->depth].sel = sel;
    }
    ts->depth++;
}

void msg_stack_pop(void)
{
    vek_threadstate *ts = vek_threadstate_get();
    if (ts->depth <= 0)
        return;
    if (--ts->depth < ts->stackcap)
        ts->stack[ts->depth].o = nullptr; /* no stale entry for walks that record nothing */
    if (ts->depth == 0)
        vek_thread_clearoverflow(ts);
}

long msg_stack_depth(void)
{
    return vek_threadstate_get()->depth;
}

long msg_stack_contains_object(void *o)
{
    vek_threadstate *ts = vek_threadstate_get();
    long n = ts->depth < ts->stackcap ? ts->depth : ts->stackcap;
    for (long i = 0; i < n; i++)
        if (ts->stack[i].o == o)
            return 1;
    return 0;
}

long msg_stack_overflowed(void)
{
    return vek_threadstate_get()->overflow;
}

void msg_stack_clearoverflow(void)
{
    vek_thread_clearoverflow(vek_threadstate_get());
}

/* The message debugger holds a message by running the application object's
 * nested "run" loop on the main thread; step, continue and abort end it with
 * "quit" 0. A break met on another thread does not block it: the message
 * goes on there. Aborting disables the thread's outlets, as the stack guard
 * does, until the chain returns (to the enclosing loop, or the outermost
 * message), dropping the held message and the rest of its chain. */
VEK_END_C

/* Read on every thread as its chains return (vek_debug_chainreturned). */
long vek_debug_pausewanted;
long vek_debug_ignorebreaks; /* until the stack empties, when tracing ends too */

namespace {
enum debug_next { DEBUG_NONE, DEBUG_STEP, DEBUG_CONTINUE, DEBUG_ABORT };
long s_debug_autostep;
long s_debug_next = DEBUG_NONE;

/* Sets one of the debugger's flags, which other threads read as they go. */
void debug_set(long &flag, long v) { __atomic_store_n(&flag, v, __ATOMIC_RELAXED); }

void *debug_application() { return VEK_SYM("vekapplication")->thing; }

void debug_leave(long next)
{
    if (!g_msg_debug_intraceloop)
        return;
    s_debug_next = next;
    if (void *app = debug_application())
        object_method(app, VEK_SYM("quit"), (void *)(t_ptr_int)0);
}

} // namespace

bool vek_debug_pausing()
{
    return __atomic_load_n(&vek_debug_pausewanted, __ATOMIC_RELAXED) && systhread_ismainthread();
}

/* A step or pause asked of a chain ends with it; tracing switched off while
 * a message was held ends once the stack is empty. */
void vek_debug_chaindone(bool outermost)
{
    if (!(__atomic_load_n(&vek_debug_ignorebreaks, __ATOMIC_RELAXED) ||
          __atomic_load_n(&vek_debug_pausewanted, __ATOMIC_RELAXED)) ||
        !systhread_ismainthread())
        return;
    debug_set(vek_debug_pausewanted, 0);
    if (outermost && vek_debug_ignorebreaks) {
        debug_set(vek_debug_ignorebreaks, 0);
        g_vek_trace = 0;
        vekcore_wiretap_redraw();
        vekcore_vek_unlockoverdrive(nullptr, 0);
    }
}

VEK_BEGIN_C

void msg_stack_traceloop(void)
{
    if (!systhread_ismainthread())
        return;
    debug_set(vek_debug_pausewanted, 0);
    vek_threadstate *ts = vek_threadstate_get();
    void *app = debug_application();
    if (!app || vek_debug_ignorebreaks || ts->overflow)
        return;
    long was = g_msg_debug_intraceloop, floor = ts->floor;
    g_msg_debug_intraceloop = 1;
    ts->floor = ts->depth;
    s_debug_next = DEBUG_NONE;
    object_method(app, VEK_SYM("run"));
    long next = s_debug_next;
    s_debug_next = DEBUG_NONE;
    ts->floor = floor;
    g_msg_debug_intraceloop = was;
    if (!was) {
        /* what waited meanwhile runs now */
        sched_triggerscheddequeue();
        sched_triggerschedpoll();
    }
    if (next == DEBUG_ABORT)
        disable_outlets(ts);
    else if (next == DEBUG_STEP)
        debug_set(vek_debug_pausewanted, 1);
}

long msg_debug_canstep(void) { return g_msg_debug_intraceloop ? 1 : 0; }
long msg_debug_canpause(void) { return g_vek_trace && msg_stack_depth() > 0 ? 1 : 0; }
void msg_debug_step(void) { debug_leave(DEBUG_STEP); }
void msg_debug_continue(void) { debug_leave(DEBUG_CONTINUE); }
void msg_debug_abort(void)
{
    debug_set(vek_debug_pausewanted, 0);
    debug_leave(DEBUG_ABORT);
}
void msg_debug_pause(void) { debug_set(vek_debug_pausewanted, 1); }
void msg_debug_autocontinue(void)
{
    s_debug_autostep = 0;
    debug_set(vek_debug_pausewanted, 0);
    if (g_msg_debug_intraceloop)
        debug_set(vek_debug_ignorebreaks, 1);
    debug_leave(DEBUG_CONTINUE);
}
void msg_debug_setautostep(long flag) { s_debug_autostep = flag; }

VEK_END_C
