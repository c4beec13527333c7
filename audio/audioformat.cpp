/* The format manager and the libsndfile formats. libsndfile reads through
 * its virtual I/O over a ByteSource, so files on disk and files held in
 * memory (a collective's) take one path; it writes to a descriptor the
 * caller owns. Its normalised float reads equal the left-aligned integers
 * scaled by 2^-31, which is what readFloats promises. */
#include "audio/audioformat.h"

#include "audio/chunks.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vekaudio {

// Opens and writes audio files through a list of format objects held by a manager. A lookup by
// path tries the formats whose suffix matches and moves on when one rejects the content; a lookup
// in memory tries them in registration order. The reader that results owns its source and decodes
// to separate integer channels or interleaved floats. A format also makes writers, which
// interleave separate channels and report the final outcome from finish.
std::string lowerSuffix(const std::string &path)
{
    size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string s = path.substr(dot);
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// The comparison is exact once the path's suffix is lowered, so a format has to list its
// extensions in lower case with the dot: "TAKE.WAV" becomes ".wav".
bool AudioFormat::canHandleFile(const std::string &path) const
{
    std::string suffix = lowerSuffix(path);
    return std::find(extensions_.begin(), extensions_.end(), suffix) != extensions_.end();
}

// Silences the whole range when it runs past the end, then cuts numSamples to what the file holds.
// With a length of 1000, 200 samples from 900 give 200 zeros and numSamples becomes 100. False
// means nothing is left to decode, not an error.
bool AudioFormatReader::clipToLength(int *const *dest, int numDest, int startOffsetInDest, int64_t start,
                                     int &numSamples) const
{
    if (numSamples <= 0)
        return false;
    if (start + numSamples > lengthInSamples) {
        for (int c = 0; c < numDest; c++)
            if (dest[c])
                std::memset(dest[c] + startOffsetInDest, 0, sizeof(int) * (size_t)numSamples);
        int64_t left = lengthInSamples - start;
        numSamples = left > 0 ? (int)left : 0;
    }
    return numSamples > 0;
}

void AudioFormatReader::prepareToRead(int frames)
{
    size_t want = (size_t)std::max(frames, 1) * std::max(numChannels, 1u);
    if (scratch_.size() < want)
        scratch_.resize(want);
    if (scratchChannels_.size() < std::max(numChannels, 1u))
        scratchChannels_.resize(std::max(numChannels, 1u));
}

// Decodes blocks through readSamples and interleaves them into dest, which must hold frames *
// numChannels floats. When a block fails, the earlier ones are already in dest.
bool AudioFormatReader::readFloats(float *dest, int64_t start, int64_t frames)
{
    if (numChannels == 0)
        return true;
    if (scratch_.empty())
        prepareToRead(4096);
    prepareToRead(0); /* a description changed since: room for its channels */
    // Room for 4096 stereo frames is 8192 ints; if the owner then sets 6 channels, the block
    // becomes 1365 frames. The call above guarantees at least one, without which the loop would
    // not advance.
    int block = (int)(scratch_.size() / numChannels);
    int **channels = scratchChannels_.data();
    for (int64_t done = 0; done < frames;) {
        int n = (int)std::min<int64_t>(block, frames - done);
        for (unsigned c = 0; c < numChannels; c++)
            channels[c] = scratch_.data() + (size_t)c * (size_t)block;
        if (!readSamples(channels, (int)numChannels, 0, start + done, n))
            return false;
        for (int i = 0; i < n; i++)
            for (unsigned c = 0; c < numChannels; c++) {
                // The int carries either the bits of a float, copied unchanged, or a left-aligned
                // sample. Scaling runs in double because a float can't hold every 32-bit int
                // exactly; 1073741824 gives 0.5.
                int v = channels[c][i];
                float f;
                if (usesFloatingPointData)
                    std::memcpy(&f, &v, 4);
                else
                    f = (float)((double)v * (1.0 / 2147483648.0));
                dest[(size_t)(done + i) * numChannels + c] = f;
            }
        done += n;
    }
    return true;
}

namespace {

sf_count_t vio_length(void *s) { return ((ByteSource *)s)->size(); }
sf_count_t vio_seek(sf_count_t offset, int whence, void *s)
{
    ByteSource *b = (ByteSource *)s;
    b->seek(whence == SEEK_SET ? offset : whence == SEEK_CUR ? b->position() + offset : b->size() + offset);
    return b->position();
}
sf_count_t vio_read(void *into, sf_count_t n, void *s) { return ((ByteSource *)s)->read(into, n); }
sf_count_t vio_write(const void *, sf_count_t, void *) { return 0; }
sf_count_t vio_tell(void *s) { return ((ByteSource *)s)->position(); }
SF_VIRTUAL_IO s_vio = {vio_length, vio_seek, vio_read, vio_write, vio_tell};

class SndfileReader : public AudioFormatReader {
public:
    SndfileReader(const std::string &name, std::unique_ptr<ByteSource> source, SNDFILE *file, const SF_INFO &info)
        : AudioFormatReader(name), source_(std::move(source)), file_(file)
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned)info.channels;
        lengthInSamples = info.frames;
        switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: bitsPerSample = 8; break;
        case SF_FORMAT_PCM_16: bitsPerSample = 16; break;
        case SF_FORMAT_PCM_24: bitsPerSample = 24; break;
        case SF_FORMAT_PCM_32: bitsPerSample = 32; break;
        case SF_FORMAT_FLOAT: bitsPerSample = 32; usesFloatingPointData = true; break;
        case SF_FORMAT_DOUBLE: bitsPerSample = 64; usesFloatingPointData = true; break;
        default: bitsPerSample = 16; usesFloatingPointData = true; break; /* Vorbis and other coded data */
        }
        // Copies of the decoder's layout, kept because the owner may change the public fields
        // while libsndfile goes on delivering the file's own channel count and type.
        channels_ = numChannels;
        float_ = usesFloatingPointData;
        /* what sf_readf_int would make of float data is not its bits: read floats */
    }
    // The handle goes first: members are destroyed after this body, so source_ is still alive if
    // closing calls back into it.
    ~SndfileReader() override { sf_close(file_); }

    ByteSource &source() { return *source_; }
    std::vector<uint8_t> instrument, markers;
    bool hasInstrument = false, hasMarkers = false;

    const std::vector<uint8_t> *getInstrumentData() const override { return hasInstrument ? &instrument : nullptr; }
    const std::vector<uint8_t> *getMarkerData() const override { return hasMarkers ? &markers : nullptr; }

    // Null destinations are skipped. Floating-point files leave the bits of a float in each int,
    // so the caller has to consult usesFloatingPointData before using the values.
    bool readSamples(int *const *dest, int numDest, int startOffsetInDest, int64_t start, int numSamples) override
    {
        if (!clipToLength(dest, numDest, startOffsetInDest, start, numSamples))
            return true;
        if (!seekTo(start))
            return false;
        scratch_.resize((size_t)numSamples * channels_);
        sf_count_t got = float_ ? sf_readf_float(file_, (float *)scratch_.data(), numSamples)
                                : sf_readf_int(file_, scratch_.data(), numSamples);
        at_ = start + (got > 0 ? got : 0);
        // A short read leaves old samples in the tail of the scratch buffer, so they are cleared
        // before the copy. On a negative count, an error, the whole buffer is cleared and the call
        // returns false.
        if (got < numSamples)
            std::fill(scratch_.begin() + (got > 0 ? got : 0) * channels_, scratch_.end(), 0);
        for (int c = 0; c < numDest; c++) {
            if (!dest[c])
                continue;
            // Destinations beyond the file's channels repeat its last one, so a mono file read
            // into two buffers gives the same signal in both.
            unsigned from = std::min((unsigned)c, channels_ - 1);
            for (int i = 0; i < numSamples; i++)
                dest[c][startOffsetInDest + i] = scratch_[(size_t)i * channels_ + from];
        }
        return got >= 0;
    }

    /* Reads straight into dest when the description still is the file's;
     * a description changed by the owner goes through the general path. */
    bool readFloats(float *dest, int64_t start, int64_t frames) override
    {
        if (numChannels != channels_ || usesFloatingPointData != float_ || numChannels == 0)
            return numChannels == 0 || AudioFormatReader::readFloats(dest, start, frames);
        // With a length of 1000, 200 frames from 900 decode 100, and the fill below silences the
        // other 100 along with whatever a short read leaves out.
        int64_t inside = std::max<int64_t>(0, std::min(frames, lengthInSamples - start));
        sf_count_t got = 0;
        if (inside > 0) {
            if (!seekTo(start))
                return false;
            got = sf_readf_float(file_, dest, inside);
            if (got < 0)
                return false;
            at_ = start + got;
        }
        std::fill(dest + (size_t)got * numChannels, dest + (size_t)frames * numChannels, 0.0f);
        return true;
    }

