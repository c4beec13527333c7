/* The remote object server: the class "vekserver" (one per process, bound
 * to "s_vekserver_instance"), the request record "vekservercontext", the
 * id records "serverobject", the start-up of the remote layer and the
 * server's exported queries.
 *
 * Threads: the listener's thread hands each accepted connection to the
 * server, which counts it and starts a handler thread for it. A handler
 * reads one request, queues it, waits until the main thread has executed
 * it, waits for the client to close, and leaves the record to be freed on
 * the main thread. All object work happens on the main thread, one request
 * at a time. Handlers share the server's state through a reference-counted
 * record, so freeing the server (which aborts their connections and waits
 * for every handler whose request is not executing right now) never leaves
 * a handler pointing at freed memory. */
#include "remote/server_private.h"
#include "kernel/once.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs requests of other processes on this process's objects and sends back the results.
// server_start opens a listener, whose connections reach server_handleconnection and then
// handle_request on a thread of their own. The request waits in serverstate's pending queue until
// vekserver_serviceconnections takes it, called from the qelem or from a main-thread read, and
// processconnection dispatches it to one of the h_ functions through kHandlers. Peers name objects
// by ids, which the server's table maps to serverobject records. remote_lock guards the queue and
// the connection list, while a context's own lock guards its done flag.
void *word(t_atom_long v) { return (void *)(t_ptr_int)v; }

struct t_vekserver;
struct t_vekservercontext;

/* What the server shares with its handler threads; guarded by remote_lock. */
struct serverstate {
    t_vekserver *server = nullptr;            /* null once the server is freed */
    std::deque<t_vekservercontext *> pending; /* arrival order */
    // Kept so that server_free can abort them; the handlers and their contexts do the freeing.
    std::vector<void *> connections;          /* of the live handlers */
    long active = 0;                          /* live handler threads */
    long executing = 0;                       /* requests on the main thread's stack (main thread only) */
    // Set once by server_free and not cleared again: later connections and requests are turned
    // away.
    bool closing = false;
};
using stateref = std::shared_ptr<serverstate>;

struct t_vekserver {
    object ob;
    atom startparam;
    // Maps an id to its t_serverobject; the number itself, cast to a pointer, is the key.
    _hashtab *table;
    void *listener;
    // Starts at 1, so the 0 in a failed reply is not the id of an object.
    t_atom_long nextid;
    // The address of the other side of a pair of processes, not the one this server listens on.
    symbol *remoteurl;
    qelem *service;
    // True while this server has a main loop hold to give back, so that server_stop releases it
    // once.
    bool holding;
    // Made with new in server_new and deleted at the end of server_free; the handlers hold their
    // own references.
    stateref *state;
};

// The C++ members of a context, kept in a block that handle_request makes and context_free
// deletes.
struct ctxdata {
    stateref state;
    std::mutex lock;
    std::condition_variable cond;
    bool done = false;
};

// Owns its connection, arguments and content from handle_request until context_free.
struct t_vekservercontext {
    object ob;
    ctxdata *d;
    void *connection;
    symbol *sel;
    long argc;
    atom *argv;
    // Bit 0 keeps a request from running inside a main-thread read; it then waits for the qelem's
    // turn.
    t_atom_long flags;
    long contentlength;
    char *content;
};

struct t_serverobject {
    object ob;
    // The object is reached through this symbol's thing at each use, so a cleared binding shows as
    // a missing object.
    symbol *sym;
    t_atom_long id;
    // 1 for an object made for a peer, which goes with its record; 0 for one that was merely
    // looked up by name.
    t_atom_long owned;
};

vekclass *s_serverclass, *s_contextclass, *s_recordclass;
stateref *s_state = nullptr;            /* the process's server's, under remote_lock */
t_vekservercontext *s_current = nullptr; /* the innermost executing request (main thread) */
long s_idle_ms = REMOTE_IDLE_MS;
long s_line_ms = REMOTE_LINE_MS;
long s_mode = 0;
std::string *s_commandline = nullptr;

t_vekserver *instance() { return (t_vekserver *)VEK_SYM("s_vekserver_instance")->thing; }

/* ---- records ---- */

