/* The patcher view's attributes, registered from one table in the class's
 * order. Flag 0x202 marks values neither the user nor code may set; an
 * offset attribute without a getter or setter reads or writes its field. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "patcher/accessors.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using getter = t_vek_err (*)(t_patcherview *, void *, long *, atom **);
using setter = t_vek_err (*)(t_patcherview *, void *, long, atom *);

const long readonly = 0x202;

// Shared by the rectangle getters. The four atoms are always in the order x, y, width, height, the
// same order rect_of reads, so a value that was read can be set again unchanged.
t_vek_err answer_rect(long *ac, atom **av, const _rect &r)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    const double v[4] = {r.x, r.y, r.width, r.height};
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*av + i, v[i]);
    return VEK_ERR_NONE;
}

// Needs at least four atoms and ignores further ones. On failure r stays unset, so a caller must
// return before using it. The sign of width and height is not checked here.
bool rect_of(long ac, atom *av, _rect &r)
{
    if (ac < 4 || !av)
        return false;
    r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

// Reduces a number to 0 or 1, so 5 is stored as 1. When the value is missing v is not touched,
// which lets a setter pass a view field directly and keep its old value on failure.
bool flag_of(long ac, atom *av, char &v)
{
    if (ac < 1 || !av)
        return false;
    v = atom_getlong(av) != 0;
    return true;
}

/* ---- state ---- */

t_vek_err set_visible(t_patcherview *x, void *, long ac, atom *av)
{
    char v;
    if (!flag_of(ac, av, v))
        return VEK_ERR_GENERIC;
    // The setter does not write v_visible itself. Showing and hiding each go through their own
    // function, and a plain store into the field would skip that work.
    if (v)
        patcherview_dovisible(x, 1);
    else
        patcherview_invis(x);
    return VEK_ERR_NONE;
}

// Passes the flag to patcherview_setlocked in place of storing it here; the attribute is still
// read straight from v_locked, as its table row has no getter.
t_vek_err set_locked(t_patcherview *x, void *, long ac, atom *av)
{
    char v;
    if (!flag_of(ac, av, v))
        return VEK_ERR_GENERIC;
    patcherview_setlocked(x, v);
    return VEK_ERR_NONE;
}

t_vek_err set_presentation(t_patcherview *x, void *, long ac, atom *av)
{
    char v;
    if (!flag_of(ac, av, v))
        return VEK_ERR_GENERIC;
    patcherview_setpresentation(x, v);
    return VEK_ERR_NONE;
}

t_vek_err set_fitinwindow(t_patcherview *x, void *, long ac, atom *av)
{
    return flag_of(ac, av, x->v_fitinwindow) ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

/* "enablehscroll" and "hasvertscroll" and their twins: integers only. */
t_vek_err set_scroll(t_patcherview *x, void *attr, long ac, atom *av)
{
    // The type test refuses floats and symbols: 1 is accepted, 1.0 is an error and changes
    // nothing.
    if (ac < 1 || !av || atom_gettype(av) != ATOM_LONG)
        return VEK_ERR_GENERIC;
    // Four attributes share this setter, so it asks the attribute for its name. Symbols are
    // unique, which makes the pointer comparison enough. For "hasvertscroll" neither comparison
    // holds, so v_enablevscroll is written; a fifth attribute using this setter would also land
    // there unless it is added to the test.
    symbol *name = (symbol *)object_method(attr, VEK_SYM("getname"));
    const bool horizontal = name == VEK_SYM("enablehscroll") || name == VEK_SYM("hashorizscroll");
    (horizontal ? x->v_enablehscroll : x->v_enablevscroll) = atom_getlong(av) != 0;
    // Called after the field is written, so that the scroll bars are brought in line with the new
    // value.
    patcherview_setscrollbars(x);
    return VEK_ERR_NONE;
}

t_vek_err set_inhibit(t_patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != ATOM_LONG)
        return VEK_ERR_GENERIC;
    x->v_inhibitosboundsconstraints = atom_getlong(av) != 0;
    return VEK_ERR_NONE;
}

/* ---- zoom and geometry ---- */

t_vek_err get_zoomfactor(t_patcherview *x, void *, long *ac, atom **av)
{
    // A view without a canvas reports 1.0, the unscaled size.
    return atom_answer_float(ac, av, x->v_component ? x->v_component->getZoomFactor() : 1.0);
}

