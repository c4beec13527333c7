/* Port binding of the MIDI boxes: creation arguments, the "port" message,
 * the "name" and "matchport" attributes, "enable", rebinding when the
 * set-up changes, and the plug interface of a device patcher.
 *
 * Channels count across ports: each port owns the 16 channels from its
 * channel offset, so a box that is bound to a port keeps its channel in
 * that port's block and a box that hears every port matches the absolute
 * channel. `portnumber` is non-zero only when a port was named (argument,
 * message, attribute or menu); output boxes that were not told a port
 * follow the port of their channel. */
#include "objects/common.h"
#include "objects/midi.h"

#include <cstring>
#include <string>

namespace vekobj {

namespace {

long plug_context(void *plug)
{
    return object_attr_get(plug, VEK_SYM("plugcontext")) ? (long)object_attr_getlong(plug, VEK_SYM("plugcontext")) : 0;
}

void *plug_of(t_midicommon *x)
{
    void *patcher = nullptr, *plug = nullptr;
    if (object_obex_lookup(x, VEK_SYM("#P"), &patcher) != VEK_ERR_NONE || !patcher || !object_valid(patcher))
        return nullptr;
    if (object_obex_lookup(patcher, VEK_SYM("##pluginterface##"), &plug) != VEK_ERR_NONE || !plug ||
        !object_valid(plug))
        return nullptr;
    return plug_context(plug) != 2 ? plug : nullptr;
}

/* Byte boxes hang on the raw hubs ("xmidiin" shares the one of "midiin"),
 * channel-message boxes on the hub of their kind. */
symbol *hubname_of(symbol *cls)
{
    if (cls == VEK_SYM("xmidiin"))
        return midicommon_getsymbol("midiin", VEK_SYM("midiin"));
    bool bytes = cls == VEK_SYM("midiin") || cls == VEK_SYM("rtin") || cls == VEK_SYM("sysexin");
    return midicommon_getsymbol(bytes ? "midiin" : "stdin", cls);
}

} // namespace

void midicommon_bind(t_midicommon *x, _midiportinfo *p)
{
    x->port = p;
    x->letter = p->p_abbrev;
    x->portnumber = p->p_id + 1;
    x->allports = 0;
}

void midicommon_unbind(t_midicommon *x, bool all)
{
    x->port = nullptr;
    x->portnumber = 0;
    x->letter = 0;
    x->allports = all && !x->raw ? 1 : 0;
}

_midiportinfo *midicommon_channelport(long channel)
{
    return sysmidi_offsettoport((long)(((channel - 1) / 16) * 16), 0);
}

_midiportinfo *midicommon_outport(t_midicommon *x)
{
    _midiportinfo *p = midicommon_getport(x);
    if (!p && !x->plug && !x->matchport && x->allports == -1)
        p = x->port = midicommon_channelport(x->channel);
    return p;
}

namespace {

/* `hub` is set only while the box hangs on it, so detaching never removes
 * what was not added. False when the hub was busy. */
bool try_attach(t_midicommon *x)
{
    _through *hub = through_new(hubname_of(object_classname(x)));
    if (!hub)
        return true;
    if (through_add(hub, scheduler_fromobject(x), (outlet *)x) == 0) {
        x->hub = hub;
        return true;
    }
    through_detach(hub);
    return false;
}

void retry_attach(t_midicommon *x)
{
    if (!x->hub && !try_attach(x))
        object_error(x, "can't connect to MIDI input (probably busy)");
}

} // namespace

void midicommon_attach(t_midicommon *x)
{
    if (!try_attach(x))
        defer_low(x, (method)retry_attach, nullptr, 0, nullptr);
}

void midicommon_detach(t_midicommon *x)
{
    if (!x->hub)
        return;
    through_rm(x->hub, scheduler_fromobject(x), (outlet *)x);
    through_detach(x->hub);
    x->hub = nullptr;
}

namespace {

void midicommon_enable(t_midicommon *x, t_atom_long on)
{
    x->enabled = on != 0;
}

t_vek_err name_get(t_midicommon *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    symbol *s = x->port ? x->port->p_name : x->raw ? VEK_SYM("none") : x->allports ? VEK_SYM("all") : VEK_SYM("none");
    atom_setsym(*argv, s);
    return VEK_ERR_NONE;
}

t_vek_err name_set(t_midicommon *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return VEK_ERR_NONE;
    symbol *s = atom_getsym(argv);
    if (s == VEK_SYM("none") || s == VEK_SYM("all")) {
        midicommon_unbind(x, s == VEK_SYM("all"));
        return VEK_ERR_NONE;
    }
    if (_midiportinfo *p = sysmidi_nametoport_flags(s, x->input, 1)) {
        x->port = p;
        x->letter = p->p_abbrev;
        x->portnumber = p->p_id + 1;
    }
    return VEK_ERR_NONE;
}

t_vek_err matchport_get(t_midicommon *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*argv, x->matchport ? 1 : 0);
    return VEK_ERR_NONE;
}

t_vek_err matchport_set(t_midicommon *x, void *, long argc, atom *argv)
{
    if (argc >= 1 && argv)
        x->matchport = atom_getlong(argv) != 0;
    return VEK_ERR_NONE;
}

/* Replaced by the interface layer. */
void ui_nothing(t_midicommon *) {}

/* The attribute's value lives in the head, not at its offset. */
void accessors(_attr *a, method get, method set)
{
    object_method(a, VEK_SYM("setmethod"), VEK_SYM("get"), get);
    object_method(a, VEK_SYM("setmethod"), VEK_SYM("set"), set);
}

} // namespace

