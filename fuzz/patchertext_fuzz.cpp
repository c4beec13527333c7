// Fuzz target: pasting any bytes into a patcher, as the clipboard would
// hand them over (the old text form, the compressed form or a JSON
// document). Whatever was pasted must save and load again.
#include "fuzz/patcherfuzz.h"

#include <cstdint>
#include <cstring>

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
    std::string saved = save(p);
    object_free(p);
    if (saved.empty())
        std::abort();
    void *q = jpatcher_load_frombuffer(nullptr, 0, saved.data(), (long)saved.size(), 0, nullptr);
    if (!q)
        std::abort();
    object_free(q);
    return 0;
}
