/* The lessons' interface helpers (see the header). */
#include "ui/lessons/lessonsui.h"

#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/obex.h"
#include "kernel/sysmem.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"

// Turns names and attribute text into colours, patchers and boxes for the lesson classes. Each
// helper works from a default or null instead of reporting an error, so callers must test what
// they get back. Temporary atoms and dictionaries made here are freed here.
_jrgba lessonsui_colour(const char *name)
{
    _jrgba c{0, 0, 0, 1}, off;
    jcolor_getcolor(gensym(name), &c, &off);
    return c;
}

_jpatcher *lessonsui_newpatcher(const char *attributes)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, attributes);
    _dictionary *d = dictionary_new();
    attr_args_dictionary(d, (short)ac, av);
    sysmem_freeptr(av);
    atom a;
    atom_setobj(&a, d);
    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    // Freed whether or not the patcher was made, hence before the test.
    object_free(d);
    if (!p)
        return nullptr;
    object_attr_setchar(p, gensym("cansave"), 0);
    object_attr_setchar(p, gensym("locked"), 1);
    object_attr_setchar(p, gensym("enablehscroll"), 0);
    object_attr_setchar(p, gensym("enablevscroll"), 0);
    return p;
}

// *d is written even when null is returned. A box that jbox_new refuses is freed here, so the
// caller has nothing to clean up.
void *lessonsui_newbox(vekclass *c, long flags, long argc, atom *argv, _dictionary **d)
{
    *d = object_dictionaryarg(argc, argv);
    auto *b = *d ? (_jbox *)object_alloc(c) : nullptr;
    if (!b)
        return nullptr;
    if (jbox_new(b, flags, argc, argv) != VEK_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = (object *)b;
    return b;
}
