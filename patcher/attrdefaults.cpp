/* Attribute defaults, class prototypes and saved attribute-attributes.
 *
 * An attribute counts as default when it takes its value from its style
 * (without the style system, a box font equal to its patcher's default
 * font stands for that), matches its registered default, or equals its
 * "default" setting atom for atom. Settings (attribute-attributes) live in
 * each attribute record's own table; those flagged "save" on an attribute
 * flagged "attr_attr_save" travel in "saved_attribute_attributes". */
#include "patcher/attrdefaults.h"
#include "kernel/appinterfaces.h"
#include "kernel/attrlists.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {


/* A setting (attribute-attribute) record of an attribute, or null. */
_attr *setting_of(_attr *a, symbol *name)
{
    return a ? (_attr *)attr_setting_get(a, name) : nullptr;
}

bool same_atoms(long ac, const atom *av, long bc, const atom *bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; i++)
        if (!atom_equal(av + i, bv + i))
            return false;
    return true;
}

/* The headless stand-in for style inheritance: a box's font that equals
 * its patcher's default font follows the patcher. */
bool follows_patcher(void *o, symbol *name)
{
    if (!jbox_is(o) || !patcher_is(((_jbox *)o)->b_patcher))
        return false;
    _jbox *b = (_jbox *)o;
    _jpatcher *p = b->b_patcher;
    if (name == VEK_SYM("fontname"))
        return jbox_fontname(b) == p->p_fontname;
    if (name == VEK_SYM("fontsize"))
        return jbox_fontsize(b) == p->p_fontsize;
    if (name == VEK_SYM("fontface"))
        return b->b_fontface == (char)p->p_fontface;
    return false;
}

bool inherited(void *o, symbol *name)
{
    if (interface_style_installed())
        return interface_object_attr_isstyleattr(o, name) && interface_object_attr_getinherited(o, name);
    return follows_patcher(o, name);
}

symbol *entry_key(void *e) { return dictionary_entry_getkey((_dictionary_entry *)e); }

/* The document's key order as a strict order, in one pass: the first
 * differing byte decides as a signed char, else the shorter text comes
 * first (jpatcher_string_cmpfn both ways, without measuring the texts). */
bool key_precedes(const char *a, const char *b)
{
    if (!a || !b)
        return !a && b;
    for (;; a++, b++) {
        if (!*a)
            return *b != 0;
        if (!*b)
            return false;
        if (*a != *b)
            return (signed char)*a < (signed char)*b;
    }
}

/* Sorted copy of a symbol list by the document's key order. */
void sort_names(std::vector<symbol *> &names)
{
    std::stable_sort(names.begin(), names.end(), [](symbol *a, symbol *b) { return key_precedes(a->name, b->name); });
}

/* A names list a call answered, as a vector; the list is freed. */
std::vector<symbol *> taken_names(t_vek_err err, long n, symbol **names)
{
    std::vector<symbol *> out;
    if (err == VEK_ERR_NONE && names)
        out.assign(names, names + n);
    sysmem_freeptr(names);
    return out;
}

/* A class's attribute names, its superclasses' after its own. */
std::vector<symbol *> class_names(vekclass *c)
{
    long n = 0;
    symbol **names = nullptr;
    t_vek_err err = class_attr_getnames(c, &n, &names);
    return taken_names(err, n, names);
}

/* Appends atoms as one value, or as a list for several or for an array attribute. */
void append_value(_dictionary *d, symbol *key, long ac, atom *av, bool array)
{
    if (ac > 1 || array)
        dictionary_appendatoms_flags(d, key, ac, av, DICTIONARY_FLAG_CLONE);
    else if (ac == 1)
        dictionary_appendatom_flags(d, key, av, DICTIONARY_FLAG_CLONE);
}

/* A setting's own setting (its "save" flag or its default): on the
 * object's record of the setting, else on the class's. */
_attr *meta_of(_attr *instance, _attr *declared, symbol *name)
{
    _attr *m = setting_of(instance, name);
    return m ? m : setting_of(declared, name);
}

/* A class's attribute names in the document's order, kept while no class
 * attribute changes: every box of a class asks again. */
