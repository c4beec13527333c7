/* The asynchronous file service: a fixed ring of 4096 request slots and the
 * "asyncfile" thread that runs them one at a time in queue order.
 *
 * Head and count change only under the ring's mutex. A synchronous caller
 * waits on a completion of its own (on its stack, named by its slot), never
 * on the slot's state, so a slot reused by a later request cannot release
 * or strand it. Nothing on the request path allocates: records and buffers
 * belong to the callers. */
#include "kernel/files/asyncfile.h"
#include "kernel/files/files_internal.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include <fcntl.h>

namespace {

struct completion {
    bool done = false;
};

struct slot {
    int state = 0;                  /* 0 free, 1 queued, 2 taken (its request runs from a copy) */
    t_asyncfile_params *request = nullptr;
    completion *waiter = nullptr;
};

struct ring {
    std::mutex lock;
    std::condition_variable work, finished;
    slot slots[ASYNCFILE_RING_SIZE];
    unsigned head = 0, count = 0;
    bool started = false, exiting = false, ended = false;
    systhread thread = nullptr;
};

ring &R()
{
    static ring *r = new ring();   /* outlives every caller: never destroyed */
    return *r;
}

enum queue_mode { REFUSE_WHEN_FULL, WAIT_FOR_ROOM };

/* Queues the request; a synchronous one returns once it has run. */
bool ensure_started();

long queue(t_asyncfile_params *p, queue_mode mode)
{
    ring &r = R();
    if (p->kind != ASYNCFILE_TERMINATE)
        ensure_started();
    completion done;
    bool sync = (p->flags & ASYNCFILE_FLAG_SYNC) != 0;
    std::unique_lock<std::mutex> guard(r.lock);
    if (r.ended || (r.exiting && p->kind != ASYNCFILE_TERMINATE) || !r.started)
        return -1;
    if (r.count >= ASYNCFILE_RING_SIZE) {
        if (mode == REFUSE_WHEN_FULL)
            return -1;
        r.finished.wait(guard, [&] { return r.count < ASYNCFILE_RING_SIZE || r.ended; });
        if (r.ended)
            return -1;
    }
    slot &s = r.slots[(r.head + r.count) % ASYNCFILE_RING_SIZE];
    s.state = 1;
    s.request = p;
    s.waiter = sync ? &done : nullptr;
    r.count++;
    r.work.notify_one();
    if (sync)
        r.finished.wait(guard, [&] { return done.done; });
    return 0;
}

_filestruct *handle_of(t_asyncfile_params *p) { return p->file ? p->file->file : nullptr; }

bool is_memory(_filestruct *f) { return f->memory != nullptr; }
bool is_window(_filestruct *f) { return (f->flags & SYSFILE_SUBFILE) != 0; }

void run_read(t_asyncfile_params *p, _filestruct *f)
{
    sysfile_setpos_64(f, SYSFILE_FROMSTART, p->position);
    if (!is_memory(f) && is_window(f) && f->pos >= f->winstart + f->winsize) {
        p->count = 0;
        p->donecount = 0;
        p->result = SYSFILE_ERR_EOF;
        return;
    }
    long n = (long)std::min<unsigned long long>(p->count, 4294967295ULL);
    long long before = is_memory(f) ? f->mempos : f->pos;
    t_vek_err err = sysfile_read(f, &n, p->buffer);
    p->donecount = n;
    p->result = is_memory(f) ? 0 : (err == SYSFILE_ERR_EOF && n > 0 ? 0 : err);
    if (!is_memory(f) && f->fork)
        posix_fadvise((int)f->fork - 1, before, n, POSIX_FADV_NOREUSE);   /* read once: no need to keep it cached */
}

void run_write(t_asyncfile_params *p, _filestruct *f)
{
    if (is_memory(f)) {
        p->result = -1;
        return;
    }
    sysfile_setpos_64(f, SYSFILE_FROMSTART, p->position);
    long n = (long)std::min<unsigned long long>(p->count, 4294967295ULL);
    p->result = sysfile_write_possibly_unbuffered(f, &n, p->buffer, 0);
    p->count = (unsigned long long)n;
    p->donecount = n;
}

void run(t_asyncfile_params *p)
{
    if (p->kind == ASYNCFILE_METHOD) {
        if (p->obj && p->method)
            object_method(p->obj, p->method, p);
        return;
    }
    _filestruct *f = handle_of(p);
    bool known = p->kind >= ASYNCFILE_READ && p->kind <= ASYNCFILE_SETEOF;
    if (!f || !known) {
        p->result = -1;
        return;
    }
    switch (p->kind) {
    case ASYNCFILE_READ: run_read(p, f); break;
    case ASYNCFILE_WRITE: run_write(p, f); break;
    case ASYNCFILE_CLOSE:
        if ((p->result = sysfile_close(f)) == 0)
            p->file->file = nullptr;
        break;
    case ASYNCFILE_GETEOF: p->result = sysfile_geteof_64(f, &p->position); break;
    case ASYNCFILE_SETEOF: p->result = sysfile_seteof(f, p->position); break;
    default: break;
    }
}

/* Takes the oldest queued slot, waiting for one. */
slot take(ring &r, std::unique_lock<std::mutex> &guard)
{
    r.work.wait(guard, [&] { return r.count > 0; });
    slot &s = r.slots[r.head];
    slot taken = s;
    /* the slot is free for the next request at once: the running one is
     * known by this copy and its waiter by its own completion */
    s = slot();
    s.state = 2;
    r.count--;
    r.head = (r.head + 1) % ASYNCFILE_RING_SIZE;
    return taken;
}

void finish(ring &r, completion *waiter)
{
    std::lock_guard<std::mutex> guard(r.lock);
    if (waiter)
        waiter->done = true;
    r.finished.notify_all();
}

void *thread_main(void *)
{
    systhread_set_name("asyncfile");
    ring &r = R();
    for (;;) {
        slot s;
        {
            std::unique_lock<std::mutex> guard(r.lock);
            s = take(r, guard);
        }
        if (!s.request) {
            finish(r, s.waiter);
            continue;
        }
        bool last = s.request->kind == ASYNCFILE_TERMINATE;
        if (!last)
            run(s.request);
        if (s.request->callback)
            s.request->callback(s.request);
        if (last) {
            std::lock_guard<std::mutex> guard(r.lock);
            r.ended = true;
        }
        finish(r, s.waiter);
        if (last)
            return nullptr;
    }
}

void terminate_task(void *) { asyncfile_terminate(); }

/* Starts the thread on first use; false when it could not be started. */
bool ensure_started()
{
    ring &r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.started || r.ended)
        return r.started;
    if (long err = systhread_create(thread_main, nullptr, 0, 0, 0, &r.thread)) {
        error("asyncfile thread could not be created: %ld", err);
        return false;
    }
    r.started = true;
    quittask_install((method)terminate_task, nullptr);
    return true;
}

