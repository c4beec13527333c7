/* Outlets and their connections.
 *
 * Delivery walks the connection list from the head and calls each receiver
 * synchronously, so a message reaches everything downstream of the first
 * connection before the second connection hears of it. Walks take no lock
 * and no atomic operation: a removed connection is unlinked at once but only
 * parked, and parked connections are freed when every thread is outside all
 * deliveries. Each thread's delivery depth is a plain store; the remover
 * pairs it with a process-wide memory barrier (membarrier, registered at the
 * first reclaim that finds another thread) before reading the depths, which
 * orders it against walks on every other thread. An outlet's only
 * connection to an object or an outlet has no record to park: a walk reads
 * it from the outlet's head word into a record of its own on the stack.
 *
 * The common walk (outlet neither disabled nor cached, no tracing, depth
 * and stack within the guard) tests the outlet's slow word and the thread's
 * depth cap, then makes each connection's resolved call: the receiver's own
 * method where it takes the message as it is, the general delivery else.
 * A connection resolves again whenever its stamp is not the dispatch stamp
 * (so any change of methods or inlet receivers reaches it); one that is
 * monitored or removed never resolves and always goes the general way, as
 * do outlets and threads off the common case.
 *
 * An outlet of one plain connection goes further: its first walk copies the
 * connection's resolved calls into the outlet with the stamp they hold for,
 * and every later send tests that stamp, the stack limit and the thread's
 * hops, and jumps into the receiver (a tail call: no frame, no depth).
 * The copy also holds the receiver's own list and symbol methods where
 * dispatch would call them with the message as it came, and a list or a
 * symbol sent through outlet_list or outlet_anything goes the same way.
 * Whatever changes the connection list, monitors, caches or disables the
 * outlet clears the copy under the connection lock first. An owner may keep
 * a mirror of the int call beside its own values (outlet_int_mirrored): it
 * is set and cleared with the outlet's copy, so it holds only when that does.
 * A mirrored send hands the receiver the thread's hop count and limit in
 * registers: into a hop entry of its int method (outlet_mirror_hopentry),
 * which tests the limit and spends one hop of them on its own send, so a
 * chain of such hops carries the count in a register; every other receiver
 * is reached through the outlet, which stores the count first. Each hop
 * tests the limit and spends one hop, and the count is the thread's again
 * wherever a chain of hops ends.
 *
 * Hops exist only inside a delivery frame, which keeps the depth, the
 * fences and the tracing check for everything beneath it. The frame of a
 * copied call whose thread ran out of hops, and the general walk, grant
 * VEK_TAIL_HOPS (the general walk none while tracing) and give the sender's
 * back on return; other walks leave the thread's hops as they are. A chain of hops that spends them takes a frame of its own, so a
 * runaway loop still nests frames until the depth cap or the stack guard
 * trips, and the tripped guard refuses every hop (its limit is past every
 * address) until the outermost message returns. A proxy takes them away while its owner handles the message, so
 * the owner's sends run deeper than the proxy and never see it. */
#include "kernel/internal.h"
#include "kernel/msgstack.h"
#include "kernel/sidetable.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <cstring>
#include <linux/membarrier.h>
#include <mutex>
#include <new>
#include <sys/syscall.h>
#include <unordered_map>
#include <vector>
#include <unistd.h>

void outlet_release(outlet *x);

long vek_dispatch_stamp = 1; /* connections start at 0: unresolved */

namespace {

vekclass *s_outlet_class;
std::recursive_mutex s_connect_mutex; /* guards connection lists against concurrent edits */
std::atomic<unsigned long> s_connection_changes{0}; /* edits of any connection list, ever; made under the mutex */

/* A connection list changed; s_connect_mutex is held. */
inline void connections_changed()
{
    s_connection_changes.fetch_add(1, std::memory_order_release);
}

/* The side tables of connections and outlets are guarded by s_connect_mutex. */

/* A connection has an entry exactly while its stamp is CONN_MONITORED. */
struct conn_monitor {
    object *monitor;
    symbol *sel;
    long flags;
    bool shortrecord;           /* a short record: CONN_SHORT once no longer monitored */
};
sidetable<connection, conn_monitor> s_monitors;

/* Substituted outlets (substmess) hold other outlets' lists, which no
 * connection made meanwhile may change: it is a full record and leaves the
 * others as they are. Guarded by s_connect_mutex. */
long s_substituting = 0;

/* An outlet has one exactly while its OUTLET_SLOW_CACHED is set. */
struct outlet_cache {
    symbol *sel;                /* null: nothing kept */
    long argc;
    atom *argv;
    long cap;
    t_atom_long serial;
};
sidetable<outlet, outlet_cache *> s_caches;

/* The inlets relaying through each outlet: an inlet is listed under the
 * outlet its receiver is exactly while its i_chained is set. */
sidetable<outlet, std::vector<inlet *>> s_chains;

/* Outlet types by number, from 1 in the order first used, in pages that
 * never move, so a number is read without a lock. An outlet of a type
 * past the numbers (or made when there was no memory to number it) keeps
 * it here, under OUTLET_TYPE_ASIDE. */
sidetable<outlet, symbol *> s_typesaside;
numbered_table<symbol *, symbol *, std::hash<symbol *>, 8, OUTLET_TYPE_ASIDE> s_types;

unsigned short type_number(symbol *type)
{
    constexpr unsigned kScanned = 16;
    /* the first few types made, which are most outlets', without the lock */
    unsigned known = std::min(s_types.made(), kScanned);
    for (unsigned k = 1; k < known; k++)
        if (s_types.at(k) == type)
            return (unsigned short)k;
    unsigned k = s_types.number(type, type);
    return k ? (unsigned short)k : (unsigned short)OUTLET_TYPE_ASIDE;
}

/* Null accepts anything. */
symbol *type_of(const outlet *x)
{
    unsigned k = x->o_type;
    if (!k)
        return nullptr;
    if (k == OUTLET_TYPE_ASIDE) {
        std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
        symbol *const *t = s_typesaside.find(x);
        return t ? *t : nullptr;
    }
    return s_types.at(k);
}

inline void set_stamp(connection *c, long stamp)
{
    __atomic_store_n(&c->stamp, stamp, __ATOMIC_RELEASE);
}

inline bool monitored(const connection *c)
{
    return __atomic_load_n(&c->stamp, __ATOMIC_RELAXED) == CONN_MONITORED;
}

inline bool parked(const connection *c)
{
    return __atomic_load_n(&c->stamp, __ATOMIC_RELAXED) == CONN_REMOVED;
}

/* A short record (CONN_SHORT, or monitored as one). Caller holds s_connect_mutex. */
bool short_record(const connection *c)
{
    long stamp = __atomic_load_n(&c->stamp, __ATOMIC_RELAXED);
    if (stamp == CONN_MONITORED) {
        const conn_monitor *m = s_monitors.find(c);
        return m && m->shortrecord;
    }
    return stamp == CONN_SHORT;
}

bool monitor_set(connection *c, object *mon, symbol *sel, long flags)
{
    if (!s_monitors.set(c, conn_monitor{mon, sel, flags, short_record(c)}))
        return false;
    set_stamp(c, CONN_MONITORED);
    return true;
}

/* The connection resolves again on its next use (a short record is one again). */
void monitor_clear(connection *c)
{
    if (monitored(c))
        set_stamp(c, short_record(c) ? CONN_SHORT : CONN_UNRESOLVED);
    s_monitors.erase(c);
}

/* The connection's monitor as it stands, read under the lock; false for none. */
bool monitor_of(const connection *c, conn_monitor *m)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    const conn_monitor *found = s_monitors.find(c);
    if (found)
        *m = *found;
    return found != nullptr;
}

