/* File handles: disk files over descriptors, files over memory handles or
 * plain pointers, and windows onto part of either; whole-file and text
 * reads with line-end conversion; the buffered byte reader "toolfile".
 *
 * Invariant: a memory file's bytes are (*memory)[winstart .. winstart +
 * winsize) and 0 <= mempos <= winsize; a windowed disk file keeps its
 * absolute position inside [winstart, winstart + winsize]. Every read and
 * write is clipped to those bounds, so no position reaches outside them.
 */
#include "kernel/sysfile.h"
#include "kernel/charset.h"
#include "kernel/class.h"
#include "kernel/files/path.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One value shared by the whole process and atomic, so threads may set and read it without a lock.
// A successful open or read here does not reset it, so it may describe an earlier call.
std::atomic<long> g_lastfileerror{0};

inline bool is_memory(const _filestruct *f)
{
    return f->memory != nullptr;
}

inline bool is_window(const _filestruct *f)
{
    return (f->flags & SYSFILE_SUBFILE) != 0;
}

// A pointer file aims memory at the memptr inside its own struct, and that address is the test. A
// _filestruct must therefore not be copied by value: the copy's memory would still point into the
// old struct and fail this test.
inline bool is_pointerfile(const _filestruct *f)
{
    return f->memory == &((_filestruct *)f)->memptr;
}

// Storing the descriptor plus one lets a cleared struct mean "no descriptor": descriptor 0 is kept
// as fork 1.
inline int fd_of(const _filestruct *f)
{
    return (int)f->fork - 1;
}

long long clampll(long long v, long long lo, long long hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

/* Bytes the memory can hold from winstart on. */
long long memory_room(const _filestruct *f)
{
    long long cap = is_pointerfile(f) ? f->memcap : sysmem_handlesize(f->memory);
    return cap - f->winstart;
}

// Makes the handle hold at least need bytes counted from winstart. A false return leaves winsize
// and mempos as they were, so the write can be refused whole.
bool grow_memory(_filestruct *f, long long need)
{
    if (memory_room(f) >= need)
        return true;
    long long want = f->winstart + need;
    // Doubling keeps many small appends from resizing each time: a full 100-byte handle asked for
    // 101 bytes goes to 200. winsize, not the handle size, then tells how many bytes are real.
    if (f->flags & SYSFILE_SHRINKONCLOSE) /* trimmed on close, so room may run ahead */
        want = std::max(want, (long long)sysmem_handlesize(f->memory) * 2);
    if (want > 0x7fffffffffffLL)
        return false;
    return sysmem_resizehandle(f->memory, (long)want) == 0;
}

// Cleared memory gives a position of 0, no owner and no flags. Callers fill in either fork or
// memory, and that choice decides which path later calls take.
_filestruct *newfile()
{
    _filestruct *f = (_filestruct *)sysmem_newptrclear(sizeof(_filestruct));
    if (f)
        f->winsize = -1;
    return f;
}

// Shared by reads and writes: a non-null rbuf selects reading, otherwise wbuf is written. On
// return count holds the bytes really moved, also after an error, and pos has advanced by the same
// number.
t_vek_err disk_io(_filestruct *f, long *count, void *rbuf, const void *wbuf)
{
    long long want = *count;
    *count = 0;
    bool clipped = false;
    if (is_window(f)) {
        // Bytes left before the window's end. A window at 100 of size 50 with pos 140 leaves 10,
        // so a request for 30 moves 10 and reports SYSFILE_ERR_EOF.
        long long left = f->winstart + f->winsize - f->pos;
        if (left < want) {
            want = std::max(0LL, left);
            clipped = true;
        }
    }
    long long done = 0;
    // One system call may move fewer bytes than asked, so the loop goes on from done until the
    // request is met, the file ends or an error comes.
    while (done < want) {
        // pread and pwrite take an explicit offset and leave the descriptor's own offset alone, so
        // f->pos is the sole position. They need a seekable descriptor; a pipe fails here.
        ssize_t r = rbuf ? pread(fd_of(f), (char *)rbuf + done, (size_t)(want - done), (off_t)(f->pos + done))
                         : pwrite(fd_of(f), (const char *)wbuf + done, (size_t)(want - done), (off_t)(f->pos + done));
        // A signal interrupted the call before any byte moved, so the same range is tried again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            f->pos += done;
            *count = (long)done;
            return VEK_ERR_GENERIC;
        }
        if (r == 0) {
            clipped = true;
            break;
        }
        done += r;
    }
    f->pos += done;
    *count = (long)done;
    return clipped ? SYSFILE_ERR_EOF : 0;
}

