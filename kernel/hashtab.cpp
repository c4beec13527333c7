/* Hash tables: the nobox class "hashtab", a fixed array of slots, each the
 * head of a singly linked chain of entries in insertion order, guarded by
 * one recursive mutex (callbacks may re-enter the table). A kernel table
 * marked growing (hashtab_grows) spreads its entries over four times as
 * many slots once it holds twice as many as it has, so filling it stays
 * linear; never while a walk is in progress.
 *
 * Invariants: a key occurs at most once, in the chain of slot key % nslots.
 * An entry unlinked while a walk is in progress (busy > 0) keeps its memory
 * and forward link, marked dead, on the graveyard until the last walk ends,
 * so a callback may remove any entry, its own included. Values are freed
 * and clients notified only with the lock released. */
#include "kernel/hashtab.h"

#include <cstdarg>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "kernel/internal.h"
#include "kernel/quicklock.h"

namespace {

struct htnode {
    _hashtab_entry e;   /* first: funall_sorted maps entries back to nodes */
    htnode *next;
    htnode *gnext;      /* graveyard link */
    bool dead;
};

struct htstate {
    htnode **slots = nullptr;
    long nslots = 0;
    long count = 0;
    long flags = 0;
    long readonly = 0;
    long busy = 0;          /* walks in progress */
    bool chucking = false;  /* freeing without the values */
    bool grows = false;
    htnode *graveyard = nullptr;
    recursive_quicklock mutex;
};

}  // namespace

struct _hashtab {
    object ob;
    htstate s;
};

