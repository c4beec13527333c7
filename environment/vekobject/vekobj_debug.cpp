/* The debug panel's object and the memory benchmark of the vek object.
 *
 * The nobox object "vekdebug" (one, bound to "vekdebug") carries one atom
 * array attribute per counter its callers post while its "enabledebug" is
 * on; before the panel first makes it nothing is recorded. "membench"
 * times four passes of allocations and releases and logs them. */
#include "environment/vekobject/vekobj_debug.h"
#include "environment/vekobject/vekobj_private.h"
#include "kernel/random.h"

#include <cstdarg>
#include <cstddef>
#include <vector>

namespace {

using namespace vekmsg;

struct vekdebug {
    object ob;
    char enabledebug;
};

vekclass *s_vekdebug_class = nullptr; /* made on first use, main thread */
vekdebug *s_vekdebug = nullptr;

vekdebug *instance()
{
    if (!s_vekdebug && s_vekdebug_class) {
        s_vekdebug = (vekdebug *)object_alloc(s_vekdebug_class);
        if (s_vekdebug) {
            object_register(VEK_SYM("nobox"), symbol_unique(), s_vekdebug);
            VEK_SYM("vekdebug")->thing = s_vekdebug;
        }
    }
    return s_vekdebug;
}

/* ---- the memory benchmark ---- */

struct allocation {
    long size;
    double alloc_ms, free_ms;
};

void membench_pass(const char *opening, const char *thread, const char *poll, long base, long spread, bool megabytes)
{
    const int kCount = 10240;
    std::vector<allocation> table(kCount);
    cpost(opening, thread, poll);
    for (allocation &a : table) {
        a.size = base + (long)((unsigned long)rerand() % (unsigned long)spread);
        double t0 = systimer_gettime();
        void *p = sysmem_newptr(a.size);
        double t1 = systimer_gettime();
        sysmem_freeptr(p);
        double t2 = systimer_gettime();
        a.alloc_ms = t1 - t0;
        a.free_ms = t2 - t1;
    }
    const allocation *slowest = &table[0], *slowestfree = &table[0];
    double alloc = 0, release = 0, bytes = 0;
    for (const allocation &a : table) {
        if (a.alloc_ms > slowest->alloc_ms)
            slowest = &a;
        if (a.free_ms > slowestfree->free_ms)
            slowestfree = &a;
        alloc += a.alloc_ms;
        release += a.free_ms;
        bytes += (double)a.size;
    }
    double size = bytes / kCount / (megabytes ? 1048576.0 : 1.0);
    cpost(megabytes ? "in %s thread%s; size > SYSMEM_MAX_GETBYTES\n" : "in %s thread%s; size < SYSMEM_MAX_GETBYTES\n",
          thread, poll);
    cpost("  largest allocation %.3f ms (%ld bytes), average %.6f ms, average size %.3f %s\n", slowest->alloc_ms,
          slowest->size, alloc / kCount, size, megabytes ? "MB" : "bytes");
    cpost("  largest release %.3f ms (%ld bytes), average %.6f ms\n", slowestfree->free_ms, slowestfree->size,
          release / kCount);
}

void membench_run()
{
    const char *thread = systhread_ismainthread() ? "main" : systhread_istimerthread() ? "timer" : "unknown";
    const char *poll = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    membench_pass("entering getbytes iteration in %s thread%s\n", thread, poll, 0, 32735, false);
    membench_pass("entering 1. > getbytes iteration in %s thread%s\n", thread, poll, 32736, 32735, true);
    membench_pass("entering 2. > getbytes iteration in %s thread%s\n", thread, poll, 1048576, 1048576, true);
    membench_pass("entering 3. > getbytes iteration in %s thread%s\n", thread, poll, 20971521, 1048576, true);
}

void clock_task(void *) { membench_run(); }

/* Once now on the sender's thread, once from the scheduler; the clock is
 * made once and kept. */
void m_membench(X *)
{
    static _clock *s_clock = nullptr;
    rand_setseed(0);
    rerand();
    cpost(g_vek_preempt ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    if (!s_clock)
        s_clock = clock_new(nullptr, (method)clock_task);
    if (s_clock)
        clock_fset(s_clock, 0);
    membench_run();
}

const vek_message kDebug[] = {
    {"membench", M(m_membench), {}, true},
    {nullptr, nullptr, {}, false},
};

} // namespace

const vek_message *vek_debug_messages(void) { return kDebug; }

VEK_BEGIN_C

void *vekdebug_new(void)
{
    if (!s_vekdebug_class) {
        vekclass *c = class_new("vekdebug", nullptr, nullptr, sizeof(vekdebug), nullptr, 0);
        class_addattr(c, attr_offset_new("enabledebug", VEK_SYM("char"), 0, nullptr, nullptr,
                                         (long)offsetof(vekdebug, enabledebug)));
        class_register(VEK_SYM("nobox"), c);
        s_vekdebug_class = c;
    }
    return instance();
}

long vekdebug_isenabled(void) { return s_vekdebug ? s_vekdebug->enabledebug : 0; }

t_vek_err vekdebug_setatoms(symbol *name, long count, const atom *atoms)
{
    if (!s_vekdebug_class)
        return VEK_ERR_GENERIC;
    vekdebug *x = instance();
    if (!x || !x->enabledebug)
        return VEK_ERR_GENERIC;
    if (!object_attr_get(x, name)) {
        t_vek_err err = object_addattr_atoms(x, name, VEK_SYM("atom"), 0, 0, nullptr);
        if (err != VEK_ERR_NONE)
            return err;
    }
    return object_attr_setvalueof(x, name, count, atoms);
}

t_vek_err vekdebug_setformat(symbol *name, const char *format, ...)
{
    if (!s_vekdebug_class || !instance() || !s_vekdebug->enabledebug)
        return VEK_ERR_NONE;
    long ac = 0;
    atom *av = nullptr;
    va_list args;
    va_start(args, format);
    t_vek_err err = atom_setformat_va(&ac, &av, format, args);
    va_end(args);
    if (err == VEK_ERR_NONE)
        err = vekdebug_setatoms(name, ac, av);
    sysmem_freeptr(av);
    return err;
}

VEK_END_C