/* Line ends of `in` as the flags ask: 1 and 8 give LF, 2 CR, 4 CR LF; 0 keeps them. */
void convert_lineends(const char *in, long long n, long flags, std::string &out)
{
    const char *eol = nullptr;
    // The first matching flag wins, so TEXT_LB_NATIVE together with TEXT_LB_MAC gives LF.
    if (flags & TEXT_LB_NATIVE)
        eol = "\n";
    else if (flags & TEXT_LB_MAC)
        eol = "\r";
    else if (flags & TEXT_LB_PC)
        eol = "\r\n";
    else if (flags & TEXT_LB_UNIX)
        eol = "\n";
    if (!eol) {
        out.assign(in, (size_t)n);
        return;
    }
    out.clear();
    // A guess at the growth when one-byte line ends become CR LF; the string still grows by itself
    // if there are more.
    out.reserve((size_t)n + (size_t)n / 32);
    for (long long i = 0; i < n; i++) {
        char c = in[i];
        // CR LF counts as one line end, so the LF is skipped. With TEXT_LB_PC, "a\r\nb\rc" becomes
        // "a\r\nb\r\nc", and a pair already there is not doubled.
        if (c == '\r') {
            if (i + 1 < n && in[i + 1] == '\n')
                i++;
            out += eol;
        } else if (c == '\n') {
            out += eol;
        } else {
            out += c;
        }
    }
}

// Resizes first and reads *h afterwards, since resizing may move the block. data must not point
// into the handle itself. With terminate the handle's size counts the extra zero byte.
bool set_handle(t_handle h, const char *data, size_t n, bool terminate)
{
    if (sysmem_resizehandle(h, (long)(n + (terminate ? 1 : 0))) != 0)
        return false;
    if (n)
        std::memcpy(*h, data, n);
    if (terminate)
        (*h)[n] = 0;
    return true;
}

/* Reads everything from the start into `out`, at most maxlen bytes when maxlen > 0. */
t_vek_err read_all(_filestruct *f, long long maxlen, std::string &out)
{
    long long size = 0;
    // The size is measured before reading. For a window it is the window's size, so the read stays
    // within it.
    t_vek_err err = sysfile_geteof_64(f, &size);
    if (err)
        return err;
    // The limit counts raw bytes, before line ends or encoding are converted, so the final text
    // can be longer than maxlen.
    if (maxlen > 0 && size > maxlen)
        size = maxlen;
    // The caller's position is given up: reading starts at the beginning and leaves the file after
    // the last byte read.
    if ((err = sysfile_setpos_64(f, SYSFILE_FROMSTART, 0)) != 0)
        return err;
    try {
        out.resize((size_t)size);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    long count = (long)size;
    err = size ? sysfile_read(f, &count, &out[0]) : 0;
    // Fewer bytes may arrive than were measured, for instance if the file shrank meanwhile. The
    // string is cut to what came, and stopping early is not treated as an error.
    out.resize((size_t)count);
    return err == SYSFILE_ERR_EOF ? 0 : err;
}

} // namespace

extern "C" long vek_lastfileerror(void)
{
    return g_lastfileerror.load();
}

