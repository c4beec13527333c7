// Fuzz target: the message-text tokenizer on any bytes, under every rule
// set. Text made from the atoms must read back to the same text, so the
// writer and the reader cannot drift apart.
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string text_of(binbuf *b)
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    if (binbuf_totext(b, h, &size) != 0)
        std::abort();
    std::string s(*h, (size_t)size);
    sysmem_freehandle(h);
    return s;
}

static void parse(binbuf *b, const std::string &text)
{
    t_handle h = sysmem_newhandle((long)text.size());
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    long flags = data[0] & 0x1f;
    long old = cmdlex_setoldreadatom(data[0] & 0x80);
    std::string text((const char *)data + 1, size - 1);
    long pos = 0, last = -1;
    atom a;
    while (readatom_flags(nullptr, text.data(), &pos, (long)text.size(), &a, flags)) {
        if (pos <= last || pos > (long)text.size())
            std::abort();
        last = pos;
    }
    cmdlex_setoldreadatom(0);
    binbuf *b = binbuf_new();
    parse(b, text);
    std::string once = text_of(b);
    parse(b, once);
    std::string twice = text_of(b);
    if (once != twice)
        std::abort();
    freeobject(b);
    cmdlex_setoldreadatom(old);
    return 0;
}
