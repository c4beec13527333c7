/* The parameter map (see parammap.h): the store, its direct and undoable
 * operations, the dictionary forms and how the map follows the parameter
 * objects it maps. */
#include "parameters/mapping/parammap.h"
#include "parameters/mapping/parammap_private.h"
#include "parameters/core/paramapi.h"
#include "parameters/core/paramobject.h"
#include "parameters/hub/paramhub.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/controller/mappingedits.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "kernel/vek.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace vekmap;

namespace vekmap {

// While this is null parameter_map_get hands out no map, so parameter_map_initclass has to run
// before the other functions can do anything.
vekclass *s_map_class = nullptr;
// Guards the list pointer below as well as the contents, since the list itself is created with the
// first map and deleted with the last.
std::mutex s_all_lock;
std::vector<t_parameter_map *> *s_all_maps = nullptr;


// The tolerance is absolute. 0.1 + 0.2 and 0.3 count as equal, while 1.0 and 1.001 differ. From 2
// upwards neighbouring doubles lie further apart than DBL_EPSILON, so there this amounts to an
// exact comparison.
bool differs(double a, double b) { return std::fabs(a - b) > DBL_EPSILON; }

// The result points into the types vector, so adding or erasing a type makes it stale. It has to
// be looked up again after such a change.
TypeStore *type_of(t_parameter_map *x, symbol *type)
{
    for (TypeStore &t : x->store->types)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Within one source type a destination has at most one mapping, a rule create_locked upholds, so
// the first hit is the answer. The record stays owned by the store, and the caller holds the lock
// during the search.
t_parameter_mapinfo *find(t_parameter_map *x, symbol *type, symbol *dst)
{
    TypeStore *t = type_of(x, type);
    if (!t)
        return nullptr;
    for (t_parameter_mapinfo *r : t->order)
        if (r->dstname == dst)
            return r;
    return nullptr;
}

_jpatcher *top_of(void *patcher)
{
    if (!patcher || !object_valid(patcher))
        return nullptr;
    void *p = patcher;
    // An object inside a patcher is accepted as well: its owning patcher is looked up first, and
    // the climb to the top patcher starts there.
    if (object_classname(p) != VEK_SYM("jpatcher")) {
        void *owner = nullptr;
        if (object_obex_lookup(p, VEK_SYM("#P"), &owner) != VEK_ERR_NONE || !owner)
            return nullptr;
        p = owner;
    }
    return jpatcher_get_toppatcher((_jpatcher *)p);
}

// Keeps one attachment per destination, however many source types map it. If the parameter is not
// found, the hub is made to gather its parameters and the lookup is repeated. A name that is still
// unknown stays mapped without an attachment, and map_notify then hears nothing about it.
void attach_param(t_parameter_map *x, symbol *dst)
{
    if (x->attached->count(dst))
        return;
    t_param_object *p = object_parameter_get_param_object(x->patcher, dst);
    if (!p)
        if (t_param_hub *hub = parameter_get_hub_for_patcher(x->patcher, 0)) {
            param_hub_gather_if_needed(hub);
            p = object_parameter_get_param_object(x->patcher, dst);
        }
    if (p && object_attach_byptr_register(x, p, VEK_SYM("nobox")) == VEK_ERR_NONE)
        (*x->attached)[dst] = (object *)p;
}

// Must run after the record has left its order list; otherwise the scan would meet that same
// record and keep the attachment.
void detach_param(t_parameter_map *x, symbol *dst)
{
    for (const TypeStore &t : x->store->types)
        for (t_parameter_mapinfo *r : t.order)
            if (r->dstname == dst)
                return;   /* still mapped from another type */
    auto it = x->attached->find(dst);
    if (it == x->attached->end())
        return;
    object_detach_byptr(x, it->second);
    x->attached->erase(it);
}

void cache_set(t_parameter_map *x, symbol *type, symbol *name, std::vector<t_parameter_mapinfo *> *dict)
{
    // Type, name and list change together under cachelock, so code that takes the same lock cannot
    // see a mix of two lookups. The functions below that alter the store reset the cache while
    // holding the write lock.
    std::lock_guard<std::mutex> g(x->cachelock);
    x->cache = {type, name, dict};
}

void refresh(t_parameter_map *x)
{
    // This just sets the queue element; map_qfn does the notifying and repainting when the element
    // runs, so callers may ask for it while they hold the write lock.
    if (x->refresh)
        qelem_set(x->refresh);
}

/* Steps 2 to 6 of a direct create, the write lock held. */
long create_locked(t_parameter_map *x, t_parameter_mapinfo *r)
{
    // Takes over r: a refused record is freed here and an accepted one belongs to the store, so
    // the caller must not free it in either case.
    if (!parameter_map_global_verify_srctype(r->srctype) || !r->srcname || !r->dstname) {
        sysmem_freeptr(r);
        return -1;
    }
    // A second mapping of the same type and destination replaces the first. The delete removes the
    // type as well when this was its last record, which is why type_of is called after it.
    if (find(x, r->srctype, r->dstname)) {
        t_parameter_mapinfo key = *r;
        delete_locked(x, &key);
    }
    TypeStore *t = type_of(x, r->srctype);
    if (!t) {
        x->store->types.push_back(TypeStore{r->srctype, {}, {}});
        t = &x->store->types.back();
        /* the cache may point into a moved type */
        x->cache = {nullptr, nullptr, nullptr};
    }
    // One record sits in two indexes, order for the sequence of creation and bysrc for the lookup
    // by source name. Whatever removes a record must take it out of both.
    t->order.push_back(r);
    auto &src = t->bysrc[r->srcname];
    src.push_back(r);
    x->cache = {r->srctype, r->srcname, &src};
    attach_param(x, r->dstname);
    refresh(x);
    return 0;
}

// The key needs a source type and a destination; its other fields are not read. The result is -1
// when no such mapping exists.
long delete_locked(t_parameter_map *x, const t_parameter_mapinfo *key)
{
    TypeStore *t = type_of(x, key->srctype);
    if (!t)
        return -1;
    auto it = std::find_if(t->order.begin(), t->order.end(),
                           [&](t_parameter_mapinfo *r) { return r->dstname == key->dstname; });
    if (it == t->order.end())
        return -1;
    t_parameter_mapinfo *r = *it;
    // These names are copied out because the record is freed before the log, the cache test and
    // the detaching need them.
    symbol *srcname = r->srcname, *dst = r->dstname, *type = r->srctype;
    t->order.erase(it);
    auto s = t->bysrc.find(srcname);
    bool ref = false;
    if (s != t->bysrc.end()) {
        auto &v = s->second;
        auto j = std::find(v.begin(), v.end(), r);
        if (j != v.end()) {
            v.erase(j);
            ref = true;
        }
        if (v.empty()) {
            // The cache may hold the address of this very list, so it is cleared before the entry
            // containing the list is erased.
            if (x->cache.dict == &v)
                x->cache = {nullptr, nullptr, nullptr};
            t->bysrc.erase(s);
        }
    }
    sysmem_freeptr(r);
    if (!ref) {
        cpost("parameter_map: error deleting REF %s -> %s (%s)\n", srcname->name, dst->name, type->name);
        return -1;
    }
    if (x->cache.name == srcname)
        x->cache = {nullptr, nullptr, nullptr};
    if (t->order.empty()) {
        // The distance from data() is the index to erase: with three types and t on the second, it
        // is 1. The later types move down one place, so the cache is cleared along with them.
        x->store->types.erase(x->store->types.begin() + (t - x->store->types.data()));
        x->cache = {nullptr, nullptr, nullptr};
    }
    // By now the record is gone from order, so the attachment ends here unless another source type
    // still maps the destination.
    detach_param(x, dst);
    refresh(x);
    return 0;
}

// Holds the write lock for a scope, so early returns release it. The functions named with _locked
// do not take the lock themselves and expect the caller to keep one of these alive.
struct WriteLock {
    explicit WriteLock(t_parameter_map *m) : x(m) { systhread_rwlock_wrlock(x->lock); }
    ~WriteLock() { systhread_rwlock_wrunlock(x->lock); }
    t_parameter_map *x;
};
struct ReadLock {
    explicit ReadLock(t_parameter_map *m) : x(m) { systhread_rwlock_rdlock(x->lock); }
    ~ReadLock() { systhread_rwlock_rdunlock(x->lock); }
    t_parameter_map *x;
};

void clear_locked(t_parameter_map *x)
{
    // Records are freed through order alone; bysrc holds the same pointers, and freeing through it
    // too would free them twice.
    for (TypeStore &t : x->store->types)
        for (t_parameter_mapinfo *r : t.order)
            sysmem_freeptr(r);
    x->store->types.clear();
    x->cache = {nullptr, nullptr, nullptr};
    for (auto &a : *x->attached)
        object_detach_byptr(x, a.second);
    x->attached->clear();
}

_jpatchercontroller *map_controller(t_parameter_map *x)
{
    // On null the undoable operations fall back to the direct forms, which change the map without
    // recording a step.
    return x && x->patcher ? (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)x->patcher) : nullptr;
}

t_parameter_mapinfo *new_record()
{
    // The cleared memory makes min 0, so a new record covers 0 to 1 with scale 1 and is active.
    // parameter_mapinfo_todictionary leaves out scale and active at these values, so a changed
    // default has to be changed there too.
    auto *r = (t_parameter_mapinfo *)sysmem_newptrclear(sizeof(t_parameter_mapinfo));
    r->max = 1.0;
    r->scale = 1.0;
    r->active = 1;
    r->fresh = 1;
    return r;
}

bool param_range(void *patcher, symbol *name, double *lo, double *hi)
{
    // The two results are written on success alone, so callers test the return value before using
    // them.
    t_param_api_info info = {};
    if (parameter_api_getinfo(patcher, name, &info) != VEK_ERR_NONE)
        return false;
    *lo = info.min;
    *hi = info.max;
    return true;
}

/* The map's refresh: the window, then the learning focus of every view. */
long repaint_views(_jpatcher *p, void *)
{
    for (void *v = jpatcher_get_firstview(p); v; v = patcherview_get_nextview(v))
        object_method(v, VEK_SYM("repaintlearningfocusbox"));
    return 0;
}
void map_qfn(t_parameter_map *x)
{
    object_notify(x, VEK_SYM("updatewindow"), nullptr);
    if (x->patcher) {
        long result = 0;
        jpatcher_traverse((_jpatcher *)x->patcher, repaint_views, nullptr, &result);
    }
}

/* Deletes every mapping of a destination (direct) and detaches. */
void drop_destination(t_parameter_map *x, symbol *dst)
{
    WriteLock w(x);
    // The types are collected first because delete_locked erases a type that has lost its last
    // record, which would upset a loop running over the types vector itself.
    std::vector<symbol *> types;
    for (const TypeStore &t : x->store->types)
        types.push_back(t.type);
    for (symbol *type : types) {
        t_parameter_mapinfo key = {};
        key.srctype = type;
        key.dstname = dst;
        delete_locked(x, &key);
    }
    // The deletes above usually end the attachment already. This covers a destination that is
    // attached but had no record left, for which detach_param did not run.
    auto it = x->attached->find(dst);
    if (it != x->attached->end()) {
        object_detach_byptr(x, it->second);
        x->attached->erase(it);
    }
}

symbol *name_of_sender(t_parameter_map *x, void *sender)
{
    // The sender is identified by its address, because its long name may already be the new one
    // when the notification arrives. The key found here is the name the mappings still use.
    for (auto &a : *x->attached)
        if (a.second == sender)
            return a.first;
    return nullptr;
}

/* Moves the mappings of a destination to its new long name. */
void rename_destination(t_parameter_map *x, symbol *old, symbol *now)
{
    if (!now || now == old || !now->name[0])
        return;
    WriteLock w(x);
    // These are copies and not pointers, since delete_locked frees the stored records while the
    // second loop runs.
    std::vector<t_parameter_mapinfo> moved;
    for (TypeStore &t : x->store->types)
        for (t_parameter_mapinfo *r : t.order)
            if (r->dstname == old)
                moved.push_back(*r);
    // The attachment moves before the records do. delete_locked then finds nothing to detach under
    // the old name, and the parameter is already registered under the new one. If the new name has
    // an attachment of its own, this one is given up.
    auto it = x->attached->find(old);
    if (it != x->attached->end()) {
        object *o = it->second;
        x->attached->erase(it);
        if (!x->attached->count(now))
            (*x->attached)[now] = o;
        else
            object_detach_byptr(x, o);
    }
    for (t_parameter_mapinfo &m : moved) {
        delete_locked(x, &m);
        auto *r = new_record();
        *r = m;
        // Assigning m has replaced the defaults of new_record with the mapping's own range and
        // settings, so the destination is all that changes. If the new name is already mapped from
        // this type, create_locked replaces that mapping.
        r->dstname = now;
        create_locked(x, r);
    }
    refresh(x);
}

// Keeps the mappings in step with their parameters: a freed parameter normally takes its mappings
// along, a renamed one carries them to the new name, and a changed range may reset theirs. Senders
// of other classes are ignored.
void map_notify(t_parameter_map *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender || object_classname(sender) != VEK_SYM("param_object"))
        return;
    auto *p = (t_param_object *)sender;
    symbol *was = name_of_sender(x, sender);
    if (msg == _sym->s_free) {
        if (!was)
            return;
        // With parameter_bogus at 3, another parameter object may already answer to the name.
        // Attaching to that one keeps the mappings, which would otherwise be deleted with the
        // sender.
        t_param_object *other =
            p->parameter_bogus == 3 && x->patcher ? object_parameter_get_param_object(x->patcher, was) : nullptr;
        if (other && other != p) {
            object_detach_byptr(x, sender);
            if (object_attach_byptr_register(x, other, VEK_SYM("nobox")) == VEK_ERR_NONE)
                (*x->attached)[was] = (object *)other;
            else
                x->attached->erase(was);
            return;
        }
        // Detaching and erasing come first, so drop_destination finds no attachment under this
        // name and does not detach the dying sender a second time.
        object_detach_byptr(x, sender);
        x->attached->erase(was);
        drop_destination(x, was);
        return;
    }
    if (msg == _sym->s_attr_modified) {
        symbol *attr = data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
        if (attr == VEK_SYM("parameter_longname")) {
            if (was && p->parameter_longname && p->parameter_longname != was)
                rename_destination(x, was, p->parameter_longname);
            return;
        }
        if (attr == VEK_SYM("parameter_bogus")) {
            if (was && p->parameter_bogus != 0 && p->parameter_bogus != 3)
                drop_destination(x, was);
            return;
        }
        if (was && (attr == VEK_SYM("parameter_range") || attr == VEK_SYM("parameter_mmin") || attr == VEK_SYM("parameter_mmax"))) {
            double nmin = param_object_parameter_do_mmin_get(p), nmax = param_object_parameter_do_mmax_get(p);
            WriteLock w(x);
            bool changed = false;
            for (TypeStore &t : x->store->types)
                for (t_parameter_mapinfo *r : t.order) {
                    if (r->dstname != was)
                        continue;
                    double lo = std::min(r->min, r->max), hi = std::max(r->min, r->max);
                    // A mapping range that fits the new limits stays as it is. One that sticks out
                    // takes the full limits and keeps its direction: with new limits 0 and 1, a
                    // mapping from 100 down to 20 becomes 1 down to 0.
                    if (nmin > lo || hi > nmax) {
                        bool inverted = r->min > r->max;
                        r->min = inverted ? nmax : nmin;
                        r->max = inverted ? nmin : nmax;
                        changed = true;
                    }
                }
            if (changed)
                refresh(x);
        }
        return;
    }
    // For this message data is the old name, while the parameter already carries the new one.
    if (msg == _sym->s_rename && data && ((symbol *)data)->name[0])
        rename_destination(x, (symbol *)data, p->parameter_longname);
}

