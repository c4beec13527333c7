/* The patcher's box-id table: boxes in open addressing (linear probing, a
 * power-of-two slot count at most three quarters full), each found under
 * its own box's id, so a box costs one or two slots of table and no entry
 * record. A slot takes 4 bytes while the boxes lie in a few 4 GB windows
 * of the address space (the small heap's regions, the general heap), else
 * the table turns to slots of whole pointers.
 *
 * Every entry sits on the probe run that starts at its id's home slot with
 * no empty slot before it; removal shifts later entries of the run back,
 * so that stays true without markers of removed entries. */
#include "patcher/patcher_private.h"

#include <cstdint>
#include <cstring>
#include <cstdio>

namespace {

constexpr char kPrefix[] = "obj-";
constexpr long kPrefixLength = 4;

/* N of a text "obj-N" of the compact form, else 0. */
uint64_t compact_number(const char *text)
{
    if (!text || std::strncmp(text, kPrefix, kPrefixLength) != 0)
        return 0;
    const char *d = text + kPrefixLength;
    if (*d < '1' || *d > '9')
        return 0;
    uint64_t n = 0;
    for (long i = 0; d[i]; i++) {
        if (d[i] < '0' || d[i] > '9' || i >= 18) /* 18 digits stay below 2^62 */
            return 0;
        n = n * 10 + (uint64_t)(d[i] - '0');
    }
    return n;
}

long home_of(const jpatcher_boxids &t, t_ptr_uint key)
{
    /* keys are unique words (symbols are unique pointers): a multiplicative hash */
    uint64_t h = (uint64_t)key * 0x9E3779B97F4A7C15ull;
    return (long)(h >> 32) & (t.capacity - 1);
}

/* A code is 0 for an empty slot, else the window's number from 1 in its
 * top 3 bits and the offset in 8 bytes below. */
constexpr int kOffsetBits = 29;

/* The box of a code (0 too: window 0 is 0, the null pointer). */
inline _jbox *box_of(const jpatcher_boxids &t, uint32_t c)
{
    return (_jbox *)(t.windows[c >> kOffsetBits] | (uintptr_t)(c & ((1u << kOffsetBits) - 1)) << 3);
}

_jbox *at(const jpatcher_boxids &t, long i)
{
    return t.wide ? ((_jbox **)t.slots)[i] : box_of(t, ((const uint32_t *)t.slots)[i]);
}

/* The code of a box, its window taken when there is room; 0 when it has none. */
uint32_t code_of(jpatcher_boxids &t, const _jbox *b)
{
    uintptr_t a = (uintptr_t)b;
    if (a & 7)
        return 0;
    uintptr_t high = a & ~(uintptr_t)0xFFFFFFFF;
    long w = 1;
    while (w <= t.windowcount && t.windows[w] != high)
        w++;
    if (w > t.windowcount) {
        if (w > JPATCHER_BOXIDS_WINDOWS)
            return 0;
        t.windows[++t.windowcount] = high;
    }
    return (uint32_t)w << kOffsetBits | (uint32_t)a >> 3;
}

/* Stores a box, with its code unless wide (null and 0 empty the slot). */
void put(jpatcher_boxids &t, long i, _jbox *b, uint32_t code)
{
    if (t.wide)
        ((_jbox **)t.slots)[i] = b;
    else
        ((uint32_t *)t.slots)[i] = code;
}

/* Moves slot j's entry to the empty slot i. */
void move(jpatcher_boxids &t, long i, long j)
{
    if (t.wide) {
        ((_jbox **)t.slots)[i] = ((_jbox **)t.slots)[j];
        ((_jbox **)t.slots)[j] = nullptr;
    } else {
        ((uint32_t *)t.slots)[i] = ((uint32_t *)t.slots)[j];
        ((uint32_t *)t.slots)[j] = 0;
    }
}

/* The slot holding the box with that id, or the empty slot ending its run. */
inline long slot_of(const jpatcher_boxids &t, t_ptr_uint key)
{
    long i = home_of(t, key), mask = t.capacity - 1;
    if (t.wide) {
        for (_jbox *const *slots = (_jbox *const *)t.slots; slots[i] && slots[i]->b_idkey != key;)
            i = (i + 1) & mask;
        return i;
    }
    for (const uint32_t *codes = (const uint32_t *)t.slots; codes[i] && box_of(t, codes[i])->b_idkey != key;)
        i = (i + 1) & mask;
    return i;
}

/* The entries again in slots of capacity, of pointers when wide. */
bool rebuild(jpatcher_boxids &t, long capacity, bool wide)
{
    void *slots = sysmem_newptrclear(capacity * (long)(wide ? sizeof(_jbox *) : sizeof(uint32_t)));
    if (!slots)
        return false;
    jpatcher_boxids bigger = t;
    bigger.slots = slots;
    bigger.count = 0;
    bigger.capacity = (t_int32)capacity;
    bigger.wide = wide;
    if (t.wide) {
        for (long i = 0; i < t.capacity; i++)
            if (_jbox *b = ((_jbox **)t.slots)[i]) {
                put(bigger, slot_of(bigger, b->b_idkey), b, 0);
                bigger.count++;
            }
    } else {
        /* the windows go along: a code stays the same */
        for (long i = 0; i < t.capacity; i++)
            if (uint32_t code = ((const uint32_t *)t.slots)[i]) {
                _jbox *b = box_of(t, code);
                put(bigger, slot_of(bigger, b->b_idkey), b, code);
                bigger.count++;
            }
    }
    sysmem_freeptr(t.slots);
    t = bigger;
    return true;
}

/* Empties slot i and moves back the entries after it that may no longer
 * be reached across the gap. */
void close_gap(jpatcher_boxids &t, long i)
{
    long mask = t.capacity - 1;
    put(t, i, nullptr, 0);
    for (long j = (i + 1) & mask; _jbox *b = at(t, j); j = (j + 1) & mask) {
        long home = home_of(t, b->b_idkey);
        /* the entry at j stays unless its home lies cyclically in (i, j] */
        bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (reachable)
            continue;
        move(t, i, j);
        i = j;
    }
    t.count--;
}

} // namespace

