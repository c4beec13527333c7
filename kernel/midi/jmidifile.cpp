/* The MIDI event store: one sequence of MIDI events ordered by time (ms),
 * assembled from raw bytes or read from a standard MIDI file (all tracks
 * merged through the file's tempo map), and written back at 960 ticks per
 * quarter note through the sequence's own tempo events.
 *
 * Invariant: events stay sorted by time, and events of equal time keep the
 * order in which they arrived. File parsing checks every length against the
 * bytes that remain, so a damaged file ends the track being read, never the
 * process.
 */
#include "kernel/midi/jmidifile.h"
#include "kernel/class.h"
#include "kernel/files/path.h"
#include "kernel/logger.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysfile.h"
#include "kernel/sysmem.h"
#include "kernel/once.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct midievent {
    // Milliseconds from the start of the sequence, the key the vector is sorted by.
    double time;
    int track; /* track of the file it was read from, -1 when recorded */
    // The whole message with its status byte first; a meta event also keeps its type and length
    // bytes.
    std::vector<unsigned char> bytes;
};

// Holds the finished events together with the state of the byte assembler, so a message may arrive
// spread over many jmidifile_addbyte calls.
struct store {
    std::vector<midievent> events;
    // Looked at while a file is being read, so a change affects the next read and not events
    // already stored.
    bool includemeta = false;
    // Set by a read that kept meta events and met a tempo; firstbpm has a meaning only then.
    bool hastempo = false;
    double firstbpm = 0;
    int filetracks = 0; /* tracks of the file last read */
    /* byte assembler */
    int status = 0, need = 0;
    // Bytes of the message under assembly, status first. Empty while status is set means the next
    // data byte reuses that status.
    std::vector<unsigned char> pending;
    bool insysex = false;
    // Time of the opening 0xF0, which becomes the time of the whole system-exclusive message.
    double sysextime = 0;
};

} // namespace

// The object header has to stay the first member, because the same pointer is used as an object by
// object_alloc and object_free.
struct _jmidifile {
    object ob;
    store *m;
};

namespace {

vekclass *g_class;

const t_fourcc kTypeMidi = VEK_FOURCC('M', 'i', 'd', 'i');

/* Data bytes that follow a status byte; -1 for a status of no fixed size. */
int data_count(int status)
{
    // The low four bits are the channel and do not affect the size: 0xC5 and 0xD0 take one data
    // byte, 0x93 takes two.
    if (status >= 0x80 && status < 0xF0)
        return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    case 0xF6: return 0;
    default: return -1;
    }
}

// Keeps the sequence sorted on insertion. Events that arrive in time order take the cheap append;
// a late one is placed by binary search.
void add_event(store *m, double time, int track, std::vector<unsigned char> bytes)
{
    midievent e{time, track, std::move(bytes)};
    auto &v = m->events;
    if (v.empty() || v.back().time <= time) {
        v.push_back(std::move(e));
        return;
    }
    // upper_bound lands after equal times, which preserves arrival order: adding 10 to 0, 10, 10,
    // 20 inserts at index 3. lower_bound would put the newcomer before its equals.
    auto it = std::upper_bound(v.begin(), v.end(), time, [](double t, const midievent &x) { return t < x.time; });
    v.insert(it, std::move(e));
}

// Serves both as the class constructor and as the body of jmidifile_new, so it registers the class
// itself before allocating. Null means the class or the memory was not available.
void *jmidifile_construct(void)
{
    jmidifile_initclass();
    _jmidifile *x = g_class ? (_jmidifile *)object_alloc(g_class) : nullptr;
    if (!x)
        return nullptr;
    try {
        x->m = new store;
    } catch (const std::bad_alloc &) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void jmidifile_destroy(_jmidifile *x)
{
    delete x->m;
    x->m = nullptr;
}

/* ---- reading ---- */

struct cursor {
    const unsigned char *p, *end;
    // Reads a variable-length quantity, seven bits per byte with the high bit meaning more follow:
    // 0x81 0x48 gives 1 * 128 + 72 = 200. Four bytes are the limit, so the largest value is
    // 0x0FFFFFFF; *out is written only on success.
    bool vlq(uint32_t *out)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            if (p >= end)
                return false;
            unsigned char c = *p++;
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) {
                *out = v;
                return true;
            }
        }
        return false;
    }
    // Compares against the bytes left instead of forming p + n, which could run past the buffer
    // for a huge length. It relies on p never exceeding end.
    bool has(size_t n) const { return (size_t)(end - p) >= n; }
};

uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// An event still timed in file ticks; read_smf turns these into milliseconds once the tempo
// changes of all tracks are known.
struct rawevent {
    uint64_t tick;
    int track;
    std::vector<unsigned char> bytes;
};

// From tick onwards a quarter note lasts usec microseconds.
struct tempochange {
    uint64_t tick;
    uint32_t usec;
};

/* Reads one track into `out`; stops quietly where the data goes wrong. */
void parse_track(cursor c, int track, bool keepmeta, std::vector<rawevent> &out, std::vector<tempochange> &tempi)
{
    // Deltas are summed in 64 bits, as many 28-bit deltas in a row can exceed 32 bits.
    uint64_t tick = 0;
    // Status of the last channel message, reused when the next event starts with a data byte; 0
    // means there is none to reuse.
    int running = 0;
    // True while a system-exclusive message has begun but not ended in 0xF7, so that a following
    // 0xF7 event is taken as its continuation.
    bool sysexopen = false;
    while (c.p < c.end) {
        uint32_t delta;
        if (!c.vlq(&delta) || c.p >= c.end)
            return;
        tick += delta;
        int b = *c.p;
        if (b == 0xFF) {
            // Marks the 0xFF so that the stored copy spans status, type, length and data, the
            // layout meta_type checks when writing.
            const unsigned char *start = c.p;
            c.p++;
            if (!c.has(1))
                return;
            int type = *c.p++;
            uint32_t len;
            if (!c.vlq(&len) || !c.has(len))
                return;
            const unsigned char *data = c.p;
            c.p += len;
            running = 0;
            // Tempo is collected even when meta events are not kept, since the times of the other
            // events depend on it. Data 07 A1 20 is 500000 microseconds, or 120 beats per minute.
            // A zero tempo is dropped, as later code divides by it.
            if (type == 0x51 && len >= 3) {
                uint32_t us = (uint32_t)data[0] << 16 | (uint32_t)data[1] << 8 | data[2];
                if (us)
                    tempi.push_back({tick, us});
            }
            if (keepmeta)
                out.push_back({tick, track, std::vector<unsigned char>(start, c.p)});
            // End of track: whatever follows in the chunk is ignored.
            if (type == 0x2F)
                return;
        } else if (b == 0xF0 || b == 0xF7) {
            c.p++;
            uint32_t len;
            if (!c.vlq(&len) || !c.has(len))
                return;
            std::vector<unsigned char> bytes;
            // An 0xF7 event outside an open system-exclusive message whose data starts with a
            // status byte is an escape. Its 0xF7 is only packaging and is dropped, so F7 01 F8 in
            // the file becomes the single byte F8, undoing what encode_event does.
            bool escape = (b == 0xF7 && !sysexopen && len > 0 && (c.p[0] & 0x80) && c.p[0] != 0xF7);
            if (!escape)
                bytes.push_back((unsigned char)b);
            bytes.insert(bytes.end(), c.p, c.p + len);
            c.p += len;
            // An escape leaves this alone. Otherwise a closing 0xF7 ends the message, and a packet
            // without one keeps it open.
            if (!escape)
                sysexopen = !(len > 0 && bytes.back() == 0xF7);
            running = 0;
            out.push_back({tick, track, std::move(bytes)});
        } else {
            // With the high bit clear, b is already the first data byte, so it is not consumed
            // here and the running status stands in.
            int status = running;
            if (b & 0x80) {
                status = b;
                c.p++;
            }
            int n = data_count(status);
            // Refuses a data byte with no status to run on, system messages, which have no place
            // here as plain events, and a message cut off by the end of the track.
            if (!status || status >= 0xF0 || n < 0 || !c.has((size_t)n))
                return;
            std::vector<unsigned char> bytes{(unsigned char)status};
            for (int i = 0; i < n; i++) {
                // A status byte among the data means the track is damaged. Reading stops, but the
                // events gathered before it stay in out.
                if (c.p[i] & 0x80)
                    return;
                bytes.push_back(c.p[i]);
            }
            c.p += n;
            running = status;
            out.push_back({tick, track, std::move(bytes)});
        }
    }
}

