/* The MIDI input boxes and the scheduler hooks that feed them.
 *
 * The hooks run on the thread that polls the scheduler: each turns a packet
 * into one "input" message on the hub of its kind (one hub per kind, made
 * with the classes and never freed), and the hub hands it to every attached
 * box on that box's own scheduler, where the box filters by port and
 * channel and sends right to left. Packet bytes for the byte boxes are
 * copied into a block that the hub frees once every box has had it; a
 * channel message reads only the data bytes its packet holds. */
#include "objects/common.h"
#include "objects/midi.h"
#include "kernel/once.h"

#include <cstring>
#include <mutex>

namespace {

using namespace vekobj;

/* ---- channel-message boxes ---- */

struct t_stdin {
    // The object header lies inside this part, so it must stay the first member for a box pointer
    // to serve as both.
    t_midicommon head;
    outlet *valueout;
    // Null for the classes with one data byte and for a box created with a filter; stdin_set and
    // stdin_assist test it for that reason.
    outlet *secondout;
    // Made only when the box takes every channel, so a non-null pointer also tells stdin_accepts
    // to skip the channel comparison.
    outlet *channelout;
    char secondfirst;       /* secondout carries the first data byte */
    t_atom_long filter;     /* the first data byte required, -1 any */
    char zerobased;         /* pgmin */
};

/* One row per channel-message class. */
struct stdin_kind {
    const char *valuehint;
    const char *secondhint;  /* null: one data byte */
    bool filterarg;          /* the first number is a key or controller */
    bool secondfirst;
};

// These values index the names, kinds, classes and hubs below and the constructor table in
// midi_input_initclass, so a new kind needs its entry at the same position in each.
enum { NOTEIN, POLYIN, CTLIN, BENDIN, TOUCHIN, PGMIN, STDIN_KINDS };

const char *const kStdinNames[STDIN_KINDS] = {"notein", "polyin", "ctlin", "bendin", "touchin", "pgmin"};

const stdin_kind kStdin[STDIN_KINDS] = {
    {" Pitch", " Velocity", false, false},
    {" Key Pressure", " Key Number", true, true},
    {" Controller Value", " Controller Number", true, true},
    {" Pitch Bend Amount", nullptr, false, false},
    {" After Touch", nullptr, false, false},
    {" Program Change", nullptr, false, false},
};

vekclass *s_stdin_class[STDIN_KINDS];
_through *s_stdin_hub[STDIN_KINDS];

/* The packet being delivered on this thread, from the raw hook, which the
 * scheduler calls before the channel hook: it bounds the data bytes read. */
thread_local const unsigned char *t_packet;
// Has meaning only while t_packet is not null; clearing the pointer is enough to drop the record.
thread_local long t_packetlength;

/* The data bytes of the packet that follow `data`. */
long bytes_after(const unsigned char *data, _midiportinfo *port)
{
    // The end position counts as inside the packet and gives 0. For a three-byte packet with
    // `data` at its second byte, the result is 2.
    if (t_packet && data >= t_packet && data <= t_packet + t_packetlength)
        return (long)(t_packet + t_packetlength - data);
    // Without a recorded packet that contains `data`, the length kept in the port is the bound.
    return port ? (long)port->p_length : 0;
}

void *stdin_create(int k, t_atom_long portid, t_atom_long n1, t_atom_long n2, short count, short letter,
                   short found)
{
    t_stdin *x = (t_stdin *)object_alloc(s_stdin_class[k]);
    if (!x)
        return nullptr;
    timer_region region(x); /* no message reaches the box before it is made */
    const stdin_kind &kind = kStdin[k];
    t_atom_long channel = n1, filter = -1;
    // A non-null `thing` on this symbol changes how polyin reads its numbers: the first is then
    // the channel and no key filter is set.
    bool portarg = VEK_SYM("##sysmidi_savedportname##")->thing != nullptr;
    // For polyin and ctlin the first number is the filter and the second the channel, so "ctlin 7
    // 2" passes controller 7 on channel 2.
    if (kind.filterarg && !(k == POLYIN && portarg)) {
        channel = n2;
        // 1 to 127 are kept, 0 and 128 both select 0, and other values mean any. With no number
        // the filter stays -1, since n1 was not given by the user.
        if (count >= 1)
            filter = n1 >= 1 && n1 <= 127 ? n1 : n1 == 0 || n1 == 128 ? 0 : -1;
    }
    x->filter = filter;
    x->secondfirst = kind.secondfirst;
    midicommon_setup(&x->head, portid, (long)channel, letter, found, 1);
    // A channel outside 1 to the number of input channels means any channel; it is stored as 0 and
    // the box gets an outlet to report the channel instead.
    bool anychannel = x->head.channel < 1 || x->head.channel > sysmidi_inchans();
    if (anychannel) {
        x->head.channel = 0;
        x->channelout = intout(x);
    }
    // Outlets are made from right to left: channel, second, value. A box with a fixed key or
    // controller needs no outlet to report it, while notein, which has no filter, gets its
    // velocity outlet in every case.
    if (kind.secondhint && (k == NOTEIN || x->filter < 0))
        x->secondout = intout(x);
    x->valueout = intout(x);
    return x;
}

// The class table needs a plain function for each class, so the kind is fixed as a template
// argument and handed on to stdin_create.
template <int K> void *stdin_new(symbol *s, long argc, atom *argv)
{
    return midi_new<stdin_create, kStdinNames, 1, K>(s, argc, argv);
}

/* The port and channel filter: the channel to report (relative to a bound
 * port), or 0 when the message is not for this box. */
long stdin_accepts(t_stdin *x, _midiportinfo *from, long m)
{
    // `m` counts channels from 1, which leaves 0 free to mean a rejected message.
    t_midicommon *h = &x->head;
    if (!h->enabled)
        return 0;
    _midiportinfo *port = midicommon_getport(h);
    if (port) {
        if (from != port)
            return 0;
        // A bound box reports channels within its port: with an offset of 16, channel 19 becomes
        // 3.
        m -= port->p_offset;
    } else if (h->allports != 1 || h->raw) {
        // A box without a port hears messages only when it is set to all ports and is not raw.
        return 0;
    }
    if (x->channelout)
        return m;
    // The wanted channel is folded in the same way as `m`: channel 19 on a bound port is compared
    // as 3, but on all ports it is compared as 19.
    long want = port ? ((h->channel - 1) % 16) + 1 : h->channel;
    return m == want ? m : 0;
}

void stdin_input1(t_stdin *x, _midiportinfo *from, t_atom_long value, long m)
{
    long channel = stdin_accepts(x, from, m);
    if (!channel)
        return;
    // Programs travel as 0 to 127 and are shown as 1 to 128 unless the box is zero-based; pgmout
    // does the reverse.
    if (object_class(x) == s_stdin_class[PGMIN] && !x->zerobased)
        value += 1;
    outlet_int(x->channelout, channel);
    outlet_int(x->valueout, value);
}

void stdin_input2(t_stdin *x, _midiportinfo *from, t_atom_long d1, t_atom_long d2, long m)
{
    // The filter is tested before the port is looked up, so messages for other keys or controllers
    // are dropped early.
    if (x->filter >= 0 && d1 != x->filter)
        return;
    long channel = stdin_accepts(x, from, m);
    if (!channel)
        return;
    outlet_int(x->channelout, channel);
    // The first data byte is already known to equal the filter, so only the second is sent after
    // the channel.
    if (x->filter >= 0) {
        outlet_int(x->valueout, d2);
        return;
    }
    // An open ctlin that gets controller 7 with value 100 on channel 2 sends 2, 7, 100. For notein
    // the roles are swapped: velocity goes to the second outlet and pitch comes last from the left
    // one.
    outlet_int(x->secondout, x->secondfirst ? d1 : d2);
    outlet_int(x->valueout, x->secondfirst ? d2 : d1);
}

// The atom count selects the layout built by stdin_sendinput: port, value, channel for three
// atoms, and port, first byte, second byte, channel for four.
void stdin_input(t_stdin *x, symbol *, long argc, atom *argv)
{
    if (argc < 3)
        return;
    // The filters return early inside the two helpers, not here, so this context is always closed
    // by the matching end call.
    eventcontext *ec = eventcontext_begin(7, 0, 0, x);
    _midiportinfo *from = (_midiportinfo *)atom_getobj(argv);
    if (argc == 3)
        stdin_input1(x, from, atom_getlong(argv + 1), (long)atom_getlong(argv + 2));
    else
        stdin_input2(x, from, atom_getlong(argv + 1), atom_getlong(argv + 2), (long)atom_getlong(argv + 3));
    eventcontext_end(ec);
}

// Values above 127 become 127. A negative number opens the filter again, but only on a box with a
// second outlet, because otherwise the controller number could not be reported.
void stdin_set(t_stdin *x, t_atom_long n)
{
    if (n >= 0)
        x->filter = n > 127 ? 127 : n;
    else if (x->secondout)
        x->filter = -1;
}

void stdin_assist(t_stdin *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET) {
        assist(text, " port Message Sets MIDI Input Port/Device");
        return;
    }
    const stdin_kind &k = kStdin[midi_kindof(x, s_stdin_class, STDIN_KINDS)];
    // The list is built in outlet order and skips outlets the box was made without, so index 1 is
    // the channel on a ctlin with a fixed controller and an open channel.
    const char *hints[3];
    long n = 0;
    hints[n++] = k.valuehint;
    if (x->secondout)
        hints[n++] = k.secondhint;
    if (x->channelout)
        hints[n++] = " MIDI Channel";
    assist(text, "%s", index >= 0 && index < n ? hints[index] : "");
}

