/* The cord class's "movesegment": one segment between two corners moves,
 * along its own direction only when it runs straight (a vertical run moves
 * sideways, a horizontal one up and down) unless the move is free. The
 * corners are set through "setmidpoint", so the cord reports the change,
 * with the straightening threshold off, so they move by exactly that much. */
#include "ui/patchlines/patchlines_internal.h"
#include "kernel/vek.h"

#include <vector>

namespace {

void set_corner(_jpatchline *x, long index, _pt p)
{
    atom av[3];
    atom_setlong(av, index);
    atom_setfloat(av + 1, p.x);
    atom_setfloat(av + 2, p.y);
    object_method_typed(x, VEK_SYM("setmidpoint"), 3, av, nullptr);
}

} // namespace

t_vek_err jpatchline_movesegment_message(_jpatchline *x, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 3 || !argv)
        return VEK_ERR_GENERIC;
    std::vector<_pt> c = cord_corners(x);
    const long index = (long)atom_getlong(argv);
    if (index < 1 || index >= (long)c.size())
        return VEK_ERR_GENERIC;
    double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    if (argc < 4 || !atom_getlong(argv + 3)) {
        const _pt a = c[(size_t)index - 1], b = c[(size_t)index];
        if (a.x == b.x)
            dy = 0;
        else if (a.y == b.y)
            dx = 0;
    }
    /* exactly by (dx, dy): no snapping to a straight run on the way */
    const double thresh = jpatchline_get_straightthresh(x);
    jpatchline_set_straightthresh(x, 0);
    for (long i : {index - 1, index})
        set_corner(x, i, {c[(size_t)i].x + dx, c[(size_t)i].y + dy});
    jpatchline_set_straightthresh(x, thresh);
    if (result)
        atom_setlong(result, 0);
    return VEK_ERR_NONE;
}
