/* File watchers on inotify, and the managers and clients that share them.
 *
 * One process-wide inotify descriptor and one reading thread serve every
 * watcher; a watch descriptor per watched folder or file lists the watchers
 * on it. A folder watcher watches its folder for every change; a file's
 * watcher watches the file for changes of its own and its folder only for
 * names coming and going (so adding the watch never walks a crowded
 * folder's entries), and follows its name onto the file a rename or a
 * re-creation puts there.
 * The reading thread only re-arms a watcher's one-second clock (under the
 * table lock, which stopping a watcher also takes, so a stopped watcher is
 * never touched again); the clock runs its task on the main thread, where
 * the file's date is compared and the owner told. So a burst of changes
 * gives one notice a second after its last change. */
#include "kernel/files/filewatcher.h"
#include "kernel/files/files_internal.h"
#include "kernel/external.h"
#include "kernel/files/searchpath.h"
#include "kernel/noboxclass.h"
#include "kernel/once.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

struct filewatcher {
    object ob;
    object *owner;
    short path;
    std::string *name;          /* empty: the folder is watched */
    t_atom_long moddate;
    _clock *clock;
    int wd;                     /* the inotify watch of the folder, or -1 */
    int filewd;                 /* a file's own inotify watch, or -1 */
    std::string *native;        /* a file's native name while subscribed */
    object *eventwatcher;       /* an outside "fseventwatcher", or null */
    char started;
};

struct filewatchermanager;
struct filewatcherclient {
    object ob;
    filewatchermanager *manager;
    object *owner;
    t_atom_long notifying;
};

struct filewatchermanager {
    object ob;
    filewatcher *watcher;
    t_atom_long started;
    std::vector<filewatcherclient *> *clients;
    std::vector<filewatcherclient *> *pending;   /* only during a notice pass */
    std::string *key;
};

std::atomic<vekclass *> s_watcherclass, s_managerclass, s_clientclass;

/* ---- the inotify table and its thread ---- */

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
/* A file's folder: only names coming and going. The file: its own changes. */
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

struct watchtable {
    std::mutex lock;
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread reader;
    std::map<int, std::vector<filewatcher *>> bywd;
    bool held = false;
    std::vector<filewatcher *> waiting;   /* started files' watchers held back, in start order */
};

watchtable &table()
{
    static watchtable *t = new watchtable();
    return *t;
}

/* Takes w off the list of watch wd, removing the watch once it serves none. */
void drop_watch(watchtable &t, filewatcher *w, int wd)
{
    auto it = t.bywd.find(wd);
    if (it == t.bywd.end())
        return;
    auto &list = it->second;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (list.empty()) {
        inotify_rm_watch(t.fd, wd);
        t.bywd.erase(it);
    }
}

/* Watches the file w names (table lock held). A file that cannot be
 * watched itself is heard through every change in its folder, as a folder
 * watcher hears it. */
void watch_file(watchtable &t, filewatcher *w)
{
    int wd = inotify_add_watch(t.fd, w->native->c_str(), kFileEvents | IN_MASK_ADD);
    if (wd < 0)
        inotify_add_watch(t.fd, native_parent(*w->native).c_str(), kEvents | IN_ONLYDIR | IN_MASK_ADD);
    if (wd == w->filewd)
        return;
    if (w->filewd >= 0)
        drop_watch(t, w, w->filewd);
    w->filewd = wd;
    if (wd >= 0)
        t.bywd[wd].push_back(w);
}

/* A file's name came or went in its folder: its own watch follows. */
void follow_name(watchtable &t, filewatcher *w, uint32_t mask)
{
    if (mask & (IN_CREATE | IN_MOVED_TO)) {
        watch_file(t, w);
    } else if (mask & (IN_DELETE | IN_MOVED_FROM) && w->filewd >= 0) {
        drop_watch(t, w, w->filewd);
        w->filewd = -1;
    }
}

