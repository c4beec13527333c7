/* The shared part of the "array." and "string." operator boxes (see
 * dataops.h). Nothing here keeps state: every class's state lives in its
 * instances and in the operator layers' extension-store entries. */
#include "objects/dataops.h"
#include "kernel/data/arrayreg.h"
#include "kernel/data/stringreg.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>

namespace vekobj {

namespace {

// Declares operator classes, fills their instances, copies and sends atoms, and walks texts by
// character. Classes go through dataop_class; dataop_alloc then gives an instance the name, mode
// and hints that the assist and helpname handlers read back. On the way in, set_copies and
// append_copies clone held objects and use the nolock calls, so the caller must hold the write
// lock. On the way out, emit_value turns objects into names, and prepare_elements collects what
// release_prepared must give back.
void dataop_assist(t_dataop *x, void *, long kind, long index, char *text)
{
    if (!x->hints)
        return;
    assist_table(text, kind, index, x->hints->in.data(), (long)x->hints->in.size(), x->hints->out.data(),
                 (long)x->hints->out.size());
}

// Without a help name of its own an instance answers with its creation name, so an alias asks for
// help under that alias. text needs room for 256 bytes.
void dataop_helpname(t_dataop *x, char *text)
{
    symbol *name = x->help ? x->help : x->created;
    if (text && name)
        strncpy_zero(text, name->name, 256);
}

bool is_data_object(symbol *cls)
{
    return cls == VEK_SYM("dictionary") || cls == VEK_SYM("atomarray") || cls == VEK_SYM("string");
}

// Atom arrays are registered and sent as "array", not under their class name; the other classes
// keep theirs.
symbol *namespace_of(symbol *cls)
{
    return cls == VEK_SYM("atomarray") ? VEK_SYM("array") : cls;
}

// Null means that the object has no name yet. The last line takes any remaining class for a
// string, so is_data_object must have accepted cls first.
symbol *registered_name(void *o, symbol *cls)
{
    if (cls == VEK_SYM("dictionary"))
        return dictobj_namefromptr((_dictionary *)o);
    if (cls == VEK_SYM("atomarray"))
        return arrayobj_namefromptr((_atomarray *)o);
    return stringobj_namefromptr((_string *)o);
}

// When an object cannot be cloned the atom becomes its class name as a symbol, so the original
// pointer never gains a second owner.
atom clone_atom(const atom &a)
{
    atom c = a;
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj) {
        void *copy = object_clone(a.a_w.w_obj);
        if (copy)
            c.a_w.w_obj = (object *)copy;
        else
            atom_setsym(&c, object_classname(a.a_w.w_obj)); /* an object that cannot be copied */
    }
    return c;
}

std::vector<atom> clones(long ac, const atom *av)
{
    std::vector<atom> v;
    v.reserve(ac > 0 ? ac : 0);
    for (long i = 0; i < ac; i++)
        v.push_back(clone_atom(av[i]));
    return v;
}

bool any_object(long ac, const atom *av)
{
    for (long i = 0; i < ac; i++)
        if (av[i].a_type == ATOM_OBJ)
            return true;
    return false;
}

} // namespace

// A result of 0 stands for the first name as well as for a null or unknown one, so the first name
// has to be the default mode.
long mode_of(symbol *created, const std::vector<const char *> &names)
{
    for (size_t i = 0; created && i < names.size(); i++)
        if (strcmp(created->name, names[i]) == 0)
            return (long)i;
    return 0;
}

// Outlets are created from right to left, so the order of these calls fixes the layout: data,
// atoms, dump, seen from the left.
void handleports_new(object *x, t_handleports *p)
{
    p->dumpout = outlet_new(x, nullptr);
    object_obex_storeflags(x, VEK_SYM("dumpout"), p->dumpout, OBEX_STORE_REFERENCE);
    p->atomsout = outlet_new(x, nullptr);
    p->dataout = outlet_new(x, nullptr);
    p->proxy = proxy_new(x, 1, &p->inletnum);
}