extern "C" void vek_setlastfileerror(long err)
{
    g_lastfileerror.store(err);
}

// The position starts at 0 whatever the descriptor's own offset is. If this fails, the descriptor
// stays open and still belongs to the caller.
extern "C" t_vek_err sysfile_openfd(int fd, _filestruct **out)
{
    if (!out || fd < 0)
        return VEK_ERR_INVALID_PTR;
    _filestruct *f = newfile();
    if (!f)
        return VEK_ERR_OUT_OF_MEMORY;
    f->fork = (t_uint32)fd + 1;
    *out = f;
    return 0;
}

// The whole handle becomes the file's content. Unless flags hold SYSFILE_EXTERNAL_MEMORY without
// SYSFILE_OWNMEMORY, SYSFILE_RESOURCE_MEMORY or SYSFILE_KEEPMEMORY, sysfile_close frees the
// handle, so the caller must not use it after that.
extern "C" t_vek_err sysfile_openhandle(t_handle h, long flags, _filestruct **out)
{
    if (!h || !out)
        return VEK_ERR_INVALID_PTR;
    _filestruct *f = newfile();
    if (!f)
        return VEK_ERR_OUT_OF_MEMORY;
    // The window bit is masked out because sysfile_subfile sets it along with the bounds; left in,
    // it would stop a fresh memory file from growing.
    f->flags = (t_uint32)flags & ~(t_uint32)SYSFILE_SUBFILE;
    f->memory = h;
    f->winsize = sysmem_handlesize(h);
    *out = f;
    return 0;
}

// A null p is accepted with size 0 and gives an empty file. The bytes are not copied, so they must
// outlive the file.
extern "C" t_vek_err sysfile_openptrsize(const char *p, long size, long flags, _filestruct **out)
{
    if (!out || (!p && size > 0) || size < 0)
        return VEK_ERR_INVALID_PTR;
    _filestruct *f = newfile();
    if (!f)
        return VEK_ERR_OUT_OF_MEMORY;
    f->flags = (t_uint32)flags & ~(t_uint32)SYSFILE_SUBFILE;
    if (!(f->flags & SYSFILE_SYSMEM))
        f->flags |= SYSFILE_EXTERNAL_MEMORY; /* the caller's bytes are never freed here */
    f->memptr = (char *)p;
    f->memory = &f->memptr;
    f->winsize = f->memcap = size;
    *out = f;
    return 0;
}

// A short read still delivers its bytes: at position 8 of a 10-byte memory file, a request for 5
// sets count to 2 and returns SYSFILE_ERR_EOF. A request ending exactly at the end returns 0.
// Callers must look at count as well as the code.
extern "C" t_vek_err sysfile_read(_filestruct *f, long *count, void *buffer)
{
    if (!f || !count || (!buffer && *count > 0))
        return VEK_ERR_INVALID_PTR;
    if (*count < 0)
        *count = 0;
    if (!is_memory(f))
        return disk_io(f, count, buffer, nullptr);
    long long n = std::min<long long>(*count, f->winsize - f->mempos);
    n = std::max(0LL, n);
    if (n)
        std::memcpy(buffer, *f->memory + f->winstart + f->mempos, (size_t)n);
    f->mempos += n;
    bool short_read = n < *count;
    *count = (long)n;
    return short_read ? SYSFILE_ERR_EOF : 0;
}

