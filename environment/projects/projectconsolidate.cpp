/* Project-wide file operations, offered as commands of the project:
 * "consolidate" gathers every item into its category folder, "archive"
 * writes a consolidated copy through "vekzlib", "exporttvkd" checks for
 * its single toplevel patcher, "savecoll" builds a collective of it.
 *
 * Invariant: files move, are copied and deleted only inside the project
 * folder, never through a link, and nothing is replaced unless the file
 * already there has the same size and modification date; what would be
 * lost ends in "_DeletedItems". The folder's own entries are moved by
 * name with std::filesystem on native paths; items are found again
 * through the project's path cache afterwards. */
#include "environment/packages/dependencylist.h"
#include "environment/projects/project_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Returns an empty string for path 0 or when the path cannot be converted, so callers must test
// for that before joining anything to it.
std::string project_native(short path)
{
    char out[VEK_PATH_MAX] = "";
    if (!path || path_toabsolutesystempath(path, "", out) != 0)
        return std::string();
    std::string n = fs::path(out).lexically_normal().string();
    // The trailing slash has to go because inside() expects a slash right after the root:
    // "/p/Song/" becomes "/p/Song". The size test keeps a bare "/" from shrinking to nothing.
    while (n.size() > 1 && n.back() == '/')
        n.pop_back();
    return n;
}

// Names that consolidation leaves in place. The empty test comes first because n[0] is read next.
// The two extensions match anywhere in the name, so "Song.vekproj.bak" is kept as well as
// "Song.vekproj".
bool project_kept_file(const std::string &n)
{
    return n.empty() || n[0] == '.' || n == "openactions.txt" || n.find(".tvkd") != std::string::npos ||
           n.find(".vekproj") != std::string::npos || n == "package.json" || n == "package-lock.json";
}

bool project_same_file_data(const std::string &a, const std::string &b)
{
    // Four separate error codes, because a later successful call would clear an earlier failure in
    // a shared one. They matter: for two missing files the size calls return the same error value
    // and would otherwise compare equal.
    std::error_code ec1, ec2, ec3, ec4;
    return fs::file_size(a, ec1) == fs::file_size(b, ec2) && fs::last_write_time(a, ec3) == fs::last_write_time(b, ec4) &&
           !ec1 && !ec2 && !ec3 && !ec4;
}

namespace {

const char *const kTemp = "_ConsolidateTemp";
const char *const kDeleted = "_DeletedItems";


short path_of(const fs::path &folder)
{
    return path_new_from_folder(folder.string().c_str());
}

// Asks about the entry itself and does not follow it, so a link whose target is gone still counts
// as a link. An entry that does not exist gives false.
bool is_link(const fs::path &p)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}


/* Below `root` by name, both in normal form. The move phase enters no
 * link, so below the temporary folder means really there. */
bool inside(const std::string &root, const std::string &p)
{
    // The slash test separates siblings with a common prefix: for root "/p/Song", "/p/Songs/a" has
    // 's' at index 7 and is rejected, while "/p/Song/a" has '/' there. The root itself is not
    // inside.
    return p.size() > root.size() + 1 && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/';
}


/* Moves `from` to `to`; an entry there stays unless it is a file of the
 * same size and date. False when nothing moved. */
bool move_entry(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    // The status is taken without following links, so a dangling link at the target also counts as
    // occupied and is not replaced.
    if (fs::exists(fs::symlink_status(to, ec))) {
        if (is_link(to) || !fs::is_regular_file(to) || !fs::is_regular_file(fs::symlink_status(from)) ||
            !project_same_file_data(from, to))
            return false;
    }
    // On the same volume a rename replaces an identical file in one step. Across volumes it fails,
    // and the false result tells the caller that the entry is still at its old place.
    fs::rename(from, to, ec);
    return !ec;
}

// Copies a file under the same rule as move_entry and leaves the source alone. A folder at the
// target is refused too, since asking for its size as a file fails and the comparison then gives
// false.
bool copy_entry(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)) && (is_link(to) || !project_same_file_data(from, to)))
        return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // The copy takes over the source's date. Without this it would carry the time of copying, and
    // a later project_same_file_data() against the source would call the two different.
    if (!ec)
        fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    return !ec;
}

