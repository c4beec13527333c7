/* Merging a collective back into a folder on disk (unfreezing a device).
 *
 * Preparation settles one action per entry from its disk copy: nothing to
 * do, use the collective's copy, or keep the disk file. Merging then writes
 * each entry as its action says; a disk file about to be replaced, and a
 * collective copy not used, are first saved in a "discarded" folder made
 * once per merge, so nothing is lost. Entry names reach the disk only when
 * they name one item inside the destination folder. */
#include "kernel/files/collective_internal.h"
#include "kernel/files/files_internal.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/pathcache.h"

#include <cstring>
#include <ctime>

namespace {

// Disk and collective copies of this type are compared by date alone: prepare_entry and
// xpcentry_isconflict leave out the size test for it.
constexpr t_fourcc kTypeExternal = VEK_FOURCC('k', 'W', 'o', 'X');
constexpr t_fourcc kTypePackage = VEK_FOURCC('p', 'k', 'g', '@');

// Null until xpcoll_setquestion is called. xpcoll_unfreezedevice then takes the answer as 0, which
// counts as declining the development path.
long (*s_question)(const char *text, const char *question) = nullptr;

bool is_main(const t_xpcentry *e) { return (e->flags & XPCENTRY_FLAG_MAIN) != 0; }
bool is_low(const t_xpcentry *e) { return (e->flags & XPCENTRY_FLAG_LOWPRIORITY) != 0; }
const char *fname(const t_xpcentry *e) { return e->filename ? e->filename->name : ""; }

// Called only when the disk file's date or size differs from the last preparation. It never yields
// XPC_MERGE_UNDECIDED.
long wanted_action(const t_xpcentry *e)
{
    if (is_low(e))
        return XPC_MERGE_NOTHING;
    object *project = vekcore_event_getproject(nullptr);
    if (project && object_method(project, VEK_SYM("filewantsglobal"), gensym(fname(e))))
        return XPC_MERGE_USEDISK;
    return XPC_MERGE_USECOLL;
}

/* Looks the entry up on disk and settles its action; true when not found. */
bool prepare_entry(t_xpcentry *e)
{
    char name[VEK_PATH_MAX];
    posix_copy(name, sizeof name, fname(e));
    short path = 0;
    t_fourcc type = 0;
    // A name found at a path above 0 lies inside a collective rather than in a folder, so it
    // counts as not on disk.
    if (!*name || locatefile_extended_flags(name, &path, &type, &e->type, 1, LOCATEFILE_SKIP_COLLECTIVES) != 0 ||
        path > 0) {
        e->diskpath = 0;
        e->diskdate = 0;
        e->mergeaction = XPC_MERGE_USECOLL;
        return true;
    }
    t_atom_ulong date = 0, size = 0;
    path_getfiledatesandsize(name, path, nullptr, &date, nullptr, &size);
    e->diskpath = path;
    // The prepared date and size remember what the disk file looked like last time. While both are
    // unchanged the action is left alone, so a choice made through xpcentry_setmergeaction
    // outlasts another xpcoll_initmerge, unless the tests below overrule it.
    if (date != e->prepdate || size != e->prepsize) {
        e->diskdate = e->prepdate = date;
        e->disksize = e->prepsize = size;
        e->mergeaction = wanted_action(e);
    }
    // These tests overrule any earlier choice. With a collective copy of date 500 and size 20, a
    // disk file of 500 and 20 needs nothing; one of 500 and 25 keeps its action, unless the entry
    // is of the external type, whose size is not compared.
    if (e->diskdate == 0)
        e->mergeaction = XPC_MERGE_USECOLL;
    else if (e->diskdate == e->moddate && (e->type == kTypeExternal || e->disksize == e->size))
        e->mergeaction = XPC_MERGE_NOTHING;
    return false;
}

// Counts are cached: xpcoll_initmerge and xpcentry_setmergeaction only set dirty, and the next
// xpcoll_countconflicts pays for the walk. Code that changes an action or a disk date directly
// must set dirty too, or old counts are returned.
void recount(t_xpcoll *x)
{
    if (!x->dirty)
        return;
    x->conflicts = x->unresolved = 0;
    for (t_xpcentry *e : *x->entries)
        if (xpcentry_isconflict(e)) {
            x->conflicts++;
            if (e->mergeaction == XPC_MERGE_UNDECIDED)
                x->unresolved++;
        }
    x->dirty = 0;
}

/* ---- writing entries out ---- */

struct mergerun {
    // In the folder ids below, 0 means not made yet or failed, so the next entry that needs the
    // folder tries again.
    t_xpcoll *x = nullptr;
    short base = 0;          /* destination base folder, made on first need */
    short parent = 0;
    std::string basename;
    short discarded = 0;     /* made once per merge */
};

short base_folder(mergerun &m)
{
    // An existing folder is taken before one is created, so unfreezing into a folder that is
    // already there adds to it.
    if (!m.base && path_getpath(m.parent, m.basename.c_str(), &m.base) != 0)
        if (path_createfolder(m.parent, m.basename.c_str(), &m.base) != 0)
            m.base = 0;
    return m.base;
}

short discarded_folder(mergerun &m)
{
    if (m.discarded || !base_folder(m))
        return m.discarded;
    short outer = 0;
    if (path_createfolder(m.base, "discarded", &outer) != 0)
        return 0;
    time_t now = time(nullptr);
    struct tm tm = {};
    localtime_r(&now, &tm);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are written as 2024-03. The zero
    // padding makes the folder names sort by time.
    std::snprintf(name, sizeof name, "discarded_%.4d-%.2d-%.2d_%.2d-%.2d-%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (path_createfolder(outer, name, &m.discarded) != 0)
        m.discarded = 0;
    return m.discarded;
}

bool write_bytes(const std::string &bytes, short folder, const t_xpcentry *e)
{
    // Folder 0 is how base_folder and discarded_folder report failure; it ends here as false, and
    // the caller posts the error.
    if (!folder || path_writefile_safely(fname(e), folder, bytes.data(), (long)bytes.size()) != 0)
        return false;
    // The file takes over the entry's date, so the next prepare_entry sees equal dates and sizes
    // and settles on nothing to do. An entry with date 0 keeps the time of writing.
    if (e->moddate)
        path_setfilemoddate(fname(e), folder, e->moddate);
    return true;
}

void backup_disk_copy(mergerun &m, const t_xpcentry *e)
{
    short to = discarded_folder(m);
    std::string from = path_native(e->diskpath), dest = path_native(to);
    if (to && path_copyfile(e->diskpath, fname(e), to, fname(e)) == 0)
        post("copied original disk file from %s to %s\n", from.c_str(), dest.c_str());
    else
        error("error copying original disk file from %s to %s\n", from.c_str(), dest.c_str());
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    // An empty prefix would match every string, so it is refused.
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

short destination(mergerun &m, const t_xpcentry *e, long flags)
{
    // With this flag a disk copy is replaced in place only when its folder's path begins with the
    // base folder's path. A copy found elsewhere stays as it is and the entry goes to the base
    // folder.
    if (flags & XPC_MERGEFLAG_UNDERBASE) {
        short base = base_folder(m);
        if (e->diskpath && base && starts_with(path_native(e->diskpath), path_native(base)))
            return e->diskpath;
        return base;
    }
    return e->diskpath ? e->diskpath : base_folder(m);
}

void use_collective_copy(mergerun &m, const t_xpcentry *e, const std::string &bytes, long flags)
{
    // The backup has to come first, because the write below may replace this very file.
    if (e->diskpath)
        backup_disk_copy(m, e);
    short to = destination(m, e, flags);
    if (e->type == kTypePackage || e->type == kTypeFolder)
        return;   /* folders arrive as archives, which are unpacked when the collective opens */
    std::string where = to ? native_join(path_native(to), fname(e)) : fname(e);
    if (write_bytes(bytes, to, e))
        post("file written to %s\n", where.c_str());
    else
        error("error writing file to %s\n", where.c_str());
    if (object *project = vekcore_event_getproject(nullptr))
        object_method(project, VEK_SYM("setfilewantsglobal"), gensym(fname(e)));
}

// The disk file is not touched. What gets saved in the discarded folder is the collective's
// version, the one that loses.
void keep_disk_copy(mergerun &m, const t_xpcentry *e, const std::string &bytes)
{
    post("backing up file: %s\n", fname(e));
    short to = discarded_folder(m);
    if (!write_bytes(bytes, to, e))
        error("unable to open file for writing: %s\n", fname(e));
}

bool skipped(t_xpcoll *x, const t_xpcentry *e, long flags)
{
    if (is_main(e) && !(flags & XPC_MERGEFLAG_MAIN))
        return true;
    char buf[VEK_PATH_MAX];
    posix_copy(buf, sizeof buf, fname(e));
    // An entry already extracted to the cache folder needs no second copy. The lookup gets its own
    // buffer because a symbol's text is shared.
    if (x->cache && *buf && pathcache_fast_locatefile(x->cache, buf, nullptr, nullptr, nullptr, 0) == 0) {
        post("xpcentry_merge: %s will be skipped, already resolved in the device's project folder\n", fname(e));
        return true;
    }
    // The parts are looked for anywhere in the name, not only at its end.
    for (const char *part : {"/zipfile", "/plist", "/resfile", "/resource", "/executable"})
        if (std::strstr(fname(e), part))
            return true;
    return false;
}

void merge_entry(mergerun &m, t_xpcentry *e, long flags)
{
    if (skipped(m.x, e, flags))
        return;
    std::string bytes;
    // Reading comes before the action is looked at, so an entry that cannot be opened leaves the
    // disk file untouched and makes no backup. Folders and packages pass with empty bytes, since
    // use_collective_copy returns before writing them.
    if (e->type != kTypeFolder && e->type != kTypePackage) {
        if (!xpcoll_safe_itemname(fname(e), "collective entry"))
            return;
        if (!xpcoll_readentry(m.x, e, bytes)) {
            error("xpcentry_merge: can't open entry %s\n", fname(e));
            return;
        }
    }
    switch (e->mergeaction) {
    case XPC_MERGE_UNDECIDED: error("xpcentry_merge: mergeaction is unknown\n"); break;
    case XPC_MERGE_USECOLL: use_collective_copy(m, e, bytes, flags); break;
    case XPC_MERGE_USEDISK: keep_disk_copy(m, e, bytes); break;
    default: break;
    }
}

} // namespace

VEK_BEGIN_C

long xpcoll_initmerge(t_xpcoll *x, long flags)
{
    if (!x || !object_valid((object *)x))
        return 0;
    x->dirty = 1;
    // Bit 0 is set when some entry is low priority, bit 1 when such an entry was not found on disk
    // and so will come from the collective. One missing low-priority entry gives 3.
    long answer = 0;
    for (t_xpcentry *e : *x->entries) {
        if (is_low(e))
            answer |= 1;
        if ((is_main(e) && !(flags & XPC_MERGEFLAG_MAIN)) || (e->flags & XPCENTRY_FLAG_NOMERGE))
            e->mergeaction = XPC_MERGE_NOTHING;
        else if (e->type == kTypeFolder || e->type == kTypePackage)
            e->mergeaction = XPC_MERGE_USECOLL;
        else if (prepare_entry(e) && is_low(e))
            answer |= 2;
    }
    return answer;
}

long xpcoll_merge(t_xpcoll *x, object *, short parent, const char *folder, long flags)
{
    if (!x || !object_valid((object *)x) || !folder)
        return -1;
    mergerun m;
    m.x = x;
    m.parent = parent;
    m.basename = folder;
    // The reference keeps the collective alive while messages go out to the project object. The
    // pointer list is copied so that a change to the entry list does not disturb the loop; the
    // entries still belong to the collective.
    xpcoll_reference(x);
    std::vector<t_xpcentry *> entries = *x->entries;
    for (t_xpcentry *e : entries)
        merge_entry(m, e, flags);
    xpcoll_dereference(x);
    // Failures of single entries are posted and do not change the result; -1 is only for bad
    // arguments.
    return 0;
}

long xpcoll_unfreezedevice(t_xpcoll *x, object *patcher, object *device)
{
    if (!x || !object_valid((object *)x) || !device)
        return -1;
    object_method(device, VEK_SYM("setunfreezing"), (void *)1);
    if (object_attr_getlong(device, VEK_SYM("devpathtype"))) {
        symbol *where = (symbol *)object_method(device, VEK_SYM("getpotentialprojectpathname"));
        char text[VEK_PATH_MAX + 128];
        std::snprintf(text, sizeof text, str_tr("This device is using the development path '%s'."),
                      where ? where->name : "");
        long answer = s_question ? s_question(text, str_tr("Would you like to unfreeze to the development path?")) : 0;
        // An answer other than 1 switches the device to its default project path, so devpathtype
        // has to be read again below.
        if (answer != 1) {
            object_attr_setlong(device, VEK_SYM("devpathtype"), 0);
            object_method(device, VEK_SYM("getprojectpath_default"));
        }
    }
    bool devpath = object_attr_getlong(device, VEK_SYM("devpathtype")) != 0;
    short project = (short)(t_ptr_int)object_method(device, VEK_SYM("getprojectpath"));
    xpcoll_reference(x);
    post("%s", str_tr("unfreezing device..."));
    xpcoll_initmerge(x, 0);
    // Conflicts stop the unfreezing before the patcher is detached or a file is written.
    if (xpcoll_countconflicts(x, 1) > 0) {
        xpcoll_dereference(x);
        symbol *name = patcher ? object_attr_getsym(patcher, VEK_SYM("name")) : nullptr;
        error(str_tr("%s has new unresolved conflicts and cannot be unfrozen"), name ? name->name : "");
        return -1;
    }
    // The patcher lets go of the collective here; the reference taken above keeps x usable for the
    // merge.
    if (patcher)
        object_method(patcher, VEK_SYM("setcoll"), (void *)nullptr);
    char name[VEK_PATH_MAX];
    short parent = 0;
    // xpcoll_merge wants a parent and a folder name, because it may have to create the folder, so
    // the project path is split in two.
    if (project && path_getname(project, name, &parent) == 0)
        xpcoll_merge(x, patcher, parent, name, XPC_MERGEFLAG_UNDERBASE);
    xpcoll_dereference(x);
    if (patcher)
        object_attr_setchar(patcher, VEK_SYM("cansave"), 1);
    if (devpath)
        object_method(device, VEK_SYM("ensuredevpath"));
    object_method(device, VEK_SYM("setunfreezing"));
    post("%s", str_tr("unfreeze complete"));
    return 0;
}

void xpcoll_setquestion(long (*fn)(const char *text, const char *question)) { s_question = fn; }

long xpcentry_mergeaction(t_xpcentry *e) { return e ? e->mergeaction : 0; }

void xpcentry_setmergeaction(t_xpcentry *e, long action)
{
    if (!e)
        return;
    e->mergeaction = action;
    if (e->owner)
        e->owner->dirty = 1;
}

long xpcentry_isconflict(t_xpcentry *e)
{
    if (!e)
        return 0;
    // A date or path of 0 means there is no disk copy to disagree with. Equal dates with sizes 20
    // and 25 are still a conflict, except for the external type.
    bool date = e->diskdate && e->diskdate != e->moddate;
    bool size = e->type != kTypeExternal && e->diskpath && e->disksize != e->size;
    return date || size ? 1 : 0;
}

long xpcentry_islowpriority(t_xpcentry *e) { return e && is_low(e) ? 1 : 0; }

long xpcoll_countconflicts(t_xpcoll *x, long unresolved)
{
    if (!x || !object_valid((object *)x))
        return 0;
    recount(x);
    return (long)(unresolved ? x->unresolved : x->conflicts);
}

// Counted afresh on every call, main and low-priority entries included, so it does not depend on
// the dirty mark.
long xpcoll_countmergeaction(t_xpcoll *x, long action)
{
    long n = 0;
    if (x && object_valid((object *)x))
        for (t_xpcentry *e : *x->entries)
            n += e->mergeaction == action ? 1 : 0;
    return n;
}

VEK_END_C
