/* Class registration of parameters and the switch of parameter mode (see
 * paramclass.h).
 *
 * A parameter starts from, in this order of precedence: the object's saved
 * parameter settings, the initial information the object gave at creation,
 * and the class's parameter prototype; a key the earlier source holds keeps
 * its value. Its type, bounds and exponent are set first so that the value
 * and the other settings are read in the final type's terms. */
#include "parameters/core/paramclass.h"
#include "parameters/core/attrparam.h"
#include "parameters/core/paramload.h"
#include "parameters/core/paramminmax.h"
#include "parameters/core/paramobject_private.h"
#include "parameters/core/paramowner.h"
#include "parameters/global/paramglobal.h"
#include "kernel/files/loader.h"
#include "patcher/jbox.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

using namespace vekparam;

namespace {

/* ---- the classes' parameter methods ---- */

struct methodrecord {
    method real = nullptr, pre = nullptr, post = nullptr;
};
using methodtable = std::unordered_map<symbol *, methodrecord>;

std::mutex &methods_mutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<vekclass *, methodtable> &methods()
{
    static std::unordered_map<vekclass *, methodtable> t;
    return t;
}

typedef void (*anything_fn)(void *o, symbol *s, long ac, atom *av);

long enabled_of(void *o) { return object_attr_getlong(o, s_ps->parameter_enable) != 0; }

void set_valueof(void *o, long ac, atom *av) { object_attr_setvalueof(o, s_ps->valueof, ac, av); }

/* The wrapper of "int" and "float": pre-method, the class's own, then the
 * post-method or the value as the object's "valueof". */
template <typename T> t_vek_err default_number(void *o, symbol *sel, T value)
{
    typedef T (*pre_fn)(void *, T);
    typedef void (*fn)(void *, T);
    long enabled = enabled_of(o);
    method real, pre, post;
    parameter_get_methods(object_class(o), sel, enabled, &real, &pre, &post);
    if (enabled && pre)
        value = ((pre_fn)pre)(o, value);
    if (real)
        ((fn)real)(o, value);
    if (!enabled)
        return VEK_ERR_NONE;
    if (post) {
        ((fn)post)(o, value);
    } else {
        atom a;
        if constexpr (std::is_floating_point_v<T>)
            atom_setfloat(&a, value);
        else
            atom_setlong(&a, value);
        set_valueof(o, 1, &a);
    }
    return VEK_ERR_NONE;
}

/* ---- starting a parameter ---- */

bool capable(void *o) { return (class_getflags(object_class(o)) & CLASS_FLAG_PARAMETER) != 0; }

/* Keys of from that into lacks; into is made (a clone) when there is none. */
void merge_into(_dictionary *&into, _dictionary *from)
{
    if (!from)
        return;
    if (!into)
        into = dictionary_clone(from);
    else
        dictionary_copyunique(into, from);
}

/* A setting's atoms, taken out of the starting settings: held in place
 * when they are few, as most are. */
using taken = attrvalue;

/* The type and type enable a class asks for when its object is made
 * (object_parameter_init_flags), each -1 when not given: the owner keeps
 * them as one number until its parameter is made. The type is kept as the
 * type setting reads it, Float to File. */
struct initialinfo {
    t_atom_long type = -1, enable = -1;

    t_atom_long number() const { return (type + 1) * 8 + enable + 2; }
    static initialinfo of(t_atom_long n)
    {
        initialinfo i;
        i.enable = (n - 1) % 8 - 1;
        i.type = (n - 1) / 8 - 1;
        return i;
    }
    /* As a dictionary holds it: the type, then the enable. */
    _dictionary *dictionary() const
    {
        _dictionary *d = dictionary_new();
        if (d && type != -1)
            dictionary_appendlong(d, s_ps->parameter_type, type);
        if (d && enable != -1)
            dictionary_appendlong(d, s_ps->parameter_type_enable, enable);
        return d;
    }
};

/* The settings a parameter starts from, as one dictionary would hold them
 * merged from the saved settings, then the class prototype's and then the
 * initial information's that the earlier lack (the initial type and its
 * enable, when given, in place of the others'). Plain values are read where
 * they are, into the rooms here; when the class prototype or the initial
 * information holds an object (a string, a nested list) the three are
 * merged into a dictionary of their own, whose values are copies. Settings
 * are taken out as they are applied. */
class startsettings {
public:
    startsettings() = default;
    startsettings(const startsettings &) = delete;
    startsettings &operator=(const startsettings &) = delete;
    ~startsettings()
    {
        if (owned && !borrowed)
            object_free(owned);
    }

