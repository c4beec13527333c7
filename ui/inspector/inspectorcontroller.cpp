/* The inspector's windows: the global "inspectorcontroller", which follows
 * the selection of a patcher view, and "singleinspector", which shows one
 * object (the preferences, the object defaults, the debug panel). Each
 * window is a locked patcher of a tab bar, a line under it and an
 * inspector box; the controllers answer the inspector's commands. Also
 * the four inspector preferences, the patcher view's "inspector" command
 * and the `vek` messages that open single inspectors. */
#include "ui/inspector/inspector_internal.h"
#include "ui/windows/jwind.h"
#include "ui/patcherview/patcherview_extensions.h"
#include "kernel/extensions.h"

#include "environment/preferences.h"
#include "environment/vekobject/vekobj_debug.h"
#include "kernel/data/dictionary.h"
#include "kernel/sysmem.h"
#include "kernel/systime.h"
#include "kernel/time/defer.h"
#include "patcher/accessors.h"
#include "patcher/attrdefaults.h"
#include "patcher/jrgba.h"
#include "style/style.h"
#include "ui/boxpaint/boxpaint.h"
#include "ui/menus/jmenu.h"
#include "ui/console/reveal.h"
#include "kernel/appinterfaces.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace inspector {

double s_rect[4] = {0, 0, 0, 0};
long s_lasttab = -1, s_showattrs = 0, s_showheader = 0;

} // namespace inspector

namespace {

using namespace inspector;

symbol *S(const char *s) { return gensym(s); }

const double kTabHeight = 30;
const char *const kAll = "All \xe2\x96\xbe";

struct controller {
    object ob;
    _objectlist *inspectees;
    _jpatcher *patcher;
    object *view;
    t_jinspector *inspector;
    object *target;
    _jbox *tab, *line;
    char dragging, intransaction, changedduring, showpatcher;
    object *inspectedpatcher;
    long tabindex;
    double tabheight;
    symbol *category;   /* singleinspector: the current tab's name */
    char canshowattrs;
    char single;
    char sidebar;       /* one window's drawer inspector */
    object *holder;     /* the target's window: the key of the sidebar table */
    object *vekobj;     /* the application object, heard for "activewindow" */
    _dictionary *savedwidths;   /* the columns when the view was last hidden */
};

vekclass *s_ctl = nullptr, *s_single = nullptr;
controller *s_global = nullptr;

std::map<object *, controller *> &singles()
{
    static std::map<object *, controller *> m;
    return m;
}

/* The drawer inspectors by their window. */
std::map<object *, controller *> &sidebars()
{
    static std::map<object *, controller *> m;
    return m;
}

char s_showpatcher = 0;   /* show the patcher with nothing selected: new controllers start so */

std::map<object *, std::vector<double>> &single_rects()
{
    static std::map<object *, std::vector<double>> m;
    return m;
}

/* ---- the window ---- */

_jpatcher *make_patcher(controller *x, const double *r, symbol *toolbarid)
{
    auto *p = (_jpatcher *)object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr);
    if (!p)
        return nullptr;
    _rect defrect = {r[0], r[1], r[2], r[3]};
    if (r != s_rect && toolbarid == S("inspectorwindow_standalone"))
        jwind_placebesidefrontpatcher(&defrect); /* no place of its own yet */
    jpatcher_set_defrect(p, &defrect);
    jpatcher_set_title(p, gensym_tr("inspector"));
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("presentation"), 0);
    object_attr_setchar(p, S("noedit"), 1);
    object_attr_setchar(p, S("cansave"), 0);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    object_attr_setsym(p, S("toolbarid"), toolbarid);
    object_attr_setsym(p, S("defaultfocusbox"), S("insp"));
    _jrgba bg = boxpaint::theme_color("inspector_background", false, {1, 1, 1, 1});
    const double c[4] = {bg.red, bg.green, bg.blue, bg.alpha};
    object_attr_setdouble_array(p, S("locked_bgcolor"), 4, c);
    object_attach_byptr_register(x, p, S("nobox"));
    return p;
}

void patcher_size(_jpatcher *p, double *w, double *h)
{
    _rect r = {0, 0, 0, 0};
    if (void *v = jpatcher_get_firstview(p))
        patcherview_get_rect(v, &r);
    else
        jpatcher_get_defrect(p, &r);
    *w = r.width;
    *h = r.height;
}

t_jinspector *make_inspector(controller *x, long count, object **objects, long boxtarget, long attrvisible)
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
    std::vector<atom> addresses((size_t)count);
    for (long i = 0; i < count; i++)
        atom_setlong(&addresses[(size_t)i], (t_atom_long)(t_ptr_int)objects[i]);
    dictionary_appendatoms(d, S("inspectees"), count, addresses.data());
    _dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), (object *)d);
    auto *insp = (t_jinspector *)newobject_fromdictionary(x->patcher, outer);
    object_free(outer);
    if (!insp) {
        error("could not make inspector");
        return nullptr;
    }
    object_attach_byptr_register(x, insp, S("box"));
    insp->controller = (object *)x;
    jbox_setname(&insp->box, S("insp"));
    return insp;
}

symbol *common_tab_name(controller *x)
{
    return (symbol *)object_method(x, S("getcommontabname"));
}

void tab_pressed(void *client, _jbox *, symbol *name, double)
{
    if (client)
        jinspector_tabpress((t_jinspector *)client, name);
}

void make_tab(controller *x)
{
    double w = 0, h = 0;
    patcher_size(x->patcher, &w, &h);
    x->line = newobject_sprintf(x->patcher, "@vekclass tarn.line @patching_rect 0. %.2f %.2f 2.", x->tabheight - 1, w);
    std::string tabs;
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
        object_method(x->tab, S("setdragcallback"), (void *)tab_pressed, x->inspector);
        object_attach_byptr_register(x, x->tab, S("box"));
    }
}

void drop_boxes(controller *x)
{
    for (_jbox **b : {(_jbox **)&x->inspector, &x->tab, &x->line})
        if (*b) {
            object_detach_byptr(x, *b);
            jpatcher_deleteobj(x->patcher, *b);
            *b = nullptr;
        }
}

void layout(controller *x)
{
    if (x->patcher)
        inspector_resized(x->patcher, (_jbox *)x->inspector, x->tab, x->line, x->tabheight);
}

