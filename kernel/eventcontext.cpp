/* Event contexts: a per-thread stack of records opened around every
 * dispatched event. Records come from a pool of 256 shared by all threads;
 * when it runs dry a record is allocated and freed instead, so opening a
 * context never fails. */
#include "kernel/internal.h"
#include "kernel/once.h"

#include <atomic>
#include <mutex>

namespace {

// Guards the free list and its ready flag. The stacks need no lock, since each thread has its own
// top.
std::mutex s_pool_mutex;
eventcontext s_pool[EVENTCONTEXT_POOLSIZE];
eventcontext *s_free;
bool s_pool_ready;
std::atomic<t_atom_long> s_nextid{1};
std::atomic<t_atom_long> s_serial{0};
thread_local eventcontext *t_current;

inline bool in_pool(eventcontext *ec)
{
    return ec >= s_pool && ec < s_pool + EVENTCONTEXT_POOLSIZE;
}

// The caller must hold s_pool_mutex. The flag makes later calls do nothing; linking the records
// again would put ones in use back on the free list.
void pool_init_locked()
{
    if (s_pool_ready)
        return;
    for (int i = 0; i < EVENTCONTEXT_POOLSIZE; i++) {
        // A free record uses older as its link to the next free one, the same field that links a
        // thread's stack.
        s_pool[i].older = s_free;
        s_free = &s_pool[i];
    }
    s_pool_ready = true;
}

eventcontext *take()
{
    {
        std::lock_guard<std::mutex> lock(s_pool_mutex);
        pool_init_locked();
        if (s_free) {
            eventcontext *ec = s_free;
            s_free = ec->older;
            return ec;
        }
    }
    // Reached with the lock already released, so posting and allocating do not hold up other
    // threads.
    vek_once([] { cpost("event contexts: pool of %d exhausted", EVENTCONTEXT_POOLSIZE); });
    return (eventcontext *)sysmem_newptrclear(sizeof(eventcontext));
}

void give(eventcontext *ec)
{
    // The address alone tells a pool record from an allocated one.
    if (!in_pool(ec)) {
        sysmem_freeptr(ec);
        return;
    }
    std::lock_guard<std::mutex> lock(s_pool_mutex);
    ec->older = s_free;
    s_free = ec;
}

} // namespace

VEK_BEGIN_C

void eventcontext_init(void)
{
    std::lock_guard<std::mutex> lock(s_pool_mutex);
    pool_init_locked();
}

eventcontext *eventcontext_begin(long kind, long variant, t_ptr_int flags, void *o)
{
    eventcontext *ec = take();
    if (!ec)
        return nullptr;
    // A pool record still carries values from its last use, so every field is set anew.
    ec->kind = kind;
    ec->variant = variant;
    ec->flags[0] = flags;
    ec->flags[1] = 0;
    ec->obj = (object *)o;
    ec->id = s_nextid.fetch_add(1, std::memory_order_relaxed);
    ec->older = t_current;
    t_current = ec;
    return ec;
}

void eventcontext_end(eventcontext *ec)
{
    if (!ec)
        return;
    /* pop down to and including ec; a record not on this thread's stack is left alone */
    eventcontext *p = t_current;
    // Searching first keeps the stack intact when ec is not on it. With A, B and C open, ending B
    // gives back C, then B, and leaves A current.
    while (p && p != ec)
        p = p->older;
    if (!p)
        return;
    while (t_current != ec) {
        eventcontext *top = t_current;
        // The top must move before give, which overwrites older with the free list's link.
        t_current = top->older;
        give(top);
    }
    t_current = ec->older;
    give(ec);
}

eventcontext *eventcontext_get(void)
{
    return t_current;
}

eventcontext *eventcontext_set(eventcontext *ec)
{
    // Only the top pointer is swapped; no record is taken or given back, and the caller can
    // restore the returned one.
    eventcontext *prev = t_current;
    t_current = ec;
    return prev;
}

long eventcontext_insideclass(long kind)
{
    for (eventcontext *p = t_current; p; p = p->older)
        if (p->kind == kind)
            return 1;
    return 0;
}

void eventcontext_setobject(eventcontext *ec, void *o)
{
    if (ec)
        ec->obj = (object *)o;
}

void eventcontext_clearobject(void *o)
{
    // Nested contexts may name the same object, so the walk goes on after a match.
    for (eventcontext *p = t_current; p; p = p->older)
        if (p->obj == o)
            p->obj = nullptr;
}

t_atom_long eventcontext_serial(void)
{
    return s_serial.load(std::memory_order_relaxed);
}

void eventcontext_bumpserial(void)
{
    s_serial.fetch_add(1, std::memory_order_relaxed);
}

VEK_END_C
