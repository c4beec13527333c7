/* The editing controller of a patcher: every edit a user can undo goes
 * through it. An edit opens (or nests in) a transaction, records the calls
 * that undo and redo it as invocations of one undoable command, makes the
 * change and ends the transaction; a finished transaction that recorded a
 * do call becomes one step of the undo manager. Undo and redo replay the
 * recorded calls through the same controller, which then only performs
 * the change. Recorded calls name boxes, cords and patchers by monikers,
 * never by pointer, so a step survives its boxes being freed and made
 * again and can be written to the recovery log and read back. */
#ifndef VEK_PATCHER_CONTROLLER_JPATCHERCONTROLLER_H
#define VEK_PATCHER_CONTROLLER_JPATCHERCONTROLLER_H
#include "kernel/types.h"
#include "kernel/appinterfaces.h"
#include "patcher/jpatcher.h"

typedef struct _undomanager _undomanager;
typedef struct _undoable_command _undoable_command;
typedef struct _invocation _invocation;

/* Which list of a command a recorder adds to. */
enum { UNDOABLE_UNDO = 0, UNDOABLE_DO = 1 };
/* Matching policy of undoable_command_add_invocation: with 1 the undo side
 * keeps the first state and the do side the last; with 2 both replace. */
enum { UNDOABLE_MATCH_STATE = 1, UNDOABLE_MATCH_REPLACE = 2 };

VEK_BEGIN_C
/* Class set-up (idempotent): "jpatchercontroller", "undomanager",
 * "undoable_command" and "invocation" in "nobox". */
VEK_API void jpatchercontroller_initclass(void);
VEK_API void undomanager_initclass(void);
VEK_API _jpatchercontroller *jpatchercontroller_new(_jpatcher *patcher);
VEK_API void jpatchercontroller_free(_jpatchercontroller *x);
VEK_API void jpatchercontroller_notify(_jpatchercontroller *x, symbol *s, symbol *msg, void *sender, void *data);
VEK_API long jpatchercontroller_disableoffset(_jpatchercontroller *x, long on);

/* ---- transactions (0 for success; -1 when no transaction is open) ---- */
VEK_API long jpatchercontroller_begintransaction(_jpatchercontroller *x, const char *name);
VEK_API long jpatchercontroller_endtransaction(_jpatchercontroller *x);
VEK_API long jpatchercontroller_canceltransaction(_jpatchercontroller *x, char revert);
VEK_API long jpatchercontroller_begintransaction_localized(_jpatchercontroller *x, symbol *key);
VEK_API long jpatchercontroller_begintransaction_command(_jpatchercontroller *x, symbol *command);
VEK_API long jpatchercontroller_begintransaction_submenu_command(_jpatchercontroller *x, symbol *menu, symbol *item);
VEK_API long jpatchercontroller_renametransaction_localized(_jpatchercontroller *x, symbol *key);
VEK_API long jpatchercontroller_coalesce_next_transaction(_jpatchercontroller *x);
VEK_API long jpatchercontroller_insidetransaction(_jpatchercontroller *x);
VEK_API long jpatchercontroller_wrapper_begin(_jpatchercontroller *x, symbol *key);
VEK_API long jpatchercontroller_wrapper_end(_jpatchercontroller *x, long cancel);
VEK_API long jpatchercontroller_setpatcherview(_jpatchercontroller *x, void *view);
/* Non-zero while undo or redo replays a step (edits then record nothing). */
VEK_API long jpatchercontroller_isreplaying(_jpatchercontroller *x);
/* Non-zero while the controller owns the patcher's changes: a transaction
 * is open or a step is being replayed or a recovery log applied. */
VEK_API long jpatchercontroller_isediting(_jpatchercontroller *x);
/* The text of a key of the localisation table "transactions" (the built-in
 * English text when the table has none, else the key). */
VEK_API const char *jpatchercontroller_localizedname(symbol *key);
/* The label of a menu command, "" when there is none. */
VEK_API const char *jpatchercontroller_commandlabel(symbol *command);
VEK_API _jpatcher *jpatchercontroller_getpatcher(_jpatchercontroller *x);
VEK_API void *jpatchercontroller_getview(_jpatchercontroller *x);

