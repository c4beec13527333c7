/* A test external: the box "vekteststartup" posts what the application's
 * start-up made, as an external finds it: one line for each drawing and data view class
 * ("startup class NAME yes|no") and the default sans-serif font's name
 * ("startup font NAME"), then calls the patcher layer's start-up step again
 * ("startup api called again"). */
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
