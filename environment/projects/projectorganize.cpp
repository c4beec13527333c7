/* Keeping the project folder organized: with "autoorganize" on, every
 * file of the folder tree moves into the folder named after its category
 * directly under the project folder, and watchers on the project folder
 * and its category folders sort what other programs drop there.
 *
 * Invariant: entries move only inside the project folder, by name, and a
 * link is never followed or moved; a file already in the category folder
 * is replaced only when its size and date agree. A clashing copy in the
 * root goes to a dated folder in "duplicates", anywhere else it stays. */
#include "environment/projects/project_internal.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/path.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The index ties each name to a slot in folderwatchers, so both must keep the same order; the
// empty name stands for the project folder itself.
const char *const kWatched[] = {"", "patchers", "media", "data", "code", "other"};

std::string lowered(std::string s)
{
    // The unsigned char cast is needed because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// The match is exact, so the caller lowers the name first: "Media" counts as a category only as
// "media".
bool is_category_name(const std::string &n)
{
    for (const catref &c : project_catrefs())
        if (n == c.name->name)
            return true;
    return false;
}

// State shared by the whole recursion. The duplicates name is fixed once per pass, so all copies
// set aside in one pass land in the same folder.
struct pass {
    t_project *x;
    fs::path root;
    std::string duplicates;
    long force;
};

// Returns a negative index when no kind is found, which the caller takes as "leave the file where
// it is".
long category_of(const char *name, short path)
{
    symbol *kind = nullptr;
    if (filekind_getname(name, path, &kind) != 0 || !kind)
        return -1;
    return project_catindex_forkind(kind->name);
}

void move_to_category(pass &p, const fs::path &from, long cat, bool inroot)
{
    t_project *x = p.x;
    std::string name = from.filename().string();
    // The item's own watcher is taken off before the rename, so it isn't left on a path that is
    // about to vanish.
    dataspec *item = project_spec_find(x, gensym(name.c_str()), nullptr);
    if (item)
        project_unwatch_dataspec(item);
    const char *catname = project_catrefs()[cat].name->name;
    short catfolder = project_getpathforcategory(x, cat);
    std::error_code ec;
    fs::path dir = p.root / catname, to = dir / name;
    // symlink_status looks at the entry itself. A dangling link at the target therefore still
    // counts as taken, and a category folder that is a link receives nothing.
    if (!catfolder || fs::is_symlink(fs::symlink_status(dir, ec))) {
        /* no category folder of its own: nothing moves */
    } else if (!fs::exists(fs::symlink_status(to, ec)) ||
               (fs::is_regular_file(fs::symlink_status(to, ec)) && project_same_file_data(from, to))) {
        fs::rename(from, to, ec);
    } else if (inroot) {
        fs::path aside = p.root / "duplicates" / p.duplicates;
        fs::create_directories(aside, ec);
        // A name already present in the dated folder is not overwritten; the root copy then stays
        // where it is.
        if (!ec && !fs::exists(fs::symlink_status(aside / name, ec))) {
            fs::rename(from, aside / name, ec);
            object_warn((object *)x,
                        "Multiple files named %s were found in the project folder. The copy in the root was disabled "
                        "to %s.",
                        name.c_str(), p.duplicates.c_str());
        }
    } else {
        object_bug((object *)x,
                   "Multiple files named %s were found in the project folder (this one in %s). Please remove or "
                   "rename any unused copies.",
                   name.c_str(), catname);
    }
    // The watch goes back on the category folder even after a clash, since an entry of that name
    // is there in either case.
    if (item && catfolder)
        project_watch_dataspec(x, item, catfolder);
}

/* One folder of the tree; true when it ends empty. */
bool organize_folder(pass &p, const fs::path &folder, const std::string &name, short parent, bool &moved)
{
    t_project *x = p.x;
    // The root is called with parent 0 and so skips the filter.
    if (parent && project_folder_filtered_impl(x, parent, name.c_str(), 1))
        return false;
    short self = path_new_from_folder(folder.string().c_str());
    if (!self)
        return false;
    std::error_code ec;
    // The listing is copied before anything changes, because entries added or removed during a
    // directory iteration may or may not show up in it.
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder, ec), fs::directory_iterator());
    // An unreadable folder reports "not empty", which keeps the caller from queuing it for
    // removal.
    if (ec)
        return false;
    struct queued {
        fs::path path;
        long cat;
        bool folder;
    };
    // Moves and removals wait until all subfolders are done, so the root's files are handled last.
    std::vector<queued> queue;
    for (const fs::directory_entry &e : entries) {
        std::string n = e.path().filename().string();
        fs::file_status st = e.symlink_status();
        if (fs::is_symlink(st))
            continue;
        if (fs::is_directory(st)) {
            if (n == "_ConsolidateTemp" || project_folder_filtered_impl(x, self, n.c_str(), 1))
                continue;
            bool inner = false;
            bool empty = organize_folder(p, e.path(), n, self, inner);
            moved = moved || inner;
            // Children finish first, so nested category folders collapse in one pass: with
            // media/media empty, the inner one is removed, the outer one then tests empty and its
            // parent queues it.
            if (empty && is_category_name(lowered(n)))
                queue.push_back({e.path(), -1, true});
            continue;
        }
        if (project_kept_file(n))
            continue;
        // Without force only files listed in the project move; a forced pass also takes unlisted
        // ones.
        if (!p.force && !project_spec_find(x, gensym(n.c_str()), nullptr))
            continue;
        long cat = category_of(n.c_str(), self);
        if (cat >= 0 && std::strcmp(project_catrefs()[cat].name->name, name.c_str()))
            queue.push_back({e.path(), cat, false});
    }
    // Set when work was queued, not when a rename succeeded, so a clash that moves nothing still
    // counts.
    if (!queue.empty())
        moved = true;
    for (const queued &q : queue) {
        // A file queued earlier may just have moved into this folder; remove then fails on the
        // non-empty folder, and it stays.
        if (q.folder)
            fs::remove(q.path, ec); /* only when still empty */
        else
            move_to_category(p, q.path, q.cat, folder == p.root);
    }
    return fs::is_empty(folder, ec);
}

