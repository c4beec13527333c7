/* The array operators that ask the patch about each element: sort (a
 * merge sort whose comparisons are questions), filter, some and every,
 * map and reduce.
 *
 * A run works on a private clone of the input taken at "bang" and moves
 * only when an answer arrives: at once, while the question is still being
 * sent (the in-output flag is set, so the answer is only recorded and the
 * sender consumes it), or later (the answer handler resumes the run). The
 * run mutex is recursive for that reason and is released for every send;
 * a generation number tells a resumed sender that a "bang" or "cancel"
 * during its send replaced the run. */
#include "objects/dataops.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vekobj {

namespace {

enum { SORT, FILTER, SOME, MAP, REDUCE };
constexpr long NONE = -1;

struct t_callback {
    t_dataop d;
    systhread_mutex run;
    char inoutput;
    long generation;
    _atomarray *copy;       /* the run's input, null when idle */
    long cursor;
    t_atom_long response;   /* sort, filter, some: -1 waiting */
    atom answer;            /* map, reduce: kind 0 none yet */
    char *include;          /* filter, some */
    atom *results;          /* map */
    atom initial;           /* reduce */
    long simple;            /* sort */
    long *next;             /* sort: the work list over copy's elements */
    long head, tail, p, q, psize, qsize, insize, merges;
    char inmerge;
    outlet *element, *index, *second, *result;
    void *proxy;
};

vekclass *s_sort, *s_filter, *s_some, *s_map, *s_reduce;

const Hints h_sort{{"array in", "sort comparison response (0/1)"},
                   {"sorted array out", "sort comparison output 1", "sort comparison output 2"}};
const Hints h_filter{{"array in", "filter inclusion response (0/1)"},
                     {"filtered array out", "element value", "element index"}};
const Hints h_some[2] = {
    {{"array in", "test response (0/1)"}, {"some elements of input array pass test (0/1)", "element value",
                                           "element index"}},
    {{"array in", "test response (0/1)"}, {"every element of input array passes test (0/1)", "element value",
                                           "element index"}}};
const Hints h_map{{"array in", "map response"}, {"mapped array out", "element value", "element index"}};
const Hints h_reduce{{"array in", "reduce response"},
                     {"reduced value out", "accumulated value", "element value", "element index"}};

long kind_of(t_callback *x)
{
    vekclass *c = object_class(x);
    return c == s_sort ? SORT : c == s_filter ? FILTER : c == s_some ? SOME : c == s_map ? MAP : REDUCE;
}

void free_atom(atom *a)
{
    if (a->a_type == ATOM_OBJ && a->a_w.w_obj)
        object_free(a->a_w.w_obj);
    a->a_type = 0;
    a->a_w.w_obj = nullptr;
}

atom copy_atom(const atom &a)
{
    atom c = a;
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
        c.a_w.w_obj = (object *)object_clone(a.a_w.w_obj);
    return c;
}

/* Drops the run and everything it holds; the answer slots go back to
 * waiting. */
void drop_run(t_callback *x)
{
    x->generation++;
    if (x->results) {
        for (long i = 0; x->copy && i < x->copy->ac; i++)
            free_atom(&x->results[i]);
        sysmem_freeptr(x->results);
    }
    x->results = nullptr;
    if (x->copy)
        object_free(x->copy);
    x->copy = nullptr;
    if (x->include)
        sysmem_freeptr(x->include);
    x->include = nullptr;
    if (x->next)
        sysmem_freeptr(x->next);
    x->next = nullptr;
    free_atom(&x->answer);
    x->response = NONE;
    x->cursor = -1;
    x->inmerge = 0;
}

/* Sends one element as a question: a float, an int, or a message of its
 * prepared symbol. */
void ask_element(outlet *o, const atom &prepared)
{
    emit_element(o, &prepared);
}

/* Sends with the run mutex released; false when the run was replaced
 * meanwhile. */
template <class F> bool send_question(t_callback *x, F send)
{
    long gen = x->generation;
    x->inoutput = 1;
    systhread_mutex_unlock(x->run);
    send();
    systhread_mutex_lock(x->run);
    x->inoutput = 0;
    return gen == x->generation;
}

/* ---- filter, some, map, reduce ---- */

bool answered(t_callback *x, long kind)
{
    return kind == MAP || kind == REDUCE ? x->answer.a_type != 0 : x->response != NONE;
}

/* The answer for the current element goes where the run keeps it. */
void store_answer(t_callback *x, long kind)
{
    if (kind == FILTER || kind == SOME)
        x->include[x->cursor] = (char)x->response;
    else if (kind == MAP) {
        x->results[x->cursor] = x->answer;
        x->answer.a_type = 0;
    }
    /* reduce: the answer stays as the next accumulator */
}

/* Asks about the current element; false when the run was replaced. */
bool ask(t_callback *x, long kind)
{
    atom element, acc;
    void *held = nullptr, *accheld = nullptr;
    arrayobj_prep_atom_for_output(&x->copy->av[x->cursor], &element, &held, 0);
    atom sent;
    sent.a_type = 0;
    if (kind == REDUCE) {
        sent = x->cursor == 0 ? copy_atom(x->initial) : x->answer;
        x->answer.a_type = 0;
        arrayobj_prep_atom_for_output(&sent, &acc, &accheld, 0);
    } else if (kind == MAP) {
        free_atom(&x->answer);
    } else {
        x->response = NONE;
    }
    long i = x->cursor;
    bool same = send_question(x, [&] {
        outlet_int(x->index, i);
        ask_element(x->element, element);
        if (kind == REDUCE)
            ask_element(x->second, acc);
    });
    if (held)
        object_release(held);
    if (accheld)
        object_release(accheld);
    free_atom(&sent);
    return same;
}

void finish_run(t_callback *x, long kind)
{
    long n = x->copy->ac;
    if (kind == FILTER || kind == MAP) {
        {
            Computing<_atomarray> c(x);
            if (_atomarray *o = c.out(0)) {
                if (kind == MAP) {
                    atomarray_setatoms_nolock(o, n, x->results); /* the results are handed over */
                    sysmem_freeptr(x->results);
                    x->results = nullptr;
                } else {
                    atomarray_setatoms_nolock(o, 0, nullptr);
                    for (long i = 0; i < n; i++)
                        if (x->include[i])
                            append_copies(o, 1, &x->copy->av[i]);
                }
            }
        }
        drop_run(x);
        systhread_mutex_unlock(x->run);
        arrayobj_outlet_send(x, 0);
        systhread_mutex_lock(x->run);
        return;
    }
    if (kind == SOME) {
        long yes = 0;
        for (long i = 0; i < n; i++)
            yes += x->include[i] ? 1 : 0;
        long every = x->d.mode == 1;
        drop_run(x);
        systhread_mutex_unlock(x->run);
        outlet_int(x->result, every ? yes == n : yes != 0);
        systhread_mutex_lock(x->run);
        return;
    }
    atom last = x->answer;
    x->answer.a_type = 0;
    drop_run(x);
    systhread_mutex_unlock(x->run);
    if (last.a_type != 0)
        emit_value(x->result, &last);
    free_atom(&last);
    systhread_mutex_lock(x->run);
}

/* Runs until an answer is missing or the run ends (run mutex held). */
void run_loop(t_callback *x, long kind)
{
    while (x->copy) {
        if (x->cursor >= 0 && answered(x, kind))
            store_answer(x, kind);
        else if (x->cursor >= 0)
            return; /* waiting */
        if (++x->cursor >= x->copy->ac)
            return finish_run(x, kind);
        if (!ask(x, kind))
            return;
        if (!answered(x, kind))
            return;
    }
}

/* A new run on the input (dropping any pending one); false without one. */
bool start_run(t_callback *x, long kind)
{
    Computing<_atomarray> c(x);
    _atomarray *in = c.in(0);
    if (!in)
        return false;
    drop_run(x);
    x->copy = atomarray_clone(in);
    long n = x->copy ? x->copy->ac : 0;
    if (kind == FILTER || kind == SOME)
        x->include = (char *)sysmem_newptrclear(n > 0 ? n : 1);
    if (kind == MAP)
        x->results = (atom *)sysmem_newptrclear((n > 0 ? n : 1) * (long)sizeof(atom));
    return x->copy != nullptr;
}

void element_bang(t_callback *x)
{
    long kind = kind_of(x);
    systhread_mutex_lock(x->run);
    if (start_run(x, kind))
        run_loop(x, kind);
    systhread_mutex_unlock(x->run);
}

void element_in1(t_callback *x, t_atom_long n)
{
    long kind = kind_of(x);
    systhread_mutex_lock(x->run);
    if (x->copy && x->response == NONE) {
        x->response = n != 0;
        if (!x->inoutput)
            run_loop(x, kind);
    }
    systhread_mutex_unlock(x->run);
}

/* One atom from an answer message (see the answer rules of map/reduce). */
atom answer_atom(long argc, atom *argv, long kind)
{
    atom a;
    bool named = kind == ARRAYOBJ_DICTIONARY || kind == ARRAYOBJ_ARRAY || kind == ARRAYOBJ_STRING;
    if (argc == 1 && argv[0].a_type == ATOM_OBJ)
        return copy_atom(argv[0]);
    if (argc == 1 && !named)
        return argv[0];
    _atomarray *nested = atomarray_new(0, nullptr);
    atomarray_flags(nested, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_setatoms_clone(nested, argc, argv);
    atom_setobj(&a, nested);
    return a;
}

void value_atomproc(t_callback *x, long argc, atom *argv, long kind)
{
    if (arrayobj_inletindex(x) != 1)
        return arrayobj_atomproc_default(x, argc, argv, kind);
    long k = kind_of(x);
    systhread_mutex_lock(x->run);
    if (x->copy && x->answer.a_type == 0) {
        x->answer = answer_atom(argc, argv, kind);
        if (!x->inoutput)
            run_loop(x, k);
    }
    systhread_mutex_unlock(x->run);
}

void callback_cancel(t_callback *x)
{
    systhread_mutex_lock(x->run);
    drop_run(x);
    systhread_mutex_unlock(x->run);
}

/* ---- sort ---- */

bool is_number(const atom &a)
{
    return a.a_type == ATOM_LONG || a.a_type == ATOM_FLOAT;
}

const char *text_of_atom(const atom &a)
{
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym->name;
    if (atomisstring(&a)) {
        const char *t = string_getptr((_string *)a.a_w.w_obj);
        return t ? t : "";
    }
    return nullptr;
}

/* a before b in the ascending order: numbers by value, texts by bytes,
 * texts before numbers, nothing else before anything. */
bool ascending_before(const atom &a, const atom &b)
{
    if (is_number(a) && is_number(b)) {
        if (a.a_type == ATOM_LONG && b.a_type == ATOM_LONG)
            return a.a_w.w_long < b.a_w.w_long;
        return atom_getfloat(&a) < atom_getfloat(&b);
    }
    const char *ta = text_of_atom(a), *tb = text_of_atom(b);
    if (ta && tb)
        return strcmp(ta, tb) < 0;
    return ta && is_number(b);
}

void start_pass(t_callback *x)
{
    x->p = x->head;
    x->head = x->tail = NONE;
    x->merges = 0;
    x->inmerge = 0;
}

void take(t_callback *x, bool first)
{
    long e;
    if (first) {
        e = x->p;
        x->p = x->next[e];
        x->psize--;
    } else {
        e = x->q;
        x->q = x->next[e];
        x->qsize--;
    }
    if (x->tail == NONE)
        x->head = e;
    else
        x->next[x->tail] = e;
    x->tail = e;
}

/* The sorted elements (the clone's own, moved) into the outlet value. */
void sort_finish(t_callback *x, const std::vector<atom> &ordered)
{
    {
        Computing<_atomarray> c(x);
        if (_atomarray *o = c.out(0)) {
            atomarray_setatoms_nolock(o, 0, nullptr);
            atomarray_setatoms_nolock(o, (long)ordered.size(), ordered.data());
            x->copy->ac = 0;
        }
    }
    drop_run(x);
    systhread_mutex_unlock(x->run);
    arrayobj_outlet_send(x, 0);
    systhread_mutex_lock(x->run);
}

void sort_finish(t_callback *x)
{
    std::vector<atom> ordered;
    ordered.reserve(x->copy->ac);
    for (long e = x->head; e != NONE; e = x->next[e])
        ordered.push_back(x->copy->av[e]);
    sort_finish(x, ordered);
}

/* Asks whether the first run's head comes after the second's. */
bool sort_ask(t_callback *x)
{
    atom first, second;
    void *h1 = nullptr, *h2 = nullptr;
    arrayobj_prep_atom_for_output(&x->copy->av[x->p], &first, &h1, 0);
    arrayobj_prep_atom_for_output(&x->copy->av[x->q], &second, &h2, 0);
    bool same = send_question(x, [&] {
        ask_element(x->second, second);
        ask_element(x->element, first);
    });
    if (h1)
        object_release(h1);
    if (h2)
        object_release(h2);
    return same;
}

/* The bottom-up merge, resumable at any comparison (run mutex held). */
void sort_continue(t_callback *x)
{
    while (x->copy) {
        if (!x->inmerge) {
            if (x->p == NONE) {
                if (x->tail != NONE)
                    x->next[x->tail] = NONE;
                if (x->merges <= 1)
                    return sort_finish(x);
                x->insize *= 2;
                start_pass(x);
                continue;
            }
            x->merges++;
            x->q = x->p;
            x->psize = 0;
            for (long i = 0; i < x->insize && x->q != NONE; i++) {
                x->psize++;
                x->q = x->next[x->q];
            }
            x->qsize = x->insize;
            x->inmerge = 1;
        }
        if (!(x->psize > 0 || (x->qsize > 0 && x->q != NONE))) {
            x->inmerge = 0;
            x->p = x->q;
            continue;
        }
        bool first;
        if (x->psize == 0)
            first = false;
        else if (x->qsize == 0 || x->q == NONE)
            first = true;
        else {
            if (x->response == NONE && (!sort_ask(x) || x->response == NONE))
                return; /* replaced, or waiting for the answer */
            first = x->response == 1;
            x->response = NONE;
        }
        take(x, first);
    }
}

/* Simple mode: the same bottom-up merge over the elements themselves
 * (the same runs and the same choice at every step as the list merge, so
 * the same order). */
void sort_simple(t_callback *x)
{
    long n = x->copy->ac;
    std::vector<atom> from(x->copy->av, x->copy->av + n), to(n);
    bool ascending = x->simple == 1;
    for (long w = 1; w < n; w *= 2) {
        for (long lo = 0; lo < n; lo += 2 * w) {
            long mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n), p = lo, q = mid, k = lo;
            while (p < mid || q < hi) {
                bool first = q >= hi || (p < mid && ascending_before(from[p], from[q]) == ascending);
                to[k++] = first ? from[p++] : from[q++];
            }
        }
        from.swap(to);
    }
    sort_finish(x, from);
}

void sort_bang(t_callback *x)
{
    systhread_mutex_lock(x->run);
    long n = start_run(x, SORT) ? x->copy->ac : 0;
    if (n > 0) {
        x->next = (long *)sysmem_newptr(n * (long)sizeof(long));
        for (long i = 0; i < n; i++)
            x->next[i] = i + 1 < n ? i + 1 : NONE;
        x->head = 0;
        x->insize = 1;
        if (x->simple) {
            sort_simple(x);
        } else {
            start_pass(x);
            sort_continue(x);
        }
    } else {
        drop_run(x);
    }
    systhread_mutex_unlock(x->run);
}

void sort_in1(t_callback *x, t_atom_long n)
{
    if (x->simple)
        return;
    systhread_mutex_lock(x->run);
    if (x->copy && x->response == NONE) {
        x->response = n == 0 ? 1 : 0;
        if (!x->inoutput)
            sort_continue(x);
    }
    systhread_mutex_unlock(x->run);
}

void sort_assist(t_callback *x, void *, long kind, long index, char *text)
{
    if (x->simple && kind == ASSIST_INLET && index == 1)
        return assist(text, "disabled in simple sort mode");
    if (x->simple && kind == ASSIST_OUTLET && index > 0)
        return assist(text, "%s (inactive)", h_sort.out[index < 3 ? index : 2]);
    assist_table(text, kind, index, h_sort.in.data(), 2, h_sort.out.data(), 3);
}

/* ---- reduce's initial value ---- */

t_vek_err initial_set(t_callback *x, void *, long argc, atom *argv)
{
    atom v;
    if (argc <= 0)
        atom_setlong(&v, 0);
    else if (argc == 1)
        v = copy_atom(argv[0]);
    else
        v = answer_atom(argc, argv, 0);
    free_atom(&x->initial);
    x->initial = v;
    return VEK_ERR_NONE;
}

t_vek_err initial_get(t_callback *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    **argv = x->initial;
    return VEK_ERR_NONE;
}

/* ---- creation ---- */

void *callback_new(symbol *s, long argc, atom *argv)
{
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    long kind = c == s_sort ? SORT : c == s_filter ? FILTER : c == s_some ? SOME : c == s_map ? MAP : REDUCE;
    long mode = kind == SOME ? mode_of(s, {"array.some", "array.every"}) : 0;
    const Hints *h = kind == SORT     ? &h_sort
                     : kind == FILTER ? &h_filter
                     : kind == SOME   ? &h_some[mode]
                     : kind == MAP    ? &h_map
                                      : &h_reduce;
    auto *x = (t_callback *)dataop_alloc(c, s, mode, h);
    if (!x)
        return nullptr;
    systhread_mutex_new(&x->run, SYSTHREAD_MUTEX_RECURSIVE);
    x->cursor = -1;
    x->response = NONE;
    atom_setlong(&x->initial, 0);
    if (kind == MAP || kind == REDUCE)
        x->proxy = proxy_new(x, 1, nullptr);
    else
        intin(x, 1);
    if (kind == SORT) {
        x->second = outlet_new(x, nullptr);
        x->element = outlet_new(x, nullptr);
        arrayobj_setupobject_direct(x, 1, 1);
    } else {
        x->index = outlet_new(x, nullptr);
        x->element = outlet_new(x, nullptr);
        if (kind == REDUCE)
            x->second = outlet_new(x, nullptr);
        if (kind == FILTER || kind == MAP)
            arrayobj_setupobject_direct(x, 1, 1);
        else {
            arrayobj_setupobject_direct(x, 1, 0);
            x->result = outlet_new(x, nullptr);
        }
    }
    if (kind == SORT || kind == FILTER)
        arrayobj_createatomcache(x, nullptr);
    attr_args_process(x, (short)argc, argv);
    return x;
}

void callback_free(t_callback *x)
{
    drop_run(x);
    free_atom(&x->initial);
    if (x->proxy)
        proxy_delete(x->proxy);
    if (x->run)
        systhread_mutex_free(x->run);
}

vekclass *callback_class(const char *name, method bang, std::vector<const char *> aliases = {})
{
    vekclass *c = dataop_class(false, name, (method)callback_new, (method)callback_free, sizeof(t_callback), 1,
                               name == std::string("array.some") || name == std::string("array.reduce") ? 0 : 1, 0,
                               bang, aliases);
    class_addmethod(c, (method)callback_cancel, "cancel", 0);
    return c;
}

} // namespace