void cache_free(outlet *x)
{
    if (outlet_cache **k = s_caches.find(x)) {
        sysmem_freeptr((*k)->argv);
        sysmem_freeptr(*k);
        s_caches.erase(x);
    }
}

/* The outlet is going: the inlets relaying through it drop what comes in,
 * and connections resolved to it resolve again. */
void chain_forget_outlet(outlet *x)
{
    if (std::vector<inlet *> *ins = s_chains.find(x)) {
        for (inlet *in : *ins) {
            in->i_who = nullptr;
            in->i_chained = 0;
        }
        s_chains.erase(x);
        vek_dispatch_changed();
    }
}

void chain_forget_inlet(inlet *x)
{
    if (!x->i_chained)
        return;
    outlet *o = (outlet *)x->i_who;
    if (std::vector<inlet *> *ins = s_chains.find(o)) {
        ins->erase(std::remove(ins->begin(), ins->end(), x), ins->end());
        if (ins->empty())
            s_chains.erase(o);
    }
    x->i_chained = 0;
}

/* False when out of memory. */
bool chain_record(outlet *o, inlet *x)
{
    std::vector<inlet *> *ins = s_chains.find(o);
    if (!ins && s_chains.set(o, {}))
        ins = s_chains.find(o);
    if (!ins)
        return false;
    try {
        ins->push_back(x);
    } catch (const std::bad_alloc &) {
        if (ins->empty())
            s_chains.erase(o);
        return false;
    }
    x->i_chained = 1;
    return true;
}

vekclass *outlet_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_outlet_class = class_new("outlet", nullptr, (method)outlet_release, sizeof(outlet), nullptr, ATOM_NOTHING, 0);
        class_setflags(s_outlet_class, CLASS_FLAG_SMALLHEADER);
        s_outlet_class->c_size = sizeof(outlet);
        s_outlet_class->c_heapapart = true;
    });
    return s_outlet_class;
}

inline bool is_outlet(const void *p)
{
    return p && ((const smallobject *)p)->o_magic == VEK_OBJECT_MAGIC && vek_class_of(p) == s_outlet_class;
}

std::atomic<bool> s_pending{false};
std::vector<connection *> *s_graveyard; /* parked connections; made by the first, gone with the last */

long membarrier_call(int cmd)
{
    return syscall(__NR_membarrier, cmd, 0, 0);
}

/* The asymmetric barrier is available (a cheap query, made once). */
bool membarrier_available()
{
    static const bool available = [] {
        long q = membarrier_call(MEMBARRIER_CMD_QUERY);
        return q > 0 && (q & MEMBARRIER_CMD_PRIVATE_EXPEDITED) && (q & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED);
    }();
    return available;
}

/* Registration costs milliseconds, so it waits for the first barrier needed. */
bool membarrier_registered()
{
    static const bool registered = membarrier_call(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    return registered;
}

/* Orders this thread's unlinking against the depth stores of walks on other
 * threads. Without another thread that ever delivered, program order does.
 * Answers false when walks cannot be ordered: the parked connections stay. */
bool order_against_walkers()
{
    if (!vek_threadstate_othersknown())
        return true;
    if (!membarrier_available()) {
        std::atomic_thread_fence(std::memory_order_seq_cst); /* walkers fence on their side */
        return true;
    }
    if (!membarrier_registered())
        return false;
    return membarrier_call(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
}

/* Frees the parked connections when no thread is delivering. Caller holds s_connect_mutex. */
void reclaim_locked()
{
    if (!s_graveyard)
        return;
    if (!order_against_walkers() || vek_threadstate_anydelivering())
        return;
    std::vector<connection *> *parked = s_graveyard;
    s_graveyard = nullptr;
    s_pending.store(false, std::memory_order_relaxed);
    for (connection *c : *parked)
        vek_smallheap_free(c);
    delete parked;
}

void reclaim()
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    reclaim_locked();
}

/* Every field a walk standing on c reads stays as it was, but its stamp,
 * which is stamp from now on: CONN_REMOVED for a connection gone, which a
 * walk reaching it skips. Out of memory for the graveyard, c is left to the
 * heap: no walk reaches it again, but one may still stand on it. Caller
 * holds s_connect_mutex. */
void park(connection *c, long stamp = CONN_REMOVED)
{
    s_monitors.erase(c);
    set_stamp(c, stamp);
    try {
        if (!s_graveyard)
            s_graveyard = new std::vector<connection *>();
        s_graveyard->push_back(c);
    } catch (const std::bad_alloc &) {
        return;
    }
    s_pending.store(true, std::memory_order_relaxed);
}

/* Where the list of its owner's outlets begins; null for an outlet of no
 * owner, or of one whose header has no list (it made the outlet unlisted). */
inline outlet **owner_list(const outlet *x)
{
    return x->o_owner && header_has_iolets(x->o_owner) ? &x->o_owner->o_outlet : nullptr;
}

/* The owner's mirror of the outlet's int call, or null. It lives as long as
 * the owner, which deletes its outlets when it is freed. */
inline outlet_mirror *mirror_of(const outlet *x)
{
    return x->o_mirrorat && x->o_owner ? (outlet_mirror *)((char *)x->o_owner + (x->o_mirrorat & ~1)) : nullptr;
}

/* The same where it is a number mirror, else null. */
inline outlet_numbermirror *numbermirror_of(const outlet *x)
{
    return x->o_mirrorat & 1 ? (outlet_numbermirror *)mirror_of(x) : nullptr;
}

/* The outlet's copy of its one connection's calls stands for nothing now. */
inline void forget_fast(outlet *x)
{
    __atomic_store_n(&x->o_faststamp, 0, __ATOMIC_RELEASE);
    if (outlet_mirror *m = mirror_of(x))
        __atomic_store_n(&m->m_stamp, 0, __ATOMIC_RELEASE);
}

/* An outlet's only connection, made to an object or an outlet and not
 * monitored, has no record: the outlet's head word holds its destination
 * with the low bit set. It stands for a short record that no walk can
 * stand on after it is gone; whatever needs a record of it (a monitor, a
 * second connection, a walk the debugger may pause) makes one first. */
constexpr uintptr_t kInline = 1;

inline bool is_inline(const connection *head)
{
    return (uintptr_t)head & kInline;
}

inline void *inline_dest(const connection *head)
{
    return (void *)((uintptr_t)head & ~kInline);
}

/* The head of x's list: an inline connection as a short record in *first. */
inline connection *head_of(const outlet *x, connection *first)
{
    connection *h = x->o_conns;
    if (__builtin_expect(!is_inline(h), 1))
        return h;
    first->next = nullptr;
    first->stamp = CONN_SHORT;
    first->dest = inline_dest(h);
    return first;
}

/* x's inline connection made a short record in its place; null when out of
 * memory. Caller holds s_connect_mutex. */
connection *materialize(outlet *x)
{
    connection *c = (connection *)vek_smallheap_alloc(CONN_SHORTSIZE);
    if (!c)
        return nullptr;
    c->dest = inline_dest(x->o_conns);
    c->stamp = CONN_SHORT;
    __atomic_store_n(&x->o_conns, c, __ATOMIC_RELEASE);
    return c;
}

} // namespace

/* The outlet class's destructor. A walk of this outlet may be in progress
 * (its owner freed by the message), so the connections are parked, not freed. */
void outlet_release(outlet *x)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    forget_fast(x);
    if (outlet **pp = owner_list(x)) {
        while (*pp && *pp != x)
            pp = &(*pp)->o_next;
        if (*pp)
            *pp = x->o_next;
    }
    x->o_owner = nullptr;
    connection *c = is_inline(x->o_conns) ? nullptr : x->o_conns;
    x->o_conns = nullptr;
    connections_changed();
    while (c) {
        connection *n = c->next;
        park(c);
        c = n;
    }
    cache_free(x);
    chain_forget_outlet(x);
    if (x->o_type == OUTLET_TYPE_ASIDE)
        s_typesaside.erase(x);
    reclaim_locked();
}

