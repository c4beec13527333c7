/* seq: records raw MIDI bytes with their times and plays them back in time,
 * at an adjustable speed and tempo or driven by external ticks.
 *
 * Times are the box's scheduler's logical times. Playback is one clock
 * whose task plays the event at `index` when its time is not past `due`
 * and sets itself for the next event after the gap times `timescale`; in
 * tick mode `due` advances by one tick of sequence time per tick message,
 * so events wait for the ticks that reach them. The meta message is built
 * in a buffer of the box's own, so boxes on different scheduler threads
 * never share one. */
#include "objects/builtins.h"
#include "objects/midi.h"
#include "objects/seq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vekobj {

namespace {

// Null until seq_initclass has registered the class, which makes it both the class that seq_new
// allocates from and the flag that stops a second registration.
vekclass *s_seq_class;

// The byteout function that seq_init installs. Playback and seq_endsysex send through that
// pointer, so a box that sets its own function gets the bytes instead of the outlet.
void seq_out(t_seq *x, long byte)
{
    outlet_int(x->midiout, byte);
}

/* Ends a system-exclusive message left open: 247 is recorded, or sent when
 * not recording. */
void seq_endsysex(t_seq *x)
{
    if (!x->insysex)
        return;
    object_post(x, "incomplete sysex");
    // Cleared before the 247 goes out, because the delivery may come back here through a stop or
    // start message and would otherwise end the same sysex twice.
    x->insysex = 0;
    if (x->recording) {
        t_jmidibyte b = {seq_now(x) - x->recordstart + x->recordoffset, 247};
        jmidifile_addbyte(x->sequence, &b);
        seq_changed(x);
    } else {
        x->byteout(x, 247);
    }
}

// Raising the generation makes a seq_output that is still in the middle of an event give up. The
// clock is left as it is, since seq_step returns at once when playing is 0.
void seq_halt(t_seq *x)
{
    x->playing = 0;
    x->recording = 0;
    seq_changed(x);
}

/* A new sequence tempo from the file or a tempo event: the playback tempo
 * follows it unless the tempo is overridden. */
void seq_followtempo(t_seq *x, double bpm)
{
    x->sequencetempo = bpm;
    if (x->overridetempo) {
        // 1024 stands for the written tempo: an override of 120 against a sequence tempo of 60
        // gives 2048, so gaps play in half their time. The floor of 1 keeps the divisor in
        // seq_settimescale from reaching zero.
        x->scale = std::max(1.0, x->tempo / x->sequencetempo * 1024);
    } else if (bpm >= 1) {
        x->tempo = bpm;
        x->scale = 1024;
        object_attr_touch(x, VEK_SYM("tempo"));
    }
    seq_settimescale(x);
}

/* The variable-length number at p (at most 4 bytes, within end); the
 * bytes read, 0 when there is none. */
long read_vlq(const unsigned char *p, const unsigned char *end, t_atom_long *value)
{
    t_atom_long v = 0;
    for (long i = 0; i < 4 && p + i < end; i++) {
        v = (v << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
            *value = v;
            return i + 1;
        }
    }
    return 0;
}

symbol *meta_name(int type)
{
    static symbol *const names[8] = {VEK_SYM("sequencenumber"), VEK_SYM("text"),  VEK_SYM("copyright"),
                                     VEK_SYM("sequenceortrackname"), VEK_SYM("instrumentname"), VEK_SYM("lyric"),
                                     VEK_SYM("marker"), VEK_SYM("cuepoint")};
    // The type comes from an unsigned byte, so it can't be negative here.
    if (type < 8)
        return names[type];
    switch (type) {
    case 32: return VEK_SYM("midichannelprefix");
    case 47: return VEK_SYM("endoftrack");
    case 81: return VEK_SYM("tempo");
    case 84: return VEK_SYM("smpteoffset");
    case 88: return VEK_SYM("timesignature");
    case 89: return VEK_SYM("keysignature");
    case 127: return VEK_SYM("sequencerspecific");
    default: return VEK_SYM("unknown");
    }
}

// Reads at most the first eight bytes: 1, 0, 2 gives 65538. With n of 0 the result is 0.
t_atom_long big_endian(const unsigned char *p, long n)
{
    t_atom_ulong v = 0;
    for (long i = 0; i < n && i < 8; i++)
        v = (v << 8) | p[i];
    return (t_atom_long)v;
}

/* A meta event (255, type, length, data) as the message "meta", built in
 * the box's buffer; a meta message that the delivery of another one makes
 * the box play is built in a block of its own. */
void seq_meta(t_seq *x, const unsigned char *bytes, long count)
{
    // The buffer is made by the first meta event and kept until seq_release; when memory runs out
    // the event is dropped and playback goes on.
    if (!x->metabuf && !(x->metabuf = (atom *)sysmem_newptr(SEQ_METAMAX * (long)sizeof(atom))))
        return;
    bool nested = x->metabusy;
    atom *av = nested ? (atom *)sysmem_newptr(SEQ_METAMAX * (long)sizeof(atom)) : x->metabuf;
    if (!av)
        return;
    int type = bytes[1];
    const unsigned char *end = bytes + count;
    t_atom_long declared = 0;
    long vlq = read_vlq(bytes + 2, end, &declared);
    const unsigned char *data = bytes + 2 + vlq;
    // The length claimed in the file is cut to the bytes really there, so damaged data can't lead
    // the reads below past the event.
    long len = vlq ? (long)std::min<t_atom_long>(declared, end - data) : 0;
    long ac = 0;
    atom_setsym(av + ac++, meta_name(type));
    if (len > 0) {
        if (type == 0) {
            atom_setlong(av + ac++, big_endian(data, len));
        } else if (type >= 1 && type <= 15) {
            char text[1024];
            long n = std::min(len, (long)sizeof text - 1);
            std::memcpy(text, data, (size_t)n);
            text[n] = 0;
            atom_setsym(av + ac++, gensym(text));
        } else if (type == 81) {
            // Microseconds per beat: 7, 161, 32 gives 500000, which is 120 beats per minute. The
            // test for zero guards the division.
            t_atom_long usec = big_endian(data, std::min(len, 4L));
            if (usec > 0) {
                seq_followtempo(x, 60000000.0 / (double)usec);
                atom_setfloat(av + ac++, x->sequencetempo);
            }
        } else {
            // The name already fills one atom, so at most SEQ_METAMAX - 1 data bytes are sent and
            // the rest are left out.
            for (long i = 0; i < len && ac < SEQ_METAMAX; i++)
                atom_setlong(av + ac++, data[i]);
        }
    }
    x->metabusy = 1;
    outlet_anything(x->metaout, VEK_SYM("meta"), ac, av);
    // Goes back to the value found on entry: a nested call leaves the mark set for the outer one,
    // whose atoms are still in use, and the outer call clears it.
    x->metabusy = nested;
    if (nested)
        sysmem_freeptr(av);
}

/* Sends one event; false when the sequence changed meanwhile. */
bool seq_output(t_seq *x, const t_jmidievent &e, t_atom_long generation)
{
    if (e.count >= 1 && e.bytes[0] == 255) {
        // A shorter meta event, such as the end of track 255, 47, 0, gives no message but still
        // counts as played.
        if (e.count >= 4)
            seq_meta(x, e.bytes, e.count);
        return x->generation == generation;
    }
    for (long i = 0; i < e.count; i++) {
        // Tested before each byte, because the delivery of the previous one can stop, restart or
        // change the sequence and make the rest of this event stale.
        if (x->generation != generation)
            return false;
        x->byteout(x, e.bytes[i]);
    }
    return x->generation == generation;
}

/* ---- messages of seq only ---- */

void seq_int(t_seq *x, t_atom_long n)
{
    seq_recordbyte(x, n);
}

void seq_float(t_seq *x, double f)
{
    seq_recordbyte(x, trunc_long(f));
}

// The time between two ticks sets the playback rate: SEQ_TICKMS of sequence time is spread over
// the measured gap, which is held between 2 and just under 1250 ms. The gap's start is noted even
// when not playing in tick mode.
void seq_tick(t_seq *x)
{
    t_atom_long now = trunc_long(seq_now(x)), previous = x->lasttick;
    x->lasttick = now;
    if (!x->playing || x->tickmode >= 0)
        return;
    // The first tick after a start has no earlier tick of this run to measure from, so it only
    // marks the beginning; events start with the second.
    if (++x->ticks == 1)
        return;
    double d = std::min(std::max((double)(now - previous), 2.0), 1249.9999997999998);
    x->timescale = d / SEQ_TICKMS;
    x->due += SEQ_TICKMS;
    seq_step(x);
}

// Playing and recording stay on. A running playback ends without the done bang, since its next
// step finds no event at the index.
void seq_clear(t_seq *x)
{
    jmidifile_clear(x->sequence);
    seq_changed(x);
}

t_vek_err tempo_set(t_seq *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) {
        seq_resettempo(x);
        return VEK_ERR_NONE;
    }
    // Values below 1, infinities and NaN are ignored; the test is written as a negation because
    // every comparison with NaN is false.
    double t = atom_getfloat(argv);
    if (!(t >= 1) || std::isinf(t))
        return VEK_ERR_NONE;
    // The scale changes by the ratio of new to old tempo, so it must be computed before tempo is
    // overwritten: from 120 to 240 it goes from 1024 to 2048.
    x->scale = std::max(1.0, t / x->tempo * x->scale);
    x->tempo = t;
    seq_settimescale(x);
    return VEK_ERR_NONE;
}

