/* RIFF and IFF chunk walks. A RIFF file is "RIFF", a little-endian size and
 * "WAVE"; an IFF sound file "FORM", a big-endian size and "AIFF" or "AIFC".
 * Chunks follow as a four-character id, a size in the file's byte order and
 * the data, padded to an even length. The walk stops at the end of the file
 * and after kMaxChunks chunks, whatever the sizes claim. */
#include "audio/chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vekaudio {

namespace {

constexpr size_t kMaxChunks = 4096;
constexpr int64_t kCopyBlock = 1 << 20;
/* A copy is written back to disk piece by piece as it goes. */
constexpr int64_t kWritebackPiece = 32 << 20;

uint32_t be32(const uint8_t *p) { return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]; }
uint32_t le32(const uint8_t *p) { return ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0]; }
uint16_t be16(const uint8_t *p) { return (uint16_t)((p[0] << 8) | p[1]); }
void putbe32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}
void putle32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

bool readAt(ByteSource &s, int64_t at, void *into, int64_t n)
{
    s.seek(at);
    return s.read(into, n) == n;
}

std::vector<uint8_t> chunkBytes(ByteSource &s, const Chunk &c)
{
    std::vector<uint8_t> bytes((size_t)c.size);
    s.seek(c.data);
    bytes.resize((size_t)s.read(bytes.data(), c.size));
    return bytes;
}

/* Starts writing back the last n bytes written to fd, so that the sync
 * that ends the write waits for the last piece only. A hint: its failures
 * are the final sync's to report. */
void startWriteback(int fd, int64_t n)
{
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end >= n)
        sync_file_range(fd, end - n, n, SYNC_FILE_RANGE_WRITE);
}

/* n bytes from the source at from to fd: in the kernel when the source is
 * a file (copy_file_range, which a file system may share instead of
 * copying), else through the buffer. */
int copyRange(ByteSource &s, int64_t from, int64_t n, int fd, std::vector<uint8_t> &buffer)
{
    for (loff_t at = from; s.descriptor() >= 0 && n > 0;) {
        ssize_t put = copy_file_range(s.descriptor(), &at, fd, nullptr, (size_t)std::min(n, kWritebackPiece), 0);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break; /* refused (another file system) or the source ended: the buffer takes the rest */
        startWriteback(fd, put);
        n -= put;
        from += put;
    }
    s.seek(from);
    for (int64_t piece = 0; n > 0;) {
        int64_t take = std::min<int64_t>(n, (int64_t)buffer.size());
        int64_t got = s.read(buffer.data(), take);
        if (got <= 0)
            return EIO;
        if (int err = writeAll(fd, buffer.data(), (size_t)got))
            return err;
        n -= got;
        if ((piece += got) >= kWritebackPiece || n == 0) {
            startWriteback(fd, piece);
            piece = 0;
        }
    }
    return 0;
}

/* A frame position moved so that frame start becomes frame 0; positions
 * at or past the end stay. */
uint32_t rotated(uint32_t pos, int64_t start, int64_t frames)
{
    if ((int64_t)pos >= frames)
        return pos;
    return (uint32_t)(((int64_t)pos - start + frames) % frames);
}

/* The chunk's bytes with the frame positions it holds moved. */
std::vector<uint8_t> rotatedPositions(std::vector<uint8_t> b, uint32_t id, bool riff, int64_t start, int64_t frames)
{
    if (!riff && id == fourcc("MARK") && b.size() >= 2) {
        size_t at = 2;
        for (uint16_t n = be16(b.data()); n > 0 && at + 7 <= b.size(); n--) {
            putbe32(&b[at + 2], rotated(be32(&b[at + 2]), start, frames));
            size_t text = 1 + b[at + 6];
            at += 6 + text + (text & 1);
        }
    } else if (riff && id == fourcc("cue ") && b.size() >= 4) {
        for (size_t at = 4, n = le32(b.data()); n > 0 && at + 24 <= b.size(); n--, at += 24) {
            putle32(&b[at + 4], rotated(le32(&b[at + 4]), start, frames));
            putle32(&b[at + 20], rotated(le32(&b[at + 20]), start, frames));
        }
    } else if (riff && id == fourcc("smpl") && b.size() >= 36) {
        for (size_t at = 36, n = le32(&b[28]); n > 0 && at + 24 <= b.size(); n--, at += 24) {
            putle32(&b[at + 8], rotated(le32(&b[at + 8]), start, frames));
            putle32(&b[at + 12], rotated(le32(&b[at + 12]), start, frames));
        }
    }
    return b;
}

} // namespace

int writeAll(int fd, const void *data, size_t n)
{
    const char *p = (const char *)data;
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return errno ? errno : EIO;
        p += put;
        n -= (size_t)put;
    }
    return 0;
}

