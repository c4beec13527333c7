/* The parameter hub (see paramhub.h): creation and the tables beside it,
 * gathering and indexing, the notifications it hears, deletion and
 * pruning, the lookups and the small services of its message table.
 *
 * The current set's params list holds every parameter of the name table
 * between gathers as well: registration inserts (or replaces a deleted one
 * in place), pruning removes. A parameter that is freed leaves the list,
 * the index table and the pending lists at once, so nothing here holds a
 * pointer to a freed parameter. */
#include "parameters/hub/paramhub.h"
#include "parameters/hub/hubfollowers.h"
#include "parameters/hub/restorecache.h"
#include "parameters/hub/parambanks.h"
#include "kernel/external.h"
#include "parameters/core/hubcalls.h"
#include "parameters/core/paramobject.h"
#include "parameters/core/paramowner.h"
#include "parameters/core/paramsyms.h"
#include "parameters/core/paramvalue.h"
#include "kernel/vek.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

const vek_class_extensions param_hub_extensions = {"param_hub"};

// Null until param_hub_init has finished. parameter_get_hub_for_patcher returns null while it is,
// so no hub can be made before the class is registered. sweep_one and param_hub_getscheduler
// compare against it to tell a hub from another kind of object.
vekclass *param_hub_class = nullptr;

