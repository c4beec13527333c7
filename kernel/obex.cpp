/* The extension store of an object: the extension record hanging off the
 * header (made on demand) with its flags word and its named values.
 *
 * The record is installed with a compare-and-swap, so two threads touching a
 * fresh object agree on one. The named values live in the record's slots
 * and its block of other values while they fit (internal.h); a value with
 * no place there, or anyone asking for the store's table, moves them all
 * into a table, which then holds every value for the rest of the record's
 * life. The slots, the block and the move are guarded by a lock chosen by
 * the record's address, a quicklock: a lookup takes it every time. A stored value is owned by the store unless stored
 * by reference (1), as a plain value (2) or as a memory block (4, freed with
 * sysmem_freeptr); owned values go with the object, after its destructor has
 * run. An object made for a box holds a link to the box in place of the
 * record until it stores something (internal.h); the record that replaces
 * the link is installed by the same compare-and-swap and begins with the
 * link's two references in its fixed slots. */
#include "kernel/attr_private.h"
#include "kernel/core.h"
#include "kernel/quicklock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

static_assert(OBEX_SLOTS_TABLE <= 0x8000 && sizeof(obexrecord) == 48, "the slots' bits fit their word; a record is three 16-byte steps");

namespace {

using namespace vekattr;

/* Changes of what any object answers for "#B", ever (box_changed). */
std::atomic<unsigned long> box_changes{0};

/* Called after a change that may alter some object's "#B" answer. */
void box_changed()
{
    box_changes.fetch_add(1, std::memory_order_release);
}

/* A lock to a cache line, so records of different locks touched on
 * different threads do not share one. */
struct alignas(64) recordlock {
    quicklock lock;
};

quicklock &lock_of(const obexrecord *r)
{
    static recordlock locks[64];
    return locks[((uintptr_t)r >> 6) % 64].lock;
}

struct stored {
    void *value;
    long flags;
};

bool slot_held(const obexrecord *r, int i)
{
    return r->slots >> i & 1;
}

long slot_flags(const obexrecord *r, int i)
{
    return r->slots >> (OBEX_SLOTS + 3 * i) & 7;
}

/* Flags a slot can keep: those of OBEX_STORE_*. */
bool slot_fits(long flags)
{
    return flags >= 0 && flags <= 7;
}

void slot_set(obexrecord *r, int i, symbol *key, void *value, long flags)
{
    int shift = OBEX_SLOTS + 3 * i;
    r->slots = (unsigned short)((r->slots & ~(7u << shift)) | (unsigned)flags << shift | 1u << i);
    r->values[i] = value;
    if (i == OBEX_SLOT_OTHER)
        r->otherkey = key;
}

symbol *slot_key(const obexrecord *r, int i)
{
    return i == OBEX_SLOT_P ? VEK_SYM("#P") : i == OBEX_SLOT_B ? VEK_SYM("#B") : r->otherkey;
}

obexmore *more_of(const obexrecord *r)
{
    return r->slots & OBEX_SLOTS_MORE ? (obexmore *)r->values[OBEX_SLOT_OTHER] : nullptr;
}

obexentry *more_find(obexmore *m, symbol *key)
{
    for (long i = 0; m && i < m->count; i++)
        if (m->entries[i].key == key)
            return m->entries + i;
    return nullptr;
}

/* "#P" and "#B", the keys of their slots, as plain words once made: every
 * lookup compares with them, and a frame for making them would cost it more
 * than the comparisons. */
std::atomic<symbol *> s_fixedkeys[2];

int slot_holding_first(const obexrecord *r, symbol *key);

/* The slot holding the key's value itself, or -1. Each slot is asked for
 * its own key only: "#P" and "#B" have slots of their own, and the other
 * slot holds a value itself only while there is no block. */
int slot_holding(const obexrecord *r, symbol *key)
{
    symbol *p = s_fixedkeys[OBEX_SLOT_P].load(std::memory_order_relaxed);
    symbol *b = s_fixedkeys[OBEX_SLOT_B].load(std::memory_order_relaxed);
    if (__builtin_expect(!p || !b, 0))
        return slot_holding_first(r, key);
    unsigned slots = r->slots;
    if (slots & 1u << OBEX_SLOT_P && key == p)
        return OBEX_SLOT_P;
    if (slots & 1u << OBEX_SLOT_B && key == b)
        return OBEX_SLOT_B;
    if ((slots & (1u << OBEX_SLOT_OTHER | OBEX_SLOTS_MORE)) == 1u << OBEX_SLOT_OTHER && r->otherkey == key)
        return OBEX_SLOT_OTHER;
    return -1;
}

/* Out of line: slot_holding stays a leaf. */
__attribute__((noinline)) int slot_holding_first(const obexrecord *r, symbol *key)
{
    s_fixedkeys[OBEX_SLOT_P].store(VEK_SYM("#P"), std::memory_order_relaxed);
    s_fixedkeys[OBEX_SLOT_B].store(VEK_SYM("#B"), std::memory_order_relaxed);
    return slot_holding(r, key);
}

/* Where the key's value goes: the slot holding it, else the free slot meant
 * for it, else -1. */
int slot_for(const obexrecord *r, symbol *key)
{
    int i = slot_holding(r, key);
    if (i >= 0)
        return i;
    int want = key == VEK_SYM("#P") ? OBEX_SLOT_P : key == VEK_SYM("#B") ? OBEX_SLOT_B : OBEX_SLOT_OTHER;
    return slot_held(r, want) ? -1 : want;
}

void slot_clear(obexrecord *r, int i)
{
    r->slots &= (unsigned short)~(1u << i);
    r->values[i] = nullptr;
    if (i == OBEX_SLOT_OTHER)
        r->otherkey = nullptr;
}

/* The record's table, or null while its values are in its slots. */
_hashtab *table_now(const obexrecord *r)
{
    obexextra *e = obex_extra(r);
    return e ? __atomic_load_n(&e->store, __ATOMIC_ACQUIRE) : nullptr;
}

/* Whether the values have moved into the table; the record's lock held.
 * The bit is set under the lock with the table, so a holder reads it from
 * the record's own line instead of the extra part's. */
bool table_moved(const obexrecord *r)
{
    return r->slots & OBEX_SLOTS_TABLE;
}

/* The record's table, made from its slots and block when there is none;
 * the record's lock held. */
_hashtab *table_locked(obexrecord *r)
{
    if (_hashtab *t = table_now(r))
        return t;
    obexextra *e = obex_extra_enforce(r);
    _hashtab *t = e ? hashtab_new(kSmallTableSlots) : nullptr;
    if (!t)
        return nullptr;
    hashtab_flags(t, HASHTAB_FLAG_OBJECTS);
    if (obexmore *m = more_of(r)) {
        for (long i = 0; i < m->count; i++)
            hashtab_storeflags(t, m->entries[i].key, m->entries[i].value, m->entries[i].flags);
        vek_smallheap_free(m);
        r->slots &= (unsigned short)~OBEX_SLOTS_MORE;
        slot_clear(r, OBEX_SLOT_OTHER);
    }
    for (int i = 0; i < OBEX_SLOTS; i++)
        if (slot_held(r, i)) {
            hashtab_storeflags(t, slot_key(r, i), r->values[i], slot_flags(r, i));
            slot_clear(r, i);
        }
    __atomic_store_n(&e->store, t, __ATOMIC_RELEASE);
    r->slots |= OBEX_SLOTS_TABLE;
    return t;
}

_hashtab *table_of(obexrecord *r)
{
    if (_hashtab *t = table_now(r))
        return t;
    std::lock_guard<quicklock> g(lock_of(r));
    return table_locked(r);
}

/* The bytes of a block with room for n entries. */
long more_bytes(int n) { return (long)(offsetof(obexmore, entries) + n * sizeof(obexentry)); }

/* The block of other values, made from the other slot's one when there is
 * none; null when out of memory. The record's lock held. */
obexmore *more_enforce(obexrecord *r)
{
    if (obexmore *m = more_of(r))
        return m;
    auto *m = (obexmore *)vek_smallheap_alloc(more_bytes(OBEX_MORE));
    if (!m)
        return nullptr;
    m->entries[0] = obexentry{r->otherkey, r->values[OBEX_SLOT_OTHER], slot_flags(r, OBEX_SLOT_OTHER)};
    m->count = 1;
    m->capacity = OBEX_MORE;
    slot_set(r, OBEX_SLOT_OTHER, nullptr, m, 0);
    r->slots |= OBEX_SLOTS_MORE;
    return m;
}

/* The record's full block moved to one with the larger room; null when it
 * has that room already or out of memory. */
obexmore *more_grow(obexrecord *r, obexmore *m)
{
    if (m->capacity >= OBEX_MORE_MAX)
        return nullptr;
    auto *n = (obexmore *)vek_smallheap_alloc(more_bytes(OBEX_MORE_MAX));
    if (!n)
        return nullptr;
    std::memcpy((void *)n, (const void *)m, (size_t)more_bytes(m->count));
    n->capacity = OBEX_MORE_MAX;
    r->values[OBEX_SLOT_OTHER] = n;
    vek_smallheap_free(m);
    return n;
}

/* Stores into the block of other values when it has the key or room. */
bool more_store(obexrecord *r, symbol *key, void *value, long flags, stored *old)
{
    obexmore *m = more_enforce(r);
    obexentry *e = more_find(m, key);
    if (!e && m && m->count >= m->capacity)
        if (obexmore *roomier = more_grow(r, m))
            m = roomier;
    if (!e && m && m->count < m->capacity)
        e = m->entries + m->count++;
    else if (!e)
        return false;
    else if (e->value != value) /* the same value again must not be freed */
        *old = stored{e->value, e->flags};
    *e = obexentry{key, value, flags};
    return true;
}

/* Stores into a slot or the block when there is no table and the key has a
 * place there; true when done, with a replaced owned value in *old to be
 * released. Otherwise the values have moved into the table. */
bool slot_store(obexrecord *r, symbol *key, void *value, long flags, stored *old)
{
    std::lock_guard<quicklock> g(lock_of(r));
    if (table_moved(r))
        return false;
    int i = slot_fits(flags) ? slot_for(r, key) : -1;
    if (i >= 0) {
        if (slot_held(r, i) && r->values[i] != value) /* the same value again must not be freed */
            *old = stored{r->values[i], slot_flags(r, i)};
        slot_set(r, i, key, value, flags);
        return true;
    }
    if (slot_fits(flags) && more_store(r, key, value, flags, old))
        return true;
    table_locked(r);
    return false;
}

/* Looks the key up in the slots and the block: 1 found, 0 absent, -1 there
 * is a table. */
int slot_lookup(obexrecord *r, symbol *key, void **value)
{
    std::lock_guard<quicklock> g(lock_of(r));
    if (table_moved(r))
        return -1;
    int i = slot_holding(r, key);
    obexentry *e = i < 0 ? more_find(more_of(r), key) : nullptr;
    if (i >= 0 || e)
        *value = i >= 0 ? r->values[i] : e->value;
    return i >= 0 || e ? 1 : 0;
}

/* The header word of a link to box. */
obexrecord *link_word(void *box)
{
    return (obexrecord *)((uintptr_t)box | OBEX_BOXLINK);
}

obexhead head_of(void *o)
{
    return full(o) ? obex_head((object *)o) : obexhead{nullptr, nullptr};
}

bool is_box_key(symbol *key)
{
    return key == VEK_SYM("#P") || key == VEK_SYM("#B");
}

/* What a box link answers for the key. */
t_vek_err link_find(void *box, symbol *key, void **found)
{
    *found = key == VEK_SYM("#B") ? box : key == VEK_SYM("#P") ? object_boxpatcher(box) : nullptr;
    return *found ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

/* The record to change the key in: an object answering the key through its
 * link makes its record first. */
obexrecord *record_to_change(void *o, symbol *key)
{
    obexhead h = head_of(o);
    return h.box && is_box_key(key) ? object_obex_enforce(o) : h.record;
}

/* A linked object keeps its flags in its header; a record, in its word. */
t_vek_err flag_set(void *o, long bit, long on)
{
    obexhead h = head_of(o);
    obexrecord *r = h.record;
    if (!r && !h.box)
        return VEK_ERR_GENERIC;
    if (!on)
        flags_clear((object *)o, header_obexflag(bit));
    if (r && on)
        __atomic_fetch_or(&r->flags, bit, __ATOMIC_ACQ_REL);
    else if (r)
        __atomic_fetch_and(&r->flags, ~bit, __ATOMIC_ACQ_REL);
    else if (on)
        flags_set((object *)o, header_obexflag(bit));
    return VEK_ERR_NONE;
}

t_vek_err record_find(obexrecord *r, symbol *key, void **found)
{
    int inslot = slot_lookup(r, key, found);
    if (inslot < 0)
        return hashtab_lookup(table_now(r), key, found);
    return inslot ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err record_chuck(obexrecord *r, symbol *key)
{
    {
        std::lock_guard<quicklock> g(lock_of(r));
        if (!table_moved(r)) {
            int i = slot_holding(r, key);
            obexmore *m = more_of(r);
            obexentry *e = i < 0 ? more_find(m, key) : nullptr;
            if (i < 0 && !e)
                return VEK_ERR_GENERIC;
            if (i >= 0)
                slot_clear(r, i);
            else
                *e = m->entries[--m->count];
            return VEK_ERR_NONE;
        }
    }
    return hashtab_chuckkey(table_now(r), key);
}

/* Lookups share the answer for a missing object, record or key. */
template <typename T> t_vek_err lookup(void *o, symbol *key, T *value, T none)
{
    if (!value)
        return VEK_ERR_INVALID_PTR;
    *value = none;
    obexhead h = key ? head_of(o) : obexhead{nullptr, nullptr};
    void *found = nullptr;
    t_vek_err err = VEK_ERR_GENERIC;
    if (h.box)
        err = link_find(h.box, key, &found);
    else if (h.record)
        err = record_find(h.record, key, &found);
    if (err == VEK_ERR_NONE)
        *value = (T)(t_ptr_int)found;
    return err;
}

/* The zeroed record in *slot, installed by the first of racing callers;
 * made and freed by the allocator pair given. */
template <typename T> T *install_once(T **slot, void *(*make)(long), void (*release)(void *))
{
    T *r = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (r)
        return r;
    T *n = (T *)make(sizeof(T));
    if (!n)
        return nullptr;
    if (__atomic_compare_exchange_n(slot, &r, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return n;
    release(n);
    return r;
}

/* A record in place of the link to box: the box and its patcher by
 * reference in their slots. */
obexrecord *record_from_link(void *box)
{
    auto *r = (obexrecord *)vek_smallheap_alloc(sizeof(obexrecord));
    if (!r || !box)
        return r;
    slot_set(r, OBEX_SLOT_B, VEK_SYM("#B"), box, OBEX_STORE_REFERENCE);
    if (void *p = object_boxpatcher(box))
        slot_set(r, OBEX_SLOT_P, VEK_SYM("#P"), p, OBEX_STORE_REFERENCE);
    return r;
}

/* Clears the record's reference to value under key, if it holds one. */
void chuck_reference(obexrecord *r, symbol *key, void *value)
{
    void *held = nullptr;
    if (value && record_find(r, key, &held) == VEK_ERR_NONE && held == value)
        record_chuck(r, key);
}

/* Whether the record holds only what a link to box answers: the box's
 * patcher under "#P" and, perhaps, the box under "#B", both by reference. */
bool holds_link_only(const obexrecord *r, void *box, void *patcher)
{
    bool p = slot_held(r, OBEX_SLOT_P) && slot_flags(r, OBEX_SLOT_P) == OBEX_STORE_REFERENCE &&
             r->values[OBEX_SLOT_P] == patcher;
    bool b = !slot_held(r, OBEX_SLOT_B) ||
             (slot_flags(r, OBEX_SLOT_B) == OBEX_STORE_REFERENCE && r->values[OBEX_SLOT_B] == box);
    return p && b && !slot_held(r, OBEX_SLOT_OTHER) && !(r->slots & OBEX_SLOTS_MORE) && !r->flags && !r->marked &&
           !r->extra;
}

/* A box storing itself as "#B" while its record holds nothing but its
 * patcher as "#P" links to itself instead, which answers both. */
bool link_self(object *box)
{
    void *patcher = object_boxpatcher(box);
    obexhead h = obex_head(box);
    if (!patcher || (h.box && h.box != box))
        return false;
    if (h.box)
        return true;
    if (!h.record || !holds_link_only(h.record, box, patcher))
        return false;
    if (!__atomic_compare_exchange_n(&box->o_obex, &h.record, link_word(box), false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE))
        return false;
    vek_smallheap_free(h.record); /* references only */
    return true;
}

} // namespace

bool obex_boxlink(object *o, void *box, void *patcher)
{
    obexhead h = obex_head(o);
    if (h.record || h.box || !box || ((uintptr_t)box & OBEX_BOXLINK) || !patcher || object_boxpatcher(box) != patcher)
        return false;
    __atomic_store_n(&o->o_obex, link_word(box), __ATOMIC_RELEASE);
    box_changed();
    return true;
}

static_assert(sizeof(obexextra) <= VEK_SMALLHEAP_MAX, "the extra part is a small-heap record");

obexextra *obex_extra_enforce(obexrecord *r)
{
    return r ? install_once(&r->extra, vek_smallheap_alloc, vek_smallheap_free) : nullptr;
}

VEK_BEGIN_C

obexrecord *object_obex_enforce(void *o)
{
    if (!full(o))
        return nullptr;
    obexrecord **word = &((object *)o)->o_obex;
    for (;;) {
        obexhead h = obex_head((object *)o);
        if (h.record)
            return h.record;
        obexrecord *n = record_from_link(h.box);
        if (!n)
            return nullptr;
        obexrecord *was = h.box ? link_word(h.box) : nullptr;
        if (__atomic_compare_exchange_n(word, &was, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return n;
        vek_smallheap_free(n); /* holds references only; the word changed: read it again */
    }
}

/* The store itself; object_obex_storeflags tells a "#B" change after it. */
static t_vek_err store_value(void *o, symbol *key, void *value, long flags)
{
    if (key == VEK_SYM("#B") && value == o && flags == OBEX_STORE_REFERENCE && full(o) && link_self((object *)o))
        return VEK_ERR_NONE;
    obexrecord *r = object_obex_enforce(o);
    if (!r)
        return VEK_ERR_GENERIC;
    stored old{nullptr, OBEX_STORE_REFERENCE};
    if (slot_store(r, key, value, flags, &old)) {
        container_release(old.flags, old.value);
        return VEK_ERR_NONE;
    }
    _hashtab *t = table_of(r);
    if (!t)
        return VEK_ERR_GENERIC;
    void *oldvalue = nullptr;
    long oldflags = 0;
    if (hashtab_lookupflags(t, key, &oldvalue, &oldflags) == VEK_ERR_NONE && oldvalue == value) {
        /* the same value again: only its ownership may change, and it must not be freed */
        if (oldflags == flags)
            return VEK_ERR_NONE;
        hashtab_chuckkey(t, key);
    }
    return hashtab_storeflags(t, key, value, flags);
}

t_vek_err object_obex_storeflags(void *o, symbol *key, void *value, long flags)
{
    if (!o || !key)
        return VEK_ERR_INVALID_PTR;
    if (key != VEK_SYM("#B"))
        return store_value(o, key, value, flags);
    t_vek_err err = store_value(o, key, value, flags);
    box_changed();
    return err;
}

t_vek_err object_obex_store(void *o, symbol *key, void *value)
{
    return object_obex_storeflags(o, key, value, OBEX_STORE_OWNED);
}

t_vek_err object_obex_storelong(void *o, symbol *key, t_atom_long value)
{
    return object_obex_storeflags(o, key, (void *)(t_ptr_int)value, OBEX_STORE_VALUE);
}

t_vek_err object_obex_storesym(void *o, symbol *key, symbol *value)
{
    return object_obex_storeflags(o, key, value, OBEX_STORE_VALUE);
}

t_vek_err object_obex_lookup(void *o, symbol *key, void **value)
{
    return lookup(o, key, value, (void *)nullptr);
}

t_vek_err object_obex_lookuplong(void *o, symbol *key, t_atom_long *value)
{
    return lookup(o, key, value, (t_atom_long)0);
}

t_vek_err object_obex_lookupsym(void *o, symbol *key, symbol **value)
{
    return lookup(o, key, value, (symbol *)nullptr);
}

t_vek_err object_obex_chuck(void *o, symbol *key)
{
    obexrecord *r = key ? record_to_change(o, key) : nullptr;
    if (!r)
        return VEK_ERR_GENERIC;
    t_vek_err err = record_chuck(r, key);
    if (key == VEK_SYM("#B"))
        box_changed();
    return err;
}

_hashtab *object_obex_get(void *o)
{
    obexrecord *r = object_obex_enforce(o);
    _hashtab *t = r ? table_of(r) : nullptr;
    box_changed(); /* its holder may change "#B" in it now; changes made later go unseen */
    return t;
}

long object_obex_getflags(void *o)
{
    if (!full(o))
        return 0;
    obexrecord *r = obex_record(o);
    long header = (flags_get((object *)o) & OBJFLAG_OBEXFLAGS) >> OBJFLAG_OBEXSHIFT;
    return (r ? __atomic_load_n(&r->flags, __ATOMIC_ACQUIRE) : 0) | header;
}

t_vek_err object_obex_needsschedpurge_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_SCHEDPURGE, flag); }
t_vek_err object_obex_ownsqelems_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_OWNSQELEMS, flag); }
t_vek_err object_obex_autostimulate_set(void *o, long flag) { return flag_set(o, OBEX_FLAG_AUTOSTIMULATE, flag); }

void object_obex_dumpout(void *o, symbol *sel, long argc, const atom *argv)
{
    void *out = nullptr;
    if (sel && object_obex_lookup(o, VEK_SYM("dumpout"), &out) == VEK_ERR_NONE && out)
        outlet_anything((outlet *)out, sel, argc, argv);
}

unsigned long object_obex_box_stamp(void)
{
    return box_changes.load(std::memory_order_acquire) + 1;
}

void object_obex_unlinkbox(void *o, void *box)
{
    if (!full(o) || !box)
        return;
    for (;;) {
        obexhead h = obex_head((object *)o);
        if (h.box != box) {
            if (h.record) {
                chuck_reference(h.record, VEK_SYM("#P"), object_boxpatcher(box));
                chuck_reference(h.record, VEK_SYM("#B"), box);
            }
            box_changed();
            return;
        }
        obexrecord *link = link_word(box);
        if (__atomic_compare_exchange_n(&((object *)o)->o_obex, &link, nullptr, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            box_changed();
            return;
        }
    }
}

VEK_END_C

/* Called by object_free after the destructor (a box link has nothing to
 * free). A client still attached is forgotten first; then the record leaves
 * the header, so what the store frees finds no half-freed store. */
void obex_free_record(object *o)
{
    obexhead h = obex_head(o);
    obexrecord *r = h.record;
    if (!r) {
        if (h.box) { /* a box link holds nothing */
            __atomic_store_n(&o->o_obex, nullptr, __ATOMIC_RELEASE);
            box_changed();
        }
        return;
    }
    if (r->flags & OBEX_FLAG_CLIENT) /* freed while still attached to servers */
        registry_forget(o);
    void *held = nullptr;
    bool boxed = record_find(r, VEK_SYM("#B"), &held) == VEK_ERR_NONE;
    __atomic_store_n(&o->o_obex, nullptr, __ATOMIC_RELEASE);
    if (boxed)
        box_changed();
    if (_hashtab *t = table_now(r))
        object_free(t);
    if (obexmore *m = more_of(r)) {
        for (long i = 0; i < m->count; i++)
            container_release(m->entries[i].flags, m->entries[i].value);
        vek_smallheap_free(m);
        slot_clear(r, OBEX_SLOT_OTHER);
    }
    for (int i = 0; i < OBEX_SLOTS; i++)
        if (slot_held(r, i))
            container_release(slot_flags(r, i), r->values[i]);
    attrstate_free_all(r);
    if (obexextra *e = r->extra) {
        _hashtab *tables[] = {e->attrs, e->sticky_attr, e->sticky_method};
        for (_hashtab *t : tables)
            if (t)
                object_free(t);
        if (e->attrorder)
            object_free(e->attrorder);
        if (e->methods) {
            methodtable_destroy(e->methods);
            sysmem_freeptr(e->methods);
        }
        vek_smallheap_free(e);
    }
    vek_smallheap_free(r);
}
