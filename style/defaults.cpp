/* The object defaults registry (nobox class "defaults").
 *
 * Each registry attribute keeps the user default in its own setting
 * "value"; its getter and setter go through that setting, so the skin
 * files, the inspector and "defaultdefaults" all read and write defaults
 * as ordinary attributes. A change is told to the attached patchers before
 * the value moves (they compare objects with the old value); inside a
 * transaction only the first old value and the last new value of each
 * attribute are kept, and the patchers hear once, at the end. */
#include "style/defaults.h"
#include "style/style_extensions.h"
#include "style/style_registrations.h"
#include "style/style.h"
#include "style/style_internal.h"

#include "kernel/core.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/locatefile.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// Stores default values for the attributes of other classes as attributes of a registry object,
// and carries changes to the objects that still use them. defaults_register builds such an
// attribute from a class's prototype and files it under class and attribute name; look-ups try the
// object's registry, then its patcher's, then the global one. Setting a default runs attr_set,
// which notifies the attached patchers; defaults_patcher_notify then walks their boxes. Inside a
// transaction attr_set collects the changes in a table instead, and the patchers read that table
// when the end is announced, before it is deleted.
const vek_class_extensions defaults_extensions = {"defaults"};

using namespace vekstyle;

namespace {

using atoms = std::vector<atom>;

/* A change kept during a transaction, with its own copies of the values. */
struct pending {
    // attrname and classname say which objects are concerned; regname is the name of the
    // registry's own attribute.
    symbol *attrname, *classname, *regname;
    atoms oldv, newv;
};

using attr_table = std::map<symbol *, std::map<symbol *, _attr *>>;
using change_table = std::map<symbol *, std::map<symbol *, pending>>;

struct t_defaults {
    object ob;
    attr_table *classes;        /* class name -> attribute name -> registry attribute (borrowed) */
    // A flag and not a count: after two begins, the first end closes the transaction.
    long in_transaction;
    change_table *transaction;  /* class name -> attribute name -> change, while one is open */
};

vekclass *s_class;
// Null until defaults_getinstance first makes it, and null again once that registry is freed.
t_defaults *s_global;

// Guards the casts to t_defaults: an object of another class must not get past it.
bool is_registry(void *o) { return object_valid(o) && object_class(o) == s_class; }

// A null pointer or a count below one gives an empty list, which the code here treats as "no
// value".
atoms atoms_of(long ac, const atom *av) { return av && ac > 0 ? atoms(av, av + ac) : atoms(); }

/* The atoms of a setting of a registry attribute; empty when it has none. */
atoms setting_atoms(_attr *a, const char *name)
{
    _attr *s = setting_of(a, gensym(name));
    return s ? atoms_of(s->ownc, s->ownv) : atoms();
}

// The type matters only when the setting is added for the first time; an existing one is changed
// by value and keeps its type.
void set_setting(void *registry, _attr *a, const char *name, symbol *type, const atoms &v)
{
    if (setting_of(a, gensym(name)))
        object_attr_attr_setvalueof(registry, a->name, gensym(name), (long)v.size(), v.data());
    else
        object_attr_addattr_atoms(registry, a->name->name, name, type, 0, (long)v.size(), v.data());
}

void set_setting_sym(void *registry, _attr *a, const char *name, symbol *value)
{
    atom s;
    atom_setsym(&s, value);
    set_setting(registry, a, name, VEK_SYM("symbol"), atoms(1, s));
}

/* A fresh sysmem copy of atoms for a caller that frees it. */
t_vek_err hand_out(const atoms &v, long *ac, atom **av)
{
    *av = (atom *)sysmem_newptr((long)(v.size() * sizeof(atom)));
    // On failure *ac is left alone, so a caller sees no count without a block.
    if (!*av)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*av, v.data(), v.size() * sizeof(atom));
    *ac = (long)v.size();
    return VEK_ERR_NONE;
}

