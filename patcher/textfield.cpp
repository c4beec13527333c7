/* The text field of text boxes (nobox class "textfield"): the box's text
 * and its text settings, with the change notices the box and its patcher
 * rely on. Measuring and painting need the font layer; without it
 * "getlayoutinfo" answers -1 and boxes keep the size they are given.
 *
 * The buffer always holds a terminated text of at most capacity bytes;
 * handing the buffer out for writing ("gettextptr", "getptr") counts as a
 * change of the layout. The last measurement is kept in a record made at
 * the first measurement (a field never measured has none). */
#include "patcher/patcher_private.h"
#include "patcher/patcher_extensions.h"
#include "patcher/textfield.h"

#include "kernel/stringobj.h"
#include "kernel/once.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

// Keeps the text of one text box and works out how large the box must be to show it. A new text
// enters through textfield_settext, which stores it and runs tf_textchanged; that drops the last
// measurement, may refit the box's rectangles, and then tells the patcher and the owner.
// tf_getlayoutinfo measures with the function table that the class's "fontfuncs" method answers,
// and reuses the result while font, wrapping and width stay the same. The ready flag gates the
// notices: while it is 0, the text and the settings change silently.
const vek_class_extensions textfield_extensions = {"textfield"};

namespace {

/* The last measurement; valid while font is set. */
struct layoutcache {
    // Owned by the record. drop_cache gives it to destroyfont and sets null, which marks the other
    // members as stale.
    void *font;
    // With font and maxwidth this forms the key of the record. The text is not part of the key, so
    // code that changes the text has to call drop_cache.
    long wrap;
    double maxwidth, width, height, minwidth, minheight;
    long lines;
};

// The attributes reach these members by byte offset, so a member's type must agree with the type
// named for it in textfield_initclass, such as char for the switches.
struct textfield {
    object ob;
    // Set once by the constructor and not freed with the field. It need not be a box, so box-only
    // work asks jbox_is first.
    object *owner;
    char *text;
    // Counted without the terminator; the allocation is one byte larger.
    long capacity;
    double textcolor[4];
    // Members 0 and 2 count towards the width, 1 and 3 towards the height.
    double textmargins[4];
    // Width and height of the font's em, rounded up to whole units: the smallest text area,
    // margins not included.
    double emsize[2];
    symbol *emptytext;
    object *editview;
    layoutcache *cache; /* owned; null until measured */
    char editwhenunlocked, editonclick, selectallonedit, noactivate, readonly, wordwrap, useellipsis, autoscroll,
        wantsreturn, wantstab, autofixwidth, isediting, underline, dontsave, visible, ready, justification,
        ownertextcolor;
};

vekclass *s_class;

// Looked up at each call because the method is added to the class by an extension and may be
// absent. Null means that nothing can be measured.
const t_textfield_fontfuncs *fontfuncs(textfield *x)
{
    method m = zgetfn(x, VEK_SYM("fontfuncs"));
    return m ? (const t_textfield_fontfuncs *)((void *(*)(textfield *))m)(x) : nullptr;
}

// Gives up the font but keeps the record allocated for the next measurement, so calling it twice
// in a row does no harm.
void drop_cache(textfield *x)
{
    if (!x->cache || !x->cache->font)
        return;
    if (const t_textfield_fontfuncs *ff = fontfuncs(x))
        ff->destroyfont(x->cache->font);
    x->cache->font = nullptr;
}

#define TFIELD(f) ((long)offsetof(textfield, f))

// Null when the owner is no box; callers then skip the patcher's notice.
_jpatcher *owner_patcher(textfield *x)
{
    return jbox_is(x->owner) ? ((_jbox *)x->owner)->b_patcher : nullptr;
}

// The first argument must be a valid owner object. A dictionary as the second is optional and may
// bring the starting text.
void *textfield_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].a_type != ATOM_OBJ || !object_valid(argv[0].a_w.w_obj)) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    textfield *x = (textfield *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = argv[0].a_w.w_obj;
    // 31 bytes of text and the terminator make a block of 32, which starts cleared and so holds an
    // empty text.
    x->capacity = 31;
    x->text = (char *)sysmem_newptrclear(x->capacity + 1);
    if (!x->text) {
        error("textfield_new: can't allocate text buffer.");
        object_free(x);
        return nullptr;
    }
    x->textcolor[3] = 1;
    x->textmargins[0] = 4, x->textmargins[1] = 3, x->textmargins[2] = 4, x->textmargins[3] = 3;
    x->emptytext = VEK_SYM("");
    x->editonclick = x->selectallonedit = x->wordwrap = x->wantsreturn = x->visible = x->justification = 1;
    if (argc > 1 && argv[1].a_type == ATOM_OBJ) {
        _dictionary *d = (_dictionary *)argv[1].a_w.w_obj;
        long n = 0;
        atom *av = nullptr;
        // A number under "text" is ignored and leaves the field empty. The set text passes through
        // tf_textchanged while ready is not yet set, so nobody is notified about a half-built
        // field.
        if (object_valid(d) && dictionary_getatoms(d, VEK_SYM("text"), &n, &av) == VEK_ERR_NONE && n > 0)
            if (av->a_type == ATOM_SYM)
                textfield_settext((object *)x, av->a_w.w_sym->name);
    }
    object_obex_enforce(x);
    object_obex_autostimulate_set(x, 1);
    return x;
}