const Chunk *ChunkList::find(uint32_t id) const
{
    for (const Chunk &c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

ChunkList listChunks(ByteSource &source)
{
    ChunkList list;
    list.fileSize = source.size();
    uint8_t head[12];
    if (!readAt(source, 0, head, 12))
        return list;
    uint32_t form = be32(head), type = be32(head + 8);
    if (form == fourcc("RIFF") && type == fourcc("WAVE"))
        list.kind = ChunkList::Riff;
    else if (form == fourcc("FORM") && (type == fourcc("AIFF") || type == fourcc("AIFC")))
        list.kind = ChunkList::Aiff;
    else
        return list;
    int64_t at = 12;
    while (at + 8 <= list.fileSize && list.chunks.size() < kMaxChunks) {
        uint8_t h[8];
        if (!readAt(source, at, h, 8))
            break;
        Chunk c;
        c.id = be32(h);
        c.header = at;
        c.data = at + 8;
        c.declared = list.kind == ChunkList::Riff ? le32(h + 4) : be32(h + 4);
        c.size = std::min<int64_t>(c.declared, list.fileSize - c.data);
        list.chunks.push_back(c);
        at = c.data + c.declared + (c.declared & 1);
    }
    return list;
}

bool readInstrumentRecord(ByteSource &source, const Chunk &chunk, std::vector<uint8_t> &record)
{
    if (chunk.size < 20)
        return false;
    uint8_t b[20];
    if (!readAt(source, chunk.data, b, 20))
        return false;
    record.assign(8 + 20, 0);
    putbe32(record.data(), chunk.id);
    uint32_t size = 20;
    std::memcpy(&record[4], &size, 4);
    std::memcpy(&record[8], b, 6); /* base note, detune, notes, velocities: bytes */
    for (int i = 0; i < 7; i++) {  /* gain, then each loop's mode, begin and end marker ids */
        int16_t v = (int16_t)be16(b + 6 + 2 * i);
        std::memcpy(&record[14 + 2 * i], &v, 2);
    }
    return true;
}

bool readMarkerRecord(ByteSource &source, const Chunk &chunk, std::vector<uint8_t> &record)
{
    std::vector<uint8_t> b = chunkBytes(source, chunk);
    if (b.size() < 2)
        return false;
    record.assign(10, 0);
    putbe32(record.data(), chunk.id);
    uint16_t kept = 0;
    size_t at = 2;
    for (uint16_t n = be16(b.data()); n > 0 && at + 7 <= b.size(); n--) {
        size_t text = 1 + b[at + 6];
        size_t next = at + 6 + text + (text & 1);
        if (at + 6 + text > b.size())
            break;
        uint16_t id = be16(&b[at]);
        uint32_t pos = be32(&b[at + 2]);
        size_t out = record.size();
        record.resize(out + 6 + text + (text & 1), 0);
        std::memcpy(&record[out], &id, 2);
        std::memcpy(&record[out + 2], &pos, 4);
        std::memcpy(&record[out + 6], &b[at + 6], text);
        kept++;
        at = next;
    }
    uint32_t size = (uint32_t)(record.size() - 8);
    std::memcpy(&record[4], &size, 4);
    std::memcpy(&record[8], &kept, 2);
    return true;
}

int64_t searchMarkerRecord(const std::vector<uint8_t> *record, long id)
{
    if (!record || record->size() < 10)
        return 0;
    const std::vector<uint8_t> &r = *record;
    uint16_t count;
    std::memcpy(&count, &r[8], 2);
    size_t at = 10;
    for (; count > 0 && at + 7 <= r.size(); count--) {
        uint16_t mid;
        uint32_t pos;
        std::memcpy(&mid, &r[at], 2);
        std::memcpy(&pos, &r[at + 2], 4);
        if (mid == (uint16_t)id)
            return pos;
        size_t text = 1 + r[at + 6];
        at += 6 + text + (text & 1);
    }
    return 0;
}

std::string readChunkText(ByteSource &source, const Chunk &chunk, int64_t max)
{
    std::vector<uint8_t> b = chunkBytes(source, Chunk{chunk.id, chunk.header, chunk.data,
                                                        std::min(chunk.size, max), chunk.declared});
    size_t n = 0;
    while (n < b.size() && b[n])
        n++;
    return std::string((const char *)b.data(), n);
}

bool findSampleData(ByteSource &source, const ChunkList &list, SampleData &out)
{
    if (list.kind == ChunkList::Riff) {
        out.chunk = list.find(fourcc("data"));
        if (!out.chunk)
            return false;
        out.start = out.chunk->data;
        out.bytes = out.chunk->size;
        return true;
    }
    if (list.kind == ChunkList::Aiff) {
        out.chunk = list.find(fourcc("SSND"));
        uint8_t h[8];
        if (!out.chunk || out.chunk->size < 8 || !readAt(source, out.chunk->data, h, 8))
            return false;
        int64_t offset = be32(h);
        if (8 + offset > out.chunk->size)
            return false;
        out.start = out.chunk->data + 8 + offset;
        out.bytes = out.chunk->size - 8 - offset;
        return true;
    }
    return false;
}

int rotateChunks(ByteSource &source, const ChunkList &list, const SampleData &data, int64_t frameBytes,
                 int64_t frames, int64_t start, int fd)
{
    std::vector<uint8_t> buffer((size_t)kCopyBlock);
    bool riff = list.kind == ChunkList::Riff;
    int64_t at = 0;
    for (const Chunk &c : list.chunks) {
        bool positions = c.id == fourcc("MARK") || c.id == fourcc("cue ") || c.id == fourcc("smpl");
        if (&c != data.chunk && !positions)
            continue;
        /* everything up to this chunk's data as it is */
        int64_t until = &c == data.chunk ? data.start : c.data;
        if (int err = copyRange(source, at, until - at, fd, buffer))
            return err;
        if (&c == data.chunk) {
            int64_t tail = start * frameBytes, used = frames * frameBytes;
            if (int err = copyRange(source, data.start + tail, used - tail, fd, buffer))
                return err;
            if (int err = copyRange(source, data.start, tail, fd, buffer))
                return err;
            at = data.start + used;
        } else {
            std::vector<uint8_t> b = rotatedPositions(chunkBytes(source, c), c.id, riff, start, frames);
            if (int err = writeAll(fd, b.data(), b.size()))
                return err;
            at = c.data + (int64_t)b.size();
        }
    }
    return copyRange(source, at, list.fileSize - at, fd, buffer);
}

} // namespace vekaudio