    /* saved becomes this one's, unless lent (read, never changed); proto
     * stays its holder's. */
    void make(_dictionary *saved, bool lent, _dictionary *proto, const initialinfo *initial, bool initialtype)
    {
        owned = saved;
        borrowed = lent && saved;
        add_owned();
        symbol *typekeys[] = {s_ps->parameter_type_enable, s_ps->parameter_type};
        if (initialtype)   /* the initial type and enable go before the others' */
            for (symbol *key : typekeys)
                forget(key);
        bool plain = read_plain(proto, initialtype ? SKIP_TYPE : ABSENT) &&
                     read_initial(initial, initialtype ? WITH_TYPE : ABSENT);
        if (plain)
            return;
        /* a value that needs a copy of its own: the merge, as a dictionary */
        count = 0;
        used = 0;
        ownused = 0;
        more.clear();
        _dictionary *start = borrowed ? dictionary_clone(owned) : owned;
        owned = nullptr;
        borrowed = false;
        merge_into(start, proto);
        if (_dictionary *info = initial ? initial->dictionary() : nullptr) {
            merge_into(start, info);
            if (initialtype) {
                symbol *keys[] = {typekeys[0], typekeys[1], nullptr};
                for (symbol **k = keys; *k; k++)
                    dictionary_deleteentry(start, *k);
                dictionary_copyentries(info, start, keys);
            }
            object_free(info);
        }
        owned = start;
        add_owned();
    }

    bool has(symbol *key) const { return find(key) != nullptr; }

    /* Whether the key was there; its atoms into t, and the key taken out. */
    bool take(symbol *key, taken &t)
    {
        entry *e = find(key);
        if (!e)
            return false;
        long n = 0;
        atom *src = nullptr;
        if (!atoms_of(*e, &n, &src))
            return false;
        if (n > 0 && src) {
            t.av = n <= 4 ? t.room : (atom *)sysmem_newptr(n * (long)sizeof(atom));
            if (t.av) {
                std::memcpy(t.av, src, (size_t)n * sizeof(atom));
                t.ac = n;
            }
        }
        e->gone = true;
        return true;
    }

    /* The settings not taken, in order, as x's attributes of their names. */
    void apply_rest(t_param_object *x)
    {
        for (long i = 0; i < count; i++) {
            entry &e = at(i);
            long n = 0;
            atom *av = nullptr;
            if (!e.gone && object_attr_get(x, e.key) && atoms_of(e, &n, &av))
                object_attr_setvalueof(x, e.key, n, av);
        }
    }

private:
    struct entry {
        symbol *key;
        _dictionary *from;   /* null: the atoms are at av */
        long ac;
        atom *av;
        _string *text;   /* a string the one atom at av becomes the symbol of, when read */
        bool gone;
    };
    static const long kEntries = 16, kRoom = 32;
    entry local[kEntries];
    std::vector<entry> more;
    long count = 0;
    atom room[kRoom];   /* the later sources' plain values */
    long used = 0;
    atom ownroom[kRoom];   /* the owned dictionary's */
    long ownused = 0;
    _dictionary *owned = nullptr;
    bool borrowed = false;   /* owned is lent: read, never freed */

    /* Whether a value is plain (a number or symbol, or a list of them):
     * its count in *n and where its atoms stand in *av. */
    static bool plain_atoms(atom &value, long *n, atom **av)
    {
        *n = 1;
        *av = &value;
        if (value.a_type == ATOM_OBJ &&
            (!atomisatomarray(&value) || atomarray_getatoms((_atomarray *)value.a_w.w_obj, n, av) != VEK_ERR_NONE))
            return false;
        for (long i = 0; i < *n; i++)
            if ((*av)[i].a_type == ATOM_OBJ)
                return false;
        return true;
    }

