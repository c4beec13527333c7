/* The files a project lists: the six fixed categories, the item record of
 * each listed file, and the operations that find, locate, file, remove,
 * open and watch items.
 *
 * The category of a kind is the first category whose membership rule
 * accepts it; "other" excludes exactly the kinds of the other five, so every
 * kind has one category and an item lives in exactly one list. */
#include "environment/projects/project_internal.h"
#include "kernel/external.h"
#include "kernel/files/fileops.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cstring>

namespace {

// Filled by project_catrefs_init() from kCategories in the same order. The position here is the
// category number used throughout, also as the index into a project's item lists.
std::vector<catref> s_catrefs;

/* Constant data: the table costs no work and no page at start-up. */
struct catdef {
    const char *name;
    // Room for seven kinds at most, since the eighth place must stay null to end the loop in
    // project_catrefs_init(). "code" already uses all seven.
    const char *kinds[8];   /* ends at the first null */
};
const catdef kCategories[] = {
    {"patchers", {"patcher", "helpfile", "clipping", "zepopat", "snippetfile", "vekfortarn"}},
    {"media", {"audiofile", "moviefile", "imagefile", "vectorimagefile", "material", "model"}},
    {"code", {"javascript", "shader", "pass", "java", "lua", "oruzvl", "orudsp"}},
    {"data", {"textfile", "xmlfile", "json", "veksnapshot", "vekdatafile", "zarveldatafile"}},
    {"externals", {"object"}},
    {"other", {}},
};

// A kind must be in `kinds` if the category has such a list and must not be in `excluded` if it
// has that one. "lua" is first accepted by "code", index 2; "file" is in no list and falls through
// to "other", index 5.
bool find_cat(const catref &c, symbol *kind)
{
    if (!kind)
        return false;
    if (c.haskinds && !c.kinds.count(kind))
        return false;
    return !(c.hasexcluded && c.excluded.count(kind));
}

std::string lowered(const char *s)
{
    std::string out = s ? s : "";
    // The cast matters because tolower() is undefined for negative char values, which bytes above
    // 127 can be. Stored and searched names both pass through here, so the cut to 511 bytes
    // applies to both sides alike.
    for (char &c : out)
        c = (char)std::tolower((unsigned char)c);
    return out.substr(0, 511);
}

itemlist *category_list(t_project *x, long cat)
{
    if (!x->items || cat < 0 || cat >= (long)x->items->size()) {
        cpost("dictionary: bad catagory requested (%s)\n",
              cat >= 0 && cat < (long)s_catrefs.size() ? s_catrefs[cat].name->name : "");
        return nullptr;
    }
    return &(*x->items)[cat];
}

/* The lookup restricted to the file types of the item's kind. */
void kind_types(const dataspec *item, long *count, t_fourcc **types, char *allocated)
{
    *count = 0;
    *types = nullptr;
    *allocated = 0;
    // The kind "file" puts no limit on the search: the count stays 0 and the type list null. When
    // `allocated` comes back set, the caller has to free the list.
    if (item->kind != "file")
        filekind_getfiletypes(gensym(item->kind.c_str()), count, types, allocated);
}

long lookup_by_name(t_project *x, dataspec *item, char *name, short *outpath, long *inoutlocal)
{
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    kind_types(item, &count, &types, &allocated);
    long result = -1;
    // A local item is first looked for inside the project and only then by the wider search. That
    // search gets a flag that starts at 1 if the caller passes none; the folder is remembered in
    // the item only if the flag is still set afterwards.
    if (item->local) {
        if (project_doresolvefile(x, name, outpath, 1) == 0) {
            item->path = 0;
            result = 0;
        } else {
            long local = 1;
            long *flag = inoutlocal ? inoutlocal : &local;
            result = project_locatefile_flags((object *)x, name, outpath, nullptr, types, count, flag, 0);
            if (result == 0)
                item->path = *flag ? *outpath : 0;
        }
    } else {
        if (inoutlocal)
            *inoutlocal = 0;
        result = project_locatefile_flags((object *)x, name, outpath, nullptr, types, count, inoutlocal, 0);
    }
    if (allocated)
        sysmem_freeptr(types);
    return result;
}

short watched_path(dataspec *item)
{
    return item->watcher ? (short)object_attr_getlong(item->watcher, VEK_SYM("path")) : 0;
}

void free_watcher(dataspec *item)
{
    if (item->watcher)
        object_free(item->watcher);
    item->watcher = nullptr;
}

// Keeps a watcher that already looks at this folder and otherwise replaces it. The old one is
// freed before the tests, so a missing item, or one whose path is not a negative folder id, ends
// up unwatched.
void watch_at(t_project *x, dataspec *item, short path)
{
    if (item->watcher && watched_path(item) == path)
        return;
    free_watcher(item);
    if (item->missing || path >= 0 || item->path == PROJECT_NOFOLDER)
        return;
    item->watcher = filewatcher_new((object *)x, path, item->name->name);
    if (item->watcher)
        filewatcher_start(item->watcher);
}

void notify_item(t_project *x, const char *message, const char *name, short path)
{
    // The record lives on the stack, so receivers can use the pointer only during the
    // notification.
    struct record {
        const char *name;
        long zero;
        short path;
    } r = {name, 0, path};
    object_notify(x, gensym(message), &r);
}

// Callback that strikes a deleted item from another item's parents. Returning 1 tells
// project_iterate_specs() to remove and free that item too: it happens when the last parent is
// gone and the item was not added explicitly.
long remove_parent(t_project *x, dataspec *item, long, void *data)
{
    dataspec *gone = (dataspec *)data;
    if (!item->parents || !item->parents->erase(gone->name))
        return 0;
    project_items_changed(x);
    if (!item->parents->empty())
        return 0;
    // An empty set is not kept. project_delete_dataspec() tests only the pointer, so non-null has
    // to mean that at least one parent remains.
    delete item->parents;
    item->parents = nullptr;
    return item->explicit_ ? 0 : 1;
}

long free_every(t_project *, dataspec *, long, void *) { return 1; }

t_fourcc file_type(const char *name, short path)
{
    t_fileinfo info = {};
    return path_extendedfileinfo(name, path, &info, nullptr, 0, 1) == 0 ? info.type : 0;
}

} // namespace

