/* The snapshot list object, its containers and the messages it gives its
 * owner (see snapshotlist.h). */
#include "parameters/snapshot/snapshotlist.h"
#include "parameters/core/paramobject.h"
#include "parameters/hub/hubfollowers.h"
#include "parameters/hub/paramhub.h"
#include "parameters/snapshot/snapshotfile.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dicttext.h"
#include "kernel/eventcontext.h"
#include "kernel/files/fileusage.h"
#include "kernel/files/itemname.h"
#include "kernel/files/path.h"
#include "kernel/time/clock.h"
#include "kernel/time/defer.h"
#include "kernel/vek.h"
#include "patcher/accessors.h"
#include "patcher/controller/snapshotedits.h"
#include "patcher/jpatcher.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Keeps one owner object's snapshots as an ordered vector of container dictionaries, each pairing
// a session "ID" with a "snapshot" dictionary, and answers the messages the owner gains for them.
// Patcher messages are deferred, find the list through the owner's obex, then act on it directly
// or, inside the owner's edit context, through the patcher controller. Changes end in a
// notification from the owner. Snapshots lying in files are merged in lazily: a search runs when
// something asks for fresh data and the last result was marked stale. Setup must store the list in
// the obex before the owner's attributes are used, since they look it up there.
struct _snapshotlist {
    object ob;
    object *owner;
    symbol *listname;
    symbol *originclass;
    std::vector<_dictionary *> *containers;   /* owned */
    std::map<symbol *, symbol *> *fileids;    /* file id -> name, null or the duplicate marker */
    // Index into containers, or -1 when the owner's state is no stored snapshot. It can be set
    // from outside without a range check, so read the container through at(), which answers null
    // for a bad index.
    t_atom_long current;
    long typecount;
    symbol **types;
    // Guards valuecache and valuecache_valid only; the containers are not covered by it.
    systhread_mutex valuelock;
    char valuecache_valid;
    _dictionary *valuecache;
    char snapshotvalid;
    char autosave;
    // Set while restore() runs, so that a restore started by applying a payload is cancelled, and
    // value changes made by the restore do not mark the parent patcher's snapshot as outdated.
    char restoring;
    object *dblistener;
    // 1 means the last file search still counts and a refresh returns at once. Setting it to 0 is
    // enough to make the next refresh search again.
    char filesnapshots_current;
    _clock *rescanclock;
    // Set during a file search; it silences changed() and stops a nested search while containers
    // are being added and removed.
    char updating;
    long rescans;
};

