/* The array operators that rebuild an array from the elements of their
 * inputs: concat, rotate, reverse, length, split, index, subarray (sub,
 * slice), remove, insert, indexmap, thin, wrap, flatten, group, shuffle.
 *
 * Most are one "shape" function that is asked twice: first with no output
 * for the element count, then with a buffer of that size from the compute
 * cache. The result's elements are borrowed from the inputs and copied
 * (objects cloned) into the outlet value, so inputs and outputs never
 * share an object. */
#include "objects/dataops.h"

#include <cstring>

namespace vekobj {

namespace {

struct t_slice {
    t_dataop d;
    // a is the first number and b the second. b counts as the end in the subarray classes only if
    // hasend is set, whereas remove reads it in any case.
    t_atom_long a, b;   /* positions, start/end, index, group size, by class */
    char hasend;
    char remainder;
    long flatmode;
    _atomarray *indices; /* indexmap, with its own inlet */
    void *proxy;
    outlet *plain;       /* index: element; shuffle: index list; length */
    vek_xoshiro256 rng;
    long source;         /* shuffle: inlet of the last value */
};

/* Shape: the count when out is null, else fills out; a and b are the
 * inlet values (b null for one-inlet classes). */
typedef long (*shape_fn)(t_slice *, _atomarray *a, _atomarray *b, atom *out);

// Runs parallel to defs(): entry k is the class made from definition k. The 15 definitions fit;
// more than 16 would run past the end.
vekclass *s_classes[16];

// The building block of the shapes: copies n atoms to out + at and returns the next free position.
// With out null it just advances, so the same expression serves for counting and for filling.
long put(atom *out, long at, const atom *src, long n)
{
    if (out && n > 0)
        memcpy(out + at, src, n * sizeof(atom));
    return at + (n > 0 ? n : 0);
}

template <shape_fn F> void shaped_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0), *b = c.in(1), *o = c.out(0);
    if (!a || !o)
        return;
    // Both calls to F run under the same locks, so the count from the first still fits when the
    // second fills the buffer. A shape must return the same count for both.
    long n = F(x, a, b, nullptr);
    Scratch s(x, n);
    if (n > 0 && !s.get())
        return;
    F(x, a, b, s.get());
    // The buffer holds borrowed atoms that still belong to the inputs, so they are cloned into the
    // outlet value before the locks are released.
    set_copies(o, n, s.get());
    c.release();
    arrayobj_outlet_send(x, 0);
}

/* ---- the shapes ---- */

long concat_shape(t_slice *, _atomarray *a, _atomarray *b, atom *out)
{
    // b is null when there is no right value, and the left array then goes through alone.
    long at = put(out, 0, a->av, a->ac);
    return put(out, at, b ? b->av : nullptr, b ? b->ac : 0);
}

long rotate_shape(t_slice *x, _atomarray *a, _atomarray *, atom *out)
{
    long n = a->ac;
    if (n == 0 || !out)
        return n;
    // The remainder keeps the sign of x->a: positive turns right, negative left. For 1 2 3 4 5, a
    // = 2 gives split 3 and 4 5 1 2 3; a = -1 gives split 1 and 2 3 4 5 1. The early return for n
    // == 0 keeps this from dividing by zero.
    long r = (long)(x->a % n); /* the sign of positions */
    long split = r >= 0 ? n - r : -r;
    put(out, put(out, 0, a->av + split, n - split), a->av, split);
    return n;
}

long reverse_shape(t_slice *, _atomarray *a, _atomarray *, atom *out)
{
    for (long i = 0; out && i < a->ac; i++)
        out[i] = a->av[a->ac - 1 - i];
    return a->ac;
}

