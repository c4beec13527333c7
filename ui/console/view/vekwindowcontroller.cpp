/* The console window controller (see vekwindowcontroller.h). Commands are
 * class commands with an enabler each; the stand-alone controller keeps
 * its switches in the preferences. */
#include "ui/console/view/vekwindowcontroller.h"
#include "ui/windows/jwind.h"

#include "environment/preferences.h"
#include "kernel/files/atomicfile.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/menus/jmenu.h"
#include "ui/fontpanel/fontpanel.h"
#include "ui/console/reveal.h"
#include "ui/console/view/EventViewerComponent.h"
#include "ui/console/view/searchrow.h"

#include <cstdio>

// The one stand-alone console, or null while there is none. Being equal to this pointer is what
// makes a controller store its switches in the preferences and its font in the globals below. It
// is cleared on the patcher's free, in vekwindowcontroller_shutdown and in ctl_free.
vekwindowcontroller *s_vekwindowcontroller_standalone;

namespace {

const unsigned int kTextType = 0x54455854; /* 'TEXT' */
vekclass *s_class;
// Null until vekwindowcontroller_initclass gives it a name; make_patcher reads through it, so the
// class has to be set up first.
symbol *s_fontname;
double s_fontsize = 12;
// x, y, width and height, used for new windows and for the layout while no view gives its own
// size.
double s_saverect[4] = {730, 100, 575, 480};
bool s_rectsaved; /* s_saverect came from the preferences */
bool s_rectmoved; /* the user moved or sized the window since it was placed */

/* The window's place as it now stands, once the user moved or sized it. */
void remember_place(vekwindowcontroller *controller, const juce::Rectangle<int> &r)
{
    // A rectangle narrower or lower than 100 is ignored, so 575 by 40 leaves the saved place
    // alone; rect_set keeps the same lower limit.
    if (r.getWidth() < 100 || r.getHeight() < 100)
        return;
    s_saverect[0] = r.getX(), s_saverect[1] = r.getY();
    s_saverect[2] = r.getWidth(), s_saverect[3] = r.getHeight();
    s_rectmoved = true;
    // Restarted on every call, so a drag leads to one save half a second after its last move.
    if (controller->saveclock)
        clock_fdelay(controller->saveclock, 500);
}
// Values of two preferences, reached through the addresses given in define_prefs; ctl_alloc copies
// them into a new stand-alone controller.
char s_showonlyerrors, s_showtimestamps;

} // namespace

/* The stand-alone frame used while no patcher view class is registered. */
class ConsoleWindow : public juce::DocumentWindow {
public:
    ConsoleWindow(vekwindowcontroller *c, EventViewerComponent *list)
        : juce::DocumentWindow(str_tr("Vek Console"), juce::Colours::white, juce::DocumentWindow::allButtons),
          controller(c)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        // The window owns the list from here on and deletes it when close_window deletes the
        // window.
        setContentOwned(list, false);
        // Setting the bounds can call moved and resized, which must not count as the user's doing:
        // remembering is still false here, and placed turns it on once the window has its place.
        setBounds((int)s_saverect[0], (int)s_saverect[1], (int)s_saverect[2], (int)s_saverect[3]);
    }
    /* From now on moves and sizes are the user's. */
    void placed() { remembering = true; }
    void closeButtonPressed() override
    {
        vekwindowcontroller *c = controller;
        // Freeing the patcher makes ctl_notify delete this very window, so it waits until the
        // button's callback has returned. By then the controller may be gone, which the comparison
        // finds out before c is used.
        juce::MessageManager::callAsync([c] {
            if (c == s_vekwindowcontroller_standalone && c->patcher)
                object_free(c->patcher);
        });
    }
    void moved() override { remember(); }
    void resized() override
    {
        juce::DocumentWindow::resized();
        remember();
    }

private:
    void remember()
    {
        if (remembering)
            remember_place(controller, getBounds());
    }
    vekwindowcontroller *controller;
    bool remembering = false;
};

/* Follows the stand-alone view's window: a resize lays the window out, and
 * the view's rectangle becomes the saved one (stored half a second later). */
class VekWindowControllerComponentListener : public juce::ComponentListener {
public:
    VekWindowControllerComponentListener(vekwindowcontroller *c, juce::Component *w) : controller(c), window(w)
    {
        w->addComponentListener(this);
    }
    ~VekWindowControllerComponentListener() override
    {
        if (window)
            window->removeComponentListener(this);
    }
    void componentMovedOrResized(juce::Component &, bool, bool resized) override;
    void componentBeingDeleted(juce::Component &c) override
    {
        c.removeComponentListener(this);
        window = nullptr;
    }

private:
    vekwindowcontroller *controller;
    juce::Component::SafePointer<juce::Component> window;
};

void VekWindowControllerComponentListener::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    if (resized)
        vekwindowcontroller_resized(controller);
    // The saved place is the view's own rect, not the component's bounds, and is rounded to whole
    // numbers: 100.6 becomes 101. Once forget_view has run there is no rect to read.
    double r[4];
    if (!controller->patcherview || object_attr_getdouble_array(controller->patcherview, VEK_SYM("rect"), 4, r) != 4)
        return;
    remember_place(controller, juce::Rectangle<double>(r[0], r[1], r[2], r[3]).toNearestInt());
}

