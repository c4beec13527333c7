/* The value services of the inspector: frozen values, an attribute's text,
 * the dirty test against the transform defaults, copying and pasting
 * attributes, and the recently changed attributes kept in the preferences
 * folder. */
#include "ui/inspector/attrvalues.h"
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/editstep.h"

#include "environment/preferences.h"
#include "environment/settingsfile.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "kernel/sysmem.h"
#include "patcher/attrdefaults.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/objectlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace {


// Owns an atom array filled in by the attribute getters and frees it on every way out of a
// function. Pass it by reference: a plain copy would free the same array twice.
struct Value {
    long ac = 0;
    atom *av = nullptr;
    ~Value() { sysmem_freeptr(av); }
};

bool same_atoms(long na, const atom *a, long nb, const atom *b)
{
    if (na != nb)
        return false;
    for (long i = 0; i < na; i++)
        if (!atom_equal(a + i, b + i))
            return false;
    return true;
}

/* ---- transform defaults ---- */

_dictionary *s_transform = nullptr;
// Remembers that the file was found but unreadable, so the error is posted once and not at each
// dirty test. transformdefaults_reset clears it.
bool s_transform_damaged = false;

// Loads the defaults on first use and keeps them for later calls. A file that can't be located
// sets neither variable, so the search is repeated next time; only a damaged one stops further
// attempts.
_dictionary *transform_defaults()
{
    if (s_transform || s_transform_damaged)
        return s_transform;
    char name[VEK_FILENAME_MAX] = "transform-defaults.json";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return nullptr;
    if (dictionary_read(name, path, &s_transform) != VEK_ERR_NONE || !s_transform) {
        error("transform-defaults.json could not be read as a dictionary; it is left out");
        s_transform = nullptr;
        s_transform_damaged = true;
    }
    return s_transform;
}

// Tests one default atom against one value atom. A string object is first turned into a symbol, in
// a local copy, so the stored dictionary stays as it is.
bool default_matches(const atom *def, const atom *value)
{
    atom d = *def;
    if (atom_gettype(&d) == ATOM_OBJ && object_classname(atom_getobj(&d)) == VEK_SYM("string"))
        atom_setsym(&d, gensym((const char *)object_method(atom_getobj(&d), VEK_SYM("getptr"))));
    // A float default allows for rounding and accepts whole numbers: 0.5 matches 0.50000005, and
    // 1.0 matches the integer 1.
    if (atom_gettype(&d) == ATOM_FLOAT)
        return atom_gettype(value) != ATOM_SYM && std::fabs(atom_getfloat(&d) - atom_getfloat(value)) <= 1e-7;
    // This placeholder stands for a generated name. Any unique symbol matches it, since the actual
    // name differs from object to object.
    if (atom_gettype(&d) == ATOM_SYM && atom_getsym(&d) == VEK_SYM("##uniqueid##"))
        return atom_gettype(value) == ATOM_SYM && symbol_is_unique(atom_getsym(value));
    return atom_equal(&d, value) != 0;
}

/* ---- recents ---- */

struct Recents {
    std::deque<symbol *> box;
    std::map<symbol *, std::deque<symbol *>> classes;
};

Recents &recents()
{
    static Recents r;
    return r;
}

// Moves a name to the front, or adds it there, and drops the oldest beyond the capacity. With
// capacity 4, adding c to a b c d gives c a b d, and then adding e gives e c a b.
void add_unique(std::deque<symbol *> &list, symbol *name, size_t capacity)
{
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    list.push_front(name);
    while (list.size() > capacity)
        list.pop_back();
}

const char *const kRecentsFile = "inspector_recent.vekpref";

// Ties the lists to the preferences: read when those are loaded, written when they are saved.
void recents_client(long code, short path)
{
    if (code == PREFERENCES_LOADED)
        jinspector_recents_load(path);
    else if (code == PREFERENCES_SAVED)
        jinspector_recents_save(path);
}

} // namespace

namespace inspector {

bool recent_has(object *first, symbol *name, bool boxattribute)
{
    Recents &r = recents();
    if (boxattribute)
        return std::find(r.box.begin(), r.box.end(), name) != r.box.end();
    // Uses find and not the index operator, so merely asking adds no empty list for the class.
    auto it = r.classes.find(object_classname(first));
    return it != r.classes.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}

void recents_init()
{
    // Guards against registering twice, which would run the load and save for each registration.
    static bool added = false;
    if (!added)
        preferences_addclient(recents_client);
    added = true;
}

} // namespace inspector

VEK_BEGIN_C

