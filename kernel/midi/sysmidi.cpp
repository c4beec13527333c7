/* The MIDI system object: drivers, the port lists and their lookups, port
 * settings and the per-driver set-up files, the argument parser of the MIDI
 * objects, the packet FIFO between driver threads and the scheduler poll,
 * and output through a port's driver.
 *
 * The FIFO is a byte ring of 32-byte headers each followed by its data. It
 * is written and read only under the global scheduler's list lock; the
 * count of waiting bytes is also kept atomically so that the timer thread,
 * which asks while it holds that lock, never takes it again. The ring grows
 * by doubling up to MIDIFIFO_MAXBYTES; a packet that does not fit then is
 * dropped and counted, and the count goes to the log. A port record is freed
 * only after the FIFO has forgotten it, so no waiting packet names freed
 * memory. */
#include "kernel/time/sched_private.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/regularfile.h"
#include "kernel/noboxclass.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/midi/midisetup.h"
#include "kernel/charset.h"
#include "kernel/once.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

using namespace vsched;

// State of the packet ring whose bytes are in m_buffer. The write position is not stored but
// worked out as (readpos + used) % size, so used alone tells a full ring from an empty one, where
// both positions are equal.
struct _midififo {
    long size;                   /* capacity in bytes */
    long readpos;
    std::atomic<long> used;      /* bytes waiting */
    long dropped;                /* packets dropped since the last report */
    long droppedbytes;
    long droppedtotal;
};

