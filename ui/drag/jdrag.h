/* Drag and drop: the one shared drag object ("jdrag") that carries every
 * drag, its items (each wrapping an object with a "dragrole") and the drop
 * actions receivers offer; the item classes of drags from other programs
 * ("filedrag", "colordrag", "urldrag"); and the drop step.
 *
 * The toolkit carries a drag as its text form. A description names a drag
 * only when it is exactly the shared drag's own text form, so text from
 * another program never reaches an object by an address it spells out. */
#ifndef VEK_UI_DRAG_JDRAG_H
#define VEK_UI_DRAG_JDRAG_H
#include "kernel/vek.h"

typedef struct _jdrag t_jdrag;
typedef struct _jbox _jbox;

/* A dropped path longer than this is refused, never cut. */
#define JDRAG_PATH_MAX 2048

VEK_BEGIN_C
/* Makes the classes "jdrag", "filedrag", "colordrag" and "urldrag" (the
 * first drag makes them too). */
VEK_API void jdrag_initclass(void);
VEK_API t_jdrag *jdrag_new(void);
VEK_API long jdrag_addsource(t_jdrag *drag, object *o);
VEK_API const char *jdrag_tostring(t_jdrag *drag);
VEK_API t_jdrag *jdrag_fromstring(const char *text);
VEK_API const char *jdrag_color_tostring(symbol *label, long dynamicmode, symbol *dynamicname, long dynamicon,
                                         double red, double green, double blue, double alpha);
VEK_API const char *jdrag_url_tostring(const char *text);
/* The drag of these paths (the shared one again for the same list); null
 * when a path is refused, with an error naming it. */
VEK_API t_jdrag *jdrag_files(long count, const char **paths);
VEK_API long jdrag_itemcount(t_jdrag *drag);
VEK_API object *jdrag_getobject(t_jdrag *drag, long index);
VEK_API const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long size);
VEK_API long jdrag_matchdragrole(t_jdrag *drag, symbol *role, long flags);
VEK_API long jdrag_actioncount(t_jdrag *drag);
VEK_API void jdrag_getlocation(t_jdrag *drag, object *view, double *x, double *y);
VEK_API long jdrag_add(t_jdrag *drag, object *o, symbol *message, const char *description, void *argument);
VEK_API long jdrag_add_iterated(t_jdrag *drag, object *o, symbol *message, const char *description, void *argument);
VEK_API void jdrag_clearactions(t_jdrag *drag);
VEK_API void jdrag_setboxlocation(t_jdrag *drag, _jbox *box);
/* The placement box, cleared as it is taken; null when none. */
VEK_API _jbox *jdrag_takeboxlocation(t_jdrag *drag);
VEK_API long jdrag_getselectdropped(t_jdrag *drag);
VEK_API void jdrag_setscreenpoint(t_jdrag *drag, long x, long y);
VEK_API void jdrag_process_drop(t_jdrag *drag, object *target, object *view, symbol *selector, double x, double y);
VEK_API void jdrag_setforcemenu(t_jdrag *drag, long on);
VEK_API symbol *jdrag_getkey(t_jdrag *drag);
/* How many file items were built since start (benchmarks, tests). */
VEK_API long jdrag_fileitemsbuilt(void);
/* The action list set aside for an empty one, and back: restore puts the
 * kept list in place again, else the kept list is dropped. */
VEK_API void *jdrag_stashactions(t_jdrag *drag);
VEK_API void jdrag_unstashactions(t_jdrag *drag, void *kept, long restore);
/* The item's name as a symbol, reduced to its file name and stripped of a
 * patcher-document suffix; null without a name. */
VEK_API symbol *jdrag_getitemsymbol(t_jdrag *drag, long index);
/* A new atom array (free it with sysmem_freeptr) of the items' names. */
VEK_API void jdrag_attribute_getnames(t_jdrag *drag, long *count, atom **names);
/* Offers reading the first item into a non-box object, and connecting a
 * message box holding it when the object's box is in an unlocked patcher. */
VEK_API void jdrag_object_add(t_jdrag *drag, object *o, symbol *selector);
/* Offers reading the first item into a box, and the connected message box. */
VEK_API void jdrag_box_add(t_jdrag *drag, _jbox *box, symbol *selector);
/* A box made from a creation dictionary in the view's patcher, in one
 * undoable step: 40 pixels above the placement box and moved clear of
 * others when the drag has one, else at the drop location; 25 pixels
 * further for each item index. The new box, or null. */
VEK_API _jbox *jdrag_createobject(t_jdrag *drag, object *view, _dictionary *d, long index);
/* An object box of "class arguments", a message box of "selector atoms". */
VEK_API _jbox *jdrag_createnewobj(t_jdrag *drag, object *view, symbol *classname, const char *arguments, long index);
VEK_API _jbox *jdrag_createmessage(t_jdrag *drag, object *view, symbol *selector, long argc, atom *argv, long index);
VEK_API t_vek_err object_attr_getjrgba(void *o, symbol *name, struct _jrgba *out);
VEK_END_C
#endif
