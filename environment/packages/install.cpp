/* Installing, removing, backing up, enabling and choosing copies of
 * packages, and the pending work of "packages_install.json".
 *
 * Invariant: a package name is checked before it names anything on disk,
 * and every folder this file deletes or moves lies inside the user's
 * package folder (or the pending-install folder), so a description or an
 * archive can never make it touch anything else. The root watchers are
 * stopped around every change and always started again. Backups archive
 * in threads of their own that are joined before the program quits. */
#include "environment/lessons/lessons.h"
#include "environment/packages/packages.h"
#include "environment/packages/vekzlib.h"
#include "kernel/data/dicttext.h"
#include "kernel/external.h"
#include "kernel/files/fileops.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Type code that path_foldernextfile reports for a folder; both folder scans below compare with
// it.
const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');


// Sends "package_changed" to whatever object is bound to the symbol. With none bound, or one no
// longer valid, nothing is sent.
void tell_manager()
{
    symbol *s = VEK_SYM("##varnotte_pman##");
    if (s->thing && object_valid(s->thing))
        object_method(s->thing, VEK_SYM("package_changed"));
}

/* true when path is folder or lies below it (both native, no final slash). */
bool within(const std::string &path, const std::string &folder)
{
    // An empty folder has to be refused here: as a prefix of length 0 it would match every path.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A matching prefix must end at a path boundary. Against "/u/Packages", "/u/Packages/x"
    // passes, but "/u/Packages2" fails because the next character is '2'.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// True also when nothing exists at path, since remove_all reports an error only for a failed
// removal.
bool remove_tree(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

/* Deletes a folder of the user's package folder; refuses anything else. */
bool delete_package_folder(const std::string &native)
{
    std::string user = packages_native(packages_userfolder());
    // within() accepts the folder itself, so equality is tested separately; otherwise this call
    // could delete the whole user folder with all its packages.
    if (!within(native, user) || native == user) {
        error("package installer: refused to delete %s: not inside the packages folder", native.c_str());
        return false;
    }
    return remove_tree(native);
}

/* ---- the pending-install file ---- */

short install_folder(bool create)
{
    // Looks up the "packages_install" folder in the preferences; 0 means there is none. With
    // create false a missing folder stays missing, so a start without pending work leaves nothing
    // on disk.
    short prefs = 0, folder = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return 0;
    if (path_getpath(prefs, "packages_install", &folder) == 0)
        return folder;
    return create && path_createfolder(prefs, "packages_install", &folder) == 0 ? folder : 0;
}

// Null when there is no folder or no pending file; callers that mean to write then start from a
// new dictionary. The caller frees the result.
_dictionary *read_pending(short folder)
{
    _dictionary *d = nullptr;
    if (folder && path_exists(folder, "packages_install.json"))
        dictionary_read("packages_install.json", folder, &d);
    return d;
}

/* The array under key, made when missing; its atoms copied out. */
std::vector<atom> pending_array(_dictionary *d, const char *key)
{
    long argc = 0;
    atom *argv = nullptr;
    std::vector<atom> out;
    // A missing key gives an empty vector. Object atoms are copied as pointers, so the dictionary
    // must outlive the use of the result.
    if (dictionary_getatoms(d, gensym(key), &argc, &argv) == 0)
        out.assign(argv, argv + argc);
    return out;
}

// Adds item at the end of the array under key. The value may be missing or not an atom array, and
// both cases are turned into an array first.
void append_pending(_dictionary *d, const char *key, const atom &item)
{
    long argc = 0;
    atom *argv = nullptr;
    if (!dictionary_hasentry(d, gensym(key)) || dictionary_getatoms(d, gensym(key), &argc, &argv) != 0)
        argc = 0;
    // Atoms read above are carried into the new array: a lone symbol under "remove" becomes an
    // array of one, and the append below makes it two.
    if (!dictionary_entryisatomarray(d, gensym(key))) {
        _atomarray *a = atomarray_new(argc, argv);
        dictionary_appendatomarray(d, gensym(key), (object *)a);
    }
    // The array is fetched back from the dictionary, so an existing one and one just made are
    // handled alike.
    object *array = nullptr;
    dictionary_getatomarray(d, gensym(key), &array);
    atomarray_appendatom((_atomarray *)array, &item);
}

/* ---- restart and modification tests ---- */

bool needsrestart_test(short folder, const t_fourcc *types, short count)
{
    // Searches depth first and stops at the first file whose type is in the list. A folder that
    // cannot be opened counts as holding none.
    void *x = path_openfolder(folder);
    if (!x)
        return false;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    bool found = false;
    // Finding a match ends the loop instead of returning, so that the folder is closed below in
    // either case.
    while (!found && path_foldernextfile(x, &type, name, 0)) {
        if (typelist_included(type, types, count)) {
            found = true;
        } else if (type == kFolder) {
            short sub = 0;
            found = path_getpath(folder, name, &sub) == 0 && needsrestart_test(sub, types, count);
        }
    }
    path_closefolder(x);
    return found;
}

// Modification time in seconds, or 0 when the item cannot be read; 0 is never above the limit, so
// such an item does not count as modified.
t_atom_ulong mtime_of(const std::string &native)
{
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 ? (t_atom_ulong)st.st_mtime : 0;
}

// True when an entry below folder, file or subfolder, is dated later than limit. A folder that
// cannot be listed gives no entries and so false.
bool ismodified_iter(const std::string &folder, t_atom_ulong limit)
{
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
        std::string path = e.path().string();
        t_atom_ulong date = mtime_of(path);
        bool dir = e.is_directory(ec);
        // Contents are tested before the subfolder's own date, so the posted line names the
        // deepest changed item rather than the folder around it.
        if (dir && ismodified_iter(path, limit))
            return true;
        if (date > limit) {
            cpost("Modified %s %s found (mod: %llu, install: %llu\n", dir ? "folder" : "file",
                  e.path().filename().c_str(), (unsigned long long)date, (unsigned long long)limit);
            return true;
        }
    }
    return false;
}

/* ---- backups ---- */

std::mutex s_backuplock;
// Threads started by packages_backup_package and not yet joined. Hold s_backuplock while using the
// vector, as both callers do.
std::vector<std::thread> &backup_threads()
{
    static std::vector<std::thread> threads;
    return threads;
}

std::string date_text()
{
    char text[64] = "";
    time_t now = time(nullptr);
    // localtime_r fills a struct of the caller's; this runs on backup threads, several of which
    // may be active at once, so a shared static result would not do.
    struct tm local;
    localtime_r(&now, &local);
    strftime(text, sizeof text, "%b %d, %Y %H:%M", &local);
    // Blanks and punctuation become underscores so that the text can stand in a file name: "14:30"
    // turns into "14_30", and a comma followed by a space into two underscores.
    for (char *c = text; *c; c++)
        if (isspace((unsigned char)*c) || ispunct((unsigned char)*c))
            *c = '_';
    return text;
}

// Body of a backup thread. The strings are taken by value because the thread outlives the call
// that started it. The moved folder is deleted only after the archive was written; if that fails,
// the folder itself remains as the backup.
void archive_backup(std::string moved, std::string folder, std::string name)
{
    std::string why;
    if (vekzlib_zipfolder(moved, folder + "/" + name + "_" + date_text() + ".vekpack", why))
        remove_tree(moved);
}

/* ---- installing ---- */

struct install_source {
    std::string native;          /* the archive or folder */
    bool folder = false;
    // Owned by packages_unpack, which frees it once the install has ended or been deferred.
    _dictionary *info = nullptr;
    short infofolder = 0;        /* folder source: where the description lies */
    char top[512] = "";          /* archive source: its top folder */
    char flat = 0;               /* archive source: entries at its top */
};

// Fills src from a folder or an archive and succeeds only if a description was found. The name is
// checked before the disk is looked at.
bool read_source(short folder, const char *name, install_source &src)
{
    src.native = packages_native(folder) + "/" + name;
    if (!packages_nameok(name, "install source") || packages_native(folder).empty())
        return false;
    src.folder = fs::is_directory(src.native);
    if (src.folder)
        src.info = packages_getpackageinfo_fromfolder(folder, name, &src.infofolder);
    else
        src.info = packages_getpackageinfo_fromvekpack(src.native.c_str(), src.top, &src.flat);
    return src.info != nullptr;
}

/* Moves the source into the user's package folder as P. */
bool place_package(install_source &src, const std::string &dest, const char *P)
{
    std::string target = dest + "/" + P;
    // What moves is the folder holding the description, which may be a subfolder of the source:
    // for "download/foo/package-info.json" it is "foo" that becomes the package.
    if (src.folder) {
        std::error_code ec;
        fs::rename(packages_native(src.infofolder), target, ec);
        // A rename cannot cross file systems, so the fallback copies the tree, and deletes the
        // source only when the copy gave no error.
        if (ec) {
            fs::copy(packages_native(src.infofolder), target, fs::copy_options::recursive, ec);
            if (!ec)
                remove_tree(packages_native(src.infofolder));
        }
        return !ec;
    }
    // A flat archive has no folder of its own and is extracted into the folder P that
    // finish_install made; any other brings its top folder along into dest.
    std::string why, into = src.flat ? target : dest;
    if (!vekzlib_extract(src.native, into, why)) {
        error("package installer: could not extract %s: %s", src.native.c_str(), why.c_str());
        return false;
    }
    // The package must lie under its described name: an archive with top folder "foo-main" and
    // name "foo" is extracted as "foo-main", then renamed to "foo".
    if (!src.flat && std::strcmp(src.top, P) != 0) {
        std::error_code ec;
        fs::rename(dest + "/" + src.top, target, ec);
        return !ec;
    }
    return true;
}

// Records the install in the package's own description: "q31install" is what packages_unpack later
// reads as installed, and "installdate" is the base for packages_ismodified. Called once the files
// are in place, so that date follows their extraction. A package without a readable description at
// its top is left unmarked.
void mark_installed(const std::string &folder)
{
    short id = path_new_from_folder(folder.c_str());
    _dictionary *d = nullptr;
    if (!id || !path_exists(id, "package-info.json") || dictionary_read("package-info.json", id, &d) != 0)
        return;
    dictionary_appendlong(d, VEK_SYM("q31install"), 1);
    dictionary_appendlong(d, VEK_SYM("installdate"), (t_atom_long)time(nullptr));
    dictionary_write(d, "package-info.json", id);
    object_free(d);
}

/* Step 8: the old copy in the destination gives way. */
void clear_destination(const std::string &dest, const char *P, bool installed, bool modified)
{
    // An installed copy without changes can be fetched again and is deleted. One that was changed,
    // or that carries no install mark, may hold the user's work and goes to the backup folder. A
    // plain file in the way is deleted.
    std::string old = dest + "/" + P;
    if (!modified && installed)
        delete_package_folder(old);
    else if (fs::is_directory(old))
        packages_backup_package(path_new_from_folder(dest.c_str()), P);
    else if (fs::exists(old))
        delete_package_folder(old);
}

// Puts the package in place, then updates its state; 0, or -1 on failure. The caller must have
// stopped the watchers. V is the folder id of the known copy, and 0 means there is no old copy to
// clear.
long finish_install(install_source &src, const char *P, short V, bool installed, bool modified, long mark)
{
    std::string dest = packages_native(packages_userfolder());
    if (dest.empty())
        return -1;
    /* the archive is checked whole before the old copy gives way, so a
     * refused archive leaves the packages folder as it was */
    std::string why;
    if (!src.folder && !vekzlib_check(src.native, why)) {
        error("package installer: could not extract %s: %s", src.native.c_str(), why.c_str());
        return -1;
    }
    if (V)
        clear_destination(dest, P, installed, modified);
    if (src.flat) {
        std::error_code ec;
        fs::create_directory(dest + "/" + P, ec);
        if (ec)
            return -1;
    }
    if (!place_package(src, dest, P))
        return -1;
    if (mark)
        mark_installed(dest + "/" + P);
    // Takes back the removed mark that forget() sets, so a package removed earlier can be
    // installed again.
    packages_markremoved(gensym(P), false);
    // A result of 0 means packages_setactivedomain has already switched the package off and on.
    // Otherwise it returned before doing so, and the package is enabled here.
    if (packages_setactivedomain(gensym(P), PACKAGE_DOMAIN_USER) != 0)
        packages_enablepackage_internal(gensym(P), 1, 0);
    tell_manager();
    return 0;
}

// Drops a package from the saved state and the loaded descriptions. The description goes last
// because packages_enablepackage_internal still looks the package up by name.
void forget(symbol *name)
{
    packages_enablepackage_internal(name, -1, 0);
    packages_markremoved(name, true);
    if (_dictionary *infos = packages_getinfo())
        dictionary_deleteentry(infos, name);
    tell_manager();
}

void load_startup_sub(short folder, const char *name)
{
    short sub = 0;
    if (folder && path_getpath(folder, name, &sub) == 0)
        startup_doload(sub);
}

// False during startup whatever the folder holds, since pending work is carried out then and must
// not be put off again.
bool restart_needed_now(short folder) { return !packages_instartup() && packages_needsrestart(folder); }

} // namespace

