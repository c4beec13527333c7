/* The host palette, the global parameter state and the host tests.
 *
 * The default table is constant data; each RGBA text is printed once, at
 * its first lookup (all of them would cost every start some 280 float
 * conversions). Names that arrive as theme names ("tarn_" + name) or labels
 * are shortened to host names through the alias table, made once at the
 * first lookup after the theme colours exist; the table itself is searched
 * by byte comparison. The current colours are the
 * host's last word: the lookups prefer them over the defaults until the
 * parameter shutdown unbinds them. */
#include "parameters/global/paramglobal.h"
#include "kernel/vek.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/defaults.h"
#include "style/jcolor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers what colour a host name stands for and passes host colour changes on to the interface.
// One param_global object, made on demand and kept in s_instance, owns the table of current
// colours and publishes it through the symbol tarn_current_colors. param_global_colors_changed
// writes that table and the matching theme colours; object_parameter_color_get reads it back,
// after translating aliases, and falls back to s_table. The alias table is built from theme
// colours, so it stays absent until some are registered. The last functions stand apart: they tell
// whether an object sits in a device or in Tarn.
#define C(r, g, b, a) {r / 255.0, g / 255.0, b / 255.0, a / 255.0}
// The row order matters: entry_at picks a row by position while param_global_colorname_to_index
// returns its index field, so the two must agree. A row inserted in the middle would renumber
// those after it. The last row has a null name and lies outside the range the searches cover. The
// table is not const because the final field of a row receives its printed text later.
t_tarn_default_color s_table[TARN_DEFAULT_COLOR_COUNT + 1] = {
    {0, "surface_bg", C(135, 135, 135, 255), "View Foreground", ""},
    {1, "control_bg", C(165, 165, 165, 255), "Control Fill Button", ""},
    {2, "control_text_bg", C(195, 195, 195, 255), "Control Fill Text/PopUp", ""},
    {3, "control_fg", C(0, 0, 0, 255), "View Text", ""},
    {4, "control_fg_on", C(0, 0, 0, 255), "Control Text/Icon On", ""},
    {5, "control_fg_off", C(0, 0, 0, 255), "Control Text/Icon Off", ""},
    {6, "control_selection", C(255, 181, 50, 255), "Control On Default", ""},
    {7, "control_zombie", C(195, 195, 195, 255), "Control On Disabled", ""},
    {8, "value_arc", C(109, 215, 255, 255), "Control Range Default", ""},
    {9, "value_bar", C(109, 215, 255, 255), "Control Range Bar EditField", ""},
    {10, "active_automation", C(255, 88, 76, 255), "Automation Color", ""},
    {11, "inactive_automation", C(200, 200, 200, 255), "Automation Disabled", ""},
    {12, "macro_assigned", C(0, 218, 72, 255), "Learn Macro", ""},
    {13, "contrast_frame", C(80, 80, 80, 255), "Control Contrast Frame", ""},
    {14, "key_assignment", C(255, 100, 0, 255), "Learn Key", ""},
    {15, "midi_assignment", C(64, 52, 239, 255), "Learn Midi", ""},
    {16, "macro_assignment", C(0, 218, 72, 255), "Learn Macro", ""},
    {17, "assignment_text_bg", C(165, 165, 165, 255), "View Highlight", ""},
    {18, "control_fg_zombie", C(105, 105, 105, 255), "Control Range Disabled Off", ""},
    {19, "value_arc_zombie", C(195, 195, 195, 255), "Control Range Disabled On", ""},
    {20, "numbox_triangle", C(109, 215, 255, 255), "Control Bipol Reset Triangle", ""},
    {21, "macro_title", C(165, 165, 165, 255), "View Highlight", ""},
    {22, "selection", C(199, 237, 255, 255), "Selection Background", ""},
    {23, "led_bg", C(90, 90, 90, 255), "Meter Fill", ""},
    {24, "meter_bg", C(40, 40, 40, 255), "Meter Background", ""},
    {25, "surface_frame", C(90, 90, 90, 255), "View Background", ""},
    {26, "control_fg_off_zombie", C(90, 90, 90, 255), "Control Text/Icon Off Disabled", ""},
    {27, "control_fg_on_zombie", C(90, 90, 90, 255), "Control Text/Icon On Disabled", ""},
    {28, "focus_frame", C(80, 80, 80, 255), "Control Selection Frame", ""},
    {29, "dial_triangle", C(40, 40, 40, 255), "Bipolar Poti Triangle", ""},
    {30, "dial_fg", C(40, 40, 40, 255), "Poti", ""},
    {31, "dial_needle", C(40, 40, 40, 255), "Poti Needle", ""},
    {32, "dial_fg_zombie", C(105, 105, 105, 255), "Deactivated Poti", ""},
    {33, "dial_needle_zombie", C(105, 105, 105, 255), "Deactivated Poti Needle", ""},
    {34, "control_text_zombie", C(90, 90, 90, 255), "View Text Disabled", ""},
    {35, "control_text_selection", C(0, 0, 0, 255), "Selection Foreground", ""},
    {36, "control_fill_handle", C(165, 165, 165, 255), "Control Fill Handle", ""},
    {37, "lcd_bg", C(40, 40, 40, 255), "Display Background", ""},
    {38, "lcd_frame", C(80, 80, 80, 255), "Display Background Line", ""},
    {39, "lcd_control_fg", C(255, 181, 50, 255), "Display Text 1", ""},
    {40, "lcd_control_fg_alt", C(109, 215, 255, 255), "Display Text 2", ""},
    {41, "lcd_control_fg_zombie", C(140, 140, 140, 255), "Display Foreground Disabled", ""},
    {42, "freeze_color", C(79, 163, 252, 255), "Freeze Overlay", ""},
    {43, "threshold_line_color", C(109, 215, 255, 255), "Threshold Line", ""},
    {44, "gain_reduction_line_color", C(255, 181, 50, 255), "Gain Reduction Line", ""},
    {45, "input_curve_color", C(255, 255, 255, 38), "Input Curve", ""},
    {46, "input_curve_outline_color", C(0, 0, 0, 0), "Input Curve Outline", ""},
    {47, "output_curve_color", C(215, 221, 228, 38), "Output Curve", ""},
    {48, "output_curve_outline_color", C(237, 240, 244, 255), "Output Curve Outline", ""},
    {49, "spectrum_default_color", C(100, 100, 100, 255), "Spectrum Default", ""},
    {50, "spectrum_alternative_color", C(74, 161, 255, 255), "Spectrum Alternative", ""},
    {51, "spectrum_grid_lines", C(159, 159, 159, 85), "Spectrum Grid", ""},
    {52, "display_scale_text", C(255, 255, 255, 102), "Display Scale Text", ""},
    {53, "display_line_one", C(255, 177, 0, 255), "Display Line 1", ""},
    {54, "display_line_two", C(85, 222, 246, 255), "Display Line 2", ""},
    {55, "display_handle_one", C(255, 177, 0, 255), "Display Handle 1", ""},
    {56, "display_handle_two", C(247, 110, 110, 255), "Display Handle 2", ""},
    {57, "modulation", C(0, 236, 255, 255), "Modulation", ""},
    {58, "selection_standby", C(171, 198, 203, 255), "Control Highlight Standby", ""},
    {59, "control_text_selection_standby", C(18, 18, 18, 255), "Text / Icon On Standby", ""},
    {60, "value_bar_two", C(248, 118, 128, 255), "Slider Range Value Variant 2", ""},
    {61, "value_bar_three", C(241, 172, 0, 255), "Slider Range Value Variant 3", ""},
    {62, "prelisten", C(26, 125, 241, 255), "PreListen", ""},
    {63, "control_selection_alt", C(0, 238, 255, 255), "Control On Variant", ""},
    {64, "alert", C(255, 125, 67, 255), "Alert", ""},
    {65, "surface_frame_focus", C(110, 110, 110, 255), "Surface Frame Focus", ""},
    {66, "desktop", C(129, 129, 129, 255), "Desktop", ""},
    {67, "record", C(255, 89, 95, 255), "Record", ""},
    {68, "lcd_title", C(206, 206, 206, 255), "LCD Title", ""},
    {69, "play", C(0, 250, 163, 255), "Play", ""},
    {70, "arranger_grid_tiles", C(10, 10, 10, 255), "Arranger Grid Tiles", ""},
    {TARN_DEFAULT_COLOR_COUNT, nullptr, {0, 0, 0, 0}, "", ""},
};
#undef C

