/* The pen-state drawing model over a drawing context. The pen hangs below
 * and to the right of the coordinate line by half its width; while a
 * polygon or region is recording, pen moves and lines build the context's
 * path instead of drawing. The box colour table belongs to the patcher
 * layer above this one, so it is looked up by name in the running program. */
#include "graphics/qd.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "patcher/jrgba.h"
#include <cmath>
#include <cstring>
#include <mutex>

// Keeps a pen position, pen size and two colours in an object, and turns pen-style calls into
// paths, fills and strokes on the context it points to. Lines are drawn at once, unless a
// recording is open; then they extend the context's path until the matching close call copies it
// out. Painting or framing a recorded shape loads it back into the context. Integer rectangles are
// converted to floating-point ones before drawing. The foreground colour is passed to the context
// when it is set, and the background waits until something is erased.
static const double kPi = 3.14159265358979323846;
static vekclass *s_qd_class;

void qd_initclass(void)
{
    static std::once_flag once;
    // The class is created once even if several threads arrive together; the others wait until the
    // static pointer has been set.
    std::call_once(once, [] {
        vekclass *c = class_new("qd", (method)qd_new, nullptr, sizeof(t_qd), nullptr, ATOM_CANT, 0L);
        class_register(VEK_SYM("nobox"), c);
        s_qd_class = c;
    });
}

// Shared by creation and re-initialization. It doesn't touch state2, which qd_new clears itself,
// so qd_initialize leaves that part as it was.
static void qd_defaults(t_qd *x, t_jgraphics *g)
{
    x->penh = x->penv = 0;
    x->g = g;
    x->fore = x->back = {0, 0, 0, 1};
    x->penwidth = x->penheight = 1;
    x->recording = QD_RECORD_NONE;
    std::memset(x->state1, 0, sizeof x->state1);
    x->polyword = 0;
    std::memset(x->state3, 0, sizeof x->state3);
}

t_qd *qd_new(t_jgraphics *g)
{
    qd_initclass();
    t_qd *x = (t_qd *)object_alloc(s_qd_class);
    if (!x)
        return nullptr;
    std::memset(x->state2, 0, sizeof x->state2);
    qd_defaults(x, g);
    return x;
}

void qd_initialize(t_qd *x, t_jgraphics *g) { qd_defaults(x, g); }

// Copies the state from behind the object header, which belongs to the destination's own
// allocation and mustn't be overwritten. This relies on the header being the first member. The
// destination also keeps its context and polyword, while pen, colours and the recording flag come
// from the source.
void qd_copystate(t_qd *dst, const t_qd *src)
{
    t_jgraphics *g = dst->g;
    int64_t polyword = dst->polyword;
    std::memcpy((char *)dst + sizeof(object), (const char *)src + sizeof(object), sizeof(t_qd) - sizeof(object));
    dst->g = g;
    dst->polyword = polyword;
}

void qd_PenNormal(t_qd *x) { x->penwidth = x->penheight = 1; }

// Both sizes are stored, but the strokes and insets below take their width from penwidth in both
// directions.
void qd_PenSize(t_qd *x, double width, double height)
{
    x->penwidth = width;
    x->penheight = height;
}

void qd_GetPenLoc(t_qd *x, double *h, double *v)
{
    *h = x->penh;
    *v = x->penv;
}

void qd_MoveTo(t_qd *x, double h, double v)
{
    x->penh = h;
    x->penv = v;
    if (x->recording)
        jgraphics_move_to(x->g, h, v);
}

void qd_Move(t_qd *x, double dh, double dv) { qd_MoveTo(x, x->penh + dh, x->penv + dv); }

