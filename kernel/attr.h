/* Attributes: declaration, attribute-of-attribute settings, access by name,
 * per-instance state, argument processing.
 * Flags: 0x1 not readable and 0x2 not settable by message ("getfoo", "foo");
 * 0x100 not readable and 0x200 not settable by users (the inspector); 0x202
 * is read-only. The object_attr_ functions reach the value regardless. */
#ifndef VEK_KERNEL_ATTR_H
#define VEK_KERNEL_ATTR_H
#include "kernel/types.h"

enum {
    ATTR_GET_OPAQUE = 0x1,
    ATTR_SET_OPAQUE = 0x2,
    ATTR_GET_OPAQUE_USER = 0x100,
    ATTR_SET_OPAQUE_USER = 0x200,
    ATTR_READONLY = 0x202
};

typedef t_vek_err (*attr_getter)(void *o, void *attr, long *argc, atom **argv);
typedef t_vek_err (*attr_setter)(void *o, void *attr, long argc, atom *argv);
typedef t_vek_err (*attr_filter)(void *o, void *attr, long argc, atom *argv);

/* An attribute object (nobox class "attr"; offset attributes "attr_offset",
 * offset arrays "attr_offset_array"). Its settings (attribute-of-attribute
 * values such as "label" or "default") are standalone attributes themselves. */
struct _attr {
    object ob;
    symbol *name;
    symbol *type;       /* never null: no type is "atom" */
    long flags;
    method get;         /* installed attr_getter, null for the standard one */
    method set;         /* installed attr_setter, null for the standard one */
    void *filterget;    /* filter records, null when none */
    void *filterset;
    long offset;        /* byte offset of the field, -1 when the attribute keeps its own value */
    long size;          /* largest count of an array attribute, 1 otherwise */
    long sizeoffset;    /* byte offset of the count field (a long), -1 when none */
    long fieldtype;     /* the type as a field layout, derived from type */
    long ownc;          /* own value of a standalone attribute */
    atom *ownv;
    _hashtab *settings; /* setting name -> attribute (owned), null until the first */
    _linklist *settingorder; /* setting names in the order they were added */
    /* Settings declared but not yet made into records (kernel-private); every
     * kernel read makes them first. Code reading settings or settingorder
     * directly calls attr_settings first, or asks attr_setting_get. */
    void *waiting;
};

VEK_BEGIN_C
VEK_API void attr_initclass(void);
VEK_API _attr *attribute_new(const char *name, symbol *type, long flags, method get, method set);
VEK_API _attr *attribute_new_sym(const char *name, symbol *type, long flags, symbol *value);
VEK_API _attr *attribute_new_long(const char *name, symbol *type, long flags, t_atom_long value);
VEK_API _attr *attribute_new_atoms(const char *name, symbol *type, long flags, long ac, const atom *av);
VEK_API _attr *attribute_new_format(const char *name, symbol *type, long flags, const char *fmt, ...);
VEK_API _attr *attribute_new_parse(const char *name, symbol *type, long flags, const char *text);
VEK_API _attr *attr_offset_new(const char *name, symbol *type, long flags, method get, method set, long offset);
VEK_API _attr *attr_offset_array_new(const char *name, symbol *type, long size, long flags, method get, method set, long sizeoffset, long offset);
/* The setter of a read-only attribute: sets nothing, VEK_ERR_GENERIC. */
VEK_API t_vek_err attr_setter_refuse(void *o, void *attr, long argc, atom *argv);
VEK_API t_vek_err attr_addfilter_clip(void *attr, long usemin, long usemax, double min, double max);
VEK_API t_vek_err attr_addfilter_clip_scale(void *attr, double scale, long usemin, long usemax, double min, double max);
VEK_API t_vek_err attr_addfilterset_proc(void *attr, method proc);
VEK_API t_vek_err attr_addfilterget_proc(void *attr, method proc);
VEK_API t_vek_err attr_filterset_wrap_method(void *o, void *attr, long argc, atom *argv, method setter);
VEK_API void attr_setup_class(vekclass *c);           /* the standard attribute-object messages */
VEK_API t_vek_err attr_object_setup(_attr *a, symbol *name, symbol *type, long flags, method get, method set);
VEK_API void attr_object_delete(_attr *a);              /* releases what the record holds (a destructor's work) */
VEK_API _attr *attr_object_clone(_attr *a);             /* alias copy: same accessors and field, settings copied */
VEK_API symbol *attr_getname(void *attr);
VEK_API symbol *attr_gettype(void *attr);
VEK_API long attr_getflags(void *attr);
/* The settings table of an attribute record with every declared setting made
 * (settings and settingorder are then complete); null when it has none. */
