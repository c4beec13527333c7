/* The collective file format: the one-pass writer and the directory reader.
 *
 * The writer appends each entry's bytes at the end of the data, so the
 * directory (built in memory, then written after the last entry) can name
 * every offset. A named collective is written to a temporary file beside
 * its target and renamed over it only when complete, so a failed write
 * leaves the old file whole. The reader trusts nothing: every chunk must
 * lie inside its parent (or the file), hold at least its 8 header bytes,
 * and every string must end with a NUL inside its chunk; anything else
 * refuses the whole file. */
#include "kernel/files/collective_internal.h"
#include "kernel/files/files_internal.h"

#include <cstring>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tags are compared and stored as 32-bit values, most significant byte first, so a tag reads as
// its four letters in the file. kRsrc serves twice: as an entry type, and as the tag of the field
// that holds the resource type.
constexpr t_fourcc kMagic = VEK_FOURCC('v', 'k', '@', 'c');
constexpr t_fourcc kDlst = VEK_FOURCC('d', 'l', 's', 't');
constexpr t_fourcc kDire = VEK_FOURCC('d', 'i', 'r', 'e');
constexpr t_fourcc kRsrc = VEK_FOURCC('r', 's', 'r', 'c');
// The largest value the 32-bit 'of32' and 'sz32' fields can hold. The end of the data may reach it
// but not pass it, so the directory offset also fits in 32 bits.
constexpr long long kMaxOffset = 0xFFFFFFFFLL;

/* ---- writing ---- */

