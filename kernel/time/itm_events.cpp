/* Transport events: installing and removing them, arming the transport's
 * two clocks, the one-shot and permanent passes, moving one-shot events on
 * seek, the signature refresh of permanent events and the named lists.
 *
 * Every list stays in ascending order of time, an event of equal time going
 * behind those already there; an event is in exactly the list its transport
 * and list name say, or in none with a null transport. A task may install,
 * remove, free or seek while a pass runs: the one-shot pass takes each event
 * out before running it, the permanent pass walks a copy and skips events
 * that left the list, and a seek ends the pass through the seek flag. */
#include "kernel/time/itm_private.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vitm;

namespace {

std::atomic<vekclass *> s_eventclass{nullptr};

// Strict comparison, so linklist_insert_sorted can put a new event behind those of equal time.
long earlier(void *a, void *b) { return ((_itmclock *)a)->e_time < ((_itmclock *)b)->e_time; }
long not_later(void *a, void *b) { return ((_itmclock *)a)->e_time <= ((_itmclock *)b)->e_time; }

// Answers null when the name has no list and create is false; callers that only look up have to
// allow for that.
_linklist *named_list(_itm *t, symbol *name, bool create)
{
    void *v = nullptr;
    hashtab_lookup(t->t_lists, name, &v);
    if (!v && create) {
        _linklist *l = linklist_new();
        linklist_flags(l, LINKLIST_FLAG_REFERENCE);
        hashtab_store(t->t_lists, name, l);
        v = l;
    }
    return (_linklist *)v;
}

/* The list of t that holds (or would hold) e. */
_linklist *list_of(_itmclock *e, _itm *t)
{
    // e_permanent decides first, so a one-shot event goes to t_oneshot whatever list name it was
    // given.
    if (!e->e_permanent)
        return t->t_oneshot;
    return e->e_listname ? named_list(t, e->e_listname, false) : t->t_permanent;
}

// Finds the list through e_transport and e_listname, so it has to run before either is
// overwritten. Calling it on an event that is not installed does nothing.
void take_out(_itmclock *e)
{
    if (_itm *t = e->e_transport)
        if (_linklist *l = list_of(e, t))
            linklist_chuckobject(l, e);
    e->e_transport = nullptr;
}

void event_free(_itmclock *e) { take_out(e); }

_itmclock *first(_linklist *l) { return (_itmclock *)linklist_getindex(l, 0); }

struct threshold {
    double p;
};
long at_or_after(void *item, void *arg) { return ((_itmclock *)item)->e_time >= ((threshold *)arg)->p; }

// As the list is ascending, the first match is also the earliest event due at or after p. Null
// means that every event lies before p, or that the list is empty.
_itmclock *first_at_or_after(_linklist *l, double p)
{
    threshold th{p};
    void *found = nullptr;
    linklist_findfirst(l, &found, at_or_after, &th);
    return (_itmclock *)found;
}

// Copies the pointers only and keeps no hold on the events. A caller that runs tasks while walking
// the copy must check that an event is still listed before reading it.
std::vector<_itmclock *> snapshot(_linklist *l)
{
    std::vector<_itmclock *> v((size_t)std::max<t_atom_long>(linklist_getsize(l), 0));
    if (!v.empty())
        v.resize((size_t)linklist_makearray(l, (void **)v.data(), (long)v.size()));
    return v;
}

/* Scheduler milliseconds at which the transport reaches position t. */
double host_time(_itm *t, double pos)
{
    // The internal position runs in a straight line from the origin, so this solves for the time.
    // With the origin at 960 ticks and 5000 ms and t_mspertick 1.25, position 1360 gives 400 *
    // 1.25 + 5000 = 5500 ms.
    if (internal_source(t))
        return (pos - t->t_originpos) * t->t_mspertick + t->t_origintime;
    // Another source has no origin here, so the time is extrapolated from its present position at
    // the present t_mspertick.
    return now(t) + (pos - itm_getticks(t)) * t->t_mspertick;
}

// A position already passed gives a negative delay, which is raised to 0 so that the clock is due
// at once.
void arm(_itm *t, _clock *c, double pos) { clock_fdelay(c, std::max(0.0, host_time(t, pos) - now(t))); }

void arm_permanent(_itm *t, _itmclock *e)
{
    arm(t, t->t_permclock, e->e_time);
    // permanent_pass compares this with the position it finds when the clock fires.
    t->t_pokeperm = e->e_time;
}

void install(_itmclock *e, _itm *t, symbol *listname)
{
    take_out(e);
    if (e->e_permanent) {
        _linklist *l = listname ? named_list(t, listname, true) : t->t_permanent;
        linklist_insert_sorted(l, e, earlier);
        e->e_listname = listname;
        e->e_transport = t;
        if (_itmclock *next = first_at_or_after(l, itm_getticks(t)))
            arm_permanent(t, next);
    } else {
        linklist_insert_sorted(t->t_oneshot, e, earlier);
        // Lets move_oneshots keep a negative offset for this event instead of raising it to 0.
        e->e_keepoffset = itm_getstate(t) > 0 ? 1 : 0;
        e->e_transport = t;
        // The head of the list may be an older event that is due before e.
        if (_itmclock *next = first(t->t_oneshot))
            arm(t, t->t_oneshotclock, next->e_time);
    }
}

// The time is passed separately and e is not read after the task, because the task may free it.
void run_event(_itm *t, _itmclock *e, double time)
{
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_TRANSPORT, 0, 0, t);
    t->t_eventpos = time;
    if (e->e_task)
        ((itmclock_task)e->e_task)(e->e_owner, nullptr, e->e_arg);
    t->t_eventpos = 0;
    eventcontext_end(ec);
}