void record_free(t_serverobject *r)
{
    void *o = r->sym ? r->sym->thing : nullptr;
    if (r->owned && o) {
        // The binding is cleared before the object is freed, so nothing can reach it through the
        // symbol while it is being torn down.
        r->sym->thing = nullptr;
        if (object_valid(o))
            object_free(o);
        symbol_unique_release(r->sym);
    }
}

// Gives sym a new id, one higher than the last, so ids are not reused while the server lives. When
// the record cannot be allocated, *id keeps the caller's value.
t_vek_err store_record(t_vekserver *x, symbol *sym, t_atom_long owned, t_atom_long *id)
{
    t_serverobject *r = (t_serverobject *)object_alloc(s_recordclass);
    if (!r)
        return VEK_ERR_OUT_OF_MEMORY;
    r->sym = sym;
    r->id = *id = x->nextid++;
    r->owned = owned;
    return hashtab_store(x->table, (symbol *)(t_ptr_int)r->id, r);
}

void *object_from_id(t_vekserver *x, const atom *id)
{
    void *found = nullptr;
    t_serverobject *r = nullptr;
    if (x && hashtab_lookup(x->table, (symbol *)(t_ptr_int)atom_getlong(id), &found) == VEK_ERR_NONE)
        r = (t_serverobject *)found;
    // The object may have been freed since its id was handed out, so both the binding and the
    // object are checked at each lookup.
    void *o = r && r->sym ? r->sym->thing : nullptr;
    if (!o || !object_valid(o)) {
        vekremote_cpost(0, "vekserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n", (void *)r,
                        r && r->sym ? r->sym->name : "");
        return nullptr;
    }
    return o;
}

/* ---- request handlers (main thread) ---- */

t_vekserver *server_of(t_vekservercontext *c) { return c->d->state->server; }

// The outcome of the send is dropped: a client that has gone away does not stop the request.
void reply(t_vekservercontext *c, const char *sel, long argc, const atom *argv, long contentlength = 0,
           const char *content = nullptr)
{
    vekremote_sendmessage(c->connection, gensym(sel), argc, argv, 0, contentlength, content);
}

void reply_result(t_vekservercontext *c, const char *sel, t_atom_long result)
{
    atom a;
    atom_setlong(&a, result);
    reply(c, sel, 1, &a);
}

// store_record can set an id and still fail to store it, so the id is sent only with result 0, and
// 0 otherwise.
void reply_id(t_vekservercontext *c, const char *sel, t_atom_long result, t_atom_long id)
{
    atom a[2];
    atom_setlong(a, result);
    atom_setlong(a + 1, result == 0 ? id : 0);
    reply(c, sel, 2, a);
}

// The type is tested first, so the name is read from symbol atoms only.
bool named(const atom *a) { return atom_gettype(a) == ATOM_SYM && *atom_getsym(a)->name; }

/* Making the first object of the outside audio library's classes loads it. */
void load_audio_library()
{
    cpost("loading audio lib!\n");
    // A bound "dsp" is taken as the sign that the library is loaded already.
    if (!VEK_SYM("dsp")->thing)
        if (void *cycle = newinstance(VEK_SYM("cycle~"), 0, nullptr))
            object_free(cycle);
}

/* The wire carries atoms: classes and methods that take raw pointers are
 * not a peer's to create or call. A refusal is posted and nothing runs. */
bool refused_constructor(symbol *ns, symbol *cls)
{
    vekclass *k = class_findbyname(ns, cls);
    if (!k || !class_takespointers(k, nullptr))
        return false;
    error("object_new_typed: %s takes pointers, not atoms: refused to a peer", cls->name);
    return true;
}

bool refused_method(void *o, symbol *sel)
{
    if (!class_takespointers(object_class(o), sel))
        return false;
    error("object_method_typed: %s of %s takes pointers, not atoms: refused to a peer", sel->name,
          object_classname(o)->name);
    return true;
}

