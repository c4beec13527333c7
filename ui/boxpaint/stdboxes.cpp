/* The standard boxes: every one is a "stdbox" box around a plain object,
 * so the box class's methods find the behaviour of the object's class
 * (message, button, toggle, number, flonum, comment, panel, radiogroup,
 * rslider) in
 * a table and
 * pass the event on. Values, colours and text are the object's; the view
 * side keeps only what lasts between events (a held message box, digits
 * being typed), by box.
 *
 * Events act only in a locked view; an unlocked view edits the patcher. */
#include "ui/boxpaint/boxpaint.h"

#include "kernel/vek.h"
#include "patcher/accessors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace boxpaint {

namespace {
/* By box, with the object it held: an entry left by a box freed in the
 * middle of an event is not taken for a later box at the same address. */
std::unordered_map<_jbox *, std::pair<void *, interaction>> s_states;
}

interaction &state_of(_jbox *b)
{
    auto &entry = s_states[b];
    if (entry.first != jbox_get_object(b))
        entry = {jbox_get_object(b), interaction{}};
    return entry.second;
}

bool has_state(_jbox *b)
{
    auto it = s_states.find(b);
    if (it != s_states.end() && it->second.first != jbox_get_object(b))
        s_states.erase(it);
    return s_states.count(b) != 0;
}
void forget_state(_jbox *b) { s_states.erase(b); }

double box_value(void *o)
{
    double v = 0;
    if (o && zgetfn((object *)o, VEK_SYM("getvalue")))
        object_method(o, VEK_SYM("getvalue"), &v);
    return v;
}

void send_number(void *o, double v, bool isfloat)
{
    atom a;
    if (isfloat)
        atom_setfloat(&a, v);
    else
        atom_setlong(&a, (t_atom_long)v);
    typedmess((object *)o, isfloat ? VEK_SYM("float") : VEK_SYM("int"), 1, &a);
}

} // namespace boxpaint

namespace {

using namespace boxpaint;

const double kTextMargins[4] = {4, 3, 4, 3};

/* The object's text ("gettext"), as a string. */
std::string text_of(void *o)
{
    char *text = nullptr;
    long size = 0;
    object_method(o, VEK_SYM("gettext"), &size, &text);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

void text_in_box(_jbox *b, void *o, canvas &c, const std::string &text, long justification)
{
    t_jfont *f = box_font(b, o);
    _rect r = {kTextMargins[0], kTextMargins[1], c.w - kTextMargins[0] - kTextMargins[2],
               c.h - kTextMargins[1] - kTextMargins[3]};
    draw_text(c.g, text.c_str(), f, r, justification, 0, attr_color(o, "textcolor", {0, 0, 0, 1}));
    jfont_destroy(f);
}

/* ---- message: a click sends its message ---- */

void message_paint(_jbox *b, void *o, void *, canvas &c)
{
    _jrgba bg = attr_color(o, "bgcolor", {0.4, 0.41, 0.42, 1});
    if (state_of(b).pressed) {
        _jrgba text = attr_color(o, "textcolor", {1, 1, 1, 1});
        jgraphics_jrgba_interpolate(&bg, &bg, &text, 0.35);
    }
    fill_rect(c.g, 0, 0, c.w, c.h, bg);
    text_in_box(b, o, c, text_of(o), JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED);
}

void message_down(_jbox *b, void *o, void *, _pt, long)
{
    state_of(b).pressed = true;
    jbox_redraw(b);
    typedmess((object *)o, VEK_SYM("bang"), 0, nullptr);
}

void message_up(_jbox *b, void *, void *, _pt, long)
{
    forget_state(b);
    jbox_redraw(b);
}

/* ---- button: a circle that lights while it flashes; a click sends bang ---- */

void button_paint(_jbox *, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1}));
    double inset = 0.15 * c.w, ring = c.w > 16 ? 0.07 * c.w : 1;
    jgraphics_ellipse(c.g, inset, inset, c.w - 2 * inset, c.h - 2 * inset);
    if (box_value(o) != 0) {
        _jrgba blink = attr_color(o, "blinkcolor", {0.8, 0.9, 0.91, 1});
        jgraphics_set_source_jrgba(c.g, &blink);
        jgraphics_fill_preserve(c.g);
    }
    _jrgba outline = attr_color(o, "color", {0.38, 0.38, 0.4, 1});
    jgraphics_set_source_jrgba(c.g, &outline);
    jgraphics_set_line_width(c.g, ring);
    jgraphics_stroke(c.g);
}

