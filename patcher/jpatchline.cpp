/* Patch cords: creation in the list and dictionary forms, plugging into and
 * out of the source outlet, the connection notices, the midpoint trail and
 * its snapping, colour, the saved form, inlet and outlet renumbering when a
 * box changes, freeing, and the per-cord steps the patcher runs over its
 * cord list.
 *
 * A cord is connected exactly while its outlet holds a connection to its
 * inlet (unless the cord is disabled, in which case it keeps both records
 * but the outlet holds nothing for it). A freed cord unplugs first, so no
 * outlet ever keeps a connection for a cord that is gone. The trail is
 * never null after creation and always has room for its points. */
#include "patcher/accessors.h"
#include "patcher/patcher_extensions.h"
#include "patcher/attrdefaults.h"
#include "patcher/jinout.h"
#include "patcher/patcher_private.h"
#include "kernel/once.h"
#include "kernel/sidetable.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <vector>

// Handed to class_extensions_run during class setup, after the cord's own methods are added and
// before the class is registered.
const vek_class_extensions jpatchline_extensions = {"jpatchline"};

namespace {

// Null until jpatchline_initclass has run; until then is_line answers false for everything.
vekclass *s_class;

// Validity is tested before the class is read, so a stale pointer is turned away without looking
// inside it. The public functions here lean on this test to ignore null and freed cords.
bool is_line(void *o) { return s_class && object_valid(o) && object_class(o) == s_class; }

// Makes an empty trail with room for at least 10 points: asking for 3 gives 10, asking for 25
// gives 25. The memory comes cleared, so the count starts at zero. Returns null when out of
// memory.
jpatchline_trail *trail_new(long capacity)
{
    if (capacity < 10)
        capacity = 10;
    // The points sit in the same block, straight after the header. Measuring from the offset of
    // the array rather than the size of the struct makes the capacity the exact number of points
    // that fit.
    jpatchline_trail *t = (jpatchline_trail *)sysmem_newptrclear(
        (long)(offsetof(jpatchline_trail, points) + capacity * sizeof(_pt)));
    if (t)
        t->capacity = capacity;
    return t;
}

/* A cord without midpoints has no trail of its own: it reads this empty
 * one, which has no room, so anything adding a point makes the cord's own
 * trail first. Nothing writes it. */
jpatchline_trail s_notrail = {0, 0, {{0, 0}}};

/* What a cord without its own record reads. */
const jpatchline_more s_nomore = {nullptr, nullptr, nullptr, 0, 0, 0, 0, 6.0, {0, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 0, nullptr};

/* The cords' own records (jpatchline_more_find); the lock guards the table,
 * not the records, which only their cords' users read and write. */
std::mutex s_moremutex;
sidetable<_jpatchline, jpatchline_more *> s_mores;

// For reading only. The result is either the cord's record or the shared defaults, so a reference
// taken before more_make may go on showing the defaults afterwards, and one taken before more_free
// is dangling. Take it again after such a call.
const jpatchline_more &more_of(const _jpatchline *x)
{
    const jpatchline_more *m = jpatchline_more_of(x);
    return m ? *m : s_nomore;
}

_jrgba patcher_color(_jpatcher *p);

/* The cord's own record, made with the defaults on first need; null when out of memory. */
jpatchline_more *more_make(_jpatchline *x)
{
    if (jpatchline_more *m = jpatchline_more_of(x))
        return m;
    jpatchline_more *m = (jpatchline_more *)sysmem_newptr(sizeof(jpatchline_more));
    if (!m)
        return nullptr;
    *m = s_nomore;
    // The patcher's colour is stored although owncolor is still 0. line_setdefaultattr can switch
    // owncolor on without supplying a colour, and the cord then keeps the one put here.
    m->color = patcher_color(jpatchline_patcher(x));
    {
        std::lock_guard<std::mutex> lock(s_moremutex);
        // If the table cannot take the entry, the record is freed and the flag stays 0, so the
        // cord goes on reading the defaults as if nothing had been tried.
        if (!s_mores.set(x, m)) {
            sysmem_freeptr(m);
            return nullptr;
        }
    }
    // Set after the table entry exists, so the flag does not announce a record that a lookup would
    // miss. more_free undoes the two in the reverse order.
    x->l_hasmore = 1;
    return m;
}

} // namespace

jpatchline_more *jpatchline_more_make(_jpatchline *x) { return more_make(x); }

jpatchline_more *jpatchline_more_find(const _jpatchline *x)
{
    std::lock_guard<std::mutex> lock(s_moremutex);
    // The slot is read while the lock is held, since another cord's insert or erase may change the
    // table. The record itself may be used after the lock is released, because it lives until its
    // own cord is freed.
    jpatchline_more *const *m = s_mores.find(x);
    return m ? *m : nullptr;
}

namespace {

/* Stores n in the narrow field, or the mark there and n in the cord's record. */
template <class N>
bool set_narrow(_jpatchline *x, N &narrow, N mark, t_int32 jpatchline_more::*wide, t_int32 n)
{
    // Values from -1 up to the largest the field can hold are stored directly. For the signed char
    // order that means 127 stays in the cord, while 128 goes to the record. The mark therefore has
    // to lie below -1, or a real number could be taken for it.
    if (n >= -1 && n <= std::numeric_limits<N>::max()) {
        narrow = (N)n;
        return true;
    }
    jpatchline_more *m = more_make(x);
    if (!m)
        return false;
    // The wide value is written before the mark that sends readers to it. When no record can be
    // made, the narrow field keeps its old number. A later small value simply replaces the mark,
    // and the number left in the record is then ignored.
    m->*wide = n;
    narrow = mark;
    return true;
}

} // namespace

bool jpatchline_setoutletnum(_jpatchline *x, t_int32 n)
{
    return set_narrow<short>(x, x->l_outletnum16, JPATCHLINE_WIDENUM, &jpatchline_more::outletnum, n);
}
bool jpatchline_setinletnum(_jpatchline *x, t_int32 n)
{
    return set_narrow<short>(x, x->l_inletnum16, JPATCHLINE_WIDENUM, &jpatchline_more::inletnum, n);
}
bool jpatchline_setorder(_jpatchline *x, t_int32 n)
{
    return set_narrow<signed char>(x, x->l_order8, JPATCHLINE_WIDEORDER, &jpatchline_more::order, n);
}

namespace {

// Releases what the cord owns through its record: the view, the trail and the wiretap object. The
// cord is detached from the record first, so if freeing the wiretap calls back into the cord,
// line_notify reads the defaults and not memory that is being freed.
void more_free(_jpatchline *x)
{
    jpatchline_more *m = jpatchline_more_of(x);
    if (!m)
        return;
    x->l_hasmore = 0;
    {
        std::lock_guard<std::mutex> lock(s_moremutex);
        s_mores.erase(x);
    }
    sysmem_freerecord(m->view);
    sysmem_freeptr(m->trail);
    if (object_valid(m->wiretap))
        object_free(m->wiretap);
    sysmem_freeptr(m);
}

// Never null, but it may be the shared empty trail. Write points only below the count, which is
// zero there, or after trail_grow or jpatchline_alloctrail has given the cord its own. The pointer
// goes stale when either of those replaces the trail.
jpatchline_trail *trail_of(_jpatchline *x)
{
    void *t = more_of(x).trail;
    return t ? (jpatchline_trail *)t : &s_notrail;
}

/* Room for `capacity` points, keeping the present ones; false when out of memory. */
bool trail_grow(_jpatchline *x, long capacity)
{
    // The new trail is complete before the old one is freed, so running out of memory leaves the
    // present points as they were.
    jpatchline_trail *t = (jpatchline_trail *)more_of(x).trail;
    if (t && t->capacity >= capacity)
        return true;
    jpatchline_more *m = more_make(x);
    jpatchline_trail *n = m ? trail_new(capacity) : nullptr;
    if (!n)
        return false;
    if (t) {
        // The count and the points are carried over, but not the capacity, which trail_new has
        // already set for the larger block.
        n->count = t->count;
        std::memcpy(n->points, t->points, (size_t)t->count * sizeof(_pt));
        sysmem_freeptr(t);
    }
    m->trail = n;
    return true;
}

// Finds the box an end refers to. An object atom may be the box itself or an object whose box is
// looked up in p. A symbol is first passed through the patcher's name changes, then tried as a box
// id and after that as a box name. Other atom types give null.
_jbox *resolve_box(_jpatcher *p, const atom *a)
{
    if (a->a_type == ATOM_OBJ)
        return jbox_is(a->a_w.w_obj) ? (_jbox *)a->a_w.w_obj : jpatcher_getjboxfromobj(p, a->a_w.w_obj);
    if (a->a_type != ATOM_SYM)
        return nullptr;
    symbol *name = jpatcher_getnamechange(p, a->a_w.w_sym);
    if (_jbox *b = jpatcher_getboxfromid(p, name))
        return b;
    return jpatcher_getnamedbox(p, name);
}

// Tells the cord's patcher about an event by name, and does nothing for a cord that has no
// patcher.
void notify(_jpatchline *x, const char *name)
{
    if (_jpatcher *p = jpatchline_patcher(x))
        jpatcher_linenotify(p, x, gensym(name));
}

/* Names p as the cord's patcher in its record, for ends that tell another;
 * false when out of memory for the record. */
bool pin_patcher(_jpatchline *x, _jpatcher *p)
{
    // A record made just now took its colour from the patcher the ends tell, so it is replaced
    // with p's. A record that was there before may hold a colour set on the cord, so that one is
    // left alone.
    const bool fresh = !x->l_hasmore;
    jpatchline_more *m = more_make(x);
    if (!m)
        return false;
    m->patcher = p;
    if (fresh)
        m->color = patcher_color(p);
    return true;
}

// The cached path goes before the notice, so a listener that asks for the path while handling the
// notice does not get the old shape.
void changed(_jpatchline *x)
{
    jpatchline_freepath(x);
    notify(x, "linechanged");
}

// Tells one end's object about the cord, with type 0 for disconnected, 1 for connected and 2 for a
// new order. Objects without a patchlineupdate method are skipped. The cast spells out the full
// signature, so any change to these arguments has to be matched by the methods that receive them.
void call_update(void *o, _jpatchline *x, long type)
{
    if (!object_valid(o))
        return;
    if (method m = zgetfn(o, VEK_SYM("patchlineupdate")))
        ((void *(*)(void *, void *, long, void *, long, void *, long))m)(
            o, x, type, jbox_getobject(x->l_box1), (long)jpatchline_outletnum(x), jbox_getobject(x->l_box2), (long)jpatchline_inletnum(x));
}

bool zepo(_jpatchline *x)
{
    _jpatcher *p = jpatchline_patcher(x);
    return p && p->p_classnamespace == VEK_SYM("zepo");
}

/* The patcher's cord colour: its "patchlinecolor" when it has one (the style
 * system's), else its default cord colour. */
_jrgba patcher_color(_jpatcher *p)
{
    // Opaque black is what a cord without a patcher gets.
    _jrgba c = {0, 0, 0, 1};
    if (!p)
        return c;
    if (object_attr_get(p, VEK_SYM("patchlinecolor")) && object_attr_getcolor(p, VEK_SYM("patchlinecolor"), &c) == VEK_ERR_NONE)
        return c;
    return p->p_default_plcolor;
}

// When this is on, jpatchline_appendtodictionary saves the colour even for a cord that merely
// follows its patcher.
bool imprint(_jpatcher *p) { return p && object_attr_get(p, VEK_SYM("imprint")) && object_attr_getlong(p, VEK_SYM("imprint")); }

/* A long index and an "index outside 0..count-1 means the last" rule. */
long clamp_index(long index, long count) { return index < 0 || index >= count ? count - 1 : index; }

/* ---- attributes ---- */

#define LFIELD(f) ((long)offsetof(_jpatchline, f))

// Prepares the output of an attribute getter for n atoms. With n of 0 it succeeds without
// providing any memory, so a getter that may have nothing to report must not write to *av in that
// case.
t_vek_err answer(long *ac, atom **av, long n)
{
    if (n <= 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    char alloc = 0;
    if ((n == 1 ? atom_alloc(ac, av, &alloc) : atom_alloc_array(n, ac, av, &alloc)) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    *ac = n;
    return VEK_ERR_NONE;
}

// Flattens the points to x, y pairs: three points fill six atoms, with point 1 in atoms 2 and 3.
// An empty list answers zero atoms, and the loop then writes nothing.
t_vek_err answer_points(long *ac, atom **av, const std::vector<_pt> &points)
{
    if (answer(ac, av, (long)points.size() * 2) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    for (size_t i = 0; i < points.size(); i++) {
        atom_setfloat(*av + 2 * i, points[i].x);
        atom_setfloat(*av + 2 * i + 1, points[i].y);
    }
    return VEK_ERR_NONE;
}

// Returns a copy, so the caller's points do not depend on a trail that may be replaced later.
std::vector<_pt> midpoints_of(_jpatchline *x)
{
    jpatchline_trail *t = trail_of(x);
    return t ? std::vector<_pt>(t->points, t->points + t->count) : std::vector<_pt>();
}

// A start that cannot be worked out answers 0 0, because jpatchline_getstartpoint zeroes both
// values before it can fail. The error is not passed on.
t_vek_err get_startpoint(_jpatchline *x, void *, long *ac, atom **av)
{
    _pt p = {0, 0};
    jpatchline_getstartpoint(x, &p.x, &p.y);
    return answer_points(ac, av, {p});
}

t_vek_err get_endpoint(_jpatchline *x, void *, long *ac, atom **av)
{
    _pt p = {0, 0};
    jpatchline_getendpoint(x, &p.x, &p.y);
    return answer_points(ac, av, {p});
}

t_vek_err get_nummidpoints(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, trail_of(x) ? trail_of(x)->count : 0);
    return VEK_ERR_NONE;
}

t_vek_err get_midpoints(_jpatchline *x, void *, long *ac, atom **av) { return answer_points(ac, av, midpoints_of(x)); }

t_vek_err set_midpoints(_jpatchline *x, void *, long ac, atom *av)
{
    jpatchline_settrail(x, ac, av);
    notify(x, "linechanged");
    return VEK_ERR_NONE;
}

// Lists the start, the midpoints and the end. An end without a box is left out, since its point
// would fall back to the nearest midpoint and that one would be listed twice. Two midpoints give
// eight atoms on a cord with both boxes and six on a cord with one.
t_vek_err get_allpoints(_jpatchline *x, void *, long *ac, atom **av)
{
    std::vector<_pt> points, mid = midpoints_of(x);
    _pt p;
    if (x->l_box1 && jpatchline_getstartpoint(x, &p.x, &p.y) == VEK_ERR_NONE)
        points.push_back(p);
    points.insert(points.end(), mid.begin(), mid.end());
    if (x->l_box2 && jpatchline_getendpoint(x, &p.x, &p.y) == VEK_ERR_NONE)
        points.push_back(p);
    return answer_points(ac, av, points);
}

// Judged by the destination box alone: 1 while there is none.
t_vek_err get_pending(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, x->l_box2 ? 0 : 1);
    return VEK_ERR_NONE;
}

t_vek_err get_nextline(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // Stays null when the cord has no patcher or the patcher has no cord list, and that null is
    // then the answer.
    void *next = nullptr;
    if (_jpatcher *p = jpatchline_patcher(x); p && p->p_lines)
        linklist_next(p->p_lines, x, &next);
    atom_setobj(*av, next);
    return VEK_ERR_NONE;
}

// Any nonzero number is stored as 1. An empty list is an error here, while set_disabled takes an
// empty list as 0.
t_vek_err set_hidden(_jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    x->l_hidden = atom_getlong(av) != 0;
    notify(x, "hidden");
    return VEK_ERR_NONE;
}

t_vek_err get_color(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 4) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _jrgba c;
    jpatchline_getcolor(x, &c);
    jrgba_to_atoms(&c, *av);
    return VEK_ERR_NONE;
}

// Setting the very colour the patcher uses counts as having none of one's own: owncolor goes to 0
// and the cord follows the patcher when its colour changes later. A cord that has no record is not
// given one for that.
t_vek_err set_color(_jpatchline *x, void *, long ac, atom *av)
{
    _jrgba c;
    if (atoms_to_jrgba(ac, av, &c) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _jrgba pc = patcher_color(jpatchline_patcher(x));
    char own = !jrgba_compare(&c, &pc);
    if (own || x->l_hasmore) {
        jpatchline_more *m = more_make(x);
        if (!m)
            return VEK_ERR_OUT_OF_MEMORY;
        m->color = c;
        m->owncolor = own;
    }
    notify(x, "color");
    return VEK_ERR_NONE;
}

// Switches the cord off or on while keeping its outlet and inlet records. Switching off removes
// the connection from the outlet and reports a disconnection, and switching on adds it back and
// reports a connection. Setting the present value again does nothing, so the outlet does not get
// the same connection twice.
t_vek_err set_disabled(_jpatchline *x, void *, long ac, atom *av)
{
    char value = ac > 0 && av && atom_getlong(av) != 0;
    if (value == x->l_disabled)
        return VEK_ERR_NONE;
    if (value) {
        x->l_disabled = 1;
        if (x->l_ob.l_outlet && x->l_ob.l_inlet)
            outlet_rm(x->l_ob.l_outlet, x->l_ob.l_inlet);
        jpatchline_patchlineupdate(x, 0);
    } else {
        // Cleared before the connection is restored, because jpatchline_plugin skips outlet_add
        // while the cord is marked disabled. The plug-in is needed when the cord holds no records,
        // and it sends the connection update itself.
        x->l_disabled = 0;
        if (x->l_ob.l_outlet && x->l_ob.l_inlet) {
            outlet_add(x->l_ob.l_outlet, x->l_ob.l_inlet);
            jpatchline_patchlineupdate(x, 1);
        } else
            jpatchline_plugin(x);
    }
    notify(x, "linechanged");
    return VEK_ERR_NONE;
}

// Keeps 0 or 1 in the cord's record. The notice is the one for a colour change, and it is sent
// just when the value differs.
t_vek_err set_editactive(_jpatchline *x, void *, long ac, atom *av)
{
    char value = ac > 0 && av && atom_getlong(av) != 0;
    if (value != more_of(x).editactive) {
        jpatchline_more *m = more_make(x);
        if (!m)
            return VEK_ERR_OUT_OF_MEMORY;
        m->editactive = value;
        notify(x, "color");
    }
    return VEK_ERR_NONE;
}

t_vek_err get_colorattrname(_jpatchline *, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setsym(*av, VEK_SYM("patchlinecolor"));
    return VEK_ERR_NONE;
}

t_vek_err get_channels(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // One channel is the answer when no getchannels method exists, and also when the method
    // reports zero or less.
    long n = 1;
    if (method m = zgetfn(x, VEK_SYM("getchannels")))
        ((void *(*)(void *, symbol *, long *))m)(x, VEK_SYM("probechannels"), &n);
    atom_setlong(*av, n > 0 ? n : 1);
    return VEK_ERR_NONE;
}

/* Attributes kept in the cord's own record: the default is read while it
 * has none, and only a value other than the default makes it. */
template <typename T, T jpatchline_more::*F> t_vek_err more_get(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    // Small values go out as 0 to 255 whether or not char is signed: a stored 200 reads back as
    // 200 and not as -56.
    if constexpr (std::is_same_v<T, double>)
        atom_setfloat(*av, more_of(x).*F);
    else
        atom_setlong(*av, (unsigned char)(more_of(x).*F));
    return VEK_ERR_NONE;
}

template <typename T, T jpatchline_more::*F> t_vek_err more_set(_jpatchline *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    T value;
    if constexpr (std::is_same_v<T, double>)
        value = atom_getfloat(av);
    else {
        // Limited to what one byte holds, so 300 becomes 255 and -4 becomes 0. A plain cast would
        // turn 300 into 44.
        t_atom_long v = atom_getlong(av);
        value = (T)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    if (value == more_of(x).*F)
        return VEK_ERR_NONE;
    jpatchline_more *m = more_make(x);
    if (!m)
        return VEK_ERR_OUT_OF_MEMORY;
    // No notice is sent from here, so a view learns of the new value with the next change that
    // does send one.
    m->*F = value;
    return VEK_ERR_NONE;
}

t_vek_err get_wiretap(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setobj(*av, more_of(x).wiretap);
    return VEK_ERR_NONE;
}

// Reads the number through the accessor F, which matters because the field in the cord may hold
// just the mark for a number kept in the record.
template <t_int32 (*F)(const _jpatchline *)> t_vek_err get_index(_jpatchline *x, void *, long *ac, atom **av)
{
    if (answer(ac, av, 1) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom_setlong(*av, F(x));
    return VEK_ERR_NONE;
}


// Adds an attribute answered by a getter. Without a setter it becomes read-only and also gets a
// setter that refuses. Values kept in the cord's own record need this form, since they have no
// fixed offset inside the cord.
void computed(vekclass *c, const char *name, symbol *type, method get, method set = nullptr)
{
    class_addattr(c, attribute_new(name, type, set ? 0 : ATTR_READONLY, get, set ? set : (method)attr_setter_refuse));
}

// Adds a read-only attribute that is read straight from the cord at the given offset, so it suits
// members of _jpatchline itself and nothing that lives in the record.
void readonly(vekclass *c, const char *name, symbol *type, long offset)
{
    class_addattr(c, attr_offset_new(name, type, ATTR_READONLY, nullptr, (method)attr_setter_refuse, offset));
}

void field(vekclass *c, const char *name, symbol *type, long offset, method set = nullptr)
{
    class_addattr(c, attr_offset_new(name, type, 0, nullptr, set, offset));
}

// The points have no fixed place in the cord, so both offsets are -1 and the getter builds the
// list on each request. Leaving out the setter makes the attribute read-only.
void points_attr(vekclass *c, const char *name, method get, method set)
{
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 1024, set ? 0 : ATTR_READONLY, get,
                                           set ? set : (method)attr_setter_refuse, -1, -1));
}

/* ---- messages ---- */

void *line_insertsegment(_jpatchline *x, t_atom_long index, double px, double py)
{
    jpatchline_trail *t = trail_of(x);
    // The shared empty trail has count 0 and capacity 0, so the first insertion always comes
    // through here and gets the cord a trail with room for 20. The old trail may be freed by this,
    // which is why t is fetched again below.
    if (t->count >= t->capacity && !trail_grow(x, t->capacity + 20))
        return (void *)(t_ptr_int)VEK_ERR_OUT_OF_MEMORY;
    t = trail_of(x);
    // An index outside the present points means after the last one. This differs from clamp_index,
    // which picks the last point itself.
    long at = index < 0 || index >= t->count ? (long)t->count : (long)index;
    // Opens a gap: with three points and index 1, points 1 and 2 move to 2 and 3 and the count
    // becomes 4. When appending, nothing is moved. The regions overlap, so memmove is needed.
    std::memmove(t->points + at + 1, t->points + at, (size_t)(t->count - at) * sizeof(_pt));
    t->points[at] = {px, py};
    t->count++;
    changed(x);
    return nullptr;
}

void line_removesegment(_jpatchline *x, t_atom_long index)
{
    jpatchline_trail *t = trail_of(x);
    if (t->count > 0) {
        // An index out of range removes the last point. With four points and index 1, points 2 and
        // 3 move down by one and three remain. The test for a count above zero also keeps the
        // shared empty trail unwritten.
        long at = clamp_index((long)index, (long)t->count);
        std::memmove(t->points + at, t->points + at + 1, (size_t)(t->count - at - 1) * sizeof(_pt));
        t->count--;
    }
    changed(x);
}

// Passes the point through the snapping of jpatchline_dosetmidpoint and reports a change when that
// succeeds. A cord without midpoints returns the error and sends nothing.
void *line_setmidpoint(_jpatchline *x, t_atom_long index, double px, double py)
{
    t_vek_err err = jpatchline_dosetmidpoint(x, (long)index, px, py);
    if (err == VEK_ERR_NONE)
        changed(x);
    return (void *)(t_ptr_int)err;
}

/* The final step of straightening: the straightened ends follow their boxes. */
bool realign(_jpatchline *x)
{
    jpatchline_trail *t = trail_of(x);
    if (!t || t->count < 2)
        return false;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    const jpatchline_more &m = more_of(x);
    // With a source box, the first midpoint takes the x of the outlet. Without one, the start is
    // midpoint 0 itself, so its neighbour is moved instead: points (40,10) and (43,60) become
    // (40,10) and (40,60). The far end works the same way, counted from the last point.
    if (m.straightstart && jpatchline_getstartpoint(x, &sx, &sy) == VEK_ERR_NONE)
        t->points[x->l_box1 ? 0 : 1].x = sx;
    if (m.straightend && jpatchline_getendpoint(x, &ex, &ey) == VEK_ERR_NONE)
        t->points[x->l_box2 ? t->count - 1 : t->count - 2].x = ex;
    // Tells whether an end is marked as straight, not whether a point really moved.
    return m.straightstart || m.straightend;
}

void line_offsetmidpoints(_jpatchline *x, double dx, double dy)
{
    jpatchline_trail *t = trail_of(x);
    for (long i = 0; i < t->count; i++)
        t->points[i].x += dx, t->points[i].y += dy;
    // The shift also moved the points next to the ends, while the boxes may have stayed where they
    // were. This puts the straight ends back in line with them.
    realign(x);
    changed(x);
}

// Without an argument, or with a nonzero one, a change is reported. With 0 the ends are still
// lined up, but silently.
void *line_straighten(_jpatchline *x, symbol *, long argc, atom *argv)
{
    jpatchline_dostraighten(x, argc == 0 || atom_getlong(argv) ? 1 : 0);
    return nullptr;
}

// Replaces the midpoints with a squared route. From (10,20) down to (110,100) it passes (10,60)
// and (110,60). When the end is level with or above the start, as from (10,200) to (110,100), it
// goes round through (10,210), (60,210), (60,90) and (110,90). The result is set through the
// attribute, so it gets the usual snapping.
void line_lineup(_jpatchline *x)
{
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(x, &sx, &sy);
    jpatchline_getendpoint(x, &ex, &ey);
    atom av[8];
    long n;
    if (ey > sy) {
        double m = (sy + ey) / 2;
        double v[4] = {sx, m, ex, m};
        for (int i = 0; i < 4; i++)
            atom_setfloat(av + i, v[i]);
        n = 4;
    } else {
        double c = (sx + ex) / 2;
        double v[8] = {sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10};
        for (int i = 0; i < 8; i++)
            atom_setfloat(av + i, v[i]);
        n = 8;
    }
    object_attr_setvalueof(x, VEK_SYM("midpoints"), n, av);
}

// Passes one event on: when the lastmessage attribute of the cord or of its wiretap changes, the
// patcher hears watchpoint_gotmessage. Here data is the attribute that changed, so it must not be
// null when its name is read.
void *line_notify(_jpatchline *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == VEK_SYM("attr_modified") && data && (sender == x || sender == more_of(x).wiretap) &&
        attr_getname(data) == VEK_SYM("lastmessage"))
        notify(x, "watchpoint_gotmessage");
    return nullptr;
}

// Answers 1 while the cord follows the patcher's colour and 0 when it has its own.
void *line_defaultattr(_jpatchline *x) { return (void *)(t_ptr_int)(more_of(x).owncolor ? 0 : 1); }

// With flag 0 the cord keeps the colour in its record, which is the patcher's colour at the moment
// the record was made unless another was set. With a nonzero flag it follows the patcher again,
// and a cord without a record already does, so none is made.
void line_setdefaultattr(_jpatchline *x, long flag, long notify_flag)
{
    if (!flag || x->l_hasmore)
        if (jpatchline_more *m = more_make(x))
            m->owncolor = !flag;
    if (notify_flag)
        changed(x);
}

void *line_appendtodictionary(_jpatchline *x, _dictionary *d)
{
    return (void *)(t_ptr_int)jpatchline_appendtodictionary(x, d);
}

} // namespace

/* ---- per-cord steps over the patcher's list ---- */

void jpatchline_updateifconnected(_jpatchline *x, _jbox *box)
{
    if (!is_line(x) || (x->l_box1 != box && x->l_box2 != box))
        return;
    // The renumbering comes first, because the end points used for straightening are looked up by
    // inlet and outlet number. Both calls are silent, so the whole update ends in the single
    // change notice below.
    jpatchline_updateinletnum(x, 0);
    jpatchline_updateoutletnum(x, 0);
    // The sort is done when the box is the destination, and it has to come before the update of
    // type 2, which reads the cord's place from the outlet and tells the ends if it differs.
    if (x->l_box2 == box && x->l_ob.l_outlet) {
        jbox_sort_outlet(x->l_box1, x->l_ob.l_outlet);
        jpatchline_patchlineupdate(x, 2);
    }
    jpatchline_dostraighten(x, 0);
    changed(x);
}

// Does for a marked set of boxes what jpatchline_updateifconnected does for one. A cord with both
// ends in the set is handled once instead of once for each box.
void jpatchline_updateifboxmarked(_jpatchline *x, _jpatcher *p)
{
    if (!is_line(x))
        return;
    bool src = jpatcher_box_checktemp(p, x->l_box1), dst = jpatcher_box_checktemp(p, x->l_box2);
    if (!src && !dst)
        return;
    jpatchline_updateinletnum(x, 0);
    jpatchline_updateoutletnum(x, 0);
    if (dst && x->l_ob.l_outlet) {
        jbox_sort_outlet(x->l_box1, x->l_ob.l_outlet);
        jpatchline_patchlineupdate(x, 2);
    }
    jpatchline_dostraighten(x, 0);
    changed(x);
}

void jpatcher_freelinesofbox(_jpatcher *x, _jbox *box)
{
    /* the cords at the box from the index of ends, when it is sure of them */
    if (const std::vector<_jpatchline *> *at = jpatcher_lineindex_cordsat(x, box)) {
        std::vector<_jpatchline *> cords(*at); /* each free takes its cord out of the index */
        // Each cord is checked again before it is freed, since freeing an earlier one may have had
        // an effect on those still in the copy.
        for (_jpatchline *line : cords)
            if (object_valid(line) && (line->l_box1 == box || line->l_box2 == box))
                object_free(line);
        return;
    }
    jpatcher_applytolines(x, [](_jpatchline *line, void *b) {
        if (line->l_box1 == b || line->l_box2 == b)
            object_free(line);
    }, box);
}

bool jpatchline_is(void *o) { return is_line(o); }

VEK_BEGIN_C

void *jpatchline_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_OBJ || !patcher_is(argv[0].a_w.w_obj)) {
        error("%s", "jpatchline_new: missing patcher");
        return nullptr;
    }
    _jpatcher *p = (_jpatcher *)argv[0].a_w.w_obj;
    // Two forms are accepted after the patcher: a dictionary with source and destination, or a
    // flat list of source box, outlet number, destination box and inlet number.
    _dictionary *d = argc >= 2 && atomisdictionary(argv + 1) ? (_dictionary *)argv[1].a_w.w_obj : nullptr;
    _jbox *box1 = nullptr, *box2 = nullptr;
    t_atom_long outletnum = -1, inletnum = -1;
    bool hassource = false, hasdest = false;
    // Reads a box and an index from two atoms. With fewer than two it leaves the null box and the
    // -1 in place. An index of 5000000000 becomes 2147483647 and -7 becomes -1, so neither can
    // wrap round to a valid number.
    auto read_end = [&](const atom *ends, long n, _jbox **box, t_atom_long *index) {
        if (n < 2)
            return false;
        *box = resolve_box(p, ends);
        /* a cord keeps 32-bit indices: a larger one stays out of range */
        *index = std::clamp<t_atom_long>(atom_getlong(ends + 1), -1, INT32_MAX);
        return true;
    };
    if (d) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, VEK_SYM("source"), &n, &av) == VEK_ERR_NONE)
            hassource = read_end(av, n, &box1, &outletnum);
        if (dictionary_getatoms(d, VEK_SYM("destination"), &n, &av) == VEK_ERR_NONE)
            hasdest = read_end(av, n, &box2, &inletnum);
    } else {
        hassource = read_end(argv + 1, argc - 1, &box1, &outletnum);
        // With a short list the length goes below 2 or even negative, and read_end returns before
        // it touches an atom.
        hasdest = read_end(argv + 3, argc - 3, &box2, &inletnum);
    }
    // A bogus box is exempt, because jpatchline_plugin can make the outlet it lacks. The inlet is
    // not tested at this point; a missing one makes the plug-in fail.
    if (box1 && !box1->b_bogus && outletnum >= jbox_numoutlets(box1)) {
        /* the refusal ends the attempt: a plug-in would only post it again */
        object_error(box1, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
        return nullptr;
    }
    if (!box1 && !box2)
        return nullptr;
    // A cord from a dictionary needs both ends. The list form may leave one out, which gives a
    // cord whose loose end is filled in later by jpatchline_setpendingend.
    if (d && !box1) {
        object_error(box2, "%s", str_tr("patchcord source not found: deleting patchcord"));
        return nullptr;
    }
    if (d && !box2) {
        object_error(box1, "%s", str_tr("patchcord destination not found: deleting patchcord"));
        return nullptr;
    }
    (void)hassource, (void)hasdest;
    if ((box1 && outletnum < 0) || (box2 && inletnum < 0))
        return nullptr;
    _jpatchline *x = (_jpatchline *)object_alloc(s_class);
    if (!x)
        return nullptr;
    // The boxes are set before the numbers, since storing a large number makes the cord's record,
    // and that asks for the cord's patcher to get its colour.
    x->l_box1 = box1, x->l_box2 = box2;
    // No real place in the outlet's order is -1, so the first update of type 2 that finds the
    // connection is not mistaken for an unchanged order.
    x->l_order8 = -1;
    if (!jpatchline_setoutletnum(x, (t_int32)outletnum) || !jpatchline_setinletnum(x, (t_int32)inletnum) ||
        (jpatchline_patcher(x) != p && !pin_patcher(x, p))) {
        x->l_unlinked = 1;
        object_free(x);
        return nullptr;
    }
    if (box1)
        x->l_ob.l_outlet = (outlet *)jbox_getoutlet(box1, (long)outletnum);
    if (box2)
        x->l_ob.l_inlet = jbox_getinlet(box2, (long)inletnum);
    // Here for the cord with one end, whose outlet was just looked up. A cord with both ends gets
    // the same call again inside jpatchline_plugin.
    jpatchline_disableoutlet(x);
    if (box1 && box2) {
        // The method lookup lets the class decide how the connection is finished, with the plain
        // plug-in as the fallback. The records are cleared first because the plug-in sets them
        // itself. A nonzero result means failure in both cases.
        method complete = zgetfn(x, VEK_SYM("completeconnection"));
        x->l_ob.l_outlet = nullptr, x->l_ob.l_inlet = nullptr;
        t_ptr_int err = complete ? (t_ptr_int)((void *(*)(void *, void *, long))complete)(x, nullptr, 0)
                                 : (t_ptr_int)jpatchline_plugin(x);
        if (err != 0) {
            x->l_unlinked = 1; /* never linked: freeing must not touch the patcher */
            object_free(x);
            return nullptr;
        }
    }
    if (d) {
        // Saved key on the left, attribute on the right. They are applied after the connection is
        // made, so that midpoints can be snapped against real end points and disabling has a
        // connection to remove from the outlet.
        static const char *const keys[][2] = {
            {"hidden", "hidden"}, {"color", "patchlinecolor"}, {"midpoints", "midpoints"}, {"disabled", "disabled"}};
        for (const auto &k : keys) {
            long n = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(d, gensym(k[0]), &n, &av) == VEK_ERR_NONE)
                object_attr_setvalueof(x, gensym(k[1]), n, av);
        }
        if (object_process_saved_attr_attributes(x, d))
            vekcore_object_dynamiccolor_postprocess((object *)x, d);
    }
    object_method(x, VEK_SYM("initpaintmethod"));
    // The cord enters the patcher's list after it is connected and restored, so a failed one does
    // not show up there, and it is already in the list when the newobject notice goes out.
    jpatcher_linkline(p, x);
    notify(x, "newobject");
    if (d) {
        t_atom_long id = 0, flags = 0;
        // The watchpoint comes back only when both its id and its flags were saved.
        if (dictionary_getlong(d, VEK_SYM("watchpoint_id"), &id) == VEK_ERR_NONE &&
            dictionary_getlong(d, VEK_SYM("watchpoint_flags"), &flags) == VEK_ERR_NONE)
            object_method(x, VEK_SYM("addwiretap"), (void *)(t_ptr_int)id, (void *)(t_ptr_int)flags);
    }
    return x;
}