bool same(const atoms &a, const atoms &b)
{
    // Two empty lists count as the same, so a caller for whom "no value" is no match has to test
    // for that itself.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!atom_equal(&a[i], &b[i]))
            return false;
    return true;
}

atoms current_value(void *o, symbol *attrname)
{
    long ac = 0;
    atom *av = nullptr;
    atoms out;
    // Starting from a zero count and a null pointer makes the getter supply the block, which is
    // copied and then freed here. A failed get gives an empty list.
    if (object_attr_getvalueof(o, attrname, &ac, &av) == VEK_ERR_NONE)
        out = atoms_of(ac, av);
    sysmem_freeptr(av);
    return out;
}

// Uses find and not the index operator, so asking for an unknown pair adds no empty entry to the
// tables. The attribute it returns is borrowed.
_attr *lookup(void *registry, symbol *classname, symbol *attrname)
{
    if (!is_registry(registry) || !classname || !attrname)
        return nullptr;
    attr_table &t = *((t_defaults *)registry)->classes;
    auto c = t.find(classname);
    if (c == t.end())
        return nullptr;
    auto a = c->second.find(attrname);
    return a == c->second.end() ? nullptr : a->second;
}

/* An object's own registry, else its patcher's, else none. */
void *own_registry(void *o)
{
    void *r = nullptr;
    // Something else may be stored under this name, so the result counts only when it is a
    // registry.
    if (object_obex_lookup(o, VEK_SYM("defaults"), &r) == VEK_ERR_NONE && is_registry(r))
        return r;
    return nullptr;
}

// Ends at the global registry, which is made if need be, so the result is null only when that
// cannot be made.
void *registry_for(void *o)
{
    if (void *r = own_registry(o))
        return r;
    void *p = nullptr;
    if (object_obex_lookup(o, VEK_SYM("#P"), &p) == VEK_ERR_NONE && object_valid(p))
        if (void *r = own_registry(p))
            return r;
    return defaults_getinstance();
}

/* ---- the registry attribute's accessors ---- */

t_vek_err attr_get(void *, _attr *a, long *ac, atom **av)
{
    atoms v = setting_atoms(a, "value");
    // An attribute that has no "value" setting yet is an error, and the caller's count and pointer
    // are not touched.
    if (v.empty())
        return VEK_ERR_GENERIC;
    if (make_room((long)v.size(), ac, av) != VEK_ERR_NONE)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*av, v.data(), v.size() * sizeof(atom));
    *ac = (long)v.size();
    return VEK_ERR_NONE;
}

void keep_in_transaction(t_defaults *x, const pending &change)
{
    if (!x->transaction)
        x->transaction = new change_table;
    auto &inner = (*x->transaction)[change.classname];
    auto found = inner.find(change.attrname);
    // A change from 1 to 2 followed by one from 2 to 3 is kept as 1 to 3. The objects still hold
    // 1, because nobody has told them about the 2, so 1 is the value they must be compared with.
    if (found != inner.end())
        found->second.newv = change.newv;   /* the first old value stays */
    else
        inner.emplace(change.attrname, change);
}

// The record points into the vectors of p, so it is good only while p lives unchanged; a receiver
// that wants to keep the atoms has to copy them.
t_defaults_change record_of(void *registry, pending &p)
{
    return {registry,   (long)p.oldv.size(), p.oldv.data(), p.attrname, p.classname, (long)p.newv.size(),
            p.newv.data(), p.regname};
}

