/* The array operator layer (see arrayops.h).
 *
 * An instance's state lives in its extension store: the lists of inlet and
 * outlet records ("arrayobj_inlets", "arrayobj_outlets"), the atom caches
 * and the mutex ("lock", freed here rather than by the store). Lock order
 * is always the mutex, inlet values in index order, outlet values in index
 * order; caches are only ever tried, so they never wait. */
#include "kernel/data/arrayops.h"
#include "kernel/data/arrayreg.h"
#include "kernel/data/dataports.h"
#include "kernel/data/dictionary_private.h"
#include "kernel/data/dictvalue.h"
#include "kernel/data/registered.h"
#include "kernel/data/stringreg.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct arrayobj_atomcache {
    object ob;
    systhread_mutex mutex;
    atom *buffer;
    t_atom_long capacity;
};

vekclass *s_inlet_class, *s_outlet_class, *s_cache_class;

void cache_free(arrayobj_atomcache *x)
{
    if (x->mutex)
        systhread_mutex_free(x->mutex);
    if (x->buffer)
        sysmem_freeptr(x->buffer);
}

_atomarray *new_value()
{
    _atomarray *a = atomarray_new(0, nullptr);
    if (a)
        atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN | ATOMARRAY_FLAG_USELOCK);
    return a;
}

struct ports {
    using value = _atomarray;
    static symbol *inlets() { return VEK_SYM("arrayobj_inlets"); }
    static symbol *outlets() { return VEK_SYM("arrayobj_outlets"); }
    static vekclass *&inclass() { return s_inlet_class; }
    static vekclass *&outclass() { return s_outlet_class; }
    static _atomarray *make() { return new_value(); }
    static _atomarray *publish(_atomarray *a, symbol **name) { return arrayobj_register(a, name); }
    static void release(_atomarray *a) { arrayobj_release(a); }
    static void send(outlet *out, symbol *name) { outlet_array(out, name); }
    static t_vek_err setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind)
    {
        return arrayobj_setatoms(o, sel, argc, argv, kind);
    }
};

using datareg::class_count;
using datareg::instance_lock;
using datareg::records;

arrayobj_atomcache *cache_of(void *o, symbol *key)
{
    if (!key || key == vek_sym_empty())
        key = VEK_SYM("atomcache");
    void *c = nullptr;
    object_obex_lookup(o, key, &c);
    return (arrayobj_atomcache *)c;
}


/* ---- the input handlers ---- */

/* A dictionary or string message naming a registered object passes that
 * object (held for the call); anything else its arguments. */
void in_named(void *o, long argc, atom *argv, symbol *ns, long kind)
{
    void *found = argc == 1 && argv->a_type == ATOM_SYM
                      ? datareg::find_retain(ns, ns, argv->a_w.w_sym)
                      : nullptr;
    if (!found) {
        arrayobj_setatoms(o, nullptr, argc, argv, kind);
        return;
    }
    atom a;
    atom_setobj(&a, found);
    arrayobj_setatoms(o, nullptr, 1, &a, kind);
    object_release(found);
}

void in_dictionary(void *o, symbol *, long argc, atom *argv)
{
    in_named(o, argc, argv, VEK_SYM("dictionary"), ARRAYOBJ_DICTIONARY);
}

void in_string(void *o, symbol *, long argc, atom *argv)
{
    in_named(o, argc, argv, VEK_SYM("string"), ARRAYOBJ_STRING);
}

void in_array(void *o, symbol *, long argc, atom *argv)
{
    _atomarray *a = argc == 1 && argv->a_type == ATOM_SYM ? arrayobj_findregistered_retain(argv->a_w.w_sym)
                                                          : nullptr;
    if (!a) {
        arrayobj_setatoms(o, nullptr, argc, argv, ARRAYOBJ_ARRAY);
        return;
    }
    atomarray_rdlock(a);
    arrayobj_setatoms(o, nullptr, a->ac, a->av, ARRAYOBJ_ARRAY);
    atomarray_rdunlock(a);
    arrayobj_release(a);
}

/* ---- keywords of the input stage ---- */

symbol *keyword(const atom *a)
{
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym;
    if (atomisstring(a))
        return gensym(string_getptr((_string *)a->a_w.w_obj));
    return nullptr;
}

/* Applies "emptyarray", "nestedarray" and "emptystring"; the new count. */
long apply_keywords(atom *buf, long n)
{
    if (n == 1) {
        symbol *k = keyword(buf);
        if (k == VEK_SYM("emptyarray"))
            return 0;
        if (k == VEK_SYM("nestedarray")) {
            atom_setobj(buf, arrayobj_emptyarray());
            return 1;
        }
    }
    for (long i = 0; i < n; i++) {
        symbol *k = keyword(&buf[i]);
        if (k == VEK_SYM("emptyarray"))
            atom_setobj(&buf[i], arrayobj_emptyarray());
        else if (k == VEK_SYM("emptystring"))
            atom_setobj(&buf[i], arrayobj_emptystring());
    }
    return n;
}

