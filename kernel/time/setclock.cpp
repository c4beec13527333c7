/* The setclock box: a named time base driven by messages, by a multiple of
 * scheduler time or by interpolating incoming time steps, on which other
 * objects schedule clocks by name; and the accessors of the outside table
 * data objects.
 *
 * The name's bound-object slot holds the primary setclock of the name; a
 * later box of that name follows it and forwards its messages. Clocks set on
 * a setclock sit in its own list, sorted by logical time and linked through
 * c_next with their list slot naming that list, so the clock layer's
 * clock_unset and clock_fdelay take them out as from any list. The list is
 * changed under the clock's scheduler list lock and used on the scheduler
 * thread. */
#include "kernel/time/sched_private.h"
#include "kernel/once.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

using namespace vsched;

namespace {

// Null until setclock_initclass has registered the class. Until then is_setclock answers false for
// everything, so a caller that passes a setclock falls back to plain scheduler time.
vekclass *s_class = nullptr;
_setclock *s_all = nullptr;           /* every setclock, newest first */

// Each place that uses this has its own static, so gensym runs there once and the symbol is kept.
// The text must be a constant: a value that changed between calls would still give the first
// symbol.
#define SC_SYM(text) ([]() -> symbol * { static symbol *const s_ = gensym(text); return s_; }())

// Checks validity before reading the class, because a name's bound object may be anything.
bool is_setclock(void *o) { return o && s_class && object_valid(o) && vek_class_of(o) == s_class; }

// One hop is enough: a new box follows whatever setclock holds the name, and setclock_free points
// the remaining followers at the heir.
_setclock *target(_setclock *x) { return x->s_primary ? x->s_primary : x; }

// The modes whose time advances through their own clock. PASS and ADD move only when a message
// comes.
bool self_updating(t_atom_long mode)
{
    return mode == SETCLOCK_EXT || mode == SETCLOCK_SMPTE || mode == SETCLOCK_INTERP || mode == SETCLOCK_MUL;
}

_scheduler *sched_of_clock(_clock *c) { return c->c_sched ? (_scheduler *)c->c_sched : (_scheduler *)scheduler_getglobal(); }

/* Puts c into x's list at time, after every clock due at or before it. */
void insert(_setclock *x, _clock *c, double time)
{
    clock_unset(c);
    _scheduler *ls = lock_list_of(sched_of_clock(c));
    _clock **link = &x->s_clocks;
    // Equal times go behind those already there, so clocks due together run in the order they were
    // set. With 10, 20 and 20 waiting, a new 20 becomes the last.
    while (*link && (*link)->c_logical <= time)
        link = &(*link)->c_next;
    c->c_prev = nullptr;
    c->c_next = *link;
    *link = c;
    c->c_logical = c->c_due = time;
    // Stored after the links and times, so a thread that reads the new slot without the lock also
    // sees those written.
    setslot(c, &x->s_clocks);
    unlock_list(ls);
}

/* Takes the first clock out when it is due by limit. */
_clock *take_due(_setclock *x, double limit)
{
    for (;;) {
        _clock *c = x->s_clocks;
        if (!c || c->c_logical > limit)
            return nullptr;
        _scheduler *ls = lock_list_of(sched_of_clock(c));
        // The head was read without the lock, since the lock to take depends on the clock itself.
        // It must be compared again once locked, and the search restarts if it changed.
        if (x->s_clocks != c) { /* unset meanwhile */
            unlock_list(ls);
            continue;
        }
        x->s_clocks = c->c_next;
        c->c_next = nullptr;
        // From here the clock reads as unset, so its task can set it again while it runs.
        setslot(c, nullptr);
        unlock_list(ls);
        return c;
    }
}

/* Runs every clock due by limit, each seeing its own time as the setclock's. */
void run_due(_setclock *x, double limit)
{
    while (_clock *c = take_due(x, limit)) {
        x->s_time = c->c_logical;
        run_clock(c->c_fn, c->c_arg, c->c_qelem);
    }
}

// Nothing lies beyond an infinite limit, so this empties the list. The clocks are left unset and
// are not run.
void detach_all(_setclock *x)
{
    while (take_due(x, HUGE_VAL)) {
    }
}

double update(_setclock *x, double source)
{
    switch (x->s_mode) {
    case SETCLOCK_PASS: x->s_time = source; break;
    case SETCLOCK_EXT:
    case SETCLOCK_SMPTE: {
        double d = source - x->s_time;
        if (d < -500 || d > 500)
            for (_clock *c = x->s_clocks; c; c = c->c_next)
                c->c_logical = c->c_due = d;
        x->s_time = source;
        break;
    }
    case SETCLOCK_INTERP:
        // s_accum counts in 1/1024 of a time unit. The result is held one unit short of the end of
        // the current step, however late the next input is: base 110 and input 20 stop it at 129.
        x->s_accum += x->s_increment;
        x->s_time = std::min(x->s_lastbase + x->s_lastinput - 1, x->s_accum / 1024.0);
        break;
    case SETCLOCK_MUL:
        // Each tick adds a fixed increment, whatever real time has passed. Interval 5 and factor 2
        // add 2.5 per tick, which is half speed.
        x->s_time += x->s_increment;
        x->s_lastreal = source;
        break;
    default: break;
    }
    return x->s_time;
}

/* Arms the own clock to run after delay: in the master's list, else on the scheduler. */
void arm(_setclock *x, double delay)
{
    // Only setup makes the clock, so a box that merely follows another has none to arm.
    if (!x->s_clock)
        return;
    // With a master the delay counts in the master's time, so the updates speed up, slow down or
    // stop with it.
    if (x->s_master)
        insert(x->s_master, x->s_clock, x->s_master->s_time + delay);
    else
        clock_fdelay(x->s_clock, delay);
}

void tick(_setclock *x)
{
    if (!x->s_mode)
        return;
    // For PASS and ADD the message has already moved s_time, so update leaves it as it is and this
    // call only runs what has become due.
    double source = x->s_time;
    if (x->s_mode == SETCLOCK_EXT || x->s_mode == SETCLOCK_SMPTE)
        source = 0;
    else if (x->s_mode == SETCLOCK_INTERP)
        source = clock_returntime();
    double next = update(x, source);
    // run_due overwrites s_time with the times of the clocks it runs, so the new time is kept here
    // and restored afterwards.
    double remembered = x->s_time;
    run_due(x, next);
    x->s_time = remembered;
    if (x->s_mode != SETCLOCK_PASS && x->s_mode != SETCLOCK_ADD)
        arm(x, x->s_interval);
}

// Makes x the holder of its name. It is used for the first box of a name and again for the heir
// when that box is freed, so the clock is created only if there is none.
void setup(_setclock *x)
{
    if (!x->s_clock)
        x->s_clock = clock_new(x, (method)tick);
    x->s_name->thing = x;
    x->s_mode = setclock_symtomode(x->s_modename);
    if (x->s_mode == SETCLOCK_EXT || x->s_mode == SETCLOCK_SMPTE) {
        x->s_time = x->s_lastreal = 0;
    } else if (x->s_mode == SETCLOCK_MUL) {
        x->s_time = x->s_lastreal = clock_returntime();
        if (x->s_factor == 0)
            x->s_factor = 1;
        x->s_increment = x->s_interval / x->s_factor;
        x->s_accum = 0;
    }
    // INTERP is not started here: it has no step to spread until interp_input arms it.
    if (x->s_mode == SETCLOCK_EXT || x->s_mode == SETCLOCK_SMPTE || x->s_mode == SETCLOCK_MUL)
        clock_fdelay(x->s_clock, 0);
}

// Closes the previous step and starts the next, spreading v over the real time the last step took.
// With base 100 and last input 10, clocks up to 109 run and the new base is 110. If v is 20, the
// interval 5 and 50 ms have passed, the increment is 2048, or 2 units per tick. A span of zero or
// less counts as 1 to keep the division valid.
void interp_input(_setclock *x, double v)
{
    double end = x->s_lastbase + x->s_lastinput - 1;
    x->s_time = end;
    run_due(x, end);
    x->s_time = end + 1;
    x->s_lastinput = v;
    double r = clock_returntime(), span = r - x->s_lastreal;
    x->s_increment = v * x->s_interval * 1024.0 / (span <= 0 ? 1 : span);
    x->s_accum = 1024.0 * x->s_time;
    x->s_lastreal = r;
    x->s_lastbase = x->s_time;
    arm(x, 0);
}

/* ---- messages ---- */

void sc_float(_setclock *x, double v)
{
    // Followers hold no time of their own, so the message acts on the box that has the name.
    x = target(x);
    switch (x->s_mode) {
    case SETCLOCK_PASS:
        x->s_time = v;
        tick(x);
        break;
    case SETCLOCK_ADD:
        x->s_time += v;
        tick(x);
        break;
    case SETCLOCK_MUL:
        // A zero factor would divide by zero, so it is ignored and the old one stays.
        if (v != 0) {
            x->s_factor = v;
            x->s_increment = x->s_interval / v;
            x->s_accum = 0;
        }
        arm(x, 0);
        break;
    case SETCLOCK_INTERP: interp_input(x, v); break;
    default: break;
    }
}

void sc_int(_setclock *x, t_atom_long v) { sc_float(x, (double)v); }

void sc_ft1(_setclock *x, double v)
{
    x = target(x);
    if (!x->s_mode)
        return;
    // Kept within 0.001 to 50000, so an interval of 0 cannot re-arm the clock without any delay.
    // The increment below is derived from it and must be recomputed, or the speed ratio would
    // change: factor 2 with interval 10 needs 5.
    x->s_interval = v < 0.001 ? 0.001 : v > 50000 ? 50000 : v;
    if (x->s_mode == SETCLOCK_MUL) {
        x->s_increment = x->s_interval / (x->s_factor != 0 ? x->s_factor : 1);
        x->s_accum = 0;
    }
}

void sc_set(_setclock *x, double v)
{
    x = target(x);
    if (!x->s_mode)
        return;
    if (x->s_mode == SETCLOCK_PASS || x->s_mode == SETCLOCK_ADD)
        x->s_time = v;
    else
        x->s_time += v;
    tick(x);
}

void sc_bang(_setclock *x)
{
    // The time comes from the primary, but it leaves through the outlet of the box that got the
    // bang.
    _setclock *p = target(x);
    if (p->s_mode)
        outlet_float(x->s_ob.o_outlet, p->s_time);
}

void sc_clock(_setclock *x, symbol *name)
{
    _setclock *master = nullptr;
    if (name && name != SC_SYM("")) {
        // A wrong name returns before anything is changed, so the former master stays in force.
        if (!is_setclock(name->thing)) {
            object_error(x, "%s not a setclock", name->name);
            return;
        }
        master = (_setclock *)name->thing;
    }
    x->s_master = master;
    if (self_updating(x->s_mode) && x->s_clock) {
        clock_unset(x->s_clock);
        if (master)
            insert(master, x->s_clock, master->s_time);
    }
}

void sc_reset(_setclock *x, double v)
{
    x = target(x);
    if (x->s_mode == SETCLOCK_INTERP)
        x->s_time = x->s_accum = x->s_lastbase = x->s_lastreal = v;
}

void sc_dblclick(_setclock *x)
{
    post("setclock %s at %.4f:", x->s_name->name, x->s_time);
    long i = 0;
    for (_clock *c = x->s_clocks; c; c = c->c_next, i++) {
        const char *owner = c->c_owner && object_valid(c->c_owner) ? object_classname(c->c_owner)->name : "";
        post(" %ld time %.4f fun %lx owner %s", i, c->c_logical, (unsigned long)(t_ptr_uint)c->c_fn, owner);
    }
}

void sc_assist(_setclock *, void *, long kind, long index, char *text)
{
    const char *s = kind == 2 ? " Current Time of Clock (bang Message)"
                    : index == 0 ? " Time Values or Adjustments"
                                 : " Time Update Interval";
    std::snprintf(text, 500, "%s", s);
}

} // namespace

