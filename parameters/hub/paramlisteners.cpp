/* Parameter listeners and info providers (see paramlisteners.h). */
#include "parameters/hub/paramlisteners.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramsyms.h"
#include "parameters/hub/paramhub.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "kernel/data/dictionary.h"
#include "kernel/vek.h"

#include <vector>

namespace {


// Registers two classes without a box that let a client follow the parameters under one top
// patcher: a listener reads, sets and watches a single parameter by name, while a provider lists
// names, describes parameters and reports which names came and went. Both bind to the hub through
// the same helper, look parameters up afresh in its name table on each request, and turn hub or
// table notices into a queued "modified" notice. That notice carries no data, so clients ask again
// for what changed. parameter_jsutils_init must run before either constructor, since both allocate
// from these class pointers.
vekclass *s_listener_class, *s_provider_class;

// Watches one parameter by name. It keeps the name and not a pointer to the parameter, so the
// parameter may vanish and come back under that name while the listener lives.
struct t_paramlistener {
    object ob;
    _jpatcher *toppatcher;
    // Stands between the hub's notices, which may arrive on any thread, and announce_modified.
    qelem *changed;
    symbol *name;
    _hashtab *table;
    t_param_hub *hub;
    char silent;   /* a silent set is being made: its own change is not announced */
};

struct t_paraminfoprovider {
    object ob;
    _jpatcher *toppatcher;
    qelem *changed;
    _hashtab *table;
    t_param_hub *hub;
    _hashtab *previous;   /* the names the last "getchanges" reported */
};

void announce_modified(object *x) { object_notify(x, VEK_SYM("modified"), nullptr); }

/* Binds to the top patcher's hub (made when needed) and its name table. */
template <typename T> bool bind(T *x, bool attach_table)
{
    // A hub already held ends the call at once, so every entry point can call this cheaply. After
    // a failed attempt, or once forget has cleared the hub, the next call searches again.
    if (x->hub)
        return true;
    _jpatcher *top = x->toppatcher ? jpatcher_get_toppatcher(x->toppatcher) : nullptr;
    t_param_hub *hub = top ? parameter_get_hub_for_patcher(top, 1) : nullptr;
    if (!hub)
        return false;
    x->table = param_hub_nametable(param_object_patcher_to_hashtab_name(top));
    x->hub = hub;
    object_attach_byptr(x, hub);
    // The provider attaches to the table because entries coming and going are its news; the
    // listener passes false and hears of value changes from the hub.
    if (attach_table && x->table)
        object_attach_byptr(x, x->table);
    return true;
}

// Drops a dying sender. Clearing the pointer matters as much as detaching: the destructors detach
// from whatever is still set, and an empty hub is what makes bind look for one again.
template <typename T> void forget(T *x, void *sender)
{
    object_detach_byptr(x, sender);
    if (sender == x->table)
        x->table = nullptr;
    if (sender == (void *)x->hub)
        x->hub = nullptr;
}

// Returns null for a missing table, a null name, an unknown name or an entry that is not a
// parameter, so callers need to test just the result. The owner is a separate matter: a parameter
// may be found without one, and callers check that themselves.
t_param_object *lookup(_hashtab *table, symbol *name)
{
    void *p = nullptr;
    if (!table || !name || hashtab_lookup(table, name, &p) != VEK_ERR_NONE || !param_object_is(p))
        return nullptr;
    return (t_param_object *)p;
}

/* ---- paramlistener ---- */

void *listener_new(symbol *, long ac, atom *av)
{
    object *patcher = ac > 0 && atom_gettype(av) == ATOM_OBJ ? atom_getobj(av) : nullptr;
    symbol *name = ac > 1 && atom_gettype(av + 1) == ATOM_SYM ? atom_getsym(av + 1) : nullptr;
    if (!patcher || !name || !name->name[0])
        return nullptr;
    auto *x = (t_paramlistener *)object_alloc(s_listener_class);
    if (!x)
        return nullptr;
    x->toppatcher = (_jpatcher *)patcher;
    x->name = name;
    x->changed = qelem_new(x, (method)announce_modified);
    object_register_unique(_sym->s_nobox, symbol_unique(), x);
    // The result is ignored on purpose of lifetime: a listener made before a hub can be had is
    // still returned, and getvalue or setvalue tries to bind again.
    bind(x, false);
    return x;
}

void listener_free(t_paramlistener *x)
{
    if (x->hub)
        object_detach_byptr(x, x->hub);
    // The queue element holds x as its argument, so it must go before x's memory does.
    qelem_free(x->changed);
    object_unregister(x);
}

void *listener_notify(t_paramlistener *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Names are compared as symbol pointers, which works because equal strings share one symbol.
    // The hub sends the parameter's long name as data, so changes of other parameters are passed
    // over here.
    if (msg == _sym->s_free)
        forget(x, sender);
    else if (msg == s_ps->parameter_valuemodified && data == x->name && !x->silent)
        qelem_set(x->changed);
    return nullptr;
}

void *listener_getvalue(t_paramlistener *x, long *ac, atom **av)
{
    bind(x, false);
    t_param_object *p = lookup(x->table, x->name);
    if (!p || !p->owner || !ac || !av)
        return (void *)-1;
    // The owner's own value attribute is tried first; the extended call, which is also given the
    // parameter, is the fallback. Results travel as a long cast to a pointer, so nullptr means
    // success and -1 failure.
    if (object_attr_getvalueof(p->owner, s_ps->valueof, ac, av) != VEK_ERR_NONE)
        object_getvalueof_ext(p->owner, p, ac, av);
    return nullptr;
}

long set_value(t_paramlistener *x, long ac, atom *av, bool silent)
{
    bind(x, false);
    t_param_object *p = lookup(x->table, x->name);
    if (!p || !p->owner)
        return -1;
    // The flag has to be up before the owner is set, because the hub's value notice can reach
    // listener_notify from inside the call. It covers this listener alone; others on the same
    // parameter still announce the change.
    x->silent = silent;
    t_vek_err err = param_object_set_owner_valueof(p, ac, av);
    if (err != VEK_ERR_NONE)
        err = object_setvalueof_ext(p->owner, ac, av, p);
    // Lowered whether or not the set succeeded, or later changes from elsewhere would go
    // unannounced.
    x->silent = 0;
    // A plain set announces itself here too, so clients hear of it even when no notice came back
    // through the hub.
    if (!silent && err == VEK_ERR_NONE)
        qelem_set(x->changed);
    return err;
}

void *listener_setvalue(t_paramlistener *x, long ac, atom *av) { return (void *)set_value(x, ac, av, false); }
void *listener_setvalue_silent(t_paramlistener *x, long ac, atom *av) { return (void *)set_value(x, ac, av, true); }

/* ---- paraminfoprovider ---- */

void *provider_new(symbol *, long ac, atom *av)
{
    object *patcher = ac > 0 && atom_gettype(av) == ATOM_OBJ ? atom_getobj(av) : nullptr;
    if (!patcher)
        return nullptr;
    auto *x = (t_paraminfoprovider *)object_alloc(s_provider_class);
    if (!x)
        return nullptr;
    x->toppatcher = (_jpatcher *)patcher;
    x->changed = qelem_new(x, (method)announce_modified);
    object_register_unique(_sym->s_nobox, symbol_unique(), x);
    bind(x, true);
    return x;
}

void provider_free(t_paraminfoprovider *x)
{
    if (x->hub)
        object_detach_byptr(x, x->hub);
    if (x->table)
        object_detach_byptr(x, x->table);
    qelem_free(x->changed);
    // Still null if no "getchanges" call got as far as storing a snapshot.
    if (x->previous)
        object_free(x->previous);
    object_unregister(x);
}

void *provider_notify(t_paraminfoprovider *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym->s_free) {
        forget(x, sender);
    } else if (msg == s_ps->param_modify && sender == (void *)x->hub && data) {
        // The record is read only after the message, the sender and a non-null data pointer have
        // been checked, since data means something else in other messages.
        auto *rec = (t_param_hub_modify *)data;
        if (rec->name == s_ps->parameter_bogus && rec->param && rec->param->parameter_bogus == 2)
            qelem_set(x->changed);
    } else if ((msg == _sym->s_hashtab_entry_new || msg == _sym->s_hashtab_entry_free) && sender == x->table) {
        qelem_set(x->changed);
    }
    return nullptr;
}

