/* jgraphics_tester: a box that exercises the drawing API. It paints a
 * background pattern (a solid colour or a gradient built from colour
 * stops), then one of 31 drawing samples, or an image or SVG drawing read
 * from a file, under a transform that messages change. It has no outlets.
 *
 * The paint function only selects what is drawn: selecting another keeps a
 * loaded image or drawing. The box being painted is known to the samples
 * only while its paint function runs (s_current). */
#include "ui/drawtest/jgraphics_tester.h"
#include "environment/filedialogs.h"
#include "graphics/font.h"
#include "graphics/jgraphics.h"
#include "graphics/svg.h"
#include "graphics/textlayout.h"
#include "graphics/viewcontext.h"
#include "kernel/time/defer.h"
#include "kernel/files/locatefile.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "ui/windows/jmouse.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

using paintfn = void (*)(t_jgraphics *g, double w, double h);

// tester_new sets the cursor, the two matrices and the text; the other fields are taken to start
// at zero from object_alloc, so a fresh box has no pattern, file or colour stops and paints
// nothing.
struct t_tester {
    _jbox box;
    // Zero or more is a cursor number for jmouse_setcursor, -2 asks for the hand-drawn disc, and
    // other negative values leave the pointer alone.
    t_atom_long cursor;
    // Null means no drawing, just the background pattern.
    paintfn paint;
    double params[4];
    t_jmatrix matrix;
    // Owned by the box and null when there is no background. A gradient here can be rebuilt at
    // will, since its geometry and stops are kept separately below.
    t_jpattern *pattern;
    t_jmatrix patternmatrix;
    t_jsurface *image;
    t_jsvg *svg;
    // Two circles as x, y, radius, then x, y, radius. A linear gradient uses slots 0, 1, 3 and 4
    // for its end points and keeps the radius slots at zero.
    double geometry[6];
    t_atom_long radial;
    t_atom_long nstops;
    double *stops; /* 5 doubles each: offset, red, green, blue, alpha */
    // When nonzero, the box size goes into the matrix and the paint function is told it has a 1 by
    // 1 area.
    t_atom_long autoscale;
    symbol *text;
};

vekclass *s_class;
t_tester *s_current; /* the box whose paint function runs */
const double kPi = 3.14159265358979323846;

/* ---- the samples ---- */

void unit(t_jgraphics *g, double w, double h)
{
    // Makes the unit square cover the w by h area, so the samples that call this can use
    // coordinates from 0 to 1. The line width is in the same units, 4 hundredths of the area. With
    // autoscale on, w and h are 1 and the scale changes nothing.
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

// The square is centred on the origin, so under an identity transform just its quarter from 0, 0
// to 0.5, 0.5 falls inside the box. Rotate messages then turn it about its own centre.
void rectangle(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

// Draws between the same two angles, 45 and 180 degrees, either way round: the plain arc sweeps
// 135 degrees and the negative one the remaining 225. The red dot and radii drawn over it mark the
// centre and the two ends.
void arc_sample(t_jgraphics *g, double w, double h, bool negative)
{
    const double xc = 0.5, yc = 0.5, r = 0.4, a1 = kPi / 4, a2 = kPi;
    unit(g, w, h);
    (negative ? jgraphics_arc_negative : jgraphics_arc)(g, xc, yc, r, a1, a2);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    // The ends are worked out from the angles to meet the arc: a1 gives about 0.783, 0.783 and a2
    // gives 0.1, 0.5.
    jgraphics_move_to(g, xc + r * std::cos(a1), yc + r * std::sin(a1));
    jgraphics_line_to(g, xc, yc);
    jgraphics_line_to(g, xc + r * std::cos(a2), yc + r * std::sin(a2));
    jgraphics_stroke(g);
}

void snippet_arc(t_jgraphics *g, double w, double h) { arc_sample(g, w, h, false); }
void snippet_arc_negative(t_jgraphics *g, double w, double h) { arc_sample(g, w, h, true); }

// Four curves run from the middle of one side to the middle of the next. Both control points of a
// curve sit on the corner between them, which pulls the outline towards that corner without
// reaching it.
void snippet_curve_rectangle(t_jgraphics *g, double w, double h)
{
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9, mx = 0.5, my = 0.5;
    unit(g, w, h);
    jgraphics_move_to(g, x0, my);
    jgraphics_curve_to(g, x0, y0, x0, y0, mx, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, my);
    jgraphics_curve_to(g, x1, y1, x1, y1, mx, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, my);
    jgraphics_close_path(g);
    jgraphics_set_source_rgba(g, 0.5, 0.5, 1, 1);
    // The path has to survive the fill, because the stroke below outlines the same shape.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void snippet_curve_to(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    // These two lines join the curve's ends to its control points, so their coordinates must stay
    // equal to those in the curve_to call above.
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// Only builds the path, in unit coordinates; the caller sets the scale first and then closes,
// fills or strokes it. The relative line goes from 0.9, 0.9 to 0.5, 0.9, and the curve ends at
// 0.5, 0.5, so the shape is open until closed.
void path_shape(t_jgraphics *g)
{
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
}

// Works on the current path and uses it up: the fill keeps it for the stroke, and the stroke
// clears it.
void fill_and_stroke(t_jgraphics *g)
{
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_stroke(g);
}

void snippet_fill_and_stroke2(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    path_shape(g);
    // The triangle-like shape must be closed before the move_to starts a second subpath, or its
    // outline would stay open. The second one is a diamond through 0.25, 0.1, then 0.45, 0.3, then
    // 0.25, 0.5, then 0.05, 0.3.
    jgraphics_close_path(g);
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_and_stroke(g);
}

void snippet_fill_and_stroke(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    path_shape(g);
    jgraphics_close_path(g);
    fill_and_stroke(g);
}

void snippet_gradient(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    t_jpattern *linear = jgraphics_pattern_create_linear(0, 0, 0, 1);
    // The stops are added in reverse on purpose of no order: the offset decides, so the square
    // runs from white at the top to black at the bottom.
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, linear);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(linear);
    // The small inner circle and the large outer one have different centres, which moves the
    // highlight off the middle and makes the disc look like a ball.
    t_jpattern *radial = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, radial);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(radial);
}

/* The shipped sample image, or null with the message. */
t_jsurface *prototypes_image()
{
    // The caller owns the surface returned and must destroy it. Nothing is cached, so the file is
    // looked up and loaded again on each paint of a sample that uses it.
    char name[VEK_PATH_MAX] = "prototypes1.png";
    short path = 0;
    t_fourcc type = 0;
    t_jsurface *s = nullptr;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        s = jgraphics_image_surface_create_from_file(name, path);
    // This covers both a file that isn't found and one that is found but doesn't load.
    if (!s)
        object_post(nullptr, "can't find prototypes1.png");
    return s;
}

// The calls take effect on points in reverse order: the centre moves to the origin, the scale and
// turn happen there, and it moves back. The point 0.5, 0.5 therefore stays where it is. It expects
// the unit scale to be set already.
void around_centre(t_jgraphics *g, double degrees, double scale)
{
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, degrees * kPi / 180);
    jgraphics_scale(g, scale, scale);
    jgraphics_translate(g, -0.5, -0.5);
}

