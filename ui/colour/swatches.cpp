/* The swatch palette and its files (see the header). */
#include "ui/colour/swatches.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"

#include <algorithm>

namespace {

// The row number is the swatch index that swatches_get and swatches_set take, and also the place
// in a file's "swatches" list, so moving a row moves a colour for every user of the index. Rows
// hold red, green and blue from 0 to 1; defaults() adds the alpha. A row left out would become
// black, since C++ fills missing initialisers with zero.
const double kDefaults[SWATCHES_COUNT][3] = {
    {0, 0, 0}, {1, 1, 1}, {0.858824, 0.858824, 0.858824}, {0.827451, 0.827451, 0.827451},
    {0.694118, 0.694118, 0.694118}, {0.537255, 0.537255, 0.537255}, {0.360784, 0.360784, 0.360784},
    {0.258824, 0.258824, 0.258824}, {0.811765, 0.372549, 0.372549}, {0.827451, 0.364706, 0.541176},
    {0.592157, 0.278431, 0.486275}, {0.87451, 0.25098, 0.717647}, {0.929412, 0.360784, 0.866667},
    {0.756863, 0.329412, 0.843137}, {0.145098, 0.07451, 0.376471}, {0.615686, 0.552941, 0.827451},
    {0.403922, 0.109804, 0.701961}, {0.321569, 0.184314, 0.454902}, {0.082353, 0.25098, 0.431373},
    {0.082353, 0.431373, 0.411765}, {0.501961, 0.717647, 0.764706}, {0.047059, 0.913725, 0.913725},
    {0.239216, 0.643137, 0.709804}, {0.678431, 0.819608, 0.819608}, {0.533333, 0.74902, 0.533333},
    {0.545098, 0.85098, 0.592157}, {0.317647, 0.709804, 0.321569}, {0.478431, 0.709804, 0.317647},
    {0.67451, 0.819608, 0.572549}, {0.764706, 0.819608, 0.572549}, {0.835294, 0.858824, 0.541176},
    {0.917647, 0.937255, 0.670588}, {0.843137, 0.741176, 0.431373}, {0.501961, 0.360784, 0.262745},
    {0.415686, 0.239216, 0.109804}, {0.407843, 0.360784, 0.043137}, {0.470588, 0.113725, 0.545098},
    {0.392157, 0.278431, 0.376471}, {0.584314, 0.403922, 0.533333}, {0.513726, 0.435294, 0.490196},
    {0.419608, 0.435294, 0.521569}, {0.419608, 0.521569, 0.521569}, {0.372549, 0.439216, 0.352941},
    {0.141176, 0.25098, 0.109804}, {0.494118, 0.423529, 0.505882}, {0.929412, 0.584314, 1},
    {0.352941, 0.337255, 0.521569}, {0.945098, 0.913725, 0.407843}, {1, 0.337255, 0.619608},
    {0.211765, 0.066667, 0.12549}, {0.192157, 0.282353, 0.098039}, {0.211765, 0.133333, 0.066667},
    {0.96, 0.44, 0.48}, {0.28, 0.92, 0.64}, {0.827451, 0.737255, 0.835294}, {0.741176, 0.184314, 0.756863},
};

_jrgba s_palette[SWATCHES_COUNT];
bool s_dirty = false;
// True once the preferences copy has been looked for, whether or not one was found.
bool s_inited = false;
int s_displaymode = 2;
// Until defaults() has run, the static palette is all zeros, alpha included, which would paint as
// nothing.
bool s_defaulted = false;

void defaults()
{
    for (int i = 0; i < SWATCHES_COUNT; i++)
        s_palette[i] = {kDefaults[i][0], kDefaults[i][1], kDefaults[i][2], 1.0};
    s_defaulted = true;
}

// Runs first in each function that reads or changes the palette, so the order in which they are
// first called does not matter.
void ensure_defaults()
{
    if (!s_defaulted)
        defaults();
}

// JSON may hold whole numbers, so [1, 0, 0, 1] counts as a colour just as [1.0, 0.0, 0.0, 1.0]
// does.
bool is_number(const atom &a) { return a.a_type == ATOM_FLOAT || a.a_type == ATOM_LONG; }

/* The four numbers of an entry's "color", or false. */
bool entry_colour(const atom &entry, _jrgba *out)
{
    if (!atomisdictionary(&entry))
        return false;
    long ac = 0;
    atom *av = nullptr;
    // A list longer than four passes, and its extra values are ignored.
    if (dictionary_getatoms((_dictionary *)atom_getobj(&entry), gensym("color"), &ac, &av) || ac < 4 || !av)
        return false;
    // All four are checked before *out is written, so a false result leaves the caller's colour as
    // it was.
    for (int k = 0; k < 4; k++)
        if (!is_number(av[k]))
            return false;
    *out = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return true;
}

bool preferences_folder(short *path) { return preferences_path(nullptr, 1, path) == 0; }

} // namespace

