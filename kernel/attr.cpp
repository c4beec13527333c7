/* Attribute records: the classes "attr", "attr_offset" and
 * "attr_offset_array", their standard accessors and filters, the messages
 * every attribute answers, class attributes, their settings (attribute-of-
 * attribute values) and sticky settings.
 *
 * An attribute either keeps its own value (offset -1) or reads and writes a
 * field of the object at a byte offset, laid out by its type. A null getter
 * or setter means the standard accessor for that layout, so "getmethod"
 * always answers a callable function and "setmethod" with null restores it.
 * Settings are standalone attributes owned by the record they describe;
 * those declared on a class wait as plain values until first asked for. */
#include "kernel/attr_private.h"
#include "kernel/attrlists.h"
#include "kernel/quicklock.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace {

using namespace vekattr;

vekclass *s_class_attr, *s_class_offset, *s_class_array;
std::mutex s_own_mutex;   /* guards the own values of standalone attributes */

struct filterrec {
    long clip, usemin, usemax;
    double min, max, scale;
    method proc;            /* (object, attribute, count, atoms) -> error code */
};

typedef t_vek_err (*filter_fn)(void *o, void *attr, long argc, atom *argv);

symbol *type_or_atom(symbol *type)
{
    return type && type->name[0] ? type : VEK_SYM("atom");
}

long layout_of(symbol *type)
{
    if (type == VEK_SYM("char"))
        return FT_CHAR;
    if (type == VEK_SYM("long") || type == VEK_SYM("atom_long"))
        return FT_LONG;
    if (type == VEK_SYM("float32"))
        return FT_FLOAT32;
    if (type == VEK_SYM("float64") || type == VEK_SYM("atom_float"))
        return FT_FLOAT64;
    if (type == VEK_SYM("symbol"))
        return FT_SYM;
    if (type == VEK_SYM("object"))
        return FT_OBJ;
    return FT_ATOM;
}

long layout_size(long kind)
{
    switch (kind) {
    case FT_CHAR: return 1;
    case FT_FLOAT32: return (long)sizeof(float);
    case FT_ATOM: return (long)sizeof(atom);
    default: return 8;
    }
}

/* Truncates toward zero; values past the range of a long saturate, NaN is 0. */
t_atom_long double_to_long(double d)
{
    if (!(d == d))
        return 0;
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return (t_atom_long)d;
}

t_atom_long as_long(const atom *a)
{
    if (a->a_type == ATOM_LONG)
        return a->a_w.w_long;
    if (a->a_type == ATOM_FLOAT)
        return double_to_long(a->a_w.w_float);
    return 0;
}

double as_double(const atom *a)
{
    if (a->a_type == ATOM_FLOAT)
        return a->a_w.w_float;
    if (a->a_type == ATOM_LONG)
        return (double)a->a_w.w_long;
    return 0.0;
}

void read_field(long kind, const char *p, atom *out)
{
    switch (kind) {
    case FT_CHAR:
        out->a_type = ATOM_LONG;
        out->a_w.w_long = *(const unsigned char *)p;
        break;
    case FT_LONG:
        out->a_type = ATOM_LONG;
        std::memcpy(&out->a_w.w_long, p, sizeof(t_atom_long));
        break;
    case FT_FLOAT32: {
        float f;
        std::memcpy(&f, p, sizeof f);
        out->a_type = ATOM_FLOAT;
        out->a_w.w_float = f;
        break;
    }
    case FT_FLOAT64:
        out->a_type = ATOM_FLOAT;
        std::memcpy(&out->a_w.w_float, p, sizeof(double));
        break;
    case FT_SYM: {
        symbol *s;
        std::memcpy(&s, p, sizeof s);
        out->a_type = ATOM_SYM;
        out->a_w.w_sym = s ? s : VEK_SYM("");
        break;
    }
    case FT_OBJ:
        out->a_type = ATOM_OBJ;
        std::memcpy(&out->a_w.w_obj, p, sizeof(object *));
        break;
    default:
        std::memcpy(out, p, sizeof(atom));
        break;
    }
}