void *map_new(_jpatcher *top)
{
    auto *x = (t_parameter_map *)object_alloc(s_map_class);
    if (!x)
        return nullptr;
    x->patcher = (object *)top;
    x->store = new Store;
    systhread_rwlock_new(&x->lock, 0);
    // object_alloc does not run C++ constructors, so the mutex is constructed in place here and
    // destroyed by an explicit call in map_free.
    new (&x->cachelock) std::mutex;
    x->refresh = qelem_new(x, (method)map_qfn);
    x->outgoing = new std::unordered_map<symbol *, Outgoing *>;
    x->attached = new std::unordered_map<symbol *, object *>;
    {
        std::lock_guard<std::mutex> g(s_all_lock);
        if (!s_all_maps)
            s_all_maps = new std::vector<t_parameter_map *>;
        s_all_maps->push_back(x);
    }
    return x;
}

void map_free(t_parameter_map *x)
{
    {
        // The map leaves the global list before it is taken apart, so code walking the list under
        // s_all_lock does not meet a half-freed map.
        std::lock_guard<std::mutex> g(s_all_lock);
        if (s_all_maps) {
            s_all_maps->erase(std::remove(s_all_maps->begin(), s_all_maps->end(), x), s_all_maps->end());
            if (s_all_maps->empty()) {
                delete s_all_maps;
                s_all_maps = nullptr;
            }
        }
    }
    if (x->window)
        object_free(x->window);
    outgoing_freeall(x);
    delete x->outgoing;
    {
        // The inner scope releases the write lock before systhread_rwlock_free destroys it further
        // down.
        WriteLock w(x);
        clear_locked(x);
    }
    delete x->attached;
    delete x->store;
    if (x->refresh)
        qelem_free(x->refresh);
    systhread_rwlock_free(x->lock);
    x->cachelock.~mutex();
}

