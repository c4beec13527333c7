// vekrun: runs patchers without a window.
//
//   vekrun [--for SECONDS] [--log LEVEL] PATCHER...   (vekrun --help for all)
//
// Starts the kernel as the editor does, loads each patcher as the loader
// does, runs the scheduler and the main-thread queues until nothing is
// pending (or SECONDS have passed), frees everything and exits 0, or 1
// when a file given loaded no patcher (the others still run). Every
// console line goes to standard output as the console shows it: one line
// per console row, "name: text" (the text alone without a poster), partial
// posts joined into their row. A file that cannot be read ends the program
// with exit status 1 before anything is loaded; a wrong command line with 2.
#include "app/commandline.h"
#include "audio/audiolib.h"
#include "browser/objdb/objdata.h"
#include "browser/refpage/refpage.h"
#include "browser/xmltree/xmltree.h"
#include "environment/db/db.h"
#include "environment/environment.h"
#include "environment/packages/packages.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/regularfile.h"
#include "kernel/vek.h"
#include "objects/objects.h"
#include "parameters/mapping/parammap.h"
#include "parameters/parameters.h"
#include "patcher/headless_core.h"
#include "patcher/vekpatcher.h"
#include "style/style.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The console's rows written to standard output. A row is printed when it
// is closed (or added alone); an open row that never reached the console's
// store is dropped, as the console drops it.
class Console : public vekpatcher_headless_core {
public:
    void parameter_map_global_midievent(_midi_eventnotification *e) override { ::parameter_map_global_midievent(e); }
    void object_poststring(object *o, long kind, long flags, char *text) override
    {
        trim(text);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            add(o, name_of(o), text, flags ? flags : 7);
        }
        post_default_output(o, kind, flags, text);
    }

    // Prints an open row that the console already shows.
    void flush()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        close();
    }

private:
    struct Row {
        object *referent = nullptr;
        std::string name, text;
        bool instore = false;
    };

    static void trim(char *text)
    {
        for (size_t n = text ? std::strlen(text) : 0; n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'); n--)
            text[n - 1] = 0;
    }

    static std::string name_of(object *o)
    {
        symbol *s = object_postname(o);
        std::string name = s ? s->name : "";
        return name == "jpatcher" ? "patcher" : name;
    }

    static void print(const Row &r)
    {
        std::string line = r.name.empty() ? r.text : r.name + ": " + r.text;
        for (char &c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }

    void close()
    {
        if (open_ && open_->instore)
            print(*open_);
        open_.reset();
    }

    static void join(Row &into, const std::string &text) { into.text = into.text.empty() ? text : into.text + " " + text; }

    void add(object *o, std::string name, const char *text, long flags)
    {
        Row row;
        row.referent = o;
        row.name = std::move(name);
        row.text = text ? text : "";
        if (flags & 1) {
            if (open_ && open_->referent == o) {
                join(*open_, row.text);
                open_->instore = true;
                close();
            } else {
                close();
                print(row);
            }
            return;
        }
        if ((flags & 8) && open_ && open_->referent != o) {
            close();
            print(row);
            return;
        }
        if (flags & 2) {
            if (open_)
                join(*open_, row.text);
            else
                open_.reset(new Row(row));
        }
        if ((flags & 4) && open_)
            open_->instore = true;
    }

    std::mutex mutex_;
    std::unique_ptr<Row> open_;
};

struct Options {
    double seconds = -1;
    std::vector<std::string> files;
};

const char kUsage[] =
    "usage: vekrun [OPTION]... PATCHER...\n"
    "\n"
    "Runs patchers without a window: loads each PATCHER as the editor's loader\n"
    "does, runs the scheduler and the main-thread queues while anything is\n"
    "pending or held (a listening server, a running node script) until a quit\n"
    "is asked for (the vek object's \"quit\") or the time is up, then frees\n"
    "everything. Every console line goes to standard output as the console\n"
    "shows it: \"name: text\", one line per row.\n"
    "\n"
    "Options:\n"
    "  --for SECONDS  stop after SECONDS (0 or more; fractions allowed) even\n"
    "                 while work is pending\n"
    "  --log LEVEL    also print the log at LEVEL and above on standard error:\n"
    "                 trace, debug, info, warn, error, critical or off (the log\n"
    "                 file, vek.log in the Logs folder of the user's Vek folder,\n"
    "                 takes info and above)\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "A patcher whose name starts with \"-\" is named with its folder (./-name).\n"
    "\n"
    "Exit status:\n"
    "  0  every patcher loaded and ran\n"
    "  1  a file could not be read (nothing was run), a file loaded no patcher\n"
    "     (the others still ran), or the kernel did not start\n"
    "  2  a wrong command line: an unknown option, a missing or bad value, or\n"
    "     no patcher\n";

/* -1 to go on, else the exit status to end with at once. */
int parse(int argc, char **argv, Options &opt)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        int status = -1;
        if (vek_common_option("vekrun", kUsage, argc, argv, i, status)) {
            if (status >= 0)
                return status;
        } else if (a == "--for") {
            char *end = nullptr;
            if (i + 1 < argc)
                opt.seconds = std::strtod(argv[i + 1], &end);
            if (i + 1 >= argc || !end || end == argv[i + 1] || *end || !(opt.seconds >= 0)) {
                std::fprintf(stderr, "vekrun: --for wants a number of seconds, 0 or more%s%s\n",
                             i + 1 < argc ? ", not " : "", i + 1 < argc ? argv[i + 1] : "");
                return kVekUsageError;
            }
            i++;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return vek_unknown_option("vekrun", a);
        } else {
            opt.files.push_back(a);
        }
    }
    if (opt.files.empty()) {
        std::fprintf(stderr, "usage: vekrun [OPTION]... PATCHER... (vekrun --help for more)\n");
        return kVekUsageError;
    }
    return -1;
}

