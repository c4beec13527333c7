/* Classes: declaration, method lists, registration in name spaces, flags,
 * sticky settings, commands and the small-header kernel classes. */
#ifndef VEK_KERNEL_CLASS_H
#define VEK_KERNEL_CLASS_H
#include "kernel/types.h"

/* Class flags word. */
enum {
    CLASS_FLAG_BOX = 0x4,               /* the instance is its own box */
    CLASS_FLAG_UI = 0x10,               /* user-interface class */
    CLASS_FLAG_NOINLET = 0x20,          /* no default inlet */
    CLASS_FLAG_SMALLHEADER = 0x40,      /* only the first two header words */
    CLASS_FLAG_NOIOLETS = 0x80,         /* no further inlets or outlets: the header's words for them are the class's own */
    CLASS_FLAG_MULTITOUCH = 0x100,
    CLASS_FLAG_PARAMETER = 0x200,       /* parameter-capable */
    CLASS_FLAG_REGISTERED = 0x400,
    CLASS_FLAG_RETYPEABLE = 0x80000,
    CLASS_FLAG_TEXTEDITOR_ASKCLOSE = 0x800000,
    CLASS_FLAG_DYNAMICCOLOR_1 = 0x01000000,
    CLASS_FLAG_DYNAMICCOLOR_2 = 0x02000000,
    CLASS_FLAG_DYNAMICCOLOR_3 = 0x04000000,
    CLASS_FLAG_OBJECTMESSAGES = 0x10000000, /* object-valued messages reach "anything" as they are */
    /* its own "notify" hears what an instance tells its clients, before
     * them, without the instance attaching to itself */
    CLASS_FLAG_HEARSITSELF = 0x20000000
};
/* The separate field of object-atom marks (send, receive, trigger, switch). */
enum { CLASS_OBJFLAG_OBJECTATOMS = 0x10 };

VEK_BEGIN_C
VEK_API vekclass *class_new(const char *name, method newfn, method freefn, long size, method menufn, short type, ...);
VEK_API t_vek_err class_free(vekclass *c);
VEK_API t_vek_err class_addmethod(vekclass *c, method fn, const char *name, ...);
VEK_API t_vek_err class_replacemethod(vekclass *c, method fn, const char *name, ...);
VEK_API method class_method(vekclass *c, symbol *sel);
VEK_API messlist *class_mess(vekclass *c, symbol *sel);
/* Non-zero when the constructor (sel null) or the method sel takes raw
 * pointers ("cant" or object arguments), which atoms from outside must not reach. */
VEK_API long class_takespointers(vekclass *c, symbol *sel);
VEK_API object *class_getmethod_object(vekclass *c, symbol *sel);
VEK_API method method_object_getmethod(object *methodobject);
VEK_API object *method_object_new_messlist(messlist *m);
VEK_API t_vek_err class_alias(vekclass *c, symbol *alias);
VEK_API t_vek_err class_register(symbol *name_space, vekclass *c);
VEK_API t_vek_err class_unregister(symbol *name_space, vekclass *c);
VEK_API vekclass *class_findbyname(symbol *name_space, symbol *name);
VEK_API vekclass *class_findbyname_casefree(symbol *name_space, symbol *name);
VEK_API vekclass *class_getifloaded(symbol *name_space, symbol *name);
VEK_API t_vek_err class_load(symbol *classname);
VEK_API _hashtab *class_namespace_fromsym(symbol *name_space);
VEK_API symbol *class_nameget(vekclass *c);
VEK_API symbol *class_namespace(vekclass *c);
VEK_API long class_getflags(vekclass *c);
VEK_API void class_setflags(vekclass *c, long flags); /* ORs into the flags word */
VEK_API method class_setfreemethod(vekclass *c, method fn); /* installs a destructor; the previous one */
VEK_API void class_clearflags(vekclass *c, long flags);
VEK_API long class_getobjflags(vekclass *c);
VEK_API void class_setobjflags(vekclass *c, long flags);
VEK_API long class_getsize(vekclass *c);
VEK_API short class_getpath(vekclass *c);
VEK_API void class_setpath(vekclass *c, short path);
VEK_API symbol *class_getproperty(vekclass *c, symbol *key);
VEK_API void class_setproperty(vekclass *c, symbol *key, symbol *value);
VEK_API symbol *classfilename_getproperty(symbol *filename, symbol *property);
VEK_API void classfilename_setproperty(symbol *filename, symbol *property, symbol *value);
VEK_API t_vek_err class_obexoffset_set(vekclass *c, long offset);
VEK_API long class_obexoffset_get(vekclass *c);
VEK_API void class_setnoinlet(vekclass *c, long flag);
VEK_API long class_noinlet(vekclass *c);
VEK_API long class_is_box(vekclass *c);
VEK_API long class_is_ui(vekclass *c);
VEK_API void class_set_ui(vekclass *c, long flag);
VEK_API void class_set_multitouch(vekclass *c, long flag);
VEK_API long class_is_multitouch(vekclass *c);
VEK_API t_vek_err class_sticky(vekclass *c, symbol *kind, symbol *name, object *value);
VEK_API t_vek_err class_sticky_clear(vekclass *c, symbol *kind, symbol *name);
VEK_API t_vek_err class_addcommand(vekclass *c, method action, method enabler, method handler, symbol *name);
VEK_API t_vek_err class_addtransform(vekclass *c, method fn, symbol *methodname, symbol *enablename, symbol *label, void *extra);
VEK_API t_vek_err finder_symaddclass(symbol *category, symbol *classname, symbol *s);
/* -1 when the category is unknown, else 1 when it holds the name, 0 not. */
VEK_API long finder_categoryholds(symbol *category, symbol *name);
VEK_API _hashtab *class_extra_get(vekclass *c, long create); /* the extra-data table slot */
VEK_API void *class_messlist_count(vekclass *c, long *count); /* the method entries and their count */
VEK_API vekclass *class_superclass(vekclass *c);
VEK_API void class_setsuperclass(vekclass *c, vekclass *super);

/* Classes registered at first use. Each row names a class or an alias in a
 * name space and the function that registers it; the lookup runs a waiting
 * row's function before it answers "no such class". A function named by
 * several rows runs once for all of them; it may also be called directly
 * (it must do nothing the second time). The rows are copied. */
typedef void (*class_deferred_fn)(void);
typedef struct _class_deferred {
    const char *name_space;
    const char *name;
    class_deferred_fn init;
} t_class_deferred;
VEK_API void class_defer(const t_class_deferred *rows, long count);
/* Runs every waiting function, in the order the rows were filed: what a
 * walk of all classes calls first. */
VEK_API void class_deferred_runall(void);
VEK_API long class_deferred_waiting(void); /* rows whose function has not run */
/* The classes registered now in a name space, waiting ones not included
 * (class_namespace_fromsym registers those first). */
VEK_API _hashtab *class_namespace_loaded(symbol *name_space);

/* Small-header kernel classes. */
VEK_API vekclass *c_setup(vekclass **pclass, method newfn, method freefn, short size, method menufn, short type, ...);
VEK_API void c_install(vekclass *c, const char *name);
VEK_API vekclass *c_new(const char *name, method freefn, long size);
VEK_API void c_addmess(vekclass *c, method fn, const char *name, ...);
VEK_API inlet *c_inlet_new(object *o, object *owner, const char *msg, const char *newmsg);
VEK_API outlet *c_outlet_new(object *o, const char *type);
VEK_API void *obj_new(vekclass **pclass, const char *name, method freefn, long size);
VEK_API void *box_obj_new(vekclass **pclass, void (*build)(vekclass **pclass));
VEK_END_C
#endif