void jpatchline_free(_jpatchline *x)
{
    object_method(x, VEK_SYM("cancelanimations"));
    object_method(x, VEK_SYM("eventprobe_stop"));
    // Unplugging needs the boxes and both records, so it comes before anything is taken apart. A
    // disabled cord still counts as connected and goes through here too.
    if (x->l_connected && x->l_box1 && x->l_box2) {
        object_method(x, VEK_SYM("endprobe"));
        jpatchline_unplug(x);
    }
    if (_jpatcher *p = jpatchline_patcher(x)) {
        // Announced while the cord is still in the patcher's list, so a listener can look it up
        // there one last time.
        notify(x, "free");
        jpatcher_unlinkline(p, x);
    }
    jpatchline_freepath(x); /* last: unplugging reports a change that views answer by asking for the path */
    // Comes after the other steps because the view and a pinned patcher are read from the record.
    more_free(x);
}

// Connects the cord to the outlet and inlet its boxes have at the stored numbers. On success it
// marks the cord connected, sorts the outlet, straightens the ends and reports the change. On
// failure it posts an error, with both records left null. The boxes and the numbers have to be set
// beforehand.
t_vek_err jpatchline_plugin(_jpatchline *x)
{
    if (!is_line(x) || !x->l_box1 || !x->l_box2)
        return VEK_ERR_GENERIC;
    x->l_ob.l_outlet = nullptr;
    x->l_ob.l_inlet = nullptr;
    const long outletnum = jpatchline_outletnum(x), inletnum = jpatchline_inletnum(x);
    outlet *o = (outlet *)jbox_getoutlet(x->l_box1, outletnum);
    // A bogus box is given a missing outlet on demand, and a missing inlet likewise below, so its
    // cords can be kept.
    if (!o && x->l_box1->b_bogus)
        o = (outlet *)jbogus_makeoutlet(x->l_box1, outletnum);
    void *in = jbox_getinlet(x->l_box2, inletnum);
    if (!in && x->l_box2->b_bogus)
        in = jbogus_makeinlet(x->l_box2, inletnum);
    // A disabled cord is not added to the outlet, but it counts as connected and keeps both
    // records. set_disabled adds it later from those.
    if (o && in && (x->l_disabled || outlet_add(o, in) == VEK_ERR_NONE)) {
        // The state is filled in before the calls that follow, since disabling, sorting and the
        // connection update all read it from the cord.
        x->l_connected = 1;
        x->l_ob.l_outlet = o;
        x->l_ob.l_inlet = in;
        jpatchline_stamp_probe(x);
        object_method(x, VEK_SYM("initpaintmethod"));
        jpatchline_disableoutlet(x);
        jbox_sort_outlet(x->l_box1, o);
        jpatchline_straightenends(x);
        changed(x);
        jpatchline_patchlineupdate(x, 1);
        return VEK_ERR_NONE;
    }
    // The numbers in the message count from 1, so outlet 0 is reported as outlet 1.
    void *src = jbox_getobject(x->l_box1);
    object_error(src, str_tr("error connecting outlet %d to %s inlet %d"), (int)outletnum + 1,
                 jbox_getclassname(x->l_box2)->name, (int)inletnum + 1);
    return VEK_ERR_GENERIC;
}

