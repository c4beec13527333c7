/* The embedded patcher box "bpatcher": a rectangle of its parent patcher
 * that shows a whole patcher, loaded from the file it names (and loaded
 * again whenever that file changes on disk: the held patcher's watcher
 * tells the box "pupdate") or kept in the parent's document ("embed").
 * Messages to the box's inlets reach the held
 * patcher's inlet boxes and its outlet boxes send out of the box. Every
 * view of the parent shows the held patcher through a view of its own,
 * made by the box ("newpatcherview") and placed in the box's component.
 *
 * Files are looked up on the search path and loaded through the loader,
 * whose nesting bound and recursion guard refuse a box that would show a
 * file inside itself; a box keeps at most 256 arguments. */
#ifndef VEK_UI_BPATCHER_BPATCHER_H
#define VEK_UI_BPATCHER_BPATCHER_H
#include "kernel/vek.h"

struct _jpatcher;

/* The most arguments a box hands to the patcher it loads. */
#define BPATCHER_MAX_ARGS 256

VEK_BEGIN_C
/* Start-up step: the class "bpatcher" and the transforms "Patcher to
 * Bpatcher" (on the patcher class) and "Bpatcher to Patcher". Once. */
VEK_API void vekbpatcher_init(void);
VEK_API void jbpatcher_initclass(void);

/* The held patcher (null while the box is empty). */
VEK_API struct _jpatcher *jbpatcher_getpatcher(void *box);
/* The view the box made for a view of its parent, or null. */
VEK_API void *jbpatcher_containedview(void *box, void *view);

/* The box record that replaces a patcher's box by a bpatcher (the
 * "Patcher to Bpatcher" transform): the file's name and the box text's
 * arguments, or the whole content embedded. The caller frees it. */
VEK_API _dictionary *jpatcher_transform_tobpatcher(struct _jpatcher *patcher);
/* The box record of a bpatcher showing the file (the drop action "Create
 * a bpatcher with the contents of %s") at the point, for the patcher's
 * controller to add; null when the file cannot be found. The caller
 * frees it. */
VEK_API _dictionary *jbpatcher_boxfordrop(const char *name, short path, double x, double y);
/* Adds that box to the patcher as one undo step; the new box or null. */
VEK_API void *jbpatcher_drop(struct _jpatcher *patcher, const char *name, short path, double x, double y);
VEK_END_C
#endif