const std::vector<symbol *> &sorted_class_names(vekclass *c)
{
    struct kept {
        vekclass *c = nullptr;
        unsigned long changes = 0;
        std::vector<symbol *> names;
    };
    static thread_local kept k;
    unsigned long changes = class_attr_changes(); /* read first: a change under way drops the list */
    if (k.c == c && k.changes == changes)
        return k.names;
    k.c = c;
    k.changes = changes;
    k.names = class_names(c);
    sort_names(k.names);
    return k.names;
}

/* The settings of an attribute record a default is judged by, and whether
 * the attribute may follow a style (false: it is not a style attribute). */
struct judged {
    _attr *alias = nullptr, *defaultname = nullptr, *def = nullptr;
    bool styled = true;
};

judged judged_by(_attr *record)
{
    return {setting_of(record, VEK_SYM("stylealias")), setting_of(record, VEK_SYM("defaultname")),
            setting_of(record, VEK_SYM("default"))};
}

/* Room a value is read into: one atom offered (a getter answering one atom
 * leaves the count as offered), and more behind it for a getter that
 * writes a few without asking for a block. */
constexpr long kRoom = 8;

/* object_isdefaultattribute once the attribute's record is found, with its
 * settings already read (j) or read here as they are needed. The value is
 * read only where it decides: into the caller's room when ac and av are
 * given (*read says whether it was; a block other than the room offered is
 * the caller's to free), else into room of its own. */
__attribute__((always_inline)) inline long default_by(void *o, symbol *name, _attr *record, const judged *j,
                                                     long *ac = nullptr, atom **av = nullptr,
                                                     bool *read = nullptr)
{
    if ((!j || j->styled) && inherited(o, name))
        return 1;
    _attr *alias = j ? j->alias : setting_of(record, VEK_SYM("stylealias"));
    if (alias && alias->ownc > 0 && alias->ownv->a_type == ATOM_SYM && inherited(o, alias->ownv->a_w.w_sym))
        return 1;
    if ((j ? j->defaultname : setting_of(record, VEK_SYM("defaultname"))) && interface_defaults_installed())
        return interface_defaults_comparevalue(o, name) ? 1 : 0;
    _attr *def = j ? j->def : setting_of(record, VEK_SYM("default"));
    if (!def || def->ownc < 1)
        return 0;
    atom local[kRoom];
    long n = 1;
    atom *v = local;
    bool given = ac && av;
    long *pn = given ? ac : &n;
    atom **pv = given ? av : &v;
    bool got = object_attr_getvalueof(o, name, pn, pv) == VEK_ERR_NONE;
    long result = got && same_atoms(*pn, *pv, def->ownc, def->ownv) ? 1 : 0;
    if (read)
        *read = got;
    if (!given && v != local)
        sysmem_freeptr(v);
    return result;
}

/* Answers a save asks of each attribute of a class, kept for the objects
 * of the class that take the attribute wholly from it (object_attr_classonly):
 * the first such object's answers stand for the others while no attribute
 * lookup or setting changes. Entries follow a list of the class's names;
 * an Entry has a name and whether it was asked. */
template <typename Entry> struct class_kept {
    vekclass *c = nullptr;
    unsigned long lookups = 0, classes = 0;
    bool keeping = false;
    std::vector<Entry> entries;

    bool current() const { return attr_lookup_changes() == lookups && class_attr_changes() == classes; }

    /* This, or null. Answers are kept from the second of two objects of c
     * in turn between which nothing changed: the first save of a patcher
     * makes each box's settings as it goes, which counts as a change. */
    template <typename Names> class_kept *of(vekclass *k, Names names)
    {
        /* read first: a change under way drops the answers */
        unsigned long l = attr_lookup_changes(), cl = class_attr_changes();
        if (c == k && lookups == l && classes == cl) {
            if (!keeping) {
                keeping = true;
                entries.clear();
                for (symbol *name : names()) {
                    entries.emplace_back();
                    entries.back().name = name;
                }
            }
            return this;
        }
        c = k;
        lookups = l;
        classes = cl;
        keeping = false;
        entries.clear();
        return nullptr;
    }

    /* The answers for the i-th name, from ask() unless kept. */
    template <typename Ask> Entry answer(size_t i, symbol *name, Ask ask)
    {
        bool now = current() && i < entries.size() && entries[i].name == name;
        if (now && entries[i].asked)
            return entries[i];
        Entry e = ask();
        e.name = name;
        e.asked = true;
        if (now && current()) /* kept only if nothing changed while asking */
            entries[i] = e;
        return e;
    }
};

