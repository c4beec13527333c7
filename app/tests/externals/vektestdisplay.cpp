/* A test external: the box "vektestdisplay" posts, at each bang, whether
 * the vek object holds the cursor hidden and where the mouse is
 * ("display cursor hidden|shown at X Y"). */
#include "app/vekdisplay.h"
#include "kernel/vek.h"
#include "ui/windows/jmouse.h"

namespace {

struct vektestdisplay {
    object ob;
};

vekclass *s_class;

void *vektestdisplay_new(symbol *, long, atom *) { return object_alloc(s_class); }

void vektestdisplay_bang(vektestdisplay *x)
{
    int mx = 0, my = 0;
    jmouse_getposition_global(&mx, &my);
    object_post((object *)x, "display cursor %s at %d %d", vekdisplay_cursorhidden() ? "hidden" : "shown", mx, my);
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("vektestdisplay", (method)vektestdisplay_new, nullptr, sizeof(vektestdisplay), nullptr,
                        ATOM_GIMME, 0);
    class_addmethod(s_class, (method)vektestdisplay_bang, "bang", 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
