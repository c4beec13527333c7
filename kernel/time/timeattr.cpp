/* Time objects and time attributes: one value per owner attribute, kept in
 * the unit it was written in, scheduled on a clock (fixed units, optionally
 * through a setclock) or on the owner's transport (tempo-relative units),
 * with quantisation, limited scheduling, phase, listening and the per-owner
 * interface that ties an owner's time objects to one transport.
 *
 * A value changes only through a successful parse that the positive minimum
 * allows; the fixed flag (0x40) and the bars/beats/units flag (0x2000) follow
 * every such change. The interface lives in the owner's obex under "time"
 * and holds one reference to its transport; its table does not own the time
 * objects, which remove themselves when freed. */
#include "kernel/time/itm_private.h"
#include "kernel/once.h"

#include <cmath>
#include <mutex>
#include <vector>

using namespace vitm;

namespace {

// Turns a written time into a clock delay or a transport event, and back into atoms. Both setters
// go through setparse and then after_set, which re-arms permanent times and updates a listener.
// Scheduling picks the clock or the transport by the current unit. When a time object runs its own
// task, expiry passes through time_tick, which shares t_pending and t_next with
// time_schedule_limit to space out calls. The transport is looked up through the owner's interface
// at each use, so replacing it there reaches all of that owner's time objects.
std::atomic<vekclass *> s_timeclass{nullptr};
std::atomic<vekclass *> s_ifaceclass{nullptr};

symbol *empty() { return ITM_SYM(""); }

// The owner must pass the validity and header checks before its obex is searched. The class check
// on the result keeps an unrelated object stored under "time" from being used as an interface.
_itm_interface *interface_of(void *owner)
{
    void *v = nullptr;
    if (!owner || !object_valid(owner) || object_is_smallheader(owner) ||
        object_obex_lookup(owner, ITM_SYM("time"), &v) != 0 || !is_instance_of(v, s_ifaceclass.load()))
        return nullptr;
    return (_itm_interface *)v;
}

void *owner_scheduler(_timeobject *x) { return scheduler_fromobject(x->t_owner); }

// The result is 0 if the scheduler call writes nothing.
double owner_now(_timeobject *x)
{
    double v = 0;
    scheduler_gettime(owner_scheduler(x), &v);
    return v;
}

// The task receives t_reported, which time_new_custom lets differ from the owner, together with
// the defer setting and the time object itself. It runs directly in the caller's thread.
void call_task(_timeobject *x)
{
    if (x->t_task)
        ((time_task)x->t_task)(x->t_reported, x->t_defer, x);
}

// For samples the count is the lasting value and the milliseconds follow the sample rate: 441
// samples are 10 ms at 44100 but 5 ms at 88200. Code that schedules by t_ms calls this first.
void refresh_samples_ms(_timeobject *x)
{
    if (x->t_unit == ITM_SYM("samples"))
        x->t_ms = itm_sampstoms(time_getitm(x), x->t_samples);
}

// The setclock is looked up by name on each call, so one that appears or goes away later is taken
// into account; with none found the ordinary clock is used.
void schedule_clock(_timeobject *x, double delay)
{
    if (!x->t_clock)
        return;
    if (_setclock *sc = setclock_fromname(x->t_setclock))
        setclock_fdelay(sc, x->t_clock, delay);
    else
        clock_fdelay(x->t_clock, delay);
}

// Such a time names a fixed place on the transport, so it is set at that place rather than delayed
// from now, and quantisation does not apply.
bool positional_permanent(_timeobject *x)
{
    return (x->t_flags & (TIME_FLAG_POSITION | TIME_FLAG_PERMANENT)) == (TIME_FLAG_POSITION | TIME_FLAG_PERMANENT);
}

// With the check flag set, a zero answer from the owner's "canschedule" leaves the present
// schedule alone. Otherwise the time is armed again without quantisation.
void reschedule_with_consent(_timeobject *x)
{
    if ((x->t_flags & TIME_FLAG_CHECKSCHEDULE) && !object_method(x->t_owner, ITM_SYM("canschedule"), x->t_attrname))
        return;
    time_schedule(x, nullptr);
}

void update_listen(_timeobject *x)
{
    if (x->t_listen)
        object_attr_setfloat(x->t_owner, x->t_listen, time_getms(x));
}

/* Parses atoms into the value; false leaves the value as it was. */
bool setparse(_timeobject *x, long argc, const atom *argv)
{
    _itm *t = time_getitm(x);
    double ticks, ms;
    // The current unit and bar record serve as starting values, because itm_parse leaves them
    // unwritten for some inputs. Results stay in locals until the minimum has been checked, so a
    // refusal changes nothing.
    symbol *unit = x->t_unit;
    _itm_bbu bbu = x->t_bbu;
    char isbbu = 0;
    if (itm_parse(t, argc, argv, x->t_flags, &ticks, &ms, &unit, &bbu, &isbbu) != VEK_ERR_NONE)
        return false;
    // A value equal to the minimum passes: with a minimum of 10 ms, 5 ms is refused and 10 ms
    // accepted. The two may be in different units, so the comparison depends on the transport. A
    // minimum that no longer parses is ignored.
    if ((x->t_flags & TIME_FLAG_POSITIVE) && x->t_posmin) {
        long mc = 0;
        atom *mv = nullptr;
        atomarray_getatoms(x->t_posmin, &mc, &mv);
        _itm_timevalue value = {ms, ticks, unit}, minimum = {0, 0, nullptr};
        if (itm_parse(t, mc, mv, x->t_flags, &minimum.ticks, &minimum.ms, &minimum.unit, nullptr, nullptr) == 0 &&
            itm_compare_times(t, &value, &minimum) < 0)
            return false;
    }
    x->t_ticks = ticks;
    x->t_ms = ms;
    x->t_unit = unit;
    x->t_bbu = bbu;
    if (itm_isunitfixed(unit)) {
        x->t_flags |= TIME_FLAG_FIXED;
        if (unit == ITM_SYM("samples"))
            x->t_samples = ms * itm_getsr(t) * 0.001;
    } else {
        x->t_flags &= ~(t_atom_long)TIME_FLAG_FIXED;
    }
    // This flag marks values that time_updatetimesignature has to work out again when the
    // signature changes.
    if (isbbu)
        x->t_flags |= TIME_FLAG_BBUSOURCE;
    else
        x->t_flags &= ~(t_atom_long)TIME_FLAG_BBUSOURCE;
    return true;
}

// Only permanent times are re-armed here. For others an event already under way keeps its old
// delay until the owner schedules again.
void after_set(_timeobject *x)
{
    if (x->t_flags & TIME_FLAG_PERMANENT)
        reschedule_with_consent(x);
    update_listen(x);
}

// Adapts the three-argument event callback to time_tick, which the plain clock calls directly.
void event_tick(void *owner, void *, void *) { time_tick((_timeobject *)owner); }

/* ---- the time class ---- */

void *time_getowner(_timeobject *x) { return x->t_reported; }

void time_notify(_timeobject *x, symbol *, symbol *msg, void *sender, void *data)
{
    // A tempo change alters the milliseconds of a tempo-relative value, so the listening attribute
    // is written again.
    if (msg == ITM_SYM("attr_modified")) {
        if (is_itm(sender) && data && attr_getname(data) == ITM_SYM("tempo"))
            update_listen(x);
    } else if (msg == ITM_SYM("timesigchanged")) {
        time_updatetimesignature(x);
    } else if (msg == ITM_SYM("schedresumed")) {
        // While t_pending is set time_schedule_limit returns at once, so clearing it lets new
        // requests through.
        x->t_pending = 0;
    }
}

// With no minimum stored the answer is a single float 0, not an empty list.
t_vek_err get_posmin(_timeobject *x, void *, long *argc, atom **argv)
{
    if (!argc || !argv)
        return VEK_ERR_INVALID_PTR;
    long n = 0;
    atom *v = nullptr;
    if (x->t_posmin)
        atomarray_getatoms(x->t_posmin, &n, &v);
    char alloc;
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    if (n > 0)
        atom_copy(n, v, *argv);
    else
        atom_setfloat(*argv, 0);
    return VEK_ERR_NONE;
}

t_vek_err set_posmin(_timeobject *x, void *, long argc, atom *argv)
{
    if (!(x->t_flags & TIME_FLAG_POSITIVE) || argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    _itm *t = time_getitm(x);
    double ticks, ms;
    // The minimum must be above zero in its own kind of unit, milliseconds or ticks. Zero or
    // unreadable input removes the stored minimum and still reports success.
    symbol *unit = nullptr;
    if (itm_parse(t, argc, argv, x->t_flags, &ticks, &ms, &unit, nullptr, nullptr) == 0 &&
        (itm_isunitfixed(unit) ? ms : ticks) > 0) {
        if (x->t_posmin)
            object_free(x->t_posmin);
        x->t_posmin = atomarray_new(argc, argv);
        long ac = 0;
        atom *av = nullptr;
        // The unit must be written out here even if the flags suppress it: 480 ticks as a bare 480
        // would be read back as 480 ms.
        itm_format(t, x->t_flags & ~(long)TIME_FLAG_NOUNITS, x->t_unit, &ac, &av, x->t_ms, x->t_ticks);
        setparse(x, ac, av);
        sysmem_freeptr(av);
    } else if (x->t_posmin) {
        object_free(x->t_posmin);
        x->t_posmin = nullptr;
    }
    return VEK_ERR_NONE;
}

// Gives back the transport reference taken by itm_interface_new or, after a change, by
// set_transport.
void iface_free(_itm_interface *i)
{
    object_free(i->i_times);
    itm_dereference(i->i_transport);
}

/* ---- class attributes ---- */

void setting_sym(vekclass *c, const char *attr, const char *setting, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("symbol"), 0, 1, &a);
}

void setting_long(vekclass *c, const char *attr, const char *setting, t_atom_long value)
{
    atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("long"), 0, 1, &a);
}

