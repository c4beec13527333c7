/* Attributes of one object by name: values through the accessors, typed
 * forms, instance attributes, instance-level settings, per-instance state
 * (modified, disabled, invisible, enumeration), the tests the inspector asks,
 * the attribute lock and the "foo" / "getfoo" messages.
 *
 * An instance attribute hides a class attribute of the same name. Every
 * successful set and every touch marks the attribute modified for this
 * object and tells its clients "attr_modified" with the attribute record.
 * Code reaches values regardless of the flags 0x1 and 0x2; only messages
 * (attr_dispatch) respect them. */
#include "kernel/attr_private.h"
#include "kernel/attrlists.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

/* What an instance sets for itself of its attributes' visibility and
 * enumerations: a set of (key, value) pairs, made once for every content and
 * never freed, which instances set alike share. A change moves the instance
 * to the set with the pair replaced, through the steps the set keeps once
 * they are made. A key is a name's address, with the low bit for an
 * enumeration; its value 1 shown or 2 hidden, or the enumeration's flags. */
struct statestep {
    uintptr_t key, value;
    sharedstate *to;
    statestep *next;
};
struct sharedstate {
    std::vector<std::pair<uintptr_t, uintptr_t>> pairs;   /* by key */
    statestep *steps;                                     /* read atomically */
};

namespace {

using namespace vekattr;

/* Cleanings of marks (object_attr_cleanall), ever. */
std::atomic<unsigned long> s_cleanings{0};

constexpr long kRoom = 8;  /* atoms the typed getters offer before a getter must allocate */

std::vector<symbol *> all_names(void *o)
{
    std::vector<symbol *> names;
    for (vekclass *c = vek_class_of(o); c; c = c->c_superclass)
        append_names(c->c_attrorder, names);
    if (obexextra *e = obex_extra(obex_record(o)))
        append_names(e->attrorder, names);
    return names;
}

/* The first value of a through its getter, offering local room first. */
t_vek_err first_atom(void *o, _attr *a, atom *out)
{
    if (!a)
        return VEK_ERR_GENERIC;
    atom room[kRoom];
    long ac = kRoom;
    atom *av = room;
    t_vek_err err = attr_get(o, a, &ac, &av);
    if (err == VEK_ERR_NONE && (ac < 1 || !av))
        err = VEK_ERR_GENERIC;
    if (err == VEK_ERR_NONE)
        *out = av[0];
    if (av != room)
        sysmem_freeptr(av);
    return err;
}

t_vek_err first_value(void *o, symbol *name, atom *out)
{
    return first_atom(o, attr_find(o, name), out);
}

t_vek_err set_one(void *o, symbol *name, const atom &a)
{
    return object_attr_setvalueof(o, name, 1, &a);
}

template <typename T> long get_array(void *o, symbol *name, long max, T *values, T (*conv)(const atom *))
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, name, &ac, &av) != VEK_ERR_NONE)
        return 0;
    for (long i = 0; i < ac && i < max && values; i++)
        values[i] = conv(av + i);
    sysmem_freeptr(av);
    return ac;
}

template <typename T> t_vek_err set_array(void *o, symbol *name, long count, const T *values, void (*conv)(atom *, T))
{
    if (count < 0 || (count && !values))
        return VEK_ERR_INVALID_PTR;
    atom local[16] = {};
    atom *av = count <= 16 ? local : (atom *)sysmem_newptr(count * (long)sizeof(atom));
    if (!av)
        return VEK_ERR_OUT_OF_MEMORY;
    for (long i = 0; i < count; i++)
        conv(av + i, values[i]);
    t_vek_err err = object_attr_setvalueof(o, name, count, av);
    if (av != local)
        sysmem_freeptr(av);
    return err;
}

t_atom_long conv_long(const atom *a) { return atom_getlong(a); }
double conv_double(const atom *a) { return atom_getfloat(a); }
unsigned char conv_char(const atom *a) { return (unsigned char)atom_getcharfix(a); }
void put_long(atom *a, t_atom_long v) { a->a_type = ATOM_LONG; a->a_w.w_long = v; }
void put_double(atom *a, double v) { a->a_type = ATOM_FLOAT; a->a_w.w_float = v; }
void put_char(atom *a, unsigned char v) { a->a_type = ATOM_LONG; a->a_w.w_long = v; }

/* The bit of obexextra::holdernames for a name's holder. */
unsigned long holder_bit(symbol *name)
{
    return 1UL << ((uint64_t)(uintptr_t)name * 0xD6E8FEB86659FD93ull >> 58);
}

/* The holder in the object's state of a class attribute's settings, if
 * made. Most objects hold no settings of their own, and those that do for
 * a few attributes: no search of their states for the others. */
_attr *state_holder(void *o, _attr *a)
{
    obexextra *e = obex_extra(obex_record(o));
    if (!e || !(__atomic_load_n(&e->holdernames, __ATOMIC_ACQUIRE) & holder_bit(a->name)))
        return nullptr;
    attrstate *st = attrstate_get(o, a->name, false);
    return st ? st->settings : nullptr;
}

/* Where instance-level settings of an attribute live: an instance attribute
 * carries them itself, a class attribute gets a holder in the object's state. */
_attr *holder_of(void *o, _attr *a, bool instance, bool create)
{
    if (instance)
        return a;
    if (!create)
        return state_holder(o, a);
    attrstate *st = attrstate_get(o, a->name, create);
    if (!st)
        return nullptr;
    obexextra *e = obex_extra(obex_record(o));
    return made_once([st] { return st->settings; }, [st, a, e] {
        st->settings = attr_standalone_new(a->name, nullptr, 0, 0, nullptr);
        if (st->settings) {
            __atomic_fetch_or(&e->holdernames, holder_bit(a->name), __ATOMIC_ACQ_REL);
            __atomic_fetch_add(&e->settingholders, 1, __ATOMIC_ACQ_REL);
        }
        return st->settings;
    });
}

_attr *settings_holder(void *o, _attr *a, bool create)
{
    return holder_of(o, a, attr_find_instance(o, a->name) == a, create);
}

/* The attribute as attr_find finds it; own tells whether it is the object's. */
_attr *attr_lookup(void *o, symbol *name, bool *own)
{
    *own = false;
    if (!object_valid_fast(o) || !name)
        return nullptr;
    if (_attr *a = attr_find_instance(o, name)) {
        *own = true;
        return a;
    }
    return attr_find_class(vek_class_of(o), name);
}

/* The instance-level setting of a, else the one of the attribute record. */
_attr *setting_on(void *o, _attr *a, bool own, symbol *setting)
{
    _attr *holder = own ? nullptr : state_holder(o, a);   /* most objects hold none */
    if (_attr *s = holder ? setting_find(holder, setting) : nullptr)
        return s;
    return setting_find(a, setting);
}

_attr *setting_of(void *o, symbol *attrname, symbol *setting)
{
    bool own = false;
    _attr *a = attr_lookup(o, attrname, &own);
    return a ? setting_on(o, a, own, setting) : nullptr;
}

t_atom_long setting_long(void *o, symbol *attrname, const char *setting)
{
    return object_attr_attr_getlong(o, attrname, literal_sym(setting));
}

