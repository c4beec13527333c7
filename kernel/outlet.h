/* Outlets: synchronous, depth-first delivery to each connection in list
 * order from the head. New connections go to the head. */
#ifndef VEK_KERNEL_OUTLET_H
#define VEK_KERNEL_OUTLET_H
#include "kernel/types.h"

VEK_BEGIN_C
/* A mirror's call, made on its target with the thread's hop count as the
 * hop into it left it and the thread's hop limit. The count is not yet the
 * thread's own: the call stores it before anything else can read it. */
typedef void *(*outlet_mirror_call)(void *, t_atom_long, long, char *);
typedef void *(*outlet_mirror_fcall)(void *, double, long, char *); /* the same of a float */

/* An owner's copy of its outlet's resolved int call, kept beside the values
 * a send reads, so a hop reads the owner's record alone. The outlet copies
 * and clears it with its own copy; m_stamp 0 stands for nothing. */
typedef struct outlet_mirror {
    long m_stamp;
    outlet_mirror_call m_fint;
    void *m_tint;
} outlet_mirror;
/* The same of both number calls: the float call beside the int mirror. */
typedef struct outlet_numbermirror {
    outlet_mirror m;
    outlet_mirror_fcall m_ffloat;
    void *m_tfloat;
} outlet_numbermirror;
VEK_API void outlet_mirror_attach(outlet *x, outlet_mirror *m); /* m sits inside the outlet's owner; else it never holds */
VEK_API void outlet_numbermirror_attach(outlet *x, outlet_numbermirror *m); /* likewise */
/* Mirrors whose outlet's resolved int call is fint make hop instead (the
 * others store the count and make fint). hop(o, n, hops, limit) must do
 * what fint(o, n) does where the thread's hop count is hops and its hop
 * limit is limit, and hand both straight on to outlet_int_mirrored_from,
 * making no other call first: the count then goes from hop to hop in a
 * register and is stored only where a chain of such hops ends. */
VEK_API void outlet_mirror_hopentry(void *(*fint)(void *, t_atom_long), outlet_mirror_call hop);
/* The same for float methods, whose hops hand on to outlet_float_mirrored_from. */
VEK_API void outlet_mirror_fhopentry(void *(*ffloat)(void *, double), outlet_mirror_fcall hop);
VEK_API void *outlet_int(outlet *x, t_atom_long n);
VEK_API void *outlet_int_framed(outlet *x, t_atom_long n); /* outlet_int(x, n) of a held copy once the thread may not hop */
VEK_API void *outlet_float(outlet *x, double f);
VEK_API void *outlet_float_framed(outlet *x, double f); /* outlet_float(x, f) of a held copy once the thread may not hop */

/* The dispatch stamp a mirror holds for while it equals this. */
extern long vek_dispatch_stamp __attribute__((visibility("hidden")));

/* Where a thread's hop limit and hop count sit in its dispatch record
 * (the kernel checks them against the record). */
#define VEK_THREAD_HOPLIMIT_AT 56
#define VEK_THREAD_HOPS_AT 80
VEK_API int vek_thread_hop_portable(void); /* vek_thread_hop in C, where the inline test is not made */

/* Takes one of the thread's hops where its stack is above the hop limit:
 * the test of a send that jumps straight into its receiver. The record is
 * addressed from the thread pointer in a register, where the count each hop
 * stores reaches the next hop's load at once; like the kernel, callers are
 * linked into executables only. */