t_vek_err object_attr_freeze(void *o, symbol *name, long on)
{
    // The attribute has to exist. Freezing stores the present value beside it as "freezevalue" and
    // then sets "frozen"; unfreezing only clears the flag and leaves the stored value alone.
    void *attr = object_attr_get(o, name);
    if (!attr)
        return VEK_ERR_GENERIC;
    atom flag;
    atom_setlong(&flag, on ? 1 : 0);
    // The value is stored before the flag is set, so an attribute marked frozen here already has
    // its "freezevalue".
    if (on) {
        Value v;
        object_attr_getvalueof(o, name, &v.ac, &v.av);
        object_attr_addattr_atoms(o, name->name, "freezevalue", VEK_SYM("atom"), 0, v.ac, v.av);
    }
    t_vek_err err = object_attr_attr_setvalueof(o, name, VEK_SYM("frozen"), 1, &flag);
    // The setting doesn't exist until the first freeze, so when it can't be set it is added with
    // the same flag.
    if (err != VEK_ERR_NONE)
        err = object_attr_addattr_atoms(o, name->name, "frozen", VEK_SYM("char"), 0, 1, &flag);
    object_notify(o, VEK_SYM("attr_freeze"), object_attr_get(o, name));
    return err;
}

// Returns 1 only if the attribute is frozen and its present value equals the frozen one, atom by
// atom. Not frozen, no stored value and a failed read all give 0.
long frozen_comparevalue(void *o, symbol *name)
{
    if (!object_attr_frozen(o, name))
        return 0;
    Value frozen, now;
    if (patcher_attr_getvalue_frozen(o, name, 1, &frozen.ac, &frozen.av) != VEK_ERR_NONE || frozen.ac < 1)
        return 0;
    if (object_attr_getvalueof(o, name, &now.ac, &now.av) != VEK_ERR_NONE)
        return 0;
    return same_atoms(frozen.ac, frozen.av, now.ac, now.av) ? 1 : 0;
}

long object_attr_gettext_frozen(void *o, symbol *name, long frozen, long *size, char **text)
{
    // The result on every early return: size 0 and a static string, so callers get a readable text
    // but must not free this one. It also serves below to detect that nothing was written.
    static char empty[1] = "";
    *size = 0;
    *text = empty;
    Value v;
    if (frozen) {
        if (patcher_attr_getvalue_frozen(o, name, 1, &v.ac, &v.av) != VEK_ERR_NONE || v.ac < 1)
            return 0;
        atom_gettext(v.ac, v.av, size, text, 65);
        return 0;
    }
    if (object_attr_getvalueof(o, name, &v.ac, &v.av) != VEK_ERR_NONE || v.ac < 1)
        return 0;
    // A value that is an object may describe itself through "getattrtext"; one without that method
    // is shown as the plain text of its atom.
    if (atom_gettype(v.av) == ATOM_OBJ) {
        object *inner = (object *)atom_getobj(v.av);
        if (inner && zgetfn(inner, VEK_SYM("getattrtext")))
            object_method(inner, VEK_SYM("getattrtext"), name, v.ac, v.av, size, text);
        else
            atom_gettext(1, v.av, size, text, 0);
        return 0;
    }
    symbol *type = object_attr_geteditortype(o, name);
    // The one-symbol editors need different text options. The same options go to the attribute's
    // own "gettext" and to the general conversion, so both give the same form.
    long options = type == VEK_SYM("text_large_onesymbol") || type == VEK_SYM("text_onesymbol") ? 3 : 1;
    void *attr = object_attr_get(object_attr_gettarget(o, name), name);
    if (attr && zgetfn(attr, VEK_SYM("gettext")))
        object_method(attr, VEK_SYM("gettext"), object_attr_gettarget(o, name), size, text, (void *)(t_ptr_int)options);
    // Reached with no text when the attribute has no "gettext" or its method produced nothing; the
    // general conversion then fills in.
    if (!*size || *text == empty)
        atom_gettext(v.ac, v.av, size, text, options);
    return 0;
}

// Tells whether a value is worth treating as changed. Unmodified, unreadable or empty gives 0, and
// a modified frozen one gives 1 at once. Otherwise the value is clean only if the transform
// defaults list this class and attribute with the same number of atoms and each one matches.
long object_attr_getdirty(void *o, symbol *name)
{
    Value v;
    if (!object_attr_modified(o, name) || object_attr_getvalueof(o, name, &v.ac, &v.av) != VEK_ERR_NONE || v.ac < 1)
        return 0;
    if (object_attr_frozen(o, name))
        return 1;
    _dictionary *all = transform_defaults(), *cls = nullptr;
    if (!all || dictionary_getdictionary(all, object_classname(o), (object **)&cls) != VEK_ERR_NONE || !cls)
        return 1;
    long dc = 0;
    atom *dv = nullptr;
    if (dictionary_getatoms(cls, name, &dc, &dv) != VEK_ERR_NONE || dc != v.ac)
        return 1;
    for (long i = 0; i < dc; i++)
        if (!default_matches(dv + i, v.av + i))
            return 1;
    return 0;
}

