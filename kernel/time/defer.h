/* Deferral and one-shot scheduling: a method call (receiver, selector,
 * function, atoms) copied into a record and run later on the main thread,
 * on the display queue, or once at a time on the receiver's scheduler; and
 * the scheduled queue, which hands pointers from any thread to a function
 * run by the global scheduler.
 *
 * The function is called as fn(receiver, selector, count, atoms) with a
 * private copy of the atoms. A record whose receiver is no longer a valid
 * object when it runs is dropped. */
#ifndef VEK_KERNEL_DEFER_H
#define VEK_KERNEL_DEFER_H
#include "kernel/types.h"

typedef void (*defer_method)(void *receiver, symbol *sel, long argc, atom *argv);

VEK_BEGIN_C
VEK_API void defer_init(void);
VEK_API void *defer(void *receiver, method fn, symbol *sel, long argc, const atom *argv);
VEK_API void *defer_medium(void *receiver, method fn, symbol *sel, long argc, const atom *argv);
VEK_API void *defer_low(void *receiver, method fn, symbol *sel, long argc, const atom *argv);
VEK_API void *defer_front(void *receiver, method fn, symbol *sel, long argc, const atom *argv);
VEK_API void *defer_sys_low(void *receiver, method fn, symbol *sel, long argc, const atom *argv);
VEK_API void defer_exec(void *record);

VEK_API void *schedule(void *receiver, method fn, long when, symbol *sel, long argc, const atom *argv);
VEK_API void *schedulef(void *receiver, method fn, double when, symbol *sel, long argc, const atom *argv);
VEK_API void *schedule_delay(void *receiver, method fn, long delay, symbol *sel, long argc, const atom *argv);
VEK_API void *schedule_fdelay(void *receiver, method fn, double delay, symbol *sel, long argc, const atom *argv);
VEK_API void *schedule_defer(void *receiver, method fn, long delay, symbol *sel, long argc, const atom *argv);
VEK_API void *schedule_fdefer(void *receiver, method fn, double delay, symbol *sel, long argc, const atom *argv);

/* Scheduled queue: fn(owner, item) runs on the global scheduler's poll.
 * Free it with object_free; items still queued are handed to fn then. */
typedef void (*schedule_queue_method)(void *owner, void *item);
VEK_API void *schedule_queue_new(void *owner, method fn);
VEK_API long schedule_queue(void *queue, void *item);
VEK_END_C

#ifdef __cplusplus
/* A message handler that must run on the main thread (it touches windows):
 * registered as on_main_thread<fn>, it runs at once on the main thread and
 * is deferred there, with a copy of its atoms, from any other thread.
 * fn takes (receiver, selector, count, atoms); on_main_thread_noargs<fn>
 * serves a handler that takes the receiver alone. */
template <auto Fn> void on_main_thread(void *receiver, symbol *sel, long argc, atom *argv)
{
    defer(receiver, (method)Fn, sel, argc, argv);
}

template <typename T> void defer_call_noargs(void (*fn)(T *), void *receiver) { fn((T *)receiver); }
template <auto Fn> void defer_noargs_thunk(void *receiver, symbol *, long, atom *) { defer_call_noargs(Fn, receiver); }
template <auto Fn> void on_main_thread_noargs(void *receiver)
{
    defer(receiver, (method)&defer_noargs_thunk<Fn>, nullptr, 0, nullptr);
}
#endif
#endif
