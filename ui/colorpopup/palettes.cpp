/* The palettes of the colour popup: three user palettes kept in the simple
 * preferences ("userpalettes"), each package's "palettes" folder, the host
 * colours in palettes of 30 and the global style's colours, in that order,
 * plus palettes imported while the program runs. A palette file or
 * preference entry that is damaged or of the wrong shape is skipped and
 * said once, by name. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "environment/packages/packages.h"
#include "environment/simpleprefs.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/sysmem.h"
#include "parameters/global/paramglobal.h"
#include "style/style.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {


// Holds one process-wide list of palette dictionaries and reads, edits, saves and exports them.
// Most index-based calls build the list on first use through colorpopup_initpalettes, and it lasts
// until colorpopup_resetpalettes. Palettes come in two shapes: "usercolors", an array of swatch
// dictionaries that can be edited, and "colors", a flat run of floats, four to a colour. Edits
// change the dictionaries in memory, and saveuserpalettes is what copies the user palettes into
// the preferences.
enum { SWATCHES = 30 };

struct palettelist {
    bool built = false;
    std::vector<_dictionary *> palettes; /* owned past the user palettes, which the store holds */
    // Number of leading entries that belong to the store. Reset starts freeing after them.
    long userpalettes = 0;
    _dictionary *store = nullptr;        /* {"palettes": [the user palettes]}, owned */
    long current = 0;
    std::set<std::string> warned;
};

palettelist &list()
{
    // Allocated and not deleted, so no destructor runs on it at program exit, when the object
    // system may already be down.
    static palettelist *l = new palettelist();
    return *l;
}

void warn_once(const char *what, const char *name)
{
    std::string key = std::string(what) + ":" + (name ? name : "");
    // insert reports whether the key is new. The key joins kind and name, so a preference and a
    // palette file of the same name are each reported.
    if (!list().warned.insert(key).second)
        return;
    object_error(nullptr, "colour palettes: %s %s is damaged or not a palette, skipped", what, name ? name : "");
}

// Returns null for anything but a dictionary object, so callers can pass atoms from files
// unchecked. The result still belongs to the atom's container.
_dictionary *as_dict(atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ)
        return nullptr;
    auto *d = (_dictionary *)atom_getobj(a);
    return d && object_classname(d) == VEK_SYM("dictionary") ? d : nullptr;
}

/* A user-colour palette of the right shape: "usercolors" an array of
 * dictionaries. */
bool usercolors_ok(_dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, VEK_SYM("usercolors"), &ac, &av) != VEK_ERR_NONE)
        return false;
    // An empty array passes, since there is no entry of the wrong type; read_store asks separately
    // for at least one palette.
    for (long i = 0; i < ac; i++)
        if (!as_dict(av + i))
            return false;
    return true;
}

// The caller owns the store, and the three palettes belong to it once they are appended.
_dictionary *new_store()
{
    _dictionary *store = dictionary_new();
    atom a[3];
    for (long i = 0; i < 3; i++) {
        _dictionary *p = dictionary_new();
        char label[64];
        std::snprintf(label, sizeof label, "user palette %ld", i + 1);
        colorpopup_initpalette(p, label);
        atom_setobj(a + i, p);
    }
    dictionary_appendatoms(store, VEK_SYM("palettes"), 3, a);
    return store;
}

/* The stored user palettes, or a new store when missing or damaged. */
_dictionary *read_store()
{
    _dictionary *prefs = simpleprefs_dictionary();
    object *stored = nullptr;
    // A missing preference is the normal first start, so this path gives no warning.
    if (!prefs || !dictionary_hasentry(prefs, VEK_SYM("userpalettes")))
        return new_store();
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getdictionary(prefs, VEK_SYM("userpalettes"), &stored) == VEK_ERR_NONE && stored &&
        dictionary_getatoms((_dictionary *)stored, VEK_SYM("palettes"), &ac, &av) == VEK_ERR_NONE && ac > 0) {
        bool ok = true;
        // One bad palette rejects the whole stored set; good ones beside it are not rescued.
        for (long i = 0; i < ac && ok; i++)
            ok = usercolors_ok(as_dict(av + i));
        // A clone keeps edits away from the preferences until saveuserpalettes writes them back.
        if (ok)
            return dictionary_clone((_dictionary *)stored);
    }
    warn_once("the preference", "userpalettes");
    return new_store();
}

