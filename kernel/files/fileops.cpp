/* File operations by path id and name: opening and creating, folders,
 * copying, moving, renaming, deleting, temporary files, the temporary
 * folder and its lock files, type information, dates and folder listings.
 *
 * Names handed to these calls are single components (no '/', not "." or
 * ".."), so an operation never reaches outside the folder it was given.
 * Resource forks do not exist here: the fork calls fail as for a file that
 * has none. Settings and documents are written through a temporary file in
 * the same folder renamed over the old one. */
#include "kernel/files/atomicfile.h"
#include "kernel/files/regularfile.h"
#include "kernel/files/files_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBatch = 32;

// A file made by path_copytotempfile, kept by name and folder id so that path_deletetempfiles can
// remove it.
struct tempfile {
    std::string name;
    short path;
};

// State shared by the whole process. The lock guards every field: the template that new files take
// their times from, the list of temporary files, and this process's hold on the temporary folder.
// lockfd and lockname are set and cleared together.
struct fileopsstate {
    std::mutex lock;
    std::string existingname;   /* the existing-file template */
    short existingpath = 0;
    std::vector<tempfile> tempfiles;
    int lockfd = -1;            /* this process's lock file in the temporary folder */
    std::string lockname;
    bool tempscanned = false;
};

fileopsstate &ops()
{
    // Allocated once and never freed, so the state can still be used while static objects are
    // being destroyed at exit.
    static fileopsstate *s = new fileopsstate;
    return *s;
}

/* The folder and item name a file named by (name, path) is created as: in
 * the default folder a name may carry its own folder. */
bool creation_target(const char *name, short path, t_pathobject *folder, std::string &filename)
{
    char last[VEK_FILENAME_MAX];
    short id = path;
    filename = name;
    // Id 0 and the default folder's own id are treated alike. A name such as "sub/take.txt" is
    // split into the id of "sub" and "take.txt"; a plain name, or one that can't be split, stays
    // as it is with id 0.
    if (path == 0 || path == path_getdefault()) {
        short split = 0;
        if (path_namehasseparators(name, nullptr) && path_frompotentialpathname(name, &split, last) == 0 && last[0]) {
            id = split;
            filename = last;
        } else {
            id = 0;
        }
    }
    // Positive ids stand for collectives, in which nothing can be created. The file name is not
    // checked here, so callers must pass it through path_valid_itemname before they join it to the
    // folder.
    return id <= 0 && path_lookup(id, folder) == 0;
}

int open_flags(short perm)
{
    // Bits outside the read and write permissions are masked off first, and a value with neither
    // bit opens for reading only.
    switch (perm & PATH_RW_PERM) {
    case PATH_WRITE_PERM: return O_WRONLY;
    case PATH_RW_PERM: return O_RDWR;
    default: return O_RDONLY;
    }
}

/* Opens a regular file without blocking; a pipe, device, socket or folder
 * in its place is refused with an error naming it and what it is (a pipe
 * would hold the opening thread until something writes to it). */
int open_regular_posting(const char *native, int access)
{
    const char *refusal = nullptr;
    const int fd = regularfile_open_mode(native, access, &refusal);
    if (fd < 0 && regularfile_refused_kind(refusal))
        error("%s: %s", native, refusal);
    return fd;
}

/* A descriptor as a file record, closed when it can't be one. */
short adopt_fd(int fd, _filestruct **file)
{
    // Takes over the descriptor whatever happens: the record has it on success and it is closed on
    // failure. A negative one is accepted, so callers can pass the result of an open straight in.
    if (fd < 0)
        return -1;
    if (sysfile_openfd(fd, file) != 0) {
        close(fd);
        return -1;
    }
    return 0;
}

/* adopt_fd for a descriptor that may name a folder. */
short wrap_fd(int fd, _filestruct **file)
{
    struct stat st;
    // Opening a folder for reading succeeds on Linux, so the open alone doesn't rule one out. A
    // descriptor that can't be examined is closed and refused as well.
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(fd);
        return -1;
    }
    return adopt_fd(fd, file);
}

std::string suffix_without_dots(const char *name)
{
    // "loop.one.aif" gives "aif"; a name without a dot, or one ending in a dot, gives an empty
    // string.
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return {};
    while (*dot == '.')
        dot++;
    return dot;
}

/* Folders never deleted as a whole, whatever asks. */
bool protected_folder(const std::string &native)
{
    if (native == "/")
        return true;
    for (const std::string &p : {path_home_native(), path_appsupport_native(), path_documents_native()})
        if (!p.empty()) {
            char canon[PATH_MAX];
            // The candidates are resolved through realpath before the comparison, so the caller
            // must hand in an already resolved path. If the home folder is reached through a link,
            // only the link's target compares equal.
            if (realpath(p.c_str(), canon) && native == canon)
                return true;
        }
    return false;
}

void free_list(std::vector<t_fileref *> &list)
{
    // Entries already handed out by path_foldernextfileref are null here, and deleting null does
    // nothing.
    for (t_fileref *r : list)
        delete r;
    list.clear();
}

/* Names a listing never shows. */
bool unlisted(const char *name)
{
    return !std::strcmp(name, ".DS_Store") || !std::strcmp(name, ".") || !std::strcmp(name, "..");
}

