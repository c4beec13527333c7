/* The object palette (see the header).
 *
 * Invariant: the per-category slots (labels, click areas, tab positions,
 * icon lists) hold at most PALETTEPOPUP_MAXCATEGORIES entries, and the
 * category count never exceeds that: every loop over categories stops at
 * the count, so a description with more categories cannot write past them.
 * Icons of the categories not shown lie outside the patcher at -100, -100. */
#include "ui/palette/palettepopup.h"
#include "browser/refpage/refpage.h"
#include "graphics/font.h"
#include "kernel/charset.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"
#include "style/jcolor.h"
#include "ui/menus/keycommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a patcher of icon, label and line boxes from a description dictionary, lays it out by
// icon count and turns mouse notices from the icons into help text and insert messages. A double
// click runs build, which fills the box pointers and icon lists, and layout, which places them;
// later clicks on a tab go through select, which only swaps the icons shown. The patcher owns the
// boxes and the palette merely points at them, so forget has to clear those pointers whenever the
// patcher goes. Attachments to the patcher, its view and the icons bring their notices to
// palettepopup_notify.
constexpr long kMax = PALETTEPOPUP_MAXCATEGORIES;
constexpr double kFontSize = 11.6;
const char *const kThinSpace = "\xe2\x80\x89";

// Allocated with object_alloc, so no C++ constructor runs: palettepopup_new sets the fields by
// hand, and the vectors sit behind a pointer instead of being members.
struct t_palettepopup {
    object ob;
    _jpatcher *patcher;
    object *window;
    _jbox *title, *description, *separator, *underline;
    _jbox *labels[kMax];
    _jbox *clickareas[kMax];
    // Left edge and width of each tab, written by layout_labels and read by layout to place the
    // underline.
    double tabx[kMax], tabw[kMax];
    long rows, columns, width, height;
    std::vector<_jbox *> *icons; /* kMax lists, in creation order */
    object *ownerview;
    _dictionary *categories;
    // widest is the largest icon count of the categories shown. It fixes the width, so changing
    // tabs never resizes the palette.
    long count, selected, widest;
};

vekclass *s_class = nullptr;
long s_lastcategory = 0; /* shared by all palettes */

// Decides between the two forms of the palette: tabs with one row of icons, or no tabs and as many
// rows as needed.
bool multi(const t_palettepopup *x) { return x->count >= 2; }

/* A category's dictionary, null past the list. */
_dictionary *category(t_palettepopup *x, long i)
{
    long n = 0;
    atom *av = nullptr;
    if (!x->categories || dictionary_getatoms(x->categories, VEK_SYM("categories"), &n, &av) != VEK_ERR_NONE ||
        i >= n || !atomisdictionary(av + i))
        return nullptr;
    return (_dictionary *)atom_getobj(av + i);
}

long category_total(t_palettepopup *x)
{
    long n = 0;
    atom *av = nullptr;
    if (!x->categories || dictionary_getatoms(x->categories, VEK_SYM("categories"), &n, &av) != VEK_ERR_NONE)
        return 0;
    return n;
}

// A missing category or name gives the empty symbol, so layout_labels can read the name without a
// test.
symbol *category_name(t_palettepopup *x, long i)
{
    symbol *s = nullptr;
    _dictionary *d = category(x, i);
    return d && dictionary_getsym(d, VEK_SYM("name"), &s) == VEK_ERR_NONE && s ? gensym_tr(s->name) : VEK_SYM("");
}

// Keeps the order of the list and drops entries that are not symbols or are empty, so they neither
// make an icon nor count towards widest.
std::vector<symbol *> classes(t_palettepopup *x, long i, const char *key)
{
    std::vector<symbol *> out;
    _dictionary *d = category(x, i);
    long n = 0;
    atom *av = nullptr;
    if (d && dictionary_getatoms(d, gensym(key), &n, &av) == VEK_ERR_NONE)
        for (long k = 0; k < n; k++)
            if (atom_gettype(av + k) == ATOM_SYM && *atom_getsym(av + k)->name)
                out.push_back(atom_getsym(av + k));
    return out;
}

