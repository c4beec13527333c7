/* The restore bracket of the hub: at load the hub caches each parameter's
 * initial value, applies the cache in one pass ("quicksetup"), then
 * gathers and hands out indices; hosts and snapshots use the same bracket.
 * What is cached and what an absent entry means depend on where the hub
 * runs: in Vek, in the host program, or in the plug-in.
 *
 * "beginrestore" opens the cache (values arriving meanwhile land in it),
 * "endrestore" applies it parameter by parameter in list order; a
 * "beginrestore" during a restore runs the whole restore once more at the
 * end. Main thread; the cache is put in place and taken away under the
 * hub's pendinglock, which host setters on other threads take to store
 * into it. */
#include "parameters/core/paramcontext.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/restorecache.h"
#include "parameters/global/paramglobal.h"
#include "kernel/vek.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

/* Frees each distinct object the atoms hold, but those the kept atoms hold too. */
void free_objects(const atom *av, long ac, const atom *kept = nullptr, long keptcount = 0)
{
    // The scan for a first object comes before any allocation, so a value made only of numbers or
    // symbols costs one pass and no vector.
    long first = 0;
    while (first < ac && !(av[first].a_type == ATOM_OBJ && av[first].a_w.w_obj))
        first++;
    if (first == ac)   /* most values hold no object */
        return;
    std::vector<object *> objects;
    for (long i = first; i < ac; i++)
        if (av[i].a_type == ATOM_OBJ && av[i].a_w.w_obj)
            objects.push_back(av[i].a_w.w_obj);
    // Sorting brings equal pointers together so that unique can drop them; an object held by two
    // atoms of the value is then freed once, not twice.
    std::sort(objects.begin(), objects.end(), std::less<object *>());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    for (object *o : objects) {
        bool stays = false;
        for (long i = 0; !stays && i < keptcount; i++)
            stays = kept[i].a_type == ATOM_OBJ && kept[i].a_w.w_obj == o;
        if (!stays)
            object_free(o);
    }
}

} // namespace

// The slot count is a power of two, at least 16 and at least twice the expected entries, which
// slot_of needs for its mask. With 20 expected, n goes 16, 32, 64 and stops, since 64 is not below
// 40. A slot holds the entry's position plus one, so 0 means empty.
param_restorecache::param_restorecache(size_t expected)
{
    atoms.reserve(expected);
    entries.reserve(expected);
    size_t n = 16;
    while (n < expected * 2)
        n *= 2;
    slots.assign(n, 0);
}

// The flag objects is raised by store on the first object atom and never lowered, so a cache that
// held only plain values skips the walk. Atoms left behind by replaced values are not visited;
// store has already dealt with their objects.
param_restorecache::~param_restorecache()
{
    if (!objects)
        return;
    for (const entry &e : entries)
        free_objects(atoms.data() + e.first, e.count);
}

// Linear probing: returns the slot holding this name, or the empty slot where it would go. Names
// match by symbol pointer, not by text. The loop ends because store keeps the table at most half
// full, so an empty slot exists.
size_t param_restorecache::slot_of(symbol *name) const
{
    size_t mask = slots.size() - 1;
    // The low bits of a pointer vary little because of alignment, so they are shifted out before
    // masking; otherwise the names would crowd into few slots.
    size_t i = (std::hash<const void *>()(name) >> 4) & mask;
    while (slots[i] && entries[(size_t)slots[i] - 1].name != name)
        i = (i + 1) & mask;
    return i;
}

// Doubles the table and enters all entries again, since a new mask changes where each name
// belongs. Entries and atoms stay where they are; only the slots are rebuilt.
void param_restorecache::grow()
{
    std::vector<long> old(slots.size() * 2, 0);
    // The swap must come before the loop: slot_of probes the member table, which has to be the
    // larger, empty one by then.
    slots.swap(old);
    for (size_t e = 0; e < entries.size(); e++)
        slots[slot_of(entries[e].name)] = (long)e + 1;
}

// The atoms passed in must not lie in this cache's own vector, because a range insert from a
// vector into itself is undefined.
void param_restorecache::append(long ac, const atom *av)
{
    if (ac == 1)   /* mostly one atom: no range insert */
        atoms.push_back(*av);
    else
        atoms.insert(atoms.end(), av, av + ac);
}