t_vek_err attr_set(t_defaults *x, _attr *a, long ac, atom *av)
{
    // Copied before anything moves, because the setting is overwritten at the end of this
    // function.
    atoms old = setting_atoms(a, "value");
    // Having no present value or no new atoms is not an error: nothing is told and nothing
    // changes.
    if (old.empty() || ac < 1 || !av)
        return VEK_ERR_NONE;
    atoms next = atoms_of(ac, av);
    pending change = {setting_sym(a, VEK_SYM("attrname")), setting_sym(a, VEK_SYM("classname")), a->name, old, next};
    if (x->in_transaction) {
        keep_in_transaction(x, change);
    } else {
        t_defaults_change r = record_of(x, change);
        object_notify(x, VEK_SYM("defaultvaluechanged"), &r);
    }
    // The value moves at once even during a transaction; only the notice waits. A later change
    // therefore reads this value as its old one, and keep_in_transaction discards it in favour of
    // the first.
    set_setting(x, a, "value", VEK_SYM("atom"), next);
    return VEK_ERR_NONE;
}

/* ---- registration ---- */

symbol *label_of(_attr *t)
{
    symbol *label = setting_sym(t, VEK_SYM("label"));
    // Gives an empty symbol and not null when there is no label, so callers can read its name
    // without a test.
    return label && label->name[0] ? gensym_tr(label->name) : VEK_SYM("");
}

/* "Patcher" for the patcher class, else the class's icon when it is found
 * (and the program is not a runtime), else the class name. */