void snippet_image(t_jgraphics *g, double w, double h)
{
    t_jsurface *image = prototypes_image();
    if (!image)
        return;
    unit(g, w, h);
    const double iw = jgraphics_image_surface_get_width(image), ih = jgraphics_image_surface_get_height(image);
    around_centre(g, 45, 1);
    // Brings the image's pixels down to the unit square: an image 200 wide is scaled by 0.005. It
    // comes after the turn, so that the turn is still about the middle of the square and not in
    // image pixels.
    jgraphics_scale(g, 1 / iw, 1 / ih);
    jgraphics_set_source_surface(g, image, 0, 0);
    jgraphics_paint(g);
    jgraphics_surface_destroy(image);
}

void snippet_imagepattern(t_jgraphics *g, double w, double h)
{
    t_jsurface *image = prototypes_image();
    if (!image)
        return;
    unit(g, w, h);
    const double iw = jgraphics_image_surface_get_width(image), ih = jgraphics_image_surface_get_height(image);
    t_jpattern *p = jgraphics_pattern_create_for_surface(image);
    // Without repeating, one copy of the image would be drawn and the rest of the square left
    // empty.
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    t_jmatrix m;
    // A pattern's matrix goes from drawing coordinates to image pixels, so one unit across covers
    // five image widths and the square shows 5 by 5 copies.
    jgraphics_matrix_init_scale(&m, iw * 5, ih * 5);
    jgraphics_pattern_set_matrix(p, &m);
    // Turned by 45 degrees, a unit square is 1.414 across. Shrinking it by the same factor lets
    // its corners just touch the sides of the box.
    around_centre(g, 45, 1 / std::sqrt(2.0));
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, p);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(image);
}

void snippet_path(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    path_shape(g);
    jgraphics_stroke(g);
}

void snippet_set_line_cap(t_jgraphics *g, double w, double h)
{
    const t_jgraphics_line_cap caps[] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND, JGRAPHICS_LINE_CAP_SQUARE};
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    // The cap applies to a whole stroke, so each line needs a stroke of its own.
    for (int i = 0; i < 3; ++i) {
        jgraphics_set_line_cap(g, caps[i]);
        jgraphics_move_to(g, 0.25 * (i + 1), 0.2);
        jgraphics_line_to(g, 0.25 * (i + 1), 0.8);
        jgraphics_stroke(g);
    }
    // Thin red lines over the same end points show how far the caps reach: butt ends stop level
    // with them, while round and square ones go 0.06 further, half the line width.
    jgraphics_set_line_width(g, 0.01);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 1);
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.25 * (i + 1), 0.2);
        jgraphics_line_to(g, 0.25 * (i + 1), 0.8);
    }
    jgraphics_stroke(g);
}

