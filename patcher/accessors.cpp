/* The exported accessors: one attribute read or written by name per call.
 * Getters of two values answer 0 only when exactly two values were read. */
#include "patcher/accessors.h"
#include "patcher/patcher_private.h"

#include <cmath>

// Lets exported C functions read or write one named attribute of a patcher, box, view, text field
// or watchpoint. Pair getters go through get2 to patcher_attr_getatoms, which reads into a local
// array and copies out only on an exact count; pair setters pack two atoms in set2. Single values
// pass through small helpers that turn a C string into a symbol and answer for a null object
// themselves. The functions keep no state of their own, so each call goes back to the object. A
// few send a message or call a looked-up method instead, such as the canvas and screen
// conversions.
t_vek_err patcher_attr_getatoms(void *o, symbol *name, long count, atom *out)
{
    // The upper bound is the size of the local array below, so raising one means raising the
    // other.
    if (!o || !name || !out || count < 1 || count > 16)
        return VEK_ERR_GENERIC;
    atom local[16];
    long ac = count;
    // The count and pointer go in as an offer of room and come back as what was read; the getter
    // may point av at a block of its own instead.
    atom *av = local;
    t_vek_err err = object_attr_getvalueof(o, name, &ac, &av);
    if (err != VEK_ERR_NONE)
        return err;
    // A different count is a failure, not a partial read: asking for 2 of an attribute that holds
    // 3 gives ac 3, so nothing is copied and out keeps its old contents.
    bool exact = ac == count;
    for (long i = 0; exact && i < count; i++)
        out[i] = av[i];
    // Only a block that replaced the local array is freed, and only after the copy loop, which
    // still reads from it.
    if (av != local)
        sysmem_freeptr(av);
    return exact ? (t_vek_err)VEK_ERR_NONE : (t_vek_err)VEK_ERR_GENERIC;
}

namespace {

t_vek_err get2(void *o, symbol *name, double *a, double *b)
{
    atom av[2];
    // Both destinations are needed; the object and the name are checked in patcher_attr_getatoms.
    if (!a || !b)
        return VEK_ERR_GENERIC;
    t_vek_err err = patcher_attr_getatoms(o, name, 2, av);
    // The comma keeps both assignments under the one condition, so on an error the caller's two
    // variables stay as they were.
    if (err == VEK_ERR_NONE)
        *a = atom_getfloat(av), *b = atom_getfloat(av + 1);
    return err;
}

t_vek_err set2(void *o, symbol *name, double a, double b)
{
    if (!o || !name)
        return VEK_ERR_GENERIC;
    atom av[2];
    atom_setfloat(av, a);
    atom_setfloat(av + 1, b);
    // Both values go in one call, so the attribute's setter sees the new pair together and never
    // one new value beside an old one.
    return object_attr_setvalueof(o, name, 2, av);
}

// A null object reads as 0, which a caller cannot tell from an attribute whose value is 0.
char getchar_(void *o, const char *name) { return o ? object_attr_getchar(o, gensym(name)) : 0; }
t_vek_err setchar_(void *o, const char *name, char c)
{
    // A setter reports the null object as an error, unlike the getter, which has no error to
    // return.
    return o ? object_attr_setchar(o, gensym(name), c) : (t_vek_err)VEK_ERR_GENERIC;
}
void *getobj_(void *o, const char *name) { return o ? object_attr_getobj(o, gensym(name)) : nullptr; }
t_vek_err getcolor_(void *o, const char *name, _jrgba *c) { return o ? object_attr_getcolor(o, gensym(name), c) : (t_vek_err)VEK_ERR_GENERIC; }
t_vek_err setcolor_(void *o, const char *name, const _jrgba *c) { return object_attr_setcolor(o, gensym(name), c); }

/* The presentation attribute first, then the patching one; the first error. */
t_vek_err set_both(_jbox *b, const char *presentation, const char *patching, double x, double y)
{
    // If this first write fails the patching attribute is not touched; if only the second fails,
    // the presentation value already set stays set.
    t_vek_err err = set2(b, gensym(presentation), x, y);
    return err == VEK_ERR_NONE ? set2(b, gensym(patching), x, y) : err;
}

} // namespace

VEK_BEGIN_C

