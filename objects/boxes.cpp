/* The standard patcher boxes on the kernel side: message, button, toggle,
 * number, flonum, comment, panel, radiogroup and rslider. Their drawing and mouse handling
 * belong to the patcher view; here is what they hold and send, with the
 * look attributes the painters read ("bgcolor", "textcolor", ...).
 *
 * A change the box must show (a new value, a button's flash, new message
 * text) is told to the object's clients as "redraw"; attribute changes
 * reach them as "attr_modified". The box around the object listens.
 *
 * Every box answers the private messages "gettext" and "settext", through
 * which documents save and load its text: the message box's content and
 * the comment's text; the other boxes have no text (an empty answer, and
 * setting it changes nothing).
 *
 * The toggle and the number boxes report and take their value through
 * "getvalueof" and "setvalueof" (which sets and sends, as a received number
 * does), so they can be parameters; each new value is told to the object's
 * clients as "modified", which is how a parameter follows its box. */
#include "objects/common.h"
#include "kernel/preset.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using namespace vekobj;

/* The font of a text box: an empty name or a size of 0 takes the patcher's. */
struct t_boxfont {
    // Embedded by value in the message, number and comment boxes; look_font reaches both fields by
    // their offsets.
    symbol *fontname;
    double fontsize;
};

// Once the box is made, content changes only through set, append, prepend and settext. The other
// messages evaluate it and supply its arguments.
struct t_message {
    // The header has to stay the first field of each box, because a pointer to the box is also
    // used as a pointer to an object, as the cast in toggle_preset does.
    object ob;
    outlet *out;
    binbuf *content;
    double bgcolor[4], textcolor[4];
    t_boxfont font;
};

struct t_button {
    object ob;
    outlet *out;
    _clock *clock;
    // 1 from a received message until the clock calls button_unflash; getvalue reports it.
    char flashing;
    double bgcolor[4], color[4], blinkcolor[4];
};

struct t_toggle {
    object ob;
    outlet *out;
    // Holds the number as received, not just 0 or 1: after 7 the toggle holds 7, a bang makes it 0
    // and the next bang makes it 1.
    t_atom_long value;
    double bgcolor[4], checkedcolor[4];
};

/* number and flonum: the value is kept within the bounds that are set. */
struct t_numbox {
    object ob;
    outlet *out;
    // A double serves both kinds of box. numbox_clip keeps it whole for number, so the casts to an
    // integer drop no fraction; whole numbers are all exact up to 2 to the power 53.
    double value;
    double bound[2];    /* minimum, maximum */
    // One flag for each end. A bound counts only while its flag is set, which tells a bound of 0
    // from no bound.
    char bounded[2];
    char isfloat;
    t_atom_long format; /* number: 0 decimal, 1 hex, 2 roman, 3 binary, 4 MIDI, 5 MIDI with C4 */
    t_atom_long decimals; /* flonum: 0 shows as many as the value needs */
    double bgcolor[4], textcolor[4], tricolor[4];
    t_boxfont font;
};

/* radiogroup: size items, one chosen (itemtype 0: value is its index) or
 * each checked on its own (itemtype 1: bit i of the value is item i). */
struct t_radiogroup {
    object ob;
    outlet *out;
    t_atom_long value;
    t_atom_long itemtype;
    t_atom_long size;
    double bgcolor[4], activecolor[4];
};

/* rslider: a range between 0 and size - 1 held as its two ends, low first. */
struct t_rslider {
    object ob;
    outlet *out;
    t_atom_long ends[2];
    t_atom_long size;
    double bgcolor[4], fgcolor[4], bordercolor[4];
};

struct t_comment {
    object ob;
    // Owned by the box and null while there is no text, which comment_gettext answers as an empty
    // string.
    char *text;
    double bgcolor[4], textcolor[4];
    t_boxfont font;
};

struct t_panel {
    object ob;
    double bgcolor[4], bordercolor[4];
    t_atom_long border, rounded;
};

// Each constructor allocates from its class pointer here, so the class functions must have run
// before a box is made.
vekclass *s_message_class, *s_button_class, *s_toggle_class, *s_number_class, *s_flonum_class, *s_comment_class,
    *s_panel_class, *s_radiogroup_class, *s_rslider_class;

constexpr double kFlashMs = 100;

// The notice carries no data, so a listener has to ask the object for its state. Store the new
// state before calling this.
void tell_redraw(void *x) { object_notify(x, VEK_SYM("redraw"), nullptr); }

/* ---- look attributes ---- */

void setting_long(vekclass *c, const char *name, const char *setting, const char *text)
{
    // Attaches a setting such as save to the attribute called name; the value is given as text and
    // parsed as a long.
    class_attr_addattr_parse(c, name, setting, VEK_SYM("long"), 0, text);
}

