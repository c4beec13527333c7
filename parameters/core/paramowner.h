/* What a parameter data object follows of its owner: the owner's value
 * changes and attribute changes, the owner, its patcher or the hub going
 * away, the stored value of parameters whose value travels as atoms (the
 * blob value), the bogus state a parameter takes when its owner is freed,
 * which of its settings the parameters window may show, and the lookups of
 * its hub and host device.
 *
 * A parameter is blob-stored when it is Float, Int or Enum and Stored Only,
 * a Blob that is not Hidden, or a File that is not Hidden whose patcher is
 * not inside the host program. Only those keep a blob value, under
 * blob_lock. A bogus parameter (2: owner freed, 3: freed by a replacing
 * edit) keeps its box path and its last value for the box that may take it
 * over; it reacts to nothing but the hub. */
#ifndef VEK_PARAMETERS_CORE_PARAMOWNER_H
#define VEK_PARAMETERS_CORE_PARAMOWNER_H
#include "kernel/types.h"

typedef struct _param_object t_param_object;
typedef struct _param_hub t_param_hub;

VEK_BEGIN_C
/* The class's "notify". */
VEK_API void param_object_notify(t_param_object *x, symbol *s, symbol *msg, void *sender, void *data);
VEK_API long param_object_is_blobstored(t_param_object *x);
VEK_API void param_object_parameter_setblobval(t_param_object *x, long ac, atom *av);
/* Copies count atoms with the copier the owner's class asks for; -1 for
 * missing arguments. */
VEK_API t_vek_err param_object_atomlist_fix_objects(t_param_object *x, long count, atom *src, atom *dst,
                                                   long freestrings);
VEK_API void param_object_bogusify(t_param_object *x, object *owner);
/* 3 when the patcher's controller runs a transaction whose name holds the
 * translation of one of the null-terminated names, else 2. */
VEK_API long param_object_bogusify_testtransactions(void *patcher, const char *const *names);
VEK_API long param_object_display_enabled(t_param_object *x, symbol *attrname);
VEK_API long param_object_is_visible(t_param_object *x);
VEK_API long param_object_is_automated(t_param_object *x);
/* The hub of the owner's hub holder, looked up once it exists and attached to. */
VEK_API t_param_hub *param_object_get_hub(t_param_object *x);
VEK_API t_param_hub *object_parameter_get_hub(void *o);
VEK_API long object_parameter_is_in_Tarn(void *o);
VEK_API long object_parameter_is_in_vektilde(void *o);
VEK_END_C
#endif