// Takes the connection away but leaves the boxes and numbers in place, so jpatchline_plugin can
// connect the cord again. A cord that is not plugged in still reports a change and returns
// success.
t_vek_err jpatchline_unplug(_jpatchline *x)
{
    if (!is_line(x))
        return VEK_ERR_GENERIC;
    if (x->l_ob.l_outlet && x->l_ob.l_inlet) {
        // The flag drops first, so anyone who asks during the update already sees an unconnected
        // cord. The records stay until the update is over, and a disabled cord is not removed from
        // the outlet because it was not in it.
        x->l_connected = 0;
        jpatchline_patchlineupdate(x, 0);
        if (!x->l_disabled)
            outlet_rm(x->l_ob.l_outlet, x->l_ob.l_inlet);
        x->l_ob.l_outlet = nullptr;
        x->l_ob.l_inlet = nullptr;
    }
    changed(x);
    return VEK_ERR_NONE;
}

// Tells the objects at both ends about a connection (1), a disconnection (0) or a new place in the
// outlet's order (2). Types 0 and 1 also go to the patcher as notices; type 2 does not. It needs
// both boxes.
t_vek_err jpatchline_patchlineupdate(_jpatchline *x, long type)
{
    if (!is_line(x) || !x->l_box1 || !x->l_box2)
        return VEK_ERR_GENERIC;
    if (type == 2 && x->l_ob.l_outlet) {
        // If the outlet still has the cord in the place last stored, nobody is told. A cord that
        // goes from place 2 to place 0 stores 0 and both ends are informed.
        long order = outlet_getorder(x->l_ob.l_outlet, x->l_ob.l_inlet);
        if (order == jpatchline_order(x))
            return VEK_ERR_NONE;
        jpatchline_setorder(x, (t_int32)order);
    }
    call_update(jbox_getobject(x->l_box1), x, type);
    call_update(jbox_getobject(x->l_box2), x, type);
    if (type == 0)
        notify(x, "linedisconnected");
    else if (type == 1) {
        notify(x, "lineconnected");
        // Nonzero flags in the record mean a watchpoint was set on this cord, so it is added again
        // each time the cord connects.
        if (const jpatchline_more &m = more_of(x); m.wiretapflags)
            object_method(x, VEK_SYM("addwiretap"), (void *)(t_ptr_int)m.wiretapid, (void *)(t_ptr_int)m.wiretapflags);
    }
    // While a patcher is loading, this notice to the outlet is held back. A changed order does not
    // send it either.
    if ((type == 0 || type == 1) && !eventcontext_insideclass(EVENTCONTEXT_LOADING))
        outlet_notify((outlet *)jbox_getoutlet(x->l_box1, (long)jpatchline_outletnum(x)));
    return VEK_ERR_NONE;
}