t_vek_err overridetempo_set(t_seq *x, void *, long argc, atom *argv)
{
    // Turning the override off leaves the present scale in place; the next tempo event then brings
    // the tempo back to the sequence's.
    x->overridetempo = argc >= 1 && argv && atom_getfloat(argv) != 0;
    if (x->overridetempo) {
        x->scale = std::max(1.0, x->tempo / x->sequencetempo * 1024);
        seq_settimescale(x);
    }
    return VEK_ERR_NONE;
}

void seq_assist(t_seq *, void *, long kind, long index, char *text)
{
    static const char *const outlets[3] = {" MIDI Data Out When Playing", " bang When Sequence Done",
                                           " MIDI Meta Messages When Playing"};
    if (kind == ASSIST_INLET)
        assist(text, " MIDI Data In, Many Other Messages");
    else if (index >= 0 && index < 3)
        assist(text, "%s", outlets[index]);
}

void seq_free(t_seq *x)
{
    seq_release(x);
}

// Makes a seq on behalf of the object that got the message, and notes it in g_vek_newest only when
// it could be made.
void *qnew_seq(object *, symbol *sel, long argc, atom *argv)
{
    class_findbyname(VEK_SYM("box"), VEK_SYM("seq"));
    void *o = seq_new(sel, argc, argv);
    if (o)
        g_vek_newest = (object *)o;
    return o;
}

} // namespace