namespace {

const param_hub_map_calls *s_map_calls = nullptr;
void (*s_devalidate_snapshot)(void *owner) = nullptr;

bool numeric(const t_param_object *p) { return p->parameter_type <= PARAM_TYPE_ENUM; }
// The parameters that take up a place in the index table. param_hub_gather counts with this test,
// param_hub_swap_data hands out indices with it and gather_would_repeat checks the result with it,
// so all three have to go on sharing it. A parameter that fails it stays in the list and the name
// tables, with index -1.
bool automatable(const t_param_object *p)
{
    return p->owner && numeric(p) && p->parameter_bogus == 0 && p->parameter_invisible == 0;
}
// States 0 and 1 belong to a parameter still in place. States 2 and 3 are the ones
// param_hub_prunename removes, and a value of 2 or more raises bogus_listed.
bool active(const t_param_object *p) { return p->parameter_bogus == 0 || p->parameter_bogus == 1; }

// Copies the list, so a caller can detach, free or unlist parameters while it loops. The second
// resize cuts the vector to the number of items really copied. A null list gives an empty vector.
std::vector<t_param_object *> members_of(_linklist *list)
{
    std::vector<t_param_object *> v;
    if (!list)
        return v;
    v.resize((size_t)linklist_getsize(list));
    v.resize((size_t)linklist_makearray(list, (void **)v.data(), (long)v.size()));
    return v;
}

/* Order ascending, then the long name in byte order (unsigned, a prefix
 * first): below zero when x comes first, zero when they tie. */
int compare_params(const t_param_object *x, const t_param_object *y)
{
    if (x->parameter_order != y->parameter_order)
        return x->parameter_order < y->parameter_order ? -1 : 1;
    const unsigned char *s = (const unsigned char *)x->parameter_longname->name;
    const unsigned char *t = (const unsigned char *)y->parameter_longname->name;
    for (; *s && *s == *t; s++, t++) {
    }
    return (int)*s - (int)*t;
}

// Nonzero for a tie as well, so two equal parameters count as already in order and keep their
// places.
long sorts_before(void *a, void *b) { return compare_params((t_param_object *)a, (t_param_object *)b) <= 0; }

/* A parameter with what compare_params reads of it: its order and the
 * first eight bytes of its long name as a big-endian number (zeros past
 * the end), so most comparisons touch neither the parameter nor the text. */
struct sortkey {
    t_atom_long order;
    uint64_t prefix;
    const unsigned char *name;
    t_param_object *p;
};

// Packs the start of the name so that comparing two numbers gives the same answer as comparing the
// bytes: "gain" becomes 0x6761696e00000000, which is below "gain2" at 0x6761696e32000000. Once the
// terminator is met, ended stays true and the short circuit keeps s[i] from being read past the
// end of the text.
sortkey sortkey_of(t_param_object *p)
{
    const unsigned char *s = (const unsigned char *)p->parameter_longname->name;
    uint64_t prefix = 0;
    bool ended = false;
    for (int i = 0; i < 8; i++) {
        ended = ended || !s[i];
        prefix = prefix << 8 | (ended ? 0 : s[i]);
    }
    return {p->parameter_order, prefix, s, p};
}

bool key_before(const sortkey &x, const sortkey &y)
{
    if (x.order != y.order)
        return x.order < y.order;
    if (x.prefix != y.prefix)
        return x.prefix < y.prefix;
    // Equal prefixes whose last byte is zero mean the whole names are equal, so neither comes
    // first. Otherwise both names have at least eight bytes and name + 8 is still inside the text
    // or at its terminator. For "feedback" and "feedback2" the prefixes tie, then the terminator
    // compares below '2' and the shorter name sorts first.
    if (!(x.prefix & 0xff))   /* both names end within the first eight bytes */
        return false;
    const unsigned char *s = x.name + 8, *t = y.name + 8;
    for (; *s && *s == *t; s++, t++) {
    }
    return *s < *t;
}

/* The parameters in linklist_sort's order by sorts_before (a stable merge
 * sort): ties keep the order given. */
void sort_params(std::vector<t_param_object *> &params)
{
    // Each key is worked out once before the sort. The vector passed in is then overwritten in
    // sorted order and keeps its size.
    std::vector<sortkey> keys;
    keys.reserve(params.size());
    for (t_param_object *p : params)
        keys.push_back(sortkey_of(p));
    std::stable_sort(keys.begin(), keys.end(), key_before);
    for (size_t i = 0; i < keys.size(); i++)
        params[i] = keys[i].p;
}

// The list only refers to its items, so freeing it leaves the parameters alone. Where the hub has
// to free them, free_set does so explicitly.
_linklist *new_list()
{
    _linklist *l = linklist_new();
    linklist_flags(l, LINKLIST_FLAG_REFERENCE);
    return l;
}

/* A hub's own tables grow with the patcher, so lookups stay short. */
_hashtab *new_members(long expected = 0)
{
    _hashtab *t = hashtab_new(expected);
    hashtab_flags(t, HASHTAB_FLAG_REFERENCE | HASHTAB_FLAG_SILENT);
    hashtab_grows(t);
    return t;
}

const long kReference = HASHTAB_FLAG_REFERENCE | HASHTAB_FLAG_SILENT;

// Enters a parameter in both tables of a set: members finds it by long name, listed by its own
// address. The cast to symbol * only makes the address usable as a key; there is no symbol behind
// it. Both tables are made here if the set has none yet.
void members_put(t_param_hub_data *d, t_param_object *p)
{
    if (!d->members)
        d->members = new_members();
    if (!d->listed)
        d->listed = new_members();
    hashtab_storeflags(d->members, p->parameter_longname, p, kReference);
    hashtab_storeflags(d->listed, (symbol *)p, p, kReference);
}

// Removes the name only while it still leads to this parameter. After a replacement the same name
// may already belong to the newcomer, whose entry must stay.
void members_drop_name(t_param_hub_data *d, symbol *name, t_param_object *p)
{
    void *held = nullptr;
    if (d->members && hashtab_lookup(d->members, name, &held) == VEK_ERR_NONE && held == p)
        hashtab_chuckkey(d->members, name);
}

void members_drop(t_param_hub_data *d, t_param_object *p)
{
    members_drop_name(d, p->parameter_longname, p);
    if (d->listed)
        hashtab_chuckkey(d->listed, (symbol *)p);
}

// Goes by the address alone, in one lookup instead of a walk of the list. It says nothing about
// whether the parameter is in use, since bogus ones are listed too.
bool is_listed(t_param_hub_data *d, t_param_object *p)
{
    void *held = nullptr;
    return d->listed && hashtab_lookup(d->listed, (symbol *)p, &held) == VEK_ERR_NONE;
}

/* The index of the first parameter whose order is not below order, -1 for none. */
long test_order(void *item, void *order) { return ((t_param_object *)item)->parameter_order >= *(t_atom_long *)order; }

// Writes through the attribute, not the field, so that the attribute's own handling runs. An equal
// value is skipped, so a swap that leaves most indices as they were does not touch those
// parameters.
void set_index(t_param_object *p, t_atom_long index)
{
    if (p->parameter_index != index)
        object_attr_setlong(p, s_ps->parameter_index, index);
}

// Zeroes the record along with freeing the entries. With capacity 0 the bounds test in
// pending_forget fails for every slot, so the null pointer is not followed.
void free_pending(t_param_hub_pending &pd)
{
    sysmem_freeptr(pd.entries);
    pd = {0, 0, nullptr};
}

/* Forgets a parameter in the pending lists, at its gather position (under the lock). */
void pending_forget(t_param_hub *x, t_param_object *p)
{
    systhread_mutex_lock(x->pendinglock);
    // The position becomes unsigned, so -1 turns into a huge number and fails the bounds test like
    // any position past the end. With a capacity of 12, only positions 0 to 11 can match. The slot
    // must also hold this very parameter, because a position may date from an earlier gather. Both
    // buffers are searched, as either may have an entry waiting.
    t_atom_ulong slot = (t_atom_ulong)p->gather_position;
    for (t_param_hub_pending &pd : x->pending)
        if (slot < pd.capacity && pd.entries[slot].param == p) {
            pd.entries[slot].param = nullptr;
            pd.count--;
        }
    systhread_mutex_unlock(x->pendinglock);
}

/* Takes a parameter out of the current set. */
void drop_member(t_param_hub *x, t_param_object *p)
{
    t_param_hub_data *d = x->curdata;
    if (!d)
        return;
    // Chucks until the list reports failure, so a parameter that was entered twice leaves no
    // second pointer behind.
    if (d->params)
        while (linklist_chuckobject(d->params, p) == 0) {
        }
    members_drop(d, p);
    // The slot is emptied, not closed up, so the parameters after it keep the indices already
    // handed out. Walkers of the index table must therefore expect null entries, as
    // param_hub_getnamedparameter does, until the next swap builds a new table. The comparison
    // with p guards against an index that no longer describes this table.
    t_atom_long i = p->parameter_index;
    if (d->index_table && i >= 0 && i < d->param_count && d->index_table[i] == p)
        d->index_table[i] = nullptr;
    pending_forget(x, p);
    if (x->focusparam == p)
        x->focusparam = nullptr;
}

// Empties a set and puts it back in the state of one never gathered. The list and both name tables
// are taken off the set before their objects are freed, so a call that comes back into drop_member
// meanwhile finds nothing to take out of them.
void free_set(t_param_hub *x, t_param_hub_data *d)
{
    _linklist *params = d->params;
    d->params = nullptr;
    for (_hashtab **t : {&d->members, &d->listed})
        if (*t) {
            object_free(*t);
            *t = nullptr;
        }
    if (params) {
        // The parameters normally outlive the set. Only when the owning patcher went away, as
        // noted by param_hub_notify, does the hub free them here. Callers that drop a set whose
        // parameters are also listed in the other one must clear ownerfreed around the call, or
        // they would be freed twice.
        if (x->ownerfreed)
            for (t_param_object *p : members_of(params))
                if (param_object_is(p))
                    object_free(p);
        object_free(params);
    }
    sysmem_freeptr(d->index_table);
    sysmem_freeptr(d->remotes);
    sysmem_freeptr(d->modulators);
    if (d->filerefs)
        hashtab_chuck(d->filerefs);
    if (d->fileref_list)
        object_free(d->fileref_list);
    *d = {};
    // -1 stands for "not gathered", which differs from 0, a gather that found nothing.
    // param_hub_gather_if_needed and hub_has_gathered depend on the difference, so a plain zeroed
    // set would look gathered.
    d->param_count = d->remote_count = d->modulator_count = d->fileref_count = -1;
}

/* Detaches the hub from a set; the parameters staying listed (a set that
 * takes over) keep their attachment. */
void detach_set(t_param_hub *x, t_param_hub_data *d, t_param_hub_data *staying = nullptr)
{
    // The flag makes a second detach do nothing. Remotes and modulators are tested one by one
    // because param_hub_notify puts null in the slot of one that was freed.
    if (!d->attached)
        return;
    for (t_param_object *p : members_of(d->params))
        if (object_valid(p) && !(staying && is_listed(staying, p)))
            object_detach_byptr(x, p);
    for (t_atom_long i = 0; i < d->remote_count; i++)
        if (object_valid(d->remotes[i]))
            object_detach_byptr(x, d->remotes[i]);
    for (t_atom_long i = 0; i < d->modulator_count; i++)
        if (object_valid(d->modulators[i]))
            object_detach_byptr(x, d->modulators[i]);
    d->attached = 0;
}

// Lets parameters register before the first gather. The set made here has its list and tables, but
// its param_count is still -1 from param_hub_new, so param_hub_gather_if_needed will gather all
// the same.
t_param_hub_data *current(t_param_hub *x)
{
    if (!x->curdata) {
        x->curdata = &x->data[0];
        x->curdata->params = new_list();
        x->curdata->members = new_members();
        x->curdata->listed = new_members();
    }
    if (!x->curdata->params)
        x->curdata->params = new_list();
    return x->curdata;
}

/* ---- remotes and modulators ---- */


void gather_kind(t_param_hub *x, t_param_hub_data *target, symbol *key, object **&array, t_atom_long &count,
                 bool keeporder, object **old, t_atom_long oldcount)
{
    // Set to 0 before anything can return, so a patcher without such a table counts as gathered
    // with none. The array is assigned only when there is something to put in it, and count is
    // raised only after the copy, so a failed allocation leaves a count of 0.
    count = 0;
    void *table = nullptr;
    if (!x->owner || object_obex_lookup(x->owner, key, &table) != VEK_ERR_NONE || !table)
        return;
    std::vector<object *> list;
    long n = 0;
    symbol **keys = nullptr;
    std::vector<object *> all;
    if (hashtab_getkeys((_hashtab *)table, &n, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < n; i++) {
            void *o = nullptr;
            if (hashtab_lookup((_hashtab *)table, keys[i], &o) == VEK_ERR_NONE && object_valid(o))
                all.push_back((object *)o);
        }
        sysmem_freeptr(keys);
    }
    // With kept order, objects sitting directly in the owner patcher come from the old array
    // alone, and one that is new there is left out of this set. Objects in other patchers are
    // taken from the table, new ones included. Validity is tested first because an old slot may be
    // null.
    if (keeporder && old) {
        for (t_atom_long i = 0; i < oldcount; i++)
            if (object_valid(old[i]) && object_get_patcher(old[i]) == x->owner)
                list.push_back(old[i]);
        for (object *o : all)
            if (object_get_patcher(o) != x->owner)
                list.push_back(o);
    } else {
        list = all;
    }
    // The sort is stable, so objects with the same "lastindex" keep the order built above. Values
    // 2, 0, 2 come out as the 0, then the first 2, then the second.
    std::stable_sort(list.begin(), list.end(), [](object *a, object *b) {
        return object_attr_getlong(a, VEK_SYM("lastindex")) < object_attr_getlong(b, VEK_SYM("lastindex"));
    });
    if (list.empty())
        return;
    array = (object **)sysmem_newptr((long)(list.size() * sizeof(object *)));
    if (!array)
        return;
    std::copy(list.begin(), list.end(), array);
    count = (t_atom_long)list.size();
    (void)target;
}

/* ---- the name table ---- */

/* Parameters keep their hub without listening to it (every notice of the
 * hub would reach every parameter); a hub that goes clears them itself. */
void forget_hub(t_param_hub *x, t_param_object *p)
{
    // A parameter may have been given another hub since it was listed, and that pointer must be
    // kept, hence the comparison. hub_cached is cleared together with the pointer so the two
    // agree.
    if (param_object_is(p) && p->hub == (object *)x) {
        p->hub = nullptr;
        p->hub_cached = 0;
    }
}

/* Every parameter the hub knows is in one of its sets. */
void release_params(t_param_hub *x)
{
    for (t_param_hub_data &d : x->data)
        for (t_param_object *p : members_of(d.params))
            forget_hub(x, p);
}

// Takes the name table off the owner and frees it with its reverse table. The key is worked out
// from x->owner, so this has to run while the owner is still set: param_hub_notify clears that
// pointer only afterwards. key->thing is emptied before the table goes, so the symbol does not
// lead to a freed table. hashtab_chuck leaves the parameters themselves alone.
void delete_hash(t_param_hub *x)
{
    symbol *key = param_object_patcher_to_hashtab_name(x->owner);
    _hashtab *table = param_hub_nametable(key);
    if (!table)
        return;
    object_obex_chuck(x->owner, s_ps->_parameter_hash);
    object_detach_byptr(x, table);
    object_unregister(table);
    if (_hashtab *reverse = param_hub_reversetable(key))
        object_free(reverse);
    key->thing = nullptr;
    hashtab_chuck(table);
}

/* Retires every sub-hub left in the tree (an embedded or pasted patcher's). */
long sweep_one(_jpatcher *p, void *context)
{
    auto *x = (t_param_hub *)context;
    // A patcher that is its own hub holder keeps its hub, as does the owner of the hub doing the
    // sweep. For the others the name table goes before the hub is freed, because delete_hash reads
    // the sub-hub's owner.
    if (p == x->owner || jpatcher_get_hubholder(p) == p)
        return 0;
    void *hub = nullptr;
    if (object_obex_lookup(p, s_ps->_parameter_hub, &hub) == VEK_ERR_NONE && hub && object_valid(hub) &&
        object_class(hub) == param_hub_class) {
        auto *sub = (t_param_hub *)hub;
        delete_hash(sub);
        object_obex_chuck(p, s_ps->_parameter_hub);
        object_free(sub);
    }
    return 0;
}

void param_hub_highlander(t_param_hub *x)
{
    // Set even when nothing gets swept, so that "loadbang_start" does not start another sweep.
    // Only a hub whose owner is its own holder walks the tree; a hub inside someone else's tree
    // leaves that to the outer one.
    x->highlander = 1;
    if (!x->owner || jpatcher_get_hubholder(x->owner) != x->owner)
        return;
    long result = 0;
    jpatcher_traverse(x->owner, sweep_one, x, &result);
}

/* ---- registration ---- */

void announce(t_param_hub *x, symbol *msg, void *data) { object_notify(x, msg, data); }

/* A name new in the patcher's name table. */
void param_added(t_param_hub *x, _hashtab *table, symbol *key)
{
    // Three cases follow: a parameter already listed that got another name, one that takes over
    // the name of a listed parameter, and one that is wholly new. In each case the hub attaches to
    // it and then announces it with param_add.
    void *held = nullptr;
    if (!table || hashtab_lookup(table, key, &held) != VEK_ERR_NONE || !param_object_is(held))
        return;
    auto *p = (t_param_object *)held;
    t_param_hub_data *d = current(x);
    void *same = nullptr;
    if (d->members)
        hashtab_lookup(d->members, key, &same);
    if (is_listed(d, p)) {
        /* a new name of a listed parameter */
        members_put(d, p);
    } else if (same && same != p && param_object_is(same)) {
        auto *old = (t_param_object *)same;
        if (active(old))
            object_error((object *)x, "attempting to replace a non-bogus object in param_hub_add_parameter!");
        // The newcomer takes the old one's place in the list and its index, so automation that
        // goes by index carries on with the replacement. An old parameter that is still active
        // brings an error post, but the exchange goes ahead.
        linklist_substitute(d->params, old, p);
        for (t_atom_long i = 0; d->index_table && i < d->param_count; i++)
            if (d->index_table[i] == old) {
                d->index_table[i] = p;
                set_index(p, i);
            }
        pending_forget(x, old);
        members_drop(d, old);
        members_put(d, p);
    } else {
        void *found = nullptr;
        // Goes in ahead of the first parameter whose order is not lower: with orders 0, 1, 1, 3 a
        // new one of order 1 lands at position 1. With none found it goes to the end. Names are
        // not compared here, so ties settle at the next param_hub_sort or gather. No index is
        // given either; that waits for a swap.
        t_atom_long order = p->parameter_order;
        t_atom_long at = linklist_findfirst(d->params, &found, test_order, &order);
        if (at < 0)
            linklist_append(d->params, p);
        else
            linklist_insertindex(d->params, p, (long)at);
        members_put(d, p);
    }
    if (p->parameter_bogus >= 2)
        x->bogus_listed = 1;
    object_attach_byptr(x, p);
    announce(x, s_ps->param_add, p);
}

void param_changed(t_param_hub *x, t_param_object *p, void *attr)
{
    symbol *name = attr_getname(attr);
    if (!name)
        return;
    // Of the two value attributes, one goes straight to the value update and the other is ignored.
    // Neither sends param_modify, so listeners do not get one for these.
    if (name == s_ps->parameter_tarnval) {
        param_hub_update_values_for_param(x, p);
        return;
    }
    if (name == s_ps->parameter_vekval)
        return;
    // Sorts the list at once, while the indices already handed out stay as they are until the next
    // swap.
    if (name == s_ps->parameter_order) {
        param_hub_sort(x);
    } else if (name == s_ps->parameter_bogus) {
        if (p->parameter_bogus >= 2)
            x->bogus_listed = 1;
        if (x->focusparam == p)
            x->focusparam = nullptr;
        // The name is logged only while a log is open. The table acts as a set, so a parameter
        // that changes state several times is still pruned once.
        if (x->deletionlog)
            hashtab_storelong(x->deletionlog, p->parameter_longname, 1);
    } else if (name == s_ps->valueof) {
        // Reports a blob change to the device only when it comes from outside: not while a restore
        // is open, and not while settingblob is raised. Going through the qelem turns a burst of
        // changes into one call on the main thread.
        if (param_object_is_blobstored(p) && !param_hub_restoreopen(x) && p->notify_changes && x->plugdevice &&
            !__atomic_load_n(&x->settingblob, __ATOMIC_ACQUIRE))
            qelem_set(x->blobchanged_qelem);
    }
    // The record lives on the stack, so a listener may read it only during the notice.
    t_param_hub_modify rec = {p, name, attr};
    announce(x, s_ps->param_modify, &rec);
}

// Sorts notices by sender: parameters, then the name table, the owner patcher, the two windows,
// and last the remotes and modulators. Each branch returns, so a sender is handled in one role
// only. From the windows onwards only the freeing notice matters.
void param_hub_notify(t_param_hub *x, symbol *, symbol *msg, void *sender, void *data)
{
    /* a parameter's notices, the most frequent, need no look-up of the name table */
    if (param_object_is(sender)) {
        auto *p = (t_param_object *)sender;
        if (msg == _sym->s_attr_modified) {
            param_changed(x, p, data);
        } else if (msg == _sym->s_free) {
            // The hub lets go of the parameter before it tells others, so a listener that looks at
            // the set on param_remove no longer finds it there.
            object_detach_byptr(x, p);
            drop_member(x, p);
            announce(x, s_ps->param_remove, p);
        }
        return;
    }
    _hashtab *table = x->owner ? param_hub_nametable(param_object_patcher_to_hashtab_name(x->owner)) : nullptr;
    if (sender && sender == table) {
        if (msg == _sym->s_hashtab_entry_new) {
            param_added(x, table, (symbol *)data);
        } else if (msg == _sym->s_hashtab_entry_free) {
            void *held = nullptr;
            if (hashtab_lookup(table, (symbol *)data, &held) == VEK_ERR_NONE && param_object_is(held)) {
                /* a deleted parameter keeps its name in the set until a new box takes its place */
                if (x->curdata && active((t_param_object *)held))
                    members_drop_name(x->curdata, (symbol *)data, (t_param_object *)held);
                // Only the name may have been dropped. The parameter stays in the list and in the
                // listed table, which is how param_added recognises it when it comes back under a
                // new name.
                object_detach_byptr(x, held);
                announce(x, s_ps->param_remove, held);
            }
        }
        return;
    }
    if (sender && sender == (void *)x->owner) {
        if (msg == VEK_SYM("pupdate")) {
            // Without a device the new set becomes current at once. With one, the gathered set
            // waits in the second slot until "swap" asks for it, and lookups go on using the
            // current set meanwhile.
            param_hub_gather(x, 1);
            if (!x->plugdevice)
                param_hub_swap_data(x);
        } else if (msg == VEK_SYM("loadbang_start")) {
            if (!x->highlander)
                param_hub_highlander(x);
        } else if (msg == _sym->s_free) {
            // The holder question needs the owner, and so does delete_hash, so both come before
            // the pointer is cleared. ownerfreed is what later lets free_set free the parameters.
            if (jpatcher_get_hubholder(x->owner) == x->owner)
                x->ownerfreed = 1;
            object_detach_byptr(x, x->owner);
            delete_hash(x);
            x->owner = nullptr;
        }
        return;
    }
    if (msg != _sym->s_free || !sender)
        return;
    if (sender == x->window || sender == x->bankswindow) {
        object_detach_byptr(x, sender);
        (sender == x->window ? x->window : x->bankswindow) = nullptr;
        return;
    }
    // Freed entries become null and the arrays are not closed up, so the others keep the index
    // they were told. detach_set passes over such slots.
    if (t_param_hub_data *d = x->curdata) {
        for (t_atom_long i = 0; i < d->remote_count; i++)
            if (d->remotes[i] == sender)
                d->remotes[i] = nullptr;
        for (t_atom_long i = 0; i < d->modulator_count; i++)
            if (d->modulators[i] == sender)
                d->modulators[i] = nullptr;
    }
    object_detach_byptr(x, sender);
}

/* ---- messages ---- */

void *hub_gather(t_param_hub *x, long keeporder)
{
    param_hub_gather(x, keeporder);
    return nullptr;
}

void *hub_swap(t_param_hub *x)
{
    param_hub_swap_data(x);
    return nullptr;
}

// Puts one parameter in another's place in the current set, as param_added does for a reused name,
// but on request and without attaching or announcing. Both must still be readable, since their
// long names are used for the tables.
void *hub_substitute(t_param_hub *x, t_param_object *old, t_param_object *fresh)
{
    t_param_hub_data *d = x->curdata;
    if (!d || !param_object_is(fresh))
        return nullptr;
    if (is_listed(d, old)) {
        // A fresh parameter that is already listed must not be entered a second time, so then the
        // old one is just removed.
        if (is_listed(d, fresh))
            linklist_chuckobject(d->params, old);
        else
            linklist_substitute(d->params, old, fresh);
    }
    members_drop(d, old);
    members_put(d, fresh);
    for (t_atom_long i = 0; d->index_table && i < d->param_count; i++)
        if (d->index_table[i] == old) {
            d->index_table[i] = fresh;
            set_index(fresh, i);
            break;
        }
    pending_forget(x, old);
    return nullptr;
}

// Opens the log that param_changed fills. A log that is already open is kept with its names, so
// calling this twice loses nothing.
void *hub_logdeletions(t_param_hub *x)
{
    if (!x->deletionlog) {
        x->deletionlog = hashtab_new(0);
        hashtab_flags(x->deletionlog, HASHTAB_FLAG_DATA);
    }
    return nullptr;
}

void *hub_prunedeletions(t_param_hub *x)
{
    _hashtab *log = x->deletionlog;
    // The log leaves the hub before the names are pruned, so state changes caused by the pruning
    // are not written into the table being read. A logged name whose parameter is in use again
    // stays, because param_hub_prunename looks at its current state.
    x->deletionlog = nullptr;
    if (!log)
        return nullptr;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(log, &n, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < n; i++)
            param_hub_prunename(x, keys[i]);
        sysmem_freeptr(keys);
    }
    object_free(log);
    return nullptr;
}