// Expects a namespace, a class name and then the constructor's arguments. Every path ends in a
// reply, with the generic error when nothing was made.
void h_object_new_typed(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    t_vekserver *x = server_of(c);
    t_atom_long id = 0;
    t_vek_err result = VEK_ERR_GENERIC;
    if (x && argc >= 2 && named(argv) && named(argv + 1) && !refused_constructor(atom_getsym(argv), atom_getsym(argv + 1))) {
        symbol *ns = atom_getsym(argv), *cls = atom_getsym(argv + 1);
        void *o = object_new_typed(ns, cls, argc - 2, argv + 2);
        for (int attempt = 0; !o && attempt < 2; attempt++) {
            load_audio_library();
            if (attempt == 0)
                o = object_new_typed(ns, cls, argc - 2, argv + 2);
        }
        // The server is looked up again because making the object may have freed it; the new
        // object then has no table to go into and is freed.
        if (o && (x = server_of(c)) != nullptr) {
            symbol *sym = symbol_unique();
            sym->thing = o;
            result = store_record(x, sym, 1, &id);
        } else if (o) {
            object_free(o);
        }
    }
    reply_id(c, "object_new_typed_response", result, id);
}

// Asking twice for the same name gives two records with different ids. They are stored as not
// owned, so freeing a record leaves the object alone.
void h_object_get(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    t_vekserver *x = server_of(c);
    t_atom_long id = 0;
    t_vek_err result = VEK_ERR_GENERIC;
    if (x && argc >= 1 && named(argv)) {
        void *o = atom_getsym(argv)->thing;
        if (o && object_valid(o))
            result = store_record(x, atom_getsym(argv), 0, &id);
    }
    reply_id(c, "object_get_response", result, id);
}

void h_object_free(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    t_vekserver *x = server_of(c);
    t_vek_err result = VEK_ERR_GENERIC;
    if (x && argc >= 1)
        result = hashtab_delete(x->table, (symbol *)(t_ptr_int)atom_getlong(argv));
    reply_result(c, "object_free_response", result);
}

void h_object_method_typed(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    void *o = argc >= 2 ? object_from_id(server_of(c), argv) : nullptr;
    atom out[2];
    // The answer when the id, the selector or the refusal check fails: the generic error and 0. A
    // method that succeeds and returns 5 is answered with "0 5".
    atom_setlong(out, VEK_ERR_GENERIC);
    atom_setlong(out + 1, 0);
    t_handle blob = nullptr;
    if (o && atom_gettype(argv + 1) == ATOM_SYM && !refused_method(o, atom_getsym(argv + 1))) {
        vekremote_cpost(0, "vekservercontext_object_method_typed: calling %s method on %p\n",
                        atom_getsym(argv + 1)->name, o);
        atom rv = {};
        atom_setlong(out, object_method_typed(o, atom_getsym(argv + 1), argc - 2, argv + 2, &rv));
        out[1] = rv;
        // A pointer means nothing in another process, so an object result is replaced by 0, or by
        // its class name with the serialized object as content.
        if (atom_gettype(&rv) == ATOM_OBJ) {
            object *ro = atom_getobj(&rv);
            atom_setlong(out + 1, 0);
            if (ro && object_valid(ro)) {
                if (zgetfn(ro, VEK_SYM("serializeblob"))) {
                    atom_setsym(out + 1, object_classname(ro));
                    object_method(ro, VEK_SYM("serializeblob"), &blob);
                } else {
                    cpost("vekservercontext_object_method_typed: object atom but no serializeblob\n");
                }
                // An object returned by a method is taken over here and freed once it is
                // serialized, or at once when it cannot be.
                object_free(ro);
            }
        }
    }
    long length = blob ? sysmem_handlesize(blob) : 0;
    // The content points into the handle, so the reply must be sent before the handle is freed.
    reply(c, "object_method_typed_response", 2, out, length, blob ? *blob : nullptr);
    if (blob)
        sysmem_freehandle(blob);
}

void h_object_attr_setvalueof(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    void *o = argc >= 2 ? object_from_id(server_of(c), argv) : nullptr;
    t_vek_err result = VEK_ERR_GENERIC;
    if (o && atom_gettype(argv + 1) == ATOM_SYM) {
        vekremote_cpost(0, "vekservercontext_object_attr_setvalueof: attrname=%s and obj=%p\n",
                        atom_getsym(argv + 1)->name, o);
        result = object_attr_setvalueof(o, atom_getsym(argv + 1), argc - 2, argv + 2);
    }
    reply_result(c, "object_attr_setvalueof_response", result);
}

