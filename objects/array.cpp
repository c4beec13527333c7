/* array and arraywrap: a handle on a named atom array that replaces, edits
 * and sends it, by index or index path ("2[0]"), and its script twin.
 *
 * New contents always pass the operator layer's input stage (keywords,
 * cache) and land here as clones, so the shared empty constants are never
 * stored; every change touches "size" and sends "modified". */
#include "objects/common.h"
#include "kernel/data/arrayops.h"
#include "objects/dataops.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace vekobj {

namespace {

// State behind one handle, used by both the box and its script twin. `array` is a counted
// reference to the registered array called `name`, so several handles bound to one name edit the
// same contents. bind keeps the two fields in step, and the methods test `array` for null because
// a failed bind in array_new leaves the handle without one.
struct t_arrayobj {
    object ob;
    _atomarray *array;
    symbol *name;
    t_handleports ports; /* all null for the script twin */
};

vekclass *s_array_class, *s_arraywrap_class;

// Callers run this after the edit is complete and the array is unlocked (put waits for fun_atindex
// to return, for instance), so a listener that reads the array in answer to the notification sees
// the new contents and meets no lock held here.
void changed(t_arrayobj *x)
{
    object_attr_touch(x, VEK_SYM("size"));
    object_notify(x, VEK_SYM("modified"), nullptr);
}

// What goes out is the name, not the atoms, so receivers look up the shared array. With no data
// outlet this does nothing, which lets shared code call it for the script twin and during
// construction.
void send_name(t_arrayobj *x)
{
    if (x->ports.dataout)
        outlet_array(x->ports.dataout, x->name);
}

/* ---- binding ---- */

t_vek_err bind(t_arrayobj *x, symbol *requested)
{
    // A null or empty request gets a fresh unique name, so a handle always ends up on a name of
    // its own or on one asked for.
    symbol *name = requested && requested != vek_sym_empty() ? requested : symbol_unique();
    // Rebinding to the current name must stop here: going on would send a "modified" for no
    // change.
    if (name == x->name)
        return VEK_ERR_NONE;
    _atomarray *a = arrayobj_findregistered_retain(name);
    if (!a) {
        a = atomarray_new(0, nullptr);
        // With FREECHILDREN set, the array owns the objects stored in it; the replace case of
        // fun_atindex tests this flag before it frees an old element.
        atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
        // Registration hands back the array to use and may rewrite `name` through the pointer, so
        // both results are kept rather than the values passed in. On failure the handle stays on
        // its previous array and name.
        if (!(a = arrayobj_register(a, &name)))
            return VEK_ERR_GENERIC;
    }
    // The new array is installed before the old reference is dropped, so x->array never points at
    // a released array, even if the release frees it.
    _atomarray *old = x->array;
    x->array = a;
    x->name = name;
    if (old)
        arrayobj_release(old);
    changed(x);
    return VEK_ERR_NONE;
}

// Setter of the "name" attribute. It goes through bind because writing the field alone would leave
// `array` on the old contents. A missing or non-symbol value asks for a unique name.
t_vek_err name_set(t_arrayobj *x, void *, long argc, atom *argv)
{
    return bind(x, argc > 0 && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr);
}

t_vek_err size_get(t_arrayobj *x, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setlong(*argv, x->array ? atomarray_getsize(x->array) : 0);
    return VEK_ERR_NONE;
}

/* ---- contents ---- */

void array_atomproc(t_arrayobj *x, long argc, atom *argv, long)
{
    if (!x->array)
        return;
    atomarray_setatoms_clone(x->array, argc, argv);
    changed(x);
    // Only the box sends, and only for input that did not come through inlet 1: that inlet stores
    // the value silently, to be sent by a later bang.
    if (object_class(x) == s_array_class && proxy_getinlet(x) != 1)
        send_name(x);
}

/* Values after conversion (pair form on), the caller's to store. */
std::vector<atom> converted(long argc, atom *argv)
{
    std::vector<atom> v(argc > 0 ? argc : 0);
    // The vector first has room for one output per input, then is cut to the count the conversion
    // returns, which is smaller when several atoms fold into one value.
    v.resize(argc > 0 ? dictobj_convertatoms2(argc, argv, v.data()) : 0);
    return v;
}

void array_clear(t_arrayobj *x)
{
    if (!x->array)
        return;
    atomarray_clear(x->array);
    changed(x);
}

void array_shrink(t_arrayobj *x)
{
    if (x->array)
        atomarray_shrink(x->array);
}

void array_reserve(t_arrayobj *x, t_atom_long n)
{
    if (!x->array || n <= 0)
        return;
    // The realloc call is the variant that takes no lock itself, so the write lock has to be held
    // around it. Contents and size stay the same, hence no call to changed.
    atomarray_wrlock(x->array);
    atomarray_realloc_nolock(x->array, (long)n);
    atomarray_wrunlock(x->array);
}

void array_prepend(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    std::vector<atom> v = converted(argc, argv);
    if (!x->array || v.empty())
        return;
    atomarray_prependatoms(x->array, (long)v.size(), v.data());
    changed(x);
}

void array_append(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    std::vector<atom> v = converted(argc, argv);
    if (!x->array || v.empty())
        return;
    atomarray_appendatoms(x->array, (long)v.size(), v.data());
    changed(x);
}

/* ---- index paths ---- */

/* An index or index path: a number is one index, counted from the end when
 * negative; a symbol ("2[0]", "[2][0]") is a path whose last index is
 * taken as written and whose others count from the end. */
struct index_path {
    std::vector<long> steps; /* empty when nothing readable */
    bool number = false;
};

// Traced on "2[0]": the plain form reads 2, strchr moves to "[0]", the bracket form reads 0, and
// no further bracket ends the loop, giving steps {2, 0}. "[2][0]" gives the same steps. Reading
// stops at the first piece that is no number, keeping the steps before it. Float indexes are
// truncated, so 2.9 means 2.
index_path read_index(const atom *a)
{
    index_path path;
    if (a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT) {
        path.steps.push_back(a->a_type == ATOM_LONG ? (long)a->a_w.w_long : (long)a->a_w.w_float);
        path.number = true;
        return path;
    }
    if (a->a_type != ATOM_SYM)
        return path;
    const char *p = a->a_w.w_sym->name;
    while (p && *p) {
        long i;
        if (sscanf(p, "%ld", &i) == 1 || sscanf(p, "[%ld]", &i) == 1)
            path.steps.push_back(i);
        else
            break;
        // The search starts one character on, otherwise a piece that begins with "[" would find
        // itself again and the loop would never end.
        p = strchr(p + 1, '[');
    }
    return path;
}

enum class op { get, remove, insert, replace };

/* Applies the element operation on the innermost array of the path; *out
 * receives the element read or removed. 0 or -1. */
t_vek_err fun_atindex(t_arrayobj *x, const atom *index, op what, const atom *value, atom *out)
{
    index_path path = read_index(index);
    if (path.steps.empty() || !x->array)
        return VEK_ERR_GENERIC;
    bool readonly = what == op::get;
    _atomarray *a = x->array;
    if (readonly)
        atomarray_rdlock(x->array);
    else
        atomarray_wrlock(x->array);
    t_vek_err err = VEK_ERR_NONE;
    // Walks all steps but the last, each of which must land on a nested array; `a` ends as the
    // array the operation applies to. A negative step counts from the end of its own level: -1 in
    // an array of 3 becomes 2. The lock and unlock calls keep using x->array, since `a` moves.
    for (size_t k = 0; k + 1 < path.steps.size() && err == VEK_ERR_NONE; k++) {
        long i = path.steps[k] < 0 ? path.steps[k] + a->ac : path.steps[k];
        if (i < 0 || i >= a->ac || !atomisatomarray(&a->av[i]))
            err = VEK_ERR_GENERIC;
        else
            a = (_atomarray *)a->av[i].a_w.w_obj;
    }
    // A number path has one step, so the walk above did not run and `a` is still the outer array.
    // With 4 elements, -1 becomes 3, while -5 becomes -1 and fails the range checks below. The
    // last step of a symbol path is left alone, so "2[-1]" fails.
    if (path.number && path.steps[0] < 0)
        path.steps[0] += a->ac;
    long i = path.steps.back();
    if (err == VEK_ERR_NONE) {
        bool inrange = i >= 0 && i < a->ac;
        switch (what) {
        case op::get:
            if (inrange)
                *out = a->av[i];
            else
                err = VEK_ERR_GENERIC;
            break;
        // The removed element passes to the caller through *out; array_delete frees it if it is an
        // object. For get, by contrast, *out is a bytewise copy of an element the array still
        // owns.
        case op::remove:
            if (inrange) {
                *out = a->av[i];
                atomarray_deleteindex_nolock(a, i, 0);
            } else {
                err = VEK_ERR_GENERIC;
            }
            break;
        // An index past the end appends: with 3 elements, 10 is clamped to 3. A number of -1 has
        // already become 2 and so inserts before the last element; on an empty array it stays
        // negative and fails.
        case op::insert:
            if (i >= 0)
                err = atomarray_insertatom_atindex_nolock(a, i < a->ac ? i : a->ac, value);
            else
                err = VEK_ERR_GENERIC;
            break;
        case op::replace:
            if (inrange) {
                // The old object must be freed before its slot is overwritten, as the slot holds
                // the array's pointer to it. The incoming value is then stored as is and belongs
                // to the array.
                if ((a->flags & ATOMARRAY_FLAG_FREECHILDREN) && a->av[i].a_type == ATOM_OBJ && a->av[i].a_w.w_obj)
                    object_free(a->av[i].a_w.w_obj);
                a->av[i] = *value;
            } else {
                err = VEK_ERR_GENERIC;
            }
            break;
        }
    }
    if (readonly)
        atomarray_rdunlock(x->array);
    else
        atomarray_wrunlock(x->array);
    return err;
}

// Shared body of insert and replace: the first converted atom is the index, the second the value,
// and further ones are dropped. The size is tested again after conversion because folding can turn
// two arguments into one value.
void put(t_arrayobj *x, long argc, atom *argv, op what)
{
    if (argc < 2)
        return;
    std::vector<atom> v = converted(argc, argv);
    if (v.size() < 2) {
        for (atom &a : v)
            if (a.a_type == ATOM_OBJ && a.a_w.w_obj != argv[0].a_w.w_obj)
                object_free(a.a_w.w_obj);
        return;
    }
    t_vek_err err = fun_atindex(x, &v[0], what, &v[1], nullptr);
    // After success the value at 1 belongs to the array, so freeing starts at 2; after failure
    // nothing was stored and it starts at 1.
    for (size_t k = err == VEK_ERR_NONE ? 2 : 1; k < v.size(); k++)
        if (v[k].a_type == ATOM_OBJ)
            object_free(v[k].a_w.w_obj); /* copies made for values that are not stored */
    if (err == VEK_ERR_NONE)
        changed(x);
}

void array_insert(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    put(x, argc, argv, op::insert);
}

void array_replace(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    put(x, argc, argv, op::replace);
}

void array_delete(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    atom removed;
    // The index is read straight from argv without conversion, and arguments after the first are
    // ignored.
    if (argc < 1 || fun_atindex(x, argv, op::remove, nullptr, &removed) != VEK_ERR_NONE)
        return;
    if (removed.a_type == ATOM_OBJ && removed.a_w.w_obj)
        object_free(removed.a_w.w_obj);
    changed(x);
}

void array_get(t_arrayobj *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    atom element, msg[2];
    msg[0] = argv[0];
    void *held = nullptr;
    // The reply repeats the index as it was given, followed by the element; a reply holding the
    // index alone tells the receiver that nothing was found there.
    if (fun_atindex(x, argv, op::get, nullptr, &element) == VEK_ERR_NONE) {
        arrayobj_prep_atom_for_output(&element, &msg[1], &held, 0);
        object_obex_dumpout(x, VEK_SYM("get"), 2, msg);
    } else {
        object_obex_dumpout(x, VEK_SYM("get"), 1, msg);
    }
    // Released only after the dumpout call, so the object behind the sent atom stays alive while
    // receivers handle it.
    if (held)
        object_release(held);
}

// Sends from a private copy, so a receiver that edits the array in response cannot change the list
// being sent. An empty array sends nothing.
void array_atoms(t_arrayobj *x)
{
    long ac = 0;
    atom *av = nullptr;
    if (!x->array || !x->ports.atomsout || arrayobj_cloneatoms_reducing(x->array, &ac, &av) != VEK_ERR_NONE)
        return;
    if (ac > 0)
        outlet_message(x->ports.atomsout, ac, av);
    if (av)
        sysmem_freeptr(av);
}

void array_bang(t_arrayobj *x)
{
    send_name(x);
}

/* ---- JSON and snapshots ---- */

t_vek_err parse_impl(t_arrayobj *x, const atom *arg, bool announce)
{
    const char *text = arg && arg->a_type == ATOM_SYM ? arg->a_w.w_sym->name
                       : arg && atomisstring(arg)     ? string_getptr((_string *)arg->a_w.w_obj)
                                                      : "[]";
    _jsonreader *r = jsonreader_new();
    atom result;
    result.a_type = ATOM_NOTHING;
    result.a_w.w_obj = nullptr;
    t_vek_err err = r ? jsonreader_parse(r, text, &result) : (t_vek_err)VEK_ERR_GENERIC;
    if (r)
        object_free(r);
    if (err != VEK_ERR_NONE) {
        long ac = 0;
        atom *av = nullptr;
        text_toatoms(text, &ac, &av); /* the text as message atoms instead */
        atomarray_setatoms_clone(x->array, ac, av);
        if (av)
            sysmem_freeptr(av);
        changed(x);
        return VEK_ERR_GENERIC;
    } else if (atomisatomarray(&result)) {
        // A parsed array is copied into the existing one and then freed, rather than swapped in,
        // because other handles on the same name hold pointers to x->array.
        atomarray_clone_to_existing((_atomarray *)result.a_w.w_obj, x->array);
        object_free(result.a_w.w_obj);
    } else if (result.a_type == ATOM_OBJ && (atomisstring(&result) || atomisdictionary(&result))) {
        atomarray_setatoms(x->array, 1, &result); /* the array takes it over */
    } else if (result.a_type == ATOM_LONG || result.a_type == ATOM_FLOAT || result.a_type == ATOM_SYM) {
        atomarray_setatoms(x->array, 1, &result);
    } else {
        object_error(nullptr, "could not parse text to arrayobj");
        if (result.a_type == ATOM_OBJ && result.a_w.w_obj)
            object_free(result.a_w.w_obj);
        return VEK_ERR_GENERIC;
    }
    if (announce)
        changed(x);
    return err;
}

t_vek_err array_getvalueof(t_arrayobj *x, long *ac, atom **av)
{
    return getvalueof_object(x->array, ac, av);
}

t_vek_err array_setvalueof(t_arrayobj *x, long ac, atom *av)
{
    if (!x->array || ac < 1)
        return VEK_ERR_GENERIC;
    // A lone array object is copied over directly; the pointer test avoids cloning the array onto
    // itself when the value is this handle's own array.
    if (ac == 1 && atomisatomarray(av)) {
        if ((void *)av->a_w.w_obj != (void *)x->array)
            atomarray_clone_to_existing((_atomarray *)av->a_w.w_obj, x->array);
        send_name(x);
        return VEK_ERR_NONE;
    }
    long size = 0;
    char *text = nullptr;
    atom_gettext(ac, av, &size, &text, 0);
    atom t;
    atom_setsym(&t, gensym(text ? text : ""));
    if (text)
        sysmem_freeptr(text);
    // When the joined text is not usable JSON, the original atoms are stored as a plain list, so a
    // snapshot of ordinary values still restores and the result is success.
    if (parse_impl(x, &t, false) != VEK_ERR_NONE)
        arrayobj_setatoms(x, nullptr, ac, av, ARRAYOBJ_LIST);
    return VEK_ERR_NONE;
}

void array_assist(t_arrayobj *, void *, long kind, long index, char *text)
{
    static const char *const inlets[] = {"messages in", "set array value, messages in"};
    static const char *const outlets[] = {"arrayobj out", "atoms out", "dumpout"};
    assist_table(text, kind, index, inlets, 2, outlets, 3);
}

/* ---- arraywrap methods ---- */

t_vek_err wrap_get(t_arrayobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->array)
        return VEK_ERR_GENERIC;
    atom_setobj(rv, x->array);
    return VEK_ERR_NONE;
}