/* A colour the box is painted with: saved, and a change repaints. */
void look_color(vekclass *c, const char *name, long offset, const char *label, const char *dflt)
{
    // The attribute reads and writes four doubles in place at offset, so the field behind it must
    // be a double[4].
    class_addattr(c, attr_offset_array_new(name, VEK_SYM("float64"), 4, 0, nullptr, nullptr, -1, offset));
    attr_setting(c, name, "style", "rgba");
    attr_setting(c, name, "label", gensym_tr(label)->name);
    attr_setting(c, name, "category", gensym_tr("Color")->name);
    setting_long(c, name, "save", "1");
    setting_long(c, name, "paint", "1");
    // dflt is red, green, blue and alpha written as text. The comment's background of "1. 1. 1.
    // 0." is therefore white with no opacity, which shows what lies behind it.
    class_attr_addattr_parse(c, name, "default", VEK_SYM("atom"), 0, dflt);
}

/* Another saved setting of the look or behaviour, by its declaration. */
void look_value(vekclass *c, const char *name, const char *type, long offset, const char *label, const char *style,
                const char *category, const char *dflt)
{
    // The type name has to agree with the field at offset: "long" goes with t_atom_long, "float64"
    // with double and "symbol" with a symbol pointer.
    declare_attr(c, name, type, offset, label, style, category, false);
    setting_long(c, name, "save", "1");
    setting_long(c, name, "paint", "1");
    class_attr_addattr_parse(c, name, "default", VEK_SYM("atom"), 0, dflt);
}

void look_font(vekclass *c, long offset)
{
    // The two offsets add up: offset is where the t_boxfont starts in the box and offsetof is the
    // field's place within it, so one helper serves boxes of different layout.
    look_value(c, "fontname", "symbol", offset + (long)offsetof(t_boxfont, fontname), "Font Name", "font", "Font", "\"\"");
    look_value(c, "fontsize", "float64", offset + (long)offsetof(t_boxfont, fontsize), "Font Size", "enum", "Font", "0.");
}

/* A new box starts at its class's declared defaults. */
void apply_defaults(void *x)
{
    // Walks the names of the class's attributes and sets each one that has a default through
    // object_attr_setvalueof, rather than writing fields directly. Attributes without a default,
    // such as minimum and maximum, are passed over.
    long n = 0;
    symbol **names = nullptr;
    if (class_attr_getnames(object_class(x), &n, &names) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        // Both start afresh for each name, so a name without an answer cannot free the block of
        // the name before it again.
        long ac = 0;
        atom *av = nullptr;
        if (class_attr_attr_getvalueof(object_class(x), names[i], VEK_SYM("default"), &ac, &av) == VEK_ERR_NONE &&
            ac > 0)
            object_attr_setvalueof(x, names[i], ac, av);
        sysmem_freeptr(av);
    }
    // Only the array is released here; the symbols it points to are not.
    sysmem_freeptr(names);
}

/* The flat look: boxes in the object box's grey, light text and marks. */
const char *const kBoxBg = "0.29 0.31 0.30 1.";
const char *const kBoxMark = "0.80 0.90 0.91 1.";
const char *const kBoxText = "0.92 0.92 0.93 1.";

// Gives the caller a copy to free, with the closing zero included in the block but not in the
// size: "abc" takes 4 bytes and reports 3. When memory runs out, *out is null and *size is not
// written.
t_vek_err text_answer(const char *text, long *size, char **out)
{
    if (!size || !out)
        return VEK_ERR_INVALID_PTR;
    long n = (long)std::strlen(text);
    *out = (char *)sysmem_newptr(n + 1);
    if (!*out)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*out, text, n + 1);
    *size = n;
    return VEK_ERR_NONE;
}

// An empty answer is still an allocated one-byte string, so a caller frees it in the same way as
// the text of a message or comment.
t_vek_err notext_get(void *, long *size, char **text)
{
    return text_answer("", size, text);
}

void notext_set(void *, const char *) {}

/* ---- message ---- */

void message_eval(t_message *x, long argc, const atom *argv)
{
    // All the input methods of the message box end here. The received atoms fill the $ arguments
    // of the content and the result goes to the outlet: with the content "add $1", the int 5 sends
    // "add 5", and content itself is not rewritten.
    binbuf_eval_dynamic(x->content, argc, argv, x->out, 0);
}

void message_bang(t_message *x)
{
    message_eval(x, 0, nullptr);
}

void message_int(t_message *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    message_eval(x, 1, &a);
}

void message_float(t_message *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    message_eval(x, 1, &a);
}

void message_list(t_message *x, symbol *, long argc, atom *argv)
{
    message_eval(x, argc, argv);
}

/* Any other message: its selector is $1 and its atoms follow. */
void message_anything(t_message *x, symbol *s, long argc, atom *argv)
{
    // One place more than argc is needed for the selector. The message "pitch 60 64" arrives with
    // argc 2 and is evaluated with three atoms: $1 is pitch, $2 is 60 and $3 is 64.
    std::vector<atom> all((size_t)argc + 1);
    atom_setsym(&all[0], s);
    atom_copy(argc, argv, all.data() + 1);
    message_eval(x, argc + 1, all.data());
}