/* Reads up to 32 entries into the batch, each with its catalog information
 * (unlisted names are passed over before they are looked up); false at the
 * end or on error. The search-path walk's listings (folders only) are kept. */
bool read_batch(t_folderstate *x)
{
    x->batch.clear();
    x->batchnext = 0;
    // done stays set once the end or a failed open is met, so later calls return false without
    // opening the folder again.
    if (x->done)
        return false;
    if (!x->iterator) {
        x->iterator = folderreader_open(pathobject_native(&x->folder), x->foldersonly);
        if (!x->iterator) {
            x->done = true;
            return false;
        }
    }
    folderreader *dir = (folderreader *)x->iterator;
    while (x->batch.size() < kBatch) {
        const struct dirent64 *e = folderreader_next(dir);
        if (!e) {
            x->done = true;
            break;
        }
        // Only entries known to be regular files are dropped early. Links and entries of unknown
        // type go on to the lookup, since they may turn out to be folders.
        if (unlisted(e->d_name) || (x->foldersonly && e->d_type == DT_REG)) {
            x->visited++;
            continue;
        }
        t_folderstate::record rec;
        rec.name = e->d_name;
        rec.ref.path = native_join(x->folder.ref.path, e->d_name);
        if (!platref_catinfo(rec.ref, &rec.info, &rec.ref))
            continue;   /* gone since it was listed */
        x->batch.push_back(std::move(rec));
    }
    // The last batch may be short: with 40 usable entries the first call returns 32, the second
    // returns 8 and sets done, and the third returns false. Entries that vanished don't count
    // towards the 32, so they can't end a listing early.
    return !x->batch.empty();
}

void close_reader(t_folderstate *x)
{
    // Can be called twice, since the pointer is cleared: folderstate_open closes the reader as
    // soon as the list is complete, and folderstate_free calls this again.
    if (x->iterator) {
        folderreader_close((folderreader *)x->iterator, pathobject_native(&x->folder));
        x->iterator = nullptr;
    }
}

} // namespace

/* ---- folder listings ---- */

long path_foldernextfile_imp(t_folderstate *x, t_fileref *ref, long flags)
{
    for (;;) {
        // Refills only when the batch is used up. read_batch clears the vector, so the record
        // taken below must not be held across a refill.
        if (x->batchnext >= x->batch.size() && !read_batch(x))
            return 0;
        const t_folderstate::record &rec = x->batch[x->batchnext++];
        const char *name = rec.name.c_str();
        x->visited++;
        // Aliases are followed only if the caller didn't forbid it and the global setting allows
        // it. An item that can't be turned into a reference is skipped, and the listing goes on
        // with the next one.
        if (fileref_fromfsref_catinfo_doit(ref, rec.ref, &rec.info, name, &x->folder,
                                           !(flags & PATH_FOLDER_NO_ALIASES) && g_path_resolvealiases) != 0)
            continue;
        ref->name = gensym(name);   /* an item keeps the name it is listed under */
        if (ref->flags & FILEREF_FOLDER) {
            // A package gets its flag and is not counted as a subfolder, unless the caller asked
            // for packages to be plain folders.
            if (!(flags & PATH_FOLDER_PACKAGES_AS_FOLDERS) && fileref_ispackage(ref))
                ref->flags |= FILEREF_PACKAGE;
            else
                x->subfolders++;
        }
        return 1;
    }
}

int folderfiles_cmpfn(const t_fileref *a, const t_fileref *b)
{
    // Ignores case and treats a missing name as "", which sorts first.
    return strcasecmp(a->name ? a->name->name : "", b->name ? b->name->name : "");
}

t_folderstate *folderstate_open(short path, long flags, bool foldersonly)
{
    if (path > 0)
        return nullptr;
    t_folderstate *x = new t_folderstate;
    if (path_lookup(path, &x->folder) != 0) {
        delete x;
        return nullptr;
    }
    x->foldersonly = foldersonly;
    x->visited = 1;
    // The whole folder is read before anything is handed out, so callers may create or delete
    // items while they walk the list. One reference more than needed is allocated, and the last
    // one is deleted when the listing ends.
    for (;;) {
        t_fileref *ref = new t_fileref;
        if (!path_foldernextfile_imp(x, ref, flags)) {
            delete ref;
            break;
        }
        x->list.push_back(ref);
    }
    close_reader(x);
    // The sort is stable, so names that differ only in case, such as "A" and "a", stay in the
    // order the folder gave them.
    std::stable_sort(x->list.begin(), x->list.end(),
                     [](const t_fileref *a, const t_fileref *b) { return folderfiles_cmpfn(a, b) < 0; });
    return x;
}

short path_foldernextfileref(t_folderstate *x, t_fileref **out)
{
    if (!x || x->cursor >= x->list.size())
        return 0;
    *out = x->list[x->cursor];
    // The reference now belongs to the caller, who must delete it. Its slot is cleared so that
    // folderstate_free doesn't delete it again.
    x->list[x->cursor++] = nullptr;
    return 1;
}

void folderstate_free(t_folderstate *x)
{
    if (!x)
        return;
    free_list(x->list);
    delete x->current;
    close_reader(x);
    delete x;
}

/* ---- temporary folder ---- */

bool path_tempfolder_switch()
{
    return true;   /* nothing turns the application-local folder off */
}