/* The direct messages the controller sends. */
long map_docreate_msg(t_parameter_map *x, _dictionary *d) { return parameter_map_docreate_direct(x->patcher, d); }
// Like its neighbours, this passes the patcher on, from which parameter_map_get finds this same
// map again. The called function takes the lock, so none is taken here.
long map_dodelete_msg(t_parameter_map *x, _dictionary *d) { return parameter_map_dodelete_direct(x->patcher, d); }
long map_doupdate_msg(t_parameter_map *x, _dictionary *key, _dictionary *d)
{
    return parameter_map_doupdate_direct(x->patcher, key, d);
}
long map_fromdictionary_msg(t_parameter_map *x, _dictionary *d)
{
    // The 1 leaves out mappings whose parameter has no box in the patcher at the time the state is
    // loaded.
    return parameter_map_fromdictionary_direct(x->patcher, d, 1);
}
long map_append_msg(t_parameter_map *x, _dictionary *d) { return parameter_map_appendtodictionary(x->patcher, d); }

_dictionary *full_form(const t_parameter_mapinfo *r) { return parameter_mapinfo_todictionary(r, 1); }

} // namespace vekmap

VEK_BEGIN_C

void parameter_map_initclass(void)
{
    // Repeated calls do nothing. The class is made without a constructor, as map_new allocates the
    // instances itself.
    if (s_map_class)
        return;
    vekclass *c = class_new("_parameter_map", nullptr, (method)map_free, sizeof(t_parameter_map), nullptr, 0);
    class_addmethod(c, (method)map_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)map_docreate_msg, "docreate_direct", ATOM_CANT, 0);
    class_addmethod(c, (method)map_dodelete_msg, "dodelete_direct", ATOM_CANT, 0);
    class_addmethod(c, (method)map_doupdate_msg, "doupdate_direct", ATOM_CANT, 0);
    class_addmethod(c, (method)map_fromdictionary_msg, "fromdictionary_direct", ATOM_CANT, 0);
    class_addmethod(c, (method)map_append_msg, "appendtodictionary", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_map_class = c;
}

