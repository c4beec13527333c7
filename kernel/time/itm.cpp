/* Transports: creation and lookup by name and scheduler, reference counts,
 * clock sources (the built-in "internal" one and named placeholders), the
 * current position, tempo, signature, state and seek, the signature origin,
 * the notifications from sources and the plug-in sync record.
 *
 * The internal position is origin position + (now - origin time) × rate
 * while running, the origin position while stopped; every change of tempo,
 * state or source re-anchors the origin at the current position first, so
 * the position never jumps. Transports of one name share a list, one per
 * scheduler; the name table points at one of them. */
#include "kernel/time/itm_private.h"
#include "kernel/once.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace vitm;

// The record is handed out as a plain pointer (itm_initclass puts one in a symbol's thing), so a
// field that moves must stop the build here.
static_assert(sizeof(_itm_plugsync) == 128, "plug-in sync record layout");
static_assert(offsetof(_itm_plugsync, s_denfactor) == 48 && offsetof(_itm_plugsync, s_beat) == 56 &&
                  offsetof(_itm_plugsync, s_proc) == 104 && offsetof(_itm_plugsync, s_tempo) == 120,
              "plug-in sync record layout");

namespace {

struct globals {
    _hashtab *names = nullptr;          /* name -> first transport of the name */
    _hashtab *sources = nullptr;        /* name -> clock source */
    _itm *global = nullptr;
    _itm_clocksource *internal = nullptr;
    symbol *defaultname = nullptr;
    // Ticks per quarter note, shared by all transports.
    double resolution = ITM_RESOLUTION;
};

// Allocated once and not deleted, so the tables stay usable while static objects are destroyed at
// exit.
globals &G()
{
    static globals *g = new globals;
    return *g;
}

std::atomic<vekclass *> s_itmclass{nullptr};
std::atomic<vekclass *> s_sourceclass{nullptr};

symbol *empty() { return ITM_SYM(""); }

// The name "default" is not covered here; itm_new and set_clocksource test for it themselves.
bool is_default_name(symbol *s) { return !s || s == empty() || s == ITM_SYM("<default>"); }

/* ---- the internal source ---- */

void internal_getticks(_itm_clocksource *, _itm *t, double *ticks)
{
    *ticks = t->t_state ? (now(t) - t->t_origintime) * t->t_tickspermsec + t->t_originpos : t->t_originpos;
}

t_atom_long internal_getstate(_itm_clocksource *, _itm *t) { return t->t_state; }
void internal_gettempo(_itm_clocksource *, _itm *t, double *bpm) { *bpm = t->t_tempo; }

void internal_gettimesignature(_itm_clocksource *, _itm *t, t_atom_long *num, t_atom_long *den)
{
    *num = t->t_num;
    *den = t->t_den;
}

// Without a usable "dsp" object the output stays 0, as raw_sr preset it, and itm_getsr turns that
// into 44100. Named sources use this function too, hence the test of the source's name.
void internal_getsr(_itm_clocksource *src, _itm *, double *sr)
{
    void *dsp = VEK_SYM("dsp")->thing;
    if (dsp && object_valid(dsp))
        object_method(dsp, ITM_SYM("getsr"), sr);
    else if (src && src->c_name == ITM_SYM("tarn"))
        return;
    else if (vek_target_flags_get() & VEK_TARGET_VFT)
        *sr = 0;
}

/* Placeholders of a named source until outside code fills it in. */
void placeholder_getticks(_itm_clocksource *, _itm *, double *ticks) { *ticks = 0; }
t_atom_long placeholder_getstate(_itm_clocksource *, _itm *) { return 0; }
void placeholder_gettempo(_itm_clocksource *, _itm *, double *bpm) { *bpm = 127; }

void placeholder_gettimesignature(_itm_clocksource *, _itm *, t_atom_long *num, t_atom_long *den)
{
    *num = 4;
    *den = 4;
}

_itm_clocksource *source_new(symbol *name, bool internal)
{
    _itm_clocksource *s = (_itm_clocksource *)object_alloc(s_sourceclass.load());
    if (!s)
        return nullptr;
    s->c_name = name;
    s->c_getticks = internal ? internal_getticks : placeholder_getticks;
    s->c_getstate = internal ? internal_getstate : placeholder_getstate;
    s->c_gettempo = internal ? internal_gettempo : placeholder_gettempo;
    s->c_gettimesignature = internal ? internal_gettimesignature : placeholder_gettimesignature;
    s->c_getsr = internal_getsr;
    object_register(ITM_SYM("nobox"), symbol_unique(), s);
    hashtab_storeflags(G().sources, name, s, HASHTAB_FLAG_REFERENCE);
    return s;
}

bool is_internal(_itm *t) { return t->t_source == G().internal; }

/* ---- rates, origin and state ---- */

void set_rates(_itm *t)
{
    double tempo = raw_tempo(t);
    if (tempo <= 0)
        tempo = 120;
    double r = G().resolution;
    t->t_tickspermsec = tempo * r / 60000.0;
    t->t_mspertick = 60000.0 / (tempo * r);
}

void reanchor(_itm *t)
{
    // The position must be read first: it is computed from the old origin time, and overwriting
    // that time would lose the ticks elapsed since.
    t->t_originpos = itm_getticks(t);
    t->t_origintime = now(t);
}

/* Anchors the signature origin at newpos under the current signature. */
void reanchor_signature(_itm *t, double oldpos, double newpos)
{
    // Sources other than the internal one, and negative positions, leave the origin as it is.
    if (!is_internal(t) || newpos < 0)
        return;
    t_atom_long num, den, bar, beat;
    signature(t, &num, &den);
    double r = G().resolution;
    // Lengths in ticks. In 6/8 at a resolution of 480 a bar is 1440 and a beat 240.
    double barlen = r * (double)num * 4.0 / (double)den, beatlen = r * 4.0 / (double)den;
    double units;
    // Moving backwards, bars are counted from position 0 as if the current signature had held
    // throughout. In 4/4 at 480 ticks, position 3600 gives one whole bar, so bar 2; the remaining
    // 1680 ticks give beat 4, and 3600 modulo 480 gives 240 units.
    if (oldpos > newpos) {
        t_atom_long bars = trunc_long(newpos / barlen);
        bar = bars + 1;
        if (t->t_resetbarcount) {
            beat = 1;
            units = 0;
        } else {
            beat = trunc_long((newpos - barlen * (double)bars) / beatlen) + 1;
            t_atom_long b = trunc_long(beatlen);
            // A beat shorter than one tick truncates to 0, which must not be used as a divisor.
            units = b ? (double)(trunc_long(newpos) % b) : 0;
        }
    } else {
        // Moving forwards, the bar continues from the origin in force, so it has to be converted
        // before the fields below are overwritten.
        origin o = origin_of(t);
        ticks_to_bbu(newpos, num, den, r, &o, 1, &bar, &beat, &units);
        if (t->t_resetbarcount) {
            // With the reset option an origin must fall on a first beat. Bar 5, beat 1, 100 units
            // stays bar 5; beat 3 of bar 5 becomes bar 6. The comparison with LONG_MAX keeps the
            // increment from overflowing.
            if ((beat >= 2 || units > 240) && bar < LONG_MAX)
                bar++;
            beat = 1;
            units = 0;
        }
    }
    t->t_tsoriginpos = newpos;
    t->t_tsoriginbar = bar;
    t->t_tsoriginbeat = beat;
    t->t_originunits = units;
}

void change_state(_itm *t, t_atom_long state, bool reread)
{
    // Read before t_state changes, because the internal source computes its position differently
    // when running and when stopped.
    double c = itm_getticks(t);
    t->t_originpos = c;
    t->t_origintime = now(t);
    if (state) {
        // True for notifications from a source, whose tempo may have changed along with its state;
        // itm_pause and itm_resume pass false.
        if (reread)
            set_rates(t);
        // Set before the seek, since itm_seek calls repoke only when the source reports that it is
        // running. Old and new positions are equal, so the seek does not move the transport.
        t->t_state = 1;
        itm_seek(t, c, c);
        object_notify(t, ITM_SYM("start"), nullptr);
    } else {
        t->t_state = 0;
        clock_unset(t->t_oneshotclock);
        object_notify(t, ITM_SYM("stop"), nullptr);
    }
}

/* ---- attributes ---- */

/* The readable attributes "sr", "tempo", "clocksource" and "externalsync". */
t_vek_err get_attr(_itm *t, void *attr, long *argc, atom **argv)
{
    if (!one_atom(argc, argv))
        return VEK_ERR_GENERIC;
    symbol *name = attr_getname(attr);
    if (name == ITM_SYM("sr"))
        atom_setfloat(*argv, itm_getsr(t));
    else if (name == ITM_SYM("tempo"))
        atom_setfloat(*argv, itm_gettempo(t));
    else if (name == ITM_SYM("clocksource"))
        atom_setsym(*argv, t->t_sourcename ? t->t_sourcename : empty());
    else
        atom_setlong(*argv, is_internal(t) ? 0 : 1);
    return VEK_ERR_NONE;
}

t_vek_err set_tempo(_itm *t, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return VEK_ERR_GENERIC;
    double v = atom_getfloat(argv);
    // Written as a negated comparison so that a NaN is refused as well.
    if (!(v > 0)) {
        object_error(t, "cannot set master clock tempo negative or zero");
        return VEK_ERR_GENERIC;
    }
    if (v == t->t_lasttempo)
        return VEK_ERR_NONE;
    // The position is taken at the old tempo and made the new origin, so the new rate applies from
    // now on and does not rescale time already elapsed.
    double c = itm_getticks(t);
    // Another source keeps its own tempo; for it the value is just remembered in t_lasttempo, and
    // set_rates asks the source again.
    if (is_internal(t))
        t->t_tempo = v;
    t->t_originpos = c;
    t->t_origintime = now(t);
    set_rates(t);
    if (source_running(t))
        repoke(t);
    t->t_lasttempo = v;
    return VEK_ERR_NONE;
}

// Attaching is what brings a source's notifications to itm_notify. The internal source sends none,
// so it is skipped. This works on the current t_source, so callers detach before changing it and
// attach afterwards.
void attach_source(_itm *t, bool attach)
{
    if (is_internal(t))
        return;
    if (attach)
        object_attach_byptr(t, t->t_source);
    else
        object_detach_byptr(t, t->t_source);
}

t_vek_err set_clocksource(_itm *t, void *, long argc, atom *argv)
{
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : empty();
    _itm_clocksource *src = (name == empty() || name == ITM_SYM("default"))
                                ? itm_clocksource_getnamed(G().defaultname, 1)
                                : itm_clocksource_getnamed(name, 1);
    // An unavailable or unchanged source is accepted silently and nothing is disturbed.
    if (!src || src == t->t_source)
        return VEK_ERR_NONE;
    // The position under the old source, kept so that the seek below can tell listeners and
    // pending events where the transport came from.
    double c0 = itm_getticks(t);
    attach_source(t, false);
    t->t_source = src;
    t->t_sourcename = src->c_name;
    attach_source(t, true);
    object_attr_setfloat(t, ITM_SYM("tempo"), itm_gettempo(t));
    itm_seek(t, c0, itm_getticks(t));
    // Needed because set_tempo returns early when the tempo equals t_lasttempo. A transport
    // created on a placeholder source has rates for 127 but t_lasttempo 120; on switching to an
    // internal tempo of 120, that early return would leave the rates for 127 in place.
    set_rates(t);
    return VEK_ERR_NONE;
}

/* ---- messages ---- */

void apply_timesig(_itm *t, const _itm_timesig *sig)
{
    // A missing signature is ignored, so a notification without data changes nothing.
    if (sig)
        itm_settimesignature_base(t, sig->num, sig->den, sig->originbar, sig->originpos);
}

void itm_notify(_itm *t, symbol *, symbol *msg, void *, void *data)
{
    // A notification arriving while another scheduler is current is dropped; with no current
    // scheduler it is accepted.
    void *current = scheduler_get();
    if (current && current != t->t_scheduler)
        return;
    // The meaning of data depends on the message: here the pointer value itself is the state, for
    // "tempo" it points to one double, and for "seek" to two, the old and the new position.
    if (msg == ITM_SYM("updatestate")) {
        change_state(t, (t_atom_long)(t_ptr_int)data, true);
    } else if (msg == ITM_SYM("tempo")) {
        if (data)
            object_attr_setfloat(t, ITM_SYM("tempo"), *(double *)data);
    } else if (msg == ITM_SYM("seek")) {
        if (data)
            itm_seek(t, ((double *)data)[0], ((double *)data)[1]);
    } else if (msg == ITM_SYM("timesigchanged")) {
        apply_timesig(t, (const _itm_timesig *)data);
    } else if (msg == ITM_SYM("notifymult") && data) {
        // One notification may carry several changes. They are applied in the order state, tempo,
        // seek, signature, and a field counts only if its flag is set.
        const _itm_notifymult *m = (const _itm_notifymult *)data;
        if (m->flags & ITM_NOTIFY_STATE)
            change_state(t, m->state, true);
        if (m->flags & ITM_NOTIFY_TEMPO)
            object_attr_setfloat(t, ITM_SYM("tempo"), m->tempo);
        if (m->flags & ITM_NOTIFY_SEEK)
            itm_seek(t, m->oldpos, m->newpos);
        if (m->flags & ITM_NOTIFY_TIMESIG)
            apply_timesig(t, m->timesig);
    }
}

/* The sync procedure: refreshes a record from its transport. */
void plugsync_run(_itm_plugsync *rec)
{
    // The record holds a bare transport pointer, so it is checked before use and the record is
    // left untouched if the check fails.
    _itm *t = rec ? rec->s_transport : nullptr;
    if (!t || !is_itm(t))
        return;
    rec->s_cleared[0] = rec->s_cleared[1] = 0;
    rec->s_flags = 0;
    rec->s_state = itm_getstate(t);
    t_atom_long num, den, bar, beat;
    signature(t, &num, &den);
    rec->s_num = num;
    rec->s_den = den;
    // Length of one beat in quarter notes: 0.5 for a denominator of 8.
    rec->s_denfactor = (float)(4.0 / (double)den);
    double r = G().resolution, p = itm_getticks(t), units;
    origin o = origin_of(t);
    ticks_to_bbu(p, num, den, r, &o, 1, &bar, &beat, &units);
    rec->s_bar = bar;
    rec->s_beat = beat;
    rec->s_beatfraction = units / r;
    // Position in quarter notes: 1200 ticks at a resolution of 480 is 2.5.
    rec->s_ppqpos = p / r;
    rec->s_flags |= 0x1E;
    double tempo = itm_gettempo(t), sr = raw_sr(t);
    rec->s_tempo = tempo;
    // At 120 bpm and 48000 samples per second this is 24000. The divisor is positive because
    // itm_gettempo replaces a bad tempo with 120.
    rec->s_samplesperquarter = (sr > 0 ? sr : 44100.0) * 60.0 / tempo;
}

// Sets what a record needs before its first refresh; s_proc and s_transport together let its
// holder refresh it without knowing the transport's name.
void plugsync_init(_itm *t, _itm_plugsync *rec)
{
    rec->s_reserved = 0;
    rec->s_denfactor = 1.0f;
    rec->s_proc = plugsync_run;
    rec->s_transport = t;
}

void to_plugsync_info(_itm *t, _itm_plugsync *rec)
{
    if (!rec)
        return;
    plugsync_init(t, rec);
    plugsync_run(rec);
}

/* ---- classes ---- */

void oneshot_task(_itm *t) { oneshot_pass(t); }
void permanent_task(_itm *t) { permanent_pass(t); }

void add_attr(vekclass *c, const char *name, const char *type, long flags, method get, method set)
{
    class_addattr(c, attribute_new(name, gensym(type), flags, get, set));
}

void ensure_classes()
{
    // Order matters inside: the tables come before source_new, which stores into one of them, and
    // the internal source comes before any transport is made.
    vek_once([] {
        globals &g = G();
        g.names = hashtab_new(0);
        hashtab_flags(g.names, HASHTAB_FLAG_REFERENCE);
        g.sources = hashtab_new(0);
        hashtab_flags(g.sources, HASHTAB_FLAG_REFERENCE);
        g.defaultname = VEK_SYM("internal");
        itmclock_class();
        time_initclass();

        vekclass *c = class_new("itm", nullptr, (method)itm_free, sizeof(_itm), nullptr, ATOM_CANT, 0);
        class_addmethod(c, (method)itm_notify, "notify", ATOM_CANT, 0);
        class_addmethod(c, (method)to_plugsync_info, "to_plugsync_info", ATOM_CANT, 0);
        add_attr(c, "sr", "float64", 0, (method)get_attr, (method)attr_setter_refuse);
        add_attr(c, "tempo", "float64", 0, (method)get_attr, (method)set_tempo);
        add_attr(c, "clocksource", "symbol", 0, (method)get_attr, (method)set_clocksource);
        class_addattr(c, attr_offset_new("resetbarcount", VEK_SYM("char"), 0, nullptr, nullptr,
                                         (long)offsetof(_itm, t_resetbarcount)));
        add_attr(c, "externalsync", "char", ATTR_READONLY, (method)get_attr, nullptr);
        class_register(VEK_SYM("nobox"), c);
        s_itmclass.store(c);

        vekclass *sc = class_new("itm_clocksource", nullptr, nullptr, sizeof(_itm_clocksource), nullptr, ATOM_CANT,
                                 0);
        // Published before the next line, because source_new allocates from s_sourceclass.
        s_sourceclass.store(sc);
        g.internal = source_new(g.defaultname, true);
        notevalues();
    });
}

// Gives null for an unknown name. Other transports of that name are reached through its t_samename
// list.
_itm *first_of_name(symbol *name)
{
    void *v = nullptr;
    hashtab_lookup(G().names, name, &v);
    return (_itm *)v;
}

struct schedmatch {
    void *sched;
};

long same_scheduler(void *item, void *arg) { return ((_itm *)item)->t_scheduler == ((schedmatch *)arg)->sched; }

} // namespace

