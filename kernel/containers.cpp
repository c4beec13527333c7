/* Small containers.
 *
 * quickmap: two maps kept side by side, key1 -> key2 hashed and key2 -> key1
 * ordered as unsigned integers, so an approximate key2 is the lower bound.
 * lockfreequeue: a power-of-two ring for one producer and one consumer, each
 * slot a power of two wide but only the item's own size copied. head
 * and tail only grow; tail - head is the fill level. Only the producer writes
 * tail and only the consumer writes head; each publishes with release after
 * copying its slot and reads the other's index with acquire, so a slot is
 * never read before it is written nor overwritten before it is read.
 * fifo: a vector of symbols, newest first, never longer than its capacity. */
#include "kernel/containers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "kernel/internal.h"

struct _quickmap {
    std::mutex mutex;
    long readonly = 0;
    std::unordered_map<void *, void *> bykey1;
    std::map<t_ptr_uint, void *> bykey2;
};

namespace {

class qmguard {
public:
    explicit qmguard(_quickmap *x) : x_(x->readonly ? nullptr : x)
    {
        if (x_) x_->mutex.lock();
    }
    ~qmguard()
    {
        if (x_) x_->mutex.unlock();
    }
    qmguard(const qmguard &) = delete;
    qmguard &operator=(const qmguard &) = delete;

private:
    _quickmap *x_;
};

/* Answers a lookup: fills the out values, or nulls them. */
t_vek_err qm_answer(bool found, void **a, void *va, void **b, void *vb)
{
    if (a) *a = found ? va : nullptr;
    if (b) *b = found ? vb : nullptr;
    return found ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

}  // namespace

VEK_BEGIN_C

_quickmap *quickmap_new(void)
{
    return new (std::nothrow) _quickmap();
}

void quickmap_free(_quickmap *x)
{
    delete x;
}

void quickmap_add(_quickmap *x, void *key1, void *key2)
{
    if (!x) return;
    qmguard g(x);
    try {
        x->bykey1[key1] = key2;
        x->bykey2[(t_ptr_uint)key2] = key1;
    } catch (const std::bad_alloc &) {
        /* out of memory: the pair is not added */
    }
}

void quickmap_readonly(_quickmap *x, long readonly)
{
    if (x) x->readonly = readonly;
}

t_vek_err quickmap_lookup_key1(_quickmap *x, void *key1, void **key2)
{
    if (!x) return qm_answer(false, key2, nullptr, nullptr, nullptr);
    qmguard g(x);
    auto it = x->bykey1.find(key1);
    bool found = it != x->bykey1.end();
    return qm_answer(found, key2, found ? it->second : nullptr, nullptr, nullptr);
}

t_vek_err quickmap_lookup_key2(_quickmap *x, void *key2, void **key1)
{
    if (!x) return qm_answer(false, key1, nullptr, nullptr, nullptr);
    qmguard g(x);
    auto it = x->bykey2.find((t_ptr_uint)key2);
    bool found = it != x->bykey2.end();
    return qm_answer(found, key1, found ? it->second : nullptr, nullptr, nullptr);
}

t_vek_err quickmap_lookup_key2_approximate(_quickmap *x, void *key2, void **key1, void **foundkey2)
{
    if (!x) return qm_answer(false, key1, nullptr, foundkey2, nullptr);
    qmguard g(x);
    auto it = x->bykey2.lower_bound((t_ptr_uint)key2);
    bool found = it != x->bykey2.end();
    return qm_answer(found, key1, found ? it->second : nullptr, foundkey2, found ? (void *)it->first : nullptr);
}

VEK_END_C

struct _lockfreequeue {
    alignas(64) std::atomic<size_t> head{0};  /* next to pop; written by the consumer */
    alignas(64) std::atomic<size_t> tail{0};  /* next to push; written by the producer */
    alignas(64) size_t mask = 0;
    size_t itemsize = 0;  /* bytes copied in and out: what the caller asked for */
    size_t stride = 0;    /* the power of two at or above itemsize */
    unsigned char *items = nullptr;
};

namespace {

/* The power of two at or above n, or 0 above limit. */
size_t pow2_at_least(long n, size_t limit)
{
    size_t p = 1;
    while (p < (size_t)n && p <= limit / 2) p *= 2;
    return p >= (size_t)n ? p : 0;
}

}  // namespace

VEK_BEGIN_C

_lockfreequeue *lockfreequeue_new(long capacity, long itemsize)
{
    size_t cap = pow2_at_least(capacity < 2 ? 32 : capacity, (size_t)1 << 32);
    size_t size = pow2_at_least(itemsize <= 0 ? 8 : itemsize, (size_t)1 << 24);
    if (!cap || !size || cap > ((size_t)1 << 40) / size) return nullptr;
    _lockfreequeue *q = new (std::nothrow) _lockfreequeue();
    if (!q) return nullptr;
    q->items = new (std::nothrow) unsigned char[cap * size];
    if (!q->items) {
        delete q;
        return nullptr;
    }
    q->mask = cap - 1;
    q->itemsize = itemsize <= 0 ? 8 : (size_t)itemsize;
    q->stride = size;
    return q;
}

long lockfreequeue_push(_lockfreequeue *q, const void *item)
{
    if (!q || !item) return -1;
    size_t tail = q->tail.load(std::memory_order_relaxed);
    if (tail - q->head.load(std::memory_order_acquire) > q->mask) return 1;
    std::memcpy(q->items + (tail & q->mask) * q->stride, item, q->itemsize);
    q->tail.store(tail + 1, std::memory_order_release);
    return 0;
}

long lockfreequeue_pop(_lockfreequeue *q, void *item)
{
    if (!q || !item) return -1;
    size_t head = q->head.load(std::memory_order_relaxed);
    if (head == q->tail.load(std::memory_order_acquire)) return 1;
    std::memcpy(item, q->items + (head & q->mask) * q->stride, q->itemsize);
    q->head.store(head + 1, std::memory_order_release);
    return 0;
}

long lockfreequeue_count(_lockfreequeue *q)
{
    if (!q) return 0;
    size_t head = q->head.load(std::memory_order_acquire);
    return (long)(q->tail.load(std::memory_order_acquire) - head);
}

void lockfreequeue_free(_lockfreequeue *q)
{
    if (!q) return;
    delete[] q->items;
    delete q;
}

VEK_END_C

struct _fifo {
    size_t capacity = 0;
    std::vector<symbol *> items;  /* newest first */
};

namespace {

void fifo_push_front(_fifo *x, symbol *s)
{
    if (!x->capacity) return;
    if (x->items.size() >= x->capacity) x->items.resize(x->capacity - 1);
    x->items.insert(x->items.begin(), s);
}

}  // namespace

VEK_BEGIN_C

_fifo *fifo_new(long capacity)
{
    _fifo *x = new (std::nothrow) _fifo();
    if (x) x->capacity = capacity > 0 ? (size_t)capacity : 0;
    return x;
}

void fifo_free(_fifo *x)
{
    delete x;
}

void fifo_add_unique(_fifo *x, symbol *s)
{
    if (!x || !s) return;
    auto it = std::find(x->items.begin(), x->items.end(), s);
    if (it == x->items.end())
        fifo_push_front(x, s);
    else
        std::rotate(x->items.begin(), it, it + 1);
}

void fifo_insert(_fifo *x, symbol *s)
{
    if (x && s) fifo_push_front(x, s);
}

long fifo_contains(_fifo *x, symbol *s)
{
    return x && s && std::find(x->items.begin(), x->items.end(), s) != x->items.end();
}

long fifo_getitemcount(_fifo *x)
{
    return x ? (long)x->items.size() : 0;
}

symbol *fifo_getitem(_fifo *x, long index)
{
    if (!x || index < 0 || (size_t)index >= x->items.size()) return nullptr;
    return x->items[(size_t)index];
}

void fifo_clear(_fifo *x)
{
    if (x) x->items.clear();
}

void fifo_symbols_fromatoms(_fifo *x, long ac, const atom *av, long options)
{
    if (!x) return;
    x->items.clear();
    if (!av) return;
    /* the last atom goes in first, so the first ends up newest */
    for (long i = ac - 1; i >= 0; i--) {
        if (av[i].a_type != ATOM_SYM) continue;
        if (options & 2)
            fifo_add_unique(x, av[i].a_w.w_sym);
        else
            fifo_insert(x, av[i].a_w.w_sym);
    }
}

t_vek_err fifo_symbols_toatoms_newestfirst(_fifo *x, long *ac, atom **av)
{
    if (!x || !ac || !av) return VEK_ERR_INVALID_PTR;
    *ac = 0;
    *av = nullptr;
    if (x->items.empty()) return VEK_ERR_NONE;
    atom *out = (atom *)sysmem_newptr((long)(x->items.size() * sizeof(atom)));
    if (!out) return VEK_ERR_OUT_OF_MEMORY;
    for (size_t i = 0; i < x->items.size(); i++) {
        out[i].a_type = ATOM_SYM;
        out[i].a_w.w_sym = x->items[i];
    }
    *ac = (long)x->items.size();
    *av = out;
    return VEK_ERR_NONE;
}

VEK_END_C
