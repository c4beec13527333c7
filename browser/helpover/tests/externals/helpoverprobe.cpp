/* A test external: the box "helpoverprobe" opens an operator help bubble
 * for "==" under itself on "bang", as the language's editors do, and
 * gives the kernel object "vek" a "showdoc" that posts what it receives
 * ("showdoc ARG..."), standing in for the documentation browser. */
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <string>

namespace {

vekclass *s_class;

struct helpoverprobe {
    object ob;
};

void showdoc(object *, symbol *, long argc, atom *argv)
{
    std::string line = "showdoc";
    for (long i = 0; i < argc; i++)
        line += std::string(" ") + atom_getsym(argv + i)->name;
    object_post(nullptr, "%s", line.c_str());
}

void m_bang(helpoverprobe *x)
{
    void *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    _jpatcher *p = box ? (_jpatcher *)jbox_get_patcher((_jbox *)box) : nullptr;
    object *view = p ? (object *)jpatcher_get_firstview(p) : nullptr;
    object *bubble = (object *)object_new(gensym("nobox"), gensym("helpover"), view, gensym("zvl.oru"), box,
                                          gensym("=="), "Compares <m>a</m> and b");
    object_post((object *)x, "bubble %s", bubble ? object_classname(bubble)->name : "none");
    if (bubble)
        object_method(bubble, gensym("vis"));
}

void *helpoverprobe_new(symbol *, long, atom *) { return object_alloc(s_class); }

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    if (vekclass *vek = class_findbyname(gensym("nobox"), gensym("vek")))
        if (!class_method(vek, gensym("showdoc")))
            class_addmethod(vek, (method)showdoc, "showdoc", ATOM_GIMME, 0);
    vekclass *c = class_new("helpoverprobe", (method)helpoverprobe_new, nullptr, sizeof(helpoverprobe), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, (method)m_bang, "bang", 0);
    class_register(gensym("box"), c);
    s_class = c;
}
