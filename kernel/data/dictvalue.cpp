/* Value conversion, atom safety and value output (see dictvalue.h).
 *
 * The invariant: an object atom that leaves through an outlet is always a
 * registered name by the time the receiver sees it, and every reference
 * taken to make it one is given back once the message has been delivered.
 * Delivery is synchronous, so the receiver resolves (and copies or
 * retains) the name while it is still valid. */
#include "kernel/data/dictvalue.h"
#include "kernel/data/arrayreg.h"
#include "kernel/data/dictionary_private.h"
#include "kernel/data/dictobj.h"
#include "kernel/data/registered.h"
#include "kernel/data/stringreg.h"

#include <cstring>
#include <vector>

namespace {


/* The registry name space of a data object's class, or null. */
symbol *data_ns(void *o)
{
    symbol *c = dict_classname(o);
    if (c == VEK_SYM("dictionary"))
        return VEK_SYM("dictionary");
    if (c == VEK_SYM("atomarray"))
        return VEK_SYM("array");
    if (c == VEK_SYM("string"))
        return VEK_SYM("string");
    return nullptr;
}

symbol *ns_class(symbol *ns)
{
    return ns == VEK_SYM("array") ? VEK_SYM("atomarray") : ns;
}

/* The object a script wrapper holds, by the name it is bound to. */
void *unwrap(void *o)
{
    symbol *c = dict_classname(o);
    symbol *ns = c == VEK_SYM("dictwrap")    ? VEK_SYM("dictionary")
                 : c == VEK_SYM("arraywrap")  ? VEK_SYM("array")
                 : c == VEK_SYM("stringwrap") ? VEK_SYM("string")
                                              : nullptr;
    if (!ns)
        return o;
    return datareg::find(ns, ns_class(ns), object_attr_getsym(o, VEK_SYM("name")));
}

/* Step 5 of conversion: a private copy of a data object, or the object. */
void convert_object(void *o, atom *out)
{
    void *inner = unwrap(o);
    void *copy = inner && data_ns(inner) ? object_clone(inner) : nullptr;
    atom_setobj(out, copy ? copy : o);
}

/* A registered data object named by a single symbol, or null. */
void *resolve_single(symbol *s)
{
    symbol *ns = nullptr;
    void *o = nullptr;
    if (!s || strncmp(s->name, "obj:", 4) != 0)
        return nullptr;
    if (reg_object_singlesym_split_resolve(s, &ns, nullptr, &o) != VEK_ERR_NONE)
        return nullptr;
    return data_ns(o) == ns ? o : nullptr;
}

/* A registered data object named by the pair (ns, name), or null. */
void *resolve_pair(const atom *first, const atom *second)
{
    if (first->a_type != ATOM_SYM || second->a_type != ATOM_SYM)
        return nullptr;
    symbol *ns = first->a_w.w_sym;
    if (ns != VEK_SYM("dictionary") && ns != VEK_SYM("array") && ns != VEK_SYM("string"))
        return nullptr;
    return datareg::find(ns, ns_class(ns), second->a_w.w_sym);
}

long convert(long argc, const atom *av, atom *out, bool pairs)
{
    if (argc <= 0 || !av || !out)
        return 0;
    std::vector<atom> in(av, av + argc); /* out may be av */
    long n = 0;
    for (long i = 0; i < argc; i++) {
        const atom &a = in[i];
        void *o = nullptr;
        if (a.a_type == ATOM_OBJ) {
            convert_object(a.a_w.w_obj, &out[n++]);
            continue;
        }
        if (a.a_type == ATOM_SYM && (o = resolve_single(a.a_w.w_sym))) {
            convert_object(o, &out[n++]);
            continue;
        }
        if (pairs && i + 1 < argc && (o = resolve_pair(&a, &in[i + 1]))) {
            convert_object(o, &out[n++]);
            i++;
            continue;
        }
        out[n++] = a;
    }
    return n;
}

void retain_registered(symbol *ns, symbol *name)
{
    void *o = datareg::find_retain(ns, ns_class(ns), name);
    (void)o; /* the reference is the caller's, given back by dictobj_atom_release */
}

/* Sends an object by its registered name, naming it first when it has none. */
void send_by_name(outlet *x, symbol *prefix, void *o, symbol *ns)
{
    object_retain(o);
    symbol *name = datareg::name_of(ns, o);
    if (!name)
        name = object_register_unique(ns, nullptr, o);
    if (name) {
        atom pair[2];
        atom_setsym(&pair[0], ns);
        atom_setsym(&pair[1], name);
        if (prefix && prefix != vek_sym_empty())
            outlet_anything(x, prefix, 2, pair);
        else
            outlet_atoms(x, 2, pair);
    }
    object_release(o);
}

/* Several atoms led by an object: each copy made safe, sent, and the
 * references the safety took given back. */
void send_safe_copies(outlet *x, symbol *prefix, long argc, const atom *argv)
{
    std::vector<atom> copies(argv, argv + argc);
    for (atom &a : copies)
        dictobj_atom_safety_flags(&a, 1);
    outlet_atoms_prefix(x, prefix, argc, copies.data());
    for (long i = 0; i < argc; i++)
        dictobj_atom_release(&argv[i]);
}

/* Several atoms led by an object, as one newly registered array. */
void send_as_array(outlet *x, symbol *prefix, long argc, const atom *argv)
{
    _atomarray *a = atomarray_new(argc, argv);
    if (!a)
        return;
    atom one;
    atom_setobj(&one, a);
    dictobj_atom_safety_flags(&one, 1);
    outlet_atoms_prefix(x, prefix, 1, &one);
    object_release(a); /* the safety's reference */
    object_free(a);    /* ours: unregisters it; the elements stay the dictionary's */
}

bool same_text(const atom *t, const atom *c)
{
    auto text = [](const atom *a) -> const char * {
        if (a->a_type == ATOM_SYM)
            return a->a_w.w_sym->name;
        if (atomisstring(a))
            return string_getptr((_string *)a->a_w.w_obj);
        return nullptr;
    };
    if (t->a_type == ATOM_SYM && c->a_type == ATOM_SYM)
        return t->a_w.w_sym == c->a_w.w_sym;
    const char *a = text(t), *b = text(c);
    return a && b && strcmp(a, b) == 0;
}

bool atoms_match(const atom *t, const atom *c)
{
    if (t->a_type == c->a_type && t->a_w.w_long == c->a_w.w_long)
        return true;
    return same_text(t, c);
}

bool value_matches(long tc, atom *tv, long cc, atom *cv)
{
    atom star;
    atom_setsym(&star, VEK_SYM("*"));
    if (atoms_match(&star, &tv[0])) /* the symbol, or a string of the JSON reader */
        return true;
    if (tc == 1 && atomisdictionary(&tv[0]) && atomisdictionary(&cv[0]))
        return dictobj_validate((_dictionary *)tv[0].a_w.w_obj, (_dictionary *)cv[0].a_w.w_obj) != 0;
    if (cc < tc)
        return false;
    for (long i = 0; i < tc; i++)
        if (!atoms_match(&tv[i], &cv[i]))
            return false;
    return true;
}

} // namespace