VEK_BEGIN_C

void setclock_initclass(void)
{
    // setclock_new calls this too, so it must be harmless to repeat.
    vek_once([] {
        vekclass *c = class_new("setclock", (method)setclock_new, (method)setclock_free, sizeof(_setclock), nullptr,
                                ATOM_GIMME, 0);
        class_addmethod(c, (method)sc_int, "int", ATOM_LONG, 0);
        class_addmethod(c, (method)sc_float, "float", ATOM_FLOAT, 0);
        class_addmethod(c, (method)sc_ft1, "ft1", ATOM_FLOAT, 0);
        class_addmethod(c, (method)sc_set, "set", ATOM_FLOAT, 0);
        class_addmethod(c, (method)sc_bang, "bang", 0);
        class_addmethod(c, (method)sc_clock, "clock", ATOM_DEFSYM, 0);
        class_addmethod(c, (method)sc_reset, "reset", ATOM_DEFFLOAT, 0);
        class_addmethod(c, (method)sc_dblclick, "dblclick", ATOM_CANT, 0);
        class_addmethod(c, (method)sc_assist, "assist", ATOM_CANT, 0);
        class_register(VEK_SYM("box"), c);
        s_class = c;
    });
}

void *setclock_new(symbol *, long argc, atom *argv)
{
    setclock_initclass();
    if (argc < 1 || !argv || argv[0].a_type != ATOM_SYM) {
        object_error(VEK_SYM("#B")->thing, "setclock: bad arguments");
        return nullptr;
    }
    _setclock *x = (_setclock *)object_alloc(s_class);
    if (!x)
        return nullptr;
    outlet_new(x, nullptr);
    floatin(x, 1);
    x->s_name = atom_getsym(argv);
    x->s_modename = argc > 1 && argv[1].a_type == ATOM_SYM ? atom_getsym(argv + 1) : SC_SYM("");
    x->s_factor = argc > 2 ? atom_getfloat(argv + 2) : 1;
    if (x->s_factor == 0)
        x->s_factor = 1;
    // The default update interval, in force until a value reaches ft1.
    x->s_interval = 5;
    // A free name is taken over, a setclock's name is followed, and a name held by something else
    // only gives an error. The box is created and joins s_all in all three cases.
    void *bound = x->s_name->thing;
    if (!bound)
        setup(x);
    else if (is_setclock(bound))
        x->s_primary = (_setclock *)bound;
    else
        object_error(x, "%s in use", x->s_name->name);
    x->s_next = s_all;
    s_all = x;
    return x;
}

