/* Objects: allocation, creation by name, freeing, references and typed
 * message dispatch.
 *
 * Typed methods are called with every pointer-sized argument in integer
 * registers and every double in floating-point registers, in order; on the
 * x86-64 calling convention that matches any prototype mixing longs,
 * pointers and doubles, so one call shape serves all typed methods.
 * Dispatch looks a selector up in the instance's own methods, then the
 * class and its superclasses; an unknown int, float, list or bang is
 * converted to the nearest method the class has before "anything". */
#include "kernel/internal.h"
#include "kernel/once.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Takes objects from allocation through message delivery to release. Creation by name runs the
// class constructor, and alloc_with_room stamps the header and the box references before that
// constructor fills in its own fields. Messages enter through vek_deliver or typedmess and reach
// dispatch, which tries a per-thread table before the full search; object_method_imp and
// object_method_typed search the method tables directly and skip the conversions. Full objects end
// in free_full, while small-header ones, which carry no flags, count or record, end in free_small.
// Header flags are shared between threads and changed atomically, so they gate the slower paths
// for instance methods, watchers and registration.
object *g_vek_newest;

namespace {

// The object, ten integer slots and eight doubles. Under the System V convention eight doubles
// exactly fill the floating-point argument registers, so only integers spill to the stack and keep
// their order there; a callee that declares fewer arguments does not read the rest.
typedef void *(*typed_fn)(void *, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int,
                          t_ptr_int, t_ptr_int, t_ptr_int, double, double, double, double, double, double, double,
                          double);
typedef void *(*gimme_fn)(void *, symbol *, long, const atom *);
typedef void *(*gimme_new_fn)(symbol *, long, const atom *);
// The same shape as typed_fn without the leading object, which does not exist yet when a
// constructor is called.
typedef void *(*ctor_fn)(t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int, t_ptr_int,
                         t_ptr_int, t_ptr_int, double, double, double, double, double, double, double, double);
typedef void *(*ptr10_fn)(void *, void *, void *, void *, void *, void *, void *, void *, void *, void *);
// The trailing atom receives the method's result; the return value is an error code.
typedef t_vek_err (*gimmeback_fn)(void *, symbol *, long, const atom *, atom *);
typedef void *(*ptr_fn)(void *, void *, void *, void *, void *, void *, void *, void *, void *);

// Symbols are compared by pointer throughout dispatch, so the ones it tests on each message are
// looked up once and kept here.
struct syms {
    symbol *s_int, *s_float, *s_list, *s_bang, *s_anything, *s_symbol, *s_P, *s_B, *s_freshB, *s_X,
        *s_object_clone, *s_decorator, *s_getvalueof, *s_setvalueof, *s_getvalueof_ext, *s_setvalueof_ext,
        *s_box, *s_nobox;
};

const syms &S()
{
    // A function-local static is initialised on first use, and by one thread only, so S() may be
    // called without regard to the order in which other static objects are built.
    static syms s = {VEK_SYM("int"), VEK_SYM("float"), VEK_SYM("list"), VEK_SYM("bang"), VEK_SYM("anything"),
                     VEK_SYM("symbol"), VEK_SYM("#P"), VEK_SYM("#B"), VEK_SYM("##fresh_#B##"), VEK_SYM("#X"),
                     VEK_SYM("object_clone"), VEK_SYM("decorator"), VEK_SYM("getvalueof"), VEK_SYM("setvalueof"),
                     VEK_SYM("getvalueof_ext"), VEK_SYM("setvalueof_ext"), VEK_SYM("box"), VEK_SYM("nobox")};
    return s;
}

// Must be asked before an object is cast to the full header: flags, reference count, inlets and
// record exist only when this is false.
inline bool small(const void *o)
{
    return vek_class_of(o)->c_flags & CLASS_FLAG_SMALLHEADER;
}

/* The header's flags, which other threads change atomically (marks, instance methods). */
inline t_int32 object_flags(const void *o)
{
    // Relaxed order is enough to test a bit, but it gives no guarantee about other data written by
    // the thread that set it.
    return __atomic_load_n(&((const object *)o)->o_flags, __ATOMIC_RELAXED);
}

/* The first answer of probe(table) over the object's own methods, then its
 * class's and each superclass's. */
template <class Probe> messlist *walk_methods(void *o, Probe probe)
{
    // The instance's own table comes first, so a method added to one object hides the class method
    // of the same name. The flag spares ordinary objects the record lookup.
    if (!small(o) && (object_flags(o) & OBJFLAG_INSTANCEMETHODS)) {
        obexextra *e = obex_extra(obex_head((object *)o).record);
        if (e && e->methods)
            if (messlist *m = probe(e->methods))
                return m;
    }
    // The nearest class answers first, which is how a subclass overrides its superclass. A probe
    // that returns null makes the walk go on, and object_getvalueof_ext uses this to note a second
    // choice on the way.
    for (vekclass *c = vek_class_of(o); c; c = c->c_superclass)
        if (messlist *m = probe(&c->c_methods))
            return m;
    return nullptr;
}

messlist *find_method(void *o, symbol *sel)
{
    // An exact lookup: null means no table has the selector, with no conversion and no "anything"
    // tried.
    return walk_methods(o, [sel](const methodtable *t) { return methodtable_find(t, sel); });
}

void bad_arguments(void *o, symbol *sel)
{
    object_error(o, "bad arguments for message \"%s\"", sel->name);
}

/* Object deletion watchers: watched object -> watchers. */
std::mutex s_watch_mutex;
// Guarded by s_watch_mutex and null until the first watcher is made. A multimap because several
// watchers may watch one object.
std::unordered_multimap<const void *, object *> *s_watchers;

// The header must stay first, since watchers are cast to and from object. The watched pointer
// serves as a map key and is not followed, because the object behind it may be gone.
struct deletionwatcher {
    object ob;
    void *watched;
    // Set once by notify_watchers, at which point the watcher has also left the map.
    long deleted;
};
vekclass *s_watcher_class;

void watcher_free(deletionwatcher *w)
{
    std::lock_guard<std::mutex> lock(s_watch_mutex);
    // After the watched object has gone, its entries were already erased, so there is nothing left
    // to search for.
    if (!w->deleted && s_watchers) {
        auto range = s_watchers->equal_range(w->watched);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == (object *)w) {
                // Erases this watcher's entry alone, as others may share the key. The loop must
                // stop here because erasing invalidates the iterator.
                s_watchers->erase(it);
                break;
            }
    }
}

void notify_watchers(object *o)
{
    std::lock_guard<std::mutex> lock(s_watch_mutex);
    if (!s_watchers)
        return;
    auto range = s_watchers->equal_range(o);
    for (auto it = range.first; it != range.second; ++it)
        ((deletionwatcher *)it->second)->deleted = 1;
    // The key has to go along with the object: a later allocation may get the same address, and
    // its deletion would otherwise reach watchers of the old one.
    s_watchers->erase(o);
}

/* An object's memory, from the small-record heap or a block of its own
 * (the heap hands blocks that are not its own to sysmem_freeptr). */
void release_memory(void *o)
{
    vek_smallheap_free(o);
}

void free_small(smallobject *o)
{
    // No registration, watchers, inlets or record to undo here, as a small header has none of
    // them. The magic is overwritten before the memory is given back, so the block does not leave
    // with a live mark.
    vekclass *c = vek_class_of(o);
    if (c->c_free)
        ((void (*)(void *))c->c_free)(o);
    o->o_magic = VEK_OBJECT_FREED;
    release_memory(o);
}

/* How many object_free calls this thread is inside (a destructor freeing
 * what it owns nests). */