/* ---- the undo stacks ---- */
VEK_API long jpatchercontroller_canundo(_jpatchercontroller *x);
VEK_API long jpatchercontroller_canredo(_jpatchercontroller *x);
VEK_API const char *jpatchercontroller_topundoname(_jpatchercontroller *x); /* "" for none */
VEK_API const char *jpatchercontroller_topredoname(_jpatchercontroller *x);
VEK_API symbol *jpatchercontroller_topundocategory(_jpatchercontroller *x);
VEK_API symbol *jpatchercontroller_topredocategory(_jpatchercontroller *x);
VEK_API t_atom_long jpatchercontroller_topserialnumber(_jpatchercontroller *x);
VEK_API void jpatchercontroller_undo(_jpatchercontroller *x);
VEK_API void jpatchercontroller_redo(_jpatchercontroller *x);
VEK_API long jpatchercontroller_revertchanges(_jpatchercontroller *x);
VEK_API _undomanager *jpatchercontroller_getundomanager(_jpatchercontroller *x);
VEK_API long jpatchercontroller_restoreundofromdictionary(_jpatchercontroller *x, _dictionary *d);

VEK_API _undomanager *undomanager_new(_jpatchercontroller *controller);
VEK_API void undomanager_free(_undomanager *x);
VEK_API long undomanager_undo(_undomanager *x);
VEK_API long undomanager_redo(_undomanager *x);
VEK_API long undomanager_revertchanges(_undomanager *x);
VEK_API long undomanager_appendtodictionary(_undomanager *x, _dictionary *d, long all);
VEK_API long undomanager_fromdictionary(_undomanager *x, _dictionary *d);
VEK_API long undomanager_loadfromlogfile(_undomanager *x);
VEK_API t_atom_long undomanager_getsize(_undomanager *x, long redo); /* steps on a stack */

/* ---- the recovery log ---- */
/* The folder of the recovery logs (the support folder's "Logs"), made when
 * missing; 0 when it cannot be. */
VEK_API short jpatchercontroller_logfolder(void);
/* The log's file name, "" when there is none. */
VEK_API const char *jpatchercontroller_getlogname(_jpatchercontroller *x);
/* Adopts the log of an earlier run (a name in the log folder). */
VEK_API void jpatchercontroller_setlogname(_jpatchercontroller *x, const char *name);
VEK_API long jpatchercontroller_createlogfile(_jpatchercontroller *x);
/* The patcher was saved: the log is brought up to date (deleted when the
 * saved state is the current one) on the next main-thread pass. */
VEK_API void jpatchercontroller_notifysaved(_jpatchercontroller *x);
/* After a workspace restore loaded the patcher: when it differs from its
 * saved state it is shown and says that unsaved changes were restored. 0. */
VEK_API long jpatcher_notifyloadfinished_fun(_jpatcher *patcher, void *unused);
/* Writes (or deletes) the log now instead of on the next main-thread pass. */
VEK_API void undomanager_doupdatelogfile(_undomanager *x);

/* ---- records ---- */
VEK_API _invocation *invocation_new(void *target, symbol *message, long argc, const atom *argv);
VEK_API long invocation_invoke(_invocation *x);
VEK_API _undoable_command *undoable_command_new(const char *name);
/* The open transaction's command, null when none is open. */
VEK_API _undoable_command *jpatchercontroller_gettransaction(_jpatchercontroller *x);
typedef long (*invocation_match_fn)(_invocation *a, _invocation *b);
typedef t_atom_ulong (*invocation_hash_fn)(_invocation *x); /* 0: no key */
/* Adds an invocation to one list of a command, matching an earlier one
 * when a match function is given (the command takes the invocation). */
VEK_API long undoable_command_add_invocation(_undoable_command *c, long which, long flags, _invocation *inv,
                                             invocation_match_fn match, invocation_hash_fn hash);
/* Records a call of the controller: at the end of the do list or at the
 * front of the undo list, box and cord objects replaced by monikers. */
VEK_API long jpatchercontroller_record(_jpatchercontroller *x, long which, symbol *message, long argc,
                                       const atom *argv);
VEK_API long undoable_command_count(_undoable_command *c, long which);
VEK_API symbol *undoable_command_message(_undoable_command *c, long which, long index);
VEK_END_C
#endif
