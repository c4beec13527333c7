/* The watchpoint and history classes (see wiretap.h). */
#include "patcher/wiretap.h"
#include "kernel/vek.h"
#include "kernel/msgstack.h"
#include "kernel/time/clock.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/dicttext.h"
#include "patcher/jpatchline.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/jpatchercontroller.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <string>
#include <vector>

// Watches the messages that leave an outlet, for debugging. wiretap_new attaches a watchpoint to
// the outlet as a monitor and files it in a list sorted by id; while tracing is on,
// wiretap_monitor records each message, its count and a ring of past atoms under the watchpoint's
// spin lock. After releasing the lock it has the main thread told, and prints or breaks if the
// flags ask for it. wiretap_remove detaches the monitor, and wiretap_free gives back the id and
// what the watchpoint owns. A shared listener object is told of additions, removals and redraws.
struct _wiretap_history {
    object ob;
    long capacity;
    // Slot of the oldest atom. It stays 0 while the ring fills and moves only once count has
    // reached capacity.
    long start;
    long count;
    atom *buffer; /* owned */
};

// The patcher, source, destination, cord, outlet and receiver are borrowed: wiretap_free releases
// none of them.
struct _wiretap {
    object ob;
    symbol *senderclass;
    _jpatcher *patcher;
    object *source;
    object *destination;
    _jpatchline *cord;
    outlet *out;
    // Chosen by take_id at creation; 0 when no id was free.
    t_atom_long id;
    void *receiver;
    t_int32 flags;
    t_atom_long historyon;
    _wiretap_history *history; /* owned */
    symbol *name;              /* registered under it in "nobox" */
    /* recorded by the sender under lock, read by the main thread */
    int lock;
    // At most WIRETAP_LASTMESSAGE; further atoms of a longer message are not kept.
    long lastcount;            /* atoms kept in last */
    atom last[WIRETAP_LASTMESSAGE];
    // Counts messages, not atoms.
    t_atom_long messages;
    qelem *gotmessage;         /* tells "lastmessage" on the main thread */
    qelem *pulse;              /* pulses the cord at a break on the main thread */
    // 0 means that no pulse is waiting. The sender and the main thread change it with atomic
    // operations, not under lock.
    int pulsing;               /* 1: on, 2: on then off */
};

