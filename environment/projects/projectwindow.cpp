/* The project's side of its window: the categories and items the project
 * view asks for, the answers to clicks, selection, drops and the item
 * menu, the details text, and the window's patcher with its three boxes
 * (tree, divider, details) and their layout.
 *
 * A category reference is the address of one entry of project_catrefs();
 * one that is not such an address answers as an unknown category. */
#include "environment/projects/project_internal.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/fileops.h"
#include "kernel/files/path.h"
#include "kernel/time/clock.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Compares addresses, not names, so an equal copy of an entry yields -1. The index found also
// selects the category's list in x->items, so the two containers must keep the same order.
long catindex(const void *ref)
{
    const auto &cats = project_catrefs();
    for (size_t i = 0; i < cats.size(); i++)
        if (ref == &cats[i])
            return (long)i;
    return -1;
}

// Returns null for an unknown category, and also while x->items is unset or shorter than the
// category table. Callers therefore test this one result and not the three causes.
itemlist *catlist(t_project *x, const void *ref)
{
    long cat = catindex(ref);
    if (!x->items || cat < 0 || cat >= (long)x->items->size())
        return nullptr;
    return &(*x->items)[cat];
}

// The common lookup behind the item messages. An unknown category or a null name gives null before
// the project is asked, so handlers can pass on what the view sent them unchecked.
dataspec *item_of(t_project *x, const void *ref, symbol *name)
{
    long cat = catindex(ref);
    return cat < 0 || !name ? nullptr : project_spec_from_cat_item_impl(x, cat, name, 0);
}

long m_getnumcategories(t_project *) { return (long)project_catrefs().size(); }

void *m_getcategoryreference(t_project *, long index)
{
    const auto &cats = project_catrefs();
    return index >= 0 && index < (long)cats.size() ? (void *)&cats[index] : nullptr;
}

// Upper-cases the first character and lower-cases the rest, so a category named "data" is shown as
// "Data". An unknown reference gives an empty string, on which the loop does not run.
std::string headername(const void *ref)
{
    long cat = catindex(ref);
    std::string s = cat < 0 ? "" : project_catrefs()[cat].name->name;
    // The casts to unsigned char are required: toupper and tolower are undefined for negative
    // values other than EOF, which a plain char above 127 can become.
    for (size_t i = 0; i < s.size(); i++)
        s[i] = (char)(i ? std::tolower((unsigned char)s[i]) : std::toupper((unsigned char)s[i]));
    return s;
}

long m_getcategoryheadername(t_project *, void *ref, symbol **out)
{
    if (out)
        *out = gensym(headername(ref).c_str());
    return 0;
}

long m_getcategoryheadericon(t_project *, void *, symbol **out)
{
    if (out)
        *out = VEK_SYM("");
    return 0;
}

long m_getnumitemsforcategory(t_project *x, void *ref)
{
    itemlist *list = catlist(x, ref);
    return list ? (long)list->size() : 0;
}

// Shared by the two item list messages. The outputs are reset first, so a caller that ignores the
// -1 still sees a count of zero and no array. On success the array is handed over and no pointer
// to it is kept here.
long names(t_project *x, void *ref, long *count, atom **out, bool explicitonly)
{
    if (count)
        *count = 0;
    if (out)
        *out = nullptr;
    itemlist *list = catlist(x, ref);
    if (!list || list->empty() || !count || !out)
        return -1;
    // Sized for the whole list even when only explicit items are wanted. With five items of which
    // two are explicit, five atoms are allocated and the count says 2. If none is explicit, the
    // call still succeeds with a count of 0 and an allocated array.
    atom *av = (atom *)sysmem_newptr((long)(list->size() * sizeof(atom)));
    if (!av)
        return -1;
    long n = 0;
    for (auto &e : *list)
        if (!explicitonly || e.second->explicit_)
            atom_setsym(av + n++, e.first);
    *count = n;
    *out = av;
    return 0;
}

long m_getitemsforcategory(t_project *x, void *ref, long *count, atom **out) { return names(x, ref, count, out, false); }

long m_getexplicititemsforcategory(t_project *x, void *ref, long *count, atom **out)
{
    return names(x, ref, count, out, true);
}

