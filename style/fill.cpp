/* Fill attributes: an attribute whose value is a fill dictionary (a plain
 * colour or a two-colour gradient), kept per object in the fill table of
 * its inheritance record, with sub-attributes for the whole dictionary and
 * for each key, and the flattened "<attr>_<key>" form of saved documents.
 *
 * Every read or write of a fill dictionary holds the object's attribute
 * lock (recursive: setting one key holds it across the store it calls),
 * because drawing reads fills from other threads. */
#include "style/style_internal.h"

#include "kernel/data/dictobj.h"
#include "patcher/attrdefaults.h"
#include "patcher/jpatcher.h"
#include "patcher/jrgba.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace vekstyle;

namespace {

// Each fill lives as one dictionary per object and attribute, and single keys, the whole
// dictionary and plain colours are different ways into it. class_attr_setfill builds the
// attributes at class setup; their setters, apart from the deferred whole-dictionary one, end in
// object_style_fill_setvalueof, which stores a clone through store_own_fill. Readers go through
// present_fill, so an inherited fill serves until the object has its own. fill_jsave flattens
// fills into a saved document and fill_fromdictionary reads them back. Dictionary pointers passed
// between these helpers are borrowed and may be replaced by the next store, so use them under the
// lock.
struct lock_guard {
    void *o;
    explicit lock_guard(void *x) : o(x) { object_attr_lock(o); }
    ~lock_guard() { object_attr_unlock(o); }
};

// Validity is tested before the class name is asked for, so a stale or null object pointer ends
// the test early. Symbols are unique, which makes the pointer comparison enough.
bool is_dictionary(const atom *a)
{
    return a->a_type == ATOM_OBJ && object_valid(a->a_w.w_obj) && object_classname(a->a_w.w_obj) == VEK_SYM("dictionary");
}

symbol *joined(symbol *a, const char *key) { return gensym((std::string(a->name) + "_" + key).c_str()); }

/* The saved dictionary a box is being made from, when it has the key. */
bool loading_with(symbol *key)
{
    // The symbol's binding may be empty or point at something else, hence the validity and class
    // tests before the key lookup.
    _dictionary *d = (_dictionary *)VEK_SYM("#D")->thing;
    return object_valid(d) && object_classname(d) == VEK_SYM("dictionary") && dictionary_hasentry(d, key);
}

/* The present fill (own or inherited), borrowed; null when there is none. */
_dictionary *present_fill(void *o, symbol *attrname)
{
    // Starting from a zero count and a null pointer asks for the dictionary itself; fill_read
    // answers a ready buffer of four atoms with the colour instead.
    long ac = 0;
    atom *av = nullptr;
    _dictionary *d = nullptr;
    if (object_attr_getvalueof(o, attrname, &ac, &av) == VEK_ERR_NONE && ac == 1 && is_dictionary(av))
        d = (_dictionary *)av->a_w.w_obj;
    // Frees just the atom array. The dictionary it named stays with its owner, so the caller must
    // neither free the result nor keep it past the lock.
    sysmem_freeptr(av);
    return d;
}

// Replaces one entry. The caller guarantees at least one atom, since av is read without a check
// when ac is not above 1.
void set_key(_dictionary *d, symbol *key, long ac, atom *av)
{
    if (ac > 1) {
        dictionary_deleteentry(d, key);
        dictionary_appendatoms(d, key, ac, av);
        return;
    }
    // A single atom of another type, such as an object, is dropped before the delete, so the old
    // entry survives a value that can't be stored.
    if (av->a_type != ATOM_SYM && av->a_type != ATOM_LONG && av->a_type != ATOM_FLOAT)
        return;
    dictionary_deleteentry(d, key);
    dictionary_appendatom(d, key, av);
}

// One getter serves every key attribute: the two settings written by add_key_attribute tell it
// which fill and which key to read. A missing fill or an absent or empty entry gives an error, not
// a default.
t_vek_err key_get(void *o, void *attr, long *ac, atom **av)
{
    _attr *a = (_attr *)attr;
    symbol *fill = setting_sym(a, VEK_SYM("fill_dictattrname")), *key = setting_sym(a, VEK_SYM("fill_dictentryname"));
    if (!fill || !key)
        return VEK_ERR_GENERIC;
    lock_guard g(o);
    _dictionary *d = present_fill(o, fill);
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, key, &n, &v) != VEK_ERR_NONE || n < 1)
        return VEK_ERR_GENERIC;
    if (make_room(n, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    // The entry's atoms belong to the dictionary, so they are copied out while the lock is held.
    // The smaller count bounds the copy when the caller's buffer is shorter than the entry.
    std::memcpy(*av, v, (size_t)std::min(n, *ac) * sizeof(atom));
    return VEK_ERR_NONE;
}

t_vek_err key_set(void *o, void *attr, long ac, atom *av)
{
    _attr *a = (_attr *)attr;
    symbol *fill = setting_sym(a, VEK_SYM("fill_dictattrname")), *key = setting_sym(a, VEK_SYM("fill_dictentryname"));
    if (!fill || !key)
        return VEK_ERR_GENERIC;
    return object_style_setfillattribute(o, fill, key, ac, av);
}

// Second half of dictattr_set. The atom is tested again because the object it names has waited in
// the queue since the first test.
void dictattr_set_deferred(void *o, symbol *attrname, long ac, atom *av)
{
    if (ac == 1 && is_dictionary(av)) {
        {
            lock_guard g(o);
            store_own_fill(o, attrname, (_dictionary *)av->a_w.w_obj);
            set_ownvalue(o, attrname, true);
        }
        // Notification comes after the inner block has released the lock, so listeners don't run
        // while this function holds it.
        if (void *a = object_attr_get(o, attrname))
            object_notify(o, VEK_SYM("attr_modified"), a);
    }
}

t_vek_err dictattr_set(void *o, void *attr, long ac, atom *av)
{
    _attr *a = (_attr *)attr;
    symbol *fill = setting_sym(a, VEK_SYM("fill_dictattrname"));
    if (!fill || ac != 1 || !is_dictionary(av))
        return VEK_ERR_NONE;
    // Counterpart of the test in object_style_fill_setvalueof: with a saved dictionary present, a
    // result above 0 takes the dictionary and skips the plain colours, while 0 or less does the
    // reverse. Change both together, or a document could load both forms or neither.
    if (loading_with(a->name) && jpatcher_dictionary_modernui(nullptr) <= 0)
        return VEK_ERR_NONE;   /* an old document: its plain colours are read instead */
    atom copy;
    // The deferred call runs later, when the caller's dictionary may have changed or gone, so it
    // is given a clone.
    atom_setobj(&copy, dictionary_clone((_dictionary *)av->a_w.w_obj));
    defer(o, (method)dictattr_set_deferred, fill, 1, &copy);
    return VEK_ERR_NONE;
}

// Gives a gradient as the colour halfway along it, so code that knows just one background colour
// still gets four usable atoms.
t_vek_err bgcolor_get(void *o, void *, long *ac, atom **av)
{
    _jrgba c;
    if (object_attr_getfillcolor_atposition(o, VEK_SYM("bgfillcolor"), &c, 0.5) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    if (make_room(4, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    jrgba_to_atoms(&c, *av);
    return VEK_ERR_NONE;
}

t_vek_err bgcolor_set(void *o, void *, long ac, atom *av)
{
    atom zero;
    atom_setlong(&zero, 0);
    // Each call stores a complete fill. The first one already gives the object its own fill, so
    // the second edits that one in place.
    object_style_setfillattribute(o, VEK_SYM("bgfillcolor"), VEK_SYM("type"), 1, &zero);
    return object_style_setfillattribute(o, VEK_SYM("bgfillcolor"), VEK_SYM("color"), ac, av);
}

void add_sym(vekclass *c, const char *attr, const char *setting, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, attr, setting, VEK_SYM("symbol"), 0, 1, &a);
}

// Adds one "<attr>_<key>" attribute, for example bgfillcolor and color1 give bgfillcolor_color1.
// The size is the number of values: 4 for a colour, 2 for a point, 1 otherwise.
void add_key_attribute(vekclass *c, symbol *fill, const char *key, symbol *type, long size)
{
    symbol *name = joined(fill, key);
    _attr *a = attribute_new(name->name, type, 0, (method)key_get, (method)key_set);
    a->size = size;
    // The attribute must be in the class before the settings below, which find it there by name.
    class_addattr(c, a);
    add_sym(c, name->name, "fill_dictattrname", fill);
    add_sym(c, name->name, "fill_dictentryname", gensym(key));
    class_attr_addattr_parse(c, name->name, "invisible", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, name->name, "paint", VEK_SYM("long"), 0, "1");
}

/* A jsave that writes the object's fills after the class's own one. */
void *fill_jsave_method(void *o, _dictionary *d)
{
    fill_jsave(o, d);
    return nullptr;
}

// Float atoms may differ by less than 0.001, which absorbs rounding in saved text: 0.3765 matches
// 0.376471. Other atom types must be exactly equal.
bool near(const atom *a, double v) { return a->a_type == ATOM_FLOAT ? std::fabs(a->a_w.w_float - v) < 0.001 : atom_getfloat((atom *)a) == v; }

// Needs an array of four wanted values. An entry with fewer than four atoms fails, and atoms past
// the fourth are ignored.
bool matches(_dictionary *d, const char *key, const double *want)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, gensym(key), &ac, &av) != VEK_ERR_NONE || ac < 4)
        return false;
    for (int i = 0; i < 4; i++)
        if (!near(av + i, want[i]))
            return false;
    return true;
}

} // namespace