private:
    // at_ is the frame the decoder stands on, so consecutive reads skip sf_seek. It has to advance
    // by the frames really delivered, or the next read would start in the wrong place.
    bool seekTo(int64_t frame)
    {
        if (frame == at_)
            return true;
        if (sf_seek(file_, frame, SEEK_SET) < 0)
            return false;
        at_ = frame;
        return true;
    }

    std::unique_ptr<ByteSource> source_;
    SNDFILE *file_;
    unsigned channels_ = 0; /* the file's own, whatever the owner sets */
    bool float_ = false;
    int64_t at_ = 0;
    // Separate from the base class's buffer of the same name: the base readFloats hands out
    // pointers into its own while calling readSamples, which resizes this one.
    std::vector<int> scratch_;
};

// Owns the libsndfile handle but not the descriptor under it. A null file_ marks a finished
// writer: write and resetWritePosition then fail, and finish repeats its first result.
class SndfileWriter : public AudioFormatWriter {
public:
    SndfileWriter(SNDFILE *file, const SF_INFO &info, unsigned bits, bool useFloat) : file_(file)
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned)info.channels;
        bitsPerSample = bits;
        usesFloatingPointData = useFloat;
    }
    ~SndfileWriter() override { finish(); }

    // Writes silence for a null channel. For a float writer the ints must hold the bits of floats,
    // since the buffer is passed on without conversion.
    bool write(const int *const *samples, int numSamples) override
    {
        if (!file_ || numSamples < 0)
            return false;
        interleaved_.resize((size_t)numSamples * numChannels);
        for (unsigned c = 0; c < numChannels; c++)
            for (int i = 0; i < numSamples; i++)
                interleaved_[(size_t)i * numChannels + c] = samples[c] ? samples[c][i] : 0;
        sf_count_t put = usesFloatingPointData ? sf_writef_float(file_, (const float *)interleaved_.data(), numSamples)
                                               : sf_writef_int(file_, interleaved_.data(), numSamples);
        return put == numSamples;
    }

    bool resetWritePosition() override { return file_ && sf_seek(file_, 0, SEEK_SET | SFM_WRITE) == 0; }

    bool finish() override
    {
        if (!file_)
            return ok_;
        // The error state has to be read before sf_close, which frees the handle; a failure in
        // either makes the result false.
        ok_ = sf_error(file_) == SF_ERR_NO_ERROR;
        ok_ = sf_close(file_) == 0 && ok_;
        file_ = nullptr;
        return ok_;
    }

