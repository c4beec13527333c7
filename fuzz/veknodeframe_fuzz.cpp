// Fuzz target: the node bridge's frame reader and line reader on any
// bytes, as a manager, a child or a child's output could send them. A
// frame that reads is inside the bound and encodes back to the bytes it
// came from; a line is never longer than the line bound.
#include "externals/veknode/frame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct source {
    const char *data;
    size_t size, pos = 0;
};

long read_some(void *arg, char *buffer, long count)
{
    source *s = (source *)arg;
    if ((size_t)count > s->size - s->pos)
        return -1;
    std::memcpy(buffer, s->data + s->pos, (size_t)count);
    s->pos += (size_t)count;
    return count;
}

long next_byte(void *arg, char *byte)
{
    source *s = (source *)arg;
    if (s->pos >= s->size)
        return 0;
    *byte = s->data[s->pos++];
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    source frames{(const char *)data, size};
    std::string text;
    for (;;) {
        const size_t at = frames.pos;
        const int got = veknode::frame_read(read_some, &frames, text);
        if (got <= 0)
            break;
        if (text.size() > veknode::kMaxFrame || veknode::frame_encode(text) != std::string((const char *)data + at, frames.pos - at))
            std::abort();
    }
    source lines{(const char *)data, size};
    std::string line;
    while (veknode::line_read(next_byte, &lines, line))
        if ((long)line.size() > veknode::kMaxLine || line.find('\n') != std::string::npos)
            std::abort();
    return 0;
}
