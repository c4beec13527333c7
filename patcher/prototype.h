/* Object prototypes: saved configurations of one class (".vekproto"
 * dictionaries, or patcher documents), collected once from the
 * "object-prototypes" folders into a table by class and name.
 *
 * A prototypes folder holds class folders named after their class; a
 * folder named "vek" or "v4t" holds class folders in turn. Everything
 * inside a class folder, at any depth, is that class's; the first file of
 * a name wins (earlier folders first, then the order a folder lists its
 * files). Each real folder is read once, so a link that loops back is
 * not followed again. The table lives until the application ends. */
#ifndef VEK_PATCHER_PROTOTYPE_H
#define VEK_PATCHER_PROTOTYPE_H
#include "kernel/types.h"

typedef struct _prototype {
    symbol *filename; /* with its suffix */
    symbol *name;     /* the file name without the suffix of its type */
    short folder;
} t_prototype;

VEK_BEGIN_C
/* Collects the prototypes of the folders in order; with own set the first
 * is the application's, taken off the search path so that its files are
 * not found as abstractions. Once: later calls do nothing once a call had
 * a folder. */
VEK_API void prototype_collect(const short *folders, long count, long own);
/* The prototype of that class and name, or null. */
VEK_API t_prototype *prototype_getnamed(symbol *classname, symbol *name);
/* Reads a dictionary prototype (classname null: the first class, in the
 * order classes were found, that has one of that name). Not found, or not
 * a ".vekproto" file: -1 and *d null. */
VEK_API long prototype_getdictionary(symbol *classname, symbol *name, _dictionary **d);
/* Reads the prototype file into a new message buffer, handed out even when
 * reading fails; -1 and *b null when there is no such prototype. */
VEK_API long prototype_getbinbuf(symbol *classname, symbol *name, binbuf **b);
VEK_END_C

#endif
