/* The byte-stream transport "tcpconnection": TCP on the loopback address
 * or a local stream socket in the file system, driven only by message
 * name ("connect", "startlistening", "write", "read", "readline" ...).
 *
 * A listening object runs one listen thread that accepts, checks the peer
 * and hands each new connection to its owner's "handleconnection"; the
 * connections it makes inherit its limits (line length, idle time, the
 * time a request line may take, so a dripping peer cannot hold a slot) and
 * share a count of live connections that the listener keeps under its
 * maximum. Stopping shuts the listening socket down, which ends the
 * blocking accept, and joins the thread before the socket is closed. */
#include "remote/remote_private.h"
#include "kernel/once.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr long CONNECT_TIMEOUT_MS = 100;

struct tcpstate {
    std::mutex lock; /* guards fd against a close racing an abort */
    int fd = -1;
    bool local = false;
    std::atomic<bool> aborted{false};  /* set under lock, read by waiting readers without it */
    bool listening = false;
    bool child = false; /* made by a listener: counted in live */
    systhread listenthread = nullptr;
    std::atomic<t_atom_long> stop{0};
    void *owner = nullptr;
    long maxline = 0, idle_ms = 0, maxconnections = 0, line_ms = 0;
    /* while a line is read under line_ms: when it must be complete */
    std::chrono::steady_clock::time_point deadline{};
    bool bounded = false;
    std::shared_ptr<std::atomic<long>> live; /* listener: its children; child: its listener's */
    std::shared_ptr<handoff_gate> gate;      /* listener: its handler threads' way to the owner */
    /* received, not yet handed out; only the reading thread touches it */
    char inbuf[4096];
    long inpos = 0, inlen = 0;
};

struct t_tcpconnection {
    object ob;
    char handleimmediate;
    char wantsprefix;
    tcpstate *st;
};

vekclass *s_class = nullptr;

void *word(t_atom_long v) { return (void *)(t_ptr_int)v; }

int fd_of(t_tcpconnection *x) { return x && x->st ? x->st->fd : -1; }

/* The wait allowed for the next bytes: the idle time, cut to what is left
 * of a line's deadline; 0 when the deadline has passed, -1 for no bound. */
long wait_ms(const tcpstate *st)
{
    long ms = st->idle_ms > 0 ? st->idle_ms : -1;
    if (!st->bounded)
        return ms;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(st->deadline - std::chrono::steady_clock::now());
    long rest = std::max(0L, (long)left.count());
    return ms < 0 ? rest : std::min(ms, rest);
}

/* Waits until fd is readable; false on timeout (wait 0 or more) or error. */
bool wait_readable(int fd, long ms)
{
    if (ms == 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, ms > 0 ? (int)ms : -1);
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

/* Up to count bytes: what is buffered, else one receive (a large request
 * straight into the caller's buffer, a small one through ours, so a line
 * costs a receive per few kilobytes rather than per byte). 0 at the end,
 * -1 on a failure or the idle timeout. */
long read_some(t_tcpconnection *x, char *buffer, long count)
{
    tcpstate *st = x ? x->st : nullptr;
    if (st && st->inpos < st->inlen) {
        long n = std::min(count, st->inlen - st->inpos);
        std::memcpy(buffer, st->inbuf + st->inpos, (size_t)n);
        st->inpos += n;
        return n;
    }
    int fd = fd_of(x);
    if (fd < 0 || !wait_readable(fd, wait_ms(st)))
        return -1;
    bool direct = count >= (long)sizeof st->inbuf;
    for (;;) {
        ssize_t n = direct ? recv(fd, buffer, (size_t)count, 0) : recv(fd, st->inbuf, sizeof st->inbuf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || direct)
            return (long)n;
        st->inpos = 0;
        st->inlen = (long)n;
        return read_some(x, buffer, count);
    }
}

long next_byte(void *arg, char *byte) { return read_some((t_tcpconnection *)arg, byte, 1) == 1 ? 1 : 0; }

void close_fd(tcpstate *st)
{
    std::lock_guard<std::mutex> guard(st->lock);
    if (st->fd >= 0)
        ::close(st->fd);
    st->fd = -1;
    st->inpos = st->inlen = 0;
}

/* Connects fd within the time limit; the socket is blocking afterwards. */
bool connect_within(int fd, const sockaddr *addr, socklen_t len, long ms)
{
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = ::connect(fd, addr, len) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t elen = sizeof err;
        ok = poll(&p, 1, (int)ms) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) == 0 && err == 0;
    }
    fcntl(fd, F_SETFL, flags);
    return ok;
}