// Boxes that could not be made are null; ignoring them here and in set_rect spares the callers a
// test.
void set_text(_jbox *b, const char *text)
{
    if (!b)
        return;
    object_method(jbox_get_object(b), VEK_SYM("settext"), text);
    jbox_redraw(b);
}

void set_rect(_jbox *b, double l, double t, double w, double h)
{
    if (!b)
        return;
    const _rect r = {l, t, w, h};
    jbox_set_patching_rect(b, &r);
}

_jrgba named(const char *id)
{
    // Grey is preset as the result for when the lookup leaves c untouched.
    _jrgba c = {0.5, 0.5, 0.5, 1};
    jcolor_getcolor(gensym(id), &c, nullptr);
    return c;
}

/* ---- building ---- */

_jbox *make_comment(t_palettepopup *x, bool bold)
{
    // New boxes wait outside the patcher at -100, -100 until layout places them.
    _jbox *b = newobject_sprintf(x->patcher,
                                 "@vekclass comment @patching_rect -100 -100 1 1 @fontsize %.1f @fontname \"%s\"%s "
                                 "@text \"\"",
                                 kFontSize, systemfontname(), bold ? " @fontface bold" : "");
    if (b)
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("vekwindow_posttext"), VEK_SYM("textcolor"));
    return b;
}

_jbox *make_line(t_palettepopup *x, const char *extra)
{
    _jbox *b = newobject_sprintf(x->patcher, "@vekclass tarn.line @patching_rect -100 -100 1 1%s", extra);
    if (b)
        jcolor_linkcolor(jbox_get_object(b), VEK_SYM("toolbar_disabled_active"), VEK_SYM("linecolor"));
    return b;
}

void remap(object *o, const char *message, _jrgba from, _jrgba to)
{
    atom a[8];
    // The message takes eight floats: the colour to replace, then its replacement, each as red,
    // green, blue, alpha.
    const double v[8] = {from.red, from.green, from.blue, from.alpha, to.red, to.green, to.blue, to.alpha};
    for (int i = 0; i < 8; i++)
        atom_setfloat(a + i, v[i]);
    typedmess(o, gensym(message), 8, a);
}

void make_icon(t_palettepopup *x, long index, symbol *cls)
{
    _jbox *b = newobject_sprintf(x->patcher,
                                 "@vekclass svgcolor @patching_rect -100 -100 1 1 @filename %s.svg @dataname \"%s\" "
                                 "@dataindex %ld",
                                 cls->name, cls->name, index);
    if (!b)
        return;
    object *o = (object *)jbox_get_object(b);
    const _jrgba white = {1, 1, 1, 1}, black = {0, 0, 0, 1};
    remap(o, "remap_global", white, named("formatpalette_background"));
    remap(o, "remap_off", black, named("toolbar_enabled_off"));
    remap(o, "remap_mouseover", black, named("toolbar_active_unique"));
    // Without this attachment the icon's mouseenter, mouseleave and mouseup would not reach
    // palettepopup_notify.
    object_attach_byptr(x, o);
    x->icons[index].push_back(b);
}

void make_labels(t_palettepopup *x)
{
    // The colour is written into the box text as numbers, so it is the one in force at build time,
    // unlike the linked colours of make_comment.
    const _jrgba c = named("toolbar_enabled_off");
    for (long i = 0; i < x->count; i++) {
        x->labels[i] = newobject_sprintf(x->patcher,
                                         "@vekclass comment @patching_rect -100 -100 1 1 @fontsize %.1f @fontname "
                                         "\"%s\" @fontface bold @text \"\" @textcolor %.2f %.2f %.2f %.2f",
                                         kFontSize, systemfontname(), c.red, c.green, c.blue, c.alpha);
        if (!multi(x))
            continue;
        x->clickareas[i] = newobject_sprintf(x->patcher, "@vekclass clickscreen @patching_rect -100 -100 1 1");
        // Makes the palette the receiver of the area's "clickscreen_mousedown".
        if (x->clickareas[i])
            object_attr_setobj(jbox_get_object(x->clickareas[i]), VEK_SYM("listener"), (object *)x);
    }
}

/* ---- layout ---- */

const std::vector<_jbox *> &current(t_palettepopup *x) { return x->icons[multi(x) ? x->selected : 0]; }

