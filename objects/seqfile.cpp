/* The sequencer's files, printing and editing: standard MIDI files through
 * the event store, the text form (one message per event: time, then the
 * event's bytes), a console summary, a raw dump of a file, and shifting or
 * scaling the event times.
 *
 * A read builds a whole new sequence and replaces the box's only when it
 * succeeds, so a failed read never leaves the box with part of a file.
 * Reads and writes run on the main thread, playback and recording on the
 * box's scheduler: the swap of the sequence and the walk over it that a
 * write makes hold the scheduler's timer region, which its clocks run in.
 * Writes go to a temporary file in the target's folder that is renamed
 * over the target, so a failed write leaves the old file whole. Standard
 * MIDI files are checked before they are read: a damaged one is read as
 * far as it is sound and the fault is posted. */
#include "objects/midi.h"
#include "objects/seq.h"
#include "kernel/files/fileops.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace vekobj {

namespace {

const t_fourcc kMidi = VEK_FOURCC('M', 'i', 'd', 'i');
const t_fourcc kText = VEK_FOURCC('T', 'E', 'X', 'T');
// Length without the closing zero. do_write applies it to the given name and again with ".mid"
// added, so a 508-character name without a suffix is refused (508 + 4 = 512).
constexpr size_t WRITE_NAME_MAX = 511;

/* ---- tempo after a read ---- */

void settle_after_midi(t_seq *x)
{
    double t = 0;
    // read_midi calls this after seq_replace and inside the same timer region, so x->sequence is
    // already the new one. A non-zero tempo found in the file goes into sequencetempo in any case;
    // the box adopts it, at scale 1024, only when overridetempo is off and the value is at least
    // 1.
    if (jmidifile_getfirsttempoevent(x->sequence, &t) == 0 && t != 0) {
        x->sequencetempo = t;
        if (!x->overridetempo && t >= 1) {
            x->tempo = t;
            x->scale = 1024;
            seq_settimescale(x);
            object_attr_touch(x, VEK_SYM("tempo"));
        }
        return;
    }
    if (!x->overridetempo) {
        seq_resettempo(x);
        return;
    }
    // The file gives no tempo but the box's own is in force: the sequence counts as 120 bpm and
    // the scale follows the ratio, so tempo 60 gives 512 and tempo 240 gives 2048. The floor of 1
    // matters because the time scale divides by this value.
    x->sequencetempo = 120;
    x->scale = std::max(1.0, x->tempo / 120 * 1024);
    seq_settimescale(x);
}

t_jmidifile *fresh_sequence(t_seq *x)
{
    t_jmidifile *m = jmidifile_new();
    if (m)
        jmidifile_includemeta(m, x->meta);
    return m;
}

/* ---- reading ---- */

long read_midi(t_seq *x, const char *name, short path)
{
    t_handle h = nullptr;
    long size = 0;
    if (readtohandle(name, path, &h, &size) != 0) {
        object_error(x, "%s: can't open", name);
        return -1;
    }
    const unsigned char *data = h ? (const unsigned char *)*h : nullptr;
    std::string why;
    long sound = midifile_check(data, size, &why);
    t_jmidifile *m = sound >= 0 ? fresh_sequence(x) : nullptr;
    // A null m means a refused file or a sequence that could not be made; a failed parse ends here
    // too. The reason in why is posted just for the refused file. The box still has its old
    // sequence at this point.
    if (!m || jmidifile_readbytes(m, data, size) != 0) {
        if (sound < 0)
            object_error(x, "%s: %s", name, why.c_str());
        object_error(x, "%s: can't open", name);
        object_free(m);
        if (h)
            sysmem_freehandle(h);
        return -1;
    }
    if (h)
        sysmem_freehandle(h);
    if (sound > 0)
        object_error(x, "%s: damaged MIDI file (%s), read as far as it is sound", name, why.c_str());
    {
        // Parsing is over before the region is entered, so the scheduler waits only for the swap.
        // The tempo is settled in the same region; otherwise a clock step could play the new
        // events with the old time scale.
        timer_region region(x);
        seq_replace(x, m);
        settle_after_midi(x);
    }
    return 0;
}

/* Adds the events of the text form; false when the last message has no
 * semicolon (the file was cut short). */
bool add_text_events(t_jmidifile *m, long n, const atom *av)
{
    // start marks the first atom of the current message and a semicolon closes it. For "480 144 60
    // 100;" the inner loop takes 480 as the time and adds 144, 60 and 100, each stamped 480.
    long start = 0;
    for (long i = 0; i < n; i++) {
        if (atom_gettype(av + i) != ATOM_SEMI)
            continue;
        double time = 0;
        bool timed = false;
        for (long k = start; k < i; k++) {
            long type = atom_gettype(av + k);
            if (!timed && (type == ATOM_LONG || type == ATOM_FLOAT)) {
                // The first number of either type is the time. atom_getlong drops a fraction, so
                // 10.7 becomes 10.
                time = (double)atom_getlong(av + k);
                timed = true;
            } else if (timed && type == ATOM_LONG) {
                // After the time, only whole numbers count as bytes; floats and symbols are
                // skipped. The mask keeps the low eight bits, so 300 is stored as 44.
                t_jmidibyte b = {time, (long)(atom_getlong(av + k) & 255)};
                jmidifile_addbyte(m, &b);
            }
        }
        start = i + 1;
    }
    // Equal only when nothing follows the last semicolon. With no atoms both are 0, so an empty
    // text passes and gives an empty sequence.
    return start == n;
}

long read_text(t_seq *x, const char *name, short path)
{
    binbuf *b = binbuf_new();
    if (!b || binbuf_read(b, name, path, 0) != VEK_ERR_NONE) {
        object_error(x, "%s: read failed", name);
        object_free(b);
        return -1;
    }
    object_post(x, "reading %s", name);
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(b, &n, &av);
    object_free(b);
    t_jmidifile *m = fresh_sequence(x);
    bool complete = m && add_text_events(m, n, av);
    sysmem_freeptr(av);
    // complete is also false when no sequence could be made, hence the test of m before the
    // truncation message. Events already added to m are dropped with it.
    if (!complete) {
        if (m)
            object_error(x, "bad MIDI file (truncated)");
        object_error(x, "%s: read failed", name);
        object_free(m);
        return -1;
    }
    {
        timer_region region(x);
        seq_replace(x, m);
        // The text form holds times and bytes but no tempo, so the tempo is reset here whatever
        // overridetempo says.
        seq_resettempo(x);
    }
    return 0;
}

long read_typed(t_seq *x, const char *name, short path, t_fourcc type)
{
    if (type == kText)
        return read_text(x, name, path);
    if (type == kMidi)
        return read_midi(x, name, path);
    return -1;
}

/* ---- writing ---- */

/* Writes a whole file atomically; a full path names its own folder. */
short write_safely(const char *name, short path, const char *data, long size)
{
    char last[VEK_FILENAME_MAX];
    short folder = path;
    const char *file = name;
    // Only a name with separators and a path of 0 is split, because the write takes folder and
    // file separately. If the last part comes back empty there is no file to write and the call
    // fails. Other names are used as they stand.
    if (path == 0 && path_namehasseparators(name, nullptr)) {
        if (path_frompotentialpathname(name, &folder, last) != 0 || !last[0])
            return -1;
        file = last;
    }
    return path_writefile_safely(file, folder, data, size);
}

short write_handle(const char *name, short path, t_handle h, long size)
{
    return write_safely(name, path, h && size ? *h : "", size);
}

void add_event_message(binbuf *b, const t_jmidievent &e)
{
    // One atom for the time, then one for each byte, the order add_text_events reads back. The
    // time loses its fraction: 144 60 100 at 500.9 becomes 500 144 60 100.
    std::vector<atom> av((size_t)e.count + 1);
    atom_setlong(av.data(), (t_atom_long)e.time);
    for (long i = 0; i < e.count; i++)
        atom_setlong(&av[(size_t)i + 1], e.bytes[i]);
    binbuf_insert(b, nullptr, (long)av.size(), av.data());
}

short write_text(t_seq *x, const char *name, short path)
{
    binbuf *b = binbuf_new();
    t_handle h = sysmem_newhandle(0);
    short err = b && h ? 0 : -1;
    long size = 0;
    {
        // The region covers only the copy into the binbuf. Making the text and writing to disk
        // come after it, so a slow disk does not hold up the scheduler's clocks.
        timer_region region(x);
        long n = jmidifile_getnumevents(x->sequence);
        for (long i = 0; !err && i < n; i++) {
            t_jmidievent e;
            // The count is tested first because an empty event has no bytes[0]. Meta events, which
            // begin with 255, are left out of the text form.
            if (jmidifile_getevent(x->sequence, i, &e) == 0 && e.count > 0 && e.bytes[0] != 255)
                add_event_message(b, e);
        }
    }
    if (!err && binbuf_totext(b, h, &size) != VEK_ERR_NONE)
        err = -1;
    if (!err)
        err = write_handle(name, path, h, size);
    object_free(b);
    if (h)
        sysmem_freehandle(h);
    return err;
}

short write_midi(t_seq *x, const char *name, short path, long flag)
{
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    bool made = false;
    if (h) {
        timer_region region(x);
        made = jmidifile_writebytes(x->sequence, flag, h, &size) == 0;
    }
    short err = made ? write_handle(name, path, h, size) : -1;
    if (h)
        sysmem_freehandle(h);
    return err;
}

/* The suffix of the last name in a path, with its dot; "" when none. */
const char *suffix_of(const char *name)
{
    // Searching for the dot only after the last slash keeps folder names out of it: "/a.b/song"
    // gives "" and "/a.b/song.mid" gives ".mid". The result points into name and lasts only as
    // long as that text.
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(slash ? slash + 1 : name, '.');
    return dot ? dot : "";
}

bool midi_suffix(const char *suffix)
{
    return !strcasecmp(suffix, ".mid") || !strcasecmp(suffix, ".midi");
}

void do_write(t_seq *x, symbol *, long argc, atom *argv)
{
    long at = 0;
    char name[VEK_PATH_MAX];
    short path = 0;
    bool midi = true;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        const char *given = atom_getsym(argv)->name;
        // Checked before the copy, so that a name too long is refused and not cut short and
        // written under another name.
        if (std::strlen(given) > WRITE_NAME_MAX) {
            object_error(x, "write: file name longer than %d characters", (int)WRITE_NAME_MAX);
            return;
        }
        strncpy_zero(name, given, sizeof name);
        const char *suffix = suffix_of(name);
        midi = !*suffix || midi_suffix(suffix);
        at = 1;
    } else {
        auto dialog = midiobj_ui().saveas_dialog;
        const t_fourcc types[2] = {kMidi, kText};
        t_fourcc type = kMidi;
        strncpy_zero(name, x->filename ? x->filename->name : "Untitled.mid", VEK_FILENAME_MAX);
        if (!dialog || dialog(name, &path, &type, types, 2, kMidi) != 0)
            return;
        midi = type != kText;
    }
    // at is 1 after a file name and 0 without one, so "write 1" opens the dialog and still hands 1
    // to write_midi as the flag.
    long flag = at < argc && (atom_gettype(argv + at) == ATOM_LONG || atom_gettype(argv + at) == ATOM_FLOAT)
                    ? (long)atom_getlong(argv + at)
                    : 0;
    if (!midi) {
        object_post(x, "writing: %s", name);
        if (write_text(x, name, path) != 0)
            object_error(x, "%s: can't create", name);
        return;
    }
    // True for a name without a suffix, and for one from the dialog with some other suffix:
    // "take.v2" saved as MIDI becomes "take.v2.mid".
    if (!midi_suffix(suffix_of(name))) {
        if (std::strlen(name) + 4 > WRITE_NAME_MAX) {
            object_error(x, "write: file name longer than %d characters", (int)WRITE_NAME_MAX);
            return;
        }
        strncat_zero(name, ".mid", sizeof name);
    }
    if (write_midi(x, name, path, flag) != 0)
        object_error(x, "%s: can't create", name);
}