void bang_down(_jbox *, void *o, void *, _pt, long) { typedmess((object *)o, VEK_SYM("bang"), 0, nullptr); }

/* ---- toggle: a cross while it is not 0; a click flips it ---- */

void toggle_paint(_jbox *, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1}));
    if (box_value(o) == 0)
        return;
    double inset = 0.2 * c.w;
    _jrgba check = attr_color(o, "checkedcolor", {0.8, 0.9, 0.91, 1});
    jgraphics_set_source_jrgba(c.g, &check);
    jgraphics_set_line_width(c.g, c.w > 12 ? 0.1 * c.w : 1);
    jgraphics_move_to(c.g, inset, inset);
    jgraphics_line_to(c.g, c.w - inset, c.h - inset);
    jgraphics_move_to(c.g, c.w - inset, inset);
    jgraphics_line_to(c.g, inset, c.h - inset);
    jgraphics_stroke(c.g);
}

/* ---- radiogroup: items stacked from the top; a click chooses or flips one ---- */

long radio_items(void *o)
{
    long n = (long)object_attr_getlong(o, VEK_SYM("size"));
    return n < 1 ? 1 : n;
}

void radio_paint(_jbox *, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1}));
    const long n = radio_items(o), value = (long)box_value(o);
    const bool checks = object_attr_getlong(o, VEK_SYM("itemtype")) != 0;
    const double item = c.h / n, mark = std::max(4.0, std::min(item, c.w) - 8);
    const _jrgba active = attr_color(o, "activecolor", {0.8, 0.9, 0.91, 1});
    for (long i = 0; i < n; i++) {
        const double x = 4, y = i * item + (item - mark) / 2;
        if (checks)
            jgraphics_rectangle(c.g, x, y, mark, mark);
        else
            jgraphics_ellipse(c.g, x, y, mark, mark);
        jgraphics_set_source_jrgba(c.g, &active);
        const bool on = checks ? (i < 63 && ((value >> i) & 1)) : value == i;
        if (on)
            jgraphics_fill_preserve(c.g);
        jgraphics_set_line_width(c.g, 1);
        jgraphics_stroke(c.g);
    }
}

void radio_down(_jbox *b, void *o, void *view, _pt pt, long)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(b, view, &r);
    const long n = radio_items(o);
    long i = r.height > 0 ? (long)(pt.y / (r.height / n)) : 0;
    i = std::max(0L, std::min(n - 1, i));
    long value = i;
    if (object_attr_getlong(o, VEK_SYM("itemtype")) != 0)
        value = i < 63 ? (long)box_value(o) ^ (1L << i) : (long)box_value(o);
    send_number(o, (double)value, false);
}

/* ---- rslider: a band between its two ends, along the longer side (upwards
 * when it stands); a click moves the nearer end there, a drag keeps moving it ---- */

struct range {
    long ends[2] = {0, 0};
    long top = 127;
};

range range_of(void *o)
{
    range r;
    long ac = 0;
    atom *av = nullptr;
    if (object_getvalueof(o, &ac, &av) == VEK_ERR_NONE && ac >= 2) {
        r.ends[0] = (long)atom_getlong(&av[0]);
        r.ends[1] = (long)atom_getlong(&av[1]);
    }
    sysmem_freeptr(av);
    r.top = std::max(1L, (long)object_attr_getlong(o, VEK_SYM("size")) - 1);
    return r;
}