VEK_BEGIN_C

_dictionary *packages_getpackageinfo_fromfolder(short folder, const char *name, short *source)
{
    // Looks for the description in the folder itself, then in its direct subfolders, and takes the
    // first that can be read. The caller frees the result; *source is set only on success and
    // tells which folder held it.
    short top = 0;
    if (path_getpath(folder, name, &top) != 0)
        return nullptr;
    std::vector<short> candidates = {top};
    void *x = path_openfolder(top);
    t_fourcc type = 0;
    char entry[VEK_FILENAME_MAX];
    while (x && path_foldernextfile(x, &type, entry, 0)) {
        short sub = 0;
        if (type == kFolder && path_getpath(top, entry, &sub) == 0)
            candidates.push_back(sub);
    }
    if (x)
        path_closefolder(x);
    for (short c : candidates) {
        _dictionary *d = nullptr;
        if (path_exists(c, "package-info.json") && dictionary_read("package-info.json", c, &d) == 0) {
            if (source)
                *source = c;
            return d;
        }
    }
    return nullptr;
}

// Finds the description in an archive without extracting it to disk. top_folder must have room for
// 512 bytes. The caller frees the result.
_dictionary *packages_getpackageinfo_fromvekpack(const char *archive, char *top_folder, char *flat)
{
    std::vector<std::string> names;
    std::string why, data;
    if (!vekzlib_list(archive, names, why)) {
        error("package installer: %s refused: %s", archive, why.c_str());
        return nullptr;
    }
    bool havetop = false;
    for (const std::string &n : names) {
        char last = n.empty() ? 0 : n.back();
        // The first entry that ends in a separator gives the top folder, without that last
        // character: "foo/" yields "foo".
        if (!havetop && (last == '/' || last == ':' || last == '\\')) {
            snprintf(top_folder, 512, "%s", n.substr(0, n.size() - 1).c_str());
            havetop = true;
        }
        if (n.find("package-info.json") == std::string::npos)
            continue;
        *flat = n == "package-info.json";
        if (!vekzlib_read(archive, n, data, why))
            return nullptr;
        _dictionary *d = dictionary_fromjson(data.c_str());
        // Unless the archive is flat, place_package will use the top folder's name on disk, so a
        // missing or refused name rejects the archive.
        if (!*flat && (!havetop || !packages_nameok(top_folder, "archive folder"))) {
            if (d)
                object_free(d);
            return nullptr;
        }
        return d;
    }
    return nullptr;
}