namespace vitm {

vekclass *itm_class()
{
    ensure_classes();
    return s_itmclass.load();
}

// Reads the class without creating it, unlike itm_class.
bool is_itm(void *o) { return is_instance_of(o, s_itmclass.load()); }

// Gives 0 when there is no source or no tempo function; the fallback is left to the caller, as in
// itm_gettempo and set_rates.
double raw_tempo(_itm *t)
{
    double v = 0;
    if (t && t->t_source && t->t_source->c_gettempo)
        t->t_source->c_gettempo(t->t_source, t, &v);
    return v;
}

double raw_sr(_itm *t)
{
    double v = 0;
    if (t && t->t_source && t->t_source->c_getsr)
        t->t_source->c_getsr(t->t_source, t, &v);
    return v;
}

// Both results are at least 1, so callers may divide by them; itm_gettimesignature passes on the
// source's values unchecked.
void signature(_itm *t, t_atom_long *num, t_atom_long *den)
{
    t_atom_long n = 4, d = 4;
    if (t)
        itm_gettimesignature(t, &n, &d);
    *num = n > 0 ? n : 1;
    *den = d > 0 ? d : 1;
}

bool source_running(_itm *t) { return itm_getstate(t) != 0; }
bool internal_source(_itm *t) { return is_internal(t); }

// Time is that of the transport's own scheduler, whichever thread asks.
double now(_itm *t)
{
    double v = 0;
    scheduler_gettime(t ? t->t_scheduler : nullptr, &v);
    return v;
}

bool in_event_context(_itm *t)
{
    // The search ends at the nearest transport context. If an event of another transport is nested
    // inside one of this transport, the answer is false.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_TRANSPORT)
            return ec->obj == (object *)t;
    return false;
}

origin origin_of(_itm *t)
{
    origin o;
    if (t) {
        o.pos = t->t_tsoriginpos;
        o.bar = t->t_tsoriginbar;
        o.beat = t->t_tsoriginbeat;
        o.units = t->t_originunits;
    }
    return o;
}

// Converting an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and large
// values stop at 9.2e18, just inside the 64-bit limit of about 9.22e18.
t_atom_long trunc_long(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return (t_atom_long)9.2e18;
    if (v <= -9.2e18)
        return (t_atom_long)-9.2e18;
    return (t_atom_long)v;
}

} // namespace vitm