namespace {

// Drivers are handled through casts to _mididriver, so its own fields have to start exactly where
// the object header ends.
static_assert(offsetof(_mididriver, d_name) == sizeof(object), "driver fields follow the object header");

std::atomic<_sysmidi *> s_instance{nullptr};
std::atomic<vekclass *> s_class{nullptr};
std::atomic<t_atom_long> s_nextid{1};

// Looks a symbol up once per place of use and keeps it in a static. The argument must be a
// constant: a variable would be looked up on the first pass and that symbol used ever after.
#define SM_SYM(text) ([]() -> symbol * { static symbol *const s_ = gensym(text); return s_; }())

// The acquire load pairs with the release store in sysmidi_createinstance, so a thread that sees
// the pointer also sees the filled-in object.
_sysmidi *instance() { return s_instance.load(std::memory_order_acquire); }

_linklist *ports_of(_sysmidi *x, long isinput) { return x ? (isinput ? x->m_inports : x->m_outports) : nullptr; }
_linklist *missing_of(_sysmidi *x, long isinput) { return x ? (isinput ? x->m_missingin : x->m_missingout) : nullptr; }

_linklist *port_list(_sysmidi *x, long isinput, bool missing)
{
    return missing ? missing_of(x, isinput) : ports_of(x, isinput);
}

/* The first port of the list that pred accepts. */
template <typename P> _midiportinfo *find_port(_linklist *l, P pred)
{
    if (!l)
        return nullptr;
    void *found = nullptr;
    linklist_findfirst(
        l, &found, [](void *item, void *arg) -> long { return (*(P *)arg)((_midiportinfo *)item) ? 1 : 0; }, &pred);
    return (_midiportinfo *)found;
}

template <typename F> void each_port(_linklist *l, F fn)
{
    if (l)
        linklist_funall(l, [](void *item, void *arg) { (*(F *)arg)((_midiportinfo *)item); }, &fn);
}

// Copies the list into a vector, so that a caller can remove ports or make calls while it loops
// without disturbing a walk of the list itself.
std::vector<_midiportinfo *> snapshot(_linklist *l)
{
    std::vector<_midiportinfo *> v;
    each_port(l, [&v](_midiportinfo *p) { v.push_back(p); });
    return v;
}

// gensym gives one symbol for each text, so comparing pointers compares names exactly, upper and
// lower case included.
_midiportinfo *by_name(_linklist *l, symbol *name)
{
    return find_port(l, [name](_midiportinfo *p) { return p->p_name == name; });
}

bool is_listed(_midiportinfo *p, long isinput) { return linklist_objptr2index(ports_of(instance(), isinput), p) >= 0; }

// Answers null for a driver that is gone as well as for none, since a port record may outlive its
// driver.
symbol *driver_name(void *driver)
{
    return driver && object_valid(driver) ? ((_mididriver *)driver)->d_name : nullptr;
}

/* ---- the ring ---- */

void ring_write(_sysmidi *x, long at, const void *src, long n)
{
    // Copies in two parts when the data crosses the end of the ring: with size 100, at 90 and n
    // 32, 10 bytes go to the end and 22 to the start. Without a crossing the second copy has
    // length 0. The caller must have made room and keep at below size.
    long size = x->m_fifo->size, first = std::min(n, size - at);
    std::memcpy(x->m_buffer + at, src, (size_t)first);
    std::memcpy(x->m_buffer, (const unsigned char *)src + first, (size_t)(n - first));
}

// The mirror of ring_write: up to the end of the buffer first, the rest from its start. It moves
// no position, so callers can look at a header before deciding to consume it.
void ring_read(_sysmidi *x, long at, void *dst, long n)
{
    long size = x->m_fifo->size, first = std::min(n, size - at);
    std::memcpy(dst, x->m_buffer + at, (size_t)first);
    std::memcpy((unsigned char *)dst + first, x->m_buffer, (size_t)(n - first));
}

// Drops n bytes at the front. readpos moves before used shrinks; n must not be more than what is
// waiting.
void ring_consume(_midififo *f, long n)
{
    f->readpos = (f->readpos + n) % f->size;
    f->used.fetch_sub(n);
}

/* Makes room for need more bytes, doubling up to the cap (list lock held). */
bool ring_reserve(_sysmidi *x, long need)
{
    _midififo *f = x->m_fifo;
    long used = f->used.load();
    if (f->size - used >= need)
        return true;
    // Example: a ring of 4096 bytes with 4000 waiting and 200 needed has 96 free, so it doubles to
    // 8192. At the cap the loop ends, and if the room is still too small the ring is left as it
    // was and the caller drops the packet.
    long size = f->size;
    while (size - used < need && size < MIDIFIFO_MAXBYTES)
        size = std::min(size * 2, (long)MIDIFIFO_MAXBYTES);
    if (size - used < need)
        return false;
    unsigned char *grown = (unsigned char *)sysmem_newptr(size); /* only bytes written are read */
    if (!grown)
        return false;
    // Unwraps the waiting bytes to the start of the new block, which is why readpos becomes 0. The
    // old block is freed only after this copy, and a failed allocation above leaves it in use.
    ring_read(x, f->readpos, grown, used);
    sysmem_freeptr(x->m_buffer);
    x->m_buffer = grown;
    f->size = size;
    f->readpos = 0;
    return true;
}

// What stands in front of each packet's data in the ring. It is copied in and out as raw bytes
// because it may wrap around the end; pad fills the gap after flags, so the size is the same as
// MIDIPACKET_HEADERBYTES, checked below.
struct header {
    _midiportinfo *port;
    unsigned char flags;
    char pad[7];
    t_atom_long length;
    double time;
};
static_assert(sizeof(header) == MIDIPACKET_HEADERBYTES, "packet header layout");

/* Clears the port of every waiting packet that names it (list lock held). */
void ring_forget_port(_sysmidi *x, _midiportinfo *port)
{
    // Walks the packets from the oldest on, from header to header by their lengths, without
    // consuming anything. A length that does not fit in what is left ends the walk, since the next
    // header could not be found.
    _midififo *f = x->m_fifo;
    long at = f->readpos, left = f->used.load();
    while (left >= MIDIPACKET_HEADERBYTES) {
        header h;
        ring_read(x, at, &h, sizeof h);
        if (h.length < 0 || h.length > left - MIDIPACKET_HEADERBYTES)
            return;
        // The packet stays in place with a null port, because taking it out would mean moving all
        // that follow. sysmidi_rcvpacket skips such packets when they come up.
        if (h.port == port) {
            h.port = nullptr;
            ring_write(x, at, &h, sizeof h);
        }
        long n = MIDIPACKET_HEADERBYTES + (long)h.length;
        at = (at + n) % f->size;
        left -= n;
    }
}

systhread_mutex fifo_lock() { return global()->s_listlock; }

/* ---- ports ---- */

_midiportinfo *port_new(t_atom_long id, void *ref, symbol *name, void *driver, long isinput, long flags)
{
    // Makes a record and puts it in no list; that is up to the caller. Mapping starts on for
    // inputs and off for outputs, and the abbreviation, offset and p_data1 start at 0 from the
    // cleared memory.
    _midiportinfo *p = (_midiportinfo *)sysmem_newptrclear(sizeof(_midiportinfo));
    if (!p)
        return nullptr;
    p->p_name = name;
    p->p_driver = (object *)driver;
    p->p_driverref = ref;
    p->p_id = id;
    p->p_enabled = (flags & MIDIPORT_ENABLED) ? 1 : 0;
    p->p_createdbymessage = (flags & MIDIPORT_BYMESSAGE) ? 1 : 0;
    p->p_save = (flags & MIDIPORT_SAVE) ? 1 : 0;
    p->p_mapping = isinput ? 1 : 0;
    return p;
}

// Takes the port out of waiting packets under the lock before freeing it. The port must already be
// out of its list, or lookups could still find it.
void free_port(_sysmidi *x, _midiportinfo *p)
{
    systhread_mutex_lock(fifo_lock());
    ring_forget_port(x, p);
    systhread_mutex_unlock(fifo_lock());
    sysmem_freeptr(p);
}

/* The port a set-up line names: a listed port, else a missing record, else
 * (while a driver's file is read) a new missing record for its settings. */
_midiportinfo *setup_port(symbol *name, long isinput)
{
    _sysmidi *x = instance();
    if (!x || !name)
        return nullptr;
    if (_midiportinfo *p = sysmidi_nametoport(name, isinput))
        return p;
    if (_midiportinfo *p = by_name(missing_of(x, isinput), name))
        return p;
    // "#MD" is bound by sysmidi_adddriver while it reads set-up files. Outside of that, a name
    // that is neither listed nor missing gives null and the setting is ignored.
    void *driver = SM_SYM("#MD")->thing;
    if (!driver)
        return nullptr;
    // No driver reference exists yet, as the real port may appear later. sysmidi_createport then
    // finds this record by name, takes over its settings and deletes it.
    _midiportinfo *p = sysmidi_createport(sysmidi_uniqueid(), nullptr, name, driver, isinput,
                                          MIDIPORT_SAVE | MIDIPORT_NOLIST);
    if (p)
        linklist_append(missing_of(x, isinput), p);
    return p;
}

void call_driver_portenable(_midiportinfo *p, long previous)
{
    if (!p->p_driver || !object_valid(p->p_driver))
        return;
    // The driver gets the record with p_enabled already changed, plus the old value, so that it
    // can tell a change from a repeat. Drivers without a "portenable" method are left alone.
    if (method fn = getfn(p->p_driver, SM_SYM("portenable")))
        ((void *(*)(void *, void *, void *))fn)(p->p_driver, p, (void *)(t_ptr_int)previous);
}

/* Sets a port's letter unless another port of the direction has it. */
void set_abbrev(_midiportinfo *p, long isinput, t_atom_long letter)
{
    if (!p || letter < 0 || letter > 26)
        return;
    // Letter 0 means none and may be shared by many ports; 1 to 26 must be unique among the listed
    // ports of a direction. A letter already taken is refused silently and the port keeps its old
    // one.
    if (letter && sysmidi_abbrevtoport(letter, isinput))
        return;
    p->p_abbrev = (short)letter;
    // Objects are told about listed ports only; a missing record has no port they could be using.
    if (is_listed(p, isinput))
        sysmidi_updateobjects(p, isinput);
}

void set_offset(_midiportinfo *p, long isinput, t_atom_long offset)
{
    if (!p)
        return;
    // Stored as a short, so the offset has to fit in 16 bits.
    p->p_offset = (short)offset;
    if (is_listed(p, isinput))
        sysmidi_updateobjects(p, isinput);
}

/* ---- set-up files ---- */

/* Reads the set-up file of the preferences folder, when there is one. */
bool read_setup(const char *file)
{
    short prefs = 0;
    // The existence test comes first so that an ordinary start without a set-up file does not
    // produce the error sysmidi_readsetup reports for unreadable names.
    if (preferences_path(nullptr, 0, &prefs) != 0 || !path_exists(prefs, file))
        return false;
    return sysmidi_readsetup(file, prefs) != 0;
}

void write_port_lines(binbuf *b, _sysmidi *x, void *driver, long isinput)
{
    symbol *dir = isinput ? SM_SYM("innum") : SM_SYM("outnum");
    int out = isinput ? 0 : 1;
    // Missing ports are written along with the listed ones, so the settings of a device that is
    // unplugged today are still there when it returns. Ports of other drivers are left to those
    // drivers' own files.
    for (bool missing : {false, true})
        for (_midiportinfo *p : snapshot(port_list(x, isinput, missing))) {
            if (p->p_driver != driver || !p->p_save)
                continue;
            if (p->p_createdbymessage)
                textpreferences_addraw(b, "ssss", SM_SYM("#SM"), SM_SYM("createport"), dir, p->p_name);
            textpreferences_addraw(b, "ssssl", SM_SYM("#SM"), SM_SYM("portabbrev"), dir, p->p_name, (int)p->p_abbrev);
            textpreferences_addraw(b, "ssssl", SM_SYM("#SM"), SM_SYM("portoffset"), dir, p->p_name, (int)p->p_offset);
            // The letter and offset lines name the direction by symbol, but the enable and mapping
            // lines end in a number: 0 for an input, 1 for an output. This has to agree with the
            // output argument of sm_portenable and sm_mappingenable.
            textpreferences_addraw(b, "sssll", SM_SYM("#SM"), SM_SYM("portenable"), p->p_name, (int)p->p_enabled, out);
            textpreferences_addraw(b, "sssll", SM_SYM("#SM"), SM_SYM("mappingenable"), p->p_name, (int)p->p_mapping,
                                   out);
        }
}

std::string setup_filename(void *driver)
{
    symbol *name = driver_name(driver);
    return std::string("midi@") + (name ? name->name : "") + ".txt";
}

void save_driver_setup(_sysmidi *x, void *driver)
{
    short prefs = 0;
    if (preferences_path(nullptr, 1, &prefs) != 0)
        return;
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    textpreferences_addraw(b, "sss", SM_SYM("midi"), SM_SYM("driverselect"), SM_SYM(""));
    write_port_lines(b, x, driver, 1);
    write_port_lines(b, x, driver, 0);
    // Lets the driver add lines of its own. They are to begin with the "#MD" symbol passed here,
    // since sysmidi_readsetup sends such lines back to the driver.
    if (zgetfn(driver, SM_SYM("saveprefs")))
        object_method(driver, SM_SYM("saveprefs"), SM_SYM("#MD"), b);
    std::string file = setup_filename(driver);
    if (textpreferences_close(b, file.c_str(), prefs) != 0)
        error("sysmidi: could not write %s", file.c_str());
}

/* ---- drivers ---- */

bool is_driver(void *o)
{
    // The size test makes sure the object is large enough to hold the _mididriver fields before
    // anything casts it and reads them.
    return o && object_valid(o) && !object_is_smallheader(o) &&
           class_getsize(object_class(o)) >= (long)sizeof(_mididriver);
}

void *make_driver_object(symbol *classname)
{
    // A class registered as a box or nobox class is made directly, the box namespace being tried
    // first. Other names go through newinstance.
    for (symbol *ns : {SM_SYM("box"), SM_SYM("nobox")})
        if (class_findbyname(ns, classname))
            return object_new_typed(ns, classname, 0, nullptr);
    return newinstance(classname, 0, nullptr);
}

/* Makes a driver of the class and adds it when it says it can be used. */
bool try_driver(_sysmidi *x, symbol *classname)
{
    veklogger_log(nullptr, VEKLOG_TRACE, "-> %s(%s)", "sysmidi_trydriver", classname->name);
    auto start = std::chrono::steady_clock::now();
    // "#SM_DI" points at the MIDI system while the driver's constructor runs, so the constructor
    // can find it. The earlier value is put back right after, which keeps nested use working.
    symbol *di = SM_SYM("#SM_DI");
    void *saved = di->thing;
    di->thing = x;
    void *d = make_driver_object(classname);
    di->thing = saved;
    bool added = false;
    if (d && is_driver(d) && zgetfn(d, SM_SYM("mididriverinfo"))) {
        // The driver answers by setting d_usable in itself. One that leaves it at 0, is too small
        // to be a driver or lacks this method is freed again below.
        object_method(d, SM_SYM("mididriverinfo"));
        if (((_mididriver *)d)->d_usable) {
            sysmidi_adddriver(d);
            added = true;
        }
    }
    if (d && !added)
        object_free(d);
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    veklogger_log(nullptr, VEKLOG_TRACE, "<- %s(%s): %0.3f\n", "sysmidi_trydriver", classname->name, took.count());
    return added;
}

const char *external_suffix() { return ".vkl_x86_64"; }

/* Tries every external-object file of a folder; answers how many were added. */
long try_folder(_sysmidi *x, short folder)
{
    void *dir = path_openfolder(folder);
    if (!dir)
        return 0;
    long added = 0;
    char name[VEK_FILENAME_MAX];
    t_fourcc type = 0;
    size_t suffix = std::strlen(external_suffix());
    // The names are collected first and the folder is closed before anything is loaded, so loading
    // code does not run while the folder is being walked.
    std::vector<std::string> files;
    while (path_foldernextfile(dir, &type, name, 0)) {
        size_t len = std::strlen(name);
        if (type == EXTERNAL_FILETYPE || (len > suffix && std::strcmp(name + len - suffix, external_suffix()) == 0))
            files.push_back(name);
    }
    path_closefolder(dir);
    for (std::string &file : files) {
        // The class name is the file name up to its last dot: "foo.vkl_x86_64" gives "foo". A name
        // whose only dot is the first character is kept whole.
        std::string classname = file;
        size_t dot = classname.rfind('.');
        if (dot != std::string::npos && dot > 0)
            classname.erase(dot);
        symbol *cs = gensym(classname.c_str());
        // A class that is already registered is not loaded a second time; a driver object is still
        // made from it.
        if (!class_findbyname(SM_SYM("box"), cs) && !class_findbyname(SM_SYM("nobox"), cs))
            external_load(&file[0], folder, cs);
        added += try_driver(x, cs) ? 1 : 0;
    }
    return added;
}

void forward_to_driver(void *driver, symbol *sel, long argc, atom *argv) { typedmess(driver, sel, argc, argv); }

/* ---- the class ---- */

void sysmidi_free(_sysmidi *x)
{
    object_method(x, SM_SYM("uninit"));
    // The pointer is cleared under the FIFO lock because sysmidi_enqbigpacket looks at it again
    // once it holds that lock. A driver thread is then either done with the ring before this point
    // or sees null and leaves.
    systhread_mutex_lock(fifo_lock());
    if (instance() == x)
        s_instance.store(nullptr, std::memory_order_release);
    systhread_mutex_unlock(fifo_lock());
    if (x->m_fifo && x->m_fifo->dropped)
        veklogger_log(nullptr, VEKLOG_WARN, "sysmidi: %ld MIDI packets (%ld bytes) dropped while the input FIFO was full",
                      x->m_fifo->dropped, x->m_fifo->droppedbytes);
    // The order matters: the driver threads must be gone before the port lists, and the ring is
    // freed after both. The lists own their records through LINKLIST_FLAG_MEMORY.
    object_free(x->m_drivers); /* stops their threads before the ports go */
    object_free(x->m_inports);
    object_free(x->m_outports);
    object_free(x->m_missingin);
    object_free(x->m_missingout);
    sysmem_freeptr(x->m_buffer);
    delete x->m_fifo;
    // Takes back what sysmidi_createinstance installed, so that quitting does not free this object
    // again and "#SM" does not lead to freed memory.
    quittask_remove((method)object_free, x);
    if (SM_SYM("#SM")->thing == x)
        SM_SYM("#SM")->thing = nullptr;
}

void *hook0(_sysmidi *) { return nullptr; }
void *hook2(_sysmidi *, void *, void *) { return nullptr; }

// Passes a driver's "driverchanged" on as "sysmidi_changed", so listeners can watch the MIDI
// system alone instead of each driver.
void sm_notify(_sysmidi *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == SM_SYM("driverchanged"))
        object_notify(x, SM_SYM("sysmidi_changed"), nullptr);
}

