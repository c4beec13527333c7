/* A* over the integer grid.
 *
 * The open list is ordered by f, and among equal f the node inserted last
 * comes first (a sequence number that only grows breaks the tie), so ties
 * are expanded newest first, as a linear sorted insertion before the
 * first node of greater or equal f would. The list is a binary heap: a
 * node that gets a better cost is pushed again under a new sequence
 * number, and an entry whose number is no longer its node's is stale and
 * skipped, which expands the nodes in the same order as moving the node
 * within a sorted list. Every cell reached has one record in the table,
 * open or closed, freed with the search. Cell keys pack x into 16 bits,
 * so coordinates stay within +-32767. */
#include "patcher/controller/astar.h"
#include "kernel/vek.h"

#include <deque>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

const long kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

vekclass *s_astar;

enum { CELL_OPEN = 1, CELL_CLOSED = 2 };

/* A reached cell: the node the owner sees first, so a node pointer is the
 * record's. */
struct cell {
    _astarnode node;
    unsigned char state;
    t_atom_ulong seq;
};

struct open_entry {
    long f;
    t_atom_ulong seq;
    cell *c;
    /* the heap's top is the least f, and of equal f the newest */
    bool operator<(const open_entry &o) const { return f != o.f ? f > o.f : seq < o.seq; }
};

typedef long (*movement_fn)(void *owner, _astar *s, _astarnode *node, long x, long y, long direction);
typedef long (*heuristic_fn)(void *owner, _astar *s, long x, long y);

} // namespace

struct _astar {
    object ob;
    void *owner;
    std::priority_queue<open_entry> *open;
    std::unordered_map<long, cell *> *table;
    std::deque<cell> *cells;
    long start_x, start_y, goal_x, goal_y;
    long orthogonal;
    long time_limit;
    t_atom_ulong seq;
    cell *goal;
};

namespace {

long key_of(long x, long y) { return (long)(((unsigned long)y << 16) | ((unsigned long)x & 0xFFFF)); }

void astar_destroy(_astar *x)
{
    delete x->open;
    delete x->table;
    delete x->cells;
    x->open = nullptr;
    x->table = nullptr;
    x->cells = nullptr;
}

void push_open(_astar *x, cell *c)
{
    c->state = CELL_OPEN;
    c->seq = ++x->seq;
    x->open->push({c->node.f, c->seq, c});
}

cell *new_cell(_astar *x, long px, long py)
{
    x->cells->emplace_back();
    cell *c = &x->cells->back();
    c->node = {};
    c->node.x = px, c->node.y = py;
    (*x->table)[key_of(px, py)] = c;
    return c;
}

/* The next open node, skipping stale entries; null when none is left. */
cell *pop_open(_astar *x)
{
    while (!x->open->empty()) {
        open_entry e = x->open->top();
        x->open->pop();
        if (e.c->state == CELL_OPEN && e.seq == e.c->seq)
            return e.c;
    }
    return nullptr;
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
void relax(_astar *x, costs &c, cell *k, long dir)
{
    long nx = k->node.x + kSteps[dir][0], ny = k->node.y + kSteps[dir][1];
    auto found = x->table->find(key_of(nx, ny));
    cell *n = found == x->table->end() ? nullptr : found->second;
    if (n && n->state == CELL_CLOSED)
        return;
    bool goal = nx == x->goal_x && ny == x->goal_y;
    long g = goal ? k->node.g : k->node.g + c.step(x, &k->node, nx, ny, dir);
    if (n && g >= n->node.g)
        return;
    if (!n)
        n = new_cell(x, nx, ny);
    n->node.g = g;
    n->node.h = c.guess(x, nx, ny);
    n->node.f = g + n->node.h;
    n->node.parent = &k->node;
    n->node.direction = dir;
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
    x->open = new std::priority_queue<open_entry>;
    x->table = new std::unordered_map<long, cell *>;
    x->table->reserve(997);
    x->cells = new std::deque<cell>;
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
    auto found = x->table->find(key_of(start_x, start_y));
    if (found == x->table->end())
        push_open(x, new_cell(x, start_x, start_y));
    else if (found->second->state != CELL_CLOSED)
        push_open(x, found->second);
    long first = x->orthogonal ? 1 : 0, stride = x->orthogonal ? 2 : 1;
    while (cell *k = pop_open(x)) {
        if (systimer_gettime_ms() > started + (double)x->time_limit) {
            k->state = 0; /* not expanded: neither open nor closed */
            return -1;
        }
        k->state = CELL_CLOSED;
        if (k->node.x == goal_x && k->node.y == goal_y) {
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
    for (_astarnode *p = &x->goal->node; p; p = p->parent)
        n++;
    long *out = (long *)sysmem_newptr((long)sizeof(long) * 2 * n);
    long i = n;
    for (_astarnode *p = &x->goal->node; p; p = p->parent) {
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
