/* The window object's messages: showing, hiding and ordering its desktop
 * window, coordinates, retain counts, the owner's file and the class
 * messages over all document windows. Messages that take an optional
 * Window-menu item number hand it on after their work. A missing desktop
 * window or owner makes a message do nothing. */
#include "ui/windows/jwind_private.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "ui/windows/platform.h"
#include "environment/vekobject/vekobj.h"

#include <cmath>

namespace {



/* The Window menu hears which item a window command came from. */
void menu_item_done(long argc, atom *argv)
{
    // Only the first argument is read, as the item number. A message sent without arguments did
    // not come from the menu, so the menu bar hears nothing.
    if (argc > 0 && argv)
        vekwindows_menubar_process(atom_getlong(argv));
}

// Takes null as well, because jwind_desktop answers null for it. Callers can therefore pass the
// result of a lookup without checking it first.
void bring_to_front(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->bringToFrontWithFocus();
}

/* ---- typed messages ---- */

long jwind_close(t_jwind *x, symbol *, long, atom *) { return jwind_closeprocedure(x); }

void jwind_minimize(t_jwind *x, symbol *, long argc, atom *argv)
{
    auto *w = jwind_desktop(x);
    // Hidden and floating windows are left as they are. The menu is still told below, whether or
    // not anything was minimised.
    if (w && w->isVisible() && !w->isFloating())
        w->setMinimised(true);
    menu_item_done(argc, argv);
}

void jwind_restore(t_jwind *x, symbol *, long argc, atom *argv)
{
    if (auto *w = jwind_desktop(x))
        w->setMinimised(false);
    menu_item_done(argc, argv);
}

void jwind_zoomwindow(t_jwind *x, symbol *, long argc, atom *argv)
{
    cocoa_utils_zoom(jwind_getsyswind(x));
    menu_item_done(argc, argv);
}

void jwind_refresh(t_jwind *x, symbol *, long, atom *)
{
    if (auto *w = jwind_desktop(x))
        w->sendLookAndFeelChange();
}

void jwind_selectwindow(t_jwind *x, symbol *, long, atom *) { bring_to_front(x); }

// Going directly behind the bottom window makes x the new bottom one. When x is already there
// nothing moves, but the menu item is still reported.
void jwind_sendwindowtoback(t_jwind *x, symbol *, long argc, atom *argv)
{
    t_jwind *bottom = jwind_getbottomwindow();
    if (bottom && bottom != x)
        jwind_putbehind(x, bottom);
    menu_item_done(argc, argv);
}

// Steps towards the front and wraps round. With windows A, B, C from front to back, B raises A,
// and A, which has none before it, raises C from the bottom.
void jwind_previouswindow(t_jwind *x, symbol *, long, atom *)
{
    t_jwind *p = jwind_getprev(x);
    bring_to_front(p ? p : jwind_getbottomwindow());
}

// Cycles the stack: x goes to the back and the window after it comes to the front. With A, B, C
// from front to back, sending this to A leaves B, C, A, and previouswindow sent to B then brings A
// forward again.
void jwind_nextwindow(t_jwind *x, symbol *, long, atom *)
{
    // The next window has to be found before x moves. For B in A, B, C it is C; once B is at the
    // back it has no next window, and the fallback to the top window would pick A.
    t_jwind *n = jwind_getnext(x);
    if (!n)
        n = jwind_gettopwindow();
    t_jwind *bottom = jwind_getbottomwindow();
    if (bottom && bottom != x)
        jwind_putbehind(x, bottom);
    // With a single document window n is x itself, so neither step touches the stack.
    if (n && n != x)
        bring_to_front(n);
}

/* ---- direct messages ---- */

void jwind_scrollto(t_jwind *x, void *a, void *b)
{
    if (x->w_assoc)
        object_method(x->w_assoc, VEK_SYM("scrollto"), a, b);
}

void jwind_vis(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->makeVisible();
}

void jwind_invis(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->makeInvisible();
}

void jwind_updatecomponent(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->updateComponent();
}

// Answers -1 when the shared call returns true and 0 when it returns false. Don't read it like the
// close procedure, where -1 means refused.
long jwind_getrect(t_jwind *x, _rect *r) { return jwind_getcontentrect(x, r) ? -1 : 0; }

long jwind_setrect(t_jwind *x, _rect *r) { return jwind_setcontentrect(x, r) ? -1 : 0; }

// Bound to both "imbed" and "retain", so either message adds one to the count that "release" takes
// down.
void jwind_retain(t_jwind *x) { ++x->w_refcount; }

void jwind_release(t_jwind *x) { --x->w_refcount; }

// Enabled as soon as the owner's file path has at least one character. Whether the file still
// exists is not checked here.
long jwind_externaleditor_enabled(t_jwind *x) { return *jwind_owner_sym(x->w_assoc, "filepath")->name != 0; }

/* The owner's file as a folder and a file name, for the workspace object. */
void workspace_file_message(t_jwind *x, symbol *selector, bool witheditor)
{
    symbol *path = jwind_owner_sym(x->w_assoc, "filepath");
    // A workspace object is made for this one call and freed at the end, also when the path is
    // empty or cannot be split and no message was sent.
    object *workspace = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("workspace"));
    short folder = 0;
    char name[VEK_PATH_MAX] = "";
    // The path is split only when it is not empty, and a zero result means that folder and name
    // were filled in. Any other outcome sends nothing and reports nothing to the caller.
    if (workspace && *path->name && path_frompathname(path->name, &folder, name) == 0) {
        if (witheditor)
            object_method(workspace, selector, (void *)(t_ptr_int)folder, name,
                          preferences_getsym("externaleditor"));
        else
            object_method(workspace, selector, (void *)(t_ptr_int)folder, name);
    }
    if (workspace)
        object_free(workspace);
}

