/* The three value scales of a parameter and its texts.
 *
 * linear (what the host automates) -> real (the owner's value): clipped
 * into the effective bounds [lo, hi] and, unless the exponent e is 1, bent
 * as lo + (hi - lo) * ((x - lo) / (hi - lo))^e; normalised values are
 * (real unbent - lo) / (hi - lo). Texts come from the effective unit style:
 * Enum always shows its items, Custom and Native mean Float or Int by type.
 * Display texts fit 256 bytes; the shared text_buffer serves callers that
 * pass no output, which use it before the next call. Custom units go
 * through a "sprintf" object made for the call. */
#include "parameters/core/paramobject_private.h"
#include "parameters/core/sprintfbox.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vekparam;

namespace {

const char *const kNativeError = "error in native unit style resolution";

// An exponent of exactly 1 skips pow altogether, so unbent values pass through without rounding
// error.
bool bends(double e) { return !(e == 1.0); }

// The negated test also catches NaN, which compares false with everything and so comes out as lo
// instead of spreading into texts and host values.
double clip_into(double v, double lo, double hi)
{
    if (!(v > lo))
        return lo;
    return v > hi ? hi : v;
}

// Expects x already clipped into [lo, hi]: the base of pow then lies in 0..1, whereas a negative
// base with a fractional exponent would give NaN. With bounds 0..100 and e = 2, 50 becomes 100 *
// 0.5^2 = 25; calling it with 1/e = 0.5 takes 25 back to 50.
double bend(double x, double lo, double hi, double e)
{
    // An empty range would divide by zero below; its only value is lo.
    if (!(hi > lo))
        return lo;
    return lo + (hi - lo) * std::pow((x - lo) / (hi - lo), e);
}

/* The style a text is made in. */
long effective_style(const t_param_object *x)
{
    // Custom and Native are the last two styles, so one >= test catches both. An Int parameter set
    // to Custom is written as Int, while one set to Time keeps Time. Blob and File have no number
    // format to fall back on and end at Native.
    long style = x->parameter_unitstyle;
    switch (x->parameter_type) {
    case PARAM_TYPE_ENUM: return PARAM_UNITSTYLE_NATIVE;
    case PARAM_TYPE_BLOB:
    case PARAM_TYPE_FILE: return style >= PARAM_UNITSTYLE_CUSTOM ? (long)PARAM_UNITSTYLE_NATIVE : style;
    case PARAM_TYPE_INT: return style >= PARAM_UNITSTYLE_CUSTOM ? (long)PARAM_UNITSTYLE_INT : style;
    default: return style >= PARAM_UNITSTYLE_CUSTOM ? (long)PARAM_UNITSTYLE_FLOAT : style;
    }
}

/* The buffer of a text: a new block in *out, else the shared one. */
char *text_target(t_param_object *x, char **out)
{
    if (!out)
        return x->text_buffer;
    // The block belongs to the caller, who frees it. If the allocation fails, *out is null and the
    // text goes to the shared buffer, so the returned pointer and *out can differ.
    char *block = (char *)sysmem_newptrclear(PARAM_TEXT_SIZE);
    *out = block;
    return block ? block : x->text_buffer;
}

// Signatures of the owner's hooks. zgetfn returns an untyped method pointer, so an owner's
// function must match these exactly; a double passed under another signature would not arrive
// intact.
typedef void (*owner_text_fn)(object *owner, char *text, long size, double linear);
typedef void (*owner_value_fn)(object *owner, double *result, const char *text);

/* The four ranges of a time or frequency: two decimals, one, none, then
 * the larger unit with two and one. */
void scaled(char *t, double v, double av, const char *small, const char *large)
{
    // The range is chosen by magnitude and the signed value is printed: 5.5 gives "5.50 ms", 1234
    // gives "1.23 s" and 12345 gives "12.3 s".
    if (av < 10)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.2f %s", v, small);
    else if (av < 100)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.1f %s", v, small);
    else if (av < 1000)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.0f %s", v, small);
    else if (av < 10000)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.2f %s", v * 0.001, large);
    else
        std::snprintf(t, PARAM_TEXT_SIZE, "%.1f %s", v * 0.001, large);
}

/* Two decimals, one, or the rounded number. */
void plain_scaled(char *t, double v, double av)
{
    // The edit counterpart of scaled: it writes no unit and never changes to the larger one, so
    // 12345 Hz is offered for editing as "12345".
    if (av < 10)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.2f", v);
    else if (av < 100)
        std::snprintf(t, PARAM_TEXT_SIZE, "%.1f", v);
    else
        std::snprintf(t, PARAM_TEXT_SIZE, "%ld", round_half(v));
}

void display_text(t_param_object *x, char *t, double v, long style)
{
    double av = std::fabs(v);
    switch (style) {
    case PARAM_UNITSTYLE_INT: std::snprintf(t, PARAM_TEXT_SIZE, "%ld", round_half(v)); break;
    case PARAM_UNITSTYLE_FLOAT: std::snprintf(t, PARAM_TEXT_SIZE, "%.2f", v); break;
    case PARAM_UNITSTYLE_TIME: scaled(t, v, av, "ms", "s"); break;
    case PARAM_UNITSTYLE_HZ: scaled(t, v, av, "Hz", "kHz"); break;
    // The small-magnitude test must come first, so that -3.2 keeps its decimal. From -70 downwards
    // the text is "-inf dB"; -69 still prints as a number.
    case PARAM_UNITSTYLE_DB:
        if (av < 10)
            std::snprintf(t, PARAM_TEXT_SIZE, "%.1f dB", v);
        else if (v > -70)
            std::snprintf(t, PARAM_TEXT_SIZE, "%.0f dB", v);
        else
            std::snprintf(t, PARAM_TEXT_SIZE, "-inf dB");
        break;
    case PARAM_UNITSTYLE_PERCENT:
        // An Int percentage goes through trunc_long, where the Int style uses round_half;
        // edit_text makes the same choice, so both texts agree.
        if (x->parameter_type == PARAM_TYPE_INT)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ld %%", trunc_long(v));
        else if (av < 10)
            std::snprintf(t, PARAM_TEXT_SIZE, "%.2f %%", v);
        else if (av < 100)
            std::snprintf(t, PARAM_TEXT_SIZE, "%.1f %%", v);
        else
            std::snprintf(t, PARAM_TEXT_SIZE, "%.0f %%", v);
        break;
    case PARAM_UNITSTYLE_PAN: {
        // Adding 0.5 to the magnitude before truncating rounds both sides alike: -12.6 gives "13L"
        // and 12.6 gives "13R". A magnitude below 0.5 gives 0 and reads "C".
        long n = trunc_long(av + 0.5);
        if (n == 0)
            std::snprintf(t, PARAM_TEXT_SIZE, "C");
        else if (v < 0)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ldL", n);
        else
            std::snprintf(t, PARAM_TEXT_SIZE, "%ldR", trunc_long(v + 0.5));
        break;
    }
    case PARAM_UNITSTYLE_SEMITONE:
        // The half is added away from zero, since truncation works towards it: -2.6 becomes -3.1
        // and prints "-3 st". Positive values carry an explicit plus sign.
        if (v < 0)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ld st", trunc_long(v - 0.5));
        else if (v != 0)
            std::snprintf(t, PARAM_TEXT_SIZE, "+%ld st", trunc_long(v + 0.5));
        else
            std::snprintf(t, PARAM_TEXT_SIZE, "0 st");
        break;
    case PARAM_UNITSTYLE_MIDI:
        param_utils_parameter_cnote2str((double)round_half(v), t, PARAM_TEXT_SIZE, 0);
        break;
    default:
        // Native reaches this point for Enum, whose value is an item index. The index is checked
        // against enum_count, and one outside the list gives an empty text.
        if (x->parameter_type == PARAM_TYPE_ENUM) {
            long i = round_half(v);
            std::snprintf(t, PARAM_TEXT_SIZE, "%s",
                          i >= 0 && i < x->enum_count ? atom_getsym(x->enum_items + i)->name : "");
        } else {
            object_error(x->owner, "%s", kNativeError);
        }
        break;
    }
}

/* Custom units: formatted by a "sprintf" object made with the units as its
 * format, or appended after a blank when it takes no argument. */
void apply_units(t_param_object *x, char *t, double v)
{
    atom format;
    // The units symbol itself is the format. getargs then returns one atom per argument, typed by
    // what the format expects, which decides how the value is handed over.
    atom_setsym(&format, x->parameter_units);
    void *fmt = object_new_typed(_sym->s_box, VEK_SYM("sprintf"), 1, &format);
    long ac = 0;
    atom *av = nullptr;
    if (fmt)
        object_method(fmt, VEK_SYM("getargs"), &ac, &av);
    if (fmt && ac > 0 && av) {
        // A symbol argument receives the text already made by display_text, a float argument the
        // unrounded value, and any other the rounded one. For 3.25 in Float style that is "3.25",
        // 3.25 or a whole number.
        for (long i = 0; i < ac; i++) {
            if (av[i].a_type == ATOM_SYM)
                atom_setsym(av + i, gensym(t));
            else if (av[i].a_type == ATOM_FLOAT)
                atom_setfloat(av + i, v);
            else
                atom_setlong(av + i, round_half(v));
        }
        // The result is built apart from t and copied back, because the evaluator's buffer has its
        // own size, which is not that of a parameter text.
        char formatted[SPRINTF_EVAL_SIZE] = {0};
        object_method(fmt, VEK_SYM("eval"), formatted, (void *)(t_ptr_int)ac, av);
        size_t n = strnlen(formatted, PARAM_TEXT_SIZE - 1);   /* a longer text is cut */
        std::memcpy(t, formatted, n);
        t[n] = 0;
    } else {
        // Units without an argument are a plain suffix: "3.25" with units "oct" becomes "3.25
        // oct". The size passed is what remains after the existing text, so a long suffix is cut
        // at the end of the buffer.
        size_t used = std::strlen(t);
        std::snprintf(t + used, PARAM_TEXT_SIZE - used, " %s", x->parameter_units->name);
    }
    // The argument array is released here, apart from the object that supplied it, whichever
    // branch was taken.
    sysmem_freeptr(av);
    if (fmt)
        object_free(fmt);
}

// Like display_text but without units, so that the result can be read back as a bare number by
// param_object_parameter_value_get_editstring. Int, Pan, Semitone and Midi Note all share the
// rounded whole number of the default case.
void edit_text(t_param_object *x, char *t, double v, long style)
{
    double av = std::fabs(v);
    switch (style) {
    case PARAM_UNITSTYLE_FLOAT: std::snprintf(t, PARAM_TEXT_SIZE, "%.2f", v); break;
    case PARAM_UNITSTYLE_TIME:
    case PARAM_UNITSTYLE_HZ: plain_scaled(t, v, av); break;
    case PARAM_UNITSTYLE_DB:
        // Same limits as the display text, but "-inf" could not be parsed as a level in range, so
        // -140 stands in for it. On the way back it is clipped: with a minimum of -70 it returns
        // as -70.
        if (av < 10)
            std::snprintf(t, PARAM_TEXT_SIZE, "%.1f", v);
        else if (v > -70)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ld", round_half(v));
        else
            std::snprintf(t, PARAM_TEXT_SIZE, "-140");
        break;
    case PARAM_UNITSTYLE_PERCENT:
        if (x->parameter_type == PARAM_TYPE_INT)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ld", trunc_long(v));
        else
            plain_scaled(t, v, av);
        break;
    case PARAM_UNITSTYLE_NATIVE:
        // An Enum is edited by its index, not by its item name.
        if (x->parameter_type == PARAM_TYPE_ENUM)
            std::snprintf(t, PARAM_TEXT_SIZE, "%ld", round_half(v));
        else
            object_error(x->owner, "%s", kNativeError);
        break;
    default: std::snprintf(t, PARAM_TEXT_SIZE, "%ld", round_half(v)); break;
    }
}

} // namespace