private:
    SNDFILE *file_;
    bool ok_ = true;
    std::vector<int> interleaved_;
};

class SndfileFormat : public AudioFormat {
public:
    SndfileFormat(const std::string &name, std::vector<std::string> ext, int major, bool loops, bool coded,
                  std::vector<int> bits)
        : AudioFormat(name, std::move(ext)), major_(major), loops_(loops), coded_(coded), bits_(std::move(bits)) {}

    std::vector<int> getPossibleSampleRates() const override
    {
        return {8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    }
    std::vector<int> getPossibleBitDepths() const override { return bits_; }
    bool isCompressed() const override { return coded_; }
    bool canLoopRecord() const override { return loops_; }

    AudioFormatReader *createReaderFor(std::unique_ptr<ByteSource> source) override
    {
        if (!source)
            return nullptr;
        source->seek(0);
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        SNDFILE *file = sf_open_virtual(&s_vio, SFM_READ, &info, source.get());
        if (!file)
            return nullptr;
        // libsndfile recognises content by itself, so the type is compared here: an AIFF file
        // named .wav is refused by the WAV format. WAVEX is the extensible form of WAV and has its
        // own type code.
        int major = info.format & SF_FORMAT_TYPEMASK;
        if (!(major == major_ || (major_ == SF_FORMAT_WAV && major == SF_FORMAT_WAVEX)) || info.channels <= 0 ||
            info.samplerate <= 0 || info.frames < 0 || info.frames == SF_COUNT_MAX) { /* no length: damaged */
            sf_close(file);
            return nullptr;
        }
        SndfileReader *r = new SndfileReader(getFormatName(), std::move(source), file, info);
        readChunks(*r);
        return r;
    }

    AudioFormatWriter *createWriterFor(int fd, double sampleRate, unsigned channels, int bits, int quality) override
    {
        (void)quality;
        return makeWriter(fd, sampleRate, channels, bits, false);
    }

protected:
    AudioFormatWriter *makeWriter(int fd, double sampleRate, unsigned channels, int bits, bool useFloat)
    {
        int sub = subtype(bits, useFloat);
        if (fd < 0 || channels == 0 || sampleRate <= 0 || !sub)
            return nullptr;
        SF_INFO info;
        std::memset(&info, 0, sizeof info);
        info.samplerate = (int)sampleRate;
        info.channels = (int)channels;
        info.format = major_ | sub;
        if (!sf_format_check(&info))
            return nullptr;
        SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, 0);
        if (!file)
            return nullptr;
        // The float flag follows the subtype chosen, not useFloat: a 16-bit request with useFloat
        // set is written as integers, and Vorbis takes floats even when useFloat is false.
        return new SndfileWriter(file, info, (unsigned)bits, sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_VORBIS);
    }

private:
    // 0 stands for an unsupported depth. Ogg ignores the depth asked for; 8-bit samples are
    // unsigned in WAV and signed in the other formats.
    int subtype(int bits, bool useFloat) const
    {
        if (major_ == SF_FORMAT_OGG)
            return SF_FORMAT_VORBIS;
        if (std::find(bits_.begin(), bits_.end(), bits) == bits_.end())
            return 0;
        switch (bits) {
        case 8: return major_ == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        case 32: return useFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_32;
        default: return 0;
        }
    }