namespace {

/* A thread with no walk in progress hands in the parked connections. */
void outermost_done(vek_threadstate *ts)
{
    if (ts->overflow)
        vek_thread_clearoverflow(ts);
    vek_debug_chainreturned(true);
    if (s_pending.load(std::memory_order_relaxed))
        reclaim();
}

/* A chain begun inside the message debugger's loop returned to it: the walk
 * under the loop goes on, so nothing parked is reclaimed. */
void nested_chain_done(vek_threadstate *ts)
{
    if (ts->overflow)
        vek_thread_clearoverflow(ts);
    vek_debug_chainreturned(false);
}

/* Every delivery frame grants the sends beneath it a fresh allowance of
 * hops (none while tracing, so the debugger sees every send) and gives the
 * sender's back when it returns. */
inline long grant_hops(vek_threadstate *ts, bool tracing)
{
    long saved = ts->hops;
    ts->hops = tracing ? 0 : VEK_TAIL_HOPS;
    return saved;
}

/* The general walk's guard: sets the thread up, keeps the stack guard,
 * fences where the asymmetric barrier is missing, and records what is being
 * handled for the message debugger while tracing. */
struct busy_guard {
    vek_threadstate *ts;
    bool ok;
    bool tracing = false;
    long savedhops = 0;
    busy_guard(outlet *) : ts(vek_threadstate_get())
    {
        ok = !ts->overflow && vek_thread_stackcheck(ts);
        if (!ok)
            return;
        __atomic_store_n(&ts->depth, ts->depth + 1, __ATOMIC_RELAXED);
        if (membarrier_available())
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        tracing = g_vek_trace != 0;
        savedhops = grant_hops(ts, tracing);
    }
    ~busy_guard()
    {
        if (!ok)
            return;
        ts->hops = savedhops;
        long d = ts->depth - 1;
        if (tracing && d < ts->stackcap)
            ts->stack[d].o = nullptr;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        __atomic_store_n(&ts->depth, d, __ATOMIC_RELEASE);
        if (d == 0)
            outermost_done(ts);
        else if (__builtin_expect(tracing, 0) && d == ts->floor)
            nested_chain_done(ts);
    }
    /* The head of x's list for a walk of this frame. While tracing, the
     * debugger may run anything between reaching a connection and
     * delivering to it, so an inline one is given its record first (a
     * record on the caller's stack, *first, when out of memory). */
    connection *head(outlet *x, connection *first)
    {
        if (__builtin_expect(tracing, 0) && is_inline(x->o_conns)) {
            std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
            if (is_inline(x->o_conns))
                materialize(x);
        }
        return head_of(x, first);
    }
    /* False once the debugger has aborted the chain. */
    bool record(void *dest, symbol *sel)
    {
        if (__builtin_expect(!tracing, 1))
            return true;
        long d = ts->depth - 1;
        if (d >= 0 && d < ts->stackcap) {
            ts->stack[d].o = dest;
            ts->stack[d].sel = sel;
        }
        if (vek_debug_pausing())
            msg_stack_traceloop();
        return !ts->overflow;
    }
};

inline char *stack_pointer()
{
    char *sp;
    __asm__("mov %%rsp, %0" : "=r"(sp));
    return sp;
}

/* The common walk's guard: one test of the depth cap (which is 0 before
 * set-up, after an overflow and where full fences are needed), the stack
 * limit and tracing; on failure the caller takes the general walk. */
inline bool fast_enter(vek_threadstate *ts)
{
    long d = ts->depth;
    if (__builtin_expect(d >= ts->depthcap || stack_pointer() <= ts->stacklimit || vek_trace_on, 0))
        return false;
    __atomic_store_n(&ts->depth, d + 1, __ATOMIC_RELAXED);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
}

inline void fast_leave(vek_threadstate *ts)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    long d = ts->depth - 1;
    __atomic_store_n(&ts->depth, d, __ATOMIC_RELEASE);
    if (__builtin_expect(d == 0, 0))
        outermost_done(ts);
}

/* A send through an outlet's copied calls may jump straight into its
 * receiver while the thread has a hop left and stack above the limit
 * (vek_thread_hop, which reads the thread's fields in place). */
inline bool tail_hop()
{
    return __builtin_expect(vek_thread_hop(), 1);
}

void cache(outlet *x, symbol *sel, long argc, const atom *argv)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    outlet_cache **found = s_caches.find(x);
    if (!found)
        return;
    outlet_cache *k = *found;
    if (argc > k->cap) {
        sysmem_freeptr(k->argv);
        k->argv = (atom *)sysmem_newptr(argc * (long)sizeof(atom));
        k->cap = k->argv ? argc : 0;
    }
    k->sel = sel;
    k->argc = argc <= k->cap ? argc : 0;
    if (k->argc)
        std::memcpy(k->argv, argv, argc * sizeof(atom));
    k->serial++;
}

void refresh_slow(outlet *x)
{
    forget_fast(x);
    x->o_slow = (short)((x->o_slow & OUTLET_SLOW_DISABLED) | (s_caches.find(x) ? OUTLET_SLOW_CACHED : 0));
}

/* Fills the resolved calls of a full record for its destination. */
void resolve_calls(connection *c)
{
    if (is_outlet(c->dest)) {
        c->fint = (void *(*)(void *, t_atom_long))outlet_int;
        c->ffloat = (void *(*)(void *, double))outlet_float;
        c->fbang = (void *(*)(void *))outlet_bang;
        c->tint = c->tfloat = c->dest;
    } else if (inlet_isinlet(c->dest)) {
        vek_resolve_inlet(c, (inlet *)c->dest);
    } else {
        vek_resolve_object(c, c->dest);
    }
}

/* Fills a connection's resolved calls for the current dispatch stamp.
 * Answers false for a connection that must take the general way (a short
 * record among them). */
__attribute__((noinline)) bool resolve(connection *c)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (c->stamp < CONN_UNRESOLVED)
        return false;
    long stamp = vek_dispatch_stamp_now();
    resolve_calls(c);
    set_stamp(c, stamp);
    return true;
}

/* A short record's calls, which it keeps none of, made now. */
connection short_calls(const connection *c)
{
    connection calls = connection{};
    calls.dest = c->dest;
    resolve_calls(&calls);
    return calls;
}

inline bool is_short(const connection *c)
{
    return __atomic_load_n(&c->stamp, __ATOMIC_RELAXED) == CONN_SHORT;
}

/* The outlet has one connection, neither monitored nor removed, and the
 * outlet is neither disabled nor cached: its calls may be copied. */
inline bool single_plain(const outlet *x)
{
    const connection *c = x->o_conns;
    if (is_inline(c))
        return !x->o_slow;
    return !x->o_slow && c && !c->next && (c->stamp >= CONN_UNRESOLVED || c->stamp == CONN_SHORT);
}

/* A mirror sits inside the full object that owns the outlet and deletes it
 * when freed, so it outlives every use the outlet makes of it. */
bool mirror_fits(const outlet *x, const void *m, long size)
{
    object *o = x->o_owner;
    if (!o || !object_valid(o) || !header_has_iolets(o))
        return false;
    const outlet *y = o->o_outlet;
    while (y && y != x)
        y = y->o_next;
    long at = (long)((const char *)m - (const char *)o);
    return y && at >= (long)sizeof(object) && at + size <= vek_class_of(o)->c_size;
}

/* The hop entries of int and float methods (outlet_mirror_hopentry,
 * outlet_mirror_fhopentry), in the order registered. Guarded by
 * s_connect_mutex. */