void textfield_free(textfield *x)
{
    // Must come before the record is freed, since the font is reached through it.
    drop_cache(x);
    sysmem_freerecord(x->cache);
    sysmem_freeptr(x->text);
}

// Methods answer a pointer, so the error code travels inside one; success comes back as null.
void *tf_settext(textfield *x, const char *text) { return (void *)(t_ptr_int)textfield_settext((object *)x, text); }

// Hands out the live buffer, not a copy. No notice is sent from here: a caller that writes has to
// stay within capacity, keep the terminator and send "textchanged" for the box to be refitted.
void *tf_gettextptr(textfield *x, char **text, long *capacity)
{
    if (!text)
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    *text = x->text;
    if (capacity)
        *capacity = x->capacity;
    drop_cache(x); /* the caller may write into the buffer */
    return nullptr;
}

// Answers null if an earlier textfield_settext ran out of memory.
void *tf_getptr(textfield *x)
{
    drop_cache(x);
    return x->text;
}

// A null view ends the editing state. The view is borrowed, and edit_growth checks it with
// object_valid before use.
void tf_seteditview(textfield *x, void *view)
{
    x->editview = (object *)view;
    x->isediting = view ? 1 : 0;
}

/* How far an edit may widen the box: only while editing with the
 * preference "autofixwidth" and the field's own switch on; then to the
 * right edge of the view's visible canvas less 5, without limit when the
 * patcher has no view. */
struct growth {
    bool allowed, presentation;
    // The greatest width, counted from the box's own left edge; 1e9 stands for no limit.
    double limit;
};

// If the object bound to "vek" or its attribute is missing, the answer is no.
bool autofixwidth_preferred()
{
    object *vek = (object *)VEK_SYM("vek")->thing;
    return object_valid(vek) && object_attr_get(vek, VEK_SYM("autofixwidth")) &&
           object_attr_getlong(vek, VEK_SYM("autofixwidth")) != 0;
}

