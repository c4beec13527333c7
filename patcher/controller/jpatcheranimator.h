/* The patcher animator: one main-thread clock per patcher that calls each
 * running task's "animate" method about thirty times a second with its
 * progress, until every task is done, and tells the patcher's views
 * "jpatcheranimator_begin" and "jpatcheranimator_end" around a run.
 *
 * A target's "animate" is called as (target, data, done, progress 0..1);
 * a task gets at least one call and its last call has progress 1.0 and
 * done set. A target that goes away cancels its tasks first. */
#ifndef VEK_PATCHER_CONTROLLER_JPATCHERANIMATOR_H
#define VEK_PATCHER_CONTROLLER_JPATCHERANIMATOR_H
#include "kernel/types.h"
#include "patcher/jpatcher.h"

typedef struct _jpatcheranimator _jpatcheranimator;

VEK_BEGIN_C
/* The patcher's animator, made on first use and kept (and freed) with the patcher. */
VEK_API _jpatcheranimator *jpatcheranimator_get(_jpatcher *patcher);
/* The patcher's animator when it has one, else null (none is made). */
VEK_API _jpatcheranimator *jpatcheranimator_find(_jpatcher *patcher);
VEK_API _jpatcheranimator *jpatcheranimator_new(_jpatcher *patcher);
VEK_API void jpatcheranimator_free(_jpatcheranimator *x);
VEK_API long jpatcheranimator_addtask(_jpatcheranimator *x, void *target, void *data, double duration_ms);
VEK_API void jpatcheranimator_canceltasks(_jpatcheranimator *x, void *target);
/* One tick: steps every task at the given time (milliseconds of the
 * scheduler's clock), as the clock does with the current time. */
VEK_API void jpatcheranimator_step(_jpatcheranimator *x, double now);
VEK_API void jpatcheranimator_tick(_jpatcheranimator *x);
VEK_API long jpatcheranimator_taskcount(_jpatcheranimator *x);
VEK_END_C
#endif
