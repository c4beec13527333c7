/* The process interface of a box: its manager connection, the current
 * child (started through the manager, then reached on its own control
 * socket), the retired children that may still report, the messages held
 * until the control connection is up, and the two listening sockets that
 * take the child's standard output and error as lines.
 *
 * Locks: the child lock guards the current child, the retired lock the
 * retired table, the held lock the held messages; the box's handlers are
 * called without any of them. Manager and control messages arrive on the
 * connections' reader threads; the held messages go out on the main
 * thread through the flush element. */
#include "externals/veknode/bridge.h"
#include "externals/veknode/frame.h"
#include "kernel/files/path.h"
#include "kernel/atomarray.h"
#include "kernel/sysprocess.h"
#include "kernel/time/sched.h"

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace veknode {

namespace {

symbol *S(const char *s) { return gensym(s); }

/* ---- the stdio connection ---- */

struct StdioState {
    // Allocated apart with new because t_stdio comes from object_alloc, which runs no constructors
    // for the thread, function and mutex in here. closing is atomic since the reader polls it
    // without the lock.
    object *listener = nullptr;
    object *peer = nullptr;
    std::thread reader;
    symbol *path = nullptr;
    std::function<void(const std::string &)> line;
    std::recursive_mutex lock;
    bool listening = false;
    std::atomic<bool> closing{false};
};

struct t_stdio {
    object ob;
    StdioState *st;
};

vekclass *s_stdio_class = nullptr;

// Adapts a connection's read method to line_read: a result other than exactly one byte counts as
// the end of the stream.
long peer_byte(void *arg, char *byte)
{
    return (long)(t_ptr_int)object_method(arg, S("read"), byte, (void *)(t_ptr_int)1) == 1 ? 1 : 0;
}

// Runs on the reader thread until the peer ends or closing is set. The line handler is called on
// this thread too, so it must not free x: stdio_free joins this very thread.
void stdio_read(t_stdio *x, object *peer)
{
    std::string line;
    bool first = true;
    while (!x->st->closing && line_read(peer_byte, peer, line)) {
        if (first) {
            first = false;   /* the peer's opening line */
            continue;
        }
        if (x->st->line)
            x->st->line(line);
    }
}

void *stdio_handleconnection(t_stdio *x, object *connection)
{
    std::lock_guard<std::recursive_mutex> guard(x->st->lock);
    // One peer per socket: the first connection stays, and further ones are freed, as is one that
    // arrives while closing.
    if (x->st->peer || x->st->closing) {
        object_free(connection);
        return nullptr;
    }
    x->st->peer = connection;
    x->st->reader = std::thread([x, connection] { stdio_read(x, connection); });
    return nullptr;
}

// The order matters. Listening stops first so that no new peer arrives, then the disconnect ends
// the reader's wait for bytes, and the join follows with the lock released. The peer is freed
// after the join because the reader uses it until then.
void stdio_free(t_stdio *x)
{
    StdioState *st = x->st;
    st->closing = true;
    if (st->listener) {
        object_method(st->listener, S("stoplistening"));
        object_free(st->listener);
    }
    object *peer;
    {
        std::lock_guard<std::recursive_mutex> guard(st->lock);
        peer = st->peer;
        if (peer)
            object_method(peer, S("disconnect"));
    }
    if (st->reader.joinable())
        st->reader.join();
    if (peer)
        object_free(peer);
    if (st->path)
        ::unlink(st->path->name);
    delete st;
}

/* Listens on path; the socket takes connections once this returns 0, so
 * no probe connection is made (one would be the only peer taken). */
t_stdio *stdio_new(symbol *path, std::function<void(const std::string &)> line)
{
    if (!s_stdio_class) {
        vekclass *c = class_new("veknode_stdio_connection", nullptr, (method)stdio_free, sizeof(t_stdio), nullptr, 0, 0);
        class_addmethod(c, (method)stdio_handleconnection, "handleconnection", ATOM_CANT, 0);
        class_register(S("nobox"), c);
        s_stdio_class = c;
    }
    t_stdio *x = (t_stdio *)object_alloc(s_stdio_class);
    if (!x)
        return nullptr;
    x->st = new StdioState;
    x->st->path = path;
    x->st->line = std::move(line);
    x->st->listener = (object *)object_new(S("nobox"), S("tcpconnection"));
    // Freeing x runs stdio_free, which copes with this half-built state: there is no listener, no
    // peer and no thread to join.
    if (!x->st->listener) {
        object_free(x);
        return nullptr;
    }
    object_attr_setchar(x->st->listener, S("wantsprefix"), 0);
    object_attr_setchar(x->st->listener, S("handleimmediate"), 1);
    atom av[2];
    atom_setsym(av, path);
    atom_setobj(av + 1, x);
    x->st->listening = object_method_typed(x->st->listener, S("startlistening"), 2, av, nullptr) == 0;
    return x;
}

// The lock keeps the peer in place during the write. Before a peer has connected the text is not
// kept for later, and the result is 0.
long stdio_write(t_stdio *x, const std::string &text)
{
    std::lock_guard<std::recursive_mutex> guard(x->st->lock);
    if (!x->st->peer)
        return 0;
    return (long)(t_ptr_int)object_method(x->st->peer, S("write"), text.data(), (void *)(t_ptr_int)text.size());
}

bool stdio_connected(t_stdio *x)
{
    std::lock_guard<std::recursive_mutex> guard(x->st->lock);
    return x->st->peer && object_method(x->st->peer, S("isconnected"));
}

_dictionary *error_dict(long code, const std::string &details)
{
    _dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("code"), code);
    dictionary_appendstring(d, S("details"), details.c_str());
    return d;
}

void flush_element(ProcessInterface *x) { x->flush(); }

}

