/* The playback chain of a sound file: a reader source (frames of a reader,
 * looping or not) feeds a transport (start, stop, position), which feeds a
 * resampler (speed through libsamplerate). A block is pulled from the end
 * of the chain on the audio thread: getNextAudioBlock allocates nothing
 * once prepareToPlay has sized the buffers for the largest block, and the
 * transport's controls, called from other threads, take its lock only for
 * the few words they change. */
#ifndef VEK_AUDIO_AUDIOSOURCES_H
#define VEK_AUDIO_AUDIOSOURCES_H

#include "audio/audioformat.h"

#include <atomic>
#include <mutex>

typedef struct SRC_STATE_tag SRC_STATE;

namespace vekaudio {

struct AudioSourceChannelInfo {
    float *const *channels;
    int numChannels;
    int startSample;
    int numSamples;
    void clear() const;
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void prepareToPlay(int blockSize, double sampleRate) = 0;
    virtual void getNextAudioBlock(const AudioSourceChannelInfo &info) = 0;
};

class PositionableAudioSource : public AudioSource {
public:
    virtual void setNextReadPosition(int64_t position) = 0;
    virtual int64_t getNextReadPosition() const = 0;
    virtual int64_t getTotalLength() const = 0;
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool) {}
};

class AudioFormatReaderSource : public PositionableAudioSource {
public:
    explicit AudioFormatReaderSource(AudioFormatReader *reader) : reader_(reader) {} /* not owned */
    void prepareToPlay(int blockSize, double sampleRate) override;
    void getNextAudioBlock(const AudioSourceChannelInfo &info) override;
    void setNextReadPosition(int64_t p) override { position_ = p; }
    int64_t getNextReadPosition() const override { return position_; }
    int64_t getTotalLength() const override { return reader_->lengthInSamples; }
    bool isLooping() const override { return looping_; }
    void setLooping(bool on) override { looping_ = on; }
    AudioFormatReader *getAudioFormatReader() const { return reader_; }

private:
    void readInto(const AudioSourceChannelInfo &info, int offset, int64_t from, int n);
    AudioFormatReader *reader_;
    std::atomic<int64_t> position_{0};
    std::atomic<bool> looping_{false};
    std::vector<float> frames_;
};

class AudioTransportSource : public PositionableAudioSource {
public:
    /* readAhead, the thread and the sample-rate correction are accepted for
     * the shape of the call; reading happens in the pull. */
    void setSource(PositionableAudioSource *source, int readAhead, void *thread, double sourceRate, int maxChannels);
    void start();
    void stop();
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }
    void setPosition(double seconds);
    double getCurrentPosition() const;
    double getLengthInSeconds() const;
    void prepareToPlay(int blockSize, double sampleRate) override;
    void getNextAudioBlock(const AudioSourceChannelInfo &info) override;
    void setNextReadPosition(int64_t p) override;
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override { return source_ ? source_->getTotalLength() : 0; }
    bool isLooping() const override { return source_ && source_->isLooping(); }
    void setLooping(bool on) override
    {
        if (source_)
            source_->setLooping(on);
    }

private:
    PositionableAudioSource *source_ = nullptr;
    double sourceRate_ = 44100;
    std::atomic<bool> playing_{false};
    mutable std::mutex lock_;
};

class ResamplingAudioSource : public AudioSource {
public:
    ResamplingAudioSource(AudioSource *input, int channels);
    ~ResamplingAudioSource() override;
    /* Input frames per output frame: 2 plays at twice the speed. */
    void setResamplingRatio(double ratio);
    double getResamplingRatio() const { return ratio_.load(); }
    void prepareToPlay(int blockSize, double sampleRate) override;
    void getNextAudioBlock(const AudioSourceChannelInfo &info) override;

private:
    static long pull(void *self, float **data);
    AudioSource *input_;
    int channels_;
    std::atomic<double> ratio_{1.0};
    SRC_STATE *state_ = nullptr;
    int block_ = 0;
    std::vector<float> in_, out_, planar_;
    std::vector<float *> planarChannels_;
};

} // namespace vekaudio
#endif
