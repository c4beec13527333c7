// The box class of the patcher benchmarks: it passes on whatever reaches it
// through its one outlet. It has a second inlet when asked, so that cords
// into inlet 1 have somewhere to go. Starts the kernel once.
#ifndef VEK_BENCH_CHAINBOX_H
#define VEK_BENCH_CHAINBOX_H

#include "tests/support/startup.h"
#include "kernel/vek.h"

namespace vekbench {

struct chain {
    object ob;
    outlet *out;
};

struct chainclass {
    vekclass *c = nullptr;
    bool secondinlet = false;
};

inline chainclass &chain_class()
{
    static chainclass k;
    return k;
}

inline void *chain_new(symbol *, long, atom *)
{
    chain *x = (chain *)object_alloc(chain_class().c);
    if (chain_class().secondinlet)
        proxy_new(x, 1, nullptr);
    x->out = outlet_new(x, nullptr);
    return x;
}

inline void chain_anything(chain *x, symbol *s, long argc, atom *argv) { outlet_anything(x->out, s, argc, argv); }

// Starts the kernel and registers the class under name in "box"; 1 the first time.
inline bool chain_setup(const char *name, bool secondinlet)
{
    chainclass &k = chain_class();
    if (k.c)
        return false;
    vektest::start(VEK_TARGET_EDITOR);
    k.secondinlet = secondinlet;
    k.c = class_new(name, (method)chain_new, nullptr, sizeof(chain), nullptr, ATOM_GIMME, 0);
    class_addmethod(k.c, (method)chain_anything, "anything", ATOM_GIMME, 0);
    class_register(gensym("box"), k.c);
    return true;
}

} // namespace vekbench

#endif
