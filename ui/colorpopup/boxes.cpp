/* The boxes the colour popup is made of.
 *
 * Colour information travels between them as 11 atoms: the colour (r g b
 * a), the colour after its transformation (r g b a), the transformation's
 * name, an integer and a float. A box takes "colorinfo" to show a colour
 * without passing it on and "chosen" to take a colour and pass it on; the
 * user's own picks go out of outlet 0 as "chosen" (the variations box: out
 * of outlet 1).
 *
 *   "sw2"     brightness field: hues across, saturation down, at "brightness".
 *   "sw3"     colour strip: the colour from black (left) to white (right).
 *   "sw4"     variations: "count" steps of "transform" between "min" and "max".
 *   "sw5"     swatch grid: "rows" x "columns" swatches of a palette
 *             ("palette" message); a click chooses (notice "colorchosen"), a
 *             shift-click stores the grid's colour (notice "colorstored",
 *             data the swatch index; "getcolorinfo" answers it); "float"
 *             sets the opacity in percent (notice "coloredited").
 *   "slider"  a horizontal slider of "size" steps; a drag sends its value
 *             and notices "slider_mousedown", "modified", "slider_mouseup".
 *   "clickscreen" a transparent box telling its "listener" of presses.
 *
 * Every box notices "drag_start" and "drag_end" around a pointer gesture. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "graphics/colorattr.h"
#include "graphics/jgraphics.h"
#include "graphics/viewcontext.h"
#include "ui/windows/jkeyboard.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace colorpopup {

// Draws the popup's colour boxes, slider and click catcher, and turns pointer presses into
// colours, values and notices. Four of the boxes share one record and one set of methods, and a
// kind stored at creation picks the branch taken. A message or press updates the colour and its
// transformed form, which are then packed into atoms for an outlet or a notice, while painting
// reads the same record. The class pointers are shared by the file and must be set by
// boxes_initclasses before a box is created.
void info_set(atom *info, const _jrgba &c, const _jrgba &shown, symbol *transform, long index, double amount)
{
    // Atoms 0 to 3 hold the colour and 4 to 7 the shown colour; info_color reads them back with
    // first set to 0 or 4, so the two functions must keep the same order.
    const double v[8] = {c.red, c.green, c.blue, c.alpha, shown.red, shown.green, shown.blue, shown.alpha};
    for (int i = 0; i < 8; i++)
        atom_setfloat(info + i, v[i]);
    atom_setsym(info + 8, transform ? transform : gensym("mix with black"));
    atom_setlong(info + 9, index);
    atom_setfloat(info + 10, amount);
}

// Reads four atoms starting at first. A list that is too short gives opaque black: with first 4, a
// list of 7 atoms fails the test and one of 8 passes.
_jrgba info_color(long ac, const atom *av, long first)
{
    _jrgba c = {0, 0, 0, 1};
    if (ac >= first + 4)
        c = {atom_getfloat(av + first), atom_getfloat(av + first + 1), atom_getfloat(av + first + 2),
             atom_getfloat(av + first + 3)};
    return c;
}

// NaN and both infinities give 0, so positive infinity ends at 0 and not at 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// Accepts a bare file name with no path in it: null, empty, ".", ".." and names with a slash or
// backslash are refused, while a name such as "a..b" passes.
bool plain_name(const char *name)
{
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && std::strcmp(name, "..") != 0 &&
           std::strcmp(name, ".") != 0;
}

std::vector<std::string> folder_names(short folder)
{
    std::vector<std::string> names;
    void *f = folder ? path_openfolder(folder) : nullptr;
    if (!f)
        return names;
    char name[VEK_FILENAME_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0))
        names.push_back(name);
    path_closefolder(f);
    std::sort(names.begin(), names.end());
    return names;
}

void notify_info(void *x, const char *msg, const atom *info)
{
    // The array is freed as soon as object_notify returns, so a listener that wants the atoms
    // later has to copy them during the notice. info must hold INFO_COUNT atoms.
    _atomarray *a = atomarray_new(INFO_COUNT, info);
    object_notify(x, gensym(msg), a);
    object_free(a);
}

} // namespace colorpopup

namespace {

using namespace colorpopup;


// Hue is a fraction of a turn and wraps, so 1 gives the same red as 0. The sector i picks a row of
// the table and f is the position within that sector: h 0.25, s 1, v 0.9 gives 1.5, so i is 1, f
// is 0.5, and the row {q, v, p} gives 0.45, 0.9, 0.
_jrgba hsv(double h, double s, double v)
{
    h = (h - std::floor(h)) * 6;
    const int i = (int)h % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return {table[i][0], table[i][1], table[i][2], 1};
}

// Keeps the opacity of a and ignores that of b. t isn't clamped, so values outside 0 to 1 go
// beyond the two colours.
_jrgba mix(const _jrgba &a, const _jrgba &b, double t)
{
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t, a.alpha};
}

// False means there is nothing to draw or hit. Callers leave at once on it, because they divide by
// w and h, which are sure to be positive only after true.
bool box_size(_jbox *b, object *view, double *w, double *h)
{
    _rect r;
    if (jbox_get_rect_for_view(b, view, &r) != VEK_ERR_NONE)
        return false;
    *w = r.width, *h = r.height;
    return *w > 0 && *h > 0;
}

void fill(t_jgraphics *g, double x, double y, double w, double h, const _jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, x, y, w, h);
    jgraphics_fill(g);
}

void frame(t_jgraphics *g, double x, double y, double w, double h, const _jrgba &c, double width)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_set_line_width(g, width);
    jgraphics_rectangle(g, x, y, w, h);
    jgraphics_stroke(g);
}

/* ---- the colour boxes share one record ---- */

