// Small helpers shared by the remote layer's tests, the vek object's tests
// and the remote benchmark: loopback ports, and atoms from and to message
// text (the test-support library's).
// Header-only and free of the test framework, so any program may use it.
#pragma once
#include "kernel/vek.h"
#include "tests/support/atoms.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace rtest {

// A socket bound to the loopback address on port (0: any); -1 on failure.
inline int bind_loopback(long port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A loopback port that was free a moment ago.
inline long free_port()
{
    int fd = bind_loopback(0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A port p with p + 1 free as well (a server names its peer one port up).
inline long free_port_pair()
{
    for (;;) {
        long p = free_port();
        int a = bind_loopback(p), b = p < 65535 ? bind_loopback(p + 1) : -1;
        if (a >= 0)
            close(a);
        if (b >= 0)
            close(b);
        if (a >= 0 && b >= 0)
            return p;
    }
}

// Holds port taken (listening) until the caller closes the result.
inline int occupy_port(long port)
{
    int fd = bind_loopback(port);
    if (fd >= 0 && listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

using vektest::atoms_of;
using vektest::text_of;

} // namespace rtest
