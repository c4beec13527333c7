/* Musical time values: the eight units, conversions between ticks,
 * milliseconds, samples and bars/beats/units under a transport, the atom
 * forms of time values; time objects that back an owner's time attributes
 * and schedule on a clock or a transport; and setclock, a named time base
 * that clocks can be scheduled on, with the table accessors.
 *
 * Conversions between ticks and milliseconds always count 480 ticks a
 * quarter note; bar and beat lengths use the transport resolution. A time
 * object holds one value in the unit it was written in: fixed units
 * (milliseconds, hertz, samples, hh:mm:ss) keep milliseconds and schedule on
 * its clock, tempo-relative ones keep ticks and schedule on the owner's
 * transport. */
#ifndef VEK_KERNEL_TIMEVALUE_H
#define VEK_KERNEL_TIMEVALUE_H
#include "kernel/types.h"
#include "kernel/time/itm.h"

/* Flags of time objects, shared by parsing and formatting. */
enum {
    TIME_FLAG_POSITION = 0x1,        /* bars and beats count from 1 against the signature origin */
    TIME_FLAG_TICKSONLY = 0x2,
    TIME_FLAG_FIXEDONLY = 0x4,
    TIME_FLAG_LOOKAHEAD = 0x8,       /* the class gets "lookahead" */
    TIME_FLAG_USECLOCK = 0x10,       /* make the clock and the transport event */
    TIME_FLAG_TASKSELF = 0x20,       /* the task runs through time_tick; the class gets "defer" */
    TIME_FLAG_FIXED = 0x40,          /* the current unit is fixed */
    TIME_FLAG_PERMANENT = 0x80,
    TIME_FLAG_TRANSPORT = 0x100,     /* the class gets "transport" */
    TIME_FLAG_EVENTLIST = 0x200,     /* the class gets "eventlist" */
    TIME_FLAG_CHECKSCHEDULE = 0x400, /* ask the owner's "canschedule" before rescheduling */
    TIME_FLAG_NOUNITS = 0x1000,      /* format without the unit symbol */
    TIME_FLAG_BBUSOURCE = 0x2000,    /* the value was written as bars/beats/units */
    TIME_FLAG_POSITIVE = 0x4000,
    TIME_FLAG_SAMPLEDEFAULT = 0x10000 /* a lone number written to the attribute means samples */
};

typedef struct _itm_bbu {
    t_atom_long bar;
    t_atom_long beat;
    t_atom_long units;
} _itm_bbu;

/* A time value for itm_compare_times. */
typedef struct _itm_timevalue {
    double ms;
    double ticks;
    symbol *unit;
} _itm_timevalue;

/* A time object (class "time"). */
typedef struct _timeobject {
    object t_ob;
    double t_ticks;
    double t_ms;
    double t_samples;
    double t_lookahead;
    symbol *t_unit;
    symbol *t_attrname;
    t_atom_long t_flags;
    object *t_owner;
    _clock *t_clock;                 /* fixed units; with TIME_FLAG_USECLOCK */
    _itmclock *t_event;              /* tempo-relative units; with TIME_FLAG_USECLOCK */
    method t_task;
    symbol *t_eventlist;
    symbol *t_listen;                /* an owner attribute kept equal to the value in ms */
    double t_next;                   /* earliest time of the next limited call */
    struct _timeobject *t_quantize;
    char t_defer;
    char t_attached;
    char t_pending;
    _itm_bbu t_bbu;
    symbol *t_setclock;
    object *t_reported;              /* the task's first argument */
    _atomarray *t_posmin;            /* the positive minimum, or null */
} _timeobject;

/* One per owner, in its obex under "time" (class "itm_interface"). */
typedef struct _itm_interface {
    object i_ob;
    _hashtab *i_times;               /* attribute name -> time object, not owned */
    _itm *i_transport;               /* referenced */
} _itm_interface;

/* A setclock box (class "setclock" in "box"). */
enum { SETCLOCK_NONE = 0, SETCLOCK_PASS = 1, SETCLOCK_ADD = 2, SETCLOCK_EXT = 4, SETCLOCK_INTERP = 5,
       SETCLOCK_MUL = 6, SETCLOCK_SMPTE = 7 };
typedef struct _setclock {
    object s_ob;                     /* its one outlet is s_ob.o_outlet */
    _clock *s_clock;                 /* own clock, made when it becomes primary */
    _clock *s_clocks;                /* clocks scheduled on it, by time */
    symbol *s_name;
    t_atom_long s_mode;
    double s_time;
    double s_lastreal;
    double s_factor;
    double s_interval;
    double s_increment;
    double s_accum;                  /* interp: scaled by 1024 */
    double s_lastinput;
    double s_lastbase;
    struct _setclock *s_master;
    struct _setclock *s_next;        /* every setclock, newest first */
    struct _setclock *s_primary;     /* non-null: a follower */
    symbol *s_modename;
} _setclock;