symbol *category_of(symbol *classname)
{
    if (classname == VEK_SYM("jpatcher"))
        return VEK_SYM("Patcher");
    char name[VEK_PATH_MAX];
    snprintf_zero(name, sizeof name, "%s.svg", classname->name);
    short path = 0;
    t_fourcc type = 0;
    // When the icon is found, the category is the file name itself, such as "slider.svg" for a
    // class named "slider".
    if (!(vek_target_flags_get() & 2) && locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        return gensym(name);
    return classname;
}

atoms prototype_value(vekclass *c, symbol *attrname)
{
    // The result is never empty: without a prototype, or without this attribute in it, a single 0
    // stands in. An attribute with an empty value would ignore each later attempt to set it, since
    // attr_set needs an old value.
    _dictionary *proto = dictionary_prototypefromclass(c);
    long ac = 0;
    atom *av = nullptr;
    if (proto && dictionary_getatoms(proto, attrname, &ac, &av) == VEK_ERR_NONE && ac > 0)
        return atoms_of(ac, av);
    atom zero;
    atom_setlong(&zero, 0);
    return atoms(1, zero);
}

void set_category(void *registry, _attr *a, symbol *classname)
{
    symbol *category = category_of(classname);
    set_setting_sym(registry, a, "category", category);
    if (category == VEK_SYM("Patcher")) {
        atom one;
        atom_setlong(&one, 1);
        set_setting(registry, a, "category_first", VEK_SYM("atom"), atoms(1, one));
    }
}

// Runs when a class and attribute pair is registered again. A label that is already there stays,
// an empty one becomes "label (class)", and the style and category are taken afresh.
void refresh(void *registry, _attr *a, vekclass *c, _attr *t)
{
    symbol *label = setting_sym(a, VEK_SYM("label"));
    if (!label || !label->name[0]) {
        char text[256];
        snprintf_zero(text, sizeof text, "%s (%s)", label_of(t)->name, class_nameget(c)->name);
        set_setting_sym(registry, a, "label", gensym(text));
    }
    if (symbol *style = setting_sym(t, VEK_SYM("style")))
        set_setting_sym(registry, a, "style", style);
    set_category(registry, a, class_nameget(c));
    atoms proto = prototype_value(c, t->name);
    // Only the number of atoms is compared, so a user's default survives a second registration. A
    // stored value of four atoms stays beside a prototype of four, but one of three is replaced.
    if (proto.size() != setting_atoms(a, "value").size())
        set_setting(registry, a, "value", VEK_SYM("atom"), proto);
}

// Joins the two names, so "fontsize" of class "comment" becomes "comment_fontsize"; this keeps
// equal attribute names of different classes apart within one registry.
symbol *registry_name(symbol *classname, symbol *attrname)
{
    char name[256];
    snprintf_zero(name, sizeof name, "%s_%s", classname->name, attrname->name);
    return gensym(name);
}

_attr *make_attr(void *registry, vekclass *c, _attr *t)
{
    symbol *classname = class_nameget(c);
    _attr *a = attribute_new(registry_name(classname, t->name)->name, VEK_SYM("atom"), 0, (method)attr_get,
                             (method)attr_set);
    if (!a)
        return nullptr;
    // Has to come before the settings below, which reach the attribute through the registry by its
    // name.
    object_addattr(registry, a);
    atoms value = prototype_value(c, t->name);
    set_setting(registry, a, "value", VEK_SYM("atom"), value);
    set_setting_sym(registry, a, "label", label_of(t));
    if (symbol *style = setting_sym(t, VEK_SYM("style")))
        set_setting_sym(registry, a, "style", style);
    set_setting_sym(registry, a, "classname", classname);
    // defaults_class_addattr files the attribute under this name, and attr_set puts it into the
    // change record. It is the name in the target class, not the joined name used in the registry.
    set_setting_sym(registry, a, "attrname", t->name);
    if (_attr *e = setting_of(t, VEK_SYM("enumvals")))
        set_setting(registry, a, "enumvals", VEK_SYM("atom"), atoms_of(e->ownc, e->ownv));
    set_category(registry, a, classname);
    /* the factory default, which "defaultdefaults" goes back to */
    if (_dictionary *proto = dictionary_prototypefromclass(s_class))
        dictionary_appendatoms(proto, a->name, (long)value.size(), value.data());
    return a;
}

/* ---- messages of the class ---- */

void *registry_new(void)
{
    t_defaults *x = (t_defaults *)object_alloc(s_class);
    if (x)
        x->classes = new attr_table;
    return x;
}

// Deletes the tables but not the attributes in them, which they only borrow. Clearing s_global
// makes the next defaults_getinstance build a new registry instead of returning a freed one.
void registry_free(t_defaults *x)
{
    delete x->classes;
    delete x->transaction;
    if (x == s_global)
        s_global = nullptr;
}

// The global registry is attached to itself, so its own notices come back here and are ignored.
void *m_notify(t_defaults *, symbol *, symbol *, void *, void *) { return nullptr; }
long m_command_enable(t_defaults *, symbol *) { return 1; }

void m_inspector_title(t_defaults *, symbol **out)
{
    if (out)
        *out = gensym_tr("Object Defaults");
}

void m_inspector_color(t_defaults *, _jrgba *out)
{
    if (out)
        *out = {0.9, 0.9, 0.9, 1.0};
}

void m_inspector_rect(t_defaults *, double *width, double *height)
{
    if (width)
        *width = 500;
    if (height)
        *height = 400;
}

void m_inspector_clueclass(t_defaults *, symbol **out)
{
    if (out)
        *out = VEK_SYM("defaults");
}

void m_inspector_tabheight(t_defaults *, double *out)
{
    if (out)
        *out = 30;
}

void m_inspector_tabextras(t_defaults *, symbol **out)
{
    if (out)
        *out = VEK_SYM("@scrollmode 1 @tabcolor 0.9 0.9 0.9 1.");
}

void m_inspector_toolbarid(t_defaults *, symbol **out)
{
    if (out)
        *out = VEK_SYM("defaultswindow");
}

void m_inspector_customize(t_defaults *, void *inspector)
{
    if (object_valid(inspector))
        object_attr_setlong(inspector, VEK_SYM("name_width"), 240);
}

void m_inspector_getcommontabname(t_defaults *, symbol **out)
{
    if (out)
        *out = gensym_tr("Patcher");
}

// Handed out as a bare method pointer by inspector_getcommontabfiltermethod, so its parameters
// must keep matching the way it is called. It picks the attributes whose category is "Patcher".
long patcher_category(void *, _attr *a) { return a && setting_sym(a, VEK_SYM("category")) == VEK_SYM("Patcher"); }

void m_inspector_getcommontabfiltermethod(t_defaults *, method *out)
{
    if (out)
        *out = (method)patcher_category;
}

void m_defaultdefaults(t_defaults *x)
{
    _dictionary *proto = dictionary_prototypefromclass(s_class);
    for (auto &c : *x->classes)
        for (auto &a : c.second) {
            long ac = 0;
            atom *av = nullptr;
            // Goes through attr_set like a change by the user: attached patchers hear of it, or it
            // joins an open transaction. An attribute without a factory value keeps what it has.
            if (proto && dictionary_getatoms(proto, a.second->name, &ac, &av) == VEK_ERR_NONE && ac > 0)
                object_attr_setvalueof(x, a.second->name, ac, av);
        }
}

void m_initnameddefault(t_defaults *x, symbol *classname, symbol *attrname)
{
    // An entry that is already there is left alone, so a repeated call does not reset a value this
    // registry has changed. On the global registry nothing happens in either case, because both
    // look-ups search the same table.
    if (!classname || !attrname || lookup(x, classname, attrname))
        return;
    _attr *global = lookup(defaults_getinstance(), classname, attrname);
    _attr *clone = global ? attr_object_clone(global) : nullptr;
    if (clone)
        defaults_class_addattr(x, classname, clone);
}

_dictionary *m_createoverriddenprototype(t_defaults *x, symbol *classname)
{
    // A name may exist in both name spaces; the box class is preferred.
    vekclass *c = classname ? class_findbyname(VEK_SYM("box"), classname) : nullptr;
    if (!c && classname)
        c = class_findbyname(VEK_SYM("nobox"), classname);
    void *proto = c ? class_extra_lookup(c, VEK_SYM("prototype")) : nullptr;
    if (!object_valid(proto))
        return nullptr;
    // Works on a copy, since the prototype is shared by the whole class. The copy goes to the
    // caller.
    _dictionary *d = (_dictionary *)object_clone(proto);
    if (!d)
        return nullptr;
    auto found = x->classes->find(classname);
    if (found != x->classes->end())
        for (auto &a : found->second) {
            atoms v = setting_atoms(a.second, "value");
            // Stored under the class's own attribute name, which is the table's key, and not under
            // the registry's joined name.
            if (!v.empty())
                dictionary_appendatoms(d, a.first, (long)v.size(), v.data());
        }
    return d;
}

void initclass()
{
    // defaults_new calls this each time, so only the first call may build and register the class.
    if (s_class)
        return;
    s_class = class_new("defaults", (method)registry_new, (method)registry_free, sizeof(t_defaults), nullptr, 0);
    class_addmethod(s_class, (method)m_notify, "notify", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_command_enable, "command_enable", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_title, "inspector_title", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_color, "inspector_color", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_rect, "inspector_rect", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_clueclass, "inspector_clueclass", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_tabheight, "inspector_tabheight", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_tabextras, "inspector_tabextras", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_toolbarid, "inspector_toolbarid", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_customize, "inspector_customize", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_getcommontabname, "inspector_getcommontabname", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_inspector_getcommontabfiltermethod, "inspector_getcommontabfiltermethod",
                    ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_defaultdefaults, "defaultdefaults", 0);
    class_addmethod(s_class, (method)m_initnameddefault, "initnameddefault", ATOM_CANT, 0);
    class_addmethod(s_class, (method)m_createoverriddenprototype, "createoverriddenprototype", ATOM_CANT, 0);
    // The class is registered before the extensions run and before defaults_new makes an object by
    // name.
    class_register(VEK_SYM("nobox"), s_class);
    class_extensions_run(&defaults_extensions, s_class);   /* the skin commands join here */
}

/* Applies one kept change to o, the way an immediate change reaches it. */
void apply(void *registry, pending &p, void *o)
{
    // The record borrows from the kept change, which the transaction table holds for the length of
    // this call.
    t_defaults_change r = record_of(registry, p);
    defaults_setdefaultvalue(o, &r);
}

/* The patcher itself when it is the class's object, and each box (or the
 * object a box wraps) of that class. */
template <typename F> void each_target(void *patcher, F fn)
{
    // fn is called for the patcher and each box without any filter, so it has to test the class
    // itself.
    fn(patcher);
    // The next box is asked for only after fn has run, so fn must not free the box it is given.
    for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher); b; b = jbox_get_nextobject((_jbox *)b)) {
        void *o = jbox_getobject((_jbox *)b);
        fn(o);
        // A box that is its own object has o equal to b; this test keeps fn from running on it
        // twice.
        if (o != b)
            fn(b);
    }
}

} // namespace

