/* The window of an inspector: its patcher, its boxes and their layout. */
#include "ui/inspector/window.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"
#include "ui/inspector/preferences.h"
#include "ui/inspector/singleinspector.h"
#include "ui/windows/jwind.h"

#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "ui/boxpaint/boxpaint.h"
#include "patcher/objectlist.h"

#include <cstdio>
#include <string>
#include <vector>

namespace inspector {

const char *const kAll = "All \xe2\x96\xbe";

// Prefers the first view's rectangle, which follows the real window, and falls back to the
// patcher's default rectangle. This lets boxes be made and laid out before any view exists.
static void patcher_size(_jpatcher *p, double *w, double *h)
{
    _rect r = {0, 0, 0, 0};
    if (void *v = jpatcher_get_firstview(p))
        patcherview_get_rect(v, &r);
    else
        jpatcher_get_defrect(p, &r);
    *w = r.width;
    *h = r.height;
}

static symbol *common_tab_name(inspector_window *x)
{
    return (symbol *)object_method(x, gensym("getcommontabname"));
}

// The client is the inspector that make_tab registered, or null if there was none at that time; a
// press is then ignored.
static void tab_pressed(void *client, _jbox *, symbol *name, double)
{
    if (client)
        jinspector_tabpress((t_jinspector *)client, name);
}

// Returns the patcher without storing it in x->patcher, so the caller must do that before
// make_inspector or make_tab, which both build into x->patcher.
_jpatcher *make_patcher(inspector_window *x, const double *r, symbol *toolbarid)
{
    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    _rect defrect = {r[0], r[1], r[2], r[3]};
    // Compares pointers, not coordinates: passing s_rect itself means the remembered global place
    // is wanted as it is. Any other array with the standalone toolbar is placed beside the front
    // patcher.
    if (r != s_rect && toolbarid == gensym("inspectorwindow_standalone"))
        jwind_placebesidefrontpatcher(&defrect); /* no place of its own yet */
    jpatcher_set_defrect(p, &defrect);
    jpatcher_set_title(p, gensym_tr("inspector"));
    object_attr_setchar(p, gensym("locked"), 1);
    object_attr_setchar(p, gensym("presentation"), 0);
    object_attr_setchar(p, gensym("noedit"), 1);
    object_attr_setchar(p, gensym("cansave"), 0);
    object_attr_setchar(p, gensym("enablehscroll"), 0);
    object_attr_setchar(p, gensym("enablevscroll"), 0);
    object_attr_setsym(p, gensym("toolbarid"), toolbarid);
    // Must match the name make_inspector gives its box, or the focus box won't be found.
    object_attr_setsym(p, gensym("defaultfocusbox"), gensym("insp"));
    _jrgba bg = boxpaint::theme_color("inspector_background", false, {1, 1, 1, 1});
    const double c[4] = {bg.red, bg.green, bg.blue, bg.alpha};
    object_attr_setdouble_array(p, gensym("locked_bgcolor"), 4, c);
    object_attach_byptr_register(x, p, gensym("nobox"));
    return p;
}

// Builds the box in two steps: the plain attributes are parsed from text into a dictionary, then
// the objects are added as "inspectees". It needs x->patcher and x->tabheight set. On failure it
// returns null and attaches nothing; on success the caller stores the result in x->inspector.
t_jinspector *make_inspector(inspector_window *x, long count, object **objects, long boxtarget, long attrvisible)
{
    double w = 0, h = 0;
    patcher_size(x->patcher, &w, &h);
    const _jrgba white = {1, 1, 1, 1};
    _jrgba f = boxpaint::theme_color("inspector_background", false, white);
    _jrgba b = boxpaint::theme_color("refbar_stripe2", false, white);
    char text[1024];
    std::snprintf(text, sizeof text,
                  "@vekclass inspector @patching_rect 0. %.6f %.6f %.6f @autosize 1 @fontname \"%s\" @fontsize 14. "
                  "@rowheight 24. @frgba %.3f %.3f %.3f %.3f @brgba %.3f %.3f %.3f %.3f @boxtarget %ld "
                  "@attrvisible %ld",
                  x->tabheight, w, h - x->tabheight, systemfontname(), f.red, f.green, f.blue, f.alpha, b.red,
                  b.green, b.blue, b.alpha, boxtarget, attrvisible);
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    _dictionary *d = dictionary_new();
    attr_args_dictionary(d, (short)ac, av);
    sysmem_freeptr(av);
    // The objects travel as integers holding their addresses, so they must still be alive when the
    // box is created from the dictionary below.
    std::vector<atom> addresses((size_t)count);
    for (long i = 0; i < count; i++)
        atom_setlong(&addresses[(size_t)i], (t_atom_long)(t_ptr_int)objects[i]);
    dictionary_appendatoms(d, gensym("inspectees"), count, addresses.data());
    _dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), (object *)d);
    auto *insp = (t_jinspector *)newobject_fromdictionary(x->patcher, outer);
    // Only the outer dictionary is freed, as d was handed to it under "box". This happens before
    // the null check so that the failure path doesn't leak it.
    object_free(outer);
    if (!insp) {
        error("could not make inspector");
        return nullptr;
    }
    object_attach_byptr_register(x, insp, gensym("box"));
    insp->controller = (object *)x;
    jbox_setname(&insp->box, gensym("insp"));
    return insp;
}

