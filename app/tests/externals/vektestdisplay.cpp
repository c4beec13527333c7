/* A test external: the box "vektestdisplay" posts, at each bang, whether
 * the vek object holds the cursor hidden, where the mouse is and what the
 * clue window shows ("display cursor hidden|shown at X Y clue [HEAD] [TEXT]");
 * at "tinge", how many boxes the vek object last pointed at and whether the
 * document opened under the front name "fr" shows ("display tinged N
 * visible V"); at "notice", once the loader's security notice is in the
 * message list of its own patcher or the console's (it looks every 50 ms),
 * where it is ("display notice in document|console"), then it quits vek. */
#include "app/vekdisplay.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"

#include <cstring>
#include "kernel/vek.h"
#include "ui/clue/jclue.h"
#include "ui/windows/jmouse.h"

/* The console's patcher (ui/console/view/vekwindowcontroller.h, which needs
 * the toolkit's headers). */
_jpatcher *vekwindowcontroller_getstandalonepatcher();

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

void vektestdisplay_tinge(vektestdisplay *x)
{
    void *front = vek_openfront(gensym("fr"));
    void *view = front ? jpatcher_get_firstview((_jpatcher *)front) : nullptr;
    object_post((object *)x, "display tinged %ld visible %d", vekdisplay_tinged(),
                view ? (int)patcherview_get_visible(view) : -1);
}

bool has_notice(void *patcher)
{
    for (long i = 0, n = patcher ? jpatcher_obtrusiveerror_count((_jpatcher *)patcher) : 0; i < n; i++) {
        const char *message = nullptr;
        jpatcher_get_obtrusiveerror((_jpatcher *)patcher, i, nullptr, &message, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
        if (message && !std::strcmp(message, "Could not load external(s) due to system security policy."))
            return true;
    }
    return false;
}

void vektestdisplay_notice(vektestdisplay *x)
{
    void *own = nullptr;
    object_obex_lookup(x, gensym("#P"), &own);
    bool document = has_notice(own), console = has_notice(vekwindowcontroller_getstandalonepatcher());
    if (!document && !console) {
        schedule_defer(x, (method)vektestdisplay_notice, 50, nullptr, 0, nullptr); /* look again */
        return;
    }
    object_post((object *)x, "display notice in%s%s", document ? " document" : "", console ? " console" : "");
    typedmess((object *)gensym("vek")->thing, gensym("quit"), 0, nullptr);
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("vektestdisplay", (method)vektestdisplay_new, nullptr, sizeof(vektestdisplay), nullptr,
                        ATOM_GIMME, 0);
    class_addmethod(s_class, (method)vektestdisplay_bang, "bang", 0);
    class_addmethod(s_class, (method)vektestdisplay_tinge, "tinge", 0);
    class_addmethod(s_class, (method)vektestdisplay_notice, "notice", 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