namespace vekstyle {

// Looks just at the object's own table and never at an inherited fill; null means the object has
// stored none. The result is borrowed from the table.
_dictionary *own_fill(void *o, symbol *attrname)
{
    inheritab *x = inheritab_of(o, false);
    void *d = nullptr;
    if (!x || !x->fills || hashtab_lookup(x->fills, attrname, &d) != VEK_ERR_NONE)
        return nullptr;
    return (_dictionary *)d;
}

// Stores a clone, so the caller keeps ownership of what it passed and must free it if it made it.
// Without an inheritance record nothing is stored. Callers hold the attribute lock, which the
// table itself relies on.
void store_own_fill(void *o, symbol *attrname, _dictionary *copy)
{
    inheritab *x = inheritab_of(o, true);
    if (!x)
        return;
    if (!x->fills)
        x->fills = unlocked_table(3, HASHTAB_FLAG_OBJECTS);   /* read and written under the attribute lock */
    hashtab_store(x->fills, attrname, dictionary_clone(copy));
}

t_vek_err fill_read(void *o, symbol *attrname, long *ac, atom **av)
{
    _dictionary *d = own_fill(o, attrname);
    if (!d) {
        cpost("no fill dictionary\n");
        return VEK_ERR_GENERIC;
    }
    // A caller that brings a buffer of exactly four atoms is asking for a colour and gets the
    // "color" entry, even when the fill is a gradient. Other callers get the dictionary object.
    if (*ac == 4 && *av) {
        long n = 4;
        dictionary_copyatoms(d, VEK_SYM("color"), &n, av);
        return VEK_ERR_NONE;
    }
    if (make_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setobj(*av, d);
    return VEK_ERR_NONE;
}

// Unlike fill_read, this also answers with an inherited fill. The atom holds the live dictionary,
// not a copy.
t_vek_err fill_dictattr_getter(void *o, void *attr, long *ac, atom **av)
{
    symbol *fill = setting_sym((_attr *)attr, VEK_SYM("fill_dictattrname"));
    lock_guard g(o);
    _dictionary *d = fill ? present_fill(o, fill) : nullptr;
    if (!d) {
        cpost("couldn't get a fill dictionary\n");
        return VEK_ERR_GENERIC;
    }
    if (make_room(1, ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    atom_setobj(*av, d);
    return VEK_ERR_NONE;
}

} // namespace vekstyle

VEK_BEGIN_C

t_vek_err class_attr_setfill(vekclass *c, const char *attrname, long flags)
{
    if (!c || !attrname)
        return VEK_ERR_INVALID_PTR;
    symbol *fill = gensym(attrname);
    class_attr_addattr_parse(c, attrname, "fill", VEK_SYM("long"), 0, "1");
    // When the attribute itself exists, ordinary saving is turned off for it, because fill_jsave
    // writes the fill as flattened keys.
    if (class_attr_get(c, fill)) {
        class_attr_addattr_parse(c, attrname, "save", VEK_SYM("long"), 0, "0");
        class_attr_addattr_parse(c, attrname, "selfsave", VEK_SYM("long"), 0, "1");
    }
    symbol *dname = gensym((std::string(attrname) + "_dictionary").c_str());
    _attr *d = (_attr *)class_attr_get(c, dname);
    if (d) {
        // The present accessors are recorded before the next two lines overwrite them.
        keep_accessors(d);
        d->get = (method)fill_dictattr_getter;
        d->set = (method)dictattr_set;
    } else
        class_addattr(c, attribute_new(dname->name, VEK_SYM("object"), 0, (method)fill_dictattr_getter, (method)dictattr_set));
    add_sym(c, dname->name, "fill_dictattrname", fill);
    class_attr_addattr_parse(c, dname->name, "invisible", VEK_SYM("long"), 0, "1");
    class_attr_addattr_parse(c, dname->name, "paint", VEK_SYM("long"), 0, "1");
    symbol *f64 = VEK_SYM("float64"), *f32 = VEK_SYM("float32");
    add_key_attribute(c, fill, "type", VEK_SYM("symbol"), 1);
    for (const char *k : {"color", "color1", "color2"})
        add_key_attribute(c, fill, k, f64, 4);
    for (const char *k : {"angle", "proportion", "autogradient"})
        add_key_attribute(c, fill, k, f32, 1);
    for (const char *k : {"pt1", "pt2"})
        add_key_attribute(c, fill, k, f64, 2);
    // A class that already defines bgcolor keeps its own; otherwise bgcolor becomes a plain-colour
    // view of bgfillcolor.
    if (fill == VEK_SYM("bgfillcolor") && !class_attr_get(c, VEK_SYM("bgcolor")))
        class_addattr(c, attribute_new("bgcolor", VEK_SYM("atom"), 0, (method)bgcolor_get, (method)bgcolor_set));
    // The class's own jsave is kept as jsave_internal for fill_jsave to call. Once that name
    // exists, a further fill on the same class must not wrap again: the wrapper would be
    // registered as jsave_internal and fill_jsave would call itself without end.
    if ((flags & 1) && class_method(c, VEK_SYM("jsave_internal")) == nullptr) {
        if (method old = class_method(c, VEK_SYM("jsave")))
            class_addmethod(c, old, "jsave_internal", ATOM_CANT, 0);
        class_replacemethod(c, (method)fill_jsave_method, "jsave", ATOM_CANT, 0);
    }
    return VEK_ERR_NONE;
}

long object_attr_getfill(void *o, symbol *attrname) { return object_attr_attr_getlong(o, attrname, VEK_SYM("fill")) != 0; }

t_vek_err object_attr_getfillspec(void *o, symbol *attrname, _fillspec *fs)
{
    if (!o || !attrname || !fs)
        return VEK_ERR_INVALID_PTR;
    lock_guard g(o);
    _dictionary *d = present_fill(o, attrname);
    if (!d)
        return VEK_ERR_GENERIC;
    // The values are taken into fs under the lock, so callers can work on them after it is
    // released.
    fillspec_fromdictionary(d, fs);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_getfillcolor_atposition(void *o, symbol *attrname, _jrgba *out, double position)
{
    _fillspec fs;
    if (object_attr_getfillspec(o, attrname, &fs) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    if (!fs.isgradient) {
        *out = fs.color;
        return VEK_ERR_NONE;
    }
    // Positions outside 0 to 1 are clamped, so -1 gives color1 and 2 gives color2. Between them
    // the channels blend linearly: red 0.2 and 0.6 at 0.5 give 0.4. On failure out is left
    // untouched.
    double t = std::min(1., std::max(0., position));
    out->red = fs.color1.red + (fs.color2.red - fs.color1.red) * t;
    out->green = fs.color1.green + (fs.color2.green - fs.color1.green) * t;
    out->blue = fs.color1.blue + (fs.color2.blue - fs.color1.blue) * t;
    out->alpha = fs.color1.alpha + (fs.color2.alpha - fs.color1.alpha) * t;
    return VEK_ERR_NONE;
}

// Accepts three forms, tested in this order: two atoms whose second is a symbol naming a
// registered dictionary, a single dictionary atom, or else the atoms of a plain colour. An empty
// value changes nothing.
t_vek_err object_style_fill_setvalueof(void *o, symbol *attrname, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return VEK_ERR_NONE;
    set_ownvalue(o, attrname, true);
    lock_guard g(o);
    if (argc == 2 && argv[1].a_type == ATOM_SYM) {
        // The lookup retains the dictionary, so it is released once the clone has been stored.
        if (_dictionary *named = dictobj_findregistered_retain(argv[1].a_w.w_sym)) {
            store_own_fill(o, attrname, named);
            dictobj_release(named);
        } else
            object_error(o, "%s: no dictionary named %s", attrname->name, argv[1].a_w.w_sym->name);
        return VEK_ERR_NONE;
    }
    if (argc == 1 && is_dictionary(argv)) {
        store_own_fill(o, attrname, (_dictionary *)argv->a_w.w_obj);
        return VEK_ERR_NONE;
    }
    if (loading_with(joined(attrname, "dictionary")) && jpatcher_dictionary_modernui(nullptr) > 0)
        return VEK_ERR_NONE;   /* the saved fill dictionary follows */
    _dictionary *d = own_fill(o, attrname);
    if (!d) {
        _dictionary *dflt = style_defaultgradient_new();
        store_own_fill(o, attrname, dflt);
        object_free(dflt);
        // The table holds a clone of the default, not dflt, so the stored one must be fetched
        // before it is edited.
        d = own_fill(o, attrname);
    }
    // Just type and color are replaced. Gradient keys such as color1 and angle stay, so switching
    // type back finds them again.
    dictionary_deleteentry(d, VEK_SYM("type"));
    dictionary_appendsym(d, VEK_SYM("type"), VEK_SYM("color"));
    dictionary_deleteentry(d, VEK_SYM("color"));
    dictionary_appendatoms(d, VEK_SYM("color"), argc, argv);
    return VEK_ERR_NONE;
}

t_vek_err object_style_setfillattribute(void *o, symbol *attrname, symbol *key, long argc, atom *argv)
{
    if (argc < 1 || !argv || !key)
        return VEK_ERR_NONE;
    lock_guard g(o);
    // An own fill is edited in place. An inherited one is cloned first, since editing it would
    // change its owner's fill too, and with no fill at all the default gradient is the start.
    // Setting one key therefore gives the object a complete fill, whose other keys no longer
    // follow the inherited one.
    _dictionary *present = present_fill(o, attrname);
    _dictionary *work = present && has_ownvalue(o, attrname) ? present
                        : present                             ? dictionary_clone(present)
                                                              : style_defaultgradient_new();
    set_key(work, key, argc, argv);
    atom one;
    atom_setobj(&one, work);
    object_style_fill_setvalueof(o, attrname, 1, &one);
    // The store made its own clone, so a temporary is freed here; a borrowed present fill is not
    // ours to free.
    if (work != present)
        object_free(work);
    return VEK_ERR_NONE;
}

void fill_appendtodictionary(_dictionary *fill, symbol *attrname, _dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!fill || !d || dictionary_getkeys_ordered(fill, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        atom *av = nullptr;
        // The dynamiccolor entry is left out of the flattened form, and an entry that can't be
        // read is skipped without stopping the rest.
        if (keys[i] == VEK_SYM("dynamiccolor") || dictionary_getatoms(fill, keys[i], &ac, &av) != VEK_ERR_NONE)
            continue;
        if (ac == 1)
            dictionary_appendatom(d, joined(attrname, keys[i]->name), av);
        else
            dictionary_appendatoms(d, joined(attrname, keys[i]->name), ac, av);
    }
    dictionary_freekeys(fill, n, keys);
}

void fill_fromdictionary(void *o, symbol *attrname, _dictionary *d, long check)
{
    if (!o || !d)
        return;
    symbol *tmpl = nullptr;
    // With check set, a bgfillcolor that equals the stock gradient is not loaded when the document
    // names a template, so the fill already in force stays.
    if (check && attrname == VEK_SYM("bgfillcolor") &&
        dictionary_getsym(d, VEK_SYM("subpatcher_template"), &tmpl) == VEK_ERR_NONE && tmpl->name[0] &&
        fill_isvek7default(d))
        return;
    // Held across the whole loop, so another thread taking the lock never sees a fill with half
    // its keys loaded.
    lock_guard g(o);
    _dictionary *present = present_fill(o, attrname);
    long n = 0;
    symbol **keys = nullptr;
    if (present) {
        // Each set below may edit or replace the present fill, so the loop walks a clone. Only
        // keys the fill already has are looked up: a saved bgfillcolor_angle is ignored if the
        // fill has no angle entry.
        _dictionary *snapshot = dictionary_clone(present);   /* the keys of the fill as it was */
        dictionary_getkeys_ordered(snapshot, &n, &keys);
        for (long i = 0; i < n; i++) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(d, joined(attrname, keys[i]->name), &ac, &av) == VEK_ERR_NONE && ac > 0)
                object_style_setfillattribute(o, attrname, keys[i], ac, av);
        }
        dictionary_freekeys(snapshot, n, keys);
        object_free(snapshot);
    }
}

void fill_jsave(void *o, _dictionary *d)
{
    // The class's own jsave goes first, and the fill keys are then added to the same dictionary.
    if (method internal = object_getmethod(o, VEK_SYM("jsave_internal")))
        ((void *(*)(void *, _dictionary *))internal)(o, d);
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &n, &names);
    // Sorting makes the order of the saved fills independent of the order in which the attributes
    // were added.
    symbolarray_sort(n, names);
    for (long i = 0; i < n; i++) {
        // Fills still at their default are not written.
        if (!object_attr_getfill(o, names[i]) || jbox_isdefaultattribute(o, names[i]))
            continue;
        lock_guard g(o);
        fill_appendtodictionary(present_fill(o, names[i]), names[i], d);
    }
    sysmem_freeptr(names);
}

// Takes a saved document's dictionary with flattened keys, not a fill dictionary. A missing angle
// or proportion reads as 0 and so fails the test.
long fill_isvek7default(_dictionary *d)
{
    static const double c1[] = {0.376471, 0.384314, 0.4, 1.0}, c2[] = {0.290196, 0.309804, 0.301961, 1.0};
    symbol *type = nullptr;
    double angle = 0, proportion = 0;
    if (!d || dictionary_getsym(d, VEK_SYM("bgfillcolor_type"), &type) != VEK_ERR_NONE || type != VEK_SYM("gradient"))
        return 0;
    dictionary_getdeffloat(d, VEK_SYM("bgfillcolor_angle"), &angle, 0);
    dictionary_getdeffloat(d, VEK_SYM("bgfillcolor_proportion"), &proportion, 0);
    // The angle must be exactly 270, while the proportion has some slack: 0.385 passes and 0.41
    // does not.
    return matches(d, "bgfillcolor_color1", c1) && matches(d, "bgfillcolor_color2", c2) && angle == 270. &&
           std::fabs(proportion - 0.39) <= 0.01;
}

VEK_END_C