void do_read(t_seq *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        seq_readnamed(x, atom_getsym(argv), true);
        return;
    }
    auto dialog = midiobj_ui().open_dialog;
    const t_fourcc types[2] = {kMidi, kText};
    char name[VEK_FILENAME_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    if (dialog && dialog(name, &path, &type, types, 2) == 0)
        read_typed(x, name, path, type);
}

/* ---- printing ---- */

std::string byte_list(const unsigned char *bytes, long count)
{
    std::string s;
    char num[8];
    // At most 16 bytes are listed. A longer run gets "... ", then 247 if that is its last byte, so
    // the line still shows whether the sysex was closed.
    for (long i = 0; i < count && i < 16; i++) {
        snprintf_zero(num, sizeof num, "%d ", bytes[i]);
        s += num;
    }
    if (count > 16) {
        s += "... ";
        if (bytes[count - 1] == 247)
            s += "247";
    }
    return s;
}

void print_event(t_seq *x, const t_jmidievent &e, bool &sysexopen)
{
    // sysexopen lives in seq_print's loop and carries over between events: a leading 247 is a
    // continuation while a sysex is open and an error otherwise. So 240 1 2 3 opens one, and 247 4
    // 5 247 prints as its continuation and closes it. The count of 0 is tested first because later
    // tests read b[0].
    long t = (long)e.time;
    const unsigned char *b = e.bytes;
    if (e.count == 0)
        object_post(x, "(%ld)-> empty", t);
    else if (b[0] == 255)
        object_post(x, "(%ld) -> meta event", t);
    else if (e.count == 2)
        object_post(x, "(%ld) %d %d", t, b[0], b[1]);
    else if (e.count == 3)
        object_post(x, "(%ld) %d %d %d", t, b[0], b[1], b[2]);
    else if (b[0] == 240) {
        object_post(x, "(%ld) -> sysex start -> %s", t, byte_list(b, e.count).c_str());
        sysexopen = b[e.count - 1] != 247;
    } else if (b[0] == 247 && sysexopen) {
        object_post(x, "(%ld) -> %s", t, byte_list(b, e.count).c_str());
        sysexopen = b[e.count - 1] != 247;
    } else if (b[0] == 247)
        object_post(x, "(%ld) -> erroneous sysex end marker", t);
    else
        object_post(x, "(%ld) -> unknown event %02x", t, b[0]);
}

} // namespace