// Acts just for cords whose patcher has the zepo class namespace, and needs l_outlet to be set
// already.
void jpatchline_disableoutlet(_jpatchline *x)
{
    if (is_line(x) && zepo(x) && x->l_ob.l_outlet)
        outlet_enable(x->l_ob.l_outlet, 0);
}

// Finds the cord's inlet again after the box's inlets were rearranged. The inlet is recognised by
// its pointer, which stays the same while its position shifts: if a new inlet was put before
// number 1, the stored number becomes 2. An inlet that is not found leaves the number as it was.
void jpatchline_updateinletnum(_jpatchline *x, long notify_flag)
{
    if (!is_line(x) || !x->l_connected || !x->l_box2)
        return;
    for (long i = 0; void *in = jbox_getinlet(x->l_box2, i); i++)
        if (in == x->l_ob.l_inlet) {
            jpatchline_setinletnum(x, (t_int32)i);
            // The patcher's cord index looks cords up by inlet and outlet number, so it has to be
            // rebuilt after a number is stored.
            jpatcher_lineindex_stale(jpatchline_patcher(x));
            if (notify_flag)
                jpatchline_notifychanged(x);
            return;
        }
    bug("jpatchline_updateinletnum: inlet not found");
}

// The counterpart of jpatchline_updateinletnum for the source side, again matching by pointer and
// not by number.
void jpatchline_updateoutletnum(_jpatchline *x, long notify_flag)
{
    if (!is_line(x) || !x->l_connected || !x->l_box1)
        return;
    for (long i = 0; void *o = jbox_getoutlet(x->l_box1, i); i++)
        if (o == x->l_ob.l_outlet) {
            jpatchline_setoutletnum(x, (t_int32)i);
            jpatcher_lineindex_stale(jpatchline_patcher(x));
            if (notify_flag)
                jpatchline_notifychanged(x);
            return;
        }
    bug("jpatchline_updateoutletnum: outlet not found");
}