void snippet_set_line_join(t_jgraphics *g, double w, double h)
{
    const t_jgraphics_line_join joins[] = {JGRAPHICS_LINE_JOIN_MITER, JGRAPHICS_LINE_JOIN_BEVEL,
                                           JGRAPHICS_LINE_JOIN_ROUND};
    const double ys[] = {0.33, 0.63, 0.93};
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.3, ys[i]);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        // The join is read when the path is stroked, so setting it after the corner is built still
        // works. From top to bottom the corners are mitred, bevelled and round.
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_stroke(g);
    }
}

void snippet_dash(t_jgraphics *g, double w, double h)
{
    // Lengths drawn and skipped in turn, in unit coordinates: 0.2 on, 0.05 off, 0.05 on, 0.05 off,
    // repeating every 0.35 along the path. They stretch with the box.
    double dashes[] = {0.2, 0.05, 0.05, 0.05};
    unit(g, w, h);
    jgraphics_set_dash(g, dashes, 4, 0);
    path_shape(g);
    jgraphics_stroke(g);
}

void snippet_long_lines(t_jgraphics *g, double w, double h)
{
    const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    unit(g, w, h);
    for (int i = 0; i < 4; ++i) {
        // The lines run from 50 to 80 times the height of the box beyond its top edge and as far
        // below it, so nearly all of each line has to be clipped away.
        const double reach = 50 + 10 * i;
        jgraphics_move_to(g, 0.1 * (i + 1), -reach);
        jgraphics_line_to(g, 0.1 * (i + 1), reach);
        jgraphics_set_source_rgba(g, colours[i][0], colours[i][1], colours[i][2], 1);
        jgraphics_stroke(g);
    }
}

void snippet_multi_segment_caps(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    for (double y : {0.3, 0.5, 0.7}) {
        jgraphics_move_to(g, 0.2, y);
        jgraphics_line_to(g, 0.8, y);
    }
    // Width and cap come after the path because the stroke reads them. The three lines are
    // separate subpaths of one stroke, and each gets its own pair of caps.
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void snippet_self_intersect(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    // Goes back over the line just drawn before turning down, so the stroke covers part of itself
    // and the result is a thick T.
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.5, 0.7);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_stroke(g);
}

void snippet_clock(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    // This paint is not limited to the unit square, so the white also hides the background pattern
    // wherever the clip allows.
    jgraphics_paint(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_translate(g, 0.5, 0.5);
    // Width and cap are set once and serve both the rim and the hands. From here on the
    // coordinates are relative to the middle of the face.
    jgraphics_set_line_width(g, 0.1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_arc(g, 0, 0, 0.4, 0, 2 * kPi);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 0.6);
    jgraphics_arc(g, 0, 0.4, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.2, 0.2, 1, 0.6);
    jgraphics_move_to(g, 0, 0);
    // The ends of the hands are fixed numbers measured from the centre: the first hand is 0.4
    // long, reaching the rim, and the second 0.2.
    jgraphics_line_to(g, -0.3464, -0.2);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 0.1989, -0.0209);
    jgraphics_stroke(g);
}

void green_square(t_jgraphics *g)
{
    jgraphics_rectangle(g, 0.2, 0.2, 0.6, 0.6);
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_stroke(g);
}

// Also leaves the unit scale in place, which the callers need for green_square.
void red_background(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
}

void snippet_group(t_jgraphics *g, double w, double h)
{
    red_background(g, w, h);
    // The square's fill and outline are drawn opaque into the group and then blended once at half
    // strength. Drawn directly at half alpha, the green would show through the inner half of the
    // blue outline.
    jgraphics_push_group(g);
    green_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

// Aims at the same picture as snippet_group, with an image surface of its own in place of the
// group.
void snippet_offscreen(t_jgraphics *g, double w, double h)
{
    red_background(g, w, h);
    // The surface takes whole pixels, so fractions of w and h are dropped.
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)w, (long)h);
    if (!s)
        return;
    t_jgraphics *off = jgraphics_create(s);
    unit(off, w, h);
    green_square(off);
    jgraphics_destroy(off);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    t_jmatrix m;
    // Drawing coordinates are units here but the surface is in pixels. Giving the pattern the
    // context's own matrix converts between them: with a plain 200 by 200 scale, 0.5 falls on
    // pixel 100.
    jgraphics_get_matrix(g, &m);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_set_source(g, p);
    jgraphics_paint_with_alpha(g, 0.5);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

// Draws in box units without the unit scale. Two 100 by 100 squares sit in opposite corners, and
// under the even-odd rule their overlap is left empty. A 128 by 128 box gets a hole from 28 to 100
// both ways; with either side at 200 or more the squares don't overlap.
void snippet_doughnut(t_jgraphics *g, double w, double h)
{
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_set_source_rgba(g, 0.2, 0.8, 0, 1);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    jgraphics_fill(g);
}

void fill_path_with_surface(t_jgraphics *g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)w, (long)h);
    if (!s)
        return;
    t_jgraphics *hatch = jgraphics_create(s);
    jgraphics_set_line_width(hatch, 5);
    // Each line slants h to the left on its way down, so starts must go on past w, up to w + h, to
    // reach the bottom right corner. A 128 by 128 box gets 21 lines, starting at 0 to 250.
    for (double x = 0; x < w + h; x += 12.5) {
        jgraphics_move_to(hatch, x, 0);
        jgraphics_line_to(hatch, x - h, h);
    }
    jgraphics_stroke(hatch);
    jgraphics_destroy(hatch);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_rectangle_rounded(g, 0, 0, w, h, w, h);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_surface_destroy(s);
}