// Neither reads nor moves the pen position. While recording, the raw coordinates go into the path
// without the half-pen shift.
void qd_LineSegment(t_qd *x, double x1, double y1, double x2, double y2)
{
    if (x->recording) {
        jgraphics_move_to(x->g, x1, y1);
        jgraphics_line_to(x->g, x2, y2);
        return;
    }
    // With a pen of 1, a line from (10, 5) to (20, 5) is stroked along y = 5.5 from 10.5 to 20.5.
    // It covers the row from 5 to 6, and the square caps stretch it from 10 to 21, so both end
    // pixels are painted.
    const double half = x->penwidth / 2;
    // Clears the path first, or the stroke would draw whatever was left in it as well.
    jgraphics_new_path(x->g);
    jgraphics_move_to(x->g, x1 + half, y1 + half);
    jgraphics_line_to(x->g, x2 + half, y2 + half);
    jgraphics_set_line_width(x->g, x->penwidth);
    // Square caps fill the end pixels of horizontal and vertical lines. On a slanted line they
    // would stick out as turned corners, so it gets round ones.
    jgraphics_set_line_cap(x->g, (y1 == y2 || x1 == x2) ? JGRAPHICS_LINE_CAP_SQUARE : JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(x->g);
}

void qd_LineTo(t_qd *x, double h, double v)
{
    // While recording, the line continues the open sub-path. A fresh move for every line would
    // split a polygon into loose segments.
    if (x->recording)
        jgraphics_line_to(x->g, h, v);
    else
        qd_LineSegment(x, x->penh, x->penv, h, v);
    // Updated last, because the segment above starts from the old position.
    x->penh = h;
    x->penv = v;
}

void qd_Line(t_qd *x, double dh, double dv) { qd_LineTo(x, x->penh + dh, x->penv + dv); }

void qd_RGBColorToJRGBA(const RGBColor *in, _jrgba *out)
{
    *out = {in->red / 65535.0, in->green / 65535.0, in->blue / 65535.0, 1.0};
}

void qd_JRGBAToRGBColor(const _jrgba *in, RGBColor *out)
{
    // Adding 0.5 rounds to nearest: 0.5 becomes 32768, and 1.0 gives 65535.5, which is cut to
    // 65535. Components have to lie between 0 and 1 to fit. Alpha is dropped.
    out->red = (unsigned short)(in->red * 65535 + 0.5);
    out->green = (unsigned short)(in->green * 65535 + 0.5);
    out->blue = (unsigned short)(in->blue * 65535 + 0.5);
}

void qd_SetForeJColor(t_qd *x, const _jrgba *c)
{
    x->fore = *c;
    jgraphics_set_source_jrgba(x->g, &x->fore);
}

void qd_RGBForeColor(t_qd *x, const RGBColor *c)
{
    _jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    qd_SetForeJColor(x, &j);
}

// Just stored; the context's source stays on the foreground.
void qd_SetBackJColor(t_qd *x, const _jrgba *c) { x->back = *c; }

void qd_RGBBackColor(t_qd *x, const RGBColor *c) { qd_RGBColorToJRGBA(c, &x->back); }
void qd_GetForeJColor(t_qd *x, _jrgba *c) { *c = x->fore; }
void qd_GetBackJColor(t_qd *x, _jrgba *c) { *c = x->back; }
void qd_GetForeColor(t_qd *x, RGBColor *c) { qd_JRGBAToRGBColor(&x->fore, c); }
void qd_GetBackColor(t_qd *x, RGBColor *c) { qd_JRGBAToRGBColor(&x->back, c); }

void qd_BoxcolorIndexForeColor(t_qd *x, long index)
{
    // Starts as opaque black, which remains if the lookup doesn't write a colour.
    _jrgba c = {0, 0, 0, 1};
    set_jrgba_from_boxcolor_index(index, &c);
    qd_SetForeJColor(x, &c);
}

void qd_Black(t_qd *x)
{
    const _jrgba black = {0, 0, 0, 1};
    qd_SetForeJColor(x, &black);
}

void qd_White(t_qd *x)
{
    const _jrgba white = {1, 1, 1, 1};
    qd_SetForeJColor(x, &white);
}

void qd_SetCPixel(t_jsurface *s, long h, long v, const RGBColor *c)
{
    _jrgba j;
    qd_RGBColorToJRGBA(c, &j);
    jgraphics_image_surface_set_pixel(s, h, v, j);
}

void qd_GetCPixel(t_jsurface *s, RGBColor *c, double h, double v)
{
    _jrgba j;
    jgraphics_image_surface_get_pixel(s, (long)h, (long)v, &j);
    qd_JRGBAToRGBColor(&j, c);
}

// The structure's order is top, left, bottom, right, unlike the order of the parameters.
void qd_SetRect(Rect *r, short left, short top, short right, short bottom) { *r = {top, left, bottom, right}; }

void qd_InsetRect(Rect *r, short dh, short dv)
{
    r->left += dh;
    r->top += dv;
    r->right -= dh;
    r->bottom -= dv;
}

void qd_OffsetRect(Rect *r, short dh, short dv)
{
    r->left += dh;
    r->right += dh;
    r->top += dv;
    r->bottom += dv;
}

// The size shrinks by twice the inset because the origin moves as well: x = 10 and width = 20
// inset by 2 become 12 and 16. Negative values enlarge the rectangle.
void qd_InsetTRect(_rect *r, double dh, double dv)
{
    r->x += dh;
    r->y += dv;
    r->width -= 2 * dh;
    r->height -= 2 * dv;
}

void qd_OffsetTRect(_rect *r, double dh, double dv)
{
    r->x += dh;
    r->y += dv;
}

long qd_EqualTRect(const _rect *a, const _rect *b)
{
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

// All four edges count as inside, so a point on the border between two adjoining rectangles is in
// both.
long qd_TPtInTRect(const _rect *r, double h, double v)
{
    return r->x <= h && h <= r->x + r->width && r->y <= v && v <= r->y + r->height;
}

void qd_TRectToRect(const _rect *tr, Rect *r)
{
    r->left = (short)tr->x;
    r->top = (short)tr->y;
    r->bottom = (short)(tr->y + tr->height);
    r->right = (short)(tr->x + tr->width);
}

void qd_RectToTRect(const Rect *r, _rect *tr) { *tr = {(double)r->left, (double)r->top, (double)(r->right - r->left), (double)(r->bottom - r->top)}; }

void qd_TRectToRectZero(const _rect *tr, Rect *r) { *r = {0, 0, (short)tr->height, (short)tr->width}; }

static _rect trect_of(const Rect *r)
{
    _rect t;
    qd_RectToTRect(r, &t);
    return t;
}

// A stroke reaches half its width to either side of the path, so the inset keeps it within the
// rectangle. With a pen of 2, a box from 0 to 10 is stroked along 1 to 9 and covers 0 to 10.
static _rect inset_by_half_pen(t_qd *x, const Rect *r)
{
    _rect t = trect_of(r);
    qd_InsetTRect(&t, x->penwidth / 2, x->penwidth / 2);
    return t;
}

void qd_PaintTRect(t_qd *x, const _rect *r) { jgraphics_rectangle_fill_fast(x->g, r->x, r->y, r->width, r->height); }

void qd_PaintRect(t_qd *x, const Rect *r)
{
    _rect t = trect_of(r);
    qd_PaintTRect(x, &t);
}

void qd_EraseRect(t_qd *x, const Rect *r)
{
    jgraphics_set_source_jrgba(x->g, &x->back);
    qd_PaintRect(x, r);
    // Puts the foreground back, as later drawing expects the context's source to match x->fore. A
    // source set directly on the context is replaced by this.
    jgraphics_set_source_jrgba(x->g, &x->fore);
}

void qd_FrameRect(t_qd *x, const Rect *r)
{
    _rect t = trect_of(r);
    jgraphics_rectangle_draw_fast(x->g, t.x, t.y, t.width, t.height, x->penwidth);
}

void qd_PaintOval(t_qd *x, const Rect *r)
{
    _rect t = trect_of(r);
    jgraphics_ellipse(x->g, t.x, t.y, t.width, t.height);
    jgraphics_fill(x->g);
}

static void stroke_with_pen(t_qd *x)
{
    jgraphics_set_line_width(x->g, x->penwidth);
    jgraphics_stroke(x->g);
}

void qd_FrameOval(t_qd *x, const Rect *r)
{
    _rect t = inset_by_half_pen(x, r);
    jgraphics_ellipse(x->g, t.x, t.y, t.width, t.height);
    stroke_with_pen(x);
}

/* Degrees from 12 o'clock, clockwise, to the context's radians. */
static void arc_angles(short start, short arc, double *from, double *to)
{
    *from = start * kPi / 180 + 3 * kPi / 2;
    *to = *from + arc * kPi / 180;
}

void qd_PaintArc(t_qd *x, const Rect *r, short startangle, short arcangle)
{
    _rect t = trect_of(r);
    const double cx = t.x + t.width / 2, cy = t.y + t.height / 2;
    double from, to;
    // A start of 0 gives 270 degrees, which is the top when angles grow from +x towards +y. An arc
    // of 90 then ends at 360 degrees, the right side.
    arc_angles(startangle, arcangle, &from, &to);
    jgraphics_ovalarc(x->g, cx, cy, t.width / 2, t.height / 2, from, to);
    // The line to the centre and the close turn the bare arc into a wedge; filling the arc alone
    // would cut straight across its ends.
    jgraphics_line_to(x->g, cx, cy);
    jgraphics_close_path(x->g);
    jgraphics_fill(x->g);
}

void qd_FrameArc(t_qd *x, const Rect *r, short startangle, short arcangle)
{
    _rect t = trect_of(r);
    double from, to;
    arc_angles(startangle, arcangle, &from, &to);
    const double half = x->penwidth / 2;
    // The radii are reduced by half the pen so that the stroke stays inside the rectangle.
    jgraphics_ovalarc(x->g, t.x + t.width / 2, t.y + t.height / 2, t.width / 2 - half, t.height / 2 - half, from, to);
    stroke_with_pen(x);
}

void qd_PaintRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight)
{
    _rect t = inset_by_half_pen(x, r);
    jgraphics_rectangle_rounded(x->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    // Filling with preserve keeps the path for the stroke that follows, which covers the border
    // left by the inset.
    jgraphics_fill_preserve(x->g);
    jgraphics_stroke(x->g);
}

void qd_FrameRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight)
{
    _rect t = inset_by_half_pen(x, r);
    jgraphics_rectangle_rounded(x->g, t.x, t.y, t.width, t.height, ovalwidth, ovalheight);
    stroke_with_pen(x);
}

// An open recording wins: a second open call is ignored, whichever kind it asks for, and the path
// so far is kept.
static void open_recording(t_qd *x, short kind)
{
    if (x->recording)
        return;
    x->recording = kind;
    jgraphics_new_path(x->g);
}

static t_jpath *close_recording(t_qd *x, short kind)
{
    // A close of the wrong kind, or with nothing open, returns null and leaves the recording
    // running.
    if (x->recording != kind)
        return nullptr;
    jgraphics_close_path(x->g);
    // The caller owns the copy and gives it back through qd_KillPoly or qd_DisposeRgn.
    t_jpath *path = jgraphics_copy_path(x->g);
    x->recording = QD_RECORD_NONE;
    return path;
}

/* Replaces the context's path by a recorded one. */
static void load_recording(t_qd *x, t_jpath *path)
{
    // Cleared first so the recorded shape is drawn alone. Appending copies the points, so the same
    // recording can be drawn many times.
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, path);
}