void sm_autosetup(_sysmidi *x)
{
    for (long isinput : {1L, 0L}) {
        long i = 0;
        // Numbers the ports of each direction in list order: the first gets letter 1 and offset 0,
        // the third letter 3 and offset 32. From the 27th on no letter is left, so it gets 0, with
        // offset 416. Earlier settings are overwritten.
        each_port(ports_of(x, isinput), [&i](_midiportinfo *p) {
            p->p_abbrev = (short)(i < 26 ? i + 1 : 0);
            p->p_offset = (short)(16 * i);
            i++;
        });
    }
    object_method(x, SM_SYM("midisetup_invalidate"));
}

void sm_revert(_sysmidi *) { post("sysmidi: revert"); }

void sm_systemsetup(_sysmidi *x)
{
    long n = (long)linklist_getsize(x->m_drivers);
    for (long i = 0; i < n; i++) {
        void *d = linklist_getindex(x->m_drivers, i);
        if (d && zgetfn(d, SM_SYM("setupdialog")))
            object_method(d, SM_SYM("setupdialog"));
    }
}

// Anything other than "innum" counts as output, a misspelt word included.
long direction_of(symbol *s) { return s == SM_SYM("innum") ? 1 : 0; }

void sm_abbrev(_sysmidi *, symbol *dir, t_atom_long index, t_atom_long letter)
{
    long isinput = direction_of(dir);
    set_abbrev(sysmidi_indextoport((long)index, isinput), isinput, letter);
}

void sm_offset(_sysmidi *, symbol *dir, t_atom_long index, t_atom_long offset)
{
    long isinput = direction_of(dir);
    set_offset(sysmidi_indextoport((long)index, isinput), isinput, offset);
}

void sm_portabbrev(_sysmidi *, symbol *dir, symbol *name, t_atom_long letter)
{
    long isinput = direction_of(dir);
    set_abbrev(setup_port(name, isinput), isinput, letter);
}

void sm_portoffset(_sysmidi *, symbol *dir, symbol *name, t_atom_long offset)
{
    long isinput = direction_of(dir);
    set_offset(setup_port(name, isinput), isinput, offset);
}

void sm_portenable(_sysmidi *, symbol *name, t_atom_long flag, t_atom_long output)
{
    long isinput = output ? 0 : 1;
    _midiportinfo *p = setup_port(name, isinput);
    if (!p)
        return;
    // A missing record has no open port behind it, so just the flag is stored. A listed port goes
    // through sysmidi_doportenable, which also tells the driver.
    if (!is_listed(p, isinput)) {
        p->p_enabled = flag ? 1 : 0;
        return;
    }
    sysmidi_doportenable(p, (long)flag);
    sysmidi_updateobjects(p, isinput);
}

void sm_mappingenable(_sysmidi *, symbol *name, t_atom_long flag, t_atom_long output)
{
    long isinput = output ? 0 : 1;
    _midiportinfo *p = setup_port(name, isinput);
    if (!p)
        return;
    sysmidi_domappingenable(p, (long)flag, isinput);
    if (is_listed(p, isinput))
        sysmidi_updateobjects(p, isinput);
}

