// Fuzz target: the patcher loader on any bytes, as a ".vekpat" file's text.
// Whatever loads must save, and what this system saved must load and save
// back to the same text. (The first save may still differ from the second:
// a placeholder box grows inlets as the cords of the original document ask
// for them, and cords straighten their ends against the box as it is then;
// a document this system wrote asks in one order only.)
#include "fuzz/patcherfuzz.h"

#include <cstdint>
#include <cstring>

static void *load(const char *text, long length)
{
    return jpatcher_load_frombuffer(nullptr, 0, text, length, 0, nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > (1 << 18))
        return 0;
    // an exact-size copy, so that reading past the length is caught
    char *text = (char *)std::malloc(size);
    std::memcpy(text, data, size);
    void *p = load(text, (long)size);
    std::free(text);
    if (!p)
        return 0;
    std::string first = save(p);
    object_free(p);
    if (first.empty())
        std::abort();
    void *q = load(first.data(), (long)first.size());
    if (!q)
        std::abort();
    std::string second = save(q);
    object_free(q);
    void *r = load(second.data(), (long)second.size());
    if (!r || save(r) != second)
        std::abort();
    object_free(r);
    return 0;
}
