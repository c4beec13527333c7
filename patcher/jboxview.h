/* Box views: the companion object "jboxview" of a box whose object can show
 * a view of its own inside the box, the nine box-view attributes it adds to
 * the box, and the contained view it makes for each patcher view. */
#pragma once

#include "patcher/jbox.h"

class interface_jboxview;

/* Modifier bits of the content drag: Ctrl and Shift together. */
enum { JBOXVIEW_DRAG_COMMAND = 1, JBOXVIEW_DRAG_SHIFT = 2 };

VEK_API void jboxview_init();
/* The kernel's box-view calls, answered by the functions below. */
VEK_API interface_jboxview *jboxview_interface();
/* Adds the box-view messages to a box class made with BOXFLAG_CONTAININGVIEW. */
VEK_API void jbox_register_gui(vekclass *c, long flags);

VEK_API long jboxview_cachejboxviewattributes(_jbox *box, _dictionary *d);
VEK_API bool jboxview_can_display_containingview(_jbox *box);
VEK_API void jboxview_restorejboxviewattributes(_jbox *box);
VEK_API void jboxview_updatescrollbars(_jbox *box);
VEK_API void jboxview_notifybgcolor(_jbox *box);
VEK_API long jboxview_dictionary_appendattributes(_jbox *box, _dictionary *d);

VEK_API long jboxview_display_containingview(_jbox *box);
VEK_API void *jboxview_find_containedview(_jbox *box, void *patcherview);
VEK_API void jboxview_internal_newpatcherview(_jbox *box, void *patcherview);
VEK_API void jboxview_freepatcherview(_jbox *box, void *patcherview);
/* Resizes the box between its shown and hidden sizes (kept per rectangle,
 * the first showing asking the object "boxview_getdefaultsize"); once per
 * change, however many views tell it. */
VEK_API void jboxview_viewvisibilitychanged(_jbox *box);
/* Forgets the four kept sizes. */
VEK_API void jboxview_clearsizecache(_jbox *box);
VEK_API void jboxview_enable_containedviewattrs(_jbox *box, long enable);
VEK_API void jboxview_dictionary_getattributes(_jbox *box, _dictionary *d);

/* The background of a patcher its box shows in a shown box view, by the
 * box's "bgmode": 1 leaves the colour, 2 takes the box's "bgcolor", any
 * other mode makes it transparent; other patchers keep theirs. */
VEK_API void jpatcher_bgcolor_override(_jpatcher *patcher, _jrgba *colour);

/* Content drag; each answers 1 when it took the event. */
VEK_API long jboxview_mousedown(_jbox *box, void *patcherview, double x, double y, long modifiers);
VEK_API long jboxview_mousedrag(_jbox *box, void *patcherview, double x, double y, long modifiers);
VEK_API long jboxview_mouseup(_jbox *box, void *patcherview, double x, double y, long modifiers);
