/* The sequencer record that seq and follow share, and the operations both
 * use: recording raw bytes, playback on a clock or driven by ticks, files,
 * printing and editing of the sequence.
 *
 * Every change to the sequence or to the playback position bumps
 * `generation`; a playback step that sends bytes checks it between bytes,
 * so a message sent by playback that replaces, clears or restarts the
 * sequence ends the step before it reads an event that is gone. */
#ifndef VEK_OBJECTS_SEQ_H
#define VEK_OBJECTS_SEQ_H
#include "kernel/midi/jmidifile.h"
#include "objects/common.h"

#include <string>

namespace vekobj {

constexpr long SEQ_METAMAX = 2048;        /* atoms of one meta message, its name included */
constexpr double SEQ_TICKMS = 20.83333333; /* one tick of sequence time: 24 per quarter at 120 bpm */

struct t_seq {
    object ob;
    outlet *midiout;         /* played bytes; null for follow, which takes them itself */
    outlet *doneout;
    outlet *metaout;
    t_atom_long ticks;       /* ticks since "start" */
    t_atom_long lasttick;    /* scheduler time of the previous tick, whole ms */
    double tickmode;         /* -1 driven by ticks, 0 its own clock */
    _clock *clock;
    double recordstart;
    symbol *filename;
    char playing;
    char recording;
    char insysex;
    char writemode;
    char following;          /* follow only */
    t_jmidifile *sequence;
    t_atom_long index;       /* the event being played */
    double timescale;        /* real ms per sequence ms: (1024 / scale) * (1024 / speed) */
    double due;              /* sequence time up to which events may be played */
    double recordoffset;
    t_atom_long appended;
    double scale;            /* tempo scale, 1024 the recorded tempo */
    double tempo;
    double sequencetempo;
    char overridetempo;
    double speed;            /* of the last "start", 1024 normal */
    /* beyond the record the patcher layer knows */
    char meta;               /* reads keep meta events */
    void (*byteout)(t_seq *x, long byte);
    t_atom_long generation;
    atom *metabuf;           /* this box's meta message, SEQ_METAMAX atoms, made on first use */
    char metabusy;           /* metabuf is being delivered */
};

/* Set-up and release of the shared part; meta: whether reads keep meta events. */
bool seq_init(t_seq *x, bool meta);
void seq_release(t_seq *x);
/* The box's scheduler time. */
double seq_now(t_seq *x);
void seq_changed(t_seq *x);
void seq_settimescale(t_seq *x);
/* Tempo and sequence tempo 120, scale 1024; "tempo" touched when it changed. */
void seq_resettempo(t_seq *x);
/* The sequence of a read replaces the box's; the old one is freed. */
void seq_replace(t_seq *x, t_jmidifile *m);

void seq_start(t_seq *x, t_atom_long speed);
void seq_bang(t_seq *x);
void seq_stop(t_seq *x);
void seq_record(t_seq *x);
void seq_append(t_seq *x);
/* "int" while recording: one byte at the current time. */
void seq_recordbyte(t_seq *x, t_atom_long byte);
/* The clock's task: plays the events due. */
void seq_step(t_seq *x);

/* Files. readnamed locates a file by name (MIDI or text) and reads it;
 * non-zero on any failure, with "could not locate %s" posted when
 * `locateerror` is set. */
long seq_readnamed(t_seq *x, symbol *name, bool locateerror);
void seq_read(t_seq *x, symbol *s, long argc, atom *argv);
void seq_write(t_seq *x, symbol *s, long argc, atom *argv);
void seq_dump(t_seq *x);
void seq_print(t_seq *x);
void seq_delay(t_seq *x, t_atom_long ms);
void seq_addeventdelay(t_seq *x, double ms);
void seq_hook(t_seq *x, double factor);
/* The messages seq and follow share: "start", "stop", "record", "append",
 * "bang", "delay", "read", "write", "dump", "print". */
void seq_sharedmethods(vekclass *c);

/* Checks a standard MIDI file as the event store reads it: 0 sound, 1
 * readable only up to a fault, -1 refused; why names the first fault. */
long midifile_check(const unsigned char *data, long size, std::string *why);

} // namespace vekobj
#endif