void jpatchline_freepath(_jpatchline *x)
{
    /* the cached paths belong to the view layer, which frees them in its
     * "freepath"; without the view layer there are none */
    if (!is_line(x))
        return;
    jpatchline_view *v = more_of(x).view;
    // The view is read without making one, so a change to a cord that has none costs no memory.
    if (!v)
        return;
    if (v->path || v->strokedpath)
        object_method(x, VEK_SYM("freepath"));
    v->bounds = {0, 0, 0, 0};
}

// Makes the record and the view on first use. Use jpatchline_peek_view where the cord should not
// be given one just by asking. Null means that x is not a cord or that memory ran out.
jpatchline_view *jpatchline_get_view(_jpatchline *x)
{
    if (!is_line(x))
        return nullptr;
    jpatchline_more *m = more_make(x);
    if (m && !m->view) {
        m->view = (jpatchline_view *)sysmem_newrecord(sizeof(jpatchline_view));
        if (m->view)
            m->view->defpaintmethod = VEK_SYM("");
    }
    return m ? m->view : nullptr;
}

jpatchline_view *jpatchline_peek_view(_jpatchline *x) { return is_line(x) ? more_of(x).view : nullptr; }

long jpatchline_iscord(void *o) { return is_line(o) ? 1 : 0; }

void jpatchline_notifychanged(_jpatchline *x)
{
    if (is_line(x))
        changed(x);
}

