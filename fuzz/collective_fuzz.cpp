// Fuzz target: the collective directory reader over any bytes, as a device
// document hands them over in memory; every entry it accepts must open and
// read back exactly its recorded size.
#include "kernel/files/collective.h"
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (post_setlistener([](void *, object *, long, const char *) {}, nullptr), true);
    (void)quiet;
    t_handle h = sysmem_newhandle((long)size);
    if (!h)
        return 0;
    if (size)
        std::memcpy(*h, data, size);
    _filestruct *f = nullptr;
    if (sysfile_openhandle(h, 0, &f) != 0) {
        sysmem_freehandle(h);
        return 0;
    }
    t_xpcoll *x = xpcoll_opensysfile("fuzz.vkf", VEK_FOURCC('v', 'k', '@', 'c'), f, 0, 0, nullptr);
    if (!x) {
        sysfile_close(f);
        return 0;
    }
    xpcoll_reference(x);
    for (long i = 0; i < xpcoll_entrycount(x); i++) {
        t_xpcentry *e = xpcoll_entryat(x, i);
        _filestruct *entry = nullptr;
        if (xpcoll_openentry(x, e, &entry) != 0)
            continue;
        t_handle bytes = nullptr;
        if (sysfile_readtohandle(entry, &bytes) == 0 && bytes && !e->transform->name[0] &&
            sysmem_handlesize(bytes) != (long)e->size)
            std::abort();
        sysmem_freehandle(bytes);
        sysfile_close(entry);
    }
    xpcoll_dereference(x);   /* frees the collective and, with it, the file over the bytes */
    return 0;
}
