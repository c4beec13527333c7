/* The records of the editing controller, shared by the files of this
 * folder only: the controller, its undo manager, one undoable step and one
 * recorded call. Everything here runs on the main thread and takes no
 * locks. A step's match indexes exist only while its transaction is open. */
#pragma once
#include "kernel/vek.h"
#include "patcher/controller/jpatchercontroller.h"

#include <unordered_map>
#include <vector>

struct _invocation {
    object ob;
    void *target;        /* always the controller that recorded it */
    symbol *message;
    long argc;
    atom *argv;          /* owned, with every object in it */
    long room;           /* atoms argv has room for */
};

typedef std::unordered_multimap<t_atom_ulong, _invocation *> invocation_index;

struct _undoable_command {
    object ob;
    char *name;                    /* owned copy, "" for none */
    t_atom_long serialnumber;
    _linklist *do_invocations;     /* run first to last */
    _linklist *undo_invocations;   /* run first to last */
    invocation_index *dohash;      /* made on first use */
    invocation_index *undohash;
    symbol *category;
};

struct _undomanager {
    object ob;
    _jpatchercontroller *controller;
    _linklist *undostack;          /* index 0 the newest step */
    _linklist *redostack;          /* index 0 the step undone last */
    t_atom_long serialcounter;
    t_atom_long baseserial;
    _undoable_command *replaying;
    qelem *logqelem;
    char undoing, redoing, loadinglog;
    struct recovery_journal *journal; /* what the log file holds; recoverylog.cpp */
};

struct _jpatchercontroller {
    object ob;
    _jpatcher *patcher;
    _undomanager *undomanager;
    _undoable_command *transaction;
    t_atom_long depth;
    char coalescenext;
    double lastendtime;
    _undoable_command *textboxstate;
    _undoable_command *textstate;
    t_atom_long savedboxcount;
    atom *savedboxes;
    t_atom_long savedlinecount;
    atom *savedlines;
    void *view;
    double pasteoffset[2];
    t_atom_long offsetdisabled;
    t_atom_long autoeditnextbox;
    t_atom_long keepnewobjects;
    symbol *prototypename;
    double placement[2];
    _atomarray *pendingloadbang;
    short logpath;
    char logname[512];
};

/* Shared steps of the controller files. */
VEK_BEGIN_C
void undomanager_stack(_undomanager *x, _undoable_command *c);          /* a finished transaction */
void undomanager_armlog(_undomanager *x);
void undoable_command_dropindexes(_undoable_command *c);
/* A finished transaction's step: its indexes dropped, its calls' room cut
 * to what they hold. */
void undoable_command_finish(_undoable_command *c);
void undoable_command_run(_undoable_command *c, long which);             /* "invoke" each call */
/* A step in the dictionary form of the undo manager, and back (the calls
 * aimed at the manager's controller; null for a step holding a call that
 * is not one of the controller's edits or whose arguments do not fit). */
_dictionary *undoable_command_todictionary(_undoable_command *c);
_undoable_command *undoable_command_fromdictionary(_undomanager *x, _dictionary *d);
/* Adds count atoms to the end of an invocation's arguments. */
void invocation_appendatoms(_invocation *inv, long count, const atom *argv);
/* The recovery log's record of a change of the stacks, made as it happens:
 * a step stacked (the redo stack cleared), undone, redone, taken off the
 * top of the undo stack, or the redo stack cleared. */
enum { JOURNAL_PUSH, JOURNAL_UNDO, JOURNAL_REDO, JOURNAL_POP, JOURNAL_CLEARREDO };
void undomanager_journal(_undomanager *x, int change, _undoable_command *c);
/* The stacks were replaced: the next log write rewrites the file. */
void undomanager_journal_reset(_undomanager *x);
void undomanager_journal_free(_undomanager *x);
/* Takes the step at the top of the undo stack off it (the caller's now). */
_undoable_command *undomanager_pop(_undomanager *x);
void jpatchercontroller_notifyviews(_jpatchercontroller *x, symbol *what);
void jpatchercontroller_endloadbangs(_jpatchercontroller *x);
void jpatchercontroller_deletelogfile(_jpatchercontroller *x);
bool jpatchercontroller_recoveryallowed(_jpatchercontroller *x);
/* Records a call as jpatchercontroller_record does, matched and indexed. */
long jpatchercontroller_recordmatched(_jpatchercontroller *x, long which, long flags, symbol *message, long argc,
                                      const atom *argv, invocation_match_fn match, invocation_hash_fn hash);
/* The box, cord or patcher an argument names (object, moniker or box id). */
void *jpatchercontroller_resolve(_jpatchercontroller *x, const atom *a);
/* Adds a box or a cord to the selection of the controller's view (its
 * "selectedboxes" or "selectedlines"), unless a recovery log is applied. */
void jpatchercontroller_selectinview(_jpatchercontroller *x, void *o);
void jpatchercontroller_selectmanyinview(_jpatchercontroller *x, long count, void *const *objects);
/* The rectangle attribute an argument names: a symbol, or a view's mode. */
symbol *jpatchercontroller_rectattr(const atom *a);
/* The boxes the atoms name, as box object atoms; missing ones left out. */
std::vector<atom> jpatchercontroller_boxatoms(_jpatchercontroller *x, long argc, atom *argv);
struct controller_listmethod {
    const char *name;
    method fn;
};
/* Adds list methods (typed ATOM_GIMME) to the controller class. */
void jpatchercontroller_addlistmethods(vekclass *c, const controller_listmethod *lists, size_t count);
VEK_END_C
