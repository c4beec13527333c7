/* An index of a patcher's cords by their ends, so that the duplicate check
 * of every new connection does not walk every cord of the patcher.
 *
 * Invariant: while the index is not stale, it holds exactly the cords of
 * p_lines under their current ends, with a count per key. Linking and
 * unlinking keep it so; every other change of the list or of a cord's ends
 * marks it stale, and the next lookup rebuilds it from p_lines. A key held
 * by more than one cord answers "not sure" and the caller scans the list,
 * so the answer is always the first such cord in list order.
 *
 * The cords at each box's ends are kept from the first time a box's cords
 * are asked for (a view painting the patcher's boxes), under the same
 * rule: a cord listed at a box that no longer has it as an end makes the
 * lookup unsure and the index stale. */
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

struct key {
    _jbox *box1, *box2;
    t_atom_long outletnum, inletnum;
    bool operator==(const key &o) const
    {
        return box1 == o.box1 && box2 == o.box2 && outletnum == o.outletnum && inletnum == o.inletnum;
    }
};

struct keyhash {
    size_t operator()(const key &k) const
    {
        uint64_t h = (uint64_t)(uintptr_t)k.box1 * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t)(uintptr_t)k.box2 + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= (uint64_t)k.outletnum * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= (uint64_t)k.inletnum + (h << 6) + (h >> 2);
        return (size_t)h;
    }
};

struct entry {
    _jpatchline *line;
    long count;
};

struct lineindex {
    std::unordered_map<key, entry, keyhash> map;
    std::unordered_map<_jbox *, std::vector<_jpatchline *>> ends;
    bool stale = true, withends = false;
};

key key_of(const _jpatchline *l) { return {l->l_box1, l->l_box2, jpatchline_outletnum(l), jpatchline_inletnum(l)}; }

lineindex *index_of(_jpatcher *x) { return (lineindex *)x->p_lineindex; }

/* The boxes at a cord's ends, once each. */
template <typename F> void each_end(const _jpatchline *l, F f)
{
    if (l->l_box1)
        f(l->l_box1);
    if (l->l_box2 && l->l_box2 != l->l_box1)
        f(l->l_box2);
}

void insert(lineindex *ix, _jpatchline *l)
{
    auto r = ix->map.emplace(key_of(l), entry{l, 1});
    if (!r.second)
        r.first->second.count++;
    if (ix->withends)
        each_end(l, [&](_jbox *b) { ix->ends[b].push_back(l); });
}

/* False when the cord is not listed at one of its ends. */
bool remove_ends(lineindex *ix, _jpatchline *l)
{
    bool found = true;
    each_end(l, [&](_jbox *b) {
        auto it = ix->ends.find(b);
        if (it == ix->ends.end()) {
            found = false;
            return;
        }
        std::vector<_jpatchline *> &cords = it->second;
        auto at = std::find(cords.begin(), cords.end(), l);
        if (at == cords.end()) {
            found = false;
            return;
        }
        cords.erase(at);
        if (cords.empty())
            ix->ends.erase(it);
    });
    return found;
}

void rebuild(_jpatcher *x, lineindex *ix)
{
    ix->map.clear();
    ix->ends.clear();
    for (long i = 0, n = x->p_lines ? (long)linklist_getsize(x->p_lines) : 0; i < n; i++)
        if (_jpatchline *l = (_jpatchline *)linklist_getindex(x->p_lines, i))
            insert(ix, l);
    ix->stale = false;
}

} // namespace

void jpatcher_lineindex_add(_jpatcher *x, _jpatchline *line)
{
    lineindex *ix = index_of(x);
    if (ix && !ix->stale)
        insert(ix, line);
}

void jpatcher_lineindex_remove(_jpatcher *x, _jpatchline *line)
{
    lineindex *ix = index_of(x);
    if (!ix || ix->stale)
        return;
    auto it = ix->map.find(key_of(line));
    if (it == ix->map.end() || (it->second.line != line && it->second.count < 2) ||
        (ix->withends && !remove_ends(ix, line))) {
        ix->stale = true; /* its ends changed unseen */
    } else if (--it->second.count == 0) {
        ix->map.erase(it);
    } else {
        ix->stale = true; /* which of the others is first is not known here */
    }
}

void jpatcher_lineindex_stale(_jpatcher *x)
{
    if (lineindex *ix = x ? index_of(x) : nullptr)
        ix->stale = true;
}

void jpatcher_lineindex_free(_jpatcher *x)
{
    delete index_of(x);
    x->p_lineindex = nullptr;
}

/* The index, current (with the cords at each box when `ends`); none while
 * the patcher frees its contents. */
static lineindex *current_index(_jpatcher *x, bool ends)
{
    if (x->p_freeingcontents || !x->p_lines)
        return nullptr;
    lineindex *ix = index_of(x);
    if (!ix)
        x->p_lineindex = ix = new lineindex;
    if (ends && !ix->withends)
        ix->withends = true, ix->stale = true;
    if (ix->stale)
        rebuild(x, ix);
    return ix;
}

_jpatchline *jpatcher_lineindex_find(_jpatcher *x, _jbox *box1, long outletnum, _jbox *box2, long inletnum, bool *sure)
{
    *sure = false;
    lineindex *ix = current_index(x, false);
    if (!ix)
        return nullptr;
    key k{box1, box2, outletnum, inletnum};
    auto it = ix->map.find(k);
    if (it == ix->map.end()) {
        *sure = true;
        return nullptr;
    }
    if (it->second.count > 1)
        return nullptr;
    if (!(key_of(it->second.line) == k)) { /* changed unseen: rebuild next time, scan now */
        ix->stale = true;
        return nullptr;
    }
    *sure = true;
    return it->second.line;
}

const std::vector<_jpatchline *> *jpatcher_lineindex_cordsat(_jpatcher *x, _jbox *box)
{
    static const std::vector<_jpatchline *> none;
    lineindex *ix = current_index(x, true);
    if (!ix)
        return nullptr;
    auto it = ix->ends.find(box);
    if (it == ix->ends.end())
        return &none;
    for (const _jpatchline *l : it->second)
        if (l->l_box1 != box && l->l_box2 != box) {
            ix->stale = true; /* changed unseen */
            return nullptr;
        }
    return &it->second;
}
