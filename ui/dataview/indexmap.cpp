/* The index map. Invariant: items[i]->index == i for every entry, and the
 * lookup holds exactly the entries of items, one per value. Every public
 * operation takes the lock for its whole length.
 *
 * The lookup is an open-addressed table (linear probing, a power-of-two
 * size at most half full, deleted slots marked) so that filling a large
 * table stays linear and cache-friendly. */
#include "ui/dataview/indexmap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr long kGrowth = 100;

struct Entry {
    long index;
    void *data;
    long deleted;
};

/* From value to entry. */
class Lookup {
public:
    Lookup() { slots_.assign(64, nullptr); }
    size_t size() const { return count_; }
    Entry *find(void *data) const
    {
        for (size_t i = home(data);; i = (i + 1) & mask()) {
            Entry *e = slots_[i];
            if (!e)
                return nullptr;
            if (e != gone() && e->data == data)
                return e;
        }
    }
    /* e's value must not be in the table. */
    void insert(Entry *e)
    {
        if ((count_ + tombs_ + 1) * 2 > slots_.size())
            rehash();
        size_t i = home(e->data);
        while (slots_[i] && slots_[i] != gone())
            i = (i + 1) & mask();
        if (slots_[i] == gone())
            tombs_--;
        slots_[i] = e;
        count_++;
    }
    void erase(void *data)
    {
        for (size_t i = home(data);; i = (i + 1) & mask()) {
            Entry *e = slots_[i];
            if (!e)
                return;
            if (e != gone() && e->data == data) {
                slots_[i] = gone();
                count_--;
                tombs_++;
                return;
            }
        }
    }
    void clear()
    {
        slots_.assign(64, nullptr);
        count_ = tombs_ = 0;
    }

private:
    static Entry *gone()
    {
        static Entry marker{0, nullptr, 0};
        return &marker;
    }
    size_t mask() const { return slots_.size() - 1; }
    /* Row references are mostly addresses allocated one after another:
     * nearby values go to nearby slots (the low bits of an address are its
     * alignment), with the high bits folded in. */
    size_t home(void *data) const
    {
        const uint64_t p = (uint64_t)(uintptr_t)data;
        return (size_t)((p >> 4) ^ (p >> 24) ^ (p >> 44)) & mask();
    }
    /* Doubles while the live entries would fill more than a third (so the
     * table is at most half full until the next); drops the marks. */
    void rehash()
    {
        size_t size = slots_.size();
        while ((count_ + 1) * 3 > size)
            size *= 2;
        std::vector<Entry *> old;
        old.swap(slots_);
        slots_.assign(size, nullptr);
        tombs_ = 0;
        for (Entry *e : old)
            if (e && e != gone()) {
                size_t i = home(e->data);
                while (slots_[i])
                    i = (i + 1) & mask();
                slots_[i] = e;
            }
    }
    std::vector<Entry *> slots_;
    size_t count_ = 0, tombs_ = 0;
};

} // namespace

/* Entries in blocks, with the deleted ones kept for reuse. */
class Entries {
public:
    Entry *make(long index, void *data)
    {
        Entry *e;
        if (!spare_.empty()) {
            e = spare_.back();
            spare_.pop_back();
        } else {
            if (blocks_.empty() || used_ == kBlock) {
                blocks_.emplace_back(new Entry[kBlock]);
                used_ = 0;
            }
            e = &blocks_.back()[used_++];
        }
        *e = {index, data, 0};
        return e;
    }
    void drop(Entry *e) { spare_.push_back(e); }
    void clear()
    {
        blocks_.clear();
        spare_.clear();
        used_ = 0;
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::vector<Entry *> spare_;
    size_t used_ = 0;
};

struct _indexmap {
    Entries entries;
    Lookup lookup;
    std::vector<Entry *> items;
    long capacity = kGrowth;
    std::mutex lock;
};

namespace {

void free_entries(t_indexmap *x)
{
    x->entries.clear();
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
    if (x->lookup.find(data))
        return -1;
    if ((long)x->items.size() >= x->capacity)
        x->capacity += kGrowth;
    Entry *e = x->entries.make((long)x->items.size(), data);
    x->items.push_back(e);
    x->lookup.insert(e);
    return 0;
}

long indexmap_insert(t_indexmap *x, long index, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    if (x->lookup.find(data))
        return -1;
    if ((long)x->items.size() + 1 >= x->capacity)
        x->capacity += kGrowth;
    if (index < 0)
        index = 0;
    if (index > (long)x->items.size())
        index = (long)x->items.size();
    Entry *e = x->entries.make(index, data);
    x->items.insert(x->items.begin() + index, e);
    x->lookup.insert(e);
    renumber(x, (size_t)index);
    return 0;
}

long indexmap_delete(t_indexmap *x, void *data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    Entry *e = x->lookup.find(data);
    if (!e)
        return -1;
    x->lookup.erase(data);
    x->items.erase(x->items.begin() + e->index);
    renumber(x, (size_t)e->index);
    x->entries.drop(e);
    return 0;
}

long indexmap_delete_multi(t_indexmap *x, long count, void **data)
{
    std::lock_guard<std::mutex> hold(x->lock);
    for (long i = 0; i < count; i++) {
        if (Entry *e = x->lookup.find(data[i]))
            e->deleted = 1;
    }
    size_t kept = 0;
    for (Entry *e : x->items) {
        if (e->deleted) {
            x->lookup.erase(e->data);
            x->entries.drop(e);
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
    Entry *e = x->lookup.find(data);
    if (!e)
        return -1;
    if (index)
        *index = e->index;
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
        Entry *e = x->lookup.find(values[i]);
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
        Entry *e = x->lookup.find(values[i]);
        if (!e || e->deleted) {
            for (long j = 0; j < i; j++)
                order[(size_t)j]->deleted = 0;
            return -1;
        }
        order[(size_t)i] = e;
        e->deleted = 1; /* marks it taken */
    }
    for (long i = 0; i < count; i++) {
        order[(size_t)i]->deleted = 0;
        order[(size_t)i]->index = i;
    }
    x->items.swap(order);
    return 0;
}
