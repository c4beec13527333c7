/* File kinds (nobox class "filekind"): the user-facing family of a file,
 * found by the suffix/type pair the format registry gives it and refined by
 * the folder it lies in.
 *
 * A pair maps to the first kind that registered it and keeps that mapping;
 * later kinds registering the same pair still list it among their own file
 * types. The kind-by-name table owns the kinds; the kind-by-pair table and
 * the children lists only refer to them, and both tables live until quit. */
#include "kernel/files/files_internal.h"
#include "kernel/files/loading_internal.h"
#include "kernel/once.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// One kind, made by filekind_new and owned by s_byname. Names are interned symbols, so the code
// compares them by pointer. pairs keeps every pair stored for this kind, including those that
// s_bypair maps to another kind, so a kind's file types can't be read back from s_bypair alone.
struct filekind {
    object ob;
    symbol *name;
    filekind *parent;
    char showextension;
    symbol *definedfoldername;
    _linklist *children;                                   /* references */
    std::vector<std::pair<symbol *, symbol *>> *pairs;     /* {suffix, type} */
    symbol *iconfile;
};

vekclass *s_class;
_hashtab *s_byname;   /* name -> kind, owned */
_hashtab *s_bypair;   /* "suff_%s/type_%s" -> kind, not owned */


// Also false before the class is registered, since s_class is then null. filekind_suffixstore
// relies on this before it casts an object it was handed.
bool is_kind(void *o) { return s_class && o && object_valid(o) && object_class(o) == s_class; }

/* The pair key: the lower-cased suffix and the type's four characters. */
symbol *pair_key(const char *suffix, symbol *type)
{
    char code[5] = "";
    // A null or empty type leaves code as "", so suffix "WAV" without a type gives
    // "suff_wav/type_". Storing and looking up both build the key here, which keeps the spellings
    // the same.
    if (type && *type->name) {
        t_fourcc t = 0;
        fileformat_symtofiletype(type, &t);
        fileformat_typetostring(t, code);
    }
    std::string key = "suff_" + lower_copy(suffix) + "/type_" + code;
    return gensym(key.c_str());
}

filekind *kind_for_pair(symbol *key)
{
    void *v = nullptr;
    // A table that doesn't exist yet, or is gone after shutdown, reads as no match.
    return s_bypair && hashtab_lookup(s_bypair, key, &v) == VEK_ERR_NONE ? (filekind *)v : nullptr;
}

t_vek_err get_parent(filekind *x, void *, long *ac, atom **av)
{
    return atom_answer_sym(ac, av, x->parent ? x->parent->name : VEK_SYM(""));
}

t_vek_err get_definedpath(filekind *x, void *, long *ac, atom **av)
{
    short path = 0;
    if (x->definedfoldername && *x->definedfoldername->name &&
        path_sysnameinpath(x->definedfoldername->name, &path) != 0)
        path = 0;
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, path);
    return VEK_ERR_NONE;
}

t_vek_err set_iconfile(filekind *x, void *, long ac, atom *av)
{
    if (ac > 0 && av && atom_gettype(av) == ATOM_SYM)
        x->iconfile = atom_getsym(av);
    return VEK_ERR_NONE;
}

void kind_free(filekind *x)
{
    delete x->pairs;
    x->pairs = nullptr;
    // Chucking drops the list without freeing the kinds in it, which belong to s_byname.
    if (x->children)
        linklist_chuck(x->children);
    x->children = nullptr;
}

void make_tables()
{
    // Each table is made only when its pointer is null, so a repeated call keeps the entries and a
    // call after filekind_shutdown starts with empty tables.
    if (!s_byname) {
        s_byname = hashtab_new(0);
        hashtab_readonly(s_byname, 1);
    }
    if (!s_bypair) {
        s_bypair = hashtab_new(0);
        // The values are marked as plain data: freeing this table must leave the kinds to
        // s_byname, or they would be freed twice.
        hashtab_flags(s_bypair, HASHTAB_FLAG_DATA);
        hashtab_readonly(s_bypair, 1);
    }
}