    /* Every key of the owned dictionary: a plain value copied into the
     * room kept for them while it fits, and a string read as the symbol of
     * its text, as reading the dictionary would give them; any other read
     * where it stands. */
    void add_owned()
    {
        if (owned)
            dictionary_funall(owned, [](_dictionary_entry *e, void *arg) {
                auto *me = (startsettings *)arg;
                atom value;
                dictionary_entry_getvalue(e, &value);
                long n = 0;
                atom *av = nullptr;
                bool text = atomisstring(&value);
                if ((text || (plain_atoms(value, &n, &av) && n > 0)) && me->ownused + (text ? 1 : n) <= kRoom) {
                    atom *at = me->ownroom + me->ownused;
                    if (text)
                        n = 1;
                    else
                        std::memcpy(at, av, (size_t)n * sizeof(atom));
                    me->ownused += n;
                    me->add(dictionary_entry_getkey(e), nullptr, n, at, text ? (_string *)value.a_w.w_obj : nullptr);
                } else {
                    me->add(dictionary_entry_getkey(e), me->owned, 0, nullptr);
                }
            }, this);
    }

    entry &at(long i) { return i < kEntries ? local[i] : more[(size_t)(i - kEntries)]; }
    const entry &at(long i) const { return i < kEntries ? local[i] : more[(size_t)(i - kEntries)]; }

    entry *find(symbol *key) const
    {
        for (long i = 0; i < count; i++)
            if (at(i).key == key && !at(i).gone)
                return const_cast<entry *>(&at(i));
        return nullptr;
    }

    void forget(symbol *key)
    {
        if (entry *e = find(key))
            e->gone = true;
    }

    void add(symbol *key, _dictionary *from, long ac, atom *av, _string *text = nullptr)
    {
        entry e = {key, from, ac, av, text, false};
        if (count < kEntries)
            local[count] = e;
        else
            more.push_back(e);
        count++;
    }

    bool atoms_of(const entry &e, long *n, atom **av)
    {
        if (e.from)
            return dictionary_getatoms(e.from, e.key, n, av) == VEK_ERR_NONE;
        if (e.text) {
            const char *t = string_getptr(e.text);
            atom_setsym(e.av, gensym(t ? t : ""));
        }
        *n = e.ac;
        *av = e.av;
        return true;
    }

    /* Which keys of a later source join: those the earlier lack; less the
     * type and its enable; or those lacked and the type and enable. */
    enum joining { ABSENT, SKIP_TYPE, WITH_TYPE };

    static bool is_type_key(symbol *key) { return key == s_ps->parameter_type_enable || key == s_ps->parameter_type; }

    /* Whether a key of a later source joins. */
    bool joins(symbol *key, joining which) const
    {
        bool type = is_type_key(key);
        return !(type && which == SKIP_TYPE) && ((type && which == WITH_TYPE) || !has(key));
    }

    /* As read_plain of the initial information's dictionary. */
    bool read_initial(const initialinfo *initial, joining which)
    {
        if (!initial)
            return true;
        const std::pair<symbol *, t_atom_long> values[] = {{s_ps->parameter_type, initial->type},
                                                           {s_ps->parameter_type_enable, initial->enable}};
        for (const auto &[key, value] : values) {
            if (value == -1 || !joins(key, which))
                continue;
            if (used + 1 > kRoom)
                return false;
            atom_setlong(room + used, value);
            add(key, nullptr, 1, room + used);
            used++;
        }
        return true;
    }

