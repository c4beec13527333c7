/* Adding files to a project on the user's behalf: one file by name and
 * folder (dialogs, drops, "add"), a new file through the save dialog, files
 * chosen in the open dialog and a new patcher from a template.
 *
 * Invariant: a name is listed once whatever its case; a file copied into
 * the project ("autolocalize") lands in its category folder under its own
 * single name and replaces nothing there. */
#include "environment/projects/project_internal.h"
#include "environment/questions.h"
#include "environment/templates.h"
#include "kernel/appinterfaces.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Accepts only a plain entry name: null, "", "." and "..", and anything holding a slash are
// refused, so "a/b.txt" fails while "..b" passes. Callers check it before joining the name to a
// folder.
bool single_name(const char *name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") && std::strcmp(name, "..");
}

// Two steps, from file to kind and from kind to category; -1 covers both an unknown kind and a
// kind that no category takes.
long category_of(const char *name, short path)
{
    symbol *kind = nullptr;
    if (filekind_getname(name, path, &kind) != 0 || !kind)
        return -1;
    return project_catindex_forkind(kind->name);
}

// The project folder itself counts as inside, as does any folder below it. A zero on either side
// answers false.
bool inside_project(t_project *x, short path)
{
    short folder = project_getprojectfolder_impl(x, 1);
    return folder && path && (path == folder || path_inpath(path, folder));
}

void refresh_window(t_project *x) { project_schedule_refresh(x); }

} // namespace

long project_reorderitem(t_project *x, long cat, symbol *name, long index)
{
    // index counts positions in the list as it stands before the move.
    if (!x || !x->items || cat < 0 || cat >= (long)x->items->size() || !name || index < 0)
        return -1;
    itemlist &list = (*x->items)[cat];
    auto it = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.first == name; });
    if (it == list.end())
        return -1;
    // Copied before the erase, which invalidates the iterator.
    auto entry = *it;
    long from = (long)(it - list.begin());
    list.erase(it);
    // Removing an entry in front of the target shifts the target down by one. In A B C D, moving A
    // to index 2 leaves B C D and index 1, giving B A C D: A sits just before C, the entry that
    // was at 2.
    if (from < index)
        index--;
    // An index past the end places the entry last.
    list.insert(list.begin() + std::min(index, (long)list.size()), entry);
    return 0;
}

short project_copylocalfile(t_project *x, long cat, const char *filename, short source)
{
    short catfolder = project_getpathforcategory(x, cat);
    // The name is joined to the category folder below, so it must not be able to lead out of it.
    if (!catfolder || !single_name(filename))
        return 0;
    char from[VEK_PATH_MAX], to[VEK_PATH_MAX];
    if (path_toabsolutesystempath(source, filename, from) != 0 || path_toabsolutesystempath(catfolder, filename, to) != 0)
        return 0;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as taken. A file
    // already there is kept, and the folder is still returned as a success.
    if (!fs::exists(fs::symlink_status(to, ec)))
        fs::copy_file(from, to, ec);
    // Lookups go through the path cache, so it is rebuilt before the caller searches for the
    // copied file.
    project_pathcache_rebuild(x);
    return ec ? 0 : catfolder;
}