void antialiased_lines(t_jgraphics *g, double w, double h)
{
    // Vertical lines on a half coordinate fill one column of pixels, while those on a whole
    // coordinate straddle two. With w at 128, the line at 64.5 covers 64 to 65, and the one at 74
    // covers 73.5 to 74.5 and comes out soft.
    const double m = w / 2;
    jgraphics_set_line_width(g, 1);
    jgraphics_move_to(g, m + 0.5, 0);
    jgraphics_line_to(g, m + 0.5, h);
    jgraphics_move_to(g, m + 10, 0);
    jgraphics_line_to(g, m + 10, h);
    jgraphics_move_to(g, m + 10, 0);
    jgraphics_line_to(g, m + 100, h);
    jgraphics_move_to(g, m - 10.5, 0);
    jgraphics_line_to(g, m - 100.5, h);
    jgraphics_stroke(g);
}

// Sets all 65536 pixels one by one on each paint, then stretches the surface over the box, which
// exercises both pixel access and scaled drawing.
void image_surface_draw(t_jgraphics *g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    const _jrgba blue = {0.1, 0.1, 1, 1};
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x)
            jgraphics_image_surface_set_pixel(s, x, y, blue);
    jgraphics_image_surface_draw(g, s, {0, 0, 256, 256}, {0, 0, w, h});
    jgraphics_surface_destroy(s);
}

// The caller destroys the font.
t_jfont *arial(double size, bool bold = false)
{
    return jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                        bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, size);
}

// The text colour belongs to the layout, so the context's current source doesn't matter. Font and
// layout are released separately, so if one could not be made the other is still freed.
void draw_text(t_jgraphics *g, const char *text, double x, double y, double w, double h, long justification)
{
    t_jfont *font = arial(16);
    t_jtextlayout *layout = jtextlayout_create();
    if (font && layout) {
        const _jrgba black = {0, 0, 0, 1};
        jtextlayout_set(layout, text, font, x, y, w, h, (t_jgraphics_text_justification)justification,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP);
        jtextlayout_settextcolor(layout, &black);
        jtextlayout_draw(layout, g);
    }
    if (layout)
        jtextlayout_destroy(layout);
    if (font)
        jfont_destroy(font);
}

void textlayout(t_jgraphics *g, double w, double h)
{
    const long justifications[3][3] = {{9, 33, 17}, {12, 36, 20}, {10, 34, 18}}; /* by column, then row */
    // The sample takes no box argument, so the text comes through s_current, which is null outside
    // tester_paint.
    const char *text = s_current ? s_current->text->name : "";
    const double cw = w / 3, ch = h / 3;
    jgraphics_set_line_width(g, 1);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            jgraphics_set_source_rgba(g, 0, 0, 0, 1);
            jgraphics_rectangle(g, col * cw, row * ch, cw, ch);
            jgraphics_stroke(g);
            draw_text(g, text, col * cw, row * ch, cw, ch, justifications[col][row]);
        }
}

// One state for the whole program, shared by all boxes and kept from one paint to the next. The
// counter goes up by one with each paint of the scroll sample.
struct scrollstate {
    t_jsurface *surface = nullptr;
    bool filled = false;
    long counter = 0;
};
scrollstate s_scroll;

void fill_column(t_jsurface *s, long x, long width, double grey)
{
    const long h = jgraphics_image_surface_get_height(s);
    const _jrgba c = {grey, grey, grey, 1};
    for (long y = 0; y < h; ++y)
        for (long i = x; i < x + width; ++i)
            jgraphics_image_surface_set_pixel(s, i, y, c);
}

void scroll(t_jgraphics *g, double w, double h)
{
    // The first box to paint this sample fixes the size of the surface; later paints at another
    // size stretch it. If it can't be made, the next paint tries again.
    if (!s_scroll.surface)
        s_scroll.surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (long)w, (long)h);
    t_jsurface *s = s_scroll.surface;
    if (!s)
        return;
    const long sw = jgraphics_image_surface_get_width(s), sh = jgraphics_image_surface_get_height(s);
    if (!s_scroll.filled) {
        fill_column(s, 0, sw, 0.7);
        s_scroll.filled = true;
    }
    // Moves the picture one pixel to the right, then the freed left column gets a lighter grey and
    // one dark pixel. The two steps must stay in this order, or the new column would be moved as
    // well.
    jgraphics_image_surface_scroll(s, 0, 0, sw, sh, 1, 0, nullptr);
    fill_column(s, 0, 1, 0.9);
    // The guard keeps the modulo from dividing by zero. The dark pixel is one row lower on each
    // paint and wraps: with 100 rows, counts 99 and 100 give rows 99 and 0, so the trail is a
    // slanted line.
    if (sh > 0)
        jgraphics_image_surface_set_pixel(s, 0, s_scroll.counter++ % sh, {0.3, 0.3, 0.3, 1});
    jgraphics_image_surface_draw(g, s, {0, 0, (double)sw, (double)sh}, {0, 0, w, h});
}

