/* Linked lists: the nobox class "linklist", a doubly linked chain of nodes
 * with a count, ownership flags and a recursive mutex or read-write lock.
 *
 * Invariants: every node reachable from head is live. A node unlinked while
 * a walk is in progress (busy > 0) keeps its memory and its forward link,
 * marked dead, on the graveyard until no walk is left, so a walk paused on
 * it for a callback can always go on. Items are freed only after their
 * node has left the list and the lock is released, so a destructor may call
 * back into the list. Every structural change bumps the version, so a
 * thread's getindex cursor that matches a list's id and version still
 * names a live node at its index. */
#include "kernel/linklist.h"
#include "kernel/internal.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

#include "kernel/internal.h"

namespace {

/* Nodes are numbered small-heap records and link each other by number
 * (0 none), so a node takes 16 bytes instead of 24. */
struct llnode {
    void *item;
    uint32_t prevnum; /* on the graveyard: the next dead node's, tagged (grave_next) */
    uint32_t nextnum;
};
static_assert(sizeof(llnode) == 16, "a node is a numbered record");

inline llnode *node_of(uint32_t n) { return (llnode *)vek_smallheap_numbered(n); }
inline uint32_t num_of(const llnode *n) { return vek_smallheap_number(n); }
inline llnode *next_of(const llnode *n) { return node_of(n->nextnum); }
inline llnode *prev_of(const llnode *n) { return node_of(n->prevnum); }
inline void set_next(llnode *n, const llnode *m) { n->nextnum = num_of(m); }
inline void set_prev(llnode *n, const llnode *m) { n->prevnum = num_of(m); }

/* A dead node's prev is its graveyard link with the low bit set: a number
 * is a multiple of 16. */
constexpr uint32_t kDead = 1;
inline bool is_dead(const llnode *n) { return n->prevnum & kDead; }
inline llnode *grave_next(const llnode *n) { return node_of(n->prevnum & ~kDead); }

struct llstate {
    llnode *head = nullptr;
    llnode *tail = nullptr;
    long count = 0;
    long flags = 0;
    long readonly = 0;
    bool chucking = false;          /* freeing without the items */
    std::atomic<long> busy{0};      /* walks in progress */
    llnode *graveyard = nullptr;
    uint64_t id = 0;                /* unique among all lists ever made */
    uint64_t version = 0;           /* bumped by every structural change */
    std::recursive_mutex mutex;
    std::shared_mutex *rw = nullptr; /* read-write-locked lists */
};

}  // namespace

struct _linklist {
    object ob;
    llstate s;
};

namespace {

std::atomic<vekclass *> s_linklist_class{nullptr};

template <class F>
method as_method(F fn)
{
    return (method)(void (*)(void))fn;
}

/* Takes the list's lock for reading or writing; a read-only list takes none.
 * A read of a mutex-guarded list is exclusive all the same. */
class llguard {
public:
    enum mode_t { NONE, MUTEX, SHARED, EXCLUSIVE };
    llguard(_linklist *x, bool write) : x_(x)
    {
        if (x->s.readonly)
            mode_ = NONE;
        else if (x->s.rw)
            mode_ = write ? EXCLUSIVE : SHARED;
        else
            mode_ = MUTEX;
        lock();
    }
    ~llguard() { unlock(); }
    llguard(const llguard &) = delete;
    llguard &operator=(const llguard &) = delete;

