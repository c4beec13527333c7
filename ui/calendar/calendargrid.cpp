/* The calendar's month grid (see the header). */
#include "ui/calendar/calendargrid.h"

#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "kernel/systime.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "style/jcolor.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <cstddef>
#include <cstdio>

namespace {

// Draws one month as a title row over six weeks of cells and handles the mouse on it. Painting
// turns each cell into a date through calendargrid_celldate, and mousedown runs the same mapping
// on the clicked cell, so both agree on which day a cell holds. The model says which days have
// activity and builds the menu for a day; without one the grid is a plain calendar. Painting also
// stores the arrow rectangles that mouseup tests later, so the arrows' hit areas follow the last
// paint.
struct t_calendargrid {
    _jbox box;
    _jrgba bgcolor, color, elementcolor;
    long year, month, createdyear, createdmonth, highlight;
    _rect prevbutton, nextbutton;
    object *model;
    char firstweekday, menuclosed, prevenabled, nextenabled;
};

// Set once by calendargrid_initclass, which must run before grid_new can allocate a box.
vekclass *s_class;

// 2024 passes the first test, 1900 fails both, and 2000 is a leap year through the 400 rule.
bool leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A month outside 1 to 12 gives 0 and never reaches the table. February 2024 gives 28 + 1 = 29.
long month_length(long y, long m)
{
    static const long lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m < 1 || m > 12 ? 0 : lengths[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

/* Days from 1970-01-01 to a Gregorian date (proleptic, any year). */
long long days_from_civil(long y, long m, long d)
{
    // January and February count as part of the year before, so a leap day falls at the end of the
    // counted year. For 2024-03-01 the era is 5, yoe 24, doy 0 and doe 24 * 365 + 6 = 8766, so the
    // result is 5 * 146097 + 8766 - 719468 = 19783.
    y -= m <= 2;
    // Integer division rounds toward zero, so a negative year is shifted by 399 to get the floor:
    // year -1 lands in era -1 with yoe 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months count from March as 0, and the fraction gives the days before each one: April (153 +
    // 2) / 5 = 31, May (306 + 2) / 5 = 61.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

_jrgba theme(const char *name, _jrgba fallback)
{
    _jrgba c = fallback;
    // The fallback is assigned again on failure, so the result does not depend on what the failed
    // lookup left in c.
    if (jcolor_getcolor(gensym(name), &c, nullptr) != VEK_ERR_NONE)
        c = fallback;
    return c;
}

void fill(t_jgraphics *g, const _jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_fill(g);
}

long daystate(t_calendargrid *x, long y, long m, long d)
{
    if (!x->model)
        return 0;
    // Starts at 0, so a model that writes nothing leaves the day without activity.
    long state = 0;
    object_method(x->model, VEK_SYM("getdaystate"), (void *)(t_ptr_int)y, (void *)(t_ptr_int)m, (void *)(t_ptr_int)d,
                  &state);
    return state;
}

// The range runs from January 2009 to the month the grid was made in, both included. For a grid
// made in March 2024, February 2024 enables both arrows, March 2024 only the previous one.
void buttons_enable(t_calendargrid *x)
{
    x->prevenabled = x->year > 2009 || (x->year == 2009 && x->month > 1);
    x->nextenabled = x->year < x->createdyear || (x->year == x->createdyear && x->month < x->createdmonth);
}

void text(t_jgraphics *g, t_jfont *f, const char *s, double x, double y, double w, double h, const _jrgba &c)
{
    t_jtextlayout *l = jtextlayout_create();
    jtextlayout_set(l, s, f, x, y, w, h, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, JGRAPHICS_TEXTLAYOUT_NOWRAP);
    jtextlayout_settextcolor(l, &c);
    jtextlayout_draw(l, g);
    jtextlayout_destroy(l);
}

void grid_paint(t_calendargrid *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect rect;
    if (!g || jbox_get_rect_for_view(&x->box, view, &rect) != VEK_ERR_NONE)
        return;
    // The height is split in seven, one title row and six weeks, and the width in seven weekdays.
    // Drawing is relative to the box's own corner, so only the size of rect is used here.
    const double w = rect.width, h = rect.height, r = h / 7, q = w / 7;
    const _jrgba background = theme("browser_background", {1, 1, 1, 1});
    const _jrgba lines = theme("toolbar_enabled_off", {0.35, 0.35, 0.35, 1});
    const _jrgba disabled = theme("toolbar_disabled_active", {0.7, 0.7, 0.7, 1});
    const _jrgba posttext = theme("vekwindow_posttext", {0, 0, 0, 1});
    jgraphics_rectangle(g, 0, 0, w, h);
    fill(g, background);
    jgraphics_set_source_jrgba(g, &lines);
    jgraphics_set_line_width(g, 1);
    for (int k = 0; k <= 6; k++) {
        jgraphics_move_to(g, k * w / 7, r);
        jgraphics_line_to(g, k * w / 7, h);
        jgraphics_move_to(g, 0, k * r);
        jgraphics_line_to(g, w, k * r);
    }
    jgraphics_stroke(g);
    // The title row is filled after the grid lines, so it covers the line at the top edge and the
    // upper half of the line at r.
    jgraphics_rectangle(g, 0, 0, w, r);
    fill(g, theme("inspector_header_background", {0.9, 0.9, 0.9, 1}));
    jgraphics_rectangle(g, 0, 0, w, 1);
    fill(g, theme("inspector_headerline", {0.6, 0.6, 0.6, 1}));

    const char *family = jbox_get_fontname(&x->box)->name;
    t_jfont *plain = jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jfont *bold = jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, 12);
    t_jfont *title = jfont_create(family, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 14);
    static const char *const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    char head[128];
    // The month is checked before it indexes names; one outside 1 to 12 shows the year without a
    // name.
    snprintf(head, sizeof head, "%s %ld", x->month >= 1 && x->month <= 12 ? str_tr(names[x->month - 1]) : "", x->year);
    text(g, title, head, 0, 0, w, r, posttext);
    double tw = 0, t = 0;
    jfont_text_measure(title, head, &tw, &t);

    buttons_enable(x);
    // The arrows sit at fixed distances from the middle, so they stay put as the length of the
    // month name changes. In a box 200 wide tx is 47.5, with the previous arrow from 25.5 to 31.5
    // and the next from 166.5 to 172.5.
    const double tx = w / 2 - 52.5, ty = r / 2 - t / 2;
    jgraphics_move_to(g, tx - 22, ty + 3 + (t - 6) / 2);
    jgraphics_line_to(g, tx - 16, ty + 3);
    jgraphics_line_to(g, tx - 16, ty + t - 3);
    jgraphics_close_path(g);
    fill(g, x->prevenabled ? lines : disabled);
    // Kept for grid_mouseup, in the same box coordinates as the drawing.
    x->prevbutton = {tx - 22, ty + 3, 6, t - 6};
    jgraphics_move_to(g, tx + 119, ty + 3);
    jgraphics_line_to(g, tx + 119, ty + t - 3);
    jgraphics_line_to(g, tx + 125, ty + 3 + (t - 6) / 2);
    jgraphics_close_path(g);
    fill(g, x->nextenabled ? lines : disabled);
    x->nextbutton = {tx + 119, ty + 3, 6, t - 6};

    _datetime now{};
    // Read once before the loop, so all 42 cells are compared with the same day.
    systime_datetime(&now);
    for (long c = 0; c < 42; c++) {
        long y = 0, m = 0, d = 0;
        const bool inside = calendargrid_celldate(x->year, x->month, x->firstweekday, c, &y, &m, &d) != 0;
        // Days of the neighbouring months are not looked up, so they get neither a colour nor a
        // menu mark.
        const long state = inside ? daystate(x, y, m, d) : 0;
        const double cx = (double)(c % 7) * q, cy = (double)(c / 7) * r + r;
        if (state) {
            jgraphics_rectangle(g, cx + 0.5, cy + 0.5, q - 1, q - 1);
            // The highlight wins over the state colour while a menu is open. Otherwise state 2 has
            // its own colour and the other nonzero states share one.
            fill(g, c == x->highlight ? theme("inspector_selectedrow", {0.6, 0.75, 0.95, 1})
                                      : state == 2 ? theme("calendar_success", {0.55, 0.8, 0.45, 1})
                                                   : theme("calendar_activity", {0.95, 0.8, 0.4, 1}));
            // A small triangle pointing down marks a day that can open a menu.
            jgraphics_move_to(g, cx + 0.4 * q, cy + 0.75 * q);
            jgraphics_line_to(g, cx + 0.6 * q, cy + 0.75 * q);
            jgraphics_line_to(g, cx + 0.5 * q, cy + 0.85 * q);
            jgraphics_close_path(g);
            fill(g, lines);
        }
        char number[24];
        snprintf(number, sizeof number, "%ld", d);
        text(g, state ? bold : plain, number, cx, cy, q, q, inside ? posttext : disabled);
        // The full date is compared, so today is outlined even when it appears as a grey day of a
        // neighbouring month.
        if (y == (long)now.year && m == (long)now.month && d == (long)now.day) {
            jgraphics_set_source_jrgba(g, &lines);
            jgraphics_set_line_width(g, 2);
            jgraphics_rectangle(g, cx + 1, cy + 1, q - 2, q - 2);
            jgraphics_stroke(g);
        }
    }
    jfont_destroy(plain);
    jfont_destroy(bold);
    jfont_destroy(title);
}

void grid_mousedown(t_calendargrid *x, object *view, double px, double py, long)
{
    _rect rect;
    if (jbox_get_rect_for_view(&x->box, view, &rect) != VEK_ERR_NONE || rect.width <= 0 || rect.height <= 0)
        return;
    const double r = rect.height / 7, q = rect.width / 7;
    // Row 0 is the title, so days start at row 1. In a 200 by 200 box a cell is about 28.6 wide,
    // and a click at (100, 70) gives column 3, row 2 and cell 3 + 14 - 7 = 10.
    const long row = (long)(py / r), column = (long)(px / q);
    if (row < 1 || row > 6 || column < 0 || column > 6 || !x->model)
        return;
    const long cell = column + 7 * row - 7;
    long y = 0, m = 0, d = 0;
    if (!calendargrid_celldate(x->year, x->month, x->firstweekday, cell, &y, &m, &d) || !daystate(x, y, m, d))
        return;
    // The model hands over a menu through the last argument, and this method destroys it below. If
    // menu stays null, the click ends before any highlight is set.
    t_jpopupmenu *menu = nullptr;
    object_method(x->model, VEK_SYM("calendarmenu"), (void *)(t_ptr_int)y, (void *)(t_ptr_int)m,
                  (void *)(t_ptr_int)d, &menu);
    if (!menu)
        return;
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, rect.x, rect.y, &sx, &sy);
    // Set before the popup opens, so the cell can be shown as selected while the menu is up; it
    // goes back to -1, which matches no cell, afterwards.
    x->highlight = cell;
    jbox_redraw(&x->box);
    const int chosen = jpopupmenu_popup_belowrect(menu, {sx + (double)column * q, sy + (double)row * r, q, r}, 0);
    // A result of 0 means nothing was picked, and the model is not told.
    if (chosen)
        object_method(x->model, VEK_SYM("menuresult"), (void *)(t_ptr_int)chosen);
    jpopupmenu_destroy(menu);
    x->highlight = -1;
    // Makes the next mouseup that hits no enabled arrow redraw the grid once more.
    x->menuclosed = 1;
    jbox_redraw(&x->box);
}

// The arrows are only 6 wide, so the hit area reaches 4 further on each side, edges included.
bool inside_grown(const _rect &b, double px, double py)
{
    return px >= b.x - 4 && px <= b.x + b.width + 4 && py >= b.y - 4 && py <= b.y + b.height + 4;
}

void grid_mouseup(t_calendargrid *x, object *, double px, double py, long)
{
    // Worked out again here, so the limits hold for the current month even if no paint has
    // followed the last change.
    buttons_enable(x);
    if (x->prevenabled && inside_grown(x->prevbutton, px, py)) {
        // Stepping back from January 2024 gives December 2023.
        if (--x->month < 1) {
            x->month = 12;
            x->year--;
        }
        jbox_redraw(&x->box);
    } else if (x->nextenabled && inside_grown(x->nextbutton, px, py)) {
        if (++x->month > 12) {
            x->month = 1;
            x->year++;
        }
        jbox_redraw(&x->box);
    } else if (x->menuclosed) {
        x->menuclosed = 0;
        jbox_redraw(&x->box);
    }
}

long grid_notify(t_calendargrid *, symbol *, symbol *, void *, void *) { return 0; }

void *grid_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_calendargrid *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, 67, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    _datetime now{};
    systime_datetime(&now);
    // The grid opens on the current month, and the created pair stays as the upper limit for the
    // next arrow.
    x->year = x->createdyear = (long)now.year;
    x->month = x->createdmonth = (long)now.month;
    // calendargrid_celldate starts weeks on Monday for the value 2 and on Sunday for the others.
    x->firstweekday = (char)sysdateformat_getfirstweekday();
    x->highlight = -1;
    x->menuclosed = 0;
    x->model = nullptr;
    x->prevbutton = x->nextbutton = {0, 0, 0, 0};
    buttons_enable(x);
    // Runs after the defaults, so values from the dictionary, such as a model, are not overwritten
    // by them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The model is left alone, since the grid only holds a pointer to it.
void grid_free(t_calendargrid *x) { jbox_free(&x->box); }

} // namespace

VEK_BEGIN_C

void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *daysinpreviousmonth,
                                  long *daysinmonth)
{
    const long long days = days_from_civil(year, month, 1);
    // The remainder is negative for dates before 1970, so 7 is added first: day -1 gives -1 + 7 +
    // 4 = 10, and 10 % 7 = 3, a Wednesday. Day 19783 gives 1 + 7 + 4 = 12, then 5, a Friday.
    const long weekday = (long)(((days % 7) + 7 + 4) % 7); /* 1970-01-01 was a Thursday */
    // Each output may be null when the caller does not need it.
    if (firstweekday)
        *firstweekday = weekday;
    if (daysinpreviousmonth)
        *daysinpreviousmonth = month <= 1 ? 31 : month_length(year, month - 1);
    if (daysinmonth)
        *daysinmonth = month_length(year, month);
}

