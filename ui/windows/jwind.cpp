/* The window object "jwind": its record, creation and freeing, its
 * attributes and the notifications it hears from its owner.
 *
 * A window object always has its desktop window from creation to freeing;
 * the owner may go first ("free" notification), after which every owner
 * attribute answers -1 and the desktop window reads nothing from it. The
 * command target is the owner unless set otherwise, and is attached to
 * separately only while it differs from the owner. Creation, freeing and
 * every use of the desktop window (jwind_desktop) are for the main thread
 * only, and assert it. */
#include "ui/windows/jwind_private.h"
#include "kernel/extensions.h"
#include "ui/windows/VekTopLevelWindow.h"
#include "ui/windows/platform.h"

#include <cmath>
#include <cstring>

namespace {

// Set once, at the end of jwind_initclass, which does nothing when it is already set. jwind_new
// allocates from it, so the class has to be made before the first window object.
vekclass *s_jwind_class;
// The number the next untitled title takes. It only rises: jwind_nextuntitled uses it and steps
// on, and jwind_setuntitlednum_inuse lifts it past a number already taken.
long s_untitled = 1;


// Body of the queue element w_repaint. jwind_free frees that element before it deletes the desktop
// window, so a pending repaint does not find a deleted window.
void repaint_task(t_jwind *x)
{
    if (auto *w = jwind_desktop(x))
        w->repaint();
}

/* ---- answering an attribute read ---- */

t_vek_err answer_doubles(long *ac, atom **av, const double *v, long n)
{
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < n; ++i)
        atom_setfloat(*av + i, v[i]);
    return VEK_ERR_NONE;
}

// Asking the attribute for its own name lets one getter and one setter serve many rows of s_attrs:
// owner_get called for "title" reads "title" from the owner, called for "dirty" it reads "dirty".
symbol *attr_name(void *attr) { return (symbol *)object_method(attr, VEK_SYM("getname")); }

/* ---- the owner's attributes, by the attribute's own name ---- */

t_vek_err owner_get(t_jwind *x, void *attr, long *ac, atom **av)
{
    if (!x->w_assoc)
        return VEK_ERR_GENERIC;
    return object_attr_getvalueof(x->w_assoc, attr_name(attr), ac, av);
}

t_vek_err owner_set(t_jwind *x, void *attr, long ac, atom *av)
{
    if (!x->w_assoc)
        return VEK_ERR_GENERIC;
    // Nothing is kept in the window object. For "title" and "dirty" the desktop window follows
    // when the owner's "attr_modified" comes back through jwind_notify.
    return object_attr_setvalueof(x->w_assoc, attr_name(attr), ac, av);
}

/* ---- the desktop window's state ---- */

using reader = t_atom_long (*)(VekTopLevelWindow *w);
using writer = void (*)(t_jwind *x, VekTopLevelWindow *w, bool on);

int style(VekTopLevelWindow *w) { return w->getDesktopWindowStyleFlags(); }

// An attribute whose value lives in the desktop window itself. The lambdas capture nothing, which
// is what lets them convert to these plain function pointers.
struct flagattr {
    const char *name;
    reader get;
    writer set;
};

