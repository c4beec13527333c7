/* The box "projectview": a project's items as a tree (ProjectViewComponent)
 * on the component of the patcher view that showed it last, and the box
 * "dividerbox", a one-pixel line of the header line colour. */
#include "browser/projectview/ProjectViewComponent.h"
#include "browser/projectview/projectview.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "ui/widgets/widgets.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cstddef>

namespace {

// Registers two box classes and joins the project tree to its box. The box keeps the model, the
// filter text and a name, while the rows live in a component that is made when a patcher view
// opens and dropped when that view goes. Setting the model or the filter, or sending refresh,
// makes the component rebuild its rows; selection calls are passed on to it. Without a component
// these calls just keep their values or do nothing, so they may arrive before a view exists. The
// divider has no such component and paints itself.
struct t_projectview {
    _jbox box;
    ProjectCategoryHeaderItem *root;
    ProjectViewComponent *component;
    // Borrowed: pv_free does not release it, so the owner must clear the attribute before freeing
    // the model.
    object *model;
    symbol *dragrole;
    symbol *name;
    // The view this box is attached to as a listener; pv_vis and pv_invis keep the attachment and
    // this field in step, so there is at most one.
    object *view;
    symbol *filtertext;
};

vekclass *s_class;
vekclass *s_divider;

void *pv_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = d ? (t_projectview *)object_alloc(s_class) : nullptr;
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    x->name = x->dragrole = x->filtertext = VEK_SYM("");
    x->model = nullptr;
    jbox_ready(&x->box);
    return x;
}

void pv_free(t_projectview *x)
{
    // The component belongs to the view and can outlive the box, so it is told to drop its pointer
    // back before the box goes.
    if (x->component)
        x->component->forgetBox();
    x->component = nullptr;
    if (x->view)
        object_detach_byptr(x, x->view);
    jbox_free(&x->box);
}