void message_set(t_message *x, symbol *, long argc, atom *argv)
{
    // Replaces the content without sending it; a later bang or other input does that.
    binbuf_set(x->content, nullptr, argc, argv);
    tell_redraw(x);
}

void message_append(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf_append(x->content, nullptr, argc, argv);
    tell_redraw(x);
}

void message_prepend(t_message *x, symbol *, long argc, atom *argv)
{
    long n = 0;
    atom *old = nullptr;
    // The old atoms are read out, placed after the new ones and the whole list is set again. With
    // the content 3 4, "prepend 1 2" gives 1 2 3 4.
    binbuf_getatoms(x->content, &n, &old);
    std::vector<atom> all(argv, argv + argc);
    all.insert(all.end(), old, old + n);
    // The atoms were handed out for this method to free, which can happen only after the vector
    // has copied them.
    sysmem_freeptr(old);
    binbuf_set(x->content, nullptr, (long)all.size(), all.data());
    tell_redraw(x);
}

t_vek_err message_gettext(t_message *x, long *size, char **text)
{
    long n = 0;
    atom *av = nullptr;
    // The content passes from atoms to an atombuf and then to text in a handle. text_answer makes
    // the last copy, which belongs to the caller, so everything made on the way is freed here.
    binbuf_getatoms(x->content, &n, &av);
    atombuf *ab = atombuf_new(n, av);
    sysmem_freeptr(av);
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    // If either the atombuf or the handle is missing, the conversion is skipped and reported as
    // out of memory; the cleanup below tests each because one may exist without the other.
    t_vek_err err = ab && h ? atombuf_totext(ab, h, &length) : (t_vek_err)VEK_ERR_OUT_OF_MEMORY;
    // The pointer inside the handle is tested too, and a null one is answered as empty text.
    if (err == VEK_ERR_NONE)
        err = text_answer(*h ? *h : "", size, text);
    if (h)
        sysmem_freehandle(h);
    if (ab)
        atombuf_free(ab);
    return err;
}

void message_settext(t_message *x, const char *text)
{
    // Clearing comes first, so a null or empty text leaves an empty message.
    binbuf_clear(x->content);
    if (text && *text) {
        // binbuf_text takes the address of a text pointer. It gets a local one, so the caller's
        // pointer stays where it is.
        char *p = (char *)text;
        binbuf_text(x->content, &p, (long)std::strlen(text));
    }
    tell_redraw(x);
}

void message_assist(t_message *, void *, long kind, long, char *text)
{
    assist(text, "%s", kind == ASSIST_INLET ? "Message Input" : "Message Output");
}

void *message_new(symbol *, long argc, atom *argv)
{
    t_message *x = (t_message *)object_alloc(s_message_class);
    if (!x)
        return nullptr;
    x->content = binbuf_new();
    if (!x->content) {
        object_free(x);
        return nullptr;
    }
    binbuf_set(x->content, nullptr, argc, argv);
    x->out = outlet_new(x, nullptr);
    apply_defaults(x);
    return x;
}

void message_free(t_message *x)
{
    // content is null when message_new gave up because the binbuf could not be made.
    if (x->content)
        object_free(x->content);
}

/* ---- button: any message flashes it and sends bang ---- */

void button_unflash(t_button *x)
{
    x->flashing = 0;
    tell_redraw(x);
}

void button_getvalue(t_button *x, double *out) { *out = x->flashing; }

void button_anything(t_button *x)
{
    // What the message says does not matter: an int 0 flashes the button just as a bang does. The
    // flash and its clock are set before the bang goes out, so a patch that leads back into this
    // button finds them in place.
    x->flashing = 1;
    tell_redraw(x);
    clock_fdelay(x->clock, kFlashMs);
    outlet_bang(x->out);
}

void *button_new()
{
    t_button *x = (t_button *)object_alloc(s_button_class);
    if (!x)
        return nullptr;
    x->clock = clock_new(x, (method)button_unflash);
    x->out = outlet_new(x, "bang");
    apply_defaults(x);
    return x;
}

void button_free(t_button *x)
{
    // The clock holds a pointer to this box. Left alive with a flash pending, it would call
    // button_unflash on freed memory.
    if (x->clock)
        freeobject((object *)x->clock);
}

/* ---- toggle: 0 or any other number; bang flips it ---- */

void toggle_store(t_toggle *x, t_atom_long n)
{
    // The value is in place before the two notices, because their listeners read it back from the
    // box. Nothing is sent here, which is why "set" can use this step alone.
    x->value = n;
    tell_redraw(x);
    object_notify(x, _sym->s_modified, nullptr);
}