/* The kept answers of a few classes in turn: a box's save asks of its own
 * class and of the box's. */
template <typename Entry> struct classes_kept {
    class_kept<Entry> slots[4];
    unsigned next = 0;

    template <typename Names> class_kept<Entry> *of(vekclass *c, Names names)
    {
        for (class_kept<Entry> &k : slots)
            if (k.c == c)
                return k.of(c, names);
        return slots[next++ & 3].of(c, names);
    }
};

/* What saving an attribute object's own attributes asks of each attribute
 * of its class, in the document's order: its "save" flag and the settings
 * its default is judged by. */
struct own_entry {
    symbol *name = nullptr;
    bool asked = false;
    bool save = false;
    judged j;
};

/* An attribute object of a class with attributes of its own (a parameter's
 * "valueof" holds the parameter's settings so) saves those flagged "save"
 * that are not at their defaults, after its settings. */
void saved_own_attributes(_attr *a, _dictionary *&d)
{
    static thread_local classes_kept<own_entry> k;
    vekclass *c = object_class(a);
    class_kept<own_entry> *kept = k.of(c, [c] { return sorted_class_names(c); });
    const std::vector<symbol *> sorted = sorted_class_names(c);
    for (size_t i = 0; i < sorted.size(); i++) {
        symbol *name = sorted[i];
        atom room[kRoom];
        long ac = 1;
        atom *av = room;
        bool read = false;
        bool isdefault;
        if (kept && object_attr_classonly(a, name)) {
            own_entry e = kept->answer(i, name, [a, name] {
                own_entry asked;
                asked.save = object_attr_attr_getlong(a, name, VEK_SYM("save")) != 0;
                asked.j = judged_by((_attr *)object_attr_get(a, name));
                /* a style attribute is one by its record, here the class's */
                asked.j.styled = !interface_style_installed() || interface_object_attr_isstyleattr(a, name);
                return asked;
            });
            if (!e.save)
                continue;
            isdefault = default_by(a, name, nullptr, &e.j, &ac, &av, &read) != 0;
        } else {
            if (!object_attr_attr_getlong(a, name, VEK_SYM("save")))
                continue;
            isdefault = object_isdefaultattribute(a, name) != 0;
        }
        if (!isdefault && !read) {
            if (av != room)
                sysmem_freeptr(av);
            ac = 1;
            av = room;
            read = object_attr_getvalueof(a, name, &ac, &av) == VEK_ERR_NONE;
        }
        if (!isdefault && read && ac > 0 && !(ac == 1 && av->a_type == ATOM_SYM && !av->a_w.w_sym->name[0])) {
            if (!d)
                d = dictionary_new();
            append_value(d, name, ac, av, ac > 1);
        }
        if (av != room)
            sysmem_freeptr(av);
    }
}

/* The saved settings of one attribute of an object, without those at their
 * defaults. Setting names come from the attribute's record, their values
 * from the object (which may hold its own copies). */
_dictionary *saved_settings(void *o, symbol *attrname)
{
    _attr *a = (_attr *)object_attr_get(o, attrname);
    if (!a)
        return nullptr;
    _dictionary *own = nullptr;
    saved_own_attributes(a, own);
    /* an object's own attribute answers for its settings itself: while they
     * all wait as declared, none has a "save" flag of its own, and making
     * their records for a save would give every such object a table */
    if (attr_settings_unmade(a) && object_attr_instanceattr(o, attrname))
        return own;
    if (!attr_settings(a) || !a->settingorder)
        return own;
    std::vector<symbol *> names;
    linklist_funall(a->settingorder, [](void *name, void *to) { ((std::vector<symbol *> *)to)->push_back((symbol *)name); },
                    &names);
    sort_names(names);
    _dictionary *d = own;
    for (symbol *name : names) {
        _attr *declared = setting_of(a, name);
        _attr *s = (_attr *)object_attr_attr_get(o, attrname, name);
        _attr *save = s ? meta_of(s, declared, VEK_SYM("save")) : nullptr;
        if (!s || !save || save->ownc < 1 || !atom_getlong(save->ownv) || s->ownc < 1)
            continue;
        if (_attr *def = meta_of(s, declared, VEK_SYM("default")))
            if (same_atoms(s->ownc, s->ownv, def->ownc, def->ownv))
                continue;
        if (!d)
            d = dictionary_new();
        append_value(d, name, s->ownc, s->ownv, s->ownc > 1);
    }
    return d;
}

} // namespace