/* The inclusive range s..e of subarray and slice; false for an empty one. */
bool sub_range(t_slice *x, long n, long *s, long *e)
{
    if (n == 0)
        return false;
    // A start past the end becomes the last index. A negative one counts from the end, so -2 of 5
    // elements is index 3, and one that reaches below the beginning becomes 0.
    t_atom_long st = x->a;
    if (st > n - 1)
        st = n - 1;
    if (st < 0 && (st += n) < 0)
        st = 0;
    t_atom_long en = n - 1;
    // subarray and sub take the end as inclusive, with negative values counted from the end. Of 5
    // elements, 1 4 gives indices 1 to 4.
    if (x->hasend && x->d.mode != 2) {
        en = x->b > n - 1 ? n - 1 : x->b;
        if (en < 0 && (en += n) < 0)
            en = 0;
    } else if (x->hasend) {
        // slice (mode 2) takes the end as exclusive, so t is turned into the last index by
        // subtracting 1: of 5 elements, 1 4 gives indices 1 to 3. An end of 0 means up to the last
        // element.
        t_atom_long t = x->b > n ? n : x->b;
        if (t == 0)
            t = n;
        if (t < 0 && (t += n) < 0)
            t = 0;
        en = t - 1;
    }
    *s = (long)st;
    *e = (long)en;
    // A start after the end is an empty range for slice alone; the other two modes read it
    // backwards.
    return st <= en || x->d.mode != 2;
}

long sub_shape(t_slice *x, _atomarray *a, _atomarray *, atom *out)
{
    long s, e;
    if (!sub_range(x, a->ac, &s, &e))
        return 0;
    // A range of 3 to 1 has step -1 and count 3, and gives the elements 3, 2, 1 in that order.
    long step = s <= e ? 1 : -1, count = (s <= e ? e - s : s - e) + 1;
    for (long k = 0; out && k < count; k++)
        out[k] = a->av[s + k * step];
    return count;
}

long remove_shape(t_slice *x, _atomarray *a, _atomarray *, atom *out)
{
    long n = a->ac;
    // A negative start is the bypass: the array passes through whole.
    if (x->a < 0 || n == 0)
        return put(out, 0, a->av, n);
    long s = (long)(x->a > n - 1 ? n - 1 : x->a);
    // An end of 0 stands for no end and removes just the element at the start. A negative end
    // reaches back to index 0. Start and end may come in either order: of 5 elements, 3 1 removes
    // indices 1 to 3 and leaves 0 and 4.
    long f = x->b == 0 ? s : x->b > 0 ? (long)(x->b > n - 1 ? n - 1 : x->b) : 0;
    long lo = s < f ? s : f, hi = s < f ? f : s;
    return put(out, put(out, 0, a->av, lo), a->av + hi + 1, n - hi - 1);
}

long insert_shape(t_slice *x, _atomarray *a, _atomarray *b, atom *out)
{
    long n = a->ac;
    t_atom_long p = x->a;
    // Negative positions count from the gap after the last element, hence n + 1: with 3 elements,
    // -1 becomes 3 and appends, -4 becomes 0 and puts the new elements in front.
    if (p < 0 && (p += n + 1) < 0)
        p = 0;
    if (p > n)
        p = n;
    long at = put(out, 0, a->av, (long)p);
    at = put(out, at, b ? b->av : nullptr, b ? b->ac : 0);
    return put(out, at, a->av + p, n - (long)p);
}

long indexmap_shape(t_slice *x, _atomarray *a, _atomarray *, atom *out)
{
    long n = a->ac, m = x->indices ? x->indices->ac : 0;
    if (n == 0 || m == 0)
        return 0;
    for (long k = 0; out && k < m; k++) {
        // w_long can be read without a type test because take_args and indexmap_numbers store
        // whole numbers only. Indices out of range take the nearest end: a b c with 2 0 7 gives c
        // a c.
        t_atom_long i = x->indices->av[k].a_w.w_long;
        out[k] = a->av[i <= 0 ? 0 : i >= n ? n - 1 : i];
    }
    return m;
}

/* Counts (out null) or writes the elements of a, nested arrays opened at
 * every depth (deep) or at the top only. */
long flatten_into(_atomarray *a, atom *out, long at, bool deep, bool top)
{
    for (long i = 0; i < a->ac; i++) {
        const atom &e = a->av[i];
        // at runs through the recursion, so nested elements follow directly on those before them.
        // [1, [2, [3]]] becomes 1 2 3 when deep, and 1 2 [3] when only the top level is opened.
        if ((deep || top) && atomisatomarray(&e))
            at = flatten_into((_atomarray *)e.a_w.w_obj, out, at, deep, false);
        else
            at = put(out, at, &e, 1);
    }
    return at;
}

long flatten_shape(t_slice *x, _atomarray *a, _atomarray *, atom *out)
{
    return flatten_into(a, out, 0, x->flatmode == 0, true);
}

/* ---- thin: first occurrences of prepared elements ---- */

