/* jsoundfile: the class, the format tables, opening, reading and the
 * description of the open file. Writing is in jsoundfile_write.cpp,
 * playback in jsoundfile_play.cpp.
 *
 * The object has no lock: the asynchronous-file worker runs its read and
 * write callbacks, the audio thread its render, and keeping an open or a
 * close apart from those is the caller's duty. The format tables are made
 * once, on the main thread, before the first object exists. */
#include "audio/chunks.h"
#include "audio/jsoundfile_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

using namespace vekaudio;

namespace {

// The manager owns the formats, and s_formats only points to them. s_ids leads from a format's
// name to its type id and s_formats from the id to the format. Once made, the tables are only
// read.
vekclass *s_class = nullptr;
AudioFormatManager *s_manager = nullptr;
std::unordered_map<std::string, t_fourcc> *s_ids = nullptr;
std::unordered_map<t_fourcc, AudioFormat *> *s_formats = nullptr;

// The id given for a format name that has none. The two ids below are those for which openwith
// does extra work.
const t_fourcc kNoId = VEK_FOURCC('?', '?', '?', '?');
const t_fourcc kRaw = VEK_FOURCC('D', 'A', 'T', 'A');
const t_fourcc kAiff = VEK_FOURCC('A', 'I', 'F', 'F');

/* The suffixes of the file kind "audiofile" and their types. */
const struct {
    const char *suffix, *type, *description;
} kSuffixes[] = {
    {".wav", "WAVE", "WAVE audio file"}, {".aif", "AIFF", "AIFF audio file"}, {".aiff", "AIFF", "AIFF audio file"},
    {".flac", "FLAC", "FLAC audio file"}, {".ogg", "OggS", "Ogg Vorbis audio file"},
    {".data", "DATA", "Raw audio data"}, {".raw", "DATA", "Raw audio data"},
};

// Every function that needs the tables calls this first; the manager pointer makes later calls
// return at once. The suffixes must be added before the loop below, which looks up types by suffix
// and accepts only those of the kind "audiofile".
void initformats()
{
    if (s_manager)
        return;
    for (const auto &s : kSuffixes)
        fileformat_add(gensym(s.suffix), gensym(s.type), 0, gensym(s.description), gensym("audiofile"));
    s_manager = new AudioFormatManager();
    s_manager->registerBasicFormats();
    s_manager->registerFormat(std::unique_ptr<AudioFormat>(new Q31RawAudioFormat()), false);
    s_ids = new std::unordered_map<std::string, t_fourcc>();
    s_formats = new std::unordered_map<t_fourcc, AudioFormat *>();
    long count = 0;
    t_fourcc *types = nullptr;
    char allocated = 0;
    filekind_getfiletypes(gensym("audiofile"), &count, &types, &allocated);
    for (int i = 0; i < s_manager->getNumKnownFormats(); i++) {
        AudioFormat *f = s_manager->getKnownFormat(i);
        for (const std::string &ext : f->getFileExtensions()) {
            // The first extension with a known type of that kind decides: a format whose list
            // starts with .aiff gets the id AIFF. A format without such an extension stays out of
            // both tables. If two formats arrive at the same id, the later one takes its place in
            // s_formats.
            t_fourcc t = fileformat_suffixtotype(gensym(ext.c_str()));
            if (t && types && std::find(types, types + count, t) != types + count) {
                (*s_ids)[f->getFormatName()] = t;
                (*s_formats)[t] = f;
                break;
            }
        }
    }
    // The list is freed only when the call says that it allocated one.
    if (allocated && types)
        sysmem_freeptr(types);
}

SoundFile &state(t_jsoundfile *x) { return *x->sf; }

/* ---- opening ---- */

long openwith(t_jsoundfile *x, short path, const char *name, const t_jsoundfile_rwraw_data *raw, int channels,
              int frames)
{
    // Shared by open and openraw: closes what was open, finds the file, makes a reader, then fills
    // in what depends on the format. Answers 0, or -1 with the open flag clear; whatever a failed
    // attempt left behind is released by the next closeFile.
    SoundFile &s = state(x);
    s.open = false;
    if (s.transport)
        s.transport->stop();
    closeFile(x);
    if (!nameFile(x, path, name))
        return -1;
    // Raw data has no header, so the caller's description is checked and then written into the
    // reader.
    if (raw) {
        Q31RawAudioFormat format;
        std::unique_ptr<ByteSource> src =
            s.named ? ByteSource::openFile(s.file) : ByteSource::fromMemory(s.copy, s.copysize);
        if (!src)
            return -1;
        auto *r = (Q31RawAudioFormatReader *)format.createReaderFor(std::move(src));
        bool useFloat = false;
        int bits = rawBits(raw->sampletype, &useFloat);
        int64_t size = r->dataSize();
        // An offset equal to the size is allowed and gives an empty file. One frame must fit into
        // the scratch buffer: two channels of 32 bits take 8 bytes. The product is formed in 64
        // bits so that a huge channel count can't overflow it.
        if (raw->channels <= 0 || raw->offset < 0 || raw->offset > size ||
            (int64_t)bits * raw->channels / 8 > kRawScratchBytes || raw->frames < 0) {
            delete r;
            return -1;
        }
        r->sampleRate = raw->samplerate;
        r->numChannels = (unsigned)raw->channels;
        r->bitsPerSample = (unsigned)bits;
        r->usesFloatingPointData = useFloat;
        r->littleEndian = raw->littleendian != 0;
        r->frameLimit = raw->frames;
        r->dataOffset = raw->offset;
        // The object takes the reader over only after the checks; until then a refusal has to
        // delete it.
        s.reader.reset(r);
    } else {
        s.reader.reset(s.named ? formatManager().createReaderFor(s.file)
                               : formatManager().createReaderFor(s.copy, s.copysize));
        if (!s.reader)
            return -1;
    }
    // A frame count of 0 opens the file for reading only, without the playback chain; openraw
    // always comes this way.
    if (frames != 0)
        setUpPlayback(x, channels, frames);
    s.format = formatIdForName(s.reader->getFormatName());
    if (s.format == kRaw) {
        auto *r = (Q31RawAudioFormatReader *)s.reader.get();
        int64_t bytes = (int64_t)r->bitsPerSample / 8;
        // The length in frames is what follows the offset, divided by channels and bytes per
        // sample. With 1000 bytes, offset 40, 2 channels and 16 bits it is 960 / 2 / 2 = 240. A
        // frame limit of 100 cuts that to 100, a limit of 500 changes nothing, and 0 means no
        // limit. Zero channels or bits give 0 rather than a division by zero.
        int64_t length = r->numChannels && bytes ? (r->dataSize() - r->dataOffset) / r->numChannels / bytes : 0;
        if (r->frameLimit != 0 && r->frameLimit < length)
            length = r->frameLimit;
        r->lengthInSamples = std::max<int64_t>(length, 0);
    }
    if (s.format == kAiff) {
        if (const std::vector<uint8_t> *inst = s.reader->getInstrumentData()) {
            // Skips the chunk's id and size, 8 bytes. Six single bytes follow, then seven 16-bit
            // words, so the block must hold at least 28 bytes, with the words already in the
            // host's byte order.
            const uint8_t *b = inst->data() + 8;
            int16_t w[7];
            // Copied rather than read through a cast pointer, which would need the words to be
            // aligned.
            std::memcpy(w, b + 6, sizeof w);
            t_int32 *v = s.instrument;
            v[JSOUNDFILE_BASEPITCH] = b[0];
            // Detune is signed, unlike the bytes around it: 0xFB means -5, not 251.
            v[JSOUNDFILE_DETUNE] = (int8_t)b[1];
            v[JSOUNDFILE_LOWPITCH] = b[2];
            v[JSOUNDFILE_HIGHPITCH] = b[3];
            v[JSOUNDFILE_LOWVELOCITY] = b[4];
            v[JSOUNDFILE_HIGHVELOCITY] = b[5];
            v[JSOUNDFILE_GAIN] = w[0];
            // Relies on the six loop indexes following each other, from the sustain loop's mode
            // on, in the order of the words in the chunk.
            for (int i = 0; i < 6; i++)
                v[JSOUNDFILE_SUSTAINLOOPMODE + i] = w[1 + i];
        }
        s.markers = s.reader->getMarkerData();
    }
    s.open = true;
    // The file counts as open even if the asynchronous handle can't be had. A handle left by a
    // failed call is closed and cleared here, so that closeFile won't close it a second time.
    if (asyncfile_create(name, path, PATH_READ_PERM, 0, &s.async, 0) != 0 && s.async) {
        asyncfile_close(s.async);
        s.async = nullptr;
    }
    return 0;
}

long jsoundfile_open(t_jsoundfile *x, long path, const char *name, long channels, long frames)
{
    return openwith(x, (short)path, name, nullptr, (int)channels, (int)frames);
}

long jsoundfile_openraw(t_jsoundfile *x, long path, const char *name, const t_jsoundfile_rwraw_data *d)
{
    if (!d)
        return -1;
    return openwith(x, (short)path, name, d, d->channels, 0);
}

void jsoundfile_close(t_jsoundfile *x) { closeFile(x); }

/* ---- reading ---- */

bool readfloats(t_jsoundfile *x, float *dest, unsigned long long start, unsigned long long count, int channels)
{
    // Reads interleaved frames from start on and converts them to the number of channels asked
    // for. Without a reader it fails; with one, a null destination or no channels counts as
    // success and nothing is read. After a failure part of the destination may already be filled.
    AudioFormatReader *r = state(x).reader.get();
    if (!r || !dest || channels <= 0)
        return r != nullptr;
    unsigned have = r->numChannels;
    // With equal channel counts the reader writes straight into the destination, with no scratch
    // buffer.
    if (have == (unsigned)channels)
        return r->readFloats(dest, (int64_t)start, (int64_t)count);
    if (have == 0)
        return false;
    // Conversion goes in blocks, which bounds the scratch buffer however long the request is:
    // 40000 frames are read as 16384, 16384 and 7232.
    const unsigned long long block = 16384;
    std::vector<float> frames((size_t)std::min(block, count) * have);
    for (unsigned long long done = 0; done < count;) {
        unsigned long long n = std::min(block, count - done);
        if (!r->readFloats(frames.data(), (int64_t)(start + done), (int64_t)n))
            return false;
        float *out = dest + done * (unsigned long long)channels;
        for (unsigned long long i = 0; i < n; i++) {
            const float *f = &frames[(size_t)i * have];
            // Mono is the mean of all channels, so it can't get louder than the loudest of them:
            // 0.5 and 0.1 give 0.3.
            if (channels == 1) {
                float sum = 0;
                for (unsigned c = 0; c < have; c++)
                    sum += f[c];
                out[i] = sum / (float)have;
            } else {
                // Surplus outputs repeat the file's last channel and surplus file channels are
                // dropped: stereo into four gives left, right, right, right, and six into two
                // gives the first two.
                for (int c = 0; c < channels; c++)
                    out[i * (unsigned)channels + (unsigned)c] = f[std::min((unsigned)c, have - 1)];
            }
        }
        done += n;
    }
    return true;
}

void jsoundfile_readfloats(t_jsoundfile *x, float *dest, unsigned long long start, unsigned long long count,
                           long channels)
{
    if (!readfloats(x, dest, start, count, (int)channels))
        cpost("jsoundfile fail\n");
}

// Run by the asynchronous-file worker. Position and count are in frames here, not bytes, and
// unused1 carries the channel count. The outcome goes into the parameter block, all frames or
// none; the return value is 0 either way.
long jsoundfile_readcallback(t_jsoundfile *x, t_asyncfile_params *p)
{
    if (!p)
        return 0;
    bool ok = readfloats(x, (float *)p->buffer, (unsigned long long)p->position, p->count, (int)p->unused1);
    if (!ok)
        cpost("jsoundfile fail\n");
    p->donecount = ok ? (long long)p->count : 0;
    p->result = ok ? 0 : -1;
    return 0;
}

/* ---- the description ---- */

AudioFormatReader *reader(t_jsoundfile *x) { return state(x).reader.get(); }

// Sets the rate of the open reader and also the stored one, which getsr answers when there is no
// reader. The stored rate loses its fraction: 44100.5 is kept as 44100.
void jsoundfile_sr(t_jsoundfile *x, double rate)
{
    if (AudioFormatReader *r = reader(x))
        r->sampleRate = rate;
    state(x).sr = (t_int32)rate;
}

long jsoundfile_getsr(t_jsoundfile *x)
{
    AudioFormatReader *r = reader(x);
    return r ? (long)r->sampleRate : state(x).sr;
}

void jsoundfile_format(t_jsoundfile *x, unsigned long id) { state(x).format = (t_fourcc)id; }
long jsoundfile_getformat(t_jsoundfile *x) { return (long)state(x).format; }

// Changes how the open reader describes its data, not the file itself. A negative count becomes 0,
// and without a reader the call has no effect.
long jsoundfile_channelcount(t_jsoundfile *x, long n)
{
    if (AudioFormatReader *r = reader(x))
        r->numChannels = (unsigned)std::max(0L, n);
    return 0;
}

long jsoundfile_getchannelcount(t_jsoundfile *x) { return reader(x) ? (long)reader(x)->numChannels : 0; }
long jsoundfile_getlength(t_jsoundfile *x) { return reader(x) ? (long)reader(x)->lengthInSamples : 0; }

void jsoundfile_getlength64(t_jsoundfile *x, unsigned long long *out)
{
    if (out)
        *out = reader(x) ? (unsigned long long)reader(x)->lengthInSamples : 0;
}

void jsoundfile_bitspersample(t_jsoundfile *x, long bits)
{
    if (AudioFormatReader *r = reader(x))
        r->bitsPerSample = (unsigned)std::max(0L, bits);
}

long jsoundfile_getbitspersample(t_jsoundfile *x) { return reader(x) ? (long)reader(x)->bitsPerSample : 0; }

void jsoundfile_isfloatdata(t_jsoundfile *x, long flag)
{
    if (AudioFormatReader *r = reader(x))
        r->usesFloatingPointData = (char)flag != 0;
}

long jsoundfile_getisfloatdata(t_jsoundfile *x) { return reader(x) && reader(x)->usesFloatingPointData ? 1 : 0; }

// One function per index, so that each getter in the message table has its own address and needs
// no argument.
template <int I> long jsoundfile_instrument(t_jsoundfile *x) { return state(x).instrument[I]; }

long jsoundfile_searchmarkers(t_jsoundfile *x, long id) { return (long)searchMarkerRecord(state(x).markers, id); }

// Gives the caller a copy with its terminating zero, to be released with sysmem_freeptr. On
// failure the answer is -1 and the caller's pointer is null.
long jsoundfile_getclmstring(t_jsoundfile *x, char **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    AudioFormatReader *r = reader(x);
    if (!r)
        return -1;
    // The key has four characters, the last one a space.
    auto it = r->metadataValues.find("clm ");
    if (it == r->metadataValues.end() || it->second.empty())
        return -1;
    *out = (char *)sysmem_newptr((long)it->second.size() + 1);
    if (!*out)
        return -1;
    std::memcpy(*out, it->second.c_str(), it->second.size() + 1);
    return 0;
}

/* ---- the class ---- */

void *jsoundfile_new(symbol *, long, atom *)
{
    initformats();
    t_jsoundfile *x = (t_jsoundfile *)object_alloc(s_class);
    // The instance comes from object_alloc, so its C++ state is made here and deleted in
    // jsoundfile_free.
    if (x)
        x->sf = new SoundFile();
    return x;
}

void jsoundfile_free(t_jsoundfile *x)
{
    if (!x->sf)
        return;
    // Closing comes first because it ends the asynchronous handle and any writing, both of which
    // use the state deleted next.
    closeFile(x);
    delete x->sf;
    x->sf = nullptr;
}

// The casts drop the argument types, so senders must pass exactly what each function declares.
// "pause" and "stop" share one function.
const struct {
    const char *name;
    method fn;
} kMessages[] = {
    {"open", (method)jsoundfile_open},
    {"openraw", (method)jsoundfile_openraw},
    {"close", (method)jsoundfile_close},
    {"preparetowrite", (method)jsoundfile_preparetowrite},
    {"finishwriting", (method)jsoundfile_finishwriting},
    {"readfloats", (method)jsoundfile_readfloats},
    {"writeraw", (method)jsoundfile_writeraw},
    {"writefloats", (method)jsoundfile_writefloats},
    {"resetwriteposition", (method)jsoundfile_resetwriteposition},
    {"sr", (method)jsoundfile_sr},
    {"getsr", (method)jsoundfile_getsr},
    {"format", (method)jsoundfile_format},
    {"getformat", (method)jsoundfile_getformat},
    {"channelcount", (method)jsoundfile_channelcount},
    {"getchannelcount", (method)jsoundfile_getchannelcount},
    {"getlength", (method)jsoundfile_getlength},
    {"getlength64", (method)jsoundfile_getlength64},
    {"bitspersample", (method)jsoundfile_bitspersample},
    {"getbitspersample", (method)jsoundfile_getbitspersample},
    {"isfloatdata", (method)jsoundfile_isfloatdata},
    {"getisfloatdata", (method)jsoundfile_getisfloatdata},
    {"getsustainloopmode", (method)jsoundfile_instrument<JSOUNDFILE_SUSTAINLOOPMODE>},
    {"getsustainloopstart", (method)jsoundfile_instrument<JSOUNDFILE_SUSTAINLOOPSTART>},
    {"getsustainloopend", (method)jsoundfile_instrument<JSOUNDFILE_SUSTAINLOOPEND>},
    {"getreleaseloopmode", (method)jsoundfile_instrument<JSOUNDFILE_RELEASELOOPMODE>},
    {"getreleaseloopstart", (method)jsoundfile_instrument<JSOUNDFILE_RELEASELOOPSTART>},
    {"getreleaseloopend", (method)jsoundfile_instrument<JSOUNDFILE_RELEASELOOPEND>},
    {"getbasepitch", (method)jsoundfile_instrument<JSOUNDFILE_BASEPITCH>},
    {"getdetune", (method)jsoundfile_instrument<JSOUNDFILE_DETUNE>},
    {"getlowpitch", (method)jsoundfile_instrument<JSOUNDFILE_LOWPITCH>},
    {"gethighpitch", (method)jsoundfile_instrument<JSOUNDFILE_HIGHPITCH>},
    {"getlowvelocity", (method)jsoundfile_instrument<JSOUNDFILE_LOWVELOCITY>},
    {"gethighvelocity", (method)jsoundfile_instrument<JSOUNDFILE_HIGHVELOCITY>},
    {"getgain", (method)jsoundfile_instrument<JSOUNDFILE_GAIN>},
    {"searchmarkers", (method)jsoundfile_searchmarkers},
    {"getclmstring", (method)jsoundfile_getclmstring},
    {"start", (method)jsoundfile_start},
    {"stop", (method)jsoundfile_stop},
    {"pause", (method)jsoundfile_stop},
    {"resume", (method)jsoundfile_resume},
    {"loop", (method)jsoundfile_loop},
    {"speed", (method)jsoundfile_speed},
    {"getposition", (method)jsoundfile_getposition},
    {"preparetoplay", (method)jsoundfile_preparetoplay},
    {"playsamples", (method)jsoundfile_playsamples},
    {"setcallback", (method)jsoundfile_setcallback},
    {"readcallback", (method)jsoundfile_readcallback},
    {"writecallback", (method)jsoundfile_writecallback},
    {"writestatus", (method)jsoundfile_writestatus},
    {"writeformatcanloop", (method)jsoundfile_writeformatcanloop},
    {"getwriteabletypes", (method)jsoundfile_getwriteabletypes},
    {"rewriteloop", (method)jsoundfile_rewriteloop},
};

} // namespace

