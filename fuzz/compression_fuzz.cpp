// Fuzz target: the compressed patcher text, marked and headless. Any input
// must be refused or decoded within the size limit; any text compressed
// must come back unchanged.
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = (const char *)data;
    long n = (long)size;
    t_handle h = sysmem_newhandle(0);
    if (compression_decompressjson(text, n, h) == 0) {
        long len = sysmem_handlesize(h);
        if (len < 1 || (*h)[len - 1] != 0 || len - 1 > COMPRESSION_MAX_EXPANDED)
            std::abort();
    }
    compression_istextcompressedjson(text, n);
    t_handle out = nullptr;
    if (compression_decompressjson_headless(text, n, &out) == 0 && !out)
        std::abort();
    if (out)
        sysmem_freehandle(out);
    if (size < 4096) {
        if (compression_compressjson(text, n, h) != 0)
            std::abort();
        t_handle back = sysmem_newhandle(0);
        if (compression_decompressjson(*h, sysmem_handlesize(h), back) != 0)
            std::abort();
        if (sysmem_handlesize(back) != n + 1 || std::memcmp(*back, text, size) != 0)
            std::abort();
        sysmem_freehandle(back);
    }
    sysmem_freehandle(h);
    return 0;
}