// On false the caller must still free the box, as seq_release copes with a clock or sequence that
// was not made. Speed and scale have to be set before seq_settimescale, which divides by both.
bool seq_init(t_seq *x, bool meta)
{
    x->meta = meta;
    x->byteout = seq_out;
    x->clock = clock_new(x, (method)seq_step);
    x->sequence = jmidifile_new();
    if (!x->clock || !x->sequence)
        return false;
    jmidifile_includemeta(x->sequence, meta);
    x->speed = 1024;
    x->scale = 1024;
    x->tempo = 120;
    x->sequencetempo = 120;
    seq_settimescale(x);
    return true;
}

void seq_release(t_seq *x)
{
    if (x->sequence) {
        jmidifile_clear(x->sequence);
        object_free(x->sequence);
        x->sequence = nullptr;
    }
    if (x->clock) {
        object_free(x->clock);
        x->clock = nullptr;
    }
    sysmem_freeptr(x->metabuf);
    x->metabuf = nullptr;
}

double seq_now(t_seq *x)
{
    double t = 0;
    scheduler_gettime(scheduler_fromobject(x), &t);
    return t;
}

void seq_changed(t_seq *x)
{
    x->generation++;
}

// Real milliseconds per millisecond of sequence time; to be called after each change of scale or
// speed. Scale 2048 with speed 512 gives 0.5 * 2 = 1. In tick mode seq_tick replaces the result
// with the measured rate.
void seq_settimescale(t_seq *x)
{
    x->timescale = (1024 / x->scale) * (1024 / x->speed);
}