void thin_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0), *o = c.out(0);
    if (!a || !o)
        return;
    Prepared p;
    prepare_elements(a->ac, a->av, p);
    AtomSet seen(a->ac);
    long kept = 0;
    // Packs the first occurrences to the front of the same vector: 3 1 3 2 1 becomes 3 1 2. kept
    // never passes the element being read, so no unread element is overwritten.
    for (const atom &e : p.atoms)
        if (seen.insert(e))
            p.atoms[kept++] = e;
    atomarray_setatoms_nolock(o, kept, p.atoms.data()); /* prepared atoms hold no objects */
    c.release();
    release_prepared(p);
    arrayobj_outlet_send(x, 0);
}

/* ---- classes with outputs of their own ---- */

void length_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    long n = c.in(0) ? c.in(0)->ac : 0;
    c.release();
    outlet_int(x->plain, n);
}

void length_clear(t_slice *x)
{
    Computing<_atomarray> c(x);
    if (c.in(0))
        atomarray_setatoms_nolock(c.in(0), 0, nullptr);
}

void split_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0);
    if (!a || !c.out(0) || !c.out(1))
        return;
    // A position outside the array becomes 0 or n, so one half may be empty. For 5 elements and
    // position 2, outlet 0 gets 2 elements and outlet 1 the other 3.
    long n = a->ac, p = (long)(x->a < 0 ? 0 : x->a > n ? n : x->a);
    set_copies(c.out(0), p, a->av);
    set_copies(c.out(1), n - p, a->av + p);
    c.release();
    // The right outlet goes first, so both halves are out once the left one arrives.
    arrayobj_outlet_send(x, 1);
    arrayobj_outlet_send(x, 0);
}

void index_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0), *rest = c.out(0);
    if (!a || !rest)
        return;
    long n = a->ac;
    // -1 is the last element, and positions out of range take the nearest one. For an empty array
    // i ends as -1, which the tests on n > 0 below keep from being used.
    t_atom_long i = x->a;
    if (i < 0 && (i += n) < 0)
        i = 0;
    if (i >= n)
        i = n - 1;
    atom element;
    void *held = nullptr;
    if (n > 0)
        arrayobj_prep_atom_for_output(&a->av[i], &element, &held, 0);
    if (x->remainder) {
        Scratch s(x, n);
        // Joins the part before i with the part after it. For 4 elements and i = 1 that is 1 + 2,
        // so m is 3.
        long m = n > 0 ? put(s.get(), put(s.get(), 0, a->av, (long)i), a->av + i + 1, n - (long)i - 1) : 0;
        set_copies(rest, m, s.get());
    }
    c.release();
    if (x->remainder)
        arrayobj_outlet_send(x, 0);
    // The element was prepared under the locks and its object held, so it can still be sent here,
    // after the remainder, whatever the receivers did to the input.
    if (n > 0)
        emit_element(x->plain, &element);
    if (held)
        object_release(held);
}

void wrap_atomproc(t_slice *x, long argc, atom *argv, long)
{
    if (arrayobj_inletindex(x) != 0)
        return;
    _atomarray *inner = atomarray_new(0, nullptr);
    atomarray_flags(inner, ATOMARRAY_FLAG_FREECHILDREN);
    // The clone separates the wrapped elements from the sender's. inner then passes to the inlet
    // value without another copy, so it is freed here only when there is no value to take it.
    atomarray_setatoms_clone(inner, argc, argv);
    atom one;
    atom_setobj(&one, inner);
    {
        Computing<_atomarray> c(x, 0, 0);
        if (_atomarray *v = arrayobj_inletvalue(x, 0)) {
            atomarray_wrlock(v);
            atomarray_setatoms_nolock(v, 1, &one);
            atomarray_wrunlock(v);
        } else {
            object_free(inner);
        }
    }
    // Sent outside the block above, because the bang runs shaped_bang, which locks the values
    // itself.
    object_method(x, VEK_SYM("bang"));
}

long copy_shape(t_slice *, _atomarray *a, _atomarray *, atom *out)
{
    return put(out, 0, a->av, a->ac);
}

/* group: the outlet value is the pending group; finished groups go out in
 * turn once the values are unlocked. */
