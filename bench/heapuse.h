// The heap a benchmark program uses: the general heap's blocks in use (its
// arena and the blocks it maps alone) and the small-record heap's chunks,
// which are mapped apart from it and counted whole.
#pragma once
#include "kernel/internal.h"

#include <cstddef>
#include <malloc.h>

namespace vekbench {

inline size_t heap_in_use()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + (size_t)vek_smallheap_chunkbytes();
}

} // namespace vekbench