    /* Adds the keys of d that join, their values copied into the room;
     * false when a value is an object or the room is full. */
    bool read_plain(_dictionary *d, joining which)
    {
        if (!d)
            return true;
        struct job {
            startsettings *me;
            joining which;
            bool plain;
        } j = {this, which, true};
        dictionary_funall(d, [](_dictionary_entry *e, void *arg) {
            auto *j = (job *)arg;
            symbol *key = dictionary_entry_getkey(e);
            if (!j->plain || !j->me->joins(key, j->which))
                return;
            atom value;
            dictionary_entry_getvalue(e, &value);
            long n = 0;
            atom *av = nullptr;
            if (!plain_atoms(value, &n, &av) || j->me->used + n > kRoom) {
                j->plain = false;
                return;
            }
            if (n > 0)
                std::memcpy(j->me->room + j->me->used, av, (size_t)n * sizeof(atom));
            j->me->add(key, nullptr, n, j->me->room + j->me->used);
            j->me->used += n;
        }, &j);
        return j.plain;
    }
};

/* The first settings, which the others are read against. */
bool apply_first_settings(t_param_object *x, startsettings &start)
{
    bool typed = false;
    for (symbol *key : {s_ps->parameter_type_enable, s_ps->parameter_type, s_ps->parameter_mmin, s_ps->parameter_mmax,
                        s_ps->parameter_exponent}) {
        taken t;
        if (start.take(key, t)) {
            set_attr(x, key, t.ac, t.av);
            typed |= key == s_ps->parameter_type;
        }
    }
    return typed;
}

/* The owner's own range becomes the parameter's. */
void apply_owner_range(t_param_object *x, object *o, bool typed)
{
    if (!object_attr_get(o, s_ps->parameter_minmax))
        return;
    if (!typed) {
        eventcontext *ec = eventcontext_begin(EVENTCONTEXT_MAPPING, 0x1000, 0, o);
        object_attr_setlong(o, s_ps->parameter_hasminmax, 1);
        eventcontext_end(ec);
    }
    if (!object_attr_getlong(o, s_ps->parameter_hasminmax))
        return;
    {
        attrvalue mm;
        if (mm.read(o, s_ps->parameter_minmax) == VEK_ERR_NONE && mm.ac == 2) {
            set_float(x, s_ps->parameter_mmin, atom_getfloat(mm.av));
            set_float(x, s_ps->parameter_mmax, atom_getfloat(mm.av + 1));
        }
    }
    if (x->parameter_type != PARAM_TYPE_ENUM)
        return;
    long ic = 0;
    atom *items = nullptr;
    if (object_parameter_range_from_minmax(o, PARAM_TYPE_ENUM, &ic, &items) == VEK_ERR_NONE && ic > 0)
        set_attr(x, s_ps->parameter_enum, ic, items);
    sysmem_freeptr(items);
}

/* The value is read last, against the range and items the settings gave. */
void apply_remaining(t_param_object *x, startsettings &start)
{
    taken value;
    bool valued = start.take(s_ps->parameter_vekval, value) && value.ac > 0;
    {
        taken name;
        if (start.take(s_ps->parameter_longname, name))
            x->parameter_longname = text_symbol(name.ac, name.av, 255);
    }
    for (symbol *key : {s_ps->parameter_linknames, s_ps->parameter_initial_enable}) {
        taken t;
        if (start.take(key, t))
            set_attr(x, key, t.ac, t.av);
    }
    start.apply_rest(x);
    x->tarnval = x->parameter_automation_value = valued ? param_object_real2linear(x, atom_getfloat(value.av)) : 0;
}

/* The owner's "valueof" attribute, made once. It takes the parameter's
 * type enable unless a setting gives its own next (the twin is set up once). */
object *make_valueof(t_param_object *x, object *o, bool type_enable = true)
{
    if (void *a = object_attr_get(o, s_ps->valueof))
        return (object *)a;
    t_attr_param *v = attr_param_new(o, s_ps->valueof, _sym->s_float64, 0, (method)object_valueof_get,
                                     (method)object_valueof_set);
    if (!v || object_addattr(o, v) != VEK_ERR_NONE) {
        if (v)
            object_free(v);
        return nullptr;
    }
    /* the settings every "valueof" carries, made once and declared together: the boxes share them until one
     * changes its own */
    struct valueofsettings {
        atom values[6];
        t_attr_setting_decl decls[6];
    };
    static valueofsettings settings;
    static const bool made = [] {
        valueofsettings &s = settings;
        atom_setlong(&s.values[0], 1);
        atom_setsym(&s.values[1], gensym_tr("Parameter Value"));
        atom_setlong(&s.values[2], 0);
        atom_setsym(&s.values[3], gensym_tr("Parameter"));
        atom_setlong(&s.values[4], 0);
        atom_setlong(&s.values[5], 1);
        const struct {
            const char *name;
            symbol *type;
        } kinds[6] = {{"invisible", VEK_SYM("long")}, {"label", _sym->s_symbol},   {"save", VEK_SYM("long")},
                      {"category", _sym->s_symbol},   {"default", VEK_SYM("atom")}, {"attr_attr_save", VEK_SYM("long")}};
        for (int i = 0; i < 6; i++)
            s.decls[i] = {gensym(kinds[i].name), kinds[i].type, 0, 1, &s.values[i]};
        return true;
    }();
    (void)made;
    object_attr_addattr_list_shared(o, s_ps->valueof, 6, settings.decls);
    if (type_enable)
        object_attr_setlong(v, s_ps->parameter_type_enable, x->parameter_type_enable);
    object_attr_setlong(v, s_ps->parameter_initial_editable, 1);
    x->valueof_attr = (object *)v;
    x->valueof_cached = 1;
    if (method over = zgetfn(o, VEK_SYM("parameter_attr_override")))
        ((void *(*)(object *, void *))over)(o, v);
    return (object *)v;
}

/* The saved settings of o's "valueof", taken out of the saved attribute
 * settings in its store (or its box's), a speed limit of 0 read as 1; null
 * without. *lent when they are a loader's record's own (see
 * jbox_savedsettings_lent): the record stays as it is, the store gives them
 * up, and they are read in place, never changed or freed. */
_dictionary *take_saved(void *o, bool *lent)
{
    *lent = false;
    symbol *key = VEK_SYM("saved_attribute_attributes");
    void *holder = o, *saved = nullptr;
    if (object_obex_lookup(o, key, &saved) != VEK_ERR_NONE || !saved) {
        holder = nullptr;
        if (object_obex_lookup(o, _sym->s_B, &holder) == VEK_ERR_NONE && object_valid(holder))
            object_obex_lookup(holder, key, &saved);
    }
    if (!object_valid(saved) || object_classname(saved) != _sym->s_dictionary)
        return nullptr;
    auto *all = (_dictionary *)saved;
    object *sub = nullptr;
    if (dictionary_getdictionary(all, s_ps->valueof, &sub) != VEK_ERR_NONE || !sub)
        return nullptr;
    auto *d = (_dictionary *)sub;
    if (jbox_savedsettings_lent(holder, all)) {
        /* the others wait for the box in a copy of their own, as they would without the loan */
        _dictionary *rest = dictionary_getentrycount(all) > 1 ? dictionary_clone(all) : nullptr;
        if (rest) {
            dictionary_deleteentry(rest, s_ps->valueof);
            object_obex_store(holder, key, rest);
        } else {
            object_obex_chuck(holder, key);
        }
        *lent = true;
    } else {
        dictionary_chuckentry(all, s_ps->valueof);
    }
    atom limit;
    if (dictionary_getatom(d, s_ps->parameter_speedlim, &limit) == VEK_ERR_NONE && limit.a_type == ATOM_LONG &&
        limit.a_w.w_long == 0) {
        if (*lent && !(d = dictionary_clone(d)))
            return nullptr;
        *lent = false;
        dictionary_deleteentry(d, s_ps->parameter_speedlim);
        dictionary_appendfloat(d, s_ps->parameter_speedlim, 1.0);
    }
    return d;
}

/* A new parameter for o from its saved settings, initial information and
 * class prototype; null when it cannot be made. */
t_param_object *make_parameter(object *o)
{
    t_param_object *x = param_object_new(o);   /* what object_new of "param_object" calls, without its look-up */
    if (!x) {
        object_error(o, "%s: could not create parameter object", object_classname(o)->name);
        return nullptr;
    }
    void *box = nullptr;
    if (!class_is_ui(object_class(o)) && object_obex_lookup(o, _sym->s_B, &box) == VEK_ERR_NONE &&
        object_valid(box) && box != (void *)o)
        object_attach_byptr_register(x, box, _sym->s_nobox);
    x->enabled = 1;
    object_obex_storeflags(o, s_ps->_parameter, x, OBEX_STORE_REFERENCE);

    bool lent = false;
    _dictionary *saved = take_saved(o, &lent);
    initialinfo initial;
    t_atom_long kept = 0;
    bool given = object_obex_lookuplong(o, s_ps->_parameter_initinfo, &kept) == VEK_ERR_NONE && kept;
    if (given) {
        initial = initialinfo::of(kept);
        object_obex_chuck(o, s_ps->_parameter_initinfo);
    }
    bool initialtype = given && (initial.enable == 3 || initial.enable == 0) && initial.type != -1;
    startsettings start;
    start.make(saved, lent, class_parameter_prototype(object_class(o), false), given ? &initial : nullptr, initialtype);
    /* made before the settings, so the type's setup offers them to it once */
    make_valueof(x, o, !start.has(s_ps->parameter_type_enable));
    x->starting = 1;
    bool typed = apply_first_settings(x, start);
    apply_owner_range(x, o, typed);
    apply_remaining(x, start);
    if (!typed)
        set_long(x, s_ps->parameter_type,
                 capable(o) && object_attr_getlong(o, s_ps->parameter_hasminmax) ? PARAM_TYPE_FLOAT : PARAM_TYPE_BLOB);
    x->starting = 0;
    return x;
}

} // namespace