bool local_address(const std::string &path, sockaddr_un *addr)
{
    if (path.empty() || (long)path.size() >= REMOTE_SOCKETPATH_MAX)
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

int open_local(const std::string &path)
{
    sockaddr_un addr;
    if (!local_address(path, &addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    vekremote_cpost(0, "tcpconnection_connect: calling connect\n");
    bool ok = connect_within(fd, (sockaddr *)&addr, sizeof addr, CONNECT_TIMEOUT_MS);
    vekremote_cpost(0, ok ? "tcpconnection_connect: succeeded\n" : "tcpconnection_connect: failed!\n");
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int open_tcp(const std::string &host, int port)
{
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && !connect_within(fd, a->ai_addr, a->ai_addrlen, CONNECT_TIMEOUT_MS)) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

/* A stream socket of family bound to addr and listening (backlog 128,
 * address reuse on); a local socket's file gets mode 0600 before it
 * listens. -1 on failure. */
int listen_on(int family, const sockaddr *addr, socklen_t len, const char *path = nullptr)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    /* the folder admits nobody else, so the mode set after bind is not raced */
    if (bind(fd, addr, len) != 0 || (path && chmod(path, 0600) != 0) || listen(fd, 128) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int listen_local(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    sockaddr_un addr;
    if (!local_address(path, &addr) || remote_check_socket_folder(folder.empty() && slash == 0 ? "/" : folder) != 0)
        return -1;
    ::unlink(path.c_str());
    return listen_on(AF_UNIX, (sockaddr *)&addr, sizeof addr, path.c_str());
}

int listen_tcp(long port)
{
    if (port < 0 || port > 65535)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return listen_on(AF_INET, (sockaddr *)&addr, sizeof addr);
}

/* ---- objects ---- */

void *tcp_new(symbol *, long, atom *)
{
    t_tcpconnection *x = (t_tcpconnection *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->wantsprefix = 1;
    x->st = new tcpstate;
    return x;
}

void *tcp_stoplistening(t_tcpconnection *x);

void tcp_free(t_tcpconnection *x)
{
    if (!x->st)
        return;
    tcp_stoplistening(x);
    close_fd(x->st);
    if (x->st->child)
        x->st->live->fetch_sub(1);
    delete x->st;
    x->st = nullptr;
}

/* A connection made by a listener for an accepted socket. */
t_tcpconnection *accepted(t_tcpconnection *listener, int fd)
{
    t_tcpconnection *c = (t_tcpconnection *)tcp_new(nullptr, 0, nullptr);
    if (!c) {
        ::close(fd);
        return nullptr;
    }
    c->wantsprefix = 0;
    tcpstate *ls = listener->st;
    c->st->fd = fd;
    c->st->local = ls->local;
    c->st->owner = ls->owner;
    c->st->maxline = ls->maxline;
    c->st->idle_ms = ls->idle_ms;
    c->st->line_ms = ls->line_ms;
    c->st->live = ls->live;
    c->st->live->fetch_add(1);
    c->st->child = true;
    return c;
}

struct handoff {
    void *owner;
    void *connection;
    std::shared_ptr<handoff_gate> gate;
    const char *threadname;
};

void *handler_thread(void *arg)
{
    handoff *h = (handoff *)arg;
    if (h->threadname)
        systhread_set_name(h->threadname);
    object_method(h->owner, VEK_SYM("handleconnection"), h->connection);
    h->gate->leave();
    delete h;
    return nullptr;
}

void *listen_thread(void *arg)
{
    t_tcpconnection *x = (t_tcpconnection *)arg;
    tcpstate *st = x->st;
    systhread_set_name("tcp_listener");
    int lfd = st->fd;
    while (!st->stop.load()) {
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        vekremote_cpost(0, "tcpconnection_listenthread: returned %p from waitForNextConnection\n",
                        (void *)(t_ptr_int)(fd < 0 ? 0 : fd));
        if (fd < 0) {
            if (!st->stop.load())
                systhread_sleep(5);
            continue;
        }
        if (!remote_peer_allowed(fd, st->local)) {
            ::close(fd);
            continue;
        }
        if (st->maxconnections > 0 && st->live->load() >= st->maxconnections) {
            veklogger_log(nullptr, VEKLOG_WARN, "tcpconnection: %ld connections are served: one more refused",
                          st->maxconnections);
            ::close(fd);
            continue;
        }
        if (!st->local) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        t_tcpconnection *c = accepted(x, fd);
        if (!c)
            continue;
        if (x->handleimmediate) {
            vekremote_cpost(0, "tcpconnection_listenthread: calling handleconnection\n");
            object_method(st->owner, VEK_SYM("handleconnection"), c);
            continue;
        }
        vekremote_cpost(0, "tcpconnection_listenthread: calling systhread_create\n");
        if (long err = remote_handoff(st->owner, c, st->gate, nullptr))
            vekremote_cpost(0, "tcpconnection_listenthread: systhread_create returned error %x\n", (unsigned)err);
    }
    return nullptr;
}

/* "host:port", or a socket name, after an optional "scheme://". */
void *tcp_connect(t_tcpconnection *x, symbol *address)
{
    if (!x || !x->st || !address)
        return word(-1);
    std::string a(address->name, strnlen(address->name, 2047));
    size_t scheme = a.find("://");
    if (scheme != std::string::npos)
        a = a.substr(scheme + 3);
    size_t colon = a.find(':');
    int fd = colon == std::string::npos
                 ? open_local(remote_socket_path(a.c_str(), x->wantsprefix != 0))
                 : open_tcp(a.substr(0, colon), (int)std::strtoll(a.c_str() + colon + 1, nullptr, 10));
    if (fd < 0)
        return word(-1);
    close_fd(x->st);
    std::lock_guard<std::mutex> guard(x->st->lock);
    x->st->fd = fd;
    x->st->local = colon == std::string::npos;
    x->st->aborted = false;
    return word(0);
}

/* Shuts the socket down, which wakes a reader blocked on it on another
 * thread; the descriptor itself is closed by the next connect or the free,
 * so that such a reader never reads a number the system has handed out
 * again. */
void *tcp_disconnect(t_tcpconnection *x)
{
    if (!x || !x->st)
        return word(-1);
    std::lock_guard<std::mutex> guard(x->st->lock);
    if (x->st->fd < 0 || x->st->aborted)
        return word(-1);
    shutdown(x->st->fd, SHUT_RDWR);
    x->st->aborted = true;
    return word(0);
}

void *tcp_startlistening(t_tcpconnection *x, symbol *, long argc, atom *argv)
{
    if (!x || !x->st || argc < 2 || !argv)
        return word(-1);
    symbol *name = atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (name && !*name->name)
        name = nullptr;
    tcp_stoplistening(x);
    tcpstate *st = x->st;
    st->stop.store(0);
    st->owner = atom_getobj(argv + 1);
    int fd = name ? listen_local(remote_socket_path(name->name, x->wantsprefix != 0))
                  : listen_tcp((long)atom_getlong(argv));
    if (fd < 0)
        return word(-1);
    close_fd(st);
    st->fd = fd;
    st->local = name != nullptr;
    st->live = std::make_shared<std::atomic<long>>(0);
    st->gate = std::make_shared<handoff_gate>();
    st->listening = true;
    if (systhread_create(listen_thread, x, 0, 0, 0, &st->listenthread) != 0) {
        st->listening = false;
        close_fd(st);
        return word(-1);
    }
    return word(0);
}

void *tcp_stoplistening(t_tcpconnection *x)
{
    if (!x || !x->st || !x->st->listening)
        return word(0);
    tcpstate *st = x->st;
    st->stop.store(1);
    {
        std::lock_guard<std::mutex> guard(st->lock);
        if (st->fd >= 0)
            shutdown(st->fd, SHUT_RDWR);
    }
    systhread_join(st->listenthread, nullptr);
    st->listenthread = nullptr;
    st->gate->close();
    st->listening = false;
    close_fd(st);
    return word(0);
}

void *tcp_isconnected(t_tcpconnection *x)
{
    int fd = fd_of(x);
    if (fd < 0 || x->st->listening || x->st->aborted)
        return word(0);
    if (x->st->inpos < x->st->inlen)
        return word(1);
    /* a closed peer whose last bytes are still unread counts as connected */
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
        return word(0);
    return word(1);
}

void *tcp_write(t_tcpconnection *x, const char *data, long count)
{
    int fd = fd_of(x);
    if (fd < 0)
        return word(0);
    count = (int)count;
    long done = 0;
    while (done < count) {
        ssize_t n = send(fd, data + done, (size_t)(count - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return word(-1);
        done += (long)n;
    }
    return word(done);
}

void *tcp_read(t_tcpconnection *x, char *buffer, long count)
{
    if (fd_of(x) < 0 || !buffer || count < 0)
        return word(-1);
    long done = 0;
    while (done < count) {
        long n = read_some(x, buffer + done, count - done);
        if (n <= 0)
            return word(-1);
        done += n;
    }
    return word(done);
}

void *tcp_readline(t_tcpconnection *x, char **text, long *length)
{
    if (!text || !length || fd_of(x) < 0 || !tcp_isconnected(x))
        return word(-1);
    tcpstate *st = x->st;
    st->bounded = st->line_ms > 0;
    if (st->bounded)
        st->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(st->line_ms);
    long r = remote_readline(next_byte, x, st->maxline, false, text, length);
    st->bounded = false;
    return word(r);
}

void *tcp_waitforclientdisconnect(t_tcpconnection *x)
{
    char byte;
    if (tcp_isconnected(x))
        while (read_some(x, &byte, 1) == 1) {
        }
    return nullptr;
}

} // namespace

long remote_readline(long (*next)(void *arg, char *byte), void *arg, long maxline, bool zeroends, char **text,
                     long *length)
{
    *text = nullptr;
    *length = 0;
    long capacity = 256, n = 0, result = -1;
    char *buf = (char *)sysmem_newptr(capacity);
    if (!buf)
        return -1;
    char c;
    while (next(arg, &c)) {
        if (c == '\r')
            continue;
        if (c == '\n' || (zeroends && c == 0)) {
            result = 0;
            break;
        }
        if (maxline > 0 && n >= maxline)
            break;
        if (n + 1 >= capacity) {
            char *bigger = (char *)sysmem_resizeptr(buf, capacity * 2);
            if (!bigger) {
                sysmem_freeptr(buf);
                return -1;
            }
            buf = bigger;
            capacity *= 2;
        }
        buf[n++] = c;
    }
    buf[n] = 0;
    *text = buf;
    *length = n;
    return result;
}

long remote_handoff(void *owner, void *connection, const std::shared_ptr<handoff_gate> &gate,
                    const char *threadname)
{
    if (!gate->enter()) {
        object_free(connection);
        return 0;
    }
    handoff *h = new handoff{owner, connection, gate, threadname};
    long err = systhread_create(handler_thread, h, 0, 0, 0, nullptr);
    if (err) {
        delete h;
        gate->leave();
        object_free(connection);
    }
    return err;
}

void transport_addmethods(vekclass *c, const transport_methods &m)
{
    class_addmethod(c, m.connect, "connect", ATOM_CANT, 0);
    class_addmethod(c, m.disconnect, "disconnect", ATOM_CANT, 0);
    class_addmethod(c, m.startlistening, "startlistening", ATOM_GIMME, 0);
    class_addmethod(c, m.stoplistening, "stoplistening", ATOM_CANT, 0);
    class_addmethod(c, m.isconnected, "isconnected", ATOM_CANT, 0);
    class_addmethod(c, m.write, "write", ATOM_CANT, 0);
    class_addmethod(c, m.read, "read", ATOM_CANT, 0);
    class_addmethod(c, m.readline, "readline", ATOM_CANT, 0);
    class_addmethod(c, m.waitforclientdisconnect, "waitforclientdisconnect", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("handleimmediate", VEK_SYM("char"), 0, nullptr, nullptr, m.handleimmediate_offset));
}

void tcpconnection_initclass()
{
    vek_once([] {
        vekclass *c = class_new("tcpconnection", (method)tcp_new, (method)tcp_free, sizeof(t_tcpconnection),
                                nullptr, ATOM_GIMME, 0);
        transport_addmethods(c, {(method)tcp_connect, (method)tcp_disconnect, (method)tcp_startlistening,
                                 (method)tcp_stoplistening, (method)tcp_isconnected, (method)tcp_write,
                                 (method)tcp_read, (method)tcp_readline, (method)tcp_waitforclientdisconnect,
                                 offsetof(t_tcpconnection, handleimmediate)});
        class_addattr(c, attr_offset_new("wantsprefix", VEK_SYM("char"), 0, nullptr, nullptr,
                                         offsetof(t_tcpconnection, wantsprefix)));
        class_attr_addattr_parse(c, "wantsprefix", "default", VEK_SYM("char"), 0, "1");
        class_register(VEK_SYM("nobox"), c);
        VEK_SYM("handleconnection");
        s_class = c;
    });
}

void tcpconnection_setlimits(void *connection, long maxline, long idle_ms, long maxconnections)
{
    t_tcpconnection *x = (t_tcpconnection *)connection;
    if (!x || !x->st)
        return;
    x->st->maxline = maxline;
    x->st->idle_ms = idle_ms;
    x->st->maxconnections = maxconnections;
}

void tcpconnection_setlinetime(void *connection, long line_ms)
{
    t_tcpconnection *x = (t_tcpconnection *)connection;
    if (x && x->st)
        x->st->line_ms = line_ms;
}

void tcpconnection_abort(void *connection)
{
    t_tcpconnection *x = (t_tcpconnection *)connection;
    if (!x || !x->st)
        return;
    std::lock_guard<std::mutex> guard(x->st->lock);
    x->st->aborted = true;
    if (x->st->fd >= 0)
        shutdown(x->st->fd, SHUT_RDWR);
}

long tcpconnection_boundport(void *connection)
{
    int fd = fd_of((t_tcpconnection *)connection);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd < 0 || ((t_tcpconnection *)connection)->st->local || getsockname(fd, (sockaddr *)&addr, &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}
