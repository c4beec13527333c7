/* Fill specifications as drawing sources and toolkit fills. A gradient's
 * points are proportions of the box: sources place them in box-local
 * coordinates (the caller's transform puts the box in place), toolkit
 * fills add the box position. A proportion other than 0.5 moves the middle
 * of the blend by adding the even mix of the two ends as a stop there. */
#include "graphics/fillsource_juce.h"
#include "graphics/colorattr.h"
#include "patcher/jrgba.h"
#include "style/style.h"

#include "kernel/vek.h"

#include <algorithm>
#include <cmath>

namespace {

bool not_half(double p) { return !(p == 0.5); }   /* a NaN counts as not 0.5 */

// The even mix comes from JUCE's own gradient, so the added stop matches how JUCE blends these two
// colours; the points given here have no effect on it.
juce::Colour middle(const juce::Colour &a, const juce::Colour &b)
{
    return juce::ColourGradient(a, 0, 0, b, 1, 0, false).getColourAtPosition(0.5);
}

} // namespace

// Null also comes back for a plain fill whose colour has been set on g, so null alone doesn't mean
// that nothing happened. r is needed only for a gradient. The caller owns the returned pattern,
// even when g uses it as its source.
t_jpattern *jgraphics_setfill_fromfillspec(t_jgraphics *g, const _fillspec *fs, const _rect *r)
{
    if (!fs)
        return nullptr;
    if (!fs->isgradient) {
        if (g)
            jgraphics_set_source_jrgba(g, &fs->color);
        return nullptr;
    }
    _jrgba second = fs->color2;
    double a = fs->autogradient;
    if (a != 0) {   /* a NaN counts as not 0 */
        // A nonzero autogradient replaces color2 with a scaled color1: red 0.8 with a factor of
        // 0.5 ends at red 0.4. Alpha is not scaled.
        second = fs->color1;
        second.red *= a;
        second.green *= a;
        second.blue *= a;
    }
    _pt p1 = fs->pt1, p2 = fs->pt2;
    if (!fs->haspoints) {
        // Without points the angle places them at opposite ends of a circle across the unit box.
        // Angle 0 runs from (0, 0.5) to (1, 0.5), left to right. The minus sign makes angles turn
        // counterclockwise with y pointing down, so 90 runs from (0.5, 1) up to (0.5, 0).
        double b = -std::fmod(fs->angle, 360.) / 360. * 2 * M_PI;
        p1 = {0.5 + 0.5 * std::cos(b - M_PI), 0.5 + 0.5 * std::sin(b - M_PI)};
        p2 = {0.5 + 0.5 * std::cos(b), 0.5 + 0.5 * std::sin(b)};
    }
    t_jpattern *p = nullptr;
    jgraphics_gradient_with_points(&fs->color1, &second, r, &p, p1.x, p1.y, p2.x, p2.y, fs->proportion);
    if (g)
        jgraphics_set_source(g, p);
    return p;
}

// Only r's width and height count: a proportion of 0.5 in a box 200 wide lands at 100 wherever the
// box lies. If a pointer is null, *out is left as it was, so the caller should set it beforehand.
void jgraphics_gradient_with_points(const _jrgba *c1, const _jrgba *c2, const _rect *r, t_jpattern **out, double x1,
                                    double y1, double x2, double y2, double proportion)
{
    if (!c1 || !c2 || !r || !out)
        return;
    t_jpattern *p = jgraphics_pattern_create_linear((float)(x1 * r->width), (float)(y1 * r->height),
                                                    (float)(x2 * r->width), (float)(y2 * r->height));
    // Past either point the end colour simply continues, so parts of the box beyond the points are
    // still painted.
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_PAD);
    jgraphics_pattern_add_color_stop_rgba(p, 0, c1->red, c1->green, c1->blue, c1->alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, c2->red, c2->green, c2->blue, c2->alpha);
    // At 0.5 a plain two-stop blend already passes through the even mix, so no stop is needed. At
    // 0.25 the mix is reached a quarter of the way along, and the rest of the way leads to the
    // second colour.
    if (not_half(proportion)) {
        // A proportion outside the gradient moves to the nearer end: -0.2 becomes 0 and 3 becomes
        // 1.
        double at = std::isnan(proportion) ? 0 : std::min(1., std::max(0., proportion));
        _jrgba mid;
        jrgba_from_juce_color(&mid, middle(juce_color_from_jrgba(*c1), juce_color_from_jrgba(*c2)));
        jgraphics_pattern_add_color_stop_rgba(p, at, mid.red, mid.green, mid.blue, mid.alpha);
    }
    *out = p;
}