growth edit_growth(textfield *x, _jbox *b, _jpatcher *p)
{
    growth g = {false, false, 1e9};
    if (!x->isediting || !x->autofixwidth || !autofixwidth_preferred())
        return g;
    g.allowed = true;
    // The view being edited in comes first; the patcher's first view is the fallback.
    object *view = object_valid(x->editview) ? x->editview : (object *)jpatcher_get_firstview(p);
    if (!object_valid(view))
        return g;
    // Read before the test below, so that the caller knows which rectangle may grow even when the
    // view can't tell its visible area.
    g.presentation = object_attr_getchar(view, VEK_SYM("presentation")) != 0;
    _rect visible = {0, 0, 0, 0}, r = {0, 0, 0, 0};
    if (!zgetfn(view, VEK_SYM("getvisiblecanvasrect")))
        return g;
    object_method(view, VEK_SYM("getvisiblecanvasrect"), &visible);
    jbox_get_rect_for_sym(b, g.presentation ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect"), &r);
    // With a visible area starting at 100 and 800 wide, and a box at 300, the limit is 100 + 800 -
    // 300 - 5 = 595.
    g.limit = visible.x + visible.width - r.x - 5;
    return g;
}

/* Fits the box's rectangles to the text: the width stays (or grows as far
 * as an edit may), the height follows the lines. */
void size_box_to_text(textfield *x, _jbox *b, _jpatcher *p)
{
    method fit = zgetfn(x, VEK_SYM("sizeboxtofittext"));
    if (!fit)
        return;
    const growth g = edit_growth(x, b, p);
    auto size = [&](symbol *name, bool grows) {
        _rect r = {0, 0, 0, 0};
        // A rectangle that may not grow gets its present width as its limit too.
        if (jbox_get_rect_for_sym(b, name, &r) == VEK_ERR_NONE)
            ((void *(*)(textfield *, symbol *, double, double))fit)(x, name, r.width, grows ? g.limit : r.width);
    };
    // At most one of the two rectangles may widen: the one shown by the view that edit_growth
    // looked at.
    if (b->b_presentation)
        size(VEK_SYM("presentation_rect"), g.allowed && g.presentation);
    size(VEK_SYM("patching_rect"), g.allowed && !g.presentation);
}

void tf_textchanged(textfield *x)
{
    // Done before the tests below, so that a field which is not ready, or whose box is deferred,
    // still measures afresh next time.
    drop_cache(x);
    if (!x->ready)
        return;
    if (jbox_is(x->owner) && (((_jbox *)x->owner)->b_state & JBOX_STATE_DEFERRED))
        return;
    if (_jpatcher *p = owner_patcher(x)) {
        // Fitted before the notices go out, so that whoever hears "textchanged" finds the new
        // rectangles.
        if (x->editwhenunlocked)
            size_box_to_text(x, (_jbox *)x->owner, p);
        jpatcher_boxnotify(p, (_jbox *)x->owner, VEK_SYM("textchanged"));
    }
    // Sent even when the owner has no patcher.
    object_method(x->owner, VEK_SYM("textchanged"));
}

/* The owner's frozen text when it is longer than the text (the box shows it then). */
const char *measured_text(textfield *x)
{
    const char *text = x->text ? x->text : "";
    object *frozen = jbox_is(x->owner) ? (object *)object_attr_getobj(x->owner, VEK_SYM("frozen_text")) : nullptr;
    if (object_valid(frozen)) {
        const char *f = string_getptr((_string *)frozen);
        if (f && std::strlen(f) > std::strlen(text)) {
            // The record doesn't know which text it was made from, so it must not answer for the
            // frozen one. While the frozen text is in use, each call therefore measures again.
            drop_cache(x);
            return f;
        }
    }
    return text;
}

bool is_newline(char c) { return c == '\r' || c == '\n'; }

/* The length of the line break starting at p (a CR LF pair is one), 0 for none. */
size_t break_at(const char *p, const char *end)
{
    if (p >= end || !is_newline(*p))
        return 0;
    return (p[0] == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
}

/* The line breaks at the start, and at the end of a text holding anything
 * else, are counted and cut off: the text is measured without them and each
 * adds one line, so none is counted twice. */
long extra_lines(const char *text, std::string *rest)
{
    // "\r\nabc\n\n" gives 1 line at the start and 2 at the end, with "abc" left to measure. A text
    // of "\n\n" is used up by the first loop: 2 lines and an empty rest.
    const char *begin = text, *end = text + std::strlen(text);
    long lines = 0;
    for (size_t n; (n = break_at(begin, end)) != 0; begin += n)
        lines++;
    while (end > begin && is_newline(end[-1])) {
        // The test against begin keeps end[-2] inside the remaining text when one character is
        // left.
        end -= (end - 1 > begin && end[-1] == '\n' && end[-2] == '\r') ? 2 : 1;
        lines++;
    }
    rest->assign(begin, end);
    return lines;
}

// The small allowance keeps rounding noise from adding a unit: 12.00005 gives 12, while 12.3 gives
// 13.
double round_up(double v) { return std::ceil(v - 0.0001); }

void answer_cache(const layoutcache &c, double *width, double *height, long *lines, double *minw, double *minh)
{
    *width = c.width, *height = c.height, *lines = c.lines, *minw = c.minwidth, *minh = c.minheight;
}

// width and height go in as the present size and come out as the needed size, margins included.
// Answers null on success and -1 when there is no font or a result pointer is missing.
void *tf_getlayoutinfo(textfield *x, long wrap, double *width, double *height, long *lines, double *minw,
                       double *minh)
{
    const t_textfield_fontfuncs *ff = fontfuncs(x);
    // Made anew at each call to be compared with the kept one. Each way out must either destroy
    // this font or leave it in the record.
    void *font = ff ? ff->createfont(x->owner, x->underline) : nullptr;
    if (!font || !width || !height || !lines || !minw || !minh) {
        if (font)
            ff->destroyfont(font);
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    }
    std::string text;
    const long extra = extra_lines(measured_text(x), &text);
    ff->emdimensions(font, &x->emsize[0], &x->emsize[1]);
    x->emsize[0] = round_up(x->emsize[0]), x->emsize[1] = round_up(x->emsize[1]);
    *width = std::max(*width, x->emsize[0]);
    *height = std::max(*height, x->emsize[1]);
    const double *m = x->textmargins;
    // A width of 100 with margins of 4 and 4 leaves 92 for the text. Without word wrap the value
    // is the same for every width, so resizing the box doesn't force a new measurement.
    const double maxwidth = x->wordwrap ? *width - m[0] - m[2] : 1e9;
    if (!x->cache)
        x->cache = (layoutcache *)sysmem_newrecord(sizeof(layoutcache));
    if (!x->cache) {
        ff->destroyfont(font);
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    }
    layoutcache &c = *x->cache;
    // wrap is compared as yes or no, so 1 and 2 count as equal.
    if (c.font && ff->isequal(c.font, font) && (c.wrap != 0) == (wrap != 0) && c.maxwidth == maxwidth) {
        ff->destroyfont(font);
        answer_cache(c, width, height, lines, minw, minh);
        return nullptr;
    }
    // Releases the old font before the assignment below overwrites the pointer to it.
    drop_cache(x);
    double w = 0, h = 0;
    long n = 0;
    ff->measure(font, text.c_str(), maxwidth, wrap, &w, &h, &n);
    w = std::max(w, x->emsize[0]);
    h = std::max(h, x->emsize[1]) + extra * ff->lineheight(font);
    // With margins 4, 3, 4, 3, a measured 50.2 by 14, one extra line and a line height of 15, the
    // answer is 8 + 51 = 59 wide and 6 + 29 = 35 high. The record takes over the font here.
    c = {font, wrap, maxwidth, m[0] + m[2] + round_up(w), m[1] + m[3] + round_up(h), x->emsize[0] + m[0] + m[2],
         x->emsize[1] + m[1] + m[3], n + extra};
    answer_cache(c, width, height, lines, minw, minh);
    return nullptr;
}

void tf_appendtodictionary(textfield *x, _dictionary *d)
{
    if (!d)
        return;
    atom a;
    atom_setsym(&a, gensym(x->text ? x->text : ""));
    dictionary_appendatoms(d, VEK_SYM("text"), 1, &a);
}

void *tf_notify(textfield *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Before the field is ready any message just drops the measurement, as the settings may still
    // be changing.
    if (!x->ready) {
        drop_cache(x);
        return nullptr;
    }
    // Besides its own changes the field may hear other senders; those are ignored.
    if (sender != x || msg != VEK_SYM("attr_modified") || !data)
        return nullptr;
    symbol *name = attr_getname(data);
    // These change the layout. "underline" is missing because it goes into createfont, and the
    // font is compared at each measurement.
    for (const char *t : {"textmargins", "wordwrap", "useellipsis", "justification"})
        if (name == gensym(t))
            drop_cache(x);
    static const char *const told[] = {"textmargins", "wordwrap", "useellipsis", "justification", "textcolor",
                                       "noactivate", "readonly", "autoscroll", "wantsreturn", "wantstab",
                                       "underline", "editonclick"};
    // Settings the box has to hear of, passed on under the attribute's own name. Symbols are
    // unique, so comparing pointers is enough.
    for (const char *t : told)
        if (name == gensym(t)) {
            _jpatcher *p = owner_patcher(x);
            if (!p) {
                error("textfield_notify: no patcher.");
                return nullptr;
            }
            jpatcher_boxnotify(p, (_jbox *)x->owner, name);
            break;
        }
    return nullptr;
}

} // namespace

VEK_BEGIN_C

void textfield_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("textfield", (method)textfield_new, (method)textfield_free, sizeof(textfield), nullptr,
                                ATOM_GIMME, 0);
        s_class = c;
        class_addattr(c, attr_offset_new("owner", VEK_SYM("object"), ATTR_READONLY, nullptr, (method)attr_setter_refuse, TFIELD(owner)));
        class_addattr(c, attr_offset_array_new("textcolor", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, TFIELD(textcolor)));
        class_addattr(c, attr_offset_array_new("textmargins", VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, TFIELD(textmargins)));
        class_addattr(c, attr_offset_new("emptytext", VEK_SYM("symbol"), 0, nullptr, nullptr, TFIELD(emptytext)));
        class_addattr(c, attr_offset_new("editview", VEK_SYM("object"), ATTR_READONLY, nullptr, (method)attr_setter_refuse, TFIELD(editview)));
        struct flag {
            const char *name;
            long offset;
        } const flags[] = {{"editwhenunlocked", TFIELD(editwhenunlocked)}, {"editonclick", TFIELD(editonclick)},
                           {"selectallonedit", TFIELD(selectallonedit)},   {"noactivate", TFIELD(noactivate)},
                           {"readonly", TFIELD(readonly)},                 {"wordwrap", TFIELD(wordwrap)},
                           {"useellipsis", TFIELD(useellipsis)},           {"autoscroll", TFIELD(autoscroll)},
                           {"wantsreturn", TFIELD(wantsreturn)},           {"wantstab", TFIELD(wantstab)},
                           {"autofixwidth", TFIELD(autofixwidth)},         {"isediting", TFIELD(isediting)},
                           {"underline", TFIELD(underline)},               {"dontsave", TFIELD(dontsave)},
                           {"visible", TFIELD(visible)}};
        for (const flag &f : flags)
            class_addattr(c, attr_offset_new(f.name, VEK_SYM("char"), 0, nullptr, nullptr, f.offset));
        // Turning this on opens the way for the notices; nothing else in the class sets it.
        class_addattr(c, attr_offset_new("ready", VEK_SYM("char"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                         TFIELD(ready)));
        class_addattr(c, attr_offset_new("justification", VEK_SYM("char"), 0, nullptr, nullptr, TFIELD(justification)));
        class_addattr(c, attr_offset_new("ownertextcolor", VEK_SYM("char"), 0, nullptr, nullptr, TFIELD(ownertextcolor)));
        class_addmethod(c, (method)tf_settext, "settext", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_gettextptr, "gettextptr", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_getptr, "getptr", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_seteditview, "seteditview", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_textchanged, "textchanged", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_getlayoutinfo, "getlayoutinfo", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_appendtodictionary, "appendtodictionary", ATOM_CANT, 0);
        class_addmethod(c, (method)tf_notify, "notify", ATOM_CANT, 0);
        class_setflags(c, CLASS_FLAG_HEARSITSELF); /* its settings' changes reach its box */
        // Runs before the class is registered, so that the added methods are there when the class
        // can first be found by name.
        class_extensions_run(&textfield_extensions, c); /* the font layer's "fontfuncs" */
        class_register(VEK_SYM("nobox"), c);
    });
}

