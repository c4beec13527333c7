/* State shared by the clock, scheduler, timer and deferral sources. Kernel
 * private.
 *
 * A scheduler's list (s_clocks, linked both ways, with s_last naming its
 * last clock) changes only under its list lock and only through the list
 * helpers here, so the back links and s_last are always exact. "The list of s" is the global scheduler's when s
 * is chained; lock_list_of re-checks that after locking, because chaining
 * changes under both list locks. */
#ifndef VEK_KERNEL_SCHED_PRIVATE_H
#define VEK_KERNEL_SCHED_PRIVATE_H
#include "kernel/internal.h"
#include "kernel/time/sched.h"
#include "kernel/time/defer.h"

#include <atomic>

namespace vsched {

/* Doubles read and written from several threads. */
inline double dload(const double *p)
{
    double v;
    __atomic_load(p, &v, __ATOMIC_RELAXED);
    return v;
}
inline void dstore(double *p, double v) { __atomic_store(p, &v, __ATOMIC_RELAXED); }

struct hooks {
    std::atomic<long (*)(void)> shouldstop{nullptr};
    std::atomic<void (*)(void)> triggerpoll;
    std::atomic<void (*)(void)> triggerdequeue;
    std::atomic<long (*)(void)> tracerholds{nullptr};
    std::atomic<void *(*)(void)> transport{nullptr};
    std::atomic<sched_midiin_method> midiin{nullptr};
    std::atomic<sched_stdin_method> stdinput{nullptr};
    std::atomic<sched_mapping_method> mapping{nullptr};
    std::atomic<long (*)(void)> midiusing{nullptr};
    std::atomic<long (*)(void)> midihas{nullptr};
    std::atomic<long (*)(_midipacket *)> midircv{nullptr};
    std::atomic<void (*)(void)> midistop{nullptr};
};

struct state {
    std::atomic<_scheduler *> global{nullptr};
    std::atomic<long> pollthrottle{40};
    std::atomic<long> queuethrottle{100};
    std::atomic<double> slop{25.0};
    std::atomic<long> nsched{0};
    std::atomic<long> nchained{0};   /* schedulers chained to the global one, itself not counted */
    std::atomic<char> inpoll{0};     /* the main thread is inside a global poll */
    std::atomic<char> inqueue{0};    /* the main thread is inside sched_dequeue */
    std::atomic<char> closing{0};
    std::atomic<long> queuedisabled{0};
    std::atomic<long> takeover{0};
    std::atomic<int> stopcount{0};
    char overdrive = 0;              /* read and written with __atomic; its address is published */
    hooks h;
};
state &S();

inline bool overdrive() { return __atomic_load_n(&S().overdrive, __ATOMIC_RELAXED) != 0; }
inline bool allchained() { return S().nchained.load() >= S().nsched.load() - 1; }

/* The global scheduler, made on first use. */
_scheduler *global();
inline _scheduler *listsched(_scheduler *s)
{
    return __atomic_load_n(&s->s_chained, __ATOMIC_ACQUIRE) ? global() : s;
}
/* Locks the list of s and answers its holder. */
_scheduler *lock_list_of(_scheduler *s);
inline void unlock_list(_scheduler *ls) { systhread_mutex_unlock(ls->s_listlock); }

/* A clock's list slot, also read without a lock. */
inline _clock **slot_of(_clock *c) { return __atomic_load_n(&c->c_list, __ATOMIC_ACQUIRE); }
inline void setslot(_clock *c, _clock **slot) { __atomic_store_n(&c->c_list, slot, __ATOMIC_RELEASE); }

/* List helpers, called with the list's lock held. */
void list_insert(_scheduler *ls, _clock *c);
bool list_unlink(_clock **head, _clock *c, _scheduler *ls);
_clock *list_pophead(_scheduler *ls);
/* Empties the list: every clock reads as unset afterwards. */
void list_forget(_scheduler *ls);

/* Set on the calling thread when its last global poll found the timer
 * lock busy and ran nothing. */
extern thread_local bool t_pollskipped;

/* The time base and the timer thread. */
double timer_now();
void timer_setcurrent(double t);
double timer_current();

/* Whether the calling thread sees scheduler time for s (not an estimate). */
bool in_scheduler_time(_scheduler *s);
/* The thread's current scheduler, null when none. */
_scheduler *current();

/* Runs one clock taken off a list: its element, or its task in an event
 * context of the scheduler kind. fn, arg and element were read under the lock. */
void run_clock(method fn, void *arg, qelem *element);

/* Main-thread queue: cancels the element of a clock (under the queue lock). */
void qelem_cancel(qelem *q);
/* Removes pending elements (main, idle and display queues) owned by o. */
void qelem_purge(object *o);
long sysqelem_count();

/* Stops the scheduler (the call that raised the stop counter to 1 does this). */
void stop_scheduler();

/* One-shot records: recognised by the purge, freed without their clock. */
bool is_schedule_record(void *p);
void schedule_purgefree(void *record);
/* Deferral records: the tasks that run them and the receiver of one. */
bool is_defer_task(method fn);
void *defer_receiver(void *record);

/* Headless loop: woken when the timer thread is not running and the global
 * list changes, so its stand-in wait stays current. */
void mainloop_wake();

/* The core's "sched_start" step: the timer thread is wanted, and starts when
 * the first clock is set on the global list or the first MIDI packet comes
 * (at once if a clock is set already). A start or stop ends the wait. */
void timer_startlater();
/* Starts a wanted timer thread (no list lock held); whether one runs. */
bool timer_startifwanted();

} // namespace vsched
#endif