// The list is emptied first, because each waiting clock's slot points into x. Those clocks are
// left unset and are not handed to the heir.
void setclock_free(_setclock *x)
{
    detach_all(x);
    if (x->s_clock) {
        clock_free(x->s_clock);
        x->s_clock = nullptr;
    }
    /* No setclock keeps driving its updates from a list that is gone. */
    for (_setclock *o = s_all; o; o = o->s_next)
        if (o->s_master == x)
            o->s_master = nullptr;
    // Followers fail this test and leave the name alone. When the holder goes, the newest follower
    // inherits, as s_all runs newest first: with A, then B, then C created, freeing A makes C the
    // holder and B its follower. setup then starts C in its own mode.
    if (x->s_name && x->s_name->thing == x) {
        _setclock *heir = nullptr;
        for (_setclock *o = s_all; o; o = o->s_next)
            if (o->s_primary == x) {
                if (!heir) {
                    heir = o;
                    o->s_primary = nullptr;
                } else {
                    o->s_primary = heir;
                }
            }
        if (heir)
            setup(heir);
        else
            x->s_name->thing = nullptr;
    }
    for (_setclock **link = &s_all; *link; link = &(*link)->s_next)
        if (*link == x) {
            *link = x->s_next;
            break;
        }
}

long setclock_symtomode(symbol *name)
{
    static const struct {
        const char *name;
        long mode;
    } modes[] = {{"", SETCLOCK_PASS},       {"pass", SETCLOCK_PASS}, {"add", SETCLOCK_ADD},     {"ext", SETCLOCK_EXT},
                 {"interp", SETCLOCK_INTERP}, {"mul", SETCLOCK_MUL},  {"smpte", SETCLOCK_SMPTE}};
    if (!name)
        return SETCLOCK_PASS;
    for (const auto &m : modes)
        if (name == gensym(m.name))
            return m.mode;
    post("setclock: no mode %s", name->name);
    return SETCLOCK_NONE;
}

