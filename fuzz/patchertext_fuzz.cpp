// Fuzz target: pasting any bytes into a patcher, as the clipboard would
// hand them over (the old text form, the compressed form or a JSON
// document). Whatever was pasted must save and load again.
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("VEK_LOGGING", "disabled", 1);
    vek_core_init(VEK_TARGET_EDITOR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1 << 18))
        return 0;
    // an exact-size copy, so that reading past the length is caught
    char *text = (char *)std::malloc(size);
    std::memcpy(text, data, size);
    _jpatcher *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    if (!p)
        std::abort();
    jpatcher_pastefromtext(p, text, (long)size);
    std::free(text);
    t_handle h = nullptr;
    jpatcher_savetohandle(p, &h);
    std::string saved = h && *h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    object_free(p);
    if (saved.empty())
        std::abort();
    void *q = jpatcher_load_frombuffer(nullptr, 0, saved.data(), (long)saved.size(), 0, nullptr);
    if (!q)
        std::abort();
    object_free(q);
    return 0;
}