long seq_readnamed(t_seq *x, symbol *name, bool locateerror)
{
    char buf[VEK_PATH_MAX];
    strncpy_zero(buf, name->name, sizeof buf);
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[2] = {kMidi, kText};
    t_fileinfo info;
    // Both calls must succeed, and the type from the file's info replaces the one the lookup gave.
    // A failure sets type to 0, so every refusal goes through the one test below.
    if (locatefile_extended(buf, &path, &type, types, 2) == 0 &&
        path_extendedfileinfo(buf, path, &info, types, 2, 1) == 0)
        type = info.type;
    else
        type = 0;
    if (type != kMidi && type != kText) {
        if (locateerror)
            object_error(x, "could not locate %s", name->name);
        return -1;
    }
    return read_typed(x, buf, path, type);
}

void seq_read(t_seq *x, symbol *s, long argc, atom *argv)
{
    defer(x, (method)do_read, s, argc, argv);
}

void seq_write(t_seq *x, symbol *s, long argc, atom *argv)
{
    defer(x, (method)do_write, s, argc, argv);
}

namespace {

void do_dump(t_seq *x, symbol *, long, atom *)
{
    auto dialog = midiobj_ui().open_dialog;
    const t_fourcc types[1] = {kMidi};
    char name[VEK_FILENAME_MAX];
    strncpy_zero(name, x->filename ? x->filename->name : "", sizeof name);
    short path = 0;
    t_fourcc type = 0;
    if (!dialog || dialog(name, &path, &type, types, 1) != 0)
        return;
    t_handle h = nullptr;
    long size = 0;
    if (readtohandle(name, path, &h, &size) != 0) {
        object_error(x, "%s: can't open", name);
        return;
    }
    std::string text;
    text.reserve(4096);
    char num[8];
    for (long i = 0; i < size; i++) {
        // The cast keeps bytes above 127 positive where char is signed: 200 prints as 200 and not
        // -56. A line ends after each eighth byte, at i = 7, 15 and so on.
        snprintf_zero(num, sizeof num, "%d ", (unsigned char)(*h)[i]);
        text += num;
        if (i % 8 == 7)
            text += "\n";
    }
    sysmem_freehandle(h);
    void *editor = object_new(VEK_SYM("nobox"), VEK_SYM("jed"), x, nullptr);
    if (!editor) {
        object_error(x, "dump: no text editor");
        return;
    }
    object_method(editor, VEK_SYM("inserttext"), (void *)text.c_str(), VEK_SYM("utf-8"));
}

} // namespace

