/* The object palette "palettepopup" (box name space): a small locked
 * patcher of icon buttons, one per class, in up to six categories with a
 * row of tabs when there are two or more. Hovering an icon shows the class
 * name with its insert key and the class's digest; releasing the mouse on
 * it sends the owner view "insertincenter" with the class name. The
 * palette opens as a window of its own on "dblclick".
 *
 * The description is a dictionary: "categories", a list of dictionaries
 * with "name", "primary_classes" and "secondary_classes" (class names);
 * the object's argument names a JSON file holding one. Categories past the
 * sixth are left out, with a warning naming how many there were. Icons
 * are "<class>.svg" files found on the search path. Main thread only. */
#ifndef VEK_UI_PALETTE_PALETTEPOPUP_H
#define VEK_UI_PALETTE_PALETTEPOPUP_H
#include "kernel/types.h"

enum { PALETTEPOPUP_MAXCATEGORIES = 6 };

/* The palette's size for its categories' icon counts (the shown one's
 * with a single category, the widest with several). */
typedef struct _palettelayout {
    long rows, columns, width, height;
} t_palettelayout;

VEK_BEGIN_C
/* "palettepopup", and "webtest", a box class that does nothing. */
VEK_API void palettepopup_initclass(void);
VEK_API t_palettelayout palettepopup_layout(long categories, long shown, long widest);
/* The description (copied) and the view that receives "insertincenter";
 * the next build uses them. */
VEK_API void palettepopup_setdescription(object *x, _dictionary *d);
VEK_API void palettepopup_setownerview(object *x, object *view);
/* The palette patcher while it is open, else null. */
VEK_API object *palettepopup_getpatcher(object *x);
VEK_END_C

#endif