// The y of the separator and text line below the icons: 32 a row, 17 of margin, and 33 more when
// tabs are on top. One row with tabs gives 32 + 17 + 33 = 82.
double text_y(t_palettepopup *x) { return 32.0 * (double)x->rows + 17 + (multi(x) ? 33 : 0); }

void layout_labels(t_palettepopup *x, double y)
{
    if (x->count == 0)
        return;
    t_jfont *font = jfont_create(systemfontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD, kFontSize);
    // Widths stay 0 when there is no font; the labels are then still placed, 3 wide each.
    double widths[kMax] = {0}, sum = 0;
    for (long i = 0; i < x->count; i++) {
        double h = 0;
        if (font)
            jfont_text_measure(font, category_name(x, i)->name, widths + i, &h);
        sum += widths[i] + 6;
    }
    if (font)
        jfont_destroy(font);
    // Spreads the leftover width between the tabs. At width 240 with texts of 40 and 60, sum is 46
    // + 66 = 112 and gap is 240 - 16 - 112 + 3 = 115, so the tabs start at 8 and 166. A single
    // category must not reach the division by count - 1.
    const double gap = multi(x) ? ((double)x->width - 16 - sum) / (double)(x->count - 1) + 3 : 3;
    const double ly = multi(x) ? 5 : y;
    double left = 8;
    for (long i = 0; i < x->count; i++) {
        set_rect(x->labels[i], left, ly, widths[i] + 3, 30);
        set_text(x->labels[i], category_name(x, i)->name);
        if (multi(x))
            set_rect(x->clickareas[i], left, ly, widths[i] + 3, 30);
        x->tabx[i] = left;
        x->tabw[i] = widths[i] + 3;
        left += widths[i] + 3 + gap;
    }
}

// intro also measures and places the labels. It must have been true once before a call with false,
// as the underline reads the tab positions stored then.
void layout(t_palettepopup *x, bool intro)
{
    const std::vector<_jbox *> &icons = current(x);
    const t_palettelayout l = palettepopup_layout(x->count, (long)icons.size(), x->widest);
    x->rows = l.rows, x->columns = l.columns, x->width = l.width, x->height = l.height;
    const double top = multi(x) ? 33 : 0;
    for (size_t k = 0; k < icons.size(); k++) {
        // Fills row by row: with 17 columns, icon 17 gets i = 0 and j = 1 and lands at 12, 44
        // without tabs. The tests on columns keep a zero out of the division.
        const long i = x->columns > 0 ? (long)k % x->columns : 0, j = x->columns > 0 ? (long)k / x->columns : 0;
        set_rect(icons[k], (double)i * 32 + 12, (double)j * 32 + 12 + top, 24, 24);
    }
    const double y = text_y(x);
    set_rect(x->separator, 0, y, (double)x->width, 1);
    set_rect(x->title, 8, y, 100, 0);
    set_rect(x->description, 108, y, (double)x->width - 108, 0);
    if (intro)
        layout_labels(x, y);
    if (multi(x))
        set_rect(x->underline, x->tabx[x->selected] + 2, 25, x->tabw[x->selected], 3);
    if (x->patcher)
        jpatcher_set_dirty(x->patcher, 0); /* the palette is never a document to save */
}

void select(t_palettepopup *x, long index)
{
    if (index == x->selected || index < 0 || index >= x->count)
        return;
    // Has to come before selected changes, because current() picks its list by it; otherwise the
    // old icons would stay in view under the new ones.
    for (_jbox *b : current(x))
        set_rect(b, -100, -100, 10, 10);
    x->selected = index;
    s_lastcategory = index;
    layout(x, false);
}

