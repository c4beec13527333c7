/* The undoable edits of an object's snapshot list: a snapshot added,
 * replaced, deleted, moved or renamed. Each records its opposite on the
 * undo side and itself on the do side, in a step of category
 * "snapshotlist", and then passes the change to the list the owner
 * answers to "snapshotlist" (its container methods); while replaying it
 * only passes the change on, re-inserted snapshots writing their file
 * again when it went meanwhile. A missing owner or list makes an edit do
 * nothing and answer 0. The owner is the controller's patcher, or the
 * object of one of its boxes. */
#ifndef VEK_PATCHER_CONTROLLER_SNAPSHOTEDITS_H
#define VEK_PATCHER_CONTROLLER_SNAPSHOTEDITS_H
#include "patcher/controller/jpatchercontroller.h"

VEK_BEGIN_C
VEK_API void jpatchercontroller_addsnapshotmethods(vekclass *c);
VEK_API long jpatchercontroller_addsnapshot(_jpatchercontroller *x, object *owner, _dictionary *container, long index);
VEK_API long jpatchercontroller_deletesnapshot(_jpatchercontroller *x, object *owner, symbol *id, long index);
VEK_API long jpatchercontroller_replacesnapshot(_jpatchercontroller *x, object *owner, symbol *id,
                                                _dictionary *container);
VEK_API long jpatchercontroller_movesnapshot(_jpatchercontroller *x, object *owner, symbol *id, long position);
VEK_API long jpatchercontroller_namesnapshot(_jpatchercontroller *x, object *owner, symbol *id, symbol *oldname,
                                             symbol *newname);
VEK_END_C
#endif
