/* Parameter banks: the hub's numbered banks of eight slots, each naming an
 * automatable parameter by its long name ("-" for an empty slot), kept in
 * ascending index order without gaps (a gap is filled by a placeholder
 * bank). Made on first use from the saved "parameterbanks" dictionary, else
 * from the parameters' mapping indices. Every change queues one refresh:
 * the host device hears "bankschanged" and the banks window refills.
 * Main thread. */
#ifndef VEK_PARAMETERS_HUB_PARAMBANKS_H
#define VEK_PARAMETERS_HUB_PARAMBANKS_H
#include "kernel/types.h"

typedef struct _param_hub t_param_hub;

enum { PARAM_BANK_SLOTS = 8, PARAM_BANKS_MAX = 4096 };

typedef struct _param_bank {
    t_atom_long index;
    symbol *name;
    symbol *params[PARAM_BANK_SLOTS];
    char placeholder;
} t_param_bank;

VEK_BEGIN_C
/* The hub's messages ("newbank", "editbank", "deletebank", the queries) and
 * its attribute "parameterbanks_state". */
VEK_API void param_banks_addmethods(vekclass *c);
/* The bank list (records are t_param_bank), made on first use. */
VEK_API _linklist *param_banks_getbanks(t_param_hub *x);
VEK_API void param_banks_free(t_param_hub *x);
/* 0, or -1 (the posts name the client). */
VEK_API long param_banks_newbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac,
                                 const atom *av);
VEK_API long param_banks_editbank(t_param_hub *x, object *client, t_atom_long index, symbol *name, long ac,
                                  const atom *av);
VEK_API long param_banks_deletebank(t_param_hub *x, object *client, t_atom_long index);
VEK_API long param_banks_getbankcount(t_param_hub *x);
VEK_API symbol *param_banks_getbankname(t_param_hub *x, t_atom_long index);
VEK_API void param_banks_getbankparameters(t_param_hub *x, t_atom_long index, long count, t_int32 *out);
VEK_API void param_banks_getbankparamnames(t_param_hub *x, t_atom_long index, long count, atom *out);
/* Stores a whole record (an edit of the banks window): 0, or -1. */
VEK_API long param_banks_editbank_direct(t_param_hub *x, object *client, const t_param_bank *record);
/* The patcher controller's entry points (its bank edit and undo steps):
 * they tell an open banks window of the one change. */
VEK_API long param_banks_newbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name,
                                                long ac, const atom *av);
VEK_API long param_banks_editbank_fromcontroller(t_param_hub *x, object *client, t_atom_long index, symbol *name,
                                                 long ac, const atom *av);
VEK_API long param_banks_deletebank_fromcontroller(t_param_hub *x, object *client, t_atom_long index);
/* The bank at an index, null when none. */
VEK_API const t_param_bank *param_banks_find(t_param_hub *x, t_atom_long index);
/* The dictionary form, keyed by the index; a new dictionary. */
VEK_API _dictionary *param_banks_todictionary(t_param_hub *x);
/* 1 when the banks (made when missing) hold more than the one empty,
 * unnamed bank a hub gets from nothing: the banks a document keeps. */
VEK_API long param_banks_hasbanks(t_param_hub *x);
VEK_API void param_banks_fromdictionary(t_param_hub *x, _dictionary *d);
/* Runs the refreshes queued so far. */
VEK_API void param_banks_do_bankschanged(t_param_hub *x);
VEK_END_C
#endif