enum kind { FIELD, STRIP, VARIATIONS, GRID };

// Fields that belong to one kind lie idle in the others. swatches and filled are parallel, with
// one entry per grid cell, row after row; the box owns both vectors and the palette clone, and
// swatchbox_free releases them.
struct t_swatchbox {
    _jbox box;
    outlet *out0, *out1;
    kind what;
    _jrgba color, shown;      /* the colour and its transformed form */
    double brightness, linewidth, min, max;
    long count, rows, columns;
    long selected;            /* variations: the chosen step; grid: the chosen swatch (-1 none) */
    symbol *transform;
    _dictionary *palette;     /* grid: a clone of the palette shown */
    std::vector<_jrgba> *swatches;
    std::vector<char> *filled;
};

vekclass *s_classes[4];

// The first name is the default and is also sent with untransformed colours. A name added here
// needs a branch in transformed, which otherwise mixes with black.
const char *const kTransforms[] = {"mix with black", "mix with white", "desaturate", "mix with grey"};

/* Step i of a variations box's transformation of c. */
_jrgba transformed(const t_swatchbox *x, const _jrgba &c, long i, double *amount)
{
    // Steps are spread evenly with both ends included: min 0, max 0.6 and count 5 give step 2 an
    // amount of 0.6 * 2 / 4 = 0.3. A single step takes min, which avoids dividing by zero.
    const double t = x->count > 1 ? x->min + (x->max - x->min) * (double)i / (double)(x->count - 1) : x->min;
    if (amount)
        *amount = t;
    const std::string name = x->transform ? x->transform->name : "mix with black";
    _jrgba target = {0, 0, 0, c.alpha};
    if (name == "mix with white")
        target = {1, 1, 1, c.alpha};
    else if (name == "mix with grey")
        target = {0.5, 0.5, 0.5, c.alpha};
    else if (name == "desaturate") {
        // The weights add up to 1, so a grey stays as it is, while pure red moves towards a grey
        // of 0.299.
        const double grey = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        target = {grey, grey, grey, c.alpha};
    }
    return mix(c, target, t);
}

void info_of(t_swatchbox *x, atom *info)
{
    double amount = 0;
    if (x->what == VARIATIONS)
        transformed(x, x->color, std::max(0L, x->selected), &amount);
    info_set(info, x->color, x->shown, x->transform, std::max(0L, x->selected), amount);
}