struct hopentry {
    void (*method)(void);
    void (*hop)(void);
};
std::vector<hopentry> *s_hopentries;

void add_hopentry(void (*method)(void), void (*hop)(void))
{
    if (!method || !hop)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    try {
        if (!s_hopentries)
            s_hopentries = new std::vector<hopentry>();
        for (hopentry &e : *s_hopentries)
            if (e.method == method) {
                e.hop = hop;
                return;
            }
        s_hopentries->push_back({method, hop});
    } catch (const std::bad_alloc &) {
        /* mirrors of the method make it plainly */
    }
}

/* The hop entry of a method, or null. Caller holds s_connect_mutex. */
void (*hopentry_of(void (*method)(void)))(void)
{
    if (s_hopentries)
        for (const hopentry &e : *s_hopentries)
            if (e.method == method)
                return e.hop;
    return nullptr;
}

#if defined(__x86_64__) && defined(__GNUC__)
/* A mirror's call into a receiver without a hop entry, made on the outlet:
 * the thread's count first, where the receiver's own sends read it. */
void *mirror_plain(void *x, t_atom_long n, long hops, char *)
{
    t_vek_threadstate.hops = hops;
    outlet *o = (outlet *)x;
    return o->o_fint(o->o_target, n);
}

void *mirror_plain_float(void *x, double f, long hops, char *)
{
    t_vek_threadstate.hops = hops;
    outlet *o = (outlet *)x;
    return o->o_ffloat(o->o_target, f);
}
#endif

/* Copies the outlet's current int call to its owner's mirror, and its float
 * call where that is a number mirror: the hop entry of the receiver's
 * method, else the plain call (made through the outlet where hops carry
 * their count). Caller holds s_connect_mutex. */
void copy_to_mirror(outlet *x)
{
    outlet_mirror *m = mirror_of(x);
    if (!m || !x->o_faststamp)
        return;
    auto hop = (outlet_mirror_call)hopentry_of((void (*)(void))x->o_fint);
#if defined(__x86_64__) && defined(__GNUC__)
    m->m_fint = hop ? hop : mirror_plain;
    m->m_tint = hop ? x->o_target : x;
#else
    m->m_fint = hop ? hop : (outlet_mirror_call)(void (*)(void))x->o_fint; /* the count and limit go unread */
    m->m_tint = x->o_target;
#endif
    if (outlet_numbermirror *n = numbermirror_of(x)) {
        auto fhop = (outlet_mirror_fcall)hopentry_of((void (*)(void))x->o_ffloat);
#if defined(__x86_64__) && defined(__GNUC__)
        n->m_ffloat = fhop ? fhop : mirror_plain_float;
        n->m_tfloat = fhop ? x->o_target : x;
#else
        n->m_ffloat = fhop ? fhop : (outlet_mirror_fcall)(void (*)(void))x->o_ffloat;
        n->m_tfloat = x->o_target;
#endif
    }
    __atomic_store_n(&m->m_stamp, x->o_faststamp, __ATOMIC_RELEASE);
}

/* Makes m, of size bytes, the outlet's mirror (a number mirror where
 * numbers is set). */
void attach_mirror(outlet *x, outlet_mirror *m, long size, bool numbers)
{
    if (!x || !m)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    m->m_stamp = 0;
    if (!mirror_fits(x, m, size))
        return; /* never holds: sends through it are the outlet's own */
    if (outlet_mirror *old = mirror_of(x))
        __atomic_store_n(&old->m_stamp, 0, __ATOMIC_RELEASE);
    x->o_mirrorat = (int)((char *)m - (char *)x->o_owner) | (numbers ? 1 : 0);
    copy_to_mirror(x);
}

typedef void *(*mess_call)(void *, symbol *, long, const atom *);

/* A connection's resolved calls, made on the connection: the outlet's copy
 * where they have targets of their own. */
void *through_int(void *conn, t_atom_long n)
{
    connection *c = (connection *)conn;
    return c->fint(c->tint, n);
}

void *through_float(void *conn, double f)
{
    connection *c = (connection *)conn;
    return c->ffloat(c->tfloat, f);
}

void *through_bang(void *conn)
{
    connection *c = (connection *)conn;
    return c->fbang(c->dest);
}

/* The connection's destination is an inlet whose resolved number calls are
 * one outlet's walks (vek_resolve_inlet): it passes a bang to that walk too. */
inline bool relays_numbers(const connection *c)
{
    return c->tint == c->tfloat && c->tint != c->dest && is_outlet(c->tint) && inlet_isinlet(c->dest) &&
           c->fint == (void *(*)(void *, t_atom_long))outlet_int && c->ffloat == (void *(*)(void *, double))outlet_float;
}

/* Copies the one plain connection's resolved calls into the outlet: a
 * short record's, which has none, resolved here. */
__attribute__((noinline)) void prime(outlet *x)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (!single_plain(x))
        return;
    connection first;
    connection *c = head_of(x, &first);
    connection calls;
    if (c->stamp == CONN_SHORT) {
        calls = connection{};
        calls.dest = c->dest;
        calls.stamp = vek_dispatch_stamp_now();
        resolve_calls(&calls);
        if (calls.tint != calls.dest || calls.tfloat != calls.dest)
            return; /* made on the record, which has no room for them */
        c = &calls;
    } else if (c->stamp != vek_dispatch_stamp_now() && !resolve(c))
        return;
    x->o_flist = x->o_fsym = nullptr;
    if (relays_numbers(c)) {
        /* an inlet relaying anything: its outlet's walks, a bang's too */
        x->o_fint = c->fint;
        x->o_ffloat = c->ffloat;
        x->o_fbang = (void *(*)(void *))outlet_bang;
        x->o_target = c->tint;
    } else if (c->tint == c->dest && c->tfloat == c->dest) {
        x->o_fint = c->fint;
        x->o_ffloat = c->ffloat;
        x->o_fbang = c->fbang;
        x->o_target = c->dest;
        if (!is_outlet(c->dest) && !inlet_isinlet(c->dest)) {
            x->o_flist = (mess_call)vek_exact_gimme_method(c->dest, VEK_SYM("list"));
            x->o_fsym = (mess_call)vek_exact_gimme_method(c->dest, VEK_SYM("symbol"));
        }
    } else {
        x->o_fint = through_int;
        x->o_ffloat = through_float;
        x->o_fbang = through_bang;
        x->o_target = c;
    }
    __atomic_store_n(&x->o_faststamp, c->stamp, __ATOMIC_RELEASE);
    copy_to_mirror(x);
}

/* The outlet's copied calls hold for the current dispatch stamp. */
inline bool fast_current(const outlet *x)
{
    return __atomic_load_n(&x->o_faststamp, __ATOMIC_ACQUIRE) == vek_dispatch_stamp_now();
}

/* Copies the calls of an outlet that may hold them and does not yet. */
inline void prime_if_single(outlet *x)
{
    if (__builtin_expect(!fast_current(x) && single_plain(x), 0))
        prime(x);
}

/* The monitor is called outside the lock, as it stood when the message came. */
void monitor(connection *c, symbol *sel, long argc, const atom *argv)
{
    conn_monitor m;
    if (monitor_of(c, &m))
        object_method(m.monitor, m.sel ? m.sel : VEK_SYM("monitor"), sel, (void *)(t_ptr_int)argc, argv);
}

/* One message to one connection's destination (vek_deliver tells an inlet
 * record or an outlet from an object). */
__attribute__((noinline)) void *deliver_monitored(connection *c, symbol *sel, long argc, const atom *argv)
{
    monitor(c, sel, argc, argv);
    if (__builtin_expect(t_vek_threadstate.overflow, 0))
        return nullptr; /* the debugger aborted the held message */
    return vek_deliver(c->dest, sel, argc, argv);
}