void set_title(controller *x)
{
    if (!x->patcher)
        return;
    symbol *name = nullptr;
    bool differ = false;
    long n = 0;
    atom *items = nullptr;
    if (x->inspectees)
        objectlist_toatoms(x->inspectees, &n, &items);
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

/* The first tab: the class's remembered view, the last-tab preference, else Basic (or the object's own). */
void choose_first_tab(controller *x)
{
    if (!x->tab || !x->inspector)
        return;
    if (symbol *name = remembered_tab(x->inspectees)) {
        object_method(x->tab, S("symbol"), name);
        return;
    }
    long index = s_lasttab != -1 ? s_lasttab : x->inspector->wrapped ? 1 : 0;
    object_method(x->tab, S("int"), (void *)(t_ptr_int)index);
}

/* ---- inspectorcontroller ---- */

void hear_vek(controller *x);

/* A single inspectee keeps the view state under "inspectorstate", with the
 * tab's index, or a single inspector's tab name. */
void store_state(controller *x)
{
    object *one = x->single                                               ? x->target
                  : x->inspectees && objectlist_count(x->inspectees) == 1 ? (object *)objectlist_getfirst(x->inspectees)
                                                                          : nullptr;
    if (!x->inspector || !one)
        return;
    if (_dictionary *d = jinspector_getcachestate(x->inspector)) {
        if (x->single)
            dictionary_appendsym(d, S("tabcategory"), x->category ? x->category : S(""));
        else
            dictionary_appendlong(d, S("tabview"), x->tabindex);
        object_obex_store(one, S("inspectorstate"), d);
    }
}

_dictionary *stored_state(object *one)
{
    void *found = nullptr;
    return one && object_obex_lookup(one, S("inspectorstate"), &found) == VEK_ERR_NONE ? (_dictionary *)found
                                                                                        : nullptr;
}

/* A single inspector opens on its target's stored tab and filter; false without either. */
bool restore_single_state(controller *x)
{
    _dictionary *d = x->inspector && x->tab ? stored_state(x->target) : nullptr;
    if (!d)
        return false;
    symbol *category = nullptr, *filter = nullptr;
    if (dictionary_getsym(d, S("tabcategory"), &category) != VEK_ERR_NONE || !category || !*category->name)
        category = nullptr;
    if (dictionary_getsym(d, S("filtertext"), &filter) != VEK_ERR_NONE || !filter || !*filter->name)
        filter = nullptr;
    if (category)
        x->category = category;
    if (filter)
        jinspector_setfiltertext(x->inspector, filter);
    if (x->category && (category || filter))
        object_method(x->tab, S("symbol"), x->category);
    jinspector_restorecachestate(x->inspector, d);
    return category || filter;
}

/* Hidden: the columns are kept for the next inspector, a single inspector's target keeps its state. */
void ctl_patcherview_invis(controller *x, object *view)
{
    if (!x->inspector || !x->inspector->dv)
        return;
    if (x->single) {
        store_state(x);
        return;
    }
    if (x->savedwidths)
        object_free(x->savedwidths);
    jdataview_savecolumnwidths(x->inspector->dv, &x->savedwidths);
    jdataview_obscuring(x->inspector->dv, view);
}

void refresh_toolbars(object *view) { object_method(view, S("refreshtoolbars")); }

void restore_state(controller *x)
{
    if (!x->inspector || !x->tab || !x->inspectees || objectlist_count(x->inspectees) != 1)
        return;
    void *found = nullptr;
    if (object_obex_lookup(objectlist_getfirst(x->inspectees), S("inspectorstate"), &found) != VEK_ERR_NONE || !found)
        return;
    auto *d = (_dictionary *)found;
    t_atom_long tab = -1;
    if (dictionary_getlong(d, S("tabview"), &tab) == VEK_ERR_NONE && tab >= 0)
        object_method(x->tab, S("int"), (void *)(t_ptr_int)tab);
    symbol *filter = nullptr;
    if (dictionary_getsym(d, S("filtertext"), &filter) == VEK_ERR_NONE && filter && *filter->name) {
        jinspector_setfiltertext(x->inspector, filter);
        selectview(x->inspector, x->tabindex);
        if (x->view)
            object_method(x->view, S("setsearchbartext"), filter->name);
    }
    jinspector_restorecachestate(x->inspector, d);
}

void setup(controller *x, object *target, long count, object **objects)
{
    if (x->inspectees && count && objectlist_matchlist(x->inspectees, count, (void **)objects))
        return;
    store_state(x);
    drop_boxes(x);
    hear_vek(x);   /* the application object may come after the classes */
    if (target != x->target) {
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = target;
        if (target)
            object_attach_byptr_register(x, target, S("nobox"));
    }
    if (!x->patcher) {
        const double fallback[4] = {200, 200, 500, 400};
        x->patcher = make_patcher(x, s_rect[2] != 0 ? s_rect : fallback,
                                  S(x->sidebar ? "inspector" : "inspectorwindow_standalone"));
    }
    if (x->inspectees)
        objectlist_free(x->inspectees);
    x->inspectees = (_objectlist *)objectlist_new(count, (void **)objects);
    if (count && x->patcher) {
        x->inspector = make_inspector(x, count, objects, !x->inspectedpatcher, s_showattrs);
        if (x->inspector) {
            x->inspector->objtype = 1;
            x->inspector->showsaveable = 1;
            x->inspector->savelasttab = 1;
        }
        make_tab(x);
        choose_first_tab(x);
        set_title(x);
        if (x->savedwidths && x->inspector)
            jdataview_restorecolumnwidths(x->inspector->dv, x->savedwidths);
        restore_state(x);
    } else if (x->patcher) {
        jpatcher_set_title(x->patcher, gensym_tr("inspector"));
    }
    layout(x);
    if (x->view)
        defer_low(x->view, (method)refresh_toolbars, nullptr, 0, nullptr);
}

std::vector<object *> selection_of(object *view)
{
    std::vector<object *> out;
    long ac = 0;
    atom *av = nullptr;
    if (view && object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == VEK_ERR_NONE)
        for (long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == ATOM_OBJ)
                out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

void checkselection(controller *x, long force)
{
    if (!x->target || (x->sidebar && !(x->view && patcherview_get_visible(x->view))))
        return;
    std::vector<object *> boxes = selection_of(x->target);
    if (!boxes.empty()) {
        x->inspectedpatcher = nullptr;
        if (force || !x->inspectees || !objectlist_matchlist(x->inspectees, (long)boxes.size(), (void **)boxes.data())) {
            setup(x, x->target, 0, nullptr);
            setup(x, x->target, (long)boxes.size(), boxes.data());
        }
        return;
    }
    if (x->sidebar && !x->showpatcher) {
        x->inspectedpatcher = nullptr;
        if (x->inspectees && objectlist_count(x->inspectees))
            setup(x, x->target, 0, nullptr);
        return;
    }
    object *p = (object *)patcherview_get_patcher(x->target);
    if (!p || x->inspectedpatcher == p)
        return;
    x->inspectedpatcher = p;
    setup(x, x->target, 0, nullptr);
    setup(x, x->target, 1, &p);
}

void forcecheckselection(controller *x) { checkselection(x, 1); }

void show_window(controller *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->patcher)
        return;
    object_method(x->patcher, S("vis"));
    object *view = (object *)jpatcher_get_firstview(x->patcher);
    if (view && view != x->view) {
        if (x->view)
            object_detach_byptr(x, x->view);
        x->view = view;
        object_attr_setobj(view, S("owner"), x);
        object_attach_byptr_register(x, view, S("nobox"));
    }
    layout(x);
}

/* A drawer inspector: a view of the window patcher, without a window of
 * its own, shown in the drawer of the target's window. */
void show_sidebar(controller *x)
{
    if (!x->patcher || !x->target)
        return;
    if (!x->view) {
        atom args[2];
        atom_setobj(args, x->patcher);
        atom_setsym(args + 1, S(""));
        x->view = (object *)object_new_typed(S("nobox"), S("patcherview"), 2, args);
        if (!x->view)
            return;
        object_attr_setobj(x->view, S("owner"), x);
        object_attach_byptr_register(x, x->view, S("nobox"));
    }
    object *root = nullptr;
    if (zgetfn(x->target, S("rootpatcherview")))
        object_method(x->target, S("rootpatcherview"), &root);
    if (root)
        object_method(root, S("opendrawerwithpatcherview"), x->view);
    layout(x);
}

/* The application object, heard for its "activewindow". */
void hear_vek(controller *x)
{
    if (x->vekobj)
        return;
    if (object *v = (object *)S("vek")->thing; v && object_valid(v)) {
        x->vekobj = v;
        object_attach_byptr(x, v);
    }
}

/* The view of a window's current patcher tab, or null for a window without a patcher view. */
object *window_view(object *window)
{
    object *assoc = window && object_valid(window) ? (object *)object_attr_getobj(window, S("assoc")) : nullptr;
    if (!assoc || !object_valid(assoc) || object_classname(assoc) != S("patcherview"))
        return nullptr;
    object *tab = nullptr;
    object_method(assoc, S("currenttabpatcherview"), &tab);
    return tab ? tab : assoc;
}

void setactiveview(controller *x, object *view)
{
    if (view != x->target) {
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = view;
        if (view)
            object_attach_byptr_register(x, view, S("nobox"));
        if (!x->sidebar) {
            x->holder = nullptr;
            if (view)
                object_method(view, S("getholder"), &x->holder);
        }
    }
    checkselection(x, 0);
}

/* The active window changed: its patcher view becomes the target, unless
 * it is the inspector's own, a locked view of some tool, or a colour panel. */
void activewindow(controller *x, object *window)
{
    if (x->sidebar && window != x->holder)
        return;
    if (EditStep *step = x->inspector ? edit_step(x->inspector) : nullptr; step && step->isOpen()) {
        step->end();
        return;
    }
    object *view = window_view(window);
    if (!x->patcher || (view && (view == x->view || view == x->target ||
                                 patcherview_get_patcher(view) == (void *)x->patcher)))
        return;
    if (!view) {
        if (x->sidebar || (x->inspector && x->inspector->modal))
            return;
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = nullptr;
        if (!x->sidebar) {
            x->holder = nullptr;
            x->inspectedpatcher = nullptr;
            setup(x, nullptr, 0, nullptr);
        }
        return;
    }
    object *owner = (object *)object_attr_getobj(view, S("owner"));
    object *patcher = (object *)patcherview_get_patcher(view);
    void *panel = nullptr;
    if ((patcherview_get_locked(view) && owner && object_classname(owner) != S("tarnowner")) ||
        (x->inspector && x->inspector->modal) ||
        (patcher && object_obex_lookup(patcher, S("colorpanel"), &panel) == VEK_ERR_NONE && panel))
        return;
    setactiveview(x, view);
}

symbol *attrname_of(void *data) { return data ? (symbol *)object_method(data, S("getname")) : nullptr; }

void save_rect(controller *x)
{
    _rect r = {0, 0, 0, 0};
    if (x->view && patcherview_get_rect(x->view, &r) == VEK_ERR_NONE && r.width > 0) {
        if (object *w = (object *)object_method(x->view, S("getwind"))) {
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(w, S("rect"), &ac, &av) == VEK_ERR_NONE && ac >= 4)
                r = {atom_getfloat(av), atom_getfloat(av + 1), r.width, r.height};
            sysmem_freeptr(av);
        }
        if (x->single)
            single_rects()[x->target] = {r.x, r.y, r.width, r.height};
        else
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
    }
}

