/* The calls with which objects hand their state to a storing preset box. */
#include "kernel/preset.h"
#include "kernel/vek.h"

#include <cstdarg>

namespace {

// Appends object state to whatever buffer the _preset symbol holds, looked up anew on each call.
// preset_set and preset_int share record for a fixed four-atom message, while preset_store hands
// its own format through.
binbuf *storing() { return (binbuf *)gensym("_preset")->thing; }

void record(object *x, const char *selector, t_atom_long value)
{
    binbuf *b = storing();
    if (!b || !x)
        return;
    atom av[4];
    atom_setobj(av, x);
    atom_setsym(av + 1, object_classname(x));
    atom_setsym(av + 2, gensym(selector));
    atom_setlong(av + 3, value);
    binbuf_insert(b, nullptr, 4, av);
}

} // namespace

VEK_BEGIN_C

void preset_store(const char *format, ...)
{
    binbuf *b = storing();
    // Tested before va_start, so the early return leaves no va_list open.
    if (!b || !format)
        return;
    va_list args;
    va_start(args, format);
    binbuf_valistinsert(b, format, args);
    va_end(args);
}

void preset_set(object *x, t_atom_long value) { record(x, "set", value); }
void preset_int(object *x, t_atom_long value) { record(x, "int", value); }

VEK_END_C
