/* The small-record heap: objects of up to 256 bytes (boxes' objects,
 * outlets, inlets), outlet connections and hash table entries, packed into
 * 64 KB chunks so the records a message walks through sit on few pages and
 * cache sets instead of spread among each box's other allocations.
 *
 * Every chunk is 64 KB aligned and holds one size class, named in its
 * first bytes, so a record's class is found from its address alone; a
 * pointer whose chunk is not one of ours is handed to sysmem_freeptr.
 * A record takes its size rounded to 8 bytes, and is 16-byte aligned when
 * its size is a multiple of 16.
 * Records of a kind a walk goes through one after another (outlets) can
 * be kept apart, in chunks of their own, so the records of another kind
 * that happen to have the same size (the objects that own them) stay as
 * close together as they were made.
 * Chunks are cut from regions mapped from the system, not taken from the
 * general heap: an aligned block there leaves a free gap before it whose
 * edge pages stay resident, and a page of a region is resident only once a
 * record on it is used. Freed
 * records go on their class's free list (last freed, first reused); chunks
 * are kept for the life of the process. Under AddressSanitizer each
 * record is a block of its own, so use after free and leaks of records
 * are still found exactly.
 * Sixteen-byte records can also be had by number (vek_smallheap_alloc_numbered):
 * they live in a range of their own, in every build, so a record's 32-bit
 * number is its offset there and gives its address with one addition; a
 * list linked through such numbers takes 16 bytes a node instead of 24. */
#include "kernel/internal.h"
#include "kernel/asan.h"
#include "kernel/quicklock.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unordered_set>
#if defined(VEK_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr long kChunk = 64 * 1024;
constexpr long kHead = 64; /* records start a cache line in */
static_assert(kHead % 16 == 0, "a class of a multiple of 16 keeps its records on 16 bytes");

quicklock s_lock;
long s_chunks = 0; /* handed out */

constexpr long kRegionChunks = 16;
char *s_region = nullptr, *s_regionend = nullptr; /* the chunks not yet handed out */

/* A region of chunks on a chunk boundary: the mapping's slack on either
 * side goes back at once. */
bool map_region()
{
    const size_t want = (size_t)(kRegionChunks * kChunk);
    void *m = mmap(nullptr, want + (size_t)kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return false;
    uintptr_t start = ((uintptr_t)m + (uintptr_t)kChunk - 1) & ~(uintptr_t)(kChunk - 1);
    size_t lead = (size_t)(start - (uintptr_t)m);
    if (lead)
        munmap(m, lead);
    if ((size_t)kChunk > lead)
        munmap((char *)start + want, (size_t)kChunk - lead);
    s_region = (char *)start;
    s_regionend = s_region + want;
    return true;
}

/* A chunk cut from the current region, null when none can be mapped; under s_lock. */
char *carve_chunk()
{
    if (s_region == s_regionend && !map_region())
        return nullptr;
    char *mem = s_region;
    s_region += kChunk;
    s_chunks++;
    return mem;
}

/* Numbered records: one range of address space reserved at the first and
 * made usable a region at a time, a record's number its byte offset in the
 * range. Numbers are multiples of 16 (their low four bits are free) and
 * the range's first 16 bytes are no record, so no number is 0. */
constexpr size_t kNumberedReserve[] = {(size_t)1 << 32, (size_t)1 << 30, (size_t)1 << 28}; /* the first the system grants */
struct numberedfree {
    numberedfree *next;
};
numberedfree *s_numberedfree = nullptr;
char *s_numberedbump = nullptr, *s_numberedend = nullptr; /* the usable part not yet handed out */
size_t s_numberedsize = 0;                                  /* the reserved range */

bool reserve_numbered()
{
    for (size_t size : kNumberedReserve) {
        void *m = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED)
            continue;
        vek_smallheap_numberedbase = (char *)m;
        s_numberedsize = size;
        s_numberedbump = s_numberedend = (char *)m;
#if defined(VEK_ASAN)
        __lsan_register_root_region(m, size); /* the records hold the lists' items */
#endif
        return true;
    }
    return false;
}

/* Makes the next region of the range usable; false when none is left. */
bool grow_numbered()
{
    if (!vek_smallheap_numberedbase && !reserve_numbered())
        return false;
    const size_t region = (size_t)(kRegionChunks * kChunk);
    if ((size_t)(s_numberedend - vek_smallheap_numberedbase) + region > s_numberedsize)
        return false;
    if (mprotect(s_numberedend, region, PROT_READ | PROT_WRITE) != 0)
        return false;
    if (s_numberedbump == vek_smallheap_numberedbase)
        s_numberedbump += 16;
    s_numberedend += region;
    return true;
}

} // namespace

char *vek_smallheap_numberedbase = nullptr;

