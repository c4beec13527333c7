/* The single inspector. */
#include "ui/inspector/singleinspector.h"
#include "ui/inspector/commands.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/inspectorcontroller.h"
#include "ui/inspector/viewstate.h"
#include "ui/inspector/window.h"

#include "kernel/data/dictionary.h"
#include "patcher/accessors.h"

#include <algorithm>

namespace inspector {

// Opens at most one window for each target object and remembers it in a map keyed by the target.
// singleinspector_new looks in that map first and otherwise creates the object, which runs
// single_alloc. That builds the patcher, then the inspector, then the tab, asks the target for
// optional settings through its methods, and enters the window in the map. Last, the tab and
// filter stored on the target are restored, or a default tab is chosen.
std::map<object *, inspector_window *> &singles()
{
    static std::map<object *, inspector_window *> m;
    return m;
}

// An entry may hold at most four values, since single_alloc copies the whole vector into an array
// of four.
std::map<object *, std::vector<double>> &single_rects()
{
    static std::map<object *, std::vector<double>> m;
    return m;
}

namespace {

vekclass *s_single = nullptr;

// The state is a dictionary attached to the target under "inspectorstate". A null target and a
// failed lookup both give null, which callers take as nothing stored.
_dictionary *stored_state(object *one)
{
    void *found = nullptr;
    return one && object_obex_lookup(one, gensym("inspectorstate"), &found) == VEK_ERR_NONE ? (_dictionary *)found
                                                                                             : nullptr;
}

/* A single inspector opens on its target's stored tab and filter; false without either. */
bool restore_single_state(inspector_window *x)
{
    _dictionary *d = x->inspector && x->tab ? stored_state(x->target) : nullptr;
    if (!d)
        return false;
    symbol *category = nullptr, *filter = nullptr;
    // An empty name counts as not stored, here and for the filter, so it never replaces the
    // category already in the window.
    if (dictionary_getsym(d, gensym("tabcategory"), &category) != VEK_ERR_NONE || !category || !*category->name)
        category = nullptr;
    if (dictionary_getsym(d, gensym("filtertext"), &filter) != VEK_ERR_NONE || !filter || !*filter->name)
        filter = nullptr;
    if (category)
        x->category = category;
    if (filter)
        jinspector_setfiltertext(x->inspector, filter);
    // The filter is already in place when the tab is told its category. With just a filter stored,
    // the tab gets whatever category the window had before.
    if (x->category && (category || filter))
        object_method(x->tab, gensym("symbol"), x->category);
    // This runs even when neither a category nor a filter was found. The result is then still
    // false, so single_alloc goes on to pick the default tab.
    jinspector_restorecachestate(x->inspector, d);
    return category || filter;
}

void *single_alloc(object *target)
{
    if (!target)
        return nullptr;
    auto it = singles().find(target);
    if (it != singles().end()) {
        show_window(it->second);
        return nullptr; /* the caller shows the one there is */
    }
    auto *x = (inspector_window *)object_alloc(s_single);
    if (!x)
        return nullptr;
    x->single = 1;
    x->tabheight = kTabHeight;
    x->target = target;
    object_attach_byptr_register(x, target, gensym("nobox"));
    // Left, top, width and height. A remembered rectangle wins over the target's "inspector_rect",
    // which supplies a size alone; a zero there keeps the default, so a width of 0 and a height of
    // 500 give {100, 100, 300, 500}.
    double r[4] = {100, 100, 300, 400};
    auto saved = single_rects().find(target);
    if (saved != single_rects().end()) {
        std::copy(saved->second.begin(), saved->second.end(), r);
    } else if (zgetfn(target, gensym("inspector_rect"))) {
        double w = 0, h = 0;
        object_method(target, gensym("inspector_rect"), &w, &h);
        r[2] = w ? w : 300;
        r[3] = h ? h : 400;
    }
    symbol *toolbar = zgetfn(target, gensym("inspector_toolbarid"))
                          ? (symbol *)object_method(target, gensym("inspector_toolbarid"))
                          : gensym("\"\"");
    x->patcher = make_patcher(x, r, toolbar);
    object *one = target;
    x->inspector = make_inspector(x, 1, &one, 0, 0);
    if (x->inspector) {
        // The owner is set before "inspector_editor" is called, so the target can already get from
        // the inspector to its window.
        x->inspector->owner = (object *)x;
        if (zgetfn(target, gensym("inspector_editor")))
            object_method(target, gensym("inspector_editor"), x->inspector);
        if (zgetfn(target, gensym("inspector_clueclass"))) {
            x->inspector->clueclass = (symbol *)object_method(target, gensym("inspector_clueclass"));
            x->inspector->cluelookupattr = 1;
        }
    }
    make_tab(x);
    if (zgetfn(target, gensym("inspector_title")))
        jpatcher_set_title(x->patcher, (symbol *)object_method(target, gensym("inspector_title")));
    // From here on, a request for the same target finds this window instead of building another.
    singles()[target] = x;
    /* an object with a common tab of its own opens there, any other on "All" */
    if (x->tab && !restore_single_state(x))
        object_method(x->tab, gensym("int"),
                      (void *)(t_ptr_int)(zgetfn(target, gensym("inspector_getcommontabname")) ? 1 : 3));
    return x;
}

} // namespace

// single_alloc allocates from s_single, so this must have run before an instance is made. The null
// test keeps a repeated call from registering the class twice.
void singleinspector_class()
{
    if (s_single)
        return;
    vekclass *c = class_new("singleinspector", (method)single_alloc, (method)ctl_free, sizeof(inspector_window),
                            nullptr, ATOM_CANT, 0L);
    add_single_commands(c);
    add_common(c);
    class_addmethod(c, (method)show_window, "vis", 0L);
    class_register(gensym("nobox"), c);
    s_single = c;
}

} // namespace inspector

using namespace inspector;

VEK_BEGIN_C

object *singleinspector_new(object *target)
{
    VEK_ASSERT_MAIN_THREAD();
    jinspector_initclass();
    // An existing window is returned without being shown. Going through object_new instead would
    // reach single_alloc, which shows the window but returns null.
    auto it = singles().find(target);
    if (it != singles().end())
        return (object *)it->second;
    return (object *)object_new(gensym("nobox"), gensym("singleinspector"), target);
}

t_jinspector *singleinspector_getinspector(object *s) { return inspectorcontroller_getinspector(s); }
_jpatcher *singleinspector_getpatcher(object *s) { return inspectorcontroller_getpatcher(s); }

VEK_END_C