// Refills the grid from d, or empties it when d is null. Both vectors are rebuilt to rows x
// columns first, so cells the palette doesn't reach are empty. "usercolors" is read only when
// there is no "colors" entry.
void load_palette(t_swatchbox *x, _dictionary *d)
{
    x->swatches->assign((size_t)(x->rows * x->columns), _jrgba{0, 0, 0, 0});
    x->filled->assign(x->swatches->size(), 0);
    if (!d)
        return;
    atom *av = nullptr;
    long ac = 0;
    if (dictionary_getatoms(d, VEK_SYM("colors"), &ac, &av) == VEK_ERR_NONE) {
        // Four numbers make a swatch and an incomplete last group is dropped: with 10 atoms, i
        // takes 0 and 4 and stops at 8, since 11 is not below 10. Swatches beyond the grid's size
        // are ignored.
        for (long i = 0; i + 3 < ac && (size_t)(i / 4) < x->swatches->size(); i += 4) {
            (*x->swatches)[(size_t)i / 4] = {clamp01(atom_getfloat(av + i)), clamp01(atom_getfloat(av + i + 1)),
                                             clamp01(atom_getfloat(av + i + 2)), clamp01(atom_getfloat(av + i + 3))};
            (*x->filled)[(size_t)i / 4] = 1;
        }
        return;
    }
    if (dictionary_getatoms(d, VEK_SYM("usercolors"), &ac, &av) != VEK_ERR_NONE)
        return;
    // An entry that can't be used is skipped without shifting those after it, so the position in
    // the list remains the cell index.
    for (long i = 0; i < ac && (size_t)i < x->swatches->size(); i++) {
        _dictionary *s = atom_gettype(av + i) == ATOM_OBJ ? (_dictionary *)atom_getobj(av + i) : nullptr;
        atom *info = nullptr;
        long n = 0;
        // The class is checked before the object is used as a dictionary. Eight atoms are needed
        // because the colour comes from atoms 4 to 7, the transformed form.
        if (!s || object_classname(s) != VEK_SYM("dictionary") ||
            dictionary_getatoms(s, VEK_SYM("colorinfo"), &n, &info) != VEK_ERR_NONE || n < 8)
            continue;
        _jrgba c = info_color(n, info, 4);
        (*x->swatches)[(size_t)i] = {clamp01(c.red), clamp01(c.green), clamp01(c.blue), clamp01(c.alpha)};
        (*x->filled)[(size_t)i] = 1;
    }
}

void *swatchbox_new(kind what, long argc, atom *argv)
{
    auto *x = new_box<t_swatchbox>(
        s_classes[what], argc, argv, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH,
        [what](t_swatchbox *x) {
            x->what = what;
            x->color = x->shown = {1, 1, 1, 1};
            x->brightness = 0.9, x->linewidth = 1, x->min = 0, x->max = 0.6;
            x->count = 5, x->rows = 3, x->columns = 10, x->selected = what == GRID ? -1 : 0;
            x->transform = gensym(kTransforms[0]);
            x->palette = nullptr;
            x->swatches = new std::vector<_jrgba>();
            x->filled = new std::vector<char>();
        },
        [](t_swatchbox *x) {
            x->out1 = outlet_new(x, nullptr);
            x->out0 = outlet_new(x, nullptr);
        });
    if (!x)
        return nullptr;
    // The creation arguments go through new_box, so the counts are limited after it. They serve as
    // divisors and set the size of the vectors, which is why load_palette comes last.
    x->count = std::clamp(x->count, 1L, 64L);
    x->rows = std::clamp(x->rows, 1L, 64L);
    x->columns = std::clamp(x->columns, 1L, 64L);
    load_palette(x, nullptr);
    return x;
}

void *sw2_new(symbol *, long ac, atom *av) { return swatchbox_new(FIELD, ac, av); }
void *sw3_new(symbol *, long ac, atom *av) { return swatchbox_new(STRIP, ac, av); }
void *sw4_new(symbol *, long ac, atom *av) { return swatchbox_new(VARIATIONS, ac, av); }
void *sw5_new(symbol *, long ac, atom *av) { return swatchbox_new(GRID, ac, av); }

void swatchbox_free(t_swatchbox *x)
{
    jbox_free(&x->box);
    if (x->palette)
        object_free(x->palette);
    delete x->swatches;
    delete x->filled;
}