void group_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0), *o = c.out(0);
    if (!a || !o)
        return;
    std::vector<_atomarray *> done;
    long n = a->ac, size = (long)x->a;
    // An input without elements flushes: the unfinished group is sent and then cleared. With a
    // group size of 0 this is how a group goes out.
    if (n == 0) {
        c.release();
        arrayobj_outlet_send(x, 0);
        c.relock();
        atomarray_setatoms_nolock(o, 0, nullptr);
        return;
    }
    for (long i = 0; i < n; i++) {
        append_copies(o, 1, &a->av[i]);
        // Size 3 and input 1 to 7, with nothing pending, put 1 2 3 and 4 5 6 into done and leave 7
        // in o. The elements move into g, and zeroing o's count keeps o from counting them as its
        // own.
        if (size > 0 && o->ac >= size) {
            _atomarray *g = atomarray_new(0, nullptr);
            atomarray_flags(g, ATOMARRAY_FLAG_FREECHILDREN);
            atomarray_setatoms_nolock(g, o->ac, o->av); /* hands the elements over */
            o->ac = 0;
            done.push_back(g);
        }
    }
    // The input is used up here. Left in place, it would be added again by the next bang, which is
    // meant to flush.
    atomarray_setatoms_nolock(a, 0, nullptr);
    if (done.empty())
        return;
    // The outlet value has to carry the finished groups one by one, so the unfinished one is set
    // aside and put back after the last send.
    _atomarray *pending = atomarray_new(0, nullptr);
    atomarray_flags(pending, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_setatoms_nolock(pending, o->ac, o->av);
    o->ac = 0;
    c.release();
    for (_atomarray *g : done) {
        c.relock();
        atomarray_setatoms_nolock(o, g->ac, g->av);
        // The elements belong to o now. With its count at zero, freeing g does not free their
        // objects.
        g->ac = 0;
        c.release();
        object_free(g);
        arrayobj_outlet_send(x, 0);
    }
    c.relock();
    atomarray_setatoms_nolock(o, pending->ac, pending->av);
    pending->ac = 0;
    object_free(pending);
}

void group_clear(t_slice *x)
{
    Computing<_atomarray> c(x);
    if (c.in(0))
        atomarray_setatoms_nolock(c.in(0), 0, nullptr);
    if (c.out(0))
        atomarray_setatoms_nolock(c.out(0), 0, nullptr);
}

void group_in1(t_slice *x, t_atom_long n)
{
    // A negative size becomes 0, which never completes a group. Input and unfinished group are
    // dropped, as they were collected for the old size.
    x->a = n < 0 ? 0 : n;
    group_clear(x);
}

void group_assist(t_slice *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET && index == 1)
        return assist(text, "number of elements to group (currently %ld)", (long)x->a);
    assist_table(text, kind, index, x->d.hints->in.data(), 1, x->d.hints->out.data(), 1);
}

void shuffle_atomproc(t_slice *x, long argc, atom *argv, long kind)
{
    long index = arrayobj_inletindex(x);
    // Remembers which inlet was set last, since shuffle_bang reads its elements from that one. A
    // value in inlet 1 is stored and shuffled on a later bang.
    x->source = index;
    if (index == 0) {
        arrayobj_atomproc_default(x, argc, argv, kind);
        return;
    }
    Computing<_atomarray> c(x, 0, 0);
    if (_atomarray *v = arrayobj_inletvalue(x, 1))
        atomarray_setatoms_clone(v, argc, argv);
}

void shuffle_bang(t_slice *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = x->source == 1 ? c.in(1) : c.in(0), *o = c.out(0);
    if (!a || !o || a->ac == 0)
        return;
    long n = a->ac;
    Scratch s(x, 2 * n);
    if (!s.get())
        return;
    atom *elems = s.get(), *order = s.get() + n;
    for (long k = 0; k < n; k++) {
        elems[k] = a->av[k];
        atom_setlong(&order[k], k);
    }
    for (long k = 0; k < n; k++) {
        // Element and index are swapped with the same partner, so order always tells where a
        // result element came from: a b c shuffled to c a b comes with the list 2 0 1.
        long r = (long)(random_xoshiro256_nextint(&x->rng) % (t_atom_ulong)n);
        std::swap(elems[k], elems[r]);
        std::swap(order[k], order[r]);
    }
    set_copies(o, n, elems);
    std::vector<atom> list(order, order + n);
    c.release();
    // The index list leaves before the array, so a receiver has the order by the time the shuffled
    // array arrives.
    outlet_list(x->plain, nullptr, n, list.data());
    arrayobj_outlet_send(x, 0);
}