// Separates the parameter from its object. The entry is chucked, not freed, so the parameter lives
// on in the name table and can be replaced in place or pruned later.
long bogusify_one(void *, void *o)
{
    if (t_param_object *p = object_parameter_get(o)) {
        param_object_bogusify(p, p->owner ? p->owner : (object *)o);
        object_obex_chuck(o, s_ps->_parameter);
    }
    return 0;
}

void *hub_bogusify(t_param_hub *, _jpatcher *patcher)
{
    if (jpatcher_is_patcher(patcher))
        jpatcher_iterate(patcher, bogusify_one, nullptr, 11, nullptr);
    return nullptr;
}

void *hub_quicksetup(t_param_hub *x)
{
    param_hub_quicksetup(x);
    return nullptr;
}

void *hub_getscheduler(t_param_hub *x) { return x->owner ? scheduler_fromobject(x->owner) : nullptr; }
void *hub_getowner(t_param_hub *x) { return x->owner; }

long in_use(void *p, void *) { return ((t_param_object *)p)->parameter_bogus == 0; }

// Answers whether at least one parameter is in use, whatever its type, and stops at the first.
// Bogus ones alone give null.
void *hub_hasparameters(t_param_hub *x)
{
    void *found = nullptr;
    if (x->curdata && x->curdata->params)
        linklist_findfirst(x->curdata->params, &found, in_use, nullptr);
    return found ? (void *)1 : nullptr;
}

