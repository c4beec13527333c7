/* The browser model's two passes over a category owner. */
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictionary_private.h" /* dictionary_reserve */

#include <vector>

namespace {

// query is the model's own clone and is freed with it. results carries one count for the model,
// and clients may hold more, so it is released rather than freed.
struct t_browsermodel {
    object ob;
    _dictionary *query;
    _dictionary *results;
    symbol *name;
};

vekclass *s_class;

typedef void (*nthresult_fn)(object *, long, char **);
typedef void (*filter_fn)(object *, long, long, char **, _dictionary *, const char **, char *, _dictionary **,
                          symbol **);

symbol *sym_of(_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (d && dictionary_getsym(d, gensym(key), &s) != VEK_ERR_NONE)
        s = nullptr;
    return s;
}

/* The owner's rows: from its SQL on the database, or its own. */
struct rows {
    t_db_result *result = nullptr;
    long count = 0, fields = 0;
    object *owner = nullptr;
    nthresult_fn nth = nullptr;
    char *own[BROWSERMODEL_MAXCOLUMNS] = {};

    // With a database result i is ignored and the next record is returned, so rows have to be read
    // in order, once each. Otherwise the owner fills own, and each call overwrites the row before.
    char **get(long i)
    {
        if (result)
            return db_result_nextrecord(result);
        for (char *&c : own)
            c = nullptr;
        nth(owner, i, own);
        return own;
    }
    ~rows()
    {
        if (result)
            object_free(result);
    }
};

// On failure count and fields stay 0 and result null, so the callers' loops do nothing. A result
// that came with an error is freed here.
void run_sql(const categoryowner_sql *sql, rows &r)
{
    if (unibrowser::run(sql->text, sql->values, &r.result) != 0 || !r.result) {
        if (r.result)
            object_free(r.result);
        r.result = nullptr;
        return;
    }
    r.count = db_result_numrecords(r.result);
    r.fields = db_result_numfields(r.result);
    db_result_reset(r.result);
}

/* The records of the last results, emptied, when nobody but the model
 * holds them: a new query fills them again in place of new ones. An
 * object is made holding one count, so one count is the model's own. */
std::vector<_dictionary *> take_records(t_browsermodel *x)
{
    std::vector<_dictionary *> spare;
    object *list = nullptr;
    if (!x->results || object_getrefcount(x->results) > 1 ||
        dictionary_getatomarray(x->results, gensym("results"), &list) != VEK_ERR_NONE || !list)
        return spare;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)list, &ac, &av);
    // From here on the old list no longer frees its children; the loop below gives up or takes
    // over the list's count on each record.
    atomarray_flags((_atomarray *)list, 0);
    spare.reserve((size_t)ac);
    for (long i = 0; i < ac; i++) {
        object *record = atom_getobj(av + i);
        if (!record)
            continue;
        if (object_getrefcount(record) > 1) {
            object_free(record); /* what the list would have done */
        } else {
            static symbol *const s_metadata = gensym("metadata");
            object *details = nullptr;
            // The details are kept for later rows only if the record alone holds them. They are
            // taken out without being freed, so clearing the record cannot reach them.
            if (dictionary_getdictionary((_dictionary *)record, s_metadata, &details) == VEK_ERR_NONE && details &&
                object_getrefcount(details) == 1 &&
                dictionary_chuckentry((_dictionary *)record, s_metadata) == VEK_ERR_NONE) {
                dictionary_clear((_dictionary *)details);
                unibrowser::categoryowner_keepdetails((_dictionary *)details);
            }
            dictionary_clear((_dictionary *)record);
            spare.push_back((_dictionary *)record);
        }
    }
    return spare;
}