t_vek_err set_zoomfactor(t_patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // The zoom lives in the canvas and the view has no field for it here. Setting it before there
    // is a canvas succeeds but leaves no trace, and get_zoomfactor still answers 1.0.
    if (x->v_component)
        x->v_component->ZoomTo(atom_getfloat(av), false, {0, 0});
    return VEK_ERR_NONE;
}

t_vek_err get_rect(t_patcherview *x, void *, long *ac, atom **av)
{
    _rect r;
    patcherview_getrect(x, &r);
    return answer_rect(ac, av, r);
}

t_vek_err set_rect(t_patcherview *x, void *, long ac, atom *av)
{
    _rect r;
    if (!rect_of(ac, av, r))
        return VEK_ERR_GENERIC;
    // The owner is offered the rectangle first, and if it takes it the view's window is left
    // alone. A view with neither a willing owner nor a window still answers success.
    if (patcherview_owner_rect(x, "setrect", &r))
        return VEK_ERR_NONE;
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("setrect"), &r);
    return VEK_ERR_NONE;
}

t_vek_err get_windowrect(t_patcherview *x, void *, long *ac, atom **av)
{
    _rect r;
    patcherview_getwindowrect(x, &r);
    return answer_rect(ac, av, r);
}

t_vek_err set_windowrect(t_patcherview *x, void *, long ac, atom *av)
{
    _rect r;
    if (!rect_of(ac, av, r))
        return VEK_ERR_GENERIC;
    if (patcherview_owner_rect(x, "setwindowrect", &r))
        return VEK_ERR_NONE;
    // The window hears "willsetwindowrect" before the change and "didsetwindowrect" after it. Keep
    // the two paired: an early return between them would leave the window waiting for the second.
    // When the owner takes the rectangle, neither is sent.
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("willsetwindowrect"));
    juce::ComponentPeer *peer = x->v_component ? x->v_component->getPeer() : nullptr;
    // Fractions are rounded outward so that the window covers the whole rectangle. With x 10.5 and
    // width 100.2 the left edge is 10 and the right edge 111, which is 110.7 rounded up, giving
    // 101 pixels. The last argument tells JUCE that the window is not full screen.
    if (peer)
        peer->setBounds(juce::Rectangle<int>::leftTopRightBottom((int)std::floor(r.x), (int)std::floor(r.y),
                                                                 (int)std::ceil(r.x + r.width), (int)std::ceil(r.y + r.height)),
                        false);
    else if (x->v_window)
        object_method(x->v_window, VEK_SYM("setrect"), &r);
    if (x->v_window)
        object_method(x->v_window, VEK_SYM("didsetwindowrect"));
    return VEK_ERR_NONE;
}

t_vek_err get_viewspan(t_patcherview *x, void *, long *ac, atom **av)
{
    _rect r;
    patcherview_getviewspan(x, &r);
    return answer_rect(ac, av, r);
}

// Also serves "unclippedcanvasrect" in the table, so both attributes report the same rectangle and
// a change here alters both.
t_vek_err get_visiblecanvasrect(t_patcherview *x, void *, long *ac, atom **av)
{
    _rect r;
    patcherview_getvisiblecanvasrect(x, &r);
    return answer_rect(ac, av, r);
}

t_vek_err set_visiblecanvasrect(t_patcherview *x, void *, long ac, atom *av)
{
    _rect r;
    if (!rect_of(ac, av, r))
        return VEK_ERR_GENERIC;
    patcherview_setvisiblecanvasrect(x, &r);
    return VEK_ERR_NONE;
}

/* A new toolbar set rebuilds the shown toolbars' items; the first one
 * (nothing before) rebuilds nothing. */
t_vek_err set_toolbarid(t_patcherview *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    symbol *old = x->v_toolbarid;
    x->v_toolbarid = atom_getsym(av);
    // The new name is stored before this test, so "refreshtoolbars" already finds it in the field.
    // Setting the same name again sends nothing, nor does a change while the toolbar is hidden or
    // the view has no frame.
    if (old && old != x->v_toolbarid && x->v_toolbarvisible && x->v_frame)
        object_method(x, VEK_SYM("refreshtoolbars"));
    return VEK_ERR_NONE;
}

