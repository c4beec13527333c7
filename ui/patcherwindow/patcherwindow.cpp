/* The view's messages that reach its frame (see the header). */
#include "ui/patcherwindow/patcherwindow.h"
#include "ui/patcherview/patcherview_extensions.h"
#include "patcher/patcher_extensions.h"
#include "kernel/extensions.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/PatcherTabbedComponent.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/patcherwindow/patcherdrop.h"
#include "ui/patcherwindow/ToolbarControls.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview.h"
#include "ui/fontpanel/fontpanel.h"
#include "kernel/external.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"
#include "ui/windows/jwind.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

PatcherFrameComponent *frame_of(object *view)
{
    if (!view)
        return nullptr;
    juce::Component *frame = nullptr;
    object_method(view, VEK_SYM("getframecomponent"), &frame);
    if (!frame) { /* a view sharing a window reaches the window's frame */
        object *root = (object *)patcherview_get_rootview(view);
        if (root && root != view)
            object_method(root, VEK_SYM("getframecomponent"), &frame);
    }
    return dynamic_cast<PatcherFrameComponent *>(frame);
}

/* The frame of a view that has a window of its own. The canvas starts at
 * the patcher's saved rectangle, which holds the bars above the canvas as
 * the saving view measures it: the canvas takes its place below them, and
 * the window's content is the frame around it. A canvas at (0, 0) has no
 * place of its own: the window keeps the one it was given and grows. */
void *makeframe(object *view)
{
    if (!object_attr_getobj(view, VEK_SYM("drawercontroller")))
        object_attr_setobj(view, VEK_SYM("drawercontroller"), drawercontroller_new(view));
    juce::Component *canvas = nullptr;
    object_method(view, VEK_SYM("patchercomponent"), &canvas);
    juce::Rectangle<int> saved = canvas ? canvas->getBounds() : juce::Rectangle<int>();
    auto *frame = new PatcherFrameComponent(view);
    const int bars = saved.getY() - frame->getBoundsForPatcherComponentBounds(saved).getY();
    const juce::Rectangle<int> placed = frame->getBoundsForPatcherComponentBounds(saved.withTrimmedTop(bars));
    frame->setBounds(placed);
    object *window = nullptr;
    object_method(view, VEK_SYM("getholder"), &window);
    juce::Component *desktop = nullptr;
    if (window)
        object_method(window, VEK_SYM("getcomponent"), &desktop);
    if (auto *w = dynamic_cast<VekTopLevelWindow *>(desktop)) {
        juce::Rectangle<int> content = placed;
        if (saved.getPosition().isOrigin())
            content.setPosition(w->getContentComponentBoundsForBounds(w->getBounds()).getPosition());
        w->setBounds(w->getBoundsForContentComponentBounds(content.toDouble()));
    }
    return (juce::Component *)frame;
}

void freeframe(object *view, juce::Component *frame)
{
    delete dynamic_cast<PatcherFrameComponent *>(frame);
    if (object *dc = (object *)object_attr_getobj(view, VEK_SYM("drawercontroller"))) {
        object_attr_setobj(view, VEK_SYM("drawercontroller"), nullptr);
        object_free(dc);
    }
}

void obtrusiveerror(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->updateObtrusiveErrors();
}

/* The view's "toolbarvisible" or "toolbarid" changed: the mode (animated)
 * and the items follow. */
void toolbarsettings(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view)) {
        f->setToolbarMode(object_attr_getchar(view, VEK_SYM("toolbarvisible")) ? 2 : 0, true);
        f->refreshToolbars();
    }
}

void refreshtoolbars(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->refreshToolbars();
}

void invalidatetoolbar(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->updateToolbars();
}

/* A click on the command's toolbar item, as the user's. */
void toolbarclick(object *view, symbol *cmd)
{
    if (PatcherFrameComponent *f = frame_of(view))
        if (auto *item = dynamic_cast<juce::Button *>(f->getToolbarItemForCommand(cmd)))
            if (item->isEnabled())
                item->triggerClick();
}

/* Zero without a frame or an item; position gets the item's toolbar. */
void item_screenbounds(object *view, symbol *cmd, _rect *r, long *position)
{
    if (!r)
        return;
    *r = {0, 0, 0, 0};
    PatcherFrameComponent *f = frame_of(view);
    int where = 0;
    juce::Component *item = f ? f->getToolbarItemForCommand(cmd, &where) : nullptr;
    if (!item)
        return;
    const juce::Rectangle<int> b = item->getScreenBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    if (position)
        *position = where;
}