std::vector<symbol *> patcher_attribute_names(void *o)
{
    long n = 0;
    symbol **names = nullptr;
    t_vek_err err = object_attr_getnames(o, &n, &names);
    return taken_names(err, n, names);
}

void patcher_dictionary_readonly(_dictionary *d)
{
    if (object_valid(d))
        object_method(d, VEK_SYM("readonly"), (void *)1);
}

VEK_BEGIN_C

long jpatcher_string_cmpfn(const char *a, const char *b)
{
    if (!a || !b)
        return a ? 0 : 1;
    size_t la = std::strlen(a), lb = std::strlen(b), n = std::min(la, lb);
    for (size_t i = 0; i < n; i++) {
        signed char ca = (signed char)a[i], cb = (signed char)b[i];
        if (ca != cb)
            return ca < cb ? 1 : 0;
    }
    return la <= lb ? 1 : 0;
}

long jpatcher_string_precedes(const char *a, const char *b) { return key_precedes(a, b) ? 1 : 0; }

long object_sortdictionary_bykeys_cmpfn(void *a, void *b)
{
    symbol *ka = a ? entry_key(a) : nullptr, *kb = b ? entry_key(b) : nullptr;
    return jpatcher_string_cmpfn(ka ? ka->name : nullptr, kb ? kb->name : nullptr);
}

void patcher_dictionary_sortkeys(_dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE || n < 2) {
        dictionary_freekeys(d, n, keys);
        return;
    }
    std::vector<symbol *> order(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    std::vector<symbol *> sorted = order;
    sort_names(sorted);
    if (sorted == order)
        return;
    /* every key leaves and comes back at the end in the new order; the
     * value moves with it (the document's values are all owned). Keys
     * leave in their old order, each the first of the list then, so a
     * large dictionary is not searched once a key. */
    std::vector<std::pair<symbol *, atom>> moved;
    moved.reserve(sorted.size());
    for (symbol *key : sorted) {
        atom a;
        if (dictionary_getatom_ext(d, key, 0, &a) == VEK_ERR_NONE)
            moved.push_back({key, a});
    }
    if (moved.size() == order.size())
        for (symbol *key : order)
            dictionary_chuckentry(d, key);
    else
        for (const auto &m : moved)
            dictionary_chuckentry(d, m.first);
    for (auto &m : moved)
        dictionary_appendatom_flags(d, m.first, &m.second, 0);
}

t_vek_err patcher_attr_getvalue_frozen(void *o, symbol *name, long frozenonly, long *ac, atom **av)
{
    if (object_attr_attr_getlong(o, name, VEK_SYM("frozen")))
        return object_attr_attr_getvalueof(o, name, VEK_SYM("freezevalue"), ac, av);
    if (frozenonly)
        return VEK_ERR_GENERIC;
    return object_attr_getvalueof(o, name, ac, av);
}

long object_isdefaultattribute(void *o, symbol *name)
{
    _attr *a = object_valid(o) && name ? (_attr *)object_attr_get(o, name) : nullptr;
    return a ? default_by(o, name, a, nullptr) : 0;
}

long jbox_isdefaultattribute(void *box, symbol *name) { return object_isdefaultattribute(box, name); }

void object_removedefaultattributes(void *o, _dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (!object_valid(o) || !d || dictionary_getkeys_ordered(d, &n, &keys) != VEK_ERR_NONE)
        return;
    for (long i = 0; i < n; i++) {
        object *sub = nullptr;
        _attr *a = (_attr *)object_attr_get(o, keys[i]);
        if (dictionary_entryisdictionary(d, keys[i]) && dictionary_getdictionary(d, keys[i], &sub) == VEK_ERR_NONE) {
            if (!a)
                continue;
            long m = 0;
            symbol **names = nullptr;
            if (dictionary_getkeys_ordered((_dictionary *)sub, &m, &names) == VEK_ERR_NONE) {
                for (long j = 0; j < m; j++)
                    if (object_isdefaultattribute(a, names[j]))
                        dictionary_deleteentry((_dictionary *)sub, names[j]);
                dictionary_freekeys((_dictionary *)sub, m, names);
            }
            if (dictionary_getentrycount((_dictionary *)sub) == 0)
                dictionary_deleteentry(d, keys[i]);
        } else if (object_isdefaultattribute(o, keys[i])) {
            dictionary_deleteentry(d, keys[i]);
        }
    }
    dictionary_freekeys(d, n, keys);
}