void path_tempfolder_reset_for_test()
{
    fileopsstate &s = ops();
    std::lock_guard<std::mutex> guard(s.lock);
    // Closing the descriptor releases the lock but leaves its file in the folder. With tempscanned
    // cleared, the next pathobject_tempfolder scans again and finds that file stale.
    if (s.lockfd >= 0)
        close(s.lockfd);
    s.lockfd = -1;
    s.lockname.clear();
    s.tempscanned = false;
}

bool path_tempfolder_lockheld()
{
    fileopsstate &s = ops();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.lockfd >= 0;
}

namespace {

std::string temp_folder_name()
{
    std::string part = program_invocation_short_name ? program_invocation_short_name : "";
    if (part.empty())
        part = path_getappname();
    if (part.empty())
        part = "Vek";
    // Only the part after the last dot is kept: "org.demo.studio" gives "temp64-studio". A name
    // that ends in a dot is kept whole, as nothing would be left of it.
    size_t dot = part.rfind('.');
    if (dot != std::string::npos && dot + 1 < part.size())
        part = part.substr(dot + 1);
    // A name of 20 characters stays whole and one of 21 is cut to 19.
    if (part.size() >= 21)
        part.resize(19);
    return "temp64-" + part;
}

/* True when another running instance holds a lock file in the folder; stale
 * lock files (no holder) are deleted. */
bool scan_locks(const std::string &folder)
{
    bool held = false;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (struct dirent *e = readdir(dir)) {
        // Matches the names that mkostemp makes from "q31_lock_XXXXXX" in pathobject_tempfolder: 9
        // fixed characters and 6 random ones make 15. A change to that template has to be made
        // here too.
        if (std::strncmp(e->d_name, "q31_lock_", 9) != 0 || std::strlen(e->d_name) != 15)
            continue;
        std::string full = native_join(folder, e->d_name);
        int fd = open(full.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // A lock file that can't be opened counts as held, so in doubt the folder is not cleared.
        if (fd < 0) {
            held = true;
            continue;
        }
        // The system drops a lock when its holder exits or crashes, so getting it shows that
        // nobody holds the file. A lock held by this process through another descriptor would also
        // count as held, which is why the scan runs before the process takes its own.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(full.c_str());
        else
            held = true;
        close(fd);
    }
    closedir(dir);
    return held;
}

/* The names in a folder other than "." and ".."; false when it can't be read. */
bool folder_names(const std::string &folder, std::vector<std::string> &names)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (struct dirent *e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(dir);
    return true;
}

/* Nothing is left to clean up: the folder holds at most the collectives'
 * folder "vkt", empty, which start-up makes again at once. Deleting and
 * making again such a folder at every start costs a few journal writes. */
bool already_clean(const std::string &folder)
{
    std::vector<std::string> names, inside;
    if (!folder_names(folder, names) || names.size() > 1)
        return false;
    if (names.empty())
        return true;
    std::string vkt = native_join(folder, "vkt");
    struct stat st;
    // lstat doesn't follow links, so a link named "vkt" isn't mistaken for the empty folder.
    return names[0] == "vkt" && lstat(vkt.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && folder_names(vkt, inside) &&
           inside.empty();
}

} // namespace

short pathobject_tempfolder(t_pathobject *out)
{
    if (!out)
        return -1;
    if (!path_tempfolder_switch()) {
        const char *tmp = std::getenv("TMPDIR");
        return pathobject_fromnative(out, tmp && *tmp == '/' ? tmp : "/tmp");
    }
    // The steps from here depend on their order: find the folder, take the guard lock, scan and
    // clear once per process, then take this process's own lock file, and only then release the
    // guard. Later calls skip all of it while the own lock is held.
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return -1;
    std::string prefsnative = path_native(prefs), name = temp_folder_name();
    std::string folder = native_join(prefsnative, name.c_str());
    fileopsstate &s = ops();
    std::lock_guard<std::mutex> guard(s.lock);
    // Also entered when the scan is done but no lock file is held, either because making one
    // failed or because path_deletetempfiles gave it up. Only the lock step is then repeated.
    if (!s.tempscanned || s.lockfd < 0) {
        /* Instances starting together take turns on a guard lock beside the
         * folder, so that one's scan and clean-up never meets another's
         * half-made lock file. */
        std::string guardname = folder + ".lock";
        // The guard file lies beside the folder, not in it, because the folder may be deleted
        // below. A failure here returns before tempscanned is set, so the next call tries the
        // whole sequence again.
        int guardfd = open(guardname.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (guardfd < 0 || flock(guardfd, LOCK_EX) != 0) {
            if (guardfd >= 0)
                close(guardfd);
            return -1;
        }
        if (!s.tempscanned) {
            s.tempscanned = true;
            mkdir(folder.c_str(), 0777);
            // The contents are deleted only when no other instance holds a lock, as they may be
            // files that it is using.
            if (!scan_locks(folder) && !already_clean(folder)) {
                cocoa_utils_path_deletefolder(prefs, name.c_str());
                mkdir(folder.c_str(), 0777);
            }
        }
        // Needed when the scan was done earlier and the folder has gone since. If it exists, the
        // call fails harmlessly.
        mkdir(folder.c_str(), 0777);
        if (s.lockfd < 0) {
            std::string tmpl = folder + "/q31_lock_XXXXXX";
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back(0);
            int fd = mkostemp(buf.data(), O_CLOEXEC);
            // The open, locked descriptor is what marks the folder as in use, so it stays open in
            // lockfd. If the lock can't be had, the file is removed and the folder is still
            // returned.
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
                s.lockfd = fd;
                s.lockname = buf.data();
            } else if (fd >= 0) {
                close(fd);
                unlink(buf.data());
            }
        }
        // Released only now, when the own lock file exists and is locked, so the next instance's
        // scan finds it held. The guard file itself stays on disk.
        flock(guardfd, LOCK_UN);
        close(guardfd);
    }
    return pathobject_fromnative(out, folder);
}

VEK_BEGIN_C

/* ---- opening and creating ---- */

short path_opensysfile(const char *name, short path, _filestruct **file, short perm)
{
    if (!file)
        return -1;
    *file = nullptr;
    if (path > 0) {
        const vek_files_hooks &h = path_hooks();
        _filestruct *f = nullptr;
        // The hook may leave a file record behind even when it fails; that record is closed here
        // and the caller's pointer stays null.
        if (!h.xpcoll_openfile || h.xpcoll_openfile(path, name, &f, perm) != 0) {
            if (f)
                sysfile_close(f);
            return -1;
        }
        *file = f;
        return 0;
    }
    t_fileref ref;
    if (!name || !*name || fileref_frompath(&ref, path, name) != 0 || (ref.flags & FILEREF_FOLDER))
        return -1;
    /* the opening looked at the descriptor: it is a regular file */
    return adopt_fd(open_regular_posting(ref.ref.path.c_str(), open_flags(perm)), file);
}

short path_createsysfile(const char *name, short path, t_fourcc type, _filestruct **file)
{
    if (!file || !name || !*name)
        return -1;
    *file = nullptr;
    t_pathobject po;
    std::string filename;
    if (!creation_target(name, path, &po, filename))
        return -1;
    return pathobject_createfile_mac(&po, filename.c_str(), file, type, PATH_RW_PERM, 1, 0);
}

short path_closesysfile(_filestruct *file)
{
    return file && sysfile_close(file) == 0 ? 0 : -1;
}

VEK_END_C

short pathobject_createfile_mac(t_pathobject *folder, const char *name, _filestruct **file, t_fourcc type,
                                short perm, long create, long resfork)
{
    (void)type; /* files keep no type of their own here: the registry types them by name and content */
    if (!folder || !file || !path_valid_itemname(name) || resfork)
        return -1;
    *file = nullptr;
    std::string full = native_join(pathobject_native(folder), name);
    // An existing file is opened without truncating it, so its old content remains. With create
    // set it is opened for reading and writing, whatever perm says.
    int fd = open(full.c_str(), (create ? O_RDWR : open_flags(perm)) | O_CLOEXEC);
    if (fd >= 0)
        return wrap_fd(fd, file);
    // Only a missing file leads on to creation; other errors, such as a lack of permission, are
    // returned as failure.
    if (!create || errno != ENOENT)
        return -1;
    // O_EXCL makes this fail if someone else created the file since the first open, instead of
    // sharing it unnoticed.
    fd = open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    fileopsstate &s = ops();
    std::string tname;
    short tpath;
    {
        // The template is copied under the lock, so the lookups and file calls that follow run
        // without holding it.
        std::lock_guard<std::mutex> guard(s.lock);
        tname = s.existingname;
        tpath = s.existingpath;
    }
    t_pathobject tfolder;
    struct stat st;
    if (!tname.empty() && path_lookup(tpath, &tfolder) == 0 &&
        stat(native_join(pathobject_native(&tfolder), tname.c_str()).c_str(), &st) == 0) {
        // A new file takes the access and modification times of the template set with
        // path_setexistingfile. A missing template is passed over, and failing to set the times
        // doesn't fail the creation.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(fd, times);
    }
    return wrap_fd(fd, file);
}

VEK_BEGIN_C

void path_setexistingfile(const char *name, short path)
{
    fileopsstate &s = ops();
    std::lock_guard<std::mutex> guard(s.lock);
    // Stays in force for each file created afterwards, until another call replaces it. A null or
    // empty name turns it off.
    s.existingname = name ? name : "";
    s.existingpath = name && *name ? path : 0;
}

short path_openresfile(const char *, short, short *refnum, short)
{
    if (refnum)
        *refnum = 0;
    return -1;   /* no file has a resource fork here */
}

short path_openressysfile(const char *name, short path, _filestruct **file, short)
{
    (void)name;
    if (!file)
        return -1;
    *file = nullptr;
    if (path <= 0)
        return -1;   /* no file has a resource fork here */
    // Collectives get a record over an empty memory handle, so the caller has a file to work with
    // although there is no fork behind it.
    t_handle h = sysmem_newhandle(0);
    _filestruct *f = nullptr;
    if (!h || sysfile_openhandle(h, 0, &f) != 0) {
        sysmem_freehandle(h);
        return -1;
    }
    f->fork = (t_uint32)path;   /* a placeholder holding the collective volume */
    f->flags |= SYSFILE_RESOURCE_FILE | SYSFILE_DONTCLOSEFORK;
    *file = f;
    return 0;
}

short path_createressysfile(const char *, short, t_fourcc, _filestruct **file)
{
    if (file)
        *file = nullptr;
    return -1;
}

short path_docreatefolder(short path, const char *name, short *newpath, long makenew)
{
    t_pathobject parent, made;
    if (path > 0 || path_lookup(path, &parent) != 0 || pathobject_createfolder(&parent, name, &made, makenew) != 0)
        return -1;
    return path_register_out(&made, newpath);
}

short path_createnewfolder(short path, const char *name, short *newpath)
{
    return path_docreatefolder(path, name, newpath, 1);
}

VEK_END_C

short pathobject_createfolder(t_pathobject *parent, const char *name, t_pathobject *out, long makenew)
{
    if (!parent || !out || !path_valid_itemname(name))
        return -1;
    std::string full = native_join(pathobject_native(parent), name);
    struct stat st;
    // lstat looks at the entry itself, so a link to a folder is refused and not followed.
    if (lstat(full.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return -1;   /* a file, or a link that might lead outside the parent */
        // Without makenew an existing folder is returned with its contents untouched; with it, the
        // folder is deleted below and made again empty.
        if (!makenew)
            return pathobject_fromnative(out, full);
        t_pathobject old;
        // The id is looked up while the old folder still exists, since it is needed after the
        // deletion to clear what refers to it.
        short known = pathobject_fromnative(&old, full) == 0 ? pathobject_lookup(&old) : 0;
        if (protected_folder(old.ref.path))
            return -1;
        short parentid = pathobject_genpath_dir(parent);
        if (!parentid || cocoa_utils_path_deletefolder(parentid, name) != 0)
            return -1;
        if (known) {
            // The search path, the path cache and, through the hook, the database would otherwise
            // still know the deleted folder under its id.
            path_remove(&g_path_pathlist_search, known, 1);
            if (object *cache = (object *)path_getcache())
                pathcache_fast_removefolder(cache, known);
            const vek_files_hooks &h = path_hooks();
            if (h.vekdb_removefolder)
                h.vekdb_removefolder(known);
        }
    }
    if (mkdir(full.c_str(), 0777) != 0)
        return -1;
    return pathobject_fromnative(out, full);
}

VEK_BEGIN_C

/* ---- temporary files ---- */

short path_tempfilename(const char *name, char *outname, short *outpath)
{
    const char *p = name ? name : "";
    // Leading dots are dropped so that the joining dot isn't doubled: with the unique symbol "u7",
    // "..take.wav" becomes "u7.take.wav". No file is created here.
    while (*p == '.')
        p++;
    if (outname)
        std::snprintf(outname, VEK_FILENAME_MAX, "%s.%s", symbol_unique()->name, p);
    if (outpath)
        *outpath = path_tempfolder();
    return 0;
}

short path_copytotempfile(short path, const char *name, short *outpath, char *outname)
{
    short temp = path_tempfolder();
    if (outpath)
        *outpath = temp;
    if (!name || !temp)
        return -1;
    std::string suffix = suffix_without_dots(name);
    // Keeps the suffix, so that the copy can still be typed by its name: "take.wav" might become
    // "u7.wav".
    std::string newname = std::string(symbol_unique()->name) + (suffix.empty() ? "" : "." + suffix);
    t_fourcc type = 0;
    getfiletype(name, path, &type);
    _filestruct *src = nullptr, *dst = nullptr;
    if (path_opensysfile(name, path, &src, PATH_READ_PERM) != 0)
        return -1;
    if (path_createsysfile(newname.c_str(), temp, type, &dst) != 0) {
        sysfile_close(src);
        return -1;
    }
    t_vek_err err = sysfile_spoolcopy(src, dst, 0);
    sysfile_close(src);
    sysfile_close(dst);
    {
        fileopsstate &s = ops();
        std::lock_guard<std::mutex> guard(s.lock);
        // Recorded even if the copying failed, so that a partial file is removed by
        // path_deletetempfiles as well. The error is returned only after both files are closed.
        s.tempfiles.push_back({newname, temp});
    }
    if (outname)
        posix_copy(outname, VEK_FILENAME_MAX, newname);
    return err ? -1 : 0;
}

void path_deletetempfiles(void)
{
    fileopsstate &s = ops();
    std::vector<tempfile> files;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // The list is swapped out under the lock and worked through after its release. A file
        // added meanwhile goes into the new list and waits for the next call.
        files.swap(s.tempfiles);
    }
    for (const tempfile &t : files)
        path_deletefile(t.name.c_str(), t.path);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.lockfd >= 0) {
        // The name goes while the lock is still held, and closing then releases it. tempscanned
        // stays set, so a later pathobject_tempfolder takes a new lock file without clearing the
        // folder again.
        unlink(s.lockname.c_str());
        close(s.lockfd);
        s.lockfd = -1;
        s.lockname.clear();
    }
}

short path_deletefile(const char *name, short path)
{
    t_pathobject po;
    if (path > 0 || !path_valid_itemname(name) || path_lookup(path, &po) != 0)
        return -1;
    std::string full = native_join(pathobject_native(&po), name);
    struct stat st;
    // lstat makes a link count as itself: the link is deleted, not what it points to. A folder
    // goes only when it is empty, because rmdir refuses any other.
    if (lstat(full.c_str(), &st) != 0)
        return -1;
    return (S_ISDIR(st.st_mode) ? rmdir(full.c_str()) : unlink(full.c_str())) == 0 ? 0 : -1;
}

/* ---- copying, moving, renaming ---- */

short path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname)
{
    t_pathobject src, dst;
    if (path_lookup(srcpath, &src) != 0 || path_lookup(dstpath, &dst) != 0)
        return -1;
    return pathobject_movefile(&src, srcname, &dst, dstname && *dstname ? dstname : srcname) == 0 ? 0 : -1;
}