void item_canvasbounds(object *view, symbol *cmd, _rect *r, long *position)
{
    item_screenbounds(view, cmd, r, position);
    PatcherComponent *canvas = nullptr;
    object_method(view, VEK_SYM("patchercomponent"), &canvas);
    if (!r || !canvas || (r->width == 0 && r->height == 0))
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    canvas->screenToCanvas((int)r->x, (int)r->y, left, top);
    canvas->screenToCanvas((int)(r->x + r->width), (int)(r->y + r->height), right, bottom);
    *r = {left, top, right - left, bottom - top};
}

void screenboundsandbar(object *v, symbol *c, _rect *r, long *p) { item_screenbounds(v, c, r, p); }
void screenbounds(object *v, symbol *c, _rect *r) { item_screenbounds(v, c, r, nullptr); }
void canvasboundsandbar(object *v, symbol *c, _rect *r, long *p) { item_canvasbounds(v, c, r, p); }
void canvasbounds(object *v, symbol *c, _rect *r) { item_canvasbounds(v, c, r, nullptr); }

/* The patcher's mask of the toolbars unpinned now (bottom 8, top 2, left 1,
 * right 4), written before saving and when the view goes. */
void update_unpinned(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    object *p = (object *)object_attr_getobj(view, VEK_SYM("patcher"));
    if (!f || !p)
        return;
    static const int bits[] = {8, 2, 1, 4};
    long mask = 0;
    for (int i = 0; i < 4; ++i)
        if (PatcherToolbarComponent *t = f->getToolbar(i))
            if (t->hasItems() && !t->isPinned())
                mask |= bits[i];
    object_attr_setchar(p, VEK_SYM("toolbars_unpinned_last_save"), (char)mask);
}

void hide(object *view)
{
    object_method(view, VEK_SYM("activate"), (void *)0);
    patcherview_set_visible(view, 0);
}

/* The tool view into the drawer: a view shown there before, other than
 * this one, is deactivated and hidden; the new one shares the window. */
void opendrawerwithpatcherview(object *view, object *toolview)
{
    PatcherFrameComponent *f = frame_of(view);
    object *dc = (object *)object_attr_getobj(view, VEK_SYM("drawercontroller"));
    if (!f)
        return;
    object *active = dc ? (object *)object_attr_getobj(dc, VEK_SYM("activeview")) : nullptr;
    object *target = toolview ? toolview : active;
    if (!target)
        return; /* the drawer's own tabs choose what a drawer without a view shows */
    if (active && active != target && object_valid(active) && patcherview_get_visible(active))
        hide(active);
    object *window = nullptr;
    object_method(view, VEK_SYM("getholder"), &window);
    juce::Component *c = nullptr;
    object_method(target, VEK_SYM("getcomponent"), &c);
    if (!c)
        return;
    patcherview_set_visible(target, 1);
    if (dc)
        object_attr_setobj(dc, VEK_SYM("activeview"), target);
    f->openDrawer(c);
    object_notify(view, VEK_SYM("attr_modified"), nullptr);
    object_notify(target, VEK_SYM("indrawer"), object_attr_getobj(view, VEK_SYM("patcher")));
}

/* The drawer's view, when it shows, is deactivated and hidden. */
void deactivatedrawerview(object *view, object *)
{
    object *dc = (object *)object_attr_getobj(view, VEK_SYM("drawercontroller"));
    object *active = dc ? (object *)object_attr_getobj(dc, VEK_SYM("activeview")) : nullptr;
    if (active && object_valid(active) && patcherview_get_visible(active))
        hide(active);
}

/* Closes the drawer; the window's own view is active again. */
void closepatcherdrawer(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    if (!f)
        return;
    object *current = nullptr;
    object_method(view, VEK_SYM("currenttabpatcherview"), &current);
    f->closeDrawer();
    object *dc = (object *)object_attr_getobj(view, VEK_SYM("drawercontroller"));
    object *active = dc ? (object *)object_attr_getobj(dc, VEK_SYM("activeview")) : nullptr;
    if (active && active != current && object_valid(active))
        hide(active);
    if (current)
        object_method(current, VEK_SYM("activate"), (void *)1);
    object_notify(view, VEK_SYM("attr_modified"), nullptr);
}

/* The open drawer's width, else 0. */
void getdrawerwidth(object *view, long *width)
{
    if (!width)
        return;
    PatcherFrameComponent *f = frame_of(view);
    *width = f && f->isDrawerOpen() ? f->getDrawerWidth() : 0;
}

