/* Snippet search and the object of the day (see snippetsearch.h). */
#include "browser/search/snippetsearch.h"
#include "browser/search/search.h"
#include "environment/db/vekdb.h"
#include "environment/snippets.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/symbol.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

using namespace unibrowser;

namespace {

// Finds snippets by id, exact name or words, reads snippet information from their files, and picks
// an object for the day. The three entry points write their own statements but share run and
// therefore its database and its -1 without one. Both snippet lookups read the patcher file behind
// a row and pass it to extended_info, so a row alone is not enough for a result. Values are pushed
// in the order of their placeholders.
constexpr int kMaxDraws = 32;

Bound bound_text(const std::string &s)
{
    Bound b;
    b.text = s;
    return b;
}

/* The nine patterns of a word in _name and _refs. */
std::string word_patterns(Values &v, const std::string &text)
{
    const std::string w = escape_forlike(text);
    const char *e = like_escape(w);
    std::string s;
    const struct {
        const char *column, *pre;
    } patterns[] = {{"_name", ""},    {"_name", "% "},  {"_name", "%."},  {"_name", "%-"}, {"_name", "%\\_"},
                    {"_refs", "%:"},  {"_refs", "%."},  {"_refs", "%-"},  {"_refs", "%\\_"}};
    for (const auto &p : patterns) {
        // These two patterns contain an escaped underscore themselves, so they need ESCAPE even
        // when the word has nothing to escape.
        const bool underscore = std::strcmp(p.pre, "%\\_") == 0;
        s += std::string(s.empty() ? "" : "OR ") + p.column + " LIKE " + (*p.pre ? "'" + std::string(p.pre) + "' || " : "") +
             "? || '%'" + (underscore ? " ESCAPE '\\' " : e);
        v.push_back(bound_text(w));
    }
    return s;
}

// The type's closing quote is not part of the pattern, so a type that merely begins with "oru"
// counts. The blanks around the colon must be there as written.
bool oru_meta(const char *meta) { return meta && std::strstr(meta, "\"type\" : \"oru"); }

/* snippetinfo of a patcher dictionary, copied and extended; null without. */
_dictionary *extended_info(_dictionary *file, short path, t_atom_long id, const char *meta)
{
    object *patcher = nullptr, *info = nullptr;
    if (dictionary_getdictionary(file, gensym("patcher"), &patcher) != 0 || !patcher ||
        dictionary_getdictionary((_dictionary *)patcher, gensym("snippetinfo"), &info) != 0 || !info)
        return nullptr;
    // info lies inside the file's dictionary, which the callers free, so the extended copy has to
    // stand on its own.
    _dictionary *copy = dictionary_clone((_dictionary *)info);
    if (snippet_pathisreadonly(path))
        dictionary_appendlong(copy, gensym("readonly"), 1);
    dictionary_appendlong(copy, gensym("id"), id);
    if (oru_meta(meta))
        dictionary_appendlong(copy, gensym("orusnippet"), 1);
    return copy;
}

} // namespace

long unibrowser_search_snippets_dosearch(t_atom_long id, const char *text, _dictionary *result, long exact)
{
    if (!result)
        return -1;
    // The parenthesis opened here is closed after the branches. It keeps their ORs from reaching
    // past the kind and status tests.
    std::string sql = "SELECT _filename, _path, _id, _meta FROM _things WHERE _kind IS 'snippetfile' AND _status IS ''"
                      " AND (";
    Values v;
    // An id takes precedence and the text is then ignored.
    if (id != 0) {
        sql += "_id IS ?";
        Bound b;
        b.integer = true;
        b.number = id;
        v.push_back(b);
    } else if (!text || !*text)
        return -1;
    else if (exact) {
        // The two values differ: IS compares the text as it stands, LIKE needs it escaped. For a_b
        // they are a_b and a\_b. The colons on both sides make the second test match a whole entry
        // of _refs.
        const std::string w = escape_forlike(text);
        sql += std::string("(_name IS ? OR _refs LIKE '%:' || ? || ':%'") + like_escape(w) + ") ";
        v.push_back(bound_text(text));
        v.push_back(bound_text(w));
    } else {
        sql += "(" + word_patterns(v, text) + ") ";
        // The whole phrase and each single word are alternatives: "big band" gives three sets of
        // nine patterns and so 27 values.
        if (std::strchr(text, ' '))
            for (const std::string &word : split(text, " "))
                sql += " OR (" + word_patterns(v, word) + ") ";
    }
    sql += ")";
    t_db_result *rows = nullptr;
    if (run(sql, v, &rows) != 0 || !rows) {
        object_free(rows);
        return -1;
    }
    bool found = false;
    for (long r = 0, n = db_result_numrecords(rows); r < n; r++) {
        const char *file = db_result_string(rows, r, 0), *folder = db_result_string(rows, r, 1);
        if (!file || !folder)
            continue;
        char name[VEK_PATH_MAX] = "";
        short path = 0;
        _dictionary *d = nullptr;
        // A row whose folder or file cannot be read is passed over, and the others still count.
        if (path_frompathname(folder, &path, name) != 0 || !path || dictionary_read(file, path, &d) != 0 || !d)
            continue;
        // Columns 2 and 3 are _id and _meta, so this depends on the order in the SELECT above.
        if (_dictionary *info = extended_info(d, path, db_result_long(rows, r, 2), db_result_string(rows, r, 3))) {
            dictionary_appenddictionary(result, gensym(file), (object *)info);
            found = true;
        }
        object_free(d);
    }
    object_free(rows);
    // Rows without usable snippet information do not count as a find.
    return found ? 0 : -1;
}

