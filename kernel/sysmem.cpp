/* Memory blocks and handles.
 *
 * A block is [prefix | bytes]: the 16-byte prefix holds the size, the tag
 * VEK_SYSMEM_TAG and the distance back to the start of the underlying
 * allocation (16, or 32 for a plain block that would otherwise start a
 * page, or a page for page-aligned blocks). Freeing clears the tag first, so
 * a double free is refused; the prefix is read only where the read cannot
 * fault (see prefix_readable), which is what lets sysmem_freeptr refuse a
 * pointer from malloc or the stack.
 */
#include "kernel/sysmem.h"
#include "kernel/asan.h"
#include "kernel/logger.h"
#include "kernel/quicklock.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(VEK_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct blockprefix {
    int64_t size;
    uint32_t tag;
    uint32_t offset;    /* user pointer - start of the allocation */
};
static_assert(sizeof(blockprefix) == 16, "the prefix is 16 bytes");

/* Larger requests are refused as exhaustion before reaching malloc. */
constexpr long kMaxBlock = 1L << 40;

/* ---- recognising our blocks ----
 * A pointer is ours when its prefix carries the tag, a sane offset and a
 * size. The prefix is read only where reading cannot fault: 16-byte
 * aligned pointers (every block is), a previous page that is mapped when
 * the prefix crosses a page boundary, and, under AddressSanitizer, memory
 * that is not poisoned (a malloc block's prefix area is its redzone). */
bool prefix_readable(const void *user)
{
    uintptr_t p = (uintptr_t)user;
    if (p < 4096 || (p & 15))
        return false;
    static const size_t pg = (size_t)sysconf(_SC_PAGESIZE);
    if (__builtin_expect((p & (pg - 1)) < sizeof(blockprefix), 0)) {
        unsigned char vec;
        void *prev = (void *)((p & ~(uintptr_t)(pg - 1)) - pg);
        if (mincore(prev, pg, &vec) != 0)
            return false;
    }
#if defined(VEK_ASAN)
    if (__asan_region_is_poisoned((void *)(p - sizeof(blockprefix)), sizeof(blockprefix)))
        return false;
#endif
    return true;
}

/* ---- blocks ---- */

std::atomic<bool> g_pagealign{false};

inline blockprefix *prefix_of(void *user) { return (blockprefix *)((char *)user - sizeof(blockprefix)); }

inline size_t pagesize()
{
    static const size_t pg = (size_t)sysconf(_SC_PAGESIZE);
    return pg;
}

/* A plain block whose bytes would start a page starts 16 bytes further in
 * instead, so its prefix shares its first page: only page-aligned blocks
 * and foreign pointers cost prefix_readable a look at the page before. */
constexpr size_t kShiftedOffset = 2 * sizeof(blockprefix);

inline bool starts_page(const void *user)
{
    return ((uintptr_t)user & (pagesize() - 1)) < sizeof(blockprefix);
}

void log_exhausted(long size)
{
    veklogger_log(nullptr, VEKLOG_ERROR, "sysmem_newptr: unable to allocate block of size %ld!\n", size);
}

void log_badptr(const void *ptr)
{
    veklogger_log(nullptr, VEKLOG_ERROR, "sysmem_freeptr: trying to free bad ptr %p\n", ptr);
}

/* A chunk from malloc whose bytes would start a page is set aside rather
 * than handed back: malloc gives a freed chunk to the next request of its
 * size first, so every such request would meet the same chunk again. The
 * last few are kept (reachable, so no leak is reported) and the oldest goes
 * back when another is set aside. */
constexpr size_t kParkedMax = 64 * 1024;
struct parkedchunks {
    quicklock lock;
    void *slot[16] = {};
    unsigned next = 0;
};
parkedchunks g_parked;

void park(void *chunk)
{
    void *oldest;
    {
        std::lock_guard<quicklock> g(g_parked.lock);
        oldest = g_parked.slot[g_parked.next];
        g_parked.slot[g_parked.next] = chunk;
        g_parked.next = (g_parked.next + 1) % 16;
    }
    std::free(oldest);
}