// Adds a value or replaces the one under the same name, and takes over the objects in it: they are
// freed on replacement or with the cache. A null name, a negative count, or a null pointer with a
// positive count is ignored. A count of zero is stored as an entry, which param_hub_endrestore
// treats like an absent one.
void param_restorecache::store(symbol *name, long ac, const atom *av)
{
    if (!name || ac < 0 || (ac > 0 && !av))
        return;
    for (long k = 0; k < ac && !objects; k++)
        objects = av[k].a_type == ATOM_OBJ;
    size_t i = slot_of(name);
    if (slots[i]) {
        entry &e = entries[(size_t)slots[i] - 1];
        // The old objects go before their atoms are overwritten. The new atoms are passed as the
        // kept ones, so an object present in both the old and the new value survives.
        free_objects(atoms.data() + e.first, e.count, av, ac);
        // A value that fits reuses its place, a longer one moves to the end and leaves its old
        // atoms unused. Replacing 3 atoms by 2 sets the count to 2, so a later value of 3 atoms
        // moves even though the old room was enough.
        if (ac <= e.count) {
            std::copy(av, av + ac, atoms.begin() + (std::ptrdiff_t)e.first);
        } else {
            // The start is read before append makes the vector longer; afterwards size() would
            // point past the value.
            e.first = atoms.size();
            append(ac, av);
        }
        e.count = ac;
        return;
    }
    entries.push_back({name, atoms.size(), ac});
    append(ac, av);
    slots[i] = (long)entries.size();
    // The table grows once it is more than half full: with 16 slots the ninth entry gives 18 > 16
    // and the table goes to 32. This is what keeps the probing in slot_of finite.
    if (entries.size() * 2 > slots.size())
        grow();
}

// The returned pointer leads into the cache's vector, so it holds only until a store makes that
// vector reallocate or the cache is deleted. The outputs are left untouched when the name is not
// found.
bool param_restorecache::find(symbol *name, long *ac, atom **av)
{
    size_t i = name ? slot_of(name) : 0;
    if (!name || !slots[i])
        return false;
    const entry &e = entries[(size_t)slots[i] - 1];
    *ac = e.count;
    *av = atoms.data() + e.first;
    return true;
}