// Answers which items list the given name among their parents, with the category of each. Only the
// category at index 0 can be asked. The result is an array of object atoms, each pointing to its
// own project_itemref block; array and blocks both pass to the caller.
long m_getimplicititemsforcategoryitem(t_project *x, void *ref, symbol *name, long *count, atom **out)
{
    if (count)
        *count = 0;
    if (out)
        *out = nullptr;
    if (catindex(ref) != 0 || !name || !count || !out || !x->items)
        return -1;
    const auto &cats = project_catrefs();
    // The reverse index from parent name to dependents is built on first use and kept until
    // itemserial moves on. A change to items or their parents that leaves itemserial alone would
    // go on being answered from the old index.
    if (!x->implicitindex || x->implicitserial != x->itemserial) {
        if (!x->implicitindex)
            x->implicitindex = new std::unordered_map<symbol *, std::vector<std::pair<long, symbol *>>>;
        x->implicitindex->clear();
        // Each item is filed under every one of its parents. If b in category 2 has the parents p
        // and q, the pair (2, b) is stored under both p and q.
        for (size_t c = 0; c < x->items->size(); c++)
            for (auto &e : (*x->items)[c])
                if (e.second->parents)
                    for (auto &p : *e.second->parents)
                        (*x->implicitindex)[p.first].push_back({(long)c, e.first});
        x->implicitserial = x->itemserial;
    }
    auto users = x->implicitindex->find(name);
    if (users == x->implicitindex->end())
        return -1;
    std::vector<project_itemref *> found;
    // A record that cannot be allocated is left out, so the count returned is the number of
    // records made, which can be below the number of dependents.
    for (auto &u : users->second)
        if (auto *r = (project_itemref *)sysmem_newptr(sizeof(project_itemref))) {
            r->category = (void *)&cats[u.first];
            r->name = u.second;
            found.push_back(r);
        }
    if (found.empty())
        return -1;
    atom *av = (atom *)sysmem_newptr((long)(found.size() * sizeof(atom)));
    // The records have no owner yet at this point, so they are freed before the error is returned.
    if (!av) {
        for (auto *r : found)
            sysmem_freeptr(r);
        return -4;
    }
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(av + i, found[i]);
    *count = (long)found.size();
    *out = av;
    return 0;
}

// Packs the item's states into one number, a bit each. An item that is explicit, local and missing
// gives 2 + 4 + 8 = 14; one that is toplevel and explicit gives 3. The values reach the view
// through getitemincategory, so both sides must agree on them.
long flags_of(const dataspec *item)
{
    return (item->toplevel ? 1 : 0) | (item->explicit_ ? 2 : 0) | (item->local ? 4 : 0) | (item->missing ? 8 : 0) |
           (item->mismatch ? 16 : 0) | (item->marked ? 32 : 0);
}

long m_getitemincategory(t_project *x, void *ref, symbol *name, symbol **outname, symbol **outkind, long *outflags)
{
    dataspec *item = item_of(x, ref, name);
    if (!item)
        return -1;
    if (outname)
        *outname = item->name;
    if (outkind)
        *outkind = gensym(item->kind.c_str());
    if (outflags)
        *outflags = flags_of(item);
    return 0;
}

// One buffer serves all calls of getitempathname. The text returned is overwritten by the next
// call, for whichever project, so it has to be used or copied before then.
char s_pathtext[2048];

// The answer is the conformed full path, the bare name for an item that is missing or has no
// folder, or a sentence when the lookup fails. An unknown item leaves the text empty. The pointer
// is both returned and stored in out.
const char *m_getitempathname(t_project *x, void *ref, symbol *name, const char **out)
{
    s_pathtext[0] = 0;
    if (dataspec *item = item_of(x, ref, name)) {
        char found[PROJECT_NAME_MAX], full[VEK_PATH_MAX];
        short where = 0;
        if (item->missing || item->path == PROJECT_NOFOLDER)
            std::snprintf(s_pathtext, sizeof s_pathtext, "%s", item->name->name);
        else if (project_locate_dataspec(x, item, found, &where, nullptr) != 0 ||
                 path_topathname(where, found, full) != 0)
            std::snprintf(s_pathtext, sizeof s_pathtext, "unable to locate %s", item->name->name);
        else
            path_nameconform(full, s_pathtext, 3, 3);
    }
    if (out)
        *out = s_pathtext;
    return s_pathtext;
}

/* ---- the window's boxes ---- */

object *viewbox(t_project *x) { return x->window ? x->projectview : nullptr; }

void refresh_now(t_project *x)
{
    if (object *v = viewbox(x))
        object_method(v, VEK_SYM("refresh"));
}

