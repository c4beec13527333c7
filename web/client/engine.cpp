/*
 * Runs Vek Helper as a child process and passes messages between it and the browser clients.
 * start_helper spawns it on two pipes and sends the settings; the event loop then calls readable,
 * which queues complete messages and hands them through dispatch to the client attached under the
 * message's view number. The state sits in one Engine object without a lock, so it belongs to one
 * thread. vek_cef_startup must succeed before running(true) can start a helper, and
 * vek_cef_shutdown ends that for good. A released view stays counted as open until its close is
 * confirmed or the helper ends.
 */
#include "web/client/engine.h"
#include "kernel/files/appfolder.h"
#include "web/client/client.h"
#include "environment/builtinprefs.h"
#include "kernel/files/path.h"
#include "kernel/logger.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Engine {
    bool started = false, shutDown = false;
    bool checked = false, available = false;
    pid_t pid = 0;
    int toHelper = -1, fromHelper = -1;
    vekweb::MessageReader reader;
    std::deque<vekweb::Message> pending;
    bool dispatching = false;
    std::map<uint32_t, VekCefClient *> views;
    std::set<uint32_t> closing;   // asked to close, not yet closed
    // Starts at 1 because view 0 in a message stands for the helper itself, not for a page.
    uint32_t nextView = 1;
    int open = 0;
    void (*quitDone)(long) = nullptr;
    vekcef::ProgramDouble *program = nullptr;   // in place of the helper
};

Engine &E()
{
    static Engine *e = new Engine;   // lives to the end: callbacks may come late
    return *e;
}

std::string helper_path()
{
    return std::string(path_appfolder_native()) + "/Vek Helper";
}

void finish_quit()
{
    Engine &e = E();
    if (void (*done)(long) = e.quitDone) {
        e.quitDone = nullptr;
        done(0);
    }
}

/* Every view is gone with its program. */
void end_views()
{
    Engine &e = E();
    // A copy is walked and the maps are emptied first, because a client told of the end may call
    // release() or attach(), which change the same map.
    const auto views = e.views;
    e.views.clear();
    e.closing.clear();
    for (auto &v : views)
        v.second->helperEnded();
    // With the helper gone no ViewClosed can come, so the views still counted are written off at
    // once and a waiting quit goes on.
    if (e.open) {
        e.open = 0;
        finish_quit();
    }
}

void stop_watching()
{
    Engine &e = E();
    if (e.fromHelper >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(e.fromHelper);
        close(e.fromHelper);
    }
    if (e.toHelper >= 0)
        close(e.toHelper);
    e.fromHelper = e.toHelper = -1;
}

/* Waits up to ms for the helper to end; its wait status, or -1. */
int reap(int ms)
{
    Engine &e = E();
    if (!e.pid)
        return -1;
    int status = 0;
    // WNOHANG gives 0 while the helper still runs, so this polls and blocks the calling thread
    // meanwhile: reap(500) asks at 0, 10, ... 500 ms, up to 51 times with 50 sleeps.
    for (int waited = 0;; waited += 10) {
        const pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r > 0) {
            e.pid = 0;
            return status;
        }
        if (r < 0 && errno != EINTR) {
            e.pid = 0;
            return -1;
        }
        // The pid stays set here, which is how callers tell a helper that still runs from one that
        // is already gone; both give -1.
        if (waited >= ms)
            return -1;
        usleep(10000);
    }
}

/* The helper has gone: say why, and leave every page without a browser
 * until its next load starts a new helper. */
void helper_ended(bool expected)
{
    Engine &e = E();
    stop_watching();
    int status = reap(500);
    if (status < 0 && E().pid) {
        kill(E().pid, SIGKILL);
        status = reap(1000);
    }
    e.pid = 0;
    // Half a message left by the old helper must not be joined to the first bytes of the next one.
    e.reader = vekweb::MessageReader();
    e.pending.clear();
    if (!expected && status >= 0) {
        if (WIFSIGNALED(status)) {
            const int sig = WTERMSIG(status);
            const bool crash = sig == SIGSEGV || sig == SIGABRT || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
            error(crash ? "Vek CEF Helper crashed" : "Vek CEF Helper was killed");
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            error("Vek CEF Helper crashed");
        }
    }
    end_views();
}