void toggle_int(t_toggle *x, t_atom_long n)
{
    toggle_store(x, n);
    outlet_int(x->out, n);
}

// The fraction is dropped toward zero, so 0.5 turns the toggle off and -1.7 is held as -1.
void toggle_float(t_toggle *x, double f) { toggle_int(x, (t_atom_long)f); }
void toggle_bang(t_toggle *x) { toggle_int(x, x->value ? 0 : 1); }
void toggle_set(t_toggle *x, t_atom_long n) { toggle_store(x, n); }
void toggle_getvalue(t_toggle *x, double *out) { *out = (double)x->value; }
void toggle_preset(t_toggle *x) { preset_int((object *)x, x->value); }
t_vek_err toggle_getvalueof(t_toggle *x, long *ac, atom **av) { return atom_answer_long(ac, av, x->value); }
t_vek_err toggle_setvalueof(t_toggle *x, long ac, atom *av)
{
    // An empty answer changes and sends nothing but still counts as success.
    if (ac > 0 && av)
        toggle_int(x, atom_getlong(av));
    return VEK_ERR_NONE;
}

void *toggle_new()
{
    t_toggle *x = (t_toggle *)object_alloc(s_toggle_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, "int");
    apply_defaults(x);
    return x;
}

/* ---- radiogroup ---- */

t_atom_long radiogroup_clip(t_radiogroup *x, t_atom_long n)
{
    // A size below 1 is treated as 1, so there is at least one valid index and one valid bit.
    const t_atom_long size = x->size < 1 ? 1 : x->size;
    // Check boxes keep only the bits of items that exist: with 3 items the mask is 7, so 13
    // (binary 1101) becomes 5 (0101). From 63 items on the number passes whole, since the shift
    // would reach the sign bit of a 64-bit integer or go past it.
    if (x->itemtype)
        return size >= 63 ? n : n & ((t_atom_long(1) << size) - 1);
    // Radio buttons move to the nearest valid index: with 4 items, -2 becomes 0 and 9 becomes 3.
    return n < 0 ? 0 : n >= size ? size - 1 : n;
}

void radiogroup_store(t_radiogroup *x, t_atom_long n)
{
    x->value = radiogroup_clip(x, n);
    tell_redraw(x);
    object_notify(x, _sym->s_modified, nullptr);
}

void radiogroup_int(t_radiogroup *x, t_atom_long n)
{
    radiogroup_store(x, n);
    // Sends the stored value rather than n, so the outlet agrees with what is shown: with two
    // radio buttons, 5 goes out as 1.
    outlet_int(x->out, x->value);
}

void radiogroup_float(t_radiogroup *x, double f) { radiogroup_int(x, (t_atom_long)f); }
// Repeats the current value without storing it, so clients get no notice.
void radiogroup_bang(t_radiogroup *x) { outlet_int(x->out, x->value); }
void radiogroup_set(t_radiogroup *x, t_atom_long n) { radiogroup_store(x, n); }
void radiogroup_getvalue(t_radiogroup *x, double *out) { *out = (double)x->value; }
t_vek_err radiogroup_getvalueof(t_radiogroup *x, long *ac, atom **av) { return atom_answer_long(ac, av, x->value); }
t_vek_err radiogroup_setvalueof(t_radiogroup *x, long ac, atom *av)
{
    if (ac > 0 && av)
        radiogroup_int(x, atom_getlong(av));
    return VEK_ERR_NONE;
}

void *radiogroup_new()
{
    auto *x = (t_radiogroup *)object_alloc(s_radiogroup_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, "int");
    apply_defaults(x);
    return x;
}

/* ---- rslider ---- */

/* Stores the ends clipped to the range, the lower first; false without two numbers. */
bool rslider_store(t_rslider *x, long argc, atom *argv)
{
    if (argc < 2 || !argv)
        return false;
    // The highest position is one below size: 127 for a size of 128, and 0 for a size of 1 or
    // less.
    const t_atom_long top = x->size < 1 ? 0 : x->size - 1;
    t_atom_long a = atom_getlong(&argv[0]), b = atom_getlong(&argv[1]);
    a = a < 0 ? 0 : a > top ? top : a;
    b = b < 0 ? 0 : b > top ? top : b;
    // The ends may arrive in either order. With a size of 128, the pair 200 and -5 is clipped to
    // 127 and 0 and then stored as 0 and 127.
    x->ends[0] = a < b ? a : b;
    x->ends[1] = a < b ? b : a;
    tell_redraw(x);
    object_notify(x, _sym->s_modified, nullptr);
    return true;
}

void rslider_bang(t_rslider *x)
{
    atom ends[2];
    atom_setlong(&ends[0], x->ends[0]);
    atom_setlong(&ends[1], x->ends[1]);
    outlet_list(x->out, nullptr, 2, ends);
}