long jwind_showinfinder(t_jwind *x)
{
    workspace_file_message(x, VEK_SYM("revealinfinder"), false);
    return 0;
}

long jwind_openexternaleditor(t_jwind *x)
{
    workspace_file_message(x, VEK_SYM("open"), true);
    return 0;
}

// Entry point of the window-word protocol. The first atom is the word and must be a symbol; the
// rest are that word's arguments.
void jwind_window(t_jwind *x, void *patcher, long argc, atom *argv)
{
    if (!argc || !argv || atom_gettype(argv) != ATOM_SYM) {
        error("patcher: window: bad arguments");
        return;
    }
    char name[256];
    // The word picks the method by name: "size 100 100 400 300" looks up "jw_size" and calls it
    // with the four numbers, argc being 4. A word without such a method is ignored without an
    // error.
    snprintf(name, sizeof name, "jw_%s", atom_getsym(argv)->name);
    if (method m = zgetfn(x, gensym(name)))
        ((void (*)(t_jwind *, void *, long, atom *))m)(x, patcher, argc - 1, argv + 1);
}

// Goes through the window's attribute instead of the desktop window, with every non-zero flag
// reduced to 1.
void jwind_fullscreen(t_jwind *x, long flag) { object_attr_setlong(x, VEK_SYM("fullscreen"), flag != 0); }

// Answers the command target, not w_assoc. The two are the same until another target is set, so
// code that needs the owner must send "getowner".
object *jwind_getassoc(t_jwind *x) { return x->w_commandtarget; }

object *jwind_getowner(t_jwind *x) { return x->w_assoc; }

t_jwind *jwind_getwind(t_jwind *x) { return x; }

// Stores null when there is no desktop window, so the caller's variable is set in either case. A
// null peer argument is ignored.
void jwind_getcomponentpeer(t_jwind *x, juce::ComponentPeer **peer)
{
    if (peer)
        *peer = jwind_desktop(x) ? jwind_desktop(x)->getPeer() : nullptr;
}

void jwind_getcomponent(t_jwind *x, juce::Component **c)
{
    if (c)
        *c = jwind_desktop(x);
}

// Only sets the queue element; the painting is not done inside this call.
void jwind_repaint(t_jwind *x)
{
    if (x->w_repaint)
        qelem_set(x->w_repaint);
}