    void lock()
    {
        if (mode_ == MUTEX) x_->s.mutex.lock();
        else if (mode_ == SHARED) x_->s.rw->lock_shared();
        else if (mode_ == EXCLUSIVE) x_->s.rw->lock();
        held_ = true;
    }
    void unlock()
    {
        if (!held_) return;
        held_ = false;
        if (mode_ == MUTEX) x_->s.mutex.unlock();
        else if (mode_ == SHARED) x_->s.rw->unlock_shared();
        else if (mode_ == EXCLUSIVE) x_->s.rw->unlock();
    }
    mode_t mode() const { return mode_; }

private:
    _linklist *x_;
    mode_t mode_;
    bool held_ = false;
};

/* Nodes are packed apart from the kernel's other small records: a box sits
 * in two lists, and a node from the general heap would cost twice its size. */
llnode *node_new(void *item)
{
    auto *n = (llnode *)vek_smallheap_alloc_numbered(); /* zeroed */
    if (n) n->item = item;
    return n;
}

/* Frees dead nodes once no walk needs them; called with exclusive access. */
void ll_purge(_linklist *x)
{
    if (x->s.busy.load(std::memory_order_relaxed) != 0) return;
    llnode *n = x->s.graveyard;
    x->s.graveyard = nullptr;
    while (n) {
        llnode *p = grave_next(n);
        vek_smallheap_free_numbered(n);
        n = p;
    }
}

/* Links a new node before pos (null: at the end); the new count or -1. */
long ll_link_before(_linklist *x, llnode *pos, void *item)
{
    llnode *n = node_new(item);
    if (!n) return -1;
    llnode *before = pos ? prev_of(pos) : x->s.tail;
    const uint32_t num = num_of(n);
    n->nextnum = num_of(pos);
    n->prevnum = pos ? pos->prevnum : num_of(before);
    if (before) before->nextnum = num;
    else x->s.head = n;
    if (pos) pos->prevnum = num;
    else x->s.tail = n;
    x->s.version++;
    return ++x->s.count;
}

void ll_unlink(_linklist *x, llnode *n)
{
    llnode *before = prev_of(n), *after = next_of(n);
    if (before) before->nextnum = n->nextnum;
    else x->s.head = after;
    if (after) after->prevnum = n->prevnum;
    else x->s.tail = before;
    x->s.count--;
    x->s.version++;
    if (x->s.busy.load(std::memory_order_relaxed) > 0) {
        n->prevnum = num_of(x->s.graveyard) | kDead;
        x->s.graveyard = n;
    } else {
        vek_smallheap_free_numbered(n);
    }
}

/* Empties the list and hands back its items in order. */
std::vector<void *> ll_unlink_all(_linklist *x)
{
    std::vector<void *> items;
    items.reserve((size_t)x->s.count);
    while (x->s.head) {
        items.push_back(x->s.head->item);
        ll_unlink(x, x->s.head);
    }
    return items;
}

/* Where getindex stopped last in a few lists, per thread: a loop over the
 * indices of a list then takes a step each, whatever the lock. */
struct llcursor {
    const _linklist *list;
    uint64_t id, version;
    llnode *node;
    long index;
};
thread_local llcursor t_cursors[4];
thread_local unsigned t_nextcursor;

llnode *ll_nodeat(_linklist *x, long index)
{
    long count = x->s.count;
    if (index < 0 || index >= count) return nullptr;
    llnode *n = x->s.head;
    long at = 0;
    if (index > count / 2) {
        n = x->s.tail;
        at = count - 1;
    }
    llcursor *cur = nullptr;
    for (llcursor &c : t_cursors)
        if (c.list == x) cur = &c;
    if (cur && cur->id == x->s.id && cur->version == x->s.version && labs(index - cur->index) < labs(index - at)) {
        n = cur->node;
        at = cur->index;
    }
    for (; at < index; at++) n = next_of(n);
    for (; at > index; at--) n = prev_of(n);
    if (!cur) cur = &t_cursors[t_nextcursor++ % 4];
    *cur = llcursor{x, x->s.id, x->s.version, n, index};
    return n;
}

llnode *ll_find(_linklist *x, void *item, long *index)
{
    long i = 0;
    for (llnode *n = x->s.head; n; n = next_of(n), i++) {
        if (n->item == item) {
            if (index) *index = i;
            return n;
        }
    }
    return nullptr;
}

/* Calls visit(item) on every live item in order until it answers true; the
 * index where it stopped, or -1. A read-write-locked list is unlocked
 * around each call, so the callback may write to it; a mutex is recursive
 * and stays held. */
/* The walk's loop, for a list unlocked around each call (Unlocked) or not. */
template <bool Unlocked, class Visit>
long ll_walk_items(_linklist *x, llguard &g, Visit &visit)
{
    long index = 0;
    for (llnode *n = x->s.head; n; n = next_of(n)) {
        if (is_dead(n)) continue;
        void *item = n->item;
        bool stop;
        if (Unlocked) {
            g.unlock();
            stop = visit(item);
            g.lock();
        } else {
            stop = visit(item);
        }
        if (stop) return index;
        index++;
    }
    return -1;
}

template <class Visit>
long ll_walk(_linklist *x, Visit &&visit)
{
    llguard g(x, false);
    x->s.busy.fetch_add(1, std::memory_order_relaxed);
    long stopped = g.mode() == llguard::SHARED ? ll_walk_items<true>(x, g, visit) : ll_walk_items<false>(x, g, visit);
    x->s.busy.fetch_sub(1, std::memory_order_relaxed);
    if (g.mode() == llguard::MUTEX) ll_purge(x);
    return stopped;
}

/* Stable bottom-up merge sort of a null-terminated chain linked through
 * next; returns the new head. */
bool ll_in_order(llnode *n, linklist_compare_fn cmp)
{
    for (llnode *next; n && (next = next_of(n)); n = next)
        if (!cmp(n->item, next->item)) return false;
    return true;
}

llnode *ll_mergesort(llnode *list, linklist_compare_fn cmp)
{
    if (!list) return nullptr;
    for (long width = 1;; width *= 2) {
        llnode *p = list, *head = nullptr, *tail = nullptr;
        long merges = 0;
        while (p) {
            merges++;
            llnode *q = p;
            long psize = 0;
            while (psize < width && q) {
                psize++;
                q = next_of(q);
            }
            long qsize = width;
            while (psize > 0 || (qsize > 0 && q)) {
                llnode *e;
                if (psize == 0) {
                    e = q; q = next_of(q); qsize--;
                } else if (qsize == 0 || !q || cmp(p->item, q->item)) {
                    e = p; p = next_of(p); psize--;
                } else {
                    e = q; q = next_of(q); qsize--;
                }
                if (tail) set_next(tail, e);
                else head = e;
                tail = e;
            }
            p = q;
        }
        tail->nextnum = 0;
        list = head;
        if (merges <= 1) return list;
    }
}

void *linklist_destroy(_linklist *x)
{
    std::vector<void *> items;
    {
        llguard g(x, true);
        items = ll_unlink_all(x);
        x->s.busy.store(0, std::memory_order_relaxed);
        ll_purge(x);
    }
    if (!x->s.chucking)
        for (void *item : items) container_release(x->s.flags, item);
    delete x->s.rw;
    x->s.rw = nullptr;
    x->s.~llstate();
    return nullptr;
}

}  // namespace

