// Starting, watching and stopping the headless test server.
#include "remote/tests/server/serverprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace rtest {

namespace {

long long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string> &args, const std::string &program,
                             const std::string &marker)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char *> argv;
        std::string name = program;
        argv.push_back(name.data());
        std::vector<std::string> copy = args;
        for (std::string &a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string all;
    long long end = now_ms() + 20000;
    while (now_ms() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[512];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        all.append(buf, (size_t)n);
        size_t at = all.find(marker);
        if (at != std::string::npos && all.find('\n', at) != std::string::npos) {
            size_t from = at + marker.size();
            ready_ = all.substr(from, all.find('\n', at) - from);
            break;
        }
        if (all.find("failed\n") != std::string::npos)
            break;
    }
    /* the program's later output is not read: keep the pipe drained */
    int fd = out[0];
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::thread([fd] {
        char buf[512];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) < 0)
                break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                break;
        }
        close(fd);
    }).detach();
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0 && wait_exit(0) == -1) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

int ServerProcess::wait_exit(int timeout_ms)
{
    if (pid_ <= 0)
        return -2;
    long long end = now_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (now_ms() >= end)
            return -1;
        usleep(10000);
    }
}

} // namespace rtest