/* Raw allocation for a block of size bytes; null when refused. */
void *block_alloc(long size, bool pagealigned)
{
    if (size < 0 || size > kMaxBlock)
        return nullptr;
    char *base;
    size_t offset;
    if (pagealigned) {
        offset = pagesize();
        void *mem = nullptr;
        if (posix_memalign(&mem, offset, offset + (size_t)size) != 0)
            return nullptr;
        base = (char *)mem;
    } else {
        offset = sizeof(blockprefix);
        base = (char *)std::malloc(offset + (size_t)size);
        if (!base)
            return nullptr;
        if (starts_page(base + offset)) {
            char *roomier;
            if (offset + (size_t)size <= kParkedMax) {
                roomier = (char *)std::malloc(kShiftedOffset + (size_t)size);
                if (roomier)
                    park(base);
            } else {
                roomier = (char *)std::realloc(base, kShiftedOffset + (size_t)size);
            }
            if (!roomier) {
                std::free(base);
                return nullptr;
            }
            base = roomier;
            if (starts_page(base + offset))
                offset = kShiftedOffset;
        }
    }
    void *user = base + offset;
    *prefix_of(user) = blockprefix{size, VEK_SYSMEM_TAG, (uint32_t)offset};
    return user;
}

/* Releases a block already taken out of the live set. */
void block_release(void *user)
{
    blockprefix *pre = prefix_of(user);
    char *base = (char *)user - pre->offset;
    pre->tag = 0;
    std::free(base);
}

/* The prefix of a live block, or null. */
blockprefix *live_prefix(void *ptr)
{
    if (!ptr || !prefix_readable(ptr))
        return nullptr;
    blockprefix *pre = prefix_of(ptr);
    if (pre->tag != VEK_SYSMEM_TAG || pre->size < 0 || pre->size > kMaxBlock)
        return nullptr;
    if (pre->offset != sizeof(blockprefix) && pre->offset != kShiftedOffset && pre->offset != pagesize())
        return nullptr;
    return pre;
}

struct handlerec {
    char *data;         /* the handle points here; always a live block */
    long size;
    long locked;
    uint32_t magic;
};
constexpr uint32_t kHandleMagic = 0x48414E44u;

inline handlerec *handle_rec(t_handle h)
{
    if (!h || sysmem_ptrsize(h) != (long)sizeof(handlerec))
        return nullptr;
    handlerec *r = (handlerec *)h;
    return r->magic == kHandleMagic ? r : nullptr;
}

} // namespace

VEK_BEGIN_C

void *sysmem_newptr(long size)
{
    if (size == 0)
        return nullptr;
    void *p = block_alloc(size, g_pagealign.load(std::memory_order_relaxed));
    if (!p)
        log_exhausted(size);
    return p;
}

void *sysmem_newrecord(long size)
{
    if (size <= 0 || size > kMaxBlock)
        return nullptr;
    void *p = std::calloc(1, (size_t)size);
    if (!p)
        log_exhausted(size);
    return p;
}

void sysmem_freerecord(void *p)
{
    std::free(p);
}

void *sysmem_newptrclear(long size)
{
    void *p = sysmem_newptr(size);
    if (p)
        std::memset(p, 0, (size_t)size);
    return p;
}

void *sysmem_resizeptr(void *ptr, long size)
{
    if (!ptr)
        return sysmem_newptr(size);
    blockprefix *pre = live_prefix(ptr);
    if (!pre || size < 0)
        return nullptr;
    if (size > kMaxBlock) {
        log_exhausted(size);
        return nullptr;
    }
    if (pre->offset != pagesize()) {
        /* Plain block: realloc the whole allocation, prefix included. */
        size_t offset = pre->offset;
        char *moved = (char *)std::realloc((char *)ptr - offset, offset + (size_t)size);
        if (!moved) {
            log_exhausted(size);
            return nullptr;
        }
        void *user = moved + offset;
        prefix_of(user)->size = size;
        if (starts_page(user)) {
            /* Placed again, off the page's start; kept where it is when
             * there is no room, which costs only the slower check. */
            if (void *placed = block_alloc(size, false)) {
                std::memcpy(placed, user, (size_t)size);
                block_release(user);
                user = placed;
            }
        }
        return user;
    }
    /* Page-aligned blocks stay page-aligned. */
    void *fresh = block_alloc(size, true);
    if (!fresh) {
        log_exhausted(size);
        return nullptr;
    }
    std::memcpy(fresh, ptr, (size_t)(pre->size < size ? pre->size : size));
    block_release(ptr);
    return fresh;
}