extern "C" t_vek_err sysfile_write(_filestruct *f, long *count, const void *buffer)
{
    if (!f || !count || (!buffer && *count > 0))
        return VEK_ERR_INVALID_PTR;
    if (*count < 0)
        *count = 0;
    if (!is_memory(f))
        return disk_io(f, count, nullptr, buffer);
    if (is_pointerfile(f)) {
        *count = 0;
        return VEK_ERR_GENERIC; /* read-only */
    }
    // A window has a fixed size and takes just what fits. Other memory files grow first, and if
    // that fails nothing is written.
    long long want = *count, n = want;
    if (is_window(f))
        n = std::max(0LL, std::min(want, f->winsize - f->mempos));
    else if (!grow_memory(f, f->mempos + n)) {
        *count = 0;
        return VEK_ERR_OUT_OF_MEMORY;
    }
    // *f->memory is read after grow_memory, because the resize may have moved the block.
    if (n)
        std::memcpy(*f->memory + f->winstart + f->mempos, buffer, (size_t)n);
    f->mempos += n;
    // Overwriting in the middle keeps the size; writing past the end extends it. With size 10, 4
    // bytes written at position 8 give size 12.
    f->winsize = std::max(f->winsize, f->mempos);
    *count = (long)n;
    return n < want ? SYSFILE_ERR_EOF : 0;
}

extern "C" t_vek_err sysfile_read_possibly_unbuffered(_filestruct *f, long *count, void *buffer, long flags)
{
    (void)flags;
    return sysfile_read(f, count, buffer);
}

extern "C" t_vek_err sysfile_write_possibly_unbuffered(_filestruct *f, long *count, const void *buffer, long flags)
{
    (void)flags;
    return sysfile_write(f, count, buffer);
}

// Windows report positions relative to their start, matching what sysfile_setpos_64 takes, so a
// saved position can be handed back.
extern "C" t_vek_err sysfile_getpos_64(_filestruct *f, long long *pos)
{
    if (!f || !pos)
        return VEK_ERR_INVALID_PTR;
    if (is_memory(f))
        *pos = f->mempos;
    else
        *pos = f->pos - (is_window(f) ? f->winstart : 0);
    return 0;
}

extern "C" t_vek_err sysfile_getpos(_filestruct *f, long *pos)
{
    long long p = 0;
    t_vek_err err = sysfile_getpos_64(f, &p);
    if (!err)
        *pos = (long)p;
    return err;
}

// Plain disk files may be positioned past their end, and a negative result is an error. Memory
// files and windows clamp the target to 0..size instead, which keeps the file's position
// invariant.
extern "C" t_vek_err sysfile_setpos_64(_filestruct *f, long mode, long long offset)
{
    if (!f)
        return VEK_ERR_INVALID_PTR;
    if (mode == SYSFILE_ATMARK)
        return 0;
    if (!is_memory(f) && !is_window(f)) {
        long long base = 0;
        if (mode == SYSFILE_FROMLEOF) {
            struct stat st;
            if (fstat(fd_of(f), &st) != 0)
                return VEK_ERR_GENERIC;
            base = st.st_size;
        } else if (mode == SYSFILE_FROMMARK) {
            base = f->pos;
        }
        if (base + offset < 0)
            return VEK_ERR_GENERIC;
        f->pos = base + offset;
        return 0;
    }
    /* memory and windows: the same arithmetic relative to the window */
    long long start = is_memory(f) ? 0 : f->winstart;
    long long size = f->winsize;
    long long cur = is_memory(f) ? f->mempos : f->pos - f->winstart;
    long long next;
    switch (mode) {
    case SYSFILE_FROMSTART: next = clampll(offset, 0, size); break;
    // Only negative offsets move back from the end: for size 100, -30 gives 70, -150 gives 0 and
    // +5 stays at 100.
    case SYSFILE_FROMLEOF: next = size + (offset < 0 ? std::max(offset, -size) : 0); break;
    case SYSFILE_FROMMARK:
        if (cur >= size)
            return 0;
        next = clampll(cur + offset, 0, size);
        break;
    default: return 0;
    }
    if (is_memory(f))
        f->mempos = next;
    else
        f->pos = start + next;
    return 0;
}

extern "C" t_vek_err sysfile_setpos(_filestruct *f, long mode, long offset)
{
    return sysfile_setpos_64(f, mode, offset);
}

