/* Memory blocks and handles: the prefix layout, refusal of foreign pointers
 * without touching their memory, resizing, page alignment and handles. */
#include "kernel/sysmem.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Exercises memory blocks and the handles built on them, reading the 16-byte prefix before a block
// directly to pin down its layout. Refused calls are checked twice, by their result and by the
// logged line, which this function builds in the same wording for comparison. Page alignment is a
// switch that stays set between calls, so the test using it clears it again at once. Several tests
// use raw malloc beside the block functions, to get foreign pointers or to steer which memory is
// reused.
std::string badptr_line(const void *p)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "sysmem_freeptr: trying to free bad ptr %p", p);
    return buf;
}

TEST(SysmemTest, BlockCarriesSizeAndTagInItsPrefix)
{
    // The sizes lie on both sides of 16, so padding to the alignment must not show up in the
    // stored size.
    for (long size : {1L, 15L, 16L, 100L, 4096L, 1000000L}) {
        char *p = (char *)sysmem_newptr(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        int64_t stored;
        uint32_t tag;
        // The size takes 8 bytes at 16 before the block, and the tag 4 bytes at 8 before it.
        // memcpy reads them without caring about their type.
        std::memcpy(&stored, p - 16, 8);
        std::memcpy(&tag, p - 8, 4);
        EXPECT_EQ(stored, size);
        EXPECT_EQ(tag, VEK_SYSMEM_TAG);
        EXPECT_EQ(sysmem_ptrsize(p), size);
        std::memset(p, 0xAB, (size_t)size);
        sysmem_freeptr(p);
    }
    // Size 0 gives no block at all, unlike a resize to 0, which keeps an empty one.
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0);
    sysmem_freeptr(nullptr);
}

TEST(SysmemTest, NewptrClearAndRecordsAreZeroed)
{
    /* Dirty a block first so a recycled chunk would show through. */
    char *dirty = (char *)sysmem_newptr(512);
    std::memset(dirty, 0x5A, 512);
    sysmem_freeptr(dirty);
    char *p = (char *)sysmem_newptrclear(512);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(p[i], 0) << i;
    sysmem_freeptr(p);

    char *rec = (char *)sysmem_newrecord(48);
    ASSERT_NE(rec, nullptr);
    // The record is filled before it goes back, so if the same memory is handed out again, the
    // missing clearing would show.
    std::memset(rec, 0x5A, 48);
    sysmem_freerecord(rec);
    rec = (char *)sysmem_newrecord(48);
    ASSERT_NE(rec, nullptr);
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(rec[i], 0) << i;
    sysmem_freerecord(rec);
    EXPECT_EQ(sysmem_newrecord(0), nullptr);
    sysmem_freerecord(nullptr);
}

TEST(SysmemTest, ForeignPointersAreRefusedAndLogged)
{
    LogCapture log;
    /* A 1-byte malloc block: reading its would-be prefix is out of bounds. */
    char *tiny = (char *)std::malloc(1);
    // The pointer used is 16 bytes into the array, so the place of its would-be prefix still lies
    // inside the array.
    char stackbytes[32] = {};
    char *own = (char *)sysmem_newptr(8);
    sysmem_freeptr(own);
    // The three cases are memory from malloc, memory on the stack and a block already given back.
    // Each must be logged with its own address.
    const void *bad[] = {tiny, stackbytes + 16, own /* already freed */};
    for (const void *p : bad) {
        sysmem_freeptr((void *)p);
        EXPECT_TRUE(log.contains(badptr_line(p))) << p;
        EXPECT_EQ(sysmem_ptrsize((void *)p), 0);
    }
    /* Still ours to use and free. */
    tiny[0] = 'x';
    std::free(tiny);
    EXPECT_EQ(sysmem_resizeptr(stackbytes + 16, 64), nullptr);
}

