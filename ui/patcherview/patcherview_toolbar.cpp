/* What a view does for the menus and the toolbars of its window: the one
 * deferred command update per pass, which commands a toolbar shows, where
 * a toolbar item is, badges and progress bars over toolbar icons, the
 * bottom toolbar's progress bar, the remembered unpinned toolbars and the
 * toolbar's search field.
 *
 * The toolbars live in the view's frame (or its root view's); a view
 * without a frame answers zero rectangles and leaves everything else
 * alone, so a headless view or a window without toolbars costs nothing.
 * Which commands show follows the interface file's command groups, then
 * the patcher's own lists of commands the user added and removed. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherToolbarProgressBar.h"
#include "ui/patcherview/patcherview_internal.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/sysmenu.h"
#include "environment/packages/packages.h"
#include "graphics/fillsource_juce.h"
#include "graphics/jgraphics_juce.h"

#include <cstring>
#include <string>

namespace {

/* ---- the frame and its toolbars ---- */

juce::Component *frame_of(t_patcherview *x)
{
    if (x->v_frame)
        return x->v_frame;
    t_patcherview *root = patcherview_rootview(x);
    return root ? root->v_frame : nullptr;
}

template <typename T> T *find_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *found = dynamic_cast<T *>(c))
        return found;
    for (juce::Component *child : c->getChildren())
        if (T *found = find_in<T>(child))
            return found;
    return nullptr;
}

PatcherToolbarProgressBar *progressbar_of(t_patcherview *x) { return find_in<PatcherToolbarProgressBar>(frame_of(x)); }

/* The toolbar item that shows the command. Frames hold no toolbar items
 * yet (a window's content is its canvas), so there is none to find. */
juce::Component *toolbar_item(t_patcherview *x, symbol *cmd)
{
    (void)x, (void)cmd;
    return nullptr;
}

/* ---- which commands a toolbar shows ---- */

bool in_group(const char *group, symbol *cmd) { return jcommandgroup_contains(gensym(group), cmd) != 0; }

bool attr_on(object *o, const char *name) { return object_attr_getlong(o, gensym(name)) != 0; }

struct patcher_kind {
    bool readonly, oru, zepo;
};

patcher_kind kind_of(_jpatcher *p)
{
    const bool readonly = attr_on((object *)p, "abstraction") && !attr_on((object *)p, "editedabstraction");
    return {readonly, jpatcher_is_oru_patcher(p) != 0, jpatcher_is_zepo_patcher(p) != 0};
}

bool hidden_by_group(const patcher_kind &k, symbol *cmd)
{
    bool hidden = in_group("patchereditor_hidden", cmd);
    bool readonlyhidden = k.readonly && in_group("readonlypatcher_hidden", cmd);
    hidden = hidden || readonlyhidden || (k.oru && in_group("orueditor_hidden", cmd)) ||
             (k.zepo && in_group("zepopatcher_hidden", cmd));
    return hidden && !(k.readonly && in_group("readonlypatcher", cmd));
}

/* A command hidden by group may still belong to the patcher's host. */
bool excluded_by_default(_jpatcher *p, const patcher_kind &k, symbol *cmd)
{
    if (jpatcher_is_in_tarn(p) && in_group("tarneditor", cmd))
        return false;
    if (k.oru) {
        symbol *ns = object_attr_getsym(p, VEK_SYM("classnamespace"));
        if (in_group(("orueditor_" + std::string(ns ? ns->name : "")).c_str(), cmd))
            return false;
    }
    return !(k.zepo && in_group("zepopatcher", cmd));
}

long toolbarcommandvisible(t_patcherview *x, symbol *cmd, long customised)
{
    if (x->v_owner && zgetfn(x->v_owner, VEK_SYM("toolbarcommandvisible")))
        return (long)(t_ptr_int)object_method(x->v_owner, VEK_SYM("toolbarcommandvisible"), cmd,
                                              (void *)(t_ptr_int)customised);
    _jpatcher *p = x->v_patcher;
    if (!p || !cmd)
        return 0;
    const patcher_kind k = kind_of(p);
    const bool inproject = object_attr_getobj(p, VEK_SYM("project")) != nullptr;
    bool excluded = false;
    if (!hidden_by_group(k, cmd) || (inproject && in_group("projecteditor", cmd))) {
        if (!customised)
            return 1;
    } else {
        excluded = excluded_by_default(p, k, cmd);
        if (!customised)
            return !excluded;
    }
    if (!k.oru && !k.zepo && !excluded && in_group("default_excluded", cmd))
        excluded = true;
    return excluded ? jpatcher_toolbarcommand_added(p, cmd) != 0 : !jpatcher_toolbarcommand_removed(p, cmd);
}

/* ---- toolbar item bounds ---- */

/* Zero without a frame or an item; position gets the item's toolbar's
 * number when asked (0 bottom, 1 top, 2 left, 3 right). */