/* arraywrap drops what is no long, float, symbol or object, and "<undefined>". */
long drop_undefined(atom *buf, long n)
{
    long kept = 0;
    for (long i = 0; i < n; i++) {
        short t = buf[i].a_type;
        bool ok = (t == ATOM_LONG || t == ATOM_FLOAT || t == ATOM_SYM || t == ATOM_OBJ) &&
                  !(t == ATOM_SYM && buf[i].a_w.w_sym == VEK_SYM("<undefined>"));
        if (ok)
            buf[kept++] = buf[i];
    }
    return kept;
}

typedef void (*atomproc_fn)(void *, long, atom *, long);

atomproc_fn hook_of(void *o)
{
    method m = zgetfn(o, VEK_SYM("atomproc"));
    return m ? (atomproc_fn)m : arrayobj_atomproc_default;
}

/* ---- comparison ---- */

bool is_empty_object(symbol *s, void *o)
{
    symbol *c = dict_classname(o);
    if (s == VEK_SYM("emptyarray") && c == VEK_SYM("atomarray"))
        return atomarray_getsize((_atomarray *)o) == 0;
    if (s == VEK_SYM("emptystring") && c == VEK_SYM("string")) {
        const char *t = string_getptr((_string *)o);
        return !t || !*t;
    }
    if (s == VEK_SYM("emptydict") && c == VEK_SYM("dictionary"))
        return dictionary_getentrycount((_dictionary *)o) == 0;
    return false;
}

/* Rule 2 of the comparison: -1 when it does not decide. */
long compare_symbol_object(symbol *s, void *o)
{
    if (is_empty_object(s, o))
        return 0;
    if (dict_classname(o) == VEK_SYM("string")) {
        const char *t = string_getptr((_string *)o);
        return strcmp(t ? t : "", s->name) == 0 ? 0 : 1;
    }
    return -1;
}

void *resolve(symbol *s, symbol **ns)
{
    void *o = nullptr;
    if (strncmp(s->name, "obj:", 4) != 0 || reg_object_singlesym_split_resolve(s, ns, nullptr, &o) != VEK_ERR_NONE)
        return nullptr;
    return o;
}

std::once_flag s_support_once;

/* The values and locks the shared lock-table code works on. */
struct values {
    static _atomarray *inlet(void *o, long i) { return arrayobj_inletvalue(o, i); }
    static _atomarray *outlet(void *o, long i) { return arrayobj_outletvalue(o, i); }
    static void rdlock(_atomarray *a) { atomarray_rdlock(a); }
    static void rdunlock(_atomarray *a) { atomarray_rdunlock(a); }
    static void wrlock(_atomarray *a) { atomarray_wrlock(a); }
    static void wrunlock(_atomarray *a) { atomarray_wrunlock(a); }
};

} // namespace

VEK_BEGIN_C

void arrayobj_support_init(void)
{
    std::call_once(s_support_once, [] {
        dataports::make_record_classes<ports>("arrayobj_inlet", "arrayobj_outlet");
        s_cache_class =
            class_new("arrayobj_atomcache", nullptr, (method)cache_free, sizeof(arrayobj_atomcache), nullptr, 0);
        class_register(VEK_SYM("nobox"), s_cache_class);
        arrayobj_emptyarray();
        arrayobj_emptystring();
    });
}

_atomarray *arrayobj_emptyarray(void)
{
    static _atomarray *const a = atomarray_new(0, nullptr);
    return a;
}

_string *arrayobj_emptystring(void)
{
    static _string *const s = string_new("");
    return s;
}

void arrayobj_setupclass(vekclass *c, long incount, long outcount, long mask)
{
    arrayobj_support_init();
    if (!c)
        return;
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    dataports::add_plain_inputs<ports>(c, mask);
    if (!(mask & ARRAYOBJ_MASK_DICTIONARY))
        class_addmethod(c, (method)in_dictionary, "dictionary", ATOM_GIMME, 0);
    if (!(mask & ARRAYOBJ_MASK_ARRAY))
        class_addmethod(c, (method)in_array, "array", ATOM_GIMME, 0);
    if (!(mask & ARRAYOBJ_MASK_STRING))
        class_addmethod(c, (method)in_string, "string", ATOM_GIMME, 0);
    dataports::finish_class(c, mask, incount, outcount, VEK_SYM("arrayobj_incount"), VEK_SYM("arrayobj_outcount"),
                            (method)arrayobj_freeobject, VEK_SYM("arrayobj_freefn"));
}