// Installs from a folder or an archive: 0 when done, 1 when put off until restart, -1 when refused
// or failed.
long packages_unpack(short folder, const char *name, long replace, long mark)
{
    install_source src;
    if (!read_source(folder, name, src)) {
        if (src.info)
            object_free(src.info);
        return -1;
    }
    symbol *P = nullptr;
    if (packages_getsym(src.info, VEK_SYM("name"), &P) != 0 || !P || !*P->name) {
        cpost("package installer: package-info.json is missing package name. Can't extract.\n");
        object_free(src.info);
        return -1;
    }
    long result = -1;
    if (packages_nameok(P->name, "package name")) {
        t_atom_long F = packages_getlong(packages_subdict(src.info, "package_extra"), "forcerestart");
        // State of the copy already known. It is read before the package is switched off and its
        // files replaced, because finish_install decides from it what happens to the old folder.
        _dictionary *stored = packages_getdescription(P);
        bool installed = packages_getlong(stored, "q31install") != 0;
        bool modified = stored && packages_ismodified(P);
        short V = (short)packages_getlong(stored, "vol");
        if (stored)
            packages_enablepackage_internal(P, 0, 0);
        // Without replace, a package that already has a folder is not overwritten.
        if (stored && !replace && V) {
            result = -1;
        } else if (!packages_instartup() && (F || (V && packages_needsrestart(V)))) {
            packages_unpack_defertorestart(folder, name, P->name);
            result = 1;
        } else {
            // finish_install has several early returns; keeping them inside one call guarantees
            // that the watchers start again after each.
            packages_watchers_stop();
            result = finish_install(src, P->name, V, installed, modified, mark);
            packages_watchers_start();
        }
    }
    object_free(src.info);
    return result;
}

