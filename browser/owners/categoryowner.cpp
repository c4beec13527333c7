/* The owner registry, the collection membership table and what several
 * owners share; the family of owner classes. */
#include "browser/owners/categoryowner.h"
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "browser/search/conditions.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace unibrowser {
namespace {

// Keeps two process-wide tables, one of owner constructors and the owners made from them, one of
// collections and the files they hold, and adds the helpers for SQL clauses, tabs and details that
// owners share. A lookup first builds the collection table, then returns the owner cached for the
// key and name space or makes and caches one. Membership questions read the same table, which is
// built on first need and stays until it is dropped. Details dictionaries go round separately,
// from a per-thread spare list to a filter and back.
struct registry {
    std::unordered_map<symbol *, owner_constructor> creators;
    std::unordered_map<symbol *, object *> instances;
};

// Allocated on first use and not deleted, so the registry outlasts the destruction of static
// objects at exit.
registry &R()
{
    static registry *r = new registry;
    return *r;
}

/* Collection name to its membership dictionary, and the inverse index the
 * base passes read: file name to the collections holding it. */
struct membership {
    bool built = false;
    std::vector<std::pair<symbol *, _dictionary *>> collections;
    std::unordered_map<symbol *, std::vector<symbol *>> byfile;
};

membership &M()
{
    static membership *m = new membership;
    return *m;
}

} // namespace

// Registering a key again replaces the constructor for later lookups, while owners already made
// stay cached.
void categoryowner_register(symbol *key, owner_constructor make) { R().creators[key] = make; }

VEK_BEGIN_C
long categoryowner_keys(symbol **keys, long max)
{
    long n = 0;
    for (const auto &c : R().creators)
        if (n < max)
            keys[n++] = c.first;
    return n;
}
VEK_END_C

std::string categoryowner_searchclause(symbol *text, const char *column, Values &values)
{
    if (!text || !*text->name)
        return "";
    const std::string escaped = escape_forlike(text->name);
    const char *esc = like_escape(escaped);
    Bound begins, contains;
    begins.text = escaped + "%";
    contains.text = "%" + escaped + "%";
    values.push_back(begins);
    values.push_back(contains);
    // The column joins the SQL text as it is, so it must be a column name from the code. Nothing
    // separates "?" from esc or esc from "OR", so esc has to bring its own blanks. A search for
    // "kick" binds "kick%" and then "%kick%", in the order of the placeholders.
    return std::string(" AND ( ") + column + " LIKE ?" + esc + "OR " + column + " LIKE ?" + esc + ") ";
}

const char *categoryowner_factoryclause()
{
    // Begins with AND, so it must follow another condition. A row whose _path is NULL is left out
    // too, since NOT LIKE on NULL is not true.
    return "AND (_path NOT LIKE 'Q31:/%' AND _path NOT LIKE './%' AND _path NOT LIKE '%examples%')";
}

void categoryowner_membertest(symbol *filename, std::vector<symbol *> &names)
{
    categoryowner_setupcollections();
    auto it = M().byfile.find(filename);
    if (it == M().byfile.end())
        return;
    for (symbol *name : it->second)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
}

// The dictionary stays the table's own: callers must not free it, nor keep it past
// categoryowner_dropcollections.
_dictionary *categoryowner_collection(symbol *name)
{
    categoryowner_setupcollections();
    for (auto &c : M().collections)
        if (c.first == name)
            return c.second;
    return nullptr;
}

void categoryowner_dropcollections()
{
    membership &m = M();
    for (auto &c : m.collections)
        object_free(c.second);
    m.collections.clear();
    m.byfile.clear();
    m.built = false;
}

namespace {
// One list a thread, so no lock is needed; freeing clears the calling thread's list alone.
thread_local std::vector<_dictionary *> t_spare_details;
}

_dictionary *categoryowner_details()
{
    if (t_spare_details.empty())
        return dictionary_new();
    _dictionary *d = t_spare_details.back();
    t_spare_details.pop_back();
    return d;
}

// Nothing is cleared here, so the dictionary must arrive empty. Handing the same one in twice
// would give it to two rows.
void categoryowner_keepdetails(_dictionary *d)
{
    if (d)
        t_spare_details.push_back(d);
}

void categoryowner_freedetails()
{
    for (_dictionary *d : t_spare_details)
        object_free(d);
    t_spare_details.clear();
}