VEK_BEGIN_C

void itm_initclass(void)
{
    vek_once([] {
        ensure_classes();
        // Calls itm_new directly; itm_getnamed would enter this same one-time block again.
        _itm *t = itm_new(G().defaultname, nullptr, nullptr);
        // Standing references: users who pair itm_reference with itm_dereference take the count
        // from 2 to 3 and back, so they do not free the global transport.
        t->t_refcount += 2;
        G().global = t;
        VEK_SYM("##plugsync_host##")->thing = t->t_sync;
        sched_set_globaltransportmethod([]() -> void * { return itm_getglobal(); });
    });
}

_itm *itm_new(symbol *name, void *scheduler, symbol *sourcename)
{
    // itm_class also sets up the tables and the internal source that the rest of this function
    // relies on.
    _itm *t = (_itm *)object_alloc(itm_class());
    if (!t)
        return nullptr;
    globals &g = G();
    t->t_name = name ? name : g.defaultname;
    t->t_oneshot = linklist_new();
    t->t_permanent = linklist_new();
    linklist_flags(t->t_oneshot, LINKLIST_FLAG_REFERENCE);
    linklist_flags(t->t_permanent, LINKLIST_FLAG_REFERENCE);
    t->t_scheduler = scheduler ? scheduler : scheduler_getglobal();
    object_obex_storeflags(t, VEK_SYM("#S"), t->t_scheduler, OBEX_STORE_VALUE);
    t->t_oneshotclock = clock_new_withscheduler(t, (method)oneshot_task, t->t_scheduler);
    t->t_permclock = clock_new_withscheduler(t, (method)permanent_task, t->t_scheduler);
    t->t_passlimit = 300;
    t->t_tempo = 120;
    t->t_num = t->t_den = 4;
    t->t_lists = hashtab_new(0);
    t->t_sync = (_itm_plugsync *)sysmem_newptrclear(sizeof(_itm_plugsync));
    if (t->t_sync)
        plugsync_init(t, t->t_sync);
    t->t_pokeperm = -1;
    t->t_tsoriginbar = t->t_tsoriginbeat = 1;
    t->t_lasttempo = 120;
    t->t_source = is_default_name(sourcename) || sourcename == ITM_SYM("default")
                      ? g.internal
                      : itm_clocksource_getnamed(sourcename, 1);
    // Falls back to the internal source if a named one could not be made, since the next line
    // reads through the pointer.
    if (!t->t_source)
        t->t_source = g.internal;
    t->t_sourcename = t->t_source->c_name;
    set_rates(t);
    // A later transport of the same name joins the existing list; the first one creates the list
    // and becomes the entry in the name table.
    if (_itm *first = first_of_name(t->t_name)) {
        t->t_samename = first->t_samename;
    } else {
        t->t_samename = linklist_new();
        linklist_flags(t->t_samename, LINKLIST_FLAG_REFERENCE);
        hashtab_storeflags(g.names, t->t_name, t, HASHTAB_FLAG_REFERENCE);
    }
    linklist_append(t->t_samename, t);
    object_register(VEK_SYM("nobox"), symbol_unique(), t);
    // Done last, so notifications can reach the transport only once it is complete.
    attach_source(t, true);
    return t;
}