void add_userpalettes()
{
    palettelist &l = list();
    l.store = read_store();
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(l.store, VEK_SYM("palettes"), &ac, &av);
    for (long i = 0; i < ac; i++)
        if (_dictionary *p = as_dict(av + i))
            l.palettes.push_back(p);
    l.userpalettes = (long)l.palettes.size();
}

void add_hostpalettes()
{
    const long n = tarn_default_color_count();
    // With 70 colours, 70 / 30 + 1 gives 3 palettes, and the last holds 10 colours. The rest of
    // its swatches stay transparent black.
    for (long i = 0; i < n / SWATCHES + 1; i++) {
        _dictionary *p = dictionary_new();
        char label[64];
        std::snprintf(label, sizeof label, str_tr("Tarn Colors %d"), (int)i);
        dictionary_appendsym(p, VEK_SYM("label"), gensym(label));
        std::vector<atom> colors(SWATCHES * 4);
        for (long k = 0; k < SWATCHES; k++) {
            _jrgba c = {0, 0, 0, 0};
            if (i * SWATCHES + k < n)
                tarn_default_color_rgba(&c, i * SWATCHES + k);
            const double v[4] = {c.red, c.green, c.blue, c.alpha};
            for (int j = 0; j < 4; j++)
                atom_setfloat(&colors[(size_t)(k * 4 + j)], v[j]);
        }
        dictionary_appendatoms(p, VEK_SYM("colors"), (long)colors.size(), colors.data());
        // Counts the padding too, so it is 30 even for a palette that is only partly filled.
        dictionary_appendlong(p, VEK_SYM("count"), SWATCHES);
        dictionary_appendlong(p, VEK_SYM("readonly"), 1);
        list().palettes.push_back(p);
    }
}

void add_stylecolors()
{
    _dictionary *p = dictionary_new();
    colorpopup_initpalette(p, "Style Colors");
    // Blocks edits through storeinfo. colorpopup_store doesn't look at this mark, so the loop
    // below can still fill the swatches.
    dictionary_appendlong(p, VEK_SYM("readonly"), 1);
    _style *global = style_getglobal();
    // Style colours beyond the 30 swatches are not shown.
    const long n = std::min<long>(style_defaultcolor_count(), SWATCHES);
    for (long i = 0; i < n; i++) {
        const style_defaultcolor *d = style_defaultcolor_get(i);
        // Skipping leaves swatch i empty, and later colours keep their own positions.
        if (!d)
            continue;
        _jrgba c = d->rgba;
        long ac = 0;
        atom *av = nullptr;
        // The global style's value wins when it has at least four atoms; otherwise the colour's
        // built-in default stays.
        if (global && style_getvalueof(global, gensym(d->name), nullptr, VEK_SYM("default"), &ac, &av, nullptr) == 0 &&
            ac >= 4)
            c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        // Freed on each round, also when the value was found but too short to use.
        sysmem_freeptr(av);
        colorpopup_store(p, i, &c);
    }
    list().palettes.push_back(p);
}

// An empty label falls through to the file name, and a palette with neither gets an empty name.
std::string display_name(_dictionary *p)
{
    symbol *s = nullptr;
    if (dictionary_getsym(p, VEK_SYM("label"), &s) == VEK_ERR_NONE && s && *s->name)
        return s->name;
    if (dictionary_getsym(p, VEK_SYM("filename"), &s) == VEK_ERR_NONE && s)
        return s->name;
    return "";
}

} // namespace

