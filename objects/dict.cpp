/* dict and dictwrap: binding to a named dictionary and the messages on its
 * values (see dict.h). Files and colls are in dictfile.cpp.
 *
 * The box always holds one reference to the dictionary of its name, and
 * every change ends in one announcement, so each box bound to the name
 * hears of it once. Values leave by name (dictvalue.h), never as bare
 * object pointers. */
#include "objects/dict_internal.h"
#include "kernel/appinterfaces.h"
#include "kernel/data/dictsyntax.h"

#include <cstring>
#include <string>
#include <vector>

namespace vekobj {

namespace {

// Implements a box bound to a named dictionary, and a twin for scripts on the same struct that
// returns values instead of sending them. dict_new makes both, picks the class from the selector
// and gives the twin no outlets. Messages with a key path go through dictobj_key_parse, which
// yields the dictionary to work on, the key and perhaps an element index; after the change comes
// dict_announce. Queries share helpers such as size_of and keys_array, whose results the box sends
// and the wrap_ methods put into a return atom. The editor parses its text back into the same
// bound dictionary.
vekclass *s_dict_class;
vekclass *s_dictwrap_class;

/* ---- binding ---- */

t_vek_err name_set(t_dictobj *x, void *, long argc, atom *argv)
{
    // Anything but a leading symbol becomes a null name, and dictobj_bindname settles what that
    // binds to. Name and dictionary are passed together so that the two fields change as a pair.
    symbol *s = argc > 0 && argv && argv->a_type == ATOM_SYM ? argv->a_w.w_sym : nullptr;
    return dictobj_bindname(x, s, &x->name, &x->dict);
}

/* Silences key-path errors while the box is quiet. */
struct quiet_scope {
    // The quiet setting belongs to the parser, not to the box, so the former value is kept and put
    // back on leaving the scope. Scopes can therefore nest.
    explicit quiet_scope(t_dictobj *x) : old(dictobj_key_parse_setquiet(x->quiet)) {}
    ~quiet_scope() { dictobj_key_parse_setquiet(old); }
    long old;
};

// Used for error texts, where a key may be a number as well as a symbol. The buffer that
// atom_gettext allocates is copied and freed here.
std::string atom_text(const atom *a)
{
    long size = 0;
    char *t = nullptr;
    atom_gettext(1, a, &size, &t, 0);
    std::string s = t ? t : "";
    if (t)
        sysmem_freeptr(t);
    return s;
}

// Integer keys need dictobj_atom_to_key, because atom_getsym would not turn a number into its
// text.
symbol *key_of(const atom *a)
{
    return a->a_type == ATOM_LONG ? dictobj_atom_to_key(a) : atom_getsym(a);
}

// For converted values that found no place in a dictionary and so still belong to the caller.
void free_objects(long argc, atom *argv)
{
    for (long i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_OBJ && argv[i].a_w.w_obj)
            object_free(argv[i].a_w.w_obj);
}

/* ---- reading ---- */

t_vek_err read_value(t_dictobj *x, const atom *keyatom, long *ac, atom **av, std::string &err)
{
    // Fills av with atoms the caller must free with sysmem_freeptr, also when an error is
    // returned. err receives the reader's explanation, which may be empty.
    symbol *key = key_of(keyatom);
    char errtext[2048] = "";
    t_vek_err e = dictionary_getatoms_direct(x->dict, key, ac, av, errtext, x->legacy, 1);
    err = errtext;
    if (e != VEK_ERR_NONE)
        return e;
    for (long i = 0; i < *ac; i++) {
        // Rewrites the caller's array in place: empty atoms become 0, and string objects become
        // symbols, so neither leaves an outlet in its raw form.
        atom *a = &(*av)[i];
        if (a->a_type == ATOM_NOTHING)
            atom_setlong(a, 0);
        else if (atomisstring(a)) /* text leaves as text, as the copying readers give it */
            atom_setsym(a, gensym(string_getptr((_string *)a->a_w.w_obj)));
    }
    return VEK_ERR_NONE;
}

void dict_get(t_dictobj *x, symbol *, long argc, atom *argv)
{
    // Looks the key up through read_value and sends the value with the key in front, as the asker
    // wrote it. A failure is posted unless the box is quiet, with a general text when the reader
    // gave none.
    if (argc < 1 || !x->dict)
        return;
    long ac = 0;
    atom *av = nullptr;
    std::string err;
    symbol *key = key_of(argv);
    if (read_value(x, argv, &ac, &av, err) == VEK_ERR_NONE) {
        dictobj_outlet_atoms_prefix_ext(x->valueout, key, ac, av, x->legacy);
    } else if (!x->quiet) {
        if (!err.empty())
            object_error(&x->ob, "%s", err.c_str());
        else
            object_error(&x->ob, "could not retrieve key %s", key->name);
    }
    // Freed after both outcomes, and only after the send, which still reads the atoms.
    if (av)
        sysmem_freeptr(av);
}

/* ---- storing ---- */

/* One value stored by its type; false (nothing stored) for other types. */
bool store_one(_dictionary *d, symbol *key, const atom *v)
{
    // An object is passed on as it is, without a copy, so the caller must own it and must not free
    // it after true. False leaves it with the caller.
    switch (v->a_type) {
    case ATOM_LONG: dictionary_appendlong(d, key, v->a_w.w_long); return true;
    case ATOM_FLOAT: dictionary_appendfloat(d, key, v->a_w.w_float); return true;
    case ATOM_SYM: dictionary_appendsym(d, key, v->a_w.w_sym); return true;
    case ATOM_OBJ: dictionary_appendobject(d, key, (object *)v->a_w.w_obj); return true;
    default: return false;
    }
}

/* Overwrites element i of the key's value; false when it has no element i. */
bool store_element(_dictionary *d, symbol *key, long i, const atom *v)
{
    object *arr = nullptr;
    if (dictionary_getatomarray(d, key, &arr) == VEK_ERR_NONE && arr) {
        _atomarray *a = (_atomarray *)arr;
        // The index is checked inside the write lock, so the array cannot shrink between the test
        // and the write.
        atomarray_wrlock(a);
        bool ok = i >= 0 && i < a->ac;
        if (ok) {
            // An array that owns its children must free the object being overwritten, since
            // nothing else will; without the flag the object belongs elsewhere and is left alone.
            if ((a->flags & ATOMARRAY_FLAG_FREECHILDREN) && a->av[i].a_type == ATOM_OBJ && a->av[i].a_w.w_obj)
                object_free(a->av[i].a_w.w_obj);
            a->av[i] = *v;
        }
        atomarray_wrunlock(a);
        return ok;
    }
    // A value that is not an array counts as a single element: index 0 replaces it whole and index
    // 1 fails. The key must exist, so an element write never creates an entry.
    return i == 0 && dictionary_hasentry(d, key) && store_one(d, key, v);
}

/* The converted values of a "set": argv[1..] after conversion, pair form on. */
std::vector<atom> converted(long argc, const atom *argv)
{
    // Room is made for as many atoms as came in, then cut to the number the conversion wrote.
    // Callers therefore choose by the size of the result, not by argc.
    std::vector<atom> v(argc > 0 ? argc : 0);
    long n = argc > 0 ? dictobj_convertatoms2(argc, argv, v.data()) : 0;
    v.resize(n);
    return v;
}

// The common path of "set" and "replace", which differ in create alone. It resolves the key path,
// converts the values, stores them by count and type, and announces the dictionary that was really
// changed, which may be nested inside x->dict.
void do_set(t_dictobj *x, long argc, atom *argv, long create)
{
    if (argc < 1 || !x->dict)
        return;
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    // Stays -1 unless the key path names one element of an array; the branches below rely on that
    // to tell whole values from elements.
    long index = -1;
    {
        // The braces end the quiet scope right after parsing, so the errors further down do not
        // run under the changed parser setting.
        quiet_scope q(x);
        if (dictobj_key_parse(x, x->dict, argv, create, &target, &key, &index) != VEK_ERR_NONE)
            return;
    }
    // An element takes exactly one value, so argc must be 2: the path and the value. This test
    // comes before the one for argc 1, which would otherwise store over the whole key.
    if (index >= 0 && argc != 2) {
        object_error(&x->ob, "wrong number of values for setting array member %s", atom_text(argv).c_str());
        return;
    }
    // A key without values is still created, holding the empty symbol.
    if (argc == 1) {
        dictionary_appendsym(target, key, vek_sym_empty());
        dict_announce(x, target);
        return;
    }
    std::vector<atom> values = converted(argc - 1, argv + 1);
    long n = (long)values.size();
    // For "set a 1 2" argc is 3 and two values come back, so they are stored as a list. If the
    // conversion joins its input into one value, that is stored by its own type instead.
    if (n > 1) {
        dictionary_appendatoms(target, key, n, values.data());
    } else if (n == 1 && index < 0) {
        if (!store_one(target, key, &values[0])) {
            object_error(&x->ob, "can't set key with this data type");
            return;
        }
    } else if (n == 1) {
        if (!store_element(target, key, index, &values[0])) {
            // The conversion may have made an object that store_element did not take over, so it
            // has to be freed on this path.
            free_objects(1, values.data());
            if (!x->quiet)
                object_error(&x->ob, "index out of range for key %s", atom_text(argv).c_str());
            return;
        }
    }
    dict_announce(x, target);
}

// With create 0 the key path is parsed as it stands, whereas "replace" passes 1 and lets the
// parser create.
void dict_set(t_dictobj *x, symbol *, long argc, atom *argv)
{
    do_set(x, argc, argv, 0);
}

void dict_replace(t_dictobj *x, symbol *, long argc, atom *argv)
{
    do_set(x, argc, argv, 1);
}

// Three cases: an array grows in place, another existing value is rewritten as a longer list, and
// a key without a value is handed to do_set.
void dict_append(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !x->dict)
        return;
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    t_vek_err e;
    {
        quiet_scope q(x);
        e = dictobj_key_parse(x, x->dict, argv, 1, &target, &key, nullptr);
    }
    object *arr = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (e == VEK_ERR_NONE && dictionary_getatomarray(target, key, &arr) == VEK_ERR_NONE && arr) {
        std::vector<atom> values = converted(argc - 1, argv + 1);
        // Growing the stored array itself keeps its identity, so others holding that array see the
        // new elements too.
        atomarray_appendatoms((_atomarray *)arr, (long)values.size(), values.data());
    } else if (e == VEK_ERR_NONE && dictionary_getatoms_ext(target, key, 0, &ac, &av) == VEK_ERR_NONE && ac > 0) {
        // av is borrowed from the dictionary, so its atoms are gathered in a vector before the key
        // is written again. With 1 stored and 2 3 appended, all holds 1 2 3.
        std::vector<atom> all = converted(ac, av);
        std::vector<atom> values = converted(argc - 1, argv + 1);
        all.insert(all.end(), values.begin(), values.end());
        dictionary_appendatoms(target, key, (long)all.size(), all.data());
    } else {
        // do_set parses the path again and makes its own announcement, hence the return before the
        // one below.
        do_set(x, argc, argv, 0);
        return;
    }
    dict_announce(x, target);
}

/* ---- whole contents ---- */

/* A deep copy of the named dictionary into the own; false when none was made. */
bool copy_from(t_dictobj *x, symbol *name)
{
    // The source and the target would be one dictionary here, so the request is refused with a
    // warning and nothing changes.
    if (name == x->name) {
        object_warn(&x->ob, "cannot clone dictionary '%s' to itself.", name->name);
        return false;
    }
    // The reference taken by the lookup keeps the source alive while it is cloned, and is given
    // back straight after.
    _dictionary *src = dictobj_findregistered_retain(name);
    if (!src)
        return false;
    // Cloning into the existing dictionary keeps the pointer that other boxes bound to this name
    // also hold.
    dictionary_clone_to_existing(src, x->dict);
    dictobj_release(src);
    return true;
}

// Null tells dict_announce that the contents as a whole changed, not one nested dictionary.
void copy_in(t_dictobj *x, symbol *name)
{
    if (copy_from(x, name))
        dict_announce(x, nullptr);
}

// Receivers get the name and look the dictionary up themselves, so they work on the shared one and
// not on a copy.
void send_name(t_dictobj *x)
{
    atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->dictout, VEK_SYM("dictionary"), 1, &a);
}

