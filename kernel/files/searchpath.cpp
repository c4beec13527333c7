/* The folder lists, their building by scans and their pruning, the
 * file-name cache over the search list and its updates when a folder
 * changes, the search-path preference entries with "veksearchpaths.txt",
 * text preference files, and the kernel object's search-path messages.
 *
 * Lists are singly linked, appended at the tail, and hold a folder at most
 * once; a recursive build appends a folder before its subfolders, depth
 * first, and a folder reached twice stays under the first root that found
 * it. The search list and the cache change together: a node enters the
 * cache when appended and leaves it when removed. Everything here runs on
 * the main thread; the lists have no lock of their own. */
#include "kernel/files/files_internal.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/regularfile.h"

#include <cstring>
#include <set>

// The address of a list head tells which list is meant: forget_folder, pathlink_append and
// path_removefromlist compare it with &g_path_pathlist_search to decide whether the cache, the
// file database or the sync object must hear of a change. Passing a copy of the head would skip
// all of that.
VEK_BEGIN_C
t_pathlink *g_path_pathlist_search = nullptr;
t_pathlink *g_path_pathlist_support = nullptr;
t_pathlink *g_path_pathlist_help = nullptr;
t_pathlink *g_path_pathlist_startup = nullptr;
t_pathlink *g_path_pathlist_default = nullptr;
// Zero makes path_buildcache return without making a cache; one that already exists stays in use.
long g_vek_enablepathcache = 1;
VEK_END_C