namespace {

std::atomic<vekclass *> s_hashtab_class{nullptr};

template <class F>
method as_method(F fn)
{
    return (method)(void (*)(void))fn;
}

class htguard {
public:
    explicit htguard(_hashtab *x) : x_(x->s.readonly ? nullptr : x)
    {
        if (x_) x_->s.mutex.lock();
    }
    ~htguard() { unlock(); }
    htguard(const htguard &) = delete;
    htguard &operator=(const htguard &) = delete;
    void unlock()
    {
        if (x_) x_->s.mutex.unlock();
        x_ = nullptr;
    }

private:
    _hashtab *x_;
};

/* Clients are told only when some are attached: stores stay cheap. */
void ht_announce(_hashtab *x, symbol *msg, void *data)
{
    if (__atomic_load_n(&x->ob.o_flags, __ATOMIC_RELAXED) & OBJFLAG_HASCLIENTS) object_notify(x, msg, data);
}

/* Entries are small-heap records: a table's entries share chunks with one
 * another instead of each taking a general-heap block. */
static_assert(sizeof(htnode) <= VEK_SMALLHEAP_MAX && std::is_trivially_destructible<htnode>::value,
              "an entry is a small-heap record, freed without a destructor");

htnode *node_new(symbol *key, void *value, long flags)
{
    void *mem = vek_smallheap_alloc((long)sizeof(htnode));
    return mem ? new (mem) htnode{{key, value, flags}, nullptr, nullptr, false} : nullptr;
}

void node_free(htnode *n)
{
    vek_smallheap_free(n);
}

long ht_ownership(const _hashtab *x, const htnode *n)
{
    return n->e.flags | x->s.flags;
}

/* A slot array; a small table's is a small-heap block, zeroed as made,
 * as its entries are. */
bool slots_small(long nslots)
{
    return (size_t)nslots * sizeof(htnode *) <= VEK_SMALLHEAP_MAX;
}

/* A table made with few slots has them in its own record, after it: one
 * block instead of two, and a lookup reads the slot beside the count. */
bool slots_within(long nslots)
{
    return sizeof(_hashtab) + (size_t)nslots * sizeof(htnode *) <= VEK_SMALLHEAP_MAX;
}

htnode **slots_inside(_hashtab *x)
{
    return reinterpret_cast<htnode **>(x + 1);
}

htnode **slots_new(long nslots)
{
    if (slots_small(nslots)) return (htnode **)vek_smallheap_alloc(nslots * (long)sizeof(htnode *));
    return new (std::nothrow) htnode *[(size_t)nslots]();
}

void slots_free(_hashtab *x, htnode **slots, long nslots)
{
    if (slots == slots_inside(x))
        return;
    if (slots && slots_small(nslots))
        vek_smallheap_free(slots);
    else
        delete[] slots;
}

/* The link that points at key's entry, or the null link ending its chain. */
htnode **ht_link(_hashtab *x, symbol *key)
{
    htnode **link = &x->s.slots[(t_ptr_uint)key % (t_ptr_uint)x->s.nslots];
    while (*link && (*link)->e.key != key) link = &(*link)->next;
    return link;
}

void ht_purge(_hashtab *x)
{
    if (x->s.busy) return;
    while (htnode *n = x->s.graveyard) {
        x->s.graveyard = n->gnext;
        node_free(n);
    }
}

void ht_unlink(_hashtab *x, htnode **link)
{
    htnode *n = *link;
    *link = n->next;
    x->s.count--;
    if (x->s.busy) {
        n->dead = true;
        n->gnext = x->s.graveyard;
        x->s.graveyard = n;
    } else {
        node_free(n);
    }
}

typedef std::vector<std::pair<void *, long>> valuelist; /* value, ownership */

/* Empties the table (locked by the caller); the values with their ownership. */
valuelist ht_unlink_all(_hashtab *x)
{
    valuelist values;
    values.reserve((size_t)x->s.count);
    for (long i = 0; i < x->s.nslots; i++)
        while (htnode *n = x->s.slots[i]) {
            values.emplace_back(n->e.value, ht_ownership(x, n));
            ht_unlink(x, &x->s.slots[i]);
        }
    ht_purge(x);
    return values;
}

void ht_release(const valuelist &values)
{
    for (const auto &v : values) container_release(v.second, v.first);
}

/* Runs body with the table locked and its entries kept alive. */
template <class Body>
void ht_walking(_hashtab *x, Body &&body)
{
    htguard g(x);
    x->s.busy++;
    body();
    x->s.busy--;
    ht_purge(x);
}

template <class Visit>
void ht_each(_hashtab *x, Visit &&visit)
{
    for (long i = 0; i < x->s.nslots; i++)
        for (htnode *n = x->s.slots[i]; n; n = n->next)
            if (!n->dead) visit(n);
}

/* Spreads the entries over nslots slots (locked, no walk in progress); the
 * entries of each new chain keep their order. Out of memory keeps the old. */
void ht_respread(_hashtab *x, long nslots)
{
    htnode **slots = slots_new(nslots);
    if (!slots) return;
    std::vector<htnode **> tails((size_t)nslots);
    for (long i = 0; i < nslots; i++) tails[(size_t)i] = &slots[i];
    for (long i = 0; i < x->s.nslots; i++)
        for (htnode *n = x->s.slots[i], *next; n; n = next) {
            next = n->next;
            size_t at = (size_t)((t_ptr_uint)n->e.key % (t_ptr_uint)nslots);
            n->next = nullptr;
            *tails[at] = n;
            tails[at] = &n->next;
        }
    slots_free(x, x->s.slots, x->s.nslots);
    x->s.slots = slots;
    x->s.nslots = nslots;
}

t_vek_err ht_store(_hashtab *x, symbol *key, void *value, long flags, bool mayfree)
{
    if (!x || !key) return VEK_ERR_INVALID_PTR;
    void *old = nullptr;
    long oldownership = 0;
    bool replaced = false;
    long ownership;
    {
        htguard g(x);
        htnode **link = ht_link(x, key);
        if (htnode *n = *link) {
            old = n->e.value;
            oldownership = ht_ownership(x, n);
            n->e.value = value;
            n->e.flags = flags;
            replaced = true;
        } else {
            htnode *fresh = node_new(key, value, flags);
            if (!fresh) return VEK_ERR_OUT_OF_MEMORY;
            *link = fresh;
            x->s.count++;
            if (x->s.grows && !x->s.busy && x->s.count > 2 * x->s.nslots) ht_respread(x, 4 * x->s.count + 1);
        }
        ownership = flags | x->s.flags;
    }
    if (replaced) {
        /* storing the same value again must not free it */
        if (mayfree && old != value) container_release(oldownership, old);
    } else if (!(ownership & HASHTAB_FLAG_SILENT)) {
        ht_announce(x, VEK_SYM("hashtab_entry_new"), key);
    }
    return VEK_ERR_NONE;
}

void *hashtab_destroy(_hashtab *x)
{
    valuelist values;
    {
        htguard g(x);
        x->s.busy = 0;
        if (x->s.slots) values = ht_unlink_all(x);
        ht_purge(x);
    }
    if (!x->s.chucking) ht_release(values);
    slots_free(x, x->s.slots, x->s.nslots);
    x->s.~htstate();
    return nullptr;
}

/* The comparison of the funall_sorted in progress on this thread. */
thread_local hashtab_compare_fn t_sortcmp = nullptr;

long ht_sortcmp(void *a, void *b)
{
    return t_sortcmp((_hashtab_entry *)a, (_hashtab_entry *)b);
}

}  // namespace

