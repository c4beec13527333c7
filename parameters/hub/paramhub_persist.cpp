/* What the hub keeps of its parameters in documents and hands the host:
 * the patcher's "parameters" (names and order by box path, banks,
 * overrides, "inherited_shortname"), the saved entries a rebuilt box takes
 * back once, the values dictionary of snapshots and hosts (automation values by long
 * name, the blob of stored-only values, file references), the device blob
 * (the blob dictionary as JSON text), and the remotes and modulators by box
 * path.
 *
 * Main thread, except that the restore cache is reached under pendinglock
 * wherever host setters on other threads may store into it. */
#include "parameters/core/attrparam.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "parameters/hub/hubfollowers.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/restorecache.h"
#include "parameters/hub/parambanks.h"
#include "kernel/data/dicttext.h"
#include "kernel/data/json.h"
#include "kernel/vek.h"
#include "patcher/attrdefaults.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A copy of the list, so callers can loop over it while code they run changes the list itself. The
// copy holds bare pointers, which is why callers test entries with param_object_is before use.
std::vector<t_param_object *> listed(t_param_hub *x)
{
    std::vector<t_param_object *> v;
    if (!x->curdata || !x->curdata->params)
        return v;
    v.resize((size_t)linklist_getsize(x->curdata->params));
    // Trimmed to the number really copied, so no null entries trail if the list gave fewer than
    // its size.
    v.resize((size_t)linklist_makearray(x->curdata->params, (void **)v.data(), (long)v.size()));
    return v;
}

void *result(long r) { return (void *)(t_ptr_int)r; }

/* An answer of cached values that owns the objects it holds. Atoms read
 * from a saved entry (borrowed) are copied, since the entry goes and its
 * objects with it: arrays and dictionaries are cloned, other objects become
 * empty symbols. */
_atomarray *owned_answer(std::vector<atom> atoms, bool borrowed)
{
    // The atoms were passed by value, so replacing objects here does not touch the caller's copy.
    // Atoms that are not borrowed keep their objects, whose ownership moves into the answer.
    for (atom &a : atoms) {
        if (!borrowed || a.a_type != ATOM_OBJ)
            continue;
        object *copy = atomisatomarray(&a)     ? (object *)atomarray_clone((_atomarray *)a.a_w.w_obj)
                       : atomisdictionary(&a) ? (object *)dictionary_clone((_dictionary *)a.a_w.w_obj)
                                               : nullptr;
        // A failed clone ends up here as well as an object of another kind: both become an empty
        // symbol, so the answer never holds a pointer into the saved entry.
        if (copy)
            atom_setobj(&a, copy);
        else
            atom_setsym(&a, VEK_SYM(""));
    }
    // With the flag set, freeing the answer frees the objects in it. If the array cannot be made,
    // the objects are freed here instead, so the caller has nothing to release in either case.
    _atomarray *out = atomarray_new((long)atoms.size(), atoms.data());
    if (out)
        atomarray_flags(out, ATOMARRAY_FLAG_FREECHILDREN);
    else
        for (atom &a : atoms)
            if (a.a_type == ATOM_OBJ)
                object_free(a.a_w.w_obj);
    return out;
}