void qd_OpenPoly(t_qd *x) { open_recording(x, QD_RECORD_POLY); }

t_jpath *qd_ClosePoly(t_qd *x)
{
    t_jpath *p = close_recording(x, QD_RECORD_POLY);
    // Reset just when a polygon was really closed; a refused close leaves it unchanged.
    if (p)
        x->polyword = 0;
    return p;
}

void qd_PaintPoly(t_qd *x, t_jpath *poly)
{
    load_recording(x, poly);
    jgraphics_fill(x->g);
}

void qd_FramePoly(t_qd *x, t_jpath *poly)
{
    load_recording(x, poly);
    stroke_with_pen(x);
}

void qd_KillPoly(t_qd *, t_jpath *poly) { jgraphics_path_destroy(poly); }
void qd_OpenRgn(t_qd *x) { open_recording(x, QD_RECORD_RGN); }
t_jpath *qd_CloseRgn(t_qd *x) { return close_recording(x, QD_RECORD_RGN); }

void qd_PaintRgn(t_qd *x, t_jpath *rgn)
{
    load_recording(x, rgn);
    jgraphics_fill(x->g);
}

void qd_FrameRgn(t_qd *x, t_jpath *rgn)
{
    load_recording(x, rgn);
    jgraphics_stroke(x->g);
}

void qd_DisposeRgn(t_qd *, t_jpath *rgn) { jgraphics_path_destroy(rgn); }
