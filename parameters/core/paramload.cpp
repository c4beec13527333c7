/* Loading a parameter into its hub and the owner's "valueof" attribute (see
 * paramload.h).
 *
 * The name table owns its parameters; a parameter is in it under exactly
 * one long name, which the reverse table (keyed by the parameter's address)
 * gives back. Loading keeps both in step: every entry a parameter leaves is
 * removed from both before the new one goes in, so a store never replaces
 * (and frees) another parameter. */
#include "parameters/core/paramload.h"
#include "parameters/core/paramclass.h"
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramvalue.h"
#include "parameters/core/hubcalls.h"
#include "parameters/core/paramnames.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace vekparam;

namespace {

// Relies on the order of the type constants: everything up to PARAM_TYPE_ENUM keeps its value as a
// number in tarnval, and the types after it go through the blob and the owner. A new type must be
// placed on the right side of that border.
bool numeric_type(const t_param_object *x) { return x->parameter_type <= PARAM_TYPE_ENUM; }

_jbox *box_of(object *o)
{
    void *box = nullptr;
    return o && object_obex_lookup(o, _sym->s_B, &box) == VEK_ERR_NONE && is_box(box) ? (_jbox *)box : nullptr;
}

// A null table, a null name, a missing entry and an entry that is not a parameter all give null,
// so callers can compare the result directly without checking the table first.
t_param_object *holder_of(_hashtab *table, symbol *name)
{
    void *held = nullptr;
    return table && name && hashtab_lookup(table, name, &held) == VEK_ERR_NONE && param_object_is(held)
               ? (t_param_object *)held
               : nullptr;
}

// States 2 and 3 both mark a deleted parameter whose name may be taken over. They differ in what
// the successor gets: with 2 its settings are copied during a replay, with 3 the cached value is
// applied.
bool is_bogus(const t_param_object *x) { return x->parameter_bogus == 2 || x->parameter_bogus == 3; }

/* Removes the parameter's entries from both tables, without freeing it. */
void unregister(t_param_object *x, _hashtab *table, _hashtab *reverse)
{
    // The reverse table is asked first because parameter_longname may have changed since the
    // parameter was stored, and only the reverse table still knows the name it went in under. Each
    // removal from the name table checks that the entry really is x, so another parameter that now
    // holds the name keeps it.
    if (reverse) {
        symbol *name = nullptr;
        if (hashtab_lookupsym(reverse, (symbol *)x, &name) == VEK_ERR_NONE && name) {
            if (holder_of(table, name) == x)
                hashtab_chuckkey(table, name);
            hashtab_chuckkey(reverse, (symbol *)x);
        }
    }
    if (holder_of(table, x->parameter_longname) == x)
        hashtab_chuckkey(table, x->parameter_longname);
}

// A replay on an enclosing patcher counts too, so the whole chain of parents is searched.
bool replaying(_jpatcher *p)
{
    for (; p; p = jpatcher_get_parentpatcher(p))
        if (jpatchercontroller_isreplaying((_jpatchercontroller *)jpatcher_get_controller(p)))
            return true;
    return false;
}

atom *copy_items(const atom *items, t_atom_long n)
{
    // Null stands for both an empty list and a failed allocation. copy_state sets the count to 0
    // in either case, so a count never promises items that are not there.
    if (!items || n <= 0)
        return nullptr;
    auto *copy = (atom *)sysmem_newptr((long)n * (long)sizeof(atom));
    if (copy)
        std::memcpy(copy, items, (size_t)n * sizeof(atom));
    return copy;
}

/* The whole settings of a deleted parameter, for the box an undo brings back. */
void copy_state(t_param_object *to, t_param_object *from)
{
    to->parameter_longname = from->parameter_longname;
    to->parameter_shortname = from->parameter_shortname;
    to->parameter_order = from->parameter_order;
    to->parameter_index = from->parameter_index;
    to->parameter_type = from->parameter_type;
    to->parameter_type_enable = from->parameter_type_enable;
    to->parameter_mmin = from->parameter_mmin;
    to->parameter_mmax = from->parameter_mmax;
    sysmem_freeptr(to->enum_items);
    to->enum_items = copy_items(from->enum_items, from->enum_count);
    to->enum_count = to->enum_items ? from->enum_count : 0;
    sysmem_freeptr(to->enum_icon_items);
    to->enum_icon_items = copy_items(from->enum_icon_items, from->enum_icon_count);
    to->enum_icon_count = to->enum_icon_items ? from->enum_icon_count : 0;
    to->parameter_lmin = from->parameter_lmin;
    to->parameter_lmax = from->parameter_lmax;
    to->parameter_modmode = from->parameter_modmode;
    to->parameter_modmin = from->parameter_modmin;
    to->parameter_modmax = from->parameter_modmax;
    to->parameter_initial_enable = from->parameter_initial_enable;
    if (to->initial_value)
        object_free(to->initial_value);
    to->initial_value = from->initial_value ? atomarray_clone(from->initial_value) : nullptr;
    if (to->initial_value)
        atomarray_flags(to->initial_value, ATOMARRAY_FLAG_FREECHILDREN);
    // The source's blob is cloned under its lock, because other threads may swap it. The lock is
    // released before the clone is put into the target.
    param_blob_lock(from);
    _atomarray *blob = from->blob_value ? atomarray_clone(from->blob_value) : nullptr;
    param_blob_unlock(from);
    if (blob)
        atomarray_flags(blob, ATOMARRAY_FLAG_FREECHILDREN);
    swap_blob(to, blob);
    to->parameter_unitstyle = from->parameter_unitstyle;
    to->parameter_exponent = from->parameter_exponent;
    to->parameter_steps = from->parameter_steps;
    to->parameter_speedlim = from->parameter_speedlim;
    to->parameter_defer = from->parameter_defer;
    to->parameter_units = from->parameter_units;
    to->parameter_info = from->parameter_info;
    to->parameter_annotation_name = from->parameter_annotation_name;
    to->parameter_invisible = from->parameter_invisible;
    to->parameter_automation_state = from->parameter_automation_state;
    to->parameter_dirty = from->parameter_dirty;
    to->parameter_assignment_text_midi = from->parameter_assignment_text_midi;
    to->parameter_assignment_text_key = from->parameter_assignment_text_key;
    to->parameter_assignment_text_macro = from->parameter_assignment_text_macro;
    to->parameter_mapping_index = from->parameter_mapping_index;
    to->parameter_learning_mode = from->parameter_learning_mode;
    to->parameter_fileref_path = from->parameter_fileref_path;
    to->inherited = from->inherited;
    if (to->overrides)
        object_free(to->overrides);
    to->overrides = from->overrides ? dictionary_clone(from->overrides) : nullptr;
    to->notify_changes = 1;
    to->initialized = 1;
}

/* "%s[%ld]" from the base and n. */
symbol *indexed(const std::string &base, long n) { return gensym((base + "[" + std::to_string(n) + "]").c_str()); }

enum class found { free_name, own, takeover };

/* A free name near the base for the candidate; own when the search meets
 * this parameter's own entry, takeover when it meets a deleted parameter
 * (in *replaced). */
found unique_name(t_param_object *x, _hashtab *table, symbol *&candidate, t_param_object *&replaced)
{
    // The number already on a name is dropped, so a second "gain[2]" is searched as "gain" and
    // does not become "gain[2][1]".
    std::string base(candidate->name, std::min<size_t>(std::strlen(candidate->name), 255));
    size_t bracket = base.find('[');
    if (bracket != std::string::npos)
        base.resize(bracket);
    // Bisects over the numbers instead of counting up from 1. With three entries and only "dial"
    // taken, hi is 4 and sum 5, so it tries 3, then 2, then 1 and settles on "dial[1]". If
    // "dial[1]" is taken as well, the inner loop raises lo to 2 and "dial[2]" is the result. The
    // number found is free but not always the lowest: when "dial[3]" is taken, the first probe
    // moves the search up to 4 even if 1 and 2 are free.
    t_atom_long n = hashtab_getsize(table);
    long hi = n < 1 ? 2 : (long)n + 1, lo = 1, sum = hi + 1;
    /* a bound on the search: names come from documents */
    for (long guard = 0; guard < 100000; guard++) {
        long mid = (long)std::floor(sum * 0.5 + 0.5);
        symbol *name = indexed(base, mid);
        for (t_param_object *holder; (holder = holder_of(table, name)) && guard < 100000; guard++) {
            if (holder == x) {
                candidate = name;
                return found::own;
            }
            if (is_bogus(holder)) {
                candidate = name;
                replaced = holder;
                return found::takeover;
            }
            hi = std::max(lo + 1, hi);
            lo = mid + 1;
            mid = (long)std::floor((hi + lo) * 0.5 + 0.5);
            name = indexed(base, mid);
        }
        // Keeps the latest free name found, since the next and lower probe may not produce a
        // better one.
        candidate = name;
        if (mid <= lo)
            break;
        sum = mid + lo - 1;
        hi = mid - 1;
    }
    return found::free_name;
}

/* Takes the cached entry of the box: names, order, value and overrides. */
struct cached {
    symbol *longname = nullptr;
    symbol *shortname = nullptr;
    t_atom_long order = -1;
    _atomarray *value = nullptr;
    _dictionary *overrides = nullptr;
};

symbol *copied_symbol(t_param_object *x, atom *a)
{
    // Works on a copy because the hub's answer still owns its atoms. If the copy turns out to be
    // an object it belongs to this function and is freed here; the caller then sees null, as for a
    // name that was never cached.
    atom copy;
    param_object_atomlist_fix_objects(x, 1, a, &copy, 0);
    if (copy.a_type == ATOM_SYM)
        return copy.a_w.w_sym;
    if (copy.a_type == ATOM_OBJ && copy.a_w.w_obj)
        object_free(copy.a_w.w_obj);
    return nullptr;
}

/* A name saved with '#' arguments ("#1", "#1 level") takes the arguments of
 * the patcher it is in: each instance of an abstraction names its own. */
symbol *with_arguments(_jpatcher *p, symbol *name)
{
    if (!p || !name || !std::strchr(name->name, '#') || !object_attr_get(p, VEK_SYM("arguments")))
        return name;
    long argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(p, VEK_SYM("arguments"), &argc, &argv) != VEK_ERR_NONE)
        return name;
    atom a;
    atom_setsym(&a, name);
    if (argc > 0 && atom_replacearg(&a, argc, argv, '#', 0, 1)) {
        char *text = nullptr;
        long size = 0;
        // An argument need not be a symbol: "#1" with the argument 5 turns into a number, which is
        // converted to text to give the name "5". Without arguments the name keeps its '#'.
        if (a.a_type == ATOM_SYM)
            name = a.a_w.w_sym;
        else if (atom_gettext(1, &a, &size, &text, ATOM_GETTEXT_NOQUOTE) == VEK_ERR_NONE && text)
            name = gensym(text);
        sysmem_freeptr(text);
    }
    sysmem_freeptr(argv);
    return name;
}