/* Where value v lies along the slider, from its start (the bottom when it stands). */
double range_offset(long v, long top, double length) { return length * (double)v / (double)top; }

void rslider_paint(_jbox *, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1}));
    const range r = range_of(o);
    const bool stands = c.h >= c.w;
    const double length = stands ? c.h : c.w;
    const double a = range_offset(r.ends[0], r.top, length), b = range_offset(r.ends[1], r.top, length);
    const double band = std::max(1.0, b - a);
    const _jrgba fg = attr_color(o, "fgcolor", {0.8, 0.9, 0.91, 1});
    if (stands)
        fill_rect(c.g, 1, c.h - a - band, c.w - 2, band, fg);
    else
        fill_rect(c.g, a, 1, band, c.h - 2, fg);
    const _jrgba edge = attr_color(o, "bordercolor", {0.5, 0.5, 0.5, 1});
    jgraphics_set_source_jrgba(c.g, &edge);
    jgraphics_set_line_width(c.g, 1);
    jgraphics_rectangle(c.g, 0.5, 0.5, c.w - 1, c.h - 1);
    jgraphics_stroke(c.g);
}

/* The value under the point, clipped to the range. */
long range_value_at(_jbox *b, void *view, _pt pt, long top)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(b, view, &r);
    const bool stands = r.height >= r.width;
    const double length = stands ? r.height : r.width;
    const double along = stands ? r.height - pt.y : pt.x;
    const long v = length > 0 ? (long)std::lround(along / length * (double)top) : 0;
    return std::max(0L, std::min(top, v));
}

void rslider_move(_jbox *b, void *o, long end, long v)
{
    range r = range_of(o);
    r.ends[end] = v;
    atom ends[2];
    atom_setlong(&ends[0], r.ends[0]);
    atom_setlong(&ends[1], r.ends[1]);
    typedmess((object *)o, VEK_SYM("list"), 2, ends);
    jbox_redraw(b);
}

void rslider_down(_jbox *b, void *o, void *view, _pt pt, long)
{
    const range r = range_of(o);
    const long v = range_value_at(b, view, pt, r.top);
    const long end = std::labs(v - r.ends[0]) <= std::labs(v - r.ends[1]) && v <= r.ends[1] ? 0 : 1;
    state_of(b).step = (double)end;
    rslider_move(b, o, end, v);
}

void rslider_drag(_jbox *b, void *o, void *view, _pt pt, long)
{
    const range r = range_of(o);
    long end = state_of(b).step != 0 ? 1 : 0;
    const long v = range_value_at(b, view, pt, r.top);
    if ((end == 0 && v > r.ends[1]) || (end == 1 && v < r.ends[0]))
        end = 1 - end; /* the ends crossed: the one dragged is now the other */
    state_of(b).step = (double)end;
    rslider_move(b, o, end, v);
}

void rslider_up(_jbox *b, void *, void *, _pt, long) { forget_state(b); }

/* ---- comment and panel: no interaction ---- */

void comment_paint(_jbox *b, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {1, 1, 1, 0}));
    text_in_box(b, o, c, text_of(o), JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP);
}

void panel_paint(_jbox *, void *o, void *, canvas &c)
{
    double border = object_attr_getlong(o, VEK_SYM("border"));
    double radius = (double)object_attr_getlong(o, VEK_SYM("rounded"));
    double half = border / 2;
    jgraphics_rectangle_rounded(c.g, half, half, c.w - border, c.h - border, radius, radius);
    _jrgba bg = attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1});
    jgraphics_set_source_jrgba(c.g, &bg);
    if (border <= 0) {
        jgraphics_fill(c.g);
        return;
    }
    jgraphics_fill_preserve(c.g);
    _jrgba edge = attr_color(o, "bordercolor", {0.5, 0.5, 0.5, 1});
    jgraphics_set_source_jrgba(c.g, &edge);
    jgraphics_set_line_width(c.g, border);
    jgraphics_stroke(c.g);
}