namespace {

struct prefentry {
    symbol *name;
    symbol *label;
    long flags;
};

struct searchstate {
    object *cache = nullptr;
    // Owned here; its names take effect only while skipon is set as well.
    std::set<std::string> *skiptab = nullptr;
    bool skipon = false;
    // True while the preference file is read and while path_initprefs fills in its own entries. It
    // keeps those entries from being saved straight back and makes path_expandsearchnames hold
    // slots 1 to 4 free.
    bool reading = false;
    std::vector<prefentry> entries;   /* entry n at index n - 1 */
    // Whether the first block of entries has been made; see path_expandsearchnames.
    bool allocated = false;
    symbol *helpname = nullptr;
};

searchstate &ss()
{
    // Never deleted, so the state can still be used by code that runs while static objects are
    // being destroyed.
    static searchstate *s = new searchstate;
    return *s;
}


void *pathsync()
{
    void *o = VEK_SYM("##remotevekpathsync_instance##")->thing;
    return o && object_valid(o) ? o : nullptr;
}

/* A search-list folder leaves the cache and the file database. */
void forget_folder(t_pathlink **list, short path)
{
    // The cache and the database mirror the search list alone; the other lists need no clean-up
    // beyond the node itself.
    if (list != &g_path_pathlist_search)
        return;
    if (ss().cache)
        pathcache_fast_removefolder(ss().cache, path);
    if (path_hooks().vekdb_removefolder)
        path_hooks().vekdb_removefolder(path);
}

/* Removes every node the predicate picks; the walk goes on from the new
 * first node when the first one goes. */
template <typename Pred, typename Before> long remove_nodes(t_pathlink **list, Pred pick, Before before)
{
    long removed = 0;
    // at points to the link that leads to the current node. When B goes from A, B, C, the link in
    // A is set to C and at stays where it is, so C is looked at next. The callbacks must not
    // change this list during the walk, since at points into it.
    for (t_pathlink **at = list; *at;) {
        t_pathlink *n = *at;
        if (!pick(n)) {
            at = &n->next;
            continue;
        }
        // Runs while the node is still linked and readable; callers use it to collect ids or to
        // announce the removal.
        before(n);
        *at = n->next;
        // The id is copied because the node is freed before forget_folder needs it.
        short id = n->path;
        sysmem_freeptr(n);
        forget_folder(list, id);
        removed++;
    }
    return removed;
}

t_pathlink *new_node(short path, short root, short parent, short recursive)
{
    // Cleared memory leaves next null and mark 0. The node belongs to the caller until
    // pathlink_append accepts it.
    t_pathlink *n = (t_pathlink *)sysmem_newptrclear(sizeof(t_pathlink));
    if (n) {
        n->path = path;
        n->root = root;
        n->parent = parent;
        n->recursive = recursive;
    }
    return n;
}

t_pathlink *find_node(t_pathlink *list, short path)
{
    for (t_pathlink *n = list; n; n = n->next)
        if (n->path == path)
            return n;
    return nullptr;
}

void free_list(t_pathlink **list)
{
    // Nodes go through remove_nodes rather than being freed directly, so emptying the search list
    // also empties the cache and the database of its folders.
    remove_nodes(list, [](t_pathlink *) { return true; }, [](t_pathlink *) {});
}

bool skip_name(const char *name)
{
    searchstate &s = ss();
    // Names match exactly, letter case included.
    if (!s.skipon || !s.skiptab || !s.skiptab->count(name))
        return false;
    post("skipping %s\n", name);
    return true;
}

void skiptable_set(std::initializer_list<const char *> names)
{
    // Only fills the table; the caller switches it on through skipon.
    searchstate &s = ss();
    delete s.skiptab;
    s.skiptab = new std::set<std::string>(names.begin(), names.end());
}

void skiptable_free()
{
    searchstate &s = ss();
    s.skipon = false;
    delete s.skiptab;
    s.skiptab = nullptr;
}

/* The path object of a subfolder the listing x gave as ref. The listing
 * looked the entry up already: only one it took through an alias (its
 * reference is then the target's) is looked up again, to be followed as
 * pathobject_subfolder follows it. */
bool listed_subfolder(t_folderstate *x, const t_fileref *ref, const char *name, t_pathobject *sub)
{
    // A plain entry's path is the listed folder's path joined with the name. A path that differs
    // came through an alias, and one too long for a native buffer is also left to
    // pathobject_subfolder to judge.
    if (ref->ref.path != native_join(x->folder.ref.path, name) || ref->ref.path.size() >= VEK_PATH_MAX)
        return pathobject_subfolder(&x->folder, name, sub) == 0;
    *sub = t_pathobject();
    sub->ref = ref->ref;
    pathobject_native(sub);
    return true;
}

/* Depth-first scan of a folder's subfolders. */
void getsubdirectories(t_pathlink **list, short path, path_eachdo_fn fn, short root)
{
    t_folderstate *x = folderstate_open(path, 0, true);
    if (!x)
        return;
    t_fileref *ref = nullptr;
    // Each reference handed out by the listing belongs to this loop, hence the delete on every
    // round, skipped entries included.
    while (path_foldernextfileref(x, &ref)) {
        const char *name = ref->name ? ref->name->name : "";
        // Packages are folders on disk but count as single items, so they are not entered.
        bool folder = (ref->flags & FILEREF_FOLDER) && !(ref->flags & FILEREF_PACKAGE);
        t_pathobject sub;
        // The name tests come first because they cost no disk access.
        if (folder && !path_folder_filtered_by_name(name) && !skip_name(name) &&
            listed_subfolder(x, ref, name, &sub)) {
            t_pathobject copy = sub;
            // fn decides whether the scan goes deeper. pathlink_add returns 0 for a folder already
            // listed, which stops the descent there and so also ends a cycle of linked folders.
            if (fn(list, &copy, root, path)) {
                // fn may have left an id in its copy; otherwise one is made here, and a folder
                // that gets none is not entered.
                short id = copy.id ? copy.id : pathobject_genpath_dir(&copy);
                if (id)
                    getsubdirectories(list, id, fn, root);
            }
        }
        delete ref;
    }
    folderstate_free(x);
}

std::string conformed(const char *name)
{
    char out[VEK_PATH_MAX];
    // A name that can't be converted is kept as it was given.
    if (path_nameconform(name, out, PATH_STYLE_VEK, PATH_TYPE_IGNORE) != 0)
        return name;
    return out;
}

void ensure_entries(long count)
{
    searchstate &s = ss();
    // The table only grows here, so entry numbers already given out stay valid.
    while ((long)s.entries.size() < count)
        s.entries.push_back({VEK_SYM("<none>"), VEK_SYM("<none>"), 0});
}

/* Entry numbers run up to the folder table's ids: a number beyond them is
 * refused, saying so, before any entry is made for it. */
constexpr long kMaxSearchEntries = 32767;

bool entry_in_range(long index)
{
    // Zero and negative numbers pass, since they ask for a slot to be chosen; 32768 is the first
    // number refused.
    if (index <= kMaxSearchEntries)
        return true;
    error("setsearchpath: entry %ld is out of range (1 to %ld)", index, kMaxSearchEntries);
    return false;
}

long clamp_index(long index)
{
    // With 16 entries, 0 becomes 1 and 40 becomes 16. With no entries the result is 0, which is no
    // valid number, so callers test for an empty table first.
    long count = (long)ss().entries.size();
    if (index < 1)
        index = 1;
    return index > count ? count : index;
}

/* The kernel object's handlers: (receiver, selector, count, atoms). */
void msg_setsearchpath(void *, symbol *s, long argc, atom *argv)
{
    // The selector is passed on because it alone tells a recursive entry from a nonrecursive one.
    path_setsearchpath(s, argc, argv);
}

void msg_sethelppath(void *, symbol *, long argc, atom *argv)
{
    path_sethelppath(argc > 0 ? atom_getsym(argv) : VEK_SYM("<none>"));
}

void msg_setactionpath(void *, symbol *, long argc, atom *argv)
{
    path_setactionpath(argc > 0 ? atom_getsym(argv) : VEK_SYM("<none>"));
}

void msg_sendapppath(void *, symbol *, long argc, atom *argv)
{
    if (argc > 0)
        path_sendapppath(atom_getsym(argv));
}

void msg_dumppathcache(void *, symbol *, long, atom *)
{
    path_dumppathcache();
}

} // namespace

VEK_BEGIN_C

/* ---- building and pruning lists ---- */

long pathlink_append(t_pathlink **list, t_pathlink *node, t_pathlink **existing)
{
    if (!list || !node)
        return 0;
    t_pathlink **at = list;
    // One walk both looks for a duplicate and finds the tail. On 0 the node still belongs to the
    // caller, who must free it; on 1 the list owns it.
    for (; *at; at = &(*at)->next)
        if ((*at)->path == node->path) {
            if (existing)
                *existing = *at;
            return 0;
        }
    if (list == &g_path_pathlist_search) {
        // The database hears of the folder only when the cache took it, that is, when the call
        // returned 0.
        if (ss().cache && pathcache_fast_addfolder(ss().cache, node->path) == 0 && path_hooks().vekdb_addfolder)
            path_hooks().vekdb_addfolder(node->path);
        // Only roots are announced. The recursive value passed along tells the receiver whether
        // subfolders belong to it.
        if (node->root == node->path)
            if (void *sync = pathsync())
                object_method(sync, VEK_SYM("notifypathadded"), (void *)(t_ptr_int)node->path,
                              (void *)(t_ptr_int)node->recursive);
    }
    node->next = nullptr;
    *at = node;
    if (existing)
        *existing = nullptr;
    return 1;
}

