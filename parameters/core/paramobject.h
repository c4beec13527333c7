/* The parameter data object (nobox class "param_object"): everything the
 * parameter system knows about one parameter-enabled object, its owner.
 *
 * The record's fields named like "parameter_" attributes are those
 * attributes' storage; the accessors of paramsettings.cpp keep them
 * consistent (an Int range spans at most 255, an Enum has its items as its
 * range, the effective bounds follow the type). Three value scales meet
 * here: the linear value (tarnval, what the host automates), the real value
 * (the owner's, the linear value bent by the exponent) and the normalised
 * value (0 to 1 over the range); paramtext.cpp converts between them and
 * to and from texts.
 *
 * Settings run on the thread that sets the attribute, as a rule the main
 * thread; the linear-value setter takes value_lock, blob values blob_lock
 * (made at its first use, see param_blob_lock). */
#ifndef VEK_PARAMETERS_CORE_PARAMOBJECT_H
#define VEK_PARAMETERS_CORE_PARAMOBJECT_H
#include <pthread.h>
#include "kernel/systhread.h"
#include "kernel/types.h"
#include "parameters/core/paramutils.h"

enum { PARAM_TYPE_FLOAT = 0, PARAM_TYPE_INT = 1, PARAM_TYPE_ENUM = 2, PARAM_TYPE_BLOB = 3, PARAM_TYPE_FILE = 4 };
enum {
    PARAM_UNITSTYLE_INT = 0,
    PARAM_UNITSTYLE_FLOAT = 1,
    PARAM_UNITSTYLE_TIME = 2,
    PARAM_UNITSTYLE_HZ = 3,
    PARAM_UNITSTYLE_DB = 4,
    PARAM_UNITSTYLE_PERCENT = 5,
    PARAM_UNITSTYLE_PAN = 6,
    PARAM_UNITSTYLE_SEMITONE = 7,
    PARAM_UNITSTYLE_MIDI = 8,
    PARAM_UNITSTYLE_CUSTOM = 9,
    PARAM_UNITSTYLE_NATIVE = 10
};
enum { PARAM_MODMODE_NONE = 0, PARAM_MODMODE_UNIPOLAR = 1, PARAM_MODMODE_BIPOLAR = 2, PARAM_MODMODE_ADDITIVE = 3,
       PARAM_MODMODE_ABSOLUTE = 4 };
enum { PARAM_TEXT_SIZE = 256 };

typedef struct _param_object t_param_object;
typedef void (*param_tick_finish_fn)(t_param_object *x, double now);

/* The shared display text, PARAM_TEXT_SIZE bytes made cleared at its first
 * use from any thread: most parameters never make a text of their own. */
struct param_textbuffer {
    char *block;
    VEK_API operator char *();
};

