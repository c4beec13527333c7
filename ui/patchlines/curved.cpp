/* The curved-cords preference "patchline_curved" and the animator that
 * eases every cord from one shape to the other when it changes.
 *
 * The animator is one "nobox" object made on the first change and kept
 * until quit. While it runs, every 33 ms its
 * clock advances the progress and its queue element reports every cord of
 * every patcher as changed, so all paths are rebuilt with the wiggle of
 * that moment; the last tick sets progress 1 and stops. */
#include "ui/patchlines/patchlines_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "kernel/time/clock.h"
#include "kernel/time/sched.h"
#include "kernel/vek.h"

namespace {

struct animator {
    object ob;
    _clock *clock;
    qelem *queue;
    double start;       /* ms */
    bool running;       /* the start time counts (the timer may read 0 at first) */
    double duration;    /* ms */
    double progress;    /* 0..1 */
};

long s_curved;
animator *s_animator;

long report_lines(_jpatcher *p, void *)
{
    jpatcher_applytolines(p, [](_jpatchline *line, void *) { jpatchline_notifychanged(line); }, nullptr);
    return 0;
}

long report_tree(void *p, void *)
{
    long result = 0;
    jpatcher_traverse((_jpatcher *)p, report_lines, nullptr, &result);
    return 0;
}

void animator_report(animator *) { patcher_eachdo(report_tree, nullptr); }

void animator_tick(animator *x)
{
    double elapsed = systimer_gettime() - x->start;
    if (elapsed >= 0 && elapsed < x->duration) {
        x->progress = elapsed / x->duration;
        clock_fdelay(x->clock, 33);
    } else {
        x->progress = 1;
        x->running = false;
    }
    qelem_set(x->queue);
}

void animator_free(animator *x)
{
    object_free(x->clock);
    qelem_free(x->queue);
}

void animator_quit(void *)
{
    object_free(s_animator);
    s_animator = nullptr;
}

animator *animator_get()
{
    if (s_animator)
        return s_animator;
    static vekclass *c = [] {
        vekclass *k = class_new("jpatchlineanimator", (method)object_alloc, (method)animator_free, sizeof(animator),
                                nullptr, ATOM_NOTHING, 0);
        class_register(VEK_SYM("nobox"), k);
        return k;
    }();
    animator *x = (animator *)object_alloc(c);
    if (!x)
        return nullptr;
    x->clock = clock_new(x, (method)animator_tick);
    clock_set_mainthread(x->clock, 1);
    x->queue = qelem_new(x, (method)animator_report);
    s_animator = x;
    quittask_install((method)animator_quit, nullptr);
    return x;
}

bool starting_up()
{
    eventcontext *ec = eventcontext_get();
    return ec && ec->kind == EVENTCONTEXT_STARTUP;
}

t_vek_err pref_get(void *, void *, long *ac, atom **av) { return atom_answer_long(ac, av, s_curved); }

t_vek_err pref_set(void *, void *, long ac, atom *av)
{
    jpatchline_set_curved(ac > 0 && av ? (long)atom_getlong(av) : 0, interface_ShiftKeyDown());
    return VEK_ERR_NONE;
}

} // namespace

bool curving_progress(double *progress)
{
    animator *x = s_animator;
    if (!x || !x->running || x->progress < 0 || x->progress >= 1)
        return false;
    if (progress)
        *progress = x->progress;
    return true;
}

void curved_define_preference(void)
{
    interface_preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                                 (vek_generic_fn)(method)pref_get, (vek_generic_fn)(method)pref_set, 0);
}

VEK_BEGIN_C

long jpatchline_get_curved(void) { return s_curved; }

void jpatchline_set_curved(long curved, long shift)
{
    curved = curved ? 1 : 0;
    double duration = shift ? 2500 : curved ? 1000 : 500;
    animator *x = animator_get();
    s_curved = curved;
    if (!x)
        return;
    if (starting_up()) {
        x->running = false;    /* the new shape at once */
        return;
    }
    x->start = systimer_gettime();
    x->running = true;
    x->progress = 0;
    x->duration = duration;
    clock_fdelay(x->clock, 0);
}

long jpatchline_curving(void) { return curving_progress(nullptr) ? 1 : 0; }

VEK_END_C