VEK_API _hashtab *attr_settings(void *attr);
VEK_API void *attr_setting_get(void *attr, symbol *setting); /* one setting record or null */
/* Non-zero when no setting of the attribute is a record yet (each waits as
 * declared, or there is none), so none carries settings of its own; asking
 * makes none. */
VEK_API long attr_settings_unmade(void *attr);
/* A count bumped by every change the kernel makes that can alter what a
 * lookup of an object's attribute by name, or of a setting's value, answers:
 * attributes of a class or an instance added or deleted, a setting stored,
 * the value of an attribute that keeps its own (every setting) written, an
 * attribute record freed. An answer remembered with the count stands while
 * it is unchanged. */
VEK_API unsigned long attr_lookup_changes(void);

VEK_API t_vek_err class_addattr(vekclass *c, void *attr);
VEK_API t_vek_err class_deleteattr(vekclass *c, symbol *name);
VEK_API void *class_attr_get(vekclass *c, symbol *name);
VEK_API t_vek_err class_attr_getnames(vekclass *c, long *count, symbol ***names);
VEK_API t_vek_err class_attr_addattr(vekclass *c, const char *attrname, void *setting);
VEK_API t_vek_err class_attr_addattr_parse(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags, const char *text);
VEK_API t_vek_err class_attr_addattr_format(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags, const char *fmt, ...);
VEK_API t_vek_err class_attr_addattr_atoms(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags, long ac, const atom *av);
VEK_API void *class_attr_attr_get(vekclass *c, symbol *attrname, symbol *setting);
VEK_API t_vek_err class_attr_attr_getvalueof(vekclass *c, symbol *attrname, symbol *setting, long *ac, atom **av);
VEK_API t_vek_err class_attr_attr_setvalueof(vekclass *c, symbol *attrname, symbol *setting, long ac, const atom *av);

VEK_API t_vek_err object_addattr(void *o, void *attr);
VEK_API t_vek_err object_deleteattr(void *o, symbol *name);
VEK_API t_vek_err object_chuckattr(void *o, symbol *name);
VEK_API t_vek_err object_addattr_atoms(void *o, symbol *name, symbol *type, long flags, long ac, const atom *av);
VEK_API t_vek_err object_addattr_format(void *o, const char *name, symbol *type, long flags, const char *fmt, ...);
VEK_API t_vek_err object_addattr_parse(void *o, const char *name, symbol *type, long flags, const char *text);
VEK_API t_vek_err object_attr_addattr(void *o, symbol *attrname, void *setting);
VEK_API t_vek_err object_attr_addattr_parse(void *o, const char *attrname, const char *setting, symbol *type, long flags, const char *text);
VEK_API t_vek_err object_attr_addattr_atoms(void *o, const char *attrname, const char *setting, symbol *type, long flags, long ac, const atom *av);
/* One setting of an attribute to declare, as object_attr_addattr_atoms takes it. */
typedef struct _attr_setting_decl {
    symbol *setting;
    symbol *type;
    long flags;
    long ac;
    const atom *av;
} t_attr_setting_decl;
/* Declares n settings of one attribute, in order, finding the attribute once. */
VEK_API t_vek_err object_attr_addattr_list(void *o, symbol *attrname, long n, const t_attr_setting_decl *decls);
/* As object_attr_addattr_list, for declarations (and their atoms) that stay the same at every call
 * with them: the objects given them share one copy of the settings until one changes its own. */
VEK_API t_vek_err object_attr_addattr_list_shared(void *o, symbol *attrname, long n, const t_attr_setting_decl *decls);
VEK_API void *object_attr_attr_get(void *o, symbol *attrname, symbol *setting);
VEK_API t_atom_long object_attr_attr_getlong(void *o, symbol *attrname, symbol *setting);
VEK_API t_vek_err object_attr_attr_getvalueof(void *o, symbol *attrname, symbol *setting, long *ac, atom **av);
VEK_API t_vek_err object_attr_attr_setvalueof(void *o, symbol *attrname, symbol *setting, long ac, const atom *av);

VEK_API void *object_attr_get(void *o, symbol *name);
VEK_API t_vek_err object_attr_getvalueof(void *o, symbol *name, long *ac, atom **av);
VEK_API t_vek_err object_attr_setvalueof(void *o, symbol *name, long ac, const atom *av);
/* object_attr_setvalueof through the record a lookup of the name on o gave
 * (object_attr_get), without looking it up again. */