void jpatcher_boxids_add(_jpatcher *x, _jbox *box)
{
    jpatcher_boxids &t = x->p_boxids;
    if (!jbox_hasid(box))
        return;
    uint32_t code = t.wide ? 0 : code_of(t, box);
    if (!t.wide && !code) {
        /* a box outside the windows makes the slots whole addresses */
        if (!t.capacity)
            t.wide = 1;
        else if (!rebuild(t, t.capacity, true))
            return; /* out of memory: lookups find the box in the list */
    }
    if ((t.count + 1) * 4 > t.capacity * 3 && !rebuild(t, t.capacity ? t.capacity * 2 : 8, t.wide))
        return;
    long i = slot_of(t, box->b_idkey);
    if (_jbox *held = at(t, i)) {
        if (held != box) {
            jpatcher_boxes_changing(x);
            x->p_boxremovals++;
        }
    } else
        t.count++;
    put(t, i, box, code);
}

void jpatcher_boxids_remove(_jpatcher *x, _jbox *box)
{
    jpatcher_boxids &t = x->p_boxids;
    jpatcher_boxes_changing(x);
    x->p_boxremovals++;
    if (!t.capacity || !jbox_hasid(box))
        return;
    long i = slot_of(t, box->b_idkey);
    if (at(t, i) == box) {
        close_gap(t, i);
        return;
    }
    /* not under its id: replaced by a box of the same id, never entered,
     * or its id changed while linked; it must not outlive its box */
    for (i = 0; i < t.capacity; i++)
        if (at(t, i) == box) {
            close_gap(t, i);
            return;
        }
}

_jbox *jpatcher_boxids_findkey(_jpatcher *x, t_ptr_uint key)
{
    const jpatcher_boxids &t = x->p_boxids;
    return t.capacity && key ? at(t, slot_of(t, key)) : nullptr;
}

_jbox *jpatcher_boxids_find(_jpatcher *x, symbol *id)
{
    return jpatcher_boxids_findkey(x, jbox_idkey(id));
}

t_ptr_uint jbox_idkey(symbol *id)
{
    if (!id)
        return 0;
    uint64_t n = compact_number(id->name);
    return n ? (t_ptr_uint)(n * 2 + 1) : (t_ptr_uint)id;
}

t_ptr_uint jbox_idkey_text(const char *text)
{
    uint64_t n = compact_number(text);
    return n ? (t_ptr_uint)(n * 2 + 1) : (t_ptr_uint)gensym(text ? text : "");
}

symbol *jbox_idsym(t_ptr_uint key)
{
    if (!(key & 1))
        return (symbol *)key;
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu", kPrefix, (unsigned long long)(key / 2));
    return gensym(text);
}

bool jbox_hasid(const _jbox *b)
{
    return b->b_idkey && b->b_idkey != (t_ptr_uint)VEK_SYM("");
}

void jpatcher_boxids_free(_jpatcher *x)
{
    jpatcher_boxes_changing(x);
    sysmem_freeptr(x->p_boxids.slots);
    x->p_boxids = jpatcher_boxids{};
    x->p_boxremovals++;
}