/* The names of the parameters that still have an owner, sorted. */
bool current_names(t_paraminfoprovider *x, std::vector<symbol *> &out)
{
    // False means there is no hub or table to ask; a table without usable parameters gives true
    // and an empty list. Names are appended to out, so callers pass an empty vector.
    if (!bind(x, true) || !x->table)
        return false;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(x->table, &n, &keys);
    symbolarray_sort(n, keys);
    // Filtering after the sort keeps the order, and leaves out entries whose parameter has lost
    // its owner.
    for (long i = 0; i < n; ++i)
        if (t_param_object *p = lookup(x->table, keys[i]); p && p->owner)
            out.push_back(keys[i]);
    if (keys)
        sysmem_freeptr(keys);
    return true;
}

bool has(_hashtab *t, symbol *key)
{
    t_atom_long v = 0;
    return hashtab_lookuplong(t, key, &v) == VEK_ERR_NONE;
}

long answer_names(const std::vector<symbol *> &names, long *ac, atom **av)
{
    *ac = 0;
    *av = nullptr;
    // No names is a success with count 0 and a null array, not an error.
    if (names.empty())
        return 0;
    *av = (atom *)sysmem_newptr(sizeof(atom) * names.size());
    if (!*av)
        return -4;
    // The array is passed on to the caller and not kept or freed here. The count is set last, so a
    // failed allocation leaves it at 0.
    for (size_t i = 0; i < names.size(); ++i)
        atom_setsym(*av + i, names[i]);
    *ac = (long)names.size();
    return 0;
}

