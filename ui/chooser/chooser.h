/* The chooser box "chooser": a one-column list of text items shown by a
 * data view, chosen by click, double-click, typing or message, filled by
 * messages, its "items" attribute, a dictionary, a folder or the file
 * database, and able to drive a linked player to preview its items. */
#ifndef VEK_UI_CHOOSER_CHOOSER_H
#define VEK_UI_CHOOSER_CHOOSER_H

#include "kernel/vek.h"

VEK_BEGIN_C
/* Registers "chooser" (box) and "chooserdrag" (nobox). Start-up step. */
VEK_API void chooser_initclass(void);
/* The data view that shows a chooser's rows (rows are numbered from 1); null for another object. */
VEK_API void *chooser_dataview(object *box);
VEK_END_C

/* The deepest folder level population descends to; a deeper `depth` stops there with an error. */
#define CHOOSER_DEPTH_MAX 64

#endif
