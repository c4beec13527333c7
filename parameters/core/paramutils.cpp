/* Note names, values typed with units, blob atom copies and ramps.
 *
 * The readers scan the first match of their pattern by hand (see the
 * header): both patterns can match empty at offset 0, so the first match
 * always starts there and is found by taking each part greedily, which is
 * the order the regular-expression engine tries them in. An empty match at
 * the end of the subject is no match, as the service reports it; that only
 * happens for the empty text. */
#include "parameters/core/paramutils.h"
#include "kernel/vek.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *const kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

/* The group as the regular-expression service reads it: a long when it
 * is a whole optional minus and digits. */
bool read_long(const char *p, size_t n, long *out)
{
    size_t i = 0;
    bool neg = false;
    if (i < n && p[i] == '-') {
        neg = true;
        i++;
    }
    if (i == n)
        return false;
    long v = 0;
    for (; i < n; i++) {
        if (!digit(p[i]))
            return false;
        if (v < 100000000000000000L)   /* saturates far beyond any note */
            v = v * 10 + (p[i] - '0');
    }
    *out = neg ? -v : v;
    return true;
}

/* The decimal value of a matched number group, read from the group alone
 * so that nothing past it (an exponent, a hex prefix) joins it; values
 * beyond the range of a double go through strtod for its infinities. */
double group_value(const char *p, size_t n)
{
    const char *b = p, *e = p + n;
    if (b < e && *b == '+')
        b++;
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc() && r.ptr == e)
        return v;
    char room[128];
    if (n < sizeof room) {
        std::memcpy(room, p, n);
        room[n] = 0;
        return std::strtod(room, nullptr);
    }
    return std::strtod(std::string(p, n).c_str(), nullptr);
}

/* The number alternative "[-+]?[0-9]*\.?[0-9]+" at p; its length, 0 when
 * it does not match. */
size_t number_length(const char *p)
{
    size_t i = (*p == '-' || *p == '+') ? 1 : 0;
    size_t start = i;
    while (digit(p[i]))
        i++;
    size_t intdigits = i - start;
    if (p[i] == '.' && digit(p[i + 1])) {
        i++;
        while (digit(p[i]))
            i++;
        return i;
    }
    return intdigits ? i : 0;
}

bool prefix_ci(const char *p, const char *word)
{
    for (; *word; p++, word++)
        if (upper(*p) != *word)
            return false;
    return true;
}

/* A clone of an object atom's object (held while it is cloned); false
 * when it cannot be cloned. */
bool clone_into(object *o, atom *dst)
{
    object_retain(o);
    void *copy = object_clone(o);
    object_release(o);
    if (copy)
        atom_setobj(dst, copy);
    return copy != nullptr;
}

} // namespace

VEK_BEGIN_C

void parameter_utils_init(void)
{
    /* the service the readers stand for, interned once as the start-up names it */
    (void)VEK_SYM("vekpcre");
    (void)VEK_SYM("execute");
}

void param_utils_parameter_num2note(long note, char *text, long size)
{
    if (!text || size <= 0)
        return;
    long octave = note / 12;
    long pc = note % 12;
    if (pc < 0)
        pc = -pc;
    std::snprintf(text, (size_t)size, "%s%ld", kPitchNames[pc], octave - 2);
}

void param_utils_parameter_cnote2str(double value, char *text, long size, long shift)
{
    if (!text || size <= 0)
        return;
    if (value < 0) {
        std::snprintf(text, (size_t)size, "-");
        return;
    }
    if (value >= 128) {
        std::snprintf(text, (size_t)size, "+");
        return;
    }
    long note = (long)value;
    param_utils_parameter_num2note(shift ? note + 12 : note, text, size);
}

