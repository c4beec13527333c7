/* Inlets and proxies.
 *
 * An object's leftmost inlet is the object itself; its further inlets are
 * records chained from the header, leftmost first. A new record goes right
 * of the leftmost inlet, so owners make them right to left. A proxy passes
 * every message to its owner and, for the length of the call, publishes its
 * inlet number in the thread's dispatch state (proxy_getinlet reads it) with
 * the delivery depth it was entered at: walks started from the owner's
 * method run deeper (it takes away the thread's hops, so each of them takes
 * a frame), so their receivers see no proxy. A proxy's number, number
 * word and map sit in a larger record of a second class, also named
 * "inlet", so a plain inlet carries none of them. */
#include "kernel/internal.h"
#include "kernel/inlettype.h"
#include "kernel/sidetable.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <type_traits>
#include <utility>

inletmsgs_table vek_inletmsgs;

namespace {

vekclass *s_inlet_class;
vekclass *s_proxy_class; /* also "inlet": the proxies' larger records */

/* The owners of the inlets made with another receiver or given one since;
 * every other inlet's owner is its receiver. Guarded by s_owners_lock;
 * s_owners_count counts the entries, so while there are none an owner is
 * read without the lock. */
std::mutex s_owners_lock;
sidetable<inlet, object *> s_owners;
std::atomic<long> s_owners_count{0};

object *owner_of(const inlet *x)
{
    if (s_owners_count.load(std::memory_order_acquire) == 0)
        return (object *)x->i_who;
    std::lock_guard<std::mutex> lock(s_owners_lock);
    object *const *o = s_owners.find(x);
    return o ? *o : (object *)x->i_who;
}

/* Keeps the owner of x beside it before its receiver becomes who; false
 * when out of memory. */
bool keep_owner(inlet *x, object *owner, void *who)
{
    if (who == (void *)owner)
        return true;
    std::lock_guard<std::mutex> lock(s_owners_lock);
    if (s_owners.find(x))
        return true;
    if (!s_owners.set(x, owner))
        return false;
    s_owners_count.fetch_add(1, std::memory_order_release);
    return true;
}

void forget_owner(inlet *x)
{
    if (s_owners_count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard<std::mutex> lock(s_owners_lock);
    if (s_owners.find(x)) {
        s_owners.erase(x);
        s_owners_count.fetch_sub(1, std::memory_order_release);
    }
}

/* The inlet class's destructor: whichever way it is freed (inlet_delete,
 * proxy_delete or object_free of a proxy), it leaves its owner's chain and
 * no connection keeps calling past it. */
void inlet_unlink(inlet *x)
{
    if (object *owner = owner_of(x)) {
        inlet **pp = &owner->o_inlet;
        while (*pp && *pp != x)
            pp = &(*pp)->i_next;
        if (*pp)
            *pp = x->i_next;
    }
    forget_owner(x);
    if (x->i_chained)
        vek_outlet_unchain_inlet(x);
    vek_dispatch_changed();
}

vekclass *endpoint_class(long size)
{
    vekclass *c = class_new("inlet", nullptr, (method)inlet_unlink, size, nullptr, ATOM_NOTHING, 0);
    class_setflags(c, CLASS_FLAG_SMALLHEADER);
    c->c_size = size;
    return c;
}

vekclass *inlet_class(unsigned char kind)
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_proxy_class = endpoint_class(sizeof(proxyinlet));
        s_inlet_class = endpoint_class(sizeof(inlet));
    });
    return kind == INLET_PROXY ? s_proxy_class : s_inlet_class;
}

void set_receiver(inlet *x, object *owner, void *who)
{
    if (!vek_inlet_set_receiver(x, who))
        object_error(owner, "inlet: out of memory, it drops what it receives");
}

inlet *inlet_make(void *o, void *owner, unsigned char kind)
{
    if (!object_valid(o) || !header_has_iolets(o))
        return nullptr;
    inlet *x = (inlet *)object_alloc(inlet_class(kind));
    if (!x)
        return nullptr;
    x->i_kind = kind;
    if (!keep_owner(x, (object *)o, owner)) {
        object_free(x);
        return nullptr;
    }
    set_receiver(x, (object *)o, owner);
    object *ob = (object *)o;
    x->i_next = ob->o_inlet;
    ob->o_inlet = x;
    return x;
}