void model_build(t_browsermodel *x)
{
    symbol *category = sym_of(x->query, "category"), *text = sym_of(x->query, "text"),
           *name_space = sym_of(x->query, "classnamespace");
    object *extra = nullptr;
    if (x->query && dictionary_getdictionary(x->query, gensym("extra"), &extra) != VEK_ERR_NONE)
        extra = nullptr;
    object *owner = categoryowner_lookup(category, name_space, nullptr);
    if (!owner)
        return;
    // An owner that answers with SQL has it run here; one that leaves sql null supplies the count,
    // the fields and the rows by its own methods.
    const categoryowner_sql *sql = nullptr;
    object_method(owner, gensym("query"), text, extra, &sql);
    rows r;
    r.owner = owner;
    if (sql) {
        run_sql(sql, r);
    } else {
        object_method(owner, gensym("results"), &r.count, &r.fields);
        r.nth = (nthresult_fn)object_getmethod(owner, gensym("nthresult"));
    }
    // own has no more slots than this, and the filter is told the capped number.
    if (r.fields > BROWSERMODEL_MAXCOLUMNS)
        r.fields = BROWSERMODEL_MAXCOLUMNS;
    auto filter = (filter_fn)object_getmethod(owner, gensym("filter"));
    symbol *const s_filename = gensym("filename"), *const s_kind = gensym("kind"),
                  *const s_displayname = gensym("displayname"), *const s_metadata = gensym("metadata"),
                  *const s_empty = gensym("");
    // This empties records that the old list still points at, so nothing may return between here
    // and the release of the old results.
    std::vector<_dictionary *> spare = take_records(x);
    _atomarray *list = atomarray_new(0, nullptr);
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (long i = 0; i < r.count; i++) {
        char **row = r.get(i);
        // The first column becomes the file name, so a row without it makes no record.
        if (!row || !row[0])
            continue;
        const char *displayname = nullptr; /* per row: a kept row without a name shows none */
        char skip = 0;
        _dictionary *metadata = nullptr;
        symbol *kind = nullptr;
        filter(owner, i, r.fields, row, (_dictionary *)extra, &displayname, &skip, &metadata, &kind);
        // The filter may have made metadata before it chose to skip the row, and nothing else
        // would free it.
        if (skip) {
            if (metadata)
                object_free(metadata);
            continue;
        }
        /* the file name is one symbol whatever it holds: no text is parsed */
        _dictionary *record = spare.empty() ? dictionary_new() : spare.back();
        if (!spare.empty())
            spare.pop_back();
        dictionary_reserve(record, metadata ? 4 : 3);
        dictionary_appendsym(record, s_filename, gensym(row[0]));
        dictionary_appendsym(record, s_kind, kind ? kind : s_empty);
        dictionary_appendsym(record, s_displayname, displayname ? gensym(displayname) : s_empty);
        if (metadata)
            dictionary_appenddictionary(record, s_metadata, (object *)metadata);
        atom a;
        atom_setobj(&a, record);
        atomarray_appendatom(list, &a);
    }
    // Records the new list did not need: ten spare ones and four kept rows leave six to free.
    for (_dictionary *record : spare)
        object_free(record);
    unibrowser::categoryowner_freedetails();
    _dictionary *results = dictionary_new();
    dictionary_appendatomarray(results, gensym("results"), (object *)list);
    // If records were reused, the old list has lost its flag, so this release does not free what
    // the new list now holds. If a client still holds the old results, their records were left
    // alone.
    if (x->results)
        object_release(x->results);
    x->results = results;
}

void model_query(t_browsermodel *x, _dictionary *query)
{
    // Handing in the stored query runs it again as it is; any other is cloned, so the caller keeps
    // its own. Null clears the query.
    if (query != x->query) {
        if (x->query)
            object_free(x->query);
        x->query = query ? dictionary_clone(query) : nullptr;
    }
    model_build(x);
    object_notify(x, gensym("results"), x->results);
}

void model_basequery(t_browsermodel *, symbol *category, symbol *name_space)
{
    object *owner = categoryowner_lookup(category, name_space, nullptr);
    if (!owner)
        return;
    // finalize brackets the whole run, with 0 before the first query and 1 after the last.
    object_method(owner, gensym("finalize"), (void *)0L);
    // The owner ends the numbering by leaving sql null. A query that fails has a count of 0, and
    // the loop goes on to the next.
    for (long q = 0;; q++) {
        const categoryowner_sql *sql = nullptr;
        object_method(owner, gensym("basequery"), (void *)q, &sql);
        if (!sql)
            break;
        rows r;
        run_sql(sql, r);
        for (long j = 0; j < r.count; j++)
            if (char **record = db_result_nextrecord(r.result))
                object_method(owner, gensym("baseresult"), (void *)q, (void *)j, (void *)r.fields, record);
    }
    object_method(owner, gensym("finalize"), (void *)1L);
}

void *model_new()
{
    auto *x = (t_browsermodel *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Registered under a unique name, the model can be found and attached to, so the notification
    // from model_query can reach its clients.
    x->name = symbol_unique();
    object_register(gensym("nobox"), x->name, x);
    return x;
}

void model_free(t_browsermodel *x)
{
    if (x->query)
        object_free(x->query);
    if (x->results)
        object_release(x->results);
}

} // namespace

VEK_BEGIN_C

void browsermodel_initclass(void)
{
    // Later calls leave the class alone, as model_new allocates from s_class.
    if (s_class)
        return;
    vekclass *c = class_new("browsermodel", (method)model_new, (method)model_free, sizeof(t_browsermodel), nullptr,
                            0L);
    class_addmethod(c, (method)model_query, "query", ATOM_CANT, 0L);
    class_addmethod(c, (method)model_basequery, "basequery", ATOM_CANT, 0L);
    class_register(gensym("nobox"), c);
    s_class = c;
}

VEK_END_C