// The result still belongs to d and must not be freed; it ends when its entry is deleted. A null d
// gives null, so calls can be chained.
_dictionary *subdictionary(_dictionary *d, symbol *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, key, &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

/* File parameters whose file the host keeps. */
bool host_file(t_param_object *p)
{
    return p->parameter_type == PARAM_TYPE_FILE &&
           (p->parameter_invisible == 2 || (p->owner && object_parameter_is_in_Tarn(p->owner)));
}

/* The atoms cached for a long name in the open restore, copied; false without. */
bool cached_atoms(t_param_hub *x, symbol *name, std::vector<atom> &out)
{
    // The lock covers the copy as well as the search, because the pointer found leads into the
    // cache, which a setter on another thread may change. Only the atoms are copied, not objects
    // they point to.
    systhread_mutex_lock(x->pendinglock);
    long ac = 0;
    atom *av = nullptr;
    bool found = x->restorecache && x->restorecache->find(name, &ac, &av) && ac > 0;
    if (found)
        out.assign(av, av + ac);
    systhread_mutex_unlock(x->pendinglock);
    return found;
}

/* Stores atoms under a long name in a table; the restore cache is taken under pendinglock. */
void store_atoms(t_param_hub *x, param_restorecache *t, symbol *name, long ac, atom *av)
{
    /* the lock is recursive; the cache may be the table */
    systhread_mutex_lock(x->pendinglock);
    t->store(name, ac, av);
    systhread_mutex_unlock(x->pendinglock);
}

// For atoms that a dictionary refused: their objects then still belong to this code.
void free_atoms(std::vector<atom> &v)
{
    for (atom &a : v)
        if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
            object_free(a.a_w.w_obj);
}

/* A value found at its parameter's place, clipped and stepped as the cache
 * stores it, with the long name it is stored under. */
struct placed {
    // Stays false for a parameter that the ordered walk did not meet at its place, which sends it
    // to the lookup by name.
    bool held = false;
    double value = 0;
    symbol *name = nullptr;
};

/* A taken snapshot lists its values in index order: one walk of the
 * dictionary, under its lock, takes each number whose key names the
 * parameter at its place, read while the parameter is at hand; the others
 * are looked up by name. */
struct in_order {
    // Passed through the dictionary walk as its argument. "at" counts the entries seen so far, and
    // "found" must have one element for each indexed parameter.
    t_param_hub_data *set;
    t_atom_long at;
    std::vector<placed> &found;
};

void take_in_order(_dictionary_entry *e, void *arg)
{
    auto *w = (in_order *)arg;
    // Advances for every entry, matched or not, so it is always the entry's position. Keys after
    // the last parameter, such as the blob, fall beyond param_count and are passed over.
    t_atom_long i = w->at++;
    if (i >= w->set->param_count)
        return;
    t_param_object *p = w->set->index_table[i];
    atom a;
    dictionary_entry_getvalue(e, &a);
    // Keys are symbols, so comparing pointers is enough. An entry that is not a number or sits in
    // another place is left for the lookup by name and is not an error.
    if ((a.a_type == ATOM_FLOAT || a.a_type == ATOM_LONG) && param_object_is(p) &&
        dictionary_entry_getkey(e) == p->parameter_longname)
        w->found[(size_t)i] = {true, param_object_clip_and_step(p, atom_getfloat(&a)), p->parameter_longname};
}


/* The blob dictionary of the parameters given. With files, the host file
 * parameters are gathered on the way, each looked at before its own blob
 * value is read; *outside tells whether any blob value was read, which may
 * run other code (then the gathered files may be stale). */
_dictionary *blob_dictionary(t_param_hub *x, const std::vector<t_param_object *> &params,
                             std::vector<t_param_object *> *files, bool *outside)
{
    _dictionary *d = dictionary_new();
    for (t_param_object *p : params) {
        // Tested before the filter below, since a file parameter need not have a stored blob value
        // to be listed.
        if (files && param_object_is(p) && host_file(p))
            files->push_back(p);
        // Bogus parameters, those without an owner and those whose value is not blob-stored
        // contribute nothing.
        if (!param_object_is(p) || !p->owner || p->parameter_bogus != 0 || !param_object_is_blobstored(p))
            continue;
        if (outside)
            *outside = true;
        std::vector<atom> held;
        // During a restore a parameter may not have taken its value yet. The cached one is then
        // set first, so a save made at that moment writes the value being restored and not the old
        // one.
        if (!__atomic_load_n(&p->restored, __ATOMIC_ACQUIRE) && cached_atoms(x, p->parameter_longname, held))
            param_object_parameter_setblobval(p, (long)held.size(), held.data());
        // The lock covers only the decision. It is released before the owner is asked for its
        // value, since that runs the owner's code.
        param_blob_lock(p);
        bool read = !p->blob_value || p->parameter_noblobcache;
        param_blob_unlock(p);
        if (read) {
            // The owner is read when no blob value is kept yet, or when the parameter asks not to
            // rely on a kept one. An empty answer leaves the blob as it was.
            long ac = 0;
            atom *av = nullptr;
            if (object_getvalueof_ext(p->owner, p, &ac, &av) == VEK_ERR_NONE && ac > 0)
                param_object_parameter_setblobval(p, ac, av);
            sysmem_freeptr(av);
        }
        // Taken again to copy the atoms out, because the blob may be replaced between the two
        // holds.
        param_blob_lock(p);
        long ac = 0;
        atom *av = nullptr;
        std::vector<atom> copy;
        if (p->blob_value && atomarray_getatoms(p->blob_value, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            copy.resize((size_t)ac);
            param_object_atomlist_fix_objects(p, ac, av, copy.data(), 0);
        }
        param_blob_unlock(p);
        // On success the objects in the copy belong to the dictionary; only a refused append frees
        // them here.
        if (!copy.empty() && dictionary_appendatoms_flags(d, p->parameter_longname, (long)copy.size(), copy.data(),
                                                          0) != VEK_ERR_NONE)
            free_atoms(copy);
    }
    return d;
}

} // namespace

VEK_BEGIN_C

_dictionary *param_hub_getblob_dictionary(t_param_hub *x)
{
    // The caller owns the dictionary returned and must free it.
    return blob_dictionary(x, listed(x), nullptr, nullptr);
}

t_vek_err param_hub_setblob_dictionary(t_param_hub *x, _dictionary *blob)
{
    if (!x || !blob)
        return VEK_ERR_GENERIC;
    /* an open restore's cache stays in place while the values go in */
    systhread_mutex_lock(x->pendinglock);
    // Decides how the rest runs. With a restore open the lock stays held, so the cache cannot be
    // taken away while it is filled; without one the lock is released before any parameter is
    // touched.
    bool open = x->restorecache != nullptr;
    if (!open)
        systhread_mutex_unlock(x->pendinglock);
    std::vector<t_param_object *> params = listed(x);
    // Both cases fill a table of the same kind: the open cache, or a private one that is deleted
    // at the end.
    param_restorecache *target = open ? x->restorecache : new param_restorecache(params.size());
    std::vector<t_param_object *> stored;
    for (t_param_object *p : params) {
        if (!param_object_is(p) || !param_object_is_blobstored(p))
            continue;
        long ac = 0;
        atom *av = nullptr;
        // A parameter the blob does not mention keeps its present value.
        if (dictionary_getatoms(blob, p->parameter_longname, &ac, &av) != VEK_ERR_NONE || ac < 1)
            continue;
        std::vector<atom> copy((size_t)ac);
        param_object_atomlist_fix_objects(p, ac, av, copy.data(), 0);
        // JSON text may bring whole numbers back as floats, so floats for integer and enumeration
        // parameters are rounded: 2.6 is stored as the integer 3.
        if (p->parameter_type == PARAM_TYPE_INT || p->parameter_type == PARAM_TYPE_ENUM)
            for (atom &a : copy)
                if (a.a_type == ATOM_FLOAT)
                    atom_setlong(&a, vekparam::round_half(a.a_w.w_float));
        store_atoms(x, target, p->parameter_longname, ac, copy.data());
        stored.push_back(p);
    }
    // Nothing is sent to the owners here; the values wait in the cache for the restore to hand
    // them out.
    if (open) {
        systhread_mutex_unlock(x->pendinglock);
        return VEK_ERR_NONE;
    }
    // A second pass, so that every value is read from the blob and converted before the first
    // owner's code runs.
    for (t_param_object *p : stored) {
        long ac = 0;
        atom *av = nullptr;
        if (p->owner && target->find(p->parameter_longname, &ac, &av))
            param_object_set_owner_valueof(p, ac, av);
    }
    delete target;
    return VEK_ERR_NONE;
}

void param_hub_apply_pendingblob(t_param_hub *x)
{
    // Takes the waiting dictionary out of its field under the lock. A blob arriving from another
    // thread during the work below goes into the empty field and is kept for its own turn.
    systhread_mutex_lock(x->pendinglock);
    _dictionary *d = x->pendingblob;
    x->pendingblob = nullptr;
    systhread_mutex_unlock(x->pendinglock);
    if (!d)
        return;
    // Raised only while the values go in, so that other code can tell that a blob is being set; it
    // must be lowered again on every path.
    __atomic_store_n(&x->settingblob, 1, __ATOMIC_RELEASE);
    param_hub_setblob_dictionary(x, d);
    __atomic_store_n(&x->settingblob, 0, __ATOMIC_RELEASE);
    object_free(d);
}

t_vek_err param_hub_save_params_todictionary(t_param_hub *x, _dictionary *d)
{
    if (!x || !d)
        return VEK_ERR_GENERIC;
    // Values are written under the current names and in the current order, so the set is made anew
    // first.
    param_hub_regather(x);
    t_param_hub_data *set = x->curdata;
    // Written first and in index order; take_in_order relies on this to match entries by position
    // when the dictionary is restored.
    for (t_atom_long i = 0; set && i < set->param_count; i++) {
        t_param_object *p = set->index_table[i];
        // A parameter without an owner is written as 0 and not left out, which keeps the later
        // entries at their places.
        if (param_object_is(p))
            dictionary_appendfloat(d, p->parameter_longname, p->owner ? param_object_automation_value(p) : 0.);
    }
    /* one walk finds the blob values and the host files, unless reading a
     * blob value may have changed which parameters are host files */
    std::vector<t_param_object *> filed;
    bool outside = false;
    _dictionary *blob = blob_dictionary(x, listed(x), &filed, &outside);
    // An empty blob dictionary is freed and leaves no key; otherwise d becomes its owner.
    if (dictionary_getentrycount(blob) > 0)
        dictionary_appenddictionary(d, s_ps->blob, (object *)blob);
    else
        object_free(blob);
    // Reading a blob value can run an owner's code, so the files gathered before it may no longer
    // be right, and the list is made again from a fresh copy.
    if (outside) {
        filed.clear();
        for (t_param_object *p : listed(x))
            if (param_object_is(p) && host_file(p))
                filed.push_back(p);
    }
    _dictionary *files = nullptr;
    for (t_param_object *p : filed) {
        // Made at the first file only, so a document without host files gets no file entry at all.
        if (!files)
            files = dictionary_new();
        // A file parameter without a path is still listed, with an empty symbol.
        dictionary_appendsym(files, p->parameter_longname,
                             p->parameter_fileref_path ? p->parameter_fileref_path : VEK_SYM(""));
    }
    if (files)
        dictionary_appenddictionary(d, s_ps->fileref, (object *)files);
    return VEK_ERR_NONE;
}

t_vek_err param_hub_restore_params_fromdictionary(t_param_hub *x, _dictionary *d)
{
    if (!x || !d)
        return VEK_ERR_GENERIC;
    // Opens the restore that param_hub_endrestore closes below; no return may come between the
    // two.
    param_hub_beginrestore(x);
    t_param_hub_data *set = x->curdata;
    /* the values read first, then stored in the open cache in one hold of
     * the lock, each as the host setter stores it */
    std::vector<placed> found(set && set->param_count > 0 ? (size_t)set->param_count : 0);
    if (!found.empty()) {
        in_order walk{set, 0, found};
        // For parameters a, b, c and a dictionary listing a, c, b, only a is found at its place; b
        // and c are found by the next loop. A dictionary in index order needs no lookups by name.
        dictionary_funall(d, take_in_order, &walk);
    }
    for (t_atom_long i = 0; set && i < set->param_count; i++) {
        t_param_object *p = set->index_table[i];
        double v = 0;
        // Values are clipped and stepped here, outside pendinglock, so that the hold below does
        // nothing but store.
        if (!found[(size_t)i].held && param_object_is(p) &&
            dictionary_getfloat(d, p->parameter_longname, &v) == VEK_ERR_NONE)
            found[(size_t)i] = {true, param_object_clip_and_step(p, v), p->parameter_longname};
    }
    // One hold for all values, so a setter on another thread cannot store in the middle of the
    // batch. The cache is tested under the same lock because it may not exist.
    systhread_mutex_lock(x->pendinglock);
    bool cached = x->restorecache != nullptr;
    for (size_t i = 0; cached && i < found.size(); i++)
        if (found[i].held) {
            atom a;
            atom_setfloat(&a, found[i].value);
            // Uses the name read together with the value and does not go back to the parameter.
            x->restorecache->store(found[i].name, 1, &a);
        }
    systhread_mutex_unlock(x->pendinglock);
    /* a restore nested in an "endrestore" has no cache: the values are set */
    for (t_atom_long i = 0; !cached && set && i < set->param_count; i++) {
        t_param_object *p = set->index_table[i];
        double v = 0;
        // Without a cache each value is looked up by name and set directly, with times and ramp of
        // 0. The raw number is passed on, not the one clipped for the cache.
        if (param_object_is(p) && dictionary_getfloat(d, p->parameter_longname, &v) == VEK_ERR_NONE)
            param_hub_automation_set(x, p, v, 0, 0, 0, 1);
    }
    // Comes after the automation values, so for a name present in both, the blob's atoms are
    // stored later.
    if (_dictionary *blob = subdictionary(d, s_ps->blob))
        param_hub_setblob_dictionary(x, blob);
    _dictionary *files = subdictionary(d, s_ps->fileref);
    // Held over the whole loop so the cache stays in place; store_atoms takes it again, which the
    // recursive lock allows.
    systhread_mutex_lock(x->pendinglock);
    if (files && x->restorecache)
        for (t_param_object *p : listed(x)) {
            atom a;
            // Only parameters that are of the file type now are taken, whatever the dictionary
            // lists under their names.
            if (param_object_is(p) && p->parameter_type == PARAM_TYPE_FILE &&
                dictionary_getatom(files, p->parameter_longname, &a) == VEK_ERR_NONE)
                store_atoms(x, x->restorecache, p->parameter_longname, 1, &a);
        }
    systhread_mutex_unlock(x->pendinglock);
    param_hub_endrestore(x);
    return VEK_ERR_NONE;
}

VEK_END_C

namespace {

/* Names and order by box path, the entries made in the document's key
 * order so the table of a large patcher is not reordered afterwards. */
void *hub_appendparams(t_param_hub *x, _dictionary *pd)
{
    // The names come from the patcher's table and not from the gathered set, so parameters without
    // an index are saved too.
    _hashtab *table = param_hub_nametable(param_object_patcher_to_hashtab_name(x->owner));
    if (!table || !pd)
        return result(0);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(table, &n, &keys);
    std::vector<std::pair<symbol *, t_param_object *>> saved;
    saved.reserve((size_t)n);
    attr_param_paths kept;
    for (long i = 0; i < n; i++) {
        void *held = nullptr;
        if (hashtab_lookup(table, keys[i], &held) != VEK_ERR_NONE || !param_object_is(held))
            continue;
        auto *p = (t_param_object *)held;
        // Entries without an owner or a value object have no box path to be saved under and are
        // passed over.
        if (!p->owner || !param_object_get_valueof(p))
            continue;
        symbol *path = attr_param_path(param_object_get_valueof(p), &kept);
        if (!path || !path->name[0])
            continue;
        saved.push_back({path, p});
        // Only indexed parameters have their dirty mark cleared, as their state is now on its way
        // into the document.
        if (p->parameter_index >= 0)
            p->parameter_dirty = 0;
    }
    // Sorting pointers first and then appending writes the dictionary in its final key order. The
    // sort is stable, so equal paths keep the order the table gave them.
    std::stable_sort(saved.begin(), saved.end(), [](const auto &a, const auto &b) {
        return jpatcher_string_precedes(a.first->name, b.first->name) != 0;
    });
    _dictionary *d = dictionary_new();
    _dictionary *overrides = nullptr;
    for (const auto &[path, p] : saved) {
        // The array's order is fixed: long name, short name, order. hub_getcachedvalsforboxpath
        // relies on the short name being at position 1.
        atom entry[3];
        atom_setsym(entry, p->parameter_longname);
        atom_setsym(entry + 1, p->parameter_shortname ? p->parameter_shortname : VEK_SYM(""));
        atom_setlong(entry + 2, p->parameter_order);
        dictionary_appendatoms(d, path, 3, entry);
        if (p->overrides) {
            // A clone is sorted and stored, so the parameter's own overrides keep their order and
            // their owner.
            _dictionary *copy = dictionary_clone(p->overrides);
            patcher_dictionary_sortkeys(copy);
            if (!overrides)
                overrides = dictionary_new();
            dictionary_appenddictionary(overrides, path, (object *)copy);
        }
    }
    sysmem_freeptr(keys);
    if (!x->plugdevice)
        param_hub_regather(x);
    // n counts the keys of the name table, not the entries saved. An empty table writes nothing at
    // all, not even the marker below, and both dictionaries are freed here because nobody took
    // them.
    if (n == 0) {
        object_free(d);
        if (overrides)
            object_free(overrides);
        return result(0);
    }
    /* the banks as loaded or made from the mapping indices */
    if (param_banks_hasbanks(x))
        dictionary_appenddictionary(d, s_ps->parameterbanks, (object *)param_banks_todictionary(x));
    if (overrides)
        dictionary_appenddictionary(d, s_ps->parameter_overrides, (object *)overrides);
    // Read back by hub_getcachedvalsforboxpath, which then blanks the saved short name in its
    // answer.
    dictionary_appendlong(d, s_ps->inherited_shortname, 1);
    dictionary_appenddictionary(pd, s_ps->parameters, (object *)d);
    return result(0);
}

/* "appendtodictionary": the parameters, then a top-level patcher's map. */
void *hub_appendtodictionary(t_param_hub *x, _dictionary *pd)
{
    void *r = hub_appendparams(x, pd);
    // The map functions are registered from elsewhere and may be absent, in which case only the
    // parameters are written. The map's own result does not change the answer.
    const param_hub_map_calls *map = param_hub_get_map_calls();
    if (pd && x->owner && map)
        map->appendtodictionary(x->owner, pd);
    return r;
}

void *hub_restoremapfromdictionary(t_param_hub *x, _dictionary *pd)
{
    // Answers -1 when there is no dictionary, no patcher or no registered map functions.
    const param_hub_map_calls *map = param_hub_get_map_calls();
    return result(pd && x->owner && map ? map->fromdictionary(x->owner, pd, 0) : -1);
}

void *hub_restorefromdictionary(t_param_hub *x, _dictionary *d)
{
    // The earlier saved entries are replaced, not merged. A clone is kept, because entries are
    // deleted from it as boxes claim them and the caller's dictionary must stay whole. A null
    // argument drops the entries and answers -1.
    if (x->savedparams)
        object_free(x->savedparams);
    x->savedparams = d ? dictionary_clone(d) : nullptr;
    return result(d ? 0 : -1);
}

/* The entry saved for a box path, used once; a bogus parameter that kept the path while a patcher loads. */
void *hub_getcachedvalsforboxpath(t_param_hub *x, symbol *path, _dictionary **overridesout)
{
    if (overridesout)
        *overridesout = nullptr;
    if (!path)
        return nullptr;
    _dictionary *saved = x->savedparams;
    // Read before anything is deleted, as it also governs the bogus parameters further down.
    bool inherited = saved && dictionary_hasentry(saved, s_ps->inherited_shortname);
    if (_dictionary *overrides = subdictionary(saved, s_ps->parameter_overrides)) {
        if (_dictionary *entry = subdictionary(overrides, path)) {
            // Cloned before the entry is deleted, and then owned by the caller. The entry goes
            // even when the caller did not ask for overrides, so it cannot be claimed by a later
            // box.
            if (overridesout)
                *overridesout = dictionary_clone(entry);
            dictionary_deleteentry(overrides, path);
            // The container is removed with its last entry.
            if (dictionary_getentrycount(overrides) == 0)
                dictionary_deleteentry(saved, s_ps->parameter_overrides);
        }
    }
    long ac = 0;
    atom *av = nullptr;
    if (saved && dictionary_entryisatomarray(saved, path) && dictionary_getatoms(saved, path, &ac, &av) == VEK_ERR_NONE) {
        std::vector<atom> copy(av, av + ac);
        // Blanks the short name, so that the box does not take the saved one as set for it.
        if (inherited && copy.size() >= 2)
            atom_setsym(&copy[1], VEK_SYM(""));
        // The clones must be made before the next line deletes the entry, which ends the life of
        // the objects its atoms point to.
        _atomarray *out = owned_answer(copy, true);
        dictionary_deleteentry(saved, path);
        return out;
    }
    atom one;
    // A single atom is accepted too. Sub-dictionaries are refused, since saved also holds the
    // banks and overrides, and those are not entries of a box.
    if (saved && dictionary_hasentry(saved, path) && !dictionary_entryisdictionary(saved, path) &&
        dictionary_getatom(saved, path, &one) == VEK_ERR_NONE) {
        _atomarray *out = owned_answer({one}, true);
        dictionary_deleteentry(saved, path);
        return out;
    }
    static const char *const kPasteReplace[] = {"Paste Replace", nullptr};
    // Without a saved entry, a bogus parameter can answer only while a patcher loads or in the
    // "Paste Replace" transaction; at other times the box gets null and starts anew.
    if (!x->bogus_listed ||
        (!jpatcher_loading_eventcontext() && param_object_bogusify_testtransactions(x->owner, kPasteReplace) != 3))
        return nullptr;
    for (t_param_object *p : listed(x)) {
        // Only a bogus level of 2 or more qualifies, and the path is compared as a symbol pointer.
        if (!param_object_is(p) || p->parameter_bogus < 2 || p->boxpath != path)
            continue;
        std::vector<atom> entry(3);
        atom_setsym(&entry[0], p->parameter_longname);
        atom_setsym(&entry[1], inherited || !p->parameter_shortname ? VEK_SYM("") : p->parameter_shortname);
        atom_setlong(&entry[2], p->parameter_order);
        if (p->saved_vekval_count > 0) {
            entry.emplace_back();
            // The values go in as a fourth atom holding a new array. It is made here and belongs
            // to nobody else, which is why owned_answer is told that the atoms are not borrowed.
            atom_setobj(&entry[3], atomarray_new(p->saved_vekval_count, p->saved_vekval));
        }
        if (overridesout && p->overrides)
            *overridesout = dictionary_clone(p->overrides);
        return owned_answer(entry, false);
    }
    return nullptr;
}

void *hub_getvaluedictionary(t_param_hub *x, _dictionary *d)
{
    if (!d)
        return result(-1);
    _dictionary *values = dictionary_new();
    t_vek_err err = param_hub_save_params_todictionary(x, values);
    // On success d owns the values. They are freed below only on an error, when they still belong
    // to this function.
    if (err == VEK_ERR_NONE)
        err = dictionary_appenddictionary(d, VEK_SYM("parameter_values"), (object *)values);
    if (err != VEK_ERR_NONE)
        object_free(values);
    return result(err);
}

void *hub_setvaluedictionary(t_param_hub *x, _dictionary *d)
{
    // The set is made anew when it is missing, uncounted or still lists a bogus parameter.
    // Otherwise values would be matched against parameters that are no longer real ones.
    bool stale = !x->curdata || x->curdata->param_count < 0;
    for (t_atom_long i = 0; !stale && i < x->curdata->param_count; i++)
        stale = x->curdata->index_table[i] && x->curdata->index_table[i]->parameter_bogus != 0;
    if (stale) {
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
    }
    // Looked up after the gather; a dictionary without "parameter_values", or a null one, answers
    // -1 and changes no value.
    _dictionary *values = subdictionary(d, VEK_SYM("parameter_values"));
    return result(values ? param_hub_restore_params_fromdictionary(x, values) : -1);
}

void *hub_saveparamstodictionary(t_param_hub *x, _dictionary *d) { return result(param_hub_save_params_todictionary(x, d)); }
void *hub_restoreparamsfromdictionary(t_param_hub *x, _dictionary *d)
{
    return result(param_hub_restore_params_fromdictionary(x, d));
}

/* Remotes or modulators by box path. */
t_vek_err save_remotelike(t_param_hub *x, _dictionary *d, bool remotes)
{
    if (!d)
        return VEK_ERR_GENERIC;
    // No gathered set is a success with nothing written, so hub_save_combined then stores an empty
    // section.
    t_param_hub_data *set = x->curdata;
    if (!set)
        return VEK_ERR_NONE;
    object **array = remotes ? set->remotes : set->modulators;
    t_atom_long count = remotes ? set->remote_count : set->modulator_count;
    for (t_atom_long i = 0; array && i < count; i++) {
        void *box = nullptr;
        // An object without a box has no path to be found under later, so it is left out.
        if (!array[i] || object_obex_lookup(array[i], _sym->s_B, &box) != VEK_ERR_NONE || !box)
            continue;
        _dictionary *entry = dictionary_new();
        // The "lastindex" attribute is saved under the key "index", which restore_remotelike sends
        // back as the "index" message.
        dictionary_appendlong(entry, VEK_SYM("index"), object_attr_getlong(array[i], VEK_SYM("lastindex")));
        dictionary_appendlong(entry, VEK_SYM("normalized"), object_attr_getlong(array[i], VEK_SYM("normalized")));
        dictionary_appenddictionary(d, jbox_get_boxpath((_jbox *)box), (object *)entry);
    }
    return VEK_ERR_NONE;
}

// An index of -1 takes the object off its parameter. The object is tested because the table may
// name one that has gone.
long send_unindex(void *, void *o)
{
    if (object_valid(o))
        object_method(o, VEK_SYM("index"), (void *)(t_ptr_int)-1);
    return 0;
}

t_vek_err restore_remotelike(t_param_hub *x, _dictionary *d, bool remotes)
{
    if (!d || !x->owner)
        return VEK_ERR_GENERIC;
    void *table = nullptr;
    // Every known object is unlinked before any is linked. With a, b and c in the table and only a
    // and c saved, b ends without a parameter and does not keep its old one.
    if (object_obex_lookup(x->owner, gensym(remotes ? "_remote_hash" : "_modulate_hash"), &table) == VEK_ERR_NONE &&
        table) {
        long n = 0;
        symbol **keys = nullptr;
        // Works on a copy of the keys and looks each one up again, so an object that changes the
        // table in answer to "index" does not upset the walk.
        hashtab_getkeys((_hashtab *)table, &n, &keys);
        for (long i = 0; i < n; i++) {
            void *o = nullptr;
            if (hashtab_lookup((_hashtab *)table, keys[i], &o) == VEK_ERR_NONE)
                send_unindex(nullptr, o);
        }
        sysmem_freeptr(keys);
    }
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *o = jpatcher_resolveobj_boxpath(x->owner, keys[i]);
        _dictionary *entry = subdictionary(d, keys[i]);
        // A path that no longer leads to an object, or whose entry is not a dictionary, is passed
        // over; the others are still restored.
        if (!o || !entry)
            continue;
        t_atom_long v = 0;
        // The index is sent before "normalized" is set, and a key that is absent leaves that part
        // of the object as it is.
        if (dictionary_getlong(entry, VEK_SYM("index"), &v) == VEK_ERR_NONE)
            object_method(o, VEK_SYM("index"), (void *)(t_ptr_int)v);
        if (dictionary_getlong(entry, VEK_SYM("normalized"), &v) == VEK_ERR_NONE)
            object_attr_setlong(o, VEK_SYM("normalized"), v);
    }
    // Dictionary keys are released with the dictionary's own call, while the table's keys above
    // are a plain memory block.
    dictionary_freekeys(d, n, keys);
    return VEK_ERR_NONE;
}

void *hub_saveremotestodictionary(t_param_hub *x, _dictionary *d) { return result(save_remotelike(x, d, true)); }
void *hub_savemodulatorstodictionary(t_param_hub *x, _dictionary *d) { return result(save_remotelike(x, d, false)); }
void *hub_restoreremotesfromdictionary(t_param_hub *x, _dictionary *d) { return result(restore_remotelike(x, d, true)); }
void *hub_restoremodulatorsfromdictionary(t_param_hub *x, _dictionary *d)
{
    return result(restore_remotelike(x, d, false));
}

/* The JSON forms: the handle must be empty; it is handed to the caller. */
typedef t_vek_err (*dictionary_writer)(t_param_hub *, _dictionary *);
// Writers and readers share one shape, so to_json and from_json serve parameters, remotes and
// modulators alike.
typedef t_vek_err (*dictionary_reader)(t_param_hub *, _dictionary *);

void *to_json(t_param_hub *x, t_handle *out, dictionary_writer write)
{
    // A handle that is already filled is refused, because it would be overwritten and lost.
    if (!out || *out)
        return result(-1);
    _dictionary *d = dictionary_new();
    t_vek_err err = write(x, d);
    if (err == VEK_ERR_NONE) {
        _jsonwriter *w = jsonwriter_new();
        err = w ? jsonwriter_writedictionary(w, d) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
        // The output must be detached after it is fetched: otherwise freeing the writer could take
        // away the text just given to the caller. An error at any step skips the ones after it.
        if (err == VEK_ERR_NONE)
            err = jsonwriter_getoutput(w, out);
        if (err == VEK_ERR_NONE)
            jsonwriter_detachoutput(w, 1);
        if (w)
            object_free(w);
    }
    object_free(d);
    // Callers of the JSON forms see only 0 or -1; the particular error code ends here.
    return result(err == VEK_ERR_NONE ? 0 : -1);
}

// Owns the parsed dictionary only for the length of the call, so a reader must copy whatever it
// wants to keep.
void *from_json(t_param_hub *x, const char *text, dictionary_reader read)
{
    _dictionary *d = text ? dictionary_fromjson(text) : nullptr;
    if (!d)
        return result(-1);
    t_vek_err err = read(x, d);
    object_free(d);
    return result(err == VEK_ERR_NONE ? 0 : -1);
}

// These four give the shared function with its flag the two-argument shape that the JSON and
// combined forms expect.
t_vek_err save_remotes(t_param_hub *x, _dictionary *d) { return save_remotelike(x, d, true); }
t_vek_err save_modulators(t_param_hub *x, _dictionary *d) { return save_remotelike(x, d, false); }
t_vek_err restore_remotes(t_param_hub *x, _dictionary *d) { return restore_remotelike(x, d, true); }
t_vek_err restore_modulators(t_param_hub *x, _dictionary *d) { return restore_remotelike(x, d, false); }

void *hub_saveparamstojson(t_param_hub *x, t_handle *out) { return to_json(x, out, param_hub_save_params_todictionary); }
void *hub_restoreparamsfromjson(t_param_hub *x, const char *t)
{
    return from_json(x, t, param_hub_restore_params_fromdictionary);
}
void *hub_saveremotestojson(t_param_hub *x, t_handle *out) { return to_json(x, out, save_remotes); }
void *hub_savemodulatorstojson(t_param_hub *x, t_handle *out) { return to_json(x, out, save_modulators); }
void *hub_restoreremotesfromjson(t_param_hub *x, const char *t) { return from_json(x, t, restore_remotes); }
void *hub_restoremodulatorsfromjson(t_param_hub *x, const char *t) { return from_json(x, t, restore_modulators); }

void *hub_save_combined(t_param_hub *x, _dictionary *d)
{
    if (!d)
        return result(-1);
    const struct {
        const char *key;
        dictionary_writer write;
    } parts[] = {{"parameters", param_hub_save_params_todictionary}, {"remotes", save_remotes},
                 {"modulators", save_modulators}};
    // Each part is independent: one that fails is freed and left out, and the answer is still 0.
    for (const auto &part : parts) {
        _dictionary *sub = dictionary_new();
        if (part.write(x, sub) == VEK_ERR_NONE)
            dictionary_appenddictionary(d, gensym(part.key), (object *)sub);
        else
            object_free(sub);
    }
    return result(0);
}

void *hub_restore_combined(t_param_hub *x, _dictionary *d)
{
    if (!d)
        return result(-1);
    // Parameters come first, so their restore has ended before remotes and modulators are linked
    // to them. Missing sections are passed over, and the sections' own results are not reported.
    if (_dictionary *sub = subdictionary(d, s_ps->parameters))
        param_hub_restore_params_fromdictionary(x, sub);
    if (_dictionary *sub = subdictionary(d, VEK_SYM("remotes")))
        restore_remotes(x, sub);
    if (_dictionary *sub = subdictionary(d, VEK_SYM("modulators")))
        restore_modulators(x, sub);
    return result(0);
}

/* The device blob: the blob dictionary as JSON text, owned by the hub. */
void *hub_getblob(t_param_hub *x, void **bytes, long *size)
{
    if (bytes)
        *bytes = nullptr;
    if (size)
        *size = 0;
    // The bytes handed out last time end here, so a caller must have finished with them, or copied
    // them, before asking again.
    sysmem_freeptr(x->blobout);
    x->blobout = nullptr;
    long length = 0;
    systhread_mutex_lock(x->pendinglock);
    // While a restore is open the parameters may not hold the new values yet, so the very bytes
    // that hub_setblob was given are answered. The lock keeps them from being replaced during the
    // copy.
    if (x->restorecache && x->blobcopy) {
        length = sysmem_ptrsize(x->blobcopy);
        x->blobout = sysmem_newptr(length);
        if (x->blobout)
            std::memcpy(x->blobout, x->blobcopy, (size_t)length);
    }
    systhread_mutex_unlock(x->pendinglock);
    // Reached without an open restore or kept bytes, and also when the copy above could not be
    // allocated; the blob is then built from the parameters.
    if (!x->blobout) {
        _dictionary *blob = param_hub_getblob_dictionary(x);
        t_handle text = nullptr;
        if (dictionary_serializeblob(blob, &text) == VEK_ERR_NONE && text) {
            length = sysmem_handlesize(text);
            x->blobout = sysmem_newptr(length);
            // The handle is a pointer to a pointer, hence *text. The bytes are moved to a plain
            // block because the hub frees blobout with sysmem_freeptr.
            if (x->blobout)
                std::memcpy(x->blobout, *text, (size_t)length);
        }
        if (text)
            sysmem_freehandle(text);
        object_free(blob);
    }
    if (!x->blobout)
        return result(-1);
    if (bytes)
        *bytes = x->blobout;
    if (size)
        *size = length;
    return result(0);
}

/* Answers 0 when the blob was read and applied, -1 otherwise. */
void *hub_setblob(t_param_hub *x, const char *bytes, long size)
{
    if (!bytes || size <= 0)
        return result(-1);
    systhread_mutex_lock(x->pendinglock);
    // The raw bytes are kept only during a restore, before they are parsed, so hub_getblob can
    // give them back unchanged.
    if (x->restorecache) {
        sysmem_freeptr(x->blobcopy);
        x->blobcopy = sysmem_newptr(size);
        if (x->blobcopy)
            std::memcpy(x->blobcopy, bytes, (size_t)size);
    }
    systhread_mutex_unlock(x->pendinglock);
    /* the text may lack its terminating zero */
    std::string text(bytes, strnlen(bytes, (size_t)size));
    _dictionary *d = dictionary_fromjson(text.c_str());
    if (!d)
        return result(-1);
    if (!systhread_ismainthread()) {
        /* an open restore takes the values into its cache (it stays open while
         * the lock is held); otherwise the boxes get them on the main thread */
        systhread_mutex_lock(x->pendinglock);
        // The test and the storing share one hold, so the restore cannot close between them.
        // param_hub_setblob_dictionary takes the same lock again, which works because it is
        // recursive.
        if (x->restorecache) {
            param_hub_setblob_dictionary(x, d);
            systhread_mutex_unlock(x->pendinglock);
            object_free(d);
            return result(0);
        }
        // Only the newest blob waits; one that had not been applied yet is replaced and freed
        // after the lock is released.
        _dictionary *older = x->pendingblob;
        x->pendingblob = d;
        systhread_mutex_unlock(x->pendinglock);
        if (older)
            object_free(older);
        // The dictionary now belongs to the hub and is freed by param_hub_apply_pendingblob. The 0
        // answered here means queued, not yet applied.
        qelem_set(x->blobapply_qelem);
        return result(0);
    }
    // On the main thread the values are set at once, under the same mark that
    // param_hub_apply_pendingblob raises.
    __atomic_store_n(&x->settingblob, 1, __ATOMIC_RELEASE);
    t_vek_err err = param_hub_setblob_dictionary(x, d);
    object_free(d);
    __atomic_store_n(&x->settingblob, 0, __ATOMIC_RELEASE);
    return result(err == VEK_ERR_NONE ? 0 : -1);
}

// Sends the hub's own blob through a full round trip. The restore is opened first, so hub_setblob
// puts the values into the cache, and ending it hands them out.
void *hub_blobtest(t_param_hub *x)
{
    param_hub_beginrestore(x);
    void *bytes = nullptr;
    long size = 0;
    long r = (long)(t_ptr_int)hub_getblob(x, &bytes, &size);
    if (r == 0)
        r = (long)(t_ptr_int)hub_setblob(x, (const char *)bytes, size);
    // The bytes are released only after hub_setblob has read them, since "bytes" points at blobout
    // itself.
    sysmem_freeptr(x->blobout);
    x->blobout = nullptr;
    param_hub_endrestore(x);
    return result(r);
}

struct messagedecl {
    method fn;
    const char *name;
};

} // namespace