void handleports_free(t_handleports *p)
{
    if (p->proxy)
        proxy_delete(p->proxy);
}

long class_count(void *o, const char *key)
{
    return (long)(t_ptr_int)class_extra_lookup(object_class(o), gensym(key));
}

vekclass *dataop_class(bool text, const char *name, method make, method free, long size, long in, long out,
                       long mask, method bang, std::vector<const char *> aliases)
{
    vekclass *c = class_new(name, make, free, size, nullptr, ATOM_GIMME, 0);
    if (text)
        stringobj_setupclass(c, in, out, mask);
    else
        arrayobj_setupclass(c, in, out, mask);
    if (bang)
        class_addmethod(c, bang, "bang", 0);
    class_addmethod(c, (method)dataop_assist, "assist", ATOM_CANT, 0);
    if (!aliases.empty())
        class_addmethod(c, (method)dataop_helpname, "helpname", ATOM_CANT, 0);
    // The list goes to register_box without a count, so a null must end it. This has to follow the
    // test for aliases above, which would otherwise never find the list empty.
    aliases.push_back(nullptr);
    register_box(c, aliases.data());
    return c;
}

// The help field is not set here; a class that wants another help name than the creation name sets
// it after this call.
t_dataop *dataop_alloc(vekclass *c, symbol *created, long mode, const Hints *hints)
{
    auto *x = (t_dataop *)object_alloc(c);
    if (!x)
        return nullptr;
    x->created = created;
    x->mode = mode;
    x->hints = hints;
    return x;
}

// Lists without objects skip the temporary vector. Clones are handed over to dst with the atoms,
// so they are not freed here.
void set_copies(_atomarray *dst, long ac, const atom *av)
{
    if (!dst)
        return;
    if (!any_object(ac, av)) {
        atomarray_setatoms_nolock(dst, ac, av);
        return;
    }
    std::vector<atom> v = clones(ac, av);
    atomarray_setatoms_nolock(dst, (long)v.size(), v.data());
}

void append_copies(_atomarray *dst, long ac, const atom *av)
{
    if (!dst || ac <= 0)
        return;
    if (!any_object(ac, av)) {
        atomarray_appendatoms_nolock(dst, ac, av);
        return;
    }
    std::vector<atom> v = clones(ac, av);
    atomarray_appendatoms_nolock(dst, (long)v.size(), v.data());
}

void emit_element(outlet *o, const atom *a, const char *other)
{
    switch (a->a_type) {
    case ATOM_LONG:
        outlet_int(o, a->a_w.w_long);
        break;
    case ATOM_FLOAT:
        outlet_float(o, a->a_w.w_float);
        break;
    case ATOM_SYM:
        outlet_anything(o, a->a_w.w_sym, 0, nullptr);
        break;
    default:
        outlet_anything(o, gensym(other), 0, nullptr);
    }
}

void emit_value(outlet *o, const atom *a)
{
    void *obj = a->a_type == ATOM_OBJ ? a->a_w.w_obj : nullptr;
    symbol *cls = obj ? object_classname(obj) : nullptr;
    if (!obj || !is_data_object(cls)) {
        emit_element(o, a);
        return;
    }
    symbol *ns = namespace_of(cls), *name = registered_name(obj, cls);
    // A name made here has to last until outlet_anything returns, because receivers look the
    // object up by it during the send. An object that already had a name keeps it.
    bool own = !name;
    if (own)
        name = object_register_unique(ns, nullptr, obj);
    atom arg;
    atom_setsym(&arg, name ? name : vek_sym_empty());
    outlet_anything(o, cls == VEK_SYM("atomarray") ? VEK_SYM("array") : cls, 1, &arg);
    if (own && name)
        object_unregister(obj);
}

