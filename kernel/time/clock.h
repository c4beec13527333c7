/* Clocks, queue elements and display-queue elements: the task records that
 * carry all timed and deferred work of the kernel.
 *
 * A clock is set exactly while its list slot is non-null; it then sits in
 * one sorted list (its scheduler's, or the global one when that scheduler is
 * chained), ordered by due time, equal due times in the order they were set.
 * A queue element is in the main-thread queue exactly while its set flag is
 * 1. Times are milliseconds in doubles. */
#ifndef VEK_KERNEL_CLOCK_H
#define VEK_KERNEL_CLOCK_H
#include "kernel/types.h"

/* Clock (class "clock", small header). A scheduler's list is linked both
 * ways. Lists of other owners (a setclock's) may link clocks through next and
 * the list slot alone; clock_unset then removes the clock from whatever list
 * its slot names. */
struct _clock {
    smallobject c_ob;
    struct _clock *c_next;       /* successor in the sorted list */
    void *c_arg;                 /* task argument */
    method c_fn;                 /* task: void (*)(void *arg) */
    struct _clock **c_list;      /* head pointer of the list holding it; non-null exactly while set */
    double c_due;                /* sort key: logical time + offset */
    double c_logical;            /* the scheduler time its task sees when it runs on time */
    void *c_sched;               /* owning scheduler */
    object *c_owner;             /* freeing it purges the clock */
    qelem *c_qelem;              /* set when bound to the main thread */
    struct _clock *c_prev;       /* predecessor, kept only in a scheduler's list */
};

/* Queue element. It has no validity word: the first two words are the link
 * and the task argument, so it must never be handed to object code. */
struct qelem {
    struct qelem *q_next;
    void *q_arg;
    method q_fn;                 /* void (*)(void *arg) */
    short q_set;                 /* 1 while in the pending queue */
    object *q_owner;
};

/* Display-queue element (class "sysqelem", a full object). */
typedef struct _sysqelem {
    object s_ob;
    t_ptr_int s_data[2];         /* kept for the creator, never read */
    method s_fn;                 /* void (*)(void *taskobj, struct _sysqelem *element) */
    void *s_taskobj;
    char s_set;                  /* 1 while in the display queue */
} _sysqelem;

#define CLOCK_TIME_LIMIT 3.2e10  /* due times at or beyond are ignored */

VEK_BEGIN_C
/* Clocks. */
VEK_API _clock *clock_new(void *obj, method fn);
VEK_API _clock *clock_new_withscheduler(void *obj, method fn, void *scheduler);
VEK_API void clock_set(_clock *c, long time);
VEK_API void clock_fset(_clock *c, double time);
VEK_API void clock_fset2(_clock *c, double time, double offset);
VEK_API void clock_delay(_clock *c, long delay);
VEK_API void clock_fdelay(_clock *c, double delay);
VEK_API void clock_fdelay2(_clock *c, double delay, double offset);
VEK_API long clock_unset(_clock *c);
VEK_API void clock_free(_clock *c);                     /* object_free: unsets, frees its element */
VEK_API void clock_setowner(_clock *c, void *obj);
VEK_API void clock_set_mainthread(_clock *c, long flag);
VEK_API long clock_isset_nolock(_clock *c);
VEK_API void clock_insert2(_clock *c, double time, double offset);
VEK_API void clock_doexecute(_clock *c);               /* task of a main-thread element */
VEK_API void clock_dofree(_clock *c);
/* The calling code's current time: its current scheduler's (else the global one's). */
VEK_API void clock_getftime(double *time);
VEK_API double clock_returntime(void);
VEK_API void clock_getftime_nocache(double *time);
VEK_API long gettime(void);                            /* clock_returntime, truncated */

/* Queue elements. */
VEK_API qelem *qelem_new(void *arg, method fn);
VEK_API void qelem_set(qelem *q);
VEK_API void qelem_front(qelem *q);
VEK_API void qelem_unset(qelem *q);
VEK_API void qelem_free(qelem *q);
VEK_API void qelem_setowner(qelem *q, void *obj);
VEK_API void qelem_idleset(qelem *q);
VEK_API void qelem_idlefront(qelem *q);
VEK_API void qelem_idleunset(qelem *q);
VEK_API void qelem_idlefree(qelem *q);
VEK_API long qelem_pendingcount(void);                 /* elements waiting in the main-thread queue */
VEK_API long qelem_idlependingcount(void);

/* Display queue. */
VEK_API void sysqelem_initclass(void);
VEK_API _sysqelem *sysqelem_new(void *obj, method fn, t_ptr_int a, t_ptr_int b);
VEK_API void sysqelem_set(_sysqelem *e);
VEK_API long sysqelem_unset(_sysqelem *e);
VEK_API void sysqelem_dequeue(void);
VEK_API void sysqelem_setthrottle(long n, long *old);
VEK_API void sysqelem_set_triggersysqelemdequeuemethod(void (*fn)(void));
VEK_API long sysqelem_pendingcount(void);
VEK_END_C
#endif
