/* The index map. The values are kept in order in one array; the lookup
 * from value to position is an open-addressed table (linear probing, a
 * power-of-two size between a quarter and a half full, deleted slots
 * marked) whose slots hold positions in that array, so a row costs 8 bytes
 * of array and 8 to 16 of table, and filling a large map stays linear and
 * cache-friendly. A slot's position is the value's place in the array:
 * whatever moves values renumbers their slots. Every public operation
 * takes the lock for its whole length. */
#include "ui/dataview/indexmap.h"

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

} // namespace

struct _indexmap {
    std::vector<void *> items;
    std::vector<uint32_t> slots = std::vector<uint32_t>(64, kEmpty);
    size_t tombs = 0;
    long capacity = kGrowth;
    std::mutex lock;

    size_t mask() const { return slots.size() - 1; }
    /* The value's position, or -1. */
    long find(void *data) const
    {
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
    /* A table of this size (or bigger, to be at most half full) holding the array's values. */
    void rebuild(size_t size)
    {
        while ((items.size() + 1) * 2 > size)
            size *= 2;
        slots.assign(size, kEmpty);
        tombs = 0;
        for (size_t k = 0; k < items.size(); k++)
            place(items[k], (uint32_t)k);
    }
    void reset()
    {
        items.clear();
        slots.assign(64, kEmpty);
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
    if (x->find(data) >= 0)
        return -1;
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
    x->erase(data, (uint32_t)at);
    x->items.erase(x->items.begin() + at);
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
    x->rebuild(x->slots.size());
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
    x->rebuild(x->slots.size());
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
    x->rebuild(x->slots.size());
    return 0;
}
