/* The path table and the operations on path ids: lookup and registration,
 * names of folders and files, subfolders, dates, folder iteration and the
 * copy and delete wrappers; also the hooks to the outside services.
 *
 * Slot n of the table holds the path object of id -n; slot 0 is never
 * used. Slots only fill: a folder keeps its id for the whole run and ids
 * are never reused. One plain mutex guards the slots, their count and the
 * highest filled index; path objects are copied out before it is released,
 * so no caller ever holds a pointer into the table. */
#include "kernel/files/files_internal.h"
#include "kernel/files/collective_internal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include <dirent.h>
#include <strings.h>

namespace {

// Slot 0 stays unused, so 1023 folders fit before the first growth. Steps of 512 from 1024 reach
// exactly 32768 after 62 growths, which makes 32767 the last usable index.
constexpr long kInitialSlots = 1024;
constexpr long kGrowSlots = 512;

// The table owns its path objects. Slots 1 to maxindex have been filled, and maxindex stays below
// size once the array exists.
struct pathtable {
    std::mutex lock;
    t_pathobject **slots = nullptr;
    long size = 0;
    long maxindex = 0;
};

pathtable &table()
{
    // The object is not deleted at exit, so code that still runs during shutdown can use the
    // table.
    static pathtable *t = new pathtable;
    return *t;
}

/* Grows the slot array; the caller holds the lock. */
bool grow_locked(pathtable &t, long count)
{
    // count is the new total, not an increment. The parentheses set every slot to null, which
    // marks it empty; allocating before the old array is deleted leaves the table intact when
    // memory runs out.
    t_pathobject **slots = new (std::nothrow) t_pathobject *[(size_t)count]();
    if (!slots)
        return false;
    for (long i = 0; i < t.size && i < count; i++)
        slots[i] = t.slots[i];
    delete[] t.slots;
    t.slots = slots;
    t.size = count;
    return true;
}

void ensure_table_locked(pathtable &t)
{
    // If this allocation fails, size and maxindex stay 0: lookups refuse every id and searches run
    // over nothing.
    if (!t.slots)
        grow_locked(t, kInitialSlots);
}

vek_files_hooks &hooks_store()
{
    // The first use fills in the built-in collective services, so they work even if path_set_hooks
    // is not called.
    static vek_files_hooks *h = [] {
        auto *made = new vek_files_hooks();
        xpcoll_fillhooks(made);
        return made;
    }();
    return *h;
}

} // namespace

// Entries may be null, so callers test each function pointer before using it. The reference leads
// to the one shared store, whose contents path_set_hooks overwrites in place.
const vek_files_hooks &path_hooks()
{
    return hooks_store();
}

// Calling this early is optional, since lookup and insertion make the table themselves.
void path_maketable()
{
    pathtable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    ensure_table_locked(t);
}

// Id 0 is replaced by the default folder. Positive ids belong to collectives and have no slot
// here, so they fail. A null out just tests whether the id is registered.
short path_lookup(short id, t_pathobject *out)
{
    if (id == 0)
        id = path_getdefault();
    if (id >= 0)
        return -1;
    pathtable &t = table();
    for (int attempt = 0; attempt < 2; attempt++) {
        std::lock_guard<std::mutex> guard(t.lock);
        ensure_table_locked(t);
        // With 1024 slots, id -5 reads slot 5 and id -1024 is refused.
        if (-id >= t.size)
            return -1;
        if (t_pathobject *slot = t.slots[-id]) {
            if (out)
                *out = *slot;
            return 0;
        }
        // An empty slot is read a second time after the lock was released once; only the first
        // miss is logged.
        if (attempt == 0)
            veklogger_log(nullptr, VEKLOG_ERROR, "path_indexlookup: NULL pointer at %d", -id);
    }
    return -1;
}

/* The id of an equal registered folder, 0 when none; the caller holds the lock. */
static short find_locked(pathtable &t, t_pathobject *po)
{
    ensure_table_locked(t);
    // A linear search by folder equality, whose cost grows with the number of folders registered.
    // A hit also writes the id into the caller's object, so later calls with it need no search.
    for (long i = 1; i <= t.maxindex; i++)
        if (t.slots[i] && pathobject_equal(t.slots[i], po)) {
            po->id = (short)-i;
            return po->id;
        }
    return 0;
}

/* Stores a copy in the first empty slot, growing the table when full;
 * *full tells a refusal because every id is taken. */
