/* Box text and fonts: the font attributes and their setters, text colour
 * and justification, the protocol that keeps a text box's shape through a
 * font change, line and width fitting, the default size, and how the box's
 * text atoms reach its text field.
 *
 * Layout figures come only from the text field ("getlayoutinfo"); when it
 * cannot measure (no font layer), every step that needs a figure leaves the
 * box as it is, so a headless box keeps the size it was given. Text
 * measurements live in the box's extension store only between the two
 * halves of one font change.
 *
 * A text box's field is made on first use (jbox_textfield): until then the
 * box's atoms, or the object it wraps, hold the text, so what only reads
 * the text (saving, searching, a field's colour) takes it from there and
 * what changes, measures or shows it makes the field. */
#include "patcher/accessors.h"
#include "kernel/appinterfaces.h"
#include "kernel/bitcast.h"
#include "patcher/patcher_private.h"
#include "patcher/textfield.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

#define BFIELD(f) ((long)offsetof(_jbox, f))

struct layout {
    double width, height, minwidth, minheight;
    long lines;
};

/* The text laid out at a size; false when the text field cannot measure. */
bool lay_out(_jbox *b, double width, double height, layout *out)
{
    object *tf = jbox_textfield(b);
    method m = object_valid(tf) ? zgetfn(tf, VEK_SYM("getlayoutinfo")) : nullptr;
    if (!m)
        return false;
    layout l = {width, height, 0, 0, 0};
    t_ptr_int err = (t_ptr_int)((void *(*)(void *, long, double *, double *, long *, double *, double *))m)(
        tf, 1, &l.width, &l.height, &l.lines, &l.minwidth, &l.minheight);
    if (err != 0)
        return false;
    *out = l;
    return true;
}

struct measurements {
    long lines;
    double ratio;
    long plines;
    double pratio;
    char presentation;
};


void notify(_jbox *b, const char *what) { jpatcher_boxnotify(b->b_patcher, b, gensym(what)); }

void mark_set_on_box(_jbox *b, symbol *name)
{
    if (interface_object_attr_isstyleattr(b, name))
        interface_object_attr_setinherited(b, name, 0);
}

/* The font change protocol around storing one font field. */
template <typename Store> void font_change(_jbox *b, symbol *name, Store store)
{
    jbox_prepareforfontchanges(b);
    store();
    mark_set_on_box(b, name);
    jbox_updatesizeafterfontchanges(b);
    jbox_fontchanged(b, name);
}

t_vek_err get_fontname(_jbox *b, void *, long *ac, atom **av) { return atom_answer_sym(ac, av, jbox_fontname(b)); }

t_vek_err set_fontname(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    symbol *s = atom_getsym(av);
    bool stored = true;
    font_change(b, VEK_SYM("fontname"), [&] { stored = jbox_setfontname(b, s ? s : VEK_SYM("")); });
    return stored ? VEK_ERR_NONE : VEK_ERR_OUT_OF_MEMORY;
}

t_vek_err set_fontface(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    char face;
    if (av->a_type == ATOM_SYM) {
        symbol *s = av->a_w.w_sym;
        face = s == VEK_SYM("bold") ? 1 : s == VEK_SYM("italic") ? 2 : s == VEK_SYM("bold_italic") ? 3 : 0;
    } else if (av->a_type == ATOM_LONG)
        face = (char)av->a_w.w_long;
    else
        return VEK_ERR_NONE;
    font_change(b, VEK_SYM("fontface"), [&] { b->b_fontface = face; });
    return VEK_ERR_NONE;
}

t_vek_err set_fontsize(_jbox *b, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    jbox_setfontsize(b, atom_getfloat(av));
    return VEK_ERR_NONE;
}