/* The time object a companion attribute reads and writes. */
_timeobject *companion_of(void *owner, void *attr)
{
    // The "timeobj" setting, stored by add_companion, names the main time attribute. This lets one
    // getter and one setter serve several companions.
    long ac = 0;
    atom *av = nullptr;
    if (!owner || class_attr_attr_getvalueof(object_class(owner), attr_getname(attr), ITM_SYM("timeobj"), &ac, &av) !=
                      VEK_ERR_NONE)
        return nullptr;
    symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    sysmem_freeptr(av);
    return name ? time_getnamed(owner, name) : nullptr;
}

/* The companion attributes "lookahead", "defer" and "eventlist". */
t_vek_err get_companion(void *owner, void *attr, long *argc, atom **argv)
{
    if (!one_atom(argc, argv))
        return VEK_ERR_GENERIC;
    _timeobject *x = companion_of(owner, attr);
    symbol *name = attr_getname(attr);
    if (name == ITM_SYM("lookahead"))
        atom_setfloat(*argv, x ? x->t_lookahead : 0);
    else if (name == ITM_SYM("defer"))
        atom_setlong(*argv, x ? x->t_defer : 0);
    else
        atom_setsym(*argv, x && x->t_eventlist ? x->t_eventlist : empty());
    return VEK_ERR_NONE;
}

