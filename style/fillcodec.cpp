/* Fill dictionaries to and from the decoded record. Missing keys read as
 * their documented defaults (black, angle 270, proportion 0.5, no
 * autogradient), so any dictionary decodes into a drawable fill. */
#include "style/fillcodec.h"

#include "kernel/vek.h"

#include <cmath>

namespace {

// Reads fill dictionaries into _fillspec records, writes them back, and converts between a
// gradient's angle and its two end points. In fillspec_fromdictionary two readable points give the
// angle, and without "pt1" the angle gives the points. fillspec_setdictionary writes every field
// except the points, which it adds only when haspoints is set. No state is kept between calls.
const _jrgba kBlack = {0, 0, 0, 1};

_jrgba color_of(_dictionary *d, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    _jrgba c = kBlack;
    // With fewer than three values the whole colour stays black: {1, 0, 0} reads as opaque red,
    // {1, 0} as black.
    if (dictionary_getatoms(d, key, &ac, &av) == VEK_ERR_NONE && ac >= 3) {
        c.red = atom_getfloat(av);
        c.green = atom_getfloat(av + 1);
        c.blue = atom_getfloat(av + 2);
        c.alpha = ac >= 4 ? atom_getfloat(av + 3) : 1.0;
    }
    return c;
}

bool point_of(_dictionary *d, symbol *key, _pt *p)
{
    long ac = 0;
    atom *av = nullptr;
    // On failure *p is left untouched.
    if (dictionary_getatoms(d, key, &ac, &av) != VEK_ERR_NONE || ac < 2)
        return false;
    p->x = atom_getfloat(av);
    p->y = atom_getfloat(av + 1);
    return true;
}

void append_color(_dictionary *d, symbol *key, const _jrgba &c)
{
    atom av[4];
    atom_setfloat(av, c.red);
    atom_setfloat(av + 1, c.green);
    atom_setfloat(av + 2, c.blue);
    atom_setfloat(av + 3, c.alpha);
    dictionary_appendatoms(d, key, 4, av);
}

void append_point(_dictionary *d, symbol *key, const _pt &p)
{
    atom av[2];
    atom_setfloat(av, p.x);
    atom_setfloat(av + 1, p.y);
    dictionary_appendatoms(d, key, 2, av);
}

} // namespace

VEK_BEGIN_C

void fillspec_fromdictionary(_dictionary *d, _fillspec *fs)
{
    if (!fs)
        return;
    if (!d) {
        fs->haspoints = 0;
        fs->color = fs->color1 = fs->color2 = kBlack;
        return;
    }
    atom type;
    symbol *t = dictionary_getatom(d, VEK_SYM("type"), &type) == VEK_ERR_NONE && type.a_type == ATOM_SYM
                    ? type.a_w.w_sym
                    : VEK_SYM("color");
    // Symbols are interned, so comparing pointers is enough; any type symbol other than "color"
    // makes a gradient.
    fs->isgradient = t != VEK_SYM("color");
    fs->color = color_of(d, VEK_SYM("color"));
    fs->color1 = color_of(d, VEK_SYM("color1"));
    fs->color2 = color_of(d, VEK_SYM("color2"));
    if (dictionary_hasentry(d, VEK_SYM("pt1"))) {
        point_of(d, VEK_SYM("pt1"), &fs->pt1);
        if (point_of(d, VEK_SYM("pt2"), &fs->pt2)) {
            fillspec_anglefrompoints(&fs->angle, fs->pt1.x, fs->pt1.y, fs->pt2.x, fs->pt2.y);
            fs->haspoints = 1;
        }
    } else {
        fs->haspoints = 0;
        dictionary_getdeffloat(d, VEK_SYM("angle"), &fs->angle, 270.);
        fillspec_pointsfromangle(&fs->pt1, &fs->pt2, fs->angle);
    }
    dictionary_getdeffloat(d, VEK_SYM("autogradient"), &fs->autogradient, 0.);
    dictionary_getdeffloat(d, VEK_SYM("proportion"), &fs->proportion, 0.5);
}

void fillspec_setdictionary(const _fillspec *fs, _dictionary *d)
{
    if (!fs || !d)
        return;
    dictionary_appendsym(d, VEK_SYM("type"), fs->isgradient ? VEK_SYM("gradient") : VEK_SYM("color"));
    append_color(d, VEK_SYM("color"), fs->color);
    append_color(d, VEK_SYM("color1"), fs->color1);
    append_color(d, VEK_SYM("color2"), fs->color2);
    dictionary_appendfloat(d, VEK_SYM("angle"), fs->angle);
    dictionary_appendfloat(d, VEK_SYM("proportion"), fs->proportion);
    dictionary_appendfloat(d, VEK_SYM("autogradient"), fs->autogradient);
    // Points derived from an angle are left out, so reading the dictionary again derives them anew
    // and haspoints stays 0.
    if (fs->haspoints) {
        append_point(d, VEK_SYM("pt1"), fs->pt1);
        append_point(d, VEK_SYM("pt2"), fs->pt2);
    }
}

double fillspec_anglefrompoints(double *angle, double x1, double y1, double x2, double y2)
{
    // The minus sign turns atan2's y-down angle counter-clockwise, and adding 360 before fmod
    // keeps the result from going negative. From (0.5, 0.05) to (0.5, 0.95) atan2 gives 90
    // degrees, so -90 + 360 = 270. Equal points give 0.
    double a = std::fmod(std::atan2(y2 - y1, x2 - x1) * (-180. / M_PI) + 360., 360.);
    if (angle)
        *angle = a;
    return a;
}

void fillspec_pointsfromangle(_pt *pt1, _pt *pt2, double angle)
{
    // The points lie 0.45 either side of the box's centre. For 270, cos(t) is 0 and sin(t) is 1,
    // which gives pt1 (0.5, 0.05) and pt2 (0.5, 0.95).
    double t = -angle * M_PI / 180.;
    if (pt1) {
        pt1->x = 0.5 - 0.45 * std::cos(t);
        pt1->y = 0.5 - 0.45 * std::sin(t);
    }
    if (pt2) {
        pt2->x = 0.5 + 0.45 * std::cos(t);
        pt2->y = 0.5 + 0.45 * std::sin(t);
    }
}

VEK_END_C
