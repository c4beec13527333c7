/* Replacing a file through a temporary beside it. The temporary is created
 * exclusively (O_EXCL) with mode 0666, so the process umask shapes a new
 * file's mode without touching the umask itself, and lives in the target's
 * own folder, so the final rename never crosses a file system: a reader of
 * the target sees the old content or the new, never a part. */
#include "kernel/files/atomicfile.h"
#include "kernel/files/files_internal.h"
#include "kernel/files/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;   /* as the kernel's own limit on a link chain */
constexpr int kNameTries = 100;

int last_error()
{
    return errno ? errno : EIO;
}

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string random_tag()
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    /* On the heap from a thread's first temporary: in the thread's static
     * block its 5 KB would be cleared at the start of every thread. */
    thread_local std::unique_ptr<std::mt19937> gen;
    if (!gen)
        gen.reset(new std::mt19937(std::random_device{}()));
    std::uniform_int_distribution<size_t> pick(0, sizeof chars - 2);
    std::string tag;
    for (int i = 0; i < VEK_ATOMICFILE_TEMP_RANDOM; i++)
        tag += chars[pick(*gen)];
    return tag;
}

std::string temp_name(const std::string &target)
{
    std::string folder = folder_of(target);
    std::string name = VEK_ATOMICFILE_TEMP_PREFIX + leaf_of(target) + "." + random_tag() + VEK_ATOMICFILE_TEMP_SUFFIX;
    return target.find('/') == std::string::npos ? name : (folder == "/" ? "/" : folder + "/") + name;
}

/* The temporaries this process is writing now, which are never stale;
 * made at the first save, so a run that saves nothing never touches it. */
std::mutex s_writinglock;

std::set<std::string> &s_writing()
{
    static std::set<std::string> *s = new std::set<std::string>;
    return *s;
}

void writing(const std::string &tmp, bool on)
{
    std::lock_guard<std::mutex> guard(s_writinglock);
    if (on)
        s_writing().insert(tmp);
    else
        s_writing().erase(tmp);
}

bool being_written(const std::string &tmp)
{
    std::lock_guard<std::mutex> guard(s_writinglock);
    return s_writing().count(tmp) != 0;
}

/* Creates a fresh temporary beside target; its name goes to tmp. It is
 * created with no more permission than the file will have (create), so a
 * private file is never readable by others while it is written. */
int open_temp(const std::string &target, std::string &tmp, mode_t create)
{
    for (int i = 0; i < kNameTries; i++) {
        tmp = temp_name(target);
        writing(tmp, true);
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, create);
        if (fd >= 0)
            return fd;
        writing(tmp, false);
        if (errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

/* The permission bits to give the new file: asked for, the target's, or
 * -1 to keep what the umask gave the temporary. */
int wanted_mode(const std::string &target, int asked)
{
    if (asked >= 0)
        return asked & 07777;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return (int)(st.st_mode & 07777);
    return -1;
}

int sync_folder(const std::string &path)
{
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_error();
    int err = fsync(fd) == 0 || errno == EINVAL ? 0 : last_error();
    close(fd);
    return err;
}

/* Renames tmp over target and syncs the folder (when asked); removes tmp on failure. */
int commit(const std::string &tmp, const std::string &target, int err, bool sync = true)
{
    if (!err && rename(tmp.c_str(), target.c_str()) != 0)
        err = last_error();
    if (err)
        unlink(tmp.c_str());
    writing(tmp, false);
    return err || !sync ? err : sync_folder(target);
}

int write_all(int fd, const char *data, size_t size)
{
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? last_error() : EIO;
        done += (size_t)n;
    }
    return 0;
}

/* ---- the folders already listed for stale temporaries ----
 * A folder is listed again only when its modification time moved, which
 * every entry made, removed or renamed in it does. A listing is kept only
 * when the folder's time lies well before the listing began, so a change in
 * the same clock tick as the listing (file times are coarse) still moves it. */
constexpr time_t kTimeMargin = 3; /* seconds: above the coarsest file time steps */

struct listedfolder {
    dev_t dev;
    ino_t ino;
    timespec mtime;
    std::vector<std::string> temporaries; /* entries named as some file's temporary */
};

std::mutex s_listedlock;
std::map<std::string, listedfolder> s_listed;

/* Whether entry is named as a temporary of some file. */
bool temporary_shaped(const char *entry)
{
    size_t pre = std::strlen(VEK_ATOMICFILE_TEMP_PREFIX), suf = std::strlen(VEK_ATOMICFILE_TEMP_SUFFIX);
    size_t len = std::strlen(entry), tail = 1 + VEK_ATOMICFILE_TEMP_RANDOM + suf;
    return len > pre + tail && std::strncmp(entry, VEK_ATOMICFILE_TEMP_PREFIX, pre) == 0 &&
           entry[len - tail] == '.' && std::strcmp(entry + len - suf, VEK_ATOMICFILE_TEMP_SUFFIX) == 0;
}

std::vector<std::string> list_temporaries(const std::string &folder)
{
    std::vector<std::string> found;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (temporary_shaped(e->d_name))
                found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

/* The temporaries in folder, from its last listing while the folder is
 * unchanged since. */
std::vector<std::string> temporaries_in(const std::string &folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    std::lock_guard<std::mutex> guard(s_listedlock);
    auto at = s_listed.find(folder);
    if (at != s_listed.end() && at->second.dev == st.st_dev && at->second.ino == st.st_ino &&
        same_time(at->second.mtime, st.st_mtim))
        return at->second.temporaries;
    timespec began;
    clock_gettime(CLOCK_REALTIME, &began);
    std::vector<std::string> found = list_temporaries(folder);
    if (st.st_mtim.tv_sec + kTimeMargin < began.tv_sec)
        s_listed[folder] = listedfolder{st.st_dev, st.st_ino, st.st_mtim, found};
    else if (at != s_listed.end())
        s_listed.erase(at);
    return found;
}

} // namespace

std::string atomicfile_resolve(const std::string &path)
{
    std::string at = path;
    for (int i = 0; i < kMaxLinks; i++) {
        char link[PATH_MAX];
        ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return at;
        link[n] = 0;
        if (link[0] == '/' || at.find('/') == std::string::npos)
            at = link;
        else
            at = folder_of(at) + "/" + link;
    }
    return at;
}

int atomicfile_replace(const std::string &path, const std::function<int(int fd)> &fill,
                       const atomicfile_options &options)
{
    if (path.empty() || !fill)
        return EINVAL;
    std::string target = options.follow_links ? atomicfile_resolve(path) : path;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && !options.follow_links))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; /* a folder, device, pipe or socket is never replaced */
    if (options.remove_stale)
        atomicfile_removestale(target.c_str());
    int mode = wanted_mode(target, options.mode);
    std::string tmp;
    int fd = open_temp(target, tmp, mode >= 0 ? (mode_t)(mode & 0777) : 0666);
    if (fd < 0)
        return last_error();
    int err = fill(fd);
    if (!err && mode >= 0 && fchmod(fd, (mode_t)mode) != 0)
        err = last_error();
    if (!err && options.sync && fsync(fd) != 0)
        err = last_error();
    if (close(fd) != 0 && !err)
        err = last_error();
    return commit(tmp, target, err, options.sync);
}

