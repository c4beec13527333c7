/* Search completion (see complete.h). The completed word, like every other
 * value, is bound. */
#include "browser/search/complete.h"
#include "browser/collections/collection.h"
#include "browser/search/search.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/symbol.h"

#include <cctype>
#include <unordered_set>

namespace unibrowser {
namespace {

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char can hold for bytes above 127.
std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// Only the name is lowercased, so the word must arrive in lower case. "Warm Pads" matches "wa" at
// its start and "pa" through " pa", but not "arm", which begins inside a word.
bool matches(const std::string &name, const std::string &word)
{
    const std::string l = lower(name);
    return word.empty() || l.compare(0, word.size(), word) == 0 || l.find(" " + word) != std::string::npos;
}

_atomarray *symbols(const std::vector<std::string> &names)
{
    _atomarray *array = atomarray_new(0, nullptr);
    for (const std::string &n : names) {
        atom a;
        atom_setsym(&a, gensym(n.c_str()));
        atomarray_appendatom(array, &a);
    }
    return array;
}

// Carries user text as a parameter instead of pasting it into the SQL, so a quote in it cannot end
// a literal.
Bound bound_text(const std::string &s)
{
    Bound b;
    b.text = s;
    return b;
}

} // namespace

// Keeps the order of the names and any duplicates. The word must already be lowercase, as matches
// requires.
std::vector<std::string> searchcollectionnames(const std::vector<std::string> &names, const std::string &word)
{
    std::vector<std::string> out;
    for (const std::string &n : names)
        if (matches(n, word))
            out.push_back(n);
    return out;
}

} // namespace unibrowser

using namespace unibrowser;

long unibrowser_search_autocomplete_collections(const char *word, _dictionary *result)
{
    std::string w = lower(word ? word : "");
    // A typed domain is dropped: "pads@user" completes as "pads". Without an "@", find gives npos
    // and substr keeps the whole word.
    w = w.substr(0, w.find('@'));
    _dictionary *d = dictionary_new();
    const struct {
        long source;
        const char *key;
    } flat[] = {{kUserSource, "collections"}, {kFactorySource, "orbel"}};
    // The names from all places of one source kind go into a single array under one key, and the
    // key is left out when nothing matched.
    for (const auto &f : flat) {
        std::vector<std::string> found;
        for (const Source &s : collection_sources(f.source))
            for (const std::string &n : searchcollectionnames(collection_getnamesinvol(s), w))
                found.push_back(n);
        if (!found.empty())
            dictionary_appendatomarray(d, gensym(f.key), (object *)symbols(found));
    }
    std::vector<Source> packages = collection_packagesources();
    if (!packages.empty()) {
        // Unlike the flat keys, "packages" is written whenever there are packages, even if none
        // has a match and the array stays empty.
        _atomarray *array = atomarray_new(0, nullptr);
        // The entries are dictionaries made below and held by this array, so the flag makes
        // freeing the array free them as well.
        atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
        for (const Source &s : packages) {
            std::vector<std::string> found = searchcollectionnames(collection_getnamesinvol(s), w);
            if (found.empty())
                continue;
            // Each package with a match gets its own dictionary, with the package name as its
            // single key.
            _dictionary *p = dictionary_new();
            dictionary_appendatomarray(p, gensym(s.package.c_str()), (object *)symbols(found));
            atom a;
            atom_setobj(&a, p);
            atomarray_appendatom(array, &a);
        }
        dictionary_appendatomarray(d, gensym("packages"), (object *)array);
    }
    // The result is filled and 1 returned even when no name matched.
    dictionary_appenddictionary(result, gensym("sqlresult"), (object *)d);
    return 1;
}

