/* midiparse and midiformat: raw MIDI bytes to channel messages and back,
 * independent of any port, each message also leaving as one "midievent".
 *
 * midiparse keeps the last status byte and the first data byte of a
 * message in progress; a data byte completes a message and clears only the
 * data byte, so the status runs on (running status). midiformat keeps one
 * status byte per kind with the channel already in it. */
#include "objects/builtins.h"
#include "objects/midi.h"

#include <cmath>

namespace {

using namespace vekobj;

/* Mathematical remainder: never negative for a positive divisor. */
long mod(long a, long b)
{
    // C++ gives a remainder the sign of the dividend, so -1 % 16 is -1 and adding the divisor
    // turns it into 15.
    long r = a % b;
    return r < 0 ? r + b : r;
}

const char *bend_hint(long hires)
{
    return hires == 2 ? "Pitch Bend (-8192 to 8191)" : hires == 1 ? "Pitch Bend (-1 to 1)" : "Pitch Bend (0-127)";
}

// Shared by both classes. The type name and offset must describe the same field: midiparse keeps
// hires as "long", midiformat as "char".
void hires_attr(vekclass *c, const char *type, long offset)
{
    declare_attr(c, "hires", type, offset, "High-resolution Pitch Bend", "enumindex", "Behavior", true);
    // The position of each symbol is the number stored in hires, so this order has to match the 0,
    // 1 and 2 tested in the bend code and in bend_hint.
    atom vals[3];
    atom_setsym(vals, VEK_SYM("Off (0-127)"));
    atom_setsym(vals + 1, VEK_SYM("Float (-1 to 1)"));
    atom_setsym(vals + 2, VEK_SYM("14-bit Fixed (-8192 to 8191)"));
    class_attr_addattr_atoms(c, "hires", "enumvals", VEK_SYM("atom"), 0, 3, vals);
    attr_setting(c, "hires", "introduced", "7.2.0");
    class_attr_addattr_parse(c, "hires", "default", gensym(type), 0, "0");
}

// Takes at most three bytes, the size of av; the bytes become the arguments of a message whose
// selector is "midievent".
void midievent(outlet *out, long n, const long *bytes)
{
    atom av[3];
    for (long i = 0; i < n; i++)
        atom_setlong(av + i, bytes[i]);
    outlet_anything(out, VEK_SYM("midievent"), n, av);
}

/* ---- midiparse ---- */

enum { P_NOTE, P_POLY, P_CONTROL, P_PROGRAM, P_TOUCH, P_BEND, P_CHANNEL, P_EVENT, P_OUTLETS };

// The outlets are indexed by the P_ enum, which is also the outlet numbering used by
// midiparse_assist.
struct t_midiparse {
    object ob;
    outlet *out[P_OUTLETS];
    long status;            /* -1 none */
    long data1;             /* -1 none */
    t_atom_long hires;
};

vekclass *s_midiparse_class;

void midiparse_pair(outlet *out, long a, long b)
{
    atom av[2];
    atom_setlong(av, a);
    atom_setlong(av + 1, b);
    outlet_list(out, nullptr, 2, av);
}

// Here d is the high seven bits and x->data1 the low seven, so this must run before midiparse_int
// clears data1. With hires 0 the low byte is dropped and d goes out as it is.
void midiparse_bend(t_midiparse *x, long d)
{
    outlet *out = x->out[P_BEND];
    if (x->hires == 0) {
        outlet_int(out, d);
        return;
    }
    // Joins the two bytes into 0 to 16383 and moves the centre to 0: data bytes 0 and 64 give v =
    // 8192 and t = 0.
    long v = d * 128 + x->data1, t = v - 8192;
    // In float mode the lower half is divided by 8192 and the upper by 8191, so both ends are
    // exact: v = 0 gives -1 and v = 16383 gives 8191 / 8191 = 1.
    if (x->hires == 2)
        outlet_int(out, t);
    else
        outlet_float(out, v <= 8191 ? t / 8192.0 : v == 8192 ? 0.0 : t / 8191.0);
}

void midiparse_int(t_midiparse *x, t_atom_long n)
{
    // A status byte starts a new message and drops a half-received one. Larger numbers wrap, so
    // 400 is taken as 144.
    if (n >= 128) {
        x->status = (long)(n % 256);
        x->data1 = -1;
        return;
    }
    // Data is ignored while there is no channel status: -1 after creation or a bang, or anything
    // from 0xF0 up.
    if (x->status < 0x80 || x->status >= 0xF0)
        return;
    // Splits the status into kind and channel: 0x93 is 147, so k = 147 / 16 - 8 = 1 (note-on) and
    // channel = 3 + 1 = 4.
    long k = x->status / 16 - 8, d = mod((long)n, 128), channel = x->status % 16 + 1;
    // Program change and aftertouch have a single data byte, so they are complete at once and
    // never touch data1. As below, the event goes first, then the channel, then the value, so a
    // receiver knows the channel when the value arrives.
    if (k == 4 || k == 5) {
        long ev[2] = {x->status, d};
        midievent(x->out[P_EVENT], 2, ev);
        outlet_int(x->out[P_CHANNEL], channel);
        outlet_int(x->out[k == 4 ? P_PROGRAM : P_TOUCH], d);
        return;
    }
    if (x->data1 < 0) {
        x->data1 = d;
        return;
    }
    long ev[3] = {x->status, x->data1, d};
    midievent(x->out[P_EVENT], 3, ev);
    outlet_int(x->out[P_CHANNEL], channel);
    // A note-off goes out as velocity 0: bytes 0x80 60 64 send the list 60 0, while the midievent
    // sent before it still carries the release velocity 64.
    if (k == 6)
        midiparse_bend(x, d);
    else
        midiparse_pair(x->out[k <= 1 ? P_NOTE : k == 2 ? P_POLY : P_CONTROL], x->data1, k == 0 ? 0 : d);
    x->data1 = -1;
}

void midiparse_float(t_midiparse *x, double f)
{
    midiparse_int(x, trunc_long(f));
}

// Forgets the running status too, so data bytes are dropped until the next status byte.
void midiparse_bang(t_midiparse *x)
{
    x->status = -1;
    x->data1 = -1;
}

void midiparse_assist(t_midiparse *x, void *, long kind, long index, char *text)
{
    static const char *const hints[P_OUTLETS] = {"Note-on and Note-off (list: Pitch, Velocity)",
                                                 "Poly Key Pressure (list: Key, Value)",
                                                 "Control Change (list: Controller Number, Value)",
                                                 "Program Change",
                                                 "Aftertouch",
                                                 nullptr,
                                                 "MIDI Channel",
                                                 "midievent Message"};
    // The bend entry in the table is null because its text depends on hires; it must go through
    // bend_hint. An outlet index out of range leaves the text untouched.
    if (kind == ASSIST_INLET)
        assist(text, " MIDI Message Input");
    else if (index >= 0 && index < P_OUTLETS)
        assist(text, "%s", index == P_BEND ? bend_hint((long)x->hires) : hints[index]);
}

void *midiparse_new(symbol *, long argc, atom *argv)
{
    t_midiparse *x = (t_midiparse *)object_alloc(s_midiparse_class);
    if (!x)
        return nullptr;
    // Made from the last index down, so out[0] ends up as outlet 0. The bend outlet has no fixed
    // type because hires decides between int and float.
    for (int i = P_OUTLETS - 1; i >= 0; i--)
        x->out[i] = outlet_new(x, i == P_EVENT ? nullptr : i == P_NOTE || i == P_POLY || i == P_CONTROL ? "list"
                                                       : i == P_BEND                                   ? nullptr
                                                                                                       : "int");
    // Zero is a valid data byte, so -1 has to mark the empty state.
    x->status = -1;
    x->data1 = -1;
    attr_args_process(x, (short)argc, argv);
    return x;
}

/* ---- midiformat ---- */

enum { F_NOTEOFF, F_POLY, F_NOTEON, F_CONTROL, F_PROGRAM, F_TOUCH, F_BEND, F_KINDS };
// Follows the order of the F_ enum, not numeric order: 0xA0 stands before 0x90. The low four bits
// are zero to leave room for the channel.
const long kFormatStatus[F_KINDS] = {0x80, 0xA0, 0x90, 0xB0, 0xC0, 0xD0, 0xE0};
constexpr long BEND_INLET = 5; /* the proxy's number: the sixth inlet, counted from 0 */

struct t_midiformat {
    object ob;
    outlet *byteout;
    outlet *eventout;
    long status[F_KINDS];
    char hires;
    void *bendinlet;
    long inletnum;
};

vekclass *s_midiformat_class;

// Wraps data bytes into 0 to 127, so 130 becomes 2 and -1 becomes 127; callers that want limits
// must clamp first. With n = 2 the last argument is ignored. The whole event goes out before the
// single bytes, which follow with the status first.
void midiformat_send(t_midiformat *x, long n, long s, long b1, long b2)
{
    long bytes[3] = {s, mod(b1, 128), mod(b2, 128)};
    midievent(x->eventout, n, bytes);
    for (long i = 0; i < n; i++)
        outlet_int(x->byteout, bytes[i]);
}

// The index must be 0 to 15; 16 would carry into the upper four bits and change the kind of
// message. Both callers reduce it with mod.
void midiformat_setchannel(t_midiformat *x, long index)
{
    for (int k = 0; k < F_KINDS; k++)
        x->status[k] = kFormatStatus[k] + index;
}

/* The first two atoms of a list as data bytes; false for a shorter list. */
bool pair_of(long argc, atom *argv, long *a, long *b)
{
    if (argc < 2)
        return false;
    *a = (long)atom_getlong(argv);
    *b = (long)atom_getlong(argv + 1);
    return true;
}

void midiformat_note(t_midiformat *x, symbol *, long argc, atom *argv)
{
    long pitch, velocity;
    if (!pair_of(argc, argv, &pitch, &velocity))
        return;
    // Only a list of exactly three with velocity 0 and a positive third number becomes a real
    // note-off: 60 0 64 sends 0x80 60 64 on channel 1. The pair 60 0 sends a note-on with velocity
    // 0.
    if (argc == 3 && velocity == 0 && atom_getlong(argv + 2) > 0)
        midiformat_send(x, 3, x->status[F_NOTEOFF], pitch, (long)atom_getlong(argv + 2));
    else
        midiformat_send(x, 3, x->status[F_NOTEON], pitch, velocity);
}

void midiformat_poly(t_midiformat *x, symbol *, long argc, atom *argv)
{
    long a, b;
    if (pair_of(argc, argv, &a, &b))
        midiformat_send(x, 3, x->status[F_POLY], a, b);
}

void midiformat_control(t_midiformat *x, symbol *, long argc, atom *argv)
{
    long a, b;
    if (pair_of(argc, argv, &a, &b))
        midiformat_send(x, 3, x->status[F_CONTROL], a, b);
}

void midiformat_program(t_midiformat *x, t_atom_long n)
{
    midiformat_send(x, 2, x->status[F_PROGRAM], (long)n, 0);
}

void midiformat_touch(t_midiformat *x, t_atom_long n)
{
    midiformat_send(x, 2, x->status[F_TOUCH], (long)n, 0);
}

void midiformat_bend(t_midiformat *x, double v)
{
    long lsb, msb;
    switch (x->hires) {
    // The 7-bit value becomes the high byte, so 64 gives the centre, 64 * 128 = 8192. It is
    // clamped here because midiformat_send would wrap 128 round to 0.
    case 0: {
        t_atom_long m = trunc_long(v);
        lsb = 0;
        msb = m < 0 ? 0 : m > 127 ? 127 : (long)m;
        break;
    }
    case 1: {
        // NaN fails both range comparisons and could not be converted to an integer, so it is
        // turned into 0 first.
        double f = std::isnan(v) ? 0 : v < -1 ? -1 : v > 1 ? 1 : v;
        // The halves use the same factors as midiparse_bend, so -1 maps to -8192 and 1 to 8191.
        // Adding just under a half with the sign of y and then truncating rounds to the nearest
        // step: 0.5 gives 4095.5, then h = 4096, lsb 0 and msb 96.
        double y = f < 0 ? f * 8192 : f * 8191;
        long h = (long)std::trunc(y + std::copysign(0.49999999999999994, y));
        lsb = mod(h, 128);
        msb = mod((h + 8192) / 128, 128);
        break;
    }
    case 2: {
        t_atom_long t = trunc_long(v);
        long h = t < -8192 ? -8192 : t > 8191 ? 8191 : (long)t;
        // 8192 is a multiple of 128, so the low byte can be taken from h without the offset: h =
        // -1 gives lsb 127 and msb 8191 / 128 = 63.
        lsb = mod(h, 128);
        msb = (h + 8192) / 128;
        break;
    }
    default: return;
    }
    // The low byte goes first, the order in which midiparse_bend expects the pair.
    midiformat_send(x, 3, x->status[F_BEND], lsb, msb);
}

void midiformat_int(t_midiformat *x, t_atom_long n)
{
    // Numbers from all inlets without a selector of their own share this method, so the inlet
    // number decides; only the bend inlet has an effect.
    if (proxy_getinlet(x) == BEND_INLET)
        midiformat_bend(x, (double)n);
}

void midiformat_float(t_midiformat *x, double f)
{
    if (proxy_getinlet(x) == BEND_INLET)
        midiformat_bend(x, f);
}

void midiformat_channel(t_midiformat *x, t_atom_long n)
{
    // Channels count from 1 and wrap: 1 gives index 0, 17 gives 0 again, and both 16 and 0 give
    // 15. Nothing is sent; the new status bytes serve later messages.
    midiformat_setchannel(x, mod((long)(n % 16) - 1, 16));
}

void midiformat_assist(t_midiformat *x, void *, long kind, long index, char *text)
{
    static const char *const inlets[7] = {" Note-on or Note-off (list: Pitch, Velocity)",
                                          " Poly Key Pressure (list: Key, Value)",
                                          " Control Change (list: Controller Number, Value)",
                                          " Program Change",
                                          " After Touch",
                                          nullptr,
                                          " Set MIDI Channel"};
    if (kind == ASSIST_INLET && index >= 0 && index < 7)
        assist(text, "%s", index == 5 ? bend_hint(x->hires) : inlets[index]);
    else if (kind == ASSIST_OUTLET)
        assist(text, "%s", index == 0 ? " MIDI Message Output" : "midievent Message Output");
}

// Only the channel inlet is flagged, since it stores its input and sends nothing.
void midiformat_inletinfo(t_midiformat *, void *, long index, char *flag)
{
    *flag = index == 6;
}

void *midiformat_new(symbol *, long argc, atom *argv)
{
    t_midiformat *x = (t_midiformat *)object_alloc(s_midiformat_class);
    if (!x)
        return nullptr;
    long plain = attr_args_offset((short)argc, argv);
    // The channel is the first argument before any attributes, unless that is a symbol. A missing
    // or zero argument means channel 1 here, whereas a 0 sent later to the channel inlet means 16.
    t_atom_long c = plain > 0 && atom_gettype(argv) != ATOM_SYM ? atom_getlong(argv) : 0;
    midiformat_setchannel(x, c == 0 ? 0 : mod((long)(c % 16) - 1, 16));
    /* No default inlet, so the leftmost is a plain inlet of its own; like
     * every inlet it goes left of those made before it. */
    intin(x, 7);
    // A proxy lets this inlet take both ints and floats through the ordinary methods, which ask
    // proxy_getinlet where the number came from.
    x->bendinlet = proxy_new(x, BEND_INLET, &x->inletnum);
    intin(x, 5);
    intin(x, 4);
    inlet4(x, x, "list", "in3");
    inlet4(x, x, "list", "in2");
    inlet_new(x, nullptr);
    // The last outlet made is outlet 0, so the byte outlet has to follow the event outlet to match
    // midiformat_assist.
    x->eventout = outlet_new(x, nullptr);
    x->byteout = intout(x);
    attr_args_process(x, (short)argc, argv);
    return x;
}

} // namespace