void put32(std::string &out, t_uint32 v)
{
    // Shifting out each byte makes the result big-endian whatever the byte order of the host:
    // 0x01020304 is stored as 01 02 03 04.
    char b[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    out.append(b, 4);
}

/* A chunk: tag, size counting its 8 header bytes, body. */
void xpcoll_writechunk(std::string &out, t_fourcc tag, const std::string &body)
{
    put32(out, tag);
    // The size counts the tag and the size field too, so an empty body gives 8, the smallest size
    // the reader accepts. A 4-byte value gives 12.
    put32(out, (t_uint32)(body.size() + 8));
    out += body;
}

void xpcoll_writedirchunk(std::string &out, t_fourcc tag, t_uint32 value)
{
    std::string body;
    put32(body, value);
    xpcoll_writechunk(out, tag, body);
}

/* Text, a NUL and zero padding to the next multiple of 4. */
void xpcoll_writechunkstring(std::string &out, t_fourcc tag, const char *text)
{
    // Text longer than XPCOLL_NAME_MAX bytes is cut here, which keeps the stored text within the
    // reader's 512-byte buffer.
    std::string body(text, std::min(std::strlen(text), (size_t)XPCOLL_NAME_MAX));
    body.push_back(0);
    // The outer modulo avoids adding 4 bytes when the body is already aligned. "abc" with its NUL
    // is 4 bytes and gets no padding; "abcd" is 5 and gets 3, making an 8-byte body in a 16-byte
    // chunk.
    body.append((4 - body.size() % 4) % 4, '\0');
    xpcoll_writechunk(out, tag, body);
}

bool has_text(symbol *s) { return s && s->name[0]; }

// Builds the whole 'dire' body before wrapping it, because the chunk size comes ahead of the body.
// Optional fields are left out when empty or zero, so a reader must take a missing field as the
// entry's initial value. A new field needs a matching case in read_field, which skips tags it does
// not know.
void xpcoll_writedirentry(std::string &out, const t_xpcentry *e)
{
    std::string body;
    xpcoll_writedirchunk(body, VEK_FOURCC('t', 'y', 'p', 'e'), e->type);
    if (has_text(e->filename))
        xpcoll_writechunkstring(body, VEK_FOURCC('f', 'n', 'a', 'm'), e->filename->name);
    xpcoll_writedirchunk(body, VEK_FOURCC('s', 'z', '3', '2'), e->size);
    xpcoll_writedirchunk(body, VEK_FOURCC('o', 'f', '3', '2'), e->offset);
    xpcoll_writedirchunk(body, VEK_FOURCC('v', 'e', 'r', 's'), (t_uint32)e->version);
    if (e->type == kRsrc) {
        xpcoll_writedirchunk(body, kRsrc, e->rsrctype);
        // The cast through unsigned short stops sign extension: id -1 is stored as 0x0000FFFF, and
        // read_field masks the low 16 bits to get -1 back.
        xpcoll_writedirchunk(body, VEK_FOURCC('r', 's', 'i', 'd'), (t_uint32)(unsigned short)e->rsrcid);
        if (has_text(e->rsrcname))
            xpcoll_writechunkstring(body, VEK_FOURCC('r', 'n', 'a', 'm'), e->rsrcname->name);
    }
    if (has_text(e->author))
        xpcoll_writechunkstring(body, VEK_FOURCC('a', 'u', 't', 'h'), e->author->name);
    if (e->creator)
        xpcoll_writedirchunk(body, VEK_FOURCC('c', 'r', 'e', 'a'), e->creator);
    if (e->creatorvers)
        xpcoll_writedirchunk(body, VEK_FOURCC('c', 'v', 'r', 's'), (t_uint32)e->creatorvers);
    if (e->compression)
        xpcoll_writedirchunk(body, VEK_FOURCC('c', 'o', 'm', 'p'), (t_uint32)e->compression);
    if (has_text(e->transform))
        xpcoll_writechunkstring(body, VEK_FOURCC('d', 'c', 'p', 't'), e->transform->name);
    xpcoll_writedirchunk(body, VEK_FOURCC('f', 'l', 'a', 'g'), (t_uint32)e->flags);
    xpcoll_writedirchunk(body, VEK_FOURCC('m', 'd', 'a', 't'), e->moddate);
    xpcoll_writechunk(out, kDire, body);
}

// These 16 bytes are a chunk like the others: tag, size 16, then an 8-byte body with the high half
// of the offset first. It is written twice, with offset 0 when writing begins and with the real
// offset once the data has ended.
std::string header_bytes(t_uint64 diroffset)
{
    std::string out;
    put32(out, kMagic);
    put32(out, 16);
    put32(out, (t_uint32)(diroffset >> 32));
    put32(out, (t_uint32)diroffset);
    return out;
}

// A short write counts as failure even when the call itself reports success, since the directory
// would otherwise name bytes that were not stored.
bool write_at(_filestruct *f, long long pos, const char *data, long size)
{
    if (sysfile_setpos_64(f, SYSFILE_FROMSTART, pos) != 0)
        return false;
    long n = size;
    return sysfile_write(f, &n, data) == 0 && n == size;
}

const char *collname(t_xpcoll *x) { return x->name ? x->name->name : ""; }

/* Room for size more bytes within the 32-bit offsets. */
bool room_for(t_xpcoll *x, long long size)
{
    // The sum is made in 64 bits, so it cannot wrap. With writeend at 0xFFFFFFF0, 15 more bytes
    // fit and 16 do not.
    if (x->writeend + size <= kMaxOffset)
        return true;
    error("%s: a collective cannot hold more than 4 GiB", collname(x));
    // The failure sticks: later additions are refused and xpcoll_endwrite answers -1, even if a
    // smaller entry would still have fitted.
    x->writefailed = 1;
    return false;
}

// Records bytes that are already in the file, so call it only after the write has succeeded and
// room_for has agreed to the size. The offset is taken before writeend moves: a first entry of 100
// bytes gets offset 16, and the next one gets 116.
t_xpcentry *add_entry(t_xpcoll *x, const char *name, t_fourcc type, t_fourcc rsrctype, short rsrcid, long flags,
                      t_uint32 moddate, t_uint32 size)
{
    t_xpcentry *e = xpcentry_new(x);
    xpcentry_setname(e, name ? name : "");
    e->type = type;
    e->rsrctype = rsrctype;
    e->rsrcid = rsrcid;
    e->flags = flags | (rsrctype ? XPCENTRY_FLAG_RESOURCE : 0);
    e->moddate = moddate;
    e->offset = (t_uint32)x->writeend;
    e->size = size;
    x->writeend += size;
    x->entries->push_back(e);
    return e;
}

// The gate for adding entries. Volume 0 with a file attached marks a collective being written, so
// one opened for reading under a volume id is refused, as is one that has failed or has ended.
bool writing(t_xpcoll *x) { return x && object_valid((object *)x) && x->file && x->vol == 0 && !x->writefailed; }

/* The bytes of an entry, written at the end of the data. */
t_xpcentry *add_bytes(t_xpcoll *x, const char *data, long size, const char *name, t_fourcc type, t_fourcc rsrctype,
                      short rsrcid, long flags, t_uint32 moddate)
{
    std::string transformed;
    const std::string &tname = xpcoll_transformname(type);
    if (!tname.empty()) {
        // The transform runs before anything touches the file. If it fails, writeend and the entry
        // list are unchanged, writefailed stays clear and further entries can be added; the null
        // result is the caller's only sign.
        if (!xpcoll_applytransform(tname.c_str(), true, data, size, transformed))
            return nullptr;
        data = transformed.data();
        // From here on size is the transformed length. It is what the limit check, the write and
        // the directory's 'sz32' use; the original length is not recorded.
        size = (long)transformed.size();
    }
    if (!room_for(x, size))
        return nullptr;
    if (!write_at(x->file, x->writeend, data, size)) {
        error("%s: error writing entry %s", collname(x), name ? name : "");
        x->writefailed = 1;
        return nullptr;
    }
    t_xpcentry *e = add_entry(x, name, type, rsrctype, rsrcid, flags, moddate, (t_uint32)size);
    if (!tname.empty())
        e->transform = gensym(tname.c_str());
    return e;
}

// Runs once all entries are in, when writeend is both the end of the data and the start of the
// directory. The header is rewritten with that offset, then the directory follows. Setting the end
// of file last cuts off anything beyond it, as the 'dlst' chunk must run to the end.
bool xpcoll_writedirectory(t_xpcoll *x)
{
    std::string body;
    for (t_xpcentry *e : *x->entries)
        xpcoll_writedirentry(body, e);
    std::string dir;
    xpcoll_writechunk(dir, kDlst, body);
    std::string head = header_bytes((t_uint64)x->writeend);
    return write_at(x->file, 0, head.data(), (long)head.size()) &&
           write_at(x->file, x->writeend, dir.data(), (long)dir.size()) && sysfile_seteof(x->file, x->writeend + (long long)dir.size()) == 0;
}

/* Closes a file the collective made, flushing it to disk; false on failure. */
bool close_own_file(t_xpcoll *x)
{
    bool ok = true;
    // The fork field holds the descriptor plus one, so zero means there is none and 1 has to be
    // taken off before fsync.
    if (x->file && x->file->fork)
        ok = fsync((int)x->file->fork - 1) == 0;
    // The close stands first in the expression so that it happens even when fsync has failed.
    ok = sysfile_close(x->file) == 0 && ok;
    x->file = nullptr;
    return ok;
}

/* ---- reading ---- */

t_uint32 get32(const unsigned char *p) { return (t_uint32)p[0] << 24 | (t_uint32)p[1] << 16 | (t_uint32)p[2] << 8 | p[3]; }

/* A chunk being read. A chunk read from the file owns its body; a nested
 * one points into its parent's. */
struct xpcchunk {
    // Nested chunks hold pointers into this storage, so the chunk that was read from the file must
    // outlive every chunk taken from it.
    xpcchunk *parent = nullptr;
    std::vector<unsigned char> own;
    const unsigned char *body = nullptr;
    long size = 0;           /* body bytes */
    t_fourcc tag = 0;
    long long filepos = 0;   /* of the body */
    // How far the body has been consumed, counted from its start. Taking a child or a string moves
    // it on, so siblings come out in file order.
    long readoff = 0;
};

// CHUNK_END means the parent was used up exactly, or the file has no more to give. The loops over
// chunks must tell it from CHUNK_BAD, because only the former is a normal finish.
enum { CHUNK_OK = 0, CHUNK_END = 1, CHUNK_BAD = -1 };

std::string fourcc_text(t_fourcc t)
{
    // A zero tag would otherwise print as an empty string, since its first byte ends the text.
    if (!t)
        return "<zero>";
    char b[5] = {(char)(t >> 24), (char)(t >> 16), (char)(t >> 8), (char)t, 0};
    return b;
}

/* The next chunk from the file at its position, or from the parent. */
int xpcoll_getchunk(_filestruct *f, xpcchunk *parent, xpcchunk *out)
{
    out->parent = parent;
    out->readoff = 0;
    if (parent) {
        if (parent->readoff >= parent->size)
            return CHUNK_END;
        if (parent->size - parent->readoff < 8)
            return CHUNK_BAD;
        const unsigned char *p = parent->body + parent->readoff;
        t_uint32 size = get32(p + 4);
        // The lower bound guarantees progress and keeps size - 8 from going negative; the upper
        // bound keeps the child inside its parent. With 20 bytes left, a size of 12 gives a 4-byte
        // body and leaves 8, while a size of 21 is refused.
        if (size < 8 || size > (t_uint32)(parent->size - parent->readoff))
            return CHUNK_BAD;
        out->tag = get32(p);
        out->size = (long)size - 8;
        out->body = p + 8;
        out->filepos = parent->filepos + parent->readoff + 8;
        parent->readoff += (long)size;
        return CHUNK_OK;
    }
    long long pos = 0, eof = 0;
    if (sysfile_getpos_64(f, &pos) != 0 || sysfile_geteof_64(f, &eof) != 0 || pos >= eof)
        return CHUNK_END;
    unsigned char head[8];
    long n = 8;
    if (eof - pos < 8 || sysfile_read(f, &n, head) != 0 || n != 8)
        return CHUNK_BAD;
    t_uint32 size = get32(head + 4);
    // Checked against the bytes left in the file before the buffer is sized, so a false size
    // cannot ask for more memory than the file could fill.
    if (size < 8 || (long long)size > eof - pos)
        return CHUNK_BAD;
    out->tag = get32(head);
    out->size = (long)size - 8;
    out->filepos = pos + 8;
    out->own.resize((size_t)out->size);
    n = out->size;
    if (n && (sysfile_read(f, &n, out->own.data()) != 0 || n != out->size))
        return CHUNK_BAD;
    out->body = out->own.data();
    return CHUNK_OK;
}

/* The chunk's text: up to its NUL, then past the padding. */
int xpcoll_getchunkstring(xpcchunk *c, char *out)
{
    *out = 0;
    if (c->readoff >= c->size)
        return CHUNK_BAD;
    const unsigned char *start = c->body + c->readoff;
    // The search stops at the end of the chunk, so text without a NUL is refused instead of
    // running into the next field.
    const void *nul = std::memchr(start, 0, (size_t)(c->size - c->readoff));
    if (!nul)
        return CHUNK_BAD;
    long len = (long)((const unsigned char *)nul - start);
    // Rounds the text and its NUL up to a multiple of 4, mirroring the writer: length 3 advances 4
    // bytes, length 4 advances 8.
    c->readoff += (len + 4) / 4 * 4;
    char *conformed = nullptr;
    long clen = 0;
    vekstring_conform((const char *)start, len, &conformed, &clen);
    const char *text = conformed ? conformed : (const char *)start;
    // Whichever text is used is cut to XPCOLL_NAME_MAX bytes, so out must have room for one byte
    // more, the closing NUL.
    size_t n = std::min(conformed ? (size_t)clen : (size_t)len, (size_t)XPCOLL_NAME_MAX);
    std::memcpy(out, text, n);
    out[n] = 0;
    if (conformed)
        sysmem_freeptr(conformed);
    return CHUNK_OK;
}

void post_date(t_uint32 date)
{
    if (!date) {
        post("  file mod date is zero\n");
        return;
    }
    time_t t = (time_t)((long long)date - kEpoch1904);
    struct tm tm = {};
    localtime_r(&t, &tm);
    post("  file mod date: %d/%d/%d, %d:%d:%d\n", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
         tm.tm_sec);
}

/* Stores one field chunk of a 'dire'; CHUNK_BAD for a malformed one. */
int read_field(xpcchunk *field, t_xpcentry *e)
{
    char text[XPCOLL_NAME_MAX + 1];
    bool debug = xpcoll_debug();
    switch (field->tag) {
    case VEK_FOURCC('f', 'n', 'a', 'm'):
    case VEK_FOURCC('r', 'n', 'a', 'm'):
    case VEK_FOURCC('a', 'u', 't', 'h'):
    case VEK_FOURCC('d', 'c', 'p', 't'):
        if (xpcoll_getchunkstring(field, text) != CHUNK_OK)
            return CHUNK_BAD;
        if (field->tag == VEK_FOURCC('f', 'n', 'a', 'm')) {
            xpcentry_setname(e, text);
            if (debug)
                post("  filename: %s\n", text);
        } else if (field->tag == VEK_FOURCC('r', 'n', 'a', 'm'))
            e->rsrcname = gensym(text);
        else if (field->tag == VEK_FOURCC('a', 'u', 't', 'h'))
            e->author = gensym(text);
        else
            e->transform = gensym(text);
        return CHUNK_OK;
    default:
        break;
    }
    // Every field that is not a string is read as a 32-bit value, so this minimum applies to
    // unknown tags as well. Bytes after the first four are ignored.
    if (field->size < 4)
        return CHUNK_BAD;
    t_uint32 v = get32(field->body);
    switch (field->tag) {
    case VEK_FOURCC('t', 'y', 'p', 'e'):
        // One type code is replaced by another while reading, so the entry in memory can carry a
        // different type from the one in the file.
        e->type = v == VEK_FOURCC('x', 'c', 'f', 'm') ? VEK_FOURCC('k', 'W', 'o', 'F') : v;
        if (debug)
            post("  type: %s\n", fourcc_text(e->type).c_str());
        break;
    case VEK_FOURCC('s', 'z', '3', '2'): e->size = v; break;
    case VEK_FOURCC('o', 'f', '3', '2'): e->offset = v; break;
    case VEK_FOURCC('v', 'e', 'r', 's'): e->version = (long)v; break;
    case kRsrc: e->rsrctype = v; break;
    case VEK_FOURCC('r', 's', 'i', 'd'): e->rsrcid = (short)(v & 0xFFFF); break;
    case VEK_FOURCC('c', 'r', 'e', 'a'): e->creator = v; break;
    case VEK_FOURCC('c', 'v', 'r', 's'): e->creatorvers = (long)v; break;
    case VEK_FOURCC('c', 'o', 'm', 'p'): e->compression = (long)v; break;
    case VEK_FOURCC('c', 'k', 's', 'm'): e->checksum = (long)v; break;
    case VEK_FOURCC('f', 'l', 'a', 'g'): e->flags = (long)v; break;
    case VEK_FOURCC('m', 'd', 'a', 't'):
        e->moddate = v;
        if (debug)
            post_date(v);
        break;
    default: break;   /* unknown fields are skipped */
    }
    return CHUNK_OK;
}

int read_dire(t_xpcoll *x, xpcchunk *dire)
{
    // The entry joins the list before its fields are read, so the collective already holds it if a
    // field proves malformed. After a failed load the list can therefore contain partly filled
    // entries.
    t_xpcentry *e = xpcentry_new(x);
    e->mergeaction = XPC_MERGE_USECOLL;
    x->entries->push_back(e);
    xpcchunk field;
    int r;
    while ((r = xpcoll_getchunk(nullptr, dire, &field)) == CHUNK_OK)
        if (read_field(&field, e) != CHUNK_OK)
            return CHUNK_BAD;
    return r == CHUNK_END ? CHUNK_OK : CHUNK_BAD;
}

long xpcoll_readheader(t_xpcoll *x, t_uint64 *diroffset)
{
    xpcchunk head;
    // The seek makes the result independent of where the file was last read. A body under 8 bytes
    // cannot hold the 64-bit offset and is refused before it is touched.
    if (sysfile_setpos_64(x->file, SYSFILE_FROMSTART, 0) != 0 || xpcoll_getchunk(x->file, nullptr, &head) != CHUNK_OK ||
        head.size < 8)
        return -1;
    *diroffset = (t_uint64)get32(head.body) << 32 | get32(head.body + 4);
    return 0;
}

long fail(t_xpcoll *x, long err, const char *what, t_uint64 offset = 0)
{
    if (xpcoll_debug())
        post(what, (unsigned long)(uintptr_t)x, collname(x), err, (long)offset);
    return err;
}

} // namespace

