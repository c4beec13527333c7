/* The scheduler's side of the application: suspend and resume notices when
 * the process leaves or regains the foreground, and the scheduler's
 * should-stop test (Command-period held).
 *
 * An object that wants the notices stores its outlet in the slot published
 * on "##suspend##"; the notices leave that outlet on the main thread, from
 * the low-priority queue, so they never interrupt a running message. */
#include "app/startup.h"

#include <atomic>

namespace {

std::atomic<char> s_suspended{0};
outlet *s_suspendoutlet = nullptr;

void send_state(void *, symbol *, long argc, atom *argv)
{
    if (s_suspendoutlet && argc > 0)
        outlet_int(s_suspendoutlet, atom_getlong(argv));
}

void notify(const char *name, char suspended)
{
    if (g_vek_debug)
        object_post(nullptr, "%s", name);
    s_suspended = suspended;
    atom a;
    atom_setlong(&a, suspended ? 0 : 1);
    defer_low(nullptr, (method)send_state, nullptr, 1, &a);
}

} // namespace

VEK_BEGIN_C

void sched_ui_init(void)
{
    VEK_SYM("##suspend##")->thing = &s_suspendoutlet;
    sched_set_schedshouldstopmethod(sched_shouldstop);
}

void sched_notifyappsuspended(void) { notify("sched_notifyappsuspended", 1); }

void sched_notifyappresumed(void) { notify("sched_notifyappresumed", 0); }

/* Command-period is read from the keyboard by the platform layer of the
 * windows, which this build does not have yet: the scheduler is never asked
 * to stop, as when the keys are not held. */
long sched_shouldstop(void) { return 0; }

VEK_END_C