inline void *deliver_one(connection *c, symbol *sel, long argc, const atom *argv)
{
    if (__builtin_expect(monitored(c), 0))
        return deliver_monitored(c, sel, argc, argv);
    return vek_deliver(c->dest, sel, argc, argv);
}

bool object_can_take(void *dest, symbol *type)
{
    if (!type || type == VEK_SYM("anything") || is_outlet(dest))
        return true;
    if (inlet_isinlet(dest)) {
        inlet *in = (inlet *)dest;
        symbol *msg = inlet_msg(in);
        if (in->i_kind == INLET_PROXY || !msg)
            return true;
        if (msg == type)
            return true;
        bool num_in = msg == VEK_SYM("int") || msg == VEK_SYM("float");
        bool num_out = type == VEK_SYM("int") || type == VEK_SYM("float") || type == VEK_SYM("list");
        return num_in && num_out;
    }
    if (zgetfn(dest, type) || zgetfn(dest, VEK_SYM("anything")))
        return true;
    if (type == VEK_SYM("int") || type == VEK_SYM("float"))
        return zgetfn(dest, VEK_SYM("int")) || zgetfn(dest, VEK_SYM("float")) || zgetfn(dest, VEK_SYM("list"));
    if (type == VEK_SYM("list"))
        return zgetfn(dest, VEK_SYM("int")) || zgetfn(dest, VEK_SYM("float"));
    if (type == VEK_SYM("bang"))
        return zgetfn(dest, VEK_SYM("list")) != nullptr;
    return false;
}

object *dest_owner(void *dest)
{
    if (inlet_isinlet(dest))
        return (object *)inlet_owner((inlet *)dest);
    if (is_outlet(dest))
        return ((outlet *)dest)->o_owner;
    return (object *)dest;
}

/* x's connection to dest, a record (never an inline one, which the caller
 * tells apart first with has_inline). */
connection *find_conn(outlet *x, void *dest)
{
    if (is_inline(x->o_conns))
        return nullptr;
    for (connection *c = x->o_conns; c; c = c->next)
        if (c->dest == dest)
            return c;
    return nullptr;
}

inline bool has_inline(const outlet *x, void *dest)
{
    return is_inline(x->o_conns) && inline_dest(x->o_conns) == dest;
}

inline bool has_conn(outlet *x, void *dest)
{
    return has_inline(x, dest) || find_conn(x, dest);
}

/* x's connection to dest as a record, an inline one made one; null for
 * none, or when out of memory. */
connection *find_record(outlet *x, void *dest)
{
    return has_inline(x, dest) ? materialize(x) : find_conn(x, dest);
}

/* The outlet's only connection, a short record or an inline one, becomes a
 * full one in its place, monitor and all; the short one is parked, so a
 * walk standing on it ends there as it would have. Out of memory it stays
 * as it is, which a walk still delivers to. Caller holds s_connect_mutex
 * and has forgotten the outlet's copy. */
void make_full(outlet *x)
{
    connection *s = x->o_conns;
    connection *c = (connection *)vek_smallheap_alloc(sizeof(connection));
    if (!c)
        return;
    if (is_inline(s)) {
        c->dest = inline_dest(s);
        x->o_conns = c;
        return;
    }
    c->dest = s->dest;
    if (const conn_monitor *m = s_monitors.find(s)) {
        conn_monitor full = *m;
        full.shortrecord = false;
        if (!s_monitors.set(c, full)) {
            vek_smallheap_free(c);
            return;
        }
        c->stamp = CONN_MONITORED;
    }
    x->o_conns = c;
    park(s, CONN_SHORT); /* a walk that reached it still delivers there, once */
}

void unlink_conn(outlet *x, connection *c)
{
    forget_fast(x);
    connection **link = &x->o_conns;
    while (*link && *link != c)
        link = &(*link)->next;
    if (*link)
        *link = c->next;
    connections_changed();
    park(c); /* c->next stays valid for a walk standing on c */
}

} // namespace

bool vek_is_outlet(const void *p)
{
    return is_outlet(p);
}

bool vek_inlet_set_receiver(inlet *x, void *who)
{
    if (!x->i_chained && !is_outlet(who)) {
        x->i_who = who;
        return true;
    }
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    chain_forget_inlet(x);
    bool recorded = !is_outlet(who) || chain_record((outlet *)who, x);
    x->i_who = recorded ? who : nullptr;
    return recorded;
}

void vek_outlet_unchain_inlet(inlet *x)
{
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    chain_forget_inlet(x);
}

long vek_thread_fastdepthcap()
{
    return membarrier_available() ? VEK_MAX_DELIVERY_DEPTH : 0;
}

VEK_BEGIN_C

outlet *outlet_new(void *owner, const char *type)
{
    outlet *x = (outlet *)object_alloc(outlet_class());
    if (!x)
        return nullptr;
    if (symbol *t = type ? gensym(type) : nullptr) {
        x->o_type = type_number(t);
        if (x->o_type == OUTLET_TYPE_ASIDE) {
            std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
            if (!s_typesaside.set(x, t)) {
                x->o_type = 0;
                object_free(x);
                return nullptr;
            }
        }
    }
    x->o_owner = (object *)owner;
    if (owner && object_valid(owner) && header_has_iolets(owner)) {
        object *o = (object *)owner;
        x->o_next = o->o_outlet;
        o->o_outlet = x;
    }
    return x;
}

outlet *intout(void *owner) { return outlet_new(owner, "int"); }
outlet *floatout(void *owner) { return outlet_new(owner, "float"); }
outlet *listout(void *owner) { return outlet_new(owner, "list"); }
outlet *bangout(void *owner) { return outlet_new(owner, "bang"); }

/* The general bang walk, for every case the common walk leaves out. */
__attribute__((noinline)) static void bang_off_path(connection *c)
{
    if (is_short(c)) {
        connection calls = short_calls(c);
        calls.fbang(calls.dest);
    } else if (!parked(c))
        deliver_one(c, VEK_SYM("bang"), 0, nullptr);
}

__attribute__((noinline)) static void *outlet_bang_general(outlet *x)
{
    if (!x || (x->o_slow & OUTLET_SLOW_DISABLED) || !x->o_conns)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    if (x->o_slow & OUTLET_SLOW_CACHED)
        cache(x, VEK_SYM("bang"), 0, nullptr);
    connection first;
    for (connection *c = g.head(x, &first); c; c = c->next) {
        if (parked(c))
            continue;
        if (!g.record(c->dest, VEK_SYM("bang")))
            break;
        if (monitored(c))
            deliver_one(c, VEK_SYM("bang"), 0, nullptr);
        else if (c->stamp == vek_dispatch_stamp_now() || resolve(c))
            c->fbang(c->dest);
        else
            bang_off_path(c);
    }
    return nullptr;
}

/* The common bang walk of an outlet of several connections, or of one whose
 * calls are not copied yet; an outlet of none returns at once. */
__attribute__((noinline)) static void *outlet_bang_walk(outlet *x)
{
    if (!x || !x->o_conns)
        return nullptr;
    prime_if_single(x);
    if (__builtin_expect(x->o_slow || !fast_enter(&t_vek_threadstate), 0))
        return outlet_bang_general(x);
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next) {
        if (__builtin_expect(c->stamp == vek_dispatch_stamp_now(), 1) || resolve(c))
            c->fbang(c->dest);
        else
            bang_off_path(c);
    }
    fast_leave(&t_vek_threadstate);
    return nullptr;
}

/* The copied call of an outlet whose thread has no hop left, in a frame
 * that grants new ones. */
