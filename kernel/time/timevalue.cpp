/* Time values: the unit table, the note-value map, conversions between
 * ticks, milliseconds, samples and bars/beats/units, and the atom forms that
 * itm_parse reads and itm_format writes.
 *
 * Milliseconds and ticks convert at 480 ticks a quarter note whatever the
 * resolution; bar and beat lengths use the resolution. A transport without a
 * tempo or sample rate reads as 120 bpm and 44100 Hz, and every signature
 * part below 1 as 1, so no conversion divides by zero; whole numbers come
 * from trunc_long, which never overflows. */
#include "kernel/time/itm_private.h"

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace vitm;

namespace {

// Units are compared by address throughout, so a unit passed in has to be the same symbol object
// that ITM_SYM yields for that name.
symbol *u_ticks() { return ITM_SYM("ticks"); }
symbol *u_bbu() { return ITM_SYM("bbu"); }
symbol *u_bbulong() { return ITM_SYM("bars.beats.units"); }
symbol *u_notes() { return ITM_SYM("notevalues"); }
symbol *u_ms() { return ITM_SYM("ms"); }
symbol *u_hz() { return ITM_SYM("hz"); }
symbol *u_samples() { return ITM_SYM("samples"); }
symbol *u_hms() { return ITM_SYM("hh:mm:ss"); }

bool is_bbu_unit(symbol *u) { return u == u_bbu() || u == u_bbulong(); }

bool is_unit(symbol *u)
{
    return u == u_ticks() || is_bbu_unit(u) || u == u_notes() || itm_isunitfixed(u);
}

bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

double clamp0(double x) { return x > 0 ? x : 0; }

// A beat shorter than one unit truncates to length 0, as with a denominator of 4096 at resolution
// 480; the remainder is then 0 instead of a division by zero.
t_atom_long imod(t_atom_long a, t_atom_long b) { return b ? a % b : 0; }

// Holds an overflowing sum at the end of the range. Addition can overflow only in the direction of
// b, so the sign of b picks the end.
t_atom_long sat_add(t_atom_long a, t_atom_long b)
{
    t_atom_long r;
    return __builtin_add_overflow(a, b, &r) ? (b > 0 ? LONG_MAX : LONG_MIN) : r;
}

/* Bars and beats beyond any sensible count are held there, so that the
 * arithmetic on them cannot overflow. */
t_atom_long field(t_atom_long v)
{
    // Below 2^53 a double holds every whole number exactly, so a count held at this limit also
    // converts to double without rounding.
    const t_atom_long limit = (t_atom_long)1 << 52;
    return v > limit ? limit : v < -limit ? -limit : v;
}

// Lengths of a bar and a beat in ticks at the given resolution. At 480, 3/4 gives a beat of 480
// and a bar of 1440; 6/8 gives 240 and 1440.
struct lengths {
    double bar, beat;
};
lengths lengths_of(t_atom_long num, t_atom_long den, double res)
{
    if (num < 1)
        num = 1;
    if (den < 1)
        den = 1;
    return {res * (double)num * 4.0 / (double)den, res * 4.0 / (double)den};
}

/* Bar, beat and units of a duration counted from 0. */
void duration_to_bbu(double t, t_atom_long num, const lengths &len, t_atom_long *bar, t_atom_long *beat,
                     double *units)
{
    // In 4/4 at resolution 480, 2000 ticks are 1 bar, 0 beats and 80 units. For -2000 the bar is
    // -1 and the beat and units count up from the start of the bar before it: beat 3, units 400.
    t_atom_long bars = trunc_long(t / len.bar);
    t_atom_long r = imod(trunc_long(std::fabs(t)), trunc_long(len.beat));
    *bar = bars;
    if (t >= 0) {
        *beat = trunc_long((t - (double)bars * len.bar) / len.beat);
        *units = (double)r;
    } else {
        *beat = trunc_long((double)num - (std::fabs(t) - std::fabs((double)bars) * len.bar) / len.beat);
        *units = r ? len.beat - (double)r : 0;
    }
}

// Adds up bars, beats and units counted from 0. A negative bar has its beats counted back from the
// bar end, so -1, 3, 400 in 4/4 at 480 is -1920 - 480 + 400 = -2000.
double duration_to_ticks(t_atom_long bar, t_atom_long beat, double units, t_atom_long num, const lengths &len)
{
    if (bar >= 0)
        return (double)bar * len.bar + (double)beat * len.beat + units;
    // The clamp makes a beat at or past num contribute nothing, so it cannot push the result
    // forward beyond the bar.
    return (double)bar * len.bar - clamp0((double)(num - beat)) * len.beat + units;
}

/* A position counted from 1 at tick 0, ignoring the origin. */
double absolute_to_ticks(t_atom_long bar, t_atom_long beat, double units, t_atom_long num, const lengths &len)
{
    // Bar 0 and beat 0 are read as 1, so 0.0.0 and 1.1.0 both land on tick 0.
    t_atom_long b1 = bar ? bar - 1 : 0, be1 = beat ? beat - 1 : 0;
    if (bar >= 0)
        return (double)b1 * len.bar + (double)be1 * len.beat + units;
    // There is no bar 0 in this count: bar -1 ends at tick 0, hence k is 0 for it. In 4/4 at 480,
    // -1.4.100 is one beat back plus 100 units, or -380.
    t_atom_long k = -bar - 1;
    return -(double)k * len.bar - clamp0((double)(num - be1)) * len.beat + units;
}

struct notevalue {
    const char *name;
    long ticks;
};
// Counts are ticks at 480 a quarter note: a dotted value is one and a half times the plain one, a
// triplet two thirds. They are whole numbers, so 128nd holds 22 where the exact length is 22.5.
const notevalue kNoteValues[] = {
    {"1nd", 2880}, {"1n", 1920}, {"2nd", 1440}, {"1nt", 1280}, {"2n", 960},  {"4nd", 720},  {"2nt", 640},
    {"4n", 480},   {"8nd", 360}, {"4nt", 320},  {"8n", 240},   {"16nd", 180}, {"8nt", 160},  {"16n", 120},
    {"32nd", 90},  {"16nt", 80}, {"32n", 60},   {"64nd", 45},  {"32nt", 40}, {"64n", 30},   {"128nd", 22},
    {"128n", 15},
};

/* The exact count of a note-value name; -1 when it is none. */
double notevalue_ticks(symbol *name)
{
    // The map stores each count directly in the pointer value, so v is cast back to an integer and
    // never dereferenced.
    void *v = nullptr;
    return quickmap_lookup_key1(notevalues(), name, &v) == 0 ? (double)(t_ptr_int)v : -1;
}

/* The name matched for a tick count: the count itself, else the next above. */
symbol *notevalue_name(t_atom_long ticks)
{
    // A negative count has no name, and it is turned away before being cast to a pointer-sized
    // key.
    if (ticks < 0)
        return nullptr;
    void *name = nullptr, *found = nullptr;
    if (quickmap_lookup_key2_approximate(notevalues(), (void *)(t_ptr_int)ticks, &name, &found) != 0)
        return nullptr;
    return (symbol *)name;
}

/* ---- parsing ---- */

/* Reads whole numbers separated by the characters of seps, as far as they
 * go (strtol saturates where a scanf conversion would overflow). */
void read_fields(const char *text, const char *seps, long *out, int n)
{
    // Fields that are not reached keep what the caller put in out, so callers zero the array
    // first. Clock text fills from the left: "1:30" is 1 hour and 30 minutes.
    const char *p = text;
    for (int i = 0; i < n; i++) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p)
            return;
        out[i] = v;
        // The last field needs no separator, and testing the count first means seps needs only n -
        // 1 characters. The end of the text differs from any separator and stops the loop too.
        if (i + 1 >= n || *end != seps[i])
            return;
        p = end + 1;
    }
}

