/* Folder tests (names a folder, essentially empty, inside another, known
 * locations, project folders), the user's home and desktop, search-path
 * membership of single files and of folders added by the user, the marks
 * used while a list is refreshed, and the small printing and preference
 * helpers.
 *
 * Membership decisions read the file-name cache: a folder the cache holds
 * is a search-path folder, and a single file enters only when its folder is
 * not one already and lies outside the application's own folders. */
#include "kernel/files/files_internal.h"

#include <cstring>

namespace {

object *cache()
{
    return (object *)path_getcache();
}

/* The folder that holds a full path name, registered; 0 when none. */
short folder_of_name(const char *name, char *file)
{
    // A successful parse also registers the folder, because path_frompathname ends in
    // path_register_out, so merely asking uses up a table slot for a folder not seen before.
    short path = 0;
    return path_frompathname(name, &path, file) == 0 ? path : 0;
}

// Gives the absolute spelling under which the file database is asked and told about a file. A name
// that cannot be conformed becomes an empty string, not an error, and callers pass it on as it is.
std::string conform_absolute(const char *name)
{
    char out[VEK_PATH_MAX];
    return path_nameconform(name, out, PATH_STYLE_VEK, PATH_TYPE_ABSOLUTE) == 0 ? std::string(out) : std::string();
}

// Counts the calls of fn that returned 0. Atoms that are not symbols are skipped, so a symbol that
// succeeds, an integer and a symbol that fails together give 1.
long each_symbol(long argc, const atom *argv, short (*fn)(const char *))
{
    long n = 0;
    for (long i = 0; argv && i < argc; i++)
        if (argv[i].a_type == ATOM_SYM && fn(argv[i].a_w.w_sym->name) == 0)
            n++;
    return n;
}

/* Applies fn to every symbol inside one file-database transaction. */
long in_transaction(long argc, const atom *argv, long transaction, short (*fn)(const char *))
{
    // Tested before the hook is called, so an empty list opens no transaction.
    if (!argv || argc <= 0)
        return 0;
    const vek_files_hooks &h = path_hooks();
    // First argument 1 opens and 0 closes, with the same transaction value both times. Nothing may
    // return between the two calls, or the transaction would stay open.
    if (h.vekdb_transaction)
        h.vekdb_transaction(1, transaction);
    long n = each_symbol(argc, argv, fn);
    if (h.vekdb_transaction)
        h.vekdb_transaction(0, transaction);
    return n;
}

} // namespace

VEK_BEGIN_C

short path_namesfolder(short path, const char *name, long notpackages)
{
    t_fileref ref;
    if (!name || fileref_frompath(&ref, path, name) != 0 || !(ref.flags & FILEREF_FOLDER))
        return 0;
    // With notpackages set, a package is answered like a file although it is a folder on disk.
    return notpackages && fileref_ispackage(&ref) ? 0 : 1;
}

// A folder passes when it holds nothing but dot files and subfolders that pass themselves: ".x"
// beside an empty "old" gives 1, while "old/a.txt" gives 0. A folder that cannot be opened also
// counts as empty.
short path_folder_is_essentially_empty(short path)
{
    t_folderstate *x = (t_folderstate *)path_openfolder_flags(path, PATH_FOLDER_PACKAGES_AS_FOLDERS);
    if (!x)
        return 1;
    bool empty = true;
    t_fileref *ref = nullptr;
    // empty is tested first so that no further reference is fetched once the answer is known; such
    // a reference would not reach the delete below.
    while (empty && path_foldernextfileref(x, &ref)) {
        const char *name = ref->name ? ref->name->name : "";
        if (!(ref->flags & FILEREF_FOLDER)) {
            // A file without a name yields "" here, which does not begin with a dot and so counts
            // as content.
            empty = name[0] == '.';
        } else {
            short sub = 0;
            // The recursion works on ids, so each subfolder visited gets registered. One that
            // cannot be resolved leaves empty true and is passed over.
            if (path_getpath(path, name, &sub) == 0)
                empty = path_folder_is_essentially_empty(sub) != 0;
        }
        delete ref;
    }
    folderstate_free(x);
    return empty ? 1 : 0;
}