void dict_bang(t_dictobj *x)
{
    send_name(x);
}

void dict_dictionary(t_dictobj *x, symbol *name)
{
    if (!x->dict)
        return;
    // Inlet 1 stores without output. The left inlet sends the name first and announces after, and
    // does neither when no copy was made.
    if (proxy_getinlet(x) == 1) {
        copy_in(x, name);
    } else if (copy_from(x, name)) {
        send_name(x);
        dict_announce(x, nullptr);
    }
}

void dict_clone(t_dictobj *x, symbol *name)
{
    if (x->dict)
        copy_in(x, name);
}

void dict_clear(t_dictobj *x)
{
    if (!x->dict)
        return;
    dictionary_clear(x->dict);
    dict_announce(x, nullptr);
}

// Needs a symbol or string object first, since other atoms cannot begin a dictionary text. The
// result belongs to the caller; null means that nothing was parsed.
_dictionary *parse_atoms(long argc, atom *argv)
{
    if (argc < 1 || (argv[0].a_type != ATOM_SYM && !atomisstring(argv)))
        return nullptr;
    _dictionary *d = nullptr;
    // A failed parse may leave a partly filled dictionary behind, which is freed so that callers
    // see either a whole one or null.
    if (dictobj_dictionaryfromatoms_extended(&d, nullptr, argc, argv) != VEK_ERR_NONE && d) {
        object_free(d);
        d = nullptr;
    }
    return d;
}