// Gives the middle of an inlet or outlet in patcher coordinates, with inlets one unit higher. For
// a box at (100,50) and a rectangle at (10,20) that is 8 wide and 4 high, an outlet gives (114,72)
// and an inlet (114,71).
static t_vek_err endpoint(_jbox *b, long index, bool isoutlet, double *px, double *py)
{
    _rect r;
    t_vek_err err = jbox_ioplacement(b, nullptr, index, &r, nullptr, isoutlet);
    if (err != VEK_ERR_NONE)
        return err;
    const _rect box = jbox_patchingrect(b);
    *px = box.x + r.x + r.width / 2;
    *py = box.y + r.y + r.height / 2 - (isoutlet ? 0 : 1);
    return VEK_ERR_NONE;
}

static t_vek_err trail_point(_jpatchline *x, bool last, double *px, double *py)
{
    jpatchline_trail *t = trail_of(x);
    if (!t || t->count == 0)
        return VEK_ERR_GENERIC;
    const _pt &p = t->points[last ? t->count - 1 : 0];
    *px = p.x, *py = p.y;
    return VEK_ERR_NONE;
}

/* The start (source side) or end point: the box's inlet or outlet when the
 * cord has that box, else the nearest midpoint, else the other end. */
static t_vek_err cord_point(_jpatchline *x, bool start, double *px, double *py)
{
    double dx = 0, dy = 0;
    if (!px || !py)
        return VEK_ERR_GENERIC;
    *px = *py = 0;
    if (!is_line(x))
        return VEK_ERR_GENERIC;
    _jbox *own = start ? x->l_box1 : x->l_box2, *other = start ? x->l_box2 : x->l_box1;
    long ownindex = (long)(start ? jpatchline_outletnum(x) : jpatchline_inletnum(x)),
         otherindex = (long)(start ? jpatchline_inletnum(x) : jpatchline_outletnum(x));
    t_vek_err err = own ? endpoint(own, ownindex, start, &dx, &dy) : trail_point(x, !start, &dx, &dy);
    // The other end is the last resort, for a loose end without midpoints; start and end then
    // coincide. If the cord has a box on this side but the placement fails, the error is returned
    // with no fallback, and the outputs stay 0.
    if (err != VEK_ERR_NONE && !own && other)
        err = endpoint(other, otherindex, !start, &dx, &dy);
    if (err == VEK_ERR_NONE)
        *px = dx, *py = dy;
    return err;
}

t_vek_err jpatchline_getstartpoint(_jpatchline *x, double *px, double *py) { return cord_point(x, true, px, py); }
t_vek_err jpatchline_getendpoint(_jpatchline *x, double *px, double *py) { return cord_point(x, false, px, py); }

// Gives the cord a new, empty trail and drops the present points, unlike trail_grow, which keeps
// them. The new block is made before the old one is freed, so a failure changes nothing.
t_vek_err jpatchline_alloctrail(_jpatchline *x, long capacity)
{
    if (!is_line(x))
        return VEK_ERR_GENERIC;
    jpatchline_more *m = more_make(x);
    jpatchline_trail *t = m ? trail_new(capacity) : nullptr;
    if (!t)
        return VEK_ERR_OUT_OF_MEMORY;
    sysmem_freeptr(m->trail);
    m->trail = t;
    return VEK_ERR_NONE;
}

// Stores a midpoint, snapped to be level with or straight below its reference point when it is
// nearly so. It sends no notice, which is left to the caller. An index out of range means the last
// point, and a cord without midpoints is an error.
t_vek_err jpatchline_dosetmidpoint(_jpatchline *x, long index, double px, double py)
{
    jpatchline_trail *t = is_line(x) ? trail_of(x) : nullptr;
    if (!t || t->count == 0)
        return VEK_ERR_GENERIC;
    index = clamp_index(index, (long)t->count);
    double thresh = more_of(x).straightthresh;
    // The reference is the previous midpoint. For the first one it is the start at the source box,
    // or, when the source is missing, the second midpoint or the end. A threshold of zero turns
    // snapping off.
    if (thresh > 0) {
        _pt ref = {0, 0};
        if (index > 0)
            ref = t->points[index - 1];
        else if (x->l_box1)
            jpatchline_getstartpoint(x, &ref.x, &ref.y);
        else if (t->count >= 2)
            ref = t->points[1];
        else
            jpatchline_getendpoint(x, &ref.x, &ref.y);
        double dx = std::fabs(px - ref.x), dy = std::fabs(py - ref.y);
        // With reference (100,50) and threshold 6, (140,54) becomes (140,50) and (103,90) becomes
        // (100,90). Equal distances take the vertical case. The first midpoint of a cord with a
        // source box is not levelled, since that would put it at the height of the outlet.
        if (dx > dy && dy <= thresh && !(index == 0 && x->l_box1))
            py = ref.y;
        if (dx <= dy && dx <= thresh)
            px = ref.x;
    }
    t->points[index] = {px, py};
    return VEK_ERR_NONE;
}

// Decides afresh which ends run straight into their boxes and lines those up. realign relies on
// the two flags set here to keep the ends straight when boxes move later.
void jpatchline_straightenends(_jpatchline *x)
{
    jpatchline_trail *t = is_line(x) ? trail_of(x) : nullptr;
    if (!t || t->count < 2)
        return;
    long n = (long)t->count;
    _pt *p = t->points;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(x, &sx, &sy);
    // A corner on a level stretch can slide sideways without changing the line's height. With the
    // outlet at x 100, points (80,40) and (200,40) become (100,40) and (200,40), and the end
    // counts as straight.
    if (p[0].y == p[1].y)
        p[0].x = sx;
    jpatchline_more *m = jpatchline_more_of(x); /* made with the trail */
    // Without a source box, the start is point 0 itself, so comparing it with itself would say
    // nothing; the next point is compared instead.
    double near = x->l_box1 ? p[0].x : p[1].x;
    // Less than 6 apart counts as straight: 5.9 does, 6 does not.
    m->straightstart = std::fabs(near - sx) < 6;
    if (m->straightstart)
        p[0].x = sx;
    jpatchline_getendpoint(x, &ex, &ey);
    if (p[n - 1].y == p[n - 2].y)
        p[n - 1].x = ex;
    near = x->l_box2 ? p[n - 1].x : p[n - 2].x;
    m->straightend = std::fabs(near - ex) < 6;
    if (m->straightend)
        p[n - 1].x = ex;
    // Moves the neighbour of a loose end, which the assignments above leave alone.
    realign(x);
}

void jpatchline_dostraighten(_jpatchline *x, long notify_flag)
{
    if (is_line(x) && realign(x) && notify_flag)
        changed(x);
}

// Replaces all midpoints with the x, y pairs in argv, moved by the patcher's offset, then snaps
// them and straightens the ends. An odd atom at the end is dropped, so five atoms give two points.
// A null argv clears the trail. When out of memory the old points stay.
void jpatchline_settrail(_jpatchline *x, long argc, atom *argv)
{
    if (!is_line(x))
        return;
    long n = argv ? argc / 2 : 0;
    if (jpatchline_alloctrail(x, n) != VEK_ERR_NONE)
        return;
    jpatchline_trail *t = trail_of(x);
    _pt offset = {0, 0};
    jpatcher_getoffset(jpatchline_patcher(x), &offset);
    /* every point is in place before the first is snapped, so a reference
     * point is never one not yet given */
    t->count = n;
    for (long i = 0; i < n; i++)
        t->points[i] = {atom_getfloat(argv + 2 * i) + offset.x, atom_getfloat(argv + 2 * i + 1) + offset.y};
    // Goes from first to last, so each later point is snapped against a predecessor that is
    // already in its final place.
    for (long i = 0; i < n; i++)
        jpatchline_dosetmidpoint(x, i, t->points[i].x, t->points[i].y);
    jpatchline_straightenends(x);
    changed(x);
}

void jpatchline_getcolor(_jpatchline *x, _jrgba *c)
{
    if (!is_line(x) || !c)
        return;
    // Asking the patcher each time lets a cord without its own colour follow the patcher at once.
    // The copy in the record is used just when owncolor is set.
    const jpatchline_more &m = more_of(x);
    *c = m.owncolor ? m.color : patcher_color(jpatchline_patcher(x));
}

_dictionary *jpatchline_getformatting(_jpatchline *x)
{
    if (!is_line(x))
        return nullptr;
    _dictionary *d = dictionary_new();
    // The colour is put in only when it is the cord's own. Applying the result to another cord
    // then leaves that cord's colour as it is.
    if (const jpatchline_more &m = more_of(x); m.owncolor)
        dictionary_appendjrgba(d, VEK_SYM("patchlinecolor"), &m.color);
    dictionary_appendlong(d, VEK_SYM("disabled"), x->l_disabled);
    dictionary_appendlong(d, VEK_SYM("hidden"), x->l_hidden);
    return d;
}

void jpatchline_applyformatting(_jpatchline *x, _dictionary *d)
{
    if (!is_line(x) || !d)
        return;
    for (const char *key : {"patchlinecolor", "hidden", "disabled"}) {
        long n = 0;
        atom *av = nullptr;
        // Goes through the attribute setters, so notices and the connecting or disconnecting that
        // comes with disabled happen as usual. A key that is absent changes nothing.
        if (dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE)
            object_attr_setvalueof(x, gensym(key), n, av);
    }
}