/* ---- children ---- */

struct ChildProcess {
    // A child begins with no id, no pid and no control connection; the manager's "start" answer
    // leads to all three. controlpath is kept because a restarted child is reached again on the
    // same path.
    ProcessInterface *owner;
    Connection *control = nullptr;
    t_stdio *out = nullptr, *err = nullptr;
    symbol *controlpath = nullptr, *id = nullptr;
    long pid = 0;
    std::recursive_mutex lock;

    // Ends the control connection before freeing the two stdio objects, whose free function waits
    // for their reader threads.
    ~ChildProcess()
    {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            delete control;
            control = nullptr;
        }
        if (out)
            object_free(out);
        if (err)
            object_free(err);
    }
    // Running means that the manager has reported the child and a control connection object
    // exists; ready adds that this connection is up. Between the two, inlet holds messages instead
    // of sending them.
    bool running() { return id && control && pid; }
    bool ready() { return running() && control->isconnected(); }

    void set_id(symbol *newid)
    {
        if (id)
            object_bug(nullptr, "Trying to set the process_id for a child process, but it already has one");
        id = newid;
    }

    void on_message(symbol *type, symbol *uid, long status, _dictionary *payload)
    {
        ProcessInterface *x = owner;
        if (type == S("outlet") || type == S("post")) {
            if (!x->closing_ && x->h_.message)
                x->h_.message(type, uid, status, payload);
            // Answered even when the box is closing or has no handler, with the same type and uid,
            // so that the script can match the reply to its request.
            control->send_response(type, uid, kSuccess, dictionary_new());
        } else if (type == S("getDict") || type == S("setDict")) {
            symbol *name = entry_sym(payload, "name");
            // Retained here and released once the reply holds a clone, so the dictionary cannot go
            // away while this thread works on it. The early return below has nothing to release.
            _dictionary *d = name ? dictobj_findregistered_retain(name) : nullptr;
            if (!d) {
                std::string details = std::string(type->name) +
                                      (name ? std::string(": no such dictionary ") + name->name : ": missing dictionary name");
                control->send_response(type, uid, -1, error_dict(16, details));
                return;
            }
            if (type == S("setDict")) {
                t_atom_long merge = 0;
                entry_long(payload, "merge", &merge);
                // Without content nothing changes and no notification is sent, yet the script
                // still gets the dictionary as it stands. A nonzero merge adds content to the
                // dictionary; otherwise content replaces it.
                if (_dictionary *content = entry_dict(payload, "content")) {
                    if (merge)
                        dictionary_merge_to_existing(content, d);
                    else
                        dictionary_clone_to_existing(content, d);
                    object_notify(d, S("modified"), nullptr);
                }
            }
            _dictionary *reply = dictionary_new();
            dictionary_appenddictionary(reply, S("content"), (object *)dictionary_clone(d));
            dictobj_release(d);
            control->send_response(type, uid, kSuccess, reply);
        }
    }

    // Needs the id and the pid, so callers set both first. An existing connection is replaced. The
    // new one does not reconnect by itself: after a restart the manager's "restarted" message
    // leads here again.
    long connect_control(symbol *path)
    {
        if (!id) {
            object_error(nullptr, "Can't connect a child process without setting its process manager ID");
            return -1;
        }
        if (!pid) {
            object_error(nullptr, "Can't connect a child process without setting its PID");
            return -1;
        }
        std::lock_guard<std::recursive_mutex> guard(lock);
        delete control;
        controlpath = path;
        control = new Connection(
            path, false,
            [this](Connection *, symbol *status) {
                // closing_ is tested because the destructor frees flusher_ before it deletes the
                // retired children, whose connections could still report here.
                if (status == S("connected") && !owner->closing_)
                    qelem_set(owner->flusher_);
            },
            [this](Connection *, symbol *type, symbol *uid, long status, _dictionary *payload) {
                on_message(type, uid, status, payload);
            });
        if (!control->valid()) {
            object_error(nullptr, "Failed to create connection to node child process");
            return -1;
        }
        control->connect();
        return 0;
    }
};