// The absolute path of a readable file, or the reason it cannot be read.
bool readable(const std::string &file, std::string &full, std::string &why)
{
    const char *refusal = regularfile_refusal(file.c_str());
    if (regularfile_refused_kind(refusal)) {
        why = refusal;
        return false;
    }
    /* Opened without waiting: a pipe put in its place meanwhile is no
     * reason to hang. */
    int fd = path_native_opencanonical(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        full = file;
        return true;
    }
    fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    close(fd);
    char resolved[PATH_MAX];
    if (!realpath(file.c_str(), resolved)) {
        why = std::strerror(errno);
        return false;
    }
    full = resolved;
    return true;
}

/* The loaded patchers still open: a patcher may have freed itself while it
 * ran, so only those among the live top-level patchers are kept. */
std::vector<void *> still_open(const std::vector<void *> &loaded)
{
    std::unordered_set<void *> live;
    patcher_eachdo([](void *p, void *arg) -> long {
        ((std::unordered_set<void *> *)arg)->insert(p);
        return 0;
    }, &live);
    std::vector<void *> out;
    for (void *p : loaded)
        if (live.count(p))
            out.push_back(p);
    return out;
}

/* Runs the main-thread side and the scheduler while anything is pending or
 * held (a listening server holds the loop), until a quit is asked for or
 * the time is up. The file watchers, held from start-up on, wait for the
 * first 100 ms of the run: a run that ends before then leaves them
 * unsubscribed and starts no thread to hear them. */
void run(double seconds)
{
    double end = systimer_gettime() + seconds * 1000.0, letgo = systimer_gettime() + 100.0;
    bool watchers_held = true;
    while (!vek_mainloop_quitrequested() && (vek_mainloop_pending() || vek_mainloop_holdcount() > 0)) {
        double now = systimer_gettime();
        if (now >= end)
            break;
        if (watchers_held && now >= letgo) {
            filewatcher_hold(0);
            watchers_held = false;
        }
        double until = watchers_held ? std::min(end, letgo) : end;
        vek_mainloop_runonce(until - now < 100 ? until - now : 100);
    }
}

void core_init() { vek_core_init(VEK_TARGET_EDITOR); }
void audiolib_start() { audiolib_load(); }

/* The start-up list: the layers' class-registration hooks before the
 * kernel makes its classes; then the vek object, the preferences, the
 * remote server and the patcher classes as a program without the
 * application's steps has them; the built-in objects, help by class name
 * and the parameters; MIDI; the first package scan (the application makes
 * it with its search path), the start-up folders, the package start-up and
 * the SQL layer in the application's order; the audio library. */
const vek_startup_step kStartup[] = {
    {"vek_objects_register", vek_objects_register},
    {"vekobj_register", vekobj_register},
    {"environment_register", environment_register},
    {"vek_style_register", vek_style_register},
    {"vek_patcher_register", vek_patcher_register},
    {"vek_core_init", core_init},
    {"vekobj_start", vekobj_start},
    {"environment_startup", environment_startup},
    {"vekobj_startremote", vekobj_startremote},
    {"vek_patcher_start", vek_patcher_start},
    {"vek_internals_init", vek_internals_init},
    {"object_refpage_init", object_refpage_init}, /* help by class name */
    {"xmltree_init", xmltree_init},
    {"objdata_init", objdata_initstep}, /* the object database and the vek object's category messages */
    {"parameter_init", parameter_init}, /* the parameter classes and host colours, on the patcher classes */
    {"sysmidi_createinstance", sysmidi_createinstance},
    {"sysmidi_initdrivers", sysmidi_initdrivers},
    {"packages_path_build", packages_path_build},
    {"packages_load_init", packages_load_init},
    {"packages_load_init_frompackages", packages_load_init_frompackages},
    {"packages_startup", packages_startup},
    {"packages_load_extensions", packages_load_extensions},
    {"db_init", db_init},
    {"packages_load_extensions_frompackages", packages_load_extensions_frompackages},
    {"audiolib_load", audiolib_start},
};

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (int status = parse(argc, argv, opt); status >= 0)
        return status;
    std::vector<std::string> paths;
    for (const std::string &file : opt.files) {
        std::string full, why;
        if (!readable(file, full, why)) {
            std::fprintf(stderr, "vekrun: can't read %s: %s\n", file.c_str(), why.c_str());
            return 1;
        }
        paths.push_back(full);
    }

    static Console console;
    vekcore_set_interface(&console);
    vek_core_setargs(argc, (const char *const *)argv);
    vek_core_startlogging();
    filewatcher_hold(1);
    vek_startup_run(kStartup, (long)(sizeof kStartup / sizeof kStartup[0]));
    if (!vek_core_isinitialized()) {
        std::fprintf(stderr, "vekrun: the kernel did not start\n");
        return 1;
    }

    std::vector<void *> patchers;
    bool failed = false;
    for (const std::string &full : paths) {
        char name[VEK_FILENAME_MAX];
        short path = 0;
        if (path_frompathname(full.c_str(), &path, name) != 0) {
            error("vekrun: can't find the folder of %s", full.c_str());
            failed = true;
            continue;
        }
        if (void *p = fileload(name, path)) {
            patchers.push_back(p);
        } else {
            error("vekrun: no patcher loaded from %s", name);
            failed = true;
        }
    }
    run(opt.seconds >= 0 ? opt.seconds : 1e12);

    for (void *p : still_open(patchers))
        object_free(p);
    quittask_exec(); /* stops a server still listening, frees the MIDI layer */
    audiolib_unload_atexit();
    console.flush();
    parameter_free();
    vek_core_deinit();
    vekcore_set_interface(nullptr);
    return failed ? 1 : 0;
}