namespace {

vekclass *s_list;

symbol *empty() { return gensym(""); }
// A stand-alone symbol that clean_up() stores in fileids in place of a name, to say that a
// container has already claimed that file id. Symbols are compared by pointer, so the spelling
// only has to differ from real names.
symbol *marker() { return gensym("##DUPLICATEXXDETECTOR##"); }

// The dictionary found is still owned by its parent: do not free it, and do not use it after the
// parent is freed. A null parent or a missing key gives null, so calls can be chained without
// checks between them.
_dictionary *subdictionary(_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == VEK_ERR_NONE ? (_dictionary *)o : nullptr;
}

// Null when there is no owner, no list or the stored pointer is no longer a valid object. The
// message handlers rely on this and do nothing, or answer a default, when it is null.
t_snapshotlist *list_of(void *owner)
{
    void *l = nullptr;
    return owner && object_obex_lookup(owner, gensym("snapshotlist"), &l) == VEK_ERR_NONE && object_valid(l)
               ? (t_snapshotlist *)l
               : nullptr;
}

long count(t_snapshotlist *x) { return (long)x->containers->size(); }

// Answers null outside 0 to count - 1, so the -1 of position_of() can be passed straight in.
_dictionary *at(t_snapshotlist *x, long i)
{
    return i >= 0 && i < count(x) ? (*x->containers)[(size_t)i] : nullptr;
}

_dictionary *snapshot_of(_dictionary *c) { return subdictionary(c, "snapshot"); }

symbol *id_of(_dictionary *c)
{
    symbol *s = nullptr;
    return c && dictionary_getsym(c, gensym("ID"), &s) == VEK_ERR_NONE && s ? s : empty();
}

// Containers are addressed by id wherever the order may have changed in between. An empty id is
// never matched, so a container that lacks an "ID" cannot be found this way.
long position_of(t_snapshotlist *x, symbol *id)
{
    for (long i = 0; id && id->name[0] && i < count(x); i++)
        if (id_of(at(x, i)) == id)
            return i;
    return -1;
}

// While a search is updating the list this stays silent, so that watchers do not read a
// half-merged list. rescan() sends nothing afterwards either; telling the watchers is left to its
// callers.
void changed(t_snapshotlist *x)
{
    if (!x->updating)
        object_notify_watchers(x->owner, gensym("snapshotlistchanged"), nullptr);
}

/* A new container holding the snapshot (taken over). */
_dictionary *new_container(_dictionary *snapshot)
{
    _dictionary *c = dictionary_new();
    // The id is made anew for each container and is not saved: snapshotlist_appendtodictionary()
    // writes the inner snapshots only, so a list that is loaded again has other ids.
    dictionary_appendsym(c, gensym("ID"), symbol_unique());
    dictionary_appenddictionary(c, gensym("snapshot"), (object *)snapshot);
    return c;
}

/* A clone of a container with its bookkeeping: the file id known, "embed" normalised. */
_dictionary *adopt(t_snapshotlist *x, _dictionary *container)
{
    // The list keeps a clone, so the caller still owns the container it passed and has to free it.
    // The clone carries the same "ID", which lets later edits find it.
    _dictionary *c = dictionary_clone(container);
    if (_dictionary *s = snapshot_of(c)) {
        symbol *fileid = snapshot_getfileid(s);
        // An id already in the map keeps its value, which during a search may be the name just
        // found or the duplicate marker; overwriting it would lose that result.
        if (fileid->name[0] && !x->fileids->count(fileid))
            (*x->fileids)[fileid] = nullptr;
        dictionary_appendlong(s, gensym("embed"), snapshot_getembed(s) ? 1 : 0);
    }
    return c;
}

/* current follows the container that was current across a change of order. */
void follow_current(t_snapshotlist *x, symbol *currentid, bool wascurrent)
{
    // The current container itself is gone, so the first one takes its place. Otherwise the old
    // current is looked up by id: with current 3 and index 1 deleted, its container is now found
    // at 2 and current becomes 2.
    if (wascurrent) {
        x->current = 0;
        return;
    }
    long p = position_of(x, currentid);
    x->current = p >= 0 ? p : (count(x) > 0 ? 0 : x->current);
}

void insert_at(t_snapshotlist *x, _dictionary *container, long index, bool ensurefile)
{
    _dictionary *c = adopt(x, container);
    // An index outside the list means the end, so -1 appends. This does not move current; the
    // caller sets it where the new container is to become the current one.
    if (index < 0 || index > count(x))
        index = count(x);
    x->containers->insert(x->containers->begin() + index, c);
    if (ensurefile)
        if (_dictionary *s = snapshot_of(c))
            snapshot_ensurefilesnapshot(s, nullptr, nullptr);
    changed(x);
}

void append(t_snapshotlist *x, _dictionary *container, bool notify)
{
    x->containers->push_back(adopt(x, container));
    if (notify)
        changed(x);
}

void replace_at(t_snapshotlist *x, long index, _dictionary *container)
{
    if (index < 0 || index >= count(x))
        return;
    // The clone is made before the old container is freed, so the source may depend on the old
    // one. The slot then carries the new container's id, and the old id no longer finds it.
    _dictionary *c = adopt(x, container);
    object_free(at(x, index));
    (*x->containers)[(size_t)index] = c;
    changed(x);
}

void delete_at(t_snapshotlist *x, long index)
{
    _dictionary *c = at(x, index);
    if (!c)
        return;
    // The id of the current container has to be read before the erase, because the indexes behind
    // the deleted one shift down by one.
    symbol *currentid = id_of(at(x, (long)x->current));
    bool wascurrent = index == x->current;
    // The file id is forgotten with its container. If it stayed in the map, a later search would
    // take the file as known, note its name only and add no container for it.
    if (_dictionary *s = snapshot_of(c))
        x->fileids->erase(snapshot_getfileid(s));
    x->containers->erase(x->containers->begin() + index);
    object_free(c);
    follow_current(x, currentid, wascurrent);
    changed(x);
}

void delete_with_file(t_snapshotlist *x, symbol *id)
{
    long p = position_of(x, id);
    if (p < 0)
        return;
    // The file goes first, since its name and folder are read from the snapshot that delete_at()
    // frees. The container is removed even when the file was refused and stays on disk.
    if (_dictionary *s = snapshot_of(at(x, p)))
        snapshot_deletefile(s);
    delete_at(x, p);
}

// The target is the position after the container has been taken out. With A, B, C, moving A to 2
// leaves B, C and inserts at 2, giving B, C, A.
void move_to(t_snapshotlist *x, symbol *id, long to)
{
    long from = position_of(x, id);
    if (from < 0 || to < 0 || to > count(x))
        return;
    symbol *currentid = id_of(at(x, (long)x->current));
    _dictionary *c = at(x, from);
    x->containers->erase(x->containers->begin() + from);
    // The list is one shorter after the erase, so a target equal to the old count now lies past
    // the end. Moving A to 3 in A, B, C is cut to 2.
    if (to > count(x))
        to = count(x);
    x->containers->insert(x->containers->begin() + to, c);
    // current is an index, so it is looked up again by id and stays with the same container. When
    // no container was current, nothing is found and the value is left alone.
    long p = position_of(x, currentid);
    if (p >= 0)
        x->current = p;
    changed(x);
}

void rename(t_snapshotlist *x, symbol *id, symbol *name)
{
    _dictionary *s = snapshot_of(at(x, position_of(x, id)));
    if (!s)
        return;
    snapshot_setname(s, name);
    // The file is rewritten with the new name because a later search takes the name from the
    // file's metadata and clean_up() would set the old one again. A snapshot without a file
    // reference, or whose file is missing, is renamed in memory only.
    if (snapshot_filewriting_allowed() && dictionary_hasentry(s, gensym("fileref")) && snapshot_fileexists(s)) {
        if (t_snapshotwriter *w = snapshotwriter_fromsnapshot(s)) {
            snapshotwriter_writefilesnapshot(w);
            object_free(w);
        }
    }
    changed(x);
}

/* The payload of the snapshot at an index (new, the caller's); -1 without. */
t_vek_err payload_at(t_snapshotlist *x, long index, _dictionary **payload)
{
    *payload = nullptr;
    t_snapshotreader *r = snapshotreader_from_dictionary(snapshot_of(at(x, index)));
    t_vek_err err = VEK_ERR_GENERIC;
    // The 0 refuses snapshots that are themselves lists: a container holds one payload, and its
    // type has to be among those the owner was set up with.
    if (r && snapshotreader_fitstype(r, x->typecount, x->types, 0)) {
        snapshotreader_getpayload(r, payload);
        err = *payload ? VEK_ERR_NONE : VEK_ERR_GENERIC;
    }
    if (r)
        object_free(r);
    return err;
}

// Tells only that there is a snapshot dictionary at the index. Its payload may still turn out
// unreadable, which payload_at() reports.
bool container_full(t_snapshotlist *x, long index)
{
    _dictionary *c = at(x, index);
    return c && dictionary_getentrycount(c) > 0 && snapshot_of(c);
}

// With this flag set, "snapshotvalid" reads as 1 and writes to it are ignored; set_valid() then
// sends the attribute each time, since the stored field cannot tell whether anything changed.
bool vft() { return (vek_target_flags_get() & 8) != 0; }

/* A list already valid tells no one again. */
void set_valid(t_snapshotlist *x)
{
    if (!x->snapshotvalid || vft())
        object_attr_setchar(x->owner, gensym("snapshotvalid"), 1);
}

/* ---- file upkeep ---- */

void rescan(t_snapshotlist *x);

// Costs nothing while the last search is current. When a search does run it can add and delete
// containers, so take indexes, counts and container pointers after this call, not before it.
void request_refresh(t_snapshotlist *x) { rescan(x); }

// The owner fills in the search fields it cares about. One left null matches anything; the others
// must be the same symbol as in the snapshot.
bool suits_owner(t_snapshotlist *x, _dictionary *s)
{
    symbol *name = nullptr, *origin = nullptr, *type = nullptr, *subtype = nullptr;
    object_method(x->owner, gensym("getsearchdata"), &name, &origin, &type, &subtype);
    return (!origin || origin == snapshot_getorigin(s)) && (!type || type == snapshot_gettype(s)) &&
           (!name || name == snapshot_getname(s)) && (!subtype || subtype == snapshot_getsubtype(s));
}

// Merges one search hit. A known file id gets only its present name noted, for clean_up() to
// apply; an unknown one gets a new container with a file reference and no payload. Hits without a
// file id are dropped, as they could not be recognised in the next search.
void add_file_snapshot(t_snapshotlist *x, symbol *filename, symbol *folder, t_atom_long pos, _dictionary *meta)
{
    symbol *fileid = nullptr, *name = nullptr;
    if (dictionary_getsym(meta, gensym("snapshotfileid"), &fileid) != VEK_ERR_NONE || !fileid || !fileid->name[0])
        return;
    if (dictionary_getsym(meta, gensym("name"), &name) != VEK_ERR_NONE || !name)
        name = empty();
    auto known = x->fileids->find(fileid);
    if (known != x->fileids->end()) {
        known->second = name;
        return;
    }
    symbol *origin = nullptr, *type = nullptr, *subtype = nullptr;
    dictionary_getsym(meta, gensym("origin"), &origin);
    dictionary_getsym(meta, gensym("type"), &type);
    dictionary_getsym(meta, gensym("subtype"), &subtype);
    t_snapshotwriter *w = snapshotwriter_new(name, origin, type ? type->name : "", subtype ? subtype->name : "", 0, 0);
    if (!w)
        return;
    // The writer only serves to build a dictionary here and writes no file. pos is the entry's
    // index in a file holding a list, or -1 for a file holding a single snapshot.
    snapshotwriter_addfileref(w, filename, folder, pos);
    _dictionary *s = nullptr;
    snapshotwriter_buildtodictionary(w, &s);
    object_free(w);
    _dictionary *c = new_container(s);
    append(x, c, false);
    object_free(c);
    (*x->fileids)[fileid] = name;
}

// Settles each container against the search, using the map's value for its file id. A name means
// the file was found: the name is taken over and the id marked as claimed. The marker means an
// earlier container claimed it, so a file-only duplicate goes. Null means the search did not find
// it: a file-only snapshot stays only if its file exists and suits the owner.
void clean_up(t_snapshotlist *x)
{
    for (long i = 0; i < count(x);) {
        _dictionary *s = snapshot_of(at(x, i));
        symbol *fileid = s ? snapshot_getfileid(s) : empty();
        // A container without a file id has no file to be compared with, so the search never
        // touches it.
        if (!s || !fileid->name[0]) {
            i++;
            continue;
        }
        auto it = x->fileids->find(fileid);
        symbol *value = it != x->fileids->end() ? it->second : nullptr;
        /* a payload held in memory is never dropped for a missing file */
        bool embedded = snapshot_getembed(s) != 0 || dictionary_hasentry(s, gensym("snapshot")) ||
                        dictionary_hasentry(s, gensym("snapshotlist"));
        if (value && value != marker()) {
            snapshot_setname(s, value);
            (*x->fileids)[fileid] = marker();
        } else if (value == marker()) {
            if (!embedded) {
                // The index is not advanced after a deletion, because the next container has moved
                // into this position.
                delete_at(x, i);
                continue;
            }
        } else if (!embedded && (!snapshot_fileexists(s) || !suits_owner(x, s))) {
            delete_at(x, i);
            continue;
        } else {
            (*x->fileids)[fileid] = marker();
        }
        i++;
    }
    // Names and markers hold for one search only. Back at null, each id counts as known but not
    // yet seen when the next search starts.
    for (auto &entry : *x->fileids)
        entry.second = nullptr;
}

// Builds the text of one JSON member between percent signs: key "name" with value Drums gives
// %"name" : "Drums"%. The spaces around the colon are part of the pattern and have to agree with
// the stored metadata.
std::string pattern(const char *key, symbol *value)
{
    return std::string("%\"") + key + "\" : \"" + value->name + "\"%";
}

void rescan(t_snapshotlist *x)
{
    if (x->filesnapshots_current || x->updating)
        return;
    // Set before the owner is asked for its search data, so a request that comes back from the
    // owner during the search returns at the check above. It must be cleared on the way out, or
    // the list would never refresh or notify again.
    x->updating = 1;
    x->rescans++;
    symbol *name = nullptr, *origin = nullptr, *type = nullptr, *subtype = nullptr;
    object_method(x->owner, gensym("getsearchdata"), &name, &origin, &type, &subtype);
    std::vector<atom> meta;
    const struct {
        const char *key;
        symbol *value;
    } fields[] = {{"name", name}, {"origin", origin}, {"type", type}, {"subtype", subtype}};
    for (const auto &f : fields)
        if (f.value) {
            atom a;
            atom_setsym(&a, gensym(pattern(f.key, f.value).c_str()));
            meta.push_back(a);
        }
    // An owner that names no search field gets no search, but clean_up() still runs and checks the
    // file references already held.
    if (!meta.empty()) {
        _dictionary *query = dictionary_new();
        dictionary_appendatoms(query, gensym("_meta"), (long)meta.size(), meta.data());
        _dictionary *answer = dictionary_new();
        interface_vekdb_search(answer, query);
        long n = 0;
        atom *results = nullptr;
        if (dictionary_getatoms(answer, gensym("results"), &n, &results) == VEK_ERR_NONE) {
            for (long i = 0; i < n; i++) {
                if (!atomisdictionary(results + i))
                    continue;
                auto *r = (_dictionary *)results[i].a_w.w_obj;
                symbol *status = nullptr, *file = nullptr, *folder = nullptr;
                const char *text = nullptr;
                if (dictionary_getsym(r, gensym("_status"), &status) == VEK_ERR_NONE && status && status->name[0])
                    continue;
                dictionary_getsym(r, gensym("_filename"), &file);
                dictionary_getsym(r, gensym("_path"), &folder);
                if (dictionary_getstring(r, gensym("_meta"), &text) != VEK_ERR_NONE || !text)
                    continue;
                _dictionary *m = dictionary_fromjson(text);
                if (!m)
                    continue;
                long k = 0;
                atom *entries = nullptr;
                // A file's metadata describes either several snapshots, each passed on with its
                // index as position, or one snapshot, passed on with -1. The entries belong to m,
                // which is freed only after they have been merged.
                if (dictionary_hasentry(m, gensym("snapshotlist"))) {
                    if (dictionary_getatoms(m, gensym("snapshotlist"), &k, &entries) == VEK_ERR_NONE)
                        for (long e = 0; e < k; e++)
                            if (atomisdictionary(entries + e))
                                add_file_snapshot(x, file, folder, e, (_dictionary *)entries[e].a_w.w_obj);
                } else {
                    add_file_snapshot(x, file, folder, -1, m);
                }
                object_free(m);
            }
        }
        // The result atoms and the metadata texts were read from this dictionary, so it is freed
        // only after the loop.
        object_free(answer);
        object_free(query);
    }
    clean_up(x);
    x->updating = 0;
    x->filesnapshots_current = 1;
    // The search may have changed what the list holds, so the cached value is dropped and the next
    // snapshotlist_getvalueof() takes a new one.
    systhread_mutex_lock(x->valuelock);
    x->valuecache_valid = 0;
    systhread_mutex_unlock(x->valuelock);
}

void rescan_clock_fn(t_snapshotlist *x)
{
    // Only marks the search result as stale and tells the watchers. The search itself runs when
    // one of them, or another caller, next asks for fresh data.
    x->filesnapshots_current = 0;
    changed(x);
}

void start_rescan_clock(t_snapshotlist *x, symbol *, long, atom *)
{
    // A clock that is already running is left alone, so a burst of database updates ends in one
    // refresh, and later updates in the burst do not push it further back.
    if (!clock_isset_nolock(x->rescanclock))
        clock_delay(x->rescanclock, 1000);
}

void list_notify(t_snapshotlist *x, symbol *, symbol *msg, void *sender, void *)
{
    // A null sender is turned away first; with no listener attached it would otherwise equal the
    // null dblistener.
    if (!sender || sender != x->dblistener)
        return;
    if (msg == gensym("free")) {
        // The pointer is cleared along with the detach, so list_free() does not detach from a
        // listener that no longer exists.
        object_detach_byptr(x, x->dblistener);
        x->dblistener = nullptr;
    } else if (msg == gensym("update")) {
        defer(x, (method)start_rescan_clock, nullptr, 0, nullptr);
    }
}

/* ---- the snapshot-edit context and the controller ---- */

bool in_edit_context(object *owner)
{
    // The whole chain of open contexts is walked, so an edit of this owner is found even when
    // other contexts were opened inside it.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == SNAPSHOT_EDIT_CONTEXT_KIND && ec->variant == SNAPSHOT_EDIT_CONTEXT_VARIANT && ec->obj == owner)
            return true;
    return false;
}

_jpatchercontroller *owner_controller(object *owner)
{
    // An owner that is itself a patcher uses its own controller; another object uses that of the
    // patcher it lies in.
    _jpatcher *patcher = object_classname(owner) == VEK_SYM("jpatcher") ? (_jpatcher *)owner : object_get_patcher(owner);
    return patcher ? (_jpatchercontroller *)jpatcher_get_controller(patcher) : nullptr;
}

/* The controller when the owner's edit context is open and there is one. */
_jpatchercontroller *editing_controller(t_snapshotlist *x)
{
    return in_edit_context(x->owner) ? owner_controller(x->owner) : nullptr;
}

/* ---- taking, restoring, deleting ---- */

/* The writer's snapshot written to its file and wrapped in a new container; a failed write is reported. */
_dictionary *written_container(t_snapshotwriter *w)
{
    // A failed write does not stop the snapshot: the message is printed and the container is still
    // built and handed back. In a runtime build the writer reports success without writing.
    if (snapshotwriter_writefilesnapshot(w) != VEK_ERR_NONE)
        error("snapshot: could not write the file of %s, it is kept in the patcher", w->name->name);
    _dictionary *s = nullptr;
    snapshotwriter_buildtodictionary(w, &s);
    return new_container(s);
}

// Takes the owner's present state as a snapshot. The name comes from the argument, the file name,
// the snapshot at index or the owner, in that order, and the payload from the owner. The result is
// then added at index or put in place of the container there, through the controller if the owner
// is being edited. The stored snapshot becomes current when added; a replacement changes current
// only when it was negative.
void take(t_snapshotlist *x, long index, symbol *name, bool replace, char embed, symbol *filepath)
{
    char folder[2048], file[2048];
    folder[0] = file[0] = 0;
    bool haspath = filepath && filepath->name[0];
    if (haspath) {
        path_splitnames(filepath->name, folder, file);
        // When the split fills only the folder part, that part is taken as a bare file name and
        // the folder is left empty.
        if (folder[0] && !file[0]) {
            std::snprintf(file, sizeof file, "%s", folder);
            folder[0] = 0;
        }
    }
    // The owner may decline. Nothing has been allocated or changed up to here, so returning leaves
    // the list as it was.
    if (!object_method(x->owner, gensym("cansnapshot")))
        return;
    if (!name || path_blankname(name->name)) {
        if (file[0]) {
            // The name is the file name up to its last dot: "kick.veksnap" gives "kick" and
            // "a.b.veksnap" gives "a.b". A name whose only dot comes first, such as ".veksnap", is
            // kept whole.
            std::string base = file;
            size_t dot = base.rfind('.');
            name = gensym(dot != std::string::npos && dot > 0 ? base.substr(0, dot).c_str() : base.c_str());
        } else {
            name = snapshot_getname(snapshot_of(at(x, index)));
        }
        if (path_blankname(name->name))
            name = (symbol *)object_method(x->owner, gensym("snapshotname"));
    }
    symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    _dictionary *payload = nullptr;
    // The owner fills in these pointers and may leave some null. The payload it hands out belongs
    // to this function, which has to free it on each way out.
    object_method(x->owner, gensym("createsnapshotpayload"), &type, &subtype, &origin, &payload);
    t_snapshotwriter *w = snapshotwriter_new(name, origin, type ? type->name : "", subtype ? subtype->name : "",
                                             embed, 0);
    if (!w) {
        if (payload)
            object_free(payload);
        return;
    }
    snapshotwriter_addpayload(w, payload);   /* cloned: the writer copies */
    if (payload)
        object_free(payload);
    if (haspath) {
        // A chosen file holds this one snapshot, hence position -1. It also makes a new entry in
        // the list even if the caller asked to replace one.
        snapshotwriter_addfileref(w, gensym(file), gensym(folder), -1);
        replace = false;
    }
    _jpatchercontroller *controller = editing_controller(x);
    if (index < 0) {
        index = count(x);
        replace = false;
    }
    if (!replace || index >= count(x)) {
        // An added snapshot starts out as not embedded, whatever the argument said. A replacement
        // instead keeps the embed setting and file reference of the old snapshot, so the argument
        // counts only where the old container holds no snapshot dictionary.
        snapshotwriter_setembed(w, 0);
        _dictionary *c = written_container(w);
        if (controller)
            jpatchercontroller_addsnapshot(controller, x->owner, c, index);
        else
            insert_at(x, c, index, false);
        object_free(c);
        x->current = index;
    } else {
        _dictionary *old = at(x, index);
        // The old container is named by its id from here on, since the controller and the direct
        // path both look it up that way.
        symbol *oldid = id_of(old);
        if (_dictionary *s = snapshot_of(old)) {
            snapshotwriter_copyfileref(w, s);
            snapshotwriter_setembed(w, snapshot_getembed(s));
        }
        _dictionary *c = written_container(w);
        if (controller)
            jpatchercontroller_replacesnapshot(controller, x->owner, oldid, c);
        else
            replace_at(x, position_of(x, oldid), c);
        object_free(c);
    }
    // Reached with a negative current when a first container is overwritten by an autosave; the
    // list then has a current snapshot.
    if (x->current < 0)
        x->current = index;
    set_valid(x);
    if (haspath) {
        // The new file may be one the list has not seen in a search, so a search is forced now
        // instead of at the next database update.
        x->filesnapshots_current = 0;
        request_refresh(x);
        changed(x);
    }
    object_free(w);
}

/* [file path] [index] [name], each optional and recognised by type. */
void parse_take_args(long argc, atom *argv, symbol **path, long *index, bool *hasindex, symbol **name)
{
    // The arguments are told apart by type and order. "3 Drums" gives index 3 and the name Drums,
    // while a single "Drums" is read as the file path, because a leading symbol is taken as such.
    // Outputs without an argument keep the caller's defaults.
    long i = 0;
    if (i < argc && argv[i].a_type == ATOM_SYM)
        *path = argv[i++].a_w.w_sym;
    if (i < argc && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT)) {
        *index = (long)atom_getlong(argv + i++);
        *hasindex = true;
    }
    if (i < argc && argv[i].a_type == ATOM_SYM)
        *name = argv[i].a_w.w_sym;
}