t_vek_err arrayobj_setupobject_direct(void *o, long incount, long outcount)
{
    if (incount <= 0 && outcount <= 0)
        return VEK_ERR_NONE;
    arrayobj_support_init();
    dataports::make_ports<ports>(o, incount, outcount);
    arrayobj_createatomcache(o, VEK_SYM("atomcache_setatoms"));
    return VEK_ERR_NONE;
}

t_vek_err arrayobj_createatomcache(void *o, symbol *key)
{
    arrayobj_support_init();
    if (!key || key == vek_sym_empty())
        key = VEK_SYM("atomcache");
    auto *c = (arrayobj_atomcache *)object_alloc(s_cache_class);
    if (!c)
        return VEK_ERR_OUT_OF_MEMORY;
    systhread_mutex_new(&c->mutex, 0);
    return object_obex_store(o, key, c);
}

atom *arrayobj_acquireatomcache_ext(void *o, long count, symbol *key)
{
    arrayobj_atomcache *c = cache_of(o, key);
    if (!c)
        return nullptr;
    long want = count > 0 ? count : 1;
    if (systhread_mutex_trylock(c->mutex) != 0)
        return (atom *)sysmem_newptrclear(want * (long)sizeof(atom));
    if (c->capacity < want) {
        t_atom_long cap = c->capacity > 0 ? c->capacity : want;
        while (cap < want)
            cap *= 2;
        atom *grown = (atom *)sysmem_resizeptrclear(c->buffer, cap * (long)sizeof(atom));
        if (!grown) {
            systhread_mutex_unlock(c->mutex);
            return nullptr;
        }
        c->buffer = grown;
        c->capacity = cap;
    }
    return c->buffer;
}

void arrayobj_releaseatomcache_ext(void *o, atom *buffer, symbol *key)
{
    arrayobj_atomcache *c = cache_of(o, key);
    if (c && buffer == c->buffer)
        systhread_mutex_unlock(c->mutex);
    else if (buffer)
        sysmem_freeptr(buffer);
}

t_vek_err arrayobj_setatoms(void *o, symbol *sel, long argc, const atom *argv, long kind)
{
    atomproc_fn hook = hook_of(o);
    long n = argc + (sel ? 1 : 0);
    if (n <= 0) {
        hook(o, 0, nullptr, kind);
        return VEK_ERR_GENERIC;
    }
    if (kind == ARRAYOBJ_ARRAY) {
        hook(o, argc, (atom *)argv, kind);
        return VEK_ERR_NONE;
    }
    symbol *key = VEK_SYM("atomcache_setatoms");
    atom *buf = arrayobj_acquireatomcache_ext(o, n, key);
    std::vector<atom> local;
    if (!buf) {
        local.resize(n);
        buf = local.data();
    }
    long at = 0;
    if (sel)
        atom_setsym(&buf[at++], sel);
    memcpy(buf + at, argv, argc * sizeof(atom));
    if (object_classname(o) == VEK_SYM("arraywrap"))
        n = drop_undefined(buf, n);
    n = apply_keywords(buf, n);
    hook(o, n, n ? buf : nullptr, kind);
    if (local.empty())
        arrayobj_releaseatomcache_ext(o, buf, key);
    return VEK_ERR_NONE;
}

long arrayobj_inletindex(void *o)
{
    return proxy_getinlet(o);
}

void arrayobj_atomproc_default(void *o, long argc, atom *argv, long)
{
    long index = arrayobj_inletindex(o);
    systhread_mutex m = instance_lock(o);
    if (m)
        systhread_mutex_lock(m);
    _atomarray *v = arrayobj_inletvalue(o, index);
    if (v) {
        if (argc <= 0)
            atomarray_clear(v);
        else
            atomarray_setatoms_clone(v, argc, argv);
    }
    if (m)
        systhread_mutex_unlock(m);
    if (index == 0)
        object_method(o, VEK_SYM("bang"));
}

_atomarray *arrayobj_inletvalue(void *o, long index) { return dataports::inlet_value<ports>(o, index); }

_atomarray *arrayobj_outletvalue(void *o, long index) { return dataports::outlet_value<ports>(o, index); }

void arrayobj_outlet_send(void *o, long index) { dataports::send_outlet<ports>(o, index); }

void arrayobj_lock_direct(void *o, _atomarray **table, long incount, long outcount)
{
    datareg::lock_values<values>(o, table, incount, outcount);
}

void arrayobj_unlock(void *o, _atomarray **table)
{
    arrayobj_unlock_direct(o, table, class_count(o, VEK_SYM("arrayobj_incount")),
                           class_count(o, VEK_SYM("arrayobj_outcount")));
}

void arrayobj_unlock_direct(void *o, _atomarray **table, long incount, long outcount)
{
    datareg::unlock_values<values>(o, table, incount, outcount);
}