void write_field(long kind, char *p, const atom *in)
{
    switch (kind) {
    case FT_CHAR: {
        t_atom_long v = as_long(in);
        *(unsigned char *)p = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
        break;
    }
    case FT_LONG: {
        t_atom_long v = as_long(in);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case FT_FLOAT32: {
        float f = (float)as_double(in);
        std::memcpy(p, &f, sizeof f);
        break;
    }
    case FT_FLOAT64: {
        double d = as_double(in);
        std::memcpy(p, &d, sizeof d);
        break;
    }
    case FT_SYM: {
        symbol *s = in->a_type == ATOM_SYM && in->a_w.w_sym ? in->a_w.w_sym : VEK_SYM("");
        std::memcpy(p, &s, sizeof s);
        break;
    }
    case FT_OBJ: {
        object *o = in->a_type == ATOM_OBJ ? in->a_w.w_obj : nullptr;
        std::memcpy(p, &o, sizeof o);
        break;
    }
    default:
        std::memcpy(p, in, sizeof(atom));
        break;
    }
}

/* n atoms in the caller's places: the given block when it holds them, else a
 * new one the caller frees. No value is count 0 with the pointer left alone. */
t_vek_err make_room(long n, long *ac, atom **av)
{
    if (n <= 0) {
        *ac = 0;
        return VEK_ERR_NONE;
    }
    if (!(*av && *ac >= n)) {
        atom *block = (atom *)sysmem_newptr(n * (long)sizeof(atom));
        if (!block)
            return VEK_ERR_OUT_OF_MEMORY;
        *av = block;
    }
    *ac = n;
    return VEK_ERR_NONE;
}

long array_count(const _attr *a, const char *base)
{
    if (a->sizeoffset < 0)
        return a->size;
    long n;
    std::memcpy(&n, base + a->sizeoffset, sizeof n);
    return n < 0 ? 0 : n > a->size ? a->size : n;
}

t_vek_err std_get(void *o, void *attr, long *ac, atom **av)
{
    _attr *a = (_attr *)attr;
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    if (a->offset < 0) {
        std::lock_guard<std::mutex> lock(s_own_mutex);
        t_vek_err err = make_room(a->ownc, ac, av);
        if (err == VEK_ERR_NONE && a->ownc)
            std::memcpy(*av, a->ownv, a->ownc * sizeof(atom));
        return err;
    }
    if (!o)
        return VEK_ERR_GENERIC;
    const char *base = (const char *)o;
    long kind = a->fieldtype & FT_KIND;
    long n = (a->fieldtype & FT_ARRAY) ? array_count(a, base) : 1;
    t_vek_err err = make_room(n, ac, av);
    if (err != VEK_ERR_NONE)
        return err;
    long step = layout_size(kind);
    for (long i = 0; i < n; i++)
        read_field(kind, base + a->offset + i * step, *av + i);
    return VEK_ERR_NONE;
}

t_vek_err std_set(void *o, void *attr, long ac, atom *av)
{
    _attr *a = (_attr *)attr;
    if (ac < 0 || (ac && !av))
        return VEK_ERR_INVALID_PTR;
    if (a->offset < 0) {
        atom *copy = nullptr;
        if (ac) {
            copy = (atom *)sysmem_newptr(ac * (long)sizeof(atom));
            if (!copy)
                return VEK_ERR_OUT_OF_MEMORY;
            std::memcpy(copy, av, ac * sizeof(atom));
        }
        atom *old;
        {
            std::lock_guard<std::mutex> lock(s_own_mutex);
            old = a->ownv;
            a->ownv = copy;
            a->ownc = ac;
        }
        sysmem_freeptr(old);
        attr_lookups_changed();
        return VEK_ERR_NONE;
    }
    if (!o)
        return VEK_ERR_GENERIC;
    char *base = (char *)o;
    long kind = a->fieldtype & FT_KIND;
    if (!(a->fieldtype & FT_ARRAY)) {
        if (ac < 1)
            return VEK_ERR_GENERIC;
        write_field(kind, base + a->offset, av);
        return VEK_ERR_NONE;
    }
    long n = ac < a->size ? ac : a->size;
    long step = layout_size(kind);
    for (long i = 0; i < n; i++)
        write_field(kind, base + a->offset + i * step, av + i);
    if (a->sizeoffset >= 0)
        std::memcpy(base + a->sizeoffset, &n, sizeof n);
    return VEK_ERR_NONE;
}

/* The set filter on atoms the caller lets it change: the procedure first,
 * then the clip, so a stored value always lies within the declared range. */
t_vek_err filter_run(void *o, _attr *a, long ac, atom *av)
{
    filterrec *f = (filterrec *)a->filterset;
    if (!f)
        return VEK_ERR_NONE;
    if (f->proc) {
        t_vek_err err = ((filter_fn)f->proc)(o, a, ac, av);
        if (err != VEK_ERR_NONE)
            return err;
    }
    if (f->clip) {
        for (long i = 0; i < ac; i++) {
            if (av[i].a_type != ATOM_LONG && av[i].a_type != ATOM_FLOAT)
                continue;
            if (av[i].a_type == ATOM_LONG && f->scale == 1.0) { /* exact for every long */
                t_atom_long n = av[i].a_w.w_long;
                if (f->usemin && (double)n < f->min)
                    n = double_to_long(f->min);
                if (f->usemax && (double)n > f->max)
                    n = double_to_long(f->max);
                av[i].a_w.w_long = n;
                continue;
            }
            double v = as_double(av + i) * f->scale;
            if (f->usemin && v < f->min)
                v = f->min;
            if (f->usemax && v > f->max)
                v = f->max;
            if (av[i].a_type == ATOM_LONG)
                av[i].a_w.w_long = double_to_long(v);
            else
                av[i].a_w.w_float = v;
        }
    }
    return VEK_ERR_NONE;
}

filterrec *filter_enforce(void **slot)
{
    if (!*slot) {
        filterrec *f = (filterrec *)sysmem_newptrclear(sizeof(filterrec));
        if (f)
            f->scale = 1.0;
        *slot = f;
    }
    return (filterrec *)*slot;
}

t_vek_err filter_proc_install(void *attr, bool set, method proc)
{
    if (!is_attr(attr))
        return VEK_ERR_INVALID_PTR;
    _attr *a = (_attr *)attr;
    filterrec *f = filter_enforce(set ? &a->filterset : &a->filterget);
    if (!f)
        return VEK_ERR_OUT_OF_MEMORY;
    f->proc = proc;
    return VEK_ERR_NONE;
}

void *filter_copy(void *f)
{
    if (!f)
        return nullptr;
    void *n = sysmem_newptr(sizeof(filterrec));
    if (n)
        std::memcpy(n, f, sizeof(filterrec));
    return n;
}

/* The messages of attribute records (all direct calls). */
void *msg_getname(_attr *a) { return a->name; }
void *msg_gettype(_attr *a) { return a->type; }
void *msg_getoffset(_attr *a) { return (void *)(t_ptr_int)a->offset; }
void *msg_get_filterset(_attr *a) { return a->filterset; }

void *msg_getmethod(_attr *a, symbol *which)
{
    if (which == VEK_SYM("get"))
        return a->get ? (void *)a->get : (void *)std_get;
    if (which == VEK_SYM("set"))
        return a->set ? (void *)a->set : (void *)std_set;
    return nullptr;
}

void *msg_setmethod(_attr *a, symbol *which, method fn)
{
    if (which == VEK_SYM("get"))
        a->get = fn;
    else if (which == VEK_SYM("set"))
        a->set = fn;
    else
        return (void *)(t_ptr_int)VEK_ERR_GENERIC;
    return nullptr;
}

void *msg_get_default(_attr *a, void *o, long *ac, atom **av)
{
    return (void *)(t_ptr_int)std_get(o, a, ac, av);
}

void *msg_set_default(_attr *a, void *o, long ac, atom *av)
{
    return (void *)(t_ptr_int)std_set(o, a, ac, av);
}

void *msg_setname(_attr *a, symbol *name)
{
    if (!name)
        return (void *)(t_ptr_int)VEK_ERR_INVALID_PTR;
    a->name = name;
    return nullptr;
}

void *msg_clone(_attr *a) { return attr_object_clone(a); }

_attr *attr_make_sym(vekclass *const *c, symbol *name, symbol *type, long flags, method get, method set)
{
    attr_initclasses();
    if (!name)
        return nullptr;
    _attr *a = (_attr *)object_alloc(*c);
    if (a)
        attr_object_setup(a, name, type, flags, get, set);
    return a;
}

_attr *attr_make(vekclass *const *c, const char *name, symbol *type, long flags, method get, method set)
{
    return name ? attr_make_sym(c, gensym(name), type, flags, get, set) : nullptr;
}

_attr *attr_from_atoms_sym(symbol *name, symbol *type, long flags, long ac, const atom *av)
{
    _attr *a = attr_make_sym(&s_class_attr, name, type, flags, nullptr, nullptr);
    if (a && ac > 0)
        std_set(nullptr, a, ac, const_cast<atom *>(av));
    return a;
}

_attr *attr_from_atoms(const char *name, symbol *type, long flags, long ac, atom *av)
{
    return name ? attr_from_atoms_sym(gensym(name), type, flags, ac, av) : nullptr;
}

/* Declarations name attributes and settings by text, mostly the same few
 * literals again and again, and give settings as text: per-thread caches
 * keyed by the text's address (checked against the text itself) or its
 * contents save the symbol lookups, the attribute lookup and the parsing
 * (literal_sym below). */

/* Bumped after every change that could make a lookup of a class attribute
 * by name find another record: adding, deleting, a new superclass, a class
 * freed. A lookup cached while a change was under way carries the count
 * from before, so the bump drops it. */
std::atomic<unsigned long> s_class_attrs_changed{0};

struct lastattr {
    vekclass *c;
    const char *text;
    _attr *a;
    unsigned long changes;
};
thread_local lastattr t_lastattr;

_attr *class_attr_named(vekclass *c, const char *attrname)
{
    if (!c || !attrname)
        return nullptr;
    unsigned long changes = s_class_attrs_changed.load(std::memory_order_acquire);
    lastattr &l = t_lastattr;
    if (l.c == c && l.text == attrname && l.changes == changes && l.a && std::strcmp(l.a->name->name, attrname) == 0)
        return l.a;
    _attr *a = attr_find_class(c, literal_sym(attrname));
    l = {c, attrname, a, changes};
    return a;
}

/* Texts of settings parsed before: short ones without quotes (whose reading
 * depends on the tokenizer's rules of the moment) and of a few atoms. */
struct parsedtext {
    char text[24];
    long ac;
    atom av[4];
};
thread_local parsedtext t_parsed[32];

/* The atoms of text in room (count first), else false to parse it anew. */
bool parsed_before(const char *text, parsedtext **slot)
{
    *slot = nullptr;
    unsigned h = 2166136261u;
    size_t n = 0;
    for (; text[n]; n++) {
        if (n + 1 >= sizeof t_parsed[0].text || text[n] == '"')
            return false;
        h = (h ^ (unsigned char)text[n]) * 16777619u;
    }
    parsedtext &e = t_parsed[h & 31];
    *slot = &e;
    return e.text[0] && std::strcmp(e.text, text) == 0;
}

void parsed_keep(parsedtext *slot, const char *text, long ac, const atom *av)
{
    if (!slot || ac > 4)
        return;
    std::strcpy(slot->text, text);
    slot->ac = ac;
    std::memcpy(slot->av, av, ac * sizeof(atom));
}

/* Settings declared on a class attribute wait as plain records (name, type,
 * flags, value) on it: making a full record, a table and a list for each
 * costs most of a class's registration, and most are never asked for. A
 * setting asked for by name gets its record made in its place; anything
 * that needs them all (the table, the order, a copy) makes every one and
 * files them in declaration order. Every waiting setting was declared after
 * every filed one: once filed, later declarations are filed at once. */
struct waitingsetting {
    symbol *name;
    symbol *type;
    int32_t flags;
    int32_t ac;             /* kMade once its record is made */
    union {
        atom one;           /* the value when it is one atom */
        atom *many;         /* else its atoms (owned) */
        _attr *record;      /* its record once asked for */
    };
    static constexpr int32_t kMade = -1;
    /* flags and count fit the record: else the setting is filed at once */
    static bool fits(long flags, long ac) { return flags == (int32_t)flags && ac >= 0 && ac <= INT32_MAX; }
    static waitingsetting of_record(_attr *r)
    {
        waitingsetting w{r->name, r->type, 0, kMade, {}};
        w.record = r;
        return w;
    }
    _attr *made() const { return ac == kMade ? record : nullptr; }
    const atom *value() const { return ac == 1 ? &one : ac > 1 ? many : nullptr; }
    void set_made(_attr *r)
    {
        free_atoms();
        ac = kMade;
        record = r;
    }
    /* the made record is no longer this one's (a table owns it) */
    void forget() { ac = 0; }
    void free_atoms()
    {
        if (ac > 1)
            std::free(many);
        ac = 0;
    }
    void release()
    {
        if (ac == kMade)
            object_free(record);
        free_atoms();
    }
};
static_assert(sizeof(waitingsetting) == 40, "a waiting setting is two pointers, two counts and an atom");

/* One block a record: the header, then capacity settings in declaration
 * order, one a name. A block declared from a list that is the same every
 * time (see setting_declare_shared) is shared by the records that have not
 * changed it: it is never changed, made into records in place or freed, and
 * a record takes a copy of its own before it changes any of it. */
struct waitingsettings {
    long count, capacity;   /* capacity -1: shared */
    bool shared() const { return capacity < 0; }
    waitingsetting *recs() { return reinterpret_cast<waitingsetting *>(this + 1); }
    waitingsetting *begin() { return recs(); }
    waitingsetting *end() { return recs() + count; }
    waitingsetting *find(symbol *name)
    {
        for (waitingsetting &r : *this)
            if (r.name == name)
                return &r;
        return nullptr;
    }
    /* rec in the place of one of its name (freed) or last; false when it
     * is new and the block has no room for it */
    bool place(const waitingsetting &rec)
    {
        if (waitingsetting *same = find(rec.name)) {
            if (!rec.made() || same->made() != rec.made()) {
                same->release();
                *same = rec;
            }
            return true;
        }
        if (count >= capacity)
            return false;
        recs()[count++] = rec;
        return true;
    }
    _attr *make(waitingsetting &r)
    {
        if (!r.made())
            if (_attr *made = attr_standalone_new(r.name, r.type, r.flags, r.ac, r.value()))
                r.set_made(made);
        return r.made();
    }
    /* w with room for n more (a new block for null), null when out of
     * memory; one at a time, it grows by doubling */
    static waitingsettings *roomier(waitingsettings *w, long n = 1)
    {
        if (w && w->count + n <= w->capacity)
            return w;
        long capacity = n > 1 ? (w ? w->count : 0) + n : w ? w->capacity * 2 : 4;
        auto *grown = (waitingsettings *)std::realloc(w, sizeof(waitingsettings) + capacity * sizeof(waitingsetting));
        if (!grown)
            return nullptr;
        if (!w)
            grown->count = 0;
        grown->capacity = capacity;
        return grown;
    }
    static void free(waitingsettings *w)
    {
        for (waitingsetting &r : *w)
            r.release();
        std::free(w);
    }
};

quicklock s_waiting_lock;     /* guards the waiting settings of every record */

/* A copy of a's shared waiting settings made a's own; null when out of
 * memory (a keeps the shared one). Out of line: most records share none. */
__attribute__((noinline)) waitingsettings *copy_shared_locked(_attr *a)
{
    auto *w = (waitingsettings *)a->waiting;
    auto *mine = (waitingsettings *)std::malloc(sizeof(waitingsettings) + w->count * sizeof(waitingsetting));
    if (!mine)
        return nullptr;
    mine->count = 0;
    mine->capacity = w->count;
    for (const waitingsetting &r : *w) {
        waitingsetting copy = r;
        if (r.ac > 1 && !(copy.many = (atom *)std::malloc(r.ac * sizeof(atom)))) {
            waitingsettings::free(mine);
            return nullptr;
        }
        if (r.ac > 1)
            std::memcpy(copy.many, r.many, r.ac * sizeof(atom));
        mine->recs()[mine->count++] = copy;
    }
    __atomic_store_n(&a->waiting, (void *)mine, __ATOMIC_RELEASE);
    return mine;
}

/* a's own waiting settings, copied out of a shared block first */
inline waitingsettings *own_waiting_locked(_attr *a)
{
    auto *w = (waitingsettings *)a->waiting;
    return w && w->shared() ? copy_shared_locked(a) : w;
}

/* Places rec among a's waiting settings, in the place of one of its name
 * (freed) or last; waits is false when a's settings are filed already. */
t_vek_err setting_wait_locked(_attr *a, const waitingsetting &rec, bool *waits)
{
    *waits = !a->settings;
    if (!*waits)
        return VEK_ERR_NONE;
    auto *w = own_waiting_locked(a);
    if (!w && a->waiting)
        return VEK_ERR_OUT_OF_MEMORY;
    if (w && w->place(rec))
        return VEK_ERR_NONE;
    waitingsettings *room = waitingsettings::roomier(w);
    if (!room)
        return VEK_ERR_OUT_OF_MEMORY;
    room->recs()[room->count++] = rec;
    __atomic_store_n(&a->waiting, (void *)room, __ATOMIC_RELEASE);
    return VEK_ERR_NONE;
}

bool setting_waits(_attr *a, const waitingsetting &rec)
{
    bool waits = false;
    std::lock_guard<quicklock> lock(s_waiting_lock);
    return setting_wait_locked(a, rec, &waits) == VEK_ERR_NONE && waits;
}

/* The waiting record of a setting declared by value, its atoms copied. */
t_vek_err waiting_of(symbol *name, symbol *type, long flags, long ac, const atom *av, waitingsetting *rec)
{
    if (ac < 0 || !av)
        ac = 0;
    *rec = waitingsetting{name, type, (int32_t)flags, 0, {}};
    if (ac == 1)
        rec->one = *av;
    else if (ac > 1 && !(rec->many = (atom *)std::malloc(ac * sizeof(atom))))
        return VEK_ERR_OUT_OF_MEMORY;
    else if (ac > 1)
        std::memcpy(rec->many, av, ac * sizeof(atom));
    rec->ac = (int32_t)ac;
    return VEK_ERR_NONE;
}

/* A setting declared by value: it waits, or is filed at once. */
t_vek_err setting_wait(_attr *a, symbol *name, symbol *type, long flags, long ac, const atom *av)
{
    if (waitingsetting::fits(flags, ac < 0 || !av ? 0 : ac)) {
        waitingsetting rec;
        if (t_vek_err err = waiting_of(name, type, flags, ac, av, &rec))
            return err;
        if (setting_waits(a, rec))
            return VEK_ERR_NONE;
        rec.free_atoms();
    }
    _attr *s = attr_standalone_new(name, type, flags, ac, av);
    if (!s)
        return VEK_ERR_OUT_OF_MEMORY;
    setting_put(a, s, true);
    return VEK_ERR_NONE;
}

/* A setting given as a record: it waits in its place, or is filed at once. */
void setting_wait_made(_attr *a, _attr *setting)
{
    if (!setting_waits(a, waitingsetting::of_record(setting)))
        setting_put(a, setting, true);
}

t_vek_err class_setting_declare(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags,
                                long ac, const atom *av)
{
    _attr *a = class_attr_named(c, attrname);
    return a ? setting_declare(a, literal_sym(setting), type, flags, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

} // namespace

namespace vekattr {

std::atomic<unsigned long> s_attr_lookups_changed{0};

void attr_lookups_changed() { s_attr_lookups_changed.fetch_add(1, std::memory_order_acq_rel); }

t_vek_err setting_declare(_attr *a, symbol *name, symbol *type, long flags, long ac, const atom *av)
{
    t_vek_err err = setting_wait(a, name, type, flags, ac, av);
    attr_lookups_changed();
    return err;
}

t_vek_err setting_declare_list(_attr *a, long n, const t_attr_setting_decl *decls)
{
    t_vek_err first = VEK_ERR_NONE;
    long i = 0, declared = 0;
    {
        /* the leading ones that wait, under one hold of the lock, in a
         * block made roomy enough for all of them at once */
        std::lock_guard<quicklock> lock(s_waiting_lock);
        if (n > 1 && !a->settings && (own_waiting_locked(a) || !a->waiting))
            if (waitingsettings *room = waitingsettings::roomier((waitingsettings *)a->waiting, n))
                __atomic_store_n(&a->waiting, (void *)room, __ATOMIC_RELEASE);
        for (; i < n; i++) {
            const t_attr_setting_decl &d = decls[i];
            if (!waitingsetting::fits(d.flags, d.ac < 0 || !d.av ? 0 : d.ac))
                break; /* filed at once, below */
            waitingsetting rec;
            t_vek_err err = d.setting ? waiting_of(d.setting, d.type, d.flags, d.ac, d.av, &rec)
                                      : (t_vek_err)VEK_ERR_INVALID_PTR;
            bool waits = false;
            if (err == VEK_ERR_NONE && (setting_wait_locked(a, rec, &waits) != VEK_ERR_NONE || !waits)) {
                rec.free_atoms();
                break; /* filed at once, below */
            }
            declared += d.setting != nullptr;
            if (err != VEK_ERR_NONE && first == VEK_ERR_NONE)
                first = err;
        }
    }
    if (declared)
        s_attr_lookups_changed.fetch_add((unsigned long)declared, std::memory_order_acq_rel);
    for (; i < n; i++) {
        const t_attr_setting_decl &d = decls[i];
        t_vek_err err = d.setting ? setting_declare(a, d.setting, d.type, d.flags, d.ac, d.av)
                                  : (t_vek_err)VEK_ERR_INVALID_PTR;
        if (err != VEK_ERR_NONE && first == VEK_ERR_NONE)
            first = err;
    }
    return first;
}

namespace {

/* The blocks shared by setting_declare_shared, one a list (s_waiting_lock);
 * kept for the run. */
struct sharedlist {
    const t_attr_setting_decl *decls;
    long n;
    waitingsettings *block;
};
sharedlist s_shared[8];
long s_shared_count;

/* The shared block of n declarations, made on first use as
 * setting_declare_list would make it; null when one cannot wait in it. */
waitingsettings *shared_block_locked(long n, const t_attr_setting_decl *decls)
{
    for (long i = 0; i < s_shared_count; i++)
        if (s_shared[i].decls == decls && s_shared[i].n == n)
            return s_shared[i].block;
    if (s_shared_count == (long)(sizeof s_shared / sizeof s_shared[0]))
        return nullptr;
    auto *w = (waitingsettings *)std::malloc(sizeof(waitingsettings) + n * sizeof(waitingsetting));
    if (!w)
        return nullptr;
    w->count = 0;
    w->capacity = n;
    for (long i = 0; i < n; i++) {
        const t_attr_setting_decl &d = decls[i];
        waitingsetting rec;
        if (!d.setting || !waitingsetting::fits(d.flags, d.ac < 0 || !d.av ? 0 : d.ac) || waiting_of(d.setting, d.type, d.flags, d.ac, d.av, &rec) != VEK_ERR_NONE) {
            waitingsettings::free(w);
            return nullptr;
        }
        w->place(rec);
    }
    w->capacity = -1;
    s_shared[s_shared_count++] = {decls, n, w};
    return w;
}

} // namespace

t_vek_err setting_declare_shared(_attr *a, long n, const t_attr_setting_decl *decls)
{
    if (n > 0) {
        std::lock_guard<quicklock> lock(s_waiting_lock);
        if (!a->settings && !a->waiting)
            if (waitingsettings *block = shared_block_locked(n, decls)) {
                __atomic_store_n(&a->waiting, (void *)block, __ATOMIC_RELEASE);
                s_attr_lookups_changed.fetch_add((unsigned long)n, std::memory_order_acq_rel);
                return VEK_ERR_NONE;
            }
    }
    return setting_declare_list(a, n, decls);
}

void append_names(_linklist *order, std::vector<symbol *> &names)
{
    if (!order)
        return;
    if (names.empty()) { /* an order list names each attribute once */
        names.reserve((size_t)linklist_getsize(order));
        linklist_funall(order, [](void *item, void *arg) {
            ((std::vector<symbol *> *)arg)->push_back((symbol *)item);
        }, &names);
        return;
    }
    linklist_funall(order, [](void *item, void *arg) {
        auto &v = *(std::vector<symbol *> *)arg;
        if (std::find(v.begin(), v.end(), (symbol *)item) == v.end())
            v.push_back((symbol *)item);
    }, &names);
}

quicklock &make_mutex()
{
    static quicklock m;
    return m;
}

t_vek_err symbols_out(const std::vector<symbol *> &v, long *count, symbol ***names)
{
    *count = 0;
    *names = nullptr;
    if (v.empty())
        return VEK_ERR_NONE;
    *names = (symbol **)sysmem_newptr((long)(v.size() * sizeof(symbol *)));
    if (!*names)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(*names, v.data(), v.size() * sizeof(symbol *));
    *count = (long)v.size();
    return VEK_ERR_NONE;
}

bool is_attr(void *o)
{
    return object_valid_fast(o) && class_method(vek_class_of(o), VEK_SYM("getname")) == (method)msg_getname;
}

_hashtab *table_enforce(_hashtab **slot, long flags, bool *made, long slots)
{
    if (made)
        *made = false;
    _hashtab *t = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (t)
        return t;
    _hashtab *n = hashtab_new(slots);
    if (!n)
        return nullptr;
    hashtab_flags(n, flags);
    hashtab_grows(n);
    _hashtab *expected = nullptr;
    if (__atomic_compare_exchange_n(slot, &expected, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        if (made)
            *made = true;
        return n;
    }
    object_free(n);
    return expected;
}

_linklist *list_enforce(_linklist **slot, long flags)
{
    _linklist *l = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (l)
        return l;
    _linklist *n = linklist_new();
    if (!n)
        return nullptr;
    linklist_flags(n, flags);
    _linklist *expected = nullptr;
    if (__atomic_compare_exchange_n(slot, &expected, n, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return n;
    object_free(n);
    return expected;
}

void class_attrs_changed()
{
    s_class_attrs_changed.fetch_add(1, std::memory_order_acq_rel);
    attr_lookups_changed();
}

struct textsym {
    const char *text;
    symbol *sym;
};
thread_local textsym t_syms[128];

symbol *literal_sym(const char *text)
{
    textsym &e = t_syms[((uintptr_t)text >> 2 ^ (uintptr_t)text >> 9) & 127];
    if (e.text == text && std::strcmp(e.sym->name, text) == 0)
        return e.sym;
    e = {text, gensym(text)};
    return e.sym;
}

void attr_initclasses()
{
    vek_once([] {
        symbol *nobox = VEK_SYM("nobox");
        vekclass **slots[] = {&s_class_attr, &s_class_offset, &s_class_array};
        const char *names[] = {"attr", "attr_offset", "attr_offset_array"};
        for (int i = 0; i < 3; i++) {
            vekclass *c = class_new(names[i], nullptr, (method)attr_object_delete, sizeof(_attr), nullptr,
                                    ATOM_NOTHING, 0);
            attr_setup_class(c);
            class_register(nobox, c);
            *slots[i] = c;
        }
    });
}

/* Lookups of class attributes by name, found or not, a thousand per
 * thread: a box asks the same names of its class again and again (a
 * parameter box a few hundred of them, over its own class and those of
 * its parts), spread by a multiplicative hash over pairs of rows. A pair
 * keeps the two names last looked up in it, the newer first: with rows
 * of one name each, names that happen to share a row would push each
 * other out at every box. */
struct foundattr {
    vekclass *c;
    symbol *name;
    _attr *a;
    unsigned long changes;
};
constexpr int kFoundBits = 10;

/* The rows are mapped at a thread's first lookup: in the thread's static
 * block they would be cleared, page by page, at the start of every thread,
 * looking attributes up or not. Fresh pages come zeroed; they are mapped
 * in one call, since the hash spreads even a start's lookups over all of
 * them (and a page first read, then written, takes two faults). A thread
 * past its exit clean-up looks up uncached. */
constexpr size_t kFoundBytes = sizeof(foundattr) << kFoundBits;
foundattr *const kFoundGone = reinterpret_cast<foundattr *>(alignof(foundattr));
thread_local foundattr *t_found = nullptr;

struct foundrows {
    ~foundrows()
    {
        if (t_found && t_found != kFoundGone)
            munmap(t_found, kFoundBytes);
        t_found = kFoundGone;
    }
};

__attribute__((noinline)) foundattr *found_rows_made()
{
    if (t_found == kFoundGone)
        return nullptr;
    void *m = mmap(nullptr, kFoundBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    t_found = (foundattr *)m;
    static thread_local foundrows freed_at_exit;
    (void)freed_at_exit;
    return t_found;
}

/* A lookup the rows do not answer: it walks the class tables and keeps the
 * answer in the pair, when there is one. */
static __attribute__((noinline)) _attr *class_search(vekclass *c, symbol *name, foundattr *pair, unsigned long changes)
{
    vekclass *from = c;
    _attr *found = nullptr;
    for (; c && !found; c = c->c_superclass) {
        void *a = nullptr;
        if (c->c_attributes && hashtab_lookup(c->c_attributes, name, &a) == VEK_ERR_NONE && a)
            found = (_attr *)a;
    }
    if (pair) {
        pair[1] = pair[0];
        pair[0] = {from, name, found, changes};
    }
    return found;
}

_attr *attr_find_class(vekclass *c, symbol *name)
{
    unsigned long changes = s_class_attrs_changed.load(std::memory_order_acquire);
    foundattr *rows = t_found;
    if (__builtin_expect(!rows || rows == kFoundGone, 0))
        rows = found_rows_made();
    if (__builtin_expect(!rows || !c, 0))
        return class_search(c, name, nullptr, changes);
    uint64_t key = ((uint64_t)(uintptr_t)name ^ (uint64_t)(uintptr_t)c * 0x9E3779B97F4A7C15ull) * 0xD6E8FEB86659FD93ull;
    foundattr *pair = rows + 2 * (key >> (64 - kFoundBits + 1));
    if (pair[0].c == c && pair[0].name == name && pair[0].changes == changes)
        return pair[0].a;
    if (pair[1].c == c && pair[1].name == name && pair[1].changes == changes)
        return pair[1].a;
    return class_search(c, name, pair, changes);
}

t_vek_err attr_get(void *o, _attr *a, long *ac, atom **av)
{
    attr_getter fn = a->get ? (attr_getter)a->get : std_get;
    t_vek_err err = fn(o, a, ac, av);
    filterrec *f = (filterrec *)a->filterget;
    if (err == VEK_ERR_NONE && f && f->proc && ac && av && *ac > 0)
        err = ((filter_fn)f->proc)(o, a, *ac, *av);
    return err;
}

t_vek_err attr_set(void *o, _attr *a, long ac, const atom *av)
{
    attr_setter fn = a->set ? (attr_setter)a->set : std_set;
    if (!a->filterset || ac <= 0 || !av)
        return fn(o, a, ac, const_cast<atom *>(av));
    /* the filter may rewrite the atoms: it works on a copy */
    atom local[16];
    atom *copy = ac <= 16 ? local : (atom *)sysmem_newptr(ac * (long)sizeof(atom));
    if (!copy)
        return VEK_ERR_OUT_OF_MEMORY;
    std::memcpy(copy, av, ac * sizeof(atom));
    t_vek_err err = attr_filterset_wrap_method(o, a, ac, copy, (method)fn);
    if (copy != local)
        sysmem_freeptr(copy);
    return err;
}

_attr *attr_standalone_new(symbol *name, symbol *type, long flags, long ac, const atom *av)
{
    return attr_from_atoms_sym(name, type, flags, ac, av);
}

void settings_make(_attr *a)
{
    if (!__atomic_load_n(&a->waiting, __ATOMIC_ACQUIRE))
        return;
    std::lock_guard<quicklock> lock(s_waiting_lock);
    auto *w = (waitingsettings *)a->waiting;
    if (!w)
        return;
    bool shared = w->shared();
    for (waitingsetting &r : *w) {
        if (_attr *s = shared ? attr_standalone_new(r.name, r.type, r.flags, r.ac, r.value()) : w->make(r))
            setting_store(a, s, true);
        if (!shared)
            r.forget(); /* filed: the table owns it */
    }
    __atomic_store_n(&a->waiting, (void *)nullptr, __ATOMIC_RELEASE);
    if (!shared)
        waitingsettings::free(w);
}

void settings_free_waiting(_attr *a)
{
    auto *w = (waitingsettings *)a->waiting;
    a->waiting = nullptr;
    if (w && !w->shared())
        waitingsettings::free(w);
}

_attr *setting_find(_attr *a, symbol *setting)
{
    if (!a || !setting)
        return nullptr;
    if (__atomic_load_n(&a->waiting, __ATOMIC_ACQUIRE)) {
        std::lock_guard<quicklock> lock(s_waiting_lock);
        auto *w = (waitingsettings *)a->waiting;
        if (w && w->shared() && w->find(setting))
            w = own_waiting_locked(a);   /* the record made is this one's own */
        if (waitingsetting *r = w ? w->find(setting) : nullptr)
            return w->make(*r);
    }
    void *s = nullptr;
    if (a->settings)
        hashtab_lookup(a->settings, setting, &s);
    return (_attr *)s;
}

_attr *setting_find_value(_attr *a, symbol *setting, long *ac, atom **av, bool *waited, t_vek_err *err)
{
    *waited = false;
    if (!a || !setting)
        return nullptr;
    if (__atomic_load_n(&a->waiting, __ATOMIC_ACQUIRE)) {
        std::lock_guard<quicklock> lock(s_waiting_lock);
        auto *w = (waitingsettings *)a->waiting;
        if (waitingsetting *r = w ? w->find(setting) : nullptr) {
            if (_attr *made = r->made())
                return made;
            *waited = true;
            *err = make_room(r->ac, ac, av);
            if (*err == VEK_ERR_NONE && r->ac > 0)
                std::memcpy(*av, r->value(), r->ac * sizeof(atom));
            return nullptr;
        }
    }
    void *s = nullptr;
    if (a->settings)
        hashtab_lookup(a->settings, setting, &s);
    return (_attr *)s;
}

void setting_put(_attr *a, _attr *setting, bool replace)
{
    settings_make(a);
    setting_store(a, setting, replace);
}

void setting_store(_attr *a, _attr *setting, bool replace)
{
    bool made = false;
    _hashtab *t = table_enforce(&a->settings, HASHTAB_FLAG_OBJECTS, &made);
    _linklist *order = list_enforce(&a->settingorder, LINKLIST_FLAG_DATA);
    if (!t || !order) {
        object_free(setting);
        return;
    }
    void *found = nullptr;
    if (!made) /* a table just made is empty */
        hashtab_lookup(t, setting->name, &found);
    _attr *old = (_attr *)found;
    if (old == setting)
        return;
    if (old && !replace) {
        object_free(setting);
        return;
    }
    hashtab_store(t, setting->name, setting);
    if (!old)
        linklist_append(order, setting->name);
    attr_lookups_changed();
}

t_vek_err setting_setvalue(_attr *holder, symbol *setting, symbol *type, long ac, const atom *av)
{
    if (_attr *s = setting_find(holder, setting))
        return attr_set(nullptr, s, ac, av);
    _attr *s = attr_standalone_new(setting, type, 0, ac, av);
    if (!s)
        return VEK_ERR_OUT_OF_MEMORY;
    setting_put(holder, s, true);
    return VEK_ERR_NONE;
}

void sticky_apply(_hashtab *sticky, _attr *a)
{
    if (!sticky || hashtab_getsize(sticky) == 0)
        return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(sticky, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *value = nullptr;
        if (setting_find(a, keys[i]) || hashtab_lookup(sticky, keys[i], &value) != VEK_ERR_NONE)
            continue;
        void *copy = object_clone(value);
        if (is_attr(copy))
            setting_put(a, (_attr *)copy, false);
        else if (copy)
            object_free(copy);
    }
    sysmem_freeptr(keys);
}

t_vek_err sticky_store(_hashtab **slot, symbol *name, object *value)
{
    _hashtab *t = table_enforce(slot, HASHTAB_FLAG_OBJECTS);
    if (!t)
        return VEK_ERR_OUT_OF_MEMORY;
    if (is_attr(value))
        ((_attr *)value)->name = name; /* copies are filed under their own name */
    void *old = nullptr;
    if (hashtab_lookup(t, name, &old) == VEK_ERR_NONE && old == value)
        return VEK_ERR_NONE;
    return hashtab_store(t, name, value);
}

t_vek_err sticky_clear(_hashtab *t, symbol *name)
{
    if (!t || hashtab_getsize(t) == 0)
        return VEK_ERR_GENERIC;
    if (!name || name == VEK_SYM("all")) {
        hashtab_clear(t);
        return VEK_ERR_NONE;
    }
    return hashtab_delete(t, name) == VEK_ERR_NONE ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

_hashtab **sticky_table(symbol *kind, _hashtab **attrs, _hashtab **methods)
{
    if (kind == VEK_SYM("sticky_attr"))
        return attrs;
    if (kind == VEK_SYM("sticky_method"))
        return methods;
    return nullptr;
}

} // namespace vekattr

VEK_BEGIN_C

void attr_initclass(void) { attr_initclasses(); }

unsigned long attr_lookup_changes(void) { return s_attr_lookups_changed.load(std::memory_order_acquire); }
unsigned long class_attr_changes(void) { return s_class_attrs_changed.load(std::memory_order_acquire); }

void attr_setup_class(vekclass *c)
{
    if (!c)
        return;
    struct { method fn; const char *name; } msgs[] = {
        {(method)msg_getname, "getname"},         {(method)msg_gettype, "gettype"},
        {(method)msg_getoffset, "getoffset"},     {(method)msg_getmethod, "getmethod"},
        {(method)msg_setmethod, "setmethod"},     {(method)msg_get_default, "get_default"},
        {(method)msg_set_default, "set_default"}, {(method)msg_get_filterset, "get_filterset"},
        {(method)msg_setname, "setname"},         {(method)msg_clone, "object_clone"},
    };
    for (auto &m : msgs)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
}

t_vek_err attr_object_setup(_attr *a, symbol *name, symbol *type, long flags, method get, method set)
{
    if (!a || !name)
        return VEK_ERR_INVALID_PTR;
    a->name = name;
    a->type = type_or_atom(type);
    a->flags = flags;
    a->get = get;
    a->set = set;
    a->offset = -1;
    a->size = 1;
    a->sizeoffset = -1;
    a->fieldtype = layout_of(a->type);
    return VEK_ERR_NONE;
}

void attr_object_delete(_attr *a)
{
    if (!a)
        return;
    attr_lookups_changed();
    settings_free_waiting(a);
    sysmem_freeptr(a->ownv);
    sysmem_freeptr(a->filterget);
    sysmem_freeptr(a->filterset);
    if (a->settings)
        object_free(a->settings);
    if (a->settingorder)
        object_free(a->settingorder);
    a->ownv = nullptr;
    a->ownc = 0;
    a->filterget = a->filterset = nullptr;
    a->settings = nullptr;
    a->settingorder = nullptr;
}

_attr *attr_object_clone(_attr *a)
{
    if (!object_valid_fast(a))
        return nullptr;
    _attr *n = (_attr *)object_alloc(vek_class_of(a));
    if (!n)
        return nullptr;
    attr_object_setup(n, a->name, a->type, a->flags, a->get, a->set);
    n->offset = a->offset;
    n->size = a->size;
    n->sizeoffset = a->sizeoffset;
    n->fieldtype = a->fieldtype;
    n->filterget = filter_copy(a->filterget);
    n->filterset = filter_copy(a->filterset);
    if (a->offset < 0) {
        long ac = 0;
        atom *av = nullptr;
        if (std_get(nullptr, a, &ac, &av) == VEK_ERR_NONE && ac) {
            n->ownc = ac;
            n->ownv = av;
        }
    }
    settings_make(a);
    if (a->settingorder) {
        std::vector<symbol *> names;
        append_names(a->settingorder, names);
        for (symbol *s : names)
            if (_attr *copy = attr_object_clone(setting_find(a, s)))
                setting_put(n, copy, true);
    }
    return n;
}

symbol *attr_getname(void *attr) { return is_attr(attr) ? ((_attr *)attr)->name : nullptr; }
symbol *attr_gettype(void *attr) { return is_attr(attr) ? ((_attr *)attr)->type : nullptr; }
long attr_getflags(void *attr) { return is_attr(attr) ? ((_attr *)attr)->flags : 0; }

void *attr_setting_get(void *attr, symbol *setting)
{
    return is_attr(attr) ? setting_find((_attr *)attr, setting) : nullptr;
}

_hashtab *attr_settings(void *attr)
{
    if (!is_attr(attr))
        return nullptr;
    settings_make((_attr *)attr);
    return ((_attr *)attr)->settings;
}

long attr_settings_unmade(void *attr)
{
    if (!is_attr(attr))
        return 0;
    auto *a = (_attr *)attr;
    if (__atomic_load_n(&a->settings, __ATOMIC_ACQUIRE))
        return 0;
    std::lock_guard<quicklock> lock(s_waiting_lock);
    if (auto *w = (waitingsettings *)a->waiting)
        for (const waitingsetting &r : *w)
            if (r.made())
                return 0;
    return 1;
}

_attr *attribute_new(const char *name, symbol *type, long flags, method get, method set)
{
    return attr_make(&s_class_attr, name, type, flags, get, set);
}

_attr *attribute_new_atoms(const char *name, symbol *type, long flags, long ac, const atom *av)
{
    return attr_from_atoms(name, type, flags, av ? ac : 0, const_cast<atom *>(av));
}

_attr *attribute_new_sym(const char *name, symbol *type, long flags, symbol *value)
{
    atom a;
    a.a_type = ATOM_SYM;
    a.a_w.w_sym = value ? value : VEK_SYM("");
    return attr_from_atoms(name, type, flags, 1, &a);
}

_attr *attribute_new_long(const char *name, symbol *type, long flags, t_atom_long value)
{
    atom a;
    a.a_type = ATOM_LONG;
    a.a_w.w_long = value;
    return attr_from_atoms(name, type, flags, 1, &a);
}

_attr *attribute_new_format(const char *name, symbol *type, long flags, const char *fmt, ...)
{
    madeatoms m;
    va_list args;
    va_start(args, fmt);
    m.format(fmt, args);
    va_end(args);
    return attr_from_atoms(name, type, flags, m.err == VEK_ERR_NONE ? m.ac : 0, m.av);
}

_attr *attribute_new_parse(const char *name, symbol *type, long flags, const char *text)
{
    madeatoms m;
    m.parse(text);
    return attr_from_atoms(name, type, flags, m.ac, m.av);
}

_attr *attr_offset_new(const char *name, symbol *type, long flags, method get, method set, long offset)
{
    _attr *a = attr_make(&s_class_offset, name, type, flags, get, set);
    if (a)
        a->offset = offset < 0 ? 0 : offset;
    return a;
}

_attr *attr_offset_array_new(const char *name, symbol *type, long size, long flags, method get, method set,
                             long sizeoffset, long offset)
{
    _attr *a = attr_make(&s_class_array, name, type, flags, get, set);
    if (a) {
        a->offset = offset < 0 ? 0 : offset;
        a->size = size < 0 ? 0 : size;
        a->sizeoffset = sizeoffset;
        a->fieldtype |= FT_ARRAY;
    }
    return a;
}

t_vek_err attr_addfilter_clip_scale(void *attr, double scale, long usemin, long usemax, double min, double max)
{
    if (!is_attr(attr))
        return VEK_ERR_INVALID_PTR;
    filterrec *f = filter_enforce(&((_attr *)attr)->filterset);
    if (!f)
        return VEK_ERR_OUT_OF_MEMORY;
    f->clip = 1;
    f->scale = scale;
    f->usemin = usemin;
    f->usemax = usemax;
    f->min = min;
    f->max = max;
    return VEK_ERR_NONE;
}

t_vek_err attr_addfilter_clip(void *attr, long usemin, long usemax, double min, double max)
{
    return attr_addfilter_clip_scale(attr, 1.0, usemin, usemax, min, max);
}

t_vek_err attr_addfilterset_proc(void *attr, method proc) { return filter_proc_install(attr, true, proc); }

t_vek_err attr_setter_refuse(void *, void *, long, atom *) { return VEK_ERR_GENERIC; }
t_vek_err attr_addfilterget_proc(void *attr, method proc) { return filter_proc_install(attr, false, proc); }

t_vek_err attr_filterset_wrap_method(void *o, void *attr, long argc, atom *argv, method setter)
{
    if (!is_attr(attr))
        return VEK_ERR_INVALID_PTR;
    _attr *a = (_attr *)attr;
    t_vek_err err = filter_run(o, a, argc, argv);
    if (err != VEK_ERR_NONE)
        return err;
    attr_setter fn = setter ? (attr_setter)setter : std_set;
    return fn(o, a, argc, argv);
}

/* Class attributes. */

t_vek_err class_addattr(vekclass *c, void *attr)
{
    if (!c || !is_attr(attr))
        return VEK_ERR_INVALID_PTR;
    _attr *a = (_attr *)attr;
    _hashtab *t = table_enforce(&c->c_attributes, HASHTAB_FLAG_OBJECTS, nullptr, kClassTableSlots);
    _linklist *order = list_enforce(&c->c_attrorder, LINKLIST_FLAG_DATA);
    if (!t || !order)
        return VEK_ERR_OUT_OF_MEMORY;
    void *old = nullptr;
    bool existed = hashtab_lookup(t, a->name, &old) == VEK_ERR_NONE;
    if (old == a)
        return VEK_ERR_NONE;
    hashtab_store(t, a->name, a);
    if (!existed)
        linklist_append(order, a->name);
    class_attrs_changed(); /* after the change: a lookup or name list cached meanwhile is dropped */
    sticky_apply(c->c_sticky_attr, a);
    return VEK_ERR_NONE;
}

t_vek_err class_deleteattr(vekclass *c, symbol *name)
{
    if (!c || !name)
        return VEK_ERR_INVALID_PTR;
    if (!c->c_attributes || hashtab_delete(c->c_attributes, name) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    class_attrs_changed(); /* at once: no lookup keeps the freed record */
    if (c->c_attrorder)
        linklist_chuckobject(c->c_attrorder, name);
    class_attrs_changed(); /* and a name list read meanwhile is dropped */
    return VEK_ERR_NONE;
}

void *class_attr_get(vekclass *c, symbol *name)
{
    return c && name ? attr_find_class(c, name) : nullptr;
}

t_vek_err class_attr_getnames(vekclass *c, long *count, symbol ***names)
{
    if (!c || !count || !names)
        return VEK_ERR_INVALID_PTR;
    std::vector<symbol *> v;
    for (vekclass *k = c; k; k = k->c_superclass)
        append_names(k->c_attrorder, v);
    return symbols_out(v, count, names);
}

t_vek_err class_attr_addattr(vekclass *c, const char *attrname, void *setting)
{
    if (!c || !attrname || !is_attr(setting))
        return VEK_ERR_INVALID_PTR;
    _attr *a = class_attr_named(c, attrname);
    if (!a)
        return VEK_ERR_GENERIC;
    setting_wait_made(a, (_attr *)setting);
    return VEK_ERR_NONE;
}

t_vek_err class_attr_addattr_atoms(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags,
                                   long ac, const atom *av)
{
    if (!c || !attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    return class_setting_declare(c, attrname, setting, type, flags, ac, av);
}

t_vek_err class_attr_addattr_parse(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags,
                                   const char *text)
{
    if (!c || !attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    parsedtext *slot = nullptr;
    if (text && parsed_before(text, &slot))
        return class_setting_declare(c, attrname, setting, type, flags, slot->ac, slot->av);
    madeatoms m;
    m.parse(text);
    if (text)
        parsed_keep(slot, text, m.ac, m.av);
    return class_setting_declare(c, attrname, setting, type, flags, m.ac, m.av);
}

t_vek_err class_attr_addattr_format(vekclass *c, const char *attrname, const char *setting, symbol *type, long flags,
                                    const char *fmt, ...)
{
    if (!c || !attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    madeatoms m;
    va_list args;
    va_start(args, fmt);
    m.format(fmt, args);
    va_end(args);
    if (m.err != VEK_ERR_NONE)
        return m.err;
    return class_setting_declare(c, attrname, setting, type, flags, m.ac, m.av);
}

void *class_attr_attr_get(vekclass *c, symbol *attrname, symbol *setting)
{
    return setting_find(c && attrname ? attr_find_class(c, attrname) : nullptr, setting);
}

t_vek_err class_attr_attr_getvalueof(vekclass *c, symbol *attrname, symbol *setting, long *ac, atom **av)
{
    if (!ac || !av)
        return VEK_ERR_INVALID_PTR;
    bool waited = false;
    t_vek_err err = VEK_ERR_NONE;
    _attr *a = c && attrname ? attr_find_class(c, attrname) : nullptr;
    _attr *s = setting_find_value(a, setting, ac, av, &waited, &err);
    if (waited)
        return err;
    return s ? attr_get(nullptr, s, ac, av) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err class_attr_attr_setvalueof(vekclass *c, symbol *attrname, symbol *setting, long ac, const atom *av)
{
    if (!c || !attrname || !setting)
        return VEK_ERR_INVALID_PTR;
    _attr *a = attr_find_class(c, attrname);
    if (!a)
        return VEK_ERR_GENERIC;
    return setting_setvalue(a, setting, nullptr, ac, av);
}

t_vek_err class_sticky(vekclass *c, symbol *kind, symbol *name, object *value)
{
    if (!c || !kind || !name || !value)
        return VEK_ERR_INVALID_PTR;
    _hashtab **slot = sticky_table(kind, &c->c_sticky_attr, &c->c_sticky_method);
    if (slot == &c->c_sticky_method)
        sticky_methods_changed(c);
    return slot ? sticky_store(slot, name, value) : (t_vek_err)VEK_ERR_GENERIC;
}

t_vek_err class_sticky_clear(vekclass *c, symbol *kind, symbol *name)
{
    if (!c || !kind)
        return VEK_ERR_INVALID_PTR;
    _hashtab **slot = sticky_table(kind, &c->c_sticky_attr, &c->c_sticky_method);
    if (slot == &c->c_sticky_method)
        sticky_methods_changed(c);
    return slot ? sticky_clear(*slot, name) : (t_vek_err)VEK_ERR_GENERIC;
}

VEK_END_C
