/* The controller's edits that add, remove, replace and retype boxes. Every
 * addition ends in one processing of the patcher's new-object log, steered
 * by a word of flags; every removal records the re-creation of the boxes
 * with their cords, so undo brings them back where they were. */
#ifndef VEK_PATCHER_CONTROLLER_BOXEDITS_H
#define VEK_PATCHER_CONTROLLER_BOXEDITS_H
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/clipboardedits.h"

/* Flags of new-object processing beside those of the pastes. */
enum {
    NEWOBJ_FIXWIDTH = 0x008,  /* fit their widths */
    NEWOBJ_AVOID = 0x020,     /* move right until they overlap no other box */
    NEWOBJ_PROTOTYPE = 0x080, /* give them the controller's prototype name */
    NEWOBJ_PLACEMENT = 0x100, /* move each to the controller's placement origin */
    NEWOBJ_RECENT = 0x800,    /* add them to the recent objects */
};

VEK_BEGIN_C
VEK_API void jpatchercontroller_addboxmethods(vekclass *c);

/* "newobjects" [flags, {"box": {...}}...]: makes and processes the boxes. */
VEK_API long jpatchercontroller_newobjects_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_newobjects(_jpatchercontroller *x, t_atom_long flags, long count, atom *dictionaries);
/* One box from its dictionary; null when none was made. */
VEK_API _jbox *jpatchercontroller_createobject(_jpatchercontroller *x, _dictionary *box, t_atom_long flags);
VEK_API void jpatchercontroller_setkeepnewobjects(_jpatchercontroller *x, long value);
VEK_API void jpatchercontroller_setautoeditnextbox(_jpatchercontroller *x);
/* Records in one list of the open transaction the "newobjects" and
 * "newlines" calls that re-create the boxes; -1 when none could be made. */
VEK_API long jpatchercontroller_saveboxes(_jpatchercontroller *x, long which, t_atom_long flags, long count,
                                          atom *boxes);
/* As saveboxes into a command's list, replacing (do list) or keeping
 * (undo list) an earlier "newobjects" call of the same boxes. */
VEK_API long jpatchercontroller_refreshboxes(_jpatchercontroller *x, _undoable_command *c, long which,
                                             t_atom_long flags, long count, atom *boxes);
VEK_API long jpatchercontroller_movetoavoidcollision(_jpatchercontroller *x, long count, atom *boxes, void *view);
VEK_API symbol *jpatchercontroller_rectattr_of_view(void *view);
VEK_API void jpatchercontroller_dropsavedselection(_jpatchercontroller *x);

/* Removing, replacing and retyping. */
VEK_API long jpatchercontroller_removeobjects_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_removeobjects(_jpatchercontroller *x, long count, atom *boxes);
VEK_API long jpatchercontroller_replaceboxes_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_replaceboxes(_jpatchercontroller *x, _dictionary *d, long count, atom *boxes,
                                             t_atom_long flags);
VEK_API long jpatchercontroller_applyboxprototype(_jpatchercontroller *x, _jbox *box, symbol *name,
                                                  t_atom_long flags);
/* Takes the snapshots that a later text entry copies into its step; -1. */
VEK_API long jpatchercontroller_beginentertext(_jpatchercontroller *x, atom *box);
VEK_API long jpatchercontroller_entertext_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
/* Sets (text not null) and commits a box's text as one step. */
VEK_API long jpatchercontroller_entertext(_jpatchercontroller *x, atom *box, long fixwidth, const char *text);
VEK_API long jpatchercontroller_settext_imp(_jpatchercontroller *x, symbol *s, long argc, atom *argv);
VEK_API long jpatchercontroller_savetext(_jpatchercontroller *x, long which, _jbox *box, long entermode,
                                         long retokenize);
VEK_END_C
#endif
