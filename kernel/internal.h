/* Kernel-private records: the class record, the extension record and the
 * endpoints of the message graph. Only kernel sources include this; every
 * other subsystem uses the public accessors. */
#ifndef VEK_KERNEL_INTERNAL_H
#define VEK_KERNEL_INTERNAL_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include <atomic>

/* Method entries keyed by selector: an open-addressed table of stable
 * entry pointers plus the entries in the order they were added. */
struct methodtable {
    messlist **order;     /* in order of addition */
    long count, capacity;
    messlist **slots;     /* power-of-two table keyed by the selector pointer */
    long mask;
};
messlist *methodtable_find(const methodtable *t, const symbol *sel);
messlist *methodtable_add(methodtable *t, symbol *sel, method fn, const char *types); /* replaces */
void methodtable_destroy(methodtable *t);

struct vekclass {
    messlist c_head;            /* objects point here; m_sym is the class name */
    symbol *c_sym;
    symbol *c_filename;
    symbol *c_namespace;        /* null until registered */
    method c_new;
    method c_free;
    method c_menufun;
    long c_size;
    long c_flags;
    long c_objflags;
    char c_newtypes[VEK_NEW_MAXARG + 2];
    short c_path;
    long c_obexoffset;
    vekclass *c_superclass;
    methodtable c_methods;
    /* hot selectors, refreshed whenever the method list changes */
    messlist *c_mbang, *c_mint, *c_mfloat, *c_mlist, *c_manything, *c_msymbol;
    _hashtab *c_attributes;     /* name -> attribute object (owned) */
    _linklist *c_attrorder;     /* attribute names in declaration order (data) */
    _hashtab *c_extra;          /* class extras, null until first used */
    _hashtab *c_sticky_attr;    /* setting name -> object, copied to attributes added later */
    _hashtab *c_sticky_method;
    _hashtab *c_commandtab;
    _hashtab *c_enablertab;
    _hashtab *c_properties;     /* bundle description properties */
    symbol *c_aliases[8];
    long c_naliases;
    _hashtab *c_methodobjects;  /* selector -> method object, made on demand */
};

/* object_valid without the call, for the kernel's hot paths: true for a
 * live object (non-null, the magic in place), as object_valid. */
inline bool object_valid_fast(const void *o)
{
    return o && ((const smallobject *)o)->o_magic == VEK_OBJECT_MAGIC;
}

inline vekclass *vek_class_of(const void *o)
{
    return (vekclass *)(((const smallobject *)o)->o_messlist);
}

/* Bits of object.o_flags. */
enum {
    OBJFLAG_REGISTERED = 0x1,   /* the registry holds an entry for it */
    OBJFLAG_HASCLIENTS = 0x2,   /* clients are attached */
    OBJFLAG_FREEING = 0x4,
    OBJFLAG_INSTANCEATTRS = 0x8
};

struct obexrecord {
    long flags;                 /* OBEX_FLAG_* */
    _hashtab *store;            /* named values, made on demand */
    _hashtab *attrs;            /* instance attributes: name -> attribute (owned) */
    _linklist *attrorder;       /* instance attribute names in order (data) */
    methodtable *methods;       /* instance methods, null when none */
    _hashtab *attrstate;        /* per-instance attribute state (disabled, invisible, enum, modified) */
    _hashtab *sticky_attr;
    _hashtab *sticky_method;
};

/* A connection of an outlet. */
enum { CONN_OBJECT = 0, CONN_INLET = 1, CONN_OUTLET = 2 };
struct connection {
    connection *next;
    connection *prev;
    void *dest;
    short kind;
    short removed;
    long monitorflags;
    object *monitor;
    symbol *monitorsel;
};

struct outlet {
    smallobject ob;             /* class "outlet" */
    object *o_owner;            /* null for a free outlet */
    symbol *o_type;             /* null accepts anything */
    connection *o_conns;        /* head delivers first */
    inlet *o_chained;           /* the inlet recorded by inlet_chain */
    outlet *o_next;             /* next outlet of the owner, to the right */
    long o_disabled;
    symbol *o_cachesel;         /* last message, for outlet_cache_getdata */
    long o_cachec;
    atom *o_cachev;
    long o_cachecap;
    t_atom_long o_cacheserial;
    long o_cacheon;
};

enum { INLET_PLAIN = 0, INLET_PROXY = 1 };
struct inlet {
    smallobject ob;             /* class "inlet" (and "proxy") */
    inlet *i_next;              /* next inlet to the right */
    void *i_who;                /* receiver: an object, an outlet, or null to drop */
    object *i_owner;            /* the object whose inlet it is */
    short i_position;           /* drawn x offset, orders connections */
    short i_kind;
    symbol *i_msg;              /* accepted message, null for any */
    symbol *i_newmsg;           /* passed on under this name */
    long i_num;                 /* proxy: its inlet number */
    long *i_stuffloc;           /* proxy: where the number is written during a message */
    symbol *i_anythingmap;      /* proxy: every message mapped to this selector */
    outlet *i_forward;          /* outlet recorded by inlet_chain */
};

