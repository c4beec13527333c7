/* The array operators that turn an array into plain messages (iter and
 * foreach, tolist, tosymbol, tostring) or keep one across inputs: the
 * sliding window of stream and tuplewise, the stack and queue of push,
 * pop, shift and unshift.
 *
 * Elements leave as plain messages prepared under the locks and sent
 * after them; the window and the accumulated array are the outlet values
 * themselves, so they persist and stay readable by name. */
#include "objects/dataops.h"
#include "kernel/data/arrayreg.h"
#include "kernel/data/stringreg.h"

namespace vekobj {

namespace {

// One struct serves the four classes registered below. Each class uses its own group of fields,
// and d.mode tells apart the creation names that share a class. Fields of another class stay
// unused, so iter_free tests text and proxy before giving them up.
struct t_iter {
    t_dataop d;
    outlet *element, *index, *finish;
    /* tolist */
    char flatten, prefersym;
    _string *text;
    symbol *textname;
    /* stream */
    t_atom_long length, counter;
    // Number of the newest stream_bang. A run keeps the value it started with and stops once the
    // two differ.
    long runs;
    void *proxy;
    /* push */
    char wrapmode, reset, dropleft, leftinput;
};

vekclass *s_iter, *s_tolist, *s_stream, *s_push;

const Hints h_iter{{"array in"}, {"iterated array elements"}};
const Hints h_foreach{{"array in"}, {"bang when finished", "element value", "element index"}};
const Hints h_tolist[3] = {{{"array in"}, {"list out"}}, {{"array in"}, {"symbol out"}}, {{"array in"}, {"string out"}}};
const Hints h_stream{{"array in", "length in"}, {"streamed array out", ""}};
const Hints h_push[4] = {
    {{"array in", "array in"}, {"pushed array out"}},
    {{"bang, 'clear' in", "array in"}, {"array is empty bang", "popped element", "popped array out"}},
    {{"array in", "array in"}, {"unshifted array out"}},
    {{"bang, 'clear' in", "array in"}, {"array is empty bang", "shifted element", "shifted array out"}},
};

/* ---- iter and foreach ---- */

void iter_bang(t_iter *x)
{
    // Elements are prepared while the values are locked and sent with the locks released, so
    // whatever the outlets trigger can reach the same array again.
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0);
    long n = a ? a->ac : 0;
    // An absent or empty array sends nothing, not even the finish bang of foreach.
    if (n == 0)
        return;
    // The buffer is split in two: n atoms for the prepared elements, then the room of n more
    // atoms, reused as n pointers. For n = 3, prepared takes slots 0 to 2 and held begins at slot
    // 3. This needs a pointer to be no larger than an atom.
    Scratch s(x, 2 * n);
    atom *prepared = s.get();
    if (!prepared)
        return;
    void **held = (void **)(prepared + n);
    for (long i = 0; i < n; i++) {
        // A slot the preparation leaves alone must read as null, since the sending loop releases
        // any non-null entry.
        held[i] = nullptr;
        arrayobj_prep_atom_for_output(&a->av[i], &prepared[i], &held[i], 0);
    }
    c.release();
    // foreach sends index and then element for one position before moving on, so a receiver
    // already has the index when the element arrives. The hold on an element's object lasts until
    // its send has returned.
    for (long i = 0; i < n; i++) {
        if (x->d.mode == 1)
            outlet_int(x->index, i);
        emit_element(x->element, &prepared[i], "<unknown");
        if (held[i])
            object_release(held[i]);
    }
    if (x->d.mode == 1)
        outlet_bang(x->finish);
}

/* ---- tolist, tosymbol, tostring ---- */

void walk(t_iter *x, _atomarray *a, Prepared &p)
{
    // Recursion puts a nested array's elements where the array stood: with flatten on, [1, [2,
    // [3]], 4] becomes 1 2 3 4. With flatten off, the nested array is prepared like any other
    // element.
    for (long i = 0; i < a->ac; i++) {
        if (x->flatten && atomisatomarray(&a->av[i])) {
            walk(x, (_atomarray *)a->av[i].a_w.w_obj, p);
            continue;
        }
        atom out;
        void *held = nullptr;
        arrayobj_prep_atom_for_output(&a->av[i], &out, &held, x->prefersym);
        p.atoms.push_back(out);
        if (held)
            p.held.push_back(held);
    }
}

void send_list(outlet *o, const std::vector<atom> &v)
{
    long n = (long)v.size();
    // An empty result sends no message, and the tests on v[0] below need at least one atom.
    if (n == 0)
        return;
    if (n == 1)
        return emit_element(o, &v[0]);
    // The first atom decides the form of the message, because a leading symbol has to be the
    // selector. 5 foo leaves as a list, foo 5 as message foo with the argument 5.
    if (v[0].a_type == ATOM_LONG || v[0].a_type == ATOM_FLOAT)
        outlet_list(o, nullptr, n, v.data());
    else if (v[0].a_type == ATOM_SYM)
        outlet_anything(o, v[0].a_w.w_sym, n - 1, v.data() + 1);
    else
        outlet_anything(o, gensym("<unknown>"), n, v.data());
}

void tolist_bang(t_iter *x)
{
    Computing<_atomarray> c(x);
    _atomarray *a = c.in(0);
    if (!a)
        return;
    if (x->d.mode == 0) {
        Prepared p;
        p.atoms.reserve(a->ac);
        walk(x, a, p);
        c.release();
        send_list(x->element, p.atoms);
        // The atoms sent may refer to objects kept in p.held, so these are let go after the send
        // and not together with the locks.
        release_prepared(p);
        return;
    }
    // tosymbol (mode 1) and tostring (mode 2) turn the whole array into one text. Both keep a copy
    // of their own, in the symbol table or in x->text, so the text can be freed before the output.
    _string *json = arrayobj_atomarray_stringify(a);
    if (!json)
        return;
    if (x->d.mode == 2)
        string_clone_to_existing(json, x->text);
    symbol *whole = x->d.mode == 1 ? gensym(string_getptr(json)) : nullptr;
    object_free(json);
    c.release();
    if (whole)
        outlet_anything(x->element, whole, 0, nullptr);
    else
        outlet_string(x->element, x->textname);
}

/* ---- stream and tuplewise ---- */

/* Reports whether the window is full and sends it when it is. */
void stream_report(t_iter *x, bool full)
{
    // The right outlet goes first. array.stream sends 1 or 0 on each report, array.tuplewise a
    // running index and that just for a full window. The first full window after a clear carries
    // 0, as the counter is raised after it is read.
    if (x->d.mode == 0)
        outlet_int(x->index, full ? 1 : 0);
    else if (full)
        outlet_int(x->index, x->counter++);
    if (full)
        arrayobj_outlet_send(x, 0);
}

/* One element into the window, which owns it from now on. */
void stream_add(t_iter *x, _atomarray *w, const atom &e)
{
    // The sign of length gives the direction, its magnitude the size. Length 3 turns window 1 2 3
    // and new element 4 into 2 3 4; length -3 turns 3 2 1 and 4 into 4 3 2.
    long size = (long)(x->length < 0 ? -x->length : x->length);
    if (x->length >= 0) {
        atomarray_appendatoms_nolock(w, 1, &e);
        while (w->ac > size)
            atomarray_deleteindex_nolock(w, 0, 1);
    } else {
        atomarray_insertatom_atindex_nolock(w, 0, &e);
        while (w->ac > size)
            atomarray_deleteindex_nolock(w, w->ac - 1, 1);
    }
}

void stream_bang(t_iter *x)
{
    // A send below can lead back into this method. The inner call raises runs, and the outer loop
    // then sees that its own number is no longer the newest.
    long run = ++x->runs;
    Computing<_atomarray> c(x);
    _atomarray *in = c.in(0), *w = c.out(0);
    if (!in || !w)
        return;
    long size = (long)(x->length < 0 ? -x->length : x->length);
    // A bang without new elements reports the window as it stands and adds nothing to it.
    if (in->ac == 0) {
        bool full = w->ac >= size;
        c.release();
        return stream_report(x, full);
    }
    /* the input is taken out whole; a new input during the sends starts a
     * run of its own and ends this one */
    std::vector<atom> pending(in->av, in->av + in->ac);
    // pending owns the elements from here. Zeroing the count, instead of clearing the array,
    // leaves their objects alive, and a later bang does not add them twice.
    in->ac = 0;
    size_t k = 0;
    for (; k < pending.size() && run == x->runs; k++) {
        stream_add(x, w, pending[k]);
        bool full = w->ac >= size;
        c.release();
        stream_report(x, full);
        c.relock();
        w = c.out(0);
    }
    // Elements from k on never reached the window, so their objects are still owned here. Those
    // before k belong to the window and must not be freed.
    for (; k < pending.size(); k++)
        if (pending[k].a_type == ATOM_OBJ)
            object_free(pending[k].a_w.w_obj);
}

void stream_clear(t_iter *x)
{
    {
        // The inner block drops the locks before the outlet call. array.stream reports that its
        // window is no longer full, while array.tuplewise silently restarts its index at 0.
        Computing<_atomarray> c(x);
        if (c.out(0))
            atomarray_setatoms_nolock(c.out(0), 0, nullptr);
    }
    if (x->d.mode == 0)
        outlet_int(x->index, 0);
    else
        x->counter = 0;
}

void stream_number(t_iter *x, const atom &a, long kind)
{
    // A number in inlet 1 is the new window length, and the old window goes with it, as it was
    // gathered for another size or direction. In the left inlet the number is stored as a
    // one-element array.
    if (arrayobj_inletindex(x) == 1) {
        x->length = atom_number(&a);
        stream_clear(x);
        return;
    }
    arrayobj_setatoms(x, nullptr, 1, &a, kind);
}

void stream_int(t_iter *x, t_atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    stream_number(x, a, ARRAYOBJ_INT);
}

void stream_float(t_iter *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    stream_number(x, a, ARRAYOBJ_FLOAT);
}

void stream_assist(t_iter *x, void *, long kind, long index, char *text)
{
    if (kind == ASSIST_OUTLET && index == 1) {
        if (x->d.mode == 0)
            return assist(text, "1 if %ld elements are defined", (long)(x->length < 0 ? -x->length : x->length));
        return assist(text, "0-based output index since the last clear message was received");
    }
    assist_table(text, kind, index, h_stream.in.data(), 2, h_stream.out.data(), 1);
}

/* ---- push, pop, shift, unshift ---- */

enum { PUSH, POP, UNSHIFT, SHIFT };

void push_atomproc(t_iter *x, long argc, atom *argv, long kind)
{
    // A right value does not replace the accumulated array at once: reset leaves that to the next
    // bang. dropleft marks the left contents as older than this value, so they are not added to
    // the new array; a later left input takes the mark away.
    if (arrayobj_inletindex(x) == 1) {
        arrayobj_atomproc_default(x, argc, argv, kind);
        x->reset = x->dropleft = 1;
        x->leftinput = 0;
        return;
    }
    x->dropleft = 0;
    x->leftinput = 1;
    if (x->d.mode == POP)
        return object_warn((object *)x, "only accepts bang or 'clear' in left inlet");
    if (x->d.mode == SHIFT)
        return;
    // With wrapmode on, the message 1 2 3 is stored as the single element [1, 2, 3], so push and
    // unshift add one nested array instead of three elements.
    if (!x->wrapmode)
        return arrayobj_atomproc_default(x, argc, argv, kind);
    _atomarray *inner = atomarray_new(0, nullptr);
    atomarray_flags(inner, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_setatoms_clone(inner, argc, argv);
    atom one;
    atom_setobj(&one, inner);
    arrayobj_atomproc_default(x, 1, &one, kind); /* stores a clone */
    object_free(inner);
}

void push_clear(t_iter *x)
{
    Computing<_atomarray> c(x);
    // The right value is emptied too; otherwise the reset on the next bang would bring its
    // contents back.
    if (c.in(1))
        atomarray_setatoms_nolock(c.in(1), 0, nullptr);
    if (c.out(0))
        atomarray_setatoms_nolock(c.out(0), 0, nullptr);
    x->reset = x->dropleft = 1;
    x->leftinput = 0;
}

/* The accumulated array from inlet 1 after a new value there. */
void push_reset(t_iter *x, _atomarray *left, _atomarray *right, _atomarray *acc)
{
    if (x->dropleft)
        atomarray_setatoms_nolock(left, 0, nullptr);
    std::vector<atom> v(right->ac > 0 ? right->ac : 1);
    long n = right->ac > 0 ? dictobj_convertatoms2(right->ac, right->av, v.data()) : 0;
    set_copies(acc, n, v.data()); /* copies of anything the conversion did not copy */
    // acc has its own copies by now. An object that differs from the one in right was made by the
    // conversion and is freed here; one that is the same still belongs to the right inlet.
    for (long i = 0; i < n; i++)
        if (v[i].a_type == ATOM_OBJ && (i >= right->ac || v[i].a_w.w_obj != right->av[i].a_w.w_obj))
            object_free(v[i].a_w.w_obj);
    x->reset = 0;
}

void push_bang(t_iter *x)
{
    Computing<_atomarray> c(x);
    _atomarray *left = c.in(0), *right = c.in(1), *acc = c.out(0);
    if (!left || !right || !acc)
        return;
    // The reset comes before the operation, so a pop after a new right value takes from that
    // value's elements.
    if (x->reset)
        push_reset(x, left, right, acc);
    atom removed;
    bool took = false;
    if ((x->d.mode == POP || x->d.mode == SHIFT) && acc->ac > 0) {
        long at = x->d.mode == POP ? acc->ac - 1 : 0;
        removed = acc->av[at];
        atomarray_deleteindex_nolock(acc, at, 0); /* ours now */
        took = true;
    } else if (x->d.mode == PUSH && x->leftinput) {
        // Push and unshift act when the left inlet got something since the last bang. A bang alone
        // sends the accumulated array again, unchanged.
        append_copies(acc, left->ac, left->av);
    } else if (x->d.mode == UNSHIFT && x->leftinput && left->ac > 0) {
        // With left 1 2 and accumulated 3 4, front becomes 1 2 3 4. The left part goes in as
        // copies, then the two old elements are appended from front + 2 without copying, as they
        // were already owned here.
        std::vector<atom> front(left->av, left->av + left->ac);
        front.insert(front.end(), acc->av, acc->av + acc->ac);
        long old = acc->ac;
        acc->ac = 0; /* its elements move into the new contents */
        set_copies(acc, left->ac, left->av);
        atomarray_appendatoms_nolock(acc, old, front.data() + left->ac);
    }
    atomarray_setatoms_nolock(left, 0, nullptr);
    x->dropleft = x->leftinput = 0;
    c.release();
    // The array leaves first. Pop and shift then send the element taken, or a bang when there was
    // none, and free the element's object after its send, because no array owns it any more.
    arrayobj_outlet_send(x, 0);
    if (x->d.mode != POP && x->d.mode != SHIFT)
        return;
    if (!took)
        return (void)outlet_bang(x->finish);
    emit_value(x->element, &removed);
    if (removed.a_type == ATOM_OBJ && removed.a_w.w_obj)
        object_free(removed.a_w.w_obj);
}

/* ---- creation ---- */

/* Attributes that a mode does not use are disabled and hidden. */
void hide_unused_attrs(t_iter *x, vekclass *c)
{
    std::vector<const char *> unused;
    if (c == s_tolist && x->d.mode != 0)
        unused = {"flatten", "prefersym"};
    if (c == s_push && (x->d.mode == POP || x->d.mode == SHIFT))
        unused = {"wrapmode"};
    for (const char *name : unused) {
        object_attr_setdisabled(x, gensym(name), 1);
        object_attr_setinvisible(x, gensym(name), 1);
    }
}

void *iter_new(symbol *s, long argc, atom *argv)
{
    // Names that share a class arrive here with the same c, so s is needed to pick the mode.
    // Outlets are made right to left, so the order of the calls below is the layout: foreach makes
    // index, element and finish in turn.
    vekclass *c = class_findbyname(VEK_SYM("box"), s);
    t_iter *x = nullptr;
    if (c == s_iter) {
        long mode = mode_of(s, {"array.iter", "array.foreach"});
        if (!(x = (t_iter *)dataop_alloc(c, s, mode, mode ? &h_foreach : &h_iter)))
            return nullptr;
        arrayobj_setupobject_direct(x, 1, 0);
        if (mode)
            x->index = outlet_new(x, nullptr);
        x->element = outlet_new(x, nullptr);
        if (mode)
            x->finish = outlet_new(x, nullptr);
    } else if (c == s_tolist) {
        long mode = mode_of(s, {"array.tolist", "array.tosymbol", "array.tostring"});
        if (!(x = (t_iter *)dataop_alloc(c, s, mode, &h_tolist[mode])))
            return nullptr;
        x->prefersym = 1;
        arrayobj_setupobject_direct(x, 1, 0);
        x->element = outlet_new(x, nullptr);
        if (mode == 2) {
            x->textname = nullptr;
            x->text = stringobj_register(string_new(""), &x->textname);
        }
    } else if (c == s_stream) {
        long mode = mode_of(s, {"array.stream", "array.tuplewise"});
        if (!(x = (t_iter *)dataop_alloc(c, s, mode, &h_stream)))
            return nullptr;
        std::vector<t_atom_long> n = number_args(argc, argv);
        x->length = n.empty() ? 0 : n[0];
        // Proxy and index outlet are made before the array value's own outlet, which places the
        // index outlet to its right.
        x->proxy = proxy_new(x, 1, nullptr);
        x->index = outlet_new(x, nullptr);
        arrayobj_setupobject_direct(x, 1, 1);
    } else {
        // The position in this list becomes the mode, so it must follow the order of the enum
        // PUSH, POP, UNSHIFT, SHIFT and of h_push.
        long mode = mode_of(s, {"array.push", "array.pop", "array.unshift", "array.shift"});
        if (!(x = (t_iter *)dataop_alloc(c, s, mode, &h_push[mode])))
            return nullptr;
        x->reset = x->dropleft = 1;
        arrayobj_setupobject_direct(x, 2, 1);
        if (mode == POP || mode == SHIFT) {
            x->element = outlet_new(x, nullptr);
            x->finish = outlet_new(x, nullptr);
        }
    }
    arrayobj_createatomcache(x, nullptr);
    attr_args_process(x, (short)argc, argv);
    hide_unused_attrs(x, c);
    return x;
}

void iter_free(t_iter *x)
{
    if (x->text)
        stringobj_release(x->text);
    if (x->proxy)
        proxy_delete(x->proxy);
}

vekclass *iter_class(const char *name, long in, long out, long mask, method bang, std::vector<const char *> aliases)
{
    return dataop_class(false, name, (method)iter_new, (method)iter_free, sizeof(t_iter), in, out, mask, bang,
                        aliases);
}

} // namespace

void array_iter_init()
{
    s_iter = iter_class("array.iter", 1, 0, 0, (method)iter_bang, {"array.foreach"});
    s_tolist = iter_class("array.tolist", 1, 0, 0, (method)tolist_bang, {"array.tosymbol", "array.tostring"});
    declare_attr(s_tolist, "flatten", "char", offsetof(t_iter, flatten), "Flatten subarrays", "onoff", nullptr, false);
    declare_attr(s_tolist, "prefersym", "char", offsetof(t_iter, prefersym), "Output strings as symbols if possible",
                 "onoff", nullptr, false);
    s_push = iter_class("array.push", 2, 1, 0, (method)push_bang, {"array.pop", "array.shift", "array.unshift"});
    class_addmethod(s_push, (method)push_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(s_push, (method)push_clear, "clear", 0);
    declare_attr(s_push, "wrapmode", "char", offsetof(t_iter, wrapmode), "Wrap elements in array", "onoff", nullptr,
                 false);
    // The mask names the message types that the class answers with its own methods, added below.
    s_stream = iter_class("array.stream", 1, 1, ARRAYOBJ_MASK_INT | ARRAYOBJ_MASK_FLOAT, (method)stream_bang,
                          {"array.tuplewise"});
    class_addmethod(s_stream, (method)stream_int, "int", ATOM_LONG, 0);
    class_addmethod(s_stream, (method)stream_float, "float", ATOM_FLOAT, 0);
    class_addmethod(s_stream, (method)stream_clear, "clear", 0);
    class_addmethod(s_stream, (method)stream_assist, "assist", ATOM_CANT, 0);
}

} // namespace vekobj