// A missing time object or an empty argument list is accepted without effect, so the caller sees
// no error.
t_vek_err set_companion(void *owner, void *attr, long argc, atom *argv)
{
    _timeobject *x = companion_of(owner, attr);
    if (!x || argc < 1 || !argv)
        return VEK_ERR_NONE;
    symbol *name = attr_getname(attr);
    if (name == ITM_SYM("lookahead"))
        x->t_lookahead = atom_getfloat(argv);
    else if (name == ITM_SYM("defer"))
        x->t_defer = atom_getlong(argv) != 0;
    else
        x->t_eventlist = atom_getsym(argv);
    return VEK_ERR_NONE;
}

t_vek_err get_transport(void *owner, void *, long *argc, atom **argv)
{
    if (!one_atom(argc, argv))
        return VEK_ERR_GENERIC;
    _itm_interface *i = interface_of(owner);
    symbol *name = i && i->i_transport ? i->i_transport->t_name : empty();
    // The global transport's internal name is shown as "<default>".
    atom_setsym(*argv, name == ITM_SYM("__masterclock__") ? ITM_SYM("<default>") : name);
    return VEK_ERR_NONE;
}

// Carries three values through the single argument that hashtab_funall hands to its callback.
struct moving {
    _itm *from, *to;
    void *owner;
};

// The event is taken off before the attachment moves, so it cannot fire from the old transport
// afterwards. The owner then decides through "reschedule" how to arm it again.
void move_time(_hashtab_entry *e, void *arg)
{
    moving *m = (moving *)arg;
    _timeobject *x = (_timeobject *)e->value;
    itmclock_unset(x->t_event);
    object_detach_byptr(x, m->from);
    object_attach_byptr(x, m->to);
    object_method(m->owner, ITM_SYM("reschedule"), x);
}