short path_mergefolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath)
{
    return path_do_copyfolder(srcpath, dstpath, name, recursive, newpath, 1, nullptr);
}

short path_movefolder(short srcpath, short dstpath, const char *name, short *newpath)
{
    return cocoa_utils_path_copyfolder(srcpath, dstpath, name, newpath, nullptr, 1);
}

VEK_END_C


VEK_BEGIN_C

short path_do_copyfolder(short srcpath, short dstpath, const char *name, long recursive, short *newpath, long merge,
                         _atomarray *exclusions)
{
    if (!path_valid_itemname(name) || srcpath > 0 || dstpath > 0)
        return -1;
    // Id 0 is replaced by the default folder's real id first, so that the containment test and the
    // comparison with made work on actual ids.
    if (srcpath == 0)
        srcpath = path_getdefault();
    if (dstpath == 0)
        dstpath = path_getdefault();
    if (!srcpath || !dstpath || path_inpath(dstpath, srcpath))
        return -1;   /* a copy into its own source would never end */
    // A full copy that replaces its target is handed over whole. The loop below therefore serves
    // merges, deep or flat, and flat copies, and its recursive calls always merge.
    if (recursive && !merge)
        return cocoa_utils_path_copyfolder(srcpath, dstpath, name, newpath, exclusions, 0);
    short made = 0;
    // A merge goes into the folder that is already there; otherwise an existing folder of that
    // name is replaced by an empty one.
    short err = merge ? path_createfolder(dstpath, name, &made) : path_docreatefolder(dstpath, name, &made, 1);
    if (err != 0)
        return err;
    if (newpath)
        *newpath = made;
    if (made == srcpath)
        return 0;
    // Packages are walked like plain folders, and links are not resolved, so the walk isn't led
    // out of the source tree.
    t_folderstate *x = (t_folderstate *)path_openfolder_flags(srcpath, PATH_FOLDER_PACKAGES_AS_FOLDERS |
                                                                           PATH_FOLDER_NO_ALIASES);
    if (!x)
        return -1;
    t_fileref *ref = nullptr;
    short result = 0;
    while (path_foldernextfileref(x, &ref)) {
        const char *item = ref->name ? ref->name->name : "";
        if (!path_name_excluded(item, exclusions)) {
            if (!(ref->flags & FILEREF_FOLDER)) {
                // One failed item makes the whole result -1 but doesn't stop the loop, so the
                // remaining items are still copied. Exclusions are passed down and apply at each
                // level.
                if (path_copyfile(srcpath, item, made, item) != 0)
                    result = -1;
            } else if (recursive) {
                short sub = 0, copied = 0;
                if (path_getpath(srcpath, item, &sub) != 0 ||
                    path_do_copyfolder(sub, made, item, recursive, &copied, merge, exclusions) != 0)
                    result = -1;
            }
        }
        delete ref;
    }
    folderstate_free(x);
    return result;
}