VEK_BEGIN_C

void *defaults_new(void)
{
    initclass();
    return object_new(VEK_SYM("nobox"), VEK_SYM("defaults"));
}

void *defaults_getinstance(void)
{
    // Later calls return the same registry. If making it fails, s_global stays null and the next
    // call tries again.
    if (s_global)
        return s_global;
    s_global = (t_defaults *)defaults_new();
    if (!s_global)
        return nullptr;
    // The unique name cannot clash with another registered object; the attach after it works by
    // pointer and needs no name.
    object_register(VEK_SYM("nobox"), symbol_unique(), s_global);
    object_attach_byptr(s_global, s_global);
    // Binds the registry to the symbol "defs", through which it can be reached by name.
    VEK_SYM("defs")->thing = (object *)s_global;
    return s_global;
}

void defaults_startup(void)
{
    /* the attribute table is only read from here on; the kernel's tables
     * of this layer take no lock in any case */
    defaults_getinstance();
}

void defaults_class_addattr(void *registry, symbol *classname, void *attr)
{
    _attr *a = (_attr *)attr;
    if (!is_registry(registry) || !classname || !a)
        return;
    object_addattr(registry, a);
    symbol *attrname = setting_sym(a, VEK_SYM("attrname"));
    // An attribute without an "attrname" setting joins the registry object but not the table, so
    // lookup will not find it. A second attribute for the same pair takes the place of the first
    // in the table.
    if (attrname)
        (*((t_defaults *)registry)->classes)[classname][attrname] = a;
}