/* ---- number inlets ---- */

void set_a(t_slice *x, t_atom_long n)
{
    x->a = n;
}
void set_b(t_slice *x, t_atom_long n)
{
    x->b = n;
}

/* subarray's inlet 1: start and, with a second atom, end. */
void sub_atomproc(t_slice *x, long argc, atom *argv, long kind)
{
    if (arrayobj_inletindex(x) == 0)
        return arrayobj_atomproc_default(x, argc, argv, kind);
    // Only int, float and list kinds set the extents. The test relies on the order of these
    // constants.
    if (kind < ARRAYOBJ_INT || kind > ARRAYOBJ_LIST)
        return;
    x->a = argc > 0 ? atom_number(&argv[0]) : 0;
    x->b = argc > 1 ? atom_number(&argv[1]) : 0;
    // A single number takes away an earlier end, and the range runs to the last element again.
    x->hasend = argc > 1;
}

/* indexmap takes numbers itself: the index list in inlet 1. */
void indexmap_numbers(t_slice *x, long argc, atom *argv, long kind)
{
    // indexmap makes its second inlet with a proxy of its own, so the inlet is asked from the
    // proxy. Numbers at the left become the array; an empty message at the right keeps the old
    // indices.
    if (proxy_getinlet(x) == 0) {
        arrayobj_setatoms(x, nullptr, argc, argv, kind);
        return;
    }
    if (argc <= 0)
        return;
    std::vector<atom> v(argc);
    // Converted to whole numbers here because indexmap_shape reads w_long without looking at the
    // type.
    for (long i = 0; i < argc; i++)
        atom_setlong(&v[i], atom_number(&argv[i]));
    atomarray_setatoms(x->indices, argc, v.data());
}

void indexmap_int(t_slice *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    indexmap_numbers(x, 1, &a, ARRAYOBJ_INT);
}

void indexmap_float(t_slice *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    indexmap_numbers(x, 1, &a, ARRAYOBJ_FLOAT);
}

void indexmap_list(t_slice *x, symbol *, long argc, atom *argv)
{
    indexmap_numbers(x, argc, argv, ARRAYOBJ_LIST);
}

/* ---- creation ---- */

enum kind { CONCAT, ROTATE, REVERSE, LENGTH, SPLIT, INDEX, SUB, REMOVE, INSERT, INDEXMAP, THIN, WRAP, FLATTEN, GROUP,
            SHUFFLE };

struct Def {
    kind k;
    const char *name;
    std::vector<const char *> aliases;
    long in, out;
    method bang;
    std::vector<Hints> hints; /* one per creation name */
};

// The table is built on the first call. Its order gives the slots in s_classes and need not follow
// the enum: INSERT stands last here but not there. Aliases are listed in the order of their modes,
// after the main name.
const std::vector<Def> &defs()
{
    static const std::vector<Def> d = {
        {CONCAT, "array.concat", {}, 2, 1, (method)shaped_bang<concat_shape>,
         {{{"left array in will be concatenated with the right array", "set right array"}, {"array out"}}}},
        {ROTATE, "array.rotate", {}, 1, 1, (method)shaped_bang<rotate_shape>,
         {{{"array to rotate", "positions to rotate (negative to rotate left)"}, {"array out"}}}},
        {REVERSE, "array.reverse", {}, 1, 1, (method)shaped_bang<reverse_shape>, {{{"array in"}, {"reversed array out"}}}},
        {LENGTH, "array.length", {}, 1, 0, (method)length_bang, {{{"array in"}, {"length out"}}}},
        {SPLIT, "array.split", {}, 1, 2, (method)split_bang,
         {{{"array in", "position in array to split"}, {"array < of split point", "array >= of split point"}}}},
        {INDEX, "array.index", {"array.at"}, 1, 1, (method)index_bang,
         {{{"array in", "position in array to extract"},
           {"indexed element of the array", "array with indexed element removed"}}}},
        {SUB, "array.subarray", {"array.sub", "array.slice"}, 2, 1, (method)shaped_bang<sub_shape>,
         {{{"array in", "subarray extents (0-based)"}, {"subarray out"}},
          {{"array in", "subarray extents (0-based)"}, {"subarray out"}},
          {{"array in", "slice extents (0-based)"}, {"sliced array out"}}}},
        {REMOVE, "array.remove", {}, 1, 1, (method)shaped_bang<remove_shape>,
         {{{"array in", "remove start index (0-based, -1 = bypass)", "remove end index (0-based)"}, {"array out"}}}},
        {INDEXMAP, "array.indexmap", {}, 1, 1, (method)shaped_bang<indexmap_shape>,
         {{{"array in", "indices list"}, {"array out"}}}},
        {THIN, "array.thin", {}, 1, 1, (method)thin_bang, {{{"array in"}, {"thinned array out"}}}},
        {WRAP, "array.wrap", {}, 1, 1, (method)shaped_bang<copy_shape>, {{{"array in"}, {"wrapped array out"}}}},
        {FLATTEN, "array.flatten", {}, 1, 1, (method)shaped_bang<flatten_shape>, {{{"array in"}, {"flattened array out"}}}},
        {GROUP, "array.group", {}, 1, 1, (method)group_bang, {{{"array in", ""}, {"grouped array"}}}},
        {SHUFFLE, "array.shuffle", {"array.scramble"}, 2, 1, (method)shuffle_bang,
         {{{"array in (trigger output)", "set array"}, {"scrambled array out", "reordered indexes list"}},
          {{"array in (trigger output)", "set array"}, {"scrambled array out", "reordered indexes list"}}}},
        {INSERT, "array.insert", {}, 2, 1, (method)shaped_bang<insert_shape>,
         {{{"array in", "array in (to insert)", "position in array to insert"}, {"array out"}}}},
    };
    return d;
}