cached read_cache(t_param_object *x, t_param_hub *hub)
{
    cached c;
    method fn = hub ? zgetfn(hub, VEK_SYM("getcachedvalsforboxpath")) : nullptr;
    /* the hub answers from saved values or a deleted parameter alone: without
     * either, no box path is made for the asking */
    if (!fn || !param_object_hub_calls()->keeps_values(hub))
        return c;
    _jbox *box = box_of(x->owner);
    symbol *path = box ? jbox_get_boxpath(box) : nullptr;
    _dictionary *overrides = nullptr;
    auto *answer = (_atomarray *)((void *(*)(void *, symbol *, _dictionary **))fn)(hub, path ? path : VEK_SYM(""),
                                                                               &overrides);
    long ac = 0;
    atom *av = nullptr;
    if (answer && atomarray_getatoms(answer, &ac, &av) == VEK_ERR_NONE && ac > 0) {
        // The answer lists long name, short name, order and value, in that order and cut off where
        // nothing more is known. Overrides come either through the out parameter or as a trailing
        // dictionary. The trailing one is taken off the count first, so that the count alone tells
        // which of the four are present.
        if (overrides) {   /* the hub's copy, now ours */
            c.overrides = overrides;
            overrides = nullptr;
        } else if (atomisdictionary(av + ac - 1)) {
            c.overrides = dictionary_clone((_dictionary *)av[ac - 1].a_w.w_obj);
            ac--;
        }
        if (ac >= 2 && ac <= 4)
            c.shortname = copied_symbol(x, av + 1);
        if (ac >= 3)
            c.order = atom_getlong(av + 2);
        if (ac == 4 && atomisatomarray(av + 3))
            c.value = atomarray_clone((_atomarray *)av[3].a_w.w_obj);
        c.longname = copied_symbol(x, av);
    }
    // Overrides that came with an empty or failed answer were not handed to the result, so they
    // are released here.
    if (overrides)
        object_free(overrides);
    if (answer)
        object_free(answer);
    return c;
}

