// The window-manager atoms the toolkit only looks up are on the server
// before it connects, even when the connection that interns them arrives
// as the server's last client leaves: the server starts over and drops
// that connection, and the toolkit, connecting next, would find none of
// them (and make its windows with atom 0, which the server refuses). The
// race is forced on a server of the test's own: stopped while the last
// client leaves and the connection is made, then let go.
#include <gtest/gtest.h> // before the X headers, whose macros clash with its names
#include "ui/windows/platform.h"
#include "tests/support/wait.h"
#include "tests/support/ui/loop.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// An Xvfb of its own, on the display number it picks.
class Server {
public:
    Server()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, (char **)argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The number comes once the server takes connections. The pipe
        // stays open while the server runs: a write of the number that
        // finds it closed ends the server.
        answers_ = fds[0];
        pollfd p = {answers_, POLLIN, 0};
        char number[16] = {};
        if (pid_ && poll(&p, 1, (int)(vektest::k_patience_seconds * 1000)) == 1 &&
            read(answers_, number, sizeof number - 1) > 0)
            name_ = std::string(":") + std::to_string(std::atoi(number));
    }
    ~Server()
    {
        if (pid_) {
            kill(pid_, SIGCONT);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (answers_ >= 0)
            close(answers_);
    }
    const char *name() const { return name_.empty() ? nullptr : name_.c_str(); }
    bool stop()
    {
        int status = 0;
        return kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    void go_on() { kill(pid_, SIGCONT); }

private:
    pid_t pid_ = 0;
    int answers_ = -1;
    std::string name_;
};

// Whether the thread waits in poll: a connection waits there for the
// server's answer to its setup, once it is made.
bool waiting_in_poll(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    if (!(in >> call))
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

TEST(WindowAtoms, AreInternedWhenTheServerStartsOverAsTheirConnectionIsMade)
{
    Server server;
    if (!server.name())
        GTEST_SKIP() << "no Xvfb to start";
    // the server's only client leaves while it is stopped; the interning
    // connection is made then, and the server, let go, meets the two at once
    xcb_connection_t *last = xcb_connect(server.name(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(last), 0);
    ASSERT_TRUE(server.stop());
    xcb_disconnect(last); // no round trip: the stopped server reads it once it goes on
    std::atomic<pid_t> tid{0};
    void *kept = nullptr;
    std::thread interning([&] {
        tid = (pid_t)syscall(SYS_gettid);
        kept = vek_x11_window_atoms_connection(server.name());
    });
    const bool waiting = vektest::run_until([&] { return tid && waiting_in_poll(tid); }, [] { std::this_thread::yield(); },
                                            vektest::k_patience_seconds);
    server.go_on();
    interning.join();
    const std::unique_ptr<Display, int (*)(Display *)> held((Display *)kept, XCloseDisplay);
    ASSERT_TRUE(waiting);
    ASSERT_NE(held, nullptr);
    Display *d = XOpenDisplay(server.name());
    ASSERT_NE(d, nullptr);
    for (const char *name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS"})
        EXPECT_NE(XInternAtom(d, name, True), (Atom)None) << name;
    XCloseDisplay(d);
}

} // namespace