VEK_BEGIN_C

long dictobj_convertatoms(long argc, const atom *av, void *, atom *out)
{
    return convert(argc, av, out, false);
}

long dictobj_convertatoms2(long argc, const atom *av, atom *out)
{
    return convert(argc, av, out, true);
}

long dictobj_atom_safety(atom *a)
{
    return dictobj_atom_safety_flags(a, 0);
}

long dictobj_atom_safety_flags(atom *a, long flags)
{
    if (!a || a->a_type != ATOM_OBJ)
        return 0;
    void *o = a->a_w.w_obj;
    if (!o)
        return 1;
    symbol *ns = data_ns(o);
    if (!ns) {
        atom_setsym(a, VEK_SYM("<other-object>"));
        return 1;
    }
    symbol *name = datareg::name_of(ns, o);
    if (!name && flags != 1) {
        char text[256];
        snprintf(text, sizeof text, "%s_object", dict_classname(o)->name);
        atom_setsym(a, gensym(text));
        return 0;
    }
    if (!name)
        name = object_register_unique(ns, nullptr, o);
    if (!name) {
        atom_setsym(a, VEK_SYM("<other-object>"));
        return 1;
    }
    if (flags == 1)
        retain_registered(ns, name);
    symbol *single = reg_object_singlesym(ns, name);
    if (!single) {
        object_error(nullptr, "could not create registered object single symbol for %s", name->name);
        char text[1024];
        snprintf(text, sizeof text, "obj:%s:%s", ns->name, name->name);
        single = gensym(text);
    }
    atom_setsym(a, single);
    return 0;
}

void dictobj_atom_release(const atom *a)
{
    if (a && (atomisdictionary(a) || atomisatomarray(a)))
        object_release(a->a_w.w_obj);
}

