/* Deep comparison of dictionaries and atom lists, and the box
 * "dict.compare" that holds two dictionaries and reports whether they are
 * equivalent.
 *
 * Comparison reads values through dictionary_getatoms, so string objects in
 * both dictionaries become symbols; it takes each dictionary's lock only for
 * the individual reads. Equal means: the same keys (in table order, or as a
 * set when order is ignored), and per key lists of the same length whose
 * atoms agree by type and value, floats within a relative 1e-6. */
#include "kernel/data/dictionary_private.h"
#include "kernel/data/dictobj.h"
#include "kernel/noboxclass.h"
#include "kernel/once.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool floats_equal(double a, double b)
{
    return fuzzy_floatcmp(a, b, 1e-6) != 0;
}

/* Atoms other than objects: same type and the same value. Nothing, the
 * message-text atoms and dollar arguments compare by their payload too, so
 * a dictionary always equals its own copy. */
bool plain_equal(const atom &a, const atom &b)
{
    if (a.a_type != b.a_type)
        return false;
    switch (a.a_type) {
    case ATOM_LONG:
    case ATOM_DOLLAR: return a.a_w.w_long == b.a_w.w_long;
    case ATOM_FLOAT: return floats_equal(a.a_w.w_float, b.a_w.w_float);
    case ATOM_SYM:
    case ATOM_DOLLSYM: return a.a_w.w_sym == b.a_w.w_sym;
    case ATOM_NOTHING:
    case ATOM_SEMI:
    case ATOM_COMMA: return true;
    default: return false;
    }
}

bool atoms_match(const atom &a, const atom &b, long unordered)
{
    if (a.a_type == ATOM_OBJ && b.a_type == ATOM_OBJ)
        return dictionary_atoms_compare_objatom(&a, &b, unordered) == 0;
    return plain_equal(a, b);
}

struct stringreadlock {
    _string *s;
    explicit stringreadlock(_string *x) : s(x) { string_rdlock(s); }
    ~stringreadlock() { string_rdunlock(s); }
};

struct arrayreadlock {
    _atomarray *a;
    explicit arrayreadlock(_atomarray *x) : a(x) { atomarray_rdlock(a); }
    ~arrayreadlock() { atomarray_rdunlock(a); }
};

/* Keys of d2 are looked up one by one: order and table size do not count. */
long compare_keysets(_dictionary *d2, long numkeys, symbol **keys)
{
    for (long i = 0; i < numkeys; i++)
        if (!dictionary_hasentry(d2, keys[i]))
            return 1;
    return 0;
}

long compare_keylists(long numkeys, symbol **keys1, symbol **keys2)
{
    return numkeys > 0 && std::memcmp(keys1, keys2, (size_t)numkeys * sizeof(symbol *)) ? 1 : 0;
}

} // namespace

long dictionary_compare(_dictionary *d1, _dictionary *d2, long unordered)
{
    unordered &= 0xFF;
    if (d1 == d2)
        return 0;
    long n1 = 0, n2 = 0;
    symbol **k1 = nullptr, **k2 = nullptr;
    dictionary_getkeys(d1, &n1, &k1);
    dictionary_getkeys(d2, &n2, &k2);
    long differ = n1 != n2;
    if (!differ)
        differ = unordered ? compare_keysets(d2, n1, k1) : compare_keylists(n1, k1, k2);
    for (long i = 0; i < n1 && !differ; i++) {
        long ac1 = 0, ac2 = 0;
        atom *av1 = nullptr, *av2 = nullptr;
        if (dictionary_getatoms(d1, k1[i], &ac1, &av1) != VEK_ERR_NONE ||
            dictionary_getatoms(d2, k1[i], &ac2, &av2) != VEK_ERR_NONE)
            differ = 1;
        else
            differ = dictionary_atoms_compare(ac1, av1, ac2, av2, unordered);
    }
    dictionary_freekeys(d1, n1, k1);
    dictionary_freekeys(d2, n2, k2);
    return differ;
}

long dictionary_atoms_compare(long ac1, const atom *av1, long ac2, const atom *av2, long unordered)
{
    if (unordered & 0xFF)
        return dictionary_atoms_compare_unordered(ac1, av1, ac2, av2, unordered);
    if (ac1 != ac2)
        return 1;
    for (long i = 0; i < ac1; i++)
        if (!atoms_match(av1[i], av2[i], unordered))
            return 1;
    return 0;
}

long dictionary_atoms_compare_unordered(long ac1, const atom *av1, long ac2, const atom *av2, long unordered)
{
    if (ac1 != ac2)
        return 1;
    if (ac1 <= 0)
        return 0;
    /* each atom of the second list matches at most one of the first */
    std::vector<char> used((size_t)ac2, 0);
    for (long i = 0; i < ac1; i++) {
        long j = 0;
        while (j < ac2 && (used[(size_t)j] || !atoms_match(av1[i], av2[j], unordered)))
            j++;
        if (j == ac2)
            return 1;
        used[(size_t)j] = 1;
    }
    return 0;
}

