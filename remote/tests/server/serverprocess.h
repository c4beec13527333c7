// A server program run as a child process (the headless test server by
// default): started with its arguments, it is ready once a line of its
// output holds the marker ("ready ADDRESS" for the test server); ready()
// is the rest of that line. Destroying the handle kills a program that is
// still running. Used by the tests and the benchmark.
#pragma once
#include <string>
#include <vector>

namespace rtest {

class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string> &args, const std::string &program = VEK_REMOTE_TESTSERVER,
                           const std::string &marker = "ready ");
    ~ServerProcess();
    const std::string &ready() const { return ready_; } // after the marker, empty on failure
    int wait_exit(int timeout_ms);                      // exit status, -1 on timeout
private:
    int pid_ = -1;
    std::string ready_;
};

} // namespace rtest