// Drops the loaded defaults and the damaged mark together, so the next dirty test looks for the
// file afresh.
void transformdefaults_reset(void)
{
    if (s_transform)
        object_free(s_transform);
    s_transform = nullptr;
    s_transform_damaged = false;
}

// Tests the first four atoms only: each must be a number from 0 to 1. 1 0 0.5 1 passes, 255 0 0 1
// does not. Longer lists pass too, so a caller that needs an exact length checks it itself.
long atoms_could_be_rgba(long count, atom *atoms)
{
    if (count < 4)
        return 0;
    for (long i = 0; i < 4; i++) {
        long t = atom_gettype(atoms + i);
        if (t != ATOM_LONG && t != ATOM_FLOAT)
            return 0;
        double v = atom_getfloat(atoms + i);
        if (v < 0 || v > 1)
            return 0;
    }
    return 1;
}

// Applies one entry of the dictionary to the attribute. An entry of the same name is taken as it
// is; failing that, the first entry in order whose value has a suitable shape. Returns the
// setter's result, or -1 if nothing suited.
long dictionary_applyattributes(_dictionary *d, object *o, symbol *name)
{
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nkeys, &keys);
    long result = -1;
    bool done = false;
    for (long i = 0; !done && i < nkeys; i++)
        if (keys[i] == name) {
            long ac = 0;
            atom *av = nullptr;
            dictionary_getatoms(d, keys[i], &ac, &av);
            result = object_attr_setvalueof_ext(o, name, ac, av);
            done = true;
        }
    // The present value serves as the pattern for the second pass: its count and atom types decide
    // what fits.
    Value now;
    object_attr_getvalueof(o, name, &now.ac, &now.av);
    symbol *type = object_attr_geteditortype(o, name);
    for (long i = 0; !done && i < nkeys; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != VEK_ERR_NONE)
            continue;
        bool fits;
        if (type == VEK_SYM("rgba"))
            fits = atoms_could_be_rgba(ac, av) && ac == now.ac;
        else if (type == VEK_SYM("onoff") && now.ac == 1)
            fits = ac == 1 && atom_gettype(av) == ATOM_LONG && atom_getlong(av) <= 1;
        else {
            // Elsewhere count and types must agree, with integers and floats interchangeable: 1 2
            // fits an attribute holding 0.5 0.5, but a symbol followed by 2 does not.
            fits = ac == now.ac;
            for (long k = 0; fits && k < ac; k++) {
                long ta = atom_gettype(av + k), tb = atom_gettype(now.av + k);
                bool numa = ta == ATOM_LONG || ta == ATOM_FLOAT, numb = tb == ATOM_LONG || tb == ATOM_FLOAT;
                fits = ta == tb || (numa && numb);
            }
        }
        if (fits) {
            result = object_attr_setvalueof_ext(o, name, ac, av);
            done = true;
        }
    }
    sysmem_freeptr(keys);
    return result;
}

// Puts the first object's value on the clipboard as a dictionary "attributes" that holds the
// attribute by name. For several objects the others' values are not looked at.
void jinspector_copy(t_jinspector *, t_attreditor *row)
{
    if (!row)
        return;
    object *first = (object *)objectlist_getfirst(row->objects);
    Value v;
    if (object_attr_getvalueof_ext(first, row->name, &v.ac, &v.av) != VEK_ERR_NONE || v.ac < 1)
        return;
    _dictionary *attrs = dictionary_new(), *whole = dictionary_new();
    dictionary_appendatoms(attrs, row->name, v.ac, v.av);
    dictionary_appenddictionary(whole, VEK_SYM("attributes"), (object *)attrs);
    atom a;
    atom_setobj(&a, whole);
    if (object *clip = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("clipboard"), 0, nullptr)) {
        object_method(clip, VEK_SYM("fromdictionary"), whole);
        object_free(clip);
    }
    // Freed only after the clipboard object has been given it. The inner dictionary was appended
    // to this one and is not freed separately.
    object_free(whole);
}