long long synchronous(t_asyncfile *file, t_uint32 kind, long long position, long long *positionout)
{
    t_asyncfile_params p = {};
    p.file = file;
    p.kind = kind;
    p.flags = ASYNCFILE_FLAG_SYNC;
    p.position = position;
    if (queue(&p, REFUSE_WHEN_FULL) != 0) {
        if (positionout)
            *positionout = -1;
        return -1;
    }
    if (positionout)
        *positionout = p.position;
    return p.result;
}

} // namespace

VEK_BEGIN_C

short asyncfile_create(const char *name, short path, int permission, t_fourcc type, t_asyncfile **out, int value)
{
    ensure_started();
    auto *f = (t_asyncfile *)sysmem_newptrclear((long)sizeof(t_asyncfile));
    if (out)
        *out = f;
    if (!f)
        return -1;
    f->value = value;
    f->permission = permission;
    if (!name)
        return -1;
    if (permission == PATH_WRITE_PERM || permission == PATH_RW_PERM)
        return path_createsysfile(name, path, type, &f->file);
    return path_opensysfile(name, path, &f->file, (short)permission);
}

/* A request of one kind, refused when the ring is full. */
static long queue_request(t_asyncfile_params *p, t_uint32 kind)
{
    if (!p)
        return -1;
    p->kind = kind;
    return queue(p, REFUSE_WHEN_FULL);
}

long asyncfile_read(t_asyncfile_params *p) { return queue_request(p, ASYNCFILE_READ); }

long asyncfile_write(t_asyncfile_params *p) { return queue_request(p, ASYNCFILE_WRITE); }

long asyncfile_object_method(t_asyncfile_params *p) { return queue_request(p, ASYNCFILE_METHOD); }

long asyncfile_close(t_asyncfile *file)
{
    if (!file)
        return 0;
    if (file->file) {
        /* queued behind the requests already waiting for this file; with
         * the service gone, no request can touch it any more */
        t_asyncfile_params p = {};
        p.file = file;
        p.kind = ASYNCFILE_CLOSE;
        p.flags = ASYNCFILE_FLAG_SYNC;
        if (queue(&p, WAIT_FOR_ROOM) != 0)
            sysfile_close(file->file);
    }
    sysmem_freeptr(file);
    return 0;
}

long long asyncfile_geteof(t_asyncfile *file, long long *size)
{
    long long pos = -1;
    long long result = synchronous(file, ASYNCFILE_GETEOF, -1, &pos);
    if (size)
        *size = pos;
    return result;
}

long long asyncfile_seteof(t_asyncfile *file, long long size) { return synchronous(file, ASYNCFILE_SETEOF, size, nullptr); }

t_asyncfile_params *asyncfile_params_new(void)
{
    return (t_asyncfile_params *)sysmem_newptrclear((long)sizeof(t_asyncfile_params));
}

void asyncfile_params_default(t_asyncfile_params *p)
{
    if (p)
        std::memset((void *)p, 0, sizeof *p);
}

void asyncfile_params_free(t_asyncfile_params *p) { sysmem_freeptr(p); }

asyncfile_callback asyncfile_callback_new(asyncfile_callback fn) { return fn; }
void asyncfile_callback_free(asyncfile_callback) {}

void asyncfile_terminate(void)
{
    ring &r = R();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.started || r.exiting)
            return;
        r.exiting = true;
    }
    t_asyncfile_params p = {};
    p.kind = ASYNCFILE_TERMINATE;
    p.flags = ASYNCFILE_FLAG_SYNC;
    if (queue(&p, WAIT_FOR_ROOM) == 0 && r.thread)
        systhread_join(r.thread, nullptr);
    r.thread = nullptr;
}

VEK_END_C