void defaults_register(vekclass *c, void *attr)
{
    _attr *t = (_attr *)attr;
    void *r = defaults_getinstance();
    if (!c || !t || !r)
        return;
    // Known pairs are refreshed before "nodefaultname" is looked at, so that setting only keeps
    // new entries out.
    if (_attr *a = lookup(r, class_nameget(c), t->name)) {
        refresh(r, a, c, t);
        return;
    }
    if (setting_long_of(t, VEK_SYM("nodefaultname")))
        return;
    if (_attr *a = make_attr(r, c, t))
        defaults_class_addattr(r, class_nameget(c), a);
}

void *defaults_class_attr_get(void *registry, symbol *classname, symbol *attrname)
{
    return lookup(registry, classname, attrname);
}

t_vek_err defaults_attr_getvalueof(void *o, symbol *attrname, long *ac, atom **av, char *mustfree)
{
    // Cleared before the checks, so a caller can test it after a failure as well.
    if (mustfree)
        *mustfree = 0;
    if (!object_valid(o) || !attrname || !ac || !av)
        return VEK_ERR_GENERIC;
    symbol *classname = object_classname(o);
    _attr *a = lookup(registry_for(o), classname, attrname);
    // An object's or patcher's registry may hold only a few overrides; a pair it lacks is answered
    // by the global one.
    if (!a)
        a = lookup(defaults_getinstance(), classname, attrname);
    atoms v = a ? setting_atoms(a, "value") : atoms();
    if (v.empty())
        return VEK_ERR_GENERIC;
    t_vek_err err = hand_out(v, ac, av);
    // The atoms are a fresh copy in any case, so a caller that passes no mustfree still has to
    // free them.
    if (err == VEK_ERR_NONE && mustfree)
        *mustfree = 1;
    return err;
}