void dict_parse(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (!x->dict || argc < 1 || (argv[0].a_type != ATOM_SYM && !atomisstring(argv)))
        return;
    // Parsing goes into a separate dictionary first, so text that fails to parse does not disturb
    // the present contents.
    if (_dictionary *d = parse_atoms(argc, argv)) {
        dictionary_clone_to_existing(d, x->dict);
        object_free(d);
    }
    dict_announce(x, nullptr);
}

// The first atom is the key path and the rest is the text. The path is resolved before the text is
// parsed, so a bad path leaves no parsed dictionary to dispose of.
void dict_setparse(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (!x->dict || argc < 1)
        return;
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    {
        quiet_scope q(x);
        if (dictobj_key_parse(x, x->dict, argv, 0, &target, &key, nullptr) != VEK_ERR_NONE)
            return;
    }
    _dictionary *d = parse_atoms(argc - 1, argv + 1);
    if (!d)
        return;
    // The new dictionary is handed over to target, which is why it is not freed here as in
    // dict_parse.
    dictionary_appenddictionary(target, key, (object *)d);
    dict_announce(x, target);
}

void dict_remove(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (!x->dict || argc < 1)
        return;
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    // With -1 the whole entry is deleted; an index from the key path removes just that element.
    long index = -1;
    t_vek_err e;
    {
        quiet_scope q(x);
        e = dictobj_key_parse(x, x->dict, argv, 0, &target, &key, &index);
    }
    if (e == VEK_ERR_NONE)
        e = dictionary_deleteentry_ex(target, key, index);
    if (e != VEK_ERR_NONE && !x->quiet) {
        object_error(&x->ob, "failed to remove key named '%s'", atom_text(argv).c_str());
        return;
    }
    dict_announce(x, target);
}

/* ---- queries ---- */

bool find_key(t_dictobj *x, const atom *keyatom, _dictionary **target, symbol **key, long *index, bool quiet)
{
    // Combines the caller's wish with the box setting, so it cannot use quiet_scope, which knows
    // the box setting alone. The former value is put back before returning.
    long old = dictobj_key_parse_setquiet(quiet || x->quiet);
    bool ok = dictobj_key_parse(x, x->dict, keyatom, 0, target, key, index) == VEK_ERR_NONE;
    dictobj_key_parse_setquiet(old);
    return ok;
}

// Searches quietly even when the box is not quiet, because a missing key is an ordinary answer
// here and not an error.
long contains(t_dictobj *x, const atom *keyatom)
{
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    return x->dict && find_key(x, keyatom, &target, &key, nullptr, true) && dictionary_hasentry(target, key);
}

void dict_contains(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (argc >= 1)
        outlet_int(x->queryout, contains(x, argv));
}

// Turns plain names into an array that can leave through an outlet or a return atom. The caller
// owns it.
_atomarray *symbols_array(long n, symbol **names)
{
    std::vector<atom> v(n);
    for (long i = 0; i < n; i++)
        atom_setsym(&v[i], names[i]);
    return atomarray_new(n, v.data());
}

// Null for an empty dictionary as well as for a failure, so "getkeys" then sends nothing and
// wrap_getkeys reports an error. Otherwise the caller owns the array.
_atomarray *keys_array(t_dictobj *x, long sorted)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!x->dict || dictionary_getkeys_ordered(x->dict, &n, &keys) != VEK_ERR_NONE || n == 0)
        return nullptr;
    // Sorting happens on the key list before it is turned into atoms; without it the dictionary's
    // own order is kept.
    if (sorted)
        symbolarray_sort(n, keys);
    _atomarray *a = symbols_array(n, keys);
    dictionary_freekeys(x->dict, n, keys);
    return a;
}

void dict_getkeys(t_dictobj *x, t_atom_long sorted)
{
    if (_atomarray *a = keys_array(x, sorted)) {
        // The array is freed only after the send, as receivers read it during that call.
        outlet_atomarray(x->queryout, a);
        object_free(a);
    }
}

bool is_unique_name(symbol *s)
{
    return symbol_is_unique(s) != 0;
}

// When withunique is 0, names that symbol_is_unique recognises are left out. If no name remains
// the result is null and not an empty array.
_atomarray *names_array(long withunique)
{
    long n = 0;
    symbol **names = nullptr;
    if (object_register_getnames(VEK_SYM("dictionary"), &n, &names) != VEK_ERR_NONE)
        return nullptr;
    std::vector<symbol *> kept;
    for (long i = 0; i < n; i++)
        if (dictobj_findregistered_retain(names[i]) && (withunique || !is_unique_name(names[i])))
            kept.push_back(names[i]);
    for (symbol *s : kept)
        dictobj_release((_dictionary *)object_findregistered(VEK_SYM("dictionary"), s));
    if (names)
        sysmem_freeptr(names);
    return kept.empty() ? nullptr : symbols_array((long)kept.size(), kept.data());
}

void dict_getnames(t_dictobj *x, t_atom_long withunique)
{
    if (_atomarray *a = names_array(withunique)) {
        outlet_atomarray(x->namesout, a);
        object_free(a);
    }
}

/* The atoms of a key's value (elements of an array), borrowed. */
bool value_atoms(_dictionary *d, symbol *key, long *ac, atom **av)
{
    return dictionary_getatoms_ext(d, key, 0, ac, av) == VEK_ERR_NONE;
}

// False means that no answer is possible: no dictionary, or a path that did not parse. A path that
// parses but has no readable value gives true with size 0.
bool size_of(t_dictobj *x, const atom *keyatom, t_atom_long *size)
{
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    long index = -1;
    if (!x->dict || !find_key(x, keyatom, &target, &key, &index, false))
        return false;
    long ac = 0;
    atom *av = nullptr;
    *size = 0;
    if (!value_atoms(target, key, &ac, &av))
        return true;
    // A whole value counts its atoms, so a list of three gives 3. An indexed element gives the
    // entry count if it is a dictionary; other elements, and an index past the end, leave 0.
    if (index < 0)
        *size = ac;
    else if (index < ac && atomisdictionary(&av[index]))
        *size = dictionary_getentrycount((_dictionary *)av[index].a_w.w_obj);
    return true;
}

