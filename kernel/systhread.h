/* Threads, mutexes, conditions, read-write locks, critical regions,
 * per-thread keys and thread marks. */
#ifndef VEK_KERNEL_SYSTHREAD_H
#define VEK_KERNEL_SYSTHREAD_H
#include "kernel/types.h"

/* VEK_ASSERT_MAIN_THREAD() guards an entry point that only the main thread
 * may call (windows, views, dialogs: what the toolkit draws). Called from
 * another thread it stops the program with the place of the call in Debug
 * and sanitizer builds; in Release it is nothing. */
#if !defined(NDEBUG) || defined(VEK_SANITIZED)
#define VEK_CHECKS_MAIN_THREAD 1
#define VEK_ASSERT_MAIN_THREAD() \
    ((void)(systhread_ismainthread() || (systhread_mainthread_violated(__FILE__, __LINE__, __func__), 0)))
#else
#define VEK_CHECKS_MAIN_THREAD 0
#define VEK_ASSERT_MAIN_THREAD() ((void)0)
#endif

enum { SYSTHREAD_MUTEX_NORMAL = 0, SYSTHREAD_MUTEX_ERRORCHECK = 1, SYSTHREAD_MUTEX_RECURSIVE = 2 };

VEK_BEGIN_C
typedef void *(*systhread_fn)(void *arg);

/* The record systhread_threadproc receives. */
typedef struct systhread_startrec { systhread_fn fn; void *arg; } systhread_startrec;

VEK_API long systhread_create(systhread_fn fn, void *arg, long stacksize, long priority, long flags, systhread *thread);
VEK_API void *systhread_threadproc(void *startrec);    /* kernel entry of every thread it starts */
VEK_API long systhread_detach(systhread thread);
VEK_API long systhread_join(systhread thread, unsigned int *retval);
VEK_API void systhread_exit(long status);
VEK_API void systhread_sleep(long ms);
VEK_API void systhread_set_name(const char *name);     /* names the calling thread */
VEK_API systhread systhread_self(void);
VEK_API long systhread_equal(systhread a, systhread b);
VEK_API long systhread_ismainthread(void);
VEK_API void systhread_setmainthread(void);            /* marks the calling thread as main (start-up) */
/* Reports a call off the main thread (file, line, function) and aborts. */
void systhread_mainthread_violated(const char *file, int line, const char *function);
VEK_API long systhread_istimerthread(void);
VEK_API void systhread_marktimerthread(long flag);     /* set by the timer thread itself */
VEK_API long systhread_isaudiothread(void);
VEK_API long systhread_inaudioperform(void);
VEK_API void systhread_shutdown(void);
VEK_API long sysparallel_physical_processorcount(void);

VEK_API long systhread_mutex_new(systhread_mutex *pmutex, long flags);
VEK_API long systhread_mutex_free(systhread_mutex mutex);
VEK_API long systhread_mutex_lock(systhread_mutex mutex);
VEK_API long systhread_mutex_unlock(systhread_mutex mutex);
VEK_API long systhread_mutex_trylock(systhread_mutex mutex); /* 0 when taken */
VEK_API long systhread_mutex_newlock(systhread_mutex *pmutex, long flags); /* made on first use, then locked */

VEK_API long systhread_cond_new(systhread_cond *pcond, long flags);
VEK_API long systhread_cond_free(systhread_cond cond);
VEK_API long systhread_cond_wait(systhread_cond cond, systhread_mutex mutex);
VEK_API long systhread_cond_timedwait(systhread_cond cond, systhread_mutex mutex, double seconds); /* non-zero on timeout */
VEK_API long systhread_cond_signal(systhread_cond cond);
VEK_API long systhread_cond_broadcast(systhread_cond cond);

/* Read locks are re-entrant per thread. */
VEK_API long systhread_rwlock_new(systhread_rwlock *plock, long flags);
VEK_API long systhread_rwlock_free(systhread_rwlock lock);
VEK_API long systhread_rwlock_rdlock(systhread_rwlock lock);
VEK_API long systhread_rwlock_rdunlock(systhread_rwlock lock);
VEK_API long systhread_rwlock_wrlock(systhread_rwlock lock);
VEK_API long systhread_rwlock_wrunlock(systhread_rwlock lock);
VEK_API long systhread_rwlock_trywrlock(systhread_rwlock lock); /* non-zero when not taken */

/* Recursive regions; a null region is the global one. */
VEK_API void critical_new(t_critical *pcritical);
VEK_API void critical_enter(t_critical critical);
VEK_API void critical_exit(t_critical critical);
VEK_API void critical_free(t_critical critical);
VEK_API long critical_tryenter(t_critical critical);   /* 0 when entered */

VEK_API long systhread_key_create(t_systhread_key *key, void (*destructor)(void *));
VEK_API long systhread_key_delete(t_systhread_key key);
VEK_API void *systhread_getspecific(t_systhread_key key);
VEK_API long systhread_setspecific(t_systhread_key key, const void *value);

VEK_API void systhread_inaudioperform_begin(void);
VEK_API void systhread_inaudioperform_end(void);
VEK_API void systhread_markasaudiothread_begin(void);
VEK_API void systhread_markasaudiothread_end(void);

VEK_API long mach_set_realtime(t_uint32 period_ns, t_uint32 computation_ns, t_uint32 constraint_ns);
VEK_API t_atom_ulong milliseconds_to_nanoseconds(double ms);
VEK_END_C
#endif