vekclass *s_class = nullptr;
// Set once and never cleared, not even by param_global_shutdown: later calls get the same object,
// whose null currentcolors then marks it as closed.
t_param_global *s_instance = nullptr;
_hashtab *s_tarn_colortab = nullptr;   /* theme name, host name or label -> host name */
bool s_thememanager_sought = false;

const char kTarnPrefix[] = "tarn_";

const t_tarn_default_color *entry_at(long index)
{
    return index >= 0 && index < TARN_DEFAULT_COLOR_COUNT ? &s_table[index] : nullptr;
}

// A linear search for an exact, case-sensitive host name; theme names and labels do not match here
// and must be translated first. A null name ends the loop at once and gives null.
const t_tarn_default_color *entry_named(const char *name)
{
    for (long i = 0; name && i < TARN_DEFAULT_COLOR_COUNT; i++)
        if (!std::strcmp(s_table[i].name, name))
            return &s_table[i];
    return nullptr;
}

// Returns an interned symbol, so its name stays valid after text goes out of scope; callers pass
// that pointer on. The name must not be null, and tarn_default_generate_dynamic_color_string
// replaces a null before calling.
symbol *dynamic_name(const char *name)
{
    /* as "tarn_%s" cut to the buffer, without the cost of a format */
    char text[256];
    const size_t prefix = sizeof kTarnPrefix - 1;
    // Room for the name is 256 - 1 - 5 = 250 bytes, which leaves the last byte for the terminating
    // zero; a longer name is cut.
    const size_t n = std::min(std::strlen(name), sizeof text - 1 - prefix);
    std::memcpy(text, kTarnPrefix, prefix);
    std::memcpy(text + prefix, name, n);
    text[prefix + n] = 0;
    return gensym(text);
}