void ctl_notify(controller *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender == x->inspector) {
        if (msg == S("free"))
            x->inspector = nullptr;
        else if (msg == S("selectedrow") || msg == S("unselected")) {
            if (x->view)
                object_method(x->view, S("commandupdate"));
        }
        return;
    }
    if (sender == x->patcher && msg == S("free")) {
        save_rect(x);
        x->patcher = nullptr;
        x->tab = x->line = nullptr;
        x->inspector = nullptr;
        x->view = nullptr;
        x->inspectedpatcher = nullptr;
        if (x->inspectees)
            objectlist_free(x->inspectees);
        x->inspectees = nullptr;
        if (x->single)
            object_free(x);
        return;
    }
    if (sender == x->view) {
        if (msg == S("free")) {
            x->view = nullptr;
        } else if (msg == S("attr_modified") && attrname_of(data) == S("rect")) {
            layout(x);
        } else if (msg == S("attr_modified") && attrname_of(data) == S("visible") && patcherview_get_visible(x->view)) {
            checkselection(x, 0);
            layout(x);
        }
        return;
    }
    if (sender == x->vekobj) {
        if (msg == S("free"))
            x->vekobj = nullptr;
        else if (msg == S("attr_modified") && attrname_of(data) == S("activewindow"))
            activewindow(x, (object *)object_attr_getobj(x->vekobj, S("activewindow")));
        return;
    }
    if (sender == x->tab && msg == S("attr_modified") && attrname_of(data) == S("activetab") && x->inspector) {
        x->tabindex = (long)object_attr_getlong(x->tab, S("activetab"));
        if (x->single) {
            x->category = object_attr_getsym(x->tab, S("activetabname"));
            selectcategory(x->inspector, x->category);
        } else {
            selectview(x->inspector, x->tabindex);
            if (x->inspector->savelasttab)
                s_lasttab = x->tabindex;
        }
        return;
    }
    if (sender == x->target) {
        if (x->single) {
            if (msg == S("free")) {
                save_rect(x);
                object_free(x);
            }
            return;
        }
        if (msg == S("free")) {
            x->target = nullptr;
            if (x->sidebar) {
                object_free(x);
                return;
            }
            x->holder = nullptr;
            setup(x, nullptr, 0, nullptr);
        } else if (msg == S("startdrag")) {
            x->dragging = 1;
        } else if (msg == S("enddrag")) {
            x->dragging = 0;
            checkselection(x, 0);
        } else if (msg == S("begintransaction")) {
            x->intransaction = 1;
        } else if (msg == S("endtransaction")) {
            x->intransaction = 0;
            if (x->changedduring) {
                x->changedduring = 0;
                checkselection(x, 0);
            }
        } else if (msg == S("attr_modified") && attrname_of(data) == S("selectedboxes")) {
            if (x->dragging)
                return;
            if (x->intransaction) {
                x->changedduring = 1;
                return;
            }
            checkselection(x, 0);
        }
    }
}

