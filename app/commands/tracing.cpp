/* The tracing commands of the "vek" object: switching the message
 * debugger on and off, stepping, and the menu state of its commands.
 *
 * Tracing runs without overdrive: turning it on takes an overdrive lock
 * (remembering the state to restore) and turning it off gives it back.
 * When the debugger is stopped inside a message, turning tracing off only
 * lets the message stack run out; the kernel then ends the trace and gives
 * the lock back itself. */
#include "app/commands/commands.h"
#include "app/commands/commands_private.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/core.h"
#include "kernel/msgstack.h"
#include "kernel/time/defer.h"
#include "ui/menus/jmenu.h"

namespace {

bool editor() { return (vek_target_flags_get() & (0x01 | 0x20)) != 0; }

void m_traceenable(object *)
{
    if (editor())
        trace_enable(!g_vek_trace);
}

void m_tracedisable(object *)
{
    if (editor())
        trace_enable(0);
}

template <void (*fn)(void)> void m_debug(object *)
{
    if (editor())
        fn();
}

void check_autostep(object *, symbol *, long argc, atom *argv)
{
    jmenu_command_setstate(VEK_SYM("traceautostep"), argc ? (long)atom_getlong(argv) : 0);
}

void m_traceautostep(object *x, long v)
{
    if (!editor())
        return;
    msg_debug_setautostep(v);
    atom a;
    atom_setlong(&a, v);
    defer_low(x, (method)check_autostep, nullptr, 1, &a);
}

const commands_message kRows[] = {
    {"traceenable", (method)m_traceenable, ATOM_NOTHING},
    {"tracedisable", (method)m_tracedisable, ATOM_NOTHING},
    {"tracestep", (method)m_debug<msg_debug_step>, ATOM_NOTHING},
    {"tracecontinue", (method)m_debug<msg_debug_continue>, ATOM_NOTHING},
    {"traceabort", (method)m_debug<msg_debug_abort>, ATOM_NOTHING},
    {"tracepause", (method)m_debug<msg_debug_pause>, ATOM_NOTHING},
    {"traceautostep", (method)m_traceautostep, ATOM_LONG},
};

} // namespace

VEK_BEGIN_C

void trace_enable(long on)
{
    on = on != 0;
    if (on)
        vek_lockoverdrive(0);
    if (on == (g_vek_trace != 0))
        return;
    if (!on && msg_debug_canstep()) {
        msg_debug_autocontinue();
        return;
    }
    g_vek_trace = on;
    jmenu_command_setstate(VEK_SYM("traceenable"), on);
    vekcore_wiretap_redraw();
    if (!on)
        vek_unlockoverdrive(0);
}

VEK_END_C

void commands_add_trace_messages(vekclass *c) { commands_addmessages(c, kRows); }