VEK_BEGIN_C

t_vek_err class_parameter_init(vekclass *c)
{
    if (!c)
        return VEK_ERR_NONE;
    struct onoff {
        const char *name;
        method get, set;
        const char *label;
        const char *order;
        const char *dflt;
    } attrs[] = {{"parameter_enable", (method)object_parameter_enable_get, (method)object_parameter_enable_set,
                  "Parameter Mode Enable", "5", "0"},
                 {"parameter_mappable", (method)object_parameter_mappable_get, (method)object_parameter_mappable_set,
                  "Visible to Mapping", "10", "1"}};
    std::string category = std::string("\"") + str_tr("Parameter") + "\"";
    for (const onoff &a : attrs) {
        class_addattr(c, attribute_new(a.name, VEK_SYM("char"), 0, a.get, a.set));
        class_attr_addattr_parse(c, a.name, "category", _sym->s_symbol, 0, category.c_str());
        class_attr_addattr_parse(c, a.name, "style", _sym->s_symbol, 0, "onoff");
        class_attr_addattr_parse(c, a.name, "label", _sym->s_symbol, 0,
                                 (std::string("\"") + str_tr(a.label) + "\"").c_str());
        class_attr_addattr_parse(c, a.name, "order", VEK_SYM("long"), 0, a.order);
        class_attr_addattr_parse(c, a.name, "default", VEK_SYM("atom"), 0, a.dflt);
        class_attr_addattr_parse(c, a.name, "save", VEK_SYM("long"), 0, "1");
    }
    class_parameter_dummy_attr_init(c);
    return VEK_ERR_NONE;
}