void do_snapshot(object *owner, symbol *, long argc, atom *argv)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return;
    symbol *path = nullptr, *name = nullptr;
    // Without an index the current snapshot is overwritten. An index at or past the end adds one
    // instead, and a current of -1 reaches take() as it is, which appends too.
    long index = (long)x->current;
    bool hasindex = false;
    parse_take_args(argc, argv, &path, &index, &hasindex, &name);
    bool replace = true;
    if (index >= count(x)) {
        index = count(x);
        replace = false;
    }
    take(x, index, name, replace, 0, path);
    changed(x);
}

void do_addsnapshot(object *owner, symbol *, long argc, atom *argv)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return;
    symbol *path = nullptr, *name = nullptr;
    long index = count(x);
    bool hasindex = false;
    parse_take_args(argc, argv, &path, &index, &hasindex, &name);
    // An index inside the list inserts there and shifts the later snapshots up; anything else goes
    // to the end.
    if (index > count(x) || index < 0)
        index = count(x);
    take(x, index, name, false, 0, path);
    changed(x);
}

bool load_reader(t_snapshotlist *x, t_snapshotreader *r, long index, long *result, _dictionary **momentary);

void tell_parameter_parent(t_snapshotlist *x)
{
    // A changed parameter owner also makes the snapshot of the patcher around it outdated. This
    // stays quiet during a restore, and restore() clears its flag before calling here so that the
    // parent is told once at the end.
    if (x->restoring || !object_parameter_is_parameter(x->owner))
        return;
    void *patcher = nullptr;
    if (object_obex_lookup(x->owner, gensym("#P"), &patcher) == VEK_ERR_NONE && patcher && patcher != x->owner)
        if (void *holder = jpatcher_get_hubholder((_jpatcher *)patcher))
            object_method(holder, gensym("devalidatesnapshot"));
}