short path_renamefile(const char *name, short path, const char *newname)
{
    if (path > 0)
        return -1;   /* entries of a collective are never renamed */
    t_pathobject po;
    if (!path_valid_itemname(name) || !path_valid_itemname(newname) || path_lookup(path, &po) != 0)
        return -1;
    const std::string &folder = pathobject_native(&po);
    std::string from = native_join(folder, name), to = native_join(folder, newname);
    // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so a file
    // already there is never overwritten, even if it appears at the last moment.
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
}

short path_overwritefile(const char *srcname, short path, const char *dstname, t_fourcc type)
{
    if (!srcname || !dstname)
        return -1;
    // The two names share one folder, so equal names mean the same file and there is nothing to
    // do. The source is not looked at in that case.
    if (std::strcmp(srcname, dstname) == 0)
        return 0;
    t_pathobject po;
    int in = -1;
    if (path <= 0 && path_valid_itemname(srcname) && path_lookup(path, &po) == 0)
        in = open_regular_posting(native_join(pathobject_native(&po), srcname).c_str(), O_RDONLY);
    if (in < 0) {
        error("%s: error %d renaming file", srcname, -1);
        return -1;
    }
    // The source is already open here, so it has to be closed before returning.
    if (!path_valid_itemname(dstname)) {
        close(in);
        error("%s: error %d creating file", dstname, -1);
        return -1;
    }
    /* the old content stays whole until the copy is complete */
    int err = atomicfile_replace(native_join(pathobject_native(&po), dstname),
                                 [in](int out) { return copy_bytes(in, out) ? 0 : (errno ? errno : EIO); });
    close(in);
    if (err) {
        error("%s: error %d renaming file", srcname, -1);
        return -1;
    }
    t_fileinfo info = {};
    // Done last, once the new content is in place. Its outcome doesn't change the result, because
    // the copy has already succeeded.
    if (path_fileinfo(dstname, path, &info) == 0) {
        info.type = type;
        path_setfileinfo(dstname, path, &info);
    }
    return 0;
}