VEK_BEGIN_C

void midiparse_initclass(void)
{
    if (s_midiparse_class)
        return;
    vekclass *c = class_new("midiparse", (method)midiparse_new, nullptr, sizeof(t_midiparse), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)midiparse_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)midiparse_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)midiparse_bang, "bang", 0);
    class_addmethod(c, (method)midiparse_assist, "assist", ATOM_CANT, 0);
    hires_attr(c, "long", offsetof(t_midiparse, hires));
    register_box(c);
    s_midiparse_class = c;
}

void midiformat_initclass(void)
{
    if (s_midiformat_class)
        return;
    vekclass *c =
        class_new("midiformat", (method)midiformat_new, nullptr, sizeof(t_midiformat), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)midiformat_note, "in1", ATOM_GIMME, 0);
    class_addmethod(c, (method)midiformat_note, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)midiformat_poly, "in2", ATOM_GIMME, 0);
    class_addmethod(c, (method)midiformat_control, "in3", ATOM_GIMME, 0);
    class_addmethod(c, (method)midiformat_program, "in4", ATOM_LONG, 0);
    class_addmethod(c, (method)midiformat_touch, "in5", ATOM_LONG, 0);
    class_addmethod(c, (method)midiformat_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)midiformat_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)midiformat_channel, "in7", ATOM_LONG, 0);
    class_addmethod(c, (method)midiformat_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)midiformat_inletinfo, "inletinfo", ATOM_CANT, 0);
    hires_attr(c, "char", offsetof(t_midiformat, hires));
    // Goes together with the inlet_new call in midiformat_new, which makes the leftmost inlet;
    // with a default inlet as well there would be eight instead of seven.
    class_setnoinlet(c, 1);
    register_box(c);
    s_midiformat_class = c;
}

VEK_END_C