const std::vector<catref> &project_catrefs() { return s_catrefs; }

void project_catrefs_init()
{
    if (!s_catrefs.empty())
        return;
    // Collects the kinds of the rows handled so far. "other" copies this set when its turn comes,
    // so it must remain the last row of kCategories or it would also accept the kinds of the rows
    // after it.
    std::unordered_set<symbol *> others;
    for (const catdef &d : kCategories) {
        bool haskinds = d.kinds[0] != nullptr;
        catref c = {gensym(d.name), haskinds, !haskinds, {}, {}};
        for (const char *const *k = d.kinds; *k; k++) {
            c.kinds.insert(gensym(*k));
            others.insert(gensym(*k));
        }
        if (c.hasexcluded)
            c.excluded = others;
        s_catrefs.push_back(c);
    }
}

void project_catrefs_free() { s_catrefs.clear(); }

// Gives -1 for a null kind, and for every kind while the category table is empty.
long project_catindex_forkind(const char *kind)
{
    symbol *k = kind ? gensym(kind) : nullptr;
    for (size_t i = 0; i < s_catrefs.size(); i++)
        if (find_cat(s_catrefs[i], k))
            return (long)i;
    return -1;
}

void project_setup_itemdict(t_project *x)
{
    if (!x->items)
        x->items = new std::vector<itemlist>;
    x->items->resize(s_catrefs.size());
}

dataspec *project_spec_from_cat_item_impl(t_project *x, long cat, symbol *name, long caseless)
{
    itemlist *list = name ? category_list(x, cat) : nullptr;
    if (!list)
        return nullptr;
    // Symbols are unique per spelling, so comparing pointers is an exact name match. The lowercase
    // comparison runs only when this finds nothing in the category.
    for (auto &e : *list)
        if (e.first == name)
            return e.second;
    if (!caseless)
        return nullptr;
    std::string lower = lowered(name->name);
    for (auto &e : *list)
        if (e.second->lowername == lower)
            return e.second;
    return nullptr;
}