/* ---- the interface ---- */

ProcessInterface::ProcessInterface(object *owner, symbol *script, ProcessHandlers handlers)
    : owner_(owner), script_(script), h_(std::move(handlers))
{
    flusher_ = qelem_new(this, (method)flush_element);
    vek_mainloop_hold(1);   /* a headless run lasts while a box can hear from its script */
    make_manager_connection();
}

// Takes the manager's socket path as it is now. A relaunched manager listens on another path, so
// following it needs a new connection, which reconnect makes. Without a manager the path is empty.
void ProcessInterface::make_manager_connection()
{
    symbol *path = manager_socketpath();
    manager_ = new Connection(
        path ? path : S(""), true, [this](Connection *, symbol *status) { on_manager_status(status); },
        [this](Connection *, symbol *type, symbol *uid, long status, _dictionary *payload) {
            on_manager_message(type, uid, status, payload);
        });
    manager_->connect();
}

ProcessInterface::~ProcessInterface()
{
    // The order matters: closing_ quiets final_step and the output handlers, retire sends its stop
    // while the manager connection still exists, and that connection goes before the retired
    // children because its messages look them up. Retired children whose end was never reported
    // are deleted last.
    closing_ = true;
    retire(nullptr);
    delete manager_;
    manager_ = nullptr;
    qelem_free(flusher_);
    vek_mainloop_hold(-1);
    std::lock_guard<std::recursive_mutex> guard(retiredlock_);
    for (auto &r : retired_)
        delete r.second;
    retired_.clear();
}

void ProcessInterface::on_manager_status(symbol *status)
{
    if (status == S("connected")) {
        if (h_.state)
            h_.state(status);
    } else if (status == S("disconnected") && !closing_) {
        // This dictionary belongs to the function and is freed right after the handler returns, so
        // the handler must copy what it wants to keep.
        _dictionary *e = dictionary_new();
        dictionary_appendlong(e, S("code"), 3);
        dictionary_appendstring(e, S("message"), "Process Manager disconnected. Please restart any running node scripts");
        if (h_.error)
            h_.error(S("manager"), symbol_unique(), e);
        object_free(e);
        retire(nullptr);
        if (h_.state)
            h_.state(status);
    }
}

