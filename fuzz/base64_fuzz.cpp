// Fuzz target: base64 decoding of any text; what decodes must encode and
// decode to the same bytes.
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char *bytes = nullptr;
    long n = 0;
    if (b64_unencode_nonl((const char *)data, (long)size, &bytes, &n) == 0 && n > 0) {
        char *text = nullptr;
        long tsize = 0;
        if (b64_encode_nonl(bytes, n, &text, &tsize) != 0 || (long)std::strlen(text) != tsize - 1)
            std::abort();
        unsigned char *again = nullptr;
        long m = 0;
        if (b64_unencode_nonl(text, tsize - 1, &again, &m) != 0 || m != n || std::memcmp(again, bytes, (size_t)n))
            std::abort();
        sysmem_freeptr(again);
        sysmem_freeptr(text);
    }
    sysmem_freeptr(bytes);
    return 0;
}