void item_screenbounds(t_patcherview *x, symbol *cmd, _rect *r, long *position)
{
    if (!r)
        return;
    *r = {0, 0, 0, 0};
    juce::Component *item = toolbar_item(x, cmd);
    if (!item)
        return;
    const juce::Rectangle<int> b = item->getScreenBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    if (position)
        *position = 0;
}

void item_canvasbounds(t_patcherview *x, symbol *cmd, _rect *r, long *position)
{
    item_screenbounds(x, cmd, r, position);
    if (!r || !x->v_component || (r->width == 0 && r->height == 0))
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    x->v_component->screenToCanvas((int)r->x, (int)r->y, left, top);
    x->v_component->screenToCanvas((int)(r->x + r->width), (int)(r->y + r->height), right, bottom);
    *r = {left, top, right - left, bottom - top};
}

void gettoolbaritemscreenboundsandbar(t_patcherview *x, symbol *cmd, _rect *r, long *position)
{
    item_screenbounds(x, cmd, r, position);
}
void gettoolbaritemscreenbounds(t_patcherview *x, symbol *cmd, _rect *r) { item_screenbounds(x, cmd, r, nullptr); }
void gettoolbaritemcanvasboundsandbar(t_patcherview *x, symbol *cmd, _rect *r, long *position)
{
    item_canvasbounds(x, cmd, r, position);
}
void gettoolbaritemcanvasbounds(t_patcherview *x, symbol *cmd, _rect *r) { item_canvasbounds(x, cmd, r, nullptr); }

/* ---- badges and progress bars over icons ---- */

_jrgba named_colour(symbol *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(name, c);
    _jrgba out;
    jrgba_from_juce_color(&out, c);
    return out;
}

void fill_colour(t_jgraphics *g, juce::Colour c, double alpha)
{
    _jrgba rgba;
    jrgba_from_juce_color(&rgba, c);
    rgba.alpha = alpha;
    jgraphics_set_source_jrgba(g, &rgba);
}

/* A filled circle at the icon's top right, outlined in the toolbar's colour. */
void draw_badge(t_jgraphics *g, double w, double h, symbol *colour)
{
    const double d = 0.33 * w;
    const _jrgba fill = named_colour(colour, juce::Colours::red);
    const _jrgba outline = named_colour(VEK_SYM("toolbar_background_active"), juce::Colours::white);
    jgraphics_ellipse(g, 0.6 * w, 0.1 * h, d, d);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_jrgba(g, &outline);
    jgraphics_set_line_width(g, 1.0);
    jgraphics_stroke(g);
}

/* What the owner or the vek object answers for a percentage, -1 without. */
long ask_percent(object *o, const char *message)
{
    if (!o || !object_valid(o) || !zgetfn(o, gensym(message)))
        return -1;
    return (long)(t_ptr_int)object_method(o, gensym(message));
}

object *vek_object()
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    return vek && object_valid(vek) ? vek : nullptr;
}

/* The plug-in scan's tooltip stands in for the command's own while it runs. */
void scan_tooltip(symbol *cmd, bool running)
{
    static symbol *s_remembered = nullptr;
    static bool s_replaced = false;
    _jcommand *command = jcommand_lookup(cmd);
    if (!command)
        return;
    if (running) {
        if (!s_replaced)
            s_remembered = command->cluename, s_replaced = true;
        if (object *vek = vek_object())
            if (auto *tip = (const char *)object_method(vek, VEK_SYM("vstscan_gettooltip")))
                command->cluename = gensym(tip);
    } else if (s_replaced) {
        command->cluename = s_remembered;
        s_remembered = nullptr, s_replaced = false;
    }
}

/* The console button's badge: errors, then warnings, then other notices. */
symbol *console_badge(t_patcherview *x)
{
    if (!x->v_consolenotice)
        return nullptr;
    /* the console shows in a sidebar tab; a window without a sidebar has
     * no tab to point at */
    if (!zgetfn(x, VEK_SYM("sidebartab_enable")) ||
        !object_method(x, VEK_SYM("sidebartab_enable"), gensym(str_tr("Vek")), nullptr))
        return nullptr;
    return x->v_consoleerror     ? VEK_SYM("toolbar_badge")
           : x->v_consolewarning ? VEK_SYM("vekwindow_warningtext")
                                 : VEK_SYM("toolbar_enabled_off");
}

long paintovericon(t_patcherview *x, symbol *cmd, long enabled, long, t_jgraphics *g, long w, long h)
{
    if (!enabled || !cmd || !g)
        return 0;
    const char *name = cmd->name;
    long percent = -1;
    if (!std::strcmp(name, "openvekwindowsidebar")) {
        if (symbol *badge = console_badge(x))
            draw_badge(g, w, h, badge);
    } else if (!std::strcmp(name, "packagemanager")) {
        if (packages_hasupdates())
            draw_badge(g, w, h, VEK_SYM("toolbar_enabled_on"));
    } else if (!std::strcmp(name, "zeporemotebuild")) {
        percent = ask_percent(x->v_owner, "getremotetargetpercent");
    } else if (!std::strcmp(name, "zepostatus")) {
        percent = ask_percent(x->v_owner, "getstatuspercent");
    } else if (!std::strcmp(name, "browser_plugin")) {
        percent = ask_percent(vek_object(), "vstscan_getprogress");
        const bool running = percent >= 0 && percent <= 98;
        scan_tooltip(cmd, running);
        if (!running)
            percent = -1;
    }
    if (percent >= 0)
        patcherview_drawprogress(x, cmd, g, w, h, percent, nullptr);
    return 0;
}