/* Lists made before start-up make the class; start-up registers it. */
static vekclass *linklist_class(bool registered)
{
    return container_class(&s_linklist_class, "linklist", as_method(linklist_new), as_method(linklist_destroy),
                           (long)sizeof(_linklist), 0, registered);
}

void container_release(long flags, void *member)
{
    if (!member || (flags & (LINKLIST_FLAG_REFERENCE | LINKLIST_FLAG_DATA))) return;
    if (flags & LINKLIST_FLAG_MEMORY)
        sysmem_freeptr(member);
    else
        object_free(member);
}

vekclass *container_class(std::atomic<vekclass *> *slot, const char *name, method newfn, method freefn,
                          long size, long argtype, bool registered)
{
    vekclass *c = slot->load(std::memory_order_acquire);
    if (!c) {
        /* recursive: making one container class may make the other */
        static std::recursive_mutex guard;
        static thread_local std::vector<std::atomic<vekclass *> *> building;
        if (std::find(building.begin(), building.end(), slot) != building.end()) {
            /* class_new itself asked for an instance of the class it is making */
            std::fprintf(stderr, "container_class: making class \"%s\" needs one of its instances\n", name);
            std::abort();
        }
        std::lock_guard<std::recursive_mutex> g(guard);
        if (!(c = slot->load(std::memory_order_relaxed))) {
            building.push_back(slot);
            c = class_new(name, newfn, freefn, size, nullptr, (short)argtype, 0L);
            building.pop_back();
            if (!c) return nullptr;
            slot->store(c, std::memory_order_release);
        }
    }
    /* outside the guard: registering takes the name-space lock, and whoever
     * holds that may be making a table */
    if (registered && !c->c_namespace) class_register(VEK_SYM("nobox"), c);
    return c;
}