void ProcessInterface::missing_field(symbol *type, const char *field)
{
    object_warn(nullptr, "Received badly formatted response from node process manager (%s: missing id)",
                field ? field : type->name);
}

// Brings the child records in line with the message, then hands it to the box through final_step.
// A message that lacks its fields causes a warning and changes no child, but is still handed on;
// an unknown type is dropped. The five plain types touch no child and skip the field checks.
void ProcessInterface::on_manager_message(symbol *type, symbol *uid, long status, _dictionary *payload)
{
    static const char *const plain[] = {"error", "npm", "processStatus", "restarting", "status"};
    for (const char *p : plain)
        if (type == S(p))
            return final_step(type, uid, status, payload);
    symbol *id = entry_sym(payload, "id");
    t_atom_long pid = 0;
    const bool haspid = entry_long(payload, "pid", &pid) && pid != 0;
    if (type == S("start")) {
        // The manager could not start the child that start() prepared, so it is dropped here;
        // final_step then reports the error.
        if (status == -1) {
            std::lock_guard<std::recursive_mutex> guard(childlock_);
            delete child_;
            child_ = nullptr;
        } else {
            _dictionary *desc = entry_dict(payload, "socketDescription");
            if (!id || !desc || !haspid)
                missing_field(type, id ? "pid" : "id");
            else if (symbol *control = entry_sym(desc, "control")) {
                std::lock_guard<std::recursive_mutex> guard(childlock_);
                if (child_) {
                    // The id and pid come before connect_control, which refuses a child that lacks
                    // either. child_ can be null here if it was retired without a successor while
                    // the answer was on its way.
                    child_->set_id(id);
                    child_->pid = (long)pid;
                    child_->connect_control(control);
                }
            } else
                object_error(nullptr, "Badly formatted child process description: missing control socket");
        }
    } else if (type == S("restarted") || type == S("debug_break")) {
        if (!id || !haspid)
            missing_field(type, id ? "pid" : "id");
        else {
            std::lock_guard<std::recursive_mutex> guard(childlock_);
            // Comparing the ids keeps a late report about a retired child from redirecting the
            // current one. Only the pid is new; the control path is used again.
            if (child_ && type == S("restarted") && child_->id == id) {
                child_->pid = (long)pid;
                child_->connect_control(child_->controlpath);
            } else if (child_ && type == S("debug_break")) {
                child_->set_id(id);
                child_->pid = (long)pid;
            }
        }
    } else if (type == S("loadstart") || type == S("loadend") || type == S("stop")) {
        if (!id)
            missing_field(type, nullptr);
    } else if (type == S("terminated")) {
        t_atom_long restart = 0;
        if (!id || !entry_long(payload, "willRestart", &restart))
            missing_field(type, nullptr);
        else {
            std::unique_lock<std::recursive_mutex> guard(childlock_);
            if (child_ && child_->id == id) {
                {
                    // The child's own lock is needed as well, since send_child uses control under
                    // it. If a restart is coming, the child stays with its id and stdio sockets,
                    // and "restarted" connects it again.
                    std::lock_guard<std::recursive_mutex> cg(child_->lock);
                    delete child_->control;
                    child_->control = nullptr;
                }
                if (restart)
                    object_warn(nullptr, "Node child process quit, will restart");
                else {
                    // Taken out of child_ first and deleted after unlocking: the destructor waits
                    // for reader threads, and other users of the child lock should not have to
                    // wait along.
                    ChildProcess *gone = child_;
                    child_ = nullptr;
                    guard.unlock();
                    delete gone;
                }
            } else {
                // Not the current child, so it may be a retired one; this report is what ends its
                // stay in the table.
                guard.unlock();
                std::lock_guard<std::recursive_mutex> rg(retiredlock_);
                auto it = retired_.find(id);
                if (it != retired_.end()) {
                    delete it->second;
                    retired_.erase(it);
                }
            }
        }
    } else
        return;
    final_step(type, uid, status, payload);
}