t_vek_err object_attr_getpt(void *o, symbol *name, double *x, double *y) { return get2(o, name, x, y); }
t_vek_err object_attr_setpt(void *o, symbol *name, double x, double y) { return set2(o, name, x, y); }
t_vek_err object_attr_getsize(void *o, symbol *name, double *w, double *h) { return get2(o, name, w, h); }
t_vek_err object_attr_setsize(void *o, symbol *name, double w, double h) { return set2(o, name, w, h); }

// Passes no error on: 0 stands both for a null patcher and for a stored 0.
char jpatcher_get_imprint(_jpatcher *x) { return getchar_(x, "imprint"); }
char jpatcher_get_fileversion(_jpatcher *x) { return getchar_(x, "fileversion"); }
void *jpatcher_get_collective(_jpatcher *x) { return getobj_(x, "collective"); }
symbol *jpatcher_get_filepath(_jpatcher *x) { return x ? object_attr_getsym(x, VEK_SYM("filepath")) : nullptr; }
t_vek_err jpatcher_get_defrect(_jpatcher *x, _rect *r) { return object_attr_get_rect(x, VEK_SYM("defrect"), r); }
t_vek_err jpatcher_set_defrect(_jpatcher *x, const _rect *r) { return object_attr_set_rect(x, VEK_SYM("defrect"), r); }
t_vek_err jpatcher_get_locked_bgcolor(_jpatcher *x, _jrgba *c) { return getcolor_(x, "locked_bgcolor", c); }
// Reads the same attribute as jpatcher_get_locked_bgcolor, so a colour set through
// jpatcher_set_bgcolor shows in both getters. The editing colour is a separate attribute.
t_vek_err jpatcher_get_bgcolor(_jpatcher *x, _jrgba *c) { return getcolor_(x, "locked_bgcolor", c); }
t_vek_err jpatcher_set_bgcolor(_jpatcher *x, const _jrgba *c) { return setcolor_(x, "locked_bgcolor", c); }
t_vek_err jpatcher_get_editing_bgcolor(_jpatcher *x, _jrgba *c) { return getcolor_(x, "editing_bgcolor", c); }

char jbox_get_outline(_jbox *b) { return getchar_(b, "outline"); }
t_vek_err jbox_set_outline(_jbox *b, char c) { return setchar_(b, "outline", c); }
char jbox_get_mousedragdelta(_jbox *b) { return getchar_(b, "mousedragdelta"); }
t_vek_err jbox_set_mousedragdelta(_jbox *b, char c) { return setchar_(b, "mousedragdelta", c); }
t_vek_err jbox_set_fontsize(_jbox *b, double size)
{
    return b ? object_attr_setfloat(b, VEK_SYM("fontsize"), size) : (t_vek_err)VEK_ERR_GENERIC;
}
t_vek_err jbox_set_fontname(_jbox *b, symbol *name)
{
    return b ? object_attr_setsym(b, VEK_SYM("fontname"), name) : (t_vek_err)VEK_ERR_GENERIC;
}
t_vek_err jbox_get_patching_position(_jbox *b, double *x, double *y) { return get2(b, VEK_SYM("patching_position"), x, y); }
// Writes the patching attribute alone; jbox_set_position writes the presentation one as well.
t_vek_err jbox_set_patching_position(_jbox *b, double x, double y) { return set2(b, VEK_SYM("patching_position"), x, y); }
t_vek_err jbox_get_presentation_position(_jbox *b, double *x, double *y)
{
    return get2(b, VEK_SYM("presentation_position"), x, y);
}
t_vek_err jbox_set_presentation_position(_jbox *b, double x, double y)
{
    return set2(b, VEK_SYM("presentation_position"), x, y);
}
t_vek_err jbox_get_patching_size(_jbox *b, double *w, double *h) { return get2(b, VEK_SYM("patching_size"), w, h); }
t_vek_err jbox_set_patching_size(_jbox *b, double w, double h) { return set2(b, VEK_SYM("patching_size"), w, h); }
t_vek_err jbox_get_presentation_size(_jbox *b, double *w, double *h) { return get2(b, VEK_SYM("presentation_size"), w, h); }
t_vek_err jbox_set_presentation_size(_jbox *b, double w, double h) { return set2(b, VEK_SYM("presentation_size"), w, h); }