// Writes the cord in the dictionary form that jpatchline_new reads back. A cord with a loose end
// is refused. Apart from the two ends, values are mostly written when they differ from the
// default.
t_vek_err jpatchline_appendtodictionary(_jpatchline *x, _dictionary *d)
{
    if (!is_line(x) || !d || !x->l_box1 || !x->l_box2)
        return VEK_ERR_GENERIC;
    atom end[2];
    atom_setsym(end, jbox_id(x->l_box1));
    atom_setlong(end + 1, jpatchline_outletnum(x));
    dictionary_appendatoms(d, VEK_SYM("source"), 2, end);
    atom_setsym(end, jbox_id(x->l_box2));
    atom_setlong(end + 1, jpatchline_inletnum(x));
    dictionary_appendatoms(d, VEK_SYM("destination"), 2, end);
    if (x->l_hidden)
        dictionary_appendlong(d, VEK_SYM("hidden"), 1);
    if (more_of(x).owncolor || imprint(jpatchline_patcher(x)))
        dictionary_appendattribute(d, VEK_SYM("color"), VEK_SYM("patchlinecolor"), x);
    if (trail_of(x)->count > 0)
        dictionary_appendattribute(d, VEK_SYM("midpoints"), VEK_SYM("midpoints"), x);
    if (more_of(x).wiretap)
        object_method(x, VEK_SYM("appendwiretap"), d);
    if (x->l_disabled)
        dictionary_appendlong(d, VEK_SYM("disabled"), 1);
    // The order matters only when the outlet feeds two or more inlets. A negative order, meaning
    // the outlet does not list this cord, is not saved. The stored order is refreshed as a side
    // effect, and becomes 0 when the outlet has fewer connections.
    if (x->l_ob.l_outlet && outlet_connectioncount(x->l_ob.l_outlet) >= 2) {
        long order = outlet_getorder(x->l_ob.l_outlet, x->l_ob.l_inlet);
        if (order >= 0)
            dictionary_appendlong(d, VEK_SYM("order"), order);
        jpatchline_setorder(x, (t_int32)order);
    } else
        x->l_order8 = 0;
    object_append_saved_attr_attributes(x, d);
    return VEK_ERR_NONE;
}

// Returns the type of an outlet along with its owner and position. When the outlet belongs to an
// outlet box of a subpatcher, it follows the cords into that box, and calls itself again for
// nested subpatchers. Null is returned if no typed cord is found.
symbol *outlet_gets2(outlet *o, void **owner, long *index)
{
    if (!o)
        return nullptr;
    _jbox *feeder = jinout_boxofrecord(o);
    if (!feeder || jbox_getclassname(feeder) != VEK_SYM("outlet")) {
        if (owner)
            *owner = outlet_owner(o);
        if (index)
            *index = outlet_ordinal(o);
        return outlet_gettype(o);
    }
    /* a subpatcher's outlet: the type of the first typed cord into its outlet box */
    struct query {
        // The callback is a plain function without captures, so everything it needs travels in
        // this struct.
        _jbox *box;
        void **owner;
        long *index;
        symbol *type;
    } q = {feeder, owner, index, nullptr};
    jpatcher_applytolines(feeder->b_patcher, [](_jpatchline *line, void *arg) {
        query *q = (query *)arg;
        // Once a type is found, the remaining cords are passed over. The call also writes the
        // owner and index, so they can be set by a cord that turned out to have no type.
        if (!q->type && line->l_box2 == q->box && line->l_ob.l_outlet)
            q->type = outlet_gets2(line->l_ob.l_outlet, q->owner, q->index);
    }, &q);
    return q.type;
}

void jpatchline_cleartemp(_jpatchline *x)
{
    if (jpatchline_more *m = is_line(x) ? jpatchline_more_of(x) : nullptr)
        m->temp = 0;
}

// Attaches a box to the loose end, the source side first if it is missing. This only records the
// box and number; the connection itself is made by plugging in, and no notice is sent.
t_vek_err jpatchline_setpendingend(_jpatchline *x, _jbox *box, long index)
{
    if (!is_line(x) || !box)
        return VEK_ERR_GENERIC;
    jpatchline_trail *t = trail_of(x);
    _jpatcher *p = jpatchline_patcher(x);
    // The patcher is taken before the new source box is stored. If that box lives in another
    // patcher, the present one is pinned in the record so that the cord still belongs to it.
    if (!x->l_box1 && box->b_patcher != p && !pin_patcher(x, p))
        return VEK_ERR_OUT_OF_MEMORY;
    jpatcher_lineindex_stale(p);
    if (!x->l_box1) {
        x->l_box1 = box;
        jpatchline_setoutletnum(x, (t_int32)index);
        // The midpoint nearest the loose end was standing in for that end and is now replaced by
        // the box. With three points, points 1 and 2 move to 0 and 1. For the destination,
        // lowering the count drops the last one.
        if (t && t->count > 0) {
            std::memmove(t->points, t->points + 1, (size_t)(t->count - 1) * sizeof(_pt));
            t->count--;
        }
    } else {
        x->l_box2 = box;
        jpatchline_setinletnum(x, (t_int32)index);
        if (t && t->count > 0)
            t->count--;
    }
    return VEK_ERR_NONE;
}

long jpatchline_isconnected(_jpatchline *x) { return is_line(x) && x->l_connected ? 1 : 0; }

/* ---- cords of a patcher ---- */

_jpatchline *jpatcher_getpatchline(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum)
{
    if (!patcher_is(x))
        return nullptr;
    // A null answer counts too when the index is sure: there is no such cord. The list is searched
    // only when the index cannot say.
    bool sure = false;
    if (_jpatchline *l = jpatcher_lineindex_find(x, box1, outletnum, box2, inletnum, &sure); sure)
        return l;
    struct key {
        _jbox *box1, *box2;
        long outletnum, inletnum;
    } k = {box1, box2, outletnum, inletnum};
    void *found = nullptr;
    linklist_findfirst(x->p_lines, &found, [](void *item, void *arg) -> long {
        _jpatchline *l = (_jpatchline *)item;
        key *k = (key *)arg;
        return l && l->l_box1 == k->box1 && jpatchline_outletnum(l) == k->outletnum && l->l_box2 == k->box2 &&
               jpatchline_inletnum(l) == k->inletnum;
    }, &k);
    return (_jpatchline *)found;
}

// Connects two boxes through the list form of jpatchline_new. It returns null when the same
// connection already exists, a box is missing or the new cord is refused. The newest cord is
// remembered in p_lastline.
_jpatchline *jpatcher_doconnectobj(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum)
{
    if (!patcher_is(x) || !box1 || !box2 || jpatcher_getpatchline(x, box1, outletnum, box2, inletnum))
        return nullptr;
    atom av[5];
    atom_setobj(av, x);
    atom_setobj(av + 1, box1);
    atom_setlong(av + 2, outletnum);
    atom_setobj(av + 3, box2);
    atom_setlong(av + 4, inletnum);
    _jpatchline *line = (_jpatchline *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatchline"), 5, av);
    if (line)
        x->p_lastline = (object *)line;
    return line;
}

/* Cords against a set of boxes: which = 1 destination in the set, 2 source
 * in the set, 3 both, 4 at least one. One pass over the cords, each end
 * looked up in a hash of the set. */
static t_vek_err lines_for_boxes(_jpatcher *x, long count, atom *boxes, long *n, atom **lines, int which)
{
    if (!n || !lines)
        return VEK_ERR_GENERIC;
    *n = 0;
    *lines = nullptr;
    if (!patcher_is(x))
        return VEK_ERR_GENERIC;
    std::unordered_set<_jbox *> set;
    // Atoms that do not lead to a box of this patcher are passed over, and a box given twice
    // counts once.
    for (long i = 0; i < count && boxes; i++)
        if (_jbox *b = jpatcher_boxfromatom(x, boxes + i))
            set.insert(b);
    auto in = [&set](_jbox *b) { return b && set.count(b); };
    const std::vector<_jpatchline *> found = jpatcher_lineswhere(x, [&](_jpatchline *l) {
        bool src = in(l->l_box1), dst = in(l->l_box2);
        return which == 1 ? dst : which == 2 ? src : which == 3 ? src && dst : src || dst;
    });
    // Finding no cords is a success with a count of 0 and a null array. Otherwise the caller
    // receives a new array, which is not kept anywhere here.
    if (found.empty())
        return VEK_ERR_NONE;
    *lines = (atom *)sysmem_newptr((long)found.size() * (long)sizeof(atom));
    if (!*lines)
        return VEK_ERR_OUT_OF_MEMORY;
    for (size_t i = 0; i < found.size(); i++)
        atom_setobj(*lines + i, found[i]);
    *n = (long)found.size();
    return VEK_ERR_NONE;
}

t_vek_err jpatcher_getinletlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines)
{
    return lines_for_boxes(x, count, boxes, n, lines, 1);
}

t_vek_err jpatcher_getoutletlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines)
{
    return lines_for_boxes(x, count, boxes, n, lines, 2);
}

t_vek_err jpatcher_getfullyconnectedlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines)
{
    return lines_for_boxes(x, count, boxes, n, lines, 3);
}