// Working state of one itm_parse call. A successful parse puts its result in either ticks or ms
// and leaves the other 0; unit and bbu must point to storage before parsing starts, because they
// are written without a null check.
struct parse {
    _itm *t;
    long flags;
    double ticks = 0, ms = 0;
    symbol **unit;
    _itm_bbu *bbu;
    char isbbu = 0;

    bool fixedonly() const { return (flags & TIME_FLAG_FIXEDONLY) != 0; }
    bool ticksonly() const { return (flags & TIME_FLAG_TICKSONLY) != 0; }
    long position() const { return flags & TIME_FLAG_POSITION; }

    // Rebuilds the bars/beats/units record from a tick count, under the same position flag that
    // ticks_of_record uses to read it. The record holds whole units, so a fraction of a unit is
    // dropped here while ticks keeps it.
    void record_from(double v)
    {
        t_atom_long bar, beat;
        double units;
        itm_tickstobarbeatunits(t, v, &bar, &beat, &units, position());
        bbu->bar = bar;
        bbu->beat = beat;
        bbu->units = trunc_long(units);
        isbbu = 1;
    }
    double ticks_of_record() const
    {
        double v = 0;
        itm_barbeatunitstoticks(t, bbu->bar, bbu->beat, (double)bbu->units, &v, position());
        return v;
    }
};