void outlet_atoms_prefix(outlet *x, symbol *prefix, long argc, atom *argv)
{
    if (!x)
        return;
    if (prefix && prefix != vek_sym_empty()) {
        outlet_anything(x, prefix, argc, argv);
        return;
    }
    if (argc != 1 || argv[0].a_type != ATOM_OBJ) {
        outlet_atoms(x, argc, argv);
        return;
    }
    void *o = argv[0].a_w.w_obj;
    symbol *ns = o ? data_ns(o) : nullptr;
    symbol *name = ns ? datareg::name_of(ns, o) : nullptr;
    if (!name) {
        symbol *c = o ? dict_classname(o) : nullptr;
        cpost("outlet_atoms_prefix: bad object: %s\n", c ? c->name : "NULL");
        return;
    }
    if (ns == VEK_SYM("array"))
        outlet_array(x, name);
    else if (ns == VEK_SYM("string"))
        outlet_string(x, name);
    else {
        atom a;
        atom_setsym(&a, name);
        outlet_anything(x, ns, 1, &a);
    }
}

void dictobj_outlet_atoms(outlet *x, long argc, atom *argv)
{
    dictobj_outlet_atoms_prefix_ext(x, nullptr, argc, argv, 0);
}

void dictobj_outlet_atoms_prefix(outlet *x, symbol *prefix, long argc, atom *argv)
{
    dictobj_outlet_atoms_prefix_ext(x, prefix, argc, argv, 0);
}

void dictobj_outlet_atoms_prefix_ext(outlet *x, symbol *prefix, long argc, atom *argv, long legacy)
{
    if (!x)
        return;
    if (argc <= 0 || !argv || argv[0].a_type != ATOM_OBJ) {
        outlet_atoms_prefix(x, prefix, argc, argv);
        return;
    }
    void *o = argv[0].a_w.w_obj;
    if (argc == 1) {
        symbol *ns = o ? data_ns(o) : nullptr;
        if (ns) {
            send_by_name(x, prefix, o, ns);
        } else {
            atom other;
            atom_setsym(&other, VEK_SYM("<other-object>"));
            outlet_atoms_prefix(x, prefix, 1, &other);
        }
        return;
    }
    if (legacy)
        send_safe_copies(x, prefix, argc, argv);
    else
        send_as_array(x, prefix, argc, argv);
}

void outlet_atomarray(outlet *x, _atomarray *a)
{
    if (!x || !a)
        return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_copyatoms(a, &ac, &av);
    if (ac <= 0)
        outlet_list(x, nullptr, 0, nullptr);
    else if (av[0].a_type == ATOM_SYM)
        outlet_anything(x, av[0].a_w.w_sym, ac - 1, av + 1);
    else
        outlet_list(x, nullptr, ac, av);
    if (av)
        sysmem_freeptr(av);
}

symbol *dictobj_atomtotype(const atom *a)
{
    if (!a)
        return vek_sym_empty();
    switch (a->a_type) {
    case ATOM_NOTHING: return VEK_SYM("null");
    case ATOM_LONG: return VEK_SYM("int");
    case ATOM_FLOAT: return VEK_SYM("float");
    case ATOM_SYM: return VEK_SYM("symbol");
    case ATOM_OBJ: {
        symbol *c = a->a_w.w_obj ? dict_classname(a->a_w.w_obj) : nullptr;
        if (!c)
            return vek_sym_empty();
        return c == VEK_SYM("atomarray") ? VEK_SYM("array") : c;
    }
    default: return vek_sym_empty();
    }
}

long dictobj_validate(_dictionary *templ, _dictionary *candidate)
{
    if (!templ || !candidate)
        return 0;
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(templ, &nkeys, &keys);
    long ok = 1;
    for (long i = 0; i < nkeys && ok; i++) {
        long tc = 0, cc = 0;
        atom *tv = nullptr, *cv = nullptr;
        dictionary_getatoms_ext2(templ, keys[i], 0, &tc, &tv, 1);
        if (dictionary_getatoms_ext2(candidate, keys[i], 0, &cc, &cv, 1) != VEK_ERR_NONE || cc < 1)
            ok = 0;
        else if (tc >= 1 && !value_matches(tc, tv, cc, cv))
            ok = 0;
    }
    if (keys)
        dictionary_freekeys(templ, nkeys, keys);
    return ok;
}

VEK_END_C