// Each name here has to match a row of s_attrs that uses flag_get and flag_set. A row there
// without a partner here answers VEK_ERR_GENERIC for both reading and writing.
const flagattr s_flagattrs[] = {
    {"hasgrow", [](VekTopLevelWindow *w) -> t_atom_long { return (style(w) & 0x10) ? 1 : 0; },
     [](t_jwind *, VekTopLevelWindow *w, bool on) { w->setResizable(on, false); }},
    {"hastitlebar", [](VekTopLevelWindow *w) -> t_atom_long { return style(w) & 0x08; },
     [](t_jwind *x, VekTopLevelWindow *w, bool on) {
         // The border is the opposite of the attribute: turning the title bar on passes false for
         // a plain border.
         w->setPlainBorder(!on);
         // When another window object is the active one, it is raised again, so changing the title
         // bar of a background window does not leave that window in front.
         object *active = jwind_vek_activewindow();
         if (active && active != (object *)x && object_classname(active) == VEK_SYM("jwind"))
             object_method(active, VEK_SYM("bringtofront"));
     }},
    {"haszoom", [](VekTopLevelWindow *w) -> t_atom_long { return w->hasZoomButton(); },
     [](t_jwind *, VekTopLevelWindow *w, bool on) {
         // setButtonFlags takes all three buttons at once, in the order zoom, close, minimise. The
         // two that are not being changed are read back from the window, or they would be lost.
         w->setButtonFlags(on, w->hasCloseButton(), w->hasMinimiseButton());
     }},
    {"hasminimize", [](VekTopLevelWindow *w) -> t_atom_long { return w->hasMinimiseButton(); },
     [](t_jwind *, VekTopLevelWindow *w, bool on) {
         w->setButtonFlags(w->hasZoomButton(), w->hasCloseButton(), on);
     }},
    {"hasclose", [](VekTopLevelWindow *w) -> t_atom_long { return w->hasCloseButton(); },
     [](t_jwind *, VekTopLevelWindow *w, bool on) {
         w->setButtonFlags(w->hasZoomButton(), on, w->hasMinimiseButton());
     }},
    {"floating", [](VekTopLevelWindow *w) -> t_atom_long { return (style(w) & VekTopLevelWindow::floatingStyle) != 0; },
     [](t_jwind *, VekTopLevelWindow *w, bool on) { w->setFloating(on); }},
    {"fullscreen", [](VekTopLevelWindow *w) -> t_atom_long { return w->isFullScreen(); },
     [](t_jwind *x, VekTopLevelWindow *w, bool on) { jwind_setfullscreen(x, w, on); }},
    {"zoomed", [](VekTopLevelWindow *w) -> t_atom_long { return w->isFullScreen(); },
     [](t_jwind *, VekTopLevelWindow *w, bool on) { w->setMaximised(on); }},
    {"minimized", [](VekTopLevelWindow *w) -> t_atom_long { return w->getPeer() && w->getPeer()->isMinimised(); },
     [](t_jwind *, VekTopLevelWindow *w, bool on) { w->setMinimised(on); }},
    {"ishud", [](VekTopLevelWindow *w) -> t_atom_long { return (style(w) & VekTopLevelWindow::hudStyle) != 0; },
     [](t_jwind *, VekTopLevelWindow *w, bool on) { w->setHud(on); }},
};

// Compares the text of the names. An unknown name gives null, which both callers turn into an
// error.
const flagattr *flagattr_named(symbol *name)
{
    for (const flagattr &f : s_flagattrs)
        if (!std::strcmp(f.name, name->name))
            return &f;
    return nullptr;
}

t_vek_err flag_get(t_jwind *x, void *attr, long *ac, atom **av)
{
    const flagattr *f = flagattr_named(attr_name(attr));
    if (!f || !jwind_desktop(x))
        return VEK_ERR_GENERIC;
    return atom_answer_long(ac, av, f->get(jwind_desktop(x)));
}