// Climbs from path to its parents and compares ids, which works because equal folders share one
// id. A folder counts as inside itself.
short path_inpath(short path, short ancestor)
{
    if (!path || !ancestor)
        return 0;
    for (short at = path;;) {
        if (at == ancestor)
            return 1;
        char name[VEK_FILENAME_MAX];
        short parent = 0;
        // path_getname reports parent 0 for "/", which ends the climb; the test for a parent equal
        // to the folder keeps the loop from running forever.
        if (path_getname(at, name, &parent) != 0 || !name[0] || !parent || parent == at)
            return 0;
        at = parent;
    }
}

// Only an exact match counts: a subfolder of the desktop is not a known location.
short path_isknownlocation(short path)
{
    if (!path)
        return 0;
    short support = 0, orbel = 0;
    if (cocoa_utils_appsupportfolderpath(&support) == 0)
        path_createfolder(support, "Orbel", &orbel);
    short known[] = {path_getapppath(), path_getsupportpath(), path_desktopfolder(), path_tempfolder(),
                     path_userfolder(), path_userdocfolder(), orbel, path_appsupport_vekfolder(),
                     path_systemvekfolder()};
    // An id of 0 is a location that could not be found on this machine and is passed over.
    for (short k : known)
        if (k && k == path)
            return 1;
    return 0;
}

// Looks for a project file directly in the folder. Known locations are refused first, so one
// project file lying on the desktop does not make the whole desktop a project folder.
short path_inprojectfolder_test(short path)
{
    if (!path || path_isknownlocation(path))
        return 0;
    void *x = path_openfolder(path);
    if (!x)
        return 0;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    bool found = false;
    while (!found && path_foldernextfile(x, &type, name, 0))
        found = type == VEK_FOURCC('m', 'P', 'r', 'j');
    path_closefolder(x);
    return found ? 1 : 0;
}

// Asks the open project first, whose two folders count at any depth, then looks on disk in the
// folder and its direct parent only. With no project open and a project file in /work, /work/a
// passes but /work/a/b does not.
short path_inprojectfolder(short path)
{
    if (!path || path_isknownlocation(path))
        return 0;
    object *patcher = nullptr;
    if (object *project = vekcore_event_getproject(&patcher)) {
        for (long which = 0; which < 2; which++) {
            short vol = (short)(t_ptr_int)object_method(project, VEK_SYM("getdefaultpotentialvol"), (void *)which);
            if (vol && path_inpath(path, vol))
                return 1;
        }
    }
    if (path_inprojectfolder_test(path))
        return 1;
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    return path_getname(path, name, &parent) == 0 && parent ? path_inprojectfolder_test(parent) : 0;
}

short path_userfolder(void)
{
    return path_fromnative(path_home_native());
}

short path_desktopfolder(void)
{
    return path_fromnative(path_desktop_native());
}

// The cache is asked first because the project test at the end may have to open and read folders.
short path_canaddpath(short path)
{
    if (!path || pathcache_fast_containsfolder(cache(), path))
        return 0;
    short user = path_uservekfolder(), system = path_systemvekfolder();
    if ((user && path_inpath(path, user)) || (system && path_inpath(path, system)) || path_inprojectfolder(path))
        return 0;
    return 1;
}

short path_doaddfile(const char *name, long singleton)
{
    char file[VEK_FILENAME_MAX];
    short folder = name ? folder_of_name(name, file) : 0;
    // A name that no longer leads to a folder and a file is also taken out of the stores, so a
    // failed add can clear an old entry.
    if (!folder || !file[0]) {
        path_doremovefile(name, 1);
        return -1;
    }
    if (!path_canaddpath(folder))
        return -1;
    // The cache comes before the database: when it refuses the file, its error is returned and
    // nothing is recorded in the database.
    long err = pathcache_fast_addfile(cache(), folder, file);
    if (err)
        return (short)err;
    std::string full = conform_absolute(name);
    const vek_files_hooks &h = path_hooks();
    if (h.vekdb_addfile)
        h.vekdb_addfile(full.c_str(), singleton);
    return 0;
}

