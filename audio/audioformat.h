/* The audio-format layer the sound-file object works through: formats,
 * their readers and writers, and the manager that picks a format for a
 * file. WAV, AIFF, FLAC and Ogg Vorbis are libsndfile's; the headerless
 * format is this system's own (rawaudioformat.h).
 *
 * Samples cross the layer as 32-bit integers left-aligned to the full range
 * (a 16-bit sample s is s << 16), or, for float data, as the float's bits in
 * the same 32-bit slot; readFloats gives interleaved floats scaled by 2^-31
 * (float data as stored). A reader reads frames past its end as zeros. */
#ifndef VEK_AUDIO_AUDIOFORMAT_H
#define VEK_AUDIO_AUDIOFORMAT_H

#include "audio/bytesource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vekaudio {

class AudioFormatReader {
public:
    explicit AudioFormatReader(const std::string &formatName) : formatName_(formatName) {}
    virtual ~AudioFormatReader() = default;

    double sampleRate = 0;
    unsigned bitsPerSample = 0;
    int64_t lengthInSamples = 0;
    unsigned numChannels = 0;
    bool usesFloatingPointData = false;
    /* Text metadata by key (a WAV file's "clm " chunk among them). */
    std::map<std::string, std::string> metadataValues;

    const std::string &getFormatName() const { return formatName_; }

    /* numSamples frames from startSampleInFile into the non-null destination
     * channels from startOffsetInDest; false when the file cannot be read. */
    virtual bool readSamples(int *const *dest, int numDest, int startOffsetInDest, int64_t startSampleInFile,
                             int numSamples) = 0;
    /* frames interleaved frames of all the file's channels. */
    virtual bool readFloats(float *dest, int64_t start, int64_t frames);
    /* Sizes what readFloats needs for up to frames frames, so that reads of
     * that size allocate nothing. */
    void prepareToRead(int frames);
    /* The file's instrument record (an AIFF "INST" chunk) and marker record
     * ("MARK"), numbers in host byte order, with their 8-byte chunk headers;
     * null for other files. */
    virtual const std::vector<uint8_t> *getInstrumentData() const { return nullptr; }
    virtual const std::vector<uint8_t> *getMarkerData() const { return nullptr; }

protected:
    /* Fills the requested range with zeros past the end and shortens the
     * request to what exists; false when nothing is left to read. */
    bool clipToLength(int *const *dest, int numDest, int startOffsetInDest, int64_t start, int &numSamples) const;

private:
    std::string formatName_;
    std::vector<int> scratch_;
    std::vector<int *> scratchChannels_;
};

class AudioFormatWriter {
public:
    virtual ~AudioFormatWriter() = default;
    double sampleRate = 0;
    unsigned numChannels = 0;
    unsigned bitsPerSample = 0;
    bool usesFloatingPointData = false;

    /* One buffer per channel (a null one writes zeros). */
    virtual bool write(const int *const *samples, int numSamples) = 0;
    virtual bool resetWritePosition() { return false; }
    /* Writes what a file needs at its end (headers, sizes): false on failure. */
    virtual bool finish() { return true; }
};

class AudioFormat {
public:
    AudioFormat(const std::string &name, std::vector<std::string> extensions)
        : name_(name), extensions_(std::move(extensions)) {}
    virtual ~AudioFormat() = default;
    const std::string &getFormatName() const { return name_; }
    const std::vector<std::string> &getFileExtensions() const { return extensions_; }
    bool canHandleFile(const std::string &path) const;

    virtual std::vector<int> getPossibleSampleRates() const = 0;
    virtual std::vector<int> getPossibleBitDepths() const = 0;
    virtual bool canDoStereo() const { return true; }
    virtual bool canDoMono() const { return true; }
    virtual bool isCompressed() const { return false; }
    virtual bool canLoopRecord() const { return false; }
    /* A reader for the bytes, or null when they are not of this format. */
    virtual AudioFormatReader *createReaderFor(std::unique_ptr<ByteSource> source) = 0;
    /* A writer to the descriptor (which stays the caller's), or null. */
    virtual AudioFormatWriter *createWriterFor(int fd, double sampleRate, unsigned channels, int bits, int quality) = 0;
    virtual AudioFormatWriter *createWriterForFloat(int fd, double sampleRate, unsigned channels, int bits,
                                                    int quality, bool useFloat)
    {
        (void)useFloat;
        return createWriterFor(fd, sampleRate, channels, bits, quality);
    }

private:
    std::string name_;
    std::vector<std::string> extensions_;
};

class AudioFormatManager {
public:
    void registerFormat(std::unique_ptr<AudioFormat> format, bool makeDefault);
    /* WAV, AIFF, FLAC and Ogg Vorbis, in that order, WAV the default. */
    void registerBasicFormats();
    int getNumKnownFormats() const { return (int)formats_.size(); }
    AudioFormat *getKnownFormat(int i) const { return formats_[(size_t)i].get(); }
    AudioFormat *findFormatForFileExtension(const std::string &extension) const;
    /* A file on disk is tried by the formats that claim its suffix; bytes in
     * memory by every format in order (the headerless one, if registered,
     * takes whatever the others refuse). */
    AudioFormatReader *createReaderFor(const std::string &path) const;
    AudioFormatReader *createReaderFor(const void *data, int64_t size) const; /* the bytes outlive the reader */

private:
    std::vector<std::unique_ptr<AudioFormat>> formats_;
    int default_ = -1;
};

/* The suffix of a path with its dot, lower-cased ("" without one). */
std::string lowerSuffix(const std::string &path);

} // namespace vekaudio
#endif