void *ctl_getcommontabname(controller *x)
{
    if (!x->single)
        return gensym_tr("Layout");
    if (x->target && zgetfn(x->target, S("inspector_getcommontabname")))
        return object_method(x->target, S("inspector_getcommontabname"));
    return gensym_tr("Color");
}

void *ctl_getcommontabfiltermethod(controller *x)
{
    if (x->single && x->target && zgetfn(x->target, S("inspector_getcommontabfiltermethod")))
        return object_method(x->target, S("inspector_getcommontabfiltermethod"));
    return nullptr; /* the inspector's own for the tab */
}

void *ctl_viewnameforindex(controller *x, long index)
{
    if (!x->tab)
        return S("");
    long ac = 0;
    atom *av = nullptr;
    symbol *name = x->single ? (symbol *)ctl_getcommontabname(x) : gensym_tr("Layout");
    if (object_attr_getvalueof(x->tab, S("tabs"), &ac, &av) == VEK_ERR_NONE && index >= 0 && index < ac &&
        atom_gettype(av + index) == ATOM_SYM)
        name = atom_getsym(av + index);
    sysmem_freeptr(av);
    return name;
}

long ctl_matchinspectees(controller *x, long count, atom *atoms)
{
    return x->inspectees && objectlist_atom_sameobjects(x->inspectees, count, atoms);
}

void *ctl_getfontview(controller *x) { return x->single ? (void *)x : x->target; }

long ctl_updatecommand(controller *x, symbol *cmd, long *enabled)
{
    if (enabled)
        *enabled = 1;
    return object_commandenabled(x, cmd);
}

/* ---- commands ---- */

t_attreditor *selected_row(controller *x)
{
    t_attreditor *row = nullptr;
    if (x->inspector)
        object_method(x->inspector, S("getselected"), &row);
    return row;
}