__attribute__((noinline)) static void *outlet_bang_framed(outlet *x)
{
    vek_threadstate *ts = &t_vek_threadstate;
    if (__builtin_expect(!fast_enter(ts), 0))
        return outlet_bang_general(x);
    long hops = grant_hops(ts, false);
    x->o_fbang(x->o_target);
    ts->hops = hops;
    fast_leave(ts);
    return nullptr;
}

void *outlet_bang(outlet *x)
{
    if (__builtin_expect(x && fast_current(x), 1)) {
        if (__builtin_expect(tail_hop(), 1))
            return x->o_fbang(x->o_target);
        return outlet_bang_framed(x);
    }
    return outlet_bang_walk(x);
}

VEK_END_C

namespace {

/* A number to the resolved call of its type (a connection's or an outlet's copy). */
template <typename T>
inline void *call_number(void *(*fint)(void *, t_atom_long), void *tint, void *(*ffloat)(void *, double),
                         void *tfloat, T v)
{
    if (std::is_same<T, double>::value)
        return ffloat(tfloat, (double)v);
    return fint(tint, (t_atom_long)v);
}

template <typename T>
inline void resolved_call(connection *c, T v)
{
    call_number<T>(c->fint, c->tint, c->ffloat, c->tfloat, v);
}

/* One number to a connection off the resolved path: monitored, or removed
 * or changed since the walk began. */
template <typename T>
symbol *number_sel()
{
    return std::is_same<T, double>::value ? VEK_SYM("float") : VEK_SYM("int");
}

template <typename T>
__attribute__((noinline)) void number_to(connection *c, T v)
{
    symbol *sel = number_sel<T>();
    if (monitored(c)) {
        atom a = vek_number_atom(v);
        deliver_one(c, sel, 1, &a);
    } else if (is_short(c)) {
        connection calls = short_calls(c);
        resolved_call<T>(&calls, v);
    } else if (!parked(c) && resolve(c))
        resolved_call<T>(c, v);
}

/* The general number walk of outlet_int and outlet_float. */
template <typename T>
__attribute__((noinline)) void *outlet_number_general(outlet *x, T v)
{
    symbol *sel = number_sel<T>();
    if (!x || (x->o_slow & OUTLET_SLOW_DISABLED) || !x->o_conns)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    if (x->o_slow & OUTLET_SLOW_CACHED) {
        atom a = vek_number_atom(v);
        cache(x, sel, 1, &a);
    }
    connection first;
    for (connection *c = g.head(x, &first); c; c = c->next) {
        if (parked(c))
            continue;
        if (!g.record(c->dest, sel))
            break;
        if (c->stamp == vek_dispatch_stamp_now())
            resolved_call<T>(c, v);
        else
            number_to<T>(c, v);
    }
    return nullptr;
}

/* The common number walk of an outlet of several connections, or of one
 * whose calls are not copied yet: one test of the outlet and the thread,
 * then each connection's resolved call. An outlet of none returns at once. */
template <typename T>
__attribute__((noinline)) void *outlet_number_walk(outlet *x, T v)
{
    if (!x || !x->o_conns)
        return nullptr;
    prime_if_single(x);
    if (__builtin_expect(x->o_slow || !fast_enter(&t_vek_threadstate), 0))
        return outlet_number_general<T>(x, v);
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next) {
        if (__builtin_expect(c->stamp == vek_dispatch_stamp_now(), 1))
            resolved_call<T>(c, v);
        else
            number_to<T>(c, v);
    }
    fast_leave(&t_vek_threadstate);
    return nullptr;
}

template <typename T>
inline void *copied_call(outlet *x, T v)
{
    return call_number<T>(x->o_fint, x->o_target, x->o_ffloat, x->o_target, v);
}

/* The copied call of an outlet whose thread has no hop left, in a frame
 * that grants new ones. */
template <typename T>
__attribute__((noinline)) void *outlet_number_framed(outlet *x, T v)
{
    vek_threadstate *ts = &t_vek_threadstate;
    if (__builtin_expect(!fast_enter(ts), 0))
        return outlet_number_general<T>(x, v);
    long hops = grant_hops(ts, false);
    copied_call<T>(x, v);
    ts->hops = hops;
    fast_leave(ts);
    return nullptr;
}

/* The common send: an outlet whose copied calls hold jumps into its one
 * receiver while the thread has a hop left, else makes the call in a frame
 * of its own; everything else walks. */
template <typename T>
inline void *outlet_number(outlet *x, T v)
{
    if (__builtin_expect(x && fast_current(x), 1)) {
        if (__builtin_expect(tail_hop(), 1))
            return copied_call<T>(x, v);
        return outlet_number_framed<T>(x, v);
    }
    return outlet_number_walk<T>(x, v);
}

} // namespace

VEK_BEGIN_C

void *outlet_int(outlet *x, t_atom_long n)
{
    return outlet_number<t_atom_long>(x, n);
}

void outlet_mirror_attach(outlet *x, outlet_mirror *m)
{
    attach_mirror(x, m, (long)sizeof *m, false);
}

void outlet_numbermirror_attach(outlet *x, outlet_numbermirror *m)
{
    attach_mirror(x, m ? &m->m : nullptr, (long)sizeof *m, true);
}

void outlet_mirror_hopentry(void *(*fint)(void *, t_atom_long), outlet_mirror_call hop)
{
    add_hopentry((void (*)(void))fint, (void (*)(void))hop);
}

void outlet_mirror_fhopentry(void *(*ffloat)(void *, double), outlet_mirror_fcall hop)
{
    add_hopentry((void (*)(void))ffloat, (void (*)(void))hop);
}

void *outlet_int_framed(outlet *x, t_atom_long n)
{
    return outlet_number_framed<t_atom_long>(x, n);
}

int vek_thread_hop_portable(void)
{
    vek_threadstate *ts = &t_vek_threadstate;
    return stack_pointer() > ts->hoplimit && --ts->hops >= 0;
}

void *outlet_float(outlet *x, double f)
{
    return outlet_number<double>(x, f);
}

void *outlet_float_framed(outlet *x, double f)
{
    return outlet_number_framed<double>(x, f);
}

namespace {

/* The general walk of outlet_list and outlet_anything. */
__attribute__((noinline)) void *anything_general(outlet *x, symbol *sel, long argc, const atom *argv)
{
    if ((x->o_slow & OUTLET_SLOW_DISABLED) || !x->o_conns)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    if (x->o_slow & OUTLET_SLOW_CACHED)
        cache(x, sel, argc, argv);
    connection first;
    for (connection *c = g.head(x, &first); c; c = c->next) {
        if (parked(c))
            continue;
        if (!g.record(c->dest, sel))
            break;
        deliver_one(c, sel, argc, argv);
    }
    return nullptr;
}

/* The common walk: each connection's delivery. An outlet of one plain
 * connection gets its calls copied on the way. */
__attribute__((noinline)) void *anything_walk(outlet *x, symbol *sel, long argc, const atom *argv)
{
    if (!x || !sel || !x->o_conns)
        return nullptr;
    prime_if_single(x);
    if (__builtin_expect(x->o_slow || !fast_enter(&t_vek_threadstate), 0))
        return anything_general(x, sel, argc, argv);
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        if (!parked(c))
            deliver_one(c, sel, argc, argv);
    fast_leave(&t_vek_threadstate);
    return nullptr;
}

/* The copied call of an outlet whose thread has no hop left, in a frame
 * that grants new ones. */
__attribute__((noinline)) void *mess_framed(outlet *x, mess_call f, symbol *sel, long argc, const atom *argv)
{
    vek_threadstate *ts = &t_vek_threadstate;
    if (__builtin_expect(!fast_enter(ts), 0))
        return anything_general(x, sel, argc, argv);
    long hops = grant_hops(ts, false);
    f(x->o_target, sel, argc, argv);
    ts->hops = hops;
    fast_leave(ts);
    return nullptr;
}

/* A list or a symbol to the one receiver's own method, as the numbers go
 * (outlet_number); everything else walks. */
inline void *outlet_mess(outlet *x, mess_call f, symbol *sel, long argc, const atom *argv)
{
    if (__builtin_expect(tail_hop(), 1))
        return f(x->o_target, sel, argc, argv);
    return mess_framed(x, f, sel, argc, argv);
}

} // namespace

