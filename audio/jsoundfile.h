/* The "nobox" sound-file class jsoundfile: one file at a time, opened by
 * any format the format manager knows or as headerless samples described
 * by the caller, read as interleaved floats, written from floats (with
 * optional dither), rotated to a loop start, and played through a
 * resampler. Its messages take raw arguments through object_method; a
 * double argument ("sr") is reached through its method pointer.
 *
 * Asynchronous-file requests (kind 6, method "readcallback" or
 * "writecallback") carry: buffer, position as the start frame, count (a
 * frame count when reading, a count of values when writing), unused1 as
 * the channel count, unused2 non-zero to reset the write position first;
 * the handler sets donecount and result (0, or -1 when the read or the
 * write failed). */
#ifndef VEK_AUDIO_JSOUNDFILE_H
#define VEK_AUDIO_JSOUNDFILE_H
#include "kernel/types.h"

/* The description of a headerless file for "openraw" and "writeraw". */
typedef struct _jsoundfile_rwraw_data {
    double samplerate;
    t_int32 channels;
    symbol *sampletype;      /* "int8", "int16", "int24", "int32"; anything else "float32" */
    char littleendian;       /* non-zero: little-endian samples */
    long long frames;        /* reading: frames to use at most (0 all); writing: values to write */
    long long offset;        /* reading: byte position of the first frame */
    float *data;             /* writing: interleaved samples */
} t_jsoundfile_rwraw_data;

/* The instrument values reported by "getsustainloopmode" and the rest, in order. */
enum {
    JSOUNDFILE_SUSTAINLOOPMODE, JSOUNDFILE_SUSTAINLOOPSTART, JSOUNDFILE_SUSTAINLOOPEND, JSOUNDFILE_RELEASELOOPMODE,
    JSOUNDFILE_RELEASELOOPSTART, JSOUNDFILE_RELEASELOOPEND, JSOUNDFILE_BASEPITCH, JSOUNDFILE_DETUNE,
    JSOUNDFILE_LOWPITCH, JSOUNDFILE_HIGHPITCH, JSOUNDFILE_LOWVELOCITY, JSOUNDFILE_HIGHVELOCITY, JSOUNDFILE_GAIN,
    JSOUNDFILE_INSTRUMENTVALUES
};

VEK_BEGIN_C
/* Registers the class, its formats and the file kind "audiofile"; once. */
VEK_API void jsoundfile_initclass(void);
/* The file information record of sndfile_info. */
typedef struct _sndfile_info {
    t_int32 sr;
    long long length;        /* bytes: bytes per sample x frames */
    long long samplesize;    /* bytes per sample */
    t_fourcc filetype;
    t_int32 zero1;
    t_int32 unchanged;
    char name[128];
    t_int32 zero2;
    t_int32 channels;
    long long frames;
    long long zero3, zero4;
    long long framesize;     /* channels x bytes per sample */
    long long zero5;
} t_sndfile_info;
/* Describes a sound file through a jsoundfile: 0, or the error of the type
 * lookup or of "open"; the record is left as it was on failure. */
VEK_API long sndfile_info(const char *name, short path, t_fourcc type, t_sndfile_info *info);
/* Writing sound-file headers is not supported: -1. */
VEK_API long sndfile_writeheader(void);
VEK_END_C
#endif
