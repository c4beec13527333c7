/* The array operators that search, compare and route: indexof, compare
 * and change, union (unique, sect) and routepass.
 *
 * Single elements are equal by the layer's atom comparison (registered
 * names resolved where said), whole arrays by the dictionary layer's
 * array comparison. routepass has one inlet and one outlet per match
 * value and so locks with a table sized to its own counts. */
#include "objects/dataops.h"
#include "kernel/data/arrayreg.h"

#include <cstring>

namespace vekobj {

namespace {

// State shared by the search classes. matches, matchlock and nmatch are set up for routepass
// alone; the other classes send their numbers through plain or an array through the outlet value.
struct t_search {
    t_dataop d;
    outlet *plain;
    char all, unordered;
    t_atom_long offset;
    _atomarray *matches; /* routepass: one atom each, objects owned */
    // Held while a match is replaced and through the whole comparison and copy in routepass_bang,
    // so a match cannot change between being compared and being acted on.
    systhread_mutex matchlock;
    long nmatch;
};

vekclass *s_indexof, *s_compare, *s_change, *s_union, *s_routepass;

const Hints h_indexof{{"array in (search term)", "array in"}, {"index out"}};
const Hints h_compare{{"array in", "array in"}, {"1 if equivalent, 0 if different"}};
const Hints h_change{{"array in", "array in"}, {"array out if changed", "1 if different, 0 if equivalent"}};
const Hints h_union{{"array in", "array in"}, {"array out"}};

/* ---- indexof ---- */

/* The elements of a nested array element, held as an object or named by
 * a registered "obj:array:" symbol (retained into *held). */
_atomarray *nested_of(const atom &e, _atomarray **held)
{
    *held = nullptr;
    if (atomisatomarray(&e))
        return (_atomarray *)e.a_w.w_obj;
    // The prefix is 10 characters long, so name + 10 is the registered name: "obj:array:foo" looks
    // up foo. The array found this way is retained, and the caller must release *held when it is
    // not null.
    if (e.a_type != ATOM_SYM || strncmp(e.a_w.w_sym->name, "obj:array:", 10) != 0)
        return nullptr;
    *held = arrayobj_findregistered_retain(gensym(e.a_w.w_sym->name + 10));
    return *held;
}

void indexof_bang(t_search *x)
{
    Computing<_atomarray> c(x);
    _atomarray *t = c.in(0), *a = c.in(1);
    if (!t || !a)
        return;
    std::vector<atom> found;
    // Without all, the loop ends at the first hit. A negative offset starts at 0, and one at or
    // past the end finds nothing.
    for (long i = x->offset > 0 ? (long)x->offset : 0; i < a->ac && (x->all || found.empty()); i++) {
        bool hit;
        // A term with one element is compared with the elements themselves. Any other term, the
        // empty one included, is compared as a whole array with nested arrays: 1 2 is found at
        // index 1 in [5, [1, 2]], but not in [1, 2].
        if (t->ac == 1) {
            hit = arrayobj_compare_atoms_complex(&a->av[i], &t->av[0]) == 0;
        } else {
            _atomarray *held, *n = nested_of(a->av[i], &held);
            hit = n && arrayobj_compare_arrays(n->ac, n->av, t->ac, t->av, 0) == 0;
            if (held)
                arrayobj_release(held);
        }
        if (hit) {
            atom k;
            atom_setlong(&k, i);
            found.push_back(k);
        }
    }
    c.release();
    // No hit gives -1, a single hit an int, several a list. Term 3 in 1 3 3 gives 1, or the list 1
    // 2 with all on.
    if (found.empty())
        outlet_int(x->plain, -1);
    else if (found.size() == 1)
        outlet_int(x->plain, found[0].a_w.w_long);
    else
        outlet_list(x->plain, nullptr, (long)found.size(), found.data());
}

/* ---- compare and change ---- */

void compare_bang(t_search *x)
{
    // Both classes share this method. compare sends 1 for equal arrays; change sends 1 for
    // different ones and, in that case, the left array as well.
    bool change = object_class(x) == s_change;
    Computing<_atomarray> c(x);
    _atomarray *l = c.in(0), *r = c.in(1);
    if (!l || !r)
        return;
    bool different = arrayobj_compare_arrays(l->ac, l->av, r->ac, r->av, x->unordered) != 0;
    if (change) {
        if (different && c.out(0))
            set_copies(c.out(0), l->ac, l->av);
        c.release_outs();
        // The inputs are held by read locks, which cannot be turned into write locks, so the read
        // lock is given up first. It is taken again afterwards because c.release() expects to find
        // it held.
        atomarray_rdunlock(r); /* the right value takes the left one for the next comparison */
        atomarray_wrlock(r);
        // This runs for equal arrays as well: with unordered on, 1 2 and 2 1 count as equal, yet
        // the right value still takes the left one's order.
        set_copies(r, l->ac, l->av);
        atomarray_wrunlock(r);
        atomarray_rdlock(r);
    }
    c.release();
    if (!change)
        return (void)outlet_int(x->plain, different ? 0 : 1);
    outlet_int(x->plain, different ? 1 : 0);
    if (different)
        arrayobj_outlet_send(x, 0);
}

/* ---- union, unique, sect ---- */

void union_bang(t_search *x)
{
    Computing<_atomarray> c(x);
    _atomarray *l = c.in(0), *r = c.in(1), *o = c.out(0);
    if (!l || !r || !o)
        return;
    Prepared left, right;
    prepare_elements(l->ac, l->av, left);
    if (x->d.mode == 0)
        prepare_elements(r->ac, r->av, right);
    Scratch s(x, l->ac + r->ac);
    atom *out = s.get();
    long n = 0;
    // kept drops repeats in the result for the three modes. stored is filled for unique and sect
    // only, which test the left elements against the right ones.
    AtomSet stored(x->d.mode != 0 ? r->ac : 0), kept(l->ac + r->ac);
    for (long i = 0; x->d.mode != 0 && i < r->ac; i++)
        stored.insert(r->av[i]); /* the right elements as stored */
    for (const atom &e : left.atoms) {
        // For left 1 2 2 3 and right 2 4, union (mode 0) gives 1 2 3 4, unique (mode 1) keeps what
        // the right lacks, 1 3, and sect (mode 2) keeps what it shares, 2.
        bool keep = x->d.mode == 0 || (x->d.mode == 1) != stored.contains(e);
        if (out && keep && kept.insert(e))
            out[n++] = e;
    }
    // right was prepared for union alone, so this loop has nothing to do in the other modes.
    for (const atom &e : right.atoms)
        if (out && kept.insert(e))
            out[n++] = e;
    atomarray_setatoms_nolock(o, n, out); /* prepared atoms hold no objects */
    c.release();
    release_prepared(left);
    release_prepared(right);
    arrayobj_outlet_send(x, 0);
}

/* ---- routepass ---- */

/* The match value an input makes: its first atom, empty objects by their
 * keyword; false when it leaves the match unchanged. */
bool match_of(long argc, const atom *argv, long kind, atom *m)
{
    // A message without atoms sets a match only when it is an empty array; for other kinds the
    // caller keeps the old value.
    if (argc <= 0) {
        if (kind != ARRAYOBJ_ARRAY)
            return false;
        atom_setsym(m, VEK_SYM("emptyarray"));
        return true;
    }
    const atom &a = argv[0];
    void *o = a.a_type == ATOM_OBJ ? a.a_w.w_obj : nullptr;
    symbol *cls = o ? object_classname(o) : nullptr;
    if (cls == VEK_SYM("atomarray") && atomarray_getsize((_atomarray *)o) == 0)
        atom_setsym(m, VEK_SYM("emptyarray"));
    else if (cls == VEK_SYM("string") && text_of((_string *)o).empty())
        atom_setsym(m, VEK_SYM("emptystring"));
    else if (cls == VEK_SYM("dictionary") && dictionary_getentrycount((_dictionary *)o) == 0)
        atom_setsym(m, VEK_SYM("emptydict"));
    else if (o) /* a copy: the input's objects belong to its sender */
        atom_setobj(m, object_clone(o));
    else
        *m = a;
    return true;
}

void routepass_atomproc(t_search *x, long argc, atom *argv, long kind)
{
    // Inlet 0 takes the array to route. Inlet i from 1 up to nmatch replaces match i - 1, so inlet
    // 3 sets the third match.
    long index = arrayobj_inletindex(x);
    if (index == 0)
        return arrayobj_atomproc_default(x, argc, argv, kind);
    atom m;
    if (index > x->nmatch || !match_of(argc, argv, kind, &m))
        return;
    // The mutex is taken before the array's own lock. m was built before both, so cloning an
    // object does not hold up a comparison.
    systhread_mutex_lock(x->matchlock);
    atomarray_wrlock(x->matches);
    atomarray_setindex_nolock(x->matches, index - 1, &m); /* frees an object it replaces */
    atomarray_wrunlock(x->matches);
    systhread_mutex_unlock(x->matchlock);
}

long routepass_target(t_search *x, _atomarray *in)
{
    atom empty;
    atom_setsym(&empty, VEK_SYM("<empty>"));
    const atom *first = in->ac > 0 ? &in->av[0] : &empty;
    // The first hit wins, so a later equal match is never reached. With matches foo and 3, the
    // input 3 9 goes to outlet 1 and bar to outlet 2, the one for no match. An input without
    // elements hits a match that is the symbol <empty>.
    for (long i = 0; i < x->matches->ac; i++) {
        const atom &m = x->matches->av[i];
        bool hit = in->ac > 0 ? arrayobj_compare_atoms_complex(&m, first) == 0
                              : m.a_type == ATOM_SYM && m.a_w.w_sym == empty.a_w.w_sym;
        if (hit)
            return i;
    }
    return x->nmatch;
}

void routepass_bang(t_search *x)
{
    // The mutex comes before the values' locks and goes after them. Both are released before the
    // send, so a receiver can set a match or send a new array in response.
    systhread_mutex_lock(x->matchlock);
    // The class is registered with no array inlets or outlets, so the instance passes its own
    // counts: one inlet for the array and one per match, one outlet per match and one for the
    // rest.
    Computing<_atomarray> c(x, 1 + x->nmatch, x->nmatch + 1);
    _atomarray *in = c.in(0);
    long target = in ? routepass_target(x, in) : -1;
    if (target >= 0 && c.out(target))
        set_copies(c.out(target), in->ac, in->av);
    c.release();
    systhread_mutex_unlock(x->matchlock);
    if (target >= 0)
        arrayobj_outlet_send(x, target);
}

void routepass_assist(t_search *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_INLET)
        return index == 0 ? assist(text, "array in") : (void)0;
    if (index >= x->nmatch)
        return assist(text, "array out if there are no matches");
    atom m;
    atomarray_getindex(x->matches, index, &m);
    // An object match gives an empty text and so is shown as <invalid>.
    std::string t = m.a_type == ATOM_OBJ ? std::string() : atoms_text(1, &m);
    assist(text, "array out if comparison matches '%s'", t.empty() ? "<invalid>" : t.c_str());
}

/* ---- creation ---- */

void *search_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    const Hints *h = c == s_indexof ? &h_indexof : c == s_compare ? &h_compare : c == s_change ? &h_change
                                                                            : c == s_union ? &h_union : nullptr;
    long mode = c == s_union ? mode_of(s, {"array.union", "array.unique", "array.sect"}) : 0;
    auto *x = (t_search *)dataop_alloc(c, s, mode, h);
    if (!x)
        return nullptr;
    if (c == s_routepass) {
        // The arguments before the first attribute are the matches: array.routepass 1 2 3 gets
        // four inlets and four outlets.
        long lead = attr_args_offset((short)argc, argv);
        x->nmatch = lead;
        x->matches = atomarray_new(0, nullptr);
        // FREECHILDREN makes the array the owner of the objects cloned by match_of, so they go
        // when a match is replaced or the array is freed.
        atomarray_flags(x->matches, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
        for (long i = 0; i < lead; i++) {
            atom m;
            if (!match_of(1, &argv[i], ARRAYOBJ_LIST, &m))
                atom_setsym(&m, VEK_SYM("<empty>"));
            atomarray_appendatom(x->matches, &m);
        }
        systhread_mutex_new(&x->matchlock, 0);
        arrayobj_setupobject_direct(x, 1 + lead, lead + 1);
        return x;
    }
    // change needs its number outlet to the right of the array outlet, so it is made first.
    // compare and indexof have no array outlet, and their order does not matter.
    if (c == s_change)
        x->plain = outlet_new(x, nullptr);
    arrayobj_setupobject_direct(x, 2, c == s_change || c == s_union ? 1 : 0);
    if (c != s_change && c != s_union)
        x->plain = outlet_new(x, nullptr);
    if (c == s_union)
        arrayobj_createatomcache(x, nullptr);
    attr_args_process(x, (short)argc, argv);
    return x;
}

void search_free(t_search *x)
{
    if (x->matches)
        object_free(x->matches);
    if (x->matchlock)
        systhread_mutex_free(x->matchlock);
}

vekclass *search_class(const char *name, long in, long out, method bang, std::vector<const char *> aliases = {})
{
    return dataop_class(false, name, (method)search_new, (method)search_free, sizeof(t_search), in, out, 0, bang,
                        aliases);
}

} // namespace

void array_search_init()
{
    s_indexof = search_class("array.indexof", 2, 0, (method)indexof_bang);
    declare_attr(s_indexof, "all", "char", offsetof(t_search, all), "Output all matching indices", "onoff", nullptr,
                 false);
    declare_attr(s_indexof, "offset", "long", offsetof(t_search, offset), "Offset in array to begin search", nullptr,
                 nullptr, false);
    attr_clip(s_indexof, "offset", 0);
    s_compare = search_class("array.compare", 2, 0, (method)compare_bang);
    s_change = search_class("array.change", 2, 1, (method)compare_bang);
    for (vekclass *c : {s_compare, s_change})
        declare_attr(c, "unordered", "char", offsetof(t_search, unordered), "Ignore Order", "onoff", nullptr, false);
    s_union = search_class("array.union", 2, 1, (method)union_bang, {"array.unique", "array.sect"});
    /* the counts are each instance's own */
    s_routepass = search_class("array.routepass", 0, 0, (method)routepass_bang);
    class_addmethod(s_routepass, (method)routepass_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(s_routepass, (method)routepass_assist, "assist", ATOM_CANT, 0);
}

} // namespace vekobj