/* Takes a colour; the variations box derives its shown colour. */
void take(t_swatchbox *x, long ac, atom *av)
{
    // Fewer than 4 atoms come back as opaque black. A list of 4 to 7 atoms has no transformed
    // form, so the colour stands for both.
    x->color = info_color(ac, av, 0);
    x->shown = ac >= 8 ? info_color(ac, av, 4) : x->color;
    if (x->what == VARIATIONS) {
        x->shown = transformed(x, x->color, std::max(0L, x->selected), nullptr);
        x->shown.alpha = x->color.alpha;
    }
    // The grid edits the final colour, so a later shift-click stores the transformed form and not
    // the source.
    if (x->what == GRID)
        x->color = x->shown;
    jbox_redraw(&x->box);
}

void swatchbox_colorinfo(t_swatchbox *x, symbol *, long ac, atom *av) { take(x, ac, av); }

/* A colour passed on: strip and variations pass it further, the grid
 * takes it as the colour being edited. */
void swatchbox_chosen(t_swatchbox *x, symbol *, long ac, atom *av)
{
    if (ac < 4)
        return;
    take(x, ac, av);
    atom info[INFO_COUNT];
    info_of(x, info);
    if (x->what == VARIATIONS) {
        outlet_anything(x->out1, VEK_SYM("chosen"), INFO_COUNT, info);
    } else if (x->what == GRID) {
        notify_info(x, "coloredited", info);
    } else {
        outlet_anything(x->out0, VEK_SYM("chosen"), INFO_COUNT, info);
    }
}

void swatchbox_float(t_swatchbox *x, double percent)
{
    if (x->what != GRID)
        return;
    // Both alphas change so that atoms 3 and 7 agree: 50 gives 0.5 and 150 is held at 1. The
    // chosen swatch keeps its stored opacity.
    x->color.alpha = x->shown.alpha = clamp01(percent / 100.0);
    atom info[INFO_COUNT];
    info_of(x, info);
    notify_info(x, "coloredited", info);
    jbox_redraw(&x->box);
}

// An argument that isn't a dictionary object clears the grid. The clone frees the box from
// depending on how long the sender keeps its own dictionary.
void swatchbox_palette(t_swatchbox *x, symbol *, long ac, atom *av)
{
    _dictionary *d = ac > 0 && atom_gettype(av) == ATOM_OBJ ? (_dictionary *)atom_getobj(av) : nullptr;
    if (d && object_classname(d) != VEK_SYM("dictionary"))
        d = nullptr;
    if (x->palette)
        object_free(x->palette);
    x->palette = d ? dictionary_clone(d) : nullptr;
    x->selected = -1;
    load_palette(x, x->palette);
    jbox_redraw(&x->box);
}

/* The colour information of a grid swatch; 0 atoms for an empty one. */
void swatchbox_getcolorinfo(t_swatchbox *x, long index, long *ac, atom *av)
{
    *ac = 0;
    // av must have room for INFO_COUNT atoms. The count is zeroed before these checks, so a
    // refused index or an empty cell leaves a valid answer of 0 atoms.
    if (x->what != GRID || index < 0 || (size_t)index >= x->swatches->size() || !(*x->filled)[(size_t)index])
        return;
    const _jrgba c = (*x->swatches)[(size_t)index];
    info_set(av, c, c, gensym(kTransforms[0]), 0, 0.0);
    *ac = INFO_COUNT;
}

void swatchbox_gettransforms(t_swatchbox *, long *ac, atom *av)
{
    *ac = 0;
    for (const char *t : kTransforms)
        atom_setsym(av + (*ac)++, gensym(t));
}

/* Grid geometry: the cell under a point, or -1. */
long grid_cell(t_swatchbox *x, double w, double h, _pt pt)
{
    if (pt.x < 0 || pt.y < 0 || pt.x >= w || pt.y >= h)
        return -1;
    // Cells are numbered row by row. In a 200 x 60 box with 10 columns and 3 rows, the point 45,
    // 25 is in column 2 and row 1, so the answer is 12. The min catches a quotient that rounds up
    // to the column count just inside the right edge.
    const long c = std::min(x->columns - 1, (long)(pt.x / (w / (double)x->columns)));
    const long r = std::min(x->rows - 1, (long)(pt.y / (h / (double)x->rows)));
    return r * x->columns + c;
}