void stdin_free(t_stdin *x)
{
    midicommon_detach(&x->head);
}

/* ---- byte boxes ---- */

struct t_midiin {
    t_midicommon head;
    outlet *byteout;
    outlet *portout;        /* xmidiin */
    // Compared by symbol pointer, so a port name is announced when the source changes and not for
    // each packet.
    symbol *lastport;
};

enum { MIDIIN, XMIDIIN, RTIN, SYSEXIN, MIDIIN_KINDS };
const char *const kMidiinNames[MIDIIN_KINDS] = {"midiin", "xmidiin", "rtin", "sysexin"};
vekclass *s_midiin_class[MIDIIN_KINDS];
// There are four classes but three hubs: none is made under the name "xmidiin".
_through *s_raw_hub[3]; /* midiin, rtin, sysexin */

void *midiin_create(int k, t_atom_long portid, t_atom_long n1, t_atom_long, short, short letter, short found)
{
    t_midiin *x = (t_midiin *)object_alloc(s_midiin_class[k]);
    if (!x)
        return nullptr;
    timer_region region(x);
    midicommon_setup(&x->head, portid, (long)n1, letter, found, 1);
    // Made before the byte outlet, which puts it on the right; midiin_assist relies on this when
    // it treats index 0 as the bytes.
    if (k == XMIDIIN)
        x->portout = outlet_new(x, nullptr);
    x->byteout = intout(x);
    return x;
}