t_vek_err set_owner(t_patcherview *x, void *, long ac, atom *av)
{
    object *o = ac > 0 && av ? (object *)atom_getobj(av) : nullptr;
    // The field is written even when no object came, so an empty or null value clears the owner
    // and answers VEK_ERR_GENERIC. The title, dirty state and file names follow v_owner, so they
    // switch to the patcher's at the same moment.
    x->v_owner = o;
    return o ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

/* A window that cannot grow gives the drawer the room to the right of the
 * view on its display, less 40. */
t_vek_err get_drawerwidth(t_patcherview *x, void *, long *ac, atom **av)
{
    t_atom_long width = x->v_drawerwidth;
    // Without a window the target is the view itself, which the next test excludes, so the stored
    // width is the answer then.
    object *target = x->v_window ? (object *)object_method(x->v_window, VEK_SYM("getwind")) : (object *)x;
    // The attribute must exist as well as be 0: a window that has no "hasgrow" counts as one that
    // can grow.
    if (target && target != (object *)x && object_attr_get(target, VEK_SYM("hasgrow")) &&
        !object_attr_getlong(target, VEK_SYM("hasgrow"))) {
        _rect r;
        patcherview_getrect(x, &r);
        // The top right corner of the view picks the display. On one whose right edge is at 1920,
        // a view at x 100 with width 800 gets 1920 - (100 + 800 + 40) = 980. If no display is
        // found, the stored width stays.
        const juce::Point<int> right((int)(r.x + r.width), (int)r.y);
        if (const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(right))
            width = (t_atom_long)(d->totalArea.getRight() - (r.x + r.width + 40));
    }
    return atom_answer_long(ac, av, width);
}

/* ---- what the view shows ---- */

t_vek_err get_nextview(t_patcherview *x, void *, long *ac, atom **av)
{
    object *next = nullptr;
    const long n = object_attr_getlong(x->v_patcher, VEK_SYM("numviews"));
    // Searches the patcher's views for this one and takes its neighbour. The loop stops before the
    // last index because that view has no successor: with three views only 0 and 1 are compared,
    // and the third answers null.
    for (long i = 0; i + 1 < n; ++i)
        if (object_method(x->v_patcher, VEK_SYM("getnthview"), (void *)(t_ptr_int)i) == x) {
            next = (object *)object_method(x->v_patcher, VEK_SYM("getnthview"), (void *)(t_ptr_int)(i + 1));
            break;
        }
    return atom_answer_obj(ac, av, next);
}

t_vek_err get_topview(t_patcherview *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x); }

t_vek_err get_viewownswindow(t_patcherview *x, void *, long *ac, atom **av)
{
    // Both the flag and the window's class must agree; a window object of any class but "jwind"
    // answers 0 even when v_ownswindow is set.
    const bool owns = x->v_ownswindow && x->v_window && object_classname(x->v_window) == VEK_SYM("jwind");
    return atom_answer_long(ac, av, owns ? 1 : 0);
}

t_vek_err get_dirty(t_patcherview *x, void *, long *ac, atom **av)
{
    // The owner stands in for the patcher only if it has a "dirty" attribute of its own. set_dirty
    // makes the same choice, and the two must stay alike, or a value set on one object would be
    // read from the other.
    object *o = x->v_owner && object_attr_get(x->v_owner, VEK_SYM("dirty")) ? x->v_owner : (object *)x->v_patcher;
    return atom_answer_long(ac, av, object_attr_getchar(o, VEK_SYM("dirty")));
}

t_vek_err set_dirty(t_patcherview *x, void *, long ac, atom *av)
{
    object *o = x->v_owner && object_attr_get(x->v_owner, VEK_SYM("dirty")) ? x->v_owner : (object *)x->v_patcher;
    return object_attr_setvalueof(o, VEK_SYM("dirty"), ac, av);
}

/* "name", "filepath", "savefilepath", "filename": the owner's, else the patcher's. */
t_vek_err get_forwarded(t_patcherview *x, void *attr, long *ac, atom **av)
{
    // One getter serves four attributes and uses the attribute's own name for the lookup. The
    // choice between owner and patcher is made for each name, so an owner with a "name" but no
    // "filepath" supplies only the first.
    symbol *name = (symbol *)object_method(attr, VEK_SYM("getname"));
    object *o = x->v_owner && object_attr_get(x->v_owner, name) ? x->v_owner : (object *)x->v_patcher;
    return object_attr_getvalueof(o, name, ac, av);
}