long calendargrid_celldate(long year, long month, long firstweekday, long cell, long *y, long *m, long *d)
{
    long f = 0, before = 0, length = 0;
    calendargrid_firstdayofmonth(year, month, &f, &before, &length);
    // Counts the cells before the 1st. With Monday first, a Sunday start (0) leaves six cells and
    // a Friday (5) leaves four. At most 6 + 31 = 37 cells are taken, so a month fits in the 42.
    const long offset = firstweekday == 2 ? (f == 0 ? 6 : f - 1) : f;
    // March 2024 with Monday first has offset 4 and a February of 29 days, so cell 0 is 29 + 1 + 0
    // - 4 = 26 February, cell 4 is 1 March and cell 35 is 1 April.
    if (cell < offset) {
        *d = before + 1 + cell - offset;
        *y = month == 1 ? year - 1 : year;
        *m = month == 1 ? 12 : month - 1;
        return 0;
    }
    if (cell - offset < length) {
        *d = cell - offset + 1;
        *y = year;
        *m = month;
        return 1;
    }
    *d = cell - offset - length + 1;
    *y = month == 12 ? year + 1 : year;
    *m = month == 12 ? 1 : month + 1;
    return 0;
}

void calendargrid_shownmonth(object *grid, long *year, long *month)
{
    // The class is checked before the cast. On a null or different object both outputs stay
    // untouched, so callers should set them beforehand.
    if (!grid || object_classname(grid) != VEK_SYM("calendargrid"))
        return;
    *year = ((t_calendargrid *)grid)->year;
    *month = ((t_calendargrid *)grid)->month;
}

