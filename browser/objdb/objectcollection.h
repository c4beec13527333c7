/* The object collections: per class name space and kind ("newobj" for all
 * the patcher records) named lists of object names, most recent first. The
 * list "recent" keeps at most OBJECTCOLLECTION_RECENT_MAX items; others
 * have no bound. They are kept across runs in the simple preferences under
 * "objectcollection" -> "NAMESPACE|KIND" -> list name, rewritten once per
 * main-thread pass after a change. Main thread only. */
#ifndef VEK_BROWSER_OBJDB_OBJECTCOLLECTION_H
#define VEK_BROWSER_OBJDB_OBJECTCOLLECTION_H
#include "kernel/vek.h"

#define OBJECTCOLLECTION_RECENT_MAX 20

typedef struct _objectcollection t_objectcollection;

VEK_BEGIN_C
/* The start-up step: restores the saved lists and installs the patcher's
 * road to them (interface_objectcollection, kernel/appinterfaces.h). */
VEK_API void objectcollection_initclass(void);
/* The collection of (name space, kind), made on first use. */
VEK_API t_objectcollection *objectcollection_get(symbol *name_space, symbol *kind);
/* Puts item at the front of the named list: 1 when the list changed, 0
 * when not (the empty symbol, or already first). A change sets the save. */
VEK_API long objectcollection_insert_limited(t_objectcollection *x, symbol *collection, symbol *item);
/* A made box: its class name, unless it is an object box with no text. */
VEK_API long objectcollection_addobject(symbol *name_space, symbol *collection, object *box);
VEK_API long objectcollection_addtext(symbol *name_space, symbol *kind, symbol *collection, symbol *text);
/* The named list, most recent first (a new block the caller frees). */
VEK_API void objectcollection_getlist(t_objectcollection *x, symbol *collection, long *count, symbol ***items);
VEK_API void objectcollection_save(void);
VEK_API void objectcollection_restore(void);
/* Times the saves ran (tests). */
VEK_API long objectcollection_savecount(void);
VEK_END_C

#endif
