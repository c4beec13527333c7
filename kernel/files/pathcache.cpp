/* The file-name cache (nobox class "pathcache_fast"): the names of every
 * cached folder's items in a hash table of a fixed bucket count, and an
 * inotify watch on each folder.
 *
 * Only the main thread changes the table. A small watcher thread per cache
 * reads the inotify descriptor, records which folders changed and sets a
 * queue element; on the main thread the element's task (pathcache_fast_poll)
 * rescans exactly those folders and then calls the folder-changed callback
 * with each. A lookup first applies the rescans still waiting, so it never
 * answers from a listing the watch already knows to be stale. When two
 * cached folders hold one name, the folder cached first wins. */
#include "kernel/files/files_internal.h"
#include "kernel/once.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds the folder and type for a bare file name without touching the disk, unless a recorded
// change has to be rescanned first. Folder records hold the names they contributed, so the
// matching table entries can be found and erased again. Change notices travel from the watcher
// through two sets: rescans until the listing is renewed, then notices until the callback has run.
// A lookup moves folders only as far as the second set, leaving the callback to
// pathcache_fast_poll. The mutex covers those sets and the watch map; buckets and folder records
// have no lock and must stay on the main thread.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_CLOSE_WRITE | IN_ATTRIB | IN_ONLYDIR;

// One name in one folder. The folder's seq is copied in, so a lookup can rank equal names without
// consulting the folder records.
struct cacheentry {
    std::string name;
    short path;
    t_fourcc type;
    long seq;   /* the folder's place in caching order */
};

struct cachefolder {
    std::string native;
    // -1 means no watch: the record exists only for single files, or inotify could not supply one.
    int wd = -1;
    long seq = 0;
    bool listed = false;              /* added as a folder, not only for single files */
    std::vector<std::string> names;
    std::vector<std::string> extra;   /* single files added with pathcache_fast_addfile */
};

struct cachedata {
    std::vector<std::vector<cacheentry>> buckets;
    std::unordered_map<short, cachefolder> folders;
    long seq = 0;
    pathcache_folderchanged_fn fn = nullptr;
    void *fndata = nullptr;
    /* shared with the watcher thread */
    std::mutex lock;
    // Maps a watch descriptor to its path id. The main thread writes it and the watcher reads it,
    // both under lock.
    std::unordered_map<int, short> wds;
    std::set<short> rescans;   /* changed, not rescanned yet */
    std::set<short> notices;   /* rescanned, callback not called yet */
    int ifd = -1, stopfd = -1;
    std::thread watcher;
    qelem *task = nullptr;
    bool warned = false;
};

struct pathcache {
    object ob;
    cachedata *d;
};

vekclass *s_cacheclass;

// Multiplies by 33 and adds each byte, so "a" gives 5381 * 33 + 97 = 177670, which is bucket 70 of
// 100. The bucket count must not change once names are stored, or they would be sought in the
// wrong bucket.
size_t bucket_of(const cachedata &d, const char *name)
{
    size_t h = 5381;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        h = h * 33 + *p;
    return h % d.buckets.size();
}

void insert_name(cachedata &d, short path, long seq, const std::string &name, t_fourcc type)
{
    d.buckets[bucket_of(d, name.c_str())].push_back({name, path, type, seq});
}

// Removes at most one entry matching both path and name; the same name in other folders stays.
void erase_name(cachedata &d, short path, const std::string &name)
{
    auto &b = d.buckets[bucket_of(d, name.c_str())];
    for (size_t i = 0; i < b.size(); i++)
        if (b[i].path == path && b[i].name == name) {
            // Filling the gap with the last entry avoids shifting the rest. Bucket order therefore
            // means nothing, and lookups have to compare seq.
            b[i] = b.back();
            b.pop_back();
            return;
        }
}

bool skipped_item(const char *name)
{
    return !std::strcmp(name, ".") || !std::strcmp(name, "..") || !std::strcmp(name, ".DS_Store");
}

/* Lists a folder's items into the table; false when it cannot be listed. */
bool list_folder(cachedata &d, short path, cachefolder &f)
{
    DIR *dir = opendir(f.native.c_str());
    if (!dir)
        return false;
    while (struct dirent *e = readdir(dir)) {
        if (skipped_item(e->d_name))
            continue;
        bool folder = e->d_type == DT_DIR;
        // The entry type usually spares a stat call. It is needed when the file system reports no
        // type, and for links, so that a link to a folder counts as a folder; a dangling link
        // fails stat and is typed by its name.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            folder = stat(native_join(f.native, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        t_fourcc type = folder ? kTypeFolder : path_filetype_by_registry(e->d_name, path, 0);
        // Names are appended, so a caller listing a folder again must run forget_names first.
        f.names.emplace_back(e->d_name);
        insert_name(d, path, f.seq, f.names.back(), type);
    }
    closedir(dir);
    return true;
}