// Appends text to out after the details box has escaped it, so that a file name containing markup
// characters is shown as text. If the box returns nothing, the text is appended as it is. The
// box's string is copied before it is freed.
void escaped(object *details, const char *text, std::string &out)
{
    char *e = nullptr;
    object_method(details, VEK_SYM("escapedtext"), text, &e);
    out += e ? e : text;
    sysmem_freeptr(e);
}

/* Whether a folder lies in the project folder's tree. */
bool in_project_tree(t_project *x, short folder)
{
    char mine[VEK_PATH_MAX], there[VEK_PATH_MAX];
    if (!project_has_path(x) || !folder || path_topathname(x->path, "", mine) != 0 ||
        path_topathname(folder, "", there) != 0)
        return false;
    // The prefix must end at a folder boundary. With "/a/proj", n is 7: "/a/proj/data" has a slash
    // at index 7 and is inside, while "/a/project" has an "e" there and is not. The index is read
    // only once the first n characters have matched. The last test covers a project path that
    // itself ends in a slash.
    const size_t n = std::strlen(mine);
    return !std::strncmp(mine, there, n) && (there[n] == 0 || there[n] == '/' || mine[n - 1] == '/');
}

// Fills the details box in one of three ways: for an item, its full description; for a reference
// without an item, the category's header; with neither, nothing after the old text is cleared.
void set_details(t_project *x, dataspec *item, const void *ref)
{
    object *d = x->window ? x->detailsbox : nullptr;
    if (!d)
        return;
    // Links in the text come back to the project as the message "linkaction", which
    // project_window_class binds to m_linkaction. The name set here and the one in that table must
    // stay the same.
    object_attr_setobj(d, VEK_SYM("listener"), (object *)x);
    object_attr_setsym(d, VEK_SYM("listenermessage"), VEK_SYM("linkaction"));
    object_attr_setsym(d, VEK_SYM("text"), VEK_SYM(""));
    std::string text;
    if (!item) {
        if (ref) {
            escaped(d, headername(ref).c_str(), text);
            object_method(d, VEK_SYM("prepend2"), text.c_str());
        }
        return;
    }
    text = "<b>";
    escaped(d, item->name->name, text);
    text += "</b><br />Kind: <i>" + item->kind + "</i><br />";
    char found[PROJECT_NAME_MAX], full[VEK_PATH_MAX], conformed[VEK_PATH_MAX];
    short where = 0;
    // Starts from the item's own flag and is handed to the lookup by address, so the label below
    // uses the value as the lookup leaves it, without changing the item.
    long local = item->local;
    if (item->missing || project_locate_dataspec(x, item, found, &where, &local) != 0 ||
        path_topathname(where, found, full) != 0) {
        text += "Path: <i><b>missing</b></i><br />";
    } else {
        path_nameconform(full, conformed, 0, 10);
        text += "Path: <i>";
        escaped(d, conformed, text);
        // The project folder is tested first, so a file inside it is labelled "project folder"
        // whatever the local value is. That value only decides between search path and global for
        // files elsewhere.
        text += std::string("</i> (") +
                (in_project_tree(x, where) ? "project folder" : local ? "project search path" : "global") + ")";
        if (item->mismatch)
            text += local ? " [expected global]" : " [expected project-managed]";
        text += "<br />";
    }
    // The tag name "showparents" is the symbol that m_linkaction compares against, so the two must
    // be changed together.
    if (item->parents && !item->parents->empty())
        text += std::string("<i>") + (item->explicit_ ? "Explicit" : "Implicit") +
                "</i> dependency [<showparents>show parent(s)</showparents>]<br />";
    if (item->kind == "patcher" || item->kind == "helpfile")
        text += std::string("Is") + (item->toplevel ? "" : " <i>not</i>") + " opened on project load" +
                (item->patcher ? " (currently open)" : "") + "<br />";
    object_method(d, VEK_SYM("prepend2"), text.c_str());
}

long clear_marked(t_project *, dataspec *item, long, void *)
{
    item->marked = 0;
    return 0;
}

void m_nothing_sel(t_project *) {}

void m_categoryitemdoubleclicked(t_project *x, void *ref, symbol *name)
{
    if (dataspec *item = item_of(x, ref, name))
        project_open_dataspec(x, item);
}