void *outlet_list(outlet *x, symbol *, long argc, const atom *argv)
{
    if (__builtin_expect(x && fast_current(x) && x->o_flist, 1))
        return outlet_mess(x, x->o_flist, VEK_SYM("list"), argc, argv);
    return anything_walk(x, VEK_SYM("list"), argc, argv);
}

void *outlet_anything(outlet *x, symbol *sel, long argc, const atom *argv)
{
    if (x && fast_current(x)) {
        mess_call f = sel == VEK_SYM("list") ? x->o_flist : sel == VEK_SYM("symbol") ? x->o_fsym : nullptr;
        if (f)
            return outlet_mess(x, f, sel, argc, argv);
    }
    return anything_walk(x, sel, argc, argv);
}

void *outlet_anything_exact(outlet *x, symbol *sel, long argc, const atom *argv)
{
    if (!x || (x->o_slow & OUTLET_SLOW_DISABLED) || !x->o_conns || !sel)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    connection first;
    for (connection *c = g.head(x, &first); c; c = c->next) {
        if (parked(c))
            continue;
        if (!g.record(c->dest, sel))
            break;
        if (is_outlet(c->dest))
            outlet_anything_exact((outlet *)c->dest, sel, argc, argv);
        else if (inlet_isinlet(c->dest))
            vek_deliver(c->dest, sel, argc, argv);
        else {
            method m = zgetfn(c->dest, sel);
            if (!m)
                m = zgetfn(c->dest, VEK_SYM("anything"));
            if (m)
                typedmess(c->dest, sel, argc, argv);
            else
                object_error(c->dest, "doesn't understand \"%s\"", sel->name);
        }
    }
    return nullptr;
}

void *outlet_object(outlet *x, void *o)
{
    atom a;
    atom_setobj(&a, o);
    return outlet_anything(x, VEK_SYM("object"), 1, &a);
}

void *outlet_array(outlet *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name);
    return outlet_anything(x, VEK_SYM("array"), 1, &a);
}

void *outlet_string(outlet *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name);
    return outlet_anything(x, VEK_SYM("string"), 1, &a);
}

void *outlet_atoms(outlet *x, long argc, const atom *argv)
{
    return outlet_atoms_ext(x, argc, argv, 0);
}

void *outlet_atoms_ext(outlet *x, long argc, const atom *argv, long objects)
{
    if (!x || argc <= 0 || !argv)
        return nullptr;
    if (argc == 1) {
        const atom *a = argv;
        switch (a->a_type) {
        case ATOM_LONG:
            return outlet_int(x, a->a_w.w_long);
        case ATOM_FLOAT:
            return outlet_float(x, a->a_w.w_float);
        case ATOM_SYM:
            return outlet_anything(x, a->a_w.w_sym, 0, nullptr);
        case ATOM_OBJ: {
            if (!objects)
                return nullptr;
            symbol *kind = atomisdictionary(a) ? VEK_SYM("dictionary")
                           : atomisatomarray(a) ? VEK_SYM("array")
                           : atomisstring(a)   ? VEK_SYM("string")
                                               : nullptr;
            if (!kind)
                return nullptr;
            symbol *ns = kind == VEK_SYM("array") ? VEK_SYM("array") : kind;
            void *obj = a->a_w.w_obj;
            symbol *regns = nullptr, *name = nullptr;
            bool temporary = false;
            if (object_findregisteredbyptr(&regns, &name, obj) != VEK_ERR_NONE || !name) {
                name = object_register_unique(ns, nullptr, obj);
                temporary = name != nullptr;
                if (temporary)
                    object_retain(obj);
            }
            if (!name)
                return nullptr;
            atom n;
            atom_setsym(&n, name);
            outlet_anything(x, kind, 1, &n);
            if (temporary) {
                object_unregister(obj);
                object_release(obj);
            }
            return nullptr;
        }
        default:
            return nullptr;
        }
    }
    if (argv[0].a_type == ATOM_SYM)
        return outlet_anything(x, argv[0].a_w.w_sym, argc - 1, argv + 1);
    return outlet_list(x, nullptr, argc, argv);
}

t_vek_err outlet_add(outlet *x, void *dest)
{
    if (!x || !dest)
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (has_conn(x, dest)) {
        object_warn(x->o_owner, "outlet_add: already in table");
        return VEK_ERR_DUPLICATE;
    }
    symbol *type = type_of(x);
    if (!object_can_take(dest, type)) {
        object *to = dest_owner(dest);
        object_error(x->o_owner, "can't connect (%s) to (%s)", object_classname(x->o_owner)->name,
                     object_classname(to)->name);
        object_error(x->o_owner, "(doesn't match \"%s\")", type->name);
        return VEK_ERR_GENERIC;
    }
    if (!x->o_conns && !s_substituting && !inlet_isinlet(dest) && !((uintptr_t)dest & kInline)) {
        forget_fast(x);
        x->o_conns = (connection *)((uintptr_t)dest | kInline);
        connections_changed();
        return VEK_ERR_NONE;
    }
    connection *c = (connection *)vek_smallheap_alloc(sizeof(connection));
    if (!c)
        return VEK_ERR_OUT_OF_MEMORY;
    c->dest = dest;
    forget_fast(x);
    if (is_inline(x->o_conns) && !s_substituting)
        make_full(x);
    if (is_inline(x->o_conns) && !materialize(x)) {
        vek_smallheap_free(c);
        return VEK_ERR_OUT_OF_MEMORY;
    }
    if (x->o_conns && !x->o_conns->next && !s_substituting && short_record(x->o_conns))
        make_full(x);
    c->next = x->o_conns;
    x->o_conns = c;
    connections_changed();
    return VEK_ERR_NONE;
}

t_vek_err outlet_rm(outlet *x, void *dest)
{
    if (!x || !dest)
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (has_inline(x, dest)) {
        forget_fast(x);
        x->o_conns = nullptr;
        connections_changed();
    } else if (connection *c = find_conn(x, dest)) {
        unlink_conn(x, c);
    } else {
        bug("outlet_rm: wasn't in table");
        return VEK_ERR_GENERIC;
    }
    reclaim_locked();
    return VEK_ERR_NONE;
}

long outlet_canadd(outlet *x, void *dest)
{
    if (!x || !dest)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    return !has_conn(x, dest) && object_can_take(dest, type_of(x)) ? 1 : 0;
}

long outlet_connected(outlet *x, void *dest)
{
    if (!x)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    return has_conn(x, dest) ? 1 : 0;
}

void outlet_enable(outlet *x, long enable)
{
    if (!x)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    x->o_slow = (short)(enable ? x->o_slow & ~OUTLET_SLOW_DISABLED : x->o_slow | OUTLET_SLOW_DISABLED);
    refresh_slow(x);
}

long outlet_getorder(outlet *x, void *dest)
{
    if (!x)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    long i = 0;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next, i++)
        if (c->dest == dest)
            return i;
    return -1;
}

long outlet_hasmultipleconnections(outlet *x)
{
    return x && x->o_conns && !is_inline(x->o_conns) && x->o_conns->next ? 1 : 0;
}