/* Whether a patcher from the owner's own (p) up to the holder has a file of its own. */
bool inherited_by(_jpatcher *p, _jpatcher *holder)
{
    for (; p && p != holder; p = jpatcher_get_parentpatcher(p)) {
        symbol *path = object_attr_get(p, VEK_SYM("filepath")) ? object_attr_getsym(p, VEK_SYM("filepath")) : nullptr;
        if (path && path->name[0])
            return true;
    }
    return false;
}

/* Steps and bounds of a loaded linear value. */
double normalised_value(t_param_object *x, double v)
{
    // An enum value is an item index: with three items, 2.7 is held to 2. Other types are held to
    // the range and then moved to the nearest step. For 0 to 10 in 5 steps a step is 2.5 wide, so
    // 6 becomes 5. The test hi > lo keeps the width from being zero in the division, and integers
    // are rounded last because a step may fall between two of them.
    if (x->parameter_type == PARAM_TYPE_ENUM) {
        double top = (double)(x->enum_count - 1);
        v = v <= 0 ? 0 : v > top ? top : v;
        return (double)round_half(v);
    }
    double lo = x->parameter_mmin, hi = x->parameter_mmax;
    v = v <= lo ? lo : v > hi ? hi : v;
    if (x->parameter_steps > 1 && hi > lo) {
        double size = (hi - lo) / (double)(x->parameter_steps - 1);
        v = lo + (double)round_half((v - lo) / size) * size;
    }
    return x->parameter_type == PARAM_TYPE_INT ? (double)round_half(v) : v;
}