/* The innermost folder names of a path id, at most four. */
std::vector<std::string> folder_names(short path)
{
    std::vector<std::string> names;
    char full[VEK_PATH_MAX];
    if (path_topathname(path, "", full) != 0)
        return names;
    std::string text = full;
    // Works from the end of the text: "Disk:/media/loops/" loses its trailing slash and gives
    // "loops", then "media", then, with the colon stripped, "Disk". Empty names are never added.
    while (!text.empty() && names.size() < 4) {
        while (!text.empty() && std::strchr("/:\\", text.back()))
            text.pop_back();
        size_t cut = text.find_last_of("/:\\");
        std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
        if (!last.empty())
            names.push_back(last);
        text = cut == std::string::npos ? std::string() : text.substr(0, cut);
    }
    return names;
}

filekind *child_for_folders(filekind *kind, short path)
{
    // Innermost folder first, so for a file in media/loops a child for "loops" wins over one for
    // "media", whatever their order in the list. Only direct children are looked at, and the match
    // is case-sensitive because it compares symbols. Without a match the kind itself is the
    // answer.
    for (const std::string &folder : folder_names(path)) {
        symbol *name = gensym(folder.c_str());
        for (long i = 0; i < linklist_getsize(kind->children); i++) {
            filekind *child = (filekind *)linklist_getindex(kind->children, i);
            if (child && child->definedfoldername == name)
                return child;
        }
    }
    return kind;
}

long read_flag(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        return atom_getlong(a) != 0;
    case ATOM_FLOAT:
        // Truncated before the test, so 0.5 reads as off and 1.5 as on.
        return (t_atom_long)atom_getfloat(a) != 0;
    case ATOM_SYM: {
        const char *text = atom_getsym(a)->name;
        char *end = nullptr;
        long v = std::strtol(text, &end, 10);
        // The whole text must be a number: "1" is on, while "12x" and "" warn and read as off.
        if (!*text || (end && *end)) {
            warn("%s: bad number", text);
            return 0;
        }
        return v != 0;
    }
    default:
        return 0;
    }
}

/* The first value stored under a key, or null. */
const atom *first_value(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    return dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE && n > 0 ? av : nullptr;
}

} // namespace

object *filekind_find(symbol *name)
{
    void *v = nullptr;
    return name && s_byname && hashtab_lookup(s_byname, name, &v) == VEK_ERR_NONE ? (object *)v : nullptr;
}

VEK_BEGIN_C

void filekind_initclass(void)
{
    // Registration happens once, but make_tables runs at each call, which brings the tables back
    // after a shutdown. The functions that create kinds call this first; the lookups don't, and
    // cope with null tables instead.
    vek_once([] {
        vekclass *c = class_new("filekind", (method)filekind_new, (method)kind_free, sizeof(filekind), nullptr,
                                ATOM_SYM, 0);
        symbol *sym = VEK_SYM("symbol");
        class_addattr(c, attribute_new("parent", sym, ATTR_READONLY, (method)get_parent, nullptr));
        class_addattr(c, attr_offset_new("name", sym, 0, nullptr, nullptr, offsetof(filekind, name)));
        class_addattr(c, attr_offset_new("showextension", VEK_SYM("char"), 0, nullptr, nullptr,
                                         offsetof(filekind, showextension)));
        class_addattr(c, attribute_new("definedpath", VEK_SYM("long"), ATTR_READONLY, (method)get_definedpath, nullptr));
        class_addattr(c, attr_offset_new("definedfoldername", sym, 0, nullptr, nullptr,
                                         offsetof(filekind, definedfoldername)));
        class_addattr(c, attr_offset_new("iconfile", sym, 771, nullptr, (method)set_iconfile,
                                         offsetof(filekind, iconfile)));
        class_register(VEK_SYM("nobox"), c);
        s_class = c;
        quittask_install((method)filekind_shutdown, nullptr);
    });
    make_tables();
}