void forget_names(cachedata &d, short path, cachefolder &f)
{
    for (const std::string &n : f.names)
        erase_name(d, path, n);
    f.names.clear();
}

void rescan(cachedata &d, short path)
{
    auto it = d.folders.find(path);
    // pathcache_fast_folderchanged records an id without checking it, so a folder that is not
    // cached ends here.
    if (it == d.folders.end())
        return;
    forget_names(d, path, it->second);
    list_folder(d, path, it->second);
    for (const std::string &n : it->second.extra)
        insert_name(d, path, it->second.seq, n, path_filetype_by_registry(n.c_str(), path, 0));
}

/* Applies the rescans the watcher recorded; the folders then wait for
 * their callback. */
void apply_rescans(cachedata &d)
{
    std::set<short> todo;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        // Taking the whole set lets the disk work run without the lock. A change arriving during a
        // rescan goes into the emptied set and causes another rescan instead of being lost.
        todo.swap(d.rescans);
        d.notices.insert(todo.begin(), todo.end());
    }
    for (short path : todo)
        rescan(d, path);
}

void watch_loop(cachedata *d)
{
    systhread_set_name("pathcache");
    // The lambda that looks up the watch runs with d->lock held by inotify_read_until; the one
    // that sets the queue element runs after its release.
    inotify_read_until(d->ifd, d->stopfd, [d](const inotify_event *e) {
        auto it = d->wds.find(e->wd);
        // Removing a watch makes the kernel send a last IN_IGNORED event, whose descriptor is no
        // longer mapped. Returning false keeps it from waking the main thread.
        if (it == d->wds.end())
            return false;
        d->rescans.insert(it->second);
        return true;
    }, &d->lock, [d] {
        if (d->task)
            qelem_set(d->task);
    });
}

/* A new folder record placed after every folder cached so far. */
bool new_record(cachedata &d, short path, cachefolder &f)
{
    f.native = path_native(path);
    // A number is used up even when the folder has no native name. Gaps do no harm, since seq
    // values are only compared.
    f.seq = d.seq++;
    return !f.native.empty();
}

void poll_task(pathcache *x)
{
    pathcache_fast_poll((object *)x);
}

void cache_free(pathcache *x)
{
    cachedata *d = x->d;
    if (!d)
        return;
    // The order matters: the watcher uses the queue element, both descriptors and d itself, so it
    // is woken through stopfd and joined before any of them goes. Destroying a std::thread that is
    // still joinable would also end the program.
    if (d->watcher.joinable()) {
        uint64_t one = 1;
        ssize_t ignored = write(d->stopfd, &one, sizeof one);
        (void)ignored;
        d->watcher.join();
    }
    if (d->task)
        qelem_free(d->task);
    if (d->ifd >= 0)
        close(d->ifd);
    if (d->stopfd >= 0)
        close(d->stopfd);
    delete d;
    x->d = nullptr;
}

// The ids come in hash order, not caching order, and include folders recorded only for single
// files.
_atomarray *cache_getpaths(pathcache *x)
{
    std::vector<atom> ids;
    for (const auto &f : x->d->folders) {
        atom a;
        atom_setlong(&a, f.first);
        ids.push_back(a);
    }
    return atomarray_new((long)ids.size(), ids.data());
}

vekclass *cacheclass()
{
    vek_once([] {
        s_cacheclass = class_new("pathcache_fast", nullptr, (method)cache_free, sizeof(pathcache), nullptr, 0, 0);
        class_addmethod(s_cacheclass, (method)cache_getpaths, "getpaths", ATOM_CANT, 0);
        class_register(VEK_SYM("nobox"), s_cacheclass);
    });
    return s_cacheclass;
}

// The gate for the public functions: null, an invalid object or one of another class gives null,
// which callers turn into their failure result.
cachedata *data_of(object *cache)
{
    return cache && object_valid(cache) && object_class(cache) == s_cacheclass ? ((pathcache *)cache)->d : nullptr;
}

} // namespace

