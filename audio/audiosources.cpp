/* The playback chain. The resampler at ratio 1 passes blocks through; at
 * any other ratio libsamplerate's callback interface pulls fixed blocks of
 * the input into buffers made by prepareToPlay, so a pull never allocates;
 * a block larger than the prepared size is rendered in prepared-size parts.
 * Linear interpolation keeps a 64-frame block far below its time budget. */
#include "audio/audiosources.h"

#include <samplerate.h>

#include <algorithm>
#include <cstring>

namespace vekaudio {

namespace {
constexpr int kPullFrames = 256;    /* input frames the resampler pulls at once */
constexpr double kMaxRatio = 256.0; /* libsamplerate's limit either way */
} // namespace

void AudioSourceChannelInfo::clear() const
{
    for (int c = 0; c < numChannels; c++)
        if (channels[c])
            std::memset(channels[c] + startSample, 0, sizeof(float) * (size_t)numSamples);
}

/* ---- reader source ---- */

void AudioFormatReaderSource::prepareToPlay(int blockSize, double)
{
    // Holds one block of interleaved frames with every channel of the file: 512 stereo frames take
    // 1024 floats. The lower bounds of 1 keep the buffer non-empty, so readInto gets a part size
    // of at least one frame.
    frames_.assign((size_t)std::max(blockSize, 1) * std::max(reader_->numChannels, 1u), 0.0f);
    reader_->prepareToRead(std::max(blockSize, 1));
}

// Reads n frames starting at file frame from, in parts no longer than frames_ holds, and spreads
// them over the separate output channels. A part that cannot be read becomes silence and still
// counts as done.
void AudioFormatReaderSource::readInto(const AudioSourceChannelInfo &info, int offset, int64_t from, int n)
{
    unsigned fileChannels = std::max(reader_->numChannels, 1u);
    size_t block = frames_.size() / fileChannels;
    for (int done = 0; done < n;) {
        int take = (int)std::min<size_t>(block, (size_t)(n - done));
        if (take <= 0 || !reader_->readFloats(frames_.data(), from + done, take))
            std::fill(frames_.begin(), frames_.begin() + (size_t)std::max(take, 0) * fileChannels, 0.0f);
        // Before prepareToPlay frames_ is empty and take is 0; without this exit the loop would
        // never advance.
        if (take <= 0)
            break;
        for (int c = 0; c < info.numChannels; c++) {
            if (!info.channels[c])
                continue;
            // Outputs beyond the file's channels repeat its last one: a mono file reaches every
            // output, and a stereo file on four outputs gives 0, 1, 1, 1.
            unsigned f = std::min((unsigned)c, fileChannels - 1);
            float *out = info.channels[c] + info.startSample + offset + done;
            for (int i = 0; i < take; i++)
                out[i] = frames_[(size_t)i * fileChannels + f];
        }
        done += take;
    }
}

void AudioFormatReaderSource::getNextAudioBlock(const AudioSourceChannelInfo &info)
{
    int64_t length = getTotalLength(), pos = position_.load();
    // With 1000 frames, position 900 and a block of 256, inside is 100: the last 156 frames are
    // cleared and the position becomes 1156. Letting it run past the end is what the transport's
    // end test sees.
    if (!looping_ || length <= 0) {
        int inside = (int)std::max<int64_t>(0, std::min<int64_t>(info.numSamples, length - pos));
        if (inside < info.numSamples)
            AudioSourceChannelInfo{info.channels, info.numChannels, info.startSample + inside,
                                   info.numSamples - inside}.clear();
        if (inside > 0)
            readInto(info, 0, pos, inside);
        position_ = pos + info.numSamples;
        return;
    }
    int done = 0;
    // Folds back a position that a non-looping pass left beyond the end. A block may then wrap
    // repeatedly: length 100, position 90 and 64 frames read 10, then 54, and leave the position
    // at 54.
    pos %= length;
    while (done < info.numSamples) {
        int n = (int)std::min<int64_t>(info.numSamples - done, length - pos);
        readInto(info, done, pos, n);
        done += n;
        pos = (pos + n) % length;
    }
    position_ = pos;
}

/* ---- transport ---- */

void AudioTransportSource::setSource(PositionableAudioSource *source, int, void *, double sourceRate, int)
{
    std::lock_guard<std::mutex> g(lock_);
    source_ = source;
    sourceRate_ = sourceRate > 0 ? sourceRate : 44100;
    // A new source stays silent until start() is called.
    playing_ = false;
}

// Does not rewind: started at the end of a non-looping source, the transport stops again after one
// silent block.
void AudioTransportSource::start()
{
    std::lock_guard<std::mutex> g(lock_);
    if (source_)
        playing_.store(true, std::memory_order_release);
}

// Takes no lock, so it does not wait for a block being rendered; that block is completed.
void AudioTransportSource::stop() { playing_.store(false, std::memory_order_release); }

// Positions count frames at the source's rate, not the output's: 1.5 s at 44100 is frame 66150.
void AudioTransportSource::setPosition(double seconds) { setNextReadPosition((int64_t)(seconds * sourceRate_)); }

double AudioTransportSource::getCurrentPosition() const { return (double)getNextReadPosition() / sourceRate_; }

double AudioTransportSource::getLengthInSeconds() const { return (double)getTotalLength() / sourceRate_; }

void AudioTransportSource::setNextReadPosition(int64_t p)
{
    std::lock_guard<std::mutex> g(lock_);
    if (source_)
        source_->setNextReadPosition(p);
}

int64_t AudioTransportSource::getNextReadPosition() const
{
    std::lock_guard<std::mutex> g(lock_);
    return source_ ? source_->getNextReadPosition() : 0;
}

void AudioTransportSource::prepareToPlay(int blockSize, double sampleRate)
{
    // Held while the source resizes its buffers, so that a pull cannot use them halfway.
    std::lock_guard<std::mutex> g(lock_);
    if (source_)
        source_->prepareToPlay(blockSize, sampleRate);
}

void AudioTransportSource::getNextAudioBlock(const AudioSourceChannelInfo &info)
{
    std::lock_guard<std::mutex> g(lock_);
    if (!source_ || !playing_.load(std::memory_order_acquire)) {
        info.clear();
        return;
    }
    source_->getNextAudioBlock(info);
    // Asks the source directly because lock_ is held and a std::mutex cannot be locked twice by
    // one thread, as this object's own getNextReadPosition would do.
    if (!source_->isLooping() && source_->getNextReadPosition() >= source_->getTotalLength())
        playing_.store(false, std::memory_order_release);
}

/* ---- resampler ---- */

ResamplingAudioSource::ResamplingAudioSource(AudioSource *input, int channels)
    : input_(input), channels_(std::max(channels, 1))
{
}

ResamplingAudioSource::~ResamplingAudioSource()
{
    if (state_)
        src_delete(state_);
}

void ResamplingAudioSource::setResamplingRatio(double ratio)
{
    // A ratio of 0 becomes 1/256, which also keeps the 1.0 / ratio in getNextAudioBlock finite.
    ratio_ = std::min(std::max(ratio, 1.0 / kMaxRatio), kMaxRatio);
}

void ResamplingAudioSource::prepareToPlay(int blockSize, double sampleRate)
{
    block_ = std::max(blockSize, 1);
    // The input must serve both paths: whole blocks at ratio 1 and kPullFrames otherwise. A block
    // of 64 therefore prepares it for 256.
    input_->prepareToPlay(std::max(block_, kPullFrames), sampleRate);
    if (state_)
        src_delete(state_);
    int err = 0;
    // The converter keeps this pointer for pull, so the object must stay at its address. If
    // creation fails, state_ is null and blocks pass through unresampled.
    state_ = src_callback_new(&ResamplingAudioSource::pull, SRC_LINEAR, channels_, &err, this);
    in_.assign((size_t)kPullFrames * channels_, 0.0f);
    out_.assign((size_t)block_ * channels_, 0.0f);
    planar_.assign((size_t)std::max(block_, kPullFrames) * channels_, 0.0f);
    planarChannels_.resize((size_t)channels_);
    // These pointers lead into planar_ and must be set again whenever it is reallocated.
    for (int c = 0; c < channels_; c++)
        planarChannels_[(size_t)c] = planar_.data() + (size_t)c * std::max(block_, kPullFrames);
}

// Called by libsamplerate when it needs more input. It renders separate channels, then interleaves
// them: in stereo, frame 2 of channel 1 lands at index 5.
long ResamplingAudioSource::pull(void *self, float **data)
{
    ResamplingAudioSource *r = (ResamplingAudioSource *)self;
    r->input_->getNextAudioBlock({r->planarChannels_.data(), r->channels_, 0, kPullFrames});
    for (int c = 0; c < r->channels_; c++)
        for (int i = 0; i < kPullFrames; i++)
            r->in_[(size_t)i * r->channels_ + c] = r->planarChannels_[(size_t)c][i];
    *data = r->in_.data();
    // Returning 0 would signal the end of input; a full count keeps the stream running, with
    // silence once the source has ended.
    return kPullFrames;
}

void ResamplingAudioSource::getNextAudioBlock(const AudioSourceChannelInfo &info)
{
    int used = std::min(info.numChannels, channels_);
    if (used < info.numChannels)
        AudioSourceChannelInfo{info.channels + used, info.numChannels - used, info.startSample, info.numSamples}
            .clear();
    double ratio = ratio_.load();
    if (ratio == 1.0 || !state_) {
        input_->getNextAudioBlock({info.channels, used, info.startSample, info.numSamples});
        return;
    }
    for (int done = 0; done < info.numSamples;) {
        int n = std::min(info.numSamples - done, block_);
        // libsamplerate expects output over input, the inverse of ratio_: at ratio 2 it gets 0.5,
        // and 64 output frames use about 128 input frames.
        long got = src_callback_read(state_, 1.0 / ratio, n, out_.data());
        // A short or failed read is completed with zeros, so old samples in out_ are not heard.
        if (got < n)
            std::fill(out_.begin() + std::max(got, 0L) * channels_, out_.begin() + (size_t)n * channels_, 0.0f);
        for (int c = 0; c < used; c++)
            if (info.channels[c])
                for (int i = 0; i < n; i++)
                    info.channels[c][info.startSample + done + i] = out_[(size_t)i * channels_ + c];
        done += n;
    }
}

} // namespace vekaudio