t_vek_err class_parameter_addmethod(vekclass *c, method fn, const char *selector, long flags, ...)
{
    if (!c)
        return VEK_ERR_INVALID_PTR;
    if (!selector)
        return VEK_ERR_NONE;
    va_list ap;
    va_start(ap, flags);
    methodrecord rec;
    method listed = fn;
    if (flags & PARAM_METHOD_PLAIN) {
        listed = fn;
    } else if (flags & PARAM_METHOD_OWN) {
        listed = va_arg(ap, method);
        rec.real = fn;
    } else {
        symbol *sel = gensym(selector);
        listed = sel == _sym->s_bang    ? (method)parameter_default_bang
                 : sel == _sym->s_int   ? (method)parameter_default_int
                 : sel == _sym->s_float ? (method)parameter_default_float
                                        : (method)parameter_default_anything;
        rec.real = fn;
        if (flags & PARAM_METHOD_PRE)
            rec.pre = va_arg(ap, method);
        if (flags & PARAM_METHOD_POST)
            rec.post = va_arg(ap, method);
    }
    int types[7] = {0};
    for (int i = 0; i < 7; i++) {
        types[i] = va_arg(ap, int);
        if (!types[i])
            break;
    }
    va_end(ap);
    class_addmethod(c, listed, selector, types[0], types[1], types[2], types[3], types[4], types[5], types[6], 0);
    if (rec.real || rec.pre || rec.post) {
        std::lock_guard<std::mutex> lock(methods_mutex());
        methods()[c][gensym(selector)] = rec;
    }
    return VEK_ERR_NONE;
}

