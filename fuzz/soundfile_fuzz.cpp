// Fuzz target: sound files as the sound-file object reads them. Any bytes
// are offered to every format (WAV, AIFF, FLAC, Ogg Vorbis) and, as
// headerless samples, to the raw reader under a few descriptions; what
// opens is read across its length and past its end, its instrument and
// marker records are walked, and a PCM file is rotated as "rewriteloop"
// rotates it. Nothing may read outside the bytes or the records, and a
// read never writes past what it was asked for.
#include "audio/audioformat.h"
#include "audio/chunks.h"
#include "audio/rawaudioformat.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace vekaudio;

namespace {

constexpr int64_t kMaxFrames = 1 << 15; /* frames read of a file, however long it claims to be */

void read_some(AudioFormatReader &r)
{
    unsigned ch = r.numChannels;
    if (ch == 0 || ch > 1024)
        return;
    int64_t end = std::min(r.lengthInSamples, kMaxFrames);
    const int block = 1000;
    std::vector<float> floats((size_t)(block + 1) * ch);
    for (int64_t at = 0; at < end + block; at += block) {
        floats[(size_t)block * ch] = 12345.0f; /* a guard after the frames asked for */
        r.readFloats(floats.data(), at, block);
        if (floats[(size_t)block * ch] != 12345.0f)
            std::abort();
    }
    std::vector<int> a(block), b(block);
    int *two[] = {a.data(), b.data()};
    r.readSamples(two, 2, 0, std::max<int64_t>(0, end - block / 2), block);
    for (long id = 0; id < 4; id++)
        searchMarkerRecord(r.getMarkerData(), id);
}

void rotate(const uint8_t *data, size_t size, const AudioFormatReader &r)
{
    std::unique_ptr<ByteSource> s = ByteSource::fromMemory(data, (int64_t)size);
    ChunkList list = listChunks(*s);
    SampleData d;
    int64_t frameBytes = (int64_t)r.numChannels * (r.bitsPerSample / 8);
    if (!findSampleData(*s, list, d) || frameBytes <= 0 || d.bytes != r.lengthInSamples * frameBytes)
        return;
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    rotateChunks(*s, list, d, frameBytes, r.lengthInSamples, r.lengthInSamples / 3, fd);
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    static AudioFormatManager *formats = [] {
        auto *m = new AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    if (std::unique_ptr<AudioFormatReader> r{formats->createReaderFor(data, (int64_t)size)}) {
        read_some(*r);
        rotate(data, size, *r);
    }
    Q31RawAudioFormat raw;
    const struct {
        unsigned bits, channels;
        bool little, useFloat;
        int64_t offset;
    } descriptions[] = {{16, 2, true, false, 0}, {24, 1, false, false, 3}, {32, 3, true, true, 1}, {8, 7, false, false, 0}};
    for (const auto &d : descriptions) {
        std::unique_ptr<AudioFormatReader> r{raw.createReaderFor(ByteSource::fromMemory(data, (int64_t)size))};
        auto *q = (Q31RawAudioFormatReader *)r.get();
        q->bitsPerSample = d.bits;
        q->numChannels = d.channels;
        q->littleEndian = d.little;
        q->usesFloatingPointData = d.useFloat;
        q->dataOffset = std::min<int64_t>(d.offset, (int64_t)size);
        q->lengthInSamples = ((int64_t)size - q->dataOffset) / (d.channels * d.bits / 8);
        read_some(*r);
    }
    return 0;
}