TEST(SysmemTest, ExhaustionReturnsNullAndLogs)
{
    LogCapture log;
    // This is 2199023255552 bytes, the number expected in the log line.
    const long huge = 1L << 41;
    EXPECT_EQ(sysmem_newptr(huge), nullptr);
    EXPECT_TRUE(log.contains("sysmem_newptr: unable to allocate block of size 2199023255552!"));
    EXPECT_EQ(sysmem_newptr(-5), nullptr);
    char *p = (char *)sysmem_newptr(10);
    // Five bytes take the terminating zero along, so the text can be compared as a string after
    // the failed resize.
    std::memcpy(p, "keep", 5);
    EXPECT_EQ(sysmem_resizeptr(p, huge), nullptr);
    EXPECT_STREQ(p, "keep");  /* a failed resize leaves the block alone */
    sysmem_freeptr(p);
}

TEST(SysmemTest, ResizeKeepsContentsAndClearsTheNewPart)
{
    char *p = (char *)sysmem_newptr(10);
    std::memcpy(p, "0123456789", 10);
    p = (char *)sysmem_resizeptr(p, 100000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 100000);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    p = (char *)sysmem_resizeptr(p, 4);
    EXPECT_EQ(sysmem_ptrsize(p), 4);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    // Only the bytes from 4 to 63 are new and must be zero; the first four keep their contents.
    p = (char *)sysmem_resizeptrclear(p, 64);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    for (int i = 4; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;
    /* Size 0 keeps a valid, empty block rather than freeing behind the caller. */
    p = (char *)sysmem_resizeptr(p, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 0);
    sysmem_freeptr(p);
    /* A null block is allocated. */
    p = (char *)sysmem_resizeptr(nullptr, 32);
    EXPECT_EQ(sysmem_ptrsize(p), 32);
    sysmem_freeptr(p);
}

TEST(SysmemTest, NoPlainBlockStartsAPageThroughNewResizeAndFree)
{
    /* Blocks of about a page lie a page and 16 bytes apart, so their starts
     * walk through every 16-byte place of a page, its start included. */
    LogCapture log;
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    std::vector<char *> blocks;
    for (int i = 0; i < 600; ++i) {
        // With a page of 4096 bytes the sizes are 4080, 4096 and 4112, which become 4096, 4112 and
        // 4128 with the prefix.
        long size = (long)page - 16 + 16 * (i % 3);
        char *p = (char *)sysmem_newptr(size);
        ASSERT_NE(p, nullptr);
        // Blocks are aligned to 16 bytes, so an offset below 16 can only be 0, the start of a
        // page.
        EXPECT_GE((uintptr_t)p % page, 16u) << i;
        EXPECT_EQ(sysmem_ptrsize(p), size);
        std::memset(p, i & 0x7F, (size_t)size);
        blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        long size = sysmem_ptrsize(blocks[i]);
        // Mixes small steps with large ones: block 8 grows by 48 bytes, block 7 by 32 bytes and
        // three pages, and block 5 keeps its size. Resizing is thus tried both where a block may
        // stay and where it probably has to move.
        long grown = size + 16 * (long)(i % 5) + (i % 7 == 0 ? 3 * (long)page : 0);
        char *q = (char *)sysmem_resizeptr(blocks[i], grown);
        ASSERT_NE(q, nullptr);
        EXPECT_GE((uintptr_t)q % page, 16u) << i;
        EXPECT_EQ(sysmem_ptrsize(q), grown);
        EXPECT_EQ(q[0], (char)(i & 0x7F));
        // The last byte of the old contents shows that a move copied the whole block and not just
        // its beginning.
        EXPECT_EQ(q[size - 1], (char)(i & 0x7F));
        blocks[i] = q;
    }
    for (char *p : blocks)
        sysmem_freeptr(p);
    EXPECT_FALSE(log.contains("bad ptr"));
}

TEST(SysmemTest, AChunkThatWouldStartAPageServesNoLaterBlockOfItsSize)
{
    /* malloc gives a freed chunk to the next request of its size: a chunk
     * whose bytes would start a page must not come back to every block of
     * that size, each of which would pay for moving again. */
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const long size = 200;
    std::vector<char *> held;
    char *hit = nullptr;
    for (int i = 0; i < 40000 && !hit; ++i) {
        // Asks for the prefix and the block together, so the chunk has the size that
        // sysmem_newptr(200) needs.
        char *c = (char *)std::malloc(16 + size);
        // True when the bytes after the prefix would start a page. With 4096-byte pages, a chunk
        // at offset 4080 puts them at 4096, whose low bits are 0.
        if ((((uintptr_t)c + 16) & (page - 1)) < 16)
            hit = c;
        else
            held.push_back(c);
    }
    if (hit) {
        held.push_back((char *)std::malloc(16 + size)); /* so the chunk cannot grow in place */
        // Now the chunk is the likely answer to the next request of this size.
        std::free(hit);
        for (int round = 0; round < 3; ++round) {
            char *b = (char *)sysmem_newptr(size);
            ASSERT_NE(b, nullptr);
            EXPECT_GE((uintptr_t)b % page, 16u) << round;
            char *next = (char *)std::malloc(16 + size);
            *(volatile char *)next = 1;
            // Asks malloc directly after the block was made: getting the chunk here would mean it
            // went back to the free chunks of this size, ready for the next block.
            EXPECT_NE(next, hit) << round;
            std::free(next);
            sysmem_freeptr(b);
        }
    }
    for (char *c : held)
        std::free(c);
    // Without such a chunk nothing was checked, so the test reports a skip and not a pass.
    if (!hit)
        GTEST_SKIP() << "the allocator placed no chunk at a page's start";
}

TEST(SysmemTest, PageAlignedBlocksStayAlignedThroughResize)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    sysmem_setmempagealign(1);
    char *p = (char *)sysmem_newptr(100);
    // Cleared before the checks, so that a failing one cannot leave the switch on for later tests.
    sysmem_setmempagealign(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % page, 0u);
    std::memcpy(p, "aligned", 8);
    // The switch is off by now, so the block itself has to carry the fact that it is page aligned,
    // and the move to three pages must keep to it.
    p = (char *)sysmem_resizeptr(p, 3 * page);
    EXPECT_EQ((uintptr_t)p % page, 0u);
    EXPECT_STREQ(p, "aligned");
    EXPECT_EQ(sysmem_ptrsize(p), (long)(3 * page));
    sysmem_freeptr(p);
    char *q = (char *)sysmem_newptr(100);
    EXPECT_EQ(sysmem_ptrsize(q), 100);
    sysmem_freeptr(q);
}