long arrayobj_locktable_size(long incount, long outcount)
{
    return datareg::lock_slots(incount, outcount);
}

long arrayobj_compare_arrays(long ac1, const atom *av1, long ac2, const atom *av2, long unordered)
{
    return dictionary_atoms_compare(ac1, av1, ac2, av2, unordered) ? 1 : 0;
}

void arrayobj_prep_atom_for_output(const atom *src, atom *dst, void **retained, long prefersym)
{
    *dst = *src;
    if (src->a_type != ATOM_OBJ || !src->a_w.w_obj)
        return;
    void *o = src->a_w.w_obj;
    if (prefersym && atomisstring(src)) {
        const char *t = string_getptr((_string *)o);
        if (t && strlen(t) <= 32767) {
            atom_setsym(dst, gensym(t));
            return;
        }
    }
    if (!retained)
        return;
    object_retain(o);
    *retained = o;
    symbol *single = reg_object_singlesymbyptr(o);
    if (!single) {
        symbol *c = dict_classname(o);
        symbol *ns = c == VEK_SYM("atomarray") ? VEK_SYM("array") : c;
        bool data = c == VEK_SYM("dictionary") || c == VEK_SYM("atomarray") || c == VEK_SYM("string");
        symbol *name = data ? object_register_unique(ns, nullptr, o) : nullptr;
        single = name ? reg_object_singlesym(ns, name) : nullptr;
        if (!single)
            single = c ? c : VEK_SYM("<unknown>");
    }
    atom_setsym(dst, single);
}

long arrayobj_compare_objects(void *a, void *b)
{
    if (a == b)
        return 0;
    symbol *ca = dict_classname(a), *cb = dict_classname(b);
    if (!ca || ca != cb)
        return 1;
    if (ca == VEK_SYM("atomarray")) {
        _atomarray *x = (_atomarray *)a, *y = (_atomarray *)b;
        return dictionary_atoms_compare(x->ac, x->av, y->ac, y->av, 0) ? 1 : 0;
    }
    if (ca == VEK_SYM("string")) {
        const char *s = string_getptr((_string *)a), *t = string_getptr((_string *)b);
        return strcmp(s ? s : "", t ? t : "") ? 1 : 0;
    }
    if (ca == VEK_SYM("dictionary"))
        return dictionary_compare((_dictionary *)a, (_dictionary *)b, 0) ? 1 : 0;
    return 1;
}

long arrayobj_compare_atoms(const atom *a, const atom *b)
{
    if (a->a_type == ATOM_OBJ && b->a_type == ATOM_OBJ)
        return arrayobj_compare_objects(a->a_w.w_obj, b->a_w.w_obj);
    const atom *o = a->a_type == ATOM_OBJ ? a : b->a_type == ATOM_OBJ ? b : nullptr;
    const atom *s = o == a ? b : a;
    if (o && s->a_type == ATOM_SYM && o->a_w.w_obj && s->a_w.w_sym) {
        long r = compare_symbol_object(s->a_w.w_sym, o->a_w.w_obj);
        if (r >= 0)
            return r;
    }
    if (a->a_type != b->a_type)
        return 1;
    if (a->a_w.w_long == b->a_w.w_long)
        return 0;
    if (a->a_type == ATOM_FLOAT)
        return fuzzy_floatcmp(a->a_w.w_float, b->a_w.w_float, 1e-6) ? 0 : 1;
    return 1;
}

long arrayobj_compare_atoms_complex(const atom *a, const atom *b)
{
    if (a->a_type != ATOM_SYM || b->a_type != ATOM_SYM)
        return arrayobj_compare_atoms(a, b);
    symbol *na = nullptr, *nb = nullptr;
    void *oa = resolve(a->a_w.w_sym, &na), *ob = resolve(b->a_w.w_sym, &nb);
    if (!oa && !ob)
        return a->a_w.w_sym == b->a_w.w_sym ? 0 : 1;
    if (!oa || !ob || na != nb) {
        void *str = oa && dict_classname(oa) == VEK_SYM("string") ? oa
                    : !oa && dict_classname(ob) == VEK_SYM("string") ? ob
                                                                       : nullptr;
        symbol *plain = str == oa ? b->a_w.w_sym : a->a_w.w_sym;
        return str ? (compare_symbol_object(plain, str) == 0 ? 0 : 1) : 1;
    }
    object_retain(oa);
    object_retain(ob);
    long r = arrayobj_compare_objects(oa, ob);
    object_release(oa);
    object_release(ob);
    return r;
}

void arrayobj_freeobject(void *o)
{
    datareg::free_instance(o, VEK_SYM("arrayobj_freefn"));
}

void array_internals_init(void)
{
    arrayobj_support_init();
}

VEK_END_C