void *vek_smallheap_alloc_numbered(void)
{
    void *p = nullptr;
    {
        std::lock_guard<quicklock> lock(s_lock);
        if (s_numberedfree) {
            p = s_numberedfree;
            s_numberedfree = s_numberedfree->next;
            __builtin_prefetch(s_numberedfree, 1); /* as in alloc_from */
        } else {
            if (s_numberedbump == s_numberedend && !grow_numbered())
                return nullptr;
            p = s_numberedbump;
            s_numberedbump += 16;
            /* counted a chunk at a time, as the other records' chunks */
            const uintptr_t offset = (uintptr_t)((char *)p - vek_smallheap_numberedbase);
            if ((offset & (uintptr_t)(kChunk - 1)) == 0 || offset == 16)
                s_chunks++;
        }
    }
#if defined(VEK_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, 16);
#endif
    std::memset(p, 0, 16);
    return p;
}

void vek_smallheap_free_numbered(void *p)
{
    if (!p)
        return;
    std::lock_guard<quicklock> lock(s_lock);
    numberedfree *b = (numberedfree *)p;
    b->next = s_numberedfree;
    s_numberedfree = b;
#if defined(VEK_ASAN)
    ASAN_POISON_MEMORY_REGION((char *)p + sizeof(numberedfree), 16 - sizeof(numberedfree)); /* a use after free is caught */
#endif
}

#if defined(VEK_ASAN)

void *vek_smallheap_alloc(long size)
{
    return size > 0 && size <= VEK_SMALLHEAP_MAX ? sysmem_newptrclear(size) : nullptr;
}

void *vek_smallheap_alloc_apart(long size)
{
    return vek_smallheap_alloc(size);
}

void vek_smallheap_free(void *p)
{
    sysmem_freeptr(p);
}

long vek_smallheap_chunkbytes(void)
{
    return 0; /* the numbered chunks are left out with the rest */
}

#else

namespace {

/* Classes are 8 bytes apart. A size that is a multiple of 16 is a class
 * whose records all fall on 16 bytes (a chunk starts them kHead in); any
 * other size needs no more than 8-byte alignment, as sizeof is a multiple
 * of alignof, so it rounds to 8. */
constexpr long kStep = 8;
constexpr long kClasses = VEK_SMALLHEAP_MAX / kStep;

struct freeblock {
    freeblock *next;
};

struct chunkhead {
    long size;  /* the record size of this chunk */
    long apart; /* its records are of the kind kept apart */
};
struct sizeclass {
    freeblock *free = nullptr;
    char *bump = nullptr, *end = nullptr;
};

sizeclass s_classes[kClasses];
sizeclass s_apart[kClasses]; /* vek_smallheap_alloc_apart's */
std::unordered_set<uintptr_t> *s_owned; /* chunk addresses */

long round_up(long size)
{
    return size <= kStep ? kStep : (size + kStep - 1) & ~(kStep - 1);
}

bool new_chunk(sizeclass &k, long size, bool apart)
{
    char *mem = carve_chunk();
    if (!mem)
        return false;
    if (!s_owned)
        s_owned = new std::unordered_set<uintptr_t>();
    s_owned->insert((uintptr_t)mem);
    chunkhead *h = (chunkhead *)mem;
    h->size = size;
    h->apart = apart;
    k.bump = mem + kHead;
    k.end = mem + kChunk;
    return true;
}

} // namespace

namespace {

void *alloc_from(sizeclass *classes, long size, bool apart)
{
    if (size <= 0 || size > VEK_SMALLHEAP_MAX)
        return nullptr;
    long rounded = round_up(size);
    void *p = nullptr;
    {
        std::lock_guard<quicklock> lock(s_lock);
        sizeclass &k = classes[rounded / kStep - 1];
        if (k.free) {
            p = k.free;
            k.free = k.free->next;
            /* freed records come back cold and scattered: the next one's
             * line is on its way before it is asked for (a prefetch of
             * null does nothing) */
            __builtin_prefetch(k.free, 1);
        } else if ((k.bump && k.end - k.bump >= rounded) || new_chunk(k, rounded, apart)) {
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
    return alloc_from(s_classes, size, false);
}

void *vek_smallheap_alloc_apart(long size)
{
    return alloc_from(s_apart, size, true);
}

void vek_smallheap_free(void *p)
{
    if (!p)
        return;
    uintptr_t base = (uintptr_t)p & ~(uintptr_t)(kChunk - 1);
    std::unique_lock<quicklock> lock(s_lock);
    if (!s_owned || !s_owned->count(base) || (uintptr_t)p < base + kHead) {
        lock.unlock();
        sysmem_freeptr(p);
        return;
    }
    const chunkhead *h = (const chunkhead *)base;
    long rounded = h->size;
    sizeclass &k = (h->apart ? s_apart : s_classes)[rounded / kStep - 1];
    freeblock *b = (freeblock *)p;
    b->next = k.free;
    k.free = b;
}

long vek_smallheap_chunkbytes(void)
{
    std::lock_guard<quicklock> lock(s_lock);
    return s_chunks * kChunk;
}

#endif
