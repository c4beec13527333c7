/* Dependency lists and the collectives built from them.
 *
 * Invariant: an entry is added once per name (a name without its suffix
 * matches the entry of the file with it), and only its first addition
 * investigates it, so patchers that refer to each other are read once and
 * the walk ends. A collective is built whole: the top patcher, then the
 * bytes of every file the list found; a file that cannot be found or read
 * fails the build, so no collective is reported built that would miss a
 * dependency when it loads. */
#include "environment/packages/dependencylist.h"
#include "patcher/patcher_extensions.h"
#include "environment/filedialogs.h"
#include "environment/packages/packages.h"
#include "environment/projects/project.h"
#include "kernel/external.h"
#include "kernel/files/collective.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/fileops.h"
#include "kernel/files/fileusage.h"
#include "kernel/files/loader.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_dependencies.h"
#include "patcher/controller/jpatchercontroller.h"
#include "environment/db/vekdb.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Walks a patcher's boxes, subpatchers and reported files into a list of entries, then writes
// collectives, cache records and console dumps from it. Additions go through
// dependencylist_adddependency, except packages, and a newly added patcher or folder can send the
// walk back into that function. While it runs, x->source names whoever refers to the next file and
// x->foldermode tells whether a folder is being expanded, so each nested step restores what it
// changed. Consolidation follows the walk and frees entries that a listed folder already covers.
struct _dependency {
    object ob;
    symbol *name;
    t_atom_long type;
    t_atom_long flags;
    t_atom_long path;
    std::vector<symbol *> *sources;
    t_atom_ulong moddate, size;
    symbol *classname;
};

// The list owns its entries and their vector. Pointers handed out by dependencylist_getindex or
// dependencylist_getnamed stay usable only until the next refresh or consolidation, both of which
// can free entries.
struct _dependencylist {
    object ob;
    _jpatcher *top;
    // Null when the list was made without a patcher; the size function then answers 0 and
    // additions return null.
    std::vector<t_dependency *> *entries;
    // The referrer recorded for additions made right now. appendpatcher and evaluate_report set it
    // and put the old value back.
    symbol *source;
    // A depth counter, not a switch: investigating one folder can load patchers that lead to
    // another, and the mode must last until the outermost folder is done.
    long foldermode;
};

