/* The core callback interface: the kernel's only way up to the application
 * layer. The application installs one implementation at start-up; until it
 * does, the kernel's own defaults answer (posting goes to the log and, in
 * headless programs, to standard output). Slot order is fixed. */
#ifndef VEK_KERNEL_INTERFACES_H
#define VEK_KERNEL_INTERFACES_H
#include "kernel/types.h"

/* Lets kernel code call up into the application through a fixed set of operations. Callers use the
   vekcore_* operation functions, which make a virtual call on the installed vekcore_interface, or
   on a vekcore_default_interface while none is installed. The default class in turn consults the
   filed vekcore_packages_ops for the package operations. The classes and the functions that
   install and fetch an implementation are declared for C++ only; the event record, the ops table
   and the operation functions are declared for C as well. */
typedef struct _midi_eventnotification _midi_eventnotification;
/* An incoming channel message offered to parameter mapping. */
struct _midi_eventnotification {
    /* A note-on status such as 0x90 has the upper nibble 9 and gives 1; a control change, 0xB0,
       gives 3. Channel statuses run from 0x80 to 0xEF, so the range is 0 to 6. */
    t_atom_long kind;            /* upper nibble of the status minus 8 */
    t_atom_long data1;
    t_atom_long data2;
    t_atom_long channel;         /* absolute, 0-based */
    symbol *portname;
    t_atom_long letter;          /* the port's letter index */
};
typedef long t_dynamiccolor_flags;

#ifdef __cplusplus
/* The number beside each method records its place in the list, which sets its place in the virtual
   table. Separately compiled callers and implementations must agree on these places, so inserting,
   removing or reordering a method would send calls to the wrong one; a virtual destructor would
   take up places too. Every method is pure, so an implementation supplies all 43 or derives from
   the default class. */
class vekcore_interface {
public:
    virtual long attribute_isstyleattr(object *attribute) = 0;                       /* 0 */
    virtual long class_buildprototype(vekclass *c) = 0;                               /* 1 */
    virtual _dictionary *class_cloneprototype(vekclass *c) = 0;                       /* 2 */
    virtual long class_parameter_init(vekclass *c) = 0;                               /* 3 */
    virtual long dictionary_copyunique_defaults(_dictionary *d, vekclass *c) = 0;     /* 4 */
    /* Has two results: the returned project and a patcher stored through the argument. The default
       sets the second to null when it has none, and an override should keep to that, so callers
       never read an unset variable. */
    virtual object *event_getproject(object **patcher) = 0;                           /* 5 */
    virtual short event_locatefile_collectiveload(char *name, short *path, unsigned int *outtype,
                                                  const unsigned int *typelist, short numtypes) = 0; /* 6 */
    virtual short external_load(char *name, short path, symbol *classname) = 0;       /* 7 */
    virtual void filepreferences_update() = 0;                                        /* 8 */
    virtual long isnewex(object *box) = 0;                                            /* 9 */
    virtual object *jbox_get_object(object *box) = 0;                                 /* 10 */
    virtual void loadbang_clearqueue() = 0;                                           /* 11 */
    virtual void loadbang_dequeue() = 0;                                              /* 12 */
    virtual long loader_setdisablesetoldreadatom(long disable) = 0;                   /* 13 */
    virtual void loader_setpath(unsigned int type, short path) = 0;                   /* 14 */
    virtual long vek_unlockoverdrive(void *state, long flag) = 0;                     /* 15 */
    virtual void object_consolepurge(object *o) = 0;                                  /* 16 */
    virtual long object_parameter_alloc(object *o) = 0;                               /* 17 */
    virtual void object_poststring(object *o, long kind, long flags, char *text) = 0; /* 18 */
    virtual void *object_refpage_get_class_info_fromclassname(symbol *classname) = 0; /* 19 */
    virtual void *object_reveal(object *o, long flag) = 0;                            /* 20 */
    /* Takes a va_list so that a variadic function can hand its arguments on. An implementation
       that reads them twice, say to measure and then to format, has to make a va_copy first. */
    virtual void ouchstring(const char *format, va_list args) = 0;                    /* 21 */
    virtual void object_error_obtrusive(object *o, const char *format, va_list args) = 0; /* 22 */
    virtual short packages_getpackagepath_caseinsensitive(const char *name) = 0;      /* 23 */
    virtual void *packages_getsearchpaths() = 0;                                      /* 24 */
    virtual void packages_path_build() = 0;                                           /* 25 */
    virtual void packages_resume_startup() = 0;                                       /* 26 */
    virtual long packages_suspend_startup() = 0;                                      /* 27 */
    virtual void packages_handlesupportfolder(short path) = 0;                        /* 28 */
    virtual void parameter_free() = 0;                                                /* 29 */
    virtual void parameter_map_global_midievent(_midi_eventnotification *event) = 0;  /* 30 */
    virtual object *primload(char *name, short path) = 0;                             /* 31 */
    virtual long single_check() = 0;                                                  /* 32 */
    virtual long textpreferences_default(short path) = 0;                             /* 33 */
    virtual void wiretap_redraw() = 0;                                                /* 34 */
    virtual void vekwindow_showoutput(object *o) = 0;                                 /* 35 */
    /* May return null, as the default does. The vekcore_popup_* functions pass that null on
       untested, so callers and implementations must allow for it. */
    virtual void *popup_new() = 0;                                                    /* 36 */
    virtual void popup_free(void *popup) = 0;                                         /* 37 */
    virtual void popup_show(void *popup, object *owner, const char *text) = 0;        /* 38 */
    virtual void vekwindowcontroller_showstandalone() = 0;                            /* 39 */
    virtual void vekwindowcontroller_showstandalone_frominterface() = 0;              /* 40 */
    virtual long class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags) = 0; /* 41 */
    virtual void object_dynamiccolor_postprocess(object *o, _dictionary *d) = 0;      /* 42 */
};