// Applies the copied attributes to every object of the row. It expects the inner dictionary, with
// attribute names as its keys, and not the one wrapping it under "attributes".
void jinspector_paste(t_jinspector *x, t_attreditor *row, _dictionary *attributes)
{
    VEK_ASSERT_MAIN_THREAD();
    if (!row || !attributes || objectlist_count(row->objects) == 0)
        return;
    long n = 0;
    atom *items = nullptr;
    objectlist_toatoms(row->objects, &n, &items);
    object *first = (object *)atom_getobj(items);
    // Only boxes have a patcher with a controller. For other objects c stays null and the values
    // are set without being recorded there.
    _jpatcher *p = jbox_isbox(first) ? (_jpatcher *)jbox_get_patcher((_jbox *)first) : nullptr;
    auto *c = p ? (_jpatchercontroller *)jpatcher_get_controller(p) : nullptr;
    {
        // The edit object lives to the end of this block, so the step is closed before the row is
        // redrawn.
        inspector::ValueEdit edit(x, c, VEK_SYM("pasteattr"));
        // The two saveattr calls, 0 before and 1 after, must enclose the changes and name the same
        // objects and attribute, so that the controller sees both the old and the new values.
        if (c)
            jpatchercontroller_saveattr(c, 0, n, items, row->name);
        for (long i = 0; i < n; i++)
            dictionary_applyattributes(attributes, (object *)atom_getobj(items + i), row->name);
        if (c)
            jpatchercontroller_saveattr(c, 1, n, items, row->name);
    }
    jdataview_redrawrow(x->dv, row);
    sysmem_freeptr(items);
}

// Records a change at the front of its list: up to 4 names for box attributes, up to 10 for each
// class. Attributes the inspector can't show are ignored.
void jinspector_addrecent(object *o, symbol *name, long isboxattribute)
{
    if (!o || !name || !object_attr_inspectable(o, name))
        return;
    Recents &r = recents();
    if (isboxattribute)
        add_unique(r.box, name, 4);
    else
        add_unique(r.classes[object_classname(o)], name, 10);
}

// Gives the names newest first, for a class, or the box attributes if classname is null. The array
// is newly allocated with sysmem_newptr and belongs to the caller; it ends with a null that the
// returned count leaves out.
long jinspector_getrecents(symbol *classname, symbol ***names)
{
    Recents &r = recents();
    std::deque<symbol *> none, &list = classname ? r.classes[classname] : r.box;
    *names = (symbol **)sysmem_newptr((long)(sizeof(symbol *) * (list.size() + 1)));
    std::copy(list.begin(), list.end(), *names);
    (*names)[list.size()] = nullptr;
    return (long)list.size();
}

void jinspector_recents_clear(void)
{
    recents().box.clear();
    recents().classes.clear();
}

// Writes each list under its class name, and the box attributes under "jboxattr", keeping the
// order. Empty lists, such as those left by asking for a class without recents, are skipped.
void jinspector_recents_save(short folder)
{
    _dictionary *d = dictionary_new();
    auto append = [d](symbol *key, const std::deque<symbol *> &list) {
        std::vector<atom> av(list.size());
        for (size_t i = 0; i < list.size(); i++)
            atom_setsym(&av[i], list[i]);
        dictionary_appendatoms(d, key, (long)av.size(), av.data());
    };
    Recents &r = recents();
    if (!r.box.empty())
        append(VEK_SYM("jboxattr"), r.box);
    for (auto &c : r.classes)
        if (!c.second.empty())
            append(c.first, c.second);
    settingsfile_writedictionary(d, kRecentsFile, folder, 0);
    object_free(d);
}

void jinspector_recents_load(short folder)
{
    _dictionary *d = nullptr;
    if (settingsfile_read(kRecentsFile, folder, &d) != VEK_ERR_NONE || !d)
        return;
    // Cleared only once the file has been read, so a missing or unreadable file leaves the present
    // lists as they were.
    jinspector_recents_clear();
    Recents &r = recents();
    long nkeys = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nkeys, &keys);
    for (long i = 0; i < nkeys; i++) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) != VEK_ERR_NONE)
            continue;
        std::deque<symbol *> &list = keys[i] == VEK_SYM("jboxattr") ? r.box : r.classes[keys[i]];
        // The same limits as in jinspector_addrecent, so a longer list in the file is cut to its
        // newest names.
        size_t capacity = keys[i] == VEK_SYM("jboxattr") ? 4 : 10;
        list.clear();
        // Appending keeps the saved order, newest first. Atoms that aren't symbols are skipped and
        // take up none of the capacity.
        for (long k = 0; k < ac && list.size() < capacity; k++)
            if (atom_gettype(av + k) == ATOM_SYM)
                list.push_back(atom_getsym(av + k));
    }
    sysmem_freeptr(keys);
    object_free(d);
}

VEK_END_C
