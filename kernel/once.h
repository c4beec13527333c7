/* One-time set-up at a call site: vek_once([] { ... }) runs the lambda at the
 * first call, a caller racing that run waits for it, and a run that throws
 * leaves the set-up to the next call, as std::call_once does. Its guard is
 * the C++ runtime's guard of a function's static, which asks the system
 * (futex) only when a caller has to wait; std::call_once goes through
 * pthread_once, which wakes possible waiters with a system call at the end
 * of every first run, one for each class or table set up at start. Every
 * lambda is a type of its own, so each call site has its own guard: pass a
 * lambda written at the call site, never a named function or functor. */
#ifndef VEK_KERNEL_ONCE_H
#define VEK_KERNEL_ONCE_H

#include <type_traits>

template <typename F> inline void vek_once(F &&fn)
{
    static_assert(std::is_class<std::remove_reference_t<F>>::value, "vek_once takes a lambda of its call site");
    static const bool done = (static_cast<void>(fn()), true);
    (void)done;
}

#endif
