// Fuzz target: the old binary message form. Whatever it accepts must write
// back to a form that reads to the same atoms.
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    binbuf *b = binbuf_new();
    if (binbuf_frombinary(b, (const char *)data, (long)size) == 0) {
        t_handle h = sysmem_newhandle(0);
        long n = 0;
        if (binbuf_tobinary(b, h, &n) != 0)
            std::abort();
        binbuf *c = binbuf_new();
        if (binbuf_frombinary(c, *h, n) != 0)
            std::abort();
        long s1 = 0, s2 = 0;
        const unsigned char *p1 = binbuf_storage(b, &s1);
        const unsigned char *p2 = binbuf_storage(c, &s2);
        if (s1 != s2 || std::memcmp(p1, p2, (size_t)s1) != 0)
            std::abort();
        freeobject(c);
        sysmem_freehandle(h);
    }
    freeobject(b);
    return 0;
}