void rslider_list(t_rslider *x, symbol *, long argc, atom *argv)
{
    // The range goes out only when a new pair was stored, so a list that is too short does not
    // send the old range again.
    if (rslider_store(x, argc, argv))
        rslider_bang(x);
}

// Uses the same clipping and notices as a list, but sends nothing and drops the result for a short
// list.
void rslider_set(t_rslider *x, symbol *, long argc, atom *argv) { rslider_store(x, argc, argv); }

t_vek_err rslider_getvalueof(t_rslider *x, long *ac, atom **av)
{
    char alloc = 0;
    // Room for both ends has to be there before they are written. Whatever the reason for a
    // failure, the caller is told it was memory.
    if (atom_alloc_array(2, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    *ac = 2;
    atom_setlong(&(*av)[0], x->ends[0]);
    atom_setlong(&(*av)[1], x->ends[1]);
    return VEK_ERR_NONE;
}

t_vek_err rslider_setvalueof(t_rslider *x, long ac, atom *av)
{
    // Taking the route of a received list means that restoring a pair also sends it; with fewer
    // than two atoms nothing happens and success is still returned.
    rslider_list(x, nullptr, ac, av);
    return VEK_ERR_NONE;
}

void *rslider_new()
{
    auto *x = (t_rslider *)object_alloc(s_rslider_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, nullptr);
    apply_defaults(x);
    return x;
}

/* ---- number and flonum ---- */

double numbox_clip(t_numbox *x, double v)
{
    // The minimum is applied before the maximum, so the maximum wins when the two cross: with a
    // minimum of 10 and a maximum of 5, the value 7 goes to 10 and then to 5.
    if (x->bounded[0] && v < x->bound[0])
        v = x->bound[0];
    if (x->bounded[1] && v > x->bound[1])
        v = x->bound[1];
    // The number box drops the fraction toward zero: 3.9 becomes 3 and -3.9 becomes -3. This
    // cannot leave the range, because numbox_setbound has made the bounds whole as well.
    return x->isfloat ? v : std::trunc(v);
}

void numbox_store(t_numbox *x, double v)
{
    // Clipping happens before the notices, so a listener that asks for the value gets the one the
    // box really holds.
    x->value = numbox_clip(x, v);
    tell_redraw(x);
    object_notify(x, _sym->s_modified, nullptr);
}

void numbox_bang(t_numbox *x)
{
    // The choice follows the outlet type that numbox_make picked from the same flag.
    if (x->isfloat)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, (t_atom_long)x->value);
}

void numbox_float(t_numbox *x, double f)
{
    numbox_store(x, f);
    // The bang sends the stored value and not f, so with a maximum of 10 a received 12 goes out as
    // 10.
    numbox_bang(x);
}

void numbox_int(t_numbox *x, t_atom_long n) { numbox_float(x, (double)n); }
void numbox_set(t_numbox *x, double f) { numbox_store(x, f); }
void numbox_getvalue(t_numbox *x, double *out) { *out = x->value; }
void numbox_preset(t_numbox *x)
{
    // "ossf" describes the arguments after it in order: an object, two symbols and a float.
    // Changing one means changing the other.
    if (x->isfloat)
        preset_store("ossf", x, object_classname(x), VEK_SYM("float"), x->value);
    else
        preset_int((object *)x, (t_atom_long)x->value);
}
t_vek_err numbox_getvalueof(t_numbox *x, long *ac, atom **av)
{
    return x->isfloat ? atom_answer_float(ac, av, x->value) : atom_answer_long(ac, av, (t_atom_long)x->value);
}
t_vek_err numbox_setvalueof(t_numbox *x, long ac, atom *av)
{
    if (ac > 0 && av)
        numbox_float(x, atom_getfloat(av));
    return VEK_ERR_NONE;
}

/* "minimum" and "maximum": no value is no bound. */
t_vek_err numbox_getbound(t_numbox *x, long which, long *ac, atom **av)
{
    if (!x->bounded[which]) {
        *ac = 0;
        // An unset bound is a valid answer of no atoms, not an error, and av is left untouched.
        return VEK_ERR_NONE;
    }
    return x->isfloat ? atom_answer_float(ac, av, x->bound[which])
                      : atom_answer_long(ac, av, (t_atom_long)x->bound[which]);
}

t_vek_err numbox_setbound(t_numbox *x, long which, long ac, atom *av)
{
    // Only a long or a float sets the bound. An empty list or a symbol clears it and opens that
    // side of the range.
    bool number = ac > 0 && av && (av->a_type == ATOM_LONG || av->a_type == ATOM_FLOAT);
    x->bounded[which] = number;
    x->bound[which] = number ? atom_getfloat(av) : 0;
    // A whole-number box needs whole bounds: a minimum of 2.7 becomes 2.
    if (number && !x->isfloat)
        x->bound[which] = std::trunc(x->bound[which]);
    // The held value is brought inside the new range at once, but nothing is sent: with 50 in the
    // box, a new maximum of 20 makes it 20 without output.
    x->value = numbox_clip(x, x->value);
    return VEK_ERR_NONE;
}

// These four only choose the side, 0 for the minimum and 1 for the maximum, the same indexes that
// bound and bounded use.
t_vek_err numbox_getmin(t_numbox *x, void *, long *ac, atom **av) { return numbox_getbound(x, 0, ac, av); }
t_vek_err numbox_getmax(t_numbox *x, void *, long *ac, atom **av) { return numbox_getbound(x, 1, ac, av); }
t_vek_err numbox_setmin(t_numbox *x, void *, long ac, atom *av) { return numbox_setbound(x, 0, ac, av); }
t_vek_err numbox_setmax(t_numbox *x, void *, long ac, atom *av) { return numbox_setbound(x, 1, ac, av); }

void *numbox_make(vekclass *c, bool isfloat)
{
    t_numbox *x = (t_numbox *)object_alloc(c);
    if (!x)
        return nullptr;
    // Set before the defaults are applied, because clipping, bounds and output all branch on it.
    x->isfloat = isfloat;
    x->out = outlet_new(x, isfloat ? "float" : "int");
    apply_defaults(x);
    return x;
}

void *number_new() { return numbox_make(s_number_class, false); }
void *flonum_new() { return numbox_make(s_flonum_class, true); }

/* ---- comment ---- */

void comment_settext(t_comment *x, const char *text)
{
    // The old text goes before the new copy is made, so the argument must not point into the
    // comment's own text.
    sysmem_freeptr(x->text);
    x->text = nullptr;
    long size = 0;
    // If the copy cannot be made, text stays null and the comment reads as empty; the error goes
    // no further.
    text_answer(text ? text : "", &size, &x->text);
    tell_redraw(x);
}

t_vek_err comment_gettext(t_comment *x, long *size, char **text)
{
    return text_answer(x->text ? x->text : "", size, text);
}

void *comment_new(symbol *, long argc, atom *argv)
{
    t_comment *x = (t_comment *)object_alloc(s_comment_class);
    if (!x)
        return nullptr;
    // Comes before the test for arguments, so a comment made without text also gets its colours
    // and font.
    apply_defaults(x);
    if (argc <= 0)
        return x;
    // The arguments come as atoms and are joined into text the way message_gettext does it. If
    // that fails, the box is still returned, only without text.
    atombuf *ab = atombuf_new(argc, argv);
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    // comment_settext makes its own copy, so the handle can be freed right after.
    if (ab && h && atombuf_totext(ab, h, &length) == VEK_ERR_NONE)
        comment_settext(x, *h);
    if (h)
        sysmem_freehandle(h);
    if (ab)
        atombuf_free(ab);
    return x;
}

void comment_free(t_comment *x)
{
    sysmem_freeptr(x->text);
}

/* ---- panel: a filled, optionally bordered and rounded rectangle ---- */

void *panel_new()
{
    t_panel *x = (t_panel *)object_alloc(s_panel_class);
    if (!x)
        return nullptr;
    apply_defaults(x);
    return x;
}

/* Messages to a panel only set its attributes (the kernel does that). */
void panel_anything(t_panel *, symbol *, long, atom *) {}

vekclass *box_class(const char *name, method newfn, method freefn, long size, short argtype, method gettext,
                    method settext)
{
    // argtype says what the constructor receives: ATOM_GIMME for message and comment, which take
    // their text as arguments, and ATOM_NOTHING for the boxes made through notext_class.
    // Registering is left to the caller.
    vekclass *c = class_new(name, newfn, freefn, size, nullptr, argtype, 0);
    // ATOM_CANT marks a method that is called from code with its own C signature, not with atoms
    // from a patch cord.
    class_addmethod(c, gettext, "gettext", ATOM_CANT, 0);
    class_addmethod(c, settext, "settext", ATOM_CANT, 0);
    return c;
}

vekclass *notext_class(const char *name, method newfn, method freefn, long size)
{
    return box_class(name, newfn, freefn, size, ATOM_NOTHING, (method)notext_get, (method)notext_set);
}

// The attribute helpers take offsets as long, while offsetof gives a size_t.
#define FIELD(type, f) ((long)offsetof(type, f))

void message_class()
{
    vekclass *c = box_class("message", (method)message_new, (method)message_free, sizeof(t_message), ATOM_GIMME,
                            (method)message_gettext, (method)message_settext);
    class_addmethod(c, (method)message_bang, "bang", 0);
    class_addmethod(c, (method)message_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)message_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)message_list, "list", ATOM_GIMME, 0);
    // Catches selectors without a method of their own. Words such as set and append have one, so
    // they edit the content instead of being evaluated.
    class_addmethod(c, (method)message_anything, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_append, "append", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_prepend, "prepend", ATOM_GIMME, 0);
    class_addmethod(c, (method)message_assist, "assist", ATOM_CANT, 0);
    look_color(c, "bgcolor", FIELD(t_message, bgcolor), "Background Color", "0.40 0.41 0.42 1.");
    look_color(c, "textcolor", FIELD(t_message, textcolor), "Text Color", kBoxText);
    look_font(c, FIELD(t_message, font));
    register_box(c);
    s_message_class = c;
}