t_parameter_map *parameter_map_get(void *patcher, long create)
{
    // One map serves a top patcher with everything inside it, so a subpatcher or an object in one
    // leads to the same map.
    _jpatcher *top = top_of(patcher);
    if (!top || !s_map_class)
        return nullptr;
    void *m = nullptr;
    // The map is kept on the top patcher under this name, and later calls find it there. Without
    // create, a missing map gives null, which the query functions report as nothing mapped.
    if (object_obex_lookup(top, VEK_SYM("##parameter_maps##"), &m) == VEK_ERR_NONE && m)
        return (t_parameter_map *)m;
    if (!create)
        return nullptr;
    parameter_map_router_attach();
    m = map_new(top);
    if (m)
        object_obex_store(top, VEK_SYM("##parameter_maps##"), m);
    return (t_parameter_map *)m;
}

void parameter_map_initpatcher(void *patcher) { parameter_map_get(patcher, 1); }

long parameter_map_ismapped(void *patcher, symbol *srctype, symbol *dstname)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return 0;
    ReadLock r(x);
    return find(x, srctype, dstname) ? 1 : 0;
}

long parameter_map_mapcount_forsource(void *patcher, symbol *srctype)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return 0;
    ReadLock r(x);
    TypeStore *t = type_of(x, srctype);
    return t ? (long)t->order.size() : 0;
}

long parameter_map_ismapping(void *patcher, symbol **type)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    bool on = x && x->mapping;
    // The type is written while mapping is off as well, so the caller need not set it beforehand.
    if (type)
        *type = on && x->mappingtype ? x->mappingtype : gensym("");
    return on ? 1 : 0;
}

t_parameter_mapinfo *parameter_map_lookup_dst(t_parameter_map *x, symbol *srctype, symbol *dstname)
{
    if (!x)
        return nullptr;
    ReadLock r(x);
    // The record returned is the store's own and is freed when its mapping is deleted or replaced.
    return find(x, srctype, dstname);
}