// Blocks until stopfd becomes readable or poll fails for a reason other than a signal. Calls each
// for every event read, with lock held, then after at most once per batch, without the lock.
void inotify_read_until(int ifd, int stopfd, const std::function<bool(const inotify_event *)> &each, std::mutex *lock,
                        const std::function<void()> &after)
{
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        struct pollfd fds[2] = {{ifd, POLLIN, 0}, {stopfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is tested before reading, so events still pending at shutdown are dropped.
        if (fds[1].revents)
            return;
        ssize_t n = read(ifd, buf, sizeof buf);
        // The descriptor is non-blocking, so a read that finds nothing simply returns to poll.
        if (n <= 0)
            continue;
        bool any = false;
        {
            std::lock_guard<std::mutex> guard(*lock);
            for (char *p = buf; p < buf + n;) {
                const struct inotify_event *e = (const struct inotify_event *)p;
                // each stands on the left so that it runs for every event; with any first, the
                // short circuit would skip the rest after the first hit.
                any = each(e) || any;
                // Events vary in length, as the padded name follows the header: "a.txt" takes a
                // 16-byte header and 16 name bytes, so p moves by 32.
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        if (any && after)
            after();
    }
}

VEK_BEGIN_C

object *pathcache_fast_new(long buckets)
{
    pathcache *x = (pathcache *)object_alloc(cacheclass());
    if (!x)
        return nullptr;
    cachedata *d = new cachedata;
    // Zero or a negative count selects the default, as bucket_of divides by the number of buckets.
    d->buckets.resize((size_t)(buckets > 0 ? buckets : PATHCACHE_DEFAULT_BUCKETS));
    d->ifd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    d->stopfd = eventfd(0, EFD_CLOEXEC);
    x->d = d;
    if (d->ifd >= 0 && d->stopfd >= 0) {
        // The queue element must exist before the thread starts, because the watcher reads d->task
        // without the lock.
        d->task = qelem_new(x, (method)poll_task);
        d->watcher = std::thread(watch_loop, d);
    }
    return (object *)x;
}

// Lists the folder and sets a watch on it. Returns -1 also for a folder already listed, so -1 does
// not prove that the folder is absent from the cache.
long pathcache_fast_addfolder(object *cache, short path)
{
    cachedata *d = data_of(cache);
    if (!d || path_folder_filtered(path))
        return -1;
    auto known = d->folders.find(path);
    if (known != d->folders.end() && known->second.listed)
        return -1;
    // The new record stays local until the end, so a failure leaves an earlier record for single
    // files as it was.
    cachefolder f;
    if (!new_record(*d, path, f))
        return -1;
    if (!list_folder(*d, path, f)) {
        forget_names(*d, path, f);
        return -1;
    }
    f.listed = true;
    if (known != d->folders.end()) {
        /* single files added before the folder itself stay, once */
        for (const std::string &n : known->second.extra) {
            // Old entries carry the former seq. One is erased here, and the name returns as an
            // extra only if the fresh listing lacks it.
            erase_name(*d, path, n);
            if (std::find(f.names.begin(), f.names.end(), n) == f.names.end()) {
                f.extra.push_back(n);
                insert_name(*d, path, f.seq, n, path_filetype_by_registry(n.c_str(), path, 0));
            }
        }
        // The old record has to go first, because emplace below does not replace an existing key.
        d->folders.erase(known);
    }
    if (d->ifd >= 0) {
        f.wd = inotify_add_watch(d->ifd, f.native.c_str(), kWatchMask);
        std::lock_guard<std::mutex> guard(d->lock);
        if (f.wd >= 0)
            d->wds[f.wd] = path;
        else if (!d->warned) {
            // One warning per cache is enough; the folder is cached all the same.
            d->warned = true;
            veklogger_log(nullptr, VEKLOG_WARN, "pathcache: cannot watch %s (%s); later changes there are not seen",
                          f.native.c_str(), std::strerror(errno));
        }
    }
    d->folders.emplace(path, std::move(f));
    return 0;
}

long pathcache_fast_containsfolder(object *cache, short path)
{
    cachedata *d = data_of(cache);
    if (!d)
        return 0;
    auto it = d->folders.find(path);
    // A record made only by pathcache_fast_addfile answers 0 here, although
    // pathcache_fast_removefolder would remove it.
    return it != d->folders.end() && it->second.listed ? 1 : 0;
}

long pathcache_fast_removefolder(object *cache, short path)
{
    cachedata *d = data_of(cache);
    if (!d)
        return -1;
    auto it = d->folders.find(path);
    if (it == d->folders.end())
        return -1;
    forget_names(*d, path, it->second);
    for (const std::string &n : it->second.extra)
        erase_name(*d, path, n);
    {
        std::lock_guard<std::mutex> guard(d->lock);
        // Unmapping the watch and clearing both sets under one lock keeps the watcher from
        // recording the folder again in between, so no later callback names it because of this
        // watch.
        if (it->second.wd >= 0) {
            /* another folder may have been given the same watch (a hard-linked name) */
            bool shared = false;
            for (const auto &other : d->folders)
                shared = shared || (other.first != path && other.second.wd == it->second.wd);
            if (!shared) {
                inotify_rm_watch(d->ifd, it->second.wd);
                d->wds.erase(it->second.wd);
            }
        }
        d->rescans.erase(path);
        d->notices.erase(path);
    }
    d->folders.erase(it);
    return 0;
}

// Adds a name without checking that the file exists. A new folder record made here gets no watch
// and is not listed; a name already known returns 0 and changes nothing.
long pathcache_fast_addfile(object *cache, short path, const char *name)
{
    cachedata *d = data_of(cache);
    if (!d || !name || !*name)
        return -1;
    auto it = d->folders.find(path);
    if (it == d->folders.end()) {
        cachefolder f;
        if (!new_record(*d, path, f))
            return -1;
        it = d->folders.emplace(path, std::move(f)).first;
    }
    for (const std::string &n : it->second.names)
        if (n == name)
            return 0;
    for (const std::string &n : it->second.extra)
        if (n == name)
            return 0;
    it->second.extra.emplace_back(name);
    insert_name(*d, path, it->second.seq, name, path_filetype_by_registry(name, path, 0));
    return 0;
}

// Only names added singly can be removed; one that came from the folder's listing gives -1.
long pathcache_fast_removefile(object *cache, short path, const char *name)
{
    cachedata *d = data_of(cache);
    if (!d || !name)
        return -1;
    auto it = d->folders.find(path);
    if (it == d->folders.end())
        return -1;
    auto &extra = it->second.extra;
    for (size_t i = 0; i < extra.size(); i++)
        if (extra[i] == name) {
            erase_name(*d, path, name);
            extra.erase(extra.begin() + (long)i);
            // An unlisted record without files has no further use. Adding a file there later
            // creates a new record with a later place in the order.
            if (!it->second.listed && extra.empty())
                d->folders.erase(it);
            return 0;
        }
    return -1;
}

long pathcache_fast_locatefile(object *cache, char *name, short *outpath, t_fourcc *outtype, const t_fourcc *typelist,
                               short count)
{
    cachedata *d = data_of(cache);
    if (!d || !name || !*name)
        return -1;
    apply_rescans(*d);
    // Without a type list any type but a folder matches; folders are found only when the list
    // includes their type.
    if (!typelist)
        count = 0;
    const cacheentry *best = nullptr;
    for (const cacheentry &e : d->buckets[bucket_of(*d, name)]) {
        // The lowest seq wins: with entries of seq 3 and 0, the second replaces the first. Type is
        // tested afterwards, so an earlier folder's entry of an unwanted type does not hide a
        // later match.
        if (e.name != name || (best && best->seq <= e.seq))
            continue;
        bool wanted = count > 0 ? typelist_included(e.type, typelist, count) != 0 : e.type != kTypeFolder;
        if (wanted)
            best = &e;
    }
    if (!best)
        return -1;
    if (outpath)
        *outpath = best->path;
    if (outtype)
        *outtype = best->type;
    return 0;
}

void pathcache_fast_setfolderchangedcallback(object *cache, pathcache_folderchanged_fn fn, void *data)
{
    if (cachedata *d = data_of(cache)) {
        d->fn = fn;
        d->fndata = data;
    }
}

void pathcache_fast_dump(object *cache)
{
    cachedata *d = data_of(cache);
    if (!d)
        return;
    std::vector<std::pair<long, short>> order;
    // Pairs put seq first, so sorting gives the caching order that the hash map does not keep.
    for (const auto &f : d->folders)
        order.emplace_back(f.second.seq, f.first);
    std::sort(order.begin(), order.end());
    post("pathcache: %ld folders", (long)order.size());
    for (const auto &o : order) {
        const cachefolder &f = d->folders[o.second];
        post("%d: %s (%ld files)", o.second, f.native.c_str(), (long)(f.names.size() + f.extra.size()));
    }
}

long pathcache_fast_poll(object *cache)
{
    cachedata *d = data_of(cache);
    if (!d)
        return 0;
    apply_rescans(*d);
    std::set<short> notices;
    {
        std::lock_guard<std::mutex> guard(d->lock);
        // The set is emptied and the lock released before the callbacks, which may then call cache
        // functions that take this non-recursive mutex.
        notices.swap(d->notices);
    }
    for (short path : notices)
        if (d->fn)
            d->fn(d->fndata, path);
    // Counts the folders taken from the set, even when no callback is set.
    return (long)notices.size();
}

// Only records the change: the rescan waits for the next lookup or poll, and the callback for the
// next poll.
void pathcache_fast_folderchanged(object *cache, short path)
{
    cachedata *d = data_of(cache);
    if (!d)
        return;
    std::lock_guard<std::mutex> guard(d->lock);
    d->rescans.insert(path);
}

VEK_END_C