/* The kernel's defaults, for programs without the application layer.
 * Subclass it to override a few operations. */
class vekcore_default_interface : public vekcore_interface {
public:
    long attribute_isstyleattr(object *) override;
    long class_buildprototype(vekclass *c) override;
    _dictionary *class_cloneprototype(vekclass *c) override;
    long class_parameter_init(vekclass *) override;
    long dictionary_copyunique_defaults(_dictionary *d, vekclass *c) override;
    object *event_getproject(object **patcher) override;
    short event_locatefile_collectiveload(char *, short *, unsigned int *, const unsigned int *, short) override;
    /* Shares its name with a global kernel function. Inside a subclass the bare name means the
       virtual method; write vekcore_default_interface::external_load for the default behaviour and
       ::external_load for the kernel function. */
    short external_load(char *name, short path, symbol *classname) override;
    void filepreferences_update() override;
    long isnewex(object *box) override;
    object *jbox_get_object(object *box) override;
    void loadbang_clearqueue() override;
    void loadbang_dequeue() override;
    long loader_setdisablesetoldreadatom(long disable) override;
    void loader_setpath(unsigned int type, short path) override;
    long vek_unlockoverdrive(void *state, long flag) override;
    void object_consolepurge(object *o) override;
    long object_parameter_alloc(object *o) override;
    void object_poststring(object *o, long kind, long flags, char *text) override;
    void *object_refpage_get_class_info_fromclassname(symbol *classname) override;
    void *object_reveal(object *o, long flag) override;
    void ouchstring(const char *format, va_list args) override;
    void object_error_obtrusive(object *o, const char *format, va_list args) override;
    /* This method and the five after it read the filed vekcore_packages_ops. A subclass that
       overrides one takes that operation away from the table while it is installed; those it
       leaves alone still go there. */
    short packages_getpackagepath_caseinsensitive(const char *name) override;
    void *packages_getsearchpaths() override;
    void packages_path_build() override;
    void packages_resume_startup() override;
    long packages_suspend_startup() override;
    void packages_handlesupportfolder(short path) override;
    void parameter_free() override;
    void parameter_map_global_midievent(_midi_eventnotification *event) override;
    object *primload(char *name, short path) override;
    long single_check() override;
    long textpreferences_default(short path) override;
    void wiretap_redraw() override;
    void vekwindow_showoutput(object *o) override;
    void *popup_new() override;
    void popup_free(void *popup) override;
    void popup_show(void *popup, object *owner, const char *text) override;
    void vekwindowcontroller_showstandalone() override;
    void vekwindowcontroller_showstandalone_frominterface() override;
    long class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags) override;
    void object_dynamiccolor_postprocess(object *o, _dictionary *d) override;
};