/* The symbol forms: a note value, a clock time or bars.beats.units. Answers
 * the unit the text produced, null when it is none of them. */
symbol *parse_symbol(parse &p, const char *text, symbol *given)
{
    symbol *produced;
    double v;
    // The order of the tests matters: a clock time may hold a dot before its milliseconds, so the
    // colon has to be looked for before the dot.
    if (std::strchr(text, 'n')) {
        double n = notevalue_ticks(gensym(text));
        // A name that is not in the table but contains an n is still accepted, as 0 ticks in note
        // values. Known counts are scaled from 480 a quarter note to the current resolution.
        v = n < 0 ? 0 : n * itm_getresolution() / 480.0;
        produced = u_notes();
    } else if (std::strchr(text, ':')) {
        long f[4] = {0, 0, 0, 0};
        // The fourth field is a whole number of milliseconds: "0:0:2.250" gives 2000 + 250 = 2250.
        read_fields(text, "::.", f, 4);
        v = (double)f[0] * 3600000.0 + (double)f[1] * 60000.0 + (double)f[2] * 1000.0 + (double)f[3];
        produced = u_hms();
    } else if (std::strchr(text, '.')) {
        long f[3] = {0, 0, 0};
        read_fields(text, "..", f, 3);
        p.bbu->bar = f[0];
        p.bbu->beat = f[1];
        p.bbu->units = f[2];
        p.isbbu = 1;
        v = p.ticks_of_record();
        produced = u_bbu();
    } else {
        return nullptr;
    }
    // A unit written after the text takes precedence over the one the text implies.
    symbol *u = given ? given : produced;
    if (p.fixedonly()) {
        p.ms = u == u_hms() ? v : itm_tickstoms(p.t, v);
        *p.unit = u == u_hms() ? u_hms() : u_ms();
    } else if (p.ticksonly() && u == u_hms()) {
        // Clock text arrives in milliseconds, so when only ticks are allowed it is converted at
        // the transport's tempo and the unit becomes ticks.
        p.ticks = itm_mstoticks(p.t, v);
        *p.unit = u_ticks();
    } else if (!p.ticksonly() && itm_isunitfixed(u)) {
        p.ms = u == u_hms() ? v : itm_tickstoms(p.t, v);
        *p.unit = u;
    } else {
        // Going through ticks normalizes the record: the duration 0.5.0 in 4/4 at 480 is 2400
        // ticks and is stored as 1.1.0.
        if (is_bbu_unit(u))
            p.record_from(v);
        p.ticks = v;
        *p.unit = u;
    }
    // The answer names the form of the text, not the unit stored, so that parse_atoms can compare
    // it with the unit that was given.
    return produced;
}

/* A number with its unit. */
void parse_number(parse &p, double x, symbol *u)
{
    if (itm_isunitfixed(u)) {
        double ms = x;
        // A frequency is kept as its period: 2 hz becomes 500 ms.
        if (u == u_hz())
            ms = (x == 0 && (p.fixedonly() || p.ticksonly())) ? 0 : 1000.0 / x;
        else if (u == u_samples())
            ms = itm_sampstoms(p.t, x);
        // With both restriction flags set, the fixed form wins here, as it does in parse_symbol.
        if (p.ticksonly() && !p.fixedonly()) {
            p.ticks = itm_mstoticks(p.t, ms);
            *p.unit = u_ticks();
        } else {
            p.ms = ms;
            *p.unit = u;
        }
    } else if (p.fixedonly()) {
        p.ms = u == u_ticks() ? itm_tickstoms(p.t, x) : x;
        *p.unit = u_ms();
    } else if (u == u_notes()) {
        // The number is snapped to a note value and the ticks are read back from the matched name,
        // so the stored count can differ from the one written. No match stores 0.
        symbol *name = notevalue_name(trunc_long(x));
        p.ticks = name ? notevalue_ticks(name) : 0;
        *p.unit = u;
    } else {
        p.ticks = x;
        if (is_bbu_unit(u))
            p.record_from(x);
        *p.unit = u;
    }
}

