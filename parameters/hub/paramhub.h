/* The parameter hub ("param_hub", nobox): the registry of one patcher
 * tree's parameters.
 *
 * A hub belongs to a hub-holder patcher (the top-level patcher, or the
 * outermost patcher of a device). Beside it, the holder has its name table
 * (long name -> parameter, registered in the name space "\"parameter\""
 * under "__parameter_<holder>"; it owns its parameters) and the reverse
 * table (parameter -> long name, the name symbol's bound object), both
 * kept by core/paramnames.h, where the parameters register. The hub
 * gathers the table into one of its two sets (every parameter, bogus or
 * not, sorted by order and then long name in byte order), hands the
 * automatable ones consecutive indices at the swap, and answers lookups by
 * long name and by index.
 *
 * Invariant after every swap: index_table holds exactly param_count
 * parameters, in list order, each with its slot as its "parameter_index";
 * every other parameter of the set has index -1.
 *
 * Threads: registration, gathering, swapping, notifications and pruning
 * run on the main thread. The pending lists are the one structure other
 * threads touch (host setters and ticks); pendinglock guards them and the
 * current-list pointer, and gathering replaces them only under it.
 *
 * The parameters reach their hub through core/hubcalls.h, which
 * param_hub_init fills; the hub reaches the map and the snapshot lists
 * through hubfollowers.h, which they fill. */
#ifndef VEK_PARAMETERS_HUB_PARAMHUB_H
#define VEK_PARAMETERS_HUB_PARAMHUB_H
#include "kernel/extensions.h"
#include "kernel/types.h"
#include "parameters/core/paramapi.h"
#include "parameters/core/paramnames.h"

typedef struct _param_object t_param_object;
typedef struct _jpatcher _jpatcher;
typedef struct param_restorecache param_restorecache;

typedef struct _param_hub_pending_entry {
    t_param_object *param;
    char notify;
} t_param_hub_pending_entry;

/* Parameters whose values moved from the host side, one slot a gather
 * position, so a parameter is entered at most once. */
typedef struct _param_hub_pending {
    t_atom_ulong count;
    t_atom_ulong capacity;
    t_param_hub_pending_entry *entries;
} t_param_hub_pending;

typedef struct _param_hub_data {
    _linklist *params;             /* every parameter of the name table, sorted */
    _hashtab *members;             /* long name -> parameter of params, not owning */
    _hashtab *listed;              /* the parameters of params, by address */
    t_param_object **index_table;  /* one per index */
    t_atom_long param_count;       /* -1: not gathered */
    object **remotes;
    t_atom_long remote_count;
    object **modulators;
    t_atom_long modulator_count;
    _hashtab *filerefs;            /* long name -> File parameter, not owning */
    _linklist *fileref_list;
    t_atom_long fileref_count;
    char attached;                 /* the hub is attached to every member */
    char keeporder;                /* gathered keeping the indices of new parameters of the owner out */
} t_param_hub_data;

typedef struct _param_hub {
    object ob;
    _jpatcher *owner;
    object *window;
    t_param_hub_data data[2];
    t_param_hub_data *curdata;     /* null until the first gather or registration */
    object *plugif;
    object *plugdevice;
    param_restorecache *restorecache; /* long name -> atoms, between "beginrestore" and "endrestore" */
    param_restorecache *inrestore;    /* the cache while "endrestore" applies it */
    void *blobout;
    void *blobcopy;
    _dictionary *pendingblob;      /* a blob set off the main thread, applied by blobapply_qelem */
    qelem *blobapply_qelem;
    _dictionary *savedparams;
    t_param_object *focusparam;
    char settingblob;
    t_uint32 devicestate;
    char ownerfreed;
    t_param_hub_pending pending[2];
    t_param_hub_pending *curpending;
    systhread_mutex pendinglock;
    char highlander;
    qelem *blobchanged_qelem;
    qelem *valuechanged_qelem;
    qelem *pending_qelem;          /* ticks the pending list on the main thread (values set while a restore applies) */
    char valuechanged_visible;
    object *banks;                 /* the bank list (parambanks.h), made on first use */
    object *bankswindow;
    qelem *banks_qelem;            /* the banks' refresh */
    long banks_refreshes;          /* refreshes queued and not yet run */
    const char **enumnames;        /* the texts of the last "getparamenumnames", owned */
    const char **enumicons;
    char restoredonce;
    t_uint32 rerestore;
    _hashtab *deletionlog;
    char floatprecision;
    qelem *sweep_qelem;            /* the sweep of sub-hubs, queued when made outside a load */
    qelem *states_qelem;           /* the host's automation states, asked after a swap */
    char bogus_listed;             /* a deleted parameter may be in the current set */
} t_param_hub;

/* The data of the hub's "param_modify" notice: the parameter, the
 * attribute's name and the attribute. */
typedef struct _param_hub_modify {
    t_param_object *param;
    symbol *name;
    void *attr;
} t_param_hub_modify;

VEK_BEGIN_C
VEK_API extern vekclass *param_hub_class;
/* The class's extension point: the windows' methods join it there. */
VEK_API extern const vek_class_extensions param_hub_extensions;

/* Registers the class in "nobox", once. */
VEK_API void param_hub_init(void);
/* The hub of a hub holder; made with its tables when create is set. */
VEK_API t_param_hub *parameter_get_hub_for_patcher(void *patcher, long create);