// p.atoms matches av index by index, while p.held gets an entry only where the preparation held an
// object.
void prepare_elements(long ac, const atom *av, Prepared &p, long prefersym)
{
    p.atoms.resize(ac > 0 ? ac : 0);
    for (long i = 0; i < ac; i++) {
        void *held = nullptr;
        arrayobj_prep_atom_for_output(&av[i], &p.atoms[i], &held, prefersym);
        if (held)
            p.held.push_back(held);
    }
}

void release_prepared(Prepared &p)
{
    for (void *o : p.held)
        object_release(o);
    p.held.clear();
}

struct AtomSet::Impl {
    /* longs and symbols by kind and payload, open addressing (kind 0 is
     * an empty slot), kept at most half full */
    struct Key {
        short type;
        t_atom_long bits;
    };
    std::vector<Key> slots = std::vector<Key>(16, Key{0, 0});
    long used = 0;
    std::set<double> floats;
    std::vector<atom> objects;

    // Returns the slot holding k, or the empty one where it belongs. The mask needs a power of two
    // as table size, and the probe ends because at least half of the slots are empty.
    size_t slot_of(const Key &k) const
    {
        size_t h = (size_t)k.bits + (size_t)k.type * 0x9E3779B97F4A7C15ull; /* mixed as splitmix64 does */
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        size_t mask = slots.size() - 1;
        for (h = (h ^ (h >> 31)) & mask; slots[h].type && (slots[h].type != k.type || slots[h].bits != k.bits);)
            h = (h + 1) & mask;
        return h;
    }
    bool has(const Key &k) const { return slots[slot_of(k)].type != 0; }
    /* One probe: false when k was there already. */
    bool add(const Key &k)
    {
        // Counts the key about to come: with 16 slots the ninth gives 2 * 9 = 18 > 16 and doubles
        // the table. Keys are placed anew because the mask changed, and this precedes the search
        // so that the slot found stays valid.
        if (2 * (used + 1) > (long)slots.size()) {
            std::vector<Key> old(slots.size() * 2, Key{0, 0});
            old.swap(slots);
            for (const Key &o : old)
                if (o.type)
                    slots[slot_of(o)] = o;
        }
        Key &slot = slots[slot_of(k)];
        if (slot.type)
            return false;
        slot = k;
        used++;
        return true;
    }
    // The set is sorted, so the nearest values are the first one not below f and the one just
    // before it; no others need a look.
    bool near_float(double f) const
    {
        auto hi = floats.lower_bound(f);
        return (hi != floats.end() && fuzzy_floatcmp(*hi, f, 1e-6)) ||
               (hi != floats.begin() && fuzzy_floatcmp(*std::prev(hi), f, 1e-6));
    }
    bool near_object(const atom &a) const
    {
        if (a.a_type != ATOM_SYM && a.a_type != ATOM_OBJ)
            return false;
        for (const atom &o : objects)
            if (arrayobj_compare_atoms(&o, &a) == 0)
                return true;
        return false;
    }
};

// Sizes the table for half load: 100 expected elements need 200 slots, and doubling from 16 stops
// at 256.
AtomSet::AtomSet(long expected) : impl_(new Impl)
{
    size_t n = 16;
    while ((long)n < 2 * expected)
        n *= 2;
    impl_->slots.assign(n, Impl::Key{0, 0});
}

AtomSet::~AtomSet()
{
    delete impl_;
}

// A symbol missing from the table may still equal a stored object, so it goes on to near_object.
// Long 1 and float 1.0 count as different, since they are looked up in separate stores.
bool AtomSet::contains(const atom &a) const
{
    if (a.a_type == ATOM_FLOAT)
        return impl_->near_float(a.a_w.w_float);
    if (a.a_type != ATOM_OBJ && a.a_type && impl_->has(Impl::Key{a.a_type, a.a_w.w_long}))
        return true;
    return impl_->near_object(a);
}