_dictionary *unibrowser_search_getsnippetdictionary(const char *filename)
{
    if (!filename || !*filename)
        return nullptr;
    char name[VEK_PATH_MAX];
    // locatefile_extended is given this buffer instead of the caller's text; the buffer then
    // serves both the read and the query.
    std::snprintf(name, sizeof name, "%s", filename);
    short path = 0;
    t_fourcc type = 0;
    _dictionary *d = nullptr;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 || dictionary_read(name, path, &d) != 0 || !d)
        return nullptr;
    char folder[VEK_PATH_MAX] = "", conformed[VEK_PATH_MAX] = "";
    _dictionary *out = nullptr;
    if (path_topathname(path, "", folder) == 0) {
        // _path is compared with IS, so the spelling must agree exactly. If the path cannot be
        // conformed, the folder is used as it is.
        if (path_nameconform(folder, conformed, 0, 10) != 0)
            std::snprintf(conformed, sizeof conformed, "%s", folder);
        t_db_result *rows = nullptr;
        if (run("SELECT DISTINCT _id, _meta FROM _things WHERE _status IS '' AND _kind IS 'snippetfile' AND "
                "_filename IS ? AND _path IS ?",
                {bound_text(name), bound_text(conformed)}, &rows) == 0 &&
            db_result_numrecords(rows) > 0)
            out = extended_info(d, path, db_result_long(rows, 0, 0), db_result_string(rows, 0, 1));
        object_free(rows);
    }
    object_free(d);
    return out;
}

long unibrowser_search_ootd(_dictionary *d)
{
    std::string sql = "SELECT _name, _desc FROM _things WHERE _status IS '' AND _kind IS 'object' AND _aliasof IS NULL "
                      "AND _name IN (SELECT _name from _things WHERE _kind IS 'reffile' AND _status IS '' AND "
                      "_package in ('Vek', 'TVA', 'Zarvel', 'Vek for Tarn') AND (_path LIKE 'Q31:/docs%'";
    Values v;
    // The repository's reference pages count as a second location only when there is a repository
    // path. The path is escaped because it is part of a LIKE pattern.
    if (const char *repos = vekdb_q31repos()) {
        sql += " OR _path LIKE ? || '/vektva-misc/v5-docs/refpages/%' ESCAPE '\\'";
        v.push_back(bound_text(escape_forlike(repos)));
    }
    sql += "))";
    t_db_result *rows = nullptr;
    const long rc = run(sql, v, &rows);
    const long n = db_result_numrecords(rows);
    if (rc == 0 && n > 0 && d) {
        std::time_t now = std::time(nullptr);
        std::tm midnight = *std::localtime(&now);
        midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
        // Seeded with local midnight, so each call on one day draws the same numbers and, for the
        // same rows, picks the same object.
        std::mt19937 draw((std::mt19937::result_type)std::mktime(&midnight));
        long chosen = -1;
        // Draws may repeat a row, so the limit keeps the loop finite when few or no objects have
        // an example.
        for (int i = 0; i < kMaxDraws; i++) {
            const long row = (long)(draw() % (unsigned long)n);
            if (chosen < 0)
                chosen = row; // the day's first draw stands when no object has an example
            const char *name = db_result_string(rows, row, 0);
            if (name && snippet_exists_forobjectname(gensym(name))) {
                chosen = row;
                break;
            }
        }
        const char *name = db_result_string(rows, chosen, 0), *desc = db_result_string(rows, chosen, 1);
        dictionary_appendstring(d, gensym("name"), name ? name : "");
        dictionary_appendstring(d, gensym("description"), desc ? desc : "");
    }
    object_free(rows);
    // This is the query's code: with no rows it can be 0 while d has received nothing.
    return rc;
}