/* What the hub's "getscheduler" message answers: the scheduler of its patcher. */
VEK_API void *param_hub_getscheduler(t_param_hub *x);
VEK_API void param_hub_gather(t_param_hub *x, long keeporder);
VEK_API void param_hub_swap_data(t_param_hub *x);
/* Gathers and swaps when nothing was gathered yet. */
VEK_API void param_hub_gather_if_needed(t_param_hub *x);
/* A gather and swap without kept order, skipped when it would make the current set again. */
VEK_API void param_hub_regather(t_param_hub *x);
/* A parameter of the hub's set became bogus (its box went). */
VEK_API void param_hub_bogus_listed(t_param_hub *x);
/* Removes a bogus parameter by name (every bogus one for null or the empty symbol). */
VEK_API void param_hub_prunename(t_param_hub *x, symbol *name);
/* Sorts the current list again. */
VEK_API void param_hub_sort(t_param_hub *x);

VEK_API long param_hub_get_param_index(t_param_hub *x, symbol *longname);
VEK_API void param_hub_getnamedparameter(t_param_hub *x, symbol *longname, t_param_object **out);
VEK_API t_param_object *object_parameter_get_param_object(void *o, symbol *longname);
VEK_API long object_parameter_is_parameter(void *o);
/* Whether a restore is being applied ("endrestore" running) or open. */
VEK_API long param_hub_inrestore(t_param_hub *x);
/* Drains the pending list: each parameter in it is ticked ("tick"). */
VEK_API void param_hub_tick_pending(t_param_hub *x);
VEK_API long param_hub_restoreopen(t_param_hub *x);

/* Values (host automation and what follows a value change). */
VEK_API void param_hub_update_values_for_param(t_param_hub *x, t_param_object *param);
/* The host automation steps for one parameter (fromhost 0 for local
 * callers): clipped and stepped, ramped over ramptime ms from time, applied
 * at once when the ramp is empty and time has come, announced to automation
 * clients and entered into the pending list. */
VEK_API void param_hub_automation_set(t_param_hub *x, t_param_object *param, double value, double time,
                                      double ramptime, double extra, long fromhost);
/* The local value change of a parameter (see param_object_set_automation_value). */
VEK_API void param_object_set_automation_value(t_param_object *param, double value);

/* The load-time set-up: initial values applied in one restore, then gather and swap. */
VEK_API void param_hub_quicksetup(t_param_hub *x);
/* Applies the blob a host thread set outside a restore; main thread. */
VEK_API void param_hub_apply_pendingblob(t_param_hub *x);
VEK_API void param_hub_beginrestore(t_param_hub *x);
VEK_API void param_hub_endrestore(t_param_hub *x);
/* The host ends a preset restore (inside its preset context), or abandons
 * an open restore without applying it. */
VEK_API void param_hub_endrestorepreset(t_param_hub *x);
VEK_API void param_hub_endrestorepreset_invalid(t_param_hub *x);
/* Initial values back for the parameters whose owner or box is among the
 * objects (every parameter for none). */
VEK_API void param_hub_backtodefault_selected(t_param_hub *x, long count, atom *objects);
/* File references the host manages: the File parameter of a long name, a
 * file opened (cached while a restore is open; the empty path clears it),
 * and the host's decoding, during which restores leave the file alone. */
VEK_API t_param_object *param_hub_fileref_param(t_param_hub *x, symbol *name);
VEK_API void param_hub_openfileref(t_param_hub *x, symbol *name, const char *displayname, const char *displaypath,
                                   const char *path);
VEK_API void param_hub_filerefdecode(t_param_hub *x, symbol *name, long decoding);
VEK_API void param_hub_restore_addmethods(vekclass *c);

/* Persistence (paramhub_persist.cpp): the hub's document and host messages,
 * the blob dictionary of the blob-stored parameters (a new dictionary) and
 * its application (into the open restore, else straight to the owners), and
 * the values dictionary written and restored. 0, or -1 for missing
 * arguments. */
VEK_API void param_hub_persist_addmethods(vekclass *c);
VEK_API _dictionary *param_hub_getblob_dictionary(t_param_hub *x);
VEK_API t_vek_err param_hub_setblob_dictionary(t_param_hub *x, _dictionary *blob);
VEK_API t_vek_err param_hub_save_params_todictionary(t_param_hub *x, _dictionary *d);
VEK_API t_vek_err param_hub_restore_params_fromdictionary(t_param_hub *x, _dictionary *d);

/* The host's side (paramhub_host.cpp): queries by index, the host's
 * notices, automation, modulation and "tick". One automation record
 * written to the plug-in interface's output (index 999999 marks a gesture):
 * 0, or -1 without an output or when it is full (logged). Whether a
 * parameter's value goes into that stream now. */
VEK_API void param_hub_host_addmethods(vekclass *c);
VEK_API long param_hub_write_param_automation(t_param_hub *x, t_atom_long index, double value);
VEK_API long param_hub_writes_automation(t_param_hub *x, t_param_object *p);
/* Asks the device of the first indexed parameter "getparameterstate" for
 * each index: a single long becomes that parameter's automation state,
 * anything else 0. Main thread, queued by a swap that finds a device. */
VEK_API void param_hub_get_automation_states(t_param_hub *x);
VEK_END_C
#endif