void sm_enable(_sysmidi *, t_atom_long index, t_atom_long flag)
{
    if (_midiportinfo *p = sysmidi_indextoport((long)index, 1))
        sysmidi_doportenable(p, (long)flag);
}

void sm_outenable(_sysmidi *, t_atom_long index, t_atom_long flag)
{
    if (_midiportinfo *p = sysmidi_indextoport((long)index, 0))
        sysmidi_doportenable(p, (long)flag);
}

void sm_nothing(_sysmidi *) {}
void sm_driverselect(_sysmidi *, symbol *) {}

/* The port name of a create or delete message; null after reporting. */
symbol *message_portname(symbol *sel, long argc, const atom *argv)
{
    // These messages take a free argument list, so nothing has checked count or types before this
    // point.
    if (argc < 1 || !argv) {
        error("sysmidi: %s: missing arguments", sel->name);
        return nullptr;
    }
    if (argv[0].a_type != ATOM_SYM) {
        error("sysmidi: %s: bad arguments", sel->name);
        return nullptr;
    }
    return atom_getsym(argv);
}

// Unlike the port lookups this ignores case, so "CoreMIDI" typed in a message finds "coremidi".
void *driver_named(_sysmidi *x, symbol *name)
{
    long n = (long)linklist_getsize(x->m_drivers);
    for (long i = 0; i < n; i++) {
        void *d = linklist_getindex(x->m_drivers, i);
        symbol *dn = driver_name(d);
        if (dn && strcasecmp(dn->name, name->name) == 0)
            return d;
    }
    return nullptr;
}

// Checks the request and leaves the work to the driver: the second argument may name it, otherwise
// "coremidi" is meant. The driver has to support the same message name, and it receives the whole
// argument list, port name included, and makes the port itself.
void create_by_message(_sysmidi *x, symbol *sel, long argc, atom *argv, long isinput)
{
    symbol *name = message_portname(sel, argc, argv);
    if (!name)
        return;
    if (sysmidi_nametoport(name, isinput)) {
        error("sysmidi: %s: port %s already exists", sel->name, name->name);
        return;
    }
    symbol *dname = argc > 1 && argv[1].a_type == ATOM_SYM ? atom_getsym(argv + 1) : SM_SYM("coremidi");
    void *d = driver_named(x, dname);
    if (!d) {
        error("sysmidi: %s: no driver %s", sel->name, dname->name);
        return;
    }
    if (!zgetfn(d, sel)) {
        error("sysmidi: %s: %s does not support dynamic port creation", sel->name, driver_name(d)->name);
        return;
    }
    typedmess(d, sel, argc, argv);
}

// Asks the port's own driver first, and removes the record only when the driver agrees. A port
// that is unknown or whose driver has no such method is reported and left as it is.
void delete_by_message(_sysmidi *, symbol *sel, long argc, atom *argv, long isinput)
{
    symbol *name = message_portname(sel, argc, argv);
    if (!name)
        return;
    _midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", sel->name, name->name);
        return;
    }
    object *d = p->p_driver;
    if (!d || !object_valid(d) || !zgetfn(d, sel)) {
        error("sysmidi: %s: driver doesn't delete ports", sel->name);
        return;
    }
    // The driver answers through this variable, so a driver that does not touch it has refused.
    short deleted = 0;
    object_method(d, sel, p, (void *)(t_ptr_int)isinput, &deleted);
    if (!deleted) {
        error("sysmidi: %s: port %s cannot be deleted", sel->name, name->name);
        return;
    }
    // Marking and then sweeping lets sysmidi_deletemarked do the removal, including the saved
    // settings and the packets still waiting.
    p->p_deletemark = 1;
    sysmidi_deletemarked(isinput);
}

void sm_createinport(_sysmidi *x, symbol *s, long argc, atom *argv) { create_by_message(x, s, argc, argv, 1); }
void sm_createoutport(_sysmidi *x, symbol *s, long argc, atom *argv) { create_by_message(x, s, argc, argv, 0); }
void sm_deleteinport(_sysmidi *x, symbol *s, long argc, atom *argv) { delete_by_message(x, s, argc, argv, 1); }
void sm_deleteoutport(_sysmidi *x, symbol *s, long argc, atom *argv) { delete_by_message(x, s, argc, argv, 0); }

void sm_driver(_sysmidi *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].a_type != ATOM_SYM) {
        error("sysmidi_driver: bad message");
        return;
    }
    // Opens the ports if that has not happened yet, so drivers are up before they get the message.
    sysmidi_openports(nullptr);
    symbol *sel = atom_getsym(argv);
    long n = (long)linklist_getsize(x->m_drivers);
    for (long i = 0; i < n; i++) {
        void *d = linklist_getindex(x->m_drivers, i);
        // Every driver that knows the message gets it, without the selector, through defer rather
        // than as a direct call from here.
        if (d && zgetfn(d, sel))
            defer(d, (method)forward_to_driver, sel, argc - 1, argv + 1);
    }
}

void portinfo(symbol *name, symbol *replyto, long isinput)
{
    _midiportinfo *p = sysmidi_nametoport(name, isinput);
    if (!p) {
        error("sysmidi: %s: no port %s", isinput ? "inportinfo" : "outportinfo", name ? name->name : "");
        return;
    }
    // The answer goes to whatever object is bound to the replyto symbol. With nobody bound there,
    // nothing is sent and no error is given.
    void *target = replyto ? replyto->thing : nullptr;
    if (!target || !object_valid(target))
        return;
    symbol *dn = driver_name(p->p_driver);
    atom av[8];
    // The receiver reads "infolist" by position: name, driver, id, letter, offset, enabled,
    // created by message, mapping. A new value belongs at the end, with the array and the count of
    // 8 raised to match.
    atom_setsym(av, p->p_name);
    atom_setsym(av + 1, dn ? dn : SM_SYM(""));
    atom_setlong(av + 2, p->p_id);
    atom_setlong(av + 3, p->p_abbrev);
    atom_setlong(av + 4, p->p_offset);
    atom_setlong(av + 5, p->p_enabled);
    atom_setlong(av + 6, p->p_createdbymessage);
    atom_setlong(av + 7, p->p_mapping);
    typedmess(target, SM_SYM("infolist"), 8, av);
}

void sm_inportinfo(_sysmidi *, symbol *name, symbol *replyto) { portinfo(name, replyto, 1); }
void sm_outportinfo(_sysmidi *, symbol *name, symbol *replyto) { portinfo(name, replyto, 0); }
void *sm_getinports(_sysmidi *x) { return x->m_inports; }
void *sm_getoutports(_sysmidi *x) { return x->m_outports; }
void sm_adddriver(_sysmidi *, void *driver) { sysmidi_adddriver(driver); }

vekclass *make_class()
{
    vekclass *c = class_new("sysmidi", nullptr, (method)sysmidi_free, sizeof(_sysmidi), nullptr, ATOM_CANT, 0);
    class_addmethod(c, (method)sm_notify, "notify", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_autosetup, "autosetup", 0);
    class_addmethod(c, (method)sm_revert, "revert", 0);
    class_addmethod(c, (method)sm_systemsetup, "systemsetup", 0);
    class_addmethod(c, (method)sm_nothing, "pclose", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_abbrev, "abbrev", ATOM_SYM, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_offset, "offset", ATOM_SYM, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_portabbrev, "portabbrev", ATOM_SYM, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_portoffset, "portoffset", ATOM_SYM, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_portenable, "portenable", ATOM_SYM, ATOM_LONG, ATOM_DEFLONG, 0);
    class_addmethod(c, (method)sm_mappingenable, "mappingenable", ATOM_SYM, ATOM_LONG, ATOM_DEFLONG, 0);
    class_addmethod(c, (method)sm_enable, "enable", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_outenable, "outenable", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)sm_driverselect, "driverselect", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)sm_createinport, "createinport", ATOM_GIMME, 0);
    class_addmethod(c, (method)sm_createoutport, "createoutport", ATOM_GIMME, 0);
    class_addmethod(c, (method)sm_deleteinport, "deleteinport", ATOM_GIMME, 0);
    class_addmethod(c, (method)sm_deleteoutport, "deleteoutport", ATOM_GIMME, 0);
    class_addmethod(c, (method)sm_driver, "driver", ATOM_GIMME, 0);
    class_addmethod(c, (method)sm_inportinfo, "inportinfo", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, (method)sm_outportinfo, "outportinfo", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, (method)sm_getinports, "getinports", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_getoutports, "getoutports", ATOM_CANT, 0);
    class_addmethod(c, (method)sm_adddriver, "adddriver", ATOM_CANT, 0);
    // These messages are sent from the code here, "init" when the instance is made and "uninit"
    // when it is freed, for example. The hooks do nothing themselves; they give the messages a
    // method to reach.
    for (const char *name : {"init", "uninit", "open", "midisetup_invalidate"})
        class_addmethod(c, (method)hook0, name, ATOM_CANT, 0);
    for (const char *name : {"updateobjects", "reassignobjects"})
        class_addmethod(c, (method)hook2, name, ATOM_CANT, 0);
    return c;
}