// While no objects are stored, a long or symbol can only match in the table, so one probe both
// searches and adds. An atom of type 0 is reported as new but not stored, as that type marks an
// empty slot.
bool AtomSet::insert(const atom &a)
{
    if (a.a_type != ATOM_OBJ && a.a_type != ATOM_FLOAT && a.a_type && impl_->objects.empty())
        return impl_->add(Impl::Key{a.a_type, a.a_w.w_long});
    if (contains(a))
        return false;
    if (a.a_type == ATOM_FLOAT)
        impl_->floats.insert(a.a_w.w_float);
    else if (a.a_type == ATOM_OBJ)
        impl_->objects.push_back(a);
    else if (a.a_type)
        impl_->add(Impl::Key{a.a_type, a.a_w.w_long});
    return true;
}

t_atom_long atom_number(const atom *a)
{
    if (a->a_type == ATOM_LONG)
        return a->a_w.w_long;
    if (a->a_type == ATOM_FLOAT)
        return (t_atom_long)a->a_w.w_float;
    return 0;
}

// Symbols among the leading arguments are passed over, so 4 foo 2.5 yields 4 and 2, and a position
// in the result can differ from the one in argv.
std::vector<t_atom_long> number_args(long argc, atom *argv)
{
    std::vector<t_atom_long> v;
    long lead = attr_args_offset((short)argc, argv);
    for (long i = 0; i < lead; i++)
        if (argv[i].a_type == ATOM_LONG || argv[i].a_type == ATOM_FLOAT)
            v.push_back(atom_number(&argv[i]));
    return v;
}

long char_length(const char *p)
{
    return stringobj_charlength(p);
}

// A one-byte character followed by a two-byte one gives 0, 1 and 3. A null text gives the single
// offset 0.
std::vector<size_t> char_offsets(const char *text)
{
    std::vector<size_t> at;
    size_t i = 0;
    if (text)
        for (long n; (n = char_length(text + i)) > 0; i += n)
            at.push_back(i);
    at.push_back(i);
    return at;
}

// A second call on the same thread empties the buffer the first one returned, so two results
// cannot be built in it at once.
std::string &scratch_text()
{
    static thread_local std::string text;
    text.clear();
    return text;
}

size_t skip_chars(const char *text, size_t from, long k)
{
    return (size_t)stringobj_skipchars(text, (long)from, k);
}

long count_chars(const char *text, long length)
{
    return text ? stringobj_countchars(text, length, nullptr) : 0;
}

namespace {

/* The n bytes at src reversed into dst, a word at a time. */
void reverse_bytes(const char *__restrict src, size_t n, char *__restrict dst)
{
    // Whole words fill dst from its end. With n = 10, bytes 0 to 7 land reversed at 2 to 9, and
    // the second loop puts bytes 8 and 9 at 1 and 0.
    size_t i = 0;
    for (uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, src + i, 8);
        w = __builtin_bswap64(w);
        std::memcpy(dst + n - i - 8, &w, 8);
    }
    for (; i < n; i++)
        dst[n - 1 - i] = src[i];
}

} // namespace

void reverse_chars(const char *src, size_t len, char *dst)
{
    // Alternates between runs of one-byte characters, reversed in bulk, and single longer ones,
    // copied intact. For a one-byte character and then a two-byte one, len is 3: the first goes to
    // offset 3 - 0 - 1 = 2, the second to 3 - 1 - 2 = 0.
    for (size_t i = 0; i < len;) {
        size_t run = (size_t)stringobj_asciirun(src + i, (long)(len - i));
        reverse_bytes(src + i, run, dst + len - i - run);
        if ((i += run) >= len)
            break;
        size_t n = (size_t)char_length(src + i);
        if (n == 0 || n > len - i)
            break;
        std::memcpy(dst + len - i - n, src + i, n);
        i += n;
    }
}

std::string atoms_text(long argc, const atom *argv)
{
    char *text = nullptr;
    long size = 0;
    // Null text and size 0 let the call allocate the buffer, which is freed once copied.
    if (argc > 0)
        atom_gettext(argc, argv, &size, &text, 386);
    std::string s = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return s;
}

} // namespace vekobj
