/* The project record, its items and its search-path entries, shared by the
 * sources of environment/projects/ and by nothing else: other areas reach a
 * project by message or attribute only.
 *
 * Invariant: every item belongs to exactly one category list (the category
 * of its kind) and is freed only by project_free_dataspec; every pathslot
 * belongs to the project's search path and is freed with it. */
#ifndef VEK_PROJECTS_PROJECT_INTERNAL_H
#define VEK_PROJECTS_PROJECT_INTERNAL_H
#include "environment/projects/project.h"
#include "kernel/systime.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#define PROJECT_NOFOLDER ((short)0x7fff)
#define PROJECT_NAME_MAX 2048

struct _project;

/* One listed file. */
struct dataspec {
    symbol *name;
    std::string kind;
    int toplevel, explicit_, local, missing, mismatch;
    std::unordered_map<symbol *, dataspec *> *parents;
    object *patcher;
    int reopen, marked;
    object *watcher;
    short path;
    object *jpatcher;
    std::string lowername;
};

/* One search-path entry. */
struct pathslot {
    struct _project *owner;
    symbol *name;
    short path;
    char recursive, enabled, self, includeincollective;
    symbol *label;
    char exists, relative;
};

/* One category: its kinds, or the kinds it excludes. */
struct catref {
    symbol *name;
    bool haskinds, hasexcluded;
    std::unordered_set<symbol *> kinds;
    std::unordered_set<symbol *> excluded;
};

using itemlist = std::vector<std::pair<symbol *, dataspec *>>; /* in key order */

struct missrecord {
    std::unordered_set<t_fourcc> types;
    char anytype;
};

typedef struct _project {
    object ob;
    symbol *name;
    short path;
    _datetime creationdate, modificationdate;
    std::vector<pathslot *> *searchpath;
    object *pathcache;
    char searchpathdirty;
    std::vector<itemlist> *items; /* one list per category, in category order */
    char autoorganize, savedautoorganize, hideprojectwindow, showdependencies, autolocalize;
    t_atom_long openitemcount;
    char quietload;
    double viewrect[4];
    char detailsvisible;
    object *devicepatcher;
    short devicevol;
    t_fourcc tvkdtype;
    symbol *browsertext;
    char nodatabase;
    short pluginvol;
    char readonly, freeing;
    t_atom_long devpathtype;
    symbol *devpath;
    short devpathid;
    t_atom_long sortmode;
    char viewmode;
    std::unordered_map<symbol *, missrecord> *missedfiles;
    std::unordered_map<short, char> *defaultfolderchecks;
    std::string *openactions; /* null when none */
    char includepackages, unfreezing;
    object *folderwatchers[6]; /* the project folder, "patchers", "media", "data", "code", "other" */
    /* the window: its patcher and its tree, divider and details boxes */
    object *window, *projectview, *dividerbox, *detailsbox;
    qelem *refreshtask;
    void *cachedcat; /* the selection kept over a rebuild of the tree */
    symbol *cachedname;
    /* Counts changes of the category lists and of items' parents: whatever
     * adds, removes or re-parents an item bumps it (project_items_changed),
     * so what is derived from the items knows when it is stale. */
    unsigned long itemserial;
    /* parent name -> the items that use it, as of itemserial implicitserial */
    std::unordered_map<symbol *, std::vector<std::pair<long, symbol *>>> *implicitindex;
    unsigned long implicitserial;
} t_project;

inline void project_items_changed(t_project *x) { x->itemserial++; }

/* Methods that take their arguments from the caller (ATOM_CANT). */
struct project_method {
    const char *name;
    method fn;
};
void project_addmethods(vekclass *c, const project_method *rows, size_t count);

/* ---- categories and items (projectcontents.cpp) ---- */
const std::vector<catref> &project_catrefs();
long project_catindex_forkind(const char *kind); /* -1 when no category */
void project_catrefs_init();
void project_catrefs_free();
void project_setup_itemdict(t_project *x);
dataspec *project_spec_from_cat_item_impl(t_project *x, long cat, symbol *name, long caseless);
dataspec *project_spec_find(t_project *x, symbol *name, long *outcat); /* any category, exact first */
typedef long (*project_itemfn)(t_project *x, dataspec *item, long cat, void *data);
long project_iterate_specs(t_project *x, project_itemfn fn, void *data);
dataspec *project_init_dataspec(const char *name, const char *kind, int explicit_, int local, int toplevel, short path);
dataspec *project_create_dataspec(t_project *x, const char *name, const char *kind, int explicit_, int local,
                                  int toplevel, short path);
