/* filestream~: streams a sound file out of two signal outlets at the audio
 * engine's rate, seeks, and encodes the file to a 16-bit mono WAV file on a
 * thread of its own. The file is decoded by libsndfile (the "file stream")
 * and converted to the engine's rate and two channels by libsamplerate (the
 * "mixer": frames copied at the file's own rate, linearly interpolated at
 * another, so that a vector costs little); positions are counted in bytes
 * of 32-bit float samples, as the console lines report them.
 *
 * Threads: messages run on the main thread and take the object's lock; the
 * perform routine runs on the audio thread and only tries the lock (a
 * vector that finds it held is silence), allocates nothing and posts
 * nothing: the end of the song and the end of an encoding reach the main
 * thread through queue elements. Each object owns all its state; the
 * encoder works on a decoder and a path of its own. */
#include "kernel/vek.h"
#include "kernel/files/regularfile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/* The audio library's entry points, bound by name once it is loaded. */
extern "C" {
typedef void (*dsp_perform64)(object *, object *, double **, long, double **, long, long, long, void *);
void class_dspinit(vekclass *c);
void z_dsp_setup(object *x, long nsignals);
void z_dsp_free(object *x);
}

namespace {

constexpr int kBufferSamples = 4048;     /* doubles; the mixer fills floats at its start */
constexpr long kFillBytes = 16192;       /* bytes asked of the mixer at once */
constexpr int kPullFrames = 1024;        /* file frames the mixer decodes at once */
constexpr long kEncodeBytes = 20000;     /* bytes the encoder moves at once */

/* A decoding stream of a file, positions in bytes of float samples. */
struct FileStream {
    SNDFILE *file = nullptr;
    SF_INFO info{};
    FileStream() = default;
    FileStream(const FileStream &) = delete;
    ~FileStream() { close(); }
    bool open(const std::string &path)
    {
        close();
        info = SF_INFO{};
        const char *refusal = nullptr;
        const int fd = regularfile_open(path.c_str(), &refusal);
        if (fd < 0) {
            error("filestream~: %s: %s", path.c_str(), refusal ? refusal : "can't be opened");
            return false;
        }
        file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
        if (file && (info.channels <= 0 || info.samplerate <= 0 || info.frames == SF_COUNT_MAX))
            close();
        return file != nullptr;
    }
    void close()
    {
        if (file)
            sf_close(file);
        file = nullptr;
    }
    unsigned long long frameBytes() const { return file ? (unsigned long long)info.channels * 4 : 0; }
    unsigned long long length() const { return file ? (unsigned long long)info.frames * frameBytes() : 0; }
    double bytes2seconds(unsigned long long b) const { return file ? (double)b / frameBytes() / info.samplerate : 0; }
    unsigned long long seconds2bytes(double s) const
    {
        return file && s > 0 ? (unsigned long long)(s * info.samplerate) * frameBytes() : 0;
    }
};

/* The file stream at a rate of the engine's, in two channels. */
struct Mixer {
    SRC_STATE *state = nullptr;
    FileStream *source = nullptr;
    double rate = 0;
    std::vector<float> pulled, stereo;
    bool ended = false;