// Status -1 or the type "error" goes to the error handler with the payload's "error" dictionary,
// the rest to the message handler. So "npm" with status -1 is an error, and with status 74 a
// message.
void ProcessInterface::final_step(symbol *type, symbol *uid, long status, _dictionary *payload)
{
    if (closing_)
        return;
    if (status != -1 && type != S("error")) {
        if (h_.message)
            h_.message(type, uid, status, payload);
        return;
    }
    _dictionary *e = entry_dict(payload, "error");
    if (!e)
        object_warn(nullptr, "Received badly formatted response from node process manager (%s: missing error)",
                    type->name);
    else if (h_.error)
        h_.error(type, uid, e);
}

// Makes next the current child and moves the old one to the retired table, where it stays until
// "terminated" names its id or the interface is destroyed. A child without an id is deleted at
// once, as no later message could name it.
void ProcessInterface::retire(ChildProcess *next)
{
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    if (child_ && child_ != next) {
        ChildProcess *old = child_;
        // Asked before the old child may be deleted. Ready implies an id, so when this is true the
        // old child went into the table and its id can still be read for the stop message.
        const bool ready = old->ready();
        if (old->id) {
            std::lock_guard<std::recursive_mutex> rg(retiredlock_);
            retired_[old->id] = old;
        } else
            delete old;
        if (ready && manager_ && manager_->isconnected()) {
            _dictionary *p = dictionary_new();
            dictionary_appendstring(p, S("id"), old->id->name);
            manager_->send_message(S("stop"), p);
        }
    }
    child_ = next;
}

bool ProcessInterface::manager_checks()
{
    // Two separate tests, as the process can be running while this box's connection to it is not
    // up. The error is printed here, and the callers then return 0.
    if (!manager_isrunning()) {
        object_error(nullptr, "veknode: node process manager not running");
        return false;
    }
    if (!manager_ || !manager_->isconnected()) {
        object_error(nullptr, "veknode: no connection to node process manager");
        return false;
    }
    return true;
}

namespace {
void append_atoms(_dictionary *d, const char *key, long argc, atom *argv)
{
    dictionary_appendatomarray(d, S(key), (object *)atomarray_new(argc, argv));
}
void append_paths(_dictionary *d, symbol *node, symbol *npm)
{
    // An empty name adds no key at all, rather than a key with an empty text.
    if (node && *node->name)
        dictionary_appendstring(d, S("executable"), node->name);
    if (npm && *npm->name)
        dictionary_appendstring(d, S("npmPath"), npm->name);
}
}

long ProcessInterface::start(long restart, long watch, symbol *node, symbol *npm, long argc, atom *argv, long optc,
                             atom *optv)
{
    if (!manager_checks())
        return 0;
    _dictionary *p = dictionary_new();
    dictionary_appendstring(p, S("path"), script_->name);
    dictionary_appendlong(p, S("watch"), watch);
    dictionary_appendlong(p, S("restart"), restart);
    append_atoms(p, "args", argc, argv);
    append_atoms(p, "options", optc, optv);
    append_paths(p, node, npm);
    auto *c = new ChildProcess;
    c->owner = this;
    symbol *outpath = new_socket_path("_stdio"), *errpath = new_socket_path("_stderr");
    // Nothing has been handed over yet, so both objects are freed here, and the previous child
    // goes on as the current one.
    if (!outpath || !errpath) {
        delete c;
        object_free(p);
        return -1;
    }
    // Both sockets are set up before the start message goes out, as that message carries the paths
    // to connect to.
    c->out = stdio_new(outpath, [this](const std::string &l) {
        if (!closing_ && h_.output)
            h_.output(S("stdout"), l);
    });
    c->err = stdio_new(errpath, [this](const std::string &l) {
        if (!closing_ && h_.output)
            h_.output(S("stderr"), l);
    });
    _dictionary *sd = dictionary_new();
    dictionary_appendstring(sd, S("stdio"), outpath->name);
    dictionary_appendstring(sd, S("stderr"), errpath->name);
    dictionary_appenddictionary(p, S("socketDescription"), (object *)sd);
    // Must come before the sending: the manager's answer arrives on another thread and looks for
    // the new child in child_.
    retire(c);
    return manager_->send_message(S("start"), p);
}

