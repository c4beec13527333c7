/* The index map. The values are kept in order in one array. While they
 * ascend by address (rows appended in the order they were allocated, as
 * most are), that array is the whole map: a position is a binary search
 * and a delete keeps the order. Otherwise the lookup from value to
 * position is an open-addressed table (linear probing, a power-of-two
 * size between a quarter and a half full, deleted slots marked) whose
 * slots hold positions in the array; whatever moves values renumbers
 * their slots. So a row costs 8 bytes, or 16 to 24 with the table, and
 * filling a large map stays linear. Every public operation takes the lock
 * for its whole length. */
#include "ui/dataview/indexmap.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

constexpr long kGrowth = 100;
constexpr uint32_t kEmpty = 0xFFFFFFFFu, kGone = 0xFFFFFFFEu;

/* Row references are mostly addresses allocated one after another: nearby
 * values go to nearby slots (the low bits of an address are its
 * alignment), with the high bits folded in. */
size_t hash(void *data)
{
    const uint64_t p = (uint64_t)(uintptr_t)data;
    return (size_t)((p >> 4) ^ (p >> 24) ^ (p >> 44));
}

bool below(void *a, void *b) { return (uintptr_t)a < (uintptr_t)b; }

} // namespace

struct _indexmap {
    std::vector<void *> items;
    bool ascending = true; /* items ascend strictly; the table is not kept */
    std::vector<uint32_t> slots;
    size_t tombs = 0;
    long capacity = kGrowth;
    std::mutex lock;

    size_t mask() const { return slots.size() - 1; }
    /* Where an ascending array has or would take the value. */
    size_t bound(void *data) const
    {
        return (size_t)(std::lower_bound(items.begin(), items.end(), data, below) - items.begin());
    }
    /* The value's position, or -1. */
    long find(void *data) const
    {
        if (ascending) {
            const size_t at = bound(data);
            return at < items.size() && items[at] == data ? (long)at : -1;
        }
        for (size_t i = hash(data) & mask();; i = (i + 1) & mask()) {
            const uint32_t v = slots[i];
            if (v == kEmpty)
                return -1;
            if (v != kGone && items[v] == data)
                return (long)v;
        }
    }
    /* The slot that holds this position for the value: the value must be
     * in the table with that position, and no other slot may hold it. */
    size_t slot(void *data, uint32_t position) const
    {
        size_t i = hash(data) & mask();
        while (slots[i] != position)
            i = (i + 1) & mask();
        return i;
    }
    /* Room for one more value in the table (at most half full with the marks). */
    void roomforone()
    {
        if ((items.size() + tombs + 1) * 2 > slots.size())
            rebuild(items.size() * 4 >= slots.size() ? slots.size() * 2 : slots.size());
    }
    void place(void *data, uint32_t position)
    {
        size_t i = hash(data) & mask();
        while (slots[i] != kEmpty && slots[i] != kGone)
            i = (i + 1) & mask();
        if (slots[i] == kGone)
            tombs--;
        slots[i] = position;
    }
    void erase(void *data, uint32_t position)
    {
        slots[slot(data, position)] = kGone;
        tombs++;
    }
    /* A table of at least this size (a power of two, at most half full) holding the array's values. */
    void rebuild(size_t atleast)
    {
        size_t size = 64;
        while (size < atleast || (items.size() + 1) * 2 > size)
            size *= 2;
        slots.assign(size, kEmpty);
        tombs = 0;
        for (size_t k = 0; k < items.size(); k++)
            place(items[k], (uint32_t)k);
    }
    /* After the array was reordered: the ascending array alone, or a table. */
    void reindex()
    {
        ascending = true;
        for (size_t k = 1; k < items.size() && ascending; k++)
            ascending = below(items[k - 1], items[k]);
        if (ascending)
            std::vector<uint32_t>().swap(slots);
        else
            rebuild(slots.size());
    }
    /* The array no longer ascends once the value goes in at the position. */
    void leaveorder(size_t position, void *data)
    {
        if (!ascending || (position == bound(data)))
            return;
        ascending = false;
        rebuild(items.size() * 2);
    }
    void reset()
    {
        items.clear();
        std::vector<uint32_t>().swap(slots);
        ascending = true;
        tombs = 0;
    }
};

t_indexmap *indexmap_new(void) { return new _indexmap; }

void indexmap_free(t_indexmap *x) { delete x; }