t_vek_err textfield_settext(object *tf, const char *text)
{
    textfield *x = (textfield *)tf;
    if (!x || !text)
        return VEK_ERR_GENERIC;
    // Setting the same text again sends no notice and keeps the measurement.
    if (x->text && std::strcmp(x->text, text) == 0)
        return VEK_ERR_NONE;
    long n = (long)std::strlen(text);
    // A text of 31 bytes fits the first buffer; one of 32 gets a new block of 33. The buffer never
    // shrinks.
    if (!x->text || n > x->capacity) {
        sysmem_freeptr(x->text);
        x->text = (char *)sysmem_newptr(n + 1);
        if (!x->text) {
            // The old text is already gone here. Capacity 0 and a null buffer make the next call
            // allocate again.
            x->capacity = 0;
            post("textfield_settext: out of memory\n");
            return VEK_ERR_OUT_OF_MEMORY;
        }
        x->capacity = n;
    }
    std::memcpy(x->text, text, (size_t)n + 1);
    tf_textchanged(x);
    return VEK_ERR_NONE;
}

// Answers the live buffer: a later, longer text frees it, so the pointer must not be kept across a
// change.
const char *textfield_gettext(object *tf)
{
    textfield *x = (textfield *)tf;
    return x && x->text ? x->text : "";
}

long textfield_getcapacity(object *tf) { return tf ? ((textfield *)tf)->capacity : 0; }

VEK_END_C