/* The alias table, once the theme colours exist. */
void setup_colortab()
{
    // Built once and then kept, so theme colours registered later get no alias.
    if (s_tarn_colortab)
        return;
    long n = 0;
    symbol **ids = nullptr;
    jcolor_getnames(&n, &ids);
    // With no theme colours yet, s_tarn_colortab stays null and the next call tries again.
    if (n <= 0) {
        sysmem_freeptr(ids);
        return;
    }
    _hashtab *t = hashtab_new(0);
    hashtab_flags(t, HASHTAB_FLAG_REFERENCE);
    for (long i = 0; i < n; i++) {
        const char *id = ids[i]->name;
        if (std::strncmp(id, kTarnPrefix, sizeof kTarnPrefix - 1))
            continue;
        symbol *host = gensym(id + sizeof kTarnPrefix - 1);
        // With its default label, surface_bg ends up under three keys with one value:
        // tarn_surface_bg, surface_bg and View Foreground. The host name maps to itself so that a
        // lookup need not know which form it was given.
        hashtab_storesym(t, ids[i], host);
        hashtab_storesym(t, host, host);
        if (_jcolor *c = jcolor_lookup(ids[i]))
            if (c->label && c->label->name[0])
                hashtab_storesym(t, c->label, host);
    }
    sysmem_freeptr(ids);
    hashtab_readonly(t, 1);
    s_tarn_colortab = t;
}

/* The theme colours "tarn_" + name: the interface's own when it defines
 * them, else the defaults with the host labels. */
void register_theme_colors()
{
    for (long i = 0; i < TARN_DEFAULT_COLOR_COUNT; i++) {
        symbol *id = dynamic_name(s_table[i].name);
        if (jcolor_lookup(id))
            continue;
        _jrgba c = {s_table[i].rgba[0], s_table[i].rgba[1], s_table[i].rgba[2], s_table[i].rgba[3]};
        /* a label another colour already has keeps naming that colour */
        const char *label = jcolor_lookup_label(gensym(s_table[i].label)) ? nullptr : s_table[i].label;
        // Both colour arguments get the same default. "Learn Macro" stands in rows 12 and 16: if
        // neither colour nor the label existed before, row 12 takes the label and row 16 is
        // registered without one, so the label keeps leading to macro_assigned.
        jcolor_new(id, &c, &c, JCOLOR_FLAG_NOOFFCOLOR, label, "Tarn Theme Colors", nullptr);
    }
}