/* Lists of numbers: a clock time or bars/beats/units. */
bool parse_list(parse &p, long n, const atom *av, symbol *given)
{
    // At most four numbers are used; atoms after the fourth are ignored without a type check.
    // Values are taken as whole numbers.
    long v[4] = {0, 0, 0, 0};
    long m = n < 4 ? n : 4;
    for (long i = 0; i < m; i++) {
        if (!is_number(av + i))
            return false;
        v[i] = (long)atom_getlong(av + i);
    }
    // A fixed unit, or the restriction to fixed units, makes the list a clock time; otherwise it
    // is bars, beats and units.
    if (p.fixedonly() || (given && itm_isunitfixed(given))) {
        long h = 0, mi = 0, s = 0, f = 0;
        // Shorter lists are filled from the seconds upward, unlike clock text: the numbers 1 and
        // 30 are 1 minute 30 seconds, or 90000 ms.
        switch (m) {
        case 1: s = v[0]; break;
        case 2: mi = v[0]; s = v[1]; break;
        case 3: h = v[0]; mi = v[1]; s = v[2]; break;
        default: h = v[0]; mi = v[1]; s = v[2]; f = v[3]; break;
        }
        p.ms = (double)h * 3600000.0 + (double)mi * 60000.0 + (double)s * 1000.0 + (double)f;
        *p.unit = given && itm_isunitfixed(given) ? given : u_hms();
        return true;
    }
    // Short lists lose the bar first: the numbers 2 and 120 are beat 2 and units 120, a duration
    // of 1080 ticks in quarter-note beats at 480. The record keeps the numbers as written and is
    // not normalized.
    p.bbu->bar = m >= 3 ? v[0] : 0;
    p.bbu->beat = m >= 3 ? v[1] : m == 2 ? v[0] : 0;
    p.bbu->units = v[m >= 3 ? 2 : m - 1];
    p.isbbu = 1;
    p.ticks = p.ticks_of_record();
    *p.unit = given ? given : u_bbulong();
    return true;
}

// Chooses the reader by shape: a lone atom by its type, otherwise by whether the last atom is a
// known unit. Each reader rejects its input before writing anything to unit or bbu, which
// itm_parse relies on when it fails.
bool parse_atoms(parse &p, long argc, const atom *argv)
{
    if (argc <= 0 || !argv)
        return false;
    if (argc == 1) {
        if (is_number(argv)) {
            // A bare number has no unit of its own: it means ticks when only ticks are allowed and
            // milliseconds otherwise.
            if (p.ticksonly()) {
                p.ticks = atom_getfloat(argv);
                *p.unit = u_ticks();
            } else {
                p.ms = atom_getfloat(argv);
                *p.unit = u_ms();
            }
            return true;
        }
        return argv->a_type == ATOM_SYM && parse_symbol(p, atom_getsym(argv)->name, nullptr);
    }
    const atom *last = argv + argc - 1;
    symbol *u = last->a_type == ATOM_SYM ? atom_getsym(last) : nullptr;
    // Without a trailing unit every atom belongs to the list, so a last symbol that is no unit
    // fails the number check when it is among the first four.
    if (!u || !is_unit(u))
        return parse_list(p, argc, argv, nullptr);
    if (argv->a_type == ATOM_SYM) {
        symbol *produced = parse_symbol(p, atom_getsym(argv)->name, u);
        if (!produced)
            return false;
        // Under the ticks-only flag parse_symbol can leave a fixed unit such as ms beside a value
        // in ticks; this puts the unit back to ticks.
        if (itm_isunitfixed(u)) {
            *p.unit = p.ticksonly() ? u_ticks() : u;
        } else if (u != produced) {
            *p.unit = u;
            if (is_bbu_unit(u))
                p.record_from(p.ticks);
        }
        return true;
    }
    if (!is_number(argv))
        return false;
    if (argc == 2) {
        parse_number(p, atom_getfloat(argv), u);
        return true;
    }
    return parse_list(p, argc - 1, argv, u);
}

} // namespace