long pathlink_add(t_pathlink **list, t_pathobject *sub, short root, short parent)
{
    // This is the callback path_eachdo gets from the builders: its result tells the scan whether
    // to enter the folder, so a folder without an id, a failed allocation and a duplicate all end
    // that branch.
    short id = pathobject_genpath_dir(sub);
    if (!id)
        return 0;
    t_pathlink *node = new_node(id, root, parent, 1);
    if (!node)
        return 0;
    if (!pathlink_append(list, node, nullptr)) {
        sysmem_freeptr(node);
        return 0;
    }
    return 1;
}

void path_eachdo(short path, path_eachdo_fn fn, t_pathlink **list, short root)
{
    // Path 0 stands for the default folder; when there is none it stays 0 and nothing is scanned.
    if (path == 0)
        path = path_getdefault();
    // Folders on disk have negative ids. Positive ones are volumes of collectives, which have no
    // subfolders to list here.
    if (path < 0 && fn)
        getsubdirectories(list, path, fn, root);
}

void path_build(t_pathlink **list, short path, short recursive)
{
    if (path == 0 || !list || path_lookup(path, nullptr) != 0)
        return;
    // A recursive build from the root would walk the whole disk.
    if (recursive && path_isroot(path)) {
        error("cannot build search path from root directory");
        return;
    }
    // A root node names itself as root and has parent 0, which is how it is told from the folders
    // found below it.
    t_pathlink *node = new_node(path, path, 0, recursive);
    if (!node)
        return;
    if (!pathlink_append(list, node, nullptr)) {
        sysmem_freeptr(node);   /* listed already: neither added nor scanned again */
        return;
    }
    // The scan runs only after the root is in the list, so a link leading back to the root is
    // recognised as a duplicate.
    if (recursive)
        path_eachdo(path, pathlink_add, list, path);
}

void path_removechildren(t_pathlink **list, short parent, long recursive)
{
    // The ids are gathered first and followed afterwards, since the recursive calls change the
    // same list. For A holding B holding C, removing the children of A takes B out, and the call
    // for B then takes out C.
    std::vector<short> removed;
    remove_nodes(list, [parent](t_pathlink *n) { return n->parent == parent; },
                 [&removed](t_pathlink *n) { removed.push_back(n->path); });
    if (recursive)
        for (short id : removed)
            path_removechildren(list, id, 1);
}

void path_remove(t_pathlink **list, short path, long children)
{
    if (!list)
        return;
    // Follows parent links, so it removes one branch in the middle of a root's tree.
    // path_removefromlist goes by root and removes a whole tree at once.
    if (children)
        path_removechildren(list, path, 1);
    remove_nodes(list, [path](t_pathlink *n) { return n->path == path; }, [](t_pathlink *) {});
}

void path_removefromlist(t_pathlink **list, short root)
{
    if (!list)
        return;
    bool search = list == &g_path_pathlist_search;
    // Folders are picked by root alone. A folder listed only as a subfolder of another root is
    // therefore left in place: with B found under A, asking for B removes nothing, while asking
    // for A removes both.
    remove_nodes(list, [root](t_pathlink *n) { return n->root == root; },
                 [search](t_pathlink *n) {
                     // Sent once for the root's own node, while it is still listed; its subfolders
                     // are not announced.
                     if (search && n->root == n->path)
                         if (void *sync = pathsync())
                             object_method(sync, VEK_SYM("notifypathwillberemoved"), (void *)(t_ptr_int)n->path);
                 });
}

void path_addpath(short path, short recursive, long index)
{
    path_build(&g_path_pathlist_search, path, recursive);
    // Index 0 changes the list for this session only; another number also records the folder as a
    // preference entry and saves it.
    if (!index)
        return;
    char name[VEK_PATH_MAX];
    if (path_topathname(path, "", name) == 0)
        path_setprefstring(PATH_PREF_SEARCH, index, gensym(name), recursive ? 1 : 0, VEK_SYM("<none>"), 1);
}

void path_removepath(short path)
{
    path_removefromlist(&g_path_pathlist_search, path);
}

void path_addnamed(long kind, const char *name, short recursive)
{
    // An unknown kind yields no list and the call does nothing.
    t_pathlink **list = kind == PATH_PREF_STARTUP ? &g_path_pathlist_startup
                        : kind == PATH_PREF_SEARCH ? &g_path_pathlist_search
                        : kind == PATH_PREF_HELP   ? &g_path_pathlist_help
                                                   : nullptr;
    short path = 0;
    // Needed by path_frompathname but not used afterwards: only the folder id matters.
    char file[VEK_FILENAME_MAX];
    if (list && name && path_frompathname(name, &path, file) == 0)
        path_build(list, path, recursive);
}

void path_removenamed(long, const char *name)
{
    short path = 0;
    char file[VEK_FILENAME_MAX];
    if (name && path_frompathname(name, &path, file) == 0)
        path_removefromlist(&g_path_pathlist_search, path);
}