void updatetabs(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->updateTabs();
}

/* With tabs in the frame, the current tab's view or null; else unchanged. */
void currenttabview(object *view, object **out)
{
    PatcherFrameComponent *f = frame_of(view);
    if (PatcherTabbedComponent *tabs = f ? f->getTabHolder() : nullptr)
        *out = tabs->getCurrentTabView();
}

/* The height of the bars above the canvas, as the frame lays them out. */
long topbarsheight(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    juce::Component *content = f ? f->getContentComponent() : nullptr;
    return content ? content->getY() : 0;
}

void addclickscreen(object *view, object *owner, long top, long left, long bottom, long right)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->addClickScreen(owner, juce::BorderSize<int>((int)top, (int)left, (int)bottom, (int)right));
}

void removeclickscreen(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->removeClickScreen();
}

/* The active view's patcher began or ended an edit. */
void frametransaction(object *view)
{
    if (PatcherFrameComponent *f = frame_of(view))
        f->updateToolbarTimers();
}

/* Types into the frame's search field, when one of its toolbars has it. */
void setsearchbartext(object *view, const char *text)
{
    PatcherFrameComponent *f = frame_of(view);
    for (int i = 0; f && i < 4; ++i)
        if (PatcherToolbarComponent *t = f->getToolbar(i))
            if (PatcherToolbarItemComponent *item = t->findItem(VEK_SYM("sidebarsearchbar")))
                if (object *o = item->getControlObject(); o && object_classname(o) == VEK_SYM("toolbarsearchbar")) {
                    object_method(o, VEK_SYM("setsearchtext"), text);
                    return;
                }
}

/* The sidebar commands: the drawer opens on the tool, or closes when it
 * is open on that tool already. */
object *drawer_of(object *view) { return (object *)object_attr_getobj(view, VEK_SYM("drawercontroller")); }

bool open_on(object *view, const char *tab)
{
    PatcherFrameComponent *f = frame_of(view);
    object *dc = drawer_of(view);
    return f && dc && f->isDrawerOpen() && object_attr_getsym(dc, VEK_SYM("activeviewname")) == gensym_tr(tab);
}

t_vek_err sidebar_command(object *view, symbol *cmd, long, atom *, atom *result)
{
    object *dc = drawer_of(view);
    const char *tab = cmd == VEK_SYM("showmappings")        ? "Mappings"
                      : cmd == VEK_SYM("showsidebarsearch") ? "Search"
                                                             : "Vek";
    if (result)
        atom_setlong(result, 1);
    if (!dc)
        return VEK_ERR_NONE;
    if (open_on(view, tab)) {
        if (PatcherFrameComponent *f = frame_of(view))
            f->closeDrawer();
    } else if (cmd == VEK_SYM("showmappings")) {
        drawercontroller_mappings(dc);
    } else if (cmd == VEK_SYM("showsidebarsearch")) {
        drawercontroller_search(dc);
    } else {
        drawercontroller_clicked(dc, gensym_tr(tab));
    }
    return VEK_ERR_NONE;
}

long sidebar_enabled(object *view, symbol *) { return frame_of(view) != nullptr; }

/* "lessonbrowser": the drawer opens on the lessons sidebar. */
void lessonbrowser(object *view)
{
    if (object *dc = drawer_of(view))
        drawercontroller_lessons(dc);
}
/* The entries of the context menu of a box that holds the patcher: asked
 * with item 0, the entries (at most two) and their count; asked with an
 * entry's number, its action. */
void contextmenu(_jpatcher *x, long *item, symbol **entries)
{
    if (!item || !jpatcher_get_box(x))
        return;
    const bool original = object_attr_getchar(x, VEK_SYM("abstraction")) &&
                          !object_attr_getchar(x, VEK_SYM("editedabstraction"));
    _jbox *box = (_jbox *)jpatcher_get_box(x);
    const bool shown = object_attr_getchar(box, VEK_SYM("viewvisibility")) != 0;
    symbol *name = jpatcher_get_name(x);
    std::string n = name ? name->name : "";
    while (n.size() >= 2 && n.front() == '[') /* the name without its brackets */
        n = n.substr(1, n.size() - 2);
    if (*item == 0) {
        if (!entries)
            return;
        char text[512];
        if (original) {
            std::snprintf(text, sizeof text, "Open Original \"%s\"", n.c_str());
            entries[0] = gensym(text);
            *item = 1;
        } else if (shown) {
            std::snprintf(text, sizeof text, "New View of %s", n.c_str());
            entries[0] = gensym(text);
            *item = 1;
        }
        return;
    }
    if (original && *item == 1) {
        jpatcher_openoriginal(x);
    } else if (shown && *item == 1) {
        atom a;
        atom_setobj(&a, x);
        if (object *view = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 1, &a))
            object_method(view, VEK_SYM("vis"));
    }
}

