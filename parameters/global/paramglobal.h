/* The host program's palette: its 71 named interface colours with their
 * defaults and labels, the process-wide object "param_global" that keeps
 * the colours the host last sent and passes them to the theme colours
 * "tarn_" + name, the lookups by index and by name, and the tests of where
 * an object runs (in a device patcher, inside the host program).
 *
 * Main thread only: colour updates arrive there (the remote object server
 * handles its requests on it), drawing reads there; no locks. */
#ifndef VEK_PARAMETERS_GLOBAL_PARAMGLOBAL_H
#define VEK_PARAMETERS_GLOBAL_PARAMGLOBAL_H
#include "kernel/types.h"

enum { TARN_DEFAULT_COLOR_COUNT = 71 };

typedef struct _tarn_default_color {
    t_atom_long index;
    const char *name;
    double rgba[4];
    char label[128];
    char rgbastring[80];   /* "%0.15f %0.15f %0.15f %0.15f", filled at its first lookup; room for four
                              components of 17 characters, which 64 bytes would cut */
} t_tarn_default_color;

typedef struct _param_global {
    object ob;
    _hashtab *currentcolors;   /* host name -> 4 doubles (memory blocks), bound to "tarn_current_colors" */
    _hashtab *bindings;        /* plain-memory values; nothing adds to it */
    object *defaults;          /* a "defaults" object */
    object *styleoverride;     /* null */
    char apply_modulation;     /* new parameters apply modulation at their ticks */
} t_param_global;

VEK_BEGIN_C
/* The class, the instance, and the theme colours "tarn_" + name (made with
 * their defaults where the interface holds none). */
VEK_API void param_global_init(void);
VEK_API t_param_global *param_global_new(void);
VEK_API t_param_global *param_global_getinstance(void);
VEK_API void param_global_free(t_param_global *x);
/* Every key of the dictionary whose value is one to four numbers becomes
 * a current host colour and sets the theme colour "tarn_" + key. */
VEK_API void param_global_colors_changed(t_param_global *x, _dictionary *d);
/* The same with the colours of the remote object server's current request. */
VEK_API t_vek_err param_global_colors_changed_remote(t_param_global *x);
VEK_API symbol *param_global_index_to_colorname(t_param_global *x, long index);
VEK_API long param_global_colorname_to_index(t_param_global *x, symbol *name);
VEK_API object *param_global_getdefaults(t_param_global *x);
VEK_API object *param_global_getstyleoverride(t_param_global *x);
VEK_API void param_global_reset_current_colors(void);
/* The default colour of the host colour of that name, null when none. */
VEK_API const double *param_global_get_legacy_rgba(t_param_global *x, const char *name);
/* The defaults become the current host colours. */
VEK_API void param_global_initializecolors(void);
/* Frees the current colours and the bindings (the parameter shutdown). */
VEK_API void param_global_shutdown(void);

VEK_API long tarn_default_color_count(void);
VEK_API const char *tarn_default_color_string(long index);
VEK_API symbol *tarn_default_color_symbol(long index);
VEK_API const char *tarn_default_dynamic_color_string(long index);
VEK_API const char *tarn_default_generate_dynamic_color_string(const char *name);
VEK_API const char *tarn_default_color_rgbastring(long index);
VEK_API _jrgba *tarn_default_color_rgba(_jrgba *out, long index);
VEK_API _jrgba *tarn_default_color_rgba_from_symbol(_jrgba *out, symbol *name);
/* 0 with the current (else default) colour of a host name, its theme name
 * or its label; -1 for a name not in the table (alpha set to 1). */
VEK_API t_vek_err object_parameter_color_get(void *o, symbol *name, _jrgba *out);

VEK_API long object_is_in_device(void *o);
VEK_API long object_is_in_Tarn(void *o);
VEK_API long param_plugdevice_is_Tarn(void *device);
VEK_END_C
#endif