/* Whether the attribute arguments hold a non-zero "matchport". */
bool wants_matchport(long argc, const atom *argv, long from)
{
    // Looks for the attribute name followed by a value, so a name standing last counts as unset.
    // The first "@matchport" decides, and a value that is no number counts as off.
    for (long i = from; i + 1 < argc; i++)
        if (argv[i].a_type == ATOM_SYM && atom_getsym(argv + i) == SM_SYM("@matchport"))
            return (argv[i + 1].a_type == ATOM_LONG || argv[i + 1].a_type == ATOM_FLOAT) &&
                   atom_getfloat(argv + i + 1) != 0;
    return false;
}

} // namespace

VEK_BEGIN_C

/* ---- start-up, drivers, shutdown ---- */

void sysmidi_initclass(void)
{
    vekclass *c = kernel_nobox_class(&s_class, make_class);
    (void)c;
    // Runs once: enters the symbols, gives the scheduler its four entry points into the MIDI
    // system and registers the built-in driver class, which must exist before sysmidi_initdrivers
    // can fall back on it.
    vek_once([] {
        for (const char *name : {"#SM", "#MD", "#SM_DI", "mididriverinfo", "innum", "createinport",
                                 "##sysmidi_savedportname##", "##sysmidi_savedportabbrev##", "##sysmidi_matchport##"})
            gensym(name);
        sched_set_midisource(sysmidi_usingdriver, sysmidi_haspacket, sysmidi_rcvpacket, sysmidi_stop);
        alsamidi_initclass();
    });
}

void sysmidi_createinstance(void)
{
    sysmidi_initclass();
    // A second call keeps the existing instance, so callers need not check first.
    if (instance())
        return;
    _sysmidi *x = (_sysmidi *)object_alloc(s_class.load());
    if (!x)
        return;
    x->m_fifo = new _midififo{MIDIFIFO_INITBYTES, 0, {0}, 0, 0, 0};
    /* Not cleared: the ring reads only bytes it wrote, and its pages stay
     * untouched until MIDI arrives. */
    x->m_buffer = (unsigned char *)sysmem_newptr(MIDIFIFO_INITBYTES);
    x->m_drivers = linklist_new();
    // Port records are plain sysmem blocks and not objects, so the lists carry
    // LINKLIST_FLAG_MEMORY to have them freed as memory. The driver list above holds real objects
    // and goes without the flag.
    for (_linklist **l : {&x->m_inports, &x->m_outports, &x->m_missingin, &x->m_missingout}) {
        *l = linklist_new_locktype(1);
        linklist_flags(*l, LINKLIST_FLAG_MEMORY);
    }
    object_register(SM_SYM("nobox"), symbol_unique(), x);
    // Published only when the ring and the lists exist, since other threads may use the instance
    // from here on.
    s_instance.store(x, std::memory_order_release);
    object_method(x, SM_SYM("init"));
    quittask_install((method)object_free, x);
    SM_SYM("#SM")->thing = x;
}

void *sysmidi_getinstance(void) { return instance(); }

void sysmidi_initdrivers(void)
{
    sysmidi_createinstance();
    _sysmidi *x = instance();
    if (!x)
        return;
    // Three sources are tried, each only if the one before added no driver: the "mididrivers"
    // folder, the folder where a "coremidi" external is found, and last the built-in class.
    long added = 0;
    short folder = 0;
    if (path_sysnameinpath("mididrivers", &folder) == 0 && folder)
        added = try_folder(x, folder);
    if (!added) {
        char name[VEK_PATH_MAX] = "coremidi";
        short path = 0, count = 0;
        t_fourcc types[TYPELIST_MAX], type = 0;
        typelist_make(types, 2, &count);
        if (locatefile_extended(name, &path, &type, types, count) == 0)
            added = try_folder(x, path);
    }
    /* The operating system's driver is built in on this platform. */
    if (!added)
        added = try_driver(x, SM_SYM("coremidi")) ? 1 : 0;
    if (!added)
        post("No midi driver folder or default driver");
}

long sysmidi_readsetup(const char *name, short path)
{
    char native[VEK_PATH_MAX];
    std::string text, reason;
    if (!name || path_toabsolutesystempath(path, name, native) != 0)
        return 0;
    if (!regularfile_read(native, REGULARFILE_SETTINGS_MAX, text, &reason)) {
        error("sysmidi: %s: %s, not read", native, reason.c_str());
        return 0;
    }
    binbuf *b = binbuf_new();
    long n = 0;
    atom *av = nullptr;
    t_handle h = sysmem_newhandle((long)text.size());
    // An empty text is allowed and needs no valid block behind the handle. Each later step depends
    // on ok, so after a failure the buffers are still released and no line is run.
    bool ok = b && h && (text.empty() || *h);
    if (ok && !text.empty())
        std::memcpy(*h, text.data(), text.size());
    ok = ok && binbuf_text(b, h, (long)text.size()) == VEK_ERR_NONE &&
         binbuf_getatoms(b, &n, &av) == VEK_ERR_NONE;
    sysmem_freehandle(h);
    freeobject(b);
    /* Each message goes to the MIDI system ("#SM") or the driver whose file
     * is read ("#MD"), the only receivers a set-up file is written for;
     * other lines and unknown messages are skipped. */
    for (long start = 0; ok && start < n;) {
        // Finds the semicolon that ends the message. For "#SM portabbrev innum Foo 3;" end - start
        // is 5: the receiver, the selector and three arguments, which are passed on below.
        long end = start;
        while (end < n && av[end].a_type != ATOM_SEMI)
            end++;
        symbol *to = end - start >= 2 && av[start].a_type == ATOM_SYM ? atom_getsym(av + start) : nullptr;
        if ((to == SM_SYM("#SM") || to == SM_SYM("#MD")) && av[start + 1].a_type == ATOM_SYM) {
            // The receiver is looked up anew for each line, and one that is unbound, no longer
            // valid or has no method for the selector makes the line count as skipped, not as an
            // error.
            void *receiver = to->thing;
            symbol *sel = atom_getsym(av + start + 1);
            if (receiver && object_valid(receiver) && zgetfn(receiver, sel))
                typedmess(receiver, sel, end - start - 2, av + start + 2);
        }
        start = end + 1;
    }
    sysmem_freeptr(av);
    return ok ? 1 : 0;
}