const stdbox_behaviour kMessage = {"message", message_paint, message_down, nullptr, message_up, nullptr};
const stdbox_behaviour kButton = {"button", button_paint, bang_down, nullptr, nullptr, nullptr};
const stdbox_behaviour kToggle = {"toggle", toggle_paint, bang_down, nullptr, nullptr, nullptr};
const stdbox_behaviour kComment = {"comment", comment_paint, nullptr, nullptr, nullptr, nullptr};
const stdbox_behaviour kPanel = {"panel", panel_paint, nullptr, nullptr, nullptr, nullptr};
const stdbox_behaviour kRadio = {"radiogroup", radio_paint, radio_down, nullptr, nullptr, nullptr};
const stdbox_behaviour kRange = {"rslider", rslider_paint, rslider_down, rslider_drag, rslider_up, nullptr};

const stdbox_behaviour *behaviour_of(void *o)
{
    if (!object_valid(o))
        return nullptr;
    const char *name = object_classname(o)->name;
    for (const stdbox_behaviour *k : {&kMessage, &kButton, &kToggle, &kComment, &kPanel, &kRadio, &kRange, &number_behaviour(),
                                      &flonum_behaviour()})
        if (!std::strcmp(k->classname, name))
            return k;
    return nullptr;
}

/* The behaviour of a box's object when the view is locked, else null. */
const stdbox_behaviour *acting(_jbox *b, void *view, void **o)
{
    *o = jbox_get_object(b);
    return view && patcherview_get_locked(view) ? behaviour_of(*o) : nullptr;
}

void stdbox_paint(_jbox *b, void *view)
{
    canvas c;
    void *o = jbox_get_object(b);
    const stdbox_behaviour *k = behaviour_of(o);
    if (k && k->paint && begin(b, view, &c))
        k->paint(b, o, view, c);
}

void stdbox_mousedown(_jbox *b, void *view, _pt pt, long modifiers)
{
    void *o = nullptr;
    if (const stdbox_behaviour *k = acting(b, view, &o); k && k->mousedown)
        k->mousedown(b, o, view, pt, modifiers);
}

void stdbox_mousedrag(_jbox *b, void *view, _pt pt, long modifiers)
{
    void *o = nullptr;
    if (const stdbox_behaviour *k = acting(b, view, &o); k && k->mousedrag)
        k->mousedrag(b, o, view, pt, modifiers);
}

void stdbox_mouseup(_jbox *b, void *view, _pt pt, long modifiers)
{
    void *o = nullptr;
    if (const stdbox_behaviour *k = acting(b, view, &o); k && k->mouseup)
        k->mouseup(b, o, view, pt, modifiers);
}

long stdbox_key(_jbox *b, void *view, long keycode, long modifiers, long character)
{
    void *o = nullptr;
    const stdbox_behaviour *k = acting(b, view, &o);
    return k && k->key ? k->key(b, o, view, keycode, modifiers, character) : 0;
}

/* Digits left untyped when the box loses the keyboard are dropped. */
void stdbox_focuslost(_jbox *b, void *)
{
    if (has_state(b)) {
        forget_state(b);
        jbox_redraw(b);
    }
}

} // namespace

namespace boxpaint {

void install_stdbox(vekclass *c)
{
    class_addmethod(c, (method)stdbox_paint, "paint", ATOM_CANT, 0);
    class_addmethod(c, (method)paints_alike_locked, "lockindependent", ATOM_CANT, 0);
    class_addmethod(c, (method)stdbox_mousedown, "mousedown", ATOM_CANT, 0);
    class_addmethod(c, (method)stdbox_mousedrag, "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, (method)stdbox_mouseup, "mouseup", ATOM_CANT, 0);
    class_addmethod(c, (method)stdbox_key, "key", ATOM_CANT, 0);
    class_addmethod(c, (method)stdbox_focuslost, "focuslost", ATOM_CANT, 0);
    install_number_wheel();
}

} // namespace boxpaint