/* The colour a field or strip offers at a point. */
_jrgba colour_at(t_swatchbox *x, double w, double h, _pt pt)
{
    // Clamping lets a drag that leaves the box keep choosing the colour at the nearest edge.
    const double u = clamp01(pt.x / w), v = clamp01(pt.y / h);
    if (x->what == FIELD) {
        // Saturation is 1 at the top and 0 at the bottom; swatchbox_paint has to use the same
        // mapping for the picked colour to match the one seen.
        _jrgba c = hsv(u, 1 - v, x->brightness);
        c.alpha = x->color.alpha;
        return c;
    }
    _jrgba base = x->color;
    // The strip is two ramps that meet at the plain colour in the middle: u 0.25 is halfway up
    // from black, u 0.75 halfway on to white.
    _jrgba c = u < 0.5 ? mix({0, 0, 0, base.alpha}, base, u * 2) : mix(base, {1, 1, 1, base.alpha}, (u - 0.5) * 2);
    c.alpha = base.alpha;
    return c;
}

void swatchbox_paint(t_swatchbox *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    double w, h;
    if (!g || !box_size(&x->box, view, &w, &h))
        return;
    const _jrgba edge = {0.72, 0.72, 0.72, 1}, mark = {1, 1, 1, 1};
    switch (x->what) {
    case FIELD: {
        // Tiles are about 3 by 4 units, with at least one each way for a tiny box. Each is drawn
        // half a unit larger so that no seams show between neighbours.
        const int cols = std::max(1, (int)w / 3), rows = std::max(1, (int)h / 4);
        for (int i = 0; i < cols; i++)
            for (int j = 0; j < rows; j++)
                fill(g, w * i / cols, h * j / rows, w / cols + 0.5, h / rows + 0.5,
                     hsv((i + 0.5) / cols, 1 - (j + 0.5) / rows, x->brightness));
        break;
    }
    case STRIP: {
        const int cols = std::max(1, (int)w / 2);
        for (int i = 0; i < cols; i++) {
            // Using colour_at keeps the picture and the pick in step. Opacity is then forced to 1
            // so that a transparent colour can still be seen.
            _jrgba c = colour_at(x, w, h, {w * (i + 0.5) / cols, 0});
            c.alpha = 1;
            fill(g, w * i / cols, 0, w / cols + 0.5, h, c);
        }
        frame(g, 0, 0, w, h, edge, x->linewidth);
        break;
    }
    case VARIATIONS: {
        const double cw = w / (double)x->count;
        for (long i = 0; i < x->count; i++) {
            _jrgba c = transformed(x, x->color, i, nullptr);
            c.alpha = 1;
            fill(g, cw * (double)i + 1, 1, cw - 2, h - 2, c);
            if (i == x->selected)
                frame(g, cw * (double)i + 1, 1, cw - 2, h - 2, mark, 2);
        }
        break;
    }
    case GRID: {
        const double cw = w / (double)x->columns, ch = h / (double)x->rows;
        for (long i = 0; i < (long)x->swatches->size(); i++) {
            const double sx = cw * (double)(i % x->columns) + 1, sy = ch * (double)(i / x->columns) + 1;
            if ((*x->filled)[(size_t)i]) {
                _jrgba c = (*x->swatches)[(size_t)i];
                c.alpha = 1;
                fill(g, sx, sy, cw - 2, ch - 2, c);
            } else {
                frame(g, sx + 0.5, sy + 0.5, cw - 3, ch - 3, edge, 1);
            }
            if (i == x->selected)
                frame(g, sx, sy, cw - 2, ch - 2, mark, 2);
        }
        break;
    }
    }
}