void h_object_attr_getvalueof(t_vekservercontext *c, symbol *, long argc, atom *argv)
{
    void *o = argc >= 2 ? object_from_id(server_of(c), argv) : nullptr;
    long ac = 0;
    // Null on entry, so the getter supplies the block; it is freed after the reply, whose atoms
    // were copied into out.
    atom *av = nullptr;
    t_vek_err result = VEK_ERR_GENERIC;
    if (o && atom_gettype(argv + 1) == ATOM_SYM) {
        vekremote_cpost(0, "vekservercontext_object_attr_getvalueof: attrname=%s obj=%p\n",
                        atom_getsym(argv + 1)->name, o);
        result = object_attr_getvalueof(o, atom_getsym(argv + 1), &ac, &av);
    }
    if (result != VEK_ERR_NONE)
        ac = 0;
    // One place more than the values, for the result in front: values 1 2 3 go out as "0 1 2 3",
    // and a failure as its error code alone.
    std::vector<atom> out((size_t)ac + 1);
    atom_setlong(out.data(), result);
    for (long i = 0; i < ac; i++)
        out[(size_t)i + 1] = av[i];
    reply(c, "object_attr_getvalueof_response", (long)out.size(), out.data());
    sysmem_freeptr(av);
}

struct handler {
    const char *sel;
    method fn;
};
// Read in two places: processconnection accepts these selectors only, and initclasses registers
// the same functions as methods of the context class. A new request therefore needs just an entry
// here.
const handler kHandlers[] = {
    {"object_new_typed", (method)h_object_new_typed},
    {"object_get", (method)h_object_get},
    {"object_free", (method)h_object_free},
    {"object_method_typed", (method)h_object_method_typed},
    {"object_attr_setvalueof", (method)h_object_attr_setvalueof},
    {"object_attr_getvalueof", (method)h_object_attr_getvalueof},
};

void mark_done(t_vekservercontext *c)
{
    // Notifying with the lock held keeps the waiting handler from going on before this function is
    // done with cond.
    std::lock_guard<std::mutex> guard(c->d->lock);
    c->d->done = true;
    c->d->cond.notify_all();
}

void processconnection(t_vekservercontext *c)
{
    // Requests nest when one of them makes a main-thread read that serves others. Restoring the
    // previous one lets vekserver_getcontent answer for the outer request again.
    t_vekservercontext *previous = s_current;
    s_current = c;
    serverstate &st = *c->d->state;
    st.executing++;
    /* only the protocol's six selectors; anything else gets no reply */
    for (const handler &h : kHandlers)
        if (c->sel == gensym(h.sel)) {
            object_method_typed(c, c->sel, c->argc, c->argv, nullptr);
            break;
        }
    s_current = previous;
    // Freed and set to null here because context_free later frees the same fields.
    sysmem_freeptr(c->argv);
    c->argv = nullptr;
    c->argc = 0;
    sysmem_freeptr(c->content);
    c->content = nullptr;
    c->contentlength = 0;
    st.executing--;
    // Must stay last: from here on the handler thread may go on and pass c to be freed.
    mark_done(c);
}

/* ---- contexts and handler threads ---- */

void context_free(t_vekservercontext *c)
{
    vekremote_cpost(0, "vekservercontext_free: x=%p\n", (void *)c);
    if (c->connection)
        object_free(c->connection);
    sysmem_freeptr(c->argv);
    sysmem_freeptr(c->content);
    delete c->d;
}

void context_free_task(t_vekservercontext *c, symbol *, long, atom *) { object_free(c); }

/* A handler thread ends: its connection is no longer abortable. */
void handler_done(const stateref &st, void *connection)
{
    std::lock_guard<std::mutex> guard(remote_lock());
    auto &v = st->connections;
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == connection) {
            v.erase(v.begin() + (long)i);
            break;
        }
    st->active--;
    remote_cond().notify_all();
}