// A null source component makes JUCE read the point as screen coordinates. Without a desktop
// window the outputs are not written, so callers should set them beforehand.
void jwind_screentocanvas(t_jwind *x, long sx, long sy, double *cx, double *cy)
{
    auto *w = jwind_desktop(x);
    if (!w || !cx || !cy)
        return;
    juce::Point<int> p = w->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy));
    *cx = p.x;
    *cy = p.y;
}

void jwind_canvastoscreen(t_jwind *x, double cx, double cy, long *sx, long *sy)
{
    auto *w = jwind_desktop(x);
    if (!w || !sx || !sy)
        return;
    juce::Point<int> p = w->localPointToGlobal(juce::Point<int>((int)std::lround(cx), (int)std::lround(cy)));
    *sx = p.x;
    *sy = p.y;
}

void jwind_moveifoffdisplay(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->moveIfOffDisplay();
}

// Serves both "focusonvis" and "paintsbackground", which have the same fixed answer.
long jwind_always1(t_jwind *) { return 1; }

void jwind_topmost(t_jwind *x, long flag)
{
    if (auto *w = jwind_desktop(x))
        w->setTopmost(flag != 0);
}

// Null offsets mean the default distance from the corner of the main display. Nothing is carried
// over to a next window, unlike the move of all windows, which steps each one further.
void jwind_movetomainscreen(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        jwind_movecomponenttomainscreen(w, nullptr, nullptr);
}

void jwind_bringtofront(t_jwind *x) { bring_to_front(x); }

// Orders the window as "sendwindowtoback" does, but takes no menu item number and so reports none.
void jwind_sendtoback(t_jwind *x)
{
    t_jwind *bottom = jwind_getbottomwindow();
    if (bottom && bottom != x)
        jwind_putbehind(x, bottom);
}

void jwind_sendbehind(t_jwind *x, t_jwind *other)
{
    if (other && other != x)
        jwind_putbehind(x, other);
}

/* Sent without a command by the owner when what its commands can do has
 * changed: the menus refresh once at the next main-loop pass. Asked about
 * a command, the window has no opinion. */
long jwind_updatecommand(t_jwind *, symbol *command, long *)
{
    if (!command)
        vekwindows_menuupdate();
    return -1;
}

// Answers the close-button bit itself, 0x80 or 0, so callers must test for non-zero and not
// compare with 1.
long jwind_canclose(t_jwind *x)
{
    auto *w = jwind_desktop(x);
    return w ? (w->getDesktopWindowStyleFlags() & 0x80) : 0;
}

// The command target gets the first chance to show its own reference. Without a target, or with
// one that lacks the method, the vek object shows its browser.
void jwind_reference(t_jwind *x)
{
    object *target = x->w_commandtarget;
    if (target && zgetfn(target, VEK_SYM("reference")))
        object_method(target, VEK_SYM("reference"));
    else if (object *vek = jwind_vekobject())
        object_method(vek, VEK_SYM("showunibrowser"));
}

long jwind_reference_enable(t_jwind *x)
{
    object *target = x->w_commandtarget;
    // Enabled by default, because jwind_reference then has the vek object to fall back on. Only a
    // target with its own "reference_enable" method can say no.
    if (!target || !zgetfn(target, VEK_SYM("reference_enable")))
        return 1;
    return (long)(t_ptr_int)object_method(target, VEK_SYM("reference_enable"), VEK_SYM("reference"));
}

long jwind_savemsg(t_jwind *x) { return jwind_save(x); }

long jwind_saveasmsg(t_jwind *x) { return jwind_saveas(x); }

void jwind_savewindowmsg(t_jwind *x, void *buffer, symbol *firstword) { jwind_savewindow(x, buffer, firstword); }

// The type tells the message system how to call fn. ATOM_GIMME functions take the symbol, a count
// and the atoms, while ATOM_CANT ones take plain C arguments. The cast to method hides a mismatch
// from the compiler, so type and signature have to be kept in step by hand.
struct messagerow {
    const char *name;
    method fn;
    short type;
};

