/* The named send and receive hub ("through") and the send and receive
 * boxes on it.
 *
 * One hub per name sits in the name symbol's bound-object slot; it is made,
 * found and unbound only under s_binding, so a name never holds a hub that
 * is being freed. Receivers hang on the outlet of one scheduler hub per
 * scheduler (or, for boxes made without a name, on the hub's own outlet).
 * The list of scheduler hubs is read under the hub's read lock by every
 * send and changed only under its write lock; a scheduler hub is freed only
 * under that write lock, and only once no receiver is attached to it.
 *
 * A send delivers at once wherever sender and receivers share a time base,
 * with no allocation; only for receivers of another, unchained scheduler is
 * one reference-counted copy of the message made and queued on each of
 * their scheduler hubs, flushed by that hub's clock at the sender's time. */
#include "objects/builtins.h"
#include "kernel/once.h"

#include <cstring>
#include <mutex>

struct _through {
    object ob;
    outlet *out;
    symbol *name;
    t_int32 refcount;        /* a hub: its holders; a scheduler hub: its receivers */
    atom *value;             /* the value boxes' shared value, guarded by valuelock */
    long valuecount;
    void *scheduler;         /* null for the hub of a name */
    t_critical pendinglock;  /* guards pending */
    _linklist *pending;      /* records waiting for the flush, oldest first */
    _clock *pendingclock;    /* runs the flush on the scheduler hub's scheduler */
    systhread_rwlock schedlock;
    _linklist *schedhubs;    /* read-only for iteration; changed under schedlock's write lock */
    t_critical valuelock;
    _through *parent;        /* a scheduler hub's hub */
    char dying;              /* unbound, about to be freed (under s_binding) */
};