/* The object bound to "thememanager". A script host that provides one
 * binds it when a "js" object is first made, which is tried once (and only
 * when that class exists). The binding is read at every update, so a
 * manager that went away and unbound itself is never told. */
object *thememanager()
{
    symbol *bound = VEK_SYM("thememanager");
    if (!s_thememanager_sought) {
        // Set before the attempt, so a failed try is not repeated and a nested call during the
        // creation does not start another.
        s_thememanager_sought = true;
        if (!object_valid(bound->thing) && class_findbyname(_sym->s_box, VEK_SYM("js")))
            if (void *js = object_new_typed(_sym->s_box, VEK_SYM("js"), 0, nullptr))
                object_free(js);
    }
    return object_valid(bound->thing) ? (object *)bound->thing : nullptr;
}

/* A colour value: one to four numbers; anything else is no colour. */
bool read_colour(_dictionary *d, symbol *key, _jrgba *c)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != VEK_ERR_NONE || ac < 1 || !av)
        return false;
    // Types are checked before the conversion, so an entry with a text in a colour's place is
    // skipped by the caller. Atoms past the fourth are not examined.
    for (long i = 0; i < ac && i < 4; i++)
        if (av[i].a_type != ATOM_LONG && av[i].a_type != ATOM_FLOAT)
            return false;
    _jrgba def = {0, 0, 0, 1};
    return dictionary_getdefjrgba(d, key, c, &def) == VEK_ERR_NONE;
}

// Keeps one block of four doubles (red, green, blue, alpha) per key. A repeated key overwrites its
// block in place, so updates do not add memory; object_parameter_color_get reads the same layout
// and param_global_shutdown frees the blocks.
void store_current(t_param_global *x, symbol *key, const _jrgba &c)
{
    void *block = nullptr;
    if (hashtab_lookup(x->currentcolors, key, &block) != VEK_ERR_NONE || !block) {
        block = sysmem_newptrclear(4 * sizeof(double));
        if (!block)
            return;
        hashtab_storeflags(x->currentcolors, key, block, HASHTAB_FLAG_DATA);
    }
    double *v = (double *)block;
    v[0] = c.red;
    v[1] = c.green;
    v[2] = c.blue;
    v[3] = c.alpha;
}

/* The content of the remote object server's current request. */
bool remote_content(std::string &out)
{
    // The server is reached through a symbol binding and checked for the method first, so a
    // missing server, or one without getcontent, simply means no content.
    void *server = VEK_SYM("s_vekserver_instance")->thing;
    long length = 0;
    char *content = nullptr;
    if (!object_valid(server) || !zgetfn(server, VEK_SYM("getcontent")))
        return false;
    object_method(server, VEK_SYM("getcontent"), &length, &content);
    if (length <= 0 || !content)
        return false;
    out.assign(content, (size_t)length);
    return true;
}

/* ---- messages ---- */

void *m_colors_changed(t_param_global *x, _dictionary *d)
{
    param_global_colors_changed(x, d);
    return nullptr;
}

void *m_colors_changed_remote(t_param_global *x)
{
    return (void *)(t_ptr_int)param_global_colors_changed_remote(x);
}

void *m_index_to_colorname(t_param_global *x, long index) { return param_global_index_to_colorname(x, index); }

void *m_colorname_to_index(t_param_global *x, symbol *name)
{
    // Widened to pointer size before the cast, so -1 for an unknown name comes back as -1 when the
    // caller converts the result.
    return (void *)(t_ptr_int)param_global_colorname_to_index(x, name);
}

void *m_getdefaults(t_param_global *x) { return param_global_getdefaults(x); }
void *m_getstyleoverride(t_param_global *x) { return param_global_getstyleoverride(x); }

