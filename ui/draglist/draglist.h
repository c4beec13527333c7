/* The drag list: a "nobox" view class that a user-interface box embeds to
 * show a list of rows the box paints itself, and in photo mode a grid of
 * square photos of the same items beside it. Made with
 *     object_new(gensym("nobox"), gensym("draglist"), owner, (long)photomode)
 * by the owner box, which forwards "newpatcherview" and "freepatcherview"
 * to it and frees it in its own free.
 *
 * Messages: "newpatcherview" view (makes the components for that view and
 * hands them to it with "setcontainedcomponent"), "freepatcherview" view
 * (forgets that view's components), "size" row height, "refresh", "bgcolor"
 * _jrgba pointer, "showview" flag (photo mode: 1 the grid, 0 the list),
 * "repaintitem" index.
 *
 * The owner answers what it implements:
 *   long getnumitems(owner)
 *   void paintitem(owner, view, long index, long indexinparent, double width, double height)
 *       paints with patcherview_get_jgraphics(view)
 *   long display_reorder(owner)
 *   void getcontextualmenu(owner, long index, long *count, symbol ***names)
 *       names: an array from sysmem_newptr, freed by the drag list
 *   void contextualmenuresult(owner, long index, long chosen)   chosen from 0
 *   void itemmousedown(owner, long index, double point[2], double *width, long *modifiers)
 *       and itemmousemove, itemmouseenter, itemmouseexit, itemdragged,
 *       itemmouseup, itemdoubleclicked
 * and for the photo grid:
 *   symbol *getitem_source(owner, long index)   a full path or a file name
 *   long photomanagecontent(owner)              non-zero: no files are loaded
 *   void paintphoto(owner, view, long index, long zero, double width, double height)
 *   void photomousedown(owner, long index, double point[2], double *width, long *modifiers)
 *       and photomouseup, photomousedrag, photomouseenter, photomouseexit,
 *       photomousemove
 * The owner's "bgcolor" and "elementcolor" attributes colour the list and
 * its separator lines. Main thread only. */
#ifndef VEK_UI_DRAGLIST_DRAGLIST_H
#define VEK_UI_DRAGLIST_DRAGLIST_H
#include "kernel/vek.h"

VEK_BEGIN_C
void draglist_initclass(void);
VEK_END_C

#endif
