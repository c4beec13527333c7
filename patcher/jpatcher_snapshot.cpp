/* The patcher's side of parameter snapshots: a top-level patcher's snapshot
 * list (kept in its extension store), the per-patcher methods the list
 * calls back, and building and applying the patcher's snapshot payload:
 * its parameter hub's values plus child snapshots addressed by box path.
 * The snapshot list itself is the parameter layer's, reached through the
 * parameters interface; without it a patcher has no list and payloads
 * still apply to the hub and the children. */
#include "patcher/jpatcher_files.h"
#include "patcher/patcher_extensions.h"
#include "patcher/patcher_registrations.h"
#include "kernel/appinterfaces.h"
#include "patcher/patcher_private.h"

#include <cstring>
#include <utility>
#include <vector>

extern "C" {
}

namespace {


void *hub_of(_jpatcher *x) { return jpatcher_gethub(x); }

// A missing name becomes the empty symbol, so callers can hand the result out or compare it
// without a null test.
symbol *name_of(_jpatcher *x) { return x->p_name ? x->p_name : VEK_SYM(""); }

// Has the signature of a deferred call and tests the patcher itself, since it runs apart from the
// jpatcher_applysnapshotpayload that queued it. The attribute is added to this one patcher on the
// first restore; later restores find it and just set it to 1 again.
void set_snapshotvalid(_jpatcher *x, symbol *, long, atom *)
{
    if (!patcher_is(x))
        return;
    symbol *name = VEK_SYM("snapshotvalid");
    if (!object_attr_get(x, name))
        object_addattr(x, attribute_new("snapshotvalid", VEK_SYM("long"), 0, nullptr, nullptr));
    object_attr_setlong(x, name, 1);
}

// With no valid patcher or no hub this does nothing; the null result carries no information either
// way.
void *backtodefault(_jpatcher *x)
{
    if (void *hub = patcher_is(x) ? hub_of(x) : nullptr)
        object_method(hub, VEK_SYM("backtodefault"));
    return nullptr;
}

/* The classes that answer the step after a restore, by their own methods
 * or their superclasses', each asked once a walk: a patcher's boxes are
 * of few classes. A method added to one object alone is not seen. */
struct restore_answers {
    std::vector<std::pair<vekclass *, bool>> known;

    // Looks the class up in the cache first, then climbs the superclasses until one has the
    // method. The answer is filed under the object's own class, "no" included, so a second box of
    // that class costs no climb.
    bool of(void *o)
    {
        vekclass *c = object_class(o);
        for (const auto &k : known)
            if (k.first == c)
                return k.second;
        bool yes = false;
        for (vekclass *k = c; k && !yes; k = class_superclass(k))
            yes = class_method(k, VEK_SYM("aftersnapshotrestore")) != nullptr;
        known.emplace_back(c, yes);
        return yes;
    }

    /* Whether the box or its object answers it. */
    bool box(_jbox *b)
    {
        void *o = jbox_getobject(b);
        // A box that is its own object is asked once. A separate object must be valid before its
        // class is read.
        return of(b) || (o != (void *)b && object_valid(o) && of(o));
    }
};

} // namespace

VEK_BEGIN_C

void jpatcher_aftersnapshotrestorefun(_jpatcher *x)
{
    // Passed to the filter as an untyped pointer, so it has to live until the boxes are collected.
    // Collection ends before the first message goes out; each box is then tested again just before
    // its call, because an earlier box's method may have removed it.
    restore_answers answers;
    auto answering = [](_jbox *b, void *a) { return ((restore_answers *)a)->box(b); };
    for (const jpatcher_heldbox &h : jpatcher_heldboxes(x, answering, &answers))
        if (jpatcher_heldbox_alive(x, h))
            jpatcher_callboxorobject(h.box, VEK_SYM("aftersnapshotrestore"));
}

long jpatcher_cansnapshot(_jpatcher *x)
{
    void *hub = patcher_is(x) ? hub_of(x) : nullptr;
    return hub ? (long)(t_ptr_int)object_method(hub, VEK_SYM("hasparameters")) : 0;
}