// The file handle stays the caller's, on failure as well as success. Its contents are emptied at
// once, so unlike xpcoll_beginwrite this path has no old version to fall back on.
VEK_BEGIN_C

long xpcoll_beginwritetofilehandle(const char *name, short path, _filestruct *file, t_xpcoll **out)
{
    if (out)
        *out = nullptr;
    if (!file || !out || sysfile_seteof(file, 0) != 0)
        return -1;
    t_xpcoll *x = xpcoll_make(name ? gensym(name) : VEK_SYM(""), path, file, false);
    if (!x)
        return -1;
    std::string head = header_bytes(0);
    // Data begins right after the header. The zero offset written below holds its place until
    // xpcoll_writedirectory fills it in; until then a reader would find the header itself at
    // offset 0, see that its tag is not 'dlst', and refuse the file.
    x->writeend = 16;
    if (!write_at(file, 0, head.data(), (long)head.size())) {
        // Detached before the collective is freed, because the caller still owns the file and
        // closes it.
        x->file = nullptr;
        xpcoll_free(x);
        return -1;
    }
    *out = x;
    return 0;
}

long xpcoll_beginwrite(const char *name, short path, t_xpcoll **out)
{
    if (out)
        *out = nullptr;
    // Only zero and negative path ids can name a folder here; a positive one belongs to a mounted
    // collective, so it leaves folder empty and is refused below.
    std::string folder = path <= 0 ? path_native(path) : std::string();
    if (!name || !out || !xpcoll_safe_itemname(name, "collective") || folder.empty()) {
        error("%s: can't create file error %d", name ? name : "", -1);
        return -1;
    }
    std::string target = native_join(folder, name);
    // The temporary file shares the target's folder so that the final rename stays on one file
    // system, where it replaces the target in a single step.
    std::string tmpl = native_join(folder, ("." + std::string(name) + ".XXXXXX").c_str());
    // mkostemp replaces the X characters in place, so it needs a writable buffer ending in NUL.
    // The finished name is read back from it later.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    _filestruct *file = nullptr;
    if (fd < 0 || sysfile_openfd(fd, &file) != 0) {
        int err = errno;
        if (fd >= 0)
            close(fd), unlink(buf.data());
        error("%s: can't create file error %d", name, err);
        return -1;
    }
    // mkostemp creates the file readable and writable by its owner alone; the renamed collective
    // should be readable by others too.
    fchmod(fd, 0644);
    if (xpcoll_beginwritetofilehandle(name, path, file, out) != 0) {
        sysfile_close(file);
        unlink(buf.data());
        return -1;
    }
    (*out)->tmpnative = new std::string(buf.data());
    (*out)->finalnative = new std::string(target);
    (*out)->ownfile = 1;
    return 0;
}