int atomicfile_replace_with_link(const std::string &path, const std::string &linktext)
{
    if (path.empty() || linktext.empty())
        return EINVAL;
    for (int i = 0; i < kNameTries; i++) {
        std::string tmp = temp_name(path);
        if (symlink(linktext.c_str(), tmp.c_str()) == 0)
            return commit(tmp, path, 0);
        if (errno != EEXIST)
            return last_error();
    }
    return EEXIST;
}

VEK_BEGIN_C

int atomicfile_write(const char *path, const void *data, size_t size)
{
    if (!path || (size && !data))
        return EINVAL;
    return atomicfile_write(std::string(path), data, size, atomicfile_options());
}

int atomicfile_holds(const char *path, const void *data, size_t size)
{
    if (!path || (size && !data))
        return 0;
    int fd = regularfile_open(path, nullptr);
    if (fd < 0)
        return 0;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && (size_t)st.st_size == size;
    char buf[4096];
    for (size_t done = 0; same && done < size;) {
        ssize_t n = read(fd, buf, std::min(sizeof buf, size - done));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && std::memcmp(buf, (const char *)data + done, (size_t)n) == 0;
        done += n > 0 ? (size_t)n : 0;
    }
    close(fd);
    return same ? 1 : 0;
}

int atomicfile_istemporary(const char *entry, const char *target)
{
    if (!entry || !target || !*target)
        return 0;
    size_t pre = std::strlen(VEK_ATOMICFILE_TEMP_PREFIX), suf = std::strlen(VEK_ATOMICFILE_TEMP_SUFFIX);
    size_t tlen = std::strlen(target);
    return std::strlen(entry) == pre + tlen + 1 + VEK_ATOMICFILE_TEMP_RANDOM + suf && temporary_shaped(entry) &&
           std::strncmp(entry + pre, target, tlen) == 0;
}

long atomicfile_removestale(const char *path)
{
    if (!path || !*path)
        return 0;
    std::string target = path, folder = folder_of(target), leaf = leaf_of(target);
    std::vector<std::string> stale;
    for (const std::string &entry : temporaries_in(folder))
        if (atomicfile_istemporary(entry.c_str(), leaf.c_str()))
            stale.push_back(target.find('/') == std::string::npos ? entry
                                                                 : (folder == "/" ? "/" : folder + "/") + entry);
    long removed = 0;
    for (const std::string &tmp : stale)
        if (!being_written(tmp) && unlink(tmp.c_str()) == 0)
            removed++;
    return removed;
}

VEK_END_C

int atomicfile_write(const std::string &path, const void *data, size_t size, const atomicfile_options &options)
{
    if (size && !data)
        return EINVAL;
    return atomicfile_replace(path, [&](int fd) { return write_all(fd, (const char *)data, size); }, options);
}