object *filekind_new(symbol *name)
{
    filekind_initclass();
    if (!name)
        return nullptr;
    filekind *x = (filekind *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->definedfoldername = VEK_SYM("");
    x->children = linklist_new();
    linklist_flags(x->children, LINKLIST_FLAG_REFERENCE);
    x->pairs = new std::vector<std::pair<symbol *, symbol *>>;
    // Default icon name: kind "audio" gets "audio_icon.png" until the iconfile attribute replaces
    // it.
    x->iconfile = gensym((std::string(name->name) + "_icon.png").c_str());
    // From here the table owns the kind; callers hold a borrowed pointer and must not free it.
    hashtab_store(s_byname, name, x);
    return (object *)x;
}

void filekind_add(symbol *kind, symbol *suffix, symbol *type)
{
    if (!kind || !suffix)
        return;
    filekind_initclass();
    symbol *key = pair_key(suffix->name, type);
    // Tested before the pair is stored, because the first kind to bring a pair gets the mapping.
    // If "audio" and then "loop" add the same suffix and type, s_bypair keeps "audio" while both
    // kinds list the pair.
    bool mapped = kind_for_pair(key) != nullptr;
    object *k = filekind_find(kind);
    if (!k)
        k = filekind_new(kind);
    filekind_suffixstore(suffix, type, k, !mapped);
}

void filekind_suffixstore(symbol *suffix, symbol *type, object *kind, long map)
{
    if (!is_kind(kind) || !suffix)
        return;
    filekind *x = (filekind *)kind;
    if (map)
        hashtab_storeflags(s_bypair, pair_key(suffix->name, type), x, HASHTAB_FLAG_DATA);
    x->pairs->emplace_back(suffix, type ? type : VEK_SYM(""));
}

void filekind_define(long argc, const atom *argv)
{
    filekind_initclass();
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || atom_getsym(argv) == VEK_SYM(""))
        return;
    _dictionary *d = dictionary_new();
    // The count is passed as a short, so it is capped at 32767 before the cast; a larger one could
    // turn negative.
    attr_args_dictionary(d, (short)std::min<long>(argc, 32767), argv);
    symbol *name = atom_getsym(argv);
    filekind *x = (filekind *)filekind_find(name);
    if (!x)
        x = (filekind *)filekind_new(name);
    if (const atom *p = first_value(d, "parent")) {
        // An unknown parent name leaves the present parent alone, so parents have to be defined
        // before their children.
        filekind *parent = atom_gettype(p) == ATOM_SYM ? (filekind *)filekind_find(atom_getsym(p)) : nullptr;
        if (parent && x) {
            // The old parent must drop the kind first, or its files could still be refined to it.
            // The index test below keeps a repeated definition from listing the kind twice.
            if (x->parent && x->parent != parent)
                linklist_chuckobject(x->parent->children, x);
            if (linklist_objptr2index(parent->children, x) < 0)
                linklist_append(parent->children, x);
            x->parent = parent;
        }
    }
    if (const atom *s = first_value(d, "showextension"))
        if (x)
            x->showextension = (char)read_flag(s);
    if (const atom *f = first_value(d, "folder"))
        if (x && atom_gettype(f) == ATOM_SYM)
            x->definedfoldername = atom_getsym(f);
    object_free(d);
}

void filekind_dump(void)
{
    post("current kind mappings:");
    long n = 0;
    symbol **keys = nullptr;
    if (s_bypair)
        hashtab_getkeys(s_bypair, &n, &keys);
    for (long i = 0; i < n; i++)
        if (filekind *k = kind_for_pair(keys[i]))
            post(" %s -> %s", keys[i]->name, k->name->name);
    sysmem_freeptr(keys);
}

long filekind_gettypeandsuffix(const char *name, short path, symbol **type, symbol **suffix)
{
    t_fourcc code = 0;
    // Without a type from the file, text stays "" and the type becomes the empty symbol. Both
    // outputs come from gensym, which is why filekind_getobj can read suffix->name untested.
    bool typed = fileformat_filetype_foldertest(name, path, &code, nullptr, 0, 1, 1) != 0;
    char text[5] = "";
    if (typed)
        fileformat_typetostring(code, text);
    char sfx[FILEFORMAT_SUFFIX_MAX];
    fileformat_typesuffix(name, sfx, &code, 1);
    std::string s = *sfx ? std::string(sfx) : fileformat_suffix_string(name);
    if (type)
        *type = gensym(text);
    if (suffix)
        *suffix = gensym(lower_copy(s.c_str()).c_str());
    return 0;
}