// "closeall", "withnativehandle" and "iterate" are bound to functions that ignore their first
// argument, so they act on all document windows whichever object receives them.
const messagerow s_messages[] = {
    {"scrollto", (method)jwind_scrollto, ATOM_CANT},
    {"notify", (method)jwind_notify, ATOM_CANT},
    {"close", (method)jwind_close, ATOM_GIMME},
    {"minimize", (method)jwind_minimize, ATOM_GIMME},
    {"restore", (method)jwind_restore, ATOM_GIMME},
    {"zoomwindow", (method)jwind_zoomwindow, ATOM_GIMME},
    {"refresh", (method)jwind_refresh, ATOM_GIMME},
    {"selectwindow", (method)jwind_selectwindow, ATOM_GIMME},
    {"vis", (method)jwind_vis, ATOM_CANT},
    {"updatecomponent", (method)jwind_updatecomponent, ATOM_CANT},
    {"invis", (method)jwind_invis, ATOM_CANT},
    {"getrect", (method)jwind_getrect, ATOM_CANT},
    {"setrect", (method)jwind_setrect, ATOM_CANT},
    {"imbed", (method)jwind_retain, ATOM_CANT},
    {"retain", (method)jwind_retain, ATOM_CANT},
    {"release", (method)jwind_release, ATOM_CANT},
    {"externaleditor_enabled", (method)jwind_externaleditor_enabled, ATOM_CANT},
    {"showinfinder", (method)jwind_showinfinder, ATOM_CANT},
    {"openexternaleditor", (method)jwind_openexternaleditor, ATOM_CANT},
    {"save", (method)jwind_savemsg, ATOM_CANT},
    {"saveas", (method)jwind_saveasmsg, ATOM_CANT},
    {"savewindow", (method)jwind_savewindowmsg, ATOM_CANT},
    {"window", (method)jwind_window, ATOM_CANT},
    {"fullscreen", (method)jwind_fullscreen, ATOM_CANT},
    {"getassoc", (method)jwind_getassoc, ATOM_CANT},
    {"getowner", (method)jwind_getowner, ATOM_CANT},
    {"getwind", (method)jwind_getwind, ATOM_CANT},
    {"getsyswind", (method)jwind_getsyswind, ATOM_CANT},
    {"getcomponentpeer", (method)jwind_getcomponentpeer, ATOM_CANT},
    {"getcomponent", (method)jwind_getcomponent, ATOM_CANT},
    {"repaint", (method)jwind_repaint, ATOM_CANT},
    {"screentocanvas", (method)jwind_screentocanvas, ATOM_CANT},
    {"canvastoscreen", (method)jwind_canvastoscreen, ATOM_CANT},
    {"moveifoffdisplay", (method)jwind_moveifoffdisplay, ATOM_CANT},
    {"focusonvis", (method)jwind_always1, ATOM_CANT},
    {"paintsbackground", (method)jwind_always1, ATOM_CANT},
    {"topmost", (method)jwind_topmost, ATOM_CANT},
    {"closeall", (method)jwind_closeall, ATOM_CANT},
    {"withnativehandle", (method)jwind_withnativehandle, ATOM_CANT},
    {"iterate", (method)jwind_iterate, ATOM_CANT},
    {"movetomainscreen", (method)jwind_movetomainscreen, ATOM_CANT},
    {"bringtofront", (method)jwind_bringtofront, ATOM_CANT},
    {"sendtoback", (method)jwind_sendtoback, ATOM_CANT},
    {"sendbehind", (method)jwind_sendbehind, ATOM_CANT},
    {"canclose", (method)jwind_canclose, ATOM_CANT},
    {"updatecommand", (method)jwind_updatecommand, ATOM_CANT},
    {"sendwindowtoback", (method)jwind_sendwindowtoback, ATOM_GIMME},
    {"previouswindow", (method)jwind_previouswindow, ATOM_GIMME},
    {"nextwindow", (method)jwind_nextwindow, ATOM_GIMME},
    {"reference", (method)jwind_reference, ATOM_CANT},
    {"reference_enable", (method)jwind_reference_enable, ATOM_CANT},
};

} // namespace

void *jwind_getsyswind(t_jwind *x) { return nativewindows_viewof(jwind_desktop(x)); }

// Adds the rows of s_messages only. The "jw_" methods that jwind_window looks up are added by
// jwind_words_register.
void jwind_messages_register(vekclass *c)
{
    for (const messagerow &m : s_messages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
}
