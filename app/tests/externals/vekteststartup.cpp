/* A test external: the box "vekteststartup" posts what the application's
 * start-up made, as an external finds it: one line for each drawing and data view class
 * ("startup class NAME yes|no") and the default sans-serif font's name
 * ("startup font NAME"), the dialogs published by name ("startup symbol NAME
 * yes|no") and what the name-and-password dialog answers while the vek
 * object suppresses dialogs ("startup suppressed answer N, name NAME"), and
 * whether the object box class takes drags and has its transform ("startup
 * box droprole yes|no", "startup box transform yes|no"), then calls the patcher layer's start-up
 * step again ("startup api called again"). */
#include "app/startup.h"
#include "graphics/font.h"
#include "kernel/vek.h"

namespace {

struct vekteststartup {
    object ob;
};

vekclass *s_class;

void *vekteststartup_new(symbol *, long, atom *)
{
    vekteststartup *x = (vekteststartup *)object_alloc(s_class);
    if (!x)
        return nullptr;
    for (const char *name : {"sketch_image", "mgraphics", "mgraphics_path", "mgraphics_pattern", "mgraphics_svg",
                             "jdataview", "jcolumn", "jdrag", "qd", "jwind", "jpatchercontroller"})
        object_post((object *)x, "startup class %s %s", name,
                    class_findbyname(gensym("nobox"), gensym(name)) ? "yes" : "no");
    char font[256];
    jfont_copy_juce_platform_fontname(font, sizeof font);
    object_post((object *)x, "startup font %s", font[0] ? font : "(none)");
    for (const char *name : {"name+password", "name+password+remember"})
        object_post((object *)x, "startup symbol %s %s", name, gensym(name)->thing ? "yes" : "no");
    typedef long (*namepassword)(char *, char *);
    object *vek = (object *)gensym("vek")->thing;
    if (auto ask = (namepassword)gensym("name+password")->thing) {
        char name[512] = "unchanged", password[512] = "";
        object_method(vek, gensym("testing_dialogsuppress"), (void *)1);
        const long answer = ask(name, password);
        object_method(vek, gensym("testing_dialogsuppress"), (void *)0);
        object_post((object *)x, "startup suppressed answer %ld, name %s", answer, name);
    }
    vekclass *box = class_findbyname(gensym("box"), gensym("newobj"));
    object_post((object *)x, "startup box droprole %s", box && class_attr_get(box, gensym("droprole")) ? "yes" : "no");
    object_post((object *)x, "startup box transform %s",
                box && class_method(box, gensym("transform_changedattrs")) ? "yes" : "no");
    jpatcher_api_init(); /* done at start-up: nothing again */
    object_post((object *)x, "startup api called again");
    return x;
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("vekteststartup", (method)vekteststartup_new, nullptr, sizeof(vekteststartup), nullptr,
                        ATOM_GIMME, 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