void showtext(t_jgraphics *g, double, double)
{
    jgraphics_set_source_rgba(g, 0.7, 0.7, 0.7, 1);
    jgraphics_select_font_face(g, "Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
    jgraphics_set_font_size(g, 8);
    jgraphics_move_to(g, 5, 13);
    jgraphics_show_text(g, "f");
}

void strokeroundedrect(t_jgraphics *g, double w, double h)
{
    // The stroke reaches 25 to either side of its path, so its outer edge lies 25 inside the box.
    // In a box 128 wide the path is 28 wide, and the two sides meet in the middle and leave no
    // gap.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 50);
    jgraphics_stroke(g);
}

// Draws the same text in the same rectangle twice, the second time with the context moved down by
// half the height, so both halves should look alike.
void textlayouttransformed(t_jgraphics *g, double w, double h)
{
    draw_text(g, "herding cats", 0, 0, w, h / 2, 36);
    jgraphics_translate(g, 0, h / 2);
    draw_text(g, "herding cats", 0, 0, w, h / 2, 36);
}

// Both shapes get the same rectangle, with the green one on top. Red left showing at the edge
// marks where the two outlines differ.
void ellipsevsoval(t_jgraphics *g, double w, double h)
{
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_oval(g, 0, 0, w, h);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 1, 0, 1);
    jgraphics_ellipse(g, 0, 0, w, h);
    jgraphics_fill(g);
}

// Unlike snippet_gradient, the end points are in box units, so the height itself goes into the
// pattern.
void gradientmath(t_jgraphics *g, double w, double h)
{
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_set_source(g, p);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
}

// The position in this table is the number the "int" message takes, so reordering it changes what
// existing messages draw. Entry 0 is also what "paintmeth rectangle" selects, and tester_int holds
// the last index as a literal 30 that must follow the table's length.
const paintfn kSamples[31] = {rectangle,
                              snippet_arc,
                              snippet_arc_negative,
                              snippet_curve_rectangle,
                              snippet_curve_to,
                              snippet_fill_and_stroke2,
                              snippet_fill_and_stroke,
                              snippet_gradient,
                              snippet_image,
                              snippet_imagepattern,
                              snippet_path,
                              snippet_set_line_cap,
                              snippet_set_line_join,
                              snippet_dash,
                              snippet_long_lines,
                              snippet_multi_segment_caps,
                              snippet_self_intersect,
                              snippet_clock,
                              snippet_group,
                              snippet_offscreen,
                              snippet_doughnut,
                              fill_path_with_surface,
                              antialiased_lines,
                              image_surface_draw,
                              textlayout,
                              scroll,
                              showtext,
                              strokeroundedrect,
                              textlayouttransformed,
                              ellipsevsoval,
                              gradientmath};

/* ---- the image and SVG painters ---- */

void paint_image(t_jgraphics *g, double w, double h)
{
    t_jsurface *image = s_current ? s_current->image : nullptr;
    if (!image)
        return;
    unit(g, w, h);
    // Width and height are scaled separately, so the image fills the box whatever its proportions.
    jgraphics_scale(g, 1.0 / jgraphics_image_surface_get_width(image), 1.0 / jgraphics_image_surface_get_height(image));
    jgraphics_set_source_surface(g, image, 0, 0);
    jgraphics_paint(g);
}

void paint_svg(t_jgraphics *g, double w, double h)
{
    t_jsvg *svg = s_current ? s_current->svg : nullptr;
    if (!svg)
        return;
    double sw = 0, sh = 0;
    jsvg_get_size(svg, &sw, &sh);
    // Both sizes are divided by below.
    if (sw <= 0 || sh <= 0)
        return;
    // Together the two scales make a copy h by h, whatever the shape of the drawing.
    jgraphics_scale(g, h, h);
    jgraphics_set_line_width(g, 0.04);
    jgraphics_scale(g, 1 / sw, 1 / sh);
    // Always rounds down after adding one: a 300 by 100 area gives 300 / 105 + 1 = 3.86, so 3
    // copies, and a 1 by 1 area under autoscale gives 1.
    const long copies = (long)std::trunc(w / (h + 5) + 1);
    for (long i = 0; i < copies; ++i) {
        jsvg_render(svg, g);
        // The gap of 5 is in the drawing's own units: for a drawing 50 wide shown 100 high, it
        // comes to 10 on the box.
        jgraphics_translate(g, sw + 5, 0);
    }
}

/* ---- the box ---- */

void redraw(t_tester *x) { jbox_redraw(&x->box); }

void release_pattern(t_tester *x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    // Cleared so that a second release does nothing, and so that tester_paint skips the
    // background.
    x->pattern = nullptr;
}

