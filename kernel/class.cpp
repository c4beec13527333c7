/* Classes: the class record, its method table, registration in name spaces
 * and the small-header kernel classes.
 *
 * Method entries are allocated one by one and never move, so a pointer from
 * class_mess stays valid for the life of the class; the table that finds
 * them is open-addressed on the selector's address and only grows. The hot
 * selectors (bang, int, float, list, anything, symbol) are cached in the
 * record and refreshed after every change to the method list. */
#include "kernel/attr_private.h"
#include "kernel/internal.h"
#include "kernel/classdefer.h"
#include "kernel/once.h"
#include "kernel/quicklock.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

// Guards the creation and lookup of name space tables in namespace_table, and all use of the file
// name properties.
recursive_quicklock s_namespace_mutex;
_hashtab *s_namespaces;          /* name space symbol -> hashtab of classes */
_hashtab *s_filename_properties; /* class file name -> hashtab of properties */

// Symbols are compared by address, so the address is the key. The low four bits are dropped
// because alignment makes them much alike, and the upper half of the 64-bit product is used, where
// the multiplication has mixed the bits best. Callers mask the result to the table's size.
inline size_t sel_hash(const symbol *s)
{
    return (size_t)(((uintptr_t)s >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

/* The slots and the addition order share one block: the order holds at
 * most half as many entries as there are slots, the table's load limit. */
void methodtable_grow(methodtable *t)
{
    // A mask of 0 means that no table exists yet. The first table has 16 slots and room for 8
    // ordered entries, 24 pointers in one block; the next has 32 and 16, which is 48 pointers.
    long cap = t->mask ? (t->mask + 1) * 2 : 16;
    auto **slots = (messlist **)std::malloc((size_t)(cap + cap / 2) * sizeof(messlist *));
    std::memset(slots, 0, (size_t)cap * sizeof(messlist *));
    messlist **order = slots + cap;
    // Walking the old order array rebuilds the slots and copies the addition order in one pass.
    // Only pointers move, and the entries stay where they were carved.
    for (long i = 0; i < t->count; i++) {
        messlist *m = t->order[i];
        size_t h = sel_hash(m->m_sym) & (size_t)(cap - 1);
        while (slots[h])
            h = (h + 1) & (size_t)(cap - 1);
        slots[h] = m;
        order[i] = m;
    }
    // The old block can go only now, because t->order, read by the loop above, lies inside it.
    std::free(t->slots);
    t->slots = slots;
    t->order = order;
    t->capacity = cap / 2;
    t->mask = cap - 1;
}

/* Entries are carved from blocks, each as large as the table was when it was
 * made (8 to 64 entries), so a class's methods cost a few allocations and
 * an entry never moves. The table's blocks and arrays are its own, read but
 * never freed or resized by others, so they come from the C heap: classes
 * add their methods by the thousand at start-up. */
} // namespace

// The entries follow this header directly in the same allocation, so entries() is simply the
// address just past it. The blocks form a chain through prev, newest first, which
// methodtable_destroy walks.
struct methodblock {
    methodblock *prev;
    long used, size;
    messlist *entries() { return reinterpret_cast<messlist *>(this + 1); }
};

namespace {

messlist *entry_new(methodtable *t)
{
    methodblock *b = t->blocks;
    if (!b || b->used == b->size) {
        // As methods are added one by one the blocks hold 8, 8, 16, 32 and 64 entries, then 64
        // each time: the second is made when count is 8, the third when it is 16.
        long size = t->count < 8 ? 8 : t->count > 64 ? 64 : t->count;
        b = (methodblock *)std::malloc(sizeof(methodblock) + (size_t)size * sizeof(messlist));
        if (!b)
            return nullptr;
        *b = methodblock{t->blocks, 0, size};
        t->blocks = b;
    }
    messlist *m = &b->entries()[b->used++];
    std::memset(m, 0, sizeof *m);
    return m;
}

// Looks up the hot selectors again and works out the fast functions. The c_fast pointers are set
// only for a handler whose type list is exactly the plain one and whose class has no small header;
// otherwise they are null and the c_m entries are what remains to go by. An int method declared
// with a second argument, for instance, gets no c_fastint.
void refresh_hot(vekclass *c)
{
    methodtable *t = &c->c_methods;
    c->c_mbang = methodtable_find(t, VEK_SYM("bang"));
    c->c_mint = methodtable_find(t, VEK_SYM("int"));
    c->c_mfloat = methodtable_find(t, VEK_SYM("float"));
    c->c_mlist = methodtable_find(t, VEK_SYM("list"));
    c->c_manything = methodtable_find(t, VEK_SYM("anything"));
    c->c_msymbol = methodtable_find(t, VEK_SYM("symbol"));
    static const char bang_types[] = {0}, int_types[] = {ATOM_LONG, 0}, float_types[] = {ATOM_FLOAT, 0};
    auto exact = [c](const messlist *m, const char *types) -> method {
        if (!m || (c->c_flags & CLASS_FLAG_SMALLHEADER) || std::strcmp(m->m_type, types) != 0)
            return nullptr;
        return m->m_fun;
    };
    c->c_fastbang = exact(c->c_mbang, bang_types);
    c->c_fastint = exact(c->c_mint, int_types);
    c->c_fastfloat = exact(c->c_mfloat, float_types);
    vek_dispatch_changed();
}

/* The selectors refresh_hot caches; adding any other leaves the cache as it is. */
bool is_hot_selector(const symbol *sel)
{
    // Must name the same selectors that refresh_hot looks up; one missing here would leave its
    // cached pointer stale after the method is first added.
    static symbol *const hot[] = {VEK_SYM("bang"), VEK_SYM("int"),      VEK_SYM("float"),
                                  VEK_SYM("list"), VEK_SYM("anything"), VEK_SYM("symbol")};
    for (symbol *s : hot)
        if (sel == s)
            return true;
    return false;
}

// Collects argument types up to ATOM_NOTHING or max of them, so the buffer needs max + 1 bytes. An
// argument is fetched before the count is tested, which means that even a list of exactly max
// types must have its closing ATOM_NOTHING.
void read_types(char *types, long max, va_list args)
{
    long i = 0;
    for (;;) {
        int t = va_arg(args, int);
        if (t == ATOM_NOTHING || i >= max)
            break;
        types[i++] = (char)t;
    }
    types[i] = 0;
}

vekclass *vekclass_method_class;
void *method_object_new_imp(messlist *m);
void method_object_free(object *x);

// Refers to an entry in some class's method table without owning it. Since methodtable_add
// rewrites an entry in place, the object shows the new function after a replacement; it must not
// be used once the class is freed.
struct method_object {
    object ob;
    messlist *m;
};

void ensure_method_class()
{
    // The class is made when the first method object is asked for, and once only. Its constructor
    // takes a raw entry pointer, hence ATOM_CANT.
    vek_once([] {
        vekclass *c = class_new("method", (method)method_object_new_imp, (method)method_object_free,
                                sizeof(method_object), nullptr, ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        vekclass_method_class = c;
    });
}

void *method_object_new_imp(messlist *m)
{
    method_object *x = (method_object *)object_alloc(vekclass_method_class);
    if (x)
        x->m = m;
    return x;
}

void method_object_free(object *) {}

/* The class's table of a kind of per-method state kept in its extras. */
_hashtab *extra_table(vekclass *c, symbol *key)
{
    // The extras table is created on demand, so c must not be null. The inner table is stored
    // under key at its first use and found there afterwards.
    _hashtab *extra = class_extra_get(c, 1);
    void *table = nullptr;
    hashtab_lookup(extra, key, &table);
    if (!table) {
        table = hashtab_new(0);
        hashtab_store(extra, key, table);
    }
    return (_hashtab *)table;
}

} // namespace

/* The class's sticky method settings, copied for a method just added. The
 * copies wait, owned by the class, until the method's object is first made
 * (class_getmethod_object): making a method object and an attribute table
 * for every method at start-up costs more than all else registration does,
 * and most are never asked for. Methods added while the sticky settings stay
 * as they were share one set of copies; a method's object takes copies of
 * the sets its additions were given, in order. */
struct stickyshare {
    // Counts one reference for every entry in stickywaiting::methods that uses this set, plus one
    // while it is the current set.
    long refs = 0;
    std::vector<std::pair<object *, object *>> settings; /* the class's setting, the copy taken of it */
    ~stickyshare()
    {
        // Only the copies belong to the share; the first of each pair is the class's own setting
        // and stays untouched.
        for (auto &s : settings)
            object_free(s.second);
    }
};

struct stickywaiting {
    // Dropping this pointer does not disturb methods already waiting, since their entries hold
    // references of their own.
    stickyshare *current = nullptr;   /* the copies of the settings as they are now, null when unknown */
    std::vector<std::pair<symbol *, stickyshare *>> methods; /* selector, copies given; in addition order */
    static void release(stickyshare *s)
    {
        if (s && --s->refs == 0)
            delete s;
    }
    ~stickywaiting()
    {
        release(current);
        for (auto &m : methods)
            release(m.second);
    }
};

namespace {

quicklock s_sticky_mutex;   /* guards every class's stickywaiting */

/* The own value, name, type and flags of a setting and its copy still agree. */
bool copy_holds(object *setting, object *copy)
{
    // Settings that are not attributes cannot be compared here and count as unchanged, so a change
    // to one is noticed only through sticky_methods_changed.
    if (!vekattr::is_attr(setting) || !vekattr::is_attr(copy))
        return true;
    const _attr *a = (const _attr *)setting, *b = (const _attr *)copy;
    // The values are compared only when there are some, so memcmp is not called on a pointer that
    // may be null.
    return a->name == b->name && a->type == b->type && a->flags == b->flags && a->ownc == b->ownc &&
           (a->ownc == 0 || std::memcmp(a->ownv, b->ownv, a->ownc * sizeof(atom)) == 0);
}

/* Copies of every sticky method setting, in the table's order. */
stickyshare *sticky_share_new(vekclass *c)
{
    // The new share starts with refs at 0. The caller either takes the first reference or, as
    // apply_sticky_methods does for its temporary set, deletes it directly.
    auto *share = new stickyshare;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(c->c_sticky_method, &n, &keys);
    for (long i = 0; i < n; i++) {
        void *setting = nullptr;
        hashtab_lookup(c->c_sticky_method, keys[i], &setting);
        // A setting that cannot be cloned is left out, and the method then goes without it.
        if (void *copy = setting ? object_clone(setting) : nullptr)
            share->settings.emplace_back((object *)setting, (object *)copy);
    }
    sysmem_freeptr(keys);
    return share;
}

/* The share for a method added now: the last one while it still holds. */
stickyshare *sticky_share_current(vekclass *c, stickywaiting *w)
{
    // One setting that no longer agrees with its copy retires the whole set. The loop must break
    // right after the release, which may have deleted the share and with it the vector being
    // walked.
    if (w->current)
        for (auto &s : w->current->settings)
            if (!copy_holds(s.first, s.second)) {
                stickywaiting::release(w->current);
                w->current = nullptr;
                break;
            }
    if (!w->current) {
        w->current = sticky_share_new(c);
        // This is the reference held by w->current itself; the caller adds another for the method.
        w->current->refs = 1;
    }
    return w->current;
}

// The method object receives clones of the copies, because other waiting methods may still need
// the share. A clone that object_addattr refuses has no owner and is freed here.
void sticky_share_give(stickyshare *share, object *mo)
{
    for (auto &s : share->settings)
        if (object *copy = (object *)object_clone(s.second))
            if (object_addattr(mo, copy) != VEK_ERR_NONE)
                object_free(copy);
}

// Decides when a newly added method gets the class's sticky settings: at once if its method object
// already exists, otherwise by queueing a share until class_getmethod_object makes the object. It
// must run after the method is in the table, since a selector class_mess cannot find is ignored.
void apply_sticky_methods(vekclass *c, symbol *sel)
{
    if (!c->c_sticky_method || hashtab_getsize(c->c_sticky_method) == 0 || !class_mess(c, sel))
        return;
    void *method_object = nullptr;
    // The table is only looked up, not created through extra_table, so classes whose method
    // objects are never requested do not pay for one.
    if (c->c_extra)
        if (void *table = nullptr; hashtab_lookup(c->c_extra, VEK_SYM("methods"), &table) == 0 && table)
            hashtab_lookup((_hashtab *)table, sel, &method_object);
    std::lock_guard<quicklock> lock(s_sticky_mutex);
    if (!c->c_stickywaiting)
        c->c_stickywaiting = new stickywaiting;
    if (method_object) { /* a method replaced after its object was made takes copies at once */
        stickyshare *now = sticky_share_new(c);
        sticky_share_give(now, (object *)method_object);
        delete now;
        return;
    }
    stickyshare *share = sticky_share_current(c, c->c_stickywaiting);
    share->refs++;
    // A selector added twice before its object exists has two entries here, and
    // take_sticky_methods applies both in order.
    c->c_stickywaiting->methods.emplace_back(sel, share);
}

/* Hands a new method object the sticky settings its method waited with. */
void take_sticky_methods(vekclass *c, symbol *sel, object *mo)
{
    std::lock_guard<quicklock> lock(s_sticky_mutex);
    stickywaiting *w = c->c_stickywaiting;
    if (!w)
        return;
    // Walks the list once, handing over the sets that belong to sel and sliding the others down
    // over the gaps, so the remaining entries keep their addition order. With waiting entries a,
    // b, a and sel a, both a sets are given and b moves to the front.
    auto &m = w->methods;
    auto kept = m.begin();
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (it->first == sel) {
            sticky_share_give(it->second, mo);
            stickywaiting::release(it->second);
        } else {
            *kept++ = *it;
        }
    }
    m.erase(kept, m.end());
}

} // namespace

// Makes the next added method take fresh copies. Sets already given to waiting methods stay alive
// through their own references, so those methods keep the settings in force when they were added.
void vekattr::sticky_methods_changed(vekclass *c)
{
    std::lock_guard<quicklock> lock(s_sticky_mutex);
    if (stickywaiting *w = c->c_stickywaiting) {
        stickywaiting::release(w->current);
        w->current = nullptr;
    }
}

namespace {

// The common path behind class_addmethod, class_replacemethod, class_addcommand,
// class_addtransform and c_addmess. The order matters: the entry goes into the table first, then
// the dispatch caches are refreshed, then the sticky settings are applied to the selector now
// found there.
t_vek_err addmethod_types(vekclass *c, method fn, const char *name, const char *types)
{
    if (!c || !name)
        return VEK_ERR_INVALID_PTR;
    symbol *sel = vekattr::literal_sym(name);
    methodtable_add(&c->c_methods, sel, fn, types);
    if (is_hot_selector(sel))
        refresh_hot(c);
    else
        vek_dispatch_changed(); /* entries never move: the hot pointers stay right */
    apply_sticky_methods(c, sel); /* a replaced method keeps its method object, pointing at the same entry */
    return VEK_ERR_NONE;
}

void set_flag(vekclass *c, long flag, long on)
{
    if (!c)
        return;
    if (on)
        c->c_flags |= flag;
    else
        c->c_flags &= ~flag;
    refresh_hot(c); /* the fast methods depend on the header kind */
}

// Finds the table of classes for a name space. Without create, nothing is made and null means that
// nothing was registered there; with create, both the outer table and the inner one are made as
// needed.
_hashtab *namespace_table(symbol *ns, bool create)
{
    std::lock_guard<recursive_quicklock> lock(s_namespace_mutex);
    if (!s_namespaces) {
        if (!create)
            return nullptr;
        s_namespaces = hashtab_new(0);
        hashtab_flags(s_namespaces, HASHTAB_FLAG_REFERENCE);
    }
    void *t = nullptr;
    hashtab_lookup(s_namespaces, ns, &t);
    if (!t && create) {
        t = hashtab_new(0);
        hashtab_flags((_hashtab *)t, HASHTAB_FLAG_REFERENCE);
        hashtab_store(s_namespaces, ns, t);
    }
    return (_hashtab *)t;
}

// A bare lookup that leaves deferred classes alone; class_findbyname adds that handling around it.
vekclass *registered_class(symbol *ns, symbol *name)
{
    _hashtab *t = namespace_table(ns, false);
    void *c = nullptr;
    if (t)
        hashtab_lookup(t, name, &c);
    return (vekclass *)c;
}

} // namespace

messlist *methodtable_find(const methodtable *t, const symbol *sel)
{
    if (!t->mask)
        return nullptr;
    size_t h = sel_hash(sel) & (size_t)t->mask;
    // The probe ends because methodtable_add keeps the table at most half full, so an empty slot
    // always exists. Single entries are not removed, which is why an empty slot proves that the
    // selector is absent.
    for (;;) {
        messlist *m = t->slots[h];
        if (!m)
            return nullptr;
        if (m->m_sym == sel)
            return m;
        h = (h + 1) & (size_t)t->mask;
    }
}

messlist *methodtable_add(methodtable *t, symbol *sel, method fn, const char *types)
{
    /* the probe ends at the selector's entry, or at the empty slot a new
     * entry takes unless the table grows */
    messlist *m = nullptr;
    size_t h = 0;
    if (t->mask)
        for (h = sel_hash(sel) & (size_t)t->mask; (m = t->slots[h]) && m->m_sym != sel;)
            h = (h + 1) & (size_t)t->mask;
    if (!m) {
        // Keeps the load at one half. With 8 methods in 16 slots, a ninth gives 18 > 16 and the
        // table doubles to 32. An empty table has mask 0, so the first method gives 2 > 1 and
        // creates it.
        bool grow = (t->count + 1) * 2 > t->mask + 1;
        if (grow)
            methodtable_grow(t);
        m = entry_new(t);
        // Giving up here leaves count and slots as they were; at worst the table has grown without
        // gaining an entry.
        if (!m)
            return nullptr;
        m->m_sym = sel;
        t->order[t->count++] = m;
        // Growing changes the mask and the position of the entries, so the slot found by the first
        // probe means nothing now and the search is repeated.
        if (grow)
            for (h = sel_hash(sel) & (size_t)t->mask; t->slots[h];)
                h = (h + 1) & (size_t)t->mask;
        t->slots[h] = m;
    }
    // A selector already present reaches this line with its old entry, which gets the new function
    // and types in place. Cached pointers and method objects therefore follow the replacement
    // without being updated.
    m->m_fun = fn;
    /* at most VEK_MSG_MAXARG types, the rest zero: copied inline, since a
     * class adds its methods by the hundred at start-up */
    char type[sizeof m->m_type] = {};
    for (int i = 0; types && i < VEK_MSG_MAXARG && types[i]; i++)
        type[i] = types[i];
    std::memcpy(m->m_type, type, sizeof type);
    return m;
}

void methodtable_destroy(methodtable *t)
{
    while (methodblock *b = t->blocks) {
        t->blocks = b->prev;
        std::free(b);
    }
    std::free(t->slots); /* the order lives in the same block */
    // Clearing the record returns it to the empty state, with mask 0 and no blocks, in which
    // lookups give null and methods can be added again.
    std::memset(t, 0, sizeof *t);
}

VEK_BEGIN_C

vekclass *class_new(const char *name, method newfn, method freefn, long size, method menufn, short type, ...)
{
    if (!name)
        return nullptr;
    // The rest of the set-up relies on this cleared memory: null tables are created on demand,
    // mask 0 marks an empty method table, and no aliases are counted.
    vekclass *c = (vekclass *)sysmem_newptrclear(sizeof(vekclass));
    if (!c)
        return nullptr;
    c->c_sym = gensym(name);
    c->c_head.m_sym = c->c_sym;
    c->c_filename = c->c_sym;
    c->c_new = newfn;
    c->c_free = freefn;
    c->c_menufun = menufn;
    // An instance must at least hold the object header, so smaller sizes are raised to it. c_new
    // lowers this again for small-header classes.
    c->c_size = size < (long)sizeof(object) ? (long)sizeof(object) : size;
    c->c_newtypes[0] = (char)type;
    // With ATOM_NOTHING the constructor takes no typed arguments and the variable list is not
    // read. Otherwise type takes position 0 and the others follow from position 1.
    if (type != ATOM_NOTHING) {
        va_list args;
        va_start(args, type);
        read_types(c->c_newtypes + 1, VEK_NEW_MAXARG, args);
        va_end(args);
    }
    // -1 stands for no offset set, because 0 could be a real one; class_obexoffset_get gives the
    // same answer for a null class.
    c->c_obexoffset = -1;
    return c;
}

t_vek_err class_free(vekclass *c)
{
    if (!c)
        return VEK_ERR_INVALID_PTR;
    // Unregistering comes first, while the class's name and aliases are still there to find its
    // entries, so that no lookup by name can reach a class that is being taken apart.
    if (c->c_namespace)
        class_unregister(c->c_namespace, c);
    methodtable_destroy(&c->c_methods);
    vek_dispatch_changed(); /* what looked its methods up keeps none */
    _hashtab *tables[] = {c->c_attributes, c->c_extra, c->c_sticky_attr, c->c_sticky_method,
                          c->c_commandtab, c->c_enablertab, c->c_properties, c->c_methodobjects};
    for (_hashtab *t : tables)
        if (t)
            object_free(t);
    if (c->c_attrorder)
        object_free(c->c_attrorder);
    attrmark_free_chain(c->c_markorder);
    // The destructor releases the copies still waiting for methods whose objects were never made.
    delete c->c_stickywaiting;
    sysmem_freeptr(c);
    vekattr::class_attrs_changed(); /* after the free: a lookup cached meanwhile is dropped */
    return VEK_ERR_NONE;
}

t_vek_err class_addmethod(vekclass *c, method fn, const char *name, ...)
{
    char types[VEK_MSG_MAXARG + 1];
    va_list args;
    va_start(args, name);
    read_types(types, VEK_MSG_MAXARG, args);
    va_end(args);
    return addmethod_types(c, fn, name, types);
}

t_vek_err class_replacemethod(vekclass *c, method fn, const char *name, ...)
{
    char types[VEK_MSG_MAXARG + 1];
    va_list args;
    va_start(args, name);
    read_types(types, VEK_MSG_MAXARG, args);
    va_end(args);
    // Takes the same path as class_addmethod, so replacing a method that does not exist adds it.
    return addmethod_types(c, fn, name, types);
}

// Looks in this class's own table and does not go on to c_superclass.
method class_method(vekclass *c, symbol *sel)
{
    messlist *m = c ? methodtable_find(&c->c_methods, sel) : nullptr;
    return m ? m->m_fun : nullptr;
}

messlist *class_mess(vekclass *c, symbol *sel)
{
    return c ? methodtable_find(&c->c_methods, sel) : nullptr;
}

// Tells whether a method's type list contains ATOM_CANT or ATOM_OBJ. A null selector asks about
// the constructor's types instead; an unknown selector answers 0.
long class_takespointers(vekclass *c, symbol *sel)
{
    if (!c)
        return 0;
    const messlist *m = sel ? class_mess(c, sel) : nullptr;
    if (sel && !m)
        return 0;
    const char *types = sel ? m->m_type : c->c_newtypes;
    for (const char *t = types; *t; t++)
        if (*t == ATOM_CANT || *t == ATOM_OBJ)
            return 1;
    return 0;
}

// Gives the one method object kept for this selector, making it at the first request and then
// attaching the sticky settings that were waiting. Later calls return the stored object, and
// adding the method again finds it in the same table.
object *class_getmethod_object(vekclass *c, symbol *sel)
{
    messlist *m = class_mess(c, sel);
    if (!m)
        return nullptr;
    _hashtab *table = extra_table(c, VEK_SYM("methods"));
    void *mo = nullptr;
    hashtab_lookup(table, sel, &mo);
    if (!mo) {
        mo = method_object_new_messlist(m);
        hashtab_store(table, sel, mo);
        take_sticky_methods(c, sel, (object *)mo);
    }
    return (object *)mo;
}

method method_object_getmethod(object *mo)
{
    // The class is compared before the cast, so an object of another kind gives null and is not
    // read as a method_object. The function comes from the entry at call time and reflects later
    // replacements.
    if (!mo || !object_valid(mo) || object_class(mo) != vekclass_method_class)
        return nullptr;
    return ((method_object *)mo)->m->m_fun;
}

object *method_object_new_messlist(messlist *m)
{
    ensure_method_class();
    return (object *)method_object_new_imp(m);
}

t_vek_err class_alias(vekclass *c, symbol *alias)
{
    if (!c || !alias)
        return VEK_ERR_INVALID_PTR;
    // The alias array has a fixed size; once it is full, further aliases are refused with
    // VEK_ERR_GENERIC and nothing changes.
    if (c->c_naliases >= (long)(sizeof c->c_aliases / sizeof c->c_aliases[0]))
        return VEK_ERR_GENERIC;
    c->c_aliases[c->c_naliases++] = alias;
    // A class already registered gets the alias into its name space right away; otherwise
    // class_register enters it later. In both cases a name already in use stays with its holder,
    // and the alias is not reported as a failure.
    if (c->c_namespace) {
        _hashtab *t = namespace_table(c->c_namespace, true);
        void *old = nullptr;
        if (hashtab_lookup(t, alias, &old) != 0)
            hashtab_store(t, alias, c);
    }
    return VEK_ERR_NONE;
}

t_vek_err class_register(symbol *ns, vekclass *c)
{
    if (!ns || !c)
        return VEK_ERR_INVALID_PTR;
    _hashtab *t = namespace_table(ns, true);
    void *old = nullptr;
    // Registering the same class again succeeds without doing anything more, while another class
    // under this name gives VEK_ERR_DUPLICATE and leaves the first in place.
    if (hashtab_lookup(t, c->c_sym, &old) == 0 && old)
        return old == c ? VEK_ERR_NONE : VEK_ERR_DUPLICATE;
    hashtab_store(t, c->c_sym, c);
    for (long i = 0; i < c->c_naliases; i++)
        if (hashtab_lookup(t, c->c_aliases[i], &old) != 0)
            hashtab_store(t, c->c_aliases[i], c);
    c->c_namespace = ns;
    c->c_flags |= CLASS_FLAG_REGISTERED;
    vekcore_class_buildprototype(c);
    // A box class counts as a parameter when it has both value methods and no parameter_enable
    // attribute of its own. Its methods and attributes must therefore be added before it is
    // registered, or this test will not see them.
    if (ns == VEK_SYM("box") && class_method(c, VEK_SYM("getvalueof")) && class_method(c, VEK_SYM("setvalueof")) &&
        !class_attr_get(c, VEK_SYM("parameter_enable"))) {
        c->c_flags |= CLASS_FLAG_PARAMETER;
        vekcore_class_parameter_init(c);
    }
    return VEK_ERR_NONE;
}

t_vek_err class_unregister(symbol *ns, vekclass *c)
{
    if (!ns || !c)
        return VEK_ERR_INVALID_PTR;
    _hashtab *t = namespace_table(ns, false);
    if (!t)
        return VEK_ERR_GENERIC;
    // Entries are removed only if they lead to this class, because its name or an alias may be
    // held by a different one.
    void *old = nullptr;
    if (hashtab_lookup(t, c->c_sym, &old) == 0 && old == c)
        hashtab_chuckkey(t, c->c_sym);
    for (long i = 0; i < c->c_naliases; i++)
        if (hashtab_lookup(t, c->c_aliases[i], &old) == 0 && old == c)
            hashtab_chuckkey(t, c->c_aliases[i]);
    // The registered state is cleared only when the class leaves the name space it records as its
    // own.
    if (c->c_namespace == ns) {
        c->c_namespace = nullptr;
        c->c_flags &= ~CLASS_FLAG_REGISTERED;
    }
    return VEK_ERR_NONE;
}

// A class found in the table still goes through class_deferred_wait before it is returned. On a
// miss, class_deferred_settle is asked about the name, and the table is searched a second time
// only when it answers non-zero.
vekclass *class_findbyname(symbol *ns, symbol *name)
{
    if (!ns || !name)
        return nullptr;
    vekclass *c = registered_class(ns, name);
    if (c)
        class_deferred_wait();
    else if (class_deferred_settle(ns, name))
        c = registered_class(ns, name);
    return c;
}

vekclass *class_findbyname_casefree(symbol *ns, symbol *name)
{
    vekclass *c = class_findbyname(ns, name);
    if (c || !ns || !name)
        return c;
    // The exact name was missed, so all deferred work is run before the keys are listed; otherwise
    // the scan could overlook names not entered yet. The first key that matches without regard to
    // case wins, and it is fetched through class_findbyname again.
    class_deferred_runall();
    _hashtab *t = namespace_table(ns, false);
    if (!t)
        return nullptr;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(t, &n, &keys);
    for (long i = 0; i < n && !c; i++)
        if (strcasecmp(keys[i]->name, name->name) == 0)
            c = class_findbyname(ns, keys[i]);
    sysmem_freeptr(keys);
    return c;
}

vekclass *class_getifloaded(symbol *ns, symbol *name)
{
    return class_findbyname(ns, name);
}

_hashtab *class_namespace_fromsym(symbol *ns)
{
    if (!ns)
        return nullptr;
    class_deferred_runall();
    return namespace_table(ns, true);
}

// Like class_namespace_fromsym, but does not run the deferred work first, so it shows just what is
// registered at the moment. Both create an empty table for a name space not seen before.
_hashtab *class_namespace_loaded(symbol *ns)
{
    return ns ? namespace_table(ns, true) : nullptr;
}

symbol *class_nameget(vekclass *c) { return c ? c->c_sym : VEK_SYM(""); }
symbol *class_namespace(vekclass *c) { return c ? c->c_namespace : nullptr; }
long class_getflags(vekclass *c) { return c ? c->c_flags : 0; }
void class_setflags(vekclass *c, long flags)
{
    if (!c)
        return;
    // Flags are added to those already set; class_clearflags is the way to remove some.
    c->c_flags |= flags;
    if ((flags & CLASS_FLAG_SMALLHEADER) && c->c_size < (long)sizeof(smallobject))
        c->c_size = sizeof(smallobject);
    refresh_hot(c);
}
void class_clearflags(vekclass *c, long flags) { if (c) c->c_flags &= ~flags; }
method class_setfreemethod(vekclass *c, method fn)
{
    if (!c)
        return nullptr;
    method old = c->c_free;
    c->c_free = fn;
    return old;
}
long class_getobjflags(vekclass *c) { return c ? c->c_objflags : 0; }
void class_setobjflags(vekclass *c, long flags) { if (c) c->c_objflags |= flags; }
long class_getsize(vekclass *c) { return c ? c->c_size : 0; }
short class_getpath(vekclass *c) { return c ? c->c_path : 0; }
void class_setpath(vekclass *c, short path) { if (c) c->c_path = path; }

symbol *class_getproperty(vekclass *c, symbol *key)
{
    if (!c || !key || !c->c_properties)
        return nullptr;
    symbol *v = nullptr;
    hashtab_lookupsym(c->c_properties, key, &v);
    return v;
}

void class_setproperty(vekclass *c, symbol *key, symbol *value)
{
    if (!c || !key)
        return;
    if (!c->c_properties) {
        c->c_properties = hashtab_new(0);
        hashtab_flags(c->c_properties, HASHTAB_FLAG_DATA);
    }
    hashtab_storesym(c->c_properties, key, value);
}

// Gives a default symbol, not null, when the file name or property is unknown, unlike
// class_getproperty, so the result can be used without a null test.
symbol *classfilename_getproperty(symbol *filename, symbol *property)
{
    std::lock_guard<recursive_quicklock> lock(s_namespace_mutex);
    if (!s_filename_properties || !filename || !property)
        return VEK_SYM("");
    void *t = nullptr;
    symbol *v = nullptr;
    if (hashtab_lookup(s_filename_properties, filename, &t) == 0 && t)
        hashtab_lookupsym((_hashtab *)t, property, &v);
    return v ? v : VEK_SYM("");
}

void classfilename_setproperty(symbol *filename, symbol *property, symbol *value)
{
    if (!filename || !property)
        return;
    std::lock_guard<recursive_quicklock> lock(s_namespace_mutex);
    if (!s_filename_properties)
        s_filename_properties = hashtab_new(0);
    // Properties are kept in two levels, file name first and property second, and the inner table
    // is made when a file name gets its first property.
    void *t = nullptr;
    hashtab_lookup(s_filename_properties, filename, &t);
    if (!t) {
        t = hashtab_new(0);
        hashtab_flags((_hashtab *)t, HASHTAB_FLAG_DATA);
        hashtab_store(s_filename_properties, filename, t);
    }
    hashtab_storesym((_hashtab *)t, property, value);
}

t_vek_err class_obexoffset_set(vekclass *c, long offset)
{
    if (!c)
        return VEK_ERR_INVALID_PTR;
    c->c_obexoffset = offset;
    return VEK_ERR_NONE;
}

long class_obexoffset_get(vekclass *c) { return c ? c->c_obexoffset : -1; }

void class_setnoinlet(vekclass *c, long flag) { set_flag(c, CLASS_FLAG_NOINLET, flag); }

long class_noinlet(vekclass *c) { return c && (c->c_flags & CLASS_FLAG_NOINLET) ? 1 : 0; }
long class_is_box(vekclass *c) { return c && (c->c_flags & CLASS_FLAG_BOX) ? 1 : 0; }
long class_is_ui(vekclass *c) { return c && (c->c_flags & CLASS_FLAG_UI) ? 1 : 0; }

void class_set_ui(vekclass *c, long flag) { set_flag(c, CLASS_FLAG_UI, flag); }

void class_set_multitouch(vekclass *c, long flag) { set_flag(c, CLASS_FLAG_MULTITOUCH, flag); }

long class_is_multitouch(vekclass *c) { return c && (c->c_flags & CLASS_FLAG_MULTITOUCH) ? 1 : 0; }

t_vek_err class_addcommand(vekclass *c, method action, method enabler, method handler, symbol *name)
{
    if (!c || !name)
        return VEK_ERR_INVALID_PTR;
    // The command and enabler tables are created together, so testing one is enough for both.
    if (!c->c_commandtab) {
        c->c_commandtab = hashtab_new(0);
        hashtab_flags(c->c_commandtab, HASHTAB_FLAG_DATA);
        c->c_enablertab = hashtab_new(0);
        hashtab_flags(c->c_enablertab, HASHTAB_FLAG_DATA);
    }
    // Both tables stay read-only between calls, so the mark is lifted for the stores below and put
    // back afterwards.
    hashtab_readonly(c->c_commandtab, 0);
    hashtab_readonly(c->c_enablertab, 0);
    hashtab_store(c->c_commandtab, name, (void *)action);
    if (enabler)
        hashtab_store(c->c_enablertab, name, (void *)enabler);
    hashtab_readonly(c->c_commandtab, 1);
    hashtab_readonly(c->c_enablertab, 1);
    char types[2] = {ATOM_GIMMEBACK, 0};
    // The method that answers messages is the handler if there is one, else the action; the
    // command table holds the action in either case.
    return addmethod_types(c, handler ? handler : action, name->name, types);
}

t_vek_err class_addtransform(vekclass *c, method fn, symbol *methodname, symbol *enablename, symbol *label, void *)
{
    if (!c || !methodname)
        return VEK_ERR_INVALID_PTR;
    char types[2] = {ATOM_CANT, 0};
    addmethod_types(c, fn, methodname->name, types);
    _hashtab *extra = class_extra_get(c, 1);
    void *t = nullptr;
    symbol *key = VEK_SYM("transforms");
    hashtab_lookup(extra, key, &t);
    if (!t) {
        t = hashtab_new(0);
        hashtab_flags((_hashtab *)t, HASHTAB_FLAG_DATA);
        hashtab_store(extra, key, t);
    }
    // Without a label the method's own name is shown in its place. An enabler is recorded as a
    // class property with a prefixed name, so a transform "rotate" keeps it under "enable_rotate".
    hashtab_storesym((_hashtab *)t, methodname, label ? label : methodname);
    if (enablename)
        class_setproperty(c, gensym((std::string("enable_") + methodname->name).c_str()), enablename);
    return VEK_ERR_NONE;
}

namespace {
struct findercategories {
    std::mutex m;
    _hashtab *table = nullptr; /* category -> linklist of class names */
};
findercategories &finder()
{
    // Allocated once and not destroyed, so calls made while the program is exiting still find a
    // working mutex and table.
    static findercategories *f = new findercategories;
    return *f;
}
} // namespace

t_vek_err finder_symaddclass(symbol *category, symbol *classname, symbol *s)
{
    if (!category || !classname)
        return VEK_ERR_INVALID_PTR;
    findercategories &f = finder();
    std::lock_guard<std::mutex> lock(f.m);
    if (!f.table)
        f.table = hashtab_new(0);
    void *list = nullptr;
    hashtab_lookup(f.table, category, &list);
    if (!list) {
        list = linklist_new();
        linklist_flags((_linklist *)list, LINKLIST_FLAG_DATA);
        hashtab_store(f.table, category, list);
    }
    // s, when given, is listed in place of the class name. Adding a name twice to one category
    // leaves a single entry.
    linklist_append_unique((_linklist *)list, s ? s : classname);
    return VEK_ERR_NONE;
}

// Separates three answers: -1 when the category is null or unknown, 0 when it exists without the
// name, and 1 when it holds the name.
long finder_categoryholds(symbol *category, symbol *name)
{
    findercategories &f = finder();
    std::lock_guard<std::mutex> lock(f.m);
    void *list = nullptr;
    if (!category || !f.table || hashtab_lookup(f.table, category, &list) != VEK_ERR_NONE || !list)
        return -1;
    return name && linklist_objptr2index((_linklist *)list, name) >= 0 ? 1 : 0;
}

_hashtab *class_extra_get(vekclass *c, long create)
{
    if (!c)
        return nullptr;
    if (!c->c_extra && create)
        c->c_extra = hashtab_new(0);
    return c->c_extra;
}

// Returns the table's own array of entry pointers in addition order. The caller must not free it,
// nor keep it while methods are added: methodtable_grow replaces the block it lies in.
void *class_messlist_count(vekclass *c, long *count)
{
    if (count)
        *count = c ? c->c_methods.count : 0;
    return c ? c->c_methods.order : nullptr;
}

vekclass *class_superclass(vekclass *c) { return c ? c->c_superclass : nullptr; }
void class_setsuperclass(vekclass *c, vekclass *super)
{
    if (!c)
        return;
    c->c_superclass = super;
    vekattr::class_attrs_changed();
    vek_dispatch_changed(); /* the inherited methods change */
}

/* Small-header kernel classes. */

vekclass *c_setup(vekclass **pclass, method newfn, method freefn, short size, method menufn, short type, ...)
{
    // A variable argument list cannot be passed on to the variadic class_new, so the types are
    // gathered here and copied into the class afterwards. The array holds the first type, up to
    // VEK_NEW_MAXARG more and the closing zero.
    char types[VEK_NEW_MAXARG + 2] = {0};
    types[0] = (char)type;
    if (type != ATOM_NOTHING) {
        va_list args;
        va_start(args, type);
        read_types(types + 1, VEK_NEW_MAXARG, args);
        va_end(args);
    }
    // The class gets its real name from c_install, which must be called before it can be found by
    // that name.
    vekclass *c = class_new("", newfn, freefn, size, menufn, ATOM_NOTHING, 0);
    if (c)
        std::memcpy(c->c_newtypes, types, sizeof types);
    if (pclass)
        *pclass = c;
    return c;
}

void c_install(vekclass *c, const char *name)
{
    if (!c || !name)
        return;
    // The name must be in place before class_register, which files the class under c_sym.
    c->c_sym = gensym(name);
    c->c_head.m_sym = c->c_sym;
    c->c_filename = c->c_sym;
    class_register(VEK_SYM("nobox"), c);
}

vekclass *c_new(const char *name, method freefn, long size)
{
    vekclass *c = class_new(name, nullptr, freefn, size, nullptr, ATOM_NOTHING, 0);
    class_setflags(c, CLASS_FLAG_SMALLHEADER);
    // class_new raised the size to that of a full object header and class_setflags can only raise
    // it further, so this line brings back the smaller size asked for, provided it covers the
    // small header.
    if (c && size >= (long)sizeof(smallobject))
        c->c_size = size;
    return c;
}

void c_addmess(vekclass *c, method fn, const char *name, ...)
{
    char types[VEK_MSG_MAXARG + 1];
    va_list args;
    va_start(args, name);
    read_types(types, VEK_MSG_MAXARG, args);
    va_end(args);
    addmethod_types(c, fn, name, types);
}

inlet *c_inlet_new(object *o, object *owner, const char *msg, const char *newmsg)
{
    // Either object may be left out, and the other then serves as both the inlet's object and its
    // owner.
    return inlet4(o ? o : owner, owner ? owner : o, msg, newmsg);
}

outlet *c_outlet_new(object *o, const char *type)
{
    return outlet_new(o, type);
}

// Makes the class at the first call and an instance at each one. Once *pclass is set, name, freefn
// and size are ignored, so callers sharing a pclass must agree on them.
void *obj_new(vekclass **pclass, const char *name, method freefn, long size)
{
    if (!pclass)
        return nullptr;
    if (!*pclass)
        *pclass = c_new(name, freefn, size);
    return object_alloc(*pclass);
}

void *box_obj_new(vekclass **pclass, void (*build)(vekclass **pclass))
{
    if (!pclass)
        return nullptr;
    // build must store the new class through pclass; if it leaves it null, or there is no build
    // function, no object is made and null is returned.
    if (!*pclass && build)
        build(pclass);
    return *pclass ? object_alloc(*pclass) : nullptr;
}

VEK_END_C