TEST(SysmemTest, CopyptrHandlesOverlap)
{
    char buf[16] = "abcdefgh";
    // The source comes first and the target second. Copying forward by two within the buffer gives
    // "ab" followed by "abcdef"; a plain copy from the front would repeat "ab" instead.
    sysmem_copyptr(buf, buf + 2, 6);
    EXPECT_STREQ(buf, "ababcdef");
    sysmem_copyptr(buf + 2, buf, 6);
    EXPECT_STREQ(buf, "abcdefef");
    // A null source or a size of 0 leaves the target as it is.
    sysmem_copyptr(nullptr, buf, 4);
    sysmem_copyptr(buf, buf + 1, 0);
    EXPECT_STREQ(buf, "abcdefef");
}

TEST(SysmemTest, ManyThreadsAllocateAndFreeAcrossEachOther)
{
    constexpr int kThreads = 8, kBlocks = 5000;
    // Each thread adds only to its own list, and the lists are read by others after all threads
    // were joined, so they need no lock.
    std::vector<std::vector<void *>> made(kThreads);
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&made, t] {
            for (int i = 0; i < kBlocks; ++i) {
                // Sizes run from 1 to 300 and are shifted by the thread number, so that the
                // threads mix block sizes.
                long size = 1 + (i * 37 + t) % 300;
                char *p = (char *)sysmem_newptr(size);
                p[0] = (char)t;
                // 1667 of the 5000 blocks are freed at once by their maker, which leaves 3333 for
                // another thread to free.
                if (i % 3 == 0)
                    sysmem_freeptr(p);
                else
                    made[t].push_back(p);
            }
        });
    for (auto &th : pool)
        th.join();
    pool.clear();
    /* Each thread frees the blocks its neighbour made. */
    std::atomic<int> ok{0};
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&made, &ok, t] {
            // Thread 7 takes the blocks of thread 0, so no block in this round is freed by the
            // thread that made it.
            int src = (t + 1) % kThreads;
            for (void *p : made[src]) {
                // The first byte still has to be the maker's number; a block handed to two threads
                // at once could hold another.
                if (sysmem_ptrsize(p) > 0 && ((char *)p)[0] == (char)src)
                    ++ok;
                sysmem_freeptr(p);
            }
        });
    for (auto &th : pool)
        th.join();
    long expected = 0;
    for (auto &v : made)
        expected += (long)v.size();
    EXPECT_EQ(ok.load(), expected);
    // The pointers are used only as addresses here: a freed block is no longer known and has size
    // 0.
    for (auto &v : made)
        for (void *p : v)
            ASSERT_EQ(sysmem_ptrsize(p), 0);
}