// Call this after x->inspector is set, because that pointer is given to the tab bar as the client
// of its callback.
void make_tab(inspector_window *x)
{
    double w = 0, h = 0;
    patcher_size(x->patcher, &w, &h);
    // The line is 2 high and starts 1 above the tab bar's lower edge, so it straddles the border:
    // with a tabheight of 30 it covers 29 to 31.
    x->line = newobject_sprintf(x->patcher, "@vekclass tarn.line @patching_rect 0. %.2f %.2f 2.", x->tabheight - 1, w);
    std::string tabs;
    // The order fixes the tab indexes used by choose_first_tab: 0 is Basic and 1 the common tab.
    // Names are quoted because they may contain spaces, and a null name still takes its place as
    // an empty string, so the later indexes don't shift.
    for (symbol *s : {gensym_tr("Basic"), common_tab_name(x), gensym_tr("Recent"), gensym_tr(kAll)}) {
        if (!tabs.empty())
            tabs += ' ';
        tabs += std::string("\"") + (s ? s->name : "") + "\"";
    }
    x->tab = newobject_sprintf(x->patcher,
                               "@vekclass tab @patching_rect 0. 0. %.6f %.6f @fontsize 11.6 @fontname \"%s\" "
                               "@fontface 1 @tabs %s @mode 1 @valign 1 @segmented 1 @colorselectedtext 1 "
                               "@annotation_name \"%s\" @annotation \"%s\"",
                               w, x->tabheight, systemfontname(), tabs.c_str(), str_tr("View Selector"),
                               str_tr("Use this tab to filter the attributes you are viewing"));
    if (x->tab) {
        object_method(x->tab, gensym("setdragcallback"), (void *)tab_pressed, x->inspector);
        object_attach_byptr_register(x, x->tab, gensym("box"));
    }
}

// Each box is detached before it is deleted, and its pointer is cleared afterwards. A later layout
// then skips it, and a second call finds nothing to do.
void drop_boxes(inspector_window *x)
{
    for (_jbox **b : {(_jbox **)&x->inspector, &x->tab, &x->line})
        if (*b) {
            object_detach_byptr(x, *b);
            jpatcher_deleteobj(x->patcher, *b);
            *b = nullptr;
        }
}

void layout(inspector_window *x)
{
    if (x->patcher)
        inspector_resized(x->patcher, (_jbox *)x->inspector, x->tab, x->line, x->tabheight);
}

void set_title(inspector_window *x)
{
    if (!x->patcher)
        return;
    symbol *name = nullptr;
    bool differ = false;
    long n = 0;
    atom *items = nullptr;
    if (x->inspectees)
        objectlist_toatoms(x->inspectees, &n, &items);
    // The first name found is kept and later ones are compared with it as symbols. Two objects
    // named "button" give "button inspector"; a "button" and a "dial" give "multiple objects
    // inspector", or plain "inspector" in a drawer.
    for (long i = 0; i < n; i++) {
        object *o = (object *)atom_getobj(items + i);
        symbol *s = jinspector_objectname(o, !x->inspectedpatcher);
        if (name && s != name)
            differ = true;
        name = name ? name : s;
    }
    sysmem_freeptr(items);
    if (differ)
        name = x->sidebar ? nullptr : gensym_tr("multiple objects");
    char title[600];
    if (!name)
        std::snprintf(title, sizeof title, "%s", str_tr("inspector"));
    else
        std::snprintf(title, sizeof title, str_tr("%s inspector"), name->name);
    jpatcher_set_title(x->patcher, gensym(title));
}