long project_add_dataspec(t_project *x, dataspec *item);
long project_locate_dataspec(t_project *x, dataspec *item, char *outname, short *outpath, long *inoutlocal);
void project_delete_dataspec(t_project *x, dataspec *item, long force);
void project_free_dataspec(t_project *x, dataspec *item);
/* Closes the item's open document (the patcher holding the project
 * excepted): 0 when it closed, 2 when it refused and stays open. */
long project_close_dataspec(t_project *x, dataspec *item);
/* The item's file watcher: freed, or (re)started for its file in path. */
void project_unwatch_dataspec(dataspec *item);
void project_watch_dataspec(t_project *x, dataspec *item, short path);
t_fourcc project_filetype(const char *name, short path); /* 0 when unknown */
void project_freeallitems(t_project *x);
long project_open_dataspec(t_project *x, dataspec *item);
short project_getpathforcategory(t_project *x, long cat);

/* ---- search path and lookups (projectsearch.cpp) ---- */
long project_searchpath_doadd(t_project *x, symbol *name, long recursive, long index, long enabled,
                              long includeincollective, long relative, symbol *label, _dictionary *entry,
                              long ignorelocation);
void project_searchpath_addself(t_project *x);
void project_searchpath_clear(t_project *x);
void project_pathcache_rebuild(t_project *x);
void project_pathcache_free(t_project *x);
long project_folder_filtered_impl(t_project *x, short parent, const char *name, long deep);
long project_doresolvefile(t_project *x, char *name, short *outpath, long checkcollective);
void project_searchpath_class(vekclass *c);

/* ---- folders, loading and devices (projectload.cpp) ---- */
short project_getprojectfolder_impl(t_project *x, long mode);
long project_has_path(t_project *x);
long project_name_valid(t_project *x, const char *where); /* posts the invalid-name warning */
object *project_get_device(t_project *x, long *outflag);
long project_is_device(t_project *x);
long project_is_frozendevice(t_project *x, object **outcollective);
short project_get_devpath(t_project *x);
void project_set_devpath(t_project *x, symbol *text, long update);
/* Stores a development path type (0 unless a device project gives 0-2) and
 * switches organizing and the "devpath" attribute with it. */
void project_apply_devpathtype(t_project *x, t_atom_long type);
short project_get_defaultpath(t_project *x);
void project_initload(t_project *x);
void project_openlist_add(t_project *x);
void project_openlist_remove(t_project *x);
void project_load_class(vekclass *c);

/* ---- organizing and watching the folder (projectorganize.cpp) ---- */
/* One pass over the folder; 1 when anything moved. Without force nothing
 * happens while a document of the project is open, and only listed files
 * move. */
long project_organize(t_project *x, long force);
/* With a path cache: organizes when "autoorganize" is on, else frees the
 * folder watchers. */
void project_organize_setup(t_project *x, long force);
void project_filewatchers_start(t_project *x);
void project_filewatchers_stop(t_project *x);
void project_filewatchers_free(t_project *x);
void project_organize_class(vekclass *c);

/* ---- adding files (projectadd.cpp) ---- */
/* Adds one file (not when listed already, whatever its case); before names
 * an item of the same category to place it in front of. 1 when a new item
 * was made, stored in out. */
long project_add_file(t_project *x, const char *filename, short path, symbol *before, dataspec **out);
/* Moves the category's entry name to just before the entry now at index. */
long project_reorderitem(t_project *x, long cat, symbol *name, long index);
/* Copies the file into the category's folder; that folder, or 0. */
short project_copylocalfile(t_project *x, long cat, const char *filename, short source);
void project_add_class(vekclass *c);

/* ---- consolidation, archives, export, collectives (projectconsolidate.cpp) ---- */
std::string project_native(short path); /* the folder's native name, "" when none */
/* Files organizing and consolidation leave where they are: dot-files, the
 * project file, open actions, device files and package descriptions. */
bool project_kept_file(const std::string &name);
/* Both files have the same size and modification date. */
bool project_same_file_data(const std::string &a, const std::string &b);
void project_consolidate_class(vekclass *c);

/* ---- open actions (projectactions.cpp) ---- */
void project_openactions_read(t_project *x);

/* ---- the window (projectwindow.cpp) ---- */
void project_window_class(vekclass *c);
/* Opens the window (or brings it forward); 0 when shown. */
long project_window_open(t_project *x);
void project_window_layout(t_project *x);
/* Handles a notification of the window's patcher or view; 1 when it was one. */
long project_window_notify(t_project *x, symbol *msg, object *sender, void *data);
/* Forgets the window; with `free` its patcher is freed, closing it. */
void project_window_close(t_project *x, bool free);
void project_window_free(t_project *x);
/* One refresh of the tree, however many changes ask for it. */
void project_schedule_refresh(t_project *x);

/* ---- the project file (projectfile.cpp) ---- */
std::string project_filename(t_project *x); /* "%s.vekproj" */
#endif
