/* Schedulers, the global poll and the main-thread queue pass, the timer
 * thread, the main-thread pumps, a headless main loop, the takeover record
 * shared with the audio library, and the scheduler's side of MIDI input.
 *
 * Lock order: a scheduler's timer lock (recursive, held for a whole poll or
 * run), then the global list lock, then a scheduler's own list lock, then
 * the queue lock. Tasks run with only the timer lock held. */
#ifndef VEK_KERNEL_SCHED_H
#define VEK_KERNEL_SCHED_H
#include "kernel/types.h"
#include "kernel/time/clock.h"

/* Scheduler (class "scheduler" in "nobox"). */
typedef struct _scheduler {
    object s_ob;
    object *s_owner;             /* "owner": the top-level patcher */
    _clock *s_clocks;            /* set clocks, sorted by due time */
    double s_time;               /* current logical time */
    double s_audiotime;          /* time reported inside audio perform routines */
    double s_pollstart;          /* timer time when the last poll or run began */
    double s_lastestimate;       /* last time handed out outside a poll */
    systhread_mutex s_listlock;
    systhread_mutex s_timerlock; /* null: the global scheduler's */
    t_atom_long s_chained;       /* clocks held in the global list */
    char s_runbyplug;            /* time advanced only by the owner */
    _clock *s_last;              /* last clock of s_clocks, null when empty */
} _scheduler;

/* The record the audio library drives the scheduler through, published on
 * "__takeover". Layout binding: 8-byte fields, little-endian. */
typedef struct _schedtakeover {
    void (*action)(void);        /* systimer_takeaction, once per signal vector */
    void (*settakeover)(void *p);/* sched_set_takeover */
    double time;                 /* scheduler ms as the library counts them */
    double samplerate;
    char *overdrive;             /* the one-byte overdrive flag */
    t_atom_long vectorsize;      /* samples per signal vector */
} _schedtakeover;

/* MIDI port record (112 bytes, shared with the drivers; offsets binding). */
typedef struct _midiportinfo {
    symbol *p_name;              /* 0 */
    object *p_driver;            /* 8 */
    void *p_driverref;           /* 16 */
    t_atom_long p_id;            /* 24 */
    short p_abbrev;              /* 32: 1..26 for a..z, 0 none */
    short p_offset;              /* 34: channel offset */
    char p_enabled;              /* 36 */
    char p_createdbymessage;     /* 37 */
    char p_save;                 /* 38 */
    char p_deletemark;           /* 39 */
    t_atom_long p_data1;         /* 40 */
    char p_reserved[16];         /* 48 */
    t_atom_long p_parsestate;    /* 64: (status >> 4) & 7 of the last status byte */
    t_atom_long p_channel;       /* 72: (status & 15) + channel offset */
    t_atom_long p_insysex;       /* 80 */
    t_atom_long p_length;        /* 88: the packet being delivered */
    unsigned char *p_data;       /* 96 */
    char p_mapping;              /* 104 */
    char p_pad[7];
} _midiportinfo;

/* One packet taken from the MIDI layer: the 32-byte queue header, then the
 * data, inline up to 16 bytes, else a separate block (sysmem_newptr) that
 * the taker frees after delivery. */
#define MIDIPACKET_INLINE 16
enum { MIDIPACKET_STAMP = 0x80 };
typedef struct _midipacket {
    _midiportinfo *m_port;
    unsigned char m_flags;
    char m_pad[7];
    t_atom_long m_length;
    double m_time;
    unsigned char m_inline[MIDIPACKET_INLINE];
    unsigned char *m_data;       /* m_inline or a separate block */
} _midipacket;

/* Raw input hook: kind 1 real-time byte, 2 whole packet, 3 system exclusive. */
typedef void (*sched_midiin_method)(long kind, void *sched, t_atom_long state, _midiportinfo *port,
                                    unsigned char *data, long length, double time);
typedef void (*sched_stdin_method)(void *sched, t_atom_long state, _midiportinfo *port, unsigned char *data,
                                   double time);
typedef void (*sched_mapping_method)(t_atom_long state, _midiportinfo *port, unsigned char *data, double time);

enum { SCHEDULER_RUN_NOTIMERMARK = 1, SCHEDULER_RUN_LOCKED = 2 };

VEK_BEGIN_C
/* Schedulers. */
VEK_API void scheduler_init(void);
VEK_API void *scheduler_new(void);
VEK_API void *scheduler_set(void *s);
VEK_API void *scheduler_get(void);
VEK_API void *scheduler_getglobal(void);
VEK_API void *scheduler_fromobject(void *o);
VEK_API void scheduler_chaintoglobal(void *s, long flag);
VEK_API t_vek_err scheduler_attrgetchaintoglobal(void *s, void *attr, long *argc, atom **argv);
VEK_API t_vek_err scheduler_attrsetchaintoglobal(void *s, void *attr, long argc, atom *argv);
VEK_API void scheduler_gettime(void *s, double *time);
VEK_API void scheduler_gettime_nocache(void *s, double *time);
VEK_API void scheduler_settime(void *s, double time);
VEK_API void scheduler_setaudioschedulertime(void *s, double time);
VEK_API long scheduler_getaudiooffset(void *s, double *offset);
VEK_API void scheduler_shift(void *s, double delta);
VEK_API void scheduler_purgeclocks(void *s, void *owner);
VEK_API void scheduler_run(void *s, double now);
VEK_API void scheduler_run_flags(void *s, long flags, double now);
VEK_API void scheduler_is_run_by_pluginterface(void *s);
VEK_API systhread_mutex scheduler_get_timer_critical(void *s);

