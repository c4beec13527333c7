/* The hub as the host's device object sees it: queries by index (names,
 * types, ranges, values and their texts, enumeration items, where the
 * control is), the host's notices (automation and device state,
 * assignments, focus), values moving both ways (automation and the two
 * modulations, ramped and advanced on "tick"; local changes written into
 * the host's automation stream; gesture marks), and value access by long
 * name.
 *
 * Threads: the setters and "tick" may come from any thread; pendinglock
 * serialises entering and draining the pending lists, which gathering
 * made with one slot per parameter, so neither allocates. Queries and
 * notices run where the host calls them and touch only the parameter read;
 * focus and selection, which reach views, are the main thread's. */
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "parameters/hub/paramhub.h"
#include "parameters/global/paramglobal.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstdint>
#include <cstring>

namespace {

// Message methods answer with a pointer, so a number travels as a pointer-sized integer. Callers
// cast it back to a long and must never dereference it: result(-1) arrives as a pointer with all
// bits set.
void *result(long r) { return (void *)(t_ptr_int)r; }
const long kFail = -1;

/* The parameter at an index of the current set, null when there is none. */
t_param_object *at_index(t_param_hub *x, long index)
{
    // A null hub, or one with no current set, gives null here, so callers need no check of their
    // own before asking for a parameter.
    t_param_hub_data *set = x ? x->curdata : nullptr;
    // With a param_count of 8 the indices 0 to 7 pass; -1 and 8 answer null before the table is
    // read.
    if (!set || index < 0 || index >= set->param_count || !set->index_table)
        return nullptr;
    // The slot itself is tested too, so an empty slot and one that no longer holds a parameter
    // object look the same to callers: there is no such parameter.
    t_param_object *p = set->index_table[index];
    return param_object_is(p) ? p : nullptr;
}

// The box that carries the parameter's owner, or null when the parameter, its owner or the box is
// missing. Callers may pass the result of at_index straight in, without testing it first.
_jbox *box_of(t_param_object *p)
{
    void *box = nullptr;
    return p && p->owner && object_obex_lookup(p->owner, _sym->s_B, &box) == VEK_ERR_NONE ? (_jbox *)box : nullptr;
}

/* The host's automation record. */
struct automation_record {
    // The field order and sizes are a binary layout shared with the reader of the stream: 8 bytes
    // of time, 8 of index, 4 of value, 4 of padding and 16 reserved make 40.
    double time;
    int64_t index;
    float value;
    // Naming the gap that alignment would leave anyway keeps "reserved" at offset 24 and makes the
    // padding part of the record's declared contents.
    char padding[4];
    int64_t reserved[2];
};
static_assert(sizeof(automation_record) == 40, "the host reads 40 bytes");

// Stands where a parameter index would go in an automation record and marks a gesture: value 1
// when it begins, 0 when it ends.
const int64_t kGestureIndex = 999999;

/* A host-driven value and its ramp. */
struct channel {
    // Pointers to members let modulate serve both modulations with one body; the channel picks
    // which value and which ramp of the parameter are touched.
    double t_param_object::*value;
    param_rampstate t_param_object::*ramp;
    // A function and not a stored symbol, because kClip and kParam are namespace constants, while
    // s_ps is to be read only when a value is announced.
    symbol *(*announce)();
};
symbol *clipmodulate_sym() { return s_ps->param_clipmodulate; }
symbol *parammodulate_sym() { return s_ps->param_parammodulate; }
const channel kClip = {&t_param_object::parameter_clipmodulation_value, &t_param_object::clipmodulation_ramp,
                       clipmodulate_sym};
const channel kParam = {&t_param_object::parameter_parammodulation_value, &t_param_object::parammodulation_ramp,
                        parammodulate_sym};

// The caller must hold pendinglock. A parameter is entered at most once per list: while its slot
// is taken, further calls change nothing, so the notify state of the first entry is the one used
// at the drain.
void enter_pending_locked(t_param_hub *x, t_param_object *p, char notify)
{
    t_param_hub_pending *pd = x->curpending;
    // The cast to unsigned folds two tests into one: a gather_position of -1 becomes a huge number
    // and fails the capacity test, just like a position past the end.
    t_atom_ulong slot = (t_atom_ulong)p->gather_position;
    if (pd && slot < pd->capacity && !pd->entries[slot].param) {
        pd->entries[slot].param = p;
        pd->entries[slot].notify = notify;
        // The count must equal the number of filled slots, since param_hub_tick_pending stops
        // scanning once it has met that many.
        pd->count++;
    }
}

/* What automation clients are told: time, index, value, ramp time, extra. */
struct announced {
    // The address of such a record is the message's argument. The record is a local variable of
    // modulate, so a receiver may read it only during the call. Receivers depend on the order and
    // types of its fields.
    double time;
    t_atom_long index;
    double value;
    double ramptime;
    double extra;
};

// Sets up the ramp, ticks at once if the value is due, announces it, then enters the parameter in
// the pending list so that the next "tick" carries the ramp on. The two public modulation setters
// differ only in the channel they pass.
void modulate(t_param_hub *x, long index, double value, double time, double ramptime, double extra, const channel &c)
{
    t_param_object *p = at_index(x, index);
    // While a restore is open the modulation is dropped, not queued: no ramp is set and nobody is
    // told.
    if (!p || param_hub_restoreopen(x))
        return;
    {
        // The braces end the guard before the tick, the announcement and the pending lock, so the
        // ramp is not held while other objects' code runs.
        param_ramp_guard guard(p);
        // The ramp starts from the value the channel holds now, so a new target arriving in the
        // middle of a ramp continues from there and does not jump.
        param_utils_set_rampstate(&(p->*c.ramp), p->*c.value, value, time, ramptime);
    }
    // Starts at 0 so that the comparison below has a defined value even if no time is written.
    double now = 0;
    object_getftime(p, &now);
    // Only a jump that is due now or later is ticked here, and at its own time. With a ramptime of
    // 250, or a time already past, the first step is left to the pending drain.
    if (ramptime == 0 && time >= now)
        param_object_tick(p, 0, time);
    announced rec = {time, p->parameter_index, value, ramptime, extra};
    object_method(p, c.announce(), &rec);
    // Entered even when the value was ticked just above, since the drain also sends the hub's
    // notice that the value was modified.
    systhread_mutex_lock(x->pendinglock);
    enter_pending_locked(x, p, (char)param_get_notify_state(p));
    systhread_mutex_unlock(x->pendinglock);
}

// Unlike modulate, this does not test for an open restore; the value is handed on in either case.
// param_hub_restore_params_fromdictionary uses the same function when it has no cache to fill.
void hub_setautomationvalue(t_param_hub *x, long index, double value, double time, double ramptime, double extra)
{
    if (t_param_object *p = at_index(x, index))
        param_hub_automation_set(x, p, value, time, ramptime, extra, 1);
}
void hub_setclipmodulationvalue(t_param_hub *x, long index, double value, double time, double ramptime, double extra)
{
    modulate(x, index, value, time, ramptime, extra, kClip);
}
void hub_setparammodulationvalue(t_param_hub *x, long index, double value, double time, double ramptime,
                                 double extra)
{
    modulate(x, index, value, time, ramptime, extra, kParam);
}

// A ramp counts as running while its increment is not 0. All three are read under one guard
// because the setters may be changing them on another thread; the drain uses the answer to decide
// whether the parameter needs another tick.
bool ramping(t_param_object *p)
{
    param_ramp_guard guard(p);
    return p->automation_ramp.increment != 0 || p->clipmodulation_ramp.increment != 0 ||
           p->parammodulation_ramp.increment != 0;
}

void *hub_tick(t_param_hub *x)
{
    param_hub_tick_pending(x);
    return nullptr;
}

/* The indexed parameter of a long name with its owner, gathering first. */
t_param_object *by_name(t_param_hub *x, symbol *name)
{
    // Gathering comes first because the name is turned into an index, and that index has meaning
    // only in the set that at_index then reads.
    param_hub_gather_if_needed(x);
    long index = param_hub_get_param_index(x, name);
    t_param_object *p = at_index(x, index);
    // A parameter without an owner is refused here, as the callers go on to pass p->owner to the
    // value functions.
    return p && p->owner ? p : nullptr;
}

// Takes the value in the parameter's real units. The normalised variable only gives the call an
// address to use, and its content is dropped. The answer is the setter's own code, or -1 for an
// unknown name.
void *hub_setparamvaluebyname(t_param_hub *x, symbol *name, double value)
{
    t_param_object *p = by_name(x, name);
    if (!p)
        return result(kFail);
    double normalised = 0;
    return result(object_parameter_value_set(p->owner, PARAM_REQUEST_SET_REAL, &normalised, &value, 1));
}

// Answers the getter's own code, or -1 with the output untouched when the name leads to no
// parameter with an owner.
void *hub_getparamvaluebyname(t_param_hub *x, symbol *name, double *out)
{
    t_param_object *p = by_name(x, name);
    return result(p ? object_parameter_value_get(p->owner, 0, 2, out) : kFail);
}

// Fills six atoms: "min" and its number, "max" and its number, "units" and a symbol.
void *hub_getparaminfobyname(t_param_hub *x, symbol *name, long *count, atom **atoms)
{
    t_param_object *p = by_name(x, name);
    // An unknown name answers 0, the same as success, and leaves count and atoms as they were, so
    // the return value alone does not tell the caller that something was found.
    if (!p || !count || !atoms)
        return result(0);
    char alloc = 0;
    long n = 6;
    // An array of fewer than six atoms cannot hold the answer, so it is declared empty before six
    // are asked for. A count of 4 becomes 0; a count of 8 is passed as it is.
    if (*count < n)
        *count = 0;
    if (atom_alloc_array(n, count, atoms, &alloc) != VEK_ERR_NONE)
        return result(kFail);
    atom *a = *atoms;
    atom_setsym(a, VEK_SYM("min"));
    // The limits are read through the attributes and not from fields, so any getter the attributes
    // have takes part in the answer.
    atom_setfloat(a + 1, object_attr_getfloat(p, s_ps->parameter_mmin));
    atom_setsym(a + 2, VEK_SYM("max"));
    atom_setfloat(a + 3, object_attr_getfloat(p, s_ps->parameter_mmax));
    atom_setsym(a + 4, VEK_SYM("units"));
    atom_setsym(a + 5, p->parameter_units ? p->parameter_units : VEK_SYM(""));
    *count = n;
    return result(0);
}

// The device is tested for validity before it is asked what it is, since the hub only keeps a
// pointer to it.
bool is_tarn_device(t_param_hub *x)
{
    return x->owner && object_valid(x->plugdevice) && param_plugdevice_is_Tarn(x->plugdevice);
}

// Gesture marks go through the same stream as values, so their order relative to the value changes
// is kept. The write's result is dropped: a full stream is reported by the writer, not to the
// caller.
void *hub_begingesture(t_param_hub *x)
{
    if (x->plugif && is_tarn_device(x))
        param_hub_write_param_automation(x, kGestureIndex, 1);
    return nullptr;
}

// Must follow hub_begingesture; the 0 written here is what closes the gesture opened by its 1.
void *hub_endgesture(t_param_hub *x)
{
    if (x->plugif && is_tarn_device(x))
        param_hub_write_param_automation(x, kGestureIndex, 0);
    return nullptr;
}

/* Queries by index. */
void *hub_getparamcount(t_param_hub *x, long *count)
{
    param_hub_gather_if_needed(x);
    // A set whose count is still negative is reported as having 0 parameters.
    if (count)
        *count = x->curdata && x->curdata->param_count > 0 ? (long)x->curdata->param_count : 0;
    return result(0);
}

// The text is the symbol's own and is not copied, so the caller must not free or change it. The
// output is cleared first, so a failed call leaves null and not an older pointer.
void *hub_getparamname(t_param_hub *x, long index, const char **text)
{
    if (text)
        *text = nullptr;
    t_param_object *p = at_index(x, index);
    if (!p || !text || !p->parameter_longname)
        return result(kFail);
    *text = p->parameter_longname->name;
    return result(0);
}

// A missing short name is a success with an empty text, while hub_getparamname fails when the long
// name is missing.
void *hub_getparamshortname(t_param_hub *x, long index, const char **text)
{
    if (text)
        *text = nullptr;
    t_param_object *p = at_index(x, index);
    if (!p || !text)
        return result(kFail);
    *text = p->parameter_shortname ? p->parameter_shortname->name : "";
    return result(0);
}

// The output is -1 on failure, a value a caller can tell apart even if it ignores the return code.
void *hub_getparamtype(t_param_hub *x, long index, long *type)
{
    if (type)
        *type = -1;
    t_param_object *p = at_index(x, index);
    if (!p || !type)
        return result(kFail);
    *type = p->parameter_type;
    return result(0);
}

// On failure the output is left as it was, unlike in the neighbouring queries, so callers must
// look at the return value.
void *hub_getparamboxclass(t_param_hub *x, long index, symbol **cls)
{
    _jbox *box = box_of(at_index(x, index));
    if (!box || !cls)
        return result(kFail);
    *cls = jbox_get_vekclass(box);
    return result(0);
}

// Each output is cleared separately, so passing only one of them fails but still leaves that one
// at 0.
void *hub_getparamvaluerange(t_param_hub *x, long index, float *lo, float *hi)
{
    if (lo)
        *lo = 0;
    if (hi)
        *hi = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !lo || !hi)
        return result(kFail);
    *lo = (float)param_object_parameter_do_mmin_get(p);
    *hi = (float)param_object_parameter_do_mmax_get(p);
    return result(0);
}