void dispatch(const vekweb::Message &m)
{
    Engine &e = E();
    if (m.view == 0) {
        if (m.kind == vekweb::Kind::Log)
            veklogger_log(nullptr, VEKLOG_INFO, "Vek Helper: %s\n", m.s(1).c_str());
        return;
    }
    // An attached view gets its message through its client. For a released one only ViewClosed
    // still matters; erasing its number as part of the test means that a second ViewClosed does
    // not lower the count again.
    auto it = e.views.find(m.view);
    if (it != e.views.end()) {
        it->second->received(m);
    } else if (m.kind == vekweb::Kind::ViewClosed && e.closing.erase(m.view)) {
        if (e.open > 0 && --e.open == 0)
            finish_quit();
    }
}

void readable(int)
{
    Engine &e = E();
    if (e.fromHelper < 0)
        return;
    const long n = vekweb::message_readfd(e.fromHelper, e.reader);
    vekweb::Message m;
    vekweb::MessageReader::Status st;
    while ((st = e.reader.next(&m)) == vekweb::MessageReader::Got)
        e.pending.push_back(std::move(m));
    if (st == vekweb::MessageReader::Bad)
        veklogger_log(nullptr, VEKLOG_ERROR, "vek_cef: a bad message from Vek Helper: %s\n", e.reader.error().c_str());
    const bool gone = n <= 0 || st == vekweb::MessageReader::Bad;
    if (!e.dispatching) {
        e.dispatching = true;   // a question asked while dispatching reads on into the queue
        while (!e.pending.empty() && e.fromHelper >= 0) {
            vekweb::Message next = std::move(e.pending.front());
            e.pending.pop_front();
            dispatch(next);
        }
        e.dispatching = false;
    }
    if (gone && e.fromHelper >= 0) {
        if (st == vekweb::MessageReader::Bad && e.pid)
            kill(e.pid, SIGKILL);
        // After bad data the helper was killed just above, so its SIGKILL status counts as
        // expected and is not reported as a crash.
        helper_ended(st == vekweb::MessageReader::Bad);
    }
}

bool start_helper()
{
    Engine &e = E();
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of other programs that vek starts; the copies made by
    // adddup2 on 0 and 1 lose the flag and stay open in the helper.
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, and vek_cef_startup ignores SIGPIPE, so the helper
    // is given the defaults back along with an empty signal mask.
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string path = helper_path();
    std::string a0 = "Vek Helper";   // the pipe is its standard input and output
    char *argv[] = {&a0[0], nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, path.c_str(), &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // vek must give up the helper's ends: while it held out[1] itself, reading out[0] would give
    // no end of file when the helper dies.
    close(in[0]);
    close(out[1]);
    if (err) {
        close(in[1]);
        close(out[0]);
        veklogger_log(nullptr, VEKLOG_ERROR, "vek_cef_startup: cannot start %s: %s\n", path.c_str(), std::strerror(err));
        return false;
    }
    e.pid = pid;
    e.toHelper = in[1];
    e.fromHelper = out[0];
    e.reader = vekweb::MessageReader();
    juce::LinuxEventLoop::registerFdCallback(e.fromHelper, readable);

    char proxy[2048];
    cweb_getproxyurlfromfile(proxy, sizeof proxy);
    std::vector<vekweb::Value> args = {vekweb::Value::string(vek_cef_datafolder()), vekweb::Value::string(proxy),
                                       vekweb::Value::integer((int32_t)cweb_getremotedebuggingport()),
                                       vekweb::Value::integer(1), vekweb::Value::integer(1)};
    return vekcef::send(vekweb::make_message(vekweb::Kind::Settings, 0, std::move(args)));
}

} // namespace

namespace vekcef {

bool send(const vekweb::Message &m)
{
    Engine &e = E();
    if (e.program) {
        e.program->received(m);
        return true;
    }
    if (e.toHelper < 0)
        return false;
    if (vekweb::message_writefd(e.toHelper, m))
        return true;
    veklogger_log(nullptr, VEKLOG_ERROR, "vek_cef: cannot send %s to Vek Helper\n", vekweb::kind_name(m.kind));
    return false;
}

bool running(bool start)
{
    Engine &e = E();
    if (e.toHelper >= 0 || e.program)
        return true;
    return start && e.started && !e.shutDown && start_helper();
}

uint32_t attach(VekCefClient *client)
{
    Engine &e = E();
    const uint32_t id = e.nextView++;
    e.views[id] = client;
    ++e.open;
    return id;
}

void release(uint32_t view)
{
    Engine &e = E();
    // After end_views() the number is no longer in views; nothing is then put in closing, where it
    // would wait for a ViewClosed that cannot come.
    if (e.views.erase(view))
        e.closing.insert(view);
}

int openCount() { return E().open; }

void use_double(ProgramDouble *program) { E().program = program; }

void deliver(const vekweb::Message &m) { dispatch(m); }

} // namespace vekcef