long dictionary_atoms_compare_objatom(const atom *a1, const atom *a2, long unordered)
{
    object *o1 = a1->a_type == ATOM_OBJ ? a1->a_w.w_obj : nullptr;
    object *o2 = a2->a_type == ATOM_OBJ ? a2->a_w.w_obj : nullptr;
    if (o1 == o2)
        return 0;
    if (!o1 || !o2)
        return 1;
    symbol *c1 = dict_classname(o1), *c2 = dict_classname(o2);
    if (c1 != c2)
        return 1;
    if (c1 == VEK_SYM("string")) {
        stringreadlock l1((_string *)o1), l2((_string *)o2);
        const char *t1 = ((_string *)o1)->s_text, *t2 = ((_string *)o2)->s_text;
        return std::strcmp(t1 ? t1 : "", t2 ? t2 : "") ? 1 : 0;
    }
    if (c1 == VEK_SYM("atomarray")) {
        _atomarray *x1 = (_atomarray *)o1, *x2 = (_atomarray *)o2;
        arrayreadlock l1(x1), l2(x2);
        return dictionary_atoms_compare(x1->ac, x1->av, x2->ac, x2->av, unordered);
    }
    if (c1 == VEK_SYM("dictionary"))
        return dictionary_compare((_dictionary *)o1, (_dictionary *)o2, unordered);
    return 0;
}

/* ---- the dict.compare box ---- */

namespace {

struct dictcompare {
    object ob;
    char unordered;
    void *proxy;
    _dictionary *right;
    symbol *rightname;
    _dictionary *left;
    symbol *leftname;
    outlet *out;
    long inletnum;
};

vekclass *s_dictcompare_class;

void dictcompare_bang(dictcompare *x)
{
    outlet_int(x->out, dictionary_compare(x->left, x->right, x->unordered) == 0 ? 1 : 0);
}

void dictcompare_dictionary(dictcompare *x, symbol *name)
{
    long inlet = proxy_getinlet(x);
    _dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return;
    dictionary_clone_to_existing(d, inlet ? x->right : x->left);
    dictobj_release(d);
    if (!inlet)
        dictcompare_bang(x);
}

void dictcompare_assist(dictcompare *, void *, long io, long index, char *text)
{
    const char *s = io == 2 ? "1 if equivalent, 0 if different"
                    : index ? "dictionary to compare with dictionary at left inlet"
                            : "dictionary to compare with dictionary at right inlet";
    std::strcpy(text, s);
}

/* A dictionary of its own, registered under a fresh unique name. */
_dictionary *registered_dictionary(symbol **name)
{
    *name = nullptr;
    _dictionary *d = dictionary_new();
    return d ? dictobj_register(d, name) : nullptr;
}

void *dictcompare_new(symbol *, long argc, atom *argv)
{
    auto *x = (dictcompare *)object_alloc(s_dictcompare_class);
    if (!x)
        return nullptr;
    x->out = outlet_new(x, "int");
    x->proxy = proxy_new(x, 1, &x->inletnum);
    x->right = registered_dictionary(&x->rightname);
    x->left = registered_dictionary(&x->leftname);
    attr_args_process(x, (short)argc, argv);
    return x;
}

void dictcompare_free(dictcompare *x)
{
    if (x->left)
        dictobj_release(x->left);
    if (x->right)
        dictobj_release(x->right);
    if (x->proxy)
        proxy_delete(x->proxy);
}

} // namespace

void dictcompare_initclass()
{
    vek_once([] {
        vekclass *c = class_new("dict.compare", (method)dictcompare_new, (method)dictcompare_free,
                                (long)sizeof(dictcompare), nullptr, ATOM_GIMME, 0L);
        if (!c)
            return;
        class_addmethod(c, (method)dictcompare_bang, "bang", 0L);
        class_addmethod(c, (method)dictcompare_dictionary, "dictionary", ATOM_SYM, 0L);
        class_addmethod(c, (method)dictcompare_assist, "assist", ATOM_CANT, 0L);
        class_addattr(c, attr_offset_new("unordered", VEK_SYM("char"), 0, nullptr, nullptr,
                                         (long)offsetof(dictcompare, unordered)));
        class_attr_addattr_parse(c, "unordered", "style", VEK_SYM("symbol"), 0, "onoff");
        class_attr_addattr_parse(c, "unordered", "label", VEK_SYM("symbol"), 0, "\"Ignore Order Of Arrays\"");
        class_attr_addattr_parse(c, "unordered", "default", VEK_SYM("char"), 0, "0");
        class_register(VEK_SYM("box"), c);
        s_dictcompare_class = c;
    });
}