void itm_free(_itm *t)
{
    globals &g = G();
    forget_events(t);
    if (t->t_samename) {
        // The transport leaves the list before index 0 is read, so next is another transport of
        // the name, or null if this was the last.
        linklist_chuckobject(t->t_samename, t);
        _itm *next = (_itm *)linklist_getindex(t->t_samename, 0);
        // The name table must not keep pointing at a freed transport: the next one takes over the
        // entry, or the name is removed.
        if (first_of_name(t->t_name) == t) {
            if (next)
                hashtab_storeflags(g.names, t->t_name, next, HASHTAB_FLAG_REFERENCE);
            else
                hashtab_chuckkey(g.names, t->t_name);
        }
        // The list is shared by all transports of the name, so the last one to go frees it.
        if (!next)
            object_free(t->t_samename);
    }
    attach_source(t, false);
    clock_free(t->t_oneshotclock);
    clock_free(t->t_permclock);
    object_free(t->t_lists);
    object_free(t->t_oneshot);
    object_free(t->t_permanent);
    sysmem_freeptr(t->t_sync);
    if (g.global == t)
        g.global = nullptr;
}

_itm *itm_getglobal(void)
{
    itm_initclass();
    return G().global;
}

_itm *itm_getnamed(symbol *name, void *scheduler, symbol *defaultname, long create)
{
    itm_initclass();
    if (!scheduler)
        scheduler = scheduler_getglobal();
    // A default name is replaced by the caller's own default if that is a real name, otherwise by
    // "internal".
    if (is_default_name(name))
        name = !is_default_name(defaultname) ? defaultname : G().defaultname;
    _itm *found = nullptr;
    if (_itm *first = first_of_name(name)) {
        if (first->t_scheduler == scheduler) {
            found = first;
        } else {
            schedmatch m{scheduler};
            void *item = nullptr;
            linklist_findfirst(first->t_samename, &item, same_scheduler, &m);
            found = (_itm *)item;
        }
    }
    // The caller's default name is also passed as the new transport's source name, so a transport
    // created here may follow a named source.
    if (!found && create)
        found = itm_new(name, scheduler, defaultname);
    return found;
}