extern "C" t_vek_err sysfile_geteof_64(_filestruct *f, long long *size)
{
    if (!f || !size)
        return VEK_ERR_INVALID_PTR;
    *size = 0;
    if (is_memory(f) || is_window(f)) {
        *size = f->winsize;
        return 0;
    }
    struct stat st;
    if (fstat(fd_of(f), &st) != 0)
        return VEK_ERR_GENERIC;
    *size = st.st_size;
    return 0;
}

extern "C" t_vek_err sysfile_geteof(_filestruct *f, long *size)
{
    long long n = 0;
    t_vek_err err = sysfile_geteof_64(f, &n);
    if (size)
        *size = err ? 0 : (long)n;
    return err;
}

extern "C" t_vek_err sysfile_seteof(_filestruct *f, long long size)
{
    if (!f)
        return VEK_ERR_INVALID_PTR;
    if (size < 0)
        return VEK_ERR_GENERIC;
    if (!is_memory(f)) {
        while (ftruncate(fd_of(f), (off_t)size) != 0) {
            if (errno != EINTR)
                return VEK_ERR_GENERIC;
        }
        return 0;
    }
    // Unlike a write, this does not enlarge the memory: a size beyond the room already there is
    // refused.
    if (memory_room(f) < size)
        return VEK_ERR_GENERIC;
    f->winsize = size;
    // Shortening the file pulls a position beyond the new end back to it; otherwise the remaining
    // byte count in a read would turn negative.
    f->mempos = std::min(f->mempos, size);
    return 0;
}

// Frees the struct even when closing the descriptor fails, so f must not be used again whatever
// the result.
extern "C" t_vek_err sysfile_close(_filestruct *f)
{
    if (!f)
        return VEK_ERR_INVALID_PTR;
    t_vek_err err = 0;
    if (is_memory(f)) {
        // Memory belongs to the file by default. SYSFILE_EXTERNAL_MEMORY takes that away and
        // SYSFILE_OWNMEMORY gives it back.
        bool owned = !((f->flags & SYSFILE_EXTERNAL_MEMORY) && !(f->flags & SYSFILE_OWNMEMORY));
        if (!(f->flags & SYSFILE_KEEPMEMORY)) {
            if (is_pointerfile(f)) {
                if (owned && (f->flags & SYSFILE_SYSMEM))
                    sysmem_freeptr(f->memptr);
            } else if (owned && !(f->flags & SYSFILE_RESOURCE_MEMORY)) {
                sysmem_freehandle(f->memory);
            } else if (f->flags & SYSFILE_SHRINKONCLOSE) {
                // The handle outlives the file here, so the spare room left by the doubling in
                // grow_memory is cut to the real end.
                sysmem_resizehandle(f->memory, (long)(f->winstart + f->winsize));
            }
        } else if ((f->flags & SYSFILE_SHRINKONCLOSE) && !is_pointerfile(f)) {
            sysmem_resizehandle(f->memory, (long)(f->winstart + f->winsize));
        }
    } else if (f->fork && !(f->flags & (SYSFILE_DONTCLOSEFORK | SYSFILE_RESOURCE_FILE))) {
        // An interrupted close is neither repeated nor reported: on Linux the descriptor is
        // already released, and a second close could hit a number reused by another thread.
        if (close(fd_of(f)) != 0 && errno != EINTR)
            err = VEK_ERR_GENERIC;
    }
    // The owner is saved before the struct is freed and told afterwards, so its "fclose" method
    // must not touch the file.
    object *owner = f->owner;
    sysmem_freeptr(f);
    if (owner)
        object_method(owner, VEK_SYM("fclose"));
    return err;
}

extern "C" void sysfile_setobject(_filestruct *f, object *owner)
{
    if (f)
        f->owner = owner;
}