void restore(t_snapshotlist *x, long argc, atom *argv)
{
    if (x->restoring) {
        object_warn(x->owner, "recursive snapshot restore - cancelled");
        return;
    }
    x->restoring = 1;
    long index = -1;
    long i = 0;
    if (i < argc && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT))
        index = (long)atom_getlong(argv + i++);
    if (i < argc && argv[i].a_type == ATOM_SYM && argv[i].a_w.w_sym->name[0]) {
        symbol *path = argv[i].a_w.w_sym;
        // A path is loaded into the list first, replacing the snapshot at index, appending one, or
        // replacing the whole list if the file holds a list. The index that load reports is then
        // restored like a stored snapshot.
        t_snapshotreader *r = snapshotreader_from_userpath(path, 0);
        long loaded = -1;
        bool ok = r && snapshotreader_fitstype(r, x->typecount, x->types, 1) && load_reader(x, r, index, &loaded, nullptr);
        if (r)
            object_free(r);
        if (!ok) {
            object_error(x->owner, "could not read snapshot: %s", path->name);
            // The flag has to be cleared on this early exit as well, or later restores would be
            // cancelled as recursive.
            x->restoring = 0;
            return;
        }
        x->current = loaded;
        index = loaded;
    }
    if (index < 0)
        index = (long)x->current;
    _dictionary *payload = nullptr;
    // When the payload cannot be read, nothing is applied and the list is neither marked valid nor
    // reported as changed.
    if (payload_at(x, index, &payload) == VEK_ERR_NONE && payload) {
        object_method(x->owner, gensym("applysnapshotpayload"), payload);
        object_free(payload);
        x->current = index;
        set_valid(x);
        changed(x);
    }
    // Cleared before the parent is told, because tell_parameter_parent() does nothing while it is
    // set.
    x->restoring = 0;
    tell_parameter_parent(x);
}

void do_restore(object *owner, symbol *, long argc, atom *argv)
{
    if (t_snapshotlist *x = list_of(owner))
        restore(x, argc, argv);
}

void delete_snapshot(t_snapshotlist *x, long index, long newcurrent, bool throughcontroller)
{
    _dictionary *c = at(x, index);
    if (!c)
        return;
    _jpatchercontroller *controller = throughcontroller ? owner_controller(x->owner) : nullptr;
    if (controller) {
        /* the payload in memory, so that undo can bring a file-only snapshot back */
        if (_dictionary *s = snapshot_of(c))
            snapshot_setembed(s, 2);
        jpatchercontroller_deletesnapshot(controller, x->owner, id_of(c), index);
    } else {
        delete_with_file(x, id_of(c));
    }
    // Only a value above 0 overrides the choice delete_at() made, and it is cut to the last index:
    // with four snapshots left, 2 stays 2 and 7 becomes 3.
    if (newcurrent > 0)
        x->current = newcurrent < count(x) - 1 ? newcurrent : count(x) - 1;
}

void do_deletesnapshot(object *owner, symbol *, long argc, atom *argv)
{
    t_snapshotlist *x = list_of(owner);
    // The index has to be an integer atom; a float or a missing argument is ignored, so no
    // snapshot is deleted by default.
    if (!x || argc < 1 || argv[0].a_type != ATOM_LONG)
        return;
    long newcurrent = argc > 1 && argv[1].a_type == ATOM_LONG ? (long)argv[1].a_w.w_long : -1;
    delete_snapshot(x, (long)argv[0].a_w.w_long, newcurrent, in_edit_context(owner));
}

/* ---- loading, export and import ---- */

bool load_reader(t_snapshotlist *x, t_snapshotreader *r, long index, long *result, _dictionary **momentary)
{
    // A list replaces all containers. They are emptied from the back and their file ids forgotten,
    // but their files stay on disk. A single snapshot replaces the one at index, or is appended
    // when index is out of range.
    if (snapshotreader_haslist(r)) {
        _dictionary *list = r->list;
        while (count(x) > 0) {
            _dictionary *c = x->containers->back();
            x->containers->pop_back();
            if (_dictionary *s = snapshot_of(c))
                x->fileids->erase(snapshot_getfileid(s));
            object_free(c);
        }
        long n = 0;
        atom *entries = nullptr;
        if (dictionary_getatoms(list, gensym("entries"), &n, &entries) == VEK_ERR_NONE)
            for (long i = 0; i < n; i++) {
                auto *entry = atomisdictionary(entries + i) ? (_dictionary *)entries[i].a_w.w_obj : nullptr;
                // The reader is made only to check the entry, and a null one means that the entry
                // is no usable snapshot. Such an entry is reported and skipped, so one bad entry
                // does not cost the rest of the list.
                t_snapshotreader *check = entry ? snapshotreader_from_dictionary(entry) : nullptr;
                if (!check) {
                    symbol *name = entry ? snapshot_getname(entry) : gensym("");
                    object_error(x->owner, "snapshot %ld (%s) lacks a key and is left out", i, name->name);
                    continue;
                }
                object_free(check);
                // The entry belongs to the reader's dictionary, so it is cloned before the new
                // container takes it over. append() clones once more, which is why this container
                // is freed right after.
                _dictionary *c = new_container(dictionary_clone(entry));
                append(x, c, false);
                object_free(c);
            }
        t_atom_long current = 0;
        dictionary_getdeflong(list, gensym("current_snapshot"), &current, 0);
        *result = (long)current;
        // Only a caller that passes momentary gets the unsaved state stored beside the list, as a
        // clone it has to free.
        if (momentary)
            if (_dictionary *m = subdictionary(list, "momentary_snapshot"))
                *momentary = dictionary_clone(m);
        changed(x);
        return true;
    }
    // With neither a payload nor a file to read one from, there is nothing worth storing. The list
    // is left untouched and the caller reports it.
    if (!snapshotreader_haspayload(r) && !r->filename->name[0])
        return false;
    _dictionary *c = new_container(dictionary_clone(r->dictionary));
    if (index < 0 || index >= count(x)) {
        append(x, c, true);
        *result = count(x) - 1;
    } else {
        replace_at(x, index, c);
        *result = index;
    }
    object_free(c);
    return true;
}