namespace {

// Copies the hub's parameter pointers in list order, so callers can loop while applying values
// changes the list. The pointers are not kept alive by this, which is why loops that set values
// test each with param_object_is first.
std::vector<t_param_object *> listed(t_param_hub *x)
{
    std::vector<t_param_object *> v;
    if (!x->curdata || !x->curdata->params)
        return v;
    v.resize((size_t)linklist_getsize(x->curdata->params));
    // The second resize trims the vector to the number of pointers really written, should that
    // differ from the size asked for before.
    v.resize((size_t)linklist_makearray(x->curdata->params, (void **)v.data(), (long)v.size()));
    return v;
}

// Decides which parameters endrestore sets through apply_host_value, as one linear number. A
// parameter without an index yet (below 0) does not count, whatever its type.
bool automatable(const t_param_object *p)
{
    return p->parameter_type <= PARAM_TYPE_ENUM && p->parameter_index >= 0 && p->parameter_invisible == 0;
}

// Chosen anew at both ends of the bracket; it selects what caches() puts in and what apply_missing
// does for a parameter without an entry.
enum environment { IN_VEK, IN_TARN, IN_PLUGIN };

// The device found through the owner is asked first and wins over the hub's own plugdevice. A
// missing or invalid device on both ways means IN_VEK.
environment environment_of(t_param_hub *x)
{
    void *device = nullptr;
    if (x->owner && object_obex_lookup(x->owner, VEK_SYM("##plugdevice##"), &device) == VEK_ERR_NONE &&
        object_valid(device) && param_plugdevice_is_Tarn(device))
        return IN_TARN;
    if (object_valid(x->plugdevice) && object_classname(x->plugdevice) == VEK_SYM("vektilde_plugdevice"))
        return IN_PLUGIN;
    return IN_VEK;
}

bool has_initial(t_param_object *p)
{
    long ac = 0;
    atom *av = nullptr;
    return p->parameter_initial_enable && p->initial_value &&
           atomarray_getatoms(p->initial_value, &ac, &av) == VEK_ERR_NONE && ac > 0;
}

bool processing_device(t_param_hub *x)
{
    t_atom_long type = 0;
    if (!x->owner || object_obex_lookuplong(x->owner, VEK_SYM("###tvkdtype###"), &type) != VEK_ERR_NONE)
        return false;
    /* audio and MIDI effects process; instruments and plain devices do not */
    return type == 1 || type == 2;
}

// Decides whether beginrestore looks for a value to cache. A yes is not yet an entry: cached_value
// can still fail, and the parameter then counts as missing at the end.
bool caches(t_param_hub *x, environment env, t_param_object *p)
{
    switch (env) {
    case IN_VEK: return has_initial(p);
    case IN_TARN:
        // endrestore sets restoredonce, so here only the first restore caches values. Later ones,
        // including the repeated run after a nested begin, open an empty cache and let
        // apply_missing ask the device.
        if (x->restoredonce)
            return false;
        // Comes before the test for an initial value, so such a parameter is cached without one
        // too; cached_value then takes what the owner holds.
        if (param_object_is_blobstored(p))
            return true;
        // In an audio or MIDI effect only parameters with parameter_invisible 2 have their initial
        // value cached; the others fall to apply_missing. In other devices the initial value is
        // enough.
        return has_initial(p) && !(processing_device(x) && p->parameter_invisible != 2);
    case IN_PLUGIN: return has_initial(p) || p->parameter_invisible != 2;
    }
    return false;
}

/* The atoms a parameter should end the restore with: its initial value, else the owner's value. */
bool cached_value(t_param_object *p, std::vector<atom> &out)
{
    long ac = 0;
    atom *av = nullptr;
    if (p->parameter_initial_enable && p->initial_value) {
        // An enabled initial value that is empty or unreadable ends the attempt; the owner's value
        // is not used in its place.
        if (atomarray_getatoms(p->initial_value, &ac, &av) != VEK_ERR_NONE || ac < 1)
            return false;
        out.resize((size_t)ac);
        param_object_atomlist_fix_objects(p, ac, av, out.data(), 0);
        return true;
    }
    if (object_getvalueof_ext(p->owner, p, &ac, &av) != VEK_ERR_NONE || ac < 1) {
        // The pointer starts as null with a count of zero, so the getter supplies the memory and
        // this function frees it, on the failing way as well.
        sysmem_freeptr(av);
        return false;
    }
    // The owner reports real values while apply_host_value takes linear ones, so an automated
    // parameter's number is converted here. Only the first atom is changed, the one endrestore
    // reads for such a parameter.
    if (param_object_is_automated(p) && (av->a_type == ATOM_FLOAT || av->a_type == ATOM_LONG))
        atom_setfloat(av, param_object_real2linear(p, atom_getfloat(av)));
    out.resize((size_t)ac);
    param_object_atomlist_fix_objects(p, ac, av, out.data(), 0);
    sysmem_freeptr(av);
    return true;
}

/* Whether setting the owner to the value it already holds would show
 * nowhere: nothing is connected to its outlets, its only clients are its
 * parameter and the standard box holding it (which only redraws), its
 * "valueof" already counts as modified, and the parameter and the owner
 * both hold the value the setter would store. Then the real value is
 * kept as the setter keeps it. */
bool settled_unseen(t_param_object *p, double v)
{
    object *owner = p->owner;
    if (!p->initialized || p->parameter_type > PARAM_TYPE_ENUM || p->parameter_bogus != 0)
        return false;
    /* the owner's box is looked up again only once some "#B" changed */
    unsigned long boxed = object_obex_box_stamp();
    // This and the three checks below share one pattern: the global stamp is read first, the
    // costly look is taken only if the parameter remembers another stamp, and the result is
    // remembered only if the stamp did not move meanwhile. Storing without that second read could
    // hide a change made during the look. Only a passed check is remembered; a failed one is
    // repeated on the next call.
    if (__atomic_load_n(&p->owner_boxed, __ATOMIC_RELAXED) != boxed) {
        void *box = nullptr;
        if (object_obex_lookup(owner, _sym->s_B, &box) != VEK_ERR_NONE || !box || box == (void *)owner ||
            object_classname(box) != VEK_SYM("stdbox"))
            return false;
        if (object_obex_box_stamp() == boxed)
            __atomic_store_n(&p->owner_boxed, boxed, __ATOMIC_RELAXED);
    }
    /* the clients are counted again only once an attachment began or ended */
    unsigned long stamp = object_attachments_stamp();
    if (__atomic_load_n(&p->owner_alone, __ATOMIC_RELAXED) != stamp) {
        // Two clients are expected, the parameter and the box; a third would miss a notification
        // if the setter were skipped.
        if (object_attached_count(owner) > 2)
            return false;
        if (object_attachments_stamp() == stamp)
            __atomic_store_n(&p->owner_alone, stamp, __ATOMIC_RELAXED);
    }
    /* and the outlets looked at again only once a connection list changed */
    unsigned long wired = outlet_connections_stamp();
    if (__atomic_load_n(&p->owner_unwired, __ATOMIC_RELAXED) != wired) {
        for (outlet *o = outlet_nth(owner, 0); o; o = outlet_next(o))
            if (outlet_connectioncount(o) > 0)
                return false;
        if (outlet_connections_stamp() == wired)
            __atomic_store_n(&p->owner_unwired, wired, __ATOMIC_RELAXED);
    }
    /* a "valueof" once marked stays marked until the owner's marks are cleaned */
    unsigned long clean = object_attr_cleanall_stamp();
    if (__atomic_load_n(&p->owner_modified, __ATOMIC_RELAXED) != clean) {
        if (!object_attr_modified(owner, s_ps->valueof))
            return false;
        if (object_attr_cleanall_stamp() == clean)
            __atomic_store_n(&p->owner_modified, clean, __ATOMIC_RELAXED);
    }
    // The comparison and the write to pending_value happen under one hold of the value lock, so
    // the linear value cannot change between them through code that takes the same lock.
    param_value_lock(p);
    // Compares what the setter would store for v, not v itself, with the value held, so a
    // difference that storing would remove does not force a set.
    bool same = param_object_parameter_stored_linear(p, v) == p->tarnval;
    double real = param_object_linear2real(p, p->tarnval);
    if (same) {
        atom room;
        long ac = 1;
        // The getter is offered room for one atom on the stack, which spares an allocation for a
        // single number. If it hands back other memory instead, the pointer differs from room and
        // is freed below.
        atom *av = &room;
        same = object_getvalueof_ext(owner, p, &ac, &av) == VEK_ERR_NONE && ac == 1 &&
               (av->a_type == ATOM_FLOAT || av->a_type == ATOM_LONG) && atom_getfloat(av) == real;
        if (av != &room)
            sysmem_freeptr(av);
    }
    if (same)
        p->pending_value = real;
    param_value_unlock(p);
    return same;
}

/* A value the host sets: the automation value without its ramp, the linear
 * value through the setter, with the setting counter raised so the change
 * is not echoed back to the host. An owner already showing the value to
 * no one is left alone. */
void apply_host_value(t_param_object *p, double v)
{
    /* host setters and ticks write the ramp under the same leaf lock */
    {
        // The inner block ends the guard before settled_unseen takes the value lock, so the two
        // are not nested. The ramp is stopped even when the setter is then skipped.
        param_ramp_guard guard(p);
        p->parameter_automation_value = v;
        p->automation_ramp.increment = 0;
    }
    if (settled_unseen(p, v))
        return;
    // The counter is raised before the setting scope opens and lowered after it has closed, so
    // everything the setter triggers directly runs with it raised. It is a count rather than a
    // flag so that nested settings add up.
    __atomic_add_fetch(&p->tick_depth, 1, __ATOMIC_ACQ_REL);
    {
        param_setting_scope scope(p, PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY);
        param_object_parameter_settarnval(p, v);
    }
    __atomic_sub_fetch(&p->tick_depth, 1, __ATOMIC_ACQ_REL);
}

// These files are applied from a path symbol through restore_file. Being tested before the
// parameter_invisible 2 branch in endrestore, it also takes file parameters with that setting.
bool host_file(t_param_object *p)
{
    return p->parameter_type == PARAM_TYPE_FILE &&
           (p->parameter_invisible == 2 || (p->owner && object_parameter_is_in_Tarn(p->owner)));
}

// The mark is stored on the parameter by param_hub_filerefdecode. While it is set, a restore
// leaves both the owner and the stored paths alone; a mark never stored counts as not decoding.
bool decoding(t_param_object *p)
{
    t_atom_long held = 0;
    return object_obex_lookuplong(p, VEK_SYM("fileref_indecode"), &held) == VEK_ERR_NONE && held != 0;
}

/* The owner takes a file path, inside the hub's file context. */
void set_file(t_param_object *p, symbol *path)
{
    param_setting_scope scope(p, PARAM_CONTEXT_RESTORE | PARAM_CONTEXT_NOTIFY);
    atom a;
    atom_setsym(&a, path);
    param_object_set_owner_valueof(p, 1, &a);
}

void reapply_file(t_param_object *p)
{
    if (!decoding(p))
        set_file(p, p->parameter_fileref_path ? p->parameter_fileref_path : VEK_SYM(""));
}

// The path fields are written before the owner is set, so an owner that reads them while taking
// the value finds the new path.
void restore_file(t_param_object *p, symbol *path)
{
    if (decoding(p))
        return;
    char folder[2048], file[512];
    folder[0] = file[0] = 0;
    path_splitnames(path->name, folder, file);
    p->parameter_fileref_path = path;
    p->parameter_fileref_displaypath = path;
    // The name shown is the file part of the path, or the folder part if splitting yields no file
    // name.
    p->parameter_fileref_displayname = gensym(file[0] ? file : folder);
    set_file(p, path);
}

// Handles a parameter with no usable entry. IN_VEK leaves it as it is, IN_PLUGIN applies the
// linear value it already holds, and IN_TARN asks the device for the current one. File parameters
// get their stored path again in the latter two.
void apply_missing(environment env, t_param_object *p)
{
    if (env == IN_VEK)
        return;
    if (p->parameter_type == PARAM_TYPE_FILE) {
        reapply_file(p);
        return;
    }
    if (env == IN_PLUGIN) {
        if (p->parameter_type <= PARAM_TYPE_ENUM && p->parameter_invisible != 2)
            apply_host_value(p, p->tarnval);
        return;
    }
    if (!automatable(p))
        return;
    object *device = param_object_get_plugdevice(p);
    atom index, rv;
    atom_setlong(&index, p->parameter_index);
    atom_setlong(&rv, 0);
    // The device is asked by parameter index, which automatable has ensured is not negative. An
    // answer that is not a float is dropped, and the parameter keeps its value.
    if (device && object_method_typed(device, s_ps->getparamvalue_typemanual, 1, &index, &rv) == VEK_ERR_NONE &&
        rv.a_type == ATOM_FLOAT) {
        // With tarnval already set to the device's value, settled_unseen mostly depends on whether
        // the owner shows that value too; if it does not, the setter runs.
        p->tarnval = atom_getfloat(&rv);
        apply_host_value(p, p->tarnval);
    }
}

} // namespace

