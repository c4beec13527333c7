/* What the three jsoundfile sources share: the object record, its C++
 * state and the process-wide format tables. */
#ifndef VEK_AUDIO_JSOUNDFILE_INTERNAL_H
#define VEK_AUDIO_JSOUNDFILE_INTERNAL_H

#include "audio/audiosources.h"
#include "audio/jsoundfile.h"
#include "audio/rawaudioformat.h"
#include "kernel/vek.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vekaudio {

struct SoundFile {
    object *cbowner = nullptr;
    void (*cbfn)(object *) = nullptr;
    std::string file;          /* the native path, empty when the file is in a collective */
    bool named = false;        /* a file on disk is named */
    char *copy = nullptr;      /* the whole file, when it is in a collective */
    long copysize = 0;
    std::unique_ptr<AudioFormatReader> reader;
    std::unique_ptr<AudioFormatReaderSource> readerSource;
    std::unique_ptr<AudioTransportSource> transport;
    std::unique_ptr<ResamplingAudioSource> resampler;
    std::vector<float> buffer;
    std::vector<float *> channels;
    int bufferFrames = 0, infoStart = 0;
    t_int32 sr = 44100;
    t_uint32 blocksize = 0;
    t_fourcc format = VEK_FOURCC('F', 'L', 'A', 'C');
    t_int32 instrument[JSOUNDFILE_INSTRUMENTVALUES] = {};
    std::atomic<bool> started{false};
    const std::vector<uint8_t> *markers = nullptr;
    std::atomic<bool> open{false};
    t_asyncfile *async = nullptr;
    /* writing */
    std::unique_ptr<ScratchFile> scratch;
    std::unique_ptr<AudioFormatWriter> writer;
    std::string writing;       /* the file the writer replaces when it finishes */
    bool writeCanLoop = false;
};

} // namespace vekaudio

typedef struct _jsoundfile {
    object ob;
    char forcefloat;
    t_atom_long dither;
    t_atom_long quantization;
    vekaudio::SoundFile *sf;
} t_jsoundfile;

namespace vekaudio {

AudioFormatManager &formatManager();
/* The format id of a format name ('????' without one), the format of an id (null). */
t_fourcc formatIdForName(const std::string &name);
AudioFormat *formatForId(t_fourcc id);
/* Names the file as "open" does; false when the path id names nothing. */
bool nameFile(t_jsoundfile *x, short path, const char *name);
void closeFile(t_jsoundfile *x);
/* The playback chain for a reader just opened (Part of "open"). */
void setUpPlayback(t_jsoundfile *x, int channels, int frames);
/* The seed of the dither's generator; 0 (the default) seeds from the clock. */
void setDitherSeed(t_atom_ulong seed);
/* Bits and the float flag of a raw sample type. */
int rawBits(symbol *type, bool *useFloat);

} // namespace vekaudio

/* Messages of the writing and playback sources, registered by the class. */
long jsoundfile_preparetowrite(t_jsoundfile *x, long channels, long bits, long useFloat);
long jsoundfile_finishwriting(t_jsoundfile *x);
long jsoundfile_writefloats(t_jsoundfile *x, const float *data, unsigned long long frames, long channels, long bits,
                            long useFloat);
long jsoundfile_writeraw(t_jsoundfile *x, long path, const char *name, t_jsoundfile_rwraw_data *d);
void jsoundfile_resetwriteposition(t_jsoundfile *x);
long jsoundfile_writecallback(t_jsoundfile *x, t_asyncfile_params *p);
long jsoundfile_writestatus(t_jsoundfile *x);
long jsoundfile_writeformatcanloop(t_jsoundfile *x);
void jsoundfile_getwriteabletypes(t_jsoundfile *x, t_fourcc **ids, symbol ***exts, long *count, char *flag);
long jsoundfile_rewriteloop(t_jsoundfile *x, const char *name, long path, long long start);
void jsoundfile_start(t_jsoundfile *x);
void jsoundfile_stop(t_jsoundfile *x);
void jsoundfile_resume(t_jsoundfile *x);
void jsoundfile_loop(t_jsoundfile *x, long on);
void jsoundfile_speed(t_jsoundfile *x, const double *ratio);
void jsoundfile_getposition(t_jsoundfile *x, double *out);
void jsoundfile_preparetoplay(t_jsoundfile *x, unsigned long block, const double *rate);
void jsoundfile_playsamples(t_jsoundfile *x, unsigned long channels, unsigned long frames, double **out);
void jsoundfile_setcallback(t_jsoundfile *x, object *owner, void (*fn)(object *));
#endif
