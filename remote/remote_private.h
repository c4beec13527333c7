/* Shared by the sources of the remote layer, its tests and its fuzz
 * target: the limits on what a peer can make this process hold, the
 * per-user socket folder and its checks, the peer checks, the line reader
 * both transports share, and the message parser over any byte source. */
#ifndef VEK_REMOTE_PRIVATE_H
#define VEK_REMOTE_PRIVATE_H
#include "remote/vekremote.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

/* What a peer can make the server hold. */
constexpr long REMOTE_MAX_CONTENT = 64L << 20;    /* content-length above: refused */
constexpr long REMOTE_MAX_LINE = 64L << 10;       /* a longer header line closes the connection */
constexpr long REMOTE_MAX_CONNECTIONS = 64;       /* served at once */
constexpr long REMOTE_IDLE_MS = 60000;            /* a silent client is dropped */
constexpr long REMOTE_SOCKETPATH_MAX = 104;       /* socket paths must be shorter */

/* ---- sockets and peers ---- */

/* The per-user socket folder: $XDG_RUNTIME_DIR (else /tmp) followed by
 * "/com.orbel." and the effective user id. */
std::string remote_socket_folder();
/* The path of a socket name: in the per-user folder with prefix, else the
 * name itself. */
std::string remote_socket_path(const char *name, bool prefix);
/* A folder a server may listen in: made with mode 0700 when missing; an
 * existing one must be a real folder of this user that nobody else can
 * enter. 0, or -1 with the reason posted. */
long remote_check_socket_folder(const std::string &folder);
/* The uid that a /proc/net/tcp (or tcp6) table gives the established
 * socket whose local end is peer and remote end is local (IPv4, host byte
 * order), or -1 when no line matches. */
long remote_proctcp_finduid(const char *table, bool v6, uint32_t peer_ip, uint16_t peer_port, uint32_t local_ip,
                            uint16_t local_port);
/* Whether the peer of an accepted socket may be served: its process
 * belongs to this user or to root. A refused peer is posted and logged. */
bool remote_peer_allowed(int fd, bool local);

/* ---- the transports ---- */

/* Handler threads of a listener that does not call its owner on the listen
 * thread pass this gate to reach the owner: once the listener has closed
 * it (after "stoplistening" or freeing), no thread is in or about to enter
 * the owner's "handleconnection", so the owner may go. */
struct handoff_gate {
    std::mutex m;
    std::condition_variable cv;
    long busy = 0;
    bool open = true;
    bool enter()
    {
        std::lock_guard<std::mutex> g(m);
        if (!open)
            return false;
        busy++;
        return true;
    }
    void leave()
    {
        std::lock_guard<std::mutex> g(m);
        busy--;
        cv.notify_all();
    }
    void close()
    {
        std::unique_lock<std::mutex> l(m);
        open = false;
        cv.wait(l, [this] { return busy == 0; });
    }
};

/* Hands connection to the owner's "handleconnection" on a new detached
 * thread (named threadname unless null) that holds the gate meanwhile. A
 * connection that cannot be handed over is freed. The thread-creation
 * error, 0 when the thread runs or the gate was closed already. */
long remote_handoff(void *owner, void *connection, const std::shared_ptr<handoff_gate> &gate,
                    const char *threadname);

void tcpconnection_initclass();
void namedpipe_initclass();
/* The message set of both connection classes and their attribute
 * "handleimmediate" (a char at the given offset of the instance). */
struct transport_methods {
    method connect, disconnect, startlistening, stoplistening, isconnected, write, read, readline,
        waitforclientdisconnect;
    long handleimmediate_offset;
};
void transport_addmethods(vekclass *c, const transport_methods &m);
/* Limits a listener hands to the connections it accepts: longest line
 * (0: none), idle time in ms (0: none), live connections (0: any). */
void tcpconnection_setlimits(void *connection, long maxline, long idle_ms, long maxconnections);
/* Ends pending and later reads and writes of a connection from another
 * thread; the owner still frees it. */
void tcpconnection_abort(void *connection);
/* The port a TCP listener is bound to, 0 for none. */
long tcpconnection_boundport(void *connection);

/* One line by the transports' rules, a byte at a time from next (1 a
 * byte, 0 the end or a failure): carriage returns dropped, a line feed
 * ends it, and so does a zero byte when zeroends (else it is kept). The
 * text (a block the caller frees) is handed out also for a failed line;
 * -1 as well for a line longer than maxline (0: no limit). */
long remote_readline(long (*next)(void *arg, char *byte), void *arg, long maxline, bool zeroends, char **text,
                     long *length);

/* ---- the protocol ---- */

/* Where the parser reads from: a connection, or a buffer for the fuzzer. */
struct remote_source {
    virtual long readline(char **text, long *length) = 0; /* as the transports' "readline" */
    virtual long read(char *buffer, long count) = 0;      /* exactly count bytes, or -1 */
    /* A refused header leaves its announced bytes unread: nothing more may
     * be read from this source as a message. */
    virtual void close() {}
    virtual ~remote_source() = default;
};

void vekremote_initsyms();
/* One message from a source, outputs as vekremote_readmessage. */
long vekremote_parse(remote_source &source, symbol **sel, long *argc, atom **argv, t_atom_long *flags,
                     long *contentlength, char **content);

void remoteobject_initclass();
/* The idle time of the connections of servers started later (tests). */
void vekserver_setidletime(long ms);
#endif