long param_utils_parameter_note2num(const char *text)
{
    if (!text || !*text)
        return -1;
    /* group 1: "[0-9]*[A-G,a-g]?#?" */
    const char *p = text;
    while (digit(*p))
        p++;
    char c = *p;
    if ((c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g') || c == ',')
        p++;
    if (*p == '#')
        p++;
    size_t g1 = (size_t)(p - text);
    /* " *" then group 2: "[\+|-]?\d" or nothing */
    while (*p == ' ')
        p++;
    const char *g2 = p;
    size_t g2n = 0;
    if ((*p == '+' || *p == '|' || *p == '-') && digit(p[1]))
        g2n = 2;
    else if (digit(*p))
        g2n = 1;

    long note = -1, octave = 0;
    if (!read_long(text, g1, &note)) {
        note = -1;
        char name[3] = {g1 > 0 ? upper(text[0]) : '\0', g1 > 1 ? upper(text[1]) : '\0', '\0'};
        for (long i = 0; i < 12; i++)
            if (!std::strcmp(name, kPitchNames[i]))
                note = 24 + i;
    }
    long o = 0;
    if (g2n && read_long(g2, g2n, &o))
        octave = o;
    return note + 12 * octave;
}

void param_utils_get_value_and_unit(const char *text, double *value, char *unit)
{
    if (!text || !*text)
        return;
    /* group 1: a number, "-INF" or nothing */
    const char *p = text;
    size_t g1 = number_length(p);
    double v = g1 ? group_value(p, g1) : 0.0;
    if (!g1 && prefix_ci(p, "-INF")) {
        g1 = 4;
        v = -HUGE_VAL;
    }
    p += g1;
    while (*p == ' ')
        p++;
    /* group 2: the first unit, in the pattern's order, that the text starts with */
    static const char *const units[] = {"ST", "HZ", "KHZ", "DB", "S", "MS", "%", "L", "R"};
    const char *found = "";
    for (const char *u : units)
        if (prefix_ci(p, u)) {
            found = u;
            break;
        }
    if (unit)
        std::snprintf(unit, 4, "%s", found);
    if (value)
        *value = v;
}

long param_utils_atom_fix_objects(const atom *src, atom *dst)
{
    if (!src || !dst)
        return 0;
    if (src->a_type != ATOM_OBJ) {
        *dst = *src;
        return 0;
    }
    object *o = src->a_w.w_obj;
    if (!(o && (atomisstring(src) || atomisatomarray(src) || atomisdictionary(src)) && clone_into(o, dst)))
        atom_setsym(dst, VEK_SYM(""));
    return 0;
}

long param_utils_atom_fix_objects_legacy(const atom *src, atom *dst, long freestrings)
{
    if (!src || !dst)
        return 0;
    if (src->a_type != ATOM_OBJ) {
        *dst = *src;
        return 0;
    }
    object *o = src->a_w.w_obj;
    if (o && atomisstring(src)) {
        const char *t = string_getptr((_string *)o);
        atom_setsym(dst, t ? gensym(t) : VEK_SYM(""));
        if (freestrings)
            object_free(o);
        return 0;
    }
    if (!(o && atomisdictionary(src) && clone_into(o, dst)))
        atom_setsym(dst, VEK_SYM(""));
    return 0;
}

void param_utils_set_rampstate(param_rampstate *state, double from, double to, double now, double duration)
{
    if (!state)
        return;
    /* a zero-length ramp keeps no time left, so its one whole step ends it */
    state->increment = to == from ? 0 : (to - from) / (duration == 0 ? 1 : duration);
    state->remaining = duration;
    state->lasttime = now;
}

void param_utils_update_value_from_rampstate(double *value, param_rampstate *state, double now)
{
    if (!value || !state)
        return;
    double elapsed = now - state->lasttime;
    double step = 0;
    if (elapsed > 0) {
        step = elapsed < state->remaining ? elapsed : state->remaining;
        *value += step > 0 ? state->increment * step : state->increment;
    } else {
        *value += state->increment;
    }
    state->remaining -= step;
    state->lasttime = now;
    if (state->remaining <= 0)
        state->increment = 0;
}

VEK_END_C