// A value of several atoms is called "array", while a single atom answers with its own type. With
// three atoms, index 2 gives the type of the last one and index 3 gives false.
bool type_of(t_dictobj *x, const atom *keyatom, symbol **type)
{
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    long index = -1;
    long ac = 0;
    atom *av = nullptr;
    if (!x->dict || !find_key(x, keyatom, &target, &key, &index, false) || !value_atoms(target, key, &ac, &av) ||
        ac < 1)
        return false;
    if (index >= 0) {
        if (index >= ac)
            return false;
        *type = dictobj_atomtotype(&av[index]);
    } else {
        *type = ac == 1 ? dictobj_atomtotype(av) : VEK_SYM("array");
    }
    return true;
}

void dict_getsize(t_dictobj *x, symbol *, long argc, atom *argv)
{
    t_atom_long size = 0;
    if (argc < 1 || !size_of(x, argv, &size))
        return;
    atom a;
    atom_setlong(&a, size);
    // The reply has the requested key path as its selector, so a patch can tell the answers to
    // several queries apart.
    outlet_anything(x->valueout, key_of(argv), 1, &a);
}

void dict_gettype(t_dictobj *x, symbol *, long argc, atom *argv)
{
    symbol *type = nullptr;
    if (argc < 1 || !type_of(x, argv, &type))
        return;
    atom a;
    atom_setsym(&a, type);
    outlet_anything(x->valueout, key_of(argv), 1, &a);
}

/* ---- saving, snapshots, retyping ---- */

void dict_appendtodictionary(t_dictobj *x, _dictionary *boxdict)
{
    // A clone is stored, because the box dictionary takes over what is appended while x->dict
    // stays with its name. restore_embedded reads the same "data" key when the box is loaded.
    if (x->embed && x->dict && boxdict)
        dictionary_appenddictionary(boxdict, VEK_SYM("data"), (object *)dictionary_clone(x->dict));
}

t_vek_err dict_getvalueof(t_dictobj *x, long *ac, atom **av)
{
    return getvalueof_object(x->dict, ac, av);
}

t_vek_err dict_setvalueof(t_dictobj *x, long ac, atom *av)
{
    if (ac < 1 || !atomisdictionary(av) || !x->dict)
        return VEK_ERR_GENERIC;
    // dict_getvalueof hands out x->dict itself, so the value can come back as the very same
    // object; cloning a dictionary onto itself is avoided.
    if ((void *)av->a_w.w_obj != (void *)x->dict)
        dictionary_clone_to_existing((_dictionary *)av->a_w.w_obj, x->dict);
    // An instance made without outlets takes the contents and sends nothing.
    if (x->dictout)
        send_name(x);
    return VEK_ERR_NONE;
}

long leading_count(long argc, atom *argv)
{
    return attr_args_offset((short)argc, argv);
}

// Applies new box arguments to a living instance. Attributes are handled first, so a leading name
// argument decides over a name given as an attribute, the reverse of dict_new.
void dict_retype(t_dictobj *x, symbol *, long argc, atom *argv)
{
    long lead = leading_count(argc, argv);
    attr_args_process(x, (short)argc, argv);
    if (lead >= 1 && argv[0].a_type == ATOM_SYM)
        dictobj_bindname(x, argv[0].a_w.w_sym, &x->name, &x->dict);
    else if (!symbol_is_unique(x->name))
        dictobj_bindname(x, nullptr, &x->name, &x->dict);
    if (lead >= 2) {
        // dict_import is given a copy of the atom, so the argument list stays as it was.
        atom file = argv[1];
        dict_import(x, VEK_SYM("read"), 1, &file);
    }
}

void dict_assist(t_dictobj *, void *, long kind, long index, char *text)
{
    static const char *const inlets[] = {"dictionary input clones and sends, bang sends",
                                         "dictionary input clones but does not send"};
    // Listed from left to right, the reverse of the order in which make_outlets creates them.
    static const char *const outlets[] = {"dictionary", "value for an invidual key in response to the 'get' message",
                                          "list of keys in response to 'getkeys' message",
                                          "list of dictionaries in response to 'getnames' message",
                                          "file operation success/failure notifications"};
    assist_table(text, kind, index, inlets, 2, outlets, 5);
}

/* ---- creation ---- */

/* The saved box dictionary while a patcher loads the box, or null. */
_dictionary *saved_box()
{
    // The symbol may be bound to nothing or to some other object, so validity and class are both
    // checked before the cast.
    void *d = VEK_SYM("#D")->thing;
    return d && object_valid(d) && object_classname(d) == VEK_SYM("dictionary") ? (_dictionary *)d : nullptr;
}

// A box that is not being loaded starts with 0. A saved box starts with 1 unless its saved
// attributes contain "legacy", in which case that value decides, so patches saved without the
// attribute keep the legacy output.
char legacy_default()
{
    _dictionary *box = saved_box();
    if (!box)
        return 0;
    object *saved = nullptr;
    if (dictionary_getdictionary(box, VEK_SYM("saved_object_attributes"), &saved) != VEK_ERR_NONE || !saved)
        return 1;
    t_atom_long v = 0;
    if (dictionary_getlong((_dictionary *)saved, VEK_SYM("legacy"), &v) != VEK_ERR_NONE)
        return 1;
    return v ? 1 : 0;
}

void make_outlets(t_dictobj *x)
{
    // The first outlet created ends up rightmost, so reordering these lines would move the
    // connections of existing patches. The proxy adds the second inlet and keeps its number in
    // inletnum.
    x->notifyout = outlet_new(x, nullptr);
    x->namesout = outlet_new(x, nullptr);
    x->queryout = outlet_new(x, nullptr);
    x->valueout = outlet_new(x, nullptr);
    x->dictout = outlet_new(x, "dictionary");
    x->proxy = proxy_new(x, 1, &x->inletnum);
}

/* The name and file of the leading arguments; true when the first was a
 * dictionary object, whose name the box binds to. */
