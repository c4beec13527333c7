// The runner as a child process (see vekrun.h). Output goes to files of a
// temporary folder rather than pipes, so a chatty child can never block on
// a full pipe while the parent waits for it.
#include "tests/support/vekrun.h"
#include "tests/support/tempfolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vektest {

std::string vekrun_path()
{
#ifdef VEK_TEST_VEKRUN
    return VEK_TEST_VEKRUN;
#else
    return "";
#endif
}

RunResult run_vekrun(const std::vector<std::string> &args)
{
    RunResult r;
    std::string program = vekrun_path();
    if (program.empty())
        return r;
    TempFolder io("vek-vekrun");
    std::string out = io.path("out"), err = io.path("err");
    std::vector<char *> argv = {program.data()};
    std::vector<std::string> copies(args);
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

} // namespace vektest