long project_add_file(t_project *x, const char *filename, short path, symbol *before, dataspec **out)
{
    if (out)
        *out = nullptr;
    // Positive folder ids are turned away, PROJECT_NOFOLDER among them.
    if (!x || !filename || !*filename || path > 0)
        return 0;
    long cat = category_of(filename, path);
    if (cat < 0 || !x->items || cat >= (long)x->items->size())
        return 0;
    // The name is looked up in all categories. A present item is at most promoted from implicit to
    // explicit, with 0 returned because nothing new was made; a missing one is deleted and
    // replaced by a fresh item.
    if (dataspec *old = project_spec_find(x, gensym(filename), nullptr)) {
        if (!old->missing) {
            if (!old->explicit_) {
                old->explicit_ = 1;
                refresh_window(x);
            }
            return 0;
        }
        project_delete_dataspec(x, old, 1);
    }
    // found is the folder known to hold the file, with 0 leaving the lookup to
    // project_create_dataspec; itempath is the folder stored in the item, set only when neither
    // search below leads to this very file.
    long local = 1;
    short itempath = 0, found = 0;
    if (project_has_path(x) && x->autolocalize) {
        if (inside_project(x, path)) {
            found = path;
        } else {
            found = project_copylocalfile(x, cat, filename, path);
        }
    } else {
        char name[VEK_PATH_MAX];
        short where = 0;
        t_fourcc type = 0;
        std::snprintf(name, sizeof name, "%s", filename);
        // Finding some file of that name is not enough: it must be in the same folder, or the item
        // would stand for a different file.
        if (locatefile_extended_flags_internal(name, &where, &type, nullptr, 0, 8) == 0 && where == path) {
            local = 0;
        } else {
            // The name is written afresh because the lookup before was handed this buffer as
            // writable.
            std::snprintf(name, sizeof name, "%s", filename);
            if (!(project_doresolvefile(x, name, &where, 0) == 0 && where == path))
                itempath = found = path;
        }
    }
    // Only the first entry of category 0 becomes top level. This is worked out after a missing
    // item was deleted and before the new one is added, so replacing the sole patcher gives a
    // top-level item again.
    long toplevel = cat == 0 && (*x->items)[0].empty();
    if (found > 0)
        return 0;
    dataspec *item = nullptr;
    if (found) {
        if (!path_exists(found, filename))
            return 0;
        symbol *kind = nullptr;
        filekind_getname(filename, found, &kind);
        item = project_init_dataspec(filename, kind ? kind->name : nullptr, 1, (int)local, (int)toplevel, itempath);
    } else {
        item = project_create_dataspec(x, filename, nullptr, 1, (int)local, (int)toplevel, itempath);
    }
    if (!item)
        return 0;
    // A refused item is in no list, so it is still owned here and deleted directly.
    if (project_add_dataspec(x, item) != 0) {
        delete item;
        return 0;
    }
    if (before && before != _sym->s_nothing) {
        itemlist &list = (*x->items)[cat];
        for (long i = 0; i < (long)list.size(); i++)
            if (list[i].first == before) {
                // The loop must stop after this call, since the list has just been rearranged.
                project_reorderitem(x, cat, item->name, i);
                break;
            }
    }
    if (out)
        *out = item;
    return 1;
}