t_vek_err set_transport(void *owner, void *, long argc, atom *argv)
{
    _itm_interface *i = interface_of(owner);
    if (!i)
        return VEK_ERR_NONE;
    _itm *t = itm_getfromarg(owner, argc > 0 && argv ? atom_getsym(argv) : empty());
    _itm *old = i->i_transport;
    if (!t || t == old)
        return VEK_ERR_NONE;
    // The order matters. The new transport is referenced and installed first, so an owner that
    // reschedules during the walk already finds it through time_getitm. The old one is released
    // last, because move_time still detaches from it.
    itm_reference(t);
    i->i_transport = t;
    moving m = {old, t, owner};
    hashtab_funall(i->i_times, move_time, &m);
    itm_dereference(old);
    return VEK_ERR_NONE;
}

void add_companion(vekclass *c, const char *mainattr, const char *name, const char *type, const char *label,
                   method get = (method)get_companion, method set = (method)set_companion)
{
    class_addattr(c, attribute_new(name, gensym(type), 0, get, set));
    setting_sym(c, name, "label", gensym_tr(label));
    setting_sym(c, name, "timeobj", gensym(mainattr));
}

} // namespace

namespace vitm {

vekclass *time_class()
{
    time_initclass();
    return s_timeclass.load();
}

bool is_timeobject(void *o) { return is_instance_of(o, s_timeclass.load()); }

} // namespace vitm

VEK_BEGIN_C

void time_initclass(void)
{
    // Both classes are registered once, and each pointer is published only after its registration,
    // so a reader that sees one gets a finished class.
    vek_once([] {
        vekclass *c = class_new("time", nullptr, (method)time_free, sizeof(_timeobject), nullptr, ATOM_CANT, 0);
        class_addmethod(c, (method)time_getowner, "getowner", ATOM_CANT, 0);
        class_addmethod(c, (method)time_notify, "notify", ATOM_CANT, 0);
        class_addattr(c, attribute_new("positiveminimum", VEK_SYM("atom"), 0, (method)get_posmin, (method)set_posmin));
        class_register(VEK_SYM("nobox"), c);
        s_timeclass.store(c);
        vekclass *ic = class_new("itm_interface", nullptr, (method)iface_free, sizeof(_itm_interface), nullptr,
                                 ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), ic);
        s_ifaceclass.store(ic);
    });
}

// The interface is found again through the owner's obex, so an owner without a full object header
// is refused.
_itm_interface *itm_interface_new(void *owner, symbol *transportname)
{
    time_initclass();
    if (!owner || !object_valid(owner) || object_is_smallheader(owner))
        return nullptr;
    _itm_interface *i = (_itm_interface *)object_alloc(s_ifaceclass.load());
    if (!i)
        return nullptr;
    i->i_times = hashtab_new(0);
    hashtab_flags(i->i_times, HASHTAB_FLAG_REFERENCE);
    i->i_transport = itm_getfromarg(owner, transportname ? transportname : empty());
    itm_reference(i->i_transport);
    object_obex_store(owner, ITM_SYM("time"), i);
    return i;
}

_timeobject *time_new(void *owner, symbol *attrname, method task, long flags)
{
    return time_new_custom(owner, attrname, task, flags, owner);
}

_timeobject *time_new_custom(void *owner, symbol *attrname, method task, long flags, void *reported)
{
    itm_initclass();
    _timeobject *x = (_timeobject *)object_alloc(time_class());
    if (!x)
        return nullptr;
    // The first time object of an owner creates the interface with an empty transport name; later
    // ones share it.
    _itm_interface *i = interface_of(owner);
    if (!i)
        i = itm_interface_new(owner, empty());
    if (i && attrname)
        hashtab_storeflags(i->i_times, attrname, x, HASHTAB_FLAG_REFERENCE);
    // Notifications from the global transport reach time_notify through this attachment;
    // time_listen adds one for another transport.
    object_attach_byptr(x, itm_getglobal());
    if (owner && object_valid(owner))
        object_obex_storeflags(x, VEK_SYM("#S"), scheduler_fromobject(owner), OBEX_STORE_VALUE);
    x->t_owner = (object *)owner;
    x->t_reported = (object *)reported;
    x->t_unit = (flags & TIME_FLAG_TICKSONLY) ? ITM_SYM("ticks") : ITM_SYM("ms");
    x->t_task = task;
    x->t_flags = flags;
    x->t_attrname = attrname;
    x->t_eventlist = empty();
    x->t_setclock = empty();
    // With the self flag, clock and event both call time_tick or its adapter with the time object.
    // Without it they call the task straight with the owner, past time_tick and its bookkeeping.
    // Without the clock flag neither exists, and the scheduling functions have nothing to arm.
    if (flags & TIME_FLAG_USECLOCK) {
        bool self = (flags & TIME_FLAG_TASKSELF) != 0;
        x->t_clock = clock_new(self ? (void *)x : owner, self ? (method)time_tick : task);
        x->t_event = itmclock_new(self ? (void *)x : owner, x, self ? (method)event_tick : task, nullptr,
                                  (flags & TIME_FLAG_PERMANENT) ? 1 : 0);
    }
    return x;
}