/* Holds nothing but dot-entries and folders that are essentially empty. */
bool essentially_empty(const fs::path &folder)
{
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(folder, ec)) {
        std::string n = e.path().filename().string();
        // A sub-folder is judged by its contents and anything else by its name, so ".cache" next
        // to an empty "old" folder still gives true. A link is not followed: it counts as content
        // unless its name starts with a dot.
        if (fs::is_directory(e.symlink_status()) ? !essentially_empty(e.path()) : n[0] != '.')
            return false;
    }
    return true;
}

/* Moves what is left in `from` into `to`, keeping both copies of a name
 * that clashes (the later one gets a number). */
void merge_into(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (is_link(to))
        return;
    for (const fs::directory_entry &e : fs::directory_iterator(from, ec)) {
        fs::path dest = to / e.path().filename();
        // Essentially empty folders are not carried over. They stay in `from`, which
        // project_consolidate() removes afterwards.
        if (fs::is_directory(e.symlink_status()) && essentially_empty(e.path()))
            continue;
        // Two real folders of the same name are merged entry by entry, so numbering applies to the
        // files inside them and not to the folder as a whole.
        if (fs::is_directory(e.symlink_status()) && fs::is_directory(fs::symlink_status(dest))) {
            merge_into(e.path(), dest);
            continue;
        }
        // The number goes between stem and extension: a second, different "kick.wav" becomes "kick
        // 1.wav", a third "kick 2.wav". The loop also stops at an identical file, which the rename
        // then replaces instead of piling up duplicates.
        for (int n = 1; fs::exists(fs::symlink_status(dest)) && !project_same_file_data(e.path(), dest); n++)
            dest = to / (e.path().stem().string() + " " + std::to_string(n) + e.path().extension().string());
        fs::rename(e.path(), dest, ec);
    }
}

/* Closes the open documents; a device's own patcher is saved instead. */
bool close_documents(t_project *x)
{
    return project_iterate_specs(x, [](t_project *p, dataspec *item, long, void *) -> long {
        if (!item->patcher)
            return 0;
        if (item->jpatcher) {
            // Only a patcher with unsaved changes and a view is saved. It is not closed, and its
            // item does not get the reopen mark.
            if (object_attr_getlong(item->jpatcher, VEK_SYM("dirty")))
                if (void *view = object_attr_getobj(item->jpatcher, VEK_SYM("firstview")))
                    object_method(view, VEK_SYM("rawsave"));
            return 0;
        }
        // A refused close returns 2, which makes project_iterate_specs() stop with -1. The
        // function then gives false and project_consolidate() returns before any file has moved.
        long r = project_close_dataspec(p, item);
        if (r == 0)
            item->reopen = 1;
        return r;
    }, nullptr) == 0;
}

/* Every first-level entry of the project folder goes into the temporary
 * folder (a sub-folder's entries into a sub-folder of the same name),
 * except kept files and folders the project's filter rejects. */
