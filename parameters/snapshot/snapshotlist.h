/* Snapshot lists ("snapshotlist", nobox): an owner's ordered snapshots of
 * its own state, a current position and an autosave switch. The list adds
 * to its owner the attributes "autosave" and "snapshotvalid" and the
 * messages with which patchers and the user take, restore, delete, rename,
 * move, embed, export and import snapshots; it asks the owner for its
 * payload ("cansnapshot", "snapshotname", "createsnapshotpayload",
 * "applysnapshotpayload", "getsearchdata") and never reads it.
 *
 * A container is {"ID": a unique symbol, "snapshot": a snapshot
 * dictionary}; the list owns clones of what it is given. Every change goes
 * through the container methods ("insertcontainer", "deletecontainerandfile",
 * "replacecontainer", "movecontainer", "namecontainer"), which the patcher
 * controller calls to undo and redo. Inside the snapshot-edit context (an
 * event context of kind 2, variant 772, on the owner) user edits become
 * undo steps of the owner's patcher controller.
 *
 * File upkeep: the list rescans its file snapshots (through the file
 * database, which may answer nothing; the clean-up always runs) before it
 * answers questions when they may have changed, a burst of change notices
 * gives one rescan a second later, the origin is rewritten when the owner
 * is saved under a new name, and an unsaved owner's files can be deleted.
 *
 * Main thread, except snapshotlist_getvalueof and snapshotlist_setvalueof,
 * whose value cache the list's value lock guards. */
#ifndef VEK_PARAMETERS_SNAPSHOT_SNAPSHOTLIST_H
#define VEK_PARAMETERS_SNAPSHOT_SNAPSHOTLIST_H
#include "kernel/types.h"

typedef struct _snapshotlist t_snapshotlist;

enum { SNAPSHOT_EDIT_CONTEXT_KIND = 2, SNAPSHOT_EDIT_CONTEXT_VARIANT = 772 };

VEK_BEGIN_C
/* Registers "snapshotlist", "snapshotreader" and "snapshotwriter" in "nobox", once. */
VEK_API void snapshotlist_initclass(void);
/* The list an owner carries, null without. */
VEK_API t_snapshotlist *snapshotlist_of(void *owner);
VEK_API t_snapshotlist *snapshotlist_setup(object *owner, symbol *name, symbol *origin, long typecount,
                                           symbol **types, _dictionary *saved, char autosavedefault);
VEK_API long snapshotlist_will_restore(t_snapshotlist *x);
VEK_API long snapshotlist_initial_restore(t_snapshotlist *x);
VEK_API t_vek_err snapshotlist_momentary_snapshot(t_snapshotlist *x, _dictionary **out);
VEK_API t_vek_err snapshotlist_devalidate_snapshot(t_snapshotlist *x);
VEK_API t_vek_err snapshotlist_appendtodictionary(t_snapshotlist *x, _dictionary *d);
VEK_API t_vek_err snapshotlist_getvalueof(t_snapshotlist *x, long *ac, atom **av);
VEK_API t_vek_err snapshotlist_setvalueof(t_snapshotlist *x, long ac, atom *av);
VEK_API void snapshotlist_forceupdatefilesnapshots(t_snapshotlist *x);
VEK_API void snapshotlist_fileusage(t_snapshotlist *x, void *handle);
VEK_API void snapshotlist_rewriteorigin(t_snapshotlist *x, symbol *origin);
VEK_API void snapshotlist_deleteallsnapshots(t_snapshotlist *x);

/* Read access for tests and views: the number of containers, the
 * container at an index (borrowed, null outside), and current. */
VEK_API long snapshotlist_count(t_snapshotlist *x);
VEK_API _dictionary *snapshotlist_container(t_snapshotlist *x, long index);
VEK_API t_atom_long snapshotlist_current(t_snapshotlist *x);
/* The number of rescans run so far. */
VEK_API long snapshotlist_rescans(t_snapshotlist *x);
VEK_END_C
#endif