VEK_API t_vek_err object_attr_setvalueof_attr(void *o, void *attr, long ac, const atom *av);
VEK_API t_vek_err object_attr_setvalueof_imp(void *o, symbol *name, long ac, const atom *av);
/* Through the attribute's "get_ext" (attr, o, &ac, &av) / "set_ext" (attr, o, ac, av) when it answers them. */
VEK_API t_vek_err object_attr_getvalueof_ext(void *o, symbol *name, long *ac, atom **av);
VEK_API t_vek_err object_attr_setvalueof_ext(void *o, symbol *name, long ac, const atom *av);
VEK_API t_atom_long object_attr_getlong(void *o, symbol *name);
VEK_API t_vek_err object_attr_setlong(void *o, symbol *name, t_atom_long v);
VEK_API char object_attr_getchar(void *o, symbol *name);
VEK_API t_vek_err object_attr_setchar(void *o, symbol *name, char v);
VEK_API t_atom_float object_attr_getfloat(void *o, symbol *name);
VEK_API t_vek_err object_attr_setfloat(void *o, symbol *name, t_atom_float v);
VEK_API symbol *object_attr_getsym(void *o, symbol *name);
VEK_API t_vek_err object_attr_setsym(void *o, symbol *name, symbol *v);
VEK_API void *object_attr_getobj(void *o, symbol *name);
VEK_API t_vek_err object_attr_setobj(void *o, symbol *name, void *v);
VEK_API long object_attr_getlong_array(void *o, symbol *name, long max, t_atom_long *values);
VEK_API t_vek_err object_attr_setlong_array(void *o, symbol *name, long count, const t_atom_long *values);
VEK_API long object_attr_getdouble_array(void *o, symbol *name, long max, double *values);
VEK_API t_vek_err object_attr_setdouble_array(void *o, symbol *name, long count, const double *values);
VEK_API long object_attr_getchar_array(void *o, symbol *name, long max, unsigned char *values);
VEK_API t_vek_err object_attr_setchar_array(void *o, symbol *name, long count, const unsigned char *values);
VEK_API t_vek_err object_attr_touch(void *o, symbol *name);
VEK_API t_vek_err object_attr_touch_parse(void *o, const char *names);
VEK_API long object_attr_modified(void *o, symbol *name);
VEK_API void object_attr_cleanall(void *o);
/* Changes whenever object_attr_cleanall cleans an object's marks, the only
 * way a mark leaves a living object; never 0. Equal stamps on either side
 * of object_attr_modified answering 1: the mark held throughout. */
VEK_API unsigned long object_attr_cleanall_stamp(void);
VEK_API t_vek_err object_attr_getnames(void *o, long *count, symbol ***names);
VEK_API t_vek_err object_getattrlist(void *o, long flag, _linklist **list); /* flag 1: no box attributes, 2: "Parameter" only */
VEK_API long object_attr_hasdefault(void *o, symbol *name);
VEK_API void *object_attr_gettarget(void *o, symbol *name);
VEK_API t_vek_err object_attr_lock(void *o);
VEK_API t_vek_err object_attr_unlock(void *o);
VEK_API t_vek_err object_attr_method(void *o, symbol *methodname, symbol **attrname, long *get); /* "getfoo"/"foo" -> attribute */

VEK_API t_vek_err object_attr_setdisabled(void *o, symbol *name, long flag);
VEK_API long object_attr_getdisabled(void *o, symbol *name);
VEK_API long object_attr_disabled(void *o, symbol *name);
VEK_API t_vek_err object_attr_setinvisible(void *o, symbol *name, long flag);
VEK_API long object_attr_getinvisible(void *o, symbol *name);
VEK_API t_vek_err object_attr_setenumenabled(void *o, symbol *name, long ac, const atom *av);
VEK_API t_vek_err object_attr_getenumenabled(void *o, symbol *name, long *ac, atom **av);
VEK_API long object_attr_inspectable(void *o, symbol *name);
VEK_API long object_attr_frozen(void *o, symbol *name);
VEK_API long object_attr_unique(void *o, symbol *name);
VEK_API long object_attr_instanceattr(void *o, symbol *name);
VEK_API long object_attr_jboxattr(void *o, symbol *name);
VEK_API long object_attr_usercanset(void *o, symbol *name);
VEK_API long object_attr_usercanget(void *o, symbol *name);
VEK_API long object_attr_numeric(void *o, symbol *name);
VEK_API long objectlist_attr_isparam(_linklist *list, symbol *name);
VEK_API long objectlist_params_purgeable(_linklist *list, symbol *name);

VEK_API long attr_args_offset(short ac, const atom *av);
VEK_API void attr_args_process(void *o, short ac, const atom *av);
VEK_API void attr_args_dictionary(_dictionary *d, short ac, const atom *av);
VEK_API void attr_dictionary_process(void *o, _dictionary *d);
VEK_API void attr_dictionary_check(void *o, _dictionary *d);

VEK_API t_vek_err object_sticky(void *o, symbol *kind, symbol *name, object *value);
VEK_API t_vek_err object_sticky_clear(void *o, symbol *kind, symbol *name);
VEK_END_C
#endif