extern "C" {
/* Keeps the pointer and takes no ownership, so the object must live as long as calls can reach it.
   Null brings the defaults back. */
VEK_API void vekcore_set_interface(vekcore_interface *impl);
VEK_API vekcore_interface *vekcore_get_interface(void); /* the installed one, else the defaults */
}
#endif

VEK_BEGIN_C
/* The package layer's answers to the core interface's package operations.
 * The kernel's defaults hand the operations to them once filed (the
 * package layer files them from its start-up step, packages_register); a null slot keeps
 * the default answer. */
typedef struct vekcore_packages_ops {
    /* While this slot is empty the answer is 0, which a caller can't tell from a 0 returned by the
       package layer. */
    short (*getpackagepath_caseinsensitive)(const char *name);
    void *(*getsearchpaths)(void);
    void (*path_build)(void);
    void (*resume_startup)(void);
    /* An empty slot answers 0 and suspends nothing. Fill it together with resume_startup: each
       slot falls back on its own, so with one set only that half reaches the package layer. */
    long (*suspend_startup)(void);
    void (*handlesupportfolder)(short path);
} vekcore_packages_ops;
/* Has effect only where the default methods run. The struct may go once this returns, but the
   functions it names must stay callable. */
VEK_API void vekcore_set_packages_ops(const vekcore_packages_ops *ops); /* copied; null removes them */

VEK_API long vekcore_attribute_isstyleattr(object *attribute);
VEK_API long vekcore_class_buildprototype(vekclass *c);
VEK_API _dictionary *vekcore_class_cloneprototype(vekclass *c);
VEK_API long vekcore_class_parameter_init(vekclass *c);
VEK_API long vekcore_dictionary_copyunique_defaults(_dictionary *d, vekclass *c);
VEK_API object *vekcore_event_getproject(object **patcher);
/* The name is a plain char *, so the signature lets an implementation write to it: pass a writable
   buffer, not a string literal. The same goes for the text of vekcore_object_poststring. */
VEK_API short vekcore_external_load(char *name, short path, symbol *classname);
VEK_API long vekcore_isnewex(object *box);
VEK_API object *vekcore_jbox_get_object(object *box);
VEK_API void vekcore_loader_setpath(unsigned int type, short path);
VEK_API long vekcore_vek_unlockoverdrive(void *state, long flag);
VEK_API void vekcore_object_consolepurge(object *o);
VEK_API long vekcore_object_parameter_alloc(object *o);
VEK_API void vekcore_object_poststring(object *o, long kind, long flags, char *text);
VEK_API void *vekcore_object_refpage_get_class_info_fromclassname(symbol *classname);
VEK_API void *vekcore_object_reveal(object *o, long flag);
/* Variadic arguments are promoted, so a float arrives as a double and a short as an int, and the
   implementation must read them as such. Under the defaults a null format posts nothing. */
VEK_API void vekcore_ouchstring(const char *format, ...);
VEK_API void vekcore_object_error_obtrusive(object *o, const char *format, ...);
VEK_API void vekcore_packages_resume_startup(void);
/* Under the defaults this does nothing until the package layer has filed its handler. A folder
   reported before then is not kept for later. */
VEK_API void vekcore_packages_handlesupportfolder(short path);
VEK_API void vekcore_parameter_free(void);
VEK_API void vekcore_parameter_map_global_midievent(_midi_eventnotification *event);
VEK_API void vekcore_wiretap_redraw(void);
VEK_API void vekcore_vekwindow_showoutput(object *o);
VEK_API void *vekcore_popup_new(void);
VEK_API void vekcore_popup_free(void *popup);
VEK_API void vekcore_popup_show(void *popup, object *owner, const char *text);
VEK_API void vekcore_vekwindowcontroller_showstandalone(void);
VEK_API long vekcore_class_attr_dynamiccolor_init(vekclass *c, symbol *attribute, t_dynamiccolor_flags flags);
/* Under the defaults the dictionary comes back unchanged, as the default method is empty. */
VEK_API void vekcore_object_dynamiccolor_postprocess(object *o, _dictionary *d);
VEK_END_C
#endif