/* The style layer's seam: the default of a host colour by name. */
void *m_get_legacy_rgba(t_param_global *x, const char *name) { return (void *)param_global_get_legacy_rgba(x, name); }

void initclass()
{
    if (s_class)
        return;
    vekclass *c = class_new("param_global", nullptr, (method)param_global_free, sizeof(t_param_global), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)m_colors_changed, "colors_changed", ATOM_CANT, 0);
    class_addmethod(c, (method)m_colors_changed_remote, "colors_changed_remote", 0);
    class_addmethod(c, (method)m_index_to_colorname, "index_to_colorname", ATOM_CANT, 0);
    class_addmethod(c, (method)m_colorname_to_index, "colorname_to_index", ATOM_CANT, 0);
    class_addmethod(c, (method)m_getdefaults, "getdefaults", ATOM_CANT, 0);
    class_addmethod(c, (method)m_getstyleoverride, "getstyleoverride", ATOM_CANT, 0);
    class_addmethod(c, (method)m_get_legacy_rgba, "get_legacy_rgba", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("apply_modulation", VEK_SYM("char"), 0, nullptr, nullptr,
                                     (long)offsetof(t_param_global, apply_modulation)));
    class_register(_sym->s_nobox, c);
    s_class = c;
}

} // namespace

VEK_BEGIN_C

void param_global_init(void)
{
    initclass();
    param_global_new();
    register_theme_colors();
}

t_param_global *param_global_new(void)
{
    // Comes before the test of s_instance, so an instance made during this call is returned
    // instead of a second one.
    defaults_getinstance();
    if (s_instance)
        return s_instance;
    initclass();
    auto *x = (t_param_global *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->currentcolors = hashtab_new(0);
    hashtab_flags(x->currentcolors, HASHTAB_FLAG_DATA);
    // Lookups find the table through this symbol, not through x, which is what lets
    // param_global_reset_current_colors switch them back to the defaults.
    VEK_SYM("tarn_current_colors")->thing = x->currentcolors;
    x->bindings = hashtab_new(0);
    hashtab_flags(x->bindings, HASHTAB_FLAG_MEMORY);
    x->defaults = (object *)object_new(_sym->s_nobox, VEK_SYM("defaults"));
    x->styleoverride = nullptr;
    x->apply_modulation = 1;
    s_instance = x;
    VEK_SYM("param_global_instance")->thing = x;
    return x;
}

t_param_global *param_global_getinstance(void) { return s_instance ? s_instance : param_global_new(); }

// Nothing is released here: the colour table and the bindings go in param_global_shutdown, which
// nulls both fields.
void param_global_free(t_param_global *) {}

// Applies a partial update: keys absent from d keep their colours, and entries that read_colour
// refuses are skipped without stopping the rest. The dictionary stays the caller's. After shutdown
// currentcolors is null and the call does nothing.
void param_global_colors_changed(t_param_global *x, _dictionary *d)
{
    if (!x || !d || !x->currentcolors)
        return;
    object *tm = thememanager();
    if (tm)
        object_method(tm, VEK_SYM("tarnthemeupdatebegin"));
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        _jrgba c;
        if (!read_colour(d, keys[i], &c))
            continue;
        // One key leads to two stores: surface_bg goes into the host's table under its own name,
        // and the theme colour tarn_surface_bg gets the same value for the interface.
        store_current(x, keys[i], c);
        jcolor_setcolor(dynamic_name(keys[i]->name), &c, nullptr);
    }
    dictionary_freekeys(d, n, keys);
    if (tm)
        object_method(tm, VEK_SYM("tarnthemeupdateend"));
}

// Returns 0 in every case, including no instance, no content or no dictionary, so the result does
// not tell whether colours changed.
t_vek_err param_global_colors_changed_remote(t_param_global *x)
{
    std::string content;
    if (!x || !remote_content(content))
        return VEK_ERR_NONE;
    _dictionary *d = dictionary_new();
    if (!d)
        return VEK_ERR_NONE;
    object_method(d, VEK_SYM("deserializeblob"), (void *)(t_ptr_int)content.size(), content.c_str());
    param_global_colors_changed(x, d);
    object_free(d);
    return VEK_ERR_NONE;
}