void object_append_saved_attr_attributes(void *o, _dictionary *d)
{
    if (!object_valid(o) || !d)
        return;
    /* the object's names begin with its class's, in the same order */
    struct flag_entry {
        symbol *name = nullptr;
        bool asked = false;
        bool save = false;
    };
    static thread_local classes_kept<flag_entry> k;
    vekclass *c = object_class(o);
    class_kept<flag_entry> *kept = k.of(c, [c] { return class_names(c); });
    std::vector<symbol *> names;
    const std::vector<symbol *> all = patcher_attribute_names(o);
    for (size_t i = 0; i < all.size(); i++) {
        symbol *name = all[i];
        auto ask = [o, name] {
            flag_entry e;
            e.save = object_attr_attr_getlong(o, name, VEK_SYM("attr_attr_save")) != 0;
            return e;
        };
        if (kept && object_attr_classonly(o, name) ? kept->answer(i, name, ask).save : ask().save)
            names.push_back(name);
    }
    if (names.empty())
        return;
    sort_names(names);
    _dictionary *saved = dictionary_new();
    for (symbol *name : names)
        if (_dictionary *settings = saved_settings(o, name))
            dictionary_appenddictionary(saved, name, (object *)settings);
    if (dictionary_getentrycount(saved) > 0)
        dictionary_appenddictionary(d, VEK_SYM("saved_attribute_attributes"), (object *)saved);
    else
        object_free(saved);
}

void object_appendobjectattributes(void *o, _dictionary *d, symbol *flag, long frozen, symbol *key)
{
    if (!object_valid(o) || !d || !flag || !key)
        return;
    std::vector<symbol *> names;
    for (symbol *name : patcher_attribute_names(o))
        if (object_attr_attr_getlong(o, name, flag))
            names.push_back(name);
    if (names.empty())
        return;
    sort_names(names);
    _dictionary *sub = dictionary_new();
    for (symbol *name : names) {
        long ac = 0;
        atom *av = nullptr;
        if (patcher_attr_getvalue_frozen(o, name, frozen, &ac, &av) == VEK_ERR_NONE && ac > 0) {
            _attr *a = (_attr *)object_attr_get(o, name);
            append_value(sub, name, ac, av, a && object_classname(a) == VEK_SYM("attr_offset_array"));
        }
        sysmem_freeptr(av);
    }
    object_removedefaultattributes(o, sub);
    if (dictionary_getentrycount(sub) > 0) {
        patcher_dictionary_sortkeys(sub);
        dictionary_appenddictionary(d, key, (object *)sub);
    } else
        object_free(sub);
}

long object_process_saved_attr_attributes(void *o, _dictionary *d)
{
    object *saved = nullptr;
    if (!object_valid(o) || !d || dictionary_getdictionary(d, VEK_SYM("saved_attribute_attributes"), &saved) != VEK_ERR_NONE ||
        !saved)
        return 0;
    interface_dynamiccolor_process_saved_attr_attributes(o, (_dictionary *)saved);
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered((_dictionary *)saved, &n, &keys) != VEK_ERR_NONE)
        return 1;
    for (long i = 0; i < n; i++) {
        object *settings = nullptr;
        if (!object_attr_get(o, keys[i]) ||
            dictionary_getdictionary((_dictionary *)saved, keys[i], &settings) != VEK_ERR_NONE || !settings)
            continue;
        long m = 0;
        symbol **names = nullptr;
        if (dictionary_getkeys_ordered((_dictionary *)settings, &m, &names) != VEK_ERR_NONE)
            continue;
        for (long j = 0; j < m; j++) {
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms((_dictionary *)settings, names[j], &ac, &av) == VEK_ERR_NONE)
                object_attr_attr_setvalueof(o, keys[i], names[j], ac, av);
        }
        dictionary_freekeys((_dictionary *)settings, m, names);
    }
    dictionary_freekeys((_dictionary *)saved, n, keys);
    return 1;
}