namespace {

/* The save dialog's answer for a new file, asked again after a No. */
long do_add_newfile(t_project *x, long cat, object *patcher)
{
    // A suggestion only; the dialog overwrites it, and after a No the last name and folder are
    // offered again.
    char name[VEK_PATH_MAX] = "New File.vekpat";
    short place = 0;
    if (project_has_path(x))
        place = cat >= 0 ? project_getpathforcategory(x, cat) : project_getprojectfolder_impl(x, 1);
    t_fourcc types[2] = {VEK_FOURCC('J', 'S', 'O', 'N'), VEK_FOURCC('T', 'E', 'X', 'T')}, type = types[0];
    for (;;) {
        interface_dialog_setkey(VEK_FOURCC('p', 's', 'p', 'j'));
        if (interface_saveasdialog_extended(name, &place, &type, types, 2) != 0 || !single_name(name))
            return 0;
        symbol *kind = nullptr;
        if (filekind_getname_fromfilename(name, 0, &kind) != 0 || !kind)
            kind = gensym("file");
        long kindcat = project_catindex_forkind(kind->name);
        // Only a choice of the project folder itself is redirected to the category's folder; a
        // chosen subfolder is kept. It precedes the existence check so that the question concerns
        // the final place.
        if (project_has_path(x) && place == project_getprojectfolder_impl(x, 1) && kindcat >= 0)
            if (short catfolder = project_getpathforcategory(x, kindcat))
                place = catfolder;
        if (path_exists(place, name)) {
            VekQuestion q;
            q.message = std::string("File exists for category '") +
                        (kindcat >= 0 ? project_catrefs()[kindcat].name->name : "unknown") + "'.";
            q.informative = "Would you like to overwrite?";
            q.setButton(1, "Yes");
            q.setButton(2, "No");
            q.setButton(3, "Cancel");
            q.escapeButton = 3;
            long answer = vek_question_ask(q).button;
            if (answer == 2)
                continue;
            // Cancel and any other answer but Yes end here with nothing written.
            if (answer != 1)
                return 0;
        }
        bool made = false;
        if (!std::strcmp(kind->name, "patcher") || !std::strcmp(kind->name, "helpfile")) {
            object *doc = patcher;
            if (!doc)
                doc = (object *)templates_loaddefault(VEK_SYM("box"));
            if (!doc)
                doc = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
            made = doc && jpatcher_saveto((_jpatcher *)doc, nullptr, name, place, 0) == 0;
            // Only a document made here is freed; a patcher passed in stays with the caller.
            if (doc && doc != patcher)
                object_free(doc);
        } else {
            char full[VEK_PATH_MAX];
            // Opening with "wb" creates an empty file, or empties the existing one after a Yes.
            if (path_toabsolutesystempath(place, name, full) == 0)
                if (FILE *f = std::fopen(full, "wb"))
                    made = std::fclose(f) == 0;
        }
        if (!made) {
            object_error((object *)x, "could not create file %s", name);
            return 0;
        }
        project_pathcache_rebuild(x);
        dataspec *item = nullptr;
        // When the name is already listed no item comes back, so the file is written but not
        // opened.
        if (project_add_file(x, name, place, nullptr, &item) && item) {
            // Organizing comes before opening, because without force it does nothing while a
            // document of the project is open.
            project_organize_setup(x, 0);
            project_open_dataspec(x, item);
            if (item->patcher && ispatcher(item->patcher))
                if (void *view = object_attr_getobj(item->patcher, VEK_SYM("firstview")))
                    object_attr_setchar(view, VEK_SYM("locked"), 0);
        }
        refresh_window(x);
        return 0;
    }
}

/* "deleteitem": the user removes an explicit item, except the one of the
 * patcher this project is embedded in; one other items use stays implicit. */
long m_deleteitem(t_project *x, void *, symbol *name)
{
    dataspec *item = name ? project_spec_find(x, name, nullptr) : nullptr;
    if (!item || !item->explicit_ || (item->jpatcher && object_attr_getobj(item->jpatcher, VEK_SYM("project")) == (object *)x))
        return -1;
    project_delete_dataspec(x, item, 0);
    refresh_window(x);
    return 0;
}

void cmd_set(atom *rv)
{
    // rv may be null. The commands store 1 even when the user cancels.
    if (rv)
        atom_setlong(rv, 1);
}

long always(t_project *, symbol *) { return 1; }

t_vek_err cmd_addnewfile(t_project *x, symbol *, long, atom *, atom *rv)
{
    // With -1 the dialog starts in the project folder rather than a category's, and the null
    // patcher means a default document is made if needed.
    do_add_newfile(x, -1, nullptr);
    cmd_set(rv);
    return VEK_ERR_NONE;
}

t_vek_err cmd_addexistingfile(t_project *x, symbol *, long, atom *, atom *rv)
{
    char name[VEK_PATH_MAX] = "";
    short place = 0;
    t_fourcc type = 0;
    interface_dialog_setkey(VEK_FOURCC('p', 's', 'p', 'j'));
    if (interface_open_dialog(name, &place, &type, nullptr, 0) == 0 && place)
        project_add_file(x, name, place, nullptr, nullptr);
    refresh_window(x);
    cmd_set(rv);
    return VEK_ERR_NONE;
}

t_vek_err cmd_addtemplatepatcher(t_project *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Set first so that the early returns below report it too.
    cmd_set(rv);
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    char file[TEMPLATES_FILENAME_MAX];
    short folder = 0;
    if (!name || templates_find(name->name, file, &folder) != 0)
        return VEK_ERR_NONE;
    object *patcher = templates_load_quiet(name);
    if (!patcher)
        return VEK_ERR_NONE;
    // Category 0 makes the dialog start in that category's folder. The patcher is still owned here
    // afterwards, whatever the dialog's outcome.
    do_add_newfile(x, 0, patcher);
    object_free(patcher);
    return VEK_ERR_NONE;
}

} // namespace

void project_add_class(vekclass *c)
{
    struct row {
        const char *name;
        t_vek_err (*action)(t_project *, symbol *, long, atom *, atom *);
    } rows[] = {
        {"addnewfile", cmd_addnewfile},
        {"addexistingfile", cmd_addexistingfile},
        {"addtemplatepatcher", cmd_addtemplatepatcher},
    };
    for (const row &r : rows)
        class_addcommand(c, (method)r.action, (method)always, nullptr, gensym(r.name));
    // The count passed with this table is written by hand and must grow with its rows.
    const project_method methods[] = {{"deleteitem", (method)m_deleteitem}};
    project_addmethods(c, methods, 1);
}