/* A watch the system ended (its file went): forgotten, not removed. */
void forget_watch(watchtable &t, int wd)
{
    auto it = t.bywd.find(wd);
    if (it == t.bywd.end())
        return;
    for (filewatcher *w : it->second)
        for (int *own : {&w->wd, &w->filewd})
            if (*own == wd)
                *own = -1;
    t.bywd.erase(it);
}

void deliver(watchtable &t, const inotify_event *ev)
{
    auto it = t.bywd.find(ev->wd);
    if (it == t.bywd.end())
        return;
    const char *changed = ev->len ? ev->name : "";
    std::vector<filewatcher *> told = it->second;   /* following a name changes the lists */
    for (filewatcher *w : told) {
        if (!w->name->empty() && *changed && *w->name != changed)
            continue;
        if (*changed && !w->name->empty() && ev->wd == w->wd)
            follow_name(t, w, ev->mask);
        filewatcher_event((object *)w);
    }
    if (ev->mask & IN_IGNORED)
        forget_watch(t, ev->wd);
}

void read_events(watchtable &t)
{
    systhread_set_name("filewatcher");
    inotify_read_until(t.fd, t.wake[0], [&t](const inotify_event *ev) {
        deliver(t, ev);
        return false;
    }, &t.lock, nullptr);
}

/* Starts the reader on an open descriptor unless watchers are held: the
 * system keeps the notices until it reads them (lock held). */
void ensure_reader(watchtable &t)
{
    if (t.fd >= 0 && !t.held && !t.reader.joinable())
        t.reader = std::thread(read_events, std::ref(t));
}

/* Opens the descriptor on first use (lock held). */
bool ensure_inotify(watchtable &t)
{
    if (t.fd < 0) {
        t.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (t.fd < 0)
            return false;
        if (pipe2(t.wake, O_CLOEXEC) != 0) {
            close(t.fd);
            t.fd = -1;
            return false;
        }
    }
    ensure_reader(t);
    return true;
}

/* 0, or the errno of a subscription that failed. */
int subscribe(filewatcher *w, const std::string &native)
{
    watchtable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!ensure_inotify(t))
        return errno ? errno : -1;
    bool file = !w->name->empty();
    int wd = inotify_add_watch(t.fd, native.c_str(), (file ? kNameEvents : kEvents) | IN_ONLYDIR | IN_MASK_ADD);
    if (wd < 0)
        return errno;
    w->wd = wd;
    t.bywd[wd].push_back(w);
    if (file) {
        delete w->native;
        w->native = new std::string(native_join(native, w->name->c_str()));
        watch_file(t, w);
    }
    return 0;
}

/* Subscribes w, or says why it can't. */
bool subscribed(filewatcher *w, const std::string &folder)
{
    int err = subscribe(w, folder);
    if (err)
        error("filewatcher: %s: can't subscribe to file, error %d", w->name->empty() ? folder.c_str() : w->name->c_str(),
              err);
    return err == 0;
}

/* Ends the reader and forgets every subscription (their descriptor goes). */
void stop_reader(watchtable &t)
{
    std::thread reader;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.fd < 0)
            return;
        char one = 1;
        ssize_t ignored = write(t.wake[1], &one, 1);
        (void)ignored;
        reader = std::move(t.reader);
    }
    if (reader.joinable())
        reader.join();
    std::lock_guard<std::mutex> guard(t.lock);
    for (auto &entry : t.bywd)
        for (filewatcher *w : entry.second)
            w->wd = w->filewd = -1;
    t.bywd.clear();
    for (int *fd : {&t.fd, &t.wake[0], &t.wake[1]}) {
        close(*fd);
        *fd = -1;
    }
}

void unsubscribe(filewatcher *w)
{
    watchtable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.waiting.erase(std::remove(t.waiting.begin(), t.waiting.end(), w), t.waiting.end());
    for (int *wd : {&w->wd, &w->filewd}) {
        if (*wd >= 0)
            drop_watch(t, w, *wd);
        *wd = -1;
    }
    delete w->native;
    w->native = nullptr;
}