// Uses the global scheduler unless the object's own scheduler belongs to an owner whose plug-in
// interface reports plugcontext 1. The default name comes from the object's patcher, and the
// transport is created if it does not exist.
_itm *itm_getfromarg(void *o, symbol *name)
{
    void *global = scheduler_getglobal(), *sched = global;
    void *s = o ? scheduler_fromobject(o) : global;
    if (s && s != global) {
        object *owner = ((_scheduler *)s)->s_owner;
        void *pi = nullptr;
        if (owner && object_valid(owner) && object_obex_lookup(owner, VEK_SYM("##pluginterface##"), &pi) == 0 && pi &&
            object_valid(pi) && object_attr_getlong(pi, VEK_SYM("plugcontext")) == 1)
            sched = s;
    }
    symbol *defaultname = nullptr;
    void *patcher = nullptr;
    if (o && object_valid(o) && !object_is_smallheader(o) && object_obex_lookup(o, VEK_SYM("#P"), &patcher) == 0 &&
        patcher && object_valid(patcher))
        object_obex_lookupsym(patcher, VEK_SYM("##defaultclocksourcename##"), &defaultname);
    return itm_getnamed(name, sched, defaultname, 1);
}

void itm_reference(_itm *t)
{
    if (t)
        t->t_refcount++;
}

