/* The MIDI event store: nobox class "jmidifile", one time-ordered sequence
 * of MIDI events with times in ms, read from and written to standard MIDI
 * files.
 *
 * Messages (object_method, private arguments; results are longs):
 *   "includemeta" (long flag)                 keep meta events when reading
 *   "read" (const char *name, short path)     0, or -1 when the file cannot be read
 *   "write" (const char *name, short path, long flag)  0 or non-zero
 *   "getfirsttempoevent" (double *bpm)        0, or -1 and bpm 0 when none
 *   "getnumevents" ()                          the count
 *   "getevent" (long index, t_jmidievent *)    0, or -1 past the end
 *   "addbyte" (t_jmidibyte *)                  assembles raw bytes into events
 *   "clear" ()
 *   "setinitialdelay" (double *ms), "delayevents" (double *ms),
 *   "scaleevents" (double *factor)             0, or -1 when refused
 * The functions below do the same without a message lookup. */
#ifndef VEK_KERNEL_JMIDIFILE_H
#define VEK_KERNEL_JMIDIFILE_H
#include "kernel/types.h"

typedef struct _jmidifile t_jmidifile;

/* One event as "getevent" reports it; bytes belong to the store and stay
 * valid until the sequence next changes. Meta events are kept as in the
 * file: 255, type, the variable-length data length, the data. */
typedef struct _jmidievent {
    double time;                /* ms */
    long count;
    const unsigned char *bytes;
} t_jmidievent;

/* One raw byte for "addbyte". */
typedef struct _jmidibyte {
    double time;                /* ms */
    long byte;                  /* 0-255 */
} t_jmidibyte;

#define JMIDIFILE_TICKS_PER_QUARTER 960

VEK_BEGIN_C
VEK_API void jmidifile_initclass(void);
VEK_API t_jmidifile *jmidifile_new(void);   /* the same as object_new("nobox", "jmidifile") */
VEK_API void jmidifile_includemeta(t_jmidifile *x, long flag);
VEK_API long jmidifile_read(t_jmidifile *x, const char *name, short path);
VEK_API long jmidifile_readbytes(t_jmidifile *x, const unsigned char *data, long size); /* a file's bytes */
VEK_API long jmidifile_write(t_jmidifile *x, const char *name, short path, long flag);
VEK_API long jmidifile_writebytes(t_jmidifile *x, long flag, t_handle out, long *size);  /* the file's bytes */
VEK_API long jmidifile_getfirsttempoevent(t_jmidifile *x, double *bpm);
VEK_API long jmidifile_getnumevents(t_jmidifile *x);
VEK_API long jmidifile_getevent(t_jmidifile *x, long index, t_jmidievent *event);
VEK_API void jmidifile_addbyte(t_jmidifile *x, const t_jmidibyte *b);
VEK_API void jmidifile_clear(t_jmidifile *x);
VEK_API long jmidifile_setinitialdelay(t_jmidifile *x, double ms);
VEK_API long jmidifile_delayevents(t_jmidifile *x, double ms);
VEK_API long jmidifile_scaleevents(t_jmidifile *x, double factor);
VEK_END_C
#endif
