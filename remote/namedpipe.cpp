/* Named pipes with the transport message set: "namedpipeconnection"
 * (listening and connecting like "tcpconnection") and "namedpipewrapper"
 * (one bare pipe with timeouts).
 *
 * A pipe named N is two FIFOs in the per-user socket folder, N_in (the
 * creator reads it) and N_out (the creator writes it); the opener of an
 * existing pipe uses them the other way round, one client at a time.
 * Every wait polls the read
 * end together with a wake-up descriptor, so closing a pipe from another
 * thread ends a blocked read at once. A listener replaces and closes its
 * current pipe only under its pipe lock. */
#include "remote/remote_private.h"
#include "kernel/once.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void *word(t_atom_long v) { return (void *)(t_ptr_int)v; }

long long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/* A name that stays inside the pipe folder. */
bool plain_name(const std::string &n) { return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos; }

bool is_own_fifo(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == geteuid();
}

class fifo {
public:
    ~fifo()
    {
        close();
        if (wake_ >= 0)
            ::close(wake_);
    }

    bool create(const std::string &name)
    {
        if (!plain_name(name) || remote_check_socket_folder(remote_socket_folder()) != 0)
            return false;
        base_ = remote_socket_path(name.c_str(), true);
        for (const std::string &p : {base_ + "_in", base_ + "_out"})
            if (mkfifo(p.c_str(), 0600) != 0 && !(errno == EEXIST && is_own_fifo(p)))
                return false;
        creator_ = true;
        return open_reader();
    }

    bool openexisting(const std::string &name)
    {
        if (!plain_name(name))
            return false;
        base_ = remote_socket_path(name.c_str(), true);
        if (!is_own_fifo(base_ + "_in") || !is_own_fifo(base_ + "_out"))
            return false;
        creator_ = false;
        if (!open_reader())
            return false;
        /* the creator holds its read end open, so this succeeds at once */
        if (!open_writer(0)) {
            close();
            return false;
        }
        return true;
    }

    bool isopen() const { return rfd_ >= 0; }

    void close()
    {
        if (inuse)
            inuse->store(false);
        if (wake_ >= 0) {
            uint64_t one = 1;
            (void)!::write(wake_, &one, sizeof one);
        }
        for (std::atomic<int> *fd : {&rfd_, &wfd_}) {
            int old = fd->exchange(-1);
            if (old >= 0)
                ::close(old);
        }
    }

