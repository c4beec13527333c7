/* The order of the close and free bangs, the per-box step of the load-bang
 * phases, and the tests for a load under way.
 *
 * A patcher's freebang reaches every object of its tree once: the patcher
 * that starts freeing walks its subpatchers children first, then its own
 * objects, and marks itself; a subpatcher freed later, while an ancestor
 * is marked or freed, sends nothing, because the ancestor's walk has
 * reached its objects already. The walk runs when the patcher hears its
 * own "willfree", so the free bangs come before any listener hears "free"
 * (a closebang of a top-level patcher bangs on that). Every walk takes a
 * copy of the objects it calls from the box list, so an object that adds
 * or moves boxes from its method does not disturb the walk. */
#include "patcher/patcher_private.h"

#include <vector>

namespace {


/* The objects of the boxes directly in the patcher that answer sel, in
 * box-list order: counted first, so a large patcher's list is sized once. */
std::vector<void *> objects_of(_jpatcher *x, symbol *sel)
{
    std::vector<void *> out;
    long n = x->p_boxes ? (long)linklist_getsize(x->p_boxes) : 0;
    auto answering = [&](long i) -> void * {
        _jbox *b = (_jbox *)linklist_getindex(x->p_boxes, i);
        void *o = b ? jbox_getobject(b) : nullptr;
        return object_valid(o) && zgetfn(o, sel) ? o : nullptr;
    };
    size_t count = 0;
    for (long i = 0; i < n; i++)
        count += answering(i) ? 1 : 0;
    out.reserve(count);
    for (long i = 0; i < n; i++)
        if (void *o = answering(i))
            out.push_back(o);
    return out;
}

/* Calls fn(nullptr, object) for each object directly in the patcher that
 * answers sel, as the box list stood before the first call. */
void each_object(_jpatcher *x, symbol *sel, long (*fn)(void *, void *))
{
    for (void *o : objects_of(x, sel))
        fn(nullptr, o);
}

bool class_is_one_of(void *o, std::initializer_list<symbol *> names)
{
    symbol *c = object_valid(o) ? object_classname(o) : nullptr;
    for (symbol *n : names)
        if (c == n)
            return true;
    return false;
}

long freebang_visit(_jpatcher *x, void *)
{
    jpatcher_freebang_traversefn(x);
    return 0;
}

bool loading_context_for(void *o)
{
    for (eventcontext *ec = eventcontext_get(); ec; ec = ec->older)
        if (ec->kind == EVENTCONTEXT_LOADING && (!o || ec->obj == (object *)o))
            return true;
    return false;
}

} // namespace

VEK_BEGIN_C

long jpatcher_loadbangfun(_jbox *b, long phase)
{
    void *o = b ? jbox_getobject(b) : nullptr;
    if (!object_valid(o))
        return 0;
    long index = 0;
    if (object_subpatcher(o, &index, nullptr))
        return 0; /* the subpatcher gets its own pass */
    bool preset = class_is_one_of(o, {VEK_SYM("preset")});
    bool late = class_is_one_of(o, {VEK_SYM("loadbang"), VEK_SYM("loadmess"), VEK_SYM("patcherargs")});
    if (phase != (preset ? 0 : late ? 2 : 1))
        return 0;
    jpatcher_callboxorobject(b, VEK_SYM("loadbang"));
    return 0;
}

void jpatcher_loadbang_parameter_prepare(_jpatcher *x)
{
    if (patcher_is(x))
        object_notify(x, VEK_SYM("loadbang_parameter"), nullptr);
}

void *jpatcher_closebang(_jpatcher *x)
{
    if (patcher_is(x))
        each_object(x, VEK_SYM("closebang"), jpatcher_closebangfun);
    return nullptr;
}

long jpatcher_closebangfun(void *, void *o)
{
    /* a subpatcher hears its own window's close, not its parent's */
    if (method m = object_valid(o) && !patcher_is(o) ? zgetfn(o, VEK_SYM("closebang")) : nullptr)
        ((void *(*)(void *, symbol *))m)(o, VEK_SYM("closebang"));
    return 0;
}

long jpatcher_freebang_iterfn(void *, void *o)
{
    if (method m = object_valid(o) ? zgetfn(o, VEK_SYM("freebang")) : nullptr)
        ((void *(*)(void *))m)(o);
    return 0;
}

long jpatcher_freebang_traversefn(_jpatcher *x)
{
    if (patcher_is(x))
        each_object(x, VEK_SYM("freebang"), jpatcher_freebang_iterfn);
    return 0;
}

void jpatcher_freebang(_jpatcher *x)
{
    if (!patcher_is(x) || x->p_freebangsent)
        return;
    x->p_freebangsent = 1;
    int depth = 0;
    for (_jpatcher *p = jpatcher_get_parentpatcher(x); p && p != x && depth < 4096;
         p = jpatcher_get_parentpatcher(p), depth++)
        if (p->p_freed || p->p_freebangsent)
            return;
    long stopped = 0;
    jpatcher_traverse_flags(x, freebang_visit, nullptr, &stopped, 2);
}

long jpatcher_in_toplevel_load(_jpatcher *x)
{
    _jpatcher *top = patcher_is(x) ? jpatcher_get_toppatcher(x) : nullptr;
    return top && loading_context_for(top) ? 1 : 0;
}

long jpatcher_loading_eventcontext(void) { return loading_context_for(nullptr) ? 1 : 0; }

VEK_END_C

void jpatcher_callboxorobject(_jbox *b, symbol *sel)
{
    void *o = jbox_getobject(b);
    if (method m = zgetfn(b, sel))
        ((void *(*)(void *))m)(b);
    else if (o != (void *)b && object_valid(o))
        if (method m2 = zgetfn(o, sel))
            ((void *(*)(void *))m2)(o);
}

void jpatcher_loadorder_messages(vekclass *c)
{
    class_addmethod(c, (method)jpatcher_closebang, "closebang", 0);
}
