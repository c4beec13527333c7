/* The MIDI output boxes: one channel message from the left inlet's number,
 * the stored data byte and the channel, sent at once through the port's
 * driver on the thread that delivers the number; and "midiout", which sends
 * raw bytes.
 *
 * `status` always holds the class's status for the channel within its
 * port, so sending is a lookup and one call; a box that was not told a
 * port sends on the port that owns its channel. */
#include "objects/builtins.h"
#include "objects/midi.h"

#include <cstring>

namespace {

using namespace vekobj;

struct t_stdout {
    t_midicommon head;
    long status;
    // Stays 0 in classes without a data inlet; bendout sends it as the low byte of the bend.
    long data;
    unsigned char basestatus;
    char count;             /* bytes of the message: 2 or 3 */
    // False for noteout alone among the three-byte classes, since pitch comes before velocity in
    // the message.
    char valuelast;         /* the left inlet's value follows the data byte */
    char zerobased;         /* pgmout */
};

struct stdout_kind {
    unsigned char basestatus;
    char count;
    char valuelast;
    bool dataarg;           /* the first number is the key or controller */
    const char *hints[3];   /* inlets, left to right; the middle is "in1" */
};

// The order is shared by the names, the table, the class array and the constructor list, and it
// differs from the order of the input kinds.
enum { NOTEOUT, POLYOUT, CTLOUT, PGMOUT, TOUCHOUT, BENDOUT, STDOUT_KINDS };

const char *const kStdoutNames[STDOUT_KINDS] = {"noteout", "polyout", "ctlout", "pgmout", "touchout", "bendout"};

const stdout_kind kStdout[STDOUT_KINDS] = {
    {0x90, 3, 0, false, {" Pitch", " Velocity (0 for Note-off)", " MIDI Channel"}},
    {0xA0, 3, 1, true, {" Key Pressure", " Key Number", " MIDI Channel"}},
    {0xB0, 3, 1, true, {" Controller Value", " Controller Number", " MIDI Channel"}},
    {0xC0, 2, 0, false, {" Program Change", " MIDI Channel", nullptr}},
    {0xD0, 2, 0, false, {" After Touch", " MIDI Channel", nullptr}},
    {0xE0, 3, 1, false, {" Pitch Bend Amount", " MIDI Channel", nullptr}},
};

vekclass *s_stdout_class[STDOUT_KINDS];
vekclass *s_midiout_class;

// The comparison is made in the wide type and the result narrowed only once it is in range, so a
// large number cannot wrap to a valid one.
long clamp(t_atom_long v, long low, long high)
{
    return v < low ? low : v > high ? high : (long)v;
}

/* Whether the box follows the port of its channel. */
bool follows_channel(t_stdout *x)
{
    t_midicommon *h = &x->head;
    // Every condition must hold; a box with its own port, plug-in or port match keeps that port
    // when its channel changes.
    return !h->portnumber && !h->plug && !h->matchport && h->allports == -1;
}

// Numbers below 2 give channel 1 and large ones the last output channel. The head keeps the full
// channel while the status uses its place in the port: noteout on channel 18 gets 0x90 + 17 % 16 =
// 0x91.
void stdout_setchannel(t_stdout *x, t_atom_long n)
{
    long channel = n < 2 ? 1 : clamp(n, 1, sysmidi_outchans());
    x->head.channel = (short)channel;
    x->status = x->basestatus + (channel - 1) % 16;
}

/* The three-byte classes have a data inlet ("in1") and a channel inlet
 * ("in2"); the two-byte classes and bendout only a channel inlet ("in1"). */
bool has_datainlet(int k)
{
    // bendout sends three bytes, but its data byte is fixed at 0 and has no inlet.
    return kStdout[k].count == 3 && k != BENDOUT;
}

void stdout_setup(t_stdout *x, int k, t_atom_long portid, t_atom_long channel, short letter, short found)
{
    const stdout_kind &kind = kStdout[k];
    midicommon_setup(&x->head, portid, (long)channel, letter, found, 0);
    x->count = kind.count;
    x->basestatus = kind.basestatus;
    x->valuelast = kind.valuelast;
    x->data = 0;
    if (has_datainlet(k)) {
        // Inlets are made from right to left, so the higher number comes first.
        intin(x, 2);
        intin(x, 1);
    } else {
        intin(x, 1);
    }
    // Needs basestatus, set above, and replaces the channel stored by midicommon_setup with the
    // clamped one. The port lookup that follows depends on that value.
    stdout_setchannel(x, channel);
    if (follows_channel(x))
        x->head.port = midicommon_channelport(x->head.channel);
}

void *stdout_create(int k, t_atom_long portid, t_atom_long n1, t_atom_long n2, short count, short letter, short found)
{
    t_stdout *x = (t_stdout *)object_alloc(s_stdout_class[k]);
    if (!x)
        return nullptr;
    t_atom_long channel = n1;
    // polyout and ctlout take the key or controller first, so "ctlout 7 2" stores data 7 and
    // status 0xB1.
    if (kStdout[k].dataarg)
        channel = n2;
    stdout_setup(x, k, portid, channel, letter, found);
    // Set after stdout_setup, which clears the data byte. Without numbers, ctlout starts at
    // controller 1 and polyout at key 0.
    if (k == CTLOUT)
        x->data = count == 0 ? 1 : clamp(n1, 0, 127);
    else if (k == POLYOUT)
        x->data = count == 0 ? 0 : clamp(n1, 0, 127);
    return x;
}

template <int K> void *stdout_new(symbol *s, long argc, atom *argv)
{
    return midi_new<stdout_create, kStdoutNames, 0, K>(s, argc, argv);
}

void stdout_send(t_stdout *x, t_atom_long value)
{
    if (!x->head.enabled)
        return;
    // Looked up on each send, so nothing is sent while the box has no port.
    _midiportinfo *port = midicommon_outport(&x->head);
    if (!port)
        return;
    // Keeps the top bit clear, as a MIDI data byte requires; a larger value could be taken for a
    // status byte.
    long v = clamp(value, 0, 127);
    if (x->count == 2)
        sysmidi_sendbytes(port, 2, x->status, v, 0);
    else if (x->valuelast)
        sysmidi_sendbytes(port, 3, x->status, x->data, v);
    else
        sysmidi_sendbytes(port, 3, x->status, v, x->data);
}

void stdout_int(t_stdout *x, t_atom_long v)
{
    stdout_send(x, v);
}

// Programs count from 1 unless the box is zero-based: 1 sends 0 and 128 sends 127. A 0 becomes -1,
// which stdout_send raises to 0.
void pgmout_int(t_stdout *x, t_atom_long v)
{
    stdout_send(x, x->zerobased ? v : v - 1);
}

void stdout_float(t_stdout *x, double f)
{
    stdout_int(x, trunc_long(f));
}

// Separate from stdout_float, which calls stdout_int directly and would miss the shift by one.
void pgmout_float(t_stdout *x, double f)
{
    pgmout_int(x, trunc_long(f));
}

void stdout_chan(t_stdout *x, t_atom_long n)
{
    stdout_setchannel(x, n);
    // The lookup uses the clamped channel and not `n`, so port and status agree on the same
    // channel.
    if (follows_channel(x))
        x->head.port = midicommon_channelport(x->head.channel);
}

// Only stores the number; it goes out with the next value at the left inlet. A noteout that has
// had no velocity yet therefore sends 0, a note-off.
void stdout_data(t_stdout *x, t_atom_long n)
{
    x->data = clamp(n, 0, 127);
}

void stdout_assist(t_stdout *x, void *, long kind, long index, char *text)
{
    const char *const *hints = kStdout[midi_kindof(x, s_stdout_class, STDOUT_KINDS)].hints;
    // A null hint marks an inlet the class does not have, and the text is then left as it was.
    if (kind == ASSIST_INLET && index >= 0 && index < 3 && hints[index])
        assist(text, "%s", hints[index]);
}

/* ---- midiout ---- */

void *midiout_creator(t_atom_long portid, t_atom_long n1, t_atom_long, short, short letter, short found)
{
    // The common part is the whole object here, as raw bytes need no stored status or data.
    t_midicommon *x = (t_midicommon *)object_alloc(s_midiout_class);
    if (x)
        midicommon_setup(x, portid, (long)n1, letter, found, 0);
    return x;
}

void *midiout_new(symbol *, long argc, atom *argv)
{
    return getmidiargs(midiout_creator, 0, VEK_SYM("midiout"), argc, argv);
}

void midiout_int(t_midicommon *x, t_atom_long n)
{
    if (!x->enabled)
        return;
    // Uses midicommon_getport where the channel boxes use midicommon_outport, since a raw byte has
    // no channel to choose a port by. The byte is passed on without clamping, so status bytes can
    // be sent.
    if (_midiportinfo *port = midicommon_getport(x))
        sysmidi_sendbytes(port, 1, (long)n, 0, 0);
}

void midiout_list(t_midicommon *x, symbol *, long argc, atom *argv)
{
    // Atoms that are not integers are skipped: 144 60 1.5 100 sends three bytes. Each byte goes
    // out by itself through midiout_int, which checks the enabled state and the port anew.
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_LONG)
            midiout_int(x, atom_getlong(argv + i));
}