void indexmap_clear(t_indexmap *x)
{
    std::lock_guard<std::mutex> hold(x->lock);
    x->reset();
    x->capacity = kGrowth;
}

long indexmap_append(t_indexmap *x, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (x->ascending && (x->items.empty() || below(x->items.back(), data))) {
        if ((long)x->items.size() >= x->capacity)
            x->capacity += kGrowth;
        x->items.push_back(data);
        return 0;
    }
    if (x->find(data) >= 0)
        return -1;
    x->leaveorder(x->items.size(), data);
    if ((long)x->items.size() >= x->capacity)
        x->capacity += kGrowth;
    x->roomforone();
    x->items.push_back(data);
    x->place(data, (uint32_t)(x->items.size() - 1));
    return 0;
}

long indexmap_insert(t_indexmap *x, long index, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (x->find(data) >= 0)
        return -1;
    if ((long)x->items.size() + 1 >= x->capacity)
        x->capacity += kGrowth;
    if (index < 0)
        index = 0;
    if (index > (long)x->items.size())
        index = (long)x->items.size();
    x->leaveorder((size_t)index, data);
    if (x->ascending) {
        x->items.insert(x->items.begin() + index, data);
        return 0;
    }
    x->roomforone();
    x->items.insert(x->items.begin() + index, data);
    /* from the end down, so the position each slot moves from is held by it alone */
    for (size_t i = x->items.size() - 1; i > (size_t)index; i--)
        x->slots[x->slot(x->items[i], (uint32_t)(i - 1))] = (uint32_t)i;
    x->place(data, (uint32_t)index);
    return 0;
}

long indexmap_delete(t_indexmap *x, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    const long at = x->find(data);
    if (at < 0)
        return -1;
    if (!x->ascending)
        x->erase(data, (uint32_t)at);
    x->items.erase(x->items.begin() + at);
    if (!x->ascending)
        for (size_t i = (size_t)at; i < x->items.size(); i++)
            x->slots[x->slot(x->items[i], (uint32_t)(i + 1))] = (uint32_t)i;
    return 0;
}

long indexmap_delete_multi(t_indexmap *x, long count, void **data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    std::vector<char> gone(x->items.size(), 0);
    for (long i = 0; i < count; i++) {
        const long at = x->find(data[i]);
        if (at >= 0)
            gone[(size_t)at] = 1;
    }
    size_t kept = 0;
    for (size_t i = 0; i < x->items.size(); i++)
        if (!gone[i])
            x->items[kept++] = x->items[i];
    if (kept == x->items.size())
        return 0;
    x->items.resize(kept);
    x->reindex();
    return 0;
}

void *indexmap_datafromindex(t_indexmap *x, long index)
{
    std::lock_guard<std::mutex> hold(x->lock);
    return index >= 0 && index < (long)x->items.size() ? x->items[(size_t)index] : nullptr;
}

long indexmap_indexfromdata(t_indexmap *x, void *data, long *index)
{
    std::lock_guard<std::mutex> hold(x->lock);
    const long at = x->find(data);
    if (at < 0)
        return -1;
    if (index)
        *index = at;
    return 0;
}

long indexmap_getsize(t_indexmap *x)
{
    std::lock_guard<std::mutex> hold(x->lock);
    return (long)x->items.size();
}

long indexmap_getcapacity(t_indexmap *x)
{
    std::lock_guard<std::mutex> hold(x->lock);
    return x->capacity;
}

void indexmap_sort(t_indexmap *x, indexmap_compare_fn cmp, void *context)
{
    std::lock_guard<std::mutex> hold(x->lock);
    indexmap_merge_sort(x->items, [cmp, context](void *a, void *b) { return cmp(context, a, b) != 0; });
    x->reindex();
}

void indexmap_copy(t_indexmap *x, void **out, long count)
{
    std::lock_guard<std::mutex> hold(x->lock);
    for (long i = 0; i < count && i < (long)x->items.size(); i++)
        out[i] = x->items[(size_t)i];
}

long indexmap_setorder(t_indexmap *x, void *const *values, long count)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (count != (long)x->items.size())
        return -1;
    std::vector<char> taken((size_t)count, 0);
    for (long i = 0; i < count; i++) {
        const long at = x->find(values[i]);
        if (at < 0 || taken[(size_t)at])
            return -1;
        taken[(size_t)at] = 1;
    }
    x->items.assign(values, values + count);
    x->reindex();
    return 0;
}