void move_out(t_project *x, const fs::path &root, const fs::path &temp)
{
    std::error_code ec;
    std::vector<fs::path> emptied;
    // The listing is read in full before the first move, because the loop changes the very folder
    // it would otherwise be iterating over.
    std::vector<fs::directory_entry> entries(fs::directory_iterator(root, ec), fs::directory_iterator());
    for (const fs::directory_entry &e : entries) {
        std::string n = e.path().filename().string();
        // The temporary folder lies in the folder being emptied, so it must be skipped or it would
        // be moved into itself.
        if (n == kTemp || is_link(e.path()))
            continue;
        if (!fs::is_directory(e.symlink_status())) {
            if (!project_kept_file(n))
                move_entry(e.path(), temp / n);
            continue;
        }
        if (project_folder_filtered_impl(x, x->path, n.c_str(), 1))
            continue;
        short sub = path_of(e.path());
        fs::path mirror = temp / n;
        // create_directory() also returns false when the folder is already there, for example from
        // an interrupted run, so the second test accepts an existing one. Without a path id the
        // filter below could not be asked, and the folder is left alone.
        if (!sub || (!fs::create_directory(mirror, ec) && !fs::is_directory(mirror)))
            continue;
        std::vector<fs::directory_entry> inner(fs::directory_iterator(e.path(), ec), fs::directory_iterator());
        for (const fs::directory_entry &f : inner) {
            std::string m = f.path().filename().string();
            if (fs::is_symlink(f.symlink_status()))
                continue; /* a link stays where it is, wherever it leads */
            if (fs::is_directory(f.symlink_status()) ? project_folder_filtered_impl(x, sub, m.c_str(), 1) != 0
                                                      : project_kept_file(m))
                continue;
            move_entry(f.path(), mirror / m);
        }
        // Either side can end up empty. If "media" held one movable file, the original is drained
        // and goes while the mirror stays; if everything in it was kept, the mirror goes and the
        // original stays.
        for (const fs::path &p : {e.path(), mirror})
            if (essentially_empty(p))
                emptied.push_back(p);
    }
    for (const fs::path &p : emptied)
        fs::remove_all(p, ec);
}

// One move decided by find_item() and carried out by gather_item(). `cat` is the index of the list
// the item was found in, and `from` is its place after move_out() has run.
struct planned {
    dataspec *item;
    long cat;
    fs::path from;
};

// Working data of a single consolidation. `root` and `temp` are in the normal form that inside()
// needs, and `temp` lies below `root`.
struct itempass {
    std::string root, temp;
    std::map<short, std::string> folders; /* native names of path ids, asked once */
    // Category index to path id and native folder. An id of 0 means the folder could not be made;
    // it is remembered too, so the attempt is not repeated for each item of that category.
    std::map<long, std::pair<short, fs::path>> catfolders; /* made on first need */
    std::vector<planned> moves;
};

/* Finds where an item is before anything moves: every move changes a folder
 * the path cache would list again at the next search. An item in a folder
 * the filter rejects stays. */
long find_item(t_project *x, dataspec *item, long cat, void *data)
{
    itempass &pass = *(itempass *)data;
    // The device's own patcher and items without a folder have no file that could be moved.
    if (item->jpatcher || item->path == PROJECT_NOFOLDER)
        return 0;
    char found[PROJECT_NAME_MAX];
    short where = 0;
    if (project_locate_dataspec(x, item, found, &where, nullptr) != 0 || where >= 0)
        return 0;
    // The name is about to be appended to a folder as text. A separator or a dot name would make
    // the result point somewhere other than an entry of that folder.
    if (std::strchr(found, '/') || !std::strcmp(found, "..") || !std::strcmp(found, ".")) {
        object_error((object *)x, "consolidate: item name %s refused", found);
        return 0;
    }
    // Many items share a folder, so the conversion to a native path runs once per path id.
    auto known_folder = pass.folders.find(where);
    if (known_folder == pass.folders.end())
        known_folder = pass.folders.emplace(where, project_native(where)).first;
    pass.moves.push_back({item, cat, fs::path(known_folder->second + "/" + found)});
    return 0;
}

/* Moves an item found in the temporary folder into its category folder,
 * copies one found outside the project there. */
void gather_item(t_project *x, itempass &pass, const planned &m)
{
    const fs::path &from = m.from;
    if (is_link(from))
        return;
    // Three cases for root "/p/Song": a file below "/p/Song/_ConsolidateTemp" is moved, one
    // elsewhere below "/p/Song" stays, and "/lib/snare.wav" is copied in. The temporary folder
    // must be tested first, since it is also inside the root.
    bool intemp = inside(pass.temp, from.native());
    if (!intemp && inside(pass.root, from.native())) {
        /* a file of the project outside the temporary folder sits in a
         * folder the filter keeps out: it stays */
        return;
    }
    auto known = pass.catfolders.find(m.cat);
    if (known == pass.catfolders.end()) {
        short made = project_getpathforcategory(x, m.cat);
        known = pass.catfolders.emplace(m.cat, std::make_pair(made, fs::path(project_native(made)))).first;
    }
    if (!known->second.first)
        return;
    fs::path to = known->second.second / from.filename();
    // Checked after the category folder exists: if that folder is itself a link, or its path does
    // not lie below the root, writing there would leave the project.
    if (is_link(to.parent_path()) || !inside(pass.root, to.native()))
        return;
    bool done = intemp ? move_entry(from, to) : copy_entry(from, to);
    // The item record stays unchanged when the target is taken. If its file is in the temporary
    // folder, it is swept into "_DeletedItems" with the other leftovers.
    if (!done)
        return;
    // The file now lies in the project, so the item becomes local. Clearing `path` drops the
    // remembered folder and makes the next project_locate_dataspec() search again.
    m.item->local = 1;
    m.item->mismatch = 0;
    m.item->path = 0;
}