/* One request from one connection, on its handler thread. */
long handle_request(const stateref &st, void *connection)
{
    void *server = nullptr; /* for the log: the server may go while the request runs */
    {
        std::lock_guard<std::mutex> guard(remote_lock());
        server = st->server;
    }
    vekremote_cpost(0, "vekserver_handleconnection: x=%p connection=%p\n", server, connection);
    symbol *sel = nullptr;
    long argc = 0, contentlength = 0;
    atom *argv = nullptr;
    t_atom_long flags = 0;
    char *content = nullptr;
    if (vekremote_readmessage(connection, &sel, &argc, &argv, &flags, &contentlength, &content) != 0) {
        handler_done(st, connection);
        object_free(connection);
        return -1;
    }
    t_vekservercontext *c = (t_vekservercontext *)object_alloc(s_contextclass);
    if (!c) {
        sysmem_freeptr(argv);
        sysmem_freeptr(content);
        handler_done(st, connection);
        object_free(connection);
        return -1;
    }
    c->d = new ctxdata;
    c->d->state = st;
    c->connection = connection;
    c->sel = sel;
    c->argc = argc;
    c->argv = argv;
    c->flags = flags;
    c->contentlength = contentlength;
    c->content = content;
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(remote_lock());
        // Tested under the lock with which server_free closes the state, so a request is either
        // queued in time to be dropped there or not queued at all.
        if (!st->closing && st->server) {
            st->pending.push_back(c);
            // Schedules service_task on the main thread; the notification below also wakes a
            // main-thread read, which may run the request sooner.
            qelem_set(st->server->service);
            queued = true;
            remote_cond().notify_all();
        }
    }
    // A request that was not queued has nobody to mark it done, so waiting for it would not end.
    if (queued) {
        std::unique_lock<std::mutex> lock(c->d->lock);
        c->d->cond.wait(lock, [c] { return c->d->done; });
    }
    vekremote_cpost(0, "vekserver_handleconnection: x=%p connection=%p msc=%p waitcompletion returned\n", server,
                    connection, (void *)c);
    // Waiting for the client to close first gives it time to read the reply before this side
    // disconnects.
    object_method(connection, VEK_SYM("waitforclientdisconnect"));
    vekremote_cpost(0, "vekserver_handleconnection: x=%p connection=%p msc=%p waitforclientdisconnect returned\n",
                    server, connection, (void *)c);
    object_method(connection, VEK_SYM("disconnect"));
    // Comes before the deferred free, which frees the connection too: the list must not hold it by
    // then.
    handler_done(st, connection);
    defer_low(c, (method)context_free_task, nullptr, 0, nullptr);
    return 0;
}

// Carries its own reference, so the state outlives the server while this thread runs.
struct threadrec {
    stateref state;
    void *connection;
};

void *handler_thread(void *arg)
{
    threadrec *r = (threadrec *)arg;
    handle_request(r->state, r->connection);
    delete r;
    return nullptr;
}

/* Called by the listener's thread for every accepted connection: the
 * handler is counted before the listener goes on, so stopping the
 * listener leaves no handler unaccounted for. */
void *server_handleconnection(t_vekserver *x, void *connection)
{
    stateref st = *x->state;
    {
        std::lock_guard<std::mutex> guard(remote_lock());
        if (st->closing) {
            object_free(connection);
            return word(-1);
        }
        // Counted and listed before the thread starts, because the handler may finish and take
        // itself off again at once.
        st->active++;
        st->connections.push_back(connection);
    }
    if (systhread_create(handler_thread, new threadrec{st, connection}, 0, 0, 0, nullptr) != 0) {
        handler_done(st, connection);
        object_free(connection);
        return word(-1);
    }
    return word(0);
}

/* The content of the request being executed, for objects that reach the
 * server by message ("getcontent"): what vekserver_getcontent answers. */
void *server_getcontent(t_vekserver *, long *contentlength, char **content)
{
    return word(vekserver_getcontent(contentlength, content));
}

/* ---- the server ---- */

void service_task(t_vekserver *) { vekserver_serviceconnections(0); }

// Ends listening only: handlers already running go on, and their queued requests are still served.
// Returns -1 when there was no listener.
void *server_stop(t_vekserver *x)
{
    if (!x->listener)
        return word(-1);
    void *result = object_method(x->listener, VEK_SYM("stoplistening"));
    object_free(x->listener);
    x->listener = nullptr;
    if (x->holding) {
        x->holding = false;
        vek_mainloop_hold(-1);
    }
    return result;
}