void *hub_has_gathered(t_param_hub *x) { return (void *)(t_ptr_int)(x->curdata && x->curdata->param_count >= 0); }

long enable_learning(void *context, void *o)
{
    // Objects without the attribute are passed over. The context carries no data, only the on or
    // off state as a null or non-null pointer.
    if (object_attr_get(o, s_ps->learning))
        object_attr_setlong(o, s_ps->learning, context ? 1 : 0);
    return 0;
}

void *hub_enablemapping(t_param_hub *x, long flag)
{
    if (x->owner)
        jpatcher_iterate(x->owner, enable_learning, (void *)(t_ptr_int)(flag != 0), 11, nullptr);
    return nullptr;
}

/* The numeric parameters in use, in list order. */
std::vector<t_param_object *> api_params(t_param_hub *x)
{
    std::vector<t_param_object *> out;
    if (x->curdata)
        for (t_param_object *p : members_of(x->curdata->params))
            if (numeric(p) && p->parameter_bogus == 0)
                out.push_back(p);
    return out;
}

// Finds a numeric parameter in use by its long name. Symbols are unique, so comparing pointers
// compares names. The lookup result is checked again because a renamed or bogus parameter can
// still sit under the name; then the list is searched for another that really carries it.
t_param_object *api_find(t_param_hub *x, symbol *name)
{
    /* by name first, without a copy of the list: mapped events ask per value */
    void *held = nullptr;
    if (x->curdata && x->curdata->members && name &&
        hashtab_lookup(x->curdata->members, name, &held) == VEK_ERR_NONE && param_object_is(held)) {
        auto *p = (t_param_object *)held;
        if (numeric(p) && p->parameter_bogus == 0 && p->parameter_longname == name)
            return p;
    }
    for (t_param_object *p : api_params(x))
        if (p->parameter_longname == name)
            return p;
    return nullptr;
}

void *hub_api_getparamcount(t_param_hub *x) { return (void *)(t_ptr_int)api_params(x).size(); }

// Null when there is no set at all, but an empty array when there is a set without matching
// parameters. The array is made anew for each call and the hub keeps no hold on it.
void *hub_api_getparamnames(t_param_hub *x)
{
    if (!x->curdata)
        return nullptr;
    std::vector<atom> names;
    for (t_param_object *p : api_params(x)) {
        atom a;
        atom_setsym(&a, p->parameter_longname);
        names.push_back(a);
    }
    return atomarray_new((long)names.size(), names.data());
}

