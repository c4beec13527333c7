/* The patcher's box-id table: box pointers in open addressing (linear
 * probing, a power-of-two slot count at most three quarters full), each
 * found under its own box's id, so a box costs one or two pointers of
 * table and no entry record.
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

/* The slot holding the box with that id, or the empty slot ending its run. */
long slot_of(const jpatcher_boxids &t, t_ptr_uint key)
{
    long i = home_of(t, key);
    while (t.slots[i] && t.slots[i]->b_idkey != key)
        i = (i + 1) & (t.capacity - 1);
    return i;
}

bool grow(jpatcher_boxids &t)
{
    long capacity = t.capacity ? t.capacity * 2 : 8;
    _jbox **slots = (_jbox **)sysmem_newptrclear(capacity * (long)sizeof(_jbox *));
    if (!slots)
        return false;
    jpatcher_boxids bigger = {slots, 0, (t_int32)capacity};
    for (long i = 0; i < t.capacity; i++)
        if (_jbox *b = t.slots[i]) {
            bigger.slots[slot_of(bigger, b->b_idkey)] = b;
            bigger.count++;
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
    t.slots[i] = nullptr;
    for (long j = (i + 1) & mask; t.slots[j]; j = (j + 1) & mask) {
        long home = home_of(t, t.slots[j]->b_idkey);
        /* the entry at j stays unless its home lies cyclically in (i, j] */
        bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (reachable)
            continue;
        t.slots[i] = t.slots[j];
        t.slots[j] = nullptr;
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
    if ((t.count + 1) * 4 > t.capacity * 3 && !grow(t))
        return; /* out of memory: lookups find the box in the list */
    long i = slot_of(t, box->b_idkey);
    if (!t.slots[i])
        t.count++;
    t.slots[i] = box;
}

void jpatcher_boxids_remove(_jpatcher *x, _jbox *box)
{
    jpatcher_boxids &t = x->p_boxids;
    if (!t.capacity || !jbox_hasid(box))
        return;
    long i = slot_of(t, box->b_idkey);
    if (t.slots[i] == box) {
        close_gap(t, i);
        return;
    }
    /* not under its id: replaced by a box of the same id, never entered,
     * or its id changed while linked; it must not outlive its box */
    for (i = 0; i < t.capacity; i++)
        if (t.slots[i] == box) {
            close_gap(t, i);
            return;
        }
}

_jbox *jpatcher_boxids_findkey(_jpatcher *x, t_ptr_uint key)
{
    const jpatcher_boxids &t = x->p_boxids;
    return t.capacity && key ? t.slots[slot_of(t, key)] : nullptr;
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
    sysmem_freeptr(x->p_boxids.slots);
    x->p_boxids = {nullptr, 0, 0};
}