// Listens on a port when the first atom is a number, else on a name built from the version. A
// server that is already listening is stopped first, so a second start replaces the address.
void *server_start(t_vekserver *x, long argc, atom *argv)
{
    server_stop(x);
    std::string name;
    long port = -1;
    symbol *url = nullptr;
    if (argc >= 1 && argv && atom_gettype(argv) == ATOM_LONG) {
        long p = (long)atom_getlong(argv);
        x->startparam = argv[0];
        // The two sides mirror each other so that they meet on one number: with 7000, mode 1
        // listens on 7001 and points at 7000, while other modes listen on 7000 and point at 7001.
        port = s_mode == 1 ? p + 1 : p;
        url = gensym(("vekremote://127.0.0.1:" + std::to_string(s_mode == 1 ? p : p + 1)).c_str());
    } else {
        std::string plain = std::string("vft64_") + vek_versionstring();
        atom_setsym(&x->startparam, gensym(plain.c_str()));
        // Names are paired in the same way: modes 1 and 2 listen on the "_LS" name and point at
        // the plain one, other modes the reverse.
        bool swapped = s_mode == 1 || s_mode == 2;
        name = swapped ? plain + "_LS" : plain;
        url = gensym((swapped ? plain : plain + "_LS").c_str());
    }
    x->remoteurl = url;
    x->listener = object_new_typed(VEK_SYM("nobox"), VEK_SYM("tcpconnection"), 0, nullptr);
    if (!x->listener)
        return word(-1);
    object_attr_setchar(x->listener, VEK_SYM("handleimmediate"), 1);
    // Set before listening starts, so the first accepted connection is already under the limits.
    tcpconnection_setlimits(x->listener, REMOTE_MAX_LINE, s_idle_ms, REMOTE_MAX_CONNECTIONS);
    tcpconnection_setlinetime(x->listener, s_line_ms);
    atom where[2];
    if (port >= 0)
        atom_setlong(where, port);
    else
        atom_setsym(where, gensym(name.c_str()));
    // Makes this server the owner whose "handleconnection" receives the accepted connections.
    atom_setobj(where + 1, x);
    /* listening starts here, so the answer says whether it does */
    if ((long)(t_ptr_int)object_method(x->listener, VEK_SYM("startlistening"), (void *)2, where) != 0) {
        // Dropping the listener keeps remote_server_isrunning at 0, and no main loop hold has been
        // taken yet.
        object_free(x->listener);
        x->listener = nullptr;
        return word(-1);
    }
    x->holding = true;
    vek_mainloop_hold(1);
    return word(0);
}

void server_quittask(t_vekserver *x) { object_free(x); }

void *server_new(void)
{
    vekremote_init();
    // Returns null rather than the existing server, so callers who want that one use
    // vekserver_getinstance.
    if (instance()) {
        veklogger_log(nullptr, VEKLOG_WARN, "vekserver: a server exists already");
        return nullptr;
    }
    t_vekserver *x = (t_vekserver *)object_alloc(s_serverclass);
    if (!x)
        return nullptr;
    x->table = hashtab_new(0);
    x->nextid = 1;
    atom_setlong(&x->startparam, 0);
    x->service = qelem_new(x, (method)service_task);
    x->state = new stateref(std::make_shared<serverstate>());
    (*x->state)->server = x;
    {
        std::lock_guard<std::mutex> guard(remote_lock());
        // A second reference, through which the queue functions find the state without touching
        // the server object.
        s_state = new stateref(*x->state);
    }
    VEK_SYM("s_vekserver_instance")->thing = x;
    quittask_install((method)server_quittask, x);
    return x;
}

// With owned cleared, record_free touches neither the object nor its symbol.
void release_record(_hashtab_entry *e, void *)
{
    if (e && e->value)
        ((t_serverobject *)e->value)->owned = 0;
}