// *h is set on success alone; the new handle then belongs to the caller.
extern "C" t_vek_err sysfile_readtohandle(_filestruct *f, t_handle *h)
{
    if (!f || !h)
        return VEK_ERR_INVALID_PTR;
    std::string data;
    t_vek_err err = read_all(f, 0, data);
    if (err)
        return err;
    t_handle nh = sysmem_newhandle((long)data.size());
    if (!nh || (data.size() && !*nh)) {
        if (nh)
            sysmem_freehandle(nh);
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (!data.empty())
        std::memcpy(*nh, data.data(), data.size());
    *h = nh;
    return 0;
}

extern "C" t_vek_err sysfile_readtoptr(_filestruct *f, char **p)
{
    if (!f || !p)
        return VEK_ERR_INVALID_PTR;
    std::string data;
    t_vek_err err = read_all(f, 0, data);
    if (err)
        return err;
    char *block = (char *)sysmem_newptr((long)data.size() + 1);
    if (!block)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(block, data.data(), data.size());
    block[data.size()] = 0;
    *p = block;
    return 0;
}

// Copies from src's current position to dst's in pieces of up to 64 KB: a size of 100000 takes
// 65536 and then 34464 bytes. On an error, what was already written stays in dst.
extern "C" t_vek_err sysfile_spoolcopy(_filestruct *src, _filestruct *dst, long size)
{
    if (!src || !dst)
        return VEK_ERR_INVALID_PTR;
    char buf[65536];
    // -1 means no limit, so a counter that has run down to 0 stays distinct from "copy the rest".
    long long left = size > 0 ? size : -1;
    for (;;) {
        long want = (long)sizeof(buf);
        if (left >= 0 && left < want)
            want = (long)left;
        if (want == 0)
            break;
        long got = want;
        t_vek_err err = sysfile_read(src, &got, buf);
        if (err && err != SYSFILE_ERR_EOF)
            return err;
        if (got > 0) {
            long put = got;
            // A write cut short by a window's end comes back as SYSFILE_ERR_EOF and ends the copy
            // as an error, while the same code from the source is the normal finish.
            t_vek_err werr = sysfile_write(dst, &put, buf);
            if (werr)
                return werr;
        }
        if (left > 0)
            left -= got;
        if (err == SYSFILE_ERR_EOF || got == 0)
            break;
    }
    if (!is_window(dst)) { /* a shorter copy over an old file ends it there */
        long long pos = 0;
        sysfile_getpos_64(dst, &pos);
        return sysfile_seteof(dst, pos);
    }
    return 0;
}

// Narrows the file itself instead of making a second one, and there is no call here to widen it
// again. The position moves to the window's start.
extern "C" t_vek_err sysfile_subfile(_filestruct *f, long long offset, long long size)
{
    if (!f)
        return VEK_ERR_INVALID_PTR;
    if (offset < 0 || size < 0)
        return VEK_ERR_GENERIC;
    if (is_memory(f)) {
        offset = std::min(offset, f->winsize);
        // Memory windows nest inside the current bounds: in a window at 100 of size 50, offset 10
        // and size 100 give start 110 and size 40.
        size = std::min(size, f->winsize - offset);
        f->winstart += offset;
        f->winsize = size;
        f->mempos = 0;
    } else {
        f->winstart = (is_window(f) ? f->winstart : 0) + offset;
        f->winsize = size;
        f->pos = f->winstart;
    }
    f->flags |= SYSFILE_SUBFILE;
    return 0;
}

extern "C" t_vek_err sysfile_lineendings_convert(t_handle h, long flags)
{
    if (!h)
        return VEK_ERR_INVALID_PTR;
    // The result is built in a separate string because it can be longer than the input, as when LF
    // becomes CR LF.
    std::string out;
    try {
        convert_lineends(*h, sysmem_handlesize(h), flags, out);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    return set_handle(h, out.data(), out.size(), false) ? 0 : VEK_ERR_OUT_OF_MEMORY;
}

extern "C" t_vek_err sysfile_readtextfile_low(_filestruct *f, t_handle h, long maxlen, long flags)
{
    if (!f || !h)
        return VEK_ERR_INVALID_PTR;
    std::string raw, text;
    t_vek_err err = read_all(f, maxlen, raw);
    if (err)
        return err;
    try {
        convert_lineends(raw.data(), (long long)raw.size(), flags, text);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    return set_handle(h, text.data(), text.size(), false) ? 0 : VEK_ERR_OUT_OF_MEMORY;
}

/* Text in UTF-8: a UTF-8 byte-order mark is dropped, other encodings are
 * converted, binary data is refused. Plain ASCII needs no look. */
extern "C" t_vek_err sysfile_readtextfile(_filestruct *f, t_handle h, long maxlen, long flags)
{
    if (sysfile_readtextfile_low(f, h, maxlen, flags) != 0)
        return VEK_ERR_GENERIC;
    long n = sysmem_handlesize(h);
    if (!(flags & TEXT_AS_READ) && n > 0) {
        const unsigned char *t = (const unsigned char *)*h;
        bool ascii = true;
        // A zero byte also ends the scan as non-ASCII, so text containing one goes to the encoding
        // check.
        for (long i = 0; i < n && ascii; i++)
            ascii = t[i] && t[i] < 0x80;
        if (!ascii) {
            long kind = 0;
            symbol *enc = charset_whichencoding(*h, n, &kind);
            const char *name = enc ? enc->name : "binary";
            if (!std::strcmp(name, "binary"))
                return VEK_ERR_GENERIC;
            if (!std::strcmp(name, "utf-8")) {
                if (n >= 3 && !std::memcmp(*h, "\xEF\xBB\xBF", 3)) {
                    std::memmove(*h, *h + 3, (size_t)n - 3);
                    sysmem_resizehandle(h, n - 3);
                }
            } else {
                // The converter object lives for this one conversion. Its output is a separate
                // block, which is why the object can be freed before the result is used.
                void *conv = object_new(VEK_SYM("nobox"), VEK_SYM("charset_converter"), enc, VEK_SYM("utf-8"));
                typedef t_vek_err (*convertfn)(void *, const char *, long, char **, long *);
                convertfn fn = conv ? (convertfn)zgetfn(conv, VEK_SYM("convert")) : nullptr;
                char *out = nullptr;
                long outlen = 0;
                t_vek_err err = fn ? fn(conv, *h, n, &out, &outlen) : (t_vek_err)VEK_ERR_GENERIC;
                if (conv)
                    object_free(conv);
                if (err || !out) {
                    sysmem_freeptr(out);
                    return VEK_ERR_GENERIC;
                }
                // body steps over the byte-order mark while out keeps the block's start, which is
                // the address to free.
                const char *body = out;
                if (outlen >= 3 && !std::memcmp(out, "\xEF\xBB\xBF", 3)) {
                    body += 3;
                    outlen -= 3;
                }
                bool ok = set_handle(h, body, (size_t)outlen, false);
                sysmem_freeptr(out);
                if (!ok)
                    return VEK_ERR_GENERIC;
            }
        }
    }
    // Done last, so neither the encoding check nor the conversion sees the added byte. The
    // handle's size counts it: 5 bytes of text leave a handle of 6.
    if (flags & (TEXT_NULL_TERMINATE | TEXT_NULL_TERMINATE_OLD)) {
        n = sysmem_handlesize(h);
        if (sysmem_resizehandle(h, n + 1) != 0)
            return VEK_ERR_GENERIC;
        (*h)[n] = 0;
    }
    return 0;
}

extern "C" t_vek_err sysfile_writetextfile(_filestruct *f, t_handle h, long flags)
{
    if (!f || !h)
        return VEK_ERR_INVALID_PTR;
    long n = sysmem_handlesize(h);
    // Drops one trailing zero byte, such as sysfile_readtextfile adds on request, so the
    // terminator does not land in the file.
    if (n > 0 && (*h)[n - 1] == 0)
        n--;
    std::string out;
    try {
        convert_lineends(*h, n, flags, out);
    } catch (const std::bad_alloc &) {
        return VEK_ERR_OUT_OF_MEMORY;
    }
    long count = (long)out.size();
    // Writes at the current position and does not shorten the file; a longer old content keeps its
    // tail unless the caller also sets the end.
    t_vek_err err = sysfile_write(f, &count, out.data());
    if (!err && count != (long)out.size())
        err = VEK_ERR_GENERIC;
    return err;
}

extern "C" long readtohandle(const char *name, short path, t_handle *h, long *size)
{
    if (size)
        *size = 0;
    if (!name || !h)
        return VEK_ERR_INVALID_PTR;
    _filestruct *f = nullptr;
    long err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    // An open that reports success but gives no file counts as a failure too.
    if (!err && !f)
        err = VEK_ERR_GENERIC;
    if (!err) {
        err = sysfile_readtohandle(f, h);
        sysfile_close(f);
    }
    if (err) {
        vek_setlastfileerror(err);
        return err;
    }
    if (size)
        *size = sysmem_handlesize(*h);
    return 0;
}

/* ---- toolfile: byte reads through a 4 KB buffer ---- */

namespace {

// The object header comes first so that a toolfile pointer can serve as an object pointer.
// tf_buf[tf_i .. tf_n) are the bytes read but not yet handed out.
struct toolfile {
    object ob;
    _filestruct *tf_file;
    long tf_n, tf_i;
    unsigned char tf_buf[4096];
};

vekclass *g_toolfile_class;

// The toolfile owns its file, so freeing the object closes it.
void toolfile_free(toolfile *x)
{
    if (x->tf_file)
        sysfile_close(x->tf_file);
    x->tf_file = nullptr;
}

} // namespace

extern "C" void toolfile_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("toolfile", nullptr, (method)toolfile_free, (long)sizeof(toolfile), nullptr, 0, 0);
        if (!c)
            return;
        class_register(VEK_SYM("nobox"), c);
        g_toolfile_class = c;
    });
}

