/* The desktop's programs started without a shell: each argument is one
 * argv entry, the child's output goes nowhere and a detached thread reaps it. */
#include "environment/shell/desktopopen.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

bool starts_with(const std::string &s, const char *prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

/* Starts argv[0] from PATH; wait: the exit status is returned, else the child is reaped later. */
int spawn(const std::vector<std::string> &args, bool wait, int *status)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return err;
    if (wait) {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (status)
            *status = st;
    } else {
        std::thread([pid] {
            int st = 0;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return 0;
}

/* A file URI with every byte but the unreserved ones and "/" escaped, so it
 * stands whole inside the gdbus argument's quotes. */
std::string file_uri(const std::string &native)
{
    static const char *hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : native) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri.push_back((char)c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return uri;
}

std::string percent_decoded(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
            std::isxdigit((unsigned char)s[i + 2])) {
            out.push_back((char)std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

struct workspace {
    object ob;
};
vekclass *s_workspace_class = nullptr;

void *workspace_new(void) { return object_alloc(s_workspace_class); }

void workspace_revealinfinder(workspace *, short folder, const char *name)
{
    char native[VEK_PATH_MAX];
    if (path_toabsolutesystempath(folder, name ? name : "", native) != 0) {
        error("workspace: no such folder to show");
        return;
    }
    int err = desktop_reveal(native);
    if (err != 0)
        error("could not show %s in the file manager: %s", native, std::strerror(err));
}

/* The file in a named program (found on PATH), given as its one argument. */
void workspace_open(workspace *, short folder, const char *name, symbol *program)
{
    char native[VEK_PATH_MAX];
    if (path_toabsolutesystempath(folder, name ? name : "", native) != 0) {
        error("workspace: no such file to open");
        return;
    }
    int err = desktop_openwith(program ? program->name : nullptr, native);
    if (err != 0)
        error("could not open %s with %s: %s", native, program && *program->name ? program->name : "no program",
              std::strerror(err));
}

} // namespace

VEK_BEGIN_C

int desktop_openwith(const char *program, const char *native)
{
    if (!program || !*program || !native || native[0] != '/')
        return EINVAL;
    return spawn({program, native}, false, nullptr);
}

int desktop_openurl(const char *url)
{
    if (!url || !*url)
        return EINVAL;
    std::string u = url;
    if (!starts_with(u, "http:") && !starts_with(u, "https:")) {
        if (!starts_with(u, "file:"))
            return EINVAL;
        std::string path = u.substr(5);
        if (starts_with(path, "//"))
            path = path.substr(2);
        if (starts_with(path, "localhost/"))
            path = path.substr(9);
        path = percent_decoded(path);
        struct stat st = {};
        if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
            return EINVAL;
    }
    return spawn({"xdg-open", u}, false, nullptr);
}

int desktop_reveal(const char *native)
{
    if (!native || native[0] != '/')
        return EINVAL;
    struct stat st = {};
    if (stat(native, &st) != 0)
        return errno;
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus) {
        int status = 0;
        std::string items = "['" + file_uri(native) + "']";
        if (spawn({"gdbus", "call", "--session", "--timeout", "5", "--dest", "org.freedesktop.FileManager1",
                   "--object-path", "/org/freedesktop/FileManager1", "--method",
                   "org.freedesktop.FileManager1.ShowItems", items, ""},
                  true, &status) == 0 &&
            WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return 0;
    }
    std::string folder = native;
    if (!S_ISDIR(st.st_mode)) {
        size_t slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return spawn({"xdg-open", folder}, false, nullptr);
}

void workspace_initclass(void)
{
    if (s_workspace_class)
        return;
    vekclass *c = class_new("workspace", (method)workspace_new, nullptr, sizeof(workspace), nullptr, 0);
    class_addmethod(c, (method)workspace_revealinfinder, "revealinfinder", ATOM_CANT, 0);
    class_addmethod(c, (method)workspace_open, "open", ATOM_CANT, 0);
    class_register(VEK_SYM("nobox"), c);
    s_workspace_class = c;
}

VEK_END_C