void *hub_api_verify_paramname(t_param_hub *x, symbol *name) { return (void *)(t_ptr_int)(api_find(x, name) != nullptr); }

void *hub_api_box_fromparamname(t_param_hub *x, symbol *name)
{
    t_param_object *p = api_find(x, name);
    if (!p || !p->owner)
        return nullptr;
    void *box = nullptr;
    return object_obex_lookup(p->owner, _sym->s_B, &box) == VEK_ERR_NONE && box ? box : (void *)p->owner;
}

// Returns -1 when the name is unknown or info is null, and then writes nothing. Null, which reads
// as 0, means success.
void *hub_api_getinfo(t_param_hub *x, symbol *name, t_param_api_info *info)
{
    t_param_object *p = api_find(x, name);
    if (!p || !info)
        return (void *)(t_ptr_int)-1;
    info->owner = p->owner;
    info->longname = p->parameter_longname;
    info->shortname = p->parameter_shortname;
    info->type = p->parameter_type;
    info->min = param_object_parameter_do_mmin_get(p);
    info->max = param_object_parameter_do_mmax_get(p);
    return nullptr;
}

/* The parameter in use that holds an automapping index, null for none. */
void *hub_automappingindexexists(t_param_hub *x, t_atom_long index, void **out)
{
    void *found = nullptr;
    if (x->curdata)
        for (t_param_object *p : members_of(x->curdata->params))
            if (p->parameter_bogus == 0 && p->parameter_mapping_index == index) {
                found = p;
                break;
            }
    if (out)
        *out = found;
    return found;
}

void *hub_beginrestore(t_param_hub *x)
{
    param_hub_beginrestore(x);
    return nullptr;
}

void *hub_endrestore(t_param_hub *x)
{
    param_hub_endrestore(x);
    return nullptr;
}

void hub_sweep_qfn(t_param_hub *x) { param_hub_highlander(x); }

void hub_blobchanged_qfn(t_param_hub *x)
{
    if (x->plugdevice)
        object_method(x->plugdevice, s_ps->blob_changed);
}

void hub_valuechanged_qfn(t_param_hub *x)
{
    // The flag is read and cleared before the notice goes out, so a visible change made by a
    // listener sets it again and is not lost with this one.
    char visible = x->valuechanged_visible;
    x->valuechanged_visible = 0;
    object_notify(x, s_ps->param_valuechanged, (void *)(t_ptr_int)visible);
    /* the current snapshot no longer matches what the user sees */
    if (visible && x->owner && s_devalidate_snapshot)
        s_devalidate_snapshot(x->owner);
}

void *param_hub_new(_jpatcher *owner)
{
    auto *x = (t_param_hub *)object_alloc(param_hub_class);
    if (!x)
        return nullptr;
    for (t_param_hub_data &d : x->data)
        d.param_count = d.remote_count = d.modulator_count = d.fileref_count = -1;
    x->blobchanged_qelem = qelem_new(x, (method)hub_blobchanged_qfn);
    x->valuechanged_qelem = qelem_new(x, (method)hub_valuechanged_qfn);
    x->pending_qelem = qelem_new(x, (method)param_hub_tick_pending);
    x->sweep_qelem = qelem_new(x, (method)hub_sweep_qfn);
    x->states_qelem = qelem_new(x, (method)param_hub_get_automation_states);
    x->blobapply_qelem = qelem_new(x, (method)param_hub_apply_pendingblob);
    systhread_mutex_new(&x->pendinglock, SYSTHREAD_MUTEX_RECURSIVE);
    x->curpending = &x->pending[0];
    object_register(_sym->s_nobox, symbol_unique(), x);
    x->owner = owner;
    if (owner)
        object_attach_byptr_register(x, owner, _sym->s_nobox);
    // Both pointers are set only when the interface's "plugcontext" is 1. Otherwise plugdevice
    // stays null and the device work tested on it is skipped: the blob report, the automation
    // states and the delayed swap.
    void *plugif = nullptr;
    if (owner && object_obex_lookup(owner, VEK_SYM("##pluginterface##"), &plugif) == VEK_ERR_NONE &&
        object_valid(plugif) && object_attr_getlong(plugif, VEK_SYM("plugcontext")) == 1) {
        x->plugif = (object *)plugif;
        void *device = nullptr;
        if (object_obex_lookup(owner, VEK_SYM("##plugdevice##"), &device) == VEK_ERR_NONE && object_valid(device))
            x->plugdevice = (object *)device;
    }
    // The table must exist by now for the hub to hear of new names, which is why
    // parameter_get_hub_for_patcher makes the name tables before it creates the hub.
    if (_hashtab *table = param_hub_nametable(param_object_patcher_to_hashtab_name(owner)))
        object_attach_byptr(x, table);
    // During loading the sweep is not queued here; the owner's "loadbang_start" notice sets it off
    // instead.
    if (!jpatcher_loading_eventcontext())
        qelem_set(x->sweep_qelem);
    return x;
}

void param_hub_free(t_param_hub *x)
{
    // Comes first, while both sets still list their parameters. They hold a plain pointer to the
    // hub and are not attached to it, so nothing else would clear it.
    release_params(x);
    if (x->window)
        object_free(x->window);
    param_banks_free(x);
    if (x->owner)
        object_detach_byptr(x, x->owner);
    /* a set gathered and not yet swapped lists the current set's parameters again */
    char freed = x->ownerfreed;
    // With the flag down, freeing the set that is not current leaves its parameters alone. The
    // flag then returns for the current set, whose free_set frees each parameter once if the owner
    // has gone. That set is detached first, so those frees do not send notices back to a hub being
    // torn down.
    x->ownerfreed = 0;
    for (t_param_hub_data &d : x->data)
        if (&d != x->curdata)
            free_set(x, &d);
    x->ownerfreed = freed;
    if (x->curdata) {
        detach_set(x, x->curdata);
        free_set(x, x->curdata);
    }
    // The pointers are exchanged atomically because other threads read them: a reader sees either
    // the old cache or null, and the delete works on a value no longer reachable through the hub.
    for (param_restorecache **c : {&x->restorecache, &x->inrestore})
        delete __atomic_exchange_n(c, nullptr, __ATOMIC_ACQ_REL);
    if (_hashtab *held = __atomic_exchange_n(&x->deletionlog, nullptr, __ATOMIC_ACQ_REL))
        object_free(held);
    if (x->savedparams)
        object_free(x->savedparams);
    // The queued functions take this hub as their argument, so they are cancelled before the lock
    // and the buffers below are released.
    for (qelem **q :
         {&x->blobchanged_qelem, &x->valuechanged_qelem, &x->pending_qelem, &x->sweep_qelem, &x->states_qelem,
          &x->blobapply_qelem})
        if (*q) {
            qelem_free(*q);
            *q = nullptr;
        }
    systhread_mutex_lock(x->pendinglock);
    for (t_param_hub_pending &pd : x->pending)
        free_pending(pd);
    if (x->pendingblob)
        object_free(x->pendingblob);
    x->pendingblob = nullptr;
    systhread_mutex_unlock(x->pendinglock);
    systhread_mutex_free(x->pendinglock);
    sysmem_freeptr(x->enumnames);
    sysmem_freeptr(x->enumicons);
    sysmem_freeptr(x->blobout);
    sysmem_freeptr(x->blobcopy);
    object_unregister(x);
}

struct messagedecl {
    method fn;
    const char *name;
};

} // namespace

VEK_BEGIN_C

namespace {

long hub_keeps_values(t_param_hub *x) { return x->savedparams || x->bogus_listed; }
t_uint32 hub_devicestate(t_param_hub *x) { return x->devicestate; }

// The functions the parameter core calls without linking to the hub. The entries are matched by
// position, so their order has to follow the fields of param_hub_calls.
const param_hub_calls kHubCalls = {
    parameter_get_hub_for_patcher, param_hub_getscheduler, param_hub_inrestore,
    hub_keeps_values, hub_devicestate, param_hub_bogus_listed,
    param_hub_update_values_for_param, param_object_set_automation_value,
};

} // namespace