void path_setdefault(short path, long recursive)
{
    object *patcher = nullptr;
    // The default folder stays as it is when the id is not that of a known folder on disk, when a
    // project is in charge of the current event, or during start-up.
    if (path >= 0 || path_lookup(path, nullptr) != 0 || vekcore_event_getproject(&patcher) ||
        eventcontext_insideclass(EVENTCONTEXT_STARTUP))
        return;
    // path_getdefault takes the head of this list as the default folder, so the list must be empty
    // before the new folder is built into it.
    free_list(&g_path_pathlist_default);
    path_build(&g_path_pathlist_default, path, (short)(recursive ? 1 : 0));
}

short path_getdefault(void)
{
    t_pathlink *head = g_path_pathlist_default;
    return head ? head->path : 0;
}

long path_getsearchpath_forcontext(long *count, short **paths)
{
    if (!count || !paths)
        return 0;
    *count = 0;
    *paths = nullptr;
    const vek_files_hooks &h = path_hooks();
    // Goes from the current context outwards; the first collective with a temporary folder or the
    // first project found gives the answer.
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older) {
        if (ec->kind == EVENTCONTEXT_COLLECTIVE) {
            short vol = ec->obj ? (short)object_attr_getlong(ec->obj, VEK_SYM("vol")) : 0;
            void *coll = vol > 0 && h.xpcoll_fromvolid ? h.xpcoll_fromvolid(vol) : nullptr;
            short temp = coll && h.xpcoll_gettemppath_forinstance ? h.xpcoll_gettemppath_forinstance(coll) : 0;
            if (temp) {
                *paths = (short *)sysmem_newptr(sizeof(short));
                // The array is handed to the caller. If it can't be allocated, the count stays 0.
                if (*paths) {
                    (*paths)[0] = temp;
                    *count = 1;
                }
                return *count;
            }
            // A collective without a temporary folder gives no answer, so the contexts around it
            // are asked.
            continue;
        }
        object *patcher = nullptr;
        if (object *project = vekcore_event_getproject(&patcher)) {
            object_method(project, VEK_SYM("getsearchpath"), count, paths);
            return *count;
        }
    }
    return *count;
}

short path_folder_filtered_by_name(const char *name)
{
    // ".git" and "node_modules" are filtered, "Library" is not; a null name is not filtered
    // either.
    return name && (name[0] == '.' || std::strcmp(name, "node_modules") == 0) ? 1 : 0;
}

short path_folder_filtered(short path)
{
    char name[VEK_FILENAME_MAX];
    // A folder whose name can't be found counts as not filtered.
    if (path_getname(path, name, nullptr) != 0)
        return 0;
    return path_folder_filtered_by_name(name);
}

/* ---- the file-name cache ---- */

void path_freecache(void)
{
    searchstate &s = ss();
    // The search list is kept, so path_buildcache can fill a new cache from it later.
    if (s.cache)
        object_free(s.cache);
    s.cache = nullptr;
}

void path_buildcache(void)
{
    searchstate &s = ss();
    if (!g_vek_enablepathcache)
        return;
    // Only one cache may exist, because removals from the list reach only the one held in s.cache.
    if (s.cache) {
        post("error: s_pathcache_fast is already allocated!");
        object_free(s.cache);
        s.cache = nullptr;
    }
    s.cache = pathcache_fast_new(PATHCACHE_DEFAULT_BUCKETS);
    if (!s.cache)
        return;
    folderlisting_forget_all(); /* the cache answers for every search folder from here */
    pathcache_fast_setfolderchangedcallback(s.cache, (pathcache_folderchanged_fn)path_pathcache_notifyfolderchanged,
                                            s.cache);
    // Added in list order. Folders appended later enter the cache through pathlink_append.
    for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
        pathcache_fast_addfolder(s.cache, n->path);
}

void *path_getcache(void)
{
    return ss().cache;
}

void path_dumppathcache(void)
{
    if (ss().cache)
        pathcache_fast_dump(ss().cache);
}

void path_pathcache_notifyfolderchanged(void *, short path)
{
    const vek_files_hooks &h = path_hooks();
    bool gone;
    // A positive id is gone when no collective has that volume any more, a negative one when the
    // folder no longer exists.
    if (path > 0) {
        void *coll = h.xpcoll_fromvolid ? h.xpcoll_fromvolid(path) : nullptr;
        gone = !coll;
    } else {
        gone = path_exists(path, "") == 0;
    }
    if (gone) {
        // Its subfolders can't be reached any more either, so the whole branch goes.
        path_remove(&g_path_pathlist_search, path, 1);
        return;
    }
    // Held back while the branch is updated; every way through the update must reach the matching
    // call below that turns notifications on again.
    if (h.vekdb_enablenotifications)
        h.vekdb_enablenotifications(0);
    t_pathlink *node = find_node(g_path_pathlist_search, path);
    if (node && node->recursive) {
        // Marks left by an earlier update would make the sweep below remove folders that still
        // exist.
        for (t_pathlink *n = g_path_pathlist_search; n; n = n->next)
            n->mark = 0;
        path_settemp_children(g_path_pathlist_search, path, 1, 1);
        node->mark = 1;
        // The branch is scanned again with the root it already had, so new subfolders stay tied to
        // that root.
        path_eachdo(path, path_watch_updatefolder, &g_path_pathlist_search, node->root);
        // The changed folder itself is still there, so its mark is cleared before every node with
        // a mark left is removed.
        node->mark = 0;
        remove_nodes(&g_path_pathlist_search, [](t_pathlink *n) { return n->mark != 0; }, [](t_pathlink *) {});
    }
    if (h.vekdb_enablenotifications)
        h.vekdb_enablenotifications(1);
    if (object *cache = ss().cache) {
        if (!node && !find_node(g_path_pathlist_search, path))
            return;   /* no longer a search folder */
        // Removing and adding the folder again makes the cache read its present contents.
        pathcache_fast_removefolder(cache, path);
        if (pathcache_fast_addfolder(cache, path) == 0 && h.vekdb_addfolder)
            h.vekdb_addfolder(path);
    }
}