void time_free(_timeobject *x)
{
    if (_itm_interface *i = interface_of(x->t_owner)) {
        // The entry is removed only if it still points to this object, since a newer one may have
        // been stored under the same name.
        void *v = nullptr;
        if (x->t_attrname && hashtab_lookup(i->i_times, x->t_attrname, &v) == 0 && v == x)
            hashtab_chuckkey(i->i_times, x->t_attrname);
        if (x->t_attached)
            object_detach_byptr(x, i->i_transport);
    }
    object_detach_byptr(x, itm_getglobal());
    if (x->t_clock)
        clock_free(x->t_clock);
    if (x->t_event)
        object_free(x->t_event);
    if (x->t_posmin)
        object_free(x->t_posmin);
}

t_vek_err time_setvalue(_timeobject *x, symbol *unit, long argc, const atom *argv)
{
    if (!x)
        return VEK_ERR_INVALID_PTR;
    std::vector<atom> v;
    // At most 63 atoms are taken, which leaves room for the unit as a 64th. The unit goes last:
    // 500 with the unit ticks is parsed as "500 ticks". "list" is a message name and not a unit.
    long n = argc > 63 ? 63 : argc;
    if (n > 0 && argv)
        v.assign(argv, argv + n);
    if (unit && unit != ITM_SYM("list")) {
        atom a;
        atom_setsym(&a, unit);
        v.push_back(a);
    }
    if (!setparse(x, (long)v.size(), v.data()))
        return VEK_ERR_GENERIC;
    after_set(x);
    // The value did not come through the attribute setter, so the attribute is touched to announce
    // the change.
    if (x->t_attrname)
        object_attr_touch(x->t_owner, x->t_attrname);
    return VEK_ERR_NONE;
}

t_vek_err time_attr_setvalue(void *owner, void *attr, long argc, atom *argv)
{
    _timeobject *x = time_getnamed(owner, attr_getname(attr));
    if (!x)
        return VEK_ERR_GENERIC;
    // With "sampledefault" on, a lone number gets the unit samples, so 441 means 10 ms at 44100.
    // Symbols such as 4n and longer lists are parsed as they are.
    atom two[2];
    if (argc == 1 && argv && (argv->a_type == ATOM_LONG || argv->a_type == ATOM_FLOAT) &&
        object_attr_attr_getlong(owner, attr_getname(attr), ITM_SYM("sampledefault"))) {
        two[0] = argv[0];
        atom_setsym(two + 1, ITM_SYM("samples"));
        argc = 2;
        argv = two;
    }
    if (!setparse(x, argc, argv))
        return VEK_ERR_GENERIC;
    after_set(x);
    return VEK_ERR_NONE;
}