namespace vitm {

// Built on the first call and kept for the life of the process; the initialization of a
// function-local static runs once even if threads race to it. The name is the first key and the
// tick count the second.
_quickmap *notevalues()
{
    static _quickmap *map = [] {
        _quickmap *m = quickmap_new();
        for (const notevalue &n : kNoteValues)
            quickmap_add(m, gensym(n.name), (void *)(t_ptr_int)n.ticks);
        // Set only after the table is filled, since entries are still being added above.
        quickmap_readonly(m, 1);
        return m;
    }();
    return map;
}

void ticks_to_bbu(double t, t_atom_long num, t_atom_long den, double res, const origin *o, long position,
                  t_atom_long *bar, t_atom_long *beat, double *units)
{
    if (num < 1)
        num = 1;
    lengths len = lengths_of(num, den, res);
    if (!position) {
        duration_to_bbu(t, num, len, bar, beat, units);
        return;
    }
    // Declared at function level because o may point to it until the end.
    origin none;
    if (!o)
        o = &none;
    // From here on the count is relative to the origin, whose bar, beat and units are added back
    // below.
    double a = t - o->pos;
    t_atom_long bars = trunc_long(a / len.bar);
    t_atom_long r = imod(trunc_long(std::fabs(a)), trunc_long(len.beat));
    double f, u;
    if (a >= 0) {
        f = (a - (double)bars * len.bar) / len.beat;
        u = (double)r;
    } else {
        f = (double)num - (std::fabs(a) - std::fabs((double)bars) * len.bar) / len.beat;
        u = r ? len.beat - (double)r : 0;
    }
    // r was taken from a whole number, so the fraction of a is added here. It is negative for a
    // negative a: -100.5 in quarter-note beats at 480 gives 380 - 0.5 = 379.5 before the origin's
    // units.
    u += o->units + (a - std::trunc(a));
    // Units that reach the resolution carry one beat. bbu_to_ticks borrows by the same amount, so
    // the two must be changed together.
    t_atom_long b = sat_add(trunc_long(f), field(o->beat) + (u >= res ? 1 : 0));
    if (b > num) {
        // Beats run from 1 to num, so the last beat must not wrap, hence b - 1. In 4/4, three
        // beats after an origin at 1.3.0 give beat 6: one wrap, beat 2 of bar 2.
        t_atom_long wraps = (b - 1) / num;
        b -= wraps * num;
        bars = sat_add(bars, wraps);
    }
    *beat = b;
    *units = u >= res ? u - res : u;
    *bar = sat_add(bars, field(o->bar));
}

double bbu_to_ticks(t_atom_long bar, t_atom_long beat, double units, t_atom_long num, t_atom_long den, double res,
                    const origin *o, long position)
{
    // Bounding the counts first keeps the whole-number subtractions and borrows below from
    // overflowing.
    bar = field(bar);
    beat = field(beat);
    num = num < 1 ? 1 : field(num);
    lengths len = lengths_of(num, den, res);
    if (!position)
        return duration_to_ticks(bar, beat, units, num, len);
    origin none;
    if (!o)
        o = &none;
    double d = units - o->units;
    t_atom_long borrow = 0;
    // Negative units borrow one beat: 40 units against an origin at 100 give -60, which becomes
    // 420 at resolution 480 with one beat less.
    if (d < 0) {
        d += res;
        borrow = 1;
    }
    // A bar before the origin's bar cannot be measured from the origin, so it is counted from tick
    // 0 instead.
    t_atom_long dbeat = beat - field(o->beat) - borrow, dbar = bar - field(o->bar);
    if (dbar < 0)
        return absolute_to_ticks(bar, beat, units, num, len);
    double offset;
    if (dbeat < 0 && dbar == 0) {
        offset = -len.bar - (double)(-dbeat) * len.beat + d;
    } else {
        // Borrows a bar for an earlier beat in a later bar. From an origin at 1.3.0 to 2.2.0 in
        // 4/4, one bar and -1 beat become 0 bars and 3 beats, 1440 ticks at 480.
        if (dbeat < 0) {
            dbar -= 1;
            dbeat += num;
        }
        offset = (double)dbar * len.bar + (double)dbeat * len.beat + d;
    }
    // A negative offset lies before the origin, possibly within the same bar, and falls back to
    // the count from tick 0.
    return offset < 0 ? absolute_to_ticks(bar, beat, units, num, len) : o->pos + offset;
}

} // namespace vitm

VEK_BEGIN_C

double itm_mstoticks(_itm *t, double ms)
{
    double tempo = raw_tempo(t);
    // The tempo gives quarter notes per millisecond: at 120 bpm, 500 ms is one quarter note, or
    // 480 ticks. itm_tickstoms is the inverse and must keep the same fallback.
    return ms * (tempo > 0 ? tempo / 60000.0 : 0.002) * 480.0;
}