/* ---- preference entries ---- */

long path_expandsearchnames(long index, long reading, long flags)
{
    searchstate &s = ss();
    long count = (long)s.entries.size();
    // While reading, slots 1 to 4 stay free for the built-in entries. A number below 5 becomes 5,
    // and if that slot is taken the next free one is used: 2 goes to 6 when 5 is full and 6 is
    // free, or to 17 when all of 16 slots are full.
    if (reading && !(flags & 0x10)) {
        if (index < 5)
            index = 5;
        if (index <= count && s.entries[(size_t)index - 1].name != VEK_SYM("<none>")) {
            long free = count + 1;
            for (long i = index + 1; i <= count; i++)
                if (s.entries[(size_t)i - 1].name == VEK_SYM("<none>")) {
                    free = i;
                    break;
                }
            index = free;
        }
    }
    // The first call makes at least 16 slots, or as many as index when that is larger. A request
    // without a number then gets slot 1, since every slot is free.
    if (!s.allocated) {
        s.allocated = true;
        ensure_entries(index >= 17 ? index : 16);
        if (index <= 0)
            index = 1;
    }
    count = (long)s.entries.size();
    if (index > count)
        ensure_entries(index);
    // A negative number takes the first free slot. When all are used, ten more are added: with 16
    // full entries slot 17 is returned and the table grows to 26.
    if (index < 0) {
        for (long i = 1; i <= (long)s.entries.size(); i++)
            if (s.entries[(size_t)i - 1].name == VEK_SYM("<none>"))
                return i;
        long first = (long)s.entries.size() + 1;
        ensure_entries(first + 9);
        return first;
    }
    // The result is always a number from 1 up that has a slot in the table, so callers may index
    // with it minus one.
    return index == 0 ? 1 : index;
}

void path_setprefstring(long kind, long index, symbol *name, long flags, symbol *label, long save)
{
    searchstate &s = ss();
    if (!name)
        name = VEK_SYM("<none>");
    if (!label)
        label = VEK_SYM("<none>");
    if (name != VEK_SYM("<none>"))
        name = gensym(conformed(name->name).c_str());
    if (kind == PATH_PREF_HELP) {
        s.helpname = name;
    } else if (kind == PATH_PREF_SEARCH) {
        // Tested before path_expandsearchnames, which would otherwise make slots up to that
        // number.
        if (!entry_in_range(index))
            return;
        long n = path_expandsearchnames(index, s.reading, flags);
        s.entries[(size_t)n - 1] = {name, label, flags};
        // The entry landed in another slot than the one asked for, so it is saved even if the
        // caller didn't ask, to keep the file's numbers in step with the table.
        if (n != index)
            save = 1;
        if (n > 1)
            vekcore_get_interface()->filepreferences_update();
    }
    if (save && path_target_editor())
        path_saveprefpaths();
}

long path_getprefstring(long kind, long index, symbol **out)
{
    searchstate &s = ss();
    if (!out)
        return -1;
    symbol *name;
    if (kind == PATH_PREF_HELP) {
        name = s.helpname ? s.helpname : VEK_SYM("<none>");
    } else if (kind == PATH_PREF_SEARCH) {
        if (s.entries.empty()) {
            *out = VEK_SYM("<none>");
            return 0;
        }
        name = s.entries[(size_t)clamp_index(index) - 1].name;
        if (name == VEK_SYM("<none>")) {
            *out = VEK_SYM("<none>");
            return 0;
        }
    } else {
        name = VEK_SYM("vek-startup");
    }
    if (name == VEK_SYM("<none>")) {
        *out = VEK_SYM("<none>");
        return 1;
    }
    char buf[VEK_PATH_MAX];
    if (path_nameconform(name->name, buf, PATH_STYLE_VEK, PATH_TYPE_IGNORE) != 0) {
        // The stored name is still returned, as better than none.
        error("path_getprefstring: path_nameconform");
        *out = name;
    } else {
        *out = gensym(buf);
    }
    return *out == VEK_SYM("<none>") ? 1 : 0;
}

void path_getpreflabel(long, long index, symbol **out)
{
    if (!out)
        return;
    // The number is held within the table, so one past the end gives the last entry's label.
    searchstate &s = ss();
    *out = s.entries.empty() ? VEK_SYM("<none>") : s.entries[(size_t)clamp_index(index) - 1].label;
}

void path_getprefflags(long, long index, long *out)
{
    if (!out)
        return;
    searchstate &s = ss();
    *out = s.entries.empty() ? 0 : s.entries[(size_t)clamp_index(index) - 1].flags;
}

long path_getprefsize(long kind)
{
    if (kind != PATH_PREF_SEARCH)
        return 1;
    searchstate &s = ss();
    // Free slots at the end don't count: with 16 slots of which 6 is the last one used, the size
    // is 6. A slot with only a label counts as used, and the result is never below 1.
    for (long i = (long)s.entries.size(); i >= 1; i--)
        if (s.entries[(size_t)i - 1].name != VEK_SYM("<none>") || s.entries[(size_t)i - 1].label != VEK_SYM("<none>"))
            return i;
    return 1;
}