    bool make(FileStream *s, double r)
    {
        free();
        rate = r;
        source = s;
        if (r <= 0 || !s || !s->file)
            return false;
        int err = 0;
        state = src_callback_new(&Mixer::pull, SRC_LINEAR, 2, &err, this);
        pulled.assign((size_t)kPullFrames * s->info.channels, 0.0f);
        stereo.assign((size_t)kPullFrames * 2, 0.0f);
        ended = false;
        return state != nullptr;
    }
    void free()
    {
        if (state)
            src_delete(state);
        state = nullptr;
    }
    void reset()
    {
        if (state)
            src_reset(state);
        ended = false;
    }
    /* Up to frames frames of the file as stereo into out: the frames read. */
    long decode(float *out, long frames)
    {
        sf_count_t got = sf_readf_float(source->file, pulled.data(), std::min<long>(frames, kPullFrames));
        if (got <= 0)
            return 0;
        int ch = source->info.channels;
        for (sf_count_t i = 0; i < got; i++) {
            const float *f = &pulled[(size_t)i * ch];
            out[i * 2] = f[0];
            out[i * 2 + 1] = ch > 1 ? f[1] : f[0];
        }
        return (long)got;
    }
    static long pull(void *self, float **data)
    {
        Mixer *m = (Mixer *)self;
        long got = m->decode(m->stereo.data(), kPullFrames);
        if (got == 0)
            m->ended = true;
        *data = m->stereo.data();
        return got;
    }
    /* Up to bytes bytes of stereo floats; the bytes given, -1 once ended.
     * At the file's own rate the frames are copied, else resampled. */
    long getData(float *into, long bytes)
    {
        if (!state || ended)
            return -1;
        long frames = bytes / 8, got = 0;
        if (rate == source->info.samplerate) {
            for (long n; got < frames && (n = decode(into + got * 2, frames - got)) > 0;)
                got += n;
            ended = got == 0;
        } else {
            got = src_callback_read(state, rate / source->info.samplerate, frames, into);
        }
        return got > 0 ? got * 8 : -1;
    }
    unsigned long long seconds2bytes(double s) const
    {
        return state && s > 0 ? (unsigned long long)(s * rate) * 8 : 0;
    }
};

struct t_filestream {
    object ob;
    double lastfloat;
    FileStream *file;
    unsigned songlength;
    Mixer *mixer;
    std::atomic<bool> playing;
    double samples[kBufferSamples];
    int readindex;
    int returned;
    unsigned long long filelength, mixerlength;
    int buffered;
    int filesamples;
    int endpos, playpos;
    outlet *messages;
    double sr;
    std::string *source, *target;
    systhread encoder;
    std::mutex *lock;
    qelem *endq, *encodedq;
    std::atomic<long> encodedrate;
    std::atomic<bool> encodepending;
};

vekclass *s_class = nullptr;

void send_state(t_filestream *x, const char *key, const char *value, const atom *extra = nullptr)
{
    atom a[2];
    atom_setsym(a, gensym(value));
    if (extra)
        a[1] = *extra;
    outlet_anything(x->messages, gensym(key), extra ? 2 : 1, a);
}

/* Opens the source anew and a mixer for it at the stored rate. Called
 * with the lock held. */
void readfile(t_filestream *x)
{
    post("%s", x->source->c_str());
    x->file->open(*x->source);
    x->filelength = x->file->length();
    x->filesamples = (int)(x->filelength / 4);
    post("streaming file [%llu bytes and %d samples]", x->filelength, x->filesamples);
    double seconds = x->file->bytes2seconds(x->filelength);
    x->songlength = (unsigned)seconds;
    post(" %u:%02u\n", x->songlength / 60, x->songlength % 60);
    x->playpos = 0;
    x->mixer->make(x->file, x->sr);
    x->mixerlength = x->mixer->seconds2bytes(x->songlength);
    x->endpos = (int)(x->mixerlength / 4) - 1;
    post("mixer: %llu bytes and %d samples]", x->mixerlength, x->endpos);
    x->readindex = x->buffered = 0;
    atom len;
    atom_setfloat(&len, (float)seconds);
    outlet_anything(x->messages, gensym("song_length"), 1, &len);
}

void filestream_read(t_filestream *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    std::lock_guard<std::mutex> g(*x->lock);
    *x->source = atom_getsym(argv)->name;
    readfile(x);
}

void filestream_play(t_filestream *x, symbol *, long, atom *)
{
    post("let's play!");
    x->playing = true;
}

void filestream_pause(t_filestream *x, symbol *, long, atom *)
{
    post("let's pause!");
    x->playing = false;
}

void seek(t_filestream *x, double ms)
{
    float s = (float)ms / 1000.0f;
    unsigned long long bytes = x->file->seconds2bytes(s);
    if (x->file->file) {
        sf_seek(x->file->file, (sf_count_t)(bytes / x->file->frameBytes()), SEEK_SET);
        x->mixer->reset();
    }
    post("successfully seek to second %.3f and bytes %llu", s, bytes);
    sf_count_t at = x->file->file ? sf_seek(x->file->file, 0, SEEK_CUR) : 0;
    double s2 = x->file->bytes2seconds((unsigned long long)std::max<sf_count_t>(at, 0) * x->file->frameBytes());
    post("original sec are %.3f and new secs are %.3f", s, s2);
    x->playpos = (int)(x->mixer->seconds2bytes(s2) / 4) + 1;
    post("New position in samples is %d. Samples to end are %d", x->playpos, x->endpos - x->playpos);
    std::fill(x->samples, x->samples + kBufferSamples, 0.0);
}

void filestream_seek(t_filestream *x, symbol *, long argc, atom *argv)
{
    std::lock_guard<std::mutex> g(*x->lock);
    seek(x, argc ? atom_getfloat(argv) : 0);
}

void filestream_stop(t_filestream *x, symbol *, long, atom *)
{
    post("let's stop!");
    x->playing = false;
    {
        std::lock_guard<std::mutex> g(*x->lock);
        if (!x->source->empty())
            seek(x, 0);
    }
    send_state(x, "song_state", "stopped");
}

void filestream_bang(t_filestream *x)
{
    post("bang is working");
    send_state(x, "song_state", "finished");
}

void filestream_float(t_filestream *x, double f) { x->lastfloat = f; }

void filestream_perform64(t_filestream *x, object *, double **, long, double **outs, long, long frames, long,
                          void *)
{
    double *l = outs[0], *r = outs[1];
    std::unique_lock<std::mutex> g(*x->lock, std::try_to_lock);
    if (!g.owns_lock()) {
        std::fill(l, l + frames, 0.0);
        std::fill(r, r + frames, 0.0);
        return;
    }
    for (long i = 0; i < frames; i++) {
        bool playing = x->playing.load(std::memory_order_relaxed);
        if (playing && x->playpos < x->endpos) {
            if (x->readindex >= x->buffered) {
                float *f = (float *)x->samples;
                x->returned = (int)x->mixer->getData(f, kFillBytes);
                x->buffered = x->returned / 4;
                for (int k = x->buffered - 1; k >= 0; k--)
                    x->samples[k] = f[k];
                x->readindex = 0;
            }
            if (x->readindex + 1 < x->buffered) {
                l[i] = x->samples[x->readindex];
                r[i] = x->samples[x->readindex + 1];
            } else {
                l[i] = r[i] = 0;
            }
            x->readindex += 2;
            x->playpos += 2;
        } else {
            l[i] = r[i] = 0;
        }
        if (playing && x->playpos >= x->endpos) {
            x->playing = false;
            qelem_set(x->endq);
        }
    }
}

/* The end of the song, on the main thread. */
void song_finished(t_filestream *x)
{
    {
        std::lock_guard<std::mutex> g(*x->lock);
        readfile(x);
    }
    send_state(x, "song_state", "finished");
    post("Song finished! Stopying play!!!!!!!");
}

void filestream_dsp64(t_filestream *x, object *dsp64, short *, double rate, long, long)
{
    {
        std::lock_guard<std::mutex> g(*x->lock);
        x->sr = rate;
        x->mixer->make(x->file, rate);
        if (!x->source->empty())
            readfile(x);
    }
    post("Mixer samplerate changed to %.f", rate);
    object_method(dsp64, gensym("dsp_add64"), x, (void *)filestream_perform64, (void *)0, (void *)0);
}

/* The target with its first "~" standing for $HOME (unchanged without one). */
std::string expand_home(const std::string &path)
{
    const char *home = std::getenv("HOME");
    size_t tilde = path.find('~');
    if (!home || tilde == std::string::npos)
        return path;
    return path.substr(0, tilde) + home + path.substr(tilde + 1);
}

/* Writes the source, mixed to one channel, as a 16-bit WAV file: to a
 * temporary beside the target, renamed over it when whole. */
struct EncodeJob {
    t_filestream *x;
    std::string source, target;
};

/* A new file beside the target for its content: made exclusively with the
 * usual mode of a new file (or the mode of the file it replaces), so the
 * umask shapes it; -1 when none can be made. */
int temporary_beside(const std::string &target, std::string &name)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat old;
    bool replaces = stat(target.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%06lx", (unsigned long)(std::rand() ^ (attempt * 7919)) & 0xffffff);
        name = folder + "/." + leaf + "." + tag + ".tmp";
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replaces)
                fchmod(fd, old.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    return -1;
}

/* The encoding itself; the source's rate, 0 when it could not be read. */
long encode_file(const EncodeJob &job)
{
    post("Encoding using new thread. Target file is %s", job.target.c_str());
    FileStream in;
    if (!in.open(job.source)) {
        post("Error reading from %s", job.source.c_str());
        return 0;
    }
    post("writing file [%llu bytes]", (unsigned long long)in.info.frames * 2);
    std::string name;
    int fd = temporary_beside(job.target, name);
    SF_INFO info{};
    info.samplerate = in.info.samplerate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *out = fd >= 0 ? sf_open_fd(fd, SFM_WRITE, &info, 0) : nullptr;
    bool ok = out != nullptr;
    int ch = in.info.channels;
    std::vector<float> piece((size_t)(kEncodeBytes / 4)), mono((size_t)(kEncodeBytes / 4));
    sf_count_t per = (sf_count_t)piece.size() / ch;
    for (sf_count_t got; ok && (got = sf_readf_float(in.file, piece.data(), per)) > 0;) {
        for (sf_count_t i = 0; i < got; i++) {
            float sum = 0;
            for (int c = 0; c < ch; c++)
                sum += piece[(size_t)(i * ch + c)];
            mono[(size_t)i] = sum / (float)ch;
        }
        ok = sf_writef_float(out, mono.data(), got) == got;
    }
    if (out)
        ok = sf_close(out) == 0 && ok;
    if (fd >= 0) {
        ok = fsync(fd) == 0 && ok;
        close(fd);
        if (!ok || rename(name.c_str(), job.target.c_str()) != 0)
            unlink(name.c_str());
    }
    if (!ok || fd < 0)
        post("Error writing %s", job.target.c_str());
    return in.info.samplerate;
}

/* The encoder thread: it returns rather than calling systhread_exit, so no
 * forced unwind crosses this library's C++ frames. */
void *encode(EncodeJob *job)
{
    t_filestream *x = job->x;
    x->encodedrate = encode_file(*job);
    delete job;
    qelem_set(x->encodedq);
    return nullptr;
}

/* The end of an encoding, on the main thread. */
void encoded(t_filestream *x)
{
    if (!x->encodepending.exchange(false))
        return;
    atom rate;
    atom_setlong(&rate, x->encodedrate.load());
    send_state(x, "encoding_state", "finished", &rate);
    vek_mainloop_hold(-1);
}

void join_encoder(t_filestream *x)
{
    if (!x->encoder)
        return;
    post("stopping our thread");
    unsigned int status = 0;
    systhread_join(x->encoder, &status);
    x->encoder = nullptr;
}

void filestream_write_file(t_filestream *x, symbol *, long argc, atom *argv)
{
    post("let's write the file to disk!");
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    *x->target = expand_home(atom_getsym(argv)->name);
    join_encoder(x);
    encoded(x); /* an ending not yet reported is reported before the next begins */
    post("starting a new thread");
    EncodeJob *job = new EncodeJob{x, *x->source, *x->target};
    x->encodepending = true;
    vek_mainloop_hold(1); /* a headless run waits for the encoding to end */
    if (systhread_create((systhread_fn)encode, job, 0, 0, 0, &x->encoder) != 0) {
        x->encoder = nullptr;
        x->encodepending = false;
        vek_mainloop_hold(-1);
        delete job;
    }
}

void filestream_assist(t_filestream *, void *, long io, long index, char *text)
{
    std::snprintf(text, 256, io == 1 ? "I am inlet %ld" : "I am outlet %ld", index);
}

void *filestream_new(symbol *, long, atom *)
{
    t_filestream *x = (t_filestream *)object_alloc(s_class);
    if (!x)
        return nullptr;
    z_dsp_setup((object *)x, 2);
    x->messages = outlet_new(x, nullptr);
    outlet_new(x, "signal");
    outlet_new(x, "signal");
    x->lastfloat = 0;
    new (&x->playing) std::atomic<bool>(false);
    new (&x->encodedrate) std::atomic<long>(0);
    new (&x->encodepending) std::atomic<bool>(false);
    x->file = new FileStream();
    x->mixer = new Mixer();
    x->source = new std::string();
    x->target = new std::string();
    x->lock = new std::mutex();
    x->endq = qelem_new(x, (method)song_finished);
    x->encodedq = qelem_new(x, (method)encoded);
    x->buffered = x->readindex = 0;
    post("Bass initialization successful. TVA version 1.3.3");
    return x;
}

void filestream_free(t_filestream *x)
{
    z_dsp_free((object *)x);
    join_encoder(x);
    if (x->encodepending.exchange(false))
        vek_mainloop_hold(-1);
    qelem_free(x->endq);
    qelem_free(x->encodedq);
    x->mixer->free();
    x->file->close();
    delete x->mixer;
    delete x->file;
    delete x->source;
    delete x->target;
    delete x->lock;
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("filestream~", (method)filestream_new, (method)filestream_free, sizeof(t_filestream),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)filestream_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)filestream_bang, "bang", 0);
    const struct {
        const char *name;
        method fn;
    } withatoms[] = {
        {"read", (method)filestream_read},   {"play", (method)filestream_play},
        {"pause", (method)filestream_pause}, {"stop", (method)filestream_stop},
        {"seek", (method)filestream_seek},   {"write_file", (method)filestream_write_file},
    };
    for (const auto &m : withatoms)
        class_addmethod(c, m.fn, m.name, ATOM_GIMME, 0);
    class_addmethod(c, (method)filestream_dsp64, "dsp64", ATOM_CANT, 0);
    class_addmethod(c, (method)filestream_assist, "assist", ATOM_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    s_class = c;
}
