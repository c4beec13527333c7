/* A* over the integer grid.
 *
 * The open list is ordered by f, and among equal f the node inserted last
 * comes first (a sequence number that only grows breaks the tie), so ties
 * are expanded newest first, as a linear sorted insertion before the
 * first node of greater or equal f would. Every node belongs to exactly
 * one of the open set and the closed table, which free it. Cell keys pack
 * x into 16 bits, so coordinates stay within +-32767. */
#include "patcher/controller/astar.h"
#include "kernel/vek.h"

#include <set>
#include <unordered_map>

namespace {

const long kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

vekclass *s_astar;

struct open_entry {
    long f;
    t_atom_ulong seq;
    _astarnode *node;
    bool operator<(const open_entry &o) const { return f != o.f ? f < o.f : seq > o.seq; }
};

typedef long (*movement_fn)(void *owner, _astar *s, _astarnode *node, long x, long y, long direction);
typedef long (*heuristic_fn)(void *owner, _astar *s, long x, long y);

} // namespace

struct _astar {
    object ob;
    void *owner;
    std::set<open_entry> *open;
    std::unordered_map<long, std::set<open_entry>::iterator> *opentable;
    std::unordered_map<long, _astarnode *> *closed;
    long start_x, start_y, goal_x, goal_y;
    long orthogonal;
    long time_limit;
    t_atom_ulong seq;
    _astarnode *goal;
};

namespace {

long key_of(long x, long y) { return (long)(((unsigned long)y << 16) | ((unsigned long)x & 0xFFFF)); }

void clear_all(_astar *x)
{
    if (x->open)
        for (const open_entry &e : *x->open)
            sysmem_freeptr(e.node);
    if (x->closed)
        for (auto &c : *x->closed)
            sysmem_freeptr(c.second);
    delete x->open;
    delete x->opentable;
    delete x->closed;
    x->open = nullptr;
    x->opentable = nullptr;
    x->closed = nullptr;
}

void astar_destroy(_astar *x) { clear_all(x); }

void push_open(_astar *x, _astarnode *n)
{
    auto it = x->open->insert({n->f, ++x->seq, n}).first;
    (*x->opentable)[key_of(n->x, n->y)] = it;
}

_astarnode *pop_open(_astar *x)
{
    auto it = x->open->begin();
    _astarnode *n = it->node;
    x->opentable->erase(key_of(n->x, n->y));
    x->open->erase(it);
    return n;
}

struct costs {
    movement_fn movement;
    heuristic_fn heuristic;
    long step(_astar *s, _astarnode *k, long px, long py, long dir)
    {
        return movement ? movement(s->owner, s, k, px, py, dir) : astar_movementcost(s, k, px, py);
    }
    long guess(_astar *s, long px, long py) { return heuristic ? heuristic(s->owner, s, px, py) : astar_heuristiccost(s, px, py); }
};

/* Opens or improves the neighbour of k in one direction. */
void relax(_astar *x, costs &c, _astarnode *k, long dir)
{
    long nx = k->x + kSteps[dir][0], ny = k->y + kSteps[dir][1], key = key_of(nx, ny);
    if (x->closed->count(key))
        return;
    bool goal = nx == x->goal_x && ny == x->goal_y;
    long g = goal ? k->g : k->g + c.step(x, k, nx, ny, dir);
    _astarnode *n = nullptr;
    auto open = x->opentable->find(key);
    if (open != x->opentable->end()) {
        if (g >= open->second->node->g)
            return;
        n = open->second->node;
        x->open->erase(open->second);
        x->opentable->erase(open);
    } else {
        n = astarnode_new();
    }
    n->g = g;
    n->h = c.guess(x, nx, ny);
    n->f = n->g + n->h;
    n->parent = k;
    n->direction = dir;
    n->x = nx;
    n->y = ny;
    push_open(x, n);
}

} // namespace

VEK_BEGIN_C

void astar_initclass(void)
{
    if (s_astar)
        return;
    s_astar = class_new("astar", nullptr, (method)astar_destroy, sizeof(_astar), nullptr, ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), s_astar);
}

_astar *astar_new(void *owner, long time_limit_ms)
{
    astar_initclass();
    _astar *x = (_astar *)object_alloc(s_astar);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->time_limit = time_limit_ms;
    x->open = new std::set<open_entry>;
    x->opentable = new std::unordered_map<long, std::set<open_entry>::iterator>;
    x->closed = new std::unordered_map<long, _astarnode *>;
    return x;
}

void astar_free(_astar *x)
{
    if (x)
        object_free(x);
}

void astar_setorthogonal(_astar *x, long only)
{
    if (x)
        x->orthogonal = only;
}

long astar_process(_astar *x, long start_x, long start_y, long goal_x, long goal_y)
{
    if (!x)
        return -1;
    double started = systimer_gettime_ms();
    costs c = {x->owner ? (movement_fn)zgetfn(x->owner, VEK_SYM("movementcost")) : nullptr,
               x->owner ? (heuristic_fn)zgetfn(x->owner, VEK_SYM("heuristiccost")) : nullptr};
    x->start_x = start_x, x->start_y = start_y, x->goal_x = goal_x, x->goal_y = goal_y;
    x->goal = nullptr;
    if (!x->closed->count(key_of(start_x, start_y))) {
        _astarnode *start = astarnode_new();
        start->x = start_x;
        start->y = start_y;
        push_open(x, start);
    }
    long first = x->orthogonal ? 1 : 0, stride = x->orthogonal ? 2 : 1;
    while (!x->open->empty()) {
        _astarnode *k = pop_open(x);
        if (systimer_gettime_ms() > started + (double)x->time_limit) {
            sysmem_freeptr(k);
            return -1;
        }
        (*x->closed)[key_of(k->x, k->y)] = k;
        if (k->x == goal_x && k->y == goal_y) {
            x->goal = k;
            return 0;
        }
        for (long d = first; d < 8; d += stride)
            relax(x, c, k, d);
    }
    return -1;
}

void astar_getpath(_astar *x, long *count, long **cells)
{
    if (count)
        *count = 0;
    if (cells)
        *cells = nullptr;
    if (!x || !count || !cells || !x->goal)
        return;
    long n = 0;
    for (_astarnode *p = x->goal; p; p = p->parent)
        n++;
    long *out = (long *)sysmem_newptr((long)sizeof(long) * 2 * n);
    long i = n;
    for (_astarnode *p = x->goal; p; p = p->parent) {
        --i;
        out[2 * i] = p->x;
        out[2 * i + 1] = p->y;
    }
    *count = n;
    *cells = out;
}

long astar_movementcost(_astar *, _astarnode *node, long px, long py)
{
    long dx = node->x > px ? node->x - px : px - node->x;
    long dy = node->y > py ? node->y - py : py - node->y;
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

long astar_heuristiccost(_astar *x, long px, long py)
{
    long dx = px > x->goal_x ? px - x->goal_x : x->goal_x - px;
    long dy = py > x->goal_y ? py - x->goal_y : x->goal_y - py;
    return 10 * (dx + dy);
}

_astarnode *astarnode_new(void) { return (_astarnode *)sysmem_newptrclear((long)sizeof(_astarnode)); }

long astarnode_cmpfun(_astarnode *a, _astarnode *b) { return a->f <= b->f ? 1 : 0; }

void astar_direction(long index, long *dx, long *dy)
{
    long i = index & 7;
    if (dx)
        *dx = kSteps[i][0];
    if (dy)
        *dy = kSteps[i][1];
}

VEK_END_C