// Takes pt1, pt2 and color2 as they stand; angle and autogradient are not read here, so the spec
// must already hold its final points and colours.
void jgraphics_filltype_from_fillspec(const _fillspec *fs, double x, double y, double w, double h, juce::FillType *out)
{
    if (!fs || !out)
        return;
    if (!fs->isgradient) {
        *out = juce::FillType(juce_color_from_jrgba(fs->color));
        return;
    }
    juce::Colour c1 = juce_color_from_jrgba(fs->color1), c2 = juce_color_from_jrgba(fs->color2);
    // The box position is added because the fill is used in the coordinates x and y are given in:
    // proportion 0.5 with w 200 and x 30 gives 130.
    juce::ColourGradient grad(c1, (float)(fs->pt1.x * w + x), (float)(fs->pt1.y * h + y), c2,
                              (float)(fs->pt2.x * w + x), (float)(fs->pt2.y * h + y), false);
    if (not_half(fs->proportion))
        grad.addColour(fs->proportion, middle(c1, c2));
    *out = juce::FillType(grad);
}

void jgraphics_filltype_from_dictionary(_dictionary *d, double x, double y, double w, double h, juce::FillType *out)
{
    // Zeroed first, so a field that the dictionary doesn't fill has a defined value.
    _fillspec fs = {};
    fillspec_fromdictionary(d, &fs);
    if (d) {
        // Width and height entries in the dictionary win over the caller's size, which serves as
        // the default; the position always comes from the caller.
        dictionary_getdeffloat(d, VEK_SYM("width"), &w, w);
        dictionary_getdeffloat(d, VEK_SYM("height"), &h, h);
    }
    jgraphics_filltype_from_fillspec(&fs, x, y, w, h, out);
}

t_jpattern *jgraphics_attr_setfill(void *box, t_jgraphics *g, symbol *attrname, _rect *area)
{
    _fillspec fill;
    // The fill is read only after the lookup succeeds, since fill starts out uninitialised.
    if (!g || !area || object_attr_getfillspec(box, attrname, &fill) != VEK_ERR_NONE)
        return nullptr;
    return jgraphics_setfill_fromfillspec(g, &fill, area);
}

void jgraphics_attr_fillrect(void *box, t_jgraphics *g, symbol *attrname, _rect *area)
{
    _fillspec fill;
    if (!g || !area || object_attr_getfillspec(box, attrname, &fill) != VEK_ERR_NONE)
        return;
    // Moving the origin to the area's corner puts the box-local gradient points in place.
    jgraphics_translate(g, area->x, area->y);
    const _rect local = {0, 0, area->width, area->height};
    if (t_jpattern *p = jgraphics_setfill_fromfillspec(g, &fill, &local)) {
        jgraphics_rectangle(g, 0, 0, local.width, local.height);
        // Filling ends by clearing the context's path, so no unfinished path should be pending on
        // g when this is called.
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    } else {
        // Here null can only mean a plain fill, because a failed lookup has already returned. Its
        // colour was just set on g, and the fast fill uses the state's plain colour.
        jgraphics_rectangle_fill_fast(g, 0, 0, local.width, local.height);
    }
    // Only the translation is undone. There is no save and restore around the drawing, so the fill
    // stays set as g's source.
    jgraphics_translate(g, -area->x, -area->y);
}