void seq_resettempo(t_seq *x)
{
    bool changed = x->tempo != 120;
    x->tempo = 120;
    x->sequencetempo = 120;
    x->scale = 1024;
    seq_settimescale(x);
    if (changed)
        object_attr_touch(x, VEK_SYM("tempo"));
}

// Takes ownership of m. The new sequence is in place and the generation raised before the old one
// is freed.
void seq_replace(t_seq *x, t_jmidifile *m)
{
    t_jmidifile *old = x->sequence;
    x->sequence = m;
    seq_changed(x);
    object_free(old);
}

// A negative s selects tick mode, 0 means normal speed, and other values are the speed in 1024ths:
// 2048 plays twice as fast. An empty sequence leaves the box stopped, with no done bang.
void seq_start(t_seq *x, t_atom_long s)
{
    double first = 0;
    if (jmidifile_getfirsttempoevent(x->sequence, &first) == 0 && first != 0)
        x->scale = x->tempo / first * 1024;
    x->tickmode = s < 0 ? -1 : 0;
    x->speed = s <= 0 ? 1024 : (double)s;
    seq_settimescale(x);
    // Must come before seq_halt, which clears the recording flag that decides whether the closing
    // 247 is recorded or sent.
    seq_endsysex(x);
    seq_halt(x);
    t_jmidievent e;
    if (jmidifile_getevent(x->sequence, 0, &e) != 0)
        return;
    x->playing = 1;
    x->index = 0;
    x->due = e.time;
    x->ticks = 0;
    if (x->tickmode >= 0)
        clock_fdelay(x->clock, e.time * x->timescale);
    else
        clock_unset(x->clock); /* what an earlier run left set would play without a tick */
}

void seq_bang(t_seq *x)
{
    seq_start(x, 1024);
}

void seq_stop(t_seq *x)
{
    seq_endsysex(x);
    seq_halt(x);
}

void seq_record(t_seq *x)
{
    jmidifile_clear(x->sequence);
    x->playing = 0;
    x->recording = 1;
    x->recordstart = seq_now(x);
    x->insysex = 0;
    x->recordoffset = 0;
    seq_changed(x);
}

// New bytes are timed on from the last event: if that lies at 2000 ms, a byte arriving 150 ms
// after this call is recorded at 2150. An empty sequence starts at 0.
void seq_append(t_seq *x)
{
    seq_endsysex(x);
    seq_halt(x);
    long n = jmidifile_getnumevents(x->sequence);
    t_jmidievent last;
    x->recordoffset = n > 0 && jmidifile_getevent(x->sequence, n - 1, &last) == 0 ? last.time : 0;
    x->appended = 1;
    x->recording = 1;
    x->recordstart = seq_now(x);
    x->insysex = 0;
}

void seq_recordbyte(t_seq *x, t_atom_long n)
{
    if (!x->recording)
        return;
    // Only the low eight bits count, so 300 is recorded as 44. Active sensing, 254, is dropped, as
    // it carries no music and would fill the recording.
    long b = (long)(n & 255);
    if (b == 254)
        return;
    if (b == 240)
        x->insysex = 1;
    else if (b == 247 && x->insysex)
        x->insysex = 0;
    t_jmidibyte jb = {seq_now(x) - x->recordstart + x->recordoffset, b};
    jmidifile_addbyte(x->sequence, &jb);
    seq_changed(x);
}

void seq_step(t_seq *x)
{
    if (!x->playing)
        return;
    t_jmidievent e;
    if (jmidifile_getevent(x->sequence, x->index, &e) != 0 || e.time > x->due)
        return;
    double time = e.time;
    // False means that a receiver stopped, restarted or changed the sequence; index and clock may
    // then belong to a new run and must not be touched.
    if (!seq_output(x, e, x->generation))
        return;
    t_jmidievent next;
    if (jmidifile_getevent(x->sequence, x->index + 1, &next) != 0) {
        // Cleared before the bang, so that a receiver which answers by starting the box again
        // keeps its new run.
        x->playing = 0;
        outlet_bang(x->doneout);
        return;
    }
    x->index++;
    // On the clock, due moves to the next event so that the test at the top passes when the clock
    // fires. In tick mode an event beyond due waits for a later tick, with the index already on
    // it.
    if (x->tickmode >= 0)
        x->due = next.time;
    else if (next.time > x->due)
        return;
    clock_fdelay(x->clock, (next.time - time) * x->timescale);
}