// A selection made by the user drops the marks left by "show parent(s)". While a selection is
// cached for a rebuild of the view the marks are kept, since the selection is then only being put
// back.
void m_categoryitemselected(t_project *x, void *ref, symbol *name)
{
    if (!x->cachedname)
        project_iterate_specs(x, clear_marked, nullptr);
    dataspec *item = item_of(x, ref, name);
    set_details(x, item, item ? ref : nullptr);
}

void m_headeritemselected(t_project *x, void *ref) { set_details(x, nullptr, ref); }

void m_regenerate_cacheselection(t_project *x, void *ref, symbol *name)
{
    x->cachedcat = ref;
    x->cachedname = name;
}

void m_regenerate_restoreselection(t_project *x)
{
    if (!x->cachedname)
        return;
    if (object *v = viewbox(x))
        object_method(v, VEK_SYM("restoreselection"), x->cachedcat, x->cachedname);
    // Cleared only after the view has restored the selection: a categoryitemselected sent during
    // that call must still find cachedname set, or it would wipe the marks.
    x->cachedcat = nullptr;
    x->cachedname = nullptr;
}

// Here 1 means that the item may be dragged and 0 that it may not, unlike the messages above,
// where 0 is success. Implicit items cannot be dragged.
long m_getdragdescription(t_project *x, void *ref, symbol *name, symbol **outname, symbol **outkind)
{
    dataspec *item = item_of(x, ref, name);
    if (!item || !item->explicit_)
        return 0;
    if (outname)
        *outname = item->name;
    if (outkind)
        *outkind = gensym(item->kind.c_str());
    return 1;
}

/* Whether every dropped path has a kind the category takes. */
long m_candropfiles(t_project *x, void *ref, symbol *name, long count, atom *paths)
{
    (void)x;
    long cat = catindex(ref);
    // Outside any category there is no kind to compare with, so the answer depends only on whether
    // a non-empty name came with the drop.
    if (cat < 0)
        return name && name != VEK_SYM("") ? 1 : 0;
    if (count <= 0 || !paths)
        return 0;
    for (long i = 0; i < count; i++) {
        char file[VEK_PATH_MAX];
        short folder = 0;
        symbol *kind = nullptr;
        // A path without a file part, which is a folder, is refused here, as is a file whose kind
        // belongs to another category. The first such path refuses the whole drop.
        if (path_frompathname(atom_getsym(paths + i)->name, &folder, file) != 0 || !*file ||
            filekind_getname(file, folder, &kind) != 0 || project_catindex_forkind(kind ? kind->name : nullptr) != cat)
            return 0;
    }
    return 1;
}

/* Moves the entry named `moved` of the list before the one named `before`. */
void move_before(itemlist &list, symbol *moved, symbol *before)
{
    auto from = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.first == moved; });
    if (from == list.end() || !before || before == moved)
        return;
    // The entry is copied before the erase, and the target is searched for afterwards, because
    // erasing can invalidate iterators. With a, b, c, moving c before a gives c, a, b. If the
    // target is not in the list, the entry goes to the end.
    auto entry = *from;
    list.erase(from);
    auto to = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.first == before; });
    list.insert(to, entry);
}

// Goes through the project's own "addfolder" and "add" messages, where 0 means added. Paths that
// cannot be resolved or added are skipped and the rest still go in. Returns 1 if at least one was
// added.
long m_dropfiles(t_project *x, void *ref, symbol *name, long count, atom *paths)
{
    long added = 0;
    for (long i = 0; i < count && paths; i++) {
        char file[VEK_PATH_MAX];
        short folder = 0;
        if (path_frompathname(atom_getsym(paths + i)->name, &folder, file) != 0)
            continue;
        if (!*file) {
            added |= object_method(x, VEK_SYM("addfolder"), (void *)(t_ptr_int)folder) == 0;
            continue;
        }
        if ((long)(t_ptr_int)object_method(x, VEK_SYM("add"), gensym(file), (void *)(t_ptr_int)folder) != 0)
            continue;
        added = 1;
        long cat = -1;
        // The file's kind decides its category, not the place it was dropped on. It is moved in
        // front of the item under the drop only when both are in the same category.
        if (catindex(ref) >= 0 && project_spec_find(x, gensym(file), &cat) && cat == catindex(ref))
            move_before((*x->items)[cat], gensym(file), name);
    }
    // One refresh is scheduled after the loop, however many paths were added.
    if (added)
        project_schedule_refresh(x);
    return added;
}

symbol *tr(const char *text) { return gensym_tr(text); }