long ProcessInterface::stop()
{
    if (!manager_checks())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    // An id is enough; the control connection need not be up, so a child that is still loading can
    // be stopped. The record stays in child_ until the manager reports "terminated".
    if (!child_ || !child_->id) {
        object_warn(owner_, "Node script not running, can't handle 'script stop'");
        return 0;
    }
    _dictionary *p = dictionary_new();
    dictionary_appendstring(p, S("id"), child_->id->name);
    return manager_->send_message(S("stop"), p);
}

long ProcessInterface::status()
{
    if (!manager_checks())
        return 0;
    return manager_->send_message(S("status"), dictionary_new());
}

bool ProcessInterface::isprocessrunning()
{
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    return child_ && child_->ready();
}

long ProcessInterface::process_status()
{
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    if (!child_ || !child_->ready()) {
        object_warn(owner_, "process status: no ready process");
        return -1;
    }
    _dictionary *p = dictionary_new();
    dictionary_appendstring(p, S("id"), child_->id->name);
    return manager_->send_message(S("processStatus"), p);
}

long ProcessInterface::npm(symbol *node, symbol *npm, long argc, atom *argv)
{
    if (!manager_checks())
        return 0;
    std::string folder = script_->name;
    struct stat st;
    // A script path that is not an existing folder is replaced by its parent: /a/b.js gives /a,
    // /b.js gives / and b.js gives the current folder.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    }
    _dictionary *p = dictionary_new();
    dictionary_appendstring(p, S("path"), folder.c_str());
    append_paths(p, node, npm);
    if (argc > 0)
        append_atoms(p, "args", argc, argv);
    return manager_->send_message(S("npm"), p);
}

long ProcessInterface::inlet(long argc, atom *argv)
{
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    if (child_ && child_->running()) {
        if (child_->ready()) {
            std::lock_guard<std::recursive_mutex> hg(heldlock_);
            // Even with a ready child, a message joins the held ones while there are some, so that
            // it does not overtake them.
            if (held_.empty())
                return send_child(child_, argc, argv);
        }
        std::lock_guard<std::recursive_mutex> hg(heldlock_);
        // The atoms are copied, since argv is the caller's and is not relied on after the return.
        held_.emplace_back(argv, argv + argc);
        return 0;
    }
    char *text = nullptr;
    long size = 0;
    if (argc > 0)
        atom_gettext(1, argv, &size, &text, 0);
    object_warn(owner_, "Node script not ready can't handle message %s", text ? text : "");
    sysmem_freeptr(text);
    return 0;
}

namespace {
/* One atom as a JSON value in an atom array; false for a type JSON lacks. */
bool put_value(_atomarray *a, const atom *at, const atom *next, bool &consumed)
{
    consumed = false;
    atom v = *at;
    // The word "dictionary" and a following symbol form one reference and use up two atoms, even
    // if no dictionary has that name. As the last atom, or before a number, the word is sent as a
    // plain symbol.
    if (atom_gettype(at) == ATOM_SYM && atom_getsym(at) == gensym("dictionary") && next && atom_gettype(next) == ATOM_SYM) {
        consumed = true;
        _dictionary *d = dictobj_findregistered_clone(atom_getsym(next));
        if (!d) {
            object_warn(nullptr, "veknode: No dictionary for name %s", atom_getsym(next)->name);
            return false;
        }
        atom_setobj(&v, d);
    } else if (atom_gettype(at) == ATOM_OBJ) {
        object *o = atom_getobj(at);
        if (!o || object_classname(o) != gensym("dictionary")) {
            object_warn(nullptr, "veknode: Attempting to send incompatible atom type %ld via veknode inlet",
                        atom_gettype(at));
            return false;
        }
        // A clone, so that the message owns its copy and the sender's dictionary stays with the
        // sender.
        atom_setobj(&v, dictionary_clone((_dictionary *)o));
    } else if (atom_gettype(at) != ATOM_LONG && atom_gettype(at) != ATOM_FLOAT && atom_gettype(at) != ATOM_SYM) {
        object_warn(nullptr, "veknode: Attempting to send incompatible atom type %ld via veknode inlet", atom_gettype(at));
        return false;
    }
    atomarray_appendatom(a, &v);
    return true;
}
}