bool leading_name(long lead, atom *argv, symbol **name, symbol **file)
{
    if (lead < 1)
        return false;
    if (atomisdictionary(argv)) {
        _dictionary *d = (_dictionary *)argv->a_w.w_obj;
        symbol *n = dictobj_namefromptr(d);
        // A dictionary without a name is registered now, since the box can bind only by name.
        if (!n && dictobj_register(d, &n))
            object_retain(d); /* the registry's reference; the box takes its own on binding */
        *name = n;
        // The file argument is not looked at in this case. The result true also keeps dict_new
        // from restoring saved data over the dictionary that was passed in.
        return true;
    }
    if (argv->a_type == ATOM_SYM)
        *name = argv->a_w.w_sym;
    else if (atomisstring(argv))
        *name = gensym(string_getptr((_string *)argv->a_w.w_obj));
    if (lead >= 2)
        *file = atom_getsym(argv + 1);
    return false;
}

void restore_embedded(t_dictobj *x)
{
    // Cloned into the bound dictionary, because the saved one belongs to the patcher's data and is
    // not the box's to keep.
    _dictionary *box = saved_box();
    object *data = nullptr;
    if (box && dictionary_getdictionary(box, VEK_SYM("data"), &data) == VEK_ERR_NONE && data)
        dictionary_clone_to_existing((_dictionary *)data, x->dict);
}

void *dict_new(symbol *sel, long argc, atom *argv)
{
    bool wrap = sel == VEK_SYM("dictwrap");
    t_dictobj *x = (t_dictobj *)object_alloc(wrap ? s_dictwrap_class : s_dict_class);
    if (!x)
        return nullptr;
    long lead = leading_count(argc, argv);
    if (!wrap)
        make_outlets(x);
    // Set before the attributes are processed, so that an explicit "legacy" argument can still
    // override it.
    x->legacy = legacy_default();
    symbol *name = nullptr, *file = nullptr;
    bool bound_object = leading_name(lead, argv, &name, &file);
    attr_args_process(x, (short)argc, argv);
    // A "name" attribute has already bound the box by now and goes before the leading name.
    // Without either, name is null and dictobj_bindname decides.
    if (!x->name)
        dictobj_bindname(x, name, &x->name, &x->dict);
    // lead equals argc only when no attributes follow, so what comes after the name can be parsed
    // as contents without attribute text getting into it.
    if (wrap && argc >= 2 && lead == argc) {
        if (_dictionary *d = parse_atoms(argc - 1, argv + 1)) {
            dictionary_clone_to_existing(d, x->dict);
            object_free(d);
        }
    }
    if (!bound_object)
        restore_embedded(x);
    // Read after the embedded contents were restored, so the file has the last word.
    if (file && file != vek_sym_empty()) {
        atom a;
        atom_setsym(&a, file);
        dict_import(x, VEK_SYM("read"), 1, &a);
    }
    return x;
}

void dict_free(t_dictobj *x)
{
    // The name is given up while x->name is still in place, and the reference to the dictionary is
    // dropped last because the steps before may still use it.
    dict_forgetfile(x);
    dictobj_registername(x, nullptr, x->name);
    if (x->textcache)
        object_free(x->textcache);
    if (x->proxy)
        proxy_delete(x->proxy);
    /* the window goes first: its "edclose" may still touch the dictionary */
    if (x->editor && object_valid(x->editor))
        object_free(x->editor);
    // Cleared whether or not the window was still valid, so no stale pointer remains.
    x->editor = nullptr;
    if (x->dict)
        dictobj_release(x->dict);
}

/* ---- dictwrap methods: each fills one return atom ---- */

typedef t_vek_err (*wrapmethod)(t_dictobj *, symbol *, long, atom *, atom *);

/* A single atom holding an atom array stands for its atoms. */
template <void (*F)(t_dictobj *, symbol *, long, atom *)>
t_vek_err wrap_unpacked(t_dictobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    // Adapts a box method without a return value for scripts: the return atom is emptied, and the
    // result says only that the method was run, not that it changed something.
    if (rv)
        rv->a_type = ATOM_NOTHING;
    if (!x->dict)
        return VEK_ERR_GENERIC;
    // A script can pass its arguments as one array: an array holding a and 1 given to "set" then
    // acts like "set a 1".
    if (argc == 1 && atomisatomarray(argv)) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms((_atomarray *)argv->a_w.w_obj, &ac, &av);
        F(x, s, ac, av);
    } else {
        F(x, s, argc, argv);
    }
    return VEK_ERR_NONE;
}

/* The return value of a get: several atoms an array, a dictionary a new
 * independent dictwrap, an array holding objects an arraywrap copy. */
void wrap_return(long ac, atom *av, atom *rv)
{
    // av must hold at least one atom, since av[0] is read without a test; wrap_get makes sure of
    // that.
    if (ac > 1) {
        atom_setobj(rv, atomarray_new(ac, av));
        return;
    }
    *rv = av[0];
    if (atomisdictionary(av)) {
        _dictionary *copy = dictionary_clone((_dictionary *)av->a_w.w_obj);
        t_dictobj *w = (t_dictobj *)dict_new(VEK_SYM("dictwrap"), 0, nullptr);
        if (w && copy) {
            // The new dictwrap has a dictionary of its own, filled from a clone, so changes made
            // through it do not reach the one that was read.
            dictionary_clone_to_existing(copy, w->dict);
            atom_setobj(rv, w);
        }
        if (copy)
            object_free(copy);
    } else if (atomisatomarray(av)) {
        long n = 0;
        atom *elems = nullptr;
        atomarray_getatoms((_atomarray *)av->a_w.w_obj, &n, &elems);
        // One object is enough to turn the whole array into an arraywrap, hence the break. An
        // array of plain numbers such as 1 2 is returned as it is.
        for (long i = 0; i < n; i++)
            if (elems[i].a_type == ATOM_OBJ) {
                if (void *w = object_new_typed(VEK_SYM("nobox"), VEK_SYM("arraywrap"), n, elems))
                    atom_setobj(rv, w);
                break;
            }
    }
}

t_vek_err wrap_get(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    _dictionary *target = nullptr;
    symbol *key = nullptr;
    long index = -1;
    if (!x->dict || argc < 1 || !find_key(x, argv, &target, &key, &index, false))
        return VEK_ERR_GENERIC;
    long ac = 0;
    atom *av = nullptr;
    object *arr = nullptr;
    // A whole array is returned as one atom and so stays an array. Read as loose atoms, an array
    // of one element would come back as that bare element.
    if (dictionary_getatomarray(target, key, &arr) == VEK_ERR_NONE && arr && index < 0) {
        atom a;
        atom_setobj(&a, arr);
        wrap_return(1, &a, rv);
        return VEK_ERR_NONE;
    }
    // An index equal to the count is already past the end: with two atoms, 0 and 1 are valid.
    if (!value_atoms(target, key, &ac, &av) || ac < 1 || index >= ac)
        return VEK_ERR_GENERIC;
    if (index >= 0)
        wrap_return(1, &av[index], rv);
    else
        wrap_return(ac, av, rv);
    return VEK_ERR_NONE;
}