symbol *param_global_index_to_colorname(t_param_global *, long index)
{
    const t_tarn_default_color *e = entry_at(index);
    return e ? gensym(e->name) : nullptr;
}

// Takes host names only: surface_bg gives 0, while tarn_surface_bg gives -1, as aliases are not
// consulted.
long param_global_colorname_to_index(t_param_global *, symbol *name)
{
    const t_tarn_default_color *e = name ? entry_named(name->name) : nullptr;
    return e ? (long)e->index : -1;
}

object *param_global_getdefaults(t_param_global *x) { return x ? x->defaults : nullptr; }
object *param_global_getstyleoverride(t_param_global *x) { return x ? x->styleoverride : nullptr; }

// Only the binding goes; the table stays with the instance. Since param_global_new binds it just
// once, lookups use the defaults from here on.
void param_global_reset_current_colors(void) { VEK_SYM("tarn_current_colors")->thing = nullptr; }

// Gives the default even when the host has set another colour. The pointer leads into s_table, so
// it stays valid and must not be freed; an unknown or null name gives null.
const double *param_global_get_legacy_rgba(t_param_global *, const char *name)
{
    const t_tarn_default_color *e = entry_named(name);
    return e ? e->rgba : nullptr;
}

// Sends the defaults down the same path as a host update, so the current table, the theme colours
// and a theme manager receive them; host colours set earlier under these names are overwritten.
void param_global_initializecolors(void)
{
    _dictionary *d = dictionary_new();
    if (!d)
        return;
    for (long i = 0; i < TARN_DEFAULT_COLOR_COUNT; i++) {
        _jrgba c = {s_table[i].rgba[0], s_table[i].rgba[1], s_table[i].rgba[2], s_table[i].rgba[3]};
        dictionary_appendjrgba(d, gensym(s_table[i].name), &c);
    }
    param_global_colors_changed(param_global_getinstance(), d);
    object_free(d);
}

// Can be called again, since both fields are nulled once released. The instance itself stays, and
// later lookups answer from the defaults.
void param_global_shutdown(void)
{
    t_param_global *x = s_instance;
    if (!x)
        return;
    if (x->bindings)
        object_free(x->bindings);
    x->bindings = nullptr;
    if (x->currentcolors) {
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(x->currentcolors, &n, &keys);
        for (long i = 0; i < n; i++) {
            void *block = nullptr;
            // The blocks came from store_current and are freed by hand, before the table that
            // leads to them goes.
            if (hashtab_lookup(x->currentcolors, keys[i], &block) == VEK_ERR_NONE)
                sysmem_freeptr(block);
        }
        sysmem_freeptr(keys);
        hashtab_chuck(x->currentcolors);
        x->currentcolors = nullptr;
    }
    param_global_reset_current_colors();
}

long tarn_default_color_count(void) { return TARN_DEFAULT_COLOR_COUNT; }

const char *tarn_default_color_string(long index)
{
    setup_colortab();
    const t_tarn_default_color *e = entry_at(index);
    return e ? e->name : "";
}

symbol *tarn_default_color_symbol(long index)
{
    setup_colortab();
    const t_tarn_default_color *e = entry_at(index);
    return e ? gensym(e->name) : VEK_SYM("");
}

const char *tarn_default_dynamic_color_string(long index)
{
    setup_colortab();
    const t_tarn_default_color *e = entry_at(index);
    return e ? dynamic_name(e->name)->name : "";
}

const char *tarn_default_generate_dynamic_color_string(const char *name)
{
    return dynamic_name(name ? name : "")->name;
}

// Prints the default colour, not the host's current one. Row 0 gives 0.529411764705882 three times
// (135 / 255) and then 1.000000000000000.
const char *tarn_default_color_rgbastring(long index)
{
    setup_colortab();
    param_global_getinstance();
    if (!entry_at(index))
        return "";
    t_tarn_default_color &e = s_table[index];
    // An empty first character means not printed yet; later calls return the stored text, which
    // lives as long as the table.
    if (!e.rgbastring[0])
        std::snprintf(e.rgbastring, sizeof e.rgbastring, "%0.15f %0.15f %0.15f %0.15f", e.rgba[0], e.rgba[1], e.rgba[2],
                      e.rgba[3]);
    return e.rgbastring;
}