namespace {

using namespace vekobj;

vekclass *s_through_class, *s_record_class, *s_send_class, *s_receive_class;
std::mutex s_binding;

/* One queued message, shared by every scheduler hub that holds it. */
struct t_record {
    object ob;
    symbol *sel;
    long count;
    atom *atoms;
    void (*done)(void *);
    void *donearg;
};

/* One message while it is offered to the hubs. */
struct t_request {
    void *fromscheduler; /* null: sent on the main thread */
    long flags;
    symbol *sel;
    long argc;
    const atom *argv;
    void (*done)(void *);
    void *donearg;
    t_record *record;
};

struct t_send {
    object ob;
    _through *hub;
    void *scheduler;
    void *plugdevice;
};

struct t_receive {
    object ob;
    outlet *out;
    _through *hub;
    void *scheduler;
    char unnamed;
};

void record_free(t_record *r)
{
    sysmem_freeptr(r->atoms);
    r->atoms = nullptr;
    if (r->done)
        r->done(r->donearg);
}

t_record *record_new(const t_request &q)
{
    t_record *r = (t_record *)object_alloc(s_record_class);
    if (!r)
        return nullptr;
    if (q.argc > 0) {
        r->atoms = (atom *)sysmem_newptr(q.argc * (long)sizeof(atom));
        if (!r->atoms) {
            object_free(r);
            return nullptr;
        }
        std::memcpy(r->atoms, q.argv, (size_t)q.argc * sizeof(atom));
    }
    r->sel = q.sel;
    r->count = q.argc;
    r->done = q.done;
    r->donearg = q.donearg;
    return r;
}

void release_record(void *r, void *)
{
    object_release(r);
}

bool chained(void *s)
{
    return s == scheduler_getglobal() || __atomic_load_n(&((_scheduler *)s)->s_chained, __ATOMIC_ACQUIRE) != 0;
}

/* Immediate delivery to whatever hangs on the hub's outlet (an outlet
 * without connections sends nothing). */
void hub_deliver(_through *h, symbol *sel, long argc, const atom *argv)
{
    if (sel == VEK_SYM("bang"))
        outlet_bang(h->out);
    else if (sel == VEK_SYM("int") && argc > 0)
        outlet_int(h->out, atom_getlong(argv));
    else if (sel == VEK_SYM("float") && argc > 0)
        outlet_float(h->out, atom_getfloat(argv));
    else if (sel == VEK_SYM("list"))
        outlet_list(h->out, nullptr, argc, argv);
    else
        outlet_anything(h->out, sel, argc, argv);
}

void deliver_record(void *r, void *h)
{
    t_record *x = (t_record *)r;
    hub_deliver((_through *)h, x->sel, x->count, x->atoms);
}

/* The task of a scheduler hub's clock: every record queued so far, in
 * order, under the hub's read lock, so the scheduler hub is not freed
 * while its messages go out. */
void hub_flush(_through *h)
{
    critical_enter(h->pendinglock);
    _linklist *list = h->pending;
    h->pending = nullptr;
    critical_exit(h->pendinglock);
    if (!list)
        return;
    systhread_rwlock_rdlock(h->parent->schedlock);
    linklist_funall(list, deliver_record, h);
    systhread_rwlock_rdunlock(h->parent->schedlock);
    linklist_funall(list, release_record, nullptr);
    object_free(list);
}

void hub_queue(_through *h, t_request &q)
{
    if (q.flags & 1)
        return;
    if (!q.record)
        q.record = record_new(q);
    if (t_record *r = q.record) {
        object_retain(r);
        bool queued = false;
        critical_enter(h->pendinglock);
        if (!h->pending) {
            h->pending = linklist_new();
            if (h->pending)
                linklist_flags(h->pending, LINKLIST_FLAG_REFERENCE);
        }
        if (h->pending)
            queued = linklist_append(h->pending, r) >= 0;
        critical_exit(h->pendinglock);
        if (!queued)
            object_release(r);
    }
    double from = 0, to = 0;
    scheduler_gettime(q.fromscheduler, &from);
    scheduler_gettime(h->scheduler, &to);
    clock_fdelay(h->pendingclock, from - to);
}

void hub_offer(_through *h, t_request &q)
{
    if (!h->scheduler || !q.fromscheduler || h->scheduler == q.fromscheduler ||
        (chained(h->scheduler) && chained(q.fromscheduler))) {
        hub_deliver(h, q.sel, q.argc, q.argv);
        return;
    }
    /* A scheduler hub left empty waits for its removal: nothing to queue. */
    if (__atomic_load_n(&h->refcount, __ATOMIC_ACQUIRE) > 0)
        hub_queue(h, q);
}

void offer_each(void *h, void *q)
{
    hub_offer((_through *)h, *(t_request *)q);
}

_linklist *schedhubs_of(_through *h)
{
    return __atomic_load_n(&h->schedhubs, __ATOMIC_ACQUIRE);
}

/* The scheduler hub of a scheduler; the caller holds the read or write lock. */
_through *find_schedhub(_through *h, void *scheduler)
{
    void *found = nullptr;
    linklist_findfirst(
        schedhubs_of(h), &found, [](void *sh, void *s) -> long { return ((_through *)sh)->scheduler == s; },
        scheduler);
    return (_through *)found;
}

_through *hub_make(symbol *name, void *scheduler)
{
    through_initclass();
    _through *h = (_through *)object_alloc(s_through_class);
    if (!h)
        return nullptr;
    h->name = name;
    h->scheduler = scheduler;
    critical_new(&h->pendinglock);
    critical_new(&h->valuelock);
    if (scheduler) {
        object_obex_storeflags(h, VEK_SYM("#S"), scheduler, OBEX_STORE_VALUE);
        h->pendingclock = clock_new_withscheduler(h, (method)hub_flush, scheduler);
    }
    h->out = outlet_new(h, nullptr);
    if (!h->out || !h->pendinglock || !h->valuelock || (scheduler && !h->pendingclock)) {
        object_free(h);
        return nullptr;
    }
    return h;
}

void free_schedhub(void *sh, void *)
{
    object_free(sh);
}

void through_free(_through *h)
{
    if (h->pendingclock)
        object_free(h->pendingclock);
    if (h->pending) {
        linklist_funall(h->pending, release_record, nullptr);
        object_free(h->pending);
    }
    if (_linklist *list = schedhubs_of(h)) {
        systhread_rwlock_wrlock(h->schedlock);
        linklist_funall(list, free_schedhub, nullptr);
        object_free(list);
        h->schedhubs = nullptr;
        systhread_rwlock_wrunlock(h->schedlock);
    }
    if (h->schedlock)
        systhread_rwlock_free(h->schedlock);
    if (h->name && h->name->thing == h)
        h->name->thing = nullptr;
    sysmem_freeptr(h->value);
    if (h->pendinglock)
        critical_free(h->pendinglock);
    if (h->valuelock)
        critical_free(h->valuelock);
}

void hub_retain(_through *h)
{
    __atomic_add_fetch(&h->refcount, 1, __ATOMIC_ACQ_REL);
}

/* Frees the empty scheduler hubs; the caller holds the write lock. */
void sweep_locked(_through *h)
{
    _linklist *list = schedhubs_of(h);
    for (;;) {
        void *empty = nullptr;
        linklist_findfirst(
            list, &empty,
            [](void *sh, void *) -> long { return __atomic_load_n(&((_through *)sh)->refcount, __ATOMIC_ACQUIRE) <= 0; },
            nullptr);
        if (!empty)
            return;
        linklist_chuckobject(list, empty);
        object_free(empty);
    }
}

/* A removal that could not take the write lock (a send on this thread
 * holds the read lock) finishes later on the main thread. */
void deferred_sweep(_through *h)
{
    if (systhread_rwlock_wrlock(h->schedlock) == 0) {
        sweep_locked(h);
        systhread_rwlock_wrunlock(h->schedlock);
    }
    through_detach(h);
}

bool attach(_through *sh, outlet *out)
{
    if (outlet_add(sh->out, out) != VEK_ERR_NONE)
        return false;
    __atomic_add_fetch(&sh->refcount, 1, __ATOMIC_ACQ_REL);
    return true;
}

/* ---- the hub's own messages: sent from the calling thread's scheduler ---- */

void *calling_scheduler()
{
    return systhread_ismainthread() ? nullptr : scheduler_get();
}

void through_anything(_through *h, symbol *s, long argc, atom *argv)
{
    through_scheduler_sendit(h, calling_scheduler(), nullptr, 0, s, argc, argv);
}

/* Replaced by the user interface, which shows the other ends of a name. */
void nothing_cant(void *) {}

/* ---- send ---- */

void send_message(t_send *x, symbol *s, long argc, atom *argv)
{
    through_scheduler_sendit(x->hub, x->scheduler, x->plugdevice, 0, s, argc, argv);
}

/* Rewrites each message the receivers wrote as one addressed to this box. */
void preset_copy(t_send *x, binbuf *from, binbuf *to)
{
    long n = 0;
    atom *av = nullptr;
    binbuf_getatoms(from, &n, &av);
    long start = 0;
    for (long i = 0; i <= n; i++) {
        if (i < n && av[i].a_type != ATOM_SEMI)
            continue;
        long len = i - start;
        if (len > 0 || i < n) {
            atom *m = av + start;
            if (len > 0)
                atom_setobj(m, x);
            if (len > 1)
                atom_setsym(m + 1, VEK_SYM("send"));
            binbuf_insert(to, nullptr, len, m);
        }
        start = i + 1;
    }
    sysmem_freeptr(av);
}

void send_preset(t_send *x)
{
    symbol *slot = VEK_SYM("_preset");
    binbuf *previous = (binbuf *)slot->thing;
    binbuf *fresh = binbuf_new();
    if (!fresh)
        return;
    slot->thing = fresh;
    through_scheduler_sendit(x->hub, x->scheduler, x->plugdevice, 1, VEK_SYM("preset"), 0, nullptr);
    slot->thing = previous;
    if (previous)
        preset_copy(x, fresh, (binbuf *)previous);
    object_free(fresh);
}

long send_checkin(t_send *)
{
    return 0;
}

void send_assist(t_send *x, void *, long, long, char *text)
{
    assist(text, "Message to Send to receive %s", through_name(x->hub)->name);
}

void *send_new(symbol *name)
{
    t_send *x = (t_send *)object_alloc(s_send_class);
    if (!x)
        return nullptr;
    void *patcher = nullptr;
    if (object_obex_lookup(x, VEK_SYM("#P"), &patcher) == VEK_ERR_NONE && patcher && object_valid(patcher))
        object_obex_lookup(patcher, VEK_SYM("##plugdevice##"), &x->plugdevice);
    x->scheduler = scheduler_fromobject(x);
    x->hub = through_new(name);
    if (!x->hub) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void send_free(t_send *x)
{
    through_detach(x->hub);
}

/* ---- receive ---- */

void receive_retry(t_receive *x)
{
    if (x->hub && through_add(x->hub, x->scheduler, x->out) != 0)
        object_error(x, "can't connect receive (probably busy)");
}

void receive_attach(t_receive *x)
{
    if (through_add(x->hub, x->scheduler, x->out) != 0)
        defer_low(x, (method)receive_retry, nullptr, 0, nullptr);
}

void receive_drop(t_receive *x)
{
    if (!x->hub)
        return;
    through_rm(x->hub, x->scheduler, x->out);
    through_detach(x->hub);
    x->hub = nullptr;
}

void receive_doset(t_receive *x, symbol *name, long, atom *)
{
    if (x->hub ? through_name(x->hub) == name : name == VEK_SYM(""))
        return;
    if (name == VEK_SYM("")) {
        receive_drop(x);
        return;
    }
    _through *hub = through_new(name);
    if (!hub)
        return;
    receive_drop(x);
    x->hub = hub;
    receive_attach(x);
}

void receive_set(t_receive *x, symbol *name)
{
    defer(x, (method)receive_doset, name, 0, nullptr);
}

void receive_assist(t_receive *x, void *, long kind, long, char *text)
{
    symbol *name = x->hub ? through_name(x->hub) : nullptr;
    if (kind == ASSIST_INLET)
        assist(text, "set Changes Receive Source (currently %s)", name ? name->name : "not assigned");
    else
        assist(text, "Message Received from send %s", name ? name->name : "");
}

void *receive_new(symbol *name)
{
    bool named = name && name != VEK_SYM("");
    class_setnoinlet(s_receive_class, named);
    t_receive *x = (t_receive *)object_alloc(s_receive_class);
    if (!x)
        return nullptr;
    x->unnamed = !named;
    if (named) {
        x->hub = through_new(name);
        if (!x->hub) {
            object_free(x);
            return nullptr;
        }
    }
    x->out = outlet_new(x, nullptr);
    if (x->hub) {
        x->scheduler = scheduler_fromobject(x);
        receive_attach(x);
    }
    return x;
}

void receive_free(t_receive *x)
{
    receive_drop(x);
}

void ui_methods(vekclass *c)
{
    class_addmethod(c, (method)nothing_cant, "dblclick", ATOM_CANT, 0);
    method_label(c, "dblclick", "Show Others");
    class_addmethod(c, (method)nothing_cant, "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, (method)nothing_cant, "objectspecific_itemchosen", ATOM_CANT, 0);
}

} // namespace

VEK_BEGIN_C

void through_initclass(void)
{
    vek_once([] {
        vekclass *c = class_new("through", nullptr, (method)through_free, sizeof(_through), nullptr, ATOM_NOTHING, 0);
        as_message<_through, through_anything>::add(c);
        class_addmethod(c, (method)nothing_cant, "dblclick", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s_record_class = class_new("through_sendit_data", nullptr, (method)record_free, sizeof(t_record), nullptr,
                                   ATOM_NOTHING, 0);
        s_through_class = c;
    });
}

_through *through_new(symbol *name)
{
    if (!name)
        return nullptr;
    through_initclass();
    {
        std::lock_guard<std::mutex> guard(s_binding);
        void *bound = name->thing;
        if (through_is(bound)) {
            hub_retain((_through *)bound);
            return (_through *)bound;
        }
        if (!bound) {
            _through *h = hub_make(name, nullptr);
            if (h) {
                h->refcount = 1;
                name->thing = h;
            }
            return h;
        }
    }
    error("%s: already exists", name->name);
    return nullptr;
}

void through_detach(_through *h)
{
    if (!h || __atomic_sub_fetch(&h->refcount, 1, __ATOMIC_ACQ_REL) > 0)
        return;
    {
        std::lock_guard<std::mutex> guard(s_binding);
        /* a send may have taken and given back a reference meanwhile */
        if (h->dying || __atomic_load_n(&h->refcount, __ATOMIC_ACQUIRE) > 0)
            return;
        h->dying = 1;
        if (h->name->thing == h)
            h->name->thing = nullptr;
    }
    object_free(h);
}

long through_add(_through *h, void *scheduler, outlet *out)
{
    if (!h) {
        bug("through_add: peer is NULL!");
        return 0;
    }
    if (!scheduler) {
        outlet_add(h->out, out);
        return 0;
    }
    if (schedhubs_of(h)) {
        systhread_rwlock_rdlock(h->schedlock);
        _through *sh = find_schedhub(h, scheduler);
        if (sh)
            attach(sh, out);
        systhread_rwlock_rdunlock(h->schedlock);
        if (sh)
            return 0;
    }
    _through *sh = hub_make(h->name, scheduler);
    if (!sh)
        return 0;
    sh->parent = h;
    if (!h->schedlock && systhread_rwlock_new(&h->schedlock, 1) != 0) {
        object_free(sh);
        return 0;
    }
    if (!schedhubs_of(h)) {
        _linklist *list = linklist_new();
        if (!list) {
            object_free(sh);
            return 0;
        }
        linklist_flags(list, LINKLIST_FLAG_REFERENCE);
        linklist_readonly(list, 1);
        __atomic_store_n(&h->schedhubs, list, __ATOMIC_RELEASE);
    }
    if (systhread_rwlock_trywrlock(h->schedlock) != 0) {
        object_free(sh);
        return -1;
    }
    if (_through *existing = find_schedhub(h, scheduler)) {
        object_free(sh);
        sh = existing;
    } else {
        linklist_append(schedhubs_of(h), sh);
    }
    attach(sh, out);
    systhread_rwlock_wrunlock(h->schedlock);
    return 0;
}

void through_rm(_through *h, void *scheduler, outlet *out)
{
    if (!h)
        return;
    if (!scheduler) {
        outlet_rm(h->out, out);
        return;
    }
    if (!schedhubs_of(h))
        return;
    bool empty = false;
    systhread_rwlock_rdlock(h->schedlock);
    if (_through *sh = find_schedhub(h, scheduler)) {
        if (outlet_rm(sh->out, out) == VEK_ERR_NONE)
            empty = __atomic_sub_fetch(&sh->refcount, 1, __ATOMIC_ACQ_REL) <= 0;
    }
    systhread_rwlock_rdunlock(h->schedlock);
    if (!empty)
        return;
    if (systhread_rwlock_wrlock(h->schedlock) == 0) {
        sweep_locked(h);
        systhread_rwlock_wrunlock(h->schedlock);
    } else {
        hub_retain(h);
        defer_low(h, (method)deferred_sweep, nullptr, 0, nullptr);
    }
}

void through_scheduler_sendit(_through *h, void *scheduler, void *plugdevice, long flags, symbol *sel, long argc,
                              const atom *argv)
{
    through_scheduler_sendit_extended(h, scheduler, plugdevice, flags, sel, argc, argv, nullptr, nullptr);
}

void through_scheduler_sendit_extended(_through *h, void *scheduler, void *plugdevice, long flags, symbol *sel,
                                       long argc, const atom *argv, void (*done)(void *), void *donearg)
{
    if (!h || !sel) {
        if (done)
            done(donearg);
        return;
    }
    t_request q = {systhread_ismainthread() ? nullptr : scheduler, flags, sel, argc, argv, done, donearg, nullptr};
    /* a receiver may free the last box of the name while the message travels */
    hub_retain(h);
    hub_offer(h, q);
    if (_linklist *list = schedhubs_of(h)) {
        systhread_rwlock_rdlock(h->schedlock);
        linklist_funall(list, offer_each, &q);
        systhread_rwlock_rdunlock(h->schedlock);
    }
    if (plugdevice)
        object_method(plugdevice, VEK_SYM("handlesend"), h->name, sel, (void *)(t_ptr_int)argc, (void *)argv);
    if (q.record)
        object_release(q.record);
    else if (done)
        done(donearg);
    through_detach(h);
}

long through_hasreceivers(_through *h)
{
    if (!h)
        return 0;
    if (outlet_connectioncount(h->out) > 0)
        return 1;
    _linklist *list = schedhubs_of(h);
    return list && linklist_getsize(list) > 0 ? 1 : 0;
}

symbol *through_name(_through *h)
{
    return h ? h->name : nullptr;
}

long through_is(void *o)
{
    return o && s_through_class && object_valid(o) && object_class(o) == s_through_class;
}

void through_setvalue(_through *h, long argc, const atom *argv)
{
    if (!h)
        return;
    if (argc < 0)
        argc = 0;
    critical_enter(h->valuelock);
    if (argc != h->valuecount) {
        atom *block = argc ? (atom *)sysmem_newptr(argc * (long)sizeof(atom)) : nullptr;
        if (argc && !block) {
            critical_exit(h->valuelock);
            return;
        }
        sysmem_freeptr(h->value);
        h->value = block;
        h->valuecount = argc;
    }
    if (argc)
        std::memcpy(h->value, argv, (size_t)argc * sizeof(atom));
    critical_exit(h->valuelock);
}

long through_getvalue(_through *h, atom *buf, long max, atom **heap)
{
    *heap = nullptr;
    if (!h)
        return 0;
    critical_enter(h->valuelock);
    long n = h->valuecount;
    atom *to = buf;
    if (n > max) {
        to = *heap = (atom *)sysmem_newptr(n * (long)sizeof(atom));
        if (!to)
            n = 0;
    }
    if (n)
        std::memcpy(to, h->value, (size_t)n * sizeof(atom));
    critical_exit(h->valuelock);
    return n;
}

void through_fanmess(_through *h, void *scheduler, outlet **replacements, symbol *sel, long argc, const atom *argv)
{
    if (!h)
        return;
    _linklist *list = schedhubs_of(h);
    if (!list) {
        outlet_fanmess(h->out, replacements, sel, argc, argv);
        return;
    }
    systhread_rwlock_rdlock(h->schedlock);
    _through *sh = find_schedhub(h, scheduler);
    outlet_fanmess((sh ? sh : h)->out, replacements, sel, argc, argv);
    systhread_rwlock_rdunlock(h->schedlock);
}

void send_initclass(void)
{
    if (s_send_class)
        return;
    through_initclass();
    vekclass *c = class_new("send", (method)send_new, (method)send_free, sizeof(t_send), nullptr, ATOM_SYM, 0);
    as_message<t_send, send_message>::add(c);
    class_addmethod(c, (method)send_preset, "preset", 0);
    class_addmethod(c, (method)send_assist, "assist", ATOM_CANT, 0);
    class_addmethod(c, (method)send_checkin, "checkin", ATOM_CANT, 0);
    ui_methods(c);
    class_setobjflags(c, 0x10);
    static const char *const aliases[] = {"s", nullptr};
    register_box(c, aliases);
    s_send_class = c;
}

void receive_initclass(void)
{
    if (s_receive_class)
        return;
    through_initclass();
    vekclass *c = class_new("receive", (method)receive_new, (method)receive_free, sizeof(t_receive), nullptr,
                            ATOM_DEFSYM, 0);
    class_addmethod(c, (method)receive_set, "set", ATOM_DEFSYM, 0);
    class_addmethod(c, (method)receive_assist, "assist", ATOM_CANT, 0);
    ui_methods(c);
    class_setobjflags(c, 0x10);
    static const char *const aliases[] = {"r", nullptr};
    register_box(c, aliases);
    s_receive_class = c;
}

VEK_END_C