long parameter_map_getmappings(void *patcher, symbol *srctype, t_parameter_mapinfo **out)
{
    *out = nullptr;
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return 0;
    ReadLock r(x);
    // The records are copied under the lock, so the result stays usable when the store changes. A
    // null srctype gathers the mappings of all types. The array comes from sysmem_newptr and
    // passes to the caller, who frees it; with no mappings, *out stays null.
    std::vector<t_parameter_mapinfo> all;
    for (const TypeStore &t : x->store->types)
        if (!srctype || t.type == srctype)
            for (t_parameter_mapinfo *m : t.order)
                all.push_back(*m);
    if (all.empty())
        return 0;
    *out = (t_parameter_mapinfo *)sysmem_newptr((long)(sizeof(t_parameter_mapinfo) * all.size()));
    std::copy(all.begin(), all.end(), *out);
    return (long)all.size();
}

_dictionary *parameter_mapinfo_todictionary(const t_parameter_mapinfo *r, long full)
{
    if (!r)
        return nullptr;
    _dictionary *d = dictionary_new();
    // The short form leaves out type and destination, because the saved map uses them as the keys
    // of its nested dictionaries and parameter_map_fromdictionary_direct passes them back in from
    // there.
    if (full)
        dictionary_appendsym(d, VEK_SYM("srctype"), r->srctype);
    dictionary_appendsym(d, VEK_SYM("srcname"), r->srcname);
    if (full)
        dictionary_appendsym(d, VEK_SYM("dstname"), r->dstname);
    dictionary_appendfloat(d, VEK_SYM("min"), r->min);
    dictionary_appendfloat(d, VEK_SYM("max"), r->max);
    // From here on, fields at their defaults are left out and the reader restores them: a record
    // with scale 1.0 and active 1 writes neither key.
    if (differs(r->scale, 1.0))
        dictionary_appendfloat(d, VEK_SYM("scale"), r->scale);
    if (r->steps)
        dictionary_appendfloat(d, VEK_SYM("steps"), (double)r->steps);
    if (r->flags)
        dictionary_appendlong(d, VEK_SYM("flags"), r->flags);
    if (!r->active)
        dictionary_appendlong(d, VEK_SYM("active"), 0);
    if (r->relative)
        dictionary_appendlong(d, VEK_SYM("relative"), r->relative);
    if (r->trigger)
        dictionary_appendlong(d, VEK_SYM("trigger"), r->trigger);
    if (r->pickup)
        dictionary_appendlong(d, VEK_SYM("pickup"), r->pickup);
    return d;
}

t_parameter_mapinfo *parameter_mapinfo_fromdictionary(object *patcher, symbol *srctype, symbol *dstname,
                                                      _dictionary *d)
{
    symbol *srcname = nullptr;
    // The source name is required in both forms, and an empty one is refused too. The failures are
    // settled before the record is allocated, so these returns have nothing to free.
    if (!d || dictionary_getsym(d, VEK_SYM("srcname"), &srcname) != VEK_ERR_NONE || !srcname || !srcname->name[0])
        return nullptr;
    // A type given by the caller wins and the dictionary is not asked. Null means the full form,
    // which must then hold it; the destination works the same way.
    if (!srctype && (dictionary_getsym(d, VEK_SYM("srctype"), &srctype) != VEK_ERR_NONE || !srctype))
        return nullptr;
    if (!dstname && (dictionary_getsym(d, VEK_SYM("dstname"), &dstname) != VEK_ERR_NONE || !dstname))
        return nullptr;
    t_parameter_mapinfo *r = new_record();
    r->patcher = patcher;
    r->srctype = srctype;
    r->srcname = srcname;
    r->dstname = dstname;
    t_atom_long l = 0;
    double f = 0;
    if (dictionary_getlong(d, VEK_SYM("flags"), &l) == VEK_ERR_NONE)
        r->flags = (uint32_t)l;
    // A key that is absent leaves the default of new_record in place, so a dictionary without min
    // and max gives a range of 0 to 1.
    if (dictionary_getfloat(d, VEK_SYM("min"), &f) == VEK_ERR_NONE)
        r->min = f;
    if (dictionary_getfloat(d, VEK_SYM("max"), &f) == VEK_ERR_NONE)
        r->max = f;
    if (dictionary_getfloat(d, VEK_SYM("scale"), &f) == VEK_ERR_NONE)
        r->scale = f;
    if (dictionary_getlong(d, VEK_SYM("steps"), &l) == VEK_ERR_NONE)
        r->steps = l;
    if (dictionary_getlong(d, VEK_SYM("active"), &l) == VEK_ERR_NONE)
        r->active = l ? 1 : 0;
    if (dictionary_getlong(d, VEK_SYM("relative"), &l) == VEK_ERR_NONE)
        r->relative = (uint32_t)l;
    // "toggle" is accepted as another name for "trigger" and is read when the latter is absent;
    // the writer uses "trigger".
    if (dictionary_getlong(d, VEK_SYM("trigger"), &l) == VEK_ERR_NONE || dictionary_getlong(d, VEK_SYM("toggle"), &l) == VEK_ERR_NONE)
        r->trigger = (uint32_t)l;
    if (dictionary_getlong(d, VEK_SYM("pickup"), &l) == VEK_ERR_NONE)
        r->pickup = (uint32_t)l;
    return r;
}

long parameter_map_docreate_direct(void *patcher, _dictionary *d)
{
    t_parameter_map *x = parameter_map_get(patcher, 1);
    t_parameter_mapinfo *r = x ? parameter_mapinfo_fromdictionary(x->patcher, nullptr, nullptr, d) : nullptr;
    if (!r)
        return -1;
    WriteLock w(x);
    // The record now belongs to create_locked, which frees it on refusal, so there is nothing to
    // clean up here.
    return create_locked(x, r);
}

