/* Object lists: a list of objects (not owned) that acts on them together,
 * as the inspector and the selection do (common attributes, setting one
 * attribute on all, attached clients notified of changes). */
#ifndef VEK_PATCHER_OBJECTLIST_H
#define VEK_PATCHER_OBJECTLIST_H
#include "kernel/types.h"

VEK_BEGIN_C
typedef struct _objectlist _objectlist;
VEK_API void *objectlist_new(long count, void **objects);       /* objects null: the caller fills the items */
VEK_API void *objectlist_new_fromatoms(long count, atom *atoms, long flag); /* flag: atoms hold pointers as longs */
VEK_API void *objectlist_fromboxobjectlist(_objectlist *list);
VEK_API void objectlist_free(_objectlist *x);
VEK_API void objectlist_toatoms(_objectlist *x, long *count, atom **atoms); /* the caller frees the atoms */
VEK_API long objectlist_count(_objectlist *x);
VEK_API void *objectlist_getfirst(_objectlist *x);
VEK_API long objectlist_same(_objectlist *x, _objectlist *other);
VEK_API long objectlist_contains(_objectlist *x, void *o);
VEK_API long objectlist_matchlist(_objectlist *x, long count, void **objects);
VEK_API long objectlist_atom_sameobjects(_objectlist *x, long count, atom *atoms);
VEK_API long objectlist_sameclass(_objectlist *x);
VEK_API symbol *objectlist_classname(_objectlist *x);
/* the names in a new block the caller frees */
VEK_API void objectlist_getcommonboxattributes(_objectlist *x, long *count, symbol ***names);
VEK_API void objectlist_getcommonobjattributes(_objectlist *x, long *count, symbol ***names);
VEK_API void objectlist_attach(_objectlist *x, void *client);
VEK_API void objectlist_detach(_objectlist *x, void *client);
VEK_API void objectlist_attr_setvalueof(_objectlist *x, symbol *name, long argc, atom *argv);
VEK_API void objectlist_setattr(_objectlist *x, symbol *name, void *controller, long argc, atom *argv);
VEK_API void objectlist_setinherited(_objectlist *x, symbol *name, void *controller, void *data);
VEK_API void *objectlist_addattr(_objectlist *x, symbol *name, symbol *type, long flags, long argc, atom *argv);
VEK_API void objectlist_deleteattr(_objectlist *x, symbol *name);
VEK_API void objectlist_remove(_objectlist *x, void *o);
VEK_API void objectlist_notify(_objectlist *x, symbol *name, void *data);
VEK_API void objectlist_redraw(_objectlist *x);
VEK_API long objectlist_allhavestyle(_objectlist *x);
VEK_API long objectlist_anyhasstyle(_objectlist *x);
VEK_END_C
#endif
