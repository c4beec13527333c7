/* The number boxes (number, flonum): the value in the object's format
 * after a triangle, changed by dragging up and down (a flonum clicked
 * right of its decimal point moves by hundredths) and by typing: digits
 * show in place of the value until Return sends them or Escape drops them;
 * Return with nothing typed sends the value again, up and down arrows step
 * it. Every change reaches the object as a number would through a cord,
 * so its bounds apply. */
#include "ui/boxpaint/boxpaint.h"

#include "kernel/vek.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace boxpaint {

namespace {

std::string roman(long n)
{
    static const struct {
        long value;
        const char *digits;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string s;
    for (const auto &row : table)
        for (; n >= row.value; n -= row.value)
            s += row.digits;
    return s;
}

std::string digits_in_base(unsigned long long n, unsigned base)
{
    std::string s;
    do {
        s.insert(s.begin(), "0123456789ABCDEF"[n % base]);
        n /= base;
    } while (n);
    return s;
}

std::string note_name(long n, long octaveofsixty)
{
    static const char *const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[n % 12] + std::to_string(n / 12 - 5 + octaveofsixty);
}

/* Fixed decimals, or up to six with the trailing zeros dropped (the point stays). */
std::string float_text(double v, long decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", (int)(decimals > 0 ? std::min(decimals, 20L) : 6), v);
    std::string s = buf;
    if (decimals <= 0 && s.find('.') != std::string::npos)
        s.erase(s.find_last_not_of('0') + 1);
    return s;
}

} // namespace

std::string number_text(double value, bool isfloat, long format, long decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    if (isfloat)
        return float_text(value, decimals);
    long long n = (long long)value;
    std::string sign = n < 0 ? "-" : "";
    unsigned long long magnitude = n < 0 ? 0ULL - (unsigned long long)n : (unsigned long long)n;
    switch (format) {
    case 1:
        return sign + digits_in_base(magnitude, 16);
    case 2:
        return n > 0 && n < 4000 ? roman((long)n) : std::to_string(n);
    case 3:
        return sign + digits_in_base(magnitude, 2);
    case 4:
    case 5:
        return n >= 0 && n <= 127 ? note_name((long)n, format == 4 ? 3 : 4) : std::to_string(n);
    default:
        return std::to_string(n);
    }
}

} // namespace boxpaint

namespace {

using namespace boxpaint;

bool is_float(void *o) { return object_classname(o) == VEK_SYM("flonum"); }

std::string shown_text(_jbox *b, void *o)
{
    if (has_state(b) && state_of(b).typing)
        return state_of(b).typed;
    long format = object_attr_get(o, VEK_SYM("format")) ? (long)object_attr_getlong(o, VEK_SYM("format")) : 0;
    long decimals = object_attr_get(o, VEK_SYM("numdecimalplaces"))
                        ? (long)object_attr_getlong(o, VEK_SYM("numdecimalplaces"))
                        : 0;
    return number_text(box_value(o), is_float(o), format, decimals);
}

double text_left(double h) { return 0.55 * h + 2; }

void number_paint(_jbox *b, void *o, void *, canvas &c)
{
    fill_rect(c.g, 0, 0, c.w, c.h, attr_color(o, "bgcolor", {0.29, 0.31, 0.30, 1}));
    _jrgba tri = attr_color(o, "tricolor", {0.8, 0.9, 0.91, 1});
    jgraphics_set_source_jrgba(c.g, &tri);
    jgraphics_move_to(c.g, 3, 0.25 * c.h);
    jgraphics_line_to(c.g, 3 + 0.3 * c.h, 0.5 * c.h);
    jgraphics_line_to(c.g, 3, 0.75 * c.h);
    jgraphics_close_path(c.g);
    jgraphics_fill(c.g);
    t_jfont *f = box_font(b, o);
    double left = text_left(c.h);
    draw_text(c.g, shown_text(b, o).c_str(), f, {left, 0, c.w - left - 2, c.h},
              JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS,
              attr_color(o, "textcolor", {0.92, 0.92, 0.93, 1}));
    jfont_destroy(f);
}

/* Where a flonum's decimal point is drawn, in box units. */
double point_x(_jbox *b, void *o, double h)
{
    std::string text = shown_text(b, o);
    size_t dot = text.find('.');
    double w = 0, th = 0;
    t_jfont *f = box_font(b, o);
    jfont_text_measure(f, text.substr(0, dot).c_str(), &w, &th);
    jfont_destroy(f);
    return text_left(h) + w;
}

void number_down(_jbox *b, void *o, void *view, _pt pt, long)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(b, view, &r);
    interaction &st = state_of(b);
    st.typing = false;
    st.typed.clear();
    st.startvalue = st.last = box_value(o);
    st.starty = pt.y;
    st.step = is_float(o) && pt.x > point_x(b, o, r.height) ? 0.01 : 1;
    jbox_redraw(b);
}