void button_class()
{
    vekclass *c = notext_class("button", (method)button_new, (method)button_free, sizeof(t_button));
    // Five selectors lead to one method, so numbers, lists and symbols all flash the button like a
    // bang.
    for (const char *sel : {"bang", "int", "float", "list", "anything"})
        class_addmethod(c, (method)button_anything, sel, ATOM_GIMME, 0);
    class_addmethod(c, (method)button_getvalue, "getvalue", ATOM_CANT, 0);
    look_color(c, "bgcolor", FIELD(t_button, bgcolor), "Background Color", kBoxBg);
    look_color(c, "color", FIELD(t_button, color), "Outline Color", "0.38 0.38 0.40 1.");
    look_color(c, "blinkcolor", FIELD(t_button, blinkcolor), "Blink Color", kBoxMark);
    register_box(c);
    s_button_class = c;
}

void toggle_class()
{
    // No free function is given, because a toggle owns nothing outside its own struct.
    vekclass *c = notext_class("toggle", (method)toggle_new, nullptr, sizeof(t_toggle));
    class_addmethod(c, (method)toggle_bang, "bang", 0);
    class_addmethod(c, (method)toggle_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)toggle_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)toggle_set, "set", ATOM_LONG, 0);
    class_addmethod(c, (method)toggle_getvalue, "getvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)toggle_preset, "preset", 0);
    class_addmethod(c, (method)toggle_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)toggle_setvalueof, "setvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    look_color(c, "bgcolor", FIELD(t_toggle, bgcolor), "Background Color", kBoxBg);
    look_color(c, "checkedcolor", FIELD(t_toggle, checkedcolor), "Check Color", kBoxMark);
    register_box(c);
    s_toggle_class = c;
}