t_vek_err flag_set(t_jwind *x, void *attr, long ac, atom *av)
{
    const flagattr *f = flagattr_named(attr_name(attr));
    // A value is required, so an empty set is an error and not taken as "off".
    if (!f || !jwind_desktop(x) || ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // Any nonzero number means on.
    f->set(x, jwind_desktop(x), atom_getlong(av) != 0);
    return VEK_ERR_NONE;
}

/* ---- the content area ---- */

t_vek_err size_get(t_jwind *x, void *, long *ac, atom **av)
{
    _rect r;
    if (!jwind_getcontentrect(x, &r))
        return VEK_ERR_GENERIC;
    double v[2] = {r.width, r.height};
    return answer_doubles(ac, av, v, 2);
}

t_vek_err size_set(t_jwind *x, void *, long ac, atom *av)
{
    // The current rectangle is read first so that the position survives: content at (100, 80) of
    // 400 by 300, given 640 480, becomes (100, 80) of 640 by 480.
    _rect r;
    if (ac < 2 || !av || !jwind_getcontentrect(x, &r))
        return VEK_ERR_GENERIC;
    r.width = atom_getfloat(av);
    r.height = atom_getfloat(av + 1);
    return jwind_setcontentrect(x, &r) ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err rect_get(t_jwind *x, void *, long *ac, atom **av)
{
    _rect r;
    if (!jwind_getcontentrect(x, &r))
        return VEK_ERR_GENERIC;
    double v[4] = {r.x, r.y, r.width, r.height};
    return answer_doubles(ac, av, v, 4);
}

t_vek_err rect_set(t_jwind *x, void *, long ac, atom *av)
{
    // All four values are replaced, so unlike size_set this needs only the window and not its
    // present rectangle. Extra atoms past the fourth are ignored.
    if (ac < 4 || !av || !jwind_desktop(x))
        return VEK_ERR_GENERIC;
    _rect r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return jwind_setcontentrect(x, &r) ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

/* ---- the other attributes ---- */

t_vek_err assoc_get(t_jwind *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->w_assoc); }

t_vek_err commandtarget_set(t_jwind *x, void *, long ac, atom *av)
{
    // An empty set, like a null object, leaves the window with no command target at all; it does
    // not go back to the owner.
    jwind_setcommandtarget(x, ac > 0 && av ? (object *)atom_getobj(av) : nullptr);
    return VEK_ERR_NONE;
}

t_vek_err next_get(t_jwind *x, void *, long *ac, atom **av)
{
    t_jwind *n = jwind_getnext(x);
    // The end of the window list is reported as an error, not as a null object, so a walk over
    // "next" stops on the error code.
    if (!n)
        return VEK_ERR_GENERIC;
    return atom_answer_obj(ac, av, n);
}

t_vek_err prev_get(t_jwind *x, void *, long *ac, atom **av)
{
    t_jwind *p = jwind_getprev(x);
    if (!p)
        return VEK_ERR_GENERIC;
    return atom_answer_obj(ac, av, p);
}

t_vek_err hasmenu_set(t_jwind *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // Stored before the desktop window is told to update, and kept even when there is no desktop
    // window.
    x->w_userwantsmenu = atom_getlong(av) != 0;
    if (auto *w = jwind_desktop(x))
        w->updateUserWantsMenu();
    return VEK_ERR_NONE;
}

t_vek_err hasmenu_get(t_jwind *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->w_userwantsmenu); }

// One attribute of the class. With a null get or set, that access goes directly to the record's
// field at offset; rows with both accessors leave offset at 0. A nonzero size makes an array
// attribute.
struct attrrow {
    const char *name;
    const char *type;
    long size; /* array attributes */
    long flags;
    method get, set;
    long offset;
};

const long readonly = ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER;

// Three sources meet here: fields of the record, the owner (owner_get, owner_set) and the desktop
// window (flag_get, flag_set, size, rect). "commandtarget" is read straight from its field but
// written through a setter, because a plain store would leave the attachments of the old and new
// target wrong.
const attrrow s_attrs[] = {
    {"component", "object", 0, 0, nullptr, nullptr, offsetof(t_jwind, w_component)},
    {"refcount", "long", 0, 0, nullptr, nullptr, offsetof(t_jwind, w_refcount)},
    {"active", "char", 0, 0, nullptr, nullptr, offsetof(t_jwind, w_active)},
    {"hashorizscroll", "char", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"hasvertscroll", "char", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"hasgrow", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"hastitlebar", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"haszoom", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"hasminimize", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"hasclose", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"floating", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"fullscreen", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"zoomed", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"minimized", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
    {"size", "float64", 2, 0, (method)size_get, (method)size_set, 0},
    {"rect", "float64", 4, 0, (method)rect_get, (method)rect_set, 0},
    {"visible", "char", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"title", "symbol", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"assoc", "object", 0, readonly, (method)assoc_get, nullptr, 0},
    {"commandtarget", "object", 0, 0, nullptr, (method)commandtarget_set, offsetof(t_jwind, w_commandtarget)},
    {"dirty", "char", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"next", "object", 0, readonly, (method)next_get, nullptr, 0},
    {"prev", "object", 0, readonly, (method)prev_get, nullptr, 0},
    {"listwindow", "char", 0, 0, (method)owner_get, (method)owner_set, 0},
    {"filepath", "symbol", 0, readonly, (method)owner_get, (method)owner_set, 0},
    {"hasmenu", "char", 0, 0, (method)hasmenu_get, (method)hasmenu_set, 0},
    {"userwantsmenu", "char", 0, 0, nullptr, nullptr, offsetof(t_jwind, w_userwantsmenu)},
    {"ishud", "char", 0, 0, (method)flag_get, (method)flag_set, 0},
};

void add_attributes(vekclass *c)
{
    for (const attrrow &r : s_attrs) {
        // "rect" with size 4 takes the array form; "title" with size 0 takes the single-value
        // form.
        _attr *a = r.size ? attr_offset_array_new(r.name, gensym(r.type), r.size, r.flags, r.get, r.set, -1, r.offset)
                          : attr_offset_new(r.name, gensym(r.type), r.flags, r.get, r.set, r.offset);
        class_addattr(c, a);
    }
}

/* ---- notifications ---- */

void owner_freed(t_jwind *x)
{
    // This has to come before w_assoc is cleared, since afterwards the two could no longer be
    // compared. A target that differs from the owner stays, with its own attachment.
    if (x->w_commandtarget == x->w_assoc)
        x->w_commandtarget = nullptr;
    object_detach_byptr(x, x->w_assoc);
    x->w_assoc = nullptr;
    // Told last, when the record no longer names the owner.
    if (auto *w = jwind_desktop(x))
        w->clearOwner();
}

void owner_attr_modified(t_jwind *x, void *attr)
{
    VekTopLevelWindow *w = jwind_desktop(x);
    symbol *name = attr ? attr_name(attr) : nullptr;
    // A notification without an attribute, or one that arrives while there is no desktop window,
    // is dropped.
    if (!w || !name)
        return;
    // Symbols are unique for their text, so comparing pointers is enough. Changes to attributes
    // not listed here have no effect on the window.
    if (name == VEK_SYM("dirty"))
        w->updateDirty();
    else if (name == VEK_SYM("title"))
        w->updateTitle();
    else if (name == VEK_SYM("bgcolor"))
        w->updateBackgroundColor();
}

} // namespace

/* ---- shared with the other files ---- */

object *jwind_vekobject(void)
{
    // The application object is found through its symbol on each call and not cached, so callers
    // get null when it is not there or no longer valid.
    object *vek = (object *)VEK_SYM("vek")->thing;
    return object_valid(vek) ? vek : nullptr;
}

object *jwind_vek_activewindow(void)
{
    object *vek = jwind_vekobject();
    return vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
}

void jwind_vek_setwindow(const char *attribute, object *window)
{
    if (object *vek = jwind_vekobject())
        object_attr_setobj(vek, gensym(attribute), window);
}

// Answers false for a null window, and also once the owner is gone.
bool jwind_owner_flag(t_jwind *x, const char *name)
{
    return x && x->w_assoc && object_attr_getlong(x->w_assoc, gensym(name)) != 0;
}

symbol *jwind_owner_sym(object *owner, const char *name)
{
    symbol *s = owner ? object_attr_getsym(owner, gensym(name)) : nullptr;
    // The empty symbol replaces null, so callers read ->name without a test and check only for an
    // empty string.
    return s ? s : VEK_SYM("");
}

bool jwind_getcontentrect(t_jwind *x, _rect *r)
{
    VekTopLevelWindow *w = jwind_desktop(x);
    if (!w || !r)
        return false;
    juce::Component *content = w->getContentComponent();
    // The content's bounds are relative to the window, so the window's position is added: content
    // at (4, 28) in a window at (100, 50) gives (104, 78). Without a content component the whole
    // window counts.
    juce::Rectangle<int> b = content ? content->getBounds() + w->getPosition() : w->getBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return true;
}

bool jwind_setcontentrect(t_jwind *x, const _rect *r)
{
    VekTopLevelWindow *w = jwind_desktop(x);
    if (!w || !r)
        return false;
    // Rounded to whole units first, then widened to the window's bounds around that content, so
    // the rectangle set is the content's and not the frame's.
    juce::Rectangle<double> c(std::round(r->x), std::round(r->y), std::round(r->width), std::round(r->height));
    w->setBounds(w->getBoundsForContentComponentBounds(c));
    return true;
}

// The attachment to the owner belongs to jwind_new and is never touched here. Only a target that
// differs from the owner is detached, and only such a target is attached; otherwise changing the
// target could cut off the owner's notifications.
void jwind_setcommandtarget(t_jwind *x, object *target)
{
    if (x->w_commandtarget && x->w_commandtarget != x->w_assoc)
        object_detach_byptr(x, x->w_commandtarget);
    x->w_commandtarget = target;
    if (target && target != x->w_assoc)
        object_attach_byptr_register(x, target, VEK_SYM("nobox"));
}

/* Full screen: floating, a missing title bar and a fixed size are undone
 * first and put back afterwards, with one recreation each way. */
void jwind_setfullscreen(t_jwind *x, VekTopLevelWindow *w, bool on)
{
    if (on) {
        w->setRecreateDisabled(true);
        // The assignment inside the condition is intended: each old state is remembered and undone
        // only where it was set. A floating, resizable window with a title bar remembers only
        // w_fs_wasfloating, and only floating comes back later.
        if ((x->w_fs_wasfloating = w->isFloating()))
            w->setFloating(false);
        if ((x->w_fs_hadnotitle = w->hasPlainBorder()))
            w->setPlainBorder(false);
        if ((x->w_fs_wasfixedsize = !w->isResizable()))
            w->setResizable(true, false);
        // Recreation is allowed again before full screen starts, so the window has its ordinary
        // style by then.
        w->setRecreateDisabled(false);
        w->setReallyFullScreen(true);
        return;
    }
    // The way back mirrors the way in: full screen ends first, then the remembered styles return
    // together.
    w->setReallyFullScreen(false);
    w->setRecreateDisabled(true);
    if (x->w_fs_wasfloating)
        w->setFloating(true);
    if (x->w_fs_hadnotitle)
        w->setPlainBorder(true);
    if (x->w_fs_wasfixedsize)
        w->setResizable(false, false);
    // Cleared so that a second "off", or one without a preceding "on", changes no style.
    x->w_fs_wasfloating = x->w_fs_hadnotitle = x->w_fs_wasfixedsize = 0;
    w->setRecreateDisabled(false);
}

/* Linux has no menu bar without a window: once the application's last
 * window is gone (each asked about its changes as it closed), it quits as
 * Ctrl+Q does. */
static void quit_if_no_window(void *, symbol *, long, atom *)
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    // This runs some time after the window was freed, so the count is taken now: a window opened
    // in the meantime keeps the application running. A quit already under way is not started
    // twice.
    if (jwind_getcount() > 0 || !VEK_SYM("vekapplication")->thing || !vek || object_attr_getchar(vek, VEK_SYM("quitting")))
        return;
    typedmess(vek, VEK_SYM("quit"), 0, nullptr);
}