extern "C" void *toolfile_new(const char *name, short path, long flags)
{
    (void)flags;
    toolfile_initclass();
    // The class pointer stays null if class_new failed, hence the test after the class setup.
    if (!g_toolfile_class || !name)
        return nullptr;
    _filestruct *f = nullptr;
    long err = path_opensysfile(name, path, &f, PATH_READ_PERM);
    if (err || !f) {
        vek_setlastfileerror(err ? err : (long)VEK_ERR_GENERIC);
        return nullptr;
    }
    toolfile *x = (toolfile *)object_alloc(g_toolfile_class);
    if (!x) {
        // Without an object nobody would own the open file, so it is closed here.
        sysfile_close(f);
        return nullptr;
    }
    x->tf_file = f;
    return x;
}

// Gives the next byte as 0..255, so a 0xFF byte reads as 255 and stays distinct from -1, which
// stands for the end, an error or a missing file.
extern "C" long toolfile_getc(void *t)
{
    toolfile *x = (toolfile *)t;
    if (!x || !x->tf_file)
        return -1;
    if (x->tf_i >= x->tf_n) {
        long count = (long)sizeof(x->tf_buf);
        t_vek_err err = sysfile_read(x->tf_file, &count, x->tf_buf);
        // A short last block comes with SYSFILE_ERR_EOF and is still served. A 5000-byte file
        // fills 4096 bytes, then 904, and the third read brings none and returns -1.
        if ((err && err != SYSFILE_ERR_EOF) || count <= 0)
            return -1;
        x->tf_n = count;
        x->tf_i = 0;
    }
    return x->tf_buf[x->tf_i++];
}

extern "C" long textpreferences_default(short path)
{
    (void)path;
    bug("textpreferences_default: no longer supported");
    return -1;
}