VEK_BEGIN_C

void linklist_initclass(void)
{
    linklist_class(true);
}

_linklist *linklist_new_locktype(long type)
{
    vekclass *c = linklist_class(false);
    if (!c) return nullptr;
    _linklist *x = (_linklist *)object_alloc(c);
    if (!x) return nullptr;
    new (&x->s) llstate();
    static std::atomic<uint64_t> s_ids{0};
    x->s.id = ++s_ids;
    if (type == 1) {
        x->s.rw = new (std::nothrow) std::shared_mutex();
        if (!x->s.rw) {
            object_free(x);
            return nullptr;
        }
    }
    return x;
}

_linklist *linklist_new(void)
{
    return linklist_new_locktype(0);
}

void linklist_flags(_linklist *x, long flags)
{
    if (x) x->s.flags = flags;
}

long linklist_getflags(_linklist *x)
{
    return x ? x->s.flags : 0;
}

void linklist_readonly(_linklist *x, long readonly)
{
    if (x) x->s.readonly = readonly;
}

t_atom_long linklist_append(_linklist *x, void *item)
{
    if (!x || !item) return -1;
    llguard g(x, true);
    ll_purge(x);
    return ll_link_before(x, nullptr, item);
}

t_atom_long linklist_append_unique(_linklist *x, void *item)
{
    if (!x || !item) return -1;
    llguard g(x, true);
    if (ll_find(x, item, nullptr)) return -1;
    return ll_link_before(x, nullptr, item);
}

t_atom_long linklist_insertindex(_linklist *x, void *item, long index)
{
    if (!x || !item) return -1;
    llguard g(x, true);
    ll_purge(x);
    llnode *pos = index <= 0 ? x->s.head : ll_nodeat(x, index);
    return ll_link_before(x, pos, item);
}

t_atom_long linklist_insert_sorted(_linklist *x, void *item, linklist_compare_fn less)
{
    if (!x || !item || !less) return -1;
    llguard g(x, true);
    ll_purge(x);
    llnode *pos = x->s.head;
    while (pos && !less(item, pos->item)) pos = next_of(pos);
    return ll_link_before(x, pos, item);
}

void *linklist_getindex(_linklist *x, long index)
{
    if (!x) return nullptr;
    llguard g(x, false);
    llnode *n = ll_nodeat(x, index);
    return n ? n->item : nullptr;
}

t_atom_long linklist_getsize(_linklist *x)
{
    if (!x) return 0;
    llguard g(x, false);
    return x->s.count;
}

void *linklist_last(_linklist *x, void **item)
{
    void *last = nullptr;
    if (x) {
        llguard g(x, false);
        if (x->s.tail) last = x->s.tail->item;
    }
    if (item) *item = last;
    return last;
}

