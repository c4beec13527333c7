/* The index map. Invariant: items[i]->index == i for every entry, and the
 * lookup holds exactly the entries of items, one per value. Every public
 * operation takes the lock for its whole length. */
#include "ui/dataview/indexmap.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr long kGrowth = 100;

struct Entry {
    long index;
    void *data;
    long deleted;
};

} // namespace

struct _indexmap {
    std::unordered_map<void *, Entry *> lookup;
    std::vector<Entry *> items;
    long capacity = kGrowth;
    std::mutex lock;
};

namespace {

void free_entries(t_indexmap *x)
{
    for (Entry *e : x->items)
        delete e;
    x->items.clear();
    x->lookup.clear();
}

void renumber(t_indexmap *x, size_t from)
{
    for (size_t i = from; i < x->items.size(); i++)
        x->items[i]->index = (long)i;
}

} // namespace

t_indexmap *indexmap_new(void) { return new _indexmap; }

void indexmap_free(t_indexmap *x)
{
    if (!x)
        return;
    free_entries(x);
    delete x;
}

void indexmap_clear(t_indexmap *x)
{
    std::lock_guard<std::mutex> hold(x->lock);
    free_entries(x);
    x->capacity = kGrowth;
}

long indexmap_append(t_indexmap *x, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (x->lookup.count(data))
        return -1;
    if ((long)x->items.size() >= x->capacity)
        x->capacity += kGrowth;
    auto *e = new Entry{(long)x->items.size(), data, 0};
    x->items.push_back(e);
    x->lookup[data] = e;
    return 0;
}

long indexmap_insert(t_indexmap *x, long index, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (x->lookup.count(data))
        return -1;
    if ((long)x->items.size() + 1 >= x->capacity)
        x->capacity += kGrowth;
    if (index < 0)
        index = 0;
    if (index > (long)x->items.size())
        index = (long)x->items.size();
    auto *e = new Entry{index, data, 0};
    x->items.insert(x->items.begin() + index, e);
    x->lookup[data] = e;
    renumber(x, (size_t)index);
    return 0;
}

long indexmap_delete(t_indexmap *x, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    auto it = x->lookup.find(data);
    if (it == x->lookup.end())
        return -1;
    Entry *e = it->second;
    x->lookup.erase(it);
    x->items.erase(x->items.begin() + e->index);
    renumber(x, (size_t)e->index);
    delete e;
    return 0;
}

long indexmap_delete_multi(t_indexmap *x, long count, void **data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    for (long i = 0; i < count; i++) {
        auto it = x->lookup.find(data[i]);
        if (it != x->lookup.end())
            it->second->deleted = 1;
    }
    size_t kept = 0;
    for (Entry *e : x->items) {
        if (e->deleted) {
            x->lookup.erase(e->data);
            delete e;
            continue;
        }
        e->index = (long)kept;
        x->items[kept++] = e;
    }
    x->items.resize(kept);
    return 0;
}

void *indexmap_datafromindex(t_indexmap *x, long index)
{
    std::lock_guard<std::mutex> hold(x->lock);
    return index >= 0 && index < (long)x->items.size() ? x->items[(size_t)index]->data : nullptr;
}

long indexmap_indexfromdata(t_indexmap *x, void *data, long *index)
{
    std::lock_guard<std::mutex> hold(x->lock);
    auto it = x->lookup.find(data);
    if (it == x->lookup.end())
        return -1;
    if (index)
        *index = it->second->index;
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
    std::vector<void *> values;
    values.reserve(x->items.size());
    for (Entry *e : x->items)
        values.push_back(e->data);
    indexmap_merge_sort(values, [cmp, context](void *a, void *b) { return cmp(context, a, b) != 0; });
    for (size_t i = 0; i < values.size(); i++) {
        Entry *e = x->lookup[values[i]];
        e->index = (long)i;
        x->items[i] = e;
    }
}

void indexmap_copy(t_indexmap *x, void **out, long count)
{
    std::lock_guard<std::mutex> hold(x->lock);
    for (long i = 0; i < count && i < (long)x->items.size(); i++)
        out[i] = x->items[(size_t)i]->data;
}

long indexmap_setorder(t_indexmap *x, void *const *values, long count)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (count != (long)x->items.size())
        return -1;
    std::vector<Entry *> order((size_t)count);
    for (long i = 0; i < count; i++) {
        auto it = x->lookup.find(values[i]);
        if (it == x->lookup.end() || it->second->deleted) {
            for (long j = 0; j < i; j++)
                order[(size_t)j]->deleted = 0;
            return -1;
        }
        order[(size_t)i] = it->second;
        it->second->deleted = 1; /* marks it taken */
    }
    for (long i = 0; i < count; i++) {
        order[(size_t)i]->deleted = 0;
        order[(size_t)i]->index = i;
    }
    x->items.swap(order);
    return 0;
}