t_vek_err jpatcher_getsemiconnectedlines(_jpatcher *x, long count, atom *boxes, long *n, atom **lines)
{
    return lines_for_boxes(x, count, boxes, n, lines, 4);
}

/* ---- accessors by attribute ---- */

void *jpatchline_get_box1(_jpatchline *x) { return x ? object_attr_getobj(x, VEK_SYM("box1")) : nullptr; }
void *jpatchline_get_box2(_jpatchline *x) { return x ? object_attr_getobj(x, VEK_SYM("box2")) : nullptr; }
t_atom_long jpatchline_get_outletnum(_jpatchline *x) { return x ? object_attr_getlong(x, VEK_SYM("outletnum")) : 0; }
t_atom_long jpatchline_get_inletnum(_jpatchline *x) { return x ? object_attr_getlong(x, VEK_SYM("inletnum")) : 0; }
t_atom_long jpatchline_get_nummidpoints(_jpatchline *x) { return x ? object_attr_getlong(x, VEK_SYM("nummidpoints")) : 0; }
void *jpatchline_get_nextline(_jpatchline *x) { return x ? object_attr_getobj(x, VEK_SYM("nextline")) : nullptr; }
void *jpatchline_get_wiretap(_jpatchline *x) { return x ? object_attr_getobj(x, VEK_SYM("wiretap")) : nullptr; }

// The one name forms both the function's name and the attribute it reads, so the two have to
// match. A null cord reads as 0, and setting on a null cord is an error.
#define LINE_CHAR(name)                                                                                             \
    char jpatchline_get_##name(_jpatchline *x) { return x ? object_attr_getchar(x, gensym(#name)) : 0; }
#define LINE_SETCHAR(name)                                                                                          \
    t_vek_err jpatchline_set_##name(_jpatchline *x, char c)                                                         \
    {                                                                                                               \
        return x ? object_attr_setchar(x, gensym(#name), c) : (t_vek_err)VEK_ERR_GENERIC;                           \
    }
LINE_CHAR(pending)
LINE_CHAR(hidden)
LINE_SETCHAR(hidden)
LINE_CHAR(straightstart)
LINE_SETCHAR(straightstart)
LINE_CHAR(straightend)
LINE_SETCHAR(straightend)
#undef LINE_CHAR
#undef LINE_SETCHAR

double jpatchline_get_straightthresh(_jpatchline *x) { return x ? object_attr_getfloat(x, VEK_SYM("straightthresh")) : 0; }
t_vek_err jpatchline_set_straightthresh(_jpatchline *x, double value)
{
    return x ? object_attr_setfloat(x, VEK_SYM("straightthresh"), value) : (t_vek_err)VEK_ERR_GENERIC;
}

static t_vek_err point_attr(_jpatchline *x, const char *name, double *px, double *py)
{
    if (!px || !py)
        return VEK_ERR_GENERIC;
    return object_attr_getpt(x, gensym(name), px, py);
}

t_vek_err jpatchline_get_startpoint(_jpatchline *x, double *px, double *py) { return point_attr(x, "startpoint", px, py); }
t_vek_err jpatchline_get_endpoint(_jpatchline *x, double *px, double *py) { return point_attr(x, "endpoint", px, py); }
t_vek_err jpatchline_get_color(_jpatchline *x, _jrgba *c) { return c ? object_attr_getcolor(x, VEK_SYM("patchlinecolor"), c) : (t_vek_err)VEK_ERR_GENERIC; }
t_vek_err jpatchline_set_color(_jpatchline *x, const _jrgba *c) { return object_attr_setcolor(x, VEK_SYM("patchlinecolor"), c); }

// Builds and registers the cord class. vek_once makes repeated calls harmless, so the attributes
// and methods are added a single time. It has to run before cords are made, since jpatchline_new
// allocates from s_class.
void jpatchline_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("jpatchline", (method)jpatchline_new, (method)jpatchline_free, sizeof(_jpatchline),
                                nullptr, ATOM_GIMME, 0);
        class_setflags(c, CLASS_FLAG_NOIOLETS);
        s_class = c;
        symbol *ob = VEK_SYM("object"), *lg = VEK_SYM("long"), *ch = VEK_SYM("char"), *fl = VEK_SYM("float64");
        points_attr(c, "startpoint", (method)get_startpoint, nullptr);
        points_attr(c, "endpoint", (method)get_endpoint, nullptr);
        computed(c, "nummidpoints", lg, (method)get_nummidpoints);
        points_attr(c, "midpoints", (method)get_midpoints, (method)set_midpoints);
        points_attr(c, "allpoints", (method)get_allpoints, nullptr);
        readonly(c, "box1", ob, LFIELD(l_box1));
        // The numbers go through a getter and not a field offset, because the narrow fields may
        // hold a mark in place of the real number.
        computed(c, "outletnum", lg, (method)get_index<jpatchline_outletnum>);
        readonly(c, "box2", ob, LFIELD(l_box2));
        computed(c, "inletnum", lg, (method)get_index<jpatchline_inletnum>);
        computed(c, "pending", ch, (method)get_pending);
        field(c, "hidden", ch, LFIELD(l_hidden), (method)set_hidden);
        class_addattr(c, attr_offset_array_new("patchlinecolor", fl, 4, 0, (method)get_color, (method)set_color, -1, -1));
        class_attr_addattr_parse(c, "patchlinecolor", "style", VEK_SYM("symbol"), 0, "rgba");
        atom label;
        atom_setsym(&label, gensym_tr("Color"));
        class_attr_addattr_atoms(c, "patchlinecolor", "label", VEK_SYM("symbol"), 0, 1, &label);
        class_attr_addattr_parse(c, "patchlinecolor", "defaultattr", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, "patchlinecolor", "dynamiccolor_default", VEK_SYM("symbol"), 0, "patchlinecolor");
        vekcore_class_attr_dynamiccolor_init(c, VEK_SYM("patchlinecolor"), 0);
        computed(c, "straightthresh", fl, (method)more_get<double, &jpatchline_more::straightthresh>,
                 (method)more_set<double, &jpatchline_more::straightthresh>);
        computed(c, "straightstart", ch, (method)more_get<char, &jpatchline_more::straightstart>,
                 (method)more_set<char, &jpatchline_more::straightstart>);
        computed(c, "straightend", ch, (method)more_get<char, &jpatchline_more::straightend>,
                 (method)more_set<char, &jpatchline_more::straightend>);
        computed(c, "nextline", ob, (method)get_nextline);
        computed(c, "wiretap", ob, (method)get_wiretap);
        readonly(c, "inlet", ob, LFIELD(l_ob.l_inlet));
        readonly(c, "outlet", ob, LFIELD(l_ob.l_outlet));
        computed(c, "colorattrname", VEK_SYM("symbol"), (method)get_colorattrname);
        field(c, "disabled", ch, LFIELD(l_disabled), (method)set_disabled);
        computed(c, "editactive", ch, (method)more_get<char, &jpatchline_more::editactive>, (method)set_editactive);
        computed(c, "channels", VEK_SYM("atom"), (method)get_channels);

        // The declared argument types must agree with the C functions: ATOM_LONG arrives as
        // t_atom_long and ATOM_FLOAT as double.
        class_addmethod(c, (method)line_insertsegment, "insertsegment", ATOM_LONG, ATOM_FLOAT, ATOM_FLOAT, 0);
        class_addmethod(c, (method)line_removesegment, "removesegment", ATOM_LONG, 0);
        class_addmethod(c, (method)line_setmidpoint, "setmidpoint", ATOM_LONG, ATOM_FLOAT, ATOM_FLOAT, 0);
        class_addmethod(c, (method)line_offsetmidpoints, "offsetmidpoints", ATOM_FLOAT, ATOM_FLOAT, 0);
        class_addmethod(c, (method)line_straighten, "straighten", ATOM_GIMME, 0);
        class_addmethod(c, (method)line_lineup, "lineup", 0);
        class_addmethod(c, (method)line_appendtodictionary, "appendtodictionary", ATOM_CANT, 0);
        class_addmethod(c, (method)line_notify, "notify", ATOM_CANT, 0);
        class_addmethod(c, (method)line_defaultattr, "defaultattr", ATOM_CANT, 0);
        class_addmethod(c, (method)line_setdefaultattr, "setdefaultattr", ATOM_CANT, 0);
        class_addmethod(c, (method)jpatchline_plugin, "plugin", ATOM_CANT, 0);
        class_addmethod(c, (method)jpatchline_unplug, "unplug", ATOM_CANT, 0);
        class_addmethod(c, (method)jpatchline_completeconnection, "completeconnection", ATOM_CANT, 0);
        jpatchline_addprobemethods(c);
        class_extensions_run(&jpatchline_extensions, c);
        class_register(VEK_SYM("nobox"), c);
        // Makes these symbols once at setup, so later lookups of the same names find them already
        // in the symbol table.
        static const char *const premade[] = {"destination", "patchlineupdate", "watchpoint_gotmessage",
                                              "watchpoint_id", "watchpoint_flags", "patchlinecolor",
                                              "lineconnected", "linedisconnected", "addwiretap", "appendwiretap",
                                              "cancelanimations", "eventprobe_stop", "endprobe", "getchannels"};
        for (const char *s : premade)
            gensym(s);
    });
}

VEK_END_C