long unibrowser_search_autocomplete_dosearch(long mode, const char *text, _dictionary *result)
{
    if (!text || !*text || !result || mode < 0 || mode > 2)
        return -1;
    std::vector<std::string> pieces = split(text, ",");
    if (pieces.empty())
        return -1;
    std::string search;
    // The last piece is left out because it is the word still being typed. Writing the test as i +
    // 1 avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < pieces.size(); i++) {
        std::string piece = pieces[i];
        // A finished piece with a blank is quoted so that it stays one value: tag:drum loop has
        // its colon at 3, so start is 4 and the piece becomes tag:"drum loop". A value that
        // already opens with a quote or parenthesis is left alone, as is a piece that ends at its
        // colon.
        if (piece.find(' ') != std::string::npos) {
            size_t colon = piece.find(':');
            size_t start = colon == std::string::npos ? 0 : colon + 1;
            if (start < piece.size() && piece[start] != '"' && piece[start] != '(')
                piece = piece.substr(0, start) + "\"" + piece.substr(start) + "\"";
        }
        search += (i ? " " : "") + piece;
    }
    const std::string word = lower(trim(pieces.back()));
    search += " " + word;
    // Collection names depend on the last word alone. The completed pieces do not narrow them, and
    // this path leaves before the tokens are checked.
    if (mode == 2)
        return unibrowser_search_autocomplete_collections(unquote(word).c_str(), result);

    TokenList tokens = tokenize(search.c_str());
    if (tokens.empty())
        return -1;
    QueryInfo q;
    // q keeps a pointer to the tokens, so they must live as long as q is in use.
    q.tokens = &tokens;
    parse(q, nullptr);
    // Two forms of the word are needed: typed for plain comparison with the tags read back, and w,
    // escaped for use inside LIKE patterns.
    const std::string typed = unquote(word);
    const std::string w = unquote(escape_forlike(word));
    const char *e = like_escape(w);
    std::string sql;
    Values values;
    if (mode == 1) {
        sql = std::string("SELECT DISTINCT _tags FROM _things WHERE (_tags LIKE ? || '%'") + e +
              "OR _tags LIKE '% ' || ? || '%'" + e + "OR _tags LIKE '%,' || ? || '%'" + e + ")";
        // One value for each of the three placeholders above: the word at the start of the tags,
        // after a blank and after a comma.
        values = {bound_text(w), bound_text(w), bound_text(w)};
    } else {
        // status_condition receives values before the word is added, so anything it binds stands
        // ahead of the word, just as its text stands ahead of the LIKE patterns.
        sql = "SELECT _filename, _desc, _kind FROM _things WHERE (_filename IS NOT NULL AND " +
              status_condition(values) + " AND _kind NOT IN ('folder', 'application')) AND (_filename LIKE ? || '%'" + e;
        values.push_back(bound_text(w));
        // Short words match in fewer places. "kick" is found anywhere, as in "bigkick"; "ki" only
        // at the start or after a blank, hyphen, dot or underscore; "k" only at the start. The
        // length is that of w in bytes, after escaping.
        if (w.size() >= 3) {
            sql += std::string(" OR _filename LIKE '%' || ? || '%'") + e;
            values.push_back(bound_text(w));
        } else if (w.size() == 2) {
            for (const char *pre : {"% ", "%-", "%."}) {
                sql += std::string(" OR _filename LIKE '") + pre + "' || ? || '%'" + e;
                values.push_back(bound_text(w));
            }
            // An underscore is itself a wildcard in LIKE, so this separator is escaped and brings
            // its own ESCAPE clause instead of joining the loop above.
            sql += " OR _filename LIKE '%\\_' || ? || '%' ESCAPE '\\'";
            values.push_back(bound_text(w));
        }
        sql += ")";
    }
    // The condition goes in parentheses; its ordering and limit after them.
    QueryInfo tail = q;
    // Only the copy loses its condition; q.where is still needed just below. The parentheses there
    // keep an OR in the condition from widening the match beyond the typed word.
    tail.where.clear();
    if (!q.where.empty()) {
        sql += " AND (" + q.where + ")";
        values.insert(values.end(), q.values.begin(), q.values.end());
    }
    Values tailvalues;
    sql += tail.querystring(&tailvalues);
    // Values are bound by position, so they are appended in the order of their text: word,
    // condition, then ordering and limit.
    values.insert(values.end(), tailvalues.begin(), tailvalues.end());

    t_db_result *rows = nullptr;
    if (run(sql, values, &rows) != 0 || !rows) {
        object_free(rows);
        return -1;
    }
    if (mode == 0)
        rows_to_sqlresult(rows, result);
    else {
        // A matching row carries its whole tag list, so the pieces are tested again: for "dr", a
        // row "Drums,bass" gives only "Drums". Duplicates are dropped by exact text, so "Drums"
        // and "drums" are both kept. If nothing remains, an empty array is still stored and 0
        // returned.
        std::vector<std::string> kept;
        std::unordered_set<std::string> seen;
        for (long r = 0, n = db_result_numrecords(rows); r < n; r++) {
            const char *tags = db_result_string(rows, r, 0);
            for (const std::string &piece : split(tags ? tags : "", ",")) {
                const std::string l = lower(trim(piece));
                if ((l.compare(0, typed.size(), typed) == 0 || l.find(" " + typed) != std::string::npos) &&
                    seen.insert(piece).second)
                    kept.push_back(piece);
            }
        }
        dictionary_appendatomarray(result, gensym("sqlresult"), (object *)symbols(kept));
    }
    object_free(rows);
    return 0;
}
