/* jsoundfile: playback. The chain (reader source, transport, resampler)
 * renders into a float buffer of the object's that the caller's blocks
 * walk through; "playsamples" runs on the audio thread and allocates
 * nothing. The started flag is atomic: the render clears it, "start" sets
 * it, and the end-of-play callback runs once per start, on the first render
 * after the transport stopped. */
#include "audio/jsoundfile_internal.h"

#include <algorithm>
#include <cstring>

using namespace vekaudio;

namespace vekaudio {

void setUpPlayback(t_jsoundfile *x, int channels, int frames)
{
    SoundFile &s = *x->sf;
    AudioFormatReader *r = s.reader.get();
    int b = std::max(frames, 1);
    s.readerSource.reset(new AudioFormatReaderSource(r));
    s.transport.reset(new AudioTransportSource());
    s.transport->setSource(s.readerSource.get(), b, nullptr, r->sampleRate, 2);
    s.resampler.reset(new ResamplingAudioSource(s.transport.get(), 2));
    int m = channels < 0 ? (int)r->numChannels : channels;
    s.bufferFrames = b;
    s.infoStart = 0;
    s.buffer.assign((size_t)std::max(m, 0) * (size_t)b, 0.0f);
    s.channels.resize((size_t)std::max(m, 0));
    for (int c = 0; c < m; c++)
        s.channels[(size_t)c] = s.buffer.data() + (size_t)c * (size_t)b;
    s.transport->setPosition(0);
    /* prepared at once, so that no render has to size a buffer */
    s.resampler->prepareToPlay(s.blocksize ? (int)s.blocksize : b, s.sr > 0 ? s.sr : r->sampleRate);
}

} // namespace vekaudio

void jsoundfile_start(t_jsoundfile *x)
{
    SoundFile &s = *x->sf;
    if (!s.transport)
        return;
    s.transport->setPosition(0);
    s.transport->start();
    s.started = true;
}

void jsoundfile_stop(t_jsoundfile *x)
{
    if (x->sf->transport)
        x->sf->transport->stop();
}

void jsoundfile_resume(t_jsoundfile *x)
{
    if (x->sf->transport)
        x->sf->transport->start();
}

void jsoundfile_loop(t_jsoundfile *x, long on)
{
    SoundFile &s = *x->sf;
    if (!s.transport)
        return;
    s.transport->setLooping((int)on != 0);
    s.readerSource->setLooping((int)on != 0);
}

void jsoundfile_speed(t_jsoundfile *x, const double *ratio)
{
    if (x->sf->resampler && ratio && *ratio >= 0)
        x->sf->resampler->setResamplingRatio(*ratio);
}

void jsoundfile_getposition(t_jsoundfile *x, double *out)
{
    SoundFile &s = *x->sf;
    if (!out || !s.transport)
        return;
    double length = s.transport->getLengthInSeconds();
    *out = length > 0 ? s.transport->getCurrentPosition() / length : 0;
}

void jsoundfile_preparetoplay(t_jsoundfile *x, unsigned long block, const double *rate)
{
    SoundFile &s = *x->sf;
    s.blocksize = (t_uint32)block;
    if (rate)
        s.sr = (t_int32)*rate;
    if (s.resampler)
        s.resampler->prepareToPlay((int)s.blocksize, rate ? *rate : s.sr);
}

void jsoundfile_playsamples(t_jsoundfile *x, unsigned long channels, unsigned long frames, double **out)
{
    SoundFile &s = *x->sf;
    unsigned n = (unsigned)channels, want = (unsigned)frames;
    if (!out)
        return;
    if (!s.resampler) {
        for (unsigned c = 0; c < n; c++)
            if (out[c])
                std::memset(out[c], 0, sizeof(double) * want);
        return;
    }
    /* the buffer is a whole multiple of the blocks asked; a block that does
     * not fit starts at its beginning, and what exceeds the buffer is silence */
    unsigned render = std::min(want, (unsigned)s.bufferFrames);
    if (s.infoStart + (int)render > s.bufferFrames)
        s.infoStart = 0;
    int m = (int)s.channels.size();
    s.resampler->getNextAudioBlock({s.channels.data(), m, s.infoStart, (int)render});
    for (unsigned c = 0; c < n; c++) {
        if (!out[c])
            continue;
        unsigned i = 0;
        if ((int)c < m)
            for (const float *from = s.channels[c] + s.infoStart; i < render; i++)
                out[c][i] = from[i];
        for (; i < want; i++)
            out[c][i] = 0;
    }
    s.infoStart += (int)render;
    if (s.infoStart >= s.bufferFrames)
        s.infoStart -= s.bufferFrames;
    if (!s.transport->isPlaying() && s.open && s.started.exchange(false) && s.cbfn)
        s.cbfn(s.cbowner);
}

void jsoundfile_setcallback(t_jsoundfile *x, object *owner, void (*fn)(object *))
{
    x->sf->cbowner = owner;
    x->sf->cbfn = fn;
}
