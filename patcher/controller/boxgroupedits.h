/* The controller's undoable box-group edits: making, dissolving, extending
 * and shrinking groups (patcher/jboxgroup.h holds the groups). Boxes are
 * given as objects, monikers or box ids. A failed change leaves no step;
 * while a step is replayed only the change is made. */
#ifndef VEK_PATCHER_CONTROLLER_BOXGROUPEDITS_H
#define VEK_PATCHER_CONTROLLER_BOXGROUPEDITS_H
#include "patcher/controller/jpatchercontroller.h"

#include <vector>

VEK_BEGIN_C
/* Adds "boxgroup_create", "boxgroup_delete", "boxgroup_append" and
 * "boxgroup_remove" to the controller class. */
VEK_API void jpatchercontroller_addboxgroupmethods(vekclass *c);
/* At least two boxes; undone by dissolving the group. */
VEK_API long jpatchercontroller_jboxgroup_create(_jpatchercontroller *x, long count, atom *boxes);
/* Takes the boxes out of their groups, dissolving a group left with fewer
 * than two; undone by making the group again with its members. */
VEK_API long jpatchercontroller_jboxgroup_delete(_jpatchercontroller *x, long count, atom *boxes);
/* At least two boxes: those in no group join the one group the others
 * belong to; undone by removing the boxes that joined. */
VEK_API long jpatchercontroller_jboxgroup_append(_jpatchercontroller *x, long count, atom *boxes);
/* Takes the boxes out of their group; undone by adding them back. */
VEK_API long jpatchercontroller_jboxgroup_remove(_jpatchercontroller *x, long count, atom *boxes);
/* A group call of the controller with the boxes' monikers (the caller
 * frees it). */
VEK_API _invocation *jpatchercontroller_jboxgroup_newinvocation(_jpatchercontroller *x, symbol *message, long count,
                                                                atom *boxes);
/* Records "boxgroup_create" (do) and "boxgroup_delete" (undo) of the boxes. */
VEK_API void jpatchercontroller_jboxgroup_newcreateinvocations(_jpatchercontroller *x, long count, atom *boxes);
/* After a paste: one undoable creation for each group the paste made. */
VEK_API void jpatchercontroller_processnewgroups(_jpatchercontroller *x);
VEK_END_C

/* Dissolves the groups of the boxes undoably and answers the ids of each
 * group's members, to group them again once the boxes are remade. */
std::vector<std::vector<atom>> jpatchercontroller_takegroupsapart(_jpatchercontroller *x, long count, atom *boxes);
void jpatchercontroller_regroup(_jpatchercontroller *x, const std::vector<std::vector<atom>> &groups);
#endif
