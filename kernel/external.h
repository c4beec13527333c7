/* External loading, type lists, the object-name tables, the "#N" class
 * factory and the new-object handler. */
#ifndef VEK_KERNEL_EXTERNAL_H
#define VEK_KERNEL_EXTERNAL_H
#include "kernel/types.h"

#define EXTERNAL_SUFFIX ".vkl_x86_64"
#define EXTERNAL_FILETYPE VEK_FOURCC('E', 'L', 'F', 'X')
#define TYPELIST_MAX 128

VEK_BEGIN_C
typedef void (*ext_main_fn)(void *reserved);

VEK_API short external_load(char *name, short path, symbol *classname);
VEK_API t_vek_err external_bundleload(const char *name, short path, symbol *classname);
VEK_API long external_checkfile(const char *fullpath);  /* 0 when the file may be loaded */
VEK_API long classfilename_verify_version(const char *name, short path, symbol *classname);
VEK_API long classname_isexternal(symbol *classname);
/* Non-zero when a class name names a place in the file system (a path
 * separator, or a leading ":" or "~"): such names never load an external. */
VEK_API long classname_ispath(symbol *classname);

VEK_API void typelist_make(t_fourcc *types, long flags, short *count);
VEK_API long typelist_included(t_fourcc type, const t_fourcc *types, long count);

VEK_API void nametab_add(symbol *objectname, symbol *filename, symbol *helpname, long flags);
VEK_API long nametab_filename(char *buffer, symbol *objectname);
VEK_API long nametab_objectname(const char *filename, symbol **objectname);
VEK_API long nametab_helpname(char *buffer, symbol *name);
VEK_API symbol **nametab_filenames_for_helpname(symbol *helpname, long *count);
VEK_API long nametab_objectcount(symbol *name);
VEK_API symbol **nametab_getmatches(const char *text, long *count, long mode);
VEK_API t_vek_err nametab_generalhelpforbox(void *box, long *count, void *unused, _atomarray **out);
VEK_API void nametab_defineclassnamehelpcategory(symbol *classname, symbol *category);
VEK_API void nametab_definehelpnameforcategory(symbol *category, symbol *helpname);
VEK_API symbol *nametab_helpcategoryforclassname(symbol *classname);
/* The help categories of texts, tags and general topics, like those of
 * class names: key -> category, the last definition winning. */
enum { NAMETAB_HELP_TEXT = 1, NAMETAB_HELP_TAG = 2, NAMETAB_HELP_GENERAL = 3 };
VEK_API void nametab_definehelpcategory(long kind, symbol *key, symbol *category);
VEK_API symbol *nametab_helpcategory(long kind, symbol *key);

VEK_API void *auxtable_search(long *found, symbol *classname, long argc, const atom *argv);
VEK_API void *auxtable_checkname(const char *filename, long argc, const atom *argv);
VEK_API extern object *g_vek_qnewobj;
VEK_API void qnew_init(void);                          /* makes the "#N" class and its factory */
VEK_API long isnewex(void *box);
VEK_API t_vek_err patcherdomain_namespace_init(symbol *name_space, method creator);

/* Class-registration hooks: upper layers file functions under a class name
 * (from their start-up steps, before the class is made); the class of that
 * name runs them right after it is made and before it is registered. */
typedef void (*vek_class_registration_hook)(vekclass *c);
VEK_API void register_class_registration_hook(const char *name, vek_class_registration_hook hook);
/* The same for a class that no part of the program makes, only an external
 * may: the end-of-start-up report leaves it out. */
VEK_API void register_class_registration_hook_optional(const char *name, vek_class_registration_hook hook);
VEK_API void run_class_registration(vekclass *c);                 /* the hooks filed under its own name */
VEK_API void run_class_registration_with_name(vekclass *c, const char *name);
VEK_END_C
#endif