/* The number of the shared record of msg and newmsg (newmsg null: msg),
 * made on first asking; 0 for a null msg, and when there is no memory or
 * no number left for one. */
unsigned intern_msgs(symbol *msg, symbol *newmsg)
{
    if (!msg)
        return 0;
    inletmsgs m{msg, newmsg ? newmsg : msg};
    return vek_inletmsgs.number(std::make_pair(m.msg, m.newmsg), m);
}

bool is_outlet_ptr(void *p)
{
    return vek_is_outlet(p);
}

/* Sends sel to the receiver of a plain inlet: an object, or an outlet it relays through. */
void *pass_on(void *who, symbol *sel, long argc, const atom *argv)
{
    if (!is_outlet_ptr(who))
        return vek_deliver(who, sel, argc, argv);
    /* a relayed number or bang takes the outlet's typed walk, which calls
     * what each of its connections resolved */
    if (argc == 1 && sel == VEK_SYM("int") && argv[0].a_type == ATOM_LONG)
        return outlet_int((outlet *)who, argv[0].a_w.w_long);
    if (argc == 1 && sel == VEK_SYM("float") && argv[0].a_type == ATOM_FLOAT)
        return outlet_float((outlet *)who, argv[0].a_w.w_float);
    if (argc == 0 && sel == VEK_SYM("bang"))
        return outlet_bang((outlet *)who);
    return outlet_anything((outlet *)who, sel, argc, argv);
}

void *deliver_plain(inlet *x, symbol *sel, long argc, const atom *argv)
{
    void *who = x->i_who;
    if (!who)
        return nullptr;
    const inletmsgs *m = inlet_msgs(x);
    if (!m)
        return pass_on(who, sel, argc, argv);
    symbol *newmsg = m->newmsg;
    bool number = argc >= 1 && (argv[0].a_type == ATOM_LONG || argv[0].a_type == ATOM_FLOAT);
    if (m->msg == VEK_SYM("int") && number && (sel == VEK_SYM("int") || sel == VEK_SYM("float") || sel == VEK_SYM("list"))) {
        atom a;
        atom_setlong(&a, atom_getlong(argv));
        return pass_on(who, newmsg, 1, &a);
    }
    if (m->msg == VEK_SYM("float") && number && (sel == VEK_SYM("int") || sel == VEK_SYM("float") || sel == VEK_SYM("list"))) {
        atom a;
        atom_setfloat(&a, atom_getfloat(argv));
        return pass_on(who, newmsg, 1, &a);
    }
    if (sel == m->msg)
        return pass_on(who, newmsg, argc, argv);
    object_error(owner_of(x), "inlet: expected '%s' but got '%s'", m->msg->name, sel->name);
    return nullptr;
}

/* Publishes a proxy's inlet number for the length of one message. The
 * owner's own sends then take frames of their own (no hops), so whatever
 * they reach runs deeper and sees no proxy. */
struct proxy_call {
    inlet *x;
    vek_threadstate *ts;
    inlet *saved;
    long savednum;
    long saveddepth;
    long savedhops;
    long savedstuff = 0;
    explicit proxy_call(inlet *p)
        : x(p), ts(vek_threadstate_get()), saved(ts->proxy), savednum(ts->inletnum), saveddepth(ts->proxydepth),
          savedhops(ts->hops)
    {
        ts->proxy = x;
        ts->inletnum = inlet_proxy(x)->p_num;
        ts->proxydepth = ts->depth;
        ts->hops = 0;
        if (long *stuff = inlet_proxy(x)->p_stuffloc) {
            savedstuff = *stuff;
            *stuff = inlet_proxy(x)->p_num;
        }
    }
    ~proxy_call()
    {
        if (long *stuff = inlet_proxy(x)->p_stuffloc)
            *stuff = savedstuff;
        ts->proxy = saved;
        ts->inletnum = savednum;
        ts->proxydepth = saveddepth;
        ts->hops = savedhops;
    }
};