thread_local long t_freeing_depth = 0;

void free_full(object *o)
{
    // Counting in a constructor and destructor keeps the depth balanced on every way out. While an
    // object frees a full child from its destructor, the child's own destructor sees a depth of 2.
    struct depth {
        depth() { t_freeing_depth++; }
        ~depth() { t_freeing_depth--; }
    } nested;
    vekclass *c = vek_class_of(o);
    // Set before anything else is torn down. An object_free on this object from its own destructor
    // then returns at once, and an object_release that brings the count to zero does not start a
    // second teardown.
    __atomic_fetch_or(&o->o_flags, (t_int32)OBJFLAG_FREEING, __ATOMIC_ACQ_REL);
    // Read while the record still exists; obex_free_record drops it near the end.
    long flags = object_obex_getflags(o);
    if (flags & OBEX_FLAG_SCHEDPURGE)
        sched_purgeobject(o);
    if (flags & OBEX_FLAG_OWNSQELEMS)
        sched_qelempurge(o);
    eventcontext_clearobject(o);
    // The symbol's binding would otherwise go on pointing at released memory.
    if (S().s_X->thing == o)
        S().s_X->thing = nullptr;
    if (g_vek_newest == o) /* creators read it after making something */
        g_vek_newest = nullptr;
    // Clients hear of the deletion before the destructor runs, while the object's own fields are
    // still intact.
    if (object_flags(o) & OBJFLAG_HASCLIENTS)
        registry_willfree(o);
    if (object_flags(o) & OBJFLAG_REGISTERED)
        registry_unregister_for_free(o);
    // Inlets, outlets and the record are still attached here, so a destructor may use them; they
    // go afterwards. One function is called, the one in this class, with no walk through the
    // superclasses.
    if (c->c_free)
        ((void (*)(void *))c->c_free)(o);
    // The flags are read again after the destructor, so a watcher attached while it ran is told
    // too.
    if (object_flags(o) & OBJFLAG_WATCHED)
        notify_watchers(o);
    outlet_free_all(o);
    inlet_free_all(o);
    obex_free_record(o);
    o->o_magic = VEK_OBJECT_FREED;
    release_memory(o);
}

/* Whether object_free only drops a reference: a registered object others
 * retain lives on. */
bool free_leaves_alive(object *o)
{
    // A registered object with a count of 2 survives object_free and drops to 1; the next
    // object_free takes it down fully. An unregistered object is freed whatever its count.
    return (object_flags(o) & OBJFLAG_REGISTERED) && __atomic_load_n(&o->o_refcount, __ATOMIC_ACQUIRE) > 1;
}

/* Converts atoms to the typed arguments of a method or constructor and calls it. */
void *call_typed(method fn, void *o, const char *types, symbol *sel, long argc, const atom *argv, bool *ok)
{
    // Integers and doubles fill separate arrays with separate counters, because they travel in
    // separate registers. For types long, float, symbol and the atoms 3, 2.5, foo, iv becomes {3,
    // foo} and dv becomes {2.5}, and the call passes 3 and foo next to each other. The method runs
    // only if every supplied atom fits its type; otherwise *ok is false and null is returned.
    t_ptr_int iv[10] = {0};
    double dv[8] = {0};
    int ni = 0, nd = 0;
    *ok = true;
    for (int i = 0; types[i] && i < VEK_MSG_MAXARG; i++) {
        // A null here means the argument was left out, which is allowed and gives the slot its
        // default. Only an atom of the wrong type is an error, and atoms beyond the declared types
        // are ignored.
        const atom *a = i < argc ? argv + i : nullptr;
        switch (types[i]) {
        case ATOM_LONG:
        case ATOM_DEFLONG:
            if (a && a->a_type == ATOM_LONG)
                iv[ni] = a->a_w.w_long;
            else if (a && a->a_type == ATOM_FLOAT)
                iv[ni] = (t_ptr_int)atom_getlong(a); /* a float past a long's range is 0 */
            else if (a) {
                *ok = false;
                return nullptr;
            }
            ni++;
            break;
        case ATOM_FLOAT:
        case ATOM_DEFFLOAT:
            if (a && a->a_type == ATOM_FLOAT)
                dv[nd] = a->a_w.w_float;
            else if (a && a->a_type == ATOM_LONG)
                dv[nd] = (double)a->a_w.w_long;
            else if (a) {
                *ok = false;
                return nullptr;
            }
            nd++;
            break;
        case ATOM_SYM:
        case ATOM_DEFSYM:
            if (a && a->a_type == ATOM_SYM)
                iv[ni] = (t_ptr_int)a->a_w.w_sym;
            else if (a) {
                *ok = false;
                return nullptr;
            } else
                iv[ni] = (t_ptr_int)VEK_SYM("");
            ni++;
            break;
        case ATOM_OBJ:
            // Objects are not converted from other types. A missing one leaves the slot null, so a
            // method that declares an object argument must expect null.
            if (a && a->a_type == ATOM_OBJ)
                iv[ni] = (t_ptr_int)a->a_w.w_obj;
            else if (a) {
                *ok = false;
                return nullptr;
            }
            ni++;
            break;
        default:
            *ok = false;
            return nullptr;
        }
    }
    (void)sel;
    // All slots are passed whatever the method declares; the ones not filled are zero.
    return ((typed_fn)fn)(o, iv[0], iv[1], iv[2], iv[3], iv[4], iv[5], iv[6], iv[7], iv[8], iv[9], dv[0], dv[1],
                          dv[2], dv[3], dv[4], dv[5], dv[6], dv[7]);
}

void *dispatch(void *o, symbol *sel, long argc, const atom *argv, bool exact);

void *call_with(void *o, messlist *m, symbol *sel, long argc, const atom *argv)
{
    return vek_call_messlist((object *)o, m, sel, argc, argv, true);
}

/* What dispatch found for a class and a selector where the answer depends
 * on neither the arguments nor the instance: the method itself, a bang
 * taken as an empty list, or "anything" when no attribute has the name.
 * Each thread keeps its own few entries; one stands while the dispatch
 * stamp (and, for "anything", the attribute lookups) are as when it was
 * made, and only for instances with no methods or attributes of their own. */
enum dispatch_kind : unsigned char { DISPATCH_METHOD, DISPATCH_BANG_AS_LIST, DISPATCH_ANYTHING };
// An entry answers only when class, selector and stamp all match, and for "anything" attrs as
// well. An unused slot has a null class, so it matches no object.
struct dispatch_entry {
    vekclass *c;
    symbol *sel;
    long stamp;
    unsigned long attrs;
    messlist *m;
    dispatch_kind kind;
};
// Must stay a power of two, because dispatch_slot masks with the size minus one.
constexpr size_t kDispatchEntries = 64;
thread_local dispatch_entry t_dispatch[kDispatchEntries];

inline dispatch_entry &dispatch_slot(const vekclass *c, const symbol *sel)
{
    // The shifts drop low bits that alignment makes alike, and the fold brings higher bits into
    // the index. With h = 0x1C5, h >> 7 is 3, the exclusive or gives 0x1C6 and the mask leaves
    // slot 6. Two pairs that share a slot just replace each other, since the full key is compared
    // on use.
    uintptr_t h = ((uintptr_t)c >> 4) ^ ((uintptr_t)sel >> 3);
    return t_dispatch[(h ^ (h >> 7)) & (kDispatchEntries - 1)];
}

inline bool plain_instance(const void *o)
{
    // An instance with methods or attributes of its own may answer differently from its class, so
    // it neither reads nor fills the entries, which are keyed by class.
    return small(o) || !(object_flags(o) & (OBJFLAG_INSTANCEMETHODS | OBJFLAG_INSTANCEATTRS));
}