// Builds the item's menu as a symbol array that passes to the caller. The position of an entry is
// its meaning: m_contextualmenuresult receives only the index, so an entry added or removed here
// shifts those after it and needs the same change there.
long m_getcontextualmenu(t_project *x, void *ref, symbol *name, long *count, symbol ***out)
{
    if (count)
        *count = 0;
    if (out)
        *out = nullptr;
    dataspec *item = item_of(x, ref, name);
    if (!item || !count || !out)
        return -1;
    // Eight slots are exactly what the longest branch fills: four up to remove or include, one for
    // load, two for copying and one for dependencies. Another entry needs a larger array.
    auto **menu = (symbol **)sysmem_newptrclear(8 * sizeof(symbol *));
    if (!menu)
        return -1;
    const bool patcherkind = item->kind == "patcher" || item->kind == "helpfile";
    long n = 0;
    if (project_is_device(x) && item->path == PROJECT_NOFOLDER) {
        menu[n++] = tr("Open");
    } else if (project_name_valid(x, "project_has_path()") && project_has_path(x) && !item->missing &&
               item->path != PROJECT_NOFOLDER) {
        menu[n++] = tr("Open");
        menu[n++] = tr("Show in File Manager");
        menu[n++] = gensym("-");
        menu[n++] = tr(item->explicit_ ? "Remove From Project" : "Include in Project");
        // Both branches add one entry, so the copy entries stay at 5 and 6 whether or not the item
        // can be opened on load.
        if (item->explicit_ && patcherkind)
            menu[n++] = tr(item->toplevel ? "Don't Open on Project Load" : "Open on Project Load");
        else
            menu[n++] = tr("(Open on Project Load");
        // The file is located here only to choose the wording of entries 5 and 6. The lookup works
        // on copies, so building the menu leaves the item unchanged.
        char found[PROJECT_NAME_MAX];
        short where = 0;
        long local = item->local;
        const bool located = project_locate_dataspec(x, item, found, &where, &local) == 0;
        if (item->local) {
            menu[n++] = tr("(Use Global Version");
            menu[n++] = tr(located && !in_project_tree(x, where) ? "Copy to Project Folder"
                                                                 : "(Copy to Project Folder, Overwriting Existing");
        } else if (!located || !in_project_tree(x, where)) {
            menu[n++] = tr("Copy To Project Folder");
            menu[n++] = tr("(Copy To Project Folder, Overwriting Existing");
        } else {
            menu[n++] = tr("Use Version in Project Folder");
            menu[n++] = tr("Copy to Project Folder, Overwriting Existing");
        }
        menu[n++] = tr(patcherkind ? "Update Dependencies" : "(Update Dependencies");
    } else {
        menu[n++] = tr("(Open");
        menu[n++] = tr("(Show in File Manager");
        menu[n++] = gensym("-");
        menu[n++] = tr("Remove From Project");
    }
    *count = n;
    *out = menu;
    return 0;
}

/* Copies the item's file from where it is found into its category folder:
 * it becomes local and is looked up there. */
void copy_to_project(t_project *x, dataspec *item, long cat)
{
    char found[PROJECT_NAME_MAX];
    short where = 0;
    long local = item->local;
    if (project_locate_dataspec(x, item, found, &where, &local) != 0)
        return;
    short folder = project_getpathforcategory(x, cat);
    // No category folder, or a file that already lies in it, ends the copy without a message.
    if (!folder || folder == where)
        return;
    // The name is joined to the category folder as it stands. One with a slash or ".." would put
    // the copy in some other folder.
    if (std::strchr(found, '/') || !std::strcmp(found, "..")) {
        object_error((object *)x, "%s: refused, an item is copied by its file name only", found);
        return;
    }
    if (path_exists(folder, found)) {
        object_error((object *)x, "%s is already in the project folder: nothing copied", found);
        return;
    }
    if (path_copyfile(where, found, folder, found) != 0) {
        object_error((object *)x, "could not copy %s into the project folder", found);
        return;
    }
    // The path cache is rebuilt after the copy and before the change is announced, so whoever
    // reacts to the notification looks files up with the new one known.
    project_pathcache_rebuild(x);
    item->local = 1;
    item->path = 0;
    struct record {
        const char *name;
        long zero;
        short path;
    } r = {item->name->name, 0, folder};
    object_notify(x, VEK_SYM("modified"), &r);
}

