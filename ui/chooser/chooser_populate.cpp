/* The chooser's population from a folder (with its subfolders down to
 * `depth`) or from the file database by collection or file kind, the
 * attributes that choose the source, and their enumerations. */
#include "ui/chooser/chooser.h"
#include "ui/chooser/chooser_internal.h"

#include "browser/collections/collection.h"
#include "browser/search/search.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <utility>

namespace {

// Set by chooser_populate_attrs. The refresh functions write their enumerations through this
// pointer and skip the write while it is null.
vekclass *s_class;
// The number of names each enumeration was last written with; a refresh that finds the same number
// again writes nothing.
long s_kindcount, s_collectioncount;

using Lock = std::lock_guard<std::mutex>;
const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');

// The filter's length decides the test: an empty filter passes any name, one character must begin
// the name, two or more may stand anywhere in it. With "a", alpha.wav passes and data.wav does
// not; with "at", data.wav passes. Case matters in both tests.
bool passes_filter(t_chooser *x, const char *name)
{
    const char *f = x->filtertext->name;
    if (!*f)
        return true;
    if (strlen(f) < 2)
        return name[0] == f[0];
    return strstr(name, f) != nullptr;
}

bool passes_types(t_chooser *x, const char *name, t_fourcc type)
{
    return x->types->count == 0 || filetypelist_file_matches(x->types, name, type, nullptr) != 0;
}

// Takes the lock for a single push, so a long folder walk does not keep other threads away from
// the list, though they may see it half filled. The caller must not hold the lock: the mutex is
// not recursive.
void add_item(t_chooser *x, const char *name, t_uint32 path)
{
    Lock l(*x->lock);
    x->items->push_back({name, path});
}

/* One population run: the real folders read so far, so a link loop reads each once. */
struct FolderRun {
    // Device and inode identify a folder whatever path text led to it, so a link back to a parent
    // is recognised.
    std::set<std::pair<dev_t, ino_t>> seen;
    // Once set, the calls still to come return 0 at their first test, so the depth error is posted
    // once per run.
    bool stopped = false;
};

// Adds the matching entries of one folder, then calls itself for the subfolders, and returns how
// many items both steps added. `text` and `path` name the same folder, and `level` is 0 for the
// prefix itself. A folder's own entries therefore come before those of its subfolders.
long populate_folder(t_chooser *x, const std::string &text, short path, long level, FolderRun &run)
{
    // `depth` is the deepest level still read: 0 reads the prefix alone, 1 also its direct
    // subfolders, whose own subfolders arrive here with level 2 and return.
    if (x->depth < level || run.stopped)
        return 0;
    // Reached when `depth` itself allows more than the limit, because the test above has already
    // let this level through.
    if (level > CHOOSER_DEPTH_MAX) {
        object_error(x, "folder depth past %d at %s", CHOOSER_DEPTH_MAX, text.c_str());
        run.stopped = true;
        return 0;
    }
    char native[VEK_PATH_MAX] = "";
    struct stat st {};
    const bool there = path && path_toabsolutesystempath(path, "", native) == 0 && stat(native, &st) == 0 &&
                       S_ISDIR(st.st_mode);
    // `there` is tested first so that the zeroed `st` of a failed stat never enters the set. The
    // insert reports false when the folder was already read.
    if (there && !run.seen.insert({st.st_dev, st.st_ino}).second) {
        object_error(x, "folder loop at %s", text.c_str());
        return 0;
    }
    void *folder = there ? path_openfolder(path) : nullptr;
    if (!folder) {
        object_error(x, "no folder");
        return 0;
    }
    const char sep = path_getseparator(text.c_str());
    long count = 0;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    std::vector<std::pair<std::string, bool>> entries;
    while (path_foldernextfile(folder, &type, name, 0)) {
        // This also keeps the walk out of dot folders, since the entry never reaches the list of
        // subfolders below.
        if (name[0] == '.' && !x->showdotfiles)
            continue;
        t_fourcc t = type;
        // The extra file lookup is made when a type list is set and the folder listing gave no
        // type; without a list, passes_types ignores the type.
        if (x->types->count && t == 0) {
            t_fileinfo info{};
            if (path_extendedfileinfo(name, path, &info, nullptr, 0, 0) == 0)
                t = info.type;
        }
        if (passes_types(x, name, t) && passes_filter(x, name)) {
            // The cast through unsigned short keeps a negative path from spreading its sign into
            // the upper bits: -2 is stored as 65534, not 4294967294.
            add_item(x, name, (t_uint32)(unsigned short)path);
            count++;
        }
        // Independent of the two filters above: a subfolder whose own name fails them is still
        // searched for names that pass.
        if (type == kFolder && x->depth != 0)
            entries.push_back({name, true});
    }
    // Closed before the recursion, so one folder is open at a time however deep the tree is.
    path_closefolder(folder);
    for (const auto &e : entries) {
        // The subfolder's text gets exactly one separator before and one after its name: "/a/" and
        // "/a" with entry "b" both give "/a/b/". A subfolder whose path comes back 0 is skipped
        // silently.
        std::string sub = text;
        if (!sub.empty() && sub.back() == sep)
            sub += e.first + sep;
        else
            sub += std::string(1, sep) + e.first + sep;
        if (const short subpath = path_new_from_folder(sub.c_str()))
            count += populate_folder(x, sub, subpath, level + 1, run);
    }
    return count;
}

// Builds a search query from the collection or, failing that, the file kind, replaces the items
// with the rows that pass the filters, and returns their number. The list is emptied before the
// search runs, so a failed search leaves it empty and returns 0.
long populate_database(t_chooser *x)
{
    std::string query;
    const char *key = nullptr;
    symbol *value = nullptr;
    if (*x->collection->name) {
        key = "collection";
        value = x->collection;
    } else if (*x->filekind->name) {
        key = "kind";
        value = x->filekind;
    }
    if (key) {
        query = std::string(key) + ":";
        // A value with a blank is quoted to stay one term: my kind gives kind:"my kind", audiofile
        // gives kind:audiofile.
        if (strchr(value->name, ' '))
            query += std::string("\"") + value->name + "\"";
        else
            query += value->name;
        if (x->factorycontent)
            query += " factory:true";
        if (query.size() > 2048)
            query.resize(2048);
    }
    {
        Lock l(*x->lock);
        x->items->clear();
    }
    long count = 0;
    _dictionary *result = key ? dictionary_new() : nullptr;
    object *rows = nullptr;
    if (result && unibrowser_search_dosearch(query.c_str(), result) == 0 &&
        dictionary_getatomarray(result, VEK_SYM("sqlresult"), &rows) == VEK_ERR_NONE && rows) {
        long n = 0;
        atom *av = nullptr;
        atomarray_getatoms((_atomarray *)rows, &n, &av);
        for (long i = 0; i < n; i++) {
            auto *row = (_dictionary *)atom_getobj(av + i);
            const char *filename = nullptr, *rowpath = nullptr, *type = nullptr;
            // A row that is no dictionary or lacks one of the three strings is passed over and not
            // counted.
            if (!row || object_classname(row) != VEK_SYM("dictionary") ||
                dictionary_getstring(row, VEK_SYM("_filename"), &filename) != VEK_ERR_NONE ||
                dictionary_getstring(row, VEK_SYM("_path"), &rowpath) != VEK_ERR_NONE ||
                dictionary_getstring(row, VEK_SYM("_type"), &type) != VEK_ERR_NONE || !filename)
                continue;
            if (filename[0] == '.' && !x->showdotfiles)
                continue;
            t_fourcc t = 0;
            fileformat_cstrtofiletype(type ? type : "", &t);
            if (passes_types(x, filename, t) && passes_filter(x, filename)) {
                // Folder 0 marks an item that is known by its text alone.
                add_item(x, filename, 0);
                count++;
            }
        }
    }
    if (result)
        object_free(result);
    return count;
}

void refresh_kinds()
{
    long n = 0;
    symbol **names = nullptr;
    filekind_getnames(&n, &names);
    if (n != s_kindcount && s_class) {
        std::vector<atom> av((size_t)n + 1);
        // A blank entry comes first, so the menu also offers no kind; hence the n + 1 atoms.
        atom_setsym(&av[0], VEK_SYM(""));
        for (long i = 0; i < n; i++)
            atom_setsym(&av[(size_t)i + 1], names[i]);
        class_attr_attr_setvalueof(s_class, VEK_SYM("filekind"), VEK_SYM("enumvals"), (long)av.size(), av.data());
        s_kindcount = n;
    }
    sysmem_freeptr(names);
}

// Rewrites the collection menu when the number of names changed. A failed call or an empty answer
// leaves the previous menu standing.
void refresh_collections()
{
    _atomarray *names = nullptr;
    if (collection_getallnames(&names, 5) != 0 || !names)
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(names, &n, &av);
    if (n > 0 && n != s_collectioncount && s_class) {
        // The blank entry is sorted along with the names.
        std::vector<symbol *> sorted{VEK_SYM("")};
        for (long i = 0; i < n; i++)
            sorted.push_back(atom_getsym(av + i));
        symbolarray_sort((long)sorted.size(), sorted.data());
        std::vector<atom> out(sorted.size());
        for (size_t i = 0; i < sorted.size(); i++)
            atom_setsym(&out[i], sorted[i]);
        class_attr_attr_setvalueof(s_class, VEK_SYM("collection"), VEK_SYM("enumvals"), (long)out.size(), out.data());
        s_collectioncount = n;
    }
    object_free(names);
}

// Never returns null: missing arguments give the empty symbol, so the setters can test the first
// character directly.
symbol *sym_arg(long ac, atom *av) { return ac > 0 && av && atom_getsym(av) ? atom_getsym(av) : VEK_SYM(""); }

// Both fields change together, since populate_folder takes its text from one and its folder from
// the other. The caller decides whether to repopulate.
void clear_prefix(t_chooser *x)
{
    x->prefix = VEK_SYM("");
    x->prefixpath = 0;
}

t_vek_err set_autopopulate(t_chooser *x, void *, long ac, atom *av)
{
    const char on = ac > 0 && av && atom_getlong(av) != 0;
    const bool was = x->autopopulate;
    // Stored before the call, because chooser_populate returns at once while the flag is 0.
    x->autopopulate = on;
    if (on && !was)
        chooser_populate(x);
    return VEK_ERR_NONE;
}

// Resolves the argument to a folder and stores its text with a closing separator, so
// "/sounds/drums" becomes "/sounds/drums/". An empty argument clears the prefix and leaves the
// items as they are.
t_vek_err set_prefix(t_chooser *x, void *, long ac, atom *av)
{
    clear_prefix(x);
    symbol *s = sym_arg(ac, av);
    if (!*s->name)
        return VEK_ERR_NONE;
    // The lookup gets a writable copy, because a symbol's text is shared by all its users. strncpy
    // does not end a text that fills the buffer, so the last byte is set by hand.
    char name[VEK_PATH_MAX];
    strncpy(name, s->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    short found = 0;
    t_fourcc outtype = 0, fold = kFolder;
    std::string text = s->name;
    if (locatefile_extended(name, &found, &outtype, &fold, 1) == 0) {
        char full[VEK_PATH_MAX] = "";
        if (path_topathname(found, name, full) == 0)
            text = full;
    }
    const short path = path_new_from_folder(text.c_str());
    const char sep = path_getseparator(text.c_str());
    if (path && !text.empty() && text.back() != sep)
        text += sep;
    // The text is kept even when no folder was found; prefixpath then stays 0, and neither the
    // collection nor the items change.
    x->prefix = gensym(text.c_str());
    if (!path)
        return VEK_ERR_NONE;
    x->prefixpath = path;
    // The file kind is left alone, and while one is set chooser_populate goes on reading the
    // database.
    x->collection = VEK_SYM("");
    chooser_populate(x);
    return VEK_ERR_NONE;
}

t_vek_err set_collection(t_chooser *x, void *, long ac, atom *av)
{
    std::string text;
    if (ac > 0 && av) {
        char *t = nullptr;
        long size = 0;
        // Joins all atoms into one text, so a name of several words such as My Sounds becomes a
        // single symbol. The text is allocated for the caller and freed once copied.
        atom_gettext(ac, av, &size, &t, ATOM_GETTEXT_NOQUOTE);
        text = t ? t : "";
        sysmem_freeptr(t);
    }
    symbol *s = gensym(text.c_str());
    // Symbols are unique per text, so comparing pointers compares names.
    if (s == x->collection)
        return VEK_ERR_NONE;
    if (x->prefixpath)
        clear_prefix(x);
    // Just a non-empty collection displaces the file kind. The field is written directly here, so
    // the attribute is touched to announce the change.
    if (*x->filekind->name && *s->name) {
        x->filekind = VEK_SYM("");
        object_attr_touch(x, VEK_SYM("filekind"));
    }
    x->collection = s;
    chooser_populate(x);
    return VEK_ERR_NONE;
}

// Reading the attribute is what brings the collection menu up to date.
t_vek_err get_collection(t_chooser *x, void *, long *ac, atom **av)
{
    refresh_collections();
    return atom_answer_sym(ac, av, x->collection);
}

t_vek_err set_filekind(t_chooser *x, void *, long ac, atom *av)
{
    refresh_kinds();
    // Cleared first, so an empty argument ends here without a new population and with the items
    // unchanged.
    x->filekind = VEK_SYM("");
    symbol *s = sym_arg(ac, av);
    if (!*s->name)
        return VEK_ERR_NONE;
    x->filekind = s;
    if (*x->collection->name) {
        x->collection = VEK_SYM("");
        object_attr_touch(x, VEK_SYM("collection"));
    }
    if (x->prefixpath)
        clear_prefix(x);
    chooser_populate(x);
    return VEK_ERR_NONE;
}

t_vek_err set_types(t_chooser *x, void *, long ac, atom *av)
{
    filetypelist_addtypes(x->types, ac, av, 1);
    chooser_populate(x);
    return VEK_ERR_NONE;
}

t_vek_err get_types(t_chooser *x, void *, long *ac, atom **av)
{
    const long n = (long)x->types->count;
    // With no types set, the answer is one empty symbol rather than an empty list.
    if (n == 0)
        return atom_answer_sym(ac, av, VEK_SYM(""));
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    *ac = filetypelist_gettypes(x->types, n, *av);
    return VEK_ERR_NONE;
}

t_vek_err set_depth(t_chooser *x, void *, long ac, atom *av)
{
    if (ac <= 0 || !av)
        return VEK_ERR_NONE;
    const t_atom_long v = atom_getlong(av);
    // Negative depths are ignored, and an unchanged one does not start another run.
    if (v >= 0 && v != x->depth) {
        x->depth = (long)v;
        chooser_populate(x);
    }
    return VEK_ERR_NONE;
}

// One setter for the char flags: `Offset` is the flag's byte offset in t_chooser, which gives each
// flag a function of its own. The value is reduced to 0 or 1, and a population runs just when it
// changes.
template <size_t Offset> t_vek_err set_flag(t_chooser *x, void *, long ac, atom *av)
{
    char &field = *((char *)x + Offset);
    const char on = ac > 0 && av && atom_getlong(av) != 0;
    if (on != field) {
        field = on;
        chooser_populate(x);
    }
    return VEK_ERR_NONE;
}

t_vek_err set_filtertext(t_chooser *x, void *, long ac, atom *av)
{
    symbol *s = sym_arg(ac, av);
    if (s != x->filtertext) {
        x->filtertext = s;
        chooser_populate(x);
    }
    return VEK_ERR_NONE;
}

} // namespace

// Chooses the source, refills the list, queues the rebuild and sends "populate" with the count
// from the dump outlet. A set collection or file kind selects the database, otherwise the prefix
// folder is walked. Without a prefix folder the list is emptied and nothing is sent; a folder that
// cannot be opened still reports 0.
void chooser_populate(t_chooser *x)
{
    if (!x->autopopulate)
        return;
    long count;
    if (!*x->collection->name && !*x->filekind->name) {
        {
            // The braces release the lock before populate_folder runs, since add_item takes the
            // same mutex and would otherwise deadlock.
            Lock l(*x->lock);
            x->items->clear();
        }
        // Queued here as well, so the view also empties when there is no folder to read.
        chooser_rebuild(x);
        if (!x->prefixpath)
            return;
        FolderRun run;
        count = populate_folder(x, x->prefix->name, x->prefixpath, 0, run);
    } else {
        count = populate_database(x);
    }
    chooser_rebuild(x);
    atom a;
    atom_setlong(&a, count);
    outlet_anything((outlet *)x->outlets[CHOOSER_OUT_DUMP], VEK_SYM("populate"), 1, &a);
}

void chooser_populate_attrs(vekclass *c)
{
    s_class = c;
    chooser_attr(c, "autopopulate", "char", offsetof(t_chooser, autopopulate), (method)set_autopopulate, "Files",
                 " Auto-Populate", "onoff");
    chooser_attr(c, "prefix", "symbol", offsetof(t_chooser, prefix), (method)set_prefix, "Files", "Prefix or Folder",
                 "filefolder");
    chooser_attr(c, "collection", "symbol", offsetof(t_chooser, collection), (method)set_collection, "Files",
                 "Collection Name", "enum", (method)get_collection);
    // Offset 0 because the types live in the list behind x->types; the setter and getter do all
    // the access.
    chooser_attr(c, "types", "atom", 0, (method)set_types, "Files", "File Types", "text_large", (method)get_types);
    chooser_attr(c, "filekind", "symbol", offsetof(t_chooser, filekind), (method)set_filekind, "Files", "File Kind",
                 "enum");
    chooser_attr(c, "depth", "long", offsetof(t_chooser, depth), (method)set_depth, "Files", "Folder Depth", "");
    chooser_attr(c, "showdotfiles", "char", offsetof(t_chooser, showdotfiles),
                 (method)set_flag<offsetof(t_chooser, showdotfiles)>, "Files", "Show Dot Files", "onoff");
    chooser_attr(c, "factorycontent", "char", offsetof(t_chooser, factorycontent),
                 (method)set_flag<offsetof(t_chooser, factorycontent)>, "Files", "Include Factory Content", "onoff");
    chooser_attr(c, "filtertext", "symbol", offsetof(t_chooser, filtertext), (method)set_filtertext, "Files",
                 "Filter Text", "text_onesymbol");
}