void itm_dereference(_itm *t)
{
    // Post-decrement: the transport is freed on the step from 1 to 0.
    if (t && t->t_refcount-- == 1)
        object_free(t);
}

symbol *itm_getname(_itm *t) { return t ? t->t_name : nullptr; }

t_atom_long itm_getstate(_itm *t)
{
    return t && t->t_source && t->t_source->c_getstate ? t->t_source->c_getstate(t->t_source, t) : 0;
}

// Either output pointer may be null. Without a source the answer is 4/4.
void itm_gettimesignature(_itm *t, t_atom_long *num, t_atom_long *den)
{
    t_atom_long n = 4, d = 4;
    if (t && t->t_source && t->t_source->c_gettimesignature)
        t->t_source->c_gettimesignature(t->t_source, t, &n, &d);
    if (num)
        *num = n;
    if (den)
        *den = d;
}

double itm_gettempo(_itm *t)
{
    double v = raw_tempo(t);
    return v > 0 ? v : 120.0;
}

double itm_getsr(_itm *t)
{
    double v = raw_sr(t);
    return v > 0 ? v : 44100.0;
}

double itm_gettime(_itm *t) { return now(t); }

double itm_getticks(_itm *t)
{
    if (!t)
        return 0;
    // While one of the transport's own events is being handled, its set position is returned
    // instead of the running clock, so code called by the event sees one fixed position. Zero
    // means none is set.
    if (t->t_eventpos != 0 && in_event_context(t))
        return t->t_eventpos;
    double v = 0;
    if (t->t_source && t->t_source->c_getticks)
        t->t_source->c_getticks(t->t_source, t, &v);
    return v;
}