static inline int vek_thread_hop(void)
{
#if defined(__x86_64__) && defined(__GNUC__)
    char *tp;
    __asm__ volatile goto("mov %%fs:0, %[tp]\n\t"
                          "cmp %%rsp, t_vek_threadstate@tpoff+%c[limit](%[tp])\n\t"
                          "jae %l[refused]\n\t"
                          "subq $1, t_vek_threadstate@tpoff+%c[hops](%[tp])\n\t"
                          "js %l[refused]"
                          : [tp] "=&r"(tp)
                          : [limit] "i"(VEK_THREAD_HOPLIMIT_AT), [hops] "i"(VEK_THREAD_HOPS_AT)
                          : "cc", "memory"
                          : refused);
    return 1;
refused:
    return 0;
#else
    return vek_thread_hop_portable();
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
/* The stack is above limit. */
static inline int vek_stack_above(char *limit)
{
    __asm__ goto("cmp %[limit], %%rsp\n\t"
                 "jbe %l[below]"
                 :
                 : [limit] "r"(limit)
                 : "cc"
                 : below);
    return 1;
below:
    return 0;
}

/* Makes h the thread's hop count. */
static inline void vek_thread_sethops(long h)
{
    __asm__ volatile("mov %[h], %%fs:t_vek_threadstate@tpoff+%c[at]" : : [h] "r"(h), [at] "i"(VEK_THREAD_HOPS_AT)
                     : "memory");
}
#endif

/* outlet_int(*x, n) through m, made in the sender, where hops and limit are
 * the thread's (a hop entry's last arguments): while m holds and the stack
 * is above limit, it spends one of hops and jumps straight into the
 * receiver's call, which the outlet's own copy holds too; off that path it
 * stores the count and reads x. Nothing between two hops of a chain can
 * change the limit or read the count (both change only in calls, and a hop
 * is a jump). */
static inline void *outlet_int_mirrored_from(outlet_mirror *m, t_atom_long n, outlet *const *x, long hops,
                                             char *limit)
{
#if defined(__x86_64__) && defined(__GNUC__)
    long stamp = __atomic_load_n(&m->m_stamp, __ATOMIC_ACQUIRE);
    if (__builtin_expect(stamp != __atomic_load_n(&vek_dispatch_stamp, __ATOMIC_ACQUIRE), 0)) {
        vek_thread_sethops(hops);
        return outlet_int(*x, n);
    }
    if (__builtin_expect(!vek_stack_above(limit) || --hops < 0, 0)) {
        vek_thread_sethops(hops);
        return outlet_int_framed(*x, n);
    }
    /* the call's address first, so the target loads straight into the
     * argument register and the jump needs no move */
    outlet_mirror_call f = m->m_fint;
    __asm__("" : "+r"(f));
    return f(m->m_tint, n, hops, limit);
#else
    (void)hops;
    (void)limit;
    long stamp = __atomic_load_n(&m->m_stamp, __ATOMIC_ACQUIRE);
    if (__builtin_expect(stamp != __atomic_load_n(&vek_dispatch_stamp, __ATOMIC_ACQUIRE), 0))
        return outlet_int(*x, n);
    if (__builtin_expect(!vek_thread_hop_portable(), 0))
        return outlet_int_framed(*x, n);
    return m->m_fint(m->m_tint, n, 0, 0);
#endif
}

/* The thread's hop count and hop limit, where a chain of hops begins. */
static inline long vek_thread_hops(char **limit)
{
#if defined(__x86_64__) && defined(__GNUC__)
    long h;
    __asm__ volatile("mov %%fs:t_vek_threadstate@tpoff+%c[hops], %[h]\n\t"
                     "mov %%fs:t_vek_threadstate@tpoff+%c[at], %[limit]"
                     : [h] "=&r"(h), [limit] "=r"(*limit)
                     : [hops] "i"(VEK_THREAD_HOPS_AT), [at] "i"(VEK_THREAD_HOPLIMIT_AT)
                     : "memory");
    return h;
#else
    *limit = 0; /* unused: the portable hop test reads the thread's own */
    return 0;
#endif
}

/* Makes hops the thread's count again in a hop entry that ends its chain
 * (sends nothing through a mirror). */
static inline void vek_thread_keephops(long hops)
{
#if defined(__x86_64__) && defined(__GNUC__)
    vek_thread_sethops(hops);
#else
    (void)hops; /* the portable hop took the thread's own */
#endif
}

/* outlet_int(*x, n) through m, made in the sender where a chain begins. */
static inline void *outlet_int_mirrored_first(outlet_mirror *m, t_atom_long n, outlet *const *x)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    return outlet_int_mirrored_from(m, n, x, hops, limit);
}

/* outlet_int(x, n) through m, made in the sender. */
static inline void *outlet_int_mirrored(outlet_mirror *m, t_atom_long n, outlet *x)
{
    return outlet_int_mirrored_first(m, n, &x);
}

/* outlet_float(*x, f) through m: outlet_int_mirrored_from of a float. */
static inline void *outlet_float_mirrored_from(outlet_numbermirror *m, double f, outlet *const *x, long hops,
                                               char *limit)
{
#if defined(__x86_64__) && defined(__GNUC__)
    long stamp = __atomic_load_n(&m->m.m_stamp, __ATOMIC_ACQUIRE);
    if (__builtin_expect(stamp != __atomic_load_n(&vek_dispatch_stamp, __ATOMIC_ACQUIRE), 0)) {
        vek_thread_sethops(hops);
        return outlet_float(*x, f);
    }
    if (__builtin_expect(!vek_stack_above(limit) || --hops < 0, 0)) {
        vek_thread_sethops(hops);
        return outlet_float_framed(*x, f);
    }
    outlet_mirror_fcall c = m->m_ffloat;
    __asm__("" : "+r"(c));
    return c(m->m_tfloat, f, hops, limit);
#else
    (void)hops;
    (void)limit;
    long stamp = __atomic_load_n(&m->m.m_stamp, __ATOMIC_ACQUIRE);
    if (__builtin_expect(stamp != __atomic_load_n(&vek_dispatch_stamp, __ATOMIC_ACQUIRE), 0))
        return outlet_float(*x, f);
    if (__builtin_expect(!vek_thread_hop_portable(), 0))
        return outlet_float_framed(*x, f);
    return m->m_ffloat(m->m_tfloat, f, 0, 0);
#endif
}

