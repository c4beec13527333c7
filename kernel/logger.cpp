/* The log: one spdlog logger "vek" writing to a rotating file in the support
 * folder's "Logs" and, when the command line asks for it, to a coloured
 * stderr sink.
 *
 * The logger is made on the first line logged if veklogger_init has not run,
 * so code logging during start-up (or in a test) never finds it missing. The
 * state lives in a heap record that is never destroyed, so lines logged by
 * static destructors at exit still find a logger.
 */
#include "kernel/logger.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr size_t kFileBytes = 104857600;
constexpr size_t kFileCount = 5;
const char *const kPattern = "[%Y-%m-%d %H:%M:%S.%f %l] [%t] %v";
const char *const kLevelNames[] = {"trace", "debug", "info", "warn", "error", "critical", "off"};

struct logstate {
    std::mutex lock;
    std::shared_ptr<spdlog::logger> logger;
    std::string filepath;   /* empty when there is no file sink */
};

logstate &state()
{
    static logstate *s = new logstate;
    return *s;
}

/* "$XDG_DATA_HOME/Orbel/Vek <major>/Logs", with ~/.local/share by default. */
std::string default_logfolder()
{
    std::string base;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    std::string version = VEK_VERSION_STRING;
    return base + "/Orbel/Vek " + version.substr(0, version.find('.')) + "/Logs";
}

bool make_folders(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) /* the usual case: an earlier run made it */
        return S_ISDIR(st.st_mode);
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* Builds the logger; console_level < 0 means no console sink was asked for. */
std::shared_ptr<spdlog::logger> make_logger(const std::string &folder, long console_level, std::string &filepath)
{
    std::vector<spdlog::sink_ptr> sinks;
    filepath.clear();
    if (make_folders(folder)) {
        try {
            std::string path = folder + "/vek.log";
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, kFileBytes, kFileCount));
            filepath = path;
        } catch (const std::exception &) {
        }
    }
    if (console_level >= 0 || sinks.empty()) {
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        if (console_level >= 0)
            console->set_level((spdlog::level::level_enum)console_level);
        sinks.push_back(console);
    }
    auto logger = std::make_shared<spdlog::logger>("vek", sinks.begin(), sinks.end());
    logger->set_pattern(kPattern);
    logger->flush_on(spdlog::level::trace);
    /* The file always gets info and above; a more talkative console level
     * lowers the logger's threshold so its lines get through. */
    long level = VEKLOG_INFO;
    if (console_level >= 0 && console_level < level)
        level = console_level;
    logger->set_level((spdlog::level::level_enum)level);
    return logger;
}

std::shared_ptr<spdlog::logger> current()
{
    logstate &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.logger)
        s.logger = make_logger(default_logfolder(), -1, s.filepath);
    return s.logger;
}

spdlog::level::level_enum clamp_level(long level)
{
    if (level < VEKLOG_TRACE)
        level = VEKLOG_TRACE;
    if (level > VEKLOG_CRITICAL)
        level = VEKLOG_CRITICAL;
    return (spdlog::level::level_enum)level;
}

void write_line(spdlog::logger *logger, spdlog::level::level_enum lvl, const char *fmt, va_list args)
{
    if (!logger->should_log(lvl))
        return;
    char stackbuf[1024];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackbuf, sizeof stackbuf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return;
    std::unique_ptr<char[]> heapbuf;
    char *text = stackbuf;
    if ((size_t)n >= sizeof stackbuf) {
        heapbuf.reset(new char[(size_t)n + 1]);
        std::vsnprintf(heapbuf.get(), (size_t)n + 1, fmt, args);
        text = heapbuf.get();
    }
    /* Callers end lines with "\n" out of habit; the sink adds its own. */
    size_t len = (size_t)n;
    if (len && text[len - 1] == '\n')
        --len;
    try {
        logger->log(spdlog::source_loc{}, lvl, spdlog::string_view_t(text, len));
    } catch (const std::exception &) {
    }
}

} // namespace

VEK_BEGIN_C

void veklogger_init(int argc, const char *const *argv, const char *logfolder)
{
    long console_level = -1;
    for (int i = 0; argv && i + 1 < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--log") == 0) {
            long l = veklogger_levelfromname(argv[i + 1]);
            if (l >= 0)
                console_level = l;
        }
    }
    std::string folder = logfolder && *logfolder ? std::string(logfolder) : default_logfolder();
    std::string path;
    auto logger = make_logger(folder, console_level, path);
    logstate &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.logger)
        s.logger->flush();
    s.logger = logger;
    s.filepath = path;
}

void veklogger_shutdown(void)
{
    logstate &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.logger)
        s.logger->flush();
    s.logger.reset();
    s.filepath.clear();
}

void *veklogger_get(void)
{
    logstate &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.logger.get();
}

void veklogger_vlog(void *logger, long level, const char *fmt, va_list args)
{
    if (!fmt)
        return;
    std::shared_ptr<spdlog::logger> keep;
    spdlog::logger *l = (spdlog::logger *)logger;
    if (!l) {
        keep = current();
        l = keep.get();
    }
    write_line(l, clamp_level(level), fmt, args);
}

void veklogger_log(void *logger, long level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    veklogger_vlog(logger, level, fmt, args);
    va_end(args);
}

void veklogger_setlevel(long level)
{
    if (level < VEKLOG_TRACE || level > VEKLOG_OFF)
        return;
    current()->set_level((spdlog::level::level_enum)level);
}

long veklogger_getlevel(void)
{
    return (long)current()->level();
}

long veklogger_levelfromname(const char *name)
{
    if (!name)
        return -1;
    for (long i = 0; i <= VEKLOG_OFF; ++i)
        if (std::strcmp(name, kLevelNames[i]) == 0)
            return i;
    return -1;
}

void veklogger_flush(void)
{
    current()->flush();
}

const char *veklogger_filepath(void)
{
    current();
    logstate &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.filepath.empty() ? nullptr : s.filepath.c_str();
}

void cpost(const char *fmt, ...)
{
    const char *env = std::getenv("VEK_LOGGING");
    if (env && std::strcmp(env, "disabled") == 0)
        return;
    va_list args;
    va_start(args, fmt);
    veklogger_vlog(nullptr, VEKLOG_INFO, fmt, args);
    va_end(args);
}

VEK_END_C
