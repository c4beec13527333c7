/* The view's drawing context, reached by message so that the drawing layer
 * needs nothing of the view above it. */
#include "graphics/viewcontext.h"
#include "kernel/class.h"
#include "kernel/object.h"
#include "kernel/symbol.h"

VEK_BEGIN_C

t_jgraphics *patcherview_get_jgraphics(void *view)
{
    method m = view ? zgetfn((object *)view, VEK_SYM("getjgraphics")) : nullptr;
    return m ? (t_jgraphics *)((void *(*)(object *))m)((object *)view) : nullptr;
}

t_vek_err patcherview_set_jgraphics(void *view, t_jgraphics *g)
{
    method m = view ? zgetfn((object *)view, VEK_SYM("setjgraphics")) : nullptr;
    if (!m)
        return VEK_ERR_GENERIC;
    ((void *(*)(object *, t_jgraphics *))m)((object *)view, g);
    return VEK_ERR_NONE;
}

VEK_END_C