void *hub_getparammodmode(t_param_hub *x, long index, long *mode)
{
    if (mode)
        *mode = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !mode)
        return result(kFail);
    // A float reports whichever mode it has. An integer reports its mode only when it is the
    // absolute one; for its other modes, and for other types, the 0 set above stands and the call
    // still succeeds.
    if (p->parameter_type == PARAM_TYPE_FLOAT)
        *mode = p->parameter_modmode;
    else if (p->parameter_type == PARAM_TYPE_INT && p->parameter_modmode == PARAM_MODMODE_ABSOLUTE)
        *mode = PARAM_MODMODE_ABSOLUTE;
    return result(0);
}

// The modulation limits are read straight from the fields and narrowed to float; no conversion to
// another scale is made here, unlike in the value queries.
void *hub_getparammodrange(t_param_hub *x, long index, float *lo, float *hi)
{
    if (lo)
        *lo = 0;
    if (hi)
        *hi = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !lo || !hi)
        return result(kFail);
    *lo = (float)p->parameter_modmin;
    *hi = (float)p->parameter_modmax;
    return result(0);
}

// The flag tells whether a value was supplied: 1 on success, 0 whenever the call fails with the
// outputs given. The value is converted from real units to the linear scale before it is handed
// out.
void *hub_getparamdefault(t_param_hub *x, long index, float *value, long *flag)
{
    if (value)
        *value = 0;
    if (flag)
        *flag = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !value || !flag)
        return result(kFail);
    *flag = 1;
    *value = (float)param_object_real2linear(p, p->tarnval);
    return result(0);
}

