/* A test external, "tarnsig~": a signal source. "float" v sends v on every
 * frame; "ramp" step sends a value that grows by step each frame, so it
 * never repeats. */
#include "externals/tarn/hostcalls.h"

namespace {

struct tarnsig {
    object ob;
    double value, step;
};

vekclass *s_class;

void tarnsig_perform64(tarnsig *x, object *, double **, long, double **outs, long, long n, long, void *)
{
    for (long j = 0; j < n; j++) {
        outs[0][j] = x->value;
        x->value += x->step;
    }
}

void tarnsig_dsp64(tarnsig *x, object *dsp64, short *, double, long, long)
{
    dsp_add64(dsp64, (object *)x, (dsp_perform64)tarnsig_perform64, 0, nullptr);
}

void tarnsig_float(tarnsig *x, double v)
{
    x->value = v;
    x->step = 0;
}

void tarnsig_ramp(tarnsig *x, double step) { x->step = step; }

void *tarnsig_new(symbol *, long, atom *)
{
    tarnsig *x = (tarnsig *)object_alloc(s_class);
    z_dsp_setup((object *)x, 0);
    outlet_new(x, "signal");
    return x;
}

void tarnsig_free(tarnsig *x) { z_dsp_free((object *)x); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c =
        class_new("tarnsig~", (method)tarnsig_new, (method)tarnsig_free, sizeof(tarnsig), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)tarnsig_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)tarnsig_ramp, "ramp", ATOM_FLOAT, 0);
    class_addmethod(c, (method)tarnsig_dsp64, "dsp64", ATOM_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    s_class = c;
}