    /* Up to count bytes within timeout ms (-1: no limit); -1 on a closed
     * pipe or when nothing arrived before the peer went. */
    long read(char *buffer, long count, long timeout)
    {
        if (rfd_ < 0 || !buffer || count <= 0)
            return -1;
        long got = 0;
        long long end = timeout < 0 ? 0 : now_ms() + timeout;
        while (got < count) {
            long wait = timeout < 0 ? -1 : (long)std::max<long long>(0, end - now_ms());
            pollfd p[2] = {{rfd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            int r = poll(p, 2, (int)wait);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0 || (p[1].revents & POLLIN) || rfd_ < 0)
                break;
            if (p[0].revents & POLLIN) {
                ssize_t n = ::read(rfd_, buffer + got, (size_t)(count - got));
                if (n > 0) {
                    got += (long)n;
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                return got > 0 ? got : -1;
            }
            if (p[0].revents & (POLLHUP | POLLERR))
                return got > 0 ? got : -1;
        }
        return got;
    }

    long write(const char *data, long count, long timeout)
    {
        if (rfd_ < 0)
            return 0;
        long long end = timeout < 0 ? 0 : now_ms() + timeout;
        if (!open_writer(timeout))
            return -1;
        long done = 0;
        while (done < count) {
            ssize_t n = ::write(wfd_, data + done, (size_t)(count - done));
            if (n > 0) {
                done += (long)n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return done > 0 ? done : -1;
            long wait = timeout < 0 ? -1 : (long)std::max<long long>(0, end - now_ms());
            if (timeout >= 0 && wait == 0)
                break;
            pollfd p{wfd_, POLLOUT, 0};
            poll(&p, 1, (int)wait);
        }
        return done;
    }

    /* Set while a listener's client holds this pipe: the FIFOs take one
     * client at a time, so the listener opens no new reader meanwhile. */
    std::shared_ptr<std::atomic<bool>> inuse;

private:
    bool open_reader()
    {
        if (wake_ < 0)
            wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        rfd_ = ::open((base_ + (creator_ ? "_in" : "_out")).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return rfd_ >= 0 && wake_ >= 0;
    }

    /* The write end opens once the other side reads; wait for that. */
    bool open_writer(long timeout)
    {
        long long end = now_ms() + (timeout < 0 ? 0 : timeout);
        std::string path = base_ + (creator_ ? "_out" : "_in");
        while (wfd_ < 0) {
            wfd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (wfd_ >= 0)
                break;
            if (errno != ENXIO || rfd_ < 0 || (timeout >= 0 && now_ms() >= end))
                return false;
            systhread_sleep(1);
        }
        return true;
    }

    std::string base_;
    bool creator_ = false;
    std::atomic<int> rfd_{-1}, wfd_{-1};
    int wake_ = -1;
};

/* ---- namedpipeconnection ---- */

struct pipestate {
    std::recursive_mutex pipelock;
    fifo *pipe = nullptr;
    systhread thread = nullptr;
    bool listening = false;
    std::atomic<t_atom_long> stop{0};
    void *owner = nullptr;
    symbol *name = nullptr;
    char peeked = 0;
    bool haspeek = false;
    std::string prefix; /* put before every pipe name; nothing changes it */
    std::shared_ptr<handoff_gate> gate;
};

struct t_pipeconnection {
    object ob;
    char handleimmediate;
    pipestate *st;
};

vekclass *s_connclass = nullptr, *s_wrapperclass = nullptr;

void *pc_new(symbol *, long, atom *)
{
    t_pipeconnection *x = (t_pipeconnection *)object_alloc(s_connclass);
    if (x)
        x->st = new pipestate;
    return x;
}

void *pc_stoplistening(t_pipeconnection *x)
{
    pipestate *st = x ? x->st : nullptr;
    if (!st || !st->listening)
        return word(0);
    st->stop.store(1);
    {
        std::lock_guard<std::recursive_mutex> guard(st->pipelock);
        if (st->pipe)
            st->pipe->close();
    }
    systhread_join(st->thread, nullptr);
    st->gate->close();
    st->listening = false;
    std::lock_guard<std::recursive_mutex> guard(st->pipelock);
    delete st->pipe;
    st->pipe = nullptr;
    return word(0);
}

void pc_free(t_pipeconnection *x)
{
    if (!x->st)
        return;
    pc_stoplistening(x);
    delete x->st->pipe;
    delete x->st;
    x->st = nullptr;
}

void *pc_listenthread(void *arg)
{
    t_pipeconnection *x = (t_pipeconnection *)arg;
    pipestate *st = x->st;
    systhread_set_name("namedpipeconnection_listenthread");
    auto busy = std::make_shared<std::atomic<bool>>(false);
    while (!st->stop.load()) {
        if (busy->load()) {
            systhread_sleep(5);
            continue;
        }
        fifo *p = new fifo;
        if (!p->create(st->prefix + st->name->name)) {
            delete p;
            systhread_sleep(5);
            continue;
        }
        t_pipeconnection *c = (t_pipeconnection *)pc_new(nullptr, 0, nullptr);
        {
            std::lock_guard<std::recursive_mutex> guard(st->pipelock);
            delete st->pipe;
            st->pipe = p;
        }
        char byte = 0;
        if (!c || p->read(&byte, 1, -1) != 1) {
            if (c)
                object_free(c);
            continue;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(st->pipelock);
            st->pipe = nullptr;
        }
        busy->store(true);
        p->inuse = busy;
        c->st->pipe = p;
        c->st->peeked = byte;
        c->st->haspeek = true;
        c->st->owner = st->owner;
        if (x->handleimmediate) {
            object_method(st->owner, VEK_SYM("handleconnection"), c);
        } else {
            remote_handoff(st->owner, c, st->gate, "namedpipeconnection_handleconnectionthread");
        }
    }
    return nullptr;
}

void *pc_connect(t_pipeconnection *x, symbol *address)
{
    if (!x || !x->st || !address)
        return word(-1);
    fifo *p = new fifo;
    if (!p->openexisting(x->st->prefix + address->name)) {
        delete p;
        return word(-1);
    }
    std::lock_guard<std::recursive_mutex> guard(x->st->pipelock);
    delete x->st->pipe;
    x->st->pipe = p;
    return word(0);
}

void *pc_disconnect(t_pipeconnection *x)
{
    if (!x || !x->st || !x->st->pipe)
        return word(-1);
    std::lock_guard<std::recursive_mutex> guard(x->st->pipelock);
    x->st->pipe->close();
    return word(0);
}

void *pc_startlistening(t_pipeconnection *x, symbol *, long argc, atom *argv)
{
    if (!x || !x->st || argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM)
        return word(-1);
    pc_stoplistening(x);
    pipestate *st = x->st;
    st->stop.store(0);
    st->owner = atom_getobj(argv + 1);
    st->name = atom_getsym(argv);
    st->gate = std::make_shared<handoff_gate>();
    st->listening = systhread_create(pc_listenthread, x, 0, 0, 0, &st->thread) == 0;
    return word(st->listening ? 0 : -1);
}

long pc_open(t_pipeconnection *x) { return x && x->st && x->st->pipe && x->st->pipe->isopen() ? 1 : 0; }
void *pc_isconnected(t_pipeconnection *x) { return word(pc_open(x)); }

void *pc_write(t_pipeconnection *x, const char *data, long count)
{
    if (!pc_open(x))
        return word(0);
    return word(x->st->pipe->write(data, (int)count, -1));
}

void *pc_read(t_pipeconnection *x, char *buffer, long count)
{
    if (!pc_open(x) || !buffer || count <= 0)
        return word(-1);
    pipestate *st = x->st;
    if (!st->haspeek)
        return word(st->pipe->read(buffer, count, -1) == count ? count : -1);
    buffer[0] = st->peeked;
    st->haspeek = false;
    if (count == 1)
        return word(1);
    long n = st->pipe->read(buffer + 1, count - 1, 1);
    return word(n > 0 ? n + 1 : 1);
}

long pc_nextbyte(void *arg, char *byte) { return (long)(t_ptr_int)pc_read((t_pipeconnection *)arg, byte, 1) == 1; }

void *pc_readline(t_pipeconnection *x, char **text, long *length)
{
    if (!text || !length || !pc_open(x))
        return word(-1);
    return word(remote_readline(pc_nextbyte, x, 0, false, text, length));
}

void *pc_waitforclientdisconnect(t_pipeconnection *x)
{
    char byte;
    while (pc_open(x) && pc_read(x, &byte, 1) == word(1)) {
    }
    return nullptr;
}

/* ---- namedpipewrapper ---- */

struct t_pipewrapper {
    object ob;
    fifo *pipe;
};

void *pw_new(symbol *, long, atom *) { return object_alloc(s_wrapperclass); }

void pw_free(t_pipewrapper *x)
{
    delete x->pipe;
    x->pipe = nullptr;
}

void *pw_open(t_pipewrapper *x, symbol *name, bool create)
{
    delete x->pipe;
    x->pipe = new fifo;
    bool ok = name && (create ? x->pipe->create(name->name) : x->pipe->openexisting(name->name));
    if (!ok) {
        delete x->pipe;
        x->pipe = nullptr;
    }
    return word(ok ? 0 : -1);
}

void *pw_createnewpipe(t_pipewrapper *x, symbol *name) { return pw_open(x, name, true); }
void *pw_openexisting(t_pipewrapper *x, symbol *name) { return pw_open(x, name, false); }
void *pw_isopen(t_pipewrapper *x) { return word(x->pipe && x->pipe->isopen() ? 1 : 0); }

void *pw_close(t_pipewrapper *x)
{
    if (!x->pipe)
        return word(-1);
    x->pipe->close();
    return word(0);
}

void *pw_write(t_pipewrapper *x, const char *data, long count, long timeout)
{
    return word(x->pipe ? x->pipe->write(data, (int)count, timeout) : 0);
}

void *pw_read(t_pipewrapper *x, char *buffer, long count, long timeout)
{
    return word(x->pipe ? x->pipe->read(buffer, count, timeout) : -1);
}

struct wrapperline {
    t_pipewrapper *x;
    long timeout;
};

/* A read that brings no byte within the timeout is simply repeated. */
long pw_nextbyte(void *arg, char *byte)
{
    wrapperline *w = (wrapperline *)arg;
    for (;;) {
        long n = w->x->pipe->read(byte, 1, w->timeout);
        if (n == 1)
            return 1;
        if (n < 0 || !w->x->pipe->isopen())
            return 0;
    }
}

void *pw_readline(t_pipewrapper *x, char **text, long *length, long timeout)
{
    if (!text || !length || !x->pipe || !x->pipe->isopen())
        return word(-1);
    wrapperline w{x, timeout};
    return word(remote_readline(pw_nextbyte, &w, 0, true, text, length));
}

} // namespace

void namedpipe_initclass()
{
    vek_once([] {
        vekclass *c = class_new("namedpipeconnection", (method)pc_new, (method)pc_free, sizeof(t_pipeconnection),
                                nullptr, ATOM_GIMME, 0);
        transport_addmethods(c, {(method)pc_connect, (method)pc_disconnect, (method)pc_startlistening,
                                 (method)pc_stoplistening, (method)pc_isconnected, (method)pc_write, (method)pc_read,
                                 (method)pc_readline, (method)pc_waitforclientdisconnect,
                                 offsetof(t_pipeconnection, handleimmediate)});
        class_register(VEK_SYM("nobox"), c);
        s_connclass = c;

        c = class_new("namedpipewrapper", (method)pw_new, (method)pw_free, sizeof(t_pipewrapper), nullptr,
                      ATOM_GIMME, 0);
        class_addmethod(c, (method)pw_createnewpipe, "createnewpipe", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_openexisting, "openexisting", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_isopen, "isopen", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_close, "close", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_write, "write", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_read, "read", ATOM_CANT, 0);
        class_addmethod(c, (method)pw_readline, "readline", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), c);
        s_wrapperclass = c;
    });
}

long namedpipeconnection_isconnected(void *connection)
{
    t_pipeconnection *x = (t_pipeconnection *)connection;
    return x && object_valid(x) && object_classname(x) == VEK_SYM("namedpipeconnection") ? pc_open(x) : 0;
}
