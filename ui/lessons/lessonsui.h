/* What the lessons' interface classes share: a colour by name, their
 * locked patchers made from attribute text, and their boxes made from a
 * box dictionary. Main thread only. */
#ifndef VEK_UI_LESSONS_LESSONSUI_H
#define VEK_UI_LESSONS_LESSONSUI_H
#include "kernel/vek.h"
#include "patcher/jrgba.h"

struct _jpatcher;

/* The interface colour of that name (opaque black when none is defined). */
_jrgba lessonsui_colour(const char *name);
/* A patcher from attribute text ("@defrect ..."), not saved, locked and
 * without scrolling; null when it cannot be made. */
_jpatcher *lessonsui_newpatcher(const char *attributes);
/* A box of class c, its struct starting with its _jbox and being its own
 * object, from the creation arguments; null without a box dictionary or
 * when jbox_new fails. The caller processes *d and readies the box. */
void *lessonsui_newbox(vekclass *c, long flags, long argc, atom *argv, _dictionary **d);
#endif
