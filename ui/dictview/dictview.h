/* The dictionary view: the box "dict.view" (alias "dictionaryview") shows
 * a named dictionary as a read-only tree, one row a key ("key: value"),
 * sub-dictionaries and arrays holding objects as branches, striped in two
 * colours. It rebuilds (once a pass of the main thread) when the
 * dictionary says it was modified, from a copy taken under the
 * dictionary's lock; nesting past the reader's bound and a container that
 * holds itself end their branch with a warning. "dvwindow" is a test box
 * whose double click opens a "Dictionary" window on a sample dictionary. */
#ifndef VEK_UI_DICTVIEW_DICTVIEW_H
#define VEK_UI_DICTVIEW_DICTVIEW_H
#include "kernel/vek.h"

VEK_BEGIN_C
/* Makes "dict.view" and "dvwindow". */
VEK_API void dictview_initclass(void);
/* How many times the box rebuilt its trees (tests and benchmarks). */
VEK_API long dictview_rebuildcount(void *box);
/* The rows of the box's tree in a patcher view, depth-first, each as its
 * depth in tabs, its label and "+" for an open branch, "-" for a closed one. */
VEK_API char *dictview_describe(void *box, void *patcherview); /* caller frees with sysmem_freeptr */
VEK_API void *dvwindow_getpatcher(void *box);
VEK_END_C

#endif