void param_hub_set_map_calls(const param_hub_map_calls *calls) { s_map_calls = calls; }

const param_hub_map_calls *param_hub_get_map_calls(void) { return s_map_calls; }

void param_hub_set_snapshot_devalidate(void (*devalidate)(void *owner)) { s_devalidate_snapshot = devalidate; }

// Does nothing from the second call on. The class pointer and the call table are set last, so the
// rest of the program reaches the class only when its messages are complete.
void param_hub_init(void)
{
    if (param_hub_class)
        return;
    vekclass *c = class_new("param_hub", (method)param_hub_new, (method)param_hub_free, sizeof(t_param_hub),
                            nullptr, ATOM_CANT, 0);
    const messagedecl messages[] = {
        {(method)param_hub_notify, "notify"},
        {(method)hub_gather, "gather"},
        {(method)hub_swap, "swap"},
        {(method)hub_substitute, "substitute_curdata"},
        {(method)hub_logdeletions, "logdeletions"},
        {(method)hub_prunedeletions, "prunedeletions"},
        {(method)hub_bogusify, "bogusify"},
        {(method)hub_quicksetup, "quicksetup"},
        {(method)hub_getscheduler, "getscheduler"},
        {(method)hub_getowner, "getowner"},
        {(method)hub_hasparameters, "hasparameters"},
        {(method)hub_has_gathered, "has_gathered"},
        {(method)hub_enablemapping, "enablemapping"},
        {(method)hub_api_getparamcount, "api_getparamcount"},
        {(method)hub_api_getparamnames, "api_getparamnames"},
        {(method)hub_api_verify_paramname, "api_verify_paramname"},
        {(method)hub_api_box_fromparamname, "api_box_fromparamname"},
        {(method)hub_api_getinfo, "api_getinfo"},
        {(method)hub_automappingindexexists, "automappingindexexists"},
        {(method)hub_beginrestore, "beginrestore"},
        {(method)hub_endrestore, "endrestore"},
    };
    for (const messagedecl &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    param_hub_persist_addmethods(c);
    param_hub_host_addmethods(c);
    param_hub_restore_addmethods(c);
    param_banks_addmethods(c);
    // The attribute reads the field directly at its offset as a char, so the field's type in
    // t_param_hub and the type named here have to change together.
    class_addattr(c, attr_offset_new("floatprecision", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_param_hub, floatprecision)));
    class_extensions_run(&param_hub_extensions, c); /* the windows' methods ("show_window") join the class here */
    class_register(_sym->s_nobox, c);
    param_hub_class = c;
    param_object_set_hub_calls(&kHubCalls);
}

// Returns the patcher's hub, whether or not create is set, and makes one only when create is
// nonzero. A stored pointer that is no longer a valid object counts as missing. The patcher is
// attached to the new hub and so hears its notices.
t_param_hub *parameter_get_hub_for_patcher(void *patcher, long create)
{
    if (!patcher || !param_hub_class)
        return nullptr;
    void *hub = nullptr;
    if (object_obex_lookup(patcher, s_ps->_parameter_hub, &hub) == VEK_ERR_NONE && hub && object_valid(hub))
        return (t_param_hub *)hub;
    if (!create)
        return nullptr;
    param_nametables_make(patcher);
    auto *made = (t_param_hub *)object_new(_sym->s_nobox, s_ps->param_hub, patcher);
    if (!made)
        return nullptr;
    object_obex_store(patcher, s_ps->_parameter_hub, made);
    object_attach_byptr_register(patcher, made, _sym->s_nobox);
    return made;
}

void *param_hub_getscheduler(t_param_hub *x)
{
    if (!x)
        return nullptr;
    if (object_class(x) != param_hub_class)   /* another kind of object answers its own message */
        return object_method(x, VEK_SYM("getscheduler"));
    return x->owner ? scheduler_fromobject(x->owner) : nullptr;
}

void param_hub_sort(t_param_hub *x)
{
    if (x->curdata && x->curdata->params)
        linklist_sort(x->curdata->params, sorts_before);
}

// Removes deleted parameters: the named one, or all of them when the name is null or empty.
// Parameters in states other than 2 and 3 are left in place even when named.
void param_hub_prunename(t_param_hub *x, symbol *name)
{
    _hashtab *table = x->owner ? param_hub_nametable(param_object_patcher_to_hashtab_name(x->owner)) : nullptr;
    if (!table)
        return;
    // The names are copied out first, because the loop deletes entries from the table they come
    // from.
    std::vector<symbol *> names;
    if (name && name->name[0]) {
        names.push_back(name);
    } else {
        long n = 0;
        symbol **keys = nullptr;
        if (hashtab_getkeys(table, &n, &keys) == VEK_ERR_NONE) {
            names.assign(keys, keys + n);
            sysmem_freeptr(keys);
        }
    }
    for (symbol *key : names) {
        void *held = nullptr;
        if (hashtab_lookup(table, key, &held) != VEK_ERR_NONE || !param_object_is(held))
            continue;
        auto *p = (t_param_object *)held;
        if (p->parameter_bogus != 2 && p->parameter_bogus != 3)
            continue;
        // Deleting the table entry comes last, so the parameter is still there for the listeners
        // that param_remove reaches. By then the set, the index table and the pending lists have
        // already let go of it.
        object_detach_byptr(x, p);
        drop_member(x, p);
        announce(x, s_ps->param_remove, p);
        hashtab_delete(table, key);
    }
}