/* "filechanged" of a folder watcher (no name) or of an item's watcher
 * (the item's name). */
void m_filechanged(t_project *x, const char *text, long)
{
    if (x->freeing)
        return;
    const char *n = text ? text : "";
    if (!*n) {
        // A nonzero result means the pass has already rebuilt the cache and restarted the
        // watchers, so the steps below would only repeat that.
        if (x->autoorganize && project_organize(x, 0))
            return;
        project_filewatchers_stop(x);
        project_pathcache_rebuild(x);
        project_filewatchers_start(x);
        return;
    }
    if (dataspec *item = project_spec_find(x, gensym(n), nullptr)) {
        char found[PROJECT_NAME_MAX];
        short where = 0;
        if (project_locate_dataspec(x, item, found, &where, nullptr) == 0)
            object_notify(x, VEK_SYM("modified"), nullptr);
    }
}

} // namespace

// Returns 1 when the pass queued any work, else 0. An unforced call does nothing while project
// items are open. The early returns come before the watchers are stopped, leaving them as they
// were.
long project_organize(t_project *x, long force)
{
    if (!project_has_path(x) || (!force && x->openitemcount > 0))
        return 0;
    short folder = project_getprojectfolder_impl(x, 1);
    fs::path root = project_native(folder);
    if (root.empty() || fs::is_symlink(fs::symlink_status(root)))
        return 0;
    // Stopped for the whole pass, so that its own moves don't come back as "filechanged".
    project_filewatchers_stop(x);
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char dup[64];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 prints as "03". The fixed
    // widths make the folder names sort by time.
    std::snprintf(dup, sizeof dup, "duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u", (unsigned)t.tm_year + 1900,
                  (unsigned)t.tm_mon + 1, (unsigned)t.tm_mday, (unsigned)t.tm_hour, (unsigned)t.tm_min,
                  (unsigned)t.tm_sec);
    pass p{x, root, dup, force};
    bool moved = false;
    organize_folder(p, root, x->name->name, 0, moved);
    if (moved)
        project_pathcache_rebuild(x);
    project_filewatchers_start(x);
    return moved ? 1 : 0;
}

void project_organize_setup(t_project *x, long force)
{
    if (!x->pathcache)
        return;
    if (x->autoorganize)
        project_organize(x, force);
    else
        project_filewatchers_free(x);
}

// Can be called repeatedly: existing watchers are reused and started ones skipped. A watcher whose
// folder has gone is freed and its slot cleared, so a later call can make a new one once the
// folder is back.
void project_filewatchers_start(t_project *x)
{
    short folder = project_has_path(x) ? project_getprojectfolder_impl(x, 1) : 0;
    for (size_t i = 0; i < sizeof kWatched / sizeof kWatched[0]; i++) {
        if (!x->autoorganize || x->freeing || !folder)
            return;
        object *&w = x->folderwatchers[i];
        short sub = 0;
        bool there = !*kWatched[i] || (path_getpath(folder, kWatched[i], &sub) == 0 && sub);
        if (!there) {
            if (w)
                object_free(w);
            w = nullptr;
            continue;
        }
        if (!w)
            w = filewatcher_new((object *)x, folder, kWatched[i]);
        if (w && !filewatcher_started(w))
            filewatcher_start(w);
    }
}

// Keeps the watcher objects, so project_filewatchers_start can start them again.
void project_filewatchers_stop(t_project *x)
{
    for (object *w : x->folderwatchers)
        if (w)
            filewatcher_stop(w);
}

void project_filewatchers_free(t_project *x)
{
    for (object *&w : x->folderwatchers) {
        if (w)
            object_free(w);
        // Clearing the slot makes a second call harmless and lets project_filewatchers_start
        // create a new watcher.
        w = nullptr;
    }
}

void project_organize_class(vekclass *c)
{
    class_addmethod(c, (method)m_filechanged, "filechanged", ATOM_CANT, 0);
}