void *provider_getnames(t_paraminfoprovider *x, long *ac, atom **av)
{
    std::vector<symbol *> names;
    if (!ac || !av || !current_names(x, names))
        return (void *)-1;
    return (void *)answer_names(names, ac, av);
}

void *provider_getinfo(t_paraminfoprovider *x, symbol *name, _dictionary **out, object **boxout)
{
    // Outputs are cleared before any check, so a caller finds null in them after every failure.
    if (out)
        *out = nullptr;
    if (boxout)
        *boxout = nullptr;
    if (!bind(x, true) || !out)
        return (void *)-1;
    t_param_object *p = lookup(x->table, name);
    if (!p || !p->owner)
        return (void *)-1;
    // Stays null when the owner has no box; the script name is then empty and boxout receives
    // null.
    void *box = nullptr;
    object_obex_lookup(p->owner, VEK_SYM("#B"), &box);
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("longname"), p->parameter_longname);
    dictionary_appendsym(d, VEK_SYM("shortname"), p->parameter_shortname ? p->parameter_shortname : VEK_SYM(""));
    symbol *script = box ? jbox_get_varname((_jbox *)box) : nullptr;
    dictionary_appendsym(d, VEK_SYM("scriptname"), script ? script : VEK_SYM(""));
    static const char *const types[] = {"float", "int", "enum", "blob", "file"};
    static const char *const visibility[] = {"automated", "storedonly", "hidden"};
    long t = p->parameter_type, v = p->parameter_invisible;
    // The number indexes the table after a range check: 2 gives "enum", while 5 or -1 gives
    // "<unknown>". The order of both tables must match the parameter's numbering.
    dictionary_appendsym(d, VEK_SYM("type"), gensym(t >= 0 && t <= 4 ? types[t] : "<unknown>"));
    dictionary_appendsym(d, VEK_SYM("visibility"), gensym(v >= 0 && v <= 2 ? visibility[v] : "<unknown>"));
    if (t == PARAM_TYPE_ENUM)
        dictionary_appendatoms(d, VEK_SYM("enumvals"), (long)p->enum_count, p->enum_items);
    if (p->parameter_initial_enable && p->initial_value) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(p->initial_value, &ac, &av);
        dictionary_appendatoms(d, VEK_SYM("initial"), ac, av);
    }
    // Blob and file parameters get no range. An enum's range is that of its item indices: four
    // items give min 0 and max 3.
    if (t >= PARAM_TYPE_FLOAT && t <= PARAM_TYPE_ENUM) {
        dictionary_appendfloat(d, VEK_SYM("min"), t == PARAM_TYPE_ENUM ? 0. : p->parameter_mmin);
        dictionary_appendfloat(d, VEK_SYM("max"), t == PARAM_TYPE_ENUM ? (double)p->enum_count - 1 : p->parameter_mmax);
        dictionary_appendfloat(d, VEK_SYM("exponent"), p->parameter_exponent);
    }
    *out = d;
    if (boxout)
        *boxout = (object *)box;
    return nullptr;
}

