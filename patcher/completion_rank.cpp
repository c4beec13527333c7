/* Ranking of completion candidates. The lists keep the query's order except
 * the recently used ones, which go most recent first; exactly one name, the
 * one offered for filling in, is taken out and put in front. */
#include "patcher/completion.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

typedef std::pair<symbol *, symbol *> entry; /* name, kind */
typedef std::vector<entry> group;

t_atom_long recency(_hashtab *h, symbol *name)
{
    t_atom_long n = -1;
    return h && hashtab_lookuplong(h, name, &n) == VEK_ERR_NONE ? n : -1;
}

/* Moves the names the history holds out of a group into the recent list. */
void take_recent(group &from, group &recent, _hashtab *h)
{
    if (!h)
        return;
    group kept;
    for (const entry &e : from)
        (recency(h, e.first) >= 0 ? recent : kept).push_back(e);
    from.swap(kept);
}

void by_recency(group &g, _hashtab *h)
{
    std::stable_sort(g.begin(), g.end(),
                     [h](const entry &a, const entry &b) { return recency(h, a.first) > recency(h, b.first); });
}

/* Takes out the first entry of g (the first winner when asked). */
bool take_first(group &g, entry &out, const std::unordered_set<symbol *> *winners = nullptr, bool winner = false)
{
    for (auto it = g.begin(); it != g.end(); ++it)
        if (!winner || (winners && winners->count(it->first))) {
            out = *it;
            g.erase(it);
            return true;
        }
    return false;
}

} // namespace

void completion_rank(long count, symbol **names, symbol **kinds, const char *word, _hashtab *history,
                     const std::unordered_set<symbol *> *winners)
{
    if (count <= 1 || !names || !word)
        return;
    size_t n = std::strlen(word);
    group S, I, O, R1, R2;
    entry first = {nullptr, nullptr};
    bool exact = false;
    for (long i = 0; i < count; i++) {
        entry e = {names[i], kinds ? kinds[i] : nullptr};
        const char *name = names[i]->name;
        if (!exact && !std::strcmp(name, word))
            first = e, exact = true;
        else if (!std::strncmp(name, word, n))
            S.push_back(e);
        else if (!strncasecmp(name, word, n))
            I.push_back(e);
        else
            O.push_back(e);
    }
    take_recent(S, R1, history);
    take_recent(I, R1, history);
    take_recent(O, R2, history);
    by_recency(R1, history);
    by_recency(R2, history);
    if (!exact && !take_first(R1, first) && !take_first(S, first, winners, true) && !take_first(S, first) &&
        !take_first(I, first) && !take_first(R2, first) && !take_first(O, first, winners, true))
        take_first(O, first);
    long k = 0;
    auto put = [&](const entry &e) {
        names[k] = e.first;
        if (kinds)
            kinds[k] = e.second;
        k++;
    };
    put(first);
    for (group *g : {&R1, &R2, &S, &I, &O})
        for (const entry &e : *g)
            put(e);
}