std::string vek_cef_datafolder()
{
    char prefs[VEK_PATH_MAX];
    vek_cef_getprefspath(prefs, sizeof prefs);
    if (!*prefs)
        return {};
    std::string folder = std::string(prefs) + "/CEF 114";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // The mode given to mkdir has no effect on a folder that already exists, so it is set again
    // here.
    chmod(folder.c_str(), 0700);
    return folder;
}

bool vek_cef_proxyisurl(const std::string &text)
{
    const size_t sep = text.find("://");
    if (sep == std::string::npos || sep + 3 >= text.size())
        return false;
    const std::string scheme = text.substr(0, sep);
    static const char *const kSchemes[] = {"http", "https", "socks", "socks4", "socks5"};
    bool known = false;
    for (const char *s : kSchemes)
        known = known || scheme == s;
    // Spaces and control characters are refused anywhere in the text, so a file that ends in a
    // newline is not accepted as a URL.
    for (char c : text)
        if ((unsigned char)c <= ' ' || c == 0x7f)
            return false;
    return known;
}

VEK_BEGIN_C

void vek_cef_getprefspath(char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    *buffer = 0;
    short path = 0;
    char full[VEK_PATH_MAX], conformed[VEK_PATH_MAX];
    if (preferences_path(nullptr, 1, &path) != 0 || path_topathname(path, "", full) != 0 ||
        path_nameconform(full, conformed, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return;
    size_t n = std::strlen(conformed);
    // "/a/prefs/" becomes "/a/prefs", so that callers can append "/CEF 114"; a lone "/" is kept.
    while (n > 1 && conformed[n - 1] == '/')
        conformed[--n] = 0;
    std::snprintf(buffer, (size_t)size, "%s", conformed);
}

void cweb_getproxyurlfromfile(char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    *buffer = 0;
    char prefs[VEK_PATH_MAX];
    vek_cef_getprefspath(prefs, sizeof prefs);
    if (!*prefs)
        return;
    const std::string file = std::string(prefs) + "/proxyurl.pref";
    FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return;
    const size_t n = std::fread(buffer, 1, (size_t)size - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    if (n > 0 && (std::strlen(buffer) != n || !vek_cef_proxyisurl(buffer))) {
        error("proxyurl.pref: the proxy is not a URL and is not used");
        *buffer = 0;
    }
}

char vek_cef_isavailable(void)
{
    Engine &e = E();
    if (!e.checked) {
        e.checked = true;
        e.available = access(helper_path().c_str(), X_OK) == 0;
    }
    return e.available ? 1 : 0;
}

int vek_cef_startup(void)
{
    veklogger_log(nullptr, VEKLOG_INFO, "vek_cef_startup\n");
    Engine &e = E();
    if (e.started)
        return 0;
    if (!vek_cef_isavailable())
        return -1;
    e.started = true;
    struct sigaction sa;
    // Changed only where the default action is still set, which would end vek on a write to a
    // closed pipe; a handler set elsewhere is kept.
    if (sigaction(SIGPIPE, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);   // a helper gone while we write is seen at the read
    vek_cef_datafolder();
    return 0;
}

void vek_cef_preparetoquit(void (*done)(long))
{
    Engine &e = E();
    veklogger_log(nullptr, VEKLOG_INFO, "VekCefClient::PrepareToQuit: browser instance count = %d\n", e.open);
    if (!done)
        return;
    if (e.open == 0) {
        done(0);
        return;
    }
    e.quitDone = done;
    // The limit for a page that does not close. Clearing quitDone keeps a close after that from
    // calling done once more.
    juce::Timer::callAfterDelay(1000, [done] {
        E().quitDone = nullptr;
        done(0);
    });
}

long vek_cef_shutdown(void)
{
    veklogger_log(nullptr, VEKLOG_INFO, "vek_cef_shutdown\n");
    Engine &e = E();
    if (!e.started || e.shutDown)
        return 0;
    // Set before the clients hear of the end, so a page that asks running(true) from helperEnded()
    // gets no new helper.
    e.shutDown = true;
    if (e.toHelper >= 0) {
        vekcef::send(vekweb::make_message(vekweb::Kind::Quit, 0));
        stop_watching();
        if (reap(1000) < 0 && e.pid) {
            kill(e.pid, SIGKILL);
            reap(1000);
        }
    }
    e.pid = 0;
    end_views();
    return 0;
}

VEK_END_C