void jwind_notify(t_jwind *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The test for a null sender matters because w_assoc is null once the owner is gone, and a
    // null sender would then match it.
    if (sender && sender == x->w_assoc) {
        if (msg == VEK_SYM("free"))
            owner_freed(x);
        else if (msg == VEK_SYM("attr_modified"))
            owner_attr_modified(x, data);
        else if (msg == VEK_SYM("activetabviewchanged") && jwind_desktop(x))
            jwind_desktop(x)->updateBackgroundColor();
    } else if (sender && sender == x->w_commandtarget && msg == VEK_SYM("free")) {
        // Reached only for a target that is not the owner, since the first branch takes the
        // owner's messages even when it is also the target.
        object_detach_byptr(x, x->w_commandtarget);
        x->w_commandtarget = nullptr;
    }
}

/* ---- creation and freeing ---- */

void *jwind_new(symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    // The first argument has to be the owner object; without one no window object is made.
    object *owner = argc && atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (!owner)
        return nullptr;
    auto *x = (t_jwind *)object_alloc(s_jwind_class);
    if (!x)
        return nullptr;
    // Registered under a unique name before anything attaches.
    x = (t_jwind *)object_register(VEK_SYM("nobox"), symbol_unique(), x);
    // The record is filled in before the desktop window is constructed, because that constructor
    // is handed x.
    x->w_assoc = owner;
    x->w_commandtarget = owner;
    x->w_userwantsmenu = 1;
    x->w_repaint = qelem_new(x, (method)repaint_task);
    object_attach_byptr_register(x, owner, VEK_SYM("nobox"));
    try {
        x->w_component = new VekTopLevelWindow((object *)x, owner);
    } catch (...) {
        // object_free goes through jwind_free, which releases the queue element and detaches from
        // the owner; the exception then travels on to the caller.
        object_free(x);
        throw;
    }
    return x;
}