void path_saveprefpaths(void)
{
    short prefs = 0;
    if (!path_target_editor() || preferences_path(nullptr, 1, &prefs) != 0)
        return;
    searchstate &s = ss();
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    // Slots 1 to 4 are filled anew by path_initprefs at each start, so only the entries from 5 on
    // are written.
    for (long i = 5; i <= (long)s.entries.size(); i++) {
        const prefentry &e = s.entries[(size_t)i - 1];
        if (e.name == VEK_SYM("<none>") && e.label == VEK_SYM("<none>"))
            continue;
        // The selector carries the recursive bit, and path_setsearchpath turns it back into a flag
        // when the file is read.
        symbol *sel = e.flags & 1 ? VEK_SYM("setsearchpath") : VEK_SYM("setsearchpath_nonrecursive");
        // The cast is needed because the format letter l takes an int from the argument list.
        textpreferences_add(b, "slss", sel, (int)i, e.name, e.label);
    }
    // The buffer is freed by this call whether or not the write succeeds.
    if (textpreferences_close(b, "veksearchpaths.txt", prefs) != 0)
        error("could not save %s", "veksearchpaths.txt");
}

symbol *path_gethelpname(void)
{
    return ss().helpname ? ss().helpname : VEK_SYM("<none>");
}

/* ---- text preference files ---- */

binbuf *textpreferences_open(void)
{
    // The caller adds messages and ends with textpreferences_close, which also frees the buffer.
    return binbuf_new();
}

VEK_END_C

namespace {

/* "vek" (when asked) and one atom per format letter, as one message. */
void insert_message(binbuf *b, const char *head, const char *head2, const char *fmt, va_list args)
{
    std::vector<atom> atoms;
    atom a;
    for (const char *h : {head, head2})
        if (h) {
            atom_setsym(&a, gensym(h));
            atoms.push_back(a);
        }
    for (const char *f = fmt ? fmt : ""; *f; f++) {
        switch (*f) {
        // Reads an int, not a long: callers must pass an int, or the following arguments may be
        // read wrongly.
        case 'l': atom_setlong(&a, va_arg(args, int)); break;
        case 'f': atom_setfloat(&a, va_arg(args, double)); break;
        case 's': atom_setsym(&a, va_arg(args, symbol *)); break;
        case 'o': atom_setobj(&a, va_arg(args, object *)); break;
        // An unknown letter adds no atom and takes no argument.
        default: continue;
        }
        atoms.push_back(a);
    }
    binbuf_insert(b, nullptr, (long)atoms.size(), atoms.data());
}

/* The file already holds these bytes: a preference file nobody changed is
 * not written again (which would sync the disk at every quit). */
bool unchanged_on_disk(const char *name, short path, const char *data, long size)
{
    char native[VEK_PATH_MAX];
    // When the native path can't be found the answer is false, and the file goes through the
    // normal write.
    return name && path_toabsolutesystempath(path, name, native) == 0 && atomicfile_holds(native, data, (size_t)size);
}

} // namespace

VEK_BEGIN_C

void textpreferences_add(binbuf *b, const char *fmt, ...)
{
    if (!b)
        return;
    va_list args;
    va_start(args, fmt);
    insert_message(b, "vek", nullptr, fmt, args);
    va_end(args);
}

void textpreferences_addraw(binbuf *b, const char *fmt, ...)
{
    if (!b)
        return;
    va_list args;
    va_start(args, fmt);
    // No "vek" is put in front, so the format must supply the whole message, receiver included.
    insert_message(b, nullptr, nullptr, fmt, args);
    va_end(args);
}

void textpreferences_addoption(binbuf *b, const char *fmt, ...)
{
    if (!b)
        return;
    va_list args;
    va_start(args, fmt);
    // Each option becomes a message of its own that starts with "vek setoption".
    insert_message(b, "vek", "setoption", fmt, args);
    va_end(args);
}

void textpreferences_addrect(binbuf *b, const char *name, long x, long y, long width, long height)
{
    if (!b || !name)
        return;
    atom a[6];
    // A window at 10, 20 of 300 by 200 is written as vek, the name, then 10 20 300 200.
    atom_setsym(a, VEK_SYM("vek"));
    atom_setsym(a + 1, gensym(name));
    atom_setlong(a + 2, x);
    atom_setlong(a + 3, y);
    atom_setlong(a + 4, width);
    atom_setlong(a + 5, height);
    binbuf_insert(b, nullptr, 6, a);
}

short textpreferences_close(binbuf *b, const char *name, short path)
{
    if (!b)
        return -1;
    t_handle text = sysmem_newhandle(0);
    long size = 0;
    t_vek_err err = text ? binbuf_totext(b, text, &size) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    // Freed before the result is looked at, so the caller must not use the buffer again after
    // either outcome.
    freeobject(b);
    if (err) {
        sysmem_freehandle(text);
        return -1;
    }
    long bytes = sysmem_handlesize(text);
    // The handle may be larger than the text it holds. With a handle of 12 bytes, a size of 11 and
    // a zero as the last of those, the trimming below leaves 10 bytes to write.
    if (size > 0 && size <= bytes)
        bytes = size;
    while (bytes > 0 && (*text)[bytes - 1] == 0)
        bytes--;
    short result = unchanged_on_disk(name, path, *text, bytes) ? 0 : path_writefile_safely(name, path, *text, bytes);
    sysmem_freehandle(text);
    return result;
}