std::vector<object *> objects_of(t_attreditor *row)
{
    std::vector<object *> out;
    long n = 0;
    atom *av = nullptr;
    objectlist_toatoms(row->objects, &n, &av);
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

bool any_frozen(t_attreditor *row)
{
    for (object *o : objects_of(row))
        if (object_attr_frozen(o, row->name))
            return true;
    return false;
}

void set_all(controller *x, t_attreditor *row, long ac, atom *av)
{
    jinspector_editvalue(x->inspector, row, ac, av);
    if (x->inspector)
        jdataview_redrawcell(x->inspector->dv, S("value"), row);
}

t_vek_err cmd_addattr(controller *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    char name[64];
    std::snprintf(name, sizeof name, "untitled_attr_%ld", x->inspector->untitled++);
    objectlist_addattr(x->inspector->inspectees, S(name), S("atom"), 0, 0, nullptr);
    if (t_attreditor *row = attreditor_new(x->inspector, x->inspector->inspectees, S(name), 1, 0)) {
        x->inspector->state->categories[category_of(row)];
        selectview(x->inspector, x->tabindex);
    }
    return VEK_ERR_NONE;
}

t_vek_err cmd_freeze(controller *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (!row)
        return VEK_ERR_NONE;
    bool on = cmd == S("freeze") && !any_frozen(row);
    for (object *o : objects_of(row))
        object_attr_freeze(o, row->name, on);
    jdataview_redrawrow(x->inspector->dv, row);
    return VEK_ERR_NONE;
}

t_vek_err cmd_revert(controller *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (row && row->revert) {
        std::vector<atom> v(row->revert, row->revert + row->revertcount);
        set_all(x, row, (long)v.size(), v.data());
    }
    return VEK_ERR_NONE;
}

/* The value "setdefault", "setnameddefault" or "setfrozen" brings back; false when there is none. */
bool tool_value(t_attreditor *row, symbol *cmd, long *ac, atom **av)
{
    for (object *o : objects_of(row)) {
        if (cmd == S("setfrozen")) {
            if (object_attr_frozen(o, row->name) &&
                patcher_attr_getvalue_frozen(o, row->name, 1, ac, av) == VEK_ERR_NONE && *ac > 0)
                return true;
            continue;
        }
        char mustfree = 0;
        if (interface_defaults_attr_getvalueof(o, row->name, ac, av, &mustfree) == VEK_ERR_NONE && *ac > 0)
            return true;
        if (cmd == S("setnameddefault"))
            continue;
        _dictionary *proto = dictionary_prototypefromclass(object_class(o));
        if (proto && dictionary_getatoms_ext(proto, row->name, 0, ac, av) == VEK_ERR_NONE && *ac > 0) {
            std::vector<atom> copy(*av, *av + *ac);
            *av = (atom *)sysmem_newptr((long)sizeof(atom) * *ac);
            std::copy(copy.begin(), copy.end(), *av);
            return true;
        }
        return false;
    }
    return false;
}

/* "setdefault" on objects that all have a style: they inherit the attribute
 * from it again, one undoable step. */
bool reinherit(controller *x, t_attreditor *row)
{
    if (!objectlist_allhavestyle(row->objects))
        return false;
    /* the undo steps go to the patcher of the first inspectee (or the patcher itself) */
    object *first = (object *)objectlist_getfirst(x->inspector->inspectees);
    object *p = first && object_classname(first) == S("jpatcher") ? first
                : jbox_isbox(first)                               ? (object *)jbox_get_patcher((_jbox *)first)
                                                                  : nullptr;
    void *controller = p ? jpatcher_get_controller((_jpatcher *)p) : nullptr;
    {
        ValueEdit edit(x->inspector, row);
        objectlist_setinherited(row->objects, row->name, controller, nullptr);
        for (object *o : objects_of(row))
            if (symbol *mapped = interface_object_attr_attrname_forstylemap(o, row->name))
                object_attr_setinherited(o, mapped, 1, 1);
    }
    jdataview_redrawcell(x->inspector->dv, S("value"), row);
    return true;
}

t_vek_err cmd_tool(controller *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    long ac = 0;
    atom *av = nullptr;
    if (row && cmd == S("setdefault")) {
        object *first = (object *)objectlist_getfirst(row->objects);
        if (object_attr_dynamiccolor_getdefaultatoms(first, row->name, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            set_all(x, row, ac, av);
            sysmem_freeptr(av);
            return VEK_ERR_NONE;
        }
        sysmem_freeptr(av);
        av = nullptr;
        ac = 0;
        if (reinherit(x, row))
            return VEK_ERR_NONE;
    }
    if (row && tool_value(row, cmd, &ac, &av))
        set_all(x, row, ac, av);
    sysmem_freeptr(av);
    return VEK_ERR_NONE;
}

t_vek_err cmd_copyattribute(controller *x, symbol *, long, atom *, atom *)
{
    jinspector_copy(x->inspector, selected_row(x));
    return VEK_ERR_NONE;
}

t_vek_err cmd_paste(controller *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (!row)
        return VEK_ERR_NONE;
    object *clip = (object *)object_new_typed(S("nobox"), S("clipboard"), 0, nullptr);
    if (!clip)
        return VEK_ERR_NONE;
    _dictionary *d = nullptr;
    object_method(clip, S("todictionary"), &d);
    object *attrs = nullptr;
    if (d && dictionary_getdictionary(d, S("attributes"), &attrs) == VEK_ERR_NONE && attrs)
        jinspector_paste(x->inspector, row, (_dictionary *)attrs);
    else if (jdataview_iscelltextselected(x->inspector->dv, 1))
        jdataview_cellpaste(x->inspector->dv);
    if (d)
        object_free(d);
    object_free(clip);
    return VEK_ERR_NONE;
}

t_vek_err cmd_showattrs(controller *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    long on = !jdataview_colname_getvisible(x->inspector->dv, S("attrname"));
    jdataview_colname_setvisible(x->inspector->dv, S("attrname"), on);
    s_showattrs = on;
    return VEK_ERR_NONE;
}

t_vek_err cmd_showheader(controller *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    s_showheader = jdataview_getcolumnheaderheight(x->inspector->dv) == 0;
    jdataview_setcolumnheaderheight(x->inspector->dv, s_showheader ? 24 : 0);
    return VEK_ERR_NONE;
}

t_vek_err cmd_forward(controller *x, symbol *cmd, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (x->target)
        object_method(x->target, cmd, row ? row->name : S(""));
    return VEK_ERR_NONE;
}

t_vek_err cmd_removeattr(controller *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    if (!row || !object_attr_instanceattr(objectlist_getfirst(x->inspector->inspectees), row->name))
        return VEK_ERR_NONE;
    symbol *name = row->name;
    objectlist_deleteattr(x->inspector->inspectees, name);
    if ((row = jinspector_getrow(x->inspector, name)))
        jinspector_droprow(x->inspector, row);
    return VEK_ERR_NONE;
}

t_vek_err cmd_reveal(controller *x, symbol *, long, atom *, atom *)
{
    if (!x->inspector)
        return VEK_ERR_NONE;
    long n = 0;
    atom *av = nullptr;
    objectlist_toatoms(x->inspector->inspectees, &n, &av);
    std::vector<void *> objects;
    for (long i = 0; i < n; i++)
        objects.push_back(atom_getobj(av + i));
    sysmem_freeptr(av);
    if (!objects.empty())
        object_show((long)objects.size(), objects.data(), nullptr);
    return VEK_ERR_NONE;
}

/* "undo" and "redo" are the target view's. */
t_vek_err cmd_forwardtarget(controller *x, symbol *cmd, long, atom *, atom *result)
{
    if (!x->target || !object_valid(x->target)) {
        if (result)
            atom_setlong(result, -1);
        return VEK_ERR_NONE;
    }
    return object_method_typed(x->target, cmd, 0, nullptr, result);
}

t_vek_err cmd_cut(controller *x, symbol *, long, atom *, atom *)
{
    if (selected_row(x) && jdataview_iscelltextselected(x->inspector->dv, 0))
        jdataview_cellcut(x->inspector->dv);
    return VEK_ERR_NONE;
}

/* The reference page of the selected attribute, shown by the application. */
t_vek_err cmd_attrref(controller *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    object *first = row ? (object *)objectlist_getfirst(x->inspector->inspectees) : nullptr;
    object *app = (object *)S("vek")->thing;
    if (!first || !app || !zgetfn(app, S("showdoc")))
        return VEK_ERR_NONE;
    symbol *name = S("patcher");
    if (!x->inspectedpatcher) {
        object *o = (object *)jbox_get_object((_jbox *)first);
        name = o ? object_classname(o) : object_classname(first);
    }
    char file[512];
    std::snprintf(file, sizeof file, "%s.vekref.xml", name->name);
    atom av[3];
    atom_setsym(av, S(file));
    atom_setsym(av + 1, S("reference"));
    atom_setsym(av + 2, row->name);
    typedmess(app, S("showdoc"), 3, av);
    return VEK_ERR_NONE;
}

/* An object that sets the selected attribute of the first box, selected. */
t_vek_err cmd_makeselectedattr(controller *x, symbol *, long, atom *, atom *)
{
    t_attreditor *row = selected_row(x);
    auto *box = row && x->target ? (_jbox *)objectlist_getfirst(x->inspector->inspectees) : nullptr;
    _jpatcher *p = box ? (_jpatcher *)patcherview_get_patcher(x->target) : nullptr;
    if (!p)
        return VEK_ERR_NONE;
    if (_jbox *made = attreditor_makeobject(row, p, box)) {
        atom a;
        atom_setobj(&a, made);
        object_attr_setvalueof(x->target, S("selectedboxes"), 1, &a);
    }
    return VEK_ERR_NONE;
}

t_vek_err cmd_sidebarpatcher(controller *x, symbol *, long, atom *, atom *)
{
    x->showpatcher = !x->showpatcher;
    s_showpatcher = x->showpatcher;
    checkselection(x, 0);
    return VEK_ERR_NONE;
}

t_vek_err cmd_closesidebar(controller *x, symbol *, long, atom *, atom *)
{
    object *root = nullptr;
    if (x->target && object_valid(x->target))
        object_method(x->target, S("rootpatcherview"), &root);
    if (root)
        object_method(root, S("closepatcherdrawer"));
    return VEK_ERR_NONE;
}

t_vek_err cmd_nothing(controller *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }

long settable(t_attreditor *row) { return row && object_attr_usercanset(objectlist_getfirst(row->objects), row->name); }

long en_shown(controller *x, symbol *) { return x->inspector != nullptr; }
long en_always(controller *, symbol *) { return 1; }
long en_removeattr(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && object_attr_instanceattr(objectlist_getfirst(x->inspector->inspectees), row->name);
}
long en_forwardtarget(controller *x, symbol *cmd)
{
    return x->target && object_valid(x->target) && object_commandenabled(x->target, cmd);
}
long en_cut(controller *x, symbol *) { return selected_row(x) && jdataview_iscelltextselected(x->inspector->dv, 0); }
long en_makeselectedattr(controller *x, symbol *) { return selected_row(x) && !x->inspectedpatcher; }
long en_sidebarpatcher(controller *x, symbol *cmd)
{
    jmenu_command_setstate(cmd, x->showpatcher);
    return 1;
}
long en_closesidebar(controller *x, symbol *) { return x->sidebar; }
long en_title(controller *x, symbol *cmd)
{
    jmenu_command_setstate(cmd, x->view && object_method(x->view, S("hasfocus")));
    return 1;
}
long en_row(controller *x, symbol *) { return selected_row(x) != nullptr; }
long en_freeze(controller *x, symbol *cmd)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row) ||
        object_attr_attr_getlong(objectlist_getfirst(row->objects), row->name, S("nofreeze")))
        return 0;
    jmenu_command_setstate(cmd, any_frozen(row));
    return 1;
}
long en_unfreeze(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && any_frozen(row);
}
long en_revert(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && settable(row) && attreditor_changed(row);
}
long en_setfrozen(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row))
        return 0;
    for (object *o : objects_of(row))
        if (object_attr_frozen(o, row->name) && !frozen_comparevalue(o, row->name))
            return 1;
    return 0;
}
long en_setnameddefault(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    if (!row || !settable(row))
        return 0;
    for (object *o : objects_of(row))
        if (interface_defaults_comparevalue(o, row->name) == 0) {
            long ac = 0;
            atom *av = nullptr;
            char mustfree = 0;
            bool has = interface_defaults_attr_getvalueof(o, row->name, &ac, &av, &mustfree) == VEK_ERR_NONE && ac;
            if (mustfree)
                sysmem_freeptr(av);
            if (has)
                return 1;
        }
    return 0;
}
long en_setdefault(controller *x, symbol *)
{
    t_attreditor *row = selected_row(x);
    return row && settable(row) && (row->hasprotodefault || objectlist_anyhasstyle(row->objects));
}
long en_showattrs(controller *x, symbol *cmd)
{
    if (!x->inspector || (x->single && !x->canshowattrs))
        return 0;
    jmenu_command_setstate(cmd, jdataview_colname_getvisible(x->inspector->dv, S("attrname")));
    return 1;
}
long en_showheader(controller *x, symbol *cmd)
{
    if (!x->inspector)
        return 0;
    jmenu_command_setstate(cmd, jdataview_getcolumnheaderheight(x->inspector->dv) != 0);
    return 1;
}
long en_forward(controller *x, symbol *cmd)
{
    t_attreditor *row = selected_row(x);
    return x->target && zgetfn(x->target, S("command_enable")) &&
           object_method(x->target, S("command_enable"), cmd, row ? row->name : S(""));
}