// Parses into local vectors and swaps them in at the end, so a refused file leaves the stored
// events as they were.
long read_smf(store *m, const unsigned char *data, long size)
{
    // Fourteen bytes are the smallest header, and the check also makes data[12] and data[13]
    // readable below.
    if (!data || size < 14 || std::memcmp(data, "MThd", 4))
        return -1;
    uint32_t hlen = be32(data + 4);
    // Header lengths above 6 are accepted and the extra bytes skipped; the upper bound keeps the
    // cursor's start inside the buffer.
    if (hlen < 6 || hlen > (uint32_t)size - 8)
        return -1;
    int division = data[12] << 8 | data[13];
    double mspertick_smpte = 0;
    // With the top bit set, the high byte is a negative frame rate and the low byte the ticks per
    // frame. Division 0xE728 means 25 frames of 40 ticks, so a tick lasts 1000 / (25 * 40) = 1 ms
    // and tempo plays no part.
    if (division & 0x8000) {
        int fps = -(signed char)(division >> 8);
        int tpf = division & 0xFF;
        if (fps <= 0 || tpf <= 0)
            return -1;
        mspertick_smpte = 1000.0 / ((fps == 29 ? 29.97 : fps) * tpf);
    } else if (division == 0) {
        return -1;
    }
    std::vector<rawevent> raw;
    std::vector<tempochange> tempi;
    cursor c{data + 8 + hlen, data + size};
    int track = 0;
    try {
        while (c.has(8)) {
            uint32_t len = be32(c.p + 4);
            bool mtrk = !std::memcmp(c.p, "MTrk", 4);
            c.p += 8;
            size_t avail = (size_t)(c.end - c.p);
            // A chunk that claims more than the file holds is cut to what is there, so a truncated
            // last track still yields its events.
            size_t take = len < avail ? len : avail;
            // Chunks of other types are skipped and do not use up a track number.
            if (mtrk)
                parse_track(cursor{c.p, c.p + take}, track++, m->includemeta, raw, tempi);
            c.p += take;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The sort must be stable: raw is filled track by track, so events on the same tick keep their
    // order within a track, and lower tracks come first.
    std::stable_sort(raw.begin(), raw.end(), [](const rawevent &a, const rawevent &b) { return a.tick < b.tick; });
    std::stable_sort(tempi.begin(), tempi.end(), [](const tempochange &a, const tempochange &b) { return a.tick < b.tick; });
    std::vector<midievent> events;
    events.reserve(raw.size());
    uint64_t segtick = 0;
    // Until a tempo change is met, a quarter note lasts 500000 microseconds (120 beats per
    // minute).
    double segms = 0, usec = 500000;
    size_t ti = 0;
    for (auto &r : raw) {
        double ms;
        if (division & 0x8000) {
            ms = (double)r.tick * mspertick_smpte;
        } else {
            // Advances the segment start to the last tempo change at or before this event, pricing
            // each stretch at the tempo that ruled it. With division 480 and a change to 250000 at
            // tick 480, tick 960 comes to 500 + 250 = 750 ms. Both lists are sorted, so ti moves
            // forward only.
            while (ti < tempi.size() && tempi[ti].tick <= r.tick) {
                segms += (double)(tempi[ti].tick - segtick) * usec / division / 1000.0;
                segtick = tempi[ti].tick;
                usec = tempi[ti].usec;
                ti++;
            }
            ms = segms + (double)(r.tick - segtick) * usec / division / 1000.0;
        }
        events.push_back({ms, r.track, std::move(r.bytes)});
    }
    m->events.swap(events);
    m->filetracks = track;
    // Without kept meta events the sequence holds no tempo event, so none is reported although the
    // file had one.
    m->hastempo = m->includemeta && !tempi.empty();
    m->firstbpm = m->hastempo ? 60000000.0 / tempi[0].usec : 0;
    return 0;
}

/* ---- writing ---- */

void put_vlq(std::string &s, uint32_t v)
{
    // A 32-bit value needs at most five groups of seven bits.
    unsigned char tmp[5];
    int n = 0;
    // Groups are gathered lowest first and then emitted in reverse. The lowest has its high bit
    // clear because it is written last: 200 becomes 0x81 0x48.
    tmp[n++] = v & 0x7F;
    while (v >>= 7)
        tmp[n++] = (unsigned char)((v & 0x7F) | 0x80);
    while (n)
        s.push_back((char)tmp[--n]);
}

// Writes the low bytes of v, most significant first: 960 in two bytes is 0x03 0xC0.
void put_be(std::string &s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        s.push_back((char)((v >> (8 * i)) & 0xFF));
}

/* A stored meta event whose length field matches its data; its type or -1. */
int meta_type(const std::vector<unsigned char> &b)
{
    // The smallest meta event is status, type and a zero length, as in FF 2F 00.
    if (b.size() < 3 || b[0] != 0xFF)
        return -1;
    cursor c{b.data() + 2, b.data() + b.size()};
    uint32_t len;
    if (!c.vlq(&len) || (size_t)(c.end - c.p) != len)
        return -1;
    return b[1];
}

/* Whether every byte after the status is a data byte: a channel event
 * carrying a status byte in its data would end the event early on reading. */
bool plain_data(const std::vector<unsigned char> &b)
{
    for (size_t i = 1; i < b.size(); i++)
        if (b[i] & 0x80)
            return false;
    return true;
}

/* The event in file form, or false for an end-of-track or a malformed meta
 * event, which are not written. */
bool encode_event(const std::vector<unsigned char> &b, std::string &out)
{
    if (b.empty())
        return false;
    int s = b[0];
    if (s == 0xFF) {
        int type = meta_type(b);
        if (type < 0 || type == 0x2F)
            return false;
        // The stored bytes already carry type and length, so they go out unchanged.
        out.append((const char *)b.data(), b.size());
    } else if (s == 0xF0 || s == 0xF7) {
        out.push_back((char)s);
        // The length counts what follows the status byte: F0 7E F7 is written as F0 02 7E F7.
        put_vlq(out, (uint32_t)(b.size() - 1));
        out.append((const char *)b.data() + 1, b.size() - 1);
    } else if (s >= 0x80 && s < 0xF0 && (int)b.size() == data_count(s) + 1 && plain_data(b)) {
        out.append((const char *)b.data(), b.size());
    } else { /* anything else travels as an escape */
        // The length here includes the first stored byte, because parse_track drops the added 0xF7
        // on reading: F8 is written as F7 01 F8.
        out.push_back((char)0xF7);
        put_vlq(out, (uint32_t)b.size());
        out.append((const char *)b.data(), b.size());
    }
    return true;
}

// Builds the whole file in memory. A zero flag merges everything into one track (format 0);
// otherwise events return to the tracks they were read from (format 1).
long write_smf(store *m, long flag, std::string &file)
{
    const int ppq = JMIDIFILE_TICKS_PER_QUARTER;
    int ntracks = flag ? std::max(1, m->filetracks) : 1;
    // Recorded events have track -1. They go to the second track when there is one, and to the
    // sole track otherwise.
    int recordtrack = ntracks > 1 ? 1 : 0;
    std::vector<std::string> tracks((size_t)ntracks);
    std::vector<uint64_t> lasttick((size_t)ntracks, 0);
    /* ms -> ticks through the tempo events of the sequence itself */
    double segms = 0, segtick = 0, usec = 500000;
    for (const midievent &e : m->events) {
        double t = std::max(0.0, e.time);
        // At 500000 microseconds per quarter, 500 ms after the segment start is 500 * 1000 /
        // 500000 * 960 = 960 ticks.
        double tickf = segtick + (t - segms) * 1000.0 / usec * ppq;
        uint64_t tick = (uint64_t)std::llround(std::max(0.0, tickf));
        // A tempo event is itself placed by the old tempo, since its tick is computed above, and
        // rules the events after it. Six bytes are FF, 51, the length and three bytes of tempo.
        if (meta_type(e.bytes) == 0x51 && e.bytes.size() >= 6) {
            const unsigned char *d = e.bytes.data() + 3;
            uint32_t us = (uint32_t)d[0] << 16 | (uint32_t)d[1] << 8 | d[2];
            if (us) {
                // Keeps the unrounded tick, so rounding errors do not add up from one tempo change
                // to the next.
                segtick = tickf;
                segms = t;
                usec = us;
            }
        }
        int tr = flag && e.track >= 0 && e.track < ntracks ? e.track : recordtrack;
        if (!flag)
            tr = 0;
        std::string enc;
        if (!encode_event(e.bytes, enc))
            continue;
        // Deltas are counted per track, from the last event written to that same track; skipped
        // events do not move lasttick.
        uint64_t delta = tick >= lasttick[(size_t)tr] ? tick - lasttick[(size_t)tr] : 0;
        // A gap beyond 0x0FFFFFFF does not fit the four bytes a delta may take in a file, so the
        // whole write fails.
        if (delta > 0x0FFFFFFF)
            return -1;
        put_vlq(tracks[(size_t)tr], (uint32_t)delta);
        tracks[(size_t)tr] += enc;
        lasttick[(size_t)tr] = std::max(lasttick[(size_t)tr], tick);
    }
    file.assign("MThd", 4);
    put_be(file, 6, 4);
    put_be(file, flag ? 1 : 0, 2);
    put_be(file, (uint32_t)ntracks, 2);
    put_be(file, ppq, 2);
    for (auto &t : tracks) {
        // A zero delta and the end-of-track meta event. encode_event drops stored ones, so each
        // track gets exactly this one. The explicit length is needed because the literal contains
        // zero bytes.
        t.append("\x00\xFF\x2F\x00", 4);
        file.append("MTrk", 4);
        put_be(file, (uint32_t)t.size(), 4);
        file += t;
    }
    return 0;
}

/* ---- messages ---- */

void m_includemeta(_jmidifile *x, long flag) { jmidifile_includemeta(x, flag); }
long m_read(_jmidifile *x, const char *name, short path) { return jmidifile_read(x, name, path); }
long m_write(_jmidifile *x, const char *name, short path, long flag) { return jmidifile_write(x, name, path, flag); }
long m_getfirsttempoevent(_jmidifile *x, double *bpm) { return jmidifile_getfirsttempoevent(x, bpm); }
long m_getnumevents(_jmidifile *x) { return jmidifile_getnumevents(x); }
long m_getevent(_jmidifile *x, long index, t_jmidievent *e) { return jmidifile_getevent(x, index, e); }
void m_addbyte(_jmidifile *x, const t_jmidibyte *b) { jmidifile_addbyte(x, b); }
void m_clear(_jmidifile *x) { jmidifile_clear(x); }
// The message forms of these three calls take the number by address; a null address answers -1.
long m_setinitialdelay(_jmidifile *x, double *ms) { return ms ? jmidifile_setinitialdelay(x, *ms) : -1; }
long m_delayevents(_jmidifile *x, double *ms) { return ms ? jmidifile_delayevents(x, *ms) : -1; }
long m_scaleevents(_jmidifile *x, double *f) { return f ? jmidifile_scaleevents(x, *f) : -1; }

} // namespace

extern "C" void jmidifile_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("jmidifile", (method)jmidifile_construct, (method)jmidifile_destroy,
                                (long)sizeof(_jmidifile), nullptr, 0, 0);
        if (!c)
            return;
        struct { method fn; const char *name; } ms[] = {
            {(method)m_includemeta, "includemeta"}, {(method)m_read, "read"},
            {(method)m_write, "write"}, {(method)m_getfirsttempoevent, "getfirsttempoevent"},
            {(method)m_getnumevents, "getnumevents"}, {(method)m_getevent, "getevent"},
            {(method)m_addbyte, "addbyte"}, {(method)m_clear, "clear"},
            {(method)m_setinitialdelay, "setinitialdelay"}, {(method)m_delayevents, "delayevents"},
            {(method)m_scaleevents, "scaleevents"}};
        for (auto &e : ms)
            class_addmethod(c, e.fn, e.name, ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        // Assigned last, after the methods are added and the class registered. If class_new fails
        // it stays null and construction answers null.
        g_class = c;
    });
}