void sysmidi_adddriver(void *driver)
{
    _sysmidi *x = instance();
    if (!x || !is_driver(driver))
        return;
    // The driver is set up before it joins the list, and its settings are read before its ports
    // are opened, so they wait as missing records until the ports appear.
    if (zgetfn(driver, SM_SYM("setup")))
        object_method(driver, SM_SYM("setup"), x);
    linklist_append(x->m_drivers, driver);
    symbol *md = SM_SYM("#MD");
    void *saved = md->thing;
    // While "#MD" points at this driver, "#MD" lines reach it and setup_port makes missing records
    // in its name. The old value is restored because one driver may be added while another is
    // being read.
    md->thing = driver;
    // The older general file name is a fallback for "coremidi" alone, used when its own file could
    // not be read.
    if (!read_setup(setup_filename(driver).c_str()) && driver_name(driver) == SM_SYM("coremidi"))
        read_setup("vekmidiprefs.txt");
    md->thing = saved;
}

void sysmidi_openports(void *obj)
{
    _sysmidi *x = instance();
    // Ports are opened once per instance. sysmidi_stop does not reset m_opened, so a later call
    // here does not open them again.
    if (!x || x->m_opened)
        return;
    // An object that has a "plugcontext" attribute may cause the opening only when its value is 2.
    // Without an object, or without the attribute, the opening goes ahead.
    if (obj && object_valid(obj) && object_attr_get(obj, SM_SYM("plugcontext")) &&
        object_attr_getlong(obj, SM_SYM("plugcontext")) != 2)
        return;
    // Set before the drivers are called, so a driver that gets back here while opening its ports
    // does not start a second round.
    x->m_opened = 1;
    long n = (long)linklist_getsize(x->m_drivers);
    for (long i = 0; i < n; i++) {
        void *d = linklist_getindex(x->m_drivers, i);
        if (d && zgetfn(d, SM_SYM("openports")))
            object_method(d, SM_SYM("openports"));
    }
}

void sysmidi_stop(void)
{
    _sysmidi *x = instance();
    if (!x)
        return;
    long n = (long)linklist_getsize(x->m_drivers);
    // All settings are saved before the first driver is stopped, while drivers and port lists are
    // still as they were in use.
    for (long i = 0; i < n; i++)
        save_driver_setup(x, linklist_getindex(x->m_drivers, i));
    for (long i = 0; i < n; i++) {
        void *d = linklist_getindex(x->m_drivers, i);
        if (d && zgetfn(d, SM_SYM("stop")))
            object_method(d, SM_SYM("stop"));
    }
}

long sysmidi_hasdriver(void)
{
    _sysmidi *x = instance();
    return x && linklist_getsize(x->m_drivers) > 0 ? 1 : 0;
}

long sysmidi_usingdriver(void) { return sysmidi_hasdriver(); }

/* ---- ports ---- */

_midiportinfo *sysmidi_createport(t_atom_long id, void *ref, symbol *name, void *driver, long isinput, long flags)
{
    _sysmidi *x = instance();
    if (!x || !name)
        return nullptr;
    symbol *unique = name;
    // Names are unique within a direction, since lookups and set-up files go by name. A second
    // "Synth" becomes "Synth #2", a third "Synth #3"; an input and an output may share a name.
    for (int n = 2; sysmidi_nametoport(unique, isinput); n++) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s #%d", name->name, n);
        unique = gensym(text);
    }
    _midiportinfo *p = port_new(id, ref, unique, driver, isinput, flags);
    // With MIDIPORT_NOLIST the record goes into no list and takes over no saved settings; the
    // caller then owns it, as setup_port does.
    if (!p || (flags & MIDIPORT_NOLIST))
        return p;
    linklist_append(ports_of(x, isinput), p);
    _linklist *missing = missing_of(x, isinput);
    // The saved record for this name hands over its letter, offset, enabled and mapping values,
    // overriding the defaults from flags, and is then deleted. Callers must therefore read
    // p_enabled from the result instead of assuming what they asked for.
    if (_midiportinfo *saved = by_name(missing, unique)) {
        p->p_abbrev = saved->p_abbrev;
        p->p_offset = saved->p_offset;
        p->p_enabled = saved->p_enabled;
        p->p_mapping = saved->p_mapping;
        linklist_deleteobject(missing, saved);
    }
    return p;
}

// Ids count up from 1 and are shared by both directions. 0 stays free, and sysmidi_parseport uses
// it for "none" and "all".
t_atom_long sysmidi_uniqueid(void) { return s_nextid.fetch_add(1); }

void sysmidi_conformname(const char *in, char *out, long size)
{
    // Makes valid UTF-8 of a name that may be UTF-8, Latin-1 or a mix, one character at a time. A
    // null name gives an empty one, and the result is terminated within size bytes.
    if (!out || size < 1)
        return;
    long o = 0;
    for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p;) {
        unsigned char seq[4];
        long n = 0, take = 1;
        // Length of the sequence the first byte announces, 0 if it cannot start one. Unless the
        // whole sequence checks out, just this one byte is taken as Latin-1.
        const long len = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
        long valid = 0;
        if (len > 0 && charset_isvalidutf8((const char *)p, len, &valid) && valid == len) {
            std::memcpy(seq, p, (size_t)len);
            n = take = len;
        } else { /* Latin-1 */
            // The two-byte form of the code points 0x80 to 0xFF: 0xE9 gives 0xC3 0xA9.
            seq[0] = (unsigned char)(0xC0 | (*p >> 6));
            seq[1] = (unsigned char)(0x80 | (*p & 0x3F));
            n = 2;
        }
        // Stops before a character that does not fit together with the final zero, so a long name
        // is cut between characters.
        if (o + n > size - 1)
            break;
        std::memcpy(out + o, seq, (size_t)n);
        o += n;
        p += take;
    }
    out[o] = 0;
}

void sysmidi_deletemarked(long isinput)
{
    _sysmidi *x = instance();
    if (!x)
        return;
    _linklist *l = ports_of(x, isinput);
    // Works on a copy of the list, since marked ports are taken out of the list inside the loop.
    for (_midiportinfo *p : snapshot(l)) {
        if (!p->p_deletemark)
            continue;
        // Out of the list first, so lookups no longer find it; then objects are told while the
        // record is still valid; free_port comes last.
        linklist_chuckobject(l, p);
        object_method(x, SM_SYM("reassignobjects"), p, (void *)(t_ptr_int)isinput);
        /* Its settings outlive it, for the day its driver makes it again. */
        if (p->p_save && p->p_driver)
            if (_midiportinfo *kept = port_new(p->p_id, nullptr, p->p_name, p->p_driver, isinput, MIDIPORT_SAVE)) {
                kept->p_abbrev = p->p_abbrev;
                kept->p_offset = p->p_offset;
                kept->p_enabled = p->p_enabled;
                kept->p_mapping = p->p_mapping;
                // The kept record has no driver reference, as the port behind it is gone. It
                // carries just the save flag, so p_createdbymessage is 0 in it.
                linklist_append(missing_of(x, isinput), kept);
            }
        free_port(x, p);
    }
}

long sysmidi_purge_missing(void)
{
    if (_sysmidi *x = instance())
        for (long isinput : {1L, 0L})
            linklist_clear(missing_of(x, isinput));
    return 0;
}

_midiportinfo *sysmidi_nametoport(symbol *name, long isinput) { return sysmidi_nametoport_flags(name, isinput, 0); }

_midiportinfo *sysmidi_nametoport_flags(symbol *name, long isinput, long partial)
{
    _linklist *l = ports_of(instance(), isinput);
    if (!name || !l)
        return nullptr;
    if (_midiportinfo *p = by_name(l, name))
        return p;
    if (!partial)
        return nullptr;
    // A partial match is tried only after an exact one failed, and takes the first port in list
    // order whose name contains the text. Ports marked for deletion are left out here.
    return find_port(l, [name](_midiportinfo *p) {
        return !p->p_deletemark && p->p_name && std::strstr(p->p_name->name, name->name);
    });
}

_midiportinfo *sysmidi_abbrevtoport(long letter, long isinput)
{
    // Ports without a letter hold 0, so a search for 0 would find one of those; it is refused
    // instead.
    if (letter <= 0)
        return nullptr;
    return find_port(ports_of(instance(), isinput), [letter](_midiportinfo *p) { return p->p_abbrev == letter; });
}