t_xpcentry *xpcoll_addhandle(t_xpcoll *x, t_handle h, const char *name, t_fourcc type, t_fourcc rsrctype,
                             short rsrcid, long flags, t_uint32 moddate)
{
    if (!writing(x) || !h)
        return nullptr;
    return add_bytes(x, *h, sysmem_handlesize(h), name, type, rsrctype, rsrcid, flags, moddate);
}

t_xpcentry *xpcoll_addfilehandle(t_xpcoll *x, const char *name, _filestruct *file, t_fourcc type, t_uint32 moddate,
                                 long flags)
{
    long long size = 0;
    // The source is rewound, so the whole file is copied wherever its position stood. The caller
    // keeps the file and has to close it.
    if (!writing(x) || !file || sysfile_geteof_64(file, &size) != 0 || sysfile_setpos_64(file, SYSFILE_FROMSTART, 0))
        return nullptr;
    // A transform works on bytes in memory, so such a file is loaded whole; other files are copied
    // straight across.
    if (!xpcoll_transformname(type).empty()) {
        t_handle h = nullptr;
        t_xpcentry *e = nullptr;
        if (sysfile_readtohandle(file, &h) == 0 && h)
            e = add_bytes(x, *h, sysmem_handlesize(h), name, type, 0, 0, flags, moddate);
        sysmem_freehandle(h);
        return e;
    }
    if (!room_for(x, size))
        return nullptr;
    // The copy goes to the output's current position, which must first be set to the end of the
    // data. An empty file skips the copy but still gets an entry of size 0.
    if (sysfile_setpos_64(x->file, SYSFILE_FROMSTART, x->writeend) != 0 ||
        (size && sysfile_spoolcopy(file, x->file, (long)size) != 0)) {
        error("%s: error writing entry %s", collname(x), name ? name : "");
        x->writefailed = 1;
        return nullptr;
    }
    return add_entry(x, name, type, 0, 0, flags, moddate, (t_uint32)size);
}

