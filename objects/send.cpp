/* The named send and receive hub ("through") and the send and receive
 * boxes on it.
 *
 * One hub per name sits in the name symbol's bound-object slot; it is made,
 * found and unbound only under s_binding, so a name never holds a hub that
 * is being freed. Receivers hang on the outlet of one scheduler hub per
 * scheduler (or, for boxes made without a name, on the hub's own outlet).
 *
 * The array of scheduler hubs is read by every send under the hub's read
 * hold and changed only under its write hold (hubs_read, hubs_write): a
 * reader counts itself in the hub's lock word; a writer marks the word and
 * waits for the readers to leave, and a reader that finds the mark waits
 * for the writer to finish, unless this thread reads or writes the hubs
 * already (a nested send, which the writer waits for or is). The thread
 * that made the hub (its home) counts its reads in a word of its own with
 * plain stores, no read-modify-write: a writer of another thread makes
 * every thread's stores seen by a process-wide barrier before it looks.
 * A thread that reads the hubs can never write them (its own read would
 * never leave): its attach is refused and its removal finishes later. A
 * scheduler hub is freed only under the write hold, and only once no
 * receiver is attached to it.
 *
 * A send box's send takes no reference to its hub (the box holds one): a
 * release on the sending thread while the message travels, such as a
 * receiver freeing the last box of the name, is owed to the end of the
 * send.
 *
 * A send box whose name's receivers are one receive box on its scheduler
 * keeps a relay: that box's outlet, found by a send of the hub's home
 * thread under the read hold and kept with the hub's epoch, which every
 * attach, removal and change of the hubs bumps. A send on the home thread
 * whose relay holds spends the hop the scheduler hub's outlet would and
 * jumps into the box's outlet, which is what that outlet calls: no frame,
 * no hold, nothing of the hub read after the jump. The hubs' outlets are
 * this file's alone (connected here only, never monitored, cached or
 * disabled); cords, monitors and methods past the box's outlet are that
 * outlet's own business.
 *
 * A send delivers at once wherever sender and receivers share a time base,
 * with no allocation and one hold for all its receivers; only for receivers
 * of another, unchained scheduler is one reference-counted copy of the
 * message made and queued on each of their scheduler hubs, flushed by that
 * hub's clock at the sender's time. */
#include "objects/builtins.h"
#include "kernel/once.h"

#include <cstring>
#include <mutex>
#include <thread>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

struct _through {
    object ob;
    outlet *out;
    symbol *name;
    t_int32 refcount;        /* a hub: its holders; a scheduler hub: its receivers */
    atom *value;             /* the value boxes' shared value, guarded by valuelock */
    long valuecount;
    void *scheduler;         /* null for the hub of a name */
    t_critical pendinglock;  /* guards pending */
    _linklist *pending;      /* records waiting for the flush, oldest first */
    _clock *pendingclock;    /* runs the flush on the scheduler hub's scheduler */
    long lockword;           /* readers of hubs, and HUBS_WRITING while a writer holds them */
    void *writer;            /* the writing thread's mark (thread_mark), else null */
    void *home;              /* the mark of the thread whose reads count in homereads, or null */
    unsigned long epoch;     /* from 1, bumped after every change of the receivers' connections or the hubs */
    long homereads;          /* the home thread's reads of hubs, stored by that thread alone */
    _through **hubs;         /* the scheduler hubs, oldest first */
    long hubcount;           /* read without a hold only to skip an empty array */
    long hubcap;
    unsigned long outseen;   /* (connections stamp << 1) | whether out had connections then */
    t_critical valuelock;
    _through *parent;        /* a scheduler hub's hub */
    char foreign;            /* a scheduler hub: something not a receive box's outlet hangs on it */
    char dying;              /* unbound, about to be freed (under s_binding) */
};