// Copies the source into the pending folder and lists it under "install" for
// packages_process_pending. An archive is also unpacked ahead of time where possible.
void packages_unpack_defertorestart(short folder, const char *file, const char *package_name)
{
    short pending = install_folder(true);
    if (pending && packages_nameok(file, "install source")) {
        _dictionary *d = read_pending(pending);
        if (!d)
            d = dictionary_new();
        _dictionary *item = dictionary_new();
        dictionary_appendsym(item, VEK_SYM("name"), gensym(file));
        atom a;
        atom_setobj(&a, item);
        // The steps below rely on the array holding item itself: "unpacked" is added to item later
        // and must show up in d.
        append_pending(d, "install", a);
        // A source already in the pending folder is left there, as copying it onto itself would be
        // an error.
        if (folder != pending) {
            std::error_code ec;
            fs::copy(packages_native(folder) + "/" + file, packages_native(pending) + "/" + file,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        // Written before the extraction, so the request is on disk even if unpacking fails; the
        // restart then falls back on "name".
        dictionary_write(d, "packages_install.json", pending);
        std::string why, copy = packages_native(pending) + "/" + file;
        std::string into = packages_native(pending) + "/" + package_name;
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so an earlier unpacked
        // copy is not mixed with this one. The archive's top folder ends up one level down, where
        // packages_getpackageinfo_fromfolder also looks.
        if (!fs::is_directory(copy) && packages_nameok(package_name, "package name") &&
            fs::create_directory(into, ec) && vekzlib_extract(copy, into, why)) {
            dictionary_appendsym(item, VEK_SYM("unpacked"), gensym(package_name));
            dictionary_write(d, "packages_install.json", pending);
        }
        object_free(d);
    }
    cpost("package installer: scheduling '%s' for installation on restart\n", package_name);
}

// Deletes a removable package: 0 when deleted, 1 when scheduled for restart, -1 when refused or
// the deletion failed.
long packages_removepackage(symbol *name)
{
    _dictionary *d = packages_getdescription(name);
    short vol = (short)packages_getlong(d, "vol");
    if (!d || !packages_getlong(d, "removable") || !vol)
        return -1;
    // During startup this block is skipped, which is how a removal scheduled earlier gets carried
    // out.
    if (!packages_instartup()) {
        packages_enablepackage_internal(name, 0, 0);
        if (packages_needsrestart(vol)) {
            short pending = install_folder(true);
            _dictionary *p = read_pending(pending);
            if (!p)
                p = dictionary_new();
            atom a;
            atom_setsym(&a, name);
            append_pending(p, "remove", a);
            if (pending)
                dictionary_write(p, "packages_install.json", pending);
            object_free(p);
            cpost("package installer: scheduling for deletion on restart\n");
            // The files stay until restart, but the package leaves the state and the manager's
            // view now.
            forget(name);
            return 1;
        }
    }
    std::string native = packages_native(vol);
    packages_watchers_stop();
    bool deleted = !native.empty() && delete_package_folder(native);
    packages_watchers_start();
    forget(name);
    return deleted ? 0 : -1;
}

// "Packages (removed)" is placed beside the user's package folder, not in it, so backups are not
// taken for packages. The desktop serves when that folder can be neither found nor made.
short packages_backupfolder(void)
{
    short user = packages_userfolder(), parent = 0, folder = 0;
    char name[VEK_FILENAME_MAX];
    if (user && path_getname(user, name, &parent) == 0 && parent &&
        (path_getpath(parent, "Packages (removed)", &folder) == 0 ||
         path_createfolder(parent, "Packages (removed)", &folder) == 0))
        return folder;
    return path_desktopfolder();
}

void packages_backup_package(short folder, const char *name)
{
    short pkg = 0;
    if (!packages_nameok(name, "package folder") || path_getpath(folder, name, &pkg) != 0)
        return;
    std::string from = packages_native(pkg), backup = packages_native(packages_backupfolder());
    std::string moved = backup + "/" + name;
    std::error_code ec;
    if (!backup.empty()) {
        // A rename cannot replace a folder that has contents, so an unzipped backup left under the
        // same name is cleared first.
        fs::remove_all(moved, ec);
        fs::rename(from, moved, ec);
    }
    // The way must be free for the new copy, so a folder that cannot be moved is deleted, after a
    // warning and subject to delete_package_folder's own check.
    if (backup.empty() || ec) {
        warn("could not move old package %s out of the way when updating", name);
        delete_package_folder(from);
        return;
    }
    std::lock_guard<std::mutex> guard(s_backuplock);
    // std::thread would copy just the pointer of a C string, and name may be gone by the time the
    // thread reads it; hence the std::string made here.
    backup_threads().emplace_back(archive_backup, moved, backup, std::string(name));
}

void packages_backup_join(void)
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(s_backuplock);
        // Threads are swapped out under the lock and joined without it, so a long archive does not
        // block another backup from being added. A later call joins those added since.
        threads.swap(backup_threads());
    }
    for (std::thread &t : threads)
        t.join();
}

