/* The patcher animator (jpatcheranimator.h).
 *
 * The clock is set exactly while tasks run: adding the first task sets it
 * at once, each tick with tasks left sets it again in 33 ms, and the tick
 * that finds none left reports the end and leaves it unset. Cancelling
 * does not touch the clock, so the next tick still reports the end. */
#include "patcher/controller/jpatcheranimator.h"
#include "kernel/vek.h"

#include <algorithm>
#include <vector>

namespace {

typedef void (*animate_fn)(void *target, void *data, long done, double progress);

struct task {
    double start;
    animate_fn method;
    void *target;
    void *data;
    double duration;
};

vekclass *s_animator;

} // namespace

struct _jpatcheranimator {
    object ob;
    _jpatcher *patcher;
    _clock *clock;
    std::vector<task> *tasks;
    double now;
};

namespace {

void animator_free(_jpatcheranimator *x)
{
    if (x->clock)
        object_free(x->clock);
    x->clock = nullptr;
    delete x->tasks;
    x->tasks = nullptr;
}

/* Steps one task; true when it is done. */
bool step_task(const task &t, double now)
{
    if (!t.method)
        return true;
    double elapsed = now - t.start;
    bool running = elapsed >= 0 && elapsed < t.duration;
    t.method(t.target, t.data, running ? 0 : 1, running ? elapsed / t.duration : 1.0);
    return !running;
}

} // namespace

VEK_BEGIN_C

_jpatcheranimator *jpatcheranimator_new(_jpatcher *patcher)
{
    if (!s_animator) {
        s_animator = class_new("jpatcheranimator", nullptr, (method)animator_free, sizeof(_jpatcheranimator), nullptr,
                               ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_animator);
        (void)VEK_SYM("animate");
    }
    _jpatcheranimator *x = (_jpatcheranimator *)object_alloc(s_animator);
    x->patcher = patcher;
    x->tasks = new std::vector<task>;
    x->tasks->reserve(8);
    x->clock = clock_new(x, (method)jpatcheranimator_tick);
    clock_set_mainthread(x->clock, 1);
    return x;
}

_jpatcheranimator *jpatcheranimator_find(_jpatcher *patcher)
{
    void *found = nullptr;
    if (!patcher || object_obex_lookup(patcher, VEK_SYM("##patcheranimator##"), &found) != VEK_ERR_NONE)
        return nullptr;
    return (_jpatcheranimator *)found;
}

_jpatcheranimator *jpatcheranimator_get(_jpatcher *patcher)
{
    if (!patcher)
        return nullptr;
    if (_jpatcheranimator *found = jpatcheranimator_find(patcher))
        return found;
    _jpatcheranimator *x = jpatcheranimator_new(patcher);
    object_obex_store(patcher, VEK_SYM("##patcheranimator##"), x);
    return x;
}

void jpatcheranimator_free(_jpatcheranimator *x)
{
    if (x)
        object_free(x);
}

long jpatcheranimator_addtask(_jpatcheranimator *x, void *target, void *data, double duration_ms)
{
    if (!x || !target)
        return -1;
    task t = {systimer_gettime(), (animate_fn)zgetfn(target, VEK_SYM("animate")), target, data, duration_ms};
    x->tasks->push_back(t);
    if (x->tasks->size() == 1) {
        clock_fdelay(x->clock, 0);
        jpatcher_patchernotify(x->patcher, VEK_SYM("jpatcheranimator_begin"));
    }
    return 0;
}

void jpatcheranimator_canceltasks(_jpatcheranimator *x, void *target)
{
    if (!x)
        return;
    auto &v = *x->tasks;
    v.erase(std::remove_if(v.begin(), v.end(), [target](const task &t) { return t.target == target; }), v.end());
}

void jpatcheranimator_step(_jpatcheranimator *x, double now)
{
    if (!x)
        return;
    x->now = now;
    auto &v = *x->tasks;
    /* a task's method may cancel tasks: walk by index over what is left */
    for (size_t i = 0; i < v.size();) {
        task t = v[i];
        if (step_task(t, now)) {
            auto it = std::find_if(v.begin(), v.end(), [&](const task &k) { return k.target == t.target && k.start == t.start && k.data == t.data; });
            if (it != v.end())
                v.erase(it);
        } else {
            i++;
        }
    }
    if (!v.empty())
        clock_fdelay(x->clock, 33);
    else
        jpatcher_patchernotify(x->patcher, VEK_SYM("jpatcheranimator_end"));
}

void jpatcheranimator_tick(_jpatcheranimator *x) { jpatcheranimator_step(x, systimer_gettime()); }

long jpatcheranimator_taskcount(_jpatcheranimator *x) { return x ? (long)x->tasks->size() : 0; }

VEK_END_C
