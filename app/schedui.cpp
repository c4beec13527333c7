/* The scheduler's side of the application: suspend and resume notices when
 * the process leaves or regains the foreground, and the scheduler's
 * should-stop test (Command-period held).
 *
 * An object that wants the notices stores its outlet in the slot published
 * on "##suspend##"; the notices leave that outlet on the main thread, from
 * the low-priority queue, so they never interrupt a running message. The
 * stop test needs the application not suspended, the preference
 * "disableschedstop" off (when the preferences define it) and Command-period
 * held in one of the application's windows. */
#include "app/startup.h"

#include "ui/windows/jkeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace {

std::atomic<char> s_suspended{0};
outlet *s_suspendoutlet = nullptr;

/* Command-period held; the toolkit's own record of the modifiers (no
 * round trip to the window server) is asked first. Command is Ctrl here. */
bool cmdperiod_down() { return juce::ModifierKeys::currentModifiers.isCommandDown() && CmdPeriodDown(); }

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

/* Asked once per main-thread queue pass. */
long sched_shouldstop(void)
{
    if (s_suspended || !cmdperiod_down())
        return 0;
    void *vek = VEK_SYM("vek")->thing;
    if (vek && object_attr_get(vek, VEK_SYM("disableschedstop")) &&
        object_attr_getlong(vek, VEK_SYM("disableschedstop")))
        return 0;
    return 1;
}

VEK_END_C