// State 1 stores "enable" 1, state 0 stores 0, and -1 deletes the whole entry. Other keys of the
// entry, such as "domain", survive 0 and 1.
void packages_enablepackage_updatedict(_dictionary *d, symbol *name, long state)
{
    if (!d)
        return;
    if (state == -1) {
        dictionary_deleteentry(d, name);
        return;
    }
    _dictionary *entry = packages_subdict(d, name->name);
    if (!entry) {
        entry = dictionary_new();
        dictionary_appenddictionary(d, name, (object *)entry);
    }
    dictionary_appendlong(entry, VEK_SYM("enable"), state == 1);
}

void packages_enablepackage_internal(symbol *name, long state, long notify)
{
    _dictionary *prefs = packages_statedict();
    // Taken before the state changes, because disabling must remove the paths of the copy in use
    // until now.
    short folder = packages_getpackagepath(name);
    packages_enablepackage_updatedict(prefs, name, state);
    packages_writestate();
    // For -1 the description is kept and marked disabled; deleting it is left to forget().
    if (packages_getdescription(name))
        packages_enablepackage_updatedict(packages_getinfo(), name, state == -1 ? 0 : state);
    if (state == 1) {
        packages_rebuild(notify);
        // The rebuild may settle on another copy of the package, so its folder is asked for again
        // before anything is loaded from it.
        folder = packages_getpackagepath(name);
        load_startup_sub(folder, "init");
        if (!packages_instartup()) {
            load_startup_sub(folder, "extensions");
            lessonbrowser_packagechanged(folder);
        }
        // packages_rebuild was given notify and has told the manager, so the call at the end is
        // skipped.
        return;
    }
    packages_uncachepathsforpackage(name);
    if (folder && !packages_instartup())
        lessonbrowser_packagechanged(folder);
    if (folder) {
        // "snippets" is added by hand to the names from packages_getsearchpaths, so that its
        // folder leaves the search path too.
        std::vector<const char *> names = {"snippets"};
        for (const char *const *n = packages_getsearchpaths(); *n; n++)
            names.push_back(*n);
        for (const char *n : names) {
            short sub = 0;
            if (path_getpath(folder, n, &sub) == 0)
                path_remove(&g_path_pathlist_search, sub, 1);
        }
    }
    if (notify)
        tell_manager();
}