/* The general resolution; what it finds for a plain instance is recorded
 * in *e when it can stand for later messages. */
__attribute__((noinline)) void *dispatch_general(void *o, symbol *sel, long argc, const atom *argv, bool exact,
                                                 dispatch_entry *e)
{
    const syms &s = S();
    // Notes the finding in the caller's entry before the method is called. Resolutions that hang
    // on the arguments do not call it, so they are worked out again for each message.
    auto keep = [e](messlist *m, dispatch_kind kind) {
        if (e) {
            e->m = m;
            e->kind = kind;
        }
    };
    if (messlist *m = find_method(o, sel)) {
        keep(m, DISPATCH_METHOD);
        return call_with(o, m, sel, argc, argv);
    }
    if (!exact) {
        if (sel == s.s_int || sel == s.s_float) {
            // A number goes to the method of the other numeric type under that type's selector. An
            // int 5 sent to a class that has only a float method arrives as "float" with the atom
            // still a long, and call_typed makes it 5.0.
            messlist *alt = find_method(o, sel == s.s_int ? s.s_float : s.s_int);
            // Without an atom there is no number to convert, so the message moves on to "list".
            if (alt && argc >= 1)
                return call_with(o, alt, sel == s.s_int ? s.s_float : s.s_int, argc, argv);
            if (messlist *l = find_method(o, s.s_list))
                return call_with(o, l, s.s_list, argc, argv);
        } else if (sel == s.s_list) {
            // A list of one number is treated as that number: 2.5 tries "float" first, then "int".
            // Longer lists have no conversion and go on to attributes and "anything".
            if (argc == 1 && (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT)) {
                symbol *one = argv[0].a_type == ATOM_LONG ? s.s_int : s.s_float;
                symbol *other = one == s.s_int ? s.s_float : s.s_int;
                if (messlist *m = find_method(o, one))
                    return call_with(o, m, one, argc, argv);
                if (messlist *m = find_method(o, other))
                    return call_with(o, m, other, argc, argv);
            } else if (argc == 1 && argv[0].a_type == ATOM_SYM) {
                if (messlist *m = find_method(o, s.s_symbol))
                    return call_with(o, m, s.s_symbol, argc, argv);
            } else if (argc == 0) {
                // An empty list counts as a bang, the mirror of the bang case below.
                if (messlist *m = find_method(o, s.s_bang))
                    return call_with(o, m, s.s_bang, 0, nullptr);
            }
        } else if (sel == s.s_bang) {
            if (messlist *l = find_method(o, s.s_list)) {
                // This conversion may be recorded, since it depends on neither atoms nor instance:
                // a bang becomes a list with no atoms each time.
                keep(l, DISPATCH_BANG_AS_LIST);
                return call_with(o, l, s.s_list, 0, nullptr);
            }
        }
    }
    // Remembered even when attr_dispatch declines the message. A selector that names an attribute
    // must not be recorded as "anything", because a later message with it could be one the
    // attribute handles.
    bool named_attr = false;
    if (!small(o)) {
        symbol *name = nullptr;
        long get = 0;
        named_attr = object_attr_method(o, sel, &name, &get) == VEK_ERR_NONE;
        if (named_attr) {
            bool handled = false;
            t_vek_err err = attr_dispatch(o, sel, argc, argv, &handled);
            // The attribute's error code is returned in place of a method result, so callers get a
            // number in a pointer here.
            if (handled)
                return (void *)(t_ptr_int)err;
        }
    }
    if (messlist *a = find_method(o, s.s_anything)) {
        /* a number, list or bang may find another method when its arguments differ */
        bool converts = sel == s.s_int || sel == s.s_float || sel == s.s_list || sel == s.s_bang;
        if (!named_attr && !converts)
            keep(a, DISPATCH_ANYTHING);
        // "anything" receives the original selector and atoms, so the method can tell what was
        // sent.
        return vek_call_messlist((object *)o, a, sel, argc, argv, true);
    }
    object_error(o, "doesn't understand \"%s\"", sel->name);
    return nullptr;
}

/* A message the entries do not answer: resolved in full, and recorded for a
 * plain instance. */
__attribute__((noinline)) void *dispatch_miss(void *o, symbol *sel, long argc, const atom *argv, bool exact)
{
    // The null entry makes keep do nothing, so this instance's own answer does not end up standing
    // for its whole class.
    if (!plain_instance(o))
        return dispatch_general(o, sel, argc, argv, exact, nullptr);
    vekclass *c = vek_class_of(o);
    /* read before the lookup: a change made meanwhile leaves the entry stale */
    dispatch_entry fresh = {c, sel, vek_dispatch_stamp_now(), attr_lookup_changes(), nullptr, DISPATCH_METHOD};
    void *r = dispatch_general(o, sel, argc, argv, exact, &fresh);
    // m is still null when the answer was not recordable. The slot is written after the method has
    // returned, and messages sent from inside that method may have used the same slot meanwhile;
    // if the method changed the dispatch state, the older stamp in fresh keeps the entry from
    // matching.
    if (fresh.m)
        dispatch_slot(c, sel) = fresh;
    return r;
}

inline void *call_entry(void *o, const messlist *m, symbol *sel, long argc, const atom *argv)
{
    // The commonest cheap case: a method that takes selector, count and atoms needs no conversion,
    // so the full switch in vek_call_messlist is skipped.
    if (m->m_type[0] == ATOM_GIMME)
        return ((gimme_fn)m->m_fun)(o, sel, argc, argv);
    return vek_call_messlist((object *)o, m, sel, argc, argv, true);
}

void *dispatch(void *o, symbol *sel, long argc, const atom *argv, bool exact)
{
    if (plain_instance(o)) {
        vekclass *c = vek_class_of(o);
        // The reference points into the table, and nested messages may overwrite the slot. The
        // fields are therefore read before the method is called and not touched after it.
        const dispatch_entry &e = dispatch_slot(c, sel);
        if (e.c == c && e.sel == sel && e.stamp == vek_dispatch_stamp_now()) {
            if (__builtin_expect(e.kind == DISPATCH_METHOD, 1))
                return call_entry(o, e.m, sel, argc, argv);
            // An exact dispatch allows no conversion, so it falls through to the full search even
            // though an entry exists.
            if (e.kind == DISPATCH_BANG_AS_LIST && !exact)
                return call_entry(o, e.m, S().s_list, 0, nullptr);
            // Attributes are searched before "anything", so this entry also needs the attribute
            // state to be unchanged; a new attribute could now claim the selector.
            if (e.kind == DISPATCH_ANYTHING && e.attrs == attr_lookup_changes())
                return call_entry(o, e.m, sel, argc, argv);
        }
    }
    return dispatch_miss(o, sel, argc, argv, exact);
}

// Given out by getfn and egetfn in place of null, so their callers can call the result without a
// test.
void *nop_method(void *, ...)
{
    return nullptr;
}