/* Runs the default permanent list at pass position q. Answers the event to
 * arm next, or null: at the end of the list (end set) or after a seek. */
_itmclock *run_permanent_list(_itm *t, double q, bool *end)
{
    // The old limit has to be saved before it is replaced, since it tells which events behind q
    // were within reach of the previous pass.
    double prev = t->t_lastpermlimit;
    t->t_lastpermlimit = q + 1;
    t->t_seeked = 0;
    double lo = q - 1, hi = q + 1;
    *end = false;
    for (_itmclock *e : snapshot(t->t_permanent)) {
        if (linklist_objptr2index(t->t_permanent, e) < 0)
            continue; /* a task took it out */
        double time = e->e_time;
        if (time > q && time > hi)
            return e;
        // Picks up events just behind q that the last pass did not reach. If that pass was at 100,
        // its limit is 101; a pass at 101.5 then skips 100.8 but runs 101.2.
        if (time < q && (time < lo || time < prev))
            continue;
        run_event(t, e, time);
        t->t_lastperm = e;
        if (t->t_seeked)
            return nullptr;
    }
    *end = true;
    return nullptr;
}

// Unlinks the event without touching the list, so a later take_out or free of the event does not
// look for it there.
void clear_link(void *item, void *) { ((_itmclock *)item)->e_transport = nullptr; }

void clear_links(_hashtab_entry *entry, void *) { linklist_funall((_linklist *)entry->value, clear_link, nullptr); }

void dump_list(_linklist *l)
{
    for (_itmclock *e : snapshot(l)) {
        if (!e->e_owner)
            post("<no owner> %.2f", e->e_time);
        else if (!object_valid(e->e_owner))
            post("BAD OWNER -- this is not good");
        else
            post("%s %.2f", object_classname(e->e_owner)->name, e->e_time);
    }
}

} // namespace

namespace vitm {

vekclass *itmclock_class()
{
    return kernel_nobox_class(&s_eventclass, [] {
        return class_new("itmclock", nullptr, (method)event_free, sizeof(_itmclock), nullptr, ATOM_CANT, 0);
    });
}

// Delays are worked out from the current position and rate and go stale when either changes. An
// overdue one-shot event is still armed, with delay 0, while permanent events behind the position
// are passed over.
void repoke(_itm *t)
{
    double p = itm_getticks(t);
    if (_itmclock *e = first(t->t_oneshot))
        arm(t, t->t_oneshotclock, e->e_time);
    if (_itmclock *e = first_at_or_after(t->t_permanent, p))
        arm_permanent(t, e);
}

void move_oneshots(_itm *t, double oldpos, double newpos)
{
    std::vector<_itmclock *> events = snapshot(t->t_oneshot);
    for (_itmclock *e : events) {
        if (e->e_quantum) {
            double q = (double)e->e_quantum, d = newpos - e->e_time;
            // An event at most 3 ticks behind the new position stays put. Others move to the first
            // multiple of the quantum not before it: with quantum 480, position 1000 gives 1440
            // and position 960 gives 960.
            if (d > 3 || d < 0) {
                double k = (double)trunc_long(newpos / q) * q;
                e->e_time = newpos > k ? k + q : k;
            }
        } else {
            // Keeps the distance to the position: an event at 1200 moves to 5200 on a seek from
            // 1000 to 5000. One overdue at 900 lands on 5000, or on 4900 with e_keepoffset.
            double offset = e->e_time - oldpos;
            if (offset < 0 && !e->e_keepoffset)
                offset = 0;
            e->e_time = offset + newpos;
        }
    }
    /* Quantised events may now lie out of order. */
    if (events.size() > 1)
        linklist_sort(t->t_oneshot, not_later);
}

void refresh_permanent_signatures(_itm *t)
{
    for (_itmclock *e : snapshot(t->t_permanent))
        if (is_timeobject(e->e_arg))
            time_updatetimesignature((_timeobject *)e->e_arg);
    _itmclock *next = first_at_or_after(t->t_permanent, itm_getticks(t));
    // Arming for the event that ran last would run it a second time.
    if (next && next != t->t_lastperm)
        arm_permanent(t, next);
}

void oneshot_pass(_itm *t)
{
    if (itm_getstate(t) == 0)
        return;
    t->t_seeked = 0;
    // Events up to 3 ticks ahead run now. The limit is fixed for the whole pass, and t_passlimit
    // bounds a task that keeps reinstalling its event within it.
    double limit = itm_getticks(t) + 3;
    for (t_atom_long i = 0; i < t->t_passlimit; i++) {
        _itmclock *e = first(t->t_oneshot);
        if (!e)
            return;
        if (e->e_time > limit) {
            arm(t, t->t_oneshotclock, e->e_time);
            return;
        }
        linklist_chuckindex(t->t_oneshot, 0);
        // Cleared before the task runs, so that the task can install the event again or free it.
        e->e_transport = nullptr;
        run_event(t, e, e->e_time);
        if (t->t_seeked)
            return;
    }
}

void permanent_pass(_itm *t)
{
    if (itm_getstate(t) == 0)
        return;
    t->t_lastperm = nullptr;
    double c = itm_getticks(t), s = t->t_pokeperm;
    // A clock firing up to 5 ticks late counts as on time. Armed for 960 and fired at 963, the
    // pass uses 960; at 963 the window would start at 962 and miss the event.
    double q = (s >= 0 && c - s >= 0 && c - s <= 5) ? s : c;
    bool end;
    _itmclock *next = run_permanent_list(t, q, &end);
    // A task may have stopped the transport, and then the clock is left unarmed.
    if (itm_getstate(t) == 0)
        return;
    if (next) {
        arm_permanent(t, next);
        return;
    }
    if (end)
        return;
    // Only a seek leads here, so the position read before the tasks ran no longer holds.
    if (t->t_seeked)
        c = itm_getticks(t);
    if (_itmclock *e = first_at_or_after(t->t_permanent, c))
        arm_permanent(t, e);
}

// Events can outlive the transport; with the link cleared, freeing one later does not reach into
// its lists.
void forget_events(_itm *t)
{
    linklist_funall(t->t_oneshot, clear_link, nullptr);
    linklist_funall(t->t_permanent, clear_link, nullptr);
    hashtab_funall(t->t_lists, clear_links, nullptr);
}

} // namespace vitm

