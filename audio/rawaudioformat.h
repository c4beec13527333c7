/* The headerless audio format: interleaved samples (8, 16, 24 or 32-bit
 * signed integers, or 32-bit floats) from a byte offset to the end of the
 * file, in either byte order. Nothing in the file describes it, so the
 * reader starts from fixed defaults (44100 Hz, 32-bit integers, one
 * channel, big-endian, offset 0) that its owner overrides, and the writer
 * writes samples and nothing else. The reader never fails to open; bytes
 * the file lacks read as zeros. */
#ifndef VEK_AUDIO_RAWAUDIOFORMAT_H
#define VEK_AUDIO_RAWAUDIOFORMAT_H

#include "audio/audioformat.h"

namespace vekaudio {

/* A frame must fit the reader's scratch buffer. */
constexpr int kRawScratchBytes = 5760;

class Q31RawAudioFormatReader : public AudioFormatReader {
public:
    explicit Q31RawAudioFormatReader(std::unique_ptr<ByteSource> source);
    int64_t dataOffset = 0;
    int64_t frameLimit = 0;
    bool littleEndian = false;

    bool readSamples(int *const *dest, int numDest, int startOffsetInDest, int64_t startSampleInFile,
                     int numSamples) override;
    int64_t dataSize() const { return source_->size(); }

private:
    std::unique_ptr<ByteSource> source_;
    unsigned char scratch_[kRawScratchBytes];
};

class Q31RawAudioFormatWriter : public AudioFormatWriter {
public:
    Q31RawAudioFormatWriter(int fd, double sampleRate, unsigned channels, unsigned bits, bool useFloat);
    bool littleEndian = false;
    bool write(const int *const *samples, int numSamples) override;

private:
    int fd_;
    std::vector<unsigned char> block_;
};

class Q31RawAudioFormat : public AudioFormat {
public:
    Q31RawAudioFormat() : AudioFormat("Q31 Raw file", {".data", ".raw"}) {}
    std::vector<int> getPossibleSampleRates() const override
    {
        return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    }
    std::vector<int> getPossibleBitDepths() const override { return {8, 16, 24, 32}; }
    AudioFormatReader *createReaderFor(std::unique_ptr<ByteSource> source) override;
    AudioFormatWriter *createWriterFor(int fd, double sampleRate, unsigned channels, int bits, int quality) override
    {
        return createWriterForFloat(fd, sampleRate, channels, bits, quality, false);
    }
    AudioFormatWriter *createWriterForFloat(int fd, double sampleRate, unsigned channels, int bits, int quality,
                                            bool useFloat) override;
};

} // namespace vekaudio
#endif