// Answers on the linear scale in full double precision. The output is not cleared on failure, so
// it is valid only when 0 is returned.
void *hub_getparamcurrentvalue(t_param_hub *x, long index, double *value)
{
    t_param_object *p = at_index(x, index);
    if (!p || !value)
        return result(kFail);
    *value = param_object_real2linear(p, p->tarnval);
    return result(0);
}

// Goes through param_object_automation_value, which needs an owner; without one the answer is 0
// and still a success.
void *hub_getparamvalue(t_param_hub *x, long index, float *value)
{
    if (value)
        *value = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !value)
        return result(kFail);
    *value = p->owner ? (float)param_object_automation_value(p) : 0.f;
    return result(0);
}

// Turns the value passed in, not the parameter's current one, into display text. The default is an
// empty text and not null, so the output can be read as a string even after a failure.
void *hub_getparamvaluestring(t_param_hub *x, long index, const char **text, double value)
{
    if (text)
        *text = "";
    t_param_object *p = at_index(x, index);
    if (!p || !text)
        return result(kFail);
    *text = param_object_parameter_string_get(p, nullptr, value);
    return result(0);
}

// The same contract as hub_getparamvaluestring, but with the text meant for an edit field;
// hub_geteditstringparamvalue reads that form back.
void *hub_getparamvalueeditstring(t_param_hub *x, long index, const char **text, double value)
{
    if (text)
        *text = "";
    t_param_object *p = at_index(x, index);
    if (!p || !text)
        return result(kFail);
    *text = param_object_parameter_editstring_get(p, nullptr, value);
    return result(0);
}