t_vek_err answer_n(long *ac, atom **av, long n)
{
    char alloc = 0;
    if ((n == 1 ? atom_alloc(ac, av, &alloc) : atom_alloc_array(n, ac, av, &alloc)) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    *ac = n;
    return VEK_ERR_NONE;
}

/* The colour a new text field starts with: a field not made yet holds it,
 * and setting it asks for no field. */
const _jrgba kFreshTextColor = {0, 0, 0, 1};

t_vek_err get_textcolor(_jbox *b, void *, long *ac, atom **av)
{
    if (!object_valid(b->b_textfield) && !(b->b_state & JBOX_STATE_LAZYTEXT)) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    _jrgba c = kFreshTextColor;
    if (object_valid(b->b_textfield))
        object_attr_getcolor(b->b_textfield, VEK_SYM("textcolor"), &c);
    if (answer_n(ac, av, 4) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    jrgba_to_atoms(&c, *av);
    return VEK_ERR_NONE;
}

t_vek_err set_textcolor(_jbox *b, void *, long ac, atom *av)
{
    _jrgba c;
    if (ac < 4 || atoms_to_jrgba(ac, av, &c) != VEK_ERR_NONE)
        return VEK_ERR_NONE;
    if (!b->b_textfield && jrgba_compare(&c, &kFreshTextColor))
        return VEK_ERR_NONE;
    if (object *tf = jbox_textfield(b))
        object_attr_setcolor(tf, VEK_SYM("textcolor"), &c);
    return VEK_ERR_NONE;
}

t_vek_err get_boxatoms(_jbox *b, void *, long *ac, atom **av)
{
    if (!b->b_boxatoms)
        return VEK_ERR_GENERIC;
    long n = atombuf_count(b->b_boxatoms);
    if (n == 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    if (answer_n(ac, av, n) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    atom *src = atombuf_firstatom(b->b_boxatoms);
    for (long i = 0; i < n; i++) {
        atom *a = *av + i;
        char text[256];
        switch (src[i].a_type) {
        case ATOM_SEMI: atom_setsym(a, VEK_SYM(";")); break;
        case ATOM_COMMA: atom_setsym(a, VEK_SYM(",")); break;
        case ATOM_DOLLAR:
            std::snprintf(text, sizeof text, "$%ld ", (long)src[i].a_w.w_long);
            atom_setsym(a, gensym(text));
            break;
        case ATOM_DOLLSYM:
            std::snprintf(text, sizeof text, "$%s", src[i].a_w.w_sym->name);
            atom_setsym(a, gensym(text));
            break;
        default: *a = src[i]; break;
        }
    }
    return VEK_ERR_NONE;
}


t_vek_err set_textjustification(_jbox *b, void *, long ac, atom *av)
{
    if (ac > 0 && av && av->a_type == ATOM_LONG)
        jbox_settextjustification(b, (unsigned char)av->a_w.w_long);
    return VEK_ERR_NONE;
}

/* The named rectangle from a view (its presentation or patching), a name,
 * or "patching_rect". */
symbol *rect_named(long argc, atom *argv, void **view)
{
    *view = nullptr;
    if (argc > 0 && argv[0].a_type == ATOM_OBJ) {
        *view = argv[0].a_w.w_obj;
        return object_valid(*view) && object_attr_getchar(*view, VEK_SYM("presentation")) ? VEK_SYM("presentation_rect")
                                                                                   : VEK_SYM("patching_rect");
    }
    if (argc > 0 && argv[0].a_type == ATOM_SYM)
        return argv[0].a_w.w_sym;
    return VEK_SYM("patching_rect");
}

_rect stored(_jbox *b, symbol *name)
{
    _rect r = {0, 0, 0, 0};
    jbox_getrect(b, name, &r);
    return r;
}

/* ---- messages ---- */

void *box_reline(_jbox *b, symbol *name, long lines) { jbox_reline(b, name, lines); return nullptr; }
void *box_settext(_jbox *b, const char *text) { jbox_settext(b, text); return nullptr; }
void *box_bfont(_jbox *b, long size, long number) { jbox_bfont(b, size, number); return nullptr; }
void *box_fontchanged(_jbox *b, symbol *name) { jbox_fontchanged(b, name); return nullptr; }
void *box_measuretext(_jbox *b, symbol *name, long *lines, double *ratio)
{
    jbox_measuretext(b, name, lines, ratio);
    return nullptr;
}
void *box_fontfixwidth(_jbox *b, symbol *name, long lines, double *ratio)
{
    jbox_fontfixwidth(b, name, lines, ratio ? *ratio : 0);
    return nullptr;
}

void setting(vekclass *c, const char *name, const char *key, const char *value, bool translate = false)
{
    atom a;
    atom_setsym(&a, translate ? gensym_tr(value) : gensym(value));
    class_attr_addattr_atoms(c, name, key, VEK_SYM("symbol"), 0, 1, &a);
}

void flags(vekclass *c, const char *name)
{
    for (const char *f : {"save", "paint", "jboxattr"})
        class_attr_addattr_parse(c, name, f, VEK_SYM("long"), 0, "1");
}

void font_attr(vekclass *c, _attr *a, const char *style, const char *label, const char *category)
{
    class_addattr(c, a);
    const char *name = a->name->name;
    flags(c, name);
    setting(c, name, "style", style);
    setting(c, name, "label", label, true);
    setting(c, name, "category", category, true);
}

/* The fonts boxes have had, a name with a size, by number from 1; 0 is no
 * name at size 0, what a box holds before its font is set. An entry, once
 * filled, stays; kWideFont marks a font kept with the box's rare settings
 * because the table had no room left. Sizes are matched by their bits, so
 * every value, not-a-number too, reads back as it was given. */
constexpr unsigned kWideFont = 255;
struct font_entry {
    std::atomic<symbol *> name;
    std::atomic<uint64_t> size;
};
font_entry s_fonts[kWideFont];
unsigned s_fontcount = 1; /* under s_fontmutex */
std::mutex s_fontmutex;
/* The numbers of the filled entries by a hash of their font, at most half
 * full, so a font is found or known absent in a step or two however many
 * the table holds. A slot is filled once, under the lock, after its entry. */
constexpr unsigned kFontSlots = 512;
std::atomic<unsigned char> s_fontslots[kFontSlots];

uint64_t size_bits(double size) { return vek_bit_cast<uint64_t>(size); }

double size_of_bits(uint64_t bits) { return vek_bit_cast<double>(bits); }

bool font_is(unsigned n, symbol *name, uint64_t size)
{
    return s_fonts[n].name.load(std::memory_order_relaxed) == name &&
           s_fonts[n].size.load(std::memory_order_relaxed) == size;
}

/* The font's slot in s_fontslots, or the empty slot where it would go. */
unsigned font_slot(symbol *name, uint64_t size)
{
    uint64_t h = ((uint64_t)(uintptr_t)name ^ (size * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    unsigned i = (unsigned)(h >> 32) % kFontSlots;
    for (;; i = (i + 1) % kFontSlots) {
        unsigned n = s_fontslots[i].load(std::memory_order_acquire);
        if (!n || font_is(n, name, size))
            return i;
    }
}

unsigned font_number(symbol *name, uint64_t size)
{
    if (!name && !size)
        return 0;
    if (unsigned n = s_fontslots[font_slot(name, size)].load(std::memory_order_acquire))
        return n;
    std::lock_guard<std::mutex> lock(s_fontmutex);
    unsigned slot = font_slot(name, size); /* another thread may have filled it */
    if (unsigned n = s_fontslots[slot].load(std::memory_order_relaxed))
        return n;
    if (s_fontcount == kWideFont)
        return kWideFont;
    unsigned n = s_fontcount++;
    s_fonts[n].name.store(name, std::memory_order_relaxed);
    s_fonts[n].size.store(size, std::memory_order_relaxed);
    s_fontslots[slot].store((unsigned char)n, std::memory_order_release);
    return n;
}

} // namespace

symbol *jbox_fontname(const _jbox *b)
{
    unsigned n = b->b_fontnum;
    return n < kWideFont ? s_fonts[n].name.load(std::memory_order_relaxed) : jbox_rarefields(b).fontname;
}

double jbox_fontsize(const _jbox *b)
{
    unsigned n = b->b_fontnum;
    return n < kWideFont ? size_of_bits(s_fonts[n].size.load(std::memory_order_relaxed)) : jbox_rarefields(b).fontsize;
}

bool jbox_setfont(_jbox *b, symbol *name, double size)
{
    const uint64_t bits = size_bits(size);
    if (b->b_fontnum < kWideFont && font_is(b->b_fontnum, name, bits))
        return true;
    unsigned n = font_number(name, bits);
    if (n == kWideFont) {
        jbox_rare *r = jbox_rarefields_make(b);
        if (!r)
            return false;
        r->fontname = name;
        r->fontsize = size;
    }
    b->b_fontnum = (unsigned char)n;
    return true;
}

bool jbox_setfontname(_jbox *b, symbol *name) { return jbox_setfont(b, name, jbox_fontsize(b)); }

namespace {

t_vek_err get_fontsize(_jbox *b, void *, long *ac, atom **av) { return atom_answer_float(ac, av, jbox_fontsize(b)); }

} // namespace

/* The box layer's text attributes and messages, by the class's flags. */
void jbox_text_initclass(vekclass *c, long boxflags)
{
    bool text = boxflags & BOXFLAG_TEXTFIELD;
    if (text || (boxflags & BOXFLAG_FONTATTR)) {
        symbol *fl = VEK_SYM("float64");
        font_attr(c, attribute_new("fontname", VEK_SYM("symbol"), 0, (method)get_fontname, (method)set_fontname),
                  "font", "Font Name", "Font");
        font_attr(c, attr_offset_new("fontface", VEK_SYM("char"), 0, nullptr, (method)set_fontface, BFIELD(b_fontface)),
                  "enumindex", "Font Style", "Font");
        class_attr_addattr_parse(c, "fontface", "enumvals", VEK_SYM("atom"), 0, "regular bold italic \"bold italic\"");
        font_attr(c, attribute_new("fontsize", fl, 0, (method)get_fontsize, (method)set_fontsize), "enum",
                  "Font Size", "Font");
        class_attr_addattr_parse(c, "fontsize", "enumvals", VEK_SYM("atom"), 0, "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72");
        font_attr(c, attribute_new("textcolor", fl, 0, (method)get_textcolor, (method)set_textcolor), "rgba",
                  "Text Color", "Color");
        class_attr_addattr_parse(c, "textcolor", "default", VEK_SYM("atom"), 0, "0. 0. 0. 1.");
        class_addattr(c, attribute_new("boxatoms", VEK_SYM("atom"), 0x202, (method)get_boxatoms, (method)attr_setter_refuse));
        class_attr_addattr_parse(c, "boxatoms", "invisible", VEK_SYM("long"), 0, "1");
        class_attr_addattr_parse(c, "boxatoms", "jboxattr", VEK_SYM("long"), 0, "1");
    }
    if (boxflags & BOXFLAG_TEXTJUSTIFICATION) {
        font_attr(c,
                  attr_offset_new("textjustification", VEK_SYM("char"), 0, nullptr, (method)set_textjustification,
                                  BFIELD(b_textjustification)),
                  "enumindex", "Text Justification", "Font");
        class_attr_addattr_parse(c, "textjustification", "enumvals", VEK_SYM("atom"), 0, "left center right");
        class_attr_addattr_parse(c, "textjustification", "default", VEK_SYM("atom"), 0, "0");
    }
    if (boxflags & BOXFLAG_FIXWIDTH)
        class_addmethod(c, (method)(text ? (method)jbox_bfixwidth : (method)jbox_set_to_defaultsize), "bfixwidth",
                        ATOM_GIMME, 0);
    if (text) {
        class_addmethod(c, (method)box_reline, "reline", ATOM_CANT, 0);
        class_addmethod(c, (method)box_settext, "settext", ATOM_CANT, 0);
        class_addmethod(c, (method)box_bfont, "bfont", ATOM_CANT, 0);
        class_addmethod(c, (method)box_fontchanged, "fontchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)box_measuretext, "measuretext", ATOM_CANT, 0);
        class_addmethod(c, (method)box_fontfixwidth, "fontfixwidth", ATOM_CANT, 0);
    }
}

VEK_BEGIN_C

void jbox_prepareforfontchanges(_jbox *b)
{
    if (!b || !(b->b_state & JBOX_STATE_READY) || !zgetfn(b, VEK_SYM("measuretext")))
        return;
    measurements *m = (measurements *)sysmem_newptrclear(sizeof(measurements));
    if (!m)
        return;
    jbox_measuretext(b, VEK_SYM("patching_rect"), &m->lines, &m->ratio);
    if (b->b_presentation) {
        m->presentation = 1;
        jbox_measuretext(b, VEK_SYM("presentation_rect"), &m->plines, &m->pratio);
    }
    object_obex_chuck(b, VEK_SYM("boxtextmeasurements"));
    object_obex_storeflags(b, VEK_SYM("boxtextmeasurements"), m, OBEX_STORE_MEMORY);
}

void jbox_updatesizeafterfontchanges(_jbox *b)
{
    void *found = nullptr;
    if (!b || object_obex_lookup(b, VEK_SYM("boxtextmeasurements"), &found) != VEK_ERR_NONE || !found)
        return;
    measurements m = *(measurements *)found;
    object_obex_chuck(b, VEK_SYM("boxtextmeasurements"));
    sysmem_freeptr(found);
    jbox_fontfixwidth(b, VEK_SYM("patching_rect"), m.lines, m.ratio);
    if (m.presentation)
        jbox_fontfixwidth(b, VEK_SYM("presentation_rect"), m.plines, m.pratio);
}

void jbox_setfontsize(_jbox *b, double size)
{
    if (!b)
        return;
    /* an old document's sizes are in another unit; with no font layer to
     * measure the ratio they stand as given */
    font_change(b, VEK_SYM("fontsize"), [&] { jbox_setfont(b, jbox_fontname(b), size < 4 ? 4 : size); });
}

void jbox_fontchanged(_jbox *b, symbol *name)
{
    if (!b)
        return;
    if (!(b->b_state & JBOX_STATE_DEFERRED))
        jbox_validaterects(b);
    if (name == VEK_SYM("textjustification"))
        jbox_settextjustification(b, b->b_textjustification);
    jbox_redraw(b);
}

void jbox_measuretext(_jbox *b, symbol *name, long *lines, double *ratio)
{
    if (!b || !object_valid(jbox_textfield(b)))
        return;
    _rect r = {0, 0, 0, 0};
    object_attr_get_rect(b, name, &r);
    layout l;
    if (!lay_out(b, r.width, r.height, &l))
        return;
    if (lines)
        *lines = l.lines;
    if (ratio)
        *ratio = r.width != 0 ? l.width / r.width : 0;
}

void jbox_reline(_jbox *b, symbol *name, long lines)
{
    object *tf = b ? jbox_textfield(b) : nullptr;
    if (!object_valid(tf) || object_attr_getchar(tf, VEK_SYM("useellipsis")))
        return;
    long want = lines ? lines : 1;
    _rect r = stored(b, name);
    layout l;
    if (!lay_out(b, r.width, r.height, &l))
        return;
    if (l.lines >= 1 && l.lines <= 30 && l.lines != want && lines != 0) {
        double start = l.minwidth > r.width ? l.minwidth : r.width, w = start, step = l.lines > want ? 2 : -2;
        double minimum = l.minwidth, height = l.height;
        bool found = false;
        while (!found) {
            w += step;
            layout t;
            if (!lay_out(b, w, r.height, &t))
                break;
            minimum = t.minwidth, height = t.height;
            if (t.lines == want)
                found = true;
            else if (w > 4800 || w < minimum)
                break;
        }
        if (!found)
            w = minimum > r.width ? minimum : r.width;
        jbox_setrect(b, name, r.x, r.y, w, height);
        notify(b, "textchanged");
    } else if (l.lines >= 2 && l.lines <= 30 && lines == 0) {
        layout one;
        if (lay_out(b, 40000, r.height, &one) && r.width * 1.2 + 100 > one.width)
            jbox_setrect(b, name, r.x, r.y, one.width, r.height);
    } else if (l.width > r.width) {
        jbox_setrect(b, name, r.x, r.y, l.width, l.height > r.height ? l.height : r.height);
    } else if (l.height > r.height) {
        jbox_setrect(b, name, r.x, r.y, r.width, l.height);
    }
}

void jbox_fontfixwidth(_jbox *b, symbol *name, long lines, double ratio)
{
    object *tf = b ? jbox_textfield(b) : nullptr;
    if (!object_valid(tf))
        return;
    jbox_reline(b, name, lines);
    _rect r = stored(b, name);
    layout l;
    if (!lay_out(b, r.width, r.height, &l))
        return;
    double w = ratio != 0 ? std::ceil(l.width / ratio) : r.width;
    if (object_attr_getchar(tf, VEK_SYM("isediting")))
        object_method(tf, VEK_SYM("textchanged"));
    jbox_setrect(b, name, r.x, r.y, w, r.height);
}

void *jbox_bfixwidth(_jbox *b, symbol *, long argc, atom *argv)
{
    jbox_bfixwidth_atleast(b, argc, argv, 0);
    return nullptr;
}

VEK_END_C

void jbox_bfixwidth_atleast(_jbox *b, long argc, atom *argv, double floor)
{
    object *tf = b ? jbox_textfield(b) : nullptr;
    if (!object_valid(tf))
        return;
    void *view = nullptr;
    symbol *name = rect_named(argc, argv, &view);
    _rect r = stored(b, name);
    if (name == VEK_SYM("presentation_rect") && !b->b_presentation && (r.width <= 0 || r.height <= 0))
        return;
    _jpatcher *p = b->b_patcher;
    long m = jbox_numinlets(b) > jbox_numoutlets(b) ? jbox_numinlets(b) : jbox_numoutlets(b);
    double minimum = 2 * p->p_inletinset + m * p->p_inlettargetwidth + (m - 1) * p->p_inlettargetwidth / 2;
    minimum = std::max(minimum, floor);
    double maximum = 1200;
    if (view) {
        double span[4] = {0, 0, 0, 0};
        _rect at = {0, 0, 0, 0};
        if (object_attr_getdouble_array(view, VEK_SYM("viewspan"), 4, span) == 4 &&
            jbox_get_rect_for_view(b, view, &at) == VEK_ERR_NONE)
            maximum = span[0] + span[2] - at.x;
    }
    if (method fit = zgetfn(tf, VEK_SYM("sizeboxtofittext")))
        ((void *(*)(void *, symbol *, double, double))fit)(tf, name, minimum, maximum);
    notify(b, "textchanged");
}

VEK_BEGIN_C

void *jbox_set_to_defaultsize(_jbox *b, symbol *, long argc, atom *argv)
{
    if (!b)
        return nullptr;
    void *view = nullptr;
    symbol *name = rect_named(argc, argv, &view);
    _dictionary *proto = dictionary_prototypefromclass(object_class(b));
    _rect r = {0, 0, 0, 0};
    bool present = proto && dictionary_gettrect(proto, name, &r) == VEK_ERR_NONE;
    bool usable = present && r.width != 0 && r.height != 0;
    if (!usable) {
        if (name == VEK_SYM("presentation_rect")) {
            usable = proto && (dictionary_gettrect(proto, VEK_SYM("patching_rect"), &r) == VEK_ERR_NONE ||
                               dictionary_gettrect(proto, VEK_SYM("rect"), &r) == VEK_ERR_NONE);
        } else if (name == VEK_SYM("patching_rect")) {
            usable = present || (proto && dictionary_gettrect(proto, VEK_SYM("rect"), &r) == VEK_ERR_NONE);
        }
    }
    if (!usable)
        return nullptr;
    if (name == VEK_SYM("patching_rect"))
        jbox_set_patching_size(b, r.width, r.height);
    else
        jbox_set_presentation_size(b, r.width, r.height);
    return nullptr;
}

t_vek_err jbox_setrect_scalefontsize(_jbox *b, symbol *name, const _rect *rect)
{
    if (!b || !rect)
        return VEK_ERR_GENERIC;
    if (b->b_growboth || !object_valid(jbox_textfield(b)))
        return jbox_set_rect_for_sym(b, name, rect);
    _rect r = stored(b, name);
    layout l;
    long lines = lay_out(b, r.width, r.height, &l) ? l.lines : 0;
    if (r.height > 0)
        jbox_set_fontsize(b, jbox_fontsize(b) * rect->height / r.height);
    t_vek_err err = jbox_set_rect_for_sym(b, name, rect);
    jbox_reline(b, name, lines);
    return err;
}

void jbox_settextjustification(_jbox *b, long value)
{
    if (!b)
        return;
    b->b_textjustification = value == 1 ? 1 : value == 2 ? 2 : 0;
    object *tf = b->b_textfield;
    if (!object_valid(tf))
        return;
    static const char bits[3] = {1, 4, 2};
    char j = (char)object_attr_getchar(tf, VEK_SYM("justification"));
    object_attr_setchar(tf, VEK_SYM("justification"), (char)((j & ~7) | bits[(int)b->b_textjustification]));
    if (object_attr_getchar(tf, VEK_SYM("isediting")))
        object_method(tf, VEK_SYM("textchanged"));
}

void jbox_bfont(_jbox *b, long size, long number)
{
    if (!b)
        return;
    symbol *name = nullptr;
    short s = 0;
    jpatcher_getboxfont(b->b_patcher, (short)number, &s, &name);
    if (name && name != VEK_SYM(""))
        jbox_setfontname(b, name);
    if ((unsigned short)size > 0)
        jbox_setfont(b, jbox_fontname(b), (unsigned short)size);
    object_method(b, VEK_SYM("fontchanged"), VEK_SYM("fontsize"));
}

void jbox_settext(_jbox *b, const char *text)
{
    object *tf = b ? jbox_textfield(b) : nullptr;
    if (!object_valid(tf))
        return;
    textfield_settext(tf, text ? text : "");
    if (b->b_useimagebuffer)
        jbox_redraw(b);
}

/* A field not made yet takes the atoms when it is made. */
void jbox_updatetextfield_lock(_jbox *b, long mode, systhread_mutex mutex)
{
    if (!b || !b->b_boxatoms || !object_valid(b->b_textfield))
        return;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return;
    long length = 0;
    long tflags = b->b_newobj ? 3 : 0;
    if (!mode) {
        atombuf_totext_flags(b->b_boxatoms, h, &length, tflags);
    } else if (mutex) {
        systhread_mutex_lock(mutex);
        atombuf_totext_flags(b->b_boxatoms, h, &length, tflags);
        systhread_mutex_unlock(mutex);
    } else {
        void *sched = scheduler_fromobject(b);
        systhread_mutex timer = sched ? scheduler_get_timer_critical(sched) : nullptr;
        if (timer)
            systhread_mutex_lock(timer);
        else
            critical_enter(nullptr);
        atombuf_totext_flags(b->b_boxatoms, h, &length, tflags);
        if (timer)
            systhread_mutex_unlock(timer);
        else
            critical_exit(nullptr);
    }
    if (*h) {
        textfield_settext(b->b_textfield, *h);
        if (b->b_useimagebuffer)
            jbox_redraw(b);
    }
    sysmem_freehandle(h);
}

void jbox_updatetextfield(_jbox *b) { jbox_updatetextfield_lock(b, 0, nullptr); }
void jbox_updatetextfield_lockmutex(_jbox *b, systhread_mutex mutex) { jbox_updatetextfield_lock(b, 1, mutex); }
void jbox_updatetextfield_safe(_jbox *b, long mode) { jbox_updatetextfield_lock(b, mode, nullptr); }

VEK_END_C

std::string jbox_atoms_text(_jbox *b)
{
    std::string text;
    t_handle h = b && b->b_boxatoms ? sysmem_newhandle(0) : nullptr;
    long length = 0;
    if (h && atombuf_totext_flags(b->b_boxatoms, h, &length, b->b_newobj ? 3 : 0) == VEK_ERR_NONE && *h)
        text = *h;
    if (h)
        sysmem_freehandle(h);
    return text;
}

/* The class finishes its field ("preparetextfield": margins and editing
 * settings); a field made once the box is being readied starts ready. */
object *jbox_maketextfield(_jbox *b, const char *text)
{
    atom a;
    atom_setobj(&a, b);
    b->b_state &= ~JBOX_STATE_LAZYTEXT;
    b->b_textfield = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("textfield"), 1, &a);
    object *tf = b->b_textfield;
    if (!object_valid(tf))
        return nullptr;
    jbox_settextjustification(b, b->b_textjustification);
    if (text && *text)
        textfield_settext(tf, text);
    if (method prepare = zgetfn(b, VEK_SYM("preparetextfield")))
        ((void *(*)(_jbox *, object *))prepare)(b, tf);
    if (b->b_state & JBOX_STATE_TEXTREADY)
        object_attr_setchar(tf, VEK_SYM("ready"), 1);
    return tf;
}

object *jbox_textfield(_jbox *b)
{
    if (b && !b->b_textfield && (b->b_state & JBOX_STATE_LAZYTEXT))
        return jbox_maketextfield(b, jbox_atoms_text(b).c_str());
    return b ? b->b_textfield : nullptr;
}

bool jbox_shown_text(_jbox *b, std::string *text)
{
    if (object_valid(b->b_textfield))
        *text = textfield_gettext(b->b_textfield);
    else if (b->b_state & JBOX_STATE_LAZYTEXT)
        *text = jbox_atoms_text(b);
    else
        return false;
    return true;
}

/* ---- text atoms shared by object boxes of one text ----
 *
 * An object box made with the same text as the last object box of its
 * first word takes that box's atoms instead of a copy: a chain of "+ 1"
 * keeps one record. Shared atoms are never changed in place (a box that
 * takes another text lets go of them), so every holder reads the text it
 * was made with. A record held by two or more boxes has its holder count
 * here; one held by one box is that box's alone, as any other. */
namespace {

struct shared_texts {
    std::mutex lock;
    std::unordered_map<symbol *, atombuf *> last;  /* the last object box's atoms of each first word */
    std::unordered_map<atombuf *, long> holders;   /* records held by two or more boxes */
};

shared_texts &texts()
{
    static shared_texts *s = new shared_texts; /* kept for the life of the process */
    return *s;
}

/* The first word of atoms that can be shared, else null. */
symbol *share_word(const atombuf *ab)
{
    if (!ab || ab->a_argc < 1 || ab->a_argv[0].a_type != ATOM_SYM)
        return nullptr;
    return ab->a_argv[0].a_w.w_sym;
}

/* Bit for bit: atom_equal takes 0. and -0. for one value, and their texts differ. */
bool same_atoms(const atombuf *a, const atombuf *b)
{
    if (a->a_argc != b->a_argc)
        return false;
    for (long i = 0; i < a->a_argc; i++)
        if (a->a_argv[i].a_type != b->a_argv[i].a_type ||
            std::memcmp(&a->a_argv[i].a_w, &b->a_argv[i].a_w, sizeof(a->a_argv[i].a_w)) != 0)
            return false;
    return true;
}

} // namespace

void jbox_textatoms_share(_jbox *b)
{
    atombuf *mine = b->b_boxatoms;
    symbol *word = share_word(mine);
    if (!word)
        return;
    shared_texts &s = texts();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.holders.count(mine))
            return;
        atombuf *&last = s.last[word];
        if (!last || last == mine || !same_atoms(last, mine)) {
            last = mine;
            return;
        }
        auto h = s.holders.try_emplace(last, 1).first; /* no node made when held already */
        h->second++;
        b->b_boxatoms = last;
    }
    atombuf_free(mine);
}

void jbox_textatoms_release(atombuf *ab)
{
    if (symbol *word = share_word(ab)) {
        shared_texts &s = texts();
        std::lock_guard<std::mutex> hold(s.lock);
        auto h = s.holders.find(ab);
        if (h != s.holders.end()) {
            if (--h->second < 2)
                s.holders.erase(h);
            return;
        }
        auto l = s.last.find(word);
        if (l != s.last.end() && l->second == ab)
            s.last.erase(l);
    }
    atombuf_free(ab);
}

t_vek_err jbox_textatoms_set(_jbox *b, const char *text, long length, long flags)
{
    atombuf *made = nullptr;
    t_vek_err err = atombuf_text_flags(&made, text, length, flags);
    if (err != VEK_ERR_NONE)
        return err;
    atombuf *old = b->b_boxatoms;
    b->b_boxatoms = made;
    jbox_textatoms_release(old);
    return VEK_ERR_NONE;
}