dataspec *project_spec_find(t_project *x, symbol *name, long *outcat)
{
    // The exact pass covers all categories before the caseless one starts. With "notes" in "code"
    // and "Notes" in "data", asking for "Notes" gives the one in "data", although "code" comes
    // first.
    for (long pass = 0; pass < 2; pass++)
        for (long c = 0; c < (long)s_catrefs.size(); c++)
            if (dataspec *item = project_spec_from_cat_item_impl(x, c, name, pass)) {
                if (outcat)
                    *outcat = c;
                return item;
            }
    return nullptr;
}

// The callback's result steers the walk: 1 removes and frees the item, 2 stops everything and
// returns -1, any other value goes on.
long project_iterate_specs(t_project *x, project_itemfn fn, void *data)
{
    if (!x || !fn || !x->items)
        return 0;
    for (long c = 0; c < (long)x->items->size(); c++) {
        itemlist &list = (*x->items)[c];
        // Runs backwards so that erasing an entry does not shift those still to be visited. A
        // callback may shorten the list itself, which is why the index is checked again.
        for (long i = (long)list.size() - 1; i >= 0; i--) {
            if (i >= (long)list.size())
                continue;
            dataspec *item = list[i].second;
            long r = fn(x, item, c, data);
            if (r == 2)
                return -1;
            if (r == 1) {
                // Taken out of the list before it is freed, so that whoever receives the "delete"
                // notice no longer finds the item there.
                list.erase(list.begin() + i);
                project_free_dataspec(x, item);
            }
        }
    }
    return 0;
}

// Makes a record that is in no list yet; the caller owns it until project_add_dataspec() succeeds.
// Without a given kind it is derived from the file name, with "file" as the last resort.
dataspec *project_init_dataspec(const char *name, const char *kind, int explicit_, int local, int toplevel, short path)
{
    auto *item = new dataspec();
    item->name = gensym(name ? name : "");
    symbol *derived = nullptr;
    if (kind && *kind)
        item->kind = kind;
    else if (filekind_getname_fromfilename(item->name->name, 0, &derived) == 0 && derived)
        item->kind = derived->name;
    else
        item->kind = "file";
    item->explicit_ = explicit_;
    item->local = local;
    item->toplevel = toplevel;
    item->path = path;
    item->lowername = lowered(item->name->name);
    return item;
}

// Tries the cheapest source first: the watcher's folder, then the remembered one if the file is
// still there, then a search. `outname` must hold PROJECT_NAME_MAX bytes. `inoutlocal` is touched
// only by the search.
long project_locate_dataspec(t_project *x, dataspec *item, char *outname, short *outpath, long *inoutlocal)
{
    std::snprintf(outname, PROJECT_NAME_MAX, "%s", item->name->name);
    *outpath = 0;
    if (item->path == PROJECT_NOFOLDER) {
        if (!item->jpatcher)
            return -1;
        *outpath = PROJECT_NOFOLDER;
        return 0;
    }
    if (short w = watched_path(item)) {
        *outpath = w;
        return 0;
    }
    if (item->path && path_exists(item->path, item->name->name)) {
        *outpath = item->path;
        return 0;
    }
    return lookup_by_name(x, item, outname, outpath, inoutlocal);
}

