/* Shared by the sidebar and its list. */
#pragma once
#include "kernel/vek.h"
#include "patcher/jbox.h"

class SnapshotListViewComponent;

struct t_snapshotlistview {
    _jbox box;
    SnapshotListViewComponent *component;
    symbol *fontname;
    double scrollpos;
    object *refobject;
    object *owner;
    t_atom_long rowtoedit;
    t_atom_long draggedrow;
    t_atom_long insertionindex;
    t_atom_long lastselectedrow;
    char focused;
};

/* An answer of o to msg read as a long (0 without the method). */
long snapshots_ask(object *o, const char *msg);
long snapshots_ask(object *o, const char *msg, long arg);
/* Sends o msg in the argument-list form inside the snapshot-edit context
 * naming o, so that the change becomes an undo step of its patcher. */
void snapshots_edit(object *o, const char *msg, long argc, atom *argv);
void snapshotlistview_initclass(void);
/* A box of class c (flags 67) from creation atoms holding a dictionary,
 * *d that dictionary; null without one. */
_jbox *snapshots_newbox(vekclass *c, long argc, atom *argv, _dictionary **d);