namespace {

vekclass *s_wiretap_class, *s_history_class, *s_listener_class;
object *s_listener;
// Slot i is 1 while the id i + 1 is taken.
unsigned char s_ids[WIRETAP_MAXID];
std::vector<_wiretap *> s_list; /* in id order; main thread only */

// Holds the lock for the life of the object. It is not recursive: a thread that takes it twice
// waits forever, so no code that may read the watchpoint again should run under it.
struct spin {
    int *l;
    explicit spin(int *lock) : l(lock)
    {
        // Waits on plain reads and tries the costlier exchange again once the lock looks free,
        // yielding the processor meanwhile.
        while (__atomic_exchange_n(l, 1, __ATOMIC_ACQUIRE))
            while (__atomic_load_n(l, __ATOMIC_RELAXED))
                sched_yield();
    }
    ~spin() { __atomic_store_n(l, 0, __ATOMIC_RELEASE); }
};

// With a capacity of 4, atoms 1 to 4 fill slots 0 to 3. Atom 5 then replaces atom 1 in slot 0 and
// start becomes 1, so the order from the oldest is slots 1, 2, 3, 0.
void history_append(_wiretap_history *h, const atom *a)
{
    if (h->start + h->count < h->capacity)
        h->buffer[h->count++] = *a;
    else {
        h->buffer[h->start] = *a;
        if (++h->start >= h->capacity)
            h->start = 0;
    }
}

void history_free(_wiretap_history *x) { sysmem_freeptr(x->buffer); }

// Gives the wanted id if it is in range and free, else the lowest free one: with 1 and 3 taken, a
// wish for 3 gives 2. Answers 0 when all are taken.
t_atom_long take_id(t_atom_long wanted)
{
    if (wanted >= 1 && wanted <= WIRETAP_MAXID && !s_ids[wanted - 1]) {
        s_ids[wanted - 1] = 1;
        return wanted;
    }
    for (t_atom_long i = 0; i < WIRETAP_MAXID; i++)
        if (!s_ids[i]) {
            s_ids[i] = 1;
            return i + 1;
        }
    return 0;
}

/* The outlet calls the monitor only while tracing is on: with tracing off
 * a watched cord sends as fast as any other. */
void sync_monitor(_wiretap *x)
{
    if (!x->out)
        return;
    if (g_vek_trace)
        outlet_addmonitor(x->out, x, x->receiver, VEK_SYM("monitor"), x->flags);
    else
        outlet_removemonitor(x->out, x->receiver, VEK_SYM("monitor"), x->flags);
}

// The listener exists only after wiretap_initclass; before that there is nobody to tell.
void tell(const char *what, _wiretap *x)
{
    if (s_listener)
        object_notify(s_listener, gensym(what), x);
}

// Carries no message itself: touching the attribute makes its clients read what is recorded by
// then, which may be newer than the message that caused the call.
void send_gotmessage(_wiretap *x) { object_attr_touch(x, VEK_SYM("lastmessage")); }

void send_pulse(_wiretap *x)
{
    // Taking the state and clearing it in one step makes sure that a request is served once, even
    // if the sender changes it at the same moment.
    int state = __atomic_exchange_n(&x->pulsing, 0, __ATOMIC_ACQ_REL);
    if (!state || !x->cord)
        return;
    object_method(x->cord, VEK_SYM("pulsate"), (void *)(t_ptr_int)1);
    if (state == 2)
        object_method(x->cord, VEK_SYM("pulsate"), (void *)(t_ptr_int)0);
}

/* On the main thread at once, else through the element. */
void to_main(qelem *q, void (*fn)(_wiretap *), _wiretap *x)
{
    if (systhread_ismainthread())
        fn(x);
    else
        qelem_set(q);
}

void wiretap_post(_wiretap *x, symbol *sel, long argc, const atom *argv)
{
    char *args = nullptr;
    long size = 0;
    if (argc > 0 && argv) {
        _dictionary *d = nullptr;
        // A dictionary message carries just the name of a registered dictionary, so its content is
        // printed instead. It is retained while it is turned into text; if none is found, the name
        // is printed like any other atom.
        if (sel == VEK_SYM("dictionary") && argc == 1 && atom_gettype(argv) == ATOM_SYM &&
            (d = dictobj_findregistered_retain(atom_getsym(argv)))) {
            dictionary_stringify(d, &args);
            dictobj_release(d);
        } else
            atom_gettext(argc, argv, &size, &args, 0);
    }
    // The selectors of plain numbers and lists are left out. Untranslated, an int 5 sent to an
    // object of class "print" gives "(to print)  5", while "set 5" gives "(to print) set 5".
    const char *seltext = !sel || sel == VEK_SYM("int") || sel == VEK_SYM("float") || sel == VEK_SYM("list") ||
                                  sel == VEK_SYM("")
                              ? ""
                              : sel->name;
    const char *dest = x->destination ? object_classname(x->destination)->name : "";
    std::string line = std::string("(") + str_tr("to") + " " + dest + ") " + seltext + " " + (args ? args : "");
    object_poststring_flags(x, 4, 7, line.c_str());
    sysmem_freeptr(args);
}

// Runs on whichever thread sends the message, so the shared record is written under the lock and
// the main thread's work is passed on through to_main.
void wiretap_monitor(_wiretap *x, symbol *sel, long argc, const atom *argv)
{
    if (!g_vek_trace)
        return;
    // Makes an inconsistent argument pair an empty message, so the code below may rely on argv
    // whenever argc is above 0.
    if (argc < 0 || !argv)
        argc = 0;
    {
        spin guard(&x->lock);
        long n = 0;
        // Drops what goes beyond the size of last, which also keeps it out of the history.
        auto put = [&](const atom &a) {
            if (n < WIRETAP_LASTMESSAGE)
                x->last[n++] = a;
        };
        atom a;
        if (sel == VEK_SYM("bang")) {
            atom_setsym(&a, VEK_SYM("bang"));
            put(a);
        } else if (sel == VEK_SYM("int") && argc) {
            atom_setlong(&a, atom_getlong(argv));
            put(a);
        } else if (sel == VEK_SYM("float") && argc) {
            atom_setfloat(&a, atom_getfloat(argv));
            put(a);
        } else {
            // A list that starts with a number is kept without its selector: "list 1 2" becomes 1
            // 2. With "list foo 1" the selector stays, as it does for "set 5". An int or float
            // without arguments also ends up here and leaves its selector.
            bool numbers = (sel == VEK_SYM("list") || !sel || sel == VEK_SYM("")) && argc &&
                           (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT);
            if (!numbers && sel) {
                atom_setsym(&a, sel);
                put(a);
            }
            for (long i = 0; i < argc; i++)
                put(argv[i]);
        }
        x->lastcount = n;
        x->messages++;
        if (x->historyon && x->history)
            for (long i = 0; i < n; i++)
                history_append(x->history, x->last + i);
    }
    // The lock has to be free by now: on the main thread this calls the clients at once, and one
    // that reads "lastmessage" takes the same lock.
    to_main(x->gotmessage, send_gotmessage, x);
    if (x->flags & WIRETAP_PRINT)
        wiretap_post(x, sel, argc, argv);
    if (x->flags & WIRETAP_BREAK) {
        /* the message stops here while the debugger's loop runs */
        __atomic_store_n(&x->pulsing, 1, __ATOMIC_RELEASE);
        to_main(x->pulse, send_pulse, x);
        msg_stack_traceloop();
        int on = 1;
        // If pulsing is still 1, the queued pulse has not run, and 2 makes it switch the cord on
        // and off in one go. If it is 0, the cord was already switched on, and on the main thread
        // it is switched off here. A break on the main thread takes this second way, since
        // send_pulse ran at once.
        if (!__atomic_compare_exchange_n(&x->pulsing, &on, 2, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            if (x->cord && systhread_ismainthread())
                object_method(x->cord, VEK_SYM("pulsate"), (void *)(t_ptr_int)0);
    }
}

t_vek_err get_lastmessage(_wiretap *x, void *, long *ac, atom **av)
{
    spin guard(&x->lock);
    char alloc = 0;
    // Asks for at least one atom even when nothing was recorded; the count set below then answers
    // 0.
    if (atom_alloc_array(x->lastcount ? x->lastcount : 1, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    std::copy(x->last, x->last + x->lastcount, *av);
    *ac = x->lastcount;
    return VEK_ERR_NONE;
}

/* Changes nothing; its clients still hear of it. */
t_vek_err set_lastmessage(_wiretap *, void *, long, atom *) { return VEK_ERR_NONE; }

t_vek_err get_id(_wiretap *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->id); }
t_vek_err set_id(_wiretap *x, void *, long ac, atom *av)
{
    if (ac > 0 && av)
        x->id = atom_getlong(av);
    return VEK_ERR_NONE;
}
t_vek_err get_flags(_wiretap *x, void *, long *ac, atom **av) { return atom_answer_long(ac, av, x->flags); }

// The outlet is given the flags along with the monitor, so it is told again after a change, and
// the cord is notified as well.
t_vek_err set_flags(_wiretap *x, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    x->flags = (t_int32)atom_getlong(av);
    sync_monitor(x);
    if (x->cord)
        jpatchline_notifychanged(x->cord);
    return VEK_ERR_NONE;
}

void wiretap_free(_wiretap *x)
{
    // Comes first, while the watchpoint still has its id and its place in the list for the
    // listener's clients to look at.
    tell("wiretap_removed", x);
    // The range test passes over id 0, which has no slot.
    if (x->id >= 1 && x->id <= WIRETAP_MAXID)
        s_ids[x->id - 1] = 0;
    s_list.erase(std::remove(s_list.begin(), s_list.end(), x), s_list.end());
    if (x->gotmessage)
        qelem_free(x->gotmessage);
    if (x->pulse)
        qelem_free(x->pulse);
    if (x->history)
        object_free(x->history);
    if (x->name)
        object_unregister(x);
    // When the last watchpoint goes, tracing is switched off for the whole program: through the
    // "vek" object if there is one, else by clearing the switch directly.
    if (s_list.empty() && g_vek_trace) {
        if (object *vek = (object *)VEK_SYM("vek")->thing)
            object_method(vek, VEK_SYM("tracedisable"));
        else
            g_vek_trace = 0;
    }
}

void *listener_new() { return object_alloc(s_listener_class); }

} // namespace

VEK_BEGIN_C

void wiretap_initclass(void)
{
    // Callers may come more than once; the first complete run sets s_wiretap_class and later ones
    // do nothing.
    if (s_wiretap_class)
        return;
    // The classes have no constructor to call by name: wiretap_new and history_new allocate the
    // objects and fill them in.
    vekclass *h = class_new("history", nullptr, (method)history_free, sizeof(_wiretap_history), nullptr, ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), h);
    s_history_class = h;

    vekclass *c = class_new("wiretap", nullptr, (method)wiretap_free, sizeof(_wiretap), nullptr, ATOM_NOTHING, 0);
    class_addmethod(c, (method)wiretap_monitor, "monitor", ATOM_CANT, 0);
    class_addmethod(c, (method)wiretap_remove, "remove", ATOM_CANT, 0);
    class_addmethod(c, (method)wiretap_info, "info", ATOM_CANT, 0);
    class_addattr(c, attribute_new("lastmessage", VEK_SYM("atom"), 0, (method)get_lastmessage,
                                   (method)set_lastmessage));
    class_addattr(c, attribute_new("id", VEK_SYM("long"), 0, (method)get_id, (method)set_id));
    class_addattr(c, attribute_new("flags", VEK_SYM("int32"), 0, (method)get_flags, (method)set_flags));
    class_register(VEK_SYM("nobox"), c);
    s_wiretap_class = c;

    vekclass *l = class_new("wiretaplistener", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), l);
    s_listener_class = l;
    s_listener = (object *)listener_new();
    // Registered under a fixed name, so that other code can find the listener without this file's
    // functions.
    object_register(VEK_SYM("nobox"), VEK_SYM("#wiretaps"), s_listener);
    std::memset(s_ids, 0, sizeof s_ids);
    for (const char *s : {"bang", "int", "float", "lastmessage", "value", "classname", "free", "patchername", "count",
                          "history", "action", "number", "flags"})
        gensym(s);
}

void *wiretap_listener(void) { return s_listener; }

_wiretap *wiretap_new(outlet *out, object *source, object *destination, void *receiver, _jpatcher *patcher,
                      _jpatchline *cord, t_atom_long id, t_atom_long flags)
{
    if (!s_wiretap_class)
        wiretap_initclass();
    _wiretap *x = (_wiretap *)object_alloc(s_wiretap_class);
    if (!x)
        return nullptr;
    x->id = take_id(id);
    x->senderclass = source ? object_classname(source) : VEK_SYM("");
    x->patcher = patcher;
    x->source = source;
    x->destination = destination;
    x->cord = cord;
    x->out = out;
    x->receiver = receiver;
    x->historyon = 1;
    // The history and the queue elements are made before sync_monitor attaches the monitor,
    // because a message from another thread may arrive right after that and uses them.
    x->history = history_new(WIRETAP_HISTORY);
    x->gotmessage = qelem_new(x, (method)send_gotmessage);
    x->pulse = qelem_new(x, (method)send_pulse);
    x->flags = (t_int32)flags;
    sync_monitor(x);
    x->name = object_register_unique(VEK_SYM("nobox"), symbol_unique(), x);
    // Finds the first entry with a greater id and inserts before it: with 1, 2 and 5 listed, 3
    // goes before 5.
    auto at = std::find_if(s_list.begin(), s_list.end(), [&](_wiretap *w) { return w->id > x->id; });
    s_list.insert(at, x);
    tell("wiretap_added", x);
    return x;
}

// Only detaches the monitor. The id, the place in the list and the history stay until the object
// is freed.
void wiretap_remove(_wiretap *x)
{
    if (x && x->out)
        outlet_removemonitor(x->out, x->receiver, VEK_SYM("monitor"), x->flags);
}

void wiretap_info(_wiretap *x, object **source, t_atom_long *id)
{
    if (source)
        *source = x ? x->source : nullptr;
    if (id)
        *id = x ? x->id : 0;
}

long wiretap_count(void) { return (long)s_list.size(); }
// index is a place in the id order, not an id; outside the list the answer is null.
_wiretap *wiretap_nth(long index) { return index >= 0 && index < (long)s_list.size() ? s_list[index] : nullptr; }

// Brings the outlets of all watchpoints in line with g_vek_trace, so it belongs after each change
// of that switch.
void wiretap_redraw(void)
{
    for (_wiretap *w : s_list) {
        sync_monitor(w);
        if (w->cord)
            jpatchline_notifychanged(w->cord);
    }
    tell("wiretap_redraw", nullptr);
}

symbol *wiretap_get_senderclass(_wiretap *x) { return x ? x->senderclass : VEK_SYM(""); }
_jpatcher *wiretap_get_patcher(_wiretap *x) { return x ? x->patcher : nullptr; }
_jpatchline *wiretap_get_cord(_wiretap *x) { return x ? x->cord : nullptr; }
t_atom_long wiretap_get_count(_wiretap *x)
{
    if (!x)
        return 0;
    // The lock keeps the read apart from a sender that is counting at the same time.
    spin guard(&x->lock);
    return x->messages;
}
void wiretap_reset_count(_wiretap *x)
{
    if (!x)
        return;
    spin guard(&x->lock);
    x->messages = 0;
}
long wiretap_get_historyon(_wiretap *x) { return x ? (long)x->historyon : 0; }
// Switching off stops the recording but keeps the atoms collected so far; the last message and the
// count go on.
void wiretap_set_historyon(_wiretap *x, long on)
{
    if (!x)
        return;
    spin guard(&x->lock);
    x->historyon = on != 0;
}
// The watchpoint keeps ownership, so the pointer is good only as long as the watchpoint lives.
_wiretap_history *wiretap_get_history(_wiretap *x) { return x ? x->history : nullptr; }

char *wiretap_lastmessage_text(_wiretap *x)
{
    if (!x)
        return nullptr;
    // Copied to the stack so that the lock is held briefly and not while the text is built. The
    // caller frees the text; null means nothing was recorded.
    atom copy[WIRETAP_LASTMESSAGE];
    long n;
    {
        spin guard(&x->lock);
        n = x->lastcount;
        std::copy(x->last, x->last + n, copy);
    }
    if (!n)
        return nullptr;
    char *text = nullptr;
    long size = 0;
    atom_gettext(n, copy, &size, &text, 0);
    return text;
}

_wiretap_history *history_new(long capacity)
{
    if (!s_history_class)
        wiretap_initclass();
    _wiretap_history *x = (_wiretap_history *)object_alloc(s_history_class);
    if (!x)
        return nullptr;
    // A capacity of 0 or less selects the default size.
    x->capacity = capacity > 0 ? capacity : (long)WIRETAP_HISTORY;
    x->buffer = (atom *)sysmem_newptrclear(x->capacity * (long)sizeof(atom));
    if (!x->buffer) {
        object_free(x);
        return nullptr;
    }
    return x;
}

long history_size(_wiretap_history *x) { return x ? x->count : 0; }

// Resets start along with count, since history_append fills from slot 0 only while start is 0.
void history_clear(_wiretap_history *x)
{
    if (x)
        x->start = x->count = 0;
}

// Copies the newest atoms, the oldest of them first, and answers how many. With capacity 4, start
// 1 and 4 atoms kept, asking for 2 reads slots (1 + 4 - 2) % 4 = 3 and then 0.
long history_copy(_wiretap_history *x, long count, atom *out)
{
    if (!x || !out || count <= 0)
        return 0;
    long n = std::min(count, x->count);
    /* the oldest atom is at start; the newest n end the ring */
    for (long i = 0; i < n; i++)
        out[i] = x->buffer[(x->start + x->count - n + i) % x->capacity];
    return n;
}

t_vek_err history_totext_count(_wiretap_history *x, long count, long flags, long *size, char **text)
{
    if (!x || !size || !text)
        return VEK_ERR_INVALID_PTR;
    *size = 0;
    *text = nullptr;
    // As long as the ring isn't full, the atoms lie in order from slot 0 and one call turns them
    // into text.
    if (x->start + x->count < x->capacity)
        return atom_gettext(std::min(count, x->count), x->buffer, size, text, flags + 1);
    char *head = nullptr, *tail = nullptr;
    long hs = 0, ts = 0;
    // A full ring is read in two parts, from start to the end of the buffer and then from slot 0.
    // With capacity 4, start 1 and a count of 4, the head is slots 1 to 3 and rest is 4 + 1 - 4 =
    // 1, so the tail is slot 0.
    atom_gettext(x->capacity - x->start, x->buffer + x->start, &hs, &head, flags + 1);
    long rest = count + x->start - x->capacity;
    if (rest > 0)
        atom_gettext(std::min(rest, x->start), x->buffer, &ts, &tail, flags + 1);
    std::string all = head ? head : "";
    // A space has to be put in here, or the last atom of the head and the first of the tail would
    // run together.
    if (tail && *tail)
        all += std::string(" ") + tail;
    sysmem_freeptr(head);
    sysmem_freeptr(tail);
    *text = (char *)sysmem_newptr((long)all.size() + 1);
    if (!*text)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*text, all.c_str(), all.size() + 1);
    *size = (long)all.size() + 1;
    return VEK_ERR_NONE;
}