/* ---- the bottom toolbar's progress bar ---- */

void setprogress(t_patcherview *x, double value)
{
    if (PatcherToolbarProgressBar *bar = progressbar_of(x))
        bar->setProgress(value);
}

void setprogresscolor(t_patcherview *x, symbol *name)
{
    if (PatcherToolbarProgressBar *bar = progressbar_of(x))
        bar->setColourName(name);
}

/* ---- toolbars of the frame ---- */

/* The toolbars of the view's own frame: its juce::Toolbar children. */
template <typename F> void each_toolbar(juce::Component *frame, F f)
{
    if (!frame)
        return;
    for (juce::Component *child : frame->getChildren())
        if (auto *toolbar = dynamic_cast<juce::Toolbar *>(child))
            f(*toolbar);
}

void updatevisibletoolbarcommands(t_patcherview *x)
{
    each_toolbar(x->v_frame, [](juce::Toolbar &t) { t.updateAllItemPositions(false); });
}

/* Rebuilding items, their factories' updates and the pinned flags belong
 * to the patcher toolbars of a window frame; frames have none yet, so
 * these leave everything as it is. */
void invalidatetoolbar(t_patcherview *) {}
void refreshtoolbars(t_patcherview *) {}
void update_toolbars_unpinned(t_patcherview *) {}

/* Sent to the view as a transaction ends (an undo or redo too). */
void commandupdate(t_patcherview *x)
{
    if (x->v_component)
        x->v_component->followScalingToolAfterReplay();
    patcherview_schedulecommandupdate(x);
}
void does_nothing(t_patcherview *) {}

const patcherview_message kMessages[] = {
    {"commandupdate", (method)commandupdate},
    {"toolbarcommandvisible", (method)toolbarcommandvisible},
    {"updatevisibletoolbarcommands", (method)updatevisibletoolbarcommands},
    {"invalidatetoolbar", (method)invalidatetoolbar},
    {"refreshtoolbars", (method)refreshtoolbars},
    {"gettoolbaritemscreenboundsandbar", (method)gettoolbaritemscreenboundsandbar},
    {"gettoolbaritemscreenbounds", (method)gettoolbaritemscreenbounds},
    {"gettoolbaritemcanvasboundsandbar", (method)gettoolbaritemcanvasboundsandbar},
    {"gettoolbaritemcanvasbounds", (method)gettoolbaritemcanvasbounds},
    {"toolbarclick", (method)does_nothing},
    {"atbclick", (method)does_nothing},
    {"paintovericon", (method)paintovericon},
    {"setprogresscolor", (method)setprogresscolor},
    {"update_jpatcher_toolbars_unpinned_last_save_attr", (method)update_toolbars_unpinned},
};

} // namespace

void patcherview_toolbar_messages(vekclass *c)
{
    patcherview_addmessages(c, kMessages);
    class_addmethod(c, (method)setprogress, "setprogress", ATOM_FLOAT, 0); /* a double: typed */
}

VEK_BEGIN_C

void patcherview_docommandupdate(void *view)
{
    /* the toolbars of the view's frame follow their commands */
    if (view && zgetfn(view, VEK_SYM("makeframe")))
        object_method(view, VEK_SYM("invalidatetoolbar"));
    sysmenu_update();
}

void patcherview_drawprogress(void *, symbol *, t_jgraphics *g, double w, double h, long percent, symbol *colorname)
{
    if (!g)
        return;
    juce::Colour bar = juce::Colour(0xFF00FFFFu), background = juce::Colour(0xFF87CEEBu);
    if (colorname && *colorname->name && jcolor_getjucecolor(colorname, bar))
        background = bar.brighter(0.4f);
    const double x = 0.1 * w, y = 0.725 * h, width = 0.8 * w;
    jgraphics_rectangle_rounded(g, x, y, width, 4, 4, 4);
    fill_colour(g, background, 0.8);
    jgraphics_fill(g);
    jgraphics_rectangle_rounded(g, x, y, width * (double)percent / 100.0, 4, 4, 4);
    fill_colour(g, bar, 0.9);
    jgraphics_fill(g);
}

long patcherview_setsearchbartext(void *view, const char *text)
{
    /* the search field is an item of the frame's toolbars */
    if (view && text && zgetfn((object *)view, VEK_SYM("setsearchbartext")))
        object_method(view, VEK_SYM("setsearchbartext"), text);
    return 0;
}

VEK_END_C