_setclock *setclock_fromname(symbol *name)
{
    return name && is_setclock(name->thing) ? (_setclock *)name->thing : nullptr;
}

void setclock_delay(_setclock *x, _clock *c, long delay) { setclock_fdelay(x, c, (double)delay); }

void setclock_fdelay(_setclock *x, _clock *c, double delay)
{
    if (!c)
        return;
    // Anything that is not a live setclock, null included, leaves the clock on the ordinary
    // scheduler.
    if (!is_setclock(x)) {
        clock_fdelay(c, delay);
        return;
    }
    // Inside a task started by run_due, s_time is that clock's own due time, so repeated delays do
    // not drift.
    insert(x, c, x->s_time + delay);
}

void setclock_unset(_setclock *, _clock *c) { clock_unset(c); }

double setclock_fgettime(_setclock *x)
{
    if (!is_setclock(x))
        return clock_returntime();
    switch (x->s_mode) {
    case SETCLOCK_PASS:
    case SETCLOCK_ADD:
    case SETCLOCK_MUL: return x->s_time;
    case SETCLOCK_EXT:
    case SETCLOCK_SMPTE: return 0;
    default: return clock_returntime();
    }
}

void setclock_getftime(_setclock *x, double *time)
{
    if (time)
        *time = setclock_fgettime(x);
}

// The cast drops the fraction: 12.9 gives 12.
long setclock_gettime(_setclock *x) { return (long)setclock_fgettime(x); }

/* ---- table access ---- */

static object *tabledata(symbol *name)
{
    void *o = name ? name->thing : nullptr;
    return o && object_valid(o) && object_classname(o) == SC_SYM("tabledata") ? (object *)o : nullptr;
}

long table_get(symbol *name, long ***handle, long *size)
{
    object *o = tabledata(name);
    // On failure handle and size are left untouched, so the caller must test the result before
    // using them.
    if (!o)
        return -1;
    object_method(o, SC_SYM("gettabhandle"), handle);
    object_method(o, SC_SYM("getsize"), size);
    return 0;
}

long table_dirty(symbol *name)
{
    object *o = tabledata(name);
    if (!o)
        return -1;
    object_notify(o, SC_SYM("modified"), nullptr);
    return 0;
}

void *tabfromhandle(void *) { return nullptr; }

VEK_END_C