/* Sets "parameter_vekval" as a plain, notifying change. */
void set_value(t_param_object *x, long ac, atom *av)
{
    param_setting_scope scope(x, PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY);
    set_attr(x, s_ps->parameter_vekval, ac, av);
}

void apply_value(t_param_object *x, t_param_hub *hub, _jpatcher *holder, cached &c, t_param_object *replaced)
{
    // A cached value is used only when the parameter replaces one in state 3. In all other cases
    // the enabled initial value is applied, even if a cached value was read.
    if (c.value && replaced && replaced->parameter_bogus == 3) {
        long ac = 0;
        atom *av = nullptr;
        if (atomarray_getatoms(c.value, &ac, &av) == VEK_ERR_NONE && ac > 0)
            set_value(x, ac, av);
    } else if (x->initial_value && x->parameter_initial_enable) {
        // During a top-level load or inside vektilde the initial value is held back unless the hub
        // reports that it has gathered.
        bool due = (!jpatcher_in_toplevel_load(holder) && !jpatcher_is_in_vektilde(holder)) ||
                   (hub && object_method(hub, VEK_SYM("has_gathered")));
        long ac = 0;
        atom *av = nullptr;
        if (due && atomarray_getatoms(x->initial_value, &ac, &av) == VEK_ERR_NONE && ac > 0)
            set_value(x, ac, av);
    }
    if (c.value)
        object_free(c.value);
    c.value = nullptr;
    x->parameter_automation_value = x->tarnval;
    // The replaced parameter is freed last: its state is read above, and the caller has already
    // taken it out of both tables, which would otherwise keep a dangling pointer.
    if (replaced)
        object_free(replaced);
}

} // namespace

VEK_BEGIN_C

