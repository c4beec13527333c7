/* The process manager: one node process per application running the
 * package's manager script, launched from an argument vector, watched,
 * restarted after a quit up to five times, relaunched when its settings
 * change. Every launch listens on a new socket path; the boxes attached to
 * the manager object follow through the "running" notification. */
#include "externals/veknode/bridge.h"
#include "kernel/interfaces.h"
#include "kernel/files/path.h"
#include "kernel/sysprocess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace veknode {

namespace {

symbol *S(const char *s) { return gensym(s); }

// The object's memory comes from object_alloc, which runs no C++ constructors, so the mutex is
// held by pointer: manager_setup creates it and manager_free deletes it. It guards watcher and
// process, which are set and cleared as a pair.
struct t_manager {
    object ob;
    symbol *socketpath;
    symbol *nodepath;
    symbol *scriptpath;
    std::recursive_mutex *lock;
    object *watcher;
    t_sysprocess process;
    long long quits;
    t_atom_long running;
};

vekclass *s_class = nullptr;
t_manager *s_manager = nullptr;
constexpr size_t kSocketPathMax = 104;

object *vekobj() { return (object *)S("vek")->thing; }

// An empty preference counts as unset and gives null, so launch can fall back on the package's own
// file.
symbol *pref_sym(const char *name)
{
    object *v = vekobj();
    symbol *s = v ? object_attr_getsym(v, S(name)) : nullptr;
    return s && *s->name ? s : nullptr;
}

/* A file of the package "Node for Vek"; empty after the errors. */
std::string package_file(const char *relative, const char *missing)
{
    short pkg = vekcore_get_interface()->packages_getpackagepath_caseinsensitive("Node for Vek");
    if (!pkg) {
        vekcore_object_error_obtrusive(nullptr, "Node for Vek cannot find its own package...");
        return {};
    }
    char full[VEK_PATH_MAX];
    if (path_toabsolutesystempath(pkg, "", full) != 0) {
        vekcore_object_error_obtrusive(nullptr, "%s", missing);
        return {};
    }
    std::string path = std::string(full) + "/" + relative;
    if (access(path.c_str(), F_OK) != 0) {
        vekcore_object_error_obtrusive(nullptr, "%s", missing);
        return {};
    }
    return path;
}

std::string socket_folder()
{
    const char *run = std::getenv("XDG_RUNTIME_DIR");
    const char *tmp = std::getenv("TMPDIR");
    // An empty variable counts as unset. Trailing slashes are trimmed, so /tmp// gives
    // /tmp/n4v.connections, while a bare / is kept.
    std::string base = run && *run ? run : tmp && *tmp ? tmp : "/var/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/n4v.connections";
}

void quit_later(t_manager *x, symbol *, long, atom *);

// Runs when the watched process ends by itself. It clears both handles under the lock, so a later
// stop_process finds nothing to free or release a second time.
void on_quit(void *arg)
{
    t_manager *x = (t_manager *)arg;
    object *w;
    {
        std::lock_guard<std::recursive_mutex> guard(*x->lock);
        w = x->watcher;
        x->watcher = nullptr;
        if (x->process)
            sysprocess_release(x->process);
        x->process = 0;
    }
    // This function is called from the watcher, so freeing it is deferred until the callback has
    // returned.
    if (w) {
        atom a;
        atom_setobj(&a, w);
        defer_low(x, (method)quit_later, S("free"), 1, &a);
    }
    if (x->quits == 0)
        object_error(nullptr, "Node for Vek process manager quit. Please restart any running node scripts.");
    // Compares before counting: quits one to five find 0 to 4 and restart, the sixth finds 5,
    // resets the counter and stops. After a manual reboot five restarts are available again.
    if (x->quits++ > 4) {
        x->quits = 0;
        object_error(nullptr, "Node for Vek process manager quit after %d restarts. Send a veknode object the "
                              "message (script reboot) to manually restart.", 5);
        return;
    }
    object_warn(nullptr, "Node for Vek process manager quit, will restart");
    defer_low(x, (method)quit_later, S("reboot"), 0, nullptr);
}

void launch(t_manager *x);

void quit_later(t_manager *, symbol *what, long argc, atom *argv)
{
    if (what == S("free") && argc > 0)
        object_free(atom_getobj(argv));
    else if (what == S("reboot"))
        manager_reboot();
}

// The handles are taken out under the lock and dealt with outside it, as waiting for the exit can
// take a while. The watcher goes first, so that this intended kill is not counted as a quit by
// on_quit.
void stop_process(t_manager *x)
{
    object *w;
    t_sysprocess p;
    {
        std::lock_guard<std::recursive_mutex> guard(*x->lock);
        w = x->watcher;
        p = x->process;
        x->watcher = nullptr;
        x->process = 0;
    }
    if (w)
        object_free(w);
    if (p) {
        if (sysprocess_isrunning(p)) {
            sysprocess_kill(p);
            sysprocess_waitforexit(p, 2000, nullptr);
        }
        sysprocess_release(p);
    }
    /* a killed manager leaves its socket behind */
    if (x->socketpath && *x->socketpath->name)
        ::unlink(x->socketpath->name);
}

// Node and script are each chosen in the same order: the preference, the package's file, then the
// path of the previous launch. The early returns store no process and send no notification, so
// nothing is told to follow a failed launch.
void launch(t_manager *x)
{
    std::string node = pref_sym("n4v_external_node_binary") ? pref_sym("n4v_external_node_binary")->name
                       : package_file("source/bin/osx/node/node", "Node for Vek package is missing a node executable");
    if (node.empty())
        node = x->nodepath ? x->nodepath->name : "";
    std::string script = pref_sym("n4v_process_manager_path") ? pref_sym("n4v_process_manager_path")->name
                         : package_file("source/index.js", "Node for Vek package is missing the process manager script");
    if (script.empty())
        script = x->scriptpath ? x->scriptpath->name : "";
    node = native_path(node.c_str());
    script = native_path(script.c_str());
    x->nodepath = gensym(node.c_str());
    x->scriptpath = gensym(script.c_str());
    object *v = vekobj();
    const long logging = v ? (long)object_attr_getlong(v, S("n4v_debug_log_enabled")) : 0;
    symbol *folder = pref_sym("n4v_debug_log_folder"), *name = pref_sym("n4v_debug_log_name");
    std::string support;
    if (v && zgetfn(v, S("appsupport_path"))) {
        short id = (short)(t_ptr_int)object_method(v, S("appsupport_path"));
        char full[VEK_PATH_MAX];
        if (id && path_toabsolutesystempath(id, "", full) == 0)
            support = native_path(full);
    }
    // A new path for each launch. On failure the stored symbol is empty, which stop_process takes
    // as nothing to unlink.
    symbol *socket = new_socket_path("_pm");
    x->socketpath = socket ? socket : S("");
    if (!socket)
        return;   /* the folder was refused by name */
    const std::string ppid = std::to_string(sysprocess_getcurrentid());
    // support may be empty and is still passed, so that --appdir keeps a value of its own and does
    // not take --ppid for it.
    std::vector<std::string> words = {script, "--socket", x->socketpath->name, "--appdir", support, "--ppid", ppid};
    if (logging) {
        std::string file = std::string(folder ? folder->name : "~/Desktop") + "/" + (name ? name->name : "veknode.log");
        words.insert(words.end(), {"--log", native_path(file.c_str()), "--verbose"});
    }
    words.insert(words.end(), {"--vekenv", host_name()->name});
    // These pointers refer to the strings in words, so words must be complete before the loop and
    // outlive the launch call. The null ends the list.
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    t_sysprocess p = node.empty() ? 0 : sysprocess_launch_argv(node.c_str(), argv.data(), 1);
    if (!p) {
        object_error(nullptr, "Node for Vek: unable to launch process manager");
        return;
    }
    if (!sysprocess_isrunning(p)) {
        object_error(nullptr, "Node for Vek: process manager not running, may have crashed");
        sysprocess_release(p);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(*x->lock);
        x->process = p;
        x->watcher = sysprocesswatcher_new(p, on_quit, x);
    }
    x->running = 1;
    // Sent after the process and socket path are stored, so a listener that asks the manager for
    // either gets the new launch.
    object_notify(x, S("running"), nullptr);
}

// Receives the attribute changes of the vek object, to which manager_setup attaches the manager. A
// change to one of the five names relaunches at once, so setting the log folder and then the log
// name restarts it twice.
void *manager_notify(t_manager *, symbol *, symbol *msg, void *, void *data)
{
    if (msg != S("attr_modified") || !data)
        return nullptr;
    symbol *name = (symbol *)object_method(data, S("getname"));
    for (const char *watched : {"n4v_debug_log_enabled", "n4v_debug_log_folder", "n4v_debug_log_name",
                                "n4v_external_node_binary", "n4v_process_manager_path"})
        if (name == S(watched)) {
            manager_reboot();
            break;
        }
    return nullptr;
}

// Asks the process itself, not the running field; the lock keeps the handle from being released
// between the two tests.
void *manager_isrunning_m(t_manager *x)
{
    std::lock_guard<std::recursive_mutex> guard(*x->lock);
    return (void *)(t_ptr_int)(x->process && sysprocess_isrunning(x->process));
}

void *manager_socketpath_m(t_manager *x) { return x->socketpath; }
void *manager_reboot_m(t_manager *) { manager_reboot(); return nullptr; }

// The lock is deleted after stop_process, which still takes it.
void manager_free(t_manager *x)
{
    stop_process(x);
    delete x->lock;
    if (s_manager == x)
        s_manager = nullptr;
}

void manager_quit(void *)
{
    if (s_manager)
        stop_process(s_manager);
}

}