t_vek_err get_title(t_patcherview *x, void *, long *ac, atom **av)
{
    // The sources rank in this order: the owner's title, the title set on the view, then the
    // patcher's window title. An owner that has the attribute wins even if its title is empty.
    if (x->v_owner && object_attr_get(x->v_owner, VEK_SYM("title")))
        return atom_answer_sym(ac, av, object_attr_getsym(x->v_owner, VEK_SYM("title")));
    if (x->v_title)
        return atom_answer_sym(ac, av, x->v_title);
    long explicit_ = 0;
    symbol *title = jpatcher_get_windowtitle(x->v_patcher, &explicit_);
    const char *text = title && *title->name ? title->name : str_tr("sub patch");
    // Brackets mark a patcher inside a box whose title was not set explicitly: "osc" is shown as
    // "[osc]". An explicit title, a patcher without a containing box and an abstraction being
    // edited stay plain.
    const bool plain = explicit_ || !jpatcher_get_box(x->v_patcher) || object_attr_getchar(x->v_patcher, VEK_SYM("editedabstraction"));
    // The two choices differ only for a title symbol with empty text: a locked view outside
    // presentation answers that empty title, other views the translated fallback.
    if (plain)
        return atom_answer_sym(ac, av, x->v_locked && !x->v_presentation && title ? title : gensym(text));
    char buffer[512];
    // The buffer holds 509 characters of text besides the brackets and the closing zero. snprintf
    // cuts a longer title, which then loses its end and the closing bracket.
    snprintf(buffer, sizeof buffer, "[%s]", text);
    return atom_answer_sym(ac, av, gensym(buffer));
}

t_vek_err get_titleoverride(t_patcherview *x, void *, long *ac, atom **av)
{
    long explicit_ = 0;
    jpatcher_get_windowtitle(x->v_patcher, &explicit_);
    // Having the attribute is enough for the owner to count, whatever its value, which matches the
    // first test in get_title.
    const bool owner = x->v_owner && object_attr_get(x->v_owner, VEK_SYM("title"));
    return atom_answer_long(ac, av, owner || x->v_title || explicit_ ? 1 : 0);
}

t_vek_err get_bgcolor(t_patcherview *x, void *, long *ac, atom **av)
{
    if (!x->v_patcher)
        return VEK_ERR_GENERIC;
    // The colour follows the lock state, so the same patcher can report different colours through
    // two views. The table gives this attribute a refusing setter.
    return object_attr_getvalueof(x->v_patcher, x->v_locked ? VEK_SYM("locked_bgcolor") : VEK_SYM("editing_bgcolor"), ac, av);
}


/* The canvas's selected boxes or cords as the attribute's atoms; none and
 * -1 without a canvas and in mapping mode. */
t_vek_err get_selection(t_patcherview *x, long *ac, atom **av, bool cords)
{
    long n = 0;
    atom *list = nullptr;
    PatcherComponent *c = x->v_component;
    // Starts at -1 so that a missing canvas takes the same path as a refused request. Only 0 means
    // that list and n are filled in.
    const long got = !c ? -1 : cords ? c->getSelectedLines(&n, &list) : c->getSelectedBoxes(&n, &list, 0, 0);
    t_vek_err err = got == 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
    char alloc = 0;
    // An empty selection and a failure both give a count of 0; the error code tells them apart,
    // VEK_ERR_NONE for the first and VEK_ERR_GENERIC for the second.
    if (got != 0 || n == 0)
        *ac = 0;
    else if ((err = atom_alloc_array(n, ac, av, &alloc)) == VEK_ERR_NONE)
        std::copy(list, list + n, *av);
    // The canvas's list is copied into the caller's atoms and then released here, also when the
    // allocation failed or nothing was selected.
    sysmem_freeptr(list);
    return err;
}

t_vek_err get_selectedboxes(t_patcherview *x, void *, long *ac, atom **av) { return get_selection(x, ac, av, false); }

t_vek_err set_selectedboxes(t_patcherview *x, void *, long ac, atom *av)
{
    if (!x->v_component)
        return VEK_ERR_GENERIC;
    std::vector<BoxComponent *> boxes;
    // Boxes without a component on this canvas are skipped silently. The list replaces the
    // selection, so an empty one, or one with no known box, hands over an empty vector.
    for (long i = 0; i < ac && av; ++i)
        if (BoxComponent *c = x->v_component->getBoxComponent((object *)atom_getobj(av + i)))
            boxes.push_back(c);
    x->v_component->setSelectedBoxes(boxes);
    return VEK_ERR_NONE;
}