void *pv_notify(t_projectview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void pv_vis(t_projectview *x, object *view)
{
    // A repeated call for the same view does nothing; a different view replaces the old attachment
    // instead of adding a second one.
    if (!view || view == x->view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    object_attach_byptr_register(x, view, VEK_SYM("nobox"));
    x->view = view;
}

void pv_invis(t_projectview *x, object *view)
{
    // Ignores a view other than the attached one, so a late call for an earlier view cannot undo
    // the current attachment.
    if (!view || view != x->view)
        return;
    object_detach_byptr(x, view);
    x->view = nullptr;
}

void pv_newpatcherview(t_projectview *x, object *view)
{
    if (!view)
        return;
    auto *c = new ProjectViewComponent((object *)x, view);
    c->setVisible(true);
    // A box shown in a second view moves to it: the earlier component loses its link to the box,
    // and from here on refreshes, filters and selection calls reach the new one.
    if (x->component)
        x->component->forgetBox();
    object_method(view, VEK_SYM("setcontainedcomponent"), x, c);
    x->component = c;
    x->root = c->root();
}

/* The view deletes its component with it. */
void pv_freepatcherview(t_projectview *x, object *)
{
    x->component = nullptr;
    x->root = nullptr;
}

void pv_size(t_projectview *x, double height)
{
    // The height is kept in a shared variable and not in the box, so it is not private to this
    // one; here just this box's tree is laid out again.
    s_projectview_height = height;
    if (x->root)
        x->root->treeHasChanged();
    jbox_redraw(&x->box);
}

void pv_refresh(t_projectview *x)
{
    if (x->component)
        x->component->regenerateTree();
    jbox_redraw(&x->box);
}

void pv_getname(t_projectview *x, symbol **out)
{
    if (out)
        *out = x->name;
}

void pv_setname(t_projectview *x, symbol *name) { x->name = name ? name : VEK_SYM(""); }

symbol *pv_getselection(t_projectview *x, void **category, symbol **name)
{
    ProjectItem *item = x->component ? x->component->selectedItem() : nullptr;
    // With nothing selected, or a header selected, the result is null and both outputs stay
    // unwritten, so callers must test the return value first.
    if (!item)
        return nullptr;
    if (category)
        *category = item->getCategory();
    if (name)
        *name = item->getName();
    return item->getName();
}

void pv_restoreselection(t_projectview *x, void *category, symbol *name)
{
    if (!category || !name || name == VEK_SYM("") || !x->component)
        return;
    x->component->restoreSelection(category, name);
}

void pv_deselect(t_projectview *x)
{
    // Asks the tree and not selectedItem, so a selected header is cleared as well; the second
    // argument clears any further selected rows.
    if (x->component && x->component->tree())
        if (juce::TreeViewItem *item = x->component->tree()->getSelectedItem(0))
            item->setSelected(false, true);
}

t_vek_err filtertext_set(t_projectview *x, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && av ? atom_getsym(av) : VEK_SYM("");
    // Symbols are unique per text, so comparing pointers compares the text; an unchanged filter
    // keeps the existing row objects.
    if (s == x->filtertext)
        return VEK_ERR_NONE;
    x->filtertext = s;
    if (x->component)
        x->component->regenerateTree();
    return VEK_ERR_NONE;
}

t_vek_err model_set(t_projectview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // Takes an object or the number 0; a number such as 5, or a symbol, is refused and the old
    // model stays. An accepted value rebuilds the tree at once, even when it is the same model.
    if (atom_gettype(av) == ATOM_OBJ)
        x->model = (object *)atom_getobj(av);
    else if (atom_gettype(av) == ATOM_LONG && atom_getlong(av) == 0)
        x->model = nullptr; /* 0 clears the model */
    else
        return VEK_ERR_GENERIC;
    if (x->component)
        x->component->regenerateTree();
    return VEK_ERR_NONE;
}

void *divider_new(symbol *, long argc, atom *argv)
{
    auto *b = object_dictionaryarg(argc, argv) ? (_jbox *)object_alloc(s_divider) : nullptr;
    if (!b)
        return nullptr;
    if (jbox_new(b, BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, argc, argv) != VEK_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->b_object = (object *)b;
    attr_dictionary_process(b, object_dictionaryarg(argc, argv));
    jbox_ready(b);
    return b;
}

void divider_free(_jbox *b) { jbox_free(b); }

void divider_paint(_jbox *b, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    _rect r = {};
    jbox_get_rect_for_view(b, view, &r);
    const juce::Colour line = widget_colour("inspector_headerline");
    const _jrgba c = {line.getFloatRed(), line.getFloatGreen(), line.getFloatBlue(), line.getFloatAlpha()};
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, 0, 0, r.width, std::min(r.height, 1.0)); /* a one-pixel line, whatever the box's height */
    jgraphics_fill(g);
}

} // namespace

VEK_BEGIN_C

void projectview_initclass(void)
{
    // One guard covers both classes, because the divider is registered further down in the same
    // call.
    if (s_class)
        return;
    vekclass *c = class_new("projectview", (method)pv_new, (method)pv_free, sizeof(t_projectview), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    const std::pair<method, const char *> cant[] = {
        {(method)pv_notify, "notify"},
        {(method)pv_vis, "patcherview_vis"},
        {(method)pv_invis, "patcherview_invis"},
        {(method)pv_newpatcherview, "newpatcherview"},
        {(method)pv_freepatcherview, "freepatcherview"},
        {(method)pv_getname, "getname"},
        {(method)pv_setname, "setname"},
        {(method)pv_getselection, "getselection"},
        {(method)pv_restoreselection, "restoreselection"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)pv_size, "size", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)pv_refresh, "refresh", 0L);
    class_addmethod(c, (method)pv_deselect, "deselect", 0L);
    class_addattr(c, attr_offset_new("model", VEK_SYM("object"), 0, nullptr, (method)model_set,
                                     (long)offsetof(t_projectview, model)));
    class_attr_addattr_parse(c, "model", "invisible", VEK_SYM("long"), 0, "1");
    class_addattr(c, attr_offset_new("dragrole", VEK_SYM("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_projectview, dragrole)));
    class_addattr(c, attr_offset_new("filtertext", VEK_SYM("symbol"), 0, nullptr, (method)filtertext_set,
                                     (long)offsetof(t_projectview, filtertext)));
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    class_register(VEK_SYM("box"), c);
    s_class = c;

    vekclass *d = class_new("dividerbox", (method)divider_new, (method)divider_free, sizeof(_jbox), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(d, CLASS_FLAG_BOX);
    jbox_initclass(d, 0);
    class_addmethod(d, (method)divider_paint, "paint", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), d);
    s_divider = d;
}

VEK_END_C