// Unlike the text form, this prefers the host's current colour. An index out of range leaves
// transparent black, and out is returned in each case, null included.
_jrgba *tarn_default_color_rgba(_jrgba *out, long index)
{
    if (!out)
        return out;
    setup_colortab();
    *out = {0, 0, 0, 0};
    param_global_getinstance();
    if (const t_tarn_default_color *e = entry_at(index))
        object_parameter_color_get(nullptr, gensym(e->name), out);
    return out;
}

// The result code is dropped, so a failure shows only in the colour: a null name leaves 0, 0, 0,
// 0, while an unknown one gives 0, 0, 0, 1, because the lookup sets alpha before it fails.
_jrgba *tarn_default_color_rgba_from_symbol(_jrgba *out, symbol *name)
{
    if (!out)
        return out;
    *out = {0, 0, 0, 0};
    object_parameter_color_get(nullptr, name, out);
    return out;
}

// The object argument is not used. The order is alias, current colour, default. When the name is
// unknown, only alpha is written, so a caller that ignores the error must fill the other three
// channels beforehand.
t_vek_err object_parameter_color_get(void *, symbol *name, _jrgba *out)
{
    if (!name || !out)
        return VEK_ERR_GENERIC;
    symbol *host = nullptr;
    // Translation comes first because the current colours are stored under host names:
    // tarn_surface_bg must become surface_bg to find the host's value.
    if (s_tarn_colortab && hashtab_lookupsym(s_tarn_colortab, name, &host) == VEK_ERR_NONE && host)
        name = host;
    auto *current = (_hashtab *)VEK_SYM("tarn_current_colors")->thing;
    void *block = nullptr;
    if (current && hashtab_lookup(current, name, &block) == VEK_ERR_NONE && block) {
        const double *v = (const double *)block;
        *out = {v[0], v[1], v[2], v[3]};
        return VEK_ERR_NONE;
    }
    out->alpha = 1;
    param_global_getinstance();
    const t_tarn_default_color *e = entry_named(name->name);
    if (!e)
        return VEK_ERR_GENERIC;
    setup_colortab();
    *out = {e->rgba[0], e->rgba[1], e->rgba[2], e->rgba[3]};
    return VEK_ERR_NONE;
}

// A patcher is asked directly; another object is judged by the top patcher above it, so nesting
// depth does not matter. An object without a valid patcher gives 0.
long object_is_in_device(void *o)
{
    if (!object_valid(o))
        return 0;
    if (object_classname(o) == VEK_SYM("jpatcher"))
        return jpatcher_holdstvkd((_jpatcher *)o);
    void *patcher = nullptr;
    if (object_obex_lookup(o, _sym->s_P, &patcher) != VEK_ERR_NONE || !object_valid(patcher))
        return 0;
    _jpatcher *top = jpatcher_get_toppatcher((_jpatcher *)patcher);
    return top ? jpatcher_holdstvkd(top) : 0;
}

long object_is_in_Tarn(void *o)
{
    if (!object_valid(o))
        return 0;
    if (object_classname(o) == VEK_SYM("jpatcher"))
        return jpatcher_is_in_tarn((_jpatcher *)o);
    void *patcher = nullptr;
    if (object_obex_lookup(o, _sym->s_P, &patcher) != VEK_ERR_NONE || !object_valid(patcher))
        return 0;
    _jpatcher *top = jpatcher_get_toppatcher((_jpatcher *)patcher);
    // Stays null when the top patcher sets no device, and the answer is then 0.
    void *device = nullptr;
    if (top)
        object_method(top, VEK_SYM("getplugdevice"), &device);
    return device ? param_plugdevice_is_Tarn(device) : 0;
}

// Two device classes count; null or an object that is no longer valid gives 0.
long param_plugdevice_is_Tarn(void *device)
{
    if (!object_valid(device))
        return 0;
    symbol *name = object_classname(device);
    return name == VEK_SYM("tarnowner") || name == VEK_SYM("vft_device");
}

VEK_END_C
