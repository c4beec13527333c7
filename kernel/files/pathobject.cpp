/* Platform references, path objects and file references, and the name
 * operations built on them (resolving, parsing, potential names, system
 * paths, the path-list walk).
 *
 * A path object is a folder: a reference whose native name is canonical
 * plus a comparison key (the name reversed and lower-cased, as a symbol), so
 * equality is a pointer compare except when two names differ only in case.
 * A file reference is one item of a folder with its catalogue facts. A
 * symbolic link stands for an alias: it is resolved when asked and while
 * the process-wide alias switch is on. Items keep no stored type or
 * creator here; types come from the file-format registry. */
#include "kernel/files/files_internal.h"
#include "kernel/files/itemname.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Turns names into checked file system identities and back. platref_make and platref_child give a
// path its device and inode, platref_catinfo reads the catalogue facts, and path objects and file
// references are built from those three. Results leave as strings or as path numbers obtained from
// path_fromnative or path_register_out. An object's native name and key are filled on demand, so
// they are read through pathobject_native. The switch below is read by pathobject_subfolder and by
// the functions that make a file reference from a name; resolved_isfolder follows links whatever
// it says.
bool g_path_resolvealiases = true;

namespace {

std::string strip_trailing_slashes(std::string s)
{
    // The size test keeps the root: "///" becomes "/", never an empty string.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

/* A package's type when the item's suffix names one. */
bool builtin_package(const char *name, t_fourcc *type)
{
    // Only the last suffix counts, and case matters: "a.vko" matches, "a.vko.txt" and "a.VKO" do
    // not.
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    if (std::strcmp(dot, ".vko") == 0) {
        *type = VEK_FOURCC('k', 'W', 'o', 'X');
        return true;
    }
    if (std::strcmp(dot, ".component") == 0) {
        *type = VEK_FOURCC('A', 'U', 'p', 'i');
        return true;
    }
    return false;
}

std::string last_of(const std::string &native)
{
    // "/a/b" gives "b", a name without a slash comes back whole, and "/" gives an empty string, so
    // callers that need a name for the root supply one themselves.
    size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

} // namespace

/* ---- platform references ---- */

short path_blankname(const char *name)
{
    // A null or empty name reaches the last return and counts as blank. The cast is needed because
    // isspace is undefined for negative char values, which UTF-8 bytes can be.
    if (name)
        for (const char *p = name; *p; p++)
            if (!std::isspace((unsigned char)*p))
                return 0;
    return 1;
}

bool path_valid_itemname(const char *name)
{
    // Accepts exactly one component. Joined to a folder, such a name can only mean an item
    // directly in it, which platref_child relies on.
    return name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strchr(name, '/');
}

std::string native_parent(const std::string &native)
{
    // "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, so an upward loop must
    // stop at "/"; the empty result only means that there was no slash.
    size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : native.substr(0, slash);
}

std::string native_join(const std::string &folder, const char *name)
{
    if (!name || !*name)
        return folder;
    // The root already ends in a slash, so "/" and "a" give "/a" rather than "//a".
    return folder == "/" ? folder + name : folder + "/" + name;
}

namespace {

/* An absolute name with no empty, "." or ".." component. */
bool plain_components(const std::string &name)
{
    if (name == "/")
        return true;
    // Starts after the leading slash, which the caller must have checked.
    for (size_t i = 1;;) {
        size_t end = std::min(name.find('/', i), name.size());
        size_t n = end - i;
        // Comparing against the first n characters of ".." catches both "." and "..". In "/a/../b"
        // the second component has n = 2 and is refused; in "/a/" the last one has n = 0 and is
        // refused too.
        if (n == 0 || (n <= 2 && name.compare(i, n, "..", n) == 0))
            return false;
        if (end == name.size())
            return true;
        i = end + 1;
    }
}

enum class walk { canonical, missing, unknown };

/* Whether a plain name is canonical as it stands (see
 * path_native_opencanonical); *st then has the item's, or with a leaf that
 * of the item of that name inside it, not followed. Missing: a component
 * is not there or is no folder, so realpath fails too; unknown: realpath
 * has to say. */
walk canonical_stat(const std::string &name, const char *leaf, struct stat *st)
{
    // O_PATH needs no read permission on the item itself, so a folder that can be passed through
    // but not listed still gets an answer.
    int fd = path_native_opencanonical(name.c_str(), O_PATH | O_CLOEXEC);
    // Any other error leaves the question open: a link on the way, a name that is not plain, or a
    // kernel without openat2. The caller then falls back on realpath.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? walk::missing : walk::unknown;
    // The leaf is looked up through the open descriptor, so the folder that was found canonical is
    // also the one searched, even if it is renamed in between.
    int r = leaf ? fstatat(fd, leaf, st, AT_SYMLINK_NOFOLLOW) : fstat(fd, st);
    close(fd);
    return r == 0 ? walk::canonical : walk::missing;
}

} // namespace

/* One open answers what realpath learns by reading every component as a
 * link: reached without passing one, a plain name is canonical. */
int path_native_opencanonical(const char *native, int flags)
{
    // Refused names set EINVAL, which canonical_stat turns into unknown and not into missing.
    if (!native || native[0] != '/' || std::strlen(native) >= PATH_MAX || !plain_components(native)) {
        errno = EINVAL;
        return -1;
    }
    // The structure must start zeroed: openat2 refuses a call that has a mode without a creating
    // flag, or unknown bits.
    struct open_how how = {};
    how.flags = (unsigned)flags;
    // This covers every component of the name, whereas O_NOFOLLOW would look at the last one only.
    how.resolve = RESOLVE_NO_SYMLINKS;
    return (int)syscall(SYS_openat2, AT_FDCWD, native, &how, sizeof how);
}

bool platref_make(platref *ref, const std::string &native, bool follow)
{
    // With follow the whole name is resolved; without it only the parent is, so a link in last
    // place stays the item named. If /l links to /d, then "/l/x" unfollowed becomes "/d/x",
    // whatever x is. *ref is written only on success.
    if (native.empty() || native[0] != '/')
        return false;
    // A trailing slash would leave an empty last component, which plain_components refuses and
    // last_of returns as an empty leaf.
    std::string name = strip_trailing_slashes(native);
    // The root has no leaf to look up in a parent, so it is handled as a whole name even when not
    // following.
    bool whole = follow || name == "/";
    std::string parent = whole ? name : native_parent(name);
    std::string leaf = whole ? std::string() : last_of(name);
    struct stat st;
    walk w = canonical_stat(parent, whole ? nullptr : leaf.c_str(), &st);
    if (w == walk::missing)
        return false;
    std::string canon = name;
    if (w == walk::unknown) {
        char resolved[PATH_MAX];
        if (!realpath(parent.c_str(), resolved))
            return false;
        canon = whole ? std::string(resolved) : native_join(resolved, leaf.c_str());
    }
    // st is already filled when the name was canonical; only the realpath route still has to look
    // at the item. The length limit lets the name fit the VEK_PATH_MAX buffers used further on.
    if (canon.size() >= VEK_PATH_MAX || (w == walk::unknown && lstat(canon.c_str(), &st) != 0))
        return false;
    ref->path = canon;
    ref->dev = st.st_dev;
    ref->ino = st.st_ino;
    return true;
}

/* The child of a canonical folder is canonical unless it is a link to be
 * followed: one statx then answers, without walking the whole name. The
 * answer of that statx goes to *info unless the link was followed. */
bool platref_child(const platref &folder, const char *name, platref *out, bool follow, catinfo *info)
{
    if (!folder.valid() || !path_valid_itemname(name))
        return false;
    std::string full = native_join(folder.path, name);
    catinfo own;
    platref probe;
    probe.path = full;
    // probe is both input and output: its name is read first, then its device and inode are filled
    // in.
    if (!platref_catinfo(probe, &own, &probe))
        return false;
    // A followed link may lead anywhere, so its target needs the full resolution, and info is read
    // again to describe the target instead of the link.
    if (follow && own.alias)
        return platref_make(out, full, true) && (!info || platref_catinfo(*out, info));
    *out = probe;
    if (info)
        *info = own;
    // out and info are already written when a name is too long, so callers must go by the return
    // value.
    return full.size() < VEK_PATH_MAX;
}

bool platref_same(const platref &a, const platref &b)
{
    // Names play no part: two hard links to one file are the same item, while an invalid reference
    // equals nothing, itself included.
    return a.valid() && b.valid() && a.dev == b.dev && a.ino == b.ino;
}

bool platref_catinfo(const platref &ref, catinfo *info, platref *identity)
{
    struct statx sx;
    // Links are not followed, so alias and folder are never both true: a link to a folder reports
    // alias only.
    if (!ref.valid() ||
        statx(AT_FDCWD, ref.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    info->alias = S_ISLNK(sx.stx_mode);
    info->folder = S_ISDIR(sx.stx_mode);
    info->mdate = (t_int64)sx.stx_mtime.tv_sec + kEpoch1904;
    info->adate = (t_int64)sx.stx_atime.tv_sec + kEpoch1904;
    // File systems that keep no birth time leave STATX_BTIME out of the mask; the time of the last
    // status change then stands in.
    info->cdate = (t_int64)((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec) + kEpoch1904;
    info->size = S_ISREG(sx.stx_mode) ? (t_uint64)sx.stx_size : 0;
    if (identity) {
        // statx gives the device in two halves. makedev joins them into the form of st_dev, so
        // that platref_same can compare references made by either route.
        identity->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        identity->ino = sx.stx_ino;
    }
    return true;
}

/* ---- path objects ---- */

symbol *pathobject_revlowerhash(const char *text)
{
    std::string s = text ? text : "";
    // "/Ab/C" becomes "c/ba/". The reversal works on bytes, so a key with multibyte characters is
    // good for comparing only, not for display.
    std::string key(s.rbegin(), s.rend());
    for (char &c : key)
        c = (char)std::tolower((unsigned char)c);
    return gensym(key.c_str());
}

const std::string &pathobject_native(t_pathobject *po)
{
    // Clearing cached is enough to have both values rebuilt from ref. The second test serves an
    // object whose name was set without a key. The returned reference points into po and must not
    // outlive it.
    if (po->cached.empty() && po->ref.valid()) {
        po->cached = po->ref.path;
        po->key = pathobject_revlowerhash(po->cached.c_str());
    }
    if (!po->key && !po->cached.empty())
        po->key = pathobject_revlowerhash(po->cached.c_str());
    return po->cached;
}

short pathobject_fromnative(t_pathobject *po, const std::string &native)
{
    platref ref;
    catinfo info;
    // Links are always followed here, so the object names the real folder. po is reset only after
    // every check has passed and keeps its old value on failure.
    if (!po || !platref_make(&ref, native, true) || !platref_catinfo(ref, &info) || !info.folder)
        return -1;
    *po = t_pathobject();
    po->ref = ref;
    pathobject_native(po);
    return 0;
}

short pathobject_fromstring(t_pathobject *po, const char *name)
{
    char native[VEK_PATH_MAX];
    if (!po || !name || path_nameconform(name, native, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    return pathobject_fromnative(po, native);
}

long pathobject_equal(t_pathobject *a, t_pathobject *b)
{
    if (!a || !b)
        return 0;
    // Two registered objects are settled by their numbers alone, without touching names or the
    // disk.
    if (a->id && b->id)
        return a->id == b->id;
    pathobject_native(a);
    pathobject_native(b);
    // Different keys end the comparison before device and inode are looked at. Equal keys prove
    // little, since "/A" and "/a" share one, hence the identity test that follows.
    if (a->key != b->key)
        return 0;
    if (platref_same(a->ref, b->ref))
        return 1;
    /* Same name, different items: the caches were stale. */
    a->cached.clear();
    a->key = nullptr;
    b->cached.clear();
    b->key = nullptr;
    pathobject_native(a);
    pathobject_native(b);
    return 0;
}

short pathobject_tostring(t_pathobject *po, char *out)
{
    if (!po || !out)
        return -1;
    const std::string &native = pathobject_native(po);
    if (native.empty())
        return -1;
    return path_nameconform(native.c_str(), out, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE);
}

short pathobject_getname(t_pathobject *po, char *out)
{
    if (!po || !out)
        return -1;
    const std::string &native = pathobject_native(po);
    if (native.empty())
        return -1;
    // The root has no last component, so the boot name stands in for it.
    posix_copy(out, VEK_FILENAME_MAX, native == "/" ? std::string(path_getbootname()) : last_of(native));
    return 0;
}

short pathobject_subfolder(t_pathobject *po, const char *name, t_pathobject *out)
{
    platref child;
    catinfo info;
    // With the alias switch off, a link to a folder is looked at as a link and refused. po and out
    // may be the same object, because the child is worked out before out is reset.
    if (!po || !out || !platref_child(po->ref, name, &child, g_path_resolvealiases, &info) || !info.folder)
        return -1;
    *out = t_pathobject();
    out->ref = child;
    pathobject_native(out);
    return 0;
}

/* ---- file references ---- */

short fileref_fromfsref_catinfo_doit(t_fileref *ref, const platref &pr, const catinfo *given, const char *name,
                                     t_pathobject *folder, long resolve)
{
    // ref is reset before pr is read, so pr must not be a reference into ref itself.
    if (!ref)
        return -1;
    *ref = t_fileref();
    ref->ref = pr;
    catinfo info;
    bool have = false;
    if (given) {
        info = *given;
        have = true;
    }
    bool resolved = false;
    // Facts already given that show a plain item save the resolving step. Without facts it has to
    // be tried, since nothing yet tells whether the item is a link.
    if (resolve && (!given || (!given->folder && given->alias))) {
        char isfolder = 0, wasalias = 0;
        // A failure here is not passed on: a link whose target is gone still yields a reference,
        // to the link itself.
        if (fileref_resolvealias(ref, 1, &isfolder, &wasalias) == 0 && wasalias)
            resolved = true;
    }
    // After a link was followed, any given facts describe the link, so the target is looked up
    // afresh.
    if (!have || resolved) {
        if (!platref_catinfo(ref->ref, &info))
            return -1;
    }
    if (info.folder) {
        ref->flags |= FILEREF_FOLDER;
        ref->type = kTypeFolder;
        ref->creator = 0;
        // package has three states: 0 undecided, 1 a package, 2 not one. Only folders stay
        // undecided, until fileref_ispackage looks at the suffix.
        ref->package = 0;
    } else {
        ref->package = 2;
    }
    ref->cdate = info.cdate;
    ref->mdate = info.mdate;
    ref->adate = info.adate;
    ref->size = info.size;
    // A followed link takes its target's name, not the one the caller asked for.
    if (resolved)
        ref->name = gensym(last_of(ref->ref.path).c_str());
    else if (name)
        ref->name = gensym(name);
    if (folder)
        ref->folder = pathobject_genpath_dir(folder);
    return 0;
}

short fileref_resolvealias(t_fileref *ref, long chains, char *isfolder, char *wasalias)
{
    if (isfolder)
        *isfolder = 0;
    if (wasalias)
        *wasalias = 0;
    if (!ref)
        return -1;
    struct stat st;
    if (lstat(ref->ref.path.c_str(), &st) != 0)
        return -1;
    // An item that is no link is a success with wasalias 0, and ref stays as it was.
    if (!S_ISLNK(st.st_mode)) {
        if (isfolder)
            *isfolder = S_ISDIR(st.st_mode) ? 1 : 0;
        return 0;
    }
    platref target;
    // With chains the whole series of links is followed to its end. Otherwise one step is taken,
    // and the result may itself be a link.
    if (chains) {
        if (!platref_make(&target, ref->ref.path, true))
            return -1;
    } else {
        char link[PATH_MAX];
        // readlink adds no terminating zero, so one byte is held back for it.
        ssize_t n = readlink(ref->ref.path.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return -1;
        link[n] = 0;
        // A relative link text counts from the folder that holds the link: "/d/l" with the text
        // "x/y" leads to "/d/x/y".
        std::string dest = link[0] == '/' ? std::string(link) : native_join(native_parent(ref->ref.path), link);
        if (!platref_make(&target, dest, false))
            return -1;
    }
    // ref changes only once the target is found. The known type and the folder number belonged to
    // the link, so both are dropped and worked out again when next asked for.
    ref->ref = target;
    ref->name = gensym(last_of(target.path).c_str());
    ref->flags &= ~(long)FILEREF_TYPEKNOWN;
    ref->folder = 0;
    struct stat ts;
    if (isfolder)
        *isfolder = lstat(target.path.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode) ? 1 : 0;
    if (wasalias)
        *wasalias = 1;
    return 0;
}

short pathobject_getfileref_name_doit(t_pathobject *po, t_fileref *ref, const char *name, long resolve)
{
    if (!po || !ref)
        return -1;
    // An empty name means the folder itself, so the reference's folder becomes the parent of po,
    // not po.
    if (!name || !*name) {
        char own[VEK_FILENAME_MAX];
        pathobject_getname(po, own);
        short err = fileref_fromfsref_catinfo_doit(ref, po->ref, nullptr, own, nullptr, 0);
        if (err == 0) {
            std::string parent = native_parent(pathobject_native(po));
            ref->folder = parent.empty() ? 0 : path_fromnative(parent);
        }
        return err;
    }
    platref child;
    catinfo info;
    // The link itself is fetched here even when resolving is wanted; the call below follows it,
    // using these facts to tell whether it is one.
    if (!platref_child(po->ref, name, &child, false, &info))
        return -1;
    return fileref_fromfsref_catinfo_doit(ref, child, &info, name, po, resolve && g_path_resolvealiases);
}

short fileref_fromstring_impl(t_fileref *ref, const char *name, long resolve)
{
    if (!ref || !name)
        return -1;
    char *conformed = nullptr;
    long conflen = 0;
    std::string text = name;
    // The converted text is a separate buffer that has to be freed here, so it is copied first. If
    // nothing was converted, the original text is used.
    if (vekstring_conform(name, (long)std::strlen(name), &conformed, &conflen) && conformed) {
        text.assign(conformed, (size_t)conflen);
        sysmem_freeptr(conformed);
    }
    char native[VEK_PATH_MAX];
    if (text.size() >= VEK_PATH_MAX ||
        path_nameconform(text.c_str(), native, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    platref pr;
    if (!platref_make(&pr, native, false))
        return -1;
    std::string last = last_of(pr.path);
    return fileref_fromfsref_catinfo_doit(ref, pr, nullptr, pr.path == "/" ? path_getbootname() : last.c_str(),
                                          nullptr, resolve && g_path_resolvealiases);
}

short fileref_frompath(t_fileref *ref, short path, const char *name)
{
    // Zero and negative numbers go on to path_lookup; positive ones are refused.
    if (path > 0)
        return -1;
    if (path == 0 && path_namehasseparators(name, nullptr))
        return fileref_fromstring_impl(ref, name, 1);   /* a full path name */
    t_pathobject po;
    if (path_lookup(path, &po) != 0)
        return -1;
    return pathobject_getfileref_name_doit(&po, ref, name, 1);
}

short fileref_folderid(t_fileref *ref)
{
    if (!ref)
        return 0;
    // Zero means not yet known, also after an alias was resolved. If registering fails it stays
    // zero, and the next call tries again.
    if (!ref->folder) {
        std::string parent = native_parent(ref->ref.path);
        ref->folder = parent.empty() ? 0 : path_fromnative(parent);
    }
    return ref->folder;
}

long fileref_ispackage(t_fileref *ref)
{
    if (!ref)
        return 0;
    // Cheapest answers first: the flag, then the remembered state, then the suffix. A name without
    // a dot cannot match and never reaches the hook.
    if (ref->flags & FILEREF_PACKAGE)
        return 1;
    if (ref->package)
        return ref->package == 1;
    symbol *name = nullptr;
    fileref_getname(ref, &name);
    if (!name || !std::strchr(name->name, '.'))
        return 0;
    t_fourcc type = 0;
    const vek_files_hooks &h = path_hooks();
    if (builtin_package(name->name, &type) || (h.ispackage && h.ispackage(name->name, &type))) {
        ref->package = 1;
        ref->type = type;
        // A package's type comes with the match, so marking it known makes fileref_getfiletype
        // return it without asking the registry.
        ref->flags |= FILEREF_TYPEKNOWN;
        return 1;
    }
    ref->package = 2;
    return 0;
}

short fileref_getname(t_fileref *ref, symbol **out)
{
    if (!ref)
        return -1;
    if (!ref->name)
        ref->name = gensym(last_of(ref->ref.path).c_str());
    if (out)
        *out = ref->name;
    return 0;
}

t_fourcc fileref_getfiletype(t_fileref *ref, long sniff)
{
    if (!ref)
        return 0;
    // The first answer is kept, so sniff has no effect on later calls until fileref_resolvealias
    // clears the flag.
    if (ref->flags & FILEREF_TYPEKNOWN)
        return ref->type;
    t_fourcc type = 0;
    if (ref->flags & FILEREF_FOLDER) {
        type = (ref->flags & FILEREF_PACKAGE) || ref->package == 1 ? ref->type : kTypeFolder;
        if (ref->package == 1 && !type)
            type = kTypeFolder;
    } else {
        symbol *name = nullptr;
        fileref_getname(ref, &name);
        type = path_filetype_by_registry(name ? name->name : "", fileref_folderid(ref), sniff);
    }
    ref->type = type;
    ref->flags |= FILEREF_TYPEKNOWN;
    return type;
}

short fileref_getdatesandsize(t_fileref *ref, t_uint64 *mod, t_uint64 *acc, t_uint64 *cre, t_uint64 *size)
{
    // The outputs are zeroed before anything can fail, so a caller that ignores the result reads
    // zeros and not leftovers.
    for (t_uint64 *p : {mod, acc, cre, size})
        if (p)
            *p = 0;
    if (!ref)
        return -1;
    catinfo info;
    // A nonzero creation date marks the stored facts as filled; otherwise the item is looked up
    // now.
    if (ref->cdate) {
        info.mdate = ref->mdate;
        info.adate = ref->adate;
        info.cdate = ref->cdate;
        info.size = ref->size;
    } else if (!platref_catinfo(ref->ref, &info)) {
        return -1;
    }
    if (mod)
        *mod = (t_uint64)info.mdate;
    if (acc)
        *acc = (t_uint64)info.adate;
    if (cre)
        *cre = (t_uint64)info.cdate;
    if (size)
        *size = info.size;
    return 0;
}

namespace {

/* Resolves the links ref names and tells whether it ends at a folder. A name
 * that is no link was just looked at by the resolving (without following,
 * as platref_catinfo looks), so only a followed link is looked at again. */
bool resolved_isfolder(t_fileref *ref, bool *folder)
{
    char isfolder = 0, wasalias = 0;
    if (fileref_resolvealias(ref, 1, &isfolder, &wasalias) != 0)
        return false;
    if (!wasalias) {
        *folder = isfolder != 0;
        return true;
    }
    catinfo info;
    if (!platref_catinfo(ref->ref, &info))
        return false;
    *folder = info.folder;
    return true;
}

} // namespace

short pathobject_parse(const char *name, t_pathobject *po, char *filename, long flags)
{
    t_fileref ref;
    if (!name || fileref_fromstring_impl(&ref, name, !(flags & 1)) != 0)
        return -1;
    /* unresolved, the reference holds what the look that made it found */
    bool isfolder = (ref.flags & FILEREF_FOLDER) != 0;
    // Bit 0 of flags asks for links to be left alone, so this second resolving is skipped with it.
    if (!(flags & 1) && !resolved_isfolder(&ref, &isfolder))
        return -1;
    // A package is a folder on disk but counts as an item: "/d/x.vko" gives the folder "/d" and
    // the filename "x.vko", while a plain folder gives itself and an empty filename.
    bool folder = isfolder && !fileref_ispackage(&ref);
    t_pathobject result;
    if (folder) {
        if (pathobject_fromnative(&result, ref.ref.path) != 0)
            return -1;
        if (filename)
            filename[0] = 0;
    } else {
        std::string parent = native_parent(ref.ref.path);
        if (parent.empty() || pathobject_fromnative(&result, parent) != 0)
            return -1;
        if (filename)
            posix_copy(filename, VEK_FILENAME_MAX, last_of(ref.ref.path));
    }
    // po and filename are written only after the folder was found, so a failure leaves both
    // untouched.
    if (po)
        *po = result;
    return 0;
}

short path_resolvefile_pack(char *name, short path, short *outpath, long packages)
{
    t_fileref ref;
    bool folder = false;
    if (!name || fileref_frompath(&ref, path, name) != 0 || !resolved_isfolder(&ref, &folder))
        return -1;
    short id;
    // With packages zero, a package is treated like any folder: its own path is returned and name
    // becomes empty. name is input and output and must have room for VEK_FILENAME_MAX bytes.
    if ((packages && folder && fileref_ispackage(&ref)) || !folder) {
        id = path_fromnative(native_parent(ref.ref.path));
        posix_copy(name, VEK_FILENAME_MAX, last_of(ref.ref.path));
    } else {
        id = path_fromnative(ref.ref.path);
        name[0] = 0;
    }
    if (!id)
        return -1;
    if (outpath)
        *outpath = id;
    return 0;
}

VEK_BEGIN_C

short path_resolvefile(char *name, short path, short *outpath)
{
    return path_resolvefile_pack(name, path, outpath, 1);
}

short path_frompotentialpathname(const char *name, short *path, char *filename)
{
    if (!name || !filename)
        return -1;
    t_pathobject po;
    // An existing item is answered directly. Otherwise only the last component may be missing: for
    // "/d/new.txt" the folder "/d" must exist, and "/d/x/new.txt" fails if "/d/x" does not.
    if (pathobject_parse(name, &po, filename, 0) != 0) {
        char folder[VEK_PATH_MAX], last[VEK_PATH_MAX];
        if (path_splitnames(name, folder, last) != 0 || !last[0])
            return -1;
        char rest[VEK_FILENAME_MAX];
        if (pathobject_parse(folder, &po, rest, 0) != 0 || rest[0])
            return -1;   /* the folder part names a file */
        posix_copy(filename, VEK_FILENAME_MAX, last);
    }
    return path_register_out(&po, path);
}

short path_fromunicodepathname(const unsigned short *name, short *path, char *filename, long mustexist)
{
    if (!name)
        return -1;
    // Counts 16-bit units, not characters, up to the terminating zero.
    long count = 0;
    while (name[count])
        count++;
    char *text = UnicodeToUTF8(name, count);
    if (!text)
        return -1;
    short err = mustexist ? path_frompathname(text, path, filename) : path_frompotentialpathname(text, path, filename);
    sysmem_freeptr(text);
    return err;
}

short path_topotentialunicodename(short path, const char *file, unsigned short **out, long *outlen)
{
    char name[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (!out || path_topotentialname(path, file, name, 0) != 0 ||
        path_nameconform(name, native, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    long count = 0;
    *out = UTF8ToUnicode(native, &count);
    if (outlen)
        *outlen = count;
    return *out ? 0 : -1;
}

short path_toabsolutesystempath(short path, const char *file, char *out)
{
    char name[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (!out || path_topotentialname(path, file, name, 0) != 0 ||
        path_nameconform(name, native, PATH_STYLE_NATIVE, PATH_TYPE_PATH) != 0)
        return -1;
    if (std::strlen(native) > 511)
        return -1;   /* the caller's buffer holds 512 bytes: a cut name would name another file */
    std::strcpy(out, native);
    return 0;
}

short path_toabsoluteplatformpath(short path, const char *file, char *out, long potential)
{
    char name[VEK_PATH_MAX];
    if (!out)
        return -1;
    // An error from either call is passed on as it is, not turned into -1.
    short err = potential ? path_topotentialname(path, file, name, 0) : path_topathname(path, file, name);
    if (err != 0)
        return err;
    return path_nameconform(name, out, PATH_STYLE_NATIVE, PATH_TYPE_BOOT);
}

short path_infoforopensysfile(_filestruct *file, char *name, short *path)
{
    // fork holds the descriptor plus one, so that zero can mean none: fork 4 stands for descriptor
    // 3. Files held in memory have no name to find.
    if (!file || !file->fork || file->memory)
        return -1;
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%u", file->fork - 1);
    // The kernel's link gives the name the open file has now, so a rename since opening is taken
    // into account.
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return -1;
    target[n] = 0;
    std::string native = target;
    short id = path_fromnative(native_parent(native));
    if (!id)
        return -1;
    if (name)
        posix_copy(name, VEK_FILENAME_MAX, last_of(native));
    if (path)
        *path = id;
    return 0;
}

short path_getpath_pack(short path, const char *name, short *outpath)
{
    return path_getpath(path, name, outpath);
}

short path_collpathnamefrompath(short vol, short *path, char *name)
{
    const vek_files_hooks &h = path_hooks();
    // Both hooks are optional. A missing one, a volume that is not positive or an unknown
    // collection all end in -1 before any output is written.
    void *coll = vol > 0 && h.xpcoll_fromvolid ? h.xpcoll_fromvolid(vol) : nullptr;
    if (!coll || !h.xpcoll_getpath)
        return -1;
    short folder = h.xpcoll_getpath(coll);
    if (!folder)
        return -1;
    if (path)
        *path = folder;
    if (name) {
        symbol *s = (symbol *)object_method(coll, VEK_SYM("getname"));
        posix_copy(name, VEK_FILENAME_MAX, s ? s->name : "");
    }
    return 0;
}

short path_getnext(t_pathlink *list, short *path)
{
    if (!path)
        return -1;
    // The caller starts with zero and hands each answer back in. For a list of 3 and 5 the calls
    // give 3, then 5, then -1 with *path still 5.
    if (*path == 0) {
        if (!list)
            return -1;
        *path = list->path;
        return 0;
    }
    // The position is found again by value, so the list must not hold a path twice: in 3, 5, 3, 7
    // the second 3 would lead back to 5 and 7 would never be reached.
    for (t_pathlink *n = list; n; n = n->next)
        if (n->path == *path) {
            if (!n->next)
                return -1;
            *path = n->next->path;
            return 0;
        }
    return -1;
}

VEK_END_C