/* Tables made before start-up make the class; start-up registers it. */
static vekclass *hashtab_class(bool registered)
{
    return container_class(&s_hashtab_class, "hashtab", as_method(hashtab_new), as_method(hashtab_destroy),
                           (long)sizeof(_hashtab), ATOM_DEFLONG, registered);
}

VEK_BEGIN_C

void hashtab_grows(_hashtab *x)
{
    if (!x) return;
    htguard g(x);
    x->s.grows = true;
}

void hashtab_initclass(void)
{
    hashtab_class(true);
}

_hashtab *hashtab_new(long slotcount)
{
    vekclass *c = hashtab_class(false);
    if (!c) return nullptr;
    if (slotcount <= 0) slotcount = HASHTAB_DEFAULT_SLOTS;
    if (!(slotcount & 1)) slotcount++;
    bool within = slots_within(slotcount);
    _hashtab *x = (_hashtab *)object_alloc_room(c, within ? slotcount * (long)sizeof(htnode *) : 0);
    if (!x) return nullptr;
    new (&x->s) htstate();
    x->s.slots = within ? slots_inside(x) : slots_new(slotcount);
    if (!x->s.slots) {
        object_free(x);
        return nullptr;
    }
    x->s.nslots = slotcount;
    return x;
}

void hashtab_flags(_hashtab *x, long flags)
{
    if (x) x->s.flags = flags;
}

long hashtab_getflags(_hashtab *x)
{
    return x ? x->s.flags : 0;
}

void hashtab_readonly(_hashtab *x, long readonly)
{
    if (x) x->s.readonly = readonly;
}

long hashtab_getslotcount(_hashtab *x)
{
    return x ? x->s.nslots : 0;
}

t_vek_err hashtab_store(_hashtab *x, symbol *key, void *value)
{
    return ht_store(x, key, value, HASHTAB_FLAG_OBJECTS, true);
}

t_vek_err hashtab_storeflags(_hashtab *x, symbol *key, void *value, long flags)
{
    return ht_store(x, key, value, flags, true);
}

t_vek_err hashtab_storelong(_hashtab *x, symbol *key, t_atom_long value)
{
    return ht_store(x, key, (void *)value, HASHTAB_FLAG_DATA, true);
}

t_vek_err hashtab_storesym(_hashtab *x, symbol *key, symbol *value)
{
    return ht_store(x, key, value, HASHTAB_FLAG_REFERENCE, true);
}

t_vek_err hashtab_store_safe(_hashtab *x, symbol *key, void *value)
{
    return ht_store(x, key, value, HASHTAB_FLAG_OBJECTS, false);
}

t_vek_err hashtab_lookupflags(_hashtab *x, symbol *key, void **value, long *flags)
{
    if (value) *value = nullptr;
    if (!x || !value) return VEK_ERR_INVALID_PTR;
    htguard g(x);
    htnode *n = *ht_link(x, key);
    if (!n) return VEK_ERR_GENERIC;
    *value = n->e.value;
    if (flags) *flags = n->e.flags;
    return VEK_ERR_NONE;
}

t_vek_err hashtab_lookup(_hashtab *x, symbol *key, void **value)
{
    return hashtab_lookupflags(x, key, value, nullptr);
}

t_vek_err hashtab_lookuplong(_hashtab *x, symbol *key, t_atom_long *value)
{
    if (!value) return VEK_ERR_INVALID_PTR;
    void *v;
    t_vek_err err = hashtab_lookupflags(x, key, &v, nullptr);
    *value = (t_atom_long)v;
    return err;
}

t_vek_err hashtab_lookupsym(_hashtab *x, symbol *key, symbol **value)
{
    if (!value) return VEK_ERR_INVALID_PTR;
    void *v;
    t_vek_err err = hashtab_lookupflags(x, key, &v, nullptr);
    *value = (symbol *)v;
    return err;
}

t_vek_err hashtab_delete(_hashtab *x, symbol *key)
{
    if (!x) return VEK_ERR_INVALID_PTR;
    void *value;
    long ownership;
    {
        htguard g(x);
        htnode **link = ht_link(x, key);
        if (!*link) return VEK_ERR_GENERIC;
        value = (*link)->e.value;
        ownership = ht_ownership(x, *link);
        ht_unlink(x, link);
    }
    container_release(ownership, value);
    return VEK_ERR_NONE;
}