// Acts on the index of the chosen entry as m_getcontextualmenu laid them out. The item is looked
// up again by name, so one that left the project while the menu was open is ignored. Indexes
// without a case do nothing.
void m_contextualmenuresult(t_project *x, void *ref, symbol *name, long index)
{
    dataspec *item = item_of(x, ref, name);
    if (!item)
        return;
    switch (index) {
    case 0:
        project_open_dataspec(x, item);
        break;
    case 1: {
        char found[PROJECT_NAME_MAX];
        short where = 0;
        if (project_locate_dataspec(x, item, found, &where, nullptr) != 0 || !where || where == PROJECT_NOFOLDER)
            break;
        if (object *ws = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("workspace"))) {
            object_method(ws, VEK_SYM("revealinfinder"), (void *)(t_ptr_int)where, (void *)found);
            object_free(ws);
        }
        break;
    }
    case 3:
        // The view lets go of its selection before the item may be deleted, so it does not stay on
        // an entry that is gone.
        if (object *v = viewbox(x))
            object_method(v, VEK_SYM("deselect"));
        // The same entry serves both directions: an explicit item is taken off the project, an
        // implicit one becomes explicit and stays listed.
        if (item->explicit_)
            project_delete_dataspec(x, item, 0);
        else
            item->explicit_ = 1;
        project_schedule_refresh(x);
        break;
    case 4:
        item->toplevel = !item->toplevel;
        project_schedule_refresh(x);
        break;
    case 5:
    case 6:
        // Entry 5 copies only items that are not yet local, while entry 6 also goes on for local
        // ones.
        if (!item->local || index == 6) {
            copy_to_project(x, item, catindex(ref));
            project_schedule_refresh(x);
        }
        break;
    default:
        break;
    }
}

void m_performsearch(t_project *x, symbol *text)
{
    if (object *v = viewbox(x))
        object_attr_setsym(v, VEK_SYM("filtertext"), text ? text : VEK_SYM(""));
}

// Marks the parents of the selected item. The marks show after the refresh, as bit 32 of the flags
// from getitemincategory, and last until the next selection by the user. Parents whose name is no
// longer in the project are passed over.
void m_linkaction(t_project *x, symbol *s)
{
    object *v = viewbox(x);
    if (!v || s != VEK_SYM("showparents"))
        return;
    void *ref = nullptr;
    symbol *name = nullptr;
    object_method(v, VEK_SYM("getselection"), &ref, &name);
    dataspec *item = item_of(x, ref, name);
    if (!item || !item->parents)
        return;
    for (auto &p : *item->parents)
        if (dataspec *parent = project_spec_find(x, p.first, nullptr))
            parent->marked = 1;
    project_schedule_refresh(x);
}

void m_inspector_title(t_project *, symbol **out)
{
    if (out)
        *out = VEK_SYM("Project Inspector");
}

void m_inspector_customize(t_project *, object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, VEK_SYM("name_width"), 260);
}

void m_inspector_rect(t_project *, void *, void *, double *w, double *h)
{
    if (w)
        *w = 400;
    if (h)
        *h = 280;
}

void m_showprojectinspector(t_project *x) { object_new(VEK_SYM("nobox"), VEK_SYM("singleinspector"), x); }

void m_showprojectfolder(t_project *x)
{
    if (!project_has_path(x))
        return;
    if (object *ws = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("workspace"))) {
        object_method(ws, VEK_SYM("revealinfinder"), (void *)(t_ptr_int)x->path, (void *)"");
        object_free(ws);
    }
}

void m_projectviewmode(t_project *x) { object_attr_setchar(x, VEK_SYM("viewmode"), x->viewmode ? 0 : 1); }

// The flag is switched even without a window. The layout then returns at once, and the next
// project_window_open applies the flag.
void m_showitemdetails(t_project *x)
{
    x->detailsvisible = !x->detailsvisible;
    project_window_layout(x);
}

void m_unvis(t_project *x) { project_window_close(x, true); }

void refreshtask(t_project *x) { refresh_now(x); }

} // namespace

// Defers the refresh through a qelem, created on first use. Setting one that is already pending
// adds no second run, so several changes in a row cost one refresh, and callers may still be
// inside a message from the view.
void project_schedule_refresh(t_project *x)
{
    if (!x->refreshtask)
        x->refreshtask = qelem_new(x, (method)refreshtask);
    qelem_set(x->refreshtask);
}

