/* The File Preferences window and the collective conflicts window.
 * The File Preferences window: one row per search-path slot (number, name,
 * folder, sub-folders, and for an owner that asks for it "Embedded"). The
 * global instance shows the search-path preference slots; an owner object
 * (a project) answers the "pathslot_*" messages for its own slots. */
#ifndef VEK_UI_FILEPREFERENCES_FILEPREFERENCES_H
#define VEK_UI_FILEPREFERENCES_FILEPREFERENCES_H
#include "kernel/types.h"

VEK_BEGIN_C
/* The classes "filepreferences" (nobox) and "fpviewer" (box). */
VEK_API void filepreferences_initclass(void);
/* Files the "filepreferences" message of "vek" (a registration step). */
VEK_API void vekfilepreferences_register(void);
/* A new object for the slots of owner (none: the global slots). */
VEK_API object *filepreferences_new(object *owner);
/* Shows its window, made on first show. */
VEK_API void filepreferences_doshow(object *x);
/* The global instance, made on first call. */
VEK_API object *filepreferences_global(void);
/* The global slots changed: the global window's rows follow. */
VEK_API void filepreferences_update(void);
/* The rows in line with the slot count. */
VEK_API void filepreferences_updatepaths(object *x);
/* The window's patcher and its table's data view, none before first show. */
VEK_API object *filepreferences_getwindow(object *x);
VEK_API object *filepreferences_getdataview(object *x);
/* Slot writers: to the owner, or without one to the global slots. */
VEK_API void pathslot_setname(object *owner, long slot, symbol *name);
VEK_API void pathslot_setpath(object *owner, long slot, symbol *path);
VEK_API void pathslot_setflags(object *owner, long slot, long flags);
/* A locked nobox patcher for a table window, attached to client. */
VEK_API object *filepreferences_newwindow(object *client, const double rect[4], const char *title, const char *toolbarid);
/* A table box class's attributes "dv", "brgba", "frgba", "frgba2" (three
 * colours of four doubles from colours on) and "rowheight", at those
 * offsets of its struct, and its default "patching_rect". */
VEK_API void filepreferences_addtableattrs(vekclass *c, long dv, long colours, long rowheight);
/* A table window's data view colours linked to the theme. */
VEK_API void filepreferences_linkthemecolours(object *dv);

/* The conflicts window of a patcher's collective: one row per entry in
 * conflict with its disk copy, and the merge action chosen for it. */
VEK_API void resolveconflicts_initclass(void);
/* Files the patcher message "resolveconflicts". */
VEK_API void resolveconflicts_register(void);
/* Shows the patcher's window (made on first show); its object. */
VEK_API object *resolveconflicts_show(object *patcher);
VEK_API void resolveconflicts_update(object *x);
VEK_API object *resolveconflicts_getdataview(object *x);
/* "date - size" of a copy (the date alone for an external bundle). */
VEK_API void resolveconflicts_infostr(t_fourcc type, t_atom_ulong date, t_atom_ulong size, char *out, long room);
VEK_END_C
#endif