// Chooses which copy of a package is used: 0 when switched, 1 when that waits for a restart, -1
// without saved state.
long packages_setactivedomain(symbol *name, long domain)
{
    _dictionary *prefs = packages_statedict();
    if (!prefs)
        return -1;
    _dictionary *entry = packages_subdict(prefs, name->name);
    if (!entry) {
        entry = dictionary_new();
        dictionary_appenddictionary(prefs, name, (object *)entry);
    }
    dictionary_appendlong(entry, VEK_SYM("domain"), domain);
    // Saved before the restart test, so the choice holds even when the switch cannot happen now.
    packages_writestate();
    _dictionary *d = packages_getdescription(name);
    if (short vol = (short)packages_getlong(d, "vol"))
        if (restart_needed_now(vol))
            return 1;
    if (d) {
        dictionary_appendlong(d, VEK_SYM("domain"), domain);
    } else if (_dictionary *infos = packages_getinfo()) {
        _dictionary *only = dictionary_new();
        dictionary_appendlong(only, VEK_SYM("domain"), domain);
        dictionary_appenddictionary(infos, name, (object *)only);
    }
    // Off, then on: the first call takes the old copy's folders out of the search path, the second
    // rebuilds it and loads from the chosen copy.
    packages_enablepackage_internal(name, 0, 0);
    packages_enablepackage_internal(name, 1, 0);
    return 0;
}