VEK_BEGIN_C

long swatches_read(const char *filename, short path)
{
    ensure_defaults();
    const char *name = filename ? filename : "";
    _dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) || !d) {
        error("swatches: could not read %s: not a readable JSON dictionary", name);
        return -1;
    }
    long ac = 0;
    atom *av = nullptr;
    // Holds the reason for refusing the file, so that both wrong shapes share one exit that
    // reports it and frees d.
    const char *why = nullptr;
    if (!dictionary_hasentry(d, gensym("swatches")))
        why = "no \"swatches\" entry";
    else if (dictionary_getatoms(d, gensym("swatches"), &ac, &av) || !av || ac < 1)
        why = "an empty \"swatches\" list";
    if (why) {
        error("swatches: could not read %s: %s", name, why);
        object_free(d);
        return -1;
    }
    // A list of 60 entries gives n = 56; a list of 3 changes swatches 0 to 2 and leaves the other
    // 53 as they were.
    const long n = std::min(ac, (long)SWATCHES_COUNT);
    for (long i = 0; i < n; i++) {
        _jrgba c;
        if (entry_colour(av[i], &c))
            s_palette[i] = c;
    }
    // Freed only after the loop, because the entry dictionaries belong to d.
    object_free(d);
    return 0;
}

long swatches_write(const char *filename, short path)
{
    ensure_defaults();
    _dictionary *d = dictionary_new();
    atom entries[SWATCHES_COUNT];
    for (int i = 0; i < SWATCHES_COUNT; i++) {
        _dictionary *e = dictionary_new();
        atom c[4];
        atom_setfloat(c, s_palette[i].red);
        atom_setfloat(c + 1, s_palette[i].green);
        atom_setfloat(c + 2, s_palette[i].blue);
        atom_setfloat(c + 3, s_palette[i].alpha);
        dictionary_appendatoms(e, gensym("color"), 4, c);
        atom_setobj(entries + i, e);
    }
    dictionary_appendatoms(d, gensym("swatches"), SWATCHES_COUNT, entries); /* owns the entries */
    const t_vek_err err = dictionary_write(d, filename ? filename : "", path);   /* atomic, reports a failure */
    object_free(d);
    if (err)
        error("swatches: could not save %s", filename ? filename : "");
    return err ? (long)err : 0;
}

void swatches_shutdown(void)
{
    short path = 0;
    // The folder is asked for only when there is something to save.
    if (s_dirty && preferences_folder(&path))
        swatches_write("swatches.vekswatches", path);
}

VEK_END_C

void swatches_init_once(void)
{
    ensure_defaults();
    if (s_inited)
        return;
    // Set before the search, so a missing folder or a bad file is not tried again by the next
    // picker.
    s_inited = true;
    // The first file that exists and reads without error wins. A newer file that fails to read
    // changes no swatch, so the older one is still tried from the same palette.
    short path = 0;
    if (!preferences_folder(&path))
        return;
    /* a missing copy is no error: the defaults stay */
    for (const char *name : {"swatches.vekswatches", "swatches.vekpref"})
        if (path_exists(path, name) && swatches_read(name, path) == 0)
            return;
}

_jrgba swatches_get(int index)
{
    ensure_defaults();
    // An index such as -1 or 56 gives opaque black instead of reading outside the array.
    return index >= 0 && index < SWATCHES_COUNT ? s_palette[index] : _jrgba{0, 0, 0, 1};
}

void swatches_set(int index, const _jrgba &c)
{
    ensure_defaults();
    // Returns before the dirty mark, so a bad index does not cause a save.
    if (index < 0 || index >= SWATCHES_COUNT)
        return;
    s_palette[index] = c;
    s_dirty = true;
}

void swatches_setdirty(void) { s_dirty = true; }
bool swatches_dirty(void) { return s_dirty; }
int swatches_displaymode(void) { return s_displaymode; }
void swatches_setdisplaymode(int mode) { s_displaymode = mode; }

void swatches_reset(void)
{
    // Called directly, since ensure_defaults() does nothing once the palette has been filled.
    defaults();
    s_dirty = false;
    s_inited = false;
    s_displaymode = 2;
}