void xpcoll_abandonwrite(t_xpcoll *x)
{
    if (writing(x))
        x->writefailed = 1;
}

long xpcoll_endwrite(t_xpcoll *x)
{
    // The file pointer is cleared on the way out, so a second call answers -1 without touching
    // anything.
    if (!x || !object_valid((object *)x) || !x->file)
        return -1;
    bool ok = !x->writefailed && xpcoll_writedirectory(x);
    if (x->freeclock) {
        object_free(x->freeclock);
        x->freeclock = nullptr;
    }
    // For a caller's file only the pointer is dropped. It stays open, and after a failure it may
    // hold incomplete data.
    if (!x->ownfile) {
        x->file = nullptr;
        return ok ? 0 : -1;
    }
    // The order of the operands matters: the file is closed even when writing had already failed.
    // The rename comes after the flush, so the target is replaced only by data that has reached
    // the disk without an error.
    ok = close_own_file(x) && ok;
    if (ok && rename(x->tmpnative->c_str(), x->finalnative->c_str()) == 0)
        return 0;
    unlink(x->tmpnative->c_str());
    error("%s: error writing collective", collname(x));
    return -1;
}

long xpcoll_loaddirectory(t_xpcoll *x)
{
    if (!x || !x->file)
        return -1;
    if (x->resfile)
        return 0;   /* resource forks do not exist here: nothing to list */
    t_uint64 offset = 0;
    if (xpcoll_readheader(x, &offset) != 0)
        return fail(x, -1, "xpcoll %lx (%s) error %d getting header\n");
    if (xpcoll_debug())
        post("xpcoll %lx (%s) reading directory: starts at offset %ld\n", (unsigned long)(uintptr_t)x, collname(x),
             (long)offset);
    // The limit comes first because the offset is about to become a signed 64-bit value, where
    // anything larger would turn negative.
    if (offset > (t_uint64)0x7FFFFFFFFFFFFFFFLL || sysfile_setpos_64(x->file, SYSFILE_FROMSTART, (long long)offset) != 0)
        return fail(x, -1, "xpcoll %lx (%s) error %d seeking to %ld\n", offset);
    long long pos = 0;
    if (sysfile_getpos_64(x->file, &pos) != 0 || (t_uint64)pos != offset)
        return fail(x, -1, "xpcoll %lx (%s) error %d seeking to %ld\n", offset);
    xpcchunk dlst;
    if (xpcoll_getchunk(x->file, nullptr, &dlst) != CHUNK_OK)
        return fail(x, -1, "xpcoll %lx (%s) error %d getting directory chunk\n");
    if (dlst.tag != kDlst) {
        if (xpcoll_debug())
            post("the first chunk is %s, not dlst, bailing\n", fourcc_text(dlst.tag).c_str());
        return -1;
    }
    xpcchunk sub;
    int r;
    while ((r = xpcoll_getchunk(nullptr, &dlst, &sub)) == CHUNK_OK) {
        if (xpcoll_debug())
            post("--- chunk type %s:\n", fourcc_text(sub.tag).c_str());
        // Chunks with other tags are passed over, as xpcoll_getchunk has already moved beyond
        // them. A damaged directory answers -2, while a header, seek or 'dlst' that cannot be used
        // answers -1.
        if (sub.tag == kDire && read_dire(x, &sub) != CHUNK_OK)
            return -2;
    }
    if (r != CHUNK_END)
        return -2;
    if (xpcoll_debug())
        post("---- end of directory for %lx (%s)\n", (unsigned long)(uintptr_t)x, collname(x));
    return 0;
}

VEK_END_C