void *deliver_proxy(inlet *x, symbol *sel, long argc, const atom *argv)
{
    void *owner = x->i_who;
    if (!owner)
        return nullptr;
    proxy_call call(x);
    void *r = nullptr;
    if (symbol *map = inlet_proxy(x)->p_anythingmap) {
        messlist *m = class_mess(object_class(owner), map);
        if (m)
            r = vek_call_messlist((object *)owner, m, sel, argc, argv, true);
        else
            object_error(owner, "doesn't understand \"%s\"", map->name);
    } else {
        /* dispatch without resetting the proxy slot: the owner must see it */
        void *target = owner;
        r = typedmess(target, sel, argc, argv);
    }
    return r;
}

/* A number through a proxy: the owner's own method of exactly that type
 * when nothing remaps the message, else the general proxy delivery. */
template <typename T>
void *proxy_number(inlet *x, T v, method fast, symbol *sel)
{
    void *owner = x->i_who;
    if (owner && fast && !inlet_proxy(x)->p_anythingmap &&
        !(__atomic_load_n(&((object *)owner)->o_flags, __ATOMIC_RELAXED) & OBJFLAG_INSTANCEMETHODS)) {
        proxy_call call(x);
        return ((void *(*)(void *, T))fast)(owner, v);
    }
    atom a = vek_number_atom(v);
    return deliver_proxy(x, sel, 1, &a);
}

/* The plain inlet's own conversion of a number, straight to its receiver;
 * null when the general path must decide. */
bool plain_number(inlet *x, double f, t_atom_long n, bool is_float, void **result)
{
    void *who = x->i_who;
    const inletmsgs *m = inlet_msgs(x);
    if (!who)
        return false;
    if (is_outlet_ptr(who)) {
        if (m)
            return false;
        /* a relay passes the number on as it came */
        *result = is_float ? outlet_float((outlet *)who, f) : outlet_int((outlet *)who, n);
        return true;
    }
    if (!m)
        return false;
    symbol *newmsg = m->newmsg;
    if (m->msg == VEK_SYM("int"))
        *result = vek_deliver_int_as(who, newmsg, is_float ? (t_atom_long)f : n);
    else if (m->msg == VEK_SYM("float"))
        *result = vek_deliver_float_as(who, newmsg, is_float ? f : (double)n);
    else
        return false;
    return true;
}

/* A number of the other type into a number inlet whose connection calls
 * the receiver's exact method: converted as the inlet converts (a float
 * truncated, an int widened), then that call. The connection is the
 * target, so both follow its resolved call. */
void *int_through_float(void *conn, t_atom_long n)
{
    connection *c = (connection *)conn;
    return c->ffloat(c->tfloat, (double)n);
}

void *float_through_int(void *conn, double f)
{
    connection *c = (connection *)conn;
    return c->fint(c->tint, (t_atom_long)f);
}

} // namespace

/* A connection to an inlet: straight to the receiver's exact method where
 * the inlet only renames a number (of either type: the other converted on
 * the way), or to the outlet's walk where it relays anything, else through
 * the inlet. */
void vek_resolve_inlet(connection *c, inlet *x)
{
    c->fint = (void *(*)(void *, t_atom_long))vek_inlet_deliver_int;
    c->ffloat = (void *(*)(void *, double))vek_inlet_deliver_float;
    c->fbang = vek_deliver_bang;
    c->tint = c->tfloat = x;
    void *who = x->i_who;
    if (x->i_kind != INLET_PLAIN || !who)
        return;
    if (is_outlet_ptr(who)) {
        if (!x->i_msgs) { /* a relay: numbers straight to its outlet's walk */
            c->fint = (void *(*)(void *, t_atom_long))outlet_int;
            c->ffloat = (void *(*)(void *, double))outlet_float;
            c->tint = c->tfloat = who;
        }
        return;
    }
    const inletmsgs *m = inlet_msgs(x);
    if (!m) {
        connection plain = *c;
        vek_resolve_object(&plain, who);
        c->fint = plain.fint, c->ffloat = plain.ffloat;
        c->tint = c->tfloat = who;
        return;
    }
    symbol *newmsg = m->newmsg;
    if (m->msg == VEK_SYM("int")) {
        if (method f = vek_exact_number_method(who, newmsg, ATOM_LONG)) {
            c->fint = (void *(*)(void *, t_atom_long))f, c->tint = who;
            c->ffloat = float_through_int, c->tfloat = c;
        }
    } else if (m->msg == VEK_SYM("float")) {
        if (method f = vek_exact_number_method(who, newmsg, ATOM_FLOAT)) {
            c->ffloat = (void *(*)(void *, double))f, c->tfloat = who;
            c->fint = int_through_float, c->tint = c;
        }
    }
}