namespace colorpopup {

// An index out of range leaves the current palette as it was.
void setcurrentpalette(long index)
{
    colorpopup_initpalettes();
    if (index >= 0 && index < (long)list().palettes.size())
        list().current = index;
}

symbol *palettename(long index)
{
    colorpopup_initpalettes();
    if (index < 0 || index >= (long)list().palettes.size())
        return gensym("");
    return gensym(display_name(list().palettes[(size_t)index]).c_str());
}

// An index out of range counts as read-only, and so does a palette without "usercolors", such as
// one with flat "colors", whatever its mark says. Doesn't build the list itself.
bool palette_readonly(long index)
{
    if (index < 0 || index >= (long)list().palettes.size())
        return true;
    t_atom_long ro = 0;
    dictionary_getlong(list().palettes[(size_t)index], VEK_SYM("readonly"), &ro);
    return ro != 0 || !dictionary_hasentry(list().palettes[(size_t)index], VEK_SYM("usercolors"));
}

// Writes a swatch of the current palette, in memory only. Returns false when the palette is
// read-only, or the index or swatch is unusable. Fewer than INFO_COUNT atoms clear the swatch,
// which also returns true.
bool storeinfo(long index, long ac, const atom *av)
{
    const long p = list().current;
    if (palette_readonly(p))
        return false;
    long n = 0;
    atom *swatches = nullptr;
    if (dictionary_getatoms(list().palettes[(size_t)p], VEK_SYM("usercolors"), &n, &swatches) != VEK_ERR_NONE ||
        index < 0 || index >= n)
        return false;
    _dictionary *s = as_dict(swatches + index);
    if (!s)
        return false;
    if (ac >= INFO_COUNT) {
        // Works on a copy because the caller's atoms are const and the first eight values get
        // clamped to 0 to 1.
        std::vector<atom> info(av, av + ac);
        for (int i = 0; i < 8; i++)
            atom_setfloat(&info[(size_t)i], clamp01(atom_getfloat(&info[(size_t)i])));
        if (dictionary_hasentry(s, VEK_SYM("colorinfo")))
            dictionary_deleteentry(s, VEK_SYM("colorinfo"));
        dictionary_appendatoms(s, VEK_SYM("colorinfo"), ac, info.data());
    } else if (dictionary_hasentry(s, VEK_SYM("colorinfo"))) {
        dictionary_deleteentry(s, VEK_SYM("colorinfo"));
    }
    return true;
}

void saveuserpalettes()
{
    _dictionary *prefs = simpleprefs_dictionary();
    if (!prefs || !list().store)
        return;
    if (dictionary_hasentry(prefs, VEK_SYM("userpalettes")))
        dictionary_deleteentry(prefs, VEK_SYM("userpalettes"));
    // Stores a clone, so the preferences and the live store stay separate objects with separate
    // owners.
    dictionary_appenddictionary(prefs, VEK_SYM("userpalettes"), (object *)dictionary_clone(list().store));
}

} // namespace colorpopup

using namespace colorpopup;

// Resets a palette to a translated label and 30 empty swatches. Entries already there are removed
// first, so it also works on a palette that has been used. A swatch counts as empty while it has
// no "colorinfo".
void colorpopup_initpalette(_dictionary *p, const char *label)
{
    if (dictionary_hasentry(p, VEK_SYM("label")))
        dictionary_deleteentry(p, VEK_SYM("label"));
    dictionary_appendsym(p, VEK_SYM("label"), gensym_tr(label));
    atom a[SWATCHES];
    for (long i = 0; i < SWATCHES; i++)
        atom_setobj(a + i, dictionary_new());
    if (dictionary_hasentry(p, VEK_SYM("usercolors")))
        dictionary_deleteentry(p, VEK_SYM("usercolors"));
    dictionary_appendatoms(p, VEK_SYM("usercolors"), SWATCHES, a);
}

// Puts a plain colour into a swatch and does nothing on a null argument, a bad index or a palette
// without "usercolors". It checks no read-only mark; that is up to the caller.
void colorpopup_store(_dictionary *p, long index, const _jrgba *c)
{
    long n = 0;
    atom *swatches = nullptr;
    if (!p || !c || dictionary_getatoms(p, VEK_SYM("usercolors"), &n, &swatches) != VEK_ERR_NONE || index < 0 ||
        index >= n)
        return;
    _dictionary *s = as_dict(swatches + index);
    if (!s)
        return;
    const _jrgba k = {clamp01(c->red), clamp01(c->green), clamp01(c->blue), clamp01(c->alpha)};
    atom info[INFO_COUNT];
    // The clamped colour is passed twice, followed by a default mix mode and zero settings.
    info_set(info, k, k, VEK_SYM("mix with black"), 0, 0.0);
    if (dictionary_hasentry(s, VEK_SYM("colorinfo")))
        dictionary_deleteentry(s, VEK_SYM("colorinfo"));
    dictionary_appendatoms(s, VEK_SYM("colorinfo"), INFO_COUNT, info);
}