long textpreferences_read(const char *name, short path, short hook)
{
    // Only path 0, the preferences folder, is read; another path returns 0 with nothing done.
    if (path != 0)
        return 0;
    vekcore_interface *core = vekcore_get_interface();
    short prefs = 0;
    // A non-zero hook asks for the built-in defaults in place of a file that can't be read;
    // without one the result is -1.
    if (!name || preferences_path(nullptr, 1, &prefs) != 0)
        return hook ? core->textpreferences_default(hook) : -1;
    char file[256];
    posix_copy(file, sizeof file, name);
    t_fileinfo info;
    /* In a folder, the information found is the item's existence. */
    if (path_extendedfileinfo(file, prefs, &info, nullptr, 0, 1) != 0 || (prefs > 0 && !path_exists(prefs, file)))
        return hook ? core->textpreferences_default(hook) : -1;
    char native[VEK_PATH_MAX];
    std::string why;
    // Only a real folder has a native file to measure; the check comes before loading so that an
    // oversized or special file never reaches the loader.
    if (prefs <= 0 && path_toabsolutesystempath(prefs, file, native) == 0 &&
        !regularfile_fits(native, REGULARFILE_SETTINGS_MAX, &why)) {
        error("%s: %s, not read", native, why.c_str());
        return hook ? core->textpreferences_default(hook) : -1;
    }
    // Loading may move the default folder to the one just read from. It is put back through the
    // list itself, as path_setdefault refuses to act in some contexts.
    short saved = path_getdefault();
    long old = core->loader_setdisablesetoldreadatom(1);
    core->primload(file, prefs);
    core->loader_setdisablesetoldreadatom(old);
    if (saved < 0 && path_getdefault() != saved) {
        free_list(&g_path_pathlist_default);
        path_build(&g_path_pathlist_default, saved, 0);
    }
    return 0;
}

/* ---- the kernel object's messages ---- */

void path_setsearchpath(symbol *s, long argc, const atom *argv)
{
    long index = -1, i = 0;
    symbol *name = VEK_SYM("<none>"), *label = VEK_SYM("<none>");
    // The number, the name and the label are each optional but must come in this order. Without a
    // number, -1 leaves the choice of slot to path_expandsearchnames.
    if (i < argc && (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT))
        index = atom_getlong(argv + i++);
    if (i < argc && argv[i].a_type == ATOM_SYM)
        name = argv[i++].a_w.w_sym;
    if (i < argc && argv[i].a_type == ATOM_SYM)
        label = argv[i++].a_w.w_sym;
    // Any other selector, or none, means recursive.
    bool recursive = !s || std::strcmp(s->name, "setsearchpath_nonrecursive") != 0;
    // Refused before the folder is built, so a bad number leaves the search list unchanged too.
    if (!entry_in_range(index))
        return;
    if (name != VEK_SYM("<none>")) {
        t_pathobject po;
        // A folder that can't be found is not searched, but its entry is still recorded below, so
        // a disk that is absent today doesn't lose its preference.
        if (pathobject_fromstring(&po, name->name) == 0)
            if (short id = pathobject_genpath_dir(&po))
                path_build(&g_path_pathlist_search, id, recursive ? 1 : 0);
    }
    path_setprefstring(PATH_PREF_SEARCH, index, name, recursive ? 1 : 0, label, !ss().reading);
}

void path_sethelppath(symbol *name)
{
    searchstate &s = ss();
    if (!name)
        name = VEK_SYM("<none>");
    if (name != VEK_SYM("<none>")) {
        t_pathobject po;
        // The folder joins the help list; those already there stay.
        if (pathobject_fromstring(&po, name->name) == 0)
            if (short id = pathobject_genpath_dir(&po))
                path_build(&g_path_pathlist_help, id, 1);
    }
    s.helpname = name == VEK_SYM("<none>") ? VEK_SYM("<none>") : gensym(conformed(name->name).c_str());
    if (!s.reading && path_target_editor())
        path_saveprefpaths();
}

long path_setactionpath(symbol *)
{
    return 0;
}

void path_sendapppath(symbol *receiver)
{
    if (!receiver || !receiver->thing || !object_valid(receiver->thing))
        return;
    char name[VEK_PATH_MAX];
    if (path_topathname(path_getapppath(), "", name) != 0)
        return;
    path_finalseparator(name, PATH_STYLE_SLASH);
    // The folder is sent as the selector of a message without arguments, so the receiver gets it
    // where it handles any message. path_finalseparator has closed the name with its separator
    // first.
    typedmess(receiver->thing, gensym(name), 0, nullptr);
}

void path_setpermanent(void) {}

const path_vekmessage *path_vekmessages(void)
{
    // Ends with a null name, which is where a reader of the table has to stop.
    static const path_vekmessage table[] = {
        {"setsearchpath", (method)msg_setsearchpath},
        {"setsearchpath_nonrecursive", (method)msg_setsearchpath},
        {"sethelppath", (method)msg_sethelppath},
        {"setactionpath", (method)msg_setactionpath},
        {"sendapppath", (method)msg_sendapppath},
        {"dumppathcache", (method)msg_dumppathcache},
        {nullptr, nullptr},
    };
    return table;
}

/* ---- start-up ---- */

