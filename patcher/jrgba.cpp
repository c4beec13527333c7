/* Colour and geometry helpers. Colours travel as four float atoms and are
 * read back from any numeric atoms; rectangles and points likewise with
 * four and two. The box colour table is the one fixed palette of the
 * legacy "color" messages; without the colour system's own tables the old
 * palette and the nearest-colour lookup use it too. */
#include "patcher/jrgba.h"
#include "patcher/patcher_private.h"
#include "kernel/vek.h"

#include <cmath>

namespace {

// Red, green and blue from 0 to 255. The row's position is the colour's number, so rows must not
// be reordered.
const unsigned char kBoxColors[16][3] = {{255, 255, 255}, {204, 156, 97}, {255, 189, 156}, {204, 140, 140},
                                         {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
                                         {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
                                         {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};

void set_floats(atom *av, const double *v, long n)
{
    for (long i = 0; i < n; i++)
        atom_setfloat(av + i, v[i]);
}

/* The first n atoms of a key as doubles; the read's error, or -1 when
 * fewer than `need` atoms are there. */
t_vek_err read_doubles(_dictionary *d, symbol *key, double *out, long n, long need)
{
    // An entry with at least `need` but fewer than n atoms succeeds, and the missing values read
    // as 0. On an error out is not written, so callers must check before using it.
    long ac = 0;
    atom *av = nullptr;
    t_vek_err err = dictionary_getatoms(d, key, &ac, &av);
    if (err != VEK_ERR_NONE)
        return err;
    if (ac < need)
        return VEK_ERR_GENERIC;
    for (long i = 0; i < n; i++)
        out[i] = i < ac ? atom_getfloat(av + i) : 0;
    return VEK_ERR_NONE;
}

} // namespace

VEK_BEGIN_C

void jrgba_to_atoms(const _jrgba *c, atom *av)
{
    if (!c || !av)
        return;
    double v[4] = {c->red, c->green, c->blue, c->alpha};
    set_floats(av, v, 4);
}

void jrgbatoatoms(const _jrgba *c, atom *av) { jrgba_to_atoms(c, av); }

// The strict form of atomstojrgba: it refuses fewer than three atoms and leaves the colour alone.
// Three are enough, as alpha then becomes 1.
t_vek_err atoms_to_jrgba(long argc, const atom *argv, _jrgba *c)
{
    if (!c || !argv || argc < 3)
        return VEK_ERR_GENERIC;
    atomstojrgba(argc, argv, c);
    return VEK_ERR_NONE;
}

void atomstojrgba(long argc, const atom *argv, _jrgba *c)
{
    if (!c)
        return;
    // Defaults for what is not given: no atoms at all make opaque black, and a single atom 0.5
    // makes 0.5 0 0 1.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < 4 && i < argc && argv; i++)
        v[i] = atom_getfloat(argv + i);
    *c = {v[0], v[1], v[2], v[3]};
}

t_vek_err jrgba_attr_set(_jrgba *c, long argc, const atom *argv)
{
    // Unlike atoms_to_jrgba, alpha must be given too; a short list leaves the colour as it was.
    if (!c || !argv || argc < 4)
        return VEK_ERR_GENERIC;
    *c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2), atom_getfloat(argv + 3)};
    return VEK_ERR_NONE;
}

void jrgba_set(_jrgba *c, double red, double green, double blue, double alpha)
{
    if (c)
        *c = {red, green, blue, alpha};
}

void jrgba_copy(_jrgba *dst, const _jrgba *src)
{
    if (dst && src)
        *dst = *src;
}

long jrgba_compare(const _jrgba *a, const _jrgba *b)
{
    if (!a || !b)
        return 0;
    // Exact comparison without tolerance, so colours that differ only by rounding count as
    // different. A null on either side gives 0, even when both are null.
    return a->red == b->red && a->green == b->green && a->blue == b->blue && a->alpha == b->alpha ? 1 : 0;
}

t_vek_err object_attr_getcolor(void *o, symbol *name, _jrgba *c)
{
    atom av[4];
    if (!c)
        return VEK_ERR_GENERIC;
    t_vek_err err = patcher_attr_getatoms(o, name, 4, av);
    // The colour is written only after a successful read, so the caller's value survives an error.
    if (err == VEK_ERR_NONE)
        atomstojrgba(4, av, c);
    return err;
}

t_vek_err object_attr_setcolor(void *o, symbol *name, const _jrgba *c)
{
    if (!o || !c)
        return VEK_ERR_GENERIC;
    atom av[4];
    jrgba_to_atoms(c, av);
    return object_attr_setvalueof(o, name, 4, av);
}

t_vek_err dictionary_appendjrgba(_dictionary *d, symbol *key, const _jrgba *c)
{
    if (!c)
        return VEK_ERR_GENERIC;
    atom av[4];
    jrgba_to_atoms(c, av);
    return dictionary_appendatoms(d, key, 4, av);
}

t_vek_err dictionary_getdefjrgba(_dictionary *d, symbol *key, _jrgba *c, const _jrgba *def)
{
    long ac = 0;
    atom *av = nullptr;
    t_vek_err err = dictionary_getatoms(d, key, &ac, &av);
    if (err != VEK_ERR_NONE) {
        // The default is filled in and the error still returned, so a caller can use the colour
        // and also learn that the key was not read.
        jrgba_copy(c, def);
        return err;
    }
    // A short entry is no error: its missing parts come from atomstojrgba, not from def.
    atomstojrgba(ac, av, c);
    return VEK_ERR_NONE;
}

t_vek_err dictionary_appendtrect(_dictionary *d, symbol *key, const _rect *r)
{
    if (!r)
        return VEK_ERR_GENERIC;
    atom av[4];
    // The order x, y, width, height is the one dictionary_gettrect reads back.
    double v[4] = {r->x, r->y, r->width, r->height};
    set_floats(av, v, 4);
    return dictionary_appendatoms(d, key, 4, av);
}

t_vek_err dictionary_appendtpt(_dictionary *d, symbol *key, const _pt *p)
{
    if (!p)
        return VEK_ERR_GENERIC;
    atom av[2];
    double v[2] = {p->x, p->y};
    set_floats(av, v, 2);
    return dictionary_appendatoms(d, key, 2, av);
}

t_vek_err dictionary_gettrect(_dictionary *d, symbol *key, _rect *r)
{
    double v[4];
    // Needs no minimum, so an entry of 10 20 gives a rectangle at 10, 20 with width and height 0.
    t_vek_err err = read_doubles(d, key, v, 4, 0);
    if (err == VEK_ERR_NONE && r)
        *r = {v[0], v[1], v[2], v[3]};
    return err;
}

t_vek_err dictionary_gettpt(_dictionary *d, symbol *key, _pt *p)
{
    double v[2];
    // Both coordinates are required here; with one atom the point is left unchanged and an error
    // returned.
    t_vek_err err = read_doubles(d, key, v, 2, 2);
    if (err == VEK_ERR_NONE && p)
        *p = {v[0], v[1]};
    return err;
}

void jrgba_boxcolor_entry(long entry, _jrgba *c)
{
    if (!c)
        return;
    // Any number outside the table falls back to entry 0, white.
    if (entry < 0 || entry > 15)
        entry = 0;
    *c = {kBoxColors[entry][0] / 255., kBoxColors[entry][1] / 255., kBoxColors[entry][2] / 255., 1};
}

void set_jrgba_from_boxcolor_index(long index, _jrgba *c)
{
    // Turns the 1-based number into a table entry: 1 gives 0 and 16 gives 15. Number 0 wraps to
    // 65535, which fails the test below and becomes entry 0, as 17 does.
    unsigned short n = (unsigned short)(index - 1);
    jrgba_boxcolor_entry(n <= 15 ? n : 0, c);
}

// Finds the nearest table colour by squared distance over red, green and blue; alpha plays no
// part. The result is 1-based, from 1 to 16, so set_jrgba_from_boxcolor_index takes it back.
long get_boxcolor_index_from_jrgba(const _jrgba *c)
{
    if (!c)
        return 1;
    // Works on a 0 to 65535 scale, where a table byte is multiplied by 257 (255 * 257 = 65535). A
    // red of 0.8 gives 52428, exactly the table's 204 * 257.
    long rgb[3] = {(long)(c->red * 65535 + 0.5), (long)(c->green * 65535 + 0.5), (long)(c->blue * 65535 + 0.5)};
    long best = 0;
    double bestdist = 0;
    for (long i = 0; i < 16; i++) {
        double dist = 0;
        for (int k = 0; k < 3; k++) {
            double diff = (double)rgb[k] - kBoxColors[i][k] * 257.0;
            dist += diff * diff;
        }
        // The strict comparison lets the lowest entry win a tie.
        if (i == 0 || dist < bestdist)
            best = i, bestdist = dist;
    }
    return (unsigned short)(best + 1);
}

void set_jrgba_from_palette_index(long index, _jrgba *c)
{
    // The index is used as the table entry itself: 1 means entry 1 here, but entry 0 in
    // set_jrgba_from_boxcolor_index.
    jrgba_boxcolor_entry(index, c);
}


const char *systemfontname(void) { return quotestring(VEK_SYM("Arial")->name); }

VEK_END_C