/* ---- types and info ---- */

short getfiletype(const char *name, short path, t_fourcc *type)
{
    if (!type)
        return -1;
    *type = 0;
    if (path > 0) {
        t_fileinfo info = {};
        const vek_files_hooks &h = path_hooks();
        short err = h.xpcoll_gettype ? h.xpcoll_gettype(path, name, &info) : (short)-1;
        *type = info.type;
        return err;
    }
    t_pathobject po;
    if (!name || path_lookup(path, &po) != 0)
        return -1;
    *type = path_filetype_by_registry(name, pathobject_genpath_dir(&po), 1);
    // Type 0 stands for unknown and is returned as failure, so on success the type is never 0.
    return *type ? 0 : -1;
}

short path_fileisresource(const char *, short path)
{
    if (path <= 0)
        return 0;
    const vek_files_hooks &h = path_hooks();
    return h.xpcoll_sourcetype && h.xpcoll_sourcetype(path) == 1 ? 1 : 0;
}

short path_fileinfo(const char *name, short path, t_fileinfo *info)
{
    return path_extendedfileinfo(name, path, info, nullptr, 0, 1);
}

short path_getvekfiletype(const char *name, short path, t_fourcc *type)
{
    static const t_fourcc types[] = {VEK_FOURCC('v', 'e', 'k', 'b'), kTypeText, VEK_FOURCC('O', 'r', 'u', 'X')};
    t_fileinfo info = {};
    if (!type || path_extendedfileinfo(name, path, &info, types, 3, 1) != 0)
        return -1;
    *type = info.type;
    // type is filled before this test, so a caller may find a value in it although the result is
    // -1.
    return typelist_included(info.type, types, 3) ? 0 : -1;
}