void build(t_palettepopup *x)
{
    char text[512];
    std::snprintf(text, sizeof text, "@defrect %.6f %.6f %.6f %.6f @title \"%s\" @presentation 0 @toolbarvisible 0 @noedit 1",
                  200.0, 200.0, 600.0, 400.0, str_tr("Palette"));
    _dictionary *attrs = dictionary_sprintf("%s", text);
    atom a;
    atom_setobj(&a, attrs);
    x->patcher = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 1, &a);
    // The attribute dictionary remains ours after the patcher is made, and is freed even if that
    // failed.
    if (attrs)
        object_free(attrs);
    if (!x->patcher)
        return;
    for (const char *name : {"presentation", "toolbarvisible", "enablehscroll", "enablevscroll"})
        object_attr_setchar(x->patcher, gensym(name), 0);
    object_attr_setchar(x->patcher, VEK_SYM("noedit"), 1);
    object_attr_setchar(x->patcher, VEK_SYM("locked"), 1);
    // The patcher's "free" notice comes through this attachment and leads to forget.
    object_attach_byptr_register(x, x->patcher, VEK_SYM("nobox"));
    jcolor_linkcolor(x->patcher, VEK_SYM("formatpalette_background"), VEK_SYM("locked_bgcolor"));
    x->title = make_comment(x, true);
    x->description = make_comment(x, false);
    x->separator = make_line(x, "");
    x->underline = make_line(x, " @border 2");
    const long total = category_total(x);
    if (total > kMax)
        object_warn((object *)x, "%ld categories: only the first %ld are shown", total, kMax);
    // From here on count is the bound for every slot array, so it is capped before the first icon
    // is made.
    x->count = std::min(total, kMax);
    x->selected = 0;
    x->widest = 0;
    for (long i = 0; i < x->count; i++) {
        for (const char *key : {"primary_classes", "secondary_classes"})
            for (symbol *cls : classes(x, i, key))
                make_icon(x, i, cls);
        x->widest = std::max(x->widest, (long)x->icons[i].size());
    }
    make_labels(x);
    layout(x, true);
}

void open_window(t_palettepopup *x)
{
    build(x);
    if (!x->patcher)
        return;
    // build has already run layout, so width and height are known; the rectangle is set before
    // "vis" so that the window opens at that size.
    const _rect r = {0, 0, (double)x->width, (double)x->height};
    jpatcher_set_defrect(x->patcher, &r);
    layout(x, true);
    object_method(x->patcher, VEK_SYM("vis"));
    x->window = (object *)jpatcher_get_firstview(x->patcher);
    if (x->window)
        object_attach_byptr(x, x->window);
}

/* Forgets the patcher and everything made in it (its "free" notice, or the
 * palette going). */
void forget(t_palettepopup *x)
{
    // Only the window is detached here. The patcher is either going by itself or was detached by
    // teardown.
    if (x->window)
        object_detach_byptr(x, x->window);
    x->patcher = nullptr;
    x->window = nullptr;
    x->title = x->description = x->separator = x->underline = nullptr;
    for (long i = 0; i < kMax; i++) {
        x->labels[i] = x->clickareas[i] = nullptr;
        x->icons[i].clear();
    }
    x->count = 0;
}

/* ---- hovering and inserting ---- */

symbol *dataname(object *icon)
{
    symbol *s = object_attr_getsym(icon, VEK_SYM("dataname"));
    return s ? s : VEK_SYM("");
}

void hover(t_palettepopup *x, object *icon)
{
    // A single category's label sits where the title goes, so it is hidden before the title is
    // written.
    if (x->count == 1 && x->labels[0])
        jbox_set_hidden(x->labels[0], 1);
    char name[257];
    charset_utf8_copy(name, dataname(icon)->name, (long)sizeof name);
    // Only the part up to the first blank is the class name: "abc 1 2" is looked up as "abc". A
    // mouse release still sends the whole text.
    if (char *blank = std::strchr(name, ' '))
        *blank = 0;
    symbol *cls = gensym(name);
    std::string title = name;
    // The key is added only when the class has one; otherwise the title is the bare name.
    if (symbol *key = interface_lookupinsertobj(cls); key && *key->name)
        title += std::string("  (") + kThinSpace + key->name + kThinSpace + ")";
    set_text(x->title, title.c_str());
    symbol *digest = nullptr;
    _dictionary *info = object_refpage_get_class_info_fromclassname_ex(VEK_SYM("box"), cls);
    // A class without a reference page or digest shows an empty description, not the previous
    // icon's.
    if (!info || dictionary_getsym(info, VEK_SYM("digest"), &digest) != VEK_ERR_NONE || !digest)
        digest = VEK_SYM("");
    set_text(x->description, digest->name);
    set_rect(x->description, 108, text_y(x), (double)x->width - 108, 0);
}