void object_addattrs_fromdictionary_cb(_dictionary_entry *entry, void *context)
{
    attrdefaults_context *ctx = (attrdefaults_context *)context;
    symbol *key = entry ? dictionary_entry_getkey(entry) : nullptr;
    if (!key || !ctx || !object_valid(ctx->object) || key == VEK_SYM("arguments") || key == VEK_SYM("#P") ||
        object_attr_get(ctx->object, key))
        return;
    if (object_addattr(ctx->object, attribute_new(key->name, nullptr, 0, nullptr, nullptr)) != VEK_ERR_NONE)
        return;
    long ac = 0;
    atom *av = nullptr;
    dictionary_entry_getvalues(entry, &ac, &av);
    object_attr_setvalueof(ctx->object, key, ac, av);
    atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms(ctx->object, key->name, "save", VEK_SYM("char"), 0, 1, &one);
    object_attr_addattr_atoms(ctx->object, key->name, "bogus", VEK_SYM("char"), 0, 1, &one);
}

long dictionary_copyunique_defaults(_dictionary *d, vekclass *c)
{
    if (!d || !c)
        return 0;
    _dictionary *source = nullptr;
    void *patcher = VEK_SYM("#P")->thing;
    if (patcher_is(patcher))
        if (method m = zgetfn(patcher, VEK_SYM("getoverriddenprototype")))
            source = (_dictionary *)((void *(*)(void *, symbol *))m)(patcher, class_nameget(c));
    if (!object_valid(source))
        source = dictionary_prototypefromclass(c);
    if (!source)
        return 0;
    bool legacy = !jpatcher_dictionary_modernui(nullptr);
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(source, &n, &keys) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++) {
        symbol *key = keys[i];
        if (dictionary_hasentry(d, key))
            continue;
        long ac = 0;
        atom *av = nullptr, *legacyv = nullptr;
        if (dictionary_getatoms_ext(source, key, 0, &ac, &av) != VEK_ERR_NONE)
            continue;
        long lc = 0;
        if (legacy && class_attr_get(c, key) &&
            class_attr_attr_getvalueof(c, key, VEK_SYM("legacydefault"), &lc, &legacyv) == VEK_ERR_NONE && lc > 0)
            ac = lc, av = legacyv;
        bool objects = false;
        for (long k = 0; k < ac; k++)
            objects |= av[k].a_type == ATOM_OBJ;
        if (objects && ac == 1) {
            object *copy = object_valid(av->a_w.w_obj) ? (object *)object_clone(av->a_w.w_obj) : nullptr;
            if (!copy)
                cpost("dictionary_copyunique_defaults_cb: non-clonable entity for key %s; class is %s", key->name,
                      object_valid(av->a_w.w_obj) ? object_classname(av->a_w.w_obj)->name : "<NULL>");
            atom a;
            atom_setobj(&a, copy);
            dictionary_appendatom(d, key, &a);
        } else {
            dictionary_appendatoms_flags(d, key, ac, av, objects ? DICTIONARY_FLAG_CLONE : 0);
        }
        sysmem_freeptr(legacyv);
    }
    dictionary_freekeys(source, n, keys);
    return 0;
}

void class_attr_prototype_cb(void *attr, vekclass *c)
{
    _attr *a = (_attr *)attr;
    if (!a || !c)
        return;
    _attr *value = setting_of(a, VEK_SYM("default"));
    bool named = false;
    if (!value || value->ownc < 1) {
        value = setting_of(a, VEK_SYM("defaultname"));
        named = true;
    }
    if (!value || value->ownc < 1)
        return;
    _dictionary *proto = dictionary_prototypefromclass(c);
    if (!proto)
        return;
    if (value->ownc == 1 && a->size <= 1)
        dictionary_appendatom_flags(proto, a->name, value->ownv, DICTIONARY_FLAG_CLONE);
    else
        dictionary_appendatoms(proto, a->name, value->ownc, value->ownv);
    if (named)
        interface_defaults_register(c, a);
}

long class_buildprototype(vekclass *c)
{
    long n = 0;
    symbol **names = nullptr;
    if (!c || class_attr_getnames(c, &n, &names) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < n; i++)
        class_attr_prototype_cb(class_attr_get(c, names[i]), c);
    sysmem_freeptr(names);
    return 0;
}

_dictionary *class_cloneprototype(vekclass *c)
{
    void *proto = c ? class_extra_lookup(c, VEK_SYM("prototype")) : nullptr;
    _dictionary *d = object_valid(proto) ? (_dictionary *)object_clone(proto) : nullptr;
    if (!d)
        d = dictionary_new();
    if (d)
        patcher_dictionary_readonly(d);
    return d;
}

VEK_END_C
