/* The package owners (the module packages DROK and Glimbo, the package
 * "Vek for Tarn") and the plug-in owner: items of one kind whose tabs are
 * the names a base pass finds (module folders, object tags, plug-in type
 * descriptions). Every package, folder, tag and type is bound. */
#include "browser/owners/owner_internal.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/fileformat.h"

#include <algorithm>
#include <cstring>

namespace unibrowser {
namespace {

// The values double as indexes into kMembers and s_classes. Entries there must stand in this
// order, since package_new stores the index as which and the methods compare it with these names.
enum which { kDrok, kGlimbo, kVekForTarn, kPlugin };

struct t_packageowner {
    t_categoryowner o; /* lists[0]: the names found, sorted by "finalize" 1 */
    long which;
    std::string *filename; /* a plug-in row's full path */
};

// One row describes one owner: classname and key are what it is registered under, most of the rest
// becomes its attributes, and package is the value bound to "_package = ?". The plug-in row leaves
// package empty because its queries do not bind one.
struct member {
    const char *classname, *key, *label, *description, *omnistring, *prefix, *kind, *package;
    long detailsheight;
    char multiselect;
};

const member kMembers[] = {
    {"drok_categoryowner", "browsedrok", "DROK", "DROK files", "package:drok", ".dk", "patcher", "DROK", 60, 1},
    {"glimbo_categoryowner", "browseglimbo", "Glimbo", "glimbo", "package:glimbo", "", "patcher", "glimbo", 60, 1},
    {"vekfortarn_categoryowner", "browsevekfortarn", "Vek for Tarn", "vekfortarn", "package:Vek for Tarn", "",
     "patcher", "Vek for Tarn", 60, 1},
    {"plugin_categoryowner", "browser_plugin", "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", "", 40, 0},
};

// Filled by packageowner_register, one slot per row of kMembers. package_new allocates from the
// slot, so a class must be registered before its first object is made.
vekclass *s_classes[4];

// Wraps a text as a value for a "?" in a query, so that names with quotes need no escaping in the
// SQL itself.
Bound text_value(const std::string &text)
{
    Bound b;
    b.text = text;
    return b;
}

// One constructor serves all four classes and tells them apart by the key alone. An unknown key or
// a failed allocation gives null.
object *package_new(symbol *key, symbol *)
{
    for (long i = 0; i < 4; i++) {
        const member &m = kMembers[i];
        if (key != gensym(m.key))
            continue;
        auto *x = (t_packageowner *)object_alloc(s_classes[i]);
        if (!x)
            return nullptr;
        t_categoryowner *o = &x->o;
        o->rowheight = 20;
        o->detailsheight = m.detailsheight;
        o->label = gensym_tr(m.label);
        o->description = gensym_tr(m.description);
        o->omnistring = gensym(m.omnistring);
        o->prefix = gensym(m.prefix);
        o->kind = gensym(m.kind);
        o->multiselect = m.multiselect;
        // Only lists[0] is created, and the methods here use it without a null check. It has to
        // exist before the first base pass or tab request.
        o->lists[0] = new std::vector<symbol *>;
        o->sql = new categoryowner_sql;
        o->text = new std::string;
        x->which = i;
        x->filename = new std::string;
        return (object *)x;
    }
    return nullptr;
}

// Adds a name once. Equal names give the same symbol, so comparing pointers is enough to find a
// duplicate. Null and empty names are ignored, which the callers rely on.
void addname(t_packageowner *x, const char *name)
{
    if (!name || !*name)
        return;
    symbol *s = gensym(name);
    std::vector<symbol *> &names = *x->o.lists[0];
    if (std::find(names.begin(), names.end(), s) == names.end())
        names.push_back(s);
}

/* The part of a path after its last "/". */
void addfolder(t_packageowner *x, const char *path)
{
    // "/packs/drok/bass" adds "bass". A path ending in "/" gives an empty name, which addname
    // drops, and a path without any "/" adds nothing.
    if (const char *slash = path ? std::strrchr(path, '/') : nullptr)
        addname(x, slash + 1);
}

/* The tags of a comma-separated list, trimmed, but those that name the
 * package's own families. */
void addtags(t_packageowner *x, const char *tags)
{
    static const char *const kFamilies[] = {"Tarn", "MC", "Vek", "TVA", "V4T"};
    // From "Tarn, lfo,osc" the names "lfo" and "osc" are added. Trimming comes before the
    // comparison, as " Tarn" would otherwise not be recognised. Case counts, so "tarn" would be
    // kept.
    for (const std::string &tag : split(tags ? tags : "", ",")) {
        const std::string t = trim(tag);
        if (std::none_of(std::begin(kFamilies), std::end(kFamilies), [&t](const char *f) { return t == f; }))
            addname(x, t.c_str());
    }
}

void package_basequery(t_packageowner *x, long stage, const categoryowner_sql **out)
{
    *out = nullptr;
    // There is one base query, at stage 0. Later stages and an owner whose names are complete get
    // null, which *out was set to beforehand.
    if (x->o.done || stage != 0)
        return;
    categoryowner_sql &sql = *x->o.sql;
    // The same sql object also serves package_query, so values left from an earlier query must go,
    // or they would be bound to the wrong "?".
    sql.values.clear();
    switch (x->which) {
    case kDrok:
        sql.text = "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = ? AND "
                   "_filename LIKE 'dk.%'";
        break;
    case kGlimbo:
        sql.text = "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = ?";
        break;
    case kVekForTarn:
        sql.text = "SELECT _kind, _path, _tags FROM _things WHERE _status = '' AND _package = ? AND _kind IN "
                   "('clipping', 'object')";
        break;
    default:
        // package_baseresult reads columns by position, here _typedesc as the fourth. The query
        // has no "?", so it returns before the package value is added.
        sql.text = "SELECT _filename, _kind, _type, _typedesc FROM _things WHERE (_kind IS 'audioplugin' OR _kind "
                   "IS 'vekfortarn') AND _status = '' ";
        *out = &sql;
        return;
    }
    sql.values.push_back(text_value(kMembers[x->which].package));
    *out = &sql;
}

// Takes one row of the base query and adds the names it holds to lists[0]. The field counts
// checked here follow the column order in package_basequery, so the two must be changed together.
void package_baseresult(t_packageowner *x, long, long, long fields, char **row)
{
    if (x->which == kDrok || x->which == kGlimbo) {
        if (fields > 0)
            addfolder(x, row[0]);
    } else if (x->which == kVekForTarn) {
        if (fields < 3 || !row[0])
            return;
        // Columns are _kind, _path and _tags: a clipping is sorted under its folder, an object
        // under its tags.
        if (std::strcmp(row[0], "clipping") == 0)
            addfolder(x, row[1]);
        else
            addtags(x, row[2]);
    } else if (fields > 3) {
        addname(x, row[3]);
    }
}

// Flag 1 ends a base pass: the names are sorted and package_basequery stops asking. Flag 0 empties
// the list whether or not a pass was completed, and allows a new one.
void package_finalize(t_packageowner *x, long flag)
{
    if (flag) {
        categoryowner_sortnames(*x->o.lists[0]);
        x->o.done = 1;
    } else {
        x->o.lists[0]->clear();
        x->o.done = 0;
    }
}

void package_filtertab(t_packageowner *x, _dictionary **out) { *out = categoryowner_tabs(*x->o.lists[0]); }

// The tab number counts in the same sorted list that package_filtertab built the tabs from, with
// tab 0 for "All". The list must not change between the two calls, or a tab would select another
// name.
void package_ouc_dictionary(t_packageowner *x, long tab, long, _dictionary **out)
{
    *out = categoryowner_tabcriteria(*x->o.lists[0], tab);
}

void package_createpreviewcomponent(t_packageowner *, object *, void **out) { *out = nullptr; }

// Turns missing criteria, a missing entry and an empty name alike into null, so category_clause
// has one case to test for "no category".
symbol *category_of(_dictionary *extra)
{
    symbol *category = nullptr;
    if (!extra || dictionary_getsym(extra, gensym("category"), &category) != VEK_ERR_NONE || !category ||
        !*category->name)
        return nullptr;
    return category;
}

/* The criteria's category as a clause: a clipping lying in a folder of
 * that name, and for Vek for Tarn also an object carrying it as a tag. */
std::string category_clause(t_packageowner *x, symbol *category, Values &values)
{
    if (!category)
        return "";
    if (x->which == kPlugin) {
        values.push_back(text_value(category->name));
        return " AND _typedesc = ? ";
    }
    Values paths;
    std::string folder = categoryowner_searchclause(category, "_path", paths);
    if (x->which != kVekForTarn) {
        values.insert(values.end(), paths.begin(), paths.end());
        return folder;
    }
    // The folder test is put inside brackets below, where a leading " AND " would be a syntax
    // error. Its five characters are cut, so the search clause has to begin with exactly that.
    folder = folder.substr(std::strlen(" AND "));
    const std::string tag = escape_forlike(category->name), esc = like_escape(tag);
    values.insert(values.end(), paths.begin(), paths.end());
    // For "lfo" the patterns are "%,lfo%", "%, lfo%" and "%lfo,%". They use the name escaped for
    // LIKE; the value after them is compared with "=" and so must be the plain name.
    for (const std::string &pattern : {"%," + tag + "%", "%, " + tag + "%", "%" + tag + ",%"})
        values.push_back(text_value(pattern));
    values.push_back(text_value(category->name));
    return " AND ((_kind IS 'clipping' AND " + folder + ") OR (_kind IS 'object' AND (_tags LIKE ?" + esc +
           "OR _tags LIKE ?" + esc + "OR _tags LIKE ?" + esc + "OR _tags = ?))) ";
}

// The first switch gathers clauses and values, the second puts the text together. Values are bound
// by position: package first, then search, then category, just as their clauses follow one another
// in each text. The result lies in x and holds until the next query of either sort.
void package_query(t_packageowner *x, symbol *text, _dictionary *extra, const categoryowner_sql **out)
{
    categoryowner_sql &sql = *x->o.sql;
    sql.values.clear();
    std::string search, category;
    switch (x->which) {
    case kDrok:
    case kGlimbo:
    case kVekForTarn:
        sql.values.push_back(text_value(kMembers[x->which].package));
        // Vek for Tarn searches the column it shows and sorts by, _name, while the two module
        // packages use _filename.
        search = categoryowner_searchclause(text, x->which == kVekForTarn ? "_name" : "_filename", sql.values);
        category = category_clause(x, category_of(extra), sql.values);
        break;
    default:
        search = categoryowner_searchclause(text, "_filename", sql.values);
        category = category_clause(x, category_of(extra), sql.values);
        break;
    }
    switch (x->which) {
    case kDrok:
        sql.text = "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = ? " +
                   search + category + " ORDER BY _filename ASC";
        break;
    case kGlimbo:
        sql.text = "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = ? " +
                   search + category + " ORDER BY _filename";
        break;
    case kVekForTarn:
        sql.text = "SELECT _name, _kind, _text FROM _things WHERE _status = '' AND _kind IN ('clipping', 'object') "
                   "AND _package = ? " + search + category + " ORDER BY _name";
        break;
    default:
        sql.text = "SELECT _name, _path, _kind, _typedesc, _filename FROM _things WHERE (_kind IS 'audioplugin' OR "
                   "_kind IS 'vekfortarn') " + search + category + " AND _status = '' ORDER BY _name";
        break;
    }
    *out = &sql;
}

/* The name cut where ".vekpat" begins. */
std::string cut_patcher(const char *name)
{
    // The first ".vekpat" counts even if more follows: "bass.vekpat" and "bass.vekpat.bak" both
    // give "bass". A name without it is returned whole.
    const char *suffix = std::strstr(name, ".vekpat");
    return suffix ? std::string(name, (size_t)(suffix - name)) : std::string(name);
}

// Turns one row of package_query into a name, a kind and details. Columns are read by position, so
// each case depends on the column order of its own query. The name points into x->o.text, which
// the next row or package_makedetails overwrites, so the browser has to take it before then.
void package_filter(t_packageowner *x, long, long fields, char **row, _dictionary *, const char **name, char *skip,
                    _dictionary **details, symbol **kind)
{
    const char *text = nullptr;
    *details = categoryowner_details();
    switch (x->which) {
    case kDrok:
        // "dk.bass.vekpat" is shown as "bass": the three characters of "dk." are passed over, then
        // the suffix is cut.
        if (!std::strstr(row[0], "dk.")) {
            *skip = 1;
            return;
        }
        *x->o.text = cut_patcher(std::strlen(row[0]) > 3 ? row[0] + 3 : "");
        *kind = gensym("clipping");
        text = fields > 1 ? row[1] : nullptr;
        break;
    case kGlimbo:
        *x->o.text = cut_patcher(row[0]);
        *kind = gensym("clipping");
        text = fields > 1 ? row[1] : nullptr;
        break;
    case kVekForTarn:
        *x->o.text = cut_patcher(row[0]);
        *kind = gensym(fields > 1 && row[1] ? row[1] : "");
        text = fields > 2 ? row[2] : nullptr;
        break;
    default: {
        /* the result's file name is the plug-in's full path */
        const std::string path = fields > 1 && row[1] ? row[1] : "";
        // Under these three paths the display name serves as the last part, elsewhere _filename
        // does. "Q31_AU:/" with the name "Echo" gives "Q31_AU:/Echo"; "/plugs" with the file
        // "Echo.vst3" gives "/plugs/Echo.vst3", the "/" being added only where the path does not
        // end in one.
        const bool plugfolder = path == "Q31_VST:/" || path == "Q31_VST3:/" || path == "Q31_AU:/";
        const char *leaf = plugfolder ? row[0] : (fields > 4 && row[4] ? row[4] : "");
        *x->o.text = row[0];
        *x->filename = path + (path.empty() || path.back() != '/' ? "/" : "") + leaf;
        if (x->filename->size() > 2047)
            x->filename->resize(2047);
        // Replaces the caller's column, so it must come after the display name and the leaf have
        // been copied from row[0]. The pointer holds until the next plug-in row.
        row[0] = (char *)x->filename->c_str();
        *kind = gensym(fields > 2 && row[2] ? row[2] : "");
        // package_makedetails looks for this same key in the result's metadata to show the type
        // below the name.
        dictionary_appendsym(*details, gensym("category"), gensym(fields > 3 && row[3] ? row[3] : ""));
        break;
    }
    }
    *name = x->o.text->c_str();
    if (x->which != kPlugin)
        categoryowner_append_description(text, *details);
}

// Gives null when the result has no metadata or the metadata has no such string, so callers test
// one pointer.
const char *metadata_string(_dictionary *result, const char *key)
{
    object *metadata = nullptr;
    const char *s = nullptr;
    if (dictionary_getdictionary(result, gensym("metadata"), &metadata) != VEK_ERR_NONE || !metadata ||
        dictionary_getstring((_dictionary *)metadata, gensym(key), &s) != VEK_ERR_NONE)
        return nullptr;
    return s;
}

void package_makedetails(t_packageowner *x, _dictionary *result, const char **text, char *mustfree)
{
    *mustfree = 0;
    std::string &out = *x->o.text;
    // Emptied first, so a call without a result shows nothing. The text stays with x, hence
    // mustfree 0, and *text is set again at the end because building the string may move it.
    out.clear();
    *text = out.c_str();
    if (!result)
        return;
    symbol *filename = nullptr, *displayname = nullptr, *kind = nullptr;
    dictionary_getsym(result, gensym("filename"), &filename);
    dictionary_getsym(result, gensym("displayname"), &displayname);
    dictionary_getsym(result, gensym("kind"), &kind);
    const char *name = filename ? filename->name : "";
    const char *description = metadata_string(result, "description");
    if (x->which == kDrok) {
        // A description replaces the name altogether; the name in bold appears only without one.
        out = description ? categoryowner_escaped(description) : "<b>" + categoryowner_escaped(name) + "</b><br />";
    } else if (x->which == kPlugin) {
        symbol *category = nullptr;
        object *metadata = nullptr;
        if (dictionary_getdictionary(result, gensym("metadata"), &metadata) == VEK_ERR_NONE && metadata)
            dictionary_getsym((_dictionary *)metadata, gensym("category"), &category);
        out = "<b>" + categoryowner_escaped(displayname ? displayname->name : "") + "</b><br />" +
              categoryowner_escaped(category ? category->name : "");
    } else {
        std::string bare = name;
        {
            // The suffix is stripped in place, so this works on a copy and leaves the symbol's own
            // name alone. Names are cut to what fits the buffer.
            char buffer[2048];
            strncpy_zero(buffer, name, sizeof buffer);
            const t_fourcc json = VEK_FOURCC('J', 'S', 'O', 'N');
            fileformat_stripsuffix(buffer, &json, 1);
            bare = buffer;
        }
        out = "<b>" + categoryowner_escaped(bare.c_str()) + "</b>";
        /* objects have no class information to give a digest */
        if (description && (x->which == kGlimbo || kind == gensym("clipping")))
            out += " - " + categoryowner_escaped(description);
    }
    *text = out.c_str();
}

} // namespace

// Registers the one class whose name matches and returns true. False for other names is what lets
// categoryowner_registermember go on to the language owners.
bool packageowner_register(const char *classname)
{
    const std::pair<method, const char *> methods[] = {
        {(method)package_basequery, "basequery"},
        {(method)package_baseresult, "baseresult"},
        {(method)package_finalize, "finalize"},
        {(method)package_filtertab, "filtertab"},
        {(method)package_ouc_dictionary, "ouc_dictionary"},
        {(method)package_createpreviewcomponent, "createpreviewcomponent"},
        {(method)package_query, "query"},
        {(method)package_filter, "filter"},
        {(method)package_makedetails, "makedetails"},
    };
    for (long i = 0; i < 4; i++) {
        if (std::strcmp(kMembers[i].classname, classname) != 0)
            continue;
        vekclass *c = class_new(classname, (method)package_new, nullptr, sizeof(t_packageowner), nullptr, ATOM_CANT,
                                0L);
        for (auto &m : methods)
            class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
        categoryowner_addattrs(c);
        class_register(gensym("nobox"), c);
        // Set before the key is registered, because package_new reads this slot as soon as an
        // owner is asked for.
        s_classes[i] = c;
        categoryowner_register(gensym(kMembers[i].key), package_new);
        return true;
    }
    return false;
}

} // namespace unibrowser