// Makes the gradient afresh from the stored geometry and stops. The pattern held before, a solid
// colour included, is released first. With fewer than two stops no pattern is made and no redraw
// is asked for, so callers that need one must ask themselves.
void rebuild_gradient(t_tester *x)
{
    release_pattern(x);
    if (x->nstops < 2)
        return;
    const double *g = x->geometry;
    x->pattern = x->radial ? jgraphics_pattern_create_radial(g[0], g[1], g[2], g[3], g[4], g[5])
                           : jgraphics_pattern_create_linear(g[0], g[1], g[3], g[4]);
    for (t_atom_long i = 0; i < x->nstops; ++i) {
        const double *s = x->stops + 5 * i;
        jgraphics_pattern_add_color_stop_rgba(x->pattern, s[0], s[1], s[2], s[3], s[4]);
    }
    redraw(x);
}

// Reads an optional argument: past the end of the list the default is used.
double num(long argc, atom *argv, long i, double otherwise)
{
    return i < argc ? atom_getfloat(argv + i) : otherwise;
}

void tester_setpattern(t_tester *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    // The old pattern goes before the arguments are looked at, so a first argument that is neither
    // a float, "linear" nor "radial" leaves the box without a background.
    release_pattern(x);
    if (atom_gettype(argv) == ATOM_FLOAT) {
        x->pattern = jgraphics_pattern_create_rgba(num(argc, argv, 0, 0), num(argc, argv, 1, 0), num(argc, argv, 2, 0),
                                                   num(argc, argv, 3, 1));
    } else if (atom_getsym(argv) == VEK_SYM("linear")) {
        // The arguments are two points, and the zeros fill the radius slots: "linear 0 0 0 1" is
        // stored as 0, 0, 0, 0, 1, 0. The gradient appears once two colour stops exist.
        const double geometry[6] = {num(argc, argv, 1, 0), num(argc, argv, 2, 0), 0,
                                    num(argc, argv, 3, 0), num(argc, argv, 4, 0), 0};
        std::memcpy(x->geometry, geometry, sizeof geometry);
        x->radial = 0;
        rebuild_gradient(x);
    } else if (atom_getsym(argv) == VEK_SYM("radial")) {
        // Missing values are 0 except the outer radius, which is 1.
        for (int i = 0; i < 6; ++i)
            x->geometry[i] = num(argc, argv, i + 1, i == 5 ? 1 : 0);
        x->radial = 1;
        rebuild_gradient(x);
    }
    redraw(x);
}

void tester_addcolorstop(t_tester *x, symbol *, long argc, atom *argv)
{
    // Offset, red, green and blue are required; a missing alpha becomes 1.
    if (argc < 4)
        return;
    // The result goes into a separate variable so that a failed resize loses neither the old stops
    // nor their count.
    auto *grown = (double *)sysmem_resizeptr(x->stops, (long)sizeof(double) * 5 * (x->nstops + 1));
    if (!grown)
        return;
    x->stops = grown;
    // The count grows only once the memory is there. The third stop starts at index 10 of the
    // array.
    double *s = x->stops + 5 * x->nstops++;
    for (int i = 0; i < 5; ++i)
        s[i] = num(argc, argv, i, 1);
    rebuild_gradient(x);
}

void tester_clearcolorstops(t_tester *x)
{
    sysmem_freeptr(x->stops);
    x->stops = nullptr;
    x->nstops = 0;
    if (x->pattern) {
        // Just gradients depend on the stops, so a solid colour stays. The geometry is kept too,
        // and two new stops bring back a gradient along the same line or circles.
        const t_jgraphics_pattern_type t = jgraphics_pattern_get_type(x->pattern);
        if (t == JGRAPHICS_PATTERN_TYPE_LINEAR || t == JGRAPHICS_PATTERN_TYPE_RADIAL)
            release_pattern(x);
    }
}

void tester_paint(t_tester *x, object *view)
{
    t_jgraphics *g = (t_jgraphics *)patcherview_get_jgraphics(view);
    _rect r;
    if (!g || jbox_get_rect_for_view(&x->box, view, &r) != VEK_ERR_NONE)
        return;
    t_jmatrix m = x->matrix;
    if (x->autoscale) {
        t_jmatrix scale;
        jgraphics_matrix_init_scale(&scale, r.width, r.height);
        // The box scale acts on points first and the user's matrix after it, so "translate 10 0"
        // still moves by ten box units and not by ten box widths.
        jgraphics_matrix_multiply(&m, &scale, &x->matrix);
    }
    t_jmatrix placed; /* where the view puts the box */
    jgraphics_get_matrix(g, &placed);
    // The view's placement is applied last. Setting the matrix without it would lose the position
    // the view gave the box.
    jgraphics_matrix_multiply(&m, &m, &placed);
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        // Handed over at each paint because rebuild_gradient makes new patterns that know nothing
        // of this matrix.
        jgraphics_pattern_set_matrix(x->pattern, &x->patternmatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint(g);
    }
    if (x->paint) {
        // Samples that set no colour rely on starting with black; otherwise they would draw with
        // the background pattern.
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        s_current = x;
        x->paint(g, x->autoscale ? 1 : r.width, x->autoscale ? 1 : r.height);
        s_current = nullptr;
    }
}

bool ends_with_svg(const char *name)
{
    const size_t n = std::strlen(name);
    // Ignores case, and needs at least one character before the extension, so the bare name ".svg"
    // is not taken as a drawing.
    return n >= 5 && strncasecmp(name + n - 4, ".svg", 4) == 0;
}