t_vek_err jbox_set_position(_jbox *b, const _pt *p)
{
    // A null point is refused before either attribute is written. A point of 10, 20 sets
    // presentation_position to 10 20 and then patching_position to the same pair.
    return p ? set_both(b, "presentation_position", "patching_position", p->x, p->y) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err jbox_set_size(_jbox *b, const _pt *size)
{
    return size ? set_both(b, "presentation_size", "patching_size", size->x, size->y) : (t_vek_err)VEK_ERR_GENERIC;
}

long jbox_get_understanding(_jbox *b, symbol *selector)
{
    if (!b || !selector)
        return 0;
    atom arg, result;
    atom_setsym(&arg, selector);
    // Zeroed before the call because the call's error is ignored: a box that leaves the result
    // alone then counts as not understanding the selector.
    atom_setlong(&result, 0);
    object_method_typed(b, VEK_SYM("understands"), 1, &arg, &result);
    // Whatever nonzero number the box answers becomes 1.
    return atom_getlong(&result) ? 1 : 0;
}

void *jbox_get_autocompletion(_jbox *)
{
    /* the autocompletion switch is the application's; without it, off */
    return nullptr;
}

long jbox_get_hinttrack(_jbox *)
{
    // Logged on each call, whatever the box, and the answer is then a constant 0.
    post("jbox_get_hintrack: no longer supported");
    return 0;
}

long jbox_set_hinttrack(_jbox *, long value)
{
    // Turning the feature off is accepted silently, since it is already off; a nonzero value is
    // logged and answered with -1.
    if (!value)
        return 0;
    post("jbox_set_hintrack: no longer supported");
    return -1;
}

char patcherview_get_presentation(void *v) { return getchar_(v, "presentation"); }
t_vek_err patcherview_set_presentation(void *v, char c) { return setchar_(v, "presentation", c); }
char patcherview_get_visible(void *v) { return getchar_(v, "visible"); }
t_vek_err patcherview_set_visible(void *v, char c) { return setchar_(v, "visible", c); }
char patcherview_get_locked(void *v) { return getchar_(v, "locked"); }
t_vek_err patcherview_set_locked(void *v, char c) { return setchar_(v, "locked", c); }
// A null view gives 0 here, not 1, so a caller that divides by the zoom has to check first.
double patcherview_get_zoomfactor(void *v) { return v ? object_attr_getfloat(v, VEK_SYM("zoomfactor")) : 0; }
t_vek_err patcherview_set_zoomfactor(void *v, double z)
{
    return v ? object_attr_setfloat(v, VEK_SYM("zoomfactor"), z) : (t_vek_err)VEK_ERR_GENERIC;
}
void *patcherview_get_nextview(void *v) { return getobj_(v, "nextview"); }
void *patcherview_get_patcher(void *v) { return getobj_(v, "patcher"); }
// A null view gives a null patcher, which is handed on to jpatcher_get_controller as it is.
void *patcherview_get_controller(void *v) { return jpatcher_get_controller((_jpatcher *)patcherview_get_patcher(v)); }
void *jbox_get_controller(_jbox *b) { return jpatcher_get_controller((_jpatcher *)jbox_get_patcher(b)); }

_jpatcher *object_get_patcher(void *o)
{
    void *p = nullptr;
    // The order matters: p is tested as a patcher only after the lookup has succeeded, and is cast
    // only once that test has passed.
    return o && object_obex_lookup(o, VEK_SYM("#P"), &p) == VEK_ERR_NONE && jpatcher_is_patcher(p) ? (_jpatcher *)p
                                                                                                 : nullptr;
}
void *patcherview_get_topview(void *v) { return getobj_(v, "topview"); }
t_vek_err patcherview_get_rect(void *v, _rect *r) { return object_attr_get_rect(v, VEK_SYM("rect"), r); }
t_vek_err patcherview_set_rect(void *v, const _rect *r) { return object_attr_set_rect(v, VEK_SYM("rect"), r); }

/* The view's "canvastoscreen" takes canvas doubles and answers whole screen
 * pixels; "screentocanvas" the other way round. */
t_vek_err patcherview_canvas_to_screen(void *v, double x, double y, double *sx, double *sy)
{
    // A null view and a view without this method end in the same error, with the outputs
    // unwritten.
    method m = v ? zgetfn(v, VEK_SYM("canvastoscreen")) : nullptr;
    if (!m)
        return VEK_ERR_GENERIC;
    // The method writes longs, so it gets longs here and the doubles are filled afterwards; the
    // cast below must match the method's real parameters, as the compiler cannot check it.
    long px = 0, py = 0;
    ((void (*)(void *, double, double, long *, long *))m)(v, x, y, &px, &py);
    // Either output may be null when the caller wants one coordinate only.
    if (sx)
        *sx = (double)px;
    if (sy)
        *sy = (double)py;
    return VEK_ERR_NONE;
}

t_vek_err patcherview_screen_to_canvas(void *v, double sx, double sy, double *x, double *y)
{
    // Here x and y go straight to the method, without the null checks that
    // patcherview_canvas_to_screen makes. Screen values are rounded to the nearest whole pixel,
    // halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
    method m = v ? zgetfn(v, VEK_SYM("screentocanvas")) : nullptr;
    if (!m)
        return VEK_ERR_GENERIC;
    ((void (*)(void *, long, long, double *, double *))m)(v, std::lround(sx), std::lround(sy), x, y);
    return VEK_ERR_NONE;
}

// Defines a getter and setter whose attribute name is the macro argument as text: readonly gives
// textfield_get_readonly and textfield_set_readonly on "readonly". The list must match the one in
// the header, or a declared function has no definition to link to.
#define TEXTFIELD_CHAR(name)                                                                  \
    char textfield_get_##name(void *tf) { return getchar_(tf, #name); }                      \
    t_vek_err textfield_set_##name(void *tf, char c) { return setchar_(tf, #name, c); }
TEXTFIELD_CHAR(editonclick)
TEXTFIELD_CHAR(selectallonedit)
TEXTFIELD_CHAR(noactivate)
TEXTFIELD_CHAR(readonly)
TEXTFIELD_CHAR(wordwrap)
TEXTFIELD_CHAR(useellipsis)
TEXTFIELD_CHAR(autoscroll)
TEXTFIELD_CHAR(wantsreturn)
TEXTFIELD_CHAR(wantstab)
TEXTFIELD_CHAR(underline)
TEXTFIELD_CHAR(justification)
TEXTFIELD_CHAR(autofixwidth)
#undef TEXTFIELD_CHAR

void *textfield_get_owner(void *tf) { return getobj_(tf, "owner"); }
symbol *textfield_get_emptytext(void *tf) { return tf ? object_attr_getsym(tf, VEK_SYM("emptytext")) : nullptr; }
t_vek_err textfield_set_emptytext(void *tf, symbol *s)
{
    return tf ? object_attr_setsym(tf, VEK_SYM("emptytext"), s) : (t_vek_err)VEK_ERR_GENERIC;
}
t_vek_err textfield_get_textcolor(void *tf, _jrgba *c) { return getcolor_(tf, "textcolor", c); }
t_vek_err textfield_set_textcolor(void *tf, const _jrgba *c) { return setcolor_(tf, "textcolor", c); }
t_vek_err textfield_get_bgcolor(void *tf, _jrgba *c) { return getcolor_(tf, "bgcolor", c); }
t_vek_err textfield_set_bgcolor(void *tf, const _jrgba *c) { return setcolor_(tf, "bgcolor", c); }

t_vek_err textfield_get_textmargins(void *tf, double *left, double *top, double *right, double *bottom)
{
    double m[4];
    // Anything but four values is an error, and then no output is written.
    if (!tf || object_attr_getdouble_array(tf, VEK_SYM("textmargins"), 4, m) != 4)
        return VEK_ERR_GENERIC;
    double *out[4] = {left, top, right, bottom};
    // The margins are stored in the order left, top, right, bottom; a null pointer skips its own
    // margin without shifting the others.
    for (int i = 0; i < 4; i++)
        if (out[i])
            *out[i] = m[i];
    return VEK_ERR_NONE;
}

t_vek_err textfield_set_textmargins(void *tf, double left, double top, double right, double bottom)
{
    // Same order as the getter's table, so margins read and written back keep their sides.
    double m[4] = {left, top, right, bottom};
    return tf ? object_attr_setdouble_array(tf, VEK_SYM("textmargins"), 4, m) : (t_vek_err)VEK_ERR_GENERIC;
}

// Here 0 also stands for a null watchpoint.
t_atom_long wiretap_get_id(void *w) { return w ? object_attr_getlong(w, VEK_SYM("id")) : 0; }
t_atom_long wiretap_get_flags(void *w) { return w ? object_attr_getlong(w, VEK_SYM("flags")) : 0; }
t_vek_err wiretap_set_flags(void *w, t_atom_long flags)
{
    return w ? object_attr_setlong(w, VEK_SYM("flags"), flags) : (t_vek_err)VEK_ERR_GENERIC;
}

VEK_END_C
