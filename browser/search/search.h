/* The file browser's search language: a search text becomes a tree of
 * tokens (terms and parenthesised groups, each with an optional key and an
 * operator), the tree is normalised into canonical text, and each token
 * becomes an SQL condition on the file database table _things.
 *
 * No value of the search text ever enters the SQL text: every word, date,
 * kind, package, file name and path is a "?" whose value is kept beside the
 * text, in placeholder order. A record's values are those of its condition
 * only; a nested record's values join its parent's where its text does, so
 * text and values always stay in step. The whole condition is enclosed in
 * parentheses before the factory exclusion is added, so a top-level OR can
 * never reach past the prefix's restrictions. Main thread only. */
#ifndef VEK_BROWSER_SEARCH_SEARCH_H
#define VEK_BROWSER_SEARCH_SEARCH_H
#include "environment/db/db.h"
#include "kernel/vek.h"

#include <memory>
#include <string>
#include <vector>

namespace unibrowser {

enum TokenFlags { kNone = 0, kNot = 1, kAnd = 2, kOr = 4 };

/* One node of the tree: a term (value) or a group (members). */
struct Token {
    bool group = false;
    Token *parent = nullptr; /* the enclosing group, null at top level */
    std::string key;         /* empty: no key */
    std::string value;
    std::vector<std::unique_ptr<Token>> members;
    int flags = kNone;
};
using TokenList = std::vector<std::unique_ptr<Token>>;

/* A value bound to one placeholder. */
struct Bound {
    bool integer = false;
    long long number = 0;
    std::string text;
};
using Values = std::vector<Bound>;

/* A query being written: the prefix (the SELECT part) and the condition,
 * each with its values, the ordering and the limit. */
struct QueryInfo {
    const TokenList *tokens = nullptr;
    std::string prefix;
    Values prefixvalues;
    std::string where;
    Values values;
    std::string orderby;
    bool scoped = false;
    long limit = 0;

    /* prefix, condition, " ORDER BY ..." and " LIMIT ? " with their values. */
    std::string querystring(Values *all = nullptr) const;
    /* Hands ordering and limit up to an enclosing record. */
    void passto(QueryInfo &target);
};

/* The longest key and term, in bytes; longer ones are cut at a character. */
constexpr size_t kKeyMax = 255;
constexpr size_t kTermMax = 2047;

TokenList tokenize(const char *text);
/* Normalises the list in place, appends the canonical text to text and
 * the searched words to elements (may be null); contextkey empty at top. */
void optimize(TokenList &list, std::string &text, _dictionary *elements, const std::string &contextkey);
/* 0 when a condition was written, -1 when none was. parse encloses it
 * and adds the factory exclusion unless the condition is scoped. */
long parse(QueryInfo &q, const char *inheritedkey);
long parse_do(QueryInfo &q, const char *inheritedkey);
/* The factory exclusion's text and values (built once). */
const std::string &factory_query(Values &values);
/* The text with "\" before "%" and "_" and every "\" doubled (quotes stay
 * as they are: the text is bound, never pasted). */
std::string escape_forlike(const std::string &text);
/* " ESCAPE '\' " when an escaped text needs it, else " ". */
const char *like_escape(const std::string &escaped);
std::string unquote(const std::string &text);
std::string trim(const std::string &text);
std::vector<std::string> split(const std::string &text, const std::string &separator);
/* The date in value as "YYYY-MM-DD": 0, or -1 and value unchanged. */
long fixdate(std::string &value);
/* The prefix's restriction to ordinary files and those of open projects:
 * "(_status IS '' OR _status IS ? ...)" with the projects' status values. */
std::string status_condition(Values &values);

/* The file search's SELECT part for an optimized text: ordinary files and
 * those of open projects, no folders or applications, and no documentation
 * unless the text names a kind, a collection or "lastadded". */
std::string search_prefix(const std::string &optimized, Values &values);

/* A search text compiled to its statement and bound values, with its
 * optimized text and, when elements is given, its searched words there:
 * 0, or -1 for a text with no terms or none that parses. */
long compile(const char *text, std::string &sql, Values &values, std::string &optimized, _dictionary *elements);

/* Runs the statement on the search database: the engine's result code, -1
 * without a database; *result is the caller's to free. */
long run(const std::string &text, const Values &values, t_db_result **result);
/* The rows as the array "sqlresult" of one dictionary per row. */
void rows_to_sqlresult(t_db_result *result, _dictionary *d);

} // namespace unibrowser

VEK_BEGIN_C
/* Interns the search symbols and publishes the object of the day as the
 * bound object of "##unibrowser_search_ootd##". Start-up step. */
VEK_API void unibrowser_search_initclass(void);
/* The database the searches run on; none until one is set (the file
 * database keeps none), and then every search answers -1. Not owned. */
VEK_API void unibrowser_search_setdatabase(t_database *db);
VEK_API t_database *unibrowser_search_getdatabase(void);
/* Fills result with "sqlresult", "optimized" and "elements": 0, or -1 and
 * result untouched. */
VEK_API long unibrowser_search_dosearch(const char *text, _dictionary *result);
VEK_END_C
#endif