void param_object_loadfn(t_param_object *x)
{
    // Finds the hub holder, settles the long name against the other parameters, enters it in both
    // tables, then applies overrides and value, and sends the notices at the end. An owner that is
    // not yet in a patcher is left unloaded, so the call can be repeated later.
    if (!x || !x->owner)
        return;
    symbol *entrylong = x->parameter_longname, *entryshort = x->parameter_shortname;
    _jpatcher *p = object_get_patcher(x->owner);
    _jpatcher *holder = p ? jpatcher_get_hubholder(p) : nullptr;
    if (!holder)
        return;
    symbol *empty = VEK_SYM("");
    // Set before the next test so that even a parameter that is not loaded has a key. It is
    // computed again further down, because the holder may have changed.
    if (!x->nametable_key || x->nametable_key == empty)
        x->nametable_key = param_object_patcher_to_hashtab_name(holder);
    if (x->parameter_bogus && !x->initialized)
        return;
    // A parameter already loaded under the same holder has nothing to do. A new holder means a
    // full reload, even if the parameter was initialized, since its name has to be settled among
    // other parameters. The old attachment is undone before the new one is made.
    if ((object *)holder != x->patcher) {
        if (x->patcher)
            object_detach_byptr(x, x->patcher);
        attach_to_patcher(x, (object *)holder);
        x->patcher = (object *)holder;
    } else if (x->initialized) {
        return;
    }
    const param_hub_calls *calls = param_object_hub_calls();
    t_param_hub *hub = calls ? calls->of_patcher(holder, 1) : nullptr;
    if (!hub)
        cpost("missing phub in loadfn\n");
    else {
        /* found here, on the main thread, so value setters on other threads
         * only read it; the hub clears it when it goes */
        x->hub = (object *)hub;
        x->hub_cached = 1;
    }

    /* the update-limit clock is made on this scheduler when a tick first needs it */
    __atomic_store_n(&x->speedlim_scheduler, hub ? calls->scheduler(hub) : nullptr, __ATOMIC_RELAXED);
    __atomic_store_n(&x->speedlim_due, (char)1, __ATOMIC_RELEASE);
    // The exchange takes the clock out of the field in one step, so no two threads can both get
    // the pointer and free it.
    if (object *clock = __atomic_exchange_n(&x->speedlim_clock, nullptr, __ATOMIC_ACQ_REL))
        object_free(clock);

    x->nametable_key = param_object_patcher_to_hashtab_name(holder);
    _hashtab *table = param_hub_nametable(x->nametable_key);
    _hashtab *reverse = param_hub_reversetable(x->nametable_key);
    if (!table)
        cpost("missing htab in loadfn\n");
    if (!reverse)
        cpost("missing rtab in loadfn\n");

    // Cached names take precedence and are used as they stand. Only names that come from the
    // parameter itself have their '#' arguments replaced.
    cached c = read_cache(x, hub);
    if (!c.longname)
        entrylong = with_arguments(p, entrylong);
    if (!c.shortname)
        entryshort = with_arguments(p, entryshort);
    symbol *candidate = c.longname ? c.longname : entrylong;
    bool longchanged = false, shortchanged = false;
    // An unnamed parameter takes the box's scripting name, or else a unique name made from the
    // owner's class. The field is set right here, so the comparison further down finds no
    // difference and the change has to be flagged by hand.
    if (x->parameter_longname == empty && (!candidate || candidate == empty)) {
        _jbox *box = box_of(x->owner);
        symbol *script = box ? jbox_get_varname(box) : nullptr;
        candidate = script && script->name[0] ? script
                                              : jpatcher_uniqueboxname(holder, object_classname(x->owner));
        x->parameter_longname = candidate;
        longchanged = true;
    }
    if (!candidate)
        candidate = empty;

    t_param_object *replaced = nullptr;
    t_param_object *other = holder_of(table, candidate);
    // The name already belongs to this parameter, so the tables stay as they are. The cached value
    // and overrides have no destructor to release them, which is why each early return from here
    // on frees both.
    if (other == x) {
        x->initialized = 1;
        if (c.value)
            object_free(c.value);
        if (c.overrides)
            object_free(c.overrides);
        return;
    }
    if (other && is_bogus(other)) {
        // x leaves the tables before copy_state overwrites its long name, because unregister still
        // needs the old one. The deleted parameter must leave as well before x is stored under the
        // same name.
        unregister(x, table, reverse);
        if (other->parameter_bogus == 2 && replaying(holder))
            copy_state(x, other);
        x->parameter_bogus = 0;
        unregister(other, table, reverse);
        other->nametable_key = empty;
        object_obex_storeflags(x->owner, s_ps->_parameter, x, OBEX_STORE_VALUE);
        replaced = other;
    } else {
        // The name belongs to a living parameter, which keeps it; x is the one that gets a
        // numbered name. If the search meets x's own entry, only the long name field has to
        // follow, and loading ends there.
        if (other && table) {
            switch (unique_name(x, table, candidate, replaced)) {
            case found::own:
                if (candidate != x->parameter_longname) {
                    x->parameter_longname = candidate;
                    object_attr_touch(x, s_ps->parameter_longname);
                }
                x->initialized = 1;
                if (c.value)
                    object_free(c.value);
                if (c.overrides)
                    object_free(c.overrides);
                return;
            case found::takeover:
                unregister(replaced, table, reverse);
                replaced->nametable_key = empty;
                break;
            case found::free_name: break;
            }
        }
        unregister(x, table, reverse);
    }

    // The name being left is remembered on the object until the rename is announced. If one is
    // already remembered it is kept, so after several changes listeners hear the name they last
    // knew.
    if (candidate != x->parameter_longname) {
        symbol *old = nullptr;
        if (object_obex_lookupsym(x, s_ps->old_longname, &old) != VEK_ERR_NONE)
            object_obex_storesym(x, s_ps->old_longname, x->parameter_longname);
        else if (old && old != empty && holder_of(table, old) == x) {
            hashtab_chuckkey(table, old);
            if (reverse)
                hashtab_chuckkey(reverse, (symbol *)x);
        }
        x->parameter_longname = candidate;
        longchanged = true;
    }

    // entryshort was read before copy_state could run, so a short name the box brings along wins
    // over the one copied from the deleted parameter. With neither, the long name serves as the
    // short name.
    symbol *wanted = c.shortname ? c.shortname : entryshort;
    if (wanted && wanted != empty) {
        shortchanged = wanted != x->parameter_shortname;
        x->parameter_shortname = wanted;
    } else if (!x->parameter_shortname || x->parameter_shortname == empty) {
        x->parameter_shortname = x->parameter_longname;
        shortchanged = true;
    }
    // An order of -1 means that the cache had none.
    if (c.order >= 0 && c.order != x->parameter_order)
        x->parameter_order = c.order;
    x->inherited = inherited_by(p, holder);

    if (table && x->parameter_longname != empty) {
        // Stores only under a name nobody holds, since replacing an entry would free the parameter
        // in it. The reverse table uses the parameter's address in place of a symbol as its key.
        if (holder_of(table, x->parameter_longname) == nullptr)
            hashtab_storeflags(table, x->parameter_longname, x, 0);
        if (reverse)
            hashtab_storesym(reverse, (symbol *)x, x->parameter_longname);
    }
    // The hub is told while both objects still exist; apply_value frees the replaced one.
    if (replaced && hub)
        object_method(hub, VEK_SYM("substitute_curdata"), replaced, x);
    if (c.overrides) {
        long n = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(c.overrides, &n, &keys) == VEK_ERR_NONE) {
            // The long name and the order were settled above, where they could be checked against
            // the tables, so applying them again would undo that. Keys that are not attributes of
            // the parameter are passed over. The dictionary itself then belongs to the parameter.
            for (long i = 0; i < n; i++)
                if (keys[i] != s_ps->parameter_longname && keys[i] != s_ps->parameter_order &&
                    object_attr_get(x, keys[i]))
                    dictionary_getattribute(c.overrides, keys[i], keys[i], x);
            dictionary_freekeys(c.overrides, n, keys);
        }
        if (x->overrides)
            object_free(x->overrides);
        x->overrides = c.overrides;
    }
    // Has to come before the value is applied: object_valueof_set drops anything bound for the
    // owner while this is 0. The range and steps may have come from the overrides, so the value is
    // normalised only now.
    x->initialized = 1;
    if (numeric_type(x))
        x->tarnval = normalised_value(x, x->tarnval);
    apply_value(x, hub, holder, c, replaced);

    // A negative index means there is no host parameter to ask about. A failed call or an answer
    // that is not an integer counts as state 0.
    if (x->owner && x->parameter_index >= 0) {
        if (object *device = param_object_get_plugdevice(x)) {
            atom index, answer;
            atom_setlong(&index, x->parameter_index);
            atom_setlong(&answer, 0);
            bool answered = object_method_typed(device, s_ps->getparameterstate, 1, &index, &answer) == VEK_ERR_NONE;
            set_long(x, s_ps->parameter_automation_state,
                     answered && answer.a_type == ATOM_LONG ? answer.a_w.w_long : 0);
        }
    }
    // Listeners are told only now, when tables, names and value agree. The rename notice needs a
    // remembered old name, so a parameter named for the first time sends only the attribute
    // change.
    if (longchanged) {
        object_attr_touch(x, s_ps->parameter_longname);
        symbol *old = nullptr;
        if (object_obex_lookupsym(x, s_ps->old_longname, &old) == VEK_ERR_NONE) {
            object_obex_chuck(x, s_ps->old_longname);
            if (old && old != empty)
                object_notify(x, _sym->s_rename, old);
        }
    }
    if (shortchanged)
        object_attr_touch(x, s_ps->parameter_shortname);
}

