/* Kernel-private records: the class record, the extension record and the
 * endpoints of the message graph. Only kernel sources include this; every
 * other subsystem uses the public accessors. */
#ifndef VEK_KERNEL_INTERNAL_H
#define VEK_KERNEL_INTERNAL_H
#include "kernel/vek.h"

#ifdef __cplusplus
#include "kernel/numbered.h"
#include <atomic>
#include <cstdint>

/* Method entries keyed by selector: an open-addressed table of stable
 * entry pointers plus the entries in the order they were added. */
struct methodblock;
struct methodtable {
    messlist **order;     /* in order of addition; held in the block of the slots */
    long count, capacity;
    messlist **slots;     /* power-of-two table keyed by the selector pointer */
    long mask;
    methodblock *blocks;  /* where the entries live; they go with the table */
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
    /* the bang, int and float methods a delivery may call directly: the
     * class's own, of exactly that type, on a full header; else null */
    method c_fastbang, c_fastint, c_fastfloat;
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
    struct stickywaiting *c_stickywaiting; /* sticky method settings waiting for method objects (class.cpp) */
    struct attrmark *c_markorder; /* names marked on its instances, in lasting positions (attrobject.cpp) */
    bool c_heapapart;           /* its small-heap instances come from vek_smallheap_alloc_apart */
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

/* The object's header has the words of its further inlets and outlets: not
 * a small header, nor one of a class whose instances have none. */
inline bool header_has_iolets(const void *o)
{
    return !(vek_class_of(o)->c_flags & (CLASS_FLAG_SMALLHEADER | CLASS_FLAG_NOIOLETS));
}

/* Bits of object.o_flags. */
enum {
    OBJFLAG_REGISTERED = 0x1,   /* the registry holds an entry for it */
    OBJFLAG_HASCLIENTS = 0x2,   /* clients are attached */
    OBJFLAG_FREEING = 0x4,
    OBJFLAG_INSTANCEATTRS = 0x8,
    OBJFLAG_INSTANCEMETHODS = 0x10, /* methods of its own, found before the class's */
    OBJFLAG_OBEXFLAGS = 0xE0,   /* OBEX_FLAG_SCHEDPURGE, _OWNSQELEMS, _AUTOSTIMULATE set while linked to a box */
    OBJFLAG_WATCHED = 0x100
};
enum { OBJFLAG_OBEXSHIFT = 1 };
inline t_int32 header_obexflag(long bit) { return (t_int32)(bit << OBJFLAG_OBEXSHIFT) & OBJFLAG_OBEXFLAGS; }
/* The first OBJFLAG_MARKS positions of a class's mark order keep their
 * modified bits here, from bit OBJFLAG_MARKSHIFT, so marking them makes no
 * record; later positions have theirs in the record's word. */
enum { OBJFLAG_MARKSHIFT = 9, OBJFLAG_MARKS = 22 };
static_assert(OBJFLAG_MARKSHIFT + OBJFLAG_MARKS < 32, "the mark bits stay clear of the sign bit");
inline t_int32 header_mark(long pos) { return (t_int32)(1u << (OBJFLAG_MARKSHIFT + pos)); }
inline t_int32 header_mark_all() { return (t_int32)(((1u << OBJFLAG_MARKS) - 1) << OBJFLAG_MARKSHIFT); }

/* Names of marked attributes, a few a node, in chains that only grow: a
 * name once added keeps its place until the chain goes (cleaning clears its
 * bit, never the name), so a reader may walk a chain without a lock. A
 * class's chain gives each name marked on its instances a lasting position
 * (below ATTRMARK_ORDERED), whose bit an instance keeps in its record's
 * word; an object's own chain (obexextra.marks) holds the names past those
 * and the names of its instance attributes, with their bits in the nodes. */
enum { ATTRMARK_NAMES = 8, ATTRMARK_ORDERED = 32 };
struct attrmark {
    attrmark *next;             /* appended at the tail, published with release */
    long count;                 /* names filled, published with release */
    unsigned long modified;     /* an object's chain: bit i, names[i] is modified */
    symbol *names[ATTRMARK_NAMES];
};
void attrmark_free_chain(attrmark *head);

struct sharedstate;             /* attribute state shared by the instances alike (attrobject.cpp) */

/* What few objects have: made on first use, installed once (obex_extra_enforce),
 * a small-heap block like the record. */
struct obexextra {
    _hashtab *attrs;            /* instance attributes: name -> attribute (owned) */
    _linklist *attrorder;       /* instance attribute names in order (data) */
    methodtable *methods;       /* instance methods, null when none */
    _hashtab *attrstate;        /* per-instance holders of instance-level settings */
    _hashtab *sticky_attr;
    _hashtab *sticky_method;
    attrmark *marks;            /* marks the class's order has no position for */
    _hashtab *markat;           /* each name of marks -> the node holding it (data) */
    attrmark *marktail;         /* the last node of marks; the make lock is held to change it */
    attrmark *lastmark;         /* the node of marks last marked in, read and written atomically */
    _hashtab *store;            /* the record's named values once they left its slots */
    long settingholders;        /* entries of attrstate holding instance-level settings, read atomically */
    unsigned long holdernames;  /* a bit for each name of those entries (holder_bit), read atomically */
    sharedstate *shared;        /* names shown, hidden and their enumerations for this instance, read atomically */
    unsigned long attrnames;    /* a bit for the name of each instance attribute ever added, read atomically */
    unsigned long disablednames; /* a bit (name_bit) for each name ever given a disabled flag, read atomically */
};

/* The extension record, one small-heap block (freed with vek_smallheap_free).
 * It holds its first named values itself: a slot for "#P" and one for "#B",
 * which box objects hold, and one for any other key, which a second other
 * key turns into a block of OBEX_MORE of them, made room for OBEX_MORE_MAX
 * once those are full. A value past those, or
 * anyone asking for the table, moves them all into the table (kept in the
 * extra part), which then holds every value for the rest of the record's
 * life. The slots and the block are read and written under the lock
 * obex.cpp chooses by the record's address. */
enum { OBEX_SLOT_P = 0, OBEX_SLOT_B = 1, OBEX_SLOT_OTHER = 2, OBEX_SLOTS = 3 };
enum { OBEX_SLOTS_MORE = 1 << (4 * OBEX_SLOTS), OBEX_SLOTS_TABLE = OBEX_SLOTS_MORE << 1 };
enum { OBEX_MORE = 4, OBEX_MORE_MAX = 8 };
struct obexentry {
    symbol *key;
    void *value;
    long flags;                 /* OBEX_STORE_* */
};
struct obexmore {               /* a small-heap block with room for capacity entries */
    int count;
    int capacity;               /* OBEX_MORE, else OBEX_MORE_MAX */
    obexentry entries[OBEX_MORE_MAX];
};
struct obexrecord {
    unsigned short flags;       /* OBEX_FLAG_*, changed atomically */
    unsigned short slots;       /* bit i: slot i holds a value; its OBEX_STORE_* in the 3 bits from 3 + 3i;
                                 * OBEX_SLOTS_MORE: the other slot holds an obexmore;
                                 * OBEX_SLOTS_TABLE: the values have moved into the table (never cleared) */
    unsigned int marked;        /* bit i: the attribute at position i (OBJFLAG_MARKS and up) of the class's mark order is modified */
    obexextra *extra;           /* null until a table, instance attribute, method, state, sticky setting or unordered mark */
    void *values[OBEX_SLOTS];
    symbol *otherkey;           /* the key of the other slot */
};
/* The header's extension word (o_obex) holds the record, or, for an object
 * made for a box that has stored nothing yet, a box link: the box's address
 * with OBEX_BOXLINK set, through which it answers "#B" and "#P" (the box's
 * patcher, told by object_boxpatcher). The first value, flag or mark
 * stored replaces the link by a record holding its references. Every reader
 * of the word goes through obex_head, which tells the two apart. */
enum : uintptr_t { OBEX_BOXLINK = 1 };
struct obexhead {
    obexrecord *record;         /* null while there is none */
    void *box;                  /* the linked box, null unless linked */
};

inline obexhead obex_head(const object *o)
{
    uintptr_t word = (uintptr_t)__atomic_load_n(&o->o_obex, __ATOMIC_ACQUIRE);
    if (word & OBEX_BOXLINK)
        return obexhead{nullptr, (void *)(word & ~OBEX_BOXLINK)};
    return obexhead{(obexrecord *)word, nullptr};
}
bool obex_boxlink(object *o, void *box, void *patcher); /* links a fresh object when the box's patcher is patcher */

/* The record's extra part, or null (r may be null). */
inline obexextra *obex_extra(const obexrecord *r)
{
    return r ? __atomic_load_n(&r->extra, __ATOMIC_ACQUIRE) : nullptr;
}
obexextra *obex_extra_enforce(obexrecord *r); /* made when missing; null only when out of memory */

/* The dispatch stamp (vek_dispatch_stamp, kernel/outlet.h): bumped by every
 * change that alters what a delivery to some receiver calls (methods, header
 * kinds, inlet receivers). A connection whose stamp equals it may call its
 * resolved functions. */
extern long vek_trace_on __attribute__((visibility("hidden"))); /* g_vek_trace, read without the GOT */
inline long vek_dispatch_stamp_now() { return __atomic_load_n(&vek_dispatch_stamp, __ATOMIC_ACQUIRE); }
inline void vek_dispatch_changed() { __atomic_fetch_add(&vek_dispatch_stamp, 1, __ATOMIC_RELEASE); }

/* A connection of an outlet: one cache line of what a walk reads. Its
 * stamp is the dispatch stamp it was resolved at (always positive), or one
 * of the values below, which never resolve: a walk makes the resolved calls
 * only of a connection whose stamp is the dispatch stamp. A monitor lives
 * in the outlet layer's side table, parked connections in its graveyard.
 *
 * A connection made to an object or an outlet as its outlet's only one
 * has no record: the outlet's head word holds it (outlet.cpp). Where it
 * needs one (a monitor, or a walk the debugger may pause) it becomes a
 * short record of the fields before the resolved calls, stamped
 * CONN_SHORT (or monitored, or removed): the outlet's copy of its calls
 * makes its sends, and a walk reaching it delivers the general way. A
 * second connection made beside it makes it a full record first, so walks
 * of several connections make resolved calls. */
enum : long { CONN_UNRESOLVED = 0, CONN_REMOVED = -1, CONN_MONITORED = -2, CONN_SHORT = -3 };
struct connection {
    connection *next;
    long stamp;
    void *dest;                 /* an object (its leftmost inlet), an inlet record or an outlet */
    void *(*fint)(void *, t_atom_long);  /* resolved calls, valid while stamp is current */
    void *tint;
    void *(*ffloat)(void *, double);
    void *tfloat;
    void *(*fbang)(void *);     /* made on dest */
};
static_assert(sizeof(connection) == 64, "a connection is one cache line");
enum { CONN_SHORTSIZE = offsetof(connection, fint) };

/* An outlet of one plain connection keeps that connection's resolved calls
 * itself, all made on one target (the receiver, or the connection when its
 * calls have targets of their own): a walk then tests the outlet's stamp
 * alone and makes one call. o_faststamp is the dispatch stamp at which they
 * were copied, 0 when they stand for nothing; every change of the connection
 * list, a monitor, the cache or the enable flag sets it to 0 under the
 * connection lock. What few outlets have (the message cache, the inlets
 * relaying through them) is kept beside them in outlet.cpp. */
enum { OUTLET_SLOW_DISABLED = 1, OUTLET_SLOW_CACHED = 2 };
/* Outlet types by number (outlet.cpp): 0 accepts anything; an outlet of a
 * type past the numbers keeps it in a side table, marked OUTLET_TYPE_ASIDE. */
enum : unsigned short { OUTLET_TYPE_ASIDE = 0xFFFF };
struct outlet {
    smallobject ob;             /* class "outlet" */
    long o_faststamp;
    void *(*o_fint)(void *, t_atom_long);
    void *(*o_ffloat)(void *, double);
    void *(*o_fbang)(void *);
    void *o_target;             /* what the copied calls are made on */
    connection *o_conns;        /* head delivers first; an only connection without a record is tagged (outlet.cpp) */
    object *o_owner;            /* null for a free outlet */
    outlet *o_next;             /* next outlet of the owner, to the right */
    short o_slow;               /* OUTLET_SLOW_*: nonzero, walks take the general path */
    unsigned short o_type;      /* its type's number */
    int o_mirrorat;             /* where in the owner its mirror sits, +1 for a number mirror; 0: none */
    /* the receiver's own list and symbol methods, made on o_target, where
     * it takes them as it is and as they came; null: the general walk */
    void *(*o_flist)(void *, symbol *, long, const atom *);
    void *(*o_fsym)(void *, symbol *, long, const atom *);
};
/* A number send reads bytes 16 to 56. Outlets are kept apart from their
 * owners in the small heap (vek_smallheap_alloc_apart), whatever their sizes. */
static_assert(sizeof(outlet) == 104, "an outlet fills one and a half cache lines and a little");

/* What a plain inlet accepts and the name it passes it on under: one
 * shared record for each pair made (inlet.cpp), kept for the life of the
 * process as symbols are, so an inlet holds one number for both. Records
 * are numbered from 1 in the order made and sit in pages that never move,
 * so a number is read without a lock. */
struct inletmsgs {
    symbol *msg;                /* accepted message, never null */
    symbol *newmsg;             /* passed on under this name, never null */
};
struct inletmsgs_key_hash {
    size_t operator()(const std::pair<symbol *, symbol *> &k) const
    {
        return std::hash<symbol *>()(k.first) * 31 + std::hash<symbol *>()(k.second);
    }
};
enum : unsigned { INLETMSGS_PAGEBITS = 8, INLETMSGS_LIMIT = 4096u << INLETMSGS_PAGEBITS };
typedef numbered_table<std::pair<symbol *, symbol *>, inletmsgs, inletmsgs_key_hash, INLETMSGS_PAGEBITS, INLETMSGS_LIMIT>
    inletmsgs_table;
extern inletmsgs_table vek_inletmsgs __attribute__((visibility("hidden")));

/* A plain inlet fits in one cache line; a proxy is a larger record of its
 * own class (also named "inlet") whose fields follow the inlet's. An inlet
 * whose receiver is an outlet is listed beside the outlets, marked by
 * i_chained (vek_inlet_set_receiver). */
enum { INLET_PLAIN = 0, INLET_PROXY = 1 };
struct inlet {
    smallobject ob;             /* class "inlet" */
    inlet *i_next;              /* next inlet to the right */
    void *i_who;                /* receiver: an object, an outlet, or null to drop */
    short i_position;           /* drawn x offset, orders connections */
    unsigned char i_kind;
    unsigned char i_chained;    /* listed by its receiver, an outlet */
    unsigned int i_msgs;        /* its shared record's number; 0 accepts anything and passes it on as it came */
};
/* The object whose inlet it is (inlet_owner) is its receiver, unless its
 * receiver is or was another: then it is kept beside it in inlet.cpp. */
static_assert(sizeof(inlet) == 40, "a plain inlet fits in one cache line");
/* The inlet's shared record, null when it accepts anything. */
inline const inletmsgs *inlet_msgs(const inlet *x)
{
    unsigned k = x->i_msgs;
    if (!k)
        return nullptr;
    return &vek_inletmsgs.at(k);
}
inline symbol *inlet_msg(const inlet *x)
{
    const inletmsgs *m = inlet_msgs(x);
    return m ? m->msg : nullptr;
}

struct proxyinlet {
    inlet in;                   /* i_kind INLET_PROXY */
    long p_num;                 /* its inlet number */
    long *p_stuffloc;           /* where the number is written during a message */
    symbol *p_anythingmap;      /* every message mapped to this selector */
};
inline proxyinlet *inlet_proxy(inlet *x) { return (proxyinlet *)x; } /* x->i_kind == INLET_PROXY */

/* Every change of an inlet's receiver goes here. An inlet relaying through
 * an outlet is listed by it, so deleting the outlet leaves the inlet with no
 * receiver; false (and no receiver) when the list is out of memory. An
 * inlet being freed leaves its list. */
bool vek_inlet_set_receiver(inlet *x, void *who);
void vek_outlet_unchain_inlet(inlet *x);

/* Per-thread dispatch state. */
struct vek_threadstate {
    long depth;                 /* nested deliveries */
    long depthcap;              /* depth below which a walk may take the fast path; 0 before
                                 * set-up and while the overflow guard has tripped */
    long overflow;              /* outlets disabled until the outermost message returns */
    inlet *proxy;               /* proxy of the current message, null for the leftmost */
    long inletnum;
    long proxydepth;            /* the depth the proxy was entered at: deeper walks see none */
    char *stacklimit;           /* lowest safe stack address */
    char *hoplimit;             /* the stack limit a hop (below) tests: past every address once
                                 * the guard has tripped; apart from hops, which every hop stores,
                                 * so reading it never waits on that store */
    struct { void *o; symbol *sel; } *stack; /* what is being handled, by depth */
    long stackcap;
    long hops;                  /* sends that may still jump straight into their receiver with no
                                 * frame or depth of their own (outlet.cpp); none (0 or less) at
                                 * depth 0 and while a proxy's owner handles a message; a chain of
                                 * mirrored hops into hop entries carries it in a register and
                                 * stores it where the chain ends (kernel/outlet.h) */
    long floor;                 /* the depth the message debugger's loop dispatches at (0 outside
                                 * it): a chain begun there ends on returning to it */
};
static_assert(offsetof(vek_threadstate, hoplimit) == VEK_THREAD_HOPLIMIT_AT &&
                  offsetof(vek_threadstate, hops) == VEK_THREAD_HOPS_AT,
              "the inline hop test of kernel/outlet.h reads these fields");
/* The hops a delivery frame grants the sends beneath it: many, since a
 * frame costs a call and a mispredicted test where a hop costs a few
 * instructions; a runaway loop still meets the depth cap in a few ms. */
#define VEK_TAIL_HOPS 256
vek_threadstate *vek_threadstate_init();
/* __thread: plain data, so no initialisation wrapper on each access; the
 * kernel is linked into executables only, so its offset is a constant */
extern __thread vek_threadstate t_vek_threadstate __attribute__((tls_model("local-exec")));
inline vek_threadstate *vek_threadstate_get()
{
    vek_threadstate *ts = &t_vek_threadstate;
    return __builtin_expect(ts->stacklimit != nullptr, 1) ? ts : vek_threadstate_init();
}
bool vek_threadstate_anydelivering(); /* some thread is inside a delivery */
bool vek_thread_stackoverflow(vek_threadstate *ts); /* trips the guard (posts once); answers false */
void vek_thread_clearoverflow(vek_threadstate *ts);
long vek_thread_fastdepthcap(); /* VEK_MAX_DELIVERY_DEPTH, or 0 where walks need a full fence */
bool vek_threadstate_othersknown(); /* a thread other than this one has delivered */
bool vek_debug_pausing(); /* the message debugger asked to stop at the next message */
void vek_debug_chaindone(bool outermost); /* a chain returned (outermost: the thread's stack is empty):
                                          * no stop is pending; breaks count again once it is empty */
/* The message debugger's requests, read on every thread as a chain returns. */
extern long vek_debug_pausewanted __attribute__((visibility("hidden")));
extern long vek_debug_ignorebreaks __attribute__((visibility("hidden")));
/* vek_debug_chaindone, called only while it has something to do. */
inline void vek_debug_chainreturned(bool outermost)
{
    if (__builtin_expect(__atomic_load_n(&vek_debug_ignorebreaks, __ATOMIC_RELAXED) ||
                             __atomic_load_n(&vek_debug_pausewanted, __ATOMIC_RELAXED),
                         0))
        vek_debug_chaindone(outermost);
}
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

void *vek_deliver_bang(void *receiver);

/* The number and bang calls a connection to an object resolves to: the
 * receiver class's own method of exactly that type when the object has no
 * methods of its own, else the general dispatch. A walk always runs one
 * level deeper than any proxy call it starts from, so the proxy slot needs
 * no clearing. */
void vek_resolve_object(connection *c, void *receiver);
/* A number under another selector (an inlet's "in1", "ft2"...): the
 * receiver's own method of exactly that type directly, else dispatch. */
void *vek_deliver_int_as(void *receiver, symbol *sel, t_atom_long n);
method vek_exact_number_method(void *receiver, symbol *sel, char type); /* null when not exact */
/* The receiver's own method for sel when dispatch calls it as it came, with
 * the selector and the atoms; null when dispatch must decide. */
method vek_exact_gimme_method(void *receiver, symbol *sel);
void *vek_deliver_float_as(void *receiver, symbol *sel, double f);
inline atom vek_number_atom(t_atom_long n) { atom a; a.a_type = ATOM_LONG; a.a_w.w_long = n; return a; }
inline atom vek_number_atom(double f) { atom a; a.a_type = ATOM_FLOAT; a.a_w.w_float = f; return a; }
void *vek_inlet_deliver_int(inlet *x, t_atom_long n);
void *vek_inlet_deliver_float(inlet *x, double f);
void vek_resolve_inlet(connection *c, inlet *x);
bool vek_is_outlet(const void *p);
void *vek_inlet_deliver(inlet *x, symbol *sel, long argc, const atom *argv);
void *vek_call_messlist(object *o, const messlist *m, symbol *sel, long argc, const atom *argv, bool report);

/* Records of up to VEK_SMALLHEAP_MAX bytes, zeroed, packed by size (smallheap.cpp). */
#define VEK_SMALLHEAP_MAX 256
void *vek_smallheap_alloc(long size);
void *vek_smallheap_alloc_apart(long size); /* the same, in chunks apart from vek_smallheap_alloc's */
void vek_smallheap_free(void *p); /* a record from either */
/* The bytes of the chunks handed out, which the general heap's counts leave
 * out (0 under AddressSanitizer, where records are general-heap blocks). */
long vek_smallheap_chunkbytes(void);
/* Sixteen-byte records, zeroed, also known by a 32-bit number: never 0,
 * always a multiple of 16 (the low four bits are the caller's to use). In
 * a range of their own; freed with vek_smallheap_free_numbered. Null when
 * memory or the range (up to 2^28 records) runs out. */
void *vek_smallheap_alloc_numbered(void);
void vek_smallheap_free_numbered(void *p);
extern char *vek_smallheap_numberedbase; /* the range, reserved by the first record */
inline uint32_t vek_smallheap_number(const void *p) /* 0 for null */
{
    return p ? (uint32_t)((const char *)p - vek_smallheap_numberedbase) : 0;
}
inline void *vek_smallheap_numbered(uint32_t n) /* null for 0 */
{
    return n ? vek_smallheap_numberedbase + n : nullptr;
}
/* object_alloc with room bytes more, zeroed, after the class's size: a
 * record's own small parts share its block. */
void *object_alloc_room(vekclass *c, long room);
/* While one is alive on a thread, object_alloc there takes every object from
 * the general heap: for a parsed document that is freed as what is built
 * from it grows, so the memory it gives back serves the new objects (the
 * small-record heap keeps freed records for their own size only). */
struct vek_generalheap_scope {
    vek_generalheap_scope();
    ~vek_generalheap_scope();
    vek_generalheap_scope(const vek_generalheap_scope &) = delete;
    vek_generalheap_scope &operator=(const vek_generalheap_scope &) = delete;
};

/* Hooks filled by later subsystems; null until set. */
void sched_purgeobject(object *o);               /* its clocks, from its scheduler and the global one */
void sched_qelempurge(object *o);                /* queue elements owned by o */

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
