/* Child processes and their watchers.
 *
 * A process handle is a reference-counted record of the child's pid. The
 * child is reaped exactly once, under the record's lock, by whichever call
 * first sees it gone, and the exit status is kept there; since an unreaped
 * child keeps its pid, signalling under the same lock can never hit a
 * recycled pid. Waiting uses a pidfd when the system has one (it turns
 * readable at exit without reaping), else short polls.
 */
#include "kernel/sysprocess.h"
#include "kernel/class.h"
#include "kernel/logger.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/systhread.h"
#include "kernel/systime.h"
#include "kernel/once.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct procrec {
    pid_t pid;
    int pidfd;              /* -1 when the system gives none */
    std::mutex lock;
    bool reaped = false;
    int status = 0;         /* waitpid status once reaped */
    std::atomic<int> refs{1};
};

inline procrec *rec_of(t_sysprocess p) { return (procrec *)p; }

void proc_unref(procrec *r)
{
    if (r->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (r->pidfd >= 0)
        close(r->pidfd);
    {
        std::lock_guard<std::mutex> guard(r->lock);
        if (!r->reaped && waitpid(r->pid, &r->status, WNOHANG) == 0) {
            /* Still running and nobody will ask again: reap it when it ends
             * rather than leave a zombie behind. */
            pid_t pid = r->pid;
            std::thread([pid] {
                int st;
                while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }
    delete r;
}

/* True once the child has ended (reaping it if nobody has yet). */
bool proc_ended(procrec *r)
{
    std::lock_guard<std::mutex> guard(r->lock);
    if (r->reaped)
        return true;
    int st = 0;
    pid_t got = waitpid(r->pid, &st, WNOHANG);
    if (got == 0)
        return false;
    r->reaped = true;
    r->status = got == r->pid ? st : 0;
    return true;
}

enum waitresult { WAIT_ENDED, WAIT_TIMEOUT, WAIT_STOPPED };

bool readable(int fd)
{
    pollfd pf{fd, POLLIN, 0};
    return poll(&pf, 1, 0) > 0 && (pf.revents & POLLIN);
}

/* Waits until the child ends, timeout_ms passes (< 0: no limit) or stopfd
 * (when >= 0) turns readable. */
waitresult proc_wait(procrec *r, long timeout_ms, int stopfd)
{
    const double start = systimer_gettime_ms();
    for (;;) {
        if (proc_ended(r))
            return WAIT_ENDED;
        if (stopfd >= 0 && readable(stopfd))
            return WAIT_STOPPED;
        long left = -1;
        if (timeout_ms >= 0) {
            left = timeout_ms - (long)(systimer_gettime_ms() - start);
            if (left <= 0)
                return WAIT_TIMEOUT;
        }
        pollfd pf[2] = {{stopfd, POLLIN, 0}, {r->pidfd, POLLIN, 0}};
        /* Without a pidfd, look again every 10 ms. */
        int slice = r->pidfd >= 0 ? (left < 0 ? -1 : (int)left) : (left < 0 || left > 10 ? 10 : (int)left);
        if (r->pidfd >= 0)
            poll(stopfd >= 0 ? pf : pf + 1, stopfd >= 0 ? 2 : 1, slice);
        else if (stopfd >= 0)
            poll(pf, 1, slice);
        else
            usleep((useconds_t)slice * 1000);
    }
}

int open_pidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return (int)syscall(SYS_pidfd_open, pid, 0);
#else
    (void)pid;
    return -1;
#endif
}

/* Splits the argument text on blanks; with quotes allowed, a double-quoted
 * stretch (quotes removed) is part of one argument, blanks and all. */
std::vector<std::string> split_arguments(const char *text, bool quotes)
{
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string cur;
    bool intoken = false, inquote = false;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (quotes && c == '"') {
            inquote = !inquote;
            intoken = true;  /* "" is an empty argument */
        } else if (!inquote && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (intoken)
                out.push_back(cur);
            cur.clear();
            intoken = false;
        } else {
            cur += c;
            intoken = true;
        }
    }
    if (intoken)
        out.push_back(cur);
    return out;
}

/* ---- the watcher ---- */

struct watchstate {
    procrec *proc;
    void (*fn)(void *);
    void *arg;
    int stopfd;
    std::atomic<int> refs{2};   /* the object and its thread */
};

void watch_unref(watchstate *w)
{
    if (w->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    close(w->stopfd);
    proc_unref(w->proc);
    delete w;
}

struct sysprocesswatcher {
    object ob;
    watchstate *state;
    systhread thread;
};

vekclass *g_watcher_class;

/* Touches only the shared state, never the object: fn may free the watcher. */
void *watcher_thread(void *arg)
{
    auto *w = (watchstate *)arg;
    systhread_set_name("processwatcher");
    if (proc_wait(w->proc, -1, w->stopfd) == WAIT_ENDED && !readable(w->stopfd) && w->fn)
        w->fn(w->arg);
    watch_unref(w);
    return nullptr;
}

void watcher_free(sysprocesswatcher *x)
{
    watchstate *w = x->state;
    if (!w)
        return;
    uint64_t one = 1;
    while (write(w->stopfd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (systhread_equal(systhread_self(), x->thread))
        systhread_detach(x->thread);   /* freed from its own callback */
    else
        systhread_join(x->thread, nullptr);
    x->state = nullptr;
    watch_unref(w);
}

} // namespace

VEK_BEGIN_C

t_sysprocess sysprocess_launch_withflags(const char *path, const char *args, long quotes, long flags)
{
    std::vector<std::string> words = split_arguments(args, quotes != 0);
    std::vector<const char *> argv;
    for (auto &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return sysprocess_launch_argv(path, argv.data(), flags);
}

t_sysprocess sysprocess_launch_argv(const char *path, const char *const *args, long flags)
{
    (void)flags;  /* the node bridge's flag asks for nothing different here */
    if (!path || !*path)
        return 0;
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path));
    for (const char *const *a = args; a && *a; a++)
        argv.push_back(const_cast<char *>(*a));
    argv.push_back(nullptr);

    /* The child starts with no blocked signals and the usual dispositions
     * for the ones a host process commonly ignores. */
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int err = posix_spawn(&pid, path, nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err) {
        veklogger_log(nullptr, VEKLOG_ERROR, "sysprocess_launch: cannot start %s: %s\n", path, std::strerror(err));
        return 0;
    }
    auto *r = new procrec;
    r->pid = pid;
    r->pidfd = open_pidfd(pid);
    return (t_sysprocess)r;
}

long sysprocess_isrunning(t_sysprocess p)
{
    return p && !proc_ended(rec_of(p));
}

long sysprocess_kill(t_sysprocess p)
{
    if (!p)
        return VEK_ERR_INVALID_PTR;
    procrec *r = rec_of(p);
    std::lock_guard<std::mutex> guard(r->lock);
    if (r->reaped)
        return VEK_ERR_GENERIC;
    return kill(r->pid, SIGKILL) == 0 ? VEK_ERR_NONE : VEK_ERR_GENERIC;
}

long sysprocess_getid(t_sysprocess p)
{
    return p ? (long)rec_of(p)->pid : 0;
}

long sysprocess_getcurrentid(void)
{
    return (long)getpid();
}

long sysprocess_activate(long pid)
{
    (void)pid;  /* windows belong to the toolkit; there is nothing to raise here */
    return 0;
}

long sysprocess_waitforexit(t_sysprocess p, long timeout_ms, long *status)
{
    if (!p)
        return VEK_ERR_INVALID_PTR;
    procrec *r = rec_of(p);
    if (proc_wait(r, timeout_ms, -1) != WAIT_ENDED)
        return VEK_ERR_GENERIC;
    if (status) {
        std::lock_guard<std::mutex> guard(r->lock);
        int st = r->status;
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 0;
    }
    return VEK_ERR_NONE;
}

void sysprocess_release(t_sysprocess p)
{
    if (p)
        proc_unref(rec_of(p));
}

void sysprocesswatcher_initclass(void)
{
    vek_once([] {
        g_watcher_class = class_new("sysprocesswatcher", nullptr, (method)(void *)watcher_free,
                                    sizeof(sysprocesswatcher), nullptr, ATOM_NOTHING, 0);
        class_register(VEK_SYM("nobox"), g_watcher_class);
    });
}

object *sysprocesswatcher_new(t_sysprocess p, void (*fn)(void *), void *arg)
{
    if (!p)
        return nullptr;
    sysprocesswatcher_initclass();
    int stopfd = eventfd(0, EFD_CLOEXEC);
    if (stopfd < 0)
        return nullptr;
    auto *x = (sysprocesswatcher *)object_alloc(g_watcher_class);
    if (!x) {
        close(stopfd);
        return nullptr;
    }
    auto *w = new watchstate;
    w->proc = rec_of(p);
    w->proc->refs.fetch_add(1, std::memory_order_relaxed);
    w->fn = fn;
    w->arg = arg;
    w->stopfd = stopfd;
    if (systhread_create(watcher_thread, w, 0, 0, 0, &x->thread) != VEK_ERR_NONE) {
        w->refs.store(1);
        watch_unref(w);
        object_free(x);
        return nullptr;
    }
    x->state = w;
    return (object *)x;
}

VEK_END_C