/* Global poll and the main-thread queue. */
VEK_API void sched_poll(long from_main);
VEK_API long sched_takepoll(long from_main, const double *now);
VEK_API void sched_dequeue(void);
VEK_API long sched_idledequeue(void);
VEK_API long sched_isinpoll(void);
VEK_API long sched_isinqueue(void);
VEK_API long sched_disablequeue(long flag);
VEK_API void sched_takedump(void);
VEK_API void sched_printqueue(void);

/* Settings and state. */
VEK_API void sched_setpollthrottle(long n, long *old);
VEK_API void sched_setqueuethrottle(long n, long *old);
VEK_API void sched_setslop(double *old, double slop);
VEK_API void sched_stop(void);
VEK_API void sched_restart(void);
VEK_API long sched_isstopped(void);
VEK_API void sched_preempt(short current, short wanted);
VEK_API long sched_getoverdrive(void);
VEK_API void sched_setoverdrive(long on);               /* the flag only; the preferences call sched_preempt first */
VEK_API void sched_set_takeover(void *p);
VEK_API _schedtakeover *sched_gettakeover(void);
VEK_API void sched_close(void);
/* The kernel's start-up steps "sched_init" (the scheduler, its classes and
 * the purge of a freed object's clocks) and "sched_start" (the timer thread,
 * once a clock is set). */
VEK_API void sched_startup(void);
VEK_API void sched_startlater(void);

/* Hooks. */
VEK_API void sched_set_schedshouldstopmethod(long (*fn)(void));
VEK_API void sched_set_triggerschedpollmethod(void (*fn)(void));
VEK_API void sched_set_triggerscheddequeuemethod(void (*fn)(void));
VEK_API void sched_triggerschedpoll(void);
VEK_API void sched_triggerscheddequeue(void);
VEK_API void sched_set_midiin_sendinput_method(sched_midiin_method fn);
VEK_API void sched_set_stdin_sendinput_method(sched_stdin_method fn);
VEK_API void sched_set_stdin_handlemapping_method(sched_mapping_method fn);
/* While fn answers non-zero the message tracer holds the main thread, and
 * the queue and scheduler-poll pumps skip their work. */
VEK_API void sched_set_tracerholdsmainmethod(long (*fn)(void));
/* The global transport, which hears "schedsuspended" and "schedresumed". */
VEK_API void sched_set_globaltransportmethod(void *(*fn)(void));
/* The MIDI layer: whether a driver is loaded, whether a packet waits (asked
 * by the timer thread with the global list lock held), taking one (0 when
 * taken; asked by the poll with no list lock held), and stopping MIDI at
 * close. The MIDI layer installs them. */
VEK_API void sched_set_midisource(long (*usingdriver)(void), long (*haspacket)(void),
                                  long (*rcvpacket)(_midipacket *packet), void (*stop)(void));

/* MIDI delivery. stale is not used. */
VEK_API void sched_midipacket_scheduler(_midiportinfo *port, unsigned char *data, long length, void *sched,
                                        double time, double stale);
VEK_API void sched_midipacket_scheduler_impl(_midiportinfo *port, unsigned char *data, long length, void *sched,
                                             long mapping, double time, double stale);

/* Timer. */
VEK_API double systimer_gettime(void);
VEK_API void systimer_settime(double time);
VEK_API double systimer_getcurrenttime(void);          /* the time the last timer-thread pass took */
VEK_API void systimer_start(void);
VEK_API void systimer_stop(void);
VEK_API long systimer_isstarted(void);
VEK_API void systimer_signal(void);
VEK_API void systimer_pollaction(void);
VEK_API double systimer_setinterval(double ms);
VEK_API void systimer_takeaction(void);
VEK_API void systimer_notifystartiovector(void);

/* Main-thread pumps: the work of one run of each. An application's pumps
 * call these; so does the headless main loop below. */
VEK_API void sched_pump_queue(void);                   /* sched_dequeue */
VEK_API void sched_pump_sysqueue(void);                /* sysqelem_dequeue */
VEK_API void sched_pump_schedpoll(void);               /* sched_poll(1) */

/* Headless main loop, for programs without a user interface. Its three
 * pumps run at most once per interval measured from the end of their
 * previous run, only when triggered; the kernel's trigger hooks wake them
 * until an application installs its own. Call from the main thread. */
enum { VEK_PUMP_QUEUE = 0, VEK_PUMP_SYSQUEUE = 1, VEK_PUMP_SCHEDPOLL = 2 };
VEK_API void vek_mainloop_trigger(long pump);
VEK_API void vek_mainloop_setinterval(long pump, double ms);
VEK_API double vek_mainloop_getinterval(long pump);
/* Waits at most timeout ms for a pump to fall due, runs every due pump and
 * answers how many ran. */
VEK_API long vek_mainloop_runonce(double timeout_ms);
/* Runs until nothing is pending or max_seconds have passed; 1 when idle. */
VEK_API long vek_mainloop_run_until_idle(double max_seconds);
/* Non-zero while clocks are set in the global list, or queue elements,
 * deferred calls or display elements wait. */
VEK_API long vek_mainloop_pending(void);
/* Work outside the queues that keeps a headless program running while it
 * lasts (a listening server): +1 when it starts, -1 when it ends; the count
 * never goes below 0. A headless loop runs on while it is non-zero. */
VEK_API void vek_mainloop_hold(long delta);
VEK_API long vek_mainloop_holdcount(void);
/* A quit asked for without an application (the "vek" object's "quit"):
 * a headless loop ends at its next pass; the request wakes it. */
VEK_API void vek_mainloop_requestquit(void);
VEK_API long vek_mainloop_quitrequested(void);
VEK_END_C
#endif