void parameter_get_methods(vekclass *c, symbol *selector, long enabled, method *real, method *pre, method *post)
{
    methodrecord rec;
    {
        std::lock_guard<std::mutex> lock(methods_mutex());
        auto it = methods().find(c);
        if (it != methods().end()) {
            auto m = it->second.find(selector);
            if (m == it->second.end())
                m = it->second.find(_sym->s_anything);
            if (m != it->second.end())
                rec = m->second;
        }
    }
    if (real)
        *real = rec.real;
    if (pre)
        *pre = enabled ? rec.pre : nullptr;
    if (post)
        *post = enabled ? rec.post : nullptr;
}

t_vek_err parameter_default_int(void *o, t_atom_long value) { return default_number(o, _sym->s_int, value); }
t_vek_err parameter_default_float(void *o, double value) { return default_number(o, _sym->s_float, value); }

t_vek_err parameter_default_anything(void *o, symbol *s, long ac, atom *av)
{
    long enabled = enabled_of(o);
    method real, pre, post;
    parameter_get_methods(object_class(o), s, enabled, &real, &pre, &post);
    if (enabled && pre)
        ((anything_fn)pre)(o, s, ac, av);
    if (real)
        ((anything_fn)real)(o, s, ac, av);
    if (!enabled)
        return VEK_ERR_NONE;
    if (post) {
        ((anything_fn)post)(o, s, ac, av);
    } else if (s == _sym->s_list) {
        set_valueof(o, ac, av);
    } else {
        std::vector<atom> all((size_t)ac + 1);
        atom_setsym(&all[0], s);
        for (long i = 0; i < ac; i++)
            all[(size_t)i + 1] = av[i];
        set_valueof(o, ac + 1, all.data());
    }
    return VEK_ERR_NONE;
}

void *class_parameter_register_default_color(vekclass *c, symbol *attrname, symbol *colorname)
{
    if (!c || !attrname || !colorname)
        return nullptr;
    param_global_getinstance();
    cpost("%s (attr %s) is using a deprecated color API and should be updated by the developer.\n",
          class_nameget(c)->name, attrname->name);
    atom a;
    atom_setsym(&a, gensym(tarn_default_generate_dynamic_color_string(colorname->name)));
    class_attr_addattr_atoms(c, attrname->name, "dynamiccolor_default", _sym->s_symbol, 0, 1, &a);
    vekcore_class_attr_dynamiccolor_init(c, attrname, 2);
    return nullptr;
}

t_vek_err object_parameter_init_flags(void *o, long type, long flags)
{
    if (!o || !object_valid(o) || object_is_smallheader(o))
        return VEK_ERR_GENERIC;
    if (object_parameter_get(o))
        return VEK_ERR_NONE;
    void *d = VEK_SYM("#D")->thing;
    if (object_valid(d) && object_classname(d) == _sym->s_dictionary) {
        object *saved = nullptr;
        if (dictionary_getdictionary((_dictionary *)d, VEK_SYM("saved_object_attributes"), &saved) == VEK_ERR_NONE &&
            saved)
            dictionary_deleteentry((_dictionary *)saved, s_ps->valueof);
        else
            dictionary_deleteentry((_dictionary *)d, s_ps->valueof);
    }
    initialinfo info;
    if (type != -1)
        info.type = std::clamp<long>(type, PARAM_TYPE_FLOAT, PARAM_TYPE_FILE);
    auto store = [&]() {
        object_obex_storelong(o, s_ps->_parameter_initinfo, info.number());
        return VEK_ERR_NONE;
    };
    if (flags & 1) {
        info.enable = 0;
        if (type != PARAM_TYPE_BLOB)
            return store();
    } else {
        bool cap = capable(o);
        if (!cap && type != PARAM_TYPE_BLOB)
            return store();
        info.enable = cap ? 2 : 3;
        if (cap) {
            t_atom_long protoenable = 0;
            _dictionary *proto = class_parameter_prototype(object_class(o), false);
            if (!proto || dictionary_getlong(proto, s_ps->parameter_type_enable, &protoenable) != VEK_ERR_NONE ||
                protoenable != 3)
                return store();
        }
    }
    object_obex_storelong(o, s_ps->parameter_mappable, 0);
    if (object_attr_get(o, s_ps->parameter_mappable))
        object_attr_setinvisible(o, s_ps->parameter_mappable, 1);
    return store();
}

