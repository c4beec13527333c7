/* The owners of the code-generation and export languages: the patcher
 * files of the two code-generation languages (by SQL), their operators
 * grouped by the language's operator dictionary, and the export
 * language's objects grouped by its reference dictionary (rows of their
 * own, matched case-sensitively). */
#include "browser/owners/owner_internal.h"
#include "kernel/data/dictionary.h"
#include "kernel/hashtab.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace unibrowser {
namespace {

// These values index kMembers and s_classes, so all three must keep one order. The two file owners
// come first because registration tests for i >= kOpDsp, and the two operator owners must be
// neighbours because which - kOpDsp picks between the two group lists.
enum which { kOruDsp, kOruZvl, kOpDsp, kOpZvl, kZepo };

// The classname is what registration is asked for, and the key is what the constructor is called
// with. The kind is used in the SQL of the file owners alone and is empty for the others.
struct member {
    const char *classname, *key, *label, *description, *omnistring, *kind;
    const char *name_space; /* operators and objects: the class name space */
};

const member kMembers[] = {
    {"orudsp_categoryowner", "browseorudsp", "Oru DSP", "Oru DSP files", "kind:orudsp", "orudsp", nullptr},
    {"oruzvl_categoryowner", "browseoruzvl", "Oru Zarvel", "Oru Zarvel files", "kind:oruzvl", "oruzvl", nullptr},
    {"oruop_dsp_categoryowner", "browseoruop_dsp", "Operators", "Oru DSP Operators", "", "", "dsp.oru"},
    {"oruop_zvl_categoryowner", "browseoruop_zvl", "Operators", "Oru Zarvl Operators", "", "", "zvl.oru"},
    {"zepo_categoryowner", "browsezepo", "Objects", "Zepo Objects", "", "", "zepo"},
};

// The shared record must stay the first member, because the common attributes are read at offsets
// from the start of the object.
struct t_languageowner {
    t_categoryowner o;
    long which;
    std::vector<symbol *> *classes;  /* the name space's class names, sorted */
    std::vector<symbol *> *results;  /* the rows of the last "results" */
    symbol *selected;                /* the chosen group or category */
    symbol *search;
    std::map<symbol *, std::vector<symbol *>> *categories; /* export language: category to its classes */
    std::vector<symbol *> *categorynames;
};

// Indexed like kMembers; an entry is filled when its class registers.
vekclass *s_classes[5];
/* The operator groups of each code-generation language, as last listed as tabs. */
std::vector<symbol *> s_groups[2];
constexpr size_t kMaxGroups = 99;

// One constructor serves all five classes and tells them apart by the key it is called with, which
// is the key given at registration. An unknown key gives null.
object *language_new(symbol *key, symbol *)
{
    for (long i = 0; i < 5; i++) {
        const member &m = kMembers[i];
        if (key != gensym(m.key))
            continue;
        auto *x = (t_languageowner *)object_alloc(s_classes[i]);
        if (!x)
            return nullptr;
        t_categoryowner *o = &x->o;
        o->rowheight = 20;
        o->detailsheight = 40;
        o->label = gensym_tr(m.label);
        o->description = gensym_tr(m.description);
        o->omnistring = gensym(m.omnistring);
        o->prefix = gensym("");
        o->kind = gensym("");
        o->sql = new categoryowner_sql;
        o->text = new std::string;
        x->which = i;
        x->classes = new std::vector<symbol *>;
        x->results = new std::vector<symbol *>;
        x->categories = new std::map<symbol *, std::vector<symbol *>>;
        x->categorynames = new std::vector<symbol *>;
        // The empty symbol, not null, so that language_results can read both names without a
        // check.
        x->selected = x->search = gensym("");
        return (object *)x;
    }
    return nullptr;
}

// The file owners answer with SQL. The other three keep their class names in memory and answer
// through "results" and "nthresult".
bool isfile(t_languageowner *x) { return x->which == kOruDsp || x->which == kOruZvl; }

/* The object bound to the name, when it is a dictionary. */
_dictionary *bound_dictionary(const char *name)
{
    auto *o = (object *)gensym(name)->thing;
    // The order matters: the object must be present and valid before its class name is asked for.
    return o && object_valid(o) && object_classname(o) == gensym("dictionary") ? (_dictionary *)o : nullptr;
}

/* The operator dictionary of the language, or null after saying so. */
_dictionary *operators(t_languageowner *x)
{
    // Looked up on each call rather than kept, so a dictionary bound or replaced later is found.
    _dictionary *d = bound_dictionary(kMembers[x->which].name_space);
    if (!d)
        error("%s can't get operator dictionary", x->which == kOpDsp ? "oruop_dsp" : "oruop_zvl");
    return d;
}

// Copies the keys out in the dictionary's own order and then gives the key array back. A null
// dictionary or a failed read gives an empty list.
std::vector<symbol *> orderedkeys(_dictionary *d)
{
    std::vector<symbol *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == VEK_ERR_NONE)
        out.assign(keys, keys + n);
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

/* The class names of the language's name space but "newobj", sorted. */
std::vector<symbol *> classnames(const char *name_space)
{
    std::vector<symbol *> out;
    long n = 0;
    symbol **keys = nullptr;
    // With no table for the name space the list stays empty.
    if (_hashtab *table = class_namespace_fromsym(gensym(name_space)))
        if (hashtab_getkeys(table, &n, &keys) == VEK_ERR_NONE && keys)
            for (long i = 0; i < n; i++)
                if (keys[i] != gensym("newobj"))
                    out.push_back(keys[i]);
    sysmem_freeptr(keys);
    categoryowner_sortnames(out);
    return out;
}

// Makes a new dictionary each time. A null category gives an empty one, which language_query reads
// as no choice.
_dictionary *criteria(symbol *category)
{
    _dictionary *d = dictionary_new();
    if (category)
        dictionary_appendsym(d, gensym("category"), category);
    return d;
}

// There are no base queries; language_finalize gathers the names instead.
void language_basequery(t_languageowner *, long, const categoryowner_sql **out) { *out = nullptr; }

// The file owners have nothing to gather and are done at once. For the operator owners a nonzero
// flag reads the class names afresh and a zero flag changes nothing. For the export language a
// nonzero flag builds the names and categories once, and a zero flag empties them so that they can
// be built again.
void language_finalize(t_languageowner *x, long flag)
{
    if (isfile(x)) {
        x->o.done = 1;
    } else if (x->which != kZepo) {
        if (flag) {
            *x->classes = classnames(kMembers[x->which].name_space);
            x->o.done = 1;
        }
    } else if (flag && !x->o.done) {
        *x->classes = classnames("zepo");
        _dictionary *ref = bound_dictionary("##zepo_refdict##");
        // Sorts each class under its category. A class with no entry, or with an empty category,
        // gets no group and is found only when all classes are listed. Since this appends, running
        // it twice without clearing would list each class twice, which the test of done prevents.
        for (symbol *name : *x->classes) {
            object *entry = nullptr;
            symbol *category = nullptr;
            if (ref && dictionary_getdictionary(ref, name, &entry) == VEK_ERR_NONE && entry &&
                dictionary_getsym((_dictionary *)entry, gensym("category"), &category) == VEK_ERR_NONE &&
                category && *category->name)
                (*x->categories)[category].push_back(name);
        }
        x->categorynames->clear();
        for (auto &c : *x->categories)
            x->categorynames->push_back(c.first);
        // The map is ordered by symbol address, not by spelling, so the names need a sort before
        // they become tabs.
        categoryowner_sortnames(*x->categorynames);
        x->o.done = 1;
    } else if (!flag) {
        x->classes->clear();
        x->categories->clear();
        x->categorynames->clear();
        x->o.done = 0;
    }
}

// Operator groups keep the order of the dictionary, while the export language's categories are
// sorted. The file owners get an empty list of names.
void language_filtertab(t_languageowner *x, _dictionary **out)
{
    if (x->which == kOpDsp || x->which == kOpZvl) {
        // One list for each language, shared by all its owners. language_ouc_dictionary reads it
        // to turn a tab number back into a group, so the tabs must have been listed first.
        std::vector<symbol *> &groups = s_groups[x->which - kOpDsp];
        groups.clear();
        if (_dictionary *d = operators(x))
            for (symbol *g : orderedkeys(d))
                if (groups.size() < kMaxGroups)
                    groups.push_back(g);
        *out = categoryowner_tabs(groups);
    } else {
        *out = categoryowner_tabs(x->which == kZepo ? *x->categorynames : std::vector<symbol *>{});
    }
}

// Turns a tab number into the criteria for language_query. Named tabs count from 1, so tab 2 is
// names[1]. For the export language tab 0 gives "All"; any other tab outside the list gives an
// empty dictionary.
void language_ouc_dictionary(t_languageowner *x, long tab, long, _dictionary **out)
{
    const std::vector<symbol *> *names = x->which == kOpDsp || x->which == kOpZvl ? &s_groups[x->which - kOpDsp]
                                         : x->which == kZepo                     ? x->categorynames
                                                                                  : nullptr;
    if (names && tab > 0 && tab <= (long)names->size())
        *out = criteria((*names)[tab - 1]);
    else
        *out = criteria(x->which == kZepo && tab == 0 ? gensym_tr("All") : nullptr);
}

// The file owners return a query. The others leave *out null and only note the search text and the
// chosen category, which language_results uses, so this must run before it.
void language_query(t_languageowner *x, symbol *text, _dictionary *extra, const categoryowner_sql **out)
{
    *out = nullptr;
    if (isfile(x)) {
        categoryowner_sql &sql = *x->o.sql;
        // Cleared before the search clause adds its bound values, so that values and placeholders
        // stay in step.
        sql.values.clear();
        const std::string search = categoryowner_searchclause(text, "_filename", sql.values);
        // The kind comes from the constant table and is written straight into the text.
        sql.text = std::string("SELECT _filename FROM _things WHERE _kind IS '") + kMembers[x->which].kind + "' " +
                   search + " AND _status = '' ORDER BY _filename";
        *out = &sql;
        return;
    }
    x->search = text ? text : gensym("");
    // No dictionary, or one without a category, ends as the empty symbol, which stands for no
    // choice.
    symbol *category = nullptr;
    if (!extra || dictionary_getsym(extra, gensym("category"), &category) != VEK_ERR_NONE || !category)
        category = gensym("");
    x->selected = category;
}

// Builds the rows in two steps: first the candidates from the chosen group, or all classes when
// none is chosen, then those that match the search text. The rows are kept for language_nthresult.
void language_results(t_languageowner *x, long *count, long *fields)
{
    *count = 0;
    *fields = 1;
    x->results->clear();
    std::vector<symbol *> candidates;
    if (x->which == kZepo) {
        if (!x->categories->empty() && *x->selected->name && x->selected != gensym_tr("All")) {
            // A category that is no longer in the map leaves no candidates, so the result is empty
            // rather than everything.
            auto it = x->categories->find(x->selected);
            if (it != x->categories->end()) {
                // Sorts a copy, so the map's own list is left alone.
                candidates = it->second;
                categoryowner_sortnames(candidates);
            }
        } else {
            candidates = *x->classes;
        }
    } else {
        _dictionary *d = operators(x);
        // The count was set to 0 and the rows cleared above, so this is a valid empty answer.
        if (!d)
            return;
        object *group = nullptr;
        // Presence is tested apart from the read: a name that is not an entry lists all classes,
        // while an entry that is not a dictionary lists none.
        if (dictionary_hasentry(d, x->selected)) {
            if (dictionary_getdictionary(d, x->selected, &group) == VEK_ERR_NONE && group)
                candidates = orderedkeys((_dictionary *)group);
        } else {
            candidates = *x->classes;
        }
    }
    for (symbol *name : candidates)
        if (categoryowner_selfmatch(name->name, x->search))
            x->results->push_back(name);
    *count = (long)x->results->size();
}

// A number outside the last results leaves the row untouched.
void language_nthresult(t_languageowner *x, long n, char **row)
{
    if (n >= 0 && n < (long)x->results->size())
        row[0] = (char *)(*x->results)[n]->name;
}

// Export language names are shown whole. For the others the text from the last dot on is cut, so
// "gain.oru" shows as "gain". The name points into the owner's text, which the next row or
// language_makedetails overwrites.
void language_filter(t_languageowner *x, long, long, char **row, _dictionary *, const char **name, char *,
                     _dictionary **details, symbol **kind)
{
    const char *dot = x->which == kZepo ? nullptr : std::strrchr(row[0], '.');
    x->o.text->assign(row[0], dot ? (size_t)(dot - row[0]) : std::strlen(row[0]));
    *name = x->o.text->c_str();
    *kind = gensym(isfile(x) ? kMembers[x->which].kind : "object");
    *details = categoryowner_details();
}

// Clearing mustfree tells the caller that the text stays with the owner. It is empty when the
// result carries no file name.
void language_makedetails(t_languageowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    std::string &out = *x->o.text;
    out.clear();
    symbol *filename = nullptr;
    if (result && dictionary_getsym(result, gensym("filename"), &filename) == VEK_ERR_NONE && filename) {
        if (x->which != kZepo) {
            out = "<b>" + categoryowner_escaped(filename->name) + "</b><br />";
        } else {
            symbol *digest = gensym("");
            object *entry = nullptr;
            // The digests come from the dictionary bound to "zepo", not from the reference
            // dictionary used for the categories. With no entry the digest stays empty.
            if (_dictionary *descriptions = bound_dictionary("zepo"))
                if (dictionary_getdictionary(descriptions, filename, &entry) == VEK_ERR_NONE && entry)
                    dictionary_getsym((_dictionary *)entry, gensym("digest"), &digest);
            out = "<b>" + categoryowner_escaped(filename->name) + "</b> - " +
                  categoryowner_escaped(digest ? digest->name : "");
        }
    }
    *text = out.c_str();
}

} // namespace