namespace {

// Null without a list box and also while the box has not made a list, so callers test the result.
EventViewerComponent *list_of(vekwindowcontroller *x) { return x->listbox ? x->listbox->component : nullptr; }

int selected_count(vekwindowcontroller *x)
{
    EventViewerComponent *c = list_of(x);
    return c ? c->getList().getSelectedRows().size() : 0;
}

/* ---- commands ---- */

long enabled_always(vekwindowcontroller *, symbol *) { return 1; }
/* Always enabled, with a check mark showing the switch. */
long checked(symbol *cmd, char on)
{
    jmenu_command_setstate(cmd, on);
    return 1;
}
long enabled_showonlyerrors(vekwindowcontroller *x, symbol *cmd) { return checked(cmd, x->showonlyerrors); }
long enabled_showtimestamps(vekwindowcontroller *x, symbol *cmd) { return checked(cmd, x->showtimestamps); }
long enabled_now(vekwindowcontroller *x, symbol *cmd) { return checked(cmd, x->now); }
long enabled_selection(vekwindowcontroller *x, symbol *) { return selected_count(x) > 0; }
// Needs exactly one selected row, and that row must have a live referent.
long enabled_reveal(vekwindowcontroller *x, symbol *)
{
    if (selected_count(x) != 1)
        return 0;
    std::vector<Postrow *> rows = vekviewerbox_makeselectedarray(x->listbox);
    return !rows.empty() && postrow_referent(rows[0]);
}

t_vek_err cmd_copy(vekwindowcontroller *x, symbol *, long, atom *, atom *result)
{
    if (x->listbox)
        vekviewerbox_copyfromrows(x->listbox, vekviewerbox_makeselectedarray(x->listbox));
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}

t_vek_err cmd_clr(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    if (x->listbox)
        vekwindow_delete(x->listbox->console, vekviewerbox_makeselectedarray(x->listbox));
    return VEK_ERR_NONE;
}

// Copies first, because the second step deletes the rows from the console.
t_vek_err cmd_cut(vekwindowcontroller *x, symbol *s, long ac, atom *av, atom *result)
{
    cmd_copy(x, s, ac, av, result);
    return cmd_clr(x, s, ac, av, result);
}

t_vek_err cmd_selectall(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    if (EventViewerComponent *c = list_of(x)) {
        int rows = c->getNumRows();
        if (rows > 0)
            c->getList().selectRangeOfRows(0, rows - 1, true);
    }
    return VEK_ERR_NONE;
}

// Sidebar consoles keep their switches to themselves; only the stand-alone one writes them to the
// preferences.
void store_option(vekwindowcontroller *x, const char *name, char value)
{
    if (x == s_vekwindowcontroller_standalone)
        preferences_setchar(name, value);
}

t_vek_err cmd_showonlyerrors(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    x->showonlyerrors = !x->showonlyerrors;
    if (x->listbox) {
        // The box rebuilds its model but not its lists, so the refresh has to follow. The flag
        // travels as a pointer-sized value because object_method passes untyped arguments.
        object_method(x->listbox, VEK_SYM("showonlyerrors"), (void *)(t_ptr_int)x->showonlyerrors);
        vekviewerbox_refresh(x->listbox);
    }
    store_option(x, "vekwindow_showonlyerrors", x->showonlyerrors);
    return VEK_ERR_NONE;
}

t_vek_err cmd_showtimestamps(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    x->showtimestamps = !x->showtimestamps;
    if (x->listbox) {
        x->listbox->model->setShowTimes(x->showtimestamps);
        vekviewerbox_refresh(x->listbox);
        // The times change every row, while the refresh asks for a repaint of the last one alone.
        if (EventViewerComponent *c = list_of(x))
            c->repaint();
    }
    store_option(x, "vekwindow_showtime", x->showtimestamps);
    return VEK_ERR_NONE;
}

t_vek_err cmd_now(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    x->now = !x->now;
    // Turned on, it jumps to the end at once; after that the box reads the now attribute whenever
    // new rows arrive.
    if (x->now && x->listbox)
        object_method(x->listbox, VEK_SYM("scrolltoend"));
    return VEK_ERR_NONE;
}

t_vek_err cmd_reveal(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    if (x->listbox)
        vekviewerbox_reveal(x->listbox);
    return VEK_ERR_NONE;
}

/* The command target of the active window's view and that view's root view. */
object *active_target(object **root)
{
    // Each step may come up empty: no kernel object, no active window, no command target. Then
    // both the target and the root are null, which cmd_dialog sees as equal and enabled_dialog
    // tests for separately.
    object *vek = (object *)VEK_SYM("vek")->thing;
    object *window = vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
    object *target = window ? (object *)object_attr_getobj(window, VEK_SYM("commandtarget")) : nullptr;
    *root = nullptr;
    if (target && zgetfn(target, VEK_SYM("rootpatcherview")))
        object_method(target, VEK_SYM("rootpatcherview"), root);
    return target;
}

object *first_referent(vekwindowcontroller *x)
{
    std::vector<Postrow *> rows = x->listbox ? vekviewerbox_makeselectedarray(x->listbox) : std::vector<Postrow *>();
    return rows.empty() ? nullptr : postrow_referent(rows[0]);
}

/* The inspector of the first selected row's object: from the stand-alone
 * console through object_inspect, else in the active view's root view. */
t_vek_err cmd_dialog(vekwindowcontroller *x, symbol *, long, atom *, atom *result)
{
    object *root = nullptr, *target = active_target(&root);
    object *referent = first_referent(x);
    long answer = 0;
    // Equal when the active window's command target is its own root view, and also when both are
    // null; the object is then inspected directly.
    if (referent && target == root) {
        void *one = referent;
        object_inspect(1, &one);
    } else if (referent && root) {
        // The root view's inspector takes the object's box, found under #B. If there is no box the
        // argument count is 0, so the message goes out without an argument.
        void *box = nullptr;
        object_obex_lookup(referent, VEK_SYM("#B"), &box);
        atom a;
        atom_setobj(&a, box);
        object_method_typed(root, VEK_SYM("inspector"), box ? 1 : 0, &a, nullptr);
    } else if (root && target != root) {
        object_method_typed(root, VEK_SYM("inspector"), 0, nullptr, nullptr);
    } else {
        answer = -1;
    }
    if (result)
        atom_setlong(result, answer);
    return VEK_ERR_NONE;
}

long enabled_dialog(vekwindowcontroller *x, symbol *cmd)
{
    object *root = nullptr, *target = active_target(&root);
    if (!target)
        return 0;
    // In the root view itself one row with a live object must be selected. Elsewhere the command
    // stays enabled without a selection, since cmd_dialog can then open the root view's inspector
    // with no argument.
    return target == root ? enabled_reveal(x, cmd) : 1;
}

t_vek_err cmd_vekclearall(vekwindowcontroller *, symbol *, long, atom *, atom *)
{
    if (s_vekwindow_instance)
        vekwindow_clear(s_vekwindow_instance);
    return VEK_ERR_NONE;
}

/* "save" or "saveas" to the window of the patcher's first view. */
t_vek_err to_window(vekwindowcontroller *x, const char *message, atom *result)
{
    void *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    // The window may come back through this pointer or as the return value; the pointer wins when
    // both are set.
    void *window = nullptr;
    if (view && zgetfn(view, VEK_SYM("getwind"))) {
        void *answer = object_method(view, VEK_SYM("getwind"), &window);
        window = window ? window : answer;
    }
    if (window && zgetfn(window, gensym(message)))
        object_method(window, gensym(message));
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
t_vek_err cmd_windsave(vekwindowcontroller *x, symbol *, long, atom *, atom *r) { return to_window(x, "save", r); }
t_vek_err cmd_windsaveas(vekwindowcontroller *x, symbol *, long, atom *, atom *r) { return to_window(x, "saveas", r); }

/* The current tab's patcher of the window that holds a sidebar console. */
object *current_tab_patcher(vekwindowcontroller *x)
{
    // rootpatcherview is filled in when the view is placed in a drawer; until then the answer is
    // null.
    object *root = x->rootpatcherview;
    object *view = nullptr;
    if (root && zgetfn(root, VEK_SYM("currenttabpatcherview")))
        object_method(root, VEK_SYM("currenttabpatcherview"), &view);
    return view ? (object *)patcherview_get_patcher(view) : nullptr;
}

t_vek_err cmd_currentpatcheronly(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    // The switch flips even when no patcher is found; vekwindowcontroller_updateactivepatcher then
    // applies it once a tab becomes active.
    x->currentpatcheronly = !x->currentpatcheronly;
    object *patcher = current_tab_patcher(x);
    if (x->listbox && patcher) {
        x->listbox->model->filter.single = x->currentpatcheronly ? patcher : nullptr;
        vekviewerbox_rebuild(x->listbox);
    }
    return VEK_ERR_NONE;
}
long enabled_currentpatcheronly(vekwindowcontroller *x, symbol *cmd) { return checked(cmd, x->currentpatcheronly); }

t_vek_err cmd_addsearchrow(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    vekwindowcontroller_insertsearchrow(x, nullptr);
    return VEK_ERR_NONE;
}

/* Closes the drawer of the active window (of the sidebar's own window when
 * no window is active). */
t_vek_err cmd_closesidebar(vekwindowcontroller *x, symbol *, long, atom *, atom *)
{
    object *root = nullptr;
    active_target(&root);
    if (!root)
        root = x->rootpatcherview;
    if (root)
        object_method(root, VEK_SYM("closepatcherdrawer"));
    return VEK_ERR_NONE;
}

// Some commands are listed for their enabler's answer and have no action of their own, but the
// table still needs a function for them.
t_vek_err cmd_nothing(vekwindowcontroller *, symbol *, long, atom *, atom *) { return VEK_ERR_NONE; }

long enabled_title(vekwindowcontroller *x, symbol *cmd)
{
    return checked(cmd, x->patcherview && object_method(x->patcherview, VEK_SYM("hasfocus")));
}

// Both functions are stored as untyped method pointers, so nothing checks their signatures: an
// action takes the controller, the command, the argument count, the arguments and a result atom;
// an enabler takes the controller and the command.
struct Command {
    const char *name;
    method action;
    method enabler;
};
const Command kCommands[] = {
    {"cut", (method)cmd_cut, (method)enabled_selection},
    {"copy", (method)cmd_copy, (method)enabled_selection},
    {"clr", (method)cmd_clr, (method)enabled_selection},
    {"selectall", (method)cmd_selectall, (method)enabled_always},
    {"showonlyerrors", (method)cmd_showonlyerrors, (method)enabled_showonlyerrors},
    {"showtimestamps", (method)cmd_showtimestamps, (method)enabled_showtimestamps},
    {"now", (method)cmd_now, (method)enabled_now},
    {"reveal", (method)cmd_reveal, (method)enabled_reveal},
    {"dialog", (method)cmd_dialog, (method)enabled_dialog},
    {"vekclearall", (method)cmd_vekclearall, (method)enabled_always},
    {"windsave", (method)cmd_windsave, (method)enabled_always},
    {"windsaveas", (method)cmd_windsaveas, (method)enabled_always},
    {"sidebarpatchervekwindow", (method)cmd_currentpatcheronly, (method)enabled_currentpatcheronly},
    {"addsearchrow", (method)cmd_addsearchrow, (method)enabled_always},
    {"closesidebar", (method)cmd_closesidebar, (method)enabled_always},
    {"sidebarsearchbarenabler", (method)cmd_nothing, (method)enabled_always},
    {"titleenabler", (method)cmd_nothing, (method)enabled_title},
};

/* ---- messages ---- */

long ctl_updatecommand(vekwindowcontroller *x, symbol *cmd, long *enabled)
{
    // The state is the return value, which object_commandenabled supplies; this flag is set to 1
    // for whatever command is asked about.
    if (enabled)
        *enabled = 1;
    return object_commandenabled(x, cmd);
}

long ctl_saveto(vekwindowcontroller *x, const char *filename, short path)
{
    return vekwindowcontroller_saveto(x, filename, path);
}

long ctl_caninspect(vekwindowcontroller *) { return 1; }

/* As the window's Save As asks: a list it frees, and its length. */
long ctl_gettypelist(vekwindowcontroller *, short *count, t_fourcc **types)
{
    if (!count || !types)
        return -1;
    *types = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    if (!*types)
        return -1;
    **types = kTextType;
    *count = 1;
    return 0;
}
void ctl_getdefext(vekwindowcontroller *, char *ext) { std::strcpy(ext, ".txt"); }
void ctl_getdeftype(vekwindowcontroller *, unsigned int *type) { *type = kTextType; }

// Sent by the list box when its selection changes, so that the view asks the enablers again.
void ctl_refreshcommands(vekwindowcontroller *x)
{
    if (void *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr)
        if (zgetfn(view, VEK_SYM("commandupdate")))
            object_method(view, VEK_SYM("commandupdate"));
}

void ctl_performsearch(vekwindowcontroller *x, const char *text)
{
    if (!x->listbox)
        return;
    x->listbox->model->setTextFilter(juce::String::fromUTF8(text ? text : ""));
    vekviewerbox_refresh(x->listbox);
}

/* The font panel's choice: the global font for the stand-alone console,
 * and the list's font. */
void ctl_fontinfochanged(vekwindowcontroller *x)
{
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    fontpanel_clientwindow_getfontinfo(x, &name, &size, &face);
    // Sets the globals directly, without the font notification that fontname_set and fontsize_set
    // send, so the lists of sidebar consoles keep their font.
    if (x == s_vekwindowcontroller_standalone) {
        if (name && name != VEK_SYM(""))
            s_fontname = name;
        if (size > 0)
            s_fontsize = size;
    }
    if (x->listbox)
        vekviewerbox_setfont(x->listbox, name && name != VEK_SYM("") ? name : nullptr, size);
}

// Deleting the window also deletes the list it owns. Both pointers are cleared, so ctl_free can
// call this again after ctl_notify or the shutdown has done so.
void close_window(vekwindowcontroller *x)
{
    delete x->window;
    x->window = nullptr;
    delete x->listener;
    x->listener = nullptr;
}

void forget_view(vekwindowcontroller *x)
{
    // The listener goes first, as it reads the view's rect on each move. The view itself is not
    // freed, just no longer followed.
    delete x->listener;
    x->listener = nullptr;
    if (x->patcherview)
        object_detach_byptr(x, x->patcherview);
    x->patcherview = nullptr;
}

/* The desktop window of the view's window object. */
juce::Component *view_window(vekwindowcontroller *x)
{
    // Goes from the view to its window object and from there to the juce component; either step
    // can yield null.
    object *wind = nullptr;
    if (x->patcherview)
        object_method(x->patcherview, VEK_SYM("getholder"), &wind);
    juce::Component *c = nullptr;
    if (wind && zgetfn(wind, VEK_SYM("getcomponent")))
        object_method(wind, VEK_SYM("getcomponent"), &c);
    return c;
}

void ctl_searchchanged(vekwindowcontroller *x, searchrow *) { vekwindowcontroller_searchchanged(x); }
void ctl_insertsearchrow(vekwindowcontroller *x, searchrow *after) { vekwindowcontroller_insertsearchrow(x, after); }
long ctl_deletesearchrow(vekwindowcontroller *x, searchrow *row) { return vekwindowcontroller_deletesearchrow(x, row); }

void delete_searchrows(vekwindowcontroller *x)
{
    if (!x->searchrows)
        return;
    for (searchrow *row : *x->searchrows)
        searchrow_delete(row);
    x->searchrows->clear();
}

// Lets go of all that could still call in: listener, view, root view and kernel object. The
// patcher is not freed here: ctl_notify queues this after the patcher's end, and the shutdown
// frees the patcher just before.
void ctl_free(vekwindowcontroller *x)
{
    delete_searchrows(x);
    delete x->searchrows;
    x->searchrows = nullptr;
    close_window(x);
    forget_view(x);
    if (x->rootpatcherview && x->rootattached)
        object_detach_byptr(x, x->rootpatcherview);
    if (object *vek = (object *)VEK_SYM("vek")->thing; vek && x->hearsvek)
        object_detach_byptr(x, vek);
    if (x->saveclock)
        object_free(x->saveclock);
    if (x == s_vekwindowcontroller_standalone)
        s_vekwindowcontroller_standalone = nullptr;
}

void free_task(vekwindowcontroller *x, symbol *, long, atom *) { object_free(x); }

/* The root view of the window whose drawer shows the console, heard for its tab changes. */
void follow_root(vekwindowcontroller *x, object *root)
{
    if (root == x->rootpatcherview)
        return;
    if (x->rootpatcherview && x->rootattached)
        object_detach_byptr(x, x->rootpatcherview);
    x->rootpatcherview = root;
    // Records whether the attachment succeeded, so that a failed one is never detached later.
    x->rootattached = root && object_attach_byptr(x, root) == VEK_ERR_NONE;
}

/* The preference that opens the console at start-up. */
void set_startup(char on)
{
    if (object *vek = (object *)VEK_SYM("vek")->thing; vek && object_attr_get(vek, VEK_SYM("vekatstartup")))
        object_attr_setchar(vek, VEK_SYM("vekatstartup"), on);
}

// Decides by sender: the console's own view, the kernel object, the root view of the drawer's
// window, and last the patcher. Each of the first three branches returns, so its messages do not
// reach the next. Senders are checked for null because the stored pointers may be null too.
void ctl_notify(vekwindowcontroller *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->patcherview) {
        if (msg == VEK_SYM("free")) {
            forget_view(x);
        } else if (msg == VEK_SYM("attr_modified") && data &&
                   (symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("rect")) {
            vekwindowcontroller_resized(x);
        } else if (msg == VEK_SYM("indrawer")) {
            /* placed in a patcher window's drawer: that window's patcher and root view */
            x->rootpatcher = (object *)data;
            object *root = nullptr;
            if (x->rootpatcher)
                root = (object *)jpatcher_get_firstview((_jpatcher *)x->rootpatcher);
            // The patcher's first view is asked for its root view, and the answer overwrites root
            // itself.
            if (root)
                object_method(root, VEK_SYM("rootpatcherview"), &root);
            follow_root(x, root);
            vekwindowcontroller_resized(x);
        }
        return;
    }
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (sender && sender == vek && x->hearsvek) {
        /* the stand-alone console brought forward: its output has been seen */
        if (msg == VEK_SYM("free")) {
            // A kernel object that is going away needs no detaching, and ctl_free looks at this
            // flag before it tries.
            x->hearsvek = 0;
        } else if (msg == VEK_SYM("attr_modified") && data &&
                   (symbol *)object_method(data, VEK_SYM("getname")) == VEK_SYM("activewindow")) {
            object *window = (object *)object_attr_getobj(vek, VEK_SYM("activewindow"));
            if (window && x->patcherview && object_attr_getobj(window, VEK_SYM("assoc")) == x->patcherview &&
                s_vekwindow_instance)
                object_notify(s_vekwindow_instance, VEK_SYM("vekwindow_updated"), nullptr);
        }
        return;
    }
    if (sender && sender == x->rootpatcherview) {
        if (msg == VEK_SYM("free")) {
            object_detach_byptr(x, x->rootpatcherview);
            x->rootpatcherview = nullptr;
        } else if (msg == VEK_SYM("activetabviewchanged")) {
            object *tab = (object *)data;
            // When the message names no tab, the root view is asked for its current one.
            if (!tab)
                object_method(x->rootpatcherview, VEK_SYM("currenttabpatcherview"), &tab);
            vekwindowcontroller_updateactivepatcher(x, tab ? (object *)patcherview_get_patcher(tab) : nullptr);
        }
        return;
    }
    // The patcher's end takes the whole console with it: search rows, window and list box are let
    // go in this order, and the controller follows later.
    if (msg == VEK_SYM("free") && sender == x->patcher) {
        if (x == s_vekwindowcontroller_standalone) {
            /* a console the user closes stays closed at the next start */
            s_vekwindowcontroller_standalone = nullptr;
            // Patchers also close while the program quits, and that must leave the start-up
            // preference alone.
            if (vek && !object_attr_getchar(vek, VEK_SYM("quitting")))
                set_startup(0);
        }
        for (searchrow *row : *x->searchrows)
            object_free(row); /* its boxes go with the patcher */
        x->searchrows->clear();
        close_window(x);
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        // The list box lived in the patcher, so the pointer would dangle.
        x->listbox = nullptr;
        // The controller is still running its own notify method, so it is freed from the queue and
        // not here.
        defer_low(x, (method)free_task, nullptr, 0, nullptr);
    }
}

// Answers one box, that of the first selected row's object, and fails when there is none. The
// array is allocated only once a box is known, so a failed lookup leaves argc and argv as they
// were.
t_vek_err get_selectedboxes(vekwindowcontroller *x, void *, long *argc, atom **argv)
{
    std::vector<Postrow *> rows = x->listbox ? vekviewerbox_makeselectedarray(x->listbox) : std::vector<Postrow *>();
    object *referent = rows.empty() ? nullptr : postrow_referent(rows[0]);
    void *box = nullptr;
    if (!referent || object_obex_lookup(vekwindow_getpostreference(referent), VEK_SYM("#B"), &box) != VEK_ERR_NONE ||
        !box)
        return VEK_ERR_GENERIC;
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setobj(*argv, box);
    return VEK_ERR_NONE;
}

void save_task(vekwindowcontroller *, symbol *, long, atom *) { preferences_savenow(); }
// The clock that remember_place starts ends here; the write is passed to the low-priority queue
// instead of being done in the clock's callback.
void saveclock_tick(vekwindowcontroller *x) { defer_low(x, (method)save_task, nullptr, 0, nullptr); }

/* ---- preferences ---- */

/* The stand-alone view's rectangle while its window exists, else the saved
 * one; nothing (so nothing is saved) while the place is still the default
 * one, neither read from the preferences nor chosen by the user. */
t_vek_err rect_get(void *, void *, long *argc, atom **argv)
{
    if (!s_rectsaved && !s_rectmoved) {
        *argc = 0;
        return VEK_ERR_NONE;
    }
    char alloc;
    if (atom_alloc_array(4, argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // Starts from the saved values so that they stand when no view exists. The read may leave r
    // half filled if it does not give four numbers, hence the copy after it.
    double r[4] = {s_saverect[0], s_saverect[1], s_saverect[2], s_saverect[3]};
    vekwindowcontroller *x = s_vekwindowcontroller_standalone;
    if (x && x->patcherview && object_attr_getdouble_array(x->patcherview, VEK_SYM("rect"), 4, r) != 4)
        std::copy(s_saverect, s_saverect + 4, r);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, r[i]);
    return VEK_ERR_NONE;
}
t_vek_err rect_set(void *, void *, long argc, atom *argv)
{
    // Checked before anything is written, so a short list leaves the place as it was.
    if (argc < 4)
        return VEK_ERR_GENERIC;
    for (int i = 0; i < 4; i++)
        s_saverect[i] = atom_getfloat(argv + i);
    // A stored size of 575 by 20 becomes 575 by 100.
    s_saverect[2] = std::max(100.0, s_saverect[2]);
    s_saverect[3] = std::max(100.0, s_saverect[3]);
    s_rectsaved = true;
    return VEK_ERR_NONE;
}
// Sent as an untyped pointer: a change here needs the same change in box_notify's own fontdata.
struct fontdata {
    symbol *name;
    double size;
};
t_vek_err fontname_get(void *, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setsym(*argv, s_fontname);
    return VEK_ERR_NONE;
}
t_vek_err fontname_set(void *, void *, long argc, atom *argv)
{
    symbol *name = argc ? atom_getsym(argv) : nullptr;
    if (!name || name == VEK_SYM(""))
        return VEK_ERR_GENERIC;
    s_fontname = name;
    // The -1 tells the boxes to keep their size. f lives on the stack, so listeners have to take
    // what they need during the call.
    fontdata f = {name, -1};
    if (s_vekwindow_instance)
        object_notify(s_vekwindow_instance, VEK_SYM("font"), &f);
    return VEK_ERR_NONE;
}
t_vek_err fontsize_get(void *, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The preference is declared long, so a fraction is dropped: 12.5 is given as 12.
    atom_setlong(*argv, (t_atom_long)s_fontsize);
    return VEK_ERR_NONE;
}
t_vek_err fontsize_set(void *, void *, long argc, atom *argv)
{
    double size = argc ? atom_getfloat(argv) : 0;
    if (size <= 0)
        return VEK_ERR_GENERIC;
    s_fontsize = size;
    fontdata f = {nullptr, size};
    if (s_vekwindow_instance)
        object_notify(s_vekwindow_instance, VEK_SYM("font"), &f);
    return VEK_ERR_NONE;
}

// Can be called again until the preferences class exists: defined is set only after that test, and
// vekwindowcontroller_initclass calls this on every run.
void define_prefs()
{
    static bool defined = false;
    if (defined || !preferences_class())
        return;
    defined = true;
    preferences_define("vekwindow_rect", "atom", "Vek Console Location", "rect", "Console", 0, (method)rect_get,
                       (method)rect_set, PREFERENCES_FLAG_INVISIBLE);
    preferences_define("vekwindow_fontname", "symbol", "Vek Console Font Name", "font", "Console", 0,
                       (method)fontname_get, (method)fontname_set, 0);
    preferences_define("vekwindow_fontsize", "long", "Vek Console Font Size", nullptr, "Console", 0,
                       (method)fontsize_get, (method)fontsize_set, 0);
    preferences_defineoption("vekwindow_showtime", "Vek Console Show Message Time", "Console", &s_showtimestamps,
                             nullptr, PREFERENCES_FLAG_INVISIBLE);
    preferences_defineoption("vekwindow_showonlyerrors", "Vek Console Show Only Errors", "Console",
                             &s_showonlyerrors, nullptr, PREFERENCES_FLAG_INVISIBLE);
}

/* ---- the window's patcher ---- */

void make_patcher(vekwindowcontroller *x)
{
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher)
        return;
    const char *title = x->sidebar ? "vek console" : str_tr("Vek Console");
    object_attr_setsym(x->patcher, VEK_SYM("title"), gensym(title));
    const _rect defrect = {s_saverect[0], s_saverect[1], s_saverect[2], s_saverect[3]};
    jpatcher_set_defrect(x->patcher, &defrect);
    const double bg[4] = {0.999, 0.999, 0.999, 1};
    object_attr_setdouble_array(x->patcher, VEK_SYM("bgcolor"), 4, bg);
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("enablevscroll"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    /* no document: its layout and rows are never changes to save */
    object_attr_setchar(x->patcher, VEK_SYM("cansave"), 0);
    object_attr_setsym(x->patcher, VEK_SYM("toolbarid"),
                       x->sidebar ? VEK_SYM("sidebarvekwindow") : VEK_SYM("standalonevekwindow"));
    // Must be the varname given to the box below.
    object_attr_setsym(x->patcher, VEK_SYM("defaultfocusbox"), VEK_SYM("thevekviewer"));
    // The box is made from one line of text. The quotes keep a font name with spaces in one piece,
    // and globalvekwindow 1 binds the box to the shared console. The size is the saved one until
    // vekwindowcontroller_resized lays the box out.
    _jbox *box = newobject_sprintf(x->patcher,
                                   "@vekclass vekviewerbox @patching_rect 0. 0. %.1f %.1f @fontname \"%s\" @fontsize "
                                   "%.1f @globalvekwindow 1 @showcontextmenu 1 @varname thevekviewer",
                                   s_saverect[2], s_saverect[3], s_fontname->name, s_fontsize);
    x->listbox = box ? (vekviewerbox *)box : nullptr;
    if (x->listbox) {
        // The box is created without a controller and tests for one until this line, so the
        // switches are handed over by hand afterwards.
        x->listbox->controller = (object *)x;
        object_method(x->listbox, VEK_SYM("showonlyerrors"), (void *)(t_ptr_int)x->showonlyerrors);
        x->listbox->model->setShowTimes(x->showtimestamps);
    }
    fontpanel_clientwindow_setfontinfo(x, s_fontname, 0, s_fontsize);
    // Brings the patcher's free message to ctl_notify, on which the clean-up of a closed console
    // depends.
    object_attach_byptr_register(x, x->patcher, VEK_SYM("nobox"));
}

void *ctl_alloc(long sidebar)
{
    vekwindowcontroller *x = (vekwindowcontroller *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->sidebar = (char)sidebar;
    // A sidebar starts with both switches off; only the stand-alone console takes them from the
    // preferences. Either kind starts out following new output.
    x->showonlyerrors = sidebar ? 0 : s_showonlyerrors;
    x->showtimestamps = sidebar ? 0 : s_showtimestamps;
    x->now = 1;
    // Exists from here until ctl_free, which is why the search row functions use it without a
    // test.
    x->searchrows = new std::vector<searchrow *>();
    x->saveclock = clock_new(x, (method)saveclock_tick);
    make_patcher(x);
    return x;
}

/* A window opened at the default place goes beside the patcher in front
 * where the display has room, and is moved (and shrunk where it is larger)
 * into the work area of the display it opens on; a place from the
 * preferences stands as it was saved. */
void keep_default_place_on_screen(juce::Component *window)
{
    if (s_rectsaved || !window)
        return;
    // Filled with the window's rectangle and rewritten by the call, of which only the new position
    // is used. After the user has moved the window, the remembered place is kept and just fitted
    // below.
    _rect beside = {(double)window->getX(), (double)window->getY(), (double)window->getWidth(),
                    (double)window->getHeight()};
    if (!s_rectmoved && jwind_placebesidefrontpatcher(&beside))
        window->setTopLeftPosition((int)beside.x, (int)beside.y);
    const juce::Rectangle<int> bounds = window->getBounds();
    const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds);
    if (!display || display->userArea.isEmpty())
        return;
    // In a work area of 1440 by 900 at 0, 0, a window 575 wide at x 1000 would end at 1575, so it
    // is moved to x 865. A window that already fits is not touched.
    const juce::Rectangle<int> fitted = bounds.constrainedWithin(display->userArea);
    if (fitted != bounds)
        window->setBounds(fitted);
}

/* A view of the patcher in a window of its own, when the patcher view
 * class can hold the list's component. */
bool show_in_view(vekwindowcontroller *x)
{
    // The view class is tested before a view is made, so a false answer here leaves nothing to
    // undo and show can fall back to its own frame.
    vekclass *views = class_findbyname(VEK_SYM("nobox"), VEK_SYM("patcherview"));
    if (!x->patcher || !views || !class_getmethod_object(views, VEK_SYM("setcontainedcomponent")))
        return false;
    x->patcherview = (object *)jpatcher_makeview(x->patcher, nullptr);
    if (!x->patcherview)
        return false;
    object_attr_setobj(x->patcherview, VEK_SYM("owner"), x);
    object_attr_setchar(x->patcherview, VEK_SYM("listwindow"), 0);
    object_attach_byptr_register(x, x->patcherview, VEK_SYM("nobox"));
    object_method(x->patcher, VEK_SYM("vis"));
    if (juce::Component *window = view_window(x)) {
        keep_default_place_on_screen(window); /* before listening: this move is not the user's */
        x->listener = new VekWindowControllerComponentListener(x, window);
    }
    vekwindowcontroller_resized(x);
    return true;
}

/* A view of the patcher when the patcher view class can hold the list's
 * component; otherwise the list in a desktop window of its own. */
void show(vekwindowcontroller *x)
{
    if (x->window) {
        x->window->setVisible(true);
        x->window->toFront(true);
        return;
    }
    if (x->patcherview) {
        object_method(x->patcher, VEK_SYM("vis"));
        return;
    }
    if (show_in_view(x))
        return;
    // Without juce's message manager there can be no desktop window, so the controller stays
    // without one.
    if (!x->listbox || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    // Makes the box's list directly, since no view will ask for one through box_newpatcherview.
    ConsoleWindow *window = new ConsoleWindow(x, vekviewerbox_makecomponent(x->listbox));
    x->window = window;
    // The order keeps this move from being taken for the user's: the window is fitted first, then
    // placed turns on the remembering.
    keep_default_place_on_screen(window);
    window->placed();
    x->window->setVisible(true);
    if (x->listbox->model->shownRows().size())
        object_method(x->listbox, VEK_SYM("scrolltoend"));
}

} // namespace

void vekwindowcontroller_initclass()
{
    if (s_class) {
        define_prefs(); /* the class may have come before the kernel object */
        return;
    }
    s_fontname = gensym("Arial");
    vekclass *c = class_new("vekwindowcontroller", (method)ctl_alloc, (method)ctl_free, sizeof(vekwindowcontroller),
                            nullptr, ATOM_LONG, 0L);
    for (const Command &cmd : kCommands)
        class_addcommand(c, cmd.action, cmd.enabler, nullptr, gensym(cmd.name));
    const std::pair<method, const char *> cant[] = {
        {(method)ctl_updatecommand, "updatecommand"}, {(method)ctl_saveto, "saveto"},
        {(method)ctl_caninspect, "caninspect"},       {(method)ctl_gettypelist, "gettypelist"},
        {(method)ctl_getdefext, "getdefext"},         {(method)ctl_getdeftype, "getdeftype"},
        {(method)ctl_refreshcommands, "refreshcommands"}, {(method)ctl_performsearch, "performsearch"},
        {(method)ctl_notify, "notify"},           {(method)ctl_fontinfochanged, "fontinfochanged"},
        {(method)ctl_searchchanged, "searchchanged"}, {(method)ctl_insertsearchrow, "insertsearchrow"},
        {(method)ctl_deletesearchrow, "deletesearchrow"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0L);
    class_addattr(c, attribute_new("selectedboxes", VEK_SYM("object"), 0x2, (method)get_selectedboxes, nullptr));
    const std::pair<const char *, size_t> objs[] = {{"patcher", offsetof(vekwindowcontroller, patcher)},
                                                    {"patcherview", offsetof(vekwindowcontroller, patcherview)},
                                                    {"rootpatcher", offsetof(vekwindowcontroller, rootpatcher)},
                                                    {"rootpatcherview", offsetof(vekwindowcontroller, rootpatcherview)}};
    for (const auto &o : objs)
        class_addattr(c, attr_offset_new(o.first, VEK_SYM("object"), 0, nullptr, nullptr, (long)o.second));
    // The list box reads this attribute by name, in follows, to decide whether new rows scroll it.
    class_addattr(c, attr_offset_new("now", VEK_SYM("char"), 0, nullptr, nullptr, (long)offsetof(vekwindowcontroller, now)));
    class_addattr(c, attr_offset_new("showtimestamps", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(vekwindowcontroller, showtimestamps)));
    fontpanel_clientwindow_initclass(c);
    searchrow_initclass();
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
    define_prefs();
    quittask_install((method)vekwindowcontroller_shutdown, nullptr);
}

vekwindowcontroller *vekwindowcontroller_new(long sidebar)
{
    return (vekwindowcontroller *)object_new(VEK_SYM("nobox"), VEK_SYM("vekwindowcontroller"), (void *)(t_ptr_int)sidebar);
}

void *vekwindowcontroller_showstandalone()
{
    vekwindow_initclass();
    if (!s_vekwindowcontroller_standalone) {
        s_vekwindowcontroller_standalone = vekwindowcontroller_new(0);
        if (!s_vekwindowcontroller_standalone)
            return nullptr;
        // Hearing the kernel object tells ctl_notify when the console's window becomes the active
        // one; hearsvek records that there is an attachment to undo.
        if (object *vek = (object *)VEK_SYM("vek")->thing)
            s_vekwindowcontroller_standalone->hearsvek = object_attach_byptr(s_vekwindowcontroller_standalone, vek) ==
                                                         VEK_ERR_NONE;
    }
    show(s_vekwindowcontroller_standalone);
    // Opening the console makes it open at the next start too; ctl_notify takes that back when the
    // user closes it.
    set_startup(1);
    return list_of(s_vekwindowcontroller_standalone);
}

// Makes a sidebar console and its view but shows nothing: whoever receives the view places it. The
// root view is learned later, from the indrawer message, and the controller is freed when its
// patcher goes.
object *vekwindowcontroller_drawer()
{
    vekwindowcontroller *c = vekwindowcontroller_new(1);
    if (!c || !c->patcher)
        return nullptr;
    atom args[2];
    atom_setobj(args, c->patcher);
    atom_setsym(args + 1, gensym(""));
    object *v = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), 2, args);
    if (!v)
        return nullptr;
    c->patcherview = v;
    object_attr_setobj(v, VEK_SYM("owner"), c);
    object_attach_byptr_register(c, v, VEK_SYM("nobox"));
    return v;
}

_jpatcher *vekwindowcontroller_getstandalonepatcher()
{
    return s_vekwindowcontroller_standalone ? s_vekwindowcontroller_standalone->patcher : nullptr;
}

juce::Component *vekwindowcontroller_getwindow(vekwindowcontroller *x)
{
    if (!x)
        return nullptr;
    return x->window ? x->window : view_window(x);
}

void vekwindowcontroller_shutdown()
{
    if (vekwindowcontroller *x = s_vekwindowcontroller_standalone) {
        // Cleared first, so that what follows cannot pass for a console the user closed, which
        // would switch off opening at start-up.
        s_vekwindowcontroller_standalone = nullptr;
        close_window(x);
        if (x->patcher) {
            // Detached first, or the patcher's free message would make ctl_notify queue free_task
            // for a controller that is freed right below.
            object_detach_byptr(x, x->patcher);
            object_free(x->patcher);
            x->patcher = nullptr;
        }
        object_free(x);
    }
}

void vekwindowcontroller_filter_helper(vekwindowcontroller *x, long criterion, object *obj)
{
    if (!x || !x->searchrows)
        return;
    // The new filter replaces the search rows there were; it does not add to them.
    delete_searchrows(x);
    searchrow *row = vekwindowcontroller_insertsearchrow(x, nullptr);
    if (!row)
        return;
    // The inserting call has already searched with the row's starting values, so after the real
    // ones are set the row is updated and the search run again.
    row->criterion = criterion;
    atom_setobj(&row->value, obj);
    searchrow_update(row);
    vekwindowcontroller_searchchanged(x);
}

// Builds the filter lists anew from the rows, in their order, so a deleted or changed row leaves
// nothing behind. Rows of the same kind add up in one list.
void vekwindowcontroller_searchchanged(vekwindowcontroller *x)
{
    if (!x->listbox)
        return;
    vekviewerbox_clearfilterlist(x->listbox);
    ConsoleFilter &f = x->listbox->model->filter;
    for (searchrow *row : *x->searchrows) {
        // A value that is a plain integer names no object, patcher or class, so the row takes no
        // part.
        if (atom_gettype(&row->value) == ATOM_LONG)
            continue;
        if (row->criterion == SEARCHROW_OBJECT)
            f.objects.push_back((object *)atom_getobj(&row->value));
        else if (row->criterion == SEARCHROW_PATCHER)
            f.patchers.push_back((object *)atom_getobj(&row->value));
        else if (row->criterion == SEARCHROW_CLASS && atom_getsym(&row->value) != VEK_SYM(""))
            f.classes.push_back(atom_getsym(&row->value));
    }
    vekviewerbox_rebuild(x->listbox);
}

searchrow *vekwindowcontroller_insertsearchrow(vekwindowcontroller *x, searchrow *after)
{
    searchrow *row = searchrow_new(x);
    if (!row)
        return nullptr;
    auto at = std::find(x->searchrows->begin(), x->searchrows->end(), after);
    // Inserting after A in the rows A and B gives A, new, B. With null, or a row not in the list,
    // the new one goes to the top.
    x->searchrows->insert(at == x->searchrows->end() ? x->searchrows->begin() : at + 1, row);
    vekwindowcontroller_resized(x);
    vekwindowcontroller_searchchanged(x);
    searchrow_update(row);
    return row;
}

long vekwindowcontroller_deletesearchrow(vekwindowcontroller *x, searchrow *row)
{
    auto at = std::find(x->searchrows->begin(), x->searchrows->end(), row);
    if (at == x->searchrows->end())
        return -1;
    // Out of the vector before it is deleted, so neither the layout nor the search below meets a
    // freed row.
    x->searchrows->erase(at);
    searchrow_delete(row);
    vekwindowcontroller_resized(x);
    vekwindowcontroller_searchchanged(x);
    return 0;
}

void vekwindowcontroller_updateactivepatcher(vekwindowcontroller *x, object *patcher)
{
    bool changed = false;
    // Rows tied to the current patcher follow the tab, and with no tab they take null.
    for (searchrow *row : *x->searchrows)
        if (row->thispatcher) {
            atom_setobj(&row->value, patcher);
            changed = true;
        }
    // Without a new patcher the last one stays in force.
    if (x->currentpatcheronly && patcher && x->listbox)
        x->listbox->model->filter.single = patcher;
    // The shown rows are rebuilt only if the switch or a search row depends on the tab.
    if (x->currentpatcheronly || changed)
        vekwindowcontroller_searchchanged(x);
}

// Stacks the search rows at the top, 30 high each, and gives the list box the rest. With two rows
// in a view 480 high the box starts at y 60 and is 420 high.
void vekwindowcontroller_resized(vekwindowcontroller *x)
{
    double w = s_saverect[2], h = s_saverect[3];
    if (x->patcherview) {
        double r[4] = {0, 0, w, h};
        if (object_attr_getdouble_array(x->patcherview, VEK_SYM("rect"), 4, r) == 4)
            w = r[2], h = r[3];
    }
    if (h < 1)
        return;
    long n = (long)x->searchrows->size();
    for (long i = 0; i < n; i++)
        searchrow_resized((*x->searchrows)[(size_t)i], i, w);
    if (x->listbox) {
        jbox_set_patching_position(&x->listbox->box, 0, 30.0 * n);
        jbox_set_patching_size(&x->listbox->box, w, h - 30.0 * n);
    }
}

long vekwindowcontroller_saveto(vekwindowcontroller *x, const char *filename, short path)
{
    if (!x->listbox)
        return 0;
    // Saves what the list shows, so the filters decide what gets into the file; with no text, or a
    // path that cannot be resolved, no file is written.
    std::string text = vekwindow_gettext(x->listbox->model->shownRows());
    char native[512];
    if (text.empty() || path_toabsolutesystempath(path, filename, native) != 0)
        return 0;
    atomicfile_write(native, text.data(), text.size());
    return 0;
}

void vekconsoleui_init()
{
    // The console model gets two functions to call into this layer: one to set up both classes,
    // one to filter. The second takes an untyped object, which has to be a vekwindowcontroller for
    // the cast to hold.
    vekwindow_setuiclasses([] {
        vekwindowcontroller_initclass();
        vekviewerbox_initclass();
    });
    vekwindow_setfilterhelper([](object *c, long criterion, object *obj) {
        vekwindowcontroller_filter_helper((vekwindowcontroller *)c, criterion, obj);
    });
}