void jwind_free(t_jwind *x)
{
    VEK_ASSERT_MAIN_THREAD();
    if (x->w_repaint)
        qelem_free(x->w_repaint);
    x->w_repaint = nullptr;
    vekwindows_cleartargetwind((object *)x);
    // The same rule as in jwind_setcommandtarget: a target equal to the owner has no attachment of
    // its own, and the owner is detached just once, below.
    if (x->w_commandtarget && x->w_commandtarget != x->w_assoc)
        object_detach_byptr(x, x->w_commandtarget);
    x->w_commandtarget = nullptr;
    if (x->w_assoc)
        object_detach_byptr(x, x->w_assoc);
    // Cleared before the desktop window is deleted, so its destruction finds no owner through x.
    x->w_assoc = nullptr;
    delete x->w_component;
    x->w_component = nullptr;
    // Deferred with a null receiver because x no longer exists when the call runs, and so that the
    // window count is taken after this window has gone.
    if (VEK_SYM("vekapplication")->thing)
        defer_low(nullptr, (method)quit_if_no_window, nullptr, 0, nullptr);
}

VEK_BEGIN_C

void jwind_initclass(void)
{
    if (s_jwind_class)
        return;
    vekclass *c = class_new("jwind", (method)jwind_new, (method)jwind_free, sizeof(t_jwind), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_jwind, w_obex));
    add_attributes(c);
    jwind_messages_register(c);
    jwind_words_register(c);
    class_register(VEK_SYM("nobox"), c);
    s_jwind_class = c;
}

void jwind_setuntitlednum_inuse(long n)
{
    // With the counter at 3, a restored 7 makes the next number 8, while a restored 2 changes
    // nothing.
    if (n >= s_untitled)
        s_untitled = n + 1;
}

const char *jwind_getuntitledprefix(void) { return "Untitled"; }

long jwind_getuntitlednum(void) { return s_untitled; }

const char *jwind_nextuntitled(void)
{
    // One buffer shared by all calls: the text lasts until the next call, so a caller that keeps
    // it has to copy it. The first call gives "Untitled1" and leaves the counter at 2.
    static char title[64];
    snprintf(title, sizeof title, "%s%ld", jwind_getuntitledprefix(), s_untitled++);
    return title;
}

VEK_END_C

void vekwindows_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Nothing is made at once: the function is put on the list of extensions to the class "vek".
    // The flag above keeps a second call from listing it twice.
    class_extend(&vek_vek_extensions, "ui/windows: window class", [](vekclass *) {
        jwind_initclass();
        vek_x11_intern_window_atoms();
    });
}