short path_setfileinfo(const char *name, short path, t_fileinfo *info)
{
    /* Files keep no type or creator of their own here: the call succeeds for an existing item. */
    return info && path_exists(path, name) ? 0 : -1;
}

short path_getfiledatesandsize(const char *name, short path, t_atom_ulong *created, t_atom_ulong *modified,
                               t_atom_ulong *accessed, t_atom_ulong *size)
{
    t_pathobject po;
    t_uint64 c = 0, m = 0, a = 0, s = 0;
    short err = path_lookup(path, &po) == 0 ? pathobject_getfiledatesandsize(&po, name, &c, &m, &a, &s) : (short)-1;
    // Each output may be null, which the one-value functions below rely on. On failure the
    // requested values are set to 0.
    if (created)
        *created = err ? 0 : c;
    if (modified)
        *modified = err ? 0 : m;
    if (accessed)
        *accessed = err ? 0 : a;
    if (size)
        *size = err ? 0 : s;
    return err;
}

short path_getfilemoddate(const char *name, short path, t_atom_ulong *date)
{
    return path_getfiledatesandsize(name, path, nullptr, date, nullptr, nullptr);
}

short path_getfilecreationdate(const char *name, short path, t_atom_ulong *date)
{
    return path_getfiledatesandsize(name, path, date, nullptr, nullptr, nullptr);
}

short path_getfilesize(const char *name, short path, t_atom_ulong *size)
{
    return path_getfiledatesandsize(name, path, nullptr, nullptr, nullptr, size);
}

short path_setfilemoddate(const char *name, short path, t_atom_ulong date)
{
    t_pathobject po;
    if (path > 0 || path_lookup(path, &po) != 0)
        return -1;
    platref ref = po.ref;
    // With a null or empty name the date of the folder itself is set.
    if (name && *name && !platref_child(po.ref, name, &ref, false))
        return -1;
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is; without it the call would set both times.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    // utimensat counts from the Unix epoch, so the offset is taken off: a date equal to kEpoch1904
    // becomes 0. The subtraction is signed because earlier dates come out negative.
    times[1].tv_sec = (time_t)((t_int64)date - kEpoch1904);
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, ref.path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -1;
}

void *path_openfolder_flags(short path, long flags)
{
    return folderstate_open(path, flags, false);
}

/* ---- whole files ---- */

VEK_END_C

