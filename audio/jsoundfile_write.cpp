/* jsoundfile: writing from floats, dither, the headerless writer, loop
 * rewriting and the list of writable formats.
 *
 * Nothing replaces a file until its new content is whole: a one-call write
 * ("writefloats", "writeraw", "rewriteloop") fills the atomic writer's
 * temporary beside the file, and a writer kept open ("preparetowrite" with
 * "writecallback") fills an unnamed scratch file that "finishwriting"
 * hands to the atomic writer. A failed write leaves the old file whole and
 * answers -1. */
#include "audio/chunks.h"
#include "audio/jsoundfile_internal.h"
#include "kernel/files/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

using namespace vekaudio;

namespace {

// These four ids pick the branches below: DATA and AIFF get a writer that can store floats, WF64
// changes one creation argument, and WAVE and AIFF qualify for rotation chunk by chunk.
const t_fourcc kRaw = VEK_FOURCC('D', 'A', 'T', 'A');
const t_fourcc kAiff = VEK_FOURCC('A', 'I', 'F', 'F');
const t_fourcc kWave = VEK_FOURCC('W', 'A', 'V', 'E');
const t_fourcc kWave64 = VEK_FOURCC('W', 'F', '6', '4');
// Both messages are shared by the writing calls in this source, so their text names writefloats
// even when "preparetowrite" or "writeraw" failed.
const char *kBogus = "jsoundfile_writefloats: bogus format specified";
const char *kNoStream = "jsoundfile_writefloats: could not create output stream. check permissions of output directory.";
const unsigned long long kBlockBytes = 16777216;

// Process-wide and read again for each dithered block, so a new seed takes effect from the next
// block of any object.
t_atom_ulong s_ditherseed = 0;

SoundFile &state(t_jsoundfile *x) { return *x->sf; }

// Points into the string's own storage, so the result is valid only while path lives unchanged.
// "/a/b.wav" gives "b.wav", and a path without a slash is returned whole.
const char *leafname(const std::string &path)
{
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

/* A writer on fd for the object's format id (or the headerless one). */
AudioFormatWriter *makewriter(t_jsoundfile *x, int fd, double rate, int channels, int bits, bool useFloat, bool raw)
{
    SoundFile &s = state(x);
    // Zero bits asks for the default depth. The caller owns the returned writer; null means the
    // message has already been posted, so callers just give up.
    if (bits == 0)
        bits = 24;
    AudioFormatWriter *w = nullptr;
    if (raw) {
        w = Q31RawAudioFormat().createWriterForFloat(fd, rate, (unsigned)channels, bits, 0, useFloat);
        s.writeCanLoop = false;
    } else {
        AudioFormat *f = formatForId(s.format);
        if (!f) {
            object_error(nullptr, "%s", kBogus);
            return nullptr;
        }
        // Only these formats receive useFloat. For the others the request is dropped here, which
        // is why writeblock asks the finished writer whether it takes floats instead of trusting
        // the caller's flag.
        if (s.format == kRaw || s.format == kAiff)
            w = f->createWriterForFloat(fd, rate, (unsigned)channels, bits, 0, useFloat);
        else
            w = f->createWriterFor(fd, rate, (unsigned)channels, bits, s.format == kWave64 ? 1 : 0);
        // Kept on the object because "writeformatcanloop" and the write callback consult it after
        // this call has returned.
        s.writeCanLoop = f->canLoopRecord();
    }
    if (!w)
        object_error(nullptr, "%s", kBogus);
    return w;
}

inline int quantize(double x, bool down)
{
    // Written as a negated comparison so that NaN also lands here and never reaches the integer
    // conversion. The scale is symmetric: -1 gives -2147483647 and 1 gives 2147483647.
    if (!(x > -1.0))
        return -2147483647;
    double v = std::min(x, 1.0) * 2147483647.0;
    // The object's quantization attribute selects floor. For 0.5 the product is 1073741823.5:
    // floor gives 1073741823, while lrint in the default rounding mode gives 1073741824.
    return down ? (int)std::floor(v) : (int)std::lrint(v);
}

/* One block of interleaved values to the writer: floats unchanged to a
 * float writer, else the full 32-bit range, dithered when asked. */
bool writeblock(t_jsoundfile *x, AudioFormatWriter *w, const float *data, unsigned long long values, int channels)
{
    // A write callback that arrives with no writer open, or with no channel count, ends here. The
    // message names the file being replaced if there is one, otherwise the object's current file.
    if (!w || channels <= 0) {
        SoundFile &s = state(x);
        object_error(nullptr, "%s: error writing file", leafname(s.writing.empty() ? s.file : s.writing));
        return false;
    }
    // Only whole frames are written: 7 values in 2 channels make 3 frames, and the last value is
    // ignored.
    size_t frames = (size_t)(values / (unsigned long long)channels);
    // Planar layout: channel c, frame i sits at c * frames + i. With 2 channels of 3 frames, the
    // second channel starts at index 3.
    std::vector<int> samples(frames * (size_t)channels);
    std::vector<const int *> ptrs((size_t)channels);
    bool down = x->quantization != 0;
    // The writer's interface takes int pointers, so for a float writer the 4 bytes of each float
    // travel unconverted in an int slot. A numeric cast here would destroy the samples.
    if (w->usesFloatingPointData) {
        for (int c = 0; c < channels; c++)
            for (size_t i = 0; i < frames; i++)
                std::memcpy(&samples[(size_t)c * frames + i], &data[i * (size_t)channels + (size_t)c], 4);
    } else if (x->dither == 0) {
        for (int c = 0; c < channels; c++)
            for (size_t i = 0; i < frames; i++)
                samples[(size_t)c * frames + i] = quantize(data[i * (size_t)channels + (size_t)c], down);
    } else {
        // inv is one step of the target depth on the -1 to 1 scale: at 16 bits s is 32768 and inv
        // is 1/32768.
        double s = std::ldexp(1.0, (int)w->bitsPerSample - 1), inv = 1.0 / s;
        vek_xoshiro256 rng;
        // The generator is seeded on each call, so a non-zero seed makes a block's noise
        // repeatable. Without one, the clock is mixed with the object's address, so two objects
        // writing at the same moment still get different noise.
        random_xoshiro256_seed(s_ditherseed ? s_ditherseed : (t_atom_ulong)(systimer_gettime() * 1000.0) ^ (t_atom_ulong)(uintptr_t)x,
                               &rng);
        // Dither 2 and above adds noise shaping through k; other non-zero values add plain noise.
        // e1 and e2 are the errors of the previous sample and the one before it.
        double k = x->dither >= 2 ? 0.5 : 0.0, e1 = 0, e2 = 0;
        for (int c = 0; c < channels; c++)
            for (size_t i = 0; i < frames; i++) {
                double v = data[i * (size_t)channels + (size_t)c];
                double r1 = random_xoshiro256_nextdouble_unipolar(&rng);
                double r2 = random_xoshiro256_nextdouble_unipolar(&rng);
                // The difference of two uniform values has a triangular distribution within one
                // step either way. The added half step turns a later rounding down to the target
                // depth into rounding to nearest.
                double noise = (r1 - r2) * inv + 0.5 * inv, y;
                if (k == 0) {
                    y = v + noise;
                } else {
                    // With k at 0.5 this is v + e1 - e2 / 2. If v is 0, e1 is 0.4 of a step and e2
                    // is 0.2, then u is 0.3 of a step.
                    double u = v + k * (2 * e1 - e2);
                    y = u + noise;
                    // q predicts the value at the target depth by rounding down; the extra 1
                    // corrects trunc, which goes towards zero for negatives: -1.5 becomes -2. The
                    // error is measured from u, before the noise, so the noise is shaped along
                    // with the rounding.
                    double q = std::trunc(s * y) - (y < 0 ? 1 : 0);
                    e2 = e1;
                    e1 = u - q * inv;
                }
                samples[(size_t)c * frames + i] = quantize(y, down);
            }
    }
    for (int c = 0; c < channels; c++)
        ptrs[(size_t)c] = samples.data() + (size_t)c * frames;
    if (w->write(ptrs.data(), (int)frames))
        return true;
    SoundFile &st = state(x);
    object_error(nullptr, "%s: error writing file", leafname(st.writing.empty() ? st.file : st.writing));
    return false;
}

/* Runs fill on the atomic writer's temporary for the named file: 0, or -1
 * with the output-stream message when not even the temporary was made. */
long replacefile(const std::string &path, const std::function<bool(int fd)> &fill)
{
    // entered separates the two kinds of failure: if fill never ran there was no temporary to
    // write to, and only then is the output-stream message posted. Returning EIO from the callback
    // is what stops the replacement when fill fails.
    bool entered = false, filled = false;
    int err = atomicfile_replace(path, [&](int fd) -> int {
        entered = true;
        filled = fill(fd);
        return filled ? 0 : EIO;
    });
    if (!entered)
        object_error(nullptr, "%s", kNoStream);
    return err == 0 && filled ? 0 : -1;
}

/* Rotates a PCM WAV or AIFF file chunk by chunk, carrying its other chunks
 * and moving its markers; false when the file is not such a file. */
bool rotatepcm(SoundFile &s, int64_t start, long *result)
{
    // The return value only says whether this method applies. Once rotation has been tried it is
    // true even if the write failed, and *result carries the outcome, so the caller doesn't go on
    // to re-encode.
    AudioFormatReader *r = s.reader.get();
    if ((s.format != kWave && s.format != kAiff) || r->bitsPerSample % 8)
        return false;
    std::unique_ptr<ByteSource> src = ByteSource::openFile(s.file);
    if (!src)
        return false;
    ChunkList list = listChunks(*src);
    SampleData data;
    int64_t frameBytes = (int64_t)r->numChannels * (r->bitsPerSample / 8), frames = r->lengthInSamples;
    // The chunk's size must agree exactly with the reader's length, since rotation moves raw
    // bytes: 1000 frames of 16-bit stereo need 4 bytes each, 4000 in all. Otherwise the file is
    // left to rotatecoded.
    if (!findSampleData(*src, list, data) || frameBytes <= 0 || data.bytes != frames * frameBytes)
        return false;
    *result = replacefile(s.file, [&](int fd) {
        return rotateChunks(*src, list, data, frameBytes, frames, start, fd) == 0;
    });
    return true;
}

/* Decodes and re-encodes: frames start … end, then 0 … start − 1. */
long rotatecoded(t_jsoundfile *x, int64_t start)
{
    SoundFile &s = state(x);
    AudioFormatReader *r = s.reader.get();
    return replacefile(s.file, [&](int fd) {
        // The writer is built with the reader's rate, channels and depth, so the rewritten file
        // asks for the same sample format as the old one.
        std::unique_ptr<AudioFormatWriter> w(makewriter(x, fd, r->sampleRate, (int)r->numChannels,
                                                        (int)r->bitsPerSample, r->usesFloatingPointData, false));
        if (!w)
            return false;
        const int block = 4096;
        std::vector<int> buf((size_t)block * r->numChannels);
        std::vector<int *> ch(r->numChannels);
        for (unsigned c = 0; c < r->numChannels; c++)
            ch[c] = buf.data() + (size_t)c * block;
        int64_t length = r->lengthInSamples;
        for (int64_t done = 0; done < length;) {
            // A block is cut at the end of the source so that no read wraps. With length 10000 and
            // start 9000, the reads are 1000 frames from 9000, then 4096 from 0, 4096 from 4096
            // and 808 from 8192.
            int n = (int)std::min<int64_t>(block, length - done);
            int64_t from = (start + done) % length;
            n = (int)std::min<int64_t>(n, length - from);
            if (!r->readSamples(ch.data(), (int)r->numChannels, 0, from, n) ||
                !w->write((const int *const *)ch.data(), n))
                return false;
            done += n;
        }
        // The result of finish decides whether the temporary replaces the file, so it must be part
        // of the return value.
        return w->finish();
    });
}

} // namespace

namespace vekaudio {
void setDitherSeed(t_atom_ulong seed) { s_ditherseed = seed; }
} // namespace vekaudio

long jsoundfile_preparetowrite(t_jsoundfile *x, long channels, long bits, long useFloat)
{
    SoundFile &s = state(x);
    // An earlier writer is completed first, as its scratch file and target name are about to be
    // replaced. Its failure is reported there but doesn't stop the new one.
    jsoundfile_finishwriting(x);
    if (!s.named)
        return -1;
    std::unique_ptr<ScratchFile> scratch(new ScratchFile(s.file));
    if (scratch->fd() < 0) {
        object_error(nullptr, "%s", kNoStream);
        return -1;
    }
    AudioFormatWriter *w = makewriter(x, scratch->fd(), s.sr, (int)channels, (int)bits, (char)useFloat != 0, false);
    if (!w)
        return -1;
    // The object is changed only after every step has succeeded; on the failures above, the local
    // pointer discards the scratch file.
    s.writer.reset(w);
    s.scratch = std::move(scratch);
    // The target is remembered separately, so the commit still goes to this file if the object's
    // file name changes while the writer is open.
    s.writing = s.file;
    return 0;
}

long jsoundfile_finishwriting(t_jsoundfile *x)
{
    SoundFile &s = state(x);
    if (!s.writer)
        return 0;
    // The order matters: finish completes the content and the writer is dropped before the scratch
    // file it wrote to is committed. If finish fails, commit is skipped and the old file stays.
    bool ok = s.writer->finish();
    s.writer.reset();
    int err = ok ? s.scratch->commit(s.writing) : EIO;
    if (err)
        object_error(nullptr, "%s: error writing file", leafname(s.writing));
    s.scratch.reset();
    s.writing.clear();
    return err ? -1 : 0;
}

long jsoundfile_writefloats(t_jsoundfile *x, const float *data, unsigned long long frames, long channels, long bits,
                            long useFloat)
{
    SoundFile &s = state(x);
    jsoundfile_finishwriting(x);
    // Null data is accepted with zero frames, which produces a file with no samples.
    if (!s.named || channels <= 0 || (!data && frames))
        return -1;
    unsigned long long perFrame = (unsigned long long)(bits / 8) * (unsigned long long)channels;
    // Long writes are split to bound the conversion buffers. At 24-bit stereo a frame is 6 bytes,
    // so a block holds 2796202 frames and 10000000 frames take four blocks. Depths under 8,
    // including the default 0, make perFrame zero and go out as one block, which also avoids
    // dividing by zero.
    unsigned long long block =
        perFrame == 0 || frames * perFrame <= kBlockBytes ? frames : std::max(1ULL, kBlockBytes / perFrame);
    return replacefile(s.file, [&](int fd) {
        std::unique_ptr<AudioFormatWriter> w(makewriter(x, fd, s.sr, (int)channels, (int)bits, (char)useFloat, false));
        if (!w)
            return false;
        for (unsigned long long done = 0; done < frames; done += block) {
            unsigned long long n = std::min(block, frames - done);
            if (!writeblock(x, w.get(), data + done * (unsigned long long)channels, n * (unsigned long long)channels,
                            (int)channels))
                return false;
        }
        return w->finish();
    });
}

long jsoundfile_writeraw(t_jsoundfile *x, long path, const char *name, t_jsoundfile_rwraw_data *d)
{
    SoundFile &s = state(x);
    closeFile(x);
    // The name is taken only after the previous file is closed, and each exit closes again, so the
    // object holds no file after this call.
    if (!d || !nameFile(x, (short)path, name) || !s.named || d->channels <= 0 || d->frames < 0 ||
        (!d->data && d->frames)) {
        closeFile(x);
        return -1;
    }
    bool useFloat = false;
    int bits = rawBits(d->sampletype, &useFloat);
    long result = replacefile(s.file, [&](int fd) {
        // The last argument must stay true: the cast below relies on makewriter having built the
        // raw format's writer. Byte order is set before the first block is written.
        std::unique_ptr<AudioFormatWriter> w(makewriter(x, fd, d->samplerate, d->channels, bits, useFloat, true));
        if (!w)
            return false;
        ((Q31RawAudioFormatWriter *)w.get())->littleEndian = d->littleendian != 0;
        return writeblock(x, w.get(), d->data, (unsigned long long)d->frames, d->channels) && w->finish();
    });
    closeFile(x);
    return result;
}

void jsoundfile_resetwriteposition(t_jsoundfile *x)
{
    SoundFile &s = state(x);
    if (s.writer && !s.writer->resetWritePosition())
        object_error(nullptr, "jsoundfile: could not reset write position");
}

long jsoundfile_writecallback(t_jsoundfile *x, t_asyncfile_params *p)
{
    if (!p)
        return 0;
    SoundFile &s = state(x);
    // The rewind comes before the block, so a looping recording overwrites from the beginning with
    // this very buffer. Formats that can't loop ignore the request and keep appending.
    if (p->unused2 && s.writeCanLoop)
        jsoundfile_resetwriteposition(x);
    bool ok = writeblock(x, s.writer.get(), (const float *)p->buffer, p->count, (int)p->unused1);
    // Failure is reported through the request, not the return value. donecount counts values, as
    // count does, not frames.
    p->donecount = ok ? (long long)p->count : 0;
    p->result = ok ? 0 : -1;
    return 0;
}

long jsoundfile_writestatus(t_jsoundfile *x) { return state(x).writer ? 1 : 0; }

long jsoundfile_writeformatcanloop(t_jsoundfile *x) { return state(x).writeCanLoop ? 1 : 0; }

void jsoundfile_getwriteabletypes(t_jsoundfile *, t_fourcc **ids, symbol ***exts, long *count, char *flag)
{
    AudioFormatManager &m = formatManager();
    std::vector<AudioFormat *> kept;
    for (int i = 0; i < m.getNumKnownFormats(); i++) {
        std::string name = m.getKnownFormat(i)->getFormatName();
        // Lower-casing makes the name test below independent of case. The unsigned char cast is
        // needed because tolower is undefined for negative values.
        for (char &c : name)
            c = (char)std::tolower((unsigned char)c);
        if (name.find("mp3") == std::string::npos && name.find("core") == std::string::npos)
            kept.push_back(m.getKnownFormat(i));
    }
    long n = (long)kept.size();
    // At least one element is requested, so an empty list still yields real arrays. Arrays handed
    // out through ids and exts become the caller's to free; one that wasn't asked for is freed
    // below.
    t_fourcc *idv = (t_fourcc *)sysmem_newptr((long)sizeof(t_fourcc) * std::max(n, 1L));
    symbol **extv = (symbol **)sysmem_newptr((long)sizeof(symbol *) * std::max(n, 1L));
    for (long i = 0; i < n && idv && extv; i++) {
        t_fourcc id = formatIdForName(kept[(size_t)i]->getFormatName());
        idv[i] = id == VEK_FOURCC('?', '?', '?', '?') ? 0 : id;
        const auto &e = kept[(size_t)i]->getFileExtensions();
        extv[i] = gensym(e.empty() ? "" : e[0].c_str());
    }
    if (ids)
        *ids = idv;
    else if (idv)
        sysmem_freeptr(idv);
    if (exts)
        *exts = extv;
    else if (extv)
        sysmem_freeptr(extv);
    // The count is zero if either allocation failed, so a caller that goes by it never indexes a
    // missing array.
    if (count)
        *count = idv && extv ? n : 0;
    if (flag)
        *flag = 1;
}

long jsoundfile_rewriteloop(t_jsoundfile *x, const char *name, long path, long long start)
{
    SoundFile &s = state(x);
    // A non-null answer from "open" is its error. The reader and a file on disk are both required,
    // since the rotation reads the one and replaces the other.
    if (object_method(x, gensym("open"), (void *)(t_ptr_int)path, (void *)name, (void *)0, (void *)0) != nullptr ||
        !s.reader || !s.named) {
        closeFile(x);
        return -1;
    }
    int64_t length = s.reader->lengthInSamples;
    if (start < 0 || start > length) {
        closeFile(x);
        return -1;
    }
    // A start equal to the length is allowed and wraps to 0, leaving the order unchanged. The test
    // also keeps an empty file from dividing by zero.
    if (length > 0)
        start %= length;
    long result = 0;
    // The chunk rotation is preferred because it copies samples without decoding and keeps the
    // other chunks; re-encoding is the fallback. For 1000 frames and start 250, both yield frames
    // 250 to 999, then 0 to 249.
    if (!rotatepcm(s, start, &result))
        result = length > 0 ? rotatecoded(x, start) : -1;
    closeFile(x);
    return result;
}
