/* The small-record heap: objects of up to 256 bytes (boxes' objects,
 * outlets, inlets) and outlet connections, packed into 64 KB chunks so the
 * records a message walks through sit on few pages and cache sets instead
 * of spread among each box's other allocations.
 *
 * Records that no message walks through (extension stores, attribute
 * marks) come from chunks of their own, the cold ones, so they never sit
 * between the records a message does walk through.
 *
 * Every chunk is 64 KB aligned and holds one size class of one kind, named
 * in its first bytes, so a record's class is found from its address alone; a
 * pointer whose chunk is not one of ours is handed to sysmem_freeptr. Freed
 * records go on their class's free list (last freed, first reused); chunks
 * are kept for the life of the process. Under AddressSanitizer each
 * record is a block of its own, so use after free and leaks of records
 * are still found exactly. */
#include "kernel/internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)

void *vek_smallheap_alloc(long size)
{
    return size > 0 && size <= VEK_SMALLHEAP_MAX ? sysmem_newptrclear(size) : nullptr;
}

void *vek_smallheap_alloc_cold(long size)
{
    return vek_smallheap_alloc(size);
}

void vek_smallheap_free(void *p)
{
    sysmem_freeptr(p);
}

#else

namespace {

constexpr long kChunk = 64 * 1024;
constexpr long kStep = 16;
constexpr long kClasses = VEK_SMALLHEAP_MAX / kStep;

struct freeblock {
    freeblock *next;
};

struct chunkhead {
    long size; /* the record size of this chunk */
    long cold; /* 1: a chunk of cold records */
};
constexpr long kHead = 64; /* records start a cache line in */

struct sizeclass {
    freeblock *free = nullptr;
    char *bump = nullptr, *end = nullptr;
};

std::mutex s_mutex;
sizeclass s_classes[2][kClasses]; /* [cold][size class] */
std::unordered_set<uintptr_t> *s_owned; /* chunk addresses */

long round_up(long size)
{
    return size <= kStep ? kStep : (size + kStep - 1) & ~(kStep - 1);
}

bool new_chunk(sizeclass &k, long size, long cold)
{
    void *mem = std::aligned_alloc((size_t)kChunk, (size_t)kChunk);
    if (!mem)
        return false;
    if (!s_owned)
        s_owned = new std::unordered_set<uintptr_t>();
    s_owned->insert((uintptr_t)mem);
    chunkhead *h = (chunkhead *)mem;
    h->size = size;
    h->cold = cold;
    k.bump = (char *)mem + kHead;
    k.end = (char *)mem + kChunk;
    return true;
}

void *alloc_from(long size, long cold)
{
    if (size <= 0 || size > VEK_SMALLHEAP_MAX)
        return nullptr;
    long rounded = round_up(size);
    void *p = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        sizeclass &k = s_classes[cold][rounded / kStep - 1];
        if (k.free) {
            p = k.free;
            k.free = k.free->next;
        } else if ((k.bump && k.end - k.bump >= rounded) || new_chunk(k, rounded, cold)) {
            p = k.bump;
            k.bump += rounded;
        }
    }
    if (p)
        std::memset(p, 0, (size_t)rounded);
    return p;
}

} // namespace

void *vek_smallheap_alloc(long size)
{
    return alloc_from(size, 0);
}

void *vek_smallheap_alloc_cold(long size)
{
    return alloc_from(size, 1);
}

void vek_smallheap_free(void *p)
{
    if (!p)
        return;
    uintptr_t base = (uintptr_t)p & ~(uintptr_t)(kChunk - 1);
    std::unique_lock<std::mutex> lock(s_mutex);
    if (!s_owned || !s_owned->count(base) || (uintptr_t)p < base + kHead) {
        lock.unlock();
        sysmem_freeptr(p);
        return;
    }
    const chunkhead *h = (const chunkhead *)base;
    long rounded = h->size;
    sizeclass &k = s_classes[h->cold][rounded / kStep - 1];
    freeblock *b = (freeblock *)p;
    b->next = k.free;
    k.free = b;
}

#endif

VEK_BEGIN_C

void *sysmem_newrecord(long size)
{
    return vek_smallheap_alloc_cold(size);
}

void sysmem_freerecord(void *p)
{
    vek_smallheap_free(p);
}

VEK_END_C