namespace {

/* The outlet a plain inlet that takes anything relays through, or null. */
inline outlet *relay_of(const inlet *x)
{
    if (x->i_msgs)
        return nullptr;
    void *who = x->i_who;
    return who && is_outlet_ptr(who) ? (outlet *)who : nullptr;
}

template <typename T> __attribute__((noinline)) void *proxy_general(inlet *x, T v, symbol *sel)
{
    void *owner = x->i_who;
    vekclass *c = owner ? vek_class_of(owner) : nullptr;
    method fast = !c ? nullptr : std::is_same<T, double>::value ? c->c_fastfloat : c->c_fastint;
    return proxy_number<T>(x, v, fast, sel);
}

template <typename T> __attribute__((noinline)) void *plain_general(inlet *x, T v, symbol *sel)
{
    void *r = nullptr;
    constexpr bool is_float = std::is_same<T, double>::value;
    if (plain_number(x, is_float ? (double)v : 0.0, is_float ? 0 : (t_atom_long)v, is_float, &r))
        return r;
    atom a = vek_number_atom(v);
    return deliver_plain(x, sel, 1, &a);
}

} // namespace

/* A relay passes a number straight to its outlet's walk. */
void *vek_inlet_deliver_int(inlet *x, t_atom_long n)
{
    if (x->i_kind == INLET_PROXY)
        return proxy_general<t_atom_long>(x, n, VEK_SYM("int"));
    if (outlet *o = relay_of(x))
        return outlet_int(o, n);
    return plain_general<t_atom_long>(x, n, VEK_SYM("int"));
}

void *vek_inlet_deliver_float(inlet *x, double f)
{
    if (x->i_kind == INLET_PROXY)
        return proxy_general<double>(x, f, VEK_SYM("float"));
    if (outlet *o = relay_of(x))
        return outlet_float(o, f);
    return plain_general<double>(x, f, VEK_SYM("float"));
}

/* Called by the dispatcher for a receiver that is an inlet record. */
void *vek_inlet_deliver(inlet *x, symbol *sel, long argc, const atom *argv)
{
    return x->i_kind == INLET_PROXY ? deliver_proxy(x, sel, argc, argv) : deliver_plain(x, sel, argc, argv);
}

VEK_BEGIN_C

inlet *inlet4(void *o, void *owner, const char *msg, const char *newmsg)
{
    inlet *x = inlet_make(o, owner, INLET_PLAIN);
    if (!x)
        return nullptr;
    if (msg && *msg) {
        x->i_msgs = intern_msgs(gensym(msg), newmsg && *newmsg ? gensym(newmsg) : nullptr);
        if (!x->i_msgs) {
            object_free(x);
            return nullptr;
        }
    }
    return x;
}

inlet *inlet_new(void *o, const char *msg)
{
    return inlet4(o, o, msg, msg);
}

inlet *intin(void *o, short n)
{
    char name[16];
    std::snprintf(name, sizeof name, "in%d", n);
    return inlet4(o, o, "int", name);
}

inlet *floatin(void *o, short n)
{
    char name[16];
    std::snprintf(name, sizeof name, "ft%d", n);
    return inlet4(o, o, "float", name);
}

void inlet_to(inlet *x, void *to)
{
    if (!x)
        return;
    object *owner = owner_of(x);
    if (keep_owner(x, owner, to))
        set_receiver(x, owner, to);
    else
        object_error(owner, "inlet: out of memory, its receiver is unchanged");
    vek_dispatch_changed();
}