struct Command {
    const char *name;
    method action, enabler;
};

void ctl_free(controller *x)
{
    if (x->single) {
        singles().erase(x->target);
        if (x->target)
            object_detach_byptr(x, x->target);
        x->target = nullptr;
    }
    if (x->sidebar) {
        auto it = sidebars().find(x->holder);
        if (it != sidebars().end() && it->second == x)
            sidebars().erase(it);
    }
    if (x->vekobj)
        object_detach_byptr(x, x->vekobj);
    store_state(x);
    drop_boxes(x);
    if (x->target)
        object_detach_byptr(x, x->target);
    if (x->sidebar && x->view) {
        object *v = x->view;
        object_detach_byptr(x, v);
        x->view = nullptr;
        object_free(v);
    }
    if (x->patcher) {
        _jpatcher *p = x->patcher;
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    if (x->inspectees)
        objectlist_free(x->inspectees);
    if (x->savedwidths)
        object_free(x->savedwidths);
}

void selectrow(controller *x, symbol *name)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!x->inspector)
        return;
    t_attreditor *row = jinspector_getrow(x->inspector, name);
    if (!row)
        return;
    if (!row->inview && x->tab)
        object_method(x->tab, S("int"), (void *)(t_ptr_int)3);
    jdataview_selectrow(x->inspector->dv, row, 1);
}

/* Plain text, as the toolbar's search field hands it over. */
void performsearch(controller *x, const char *text)
{
    if (!x->inspector)
        return;
    jinspector_setfiltertext(x->inspector, gensym(text ? text : ""));
    if (x->single)
        selectcategory(x->inspector, x->category ? x->category : gensym_tr(kAll));
    else
        selectview(x->inspector, x->tabindex);
}