void midi_zerobased_attr(vekclass *c, long offset)
{
    declare_attr(c, "zerobased", "char", offset, "Zero-Based", "onoff", nullptr, false);
    class_attr_addattr_parse(c, "zerobased", "default", VEK_SYM("char"), 0, "0");
}

void midicommon_addmethods(vekclass *c, long input)
{
    class_addmethod(c, (method)midicommon_port, "port", ATOM_GIMME, 0);
    class_addmethod(c, (method)midicommon_port, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)midicommon_enable, "enable", ATOM_LONG, 0);
    const char *updated = input ? "inportupdate" : "outportupdate";
    const char *deleted = input ? "inportdeleted" : "outportdeleted";
    class_addmethod(c, (method)midicommon_portchanged, updated, ATOM_CANT, 0);
    class_addmethod(c, (method)midicommon_portchanged, deleted, ATOM_CANT, 0);
    for (const char *sel : {"dblclick", "objectspecific_enumerate", "objectspecific_itemchosen"})
        class_addmethod(c, (method)ui_nothing, sel, ATOM_CANT, 0);
    accessors(declare_attr(c, "name", "symbol", 0, "Port Name", "text_onesymbol", "Behavior", true),
              (method)name_get, (method)name_set);
    accessors(declare_attr(c, "matchport", "long", 0, "Enable MIDI for exact port match only", "onoff", "Behavior",
                           false),
              (method)matchport_get, (method)matchport_set);
    class_attr_addattr_parse(c, "matchport", "default", VEK_SYM("long"), 0, "0");
}

void midi_eager_init()
{
    midi_input_hubs_init();
    sched_set_stdin_sendinput_method(stdin_sendinput);
    sched_set_stdin_handlemapping_method(stdin_handlemapping);
    /* Boxes must hear of updated and deleted ports in every program, with
     * or without a user interface: a deleted port's record is freed, and a
     * box left bound to it would send through freed memory. */
    sysmidi_ui_initclass();
}

} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

symbol *midicommon_getsymbol(const char *kind, symbol *classname)
{
    std::string name = std::string("##") + kind + "_" + (classname ? classname->name : "") + "##";
    return gensym(name.c_str());
}