void add_to_patcher(vekclass *c)
{
    jpatcher_register_drag(c);
    class_addmethod(c, (method)contextmenu, "contextmenu", ATOM_CANT, 0);
}

/* "showfontpanel": the font panel, aimed at the view's selected boxes. */
t_vek_err showfonts(object *view, symbol *, long, atom *, atom *result)
{
    fontpanel_clientwindow_show(view);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

long showfonts_enabled(object *, symbol *) { return 1; }

void add_to_view(vekclass *c)
{
    patcherfind_add_to_view(c);
    class_addcommand(c, (method)showfonts, (method)showfonts_enabled, nullptr, gensym("showfontpanel"));
    for (const char *cmd : {"openvekwindowsidebar", "showmappings", "showsidebarsearch"})
        class_addcommand(c, (method)sidebar_command, (method)sidebar_enabled, nullptr, gensym(cmd));
    const std::pair<const char *, method> added[] = {
        {"makeframe", (method)makeframe},
        {"freeframe", (method)freeframe},
        {"frame_obtrusiveerror", (method)obtrusiveerror},
        {"frame_toolbarsettings", (method)toolbarsettings},
        {"frame_transaction", (method)frametransaction},
        {"opendrawerwithpatcherview", (method)opendrawerwithpatcherview},
        {"deactivatedrawerview", (method)deactivatedrawerview},
        {"closepatcherdrawer", (method)closepatcherdrawer},
        {"getdrawerwidth", (method)getdrawerwidth},
        {"frame_topbarsheight", (method)topbarsheight},
        {"frame_updatetabs", (method)updatetabs},
        {"frame_currenttabview", (method)currenttabview},
        {"addclickscreen", (method)addclickscreen},
        {"removeclickscreen", (method)removeclickscreen},
        {"setsearchbartext", (method)setsearchbartext},
        {"lessonbrowser", (method)lessonbrowser},
    };
    for (const auto &m : added)
        class_addmethod(c, m.second, m.first, ATOM_CANT, 0);
    /* the toolbar services the view answers for itself without a frame */
    const std::pair<const char *, method> replaced[] = {
        {"refreshtoolbars", (method)refreshtoolbars},
        {"invalidatetoolbar", (method)invalidatetoolbar},
        {"toolbarclick", (method)toolbarclick},
        {"gettoolbaritemscreenboundsandbar", (method)screenboundsandbar},
        {"gettoolbaritemscreenbounds", (method)screenbounds},
        {"gettoolbaritemcanvasboundsandbar", (method)canvasboundsandbar},
        {"gettoolbaritemcanvasbounds", (method)canvasbounds},
        {"update_jpatcher_toolbars_unpinned_last_save_attr", (method)update_unpinned},
    };
    for (const auto &m : replaced)
        class_replacemethod(c, m.second, m.first, ATOM_CANT, 0);
}

} // namespace

VEK_BEGIN_C

void *jpatcher_windowalreadyopen(const char *name, short path)
{
    if (!name)
        return nullptr;
    for (long i = 0, n = jwind_getcount(); i < n; ++i) {
        t_jwind *w = jwind_getat(i);
        object *assoc = w ? (object *)object_attr_getobj(w, VEK_SYM("assoc")) : nullptr;
        auto *p = assoc && object_valid(assoc) ? (_jpatcher *)patcherview_get_patcher(assoc) : nullptr;
        if (!p || !jpatcher_is_patcher(p) || jpatcher_get_box(p))
            continue; /* no patcher, or one inside a box */
        symbol *file = jpatcher_get_filename(p);
        if (!file || std::strcmp(file->name, name) != 0)
            continue;
        if (path == 0 || object_attr_getlong(p, VEK_SYM("vol")) == path)
            return p;
    }
    return nullptr;
}

VEK_END_C

void vekpatcherwindow_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&patcherview_extensions, "ui/patcherwindow: add_to_view", add_to_view);
    class_extend(&jpatcher_extensions, "ui/patcherwindow: add_to_patcher", add_to_patcher);
    class_extend(&vek_vek_extensions, "ui/patcherwindow: drawer and toolbar classes", [](vekclass *) {
        drawercontroller_initclass();
        toolbaritems_initclasses();
    });
}