namespace {

/* The neighbour answered last in a few lists, per thread: a walk by
 * next (or prev) asks for that node's neighbour next, and gets it without
 * a search. Valid while the list's id and version match. */
struct llneighbour {
    const _linklist *list;
    uint64_t id, version;
    llnode *node;
};
thread_local llneighbour t_neighbours[4];
thread_local unsigned t_nextneighbour;

llnode *ll_find_walked(_linklist *x, void *item)
{
    for (llneighbour &c : t_neighbours)
        if (c.list == x && c.id == x->s.id && c.version == x->s.version && c.node->item == item)
            return c.node;
    return ll_find(x, item, nullptr);
}

void ll_remember_walked(_linklist *x, llnode *n)
{
    llneighbour *cur = nullptr;
    for (llneighbour &c : t_neighbours)
        if (c.list == x) cur = &c;
    if (!cur) cur = &t_neighbours[t_nextneighbour++ % 4];
    *cur = llneighbour{x, x->s.id, x->s.version, n};
}

}  // namespace

/* The neighbour of item's node in one direction. */
static t_atom_long ll_neighbour(_linklist *x, void *item, void **out, bool forward)
{
    if (out) *out = nullptr;
    if (!x) return -1;
    llguard g(x, false);
    llnode *n = ll_find_walked(x, item);
    if (!n) return -1;
    llnode *m = forward ? next_of(n) : prev_of(n);
    if (m) ll_remember_walked(x, m);
    if (out && m) *out = m->item;
    return 0;
}

t_atom_long linklist_next(_linklist *x, void *item, void **next)
{
    return ll_neighbour(x, item, next, true);
}

t_atom_long linklist_prev(_linklist *x, void *item, void **prev)
{
    return ll_neighbour(x, item, prev, false);
}

t_atom_long linklist_objptr2index(_linklist *x, void *item)
{
    if (!x) return -1;
    llguard g(x, false);
    long index = -1;
    ll_find(x, item, &index);
    return index;
}

/* Unlinks the node at index; its item, or null when there is none. */
static void *ll_remove_index(_linklist *x, long index)
{
    llguard g(x, true);
    llnode *n = ll_nodeat(x, index);
    if (!n) return nullptr;
    void *item = n->item;
    ll_unlink(x, n);
    ll_purge(x);
    return item;
}

static bool ll_remove_item(_linklist *x, void *item)
{
    llguard g(x, true);
    llnode *n = item ? ll_find(x, item, nullptr) : nullptr;
    if (!n) return false;
    ll_unlink(x, n);
    ll_purge(x);
    return true;
}

t_atom_long linklist_chuckindex(_linklist *x, long index)
{
    if (!x) return -1;
    return ll_remove_index(x, index) ? index : -1;
}

long linklist_chuckobject(_linklist *x, void *item)
{
    if (!x) return -1;
    return ll_remove_item(x, item) ? 0 : -1;
}

t_atom_long linklist_deleteindex(_linklist *x, long index)
{
    if (!x) return -1;
    void *item = ll_remove_index(x, index);
    if (!item) return -1;
    container_release(x->s.flags, item);
    return index;
}

long linklist_deleteobject(_linklist *x, void *item)
{
    if (!x || !ll_remove_item(x, item)) return -1;
    container_release(x->s.flags, item);
    return 0;
}

t_atom_long linklist_substitute(_linklist *x, void *old, void *item)
{
    if (!x || !item) return -1;
    llguard g(x, true);
    llnode *n = ll_find(x, old, nullptr);
    if (!n) return -1;
    n->item = item;
    return 0;
}

void linklist_clear(_linklist *x)
{
    if (!x) return;
    std::vector<void *> items;
    {
        llguard g(x, true);
        items = ll_unlink_all(x);
        ll_purge(x);
    }
    for (void *item : items) container_release(x->s.flags, item);
}

void linklist_chuck(_linklist *x)
{
    if (!x) return;
    x->s.chucking = true;
    object_free(x);
}

t_atom_long linklist_findfirst(_linklist *x, void **found, linklist_test_fn test, void *arg)
{
    if (found) *found = nullptr;
    if (!x || !test) return -1;
    void *hit = nullptr;
    long index = ll_walk(x, [&](void *item) {
        if (!test(item, arg)) return false;
        hit = item;
        return true;
    });
    if (found) *found = hit;
    return index;
}