extern "C" t_jmidifile *jmidifile_new(void)
{
    return (t_jmidifile *)jmidifile_construct();
}

extern "C" void jmidifile_includemeta(t_jmidifile *x, long flag)
{
    if (x && x->m)
        x->m->includemeta = flag != 0;
}

extern "C" long jmidifile_readbytes(t_jmidifile *x, const unsigned char *data, long size)
{
    if (!x || !x->m)
        return -1;
    return read_smf(x->m, data, size);
}

extern "C" long jmidifile_read(t_jmidifile *x, const char *name, short path)
{
    if (!x || !x->m || !name)
        return -1;
    t_handle h = nullptr;
    long size = 0;
    if (readtohandle(name, path, &h, &size) != 0)
        return -1;
    // read_smf copies the bytes it keeps, so the handle can be freed whatever the result.
    long r = read_smf(x->m, (const unsigned char *)*h, size);
    sysmem_freehandle(h);
    return r;
}

extern "C" long jmidifile_writebytes(t_jmidifile *x, long flag, t_handle out, long *size)
{
    if (size)
        *size = 0;
    if (!x || !x->m || !out)
        return -1;
    std::string file;
    try {
        // The file is complete before out is resized, so an encoding failure leaves the caller's
        // handle untouched.
        if (write_smf(x->m, flag, file) != 0)
            return -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (sysmem_resizehandle(out, (long)file.size()) != 0)
        return -1;
    std::memcpy(*out, file.data(), file.size());
    if (size)
        *size = (long)file.size();
    return 0;
}

extern "C" long jmidifile_write(t_jmidifile *x, const char *name, short path, long flag)
{
    if (!x || !x->m || !name)
        return -1;
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    long err = h ? jmidifile_writebytes(x, flag, h, &size) : -1;
    if (!err)
        err = path_writefile_safely(name, path, *h, size);
    if (h)
        sysmem_freehandle(h);
    // The detailed code is left for the last-file-error query, as the caller sees only -1.
    if (err)
        vek_setlastfileerror(err);
    return err ? -1 : 0;
}

extern "C" long jmidifile_getfirsttempoevent(t_jmidifile *x, double *bpm)
{
    bool has = x && x->m && x->m->hastempo;
    // Without a tempo *bpm is set to 0, so it never keeps a stale value.
    if (bpm)
        *bpm = has ? x->m->firstbpm : 0;
    return has ? 0 : -1;
}

extern "C" long jmidifile_getnumevents(t_jmidifile *x)
{
    return x && x->m ? (long)x->m->events.size() : 0;
}

extern "C" long jmidifile_getevent(t_jmidifile *x, long index, t_jmidievent *event)
{
    if (!x || !x->m || !event || index < 0 || index >= (long)x->m->events.size())
        return -1;
    const midievent &e = x->m->events[(size_t)index];
    event->time = e.time;
    event->count = (long)e.bytes.size();
    // Borrowed from the store, not copied: clearing the sequence or reading another file frees
    // these bytes.
    event->bytes = e.bytes.data();
    return 0;
}

/* Status bytes start events (running status for channel messages), data
 * bytes complete them, 240 ... 247 collects a system-exclusive message and
 * real-time bytes are events of their own wherever they fall. */
extern "C" void jmidifile_addbyte(t_jmidifile *x, const t_jmidibyte *in)
{
    if (!x || !x->m || !in)
        return;
    store *m = x->m;
    int b = (int)(in->byte & 0xFF);
    double t = in->time;
    try {
        // Handled before anything else and without touching status or pending, so a clock byte may
        // fall inside a message. If it lands in a system-exclusive one, that message is added
        // later but sorts by its earlier start time.
        if (b >= 0xF8) {
            add_event(m, t, -1, {(unsigned char)b});
            return;
        }
        if (b == 0xF7) {
            if (!m->insysex) {
                cpost("jmidifile_addbytes: end sysex without start");
                return;
            }
            m->pending.push_back(0xF7);
            add_event(m, m->sysextime, -1, std::move(m->pending));
            // A moved-from vector has unspecified contents, so it is emptied explicitly before
            // reuse.
            m->pending.clear();
            m->insysex = false;
            return;
        }
        if (b & 0x80) {
            if (m->insysex) { /* a status byte ends an unfinished system-exclusive message */
                add_event(m, m->sysextime, -1, std::move(m->pending));
                m->insysex = false;
            }
            // A new status discards an incomplete channel or system common message.
            m->pending.clear();
            if (b == 0xF0) {
                m->insysex = true;
                m->sysextime = t;
                m->pending.push_back(0xF0);
                m->status = 0;
                return;
            }
            int n = data_count(b);
            if (n < 0) {
                cpost("unknown status byte %d\n", b);
                m->status = 0;
                return;
            }
            if (n == 0) {
                add_event(m, t, -1, {(unsigned char)b});
                m->status = 0;
                return;
            }
            m->status = b;
            m->need = n;
            m->pending.push_back((unsigned char)b);
            return;
        }
        // Tested before status, which is 0 while a system-exclusive message is being collected.
        if (m->insysex) {
            m->pending.push_back((unsigned char)b);
            return;
        }
        if (!m->status) {
            cpost("jmidifile_addbytes: status byte should be first");
            return;
        }
        // Running status: the bytes 90 3C 40 3E 40 give two events, 90 3C 40 and 90 3E 40, the
        // second getting its status byte here.
        if (m->pending.empty())
            m->pending.push_back((unsigned char)m->status);
        m->pending.push_back((unsigned char)b);
        // need excludes the status byte, hence the extra one. The event takes the time of its last
        // byte, unlike a system-exclusive message.
        if ((int)m->pending.size() == m->need + 1) {
            add_event(m, t, -1, std::move(m->pending));
            m->pending.clear();
            if (m->status >= 0xF0) /* system common messages have no running status */
                m->status = 0;
        }
    } catch (const std::bad_alloc &) {
        // Out of memory drops the partial message; events already stored remain.
        m->pending.clear();
        m->insysex = false;
    }
}

extern "C" void jmidifile_clear(t_jmidifile *x)
{
    if (!x || !x->m)
        return;
    x->m->events.clear();
    // A half-assembled message goes too, and with status at 0 the next data byte is refused until
    // a status byte arrives.
    x->m->pending.clear();
    x->m->insysex = false;
    x->m->status = 0;
}

// Adding one amount to all times keeps the order, so no sort is needed.
static void shift_all(store *m, double delta)
{
    for (auto &e : m->events)
        e.time += delta;
}

extern "C" long jmidifile_setinitialdelay(t_jmidifile *x, double ms)
{
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!x || !x->m || !(ms >= 0) || x->m->events.empty())
        return -1;
    // Moves the sequence so its first event falls at ms, in either direction: with the first at
    // 250, asking for 100 shifts everything by -150.
    shift_all(x->m, ms - x->m->events.front().time);
    return 0;
}

extern "C" long jmidifile_delayevents(t_jmidifile *x, double ms)
{
    // A negative delay is allowed as long as the first event does not pass below 0: with it at
    // 100, -100 is accepted and -101 refused. A delay of zero answers -1.
    if (!x || !x->m || ms == 0 || std::isnan(ms) || x->m->events.empty() || x->m->events.front().time + ms < 0)
        return -1;
    shift_all(x->m, ms);
    return 0;
}

/* A negative or undefined factor would break the time order and is refused. */
extern "C" long jmidifile_scaleevents(t_jmidifile *x, double factor)
{
    // Infinity is refused as well, because an event at time 0 would become NaN. Zero is allowed
    // and puts all events at time 0 in their existing order.
    if (!x || !x->m || !(factor >= 0) || std::isinf(factor))
        return -1;
    for (auto &e : x->m->events)
        e.time *= factor;
    return 0;
}