void do_exportsnapshot(object *owner, symbol *, long argc, atom *argv)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return;
    // Without an integer index this stays -1, which finds no snapshot and ends in the error below.
    long index = argc > 0 && argv[0].a_type == ATOM_LONG ? (long)argv[0].a_w.w_long : -1;
    _dictionary *s = snapshot_of(at(x, index));
    if (!s) {
        object_error(owner, "No valid snapshot position given.");
        return;
    }
    symbol *path = argc > 1 && argv[1].a_type == ATOM_SYM ? argv[1].a_w.w_sym : nullptr;
    t_snapshotwriter *w = snapshotwriter_fromsnapshot(s);
    if (!w)
        return;
    char file[512];
    file[0] = 0;
    short folder = 0;
    // When no target file results, the export ends without a message and without writing.
    if (snapshot_userpathtofilename(path, snapshot_getname(s), file, &folder) == 0 && file[0]) {
        char foldername[2048];
        foldername[0] = 0;
        path_toabsolutesystempath(folder, "", foldername);
        // The chosen target is set on the writer, and the list is given no notice of it: exporting
        // leaves the order and the current snapshot as they are.
        snapshotwriter_addfileref(w, gensym(file), gensym(foldername), -1);
        /* the user chose this file: a new one, or one the user means to replace */
        if (snapshotwriter_writeto(w, w->filename->name, folder) != VEK_ERR_NONE)
            object_error(owner, "could not export snapshot to %s", file);
    }
    object_free(w);
}

void do_importsnapshot(object *owner, symbol *, long argc, atom *argv)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return;
    long i = 0, index = -1;
    if (i < argc && argv[i].a_type == ATOM_LONG)
        index = (long)argv[i++].a_w.w_long;
    symbol *path = i < argc && argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym : nullptr;
    t_snapshotreader *r = snapshotreader_from_userpath(path, 1);
    bool ok = false;
    if (r && snapshotreader_fitstype(r, x->typecount, x->types, 1)) {
        symbol *fileid = snapshotreader_getfileid(r);
        // Without an index, a file that is already in the list updates its own entry instead of
        // adding a second one. If several entries share the file id, the last one is replaced.
        if (index == -1 && fileid->name[0])
            for (long k = 0; k < count(x); k++)
                if (snapshot_getfileid(snapshot_of(at(x, k))) == fileid)
                    index = k;
        long loaded = -1;
        ok = load_reader(x, r, index, &loaded, nullptr);
    }
    if (r)
        object_free(r);
    // With no path given and no reader made, nothing is printed.
    if (!ok) {
        if (path && path->name[0])
            object_error(owner, "could not read snapshot: %s", path->name);
        else if (r)
            object_error(owner, "could not read snapshot");
    }
}

/* The messages patchers send are deferred to the main thread. */
void *defer_snapshot(object *o, symbol *s, long argc, atom *argv)
{
    return defer(o, (method)do_snapshot, s, argc, argv);
}
void *defer_addsnapshot(object *o, symbol *s, long argc, atom *argv)
{
    return defer(o, (method)do_addsnapshot, s, argc, argv);
}
void *defer_restore(object *o, symbol *s, long argc, atom *argv) { return defer(o, (method)do_restore, s, argc, argv); }
void *defer_deletesnapshot(object *o, symbol *s, long argc, atom *argv)
{
    return defer(o, (method)do_deletesnapshot, s, argc, argv);
}
void *defer_exportsnapshot(object *o, symbol *s, long argc, atom *argv)
{
    return defer(o, (method)do_exportsnapshot, s, argc, argv);
}
void *defer_importsnapshot(object *o, symbol *s, long argc, atom *argv)
{
    return defer(o, (method)do_importsnapshot, s, argc, argv);
}

void m_setsnapshotname(object *owner, long index, symbol *name)
{
    t_snapshotlist *x = list_of(owner);
    _dictionary *c = x ? at(x, index) : nullptr;
    if (!c)
        return;
    // The controller is given the old name as well as the new one, and the container's id instead
    // of its index. Outside an edit context the list is changed directly.
    if (_jpatchercontroller *controller = editing_controller(x))
        jpatchercontroller_namesnapshot(controller, owner, id_of(c), snapshot_getname(snapshot_of(c)),
                                                  name ? name : empty());
    else
        rename(x, id_of(c), name ? name : empty());
}

void m_movesnapshot(object *owner, long from, long to)
{
    t_snapshotlist *x = list_of(owner);
    // to may equal the count, meaning the end, while from must be an existing index. A move onto
    // the same position is dropped without a notification.
    if (!x || from < 0 || from == to || to < 0 || from >= count(x) || to > count(x))
        return;
    if (_jpatchercontroller *controller = editing_controller(x))
        jpatchercontroller_movesnapshot(controller, owner, id_of(at(x, from)), to);
    else
        move_to(x, id_of(at(x, from)), to);
}

void m_setembedsnapshot(object *owner, long index, long flag)
{
    t_snapshotlist *x = list_of(owner);
    _dictionary *s = x ? snapshot_of(at(x, index)) : nullptr;
    if (!s)
        return;
    // The message's flag and the mode run opposite ways: a nonzero flag gives mode 0, embed, and 0
    // gives mode 1, file only.
    if (snapshot_setembed(s, flag ? 0 : 1) != VEK_ERR_NONE)
        object_error(owner, "could not change how snapshot %s is stored", snapshot_getname(s)->name);
    changed(x);
}

/* ---- private messages of the owner ---- */

void *m_setcurrentsnapshot(object *owner, long index)
{
    if (t_snapshotlist *x = list_of(owner))
        x->current = index;
    return nullptr;
}

void *m_getcurrentsnapshot(object *owner)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return (void *)(t_ptr_int)-1;
    request_refresh(x);
    // Numbers are returned inside the method's pointer result, here and in the getters below, so
    // callers cast back to an integer. Without a list the answer is -1, the same as for no current
    // snapshot.
    return (void *)(t_ptr_int)x->current;
}

void *m_getnumsnapshots(object *owner)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return nullptr;
    request_refresh(x);
    return (void *)(t_ptr_int)count(x);
}

void *m_restoreenabled(object *owner)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return nullptr;
    request_refresh(x);
    return (void *)(t_ptr_int)(container_full(x, (long)x->current) ? 1 : 0);
}

void *m_getsnapshotname(object *owner, long index)
{
    t_snapshotlist *x = list_of(owner);
    if (!x)
        return empty();
    request_refresh(x);
    // Read after the refresh, so index refers to the merged list. m_getembedsnapshot() and
    // m_getfileinfo() do not refresh and see the list as it stands.
    _dictionary *s = snapshot_of(at(x, index));
    return s ? snapshot_getname(s) : empty();
}

void *m_getembedsnapshot(object *owner, long index)
{
    t_snapshotlist *x = list_of(owner);
    _dictionary *s = x ? snapshot_of(at(x, index)) : nullptr;
    return (void *)(t_ptr_int)(s ? snapshot_getembed(s) : 0);
}

void *m_getfileinfo(object *owner, long index, symbol **filename, short *path)
{
    t_snapshotlist *x = list_of(owner);
    _dictionary *s = x ? snapshot_of(at(x, index)) : nullptr;
    return (void *)(t_ptr_int)(s ? snapshot_getfilenameandvol(s, filename, path) : -1);
}

void apply_snapshot(t_snapshotlist *x, _dictionary *d)
{
    /* a single snapshot's payload is applied where it lies; a list, which
     * replaces the containers, is read from a copy */
    t_snapshotreader *r = snapshotreader_borrowing(d);
    if (r && snapshotreader_haslist(r)) {
        object_free(r);
        r = snapshotreader_from_dictionary(d);
    }
    if (r && snapshotreader_fitstype(r, x->typecount, x->types, 1)) {
        _dictionary *payload = nullptr;
        bool owned = true;
        if (snapshotreader_haslist(r)) {
            long current = 0;
            _dictionary *momentary = nullptr;
            load_reader(x, r, -1, &current, &momentary);
            x->current = current;
            if (momentary) {
                t_snapshotreader *m = snapshotreader_from_dictionary(momentary);
                if (m)
                    snapshotreader_getpayload(m, &payload);
                if (m)
                    object_free(m);
                object_free(momentary);
                // The momentary state is applied rather than one of the entries, so no stored
                // snapshot is current.
                x->current = -1;
            } else {
                payload_at(x, (long)x->current, &payload);
            }
        } else {
            // A payload lying in the dictionary is used in place and must not be freed here.
            // Without one the reader is asked for it, and what it returns belongs to this
            // function.
            owned = !r->payload;
            if (owned)
                snapshotreader_getpayload(r, &payload);
            else
                payload = r->payload;
            x->current = -1;
        }
        if (payload) {
            object_method(x->owner, gensym("applysnapshotpayload"), payload);
            if (owned)
                object_free(payload);
        }
    }
    // Freed only after the payload has been applied.
    if (r)
        object_free(r);
    set_valid(x);
    changed(x);
}

void *m_applysnapshot(object *owner, _dictionary *d)
{
    if (t_snapshotlist *x = list_of(owner))
        apply_snapshot(x, d);
    return nullptr;
}

void *m_snapshotlist(object *owner) { return list_of(owner); }

bool has_name(object *owner, symbol *name)
{
    // Asks by message instead of reading the containers, which also refreshes the list from its
    // files first. Names are interned symbols, so comparing pointers is enough.
    long n = (long)(t_ptr_int)object_method(owner, gensym("getnumsnapshots"));
    for (long i = 0; i < n; i++)
        if ((symbol *)object_method(owner, gensym("getsnapshotname"), (void *)(t_ptr_int)i) == name)
            return true;
    return false;
}