// Empties the project folder into a temporary one, fetches the listed items back into their
// category folders and sweeps the rest into "_DeletedItems". The steps depend on each other:
// documents closed and watchers gone before the move, all items located before the first is
// gathered, the path cache rebuilt after each phase that moves files.
void project_consolidate(t_project *x)
{
    if (!project_has_path(x))
        return;
    short folder = project_getprojectfolder_impl(x, 1);
    fs::path root = project_native(folder);
    if (root.empty() || is_link(root) || !close_documents(x))
        return;
    // Watchers go before the files do. project_locate_dataspec() trusts a watcher's folder before
    // it searches, so a remaining one would send find_item() to the place the file has just left.
    project_iterate_specs(x, [](t_project *, dataspec *item, long, void *) -> long {
        project_unwatch_dataspec(item);
        return 0;
    }, nullptr);
    // Automatic organizing is switched off while files are in transit and gets its old value back
    // at the end.
    char organize = x->autoorganize;
    x->autoorganize = 0;
    project_filewatchers_free(x);
    itempass pass{root.string(), (root / kTemp).string(), {}, {}, {}};
    std::error_code ec;
    fs::create_directory(pass.temp, ec);
    // Nothing moves unless the temporary folder is a real folder. If it could not be made or is a
    // link, control falls through to the part that restores watchers and documents.
    if (!is_link(pass.temp) && fs::is_directory(fs::symlink_status(pass.temp))) {
        move_out(x, root, pass.temp);
        // The files have just changed folders, so the cache must be rebuilt for find_item() to see
        // them in the temporary folder.
        project_pathcache_rebuild(x);
        // Planning and moving are two passes, so that no move disturbs the lookup of an item that
        // is still to come.
        project_iterate_specs(x, find_item, &pass);
        for (const planned &m : pass.moves)
            gather_item(x, pass, m);
        project_pathcache_free(x);
        std::vector<fs::directory_entry> left(fs::directory_iterator(pass.temp, ec), fs::directory_iterator());
        if (!left.empty())
            merge_into(pass.temp, root / kDeleted);
        fs::remove_all(pass.temp, ec);
    }
    // The second rebuild covers the final places. The watchers set below take their folders from
    // it, and reopened documents are found through it.
    project_pathcache_rebuild(x);
    project_iterate_specs(x, [](t_project *p, dataspec *item, long, void *) -> long {
        char found[PROJECT_NAME_MAX];
        short where = 0;
        if (project_locate_dataspec(p, item, found, &where, nullptr) == 0 && where < 0)
            project_watch_dataspec(p, item, where);
        // Only documents that close_documents() really closed carry this mark. It is cleared
        // before opening, so it does not last into another run.
        if (item->reopen) {
            item->reopen = 0;
            project_open_dataspec(p, item);
        }
        return 0;
    }, nullptr);
    x->autoorganize = organize;
    if (organize)
        project_organize_setup(x, 0);
}

/* "%s_%4d%02d%02d_%02d%02d%02d%s%s" at the local time `when`. */
std::string archive_name(const char *base, std::time_t when, const char *ext, const char *suffix)
{
    // tm counts years from 1900 and months from 0, hence the two offsets: a tm_year of 100 and a
    // tm_mon of 0 print as "200001". A result longer than the buffer is cut off.
    std::tm t{};
    localtime_r(&when, &t);
    char out[PROJECT_NAME_MAX];
    std::snprintf(out, sizeof out, "%s_%4d%02d%02d_%02d%02d%02d%s%s", base, t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ext, suffix);
    return out;
}