void inlet_chain(inlet *x, void *forward)
{
    inlet_to(x, forward);
}

inlet *inlet_nth(void *o, long n)
{
    if (!object_valid(o) || !header_has_iolets(o) || n < 1)
        return nullptr;
    for (inlet *x = ((object *)o)->o_inlet; x; x = x->i_next)
        if (--n == 0)
            return x;
    return nullptr;
}

inlet *inlet_next(inlet *x) { return x ? x->i_next : nullptr; }

long inlet_count(void *o)
{
    if (!object_valid(o) || object_is_smallheader(o))
        return 0;
    long n = class_noinlet(object_class(o)) ? 0 : 1;
    if (header_has_iolets(o))
        for (inlet *x = ((object *)o)->o_inlet; x; x = x->i_next)
            n++;
    return n;
}

void *inlet_owner(inlet *x) { return x ? owner_of(x) : nullptr; }

symbol *inlet_gettype(inlet *x) { return x && x->i_msgs ? inlet_msg(x) : VEK_SYM(""); }

long inlet_getnum(inlet *x)
{
    object *owner = x ? owner_of(x) : nullptr;
    if (!owner)
        return -1;
    long n = 1;
    for (inlet *i = owner->o_inlet; i; i = i->i_next, n++)
        if (i == x)
            return n;
    return -1;
}

short inlet_getposition(inlet *x) { return x ? x->i_position : 0; }
void inlet_setposition(inlet *x, short pos) { if (x) x->i_position = pos; }

long inlet_isinlet(void *p)
{
    if (!p || ((smallobject *)p)->o_magic != VEK_OBJECT_MAGIC)
        return 0;
    vekclass *c = vek_class_of(p);
    return c && (c == s_inlet_class || c == s_proxy_class);
}

void inlet_delete(inlet *x)
{
    if (x)
        object_free(x); /* the destructor unlinks it */
}

t_vek_err inlet_move(inlet *x, long n)
{
    object *owner = x ? owner_of(x) : nullptr;
    if (!owner)
        return VEK_ERR_INVALID_PTR;
    inlet **pp = &owner->o_inlet;
    while (*pp && *pp != x)
        pp = &(*pp)->i_next;
    if (!*pp)
        return VEK_ERR_GENERIC;
    *pp = x->i_next;
    pp = &owner->o_inlet;
    for (long i = 1; i < n && *pp; i++)
        pp = &(*pp)->i_next;
    x->i_next = *pp;
    *pp = x;
    return VEK_ERR_NONE;
}

void inlet_free_all(void *o)
{
    if (!object_valid(o) || !header_has_iolets(o))
        return;
    object *ob = (object *)o;
    while (ob->o_inlet)
        inlet_delete(ob->o_inlet);
}

void *proxy_new(void *owner, long id, long *stuffloc)
{
    inlet *x = inlet_make(owner, owner, INLET_PROXY);
    if (!x)
        return nullptr;
    inlet_proxy(x)->p_num = id;
    inlet_proxy(x)->p_stuffloc = stuffloc;
    return x;
}

void *proxy_construct(void *owner, long id)
{
    return proxy_new(owner, id, nullptr);
}

void proxy_delete(void *p)
{
    if (inlet_isinlet(p))
        inlet_delete((inlet *)p);
}

long proxy_getinlet(void *owner)
{
    vek_threadstate *ts = vek_threadstate_get();
    if (!ts->proxy || ts->proxydepth != ts->depth || ts->proxy->i_who != owner)
        return 0;
    return ts->inletnum;
}

void *proxy_getcurrent(void)
{
    vek_threadstate *ts = vek_threadstate_get();
    return ts->proxydepth == ts->depth ? ts->proxy : nullptr;
}

void proxy_initclass(void)
{
    inlet_class(INLET_PROXY);
}

void proxy_set_anythingmap(void *p, symbol *sel)
{
    if (inlet_isinlet(p) && ((inlet *)p)->i_kind == INLET_PROXY)
        inlet_proxy((inlet *)p)->p_anythingmap = sel;
}

VEK_END_C