// Registers the one class with that name. False means the name is not in the table and nothing was
// done.
bool languageowner_register(const char *classname)
{
    for (long i = 0; i < 5; i++) {
        if (std::strcmp(kMembers[i].classname, classname) != 0)
            continue;
        vekclass *c = class_new(classname, (method)language_new, nullptr, sizeof(t_languageowner), nullptr,
                                ATOM_CANT, 0L);
        std::vector<std::pair<method, const char *>> methods = {
            {(method)language_basequery, "basequery"},   {(method)language_finalize, "finalize"},
            {(method)language_filtertab, "filtertab"},   {(method)language_ouc_dictionary, "ouc_dictionary"},
            {(method)language_query, "query"},           {(method)language_filter, "filter"},
            {(method)language_makedetails, "makedetails"},
        };
        // Only owners that keep rows in memory get these two; the file owners' rows come from
        // their query.
        if (i >= kOpDsp) {
            methods.push_back({(method)language_results, "results"});
            methods.push_back({(method)language_nthresult, "nthresult"});
        }
        for (auto &m : methods)
            class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
        categoryowner_addattrs(c);
        class_register(gensym("nobox"), c);
        // language_new allocates from this entry, so it is filled before the constructor is made
        // known under its key.
        s_classes[i] = c;
        categoryowner_register(gensym(kMembers[i].key), language_new);
        return true;
    }
    return false;
}

} // namespace unibrowser