bool is_icon(t_palettepopup *x, void *sender)
{
    // Goes through all categories, including those parked out of view. After forget the count is 0
    // and nothing matches.
    for (long i = 0; i < x->count; i++)
        for (_jbox *b : x->icons[i])
            if (jbox_get_object(b) == sender)
                return true;
    return false;
}

/* ---- messages ---- */

void *palettepopup_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_palettepopup *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->patcher = nullptr;
    x->window = x->ownerview = nullptr;
    x->title = x->description = x->separator = x->underline = nullptr;
    for (long i = 0; i < kMax; i++) {
        x->labels[i] = x->clickareas[i] = nullptr;
        x->tabx[i] = x->tabw[i] = 0;
    }
    x->rows = x->columns = x->width = x->height = 0;
    x->icons = new std::vector<_jbox *>[kMax];
    x->categories = nullptr;
    x->count = x->selected = x->widest = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        char name[VEK_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
        short folder = 0;
        t_fourcc type = 0;
        _dictionary *d = nullptr;
        // A failure posts an error but the object is still made. If the file is not found, d stays
        // null and the palette opens with no categories.
        if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0 || dictionary_read(name, folder, &d) != 0)
            object_error((object *)x, "%s: can't read the palette description", atom_getsym(argv)->name);
        x->categories = d;
    }
    return x;
}

void teardown(t_palettepopup *x)
{
    // The order matters: detaching first keeps the patcher's "free" notice from coming back here,
    // and p is a copy because forget sets x->patcher to null before the free.
    if (_jpatcher *p = x->patcher) {
        object_detach_byptr(x, p);
        forget(x);
        object_free(p);
    }
}

void palettepopup_free(t_palettepopup *x)
{
    // Comes before the delete below, since forget still clears the icon lists.
    teardown(x);
    if (x->categories)
        object_free(x->categories);
    delete[] x->icons;
}

/* The view of the patcher the object's box is in. */
object *own_view(t_palettepopup *x)
{
    _jpatcher *p = nullptr;
    object_obex_lookup(x, VEK_SYM("#P"), (void **)&p);
    return p ? (object *)jpatcher_get_firstview(p) : nullptr;
}

// Three cases: an open window is brought up again, a patcher whose window was closed gets a new
// one and is attached to it, and otherwise everything is built.
void palettepopup_dblclick(t_palettepopup *x)
{
    if (x->window) {
        object_method(x->window, VEK_SYM("vis"));
        return;
    }
    if (x->patcher) {
        object_method(x->patcher, VEK_SYM("vis"));
        x->window = (object *)jpatcher_get_firstview(x->patcher);
        if (x->window)
            object_attach_byptr(x, x->window);
        return;
    }
    // A view set from outside takes precedence; the lookup runs only when there is none.
    if (!x->ownerview)
        x->ownerview = own_view(x);
    open_window(x);
}

void palettepopup_clickscreen_mousedown(t_palettepopup *x, _jbox *area, void *, void *, void *, void *)
{
    // Compares box pointers to find the tab. select itself ignores a click on the tab already
    // chosen.
    for (long i = 0; i < x->count && multi(x); i++)
        if (x->clickareas[i] == area)
            select(x, i);
}

void palettepopup_notify(t_palettepopup *x, symbol *, symbol *msg, void *sender, void *)
{
    // Handled before the window's notice because it also drops the window pointer.
    if (sender == x->patcher && msg == VEK_SYM("free")) {
        forget(x);
        return;
    }
    if (sender == x->window && msg == VEK_SYM("free")) {
        x->window = nullptr; /* the patcher stays; the next double click shows it again */
        return;
    }
    if (!is_icon(x, sender))
        return;
    object *icon = (object *)sender;
    if (msg == VEK_SYM("mouseenter")) {
        hover(x, icon);
    } else if (msg == VEK_SYM("mouseleave")) {
        set_text(x->title, "");
        // The palette is not attached to the owner view and gets no notice when that goes, hence
        // the validity test before sending.
        set_text(x->description, "");
    } else if (msg == VEK_SYM("mouseup") && x->ownerview && object_valid(x->ownerview)) {
        atom a;
        atom_setsym(&a, dataname(icon));
        object_method_typed(x->ownerview, VEK_SYM("insertincenter"), 1, &a, nullptr);
    }
}