// The reverse of hub_getparamvaluestring: parses a display text into a value without setting the
// parameter.
void *hub_getstringparamvalue(t_param_hub *x, long index, float *value, const char *text)
{
    if (value)
        *value = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !value || !text)
        return result(kFail);
    *value = (float)param_object_parameter_value_get(p, text);
    return result(0);
}

// Parses the edit form of the text; a text made by hub_getparamvaluestring belongs to
// hub_getstringparamvalue instead.
void *hub_geteditstringparamvalue(t_param_hub *x, long index, float *value, const char *text)
{
    if (value)
        *value = 0;
    t_param_object *p = at_index(x, index);
    if (!p || !value || !text)
        return result(kFail);
    *value = (float)param_object_parameter_value_get_editstring(p, text);
    return result(0);
}

/* Enumeration texts into an array the hub owns until the next call. */
void *enum_texts(t_param_hub *x, long index, const char ***names, long *count, bool icons)
{
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    t_param_object *p = at_index(x, index);
    // Refused before anything is freed, so a failed query leaves the array from the previous call
    // usable.
    if (!p || !names || !count || p->parameter_type != PARAM_TYPE_ENUM)
        return result(kFail);
    // A reference to the hub's own field, so the free and the new pointer land in the right place.
    // Names and icons are held apart: asking for icons does not end the life of the names array.
    const char **&held = icons ? x->enumicons : x->enumnames;
    sysmem_freeptr(held);
    // Cleared before the allocation, so an empty enumeration or a failed allocation does not leave
    // a freed pointer for the next call to free again.
    held = nullptr;
    atom *items = icons ? p->enum_icon_items : p->enum_items;
    long n = (long)(icons ? p->enum_icon_count : p->enum_count);
    if (n > 0) {
        held = (const char **)sysmem_newptrclear(n * (long)sizeof(const char *));
        if (!held)
            return result(kFail);
        for (long i = 0; i < n; i++) {
            symbol *s = atom_getsym(items + i);
            // Only the array is allocated; its strings belong to the symbols. An item that is no
            // symbol becomes an empty text, so callers meet no null within the count.
            held[i] = s ? s->name : "";
        }
    }
    *names = held;
    *count = n;
    return result(0);
}

void *hub_getparamenumnames(t_param_hub *x, long index, const char ***names, long *count)
{
    return enum_texts(x, index, names, count, false);
}
void *hub_getparamenumicons(t_param_hub *x, long index, const char ***names, long *count)
{
    return enum_texts(x, index, names, count, true);
}

// Asks the first view of the box's patcher; a patcher without a view shows nothing, which answers
// false.
bool view_shows(_jbox *box)
{
    void *view = jpatcher_get_firstview((_jpatcher *)jbox_get_patcher(box));
    return view && object_method(view, VEK_SYM("isboxshowing"), box);
}

// Fails without a box, so "not showing" (0 with success) differs from "nothing to show" (-1).
void *hub_getparamisshowing(t_param_hub *x, long index, long *showing)
{
    _jbox *box = box_of(at_index(x, index));
    if (!box || !showing)
        return result(kFail);
    *showing = view_shows(box) ? 1 : 0;
    return result(0);
}