VEK_BEGIN_C

_itmclock *itmclock_new(void *owner, void *arg, method task, void *reserved, long permanent)
{
    _itmclock *e = (_itmclock *)object_alloc(itmclock_class());
    if (!e)
        return nullptr;
    e->e_owner = (object *)owner;
    e->e_arg = arg;
    e->e_task = task;
    e->e_reserved = reserved;
    e->e_permanent = permanent ? 1 : 0;
    return e;
}

void itmclock_set(_itmclock *e, _itm *t, symbol *listname, double time)
{
    if (!e || !t)
        return;
    // The event may still be in a list at its old place; install takes it out by pointer and
    // inserts it afresh, which restores the order.
    e->e_time = time;
    install(e, t, listname);
}

void itmclock_delay(_itmclock *e, _itm *t, symbol *listname, double quantum, double delay)
{
    if (!e || !t)
        return;
    // The quantum does not align this first time, which is simply the current position plus delay;
    // it takes effect in move_oneshots.
    e->e_quantum = trunc_long(quantum);
    e->e_time = itm_getticks(t) + delay;
    install(e, t, listname);
}

void itmclock_unset(_itmclock *e)
{
    if (e)
        take_out(e);
}

// Installs nothing: the pass that follows runs what is due, or arms the clock again for the first
// event.
void itm_poke(_itm *t, double time)
{
    if (t)
        arm(t, t->t_oneshotclock, time);
}

void itm_switcheventlist(_itm *t, symbol *name)
{
    if (!t)
        return;
    // A null name selects the default permanent list; an unknown name leaves the current list as
    // it was.
    _linklist *l = name ? named_list(t, name, false) : t->t_permanent;
    if (l) {
        t->t_currentlist = l;
        t->t_listchanged = 1;
    }
}

void itm_deleteeventlist(_itm *t, symbol *name)
{
    _linklist *l = t && name ? named_list(t, name, false) : nullptr;
    if (!l)
        return;
    // Falls back to the default list first, so that t_currentlist does not keep pointing at the
    // deleted one.
    if (t->t_currentlist == l) {
        t->t_currentlist = t->t_permanent;
        t->t_listchanged = 1;
    }
    // The events themselves live on as not installed, and their owners can set them again.
    linklist_funall(l, clear_link, nullptr);
    hashtab_delete(t->t_lists, name);
}

void itm_eventlistseek(_itm *t)
{
    if (t)
        t->t_listchanged = 1;
}

t_vek_err itm_geteventlistnames(_itm *t, long *count, symbol ***names)
{
    if (!t || !count || !names)
        return VEK_ERR_INVALID_PTR;
    *count = 0;
    *names = nullptr;
    return hashtab_getkeys(t->t_lists, count, names);
}

void itm_dump(_itm *t)
{
    if (!t)
        return;
    const char *name = t->t_name ? t->t_name->name : "";
    post("%s regular list:", name);
    dump_list(t->t_oneshot);
    post("%s permanent list:", name);
    dump_list(t->t_permanent);
    post("%s current eventlist:", name);
    if (t->t_currentlist)
        dump_list(t->t_currentlist);
}

VEK_END_C