void add_common(vekclass *c)
{
    const std::pair<method, const char *> cant[] = {
        {(method)ctl_notify, "notify"},
        {(method)ctl_getcommontabname, "getcommontabname"},
        {(method)ctl_getcommontabfiltermethod, "getcommontabfiltermethod"},
        {(method)ctl_viewnameforindex, "viewnameforindex"},
        {(method)ctl_matchinspectees, "matchinspectees"},
        {(method)ctl_getfontview, "getfontview"},
        {(method)ctl_updatecommand, "updatecommand"},
        {(method)forcecheckselection, "forcecheckselection"},
        {(method)ctl_patcherview_invis, "patcherview_invis"},
        {(method)performsearch, "performsearch"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addmethod(c, (method)selectrow, "selectrow", ATOM_SYM, 0L);
}

void *single_alloc(object *target);

void make_classes()
{
    if (s_ctl)
        return;
    static const Command kControllerCommands[] = {
        {"addattr", (method)cmd_addattr, (method)en_shown},
        {"freeze", (method)cmd_freeze, (method)en_freeze},
        {"unfreeze", (method)cmd_freeze, (method)en_unfreeze},
        {"showattrs", (method)cmd_showattrs, (method)en_showattrs},
        {"showheader", (method)cmd_showheader, (method)en_showheader},
        {"copy", (method)cmd_copyattribute, (method)en_row},
        {"copyattribute", (method)cmd_copyattribute, (method)en_row},
        {"paste", (method)cmd_paste, (method)en_row},
        {"revert", (method)cmd_revert, (method)en_revert},
        {"setdefault", (method)cmd_tool, (method)en_setdefault},
        {"setnameddefault", (method)cmd_tool, (method)en_setnameddefault},
        {"setfrozen", (method)cmd_tool, (method)en_setfrozen},
        {"removeattr", (method)cmd_removeattr, (method)en_removeattr},
        {"attr_reveal", (method)cmd_reveal, (method)en_shown},
        {"attr_ref", (method)cmd_attrref, (method)en_row},
        {"makeselectedattr", (method)cmd_makeselectedattr, (method)en_makeselectedattr},
        {"sidebarpatcherinspector", (method)cmd_sidebarpatcher, (method)en_sidebarpatcher},
        {"undo", (method)cmd_forwardtarget, (method)en_forwardtarget},
        {"redo", (method)cmd_forwardtarget, (method)en_forwardtarget},
        {"cut", (method)cmd_cut, (method)en_cut},
        {"closesidebar", (method)cmd_closesidebar, (method)en_closesidebar},
        {"sidebarsearchbarenabler", (method)cmd_nothing, (method)en_always},
        {"titleenabler", (method)cmd_nothing, (method)en_title},
    };
    vekclass *c = class_new("inspectorcontroller", nullptr, (method)ctl_free, sizeof(controller), nullptr, ATOM_CANT, 0L);
    for (const Command &cmd : kControllerCommands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, S(cmd.name));
    add_common(c);
    class_register(S("nobox"), c);
    s_ctl = c;

    static const Command kSingleCommands[] = {
        {"showattrs", (method)cmd_showattrs, (method)en_showattrs},
        {"copyattribute", (method)cmd_copyattribute, (method)en_revert},
        {"revert", (method)cmd_revert, (method)en_revert},
        {"setnameddefault", (method)cmd_tool, (method)en_setnameddefault},
        {"setdefault", (method)cmd_tool, (method)en_setdefault},
        {"showprefsfolder", (method)cmd_forward, (method)en_forward},
        {"listpaths", (method)cmd_forward, (method)en_forward},
        {"defaultdefaults", (method)cmd_forward, (method)en_forward},
    };
    c = class_new("singleinspector", (method)single_alloc, (method)ctl_free, sizeof(controller), nullptr, ATOM_CANT, 0L);
    for (const Command &cmd : kSingleCommands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, S(cmd.name));
    add_common(c);
    class_addmethod(c, (method)show_window, "vis", 0L);
    class_register(S("nobox"), c);
    s_single = c;

    s_global = (controller *)object_alloc(s_ctl);
    s_global->tabheight = kTabHeight;
    s_global->showpatcher = s_showpatcher;
    hear_vek(s_global);
}

/* ---- singleinspector ---- */

void *single_alloc(object *target)
{
    if (!target)
        return nullptr;
    auto it = singles().find(target);
    if (it != singles().end()) {
        show_window(it->second);
        return nullptr; /* the caller shows the one there is */
    }
    auto *x = (controller *)object_alloc(s_single);
    if (!x)
        return nullptr;
    x->single = 1;
    x->tabheight = kTabHeight;
    x->target = target;
    object_attach_byptr_register(x, target, S("nobox"));
    double r[4] = {100, 100, 300, 400};
    auto saved = single_rects().find(target);
    if (saved != single_rects().end()) {
        std::copy(saved->second.begin(), saved->second.end(), r);
    } else if (zgetfn(target, S("inspector_rect"))) {
        double w = 0, h = 0;
        object_method(target, S("inspector_rect"), &w, &h);
        r[2] = w ? w : 300;
        r[3] = h ? h : 400;
    }
    symbol *toolbar = zgetfn(target, S("inspector_toolbarid")) ? (symbol *)object_method(target, S("inspector_toolbarid"))
                                                                 : S("\"\"");
    x->patcher = make_patcher(x, r, toolbar);
    object *one = target;
    x->inspector = make_inspector(x, 1, &one, 0, 0);
    if (x->inspector) {
        x->inspector->owner = (object *)x;
        if (zgetfn(target, S("inspector_editor")))
            object_method(target, S("inspector_editor"), x->inspector);
        if (zgetfn(target, S("inspector_clueclass"))) {
            x->inspector->clueclass = (symbol *)object_method(target, S("inspector_clueclass"));
            x->inspector->cluelookupattr = 1;
        }
    }
    make_tab(x);
    if (zgetfn(target, S("inspector_title")))
        jpatcher_set_title(x->patcher, (symbol *)object_method(target, S("inspector_title")));
    singles()[target] = x;
    /* an object with a common tab of its own opens there, any other on "All" */
    if (x->tab && !restore_single_state(x))
        object_method(x->tab, S("int"), (void *)(t_ptr_int)(zgetfn(target, S("inspector_getcommontabname")) ? 1 : 3));
    return x;
}

/* ---- preferences ---- */

t_vek_err rect_get(void *, void *, long *ac, atom **av)
{
    *ac = 4;
    *av = (atom *)sysmem_newptr((long)sizeof(atom) * 4);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, s_rect[i]);
    return VEK_ERR_NONE;
}

t_vek_err rect_set(void *, void *, long ac, atom *av)
{
    for (long i = 0; i < 4 && i < ac; i++)
        s_rect[i] = atom_getfloat(av + i);
    return VEK_ERR_NONE;
}

#define LONG_PREF(var)                                                                                              \
    t_vek_err var##_get(void *, void *, long *ac, atom **av)                                                        \
    {                                                                                                               \
        *ac = 1;                                                                                                    \
        *av = (atom *)sysmem_newptr((long)sizeof(atom));                                                            \
        atom_setlong(*av, s_##var);                                                                                 \
        return VEK_ERR_NONE;                                                                                        \
    }                                                                                                               \
    t_vek_err var##_set(void *, void *, long ac, atom *av)                                                          \
    {                                                                                                               \
        if (ac > 0)                                                                                                 \
            s_##var = (long)atom_getlong(av);                                                                       \
        return VEK_ERR_NONE;                                                                                        \
    }
LONG_PREF(lasttab)
LONG_PREF(showattrs)
LONG_PREF(showheader)

void define_prefs()
{
    static bool defined = false;
    if (defined || !preferences_class())
        return;
    defined = true;
    preferences_define("inspectorwindow_rect", "atom", "Inspector Location", "rect", "Inspector", 0, (method)rect_get,
                       (method)rect_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_tab", "long", "Inspector Tab", nullptr, "Inspector", 0, (method)lasttab_get,
                       (method)lasttab_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_showattrs", "long", "Inspector Show Attribute Names", nullptr, "Inspector", 0,
                       (method)showattrs_get, (method)showattrs_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("inspector_showcolumnheader", "long", "Inspector Show Column Header", nullptr, "Inspector", 0,
                       (method)showheader_get, (method)showheader_set, PREFERENCES_FLAG_INVISIBLE);
}

/* ---- the patcher view's command and the vek messages ---- */

/* The view's "inspector" command: the listed boxes, else the selection. */
t_vek_err view_inspector(object *view, symbol *, long argc, atom *argv, atom *result)
{
    VEK_ASSERT_MAIN_THREAD();
    inspectorcontroller_open(view, argc, argv);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
long view_inspector_enabled(object *view, symbol *) { return object_attr_getobj(view, S("patcher")) != nullptr; }

/* The drawer's "Inspector" tab: the window's own inspector in its drawer. */
void view_opensidebar(object *view, object **shown)
{
    VEK_ASSERT_MAIN_THREAD();
    object *v = inspectorcontroller_opensidebar(view);
    if (shown)
        *shown = v;
}

void open_single(object *target)
{
    if (object *s = singleinspector_new(target))
        show_window((controller *)s);
}

void vek_preferences(object *x) { open_single(x); }

void vek_savesingletonspref(object *x)
{
    object *s = singleinspector_new(x);
    if (s) {
        show_window((controller *)s);
        selectrow((controller *)s, S("savesingletons"));
    }
}

void vek_debugpanel(object *)
{
    object *panel = (object *)S("vekdebug")->thing;
    if (!panel)
        panel = (object *)vekdebug_new();
    if (panel)
        open_single(panel);
}

} // namespace

namespace inspector {
long pref_showheader() { return s_showheader; }
void set_pref_showheader(long on) { s_showheader = on; }
} // namespace inspector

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

void jinspector_initclass(void)
{
    jdataview_initclass();
    tabline_classes();
    jinspector_class();
    make_classes();
    define_prefs();
    recents_init();
}

object *inspectorcontroller_global(void) { return (object *)s_global; }

object *inspectorcontroller_open(object *view, long count, atom *boxes)
{
    jinspector_initclass();
    controller *x = s_global;
    /* boxes given as objects; a menu's item number or nothing means the view's selection */
    std::vector<object *> objects;
    for (long i = 0; i < count; i++)
        if (atom_gettype(boxes + i) == ATOM_OBJ && atom_getobj(boxes + i))
            objects.push_back((object *)atom_getobj(boxes + i));
    if (!objects.empty()) {
        x->inspectedpatcher = nullptr;
        setup(x, view, (long)objects.size(), objects.data());
    } else {
        if (view != x->target)
            setup(x, view, 0, nullptr);
        checkselection(x, 0);
    }
    show_window(x);
    return x->view;
}

object *inspectorcontroller_opensidebar(object *view)
{
    if (!view)
        return nullptr;
    jinspector_initclass();
    object *holder = nullptr;
    object_method(view, S("getholder"), &holder);
    if (!holder)
        holder = view;
    controller *&x = sidebars()[holder];
    if (!x) {
        x = (controller *)object_alloc(s_ctl);
        if (!x) {
            sidebars().erase(holder);
            return nullptr;
        }
        x->sidebar = 1;
        x->holder = holder;
        x->tabheight = kTabHeight;
        x->showpatcher = s_showpatcher;
        hear_vek(x);
    }
    controller *c = x;
    std::vector<object *> boxes = selection_of(view);
    if (view != c->target || !c->patcher)
        setup(c, view, 0, nullptr);
    if (!boxes.empty()) {
        c->inspectedpatcher = nullptr;
        setup(c, view, (long)boxes.size(), boxes.data());
    }
    show_sidebar(c);
    if (boxes.empty())
        checkselection(c, 0);
    return c->view;
}

object *inspectorcontroller_sidebar(object *holder)
{
    auto it = sidebars().find(holder);
    return it == sidebars().end() ? nullptr : (object *)it->second;
}

t_jinspector *inspectorcontroller_getinspector(object *c) { return c ? ((controller *)c)->inspector : nullptr; }
_jpatcher *inspectorcontroller_getpatcher(object *c) { return c ? ((controller *)c)->patcher : nullptr; }

_jbox *inspectorcontroller_getbox(object *c, long which)
{
    auto *x = (controller *)c;
    if (!x)
        return nullptr;
    return which == 0 ? x->tab : which == 1 ? x->line : (_jbox *)x->inspector;
}

object *singleinspector_new(object *target)
{
    jinspector_initclass();
    auto it = singles().find(target);
    if (it != singles().end())
        return (object *)it->second;
    return (object *)object_new(S("nobox"), S("singleinspector"), target);
}

t_jinspector *singleinspector_getinspector(object *s) { return inspectorcontroller_getinspector(s); }
_jpatcher *singleinspector_getpatcher(object *s) { return inspectorcontroller_getpatcher(s); }

void vekinspector_register(void)
{
    class_extend(&patcherview_extensions, "ui/inspector: inspector commands", [](vekclass *c) {
        class_addcommand(c, (method)view_inspector, (method)view_inspector_enabled, nullptr, S("inspector"));
        class_addmethod(c, (method)view_opensidebar, "opensidebarinspector", ATOM_CANT, 0L);
    });
    class_extend(&vek_vek_extensions, "ui/inspector: preferences", [](vekclass *c) {
        class_addmethod(c, (method)vek_preferences, "preferences", 0L);
        class_addmethod(c, (method)vek_savesingletonspref, "savesingletonspref", 0L);
        class_addmethod(c, (method)vek_debugpanel, "debugpanel", 0L);
    });
}

VEK_END_C