void *hub_getparamrect(t_param_hub *x, long index, _rect *r)
{
    t_param_object *p = at_index(x, index);
    _jbox *box = box_of(p);
    // No box, or no place for the answer, returns 0 with the rectangle untouched.
    if (!box || !r)
        return result(0);
    _rect own;
    if (jbox_get_presentation_rect(box, &own) != VEK_ERR_NONE)
        return result(kFail);
    // Walks outwards through the enclosing patchers, adding the position of each holding box. A
    // box at (10, 20) in a holder at (100, 50) with offset (-5, 0) ends up at (105, 70). The width
    // and height stay the box's own.
    for (auto *patcher = (_jpatcher *)jbox_get_patcher(box); patcher;
         patcher = (_jpatcher *)jbox_get_patcher((_jbox *)jpatcher_get_box(patcher))) {
        auto *holder = (_jbox *)jpatcher_get_box(patcher);
        _rect outer;
        // A patcher with no holding box is the outermost one. Leaving here also matters for the
        // loop's step, which takes the patcher of that same box and so runs only when there is
        // one.
        if (!holder || jbox_get_presentation_rect(holder, &outer) != VEK_ERR_NONE)
            break;
        own.x += outer.x;
        own.y += outer.y;
        long ac = 0;
        atom *av = nullptr;
        // The holder's content may be shifted inside it; any answer that is not exactly two
        // numbers counts as no shift.
        if (object_attr_getvalueof(holder, VEK_SYM("offset"), &ac, &av) == VEK_ERR_NONE && ac == 2) {
            own.x += atom_getfloat(av);
            own.y += atom_getfloat(av + 1);
        }
        // The attribute hands over an array at each level, so it is freed inside the loop, also
        // when its length was not 2.
        sysmem_freeptr(av);
    }
    *r = own;
    return result(0);
}

// Name and text are each optional and are written only when there is something to write, so the
// caller should set both beforehand. The visibility reported with the name is dropped.
void *hub_getparamannotation(t_param_hub *x, long index, const char **name, const char **text)
{
    t_param_object *p = at_index(x, index);
    if (!p || !p->owner)
        return result(kFail);
    long visible = 0;
    if (name)
        if (symbol *s = object_parameter_get_effective_annotation_name(p->owner, &visible))
            *name = s->name;
    if (text)
        if (_jbox *box = box_of(p))
            *text = jbox_get_annotation(box);
    return result(0);
}

// Gathers first if needed, which kind_index does not do; asking for the count before the indices
// therefore makes the indices refer to a fresh set.
void *kind_count(t_param_hub *x, long *count, bool remotes)
{
    param_hub_gather_if_needed(x);
    t_atom_long n = x->curdata ? (remotes ? x->curdata->remote_count : x->curdata->modulator_count) : 0;
    if (count)
        *count = n > 0 ? (long)n : 0;
    return result(0);
}
void *hub_getremotecount(t_param_hub *x, long *count) { return kind_count(x, count, true); }
void *hub_getmodulatecount(t_param_hub *x, long *count) { return kind_count(x, count, false); }

// Answers 0 whether or not the object is found, so the -1 left in *index is the sign that the path
// names no remote or modulator. If an object were listed twice, its last place would be reported.
void *kind_index(t_param_hub *x, symbol *path, long *index, bool remotes)
{
    if (index)
        *index = -1;
    t_param_hub_data *set = x->curdata;
    // The box path is resolved from the hub's own patcher, and the object found is compared by
    // identity with the gathered ones.
    void *o = path && x->owner ? jpatcher_resolveobj_boxpath(x->owner, path) : nullptr;
    if (!set || !o || !index)
        return result(0);
    object **array = remotes ? set->remotes : set->modulators;
    t_atom_long n = remotes ? set->remote_count : set->modulator_count;
    for (t_atom_long i = 0; array && i < n; i++)
        if (array[i] == o)
            *index = (long)i;
    return result(0);
}
void *hub_getremoteindex(t_param_hub *x, symbol *path, long *index) { return kind_index(x, path, index, true); }
void *hub_getmodulateindex(t_param_hub *x, symbol *path, long *index) { return kind_index(x, path, index, false); }

void *hub_getfilerefcount(t_param_hub *x, long *count)
{
    // A negative file count means the list has not been counted, so a full gather and swap is made
    // here. curdata is read again below because the swap may replace it.
    if (!x->curdata || x->curdata->fileref_count < 0) {
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
    }
    if (count)
        *count = x->curdata && x->curdata->fileref_count > 0 ? (long)x->curdata->fileref_count : 0;
    return result(0);
}

// Positions run through the set's file list and not the parameter index table. A position out of
// range answers 0 with an empty text, as does an entry that is no longer a parameter.
void *hub_getfilerefname(t_param_hub *x, long position, const char **text)
{
    if (text)
        *text = "";
    t_param_hub_data *set = x->curdata;
    if (!set || !set->fileref_list || !text || position < 0 || position >= set->fileref_count)
        return result(0);
    auto *p = (t_param_object *)linklist_getindex(set->fileref_list, position);
    if (param_object_is(p) && p->parameter_longname)
        *text = p->parameter_longname->name;
    return result(0);
}

