/* The collections owner: one tab a collection of the user's and the
 * packages', the rows the entries of the chosen one (a file list's files,
 * or the files a stored search finds), made by the owner itself. */
#include "browser/owners/owner_internal.h"
#include "browser/collections/collection.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/fileformat.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace unibrowser {
namespace {

// Answers the browser's messages for collections without handing over any SQL: the owner gathers
// the rows itself and keeps them in three parallel lists. A finalize with a nonzero flag loads the
// collections, which then become tabs, and the chosen tab becomes the category that the query
// looks up by name. The query fills the lists, and the result and filter methods read them by row
// number. When the collection manager reports a change, the loaded collections are dropped at once
// if the owner is closed, otherwise when it closes.
struct t_collectionsowner {
    t_categoryowner o;
    std::vector<CollectionList> *sources; /* what the collections below lie in */
    std::vector<const Collection *> *collections;
    std::vector<std::string> *names, *paths;
    std::vector<symbol *> *kinds;
};

vekclass *s_class;

object *collections_new(symbol *, symbol *)
{
    auto *x = (t_collectionsowner *)object_alloc(s_class);
    if (!x)
        return nullptr;
    t_categoryowner *o = &x->o;
    o->rowheight = 20;
    o->detailsheight = 40;
    o->label = gensym_tr("Collections");
    o->description = gensym_tr("collections");
    o->omnistring = gensym("");
    o->prefix = gensym("");
    o->kind = gensym("");
    o->text = new std::string;
    // object_alloc runs no C++ constructors, so the containers are held by pointer and made here.
    x->sources = new std::vector<CollectionList>;
    x->collections = new std::vector<const Collection *>;
    x->names = new std::vector<std::string>;
    x->paths = new std::vector<std::string>;
    x->kinds = new std::vector<symbol *>;
    // Attaching brings the manager's notifications to collections_notify. Without a manager the
    // owner still works but hears of no changes.
    if (object *manager = collection_getmanager())
        object_attach_byptr(x, manager);
    return (object *)x;
}

void forget(t_collectionsowner *x)
{
    // The pointers go before the lists they point into. The rows of the last query are copies and
    // stay readable; clearing done lets the next finalize load afresh.
    x->collections->clear();
    x->sources->clear();
    x->o.done = 0;
}

// Null means there is no SQL to run; the rows come from collections_query.
void collections_basequery(t_collectionsowner *, long, const categoryowner_sql **out) { *out = nullptr; }

void collections_finalize(t_collectionsowner *x, long flag)
{
    // done makes repeated calls harmless: a second nonzero flag does not load again, and a zero
    // flag with nothing loaded does nothing.
    if (flag && !x->o.done) {
        categoryowner_eachcollection(*x->sources, *x->collections);
        x->o.done = 1;
    } else if (!flag && x->o.done) {
        forget(x);
    }
}

void collections_filtertab(t_collectionsowner *x, _dictionary **out)
{
    _atomarray *tabs = atomarray_new(0, nullptr);
    atomarray_flags(tabs, ATOMARRAY_FLAG_FREECHILDREN);
    // No "All" tab is put in front, unlike in categoryowner_tabs, so tab n is collection n and
    // collections_ouc_dictionary uses the index unshifted.
    for (const Collection *c : *x->collections) {
        _dictionary *tab = dictionary_new();
        dictionary_appendstring(tab, gensym("label"), c->name.c_str());
        atom a;
        atom_setobj(&a, tab);
        atomarray_appendatom(tabs, &a);
    }
    *out = dictionary_new();
    dictionary_appendatomarray(*out, gensym("tabs"), (object *)tabs);
    dictionary_appendlong(*out, gensym("defaultvalue"), 0);
}

void collections_ouc_dictionary(t_collectionsowner *x, long tab, long, _dictionary **out)
{
    *out = nullptr;
    if (tab < 0 || tab >= (long)x->collections->size())
        return;
    *out = dictionary_new();
    // Stored as a string, where categoryowner_tabcriteria stores a symbol; collections_query reads
    // both.
    dictionary_appendstring(*out, gensym("category"), (*x->collections)[tab]->name.c_str());
}

std::string lower(const char *text)
{
    // At most the first 512 bytes are taken, so a search does not see the rest of a longer name.
    std::string s(text, std::min<size_t>(std::strlen(text), 512));
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

/* The file database's kind of a file of that name, the empty symbol when
 * it knows none. */
symbol *kind_of(const std::string &filename)
{
    Values values(1);
    values[0].text = filename;
    t_db_result *result = nullptr;
    symbol *kind = gensym("");
    if (run("SELECT DISTINCT _kind FROM _things WHERE _filename = ?", values, &result) == 0 && result &&
        db_result_numrecords(result) > 0)
        if (const char *k = db_result_string(result, 0, 0))
            kind = gensym(k);
    if (result)
        object_free(result);
    return kind;
}

void collections_query(t_collectionsowner *x, symbol *text, _dictionary *extra, const categoryowner_sql **out)
{
    *out = nullptr;
    // Emptied before any early return, so a query without a usable category shows no rows rather
    // than the last ones.
    x->names->clear();
    x->paths->clear();
    x->kinds->clear();
    const char *category = nullptr;
    symbol *s = nullptr;
    if (extra && dictionary_getstring(extra, gensym("category"), &category) != VEK_ERR_NONE)
        category = dictionary_getsym(extra, gensym("category"), &s) == VEK_ERR_NONE && s ? s->name : nullptr;
    if (!category)
        return;
    // Finds nothing unless collections_finalize has loaded the collections first.
    auto it = std::find_if(x->collections->begin(), x->collections->end(),
                           [category](const Collection *c) { return c->name == category; });
    if (it == x->collections->end())
        return;
    const Collection &c = **it;
    const std::string search = text ? lower(text->name) : "";
    auto take = [&](const char *filename, const char *path, symbol *kind) {
        if (!filename || !*filename)
            return;
        const std::string name = lower(filename);
        // A match at the start of the name is enough for any search, one further in counts only
        // from three bytes on. So "ki" takes "kick.wav" but not "bikini.wav", while "kic" also
        // takes "sidekick.wav". An empty search takes every name.
        if (!search.empty() && name.compare(0, search.size(), search) != 0 &&
            (search.size() <= 2 || name.find(search) == std::string::npos))
            return;
        // The three lists grow together, so one index serves them all. The name is kept as
        // spelled, not in its lowered form.
        x->names->push_back(filename);
        x->paths->push_back(path ? path : "");
        // The database is asked only for rows that passed the search, one query for each row
        // without a kind.
        x->kinds->push_back(kind ? kind : kind_of(filename));
    };
    if (c.type == kFileList) {
        for (const Entry &e : c.contents)
            take(e.text.c_str(), "", nullptr);
    } else if (c.type == kQuery) {
        const std::string query = collection_text(c, " ");
        _dictionary *found = dictionary_new();
        long ac = 0;
        atom *av = nullptr;
        if (!query.empty() && unibrowser_search_dosearch(query.c_str(), found) == 0 &&
            dictionary_getatoms(found, gensym("sqlresult"), &ac, &av) == VEK_ERR_NONE)
            for (long i = 0; i < ac; i++) {
                auto *entry = (_dictionary *)atom_getobj(&av[i]);
                // Reset for each entry, so a missing path or kind does not carry over from the one
                // before.
                const char *filename = nullptr, *path = nullptr, *kind = nullptr;
                if (!entry || dictionary_getstring(entry, gensym("_filename"), &filename) != VEK_ERR_NONE)
                    continue;
                dictionary_getstring(entry, gensym("_path"), &path);
                dictionary_getstring(entry, gensym("_kind"), &kind);
                // A missing or empty kind becomes "file", which also spares the database lookup in
                // take.
                take(filename, path, gensym(kind && *kind ? kind : "file"));
            }
        // Frees what the search returned; take has copied the texts by now.
        object_free(found);
    }
}

void collections_results(t_collectionsowner *x, long *count, long *fields)
{
    *count = (long)x->names->size();
    *fields = 2;
}

void collections_nthresult(t_collectionsowner *x, long n, char **row)
{
    if (n < 0 || n >= (long)x->names->size())
        return;
    // Both pointers lead into the owner's strings: they hold until the next query and must not be
    // written to or freed.
    row[0] = (char *)(*x->names)[n].c_str();
    row[1] = (char *)(*x->paths)[n].c_str();
}

// The search was applied in collections_query, so each row is accepted as it is and the criteria
// go unused.
void collections_filter(t_collectionsowner *x, long n, long fields, char **row, _dictionary *, const char **name,
                        char *, _dictionary **details, symbol **kind)
{
    // This buffer also serves collections_makedetails, so the name handed out holds only until the
    // next call of either.
    x->o.text->assign(row[0]);
    *name = x->o.text->c_str();
    *kind = n >= 0 && n < (long)x->kinds->size() ? (*x->kinds)[n] : gensym("");
    *details = categoryowner_details();
    dictionary_appendstring(*details, gensym("path"), fields > 1 && row[1] ? row[1] : "");
}

void collections_makedetails(t_collectionsowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    x->o.text->clear();
    *text = x->o.text->c_str();
    symbol *filename = nullptr;
    if (!result || dictionary_getsym(result, gensym("filename"), &filename) != VEK_ERR_NONE || !filename)
        return;
    symbol *kindname = nullptr;
    // An unknown file kind leaves the second line of the details empty rather than failing.
    if (filekind_getname_fromfilename(filename->name, VEK_FOURCC('T', 'E', 'X', 'T'), &kindname) != 0 || !kindname)
        kindname = gensym("");
    x->o.kind = kindname;
    *x->o.text = "<b>" + categoryowner_escaped(filename->name) + "</b><br />" + categoryowner_escaped(kindname->name);
    *text = x->o.text->c_str();
}

void collections_getname(t_collectionsowner *, object *browser, long row, symbol *filename, symbol **out)
{
    *out = categoryowner_fullpath(browser, row, filename);
}

void collections_close(t_collectionsowner *x)
{
    x->o.closed = 1;
    // Carries out the drop that a notification put off while the owner was open.
    if (x->o.pending && x->o.done)
        forget(x);
    x->o.pending = 0;
}

void collections_notify(t_collectionsowner *x, symbol *, symbol *, void *sender, void *data)
{
    // The sender is checked for validity before its class name is asked for. Messages from other
    // classes, or without data, are ignored.
    if (!sender || !object_valid(sender) || object_classname(sender) != gensym("collectionmanager") || !data)
        return;
    // While open, the tabs still index the loaded collections, so the change is only noted.
    if (!x->o.closed)
        x->o.pending = 1;
    else if (x->o.done)
        forget(x);
}

} // namespace

void collectionsowner_register()
{
    vekclass *c = class_new("collections_categoryowner", (method)collections_new, nullptr,
                            sizeof(t_collectionsowner), nullptr, ATOM_CANT, 0L);
    // The cast to method hides each signature from the compiler, so parameters must match what the
    // senders of these names pass.
    const std::pair<method, const char *> methods[] = {
        {(method)collections_basequery, "basequery"},   {(method)collections_finalize, "finalize"},
        {(method)collections_filtertab, "filtertab"},   {(method)collections_ouc_dictionary, "ouc_dictionary"},
        {(method)collections_query, "query"},           {(method)collections_results, "results"},
        {(method)collections_nthresult, "nthresult"},   {(method)collections_filter, "filter"},
        {(method)collections_makedetails, "makedetails"}, {(method)collections_getname, "getname"},
        {(method)collections_close, "close"},           {(method)collections_notify, "notify"},
    };
    for (auto &m : methods)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    categoryowner_addattrs(c);
    class_register(gensym("nobox"), c);
    // collections_new allocates from s_class, so it is set before the constructor can be reached
    // through the registry.
    s_class = c;
    categoryowner_register(gensym("browsecollections"), collections_new);
}

} // namespace unibrowser