VEK_BEGIN_C

void param_hub_persist_addmethods(vekclass *c)
{
    // Some message names differ from their functions: the two combined forms are registered under
    // longer names. Senders use the text, so changing one breaks them without any compile error.
    const messagedecl messages[] = {
        {(method)hub_appendtodictionary, "appendtodictionary"},
        {(method)hub_restorefromdictionary, "restorefromdictionary"},
        {(method)hub_restoremapfromdictionary, "restoremapfromdictionary"},
        {(method)hub_getcachedvalsforboxpath, "getcachedvalsforboxpath"},
        {(method)hub_getvaluedictionary, "getvaluedictionary"},
        {(method)hub_setvaluedictionary, "setvaluedictionary"},
        {(method)hub_saveparamstodictionary, "saveparamstodictionary"},
        {(method)hub_restoreparamsfromdictionary, "restoreparamsfromdictionary"},
        {(method)hub_saveparamstojson, "saveparamstojson"},
        {(method)hub_restoreparamsfromjson, "restoreparamsfromjson"},
        {(method)hub_saveremotestodictionary, "saveremotestodictionary"},
        {(method)hub_savemodulatorstodictionary, "savemodulatorstodictionary"},
        {(method)hub_restoreremotesfromdictionary, "restoreremotesfromdictionary"},
        {(method)hub_restoremodulatorsfromdictionary, "restoremodulatorsfromdictionary"},
        {(method)hub_saveremotestojson, "saveremotestojson"},
        {(method)hub_savemodulatorstojson, "savemodulatorstojson"},
        {(method)hub_restoreremotesfromjson, "restoreremotesfromjson"},
        {(method)hub_restoremodulatorsfromjson, "restoremodulatorsfromjson"},
        {(method)hub_save_combined, "save_params_and_remotelikes_todictionary"},
        {(method)hub_restore_combined, "restore_params_and_remotelikes_fromdictionary"},
        {(method)hub_getblob, "getblob"},
        {(method)hub_setblob, "setblob"},
        {(method)hub_blobtest, "blobtest"},
    };
    for (const messagedecl &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
}

VEK_END_C