unsigned long outlet_connections_stamp(void)
{
    return s_connection_changes.load(std::memory_order_acquire) + 1;
}

long outlet_connectioncount(outlet *x)
{
    /* none needs no lock: walks read the list without one */
    if (!x || !__atomic_load_n(&x->o_conns, __ATOMIC_ACQUIRE))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    long n = 0;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        n++;
    return n;
}

void *outlet_nthconnection(outlet *x, long index)
{
    if (!x || index < 0)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        if (index-- == 0)
            return c->dest;
    return nullptr;
}

long outlet_connections(outlet *x, void **dests, long max)
{
    if (!x)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    long n = 0;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next, n++)
        if (dests && n < max)
            dests[n] = c->dest;
    return n;
}

long outlet_ordinal(outlet *x)
{
    if (!x || !owner_list(x))
        return -1;
    long i = 0;
    for (outlet *o = *owner_list(x); o; o = o->o_next, i++)
        if (o == x)
            return i;
    return -1;
}

outlet *outlet_nth(void *owner, long index)
{
    if (!object_valid(owner) || !header_has_iolets(owner) || index < 0)
        return nullptr;
    for (outlet *o = ((object *)owner)->o_outlet; o; o = o->o_next)
        if (index-- == 0)
            return o;
    return nullptr;
}

outlet *outlet_next(outlet *x) { return x ? x->o_next : nullptr; }

long outlet_count(void *owner)
{
    if (!object_valid(owner) || !header_has_iolets(owner))
        return 0;
    long n = 0;
    for (outlet *o = ((object *)owner)->o_outlet; o; o = o->o_next)
        n++;
    return n;
}

void *outlet_owner(outlet *x) { return x ? x->o_owner : nullptr; }
symbol *outlet_gettype(outlet *x)
{
    symbol *type = x ? type_of(x) : nullptr;
    return type ? type : VEK_SYM("");
}

void outlet_notify(outlet *x)
{
    if (!x)
        return;
    busy_guard g(x);
    if (!g.ok)
        return;
    if (x->o_owner)
        if (method m = zgetfn(x->o_owner, VEK_SYM("userconnect")))
            ((void *(*)(void *, outlet *))m)(x->o_owner, x);
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        if (!parked(c) && is_outlet(c->dest))
            outlet_notify((outlet *)c->dest);
}

t_vek_err outlet_addmonitor(outlet *x, void *mon, void *receiver, symbol *sel, long flags)
{
    if (!x || !mon)
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (!has_conn(x, receiver))
        return VEK_ERR_GENERIC;
    connection *c = find_record(x, receiver);
    if (!c)
        return VEK_ERR_OUT_OF_MEMORY;
    forget_fast(x);
    if (!monitor_set(c, (object *)mon, sel, flags))
        return VEK_ERR_OUT_OF_MEMORY;
    return VEK_ERR_NONE;
}

t_vek_err outlet_removemonitor(outlet *x, void *receiver, symbol *, long)
{
    if (!x)
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (has_inline(x, receiver))
        return VEK_ERR_NONE; /* never monitored */
    connection *c = find_conn(x, receiver);
    if (!c)
        return VEK_ERR_GENERIC;
    monitor_clear(c);
    return VEK_ERR_NONE;
}

t_vek_err outlet_cache_getdata(outlet *x, symbol **sel, long *argc, atom **argv, t_atom_long *serial)
{
    if (!x)
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (!s_caches.find(x)) {
        outlet_cache *made = (outlet_cache *)sysmem_newptrclear(sizeof(outlet_cache));
        if (!made)
            return VEK_ERR_OUT_OF_MEMORY;
        if (!s_caches.set(x, made)) {
            sysmem_freeptr(made);
            return VEK_ERR_OUT_OF_MEMORY;
        }
    }
    refresh_slow(x);
    const outlet_cache *k = *s_caches.find(x);
    if (sel)
        *sel = k->sel;
    if (argc)
        *argc = k->argc;
    if (argv) {
        *argv = nullptr;
        if (k->argc) {
            *argv = (atom *)sysmem_newptr(k->argc * (long)sizeof(atom));
            if (*argv)
                std::memcpy(*argv, k->argv, k->argc * sizeof(atom));
        }
    }
    if (serial)
        *serial = k->serial;
    return k->sel ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

void outlet_cache_clear(outlet *x)
{
    if (!x)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    if (outlet_cache **k = s_caches.find(x)) {
        (*k)->sel = nullptr;
        (*k)->argc = 0;
    }
}

void outlet_msg(outlet *x, symbol *classname, symbol *sel, void *a, void *b)
{
    if (!x || !sel)
        return;
    busy_guard g(x);
    if (!g.ok)
        return;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next) {
        if (parked(c))
            continue;
        object *owner = dest_owner(c->dest);
        if (owner && object_classname(owner) == classname)
            if (method m = zgetfn(owner, sel))
                ((void *(*)(void *, void *, void *))m)(owner, a, b);
    }
}

void *substmess(void *o, outlet *stop, outlet **replacements, symbol *sel, long argc, const atom *argv)
{
    if (!object_valid(o) || !header_has_iolets(o) || !replacements)
        return nullptr;
    outlet *outs[60];
    connection *saved[60];
    long n = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
        s_substituting++;
        for (outlet *x = ((object *)o)->o_outlet; x && n < 60 && replacements[n]; x = x->o_next) {
            outs[n] = x;
            saved[n] = x->o_conns;
            forget_fast(x);
            x->o_conns = replacements[n]->o_conns;
            connections_changed();
            n++;
            if (x == stop)
                break;
        }
    }
    void *r = typedmess(o, sel, argc, argv);
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    for (long i = 0; i < n; i++) {
        forget_fast(outs[i]);
        outs[i]->o_conns = saved[i];
        connections_changed();
    }
    s_substituting--;
    return r;
}

void *outlet_substmess(outlet *x, outlet **replacements, symbol *sel, long argc, const atom *argv)
{
    if (!x)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        if (!parked(c))
            substmess(dest_owner(c->dest), x, replacements, sel, argc, argv);
    return nullptr;
}

void *outlet_fanmess(outlet *x, outlet **replacements, symbol *sel, long argc, const atom *argv)
{
    if (!x)
        return nullptr;
    busy_guard g(x);
    if (!g.ok)
        return nullptr;
    connection first;
    for (connection *c = head_of(x, &first); c; c = c->next)
        if (!parked(c))
            substmess(dest_owner(c->dest), nullptr, replacements, sel, argc, argv);
    return nullptr;
}

void outlet_delete(outlet *x)
{
    if (!x)
        return;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    forget_fast(x);
    if (outlet **pp = owner_list(x)) {
        while (*pp && *pp != x)
            pp = &(*pp)->o_next;
        if (*pp)
            *pp = x->o_next;
    }
    x->o_owner = nullptr;
    object_free(x);
    reclaim_locked();
}

t_vek_err outlet_move(outlet *x, long index)
{
    if (!x || !owner_list(x))
        return VEK_ERR_INVALID_PTR;
    std::lock_guard<std::recursive_mutex> lock(s_connect_mutex);
    outlet **pp = owner_list(x);
    while (*pp && *pp != x)
        pp = &(*pp)->o_next;
    if (!*pp)
        return VEK_ERR_GENERIC;
    *pp = x->o_next;
    pp = owner_list(x);
    for (long i = 0; i < index && *pp; i++)
        pp = &(*pp)->o_next;
    x->o_next = *pp;
    *pp = x;
    return VEK_ERR_NONE;
}

void outlet_free_all(void *owner)
{
    if (!object_valid(owner) || !header_has_iolets(owner))
        return;
    object *o = (object *)owner;
    while (o->o_outlet)
        outlet_delete(o->o_outlet);
}

VEK_END_C