void path_buildresources(void)
{
    short support = path_getsupportpath();
    // The support folder is a real one only when its id is negative; otherwise there is nothing to
    // build from.
    if (support >= 0)
        return;
    t_pathlink *node = new_node(support, support, 0, 1);
    // The folder may be listed already. Its node is then dropped, but the package folders below
    // are still built.
    if (node && !pathlink_append(&g_path_pathlist_search, node, nullptr))
        sysmem_freeptr(node);
    const char *const *names = (const char *const *)vekcore_get_interface()->packages_getsearchpaths();
    if (!names)
        return;
    skiptable_set({"unibrowser"});
    ss().skipon = true;
    /* Most of the names are absent: one listing answers for them all. */
    std::set<std::string> present;
    bool listed = path_entrynames(support, present);
    for (; *names; names++) {
        short sub = 0;
        // When the listing failed, present can't be relied on and each name is looked up by
        // itself.
        if ((listed && !present.count(*names)) || path_getpath(support, *names, &sub) != 0)
            continue;
        // The root is the support folder, so removing that root later takes these folders and
        // everything under them along.
        t_pathlink *n = new_node(sub, support, support, 1);
        if (n && !pathlink_append(&g_path_pathlist_search, n, nullptr)) {
            sysmem_freeptr(n);
            // A folder listed already was found by another build, so it is not scanned again.
            continue;
        }
        path_eachdo(sub, pathlink_add, &g_path_pathlist_search, support);
    }
    skiptable_free();
}

void path_readprefpaths(void)
{
    // The former value is put back rather than false, so a call made while reading is already set
    // leaves it set.
    searchstate &s = ss();
    bool was = s.reading;
    s.reading = true;
    textpreferences_read("veksearchpaths.txt", 0, 0);
    s.reading = was;
}

void path_initprefs(void)
{
    searchstate &s = ss();
    long flags = path_targetflags();
    if (flags & (VEK_TARGET_EDITOR | VEK_TARGET_EDITOR_2 | VEK_TARGET_VFT)) {
        /* there is no Applications folder to compare with: the folder is always added */
        path_build(&g_path_pathlist_search, path_getapppath(), 0);
        // Read before the libraries below are added, so the user's own folders come earlier in the
        // search list.
        path_readprefpaths();
        s.reading = true;
        if (flags & VEK_TARGET_VFT)
            skiptable_set({"docs"});
        else
            skiptable_set({});
        s.skipon = true;
        // Numbers the built-in entries from 1 without gaps: if the user library is missing, the
        // global one takes slot 1. Two libraries and two extras at most keep them within the slots
        // held free for them.
        long next = 1;
        struct library {
            short folder;
            const char *label;
        } libraries[] = {{path_uservekfolder(), "User Library"}, {path_systemvekfolder(), "Global Library"}};
        for (const library &l : libraries) {
            if (!l.folder)
                continue;
            short lib = 0;
            path_createfolder(l.folder, "Library", &lib);
            char name[VEK_PATH_MAX];
            if (path_topotentialname(l.folder, "Library", name, 0) != 0)
                continue;
            if (lib)
                path_build(&g_path_pathlist_search, lib, 1);
            // 0x11 joins the recursive bit with 0x10, which keeps the entry in its low slot
            // although reading is set. The entry is made even if the folder could not be created.
            path_setprefstring(PATH_PREF_SEARCH, next++, gensym(name), 0x11, gensym(l.label), 0);
        }
        // The names to skip apply to the libraries only, so the extra folders below are scanned in
        // full.
        skiptable_free();
        struct named {
            short folder;
            const char *sub, *label;
        } extras[] = {{path_appsupport_vekfolder(), "examples", "Examples"},
                      {path_uservekfolder(), "Snapshots", "Snapshots"}};
        for (const named &e : extras) {
            char name[VEK_PATH_MAX];
            if (!e.folder || path_topotentialname(e.folder, e.sub, name, 0) != 0)
                continue;
            path_setprefstring(PATH_PREF_SEARCH, next++, gensym(name), 0x11, gensym(e.label), 0);
            short sub = 0;
            // The entry above stands even when the folder is absent; only one that exists is
            // searched.
            if (path_getpath(e.folder, e.sub, &sub) == 0)
                path_build(&g_path_pathlist_search, sub, 1);
        }
        t_pathobject help;
        if (pathobject_fromstring(&help, "Q31:/help") == 0)
            if (short id = pathobject_genpath_dir(&help))
                path_build(&g_path_pathlist_help, id, 1);
        // Set directly instead of through path_sethelppath, which would build the folder a second
        // time.
        s.helpname = gensym(conformed("Q31:/help").c_str());
        s.reading = false;
    }
    // Package folders are added for every target, also those that keep no preferences.
    vekcore_get_interface()->packages_path_build();
}

void path_searchpath_add(short path, long recursive)
{
    path_build(&g_path_pathlist_search, path, (short)(recursive ? 1 : 0));
}

void path_searchpath_clear(void)
{
    // The cache object itself stays, emptied, and folders added afterwards enter it again.
    free_list(&g_path_pathlist_search);
}

VEK_END_C

void path_searchpath_reset_for_test()
{
    searchstate &s = ss();
    // Freed before the lists are, so that removing each folder doesn't have to update a cache
    // about to go.
    if (s.cache)
        object_free(s.cache);
    s.cache = nullptr;
    for (t_pathlink **list : {&g_path_pathlist_search, &g_path_pathlist_support, &g_path_pathlist_help,
                              &g_path_pathlist_startup})
        free_list(list);
    s.entries.clear();
    // Cleared together with the entries, so that the next entry makes the first block of slots
    // again.
    s.allocated = false;
    s.helpname = nullptr;
    s.reading = false;
    skiptable_free();
}