short path_doremovefile(const char *name, long singleton)
{
    if (!name)
        return -1;
    std::string full = conform_absolute(name);
    const vek_files_hooks &h = path_hooks();
    // Asked before anything is removed, since the answer decides below whether removal is allowed.
    bool single = h.vekdb_issingleton && h.vekdb_issingleton(full.c_str());
    std::string lower = full;
    for (char &c : lower)
        c = (char)std::tolower((unsigned char)c);
    char file[VEK_FILENAME_MAX];
    short folder = folder_of_name(full.c_str(), file);
    // The lower-case spelling is tried only when the first gives no folder; file then holds the
    // lower-case name too.
    if (!folder)
        folder = folder_of_name(lower.c_str(), file);
    bool cachefailed = true;
    // A file is removable when its folder is known but not in the cache, or when the database
    // lists it as single. Any other file is there through its folder and is refused.
    if ((folder && !pathcache_fast_containsfolder(cache(), folder)) || single) {
        cachefailed = !folder || pathcache_fast_removefile(cache(), folder, file) != 0;
    } else {
        return -1;
    }
    // A missing hook counts as a failure. One store giving the file up is enough: for a single
    // file whose folder is gone, the cache part fails, but a database removal still gives 0.
    bool dbfailed = !h.vekdb_removefile || h.vekdb_removefile(full.c_str(), singleton) != 0;
    return cachefailed && dbfailed ? -1 : 0;
}

short path_addfile(const char *name)
{
    return path_doaddfile(name, 1);
}

short path_removefile(const char *name)
{
    return path_doremovefile(name, 1);
}

long path_addfiles(long argc, const atom *argv, long transaction)
{
    return in_transaction(argc, argv, transaction, path_addfile);
}

// Unlike path_addfiles, the count of successes is dropped and the result is 0 in every case.
long path_removefiles(long argc, const atom *argv, long transaction)
{
    in_transaction(argc, argv, transaction, path_removefile);
    return 0;
}

long path_addfolders(long argc, const atom *argv)
{
    if (!cache() || !argv)
        return 0;
    long added = 0;
    for (long i = 0; i < argc; i++) {
        if (argv[i].a_type != ATOM_SYM)
            continue;
        const char *name = argv[i].a_w.w_sym->name;
        t_pathobject po;
        char file[VEK_FILENAME_MAX];
        // A remaining file part means that the name does not denote a folder.
        if (pathobject_parse(name, &po, file, 0) != 0 || file[0])
            continue;
        short id = pathobject_genpath_dir(&po);
        if (!id || !path_canaddpath(id))
            continue;
        char full[VEK_PATH_MAX], last[VEK_PATH_MAX];
        if (path_topathname(id, "", full) != 0)
            continue;
        std::string text = name;
        // Trailing slashes go first, or the last component would come out empty: "/lib/tools//"
        // gives "tools". A name without any slash leaves last empty, and the message then carries
        // the full name alone.
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        size_t slash = text.rfind('/');
        std::strcpy(last, slash == std::string::npos ? "" : text.c_str() + slash + 1);
        atom args[2];
        atom_setsym(args, gensym(full));
        long count = 1;
        if (last[0]) {
            atom_setsym(args + 1, gensym(last));
            count = 2;
        }
        path_setsearchpath(VEK_SYM("setsearchpath"), count, args);
        added++;
    }
    return added;
}

long path_file_inpreferences(const char *name)
{
    const vek_files_hooks &h = path_hooks();
    return name && h.vekdb_issingleton ? h.vekdb_issingleton(conform_absolute(name).c_str()) : 0;
}

long path_insearchpath(short path)
{
    return pathcache_fast_containsfolder(cache(), path);
}