// The handlers treat the box as a t_seq, so a class that takes these methods must begin with one.
void seq_sharedmethods(vekclass *c)
{
    class_addmethod(c, (method)seq_start, "start", ATOM_DEFLONG, 0);
    class_addmethod(c, (method)seq_bang, "bang", 0);
    class_addmethod(c, (method)seq_stop, "stop", 0);
    class_addmethod(c, (method)seq_record, "record", 0);
    class_addmethod(c, (method)seq_append, "append", 0);
    class_addmethod(c, (method)seq_delay, "delay", ATOM_LONG, 0);
    class_addmethod(c, (method)seq_read, "read", ATOM_GIMME, 0);
    class_addmethod(c, (method)seq_write, "write", ATOM_GIMME, 0);
    class_addmethod(c, (method)seq_dump, "dump", 0);
    class_addmethod(c, (method)seq_print, "print", 0);
}

} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

void *seq_new(symbol *, long argc, atom *argv)
{
    seq_initclass();
    t_seq *x = (t_seq *)object_alloc(s_seq_class);
    if (!x)
        return nullptr;
    // Outlets are made from right to left, which gives the order of the texts in seq_assist: MIDI
    // data, done bang, meta messages.
    x->metaout = outlet_new(x, nullptr);
    x->doneout = outlet_new(x, "bang");
    x->midiout = outlet_new(x, "int");
    if (!seq_init(x, true)) {
        object_free(x);
        return nullptr;
    }
    long plain = attr_args_offset((short)argc, argv);
    if (plain > 0 && atom_gettype(argv) == ATOM_SYM) {
        x->filename = atom_getsym(argv);
        seq_readnamed(x, x->filename, true);
    }
    // Attributes typed in the box come after the file is read, so they have the last word over
    // what the read sets.
    attr_args_process(x, (short)argc, argv);
    return x;
}

void seq_initclass(void)
{
    if (s_seq_class)
        return;
    vekclass *c = class_new("seq", (method)seq_new, (method)seq_free, sizeof(t_seq), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)seq_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)seq_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)seq_tick, "tick", 0);
    class_addmethod(c, (method)seq_clear, "clear", 0);
    class_addmethod(c, (method)seq_addeventdelay, "addeventdelay", ATOM_FLOAT, 0);
    class_addmethod(c, (method)seq_hook, "hook", ATOM_FLOAT, 0);
    class_addmethod(c, (method)seq_assist, "assist", ATOM_CANT, 0);
    seq_sharedmethods(c);

    _attr *tempo = declare_attr(c, "tempo", "float64", offsetof(t_seq, tempo), "Playback Tempo", nullptr, nullptr,
                                false);
    class_attr_addattr_parse(c, "tempo", "default", VEK_SYM("float64"), 0, "120.");
    // A plain store into the field would leave scale and timescale behind, hence the setter; the
    // same holds for overridetempo below.
    object_method(tempo, VEK_SYM("setmethod"), VEK_SYM("set"), (method)tempo_set);
    _attr *seqtempo = attr_offset_new("sequencetempo", VEK_SYM("float64"), 514, nullptr, nullptr,
                                      (long)offsetof(t_seq, sequencetempo));
    class_addattr(c, seqtempo);
    atom label;
    atom_setsym(&label, gensym_tr("Sequence Tempo"));
    class_attr_addattr_atoms(c, "sequencetempo", "label", VEK_SYM("symbol"), 0, 1, &label);
    _attr *over = declare_attr(c, "overridetempo", "char", offsetof(t_seq, overridetempo), "Override Sequence Tempo",
                               "onoff", nullptr, false);
    object_method(over, VEK_SYM("setmethod"), VEK_SYM("set"), (method)overridetempo_set);
    register_box(c);
    s_seq_class = c;
}

// Gives class c a "seq" message that creates a box through qnew_seq; a null class is ignored.
void seq_qnew_register(vekclass *c)
{
    if (c)
        class_addmethod(c, (method)qnew_seq, "seq", ATOM_GIMME, 0);
}

VEK_END_C