// With HOME as /home/u, "~/logs" gives /home/u/logs, since only the tilde is cut off. Absolute
// paths return as they are; others go through path_nameconform and come back unchanged if that
// fails.
std::string native_path(const char *path)
{
    std::string p = path ? path : "";
    if (p.rfind("~/", 0) == 0 || p == "~") {
        const char *home = std::getenv("HOME");
        return std::string(home ? home : "") + p.substr(1);
    }
    if (!p.empty() && p[0] == '/')
        return p;
    char out[VEK_PATH_MAX];
    if (path_nameconform(p.c_str(), out, 1, 3) == 0)
        return out;
    return p;
}

symbol *new_socket_path(const char *suffix)
{
    const std::string folder = socket_folder();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        object_error(nullptr, "Node for Vek: cannot make the socket folder %s: %s", folder.c_str(), std::strerror(errno));
        return nullptr;
    }
    // lstat does not follow links, so a symbolic link in place of the folder is refused even if
    // its target would pass. The mode must match exactly: 0750 fails.
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 0777) != 0700) {
        object_error(nullptr, "Node for Vek: refusing the socket folder %s: it must be a folder of this user with mode 0700",
                     folder.c_str());
        return nullptr;
    }
    std::string path = folder + "/" + symbol_unique()->name + suffix;
    // A path of 103 bytes passes and one of 104 is refused, which leaves room for the terminating
    // zero.
    if (path.size() >= kSocketPathMax) {
        object_error(nullptr, "Node for Vek: the socket path %s is too long", path.c_str());
        return nullptr;
    }
    return gensym(path.c_str());
}