t_vek_err wrap_getkeys(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    _atomarray *a = keys_array(x, argc > 0 ? atom_getlong(argv) : 0);
    if (!a)
        return VEK_ERR_GENERIC;
    // Ownership of the new array passes on with the return atom, so it is not freed here as
    // dict_getkeys does.
    atom_setobj(rv, a);
    return VEK_ERR_NONE;
}

t_vek_err wrap_getnames(t_dictobj *, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    _atomarray *a = names_array(argc > 0 ? atom_getlong(argv) : 0);
    if (!a)
        return VEK_ERR_GENERIC;
    atom_setobj(rv, a);
    return VEK_ERR_NONE;
}

t_vek_err wrap_contains(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    // The return atom holds 0 even when the result is an error, unlike the other queries, which
    // leave it empty.
    atom_setlong(rv, argc >= 1 && contains(x, argv));
    return x->dict ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err wrap_getsize(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    t_atom_long size = 0;
    rv->a_type = ATOM_NOTHING;
    if (argc < 1 || !size_of(x, argv, &size))
        return VEK_ERR_GENERIC;
    atom_setlong(rv, size);
    return VEK_ERR_NONE;
}

t_vek_err wrap_gettype(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *type = nullptr;
    rv->a_type = ATOM_NOTHING;
    if (argc < 1 || !type_of(x, argv, &type))
        return VEK_ERR_GENERIC;
    atom_setsym(rv, type);
    return VEK_ERR_NONE;
}

/* The dictionary's JSON text, formatted or on one line. */
std::string json_text(_dictionary *d, long format)
{
    _jsonwriter *w = jsonwriter_new();
    if (!w)
        return "";
    object_attr_setlong(w, VEK_SYM("format"), format);
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // The text is copied while the writer that produced it still exists. Without a writer or
    // output the result is empty.
    std::string text = h && *h ? *h : "";
    object_free(w);
    return text;
}

t_vek_err stringify_into(t_dictobj *x, const std::string &text, atom *rv)
{
    // One string object is reused for all calls, so an earlier result shows the new text after the
    // next call. The box keeps it until dict_free.
    if (!x->textcache)
        x->textcache = string_new(text.c_str());
    else
        string_replace(x->textcache, text.c_str());
    atom_setobj(rv, x->textcache);
    return VEK_ERR_NONE;
}

t_vek_err wrap_stringify(t_dictobj *x, symbol *s, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->dict)
        return VEK_ERR_GENERIC;
    // One method serves three selectors: "stringify" gives the formatted text, the other two the
    // one-line form.
    std::string text = json_text(x->dict, s == VEK_SYM("stringify") ? 1 : 0);
    if (s == VEK_SYM("stringify_compressed")) {
        t_handle packed = nullptr;
        // If compression fails, text still holds the plain one-line JSON, and that is returned.
        if (compression_compressjson_headless(text.c_str(), (long)text.size(), &packed) == VEK_ERR_NONE && packed) {
            text = *packed;
            sysmem_freehandle(packed);
        }
    }
    return stringify_into(x, text, rv);
}

/* "getvaluetext": a new copy of the one-line JSON text and its length. */
t_vek_err wrap_getvaluetext(t_dictobj *x, long *size, char **text, long)
{
    if (!x->dict || !size || !text)
        return VEK_ERR_GENERIC;
    std::string t = json_text(x->dict, 0);
    *text = (char *)sysmem_newptr((long)t.size() + 1);
    if (!*text)
        return VEK_ERR_OUT_OF_MEMORY;
    memcpy(*text, t.c_str(), t.size() + 1);
    *size = (long)t.size();
    return VEK_ERR_NONE;
}

// For box methods that take no arguments; wrap_unpacked does the same for those with a list.
template <void (*F)(t_dictobj *)> t_vek_err wrap_plain(t_dictobj *x, symbol *, long, atom *, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->dict)
        return VEK_ERR_GENERIC;
    F(x);
    return VEK_ERR_NONE;
}

t_vek_err wrap_clone(t_dictobj *x, symbol *, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->dict)
        return VEK_ERR_GENERIC;
    if (argc >= 1)
        copy_in(x, atom_getsym(argv));
    return VEK_ERR_NONE;
}

void file_message(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    // Two selectors export and whatever else is registered here imports. The selector is passed
    // on, so the functions can still tell the formats apart.
    if (s == VEK_SYM("export_json") || s == VEK_SYM("export_yaml"))
        dict_export(x, s, argc, argv);
    else
        dict_import(x, s, argc, argv);
}

t_vek_err wrap_file(t_dictobj *x, symbol *s, long argc, atom *argv, atom *rv)
{
    rv->a_type = ATOM_NOTHING;
    if (!x->dict)
        return VEK_ERR_GENERIC;
    // The outcome of the file operation is not returned: a script gets no error for a file that
    // could not be read.
    file_message(x, s, argc, argv);
    return VEK_ERR_NONE;
}

/* ---- class set-up ---- */

struct msgdef {
    // One row of a message table; type ATOM_NOTHING marks a message without arguments.
    const char *sel;
    method fn;
    short type;
};

void add_methods(vekclass *c, const msgdef *defs, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // The argument list of class_addmethod ends at 0, so a message without arguments passes
        // that 0 alone.
        if (defs[i].type == ATOM_NOTHING)
            class_addmethod(c, defs[i].fn, defs[i].sel, 0);
        else
            class_addmethod(c, defs[i].fn, defs[i].sel, defs[i].type, 0);
    }
}

void declare_name(vekclass *c, const char *label)
{
    // Without a label, as for dictwrap, the attribute gets no category and is not shown among the
    // basic ones.
    _attr *a = declare_attr(c, "name", "symbol", offsetof(t_dictobj, name), label, nullptr,
                            label ? "Dictionary" : nullptr, label != nullptr);
    // Storing the symbol straight into the field would leave x->dict on the former dictionary, so
    // the setter rebinds both.
    object_method(a, VEK_SYM("setmethod"), VEK_SYM("set"), (method)name_set);
}

void declare_quiet(vekclass *c)
{
    declare_attr(c, "quiet", "char", offsetof(t_dictobj, quiet), "Quiet", "onoff", nullptr, true);
    attr_setting(c, "quiet", "introduced", "7.0.0");
}