long parameter_map_dodelete_direct(void *patcher, _dictionary *d)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    symbol *type = nullptr, *dst = nullptr;
    if (!x || !d || dictionary_getsym(d, VEK_SYM("srctype"), &type) != VEK_ERR_NONE ||
        dictionary_getsym(d, VEK_SYM("dstname"), &dst) != VEK_ERR_NONE)
        return -1;
    t_parameter_mapinfo key = {};
    key.srctype = type;
    key.dstname = dst;
    WriteLock w(x);
    return delete_locked(x, &key);
}

long parameter_map_doupdate_direct(void *patcher, _dictionary *keyd, _dictionary *d)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    symbol *type = nullptr, *dst = nullptr;
    if (!x || !keyd || dictionary_getsym(keyd, VEK_SYM("srctype"), &type) != VEK_ERR_NONE ||
        dictionary_getsym(keyd, VEK_SYM("dstname"), &dst) != VEK_ERR_NONE)
        return -1;
    t_parameter_mapinfo *n = parameter_mapinfo_fromdictionary(x->patcher, nullptr, nullptr, d);
    if (!n)
        return -1;
    WriteLock w(x);
    t_parameter_mapinfo *r = find(x, type, dst);
    // An update may change settings but not identity. The record is filed in bysrc under its
    // source name and in the store under its type, so overwriting those names in place would leave
    // it filed in the wrong spot.
    if (!r || n->srctype != r->srctype || n->dstname != r->dstname || n->srcname != r->srcname) {
        sysmem_freeptr(n);
        return -1;
    }
    // The ranges are compared before the copy below overwrites the old one.
    bool range = differs(n->min, r->min) || differs(n->max, r->max);
    *r = *n;
    sysmem_freeptr(n);
    double lo = 0, hi = 0;
    if (range && param_range(x->patcher, dst, &lo, &hi)) {
        // std::clamp needs its low limit first, hence the ordering of lo and hi. The two ends are
        // clamped separately, so an inverted mapping keeps its direction: limits 0 and 1 turn 2
        // down to -0.5 into 1 down to 0.
        r->min = std::clamp(r->min, std::min(lo, hi), std::max(lo, hi));
        r->max = std::clamp(r->max, std::min(lo, hi), std::max(lo, hi));
    }
    refresh(x);
    return 0;
}

long parameter_map_fromdictionary_direct(void *patcher, _dictionary *d, long onlyexisting)
{
    _jpatcher *top = top_of(patcher);
    // The patcher passed in must be the top patcher itself; an object or subpatcher is refused
    // here, although parameter_map_get would accept it.
    if (!top || (void *)top != patcher)
        return -1;
    t_parameter_map *x = parameter_map_get(top, 1);
    object *pm = nullptr;
    if (!x || !d || dictionary_getdictionary(d, VEK_SYM("parameter_map"), &pm) != VEK_ERR_NONE || !pm)
        return -1;
    WriteLock w(x);
    // The old mappings go once the dictionary is known to hold a "parameter_map" entry, so a
    // refused call leaves them alone. An empty entry therefore clears the map, which
    // parameter_map_deletemaps makes use of.
    clear_locked(x);
    long ntypes = 0;
    symbol **types = nullptr;
    dictionary_getkeys_ordered((_dictionary *)pm, &ntypes, &types);
    // The layout is source type, then destination name, then the short form of one mapping. An
    // entry that is not usable is skipped and the loading goes on with the next.
    for (long i = 0; i < ntypes; i++) {
        object *td = nullptr;
        if (!parameter_map_global_verify_srctype(types[i]) ||
            dictionary_getdictionary((_dictionary *)pm, types[i], &td) != VEK_ERR_NONE || !td)
            continue;
        long ndst = 0;
        symbol **dsts = nullptr;
        dictionary_getkeys_ordered((_dictionary *)td, &ndst, &dsts);
        for (long j = 0; j < ndst; j++) {
            object *md = nullptr;
            if (dictionary_getdictionary((_dictionary *)td, dsts[j], &md) != VEK_ERR_NONE || !md)
                continue;
            if (onlyexisting && !parameter_api_box_fromparamname(top, dsts[j]))
                continue;
            if (t_parameter_mapinfo *r = parameter_mapinfo_fromdictionary(x->patcher, types[i], dsts[j], (_dictionary *)md))
                create_locked(x, r);
        }
        dictionary_freekeys((_dictionary *)td, ndst, dsts);
    }
    dictionary_freekeys((_dictionary *)pm, ntypes, types);
    refresh(x);
    return 0;
}

long parameter_map_appendtodictionary(void *patcher, _dictionary *d)
{
    _jpatcher *top = top_of(patcher);
    t_parameter_map *x = top && (void *)top == patcher ? parameter_map_get(top, 0) : nullptr;
    if (!x || !d)
        return -1;
    ReadLock r(x);
    // An empty map adds no key to the dictionary and still counts as success.
    if (x->store->types.empty())
        return 0;
    _dictionary *pm = dictionary_new();
    for (const TypeStore &t : x->store->types) {
        _dictionary *td = dictionary_new();
        for (t_parameter_mapinfo *m : t.order)
            dictionary_appenddictionary(td, m->dstname, (object *)parameter_mapinfo_todictionary(m, 0));
        dictionary_appenddictionary(pm, t.type, (object *)td);
    }
    dictionary_appenddictionary(d, VEK_SYM("parameter_map"), (object *)pm);
    return 0;
}

/* ---- undoable operations ---- */

