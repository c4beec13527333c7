// Connections of the remote layer's tests: a connection object over
// memory, raw sockets, a free port, the main-loop pump and the server
// process the end-to-end tests drive.
#pragma once
#include <gtest/gtest.h>
#include "remote/remote_private.h"
#include "remote/tests/server/serverprocess.h"
#include "remote/tests/server/testkit.h"
#include "tests/support/symbols.h"

#include <functional>
#include <string>
#include <vector>

namespace rtest {

using vektest::S;

// A connection object over memory: "write" appends to out, "readline" and
// "read" consume in, with the transports' rules.
struct MemConn {
    object ob;
    std::string *in;
    size_t *pos;
    std::string *out;
};
void *memconn_new(std::string *in, size_t *pos, std::string *out);

// A byte source for the parser over a string.
struct MemSource : remote_source {
    std::string data;
    size_t pos = 0;
    explicit MemSource(std::string d) : data(std::move(d)) {}
    long readline(char **text, long *length) override;
    long read(char *buffer, long count) override;
};

int connect_tcp(long port);
int connect_local(const std::string &path);
bool send_all(int fd, const std::string &bytes);
// Reads until `lines` line feeds arrived, the peer closed, or timeout ms.
std::string read_reply(int fd, int lines = 1, int timeout_ms = 5000);
// true when the peer closes (or resets) within timeout ms.
bool closed_by_peer(int fd, int timeout_ms = 5000);
// Runs the main loop until done() or timeout ms.
bool pump_until(const std::function<bool()> &done, double timeout_ms = 5000);
// Drives a "remotetest" proxy through every client call: its value set to
// 21 and read back, "twice" answers 42, "snapshot" arrives as a new
// dictionary of that value and the name a"b c, and "contentsize" sees the
// content sent with the request.
void drive_remotetest(void *proxy);

} // namespace rtest
