/* Web engine values to and from the kernel's atoms, atom arrays, string
 * objects and dictionaries. Everything is copied; nesting deeper than
 * kWebValueMaxDepth (a dictionary that holds itself, say) is cut off. */
#include "web/values/values.h"

namespace vekweb {

namespace {

// The object classes that have an engine counterpart. Anything else is other, which yields no
// value on the way in and is not turned into a name by webvalue_namedreferences.
enum class objkind { other, string, atomarray, dictionary };

// A non-object atom and an object atom with a null pointer both give other, so callers may use
// atom_getobj without a null check once another kind comes back.
objkind kind_of(const atom *a)
{
    if (atom_gettype(a) != ATOM_OBJ || !atom_getobj(a))
        return objkind::other;
    symbol *name = object_classname(atom_getobj(a));
    if (name == VEK_SYM("string"))
        return objkind::string;
    if (name == VEK_SYM("atomarray"))
        return objkind::atomarray;
    if (name == VEK_SYM("dictionary"))
        return objkind::dictionary;
    return objkind::other;
}

// Declared ahead because value_of_atom and these two call each other. Each step into a container
// adds one to depth, which bounds the recursion: with a limit of 2, a dictionary that holds itself
// gives two nested copies and then an empty dictionary.
void list_from_atoms(long count, const atom *atoms, Value &list, long start, int depth);
void dictionary_from_vek(_dictionary *d, Value &dict, int depth);

/* The engine value of one atom; false when the atom has none. In a list a
 * string object without text is an empty string, in a dictionary no
 * entry. */
bool value_of_atom(const atom *a, Value *out, bool inlist, int depth)
{
    switch (atom_gettype(a)) {
    // The casts keep the low 32 bits of the long, so 4294967297 arrives as 1.
    case ATOM_LONG:
        *out = Value::integer((int32_t)(uint32_t)(uint64_t)atom_getlong(a));
        return true;
    case ATOM_FLOAT:
        *out = Value::real(atom_getfloat(a));
        return true;
    case ATOM_SYM:
        *out = Value::string(atom_getsym(a) ? atom_getsym(a)->name : "");
        return true;
    default:
        break;
    }
    switch (kind_of(a)) {
    case objkind::string: {
        const char *text = string_getptr((_string *)atom_getobj(a));
        if (!text && !inlist)
            return false;
        *out = Value::string(text ? text : "");
        return true;
    }
    case objkind::atomarray: {
        Value list = Value::list();
        // At the limit the atom still counts as having a value, an empty list, so its slot in the
        // parent is filled rather than skipped.
        if (depth < kWebValueMaxDepth) {
            long ac = 0;
            atom *av = nullptr;
            atomarray_getatoms((_atomarray *)atom_getobj(a), &ac, &av);
            list_from_atoms(ac, av, list, 0, depth + 1);
        }
        *out = std::move(list);
        return true;
    }
    case objkind::dictionary: {
        Value dict = Value::dictionary();
        if (depth < kWebValueMaxDepth)
            dictionary_from_vek((_dictionary *)atom_getobj(a), dict, depth + 1);
        *out = std::move(dict);
        return true;
    }
    default:
        return false;
    }
}

void list_from_atoms(long count, const atom *atoms, Value &list, long start, int depth)
{
    if (list.type() != ValueType::List || count <= 0 || !atoms || start < 0)
        return;
    // The list grows when needed but never shrinks: start 2 and count 3 need 5 slots, while a list
    // of 8 keeps its size and its elements outside 2 to 4.
    if ((long)list.size() < count + start)
        list.resize((size_t)(count + start));
    for (long i = 0; i < count; i++) {
        Value v;
        // An atom without a value leaves its slot as it was, so the atoms after it keep their
        // positions.
        if (value_of_atom(atoms + i, &v, true, depth))
            list.set((size_t)(start + i), std::move(v));
    }
}

void dictionary_from_vek(_dictionary *d, Value &dict, int depth)
{
    if (!d || dict.type() != ValueType::Dictionary)
        return;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        atom a;
        a.a_type = ATOM_NOTHING;
        a.a_w.w_long = 0;
        // A key whose lookup fails is passed over and the remaining keys are still copied.
        if (dictionary_getatom_ext(d, keys[i], 0, &a) != VEK_ERR_NONE)
            continue;
        Value v;
        if (value_of_atom(&a, &v, false, depth))
            dict.set(keys[i]->name, std::move(v));
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
}

void set_empty(atom *a)
{
    a->a_type = ATOM_NOTHING;
    a->a_w.w_long = 0;
}

void atom_of_value(const Value &v, atom *a, int depth);

void vek_dictionary_from(const Value &dict, _dictionary *d, int depth)
{
    if (!d)
        return;
    // Clearing first makes this a replacement and not a merge: keys missing from dict do not
    // survive in d.
    dictionary_clear(d);
    for (const auto &e : dict.entries()) {
        atom a;
        atom_of_value(e.second, &a, depth);
        dictionary_appendatom(d, gensym(e.first.c_str()), &a);
    }
}

// Converts the elements from first to the end; 5 elements and first 2 give 3 atoms. The caller
// must release the vector. An empty list, a first out of range or a failed allocation gives null
// with a count of 0.
atom *atoms_from_list(const Value &list, long first, long *count, int depth)
{
    long size = (long)list.size();
    if (first < 0 || first >= size) {
        *count = 0;
        return nullptr;
    }
    *count = size - first;
    atom *atoms = (atom *)sysmem_newptr((long)sizeof(atom) * *count);
    if (!atoms) {
        *count = 0;
        return nullptr;
    }
    for (long i = 0; i < *count; i++)
        atom_of_value(list.at((size_t)(first + i)), atoms + i, depth);
    return atoms;
}

// Always leaves a usable atom in a. Dictionaries and lists become newly created objects that the
// atom then points to.
void atom_of_value(const Value &v, atom *a, int depth)
{
    switch (v.type()) {
    case ValueType::Boolean:
    case ValueType::Integer:
        // Booleans travel as longs, so one sent to the kernel and read back is an integer value.
        atom_setlong(a, v.getInt());
        return;
    case ValueType::Double:
        atom_setfloat(a, v.getDouble());
        return;
    case ValueType::String:
        atom_setsym(a, gensym(v.getString().c_str()));
        return;
    case ValueType::Dictionary: {
        _dictionary *d = dictionary_new();
        if (depth < kWebValueMaxDepth)
            vek_dictionary_from(v, d, depth + 1);
        atom_setobj(a, d);
        return;
    }
    case ValueType::List: {
        long count = 0;
        // At the depth limit count stays 0 and atoms null, which makes an empty atom array.
        atom *atoms = depth < kWebValueMaxDepth ? atoms_from_list(v, 0, &count, depth + 1) : nullptr;
        _atomarray *array = atomarray_new(count, atoms);
        atomarray_flags(array, 1);
        // Frees just the temporary vector. webvalue_freeatoms would be wrong here, as it also
        // frees the objects made for nested values.
        sysmem_freeptr(atoms);
        atom_setobj(a, array);
        return;
    }
    default:
        set_empty(a);
    }
}

} // namespace

void webvalue_setlistfromatoms(long count, const atom *atoms, Value &list, long start)
{
    list_from_atoms(count, atoms, list, start, 0);
}

void webvalue_setdictionaryfromvek(_dictionary *d, Value &dict)
{
    dictionary_from_vek(d, dict, 0);
}

void webvalue_setvekdictionary(const Value &dict, _dictionary *d)
{
    vek_dictionary_from(dict, d, 0);
}

void webvalue_atomfromvalue(const Value &v, atom *a)
{
    atom_of_value(v, a, 0);
}

void webvalue_atomfromlist(const Value &list, long index, atom *a)
{
    // Tested before the cast, since -1 as a size_t would be the largest possible index.
    if (index < 0)
        set_empty(a);
    else
        atom_of_value(list.at((size_t)index), a, 0);
}

void webvalue_atomfromdictionary(const Value &dict, const std::string &key, atom *a)
{
    atom_of_value(dict.get(key), a, 0);
}

// The caller owns the resulting vector and the objects in it; webvalue_freeatoms releases both.
void webvalue_atomsfromlist(const Value &list, long first, long *count, atom **atoms)
{
    *atoms = atoms_from_list(list, first, count, 0);
}

// Replaces each dictionary or atom array by two atoms, the symbol dictionary and a registered
// name. The atoms 5, a dictionary and an atom array become five: 5, dictionary, name, dictionary,
// name.
void webvalue_namedreferences(long *count, atom **atoms)
{
    // Counts one extra atom per reference, so that fresh can be allocated at its final size.
    long n = *count, extra = 0;
    atom *old = *atoms;
    for (long i = 0; i < n; i++) {
        objkind k = kind_of(old + i);
        if (k == objkind::dictionary || k == objkind::atomarray)
            extra++;
    }
    if (!extra)
        return;
    atom *fresh = (atom *)sysmem_newptr((long)sizeof(atom) * (n + extra));
    // Nothing has been changed yet, so the caller keeps its old vector and count.
    if (!fresh)
        return;
    long j = 0;
    for (long i = 0; i < n; i++) {
        objkind k = kind_of(old + i);
        if (k != objkind::dictionary && k != objkind::atomarray) {
            if (atom_gettype(old + i) == ATOM_OBJ)
                set_empty(fresh + j++); /* no bare pointers past this point */
            else
                fresh[j++] = old[i];
            continue;
        }
        /* the object moves from the old vector to the registered name */
        object *o = atom_getobj(old + i);
        // Emptied so that webvalue_freeatoms on the old vector does not free an object that the
        // name now refers to.
        set_empty(old + i);
        _dictionary *d;
        if (k == objkind::dictionary) {
            d = (_dictionary *)o;
        } else {
            // An atom array is wrapped in a dictionary under the key array, so both kinds are
            // passed on in the same two-symbol form.
            d = dictionary_new();
            dictionary_appendatomarray(d, VEK_SYM("array"), o);
        }
        symbol *name = nullptr;
        // The returned pointer replaces d. Without a dictionary or a name the second atom is left
        // empty, so a reference still takes two places.
        d = dictobj_register(d, &name);
        atom_setsym(fresh + j++, VEK_SYM("dictionary"));
        if (d && name)
            atom_setsym(fresh + j++, name);
        else
            set_empty(fresh + j++);
    }
    // Frees the old vector with the objects still in it, such as strings, whose places in fresh
    // were emptied above.
    webvalue_freeatoms(n, old);
    *count = j;
    *atoms = fresh;
}

// Frees the objects the atoms hold, then the vector. It also recognises the pairs written by
// webvalue_namedreferences and releases the dictionary registered under the name.
void webvalue_freeatoms(long count, atom *atoms)
{
    if (count <= 0 || !atoms)
        return;
    for (long i = 0; i < count; i++) {
        // The name is matched through the symbol before it, and i > 0 keeps that look back inside
        // the vector.
        if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i))
            object_free(atom_getobj(atoms + i));
        else if (i > 0 && atom_gettype(atoms + i) == ATOM_SYM && atom_gettype(atoms + i - 1) == ATOM_SYM
                 && atom_getsym(atoms + i - 1) == VEK_SYM("dictionary")) {
            void *d = object_findregistered(VEK_SYM("dictionary"), atom_getsym(atoms + i));
            if (d)
                dictobj_release((_dictionary *)d);
        }
    }
    sysmem_freeptr(atoms);
}

} // namespace vekweb