// The two -1 values mean no explicit origin: the new signature starts at the current position.
void itm_settimesignature(_itm *t, t_atom_long num, t_atom_long den) { itm_settimesignature_base(t, num, den, -1, -1); }

void itm_settimesignature_base(_itm *t, t_atom_long num, t_atom_long den, t_atom_long bar, double originpos)
{
    if (!t)
        return;
    if (originpos != -1 || bar != -1) {
        t->t_tsoriginpos = originpos;
        t->t_tsoriginbar = bar;
        t->t_tsoriginbeat = 1;
        t->t_originunits = 0;
    } else {
        // Must run before t_num and t_den change, so that the bars up to here are counted with the
        // old signature. Passing 0 as the old position selects the forward branch for any position
        // it accepts.
        reanchor_signature(t, 0, itm_getticks(t));
    }
    if (den <= 0)
        den = 1;
    bool changed = num != t->t_num || den != t->t_den;
    t->t_num = num;
    t->t_den = den;
    if (changed) {
        object_notify(t, ITM_SYM("timesigchanged"), nullptr);
        refresh_permanent_signatures(t);
        // Tells the next itm_seek to anchor the signature again at its target.
        t->t_tspending = 1;
    }
}

void itm_pause(_itm *t)
{
    // Another source owns its own state, so pause and resume affect the internal source alone.
    if (t && is_internal(t))
        change_state(t, 0, false);
}