// Returns 0 on success and also when there is no folder or the dialog is cancelled, -1 when
// archiving fails. The work is done on a clone in the temporary folder, so consolidating does not
// rearrange the user's own project.
long project_archive(t_project *x)
{
    if (!project_has_path(x))
        return 0;
    if (project_is_device(x)) {
        object_error((object *)x, "%s: could not create device project archive", x->name->name);
        return -1;
    }
    const char *suffix = ".vekzip";
    char name[PROJECT_NAME_MAX];
    std::snprintf(name, sizeof name, "%s", archive_name(x->name->name, std::time(nullptr), "", suffix).c_str());
    short place = project_get_defaultpath(x);
    t_fourcc type = VEK_FOURCC('m', 'Z', 'i', 'p');
    interface_dialog_setkey(VEK_FOURCC('p', 'Z', 'I', 'P'));
    if (interface_saveasdialog_extended(name, &place, &type, &type, 1) != 0 || !*name)
        return 0;
    // "Song" becomes "Song.vekzip", while a name that already has the suffix is used as it is. The
    // base is the part before the first suffix, here "Song".
    std::string chosen = name;
    if (chosen.find(suffix) == std::string::npos)
        chosen += suffix;
    std::string base = chosen.substr(0, chosen.find(suffix));
    // The base names a folder that is deleted with all its contents further down. An empty name or
    // "." would mean the temporary folder itself, ".." its parent, and a slash a place elsewhere.
    if (base.empty() || base.find('/') != std::string::npos || base == "." || base == "..") {
        object_error((object *)x, "archive: name %s refused", chosen.c_str());
        return -1;
    }
    short temp = path_tempfolder();
    char dest[VEK_PATH_MAX];
    if (!temp || path_toabsolutesystempath(place, chosen.c_str(), dest) != 0)
        return -1;
    fs::path copyfolder = fs::path(project_native(temp)) / base;
    std::error_code ec;
    // Clears what an earlier archive of the same name may have left, so that old files do not end
    // up in the new one.
    if (fs::exists(fs::symlink_status(copyfolder, ec)))
        fs::remove_all(copyfolder, ec);
    auto *copy = (t_project *)project_clone((object *)x, gensym(base.c_str()), temp);
    if (!copy) {
        object_error((object *)x, "archive: could not copy the project to %s", copyfolder.string().c_str());
        return -1;
    }
    project_consolidate(copy);
    // The clone is released before its folder is packed and removed; from here on only the files
    // on disk matter.
    object_free(copy);
    object *zip = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("vekzlib"), 0, nullptr);
    long result = zip ? (long)(t_ptr_int)object_method(zip, VEK_SYM("vekzip"), copyfolder.string().c_str(), dest) : -1;
    if (zip)
        object_free(zip);
    // The copied folder is removed only after a successful write. After a failure it stays until
    // the next archive with the same base.
    if (result == 0)
        fs::remove_all(copyfolder, ec);
    else
        object_error((object *)x, "archive: could not write %s", dest);
    return result;
}

/* The single toplevel item, or null when there are none or several. */
dataspec *single_toplevel(t_project *x)
{
    struct counter {
        long count;
        dataspec *item;
    } c{0, nullptr};
    project_iterate_specs(x, [](t_project *, dataspec *item, long, void *data) -> long {
        auto *k = (counter *)data;
        if (item->toplevel) {
            k->count++;
            k->item = item;
        }
        return 0;
    }, &c);
    // With several toplevel items `c.item` holds merely the last one visited, so the count decides
    // whether it may be used.
    return c.count == 1 ? c.item : nullptr;
}

// Tests what project_exporttvkd() needs before it loads anything: exactly one toplevel item, and a
// file for it that can be found.
long project_exporttvkd_enable(t_project *x)
{
    dataspec *item = single_toplevel(x);
    char found[PROJECT_NAME_MAX];
    short where = 0;
    return item && project_locate_dataspec(x, item, found, &where, nullptr) == 0 && where != PROJECT_NOFOLDER;
}