/* ---- "webtest": a box class with no behaviour ---- */

struct t_webtest {
    object ob;
    void *fields[5];
};

void *webtest_new(symbol *, long, atom *)
{
    auto *x = (t_webtest *)object_alloc(class_findbyname(VEK_SYM("box"), VEK_SYM("webtest")));
    // Nothing here fills the fields afterwards, which is why the class is registered without a
    // free method.
    if (x)
        std::fill(x->fields, x->fields + 5, nullptr);
    return x;
}

t_vek_err webtest_notify(t_webtest *, symbol *, symbol *, void *, void *) { return VEK_ERR_NONE; }

} // namespace

VEK_BEGIN_C

void palettepopup_initclass(void)
{
    // Makes repeated calls harmless: both classes are registered once, with s_class as the mark.
    if (s_class)
        return;
    vekclass *c = class_new("palettepopup", (method)palettepopup_new, (method)palettepopup_free,
                            sizeof(t_palettepopup), nullptr, ATOM_GIMME, 0L);
    class_addmethod(c, (method)palettepopup_dblclick, "dblclick", ATOM_CANT, 0L);
    class_addmethod(c, (method)palettepopup_clickscreen_mousedown, "clickscreen_mousedown", ATOM_CANT, 0L);
    class_addmethod(c, (method)palettepopup_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), c);
    s_class = c;
    vekclass *w = class_new("webtest", (method)webtest_new, nullptr, sizeof(t_webtest), nullptr, ATOM_GIMME, 0L);
    class_addmethod(w, (method)webtest_notify, "notify", ATOM_CANT, 0L);
    class_register(VEK_SYM("box"), w);
}

// Pure arithmetic on the counts. Both forms leave 32 below text_y for the text: with tabs 32 + 82
// = 114 against 82, with one plain row 32 + 49 = 81 against 49.
t_palettelayout palettepopup_layout(long categories, long shown, long widest)
{
    t_palettelayout l = {0, 0, 0, 0};
    long band = 32, extra = 82;
    if (categories >= 2) {
        l.columns = widest;
        l.rows = 1;
    } else {
        const long s = std::max(shown, 0L);
        l.columns = 17;
        long q = s / 17, r = s % 17;
        // Narrows the grid when the last row is nearly full, to even out the rows. For 30 icons q
        // is 1 and r is 13, so columns become 17 - 4 / 2 = 15 and the rows hold 15 and 15 instead
        // of 17 and 13.
        if (r >= 12 && s >= 17) {
            l.columns = 17 - (17 - r) / (q + 1);
            q = s / l.columns;
            r = s % l.columns;
        }
        l.rows = q + (r != 0 ? 1 : 0);
        // A single row is only as wide as its icons. No icons at all give 0 rows and a band of 0.
        if (l.rows == 1)
            l.columns = s;
        else
            band = 32 * l.rows;
        extra = 49;
    }
    // 240 is the width of 7 columns (32 * 7 + 16) and serves as the minimum for fewer.
    l.width = l.columns < 8 ? 240 : 32 * l.columns + 16;
    l.height = band + extra;
    return l;
}

// Null clears the description. An open palette keeps its boxes, since names and classes are read
// only while building.
void palettepopup_setdescription(object *o, _dictionary *d)
{
    auto *x = (t_palettepopup *)o;
    if (!x)
        return;
    if (x->categories)
        object_free(x->categories);
    x->categories = d ? dictionary_clone(d) : nullptr;
}

// The field is read at each mouse release, so a new view also receives the clicks of a palette
// already open. The palette does not own it.
void palettepopup_setownerview(object *o, object *view)
{
    if (o)
        ((t_palettepopup *)o)->ownerview = view;
}

// The patcher can outlive its window, so a non-null result does not prove that a window is
// showing.
object *palettepopup_getpatcher(object *o) { return o ? (object *)((t_palettepopup *)o)->patcher : nullptr; }

VEK_END_C
