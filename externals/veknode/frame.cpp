/*
 * Turns JSON text into length-prefixed frames and back, and splits a byte stream into lines,
 * leaving the actual reading to the caller's callbacks.
 */
#include "externals/veknode/frame.h"

namespace veknode {

std::string frame_encode(const std::string &text)
{
    if (text.size() > kMaxFrame)
        return {};
    const uint32_t n = (uint32_t)text.size();
    std::string block;
    block.reserve(text.size() + 4);
    // Highest byte first: a text of 258 bytes gets the head 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        block.push_back((char)((n >> shift) & 0xff));
    block += text;
    return block;
}

int frame_read(long (*read)(void *arg, char *buffer, long count), void *arg, std::string &text)
{
    unsigned char head[4];
    if (read(arg, (char *)head, 4) != 4)
        return 0;
    const uint32_t n = (uint32_t)head[0] << 24 | (uint32_t)head[1] << 16 | (uint32_t)head[2] << 8 | head[3];
    if (n > kMaxFrame)
        return -1;
    text.assign(n, '\0');
    if (n && read(arg, &text[0], (long)n) != (long)n) {
        text.clear();
        return 0;
    }
    return 1;
}

int line_read(long (*next)(void *arg, char *byte), void *arg, std::string &line)
{
    line.clear();
    char c;
    bool any = false;
    while ((long)line.size() < kMaxLine && next(arg, &c)) {
        // Tracks bytes consumed, not kept, so an empty line, or a last one without a newline,
        // still returns 1.
        any = true;
        if (c == '\n')
            return 1;
        if (c != '\r')
            line.push_back(c);
    }
    return any ? 1 : 0;
}

}