/* ---- the text editor ----
 * The dictionary as JSON in a text window the box owns ("Dictionary
 * Editor", coloured as JavaScript); the window's text comes back into the
 * dictionary, in place, when it is saved or closed, and only when it
 * parses. */

const char *const kCannotParse = "Cannot Parse JSON: Please Fix The Errors";
// The buttons are translated where they are used, not here, since this is a constant set up before
// any call.
const char *const kStopAndFix = "Stop and Fix Problem";

/* Parses text into the box's dictionary in place: true when it parsed;
 * the parser's explanation otherwise. */
bool take_text(t_dictobj *x, const char *text, char *why)
{
    // why must be a buffer large enough for the parser's message; the callers here give 2048
    // bytes. On failure the bound dictionary is unchanged.
    _dictionary *d = nullptr;
    if (dictobj_dictionaryfromstring(&d, text, 1, why) != VEK_ERR_NONE || !d) {
        if (d)
            object_free(d);
        return false;
    }
    // Replaces the contents but not the object, so others bound to the same name keep a working
    // pointer.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dict_announce(x, x->dict);
    return true;
}

void dict_edit(t_dictobj *x)
{
    // One box has at most one window; asking again just brings the present one back into view.
    if (x->editor && object_valid(x->editor)) {
        object_attr_setchar(x->editor, VEK_SYM("visible"), 1);
        return;
    }
    object *ed = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("jed"), x, (void *)1);
    if (!ed)
        return;
    // Stored before the window is filled and opened, so that messages it sends back to the box
    // find x->editor set.
    x->editor = ed;
    object_attr_setsym(ed, VEK_SYM("title"), gensym(str_tr("Dictionary Editor")));
    object_attr_setchar(ed, VEK_SYM("scratch"), 1);
    std::string text = json_text(x->dict, 1);
    object_method(ed, VEK_SYM("settext"), (void *)text.c_str(), VEK_SYM("utf-8"));
    if (x->filename && *x->filename->name)
        object_method(ed, VEK_SYM("filename"), (void *)x->filename->name, (void *)(t_ptr_int)x->filefolder);
    // Opened last, when title, text and file name are already in place.
    object_method(ed, VEK_SYM("openwindow"));
}

void dict_wclose_now(t_dictobj *x, symbol *, long, atom *)
{
    // Tested at the time of closing, since the window may have gone between the request and this
    // deferred call.
    if (x->editor && object_valid(x->editor))
        object_method(x->editor, VEK_SYM("wclose"));
}

void dict_wclose(t_dictobj *x) { defer(x, (method)dict_wclose_now, nullptr, 0, nullptr); }

void dict_edclose(t_dictobj *x, t_handle, long, object *ed)
{
    // The dirty flag is read while the window still exists, and x->editor is cleared before anyone
    // is told, so a listener that opens the editor again gets a new window.
    char dirty = ed ? object_attr_getchar(ed, VEK_SYM("dirty")) : 0;
    x->editor = nullptr;
    object_notify(x, VEK_SYM("editor_closed"), x->name);
    if (dirty && x->dict)
        dict_announce(x, x->dict);
}

long dict_edcansave(t_dictobj *x, t_handle h, long, const char *, short)
{
    if (!h || !*h)
        return 0;
    // The text enters the dictionary at this point, before the file is written. Returning 1 lets
    // the save go on, and 0 refuses it when the text does not parse, so broken JSON is not saved.
    char why[2048] = "";
    if (take_text(x, *h, why))
        return 1;
    if (interface_wind_advise_explain((object *)object_attr_getobj(x->editor, VEK_SYM("wind")), kCannotParse, why,
                                      str_tr(kStopAndFix), nullptr, nullptr) != 1)
        object_error((object *)x, "unable to parse dictionary from the editor window");
    return 0;
}

void dict_eddidsave(t_dictobj *x, const char *name, short path)
{
    // The contents were taken over by dict_edcansave already, so only the file and folder remain
    // to be remembered.
    if (name)
        dict_bindfile(x, path, name);
}

void dict_okclose(t_dictobj *x, char *, short *result)
{
    char *text = nullptr;
    // The editor allocates the text and this method frees it on each way out. When there is no
    // text, result keeps the value it came with.
    if (!x->editor || object_method(x->editor, VEK_SYM("gettext"), &text) != 0 || !text || !*text) {
        sysmem_freeptr(text);
        return;
    }
    char why[2048] = "";
    if (take_text(x, text, why)) {
        *result = 3;
    } else if (interface_wind_advise_explain((object *)object_attr_getobj(x->editor, VEK_SYM("wind")), kCannotParse,
                                             why, str_tr(kStopAndFix), str_tr("Discard Changes and Continue"),
                                             nullptr) == 1) {
        *result = 4;
    } else {
        object_error((object *)x, "unable to parse dictionary from the editor window");
        *result = 3;
    }
    sysmem_freeptr(text);
}

void dict_getsyntax(t_dictobj *, symbol **syntax, object *)
{
    // The suffix selects the colouring of the editor text.
    if (syntax)
        *syntax = VEK_SYM(".js");
}

void dictobj_register_editor(vekclass *c)
{
    const std::pair<method, const char *> messages[] = {
        {(method)dict_edit, "edit"},       {(method)dict_edit, "dblclick"},
        {(method)dict_wclose, "wclose"},   {(method)dict_edclose, "edclose"},
        {(method)dict_edcansave, "edcansave"}, {(method)dict_eddidsave, "eddidsave"},
        {(method)dict_okclose, "okclose"}, {(method)dict_getsyntax, "getsyntax"},
    };
    // ATOM_CANT marks them as calls from the program with C arguments, not messages a patch can
    // send with checked atoms.
    for (const auto &m : messages)
        class_addmethod(c, m.first, m.second, ATOM_CANT, 0);
}