namespace {

using namespace vekobj;

vekclass *s_through_class, *s_record_class, *s_send_class, *s_receive_class;
std::mutex s_binding;

/* One queued message, shared by every scheduler hub that holds it. */
struct t_record {
    object ob;
    symbol *sel;
    long count;
    atom *atoms;
    void (*done)(void *);
    void *donearg;
};

/* One message while it is offered to the hubs. */
struct t_request {
    void *scheduler;     /* the sender's */
    long flags;
    symbol *sel;
    long argc;
    const atom *argv;
    void (*done)(void *);
    void *donearg;
    t_record *record;
    void *fromscheduler; /* null: sent on the main thread; read once fromknown */
    bool fromknown;
};

struct t_send {
    object ob;
    _through *hub;
    void *scheduler;
    void *plugdevice;
    outlet *relay;             /* the one receive box's outlet, while relayepoch is the hub's epoch */
    unsigned long relayepoch;  /* 0: no relay */
    unsigned long relaytried;  /* the hub's epoch at the last look for a relay */
};

struct t_receive {
    object ob;
    outlet *out;
    _through *hub;
    void *scheduler;
    char unnamed;
};

/* ---- the hold on a hub's scheduler hubs ---- */

constexpr long HUBS_WRITING = 1L << 62;

/* This thread's sends and reads of hubs, innermost first: one frame on
 * the stack of each send and each hubs_read. A send's frame counts as a
 * read while it holds the hubs; a release of its hub on this thread
 * meanwhile is owed until the frame ends. */
struct read_frame {
    _through *hub;
    read_frame *up;
    bool reading;
    long owed;
};
thread_local read_frame *t_reads __attribute__((tls_model("initial-exec"))) = nullptr;

void *thread_mark()
{
    return &t_reads;
}

/* Whether this thread reads h's hubs. */
bool reads_here(const _through *h)
{
    for (const read_frame *f = t_reads; f; f = f->up)
        if (f->hub == h && f->reading)
            return true;
    return false;
}

/* This thread's innermost frame on h, or null. */
read_frame *frame_here(const _through *h)
{
    for (read_frame *f = t_reads; f; f = f->up)
        if (f->hub == h)
            return f;
    return nullptr;
}

/* Whether this thread holds h's hubs: as their writer, or as a reader. */
bool held_here(const _through *h)
{
    if (__atomic_load_n(&h->writer, __ATOMIC_RELAXED) == thread_mark())
        return true;
    return reads_here(h);
}

/* Whether the process-wide barrier is there; else no hub has a home. */
bool s_barrier;

void barrier_register()
{
    s_barrier = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

/* After this, every store of every thread of the process before it is seen
 * here, and every load of theirs after it sees this thread's stores. */
void barrier_all()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

bool at_home(const _through *h)
{
    return h->home == thread_mark();
}

/* The home thread's read count, changed by that thread alone; the release
 * lets a writer that sees the count drop past the reads it counted. */
inline __attribute__((always_inline)) void home_count(_through *h, long delta)
{
    __atomic_store_n(&h->homereads, __atomic_load_n(&h->homereads, __ATOMIC_RELAXED) + delta, __ATOMIC_RELEASE);
}

/* Whether the home thread reads h's hubs: to a writer of another thread,
 * which marked the word. */
bool home_reads(_through *h)
{
    if (!h->home || at_home(h))
        return false;
    barrier_all();
    return __atomic_load_n(&h->homereads, __ATOMIC_ACQUIRE) != 0;
}

/* A reader that found a writer's mark, already counted: it goes on where
 * this thread holds the hubs (the writer waits for it, or is this thread),
 * and otherwise leaves and comes back once the writer is done. */
__attribute__((noinline)) void read_past_writer(_through *h)
{
    if (__atomic_load_n(&h->writer, __ATOMIC_RELAXED) == thread_mark() || reads_here(h))
        return;
    if (at_home(h)) {
        do {
            home_count(h, -1);
            while (__atomic_load_n(&h->lockword, __ATOMIC_ACQUIRE) & HUBS_WRITING)
                std::this_thread::yield();
            home_count(h, 1);
            __atomic_signal_fence(__ATOMIC_SEQ_CST);
        } while (__atomic_load_n(&h->lockword, __ATOMIC_ACQUIRE) & HUBS_WRITING);
        return;
    }
    do {
        __atomic_fetch_sub(&h->lockword, 1, __ATOMIC_RELAXED);
        while (__atomic_load_n(&h->lockword, __ATOMIC_ACQUIRE) & HUBS_WRITING)
            std::this_thread::yield();
    } while (__atomic_fetch_add(&h->lockword, 1, __ATOMIC_ACQUIRE) & HUBS_WRITING);
}

/* Counts this thread as a reader of h's hubs: in the home count at home,
 * else in the lock word. */
inline __attribute__((always_inline)) void read_enter(_through *h, bool home)
{
    if (home) {
        home_count(h, 1);
        /* the count's store goes before the word's load; the writer's
         * barrier orders them for the processor */
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        if (__builtin_expect(__atomic_load_n(&h->lockword, __ATOMIC_ACQUIRE) & HUBS_WRITING, 0))
            read_past_writer(h);
        return;
    }
    if (__builtin_expect(__atomic_fetch_add(&h->lockword, 1, __ATOMIC_ACQUIRE) & HUBS_WRITING, 0))
        read_past_writer(h);
}

inline __attribute__((always_inline)) void read_leave(_through *h, bool home)
{
    if (home)
        home_count(h, -1);
    else
        __atomic_fetch_sub(&h->lockword, 1, __ATOMIC_RELEASE);
}

void pay_owed(_through *h, long owed);

/* A read hold for one scope: the hubs array stays as it is, and no
 * scheduler hub in it is freed. Every hold counts in the word, nested ones
 * too. */
class hubs_read {
public:
    explicit hubs_read(_through *h) : frame_{h, t_reads, true, 0}, home_(at_home(h))
    {
        read_enter(h, home_);
        t_reads = &frame_;
    }
    ~hubs_read()
    {
        t_reads = frame_.up;
        read_leave(frame_.hub, home_);
        if (frame_.owed)
            pay_owed(frame_.hub, frame_.owed);
    }
    hubs_read(const hubs_read &) = delete;
    hubs_read &operator=(const hubs_read &) = delete;

private:
    read_frame frame_;
    bool home_;
};

/* A write hold for one scope, taken when no other writer holds the hubs
 * and every reader has left; held() is false when this thread holds them
 * already, or when a try found them held. */
class hubs_write {
public:
    enum mode { WAIT, TRY };
    hubs_write(_through *h, mode m) : h_(h)
    {
        if (held_here(h))
            return;
        long word = 0;
        if (m == TRY) {
            if (!__atomic_compare_exchange_n(&h->lockword, &word, HUBS_WRITING, false, __ATOMIC_ACQUIRE,
                                             __ATOMIC_RELAXED))
                return;
            if (home_reads(h)) {
                __atomic_fetch_and(&h->lockword, ~HUBS_WRITING, __ATOMIC_RELEASE);
                return;
            }
        } else {
            for (;;) {
                word = __atomic_load_n(&h->lockword, __ATOMIC_RELAXED);
                if (!(word & HUBS_WRITING) &&
                    __atomic_compare_exchange_n(&h->lockword, &word, word | HUBS_WRITING, false, __ATOMIC_ACQUIRE,
                                                __ATOMIC_RELAXED))
                    break;
                std::this_thread::yield();
            }
            while (__atomic_load_n(&h->lockword, __ATOMIC_ACQUIRE) & ~HUBS_WRITING)
                std::this_thread::yield();
            if (home_reads(h))
                while (__atomic_load_n(&h->homereads, __ATOMIC_ACQUIRE) != 0)
                    std::this_thread::yield();
        }
        __atomic_store_n(&h->writer, thread_mark(), __ATOMIC_RELAXED);
        held_ = true;
    }
    ~hubs_write()
    {
        if (!held_)
            return;
        __atomic_store_n(&h_->writer, nullptr, __ATOMIC_RELAXED);
        __atomic_fetch_and(&h_->lockword, ~HUBS_WRITING, __ATOMIC_RELEASE);
    }
    bool held() const { return held_; }
    hubs_write(const hubs_write &) = delete;
    hubs_write &operator=(const hubs_write &) = delete;

private:
    _through *h_;
    bool held_ = false;
};

long hubcount_of(const _through *h)
{
    return __atomic_load_n(&h->hubcount, __ATOMIC_ACQUIRE);
}

/* The receivers' connections or the hubs of h changed: every relay on it is gone. */
void changed(_through *h)
{
    __atomic_add_fetch(&h->epoch, 1, __ATOMIC_RELEASE);
}

void record_free(t_record *r)
{
    sysmem_freeptr(r->atoms);
    r->atoms = nullptr;
    if (r->done)
        r->done(r->donearg);
}

t_record *record_new(const t_request &q)
{
    t_record *r = (t_record *)object_alloc(s_record_class);
    if (!r)
        return nullptr;
    if (q.argc > 0) {
        r->atoms = (atom *)sysmem_newptr(q.argc * (long)sizeof(atom));
        if (!r->atoms) {
            object_free(r);
            return nullptr;
        }
        std::memcpy(r->atoms, q.argv, (size_t)q.argc * sizeof(atom));
    }
    r->sel = q.sel;
    r->count = q.argc;
    r->done = q.done;
    r->donearg = q.donearg;
    return r;
}

void release_record(void *r, void *)
{
    object_release(r);
}

void hub_retain(_through *h)
{
    __atomic_add_fetch(&h->refcount, 1, __ATOMIC_ACQ_REL);
}

/* The last holder gone: the name lets go of the hub, which is freed. */
__attribute__((noinline)) void hub_release_last(_through *h)
{
    {
        std::lock_guard<std::mutex> guard(s_binding);
        /* a send may have taken and given back a reference meanwhile */
        if (h->dying || __atomic_load_n(&h->refcount, __ATOMIC_ACQUIRE) > 0)
            return;
        h->dying = 1;
        if (h->name->thing == h)
            h->name->thing = nullptr;
    }
    object_free(h);
}

/* Drops one reference; the last frees the hub. A release on a thread
 * that sends through the hub waits for the send to end. */
void hub_release(_through *h)
{
    if (t_reads) {
        if (read_frame *f = frame_here(h)) {
            f->owed++;
            return;
        }
    }
    if (__atomic_sub_fetch(&h->refcount, 1, __ATOMIC_ACQ_REL) <= 0)
        hub_release_last(h);
}

/* The releases of h owed by a frame that ended. */
__attribute__((noinline)) void pay_owed(_through *h, long owed)
{
    while (owed-- > 0)
        hub_release(h);
}

/* One send's frame: while it lasts, h is not freed by this thread, and a
 * read() holds its hubs. The caller holds a reference to h, so no other
 * thread frees it meanwhile. */
class send_scope {
public:
    explicit send_scope(_through *h) : frame_{h, t_reads, false, 0} { t_reads = &frame_; }
    ~send_scope()
    {
        t_reads = frame_.up;
        if (__builtin_expect(frame_.owed != 0, 0))
            pay_owed(frame_.hub, frame_.owed);
    }
    void read()
    {
        home_ = at_home(frame_.hub);
        read_enter(frame_.hub, home_);
        frame_.reading = true;
    }
    void unread()
    {
        frame_.reading = false;
        read_leave(frame_.hub, home_);
    }
    send_scope(const send_scope &) = delete;
    send_scope &operator=(const send_scope &) = delete;

private:
    read_frame frame_;
    bool home_ = false;
};

bool chained(void *s)
{
    return s == scheduler_getglobal() || __atomic_load_n(&((_scheduler *)s)->s_chained, __ATOMIC_ACQUIRE) != 0;
}

/* Immediate delivery to whatever hangs on the outlet (an outlet without
 * connections sends nothing). */
void deliver(outlet *out, symbol *sel, long argc, const atom *argv)
{
    if (sel == VEK_SYM("bang"))
        outlet_bang(out);
    else if (sel == VEK_SYM("int") && argc > 0)
        outlet_int(out, atom_getlong(argv));
    else if (sel == VEK_SYM("float") && argc > 0)
        outlet_float(out, atom_getfloat(argv));
    else if (sel == VEK_SYM("list"))
        outlet_list(out, nullptr, argc, argv);
    else
        outlet_anything(out, sel, argc, argv);
}

t_request request(void *scheduler, long flags, symbol *sel, long argc, const atom *argv)
{
    return {scheduler, flags, sel, argc, argv, nullptr, nullptr, nullptr, nullptr, false};
}

/* The ways a send leaves each outlet: the message as it came, or one
 * number or a bang that the send box took as such; make() writes the
 * message out as a request, its atom in a. */
struct as_given {
    const t_request &q;
    void operator()(outlet *out) const { deliver(out, q.sel, q.argc, q.argv); }
    t_request make(void *, atom &) const { return q; }
};
struct as_bang {
    void operator()(outlet *out) const { outlet_bang(out); }
    t_request make(void *scheduler, atom &) const { return request(scheduler, 0, VEK_SYM("bang"), 0, nullptr); }
};
struct as_int {
    t_atom_long n;
    void operator()(outlet *out) const { outlet_int(out, n); }
    t_request make(void *scheduler, atom &a) const
    {
        a.a_type = ATOM_LONG;
        a.a_w.w_long = n;
        return request(scheduler, 0, VEK_SYM("int"), 1, &a);
    }
};
struct as_float {
    double f;
    void operator()(outlet *out) const { outlet_float(out, f); }
    t_request make(void *scheduler, atom &a) const
    {
        a.a_type = ATOM_FLOAT;
        a.a_w.w_float = f;
        return request(scheduler, 0, VEK_SYM("float"), 1, &a);
    }
};

/* A send's request, made when a path first needs the message itself (a
 * copy to queue, another scheduler's check, a plug device): a number or a
 * bang that goes straight out of the outlets needs none. A message as it
 * came gives its request at once. */
template <class Send> struct lazy_request {
    lazy_request(const Send &s, void *sched, t_request *given = nullptr) : send(s), scheduler(sched), q(given) {}
    t_request &get()
    {
        if (!q) {
            made = send.make(scheduler, a);
            q = &made;
        }
        return *q;
    }
    Send send;
    void *scheduler;
    t_request *q;
    t_request made;
    atom a;
};

void deliver_record(void *r, void *h)
{
    t_record *x = (t_record *)r;
    deliver(((_through *)h)->out, x->sel, x->count, x->atoms);
}

/* The task of a scheduler hub's clock: every record queued so far, in
 * order, under its hub's read hold, so the scheduler hub is not freed
 * while its messages go out. */
void hub_flush(_through *h)
{
    critical_enter(h->pendinglock);
    _linklist *list = h->pending;
    h->pending = nullptr;
    critical_exit(h->pendinglock);
    if (!list)
        return;
    /* a receiver may free the last box of the name meanwhile */
    _through *parent = h->parent;
    hub_retain(parent);
    {
        hubs_read hold(parent);
        linklist_funall(list, deliver_record, h);
    }
    linklist_funall(list, release_record, nullptr);
    object_free(list);
    through_detach(parent);
}

void hub_queue(_through *h, t_request &q)
{
    if (q.flags & 1)
        return;
    if (!q.record)
        q.record = record_new(q);
    if (t_record *r = q.record) {
        object_retain(r);
        bool queued = false;
        critical_enter(h->pendinglock);
        if (!h->pending) {
            h->pending = linklist_new();
            if (h->pending)
                linklist_flags(h->pending, LINKLIST_FLAG_REFERENCE);
        }
        if (h->pending)
            queued = linklist_append(h->pending, r) >= 0;
        critical_exit(h->pendinglock);
        if (!queued)
            object_release(r);
    }
    double from = 0, to = 0;
    scheduler_gettime(q.fromscheduler, &from);
    scheduler_gettime(h->scheduler, &to);
    clock_fdelay(h->pendingclock, from - to);
}

/* Whether a hub of another scheduler than the sender's hears the message
 * at once: a message from the main thread, or between schedulers that
 * share a time base. */
__attribute__((noinline)) bool at_once(const _through *h, t_request &q)
{
    if (!q.fromknown) {
        q.fromscheduler = systhread_ismainthread() ? nullptr : q.scheduler;
        q.fromknown = true;
    }
    return !q.fromscheduler || h->scheduler == q.fromscheduler || (chained(h->scheduler) && chained(q.fromscheduler));
}

/* Whether the hub's own outlet has connections, known again only once a
 * connection list changed somewhere: receivers usually hang on scheduler
 * hubs, and a walk of an empty outlet is not free. */
inline __attribute__((always_inline)) bool out_connected(_through *h)
{
    unsigned long stamp = outlet_connections_stamp() << 1;
    unsigned long seen = __atomic_load_n(&h->outseen, __ATOMIC_RELAXED);
    if ((seen & ~1UL) == stamp)
        return seen & 1;
    bool connected = outlet_connectioncount(h->out) > 0;
    __atomic_store_n(&h->outseen, stamp | (connected ? 1 : 0), __ATOMIC_RELAXED);
    return connected;
}

template <class Send> void hub_offer(_through *h, lazy_request<Send> &r)
{
    if (h->scheduler == r.scheduler || !h->scheduler || at_once(h, r.get())) {
        r.send(h->out);
        return;
    }
    /* A scheduler hub left empty waits for its removal: nothing to queue. */
    if (__atomic_load_n(&h->refcount, __ATOMIC_ACQUIRE) > 0)
        hub_queue(h, r.get());
}

/* The scheduler hub of a scheduler; the caller holds the hubs. */
_through *find_schedhub(_through *h, void *scheduler)
{
    for (long i = 0; i < h->hubcount; i++)
        if (h->hubs[i]->scheduler == scheduler)
            return h->hubs[i];
    return nullptr;
}

/* Appends a scheduler hub; the caller writes the hubs. */
bool append_schedhub(_through *h, _through *sh)
{
    if (h->hubcount == h->hubcap) {
        long cap = h->hubcap ? h->hubcap * 2 : 4;
        auto *grown = (_through **)sysmem_resizeptr(h->hubs, cap * (long)sizeof(_through *));
        if (!grown)
            return false;
        h->hubs = grown;
        h->hubcap = cap;
    }
    h->hubs[h->hubcount] = sh;
    __atomic_store_n(&h->hubcount, h->hubcount + 1, __ATOMIC_RELEASE);
    changed(h);
    return true;
}

_through *hub_make(symbol *name, void *scheduler)
{
    through_initclass();
    _through *h = (_through *)object_alloc(s_through_class);
    if (!h)
        return nullptr;
    h->name = name;
    h->scheduler = scheduler;
    h->epoch = 1;
    critical_new(&h->pendinglock);
    critical_new(&h->valuelock);
    if (scheduler) {
        object_obex_storeflags(h, VEK_SYM("#S"), scheduler, OBEX_STORE_VALUE);
        h->pendingclock = clock_new_withscheduler(h, (method)hub_flush, scheduler);
    }
    h->out = outlet_new(h, nullptr);
    if (!h->out || !h->pendinglock || !h->valuelock || (scheduler && !h->pendingclock)) {
        object_free(h);
        return nullptr;
    }
    return h;
}

void through_free(_through *h)
{
    if (h->pendingclock)
        object_free(h->pendingclock);
    if (h->pending) {
        linklist_funall(h->pending, release_record, nullptr);
        object_free(h->pending);
    }
    if (h->hubs) {
        hubs_write hold(h, hubs_write::WAIT);
        for (long i = 0; i < h->hubcount; i++)
            object_free(h->hubs[i]);
        __atomic_store_n(&h->hubcount, 0, __ATOMIC_RELEASE);
        sysmem_freeptr(h->hubs);
        h->hubs = nullptr;
    }
    if (h->name && h->name->thing == h)
        h->name->thing = nullptr;
    sysmem_freeptr(h->value);
    if (h->pendinglock)
        critical_free(h->pendinglock);
    if (h->valuelock)
        critical_free(h->valuelock);
}

/* Frees the empty scheduler hubs, keeping the others in order; the caller
 * writes the hubs. */
void sweep_locked(_through *h)
{
    for (long i = 0; i < h->hubcount;) {
        _through *sh = h->hubs[i];
        if (__atomic_load_n(&sh->refcount, __ATOMIC_ACQUIRE) > 0) {
            i++;
            continue;
        }
        std::memmove(h->hubs + i, h->hubs + i + 1, (size_t)(h->hubcount - i - 1) * sizeof(_through *));
        __atomic_store_n(&h->hubcount, h->hubcount - 1, __ATOMIC_RELEASE);
        changed(h);
        object_free(sh);
    }
}

/* A removal that could not write the hubs (a send on this thread reads
 * them) finishes later on the main thread. */
void deferred_sweep(_through *h)
{
    {
        hubs_write hold(h, hubs_write::WAIT);
        if (hold.held())
            sweep_locked(h);
    }
    through_detach(h);
}

/* Hangs out on a scheduler hub of h; receive: out is a receive box's. */
bool attach(_through *h, _through *sh, outlet *out, bool receive)
{
    if (!receive)
        __atomic_store_n(&sh->foreign, 1, __ATOMIC_RELAXED);
    bool added = outlet_add(sh->out, out) == VEK_ERR_NONE;
    changed(h);
    if (!added)
        return false;
    __atomic_add_fetch(&sh->refcount, 1, __ATOMIC_ACQ_REL);
    return true;
}

/* The end of a send to a plug device, with a queued copy or a completion. */
__attribute__((noinline)) void send_end(_through *h, t_request &q, void *plugdevice)
{
    if (plugdevice)
        object_method(plugdevice, VEK_SYM("handlesend"), h->name, q.sel, (void *)(t_ptr_int)q.argc, (void *)q.argv);
    if (q.record)
        object_release(q.record);
    else if (q.done)
        q.done(q.donearg);
}

/* Looks for the send box's relay, at home under the read hold, with the
 * hub's epoch read before its own outlet was looked at. */
__attribute__((noinline)) void relay_find(t_send *x, unsigned long epoch)
{
    _through *h = x->hub;
    x->relaytried = epoch;
    x->relayepoch = 0;
    _through *sh = h->hubcount == 1 ? h->hubs[0] : nullptr;
    if (!sh || sh->scheduler != x->scheduler || __atomic_load_n(&sh->foreign, __ATOMIC_RELAXED))
        return;
    void *dests[2];
    if (outlet_connections(sh->out, dests, 2) != 1 || __atomic_load_n(&h->epoch, __ATOMIC_ACQUIRE) != epoch)
        return;
    x->relay = (outlet *)dests[0];
    x->relayepoch = epoch;
}

/* One message from the sender's scheduler to every receiver of the hub,
 * under one read hold of its scheduler hubs. The caller holds a reference
 * to the hub; a receiver that frees the last box of the name while the
 * message travels leaves the release to the end of the send. relays: the
 * send box of a number or a bang, which looks for its relay once the hub
 * changed since its last look. */
template <class Send> void sendit(_through *h, lazy_request<Send> &r, void *plugdevice, t_send *relays = nullptr)
{
    send_scope scope(h);
    unsigned long epoch = __atomic_load_n(&h->epoch, __ATOMIC_ACQUIRE);
    bool connected = out_connected(h);
    if (connected)
        r.send(h->out);
    if (hubcount_of(h) > 0) {
        scope.read();
        if (relays && at_home(h) && relays->relaytried != epoch && !connected)
            relay_find(relays, epoch);
        for (long i = 0; i < h->hubcount; i++)
            hub_offer(h->hubs[i], r);
        scope.unread();
    }
    if (__builtin_expect(plugdevice || (r.q && (r.q->record || r.q->done)), 0))
        send_end(h, r.get(), plugdevice);
}

/* ---- the hub's own messages: sent from the calling thread's scheduler ---- */

void *calling_scheduler()
{
    return systhread_ismainthread() ? nullptr : scheduler_get();
}

void through_anything(_through *h, symbol *s, long argc, atom *argv)
{
    through_scheduler_sendit(h, calling_scheduler(), nullptr, 0, s, argc, argv);
}

/* Replaced by the user interface, which shows the other ends of a name. */
void nothing_cant(void *) {}

/* ---- send ---- */

void send_message(t_send *x, symbol *s, long argc, atom *argv)
{
    t_request q = request(x->scheduler, 0, s, argc, argv);
    lazy_request<as_given> r(as_given{q}, x->scheduler, &q);
    sendit(x->hub, r, x->plugdevice);
}

/* A number or a bang through the hubs (the general path). */
template <class Send> __attribute__((noinline)) void *send_through(t_send *x, Send s)
{
    lazy_request<Send> r(s, x->scheduler);
    sendit(x->hub, r, x->plugdevice, x->plugdevice ? nullptr : x);
    return nullptr;
}

/* Whether the send box's relay holds on this thread and the thread may hop
 * (a refused hop leaves the thread with none, as the general path's own
 * refusal would). */
inline __attribute__((always_inline)) bool relayed(t_send *x)
{
    const _through *h = x->hub;
    return __builtin_expect(at_home(h) && x->relayepoch == __atomic_load_n(&h->epoch, __ATOMIC_RELAXED), 1) &&
           vek_thread_hop();
}

void *send_bang(t_send *x)
{
    if (relayed(x))
        return outlet_bang(x->relay);
    return send_through(x, as_bang{});
}

void *send_int(t_send *x, t_atom_long n)
{
    if (relayed(x))
        return outlet_int(x->relay, n);
    return send_through(x, as_int{n});
}

void *send_float(t_send *x, double f)
{
    if (relayed(x))
        return outlet_float(x->relay, f);
    return send_through(x, as_float{f});
}

/* Rewrites each message the receivers wrote as one addressed to this box. */
void preset_copy(t_send *x, binbuf *from, binbuf *to)
{
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(from, &n, &av);
    long start = 0;
    for (long i = 0; i <= n; i++) {
        if (i < n && av[i].a_type != ATOM_SEMI)
            continue;
        long len = i - start;
        if (len > 0 || i < n) {
            atom *m = av + start;
            if (len > 0)
                atom_setobj(m, x);
            if (len > 1)
                atom_setsym(m + 1, VEK_SYM("send"));
            binbuf_insert(to, nullptr, len, m);
        }
        start = i + 1;
    }
    sysmem_freeptr(av);
}

void send_preset(t_send *x)
{
    symbol *slot = VEK_SYM("_preset");
    binbuf *previous = (binbuf *)slot->thing;
    binbuf *fresh = binbuf_new();
    if (!fresh)
        return;
    slot->thing = fresh;
    through_scheduler_sendit(x->hub, x->scheduler, x->plugdevice, 1, VEK_SYM("preset"), 0, nullptr);
    slot->thing = previous;
    if (previous)
        preset_copy(x, fresh, (binbuf *)previous);
    object_free(fresh);
}

long send_checkin(t_send *)
{
    return 0;
}

void send_assist(t_send *x, void *, long, long, char *text)
{
    assist(text, "Message to Send to receive %s", through_name(x->hub)->name);
}

void *send_new(symbol *name)
{
    t_send *x = (t_send *)object_alloc(s_send_class);
    if (!x)
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(x, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE && patcher && object_valid(patcher))
        object_obex_lookup(patcher, VEK_SYM("##plugdevice##"), &x->plugdevice);
    x->scheduler = scheduler_fromobject(x);
    x->hub = through_new(name);
    if (!x->hub) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void send_free(t_send *x)
{
    through_detach(x->hub);
}

/* through_add; receive: out is a receive box's outlet. */
long add_receiver(_through *h, void *scheduler, outlet *out, bool receive)
{
    if (!h) {
        bug("through_add: peer is NULL!");
        return 0;
    }
    if (!scheduler) {
        outlet_add(h->out, out);
        changed(h);
        return 0;
    }
    if (hubcount_of(h) > 0) {
        hubs_read hold(h);
        if (_through *sh = find_schedhub(h, scheduler)) {
            attach(h, sh, out, receive);
            return 0;
        }
    }
    _through *sh = hub_make(h->name, scheduler);
    if (!sh)
        return 0;
    sh->parent = h;
    hubs_write hold(h, hubs_write::TRY);
    if (!hold.held()) {
        object_free(sh);
        return -1;
    }
    if (_through *existing = find_schedhub(h, scheduler)) {
        object_free(sh);
        sh = existing;
    } else if (!append_schedhub(h, sh)) {
        object_free(sh);
        return 0;
    }
    attach(h, sh, out, receive);
    return 0;
}

/* ---- receive ---- */

void receive_retry(t_receive *x)
{
    if (x->hub && add_receiver(x->hub, x->scheduler, x->out, true) != 0)
        object_error(x, "can't connect receive (probably busy)");
}

void receive_attach(t_receive *x)
{
    if (add_receiver(x->hub, x->scheduler, x->out, true) != 0)
        defer_low(x, (method)receive_retry, nullptr, 0, nullptr);
}

void receive_drop(t_receive *x)
{
    if (!x->hub)
        return;
    through_rm(x->hub, x->scheduler, x->out);
    through_detach(x->hub);
    x->hub = nullptr;
}

void receive_doset(t_receive *x, symbol *name, long, atom *)
{
    if (x->hub ? through_name(x->hub) == name : name == VEK_SYM(""))
        return;
    if (name == VEK_SYM("")) {
        receive_drop(x);
        return;
    }
    _through *hub = through_new(name);
    if (!hub)
        return;
    receive_drop(x);
    x->hub = hub;
    receive_attach(x);
}

void receive_set(t_receive *x, symbol *name)
{
    defer(x, (method)receive_doset, name, 0, nullptr);
}

void receive_assist(t_receive *x, void *, long kind, long, char *text)
{
    symbol *name = x->hub ? through_name(x->hub) : nullptr;
    if (kind == ASSIST_INLET)
        assist(text, "set Changes Receive Source (currently %s)", name ? name->name : "not assigned");
    else
        assist(text, "Message Received from send %s", name ? name->name : "");
}

void *receive_new(symbol *name)
{
    bool named = name && name != VEK_SYM("");
    class_setnoinlet(s_receive_class, named);
    t_receive *x = (t_receive *)object_alloc(s_receive_class);
    if (!x)
        return nullptr;
    x->unnamed = !named;
    if (named) {
        x->hub = through_new(name);
        if (!x->hub) {
            object_free(x);
            return nullptr;
        }
    }
    x->out = outlet_new(x, nullptr);
    if (x->hub) {
        x->scheduler = scheduler_fromobject(x);
        receive_attach(x);
    }
    return x;
}

void receive_free(t_receive *x)
{
    receive_drop(x);
}

void ui_methods(vekclass *c)
{
    class_addmethod(c, (method)nothing_cant, "dblclick", ATOM_CANT, 0);
    method_label(c, "dblclick", "Show Others");
    class_addmethod(c, (method)nothing_cant, "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, (method)nothing_cant, "objectspecific_itemchosen", ATOM_CANT, 0);
}

} // namespace

VEK_BEGIN_C

void through_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("through", nullptr, (method)through_free, sizeof(_through), nullptr, ATOM_NOTHING, 0);
        as_message<_through, through_anything>::add(c);
        class_addmethod(c, (method)nothing_cant, "dblclick", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s_record_class = class_new("through_sendit_data", nullptr, (method)record_free, sizeof(t_record), nullptr,
                                   ATOM_NOTHING, 0);
        barrier_register();
        s_through_class = c;
    });
}

_through *through_new(symbol *name)
{
    if (!name)
        return nullptr;
    through_initclass();
    {
        std::lock_guard<std::mutex> guard(s_binding);
        void *bound = name->thing;
        if (through_is(bound)) {
            hub_retain((_through *)bound);
            return (_through *)bound;
        }
        if (!bound) {
            _through *h = hub_make(name, nullptr);
            if (h) {
                h->refcount = 1;
                if (s_barrier)
                    h->home = thread_mark();
                name->thing = h;
            }
            return h;
        }
    }
    error("%s: already exists", name->name);
    return nullptr;
}

void through_detach(_through *h)
{
    if (h)
        hub_release(h);
}

long through_add(_through *h, void *scheduler, outlet *out)
{
    return add_receiver(h, scheduler, out, false);
}

void through_rm(_through *h, void *scheduler, outlet *out)
{
    if (!h)
        return;
    if (!scheduler) {
        outlet_rm(h->out, out);
        changed(h);
        return;
    }
    if (hubcount_of(h) == 0)
        return;
    bool empty = false;
    {
        hubs_read hold(h);
        if (_through *sh = find_schedhub(h, scheduler)) {
            if (outlet_rm(sh->out, out) == VEK_ERR_NONE)
                empty = __atomic_sub_fetch(&sh->refcount, 1, __ATOMIC_ACQ_REL) <= 0;
            changed(h);
        }
    }
    if (!empty)
        return;
    hubs_write hold(h, hubs_write::WAIT);
    if (hold.held()) {
        sweep_locked(h);
    } else {
        hub_retain(h);
        defer_low(h, (method)deferred_sweep, nullptr, 0, nullptr);
    }
}

void through_scheduler_sendit(_through *h, void *scheduler, void *plugdevice, long flags, symbol *sel, long argc,
                              const atom *argv)
{
    through_scheduler_sendit_extended(h, scheduler, plugdevice, flags, sel, argc, argv, nullptr, nullptr);
}

void through_scheduler_sendit_extended(_through *h, void *scheduler, void *plugdevice, long flags, symbol *sel,
                                       long argc, const atom *argv, void (*done)(void *), void *donearg)
{
    if (!h || !sel) {
        if (done)
            done(donearg);
        return;
    }
    t_request q = request(scheduler, flags, sel, argc, argv);
    q.done = done;
    q.donearg = donearg;
    /* a caller that found the hub by its name holds no reference */
    hub_retain(h);
    lazy_request<as_given> r(as_given{q}, scheduler, &q);
    sendit(h, r, plugdevice);
    hub_release(h);
}

long through_hasreceivers(_through *h)
{
    if (!h)
        return 0;
    if (outlet_connectioncount(h->out) > 0)
        return 1;
    return hubcount_of(h) > 0 ? 1 : 0;
}

symbol *through_name(_through *h)
{
    return h ? h->name : nullptr;
}

long through_is(void *o)
{
    return o && s_through_class && object_valid(o) && object_class(o) == s_through_class;
}

void through_setvalue(_through *h, long argc, const atom *argv)
{
    if (!h)
        return;
    if (argc < 0)
        argc = 0;
    critical_enter(h->valuelock);
    if (argc != h->valuecount) {
        atom *block = argc ? (atom *)sysmem_newptr(argc * (long)sizeof(atom)) : nullptr;
        if (argc && !block) {
            critical_exit(h->valuelock);
            return;
        }
        sysmem_freeptr(h->value);
        h->value = block;
        h->valuecount = argc;
    }
    if (argc)
        std::memcpy(h->value, argv, (size_t)argc * sizeof(atom));
    critical_exit(h->valuelock);
}

long through_getvalue(_through *h, atom *buf, long max, atom **heap)
{
    *heap = nullptr;
    if (!h)
        return 0;
    critical_enter(h->valuelock);
    long n = h->valuecount;
    atom *to = buf;
    if (n > max) {
        to = *heap = (atom *)sysmem_newptr(n * (long)sizeof(atom));
        if (!to)
            n = 0;
    }
    if (n)
        std::memcpy(to, h->value, (size_t)n * sizeof(atom));
    critical_exit(h->valuelock);
    return n;
}

void through_fanmess(_through *h, void *scheduler, outlet **replacements, symbol *sel, long argc, const atom *argv)
{
    if (!h)
        return;
    if (hubcount_of(h) == 0) {
        outlet_fanmess(h->out, replacements, sel, argc, argv);
        return;
    }
    hubs_read hold(h);
    _through *sh = find_schedhub(h, scheduler);
    outlet_fanmess((sh ? sh : h)->out, replacements, sel, argc, argv);
}

void send_initclass(void)
{
    if (s_send_class)
        return;
    through_initclass();
    vekclass *c = class_new("send", (method)send_new, (method)send_free, sizeof(t_send), nullptr, ATOM_SYM, 0);
    class_addmethod(c, (method)send_bang, "bang", 0);
    class_addmethod(c, (method)send_int, "int", ATOM_LONG, 0);
    class_addmethod(c, (method)send_float, "float", ATOM_FLOAT, 0);
    class_addmethod(c, (method)send_message, "list", ATOM_GIMME, 0);
    class_addmethod(c, (method)send_message, "anything", ATOM_GIMME, 0);
    class_addmethod(c, (method)send_preset, "preset", 0);
    class_addmethod(c, (method)send_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)send_checkin, "checkin", ATOM_CANT, 0);
    ui_methods(c);
    class_setobjflags(c, 0x10);
    static const char *const aliases[] = {"s", nullptr};
    register_box(c, aliases);
    s_send_class = c;
}

void receive_initclass(void)
{
    if (s_receive_class)
        return;
    through_initclass();
    vekclass *c = class_new("receive", (method)receive_new, (method)receive_free, sizeof(t_receive), nullptr,
                            ATOM_DEFSYM, 0);
    class_addmethod(c, (method)receive_set, "set", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)receive_assist, "assist", ATOM_CANT, 0);
    ui_methods(c);
    class_setobjflags(c, 0x10);
    static const char *const aliases[] = {"r", nullptr};
    register_box(c, aliases);
    s_receive_class = c;
}

VEK_END_C