_midiportinfo *sysmidi_idtoport(t_atom_long id, long isinput)
{
    return find_port(ports_of(instance(), isinput), [id](_midiportinfo *p) { return p->p_id == id; });
}

long sysmidi_idtooffset(t_atom_long id, long isinput)
{
    _midiportinfo *p = sysmidi_idtoport(id, isinput);
    return p ? p->p_offset : 0;
}

_midiportinfo *sysmidi_offsettoport(long offset, long isinput)
{
    return find_port(ports_of(instance(), isinput), [offset](_midiportinfo *p) { return p->p_offset == offset; });
}

_midiportinfo *sysmidi_data1toport(t_atom_long value, long isinput)
{
    return find_port(ports_of(instance(), isinput), [value](_midiportinfo *p) { return p->p_data1 == value; });
}

_midiportinfo *sysmidi_indextoport(long index, long isinput)
{
    // Counts only ports not marked for deletion, from 0. An index that is negative or past the end
    // gives null.
    long i = 0;
    return find_port(ports_of(instance(), isinput), [index, &i](_midiportinfo *p) {
        return !p->p_deletemark && i++ == index;
    });
}

long sysmidi_porttoindex(_midiportinfo *port, long isinput)
{
    // The reverse of sysmidi_indextoport with the same way of counting; -1 when the port is not in
    // the list or is marked for deletion.
    long i = 0, found = -1;
    each_port(ports_of(instance(), isinput), [&](_midiportinfo *p) {
        if (found >= 0 || p->p_deletemark)
            return;
        if (p == port)
            found = i;
        i++;
    });
    return found;
}

symbol *sysmidi_indextoname(long index, long isinput)
{
    _midiportinfo *p = (_midiportinfo *)linklist_getindex(ports_of(instance(), isinput), index);
    return p ? p->p_name : nullptr;
}

long sysmidi_getindexedports(long isinput, _midiportinfo ***ports)
{
    std::vector<_midiportinfo *> v;
    each_port(ports_of(instance(), isinput), [&v](_midiportinfo *p) {
        if (!p->p_deletemark)
            v.push_back(p);
    });
    // The array goes to the caller as a block of its own, with one slot more than ports, so it
    // ends in a null and is not of size zero when there are none. With a null ports argument only
    // the count is given.
    if (ports) {
        *ports = (_midiportinfo **)sysmem_newptrclear((long)((v.size() + 1) * sizeof(_midiportinfo *)));
        if (*ports && !v.empty())
            std::memcpy(*ports, v.data(), v.size() * sizeof(_midiportinfo *));
    }
    return (long)v.size();
}

void sysmidi_iterate(void (*fn)(_midiportinfo *port, void *arg), void *arg, long isinput)
{
    if (fn)
        each_port(ports_of(instance(), isinput), [fn, arg](_midiportinfo *p) { fn(p, arg); });
}

static long port_count(long isinput)
{
    // At least 1, even without ports, so the channel counts below do not fall under 16. Three
    // ports give 48 channels.
    t_atom_long n = linklist_getsize(ports_of(instance(), isinput));
    return n > 0 ? (long)n : 1;
}

long sysmidi_numinports(void) { return port_count(1); }
long sysmidi_numoutports(void) { return port_count(0); }
long sysmidi_inchans(void) { return 16 * port_count(1); }
long sysmidi_outchans(void) { return 16 * port_count(0); }

_linklist *sysmidi_getinports(void *obj)
{
    // Takes a given MIDI system object, or the shared instance for null; the list itself is handed
    // out, not a copy.
    _sysmidi *x = obj ? (_sysmidi *)obj : instance();
    return x ? x->m_inports : nullptr;
}

_linklist *sysmidi_getoutports(void *obj)
{
    _sysmidi *x = obj ? (_sysmidi *)obj : instance();
    return x ? x->m_outports : nullptr;
}

void sysmidi_doportenable(_midiportinfo *port, long flag)
{
    if (!port)
        return;
    // The old value is saved before the change, because the driver subscribes or unsubscribes only
    // when the two differ.
    long previous = port->p_enabled;
    port->p_enabled = flag ? 1 : 0;
    call_driver_portenable(port, previous);
}

void sysmidi_domappingenable(_midiportinfo *port, long flag, long)
{
    if (port)
        port->p_mapping = flag ? 1 : 0;
}

long sysmidi_has_outgoing_mapping(void)
{
    return find_port(ports_of(instance(), 0), [](_midiportinfo *p) { return p->p_mapping != 0; }) ? 1 : 0;
}

void sysmidi_updateobjects(_midiportinfo *port, long isinput)
{
    if (_sysmidi *x = instance())
        object_method(x, SM_SYM("updateobjects"), port, (void *)(t_ptr_int)isinput);
}

t_atom_long sysmidi_parseport(symbol *name, long isinput, short *abbrev, short *found)
{
    if (abbrev)
        *abbrev = 0;
    if (found)
        *found = 0;
    // "none" and "all" give 0, which is no port's id. found stays 0, so the caller can tell a
    // match from a fallback.
    if (!name || name == SM_SYM("none") || name == SM_SYM("all"))
        return 0;
    _midiportinfo *p = sysmidi_nametoport(name, isinput);
    // A single character that is no port's name is tried as a letter: 'a' is 97, and 97 - 96 = 1.
    // Capitals come out negative and find nothing.
    if (!p && name->name[0] && !name->name[1])
        p = sysmidi_abbrevtoport((long)(unsigned char)name->name[0] - 96, isinput);
    if (p) {
        if (abbrev)
            *abbrev = p->p_abbrev;
        if (found)
            *found = 1;
        return p->p_id;
    }
    // An unknown name falls back on the first port of the direction, with found left at 0; -1
    // means there is no port at all.
    p = (_midiportinfo *)linklist_getindex(ports_of(instance(), isinput), 0);
    return p ? p->p_id : -1;
}

void sysmidi_listinfo(void)
{
    for (long isinput : {1L, 0L}) {
        post(isinput ? "input ports" : "output ports");
        long i = 1;
        each_port(ports_of(instance(), isinput), [&i](_midiportinfo *p) {
            symbol *dn = driver_name(p->p_driver);
            char letter = p->p_abbrev >= 1 && p->p_abbrev <= 26 ? (char)('a' + p->p_abbrev - 1) : '-';
            post(" %ld -- %s (%s) %c %ld %ld %ld", i++, p->p_name->name, dn ? dn->name : "", letter,
                 (long)(t_ptr_int)p->p_driverref, (long)p->p_id, (long)p->p_offset);
        });
    }
}

