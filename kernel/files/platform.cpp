/* The platform's folder services: the user's home, desktop, documents and
 * application-support folders and the users' shared folder (XDG rules),
 * and copying, moving and deleting files and whole folders.
 *
 * Whole-folder deletion never follows a symbolic link and never touches
 * the root, the home, the support or the documents folder itself; copies
 * never replace an existing folder and never copy a folder into itself. */
#include "kernel/files/atomicfile.h"
#include "kernel/files/files_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool is_dir(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string env_folder(const char *var, const std::string &fallback)
{
    const char *v = std::getenv(var);
    if (v && v[0] == '/')
        return v;
    return fallback;
}

/* mkdir -p with the given mode for the folders it makes. */
bool make_folders(const std::string &path, mode_t mode)
{
    if (is_dir(path))
        return true;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || (slash > 0 && !make_folders(path.substr(0, slash), mode)))
        return false;
    return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}


/* Copies one regular file or link to dst, replacing what is at dst (a link
 * there is replaced, not followed) in one step. */
short copy_item(const std::string &src, const std::string &dst)
{
    struct stat st;
    if (lstat(src.c_str(), &st) != 0)
        return -1;
    if (S_ISLNK(st.st_mode)) {
        char link[PATH_MAX];
        ssize_t n = readlink(src.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return -1;
        return atomicfile_replace_with_link(dst, std::string(link, (size_t)n)) == 0 ? 0 : -1;
    }
    if (!S_ISREG(st.st_mode))
        return -1;
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    atomicfile_options options;
    options.mode = (int)(st.st_mode & 07777);
    options.follow_links = false;
    int err = atomicfile_replace(dst, [&](int out) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (!copy_bytes(in, out) || futimens(out, times) != 0)
            return errno ? errno : EIO;
        return 0;
    }, options);
    close(in);
    return err ? -1 : 0;
}

} // namespace

/* Copies what is left of in to out; false on a read or write error. */
bool copy_bytes(int in, int out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

bool path_name_excluded(const char *name, _atomarray *exclusions)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!exclusions || atomarray_getatoms(exclusions, &count, &atoms) != 0)
        return false;
    for (long i = 0; i < count; i++) {
        symbol *s = atom_getsym(atoms + i);
        if (s && s->name[0] && std::strcmp(s->name, name) == 0)
            return true;
    }
    return false;
}

namespace {

/* Copies the folder src to the new folder dst (made with src's
 * permissions), item by item: folders recursively, files and links through
 * copy_item, excluded names skipped at every level. Links are copied as
 * links, never followed. A failed item fails the copy; the others are
 * still copied. */
short copy_tree(const fs::path &src, const fs::path &dst, _atomarray *exclusions)
{
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(src, ec)) || !fs::create_directory(dst, src, ec) || ec)
        return -1;
    fs::directory_iterator it(src, ec);
    if (ec)
        return -1;
    short result = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        fs::path name = it->path().filename();
        if (path_name_excluded(name.c_str(), exclusions))
            continue;
        std::error_code sec;
        fs::file_status st = it->symlink_status(sec);
        if (sec)
            continue;
        short err = fs::is_directory(st) ? copy_tree(it->path(), dst / name, exclusions)
                                         : copy_item(it->path(), dst / name);
        if (err)
            result = err;
    }
    return ec ? -1 : result;
}

/* Removes a folder and everything in it; a link inside is removed itself,
 * never followed. */
short remove_tree(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
    return ec ? -1 : 0;
}

/* A real folder inside the named parent that may be removed. */
bool deletable(const std::string &parent, const char *name, std::string &full)
{
    if (!path_valid_itemname(name) || parent.empty())
        return false;
    full = native_join(parent, name);
    struct stat st;
    if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    for (const std::string &p : {path_home_native(), path_appsupport_native(), path_documents_native()}) {
        char canon[PATH_MAX];
        if (!p.empty() && realpath(p.c_str(), canon) && full == canon)
            return false;
    }
    return full != "/";
}

bool inside(const std::string &path, const std::string &folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || path[folder.size()] == '/'));
}

} // namespace

std::string path_home_native()
{
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string path_desktop_native()
{
    return env_folder("XDG_DESKTOP_DIR", path_home_native() + "/Desktop");
}

std::string path_documents_native()
{
    return env_folder("XDG_DOCUMENTS_DIR", path_home_native() + "/Documents");
}

std::string path_appsupport_native()
{
    return env_folder("XDG_DATA_HOME", path_home_native() + "/.local/share");
}

/* The first folder of XDG_DATA_DIRS, /usr/local/share by default. */
std::string path_shared_native()
{
    const char *dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs && dirs[0] == '/') {
        const char *colon = std::strchr(dirs, ':');
        return colon ? std::string(dirs, (size_t)(colon - dirs)) : std::string(dirs);
    }
    return "/usr/local/share";
}

bool path_make_folders_native(const std::string &path)
{
    return !path.empty() && path[0] == '/' && make_folders(path, 0755);
}

VEK_BEGIN_C

short cocoa_utils_appsupportfolderpath(short *outpath)
{
    if (!outpath)
        return -1;
    *outpath = 0;
    std::string folder = path_appsupport_native();
    if (!make_folders(folder, 0700))
        return -1;
    *outpath = path_fromnative(folder);
    return *outpath ? 0 : -1;
}

short cocoa_utils_usersharedfolderpath(short *outpath)
{
    if (!outpath)
        return -1;
    *outpath = path_fromnative(path_shared_native());
    return *outpath ? 0 : -1;
}

short cocoa_utils_copyfile(const char *src, const char *dst)
{
    if (!src || !dst)
        return -1;
    return copy_item(src, dst);
}

short cocoa_utils_movefile(const char *src, const char *dst)
{
    if (!src || !dst)
        return -1;
    if (renameat2(AT_FDCWD, src, AT_FDCWD, dst, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EXDEV)
        return -1;
    struct stat st;
    if (lstat(dst, &st) == 0)
        return -1;
    if (copy_item(src, dst) != 0)
        return -1;
    return unlink(src) == 0 ? 0 : -1;
}

short cocoa_utils_path_copyfolder(short srcpath, short dstpath, const char *name, short *newpath,
                                  _atomarray *exclusions, long move)
{
    std::string src = path_native(srcpath), parent = path_native(dstpath);
    if (src.empty() || parent.empty() || !path_valid_itemname(name) || inside(parent, src))
        return -1;
    std::string dst = native_join(parent, name);
    struct stat st;
    if (lstat(dst.c_str(), &st) == 0)
        return -1;   /* never replaces an existing folder */
    short err = -1;
    if (move) {
        if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
            err = 0;
        else if (errno == EXDEV && copy_tree(src, dst, nullptr) == 0)
            err = remove_tree(src);
    } else {
        err = copy_tree(src, dst, exclusions);
    }
    if (err == 0 && newpath)
        *newpath = path_fromnative(dst);
    return err;
}

short cocoa_utils_path_deletefolder(short path, const char *name)
{
    std::string full;
    if (!deletable(path_native(path), name, full))
        return -1;
    return remove_tree(full);
}

VEK_END_C