// Turns a patcher file into a flat, read-only palette: a box with a "bgcolor" is a swatch, in box
// order, and a box with the varname "label" names the palette. Returns 0, or -1 when the file
// can't be read or has no boxes array.
long colorpopup_readpalette(const char *filename, short folder)
{
    _dictionary *d = nullptr;
    if (dictionary_read(filename, folder, &d) != VEK_ERR_NONE || !d) {
        warn_once("the palette", filename);
        return -1;
    }
    object *patcher = nullptr;
    long ac = 0;
    atom *boxes = nullptr;
    if (dictionary_getdictionary(d, VEK_SYM("patcher"), &patcher) != VEK_ERR_NONE || !patcher ||
        dictionary_getatoms((_dictionary *)patcher, VEK_SYM("boxes"), &ac, &boxes) != VEK_ERR_NONE) {
        object_free(d);
        warn_once("the palette", filename);
        return -1;
    }
    _dictionary *p = dictionary_new();
    std::vector<atom> colors;
    for (long i = 0; i < ac; i++) {
        _dictionary *e = as_dict(boxes + i);
        object *box = nullptr;
        if (!e || dictionary_getdictionary(e, VEK_SYM("box"), &box) != VEK_ERR_NONE || !box)
            continue;
        long n = 0;
        atom *bg = nullptr;
        if (dictionary_hasentry((_dictionary *)box, VEK_SYM("bgcolor"))) {
            // A "bgcolor" that is too short or unreadable becomes white instead of being dropped,
            // so the swatches after it keep their places.
            _jrgba c = {1, 1, 1, 1};
            if (dictionary_getatoms((_dictionary *)box, VEK_SYM("bgcolor"), &n, &bg) == VEK_ERR_NONE && n >= 4)
                c = {atom_getfloat(bg), atom_getfloat(bg + 1), atom_getfloat(bg + 2), atom_getfloat(bg + 3)};
            for (double v : {c.red, c.green, c.blue, c.alpha}) {
                atom a;
                atom_setfloat(&a, clamp01(v));
                colors.push_back(a);
            }
            // A box with a colour is not looked at as a label, even if its varname says so.
            continue;
        }
        symbol *varname = nullptr, *text = nullptr;
        if (dictionary_getsym((_dictionary *)box, VEK_SYM("varname"), &varname) == VEK_ERR_NONE &&
            varname == VEK_SYM("label")) {
            if (dictionary_getsym((_dictionary *)box, VEK_SYM("text"), &text) != VEK_ERR_NONE || !text || !*text->name)
                text = symbol_unique();
            // With several label boxes the last one wins.
            if (dictionary_hasentry(p, VEK_SYM("label")))
                dictionary_deleteentry(p, VEK_SYM("label"));
            dictionary_appendsym(p, VEK_SYM("label"), text);
        }
    }
    // By now the colours are copied as floats and the label is a symbol, so nothing in p points
    // into d.
    object_free(d);
    dictionary_appendatoms(p, VEK_SYM("colors"), (long)colors.size(), colors.data());
    // Four atoms make one colour: 48 atoms give a count of 12.
    dictionary_appendlong(p, VEK_SYM("count"), (long)colors.size() / 4);
    dictionary_appendsym(p, VEK_SYM("filename"), gensym(filename));
    dictionary_appendlong(p, VEK_SYM("readonly"), 1);
    list().palettes.push_back(p);
    return 0;
}

// Takes a file that is already in the "usercolors" shape. It stays editable unless the file
// carries its own read-only mark, but it isn't part of the store, so saveuserpalettes doesn't save
// it.
long colorpopup_importpalettefile(const char *filename, short folder)
{
    _dictionary *d = nullptr;
    if (dictionary_read(filename, folder, &d) != VEK_ERR_NONE || !d) {
        warn_once("the palette", filename);
        return -1;
    }
    if (!usercolors_ok(d)) {
        object_free(d);
        warn_once("the palette", filename);
        return -1;
    }
    // The list takes over d, which colorpopup_resetpalettes frees.
    list().palettes.push_back(d);
    return 0;
}