void *m_proposename(object *owner, long index)
{
    symbol *base = nullptr;
    // A negative index asks for a new snapshot's name: the owner's own suggestion is used as it is
    // when free. For an existing index the name is taken as a base and comes back with a number
    // added.
    if (index < 0) {
        base = (symbol *)object_method(owner, gensym("snapshotname"));
        if (base && base->name[0] && !has_name(owner, base))
            return base;
    } else {
        base = (symbol *)object_method(owner, gensym("getsnapshotname"), (void *)(t_ptr_int)index);
    }
    if (!base || !base->name[0])
        return empty();
    std::string stem = base->name;
    long start = 1;
    /* a trailing "[n]" counts on from n */
    size_t open = stem.rfind('[');
    // Splits "Drums[3]" into the stem "Drums" and the number 3. The size check needs at least one
    // character between the brackets: "Drums[]" has size 6 and its bracket at 4, so 6 < 6 fails
    // and the whole text stays the stem.
    if (!stem.empty() && stem.back() == ']' && open != std::string::npos && open + 2 < stem.size()) {
        std::string inner = stem.substr(open + 1, stem.size() - open - 2);
        char *end = nullptr;
        long v = std::strtol(inner.c_str(), &end, 10);
        // The digit test keeps out signs and leading spaces, which strtol would accept, and the
        // end test keeps out trailing letters. "Drums[3b]" is therefore not counted on but becomes
        // "Drums[3b][1]".
        if (std::isdigit((unsigned char)inner[0]) && end && !*end) {
            start = v;
            stem.erase(open);
        }
    }
    // Counting begins at the number found, so "Drums[3]" that is taken is tried again and leads to
    // "Drums[4]". A plain "Drums" leads to "Drums[1]". The first free candidate ends the loop.
    for (long n = start;; n++) {
        symbol *candidate = gensym((stem + "[" + std::to_string(n) + "]").c_str());
        if (!has_name(owner, candidate))
            return candidate;
    }
}

void *m_updatefilesnapshots(object *owner)
{
    if (t_snapshotlist *x = list_of(owner))
        request_refresh(x);
    return nullptr;
}

void *m_devalidatesnapshot(object *owner)
{
    snapshotlist_devalidate_snapshot(list_of(owner));
    return nullptr;
}

void *m_snapshotserialize(object *owner, _dictionary **out)
{
    t_snapshotlist *x = list_of(owner);
    if (!x || !out)
        return (void *)(t_ptr_int)-1;
    *out = nullptr;
    request_refresh(x);
    std::vector<atom> entries;
    bool ok = true;
    for (long i = 0; i < count(x) && ok; i++) {
        _dictionary *payload = nullptr;
        // It is all or nothing: one snapshot whose payload cannot be read fails the whole call
        // with -1 and leaves the output null. An empty list succeeds with an empty "snapshots".
        ok = payload_at(x, i, &payload) == VEK_ERR_NONE;
        if (!ok)
            break;
        _dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("name"), snapshot_getname(snapshot_of(at(x, i))));
        dictionary_appenddictionary(e, gensym("payload"), (object *)payload);
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    if (!ok) {
        // Each entry has taken over its payload, so freeing the entries frees the payloads too.
        for (atom &a : entries)
            object_free(a.a_w.w_obj);
        return (void *)(t_ptr_int)-1;
    }
    _dictionary *d = dictionary_new();
    dictionary_appendatoms(d, gensym("snapshots"), (long)entries.size(), entries.data());
    *out = d;
    return nullptr;
}

/* ---- the owner's attributes ---- */

t_vek_err autosave_get(object *owner, void *, long *ac, atom **av)
{
    t_snapshotlist *x = list_of(owner);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, x ? x->autosave : 0);
    *ac = 1;
    return VEK_ERR_NONE;
}

t_vek_err autosave_set(object *owner, void *, long ac, atom *av)
{
    if (t_snapshotlist *x = list_of(owner))
        if (ac > 0)
            x->autosave = atom_getlong(av) ? 1 : 0;
    return VEK_ERR_NONE;
}

t_vek_err valid_get(object *owner, void *, long *ac, atom **av)
{
    t_snapshotlist *x = list_of(owner);
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // An owner without a list counts as valid, so nothing waits for a snapshot that cannot be
    // taken.
    atom_setlong(*av, vft() ? 1 : (x ? x->snapshotvalid : 1));
    *ac = 1;
    return VEK_ERR_NONE;
}

t_vek_err valid_set(object *owner, void *, long ac, atom *av)
{
    t_snapshotlist *x = list_of(owner);
    if (x && ac > 0 && !vft())
        x->snapshotvalid = atom_getlong(av) ? 1 : 0;
    return VEK_ERR_NONE;
}

void setting(object *owner, const char *attr, const char *name, const char *value)
{
    atom a;
    atom_setsym(&a, gensym(value));
    object_attr_attr_setvalueof(owner, gensym(attr), gensym(name), 1, &a);
}

void setting(object *owner, const char *attr, const char *name, long value)
{
    atom a;
    atom_setlong(&a, value);
    object_attr_attr_setvalueof(owner, gensym(attr), gensym(name), 1, &a);
}

/* Everything added here carries "snapshot" 1: it belongs to the snapshot feature. */
void add_owner_interface(object *owner)
{
    object_sticky(owner, gensym("sticky_attr"), gensym("snapshot"),
                  (object *)attribute_new_long("snapshot", gensym("long"), 0, 1));
    object_addattr(owner, attribute_new("autosave", gensym("char"), 0, (method)autosave_get, (method)autosave_set));
    object_addattr(owner,
                   attribute_new("snapshotvalid", gensym("char"), 0, (method)valid_get, (method)valid_set));
    // Ends the sticky attribute; without this, attributes added to the owner later would be marked
    // as part of the snapshot feature as well.
    object_sticky_clear(owner, gensym("sticky_attr"), gensym("snapshot"));
    setting(owner, "autosave", "category", "Snapshot");
    setting(owner, "autosave", "style", "onoff");
    setting(owner, "autosave", "label", "Autosave snapshot");
    setting(owner, "autosave", "documented", 1);
    setting(owner, "autosave", "default", 1);
    setting(owner, "autosave", "save", 1);
    setting(owner, "snapshotvalid", "default", 1);
    setting(owner, "snapshotvalid", "invisible", 1);
    object_sticky(owner, gensym("sticky_method"), gensym("snapshot"),
                  (object *)attribute_new_long("snapshot", gensym("long"), 0, 1));
    const struct {
        method fn;
        const char *name;
    } gimme[] = {{(method)defer_snapshot, "snapshot"},         {(method)defer_restore, "restore"},
                 {(method)defer_addsnapshot, "addsnapshot"},   {(method)defer_deletesnapshot, "deletesnapshot"},
                 {(method)defer_exportsnapshot, "exportsnapshot"}, {(method)defer_importsnapshot, "importsnapshot"}};
    for (const auto &m : gimme)
        object_addmethod(owner, m.fn, m.name, ATOM_GIMME, 0);
    object_addmethod(owner, (method)m_setsnapshotname, "setsnapshotname", ATOM_LONG, ATOM_SYM, 0);
    object_addmethod(owner, (method)m_movesnapshot, "movesnapshot", ATOM_LONG, ATOM_LONG, 0);
    object_addmethod(owner, (method)m_setembedsnapshot, "setembedsnapshot", ATOM_LONG, ATOM_LONG, 0);
    object_sticky_clear(owner, gensym("sticky_method"), gensym("snapshot"));
    const struct {
        method fn;
        const char *name;
    } privates[] = {
        {(method)m_setcurrentsnapshot, "setcurrentsnapshot"}, {(method)m_getcurrentsnapshot, "getcurrentsnapshot"},
        {(method)m_getnumsnapshots, "getnumsnapshots"},       {(method)m_restoreenabled, "restoreenabled"},
        {(method)m_getsnapshotname, "getsnapshotname"},       {(method)m_getembedsnapshot, "getembedsnapshot"},
        {(method)m_getfileinfo, "getfileinfo"},               {(method)m_applysnapshot, "applysnapshot"},
        {(method)m_snapshotlist, "snapshotlist"},             {(method)m_proposename, "proposename"},
        {(method)m_updatefilesnapshots, "updatefilesnapshots"}, {(method)m_devalidatesnapshot, "devalidatesnapshot"},
        {(method)m_snapshotserialize, "snapshotserialize"},
    };
    // Added after the sticky attribute was cleared, so these do not carry the "snapshot" mark.
    // They take plain C arguments such as indexes and pointers, which their handlers do not check
    // by atom type.
    for (const auto &m : privates)
        object_addmethod(owner, m.fn, m.name, ATOM_CANT, 0);
}

/* ---- the class's container methods ---- */

