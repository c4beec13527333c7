/* Questions about a parameter known by its long name, asked of a patcher's
 * hub: the box class "param.api", which answers "getinfo" with the name of
 * a dictionary describing the parameter, and the functions through which
 * the mapping layer and the patcher view ask the same in code. Every one
 * reaches the hub with the patcher's "gethub" and serves only Float, Int
 * and Enum parameters in use. Main thread. */
#ifndef VEK_PARAMETERS_CORE_PARAMAPI_H
#define VEK_PARAMETERS_CORE_PARAMAPI_H
#include "kernel/types.h"

/* What a hub's "api_getinfo" fills. */
typedef struct _param_api_info {
    object *owner;
    symbol *longname;
    symbol *shortname;
    t_atom_long type;
    double min;
    double max;
} t_param_api_info;

VEK_BEGIN_C
/* Registers "param.api" in "box", once. */
VEK_API void parameter_api_init(void);
VEK_API t_vek_err parameter_api_getinfo(void *patcher, symbol *name, t_param_api_info *info);
VEK_API long parameter_api_verify_paramname(void *patcher, symbol *name);
VEK_API void *parameter_api_box_fromparamname(void *patcher, symbol *name);
/* 0 when set (a value within 2^-23 of an integer is that integer); -1 without hub or parameter. */
VEK_API t_vek_err parameter_api_setvalue(void *patcher, symbol *name, long ac, atom *av);
VEK_API t_vek_err parameter_api_getvalue(void *patcher, symbol *name, long *ac, atom **av);
VEK_API t_vek_err parameter_api_getnormalizedvalue(void *patcher, symbol *name, long *ac, atom **av);
VEK_API long parameter_api_objectisparameter(void *o);
VEK_API long parameter_api_objectismappable(void *box, long allowcandidates);
/* 0 no object, 1 parameter mode fixed on, 2 available but off, 3 on and switchable. */
VEK_API long parameter_api_getparameterenablestate(void *box);
VEK_API symbol *parameter_api_getparamname(void *o);
VEK_END_C
#endif
