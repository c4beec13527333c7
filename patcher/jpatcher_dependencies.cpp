/* The explicit dependency records of a patcher and its cached dependency
 * list. Records come from documents: names are kept as read and only ever
 * handed on, never used to reach a file here. */
#include "patcher/jpatcher_dependencies.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "patcher/patcher_private.h"

#include <set>
#include <string>
#include <vector>

// Keeps a patcher's name-and-type records, moves them to and from its dictionary, gathers the file
// names of external classes and holds one cached list object. The record store is allocated by the
// first add and deleted by clear, so a null p_dependencies means no records, and lookups go
// through one bounds-checked accessor. Restoring sends entries to a valid project instead of
// storing them, and saving writes nothing while such a project is present. The cached list is
// separate from the records: changing one leaves the other alone.
struct jpatcher_deprecords {
    struct record {
        symbol *name;
        t_fourcc type;
    };
    std::vector<record> items;
};

namespace {

// The pointer leads into the vector, so it goes stale once a record is added or the records are
// cleared. Null for a bad index also serves callers as the end of the list.
jpatcher_deprecords::record *record_at(_jpatcher *x, long index)
{
    if (!patcher_is(x) || !x->p_dependencies || index < 0 || index >= (long)x->p_dependencies->items.size())
        return nullptr;
    return &x->p_dependencies->items[(size_t)index];
}

/* A project takes a record as a file or a folder it holds. */
void hand_to_project(object *project, symbol *name, t_fourcc type)
{
    if (type == VEK_FOURCC('f', 'o', 'l', 'd')) {
        short folder = 0;
        // A folder that is not found, or comes back as 0, is dropped without a message.
        if (nameinpath(name->name, &folder) == 0 && folder)
            object_method(project, VEK_SYM("addfolder"), (void *)(t_ptr_int)folder);
        return;
    }
    short folder = 0;
    char file[VEK_FILENAME_MAX];
    // The project takes file and folder apart, so a name that does not yield both is skipped.
    if (path_frompathname(name->name, &folder, file) != 0 || !folder || !*file)
        return;
    object_method(project, VEK_SYM("add"), gensym(file), (void *)(t_ptr_int)folder);
}

/* The class a box's object stands for: its own, or the client class it names. */
vekclass *external_class(object *o)
{
    vekclass *c = object_class(o);
    if (!(class_getflags(c) & 0x08000000L))
        return c;
    symbol *client = object_attr_getsym(o, VEK_SYM("clientclassname"));
    vekclass *named = client && *client->name ? class_findbyname(VEK_SYM("box"), client) : nullptr;
    // A client name that matches no class in the box namespace falls back to the object's own
    // class.
    return named ? named : c;
}

void collect_externals(_jpatcher *x, std::set<std::string> &seen, jpatcher_external_fn fn, void *context, int depth)
{
    // Nesting deeper than 256 levels is cut off. A patcher outside the box namespace ends its
    // whole branch, nested patchers included.
    if (depth > 256 || !jpatcher_is_box_namespace(x))
        return;
    symbol *yes = VEK_SYM("yes");
    for (long i = 0, n = (long)linklist_getsize(x->p_boxes); i < n; i++) {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        object *o = b ? (object *)jbox_getobject(b) : nullptr;
        if (!object_valid(o))
            continue;
        vekclass *c = external_class(o);
        if (class_getpath(c) != 0 && class_getproperty(c, VEK_SYM("q31factoryexternal")) != yes &&
            class_getproperty(c, VEK_SYM("q31excludefromcollectives")) != yes) {
            char file[VEK_PATH_MAX] = "";
            nametab_filename(file, class_nameget(c));
            // With no file name from the table, one is built from the class name: "foo" gives
            // "foo.vkl_x86_64".
            std::string name = *file ? file : std::string(class_nameget(c)->name) + ".vkl_x86_64";
            // The set is shared by the whole recursion, so a name met again in a subpatcher is not
            // reported twice. The text lives only for the call, so a callback that keeps it must
            // copy it.
            if (seen.insert(name).second)
                fn(name.c_str(), context);
        }
        long index = 0;
        for (void *sub; (sub = object_subpatcher(o, &index, nullptr));)
            if (patcher_is(sub) && sub != x)
                collect_externals((_jpatcher *)sub, seen, fn, context, depth + 1);
    }
}

} // namespace

VEK_BEGIN_C

void jpatcher_externals_foreach(_jpatcher *x, jpatcher_external_fn fn, void *context)
{
    std::set<std::string> seen;
    if (patcher_is(x) && fn)
        collect_externals(x, seen, fn, context, 0);
}