// Builds a fresh set in whichever of the two slots is not current and leaves the current one in
// service. Nothing changes for lookups until param_hub_swap_data, though the pending buffers and
// gather positions are renewed here. A set gathered earlier and never swapped in is discarded.
void param_hub_gather(t_param_hub *x, long keeporder)
{
    param_hub_prunename(x, nullptr);
    t_param_hub_data *target = x->curdata == &x->data[0] ? &x->data[1] : &x->data[0];
    free_set(x, target);
    target->params = new_list();
    target->keeporder = keeporder ? 1 : 0;
    _hashtab *table = x->owner ? param_hub_nametable(param_object_patcher_to_hashtab_name(x->owner)) : nullptr;
    long n = 0;
    symbol **keys = nullptr;
    if (table && hashtab_getkeys(table, &n, &keys) != VEK_ERR_NONE)
        n = 0;
    /* the tables are made for the names there are, so they need not grow */
    target->members = new_members(n);
    target->listed = new_members(n);
    std::vector<t_param_object *> params;
    if (keys) {
        params.reserve((size_t)n);
        for (long i = 0; i < n; i++) {
            void *held = nullptr;
            if (hashtab_lookup(table, keys[i], &held) == VEK_ERR_NONE && param_object_is(held))
                params.push_back((t_param_object *)held);
        }
        sysmem_freeptr(keys);
    }
    sort_params(params);
    for (t_param_object *p : params)
        linklist_append(target->params, p);
    t_atom_long count = 0, position = 0;
    for (t_param_object *p : params) {
        // The position is the place in the sorted list and also the slot in the pending buffers.
        // It covers every parameter, while count takes only automatable ones: five parameters with
        // one blob and one invisible get positions 0 to 4 and a count of 3.
        p->gather_position = position++;
        members_put(target, p);
        if (!automatable(p))
            continue;
        // With kept order, a parameter directly in the owner patcher that has no index yet stays
        // without one. Those in other patchers are still counted. param_hub_swap_data repeats this
        // condition, and the two must agree for the table to have the right size.
        if (keeporder && p->parameter_index == -1 && object_get_patcher(p->owner) == x->owner)
            continue;
        count++;
    }
    target->param_count = count;

    t_param_hub_pending fresh[2];
    for (t_param_hub_pending &pd : fresh) {
        pd.count = 0;
        pd.capacity = (t_atom_ulong)params.size();
        pd.entries = pd.capacity ? (t_param_hub_pending_entry *)sysmem_newptrclear(
                                       (long)(pd.capacity * sizeof(t_param_hub_pending_entry)))
                                 : nullptr;
        if (!pd.entries)
            pd.capacity = 0;
    }
    t_param_hub_pending old[2];
    // The new buffers are allocated before the lock and the old ones freed after it, so other
    // threads wait only for the exchange. Entries still pending in the old buffers go with them.
    systhread_mutex_lock(x->pendinglock);
    for (int i = 0; i < 2; i++) {
        old[i] = x->pending[i];
        x->pending[i] = fresh[i];
    }
    x->curpending = &x->pending[0];
    systhread_mutex_unlock(x->pendinglock);
    for (t_param_hub_pending &pd : old)
        free_pending(pd);

    t_param_hub_data *cur = x->curdata;
    gather_kind(x, target, s_ps->_remote_hash, target->remotes, target->remote_count, keeporder,
                cur ? cur->remotes : nullptr, cur ? cur->remote_count : 0);
    gather_kind(x, target, s_ps->_modulate_hash, target->modulators, target->modulator_count, keeporder,
                cur ? cur->modulators : nullptr, cur ? cur->modulator_count : 0);

    // Set to 0 even without file parameters, to mark the set as gathered. The table and the list
    // are made only when there is one, and gather_would_repeat counts on the table being null
    // otherwise. The list follows the table's key order, not the sorted order.
    target->fileref_count = 0;
    for (t_param_object *p : params)
        if (p->parameter_type == PARAM_TYPE_FILE && p->parameter_bogus == 0) {
            if (!target->filerefs) {
                target->filerefs = hashtab_new(0);
                hashtab_flags(target->filerefs, HASHTAB_FLAG_REFERENCE | HASHTAB_FLAG_SILENT);
            }
            hashtab_storeflags(target->filerefs, p->parameter_longname, p,
                               HASHTAB_FLAG_REFERENCE | HASHTAB_FLAG_SILENT);
            target->fileref_count++;
        }
    if (target->filerefs) {
        target->fileref_list = new_list();
        long n = 0;
        symbol **keys = nullptr;
        if (hashtab_getkeys(target->filerefs, &n, &keys) == VEK_ERR_NONE) {
            for (long i = 0; i < n; i++) {
                void *p = nullptr;
                if (hashtab_lookup(target->filerefs, keys[i], &p) == VEK_ERR_NONE)
                    linklist_append(target->fileref_list, p);
            }
            sysmem_freeptr(keys);
        }
    }
}

void param_hub_swap_data(t_param_hub *x)
{
    t_param_hub_data *target = x->curdata == &x->data[0] ? &x->data[1] : &x->data[0];
    // free_set clears the list of the set it retires, so without a new gather a second swap finds
    // nothing here and keeps the current set.
    if (!target->params)
        return;
    /* one registered between the gather and now comes along, after the others */
    if (x->curdata)
        for (t_param_object *p : members_of(x->curdata->params))
            if (!is_listed(target, p)) {
                // The position lies past the pending buffers made by the gather. After 12 gathered
                // parameters a latecomer gets 12 while the slots end at 11, so pending_forget
                // finds no entry for it.
                p->gather_position = (t_atom_long)linklist_getsize(target->params);
                linklist_append(target->params, p);
                members_put(target, p);
            }
    std::vector<t_param_object *> params = members_of(target->params);
    if (target->param_count > 0)
        target->index_table = (t_param_object **)sysmem_newptrclear(
            (long)(target->param_count * (t_atom_long)sizeof(t_param_object *)));
    // If the table could not be allocated, the count drops to 0 so that no loop walks a null
    // table. A count that was already 0 is kept.
    if (!target->index_table)
        target->param_count = target->param_count > 0 ? 0 : target->param_count;
    /* every parameter is visited: one outside the table never keeps an old index */
    t_atom_long handed = 0;
    char bogus = 0;
    for (t_param_object *p : params) {
        if (p->parameter_bogus >= 2)
            bogus = 1;
        // The same condition as in the gather. Since parameters may have joined or changed state
        // in between, handed is also held below the table's size, and whatever exceeds it gets -1.
        // With a count of 3, A, B (invisible), C and D get 0, -1, 1 and 2.
        bool counted = automatable(p) &&
                       !(target->keeporder && p->parameter_index == -1 && object_get_patcher(p->owner) == x->owner);
        if (counted && handed < target->param_count) {
            target->index_table[handed] = p;
            set_index(p, handed++);
        } else {
            set_index(p, -1);
        }
    }
    t_param_hub_data *old = x->curdata;
    /* a parameter in both sets stays attached */
    t_param_hub_data *kept = old && old->attached && !target->attached ? old : nullptr;
    // Runs while the old set is still current. Passing the target spares the shared parameters a
    // detach and the matching attach below; when nothing is kept, the old set lets go of all its
    // parameters.
    if (old)
        detach_set(x, old, kept ? target : nullptr);
    x->curdata = target;
    x->bogus_listed = bogus;
    if (!target->attached) {
        for (t_param_object *p : params)
            if (!(kept && is_listed(kept, p)))
                object_attach_byptr(x, p);
        for (t_atom_long i = 0; i < target->remote_count; i++) {
            object_attach_byptr(x, target->remotes[i]);
            object_method(target->remotes[i], VEK_SYM("index"), (void *)(t_ptr_int)i);
        }
        for (t_atom_long i = 0; i < target->modulator_count; i++) {
            object_attach_byptr(x, target->modulators[i]);
            object_method(target->modulators[i], VEK_SYM("index"), (void *)(t_ptr_int)i);
        }
        target->attached = 1;
    }
    if (old) {
        char freed = x->ownerfreed;
        x->ownerfreed = 0; /* the parameters moved to the new set */
        free_set(x, old);
        x->ownerfreed = freed;
    }
    if (x->plugdevice)
        qelem_set(x->states_qelem);
}

// Raises the flag without looking for a bogus parameter. It is worked out afresh from the members
// at the next swap or regather, which is where it can fall back to 0.
void param_hub_bogus_listed(t_param_hub *x)
{
    if (x)
        x->bogus_listed = 1;
}

namespace {

/* Scratch of the check below, kept from call to call on each thread: the
 * set's members, a mark for each, and the pairs of names found to sort
 * strictly by their text at each place (symbols live as long as the
 * program and keep their text, so a pair once found stays so). */
struct repeat_scratch {
    std::vector<t_param_object *> params;
    std::vector<char> seen;
    std::vector<std::pair<symbol *, symbol *>> ascending;