template <int K> void *midiin_new(symbol *s, long argc, atom *argv)
{
    return midi_new<midiin_create, kMidiinNames, 1, K>(s, argc, argv);
}

// Called for every byte class, since midiin_input1 does not look at the class; boxes without a
// port outlet return here.
void send_portname(t_midiin *x, symbol *name)
{
    if (!x->portout || !name || name == VEK_SYM(""))
        return;
    atom a;
    atom_setsym(&a, name);
    outlet_anything(x->portout, VEK_SYM("port"), 1, &a);
}

void midiin_input1(t_midiin *x, _midiportinfo *from, const unsigned char *bytes, long count)
{
    t_midicommon *h = &x->head;
    if (!h->enabled)
        return;
    _midiportinfo *port = midicommon_getport(h);
    // A bound box hears its own port alone, and an unbound one needs the all-ports setting. Unlike
    // stdin_accepts, this makes no channel test.
    if (port ? from != port : h->allports != 1)
        return;
    symbol *name = from ? from->p_name : nullptr;
    if (name != x->lastport) {
        // Stored before it is sent, so a "lastport" message that arrives in reply already gives
        // the new name. The name also goes out ahead of the bytes it describes.
        x->lastport = name;
        send_portname(x, name);
    }
    for (long i = 0; i < count; i++)
        outlet_int(x->byteout, bytes[i]);
}

// The atoms are port, byte block and count, as midiin_sendinput builds them. The block belongs to
// the hub, so a box must read it during this call and keep no pointer to it.
void midiin_input(t_midiin *x, symbol *, long argc, atom *argv)
{
    if (argc < 3)
        return;
    eventcontext *ec = eventcontext_begin(7, 0, 0, x);
    midiin_input1(x, (_midiportinfo *)atom_getobj(argv), (const unsigned char *)atom_getobj(argv + 1),
                  (long)atom_getlong(argv + 2));
    eventcontext_end(ec);
}

void xmidiin_lastport(t_midiin *x)
{
    send_portname(x, x->lastport);
}