long jpatcher_finddependency(_jpatcher *x, symbol *name, t_fourcc type)
{
    // The loop ends when record_at returns null, which also covers a null store. Symbols are
    // compared by pointer.
    for (long i = 0; jpatcher_deprecords::record *r = record_at(x, i); i++)
        if (r->name == name && (type == 0 || type == r->type))
            return i;
    return -1;
}

long jpatcher_adddependency(_jpatcher *x, symbol *name, t_fourcc type)
{
    // Type 0 matches a held record of whatever type, but not the other way round: with "a" held as
    // type 0, adding "a" with a specific type makes a second record.
    if (!patcher_is(x) || !name || jpatcher_finddependency(x, name, type) >= 0)
        return -1;
    if (!x->p_dependencies)
        x->p_dependencies = new jpatcher_deprecords;
    x->p_dependencies->items.push_back({name, type});
    // An open editor is told after the record is in place, so it can read the new list.
    void *editor = nullptr;
    if (object_obex_lookup(x, VEK_SYM("dependencies_editor"), &editor) == VEK_ERR_NONE && object_valid(editor))
        object_method(editor, VEK_SYM("updatedependencies"));
    return 0;
}

long jpatcher_getnumdependencies(_jpatcher *x)
{
    return patcher_is(x) && x->p_dependencies ? (long)x->p_dependencies->items.size() : 0;
}

long jpatcher_getdependencyat(_jpatcher *x, long index, symbol **name, t_fourcc *type)
{
    jpatcher_deprecords::record *r = record_at(x, index);
    if (name)
        *name = r ? r->name : nullptr;
    if (type)
        *type = r ? r->type : 0;
    return r ? 0 : -1;
}

void jpatcher_cleardependencies(_jpatcher *x)
{
    if (!patcher_is(x))
        return;
    delete x->p_dependencies;
    x->p_dependencies = nullptr;
}

void jpatcher_savedependencies(_jpatcher *x, _dictionary *d)
{
    long n = jpatcher_getnumdependencies(x);
    // The count is 0 for an invalid patcher, so x is only dereferenced here once it is known to be
    // good.
    if (!d || n == 0 || object_valid(x->p_project))
        return;
    std::vector<atom> records((size_t)n);
    for (long i = 0; i < n; i++) {
        jpatcher_deprecords::record *r = record_at(x, i);
        _dictionary *e = dictionary_new();
        dictionary_appendsym(e, VEK_SYM("name"), r->name);
        symbol *type = nullptr;
        fileformat_filetypetosym(r->type, &type);
        dictionary_appendsym(e, VEK_SYM("type"), type ? type : gensym(""));
        atom_setobj(&records[(size_t)i], e);
    }
    _atomarray *array = (_atomarray *)atomarray_new(n, records.data());
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN); /* the document owns the records */
    dictionary_appendatomarray(d, VEK_SYM("dependencies"), (object *)array);
}

void jpatcher_restoredependencies(_jpatcher *x, _dictionary *d)
{
    if (!patcher_is(x))
        return;
    long n = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, VEK_SYM("dependencies"), &n, &av) != VEK_ERR_NONE) {
        // Only a missing entry clears. When the entry exists, its records join those already held,
        // and duplicates are refused by the add.
        jpatcher_cleardependencies(x);
        return;
    }
    object *project = object_valid(x->p_project) ? x->p_project : nullptr;
    for (long i = 0; i < n; i++) {
        if (!atomisdictionary(av + i))
            continue;
        _dictionary *e = (_dictionary *)atom_getobj(av + i);
        symbol *name = nullptr, *typename_ = nullptr;
        if (dictionary_getsym(e, VEK_SYM("name"), &name) != VEK_ERR_NONE || !name || !*name->name)
            continue;
        t_fourcc type = 0;
        if (dictionary_getsym(e, VEK_SYM("type"), &typename_) == VEK_ERR_NONE && typename_)
            fileformat_symtofiletype(typename_, &type);
        if (project)
            hand_to_project(project, name, type);
        else
            jpatcher_adddependency(x, name, type);
    }
    // One update follows all entries, rather than one for each.
    if (project)
        object_method(project, VEK_SYM("update"));
}

object *jpatcher_getdependencycache(_jpatcher *x) { return patcher_is(x) ? x->p_dependencylist : nullptr; }

void jpatcher_setdependencycache(_jpatcher *x, object *list)
{
    // Setting the list already held must return here, or it would be freed and then stored again.
    if (!patcher_is(x) || x->p_dependencylist == list)
        return;
    if (x->p_dependencylist)
        object_free(x->p_dependencylist);
    x->p_dependencylist = list;
}

void jpatcher_cleardependencylist(_jpatcher *x) { jpatcher_setdependencycache(x, nullptr); }

VEK_END_C