void *c_insertcontainer(t_snapshotlist *x, _dictionary *c, long index, long ensurefile)
{
    // These class methods change the list directly and never go through the controller, which
    // would otherwise be entered again from its own edit. A null container is ignored.
    if (c)
        insert_at(x, c, index, ensurefile != 0);
    return nullptr;
}
void *c_appendcontainer(t_snapshotlist *x, _dictionary *c, long notify)
{
    if (c)
        append(x, c, notify != 0);
    return nullptr;
}
void *c_deletecontainerandfile(t_snapshotlist *x, symbol *id)
{
    delete_with_file(x, id);
    return nullptr;
}
void *c_movecontainer(t_snapshotlist *x, symbol *id, long to)
{
    move_to(x, id, to);
    return nullptr;
}
void *c_namecontainer(t_snapshotlist *x, symbol *id, symbol *name)
{
    rename(x, id, name);
    return nullptr;
}
void *c_replacecontainer(t_snapshotlist *x, symbol *id, _dictionary *c)
{
    if (c)
        replace_at(x, position_of(x, id), c);
    return nullptr;
}
void *c_getcontainerbyid(t_snapshotlist *x, symbol *id) { return at(x, position_of(x, id)); }
void *c_getcontainerid(t_snapshotlist *, _dictionary *c) { return id_of(c); }
void *c_getcontainerposition(t_snapshotlist *x, symbol *id) { return (void *)(t_ptr_int)position_of(x, id); }
void *c_rewriteorigin(t_snapshotlist *x, symbol *origin)
{
    snapshotlist_rewriteorigin(x, origin);
    return nullptr;
}

void list_free(t_snapshotlist *x)
{
    t_snapshotlist *held = list_of(x->owner);
    // The owner's entry is removed only if it is this list, so freeing a list that is no longer
    // the stored one does not unhook its successor.
    if (held == x)
        object_obex_chuck(x->owner, gensym("snapshotlist"));
    if (x->dblistener)
        object_detach_byptr(x, x->dblistener);
    // Freed before the containers, so the clock's callback cannot run on a list that is being
    // taken apart.
    if (x->rescanclock)
        object_free(x->rescanclock);
    for (_dictionary *c : *x->containers)
        object_free(c);
    delete x->containers;
    delete x->fileids;
    systhread_mutex_lock(x->valuelock);
    if (x->valuecache)
        object_free(x->valuecache);
    x->valuecache = nullptr;
    systhread_mutex_unlock(x->valuelock);
    systhread_mutex_free(x->valuelock);
    sysmem_freeptr(x->types);
}

/* The hub's word that the user changed a value. */
void devalidate_owner(void *owner) { snapshotlist_devalidate_snapshot(list_of(owner)); }

void init_class()
{
    if (s_list)
        return;
    snapshotfile_initclasses();
    s_list = class_new("snapshotlist", nullptr, (method)list_free, sizeof(t_snapshotlist), nullptr, ATOM_CANT, 0);
    const struct {
        method fn;
        const char *name;
    } methods[] = {
        {(method)c_insertcontainer, "insertcontainer"},
        {(method)c_appendcontainer, "appendcontainer"},
        {(method)c_deletecontainerandfile, "deletecontainerandfile"},
        {(method)c_movecontainer, "movecontainer"},
        {(method)c_namecontainer, "namecontainer"},
        {(method)c_replacecontainer, "replacecontainer"},
        {(method)c_getcontainerbyid, "getcontainerbyid"},
        {(method)c_getcontainerid, "getcontainerid"},
        {(method)c_getcontainerposition, "getcontainerposition"},
        {(method)list_notify, "notify"},
        {(method)c_rewriteorigin, "rewriteorigin"},
    };
    for (const auto &m : methods)
        class_addmethod(s_list, m.fn, m.name, ATOM_CANT, 0);
    class_register(gensym("nobox"), s_list);
}

void snapshot_attribute(object *owner, _dictionary *saved, const char *key, char fallback, t_snapshotlist *x,
                        char t_snapshotlist::*field)
{
    // A saved value is set through the owner's attribute. If that fails, as with a missing key,
    // the fallback is written straight into the field.
    if (dictionary_getattribute(saved, gensym(key), gensym(key), owner) != VEK_ERR_NONE)
        x->*field = fallback;
}

} // namespace

VEK_BEGIN_C

void snapshotlist_initclass(void)
{
    init_class();
    // Lets the parameter hub mark the list as outdated when the user changes a value, without the
    // hub having to know this class.
    param_hub_set_snapshot_devalidate(devalidate_owner);
}

t_snapshotlist *snapshotlist_of(void *owner) { return list_of(owner); }

t_snapshotlist *snapshotlist_setup(object *owner, symbol *, symbol *, long typecount, symbol **types,
                                   _dictionary *saved, char autosavedefault)
{
    if (!owner)
        return nullptr;
    init_class();
    auto *x = (t_snapshotlist *)object_alloc(s_list);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->listname = gensym("snapshotlist");
    x->originclass = object_classname(owner);
    x->containers = new std::vector<_dictionary *>();
    x->fileids = new std::map<symbol *, symbol *>();
    x->current = -1;
    systhread_mutex_new(&x->valuelock, 0);
    x->snapshotvalid = 1;
    x->autosave = autosavedefault;
    x->types = (symbol **)sysmem_newptrclear((long)sizeof(symbol *) * (typecount > 0 ? typecount : 1));
    // "list" is left out of the accepted types, because lists are allowed or refused by a separate
    // argument where a reader is checked. x->typecount can therefore end up smaller than
    // typecount.
    for (long i = 0; i < typecount && types; i++)
        if (types[i] && types[i] != gensym("list"))
            x->types[x->typecount++] = types[i];
    if (object *listener = (object *)interface_vekdb_getlistener()) {
        x->dblistener = listener;
        object_attach_byptr_register(x, listener, gensym("nobox"));
    }
    x->rescanclock = clock_new(x, (method)rescan_clock_fn);
    // The callback notifies the owner's watchers, so the clock is made to run on the main thread.
    clock_set_mainthread(x->rescanclock, 1);
    // This has to come before the attributes are added and the saved values read: autosave_set()
    // and the other accessors find the list through this entry and would do nothing without it.
    object_obex_storeflags(owner, gensym("snapshotlist"), x, OBEX_STORE_REFERENCE);
    add_owner_interface(owner);
    if (saved) {
        if (dictionary_hasentry(saved, gensym("embedsnapshot")))
            dictionary_getattribute(saved, gensym("embedsnapshot"), gensym("embedsnapshot"), owner);
        snapshot_attribute(owner, saved, "autosave", autosavedefault, x, &t_snapshotlist::autosave);
        if (_dictionary *d = subdictionary(saved, "snapshot")) {
            t_snapshotreader *r = snapshotreader_from_dictionary(d);
            if (!r)
                object_error(owner, "the saved snapshot list (%s) lacks a key and is ignored", snapshot_getname(d)->name);
            long current = -1;
            // Lists are allowed here. If the saved data does not fit or cannot be loaded, the list
            // stays empty and current keeps its -1.
            if (r && snapshotreader_fitstype(r, x->typecount, x->types, 1) && load_reader(x, r, -1, &current, nullptr))
                x->current = current;
            if (r)
                object_free(r);
        }
    }
    return x;
}

long snapshotlist_will_restore(t_snapshotlist *x)
{
    if (!x || x->current < 0)
        return 0;
    // The refresh comes before the answer because it may drop the current container when its file
    // is gone.
    request_refresh(x);
    return container_full(x, (long)x->current) ? 1 : 0;
}

long snapshotlist_initial_restore(t_snapshotlist *x)
{
    if (!x)
        return 0;
    long restored = 0;
    if (x->current >= 0) {
        request_refresh(x);
        if (container_full(x, (long)x->current)) {
            restore(x, 0, nullptr);
            restored = 1;
        }
    }
    // Marks the search as stale whatever was restored, so the next caller that needs fresh data
    // searches the files again.
    x->filesnapshots_current = 0;
    return restored;
}

t_vek_err snapshotlist_momentary_snapshot(t_snapshotlist *x, _dictionary **out)
{
    if (!x || !out || !object_method(x->owner, gensym("cansnapshot")))
        return VEK_ERR_GENERIC;
    symbol *name = (symbol *)object_method(x->owner, gensym("snapshotname"));
    symbol *type = nullptr, *subtype = nullptr, *origin = nullptr;
    _dictionary *payload = nullptr;
    object_method(x->owner, gensym("createsnapshotpayload"), &type, &subtype, &origin, &payload);
    // The last 1 lets the writer take over the payload, which is why it is not freed after being
    // added. take() passes 0 there and frees its own. The caller owns the dictionary handed out;
    // nothing is added to the list or written to a file.
    t_snapshotwriter *w = snapshotwriter_new(name, origin, type ? type->name : "", subtype ? subtype->name : "", 1, 1);
    if (!w) {
        if (payload)
            object_free(payload);
        return VEK_ERR_GENERIC;
    }
    snapshotwriter_addpayload(w, payload);
    *out = snapshotwriter_extractdictionary(w);
    object_free(w);
    return VEK_ERR_NONE;
}