short write_safely(const char *name, short path, const char *data, long size, bool sweep)
{
    t_pathobject po;
    std::string filename;
    // A size of 0 is allowed with null data and writes an empty file. The name is checked after
    // creation_target, which may have split a folder off it.
    if (!name || size < 0 || (size && !data) || !creation_target(name, path, &po, filename) ||
        !path_valid_itemname(filename.c_str()))
        return -1;
    std::string target = native_join(pathobject_native(&po), filename.c_str());
    atomicfile_options options;
    // One switch drives both options: path_writefile_safely turns them on and
    // path_writefile_intofreshfolder leaves them off.
    options.remove_stale = options.sync = sweep;
    return atomicfile_replace(target, [&](int fd) {
        // write may take less than asked: if 4096 of 10000 bytes go out, the next round asks for
        // the remaining 5904. An interrupted call is repeated, and a write of 0 bytes becomes EIO
        // so that the loop can't spin forever.
        for (long done = 0; done < size;) {
            ssize_t n = write(fd, data + done, (size_t)(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            done += n;
        }
        return 0;
    }, options) == 0 ? 0 : -1;
}

short path_writefile_intofreshfolder(const char *name, short path, const char *data, long size)
{
    return write_safely(name, path, data, size, false);
}

short path_readtext(const char *name, short path, std::string &out)
{
    _filestruct *f = nullptr;
    short err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    if (err)
        return err;
    t_handle text = sysmem_newhandle(0);
    // A failed handle allocation is turned into a read error, which keeps the code below from
    // dereferencing a null handle. The file is closed in either case.
    t_vek_err readerr = text ? sysfile_readtextfile(f, text, 0, 0) : (t_vek_err)VEK_ERR_GENERIC;
    sysfile_close(f);
    // out is changed only on success. The length comes from the handle, not from a terminator, so
    // zero bytes in the text are kept.
    if (!readerr)
        out.assign(*text ? *text : "", *text ? (size_t)sysmem_handlesize(text) : 0);
    sysmem_freehandle(text);
    return readerr ? -1 : 0;
}

VEK_BEGIN_C

short path_writefile_safely(const char *name, short path, const char *data, long size)
{
    return write_safely(name, path, data, size, true);
}

VEK_END_C

/* ---- path-object forms ---- */

namespace {

/* Copies or moves one item between folders; the platform's error is posted. */
short transfer(t_pathobject *src, const char *srcname, t_pathobject *dst, const char *dstname,
               short (*op)(const char *, const char *), const char *what, const char *verb)
{
    if (!src || !dst || !path_valid_itemname(srcname) || !path_valid_itemname(dstname))
        return -1;
    // An item copied or moved onto itself counts as done without touching the disk. Letting it
    // through would give op the same file as source and target.
    if (pathobject_equal(src, dst) && std::strcmp(srcname, dstname) == 0)
        return 0;
    platref from;
    if (!platref_child(src->ref, srcname, &from, false))
        return -1;
    std::string to = native_join(pathobject_native(dst), dstname);
    short err = op(from.path.c_str(), to.c_str());
    // Only a failure of the operation itself is posted; bad names and a missing source return -1
    // silently.
    if (err)
        error("%s error %d %s %s to %s", what, err, verb, from.path.c_str(), to.c_str());
    return err;
}

} // namespace

short pathobject_copyfile(t_pathobject *src, const char *srcname, t_pathobject *dst, const char *dstname)
{
    return transfer(src, srcname, dst, dstname, cocoa_utils_copyfile, "pathobject_copyfile", "copying");
}

short pathobject_movefile(t_pathobject *src, const char *srcname, t_pathobject *dst, const char *dstname)
{
    return transfer(src, srcname, dst, dstname, cocoa_utils_movefile, "pathobject_movefile", "moving");
}

short pathobject_getfileinfo(t_pathobject *folder, const char *name, t_fileinfo *info, const t_fourcc *typelist,
                             short count, long sniff)
{
    if (!folder || !info)
        return -1;
    t_fileref ref;
    bool alias = false;
    if (name && *name) {
        platref item;
        catinfo own;
        // The item's own information is read before the alias is resolved. ref then describes the
        // target, while own.alias still tells that the item was reached through one.
        if (!platref_child(folder->ref, name, &item, false, &own) ||
            fileref_fromfsref_catinfo_doit(&ref, item, &own, name, folder, g_path_resolvealiases) != 0)
            return -1;
        alias = own.alias;
    } else if (pathobject_getfileref_name_doit(folder, &ref, name, 1) != 0) {
        return -1;
    }
    info->type = 0;
    info->creator = 0;
    info->unused = 0;
    bool package = (ref.flags & FILEREF_FOLDER) && fileref_ispackage(&ref);
    if (ref.flags & FILEREF_FOLDER) {
        t_fourcc type = fileref_getfiletype(&ref, sniff);
        // A type outside the list becomes 0, yet the call succeeds, so callers that pass a list
        // have to test the type and not just the result. Files are treated the same way below.
        if (count > 0 && typelist && !typelist_included(type, typelist, count))
            type = 0;
        info->type = type;
        info->flags = (char)(package ? PATH_FILEINFO_FOLDER | PATH_FILEINFO_PACKAGE : PATH_FILEINFO_FOLDER);
        return 0;
    }
    t_fourcc type;
    if (count > 0 && typelist) {
        type = path_filetype_by_registry(name, fileref_folderid(&ref), sniff);
        if (!typelist_included(type, typelist, count))
            type = 0;
    } else {
        type = fileref_getfiletype(&ref, sniff);
    }
    info->type = type;
    // Only files carry the alias flag; a folder reached through an alias is reported as a plain
    // folder or package.
    info->flags = (char)(alias ? PATH_FILEINFO_ALIAS : 0);
    return 0;
}

short pathobject_getfiledatesandsize(t_pathobject *folder, const char *name, t_uint64 *cre, t_uint64 *mod,
                                     t_uint64 *acc, t_uint64 *size)
{
    t_fileref ref;
    if (!folder || pathobject_getfileref_name_doit(folder, &ref, name, 1) != 0) {
        // The outputs are cleared on failure, so a caller that ignores the result doesn't read
        // stale values.
        for (t_uint64 *p : {cre, mod, acc, size})
            if (p)
                *p = 0;
        return -1;
    }
    // The order of the arguments changes here: this function takes creation first, the call takes
    // it third. All are pointers to the same type, so the compiler wouldn't notice a swap.
    return fileref_getdatesandsize(&ref, mod, acc, cre, size);
}
