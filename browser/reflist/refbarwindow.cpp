/* "refbarwindow" (nobox): the reference sidebar. It owns a locked patcher
 * with a heading, a "refbar", a details "markup" box and a panel behind
 * the details, follows the selection of its owner window's current tab and
 * keeps a back and forward history. Without class information the one
 * thing it lists is the operators of a patcher whose class name space is
 * bound to a dictionary. It lives as long as its patcher. */
#include "browser/reflist/reflist.h"
#include "browser/refpage/refpage.h"
#include "environment/builtinprefs.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "style/jcolor.h"
#include "ui/menus/jmenu.h"

#include <cstring>
#include <deque>
#include <string>

namespace {

// Null until refbarwindow_initclass() has registered the class. rw_new() allocates instances from
// it, and a non-null value turns later init calls into no-ops.
vekclass *s_class = nullptr;

// One step of the history. push_history() stores the symbol "operators" as the name, and step()
// reads that as the order to rebuild the operator list.
struct entry {
    symbol *name;
    symbol *refname;
};

struct t_refbarwindow {
    object ob;
    _jpatcher *patcher;
    object *view;
    object *refbar;
    object *kernel;
    // The view of the owner's current tab. It can be the same object as owner, which is then
    // attached only once, so code that attaches or detaches the target compares the two first.
    object *target;
    // The window object the owner reports through "getholder". follow() ignores other windows.
    object *holder;
    object *comment;
    object *panel;
    object *details;
    // Position and visibility are set on these boxes, while messages and colours go to the objects
    // above. They belong to the patcher, so they must be forgotten when it goes.
    _jbox *commentbox, *panelbox, *detailsbox, *refbarbox; /* their boxes (a standard box wraps its object) */
    // Set between "startdrag" and "enddrag" so that selection changes during a drag do not rebuild
    // the display. The check is made once at the end.
    char dragging;
    char showdetails;
    // Null while the operator list is shown, which is what disables the help and reference
    // commands.
    symbol *name;
    symbol *refname;
    symbol *classnamespace;
    _rect rect;
    // The newest entry is at the front of both lists.
    std::deque<entry> *back, *fwd;
    // Raised only while step() runs, to tell push_history() which list receives the place being
    // left.
    char goingback, goingfwd;
    object *owner;
};

// Registers x as a listener, so that rw_notify() hears from o. Null is ignored here and in
// detach(), which lets callers pass fields that may be empty.
void attach(t_refbarwindow *x, void *o)
{
    if (o)
        object_attach_byptr_register(x, o, VEK_SYM("nobox"));
}
void detach(t_refbarwindow *x, void *o)
{
    if (o)
        object_detach_byptr(x, o);
}

// Before a tab has been followed, or after the target is freed, the owner's own patcher is used.
object *target_patcher(t_refbarwindow *x)
{
    object *v = x->target ? x->target : x->owner;
    return v ? (object *)patcherview_get_patcher(v) : nullptr;
}

// Leaves classnamespace non-null: a missing patcher, a missing attribute or an empty name all give
// "box", the value that other methods take to mean there are no operators to list.
void update_namespace(t_refbarwindow *x)
{
    object *p = target_patcher(x);
    symbol *s = p ? object_attr_getsym(p, VEK_SYM("classnamespace")) : nullptr;
    x->classnamespace = s && *s->name ? s : VEK_SYM("box");
}

// Records the place being left, so it must run before the name or name space changes. Going back
// puts the entry on the forward list, and going forward puts it on the back list. An ordinary move
// also goes on the back list but empties the forward list, since those entries no longer follow
// from the new place.
void push_history(t_refbarwindow *x)
{
    if (!x->classnamespace || x->classnamespace == VEK_SYM("box"))
        return;
    const entry e{VEK_SYM("operators"), x->refname};
    if (x->goingback) {
        x->fwd->push_front(e);
        return;
    }
    x->back->push_front(e);
    if (!x->goingfwd)
        x->fwd->clear();
}

double width(t_refbarwindow *x) { return x->rect.width; }
double height(t_refbarwindow *x) { return x->rect.height; }

// A null box is skipped, so resize() can run before all the boxes have been made.
void place(_jbox *b, double l, double t, double w, double h)
{
    if (!b)
        return;
    const _rect r{l, t, w, h};
    jbox_set_patching_rect(b, &r);
}

// Takes the size from the view, or keeps the last known one when there is no view. At 250 by 600
// with details shown, the refbar is 447 high and runs from 33 to 480, and the panel fills 480 to
// 600. With details hidden, the refbar is 567 high and reaches the bottom.
void resize(t_refbarwindow *x)
{
    if (x->view)
        object_attr_get_rect(x->view, VEK_SYM("rect"), &x->rect);
    const double w = width(x), h = height(x);
    place(x->commentbox, 5, 0, w, 33);
    place(x->refbarbox, 0, 33, w, x->showdetails ? h - 153 : h - 33);
    for (_jbox *b : {x->panelbox, x->detailsbox})
        if (b)
            jbox_set_hidden(b, !x->showdetails);
    if (x->showdetails) {
        // The details box starts one unit below the panel, so the panel's top border stays
        // uncovered, and the panel extends one unit further to the right.
        place(x->panelbox, 0, h - 120, w + 2, 120);
        place(x->detailsbox, 0, h - 119, w + 1, 119);
    }
}

// Builds a box from its text and returns the inner object, or null on failure. The box itself goes
// to *box. The text passes through "%s" so that a percent sign in a font or object name is not
// read as a format.
object *make(t_refbarwindow *x, const std::string &text, _jbox **box)
{
    *box = newobject_sprintf(x->patcher, "%s", text.c_str());
    return *box ? (object *)jbox_get_object(*box) : nullptr;
}

// The leading space lets callers append the result directly to other attributes. For example, 0,
// 33, 250, 447 gives " @patching_rect 0.00 33.00 250.00 447.00".
std::string rectattr(double l, double t, double w, double h)
{
    char s[160];
    std::snprintf(s, sizeof s, " @patching_rect %.2f %.2f %.2f %.2f", l, t, w, h);
    return s;
}

// The heading box is made on the first call and reused afterwards, so later calls change only its
// text. If it could not be made, the next call tries again.
void make_comment(t_refbarwindow *x, const char *text)
{
    if (!x->comment) {
        x->comment = make(x, std::string("@vekclass comment @fontsize 11 @fontname ") + systemfontsym()->name +
                                 rectattr(10, 0, width(x), 33), &x->commentbox);
        if (x->comment)
            jcolor_linkcolor(x->comment, VEK_SYM("vekwindow_posttext"), VEK_SYM("textcolor"));
    }
    if (!x->comment)
        return;
    if (zgetfn(x->comment, VEK_SYM("settext"))) { /* a standard box's object */
        object_method(x->comment, VEK_SYM("settext"), (void *)text);
        object_notify(x->comment, VEK_SYM("redraw"), nullptr);
    } else {
        atom a;
        atom_setsym(&a, gensym(text));
        typedmess(x->comment, VEK_SYM("set"), 1, &a);
    }
}

// The object name and name space are part of the box text, so a change of contents means deleting
// the old refbar and building a new one.
void make_refbar(t_refbarwindow *x, _dictionary *d)
{
    if (x->refbar) {
        // Detached before the deletion, so no "free" message for it comes back to rw_notify().
        // That is why both fields are cleared by hand here.
        detach(x, x->refbar);
        jpatcher_deleteobj(x->patcher, x->refbarbox);
        x->refbar = nullptr;
        x->refbarbox = nullptr;
    }
    // With a dictionary the list comes from its categories, so no object name is passed.
    symbol *name = d || !x->name ? VEK_SYM("") : x->name;
    symbol *rest = nullptr;
    if (object_classname_iszepo(x->classnamespace, name->name, &rest) && rest)
        name = rest;
    std::string text = "@vekclass refbar";
    if (*name->name)
        text += std::string(" @objectname ") + name->name;
    text += std::string(" @classnamespace ") + (x->classnamespace ? x->classnamespace : VEK_SYM("box"))->name;
    // The same arithmetic as in resize(), so the new box starts in its final place.
    text += rectattr(0, 33, width(x), x->showdetails ? height(x) - 153 : height(x) - 33);
    x->refbar = make(x, text, &x->refbarbox);
    if (!x->refbar)
        return;
    // The refbar is a box class, so it is registered under "box" and not through attach(), which
    // uses "nobox".
    object_attach_byptr_register(x, x->refbar, VEK_SYM("box"));
    if (d)
        object_method(x->refbar, VEK_SYM("dictionary_categories"), d);
}

void make_details(t_refbarwindow *x)
{
    /* the panel first: it stands behind the details */
    if (!x->panel) {
        // This rectangle is only a starting value. show_operators() ends with resize(), which sets
        // the final one.
        x->panel = make(x, "@vekclass panel @border 1 @rounded 0" + rectattr(0, height(x) - 118, width(x) + 1, 120), &x->panelbox);
        if (x->panel) {
            jcolor_linkcolor(x->panel, VEK_SYM("toolbar_disabled_active"), VEK_SYM("bordercolor"));
            jcolor_linkcolor(x->panel, VEK_SYM("refbar_details_background"), VEK_SYM("bgcolor"));
        }
    }
    if (!x->details) {
        x->details = make(x, std::string("@vekclass markup @fontsize 12 @border 11 @fontname ") +
                                 systemfontsym()->name + rectattr(0, height(x) - 120, width(x), 120), &x->detailsbox);
        if (object *d = x->details) {
            jcolor_linkcolor(d, VEK_SYM("refbar_details_background"), VEK_SYM("bgcolor"));
            jcolor_linkcolor(d, VEK_SYM("vekwindow_posttext"), VEK_SYM("textcolor"));
            jcolor_linkcolor(d, VEK_SYM("refbar_details_linkcolor"), VEK_SYM("linkcolor"));
            // Clicks on links in the details arrive at x as "linkaction", handled by
            // rw_linkaction().
            object_attr_setobj(d, VEK_SYM("listener"), x);
            object_attr_setsym(d, VEK_SYM("listenermessage"), VEK_SYM("linkaction"));
            // The fields fill the atoms after the name and format in the order link, 0, italic,
            // underline. "o" is therefore an underlined link, while "m" and "at" are plain
            // italics.
            const struct {
                const char *name, *format;
                long link, italic, underline;
            } elements[] = {{"o", "object %s", 1, 0, 1}, {"m", "message %s", 0, 1, 0}, {"at", "attribute %s", 0, 1, 0}};
            for (auto &e : elements) {
                atom a[6];
                atom_setsym(a, gensym(e.name));
                atom_setsym(a + 1, gensym(e.format));
                atom_setlong(a + 2, e.link);
                atom_setlong(a + 3, 0);
                atom_setlong(a + 4, e.italic);
                atom_setlong(a + 5, e.underline);
                typedmess(d, VEK_SYM("define_element"), 6, a);
            }
        }
    }
    // Both boxes outlive a change of contents, so the old text has to be cleared on each call.
    if (x->details) {
        typedmess(x->details, VEK_SYM("set"), 0, nullptr);
        object_method(x->details, VEK_SYM("prepend2"), "");
    }
}

/* What leads to the operator list first records where the window was and
 * stops following the kernel object's active window. */
void leave_for_operators(t_refbarwindow *x)
{
    push_history(x);
    x->name = nullptr;
    detach(x, x->kernel);
    x->kernel = nullptr;
}

// All conditions are tested before anything is built, so when there is no target, no special name
// space or no dictionary, the present contents stay as they are. With reset the filter is cleared
// as well; rw_new() passes false.
void show_operators(t_refbarwindow *x, bool reset)
{
    if (!x->target)
        return;
    update_namespace(x);
    if (x->classnamespace == VEK_SYM("box"))
        return;
    // The symbol may be bound to anything, so the pointer is checked with object_valid() before
    // its class name is asked for.
    auto *d = (object *)x->classnamespace->thing;
    if (!d || !object_valid(d) || object_classname(d) != VEK_SYM("dictionary"))
        return;
    make_comment(x, "operator list");
    make_refbar(x, (_dictionary *)d);
    make_details(x);
    if (reset && x->refbar)
        object_method(x->refbar, VEK_SYM("perform_filter_contains"), VEK_SYM(""));
    object_attr_setsym(x->patcher, VEK_SYM("title"), gensym_tr("Operators"));
    // Must come last, because the calls above may have made new boxes.
    resize(x);
}

void show_object(t_refbarwindow *x, symbol *name, symbol *refname)
{
    if (name == x->name && refname == x->refname)
        return;
    // Has to precede the changes below: it decides by the name space being left and stores the old
    // refname.
    push_history(x);
    x->name = name ? object_refpage_objname2objname(name) : nullptr;
    update_namespace(x);
    /* no class information is held: nothing more to show */
    x->refname = VEK_SYM("");
    resize(x);
}

// An empty selection leads to the operator list, a single box to that box's object, and several
// boxes leave the display alone. Nothing happens while the view is hidden; rw_notify() calls this
// again when "visible" changes.
void check_selection(t_refbarwindow *x)
{
    if (!x->view || !patcherview_get_visible(x->view))
        return;
    long n = 0;
    atom *boxes = nullptr;
    if (x->target)
        object_attr_getvalueof(x->target, VEK_SYM("selectedboxes"), &n, &boxes);
    if (!n) {
        // "box" and "zepo" are left out because an empty selection there should not replace what
        // is shown with an operator list.
        if (x->classnamespace != VEK_SYM("box") && x->classnamespace != VEK_SYM("zepo")) {
            leave_for_operators(x);
            show_operators(x, true);
        }
    } else if (n == 1) {
        auto *b = (_jbox *)atom_getobj(boxes);
        auto *o = b ? (object *)jbox_get_object(b) : nullptr;
        if (o) {
            symbol *cls = object_classname(o), *name = cls;
            // A subpatcher is looked up by its help name and other objects by a non-empty
            // "description". Failing both, the class name is used.
            if (cls == VEK_SYM("jpatcher") && zgetfn(o, VEK_SYM("helpname"))) {
                char help[512] = "";
                object_method(o, VEK_SYM("helpname"), help);
                // Ends the string even if the whole buffer was filled.
                help[sizeof help - 1] = 0;
                name = gensym(help);
            } else if (symbol *desc = object_attr_getsym(b, VEK_SYM("description")); desc && *desc->name)
                name = desc;
            /* objects keep no reference-page names of their own here */
            show_object(x, name, nullptr);
        }
    }
    // The atom array is handed over by object_attr_getvalueof(), so every path after that call has
    // to reach this line. Do not return from the branches above.
    sysmem_freeptr(boxes);
}

// Reacts only when w is the owner's holder and its view is neither the sidebar's own nor the
// present target. The new target is the owner's current tab, not the view that w reports.
void follow(t_refbarwindow *x, object *w)
{
    object *a = w && zgetfn(w, VEK_SYM("getassoc")) ? (object *)object_method(w, VEK_SYM("getassoc")) : nullptr;
    if (a == x->view || !x->owner || a == x->target || w != x->holder)
        return;
    // When the target is the owner, its registration must survive, because rw_new() made it and
    // "free" from the owner is still needed.
    if (x->target != x->owner)
        detach(x, x->target);
    object *tab = nullptr;
    object_method(x->owner, VEK_SYM("currenttabpatcherview"), &tab);
    x->target = tab;
    if (tab != x->owner)
        attach(x, tab);
    // Comes before check_selection(), which picks its branch by the name space of the new target.
    update_namespace(x);
    check_selection(x);
}

// Replaces an existing view. The old one is detached before it is freed, so its "free" message
// does not reach rw_notify(). The second argument, an empty symbol, is passed only when standalone
// is set.
object *rw_makepatcherview(t_refbarwindow *x, long standalone)
{
    if (x->view) {
        detach(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    atom args[2];
    atom_setobj(args, x->patcher);
    atom_setsym(args + 1, VEK_SYM(""));
    auto *v = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("patcherview"), standalone ? 2 : 1, args);
    if (!v)
        return nullptr;
    x->view = v;
    attach(x, v);
    object_attr_setobj(v, VEK_SYM("owner"), x);
    return v;
}

void *rw_new(symbol *, long argc, atom *argv)
{
    // Both helpers give null for an argument that is absent or of another type. Argument 0 is the
    // name, 1 the reference name and 3 the owner view.
    auto sym = [&](long i) { return argc > i && atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i) : nullptr; };
    auto obj = [&](long i) { return argc > i && atom_gettype(argv + i) == ATOM_OBJ ? (object *)atom_getobj(argv + i) : nullptr; };
    object *vek = (object *)VEK_SYM("vek")->thing;
    object *active = vek ? (object *)object_attr_getobj(vek, VEK_SYM("activewindow")) : nullptr;
    auto *x = (t_refbarwindow *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Only the fields that start non-zero are set here. Pointers such as view are tested before
    // they are first assigned, which relies on object_alloc() returning cleared memory.
    x->showdetails = 1;
    x->rect = {600, 100, 250, 600};
    x->back = new std::deque<entry>();
    x->fwd = new std::deque<entry>();
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    if (!x->patcher) {
        // This runs rw_free() on a half-built object, which works because null fields are skipped
        // there and target and owner are both still null.
        object_free(x);
        return nullptr;
    }
    const double defrect[4] = {600, 100, 250, 600};
    object_attr_setdouble_array(x->patcher, VEK_SYM("defrect"), 4, defrect);
    object_attr_setsym(x->patcher, VEK_SYM("title"), VEK_SYM("Documentation"));
    object_attr_setchar(x->patcher, VEK_SYM("presentation"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setsym(x->patcher, VEK_SYM("toolbarid"), VEK_SYM("refbar"));
    jcolor_linkcolor(x->patcher, VEK_SYM("inspector_background"), VEK_SYM("locked_bgcolor"));
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("enablehscroll"), 0);
    object_attr_setchar(x->patcher, VEK_SYM("enablevscroll"), 0);
    attach(x, x->patcher);
    x->owner = obj(3);
    attach(x, x->owner);
    if (x->owner) {
        object_method(x->owner, VEK_SYM("getholder"), &x->holder);
        // The view does not exist yet, so this only picks the target and name space; the selection
        // check inside returns at once.
        follow(x, active);
        update_namespace(x);
    }
    /* the view makes no window: the drawer shows it, or the patcher opens one */
    rw_makepatcherview(x, 1);
    if (symbol *name = sym(0); name && *name->name)
        show_object(x, name, sym(1));
    else if (x->owner)
        show_operators(x, false);
    // An owner that understands "setdocwindowview" receives the view to show. With no owner at
    // all, the patcher opens its own window.
    if (x->owner && zgetfn(x->owner, VEK_SYM("setdocwindowview")))
        object_method(x->owner, VEK_SYM("setdocwindowview"), x->view);
    else if (!x->owner)
        object_method(x->patcher, VEK_SYM("vis"));
    // Attached last, so active window changes during construction are not delivered to a sidebar
    // that is still being set up.
    x->kernel = vek;
    attach(x, vek);
    return x;
}

void rw_free(t_refbarwindow *x)
{
    // The target is handled separately below, since it may be the owner, which this loop has
    // already detached.
    for (object *o : {x->kernel, x->owner, x->view, x->refbar})
        detach(x, o);
    if (x->target != x->owner)
        detach(x, x->target);
    // Detaching first keeps the patcher's "free" message from reaching rw_notify(), which would
    // free x a second time. When rw_notify() started the freeing, patcher is already null and this
    // block is skipped.
    if (_jpatcher *p = x->patcher) {
        detach(x, p);
        x->patcher = nullptr;
        object_free(p);
    }
    delete x->back;
    delete x->fwd;
}

// Returns null for other messages, which lets rw_notify() go on to its drag tests.
symbol *changed_attr(symbol *msg, void *data)
{
    return msg == VEK_SYM("attr_modified") && data ? (symbol *)object_method(data, VEK_SYM("getname")) : nullptr;
}

void rw_notify(t_refbarwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("free")) {
        // The boxes go with the patcher, so all pointers to them are dropped rather than freed.
        // patcher is cleared before object_free() so that rw_free() does not free it again. x no
        // longer exists after that call, hence the immediate return.
        if (sender == x->patcher) {
            detach(x, x->view);
            x->patcher = nullptr;
            x->view = nullptr;
            x->refbar = x->comment = x->panel = x->details = nullptr;
            x->commentbox = x->panelbox = x->detailsbox = x->refbarbox = nullptr;
            object_free(x);
            return;
        }
        // No early exit from the loop, because one sender can sit in two fields, as when target
        // and owner are the same view.
        for (object **o : {&x->target, &x->view, &x->owner, &x->kernel})
            if (sender == *o)
                *o = nullptr;
        if (sender == x->refbar) {
            x->refbar = nullptr;
            x->refbarbox = nullptr;
        }
        return;
    }
    if (msg == VEK_SYM("activetabviewchanged")) {
        // Passing the holder itself satisfies the window test in follow(), so a tab change works
        // without a change of active window.
        follow(x, x->holder);
        update_namespace(x);
    } else if (symbol *attr = changed_attr(msg, data)) {
        if (sender == x->kernel && attr == VEK_SYM("activewindow")) {
            follow(x, (object *)object_attr_getobj(x->kernel, VEK_SYM("activewindow")));
            update_namespace(x);
        } else if (sender == x->target && attr == VEK_SYM("selectedboxes") && !x->dragging)
            check_selection(x);
        else if (sender == x->view && attr == VEK_SYM("rect"))
            resize(x);
        else if (sender == x->view && attr == VEK_SYM("visible"))
            check_selection(x); /* shown in the drawer after it was made */
    } else if (sender == x->target && msg == VEK_SYM("startdrag"))
        x->dragging = 1;
    else if (sender == x->target && msg == VEK_SYM("enddrag")) {
        x->dragging = 0;
        check_selection(x);
    }
}

// Example for going back: with back holding A, B and forward empty, A is popped and shown, and the
// place being left is pushed to forward, leaving back with B. The flag is cleared afterwards so
// that the next ordinary move counts as new.
void step(t_refbarwindow *x, bool back)
{
    std::deque<entry> &list = back ? *x->back : *x->fwd;
    if (list.empty())
        return;
    // Copied, because pop_front() destroys the element.
    const entry e = list.front();
    list.pop_front();
    (back ? x->goingback : x->goingfwd) = 1;
    if (e.name == VEK_SYM("operators")) {
        leave_for_operators(x);
        show_operators(x, true);
    } else
        show_object(x, e.name, e.refname);
    (back ? x->goingback : x->goingfwd) = 0;
}

/* "showdoc" type T name N [display D] */
void rw_showdoc(t_refbarwindow *x, symbol *, long argc, atom *argv)
{
    symbol *type = nullptr, *name = nullptr, *display = nullptr;
    // Arguments are read as key and value pairs in any order. Unknown keys are skipped, and so is
    // a last key without a value.
    for (long i = 0; i + 1 < argc; i += 2) {
        symbol *key = atom_getsym(argv + i), *value = atom_getsym(argv + i + 1);
        if (key == VEK_SYM("type"))
            type = value;
        else if (key == VEK_SYM("name"))
            name = value;
        else if (key == VEK_SYM("display"))
            display = value;
    }
    if (!name || !*name->name)
        return;
    if (type == VEK_SYM("refpage")) {
        // With a display name, that becomes the object name and the given name becomes the
        // reference name.
        show_object(x, display ? display : name, display ? name : nullptr);
        return;
    }
    // A tutorial named "intro" is searched for as "intro.vektut.xml". Types other than tutorial
    // and vignette use the name unchanged.
    std::string file = name->name;
    if (type == VEK_SYM("tutorial"))
        file += ".vektut.xml";
    else if (type == VEK_SYM("vignette"))
        file += ".vekvig.xml";
    char filename[VEK_PATH_MAX];
    std::snprintf(filename, sizeof filename, "%s", file.c_str());
    short path = 0;
    t_fourcc type_out = 0;
    char full[VEK_PATH_MAX];
    // Either call returns non-zero on failure, and the request is then dropped silently.
    if (locatefile_extended(filename, &path, &type_out, nullptr, 0) ||
        path_toabsolutesystempath(path, filename, full))
        return;
    object *vek = (object *)VEK_SYM("vek")->thing;
    if (vek && zgetfn(vek, VEK_SYM("showdoc"))) {
        atom a;
        atom_setsym(&a, gensym(full));
        typedmess(vek, VEK_SYM("showdoc"), 1, &a);
    }
}

void rw_linkaction(t_refbarwindow *x, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return;
    symbol *first = atom_getsym(argv);
    // "object" is followed by a name. "link" is followed by the pairs that rw_showdoc() expects,
    // so its own atom is skipped: "link type refpage name N" passes on four atoms.
    if (first == VEK_SYM("object") && argc > 1)
        show_object(x, atom_getsym(argv + 1), nullptr);
    else if (first == VEK_SYM("link"))
        rw_showdoc(x, VEK_SYM("showdoc"), argc - 1, argv + 1);
}

void rw_linkshowdescription(t_refbarwindow *, long, atom *) {}

void rw_linkshowoperators(t_refbarwindow *x, long argc, atom *argv)
{
    if (argc > 0 && argv && atom_getsym(argv) == VEK_SYM("operators")) {
        leave_for_operators(x);
        show_operators(x, true);
    }
}

// Null text becomes the empty symbol, the same filter that show_operators() uses for a reset.
void rw_performsearch(t_refbarwindow *x, symbol *text)
{
    if (x->refbar)
        object_method(x->refbar, VEK_SYM("perform_filter_contains"), text ? text : VEK_SYM(""));
}

long rw_updatecommand(t_refbarwindow *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(x, cmd);
}

// The commands return no error even when nothing could be opened; the outcome is in the result
// atom, where -1 means there was nothing to open. A null result is allowed.
t_vek_err answer(atom *result, long v)
{
    if (result)
        atom_setlong(result, v);
    return VEK_ERR_NONE;
}

t_vek_err ac_help(t_refbarwindow *x, symbol *, long, atom *, atom *r)
{
    return answer(r, x->name ? classname_openhelp_ex(x->classnamespace, x->name->name) : -1);
}
t_vek_err ac_ref(t_refbarwindow *x, symbol *, long, atom *, atom *r)
{
    return answer(r, x->name && x->refname ? classname_openrefpage_ex(x->classnamespace, x->refname->name) : -1);
}
t_vek_err ac_back(t_refbarwindow *x, symbol *, long, atom *, atom *r)
{
    step(x, true);
    return answer(r, 0);
}
t_vek_err ac_fwd(t_refbarwindow *x, symbol *, long, atom *, atom *r)
{
    step(x, false);
    return answer(r, 0);
}
t_vek_err ac_close(t_refbarwindow *x, symbol *, long, atom *, atom *r)
{
    if (x->target)
        object_method(x->target, VEK_SYM("closesidebar"));
    return answer(r, 0);
}
// For commands that are registered for the sake of their enabler alone.
t_vek_err ac_none(t_refbarwindow *, symbol *, long, atom *, atom *r) { return answer(r, 0); }

// False for the operator list, both because name is null there and because its name space is
// neither "box" nor "zepo".
long en_help(t_refbarwindow *x, symbol *)
{
    return x->refbar && x->name && (x->classnamespace == VEK_SYM("box") || x->classnamespace == VEK_SYM("zepo"));
}
long en_ref(t_refbarwindow *x, symbol *) { return x->refbar && x->name; }
long en_back(t_refbarwindow *x, symbol *) { return !x->back->empty(); }
long en_fwd(t_refbarwindow *x, symbol *) { return !x->fwd->empty(); }
long en_always(t_refbarwindow *, symbol *) { return 1; }
// Besides enabling the command, this updates its checked state to show whether the view has the
// focus.
long en_title(t_refbarwindow *x, symbol *cmd)
{
    jmenu_command_setstate(cmd, x->view && object_method(x->view, VEK_SYM("hasfocus")) ? 1 : 0);
    return 1;
}

t_vek_err get_view(t_refbarwindow *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->view); }

} // namespace