symbol *setting_sym(void *o, symbol *attrname, const char *setting)
{
    atom a;
    if (first_atom(o, setting_of(o, attrname, literal_sym(setting)), &a) == VEK_ERR_NONE && a.a_type == ATOM_SYM)
        return a.a_w.w_sym;
    return nullptr;
}

/* A value kept in the store under key, made on first use when asked. A
 * maker that expects none yet searches only under the make lock. */
template <typename Make> void *store_value(void *o, symbol *key, bool create, Make make, bool search_first = true)
{
    auto find = [o, key]() -> void * {
        void *v = nullptr;
        object_obex_lookup(o, key, &v);
        return v;
    };
    if (!create)
        return find();
    auto made = [o, key, make]() -> void * {
        void *v = make();
        if (v)
            object_obex_store(o, key, v);
        return v;
    };
    if (search_first)
        return made_once(find, made);
    std::lock_guard<quicklock> lock(make_mutex());
    if (void *v = find())
        return v;
    return made();
}

_hashtab *store_table(void *o, symbol *key, bool create, bool search_first = true)
{
    return (_hashtab *)store_value(o, key, create, [] {
        _hashtab *t = hashtab_new(kSmallTableSlots);
        hashtab_flags(t, HASHTAB_FLAG_DATA);
        return (void *)t;
    }, search_first);
}

t_vek_err remove_instance_attr(void *o, symbol *name, bool free_it)
{
    if (!full(o) || !name)
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find_instance(o, name);
    if (!a)
        return VEK_ERR_GENERIC;
    obexextra *e = obex_extra(obex_record(o));
    object_notify(o, VEK_SYM("attr_deleted"), a);
    if (free_it)
        hashtab_delete(e->attrs, name);
    else
        hashtab_chuckkey(e->attrs, name);
    if (e->attrorder)
        linklist_chuckobject(e->attrorder, name);
    attr_lookups_changed();
    return VEK_ERR_NONE;
}

t_vek_err add_setting(void *o, const char *attrname, _attr *setting)
{
    if (!setting)
        return VEK_ERR_OUT_OF_MEMORY;
    t_vek_err err = object_attr_addattr(o, gensym(attrname), setting);
    if (err != VEK_ERR_NONE)
        object_free(setting);
    return err;
}

/* The recursive mutex behind object_attr_lock. */
struct mutex_object {
    object ob;
    systhread_mutex mutex;
};

void mutex_object_free(mutex_object *x)
{
    if (x->mutex)
        systhread_mutex_free(x->mutex);
}

mutex_object *attr_lock_get(void *o, bool create)
{
    static vekclass *s_class;
    if (create)
        vek_once([] {
            s_class = class_new("mutex_object", nullptr, (method)mutex_object_free, sizeof(mutex_object), nullptr,
                                ATOM_NOTHING, 0);
            class_register(VEK_SYM("nobox"), s_class);
        });
    return (mutex_object *)store_value(o, VEK_SYM("attr_lock"), create, [] {
        mutex_object *x = (mutex_object *)object_alloc(s_class);
        if (x)
            systhread_mutex_new(&x->mutex, SYSTHREAD_MUTEX_RECURSIVE);
        return (void *)x;
    });
}

enum { STATE_VISIBLE = 0, STATE_ENUM = 1 };
uintptr_t state_key(symbol *name, int kind) { return (uintptr_t)name | kind; }

/* The value of the key, 0 where the set leaves it to the attribute. */
uintptr_t state_of(const sharedstate *s, uintptr_t key)
{
    if (!s)
        return 0;
    auto at = std::lower_bound(s->pairs.begin(), s->pairs.end(), std::make_pair(key, (uintptr_t)0));
    return at != s->pairs.end() && at->first == key ? at->second : 0;
}

statestep *s_first_steps;   /* the steps from the empty set (null) */

statestep *step_find(statestep *const *head, uintptr_t key, uintptr_t value)
{
    for (statestep *t = __atomic_load_n(head, __ATOMIC_ACQUIRE); t; t = t->next)
        if (t->key == key && t->value == value)
            return t;
    return nullptr;
}

/* The set s with the key's pair set to value (0 leaves it out), found or
 * made with its step; every set made lives as long as the program. */
sharedstate *state_with(sharedstate *s, uintptr_t key, uintptr_t value)
{
    statestep **head = s ? &s->steps : &s_first_steps;
    statestep *step = made_once([head, key, value] { return step_find(head, key, value); },
                                [s, head, key, value]() -> statestep * {
        static auto *sets = new std::map<std::vector<std::pair<uintptr_t, uintptr_t>>, sharedstate *>();
        std::vector<std::pair<uintptr_t, uintptr_t>> pairs;
        if (s)
            pairs = s->pairs;
        auto at = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(key, (uintptr_t)0));
        if (at != pairs.end() && at->first == key)
            at = pairs.erase(at);
        if (value)
            pairs.insert(at, {key, value});
        sharedstate *&to = (*sets)[pairs];
        if (!to)
            to = new sharedstate{pairs, nullptr};
        auto *t = new statestep{key, value, to, *head};
        __atomic_store_n(head, t, __ATOMIC_RELEASE);
        return t;
    });
    return step->to;
}

/* The set s with the key's pair set to value: s itself when it has that
 * value already. Sets and their steps never change or go, so an answer
 * stands for ever: the last few on the thread are kept, since every box of
 * a kind takes the same steps from the same sets. */
sharedstate *state_after(sharedstate *s, uintptr_t key, uintptr_t value)
{
    struct laststep {
        sharedstate *from, *to;
        uintptr_t key, value;
        bool kept;
    };
    thread_local laststep t_steps[16];
    uint64_t mixed = ((uint64_t)(uintptr_t)s ^ (uint64_t)key * 0xD6E8FEB86659FD93ull ^ (uint64_t)value) *
                     0x9E3779B97F4A7C15ull;
    laststep &l = t_steps[mixed >> 60];
    if (l.kept && l.from == s && l.key == key && l.value == value)
        return l.to;
    sharedstate *to = state_of(s, key) == value ? s : state_with(s, key, value);
    l = {s, to, key, value, true};
    return to;
}

