/* Snippets in the file database: finding them by name or used object,
 * one snippet file's information, and the object of the day. */
#ifndef VEK_BROWSER_SEARCH_SNIPPETSEARCH_H
#define VEK_BROWSER_SEARCH_SNIPPETSEARCH_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* One entry per snippet found, keyed by its file name, holding a copy of
 * its "snippetinfo" with "readonly", "id" and "orusnippet" added: 0 when
 * one was added, else -1. By id when id is not 0; exact matches the name
 * itself or ":text:" among the used objects. */
VEK_API long unibrowser_search_snippets_dosearch(t_atom_long id, const char *text, _dictionary *result, long exact);
/* A new dictionary, the extended "snippetinfo" of that file; null when the
 * file, its information or its database row is missing. */
VEK_API _dictionary *unibrowser_search_getsnippetdictionary(const char *filename);
/* Adds "name" and "description" of the day's object to d; answers the
 * query's result code. The draw uses a generator of its own seeded with
 * the local midnight, so it is the same all day and nobody else's random
 * numbers change; at most a bounded number of draws look for an object
 * with an example snippet, and without one the day's first draw stands. */
VEK_API long unibrowser_search_ootd(_dictionary *d);
VEK_END_C
#endif
