/* Box geometry: the patching and presentation rectangles with their size
 * rules, presentation membership, the z-order of the box list, and the
 * box's inlets and outlets as the patcher sees them (placement, counting,
 * the order of outgoing connections, connection tests, run-time changes).
 *
 * The box header's inlet and outlet chain heads point at the wrapped
 * object's further inlets and its outlets (jbox_io), so the kernel's chain
 * walks work on a box as on any object; inlet 0 is the object itself when
 * drawfirstin is set. A rectangle is stored only when the size rules leave
 * it different from the stored one, and only then are the views told. */
#include "patcher/jinout.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The two names the size and storage code accepts. jbox_setrect and jbox_checksize return without
// doing anything for another name, so a new kind of rectangle has to be added here, in stored_rect
// and in store_rect together.
bool is_rect_name(symbol *name) { return name == VEK_SYM("patching_rect") || name == VEK_SYM("presentation_rect"); }

/* The stored rectangle of that name into *r; false, *r untouched, for another name. */
bool stored_rect(const _jbox *b, symbol *name, _rect *r)
{
    if (name == VEK_SYM("patching_rect"))
        *r = jbox_patchingrect(b);
    else if (name == VEK_SYM("presentation_rect"))
        *r = jbox_rarefields(b).presentation_rect;
    else
        return false;
    return true;
}

/* Stores r as the rectangle of that name (the presentation rectangle lives
 * in the rare record); false when out of memory. */
bool store_rect(_jbox *b, symbol *name, const _rect &r)
{
    if (name == VEK_SYM("patching_rect"))
        return jbox_setpatchingrect(b, r);
    // An unknown name and a failed allocation both leave rare null and end in the same false, so a
    // caller can't tell them apart. The record is made here if the box has none yet.
    jbox_rare *rare = name == VEK_SYM("presentation_rect") ? jbox_rarefields_make(b) : nullptr;
    if (!rare)
        return false;
    rare->presentation_rect = r;
    return true;
}

// Puts the class attribute "jboxattr" with the value 1 on the named attribute. The attribute must
// already have been added to the class, which is why geometry_attr calls this last.
void mark(vekclass *c, const char *name)
{
    atom a;
    atom_setlong(&a, 1);
    class_attr_addattr_atoms(c, name, "jboxattr", VEK_SYM("long"), 0, 1, &a);
}

// Adds one symbol-valued property to an attribute. translate is set for labels and categories,
// which are text for the user; style and alias values are identifiers and have to stay as written.
void setting(vekclass *c, const char *name, const char *key, const char *value, bool translate = false)
{
    atom a;
    atom_setsym(&a, translate ? gensym_tr(value) : gensym(value));
    class_attr_addattr_atoms(c, name, key, VEK_SYM("symbol"), 0, 1, &a);
}

void flag_setting(vekclass *c, const char *name, const char *key)
{
    atom a;
    atom_setlong(&a, 1);
    class_attr_addattr_atoms(c, name, key, VEK_SYM("long"), 0, 1, &a);
}

// An offset of 0 or more makes an array attribute of size values; -1 makes a plain attribute and
// leaves size unused. The accessors passed in do the real reading and writing, so an offset of 0
// doesn't mean that the value lies at the start of the box.
void geometry_attr(vekclass *c, const char *name, long size, long flags, long offset, method get, method set)
{
    _attr *a = offset >= 0 ? attr_offset_array_new(name, VEK_SYM("float64"), size, flags, get, set, -1, offset)
                           : attribute_new(name, VEK_SYM("float64"), flags, get, set);
    class_addattr(c, a);
    mark(c, name);
}

/* r with at most four numbers over its values from its first. */
_rect with_values(_rect r, long ac, const atom *av, long first = 0)
{
    double *parts[4] = {&r.x, &r.y, &r.width, &r.height};
    for (long i = 0; i < 4 - first && i < ac; i++)
        *parts[first + i] = atom_getfloat(av + i);
    return r;
}

/* Rectangle from at most four numbers over the current one. */
_rect rect_from(_jbox *b, symbol *name, long ac, const atom *av, long first = 0)
{
    _rect r = {0, 0, 0, 0};
    stored_rect(b, name, &r);
    return with_values(r, ac, av, first);
}

// Stores through jbox_setrect, so the size rules, the comparison with the stored rectangle and the
// notification to the views apply to the setters built on it.
void set_named(_jbox *b, symbol *name, const _rect &r) { jbox_setrect(b, name, r.x, r.y, r.width, r.height); }

// Sends "attr_modified" for an attribute whose rectangle was written by a direct call instead of
// through the attribute itself. It is sent even when the size rules left the rectangle as it was.
void modified(_jbox *b, symbol *name)
{
    if (void *attr = object_attr_get(b, name))
        object_notify(b, VEK_SYM("attr_modified"), attr);
}

// Setter of "rect": gives both rectangles the same values, presentation first, as jbox_set_rect
// does. The two attributes are written underneath here, so their listeners are told by hand, each
// right after its own rectangle is stored.
t_vek_err set_rect(_jbox *b, void *attr, long ac, atom *av)
{
    if (!b || !attr)
        return VEK_ERR_GENERIC;
    jbox_setrect_fromatoms(b, VEK_SYM("presentation_rect"), ac, av);
    modified(b, VEK_SYM("presentation_rect"));
    jbox_setrect_fromatoms(b, VEK_SYM("patching_rect"), ac, av);
    modified(b, VEK_SYM("patching_rect"));
    return VEK_ERR_NONE;
}