// Returns the folder where the lookup now finds the file, or 0 both when nothing changed and when
// it is not found. The lookup works on a copy because it writes the completed name back.
short updatepath_pathhaschanged(const char *name, short path)
{
    if (!name)
        return 0;
    char copy[VEK_PATH_MAX];
    posix_copy(copy, 513, name);
    short found = 0;
    t_fourcc type = 0;
    if (locatefile_extended(copy, &found, &type, nullptr, 0) != 0)
        return 0;
    // A different name in the same folder is a change as well, as when a bare name was completed
    // with a suffix.
    return found != path || std::strcmp(copy, name) != 0 ? found : 0;
}

// The result is 255 on every way out, so it does not tell whether a node was added.
long path_watch_updatefolder(t_pathlink **list, t_pathobject *sub, short root, short parent)
{
    short id = pathobject_genpath_dir(sub);
    if (!id || !list)
        return 255;
    t_pathlink *node = (t_pathlink *)sysmem_newptrclear(sizeof(t_pathlink));
    if (!node)
        return 255;
    node->path = id;
    node->root = root;
    node->parent = parent;
    node->recursive = 1;
    t_pathlink *existing = nullptr;
    // A refused node still belongs to this function and is freed. Clearing the mark on the entry
    // already in the list shows that its folder was met again.
    if (!pathlink_append(list, node, &existing)) {
        sysmem_freeptr(node);
        if (existing)
            existing->mark = 0;
    }
    return 255;
}

void path_settemp_children(t_pathlink *list, short parent, long recursive, short mark)
{
    // Children may stand anywhere in the list, so each level scans it from the head. A node that
    // is its own parent is left out, as it would recurse without end.
    for (t_pathlink *n = list; n; n = n->next)
        if (n->parent == parent && n->path != parent) {
            n->mark = mark;
            if (recursive)
                path_settemp_children(list, n->path, recursive, mark);
        }
}

void path_printlist(t_pathlink *list)
{
    for (t_pathlink *n = list; n; n = n->next) {
        char name[VEK_PATH_MAX];
        if (path_topathname(n->path, "", name) == 0)
            post(" %s", name);
    }
}

// One folder per line with a closing zero byte; an empty list gives a handle of one byte. The
// caller owns the handle, which is null when memory runs out.
t_handle path_tobuffer(t_pathlink *list)
{
    std::string text;
    for (t_pathlink *n = list; n; n = n->next) {
        char name[VEK_PATH_MAX];
        if (path_topathname(n->path, "", name) == 0)
            text += std::string(name) + "\n";
    }
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    if (h) {
        std::memcpy(*h, text.c_str(), text.size() + 1);
    }
    return h;
}

// Compares the last component with case and prints the first match only, even if several folders
// share the name.
void path_printnamed(const char *name)
{
    for (t_pathlink *n = g_path_pathlist_search; name && n; n = n->next) {
        char own[VEK_FILENAME_MAX], full[VEK_PATH_MAX];
        if (path_getname(n->path, own, nullptr) == 0 && std::strcmp(own, name) == 0 &&
            path_topathname(n->path, "", full) == 0) {
            post(" %s", full);
            return;
        }
    }
    post(" <no named path>");
}

void path_test(const char *name)
{
    char full[VEK_PATH_MAX];
    // Folder 0 stands for the default folder, and path_topathname succeeds only if the file exists
    // there.
    short result = name ? path_topathname(0, name, full) : (short)-1;
    post("result is %d", result);
    if (result == 0) {
        char file[VEK_FILENAME_MAX];
        short vol = 0;
        if (path_frompathname(full, &vol, file) == 0)
            post("filename is %s and vol is %d", file, vol);
    }
}

short preferences_subpath(const char *name, short path, long create, short *outpath)
{
    short id = 0;
    if (!name || !path)
        return -1;
    // Creation is tried only after the lookup failed and only when create is set; outpath is left
    // alone on failure.
    if (path_getpath(path, name, &id) != 0 && !(create && path_createfolder(path, name, &id) == 0))
        return -1;
    if (outpath)
        *outpath = id;
    return 0;
}

VEK_END_C
