/* A test external: the box "objectsearchprobe" makes an object search
 * controller when it is made and binds it to "osprobe" for a results box
 * to find, giving the controller's row colours colours of their own; on
 * "bang" it makes the patcher's results box the controller's view, tells
 * the controller the search text "osc" and posts the rows it then answers
 * ("rows ROW0 ROW1 ROW2 ROW3"). */
#include "browser/owners/objectsearch.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"

#include <string>

namespace {

vekclass *s_class;

struct objectsearchprobe {
    object ob;
    t_objectsearch *controller;
};

void m_bang(objectsearchprobe *x)
{
    if (!x->controller)
        return;
    void *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    auto *p = box ? (_jpatcher *)jbox_get_patcher((_jbox *)box) : nullptr;
    for (auto *b = p ? (_jbox *)jpatcher_get_firstobject(p) : nullptr; b; b = (_jbox *)jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym("results"))
            x->controller->resultsview = (object *)jbox_get_object(b);
    object_method(x->controller, gensym("notify"), gensym("searchtext"), gensym("searchtext"), x, gensym("osc"));
    std::string line = "rows";
    for (long row = 0; row < 4; row++) {
        const char *text = nullptr;
        char mustfree = 0;
        object_method(x->controller, gensym("results_getitem"), (void *)row, (void *)0L, &text, nullptr, nullptr,
                      &mustfree);
        line += std::string(" ") + (text ? text : "?");
    }
    object_post((object *)x, "%s", line.c_str());
}

void *objectsearchprobe_new(symbol *, long, atom *)
{
    auto *x = (objectsearchprobe *)object_alloc(s_class);
    x->controller = (t_objectsearch *)object_new(gensym("nobox"), gensym("objectsearch"));
    object_post((object *)x, "controller %s", x->controller ? "made" : "missing");
    if (x->controller) {
        gensym("osprobe")->thing = x->controller;
        const _jrgba cyan = {0, 1, 1, 1}, magenta = {1, 0, 1, 1};
        jcolor_setcolor(gensym("objectsearch_results_lightrowbg"), &cyan, nullptr);
        jcolor_setcolor(gensym("objectsearch_results_darkrowbg"), &magenta, nullptr);
    }
    return x;
}

void objectsearchprobe_free(objectsearchprobe *x)
{
    if (x->controller) {
        gensym("osprobe")->thing = nullptr;
        object_free(x->controller);
    }
}

} // namespace

extern "C" VEK_API void ext_main(void *)
{
    vekclass *c = class_new("objectsearchprobe", (method)objectsearchprobe_new, (method)objectsearchprobe_free,
                            sizeof(objectsearchprobe), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)m_bang, "bang", 0);
    class_register(gensym("box"), c);
    s_class = c;
}