symbol *xmidiin_refpagename(t_midiin *)
{
    return VEK_SYM("xmidiin");
}

void midiin_assist(t_midiin *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET) {
        assist(text, " port Message Sets MIDI Input Port/Device");
        return;
    }
    vekclass *c = object_class(x);
    if (c == s_midiin_class[RTIN])
        assist(text, " Incoming MIDI Clock Messages");
    else if (c == s_midiin_class[SYSEXIN])
        assist(text, " System-Exclusive Messages");
    else
        assist(text, "%s", index == 0 ? " Raw MIDI Messages" : " Port Name of MIDI Input");
}

void midiin_free(t_midiin *x)
{
    midicommon_detach(&x->head);
}

/* ---- hooks ---- */

_through *hub_for(const char *kind, const char *cls)
{
    return through_new(midicommon_getsymbol(kind, gensym(cls)));
}

// Read again for each channel message, so a change of the target flag applies from the next one;
// the raw hook passes 0 instead.
long hub_flags()
{
    return vek_target_flags_get() & 8 ? 1 : 0;
}

// The scheduler's state numbers follow a different order from the enum, for example 6 for bend
// where BENDIN is 3, so they must be mapped and not cast. States 0 and 1 share the note hub.
int kind_of_hub(t_atom_long state)
{
    switch (state) {
    case 0:
    case 1: return NOTEIN;
    case 2: return POLYIN;
    case 3: return CTLIN;
    case 4: return PGMIN;
    case 5: return TOUCHIN;
    case 6: return BENDIN;
    default: return -1;
    }
}

} // namespace

namespace vekobj {

void midi_input_initclass(const char *name)
{
    for (int k = 0; k < STDIN_KINDS; k++) {
        // An unknown name matches no row and does nothing, and a class that exists is not made
        // twice.
        if (std::strcmp(name, kStdinNames[k]) != 0 || s_stdin_class[k])
            continue;
        static method const news[STDIN_KINDS] = {(method)stdin_new<0>, (method)stdin_new<1>, (method)stdin_new<2>,
                                                 (method)stdin_new<3>, (method)stdin_new<4>, (method)stdin_new<5>};
        vekclass *c = class_new(name, news[k], (method)stdin_free, sizeof(t_stdin), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, (method)stdin_input, "input", ATOM_GIMME, 0);
        class_addmethod(c, (method)stdin_assist, "assist", ATOM_CANT, 0);
        class_addmethod(c, (method)stdinletinfo, "inletinfo", ATOM_CANT, 0);
        if (k == CTLIN)
            class_addmethod(c, (method)stdin_set, "set", ATOM_LONG, 0);
        midicommon_addmethods(c, 1);
        if (k == PGMIN)
            midi_zerobased_attr(c, offsetof(t_stdin, zerobased));
        register_box(c);
        // midi_input_hubs_init may have run first, and a hub already made has to be kept because
        // boxes may be attached to it.
        if (!s_stdin_hub[k])
            s_stdin_hub[k] = hub_for("stdin", name);
        s_stdin_class[k] = c;
    }
}

void midi_input_classes_init()
{
    for (const char *name : kStdinNames)
        midi_input_initclass(name);
}

void midi_input_hubs_init()
{
    vek_once([] {
        // Makes the hubs of channel classes that are not set up yet as well, so stdin_sendinput
        // has a target for each kind.
        for (int k = 0; k < STDIN_KINDS; k++)
            if (!s_stdin_hub[k])
                s_stdin_hub[k] = hub_for("stdin", kStdinNames[k]);
        s_raw_hub[0] = hub_for("midiin", "midiin");
        s_raw_hub[1] = hub_for("midiin", "rtin");
        s_raw_hub[2] = hub_for("midiin", "sysexin");
        // Installed last, when the three raw hubs the hook chooses from exist.
        sched_set_midiin_sendinput_method(midiin_sendinput);
    });
}

} // namespace vekobj

VEK_BEGIN_C