t_vek_err get_selectedlines(t_patcherview *x, void *, long *ac, atom **av) { return get_selection(x, ac, av, true); }

/* Exactly the listed cords (or their monikers) become the selection. */
t_vek_err set_selectedlines(t_patcherview *x, void *, long ac, atom *av)
{
    if (!x->v_component)
        return VEK_ERR_GENERIC;
    x->v_component->setSelectedLines(ac, av);
    return VEK_ERR_NONE;
}

t_vek_err get_fonttarget(t_patcherview *x, void *attr, long *ac, atom **av)
{
    t_vek_err err = get_selectedboxes(x, attr, ac, av);
    // With no box selected the patcher itself becomes the target, so a font change then applies to
    // the patcher in place of single boxes.
    if (*ac == 0)
        atom_answer_obj(ac, av, x->v_patcher);
    return err;
}

// Reports an empty value with success, so readers of this attribute must accept a count of 0.
t_vek_err get_editbox(t_patcherview *, void *, long *ac, atom **)
{
    *ac = 0;
    return VEK_ERR_NONE;
}

t_vek_err get_patcherframe(t_patcherview *x, void *, long *ac, atom **av) { return atom_answer_obj(ac, av, x->v_frame); }

// One row of the table below. A null get or set means direct access to the field at offset, so
// such a row needs a real offset whose field fits type and size. Rows that have both functions, or
// are read-only with a getter, can leave offset at 0.
struct attrrow {
    const char *name;
    const char *type;
    long size; /* 4 for the rectangles */
    long flags;
    getter get;
    setter set;
    long offset;
};

// The offset counts bytes from the start of t_patcherview, so moving a field in the struct is
// harmless but changing its type also means changing the type in its row.
#define F(field) ((long)offsetof(t_patcherview, field))
#define G(fn) ((getter)(fn))
#define S(fn) ((setter)(fn))