void itm_resume(_itm *t)
{
    if (t && is_internal(t))
        change_state(t, 1, false);
}

void itm_seek(_itm *t, double oldpos, double newpos)
{
    if (!t)
        return;
    t->t_origintime = now(t);
    t->t_originpos = newpos;
    t->t_lastpermlimit = newpos;
    // Keeps the rest of the current event consistent: without this, itm_getticks would go on
    // returning the position from before the seek.
    if (in_event_context(t))
        t->t_eventpos = newpos;
    // The target lies before the signature origin, so that origin cannot describe it. With the
    // origin at 3840, a seek to 960 puts the origin back to bar 1, beat 1 at position 0.
    if (t->t_tsoriginpos > newpos) {
        t->t_tsoriginpos = 0;
        t->t_tsoriginbar = t->t_tsoriginbeat = 1;
        t->t_originunits = 0;
        t->t_tspending = 0;
    } else if (t->t_tspending) {
        // A signature changed since the last seek is anchored at the target instead of where the
        // change was made.
        reanchor_signature(t, oldpos, newpos);
        if (oldpos > newpos)
            refresh_permanent_signatures(t);
        t->t_tspending = 0;
    }
    move_oneshots(t, oldpos, newpos);
    if (source_running(t)) {
        repoke(t);
        t->t_seeked = 1;
    }
}

void itm_sync(_itm *t)
{
    // The position is unchanged; only the point it is computed from moves to now.
    if (t)
        reanchor(t);
}

double itm_nextunit(_itm *t, double unit)
{
    if (!t || !(unit > 0))
        return 0;
    double p = itm_getticks(t);
    // Distance past the last multiple of unit. At 1000 with a unit of 480 it is 40, so the result
    // is 440; exactly on a multiple the result is 0, not a whole unit.
    double r = p - std::floor(p / unit) * unit;
    return r == 0 ? 0 : unit - r;
}

double itm_nextbeat(_itm *t)
{
    t_atom_long num, den;
    signature(t, &num, &den);
    // A beat here is one denominator note, and the grid is counted from position 0 rather than
    // from the signature origin.
    return itm_nextunit(t, G().resolution * 4.0 / (double)den);
}

_itm_clocksource *itm_clocksource_getnamed(symbol *name, long create)
{
    ensure_classes();
    if (!name)
        return nullptr;
    void *v = nullptr;
    hashtab_lookup(G().sources, name, &v);
    // The new source answers with placeholder values, so a transport can follow a name before
    // outside code supplies the real functions.
    if (!v && create)
        v = source_new(name, false);
    return (_itm_clocksource *)v;
}

t_vek_err itm_getclocksources(long *count, symbol ***names)
{
    ensure_classes();
    if (!count || !names)
        return VEK_ERR_INVALID_PTR;
    *count = 0;
    *names = nullptr;
    return hashtab_getkeys(G().sources, count, names);
}

double itm_getresolution(void) { return G().resolution; }

void itm_setresolution(double ticks)
{
    // Zero, negative and NaN values are ignored, because the resolution is used as a divisor.
    if (ticks > 0)
        G().resolution = ticks;
}

VEK_END_C