long parameter_map_docreate(t_parameter_map *x, const t_parameter_mapinfo *info)
{
    if (!x || !info)
        return -1;
    bool exists = parameter_map_lookup_dst(x, info->srctype, info->dstname) != nullptr;
    _jpatchercontroller *c = map_controller(x);
    // On the main thread the change goes through the controller, which sends the direct messages
    // back to the map. No lock is held across these calls, because the direct functions take the
    // write lock themselves.
    if (systhread_ismainthread()) {
        _dictionary *d = full_form(info);
        long err = -1;
        if (!c) {
            err = parameter_map_docreate_direct(x->patcher, d);
        } else if (exists) {
            // Replacing takes a delete and a create; the wrapper groups them so that they count as
            // one step.
            jpatchercontroller_wrapper_begin(c, VEK_SYM("mapping_create_wrapper"));
            t_parameter_mapinfo *old = parameter_map_lookup_dst(x, info->srctype, info->dstname);
            // The old mapping is written to a dictionary before the delete, which frees its
            // record.
            _dictionary *od = full_form(old);
            err = jpatchercontroller_mapping_delete(c, od, 1);
            if (!err)
                err = jpatchercontroller_mapping_create(c, d, 1);
            object_free(od);
            jpatchercontroller_wrapper_end(c, err);
        } else {
            err = jpatchercontroller_mapping_create(c, d, 1);
        }
        object_free(d);
        refresh(x);
        return err;
    }
    /* an event thread learning: applied now, recorded on the main thread */
    _dictionary *t = dictionary_new();
    // This dictionary carries the change to the main thread: "create" holds the new mapping and
    // "delete" the one it replaced, if there was one. deferred_transaction frees it.
    dictionary_appenddictionary(t, VEK_SYM("create"), (object *)full_form(info));
    long err;
    {
        WriteLock w(x);
        // The search is repeated under the write lock, since the store may have changed after the
        // test at the top of the function.
        if (t_parameter_mapinfo *old = find(x, info->srctype, info->dstname)) {
            dictionary_appenddictionary(t, VEK_SYM("delete"), (object *)full_form(old));
            t_parameter_mapinfo key = *old;
            delete_locked(x, &key);
        }
        auto *r = new_record();
        *r = *info;
        err = create_locked(x, r);
    }
    atom a;
    atom_setobj(&a, t);
    defer_low(x, (method)deferred_transaction, nullptr, 1, &a);
    return err;
}

void parameter_map_create(t_parameter_map *x, const t_parameter_mapinfo *p)
{
    if (!x || !p || !parameter_map_global_verify_srctype(p->srctype) || !p->srcname || !p->srcname->name[0] ||
        !p->dstname || !p->dstname->name[0] || !parameter_api_verify_paramname(x->patcher, p->dstname))
        return;
    double lo = 0, hi = 0;
    // The source, destination and flags come from p, but the range is the parameter's own: a
    // mapping made for a parameter from -70 to 6 starts out covering -70 to 6.
    if (!param_range(x->patcher, p->dstname, &lo, &hi))
        return;
    t_parameter_mapinfo r = {};
    r.patcher = x->patcher;
    r.srctype = p->srctype;
    r.srcname = p->srcname;
    r.dstname = p->dstname;
    r.flags = p->flags;
    r.min = lo;
    r.max = hi;
    r.scale = 1.0;
    r.active = 1;
    r.fresh = 1;
    parameter_map_docreate(x, &r);
}

long parameter_map_delete(t_parameter_map *x, const t_parameter_mapinfo *info, long dorefresh)
{
    if (!x || !info || !parameter_map_global_verify_srctype(info->srctype))
        return -1;
    _dictionary *d = full_form(info);
    _jpatchercontroller *c = map_controller(x);
    long err = c ? jpatchercontroller_mapping_delete(c, d, 1) : parameter_map_dodelete_direct(x->patcher, d);
    object_free(d);
    // Callers that make several changes pass 0 for dorefresh and leave the refresh to a later
    // step.
    if (dorefresh && !err) {
        refresh(x);
        return 0;
    }
    return err;
}

long parameter_map_deletemap_forsource(void *patcher, symbol *srctype, symbol *dstname)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return -1;
    // The record is copied so that the read lock can end before the delete, which takes the write
    // lock. The result 255 tells a missing mapping apart from -1, returned when the patcher has no
    // map.
    t_parameter_mapinfo copy;
    {
        ReadLock r(x);
        t_parameter_mapinfo *m = find(x, srctype, dstname);
        if (!m)
            return 255;
        copy = *m;
    }
    return parameter_map_delete(x, &copy, 1);
}

long parameter_map_deletemaps(void *patcher, long count, const t_parameter_mapinfo *infos)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x)
        return -1;
    _jpatchercontroller *c = map_controller(x);
    if (c)
        jpatchercontroller_wrapper_begin(c, VEK_SYM("mapping_delete_wrapper"));
    // With a list, the wrapper groups the single deletes, and one that fails does not stop the
    // rest. Without a list, count is ignored and the whole map is replaced by an empty state.
    if (infos) {
        for (long i = 0; i < count; i++)
            if (parameter_map_global_verify_srctype(infos[i].srctype))
                parameter_map_delete(x, infos + i, 0);
    } else {
        _dictionary *empty = dictionary_new();
        dictionary_appenddictionary(empty, VEK_SYM("parameter_map"), (object *)dictionary_new());
        if (c)
            jpatchercontroller_mapping_state(c, empty);
        else
            parameter_map_fromdictionary_direct(x->patcher, empty, 1);
        object_free(empty);
    }
    if (c)
        jpatchercontroller_wrapper_end(c, 0);
    refresh(x);
    return 0;
}