// A remembered tab is chosen by name and wins over the preference. Otherwise an index is sent:
// s_lasttab unless it is -1, which stands for no choice, and then 1 for a wrapped object or 0 for
// others.
void choose_first_tab(inspector_window *x)
{
    if (!x->tab || !x->inspector)
        return;
    if (symbol *name = remembered_tab(x->inspectees)) {
        object_method(x->tab, gensym("symbol"), name);
        return;
    }
    long index = s_lasttab != -1 ? s_lasttab : x->inspector->wrapped ? 1 : 0;
    object_method(x->tab, gensym("int"), (void *)(t_ptr_int)index);
}

void show_window(inspector_window *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->patcher)
        return;
    object_method(x->patcher, gensym("vis"));
    // The view is looked up after "vis". If it differs from the recorded one, the old view is
    // detached first, so x stays attached to one view at a time; showing the window again with the
    // same view attaches nothing twice.
    object *view = (object *)jpatcher_get_firstview(x->patcher);
    if (view && view != x->view) {
        if (x->view)
            object_detach_byptr(x, x->view);
        x->view = view;
        object_attr_setobj(view, gensym("owner"), x);
        object_attach_byptr_register(x, view, gensym("nobox"));
    }
    // Laid out last, because patcher_size now measures the view instead of the default rectangle.
    layout(x);
}

void show_sidebar(inspector_window *x)
{
    if (!x->patcher || !x->target)
        return;
    // The view is made once and reused when the drawer is opened again.
    if (!x->view) {
        atom args[2];
        atom_setobj(args, x->patcher);
        atom_setsym(args + 1, gensym(""));
        x->view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
        if (!x->view)
            return;
        object_attr_setobj(x->view, gensym("owner"), x);
        object_attach_byptr_register(x, x->view, gensym("nobox"));
    }
    object *root = nullptr;
    // The target is asked for its root view only if it has that method; without a root the view is
    // kept but no drawer opens.
    if (zgetfn(x->target, gensym("rootpatcherview")))
        object_method(x->target, gensym("rootpatcherview"), &root);
    if (root)
        object_method(root, gensym("opendrawerwithpatcherview"), x->view);
    layout(x);
}

void save_rect(inspector_window *x)
{
    _rect r = {0, 0, 0, 0};
    // An empty or unreadable view rectangle is not saved, so the last good place survives.
    if (x->view && patcherview_get_rect(x->view, &r) == VEK_ERR_NONE && r.width > 0) {
        if (object *w = (object *)object_method(x->view, gensym("getwind"))) {
            long ac = 0;
            atom *av = nullptr;
            // Position comes from the window and size from the view. A window at 100, 80 and 320
            // by 540 around a view of 320 by 500 is kept as 100, 80, 320, 500. If the window's
            // rectangle can't be read, the view's own position is used.
            if (object_attr_getvalueof(w, gensym("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
                r = {atom_getfloat(av), atom_getfloat(av + 1), r.width, r.height};
            sysmem_freeptr(av);
        }
        if (x->single)
            single_rects()[x->target] = {r.x, r.y, r.width, r.height};
        else
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
    }
}

} // namespace inspector

using namespace inspector;

VEK_BEGIN_C

void inspector_resized(_jpatcher *patcher, _jbox *insp, _jbox *tab, _jbox *line, double t)
{
    double w = 0, h = 0;
    patcher_size(patcher, &w, &h);
    const _rect tr = {0, 0, w, t}, lr = {0, t - 1, w, 2}, ir = {0, t, w, h - t};
    if (tab)
        jbox_set_patching_rect(tab, &tr);
    if (line)
        jbox_set_patching_rect(line, &lr);
    if (insp)
        jbox_set_patching_rect(insp, &ir);
}

VEK_END_C
