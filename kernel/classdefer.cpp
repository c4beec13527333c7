/* Classes registered at first use: rows naming a class (or an alias) of a
 * name space and the function that registers it, consulted by the class
 * lookup before it answers "no such class".
 *
 * Invariant: a row waits until its function has run; a function runs once,
 * under one lock, for all the rows that name it, and every row naming it
 * stops waiting before it runs (so the classes it registers, and lookups it
 * makes itself, never run it again). A lookup that meets rows still pending
 * waits for the lock, so it never misses a class another thread is
 * registering. Walkers that list classes run every
 * waiting function first, in the order the rows were filed. */
#include "kernel/classdefer.h"
#include "kernel/vek.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t NO_ROW = UINT32_MAX;

struct deferred {
    std::recursive_mutex lock;
    std::vector<t_class_deferred> rows;
    std::vector<char> waiting;
    /* rows by name: a power-of-two table of the last row filed in each
     * bucket, each row leading on to the one filed before it there */
    std::vector<uint32_t> buckets;
    std::vector<uint32_t> before;
    std::atomic<long> pending{0};
    std::atomic<int> running{0}; /* functions under way */
};

deferred &table()
{
    static deferred t;
    return t;
}

uint32_t name_hash(const char *name)
{
    uint32_t h = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        h = (h ^ *p) * 16777619u;
    return h;
}

void link_row(deferred &t, size_t row)
{
    uint32_t &last = t.buckets[name_hash(t.rows[row].name) & (t.buckets.size() - 1)];
    t.before[row] = last;
    last = (uint32_t)row;
}

/* Marks every row of fn as done, runs it, and only then counts the rows as
 * no longer pending: a lookup on another thread that sees a count of zero
 * finds the classes registered. The caller holds the lock. */
void run(deferred &t, class_deferred_fn fn)
{
    long done = 0;
    for (size_t i = 0; i < t.rows.size(); i++)
        if (t.waiting[i] && t.rows[i].init == fn) {
            t.waiting[i] = 0;
            done++;
        }
    t.running.fetch_add(1);
    fn();
    t.running.fetch_sub(1);
    t.pending.fetch_sub(done, std::memory_order_release);
}

/* Room for more entries at once, growing geometrically still. */
template <typename T> void room(std::vector<T> &v, size_t more)
{
    if (v.capacity() - v.size() < more)
        v.reserve(std::max(v.size() + more, v.capacity() * 2));
}

/* The first waiting row filed of name in the name space, or -1. */
long find_waiting(deferred &t, symbol *ns, symbol *name)
{
    if (t.buckets.empty())
        return -1;
    long found = -1;
    /* newest first, so the last one met is the first filed */
    for (uint32_t r = t.buckets[name_hash(name->name) & (t.buckets.size() - 1)]; r != NO_ROW; r = t.before[r])
        if (t.waiting[r] && std::strcmp(t.rows[r].name, name->name) == 0 &&
            std::strcmp(t.rows[r].name_space, ns->name) == 0)
            found = (long)r;
    return found;
}

} // namespace

bool class_deferred_settle(symbol *ns, symbol *name)
{
    deferred &t = table();
    if (!ns || !name || t.pending.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::recursive_mutex> hold(t.lock);
    long row = find_waiting(t, ns, name);
    if (row >= 0)
        run(t, t.rows[row].init);
    return true;
}

void class_deferred_wait(void)
{
    deferred &t = table();
    if (t.running.load() == 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(t.lock);
}

VEK_BEGIN_C

void class_defer(const t_class_deferred *rows, long count)
{
    if (!rows || count <= 0)
        return;
    deferred &t = table();
    std::lock_guard<std::recursive_mutex> hold(t.lock);
    size_t filed = t.rows.size();
    room(t.rows, (size_t)count);
    room(t.waiting, (size_t)count);
    room(t.before, (size_t)count);
    for (long i = 0; i < count; i++) {
        if (!rows[i].name_space || !rows[i].name || !rows[i].init)
            continue;
        t.rows.push_back(rows[i]);
        t.waiting.push_back(1);
        t.before.push_back(NO_ROW);
        t.pending.fetch_add(1, std::memory_order_release);
    }
    /* at most one row for every two buckets; a larger table takes every row again */
    size_t size = t.buckets.size();
    if (size < t.rows.size() * 2) {
        size = size ? size : 256;
        while (size < t.rows.size() * 2)
            size *= 2;
        t.buckets.assign(size, NO_ROW);
        filed = 0;
    }
    for (size_t r = filed; r < t.rows.size(); r++)
        link_row(t, r);
}

void class_deferred_runall(void)
{
    deferred &t = table();
    if (t.pending.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::recursive_mutex> hold(t.lock);
    for (size_t i = 0; i < t.rows.size(); i++)
        if (t.waiting[i])
            run(t, t.rows[i].init);
}

long class_deferred_waiting(void)
{
    return table().pending.load(std::memory_order_acquire);
}

VEK_END_C