/* outlet_float(*x, f) through m, made in the sender where a chain begins. */
static inline void *outlet_float_mirrored_first(outlet_numbermirror *m, double f, outlet *const *x)
{
    char *limit;
    long hops = vek_thread_hops(&limit);
    return outlet_float_mirrored_from(m, f, x, hops, limit);
}

/* outlet_float(x, f) through m, made in the sender. */
static inline void *outlet_float_mirrored(outlet_numbermirror *m, double f, outlet *x)
{
    return outlet_float_mirrored_first(m, f, &x);
}
VEK_API outlet *outlet_new(void *owner, const char *type);
VEK_API outlet *intout(void *owner);
VEK_API outlet *floatout(void *owner);
VEK_API outlet *listout(void *owner);
VEK_API outlet *bangout(void *owner);
VEK_API void outlet_delete(outlet *x);                 /* removes it from its owner and frees it */
VEK_API void *outlet_bang(outlet *x);
VEK_API void *outlet_list(outlet *x, symbol *sel, long argc, const atom *argv);
VEK_API void *outlet_anything(outlet *x, symbol *sel, long argc, const atom *argv);
VEK_API void *outlet_anything_exact(outlet *x, symbol *sel, long argc, const atom *argv);
VEK_API void *outlet_object(outlet *x, void *o);
VEK_API void *outlet_array(outlet *x, symbol *name);
VEK_API void *outlet_string(outlet *x, symbol *name);
VEK_API void *outlet_atoms(outlet *x, long argc, const atom *argv);
VEK_API void *outlet_atoms_ext(outlet *x, long argc, const atom *argv, long objects);
VEK_API t_vek_err outlet_add(outlet *x, void *destination);
VEK_API t_vek_err outlet_rm(outlet *x, void *destination);
VEK_API long outlet_canadd(outlet *x, void *destination);
VEK_API long outlet_connected(outlet *x, void *destination);
VEK_API void outlet_enable(outlet *x, long enable);
VEK_API long outlet_getorder(outlet *x, void *destination);
VEK_API long outlet_hasmultipleconnections(outlet *x);
VEK_API long outlet_connectioncount(outlet *x);
/* Changes whenever a connection list changes anywhere; never 0. Equal
 * stamps on either side of a count: the count held throughout. */
VEK_API unsigned long outlet_connections_stamp(void);
VEK_API void *outlet_nthconnection(outlet *x, long index); /* destination: an inlet, an object or an outlet */
VEK_API long outlet_connections(outlet *x, void **dests, long max); /* the first max destinations in order; the count */
VEK_API long outlet_ordinal(outlet *x);
VEK_API outlet *outlet_nth(void *owner, long index);
VEK_API outlet *outlet_next(outlet *x);                /* the outlet to its right, or null */
VEK_API long outlet_count(void *owner);
VEK_API void *outlet_owner(outlet *x);
VEK_API symbol *outlet_gettype(outlet *x);
VEK_API void outlet_notify(outlet *x);
VEK_API t_vek_err outlet_addmonitor(outlet *x, void *monitor, void *receiver, symbol *sel, long flags);
VEK_API t_vek_err outlet_removemonitor(outlet *x, void *receiver, symbol *sel, long flags);
VEK_API t_vek_err outlet_cache_getdata(outlet *x, symbol **sel, long *argc, atom **argv, t_atom_long *serial);
VEK_API void outlet_cache_clear(outlet *x);
VEK_API void outlet_msg(outlet *x, symbol *classname, symbol *sel, void *a, void *b);
VEK_API void *substmess(void *o, outlet *stop, outlet **replacements, symbol *sel, long argc, const atom *argv);
VEK_API void *outlet_substmess(outlet *x, outlet **replacements, symbol *sel, long argc, const atom *argv);
VEK_API void *outlet_fanmess(outlet *x, outlet **replacements, symbol *sel, long argc, const atom *argv);
VEK_API void outlet_free_all(void *owner);
VEK_API t_vek_err outlet_move(outlet *x, long index); /* to position index of its owner's outlets (past the end: last) */             /* the object model frees an object's outlets */
VEK_END_C
#endif
