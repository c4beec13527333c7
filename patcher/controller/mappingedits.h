/* The undoable edits of a top-level patcher's parameter map: a mapping
 * created, deleted or updated, and the whole map replaced. Each records
 * its opposite on the undo side and itself on the do side, in a step of
 * category "parameter_map", and (with apply set, and always while
 * replaying) passes the change to the map stored in the top-level
 * patcher under "##parameter_maps##" through its direct messages. With
 * apply 0 only the step is recorded, the change having been made. The
 * dictionaries are mappings in their full form. */
#ifndef VEK_PATCHER_CONTROLLER_MAPPINGEDITS_H
#define VEK_PATCHER_CONTROLLER_MAPPINGEDITS_H
#include "patcher/controller/jpatchercontroller.h"

VEK_BEGIN_C
VEK_API void jpatchercontroller_addmappingmethods(vekclass *c);
/* 0 on success, -1 when the map is missing or refuses the change. */
VEK_API long jpatchercontroller_mapping_create(_jpatchercontroller *x, _dictionary *d, unsigned char apply);
VEK_API long jpatchercontroller_mapping_delete(_jpatchercontroller *x, _dictionary *d, unsigned char apply);
VEK_API long jpatchercontroller_mapping_update(_jpatchercontroller *x, _dictionary *olddict, _dictionary *newdict);
/* d: {"parameter_map": ...}; the current map is kept as the undo state. */
VEK_API void jpatchercontroller_mapping_state(_jpatchercontroller *x, _dictionary *d);
VEK_END_C
#endif
