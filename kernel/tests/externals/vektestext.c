/* A test external: the box class "vektestext", whose "int" method posts the
 * number it got, so a test can see that a loaded class really runs. Written
 * in C against the public headers only, as any external is. */
#include "kernel/vek.h"

typedef struct vektestext {
    object ob;
    t_atom_long last;
} vektestext;

static vekclass *s_class;

static void *vektestext_new(symbol *name, long argc, atom *argv)
{
    (void)name;
    vektestext *x = (vektestext *)object_alloc(s_class);
    if (x && argc > 0 && atom_gettype(argv) == ATOM_LONG)
        x->last = atom_getlong(argv);
    return x;
}

static void vektestext_int(vektestext *x, t_atom_long n)
{
    x->last = n;
    object_post((object *)x, "vektestext: int %ld", (long)n);
}

VEK_API void ext_main(void *reserved)
{
    (void)reserved;
    vekclass *c = class_new("vektestext", (method)vektestext_new, NULL, sizeof(vektestext), NULL, ATOM_GIMME, 0);
    class_addmethod(c, (method)vektestext_int, "int", ATOM_LONG, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