/* Per-thread dispatch state. */
struct vek_threadstate {
    long depth;                 /* nested deliveries */
    long overflow;              /* outlets disabled until the outermost message returns */
    inlet *proxy;               /* proxy of the current message, null for the leftmost */
    long inletnum;
    char *stacklimit;           /* lowest safe stack address */
    struct { void *o; symbol *sel; } *stack; /* what is being handled, by depth */
    long stackcap;
};
vek_threadstate *vek_threadstate_init();
extern __attribute__((tls_model("initial-exec"))) thread_local vek_threadstate t_vek_threadstate;
inline vek_threadstate *vek_threadstate_get()
{
    vek_threadstate *ts = &t_vek_threadstate;
    return __builtin_expect(ts->stacklimit != nullptr, 1) ? ts : vek_threadstate_init();
}
bool vek_threadstate_anydelivering(); /* some thread is inside a delivery */
bool vek_thread_stackoverflow(vek_threadstate *ts); /* trips the guard (posts once); answers false */
#define VEK_MAX_DELIVERY_DEPTH 16384
inline bool vek_thread_stackcheck(vek_threadstate *ts)
{
    char here;
    if (__builtin_expect(&here > ts->stacklimit && ts->depth < VEK_MAX_DELIVERY_DEPTH, 1))
        return true;
    return vek_thread_stackoverflow(ts);
}

/* Delivery: to an object's leftmost inlet, to an inlet record, or through an outlet. */
void *vek_deliver(void *receiver, symbol *sel, long argc, const atom *argv);
void *vek_deliver_int(void *receiver, t_atom_long n);
void *vek_deliver_float(void *receiver, double f);

/* The int and float fast paths: the receiver's own method of exactly that
 * type, called with the proxy slot cleared for the call; anything else goes
 * the long way through vek_deliver_int / vek_deliver_float. */
template <typename T, char Type>
inline void *vek_deliver_number_fast(vek_threadstate *ts, void *receiver, messlist *m, T v,
                                     void *(*slow)(void *, T))
{
    if (m && m->m_type[0] == Type && !m->m_type[1]) {
        obexrecord *r = ((object *)receiver)->o_obex;
        if (!r || !r->methods) {
            inlet *saved = ts->proxy;
            if (__builtin_expect(saved == nullptr, 1))
                return ((void *(*)(void *, T))m->m_fun)(receiver, v);
            long savednum = ts->inletnum;
            ts->proxy = nullptr;
            ts->inletnum = 0;
            void *res = ((void *(*)(void *, T))m->m_fun)(receiver, v);
            ts->proxy = saved;
            ts->inletnum = savednum;
            return res;
        }
    }
    return slow(receiver, v);
}

inline void *vek_deliver_int_fast(vek_threadstate *ts, void *receiver, t_atom_long n)
{
    return vek_deliver_number_fast<t_atom_long, ATOM_LONG>(ts, receiver, vek_class_of(receiver)->c_mint, n,
                                                           vek_deliver_int);
}

inline void *vek_deliver_float_fast(vek_threadstate *ts, void *receiver, double f)
{
    return vek_deliver_number_fast<double, ATOM_FLOAT>(ts, receiver, vek_class_of(receiver)->c_mfloat, f,
                                                       vek_deliver_float);
}
void *vek_inlet_deliver(inlet *x, symbol *sel, long argc, const atom *argv);
void *vek_call_messlist(object *o, const messlist *m, symbol *sel, long argc, const atom *argv, bool report);

/* Hooks filled by later subsystems; null until set. */
extern void (*vek_hook_schedpurge)(object *o);   /* scheduler_purgeclocks */
extern void (*vek_hook_qelempurge)(object *o);   /* queue elements owned by o */

/* The patcher layer's hooks (vek_set_patcher_hooks); without a patcher
 * layer the lookup finds nothing, the call does nothing and the error
 * answers false so the caller can post it another way. */
void *vek_patcher_getnamedbox(void *patcher, symbol *name);
void vek_patcher_loadbang_parameter(void *patcher);
bool vek_patcher_error_obtrusive(void *patcher, const char *text, symbol *dontshowid);

/* Registry and attribute layers, called by object_free and dispatch. */
void registry_willfree(object *o);               /* "willfree" to clients */
void registry_unregister_for_free(object *o);    /* unregister, "free" to clients, detach */
t_vek_err attr_dispatch(void *o, symbol *sel, long argc, const atom *argv, bool *handled); /* "foo args" / "getfoo" */
void obex_free_record(object *o);                /* frees the store and instance attributes */

/* Frees a list or table member as ownership flags say: 1 and 2 never, 4 with
 * sysmem_freeptr, otherwise object_free. */
void container_release(long flags, void *member);
/* The nobox class of a kernel container, made on first call and registered
 * when asked (the initclass functions ask; lazy creation does not, since the
 * name-space table may be what is being made). */
vekclass *container_class(std::atomic<vekclass *> *slot, const char *name, method newfn, method freefn,
                          long size, long argtype, bool registered);
#endif
#endif