void categoryowner_sortnames(std::vector<symbol *> &names)
{
    // Byte order puts capitals before small letters: "Zebra" comes before "apple".
    std::stable_sort(names.begin(), names.end(),
                     [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}

bool categoryowner_admits(_dictionary *extra, const char *filename)
{
    static symbol *const s_category = gensym("category");
    symbol *category = nullptr;
    // No dictionary, no category or an empty one means no filter, and the file passes. A category
    // that is not in the table admits nothing.
    if (!extra || dictionary_getsym(extra, s_category, &category) != VEK_ERR_NONE || !category || !*category->name)
        return true;
    _dictionary *members = categoryowner_collection(category);
    t_atom_long member = 0;
    return members && dictionary_getlong(members, gensym(filename), &member) == VEK_ERR_NONE && member != 0;
}

_dictionary *categoryowner_tabs(const std::vector<symbol *> &names)
{
    _atomarray *tabs = atomarray_new(0, nullptr);
    // The array owns its tab dictionaries, so freeing it frees them as well.
    atomarray_flags(tabs, ATOMARRAY_FLAG_FREECHILDREN);
    auto add = [tabs](symbol *label) {
        _dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, gensym("label"), label);
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(tabs, &a);
    };
    // "All" takes index 0 and moves each name up by one, which categoryowner_tabcriteria undoes.
    add(gensym_tr("All"));
    for (symbol *name : names)
        add(name);
    _dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, gensym("tabs"), (object *)tabs);
    dictionary_appendlong(d, gensym("defaultvalue"), 0);
    return d;
}

_dictionary *categoryowner_tabcriteria(const std::vector<symbol *> &names, long tab)
{
    // Tab 0 is "All" and gives empty criteria, as does an index out of range. With three names,
    // tab 2 gives names[1] and tab 4 gives no category. The names must be in the order the tabs
    // were made from.
    if (tab <= 0 || tab > (long)names.size())
        return dictionary_new();
    _dictionary *d = dictionary_new(); /* the name as it is, whatever quotes it holds */
    dictionary_appendsym(d, gensym("category"), names[tab - 1]);
    return d;
}

} // namespace unibrowser

using namespace unibrowser;

VEK_BEGIN_C

object *categoryowner_lookup(symbol *key, symbol *name_space, object **out)
{
    if (out)
        *out = nullptr;
    if (!key || !name_space)
        return nullptr;
    categoryowner_setupcollections();
    symbol *pair = gensym((std::string(key->name) + "_" + name_space->name).c_str());
    registry &r = R();
    object *owner = nullptr;
    // A constructor that returns null leaves no entry, so the next lookup tries again.
    if (auto it = r.instances.find(pair); it != r.instances.end())
        owner = it->second;
    else if (auto make = r.creators.find(key); make != r.creators.end() && (owner = make->second(key, name_space)))
        r.instances[pair] = owner;
    if (out)
        *out = owner;
    return owner;
}

void categoryowner_setupcollections(void)
{
    membership &m = M();
    if (m.built)
        return;
    // Set before the loop, so a nested call returns at once instead of starting a second build.
    m.built = true;
    /* Each source read once; a name answers from the first source listing it. */
    for (const Source &source : collection_sources(kUserSource | kPackageSource)) {
        CollectionList list = collection_getallinvol(source);
        for (const std::string &name : collectionlist_getnames(list)) {
            const Collection *c = collectionlist_getnamed(list, name);
            symbol *found = c ? gensym(c->name.c_str()) : nullptr;
            if (!found ||
                std::any_of(m.collections.begin(), m.collections.end(), [found](auto &e) { return e.first == found; }))
                continue;
            _dictionary *members = collection_testdictionary(*c);
            m.collections.emplace_back(found, members);
            long n = 0;
            symbol **keys = nullptr;
            dictionary_getkeys(members, &n, &keys);
            for (long k = 0; k < n; k++) {
                // The index operator makes an empty list the first time a file name turns up.
                std::vector<symbol *> &of = m.byfile[keys[k]];
                if (std::find(of.begin(), of.end(), found) == of.end())
                    of.push_back(found);
            }
            dictionary_freekeys(members, n, keys);
        }
    }
}

long categoryowner_symsort(void *a, void *b)
{
    return std::strcmp(((symbol *)a)->name, ((symbol *)b)->name) <= 0;
}

void categoryowner_append_description(const char *text, _dictionary *d)
{
    if (!text || !d)
        return;
    const char *start = std::strstr(text, "##");
    if (!start)
        return;
    start += 2;
    if (*start == ' ')
        start++;
    // The form with a blank is tried first so that the blank stays out of the description: "##
    // Plays a file ##" gives "Plays a file".
    const char *end = std::strstr(start, " ##");
    if (!end)
        end = std::strstr(start, "##");
    if (!end)
        return;
    size_t length = std::min<size_t>((size_t)(end - start), 510);
    // Runs only after a cut at 510 bytes. If a two-byte UTF-8 character fills bytes 509 and 510,
    // start[510] is a continuation byte, so length drops to 509 and the character is left out
    // whole.
    while (length > 0 && length < (size_t)(end - start) && (start[length] & 0xc0) == 0x80)
        length--; /* not inside a character */
    dictionary_appendstring(d, gensym("description"), std::string(start, length).c_str());
}

VEK_END_C