/* ---- the outside event watcher ---- */

std::atomic<bool> s_eventwatcher_unavailable;

/* The "fseventwatcher" plug-in in the support folder, loaded once through
 * the externals' file check; without it the inotify subscription serves. */
void load_bundle()
{
    char support[VEK_PATH_MAX];
    if (path_topathname(path_getsupportpath(), "", support) != 0 || std::strlen(support) >= VEK_PATH_MAX - 40)
        return;
    std::string native = path_native_of(support);
    if (native.empty())
        return;
    native += "/extensions/vek/fseventwatcher.vko";
    if (access(native.c_str(), F_OK) != 0)
        return;
    if (external_checkfile(native.c_str()) != 0) {
        s_eventwatcher_unavailable = true;
        return;
    }
    void *lib = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto init = lib ? (long (*)(void))dlsym(lib, "fseventwatcher_initclass") : nullptr;
    if (init && init() != 0)
        s_eventwatcher_unavailable = true;
}

void event_callback(void *w) { filewatcher_event((object *)w); }

bool start_eventwatcher(filewatcher *w)
{
    if (s_eventwatcher_unavailable || !class_findbyname(VEK_SYM("nobox"), VEK_SYM("fseventwatcher")))
        return false;
    object *ev = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("fseventwatcher"));
    if (!ev)
        return false;
    object_method(ev, VEK_SYM("setcallback"), (void *)event_callback, w);
    object_method(ev, VEK_SYM("setpath"), (void *)(t_ptr_int)w->path,
                  (void *)(t_ptr_int)(unsigned char)(w->name->empty() ? 0 : (*w->name)[0]));
    w->eventwatcher = ev;
    return true;
}

/* ---- the watcher ---- */

bool read_moddate(filewatcher *w, t_atom_long *date)
{
    t_atom_ulong d = 0;
    if (path_getfilemoddate(w->name->c_str(), w->path, &d) != 0)
        return false;
    *date = (t_atom_long)d;
    return true;
}

void filewatcher_update(filewatcher *w)
{
    if (w->path > 0)
        return;
    t_atom_long date = 0;
    if (!w->name->empty()) {
        if (!read_moddate(w, &date) || date == w->moddate)
            return;
    }
    w->moddate = date;
    if (w->owner)
        object_method(w->owner, VEK_SYM("filechanged"), (void *)w->name->c_str(), (void *)(t_ptr_int)w->path);
}

void watcher_free(filewatcher *w)
{
    filewatcher_stop((object *)w);
    if (w->clock)
        object_free(w->clock);
    delete w->name;
}

vekclass *make_watcher_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(filewatcher_start), "start"},
        {kernel_method(filewatcher_stop), "stop"},
    };
    vekclass *c = kernel_class_make("filewatcher", nullptr, kernel_method(watcher_free), (long)sizeof(filewatcher),
                                    methods);
    class_addattr(c, attr_offset_new("moddate", VEK_SYM("long"), 0, nullptr, nullptr,
                                     (long)offsetof(filewatcher, moddate)));
    class_addattr(c, attr_offset_new("started", VEK_SYM("char"), ATTR_SET_OPAQUE | ATTR_SET_OPAQUE_USER, nullptr,
                                     nullptr, (long)offsetof(filewatcher, started)));
    return c;
}

/* ---- managers and clients ---- */

std::map<std::string, filewatchermanager *> &managers()
{
    static auto *m = new std::map<std::string, filewatchermanager *>();
    return *m;
}

std::string key_of(short path, const char *name)
{
    char key[768];
    std::snprintf(key, sizeof key, "%ld-%s", (long)path, name ? name : "");
    return key;
}