t_vek_err hashtab_chuckkey(_hashtab *x, symbol *key)
{
    if (!x) return VEK_ERR_INVALID_PTR;
    long ownership;
    {
        htguard g(x);
        htnode *n = *ht_link(x, key);
        if (!n) return VEK_ERR_GENERIC;
        ownership = ht_ownership(x, n);
    }
    /* clients may still read the value while they hear of its removal */
    if (!(ownership & HASHTAB_FLAG_SILENT)) ht_announce(x, VEK_SYM("hashtab_entry_free"), key);
    htguard g(x);
    htnode **link = ht_link(x, key);
    if (*link) ht_unlink(x, link);
    return VEK_ERR_NONE;
}

t_vek_err hashtab_clear(_hashtab *x)
{
    if (!x) return VEK_ERR_INVALID_PTR;
    valuelist values;
    {
        htguard g(x);
        values = ht_unlink_all(x);
    }
    ht_release(values);
    return VEK_ERR_NONE;
}

t_vek_err hashtab_chuck(_hashtab *x)
{
    if (!x) return VEK_ERR_INVALID_PTR;
    if (!(x->s.flags & HASHTAB_FLAG_SILENT)) ht_announce(x, VEK_SYM("hashtab_free"), nullptr);
    x->s.chucking = true;
    return object_free(x);
}

t_vek_err hashtab_getkeys(_hashtab *x, long *count, symbol ***keys)
{
    if (!x || !count || !keys) return VEK_ERR_INVALID_PTR;
    htguard g(x);
    symbol **out = *keys;
    long room = *count;
    if (room <= 0 || !out) {
        *count = 0;
        *keys = nullptr;
        if (!x->s.count) return VEK_ERR_NONE;
        room = x->s.count;
        out = (symbol **)sysmem_newptr(room * (long)sizeof(symbol *));
        if (!out) return VEK_ERR_OUT_OF_MEMORY;
    }
    long written = 0;
    ht_each(x, [&](htnode *n) {
        if (written < room) out[written++] = n->e.key;
    });
    *count = written;
    *keys = out;
    return VEK_ERR_NONE;
}

t_atom_long hashtab_getsize(_hashtab *x)
{
    if (!x) return 0;
    htguard g(x);
    return x->s.count;
}

t_vek_err hashtab_funall(_hashtab *x, hashtab_fun_fn fn, void *arg)
{
    if (!x || !fn) return VEK_ERR_INVALID_PTR;
    ht_walking(x, [&] { ht_each(x, [&](htnode *n) { fn(&n->e, arg); }); });
    return VEK_ERR_NONE;
}

t_vek_err hashtab_funall_sorted(_hashtab *x, hashtab_fun_fn fn, void *arg, hashtab_compare_fn cmp)
{
    if (!x || !fn || !cmp) return VEK_ERR_INVALID_PTR;
    t_vek_err err = VEK_ERR_NONE;
    ht_walking(x, [&] {
        _linklist *list = linklist_new();
        if (!list) {
            err = VEK_ERR_OUT_OF_MEMORY;
            return;
        }
        linklist_flags(list, LINKLIST_FLAG_DATA);
        linklist_readonly(list, 1);
        ht_each(x, [&](htnode *n) { linklist_append(list, &n->e); });
        hashtab_compare_fn outer = t_sortcmp;
        t_sortcmp = cmp;
        linklist_sort(list, ht_sortcmp);
        t_sortcmp = outer;
        std::vector<_hashtab_entry *> order((size_t)linklist_getsize(list));
        linklist_makearray(list, (void **)order.data(), (long)order.size());
        object_free(list);
        for (_hashtab_entry *e : order)
            if (!reinterpret_cast<htnode *>(e)->dead) fn(e, arg);
    });
    return err;
}

/* Reads eight argument words whatever the caller passed; the method uses
 * only its own, but reading past them into the caller's frame would trip
 * the address checker. */
t_vek_err (hashtab_methodall)(_hashtab *x, symbol *s, ...)
{
    if (!x || !s) return VEK_ERR_INVALID_PTR;
    void *a[8];
    va_list ap;
    va_start(ap, s);
    for (void *&p : a) p = va_arg(ap, void *);
    va_end(ap);
    ht_walking(x, [&] {
        ht_each(x, [&](htnode *n) {
            if (n->e.value && !(ht_ownership(x, n) & (HASHTAB_FLAG_DATA | HASHTAB_FLAG_MEMORY)))
                object_method_imp(n->e.value, s, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        });
    });
    return VEK_ERR_NONE;
}

VEK_END_C
