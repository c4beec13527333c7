/* The completion queries of the object box (completion.cpp): what the
 * completion popup asks the box while the user types its text, and the
 * ranking the popup puts the candidate names in (completion_rank.cpp).
 *
 * The box is its own completion target. Every query is a direct call of
 * the box class "newobj"; the popup never looks classes up itself. */
#ifndef VEK_PATCHER_COMPLETION_H
#define VEK_PATCHER_COMPLETION_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include <unordered_set>
#endif

/* One argument of a class; texts are the class information's (never freed). */
typedef struct completion_argument {
    symbol *name;
    const char *fullname, *type, *digest, *description;
    long optional;
} completion_argument;

/* One settable attribute of a class; "marked" is the popup's. */
typedef struct completion_attribute {
    symbol *name;
    const char *type, *description, *digest;
    char marked;
    long size;
    const char *defaultvalue;
} completion_attribute;

/* The completion modes of "tokenmode". */
enum { COMPLETION_NAME = 0, COMPLETION_ARGUMENTS = 1, COMPLETION_ATTRIBUTES = 2, COMPLETION_ANYWHERE = 3 };

VEK_BEGIN_C
/* Adds the queries to the object box class (a registration hook runs it). */
VEK_API void completion_addmethods(vekclass *c);

/* 0 with the caret in the first word, 2 when a later word starts with "@",
 * else 1; *trimmed (when given) is the text without its leading spaces
 * (sysmem_freeptr). */
VEK_API long completion_tokenmode(void *box, const char *text, long caret, char **trimmed);
/* The candidate names for a word: new arrays of names and kinds (the
 * caller's, sysmem_freeptr), *history a table of name -> recency (the
 * caller frees it) or null; *sort is always set to 1. */
VEK_API void completion_query(void *box, const char *word, long mode, long *count, symbol ***names, symbol ***kinds,
                              _hashtab **history, long *sort);
/* The text with the name put in place of its first word, and where the
 * selection goes (both ends after the name). */
VEK_API void completion_replacenametext(void *box, symbol *name, const char *text, long caret, char **newtext,
                                        long *start, long *end);
VEK_API long completion_getargumentinfo(void *box, symbol *classname, long *count, completion_argument **records);
VEK_API long completion_getattributeinfo(void *box, symbol *classname, long *count, completion_attribute **records);
VEK_API void completion_getdescription(void *box, symbol *classname, symbol *kind, const char **text);
VEK_API void completion_getnametextandicon(void *box, symbol *name, symbol *kind, const char **digest, void **icon);
VEK_END_C

#ifdef __cplusplus
/* Orders names (each kept with its kind) for a typed word: the exact name
 * first, then names used before (most recent first; those that begin with
 * the word before the others), then those beginning with the word in the
 * same case, then ignoring case, then the rest; a winner leads its group
 * when nothing better does. history and winners may be null. */
void completion_rank(long count, symbol **names, symbol **kinds, const char *word, _hashtab *history,
                     const std::unordered_set<symbol *> *winners);
#endif
#endif