void manager_free(filewatchermanager *m)
{
    if (m->key)
        managers().erase(*m->key);
    if (m->watcher)
        object_free((object *)m->watcher);
    delete m->clients;
    delete m->pending;
    delete m->key;
}

void manager_notify(filewatchermanager *m);
void manager_filechanged(filewatchermanager *m, symbol *, long) { manager_notify(m); }

vekclass *make_manager_class()
{
    static const kernel_cant_method methods[] = {{kernel_method(manager_filechanged), "filechanged"}};
    return kernel_class_make("filewatchermanager", nullptr, kernel_method(manager_free),
                             (long)sizeof(filewatchermanager), methods);
}

filewatchermanager *manager_for(short path, const char *name)
{
    std::string key = key_of(path, name);
    auto it = managers().find(key);
    if (it != managers().end())
        return it->second;
    vekclass *c = kernel_nobox_class(&s_managerclass, make_manager_class);
    auto *m = c ? (filewatchermanager *)object_alloc(c) : nullptr;
    if (!m)
        return nullptr;
    m->clients = new std::vector<filewatcherclient *>();
    m->key = new std::string(key);
    m->watcher = (filewatcher *)filewatcher_new((object *)m, path, name);
    if (!m->watcher) {
        object_free((object *)m);
        return nullptr;
    }
    managers()[key] = m;
    return m;
}

/* Tells every client; clients made meanwhile wait for the next notice. */
void manager_notify(filewatchermanager *m)
{
    m->pending = new std::vector<filewatcherclient *>();
    std::vector<filewatcherclient *> now = *m->clients;
    for (filewatcherclient *c : now)
        if (std::find(m->clients->begin(), m->clients->end(), c) != m->clients->end())
            object_method((object *)c, VEK_SYM("filechanged"));
    m->clients->insert(m->clients->end(), m->pending->begin(), m->pending->end());
    delete m->pending;
    m->pending = nullptr;
    if (m->clients->empty())
        object_free((object *)m);
}

void *client_new(object *owner, long path, symbol *file)
{
    vekclass *c = kernel_nobox_class(&s_clientclass, nullptr);
    auto *x = c ? (filewatcherclient *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    x->owner = owner;
    const char *name = file ? file->name : "";
    if ((x->manager = manager_for((short)path, name)))
        (x->manager->pending ? x->manager->pending : x->manager->clients)->push_back(x);
    return x;
}

void client_free(filewatcherclient *x)
{
    filewatchermanager *m = x->manager;
    if (!m)
        return;
    for (auto *list : {m->clients, m->pending})
        if (list)
            list->erase(std::remove(list->begin(), list->end(), x), list->end());
    if (!m->pending && m->clients->empty())
        object_free((object *)m);
}

void client_filechanged(filewatcherclient *x)
{
    if (!x->notifying && x->owner)
        object_method(x->owner, VEK_SYM("filechanged"));
}

void client_start(filewatcherclient *x)
{
    if (x->manager && !x->manager->started)
        x->manager->started = filewatcher_start((object *)x->manager->watcher) == 0;
}

void client_stop(filewatcherclient *x)
{
    if (x->manager && x->manager->started) {
        filewatcher_stop((object *)x->manager->watcher);
        x->manager->started = 0;
    }
}

void client_notifyotherclients(filewatcherclient *x)
{
    if (!x->manager)
        return;
    x->notifying = 1;
    filewatchermanager *m = x->manager;
    m->pending ? (void)0 : manager_notify(m);
    x->notifying = 0;
}

void *client_matchkeyforpath(filewatcherclient *x, long path, symbol *file)
{
    return x->manager && *x->manager->key == key_of((short)path, file ? file->name : "") ? (void *)1 : nullptr;
}

vekclass *make_client_class()
{
    static const kernel_cant_method methods[] = {
        {kernel_method(client_filechanged), "filechanged"},
        {kernel_method(client_start), "start"},
        {kernel_method(client_stop), "stop"},
        {kernel_method(client_notifyotherclients), "notifyotherclients"},
        {kernel_method(client_matchkeyforpath), "matchkeyforpath"},
    };
    return kernel_class_make("filewatcherclient", kernel_method(client_new), kernel_method(client_free),
                             (long)sizeof(filewatcherclient), methods);
}

} // namespace