namespace vekaudio {

AudioFormatManager &formatManager()
{
    initformats();
    return *s_manager;
}

t_fourcc formatIdForName(const std::string &name)
{
    initformats();
    auto it = s_ids->find(name);
    return it == s_ids->end() ? kNoId : it->second;
}

AudioFormat *formatForId(t_fourcc id)
{
    initformats();
    auto it = s_formats->find(id);
    return it == s_formats->end() ? nullptr : it->second;
}

// Takes one of two ways. A negative path id is turned into a native path, and the reader later
// opens the file by name. For any other id the whole file is read into memory and named stays
// false. It must follow closeFile, which frees the previous copy and clears named.
bool nameFile(t_jsoundfile *x, short path, const char *name)
{
    SoundFile &s = state(x);
    if (!name)
        return false;
    if (path < 0) {
        char native[VEK_FILENAME_MAX];
        if (path_toabsolutesystempath(path, name, native) != 0)
            return false;
        s.file = native;
        s.named = true;
        return true;
    }
    _filestruct *f = nullptr;
    if (path_opensysfile(name, path, &f, PATH_READ_PERM) != 0 || !f)
        return false;
    long long size = 0;
    char *bytes = nullptr;
    bool ok = sysfile_geteof_64(f, &size) == 0 && sysfile_readtoptr(f, &bytes) == 0 && bytes;
    // The file is closed before the outcome is tested, so the failing case doesn't leave it open.
    sysfile_close(f);
    if (!ok)
        return false;
    s.copy = bytes;
    s.copysize = (long)size;
    return true;
}

// Also works on an object that is already closed: each step tests or resets its own part. The
// asynchronous handle goes first, then the playback chain from the outside in, since each stage
// draws on the one reset after it, and the reader last of these.
void closeFile(t_jsoundfile *x)
{
    SoundFile &s = state(x);
    if (s.async) {
        asyncfile_close(s.async);
        s.async = nullptr;
    }
    s.resampler.reset();
    s.transport.reset();
    s.readerSource.reset();
    s.reader.reset();
    jsoundfile_finishwriting(x);
    s.file.clear();
    s.named = false;
    s.buffer.clear();
    s.channels.clear();
    s.markers = nullptr;
    s.open = false;
    // Freed only now because a reader opened from memory reads from this copy, and it was deleted
    // above.
    if (s.copy) {
        sysmem_freeptr(s.copy);
        s.copy = nullptr;
        s.copysize = 0;
    }
}

// Gives the bits per sample for a type name. The four integer names give their own width; a null
// or any other name means 32-bit float, so "int24" gives 24 and "float32" gives 32 with the float
// flag set.
int rawBits(symbol *type, bool *useFloat)
{
    *useFloat = false;
    const char *t = type ? type->name : "";
    if (!std::strcmp(t, "int8"))
        return 8;
    if (!std::strcmp(t, "int16"))
        return 16;
    if (!std::strcmp(t, "int24"))
        return 24;
    if (!std::strcmp(t, "int32"))
        return 32;
    *useFloat = true;
    return 32;
}

} // namespace vekaudio

void jsoundfile_initclass(void)
{
    if (s_class)
        return;
    initformats();
    vekclass *c = class_new("jsoundfile", (method)jsoundfile_new, (method)jsoundfile_free, sizeof(t_jsoundfile),
                            nullptr, ATOM_GIMME, 0);
    for (const auto &m : kMessages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    // These three settings lie in t_jsoundfile itself, not in the separate state, because the
    // attributes reach them by their offset in the object.
    class_addattr(c, attr_offset_new("forcefloat", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jsoundfile, forcefloat)));
    class_addattr(c, attr_offset_new("dither", gensym("long"), 0, nullptr, nullptr, offsetof(t_jsoundfile, dither)));
    class_addattr(c, attr_offset_new("quantization", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(t_jsoundfile, quantization)));
    class_register(gensym("nobox"), c);
    s_class = c;
}