// The first type letter of the class picks the call shape. Null is returned for a class that has
// no constructor.
void *construct(vekclass *c, symbol *name, long argc, const atom *argv)
{
    if (!c->c_new)
        return nullptr;
    const char *types = c->c_newtypes;
    switch (types[0]) {
    case ATOM_NOTHING:
        return ((void *(*)())c->c_new)();
    case ATOM_GIMME:
        return ((gimme_new_fn)c->c_new)(name, argc, argv);
    case ATOM_CANT: {
        t_ptr_int w[10] = {0};
        // An untyped constructor gets up to ten raw words. Floats are truncated to integers, since
        // the call shape has no double; other atoms pass their word unchanged.
        for (long i = 0; i < argc && i < 10; i++)
            w[i] = argv[i].a_type == ATOM_FLOAT ? (t_ptr_int)argv[i].a_w.w_float : (t_ptr_int)argv[i].a_w.w_long;
        return ((ptr10_fn)c->c_new)((void *)w[0], (void *)w[1], (void *)w[2], (void *)w[3], (void *)w[4],
                                    (void *)w[5], (void *)w[6], (void *)w[7], (void *)w[8], (void *)w[9]);
    }
    default: {
        /* typed constructor: the first argument is not the object */
        t_ptr_int iv[10] = {0};
        double dv[8] = {0};
        int ni = 0, nd = 0;
        // More lenient than call_typed: a mismatched atom does not stop construction. Numbers go
        // through the atom getters, and an atom that is not an object gives null in an object
        // slot. Missing numbers are 0.
        for (int i = 0; types[i] && i < VEK_NEW_MAXARG; i++) {
            const atom *a = i < argc ? argv + i : nullptr;
            switch (types[i]) {
            case ATOM_LONG:
            case ATOM_DEFLONG:
                iv[ni++] = a ? (t_ptr_int)atom_getlong(a) : 0;
                break;
            case ATOM_FLOAT:
            case ATOM_DEFFLOAT:
                dv[nd++] = a ? atom_getfloat(a) : 0.0;
                break;
            case ATOM_SYM:
            case ATOM_DEFSYM:
                iv[ni++] = (t_ptr_int)(a && a->a_type == ATOM_SYM ? a->a_w.w_sym : VEK_SYM(""));
                break;
            case ATOM_OBJ:
                iv[ni++] = (t_ptr_int)(a && a->a_type == ATOM_OBJ ? a->a_w.w_obj : nullptr);
                break;
            default:
                break;
            }
        }
        return ((ctor_fn)c->c_new)(iv[0], iv[1], iv[2], iv[3], iv[4], iv[5], iv[6], iv[7], iv[8], iv[9], dv[0],
                                   dv[1], dv[2], dv[3], dv[4], dv[5], dv[6], dv[7]);
    }
    }
}

} // namespace

// The common way to call a found entry from atoms. Null may mean a refused entry, atoms that did
// not fit, or simply a method that returned null, so the result alone does not show success.
void *vek_call_messlist(object *o, const messlist *m, symbol *sel, long argc, const atom *argv, bool report)
{
    switch (m->m_type[0]) {
    case ATOM_GIMME:
        return ((gimme_fn)m->m_fun)(o, sel, argc, argv);
    case ATOM_GIMMEBACK: {
        // There is nowhere to hand the result on, so it is dropped and the method's error code is
        // returned. object_method_typed is the call that keeps the result.
        atom rv = {};
        return (void *)(t_ptr_int)((gimmeback_fn)m->m_fun)(o, sel, argc, argv, &rv);
    }
    // Such a method has a C prototype of its own that atoms cannot be matched to, so it is refused
    // here. object_method_imp can still call it, because there the caller passes the raw
    // arguments.
    case ATOM_CANT:
        if (report)
            object_error(o, "doesn't understand \"%s\"", sel->name);
        return nullptr;
    default: {
        bool ok = true;
        void *r = call_typed(m->m_fun, o, m->m_type, sel, argc, argv, &ok);
        if (!ok && report)
            bad_arguments(o, sel);
        return r;
    }
    }
}

namespace {

/* A message to a full object while a proxy's number is published: the
 * receiver sees none, and the sender's is put back after. */
__attribute__((noinline)) void *deliver_unpublished(vek_threadstate *ts, void *receiver, symbol *sel, long argc,
                                                    const atom *argv)
{
    // Proxy and number are saved as a pair on the stack, so nested deliveries each put back what
    // they found.
    inlet *saved = ts->proxy;
    long savednum = ts->inletnum;
    ts->proxy = nullptr;
    ts->inletnum = 0;
    void *r = dispatch(receiver, sel, argc, argv, false);
    ts->proxy = saved;
    ts->inletnum = savednum;
    return r;
}

/* A message to a small-header receiver: an inlet record, an outlet or an object. */
__attribute__((noinline)) void *deliver_small(void *receiver, symbol *sel, long argc, const atom *argv)
{
    // Inlets and outlets are recognised first because they forward the message; only a real small
    // object resolves it itself.
    if (inlet_isinlet(receiver))
        return vek_inlet_deliver((inlet *)receiver, sel, argc, argv);
    if (vek_is_outlet(receiver))
        return outlet_anything((outlet *)receiver, sel, argc, argv);
    return dispatch(receiver, sel, argc, argv, false);
}

} // namespace

/* Each case goes to a call of its own, so the common one takes no frame. */
void *vek_deliver(void *receiver, symbol *sel, long argc, const atom *argv)
{
    // The class is read at once, with no validity test, so the caller must pass a live receiver.
    // typedmess is the entry that tests first.
    if (small(receiver))
        return deliver_small(receiver, sel, argc, argv);
    vek_threadstate *ts = vek_threadstate_get();
    /* every setter of the proxy slot puts it back on return, so from an
     * empty slot the receiver's own dispatch leaves it empty */
    if (!ts->proxy && !ts->inletnum)
        return dispatch(receiver, sel, argc, argv, false);
    return deliver_unpublished(ts, receiver, sel, argc, argv);
}

void *vek_deliver_int(void *receiver, t_atom_long n)
{
    // The atom lives on this stack frame, so a method that wants the value later must copy it
    // before returning.
    atom a;
    a.a_type = ATOM_LONG;
    a.a_w.w_long = n;
    return vek_deliver(receiver, S().s_int, 1, &a);
}

void *vek_deliver_float(void *receiver, double f)
{
    atom a;
    a.a_type = ATOM_FLOAT;
    a.a_w.w_float = f;
    return vek_deliver(receiver, S().s_float, 1, &a);
}

void *vek_deliver_bang(void *receiver)
{
    return vek_deliver(receiver, S().s_bang, 0, nullptr);
}

/* The receiver's own method for sel when it takes exactly one number of that type. */
method vek_exact_number_method(void *receiver, symbol *sel, char type)
{
    // Lets a caller skip atoms altogether. Null means "use the general delivery", not "cannot be
    // called". Instance methods rule it out because one of them might override the class method.
    if (small(receiver) || (object_flags(receiver) & OBJFLAG_INSTANCEMETHODS))
        return nullptr;
    // Looks in the class's own table only, so an inherited method is not found here and takes the
    // general path. A method typed long, long is refused as well, because its second type letter
    // is set.
    const messlist *m = methodtable_find(&vek_class_of(receiver)->c_methods, sel);
    return m && m->m_type[0] == type && !m->m_type[1] ? m->m_fun : nullptr;
}

method vek_exact_gimme_method(void *receiver, symbol *sel)
{
    if (small(receiver) || (object_flags(receiver) & OBJFLAG_INSTANCEMETHODS))
        return nullptr;
    // Unlike the number version this searches the superclasses too.
    const messlist *m = find_method(receiver, sel);
    return m && m->m_type[0] == ATOM_GIMME ? m->m_fun : nullptr;
}

namespace {

template <typename T>
void *deliver_number_as(void *receiver, symbol *sel, T v)
{
    // The type letter must agree with T, because the function is then called through a prototype
    // with T in it. A double handed to a method that expects a long would travel in the wrong
    // register.
    char type = std::is_same<T, double>::value ? ATOM_FLOAT : ATOM_LONG;
    if (method f = vek_exact_number_method(receiver, sel, type))
        return ((void *(*)(void *, T))f)(receiver, v);
    atom a = vek_number_atom(v);
    return vek_deliver(receiver, sel, 1, &a);
}

} // namespace