// A file that cannot be found still gives an item, marked missing. Null is returned only when the
// file turns up under a positive path id and the project is not a device.
dataspec *project_create_dataspec(t_project *x, const char *name, const char *kind, int explicit_, int local,
                                  int toplevel, short path)
{
    dataspec *item = project_init_dataspec(name, kind, explicit_, local, toplevel, path);
    char found[PROJECT_NAME_MAX];
    short where = 0;
    long foundlocal = local;
    if (project_locate_dataspec(x, item, found, &where, &foundlocal) != 0) {
        item->kind = kind && *kind ? kind : "file";
        item->missing = 1;
        return item;
    }
    if (where > 0 && where != PROJECT_NOFOLDER && !project_is_device(x)) {
        delete item;
        return nullptr;
    }
    if (where != item->path)
        item->path = 0;
    // The lookup may return a different spelling. The item adopts it, and `lowername` has to
    // follow or caseless searches would miss the item.
    if (std::strcmp(found, item->name->name)) {
        item->name = gensym(found);
        item->lowername = lowered(found);
    }
    symbol *k = nullptr;
    if (filekind_getname(found, where, &k) == 0 && k)
        item->kind = k->name;
    // The item was asked for as local but found outside, or the reverse. It is corrected to what
    // was found, and `mismatch` records the difference.
    if ((foundlocal ? 1 : 0) != item->local) {
        item->mismatch = 1;
        item->local = foundlocal ? 1 : 0;
    }
    item->missing = 0;
    return item;
}

// Returns -1 without taking the item when its kind has no category. Otherwise the list owns it.
// The kind picks the list here and again in project_delete_dataspec(), so it must not move to
// another category while the item is listed.
long project_add_dataspec(t_project *x, dataspec *item)
{
    long cat = item ? project_catindex_forkind(item->kind.c_str()) : -1;
    itemlist *list = cat >= 0 ? category_list(x, cat) : nullptr;
    if (!list)
        return -1;
    char found[PROJECT_NAME_MAX];
    short where = 0;
    project_locate_dataspec(x, item, found, &where, nullptr);
    list->push_back({item->name, item});
    project_items_changed(x);
    if (!x->freeing && where)
        watch_at(x, item, where);
    notify_item(x, "add", found, where);
    return 0;
}

/* Asks an open document to close: a shown one through its window (which
 * may ask to save and be refused), one the project loaded and no view
 * shows is freed. True when it is gone. */
static bool close_document(object *doc)
{
    bool shown = !ispatcher(doc) || object_attr_getobj(doc, VEK_SYM("firstview"));
    // After "wclose" the document may no longer exist and must not be touched. The deletion
    // watcher answers that question without using the pointer.
    object *watch = objectdeletionwatcher_new(doc);
    object_method(doc, VEK_SYM("wclose"));
    bool gone = objectdeletionwatcher_wasobjectdeleted(watch);
    if (!gone && !shown) {
        object_free(doc);
        gone = true;
    }
    object_free(watch);
    return gone;
}

t_fourcc project_filetype(const char *name, short path) { return file_type(name, path); }
void project_unwatch_dataspec(dataspec *item) { free_watcher(item); }
void project_watch_dataspec(t_project *x, dataspec *item, short path) { watch_at(x, item, path); }

long project_close_dataspec(t_project *x, dataspec *item)
{
    object *doc = item->patcher;
    if (!doc || item->path == PROJECT_NOFOLDER)
        return 0;
    object_detach_byptr(x, doc);
    // When the close is refused the attachment is restored, and 2 is returned so that a walk over
    // the items stops there. The pointer and the open count change only after a real close.
    if (!close_document(doc)) {
        object_attach_byptr_register(x, doc, VEK_SYM("nobox"));
        return 2;
    }
    item->patcher = nullptr;
    x->openitemcount--;
    return 0;
}

// Expects an item that is already out of its list. Its place is looked up before the watcher is
// freed, because the watcher may be what knows the folder, and the notice at the end needs it.
// While the whole project is being freed the lookup is skipped and only the name is sent.
void project_free_dataspec(t_project *x, dataspec *item)
{
    char found[PROJECT_NAME_MAX];
    short where = 0;
    if (!x->freeing)
        project_locate_dataspec(x, item, found, &where, nullptr);
    else
        std::snprintf(found, sizeof found, "%s", item->name->name);
    free_watcher(item);
    project_items_changed(x);
    delete item->parents;
    if (item->patcher) {
        object *doc = item->patcher;
        item->patcher = nullptr;
        object_detach_byptr(x, doc);
        x->openitemcount--;
        /* the patcher that holds the project is not the project's to close */
        if (item->path != PROJECT_NOFOLDER && object_valid(doc))
            close_document(doc);
    }
    delete item;
    notify_item(x, "delete", found, where);
}