namespace {

/* A colour through its 8-bit form, an operation, and back. */
template <typename Op> void in_8bit(_jrgba *c, Op op)
{
    _jrgba q;
    jrgba_from_juce_color(&q, juce_color_from_jrgba(*c));
    _jrgba out = q;
    op(&out, &q);
    jrgba_from_juce_color(c, juce_color_from_jrgba(out));
}

// The tests are independent, so several entries add up, in the order of this code and not of the
// dictionary.
void transform(_jrgba *c, _dictionary *t)
{
    double amount = 0;
    _jrgba other = {0, 0, 0, 0};
    if (dictionary_hasentry(t, VEK_SYM("darker"))) {
        dictionary_getfloat(t, VEK_SYM("darker"), &amount);
        in_8bit(c, [amount](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_darker(o, q, amount); });
    }
    if (dictionary_hasentry(t, VEK_SYM("brighter"))) {
        dictionary_getfloat(t, VEK_SYM("brighter"), &amount);
        in_8bit(c, [amount](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_brighter(o, q, amount); });
    }
    if (dictionary_hasentry(t, VEK_SYM("contrasting"))) {
        dictionary_getfloat(t, VEK_SYM("contrasting"), &amount);
        in_8bit(c, [amount](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_contrasting(o, q, amount); });
    }
    if (dictionary_hasentry(t, VEK_SYM("contrastwith"))) {
        dictionary_getdefjrgba(t, VEK_SYM("contrastwith"), &other, &other);
        in_8bit(c, [&other](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_contrastwith(o, q, &other); });
    }
    if (dictionary_hasentry(t, VEK_SYM("interpolated"))) {
        double proportion = 0.5;
        dictionary_getdefjrgba(t, VEK_SYM("interpolated"), &other, &other);
        dictionary_getdeffloat(t, VEK_SYM("proportion"), &proportion, 0.5);
        in_8bit(c, [&other, proportion](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_interpolate(o, q, &other, proportion); });
    }
    if (dictionary_hasentry(t, VEK_SYM("overlay"))) {
        dictionary_getdefjrgba(t, VEK_SYM("overlay"), &other, &other);
        // A clear overlay is skipped altogether, because even an operation that changes nothing
        // would round the colour to bytes.
        if (other.alpha != 0)
            in_8bit(c, [&other](_jrgba *o, const _jrgba *q) { jgraphics_jrgba_overlay(o, q, &other); });
    }
    // Comes last and bypasses the bytes: an alpha of 0.5 stays 0.5, where a later 8-bit step would
    // make it 128/255.
    if (dictionary_hasentry(t, VEK_SYM("withalpha")))
        dictionary_getfloat(t, VEK_SYM("withalpha"), &c->alpha);
}

} // namespace

t_jpattern *jgraphics_attr_setfill_transformed(void *box, t_jgraphics *g, symbol *attrname, _rect *area,
                                               _dictionary *transforms)
{
    _fillspec fill;
    if (!g || !area || object_attr_getfillspec(box, attrname, &fill) != VEK_ERR_NONE)
        return nullptr;
    if (transforms) {
        // Both ends change separately, while points and proportion stay. If autogradient is
        // nonzero, the second colour is afterwards derived from the changed color1 and the changed
        // color2 goes unused.
        if (fill.isgradient) {
            transform(&fill.color1, transforms);
            transform(&fill.color2, transforms);
        } else {
            transform(&fill.color, transforms);
        }
    }
    return jgraphics_setfill_fromfillspec(g, &fill, area);
}

void fillspec_getfillcolor_atposition(_fillspec *fill, double position, _jrgba *out)
{
    if (!fill || !out)
        return;
    if (!fill->isgradient) {
        *out = fill->color;
        return;
    }
    // Only the colours and their order matter for this lookup, not the points' distance. The
    // fill's proportion adds no stop here, so position 0.5 gives the even mix.
    const juce::ColourGradient grad(juce_color_from_jrgba(fill->color1), (float)fill->pt1.x, (float)fill->pt1.y,
                                    juce_color_from_jrgba(fill->color2), (float)fill->pt2.x, (float)fill->pt2.y, false);
    jrgba_from_juce_color(out, grad.getColourAtPosition(position));
}