symbol *jpatcher_snapshotname(_jpatcher *x) { return patcher_is(x) ? name_of(x) : VEK_SYM(""); }

// Without a hub only the payload pointer is written, as null; type, subtype and name keep what the
// caller had in them. Any of the four pointers may be null.
long jpatcher_createsnapshotpayload(_jpatcher *x, symbol **type, symbol **subtype, symbol **name,
                                    _dictionary **payload)
{
    void *hub = patcher_is(x) ? hub_of(x) : nullptr;
    if (!hub) {
        if (payload)
            *payload = nullptr;
        return 0;
    }
    if (type)
        *type = VEK_SYM("patcher");
    if (subtype)
        *subtype = VEK_SYM("Undefined");
    if (name)
        *name = name_of(x);
    _dictionary *values = dictionary_new();
    // The hub fills the dictionary in place, and it is then nested under the key that
    // jpatcher_applysnapshotpayload reads back.
    object_method(hub, VEK_SYM("getvaluedictionary"), values);
    _dictionary *d = dictionary_new();
    long result = dictionary_appenddictionary(d, VEK_SYM("valuedictionary"), (object *)values);
    // The caller takes over the new dictionary; when it gave no place for it, the dictionary is
    // freed here.
    if (payload)
        *payload = d;
    else
        object_free(d);
    return result;
}

// The hub's values go in first, then the children's, and only then are watchers and boxes told, so
// they see restored values. A null payload skips the restoring but still runs the three closing
// steps.
void jpatcher_applysnapshotpayload(_jpatcher *x, _dictionary *payload)
{
    if (!patcher_is(x))
        return;
    if (payload) {
        object *values = nullptr;
        void *hub = hub_of(x);
        if (hub && dictionary_getdictionary(payload, VEK_SYM("valuedictionary"), &values) == VEK_ERR_NONE && values)
            object_method(hub, VEK_SYM("setvaluedictionary"), values);
        object *children = nullptr;
        if (dictionary_getdictionary(payload, VEK_SYM("childsnapshots"), &children) == VEK_ERR_NONE && children) {
            long n = 0;
            symbol **keys = nullptr;
            dictionary_getkeys_ordered((_dictionary *)children, &n, &keys);
            // The key only fetches the entry; its "boxpath" picks the target. An entry that is no
            // dictionary or has no path is passed over, as is a path that resolves to nothing, and
            // the rest still apply.
            for (long i = 0; i < n; i++) {
                object *child = nullptr;
                symbol *path = nullptr;
                if (dictionary_getdictionary((_dictionary *)children, keys[i], &child) != VEK_ERR_NONE || !child ||
                    dictionary_getsym((_dictionary *)child, VEK_SYM("boxpath"), &path) != VEK_ERR_NONE || !path)
                    continue;
                if (void *target = jpatcher_resolveobj_boxpath(x, path))
                    object_method(target, VEK_SYM("applysnapshot"), child);
            }
            dictionary_freekeys((_dictionary *)children, n, keys);
        }
    }
    object_notify_watchers(x, VEK_SYM("aftersnapshotrestore"), nullptr);
    jpatcher_aftersnapshotrestorefun(x);
    defer_low(x, (method)set_snapshotvalid, nullptr, 0, nullptr);
}

// The outputs are filled even for an invalid patcher, with an empty name; either pointer may be
// null.
void jpatcher_getsearchdata(_jpatcher *x, void *, symbol **name, symbol **type)
{
    if (name)
        *name = patcher_is(x) ? name_of(x) : VEK_SYM("");
    if (type)
        *type = VEK_SYM("patcher");
}

// Null when x is no patcher or when jpatcher_init_snapshotlist stored no list; the callers below
// take that as nothing to do.
void *jpatcher_get_snapshotlist(_jpatcher *x)
{
    void *list = nullptr;
    return patcher_is(x) && object_obex_lookup(x, VEK_SYM("jpatcher_snapshotlist"), &list) == VEK_ERR_NONE ? list : nullptr;
}