// Refreshes the hub's copy from the device when it can be asked. With no valid device, or a failed
// call, the last known state is answered.
void *hub_getdevicestate(t_param_hub *x)
{
    if (object_valid(x->plugdevice)) {
        atom rv;
        atom_setlong(&rv, 0);
        if (object_method_typed(x->plugdevice, s_ps->getdevicestate, 0, nullptr, &rv) == VEK_ERR_NONE)
            x->devicestate = (t_uint32)atom_getlong(&rv);
    }
    return result((long)x->devicestate);
}

// Without a valid device the answer is 0, meaning no preset restore is ending.
void *hub_is_in_endrestorepreset(t_param_hub *x)
{
    return result(object_valid(x->plugdevice) ? object_parameter_is_in_endrestorepreset(x->plugdevice) : 0);
}

/* Notices from the host. */
t_uint32 with_bits(t_uint32 old, t_uint32 bits, long flag) { return flag ? (old | bits) : (old & ~bits); }

// Only the named bits change: from 5, bits 2 with a flag gives 7, and bits 1 without a flag gives
// 4. The work is done on unsigned values because the field is signed.
void *hub_paramautomationstate(t_param_hub *x, long index, long bits, long flag)
{
    if (t_param_object *p = at_index(x, index))
        p->parameter_automation_state = (t_int32)with_bits((t_uint32)p->parameter_automation_state, (t_uint32)bits, flag);
    return result(0);
}

void *hub_assignment_changed(t_param_hub *x, long index, long kind, const char *text)
{
    t_param_object *p = at_index(x, index);
    if (!p)
        return result(0);
    // A null text becomes the empty symbol, which clears the assignment.
    symbol *s = gensym(text ? text : "");
    // An unknown kind is ignored and still answers 0.
    switch (kind) {
    case 1: p->parameter_assignment_text_midi = s; break;
    case 2: p->parameter_assignment_text_key = s; break;
    case 3: p->parameter_assignment_text_macro = s; break;
    default: break;
    }
    return result(0);
}

void *hub_devicestate(t_param_hub *x, long bits, long flag)
{
    t_uint32 fresh = with_bits(x->devicestate, (t_uint32)bits, flag);
    // A repeat of the known state tells nobody. Without a parameter list the call also ends here,
    // and the hub's stored state stays as it was.
    if (fresh == x->devicestate || !x->curdata || !x->curdata->params)
        return result(0);
    // Stored before the notices go out, so code they run already finds the new state in the hub.
    x->devicestate = fresh;
    long n = linklist_getsize(x->curdata->params);
    for (long i = 0; i < n; i++)
        if (auto *p = (t_param_object *)linklist_getindex(x->curdata->params, i))
            object_notify(p, s_ps->devicestatechanged, (void *)(t_ptr_uint)fresh);
    return result(0);
}

// Asks the gathered remotes to link again; those that have gone since the gather are skipped.
void *hub_resendremotes(t_param_hub *x)
{
    t_param_hub_data *set = x->curdata;
    for (t_atom_long i = 0; set && set->remotes && i < set->remote_count; i++)
        if (object_valid(set->remotes[i]))
            object_method(set->remotes[i], VEK_SYM("relink"));
    return result(0);
}

// The flag is cleared only if the pointer still leads to a parameter, since the one that had focus
// may have been freed. The pointer is dropped in both cases.
void clear_focus(t_param_hub *x)
{
    if (param_object_is(x->focusparam))
        x->focusparam->parameter_focus = 0;
    x->focusparam = nullptr;
}

// The view lets go of focus first, then the hub forgets its parameter. The device is not told, as
// the request comes from its side.
void *hub_unselectdevice(t_param_hub *x)
{
    if (void *view = x->owner ? jpatcher_get_firstview(x->owner) : nullptr)
        object_method(view, VEK_SYM("unfocusall"));
    clear_focus(x);
    return result(0);
}

void *hub_wantsfocus(t_param_hub *x, t_param_object *p)
{
    // Clearing the old one first keeps at most one parameter marked by the hub, also when the same
    // parameter asks again.
    clear_focus(x);
    if (param_object_is(p)) {
        p->parameter_focus = 1;
        x->focusparam = p;
    }
    if (object_valid(x->plugdevice)) {
        // A parameter outside the index table has no number the device could focus, so the device
        // is only told that it is selected; the same happens when p is null.
        if (!param_object_is(p) || p->parameter_index < 0)
            object_method(x->plugdevice, s_ps->deviceselected);
        else
            object_method(x->plugdevice, VEK_SYM("focus"), (void *)(t_ptr_int)p->parameter_index);
    }
    return result(0);
}