struct _param_object {
    /* first, in few cache lines: what every restore and save of a set reads */
    object ob;
    object *owner;            /* cleared when the owner is freed */
    t_int32 parameter_type;
    t_int32 parameter_bogus;       /* 0 in use, 1 mode off, 2 owner freed, 3 freed while replaced */
    t_atom_long parameter_index;   /* -1 until the hub assigns one */
    t_atom_long parameter_order;
    symbol *parameter_longname;
    t_atom_long gather_position;
    char parameter_invisible;      /* 0 automated and stored, 1 stored only, 2 hidden */
    char initialized;
    char restored;
    char ramp_lock;                /* guards the automation and modulation values, their ramps,
                                      ramp_pending and last_tick_time; see param_ramp_lock */
    t_int32 tick_depth;            /* read and changed with atomic operations */
    pthread_mutex_t value_lock;    /* recursive; in place, so a restore reads it with the value */
    double tarnval;                /* the linear value */
    double pending_value;
    double parameter_automation_value;
    param_rampstate automation_ramp;
    unsigned long owner_alone;     /* object_attachments_stamp() when the owner's clients were at most two; 0 never */
    unsigned long owner_unwired;   /* outlet_connections_stamp() when the owner's outlets had no connections; 0 never */
    unsigned long owner_boxed;     /* object_obex_box_stamp() when the owner's "#B" was a standard box; 0 never */
    unsigned long owner_modified;  /* object_attr_cleanall_stamp() when the owner's "valueof" was marked; 0 never */
    char parameter_initial_enable;
    _atomarray *initial_value;
    double parameter_mmin;
    double parameter_mmax;
    t_atom_long parameter_steps;
    double parameter_exponent;
    t_atom_long enum_count;
    /* then what a tick reads */
    double parameter_parammodulation_value;
    param_rampstate parammodulation_ramp;
    double parameter_clipmodulation_value;
    param_rampstate clipmodulation_ramp;
    char ramp_pending;
    char parameter_defer;
    char enabled;
    char parameter_type_enable;
    char parameter_linknames;
    char speedlim_due;             /* the update-limit clock is made at its first use, on speedlim_scheduler */
    double last_tick_time;
    object *speedlim_clock;        /* set and read with atomic operations */
    void *speedlim_scheduler;
    double parameter_speedlim;
    param_tick_finish_fn tick_finish;
    symbol *parameter_shortname;
    atom *enum_items;              /* symbols */
    atom *enum_icon_items;
    t_atom_long enum_icon_count;
    double parameter_lmin;         /* effective bounds: 0 and count - 1 for Enum */
    double parameter_lmax;
    _atomarray *blob_value;
    systhread_mutex blob_lock;
    t_int32 parameter_modmode;
    t_int32 parameter_unitstyle;
    double parameter_modmin;
    double parameter_modmax;
    symbol *parameter_units;
    symbol *parameter_info;
    object *patcher;               /* cleared when the patcher is freed */
    symbol *nametable_key;
    param_textbuffer text_buffer;
    symbol *parameter_annotation_name;
    symbol *minmax_watch;          /* the owner's attribute whose change re-derives the range, or null */
    t_int32 parameter_automation_state;
    t_int32 parameter_learning_mode;
    char parameter_focus;
    char renaming;
    char parameter_dirty;
    symbol *parameter_assignment_text_midi;
    symbol *parameter_assignment_text_key;
    symbol *parameter_assignment_text_macro;
    t_atom_long parameter_mapping_index;
    symbol *parameter_fileref_path;
    symbol *parameter_fileref_displaypath;
    symbol *parameter_fileref_displayname;
    symbol *boxpath;
    t_atom_long saved_vekval_count;
    atom *saved_vekval;
    object *defer_qelem;
    t_atom_long autoclient_count;
    object *hub;
    object *plugdevice;
    object *valueof_attr;
    unsigned long valueof_checked; /* attr_lookup_changes + 1 when valueof_attr was the owner's "valueof"; 0 never */
    qelem *gesture_qelem;
    _dictionary *overrides;
    t_atom_long offered;           /* what the inspector was last offered for: type, unit style, mode; -1 none */
    /* flags, together */
    char inherited;
    char notify_changes;
    char parameter_noblobcache;
    char hub_cached;
    char plugdevice_cached;
    char valueof_cached;
    char starting;                 /* its first settings being applied: a type set keeps the modulation mode */
};

/* value_lock from any thread; re-entered by the thread that holds it */
static inline void param_value_lock(t_param_object *x) { pthread_mutex_lock(&x->value_lock); }
static inline void param_value_unlock(t_param_object *x) { pthread_mutex_unlock(&x->value_lock); }
/* blob_lock from any thread, made by the first that takes it */
static inline void param_blob_lock(t_param_object *x) { systhread_mutex_newlock(&x->blob_lock, 0); }
static inline void param_blob_unlock(t_param_object *x) { systhread_mutex_unlock(x->blob_lock); }

VEK_BEGIN_C
VEK_API extern vekclass *param_object_class;