void calendargrid_initclass(void)
{
    if (s_class)
        return;
    vekclass *c = class_new("calendargrid", (method)grid_new, (method)grid_free, sizeof(t_calendargrid), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", VEK_SYM("atom"), 0, "0. 0. 200. 200.");
    // Names and labels are matched by index, so both arrays must keep the same order. Each
    // attribute covers four float64 values from its field's offset.
    const std::pair<const char *, size_t> colours[] = {{"color", offsetof(t_calendargrid, color)},
                                                       {"elementcolor", offsetof(t_calendargrid, elementcolor)},
                                                       {"bgcolor", offsetof(t_calendargrid, bgcolor)}};
    const char *const labels[] = {"\"Event 1 Color\"", "\"Event 2 Color\"", "\"Background Color\""};
    for (int i = 0; i < 3; i++) {
        class_addattr(c, attr_offset_array_new(colours[i].first, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1,
                                               (long)colours[i].second));
        class_attr_addattr_parse(c, colours[i].first, "style", VEK_SYM("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, colours[i].first, "label", VEK_SYM("symbol"), 0, labels[i]);
    }
    class_addattr(c, attr_offset_new("model", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_calendargrid, model)));
    class_addmethod(c, (method)grid_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)grid_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)grid_mouseup, "mouseup", ATOM_CANT, 0L);
    class_addmethod(c, (method)grid_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    // Set last, once the class is registered; the test at the top then makes repeated calls do
    // nothing.
    s_class = c;
}

VEK_END_C