void *getmidiargs(getmidiargs_creator creator, long isinput, symbol *classname, long argc, const atom *argv)
{
    if (!creator)
        return nullptr;
    // Without arguments the object is made at once with zeros, and the saved-port symbols are not
    // touched.
    if (argc <= 0 || !argv)
        return creator(0, 0, 0, 0, 0, 0);
    // n counts the arguments before the first attribute, and i is where the numbers begin. When
    // the first argument is taken as a port, i goes up and n goes down.
    long n = attr_args_offset((short)argc, argv), i = 0;
    t_atom_long port = 0, numbers[2] = {0, 0};
    short abbrev = 0, found = 0;
    symbol *portname = nullptr;
    t_ptr_int letter = 0;
    if (argv[0].a_type == ATOM_SYM && n > 0) {
        if (ispound(argv)) {
            // A "#" argument in first place stands for the port only when more than two arguments
            // are given; with one or two, they are all numbers. "#1 #2 #3" thus gives port 1 and
            // the numbers 1 and 1.
            if (n > 2) {
                port = 1;
                i = 1;
                n--;
            }
        } else {
            portname = atom_getsym(argv);
            port = sysmidi_parseport(portname, isinput, &abbrev, &found);
            const char *text = portname->name;
            if (text[0] >= 'a' && text[0] <= 'z' && !text[1])
                letter = text[0] - 'a' + 1;
            i = 1;
            n--;
        }
    } else {
        _midiportinfo *first = (_midiportinfo *)linklist_getindex(ports_of(instance(), isinput), 0);
        port = first ? first->p_id : 0;
    }
    // Reads one or two numbers after the port and ignores further ones. A float or a symbol is an
    // error and no object is made.
    for (long k = 0; k < (n == 1 ? 1 : 2) && n > 0; k++) {
        const atom *a = argv + i + k;
        if (ispound(a))
            numbers[k] = 1;
        else if (a->a_type == ATOM_LONG)
            numbers[k] = atom_getlong(a);
        else {
            error("%s: bad argument", classname ? classname->name : "");
            return nullptr;
        }
    }
    // The creator's arguments have no room for the port name as typed, its letter and the
    // matchport flag, so these travel bound to three symbols. They can be read only while the
    // creator runs; the former values return afterwards, which lets one creator make further
    // objects.
    symbol *sname = SM_SYM("##sysmidi_savedportname##"), *sabbrev = SM_SYM("##sysmidi_savedportabbrev##"),
           *smatch = SM_SYM("##sysmidi_matchport##");
    void *saved[3] = {sname->thing, sabbrev->thing, smatch->thing};
    sname->thing = portname;
    sabbrev->thing = (void *)letter;
    smatch->thing = (void *)(t_ptr_int)(wants_matchport(argc, argv, attr_args_offset((short)argc, argv)) ? 1 : 0);
    void *o = creator(port, numbers[0], numbers[1], (short)n, abbrev, found);
    sname->thing = saved[0];
    sabbrev->thing = saved[1];
    smatch->thing = saved[2];
    // Attributes are applied once the object exists, so they win over what the creator set.
    if (o)
        attr_args_process(o, (short)argc, argv);
    return o;
}

/* ---- packets ---- */

void sysmidi_enqbigpacket(_midiportinfo *port, const unsigned char *data, long length, long stamp, double time)
{
    // Called from driver threads. Null or disabled ports and impossible lengths are turned away
    // before the lock is taken.
    if (!instance() || !port || !port->p_enabled || length < 0 || (length > 0 && !data))
        return;
    long need = length + MIDIPACKET_HEADERBYTES;
    long report = 0, reportbytes = 0, fifosize = 0;
    bool dropped = false, firstdrop = false;
    systhread_mutex_lock(fifo_lock());
    // Looked up again under the lock, since sysmidi_free may have cleared the instance after the
    // first test.
    _sysmidi *x = instance();
    if (!x) {
        systhread_mutex_unlock(fifo_lock());
        return;
    }
    _midififo *f = x->m_fifo;
    // A packet goes in whole or not at all, so the reader does not meet a header without its data.
    // The log lines are only prepared here and written after unlocking, as the lock is shared with
    // the scheduler.
    if (!ring_reserve(x, need)) {
        dropped = true;
        firstdrop = f->dropped == 0;
        f->dropped++;
        f->droppedbytes += length;
        f->droppedtotal++;
        fifosize = f->size;
    } else {
        header h = {port, (unsigned char)(stamp ? MIDIPACKET_STAMP : 0), {0}, length, time};
        // The write position: with readpos 900, 200 bytes waiting and size 1000 it is 100. The
        // header may wrap as well, so the data position is reduced by the size again.
        long at = (f->readpos + f->used.load()) % f->size;
        ring_write(x, at, &h, sizeof h);
        ring_write(x, (at + MIDIPACKET_HEADERBYTES) % f->size, data, length);
        f->used.fetch_add(need);
        // The first packet that fits after a run of drops reports that run and resets its two
        // counters. The start of a run gets one log line of its own through firstdrop;
        // droppedtotal goes on counting.
        if (f->dropped) {
            report = f->dropped;
            reportbytes = f->droppedbytes;
            f->dropped = f->droppedbytes = 0;
        }
        systimer_signal();
    }
    systhread_mutex_unlock(fifo_lock());
    if (firstdrop)
        veklogger_log(nullptr, VEKLOG_WARN, "sysmidi: MIDI input FIFO full at %ld bytes: dropping packets", fifosize);
    if (report)
        veklogger_log(nullptr, VEKLOG_WARN, "sysmidi: %ld MIDI packets (%ld bytes) dropped while the input FIFO was full",
                      report, reportbytes);
    if (!dropped && !timer_startifwanted())
        sched_triggerschedpoll(); /* no timer thread to notice it */
}

long sysmidi_haspacket(void)
{
    _sysmidi *x = instance();
    // Reads the atomic count without the list lock, which the scheduler's timer thread already
    // holds when it asks.
    return x && x->m_fifo->used.load() > 0 ? 1 : 0;
}

// Takes the oldest packet out of the ring: 0 when packet was filled in, -1 when there was none or
// it had to be discarded. After -1 more packets may be waiting, which sysmidi_haspacket tells.
long sysmidi_rcvpacket(_midipacket *packet)
{
    if (!packet || !instance())
        return -1;
    enum { NONE, BADLENGTH, INVALID } problem = NONE;
    long badlength = 0;
    long result = -1;
    systhread_mutex_lock(fifo_lock());
    _sysmidi *x = instance();
    _midififo *f = x ? x->m_fifo : nullptr;
    if (f && f->used.load() > 0) {
        header h = {};
        long waiting = f->used.load() - MIDIPACKET_HEADERBYTES;
        if (waiting >= 0)
            ring_read(x, f->readpos, &h, sizeof h);
        // waiting is what lies behind this header, so a longer length cannot be right. Positions
        // of later packets follow from the lengths, which is why one bad length empties the whole
        // ring.
        if (waiting < 0 || h.length < 0 || h.length > waiting) {
            /* Nothing after a broken header can be trusted: start afresh. */
            problem = BADLENGTH;
            badlength = (long)h.length;
            f->readpos = 0;
            f->used.store(0);
        } else if (!h.port || !h.port->p_driver) {
            problem = INVALID;
            // The port was freed while the packet waited, or has no driver. Header and data are
            // consumed together, so the next read starts at a header.
            ring_consume(f, MIDIPACKET_HEADERBYTES + (long)h.length);
        } else {
            ring_consume(f, MIDIPACKET_HEADERBYTES);
            // Short packets use the buffer inside the packet; a longer one gets a block from
            // sysmem_newptr that goes to the receiver as m_data. Whoever releases it has to tell
            // the two apart.
            unsigned char *data = h.length <= MIDIPACKET_INLINE ? packet->m_inline
                                                                 : (unsigned char *)sysmem_newptr((long)h.length);
            if (data) {
                ring_read(x, f->readpos, data, (long)h.length);
                packet->m_port = h.port;
                packet->m_flags = h.flags;
                packet->m_length = h.length;
                packet->m_time = h.time;
                // For a packet queued with stamp set, the time stored with it is replaced by the
                // scheduler's time at the moment of reading.
                if (h.flags & MIDIPACKET_STAMP)
                    clock_getftime(&packet->m_time);
                packet->m_data = data;
                result = 0;
            }
            // Consumed even when no block could be had: the packet is lost then, but readpos still
            // ends up at the next header.
            ring_consume(f, (long)h.length);
        }
    }
    systhread_mutex_unlock(fifo_lock());
    if (g_vek_debug) {
        if (problem == BADLENGTH)
            post("MIDI packet header contains bad length %ld", badlength);
        else if (problem == INVALID)
            post("MIDI packet header invalid");
        else if (result == 0)
            post("got data %ld bytes port %ld", (long)packet->m_length, (long)packet->m_port->p_id);
    }
    return result;
}

void sysmidi_sendbytes(_midiportinfo *port, long count, long b1, long b2, long b3)
{
    // A port record may outlive its driver, so the driver is checked at each send. Drivers without
    // d_send take no output, and the bytes are dropped silently.
    if (!port || !port->p_driver || !object_valid(port->p_driver))
        return;
    _mididriver *d = (_mididriver *)port->p_driver;
    if (d->d_send)
        d->d_send(d, port, count, b1, b2, b3);
}

VEK_END_C