/* count values of the rectangle from its first. */
t_vek_err answer_values(const _rect &r, long first, long count, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(count, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    const double values[4] = {r.x, r.y, r.width, r.height};
    for (long i = 0; i < count; i++)
        atom_setfloat(*av + i, values[first + i]);
    *ac = count;
    return VEK_ERR_NONE;
}

t_vek_err get_presentation_rect(_jbox *b, void *, long *ac, atom **av)
{
    // A box that is not in the presentation answers its patching rectangle here. The position and
    // size getters below, and jbox_getrect, read the stored presentation values whatever
    // b_presentation says, so the answers can differ for such a box.
    return answer_values(b->b_presentation ? jbox_rarefields(b).presentation_rect : jbox_patchingrect(b), 0, 4, ac, av);
}

t_vek_err get_patching_rect(_jbox *b, void *, long *ac, atom **av)
{
    return answer_values(jbox_patchingrect(b), 0, 4, ac, av);
}

t_vek_err get_patching_position(_jbox *b, void *, long *ac, atom **av)
{
    return answer_values(jbox_patchingrect(b), 0, 2, ac, av);
}

t_vek_err get_patching_size(_jbox *b, void *, long *ac, atom **av)
{
    return answer_values(jbox_patchingrect(b), 2, 2, ac, av);
}

t_vek_err get_presentation_position(_jbox *b, void *, long *ac, atom **av)
{
    return answer_values(jbox_rarefields(b).presentation_rect, 0, 2, ac, av);
}

t_vek_err get_presentation_size(_jbox *b, void *, long *ac, atom **av)
{
    return answer_values(jbox_rarefields(b).presentation_rect, 2, 2, ac, av);
}

t_vek_err set_presentation_rect(_jbox *b, void *attr, long ac, atom *av)
{
    return b && attr ? jbox_setrect_fromatoms(b, VEK_SYM("presentation_rect"), ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err set_patching_rect(_jbox *b, void *attr, long ac, atom *av)
{
    return b && attr ? jbox_setrect_fromatoms(b, VEK_SYM("patching_rect"), ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

// Moves both rectangles and keeps the size of each, since rect_from starts from the stored values.
// More than two numbers are cut to two; otherwise a third and fourth would change the size.
t_vek_err set_position(_jbox *b, void *attr, long ac, atom *av)
{
    if (!b || !attr)
        return VEK_ERR_GENERIC;
    long n = ac < 2 ? ac : 2;
    set_named(b, VEK_SYM("presentation_rect"), rect_from(b, VEK_SYM("presentation_rect"), n, av));
    set_named(b, VEK_SYM("patching_rect"), rect_from(b, VEK_SYM("patching_rect"), n, av));
    return VEK_ERR_NONE;
}

t_vek_err set_presentation_position(_jbox *b, void *attr, long ac, atom *av)
{
    if (!b || !attr)
        return VEK_ERR_GENERIC;
    set_named(b, VEK_SYM("presentation_rect"), rect_from(b, VEK_SYM("presentation_rect"), ac < 2 ? ac : 2, av));
    return VEK_ERR_NONE;
}

t_vek_err set_patching_position(_jbox *b, void *attr, long ac, atom *av)
{
    if (!b || !attr)
        return VEK_ERR_GENERIC;
    set_named(b, VEK_SYM("patching_rect"), rect_from(b, VEK_SYM("patching_rect"), ac < 2 ? ac : 2, av));
    return VEK_ERR_NONE;
}

// Unlike a position, a size needs exactly two numbers and is refused otherwise. They go in from
// the third value on, so x and y of both rectangles stay. Each rectangle then passes the size
// rules separately and the two may end up different.
t_vek_err set_size(_jbox *b, void *, long ac, atom *av)
{
    if (!b || ac != 2 || !av)
        return VEK_ERR_GENERIC;
    set_named(b, VEK_SYM("presentation_rect"), rect_from(b, VEK_SYM("presentation_rect"), 2, av, 2));
    set_named(b, VEK_SYM("patching_rect"), rect_from(b, VEK_SYM("patching_rect"), 2, av, 2));
    return VEK_ERR_NONE;
}

t_vek_err set_presentation_size(_jbox *b, void *, long ac, atom *av)
{
    if (!b || ac != 2 || !av)
        return VEK_ERR_GENERIC;
    set_named(b, VEK_SYM("presentation_rect"), rect_from(b, VEK_SYM("presentation_rect"), 2, av, 2));
    return VEK_ERR_NONE;
}

t_vek_err set_patching_size(_jbox *b, void *, long ac, atom *av)
{
    if (!b || ac != 2 || !av)
        return VEK_ERR_GENERIC;
    set_named(b, VEK_SYM("patching_rect"), rect_from(b, VEK_SYM("patching_rect"), 2, av, 2));
    return VEK_ERR_NONE;
}

t_vek_err set_presentation(_jbox *b, void *attr, long ac, atom *av)
{
    if (!b || !attr || ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // Reduced to 0 or 1 before the comparison, because b_presentation is one bit wide: an argument
    // of 2 has to count as on and match a stored 1.
    char value = atom_getlong(av) != 0;
    if (value == b->b_presentation)
        return VEK_ERR_NONE;
    // The flag changes before the rectangle is stored. jbox_setrect tells the views on the way,
    // and a listener that reads "presentation_rect" at that moment would get the patching
    // rectangle if the flag were still 0. On joining, the box takes over its patching rectangle;
    // on leaving, the presentation values go back to zero directly, past the size rules, and a box
    // without a rare record needs no change.
    b->b_presentation = value;
    if (value)
        set_named(b, VEK_SYM("presentation_rect"), jbox_patchingrect(b));
    else if (b->b_rare)
        b->b_rare->presentation_rect = {0, 0, 0, 0};
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("presentation"));
    return VEK_ERR_NONE;
}

t_vek_err get_numinlets(_jbox *b, void *, long *ac, atom **av) { return atom_answer_long(ac, av, jbox_numinlets(b)); }
t_vek_err get_numoutlets(_jbox *b, void *, long *ac, atom **av) { return atom_answer_long(ac, av, jbox_numoutlets(b)); }

t_vek_err get_outlettype(_jbox *b, void *, long *ac, atom **av)
{
    long n = jbox_numoutlets(b);
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    // No outlets is a valid answer of zero atoms, not an error, and nothing is allocated for it.
    if (n == 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (long i = 0; i < n; i++) {
        // An outlet without a type still fills its slot, so entry i of the list stays the type of
        // outlet i.
        symbol *type = outlet_gettype((outlet *)jbox_getoutlet(b, i));
        atom_setsym(*av + i, type ? type : VEK_SYM(""));
    }
    *ac = n;
    return VEK_ERR_NONE;
}

// Counts from 1 because index 0 in the kernel's numbering is the object itself; the further inlets
// hang on the chain. jbox_numinlets adds the object's own inlet when b_drawfirstin is set.
long inlet_chain_length(_jbox *b)
{
    long n = 0;
    for (inlet *i = inlet_nth(b, 1); i; i = inlet_next(i))
        n++;
    return n;
}

long outlet_chain_length(_jbox *b)
{
    long n = 0;
    for (outlet *o = outlet_nth(b, 0); o; o = outlet_next(o))
        n++;
    return n;
}

/* Moves the box to index to in its patcher's list. */
void move_to(_jbox *b, long to)
{
    // The patcher is told before the list changes. The target index refers to the list after the
    // box has been taken out: in a list of 5 the front is index 4, the end of the 4 that remain.
    jpatcher_boxes_changing(b->b_patcher);
    _linklist *list = b->b_patcher->p_boxes;
    linklist_chuckobject(list, b);
    linklist_insertindex(list, b, to);
}

void notify_zorder(_jbox *b) { jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("zorder")); }

/* The index of the last box of the box's layer. */
long layer_end(_jbox *b)
{
    _jpatcher *p = b->b_patcher;
    return b->b_background ? jpatcher_countbgboxes_now(p) - 1 : (long)linklist_getsize(p->p_boxes) - 1;
}

// The box may have been freed between the request and this call, so it is checked before the
// message is sent to it.
void deferred_zorder(_jbox *b, symbol *sel, long, atom *)
{
    if (jbox_is(b))
        object_method(b, sel);
}

/* Z-order calls made while the box list is walked run later, as the box
 * message of the same name. */
bool queued_for_later(_jbox *b, const char *name)
{
    if (!jpatcher_iterating(b->b_patcher))
        return false;
    patcher_defer_low(b, (method)deferred_zorder, gensym(name), 0, nullptr);
    return true;
}

/* The box's minimum size ("min" of "patching_size"); false without one. */
bool minimum_size(_jbox *b, double *w, double *h)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_attr_getvalueof(b, VEK_SYM("patching_size"), VEK_SYM("min"), &ac, &av) != VEK_ERR_NONE)
        return false;
    const bool found = ac >= 2;
    if (found)
        *w = atom_getfloat(av), *h = atom_getfloat(av + 1);
    sysmem_freeptr(av);
    return found;
}

/* A box whose sizing waits for its first display still never takes a
 * negative width or height: either becomes the minimum (0 without one). */
void raise_negative_size(_jbox *b, _rect *r)
{
    if (!(r->width < 0 || r->height < 0))
        return;
    double w = 0, h = 0;
    minimum_size(b, &w, &h);
    if (r->width < 0)
        r->width = std::max(w, 0.0);
    if (r->height < 0)
        r->height = std::max(h, 0.0);
}

} // namespace

void jbox_geometry_initclass(vekclass *c, long)
{
    // The setter-only attributes "rect", "position" and "size" write both rectangles and have no
    // getter, as the two may differ. Their "presentation_" and "patching_" forms read and write
    // one of them.
    geometry_attr(c, "rect", 4, 0x101, -1, nullptr, (method)set_rect);
    /* the presentation values live in the box's rare record: their offset is unused */
    geometry_attr(c, "presentation_rect", 4, 0, 0, (method)get_presentation_rect, (method)set_presentation_rect);
    setting(c, "presentation_rect", "style", "rect");
    setting(c, "presentation_rect", "label", "Presentation Rectangle", true);
    setting(c, "presentation_rect", "category", "Appearance", true);
    class_attr_addattr_parse(c, "presentation_rect", "default", VEK_SYM("atom"), 0, "0. 0. 0. 0.");
    /* the patching values are floats of the box, or exact in its rare record: their offset is unused */
    geometry_attr(c, "patching_rect", 4, 0, 0, (method)get_patching_rect, (method)set_patching_rect);
    flag_setting(c, "patching_rect", "save");
    setting(c, "patching_rect", "style", "rect");
    setting(c, "patching_rect", "label", "Patching Rectangle", true);
    setting(c, "patching_rect", "category", "Appearance", true);
    geometry_attr(c, "position", 2, 0x101, -1, nullptr, (method)set_position);
    geometry_attr(c, "presentation_position", 2, 0, 0, (method)get_presentation_position,
                  (method)set_presentation_position);
    // The position and size attributes are views of the same stored values as the full rectangle,
    // and the alias names the attribute that holds them.
    setting(c, "presentation_position", "alias", "presentation_rect");
    geometry_attr(c, "patching_position", 2, 0, 0, (method)get_patching_position, (method)set_patching_position);
    setting(c, "patching_position", "alias", "patching_rect");
    geometry_attr(c, "size", 2, 0x101, -1, nullptr, (method)set_size);
    geometry_attr(c, "presentation_size", 2, 0, 0, (method)get_presentation_size, (method)set_presentation_size);
    setting(c, "presentation_size", "alias", "presentation_rect");
    geometry_attr(c, "patching_size", 2, 0, 0, (method)get_patching_size, (method)set_patching_size);
    setting(c, "patching_size", "alias", "patching_rect");
    // This default is what minimum_size reads, and jbox_checksize applies it to the presentation
    // rectangle as well. Removing it would let boxes shrink to nothing unless something else in
    // the size rules prevents it.
    class_attr_addattr_parse(c, "patching_size", "min", VEK_SYM("atom"), 0, "10. 10.");

    class_addattr(c, attribute_new("presentation", VEK_SYM("char"), 0, (method)jbox_get_bitattr, (method)set_presentation));
    mark(c, "presentation");
    flag_setting(c, "presentation", "save");
    setting(c, "presentation", "style", "onoff");
    setting(c, "presentation", "label", "Include in Presentation", true);
    setting(c, "presentation", "category", "Appearance", true);
    class_attr_addattr_parse(c, "presentation", "default", VEK_SYM("atom"), 0, "0");

    // Values computed from the inlet and outlet chains when asked for. Their setter refuses, so
    // they can be marked for saving and still not be changed from outside.
    struct computed {
        const char *name;
        symbol *type;
        method get;
    } const io[] = {{"numinlets", VEK_SYM("long"), (method)get_numinlets},
                    {"numoutlets", VEK_SYM("long"), (method)get_numoutlets},
                    {"outlettype", VEK_SYM("symbol"), (method)get_outlettype}};
    for (const computed &e : io) {
        /* the outlet types are a list, also when there is one */
        if (e.get == (method)get_outlettype)
            class_addattr(c, attr_offset_array_new(e.name, e.type, 1024, 0x302, e.get, (method)attr_setter_refuse, -1, -1));
        else
            class_addattr(c, attribute_new(e.name, e.type, 0x302, e.get, (method)attr_setter_refuse));
        mark(c, e.name);
        flag_setting(c, e.name, "save");
        flag_setting(c, e.name, "invisible");
    }
}

// Keeps the four values as floats where that loses nothing, and otherwise puts the doubles in the
// rare record and sets b_rectaside. A rectangle of 100.5, 20, 60, 22 fits in floats; one with
// 100.1 does not, since that number changes when narrowed. One inexact value moves the whole
// rectangle aside. If the record can't be made, the box is left as it was.
bool jbox_setpatchingrect(_jbox *b, const _rect &r)
{
    float f[4];
    bool exact;
#if defined(__SSE2__)
    /* a value past a float's range converts to an infinity, a NaN to a NaN:
     * neither compares equal to what it came from */
    const __m128d lo = _mm_loadu_pd(&r.x), hi = _mm_loadu_pd(&r.width);
    const __m128 narrow = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    _mm_storeu_ps(f, narrow);
    // Widens the floats back and compares them with the originals. movehl brings the upper two
    // floats down, because the conversion to double takes the lower two; the mask is 3 when both
    // lanes match in both pairs.
    const __m128d same = _mm_and_pd(_mm_cmpeq_pd(_mm_cvtps_pd(narrow), lo),
                                    _mm_cmpeq_pd(_mm_cvtps_pd(_mm_movehl_ps(narrow, narrow)), hi));
    exact = _mm_movemask_pd(same) == 3;
#else
    const double v[4] = {r.x, r.y, r.width, r.height};
    exact = true;
    for (int i = 0; i < 4; i++) {
        // Converting a double outside the range of float is undefined in C++, so such a value, and
        // a NaN, becomes 0 instead. The comparison on the next step then fails and the exact
        // values go to the rare record.
        f[i] = std::fabs(v[i]) <= FLT_MAX ? (float)v[i] : 0.0f;
        exact = exact && (double)f[i] == v[i];
    }
#endif
    if (!exact) {
        jbox_rare *rare = jbox_rarefields_make(b);
        if (!rare)
            return false;
        rare->patching_rect = r;
    }
    // The floats are written even when the exact values are kept aside, so they are then
    // approximations. Code that wants the rectangle has to go through jbox_patchingrect, which
    // looks at b_rectaside first.
    std::memcpy(b->b_patching_rect, f, sizeof f);
    b->b_rectaside = !exact;
    return true;
}

VEK_BEGIN_C

_rect jbox_patchingrect_aside(const _jbox *b) { return b->b_rare->patching_rect; }

/* ---- rectangles ---- */

t_vek_err jbox_setrect_fromatoms(_jbox *b, symbol *name, long argc, atom *argv)
{
    // stored_rect fills r and also rejects an unknown name, so r is never used unset. Fewer than
    // four atoms change just the leading values.
    _rect r;
    if (!b || !stored_rect(b, name, &r))
        return VEK_ERR_GENERIC;
    set_named(b, name, with_values(r, argc, argv));
    return VEK_ERR_NONE;
}

// The common path for changing a rectangle: size rules, comparison, storing, then telling the
// views. A patching change also recomputes the inlet positions, and for an "inlet" or "outlet" box
// it reorders the ports of the box that shows this patcher.
void jbox_setrect(_jbox *b, symbol *name, double x, double y, double width, double height)
{
    if (!b || !is_rect_name(name))
        return;
    _rect r = {x, y, width, height};
    // The size rules run before the comparison, so a request that is pushed back to the present
    // rectangle has no effect. With a stored width of 10 and a minimum of 10, asking for 5 gives
    // 10 again and no view is told.
    jbox_checksize(b, name, &r);
    _rect f;
    stored_rect(b, name, &f);
    if (r.x == f.x && r.y == f.y && r.width == f.width && r.height == f.height)
        return;
    if (!store_rect(b, name, r))
        return;
    bool patching = name == VEK_SYM("patching_rect");
    // Inlet positions are derived from the patching width, so they are refreshed before the views
    // hear of the change. The presentation rectangle has no part in them.
    if (patching)
        jbox_io(b);
    jpatcher_boxnotify(b->b_patcher, b, name);
    if (!patching || !b->b_patcher || !b->b_patcher->p_box)
        return;
    symbol *cls = jbox_getclassname(b);
    bool isinlet = cls == VEK_SYM("inlet");
    if (!isinlet && cls != VEK_SYM("outlet"))
        return;
    long ac = 0;
    atom *av = nullptr;
    // The attribute named like the class answers the record that this box stands for in the outer
    // object. Moving the box sideways inside the patcher can change the place of that record among
    // its neighbours, and io_move finds it from the new x.
    if (object_attr_getvalueof(b, isinlet ? VEK_SYM("inlet") : VEK_SYM("outlet"), &ac, &av) == VEK_ERR_NONE && ac == 1) {
        if (isinlet)
            jbox_moveinlet(b->b_patcher->p_box, atom_getobj(av));
        else
            jbox_moveoutlet(b->b_patcher->p_box, atom_getobj(av));
    }
    sysmem_freeptr(av);
    jbox_redraw(b);
    jbox_redrawpeers(b);
}

// Reads the stored rectangle as it is. With an unknown name *r is left untouched, so a caller that
// can't be sure of the name should set it beforehand.
void jbox_getrect(_jbox *b, symbol *name, _rect *r)
{
    if (b && r)
        stored_rect(b, name, r);
}

// Adjusts a wanted rectangle in place and stores nothing. The order is: the box's own "oksize",
// the minimum, the maximum, then the text layout. A later step has the last word, so the maximum
// wins over a larger minimum, and text can make the box larger than the maximum.
void jbox_checksize(_jbox *b, symbol *name, _rect *r)
{
    if (!b || !r || !is_rect_name(name))
        return;
    if (b->b_state & JBOX_STATE_DEFERRED) {
        raise_negative_size(b, r); /* the rest waits for the first display */
        return;
    }
    _rect stored;
    stored_rect(b, name, &stored);
    // A box that is ready and keeps its size is merely being moved, so the size work, including
    // the text layout, is skipped. JBOX_STATE_VALIDATING turns this shortcut off, since
    // jbox_validaterects passes the stored size itself.
    if ((b->b_state & JBOX_STATE_READY) && !(b->b_state & JBOX_STATE_VALIDATING) && stored.width > 0 &&
        stored.height > 0 && r->width == stored.width && r->height == stored.height)
        return;
    // A box outside the presentation has an empty presentation rectangle. Without this test the
    // minimum would turn 0 by 0 into 10 by 10 under the default setting.
    if (name == VEK_SYM("presentation_rect") && r->width == 0 && r->height == 0 && !b->b_presentation)
        return;
    // The class can adjust the rectangle itself. An answer of 0 means that its result is final,
    // and the minimum, maximum and text rules below are skipped.
    if (method oksize = zgetfn(b, VEK_SYM("oksize")))
        if (!((t_ptr_int(*)(void *, _rect *, symbol *))oksize)(b, r, name))
            return;
    double least_w = 0, least_h = 0;
    if (minimum_size(b, &least_w, &least_h)) {
        if (r->width < least_w)
            r->width = least_w;
        if (r->height < least_h)
            r->height = least_h;
    }
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_attr_getvalueof(b, VEK_SYM("patching_size"), VEK_SYM("max"), &ac, &av) == VEK_ERR_NONE) {
        if (ac >= 2) {
            double w = atom_getfloat(av), h = atom_getfloat(av + 1);
            if (r->width > w)
                r->width = w;
            if (r->height > h)
                r->height = h;
        }
        sysmem_freeptr(av);
    }
    // The text field takes the width and height and answers the laid-out size with the least size
    // it needs. A box that grows both ways is left out. jbox_textfield may give null, and then
    // there is no text to fit.
    if (object *tf = b->b_growboth ? nullptr : jbox_textfield(b)) {
        double w = r->width, h = r->height, minw = 0, minh = 0;
        long lines = 0;
        symbol *layout = VEK_SYM("getlayoutinfo");
        t_ptr_int err = (t_ptr_int)object_method(tf, layout, (void *)1, &w, &h, &lines, &minw, &minh);
        if (err == 0) {
            // Text height depends on width, so after widening to the least width the layout is
            // asked again. If 40 is wanted and the text needs 55, the box becomes 55 wide and its
            // height comes from the second layout at 55, not from the first at 40.
            if (minw > r->width) {
                r->width = minw;
                w = minw, h = r->height;
                object_method(tf, layout, (void *)1, &w, &h, &lines, &minw, &minh);
            }
            r->height = minh > h ? minh : h;
        }
    }
}

void jbox_validaterects(_jbox *b)
{
    if (!b || (b->b_state & JBOX_STATE_DEFERRED))
        return;
    // The flag makes jbox_checksize apply the rules to a size that hasn't changed. It must be
    // cleared again at the end, or plain moves would go through the full size work from then on.
    b->b_state |= JBOX_STATE_VALIDATING;
    set_named(b, VEK_SYM("patching_rect"), jbox_patchingrect(b));
    if (b->b_presentation)
        set_named(b, VEK_SYM("presentation_rect"), _rect(jbox_rarefields(b).presentation_rect));
    b->b_state &= ~JBOX_STATE_VALIDATING;
}

// Answers -1 for hidden and 0 for shown, so test it for non-zero. The hidden flag counts in a
// locked view, which lets a user still see and edit such boxes in an unlocked one; a box outside
// the presentation is missing from a presentation view, locked or not.
long jbox_hiddenforview(_jbox *b, void *view)
{
    if (!b || !view)
        return 0;
    if (b->b_hidden && object_attr_getchar(view, VEK_SYM("locked")))
        return -1;
    if (!b->b_presentation && object_attr_getchar(view, VEK_SYM("presentation")))
        return -1;
    return 0;
}

long jbox_intersectspt(_jbox *b, symbol *name, _pt *pt)
{
    _rect r;
    if (!b || !pt || !stored_rect(b, name, &r))
        return 0;
    // The left and top edges belong to the box, the right and bottom edges do not. For x 10 and
    // width 20, a point at 10 is inside and one at 30 is outside, so boxes that touch don't both
    // claim the shared edge.
    return r.x <= pt->x && pt->x < r.x + r.width && r.y <= pt->y && pt->y < r.y + r.height ? 1 : 0;
}

void *jbox_get_dragtarget(_jbox *b, long locked)
{
    if (!b)
        return nullptr;
    if (method m = zgetfn(b, VEK_SYM("dragtarget")))
        return ((void *(*)(void *, long))m)(b, locked);
    return jbox_getobject(b);
}

/* ---- z-order ---- */

long jbox_bringtofront(_jbox *b)
{
    if (!b || !b->b_patcher || queued_for_later(b, "bringtofront"))
        return 0;
    _jpatcher *p = b->b_patcher;
    if (jpatcher_boxindex(p, b) < 0)
        return -1;
    // Counted while the box is still in the list, so for a background box bg - 1 is the last place
    // of its layer once it has been taken out and put back.
    long bg = jpatcher_countbgboxes_now(p);
    move_to(b, b->b_background ? bg - 1 : linklist_getsize(p->p_boxes) - 1);
    notify_zorder(b);
    return 0;
}

namespace {
/* The places of the boxes while a list is sorted into them. */
std::unordered_map<void *, long> *s_places;
long placed_before(void *a, void *b) { return s_places->at(a) < s_places->at(b); }
} // namespace

long jbox_bringtofront_boxes(long count, _jbox **boxes)
{
    _jpatcher *p = count > 0 && boxes[0] ? boxes[0]->b_patcher : nullptr;
    bool one_pass = p && !jpatcher_iterating(p) && !s_places;
    for (long i = 0; i < count && one_pass; i++)
        one_pass = boxes[i] && boxes[i]->b_patcher == p && !boxes[i]->b_background;
    if (!one_pass) {
        for (long i = 0; i < count; i++)
            jbox_bringtofront(boxes[i]);
        return 0;
    }
    /* each to the front in turn: the others keep their order behind them */
    std::unordered_map<void *, long> places;
    // Requested boxes get numbers from the list size upward, past the index of everything else.
    // For A B C D and the request B, A, that is B 4, A 5, C 2, D 3, which sorts to C D B A, as two
    // single calls would give. A box requested twice keeps its later number.
    long n = (long)linklist_getsize(p->p_boxes), front = n;
    for (long i = 0; i < count; i++)
        places[boxes[i]] = front + i;
    std::vector<void *> items((size_t)n);
    n = (long)linklist_makearray(p->p_boxes, items.data(), n);
    // emplace doesn't replace an existing entry, so the requested boxes keep their front numbers
    // while the rest get their present index. An item without an entry would make at() throw
    // inside the sort.
    for (long i = 0; i < n; i++)
        places.emplace(items[(size_t)i], i);
    s_places = &places;
    jpatcher_boxes_changing(p);
    linklist_sort(p->p_boxes, placed_before);
    // The map is a local of this function, so the pointer has to be cleared before it goes away.
    s_places = nullptr;
    for (long i = 0; i < count; i++)
        notify_zorder(boxes[i]);
    return 0;
}

long jbox_sendtoback(_jbox *b)
{
    if (!b || !b->b_patcher || queued_for_later(b, "sendtoback"))
        return 0;
    _jpatcher *p = b->b_patcher;
    if (jpatcher_boxindex(p, b) < 0)
        return -1;
    jpatcher_boxes_changing(p);
    linklist_chuckobject(p->p_boxes, b);
    // Counted after the box has been taken out. A foreground box then lands right behind the last
    // background box: with 2 background boxes it goes to index 2. A background box goes to index
    // 0.
    long bg = jpatcher_countbgboxes_now(p);
    linklist_insertindex(p->p_boxes, b, b->b_background ? 0 : bg);
    notify_zorder(b);
    return 0;
}

long jbox_bringforward(_jbox *b)
{
    if (!b || !b->b_patcher || queued_for_later(b, "bringforward"))
        return 0;
    _jpatcher *p = b->b_patcher;
    long i = jpatcher_boxindex(p, b);
    if (i < 0)
        return -1;
    // A box already at the end of its layer stays there, since one more step would mix the layers.
    // The views are told and 0 is returned in that case too.
    if (i < layer_end(b)) {
        jpatcher_boxes_changing(p);
        linklist_swap(p->p_boxes, i, i + 1);
    }
    notify_zorder(b);
    return 0;
}

long jbox_sendbackward(_jbox *b)
{
    if (!b || !b->b_patcher || queued_for_later(b, "sendbackward"))
        return 0;
    _jpatcher *p = b->b_patcher;
    long i = jpatcher_boxindex(p, b);
    if (i < 0)
        return -1;
    // The first box of the list has nothing behind it and answers -1 without telling the views. A
    // foreground box standing right after the background boxes is not moved either, but it does
    // notify and answers 0.
    if (i == 0)
        return -1;
    if (b->b_background || i != jpatcher_countbgboxes_now(p)) {
        jpatcher_boxes_changing(p);
        linklist_swap(p->p_boxes, i, i - 1);
    }
    notify_zorder(b);
    return 0;
}

long jbox_canmoveforward(_jbox *b)
{
    if (!b || !b->b_patcher)
        return 0;
    _jpatcher *p = b->b_patcher;
    long i = jpatcher_boxindex(p, b);
    if (i < 0)
        return 0;
    return i < layer_end(b) ? 1 : 0;
}

long jbox_canmovebackward(_jbox *b)
{
    if (!b || !b->b_patcher)
        return 0;
    _jpatcher *p = b->b_patcher;
    long i = jpatcher_boxindex(p, b);
    // The foreground box at index countbgboxes is the rearmost of its layer, so it has to be
    // strictly past that index. A box missing from the list has index -1 and fails the first test.
    return i > 0 && (b->b_background || i > jpatcher_countbgboxes_now(p)) ? 1 : 0;
}

/* Moves the box next to another of its patcher, after it (offset 1) or before it (0). */
static long order_next_to(_jbox *b, _jbox *other, long offset)
{
    if (other->b_patcher != b->b_patcher)
        return -1;
    _jpatcher *p = b->b_patcher;
    if (jpatcher_boxindex(p, b) < 0 || jpatcher_boxindex(p, other) < 0 || other == b)
        return -1;
    jpatcher_boxes_changing(p);
    linklist_chuckobject(p->p_boxes, b);
    // The neighbour's index is looked up after the box has been removed. To put A after C in A B C
    // D, the shortened list B C D has C at 1, so A goes to 2 and the result is B C A D. The index
    // from before the removal would be one too high here.
    linklist_insertindex(p->p_boxes, b, jpatcher_boxindex(p, other) + offset);
    notify_zorder(b);
    return 0;
}

long jbox_orderafter(_jbox *b, _jbox *other)
{
    if (!b || !b->b_patcher)
        return -1;
    // Without a neighbour, "after nothing" means the back of the box's layer; in jbox_orderbefore
    // "before nothing" means the front.
    return other ? order_next_to(b, other, 1) : jbox_sendtoback(b);
}

long jbox_orderbefore(_jbox *b, _jbox *other)
{
    if (!b || !b->b_patcher)
        return -1;
    return other ? order_next_to(b, other, 0) : jbox_bringtofront(b);
}

// One step forward, done by placing the box after its next neighbour. The last box has none and
// answers -1. jbox_orderdecrement mirrors this with the previous neighbour.
long jbox_orderincrement(_jbox *b)
{
    void *next = nullptr;
    if (!b || !b->b_patcher || linklist_next(b->b_patcher->p_boxes, b, &next) != 0 || !next)
        return -1;
    return jbox_orderafter(b, (_jbox *)next);
}

long jbox_orderdecrement(_jbox *b)
{
    void *prev = nullptr;
    if (!b || !b->b_patcher || linklist_prev(b->b_patcher->p_boxes, b, &prev) != 0 || !prev)
        return -1;
    return jbox_orderbefore(b, (_jbox *)prev);
}

/* ---- inlets and outlets ---- */

static t_vek_err ioplacement(_jbox *b, long index, long n, _rect *rect, double *value, long isoutlet);

// Copies the object's chain heads into the box header and refreshes the stored inlet positions. It
// has to run again whenever the object, its ports or the patching width change, because the heads
// are copies. With no valid object the heads are cleared, so chain walks on the box find nothing
// instead of old records.
void jbox_io(_jbox *b)
{
    if (!b)
        return;
    object *o = b->b_object;
    if (!object_valid(o)) {
        b->b_ob.o_inlet = nullptr;
        b->b_ob.o_outlet = nullptr;
        return;
    }
    b->b_ob.o_inlet = inlet_nth(o, 1);
    b->b_ob.o_outlet = o->o_outlet;
    long first = b->b_drawfirstin ? 1 : 0;
    // k counts in the box's numbering, in which the object's own inlet takes place 0 under
    // drawfirstin. The first chained inlet is then placed as number 1. The total is worked out
    // once here instead of for each inlet.
    long count = first + inlet_chain_length(b), k = first;
    for (inlet *in = inlet_nth(b, 1); in; in = inlet_next(in), k++) {
        _rect r;
        // The position is a short in whole pixels from the left edge of the box, cut toward zero:
        // 45.7 becomes 45. It is clamped first, as converting an out-of-range double to short is
        // undefined, and a value that isn't finite becomes 0. jbox_sort_outlet adds the box's x to
        // it.
        if (ioplacement(b, k, count, &r, nullptr, 0) == VEK_ERR_NONE)
            inlet_setposition(in, std::isfinite(r.x) ? (short)std::clamp(std::trunc(r.x), -32768.0, 32767.0) : 0);
    }
}

void jbox_setinlet(_jbox *b, void *o)
{
    if (!b)
        return;
    jbox_redraw(b);
    b->b_drawfirstin = 0;
    // Skipped when the object stays the same or is the box itself, because that link is still
    // needed.
    if (object_valid(b->b_object) && (void *)b->b_object != o && (void *)b->b_object != (void *)b)
        object_obex_unlinkbox(b->b_object, b); /* the object given up no longer answers this box */
    jpatcher_boxobject_changing(b);
    b->b_object = (object *)o;
    // The old chain heads belong to the object being given up, so they are dropped before anything
    // can walk them. They stay null when the new object is not valid.
    b->b_ob.o_inlet = nullptr;
    b->b_ob.o_outlet = nullptr;
    if (!object_valid(o))
        return;
    // An object with an "imbed" method takes over from here: drawfirstin stays 0 and jbox_io isn't
    // called by this function, so setting up the box is left to that method.
    if (method imbed = zgetfn(o, VEK_SYM("imbed"))) {
        ((void *(*)(void *, void *))imbed)(o, b);
        return;
    }
    if (!class_noinlet(object_class(o)))
        b->b_drawfirstin = 1;
    jbox_io(b);
}

/* The left-to-right key of a record that stands for an inlet or outlet box
 * inside the object's patcher: that box's patching x; records of no such
 * box stay to the right. */
static double io_key(void *record)
{
    _jbox *owner = jinout_boxofrecord(record);
    return owner ? jbox_patchingrect(owner).x : HUGE_VAL;
}

/* Moves a record to its place among the object's records (inlets when
 * isinlet, else outlets) and lets the box and its cords follow. */
static void io_move(_jbox *b, void *record, bool isinlet)
{
    if (!b || !record || !object_valid(b->b_object))
        return;
    double key = io_key(record);
    long target = 0;
    void *other = isinlet ? (void *)inlet_nth(b->b_object, 1) : (void *)outlet_nth(b->b_object, 0);
    for (; other; other = isinlet ? (void *)inlet_next((inlet *)other) : (void *)outlet_next((outlet *)other)) {
        // The record being moved is left out, so target is its place among the others. With others
        // at x 10, 50 and 90 and the record at 60, target is 2. Where x is equal, the moved record
        // goes before the one already there.
        if (other == record)
            continue;
        if (io_key(other) >= key)
            break;
        target++;
    }
    if (isinlet)
        inlet_move((inlet *)record, target + 1);
    else
        outlet_move((outlet *)record, target);
    jbox_dynlet_update(b);
}

void jbox_inlet(_jbox *b, void *in)
{
    if (!b || !object_valid(b->b_object))
        return;
    // The head is read again before the move, since a newly added record may now be the first in
    // the object's chain. With a null record io_move returns at once, and this refresh is the
    // whole effect.
    b->b_ob.o_inlet = inlet_nth(b->b_object, 1);
    io_move(b, in, true);
}

void jbox_outlet(_jbox *b, void *out)
{
    if (!b || !object_valid(b->b_object))
        return;
    b->b_ob.o_outlet = b->b_object->o_outlet;
    io_move(b, out, false);
}

void jbox_moveinlet(_jbox *b, void *in) { io_move(b, in, true); }
void jbox_moveoutlet(_jbox *b, void *out) { io_move(b, out, false); }

long jbox_numinlets(_jbox *b) { return b ? (b->b_drawfirstin ? 1 : 0) + inlet_chain_length(b) : 0; }
long jbox_numoutlets(_jbox *b) { return b ? outlet_chain_length(b) : 0; }

// Turns a box inlet number into the inlet itself. With two chained inlets and drawfirstin, 0 is
// the object and 1 and 2 are the chained ones; without drawfirstin, 0 and 1 are the chained ones,
// hence n + 1. Under drawfirstin the result may be an object instead of an inlet record, so check
// with inlet_isinlet before casting.
void *jbox_getinlet(_jbox *b, long n)
{
    if (!b || n < 0)
        return nullptr;
    if (b->b_drawfirstin) {
        if (n == 0)
            return b->b_object;
        return inlet_nth(b, n);
    }
    return inlet_nth(b, n + 1);
}

void *jbox_getoutlet(_jbox *b, long n) { return b && n >= 0 ? outlet_nth(b, n) : nullptr; }

// The object's own inlet is not on the chain and gives 0. Under drawfirstin the answer k matches
// jbox_getinlet(b, k); without it the same inlet is jbox_getinlet(b, k - 1).
long jbox_getinletindex(_jbox *b, void *in)
{
    if (!b || !b->b_object || !in)
        return 0;
    long k = 1;
    for (inlet *i = inlet_nth(b, 1); i; i = inlet_next(i), k++)
        if ((void *)i == in)
            return k;
    return 0;
}

long jbox_getoutletindex(_jbox *b, void *out)
{
    if (!b || !b->b_object || !out)
        return 0;
    long k = 1;
    for (outlet *o = outlet_nth(b, 0); o; o = outlet_next(o), k++)
        if ((void *)o == out)
            return k;
    return 0;
}

t_vek_err jbox_ioplacement(_jbox *b, void *, long index, _rect *rect, double *value, long isoutlet)
{
    if (!b || !rect || !b->b_patcher)
        return VEK_ERR_GENERIC;
    return ioplacement(b, index, isoutlet ? jbox_numoutlets(b) : jbox_numinlets(b), rect, value, isoutlet);
}

/* The rectangle of inlet (or outlet) index of n, in box coordinates. */
static t_vek_err ioplacement(_jbox *b, long index, long n, _rect *rect, double *value, long isoutlet)
{
    // Out-of-range indexes are refused before anything is written, so on an error neither *rect
    // nor *value has changed.
    if (index < 0 || index >= n)
        return VEK_ERR_GENERIC;
    _jpatcher *p = b->b_patcher;
    if (value)
        *value = p->p_inletheight;
    const _rect box = jbox_patchingrect(b);
    double bw = box.width, bh = box.height;
    double w = p->p_inlettargetwidth, s = p->p_inletinset, r = p->p_inletscaleratio, c = p->p_drawparams[4];
    float height = isoutlet ? (float)p->p_drawparams[2] : (float)p->p_drawparams[0];
    float offset = isoutlet ? (float)p->p_drawparams[3] : (float)p->p_drawparams[1];
    rect->height = height;
    // The offset gives the middle of the port, measured from the top for inlets and from the
    // bottom for outlets. With height 4, offset 2 and a box 22 high, an inlet has y 0 and an
    // outlet has y 18.
    rect->y = isoutlet ? bh - offset - height / 2.0f : offset - height / 2.0f;
    double l = s + w / 2, width, centre = l;
    // A single port is handled apart, since the spacing below divides by n - 1.
    if (n == 1) {
        if (l + w / 2 <= bw - 3)
            width = w;
        else if (bw - 3 - l >= 3)
            width = 2 * (bw - 3 - l);
        else if (bw - 9 > 1) {
            // Near the lower end of usable widths the port gets a fixed width of 6 and ends 3
            // before the right edge: a box 14 wide has it from 5 to 11.
            rect->x = bw - 9, rect->width = 6;
            return VEK_ERR_NONE;
        } else {
            // For a box of 10 or less the port starts a tenth of the way in and takes eight tenths
            // of the width, up to 6. At 5 wide that is x 0.5 and width 4.
            rect->x = 0.1 * bw;
            rect->width = 0.8 * bw < 6 ? 0.8 * bw : 6;
            return VEK_ERR_NONE;
        }
    } else {
        // Width follows from the space between the first and last centre and is kept between 4 and
        // the target. With target 10, inset 5, ratio 0.5, box 100 and 3 ports, l is 10 and the
        // formula gives 80 * 0.5 / 2.5 = 16, cut to 10. The centres are 10, 50 and 90, so x is 5,
        // 45 and 85.
        width = (bw - 2 * l) * r / (n - r);
        if (width > w)
            width = w;
        else if (width < 4) {
            width = 4;
            // When ports 4 wide no longer fit between the outer centres, l moves outward until
            // they stand edge to edge, but not below 0.3 of the corner size. With box 20, 5 ports
            // and corner 6, centred is 2 and beats 1.8, so the centres are 2, 6, 10, 14 and 18.
            if (4.0 * n > (bw - 2 * l) + 4) {
                double centred = (bw - 4.0 * (n - 1)) / 2;
                l = 0.3 * c > centred ? 0.3 * c : centred;
            }
        }
        centre = index > 0 ? l + (bw - 2 * l) * index / (n - 1) : l;
    }
    double x = centre - width / 2;
    if (x < 0)
        x = 0;
    else if (index == 0 && x > s) {
        x = s;
        width = w;
    }
    rect->x = x;
    rect->width = width;
    return VEK_ERR_NONE;
}

void jbox_getdrawparams(_jbox *b, void *, _jboxdrawparams *params)
{
    if (!b || !params || !b->b_patcher)
        return;
    _jpatcher *p = b->b_patcher;
    params->d_inletheight = (float)p->p_drawparams[0];
    params->d_inletvoffset = (float)p->p_drawparams[1];
    params->d_outletheight = (float)p->p_drawparams[2];
    params->d_outletvoffset = (float)p->p_drawparams[3];
    params->d_cornersize = (float)p->p_drawparams[4];
    // A box without a border gets thickness 0, while the border colour below is filled in
    // regardless.
    params->d_borderthickness = b->b_border ? (float)p->p_drawparams[5] : 0.0f;
    params->d_bordercolor = p->p_boxbordercolor;
    params->d_boxfillcolor = p->p_boxfillcolor;
}

/* Orders an outlet's connections right to left, then bottom to top, as the
 * destinations lie; connections that tie keep their order. Only the head
 * up to the last misplaced connection is taken out and put back. */
void jbox_sort_outlet(_jbox *b, void *out)
{
    outlet *o = (outlet *)out;
    if (!b || !b->b_patcher || !o)
        return;
    struct conn {
        void *dest;
        double x, y;
    };
    const long count = outlet_connections(o, nullptr, 0);
    if (count < 2) /* nothing to order */
        return;
    std::vector<void *> dests((size_t)count);
    // The second call may report a different number from the first, and the vector is cut to what
    // was really filled in.
    dests.resize((size_t)outlet_connections(o, dests.data(), (long)dests.size()));
    std::vector<conn> current;
    current.reserve(dests.size());
    for (void *dest : dests) {
        conn c = {dest, 0, 0};
        void *owner = dest;
        // The destination is either an inlet record, which has a position inside its box, or the
        // object itself, whose own inlet counts as position 0. An owner without a box in this
        // patcher adds nothing, so its y stays 0.
        if (inlet_isinlet(dest)) {
            c.x = inlet_getposition((inlet *)dest);
            owner = inlet_owner((inlet *)dest);
        }
        if (_jbox *db = jpatcher_getjboxfromobj(b->b_patcher, owner)) {
            const _rect r = jbox_patchingrect(db);
            c.x += r.x;
            c.y = r.y;
        }
        current.push_back(c);
    }
    std::vector<conn> sorted = current;
    std::stable_sort(sorted.begin(), sorted.end(), [](const conn &a, const conn &c) {
        // Places are compared in whole pixels, so x 100.2 and 100.8 tie and y decides. Truncating
        // both sides in the same way also keeps the ordering consistent, which stable_sort
        // requires.
        double ax = std::trunc(a.x), cx = std::trunc(c.x);
        return ax > cx || (ax == cx && std::trunc(a.y) > std::trunc(c.y));
    });
    // Looks from the end for the part that is already right. If A B C D should be B A C D, last
    // becomes 2: A and B are removed, then A and B are added at the head in that order, which
    // gives B A C D with C and D untouched.
    size_t last = sorted.size();
    while (last > 0 && sorted[last - 1].dest == current[last - 1].dest)
        last--;
    /* outlet_add puts a connection at the head: take the head out, add back last first */
    for (size_t k = 0; k < last; k++)
        outlet_rm(o, current[k].dest);
    for (size_t k = last; k-- > 0;)
        outlet_add(o, sorted[k].dest);
}

// Searches the patcher's whole list of cords for one port. To learn about many ports of a box,
// jbox_io_connections does it in one pass.
long jbox_io_isconnected(_jbox *b, long index, long isoutlet)
{
    if (!b || !b->b_patcher)
        return 0;
    long n = linklist_getsize(b->b_patcher->p_lines);
    for (long i = 0; i < n; i++) {
        _jpatchline *l = (_jpatchline *)linklist_getindex(b->b_patcher->p_lines, i);
        if (!l)
            continue;
        if (isoutlet && l->l_box1 == b && jpatchline_outletnum(l) == index)
            return 1;
        if (!isoutlet && l->l_box2 == b && jpatchline_inletnum(l) == index)
            return 1;
    }
    return 0;
}

void jbox_io_connections(_jbox *b, char *inlets, long ninlets, char *outlets, long noutlets)
{
    struct ports {
        _jbox *box;
        char *in, *out;
        long nin, nout;
        void mark(const _jpatchline *l) const
        {
            // The ends are tested separately, because a cord found at this box may arrive at it or
            // leave it. Numbers outside the caller's arrays are ignored instead of written.
            const long i = jpatchline_inletnum(l), o = jpatchline_outletnum(l);
            if (l->l_box2 == box && i >= 0 && i < nin)
                in[i] = 1;
            if (l->l_box1 == box && o >= 0 && o < nout)
                out[o] = 1;
        }
    } p = {b, inlets, outlets, inlets ? ninlets : 0, outlets ? noutlets : 0};
    // The arrays are cleared before the box is checked, so a null box or one without a patcher
    // still gives a full answer of zeros. A null array has its count set to 0 above and is not
    // touched.
    if (p.nin > 0)
        std::fill(inlets, inlets + p.nin, 0);
    if (p.nout > 0)
        std::fill(outlets, outlets + p.nout, 0);
    if (!b || !b->b_patcher || !b->b_patcher->p_lines)
        return;
    if (const std::vector<_jpatchline *> *cords = jpatcher_lineindex_cordsat(b->b_patcher, b)) {
        for (const _jpatchline *l : *cords)
            p.mark(l);
        return;
    }
    // Reached when the index gives no list for the box; every cord of the patcher is then looked
    // at, with the same result.
    linklist_funall(b->b_patcher->p_lines, [](void *item, void *arg) {
        if (item)
            ((const ports *)arg)->mark((const _jpatchline *)item);
    }, &p);
}

long jbox_outletcanconnecttoinlet(_jbox *dest, _jbox *src, long outletnum, long inletnum)
{
    // A negative number stands for "some port on that side", and at least one side must be given.
    // Both given tests that one pair; one given asks whether the other box has a port that would
    // do.
    if (!dest || !src || dest == src || (outletnum < 0 && inletnum < 0))
        return 0;
    if (jbox_numinlets(dest) == 0 || jbox_numoutlets(src) == 0)
        return 0;
    if (outletnum >= 0 && inletnum >= 0) {
        outlet *o = (outlet *)jbox_getoutlet(src, outletnum);
        void *in = jbox_getinlet(dest, inletnum);
        // The low 16 bits of outlet_canadd's answer decide; higher bits don't make a connection
        // possible.
        if (!o || !in || !(outlet_canadd(o, in) & 0xFFFF))
            return 0;
        if (src->b_object && dest->b_object)
            if (method accept = zgetfn(src->b_object, VEK_SYM("connectionaccept")))
                return ((t_ptr_int(*)(void *, void *, void *, long, long, void *, void *))accept)(
                           src->b_object, src->b_object, dest->b_object, outletnum, inletnum, o, in)
                           ? 1
                           : 0;
        return 1;
    }
    if (outletnum >= 0) {
        outlet *o = (outlet *)jbox_getoutlet(src, outletnum);
        if (!o)
            return 0;
        // The loop ends when jbox_getinlet gives null past the last inlet, so no count is needed.
        for (long i = 0; void *in = jbox_getinlet(dest, i); i++)
            if (outlet_canadd(o, in) & 0xFFFF)
                return 1;
        return 0;
    }
    void *in = jbox_getinlet(dest, inletnum);
    if (!in)
        return 0;
    for (long i = 0; outlet *o = (outlet *)jbox_getoutlet(src, i); i++)
        if (outlet_canadd(o, in) & 0xFFFF)
            return 1;
    return 0;
}

long jbox_outletcanconnect(_jbox *dest, _jbox *src, long outletnum)
{
    return jbox_outletcanconnecttoinlet(dest, src, outletnum, -1);
}

long jbox_inletcanconnect(_jbox *src, _jbox *dest, long inletnum)
{
    return jbox_outletcanconnecttoinlet(dest, src, -1, inletnum);
}

// Enters the global critical region and stays in it until jbox_dynlet_end, so a caller that
// changes inlets or outlets must reach the end call on each way out, errors included.
void jbox_dynlet_begin(_jbox *) { critical_enter(nullptr); }

void jbox_dynlet_end(_jbox *b)
{
    // The chain heads and cord numbers are brought up to date while the region is still held;
    // leaving first would let other threads in between the port change and the update.
    jbox_dynlet_update(b);
    critical_exit(nullptr);
}

void jbox_dynlet_update(_jbox *b)
{
    if (!b)
        return;
    // The heads come first, so that what follows finds the object's present ports through the box.
    // Next the cords at either end of the box have their stored port numbers refreshed, and last
    // the views are told and the box is drawn again.
    jbox_io(b);
    jpatcher_applytolines(b->b_patcher, [](_jpatchline *l, void *box) {
        if (l->l_box2 == box)
            jpatchline_updateinletnum(l, 0);
        if (l->l_box1 == box)
            jpatchline_updateoutletnum(l, 0);
    }, b);
    jpatcher_boxnotify(b->b_patcher, b, VEK_SYM("inletoutlet"));
    jbox_redraw(b);
}

/* ---- rectangle accessors ---- */

t_vek_err jbox_get_patching_rect(_jbox *b, _rect *r) { return object_attr_get_rect(b, VEK_SYM("patching_rect"), r); }
t_vek_err jbox_set_patching_rect(_jbox *b, const _rect *r) { return object_attr_set_rect(b, VEK_SYM("patching_rect"), r); }
t_vek_err jbox_get_presentation_rect(_jbox *b, _rect *r) { return object_attr_get_rect(b, VEK_SYM("presentation_rect"), r); }
t_vek_err jbox_set_presentation_rect(_jbox *b, const _rect *r) { return object_attr_set_rect(b, VEK_SYM("presentation_rect"), r); }

// Goes through the two attributes, unlike the "rect" setter, which calls jbox_setrect_fromatoms
// itself. If the presentation rectangle is refused, the patching one is left alone and that error
// is returned.
t_vek_err jbox_set_rect(_jbox *b, const _rect *r)
{
    t_vek_err err = object_attr_set_rect(b, VEK_SYM("presentation_rect"), r);
    return err == VEK_ERR_NONE ? object_attr_set_rect(b, VEK_SYM("patching_rect"), r) : err;
}

// The name of the rectangle a view shows. Without a view it is the patching rectangle, so a null
// view is a usable argument for the two functions below.
static symbol *rect_for_view(void *view)
{
    return view && object_attr_getchar(view, VEK_SYM("presentation")) ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
}

t_vek_err jbox_get_rect_for_view(_jbox *b, void *view, _rect *r) { return object_attr_get_rect(b, rect_for_view(view), r); }

t_vek_err jbox_set_rect_for_view(_jbox *b, void *view, const _rect *r)
{
    return b && r ? object_attr_set_rect(b, rect_for_view(view), r) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err jbox_get_rect_for_sym(_jbox *b, symbol *name, _rect *r) { return object_attr_get_rect(b, name, r); }
t_vek_err jbox_set_rect_for_sym(_jbox *b, symbol *name, const _rect *r) { return object_attr_set_rect(b, name, r); }

VEK_END_C