/* The project dictionary without its toplevel items and its own name. */
_dictionary *device_contents(t_project *x)
{
    // The dictionary is a serialized form made for this call, so deleting entries does not touch
    // the project. The caller frees it.
    _dictionary *d = project_serialize((object *)x);
    dictionary_deleteentry(d, VEK_SYM("name"));
    object *contents = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("contents"), &contents) != 0 || !contents)
        return d;
    long ncat = 0;
    symbol **cats = nullptr;
    dictionary_getkeys((_dictionary *)contents, &ncat, &cats);
    for (long c = 0; c < ncat; c++) {
        object *cat = nullptr;
        if (dictionary_getdictionary((_dictionary *)contents, cats[c], &cat) != 0 || !cat)
            continue;
        long n = 0;
        symbol **keys = nullptr;
        // The keys are fetched as an array first, so entries can be deleted while walking it. `n`
        // keeps the length of that array and is what dictionary_freekeys() gets, however many
        // entries were removed.
        dictionary_getkeys((_dictionary *)cat, &n, &keys);
        for (long i = 0; i < n; i++) {
            object *entry = nullptr;
            t_atom_long toplevel = 0;
            if (dictionary_getdictionary((_dictionary *)cat, keys[i], &entry) == 0 && entry &&
                dictionary_getlong((_dictionary *)entry, VEK_SYM("toplevel"), &toplevel) == 0 && toplevel)
                dictionary_deleteentry((_dictionary *)cat, keys[i]);
        }
        dictionary_freekeys((_dictionary *)cat, n, keys);
    }
    dictionary_freekeys((_dictionary *)contents, ncat, cats);
    return d;
}

/* Writes the toplevel patcher as a device document holding a project made
 * of this one's other items and search path. */
long project_exporttvkd(t_project *x)
{
    dataspec *item = single_toplevel(x);
    if (!item) {
        object_error((object *)x, "Project needs to have exactly one top-level patcher.");
        return -1;
    }
    t_fourcc type = x->tvkdtype;
    if (!type) {
        object_warn((object *)x,
                    "No Vek for Tarn device type specified in the Project Inspector, exporting as Audio Effect");
        type = VEK_FOURCC('a', 'a', 'a', 'a');
    }
    char found[PROJECT_NAME_MAX];
    short where = 0;
    if (project_locate_dataspec(x, item, found, &where, nullptr) != 0 || where == PROJECT_NOFOLDER)
        return 0;
    // Loads a fresh patcher from the file even if the document is open, so unsaved edits are not
    // exported. This object belongs to the function, and each return below frees it.
    object *patcher = (object *)fileload_type(found, where, project_filetype(found, where));
    if (!patcher)
        return 0;
    char name[PROJECT_NAME_MAX];
    std::snprintf(name, sizeof name, "%s.tvkd", x->name->name);
    short place = project_getprojectfolder_impl(x, 1);
    t_fourcc tvkd = VEK_FOURCC('t', 'v', 'k', 'd');
    interface_saveas_promptset("Export as Vek for Tarn Device...");
    interface_saveas_autoextension(true);
    interface_saveas_setselectedtype(tvkd);
    interface_dialog_setkey(tvkd);
    if (interface_saveasdialog_extended(name, &place, &tvkd, &tvkd, 1) != 0 || !*name) {
        object_free(patcher);
        return 0;
    }
    auto *dev = (t_project *)project_newfromdevicepatcher(gensym(name), patcher);
    if (!dev) {
        object_free(patcher);
        return 0;
    }
    dev->tvkdtype = type;
    // The new device project receives the other items from a filtered dictionary. The toplevel
    // patcher is left out because it is the document that holds this project.
    _dictionary *d = device_contents(x);
    project_deserialize((object *)dev, d);
    object_free(d);
    dev->hideprojectwindow = 1;
    object_obex_storelong(patcher, VEK_SYM("frozen"), 1);
    if (jpatcher_saveto((_jpatcher *)patcher, nullptr, name, place, 0) != 0)
        object_error((object *)x, "could not export %s", name);
    object_free(patcher);
    return 0;
}

