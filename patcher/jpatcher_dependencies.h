/* A patcher's explicit dependency records (the "dependencies" entry of its
 * file) and the slot holding its computed dependency list.
 *
 * A record is a name and a file type (0 for any type). The computed list is
 * an object the environment makes; the patcher only keeps and frees it. */
#ifndef VEK_PATCHER_JPATCHER_DEPENDENCIES_H
#define VEK_PATCHER_JPATCHER_DEPENDENCIES_H
#include "kernel/vek.h"

typedef struct _jpatcher _jpatcher;

VEK_BEGIN_C
/* 0, or -1 for a null patcher or a record already held (same name, and the
 * type 0 or equal). */
VEK_API long jpatcher_adddependency(_jpatcher *x, symbol *name, t_fourcc type);
VEK_API long jpatcher_getnumdependencies(_jpatcher *x);
/* 0 and the record's name and type; -1 (outs null and 0) for no such record. */
VEK_API long jpatcher_getdependencyat(_jpatcher *x, long index, symbol **name, t_fourcc *type);
/* The index of the first record of that name (and type, unless 0), or -1. */
VEK_API long jpatcher_finddependency(_jpatcher *x, symbol *name, t_fourcc type);
VEK_API void jpatcher_cleardependencies(_jpatcher *x);
/* "dependencies" into the patcher's dictionary: only without a project and
 * with records. */
VEK_API void jpatcher_savedependencies(_jpatcher *x, _dictionary *d);
/* Reads "dependencies"; a patcher with a project hands them to it. Without
 * the entry the records are freed. */
VEK_API void jpatcher_restoredependencies(_jpatcher *x, _dictionary *d);

/* The computed list kept on the patcher, or null; setting frees the old. */
VEK_API object *jpatcher_getdependencycache(_jpatcher *x);
VEK_API void jpatcher_setdependencycache(_jpatcher *x, object *list);
VEK_API void jpatcher_cleardependencylist(_jpatcher *x);

/* For a patcher of boxes: each external class its boxes (and those of its
 * box subpatchers) are made of, once, by file name ("name.vkl_x86_64"), leaving
 * out the factory's and those kept out of collectives. */
typedef void (*jpatcher_external_fn)(const char *filename, void *context);
VEK_API void jpatcher_externals_foreach(_jpatcher *x, jpatcher_external_fn fn, void *context);
VEK_END_C
#endif