// Returns 0 on success and -1 on a null palette, a refused name or a failed write.
long colorpopup_exportpalettefile(_dictionary *palette, const char *filename, short folder)
{
    if (!palette)
        return -1;
    if (!plain_name(filename)) {
        object_error(nullptr, "export: %s can't name a palette file", filename ? filename : "");
        return -1;
    }
    // The exported label follows the file name, and the copy keeps that change away from the
    // palette in the list.
    _dictionary *copy = dictionary_clone(palette);
    std::string label = filename;
    // Cuts at the last dot only: "a.b.vekpalette" becomes "a.b". A name whose only dot comes first
    // is kept whole.
    if (size_t dot = label.rfind('.'); dot != std::string::npos && dot > 0)
        label.resize(dot);
    if (dictionary_hasentry(copy, VEK_SYM("label")))
        dictionary_deleteentry(copy, VEK_SYM("label"));
    dictionary_appendsym(copy, VEK_SYM("label"), gensym(label.c_str()));
    const t_vek_err err = dictionary_write(copy, filename, folder);
    object_free(copy);
    return err == VEK_ERR_NONE ? 0 : -1;
}

void colorpopup_readpalettesfromfolder(short folder)
{
    for (const std::string &n : folder_names(folder)) {
        // The two tests can't both match one ending: ".vekpalette" has an l where ".vekpat" has
        // its t.
        if (n.find(".vekpat") != std::string::npos)
            colorpopup_readpalette(n.c_str(), folder);
        else if (n.find(".vekpalette") != std::string::npos)
            colorpopup_importpalettefile(n.c_str(), folder);
    }
}

void colorpopup_initpalettes(void)
{
    palettelist &l = list();
    if (l.built)
        return;
    // Set before the work starts, so a call that comes back here during the build returns at once
    // instead of building twice.
    l.built = true;
    // User palettes go in first, because their count is taken from the list's size and marks where
    // the store's entries end.
    add_userpalettes();
    for (short folder : packages_createsubpathlist("palettes", 0))
        colorpopup_readpalettesfromfolder(folder);
    add_hostpalettes();
    add_stylecolors();
}

// Frees everything, so pointers from colorpopup_getpalette are dead afterwards. The next call that
// needs the list builds it again from the preferences and folders; unsaved edits and imported
// palettes are lost, and warnings may be given again.
void colorpopup_resetpalettes(void)
{
    palettelist &l = list();
    // The entries before this index belong to the store and go with it below; freeing them here
    // would free them twice.
    for (size_t i = (size_t)l.userpalettes; i < l.palettes.size(); i++)
        object_free(l.palettes[i]);
    l.userpalettes = 0;
    l.palettes.clear();
    if (l.store)
        object_free(l.store);
    l.store = nullptr;
    l.built = false;
    l.current = 0;
    l.warned.clear();
}

long colorpopup_palettecount(void)
{
    colorpopup_initpalettes();
    return (long)list().palettes.size();
}

// The palette stays owned by the list or its store, so the caller must not free it. Null for an
// index out of range.
_dictionary *colorpopup_getpalette(long index)
{
    colorpopup_initpalettes();
    return index >= 0 && index < (long)list().palettes.size() ? list().palettes[(size_t)index] : nullptr;
}

// Doesn't build the list; before the first build it is 0.
long colorpopup_currentpalette(void) { return list().current; }

// The array is newly allocated and passes to the caller, while the names are symbols and need no
// freeing. Room for at least one entry is asked for, so an empty list never requests zero bytes.
void colorpopup_getpalettenames(long *count, symbol ***names)
{
    colorpopup_initpalettes();
    const palettelist &l = list();
    *count = (long)l.palettes.size();
    *names = (symbol **)sysmem_newptr((long)sizeof(symbol *) * std::max<long>(1, *count));
    for (long i = 0; i < *count; i++)
        (*names)[i] = gensym(display_name(l.palettes[(size_t)i]).c_str());
}