void midiout_info(t_midicommon *)
{
    if (sysmidi_hasdriver())
        sysmidi_listinfo();
}

void midiout_assist(t_midicommon *, void *, long kind, long, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, " Raw MIDI Messages");
}

void midiout_initclass()
{
    if (s_midiout_class)
        return;
    vekclass *c = class_new("midiout", (method)midiout_new, nullptr, sizeof(t_midicommon), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)midiout_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)midiout_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)midiout_info, "info", 0);
    class_addmethod(c, (method)midiout_assist, "assist", ATOM_CANT, 0);
    midicommon_addmethods(c, 0);
    register_box(c);
    s_midiout_class = c;
}

} // namespace

namespace vekobj {

void midi_output_initclass(const char *name)
{
    // midiout has its own object layout and methods, so it is kept out of the table of channel
    // classes.
    if (std::strcmp(name, "midiout") == 0) {
        midiout_initclass();
        return;
    }
    static method const news[STDOUT_KINDS] = {(method)stdout_new<0>, (method)stdout_new<1>, (method)stdout_new<2>,
                                              (method)stdout_new<3>, (method)stdout_new<4>, (method)stdout_new<5>};
    for (int k = 0; k < STDOUT_KINDS; k++) {
        if (std::strcmp(name, kStdoutNames[k]) != 0 || s_stdout_class[k])
            continue;
        vekclass *c = class_new(name, news[k], nullptr, sizeof(t_stdout), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, (method)(k == PGMOUT ? pgmout_int : stdout_int), "int", ATOM_LONG, 0);
        class_addmethod(c, (method)(k == PGMOUT ? pgmout_float : stdout_float), "float", ATOM_FLOAT, 0);
        // "in1" is the data byte in classes with a data inlet and the channel in the others, so
        // the binding must agree with the inlets made in stdout_setup.
        if (has_datainlet(k)) {
            class_addmethod(c, (method)stdout_data, "in1", ATOM_LONG, 0);
            class_addmethod(c, (method)stdout_chan, "in2", ATOM_LONG, 0);
        } else {
            class_addmethod(c, (method)stdout_chan, "in1", ATOM_LONG, 0);
        }
        class_addmethod(c, (method)stdout_assist, "assist", ATOM_CANT, 0);
        class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
        midicommon_addmethods(c, 0);
        if (k == PGMOUT)
            midi_zerobased_attr(c, offsetof(t_stdout, zerobased));
        register_box(c);
        // Filled in last; a non-null slot stops a second call from making the class again, and
        // stdout_create allocates from it.
        s_stdout_class[k] = c;
    }
}

void midi_output_classes_init()
{
    midiout_initclass();
    for (const char *name : kStdoutNames)
        midi_output_initclass(name);
}

} // namespace vekobj