static short insert_locked(pathtable &t, t_pathobject *po, bool *full)
{
    ensure_table_locked(t);
    for (;;) {
        for (long i = t.maxindex + 1; i < t.size; i++) { /* slots fill in order and are never emptied */
            if (t.slots[i])
                continue;
            // Matters when path_allocate_internal made the array larger than the ids can number.
            if (i > 32767) {
                *full = true;
                return 0;   /* ids are 16 bits */
            }
            t_pathobject *copy = new (std::nothrow) t_pathobject(*po);
            // Running out of memory also returns 0 but leaves full unset, so it is not reported as
            // a full table.
            if (!copy)
                return 0;
            pathobject_native(copy);
            copy->id = po->id = (short)-i;
            t.slots[i] = copy;
            if (i > t.maxindex)
                t.maxindex = i;
            return po->id;
        }
        // Reached when all slots are taken. At 32768 slots, index 32767 has been given out and
        // further growth could not yield a valid id.
        if (t.size > 32767) {
            *full = true;
            return 0;
        }
        if (!grow_locked(t, t.size + kGrowSlots))
            return 0;
    }
}

// Searches without registering: 0 means the folder has no id yet. An object that already carries
// an id returns it without taking the lock.
short pathobject_lookup(t_pathobject *po)
{
    if (!po)
        return 0;
    if (po->id)
        return po->id;
    pathtable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return find_locked(t, po);
}

/* A folder the full table left out: said once in the console and the log,
 * naming it; later ones are left out silently. */
static void report_full(t_pathobject *po)
{
    static std::atomic<bool> said{false};
    // The exchange lets exactly one thread through, even if several meet the full table at once.
    if (said.exchange(true))
        return;
    const std::string &folder = pathobject_native(po);
    const char *text = "the folder table is full (32767 folders): %s and the folders after it are left out";
    error(text, folder.c_str());
    veklogger_log(nullptr, VEKLOG_ERROR, text, folder.c_str());
}

/* Inserts under the lock; a refusal for a full table is reported after it. */
static short insert_or_report(pathtable &t, t_pathobject *po, bool lookup)
{
    bool full = false;
    short id = 0;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        id = lookup ? find_locked(t, po) : 0;
        if (!id)
            id = insert_locked(t, po, &full);
    }
    // The inner block has released the mutex by now. It is not recursive, so a report that came
    // back to the path table while it was held would block on itself.
    if (full)
        report_full(po);
    return id;
}

short path_newfrompathobject(t_pathobject *po)
{
    if (!po || !po->ref.valid())
        return 0;
    // Inserts without searching, so a folder already registered gets a second slot; later searches
    // still return the lower-numbered one. Use pathobject_genpath_pack where one id per folder
    // matters.
    return insert_or_report(table(), po, false);
}

/* Lookup and insertion under one hold of the lock: two threads registering
 * one new folder get one slot. */
short pathobject_genpath_pack(t_pathobject *po)
{
    if (!po || !po->ref.valid())
        return 0;
    if (po->id)
        return po->id;
    return insert_or_report(table(), po, true);
}

short pathobject_genpath_dir(t_pathobject *po)
{
    return pathobject_genpath_pack(po);
}

// Turns the id into the 0 or -1 convention. out is written only on success and may be null when
// registering is all that is wanted.
short path_register_out(t_pathobject *po, short *out)
{
    short id = pathobject_genpath_dir(po);
    if (!id)
        return -1;
    if (out)
        *out = id;
    return 0;
}

short path_fromnative(const std::string &native)
{
    t_pathobject po;
    if (pathobject_fromnative(&po, native) != 0)
        return 0;
    return pathobject_genpath_dir(&po);
}

// An unknown id gives an empty string, while id 0 gives the default folder's name.
std::string path_native(short id)
{
    t_pathobject po;
    if (path_lookup(id, &po) != 0)
        return {};
    return pathobject_native(&po);
}

VEK_BEGIN_C

void path_set_hooks(const vek_files_hooks *hooks)
{
    // Null clears every hook before the built-in collectives are put back.
    hooks_store() = hooks ? *hooks : vek_files_hooks();
    xpcoll_fillhooks(&hooks_store());   /* the kernel's own collectives serve unless replaced */
}

// count is the total number of slots. With lock 0 the mutex is not taken, so the caller must make
// sure that no other thread is using the table.
long path_allocate_internal(long count, long lock)
{
    pathtable &t = table();
    if (lock) {
        std::lock_guard<std::mutex> guard(t.lock);
        return grow_locked(t, count) ? 0 : -1;
    }
    return grow_locked(t, count) ? 0 : -1;
}

short path_new_from_folder(const char *folder)
{
    if (!folder || !*folder)
        return 0;
    std::string native = path_native_of(folder);
    return native.empty() ? 0 : path_fromnative(native);
}

// With check 0 the file need not exist, which suits names of files about to be written. Collective
// ids are refused, and path 0 means the default folder.
short path_topotentialname(short path, const char *file, char *name, short check)
{
    t_pathobject po;
    if (!name || path > 0 || path_lookup(path, &po) != 0)
        return -1;
    return pathobject_topotentialname(&po, file, name, check);
}