namespace {

const t_fourcc kFolder = VEK_FOURCC('f', 'o', 'l', 'd');
const t_fourcc kPackage = VEK_FOURCC('p', 'k', 'g', '@');
const t_fourcc kJSON = VEK_FOURCC('J', 'S', 'O', 'N');

// Null until the class is registered, so these also serve as the "already done" test in the init
// functions.
vekclass *s_listclass = nullptr, *s_entryclass = nullptr;

// Builds the file types selected by a set of flags into a fixed array, for the calls that take a
// types pointer and a count.
struct typelist {
    t_fourcc types[TYPELIST_MAX];
    short count = 0;
    explicit typelist(long flags) { typelist_make(types, flags, &count); }
};

/* ---- entries ---- */

void *dependency_new(symbol *name, t_fourcc type)
{
    t_dependency *d = (t_dependency *)object_alloc(s_entryclass);
    if (!d)
        return nullptr;
    d->name = name;
    d->type = type;
    // Held by pointer because the object comes from object_alloc, which runs no C++ constructor;
    // dependency_free deletes it.
    d->sources = new std::vector<symbol *>;
    return d;
}

void dependency_free(t_dependency *d) { delete d->sources; }

// The rest must equal a whole suffix, dot included. A type without a registered suffix is skipped
// and the others are still tried.
bool suffix_matches(const char *rest, const t_fourcc *types, long count)
{
    for (long i = 0; i < count; i++) {
        symbol *suffixes[FILEFORMAT_SUFFIXES_MAX] = {};
        long n = 0;
        if (fileformat_typetosuffix(types[i], suffixes, &n) != 0)
            continue;
        for (long k = 0; k < n && k < FILEFORMAT_SUFFIXES_MAX; k++)
            if (suffixes[k] && std::strcmp(rest, suffixes[k]->name) == 0)
                return true;
    }
    return false;
}

/* The entry's name is the key, or the key followed by a suffix of its types. */
bool findname(t_dependency *d, symbol *name, const t_fourcc *types, long count)
{
    // Symbols are unique per string, so comparing pointers compares names.
    if (d->name == name)
        return true;
    // With key "adder" (n = 5) an entry "adder.json" leaves ".json" to test against the suffixes.
    // It does not work the other way: key "adder.json" does not match an entry stored as "adder".
    size_t n = std::strlen(name->name);
    return std::strncmp(d->name->name, name->name, n) == 0 && d->name->name[n] == '.' &&
           suffix_matches(d->name->name + n, types, count);
}

// Keeps each referrer once, in the order first seen, and ignores a null or empty one.
void add_source(t_dependency *d, symbol *source)
{
    if (!source || !*source->name)
        return;
    for (symbol *s : *d->sources)
        if (s == source)
            return;
    d->sources->push_back(source);
}

/* ---- building ---- */

void appendpatcher(t_dependencylist *x, _jpatcher *p, symbol *source, long flags);

// Returns 0 for a patcher with no file path or one that cannot be resolved. Callers take 0 to mean
// "no file of its own".
short folder_of_patcher(_jpatcher *p)
{
    symbol *filepath = jpatcher_get_filepath(p);
    short path = 0;
    char file[VEK_FILENAME_MAX];
    if (!filepath || !*filepath->name || path_frompathname(filepath->name, &path, file) != 0)
        return 0;
    return path;
}

// Loads the file only to walk its boxes, then frees it. The entry's own name is passed on as the
// source, so what the walk finds is credited to this file.
void investigatepatcher(t_dependencylist *x, t_dependency *d)
{
    char name[VEK_PATH_MAX];
    snprintf(name, sizeof name, "%s", d->name->name);
    object *loaded = vekcore_get_interface()->primload(name, (short)d->path);
    if (!loaded)
        return;
    if (jpatcher_is_patcher(loaded))
        appendpatcher(x, (_jpatcher *)loaded, d->name, 0);
    object_free(loaded);
}

// Lists the files directly inside the folder; subfolders, applications and names starting with a
// dot are passed over, so it goes one level deep.
void investigatefolder(t_dependencylist *x, t_dependency *d)
{
    short folder = 0;
    if (nameinpath(d->name->name, &folder) != 0 || !folder)
        return;
    void *dir = path_openfolder(folder);
    if (!dir)
        return;
    // Names are collected and the folder closed before anything is added, because adding a patcher
    // loads it and may open further folders.
    std::vector<std::pair<std::string, t_fourcc>> files;
    t_fourcc type = 0;
    char name[VEK_FILENAME_MAX];
    while (path_foldernextfile(dir, &type, name, 0))
        if (name[0] != '.' && type != kFolder && type != VEK_FOURCC('A', 'P', 'P', 'L'))
            files.push_back({name, type});
    path_closefolder(dir);
    // Raised around the additions, so new entries, including those found inside the folder's
    // patchers, are marked as coming only from a folder.
    x->foldermode++;
    for (auto &[file, t] : files)
        dependencylist_adddependency(x, gensym(file.c_str()), folder, &t, 1, 0, d->name, nullptr, 0);
    x->foldermode--;
}

/* Evaluates a report with the list bound to "#CX". */
void evaluate_report(t_dependencylist *x, binbuf *report, symbol *source)
{
    symbol *CX = VEK_SYM("#CX");
    // Evaluations nest: an "addfile" message can load a patcher whose boxes report files too.
    // Saving the old binding and source lets the outer report carry on with its own list and
    // referrer.
    void *saved = CX->thing;
    symbol *oldsource = x->source;
    x->source = source;
    CX->thing = x;
    binbuf_eval(report, 0, nullptr, nullptr);
    CX->thing = saved;
    x->source = oldsource;
}

// Asks the object which files it uses and replays the answer as messages to the list. Files are
// credited to the class's file name when one is known, otherwise to the class name. The report is
// freed even when it is empty.
void appendbox_fileusage(t_dependencylist *x, object *o, object *box)
{
    binbuf *report = binbuf_new();
    long reported = 0;
    fileutils_fileusage(report, o, box, &reported);
    if (reported) {
        symbol *source = object_classname(o);
        char file[VEK_FILENAME_MAX] = "";
        if (nametab_filename(file, source) == 0 && *file)
            source = gensym(file);
        evaluate_report(x, report, source);
    }
    freeobject((object *)report);
}

// Goes through the patchers inside an object, whether loaded from a file or embedded.
void appendsubpatchers(t_dependencylist *x, object *o)
{
    typelist docs(41);
    long index = 0;
    while (void *sub = object_subpatcher(o, &index, nullptr)) {
        if (!jpatcher_is_patcher(sub))
            continue;
        _jpatcher *p = (_jpatcher *)sub;
        symbol *file = jpatcher_get_filename(p);
        short folder = folder_of_patcher(p);
        // A subpatcher with its own file becomes an entry, but investigation is off: it is already
        // in memory and is walked just below, so loading it again would be wasted work.
        if (file && *file->name && folder)
            dependencylist_adddependency(x, file, folder, docs.types, docs.count, 0, x->source, nullptr, 1);
        // An embedded subpatcher has no file name, so its contents are credited to the patcher
        // around it.
        appendpatcher(x, p, file && *file->name ? file : x->source, 0);
    }
}

// Called for each box by appendpatcher. It records the external behind the object, then the files
// the object reports, then any patchers inside it; a box without a valid object adds nothing.
long appendbox(void *context, void *item)
{
    t_dependencylist *x = (t_dependencylist *)context;
    object *o = (object *)jbox_getobject((_jbox *)item);
    if (!object_valid(o))
        return 0;
    symbol *classname = object_classname(o);
    if (classname_isexternal(classname)) {
        typelist externals(2);
        char file[VEK_FILENAME_MAX] = "";
        nametab_filename(file, classname);
        symbol *filename = *file ? gensym(file) : classname;
        // Path 0 makes dependencylist_adddependency search for the file. The class name is stored
        // only when it differs from the file name.
        dependencylist_adddependency(x, filename, 0, externals.types, externals.count, 0, x->source,
                                     filename != classname ? classname : nullptr, 0);
    }
    appendbox_fileusage(x, o, (object *)item);
    appendsubpatchers(x, o);
    return 0;
}

// Walks one patcher's boxes with x->source set to the best known referrer: the patcher's own file
// name if it has a folder, else the source passed in, else the current one.
void appendpatcher(t_dependencylist *x, _jpatcher *p, symbol *source, long flags)
{
    (void)flags;
    if (!jpatcher_is_box_namespace(p))
        return;
    short defaultpath = path_getdefault();
    symbol *use = source && *source->name ? source : x->source;
    if (short folder = folder_of_patcher(p)) {
        symbol *file = jpatcher_get_filename(p);
        if (file && *file->name)
            use = file;
        // Files named by the boxes are looked up from this patcher's folder first. The walk
        // recurses, so each level puts back the default folder it found; otherwise an outer
        // patcher would go on searching in an inner one's folder.
        path_setdefault(folder, 0);
    }
    symbol *saved = x->source;
    x->source = use;
    _jbox *stopped = nullptr;
    jpatcher_iterate(p, appendbox, x, 4, &stopped);
    x->source = saved;
    path_setdefault(defaultpath, 0);
}

// Freeing an entry also frees its list of sources. The vector itself stays for refilling.
void clear_entries(std::vector<t_dependency *> *entries)
{
    for (t_dependency *d : *entries)
        object_free(d);
    entries->clear();
}

/* ---- the typed report messages ---- */

long entry_flags(long reported) { return ((reported & 1) ? 4 : 0) | ((reported & 4) ? 64 : 0); }

// Handles "addfile" and, with path 0, the name-only messages. Reported flags are translated first:
// bit 1 becomes 4 and bit 4 becomes 64, so 5 gives 68 and 2 gives 0. An entry with 64 may later be
// dropped by dependencylist_consolidate.
void m_addfile(t_dependencylist *x, long flags, symbol *name, long path)
{
    typelist types(43);
    dependencylist_adddependency(x, name, (short)path, types.types, types.count, entry_flags(flags), x->source,
                                 nullptr, 0);
}

void m_addfilename(t_dependencylist *x, long flags, symbol *name) { m_addfile(x, flags, name, 0); }

// Splits the folder's path id into a name and a parent, since entries are stored that way. A
// folder whose name cannot be read is ignored.
void m_addfolder(t_dependencylist *x, long path, long flag)
{
    char name[VEK_FILENAME_MAX];
    short parent = 0;
    if (path_getname((short)path, name, &parent) != 0)
        return;
    t_fourcc type = kFolder;
    // 4128 is 4096 + 32. Bit 32 lets an enclosing folder's entry absorb this one; investigation is
    // off, so this call adds just the one entry.
    dependencylist_adddependency(x, gensym(name), parent, &type, 1, flag ? 4128 : 32, x->source, nullptr, 1);
}

void m_addpackage(t_dependencylist *x, symbol *name, symbol *source)
{
    dependencylist_addpackagedependency(x, name, source);
}

// Accepts "copyfolder" and "makefolder" from a report without adding an entry.
void m_ignore(t_dependencylist *) {}

// With a patcher the list is complete on return: walked, then consolidated. Without one it has no
// entries vector and refreshing does nothing.
void *dependencylist_make(void *patcher)
{
    t_dependencylist *x = (t_dependencylist *)object_alloc(s_listclass);
    if (!x)
        return nullptr;
    x->top = (_jpatcher *)patcher;
    x->source = gensym("");
    if (patcher) {
        x->entries = new std::vector<t_dependency *>;
        appendpatcher(x, x->top, gensym(""), 0);
        dependencylist_consolidate(x);
    }
    return x;
}

void dependencylist_free(t_dependencylist *x)
{
    if (!x->entries)
        return;
    clear_entries(x->entries);
    delete x->entries;
}

/* ---- the collective ---- */

symbol *patcher_entryname(_jpatcher *p)
{
    // The first non-empty of file name, name and title wins, so the result is never null. goes_in
    // relies on getting the same symbol that add_top used.
    for (symbol *s : {jpatcher_get_filename(p), jpatcher_get_name(p), jpatcher_get_title(p)})
        if (s && *s->name)
            return s;
    return gensym("patcher");
}

// Saves the patcher from memory rather than copying its file, so unsaved edits go into the
// collective. The handle is freed here whether or not the entry was added.
bool add_top(t_dependencylist *x, t_xpcoll *coll)
{
    t_handle h = nullptr;
    if (jpatcher_savetohandle(x->top, &h) != 0 || !h) {
        error("could not build a collective: the patcher could not be saved");
        return false;
    }
    t_xpcentry *e = xpcoll_addhandle(coll, h, patcher_entryname(x->top)->name, kJSON, 0, 0,
                                     XPCENTRY_FLAG_LOAD | XPCENTRY_FLAG_MAIN, (t_uint32)systime_seconds());
    sysmem_freehandle(h);
    return e != nullptr;
}

/* The bytes of one found file into the collective. */
bool add_file(t_dependency *d, t_xpcoll *coll)
{
    _filestruct *f = nullptr;
    // A path or type of 0 marks a file that was never located; it fails here before an open is
    // tried.
    if (!d->path || !d->type || path_opensysfile(d->name->name, (short)d->path, &f, PATH_READ_PERM) != 0) {
        error("could not build a collective: '%s' was not found", d->name->name);
        return false;
    }
    t_xpcentry *e = xpcoll_addfilehandle(coll, d->name->name, f, (t_fourcc)d->type, (t_uint32)d->moddate, 0);
    // Closed before the result is checked, so the file is released on failure too.
    sysfile_close(f);
    if (!e)
        error("could not build a collective: '%s' could not be added", d->name->name);
    return e != nullptr;
}

/* Files that go in: not packages, not folders (their files are entries of
 * their own), not the top patcher, not externals marked to stay out. */
bool goes_in(t_dependencylist *x, t_dependency *d, long filter)
{
    if ((d->flags & DEPENDENCY_FLAG_PACKAGE) || d->type == kFolder || d->type == kPackage)
        return false;
    // add_top has already written this one from memory.
    if (d->name == patcher_entryname(x->top))
        return false;
    return !dependencylist_isexcludedfromcollective(d, filter);
}

void post_entry(t_dependency *d)
{
    post("  name=%s\n", d->name->name);
    post("    type=%lld\n", (long long)d->type);
    std::string flags = "    flags=";
    if (d->flags & DEPENDENCY_FLAG_EXPLICIT)
        flags += "DEPENDENCY_FLAG_EXPLICIT";
    if (d->flags & DEPENDENCY_FLAG_FROMONLYFOLDER)
        flags += ", DEPENDENCY_FLAG_FROMONLYFOLDER";
    post("%s\n", flags.c_str());
    _datetime t;
    systime_secondstodate(d->moddate, &t);
    post("    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d\n", (int)t.year, (int)t.month, (int)t.day, (int)t.hour,
         (int)t.minute, (int)t.second);
    post("    diskfilesize=%ld\n", (long)d->size);
    std::string sources = "    sources=[";
    for (size_t i = 0; i < d->sources->size(); i++)
        sources += std::string((*d->sources)[i]->name) + (i + 1 < d->sources->size() ? ", " : "");
    post("%s]\n", sources.c_str());
}

/* ---- the patcher's cached list and its "dependency" message ---- */

long changed_fun(_jpatcher *p, void *)
{
    void *c = jpatcher_get_controller(p);
    return c && jpatchercontroller_topserialnumber((_jpatchercontroller *)c) != jpatcher_get_savedserial(p);
}

/* A patcher or any of its subpatchers holds unsaved changes. */
bool hierarchy_changed(_jpatcher *p)
{
    long result = 0;
    jpatcher_traverse(p, changed_fun, nullptr, &result);
    return result != 0;
}

// Gives an empty symbol for an unregistered type instead of null, so callers can read its name
// directly.
symbol *type_symbol(t_fourcc type)
{
    symbol *s = nullptr;
    fileformat_filetypetosym(type, &s);
    return s ? s : gensym("");
}

/* The record of one entry in "dependency_cache". */
_dictionary *cache_record(t_dependency *d, short savefolder)
{
    _dictionary *e = dictionary_new();
    dictionary_appendsym(e, VEK_SYM("name"), d->name);
    char native[VEK_PATH_MAX] = "", conformed[VEKDB_PATHNAME_MAX] = "", relative[VEK_PATH_MAX] = "";
    // Only entries with a negative path id get a "bootpath", and only when the name converts to a
    // conformed path; otherwise the record holds just name and type.
    if (d->path < 0 && path_toabsolutesystempath((short)d->path, d->name->name, native) == 0 &&
        vekdb_pathname_conform(native, conformed) && *conformed) {
        dictionary_appendstring(e, VEK_SYM("bootpath"), conformed);
        // The relative path is an extra next to "bootpath". It needs a save folder and is left out
        // for paths on the "Q31:/" volume.
        if (savefolder && std::strncmp(conformed, "Q31:/", 5) != 0 && std::strncmp(conformed, "q31:/", 5) != 0 &&
            path_torelativepath(savefolder, conformed, relative) == 0 && *relative)
            dictionary_appendstring(e, VEK_SYM("patcherrelativepath"), relative);
    }
    dictionary_appendsym(e, VEK_SYM("type"), type_symbol((t_fourcc)d->type));
    // Marks entries that were neither named explicitly nor found only through a folder.
    if (!(d->flags & (DEPENDENCY_FLAG_EXPLICIT | DEPENDENCY_FLAG_FROMONLYFOLDER)))
        dictionary_appendlong(e, VEK_SYM("implicit"), 1);
    return e;
}

using cache_table = std::map<std::string, _dictionary *>;

// Takes ownership of the record. On a duplicate name the later record replaces the earlier one,
// which is freed.
void table_put(cache_table &table, const std::string &key, _dictionary *e)
{
    auto [it, fresh] = table.emplace(key, e);
    if (!fresh) {
        object_free(it->second);
        it->second = e;
    }
}

// Prints the dependencies stored in the patcher itself, not the list found by walking it;
// "dumpall" prints that one.
void dump_explicit(_jpatcher *p)
{
    post("patcher dependencies:");
    for (long i = 0, n = jpatcher_getnumdependencies(p); i < n; i++) {
        symbol *name = nullptr;
        t_fourcc type = 0;
        if (jpatcher_getdependencyat(p, i, &name, &type) == 0)
            post("  %s (%s)", name->name, type_symbol(type)->name);
    }
}

// Edits go through the patcher's controller; without one nothing happens.
void controller_edit(_jpatcher *p, const char *edit, long argc, atom *argv)
{
    if (void *c = jpatcher_get_controller(p))
        object_method_typed(c, gensym(edit), argc, argv, nullptr);
}

// The first argument picks the action. Actions that need a further argument are silently ignored
// without it, as are unknown words.
void patcher_dependency(_jpatcher *p, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *sub = atom_getsym(argv);
    bool argument = argc > 1;
    if (sub == VEK_SYM("addfolder") && argument) {
        atom a[2] = {argv[1]};
        atom_setsym(a + 1, type_symbol(kFolder));
        controller_edit(p, "adddependency", 2, a);
    } else if (sub == VEK_SYM("remove") && argument) {
        atom a;
        // A name is turned into its index among the explicit dependencies; an argument that is not
        // a symbol is sent as -1. To remove by number there is "removeat".
        atom_setlong(&a, atom_gettype(argv + 1) == ATOM_SYM ? jpatcher_finddependency(p, atom_getsym(argv + 1), 0) : -1);
        controller_edit(p, "removedependency", 1, &a);
    } else if (sub == VEK_SYM("removeat") && argument) {
        controller_edit(p, "removedependency", 1, argv + 1);
    } else if (sub == VEK_SYM("dump")) {
        dump_explicit(p);
    } else if (sub == VEK_SYM("dumpall")) {
        dependencylist_dumpall(jpatcher_getdependencylist(p));
    } else if (sub == VEK_SYM("cleardependencylist")) {
        jpatcher_cleardependencylist(p);
    } else if (sub == VEK_SYM("build")) {
        char name[VEK_FILENAME_MAX];
        snprintf(name, sizeof name, "%s.vkf", patcher_entryname(p)->name);
        short path = 0;
        t_fourcc type = VEK_FOURCC('v', 'k', '@', 'c'), chosen = type;
        const t_fourcc types[] = {type, VEK_FOURCC('A', 'P', 'P', 'L')};
        dialog_setkey(VEK_FOURCC('c', 'b', 'l', 'd'));
        saveas_autoextension(1);
        saveas_setselectedtype(type);
        // Zero means the user confirmed; name and path then hold the choice. Any other result
        // builds nothing.
        if (saveasdialog_extended(name, &path, &chosen, types, 2) == 0)
            jpatcher_buildcollective(p, name, path);
    }
}

void patcher_updatedependencies(_jpatcher *p)
{
    void *editor = nullptr;
    // The stored editor may be gone already, so it is checked for validity before being messaged.
    if (object_obex_lookup(p, VEK_SYM("dependencies_editor"), &editor) == VEK_ERR_NONE && object_valid(editor))
        object_method(editor, VEK_SYM("updatedependencies"));
}

void patcher_hook(vekclass *c)
{
    class_addmethod(c, (method)patcher_dependency, "dependency", ATOM_GIMME, 0);
    class_addmethod(c, (method)patcher_updatedependencies, "updatedependencies", 0);
    class_addmethod(c, (method)jpatcher_getdependencylist, "getdependencylist", ATOM_CANT, 0);
}

// Also used for the symbol attribute: the type string tells how the field at the offset is read,
// so it must match the field's declaration.
void add_longattr(vekclass *c, const char *name, const char *type, long offset)
{
    class_addattr(c, attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

} // namespace

VEK_BEGIN_C

void dependency_initclass(void)
{
    if (s_entryclass)
        return;
    s_entryclass = class_new("dependency", (method)dependency_new, (method)dependency_free, sizeof(t_dependency),
                             nullptr, ATOM_CANT, 0);
    add_longattr(s_entryclass, "name", "symbol", offsetof(t_dependency, name));
    add_longattr(s_entryclass, "type", "long", offsetof(t_dependency, type));
    add_longattr(s_entryclass, "flags", "long", offsetof(t_dependency, flags));
    add_longattr(s_entryclass, "path", "long", offsetof(t_dependency, path));
    class_register(VEK_SYM("nobox"), s_entryclass);
}

// Registers both classes once; later calls return at the guard. The entry class comes first
// because dependency_new allocates from it.
void dependencylist_initclass(void)
{
    if (s_listclass)
        return;
    dependency_initclass();
    s_listclass = class_new("dependencylist", (method)dependencylist_make, (method)dependencylist_free,
                            sizeof(t_dependencylist), nullptr, ATOM_CANT, 0);
    // The argument types must stay in step with the C parameters of the handler, since these
    // messages arrive from evaluated reports.
    class_addmethod(s_listclass, (method)m_addfile, "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(s_listclass, (method)m_addfilename, "addfilename", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(s_listclass, (method)m_addfilename, "addpathname", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(s_listclass, (method)m_addfolder, "addfolder", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(s_listclass, (method)m_addpackage, "addpackage", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(s_listclass, (method)m_ignore, "copyfolder", ATOM_GIMME, 0);
    class_addmethod(s_listclass, (method)m_ignore, "makefolder", ATOM_GIMME, 0);
    class_addmethod(s_listclass, (method)dependencylist_buildcollective, "buildcollective", ATOM_CANT, 0);
    class_addmethod(s_listclass, (method)dependencylist_refresh, "refresh", ATOM_CANT, 0);
    class_addmethod(s_listclass, (method)dependencylist_getsize, "getsize", ATOM_CANT, 0);
    class_addmethod(s_listclass, (method)dependencylist_getindex, "getindex", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_listclass);
}

// Registers the classes on first use, so callers need no set-up step.
t_dependencylist *dependencylist_new(void *patcher)
{
    dependencylist_initclass();
    return (t_dependencylist *)object_new(VEK_SYM("nobox"), VEK_SYM("dependencylist"), patcher);
}

// Rebuilds the list from the patcher's current state. Existing entries are freed, so entry
// pointers held by callers become invalid.
void dependencylist_refresh(t_dependencylist *x)
{
    if (!x || !x->top)
        return;
    clear_entries(x->entries);
    appendpatcher(x, x->top, gensym(""), 0);
    dependencylist_consolidate(x);
}

long dependencylist_getsize(t_dependencylist *x) { return x && x->entries ? (long)x->entries->size() : 0; }

// Counts what the filter lets through, leaving out folders that have a path.
long dependencylist_getfilteredsize(t_dependencylist *x, long filter)
{
    long n = 0;
    for (long i = 0; i < dependencylist_getsize(x); i++) {
        t_dependency *d = (*x->entries)[i];
        if (!dependencylist_isexcludedfromcollective(d, filter) && !(d->type == kFolder && d->path))
            n++;
    }
    return n;
}

t_dependency *dependencylist_getindex(t_dependencylist *x, long index)
{
    return index >= 0 && index < dependencylist_getsize(x) ? (*x->entries)[index] : nullptr;
}

t_dependency *dependencylist_getnamed(t_dependencylist *x, symbol *name, const t_fourcc *types, long count)
{
    for (long i = 0; i < dependencylist_getsize(x); i++)
        if (findname((*x->entries)[i], name, types, count))
            return (*x->entries)[i];
    return nullptr;
}

// Finds or creates the entry for a name, then merges flags and source into it. An existing entry
// keeps its path, type and class name, and is not investigated again.
t_dependency *dependencylist_adddependency(t_dependencylist *x, symbol *name, short path, const t_fourcc *types,
                                           long count, long flags, symbol *source, symbol *classname,
                                           long no_investigate)
{
    if (!x || !x->entries || !name || !*name->name)
        return nullptr;
    t_dependency *d = dependencylist_getnamed(x, name, types, count);
    if (!d) {
        // A writable copy, because the lookup may change the name, for instance by completing its
        // suffix. The entry is stored under what the buffer holds afterwards.
        char found[VEK_PATH_MAX];
        snprintf(found, sizeof found, "%s", name->name);
        t_fourcc type = 0;
        bool folder = typelist_included(kFolder, types, count);
        // A folder is taken at its word, without a look at the disk. With a path only that folder
        // is checked, and without one the search path is used.
        if (folder) {
            type = kFolder;
        } else if (path) {
            t_fileinfo info = {};
            if (path_extendedfileinfo(found, path, &info, types, (short)count, 0) == 0)
                type = info.type;
        } else if (locatefile_extended(found, &path, &type, types, (short)count) != 0) {
            // A file that was not found still gets an entry, with path and type 0, so that dumps
            // show it and a collective build stops at it.
            path = 0;
            type = 0;
        }
        d = (t_dependency *)dependency_new(gensym(found), type);
        if (!d)
            return nullptr;
        d->path = path;
        d->flags = x->foldermode ? DEPENDENCY_FLAG_FROMONLYFOLDER : 0;
        d->classname = classname;
        if (type && !folder)
            path_getfiledatesandsize(found, path, nullptr, &d->moddate, nullptr, &d->size);
        // Must come before the investigation: a patcher that refers back to itself then finds this
        // entry instead of being loaded again without end.
        x->entries->push_back(d);
        if (!no_investigate && d->type == kFolder)
            investigatefolder(x, d);
        else if (!no_investigate && type && path) {
            symbol *kind = nullptr;
            // Only files recognised as patchers are opened; others are recorded without being
            // read.
            if (filekind_getname(found, path, &kind) == 0 && kind == VEK_SYM("patcher"))
                investigatepatcher(x, d);
        }
    }
    d->flags |= flags;
    // One addition outside a folder clears the mark for good. A file first found in a folder and
    // then used by a box ends up unmarked, and a later folder find does not mark it again.
    if (!x->foldermode)
        d->flags &= ~DEPENDENCY_FLAG_FROMONLYFOLDER;
    add_source(d, source);
    return d;
}

// Packages are recorded by name only, with no path and no look inside. One already listed is
// returned as it is.
t_dependency *dependencylist_addpackagedependency(t_dependencylist *x, symbol *name, symbol *source)
{
    if (!x || !x->entries)
        return nullptr;
    if (t_dependency *d = dependencylist_getnamed(x, name, &kPackage, 1))
        return d;
    t_dependency *d = (t_dependency *)dependency_new(name, kPackage);
    if (!d)
        return nullptr;
    d->flags = DEPENDENCY_FLAG_PACKAGE;
    add_source(d, source);
    x->entries->push_back(d);
    return d;
}

// Removes entries made redundant by a folder in the list. Covered entries are only marked while
// the loops run and freed in a second pass, because both loops go through the same vector.
void dependencylist_consolidate(t_dependencylist *x)
{
    if (!x || !x->entries)
        return;
    for (t_dependency *folder : *x->entries) {
        if (folder->type != kFolder)
            continue;
        short inside = 0;
        if (path_getpath((short)folder->path, folder->name->name, &inside) != 0)
            continue;
        for (t_dependency *d : *x->entries) {
            // Only entries carrying 32 or 64 can be absorbed. For a folder "media", a file in
            // "media/loops" with flag 64 is dropped, while the same file with only flag 4 stays.
            if (d == folder || !(d->flags & (32 | 64)) || (d->flags & DEPENDENCY_FLAG_COVERED))
                continue;
            short at = (short)d->path;
            // A file is judged by the folder it lies in, a folder by its own id, which has to be
            // derived from its parent and name.
            if (d->type == kFolder && path_getpath((short)d->path, d->name->name, &at) != 0)
                continue;
            if (at == inside || path_inpath(at, inside))
                d->flags |= DEPENDENCY_FLAG_COVERED;
        }
    }
    std::vector<t_dependency *> kept;
    for (t_dependency *d : *x->entries)
        if (d->flags & DEPENDENCY_FLAG_COVERED)
            object_free(d);
        else
            kept.push_back(d);
    x->entries->swap(kept);
}

// Filter bit 8 leaves out packages and bit 1 leaves out factory externals. An external whose class
// asks to stay out is excluded whatever the filter; other file types never are.
long dependencylist_isexcludedfromcollective(t_dependency *d, long filter)
{
    if ((filter & 8) && (d->flags & DEPENDENCY_FLAG_PACKAGE))
        return 1;
    typelist externals(2);
    if (!typelist_included((t_fourcc)d->type, externals.types, externals.count))
        return 0;
    symbol *yes = VEK_SYM("yes");
    if ((filter & 1) && classfilename_getproperty(d->name, VEK_SYM("q31factoryexternal")) == yes)
        return 1;
    return classfilename_getproperty(d->name, VEK_SYM("q31excludefromcollectives")) == yes;
}

// Writes the top patcher, then every file that goes in. It returns -1 at the first failure with
// earlier entries already added, so the caller must then abandon the write.
long dependencylist_buildcollective(t_dependencylist *x, t_xpcoll *coll, long flags)
{
    if (!x || !x->top || !coll || !add_top(x, coll))
        return -1;
    dependencylist_consolidate(x);
    for (long i = 0; i < dependencylist_getsize(x); i++) {
        t_dependency *d = (*x->entries)[i];
        if (goes_in(x, d, 1) && !add_file(d, coll))
            return -1;
    }
    // With bit 2 set, a collective that reports no low-priority entry gets one of 16 zero bytes.
    // The handle is static: it is made once and reused by later builds.
    if ((flags & 2) && !object_method(coll, VEK_SYM("haslowpriority"))) {
        static t_handle marker = nullptr;
        if (!marker && (marker = sysmem_newhandleclear(16)) == nullptr)
            return -1;
        cpost("adding the fake data thingie\n");
        if (!xpcoll_addhandle(coll, marker, "fff888aaakkkeee", VEK_FOURCC('b', 'J', 'A', 'M'), 0, 0,
                              XPCENTRY_FLAG_LOWPRIORITY, (t_uint32)systime_seconds()))
            return -1;
    }
    return 0;
}

void dependencylist_dumpall(t_dependencylist *x)
{
    post("dependencies: %d total\n", (int)dependencylist_getsize(x));
    for (long i = 0; i < dependencylist_getsize(x); i++)
        post_entry((*x->entries)[i]);
}

// Walks the patcher afresh instead of using the cached list, and frees that list at the end.
// Returns 0 on success.
long jpatcher_buildcollective(void *patcher, const char *name, short path)
{
    t_dependencylist *x = dependencylist_new(patcher);
    if (!x)
        return -1;
    t_xpcoll *coll = nullptr;
    long result = xpcoll_beginwrite(name, path, &coll);
    if (result == 0) {
        // xpcoll_endwrite runs after an abandoned write as well, and its result is what the caller
        // gets.
        if (dependencylist_buildcollective(x, coll, 0) != 0)
            xpcoll_abandonwrite(coll);
        result = xpcoll_endwrite(coll);
        xpcoll_free(coll);
    }
    object_free(x);
    if (result != 0)
        error("could not build collective %s", name ? name : "");
    return result;
}

// The list belongs to the patcher's cache, so callers must not free it. While the patcher or a
// subpatcher has unsaved changes, each call rebuilds the list and invalidates entries obtained
// before.
t_dependencylist *jpatcher_getdependencylist(void *patcher)
{
    _jpatcher *p = (_jpatcher *)patcher;
    if (!jpatcher_is_patcher(p))
        return nullptr;
    if (t_dependencylist *x = (t_dependencylist *)jpatcher_getdependencycache(p)) {
        if (hierarchy_changed(p))
            dependencylist_refresh(x);
        return x;
    }
    t_dependencylist *x = dependencylist_new(p);
    jpatcher_setdependencycache(p, (object *)x);
    return x;
}

// Stores a "dependency_cache" array in the dictionary. Only a top-level patcher is accepted; a
// subpatcher gets -1.
long jpatcher_doappenddependencycachetodictionary(void *patcher, _dictionary *d, long leave_out_externals)
{
    _jpatcher *p = (_jpatcher *)patcher;
    if (!jpatcher_is_patcher(p) || !d || jpatcher_get_parentpatcher(p))
        return -1;
    t_dependencylist *x = jpatcher_getdependencylist(p);
    typelist externals(2);
    cache_table table;
    for (long i = 0; i < dependencylist_getsize(x); i++) {
        t_dependency *e = (*x->entries)[i];
        // When externals are left out, an entry of unknown type is dropped too, unless it is
        // explicit. Entries without a path are never written.
        bool take = !leave_out_externals || (e->flags & DEPENDENCY_FLAG_EXPLICIT) ||
                    (e->type && !typelist_included((t_fourcc)e->type, externals.types, externals.count));
        if (take && e->path)
            table_put(table, e->name->name, cache_record(e, jpatcher_get_savefolder(p)));
    }
    // The callback cannot capture, so the table travels through the context pointer. These records
    // come second and replace any of the same name from the list.
    jpatcher_externals_foreach(p, [](const char *name, void *t) {
        _dictionary *e = dictionary_new();
        dictionary_appendsym(e, VEK_SYM("name"), gensym(name));
        dictionary_appendsym(e, VEK_SYM("type"), VEK_SYM("ELFX"));
        table_put(*(cache_table *)t, name, e);
    }, &table);
    std::vector<atom> records;
    // The map yields names in sorted order, so the array does not depend on the order of the walk.
    for (auto &[key, e] : table) {
        atom a;
        atom_setobj(&a, e);
        records.push_back(a);
    }
    _atomarray *array = (_atomarray *)atomarray_new((long)records.size(), records.data());
    // Hands the records to the array, which frees them along with itself.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, VEK_SYM("dependency_cache"), (object *)array);
    return 0;
}

// This and the next three accept null and answer with null or 0.
symbol *dependency_getname(t_dependency *d) { return d ? d->name : nullptr; }
t_fourcc dependency_gettype(t_dependency *d) { return d ? (t_fourcc)d->type : 0; }
long dependency_getflags(t_dependency *d) { return d ? (long)d->flags : 0; }
short dependency_getpath(t_dependency *d) { return d ? (short)d->path : 0; }

// With *count 0 an array is allocated, which the caller frees; otherwise *count is the room in the
// caller's array. With three sources, a count of 2 returns -1 and writes nothing, while 5 fills
// three places and sets the count to 3.
long dependency_getsources(t_dependency *d, long *count, symbol ***out)
{
    if (!d || !count || !out)
        return -1;
    long n = (long)d->sources->size();
    if (*count && *count < n)
        return -1;
    if (!*count)
        *out = n ? (symbol **)sysmem_newptr(n * (long)sizeof(symbol *)) : nullptr;
    for (long i = 0; i < n; i++)
        (*out)[i] = (*d->sources)[i];
    *count = n;
    return 0;
}

VEK_END_C

void dependencylist_register(void) { class_extend(&jpatcher_extensions, "environment/packages: patcher_hook", patcher_hook); }
