/* The node bridge's pieces inside the external: the framed JSON
 * connection, the one process manager of the application and the process
 * interface each box owns. */
#ifndef VEK_EXTERNALS_VEKNODE_BRIDGE_H
#define VEK_EXTERNALS_VEKNODE_BRIDGE_H
#include "kernel/vek.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veknode {

constexpr long kSuccess = 74;

/* ---- JSON ---- */
std::string dict_to_json(_dictionary *d);         /* one line; empty on failure */
std::string atomarray_to_json(_atomarray *a);
_dictionary *json_to_dict(const std::string &text); /* null unless a JSON object */
/* A string object or a symbol as a symbol; null for anything else. */
symbol *entry_sym(_dictionary *d, const char *key);
bool entry_long(_dictionary *d, const char *key, t_atom_long *v);
_dictionary *entry_dict(_dictionary *d, const char *key); /* borrowed */

/* ---- the framed connection ---- */
class Connection {
public:
    using StatusFn = std::function<void(Connection *, symbol *status)>;
    using MessageFn = std::function<void(Connection *, symbol *type, symbol *uid, long status, _dictionary *payload)>;
    Connection(symbol *path, bool reconnect, StatusFn status, MessageFn message);
    ~Connection();
    bool valid() const { return transport_ != nullptr; }
    void connect();
    void disconnect();
    bool isconnected();
    /* Both free the payload. 0 or -1. */
    long send_message(symbol *type, _dictionary *payload);
    long send_response(symbol *type, symbol *uid, long status, _dictionary *payload);
    symbol *path() const { return path_; }

private:
    long write_dict(_dictionary *d);
    void connect_loop();
    void read_loop();
    bool transport_connected();
    symbol *path_;
    bool reconnect_;
    StatusFn status_;
    MessageFn message_;
    object *transport_ = nullptr;
    std::mutex state_, write_;
    std::thread connector_, reader_;
    std::atomic<bool> active_{false}, connected_{false}, stopping_{false};
    std::atomic<int> pending_{0}; /* reconnect threads not yet done with this */
};

/* ---- the process manager ---- */
symbol *manager_socketpath();
long manager_isrunning();
void manager_reboot();
object *manager_object();
void manager_setup();   /* registers the class and launches the manager */
symbol *host_name();
/* A new socket path in the socket folder with the suffix; null (after an
 * error naming the folder) when the folder cannot be used. */
symbol *new_socket_path(const char *suffix);
/* The native absolute form of a path. */
std::string native_path(const char *path);

/* ---- the process interface ---- */
struct ChildProcess;
class StdioConnection;

struct ProcessHandlers {
    std::function<void(symbol *state)> state;
    std::function<void(symbol *type, symbol *uid, long status, _dictionary *payload)> message;
    std::function<void(symbol *stream, const std::string &line)> output;
    std::function<void(symbol *type, symbol *uid, _dictionary *error)> error;
};

class ProcessInterface {
public:
    ProcessInterface(object *owner, symbol *script, ProcessHandlers handlers);
    ~ProcessInterface();
    long start(long restart, long watch, symbol *node, symbol *npm, long argc, atom *argv, long optc, atom *optv);
    long stop();
    long status();
    long process_status();
    long npm(symbol *node, symbol *npm, long argc, atom *argv);
    long inlet(long argc, atom *argv);
    long stdin_write(long argc, atom *argv);
    long reconnect();
    bool isconnected() { return manager_ && manager_->isconnected(); }
    bool isprocessrunning();
    void flush();   /* main thread: sends the held messages */

private:
    friend struct ChildProcess;
    bool manager_checks();
    void retire(ChildProcess *next);
    void on_manager_status(symbol *status);
    void on_manager_message(symbol *type, symbol *uid, long status, _dictionary *payload);
    void final_step(symbol *type, symbol *uid, long status, _dictionary *payload);
    void missing_field(symbol *type, const char *field);
    long send_child(ChildProcess *c, long argc, atom *argv);
    void make_manager_connection();

    object *owner_;
    symbol *script_;
    ProcessHandlers h_;
    Connection *manager_ = nullptr;
    std::recursive_mutex childlock_, retiredlock_, heldlock_;
    ChildProcess *child_ = nullptr;
    std::map<symbol *, ChildProcess *> retired_;
    std::vector<std::vector<atom>> held_;
    std::atomic<bool> closing_{false};
    qelem *flusher_ = nullptr;
};

}
#endif