short path_topathname(short path, const char *file, char *name)
{
    return path_topotentialname(path, file, name, 1);
}

VEK_END_C

short pathobject_topotentialname(t_pathobject *po, const char *file, char *name, short check)
{
    if (!po || !name)
        return -1;
    char folder[VEK_PATH_MAX];
    if (pathobject_tostring(po, folder) != 0)
        return -1;
    // Without a file name the folder's own name is the result, and check plays no part.
    if (!file || !*file) {
        posix_copy(name, VEK_PATH_MAX, folder);
        return 0;
    }
    if (check) {
        platref child;
        if (!platref_child(po->ref, file, &child, g_path_resolvealiases))
            return -1;
    }
    std::string full = folder;
    // A separator is added only where none is present: "/lib" and "a" give "/lib/a", while "/" and
    // "a" give "/a" and not "//a".
    if (full.empty() || !std::strchr("/:\\", full.back()))
        full += '/';
    full += file;
    return path_nameconform(full.c_str(), name, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE);
}

VEK_BEGIN_C

short path_frompathname(const char *name, short *path, char *filename)
{
    // filename is required, but path may be null. The folder is registered either way.
    if (!name || !filename)
        return -1;
    t_pathobject po;
    if (pathobject_parse(name, &po, filename, 0) != 0)
        return -1;
    return path_register_out(&po, path);
}

short path_getpath(short path, const char *name, short *outpath)
{
    t_pathobject po, sub;
    if (path > 0 || path_lookup(path, &po) != 0 || pathobject_subfolder(&po, name, &sub) != 0)
        return -1;
    return path_register_out(&sub, outpath);
}

short path_createfolder(short path, const char *name, short *outpath)
{
    return path_docreatefolder(path, name, outpath, 0);
}

short path_getname(short path, char *name, short *parentpath)
{
    t_pathobject po;
    if (path > 0 || path_lookup(path, &po) != 0)
        return -1;
    const std::string &native = pathobject_native(&po);
    // The root has no last component, so it takes the boot volume's name. Parent 0 is what ends
    // the climb in path_inpath.
    if (native == "/") {
        if (name)
            posix_copy(name, VEK_FILENAME_MAX, path_getbootname());
        if (parentpath)
            *parentpath = 0;
        return 0;
    }
    size_t slash = native.rfind('/');
    if (name)
        posix_copy(name, VEK_FILENAME_MAX, native.substr(slash + 1));
    if (parentpath) {
        // For "/Users/me" the last slash is at 6, giving "me" and parent "/Users". For "/Users" it
        // is at 0, where the cut would leave nothing, so the parent is set to "/". Asking for the
        // parent registers it.
        std::string parent = slash == 0 ? "/" : native.substr(0, slash);
        *parentpath = path_fromnative(parent);
    }
    return 0;
}

// The result is -1 for "/", for a volume's mount point and for an id that cannot be looked up, and
// 0 for any other registered folder.
short path_isroot(short path)
{
    t_pathobject po;
    if (path > 0 || path_lookup(path, &po) != 0)
        return -1;
    const std::string &native = pathobject_native(&po);
    if (native == "/")
        return -1;
    return path_isvolume_mountpoint(native) ? -1 : 0;
}

short path_exists(short path, const char *file)
{
    if (path > 0) {
        const vek_files_hooks &h = path_hooks();
        void *coll = h.xpcoll_fromvolid ? h.xpcoll_fromvolid(path) : nullptr;
        return coll && h.xpcoll_getnamedentry && h.xpcoll_getnamedentry(coll, file ? file : "") ? 1 : 0;
    }
    t_pathobject po;
    if (path_lookup(path, &po) != 0)
        return 0;
    if (!file || !*file) {
        platref now;
        // The reference is made afresh because an id outlives its folder: one deleted since it was
        // registered still has a slot.
        return platref_make(&now, po.ref.path, true) ? 1 : 0;
    }
    platref child;
    return platref_child(po.ref, file, &child, false) ? 1 : 0;
}

short path_extendedfileinfo(const char *name, short path, t_fileinfo *info, const t_fourcc *typelist, short numtypes,
                            short resolve)
{
    if (!info)
        return -1;
    if (path > 0) {
        info->type = 0;
        info->flags = 0;
        const vek_files_hooks &h = path_hooks();
        return h.xpcoll_gettype ? h.xpcoll_gettype(path, name, info) : (short)-1;
    }
    (void)resolve; /* file information always follows aliases */
    t_pathobject po;
    if (path_lookup(path, &po) != 0)
        return -1;
    return pathobject_getfileinfo(&po, name, info, typelist, numtypes, 1);
}