// Builds the "value" entry: the atoms "5" give the number 5, "dictionary d" gives that one
// dictionary, and "1 2 3" gives an array of three. If no atom can be sent, the message goes out
// without a value.
long ProcessInterface::send_child(ChildProcess *c, long argc, atom *argv)
{
    _dictionary *p = dictionary_new();
    _atomarray *a = atomarray_new(0, nullptr);
    for (long i = 0; i < argc; i++) {
        bool consumed;
        put_value(a, argv + i, i + 1 < argc ? argv + i + 1 : nullptr, consumed);
        if (consumed)
            i++;
    }
    long n = 0;
    atom *av = nullptr;
    // av points into the array's own storage, so the array must live until the value has been
    // appended.
    atomarray_getatoms(a, &n, &av);
    /* the clones of dictionaries among the values belong to the message */
    const bool single = n == 1 && (argc == 1 || argc == 2);
    if (single)
        dictionary_appendatom(p, S("value"), av);
    if (!single && n > 0) {
        // Needed for the array form, where the clones are freed along with the array. The other
        // branch frees the array without this flag, because a single clone now hangs on p.
        atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
        dictionary_appendatomarray(p, S("value"), (object *)a);
    } else
        object_free(a);
    long r;
    {
        // The manager's "terminated" message can delete control on another thread, so it is tested
        // and used under the child's lock. With no connection the message is freed here, as
        // send_message would have done.
        std::lock_guard<std::recursive_mutex> guard(c->lock);
        r = c->control ? c->control->send_message(S("inlet"), p) : (object_free(p), -1);
    }
    return r;
}

void ProcessInterface::flush()
{
    // Swapped out so that the held lock is released before the child lock is taken. inlet takes
    // the two in the opposite order, so holding both here could deadlock.
    std::vector<std::vector<atom>> held;
    {
        std::lock_guard<std::recursive_mutex> hg(heldlock_);
        held.swap(held_);
    }
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    // The test is repeated for each message, as the connection can drop in between; what meets no
    // ready child is discarded, not held again.
    for (auto &m : held)
        if (child_ && child_->ready())
            send_child(child_, (long)m.size(), m.data());
}

long ProcessInterface::stdin_write(long argc, atom *argv)
{
    if (!manager_checks())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(childlock_);
    if (!child_ || !child_->ready()) {
        object_warn(owner_, "Node script not ready can't handle stdin");
        return 0;
    }
    char *text = nullptr;
    long size = 0;
    atom_gettext(argc, argv, &size, &text, 0);
    // The newline ends the line for the script. It is written to the socket made for standard
    // output, which carries standard input in the other direction.
    std::string line = std::string(text ? text : "") + "\n";
    sysmem_freeptr(text);
    if (!child_->out) {
        object_warn(owner_, "Can't send data to stdin: no stdin connection");
        return -1;
    }
    if (!stdio_connected(child_->out)) {
        object_warn(owner_, "Can't send data to stdin: stdin IPC connection disconnected");
        return -1;
    }
    return stdio_write(child_->out, line);
}

long ProcessInterface::reconnect()
{
    {
        std::lock_guard<std::recursive_mutex> guard(childlock_);
        // A pid of 0 must not reach kill, where it would mean the application's own process group.
        // Clearing it afterwards makes the child no longer ready, so retire sets it aside without
        // asking the manager to stop it.
        if (child_ && child_->pid) {
            ::kill((pid_t)child_->pid, SIGKILL);
            child_->pid = 0;
        }
    }
    retire(nullptr);
    // The old connection is removed completely before the new one is made, so two of them never
    // deliver manager messages to this box at once.
    delete manager_;
    manager_ = nullptr;
    make_manager_connection();
    return 0;
}

}