/* Sets the key's value for the object, whose record it makes. */
t_vek_err state_set(void *o, uintptr_t key, uintptr_t value)
{
    obexextra *e = extra_enforce(o);
    if (!e)
        return VEK_ERR_OUT_OF_MEMORY;
    sharedstate *now = __atomic_load_n(&e->shared, __ATOMIC_ACQUIRE);
    for (;;) {
        sharedstate *to = state_after(now, key, value);
        if (to == now || __atomic_compare_exchange_n(&e->shared, &now, to, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    return VEK_ERR_NONE;
}

uintptr_t state_get(void *o, uintptr_t key)
{
    obexextra *e = obex_extra(obex_record(o));
    return state_of(e ? __atomic_load_n(&e->shared, __ATOMIC_ACQUIRE) : nullptr, key);
}

/* Enumeration flags (each 0 or 1), one array for every content, never freed. */
const std::vector<atom> *enum_flags(long ac, const atom *av)
{
    /* the last contents asked for on this thread, by their flags as bits */
    struct lastflags {
        long count;
        unsigned long bits;
        const std::vector<atom> *flags;
    };
    /* searched whole: a few contents alternate (a menu's for each type), and
     * any two of them may share a slot of a hashed table */
    thread_local lastflags t_last[8];
    thread_local unsigned t_next;
    unsigned long bits = 0;
    if (ac <= 64) {
        for (long i = 0; i < ac; i++) {
            /* most flags are longs: read in place */
            bool on = av[i].a_type == ATOM_LONG ? av[i].a_w.w_long != 0 : atom_getlong(av + i) != 0;
            bits |= (unsigned long)on << i;
        }
        for (const lastflags &l : t_last)
            if (l.flags && l.count == ac && l.bits == bits)
                return l.flags;
    }
    std::string text;
    for (long i = 0; i < ac; i++)
        text += atom_getlong(av + i) ? '1' : '0';
    std::lock_guard<quicklock> lock(make_mutex());
    static auto *flags = new std::map<std::string, std::vector<atom> *>();
    std::vector<atom> *&v = (*flags)[text];
    if (!v) {
        v = new std::vector<atom>(text.size());
        for (size_t i = 0; i < text.size(); i++)
            put_long(&(*v)[i], text[i] - '0');
    }
    if (ac <= 64)
        t_last[t_next++ & 7] = {ac, bits, v};
    return v;
}

} // namespace

namespace vekattr {

_attr *attr_find_listed(obexextra *e, symbol *name)
{
    void *a = nullptr;
    if (e->attrs)
        hashtab_lookup(e->attrs, name, &a);
    return (_attr *)a;
}

_attr *attr_find(void *o, symbol *name)
{
    if (!object_valid_fast(o) || !name)
        return nullptr;
    if (_attr *a = attr_find_instance(o, name))
        return a;
    return attr_find_class(vek_class_of(o), name);
}

attrstate *attrstate_get(void *o, symbol *name, bool create)
{
    obexextra *e = create ? extra_enforce(o) : obex_extra(obex_record(o));
    if (!e)
        return nullptr;
    _hashtab *t = create ? table_enforce(&e->attrstate, HASHTAB_FLAG_DATA) : e->attrstate;
    if (!t)
        return nullptr;
    auto find = [t, name]() -> attrstate * {
        void *st = nullptr;
        hashtab_lookup(t, name, &st);
        return (attrstate *)st;
    };
    if (!create)
        return find();
    return made_once(find, [t, name] {
        attrstate *n = new attrstate();
        hashtab_storeflags(t, name, n, HASHTAB_FLAG_DATA);
        return n;
    });
}

/* The node of the chain holding the name, with the name's place in it and
 * the node's ordinal; null when absent. */
attrmark *chain_find(attrmark *const *head, symbol *name, long *at, long *ordinal)
{
    long k = 0;
    for (attrmark *m = __atomic_load_n(head, __ATOMIC_ACQUIRE); m; m = __atomic_load_n(&m->next, __ATOMIC_ACQUIRE), k++) {
        long n = __atomic_load_n(&m->count, __ATOMIC_ACQUIRE);
        for (long i = 0; i < n; i++)
            if (m->names[i] == name) {
                *at = i;
                *ordinal = k;
                return m;
            }
    }
    return nullptr;
}

/* Gives the name the chain's next place, in a new tail node when the last
 * is full; null when the chain already holds limit names. The make lock is
 * held. Nodes come from the general heap: the packed one is for the records
 * a message walks through, which marks would spread apart. */
attrmark *chain_add(attrmark **head, symbol *name, long limit, long *at, long *ordinal)
{
    attrmark **link = head, *last = nullptr;
    long k = 0;
    for (attrmark *m = *head; m; m = m->next, k++) {
        last = m;
        link = &m->next;
    }
    if (last && (k - 1) * ATTRMARK_NAMES + last->count >= limit)
        return nullptr;
    if (!last || last->count == ATTRMARK_NAMES) {
        auto *n = (attrmark *)sysmem_newrecord(sizeof(attrmark));
        if (!n)
            return nullptr;
        __atomic_store_n(link, n, __ATOMIC_RELEASE);
        last = n;
        k++;
    }
    *ordinal = k - 1;
    *at = last->count;
    last->names[*at] = name;
    __atomic_store_n(&last->count, *at + 1, __ATOMIC_RELEASE);
    return last;
}

/* The node of an object's own chain holding the name, with the name's
 * place in it, through the chain's index: marking many names stays linear. */
attrmark *own_find(obexextra *e, symbol *name, long *at)
{
    _hashtab *t = __atomic_load_n(&e->markat, __ATOMIC_ACQUIRE);
    void *node = nullptr;
    if (!t || hashtab_lookup(t, name, &node) != VEK_ERR_NONE || !node)
        return nullptr;
    auto *m = (attrmark *)node;
    long n = __atomic_load_n(&m->count, __ATOMIC_ACQUIRE);
    for (long i = 0; i < n; i++)
        if (m->names[i] == name) {
            *at = i;
            return m;
        }
    return nullptr;
}

/* Gives the name the next place of the object's own chain and indexes it
 * once the place is published. The make lock is held. */
attrmark *own_add(obexextra *e, symbol *name, long *at)
{
    _hashtab *t = table_enforce(&e->markat, HASHTAB_FLAG_DATA);
    if (!t)
        return nullptr;
    attrmark *last = e->marktail;
    if (!last || last->count == ATTRMARK_NAMES) {
        auto *n = (attrmark *)sysmem_newrecord(sizeof(attrmark));
        if (!n)
            return nullptr;
        __atomic_store_n(last ? &last->next : &e->marks, n, __ATOMIC_RELEASE);
        e->marktail = last = n;
    }
    *at = last->count;
    last->names[*at] = name;
    __atomic_store_n(&last->count, *at + 1, __ATOMIC_RELEASE);
    hashtab_storeflags(t, name, last, HASHTAB_FLAG_DATA);
    return last;
}

static_assert(ATTRMARK_ORDERED <= (long)sizeof(obexrecord::marked) * CHAR_BIT, "a bit of obexrecord.marked a position");
static_assert(ATTRMARK_NAMES <= (long)sizeof(unsigned long) * CHAR_BIT, "a bit of attrmark.modified a name");

/* The name's lasting position in the class's mark order, or -1; given one
 * when asked and the order has room. */
long ordered_position(vekclass *c, symbol *name, bool make)
{
    long at = 0, k = 0;
    auto find = [c, name, &at, &k] { return chain_find(&c->c_markorder, name, &at, &k); };
    attrmark *m = make ? made_once(find, [c, name, &at, &k] {
        return chain_add(&c->c_markorder, name, ATTRMARK_ORDERED, &at, &k);
    }) : find();
    return m ? k * ATTRMARK_NAMES + at : -1;
}

/* Marks the attribute modified: a bit of the header, or of the record's
 * word past the header's, where the class order has a place for its name
 * (an instance attribute takes none of its own), else a bit of the
 * object's own chain. */
/* An object's own chain keeps the names it has: the node last marked in
 * answers a name marked again without a search. Readers look at both
 * places, so a name the class order takes a position for later may stay
 * marked in the chain. */
attrmark *last_holding(obexextra *e, symbol *name, long *at)
{
    attrmark *m = __atomic_load_n(&e->lastmark, __ATOMIC_ACQUIRE);
    long n = m ? __atomic_load_n(&m->count, __ATOMIC_ACQUIRE) : 0;
    for (long i = 0; i < n; i++)
        if (m->names[i] == name) {
            *at = i;
            return m;
        }
    return nullptr;
}

/* Sets the bits of a mark word; a bit set already is left as it is, read
 * only: most marks mark a name marked before, and the word is read without
 * a write (marks carry no other data to publish). */
template <typename T> void mark_bits(T *word, T bits)
{
    if ((__atomic_load_n(word, __ATOMIC_RELAXED) & bits) != bits)
        __atomic_fetch_or(word, bits, __ATOMIC_RELAXED);
}

bool mark_again(obexrecord *r, symbol *name)
{
    obexextra *e = obex_extra(r);
    long at = 0;
    attrmark *m = e ? last_holding(e, name, &at) : nullptr;
    if (m)
        mark_bits(&m->modified, 1UL << at);
    return m != nullptr;
}

void mark_modified(void *o, _attr *a)
{
    obexrecord *r = obex_record(o);
    symbol *name = a->name;
    if (r && mark_again(r, name))
        return;
    long pos = ordered_position(vek_class_of(o), name, attr_find_instance(o, name) != a);
    if (pos >= 0 && pos < OBJFLAG_MARKS) {
        t_int32 bit = header_mark(pos);
        if (!(flags_get((object *)o) & bit))
            flags_set((object *)o, bit);
        return;
    }
    r = object_obex_enforce(o);
    if (!r)
        return;
    if (pos >= 0) {
        mark_bits(&r->marked, 1u << pos);
        return;
    }
    obexextra *e = obex_extra_enforce(r);
    if (!e)
        return;
    long at = 0;
    attrmark *m = made_once([e, name, &at] { return own_find(e, name, &at); },
                            [e, name, &at] { return own_add(e, name, &at); });
    if (m) {
        mark_bits(&m->modified, 1UL << at);
        __atomic_store_n(&e->lastmark, m, __ATOMIC_RELEASE);
    }
}

void attrstate_free_all(obexrecord *r)
{
    obexextra *x = r->extra;
    if (x) {
        __atomic_store_n(&x->lastmark, nullptr, __ATOMIC_RELEASE);
        attrmark_free_chain(x->marks);
        x->marks = x->marktail = nullptr;
        if (x->markat)
            object_free(x->markat);
        x->markat = nullptr;
    }
    if (!x || !x->attrstate)
        return;
    hashtab_funall(x->attrstate, [](_hashtab_entry *e, void *) {
        attrstate *st = (attrstate *)e->value;
        if (st->settings)
            object_free(st->settings);
        delete st;
    }, nullptr);
    object_free(x->attrstate);
    x->attrstate = nullptr;
    __atomic_store_n(&x->settingholders, 0L, __ATOMIC_RELEASE);
    __atomic_store_n(&x->holdernames, 0UL, __ATOMIC_RELEASE);
}

void attr_changed(void *o, _attr *a)
{
    if (full(o))
        mark_modified(o, a);
    object_notify(o, VEK_SYM("attr_modified"), a);
}

} // namespace vekattr

void attrmark_free_chain(attrmark *head)
{
    for (attrmark *m = head, *next; m; m = next) {
        next = m->next;
        sysmem_freerecord(m);
    }
}

VEK_BEGIN_C

void *object_attr_get(void *o, symbol *name) { return attr_find(o, name); }

t_vek_err object_attr_getvalueof(void *o, symbol *name, long *ac, atom **av)
{
    _attr *a = attr_find(o, name);
    if (!a)
        return VEK_ERR_GENERIC;
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    return attr_get(o, a, ac, av);
}

t_vek_err object_attr_setvalueof(void *o, symbol *name, long ac, const atom *av)
{
    _attr *a = attr_find(o, name);
    return a ? object_attr_setvalueof_attr(o, a, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err object_attr_setvalueof_attr(void *o, void *attr, long ac, const atom *av)
{
    if (!object_valid_fast(o) || !object_valid_fast(attr))
        return VEK_ERR_GENERIC;
    _attr *a = (_attr *)attr;
    t_vek_err err = attr_set(o, a, ac, av);
    if (err == VEK_ERR_NONE)
        attr_changed(o, a);
    return err;
}

t_vek_err object_attr_setvalueof_imp(void *o, symbol *name, long ac, const atom *av)
{
    return object_attr_setvalueof(o, name, ac, av);
}

t_vek_err object_attr_getvalueof_ext(void *o, symbol *name, long *ac, atom **av)
{
    _attr *a = attr_find(o, name);
    method m = a ? zgetfn(a, VEK_SYM("get_ext")) : nullptr;
    if (!m)
        return object_attr_getvalueof(o, name, ac, av);
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    return (t_vek_err)(t_ptr_int)((void *(*)(void *, void *, long *, atom **))m)(a, o, ac, av);
}

t_vek_err object_attr_setvalueof_ext(void *o, symbol *name, long ac, const atom *av)
{
    _attr *a = attr_find(o, name);
    method m = a ? zgetfn(a, VEK_SYM("set_ext")) : nullptr;
    if (!m)
        return object_attr_setvalueof(o, name, ac, av);
    t_vek_err err = (t_vek_err)(t_ptr_int)((void *(*)(void *, void *, long, const atom *))m)(a, o, ac, av);
    if (err == VEK_ERR_NONE)
        attr_changed(o, a);
    return err;
}

t_atom_long object_attr_getlong(void *o, symbol *name)
{
    atom a;
    return first_value(o, name, &a) == VEK_ERR_NONE ? atom_getlong(&a) : 0;
}

char object_attr_getchar(void *o, symbol *name)
{
    atom a;
    return first_value(o, name, &a) == VEK_ERR_NONE ? (char)atom_getlong(&a) : 0;
}

t_atom_float object_attr_getfloat(void *o, symbol *name)
{
    atom a;
    return first_value(o, name, &a) == VEK_ERR_NONE ? atom_getfloat(&a) : 0.0;
}

symbol *object_attr_getsym(void *o, symbol *name)
{
    atom a;
    if (first_value(o, name, &a) == VEK_ERR_NONE && a.a_type == ATOM_SYM && a.a_w.w_sym)
        return a.a_w.w_sym;
    return VEK_SYM("");
}

void *object_attr_getobj(void *o, symbol *name)
{
    atom a;
    return first_value(o, name, &a) == VEK_ERR_NONE && a.a_type == ATOM_OBJ ? a.a_w.w_obj : nullptr;
}

t_vek_err object_attr_setlong(void *o, symbol *name, t_atom_long v)
{
    atom a;
    put_long(&a, v);
    return set_one(o, name, a);
}

t_vek_err object_attr_setchar(void *o, symbol *name, char v)
{
    atom a;
    put_char(&a, (unsigned char)v);
    return set_one(o, name, a);
}

t_vek_err object_attr_setfloat(void *o, symbol *name, t_atom_float v)
{
    atom a;
    put_double(&a, v);
    return set_one(o, name, a);
}

t_vek_err object_attr_setsym(void *o, symbol *name, symbol *v)
{
    atom a;
    a.a_type = ATOM_SYM;
    a.a_w.w_sym = v ? v : VEK_SYM("");
    return set_one(o, name, a);
}

t_vek_err object_attr_setobj(void *o, symbol *name, void *v)
{
    atom a;
    a.a_type = ATOM_OBJ;
    a.a_w.w_obj = (object *)v;
    return set_one(o, name, a);
}

long object_attr_getlong_array(void *o, symbol *name, long max, t_atom_long *values)
{
    return get_array(o, name, max, values, conv_long);
}

t_vek_err object_attr_setlong_array(void *o, symbol *name, long count, const t_atom_long *values)
{
    return set_array(o, name, count, values, put_long);
}

long object_attr_getdouble_array(void *o, symbol *name, long max, double *values)
{
    return get_array(o, name, max, values, conv_double);
}

t_vek_err object_attr_setdouble_array(void *o, symbol *name, long count, const double *values)
{
    return set_array(o, name, count, values, put_double);
}

long object_attr_getchar_array(void *o, symbol *name, long max, unsigned char *values)
{
    return get_array(o, name, max, values, conv_char);
}

t_vek_err object_attr_setchar_array(void *o, symbol *name, long count, const unsigned char *values)
{
    return set_array(o, name, count, values, put_char);
}

t_vek_err object_attr_touch(void *o, symbol *name)
{
    _attr *a = attr_find(o, name);
    if (!a)
        return VEK_ERR_GENERIC;
    attr_changed(o, a);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_touch_parse(void *o, const char *names)
{
    if (!names)
        return VEK_ERR_INVALID_PTR;
    t_vek_err result = VEK_ERR_NONE;
    std::string word;
    for (const char *p = names;; p++) {
        if (*p && *p != ' ' && *p != '\t' && *p != '\n') {
            word += *p;
            continue;
        }
        if (!word.empty() && object_attr_touch(o, gensym(word.c_str())) != VEK_ERR_NONE)
            result = VEK_ERR_GENERIC;
        word.clear();
        if (!*p)
            break;
    }
    return result;
}

long object_attr_modified(void *o, symbol *name)
{
    if (!name || !full(o))
        return 0;
    long pos = ordered_position(vek_class_of(o), name, false);
    if (pos >= 0 && pos < OBJFLAG_MARKS && (flags_get((object *)o) & header_mark(pos)))
        return 1;
    obexrecord *r = obex_record(o);
    if (!r)
        return 0;
    if (pos >= OBJFLAG_MARKS && (__atomic_load_n(&r->marked, __ATOMIC_RELAXED) >> pos & 1))
        return 1;
    obexextra *e = obex_extra(r);
    long at = 0;
    /* a name has one place in the chain: the node last marked in answers
     * without the index */
    attrmark *m = e ? last_holding(e, name, &at) : nullptr;
    if (e && !m)
        m = own_find(e, name, &at);
    return m && (__atomic_load_n(&m->modified, __ATOMIC_RELAXED) >> at & 1) ? 1 : 0;
}

void object_attr_cleanall(void *o)
{
    if (!full(o))
        return;
    flags_clear((object *)o, header_mark_all());
    obexrecord *r = obex_record(o);
    if (!r) {
        s_cleanings.fetch_add(1, std::memory_order_release);
        return;
    }
    __atomic_store_n(&r->marked, 0u, __ATOMIC_RELAXED);
    obexextra *e = obex_extra(r);
    for (attrmark *m = e ? __atomic_load_n(&e->marks, __ATOMIC_ACQUIRE) : nullptr; m;
         m = __atomic_load_n(&m->next, __ATOMIC_ACQUIRE))
        __atomic_store_n(&m->modified, 0UL, __ATOMIC_RELAXED);
    s_cleanings.fetch_add(1, std::memory_order_release);
}

unsigned long object_attr_cleanall_stamp(void)
{
    return s_cleanings.load(std::memory_order_acquire) + 1;
}

t_vek_err object_attr_getnames(void *o, long *count, symbol ***names)
{
    if (!object_valid_fast(o) || !count || !names)
        return VEK_ERR_INVALID_PTR;
    return symbols_out(all_names(o), count, names);
}

/* flag 1 leaves out the attributes of the box part, flag 2 keeps only those of
 * the "Parameter" category. */
t_vek_err object_getattrlist(void *o, long flag, _linklist **list)
{
    if (!object_valid_fast(o) || !list)
        return VEK_ERR_INVALID_PTR;
    _linklist *l = linklist_new();
    if (!l)
        return VEK_ERR_OUT_OF_MEMORY;
    linklist_flags(l, LINKLIST_FLAG_DATA);
    for (symbol *s : all_names(o)) {
        if ((flag & 1) && object_attr_jboxattr(o, s))
            continue;
        if ((flag & 2) && setting_sym(o, s, "category") != VEK_SYM("Parameter"))
            continue;
        linklist_append(l, s);
    }
    *list = l;
    return VEK_ERR_NONE;
}

long object_attr_hasdefault(void *o, symbol *name)
{
    return setting_of(o, name, VEK_SYM("default")) ? 1 : 0;
}

void *object_attr_gettarget(void *o, symbol *name)
{
    return attr_find(o, name) ? o : nullptr;
}

t_vek_err object_attr_lock(void *o)
{
    if (!full(o))
        return VEK_ERR_INVALID_PTR;
    mutex_object *m = attr_lock_get(o, true);
    if (!m || !m->mutex)
        return VEK_ERR_OUT_OF_MEMORY;
    systhread_mutex_lock(m->mutex);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_unlock(void *o)
{
    mutex_object *m = full(o) ? attr_lock_get(o, false) : nullptr;
    if (!m || !m->mutex)
        return VEK_ERR_GENERIC;
    systhread_mutex_unlock(m->mutex);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_method(void *o, symbol *methodname, symbol **attrname, long *get)
{
    if (!object_valid_fast(o) || !methodname || !attrname || !get)
        return VEK_ERR_INVALID_PTR;
    if (attr_find(o, methodname)) {
        *attrname = methodname;
        *get = 0;
        return VEK_ERR_NONE;
    }
    const char *t = methodname->name;
    if (std::strncmp(t, "get", 3) == 0 && t[3]) {
        symbol *n = gensym(t + 3);
        if (attr_find(o, n)) {
            *attrname = n;
            *get = 1;
            return VEK_ERR_NONE;
        }
    }
    return VEK_ERR_GENERIC;
}

/* Instance attributes. */

t_vek_err object_addattr(void *o, void *attr)
{
    if (!full(o) || !is_attr(attr))
        return VEK_ERR_INVALID_PTR;
    _attr *a = (_attr *)attr;
    obexextra *e = extra_enforce(o);
    _hashtab *t = e ? table_enforce(&e->attrs, HASHTAB_FLAG_OBJECTS) : nullptr;
    _linklist *order = e ? list_enforce(&e->attrorder, LINKLIST_FLAG_DATA) : nullptr;
    if (!t || !order)
        return VEK_ERR_OUT_OF_MEMORY;
    void *old = nullptr;
    bool existed = hashtab_lookup(t, a->name, &old) == VEK_ERR_NONE;
    if (old == a)
        return VEK_ERR_NONE;
    sticky_apply(e->sticky_attr, a);
    __atomic_fetch_or(&e->attrnames, name_bit(a->name), __ATOMIC_RELEASE);
    hashtab_store(t, a->name, a);
    if (!existed)
        linklist_append(order, a->name);
    flags_set((object *)o, OBJFLAG_INSTANCEATTRS);
    attr_lookups_changed();
    object_notify(o, VEK_SYM("attr_added"), a);
    return VEK_ERR_NONE;
}

t_vek_err object_deleteattr(void *o, symbol *name) { return remove_instance_attr(o, name, true); }
t_vek_err object_chuckattr(void *o, symbol *name) { return remove_instance_attr(o, name, false); }

t_vek_err object_addattr_atoms(void *o, symbol *name, symbol *type, long flags, long ac, const atom *av)
{
    if (!full(o) || !name)
        return VEK_ERR_GENERIC;
    _attr *a = attr_standalone_new(name, type, flags, av ? ac : 0, av);
    if (!a)
        return VEK_ERR_GENERIC;
    if (object_addattr(o, a) != VEK_ERR_NONE) {
        object_free(a);
        return VEK_ERR_GENERIC;
    }
    return VEK_ERR_NONE;
}

t_vek_err object_addattr_format(void *o, const char *name, symbol *type, long flags, const char *fmt, ...)
{
    if (!name)
        return VEK_ERR_INVALID_PTR;
    madeatoms m;
    va_list args;
    va_start(args, fmt);
    m.format(fmt, args);
    va_end(args);
    if (m.err != VEK_ERR_NONE)
        return m.err;
    return object_addattr_atoms(o, gensym(name), type, flags, m.ac, m.av);
}

t_vek_err object_addattr_parse(void *o, const char *name, symbol *type, long flags, const char *text)
{
    if (!name)
        return VEK_ERR_INVALID_PTR;
    madeatoms m;
    m.parse(text);
    return object_addattr_atoms(o, gensym(name), type, flags, m.ac, m.av);
}

/* Instance-level settings. */

t_vek_err object_attr_addattr(void *o, symbol *attrname, void *setting)
{
    if (!full(o) || !attrname || !is_attr(setting))
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find(o, attrname);
    _attr *holder = a ? settings_holder(o, a, true) : nullptr;
    if (!holder)
        return VEK_ERR_GENERIC;
    setting_put(holder, (_attr *)setting, true);
    return VEK_ERR_NONE;
}

t_vek_err object_attr_addattr_parse(void *o, const char *attrname, const char *setting, symbol *type, long flags,
                                    const char *text)
{
    if (!attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    return add_setting(o, attrname, attribute_new_parse(setting, type, flags, text));
}

t_vek_err object_attr_addattr_atoms(void *o, const char *attrname, const char *setting, symbol *type, long flags,
                                    long ac, const atom *av)
{
    if (!attrname || !setting || !full(o))
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find(o, literal_sym(attrname));
    _attr *holder = a ? settings_holder(o, a, true) : nullptr;
    if (!holder)
        return VEK_ERR_GENERIC;
    return setting_declare(holder, literal_sym(setting), type, flags, ac, av);
}

namespace {

t_vek_err declare_list(void *o, symbol *attrname, long n, const t_attr_setting_decl *decls, bool shared)
{
    if (!attrname || (n > 0 && !decls) || !full(o))
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find(o, attrname);
    _attr *holder = a ? settings_holder(o, a, true) : nullptr;
    if (!holder)
        return VEK_ERR_GENERIC;
    return shared ? setting_declare_shared(holder, n, decls) : setting_declare_list(holder, n, decls);
}

} // namespace

t_vek_err object_attr_addattr_list(void *o, symbol *attrname, long n, const t_attr_setting_decl *decls)
{
    return declare_list(o, attrname, n, decls, false);
}

t_vek_err object_attr_addattr_list_shared(void *o, symbol *attrname, long n, const t_attr_setting_decl *decls)
{
    return declare_list(o, attrname, n, decls, true);
}

void *object_attr_attr_get(void *o, symbol *attrname, symbol *setting)
{
    return setting_of(o, attrname, setting);
}

namespace {

/* The value of a setting as attr_get gives it from setting_of's record,
 * without making the record of a setting that still waits. */
__attribute__((always_inline)) inline t_vek_err setting_value_on(void *o, _attr *a, bool own, symbol *setting, long *ac, atom **av)
{
    _attr *holders[] = {own ? nullptr : holder_of(o, a, false, false), a};
    for (_attr *h : holders) {
        bool waited = false;
        t_vek_err err = VEK_ERR_NONE;
        if (_attr *s = setting_find_value(h, setting, ac, av, &waited, &err))
            return attr_get(o, s, ac, av);
        if (waited)
            return err;
    }
    return VEK_ERR_GENERIC;
}

t_vek_err setting_value_of(void *o, symbol *attrname, symbol *setting, long *ac, atom **av)
{
    bool own = false;
    _attr *a = attr_lookup(o, attrname, &own);
    return a ? setting_value_on(o, a, own, setting, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

/* object_attr_attr_getlong of an attribute already found. */
__attribute__((always_inline)) inline t_atom_long setting_long_on(void *o, _attr *a, bool own, symbol *setting)
{
    atom room[kRoom];
    long ac = kRoom;
    atom *av = room;
    t_vek_err err = setting_value_on(o, a, own, setting, &ac, &av);
    t_atom_long n = err == VEK_ERR_NONE && ac >= 1 && av ? atom_getlong(av) : 0;
    if (av != room)
        sysmem_freeptr(av);
    return n;
}

} // namespace

long object_attr_classonly(void *o, symbol *name)
{
    bool own = false;
    _attr *a = attr_lookup(o, name, &own);
    return a && !own && !state_holder(o, a) ? 1 : 0;
}

t_atom_long object_attr_attr_getlong(void *o, symbol *attrname, symbol *setting)
{
    bool own = false;
    _attr *a = attr_lookup(o, attrname, &own);
    return a ? setting_long_on(o, a, own, setting) : 0;
}

t_vek_err object_attr_attr_getvalueof(void *o, symbol *attrname, symbol *setting, long *ac, atom **av)
{
    if (!ac || !av)
        return setting_of(o, attrname, setting) ? (t_vek_err)VEK_ERR_INVALID_PTR : (t_vek_err)VEK_ERR_GENERIC;
    return setting_value_of(o, attrname, setting, ac, av);
}

void object_attr_attr_getvalueof_list(void *o, symbol *attrname, long n, symbol *const *settings, long *ac,
                                      atom **av, t_vek_err *err)
{
    if (n <= 0 || !settings || !err)
        return;
    bool own = false;
    _attr *a = attr_lookup(o, attrname, &own);
    for (long i = 0; i < n; i++) {
        _attr *s = a && settings[i] ? setting_on(o, a, own, settings[i]) : nullptr;
        if (!s)
            err[i] = VEK_ERR_GENERIC;
        else if (!ac || !av)
            err[i] = VEK_ERR_INVALID_PTR;
        else
            err[i] = attr_get(o, s, ac + i, av + i);
    }
}

t_vek_err object_attr_attr_setvalueof(void *o, symbol *attrname, symbol *setting, long ac, const atom *av)
{
    if (!full(o) || !attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find(o, attrname);
    _attr *holder = a ? settings_holder(o, a, true) : nullptr;
    if (!holder)
        return VEK_ERR_GENERIC;
    _attr *classlevel = setting_find(a, setting);
    return setting_setvalue(holder, setting, classlevel ? classlevel->type : nullptr, ac, av);
}

t_vek_err object_sticky(void *o, symbol *kind, symbol *name, object *value)
{
    if (!o || !kind || !name || !value)
        return VEK_ERR_INVALID_PTR;
    obexextra *e = full(o) ? extra_enforce(o) : nullptr;
    _hashtab **slot = e ? sticky_table(kind, &e->sticky_attr, &e->sticky_method) : nullptr;
    return slot ? sticky_store(slot, name, value) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err object_sticky_clear(void *o, symbol *kind, symbol *name)
{
    if (!o || !kind)
        return VEK_ERR_INVALID_PTR;
    obexextra *e = obex_extra(obex_record(o));
    _hashtab **slot = e ? sticky_table(kind, &e->sticky_attr, &e->sticky_method) : nullptr;
    return slot ? sticky_clear(*slot, name) : (t_vek_err)VEK_ERR_GENERIC;
}

/* Per-instance state. */

namespace {

/* attr_find_class of each name (null for a null name) into found. The
 * last few lists on the thread are kept while no class attribute changes,
 * since every box of a kind asks the same names. */
void class_records(vekclass *c, const symbol *const *names, long count, _attr **found)
{
    struct lastlist {
        vekclass *c;
        unsigned long changes;
        long count; /* 0 while none is kept */
        const symbol *names[32];
        _attr *found[32];
    };
    thread_local lastlist t_lists[4];
    thread_local unsigned t_next;
    unsigned long changes = class_attr_changes(); /* read first: a change under way drops the answer */
    bool keep = count <= 32;
    if (keep)
        for (const lastlist &l : t_lists)
            if (l.count == count && l.c == c && l.changes == changes &&
                std::memcmp(l.names, names, (size_t)count * sizeof *names) == 0) {
                std::memcpy(found, l.found, (size_t)count * sizeof *found);
                return;
            }
    for (long i = 0; i < count; i++)
        found[i] = names[i] ? attr_find_class(c, (symbol *)names[i]) : nullptr;
    if (!keep)
        return;
    lastlist &l = t_lists[t_next++ & 3];
    l.c = c;
    l.changes = changes;
    l.count = count;
    std::memcpy(l.names, names, (size_t)count * sizeof *names);
    std::memcpy(l.found, found, (size_t)count * sizeof *found);
}

} // namespace

t_vek_err object_attr_setdisabled(void *o, symbol *name, long flag)
{
    _attr *a = full(o) ? attr_find(o, name) : nullptr;
    if (!a)
        return VEK_ERR_GENERIC;
    symbol *key = VEK_SYM("disabledattrs");
    obexextra *e = extra_enforce(o);
    /* before its first flag the object has no table of its own: it is made
     * under the make lock without a search outside it */
    _hashtab *t = e ? store_table(o, key, true, __atomic_load_n(&e->disablednames, __ATOMIC_ACQUIRE) != 0) : nullptr;
    if (!t)
        return VEK_ERR_OUT_OF_MEMORY;
    hashtab_storelong(t, name, flag ? 1 : 0);
    __atomic_fetch_or(&e->disablednames, name_bit(name), __ATOMIC_RELEASE);
    object_notify(o, VEK_SYM("attr_setdisabled"), a);
    return VEK_ERR_NONE;
}

long object_attr_getdisabled(void *o, symbol *name)
{
    long flag = 0;
    object_attr_getdisabled_list(o, 1, &name, &flag);
    return flag > 0 ? 1 : 0;
}

void object_attr_getdisabled_list(void *o, long n, symbol *const *names, long *flags)
{
    if (n <= 0 || !names || !flags)
        return;
    /* most objects flag none of their attributes, and the rest a few: the
     * table is searched only for a name that may have been flagged */
    obexextra *e = full(o) ? obex_extra(obex_record(o)) : nullptr;
    unsigned long flagged = e ? __atomic_load_n(&e->disablednames, __ATOMIC_ACQUIRE) : 0;
    /* likewise their own settings of class attributes: a holder is looked for only under a name that has one */
    unsigned long holding = e ? __atomic_load_n(&e->holdernames, __ATOMIC_ACQUIRE) : 0;
    _hashtab *t = nullptr;
    bool looked = false;
    symbol *disabled = VEK_SYM("disabled");
    _attr *inclass[32];
    bool listed = full(o) && n > 1 && n <= 32;   /* a single name is looked up as it stands */
    if (listed)
        class_records(vek_class_of(o), names, n, inclass);
    for (long i = 0; i < n; i++) {
        bool own = false;
        _attr *a = nullptr;
        if (!names[i])
            ;
        else if (!listed)
            a = attr_lookup(o, names[i], &own);
        else if ((a = attr_find_instance(o, names[i])))   /* as attr_lookup: the instance's first */
            own = true;
        else
            a = inclass[i];
        if (!a) {
            flags[i] = -1;
            continue;
        }
        if (flagged & name_bit(names[i])) {
            if (!looked) {
                t = store_table(o, VEK_SYM("disabledattrs"), false);
                looked = true;
            }
            t_atom_long v = 0;
            if (t && hashtab_lookuplong(t, names[i], &v) == VEK_ERR_NONE) {
                flags[i] = v ? 1 : 0;
                continue;
            }
        }
        _attr *setting = !own && (holding & holder_bit(a->name)) ? setting_on(o, a, false, disabled)
                                                                    : setting_find(a, disabled);
        atom flag;
        flags[i] = first_atom(o, setting, &flag) == VEK_ERR_NONE && atom_getlong(&flag) ? 1 : 0;
    }
}

long object_attr_disabled(void *o, symbol *name) { return object_attr_getdisabled(o, name); }

t_vek_err object_attr_setinvisible(void *o, symbol *name, long flag)
{
    if (!full(o) || !attr_find(o, name))
        return VEK_ERR_GENERIC;
    return state_set(o, state_key(name, STATE_VISIBLE), flag ? 2 : 1);
}

namespace {

/* The set that setting each key to value leads to from the set from. Sets
 * and their steps never change or go, so a walk answers the same every
 * time: the last one on the thread is kept, since every box of a kind
 * shows the same names from the same set. */
sharedstate *state_walk(sharedstate *from, const uintptr_t *keys, long count, uintptr_t value)
{
    struct lastwalk {
        sharedstate *from, *to;
        uintptr_t value;
        long count; /* 0 while none is kept */
        uintptr_t keys[32];
    };
    thread_local lastwalk t_walk;
    lastwalk &w = t_walk;
    bool keep = count <= 32;
    if (keep && w.count == count && w.from == from && w.value == value &&
        std::memcmp(w.keys, keys, (size_t)count * sizeof *keys) == 0)
        return w.to;
    sharedstate *to = from;
    for (long i = 0; i < count; i++)
        if (state_of(to, keys[i]) != value)
            to = state_with(to, keys[i], value);
    if (keep) {
        w.from = from;
        w.to = to;
        w.value = value;
        w.count = count;
        std::memcpy(w.keys, keys, (size_t)count * sizeof *keys);
    }
    return to;
}

} // namespace

t_vek_err object_attr_setinvisible_list(void *o, long n, symbol *const *names, long flag)
{
    if (n < 0 || (n && !names))
        return VEK_ERR_INVALID_PTR;
    if (!full(o))
        return VEK_ERR_GENERIC;
    uintptr_t local[32];
    std::vector<uintptr_t> more;
    uintptr_t *keys = n <= 32 ? local : (more.resize((size_t)n), more.data());
    long count = 0;
    t_vek_err first = VEK_ERR_NONE;
    /* attr_find of each: the instance's attribute, else the class's */
    _attr *inclass[32] = {};
    if (n > 1 && n <= 32)
        class_records(vek_class_of(o), names, n, inclass);
    for (long i = 0; i < n; i++) {
        if (names[i] && ((i < 32 && inclass[i]) || attr_find(o, names[i])))
            keys[count++] = state_key(names[i], STATE_VISIBLE);
        else if (first == VEK_ERR_NONE)
            first = VEK_ERR_GENERIC;
    }
    if (!count)
        return first;
    obexextra *e = extra_enforce(o);
    if (!e)
        return VEK_ERR_OUT_OF_MEMORY;
    /* every pair changed on the way to one set, installed at once */
    uintptr_t value = flag ? 2 : 1;
    sharedstate *now = __atomic_load_n(&e->shared, __ATOMIC_ACQUIRE);
    for (;;) {
        sharedstate *to = state_walk(now, keys, count, value);
        if (to == now || __atomic_compare_exchange_n(&e->shared, &now, to, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    return first;
}

long object_attr_getinvisible(void *o, symbol *name)
{
    bool own = false;
    _attr *a = attr_lookup(o, name, &own);   /* as attr_find, found once */
    if (!a)
        return 0;
    if (uintptr_t v = state_get(o, state_key(name, STATE_VISIBLE)))
        return v == 2;
    return setting_long_on(o, a, own, VEK_SYM("invisible")) ? 1 : 0;
}

t_vek_err object_attr_setenumenabled(void *o, symbol *name, long ac, const atom *av)
{
    if (ac < 0 || (ac && !av))
        return VEK_ERR_INVALID_PTR;
    if (!full(o) || !attr_find(o, name))
        return VEK_ERR_GENERIC;
    return state_set(o, state_key(name, STATE_ENUM), ac ? (uintptr_t)enum_flags(ac, av) : 0);
}

t_vek_err object_attr_getenumenabled(void *o, symbol *name, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    if (!attr_find(o, name))
        return VEK_ERR_GENERIC;
    *ac = 0;
    *av = nullptr;
    if (auto *flags = (const std::vector<atom> *)state_get(o, state_key(name, STATE_ENUM))) {
        *av = (atom *)sysmem_newptr((long)(flags->size() * sizeof(atom)));
        if (!*av)
            return VEK_ERR_OUT_OF_MEMORY;
        std::memcpy(*av, flags->data(), flags->size() * sizeof(atom));
        *ac = (long)flags->size();
        return VEK_ERR_NONE;
    }
    if (object_attr_attr_getvalueof(o, name, VEK_SYM("enumenabled"), ac, av) != VEK_ERR_NONE) {
        *ac = 0;
        *av = nullptr;
    }
    return VEK_ERR_NONE;
}

/* Tests. */

long object_attr_usercanget(void *o, symbol *name)
{
    _attr *a = attr_find(o, name);
    return a && !(a->flags & ATTR_GET_OPAQUE_USER) ? 1 : 0;
}

long object_attr_usercanset(void *o, symbol *name)
{
    _attr *a = attr_find(o, name);
    return a && !(a->flags & ATTR_SET_OPAQUE_USER) ? 1 : 0;
}

long object_attr_inspectable(void *o, symbol *name)
{
    return object_attr_usercanget(o, name) && !setting_of(o, name, VEK_SYM("alias")) &&
           !object_attr_getinvisible(o, name) && !setting_long(o, name, "dynamicattr");
}

long object_attr_frozen(void *o, symbol *name) { return setting_long(o, name, "frozen") ? 1 : 0; }
long object_attr_unique(void *o, symbol *name) { return setting_long(o, name, "unique") ? 1 : 0; }
long object_attr_jboxattr(void *o, symbol *name) { return setting_long(o, name, "jboxattr") ? 1 : 0; }

long object_attr_instanceattr(void *o, symbol *name)
{
    return attr_find_instance(o, name) || setting_long(o, name, "instanceattr") ? 1 : 0;
}

long object_attr_numeric(void *o, symbol *name)
{
    _attr *a = attr_find(o, name);
    if (!a || a->size != 1 || (a->fieldtype & FT_ARRAY))
        return 0;
    symbol *t = a->type;
    if (t == VEK_SYM("float32") || t == VEK_SYM("float64") || t == VEK_SYM("atom_float"))
        return 2;
    if (t == VEK_SYM("char") || t == VEK_SYM("long") || t == VEK_SYM("atom_long"))
        return 1;
    return 0;
}

long objectlist_attr_isparam(_linklist *list, symbol *name)
{
    void *o = list ? linklist_getindex(list, 0) : nullptr;
    return o && attr_find(o, VEK_SYM("parameter_enable")) &&
           setting_sym(o, name, "category") == VEK_SYM("Parameter");
}

long objectlist_params_purgeable(_linklist *list, symbol *name)
{
    void *o = list ? linklist_getindex(list, 0) : nullptr;
    symbol *enable = VEK_SYM("parameter_enable");
    if (!o || !attr_find(o, name) || !attr_find(o, enable) || object_attr_getlong(o, enable) != 0)
        return 0;
    if (name == enable || name == VEK_SYM("parameter_mappable"))
        return 0;
    return setting_sym(o, name, "category") == VEK_SYM("Parameter");
}

VEK_END_C

/* "foo values" sets the attribute foo, "getfoo" sends its value out of the
 * dumpout outlet as "foo values"; the flags 0x2 and 0x1 close them. */
t_vek_err attr_dispatch(void *o, symbol *sel, long argc, const atom *argv, bool *handled)
{
    *handled = false;
    symbol *name = nullptr;
    long get = 0;
    if (object_attr_method(o, sel, &name, &get) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _attr *a = attr_find(o, name);
    if (!get) {
        if (a->flags & ATTR_SET_OPAQUE)
            return VEK_ERR_GENERIC;
        *handled = true;
        return object_attr_setvalueof(o, name, argc, argv);
    }
    if (a->flags & ATTR_GET_OPAQUE)
        return VEK_ERR_GENERIC;
    *handled = true;
    atom room[kRoom];
    long ac = kRoom;
    atom *av = room;
    t_vek_err err = attr_get(o, a, &ac, &av);
    if (err == VEK_ERR_NONE)
        object_obex_dumpout(o, name, ac, av);
    if (av != room)
        sysmem_freeptr(av);
    return err;
}
