/* Test helper: points the "vek" logger at a fresh temporary folder for the
 * life of the fixture, so a test can read back exactly the lines it caused. */
#ifndef VEK_TESTS_LOGCAPTURE_H
#define VEK_TESTS_LOGCAPTURE_H
#include "kernel/logger.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <ftw.h>

class LogCapture {
public:
    LogCapture()
    {
        char tmpl[] = "/tmp/vek-logtest-XXXXXX";
        dir_ = mkdtemp(tmpl);
        veklogger_init(0, nullptr, dir_.c_str());
    }
    ~LogCapture()
    {
        veklogger_shutdown();
        nftw(dir_.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
    const std::string &dir() const { return dir_; }
    /* Everything written to the current log file so far. */
    std::string text() const
    {
        veklogger_flush();
        const char *path = veklogger_filepath();
        if (!path)
            return {};
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool contains(const std::string &needle) const { return text().find(needle) != std::string::npos; }

private:
    std::string dir_;
};
#endif