long def_index(vekclass *c)
{
    for (long k = 0; k < (long)defs().size(); k++)
        if (s_classes[k] == c)
            return k;
    return 0;
}

/* Number inlets right of the array inlets, made before them (inlets are
 * made right to left). */
void number_inlets(t_slice *x, kind k)
{
    // For remove, inlet 2 has to come before inlet 1. insert has arrays in inlets 0 and 1, so its
    // position is inlet 2.
    if (k == REMOVE)
        intin(x, 2);
    if (k == INSERT)
        intin(x, 2);
    if (k == ROTATE || k == SPLIT || k == INDEX || k == REMOVE || k == GROUP)
        intin(x, 1);
}

void take_args(t_slice *x, kind k, long argc, atom *argv)
{
    std::vector<t_atom_long> n = number_args(argc, argv);
    // For indexmap the arguments are the index list itself: array.indexmap 2 0 starts with the
    // indices 2 and 0.
    if (k == INDEXMAP) {
        std::vector<atom> v(n.size());
        for (size_t i = 0; i < n.size(); i++)
            atom_setlong(&v[i], n[i]);
        atomarray_setatoms(x->indices, (long)v.size(), v.data());
        return;
    }
    if (!n.empty())
        x->a = n[0];
    // array.slice 1 4 sets a = 1, b = 4 and hasend. With one argument hasend stays off, and the
    // range runs to the end.
    if (n.size() > 1 && (k == SUB || k == REMOVE)) {
        x->b = n[1];
        x->hasend = 1;
    }
    if (k == GROUP && x->a < 0)
        x->a = 0;
}

void *slice_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    const Def &def = defs()[def_index(c)];
    kind k = def.k;
    long mode = mode_of(s, [&] {
        std::vector<const char *> names{def.name};
        names.insert(names.end(), def.aliases.begin(), def.aliases.end());
        return names;
    }());
    // The mode is the position of the creation name among the main name and its aliases. A class
    // with fewer hint sets than names falls back to the first: array.at has mode 1 and uses the
    // hints of array.index.
    auto *x = (t_slice *)dataop_alloc(c, s, mode, &def.hints[mode < (long)def.hints.size() ? mode : 0]);
    if (!x)
        return nullptr;
    if (k == SUB && mode == 1)
        x->d.help = gensym("array.subarray");
    // The remainder output is on by default; attributes are read at the end and can still turn it
    // off.
    x->remainder = 1;
    if (k == INDEXMAP) {
        x->indices = atomarray_new(0, nullptr);
        x->proxy = proxy_new(x, 1, nullptr);
    }
    number_inlets(x, k);
    // Outlets made before the setup call lie to the right of the array outlets, those made after
    // it to the left. That is why shuffle makes its list outlet here and index makes its element
    // outlet later.
    if (k == LENGTH)
        x->plain = outlet_new(x, nullptr);
    if (k == SHUFFLE) {
        x->plain = outlet_new(x, nullptr);
        random_xoshiro256_seed(0, &x->rng);
    }
    arrayobj_setupobject_direct(x, def.in, def.out);
    if (k == INDEX)
        x->plain = outlet_new(x, nullptr);
    // The classes left out, LENGTH, SPLIT and GROUP, take no Scratch buffer in their bang methods.
    if (k == REVERSE || k == THIN || k == INDEX || k == SHUFFLE || k == SUB || k == REMOVE || k == INDEXMAP ||
        k == CONCAT || k == ROTATE || k == INSERT || k == WRAP || k == FLATTEN)
        arrayobj_createatomcache(x, nullptr);
    take_args(x, k, argc, argv);
    attr_args_process(x, (short)argc, argv);
    return x;
}

