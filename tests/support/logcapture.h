// Log capture: points the "vek" logger at a fresh temporary folder for the
// life of the object, so a test can read back exactly the lines it caused.
#pragma once
#include "kernel/logger.h"
#include "tests/support/tempfolder.h"

#include <string>

class LogCapture {
public:
    LogCapture() : folder_("vek-logtest") { veklogger_init(0, nullptr, folder_.root().c_str()); }
    ~LogCapture() { veklogger_shutdown(); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    const std::string &dir() const { return folder_.root(); }
    /* Everything written to the current log file so far. */
    std::string text() const
    {
        veklogger_flush();
        const char *path = veklogger_filepath();
        return path ? vektest::read_file(path) : std::string();
    }
    bool contains(const std::string &needle) const { return text().find(needle) != std::string::npos; }

private:
    vektest::TempFolder folder_;
};