t_vek_err wrap_set(t_arrayobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->array)
        return VEK_ERR_GENERIC;
    arrayobj_setatoms(x, nullptr, argc, argv, ARRAYOBJ_LIST);
    return VEK_ERR_NONE;
}

t_vek_err wrap_at(t_arrayobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->array || argc < 1 || atomarray_getindex(x->array, (long)atom_getlong(argv), rv) != VEK_ERR_NONE) {
        // Cleared again because the failed lookup was given rv to write to.
        rv->a_type = ATOM_NOTHING;
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err wrap_stringify(t_arrayobj *x, symbol *, long, atom *, atom *rv)
{
    _string *s = arrayobj_atomarray_stringify(x->array);
    if (!s)
        return VEK_ERR_GENERIC;
    atom_setobj(rv, s);
    return VEK_ERR_NONE;
}

t_vek_err wrap_parse(t_arrayobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->array)
        return VEK_ERR_GENERIC;
    // Without an argument, parse_impl falls back to the text "[]", so a bare parse empties the
    // array.
    return parse_impl(x, argc > 0 ? argv : nullptr, true);
}

// Adapts a box message method to the form with a result atom. F returns nothing, so success here
// means only that an array was bound: an out-of-range delete still reports VEK_ERR_NONE.
template <void (*F)(t_arrayobj *, symbol *, long, atom *)>
t_vek_err wrap_edit(t_arrayobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->array)
        return VEK_ERR_GENERIC;
    F(x, s, argc, argv);
    return VEK_ERR_NONE;
}