void dict_box_class()
{
    vekclass *c = class_new("dict", (method)dict_new, (method)dict_free, sizeof(t_dictobj), nullptr, ATOM_GIMME, 0);
    // Several selectors share one function, such as "read", "readany" and "import"; as ATOM_GIMME
    // methods these receive the selector and can tell them apart.
    static const msgdef defs[] = {
        {"bang", (method)dict_bang, ATOM_NOTHING},
        {"dictionary", (method)dict_dictionary, ATOM_SYM},
        {"clone", (method)dict_clone, ATOM_SYM},
        {"clear", (method)dict_clear, ATOM_NOTHING},
        {"get", (method)dict_get, ATOM_GIMME},
        {"set", (method)dict_set, ATOM_GIMME},
        {"replace", (method)dict_replace, ATOM_GIMME},
        {"append", (method)dict_append, ATOM_GIMME},
        {"parse", (method)dict_parse, ATOM_GIMME},
        {"setparse", (method)dict_setparse, ATOM_GIMME},
        {"remove", (method)dict_remove, ATOM_GIMME},
        {"contains", (method)dict_contains, ATOM_GIMME},
        {"getkeys", (method)dict_getkeys, ATOM_DEFLONG},
        {"getnames", (method)dict_getnames, ATOM_DEFLONG},
        {"getsize", (method)dict_getsize, ATOM_GIMME},
        {"gettype", (method)dict_gettype, ATOM_GIMME},
        {"read", (method)dict_import, ATOM_GIMME},
        {"readany", (method)dict_import, ATOM_GIMME},
        {"import", (method)dict_import, ATOM_GIMME},
        {"write", (method)dict_export, ATOM_GIMME},
        {"export", (method)dict_export, ATOM_GIMME},
        {"writeagain", (method)dict_writeagain, ATOM_NOTHING},
        {"readagain", (method)dict_readagain, ATOM_NOTHING},
        {"filechanged", (method)dict_filechanged, ATOM_CANT},
        {"pull_from_coll", (method)dict_pullcoll, ATOM_SYM},
        {"push_to_coll", (method)dict_pushcoll, ATOM_SYM},
        {"appendtodictionary", (method)dict_appendtodictionary, ATOM_CANT},
        {"dict", (method)dict_retype, ATOM_GIMME},
        {"getvalueof", (method)dict_getvalueof, ATOM_CANT},
        {"setvalueof", (method)dict_setvalueof, ATOM_CANT},
        {"assist", (method)dict_assist, ATOM_CANT},
        {"inletinfo", (method)stdinletinfo, ATOM_CANT},
    };
    add_methods(c, defs, sizeof defs / sizeof defs[0]);
    declare_name(c, "Name");
    declare_attr(c, "embed", "char", offsetof(t_dictobj, embed), "Embed", "onoff", "Storage", true);
    // The "save" setting stores the attribute with the patcher, which legacy_default depends on
    // for "legacy".
    attr_setting(c, "embed", "save", "1");
    declare_quiet(c);
    declare_attr(c, "legacy", "char", offsetof(t_dictobj, legacy), "Legacy output mode for arrays", "onoff",
                 nullptr, false);
    attr_setting(c, "legacy", "save", "1");
    attr_setting(c, "legacy", "introduced", "8.6.0");
    class_setflags(c, CLASS_FLAG_RETYPEABLE);
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    dictobj_register_editor(c);
    register_box(c);
    // Set once the class is complete; dictobj_initclass takes a non-null value as proof that the
    // set-up was done.
    s_dict_class = c;
}

void dict_wrap_class()
{
    vekclass *c =
        class_new("dictwrap", (method)dict_new, (method)dict_free, sizeof(t_dictobj), nullptr, ATOM_GIMME, 0);
    // ATOM_GIMMEBACK methods take one more parameter, the return atom, so a function from the box
    // table cannot be entered with that type unless it is wrapped.
    static const msgdef defs[] = {
        {"clear", (method)wrap_plain<dict_clear>, ATOM_GIMMEBACK},
        {"remove", (method)wrap_unpacked<dict_remove>, ATOM_GIMMEBACK},
        {"clone", (method)wrap_clone, ATOM_GIMMEBACK},
        {"get", (method)wrap_get, ATOM_GIMMEBACK},
        {"set", (method)wrap_unpacked<dict_set>, ATOM_GIMMEBACK},
        {"replace", (method)wrap_unpacked<dict_replace>, ATOM_GIMMEBACK},
        {"append", (method)wrap_unpacked<dict_append>, ATOM_GIMMEBACK},
        {"parse", (method)wrap_unpacked<dict_parse>, ATOM_GIMMEBACK},
        {"setparse", (method)wrap_unpacked<dict_setparse>, ATOM_GIMMEBACK},
        {"getkeys", (method)wrap_getkeys, ATOM_GIMMEBACK},
        {"contains", (method)wrap_contains, ATOM_GIMMEBACK},
        {"getnames", (method)wrap_getnames, ATOM_GIMMEBACK},
        {"getsize", (method)wrap_getsize, ATOM_GIMMEBACK},
        {"gettype", (method)wrap_gettype, ATOM_GIMMEBACK},
        {"stringify", (method)wrap_stringify, ATOM_GIMMEBACK},
        {"stringify_compressed", (method)wrap_stringify, ATOM_GIMMEBACK},
        {"stringify_unformatted", (method)wrap_stringify, ATOM_GIMMEBACK},
        {"getvaluetext", (method)wrap_getvaluetext, ATOM_CANT},
        {"import_json", (method)wrap_file, ATOM_GIMMEBACK},
        {"import_yaml", (method)wrap_file, ATOM_GIMMEBACK},
        {"readany", (method)wrap_file, ATOM_GIMMEBACK},
        {"export_json", (method)wrap_file, ATOM_GIMMEBACK},
        {"export_yaml", (method)wrap_file, ATOM_GIMMEBACK},
        {"writeagain", (method)dict_writeagain, ATOM_NOTHING},
        {"filechanged", (method)dict_filechanged, ATOM_CANT},
        {"pull_from_coll", (method)dict_pullcoll, ATOM_SYM},
        {"push_to_coll", (method)dict_pushcoll, ATOM_SYM},
    };
    add_methods(c, defs, sizeof defs / sizeof defs[0]);
    declare_name(c, nullptr);
    declare_quiet(c);
    class_setobjflags(c, CLASS_OBJFLAG_OBJECTATOMS);
    class_setflags(c, 2);
    // Registered in "nobox" and not in "box", so it can be made by programs and scripts but not
    // typed into a patcher.
    class_register(VEK_SYM("nobox"), c);
    s_dictwrap_class = c;
}

} // namespace

// The one place where a change is made known, for this code and for the file functions. d is the
// dictionary that changed, perhaps a nested one, and null after the whole contents were replaced.
void dict_announce(t_dictobj *x, _dictionary *d)
{
    dictobj_modify(x, d);
}

} // namespace vekobj

using namespace vekobj;

VEK_BEGIN_C

void dictobj_initclass(void)
{
    // A second call does nothing, so the classes are not registered twice.
    if (s_dict_class)
        return;
    dict_box_class();
    dict_wrap_class();
}

VEK_END_C
