/* tarn.miditool.out: hands a MIDI tool's result (a named dictionary of
 * notes) back to the host device of the top-level patcher. */
#include "externals/tarn/topdevice.h"
#include "kernel/vek.h"

namespace {

struct t_miditool_out {
    object ob;
    symbol *boxpath;
    object *toppatcher;
    object *device;
};

vekclass *s_class = nullptr;

/* The device is looked up once, at creation; a box outside a device
 * patcher keeps none and its messages go to no object. */
bool verify_device(t_miditool_out *x)
{
    if (x->device)
        return true;
    object *top = nullptr;
    void *box = nullptr;
    object *device = tarn_top_device((object *)x, &top, &box);
    symbol *path = device ? jbox_get_boxpath(box) : nullptr;
    if (!path)
        return false;
    x->boxpath = path;
    x->toppatcher = top;
    x->device = device;
    object_attach_byptr_register(x, device, gensym("nobox"));
    return true;
}

void *miditool_out_new(symbol *, long, atom *)
{
    t_miditool_out *x = (t_miditool_out *)object_alloc(s_class);
    if (!x)
        return nullptr;
    verify_device(x);
    return x;
}

void miditool_out_dictionary(t_miditool_out *x, symbol *, long argc, atom *argv)
{
    object_method_typed(x->device, gensym("miditool_out"), argc, argv, nullptr);
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    common_symbols_init();
    vekclass *c = class_new("tarn.miditool.out", (method)miditool_out_new, nullptr, sizeof(t_miditool_out), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)miditool_out_dictionary, "dictionary", ATOM_GIMME, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