double itm_tickstoms(_itm *t, double ticks)
{
    double tempo = raw_tempo(t);
    return ticks / 480.0 * (tempo > 0 ? 60000.0 / tempo : 500.0);
}

double itm_sampstoms(_itm *t, double samples)
{
    double sr = raw_sr(t);
    // Divides by samples per millisecond: at 44100 Hz, 44100 samples are 1000 ms.
    return samples / (sr > 0 ? sr * 0.001 : 44.1);
}

double itm_mstosamps(_itm *t, double ms)
{
    double sr = raw_sr(t);
    return (sr > 0 ? sr : 44100.0) * ms * 0.001;
}

void itm_tickstobarbeatunits(_itm *t, double ticks, t_atom_long *bar, t_atom_long *beat, double *units, long position)
{
    // Results go to locals first because a caller may pass null for any output it does not want.
    t_atom_long num, den, b0, b1;
    double u;
    signature(t, &num, &den);
    origin o = origin_of(t);
    ticks_to_bbu(ticks, num, den, itm_getresolution(), &o, position, &b0, &b1, &u);
    if (bar)
        *bar = b0;
    if (beat)
        *beat = b1;
    if (units)
        *units = u;
}

void itm_barbeatunitstoticks(_itm *t, t_atom_long bar, t_atom_long beat, double units, double *ticks, long position)
{
    t_atom_long num, den;
    signature(t, &num, &den);
    origin o = origin_of(t);
    double v = bbu_to_ticks(bar, beat, units, num, den, itm_getresolution(), &o, position);
    if (ticks)
        *ticks = v;
}

void itm_tickstobarbeatunits_timesig(t_atom_long num, t_atom_long den, t_atom_long *bar, t_atom_long *beat,
                                     double *units, long fromone, double t)
{
    if (num < 1)
        num = 1;
    lengths len = lengths_of(num, den, itm_getresolution());
    t_atom_long b0, b1;
    double u;
    // Takes the signature from its arguments and uses no transport or origin; with fromone set,
    // tick 0 is 1.1.0.
    if (!fromone) {
        duration_to_bbu(t, num, len, &b0, &b1, &u);
    } else {
        t_atom_long bars = trunc_long(t / len.bar);
        t_atom_long r = imod(trunc_long(std::fabs(t)), trunc_long(len.beat));
        if (t >= 0) {
            b0 = bars + 1;
            b1 = trunc_long((t - (double)bars * len.bar) / len.beat + 1);
            u = (double)r;
        } else {
            // Bar 0 is skipped, so the bar before tick 0 is -1: in 4/4 at 480, -100 ticks give
            // -1.4.380, which itm_barbeatunitstoticks_timesig turns back into -100.
            b0 = bars - 1;
            b1 = trunc_long((double)num + 1 - (std::fabs(t) - std::fabs((double)bars) * len.bar) / len.beat);
            u = r ? len.beat - (double)r : 0;
        }
    }
    if (bar)
        *bar = b0;
    if (beat)
        *beat = b1;
    if (units)
        *units = u;
}

void itm_barbeatunitstoticks_timesig(t_atom_long num, t_atom_long den, t_atom_long bar, t_atom_long beat,
                                     double *ticks, long fromone, double units)
{
    bar = field(bar);
    beat = field(beat);
    num = num < 1 ? 1 : field(num);
    lengths len = lengths_of(num, den, itm_getresolution());
    double v;
    if (!fromone) {
        v = duration_to_ticks(bar, beat, units, num, len);
    } else {
        // Counting from one, a beat or bar of 0 is read as 1.
        t_atom_long be1 = beat ? beat - 1 : 0;
        if (bar >= 0)
            v = (double)(bar ? bar - 1 : 0) * len.bar + (double)be1 * len.beat + units;
        else
            v = (double)(bar + 1) * len.bar - clamp0((double)(num - be1)) * len.beat + units;
    }
    if (ticks)
        *ticks = v;
}