vekclass *numbox_class(const char *name, method newfn)
{
    vekclass *c = notext_class(name, newfn, nullptr, sizeof(t_numbox));
    class_addmethod(c, (method)numbox_bang, "bang", 0);
    class_addmethod(c, (method)numbox_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)numbox_float, "float", ATOM_FLOAT, 0);
    // numbox_set takes a double for both kinds of box, so "set" is declared with a float even for
    // number, where numbox_clip removes the fraction.
    class_addmethod(c, (method)numbox_set, "set", ATOM_FLOAT, 0);
    class_addmethod(c, (method)numbox_getvalue, "getvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)numbox_preset, "preset", 0);
    class_addmethod(c, (method)numbox_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)numbox_setvalueof, "setvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    look_color(c, "bgcolor", FIELD(t_numbox, bgcolor), "Background Color", kBoxBg);
    look_color(c, "textcolor", FIELD(t_numbox, textcolor), "Text Color", kBoxText);
    look_color(c, "tricolor", FIELD(t_numbox, tricolor), "Triangle Color", kBoxMark);
    look_font(c, FIELD(t_numbox, font));
    // The bounds use their own getter and setter in place of a field offset, because setting one
    // also clips the value and an unset one has to answer with no atoms. They get no default, so
    // apply_defaults leaves a new box unbounded.
    class_addattr(c, attribute_new("minimum", VEK_SYM("atom"), 0, (method)numbox_getmin, (method)numbox_setmin));
    class_addattr(c, attribute_new("maximum", VEK_SYM("atom"), 0, (method)numbox_getmax, (method)numbox_setmax));
    for (const char *bound : {"minimum", "maximum"}) {
        // The second letter tells the two names apart: i in minimum, a in maximum.
        attr_setting(c, bound, "label", gensym_tr(bound[1] == 'i' ? "Minimum" : "Maximum")->name);
        attr_setting(c, bound, "category", gensym_tr("Value")->name);
        setting_long(c, bound, "save", "1");
    }
    register_box(c);
    return c;
}

void number_classes()
{
    vekclass *c = numbox_class("number", (method)number_new);
    // numbox_class has set up and registered what the two boxes share; only the attribute that
    // differs is added here.
    look_value(c, "format", "long", FIELD(t_numbox, format), "Display Format", "enumindex", "Value", "0");
    // The names stand in the order of the stored number, from 0: 2 is Roman and 5 is MIDI C4,
    // whose quotes keep the two words together as one name.
    class_attr_addattr_parse(c, "format", "enumvals", VEK_SYM("atom"), 0,
                             "Decimal Hex Roman Binary MIDI \"MIDI C4\"");
    s_number_class = c;
    c = numbox_class("flonum", (method)flonum_new);
    look_value(c, "numdecimalplaces", "long", FIELD(t_numbox, decimals), "Number of Decimal Places", nullptr, "Value",
               "0");
    s_flonum_class = c;
}

