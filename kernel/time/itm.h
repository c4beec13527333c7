/* Transports: named musical time lines in ticks (480 a quarter note), their
 * clock sources, the record shared with a plug-in host, and the timed events
 * they run.
 *
 * A transport's position is reckoned from its clock source; for the
 * built-in source "internal" that is the origin position plus the scheduler
 * time since the origin at the current rate, so every change of rate or
 * state first re-anchors the origin at the current position. Event lists
 * stay sorted by time; each transport keeps two clocks armed for the next
 * event of its one-shot list and of its default permanent list. Everything
 * here runs on the transport's scheduler thread and takes no lock. */
#ifndef VEK_KERNEL_ITM_H
#define VEK_KERNEL_ITM_H
#include "kernel/types.h"

#define ITM_RESOLUTION 480.0

struct _itm;
struct _itmclock;

/* A clock source (class "itm_clocksource"): where a transport reads its
 * position, state, tempo, signature and sample rate. */
typedef struct _itm_clocksource {
    object c_ob;
    void (*c_getticks)(struct _itm_clocksource *src, struct _itm *t, double *ticks);
    t_atom_long (*c_getstate)(struct _itm_clocksource *src, struct _itm *t);   /* non-zero: running */
    symbol *c_name;
    void *c_reserved;
    void (*c_gettempo)(struct _itm_clocksource *src, struct _itm *t, double *bpm);
    void (*c_gettimesignature)(struct _itm_clocksource *src, struct _itm *t, t_atom_long *num, t_atom_long *den);
    void (*c_getsr)(struct _itm_clocksource *src, struct _itm *t, double *sr);
} _itm_clocksource;

/* The 128-byte record exchanged with the audio library's plug-in host
 * (little-endian; offsets binding). */
typedef struct _itm_plugsync {
    t_atom_long s_reserved;          /* 0: zeroed at initialisation */
    t_atom_long s_cleared[2];        /* 8, 16: zeroed by every sync */
    double s_ppqpos;                 /* 24: position in quarter notes */
    t_atom_long s_num;               /* 32 */
    t_atom_long s_den;               /* 40 */
    float s_denfactor;               /* 48: 4 / denominator */
    char s_pad[4];                   /* 52 */
    t_atom_long s_beat;              /* 56: from 1 */
    t_atom_long s_bar;               /* 64 */
    double s_beatfraction;           /* 72 */
    double s_samplesperquarter;      /* 80 */
    t_atom_long s_state;             /* 88 */
    t_atom_long s_flags;             /* 96 */
    void (*s_proc)(struct _itm_plugsync *rec); /* 104: the sync procedure */
    struct _itm *s_transport;        /* 112 */
    double s_tempo;                  /* 120 */
} _itm_plugsync;

/* A transport (class "itm" in "nobox"; made only by itm_new). */
typedef struct _itm {
    object t_ob;
    symbol *t_name;
    _linklist *t_oneshot;            /* one-shot events, by time */
    _linklist *t_permanent;          /* the default permanent list */
    _linklist *t_samename;           /* every transport of this name, shared */
    void *t_scheduler;
    double t_origintime;             /* scheduler ms at the last re-anchoring */
    double t_originpos;              /* ticks then */
    double t_eventpos;               /* the time of the event being run; 0 when none */
    _clock *t_oneshotclock;
    _clock *t_permclock;
    t_atom_long t_state;             /* the internal source's running state */
    t_atom_long t_passlimit;         /* events a one-shot pass runs at most */
    struct _itmclock *t_lastperm;    /* the permanent event run last */
    double t_tempo;                  /* the internal tempo, bpm */
    double t_tickspermsec;
    double t_mspertick;
    t_atom_long t_num;
    t_atom_long t_den;               /* never 0 */
    _hashtab *t_lists;               /* named permanent lists */
    _linklist *t_currentlist;
    char t_listchanged;
    char t_seeked;                   /* set by a seek while running; ends a pass */
    _itm_plugsync *t_sync;
    t_atom_long t_refcount;
    double t_pokeperm;               /* time the permanent clock was armed for; -1 none */
    _itm_clocksource *t_source;
    symbol *t_sourcename;
    double t_tsoriginpos;            /* signature origin: position, bar, beat */
    t_atom_long t_tsoriginbar;
    t_atom_long t_tsoriginbeat;
    char t_resetbarcount;
    double t_lasttempo;
    char t_tspending;                /* the signature origin waits for the next seek */
    double t_originunits;
    double t_lastpermlimit;
} _itm;