void midicommon_setup(t_midicommon *x, t_atom_long portid, long channel, short letter, short found, long input)
{
    symbol *savedname = (symbol *)VEK_SYM("##sysmidi_savedportname##")->thing;
    short savedletter = (short)(t_ptr_int)VEK_SYM("##sysmidi_savedportabbrev##")->thing;
    char matchport = VEK_SYM("##sysmidi_matchport##")->thing ? 1 : 0;
    bool noneorall = savedname == VEK_SYM("none") || savedname == VEK_SYM("all");

    x->plug = nullptr;
    x->port = nullptr;
    x->input = input ? 1 : 0;
    x->matchport = matchport;
    x->savedletter = savedletter;
    if (void *plug = plug_of(x)) {
        x->plug = plug;
        object_method(plug, x->input ? VEK_SYM("announcemidiin") : VEK_SYM("announcemidiout"), x);
    }
    sysmidi_openports(x->plug);

    symbol *cls = object_classname(x);
    x->raw = cls == VEK_SYM("midiin") || cls == VEK_SYM("midiout");
    x->allports = x->raw || x->matchport ? 0 : -1;
    if (noneorall)
        x->allports = savedname == VEK_SYM("all") ? 1 : 0;

    if (!x->plug && found) {
        _midiportinfo *p = portid ? sysmidi_idtoport(portid, x->input) : sysmidi_offsettoport(0, x->input);
        if (p) {
            x->port = p;
            x->portnumber = p->p_id + 1;
            channel = channel >= 1 && channel <= sysmidi_inchans() ? ((channel - 1) % 16) + p->p_offset + 1 : 0;
        }
    }
    x->channel = (short)channel;
    x->letter = letter;
    if (x->input)
        midicommon_attach(x);
    x->enabled = 1;

    if (!x->plug && !x->port && !noneorall && !x->matchport) {
        if (x->raw)
            x->port = sysmidi_offsettoport(16 * (long)x->channel, x->input);
        else if (x->input)
            x->allports = 1;
    }
}

void midicommon_port(t_midicommon *x, symbol *s, long argc, atom *argv)
{
    if (x->plug)
        return;
    symbol *name = s;
    if (s == VEK_SYM("port")) {
        if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
            return;
        name = atom_getsym(argv);
    }
    if (name == VEK_SYM("none") || name == VEK_SYM("all")) {
        midicommon_unbind(x, name == VEK_SYM("all"));
        return;
    }
    short abbrev = 0, found = 0;
    t_atom_long id = sysmidi_parseport(name, x->input, &abbrev, &found);
    if (!found)
        return;
    if (_midiportinfo *p = sysmidi_idtoport(id, x->input))
        midicommon_bind(x, p);
}

void midicommon_portchanged(t_midicommon *x, _midiportinfo *port, long)
{
    if (!port)
        return;
    short mine = x->letter ? x->letter : !x->portnumber ? x->savedletter : 0;
    if (port != x->port && !(mine && port->p_abbrev == mine))
        return;
    x->port = nullptr;
    if (x->plug)
        return;
    short letter = x->letter ? x->letter : x->savedletter;
    _midiportinfo *p = letter ? sysmidi_abbrevtoport(letter, x->input) : nullptr;
    if (p)
        x->letter = letter;
    else
        p = sysmidi_indextoport(0, x->input);
    x->port = p;
    if (p && x->portnumber)
        x->portnumber = p->p_id + 1;
}

_midiportinfo *midicommon_getport(t_midicommon *x)
{
    if (x->plug && !x->port && object_valid(x->plug)) {
        if (x->input && plug_context(x->plug) != 2)
            x->port = (_midiportinfo *)object_method(x->plug, VEK_SYM("midiinport"), x);
        else if (!x->input)
            x->port = (_midiportinfo *)object_method(x->plug, VEK_SYM("midioutport"), x);
    }
    return x->port;
}

void vek_internals_midi_init(void)
{
    midi_input_classes_init();
    midi_output_classes_init();
    midiformat_initclass();
    midiin_initclass();
    midiparse_initclass();
    midi_eager_init();
}


VEK_END_C