void swatchbox_mousedown(t_swatchbox *x, object *view, _pt pt, long modifiers)
{
    double w, h;
    if (!box_size(&x->box, view, &w, &h))
        return;
    object_notify(x, VEK_SYM("drag_start"), nullptr);
    atom info[INFO_COUNT];
    if (x->what == GRID) {
        const long i = grid_cell(x, w, h, pt);
        if (i < 0)
            return;
        // Storing works on an empty cell too and leaves the selection as it was. The swatch is
        // written before the notice, so a listener that asks for getcolorinfo gets the new colour;
        // the index itself travels in the pointer argument.
        if (modifiers & VEK_MOD_SHIFT) {
            (*x->swatches)[(size_t)i] = x->color;
            (*x->filled)[(size_t)i] = 1;
            jbox_redraw(&x->box);
            object_notify(x, VEK_SYM("colorstored"), (void *)(intptr_t)i);
            return;
        }
        if (!(*x->filled)[(size_t)i])
            return;
        x->selected = i;
        x->color = x->shown = (*x->swatches)[(size_t)i];
        // Packed before anything is sent, so the outlet and the notice carry the same atoms even
        // if a receiver changes this box in between.
        info_set(info, x->color, x->color, gensym(kTransforms[0]), 0, 0.0);
        outlet_int(x->out1, (t_atom_long)std::lround(x->color.alpha * 100));
        outlet_anything(x->out0, VEK_SYM("colorinfo"), INFO_COUNT, info);
        notify_info(x, "colorchosen", info);
        jbox_redraw(&x->box);
        return;
    }
    if (x->what == VARIATIONS) {
        // With 5 steps over a width of 100, x 45 falls in step 2. The clamp covers points on or
        // past the edges.
        x->selected = std::clamp((long)(pt.x / (w / (double)x->count)), 0L, x->count - 1);
        x->shown = transformed(x, x->color, x->selected, nullptr);
        x->shown.alpha = x->color.alpha;
        info_of(x, info);
        outlet_anything(x->out1, VEK_SYM("chosen"), INFO_COUNT, info);
        notify_info(x, "coloredited", info);
        jbox_redraw(&x->box);
        return;
    }
    // The pick is sent without being stored, so the strip's own ramp stays still under the pointer
    // unless a new colour is sent in.
    const _jrgba c = colour_at(x, w, h, pt);
    info_set(info, c, c, gensym(kTransforms[0]), 0, 0.0);
    outlet_anything(x->out0, VEK_SYM("chosen"), INFO_COUNT, info);
}

void swatchbox_mousedrag(t_swatchbox *x, object *view, _pt pt, long modifiers)
{
    if (x->what == FIELD || x->what == STRIP)
        swatchbox_mousedown(x, view, pt, modifiers);
}

void swatchbox_mouseup(t_swatchbox *x, object *, _pt, long) { object_notify(x, VEK_SYM("drag_end"), nullptr); }

vekclass *swatch_class(kind what, const char *name, method newfn)
{
    vekclass *c = class_new(name, newfn, (method)swatchbox_free, sizeof(t_swatchbox), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // The attribute refers to the field by its byte offset, so the type named must match the
    // member: "long" for long, "float64" for double.
    auto num = [c](const char *n, const char *type, size_t offset) {
        class_addattr(c, attr_offset_new(n, gensym(type), 0, nullptr, nullptr, (long)offset));
    };
    switch (what) {
    case FIELD: num("brightness", "float64", offsetof(t_swatchbox, brightness)); break;
    case STRIP: num("linewidth", "float64", offsetof(t_swatchbox, linewidth)); break;
    case VARIATIONS:
        num("count", "long", offsetof(t_swatchbox, count));
        num("max", "float64", offsetof(t_swatchbox, max));
        num("min", "float64", offsetof(t_swatchbox, min));
        num("transform", "symbol", offsetof(t_swatchbox, transform));
        class_addmethod(c, (method)swatchbox_gettransforms, "gettransforms", ATOM_CANT, 0L);
        break;
    case GRID:
        num("rows", "long", offsetof(t_swatchbox, rows));
        num("columns", "long", offsetof(t_swatchbox, columns));
        class_addmethod(c, (method)swatchbox_palette, "palette", ATOM_GIMME, 0L);
        class_addmethod(c, (method)swatchbox_getcolorinfo, "getcolorinfo", ATOM_CANT, 0L);
        class_addmethod(c, (method)swatchbox_float, "float", ATOM_FLOAT, 0L);
        break;
    }
    class_addmethod(c, (method)swatchbox_colorinfo, "colorinfo", ATOM_GIMME, 0L);
    class_addmethod(c, (method)swatchbox_chosen, "chosen", ATOM_GIMME, 0L);
    class_addmethod(c, (method)swatchbox_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)swatchbox_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)swatchbox_mousedrag, "mousedrag", ATOM_CANT, 0L);
    class_addmethod(c, (method)swatchbox_mouseup, "mouseup", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    return c;
}

/* ---- slider ---- */