t_vek_err snapshotlist_devalidate_snapshot(t_snapshotlist *x)
{
    if (!x)
        return VEK_ERR_NONE;
    // With this flag the call goes on only for a class whose parameter info holds a nonzero value
    // here; for the others neither the parent nor the value cache is touched.
    if (vft()) {
        long ac = 0;
        atom *av = nullptr;
        bool noblob = class_parameter_getinfo(object_class(x->owner), 38, &ac, &av) == VEK_ERR_NONE && ac > 0 &&
                      atom_getlong(av) != 0;
        sysmem_freeptr(av);
        if (!noblob)
            return VEK_ERR_NONE;
    }
    if (x->snapshotvalid) {
        request_refresh(x);
        // With a current snapshot to be outdated, the change goes through the owner's attribute.
        // Without one only the field is cleared, quietly.
        if (container_full(x, (long)x->current))
            object_attr_setchar(x->owner, gensym("snapshotvalid"), 0);
        else
            x->snapshotvalid = 0;
    }
    // Told even if this list was already invalid, since the parent's snapshot may have been taken
    // again in the meantime.
    tell_parameter_parent(x);
    systhread_mutex_lock(x->valuelock);
    x->valuecache_valid = 0;
    systhread_mutex_unlock(x->valuelock);
    return VEK_ERR_NONE;
}

t_vek_err snapshotlist_appendtodictionary(t_snapshotlist *x, _dictionary *d)
{
    if (!x || !d)
        return VEK_ERR_GENERIC;
    dictionary_appendattribute(d, gensym("autosave"), gensym("autosave"), x->owner);
    bool saving = false;
    // An autosave is taken only if a save context is open somewhere in the chain, so other callers
    // of this function get the list without a new snapshot.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        saving |= ec->kind == EVENTCONTEXT_SAVETOHANDLE;
    if (x->autosave && saving) {
        request_refresh(x);
        // The autosave overwrites the current snapshot, or the first one when none is current. For
        // an empty list the index is -1, which makes take() append one.
        long index = x->current >= 0 ? (long)x->current : (count(x) > 0 ? 0 : -1);
        char embed = container_full(x, (long)x->current) ? 0 : 1;
        take(x, index, nullptr, true, embed, nullptr);
    }
    if (count(x) == 0)
        return VEK_ERR_NONE;
    _dictionary *list = dictionary_new();
    dictionary_appendlong(list, gensym("current_snapshot"), x->current);
    std::vector<atom> entries;
    for (_dictionary *c : *x->containers)
        if (_dictionary *s = snapshot_of(c)) {
            // The entries are clones of the inner snapshots, so the saved dictionary shares
            // nothing with the containers. Their session ids are left behind.
            atom a;
            atom_setobj(&a, dictionary_clone(s));
            entries.push_back(a);
        }
    dictionary_appendatoms(list, gensym("entries"), (long)entries.size(), entries.data());
    t_snapshotwriter *w = snapshotwriter_new(x->listname, x->originclass->name[0] ? x->originclass : x->listname,
                                             "list", "Undefined", 1, 0);
    _dictionary *payload = nullptr;
    // The current snapshot's payload is stored beside the list as well. If it cannot be read it is
    // simply left out, and the list is still saved.
    if (x->current >= 0 && payload_at(x, (long)x->current, &payload) == VEK_ERR_NONE && payload) {
        snapshotwriter_addpayload(w, payload);
        object_free(payload);
    }
    snapshotwriter_addlist(w, list);
    object_free(list);
    _dictionary *out = nullptr;
    snapshotwriter_buildtodictionary(w, &out);
    object_free(w);
    return dictionary_appenddictionary(d, gensym("snapshot"), (object *)out);
}

t_vek_err snapshotlist_getvalueof(t_snapshotlist *x, long *ac, atom **av)
{
    if (!x || !ac || !av)
        return VEK_ERR_NONE;
    _dictionary *result = nullptr;
    systhread_mutex_lock(x->valuelock);
    if (x->valuecache && x->valuecache_valid) {
        // The caller gets a clone, so what it does to its dictionary cannot alter the cache. The
        // cache serves until a devalidation or a file search clears its flag.
        result = dictionary_clone(x->valuecache);
    } else if (snapshotlist_momentary_snapshot(x, &result) == VEK_ERR_NONE && result) {
        if (x->valuecache)
            object_free(x->valuecache);
        x->valuecache = dictionary_clone(result);
        x->valuecache_valid = 1;
    }
    systhread_mutex_unlock(x->valuelock);
    char alloc = 0;
    if (result && atom_alloc(ac, av, &alloc) == VEK_ERR_NONE) {
        // From here the dictionary belongs to the caller through the atom. If the atom could not
        // be allocated, it is freed below instead.
        atom_setobj(*av, result);
        *ac = 1;
    } else if (result) {
        object_free(result);
    }
    return VEK_ERR_NONE;
}

t_vek_err snapshotlist_setvalueof(t_snapshotlist *x, long ac, atom *av)
{
    if (!x || ac < 1 || !av || !atomisdictionary(av))
        return VEK_ERR_NONE;
    auto *d = (_dictionary *)av->a_w.w_obj;
    // Applied before the cache is filled: values changed by the payload may devalidate the
    // snapshot and clear the cache flag, and the flag set below has to come last.
    apply_snapshot(x, d);
    systhread_mutex_lock(x->valuelock);
    if (x->valuecache)
        object_free(x->valuecache);
    x->valuecache = dictionary_clone(d);
    x->valuecache_valid = 1;
    systhread_mutex_unlock(x->valuelock);
    return VEK_ERR_NONE;
}

void snapshotlist_forceupdatefilesnapshots(t_snapshotlist *x)
{
    if (!x)
        return;
    x->filesnapshots_current = 0;
    request_refresh(x);
    changed(x);
}

void snapshotlist_fileusage(t_snapshotlist *x, void *handle)
{
    if (!x || !handle)
        return;
    for (_dictionary *c : *x->containers) {
        symbol *name = nullptr;
        short path = 0;
        if (_dictionary *s = snapshot_of(c))
            if (snapshot_getfilenameandvol(s, &name, &path) == 0)
                fileusage_addfile((binbuf *)handle, 0, name, path);
    }
}

void snapshotlist_rewriteorigin(t_snapshotlist *x, symbol *origin)
{
    if (!x || !origin)
        return;
    const char *prefix = "Untitled";
    bool rewrote = false;
    for (long i = 0; i < count(x); i++) {
        _dictionary *c = at(x, i);
        _dictionary *s = snapshot_of(c);
        // Snapshots that already have this origin are passed over, so running it twice with the
        // same origin writes nothing new the second time.
        if (!s || snapshot_getorigin(s) == origin)
            continue;
        bool untitled = std::strncmp(snapshot_getorigin(s)->name, prefix, std::strlen(prefix)) == 0;
        // A file-only snapshot whose file is missing has no payload to carry over and is left with
        // its old origin.
        if (!snapshot_getembed(s) && !snapshot_fileexists(s))
            continue;
        t_snapshotwriter *w = snapshotwriter_fromsnapshot(s);
        if (!w)
            continue;
        snapshotwriter_setorigin(w, origin);
        // An origin that starts with "Untitled" keeps its file name and folder. For another origin
        // both are reset, so the snapshot does not go on using the file that belongs to the old
        // origin.
        if (!untitled) {
            snapshotwriter_resetfilename(w);
            w->folder = empty();
        }
        if (snapshot_filewriting_allowed() && snapshotwriter_writefilesnapshot(w) != VEK_ERR_NONE)
            object_error(x->owner, "could not write the file of snapshot %s", snapshot_getname(s)->name);
        _dictionary *fresh = nullptr;
        snapshotwriter_buildtodictionary(w, &fresh);
        object_free(w);
        _dictionary *nc = new_container(fresh);
        // The replacement keeps the slot, so the loop index and current stay right, but the
        // container gets a new id and ids held from before no longer find it.
        replace_at(x, position_of(x, id_of(c)), nc);
        object_free(nc);
        rewrote = true;
    }
    if (rewrote)
        changed(x);
}

void snapshotlist_deleteallsnapshots(t_snapshotlist *x)
{
    while (x && count(x) > 0) {
        long before = count(x);
        delete_with_file(x, id_of(at(x, 0)));
        // Stops if nothing was removed, as with a container that has no id and so cannot be found
        // for deletion; the loop would otherwise never end.
        if (count(x) == before)
            break;
    }
}

long snapshotlist_count(t_snapshotlist *x) { return x ? count(x) : 0; }
// The container is still owned by the list and lasts only until it is replaced or deleted, which a
// refresh may do.
_dictionary *snapshotlist_container(t_snapshotlist *x, long index) { return x ? at(x, index) : nullptr; }
t_atom_long snapshotlist_current(t_snapshotlist *x) { return x ? x->current : -1; }
long snapshotlist_rescans(t_snapshotlist *x) { return x ? x->rescans : 0; }

VEK_END_C