void linklist_findall(_linklist *x, _linklist **found, linklist_test_fn test, void *arg)
{
    if (!found) return;
    *found = nullptr;
    if (!x || !test) return;
    _linklist *hits = nullptr;
    ll_walk(x, [&](void *item) {
        if (test(item, arg)) {
            if (!hits) {
                hits = linklist_new();
                if (!hits) return true;
                linklist_flags(hits, LINKLIST_FLAG_REFERENCE);
            }
            linklist_append(hits, item);
        }
        return false;
    });
    *found = hits;
}

void linklist_funall(_linklist *x, linklist_fun_fn fn, void *arg)
{
    if (!x || !fn) return;
    ll_walk(x, [&](void *item) {
        fn(item, arg);
        return false;
    });
}

t_atom_long linklist_funall_break(_linklist *x, linklist_test_fn fn, void *arg)
{
    if (!x || !fn) return 0;
    t_atom_long answer = 0;
    ll_walk(x, [&](void *item) {
        answer = fn(item, arg);
        return answer != 0;
    });
    return answer;
}

void *linklist_methodall_imp(_linklist *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                             void *a7, void *a8)
{
    if (!x || !s) return nullptr;
    void *result = nullptr;
    ll_walk(x, [&](void *item) {
        result = object_method_imp(item, s, a1, a2, a3, a4, a5, a6, a7, a8);
        return false;
    });
    return result;
}

/* Reads eight argument words whatever the caller passed; the method uses
 * only its own, but reading past them into the caller's frame would trip
 * the address checker. */
void *(linklist_methodall)(_linklist *x, symbol *s, ...)
{
    void *a[8];
    va_list ap;
    va_start(ap, s);
    for (void *&p : a) p = va_arg(ap, void *);
    va_end(ap);
    return linklist_methodall_imp(x, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

t_atom_long linklist_makearray(_linklist *x, void **array, long count)
{
    if (!x || !array || count <= 0) return 0;
    llguard g(x, false);
    long written = 0;
    for (llnode *n = x->s.head; n && written < count; n = next_of(n)) array[written++] = n->item;
    return written;
}

_atomarray *linklist_makeatomarray(_linklist *x)
{
    if (!x) return nullptr;
    std::vector<void *> items;
    {
        llguard g(x, false);
        items.reserve((size_t)x->s.count);
        for (llnode *n = x->s.head; n; n = next_of(n)) items.push_back(n->item);
    }
    _atomarray *a = atomarray_new(0, nullptr);
    if (!a) return nullptr;
    for (void *item : items) {
        atom at;
        at.a_type = ATOM_OBJ;
        at.a_w.w_obj = (object *)item;
        atomarray_appendatom(a, &at);
    }
    return a;
}

void linklist_sort(_linklist *x, linklist_compare_fn cmp)
{
    if (!x || !cmp) return;
    llguard g(x, true);
    ll_purge(x);
    /* a list already in order (each item sorts before the next) is what the merge would give back */
    if (!ll_in_order(x->s.head, cmp)) {
        x->s.head = ll_mergesort(x->s.head, cmp);
        llnode *prev = nullptr;
        for (llnode *n = x->s.head; n; n = next_of(n)) {
            set_prev(n, prev);
            prev = n;
        }
        x->s.tail = prev;
    }
    x->s.version++;
}

void linklist_reverse(_linklist *x)
{
    if (!x) return;
    llguard g(x, true);
    ll_purge(x);
    for (llnode *n = x->s.head; n; n = prev_of(n)) std::swap(n->prevnum, n->nextnum);
    std::swap(x->s.head, x->s.tail);
    x->s.version++;
}

void linklist_swap(_linklist *x, long a, long b)
{
    if (!x) return;
    llguard g(x, true);
    llnode *na = ll_nodeat(x, a), *nb = ll_nodeat(x, b);
    if (na && nb) std::swap(na->item, nb->item);
}

VEK_END_C