struct t_slider {
    _jbox box;
    outlet *out;
    // thickness is a percentage that scales the track's height; knobshape 3 draws a round knob,
    // other values a rectangle.
    long size, thickness, knobshape;
    long value;
    _jrgba bgcolor, knobcolor;
};

vekclass *s_slider;

void *slider_new(symbol *, long argc, atom *argv)
{
    auto *x = new_box<t_slider>(
        s_slider, argc, argv, BOXFLAG_DRAWFIRSTIN | BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH,
        [](t_slider *x) {
            x->size = 128, x->thickness = 50, x->knobshape = 0, x->value = 0;
            x->bgcolor = {0.2, 0.2, 0.2, 1};
            x->knobcolor = {0.6, 0.6, 0.6, 1};
        },
        [](t_slider *x) { x->out = outlet_new(x, nullptr); });
    // clamp_value uses size - 1 as its upper bound, and std::clamp requires that this isn't below
    // 0.
    if (x)
        x->size = std::max(1L, x->size);
    return x;
}

void slider_free(t_slider *x) { jbox_free(&x->box); }

// Rounds, then limits: with size 128, 63.5 becomes 64 and 200 becomes 127. NaN and infinity give
// 0.
long clamp_value(t_slider *x, double v)
{
    return std::isfinite(v) ? std::clamp((long)std::lround(v), 0L, x->size - 1) : 0;
}

// Changes the value silently. "set" uses it directly, while "int", "float" and drags go through
// slider_int, which also sends the limited value out.
void slider_set(t_slider *x, double v)
{
    x->value = clamp_value(x, v);
    jbox_redraw(&x->box);
}

void slider_int(t_slider *x, t_atom_long v)
{
    slider_set(x, (double)v);
    outlet_int(x->out, x->value);
}

void slider_float(t_slider *x, double v) { slider_int(x, (t_atom_long)std::lround(std::isfinite(v) ? v : 0)); }
void slider_setmsg(t_slider *x, symbol *, long ac, atom *av)
{
    if (ac > 0)
        slider_set(x, atom_getfloat(av));
}
void slider_getvalue(t_slider *x, long *v) { *v = x->value; }

void slider_paint(t_slider *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    double w, h;
    if (!g || !box_size(&x->box, view, &w, &h))
        return;
    fill(g, 0, 0, w, h, x->bgcolor);
    const _jrgba track = {0.55, 0.55, 0.55, 1};
    // Height 20 and thickness 50 make a track of 20 * 50 / 100 * 0.3 = 3 units; the max keeps it
    // at least 1 unit high.
    const double th = std::max(1.0, h * (double)x->thickness / 100.0 * 0.3);
    fill(g, 0, (h - th) / 2, w, th, track);
    const double pos = x->size > 1 ? (double)x->value / (double)(x->size - 1) : 0;
    const double k = std::min(h, 10.0);
    jgraphics_set_source_jrgba(g, &x->knobcolor);
    if (x->knobshape == 3)
        jgraphics_ellipse(g, pos * (w - k), (h - k) / 2, k, k);
    else
        jgraphics_rectangle(g, pos * (w - k), 0, k, h);
    jgraphics_fill(g);
}

// Turns slider_paint's knob position back into a value, measuring from the knob's centre. For a
// box 266 x 20 with size 128, k is 10 and x 133 gives 128 / 256 * 127 = 63.5, so 64.
void slider_track(t_slider *x, object *view, _pt pt)
{
    double w, h;
    if (!box_size(&x->box, view, &w, &h))
        return;
    const double k = std::min(h, 10.0);
    const long v = clamp_value(x, (pt.x - k / 2) / std::max(1.0, w - k) * (double)(x->size - 1));
    if (v == x->value)
        return;
    // The value is stored and sent before "modified", so a listener calling getvalue reads the new
    // one.
    slider_int(x, v);
    object_notify(x, VEK_SYM("modified"), nullptr);
}

void slider_mousedown(t_slider *x, object *view, _pt pt, long)
{
    object_notify(x, VEK_SYM("slider_mousedown"), nullptr);
    slider_track(x, view, pt);
}
void slider_mousedrag(t_slider *x, object *view, _pt pt, long) { slider_track(x, view, pt); }
void slider_mouseup(t_slider *x, object *, _pt, long) { object_notify(x, VEK_SYM("slider_mouseup"), nullptr); }