void *sysmem_resizeptrclear(void *ptr, long size)
{
    long old = sysmem_ptrsize(ptr);
    char *p = (char *)sysmem_resizeptr(ptr, size);
    if (p && size > old)
        std::memset(p + old, 0, (size_t)(size - old));
    return p;
}

long sysmem_ptrsize(void *ptr)
{
    blockprefix *pre = live_prefix(ptr);
    return pre ? (long)pre->size : 0;
}

void sysmem_freeptr(void *ptr)
{
    if (!ptr)
        return;
    if (!live_prefix(ptr)) {
        log_badptr(ptr);
        return;
    }
    block_release(ptr);
}

void sysmem_copyptr(const void *src, void *dst, long bytes)
{
    if (src && dst && bytes > 0)
        std::memmove(dst, src, (size_t)bytes);
}

void sysmem_setmempagealign(long flag)
{
    g_pagealign.store(flag != 0, std::memory_order_relaxed);
}

t_handle sysmem_newhandle(long size)
{
    if (size < 0)
        return nullptr;
    handlerec *r = (handlerec *)sysmem_newptr(sizeof(handlerec));
    if (!r)
        return nullptr;
    /* The bytes are never null, so a size-0 handle can be read and grown. */
    r->data = (char *)sysmem_newptr(size > 0 ? size : 1);
    if (!r->data) {
        sysmem_freeptr(r);
        return nullptr;
    }
    r->size = size;
    r->locked = 0;
    r->magic = kHandleMagic;
    return &r->data;
}

t_handle sysmem_newhandleclear(long size)
{
    t_handle h = sysmem_newhandle(size);
    if (h)
        std::memset(*h, 0, (size_t)(size > 0 ? size : 1));
    return h;
}

t_vek_err sysmem_resizehandle(t_handle h, long size)
{
    handlerec *r = handle_rec(h);
    if (!r)
        return VEK_ERR_INVALID_PTR;
    if (size < 0)
        return VEK_ERR_GENERIC;
    char *moved = (char *)sysmem_resizeptr(r->data, size > 0 ? size : 1);
    if (!moved)
        return VEK_ERR_OUT_OF_MEMORY;
    r->data = moved;
    r->size = size;
    return VEK_ERR_NONE;
}

long sysmem_handlesize(t_handle h)
{
    handlerec *r = handle_rec(h);
    return r ? r->size : 0;
}

void sysmem_freehandle(t_handle h)
{
    if (!h)
        return;
    handlerec *r = handle_rec(h);
    if (!r) {
        log_badptr(h);
        return;
    }
    r->magic = 0;
    sysmem_freeptr(r->data);
    sysmem_freeptr(r);
}

long sysmem_lockhandle(t_handle h, long lock)
{
    handlerec *r = handle_rec(h);
    if (!r)
        return 0;
    long old = r->locked;
    r->locked = lock != 0;
    return old;
}

t_vek_err sysmem_ptrandhand(const void *p, t_handle h, long size)
{
    handlerec *r = handle_rec(h);
    if (!r)
        return VEK_ERR_INVALID_PTR;
    if (size <= 0)
        return VEK_ERR_NONE;
    if (!p)
        return VEK_ERR_INVALID_PTR;
    long old = r->size;
    /* p may point into the handle itself; keep its offset across the move. */
    bool inside = (const char *)p >= r->data && (const char *)p < r->data + old;
    long at = inside ? (long)((const char *)p - r->data) : 0;
    t_vek_err err = sysmem_resizehandle(h, old + size);
    if (err)
        return err;
    std::memmove(r->data + old, inside ? r->data + at : (const char *)p, (size_t)size);
    return VEK_ERR_NONE;
}

t_vek_err sysmem_nullterminatehandle(t_handle h)
{
    handlerec *r = handle_rec(h);
    if (!r)
        return VEK_ERR_INVALID_PTR;
    if (r->size > 0 && r->data[r->size - 1] == 0)
        return VEK_ERR_NONE;
    static const char zero = 0;
    return sysmem_ptrandhand(&zero, h, 1);
}

VEK_END_C
