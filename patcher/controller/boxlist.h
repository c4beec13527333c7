/* Box lists of the editor queries (this folder only): narrowing a list in
 * place, keeping the order of what stays, and the rectangle a view shows. */
#pragma once
#include "kernel/vek.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"

/* Keeps the boxes keep accepts, in order; an atom holding no box goes. */
template <class Keep>
void boxlist_narrow(long *count, atom *boxes, Keep keep)
{
    long kept = 0;
    for (long i = 0; i < *count; i++) {
        _jbox *b = (_jbox *)atom_getobj(boxes + i);
        if (b && keep(b))
            boxes[kept++] = boxes[i];
    }
    *count = kept;
}

/* "presentation_rect" in a presentation view, else "patching_rect". */
inline symbol *boxlist_rectattr(void *view)
{
    return view && patcherview_get_presentation(view) ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
}

/* The given boxes, or (count 0 or no array) all boxes of the patcher in a
 * copy freed with the object. */
struct boxlist_or_all {
    long n;
    atom *list;
    bool own;
    boxlist_or_all(_jpatcher *x, long count, atom *boxes) : n(count), list(boxes), own(!(count > 0 && boxes))
    {
        if (own)
            jpatcher_getboxes(x, &n, &list);
    }
    ~boxlist_or_all()
    {
        if (own)
            sysmem_freeptr(list);
    }
    boxlist_or_all(const boxlist_or_all &) = delete;
    boxlist_or_all &operator=(const boxlist_or_all &) = delete;
};
