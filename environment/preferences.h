/* Preferences: attributes of the kernel object "vek" (or of another class),
 * with the settings "label" and "category" (translated), "style",
 * "invisible" and "save", read from and written to "vekpreferences.vekpref"
 * in the preferences folder.
 *
 * The file is the saved attribute values of that one object under the key
 * "preferences". Keys of the file that no code defines come back as hidden
 * placeholder attributes and are written again; a few retired keys are
 * dropped. After start-up every change of a saved preference leads to
 * exactly one write on the next main-thread pass. */
#ifndef VEK_ENVIRONMENT_PREFERENCES_H
#define VEK_ENVIRONMENT_PREFERENCES_H
#include "kernel/vek.h"
#include "kernel/data/dicttext.h"

#define PREFERENCES_FILENAME "vekpreferences.vekpref"

/* Option flags of the defining calls. */
enum {
    PREFERENCES_FLAG_INVISIBLE = 1, /* the attribute gets "invisible" 1 */
    PREFERENCES_FLAG_NOSAVE = 2     /* the attribute is not written to the file */
};

/* Flags of preferences_savetohandle. */
enum {
    PREFERENCES_SAVE_MARKED = 0,     /* attributes with "save" set */
    PREFERENCES_SAVE_ALL = 1,        /* every attribute */
    PREFERENCES_SAVE_NONDEFAULT = 2  /* leave out values equal to the class prototype's */
};

/* Client codes. */
enum { PREFERENCES_LOADED = 1, PREFERENCES_SAVED = 2 };

VEK_BEGIN_C
typedef void (*preferences_notifier)(void *attr, signed char value);
typedef void (*preferences_client)(long code, short path);

/* ---- definition ---- */
VEK_API vekclass *preferences_class(void);
VEK_API void *preferences_addattrattrs(vekclass *c, const char *name, const char *label, const char *category,
                                       const char *style, char *optionpointer, preferences_notifier notifier,
                                       long flags);
VEK_API void *preferences_define(const char *name, const char *type, const char *label, const char *style,
                                 const char *category, long attrflags, method getter, method setter, long flags);
VEK_API void *preferences_defineoption(const char *name, const char *label, const char *category,
                                       char *optionpointer, preferences_notifier notifier, long flags);
VEK_API void *preferences_class_define(vekclass *c, const char *name, const char *type, const char *label,
                                       const char *style, const char *category, long reserved, method getter,
                                       method setter, long flags);
VEK_API void *preferences_class_defineoption(vekclass *c, const char *name, const char *label, const char *category,
                                             char *optionpointer, preferences_notifier notifier, long flags);
VEK_API t_vek_err preferences_attr_getoption(void *o, void *attr, long *argc, atom **argv);
VEK_API t_vek_err preferences_attr_setoption(void *o, void *attr, long argc, atom *argv);

/* ---- the file and the life cycle ---- */
VEK_API void preferences_defaults(void);
VEK_API void preferences_preload(void);
VEK_API void preferences_startup(void);    /* once; later calls do nothing */
VEK_API void preferences_savenow(void);
VEK_API void preferences_shutdown(void);   /* once; later calls do nothing */
/* Nonzero while the last write of the file failed and no later one
 * succeeded: the next save (at the latest the one at shutdown) writes. */
VEK_API long preferences_savepending(void);
VEK_API long preferences_restore(void *o, const char *filename, const char *key, short path, _dictionary **whole,
                                 _dictionary **sub);
VEK_API long preferences_savetohandle(void *o, const char *key, t_handle *text, long flags);
VEK_API void preferences_addclient(preferences_client client);
VEK_API void preferences_invokeclient(long code, short path);

/* ---- access by name on the vek object ---- */
VEK_API t_atom_long preferences_getlong(const char *name);
VEK_API t_vek_err preferences_setlong(const char *name, t_atom_long value);
VEK_API signed char preferences_getchar(const char *name);
VEK_API t_vek_err preferences_setchar(const char *name, t_atom_long value);
VEK_API t_vek_err preferences_getatoms(const char *name, long *argc, atom **argv);
VEK_API t_vek_err preferences_setatoms(const char *name, long argc, atom *argv);
VEK_API t_vek_err preferences_getatomforkey(const char *key, atom *a);
VEK_API t_vek_err preferences_readdictionary(const char *filename, _dictionary **d);
VEK_API t_vek_err preferences_writedictionary(_dictionary *d, const char *filename);
/* Answers the preferences operations of the kernel's callback interfaces
 * (installed when the class "vek" is registered; the application installs
 * it again with its other interfaces). */
VEK_API void preferences_installinterface(void);
VEK_END_C
#endif
