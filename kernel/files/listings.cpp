/* The names of the folders the search-path walk read, kept so a lookup in
 * a folder the file-name cache does not hold (every one before the cache
 * is built) can tell a name is absent without asking the system for it.
 *
 * A listing answers only while its folder is the one it was read from:
 * same device and inode, same modification and change times, taken by one
 * stat of the folder for each search. An entry made, removed or renamed in
 * a folder changes its modification time to the time of the change, so a
 * listing is kept only when its folder's time is older than the reading
 * by more than a file system's time granularity: a later change then
 * always gives a time unlike the one kept (a time set back over a change
 * still leaves the change time new). A listing tells absence only;
 * a name it holds is looked up as before, so its answers are those of the
 * system at the stat. A folder that may match names by case (a folding
 * file system or folder) finds a name another case of which it holds: a
 * name is absent only when no entry is it in any case, and only ASCII
 * names without '~' (short-name aliases) are told, from listings of ASCII
 * names alone, where folding and normalizing change nothing else. */
#include "kernel/files/files_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr time_t kGranularity = 2; /* seconds: the coarsest file times (FAT) */

struct listing {
    dev_t dev;
    ino_t ino;
    timespec mtime, ctime;
    std::vector<std::string> names; /* all ASCII, in lower case, sorted */
};

struct listingstate {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const listing>> folders;
    std::atomic<long> answers{0};
};

listingstate &ls()
{
    static listingstate *s = new listingstate;
    return *s;
}

/* The name in ASCII lower case; false when it is not all ASCII. */
bool lowered(const char *name, std::string &out)
{
    out.clear();
    for (const char *c = name; *c; c++) {
        if ((unsigned char)*c >= 0x80)
            return false;
        out += (char)(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    }
    return true;
}

} // namespace

struct folderreader {
    int fd = -1;
    struct stat st = {};
    long length = 0, next = 0;
    bool ended = false, keep = false;
    std::vector<std::string> names;   /* every entry read, when kept */
    alignas(8) char buffer[32768];
    ~folderreader()
    {
        if (fd >= 0)
            close(fd);
    }
};

struct folderreader *folderreader_open(const std::string &native, bool keep)
{
    int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return nullptr;
    folderreader *r = new folderreader;
    r->fd = fd;
    r->keep = keep && fstat(fd, &r->st) == 0;
    return r;
}

/* The next entry, null at the end or on error. */
const struct dirent64 *folderreader_next(folderreader *r)
{
    if (r->next >= r->length) {
        ssize_t n = getdents64(r->fd, r->buffer, sizeof r->buffer);
        if (n <= 0) {
            r->ended = n == 0;
            return nullptr;
        }
        r->length = (long)n;
        r->next = 0;
    }
    const struct dirent64 *e = (const struct dirent64 *)(r->buffer + r->next);
    r->next += e->d_reclen;
    if (r->keep && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        r->names.push_back(e->d_name);
    return e;
}

void folderreader_close(folderreader *r, const std::string &native)
{
    if (r->keep && r->ended)
        folderlisting_keep(native, r->st, std::move(r->names));
    delete r;
}

void folderlisting_keep(const std::string &native, const struct stat &st, std::vector<std::string> names)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    listingstate &s = ls();
    std::lock_guard<std::mutex> guard(s.lock);
    if (st.st_mtim.tv_sec + kGranularity >= now.tv_sec) {
        s.folders.erase(native); /* changed too lately to tell a later change by its time */
        return;
    }
    auto l = std::make_shared<listing>();
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    l->mtime = st.st_mtim;
    l->ctime = st.st_ctim;
    for (std::string &n : names) {
        std::string low;
        if (!lowered(n.c_str(), low)) {
            s.folders.erase(native); /* a name folding or normalizing may change: no listing tells */
            return;
        }
        n = std::move(low);
    }
    std::sort(names.begin(), names.end());
    l->names = std::move(names);
    s.folders[native] = std::move(l);
}

void folderlisting_forget_all(void)
{
    listingstate &s = ls();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folders.clear();
}

std::shared_ptr<const void> folderlisting_current(const std::string &native)
{
    std::shared_ptr<const listing> l;
    {
        listingstate &s = ls();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.folders.find(native);
        if (it == s.folders.end())
            return nullptr;
        l = it->second;
    }
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || st.st_dev != l->dev || st.st_ino != l->ino ||
        !same_time(st.st_mtim, l->mtime) || !same_time(st.st_ctim, l->ctime))
        return nullptr;
    return l;
}

bool folderlisting_lacks(const std::shared_ptr<const void> &current, const char *name)
{
    if (!current || !name || !*name || std::strchr(name, '/') || std::strchr(name, '~') || !std::strcmp(name, ".") ||
        !std::strcmp(name, ".."))
        return false;
    const listing &l = *static_cast<const listing *>(current.get());
    std::string low;
    if (!lowered(name, low) || std::binary_search(l.names.begin(), l.names.end(), low))
        return false;
    ls().answers.fetch_add(1, std::memory_order_relaxed);
    return true;
}

long folderlisting_answers(void)
{
    return ls().answers.load(std::memory_order_relaxed);
}