VEK_BEGIN_C
/* ---- values and conversions ---- */
VEK_API double itm_mstoticks(_itm *t, double ms);
VEK_API double itm_tickstoms(_itm *t, double ticks);
VEK_API double itm_sampstoms(_itm *t, double samples);
VEK_API double itm_mstosamps(_itm *t, double ms);
VEK_API void itm_tickstobarbeatunits(_itm *t, double ticks, t_atom_long *bar, t_atom_long *beat, double *units,
                                     long position);
VEK_API void itm_barbeatunitstoticks(_itm *t, t_atom_long bar, t_atom_long beat, double units, double *ticks,
                                     long position);
VEK_API void itm_tickstobarbeatunits_timesig(t_atom_long num, t_atom_long den, t_atom_long *bar, t_atom_long *beat,
                                             double *units, long fromone, double ticks);
VEK_API void itm_barbeatunitstoticks_timesig(t_atom_long num, t_atom_long den, t_atom_long bar, t_atom_long beat,
                                             double *ticks, long fromone, double units);
VEK_API t_vek_err itm_parse(_itm *t, long argc, const atom *argv, long flags, double *ticks, double *ms,
                            symbol **unit, _itm_bbu *bbu, char *isbbu);
VEK_API void itm_format(_itm *t, long flags, symbol *unit, long *argc, atom **argv, double ms, double ticks);
VEK_API long itm_isunitfixed(symbol *unit);
VEK_API long itm_compare_times(_itm *t, const _itm_timevalue *a, const _itm_timevalue *b);

/* ---- time objects ---- */
typedef void (*time_task)(void *owner, long defer, _timeobject *x); /* with TIME_FLAG_TASKSELF */
VEK_API void time_initclass(void);
VEK_API _timeobject *time_new(void *owner, symbol *attrname, method task, long flags);
VEK_API _timeobject *time_new_custom(void *owner, symbol *attrname, method task, long flags, void *reported);
VEK_API void time_free(_timeobject *x);                /* the class's destructor: use object_free */
VEK_API t_vek_err time_setvalue(_timeobject *x, symbol *unit, long argc, const atom *argv);
VEK_API void time_schedule(_timeobject *x, _timeobject *quantize);
VEK_API void time_schedule_limit(_timeobject *x, _timeobject *quantize);
VEK_API void time_now(_timeobject *x, _timeobject *quantize);
VEK_API void time_stop(_timeobject *x);
VEK_API void time_tick(_timeobject *x);
VEK_API double time_getticks(_timeobject *x);
VEK_API double time_getms(_timeobject *x);
VEK_API void time_getphase(_timeobject *x, double *phase, double *slope, double *position);
VEK_API double time_calcquantize(_timeobject *x, _itm *t, _timeobject *quantize);
VEK_API long time_isfixedunit(_timeobject *x);
VEK_API _itm *time_getitm(_timeobject *x);
VEK_API _timeobject *time_getnamed(void *owner, symbol *attrname);
VEK_API void time_listen(_timeobject *x, symbol *attrname);
VEK_API void time_setticks(_timeobject *x, double ticks);
VEK_API void time_setclock(_timeobject *x, symbol *name);
VEK_API void time_enable_attributes(_timeobject *x);
VEK_API void time_updatetimesignature(_timeobject *x);
VEK_API long time_comparecounter(_timeobject *x, _itm *t);
VEK_API _itm_interface *itm_interface_new(void *owner, symbol *transportname);

/* The attribute family of a class; accessors of the main attribute. */
VEK_API t_vek_err class_time_addattr(vekclass *c, const char *attrname, const char *label, long flags);
VEK_API t_vek_err time_attr_getvalue(void *owner, void *attr, long *argc, atom **argv);
VEK_API t_vek_err time_attr_setvalue(void *owner, void *attr, long argc, atom *argv);

/* ---- setclock ---- */
VEK_API void setclock_initclass(void);
VEK_API void *setclock_new(symbol *sel, long argc, atom *argv);
VEK_API void setclock_free(_setclock *x);
VEK_API void setclock_delay(_setclock *x, _clock *c, long delay);
VEK_API void setclock_fdelay(_setclock *x, _clock *c, double delay);
VEK_API void setclock_unset(_setclock *x, _clock *c);
VEK_API long setclock_gettime(_setclock *x);
VEK_API void setclock_getftime(_setclock *x, double *time);
VEK_API double setclock_fgettime(_setclock *x);
VEK_API long setclock_symtomode(symbol *name);
/* The setclock bound to the name, null when it names none. */
VEK_API _setclock *setclock_fromname(symbol *name);

/* ---- table access ---- */
VEK_API long table_get(symbol *name, long ***handle, long *size);
VEK_API long table_dirty(symbol *name);
VEK_API void *tabfromhandle(void *handle);
VEK_END_C
#endif