    /* compare_params(p, q) < 0, the names' text compared once for each pair at a place */
    bool before(size_t at, const t_param_object *p, const t_param_object *q)
    {
        // The orders are compared on each call because they can change. The remembered pairs speak
        // only of the names, and they are entered only when the orders are equal, so the stored
        // answer holds whatever the orders become.
        if (p->parameter_order != q->parameter_order)
            return p->parameter_order < q->parameter_order;
        std::pair<symbol *, symbol *> names{p->parameter_longname, q->parameter_longname};
        if (at < ascending.size() && ascending[at] == names)
            return true;
        if (compare_params(p, q) >= 0)
            return false;
        if (at >= ascending.size())
            ascending.resize(at + 1);
        ascending[at] = names;
        return true;
    }
};

/* Whether a gather without kept order would make the current set again:
 * the name table holds exactly its parameters, none to be pruned (so a
 * prune would do nothing), they sort strictly in its
 * order, its index table holds the automatable ones and no other has an
 * index, its files are its file parameters, and there are no remotes or
 * modulators (their swap tells each its index). When it would, *bogus
 * tells whether any member is listed as bogus. */
bool gather_would_repeat(t_param_hub *x, char *bogus)
{
    t_param_hub_data *cur = x->curdata;
    if (!cur || !cur->attached || cur->keeporder || cur->param_count < 0 || cur->remote_count > 0 ||
        cur->modulator_count > 0 || !cur->members || (cur->param_count > 0 && !cur->index_table))
        return false;
    // The set has no remotes or modulators at this point, but a table with entries means a gather
    // might find some, so the shortcut is refused.
    for (symbol *key : {s_ps->_remote_hash, s_ps->_modulate_hash}) {
        void *table = nullptr;
        if (x->owner && object_obex_lookup(x->owner, key, &table) == VEK_ERR_NONE && table &&
            hashtab_getsize((_hashtab *)table) > 0)
            return false;
    }
    // The vectors keep their capacity between calls, so a repeated check need not allocate for a
    // set of the same size.
    static thread_local repeat_scratch scratch;
    std::vector<t_param_object *> &params = scratch.params;
    params.resize(cur->params ? (size_t)linklist_getsize(cur->params) : 0);
    if (!params.empty())
        params.resize((size_t)linklist_makearray(cur->params, (void **)params.data(), (long)params.size()));
    scratch.seen.assign(params.size(), 0);
    /* each walk marks the parameters found at their place under their own name */
    struct walk {
        const std::vector<t_param_object *> &params;
        std::vector<char> &seen;
        size_t found = 0;
        bool same = true;
    } w{params, scratch.seen};
    auto mark = [](_hashtab_entry *e, void *arg) {
        auto *w = (walk *)arg;
        if (!w->same || !param_object_is(e->value))
            return;
        auto *p = (t_param_object *)e->value;
        t_atom_long at = p->gather_position;
        // The stored position is only a hint: it counts when it lies in range, that place holds
        // this parameter and the place was not marked before. The first mismatch ends the
        // comparison for the remaining entries. A parameter due for pruning also fails, so the
        // skipped prune would have had nothing to do.
        w->same = p->parameter_bogus != 2 && p->parameter_bogus != 3 &&
                  at >= 0 && (size_t)at < w->params.size() && w->params[(size_t)at] == p && !w->seen[(size_t)at];
        if (w->same) {
            w->seen[(size_t)at] = 1;
            w->found++;
        }
    };
    if (_hashtab *table = x->owner ? param_hub_nametable(param_object_patcher_to_hashtab_name(x->owner)) : nullptr)
        hashtab_funall(table, mark, &w);
    // Each hit marks a different place, so as many hits as members means the table and the list
    // hold the same parameters. With 40 listed and 41 in the table, the extra one matches no place
    // and same turns false.
    if (!w.same || w.found != params.size())
        return false;
    /* the set's own table holds each under its name (entries for others are let be) */
    auto listed_under = [](_hashtab_entry *e, void *arg) {
        auto *w = (walk *)arg;
        auto *p = (t_param_object *)e->value;
        t_atom_long at = param_object_is(p) ? p->gather_position : -1;
        if (at >= 0 && (size_t)at < w->params.size() && w->params[(size_t)at] == p &&
            e->key == p->parameter_longname && w->seen[(size_t)at] == 1) {
            // Moving the mark from 1 to 2 lets each parameter count once, and found runs back down
            // to 0 when all of them are entered under their present names.
            w->seen[(size_t)at] = 2;
            w->found--;
        }
    };
    hashtab_funall(cur->members, listed_under, &w);
    if (w.found != 0)
        return false;
    t_atom_long counted = 0, files = 0;
    char any_bogus = 0;
    for (size_t i = 0; i < params.size(); i++) {
        t_param_object *p = params[i];
        // Neighbours must be strictly ascending. For a tie, the result of a gather would depend on
        // the order of the table's keys, so it is not treated as repeatable.
        if (i + 1 < params.size() && !scratch.before(i, p, params[i + 1]))
            return false;
        if (automatable(p)) {
            // counted is the index a swap would hand to this parameter, so the table slot and the
            // parameter's own field must both match it. A slot emptied by drop_member fails here
            // and leads to a real gather.
            if (counted >= cur->param_count || cur->index_table[counted] != p || p->parameter_index != counted)
                return false;
            counted++;
        } else if (p->parameter_index != -1) {
            return false;
        }
        if (p->parameter_type == PARAM_TYPE_FILE && p->parameter_bogus == 0) {
            void *file = nullptr;
            if (!cur->filerefs || hashtab_lookup(cur->filerefs, p->parameter_longname, &file) != VEK_ERR_NONE ||
                file != p)
                return false;
            files++;
        }
        if (p->parameter_bogus >= 2)
            any_bogus = 1;
    }
    // Catches what the loop cannot see: index slots or files left over beyond those found, and a
    // file table that a gather without files would not have made.
    if (counted != cur->param_count || files != cur->fileref_count || (files == 0 && cur->filerefs))
        return false;
    *bogus = any_bogus;
    return true;
}

} // namespace

void param_hub_regather(t_param_hub *x)
{
    char bogus = 0;
    if (!gather_would_repeat(x, &bogus)) {   /* the gather prunes first */
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
        return;
    }
    // The two effects of a swap that are still due when the set itself stays: the bogus flag and,
    // with a device, the queued automation states.
    x->bogus_listed = bogus;
    if (x->plugdevice)
        qelem_set(x->states_qelem);
}

void param_hub_gather_if_needed(t_param_hub *x)
{
    // A count of -1 covers the set made by current() for early registrations, which has parameters
    // but no indices.
    if (!x->curdata || x->curdata->param_count == -1) {
        param_hub_gather(x, 0);
        param_hub_swap_data(x);
    }
}

// -1 stands for an unknown name, for blob and file parameters, and for a parameter that holds no
// index, so a caller cannot tell these apart.
long param_hub_get_param_index(t_param_hub *x, symbol *longname)
{
    if (!x || !x->curdata || !x->curdata->members)
        return -1;
    void *held = nullptr;
    if (hashtab_lookup(x->curdata->members, longname, &held) != VEK_ERR_NONE || !param_object_is(held))
        return -1;
    auto *p = (t_param_object *)held;
    if (p->parameter_type == PARAM_TYPE_BLOB || p->parameter_type == PARAM_TYPE_FILE)
        return -1;
    return (long)p->parameter_index;
}

// Searches the index table, so only parameters with an index are found, and null slots are passed
// over. object_parameter_get_param_object goes by the name table instead and also returns
// parameters without an index. *out is null when nothing matches.
void param_hub_getnamedparameter(t_param_hub *x, symbol *longname, t_param_object **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x || !x->curdata)
        return;
    for (t_atom_long i = 0; i < x->curdata->param_count; i++)
        if (t_param_object *p = x->curdata->index_table ? x->curdata->index_table[i] : nullptr)
            if (p->parameter_longname == longname) {
                *out = p;
                return;
            }
}

t_param_object *object_parameter_get_param_object(void *o, symbol *longname)
{
    t_param_hub *x = object_parameter_get_hub(o);
    void *held = nullptr;
    if (!x || !x->curdata || !x->curdata->members ||
        hashtab_lookup(x->curdata->members, longname, &held) != VEK_ERR_NONE)
        return nullptr;
    return param_object_is(held) ? (t_param_object *)held : nullptr;
}

long object_parameter_is_parameter(void *o)
{
    return object_parameter_enabled(o) && object_parameter_get(o) ? 1 : 0;
}

/* Host threads ask while the main thread opens and closes restores: the
 * pointers are written atomically, the cache before the applying one. */
long param_hub_inrestore(t_param_hub *x) { return x && __atomic_load_n(&x->inrestore, __ATOMIC_ACQUIRE) ? 1 : 0; }
// Also 1 while only restorecache is set, when param_hub_inrestore still answers 0. param_changed
// asks this wider question so that blob values written by a restore are not reported to the device
// as changes.
long param_hub_restoreopen(t_param_hub *x)
{
    return x && (__atomic_load_n(&x->restorecache, __ATOMIC_ACQUIRE) ||
                 __atomic_load_n(&x->inrestore, __ATOMIC_ACQUIRE))
               ? 1
               : 0;
}

VEK_END_C