long defaults_comparevalue(void *o, symbol *attrname)
{
    long ac = 0;
    atom *av = nullptr;
    char mustfree = 0;
    // An object without a default counts as different from it.
    if (defaults_attr_getvalueof(o, attrname, &ac, &av, &mustfree) != VEK_ERR_NONE)
        return 0;
    atoms dflt = atoms_of(ac, av);
    if (mustfree)
        sysmem_freeptr(av);
    atoms now = current_value(o, attrname);
    // The empty test makes an attribute that cannot be read answer 0.
    return !now.empty() && same(now, dflt);
}

t_vek_err defaults_setdefaultvalue(void *o, t_defaults_change *change)
{
    // Objects that lack the attribute are passed over without an error, so a caller can offer the
    // change to all of them.
    if (!object_valid(o) || !change || !change->attrname || !object_attr_get(o, change->attrname))
        return VEK_ERR_NONE;
    // With dynamic colour support the colour is applied again and the old and new atoms of the
    // change are not used.
    if (object_attr_dynamiccolor_supported(o, change->attrname)) {
        object_attr_dynamiccolor_apply(o, change->attrname);
        return VEK_ERR_NONE;
    }
    // Only an object still at the old default follows. When a default goes from 12 to 14, an
    // object at 12 becomes 14, while one set to 10 stays at 10.
    if (same(current_value(o, change->attrname), atoms_of(change->oldc, change->oldv)))
        object_attr_setvalueof(o, change->attrname, change->newc, change->newv);
    return VEK_ERR_NONE;
}

void defaults_update_transaction_begin(void *registry)
{
    if (!is_registry(registry))
        return;
    t_defaults *x = (t_defaults *)registry;
    x->in_transaction = 1;
    // A table that is already there is kept, so a second begin loses none of the collected
    // changes.
    if (!x->transaction)
        x->transaction = new change_table;
}

void defaults_update_transaction_end(void *registry)
{
    if (!is_registry(registry))
        return;
    t_defaults *x = (t_defaults *)registry;
    // The notice has to go out while the table exists, because the patchers answer it by reading
    // the changes from there. Deleting the table first would leave them nothing to apply.
    object_notify(x, VEK_SYM("defaultupdatetransaction"), nullptr);
    delete x->transaction;
    x->transaction = nullptr;
    x->in_transaction = 0;
}

t_vek_err defaults_update_transaction_object_apply(void *registry, void *o)
{
    if (!is_registry(registry) || !object_valid(o) || !((t_defaults *)registry)->transaction)
        return VEK_ERR_NONE;
    change_table &t = *((t_defaults *)registry)->transaction;
    // Changes are grouped by class, so an object of an untouched class costs a single look-up.
    auto found = t.find(object_classname(o));
    if (found != t.end())
        for (auto &p : found->second)
            apply(registry, p.second, o);
    return VEK_ERR_NONE;
}

void defaults_patcher_notify(void *patcher, symbol *msg, void *sender, void *data)
{
    void *own = own_registry(patcher);
    // True when the patcher has a registry of its own and the notice comes from a different one,
    // such as the global registry.
    bool foreign = own && own != sender;
    if (msg == VEK_SYM("defaultvaluechanged") && data) {
        t_defaults_change *r = (t_defaults_change *)data;
        // The patcher's own default for this pair hides the sender's, so its boxes stay as they
        // are. Without such an entry they still follow the sender.
        if (foreign && lookup(own, r->classname, r->attrname))
            return;
        each_target(patcher, [r](void *o) {
            // Different classes can share an attribute name, so the class has to match before the
            // change is offered.
            if (object_classname(o) == r->classname)
                defaults_setdefaultvalue(o, r);
        });
    } else if (msg == VEK_SYM("defaultupdatetransaction") && !foreign) {
        // The sender is passed on as the registry whose table is read, so it must be the one that
        // announced the end.
        each_target(patcher, [sender](void *o) { defaults_update_transaction_object_apply(sender, o); });
    }
}

VEK_END_C