// Makes the block on first use, without a lock. Threads that race here each allocate, but one
// exchange succeeds and all end up with the same block. The pointer is shared between them; the
// text written into it is not protected.
param_textbuffer::operator char *()
{
    char *b = __atomic_load_n(&block, __ATOMIC_ACQUIRE);
    if (b)
        return b;
    char *made = (char *)sysmem_newptrclear(PARAM_TEXT_SIZE);
    // On failure the exchange loads the winner's pointer into b, which is why b can be returned
    // after the losing block is freed.
    if (__atomic_compare_exchange_n(&block, &b, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return made;
    sysmem_freeptr(made);   /* another thread's came first */
    return b;
}

VEK_BEGIN_C

double param_object_parameter_do_mmin_get(t_param_object *x)
{
    return x->parameter_type == PARAM_TYPE_ENUM ? 0 : x->parameter_mmin;
}

// An Enum ignores its stored minimum and maximum and spans its item indices: three items give the
// bounds 0 and 2.
double param_object_parameter_do_mmax_get(t_param_object *x)
{
    return x->parameter_type == PARAM_TYPE_ENUM ? (double)(x->enum_count - 1) : x->parameter_mmax;
}

double param_object_clip_and_step(t_param_object *x, double v)
{
    if (!x)
        return v;
    switch (x->parameter_type) {
    case PARAM_TYPE_BLOB:
    case PARAM_TYPE_FILE: return v;
    // Clipped only, not rounded to an item. The inner test keeps the upper bound at 0 when the
    // list is empty, where enum_count - 1 would be -1.
    case PARAM_TYPE_ENUM: return clip_into(v, 0, (double)(x->enum_count - 1 > 0 ? x->enum_count - 1 : 0));
    default: break;
    }
    double lo = x->parameter_mmin, hi = x->parameter_mmax;
    v = clip_into(v, lo, hi);
    // The step count includes both ends, so there is one interval fewer. Five steps on 0..1 give a
    // size of 0.25, and 0.3 / 0.25 = 1.2 rounds to 1, giving 0.25. Fewer than two steps would make
    // the divisor zero or negative, and counts as no stepping.
    if (x->parameter_steps >= 2 && hi > lo) {
        double size = (hi - lo) / (double)(x->parameter_steps - 1);
        v = lo + (double)round_half((v - lo) / size) * size;
    }
    return v;
}

double param_object_linear2real(t_param_object *x, double linear)
{
    double lo = param_object_parameter_do_mmin_get(x), hi = param_object_parameter_do_mmax_get(x);
    double v = clip_into(linear, lo, hi);
    return bends(x->parameter_exponent) ? bend(v, lo, hi, x->parameter_exponent) : v;
}

// Inverse of param_object_linear2real inside the bounds, by bending with the reciprocal exponent.
// Clipping comes first here too, so a real value outside the bounds maps to the nearer end.
double param_object_real2linear(t_param_object *x, double real)
{
    double lo = param_object_parameter_do_mmin_get(x), hi = param_object_parameter_do_mmax_get(x);
    double v = clip_into(real, lo, hi);
    return bends(x->parameter_exponent) ? bend(v, lo, hi, 1.0 / x->parameter_exponent) : v;
}

double param_object_distance2real(t_param_object *x, double normalised)
{
    double lo = param_object_parameter_do_mmin_get(x), hi = param_object_parameter_do_mmax_get(x);
    double d = clip_into(normalised, 0, 1);
    // The normalised position is first spread over the linear range, then bent. On an Enum with
    // five items and exponent 1, 0.6 becomes 0 + 4 * 0.6 = 2.4 and is rounded to item 2. Every
    // type but Float is rounded.
    double v = param_object_linear2real(x, lo + (hi - lo) * d);
    return x->parameter_type == PARAM_TYPE_FLOAT ? v : (double)round_half(v);
}

double param_object_real2distance(t_param_object *x, double real)
{
    double lo = param_object_parameter_do_mmin_get(x), hi = param_object_parameter_do_mmax_get(x);
    double v = param_object_real2linear(x, real);
    // An empty range, such as an Enum with one item, has no distance to measure and reports 0
    // instead of dividing by zero.
    return hi > lo ? (v - lo) / (hi - lo) : 0;
}

const char *param_object_parameter_string_get(t_param_object *x, char **out, double linear)
{
    // This exit returns a constant text and leaves *out untouched, so a caller that passes out
    // should set it to null first.
    if (!x || !x->owner)
        return "";
    char *t = text_target(x, out);
    // An owner's hook replaces the whole conversion: it receives the linear value, not the real
    // one, and no custom units are added to its text.
    if (method hook = zgetfn(x->owner, VEK_SYM("valuetostring"))) {
        ((owner_text_fn)hook)(x->owner, t, PARAM_TEXT_SIZE, linear);
        return t;
    }
    double v = param_object_linear2real(x, linear);
    display_text(x, t, v, effective_style(x));
    // Tests the stored style, because effective_style has already replaced Custom. The number in t
    // is thus a plain Float or Int text, which apply_units extends or reformats.
    if (x->parameter_unitstyle == PARAM_UNITSTYLE_CUSTOM && x->parameter_units->name[0])
        apply_units(x, t, v);
    return t;
}

const char *param_object_parameter_editstring_get(t_param_object *x, char **out, double linear)
{
    if (!x || !x->owner)
        return "";
    char *t = text_target(x, out);
    if (method hook = zgetfn(x->owner, VEK_SYM("valuetoeditstring"))) {
        ((owner_text_fn)hook)(x->owner, t, PARAM_TEXT_SIZE, linear);
        return t;
    }
    // Custom units are left out here, since the edit text is meant to be typed over and parsed
    // again.
    edit_text(x, t, param_object_linear2real(x, linear), effective_style(x));
    return t;
}

void param_object_parameter_stringtovalue(t_param_object *x, double *out, const char *text)
{
    if (!x || !out || !text)
        return;
    if (x->parameter_type == PARAM_TYPE_ENUM) {
        /* the items as they are spelled: "b" selects the item "b" */
        *out = -1;
        // The comparison is exact, including case. The first match wins among duplicate names, and
        // -1 remains when none fits.
        for (t_atom_long i = 0; i < x->enum_count; i++)
            if (!std::strcmp(atom_getsym(x->enum_items + i)->name, text)) {
                *out = (double)i;
                break;
            }
        return;
    }
    long style = x->parameter_unitstyle;
    double v = 0;
    // Room for three characters and the terminator, exactly enough for "KHZ".
    char unit[4] = "";
    if (style >= PARAM_UNITSTYLE_CUSTOM) {
        // Custom and Native on a Float take the parsed number as it is and ignore the unit. Int
        // goes on as Int style; other types go on as Native.
        if (x->parameter_type == PARAM_TYPE_FLOAT) {
            param_utils_get_value_and_unit(text, &v, unit);
            *out = v;
            return;
        }
        style = x->parameter_type == PARAM_TYPE_INT ? PARAM_UNITSTYLE_INT : PARAM_UNITSTYLE_NATIVE;
    }
    if (style == PARAM_UNITSTYLE_MIDI) {
        *out = (double)param_utils_parameter_note2num(text);
        return;
    }
    param_utils_get_value_and_unit(text, &v, unit);
    switch (style) {
    case PARAM_UNITSTYLE_INT: {
        long l = trunc_long(v);
        // Whole numbers are limited to the 32-bit range, so an oversized entry lands on the
        // nearest limit.
        v = (double)(l > INT32_MAX ? INT32_MAX : l < INT32_MIN ? INT32_MIN : l);
        break;
    }
    // Values are kept in the smaller unit, so the larger one is scaled down to it: 1.5 with unit
    // "S" becomes 1500 ms, as "KHZ" becomes Hz below.
    case PARAM_UNITSTYLE_TIME:
        if (!std::strcmp(unit, "S"))
            v *= 1000;
        break;
    case PARAM_UNITSTYLE_HZ:
        if (!std::strcmp(unit, "KHZ"))
            v *= 1000;
        break;
    case PARAM_UNITSTYLE_PAN:
        // The letter decides the side and overrides a typed sign: both 13 and -13 with "L" give
        // -13. Without a letter the sign stands.
        if (!std::strcmp(unit, "L"))
            v = -(double)trunc_long(std::fabs(v) + 0.5);
        else if (!std::strcmp(unit, "R"))
            v = std::fabs(v);
        break;
    case PARAM_UNITSTYLE_NATIVE: object_error(x->owner, "%s", kNativeError); break;
    default: break;
    }
    *out = v;
}

double param_object_parameter_value_get(t_param_object *x, const char *text)
{
    if (!x || !x->owner)
        return 0;
    // Starts at 0, which is the result when the text is null or a hook writes nothing. The number
    // is returned as parsed, without clipping to the bounds.
    double v = 0;
    if (method hook = zgetfn(x->owner, VEK_SYM("stringtovalue")))
        ((owner_value_fn)hook)(x->owner, &v, text);
    else
        param_object_parameter_stringtovalue(x, &v, text);
    return v;
}

double param_object_parameter_value_get_editstring(t_param_object *x, const char *text)
{
    if (!x || !x->owner)
        return 0;
    double v = 0;
    if (method hook = zgetfn(x->owner, VEK_SYM("editstringtovalue"))) {
        ((owner_value_fn)hook)(x->owner, &v, text);
        return v;
    }
    // Reads a leading number and ignores what follows; text without one gives 0, unclipped.
    if (!text || std::sscanf(text, "%lf", &v) != 1)
        return 0;
    // The typed number is a real value, the opposite of what the edit text was made from, so it is
    // clipped and unbent to the linear scale. Types other than Float are then rounded.
    v = param_object_real2linear(x, v);
    return x->parameter_type == PARAM_TYPE_FLOAT ? v : (double)round_half(v);
}

t_vek_err object_parameter_string_get(void *o, char **out, double linear)
{
    if (!o)
        return VEK_ERR_NONE;
    // An object whose parameter is not enabled is the only error. A null object, or an enabled one
    // without a parameter record, reports success but leaves *out unset, so callers should
    // initialise it.
    if (!object_parameter_enabled(o))
        return VEK_ERR_GENERIC;
    if (t_param_object *x = object_parameter_get(o))
        param_object_parameter_string_get(x, out, linear);
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_stringtovalue(void *o, double *out, const char *text)
{
    if (!o)
        return VEK_ERR_NONE;
    if (!object_parameter_enabled(o))
        return VEK_ERR_GENERIC;
    // Calls the built-in parser directly, so the owner's "stringtovalue" hook is not consulted on
    // this path, unlike in param_object_parameter_value_get.
    if (t_param_object *x = object_parameter_get(o))
        param_object_parameter_stringtovalue(x, out, text);
    return VEK_ERR_NONE;
}

VEK_END_C