t_vek_err object_parameter_alloc(void *o) { return object_parameter_init_flags(o, -1, 0); }
t_vek_err object_parameter_init(void *o, long type) { return object_parameter_init_flags(o, type, 0); }

t_vek_err object_parameter_dictionary_process(void *o, _dictionary *d)
{
    if (!o || !d)
        return VEK_ERR_NONE;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) == VEK_ERR_NONE) {
        for (long i = 0; i < n; i++)
            if (!std::strncmp(keys[i]->name, "_parameter_", 11))
                dictionary_deleteentry(d, keys[i]);
        dictionary_freekeys(d, n, keys);
    }
    attr_dictionary_process(o, d);
    return VEK_ERR_NONE;
}

_dictionary *object_parameter_process_obex(void *o)
{
    bool lent = false;
    _dictionary *d = take_saved(o, &lent);
    return lent ? dictionary_clone(d) : d;
}

t_vek_err object_parameter_free(void *o)
{
    object_parameter_disable_dummy_attrs(o);
    t_param_object *x = object_parameter_get(o);
    object *valueof = (object *)object_attr_get(o, s_ps->valueof);
    if (x) {
        x->hub = nullptr;
        x->hub_cached = 0;
        x->plugdevice = nullptr;
        x->plugdevice_cached = 0;
        x->valueof_attr = nullptr;
        x->valueof_cached = 0;
    }
    if (valueof && attr_param_class && object_class(valueof) == attr_param_class)
        object_deleteattr(o, s_ps->valueof);
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_enable_get(void *o, void *, long *ac, atom **av)
{
    t_param_object *x = object_parameter_get(o);
    return atom_answer_long(ac, av, x ? x->enabled : 0) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

t_vek_err object_parameter_enable_set(void *o, void *, long ac, atom *av)
{
    if (!o || ac < 1 || !av)
        return VEK_ERR_NONE;
    t_atom_long value = atom_getlong(av);
    t_param_object *x = object_parameter_get(o);
    if (!x && !value)
        return VEK_ERR_NONE;
    bool fresh = !x;
    if (fresh && !(x = make_parameter((object *)o)))
        return VEK_ERR_NONE;
    x->enabled = value != 0;
    if (!value) {
        set_long(x, s_ps->parameter_bogus, 1);
        object_parameter_free(o);
        return VEK_ERR_NONE;
    }
    x->owner = (object *)o;
    object *valueof = make_valueof(x, (object *)o);
    if (valueof && attr_param_class && object_class(valueof) == attr_param_class)
        show_twins(o, x);
    if (!valueof || !param_object_get_valueof(x))
        return VEK_ERR_GENERIC;
    if (x->parameter_bogus == 1) {
        object_attach_byptr_register(x, o, _sym->s_box);
        set_long(x, s_ps->parameter_bogus, 0);
    }
    if (!x->initialized) {
        if (!fresh)   /* the type's setup again, now that there is a "valueof" to offer it to */
            set_long(x, s_ps->parameter_type, x->parameter_type);
        object_attr_setvalueof(valueof, s_ps->parameter_scriptname, 0, nullptr);
        object_attr_setsym(valueof, s_ps->parameter_longname, x->parameter_longname);
    }
    /* a box made or switched outside a document load takes its place in the hub now */
    if (!g_loader_inlowload)
        param_object_loadfn(x);
    return VEK_ERR_NONE;
}

t_vek_err object_parameter_mappable_get(void *o, void *, long *ac, atom **av)
{
    t_atom_long v = 1;
    if (object_obex_lookuplong(o, s_ps->parameter_mappable, &v) != VEK_ERR_NONE)
        v = 1;
    return atom_answer_long(ac, av, v);
}

t_vek_err object_parameter_mappable_set(void *o, void *, long ac, atom *av)
{
    object_obex_storelong(o, s_ps->parameter_mappable, ac > 0 && av ? atom_getlong(av) : 1);
    return VEK_ERR_NONE;
}

VEK_END_C