symbol *host_name()
{
    object *v = vekobj();
    // Each attribute is looked up before it is read, as the host object may lack it. With both
    // flags set the library name wins.
    if (v && object_attr_get(v, S("islib")) && object_attr_getlong(v, S("islib")))
        return S("vekfortarn");
    if (v && object_attr_get(v, S("isruntime")) && object_attr_getlong(v, S("isruntime")))
        return S("vek:standalone");
    return S("vek");
}

object *manager_object() { return (object *)s_manager; }
symbol *manager_socketpath() { return s_manager ? s_manager->socketpath : nullptr; }

long manager_isrunning() { return s_manager ? (long)(t_ptr_int)manager_isrunning_m(s_manager) : 0; }

// Stopping comes first because stop_process needs the old socket path to unlink it, and launch
// overwrites that path.
void manager_reboot()
{
    if (!s_manager)
        return;
    stop_process(s_manager);
    launch(s_manager);
}

void manager_setup()
{
    if (s_manager)
        return;
    sysprocesswatcher_initclass();
    vekclass *c = class_new("node_process_manager", nullptr, (method)manager_free, sizeof(t_manager), nullptr, 0, 0);
    class_addmethod(c, (method)manager_isrunning_m, "isrunning", ATOM_CANT, 0);
    class_addmethod(c, (method)manager_socketpath_m, "socketpath", ATOM_CANT, 0);
    class_addmethod(c, (method)manager_reboot_m, "reboot", ATOM_CANT, 0);
    class_addmethod(c, (method)manager_notify, "notify", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new("running", S("long"), 258, nullptr, nullptr, offsetof(t_manager, running)));
    class_register(S("nobox"), c);
    s_class = c;
    t_manager *x = (t_manager *)object_alloc(c);
    if (!x)
        return;
    // The lock, the path and the global must be in place before launch, which takes the lock, and
    // before a notification can reach manager_notify, which reboots through s_manager.
    x->lock = new std::recursive_mutex;
    x->socketpath = S("");
    s_manager = x;
    S("node_process_manager")->thing = (void *)x;
    object_register(S("nobox"), S("node_process_manager"), x);
    if (object *v = vekobj())
        object_attach_byptr(x, v);
    quittask_install((method)manager_quit, nullptr);
    launch(x);
}

}