long parameter_map_updatemap(void *patcher, const t_parameter_mapinfo *o, const t_parameter_mapinfo *n)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x || !o || !n || o->srctype != n->srctype || o->srcname != n->srcname || o->dstname != n->dstname)
        return -1;
    {
        ReadLock r(x);
        // An edit that leaves these values the same returns -1 here, so it does not reach the
        // controller and adds no step to the undo history.
        if (!differs(o->min, n->min) && !differs(o->max, n->max) && !differs(o->scale, n->scale) &&
            o->steps == n->steps && o->relative == n->relative && o->trigger == n->trigger && o->pickup == n->pickup)
            return -1;
    }
    _dictionary *od = full_form(o), *nd = full_form(n);
    _jpatchercontroller *c = map_controller(x);
    long err = c ? jpatchercontroller_mapping_update(c, od, nd) : parameter_map_doupdate_direct(x->patcher, od, nd);
    object_free(od);
    object_free(nd);
    return err;
}

long parameter_map_updatesrcdst(void *patcher, const t_parameter_mapinfo *info, symbol *name, long destination,
                                t_parameter_mapinfo *out)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x || !info || !name)
        return -1;
    t_parameter_mapinfo copy = *info;
    if (destination) {
        // The new name is checked before the wrapper begins, so a refused name cannot leave a
        // wrapper open.
        if (!parameter_api_verify_paramname(x->patcher, name))
            return -1;
        copy.dstname = name;
    } else {
        symbol *src = parameter_map_srcname_fromreadablesrcname(info->srctype, name);
        if (!src)
            return -1;
        copy.srcname = src;
    }
    _jpatchercontroller *c = map_controller(x);
    if (c)
        jpatchercontroller_wrapper_begin(c, VEK_SYM("mapping_update_wrapper"));
    // parameter_map_doupdate_direct refuses a changed source or destination, so the mapping is
    // deleted under its old names and created again under the new ones with its settings copied.
    long err = parameter_map_delete(x, info, 0);
    if (!err)
        err = parameter_map_docreate(x, &copy);
    // The caller receives the record as stored, read back from the map, and not the copy that was
    // handed in.
    if (!err && out)
        if (t_parameter_mapinfo *r = parameter_map_lookup_dst(x, copy.srctype, copy.dstname))
            *out = *r;
    if (c)
        jpatchercontroller_wrapper_end(c, err);
    return err;
}

long parameter_map_active(void *patcher, const t_parameter_mapinfo *info, long on)
{
    t_parameter_map *x = parameter_map_get(patcher, 0);
    if (!x || !info || !parameter_api_verify_paramname(x->patcher, info->dstname))
        return -1;
    WriteLock w(x);
    t_parameter_mapinfo *r = find(x, info->srctype, info->dstname);
    if (!r)
        return -1;
    // The record is changed directly and the controller is not involved, so switching a mapping on
    // or off records no undo step here.
    r->active = on ? 1 : 0;
    refresh(x);
    return 0;
}

void parameter_map_showmappings(void *patcher)
{
    t_parameter_map *x = parameter_map_get(patcher, 1);
    // A map has one window at a time; a request made while x->window is set does nothing.
    if (!x || x->window)
        return;
    atom a;
    atom_setobj(&a, x->patcher);
    x->window = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("parameter_map_window"), 1, &a);
}

object *parameter_map_getwindow(void *patcher)
{
    t_parameter_map *x = patcher ? parameter_map_get(patcher, 0) : nullptr;
    return x ? x->window : nullptr;
}

long parameter_map_dofromdictionary(t_parameter_map *x, _dictionary *d)
{
    object *pm = nullptr;
    if (!x || !d || dictionary_getdictionary(d, VEK_SYM("parameter_map"), &pm) != VEK_ERR_NONE || !pm)
        return -1;
    _dictionary *state = dictionary_new();
    // The state is freed at the end together with what it holds, so it gets a clone and the
    // caller's dictionary keeps its own part.
    dictionary_appenddictionary(state, VEK_SYM("parameter_map"), (object *)object_clone(pm));
    _jpatchercontroller *c = map_controller(x);
    if (c)
        jpatchercontroller_mapping_state(c, state);
    else
        parameter_map_fromdictionary_direct(x->patcher, state, 1);
    object_free(state);
    return 0;
}

VEK_END_C

namespace vekmap {

void deferred_transaction(t_parameter_map *x, symbol *, long argc, atom *argv)
{
    // The main-thread half of parameter_map_docreate for calls from other threads. The dictionary
    // was made there and is owned here, so it is freed below even when there is no controller to
    // record the change.
    _dictionary *t = argc > 0 && atomisdictionary(argv) ? (_dictionary *)argv->a_w.w_obj : nullptr;
    if (!t)
        return;
    _jpatchercontroller *c = map_controller(x);
    object *create = nullptr, *del = nullptr;
    dictionary_getdictionary(t, VEK_SYM("create"), &create);
    dictionary_getdictionary(t, VEK_SYM("delete"), &del);
    if (c) {
        bool wrap = create && del;
        if (wrap)
            jpatchercontroller_wrapper_begin(c, VEK_SYM("mapping_create_wrapper"));
        long err = -1;
        // The delete comes before the create, in the order the map was changed. Both calls pass 0
        // where the main-thread path passes 1, because the map already holds the change and it
        // just remains to be recorded.
        if (del)
            err = jpatchercontroller_mapping_delete(c, (_dictionary *)del, 0);
        if (create)
            err = jpatchercontroller_mapping_create(c, (_dictionary *)create, 0);
        if (wrap)
            jpatchercontroller_wrapper_end(c, err);
    }
    object_free(t);
}

} // namespace vekmap