void array_callback_init()
{
    s_sort = callback_class("array.sort", (method)sort_bang);
    class_addmethod(s_sort, (method)sort_in1, "in1", ATOM_LONG, 0);
    class_addmethod(s_sort, (method)sort_assist, "assist", ATOM_CANT, 0);
    declare_attr(s_sort, "simple", "long", offsetof(t_callback, simple), "Simple sorting mode", "enumindex", nullptr,
                 false);
    attr_setting(s_sort, "simple", "enumvals", "Off Ascending Descending");
    attr_clip(s_sort, "simple", 0, true, 2);
    s_filter = callback_class("array.filter", (method)element_bang);
    s_some = callback_class("array.some", (method)element_bang, {"array.every"});
    for (vekclass *c : {s_filter, s_some})
        class_addmethod(c, (method)element_in1, "in1", ATOM_LONG, 0);
    s_map = callback_class("array.map", (method)element_bang);
    s_reduce = callback_class("array.reduce", (method)element_bang);
    for (vekclass *c : {s_map, s_reduce})
        class_addmethod(c, (method)value_atomproc, "atomproc", ATOM_CANT, 0);
    _attr *a = attr_offset_new("initial", VEK_SYM("atom"), 0, (method)initial_get, (method)initial_set,
                               offsetof(t_callback, initial));
    class_addattr(s_reduce, a);
    atom label;
    atom_setsym(&label, gensym_tr("Initial Accumulator Value"));
    class_attr_addattr_atoms(s_reduce, "initial", "label", VEK_SYM("symbol"), 0, 1, &label);
}

} // namespace vekobj