void midiin_initclass(void)
{
    // The four classes are made in one pass, so the first slot answers for the rest.
    if (s_midiin_class[MIDIIN])
        return;
    static method const news[MIDIIN_KINDS] = {(method)midiin_new<0>, (method)midiin_new<1>, (method)midiin_new<2>,
                                              (method)midiin_new<3>};
    for (int k = 0; k < MIDIIN_KINDS; k++) {
        vekclass *c = class_new(kMidiinNames[k], news[k], (method)midiin_free, sizeof(t_midiin), nullptr,
                                ATOM_GIMME, 0);
        class_addmethod(c, (method)midiin_input, "input", ATOM_GIMME, 0);
        class_addmethod(c, (method)midiin_assist, "assist", ATOM_CANT, 0);
        if (k == XMIDIIN) {
            class_addmethod(c, (method)xmidiin_lastport, "lastport", 0);
            class_addmethod(c, (method)xmidiin_refpagename, "refpagename", ATOM_CANT, 0);
        }
        midicommon_addmethods(c, 1);
        register_box(c);
        s_midiin_class[k] = c;
    }
    midi_input_hubs_init();
}

void stdin_sendinput(void *sched, t_atom_long state, _midiportinfo *port, unsigned char *data, double)
{
    int k = kind_of_hub(state);
    if (k < 0 || !port || !data || !s_stdin_hub[k]) {
        // The record is dropped on this path too, so that a later message is not measured against
        // an old packet.
        t_packet = nullptr;
        return;
    }
    // Has to come before the record is cleared, because bytes_after measures with it.
    long avail = bytes_after(data, port);
    t_packet = nullptr;
    // Bend needs two bytes although one is sent on, since the one used is the second.
    long need = k == PGMIN || k == TOUCHIN ? 1 : 2;
    if (avail < need)
        return;
    atom av[4];
    long ac = 0;
    atom_setobj(av + ac++, port);
    if (k == BENDIN) {
        // Only the high seven bits of the bend are reported: the centre position arrives as 0 and
        // 64 and gives 64.
        atom_setlong(av + ac++, data[1]);
    } else {
        atom_setlong(av + ac++, data[0]);
        // State 0 is reported as velocity 0 whatever the second byte holds, so a release velocity
        // does not reach the boxes.
        if (need == 2)
            atom_setlong(av + ac++, state == 0 ? 0 : data[1]);
    }
    // Counted from 1 for the boxes, where 0 stands for a rejected message.
    atom_setlong(av + ac++, port->p_channel + 1);
    through_scheduler_sendit(s_stdin_hub[k], sched, nullptr, hub_flags(), VEK_SYM("input"), ac, av);
}

void stdin_handlemapping(t_atom_long state, _midiportinfo *port, unsigned char *data, double)
{
    if (!(vek_target_flags_get() & 0x23) || !port || !port->p_mapping || !data)
        return;
    // Notes, controllers and bend can be mapped; the other states are ignored.
    if (state != 0 && state != 1 && state != 3 && state != 6)
        return;
    // The packet record is read but not cleared, so stdin_sendinput can still use it afterwards.
    if (bytes_after(data, port) < 2)
        return;
    // The raw values go out here: the channel counts from 0 and state 0 keeps its second byte,
    // unlike in stdin_sendinput.
    _midi_eventnotification e = {state, data[0], data[1], port->p_channel, port->p_name, port->p_abbrev};
    vekcore_parameter_map_global_midievent(&e);
}

void midiin_sendinput(long kind, void *sched, t_atom_long, _midiportinfo *port, unsigned char *data, long count,
                      double)
{
    // Recorded before the early returns below, because the channel hook needs the bounds even when
    // no byte box is listening.
    if (kind == 2) {
        t_packet = data;
        t_packetlength = count;
    }
    if (kind < 1 || kind > 3 || !port || !data || count <= 0)
        return;
    // Kind 1 goes to rtin, 2 to midiin and 3 to sysexin, which is not the order of the hub array.
    _through *hub = s_raw_hub[kind == 1 ? 1 : kind == 2 ? 0 : 2];
    if (!hub || !through_hasreceivers(hub))
        return;   /* no box listens: no copy to make */
    // Boxes may run on their schedulers after this hook has returned, when the caller's buffer can
    // no longer be relied on.
    unsigned char *copy = (unsigned char *)sysmem_newptr(count);
    if (!copy)
        return;
    std::memcpy(copy, data, (size_t)count);
    atom av[3];
    atom_setobj(av, port);
    atom_setobj(av + 1, copy);
    atom_setlong(av + 2, count);
    // Ownership of the copy passes to the hub together with the function that frees it, so it must
    // not be freed or used here afterwards.
    through_scheduler_sendit_extended(hub, sched, nullptr, 0, VEK_SYM("input"), 3, av, sysmem_freeptr, copy);
}

VEK_END_C
