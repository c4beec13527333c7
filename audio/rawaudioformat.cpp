/* Headerless samples: a chunked reader over a fixed scratch buffer (so a
 * read allocates nothing) and a writer that keeps the top bytes of each
 * left-aligned sample. */
#include "audio/rawaudioformat.h"

#include "audio/chunks.h"

#include <algorithm>
#include <cstring>

namespace vekaudio {

namespace {

// Converts between packed file bytes and 32-bit samples that sit at the top of the word. decode
// and encode mirror each other: the most significant byte lands in bits 24 to 31, so the 16-bit
// bytes 12 34 (hex, big-endian) become 0x12340000. The reader consults its layout fields on each
// read, so its owner can set them after construction. The format object only makes readers and
// writers.
int decode(const unsigned char *p, unsigned bits, bool little)
{
    unsigned bytes = bits / 8;
    uint32_t v = 0;
    for (unsigned i = 0; i < bytes; i++)
        v |= (uint32_t)p[little ? bytes - 1 - i : i] << (8 * (3 - i));
    return (int)v;
}

void encode(unsigned char *p, uint32_t v, unsigned bits, bool little)
{
    unsigned bytes = bits / 8;
    for (unsigned i = 0; i < bytes; i++)
        p[little ? bytes - 1 - i : i] = (unsigned char)(v >> (8 * (3 - i)));
}

} // namespace

Q31RawAudioFormatReader::Q31RawAudioFormatReader(std::unique_ptr<ByteSource> source)
    : AudioFormatReader("Q31 Raw file"), source_(std::move(source))
{
    sampleRate = 44100;
    bitsPerSample = 32;
    numChannels = 1;
}

bool Q31RawAudioFormatReader::readSamples(int *const *dest, int numDest, int startOffsetInDest, int64_t start,
                                          int numSamples)
{
    // A false result means that nothing is left to read, which counts as success.
    if (!clipToLength(dest, numDest, startOffsetInDest, start, numSamples))
        return true;
    unsigned frameBytes = bitsPerSample * numChannels / 8;
    // A zero frame size would divide by zero below, and more than four bytes per sample would make
    // decode shift by a negative count.
    if (frameBytes == 0 || frameBytes > (unsigned)kRawScratchBytes || bitsPerSample % 8 || bitsPerSample > 32)
        return false;
    source_->seek(dataOffset + start * frameBytes);
    int perChunk = kRawScratchBytes / (int)frameBytes;
    for (int done = 0; done < numSamples;) {
        int n = std::min(perChunk, numSamples - done);
        int64_t want = (int64_t)n * frameBytes;
        int64_t got = source_->read(scratch_, want);
        // A failed read counts as zero bytes. If 5000 of 5760 bytes arrive, the last 760 are
        // cleared, so no stale samples from the previous chunk are decoded.
        std::memset(scratch_ + std::max<int64_t>(got, 0), 0, (size_t)(want - std::max<int64_t>(got, 0)));
        for (int c = 0; c < numDest; c++) {
            if (!dest[c])
                continue;
            // Destinations beyond the file's channels repeat its last one: a mono file fills both
            // sides of a stereo request.
            unsigned from = std::min((unsigned)c, numChannels - 1);
            int *out = dest[c] + startOffsetInDest + done;
            const unsigned char *p = scratch_ + from * (bitsPerSample / 8);
            for (int i = 0; i < n; i++, p += frameBytes)
                out[i] = decode(p, bitsPerSample, littleEndian);
        }
        done += n;
    }
    return true;
}

Q31RawAudioFormatWriter::Q31RawAudioFormatWriter(int fd, double rate, unsigned channels, unsigned bits, bool useFloat)
    : fd_(fd)
{
    sampleRate = rate;
    numChannels = channels;
    bitsPerSample = bits;
    // Only the flag differs for floats; write copies the 32 bits as they come, so float samples
    // must arrive as their bit patterns.
    usesFloatingPointData = useFloat && bits == 32;
}

bool Q31RawAudioFormatWriter::write(const int *const *samples, int numSamples)
{
    if (numSamples < 0)
        return false;
    unsigned bytes = bitsPerSample / 8;
    block_.resize((size_t)numSamples * numChannels * bytes);
    unsigned char *p = block_.data();
    for (int i = 0; i < numSamples; i++)
        for (unsigned c = 0; c < numChannels; c++, p += bytes)
            encode(p, samples[c] ? (uint32_t)samples[c][i] : 0u, bitsPerSample, littleEndian);
    return writeAll(fd_, block_.data(), block_.size()) == 0;
}

AudioFormatReader *Q31RawAudioFormat::createReaderFor(std::unique_ptr<ByteSource> source)
{
    return source ? new Q31RawAudioFormatReader(std::move(source)) : nullptr;
}

AudioFormatWriter *Q31RawAudioFormat::createWriterForFloat(int fd, double sampleRate, unsigned channels, int bits,
                                                           int, bool useFloat)
{
    // Whole-byte depths only, as encode writes complete bytes.
    if (fd < 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return nullptr;
    return new Q31RawAudioFormatWriter(fd, sampleRate, channels, (unsigned)bits, useFloat);
}

} // namespace vekaudio