    /* The instrument and marker records of an AIFF file, a WAV file's "clm " text. */
    void readChunks(SndfileReader &r)
    {
        if (major_ != SF_FORMAT_AIFF && major_ != SF_FORMAT_WAV)
            return;
        ByteSource &s = r.source();
        // libsndfile reads through this same source and does not know of the chunk walk, so the
        // position is put back at the end; otherwise its next read could start in the wrong place.
        int64_t keep = s.position();
        ChunkList list = listChunks(s);
        if (list.kind == ChunkList::Aiff) {
            if (const Chunk *c = list.find(fourcc("INST")))
                r.hasInstrument = readInstrumentRecord(s, *c, r.instrument);
            if (const Chunk *c = list.find(fourcc("MARK")))
                r.hasMarkers = readMarkerRecord(s, *c, r.markers);
        } else if (list.kind == ChunkList::Riff) {
            if (const Chunk *c = list.find(fourcc("clm ")))
                r.metadataValues["clm "] = readChunkText(s, *c, 1 << 16);
        }
        s.seek(keep);
    }

    int major_;
    bool loops_, coded_;
    std::vector<int> bits_;
};

class AiffFormat : public SndfileFormat {
public:
    AiffFormat() : SndfileFormat("AIFF file", {".aiff", ".aif"}, SF_FORMAT_AIFF, true, false, {8, 16, 24, 32}) {}
    AudioFormatWriter *createWriterForFloat(int fd, double sampleRate, unsigned channels, int bits, int quality,
                                            bool useFloat) override
    {
        (void)quality;
        return makeWriter(fd, sampleRate, channels, bits, useFloat);
    }
};

} // namespace

void AudioFormatManager::registerFormat(std::unique_ptr<AudioFormat> format, bool makeDefault)
{
    if (!format)
        return;
    if (makeDefault)
        default_ = (int)formats_.size();
    formats_.push_back(std::move(format));
}

void AudioFormatManager::registerBasicFormats()
{
    registerFormat(std::unique_ptr<AudioFormat>(new SndfileFormat("WAV file", {".wav", ".bwf"}, SF_FORMAT_WAV, true,
                                                                  false, {8, 16, 24, 32})),
                   true);
    registerFormat(std::unique_ptr<AudioFormat>(new AiffFormat()), false);
    registerFormat(std::unique_ptr<AudioFormat>(
                       new SndfileFormat("FLAC file", {".flac"}, SF_FORMAT_FLAC, false, true, {8, 16, 24})),
                   false);
    registerFormat(std::unique_ptr<AudioFormat>(
                       new SndfileFormat("Ogg-Vorbis file", {".ogg"}, SF_FORMAT_OGG, false, true, {32})),
                   false);
}

AudioFormat *AudioFormatManager::findFormatForFileExtension(const std::string &extension) const
{
    // Accepts "wav", ".WAV" or a plain file name: "take.WAV" becomes ".take.WAV" and then ".wav".
    // An empty string becomes "." and matches none of the basic formats.
    std::string want = lowerSuffix(extension.empty() || extension[0] != '.' ? "." + extension : extension);
    for (const auto &f : formats_)
        if (f->canHandleFile(want))
            return f.get();
    return nullptr;
}

// A format that claims the suffix but can't open the content does not end the search; null means
// that none could.
AudioFormatReader *AudioFormatManager::createReaderFor(const std::string &path) const
{
    for (const auto &f : formats_)
        if (f->canHandleFile(path))
            if (AudioFormatReader *r = f->createReaderFor(ByteSource::openFile(path)))
                return r;
    return nullptr;
}

// With no name to go by, each format tries the bytes through a new source, as an attempt consumes
// the one it is given. The type check in SndfileFormat::createReaderFor leaves the match to the
// right format.
AudioFormatReader *AudioFormatManager::createReaderFor(const void *data, int64_t size) const
{
    for (const auto &f : formats_)
        if (AudioFormatReader *r = f->createReaderFor(ByteSource::fromMemory(data, size)))
            return r;
    return nullptr;
}

} // namespace vekaudio
