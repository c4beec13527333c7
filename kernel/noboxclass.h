/* Kernel-private: making a kernel "nobox" class once, methods included,
 * before anyone can see it. C++ only; not part of the host API. */
#ifndef VEK_KERNEL_NOBOXCLASS_H
#define VEK_KERNEL_NOBOXCLASS_H
#include "kernel/class.h"
#include "kernel/symbol.h"

#ifdef __cplusplus
#include <atomic>
#include <cstddef>
#include <mutex>

/* Any function as a method entry (through the one pointer type the
 * compiler accepts any function type from). */
template <class F>
method kernel_method(F fn)
{
    return (method)(void (*)(void))fn;
}

/* A method that takes private arguments (reached through object_method). */
struct kernel_cant_method {
    method fn;
    const char *name;
};

/* A class with a private-argument constructor and such methods. */
template <size_t N>
vekclass *kernel_class_make(const char *name, method newfn, method freefn, long size,
                            const kernel_cant_method (&methods)[N])
{
    vekclass *c = class_new(name, newfn, freefn, size, nullptr, ATOM_CANT, 0L);
    for (size_t i = 0; c && i < N; i++)
        class_addmethod(c, methods[i].fn, methods[i].name, ATOM_CANT, 0L);
    return c;
}

/* The class in *slot, made by make() and registered in "nobox" on first
 * call from any thread; later calls only read the slot. */
inline vekclass *kernel_nobox_class(std::atomic<vekclass *> *slot, vekclass *(*make)(void))
{
    vekclass *c = slot->load(std::memory_order_acquire);
    if (c)
        return c;
    static std::recursive_mutex guard;
    std::lock_guard<std::recursive_mutex> lock(guard);
    c = slot->load(std::memory_order_relaxed);
    if (!c && (c = make())) {
        class_register(VEK_SYM("nobox"), c);
        slot->store(c, std::memory_order_release);
    }
    return c;
}
#endif
#endif
