/* The index map: an ordered list of pointer-sized values with a reverse
 * lookup from value to position, so a position is one lookup and a value
 * one array access. Every operation, reads included, holds the map's lock: the
 * data view's redraw requests read positions from any thread. */
#ifndef VEK_UI_DATAVIEW_INDEXMAP_H
#define VEK_UI_DATAVIEW_INDEXMAP_H
#include "kernel/types.h"

typedef struct _indexmap t_indexmap;
/* Answers non-zero when a must stay before b; context is the sort's own. */
typedef long (*indexmap_compare_fn)(void *context, void *a, void *b);

t_indexmap *indexmap_new(void);
void indexmap_free(t_indexmap *x);
void indexmap_clear(t_indexmap *x);
/* Appending or inserting a value the map holds already changes nothing and answers -1, else 0. */
long indexmap_append(t_indexmap *x, void *data);
long indexmap_insert(t_indexmap *x, long index, void *data);
/* 0, or -1 when the value is not in the map. */
long indexmap_delete(t_indexmap *x, void *data);
/* Deletes the values present (the others are ignored) in one pass; answers 0. */
long indexmap_delete_multi(t_indexmap *x, long count, void **data);
/* Null when the index is outside 0..size-1. */
void *indexmap_datafromindex(t_indexmap *x, long index);
/* 0 and the index when found; -1 with *index untouched otherwise. */
long indexmap_indexfromdata(t_indexmap *x, void *data, long *index);
long indexmap_getsize(t_indexmap *x);
/* The capacity in steps of 100 entries: 100 at first, 100 more whenever an
 * append finds it full or an insert would fill it. (The storage itself
 * grows geometrically, so appends stay linear.) */
long indexmap_getcapacity(t_indexmap *x);
/* A merge sort that takes the left value first when cmp(context, left,
 * right) is non-zero, so a comparison answering non-zero for equal values
 * keeps their order. The comparison must not change the map. */
void indexmap_sort(t_indexmap *x, indexmap_compare_fn cmp, void *context);
/* The values in order, copied under the lock. */
void indexmap_copy(t_indexmap *x, void **out, long count);
/* Puts the map's values in the order given (the same values, each once); -1 otherwise. */
long indexmap_setorder(t_indexmap *x, void *const *values, long count);

#include <algorithm>
#include <vector>

/* The merge sort of the index map: bottom-up, taking the left element
 * whenever before(left, right) holds. */
template <class T, class Before>
void indexmap_merge_sort(std::vector<T> &a, Before before)
{
    std::vector<T> scratch(a.size());
    for (size_t width = 1; width < a.size(); width *= 2) {
        for (size_t lo = 0; lo < a.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                scratch[k++] = before(a[i], a[j]) ? std::move(a[i++]) : std::move(a[j++]);
            while (i < mid)
                scratch[k++] = std::move(a[i++]);
            while (j < hi)
                scratch[k++] = std::move(a[j++]);
        }
        a.swap(scratch);
    }
}

#endif