/* A transport event (class "itmclock"). task(owner, 0, arg) runs it. */
typedef void (*itmclock_task)(void *owner, void *unused, void *arg);
typedef struct _itmclock {
    object e_ob;
    double e_time;                   /* ticks */
    method e_task;
    void *e_reserved;
    object *e_owner;
    t_atom_long e_permanent;
    t_atom_long e_quantum;           /* ticks; re-aligns a one-shot event on seek */
    symbol *e_listname;              /* the named list holding a permanent event, null for the default */
    _itm *e_transport;               /* null while not installed */
    void *e_arg;
    t_atom_long e_keepoffset;        /* installed into a running transport */
} _itmclock;

/* Data of the source notifications "timesigchanged" and "notifymult". */
typedef struct _itm_timesig {
    t_atom_long num;
    t_atom_long den;
    double originpos;
    t_atom_long originbar;
} _itm_timesig;
enum { ITM_NOTIFY_TEMPO = 1, ITM_NOTIFY_STATE = 2, ITM_NOTIFY_SEEK = 4, ITM_NOTIFY_TIMESIG = 8 };
typedef struct _itm_notifymult {
    t_atom_long flags;
    double tempo;
    double oldpos;
    double newpos;
    t_atom_long state;
    _itm_timesig *timesig;
} _itm_notifymult;

VEK_BEGIN_C
/* Classes, the tables, the "internal" source and the global transport "internal". */
VEK_API void itm_initclass(void);
VEK_API _itm *itm_new(symbol *name, void *scheduler, symbol *sourcename);
VEK_API void itm_free(_itm *t);                        /* the class's destructor: use itm_dereference */
VEK_API _itm *itm_getglobal(void);
VEK_API _itm *itm_getnamed(symbol *name, void *scheduler, symbol *defaultname, long create);
VEK_API _itm *itm_getfromarg(void *o, symbol *name);
VEK_API void itm_reference(_itm *t);
VEK_API void itm_dereference(_itm *t);

VEK_API symbol *itm_getname(_itm *t);
VEK_API t_atom_long itm_getstate(_itm *t);
VEK_API void itm_gettimesignature(_itm *t, t_atom_long *num, t_atom_long *den);
VEK_API double itm_gettempo(_itm *t);                  /* 120 when the source reports 0 or less */
VEK_API double itm_getsr(_itm *t);                     /* 44100 when the source reports 0 or less */
VEK_API double itm_gettime(_itm *t);                   /* the scheduler's time, ms */
VEK_API double itm_getticks(_itm *t);
VEK_API void itm_settimesignature(_itm *t, t_atom_long num, t_atom_long den);
/* With an origin (position or bar not -1) the new signature counts from it. */
VEK_API void itm_settimesignature_base(_itm *t, t_atom_long num, t_atom_long den, t_atom_long bar, double originpos);
VEK_API void itm_pause(_itm *t);
VEK_API void itm_resume(_itm *t);
VEK_API void itm_seek(_itm *t, double oldpos, double newpos);
VEK_API void itm_sync(_itm *t);
VEK_API double itm_nextbeat(_itm *t);
VEK_API double itm_nextunit(_itm *t, double unit);

VEK_API _itm_clocksource *itm_clocksource_getnamed(symbol *name, long create);
VEK_API t_vek_err itm_getclocksources(long *count, symbol ***names);
VEK_API double itm_getresolution(void);
VEK_API void itm_setresolution(double ticks);

/* Events. */
VEK_API _itmclock *itmclock_new(void *owner, void *arg, method task, void *reserved, long permanent);
VEK_API void itmclock_set(_itmclock *e, _itm *t, symbol *listname, double time);
VEK_API void itmclock_delay(_itmclock *e, _itm *t, symbol *listname, double quantum, double delay);
VEK_API void itmclock_unset(_itmclock *e);
VEK_API void itm_poke(_itm *t, double time);
VEK_API void itm_switcheventlist(_itm *t, symbol *name);
VEK_API void itm_deleteeventlist(_itm *t, symbol *name);
VEK_API void itm_eventlistseek(_itm *t);
VEK_API t_vek_err itm_geteventlistnames(_itm *t, long *count, symbol ***names);
VEK_API void itm_dump(_itm *t);
VEK_END_C
#endif