t_vek_err itm_parse(_itm *t, long argc, const atom *argv, long flags, double *ticks, double *ms, symbol **unit,
                    _itm_bbu *bbu, char *isbbu)
{
    notevalues();
    symbol *localunit = nullptr;
    _itm_bbu localbbu = {0, 0, 0};
    parse p;
    p.t = t;
    p.flags = flags;
    p.unit = unit ? unit : &localunit;
    p.bbu = bbu ? bbu : &localbbu;
    bool ok = parse_atoms(p, argc, argv);
    // On failure the numbers and the isbbu flag are cleared, but unit and bbu keep what the caller
    // had in them.
    if (!ok) {
        p.ticks = p.ms = 0;
        p.isbbu = 0;
    } else if (flags & TIME_FLAG_POSITIVE) {
        // Only ticks and ms are clamped; a bars/beats/units record stays as it was parsed.
        p.ticks = clamp0(p.ticks);
        p.ms = clamp0(p.ms);
    }
    if (ticks)
        *ticks = p.ticks;
    if (ms)
        *ms = p.ms;
    if (isbbu)
        *isbbu = p.isbbu;
    return ok ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

void itm_format(_itm *t, long flags, symbol *unit, long *argc, atom **argv, double ms, double ticks)
{
    if (!argc || !argv)
        return;
    bool units = !(flags & TIME_FLAG_NOUNITS);
    long values = unit == u_hms() ? 4 : is_bbu_unit(unit) ? 3 : is_unit(unit) ? 1 : 0;
    // An unknown or null unit has no values, so its symbol is written even when units are turned
    // off and the result is never an empty list.
    long count = values + (units || !values ? 1 : 0);
    char alloc;
    if (atom_alloc_array(count, argc, argv, &alloc) != VEK_ERR_NONE)
        return;
    atom *av = *argv;
    if (unit == u_hms()) {
        // Each step takes out the largest whole part and passes on the rest: 3723004 ms becomes 1
        // 2 3 4. A fraction of a millisecond is dropped.
        t_atom_long h = trunc_long(ms / 3600000.0);
        double rest = ms - (double)h * 3600000.0;
        t_atom_long m = trunc_long(rest / 60000.0);
        rest -= (double)m * 60000.0;
        t_atom_long s = trunc_long(rest / 1000.0);
        rest -= (double)s * 1000.0;
        atom_setlong(av, h);
        atom_setlong(av + 1, m);
        atom_setlong(av + 2, s);
        atom_setlong(av + 3, trunc_long(rest));
    } else if (is_bbu_unit(unit)) {
        t_atom_long bar, beat;
        double u;
        itm_tickstobarbeatunits(t, ticks, &bar, &beat, &u, flags & TIME_FLAG_POSITION);
        atom_setlong(av, bar);
        atom_setlong(av + 1, beat);
        atom_setlong(av + 2, trunc_long(u));
    } else if (unit == u_ms()) {
        atom_setfloat(av, ms);
    } else if (unit == u_ticks()) {
        atom_setfloat(av, ticks);
    } else if (unit == u_hz()) {
        atom_setfloat(av, 1000.0 / ms);
    } else if (unit == u_samples()) {
        atom_setfloat(av, itm_mstosamps(t, ms));
    } else if (unit == u_notes()) {
        // A count that matches no note value is written as the number 0, so the slot is filled
        // either way.
        if (symbol *name = notevalue_name(trunc_long(ticks)))
            atom_setsym(av, name);
        else
            atom_setfloat(av, 0);
    }
    if (units || !values)
        atom_setsym(av + values, unit ? unit : ITM_SYM(""));
}

long itm_isunitfixed(symbol *unit)
{
    return unit && (unit == u_ms() || unit == u_hz() || unit == u_hms() || unit == u_samples()) ? 1 : 0;
}

long itm_compare_times(_itm *t, const _itm_timevalue *a, const _itm_timevalue *b)
{
    // A missing value gives 0, the same answer as two equal times.
    if (!a || !b)
        return 0;
    double x, y;
    // The unit of a decides whether the comparison is in milliseconds or ticks. Only when the
    // other value is of the other kind is it converted, at the tempo of t, so that result can
    // change with the tempo.
    if (itm_isunitfixed(a->unit)) {
        x = a->ms;
        y = a->unit == b->unit || itm_isunitfixed(b->unit) ? b->ms : itm_tickstoms(t, b->ticks);
    } else {
        x = a->ticks;
        y = a->unit == b->unit || !itm_isunitfixed(b->unit) ? b->ticks : itm_mstoticks(t, b->ms);
    }
    return x > y ? 1 : x < y ? -1 : 0;
}

VEK_END_C
