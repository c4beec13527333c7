/* The legacy colour numbers: the sixteen box colours (entries 1 to 15 set
 * by the user and kept in the preferences file "vekboxcolors.txt") and the
 * fixed palette of forty-eight colours, with their look-ups.
 *
 * Entry 0 of the box colours never changes; the file holds sixteen lines
 * "boxcolor index red green blue 0" (the channels' high bytes), written
 * whole by the text preferences writer. */
#include "style/boxcolor.h"
#include "kernel/extensions.h"
#include "style/style_registrations.h"
#include "kernel/vek.h"
#include "kernel/external.h"
#include "kernel/files/path.h"

namespace {

// Holds two colour tables and answers look-ups from index to colour, and for the box colours also
// back. Changes go through boxcolor_setcolor, called directly or by the `vek` object's "boxcolor"
// message. Saving writes the table as lines of that same message, so reading the file replays
// them; their closing 0 keeps the replay from saving again. The look-ups leave *out untouched for
// an index out of range, so callers set it beforehand.
boxcolor16 s_box[16] = {
    {43690, 43690, 43690}, {52428, 39976, 24903}, {65535, 48495, 39976}, {52428, 36044, 36044},
    {65535, 39976, 39976}, {65535, 58326, 5898},  {10485, 52428, 36044}, {19005, 39976, 24903},
    {24903, 39976, 39976}, {39976, 45874, 65535}, {49806, 46529, 53083}, {39321, 39321, 65535},
    {26214, 26214, 52428}, {39321, 26214, 39321}, {65535, 23592, 44563}, {65535, 35388, 55049},
};

const boxcolor16 kPalette[48] = {
    {65535, 65535, 65535}, {0, 0, 0},             {52736, 39936, 25344}, {65535, 26214, 13107},
    {10496, 52224, 36096}, {0, 48059, 0},         {12544, 39936, 25344}, {13107, 26214, 26214},
    {39321, 65535, 65535}, {0, 39321, 65535},     {0, 0, 56797},         {13107, 0, 39321},
    {49920, 46592, 53504}, {39321, 39321, 65535}, {26214, 26214, 52428}, {13107, 13107, 26214},
    {65535, 23808, 55040}, {39321, 0, 26214},     {39321, 26214, 39321}, {65535, 65535, 52428},
    {61166, 61166, 61166}, {56797, 56797, 56797}, {52428, 52428, 52428}, {48059, 48059, 48059},
    {43690, 43690, 43690}, {34952, 34952, 34952}, {30583, 30583, 30583}, {21845, 21845, 21845},
    {17476, 17476, 17476}, {8738, 8738, 8738},    {4369, 4369, 4369},    {65535, 48640, 40192},
    {65535, 58624, 6144},  {56797, 0, 0},         {65535, 39321, 39321}, {39936, 46336, 65535},
    {65535, 35584, 55040}, {25344, 39936, 39936}, {52736, 36352, 36352}, {28672, 7273, 19819},
    {32768, 16238, 14671}, {30295, 36317, 27769}, {21327, 22784, 10936}, {21894, 34387, 36864},
    {53248, 36642, 9904},  {36352, 28095, 52701}, {48605, 41852, 45257}, {24243, 52701, 52701},
};

/* The `vek` object's "boxcolor" (index, red, green, blue 0 to 255, save)
 * and "getboxcolor" (index: the three high bytes). */
void vek_boxcolor(void *, symbol *, long ac, atom *av)
{
    if (ac < 4)
        return;
    // Each value becomes a high byte with a zero low byte: 255 gives 65280, not 65535. The cast
    // keeps sixteen bits, so 256 wraps to 0.
    boxcolor16 c = {(unsigned short)(atom_getlong(av + 1) << 8), (unsigned short)(atom_getlong(av + 2) << 8),
                    (unsigned short)(atom_getlong(av + 3) << 8)};
    boxcolor_setcolor((long)atom_getlong(av), &c, ac > 4 ? (long)atom_getlong(av + 4) : 0);
}

void vek_getboxcolor(void *x, symbol *, long ac, atom *av)
{
    // A missing index becomes -1 and is reported like one out of range.
    long i = ac > 0 ? (long)atom_getlong(av) : -1;
    if (i < 0 || i > 15) {
        object_error((object *)x, "getboxcolor: index %ld outside 0 to 15", i);
        return;
    }
    atom out[4];
    atom_setlong(out, i);
    // Only the high byte is shown: 43690 gives 170.
    atom_setlong(out + 1, s_box[i].red >> 8);
    atom_setlong(out + 2, s_box[i].green >> 8);
    atom_setlong(out + 3, s_box[i].blue >> 8);
    object_post((object *)x, "boxcolor %ld %ld %ld %ld", i, (long)out[1].a_w.w_long, (long)out[2].a_w.w_long,
                (long)out[3].a_w.w_long);
}

void vek_messages(vekclass *c)
{
    class_addmethod(c, (method)vek_boxcolor, "boxcolor", ATOM_GIMME, 0);
    class_addmethod(c, (method)vek_getboxcolor, "getboxcolor", ATOM_GIMME, 0);
}

} // namespace

// Reading the preferences file sends these messages to the `vek` object, so this has to run before
// boxcolor_init.
void boxcolor_register(void) { class_extend(&vek_vek_extensions, "style/boxcolor: vek_messages", vek_messages); }

VEK_BEGIN_C

long boxcolor_init(void) { return textpreferences_read("vekboxcolors.txt", 0, 0); }

void boxcolor_setcolor(long index, const boxcolor16 *c, long save)
{
    // Entry 0 is turned away here, which keeps it fixed when the file's first line is read back.
    if (index < 1 || index > 15 || !c)
        return;
    s_box[index] = *c;
    // The table has to change first, because saving writes all of it.
    if (save)
        boxcolor_saveprefs();
}

void boxcolor_saveprefs(void)
{
    short prefs = 0;
    // Without a preferences folder nothing is saved and nothing is reported.
    if (preferences_path(nullptr, 1, &prefs) != 0 || !prefs)
        return;
    binbuf *b = textpreferences_open();
    // The low bytes are lost on the way: 39976 is written as 156 and comes back as 39936.
    for (int i = 0; i < 16; i++)
        textpreferences_add(b, "slllll", VEK_SYM("boxcolor"), i, s_box[i].red >> 8, s_box[i].green >> 8,
                            s_box[i].blue >> 8, 0);
    if (textpreferences_close(b, "vekboxcolors.txt", prefs) != 0)
        error("could not save %s", "vekboxcolors.txt");
}

void box_getcolor(void *, long index, boxcolor16 *out)
{
    // Posted on each call, also when the look-up succeeds.
    bug("box_getcolor: we need a simple way to do this.");
    if (out && index >= 0 && index < 16)
        *out = s_box[index];
}

void palette_getcolor(void *, long index, boxcolor16 *out)
{
    if (out && index >= 0 && index < 48)
        *out = kPalette[index];
}

long boxcolor_rgb2index(const boxcolor16 *c)
{
    // A null colour ends the loop at once and gives -1. Among equal entries the lowest index wins,
    // and low bytes count, so a colour matched before saving may not match after the file is read
    // back.
    for (long i = 0; c && i < 16; i++)
        if (s_box[i].red == c->red && s_box[i].green == c->green && s_box[i].blue == c->blue)
            return i;
    return -1;
}

VEK_END_C
