/* A* search over an unbounded integer grid, used to route patch cords
 * around boxes. The owner of a search may answer "movementcost" (search,
 * current node, x, y, direction) and "heuristiccost" (search, x, y) to
 * give its own step cost and heuristic; otherwise the generic rules apply.
 * A search gives up after the time limit it was made with. */
#ifndef VEK_PATCHER_CONTROLLER_ASTAR_H
#define VEK_PATCHER_CONTROLLER_ASTAR_H
#include "kernel/types.h"

typedef struct _astar _astar;

/* One cell reached: the node it was reached from, the index (0 to 7) of
 * the step that reached it, its cell and its costs. */
typedef struct _astarnode {
    struct _astarnode *parent;
    long direction;
    long x, y;
    long f, g, h;
} _astarnode;

VEK_BEGIN_C
VEK_API void astar_initclass(void);
VEK_API _astar *astar_new(void *owner, long time_limit_ms);
VEK_API void astar_free(_astar *x);
/* Only the four orthogonal steps when non-zero. */
VEK_API void astar_setorthogonal(_astar *x, long only);
/* 0 when the goal was reached; -1 when the open list ran empty or the time
 * limit passed. */
VEK_API long astar_process(_astar *x, long start_x, long start_y, long goal_x, long goal_y);
/* The path from the start to the goal as x, y pairs in a new array the
 * caller frees with sysmem_freeptr; count 0 (nothing allocated) when the
 * goal was not reached. */
VEK_API void astar_getpath(_astar *x, long *count, long **cells);
/* Generic rules: 14 a diagonal step, 10 per orthogonal unit; the heuristic
 * 10 times the Manhattan distance to the goal. */
VEK_API long astar_movementcost(_astar *x, _astarnode *node, long px, long py);
VEK_API long astar_heuristiccost(_astar *x, long px, long py);
VEK_API _astarnode *astarnode_new(void);
VEK_API long astarnode_cmpfun(_astarnode *a, _astarnode *b); /* 1 when a.f <= b.f */
/* The step of a direction index, y growing downward (odd indices orthogonal). */
VEK_API void astar_direction(long index, long *dx, long *dy);
VEK_END_C
#endif
