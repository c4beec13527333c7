/* The chunk structure of RIFF (WAV) and IFF (AIFF) sound files, read from
 * outside input: every walk is bounded by the file's size and by the chunk
 * it walks, so a damaged size or count ends the walk, never reads past it.
 *
 * rotateChunks writes a copy of a PCM file whose sample data begins at a
 * given frame, with the markers, cue points and sampler loops that point
 * into the data moved along; every other chunk is copied as it is. */
#ifndef VEK_AUDIO_CHUNKS_H
#define VEK_AUDIO_CHUNKS_H

#include "audio/bytesource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vekaudio {

constexpr uint32_t fourcc(const char (&s)[5])
{
    return ((uint32_t)(uint8_t)s[0] << 24) | ((uint32_t)(uint8_t)s[1] << 16) | ((uint32_t)(uint8_t)s[2] << 8) |
           (uint32_t)(uint8_t)s[3];
}

struct Chunk {
    uint32_t id = 0;
    int64_t header = 0;   /* offset of the chunk's 8-byte header */
    int64_t data = 0;     /* offset of its data */
    int64_t size = 0;     /* its data bytes inside the file (a damaged size is cut to the file) */
    int64_t declared = 0; /* the size its header gives */
};

struct ChunkList {
    enum Kind { None, Riff, Aiff } kind = None;
    std::vector<Chunk> chunks;
    int64_t fileSize = 0;
    const Chunk *find(uint32_t id) const;
};

ChunkList listChunks(ByteSource &source);

/* An AIFF "INST" or "MARK" chunk as a record with its chunk header, the
 * numbers in host byte order; false when the chunk is too short. The
 * markers kept are those that lie whole inside the chunk. */
bool readInstrumentRecord(ByteSource &source, const Chunk &chunk, std::vector<uint8_t> &record);
bool readMarkerRecord(ByteSource &source, const Chunk &chunk, std::vector<uint8_t> &record);
/* The position of the first marker with the id in a marker record, 0 when none. */
int64_t searchMarkerRecord(const std::vector<uint8_t> *record, long id);
/* The text of a chunk (to its first zero byte), at most max bytes. */
std::string readChunkText(ByteSource &source, const Chunk &chunk, int64_t max);

/* Where a PCM file's frames lie: the data chunk ("data" or "SSND"), the
 * first byte of frame 0 and the bytes it holds. */
struct SampleData {
    const Chunk *chunk = nullptr;
    int64_t start = 0;
    int64_t bytes = 0;
};
bool findSampleData(ByteSource &source, const ChunkList &list, SampleData &out);

/* Writes to fd the file with its frames rotated to begin at frame start (of
 * frames frames of frameBytes bytes each); 0 or an errno. */
int rotateChunks(ByteSource &source, const ChunkList &list, const SampleData &data, int64_t frameBytes,
                 int64_t frames, int64_t start, int fd);

/* Writes all of n bytes to fd: 0 or an errno. */
int writeAll(int fd, const void *data, size_t n);

} // namespace vekaudio
#endif