void *hub_selectparambyindex(t_param_hub *x, long index)
{
    // The old focus is given up before the box is looked at, so it is gone even when the call then
    // fails.
    clear_focus(x);
    _jbox *box = box_of(at_index(x, index));
    if (!box || !view_shows(box))
        return result(kFail);
    // The hub's focus fields are not set here; that is the work of hub_wantsfocus.
    jbox_grabfocus(box);
    return result(0);
}

// Decides whether a click moves the selection from a parameter to the device as a whole.
void *hub_boxclicked(t_param_hub *x, _jbox *box)
{
    object *o = box ? (object *)jbox_get_object(box) : nullptr;
    if (!o)
        return result(0);
    bool ui = (class_getflags(object_class(o)) & CLASS_FLAG_UI) != 0;
    bool focusable = zgetfn(o, VEK_SYM("focusgained")) != nullptr;
    // An interface object that can take focus and has an enabled parameter keeps matters to
    // itself: nothing is cleared and the device is not told.
    if (ui && focusable && object_parameter_enabled(o) && object_parameter_get(o))
        return result(0);
    clear_focus(x);
    void *patcher = nullptr;
    // Only for an object that cannot take focus does its patcher's view get "select"; one that can
    // is left out of this step.
    if (!focusable && object_obex_lookup(o, _sym->s_P, &patcher) == VEK_ERR_NONE && patcher)
        if (void *view = jpatcher_get_firstview((_jpatcher *)patcher))
            object_method(view, VEK_SYM("select"));
    if (object_valid(x->plugdevice))
        object_method(x->plugdevice, s_ps->deviceselected);
    return result(0);
}

struct messagedecl {
    method fn;
    const char *name;
};

} // namespace

VEK_BEGIN_C

void param_hub_tick_pending(t_param_hub *x)
{
    // Leaves before taking the lock when the set has no parameters to tick.
    if (!x->curdata || x->curdata->param_count <= 0)
        return;
    systhread_mutex_lock(x->pendinglock);
    t_param_hub_pending *drained = x->curpending;
    if (drained && drained->count > 0) {
        // The two lists change places before the drain. Parameters entered while it runs, also by
        // its own loop, go to the other list and wait for the next tick, so one drain cannot go on
        // forever.
        x->curpending = drained == &x->pending[0] ? &x->pending[1] : &x->pending[0];
        bool timed = false;
        double now = 0;
        // Counting down the filled slots ends the scan early: with entries in slots 0, 5 and 9 of
        // 2000, nothing past slot 9 is looked at.
        t_atom_ulong left = drained->count;
        for (t_atom_ulong i = 0; i < drained->capacity && left > 0; i++) {
            t_param_hub_pending_entry &e = drained->entries[i];
            if (!e.param)
                continue;
            left--;
            t_param_object *p = e.param;
            char notify = e.notify;
            // The slot is emptied before the parameter is tested, so a parameter freed since it
            // was entered does not stay in the list.
            e.param = nullptr;
            if (!param_object_is(p))
                continue;
            // The time is read once, from the first live parameter, so the whole batch advances to
            // the same moment.
            if (!timed) {
                object_getftime(p, &now);
                timed = true;
            }
            // Opens a state-setting context with the notify state kept at entry. It spans the tick
            // and the notice and has to be ended for each parameter, so nothing may leave the loop
            // in between.
            eventcontext *ec = param_begin_setting_state(p, 1, notify);
            param_object_tick(p, 0, now);
            // Calls the locked form because pendinglock is held through the whole drain. A
            // parameter whose ramps have ended is not entered again and costs nothing from the
            // next tick on.
            if (ramping(p))
                enter_pending_locked(x, p, notify);
            object_notify(x, s_ps->parameter_valuemodified, p->parameter_longname);
            eventcontext_end(ec);
        }
        drained->count = 0;
        // Restores the rule that a count of 0 goes with an entirely empty list, which
        // enter_pending_locked needs when the lists change places again.
        for (t_atom_ulong i = 0; i < drained->capacity; i++)
            drained->entries[i].param = nullptr;
    }
    systhread_mutex_unlock(x->pendinglock);
}