t_vek_err wrap_clear(t_arrayobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    array_clear(x);
    return x->array ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long wrap_constructor(void *)
{
    return 1;
}

/* ---- creation ---- */

void *array_new(symbol *sel, long argc, atom *argv)
{
    bool wrap = sel == VEK_SYM("arraywrap");
    auto *x = (t_arrayobj *)object_alloc(wrap ? s_arraywrap_class : s_array_class);
    if (!x)
        return nullptr;
    symbol *unique = symbol_unique();
    // Attributes come first so that a given name binds the handle before any contents are stored;
    // the unique name is used only if none did.
    attr_args_process(x, (short)argc, argv);
    if (!x->name)
        bind(x, unique);
    arrayobj_createatomcache(x, VEK_SYM("atomcache_setatoms"));
    long lead = attr_args_offset((short)argc, argv);
    // Leading arguments become the initial contents. For "1 2 3 @name foo" the offset is 3, so
    // only the three numbers are stored, in the array just bound.
    if (lead > 0)
        arrayobj_setatoms(x, nullptr, lead, argv, ARRAYOBJ_MESSAGE);
    // The outlets are made last. Until then the ports are null, so storing the initial contents
    // sends nothing.
    if (!wrap)
        handleports_new(&x->ob, &x->ports);
    return x;
}

void array_free(t_arrayobj *x)
{
    // Drops this handle's reference only; other holders of the same array keep it alive.
    if (x->array)
        arrayobj_release(x->array);
    handleports_free(&x->ports);
}

void declare_common(vekclass *c, bool wrap)
{
    _attr *a = declare_attr(c, "name", "symbol", offsetof(t_arrayobj, name), wrap ? nullptr : "Array Name", nullptr,
                            nullptr, !wrap);
    // Replaces the plain store at the field's offset, so that setting the attribute runs bind.
    object_method(a, VEK_SYM("setmethod"), VEK_SYM("set"), (method)name_set);
    for (const char *n : wrap ? std::vector<const char *>{"size", "length"} : std::vector<const char *>{"size"}) {
        _attr *s = attr_offset_new(n, VEK_SYM("long"), 0, (method)size_get, nullptr, 0);
        class_addattr(c, s);
        class_attr_addattr_parse(c, n, "readonly", VEK_SYM("long"), 0, "1");
    }
    if (wrap)
        attr_setting(c, "length", "alias", "size");
    class_addmethod(c, (method)array_atomproc, "atomproc", ATOM_CANT, 0);
    class_addmethod(c, (method)array_getvalueof, "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, (method)array_setvalueof, "setvalueof", ATOM_CANT, 0);
}

void array_box_class()
{
    vekclass *c = class_new("array", (method)array_new, (method)array_free, sizeof(t_arrayobj), nullptr, ATOM_GIMME, 0);
    arrayobj_setupclass(c, 0, 0, 0);
    class_addmethod(c, (method)array_bang, "bang", 0);
    class_addmethod(c, (method)array_atoms, "atoms", 0);
    class_addmethod(c, (method)array_clear, "clear", 0);
    class_addmethod(c, (method)array_shrink, "shrink", 0);
    class_addmethod(c, (method)array_reserve, "reserve", ATOM_LONG, 0);
    class_addmethod(c, (method)array_prepend, "prepend", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_append, "append", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_insert, "insert", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_replace, "replace", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_delete, "delete", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_get, "get", ATOM_GIMME, 0);
    class_addmethod(c, (method)array_assist, "assist", ATOM_CANT, 0);
    declare_common(c, false);
    register_box(c);
    s_array_class = c;
}

void array_wrap_class()
{
    vekclass *c =
        class_new("arraywrap", (method)array_new, (method)array_free, sizeof(t_arrayobj), nullptr, ATOM_GIMME, 0);
    arrayobj_setupclass(c, 0, 0, 0);
    struct {
        const char *sel;
        method fn;
    } defs[] = {
        {"get", (method)wrap_get},
        {"set", (method)wrap_set},
        {"at", (method)wrap_at},
        {"clear", (method)wrap_clear},
        {"prepend", (method)wrap_edit<array_prepend>},
        {"append", (method)wrap_edit<array_append>},
        {"delete", (method)wrap_edit<array_delete>},
        {"insert", (method)wrap_edit<array_insert>},
        {"replace", (method)wrap_edit<array_replace>},
        {"stringify", (method)wrap_stringify},
        {"parse", (method)wrap_parse},
    };
    // Every function in the table must take the result atom as its fifth parameter and return an
    // error code: the cast to method hides a mismatch from the compiler.
    for (auto &d : defs)
        class_addmethod(c, d.fn, d.sel, ATOM_GIMMEBACK, 0);
    class_addmethod(c, (method)wrap_constructor, "atomex_constructor", ATOM_CANT, 0);
    declare_common(c, true);
    class_setflags(c, 2);
    // Registered under "nobox" instead of through register_box, which keeps the twin apart from
    // the class made for boxes.
    class_register(VEK_SYM("nobox"), c);
    s_arraywrap_class = c;
}

} // namespace
} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

void arrayobj_initclass(void)
{
    // The box class pointer doubles as the "already done" mark, so a repeated call registers
    // nothing twice.
    if (s_array_class)
        return;
    array_box_class();
    array_wrap_class();
    array_internals_init();
    array_slice_init();
    array_iter_init();
    array_callback_init();
    array_search_init();
    array_buffer_init();
}

VEK_END_C
