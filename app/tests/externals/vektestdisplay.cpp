/* A test external: the box "vektestdisplay" posts, at each bang, whether
 * the vek object holds the cursor hidden, where the mouse is and what the
 * clue window shows ("display cursor hidden|shown at X Y clue [HEAD] [TEXT]"). */
#include "app/vekdisplay.h"
#include "kernel/vek.h"
#include "ui/clue/jclue.h"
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
    const char *head = "", *text = "";
    jclue_getlast(&head, &text);
    object_post((object *)x, "display cursor %s at %d %d clue [%s] [%s]", vekdisplay_cursorhidden() ? "hidden" : "shown",
                mx, my, head ? head : "", text ? text : "");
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
