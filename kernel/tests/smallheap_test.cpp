// The small-record heap: zeroed records that never overlap, across chunk
// boundaries and after reuse, and blocks that are not its own handed on.
#include "kernel/internal.h"
#include "kernel/asan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if defined(VEK_ASAN)
constexpr bool kChunked = false; // records are blocks of their own
#else
constexpr bool kChunked = true;
#endif

TEST(SmallHeap, RecordsAreZeroedAndApartAcrossChunksAndReuse)
{
    for (long size : {1L, 16L, 17L, 48L, 120L, 256L}) {
        std::vector<unsigned char *> recs;
        for (int i = 0; i < 3000; i++) { // several 64 KB chunks for every size
            auto *p = (unsigned char *)vek_smallheap_alloc(size);
            ASSERT_NE(p, nullptr) << size;
            for (long b = 0; b < size; b++)
                ASSERT_EQ(p[b], 0) << size << " record " << i;
            std::memset(p, i & 0xff, (size_t)size);
            recs.push_back(p);
        }
        for (size_t i = 0; i < recs.size(); i += 2) { // every other one back, then again
            vek_smallheap_free(recs[i]);
            recs[i] = (unsigned char *)vek_smallheap_alloc(size);
            ASSERT_EQ(recs[i][size - 1], 0) << size;
            std::memset(recs[i], (int)(i & 0xff), (size_t)size);
        }
        for (size_t i = 0; i < recs.size(); i++)
            for (long b = 0; b < size; b++)
                ASSERT_EQ(recs[i][b], (unsigned char)(i & 0xff)) << size << " record " << i;
        for (unsigned char *p : recs)
            vek_smallheap_free(p);
    }
}

TEST(SmallHeap, RefusesSizesOutsideItsRangeAndPassesForeignBlocksOn)
{
    EXPECT_EQ(vek_smallheap_alloc(0), nullptr);
    EXPECT_EQ(vek_smallheap_alloc(VEK_SMALLHEAP_MAX + 1), nullptr);
    vek_smallheap_free(nullptr);
    void *block = sysmem_newptr(32); // freed through sysmem: no leak, no damage to the heap
    vek_smallheap_free(block);
    void *p = vek_smallheap_alloc(32);
    ASSERT_NE(p, nullptr);
    vek_smallheap_free(p);
}

TEST(SmallHeap, CountsTheChunksItHandsOutWhole)
{
#if defined(VEK_ASAN)
    GTEST_SKIP() << "records are blocks of their own here";
#endif
    const long chunk = 64 * 1024;
    // Records of this size that earlier tests freed are handed out first:
    // take them until the heap grows, so at most that chunk's rest is left.
    std::vector<void *> recs;
    for (const long start = vek_smallheap_chunkbytes(); vek_smallheap_chunkbytes() == start;)
        recs.push_back(vek_smallheap_alloc(240));
    const long before = vek_smallheap_chunkbytes();
    for (int i = 0; i < 5000; i++) // over a megabyte: past one mapped region of chunks
        recs.push_back(vek_smallheap_alloc(240));
    const long grown = vek_smallheap_chunkbytes() - before;
    for (void *p : recs)
        vek_smallheap_free(p);
    EXPECT_EQ(grown % chunk, 0);
    EXPECT_GE(grown, 5000L * 240 - chunk);
    EXPECT_LE(grown, (5000L * 240 / (chunk - 64) + 2) * chunk);
}

// A size that is a multiple of 16 gets records on 16 bytes; any other size
// needs no more than 8 (sizeof is a multiple of alignof) and takes only its
// size rounded to 8, so an 88-byte record does not spend 96.
TEST(SmallHeap, RecordsOfEachSizeAreAlignedForItAndPackedToEightBytes)
{
    const long chunk = 64 * 1024, count = 20000;
    const struct {
        long size, align;
    } cases[] = {{20, 8}, {88, 8}, {200, 8}, {96, 16}, {256, 16}};
    for (const auto &c : cases) {
        const long before = vek_smallheap_chunkbytes();
        std::vector<void *> recs;
        for (long i = 0; i < count; i++) {
            recs.push_back(vek_smallheap_alloc(c.size));
            ASSERT_EQ((uintptr_t)recs.back() % (uintptr_t)c.align, 0u) << c.size << " record " << i;
        }
        const long grown = vek_smallheap_chunkbytes() - before;
        for (void *p : recs)
            vek_smallheap_free(p);
        const long step = (c.size + 7) & ~7L, perchunk = (chunk - 64) / step;
        if (kChunked) {
            EXPECT_LE(grown, (count / perchunk + 1) * chunk) << c.size;
        }
    }
}

// Numbered records: a number names its record and back, in every chunk and
// after reuse; no two live records share one, and none is 0.
TEST(SmallHeap, NumberedRecordsAndTheirNumbersNameEachOtherAcrossChunksAndReuse)
{
    std::vector<unsigned char *> recs;
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 3 * 4096; i++) { // past two chunks of 16-byte records
        auto *p = (unsigned char *)vek_smallheap_alloc_numbered();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ((uintptr_t)p % 16, 0u);
        for (int b = 0; b < 16; b++)
            ASSERT_EQ(p[b], 0) << "record " << i;
        std::memset(p, i & 0xff, 16);
        recs.push_back(p);
    }
    for (size_t i = 0; i < recs.size(); i += 3) { // some back, then again: zeroed, found by number
        vek_smallheap_free_numbered(recs[i]);
        recs[i] = (unsigned char *)vek_smallheap_alloc_numbered();
        ASSERT_EQ(recs[i][15], 0);
        std::memset(recs[i], (int)(i & 0xff), 16);
    }
    for (size_t i = 0; i < recs.size(); i++) {
        const uint32_t n = vek_smallheap_number(recs[i]);
        ASSERT_NE(n, 0u);
        ASSERT_EQ(vek_smallheap_numbered(n), recs[i]) << "record " << i;
        ASSERT_EQ(recs[i][0], (unsigned char)(i & 0xff)) << "records overlap at " << i;
        numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(vek_smallheap_number(nullptr), 0u);
    EXPECT_EQ(vek_smallheap_numbered(0), nullptr);
    for (unsigned char *p : recs)
        vek_smallheap_free_numbered(p);
}

} // namespace