VEK_BEGIN_C

void filewatcher_initclasses(void)
{
    kernel_nobox_class(&s_watcherclass, make_watcher_class);
    kernel_nobox_class(&s_managerclass, make_manager_class);
    kernel_nobox_class(&s_clientclass, make_client_class);
}

object *filewatcher_new(object *owner, short path, const char *name)
{
    filewatcher_initclasses();
    auto *w = (filewatcher *)object_alloc(s_watcherclass.load());
    if (!w)
        return nullptr;
    w->name = new std::string();
    w->wd = w->filewd = -1;
    w->path = path;
    if (name && *name && path <= 0 && path_namesfolder(path, name, 0)) {
        if (path_getpath(path, name, &w->path) != 0) {
            error("filewatcher_new: error in path_getpath(), fatal.\n");
            object_free((object *)w);
            return nullptr;
        }
    } else if (name) {
        w->name->assign(name, std::min(std::strlen(name), (size_t)2047));
    }
    w->clock = clock_new_withscheduler(w, (method)filewatcher_update, scheduler_fromobject(w));
    clock_set_mainthread(w->clock, 1);
    w->owner = owner;
    vek_once([] { load_bundle(); });
    return (object *)w;
}

long filewatcher_start_result(object *o)
{
    auto *w = (filewatcher *)o;
    if (!w || !object_valid(o) || w->path > 0)
        return -1;
    if (!w->name->empty() && !read_moddate(w, &w->moddate))
        return -1;
    if (w->started)
        filewatcher_stop(o);
    if (start_eventwatcher(w)) {
        w->started = 1;
        return 0;
    }
    std::string folder = path_native(w->path);
    if (folder.empty()) {
        error("filewatcher: %s: can't reference file, error %d", w->name->c_str(), -1);
        return -1;
    }
    if (!w->name->empty()) {
        watchtable &t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.held) {
            delete w->native;
            w->native = new std::string(folder);
            t.waiting.push_back(w);
            w->started = 1;
            return 0;
        }
    }
    if (!subscribed(w, folder))
        return -1;   /* it would never hear a change: not started */
    w->started = 1;
    return 0;
}

long filewatcher_start(object *w) { return filewatcher_start_result(w); }

void filewatcher_stop(object *o)
{
    auto *w = (filewatcher *)o;
    if (!w || !object_valid(o))
        return;
    if (w->eventwatcher) {
        object_free(w->eventwatcher);
        w->eventwatcher = nullptr;
    } else {
        unsubscribe(w);
    }
    w->started = 0;
    if (w->clock)
        clock_unset(w->clock);
}

long filewatcher_started(object *o) { return o && object_valid(o) ? ((filewatcher *)o)->started : 0; }

void filewatcher_shutdown(void) { stop_reader(table()); }

void filewatcher_hold(long hold)
{
    watchtable &t = table();
    std::vector<filewatcher *> waiting;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        t.held = hold != 0;
        if (t.held)
            return;
        ensure_reader(t);
        waiting.swap(t.waiting);
    }
    for (filewatcher *w : waiting) {
        std::string folder = *w->native;
        if (!subscribed(w, folder)) {
            w->started = 0;
            continue;
        }
        t_atom_long date = 0;
        if (!read_moddate(w, &date) || date != w->moddate)
            filewatcher_event((object *)w);   /* changed while it waited, as the system would have told */
    }
}

void filewatcher_event(object *o)
{
    auto *w = (filewatcher *)o;
    if (w && w->clock)
        clock_fdelay(w->clock, FILEWATCHER_QUIET_MS);
}

VEK_END_C