void *vek_deliver_int_as(void *receiver, symbol *sel, t_atom_long n)
{
    return deliver_number_as<t_atom_long>(receiver, sel, n);
}

void *vek_deliver_float_as(void *receiver, symbol *sel, double f)
{
    return deliver_number_as<double>(receiver, sel, f);
}

/* A connection to an object: its own exact methods, else the general dispatch. */
void vek_resolve_object(connection *c, void *receiver)
{
    // The fast functions belong to the class, so they may stand in only when the instance has no
    // methods that could override them. Otherwise the generic deliverers look the method up for
    // each message.
    bool own = !small(receiver) && !(object_flags(receiver) & OBJFLAG_INSTANCEMETHODS);
    vekclass *k = vek_class_of(receiver);
    c->fint = own && k->c_fastint ? (void *(*)(void *, t_atom_long))k->c_fastint : vek_deliver_int;
    c->ffloat = own && k->c_fastfloat ? (void *(*)(void *, double))k->c_fastfloat : vek_deliver_float;
    c->fbang = own && k->c_fastbang ? (void *(*)(void *))k->c_fastbang : vek_deliver_bang;
    c->tint = c->tfloat = receiver;
}

namespace {
// A depth rather than a flag, so an inner scope that ends does not switch off an outer one.
thread_local int t_generalheap; /* vek_generalheap_scope depth */

/* A box-namespace object made while a patcher is being filled knows it as
 * "#P"; the first one made for a fresh box (an interface object is its own
 * box) knows that box as "#B". Both are a box link when the box's patcher
 * is that patcher. */
void give_box_references(object *o, vekclass *c)
{
    void *patcher = S().s_P->thing, *box = nullptr;
    // The mark is cleared by the first box-namespace object, even an interface object that takes
    // no box from it. Otherwise an object made later would wrongly claim the same box.
    if (S().s_freshB->thing) {
        box = c->c_flags & CLASS_FLAG_UI ? nullptr : S().s_B->thing;
        S().s_freshB->thing = nullptr;
    }
    // A link answers both symbols at once, so nothing more needs storing. Without one, patcher and
    // box are stored separately, each only if it is known.
    if (box && obex_boxlink(o, box, patcher))
        return;
    if (patcher)
        object_obex_storeflags(o, S().s_P, patcher, OBEX_STORE_REFERENCE);
    if (box)
        object_obex_storeflags(o, S().s_B, box, OBEX_STORE_REFERENCE);
}
} // namespace

// While at least one such scope is open on this thread, alloc_with_room takes a block of its own
// for each object instead of using the small-record heap.
vek_generalheap_scope::vek_generalheap_scope() { t_generalheap++; }
vek_generalheap_scope::~vek_generalheap_scope() { t_generalheap--; }

namespace {
// Header fields are set in a fixed order: class and magic first, because the calls further down
// already treat the block as an object, then the count, then box references and parameters.
__attribute__((always_inline)) inline void *alloc_with_room(vekclass *c, long room)
{
    if (!c)
        return nullptr;
    // The room is extra bytes placed after the class's own structure, so a constructor can keep
    // variable-sized data in the same block.
    long size = c->c_size + room;
    // The limit applies to structure and room together, so a small class with a large room still
    // gets a block of its own.
    bool packed = c->c_size > 0 && size <= VEK_SMALLHEAP_MAX && !t_generalheap;
    void *p = !packed         ? sysmem_newptrclear(size)
              : c->c_heapapart ? vek_smallheap_alloc_apart(size)
                               : vek_smallheap_alloc(size);
    if (!p)
        return nullptr;
    smallobject *so = (smallobject *)p;
    so->o_messlist = &c->c_head;
    so->o_magic = VEK_OBJECT_MAGIC;
    // A small header ends with the two fields just set; writing a count beyond them would
    // overwrite the class's own data.
    if (c->c_flags & CLASS_FLAG_SMALLHEADER)
        return p;
    object *o = (object *)p;
    // The count of 1 is the creator's reference, so a single object_release without a retain frees
    // the object.
    o->o_refcount = 1;
    if (c->c_namespace == S().s_box)
        give_box_references(o, c);
    if (c->c_flags & CLASS_FLAG_PARAMETER)
        vekcore_object_parameter_alloc(o); /* the initial parameter information, before the constructor runs */
    return o;
}
} // namespace

void *object_alloc_room(vekclass *c, long room)
{
    return alloc_with_room(c, room);
}

VEK_BEGIN_C

void *object_alloc(vekclass *c)
{
    return alloc_with_room(c, 0);
}

void *object_new_typed_flags(symbol *ns, symbol *classname, long argc, const atom *argv, long flags)
{
    (void)flags;
    if (!ns || !classname)
        return nullptr;
    vekclass *c = class_findbyname(ns, classname);
    if (!c)
        return nullptr;
    void *o = construct(c, classname, argc, argv);
    // Set after the constructor has returned. Objects that the constructor itself made by name
    // were recorded earlier, so the outermost one ends up as the newest.
    if (o && ns == S().s_box)
        g_vek_newest = (object *)o;
    return o;
}

void *object_new_typed(symbol *ns, symbol *classname, long argc, const atom *argv)
{
    return object_new_typed_flags(ns, classname, argc, argv, 0);
}

