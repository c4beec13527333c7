/* The conditions of the search keys "collection" and "recent": the members
 * of a named collection, and the files and projects opened lately. Every
 * file name is a bound value. */
#ifndef VEK_BROWSER_SEARCH_CONDITIONS_H
#define VEK_BROWSER_SEARCH_CONDITIONS_H
#include "browser/collections/collection.h"
#include "browser/search/search.h"

namespace unibrowser {

/* The condition of a collection reference "NAME" or "NAME@DOMAIN" (domain
 * "user", "orbel" for the factory list, or a package's name), with its
 * values in values; "" when no source gives one. A query collection hands
 * its ordering, limit and scoped flag to q. */
std::string collection_condition(const std::string &reference, QueryInfo &q, Values &values);
/* The condition of one collection: " (_filename IN (?,...)) " for a file
 * list, " (CONDITION) " for a query; "" for anything else. */
std::string collection_contents_condition(const Collection &c, QueryInfo &q, Values &values);
/* A new dictionary (the caller frees it): each file name of a file list,
 * or of the rows a query's search finds, as a key with the value 1. */
_dictionary *collection_testdictionary(const Collection &c);
/* "?,?,..." for the file names of the recent files, then projects. */
std::string recent_list(Values &values);

} // namespace unibrowser

VEK_BEGIN_C
/* collection_testdictionary of the collection found by name; empty when
 * none is. */
VEK_API _dictionary *collection_maketestdictionary(symbol *name, long sources);
VEK_END_C
#endif