VEK_BEGIN_C
void refbarwindow_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("refbarwindow", (method)rw_new, (method)rw_free, sizeof(t_refbarwindow), nullptr,
                            ATOM_GIMME, 0);
    // These handlers take plain C arguments, so their signatures must match what the senders pass.
    // Unlike showdoc, the link handlers get no leading message symbol.
    const std::pair<method, const char *> cant[] = {
        {(method)rw_notify, "notify"},
        {(method)rw_updatecommand, "updatecommand"},
        {(method)rw_linkaction, "linkaction"},
        {(method)rw_linkshowdescription, "linkshowdescription"},
        {(method)rw_linkshowoperators, "linkshowoperators"},
        {(method)rw_makepatcherview, "makepatcherview"},
    };
    for (const auto &m : cant)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
    class_addmethod(c, (method)rw_showdoc, "showdoc", ATOM_GIMME, 0);
    class_addmethod(c, (method)rw_performsearch, "performsearch", ATOM_DEFSYM, 0);
    const struct {
        const char *name;
        t_vek_err (*action)(t_refbarwindow *, symbol *, long, atom *, atom *);
        long (*enabler)(t_refbarwindow *, symbol *);
    } commands[] = {
        {"refbar_help", ac_help, en_help},          {"refbar_ref", ac_ref, en_ref},
        {"refbar_back", ac_back, en_back},          {"refbar_fwd", ac_fwd, en_fwd},
        {"closesidebar", ac_close, en_always},      {"sidebarsearchbarenabler", ac_none, en_always},
        {"titleenabler", ac_none, en_title},
    };
    for (const auto &m : commands)
        class_addcommand(c, (method)m.action, (method)m.enabler, nullptr, gensym(m.name));
    class_addattr(c, attribute_new("view", VEK_SYM("object"), ATTR_READONLY, (method)get_view, nullptr));
    // Written straight into the field with no setter, so a new value shows at the next resize().
    class_addattr(c, attr_offset_new("showdetails", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_refbarwindow, showdetails)));
    class_addattr(c, attr_offset_new("ownerpatcherview", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_refbarwindow, owner)));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

// The positions match what rw_new() reads. The empty name makes it start with the operator list,
// and a null owner makes it open a window of its own.
object *refbarwindow_new(object *owner)
{
    refbarwindow_initclass();
    atom a[4];
    atom_setsym(a, VEK_SYM(""));
    atom_setsym(a + 1, VEK_SYM(""));
    atom_setlong(a + 2, 0);
    atom_setobj(a + 3, owner);
    return (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("refbarwindow"), 4, a);
}
VEK_END_C