void slice_free(t_slice *x)
{
    if (x->indices)
        object_free(x->indices);
    if (x->proxy)
        proxy_delete(x->proxy);
}

void add_class_methods(vekclass *c, kind k)
{
    switch (k) {
    case ROTATE:
    case SPLIT:
    case INDEX:
        class_addmethod(c, (method)set_a, "in1", ATOM_LONG, 0);
        break;
    case REMOVE:
        class_addmethod(c, (method)set_a, "in1", ATOM_LONG, 0);
        class_addmethod(c, (method)set_b, "in2", ATOM_LONG, 0);
        break;
    case INSERT:
        // insert keeps its position in a, like the classes above, but receives it in inlet 2.
        class_addmethod(c, (method)set_a, "in2", ATOM_LONG, 0);
        break;
    case LENGTH:
        class_addmethod(c, (method)length_clear, "clear", 0);
        break;
    case SUB:
        class_addmethod(c, (method)sub_atomproc, "atomproc", ATOM_CANT, 0);
        break;
    case INDEXMAP:
        class_addmethod(c, (method)indexmap_int, "int", ATOM_LONG, 0);
        class_addmethod(c, (method)indexmap_float, "float", ATOM_FLOAT, 0);
        class_addmethod(c, (method)indexmap_list, "list", ATOM_GIMME, 0);
        break;
    case WRAP:
        class_addmethod(c, (method)wrap_atomproc, "atomproc", ATOM_CANT, 0);
        break;
    case GROUP:
        class_addmethod(c, (method)group_clear, "clear", 0);
        class_addmethod(c, (method)group_in1, "in1", ATOM_LONG, 0);
        class_addmethod(c, (method)group_assist, "assist", ATOM_CANT, 0);
        break;
    case SHUFFLE:
        class_addmethod(c, (method)shuffle_atomproc, "atomproc", ATOM_CANT, 0);
        break;
    default:
        break;
    }
}

void index_attrs(vekclass *c)
{
    declare_attr(c, "remainder", "char", offsetof(t_slice, remainder), "Output remainder array", "onoff", nullptr,
                 false);
}

void flatten_attrs(vekclass *c)
{
    declare_attr(c, "mode", "long", offsetof(t_slice, flatmode), "Flatten Mode", "enumindex", nullptr, false);
    // The order of these names fixes the stored value: index 0 is the recursive mode that
    // flatten_shape tests for, 1 opens the top level only.
    attr_setting(c, "mode", "enumvals", "\"Recursive Sequential\" \"Simple Sequential\"");
    attr_clip(c, "mode", 0, true, 1);
}

} // namespace

void array_slice_init()
{
    for (long k = 0; k < (long)defs().size(); k++) {
        const Def &d = defs()[k];
        kind kk = d.k;
        long mask = kk == INDEXMAP ? ARRAYOBJ_MASK_INT | ARRAYOBJ_MASK_FLOAT | ARRAYOBJ_MASK_LIST : 0;
        vekclass *c = dataop_class(false, d.name, (method)slice_new, (method)slice_free, sizeof(t_slice), d.in,
                                   d.out, mask, d.bang, d.aliases);
        // Must use the same k as defs(), because def_index finds a class's definition by this
        // position when an object is created.
        s_classes[k] = c;
        add_class_methods(c, kk);
        if (kk == INDEX)
            index_attrs(c);
        if (kk == FLATTEN)
            flatten_attrs(c);
    }
}

} // namespace vekobj