TEST(SysmemTest, HandlesGrowAppendAndTerminate)
{
    t_handle h = sysmem_newhandle(0);
    ASSERT_NE(h, nullptr);
    // An empty handle still leads to a valid block, so callers may read *h without a check for
    // size 0.
    ASSERT_NE(*h, nullptr);
    EXPECT_EQ(sysmem_handlesize(h), 0);
    EXPECT_EQ(sysmem_ptrandhand("hello", h, 5), VEK_ERR_NONE);
    EXPECT_EQ(sysmem_ptrandhand(", world", h, 7), VEK_ERR_NONE);
    EXPECT_EQ(sysmem_handlesize(h), 12);
    EXPECT_EQ(std::memcmp(*h, "hello, world", 12), 0);
    /* Appending the handle's own bytes survives the move of the block. */
    EXPECT_EQ(sysmem_ptrandhand(*h, h, 5), VEK_ERR_NONE);
    EXPECT_EQ(std::memcmp(*h, "hello, worldhello", 17), 0);
    EXPECT_EQ(sysmem_nullterminatehandle(h), VEK_ERR_NONE);
    EXPECT_EQ(sysmem_handlesize(h), 18);
    EXPECT_STREQ(*h, "hello, worldhello");
    EXPECT_EQ(sysmem_nullterminatehandle(h), VEK_ERR_NONE);
    EXPECT_EQ(sysmem_handlesize(h), 18);  /* already terminated */
    EXPECT_EQ(sysmem_resizehandle(h, 5), VEK_ERR_NONE);
    EXPECT_EQ(sysmem_handlesize(h), 5);
    EXPECT_EQ(std::memcmp(*h, "hello", 5), 0);
    // The call returns the state before it: 0 on the first lock, 1 on the unlock, and 0 when
    // unlocked again.
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 1);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);

    t_handle empty = sysmem_newhandle(0);
    EXPECT_EQ(sysmem_nullterminatehandle(empty), VEK_ERR_NONE);
    // An empty handle has no last byte to look at, so the zero is added and the size becomes 1.
    EXPECT_EQ(sysmem_handlesize(empty), 1);
    EXPECT_EQ(**empty, 0);
    sysmem_freehandle(empty);

    t_handle clear = sysmem_newhandleclear(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((*clear)[i], 0);
    sysmem_freehandle(clear);
}

TEST(SysmemTest, HandleCallsRefuseNonHandles)
{
    LogCapture log;
    char *block = (char *)sysmem_newptr(64);
    // This has the shape of a handle, a pointer to a real block, but the array holding that
    // pointer lies on the stack.
    char *notahandle[1] = {block};
    EXPECT_EQ(sysmem_resizehandle(notahandle, 10), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(sysmem_ptrandhand("x", notahandle, 1), VEK_ERR_INVALID_PTR);
    EXPECT_EQ(sysmem_handlesize(notahandle), 0);
    // The other way round: a real block that was not made as a handle also counts as size 0.
    EXPECT_EQ(sysmem_handlesize((t_handle)block), 0);
    // The refusal names the handle's address and leaves the block it points to alone, so the block
    // is still there to free below.
    sysmem_freehandle(notahandle);
    EXPECT_TRUE(log.contains(badptr_line(notahandle)));
    sysmem_freeptr(block);
}

} // namespace