void radiogroup_class()
{
    vekclass *c = notext_class("radiogroup", (method)radiogroup_new, nullptr, sizeof(t_radiogroup));
    class_addmethod(c, (method)radiogroup_bang, "bang", 0);
    class_addmethod(c, (method)radiogroup_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)radiogroup_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)radiogroup_set, "set", ATOM_LONG, 0);
    class_addmethod(c, (method)radiogroup_getvalue, "getvalue", ATOM_CANT, 0);
    class_addmethod(c, (method)radiogroup_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)radiogroup_setvalueof, "setvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)stdlist, "list", ATOM_GIMME, 0);
    look_color(c, "bgcolor", FIELD(t_radiogroup, bgcolor), "Background Color", kBoxBg);
    look_color(c, "activecolor", FIELD(t_radiogroup, activecolor), "Active Color", kBoxMark);
    look_value(c, "itemtype", "long", FIELD(t_radiogroup, itemtype), "Item Type", "enumindex", "Value", "0");
    // Index 0 is Radio Button and 1 is Check Box, which agrees with radiogroup_clip treating a
    // nonzero itemtype as bits.
    class_attr_addattr_parse(c, "itemtype", "enumvals", VEK_SYM("atom"), 0, "\"Radio Button\" \"Check Box\"");
    look_value(c, "size", "long", FIELD(t_radiogroup, size), "Number of Items", nullptr, "Value", "2");
    // Holds the attribute at 1 or more; radiogroup_clip applies the same lower limit for itself.
    attr_clip(c, "size", 1);
    register_box(c);
    s_radiogroup_class = c;
}

void rslider_class()
{
    vekclass *c = notext_class("rslider", (method)rslider_new, nullptr, sizeof(t_rslider));
    class_addmethod(c, (method)rslider_bang, "bang", 0);
    // The two ends arrive together as one list, so rslider has its own list method where the
    // toggle and number boxes use stdlist.
    class_addmethod(c, (method)rslider_list, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)rslider_set, "set", ATOM_GIMME, 0);
    class_addmethod(c, (method)rslider_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)rslider_setvalueof, "setvalueof", ATOM_CANT, 0);
    look_color(c, "bgcolor", FIELD(t_rslider, bgcolor), "Background Color", kBoxBg);
    look_color(c, "fgcolor", FIELD(t_rslider, fgcolor), "Range Color", kBoxMark);
    look_color(c, "bordercolor", FIELD(t_rslider, bordercolor), "Border Color", "0.5 0.5 0.5 1.");
    // A size of 128 gives the positions 0 to 127.
    look_value(c, "size", "long", FIELD(t_rslider, size), "Range", nullptr, "Value", "128");
    attr_clip(c, "size", 1);
    register_box(c);
    s_rslider_class = c;
}

void comment_class()
{
    vekclass *c = box_class("comment", (method)comment_new, (method)comment_free, sizeof(t_comment), ATOM_GIMME,
                            (method)comment_gettext, (method)comment_settext);
    // A comment only shows text: it has no inlet, and comment_new makes no outlet.
    class_setnoinlet(c, 1);
    look_color(c, "bgcolor", FIELD(t_comment, bgcolor), "Background Color", "1. 1. 1. 0.");
    look_color(c, "textcolor", FIELD(t_comment, textcolor), "Text Color", "0. 0. 0. 1.");
    look_font(c, FIELD(t_comment, font));
    register_box(c);
    s_comment_class = c;
}

void panel_class()
{
    vekclass *c = notext_class("panel", (method)panel_new, nullptr, sizeof(t_panel));
    class_addmethod(c, (method)panel_anything, "anything", ATOM_GIMME, 0);
    look_color(c, "bgcolor", FIELD(t_panel, bgcolor), "Background Color", kBoxBg);
    look_color(c, "bordercolor", FIELD(t_panel, bordercolor), "Border Color", "0.5 0.5 0.5 1.");
    look_value(c, "border", "long", FIELD(t_panel, border), "Border Size", nullptr, "Appearance", "0");
    look_value(c, "rounded", "long", FIELD(t_panel, rounded), "Rounded Corners", nullptr, "Appearance", "8");
    register_box(c);
    s_panel_class = c;
}

} // namespace

VEK_BEGIN_C

void stdboxes_initclass(void)
{
    // One pointer stands for all nine classes, because they are set up together in the calls
    // below; a second call returns before anything is registered twice.
    if (s_message_class)
        return;
    message_class();
    button_class();
    toggle_class();
    number_classes();
    comment_class();
    panel_class();
    radiogroup_class();
    rslider_class();
}

VEK_END_C