// The new file is loaded before the old one is released, so a failed read keeps both the loaded
// file and what is being shown. The image and the drawing are held separately: reading one doesn't
// discard the other.
void read_file(t_tester *x, const char *name, short path)
{
    if (ends_with_svg(name)) {
        if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
            if (x->svg)
                jsvg_destroy(x->svg);
            x->svg = svg;
            x->paint = paint_svg;
        } else {
            object_error((object *)x, "read: can't read %s", name);
        }
    } else if (t_jsurface *image = jgraphics_image_surface_create_from_file(name, path)) {
        if (x->image)
            jgraphics_surface_destroy(x->image);
        x->image = image;
        x->paint = paint_image;
    } else {
        object_error((object *)x, "read: can't read %s", name);
    }
}

void tester_doread(t_tester *x, symbol *, long argc, atom *argv)
{
    char name[VEK_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    if (argc < 1) {
        // A nonzero result means no file was chosen, and the box stays as it was.
        if (open_dialog(name, &path, &type, nullptr, 0) != 0)
            return;
    } else if (atom_gettype(argv) == ATOM_SYM) {
        // A name has to fit together with its ending zero before it is copied. It is copied
        // because locatefile_extended is given a buffer it may write to.
        if (std::strlen(atom_getsym(argv)->name) >= sizeof name)
            return;
        std::strcpy(name, atom_getsym(argv)->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return;
    } else {
        return;
    }
    read_file(x, name, path);
    redraw(x);
}

// The dialog and file loading are put off to the low-priority queue, so the message returns before
// the new file is in place.
void tester_read(t_tester *x, symbol *s, long argc, atom *argv) { defer_low(x, (method)tester_doread, s, argc, argv); }

void drawn_cursor(t_tester *x, object *view)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    if (!s)
        return;
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
    jgraphics_close_path(g);
    jgraphics_set_line_width(g, 1);
    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_stroke(g);
    // The hot spot 16, 16 is the centre of the disc. With its outline the disc reaches 15.5 from
    // there, just inside the 32 by 32 surface.
    jmouse_setcursor_surface(view, &x->box, s, 16, 16);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

void tester_mouseenter(t_tester *x, object *view, double, double, long)
{
    if (x->cursor >= 0)
        jmouse_setcursor(view, &x->box, (long)x->cursor);
    else if (x->cursor == -2)
        drawn_cursor(x, view);
}

// Takes effect the next time the mouse enters the box.
void tester_setmouse(t_tester *x, t_atom_long mode) { x->cursor = mode; }

void tester_int(t_tester *x, t_atom_long n)
{
    // A number outside the table keeps the current drawing.
    if (n >= 0 && n <= 30)
        x->paint = kSamples[n];
    redraw(x);
}

void tester_paintmeth(t_tester *x, symbol *s)
{
    // Any name other than "rectangle" turns the drawing off and leaves the background alone. A
    // loaded file is not released.
    x->paint = s == VEK_SYM("rectangle") ? kSamples[0] : nullptr;
    redraw(x);
}

void tester_identity(t_tester *x)
{
    jgraphics_matrix_init_identity(&x->matrix);
    redraw(x);
}

void tester_translate(t_tester *x, double dx, double dy)
{
    jgraphics_matrix_translate(&x->matrix, dx, dy);
    redraw(x);
}

void tester_rotate(t_tester *x, symbol *, long argc, atom *argv)
{
    if (argc > 0) {
        // The centre defaults to 0, 0, where the two translations do nothing and the turn is about
        // the origin. Angles arrive in degrees, and the matrix call takes radians.
        const double cx = num(argc, argv, 1, 0), cy = num(argc, argv, 2, 0);
        jgraphics_matrix_translate(&x->matrix, -cx, -cy);
        jgraphics_matrix_rotate(&x->matrix, atom_getfloat(argv) * kPi / 180);
        jgraphics_matrix_translate(&x->matrix, cx, cy);
    }
    redraw(x);
}

void tester_scale(t_tester *x, double sx, double sy)
{
    jgraphics_matrix_scale(&x->matrix, sx, sy);
    redraw(x);
}

void tester_patternidentity(t_tester *x)
{
    jgraphics_matrix_init_identity(&x->patternmatrix);
    redraw(x);
}

void tester_patterntranslate(t_tester *x, double dx, double dy)
{
    jgraphics_matrix_translate(&x->patternmatrix, dx, dy);
    redraw(x);
}

void tester_patternrotate(t_tester *x, double degrees)
{
    jgraphics_matrix_rotate(&x->patternmatrix, degrees * kPi / 180);
    redraw(x);
}

void tester_patternscale(t_tester *x, double sx, double sy)
{
    // This matrix leads from drawing coordinates into the pattern, so larger factors make the
    // pattern look smaller: after a scale of 2 a gradient runs its full length in half the
    // distance.
    jgraphics_matrix_scale(&x->patternmatrix, sx, sy);
    redraw(x);
}

void tester_autoscale(t_tester *x, t_atom_long on)
{
    x->autoscale = on;
    redraw(x);
}

void tester_size(t_tester *x, t_atom_long w, t_atom_long h)
{
    const _pt size = {(double)w, (double)h};
    jbox_set_size(&x->box, &size);
}

void tester_settext(t_tester *x, symbol *s)
{
    x->text = s;
    redraw(x);
}

void set_param(t_tester *x, int i, double v)
{
    x->params[i] = v;
    redraw(x);
}
void tester_param1(t_tester *x, double v) { set_param(x, 0, v); }
void tester_param2(t_tester *x, double v) { set_param(x, 1, v); }
void tester_param3(t_tester *x, double v) { set_param(x, 2, v); }
void tester_param4(t_tester *x, double v) { set_param(x, 3, v); }

void *tester_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_tester *)object_alloc(s_class);
    if (!x)
        return nullptr;
    if (jbox_new(&x->box, 0x149, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.b_object = (object *)x;
    // Has to be set, since 0 would count as a cursor number in tester_mouseenter.
    x->cursor = -1;
    // The transform messages build on what the matrices hold, so both must start as identity; an
    // all-zero matrix would flatten everything to a point.
    jgraphics_matrix_init_identity(&x->matrix);
    jgraphics_matrix_init_identity(&x->patternmatrix);
    // The textlayout sample reads the name through this pointer without a check, so it must be set
    // before the first paint.
    x->text = gensym("testing the textlayout stuff");
    // Comes last, when the fields that painting reads are in place.
    jbox_ready(&x->box);
    return x;
}

// Releases what this box owns. The scroll surface is shared by the boxes and stays until
// tester_shutdown.
void tester_free(t_tester *x)
{
    jbox_free(&x->box);
    release_pattern(x);
    if (x->image)
        jgraphics_surface_destroy(x->image);
    if (x->svg)
        jsvg_destroy(x->svg);
    sysmem_freeptr(x->stops);
}

void tester_shutdown(void *)
{
    if (s_scroll.surface)
        jgraphics_surface_destroy(s_scroll.surface);
    // Back to the starting state, so no pointer to the destroyed surface remains.
    s_scroll = {};
}

} // namespace

VEK_BEGIN_C

void jgraphics_tester_initclass(void)
{
    // A second call would otherwise register the class and install the quit task again.
    if (s_class)
        return;
    vekclass *c = class_new("jgraphics_tester", (method)tester_new, (method)tester_free, sizeof(t_tester), nullptr,
                            ATOM_GIMME, 0);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0x100000);
    // Holds the methods registered with one type code; messages that take two numbers or none are
    // added one by one below.
    const struct {
        const char *name;
        method fn;
        short type;
    } rows[] = {{"setmouse", (method)tester_setmouse, ATOM_LONG},
                {"mouseenter", (method)tester_mouseenter, ATOM_CANT},
                {"read", (method)tester_read, ATOM_GIMME},
                {"paint", (method)tester_paint, ATOM_CANT},
                {"rotate", (method)tester_rotate, ATOM_GIMME},
                {"patternrotate", (method)tester_patternrotate, ATOM_FLOAT},
                {"setpattern", (method)tester_setpattern, ATOM_GIMME},
                {"addcolorstop", (method)tester_addcolorstop, ATOM_GIMME},
                {"autoscale", (method)tester_autoscale, ATOM_LONG},
                {"settext", (method)tester_settext, ATOM_SYM},
                {"int", (method)tester_int, ATOM_LONG},
                {"paintmeth", (method)tester_paintmeth, ATOM_SYM},
                {"param1", (method)tester_param1, ATOM_FLOAT},
                {"param2", (method)tester_param2, ATOM_FLOAT},
                {"param3", (method)tester_param3, ATOM_FLOAT},
                {"param4", (method)tester_param4, ATOM_FLOAT}};
    for (const auto &r : rows)
        class_addmethod(c, r.fn, r.name, r.type, 0);
    class_addmethod(c, (method)tester_identity, "identity", 0);
    class_addmethod(c, (method)tester_patternidentity, "patternidentity", 0);
    class_addmethod(c, (method)tester_clearcolorstops, "clearcolorstops", 0);
    class_addmethod(c, (method)tester_translate, "translate", ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, (method)tester_scale, "scale", ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, (method)tester_patterntranslate, "patterntranslate", ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, (method)tester_patternscale, "patternscale", ATOM_FLOAT, ATOM_FLOAT, 0);
    class_addmethod(c, (method)tester_size, "size", ATOM_LONG, ATOM_LONG, 0);
    class_register(VEK_SYM("box"), c);
    if (_dictionary *d = dictionary_prototypefromclass(c)) {
        atom rect[4];
        // The prototype's rectangle is 0, 0, 128, 128: the first two values are the position and
        // the last two the size.
        for (int i = 0; i < 4; ++i)
            atom_setfloat(rect + i, i < 2 ? 0 : 128);
        dictionary_appendatoms(d, VEK_SYM("rect"), 4, rect);
    }
    quittask_install((method)tester_shutdown, nullptr);
    s_class = c;
}

VEK_END_C