// Appends one record to the host's stream: 0 when written, -1 when there is no output or it is
// full. The value is narrowed to float by the record.
long param_hub_write_param_automation(t_param_hub *x, t_atom_long index, double value)
{
    object *plugif = x ? x->plugif : nullptr;
    void *output = object_valid(plugif) ? object_method(plugif, VEK_SYM("automationoutput")) : nullptr;
    if (!output)
        return -1;
    automation_record rec;
    // Clears the padding and reserved bytes, which go out with the record, and leaves the time at
    // 0 when there is no audio buffer to ask.
    std::memset(&rec, 0, sizeof rec);
    if (void *buffer = object_method(plugif, VEK_SYM("audiobuffer")))
        object_method(buffer, VEK_SYM("server_getschedtime"), &rec.time);
    rec.index = index;
    rec.value = (float)value;
    // A zero answer means the record was not taken; it is dropped with a console message and not
    // retried.
    if (!object_method(output, VEK_SYM("write"), (void *)1, (void *)1, &rec)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

/* The conditions under which a parameter's value goes into the host's automation stream. */
long param_hub_writes_automation(t_param_hub *x, t_param_object *p)
{
    // p must not be null, as it is read without a test. A negative index marks a parameter outside
    // the table. The restore test keeps restored values from being recorded as if a user had
    // changed them.
    return x && p->parameter_index >= 0 && !param_hub_inrestore(x) && x->curdata && x->curdata->index_table &&
           p->parameter_index < x->curdata->param_count && p->parameter_invisible != 2 && x->plugif;
}

void param_hub_get_automation_states(t_param_hub *x)
{
    // The device is reached through the first parameter, so an empty set, or a null first slot,
    // ends the call with no state changed.
    t_param_object *first = object_valid(x) ? at_index(x, 0) : nullptr;
    object *device = first ? param_object_get_plugdevice(first) : nullptr;
    if (!device)
        return;
    // The set is read again for each index, and hub, parameter and device are tested again,
    // because asking the device may run code that changes them. The first test that fails ends the
    // walk; states already read are kept.
    for (t_atom_long i = 0; x->curdata && i < x->curdata->param_count; i++) {
        t_param_object *p = at_index(x, (long)i);
        if (!object_valid(x) || !p || !object_valid(device))
            return;
        atom index, rv;
        atom_setlong(&index, i);
        atom_setlong(&rv, 0);
        // An answer of another type than integer counts as none, and the state becomes 0 so that
        // no older one remains.
        bool answered = object_method_typed(device, s_ps->getparameterstate, 1, &index, &rv) == VEK_ERR_NONE &&
                        rv.a_type == ATOM_LONG;
        p->parameter_automation_state = answered ? (t_int32)rv.a_w.w_long : 0;
    }
}

// The cast to method drops each function's signature, so a sender must pass exactly the arguments
// the function declares; nothing in this table checks them. A new message needs only a row here.
void param_hub_host_addmethods(vekclass *c)
{
    const messagedecl messages[] = {
        {(method)hub_setautomationvalue, "setautomationvalue"},
        {(method)hub_setclipmodulationvalue, "setclipmodulationvalue"},
        {(method)hub_setparammodulationvalue, "setparammodulationvalue"},
        {(method)hub_tick, "tick"},
        {(method)hub_setparamvaluebyname, "setparamvaluebyname"},
        {(method)hub_getparamvaluebyname, "getparamvaluebyname"},
        {(method)hub_getparaminfobyname, "getparaminfobyname"},
        {(method)hub_begingesture, "begingesture"},
        {(method)hub_endgesture, "endgesture"},
        {(method)hub_getparamcount, "getparamcount"},
        {(method)hub_getparamname, "getparamname"},
        {(method)hub_getparamshortname, "getparamshortname"},
        {(method)hub_getparamtype, "getparamtype"},
        {(method)hub_getparamboxclass, "getparamboxclass"},
        {(method)hub_getparamvaluerange, "getparamvaluerange"},
        {(method)hub_getparammodmode, "getparammodmode"},
        {(method)hub_getparammodrange, "getparammodrange"},
        {(method)hub_getparamdefault, "getparamdefault"},
        {(method)hub_getparamcurrentvalue, "getparamcurrentvalue"},
        {(method)hub_getparamvalue, "getparamvalue"},
        {(method)hub_getparamvaluestring, "getparamvaluestring"},
        {(method)hub_getparamvalueeditstring, "getparamvalueeditstring"},
        {(method)hub_getstringparamvalue, "getstringparamvalue"},
        {(method)hub_geteditstringparamvalue, "geteditstringparamvalue"},
        {(method)hub_getparamenumnames, "getparamenumnames"},
        {(method)hub_getparamenumicons, "getparamenumicons"},
        {(method)hub_getparamisshowing, "getparamisshowing"},
        {(method)hub_getparamrect, "getparamrect"},
        {(method)hub_getparamannotation, "getparamannotation"},
        {(method)hub_getremotecount, "getremotecount"},
        {(method)hub_getmodulatecount, "getmodulatecount"},
        {(method)hub_getremoteindex, "getremoteindex"},
        {(method)hub_getmodulateindex, "getmodulateindex"},
        {(method)hub_getfilerefcount, "getfilerefcount"},
        {(method)hub_getfilerefname, "getfilerefname"},
        {(method)hub_getdevicestate, "getdevicestate"},
        {(method)hub_is_in_endrestorepreset, "is_in_endrestorepreset"},
        {(method)hub_paramautomationstate, "paramautomationstate"},
        {(method)hub_assignment_changed, "assignment_changed"},
        {(method)hub_devicestate, "devicestate"},
        {(method)hub_resendremotes, "resendremotes"},
        {(method)hub_unselectdevice, "unselectdevice"},
        {(method)hub_wantsfocus, "wantsfocus"},
        {(method)hub_selectparambyindex, "selectparambyindex"},
        {(method)hub_boxclicked, "boxclicked"},
    };
    for (const messagedecl &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
}

VEK_END_C
