/* A test external, "sigprobe~": one signal inlet whose frames it counts;
 * "bang" sends the count and the last sample (to four places) as a list,
 * so a patcher run shows what reached it. */
#include "audio/dsp/z_dsp.h"
#include "kernel/vek.h"

#include <cmath>

namespace {

struct sigprobe {
    object ob;
    outlet *out;
    long frames;
    double last;
};

vekclass *s_class;

void sigprobe_perform64(sigprobe *x, object *, double **ins, long, double **, long, long n, long, void *)
{
    x->frames += n;
    x->last = ins[0][n - 1];
}

void sigprobe_dsp64(sigprobe *x, object *dsp64, short *, double, long, long)
{
    object_method(dsp64, gensym("dsp_add64"), x, (void *)sigprobe_perform64, (void *)0, (void *)0);
}

void sigprobe_bang(sigprobe *x)
{
    atom a[2];
    atom_setlong(a, x->frames);
    atom_setfloat(a + 1, std::round(x->last * 10000) / 10000);
    outlet_list(x->out, nullptr, 2, a);
}

void *sigprobe_new(symbol *, long, atom *)
{
    sigprobe *x = (sigprobe *)object_alloc(s_class);
    z_dsp_setup((object *)x, 1);
    x->out = outlet_new(x, nullptr);
    x->frames = 0;
    x->last = 0;
    return x;
}

void sigprobe_free(sigprobe *x) { z_dsp_free((object *)x); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("sigprobe~", (method)sigprobe_new, (method)sigprobe_free, sizeof(sigprobe), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)sigprobe_bang, "bang", 0);
    class_addmethod(c, (method)sigprobe_dsp64, "dsp64", ATOM_CANT, 0);
    class_dspinit(c);
    class_register(gensym("box"), c);
    s_class = c;
}