t_vek_err object_valueof_get(void *owner, void *, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_NONE;
    t_param_object *x = object_parameter_get(owner);
    if (!x || !numeric_type(x))
        return object_getvalueof_ext(owner, x, ac, av);
    // Types other than float are floored, not rounded: 3.7 reads as 3 and -0.5 as -1. The answer
    // is still a float atom.
    auto as_float = [x](double v) { return x->parameter_type == PARAM_TYPE_FLOAT ? v : std::floor(v); };
    eventcontext *ec = param_innermost_context(x);
    // Inside a context that does not notify, the owner has not been given the new value, so the
    // pending one kept by object_valueof_set is answered instead of asking the owner.
    if (ec && !(ec->variant & PARAM_CONTEXT_NOTIFY))
        return atom_answer_float(ac, av, as_float(x->pending_value)) == VEK_ERR_NONE ? VEK_ERR_NONE
                                                                                      : VEK_ERR_OUT_OF_MEMORY;
    if (object_getvalueof_ext(owner, x, ac, av) != VEK_ERR_NONE || *ac < 1)
        return atom_answer_float(ac, av, 0) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
    atom_setfloat(*av, as_float(atom_getfloat(*av)));
    return VEK_ERR_NONE;
}

t_vek_err object_valueof_set(void *owner, void *attr, long ac, atom *av)
{
    t_param_object *x = object_parameter_get(owner);
    if (!x || ac < 1 || !av)
        return VEK_ERR_NONE;
    // The innermost context tells where the write came from and so where it goes. With none or a
    // plain one, numbers go to automation and other types to the owner; under automation
    // everything goes to the owner. The remaining contexts mark calls that come back from a step
    // already under way, and returning early for them is what stops the recursion.
    eventcontext *ec = param_innermost_context(x);
    long who = param_context_who(ec);
    long notify = !ec || (ec->variant & PARAM_CONTEXT_NOTIFY) ? PARAM_CONTEXT_NOTIFY : 0;
    bool numeric = numeric_type(x);
    bool tobox;
    if (!ec || who < PARAM_CONTEXT_AUTOMATION || who > PARAM_CONTEXT_CONVERT)
        tobox = !numeric;
    else if (who == PARAM_CONTEXT_AUTOMATION)
        tobox = true;
    else if (who == PARAM_CONTEXT_VALUEOF) {
        if (numeric)
            return VEK_ERR_NONE;
        tobox = true;
    } else if (who == PARAM_CONTEXT_SETTER) {
        if (!numeric)
            tobox = true;
        else {
            // The value is kept first, so that a read made while the owner is being set finds it.
            // The convert context makes a write that the owner sends back in return end at once.
            x->pending_value = atom_getfloat(av);
            if (notify) {
                atom one;
                atom_setfloat(&one, x->pending_value);
                param_setting_scope scope(x, PARAM_CONTEXT_CONVERT | PARAM_CONTEXT_NOTIFY);
                object_setvalueof_ext(owner, 1, &one, x);
            }
            param_object_parameter_setblobval(x, ac, av);
            return VEK_ERR_NONE;
        }
    } else {
        return VEK_ERR_NONE;
    }

    if (!tobox) {
        double lo = x->parameter_lmin, hi = x->parameter_lmax;
        double v = atom_getfloat(av);
        // Clamping comes before the curve, which keeps the base of the power between 0 and 1; a
        // negative base with a fractional exponent would give no number. With limits 0 and 100 and
        // exponent 2, 25 becomes 100 * 0.25^0.5 = 50.
        v = v < lo ? lo : v > hi ? hi : v;
        if (x->parameter_exponent != 1 && hi > lo)
            v = lo + (hi - lo) * std::pow((v - lo) / (hi - lo), 1.0 / x->parameter_exponent);
        {
            // Under this context a numeric write coming back from the owner is ignored. The notify
            // bit of the outer context is carried over, so a silent change stays silent.
            param_setting_scope scope(x, PARAM_CONTEXT_VALUEOF | notify);
            if (const param_hub_calls *calls = param_object_hub_calls())
                calls->set_automation_value(x, v);
        }
        param_object_parameter_setblobval(x, ac, av);
        object_notify(x, _sym->s_attr_modified, attr);
        return VEK_ERR_NONE;
    }
    if (!x->initialized)
        return VEK_ERR_NONE;
    // The blob is stored before the notify test, so a silent write still updates the saved value
    // though the owner is not called. A file parameter passes on a single symbol and nothing else.
    param_object_parameter_setblobval(x, ac, av);
    if (x->parameter_type == PARAM_TYPE_FILE) {
        if (av->a_type != ATOM_SYM)
            return VEK_ERR_NONE;
        ac = 1;
    }
    if (!notify)
        return VEK_ERR_NONE;
    // The depth is raised only around the owner's setter and lowered again on the one path out, so
    // the two must stay paired. The modification notice follows even if the owner reports an
    // error, and that error is what the caller gets.
    __atomic_add_fetch(&x->tick_depth, 1, __ATOMIC_ACQ_REL);
    t_vek_err err = object_setvalueof_ext(owner, ac, av, x);
    __atomic_sub_fetch(&x->tick_depth, 1, __ATOMIC_ACQ_REL);
    object_notify(x, _sym->s_attr_modified, attr);
    return err;
}