void seq_dump(t_seq *x)
{
    defer(x, (method)do_dump, nullptr, 0, nullptr);
}

void seq_print(t_seq *x)
{
    long n = x->sequence ? jmidifile_getnumevents(x->sequence) : 0;
    if (n == 0) {
        object_post(x, "no sequence");
        return;
    }
    object_post(x, "midiseq:");
    bool sysexopen = false;
    for (long i = 0; i < n && i < 16; i++) {
        t_jmidievent e;
        if (jmidifile_getevent(x->sequence, i, &e) == 0)
            print_event(x, e, sysexopen);
    }
    if (n > 16)
        object_post(x, "...");
}

void seq_delay(t_seq *x, t_atom_long ms)
{
    if (!x->sequence || jmidifile_getnumevents(x->sequence) == 0) {
        object_warn(x, "empty");
        return;
    }
    if (ms < 0) {
        object_warn(x, "cannot set delay before time 0");
        return;
    }
    jmidifile_setinitialdelay(x->sequence, (double)ms);
    seq_changed(x);
}

void seq_addeventdelay(t_seq *x, double ms)
{
    if (!x->sequence || jmidifile_getnumevents(x->sequence) == 0) {
        object_warn(x, "empty");
        return;
    }
    // A shift of 0 changes nothing, so seq_changed is not called and a playback step under way is
    // not cut short.
    if (ms == 0)
        return;
    if (jmidifile_delayevents(x->sequence, ms) != 0)
        object_warn(x, "first event delayed before time 0");
    else
        seq_changed(x);
}

void seq_hook(t_seq *x, double factor)
{
    if (jmidifile_scaleevents(x->sequence, factor) != 0) {
        object_warn(x, "hook: cannot scale times by %g", factor);
        return;
    }
    // due is a point in sequence time, so it must scale with the events. With factor 0.5 and due
    // 1000, an event still to come at 1500 moves to 750 and due to 500, so it stays ahead; with
    // due left at 1000 it would play at once.
    x->due *= factor;
    seq_changed(x);
}

} // namespace vekobj