// Places the three boxes from the size of the first view, and runs on opening, on a resize and
// when the details are switched. The size used is stored in viewrect, so a window opened later
// starts with the last one.
void project_window_layout(t_project *x)
{
    if (!x->window)
        return;
    object *view = (object *)jpatcher_get_firstview((_jpatcher *)x->window);
    double r[4] = {x->viewrect[0], x->viewrect[1], x->viewrect[2], x->viewrect[3]};
    // A view that has no size yet must not shrink the boxes to nothing, so the stored rectangle
    // stays in use until width and height are both positive.
    if (view) {
        _rect rect = {};
        object_attr_get_rect(view, VEK_SYM("rect"), &rect);
        if (rect.width > 0 && rect.height > 0)
            r[0] = rect.x, r[1] = rect.y, r[2] = rect.width, r[3] = rect.height;
    }
    std::copy(r, r + 4, x->viewrect);
    const double w = r[2], h = r[3];
    const bool shown = x->detailsvisible;
    // With h = 400 and the details shown, the tree starts at 1 and is 280 high, the divider sits
    // at 282 and the details start at 283. With the details hidden the tree gets all 400, and the
    // other two boxes keep their last rectangles.
    _rect tree = {0, 1, w, shown ? h - 120 : h};
    object_attr_set_rect(x->projectview, VEK_SYM("patching_rect"), &tree);
    if (shown) {
        _rect divider = {0, h - 118, w + 1, 1}, details = {0, h - 117, w + 1, 119};
        object_attr_set_rect(x->dividerbox, VEK_SYM("patching_rect"), &divider);
        object_attr_set_rect(x->detailsbox, VEK_SYM("patching_rect"), &details);
    }
    for (object *b : {x->dividerbox, x->detailsbox})
        object_attr_setchar(b, VEK_SYM("hidden"), shown ? 0 : 1);
    /* the window is no document: closing it asks nothing */
    object_attr_setchar(x->window, VEK_SYM("dirty"), 0);
}

// Returns 0 when a window is there, new or already open, and -1 when none could be made. An open
// window is only brought up again, so a project has at most one.
long project_window_open(t_project *x)
{
    if (x->window) {
        object_method(x->window, VEK_SYM("vis"));
        return 0;
    }
    /* without the user interface (a headless run) there is no window */
    if (!class_findbyname(VEK_SYM("box"), VEK_SYM("projectview")))
        return -1;
    auto *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!p)
        return -1;
    object_attr_setdouble_array(p, VEK_SYM("defrect"), 4, x->viewrect);
    object_attr_setsym(p, VEK_SYM("title"), x->name ? x->name : VEK_SYM(""));
    object_attr_setchar(p, VEK_SYM("noedit"), 1);
    object_attr_setchar(p, VEK_SYM("locked"), 1);
    object_attr_setsym(p, VEK_SYM("toolbarid"), VEK_SYM("project"));
    object_attr_setchar(p, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(p, VEK_SYM("enablevscroll"), 0);
    const double w = x->viewrect[2], h = x->viewrect[3];
    // Returns the object inside the new box and not the box wrapper. The initial rectangle is
    // provisional, since project_window_layout sets the real ones at the end.
    auto make = [&](const char *cls) {
        object *b = (object *)newobject_sprintf(p, "@vekclass %s @patching_rect 0. 1. %.2f %.2f", cls, w, h);
        return b ? (object *)jbox_get_object((_jbox *)b) : nullptr;
    };
    x->projectview = make("projectview");
    x->dividerbox = make("dividerbox");
    x->detailsbox = make("markup");
    // x->window is still unset here, so project_window_close would do nothing. The pointers are
    // cleared by hand and the patcher is freed directly.
    if (!x->projectview || !x->dividerbox || !x->detailsbox) {
        object_error((object *)x, "could not make the project window");
        x->projectview = x->dividerbox = x->detailsbox = nullptr;
        object_free(p);
        return -1;
    }
    x->window = (object *)p;
    // The tree gets its model before the window is shown, so it can already ask the project for
    // categories when it first draws.
    object_attr_setobj(x->projectview, VEK_SYM("model"), (object *)x);
    object_attach_byptr_register(x, p, VEK_SYM("nobox"));
    object_method(p, VEK_SYM("vis"));
    // The view is looked up after "vis", so that one created by showing the window is found.
    // Attaching to it is what brings the resize notifications to project_window_notify.
    if (object *view = (object *)jpatcher_get_firstview(p))
        object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    project_window_layout(x);
    return 0;
}

