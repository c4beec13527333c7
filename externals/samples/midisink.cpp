/* mc.midisink: a MIDI event for one voice of a multichannel object. The
 * event goes out as "setvalue" INDEX "midievent" EVENT..., the index taken
 * from a channel voice message's channel: 1 to 16 from channels 1 to 16,
 * or with "mpemode" 0 for channel 1 and 1 to 15 for the others; any other
 * status addresses index 0. */
#include "kernel/vek.h"

#include <cstddef>
#include <cstdio>

namespace {

struct t_midisink {
    object ob;
    outlet *out;
    char mpemode;
};

vekclass *s_class;

constexpr long kLocal = 256;

void midisink_midievent(t_midisink *x, symbol *, long argc, atom *argv)
{
    const t_atom_long status = argc > 0 ? atom_getlong(argv) : 0;
    long index = 0;
    if (status >= 128 && status <= 239)
        index = (long)(status & 15) + (x->mpemode ? 0 : 1);
    atom local[kLocal] = {};
    const long count = argc + 2;
    atom *out = atom_dynamic_start(local, kLocal, count);
    if (!out)
        return;
    atom_setlong(out, index);
    atom_setsym(out + 1, gensym("midievent"));
    for (long i = 0; i < argc; i++)
        out[i + 2] = argv[i];
    outlet_anything(x->out, gensym("setvalue"), count, out);
    atom_dynamic_end(local, out);
}

void midisink_assist(t_midisink *, void *, long io, long, char *text)
{
    std::snprintf(text, 256, "%s", io == 1 ? "midievent Message" : "setvalue Index Followed by midievent Message");
}

void *midisink_new(symbol *, long argc, atom *argv)
{
    t_midisink *x = (t_midisink *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_args_process(x, (short)argc, argv);
    return x;
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *c = class_new("mc.midisink", (method)midisink_new, nullptr, sizeof(t_midisink), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)midisink_midievent, "midievent", ATOM_GIMME, 0);
    class_addmethod(c, (method)midisink_assist, "assist", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("mpemode", gensym("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_midisink, mpemode)));
    class_attr_addattr_parse(c, "mpemode", "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, "mpemode", "label", gensym("symbol"), 0, "s", gensym_tr("MPE Mode"));
    class_attr_addattr_parse(c, "mpemode", "default", gensym("char"), 0, "0");
    class_register(gensym("box"), c);
    s_class = c;
}
