/* relaunch PROGRAM PID: waits until the process PID has ended, then starts
 * PROGRAM in its place. The application starts it just before it quits, so
 * the new instance never meets the old one. A PID that never ends within
 * the wait gives up without starting anything (exit 1). */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int k_waitseconds = 120;

bool running(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

void nap()
{
    timespec t{0, 50 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: relaunch PROGRAM PID\n");
        return 2;
    }
    char *end = nullptr;
    long pid = std::strtol(argv[2], &end, 10);
    if (!end || *end || pid <= 0) {
        std::fprintf(stderr, "relaunch: bad process id %s\n", argv[2]);
        return 2;
    }
    for (int i = 0; running(pid_t(pid)); i++) {
        if (i >= k_waitseconds * 20) {
            std::fprintf(stderr, "relaunch: process %ld did not end\n", pid);
            return 1;
        }
        nap();
    }
    execl(argv[1], argv[1], (char *)nullptr);
    std::perror("relaunch");
    return 1;
}