long packages_needsrestart(short folder)
{
    if (!folder)
        return 0;
    t_fourcc types[TYPELIST_MAX + 1];
    short count = 0;
    typelist_make(types, 2, &count);
    // The type list has one slot beyond TYPELIST_MAX for this extra entry.
    types[count++] = VEK_FOURCC('j', 'a', 'r', ' ');
    // Just the subfolders named as search paths are scanned, so a matching file at the package's
    // top does not ask for a restart.
    for (const char *const *n = packages_getsearchpaths(); *n; n++) {
        short sub = 0;
        if (path_getpath(folder, *n, &sub) == 0 && needsrestart_test(sub, types, count))
            return 1;
    }
    return 0;
}

long packages_ismodified(symbol *name)
{
    _dictionary *d = packages_getdescription(name);
    short vol = (short)packages_getlong(d, "vol");
    if (!d || !dictionary_hasentry(d, VEK_SYM("installdate")) || !vol)
        return 0;
    // The five seconds allow for writes at the end of the install, such as mark_installed saving
    // the description after taking the time. With an install date of 1000, an item dated 1005
    // passes and one dated 1006 counts as modified.
    return ismodified_iter(packages_native(vol), (t_atom_ulong)packages_getlong(d, "installdate") + 5);
}

// Search paths are built first, so that the sub-path list and the menu refreshed after them follow
// the new set of packages.
void packages_rebuild(long notify)
{
    packages_path_build();
    packages_createsubpathlist("extras", 0);
    if (object *vek = (object *)VEK_SYM("vek")->thing)
        if (object_valid(vek))
            object_method(vek, VEK_SYM("refreshmenu"), VEK_SYM("extrapackage"));
    if (notify)
        tell_manager();
}

// Meant to run while packages_instartup() is true; otherwise the calls below could schedule work
// again into the file that is deleted at the end.
void packages_process_pending(void)
{
    short folder = install_folder(false);
    if (!folder)
        return;
    if (_dictionary *d = read_pending(folder)) {
        // Removals come before installs, so a package listed in both ends up installed.
        for (const atom &a : pending_array(d, "remove"))
            if (atom_gettype(&a) == ATOM_SYM)
                packages_removepackage(atom_getsym(&a));
        for (const atom &a : pending_array(d, "install")) {
            const char *use = nullptr;
            // An item is either a plain symbol naming the source or a dictionary with "name" and
            // perhaps "unpacked". The folder unpacked in advance is preferred; if it is recorded
            // but gone, the item is skipped.
            if (atom_gettype(&a) == ATOM_SYM) {
                use = atom_getsym(&a)->name;
            } else if (atom_gettype(&a) == ATOM_OBJ && object_classname_compare(atom_getobj(&a), VEK_SYM("dictionary"))) {
                _dictionary *item = (_dictionary *)atom_getobj(&a);
                symbol *name = nullptr, *unpacked = nullptr;
                if (packages_getsym(item, VEK_SYM("unpacked"), &unpacked) == 0 && unpacked && *unpacked->name)
                    use = path_namesfolder(folder, unpacked->name, 0) ? unpacked->name : nullptr;
                else if (packages_getsym(item, VEK_SYM("name"), &name) == 0 && name && *name->name)
                    use = name->name;
            }
            // The names come from a file on disk, so they are checked again before use.
            if (use && packages_nameok(use, "pending install") && path_exists(folder, use))
                packages_unpack(folder, use, 1, 1);
        }
        // Deleted whatever the results were, so each request is tried once and a failing one does
        // not return at every start.
        path_deletefile("packages_install.json", folder);
        object_free(d);
    }
    // Clears the copied sources and unpacked folders as well, and also runs when the folder held
    // no pending file.
    remove_tree(packages_native(folder));
}

VEK_END_C