void history_open(_wiretap_history *x, symbol *name)
{
    long size = 0;
    char *text = nullptr;
    // An empty history opens no window, but a text that was allocated is still freed.
    if (!x || history_totext_count(x, x->count, 0, &size, &text) != VEK_ERR_NONE || !text || !*text) {
        sysmem_freeptr(text);
        return;
    }
    if (object *ed = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("jed"), nullptr, nullptr)) {
        object_method(ed, VEK_SYM("settext"), text, VEK_SYM("utf-8"));
        char title[512];
        // snprintf cuts a long name so that the title always fits and stays terminated.
        std::snprintf(title, sizeof title, "%s (%s)", str_tr("Wiretap History"), name ? name->name : "");
        object_attr_setsym(ed, VEK_SYM("title"), gensym(title));
    }
    sysmem_freeptr(text);
}

void wiretap_setinfo(_jpatcher *patcher, _jpatchline *cord, const char *transaction, t_atom_long id,
                     t_atom_long flags)
{
    if (!cord)
        return;
    atom target, values[2];
    atom_setobj(&target, cord);
    atom_setlong(values, id);
    atom_setlong(values + 1, flags);
    auto *c = patcher ? (_jpatchercontroller *)jpatcher_get_controller(patcher) : nullptr;
    // Without a controller the value is set on the cord directly. With one, the change goes
    // through it as a single named transaction.
    if (!c) {
        object_attr_setvalueof(cord, VEK_SYM("wiretap_info"), 2, values);
        return;
    }
    jpatchercontroller_begintransaction(c, str_tr(transaction));
    jpatchercontroller_setattr(c, 1, &target, VEK_SYM("wiretap_info"), -1, 2, values);
    jpatchercontroller_endtransaction(c);
}

VEK_END_C
