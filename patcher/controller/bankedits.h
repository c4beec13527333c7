/* Parameter bank edits of the controller: a new bank, an edited bank and a
 * deleted bank of the patcher's parameter hub, each one undo step (named
 * "newbank", "editbank", "deletebank") whose undo restores the bank as it
 * was. The hub does the work through its "..._fromcontroller" messages, so
 * an open banks window hears the one change. 0, or -1 when the patcher has
 * no hub or the hub refused. */
#ifndef VEK_PATCHER_CONTROLLER_BANKEDITS_H
#define VEK_PATCHER_CONTROLLER_BANKEDITS_H
#include "patcher/controller/jpatchercontroller.h"

VEK_BEGIN_C
VEK_API void jpatchercontroller_addbankmethods(vekclass *c);
/* A negative index appends. The slots are the atoms' texts from slot 0. */
VEK_API long jpatchercontroller_newbank(_jpatchercontroller *x, t_atom_long index, symbol *name, long ac, atom *av);
/* The name ("-" keeps it) and the slot names from slot 0. */
VEK_API long jpatchercontroller_editbank(_jpatchercontroller *x, t_atom_long index, symbol *name, long ac, atom *av);
VEK_API long jpatchercontroller_deletebank(_jpatchercontroller *x, t_atom_long index);
VEK_END_C
#endif