long object_parameter_getenable_savestate(void)
{
    // Any object, or none, can be bound to this symbol, so it is checked to be a living dictionary
    // before it is read. The result has three values: 1 and 0 for a saved on or off, and -1 when
    // nothing was saved, which callers must not treat as true.
    void *d = VEK_SYM("#D")->thing;
    if (!object_valid(d) || object_classname(d) != _sym->s_dictionary)
        return -1;
    object *saved = nullptr;
    t_atom_long v = 0;
    if (dictionary_getdictionary((_dictionary *)d, VEK_SYM("saved_object_attributes"), &saved) != VEK_ERR_NONE ||
        !saved || dictionary_getlong((_dictionary *)saved, s_ps->parameter_enable, &v) != VEK_ERR_NONE)
        return -1;
    return v ? 1 : 0;
}

t_vek_err parameter_default_bang(void *o)
{
    // Asks only for the class's own bang method and passes null for the pre- and post-methods. A
    // class without one ignores the bang, and the result is no error either way.
    method real = nullptr;
    parameter_get_methods(object_class(o), _sym->s_bang, object_attr_getlong(o, s_ps->parameter_enable), &real,
                          nullptr, nullptr);
    if (real)
        ((void (*)(void *))real)(o);
    return VEK_ERR_NONE;
}

VEK_END_C