void *provider_getchanges(t_paraminfoprovider *x, long *addedc, atom **addedv, long *removedc, atom **removedv)
{
    if (!addedc || !addedv || !removedc || !removedv)
        return (void *)-1;
    *addedc = *removedc = 0;
    *addedv = *removedv = nullptr;
    std::vector<symbol *> now;
    if (!current_names(x, now))
        return (void *)-1;
    // The new snapshot is built before comparing, as it also serves for finding removed names. The
    // failures above return earlier and leave the old snapshot in place.
    _hashtab *next = hashtab_new(0);
    for (symbol *s : now)
        hashtab_storelong(next, s, 1);
    // With {a, b} stored and {b, c} present, c is added and a is removed. With no snapshot, or an
    // empty one, all present names count as added. A parameter removed and made again under the
    // same name between two calls shows up in neither list.
    if (x->previous && hashtab_getsize(x->previous) > 0) {
        std::vector<symbol *> added, removed;
        for (symbol *s : now)
            if (!has(x->previous, s))
                added.push_back(s);
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(x->previous, &n, &keys);
        for (long i = 0; i < n; ++i)
            if (!has(next, keys[i]))
                removed.push_back(keys[i]);
        if (keys)
            sysmem_freeptr(keys);
        answer_names(added, addedc, addedv);
        answer_names(removed, removedc, removedv);
    } else {
        answer_names(now, addedc, addedv);
    }
    if (x->previous)
        object_free(x->previous);
    // Storing the snapshot uses the changes up: the next call reports relative to this one.
    x->previous = next;
    return (void *)-1;
}

} // namespace

VEK_BEGIN_C

void parameter_jsutils_init(void)
{
    // Repeated calls do nothing, so the classes are registered once.
    if (s_listener_class)
        return;
    vekclass *c = class_new("paramlistener", (method)listener_new, (method)listener_free, sizeof(t_paramlistener),
                            nullptr, ATOM_GIMME, 0);
    // ATOM_CANT marks methods called from C with raw pointer arguments, not with typed atoms from
    // messages.
    class_addmethod(c, (method)listener_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)listener_getvalue, "getvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)listener_setvalue, "setvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)listener_setvalue_silent, "setvalue_silent", ATOM_CANT, 0);
    class_register(_sym->s_nobox, c);
    s_listener_class = c;

    c = class_new("paraminfoprovider", (method)provider_new, (method)provider_free, sizeof(t_paraminfoprovider),
                  nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)provider_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)provider_getnames, "getnames", ATOM_CANT, 0);
    class_addmethod(c, (method)provider_getinfo, "getinfo", ATOM_CANT, 0);
    class_addmethod(c, (method)provider_getchanges, "getchanges", ATOM_CANT, 0);
    class_register(_sym->s_nobox, c);
    s_provider_class = c;
}

VEK_END_C