short path_getmoddate(short path, t_atom_ulong *date)
{
    t_pathobject po;
    catinfo info;
    if (!date || path > 0 || path_lookup(path, &po) != 0 || !platref_catinfo(po.ref, &info))
        return -1;
    *date = (t_atom_ulong)info.mdate;
    return 0;
}

short path_tofsref(short path, const char *name, t_fsref *ref)
{
    t_pathobject po;
    if (!ref || path > 0 || path_lookup(path, &po) != 0)
        return -1;
    // Without a name the reference describes the folder itself.
    platref r = po.ref;
    if (name && !platref_child(po.ref, name, &r, false))
        return -1;
    ref->dev = (unsigned long long)r.dev;
    ref->ino = (unsigned long long)r.ino;
    posix_copy(ref->path, sizeof ref->path, r.path);
    return 0;
}

short path_fromfsref(const t_fsref *ref)
{
    if (!ref || !ref->path[0])
        return 0;
    // Only the stored path counts; dev and ino are not compared.
    return path_fromnative(ref->path);
}

void *path_openfolder(short path)
{
    return path_openfolder_flags(path, 0);
}

short path_foldernextfile(void *folder, t_fourcc *type, char *name, short flags)
{
    t_folderstate *x = (t_folderstate *)folder;
    t_fileref *ref = nullptr;
    // At the end of the folder 0 is returned, with type and name left as the previous step set
    // them.
    if (!x || !path_foldernextfileref(x, &ref))
        return 0;
    // The iteration state keeps the reference until the next step replaces it, so here the caller
    // frees nothing, unlike with path_foldernextfileref.
    delete x->current;
    x->current = ref;
    symbol *s = nullptr;
    fileref_getname(ref, &s);
    if (name)
        posix_copy(name, VEK_FILENAME_MAX, s ? s->name : "");
    t_fourcc t = fileref_getfiletype(ref, flags & PATH_FOLDER_SNIFF);
    // Under this flag a package is reported with the folder type, whatever type
    // fileref_getfiletype gave it.
    if ((flags & PATH_FOLDER_PACKAGES_AS_FOLDERS) && (ref->flags & FILEREF_FOLDER))
        t = kTypeFolder;
    if (type)
        *type = t;
    return 1;
}

void path_closefolder(void *folder)
{
    folderstate_free((t_folderstate *)folder);
}

VEK_END_C

std::vector<path_entry> path_listfolder(short folder)
{
    // An empty result can mean an empty folder or one that could not be opened; path_entrynames
    // tells the two apart.
    std::vector<path_entry> out;
    void *x = path_openfolder(folder);
    if (!x)
        return out;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (path_foldernextfile(x, &type, name, 0))
        out.push_back({name, type});
    path_closefolder(x);
    return out;
}

bool path_entrynames(short folder, std::set<std::string> &names)
{
    t_pathobject po;
    if (path_lookup(folder, &po) != 0)
        return false;
    std::string native = pathobject_native(&po);
    folderreader *dir = folderreader_open(native, true);
    if (!dir)
        return false;
    // Takes the names straight from the directory entries, without types or file references. They
    // are added to what the set already holds.
    while (const struct dirent64 *e = folderreader_next(dir))
        names.insert(e->d_name);
    folderreader_close(dir, native);
    return true;
}

VEK_BEGIN_C

short path_copyfile(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    t_pathobject src, dst;
    if (!srcname || path_lookup(srcpath, &src) != 0 || path_lookup(dstpath, &dst) != 0)
        return -1;
    // A null or empty dstname keeps the source's name, and every failure is reduced to -1.
    return pathobject_copyfile(&src, srcname, &dst, dstname && *dstname ? dstname : srcname) == 0 ? 0 : -1;
}

short path_copyfolder(short srcpath, short dstpath, const char *name, long flags, short *newpath)
{
    return path_do_copyfolder(srcpath, dstpath, name, 1, newpath, flags & 1, nullptr);
}

short path_deletefolder(short path, const char *name)
{
    t_pathobject parent, sub;
    short known = 0;
    // The id must be found before the deletion, while the subfolder can still be resolved.
    // pathobject_lookup is used so that a folder without an id does not get one just to be
    // deleted.
    if (path_lookup(path, &parent) == 0 && pathobject_subfolder(&parent, name, &sub) == 0)
        known = pathobject_lookup(&sub);
    short err = cocoa_utils_path_deletefolder(path, name);
    // The search list is touched only after a successful deletion. The slot in the path table
    // stays filled, so the id is not given to another folder.
    if (err == 0 && known)
        path_remove(&g_path_pathlist_search, known, 1);
    return err;
}

VEK_END_C