VEK_BEGIN_C

void param_hub_beginrestore(t_param_hub *x)
{
    // A call from another thread is only reported; the work goes on all the same.
    if (!systhread_ismainthread())
        cpost("param_hub_beginrestore should only be called from the main thread\n");
    // A begin while a cache is open or being applied does not open a second one but asks for one
    // more run. During that repeated run rerestore is 2, so a further begin is reported and
    // dropped; this bounds the repetition to one.
    if (x->restorecache || x->inrestore) {
        if (x->rerestore != 2)
            x->rerestore = 1;
        else
            cpost(x->restorecache ? "param hub restore -- recursive restore: THIS IS BAD\n"
                                  : "param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        return;
    }
    environment env = environment_of(x);
    std::vector<t_param_object *> params = listed(x);
    auto *cache = new param_restorecache(params.size());
    std::vector<atom> copy;
    for (t_param_object *p : params) {
        if (!p->owner)
            continue;
        // Cleared for each parameter with an owner, cached or not, and set again by endrestore
        // just before its value is applied.
        __atomic_store_n(&p->restored, 0, __ATOMIC_RELEASE);
        if (!caches(x, env, p) || !cached_value(p, copy))
            continue;
        // The key is the long name, so of two parameters with the same one the later in the list
        // replaces the earlier entry.
        cache->store(p->parameter_longname, (long)copy.size(), copy.data());
    }
    /* host setters on other threads store into it from now on */
    systhread_mutex_lock(x->pendinglock);
    // The cache is published only when filled, so the loop above needs no lock and other threads
    // never see it half built.
    __atomic_store_n(&x->restorecache, cache, __ATOMIC_RELEASE);
    systhread_mutex_unlock(x->pendinglock);
}

void param_hub_endrestore(t_param_hub *x)
{
    if (!systhread_ismainthread())
        cpost("param_hub_endrestore should only be called from the main thread\n");
    // The end that belongs to a begin made while values are being applied arrives here:
    // restorecache is already null and rerestore is set, so it returns silently and the outer end
    // does the repeated run.
    if (!x->restorecache) {
        if (x->rerestore == 0)
            cpost("param_hub_endrestore called without begin: THIS IS BAD\n");
        return;
    }
    systhread_mutex_lock(x->pendinglock);
    // Both pointers change under one hold of the lock. A setter that takes the lock afterwards
    // finds no open cache and cannot store into the one being read, so the loop below reads it
    // without locking.
    __atomic_store_n(&x->inrestore, x->restorecache, __ATOMIC_RELEASE);
    __atomic_store_n(&x->restorecache, nullptr, __ATOMIC_RELEASE);
    systhread_mutex_unlock(x->pendinglock);
    x->restoredonce = 1;
    environment env = environment_of(x);
    for (t_param_object *p : listed(x)) {
        // Applying an earlier value may have run code that removed this parameter, so the copied
        // pointer is tested before it is used.
        if (!param_object_is(p) || !p->owner)
            continue;
        __atomic_store_n(&p->restored, 1, __ATOMIC_RELEASE);
        long ac = 0;
        atom *av = nullptr;
        if (!x->inrestore->find(p->parameter_longname, &ac, &av) || ac < 1) {
            apply_missing(env, p);
            continue;
        }
        // The order of the cases matters. Automatable parameters take one linear number, host
        // files one path symbol (another type is ignored), parameters with parameter_invisible 2
        // go through their own value attribute, and the rest hand the whole list to the owner.
        if (automatable(p)) {
            apply_host_value(p, atom_getfloat(av));
        } else if (host_file(p)) {
            if (av->a_type == ATOM_SYM)
                restore_file(p, av->a_w.w_sym);
        } else if (p->parameter_invisible == 2) {
            param_setting_scope scope(p, PARAM_CONTEXT_PLAIN | PARAM_CONTEXT_NOTIFY);
            object_attr_setvalueof(p, s_ps->parameter_vekval, ac, av);
        } else {
            param_object_set_owner_valueof(p, ac, av);
        }
    }
    // Deleted only after the loop, since av points into it. The pointer must be null before the
    // repeated run below, or beginrestore would take that run for a nested one and open nothing.
    delete __atomic_exchange_n(&x->inrestore, nullptr, __ATOMIC_ACQ_REL);
    systhread_mutex_lock(x->pendinglock);
    sysmem_freeptr(x->blobcopy);
    x->blobcopy = nullptr;
    systhread_mutex_unlock(x->pendinglock);
    if (x->rerestore == 1) {
        // The value 2 marks the repeated run: its own endrestore sees neither 0 nor 1 and so does
        // not recurse. The list is sorted again because parameters may have changed during the
        // first run.
        x->rerestore = 2;
        param_hub_sort(x);
        param_hub_beginrestore(x);
        param_hub_endrestore(x);
        x->rerestore = 0;
    }
}

void param_hub_quicksetup(t_param_hub *x)
{
    // Sorting comes first because the bracket applies values in list order. Gathering comes after
    // it, so a parameter whose index is still below 0 gets its value through the branches for
    // parameters that are not automatable.
    param_hub_sort(x);
    param_hub_beginrestore(x);
    param_hub_endrestore(x);
    param_hub_gather(x, 0);
    param_hub_swap_data(x);
}

void param_hub_endrestorepreset(t_param_hub *x)
{
    // The context stays open over the whole of endrestore, so a repeated run falls under the
    // preset context as well.
    eventcontext *ec = eventcontext_begin(EVENTCONTEXT_PARAMETER, PARAM_CONTEXT_PRESET | PARAM_CONTEXT_NOTIFY, 0,
                                          x->plugdevice);
    param_hub_endrestore(x);
    eventcontext_end(ec);
}

void param_hub_endrestorepreset_invalid(t_param_hub *x)
{
    systhread_mutex_lock(x->pendinglock);
    // Drops the open cache without applying anything. It is taken out under the lock, so no setter
    // holding the lock is still storing into it, and deleted after unlocking, which keeps the
    // freeing of its objects out of the lock.
    param_restorecache *cache = __atomic_exchange_n(&x->restorecache, nullptr, __ATOMIC_ACQ_REL);
    systhread_mutex_unlock(x->pendinglock);
    delete cache;
    __atomic_store_n(&x->inrestore, nullptr, __ATOMIC_RELEASE);
    systhread_mutex_lock(x->pendinglock);
    sysmem_freeptr(x->blobcopy);
    x->blobcopy = nullptr;
    systhread_mutex_unlock(x->pendinglock);
}

void param_hub_backtodefault_selected(t_param_hub *x, long count, atom *objects)
{
    param_hub_sort(x);
    std::vector<t_param_object *> params = listed(x);
    std::set<void *> chosen;
    // No count or no array means every parameter with an initial value. A list whose objects are
    // all invalid is different: chosen stays empty and nothing is reset.
    bool all = count <= 0 || !objects;
    if (!all) {
        if (params.empty())
            return;
        for (long i = 0; i < count; i++)
            if (objects[i].a_type == ATOM_OBJ && object_valid(objects[i].a_w.w_obj))
                chosen.insert(objects[i].a_w.w_obj);
    }
    for (t_param_object *p : params) {
        if (!param_object_is(p) || !p->owner || !p->parameter_initial_enable || !p->initial_value)
            continue;
        if (!all) {
            void *box = nullptr;
            object_obex_lookup(p->owner, _sym->s_B, &box);
            // A selection may name either the owner itself or the box around it; one match is
            // enough.
            if (!chosen.count(p->owner) && !(box && chosen.count(box)))
                continue;
        }
        long ac = 0;
        atom *av = nullptr;
        // The value goes straight to the parameter's attribute and not through the restore cache,
        // so no bracket is needed around this call.
        if (atomarray_getatoms(p->initial_value, &ac, &av) == VEK_ERR_NONE && ac > 0)
            object_attr_setvalueof(p, s_ps->parameter_vekval, ac, av);
    }
}

/* File references the host manages, by long name. */
t_param_object *param_hub_fileref_param(t_param_hub *x, symbol *name)
{
    void *held = nullptr;
    if (!x->curdata || !x->curdata->filerefs || !name ||
        hashtab_lookup(x->curdata->filerefs, name, &held) != VEK_ERR_NONE || !param_object_is(held))
        return nullptr;
    auto *p = (t_param_object *)held;
    // The table entry is trusted only if the parameter still bears the name it was looked up by
    // and still has an owner.
    return p->parameter_longname == name && p->owner ? p : nullptr;
}

void param_hub_openfileref(t_param_hub *x, symbol *name, const char *displayname, const char *displaypath,
                           const char *path)
{
    t_param_object *p = param_hub_fileref_param(x, name);
    if (!p)
        return;
    symbol *file = gensym(path ? path : "");
    p->parameter_fileref_path = file;
    p->parameter_fileref_displayname = gensym(displayname ? displayname : "");
    p->parameter_fileref_displaypath = gensym(displaypath ? displaypath : "");
    systhread_mutex_lock(x->pendinglock);
    // With a bracket open, the path goes into the cache, replaces the value cached for that name
    // and reaches the owner at endrestore. Otherwise the owner gets it at once, after unlocking,
    // so that the owner's code does not run under pendinglock.
    bool open = x->restorecache != nullptr;
    if (open) {
        atom a;
        atom_setsym(&a, file);
        x->restorecache->store(name, 1, &a);
    }
    systhread_mutex_unlock(x->pendinglock);
    if (!open)
        set_file(p, file);
}

void param_hub_filerefdecode(t_param_hub *x, symbol *name, long decoding)
{
    if (t_param_object *p = param_hub_fileref_param(x, name))
        object_obex_storelong(p, VEK_SYM("fileref_indecode"), decoding ? 1 : 0);
}

VEK_END_C

namespace {

void *hub_endrestorepreset(t_param_hub *x)
{
    param_hub_endrestorepreset(x);
    return nullptr;
}
void *hub_endrestorepreset_invalid(t_param_hub *x)
{
    param_hub_endrestorepreset_invalid(x);
    return nullptr;
}
void *hub_backtodefault(t_param_hub *x)
{
    param_hub_backtodefault_selected(x, 0, nullptr);
    return nullptr;
}
void *hub_backtodefault_selected(t_param_hub *x, long count, atom *objects)
{
    param_hub_backtodefault_selected(x, count, objects);
    return nullptr;
}
void *hub_openfileref(t_param_hub *x, const char *name, const char *displayname, const char *displaypath,
                      const char *path)
{
    // The name arrives as a C string; gensym yields the one symbol for that text, which the
    // pointer comparison in param_hub_fileref_param needs.
    param_hub_openfileref(x, gensym(name ? name : ""), displayname, displaypath, path);
    return nullptr;
}
void *hub_clearfileref(t_param_hub *x, const char *name)
{
    // Clearing takes the same way as opening, so during an open bracket it too waits in the cache
    // until the end.
    param_hub_openfileref(x, gensym(name ? name : ""), "", "", "");
    return nullptr;
}
void *hub_filerefprogress(t_param_hub *x, const char *name, long progress)
{
    if (t_param_object *p = param_hub_fileref_param(x, gensym(name ? name : "")))
        object_attr_setlong(p->owner, VEK_SYM("filerefprogress"), progress);
    return nullptr;
}
void *hub_filerefdecodemode(t_param_hub *x, const char *name, long *mode)
{
    t_param_object *p = param_hub_fileref_param(x, gensym(name ? name : ""));
    // If no parameter has that name, the caller's variable stays as it was, so the caller has to
    // set it beforehand.
    if (p && mode)
        *mode = (long)object_attr_getlong(p->owner, VEK_SYM("decodemode"));
    return nullptr;
}
void *hub_filerefdecode_begin(t_param_hub *x, const char *name)
{
    param_hub_filerefdecode(x, gensym(name ? name : ""), 1);
    return nullptr;
}
void *hub_filerefdecode_end(t_param_hub *x, const char *name)
{
    param_hub_filerefdecode(x, gensym(name ? name : ""), 0);
    return nullptr;
}

} // namespace

VEK_BEGIN_C

void param_hub_restore_addmethods(vekclass *c)
{
    // The cast to method drops each handler's parameter types, so the compiler no longer checks
    // them: whoever sends a message must pass exactly the arguments its handler declares.
    const struct {
        method fn;
        const char *name;
    } messages[] = {
        {(method)hub_endrestorepreset, "endrestorepreset"},
        {(method)hub_endrestorepreset_invalid, "endrestorepreset_invalid"},
        {(method)hub_backtodefault, "backtodefault"},
        {(method)hub_backtodefault_selected, "backtodefault_selected"},
        {(method)hub_openfileref, "openfileref"},
        {(method)hub_clearfileref, "clearfileref"},
        {(method)hub_filerefprogress, "filerefprogress"},
        {(method)hub_filerefdecodemode, "filerefdecodemode"},
        {(method)hub_filerefdecode_begin, "filerefdecode_begin"},
        {(method)hub_filerefdecode_end, "filerefdecode_end"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
}

VEK_END_C