void project_freeallitems(t_project *x) { project_iterate_specs(x, free_every, nullptr); }

void project_delete_dataspec(t_project *x, dataspec *item, long force)
{
    // Other items still need this one, so it only loses its explicit mark and stays listed. It
    // goes once its last parent does.
    if (!force && item->parents) {
        item->explicit_ = 0;
        project_iterate_specs(x, remove_parent, item);
        return;
    }
    long cat = project_catindex_forkind(item->kind.c_str());
    if (itemlist *list = cat >= 0 ? category_list(x, cat) : nullptr) {
        auto it = std::find_if(list->begin(), list->end(), [&](const auto &e) { return e.second == item; });
        if (it != list->end())
            list->erase(it);
    }
    // Must come before the item is freed, since remove_parent() reads its name. Items that were
    // listed only because of this one are removed along with it.
    project_iterate_specs(x, remove_parent, item);
    project_free_dataspec(x, item);
}

/* Opens an item's document: an open one is brought to the front, a patcher
 * file is loaded and given the project, any other file goes to the text
 * editor. 1 when the document is open, 0 when the file is not found. */
long project_open_dataspec(t_project *x, dataspec *item)
{
    if (item->patcher && object_valid(item->patcher)) {
        object_method(item->patcher, VEK_SYM("front"));
        return 1;
    }
    eventcontext *ec = eventcontext_begin(0, 0, 0, x);
    // Only the outermost call makes the two maps and deletes them at the end. An open started
    // while this one is loading finds them in place and shares them.
    bool outer = !x->missedfiles;
    if (outer) {
        x->missedfiles = new std::unordered_map<symbol *, missrecord>;
        x->defaultfolderchecks = new std::unordered_map<short, char>;
    }
    long result = 1;
    char found[PROJECT_NAME_MAX];
    short where = 0;
    object *doc = nullptr;
    if (project_locate_dataspec(x, item, found, &where, nullptr) != 0) {
        result = 0;
    } else if (where == PROJECT_NOFOLDER && item->jpatcher) {
        doc = item->jpatcher;
    } else {
        t_fourcc type = file_type(found, where), types[TYPELIST_MAX];
        short n = 0;
        typelist_make(types, 1 | 8 | 0x10, &n);
        if (typelist_included(type, types, n)) {
            doc = (object *)fileload_type(found, where, type);
        } else {
            // A file handed to the text editor leaves `doc` null, so it is not attached or counted
            // as an open item.
            interface_jed_openfile(found, where);
        }
    }
    if (doc) {
        if (file_type(found, where) != VEK_FOURCC('t', 'v', 'k', 'd'))
            object_attr_setobj(doc, VEK_SYM("project"), x);
        object_attach_byptr_register(x, doc, VEK_SYM("nobox"));
        item->patcher = doc;
        // Balanced by the decrements in project_close_dataspec() and project_free_dataspec(),
        // which also clear `patcher`.
        x->openitemcount++;
    }
    if (outer) {
        delete x->missedfiles;
        delete x->defaultfolderchecks;
        x->missedfiles = nullptr;
        x->defaultfolderchecks = nullptr;
    }
    eventcontext_end(ec);
    return result;
}

// Creates the category's folder in the project folder, named after the category, and returns its
// path id. 0 means a bad index, a project without a folder or a failed creation; gather_item()
// then leaves the file where it is.
short project_getpathforcategory(t_project *x, long cat)
{
    if (cat < 0 || cat >= (long)s_catrefs.size() || !project_has_path(x))
        return 0;
    short folder = 0;
    if (path_createfolder(x->path, s_catrefs[cat].name->name, &folder) != 0)
        return 0;
    return folder;
}
