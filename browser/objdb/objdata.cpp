/* The object database: its files, categories, filters and badges. */
#include "browser/objdb/objdata.h"
#include "environment/packages/packages.h"
#include "environment/translation.h"
#include "kernel/class.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/json.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/sysmem.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

// Pointers to e are handed out by lookups, category lists and filter results, so each record is
// held by a unique_ptr and keeps its address while the vector grows. They stay good until
// objdata_free.
struct objdata_record {
    t_objdata_entry e{};
    std::vector<symbol *> categories; /* as the file lists them */
    std::vector<symbol *> added;      /* joined later through "addobjecttocategory" */
};

struct category {
    symbol *name;
    std::vector<const t_objdata_entry *> entries; /* case-insensitive name order */
};

// Entries point either at database records or at the rows owned here, so a result must not be used
// past objdata_free, while freeing the result leaves the database as it was.
struct _objdata_result {
    std::vector<category> categories; /* listing order */
    std::vector<std::unique_ptr<t_objdata_entry>> rows; /* the kind rows it made */
};

namespace {

// byname and bycategory own nothing; they index records and categories by symbol pointer, so names
// that differ in case are different keys. read turns true only once the application's file has
// been read.
struct database {
    bool read = false;
    std::vector<std::string> pending; /* files found at start-up, read at first use */
    std::vector<std::unique_ptr<objdata_record>> records; /* file order, the application's first */
    std::unordered_map<symbol *, objdata_record *> byname;
    std::vector<std::unique_ptr<category>> categories; /* case-insensitive order */
    std::unordered_map<symbol *, category *> bycategory;
    std::unordered_map<symbol *, symbol *> badges;
};

// Gives the database without reading pending files, as the set-up, clearing and reading code
// needs. The calls that look something up go through D instead.
database &stored()
{
    static database *d = new database;
    return *d;
}

long read_files(const char *const *files, long count);

/* The database, read first when start-up left its files pending. */
database &D()
{
    database &d = stored();
    if (!d.pending.empty()) {
        // The pending list is emptied before the read, so a read that fails is not tried again at
        // the next call. files must live through read_files because names only borrows its
        // strings.
        std::vector<std::string> files = std::move(d.pending);
        d.pending.clear();
        std::vector<const char *> names;
        for (const std::string &f : files)
            names.push_back(f.c_str());
        read_files(names.data(), (long)names.size());
    }
    return d;
}

bool name_before(const t_objdata_entry *a, const t_objdata_entry *b)
{
    return strcasecmp(a->name->name, b->name->name) < 0;
}

/* After every entry of an equal name. */
void insert_entry(std::vector<const t_objdata_entry *> &list, const t_objdata_entry *e)
{
    // The list must already be in this order. With "Metro" present, "metro" goes behind it, so
    // equal names stay in the order they were added.
    list.insert(std::upper_bound(list.begin(), list.end(), e, name_before), e);
}

// Found by symbol but placed by case-insensitive name: "Math" and "math" are two categories, the
// one made first in front.
category *find_or_make(database &d, symbol *name)
{
    auto it = d.bycategory.find(name);
    if (it != d.bycategory.end())
        return it->second;
    auto c = std::make_unique<category>(category{name, {}});
    auto at = std::upper_bound(d.categories.begin(), d.categories.end(), name,
                               [](symbol *n, const std::unique_ptr<category> &o) {
                                   return strcasecmp(n->name, o->name->name) < 0;
                               });
    // Taken before the move, which hands over ownership but leaves the category at its address.
    category *raw = c.get();
    d.categories.insert(at, std::move(c));
    d.bycategory[name] = raw;
    return raw;
}

std::string read_text(const std::string &file, bool *found)
{
    std::ifstream in(file, std::ios::binary);
    *found = (bool)in;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/* The top-level dictionary of a JSON file; null when it is none. */
_dictionary *read_dictionary(const std::string &file)
{
    // The caller owns the dictionary returned and frees it. A top-level object of another class,
    // such as an array, is freed here.
    bool found = false;
    std::string text = read_text(file, &found);
    if (!found)
        return nullptr;
    _jsonreader *reader = jsonreader_new();
    atom result;
    atom_setlong(&result, 0);
    t_vek_err err = jsonreader_parse_len(reader, text.c_str(), (long)text.size(), &result);
    object_free(reader);
    if (err || atom_gettype(&result) != ATOM_OBJ)
        return nullptr;
    object *o = atom_getobj(&result);
    if (!o || object_classname(o) != VEK_SYM("dictionary")) {
        object_free(o);
        return nullptr;
    }
    return (_dictionary *)o;
}

// Only the first atom of a list counts, and a number or a missing key gives null. The atoms are a
// copy, so they are freed here.
symbol *get_symbol(_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    symbol *s = nullptr;
    if (dictionary_copyatoms(d, gensym(key), &n, &av) == 0 && n >= 1 && atom_gettype(av) == ATOM_SYM)
        s = atom_getsym(av);
    sysmem_freeptr(av);
    return s;
}

/* The category names, with null for an atom that is no text. */
std::vector<symbol *> get_categories(_dictionary *d)
{
    // Null places are kept so that build_categories can report the entry.
    std::vector<symbol *> out;
    long n = 0;
    atom *av = nullptr;
    if (dictionary_hasentry(d, VEK_SYM("category")) && dictionary_copyatoms(d, VEK_SYM("category"), &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_gettype(av + i) == ATOM_SYM ? atom_getsym(av + i) : nullptr);
    sysmem_freeptr(av);
    return out;
}

// With a "palette" dictionary the categories come from there and the entry's own "category" is not
// read. The caption falls back to the object's name; without a palette the action, caption and pic
// stay null.
std::unique_ptr<objdata_record> make_record(symbol *name, _dictionary *entry)
{
    auto r = std::make_unique<objdata_record>();
    r->e.name = name;
    r->e.digest = get_symbol(entry, "digest");
    object *palette = nullptr;
    if (dictionary_entryisdictionary(entry, VEK_SYM("palette")) &&
        dictionary_getdictionary(entry, VEK_SYM("palette"), &palette) == 0 && palette) {
        _dictionary *p = (_dictionary *)palette;
        r->e.flags |= OBJDATA_PALETTE;
        r->categories = get_categories(p);
        r->e.palette_action = get_symbol(p, "action");
        symbol *caption = get_symbol(p, "caption");
        r->e.palette_caption = caption ? caption : name;
        r->e.pic = get_symbol(p, "pic");
    } else {
        r->categories = get_categories(entry);
    }
    return r;
}

/* Adds the entries of a file's dictionary the database does not hold yet. */
void merge(database &d, _dictionary *file)
{
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(file, &n, &keys);
    for (long i = 0; i < n; i++) {
        object *entry = nullptr;
        // A name already known is passed over, which is how earlier files win. A value that is no
        // dictionary is not recorded either, so a later file can still supply that name.
        if (d.byname.count(keys[i]) || !dictionary_entryisdictionary(file, keys[i]) ||
            dictionary_getdictionary(file, keys[i], &entry) != 0 || !entry)
            continue;
        d.records.push_back(make_record(keys[i], (_dictionary *)entry));
        d.byname[keys[i]] = d.records.back().get();
    }
    if (keys)
        sysmem_freeptr(keys);
}

bool listable(symbol *c) { return c && c->name[0] && std::strcmp(c->name, "Unlisted") != 0; }

// Nothing here checks whether an entry is already in a list, so this must run once per filling of
// the database, after the last merge.
void build_categories(database &d)
{
    for (auto &r : d.records) {
        for (symbol *c : r->categories) {
            if (!c || !c->name[0]) {
                post("%s has an empty category\n", r->e.name->name);
                continue;
            }
            // Looks for the word anywhere in the name, minding case: "Audio Effects" sets the
            // flag, "audio" does not. The flag belongs to the entry and so shows under its other
            // categories too.
            if (std::strstr(c->name, "TVA") || std::strstr(c->name, "Audio"))
                r->e.flags |= OBJDATA_AUDIO;
            if (std::strstr(c->name, "Zarvel"))
                r->e.flags |= OBJDATA_ZARVEL;
            // Ends the entry's whole list, not just this category: with "Math", "Unlisted",
            // "Audio" the entry joins "Math" alone and does not get OBJDATA_AUDIO.
            if (std::strstr(c->name, "Unlisted"))
                break;
            insert_entry(find_or_make(d, c)->entries, &r->e);
        }
    }
}

/* The "interfaces" folder holding the file: the translation's, else the
 * one on the search path. */
std::string application_file()
{
    short path = 0;
    char native[VEK_PATH_MAX];
    if (translation_getinterfacepath(OBJDATA_FILENAME, &path) != 0 ||
        path_toabsolutesystempath(path, OBJDATA_FILENAME, native) != 0)
        return std::string();
    return native;
}

// Folders keep the order of the package list and the names within one are sorted, because readdir
// promises no order and merge lets the first file win.
std::vector<std::string> package_files()
{
    std::vector<std::string> files;
    for (short folder : packages_createsubpathlist("interfaces", 0)) {
        char native[VEK_PATH_MAX];
        if (path_toabsolutesystempath(folder, "", native) != 0)
            continue;
        std::vector<std::string> names;
        if (DIR *dir = opendir(native)) {
            // Takes each name that contains OBJDATA_FILENAME, so "extra-obj-qlookup.json" counts
            // too.
            while (dirent *e = readdir(dir))
                if (std::strstr(e->d_name, OBJDATA_FILENAME))
                    names.push_back(e->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        std::string base = native;
        if (!base.empty() && base.back() != '/')
            base += '/';
        for (const std::string &n : names)
            files.push_back(base + n);
    }
    return files;
}

/* ---- the kernel object's messages ---- */

long m_addobjecttocategory(object *, symbol *name, symbol *category)
{
    // The -1 for an unknown object or category is not passed on; the message answers 0.
    objdata_addobjecttocategory(name, category);
    return 0;
}

long m_setbadgeforcategory(object *, symbol *category, symbol *badge)
{
    objdata_setcategorybadge(category, badge);
    return 0;
}

void publish()
{
    VEK_SYM("objdata_ismemberofcategory")->thing = (void *)&objdata_ismemberofcategory;
    VEK_SYM("objdata_getcategorybadge")->thing = (void *)&objdata_getcategorybadge;
    if (vekclass *c = class_findbyname(VEK_SYM("nobox"), VEK_SYM("vek"))) {
        class_addmethod(c, (method)m_addobjecttocategory, "addobjecttocategory", ATOM_SYM, ATOM_SYM, 0);
        class_addmethod(c, (method)m_setbadgeforcategory, "setbadgeforcategory", ATOM_SYM, ATOM_SYM, 0);
    }
}

/* Reads the files as the database, the first as the application's. */
long read_files(const char *const *files, long count)
{
    // Uses stored() because D() itself calls this function. Entries are added to what is there, so
    // the database must have been emptied before.
    database &d = stored();
    if (count < 1 || !files[0])
        return -1;
    _dictionary *app = read_dictionary(files[0]);
    // Without the application's file the packages' files are not read, and read stays false, so
    // objdata_performfilter gives null.
    if (!app) { /* named as a package's file is */
        error("objdata_init: error reading dictionary %s", files[0]);
        return -1;
    }
    merge(d, app);
    object_free(app);
    for (long i = 1; i < count; i++) {
        if (_dictionary *p = read_dictionary(files[i])) {
            merge(d, p);
            object_free(p);
        } else {
            error("objdata_init: error reading dictionary %s", files[i]);
        }
    }
    build_categories(d);
    d.read = true;
    return 0;
}

} // namespace

VEK_BEGIN_C

long objdata_initfromfiles(const char *const *files, long count)
{
    objdata_free();
    return read_files(files, count);
}

long objdata_init(void)
{
    // Comes first so that the functions and messages are bound even when no application file is
    // found.
    publish();
    std::string app = application_file();
    if (app.empty())
        return -1;
    objdata_free();
    database &d = stored();
    // Must be first in the list: read_files takes index 0 as the application's file.
    d.pending.push_back(app);
    for (const std::string &f : package_files())
        d.pending.push_back(f);
    return 0;
}

void objdata_initstep(void) { objdata_init(); }

void objdata_free(void)
{
    database &d = stored();
    d.read = false;
    d.pending.clear();
    d.records.clear();
    d.byname.clear();
    d.categories.clear();
    d.bycategory.clear();
    d.badges.clear();
}

// Also non-zero for two equal names, because of the <=, so it is not the strict order a standard
// sort needs.
long objdata_categoryname_sort(symbol *a, symbol *b)
{
    if (a == VEK_SYM("Basic"))
        return 1;
    if (b == VEK_SYM("Basic"))
        return 0;
    return std::strcmp(a->name, b->name) <= 0;
}

t_objdata_result *objdata_performfilter(objdata_filter_fn filter, void *data, long flags, long kindcount,
                                        object **kinds)
{
    database &d = D();
    if (!d.read || !filter)
        return nullptr;
    auto *r = new _objdata_result;
    // Holds indexes, not pointers, because push_back may move the categories. For the same reason
    // the reference record_for returns is used at once.
    std::unordered_map<symbol *, size_t> at;
    auto record_for = [&](symbol *name) -> category & {
        auto it = at.find(name);
        if (it != at.end())
            return r->categories[it->second];
        at[name] = r->categories.size();
        r->categories.push_back({name, {}});
        return r->categories.back();
    };
    for (auto &rec : d.records) {
        if (!filter(data, rec->e.name, rec->e.digest, rec->e.flags, VEK_SYM("object")))
            continue;
        for (auto *list : {&rec->categories, &rec->added})
            for (symbol *c : *list)
                if (listable(c))
                    insert_entry(record_for(c).entries, &rec->e);
    }
    for (long k = 0; (flags & OBJDATA_FILTER_KINDS) && k < kindcount && kinds; k++) {
        object *kind = kinds[k];
        if (!kind || !object_valid(kind))
            continue;
        long n = 0;
        symbol **names = nullptr, **roles = nullptr, *label = nullptr;
        // "execute" gives two arrays of n symbols, freed at the end of the round. A kind without a
        // label gives no rows.
        object_method(kind, VEK_SYM("execute"), &n, &names, &roles);
        object_method(kind, VEK_SYM("getlabel"), &label);
        category made{label, {}};
        for (long i = 0; i < n && names && label; i++) {
            symbol *role = roles ? roles[i] : nullptr;
            if (!filter(data, names[i], nullptr, OBJDATA_KINDROW, role))
                continue;
            // r->rows takes ownership below, and the row keeps its address when the vector grows.
            // The fields not set here start as null.
            auto row = std::make_unique<t_objdata_entry>();
            row->name = names[i];
            row->rolename = role;
            row->flags = OBJDATA_KINDROW;
            insert_entry(made.entries, row.get());
            r->rows.push_back(std::move(row));
        }
        // A kind with no passing row makes no category. The assignment replaces instead of
        // merging: entries already listed under the same label give way to the kind's rows.
        if (!made.entries.empty())
            record_for(label) = std::move(made);
        sysmem_freeptr(names);
        sysmem_freeptr(roles);
    }
    // Asking in both directions makes the order strict. For "Basic" and "Math" the answers are 1
    // and 0, so "Basic" goes first; for equal names neither goes before the other.
    std::stable_sort(r->categories.begin(), r->categories.end(), [](const category &a, const category &b) {
        return a.name != b.name && objdata_categoryname_sort(a.name, b.name) && !objdata_categoryname_sort(b.name, a.name);
    });
    return r;
}

void objdata_result_free(t_objdata_result *r) { delete r; }

long objdata_result_categorycount(const t_objdata_result *r) { return r ? (long)r->categories.size() : 0; }

symbol *objdata_result_categoryname(const t_objdata_result *r, long index)
{
    return r && index >= 0 && index < (long)r->categories.size() ? r->categories[(size_t)index].name : nullptr;
}

long objdata_result_entrycount(const t_objdata_result *r, long index)
{
    return r && index >= 0 && index < (long)r->categories.size() ? (long)r->categories[(size_t)index].entries.size()
                                                                 : 0;
}

const t_objdata_entry *objdata_result_entry(const t_objdata_result *r, long index, long entry)
{
    // The count is 0 for a null result or a bad index, so this one test covers those cases too
    // before r is used.
    if (entry < 0 || entry >= objdata_result_entrycount(r, index))
        return nullptr;
    return r->categories[(size_t)index].entries[(size_t)entry];
}

const t_objdata_entry *objdata_lookup(symbol *name)
{
    database &d = D();
    auto it = d.byname.find(name);
    return it == d.byname.end() ? nullptr : &it->second->e;
}

long objdata_categorycount(void) { return (long)D().categories.size(); }

symbol *objdata_categoryname(long index)
{
    database &d = D();
    return index >= 0 && index < (long)d.categories.size() ? d.categories[(size_t)index]->name : nullptr;
}

long objdata_category_entrycount(symbol *category)
{
    database &d = D();
    auto it = d.bycategory.find(category);
    return it == d.bycategory.end() ? 0 : (long)it->second->entries.size();
}

const t_objdata_entry *objdata_category_entry(symbol *category, long index)
{
    database &d = D();
    auto it = d.bycategory.find(category);
    if (it == d.bycategory.end() || index < 0 || index >= (long)it->second->entries.size())
        return nullptr;
    return it->second->entries[(size_t)index];
}

// Looks in the database's own lists, which build_categories fills, so a category it never made,
// such as "Unlisted", answers 0 for each name.
long objdata_ismemberofcategory(symbol *name, symbol *category)
{
    database &d = D();
    auto it = d.bycategory.find(category);
    if (it == d.bycategory.end())
        return 0;
    for (const t_objdata_entry *e : it->second->entries)
        if (e->name == name)
            return 1;
    return 0;
}

symbol *objdata_getcategorybadge(symbol *category)
{
    database &d = D();
    auto it = d.badges.find(category);
    return it == d.badges.end() ? nullptr : it->second;
}

long objdata_addobjecttocategory(symbol *name, symbol *category)
{
    database &d = D();
    auto rec = d.byname.find(name);
    auto cat = d.bycategory.find(category);
    // The category must already be in the database; this call does not make one.
    if (rec == d.byname.end() || cat == d.bycategory.end())
        return -1;
    if (!objdata_ismemberofcategory(name, category))
        insert_entry(cat->second->entries, &rec->second->e);
    // objdata_performfilter goes by the record's lists, not the category's, so the new membership
    // is noted here as well. Adding "metro" to "Timing" twice leaves one entry in the category and
    // one symbol in added.
    auto &added = rec->second->added;
    if (std::find(rec->second->categories.begin(), rec->second->categories.end(), category) ==
            rec->second->categories.end() &&
        std::find(added.begin(), added.end(), category) == added.end())
        added.push_back(category);
    return 0;
}

long objdata_setcategorybadge(symbol *category, symbol *badge)
{
    database &d = D();
    // A null badge is refused, so a badge can be replaced but not taken off, short of
    // objdata_free.
    if (!badge || !d.bycategory.count(category))
        return -1;
    d.badges[category] = badge;
    return 0;
}

VEK_END_C