void number_drag(_jbox *b, void *o, void *, _pt pt, long)
{
    if (!has_state(b))
        return;
    interaction &st = state_of(b);
    double v = st.startvalue + std::round(st.starty - pt.y) * st.step;
    if (st.step < 1)
        v = std::round(v / st.step) * st.step;
    if (v == st.last)
        return;
    st.last = v;
    send_number(o, v, is_float(o));
}

void number_up(_jbox *b, void *, void *, _pt, long)
{
    if (has_state(b) && !state_of(b).typing)
        forget_state(b);
}

long digit_of(long keycode, long character)
{
    if (keycode <= KEY_PAD0 && keycode >= KEY_PAD9)
        return '0' + (KEY_PAD0 - keycode);
    if (keycode == KEY_PADPOINT)
        return '.';
    if (keycode == KEY_PADMINUS)
        return '-';
    return character;
}

/* A character the typed number may take next. */
bool accepts(const std::string &typed, long ch, bool isfloat)
{
    if (typed.size() >= 32)
        return false;
    if (ch >= '0' && ch <= '9')
        return true;
    if (ch == '-')
        return typed.empty();
    return ch == '.' && isfloat && typed.find('.') == std::string::npos;
}

void finish_typing(_jbox *b, void *o, bool send)
{
    std::string typed = state_of(b).typed;
    forget_state(b);
    jbox_redraw(b);
    if (send && !typed.empty() && typed != "-" && typed != "." && typed != "-.")
        send_number(o, std::strtod(typed.c_str(), nullptr), is_float(o));
}

long number_key(_jbox *b, void *o, void *, long keycode, long, long character)
{
    bool typing = has_state(b) && state_of(b).typing;
    if (keycode == KEY_RETURN || character == '\r' || character == 3) {
        if (typing)
            finish_typing(b, o, true);
        else
            typedmess((object *)o, VEK_SYM("bang"), 0, nullptr);
        return 1;
    }
    if (keycode == KEY_ESCAPE) {
        if (typing)
            finish_typing(b, o, false);
        return typing;
    }
    if (keycode == KEY_UP || keycode == KEY_DOWN) {
        send_number(o, box_value(o) + (keycode == KEY_UP ? 1 : -1), is_float(o));
        return 1;
    }
    if (keycode == KEY_BACKSPACE || keycode == KEY_DELETE || character == 8 || character == 127) {
        if (typing && !state_of(b).typed.empty()) {
            state_of(b).typed.pop_back();
            jbox_redraw(b);
        }
        return typing;
    }
    long ch = digit_of(keycode, character);
    std::string typed = typing ? state_of(b).typed : std::string();
    if (!accepts(typed, ch, is_float(o)))
        return 0;
    interaction &st = state_of(b);
    st.typing = true;
    st.typed = typed + (char)ch;
    jbox_redraw(b);
    return 1;
}

/* The wheel steps the value as the arrow keys do. The view asks only in a
 * locked view; the box holds no "mousewheel" of its own, so the view finds
 * this one on the object it wraps, and other standard boxes leave the
 * wheel to the canvas. */
void number_wheel(void *o, void *, double, double, long, double, double dy)
{
    if (dy != 0)
        send_number(o, box_value(o) + (dy > 0 ? 1 : -1), is_float(o));
}

const stdbox_behaviour kNumber = {"number", number_paint, number_down, number_drag, number_up, number_key};
const stdbox_behaviour kFlonum = {"flonum", number_paint, number_down, number_drag, number_up, number_key};

} // namespace

namespace boxpaint {

void install_number_wheel()
{
    for (const char *name : {"number", "flonum"})
        if (vekclass *c = class_findbyname(VEK_SYM("box"), gensym(name)))
            if (!class_method(c, VEK_SYM("mousewheel")))
                class_addmethod(c, (method)number_wheel, "mousewheel", ATOM_CANT, 0);
}

const stdbox_behaviour &number_behaviour() { return kNumber; }
const stdbox_behaviour &flonum_behaviour() { return kFlonum; }

} // namespace boxpaint