long filekind_getobj(const char *name, short path, object **out)
{
    if (!name)
        return -1;
    symbol *type = nullptr, *suffix = nullptr;
    filekind_gettypeandsuffix(name, path, &type, &suffix);
    filekind *kind = kind_for_pair(pair_key(suffix->name, type));
    if (!kind)
        return -1;
    if (linklist_getsize(kind->children) > 0 && path != -1)
        kind = child_for_folders(kind, path);
    if (out)
        *out = (object *)kind;
    return 0;
}

long filekind_getname(const char *name, short path, symbol **out)
{
    object *kind = nullptr;
    if (filekind_getobj(name, path, &kind) == 0) {
        if (out)
            *out = ((filekind *)kind)->name;
        return 0;
    }
    // The result is still -1, though out is filled: the caller gets a usable word and can tell
    // that no kind was found.
    if (out)
        *out = name && path_namesfolder(path, name, 0) ? VEK_SYM("folder") : VEK_SYM("file");
    return -1;
}

long filekind_getname_fromfilename(const char *name, t_fourcc type, symbol **out)
{
    if (!out)
        return -1;
    *out = VEK_SYM("file");
    // The suffix in the name decides; type counts only if that suffix yields no code, and then
    // supplies its own first suffix for the pair. The failures differ in out: "file" when no pair
    // could be formed, "" when the pair has no kind.
    std::string sfx = fileformat_suffix_string(name);
    t_fourcc code = sfx.empty() ? 0 : fileformat_suffixtotype(gensym(sfx.c_str()));
    if (!code) {
        if (!type)
            return -1;
        symbol *first = fileformat_typetofirstsuffix(type, nullptr);
        if (!first || !*first->name)
            return -1;
        sfx = first->name;
        code = type;
    }
    *out = VEK_SYM("");
    filekind *kind = kind_for_pair(pair_key(sfx.c_str(), fileformat_filetypetosym(code, nullptr)));
    if (!kind)
        return -1;
    *out = kind->name;
    return 0;
}

long filekind_getfiletypes(symbol *kind, long *count, t_fourcc **types, char *allocated)
{
    if (count)
        *count = 0;
    if (allocated)
        *allocated = 0;
    filekind *x = (filekind *)filekind_find(kind);
    if (!x)
        return -1;
    long n = (long)x->pairs->size();
    if (n == 0 || !types)
        return 0;
    t_fourcc *codes = (t_fourcc *)sysmem_newptr(n * (long)sizeof(t_fourcc));
    if (!codes)
        return -1;
    // One code per pair in the order added, so two suffixes with the same type give that type
    // twice. The array passes to the caller, and allocated is set to 1 to say so.
    for (long i = 0; i < n; i++)
        fileformat_symtofiletype((*x->pairs)[(size_t)i].second, codes + i);
    *types = codes;
    if (count)
        *count = n;
    if (allocated)
        *allocated = 1;
    return 0;
}

symbol *filekind_geticonfileforname(symbol *kind)
{
    filekind *x = (filekind *)filekind_find(kind);
    return x ? x->iconfile : nullptr;
}

void filekind_getnames(long *count, symbol ***names)
{
    long n = 0;
    symbol **keys = nullptr;
    if (s_byname)
        hashtab_getkeys(s_byname, &n, &keys);
    if (keys)
        std::sort(keys, keys + n, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    if (count)
        *count = n;
    // The key array goes to the caller, who must free it; with a null names it is freed here and
    // only the count is returned.
    if (names)
        *names = keys;
    else
        sysmem_freeptr(keys);
}

void filekind_shutdown(void)
{
    // The by-pair table goes first because its values point at kinds that freeing s_byname
    // destroys. Nulling the pointers makes later lookups miss instead of reading freed tables.
    if (s_bypair)
        object_free(s_bypair);
    s_bypair = nullptr;
    if (s_byname)
        object_free(s_byname);
    s_byname = nullptr;
}

VEK_END_C
