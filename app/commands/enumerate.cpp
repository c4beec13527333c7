/* Generated menu items from folders and callbacks, the file records that
 * say which file an item stands for, and the folder watchers that refresh
 * a command's items when a folder changes.
 *
 * A table is filled in step with the items it describes: every record is
 * stored under the id the menu model gave the item it was made for, so a
 * command's handler finds the file from the id it receives. Folder entries
 * are listed sorted by name, so a menu reads the same on every machine. */
#include "app/commands/commands.h"
#include "kernel/external.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/path.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

// Turns the files of a folder, or the names a callback supplies, into menu items through the
// function table in s_sink, and tells that sink when a watched folder has changed.
// jmenu_enumerate_path packs its arguments into a listing for fill, which recurses through
// add_folder into sub-folders. Item ids returned by the sink become the keys under which records
// are stored for the later lookups. Watching runs apart from this: s_watchers maps a command to
// its watcher objects, whose change message ends in the sink's invalidate. jmenu_setsink has to
// come first, since both enumerations return at once without a sink.
struct jenum_record {
    t_fourcc type;
    symbol *name;
    short path;
    t_atom_long data;
};

struct _jenumtable {
    std::map<t_atom_long, jenum_record> records;
};

namespace {

constexpr t_fourcc kFolderType = VEK_FOURCC('f', 'o', 'l', 'd');

t_jmenu_sink s_sink;
bool s_hassink = false;

/* ---- records ---- */

void copy_record(const jenum_record &r, t_fourcc *type, char *name, short *path, t_atom_long *data)
{
    if (type)
        *type = r.type;
    // The caller's buffer must hold 512 bytes; a longer name is cut to fit.
    if (name)
        snprintf(name, 512, "%s", r.name->name);
    if (path)
        *path = r.path;
    if (data)
        *data = r.data;
}

/* ---- folder listing ---- */

struct entry {
    std::string name;
    t_fourcc type;
};

// A folder that cannot be opened gives an empty list. The folder is closed before the list is
// returned, so none stays open while fill descends into sub-folders.
std::vector<entry> read_folder(short path)
{
    std::vector<entry> entries;
    void *folder = path_openfolder(path);
    if (!folder)
        return entries;
    char name[VEK_FILENAME_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(folder, &type, name, PATH_FOLDER_PACKAGES_AS_FOLDERS))
        if (name[0] != '.')
            entries.push_back({name, type});
    path_closefolder(folder);
    // Case is ignored, so "apple" comes before "Banana".
    std::sort(entries.begin(), entries.end(),
              [](const entry &a, const entry &b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    return entries;
}

// The settings of one enumeration, passed down unchanged so that sub-folders follow the same
// flags, filter and table as the top folder.
struct listing {
    void *command;
    long flags;
    jmenu_enumfilter filter;
    // Empty means that no type is ruled out.
    std::vector<t_fourcc> types;
    t_jenumtable *table;
    std::string label;
};

// The type list is tested first, so the filter is not asked about a file of an unlisted type. A
// filter keeps a file by returning 0.
bool file_listed(const listing &l, const entry &e, short path)
{
    if (!l.types.empty() && !typelist_included(e.type, l.types.data(), (long)l.types.size()))
        return false;
    return !l.filter || l.filter(e.type, e.name.c_str(), path) == 0;
}

// Shapes the shown text alone; the record keeps the full file name. The suffix goes before the
// dots are added, because it must still be at the end: "one.vekpat" becomes "one", then "one...".
std::string item_text(const listing &l, const entry &e)
{
    char text[VEK_FILENAME_MAX + 4];
    snprintf(text, sizeof text, "%s", e.name.c_str());
    if (l.flags & JMENU_ENUM_NOSUFFIX) {
        /* a suffix its own type or one of the listed types is known by */
        std::vector<t_fourcc> known{e.type};
        known.insert(known.end(), l.types.begin(), l.types.end());
        fileformat_stripsuffix(text, known.data(), (long)known.size());
    }
    std::string out = text;
    if (l.flags & JMENU_ENUM_ELLIPSIS)
        out += "...";
    return out;
}

// Declared ahead because fill and add_folder call each other.
void fill(void *menu, short path, const listing &l);

void add_folder(void *menu, short path, const listing &l, const entry &e)
{
    // Folders skip the type list but not the filter: a nonzero answer for the folder type leaves
    // out the whole branch.
    if (l.filter && l.filter(kFolderType, e.name.c_str(), path) != 0)
        return;
    short sub = 0;
    if (path_getpath(path, e.name.c_str(), &sub) != 0)
        return;
    char id[VEK_PATH_MAX + 64];
    // The sub-folder's path id keeps folders of the same name apart: "sub" with label "tpl" and
    // path id 12 gives "enumeratepath_sub_tpl_12".
    snprintf(id, sizeof id, "enumeratepath_%s_%s_%d", e.name.c_str(), l.label.c_str(), sub);
    void *submenu = s_sink.newfoldermenu(gensym(id), gensym(e.name.c_str()));
    if (!submenu)
        return;
    // Filled before it is attached, so an empty sub-menu can be dropped. As inner folders are
    // settled first, a folder holding nothing but empty folders is dropped too.
    fill(submenu, sub, l);
    if (s_sink.itemcount(submenu) > 0)
        s_sink.addsubmenu(menu, submenu, l.command);
    else
        s_sink.freemenu(submenu);
}

void fill(void *menu, short path, const listing &l)
{
    for (const entry &e : read_folder(path)) {
        if (e.type == kFolderType) {
            if (l.flags & JMENU_ENUM_FOLDERS)
                add_folder(menu, path, l, e);
            continue;
        }
        if (!file_listed(l, e, path))
            continue;
        // The item is added first because its id is the key of the record.
        t_atom_long id = s_sink.addenum(menu, l.command, item_text(l, e).c_str());
        if (l.table)
            jenumtable_store(l.table, id, e.type, e.name.c_str(), path, 0);
    }
}

/* ---- watchers ---- */

struct t_pathwatcher {
    object ob;
    void *command;
    symbol *name; /* the command's name: a command freed since is not found */
    short path;
    t_atom_long data;
    object *watcher;
};

vekclass *s_watcherclass = nullptr;
std::map<void *, std::vector<t_pathwatcher *>> s_watchers;

// A change that arrives while updates are inhibited is dropped here, not kept for later.
void watcher_filechanged(t_pathwatcher *x, symbol *, short)
{
    if (!s_hassink || (s_sink.inhibited && s_sink.inhibited()))
        return;
    // With a name and a lookup, the stored pointer is merely compared with what the name finds
    // now, and a mismatch ends the matter. Lacking either, the stored pointer is used directly.
    void *now = x->name && s_sink.lookup ? s_sink.lookup(x->name) : x->command;
    if (now == x->command && s_sink.invalidate)
        s_sink.invalidate(x->command);
}

void watcher_free(t_pathwatcher *x)
{
    if (x->watcher)
        object_free(x->watcher);
}

void *watcher_new(void) { return object_alloc(s_watcherclass); }

void make_watcherclass()
{
    if (s_watcherclass)
        return;
    s_watcherclass = class_new("jmenu_pathwatcher", (method)watcher_new, (method)watcher_free,
                               sizeof(t_pathwatcher), nullptr, ATOM_CANT, 0);
    class_addmethod(s_watcherclass, (method)watcher_filechanged, "filechanged", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_watcherclass);
}

void unwatch_everything(void *)
{
    // Ends because jcommand_unwatchall erases the entry it is given, so begin() moves on.
    while (!s_watchers.empty())
        jcommand_unwatchall(s_watchers.begin()->first);
}

} // namespace

VEK_BEGIN_C

void jmenu_setsink(const t_jmenu_sink *sink)
{
    s_hassink = sink != nullptr;
    // The table is copied, so the caller's struct need not outlive the call.
    s_sink = sink ? *sink : t_jmenu_sink{};
}

// Points at the module's own copy, which the next jmenu_setsink overwrites; whoever wants to
// restore a sink must copy the struct.
const t_jmenu_sink *jmenu_getsink(void) { return s_hassink ? &s_sink : nullptr; }

t_jenumtable *jenumtable_new(void) { return new _jenumtable; }

void jenumtable_free(t_jenumtable *table) { delete table; }

// A second record under the same id replaces the first, and a null name is stored as the empty
// symbol.
void jenumtable_store(t_jenumtable *table, t_atom_long id, t_fourcc type, const char *name, short path, t_atom_long data)
{
    if (table)
        table->records[id] = {type, gensym(name ? name : ""), path, data};
}

long jmenu_enumerate_getfile(t_jenumtable *table, t_atom_long id, t_fourcc *type, char *name, short *path,
                             t_atom_long *data)
{
    if (!table)
        return -1;
    auto it = table->records.find(id);
    if (it == table->records.end())
        return -1;
    copy_record(it->second, type, name, path, data);
    return 0;
}

// Symbols are compared by pointer. If several folders hold a file of this name, the record with
// the lowest id is found, as the map is ordered by id.
long jmenu_enumerate_getfilebyname(t_jenumtable *table, symbol *name, t_fourcc *type, char *filename,
                                   short *path, t_atom_long *data)
{
    if (!table || !name)
        return -1;
    for (const auto &kv : table->records)
        if (kv.second.name == name) {
            copy_record(kv.second, type, filename, path, data);
            return 0;
        }
    return -1;
}

void jmenu_enumerate_path(void *menu, void *command, short path, long flags, jmenu_enumfilter filter,
                          long typelistkind, t_jenumtable *table, const char *label)
{
    if (!s_hassink)
        return;
    if (!(flags & JMENU_ENUM_APPEND))
        s_sink.clearcommands(menu, command);
    listing l{command, flags, filter, {}, table, label ? label : ""};
    // Kind 0 leaves the type list empty, so files are then chosen by the filter alone.
    if (typelistkind) {
        t_fourcc types[TYPELIST_MAX];
        short count = 0;
        typelist_make(types, typelistkind, &count);
        l.types.assign(types, types + count);
    }
    fill(menu, path, l);
}

// Calls back with 0, 1, 2 and so on until the callback returns 0. Old items are cleared before the
// first call, so an empty list still empties the menu.
void jmenu_enumerate_data(void *menu, void *command, jmenu_enumcallback callback, void *arg, t_jenumtable *table)
{
    if (!s_hassink || !callback)
        return;
    s_sink.clearcommands(menu, command);
    for (long i = 0;; ++i) {
        char name[512] = "";
        t_atom_long data = 0;
        if (!callback(i, arg, name, &data))
            break;
        t_atom_long id = s_sink.addenum(menu, command, name);
        // An item whose data is 0 gets no record, so the table lookups do not find it.
        if (table && data)
            jenumtable_store(table, id, 0, name, 0, data);
    }
}

// Does not look for an existing watcher: two calls for one folder make two.
// jcommand_iswatchingpath can be asked beforehand.
void jcommand_watchpath(void *command, short path, t_atom_long data)
{
    if (!command)
        return;
    make_watcherclass();
    auto *x = (t_pathwatcher *)object_new(VEK_SYM("nobox"), VEK_SYM("jmenu_pathwatcher"));
    if (!x)
        return;
    x->command = command;
    // Taken now, while the command is known to exist, for the check in watcher_filechanged.
    x->name = s_hassink && s_sink.commandname ? s_sink.commandname(command) : nullptr;
    x->path = path;
    x->data = data;
    x->watcher = filewatcher_new((object *)x, path, "");
    if (x->watcher)
        filewatcher_start(x->watcher);
    static bool installed = false;
    // The first watcher made installs the quit task, which then covers later ones as well.
    if (!installed)
        quittask_install((method)unwatch_everything, nullptr);
    installed = true;
    s_watchers[command].push_back(x);
}

long jcommand_iswatchingpath(void *command, short path)
{
    auto it = s_watchers.find(command);
    if (it == s_watchers.end())
        return 0;
    for (t_pathwatcher *w : it->second)
        if (w->path == path)
            return 1;
    return 0;
}

void jcommand_unwatchall(void *command)
{
    auto it = s_watchers.find(command);
    if (it == s_watchers.end())
        return;
    // The list leaves the map before its objects are freed, so s_watchers holds no dangling
    // pointers while object_free runs.
    std::vector<t_pathwatcher *> list = std::move(it->second);
    s_watchers.erase(it);
    for (t_pathwatcher *w : list)
        object_free(w);
}

VEK_END_C