long jpatcher_snapshot_initial_restore(_jpatcher *x)
{
    void *list = jpatcher_get_snapshotlist(x);
    return list ? interface_snapshotlist_initial_restore((object *)list) : 0;
}

void jpatcher_free_snapshotlist(_jpatcher *x)
{
    void *list = jpatcher_get_snapshotlist(x);
    if (!list)
        return;
    /* a patcher that never had a file leaves no snapshot files behind */
    bool unsaved = !x->p_filename || !x->p_filename->name[0];
    // The title stands in when the name is null or empty.
    symbol *name = x->p_name && x->p_name->name[0] ? x->p_name : x->p_title;
    // Compares the first 8 characters, the length of "Untitled": with no file name, "Untitled3"
    // has its snapshots deleted, while "mixer" keeps them.
    if (unsaved && name && !std::strncmp(name->name, "Untitled", 8))
        interface_snapshotlist_deleteallsnapshots((object *)list);
    // The entry leaves the patcher's store before the list is freed, so a lookup made during the
    // freeing finds no half-destroyed list.
    object_obex_chuck(x, VEK_SYM("jpatcher_snapshotlist"));
    if (object_valid(list))
        object_free(list);
}

// The methods go on this one object, not on its class, so a patcher that never came through here
// does not answer them. They are added before the setup call because the list calls back through
// them, and they stay even if the setup yields no list.
void jpatcher_init_snapshotlist(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x) || (vek_target_flags_get() & VEK_TARGET_VFT))
        return;
    object_addmethod(x, (method)jpatcher_cansnapshot, "cansnapshot", ATOM_CANT, 0);
    object_addmethod(x, (method)jpatcher_snapshotname, "snapshotname", ATOM_CANT, 0);
    object_addmethod(x, (method)jpatcher_createsnapshotpayload, "createsnapshotpayload", ATOM_CANT, 0);
    object_addmethod(x, (method)jpatcher_applysnapshotpayload, "applysnapshotpayload", ATOM_CANT, 0);
    object_addmethod(x, (method)jpatcher_getsearchdata, "getsearchdata", ATOM_CANT, 0);
    object_addmethod(x, (method)jpatcher_get_snapshotlist, "getsnapshotlist", ATOM_CANT, 0);
    // The count of 2 passed to the setup has to match this array.
    symbol *types[2] = {VEK_SYM("patcher"), VEK_SYM("list")};
    if (object *list = interface_snapshotlist_setup((object *)x, VEK_SYM("snapshotlist"), object_classname(x), 2, types,
                                                    d, 0))
        object_obex_store(x, VEK_SYM("jpatcher_snapshotlist"), list);
}

void jpatcher_snapshot_appendtodictionary(_jpatcher *x, _dictionary *d)
{
    void *list = jpatcher_get_snapshotlist(x);
    if (list && d)
        interface_snapshotlist_appendtodictionary((object *)list, d);
}

void jpatcher_snapshot_rewriteorigin(_jpatcher *x)
{
    void *list = jpatcher_get_snapshotlist(x);
    if (!list)
        return;
    // Symbols are unique per string, so comparing pointers is enough to detect an empty name; the
    // title is then passed instead.
    bool named = x->p_name && x->p_name != VEK_SYM("");
    interface_snapshotlist_rewriteorigin((object *)list, named ? x->p_name : x->p_title);
}

// Unlike the methods added in jpatcher_init_snapshotlist, this one belongs to the class, so every
// patcher answers it, with or without a snapshot list.
void jpatcher_register_snapshotlist(vekclass *c)
{
    if (c)
        class_addmethod(c, (method)backtodefault, "backtodefault", 0);
}

VEK_END_C

/* Adds "backtodefault" when the patcher class registers. */
void snapshot_register(void) { class_extend(&jpatcher_extensions, "patcher: jpatcher_register_snapshotlist", jpatcher_register_snapshotlist); }