/* Builds "<name>.vkf" in the project folder from the toplevel patcher. */
long project_buildcollective(t_project *x)
{
    dataspec *item = single_toplevel(x);
    if (!item) {
        object_error((object *)x, "Project needs to have exactly one top-level patcher.");
        return -1;
    }
    char found[PROJECT_NAME_MAX];
    short where = 0;
    short folder = project_getprojectfolder_impl(x, 1);
    if (!folder || project_locate_dataspec(x, item, found, &where, nullptr) != 0 || where == PROJECT_NOFOLDER) {
        object_error((object *)x, "savecoll: %s cannot be found", item->name->name);
        return -1;
    }
    // An open document is used as it stands, unsaved edits included. Only a patcher loaded here is
    // freed after building; freeing the open one would pull it away from its item.
    object *patcher = item->patcher;
    bool loaded = false;
    if (!patcher) {
        patcher = (object *)fileload_type(found, where, project_filetype(found, where));
        loaded = patcher != nullptr;
    }
    if (!patcher) {
        object_error((object *)x, "savecoll: %s could not be loaded", found);
        return -1;
    }
    std::string name = std::string(x->name->name) + ".vkf";
    long result = jpatcher_buildcollective(patcher, name.c_str(), folder);
    if (loaded)
        object_free(patcher);
    if (result == 0)
        object_post((object *)x, "Successfully built project %s to %s.", x->name->name, "collective");
    return result;
}

/* ---- commands ---- */

long has_folder(t_project *x, symbol *) { return project_has_path(x); }
long always(t_project *, symbol *) { return 1; }
long exporttvkd_enabled(t_project *x, symbol *) { return project_exporttvkd_enable(x); }

// `rv` may be null when the caller wants no result.
void set_result(atom *rv, long value)
{
    if (rv)
        atom_setlong(rv, value);
}

t_vek_err cmd_consolidate(t_project *x, symbol *, long, atom *, atom *rv)
{
    project_consolidate(x);
    set_result(rv, 1);
    return VEK_ERR_NONE;
}

// Turns the 0-for-success code into 1 for the command's result. A cancelled dialog also counts as
// 0 and so gives 1.
t_vek_err cmd_archive(t_project *x, symbol *, long, atom *, atom *rv)
{
    set_result(rv, project_archive(x) == 0);
    return VEK_ERR_NONE;
}

t_vek_err cmd_exporttvkd(t_project *x, symbol *, long, atom *, atom *rv)
{
    project_exporttvkd(x);
    set_result(rv, 1);
    return VEK_ERR_NONE;
}

t_vek_err cmd_savecoll(t_project *x, symbol *, long, atom *, atom *rv)
{
    set_result(rv, project_buildcollective(x) == 0);
    return VEK_ERR_NONE;
}

} // namespace

void project_consolidate_class(vekclass *c)
{
    // Each row ties a command name to its action and to the function that says whether it is
    // available. Consolidate and archive need a project folder, exporttvkd a single toplevel
    // patcher that can be found, and savecoll reports its problems only when run.
    struct row {
        const char *name;
        t_vek_err (*action)(t_project *, symbol *, long, atom *, atom *);
        long (*enabler)(t_project *, symbol *);
    } rows[] = {
        {"consolidate", cmd_consolidate, has_folder},
        {"archive", cmd_archive, has_folder},
        {"exporttvkd", cmd_exporttvkd, exporttvkd_enabled},
        {"savecoll", cmd_savecoll, always},
    };
    for (const row &r : rows)
        class_addcommand(c, (method)r.action, (method)r.enabler, nullptr, gensym(r.name));
    const project_method methods[] = {
        {"exporttvkd_internal", (method)project_exporttvkd},
        {"exporttvkdenable_internal", (method)project_exporttvkd_enable},
    };
    project_addmethods(c, methods, sizeof methods / sizeof methods[0]);
}