// The order matters: stop new connections, close the state, wake or abort the handlers, wait for
// them, and only then free the table and the qelem they could have led to.
void server_free(t_vekserver *x)
{
    server_stop(x);
    // Keeps the state alive to the end of this function, and the handlers' own references keep it
    // alive beyond that.
    stateref st = *x->state;
    std::deque<t_vekservercontext *> dropped;
    {
        std::unique_lock<std::mutex> lock(remote_lock());
        st->closing = true;
        st->server = nullptr;
        if (s_state && *s_state == st) {
            delete s_state;
            s_state = nullptr;
        }
        dropped.swap(st->pending);
        // Handlers leave this list under the same lock before their connection is freed, so the
        // pointers here are still live.
        for (void *c : st->connections)
            tcpconnection_abort(c);
    }
    // These requests did not run; marking them done releases their handlers, which would otherwise
    // wait for good.
    for (t_vekservercontext *c : dropped)
        mark_done(c);
    {
        /* handlers of requests executing now finish after this returns */
        std::unique_lock<std::mutex> lock(remote_lock());
        // A request that frees the server is itself on this stack, and its handler cannot end
        // before this returns, so waiting for zero would hang. With three handlers and one request
        // executing, the wait ends when active reaches 1.
        remote_cond().wait(lock, [&st] { return st->active <= st->executing; });
    }
    /* objects made for peers outlive the server; only the records go */
    hashtab_funall(x->table, release_record, nullptr);
    object_free(x->table);
    qelem_free(x->service);
    // Without this the quit task would free the server a second time.
    quittask_remove((method)server_quittask, x);
    if (VEK_SYM("s_vekserver_instance")->thing == x)
        VEK_SYM("s_vekserver_instance")->thing = nullptr;
    delete x->state;
}

void initclasses()
{
    vekclass *c = class_new("vekserver", (method)server_new, (method)server_free, sizeof(t_vekserver), nullptr,
                            ATOM_NOTHING, 0);
    class_addmethod(c, (method)server_start, "start", ATOM_CANT, 0);
    class_addmethod(c, (method)server_stop, "stop", ATOM_CANT, 0);
    class_addmethod(c, (method)server_handleconnection, "handleconnection", ATOM_CANT, 0);
    class_addmethod(c, (method)server_getcontent, "getcontent", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("startparam", VEK_SYM("atom"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr,
                                     nullptr, offsetof(t_vekserver, startparam)));
    class_register(VEK_SYM("nobox"), c);
    s_serverclass = c;

    // Has no constructor: handle_request allocates contexts and fills them itself.
    c = class_new("vekservercontext", nullptr, (method)context_free, sizeof(t_vekservercontext), nullptr,
                  ATOM_NOTHING, 0);
    // Registered as ATOM_GIMME, so each handler gets the peer's atoms as a list and must check
    // their number and types itself.
    for (const handler &h : kHandlers)
        class_addmethod(c, h.fn, h.sel, ATOM_GIMME, 0);
    class_register(VEK_SYM("nobox"), c);
    s_contextclass = c;

    c = class_new("serverobject", nullptr, (method)record_free, sizeof(t_serverobject), nullptr, ATOM_NOTHING, 0);
    class_register(VEK_SYM("nobox"), c);
    s_recordclass = c;
}

} // namespace

std::mutex &remote_lock()
{
    // Made on first use and not deleted, so a thread still running during process exit finds it
    // intact.
    static std::mutex *m = new std::mutex;
    return *m;
}

std::condition_variable &remote_cond()
{
    static std::condition_variable *c = new std::condition_variable;
    return *c;
}

// The caller holds remote_lock. The flag test must match the one in vekserver_serviceconnections:
// if this said yes to a request that a read then skips, the loop in vekremote_readmessage would
// spin.
bool vekserver_hasrunnable_locked()
{
    if (!s_state)
        return false;
    for (t_vekservercontext *c : (*s_state)->pending)
        if (!(c->flags & 1))
            return true;
    return false;
}

// Takes effect at the next server_start, which hands the value to the new listener.
void vekserver_setidletime(long ms) { s_idle_ms = ms; }
void vekserver_setlinetime(long ms) { s_line_ms = ms; }

VEK_BEGIN_C

void vekremote_prepare(const char *commandline, long mode)
{
    if (!s_commandline)
        s_commandline = new std::string;
    *s_commandline = commandline ? commandline : "";
    s_mode = mode;
    vekremote_init();
}

