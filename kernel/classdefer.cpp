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
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

struct deferred {
    std::recursive_mutex lock;
    std::vector<t_class_deferred> rows;
    std::vector<char> waiting;
    std::vector<size_t> byname; /* row indices, sorted by name */
    std::atomic<long> pending{0};
    std::atomic<int> running{0}; /* functions under way */
};

deferred &table()
{
    static deferred t;
    return t;
}

/* By name, rows of one name in the order they were filed. */
bool name_before(const deferred &t, size_t a, size_t b)
{
    int c = std::strcmp(t.rows[a].name, t.rows[b].name);
    return c < 0 || (c == 0 && a < b);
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

/* The waiting row of name in the name space, or -1. */
long find_waiting(deferred &t, symbol *ns, symbol *name)
{
    std::string_view key(name->name);
    auto at = std::lower_bound(t.byname.begin(), t.byname.end(), key,
                               [&t](size_t i, std::string_view k) { return std::string_view(t.rows[i].name) < k; });
    for (; at != t.byname.end() && key == t.rows[*at].name; ++at)
        if (t.waiting[*at] && std::strcmp(t.rows[*at].name_space, ns->name) == 0)
            return (long)*at;
    return -1;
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
    size_t sorted = t.byname.size();
    room(t.byname, (size_t)count);
    room(t.rows, (size_t)count);
    room(t.waiting, (size_t)count);
    for (long i = 0; i < count; i++) {
        if (!rows[i].name_space || !rows[i].name || !rows[i].init)
            continue;
        t.byname.push_back(t.rows.size());
        t.rows.push_back(rows[i]);
        t.waiting.push_back(1);
        t.pending.fetch_add(1, std::memory_order_release);
    }
    /* the new rows sorted, then merged into the rows sorted before */
    auto before = [&t](size_t a, size_t b) { return name_before(t, a, b); };
    std::sort(t.byname.begin() + (long)sorted, t.byname.end(), before);
    std::inplace_merge(t.byname.begin(), t.byname.begin() + (long)sorted, t.byname.end(), before);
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