// Takes raw words instead of atoms. For a constructor that takes atoms, a1 is the count and a2 the
// array; other shapes get all ten words exactly as passed, with no conversion by the class's
// declared types.
void *object_new_imp(symbol *ns, symbol *classname, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                     void *a7, void *a8, void *a9, void *a10)
{
    if (!ns || !classname)
        return nullptr;
    vekclass *c = class_findbyname(ns, classname);
    if (!c || !c->c_new)
        return nullptr;
    void *o;
    switch (c->c_newtypes[0]) {
    case ATOM_NOTHING:
        o = ((void *(*)())c->c_new)();
        break;
    case ATOM_GIMME:
        o = ((gimme_new_fn)c->c_new)(classname, (long)(t_ptr_int)a1, (const atom *)a2);
        break;
    default:
        o = ((ptr10_fn)c->c_new)(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
        break;
    }
    if (o && ns == S().s_box)
        g_vek_newest = (object *)o;
    return o;
}

// The parentheses around the name keep a function-like macro of the same name from expanding here.
void *(object_new)(symbol *ns, symbol *classname, ...)
{
    void *a[10];
    va_list args;
    va_start(args, classname);
    for (void *&p : a)
        p = va_arg(args, void *);
    va_end(args);
    return object_new_imp(ns, classname, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

// An invalid pointer gives an error. A repeated call during the object's own destruction, or one
// that merely drops a reference, gives success, so success does not prove that the object is gone.
t_vek_err object_free(void *x)
{
    if (!object_valid_fast(x))
        return VEK_ERR_INVALID_PTR;
    if (small(x)) {
        free_small((smallobject *)x);
        return VEK_ERR_NONE;
    }
    object *o = (object *)x;
    // Tested before the count, so that a destructor which frees its own object again changes
    // nothing.
    if (object_flags(o) & OBJFLAG_FREEING)
        return VEK_ERR_NONE;
    if (free_leaves_alive(o)) {
        __atomic_sub_fetch(&o->o_refcount, 1, __ATOMIC_ACQ_REL);
        return VEK_ERR_NONE;
    }
    free_full(o);
    return VEK_ERR_NONE;
}

t_vek_err object_free_ofbox(void *x, void *box)
{
    // Unlinking matters only when the object outlives the call, since it must not go on answering
    // with a box that is going away. An object that is really freed loses its record anyway.
    if (object_valid_fast(x) && !small(x) && free_leaves_alive((object *)x))
        object_obex_unlinkbox(x, box);
    return object_free(x);
}

void freeobject(void *o)
{
    object_free(o);
}

t_vek_err object_retain(void *x)
{
    // A small object has no count to raise, so it cannot be retained and the caller gets an error.
    if (!object_valid_fast(x) || small(x))
        return VEK_ERR_GENERIC;
    __atomic_add_fetch(&((object *)x)->o_refcount, 1, __ATOMIC_ACQ_REL);
    return VEK_ERR_NONE;
}

t_vek_err object_release(void *x)
{
    if (!object_valid_fast(x) || small(x))
        return VEK_ERR_GENERIC;
    object *o = (object *)x;
    // Frees at zero whether or not the object is registered, unlike object_free. A new object that
    // is retained once has a count of 2, so the second release frees it.
    if (__atomic_sub_fetch(&o->o_refcount, 1, __ATOMIC_ACQ_REL) <= 0) {
        if (!(object_flags(o) & OBJFLAG_FREEING))
            free_full(o);
    }
    return VEK_ERR_NONE;
}

// Zero when this thread is not inside free_full. Freeing a small object does not count.
long object_freeingdepth(void) { return t_freeing_depth; }

long object_getrefcount(void *x)
{
    // Zero stands for an invalid pointer and for a small object alike.
    return object_valid_fast(x) && !small(x) ? __atomic_load_n(&((object *)x)->o_refcount, __ATOMIC_ACQUIRE) : 0;
}

void *object_clone(void *o)
{
    if (!object_valid_fast(o))
        return nullptr;
    // Cloning is up to the class: without an "object_clone" method the answer is null, and
    // object_clone_generic is not tried instead.
    messlist *m = find_method(o, S().s_object_clone);
    if (!m)
        return nullptr;
    return ((void *(*)(void *))m->m_fun)(o);
}

void *object_clone_generic(void *o)
{
    if (!object_valid_fast(o))
        return nullptr;
    vekclass *c = vek_class_of(o);
    void *p = sysmem_newptr(c->c_size);
    if (!p)
        return nullptr;
    // A shallow copy: class and magic come along in the header, and pointer fields afterwards name
    // the same memory in both objects. A class that frees such memory in its destructor must give
    // the clone its own.
    std::memcpy(p, o, c->c_size);
    if (!small(o)) {
        object *n = (object *)p;
        // Inlets, outlets and the record belong to one object; if they stayed shared, freeing both
        // objects would free them twice. Clearing the flags also drops registration, watchers and
        // instance methods, none of which apply to the copy.
        if (header_has_iolets(o)) {
            n->o_inlet = nullptr;
            n->o_outlet = nullptr;
        }
        n->o_obex = nullptr;
        n->o_refcount = 1;
        n->o_flags = 0;
    }
    return p;
}

long object_valid(void *o) { return object_valid_fast(o) ? 1 : 0; }
long object_is_smallheader(void *o) { return object_valid_fast(o) && small(o) ? 1 : 0; }
vekclass *object_class(void *o) { return object_valid_fast(o) ? vek_class_of(o) : nullptr; }

symbol *object_classname(void *o)
{
    return object_valid_fast(o) ? vek_class_of(o)->c_sym : VEK_SYM("");
}

symbol *object_namespace(void *o)
{
    vekclass *c = object_class(o);
    return c && c->c_namespace ? c->c_namespace : VEK_SYM("");
}

_dictionary *object_dictionaryarg(long argc, const atom *argv)
{
    // Looks at the first atom only, and hands back the dictionary the atom already holds, not a
    // copy.
    if (argc > 0 && argv && atomisdictionary(argv))
        return (_dictionary *)argv[0].a_w.w_obj;
    return nullptr;
}

_dictionary *object_dictionary_fromnewargs(symbol *ns, symbol *classname, long argc, const atom *argv, long flags,
                                           void **patcher)
{
    (void)flags;
    (void)patcher;
    vekclass *c = class_findbyname(ns, classname);
    if (!c)
        return nullptr;
    if (_dictionary *d = object_dictionaryarg(argc, argv)) {
        // A dictionary that came in the arguments is itself completed from the class defaults and
        // returned, so the caller's own dictionary changes. Only without one is a clone of the
        // class prototype returned.
        vekcore_dictionary_copyunique_defaults(d, c);
        return d;
    }
    return vekcore_class_cloneprototype(c);
}

object *objectdeletionwatcher_new(void *watched)
{
    // A small object has no flags word to carry OBJFLAG_WATCHED, so it cannot be watched.
    if (!object_valid_fast(watched) || small(watched))
        return nullptr;
    // The class is made on first use, and just once even if several threads arrive together.
    vek_once([] {
        s_watcher_class = class_new("objectdeletionwatcher", nullptr, (method)watcher_free,
                                    sizeof(deletionwatcher), nullptr, ATOM_NOTHING, 0);
        class_register(S().s_nobox, s_watcher_class);
    });
    deletionwatcher *w = (deletionwatcher *)object_alloc(s_watcher_class);
    if (!w)
        return nullptr;
    w->watched = watched;
    std::lock_guard<std::mutex> lock(s_watch_mutex);
    if (!s_watchers)
        s_watchers = new std::unordered_multimap<const void *, object *>();
    s_watchers->emplace(watched, (object *)w);
    // Set while the lock is held and after the entry is in place. free_full calls notify_watchers
    // only when it sees this flag. The watched object's count is not raised, so watching does not
    // keep it alive.
    __atomic_fetch_or(&((object *)watched)->o_flags, (t_int32)OBJFLAG_WATCHED, __ATOMIC_ACQ_REL);
    return (object *)w;
}

long objectdeletionwatcher_wasobjectdeleted(object *w)
{
    // A watcher that is itself invalid answers 1, so the caller treats the watched object as gone.
    return object_valid_fast(w) ? ((deletionwatcher *)w)->deleted : 1;
}

// The caller passes raw words and must know the method's prototype: a1 and a2 are count and atoms
// for a method that takes atoms, and a3 is the result atom for one that gives a result. There is
// no number conversion and no "anything".
void *object_method_imp(void *o, symbol *sel, void *a1, void *a2, void *a3, void *a4, void *a5, void *a6,
                        void *a7, void *a8)
{
    if (!object_valid_fast(o)) {
        object_warn(nullptr, "method %s called on invalid object", sel ? sel->name : "(null)");
        return nullptr;
    }
    if (!sel)
        return nullptr;
    messlist *m = find_method(o, sel);
    if (m) {
        switch (m->m_type[0]) {
        case ATOM_GIMME:
            return ((gimme_fn)m->m_fun)(o, sel, (long)(t_ptr_int)a1, (const atom *)a2);
        case ATOM_GIMMEBACK:
            return (void *)(t_ptr_int)((gimmeback_fn)m->m_fun)(o, sel, (long)(t_ptr_int)a1, (const atom *)a2,
                                                               (atom *)a3);
        default:
            // Untyped and typed methods alike get the eight words in integer positions, without a
            // look at the declared types.
            return ((ptr_fn)m->m_fun)(o, a1, a2, a3, a4, a5, a6, a7, a8);
        }
    }
    if (!small(o)) {
        symbol *attrname = nullptr;
        long get = 0;
        if (object_attr_method(o, sel, &attrname, &get) == VEK_ERR_NONE) {
            // A getter takes a1 and a2 as places to write the count and the array, whereas a
            // setter takes them as the count and the array themselves. Both return an error code
            // as a pointer.
            if (get)
                return (void *)(t_ptr_int)object_attr_getvalueof(o, attrname, (long *)a1, (atom **)a2);
            return (void *)(t_ptr_int)object_attr_setvalueof(o, attrname, (long)(t_ptr_int)a1, (const atom *)a2);
        }
    }
    return nullptr;
}

void *(object_method)(void *o, symbol *sel, ...)
{
    void *a[8];
    va_list args;
    va_start(args, sel);
    for (void *&p : a)
        p = va_arg(args, void *);
    va_end(args);
    return object_method_imp(o, sel, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

// Success means that a method was found and called. A method with an ordinary return value has it
// dropped, and atoms that do not fit are posted as an error by vek_call_messlist, not returned.
t_vek_err object_method_typed(void *o, symbol *sel, long argc, const atom *argv, atom *result)
{
    // Cleared first, so the caller reads an empty atom after a failure or after a method that
    // gives no result.
    if (result)
        result->a_type = ATOM_NOTHING;
    if (!object_valid_fast(o)) {
        object_warn(nullptr, "method %s called on invalid object", sel ? sel->name : "(null)");
        return VEK_ERR_GENERIC;
    }
    if (!sel)
        return VEK_ERR_GENERIC;
    messlist *m = find_method(o, sel);
    if (!m) {
        if (!small(o)) {
            symbol *attrname = nullptr;
            long get = 0;
            // Only setting works by this route; a getter's name gives an error, because its answer
            // would need an array and not one atom.
            if (object_attr_method(o, sel, &attrname, &get) == VEK_ERR_NONE && !get)
                return object_attr_setvalueof(o, attrname, argc, argv);
        }
        return VEK_ERR_GENERIC;
    }
    if (m->m_type[0] == ATOM_GIMMEBACK) {
        // Lets the method write its result without testing for null when the caller does not want
        // it.
        atom dummy;
        return ((gimmeback_fn)m->m_fun)(o, sel, argc, argv, result ? result : &dummy);
    }
    if (m->m_type[0] == ATOM_CANT)
        return VEK_ERR_GENERIC;
    vek_call_messlist((object *)o, m, sel, argc, argv, true);
    return VEK_ERR_NONE;
}

// Null text sends the message with no arguments. The parsed atoms are freed as soon as the method
// returns, so a method must copy any it keeps.
t_vek_err object_method_parse(void *o, symbol *sel, const char *text, atom *result)
{
    long ac = 0;
    atom *av = nullptr;
    if (text && atom_setparse(&ac, &av, text) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    t_vek_err err = object_method_typed(o, sel, ac, av, result);
    sysmem_freeptr(av);
    return err;
}

t_vek_err object_method_format(void *o, symbol *sel, atom *result, const char *fmt, ...)
{
    long ac = 0;
    atom *av = nullptr;
    va_list args;
    va_start(args, fmt);
    t_vek_err err = atom_setformat_va(&ac, &av, fmt, args);
    va_end(args);
    // Nothing is sent if the format could not be turned into atoms.
    if (err != VEK_ERR_NONE)
        return err;
    err = object_method_typed(o, sel, ac, av, result);
    sysmem_freeptr(av);
    return err;
}

void *typedmess(void *o, symbol *sel, long argc, const atom *argv)
{
    if (!sel)
        return nullptr;
    if (!object_valid_fast(o)) {
        error("%s: message sent to an invalid object", sel->name);
        return nullptr;
    }
    // Goes straight to dispatch, so unlike vek_deliver it neither hides a published proxy number
    // nor forwards for inlets and outlets.
    return dispatch(o, sel, argc, argv, false);
}

// The quiet lookup the other getters build on. It returns the bare function without its type
// letters, so the caller must already know how to call it.
method zgetfn(void *o, symbol *sel)
{
    if (!object_valid_fast(o) || !sel)
        return nullptr;
    messlist *m = find_method(o, sel);
    return m ? m->m_fun : nullptr;
}

// Posts an error for a live object that lacks the method, yet still returns something callable.
// egetfn does the same without the error, and getfn_shared returns null.
method getfn(void *o, symbol *sel)
{
    method m = zgetfn(o, sel);
    if (m)
        return m;
    if (object_valid_fast(o) && sel)
        object_error(o, "doesn't understand \"%s\"", sel->name);
    return (method)nop_method;
}

method egetfn(void *o, symbol *sel)
{
    method m = zgetfn(o, sel);
    return m ? m : (method)nop_method;
}

method getfn_shared(void *o, symbol *sel)
{
    return zgetfn(o, sel);
}

// Serves as a marker as well as a function: my_object_getmethod compares with its address to tell
// "not found" from a real method.
void *method_false(void *, ...)
{
    return nullptr;
}

void *method_true(void *, ...)
{
    return (void *)1;
}

method object_getmethod(void *o, symbol *sel)
{
    method m = zgetfn(o, sel);
    if (m)
        return m;
    if (object_valid_fast(o) && sel && !small(o)) {
        // An object without the method may name a delegate through "decorator". The delegate is
        // searched by zgetfn alone, so its own decorator is not asked and the chain ends after one
        // step. object_method_direct_getobject tells which of the two objects the method belongs
        // to.
        method d = (method)zgetfn(o, S().s_decorator);
        if (d) {
            void *delegate = ((void *(*)(void *))d)(o);
            if (object_valid_fast(delegate) && delegate != o)
                if (method dm = zgetfn(delegate, sel))
                    return dm;
        }
    }
    return (method)method_false;
}

method my_object_getmethod(void *o, symbol *sel)
{
    method m = object_getmethod(o, sel);
    return m == (method)method_false ? nullptr : m;
}

object *object_getmethod_object(void *o, symbol *sel)
{
    if (!object_valid_fast(o) || !sel)
        return nullptr;
    // A painter kept in this object's record takes precedence over whatever its class offers for
    // "paint".
    if (!small(o) && sel == VEK_SYM("paint")) {
        void *painter = nullptr;
        if (object_obex_lookup(o, VEK_SYM("jspainter"), &painter) == 0 && painter)
            return (object *)painter;
    }
    // The nearest class wins, as with ordinary methods, but methods added to the single instance
    // are not considered.
    for (vekclass *c = vek_class_of(o); c; c = c->c_superclass)
        if (object *mo = class_getmethod_object(c, sel))
            return mo;
    return nullptr;
}

method object_method_direct_getmethod(void *o, symbol *sel)
{
    if (!object_valid_fast(o)) {
        object_warn(nullptr, "method %s called on invalid object", sel ? sel->name : "(null)");
        return (method)method_false;
    }
    if (!sel) {
        object_warn(o, "trying to call NULL method");
        return (method)method_false;
    }
    // The target must be found first: the method may exist only on the delegate. The result is not
    // null, so it can be called directly.
    void *target = object_method_direct_getobject(o, sel);
    method m = zgetfn(target, sel);
    return m ? m : (method)method_false;
}

void *object_method_direct_getobject(void *o, symbol *sel)
{
    // The object's own method wins before any decorator is asked. In each case without a usable
    // delegate the same pointer comes back, so the result is null or invalid only if the argument
    // was.
    if (!object_valid_fast(o) || !sel || zgetfn(o, sel) || small(o))
        return o;
    method d = zgetfn(o, S().s_decorator);
    if (d) {
        void *delegate = ((void *(*)(void *))d)(o);
        if (object_valid_fast(delegate) && zgetfn(delegate, sel))
            return delegate;
    }
    return o;
}

t_vek_err object_addmethod(void *o, method fn, const char *sel, ...)
{
    if (!object_valid_fast(o) || small(o) || !sel)
        return VEK_ERR_INVALID_PTR;
    // One longer than the most types accepted, so the string stays terminated even when all places
    // are used.
    char types[VEK_MSG_MAXARG + 1] = {0};
    va_list args;
    va_start(args, sel);
    for (int i = 0; i < VEK_MSG_MAXARG; i++) {
        // Read as int because variadic arguments narrower than int are promoted. ATOM_NOTHING ends
        // the list.
        int t = va_arg(args, int);
        if (t == ATOM_NOTHING)
            break;
        types[i] = (char)t;
    }
    va_end(args);
    obexextra *e = obex_extra_enforce(object_obex_enforce(o));
    if (!e)
        return VEK_ERR_OUT_OF_MEMORY;
    if (!e->methods)
        e->methods = (methodtable *)sysmem_newptrclear(sizeof(methodtable));
    methodtable_add(e->methods, gensym(sel), fn, types);
    // Set after the table holds the method, because this flag is what sends walk_methods to the
    // record. It also stops this object from using the per-class dispatch entries.
    __atomic_fetch_or(&((object *)o)->o_flags, (t_int32)OBJFLAG_INSTANCEMETHODS, __ATOMIC_RELAXED);
    vek_dispatch_changed();
    return VEK_ERR_NONE;
}

void stdfloat(void *o, double f)
{
    atom a;
    atom_setfloat(&a, f);
    atom_setlong(&a, atom_getlong(&a)); /* NaN and out-of-range floats give 0, as atoms do */
    // Looks up "int" directly. Through dispatch, an object without an int method would have the
    // number converted back to its float method, and if that is this function the two would call
    // each other without end. Without an int method nothing happens.
    if (messlist *m = object_valid_fast(o) ? find_method(o, S().s_int) : nullptr)
        vek_call_messlist((object *)o, m, S().s_int, 1, &a, true);
}

void stdlist(void *o, symbol *, long argc, atom *argv)
{
    if (!object_valid_fast(o) || argc <= 0)
        return;
    // Goes from right to left, so the first element arrives last, when the other inlets already
    // have their values. The list 1 2 3 sends 3 to inlet 2, 2 to inlet 1 and finally 1 to the
    // object itself. Elements that are not numbers, or have no inlet, are skipped.
    for (long i = argc - 1; i >= 1; i--) {
        inlet *in = inlet_nth(o, i);
        if (!in)
            continue;
        if (argv[i].a_type == ATOM_LONG)
            vek_deliver_int(in, argv[i].a_w.w_long);
        else if (argv[i].a_type == ATOM_FLOAT)
            vek_deliver_float(in, argv[i].a_w.w_float);
    }
    if (argv[0].a_type == ATOM_LONG)
        vek_deliver_int(o, argv[0].a_w.w_long);
    else if (argv[0].a_type == ATOM_FLOAT)
        vek_deliver_float(o, argv[0].a_w.w_float);
}

void stdinletinfo(void *, void *, long index, char *flag)
{
    // Gives 0 for inlet 0, the one stdlist serves last, and 1 for all others.
    if (flag)
        *flag = index != 0 ? 1 : 0;
}

t_vek_err object_getvalueof(void *o, long *argc, atom **argv)
{
    method m = zgetfn(o, S().s_getvalueof);
    if (!m)
        return VEK_ERR_GENERIC;
    // The method itself fills in count and array; on the error above both are left as the caller
    // had them.
    return (t_vek_err)(t_ptr_int)((void *(*)(void *, long *, atom **))m)(o, argc, argv);
}

t_vek_err object_setvalueof(void *o, long argc, const atom *argv)
{
    if (!argc || !argv)
        return VEK_ERR_INVALID_PTR;
    method m = zgetfn(o, S().s_setvalueof);
    if (!m)
        return VEK_ERR_GENERIC;
    t_vek_err err = (t_vek_err)(t_ptr_int)((void *(*)(void *, long, const atom *))m)(o, argc, argv);
    // Sent whatever the method returned, so whoever listens hears of the attempt even when err
    // reports a failure.
    object_notify(o, S().s_setvalueof, nullptr);
    return err;
}

t_vek_err object_getvalueof_ext(void *o, void *parameter, long *argc, atom **argv)
{
    if (!object_valid_fast(o))
        return VEK_ERR_GENERIC;
    /* one walk: "getvalueof_ext" wherever it is found, else the first "getvalueof" */
    symbol *ext = S().s_getvalueof_ext, *plain = S().s_getvalueof;
    messlist *fallback = nullptr;
    auto probe = [&](const methodtable *t) -> messlist * {
        // An extended method in a superclass beats a plain one in the class itself. If the class
        // has "getvalueof" and its superclass "getvalueof_ext", the first probe notes the plain
        // one and returns null, and the walk goes on to the extended one.
        if (messlist *m = methodtable_find(t, ext))
            return m;
        // Keeps the first plain method met, so the nearest one is used if no extended method turns
        // up.
        if (!fallback)
            fallback = methodtable_find(t, plain);
        return nullptr;
    };
    messlist *found = walk_methods(o, probe);
    if (found && found->m_fun)
        return (t_vek_err)(t_ptr_int)((void *(*)(void *, void *, long *, atom **))found->m_fun)(o, parameter, argc,
                                                                                             argv);
    if (found) /* an entry without a function: "getvalueof" from anywhere */
        return object_getvalueof(o, argc, argv);
    if (!fallback || !fallback->m_fun)
        return VEK_ERR_GENERIC;
    return (t_vek_err)(t_ptr_int)((void *(*)(void *, long *, atom **))fallback->m_fun)(o, argc, argv);
}

t_vek_err object_setvalueof_ext(void *o, long argc, const atom *argv, void *parameter)
{
    if (!argc || !argv)
        return VEK_ERR_INVALID_PTR;
    method m = zgetfn(o, S().s_setvalueof_ext);
    t_vek_err err;
    if (m)
        err = (t_vek_err)(t_ptr_int)((void *(*)(void *, long, const atom *, void *))m)(o, argc, argv, parameter);
    else {
        // The plain method has no place for the parameter, so it is dropped here.
        method s = zgetfn(o, S().s_setvalueof);
        if (!s)
            return VEK_ERR_GENERIC;
        err = (t_vek_err)(t_ptr_int)((void *(*)(void *, long, const atom *))s)(o, argc, argv);
    }
    // Both routes announce the change as "setvalueof", so a listener needs to know one name only.
    object_notify(o, S().s_setvalueof, nullptr);
    return err;
}

long object_commandenabled(void *o, symbol *cmd)
{
    vekclass *c = object_class(o);
    // Unknown commands, classes without a table and invalid objects all count as disabled.
    if (!c || !c->c_enablertab || !cmd)
        return 0;
    void *fn = nullptr;
    if (hashtab_lookup(c->c_enablertab, cmd, &fn) != 0 || !fn)
        return 0;
    return (long)(t_ptr_int)((void *(*)(void *, symbol *))fn)(o, cmd);
}

t_vek_err object_handlecommand(void *o, symbol *cmd, long argc, const atom *argv, atom *result)
{
    vekclass *c = object_class(o);
    // A command without a handler returns 0, the same as a handler that returns 0, so the caller
    // cannot tell the two apart.
    if (!c || !c->c_commandtab || !cmd)
        return 0;
    void *fn = nullptr;
    if (hashtab_lookup(c->c_commandtab, cmd, &fn) != 0 || !fn)
        return 0;
    // Gives the handler a place for its result even if the caller passed none.
    atom dummy;
    return ((gimmeback_fn)fn)(o, cmd, argc, argv, result ? result : &dummy);
}

VEK_END_C