void vekremote_init(void)
{
    // Runs its body once however often it is reached, so both vekremote_prepare and server_new may
    // call this.
    vek_once([] {
        vekremote_initsyms();
        tcpconnection_initclass();
        namedpipe_initclass();
        initclasses();
        remoteobject_initclass();
        for (const char *name : {"tcpconnection", "namedpipeconnection", "readline", "isconnected",
                                 "deserializeblob", "startlistening", "stoplistening", "serializeblob"})
            gensym(name);
        std::string plain = std::string("vft64_") + vek_versionstring();
        gensym(plain.c_str());
        gensym((plain + "_LS").c_str());
    });
}

long vekremote_getmode(void) { return s_mode; }

void *vekserver_new(void) { return server_new(); }

long vekserver_start(void *server, long, long argc, atom *argv)
{
    // The pointer comes from outside as void, so it is checked for null, validity and class, in
    // that order, before the cast.
    if (!server || !object_valid(server) || object_classname(server) != VEK_SYM("vekserver"))
        return -1;
    return (long)(t_ptr_int)server_start((t_vekserver *)server, argc, argv);
}

void *vekserver_getinstance(void) { return instance(); }

long remote_server_isrunning(void)
{
    t_vekserver *x = instance();
    // A server can exist without listening, before its start or after a stop, so the listener
    // decides.
    return x && x->listener ? 1 : 0;
}

// Answers from the existing server. Without one, it tries to have one started from the command
// line, so this query can change the process's state.
symbol *vekserver_getremoteurl(void)
{
    if (t_vekserver *x = instance())
        return x->remoteurl;
    const char *sms = s_commandline ? std::strstr(s_commandline->c_str(), "/sms ") : nullptr;
    void *vek = VEK_SYM("vek")->thing;
    if (!sms || !vek || !object_valid(vek))
        return nullptr;
    long ac = 0;
    atom *av = nullptr;
    // The 5 skips "/sms " itself. From "/sms 7000" the atom 7000 goes to "startvekserver"; further
    // atoms on the line are parsed but not passed on.
    if (atom_setparse(&ac, &av, sms + 5) == VEK_ERR_NONE && ac > 0)
        typedmess(vek, VEK_SYM("startvekserver"), 1, av);
    sysmem_freeptr(av);
    // Looked up again, since the message above may have created the server.
    t_vekserver *x = instance();
    return x ? x->remoteurl : nullptr;
}

// Lends out the executing request's block, which processconnection frees when the request ends:
// callers must neither free it nor keep it. Outside a request it returns -1 with both outputs
// cleared.
long vekserver_getcontent(long *contentlength, char **content)
{
    if (!contentlength || !content)
        return -1;
    *contentlength = 0;
    *content = nullptr;
    if (!s_current)
        return -1;
    *contentlength = s_current->contentlength;
    *content = s_current->content;
    return 0;
}

void vekserver_serviceconnections(long fromread)
{
    // The nesting depth, for the trace: above 0 when a running request has led back here.
    static long entercount = 0;
    // An own reference, because a request may free the server, and closing is still read from the
    // state afterwards.
    stateref st;
    {
        std::lock_guard<std::mutex> guard(remote_lock());
        if (s_state)
            st = *s_state;
    }
    if (!st)
        return;
    vekremote_cpost(0, "vekserver_serviceconnections: fromread=%s entercount=%d\n", fromread ? "true" : "false",
                    (int)entercount);
    entercount++;
    for (;;) {
        t_vekservercontext *c = nullptr;
        {
            std::lock_guard<std::mutex> guard(remote_lock());
            if (st->closing)
                break;
            // Takes the oldest request that may run now. With flags 1 and 0 pending, a call from a
            // read takes the second and leaves the first for the qelem.
            for (auto it = st->pending.begin(); it != st->pending.end(); ++it)
                if (!fromread || !((*it)->flags & 1)) {
                    c = *it;
                    // Removed before the lock is released, so a nested call cannot pick the same
                    // request.
                    st->pending.erase(it);
                    break;
                }
        }
        if (!c)
            break;
        // Runs without the lock: handlers need it to queue more requests, and a nested read or
        // server_free takes it on this same thread.
        processconnection(c);
    }
    entercount--;
}

VEK_END_C