void slider_class()
{
    vekclass *c = class_new("slider", (method)slider_new, (method)slider_free, sizeof(t_slider), nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    for (auto [n, off] : {std::pair<const char *, size_t>{"size", offsetof(t_slider, size)},
                          {"thickness", offsetof(t_slider, thickness)},
                          {"knobshape", offsetof(t_slider, knobshape)}})
        class_addattr(c, attr_offset_new(n, VEK_SYM("long"), 0, nullptr, nullptr, (long)off));
    // Each colour is exposed as four float64 values at one offset, which relies on _jrgba holding
    // its channels as consecutive doubles.
    for (auto [n, off] : {std::pair<const char *, size_t>{"bgcolor", offsetof(t_slider, bgcolor)},
                          {"knobcolor", offsetof(t_slider, knobcolor)}}) {
        class_addattr(c, attr_offset_array_new(n, VEK_SYM("float64"), 4, 0, nullptr, (method)jgraphics_attr_setrgba, -1,
                                               (long)off));
        class_attr_addattr_parse(c, n, "style", VEK_SYM("symbol"), 0, "rgba");
    }
    class_addmethod(c, (method)slider_int, "int", ATOM_LONG, 0L);
    class_addmethod(c, (method)slider_float, "float", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)slider_setmsg, "set", ATOM_GIMME, 0L);
    class_addmethod(c, (method)slider_getvalue, "getvalue", ATOM_CANT, 0L);
    class_addmethod(c, (method)slider_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)slider_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)slider_mousedrag, "mousedrag", ATOM_CANT, 0L);
    class_addmethod(c, (method)slider_mouseup, "mouseup", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_slider = c;
}

/* ---- clickscreen ---- */

struct t_clickscreen {
    _jbox box;
    object *listener;
};

vekclass *s_clickscreen;

void *clickscreen_new(symbol *, long argc, atom *argv)
{
    return new_box<t_clickscreen>(
        s_clickscreen, argc, argv, BOXFLAG_NOBORDER | BOXFLAG_GROWBOTH, [](t_clickscreen *x) { x->listener = nullptr; },
        [](t_clickscreen *) {});
}

void clickscreen_free(t_clickscreen *x) { jbox_free(&x->box); }

// The listener may have gone or may not know the message, so both are checked first. Its method
// receives this box, the view, the modifiers, x and y in that order, with the coordinates cut to
// whole numbers: 12.9 arrives as 12.
void tell(t_clickscreen *x, const char *msg, object *view, _pt pt, long modifiers)
{
    if (x->listener && object_valid(x->listener) && zgetfn(x->listener, gensym(msg)))
        object_method(x->listener, gensym(msg), x, view, (void *)(intptr_t)modifiers, (void *)(intptr_t)pt.x,
                      (void *)(intptr_t)pt.y);
}

void clickscreen_mousedown(t_clickscreen *x, object *view, _pt pt, long m) { tell(x, "clickscreen_mousedown", view, pt, m); }
void clickscreen_mouseup(t_clickscreen *x, object *view, _pt pt, long m) { tell(x, "clickscreen_mouseup", view, pt, m); }
void clickscreen_paint(t_clickscreen *, object *) {}

void clickscreen_class()
{
    vekclass *c = class_new("clickscreen", (method)clickscreen_new, (method)clickscreen_free, sizeof(t_clickscreen),
                            nullptr, ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    class_addattr(c, attr_offset_new("listener", VEK_SYM("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_clickscreen, listener)));
    class_addmethod(c, (method)clickscreen_paint, "paint", ATOM_CANT, 0L);
    class_addmethod(c, (method)clickscreen_mousedown, "mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)clickscreen_mouseup, "mouseup", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_clickscreen = c;
}

} // namespace

namespace colorpopup {

void boxes_initclasses()
{
    if (s_slider)
        return;
    s_classes[FIELD] = swatch_class(FIELD, "sw2", (method)sw2_new);
    s_classes[STRIP] = swatch_class(STRIP, "sw3", (method)sw3_new);
    s_classes[VARIATIONS] = swatch_class(VARIATIONS, "sw4", (method)sw4_new);
    s_classes[GRID] = swatch_class(GRID, "sw5", (method)sw5_new);
    slider_class();
    clickscreen_class();
}

} // namespace colorpopup