t_vek_err time_attr_getvalue(void *owner, void *attr, long *argc, atom **argv)
{
    _timeobject *x = time_getnamed(owner, attr_getname(attr));
    if (!x || !argc || !argv)
        return VEK_ERR_GENERIC;
    // Ticks come from time_getticks and not from the field, so a value in bars and beats follows
    // the current signature.
    itm_format(time_getitm(x), x->t_flags, x->t_unit, argc, argv, x->t_ms, time_getticks(x));
    return *argc > 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err class_time_addattr(vekclass *c, const char *attrname, const char *label, long flags)
{
    if (!c || !attrname)
        return VEK_ERR_INVALID_PTR;
    _attr *a = attribute_new(attrname, VEK_SYM("atom"), 0, (method)time_attr_getvalue, (method)time_attr_setvalue);
    if (!a)
        return VEK_ERR_OUT_OF_MEMORY;
    a->size = 10;
    class_addattr(c, a);
    setting_sym(c, attrname, "style", VEK_SYM("time"));
    if (label)
        setting_sym(c, attrname, "label", gensym_tr(label));
    // If both restricting flags are given, the tick units win.
    const char *units = (flags & TIME_FLAG_TICKSONLY)   ? "ticks bars.beats.units notevalues"
                        : (flags & TIME_FLAG_FIXEDONLY) ? "ms hh:mm:ss hz samples"
                                                        : "ms hh:mm:ss ticks bars.beats.units notevalues hz samples";
    class_attr_addattr_parse(c, attrname, "units", VEK_SYM("atom"), 0, units);
    setting_sym(c, attrname, "category", gensym_tr("Timing"));
    if (flags & TIME_FLAG_LOOKAHEAD) {
        add_companion(c, attrname, "lookahead", "float64", "Lookahead");
        setting_long(c, "lookahead", "invisible", 1);
    }
    // The defer setting reaches a task only through call_task, hence the tie to the self flag.
    if (flags & TIME_FLAG_TASKSELF) {
        add_companion(c, attrname, "defer", "float64", "Defer");
        setting_sym(c, "defer", "style", VEK_SYM("onoff"));
        setting_sym(c, "defer", "category", gensym_tr("Timing"));
    }
    if (flags & TIME_FLAG_TRANSPORT) {
        add_companion(c, attrname, "transport", "symbol", "Transport", (method)get_transport, (method)set_transport);
        setting_sym(c, "transport", "category", gensym_tr("Timing"));
    }
    if (flags & TIME_FLAG_EVENTLIST) {
        add_companion(c, attrname, "eventlist", "symbol", "Event List");
        setting_sym(c, "eventlist", "category", gensym_tr("Timing"));
    }
    if (flags & TIME_FLAG_SAMPLEDEFAULT)
        setting_long(c, attrname, "sampledefault", 1);
    return VEK_ERR_NONE;
}

void time_schedule(_timeobject *x, _timeobject *q)
{
    if (!x)
        return;
    // Fixed units ignore the quantisation and need no transport.
    if (time_isfixedunit(x)) {
        refresh_samples_ms(x);
        schedule_clock(x, x->t_ms);
        return;
    }
    _itm *t = time_getitm(x);
    if (!t || !x->t_event)
        return;
    if (positional_permanent(x)) {
        itmclock_set(x->t_event, t, nullptr, time_getticks(x));
        return;
    }
    // The delay already ends on the grid of q; the grid size in whole ticks is passed along with
    // it.
    double delay = q ? time_calcquantize(x, t, q) : time_getticks(x);
    double quantum = q ? (double)trunc_long(time_getticks(q)) : 0;
    itmclock_delay(x->t_event, t, nullptr, quantum, delay);
}

void time_now(_timeobject *x, _timeobject *q)
{
    if (!x)
        return;
    if (time_isfixedunit(x)) {
        schedule_clock(x, 0);
        return;
    }
    _itm *t = time_getitm(x);
    if (!t || !x->t_event)
        return;
    if (positional_permanent(x)) {
        itmclock_set(x->t_event, t, nullptr, 0);
        return;
    }
    double delay = 0, quantum = 0;
    // Setting the ticks to zero makes time_calcquantize measure from now to the next grid line: at
    // position 100 with a grid of 240 the delay is 140. It works for bars and beats too, because
    // time_getticks returns a zero field before looking at the record.
    if (q) {
        double saved = x->t_ticks;
        x->t_ticks = 0;
        delay = time_calcquantize(x, t, q);
        x->t_ticks = saved;
        quantum = (double)trunc_long(q->t_ticks);
    }
    itmclock_delay(x->t_event, t, nullptr, quantum, delay);
}

// Adjusts the delay so that the end point falls on a multiple of the grid. From position 100, a
// delay of 480 ends at 580; on a grid of 240 that is 2.42 steps, so the end moves back to 480 and
// the delay becomes 380. A fraction above 0.49 goes up, and so does any fraction when the grid is
// larger than the delay. A missing or zero grid returns the delay unchanged, which also avoids
// dividing by zero.
double time_calcquantize(_timeobject *x, _itm *t, _timeobject *q)
{
    double tt = time_getticks(x);
    double qq = q ? time_getticks(q) : 0;
    if (qq == 0)
        return tt;
    double s = itm_getticks(t) + tt, xq = s / qq;
    double k = std::trunc(xq), f = xq - k;
    if (f > 0.49 || (f > 0 && qq > tt))
        k += 1;
    double d = qq * k - s;
    return tt + d >= 0 ? tt + d : tt - d;
}

// Runs the task at once if the interval has passed, otherwise once at its end. With 100 ms, a call
// at 1000 runs and sets t_next to 1100; a call at 1030 arms the clock for 70 ms, and one at 1050
// is dropped because a run is pending.
void time_schedule_limit(_timeobject *x, _timeobject *q)
{
    if (!x || x->t_pending)
        return;
    if (time_isfixedunit(x)) {
        double n = owner_now(x);
        if (n < x->t_next) {
            x->t_pending = 1;
            schedule_clock(x, x->t_next - n);
            return;
        }
        refresh_samples_ms(x);
        x->t_next = n + x->t_ms;
        call_task(x);
        x->t_pending = 0;
        return;
    }
    _itm *t = time_getitm(x);
    if (!t)
        return;
    double p = itm_getticks(t);
    double d = q ? time_calcquantize(x, t, q) : time_getticks(x);
    // The pointer itself is kept for time_tick, so q must live as long as a run may be pending.
    x->t_quantize = q;
    // A due point more than the interval plus 100 ticks ahead means the transport jumped back. At
    // position 0 with t_next 5000 and an interval of 480, -5000 is below -580, so the task is due
    // now instead of after a long silence.
    if (p - x->t_next < -100 - d)
        x->t_next = p;
    if (p >= x->t_next) {
        call_task(x);
        x->t_pending = 0;
        x->t_next = p + d;
    } else if (x->t_event) {
        x->t_pending = 1;
        itmclock_delay(x->t_event, t, nullptr, q ? (double)trunc_long(time_getticks(q)) : 0, x->t_next - p);
    }
}

void time_tick(_timeobject *x)
{
    if (!x)
        return;
    call_task(x);
    // The flag stays set while the task runs, so a limited request made inside a pending run
    // returns at once. A tick from plain scheduling leaves t_next alone.
    bool was = x->t_pending != 0;
    x->t_pending = 0;
    if (!was)
        return;
    if (time_isfixedunit(x)) {
        refresh_samples_ms(x);
        x->t_next = owner_now(x) + x->t_ms;
    } else if (_itm *t = time_getitm(x)) {
        double d = x->t_quantize ? time_calcquantize(x, t, x->t_quantize) : time_getticks(x);
        x->t_next = itm_getticks(t) + d;
    }
}

void time_stop(_timeobject *x)
{
    if (!x)
        return;
    /* Both, so that a unit changed since scheduling cannot leave one armed. */
    if (x->t_clock)
        clock_unset(x->t_clock);
    itmclock_unset(x->t_event);
}

double time_getticks(_timeobject *x)
{
    if (!x)
        return 0;
    // Bars and beats are worked out from the record each time: a duration of one bar is 1920 ticks
    // in 4/4 and 1440 in 6/8.
    if (x->t_ticks != 0 && (x->t_unit == ITM_SYM("bbu") || x->t_unit == ITM_SYM("bars.beats.units"))) {
        double v = 0;
        itm_barbeatunitstoticks(time_getitm(x), x->t_bbu.bar, x->t_bbu.beat, (double)x->t_bbu.units, &v,
                                x->t_flags & TIME_FLAG_POSITION);
        return v;
    }
    return x->t_ticks;
}

double time_getms(_timeobject *x)
{
    if (!x)
        return 0;
    if (time_isfixedunit(x)) {
        refresh_samples_ms(x);
        return x->t_ms;
    }
    // Uses the tempo of this moment: 480 ticks are 500 ms at 120 bpm and 1000 ms at 60.
    return itm_tickstoms(time_getitm(x), time_getticks(x));
}

void time_getphase(_timeobject *x, double *phase, double *slope, double *position)
{
    if (!x)
        return;
    // For fixed units slope and position are not written, so the caller has to preset them.
    if (time_isfixedunit(x)) {
        if (phase)
            *phase = 0;
        return;
    }
    _itm *t = time_getitm(x);
    double p = itm_getticks(t), tt = time_getticks(x);
    if (position)
        *position = p;
    // At position 600 with a length of 480 the phase is 120 / 480 = 0.25.
    if (phase)
        *phase = tt != 0 ? std::fmod(p, tt) / tt : 0;
    if (slope) {
        *slope = 0;
        // The slope is the phase gained per sample while the transport runs: 480 ticks at 120 bpm
        // last 500 ms, or 22050 samples at 44100, giving 1 / 22050.
        if (t && itm_getstate(t) && tt != 0) {
            double sr = std::trunc(itm_getsr(t)), tempo = itm_gettempo(t);
            *slope = 1.0 / (sr * (tt / (tempo * itm_getresolution() / 60000.0)) / 1000.0);
        }
    }
}

long time_isfixedunit(_timeobject *x) { return x && itm_isunitfixed(x->t_unit) ? 1 : 0; }

// The transport is returned without a new reference; the interface keeps holding its own.
_itm *time_getitm(_timeobject *x)
{
    _itm_interface *i = x ? interface_of(x->t_owner) : nullptr;
    return i ? i->i_transport : nullptr;
}

_timeobject *time_getnamed(void *owner, symbol *attrname)
{
    _itm_interface *i = interface_of(owner);
    void *v = nullptr;
    if (!i || !attrname || hashtab_lookup(i->i_times, attrname, &v) != 0)
        return nullptr;
    return (_timeobject *)v;
}

void time_listen(_timeobject *x, symbol *attrname)
{
    _itm *t = time_getitm(x);
    if (!t)
        return;
    x->t_listen = attrname;
    // The constructor has already attached the object to the global transport, so only another one
    // needs attaching. Later calls change just the attribute that is written.
    if (!x->t_attached) {
        if (t != itm_getglobal())
            object_attach_byptr(x, t);
        x->t_attached = 1;
    }
    update_listen(x);
}

// Unit, milliseconds and bar record stay as they are, and nothing is rescheduled. For a value in
// bars and beats time_getticks only tests this number for zero.
void time_setticks(_timeobject *x, double ticks)
{
    if (x)
        x->t_ticks = ticks;
}

void time_setclock(_timeobject *x, symbol *name)
{
    if (!x)
        return;
    _setclock *old = setclock_fromname(x->t_setclock);
    x->t_setclock = name ? name : empty();
    if (!x->t_clock)
        return;
    // An armed clock keeps its remaining time across the change: due at 1500 when the old time
    // source reads 1200, it gets 300 on the new one. -1 stands for a clock that was not armed, and
    // an overdue one is not armed again either.
    double remaining = -1;
    if (clock_isset_nolock(x->t_clock)) {
        double base = old ? setclock_fgettime(old) : owner_now(x);
        remaining = x->t_clock->c_logical - base;
    }
    if (old)
        setclock_unset(old, x->t_clock);
    if (remaining >= 0)
        schedule_clock(x, remaining);
}

// Scheduling in fixed units uses neither of these two attributes.
void time_enable_attributes(_timeobject *x)
{
    if (!x)
        return;
    long fixed = time_isfixedunit(x);
    object_attr_setdisabled(x->t_owner, ITM_SYM("quantize"), fixed);
    object_attr_setdisabled(x->t_owner, ITM_SYM("transport"), fixed);
}

void time_updatetimesignature(_timeobject *x)
{
    if (!x || !(x->t_flags & TIME_FLAG_BBUSOURCE))
        return;
    _itm *t = time_getitm(x);
    long position = x->t_flags & TIME_FLAG_POSITION;
    // A position the transport has already passed keeps its old tick value.
    if (position && time_comparecounter(x, t) < 0)
        return;
    double ticks = 0;
    itm_barbeatunitstoticks(t, x->t_bbu.bar, x->t_bbu.beat, (double)x->t_bbu.units, &ticks, position);
    x->t_ticks = ticks;
    x->t_ms = itm_tickstoms(t, ticks);
    if (time_isfixedunit(x))
        update_listen(x);
    else if (x->t_flags & TIME_FLAG_PERMANENT)
        reschedule_with_consent(x);
}

// Compares bar, then beat, then units, and the first difference decides: 2 1 0 against a transport
// at 2 2 0 gives -1. The transport is read as a position counted from one, with units cut to whole
// ticks.
long time_comparecounter(_timeobject *x, _itm *t)
{
    if (!x)
        return 0;
    t_atom_long bar, beat;
    double units;
    itm_tickstobarbeatunits(t, itm_getticks(t), &bar, &beat, &units, 1);
    const t_atom_long mine[3] = {x->t_bbu.bar, x->t_bbu.beat, x->t_bbu.units};
    const t_atom_long theirs[3] = {bar, beat, trunc_long(units)};
    for (int i = 0; i < 3; i++)
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i] ? 1 : -1;
    return 0;
}

VEK_END_C
