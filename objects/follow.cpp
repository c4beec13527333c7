/* follow: follows a performer through a score of notes held like a seq
 * sequence, and reports how far into the score the performer is.
 *
 * `index` is the event of the expected note and `notecount` its number; a
 * search for an incoming pitch walks the notes on a copy of that position
 * and commits it only on a match, so a wrong note changes nothing. Notes
 * passed over by a match are kept in `skipped` with their score times, so
 * that they are ignored when they arrive late, within the window. */
#include "objects/builtins.h"
#include "objects/midi.h"
#include "objects/seq.h"

#include <cstring>

namespace {

using namespace vekobj;

constexpr long SKIPPED = 16;
constexpr size_t NAME_MAX_CHARS = 255;

struct t_skipped {
    t_atom_long time;       /* score ms, truncated */
    short pitch;            /* 0: empty */
};

struct t_follow {
    t_seq s;
    outlet *numberout;
    short lookahead;
    short window;
    t_atom_long notecount;
    double eventtime;
    double matchtime;
    double matchclock;
    outlet *pitchout;
    t_skipped skipped[SKIPPED];
    t_atom_long parsepitch;
    char parsestate;
    char octave;
};

/* A position in the score: the event of the expected note, its number and
 * the time of the last event passed. */
struct cursor {
    t_atom_long index;
    t_atom_long notecount;
    double eventtime;
};

vekclass *s_follow_class;

bool is_noteon(const t_jmidievent &e)
{
    return e.count == 3 && e.bytes[0] >= 144 && e.bytes[0] <= 159 && e.bytes[2] != 0;
}

long numevents(t_follow *x)
{
    return jmidifile_getnumevents(x->s.sequence);
}

/* Moves to the next note-on; false (and nothing moved) at the end. */
bool advance(t_follow *x, cursor &c)
{
    long n = numevents(x);
    if (c.index >= n)
        return false;
    c.notecount++;
    for (c.index++; c.index < n; c.index++) {
        t_jmidievent e;
        if (jmidifile_getevent(x->s.sequence, c.index, &e) != 0)
            break;
        c.eventtime = e.time;
        if (is_noteon(e))
            break;
    }
    return true;
}

cursor position(t_follow *x)
{
    return {x->s.index, x->notecount, x->eventtime};
}

void commit(t_follow *x, const cursor &c)
{
    x->s.index = c.index;
    x->notecount = c.notecount;
    x->eventtime = c.eventtime;
}

void follow_fwd(t_follow *x)
{
    cursor c = position(x);
    if (!advance(x, c)) {
        object_post(x, "still end of score");
        return;
    }
    commit(x, c);
}

/* The expected note's event; posts an internal error when it is no note-on. */
bool expected_note(t_follow *x, t_atom_long index, t_jmidievent &e, const char *who)
{
    if (jmidifile_getevent(x->s.sequence, index, &e) != 0)
        return false;
    if (!is_noteon(e))
        object_bug(x, "%s: event %ld is not a note-on", who, (long)index);
    return true;
}

long pitch_of(const t_jmidievent &e)
{
    return e.count >= 2 ? e.bytes[1] : 0;
}

bool same_pitch(t_follow *x, long a, long b)
{
    return a == b || (x->octave && (a == b + 12 || a == b - 12));
}

void clear_skipped(t_follow *x)
{
    std::memset(x->skipped, 0, sizeof x->skipped);
}

void follow_follow(t_follow *x, t_atom_long n)
{
    seq_stop(&x->s);
    clear_skipped(x);
    x->s.index = -1;
    x->s.following = 1;
    x->notecount = -1;
    x->eventtime = 0;
    x->matchtime = 0;
    follow_fwd(x);
    x->matchclock = seq_now(&x->s);
    for (t_atom_long i = 0; i < n; i++)
        follow_fwd(x);
    outlet_int(x->numberout, x->notecount);
}

/* A late arrival of a note passed over by a match; entries that lie a
 * window or more before the last match are forgotten first. */
bool take_skipped(t_follow *x, long pitch)
{
    for (t_skipped &k : x->skipped)
        if (k.pitch && x->matchtime - (double)k.time >= x->window)
            k.pitch = 0;
    for (t_skipped &k : x->skipped)
        if (k.pitch && same_pitch(x, pitch, k.pitch)) {
            k.pitch = 0;
            return true;
        }
    return false;
}

/* The notes passed over by one search: the latest SKIPPED of them. */
struct passed_notes {
    t_skipped ring[SKIPPED];
    long count = 0;
    void add(double time, long pitch) { ring[count++ % SKIPPED] = {(t_atom_long)time, (short)pitch}; }
};

/* The notes passed over, then the entries still in use, at most SKIPPED;
 * when more notes were passed over, the latest are kept. */
void refill_skipped(t_follow *x, const passed_notes &passed)
{
    t_skipped fresh[SKIPPED] = {};
    long n = 0;
    for (long i = passed.count > SKIPPED ? passed.count - SKIPPED : 0; i < passed.count; i++)
        fresh[n++] = passed.ring[i % SKIPPED];
    for (const t_skipped &k : x->skipped)
        if (k.pitch && n < SKIPPED)
            fresh[n++] = k;
    std::memcpy(x->skipped, fresh, sizeof fresh);
}

void follow_int(t_follow *x, t_atom_long pitch)
{
    if (x->s.recording) {
        seq_recordbyte(&x->s, 144);
        seq_recordbyte(&x->s, pitch & 127);
        seq_recordbyte(&x->s, 60);
        return;
    }
    if (!x->s.following || take_skipped(x, (long)pitch))
        return;
    cursor c = position(x);
    t_atom_long before = x->notecount;
    long n = numevents(x), compared = 0;
    bool limited = false;
    t_atom_long limit = 0;
    passed_notes passed;
    while (c.index >= 0 && c.index < n) {
        t_jmidievent e;
        if (!expected_note(x, c.index, e, "follow_check"))
            break;
        if (limited && (t_atom_long)e.time > limit)
            break;
        if (same_pitch(x, (long)pitch, pitch_of(e))) {
            x->matchtime = e.time;
            refill_skipped(x, passed);
            advance(x, c);
            commit(x, c);
            x->matchclock = seq_now(&x->s);
            for (t_atom_long k = before + 1; k <= x->notecount; k++)
                outlet_int(x->numberout, k);
            return;
        }
        passed.add(e.time, pitch_of(e));
        if (compared++ == x->lookahead) {
            limited = true;
            limit = (t_atom_long)(e.time + x->window);
        }
        advance(x, c);
    }
}

void follow_next(t_follow *x)
{
    clear_skipped(x);
    if (!x->s.following) {
        object_error(x, "next: need to turn on follow");
        return;
    }
    t_jmidievent e;
    if (x->s.index < 0 || x->s.index >= numevents(x) || !expected_note(x, x->s.index, e, "follow_next")) {
        object_post(x, "end of score");
    } else {
        unsigned char bytes[3] = {0, 0, 0};
        std::memcpy(bytes, e.bytes, (size_t)(e.count < 3 ? e.count : 3));
        for (long i = 0; i < e.count && i < 3; i++)
            x->s.byteout(&x->s, bytes[i]);
        follow_fwd(x);
    }
    x->matchclock = seq_now(&x->s);
    x->matchtime = 0;
    outlet_int(x->numberout, x->notecount);
}

/* The note-on parser that playback and "next" feed. */
void follow_in1(t_follow *x, t_atom_long b)
{
    if (b >= 128) {
        x->parsestate = b >= 144 && b <= 159 ? 1 : 0;
        return;
    }
    if (x->parsestate == 1) {
        x->parsepitch = b;
        x->parsestate = 2;
    } else if (x->parsestate == 2) {
        outlet_int(x->pitchout, x->parsepitch & 127);
        x->parsestate = 1;
    }
}

void follow_byte(t_seq *s, long byte)
{
    follow_in1((t_follow *)s, byte);
}

void follow_float(t_follow *x, double f)
{
    follow_int(x, trunc_long(f));
}

void follow_assist(t_follow *, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        assist(text, " MIDI Pitch Input, Many Other Messages");
    else
        assist(text, "%s", index == 0 ? " Number of Note In Score" : " MIDI Pitch Output");
}

void follow_free(t_follow *x)
{
    seq_release(&x->s);
}

void *follow_new(symbol *, long argc, atom *argv)
{
    t_follow *x = (t_follow *)object_alloc(s_follow_class);
    if (!x)
        return nullptr;
    x->pitchout = outlet_new(x, "int");
    x->numberout = outlet_new(x, "int");
    if (!seq_init(&x->s, false)) {
        object_free(x);
        return nullptr;
    }
    x->s.byteout = follow_byte;
    x->lookahead = 2;
    x->window = 150;
    x->notecount = -1;
    long i = 0;
    if (i < argc && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == VEK_SYM("-o")) {
        x->octave = 1;
        i++;
    }
    if (i < argc) {
        if (atom_gettype(argv + i) != ATOM_SYM) {
            object_error(x, "bad filename");
        } else {
            symbol *name = atom_getsym(argv + i);
            x->s.filename = name;
            if (std::strlen(name->name) > NAME_MAX_CHARS || seq_readnamed(&x->s, name, false) != 0)
                object_error(x, "couldn't read %s", name->name);
        }
        i++;
    }
    const char *const complaints[2] = {"third arg needs an integer", "fourth arg needs an integer"};
    for (int k = 0; k < 2 && i < argc; k++, i++) {
        if (atom_gettype(argv + i) != ATOM_LONG) {
            object_error(x, "%s", complaints[k]);
            continue;
        }
        t_atom_long v = atom_getlong(argv + i);
        v = v < 0 ? 0 : v > 32767 ? 32767 : v;
        if (k == 0)
            x->lookahead = (short)v;
        else
            x->window = (short)v;
    }
    return x;
}

} // namespace

VEK_BEGIN_C

void follow_initclass(void)
{
    if (s_follow_class)
        return;
    vekclass *c =
        class_new("follow", (method)follow_new, (method)follow_free, sizeof(t_follow), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)follow_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)follow_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)follow_follow, "follow", ATOM_DEFLONG, 0);
    class_addmethod(c, (method)follow_next, "next", 0);
    class_addmethod(c, (method)follow_in1, "in1", ATOM_LONG, 0);
    class_addmethod(c, (method)follow_assist, "assist", ATOM_CANT, 0);
    seq_sharedmethods(c);
    register_box(c);
    s_follow_class = c;
}

VEK_END_C
