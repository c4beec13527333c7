/* A test external: the box "vekteststartup" posts what the application's
 * start-up made, as an external finds it: one line for each drawing and data view class
 * ("startup class NAME yes|no") and the default sans-serif font's name
 * ("startup font NAME"), the dialogs, the collection manager and the object
 * of the day published by name ("startup symbol NAME
 * yes|no") and what the name-and-password dialog answers while the vek
 * object suppresses dialogs ("startup suppressed answer N, name NAME"), and
 * whether the object box class takes drags and has its transform ("startup
 * box droprole yes|no", "startup box transform yes|no"), the names of the
 * factory collections ("startup factory collection NAME"), then calls the patcher layer's start-up
 * step again ("startup api called again"), whether each category owner class
 * is registered ("startup owner CLASS yes|no") and
 * what a browser model tells of a query for images and for a category
 * without an owner ("startup model KEY results N|null"). Freed, it tells the mixer owner
 * of its top patcher, made once the patcher was up, and switches audio on
 * and off through it ("startup mixer owner NAME started N, on N, off N"). */
#include "app/startup.h"
#include "browser/collections/collection.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/atomarray.h"
#include "graphics/font.h"
#include "patcher/jpatcher.h"
#include "kernel/vek.h"

#include <string>

namespace {

struct vekteststartup {
    object ob;
    symbol *asked; /* the category the model was asked for */
};

vekclass *s_class;

void *vekteststartup_new(symbol *, long, atom *)
{
    vekteststartup *x = (vekteststartup *)object_alloc(s_class);
    if (!x)
        return nullptr;
    for (const char *name : {"sketch_image", "mgraphics", "mgraphics_path", "mgraphics_pattern", "mgraphics_svg",
                             "jdataview", "jcolumn", "jdrag", "qd", "jwind", "jpatchercontroller", "collectionmanager",
                             "xmltree_document", "xmltree_element", "xmltree_text", "helpover"})
        object_post((object *)x, "startup class %s %s", name,
                    class_findbyname(gensym("nobox"), gensym(name)) ? "yes" : "no");
    char font[256];
    jfont_copy_juce_platform_fontname(font, sizeof font);
    object_post((object *)x, "startup font %s", font[0] ? font : "(none)");
    for (const char *name : {"name+password", "name+password+remember", "##collectionmanager##",
                             "##unibrowser_search_ootd##"})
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
    _atomarray *factory = nullptr;
    if (collection_getallnames(&factory, 2) == 0) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(factory, &ac, &av);
        for (long i = 0; i < ac; i++)
            object_post((object *)x, "startup factory collection %s", atom_getsym(&av[i])->name);
        object_free(factory);
    }
    for (const char *name : {"objects", "audio", "video", "image", "snippet", "vekfortarn", "glimbo", "drok",
                             "collections", "plugin", "orudsp", "oruzvl", "oruop_dsp", "oruop_zvl", "zepo"}) {
        const std::string cls = std::string(name) + "_categoryowner";
        object_post((object *)x, "startup owner %s %s", cls.c_str(),
                    class_findbyname(gensym("nobox"), gensym(cls.c_str())) ? "yes" : "no");
    }
    if (object *model = (object *)object_new(gensym("nobox"), gensym("browsermodel"))) {
        object_attach_byptr(x, model);
        for (const char *category : {"browser_images", "browser_nothing"}) {
            _dictionary *q = dictionary_sprintf("@category %s @classnamespace box @text \"\"", category);
            x->asked = gensym(category);
            object_method(model, gensym("query"), q);
            object_free(q);
        }
        object_detach_byptr(x, model);
        object_free(model);
    }
    jpatcher_api_init(); /* done at start-up: nothing again */
    object_post((object *)x, "startup api called again");
    return x;
}

void vekteststartup_notify(vekteststartup *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg != gensym("results") || !x->asked)
        return;
    long ac = 0;
    atom *av = nullptr;
    if (!data || dictionary_getatoms((_dictionary *)data, gensym("results"), &ac, &av) != VEK_ERR_NONE)
        object_post((object *)x, "startup model %s results null", x->asked->name);
    else
        object_post((object *)x, "startup model %s results %ld", x->asked->name, ac);
}

void vekteststartup_free(vekteststartup *x)
{
    void *patcher = nullptr, *owner = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    void *top = patcher ? jpatcher_get_toppatcher((_jpatcher *)patcher) : nullptr;
    if (!top || object_obex_lookup(top, gensym("##mixerpatcherowner##"), &owner) != VEK_ERR_NONE || !owner) {
        object_post((object *)x, "startup mixer owner none");
        return;
    }
    symbol *started = gensym("started");
    const t_atom_long before = object_attr_getlong(owner, started);
    object_method(owner, gensym("audiopower"), (void *)1);
    const t_atom_long on = object_attr_getlong(owner, started);
    object_method(owner, gensym("audiopower"), (void *)0);
    object_post((object *)x, "startup mixer owner %s started %ld, on %ld, off %ld",
                object_attr_getsym(owner, gensym("uniquename"))->name, (long)before, (long)on,
                (long)object_attr_getlong(owner, started));
}

} // namespace

VEK_BEGIN_C
VEK_API void ext_main(void *)
{
    s_class = class_new("vekteststartup", (method)vekteststartup_new, (method)vekteststartup_free, sizeof(vekteststartup), nullptr,
                        ATOM_GIMME, 0);
    class_addmethod(s_class, (method)vekteststartup_notify, "notify", ATOM_CANT, 0);
    class_register(gensym("box"), s_class);
}
VEK_END_C