// Some rows mix both ways of access. "title" and "drawerwidth" have a getter but no setter:
// setting one stores the field, which the getter then weighs against other sources, so the value
// read back can differ. The "has..." scroll names are second names for the "enable..." ones and
// share their fields. "minimumviewspan" is reached by offset alone, so its field must hold four
// doubles in a row.
const attrrow s_attrs[] = {
    {"visible", "char", 0, 0, nullptr, S(set_visible), F(v_visible)},
    {"locked", "char", 0, 0, nullptr, S(set_locked), F(v_locked)},
    {"autolockunselected", "char", 0, 0, nullptr, nullptr, F(v_autolockunselected)},
    {"operateselected", "char", 0, 0, nullptr, nullptr, F(v_operateselected)},
    {"unlockedinteraction", "char", 0, 0, nullptr, nullptr, F(v_unlockedinteraction)},
    {"presentation", "char", 0, 0, nullptr, S(set_presentation), F(v_presentation)},
    {"zoomfactor", "float64", 0, 0, G(get_zoomfactor), S(set_zoomfactor), 0},
    {"nextview", "object", 0, readonly, G(get_nextview), nullptr, 0},
    {"rect", "float64", 4, 0, G(get_rect), S(set_rect), 0},
    {"windowrect", "float64", 4, 0, G(get_windowrect), S(set_windowrect), 0},
    {"viewspan", "float64", 4, readonly, G(get_viewspan), nullptr, 0},
    {"unclippedcanvasrect", "float64", 4, readonly, G(get_visiblecanvasrect), nullptr, 0},
    {"minimumviewspan", "float64", 4, 0, nullptr, nullptr, F(v_minimumviewspan)},
    {"visiblecanvasrect", "float64", 4, 0, G(get_visiblecanvasrect), S(set_visiblecanvasrect), 0},
    {"patcher", "object", 0, readonly, nullptr, nullptr, F(v_patcher)},
    {"topview", "object", 0, readonly, G(get_topview), nullptr, 0},
    {"viewownswindow", "object", 0, readonly, G(get_viewownswindow), nullptr, 0},
    {"owner", "object", 0, 0, nullptr, S(set_owner), F(v_owner)},
    {"listwindow", "char", 0, 0, nullptr, nullptr, F(v_listwindow)},
    {"enablehscroll", "char", 0, 0, nullptr, S(set_scroll), F(v_enablehscroll)},
    {"enablevscroll", "char", 0, 0, nullptr, S(set_scroll), F(v_enablevscroll)},
    {"hashorizscroll", "char", 0, 0, nullptr, S(set_scroll), F(v_enablehscroll)},
    {"hasvertscroll", "char", 0, 0, nullptr, S(set_scroll), F(v_enablevscroll)},
    {"selectedboxes", "object", 0, 0, G(get_selectedboxes), S(set_selectedboxes), 0},
    {"selectedlines", "object", 0, 0, G(get_selectedlines), S(set_selectedlines), 0},
    {"fonttarget", "object", 0, readonly, G(get_fonttarget), nullptr, 0},
    {"editbox", "object", 0, readonly, G(get_editbox), nullptr, 0},
    {"dirty", "char", 0, 0, G(get_dirty), S(set_dirty), 0},
    {"title", "symbol", 0, 0, G(get_title), nullptr, F(v_title)},
    {"titleoverride", "char", 0, readonly, G(get_titleoverride), nullptr, 0},
    {"name", "symbol", 0, readonly, G(get_forwarded), nullptr, 0},
    {"filepath", "symbol", 0, readonly, G(get_forwarded), nullptr, 0},
    {"savefilepath", "symbol", 0, readonly, G(get_forwarded), nullptr, 0},
    {"filename", "symbol", 0, readonly, G(get_forwarded), nullptr, 0},
    {"bgcolor", "float64", 4, readonly, G(get_bgcolor), S(attr_setter_refuse), 0},
    {"active", "char", 0, 0, nullptr, nullptr, F(v_active)},
    {"showcpuusage", "char", 0, 0, nullptr, nullptr, F(v_showcpuusage)},
    {"grid", "char", 0, 0, nullptr, nullptr, F(v_grid)},
    {"gridsnap", "char", 0, 0, nullptr, nullptr, F(v_gridsnap)},
    {"snaptoobjects", "char", 0, 0, nullptr, nullptr, F(v_snaptoobjects)},
    {"toolbarid", "symbol", 0, 0, nullptr, S(set_toolbarid), F(v_toolbarid)},
    {"toolbarvisible", "char", 0, 0, nullptr, nullptr, F(v_toolbarvisible)},
    {"keydelegate", "object", 0, 0, nullptr, nullptr, F(v_keydelegate)},
    {"captionowner", "object", 0, 0, nullptr, nullptr, F(v_captionowner)},
    {"fitinwindow", "char", 0, 0, nullptr, S(set_fitinwindow), F(v_fitinwindow)},
    {"drawerwidth", "long", 0, 0, G(get_drawerwidth), nullptr, F(v_drawerwidth)},
    {"overridelockedcommandenable", "char", 0, 0, nullptr, nullptr, F(v_overridelockedcommandenable)},
    {"inhibitosboundsconstraints", "char", 0, 0, nullptr, S(set_inhibit), F(v_inhibitosboundsconstraints)},
    {"findmaster", "object", 0, 0, nullptr, nullptr, F(v_findmaster)},
    {"ismappingenabled", "char", 0, readonly, nullptr, nullptr, F(v_ismappingenabled)},
    {"mapping_ctx_box", "object", 0, readonly, nullptr, nullptr, F(v_mapping_ctx_box)},
    {"drawercontroller", "object", 0, 0, nullptr, nullptr, F(v_drawercontroller)},
    {"patcherframe", "object", 0, 0, G(get_patcherframe), nullptr, 0},
};

} // namespace

void patcherview_addattributes(vekclass *c)
{
    for (const attrrow &r : s_attrs) {
        // A size other than 0 makes an array attribute, here the rectangles and the colour with
        // four values; the other rows become single values. Null functions are passed on as they
        // are, which is what selects access by offset.
        _attr *a = r.size ? attr_offset_array_new(r.name, gensym(r.type), r.size, r.flags, (method)r.get, (method)r.set, -1, r.offset)
                          : attr_offset_new(r.name, gensym(r.type), r.flags, (method)r.get, (method)r.set, r.offset);
        class_addattr(c, a);
    }
}
