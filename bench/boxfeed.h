// Feeding a box in a benchmark: one message naming a registered value
// ("array NAME", "string NAME") into an inlet, through a cord, as a box
// upstream would send it.
#pragma once
#include "kernel/vek.h"

inline void send_named(void *box, long inlet, symbol *selector, symbol *name)
{
    atom a;
    atom_setsym(&a, name);
    void *dest = inlet == 0 ? box : (void *)inlet_nth(box, inlet);
    outlet *feed = outlet_new(nullptr, nullptr);
    outlet_add(feed, dest);
    outlet_anything(feed, selector, 1, &a);
    outlet_rm(feed, dest);
    object_free(feed);
}
