/* The check a standard MIDI file passes before the sequencer reads it: it
 * walks the chunks and the events of every track the way the event store
 * reads them and names the first place where the store would stop, so
 * that a damaged file is reported instead of silently read in part.
 *
 * Every length is compared with the bytes that remain before it is used,
 * and every step moves forward, so any input ends the walk. */
#include "objects/seq.h"

#include <cstdio>
#include <cstring>

namespace vekobj {

namespace {

uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

/* Data bytes after a channel status byte. */
long data_count(int status)
{
    int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

/* Walks chunks or the events of one track; a fault is reported at the
 * start of the element it was found in (`mark`). */
struct walker {
    walker(const unsigned char *s, const unsigned char *from, const unsigned char *to) : start(s), p(from), end(to) {}
    const unsigned char *start, *p, *end;
    const unsigned char *mark = nullptr;
    std::string fault;

    bool fail(const char *what)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s at byte %ld", what, (long)((mark ? mark : p) - start));
        fault = text;
        return false;
    }
    bool has(uint32_t n) const { return (size_t)(end - p) >= n; }
    /* A variable-length number of at most four bytes. */
    bool vlq(uint32_t *out, const char *what)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            if (p >= end)
                return fail(what);
            unsigned char c = *p++;
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) {
                *out = v;
                return true;
            }
        }
        return fail("variable-length number longer than four bytes");
    }
    /* Skips a length-prefixed body (meta and system-exclusive events). */
    bool body(const char *what)
    {
        uint32_t len;
        if (!vlq(&len, what))
            return false;
        if (!has(len))
            return fail(what);
        p += len;
        return true;
    }

    bool track()
    {
        int running = 0;
        while (p < end) {
            uint32_t delta;
            mark = p;
            if (!vlq(&delta, "track ends inside a delta time"))
                return false;
            mark = p;
            if (p >= end)
                return fail("track ends after a delta time");
            int b = *p;
            if (b == 0xFF) {
                p++;
                if (!has(1))
                    return fail("track ends inside a meta event");
                int type = *p++;
                if (!body("meta event runs past the end of its track"))
                    return false;
                running = 0;
                if (type == 0x2F)
                    return true;
            } else if (b == 0xF0 || b == 0xF7) {
                p++;
                if (!body("system-exclusive event runs past the end of its track"))
                    return false;
                running = 0;
            } else {
                int status = running;
                if (b & 0x80) {
                    status = b;
                    p++;
                }
                if (!status)
                    return fail("running status without a status byte");
                if (status >= 0xF0)
                    return fail("status byte that no track event starts with");
                long n = data_count(status);
                if (!has((uint32_t)n))
                    return fail("event runs past the end of its track");
                for (long i = 0; i < n; i++)
                    if (p[i] & 0x80)
                        return fail("status byte in place of a data byte");
                p += n;
                running = status;
            }
        }
        return true;
    }
};

} // namespace

long midifile_check(const unsigned char *data, long size, std::string *why)
{
    std::string fault;
    long result = 0;
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) {
        fault = "not a standard MIDI file";
        result = -1;
    } else {
        uint32_t hlen = be32(data + 4);
        int division = data[12] << 8 | data[13];
        int fps = -(signed char)(division >> 8), perframe = division & 0xFF;
        if (hlen < 6 || hlen > (uint32_t)size - 8) {
            fault = "bad header length";
            result = -1;
        } else if ((division & 0x8000) ? fps <= 0 || perframe <= 0 : division == 0) {
            fault = "bad time division";
            result = -1;
        } else {
            walker w(data, data + 8 + hlen, data + size);
            while (result == 0 && w.has(8)) {
                w.mark = w.p;
                uint32_t len = be32(w.p + 4);
                bool mtrk = std::memcmp(w.p, "MTrk", 4) == 0;
                w.p += 8;
                if (!w.has(len)) {
                    w.fail("chunk runs past the end of the file");
                    fault = w.fault;
                    result = 1;
                    len = (uint32_t)(w.end - w.p);
                }
                walker t(data, w.p, w.p + len);
                if (mtrk && !t.track() && !result) {
                    fault = t.fault;
                    result = 1;
                }
                w.p += len;
            }
            if (result == 0 && w.p < w.end) {
                w.mark = w.p;
                w.fail("file ends inside a chunk header");
                fault = w.fault;
                result = 1;
            }
        }
    }
    if (why)
        *why = fault;
    return result;
}

} // namespace vekobj