// Returns 1 when the sender was the window or its first view, so the caller knows the notification
// has been dealt with, and 0 otherwise.
long project_window_notify(t_project *x, symbol *msg, object *sender, void *data)
{
    if (!x->window || !sender)
        return 0;
    if (sender == x->window) {
        // The patcher is already being freed, so the close is told not to free it a second time.
        if (msg == VEK_SYM("free"))
            project_window_close(x, false);
        return 1;
    }
    if (sender == (object *)jpatcher_get_firstview((_jpatcher *)x->window)) {
        if (msg == VEK_SYM("attr_modified") && data && attr_getname(data) == VEK_SYM("rect"))
            project_window_layout(x);
        else if (msg == VEK_SYM("free"))
            object_detach_byptr(x, sender);
        return 1;
    }
    return 0;
}

// Detaches first, then forgets the window, and frees it last. In that order the freeing sends no
// "free" back to the project, and a nested call, such as one through "unvis", finds no window and
// returns.
void project_window_close(t_project *x, bool free)
{
    object *w = x->window;
    if (!w)
        return;
    if (object *view = (object *)jpatcher_get_firstview((_jpatcher *)w))
        object_detach_byptr(x, view);
    object_detach_byptr(x, w);
    x->window = nullptr;
    x->projectview = x->detailsbox = x->dividerbox = nullptr;
    /* the window's patcher is the project's: freeing it closes its views */
    if (free)
        object_free(w);
}

// Closes the window while the project is still whole, then drops the index and the deferred
// refresh. Freeing the qelem cancels a pending run, which would otherwise call refreshtask with a
// project that is gone.
void project_window_free(t_project *x)
{
    project_window_close(x, true);
    delete x->implicitindex;
    x->implicitindex = nullptr;
    if (x->refreshtask)
        qelem_free(x->refreshtask);
    x->refreshtask = nullptr;
}

// Binds the message names to the handlers above. The row count is taken from the array, so a new
// row needs no other change. Messages bound to m_nothing_sel are accepted and have no effect.
void project_window_class(vekclass *c)
{
    const project_method rows[] = {
        {"getnumcategories", (method)m_getnumcategories},
        {"getcategoryreference", (method)m_getcategoryreference},
        {"getcategoryheadername", (method)m_getcategoryheadername},
        {"getcategoryheadericon", (method)m_getcategoryheadericon},
        {"getnumitemsforcategory", (method)m_getnumitemsforcategory},
        {"getitemsforcategory", (method)m_getitemsforcategory},
        {"getexplicititemsforcategory", (method)m_getexplicititemsforcategory},
        {"getimplicititemsforcategoryitem", (method)m_getimplicititemsforcategoryitem},
        {"getitemincategory", (method)m_getitemincategory},
        {"getitempathname", (method)m_getitempathname},
        {"categoryitemclicked", (method)m_nothing_sel},
        {"headeritemclicked", (method)m_nothing_sel},
        {"categoryitemdoubleclicked", (method)m_categoryitemdoubleclicked},
        {"categoryitemselected", (method)m_categoryitemselected},
        {"headeritemselected", (method)m_headeritemselected},
        {"regenerate_cacheselection", (method)m_regenerate_cacheselection},
        {"regenerate_restoreselection", (method)m_regenerate_restoreselection},
        {"getdragdescription", (method)m_getdragdescription},
        {"getcontextualmenu", (method)m_getcontextualmenu},
        {"contextualmenuresult", (method)m_contextualmenuresult},
        {"candropfiles", (method)m_candropfiles},
        {"dropfiles", (method)m_dropfiles},
        {"linkaction", (method)m_linkaction},
        {"performsearch", (method)m_performsearch},
        {"unvis", (method)m_unvis},
        {"inspector_title", (method)m_inspector_title},
        {"inspector_customize", (method)m_inspector_customize},
        {"inspector_rect", (method)m_inspector_rect},
        {"showprojectinspector", (method)m_showprojectinspector},
        {"showprojectfolder", (method)m_showprojectfolder},
        {"projectviewmode", (method)m_projectviewmode},
        {"showitemdetails", (method)m_showitemdetails},
        {"sidebarsearchbarenabler", (method)m_nothing_sel},
    };
    project_addmethods(c, rows, sizeof rows / sizeof rows[0]);
}