/* Registers the class in "nobox", once; the class lookup runs it at first
 * use (null param_object_class until then: no such objects yet). */
VEK_API void param_object_initclass(void);
VEK_API t_param_object *param_object_new(object *owner);
VEK_API void param_object_free(t_param_object *x);
/* Non-zero for a live parameter data object. */
VEK_API long param_object_is(void *o);

/* The parameter data object of a parameter-enabled object (its "_parameter"
 * entry), null when it has none. */
VEK_API t_param_object *object_parameter_get(void *o);
/* Whether the object's "parameter_enable" is on. */
VEK_API long object_parameter_enabled(void *o);

/* The owner's "valueof" attribute object, looked up once; null without. */
VEK_API object *param_object_get_valueof(t_param_object *x);
/* object_attr_setvalueof of the owner's "valueof", looked up again only
 * after the kernel reports a change that could alter the lookup. */
VEK_API t_vek_err param_object_set_owner_valueof(t_param_object *x, long ac, const atom *av);
/* The host device of the owner's patcher, looked up once; null without. */
VEK_API object *param_object_get_plugdevice(t_param_object *x);
VEK_API void object_parameter_getplugdevice(void *o, object **out);

/* Sets the linear value when the parameter has an owner and is initialized
 * (clipped, stepped, Int and Enum rounded). */
VEK_API void param_object_parameter_settarnval(t_param_object *x, double linear);

/* Conversions and texts (paramtext.cpp). lo and hi are the effective
 * bounds, e the exponent. */
VEK_API double param_object_parameter_do_mmin_get(t_param_object *x);
VEK_API double param_object_parameter_do_mmax_get(t_param_object *x);
VEK_API double param_object_clip_and_step(t_param_object *x, double value);
VEK_API double param_object_linear2real(t_param_object *x, double linear);
VEK_API double param_object_real2linear(t_param_object *x, double real);
VEK_API double param_object_distance2real(t_param_object *x, double normalised);
VEK_API double param_object_real2distance(t_param_object *x, double real);
/* Display and edit texts of a linear value: into a new 256-byte block
 * stored in *out (the caller frees it) when out is given, else into the
 * parameter's text_buffer; the text is answered. */
VEK_API const char *param_object_parameter_string_get(t_param_object *x, char **out, double linear);
VEK_API const char *param_object_parameter_editstring_get(t_param_object *x, char **out, double linear);
/* The real value a display text denotes, and the parse behind it. */
VEK_API double param_object_parameter_value_get(t_param_object *x, const char *text);
VEK_API void param_object_parameter_stringtovalue(t_param_object *x, double *out, const char *text);
/* The linear value an edit text denotes; 0 when it starts with no number. */
VEK_API double param_object_parameter_value_get_editstring(t_param_object *x, const char *text);

/* Exported: the display text of a linear value into a new block (*out,
 * freed with sysmem_freeptr); the real value a text denotes. 0, or -1 when
 * the object's parameter mode is off. */
VEK_API t_vek_err object_parameter_string_get(void *o, char **out, double linear);
VEK_API t_vek_err object_parameter_stringtovalue(void *o, double *out, const char *text);

/* One parameter attribute of an enabled object by info code: -1 for code
 * 35, a code without attribute, no atoms or no parameter; 0 without effect
 * on a read-only attribute. */
VEK_API t_vek_err object_parameter_setinfo(void *o, long code, long argc, atom *argv);
/* The class defaults of the parameter, by info code, in the class's
 * prototype under "##parameter_prototype##". */
VEK_API t_vek_err class_parameter_setinfo(vekclass *c, long code, long argc, atom *argv);
VEK_API t_vek_err class_parameter_getinfo(vekclass *c, long code, long *argc, atom **argv);
/* The owner's current value becomes the initial value of its parameter:
 * 0 for a null object, -1 when parameter mode is off. */
VEK_API t_vek_err object_parameter_current_to_initial(void *o);
VEK_END_C
#endif
