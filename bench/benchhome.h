// What the benchmarks that run in a home of their own share: the clock in
// milliseconds and a fresh home folder under /tmp (HOME and the XDG data
// and settings folders pointed into it), which the benchmark removes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

namespace benchhome {

inline double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// name: the folder's name before its unique end, e.g. "vek-dbbench".
inline std::string make_home(const char *name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    std::string home = mkdtemp(pattern.data());
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    return home;
}

} // namespace benchhome
