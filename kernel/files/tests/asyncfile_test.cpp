// Asynchronous file I/O: reads and writes of disk, memory and windowed
// files on the "asyncfile" thread, in queue order; the end-of-file calls;
// a full ring; closing behind queued requests; the end of the service.
#include "kernel/files/asyncfile.h"
#include "kernel/files/tests/filetest.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>

namespace {

using filetest::Tree;

// An asynchronous file over memory or a window, made without the service's create.
t_asyncfile *wrap(_filestruct *f)
{
    auto *a = (t_asyncfile *)sysmem_newptrclear((long)sizeof(t_asyncfile));
    a->file = f;
    return a;
}

t_asyncfile *memory_file(const std::string &bytes)
{
    t_handle h = sysmem_newhandle((long)bytes.size());
    std::memcpy(*h, bytes.data(), bytes.size());
    _filestruct *f = nullptr;
    sysfile_openhandle(h, 0, &f);
    return wrap(f);
}

t_asyncfile_params request(t_asyncfile *f, long long position, unsigned long long count, char *buffer)
{
    t_asyncfile_params p = {};
    p.file = f;
    p.flags = ASYNCFILE_FLAG_SYNC;
    p.position = position;
    p.count = count;
    p.buffer = buffer;
    return p;
}

// A gate a kind-6 method waits at, holding the background thread.
struct gate {
    object ob;
};
vekclass *s_gateclass;
std::mutex s_gatelock;
std::condition_variable s_gatecv;
bool s_gateopen, s_gatereached;

void gate_wait(gate *, t_asyncfile_params *)
{
    std::unique_lock<std::mutex> l(s_gatelock);
    s_gatereached = true;
    s_gatecv.notify_all();
    s_gatecv.wait(l, [] { return s_gateopen; });
}

// Holds the background thread in a method call until release().
struct Hold {
    object *g;
    t_asyncfile_params p = {};
    Hold()
    {
        if (!s_gateclass) {
            s_gateclass = class_new("asyncgate", nullptr, nullptr, sizeof(gate), nullptr, 0, 0);
            class_addmethod(s_gateclass, (method)gate_wait, "wait", ATOM_CANT, 0);
            class_register(gensym("nobox"), s_gateclass);
        }
        g = (object *)object_alloc(s_gateclass);
        s_gateopen = s_gatereached = false;
        p.obj = g;
        p.method = gensym("wait");
        EXPECT_EQ(asyncfile_object_method(&p), 0);
        std::unique_lock<std::mutex> l(s_gatelock);
        s_gatecv.wait(l, [] { return s_gatereached; });
    }
    void release()
    {
        std::lock_guard<std::mutex> l(s_gatelock);
        s_gateopen = true;
        s_gatecv.notify_all();
    }
    ~Hold()
    {
        release();
        t_asyncfile_params sync = {};
        sync.kind = 0;
        sync.flags = ASYNCFILE_FLAG_SYNC;
        asyncfile_object_method(&sync);   // runs after the held call ends
        object_free(g);
    }
};

TEST(AsyncFile, DiskReadsAndWritesRunOnTheBackgroundThreadInOrder)
{
    Tree t;
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("data.bin", t.id(), PATH_RW_PERM, VEK_FOURCC('T', 'E', 'X', 'T'), &f, 7), 0);
    ASSERT_TRUE(f && f->file);
    EXPECT_EQ(f->value, 7);
    char text[] = "0123456789";
    t_asyncfile_params w = request(f, 0, 10, text);
    ASSERT_EQ(asyncfile_write(&w), 0);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.donecount, 10);

    static std::vector<std::string> seen;
    static std::mutex seenlock;
    seen.clear();
    auto note = [](t_asyncfile_params *p) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> l(seenlock);
        seen.push_back(std::string(name) + ":" + std::string(p->buffer, (size_t)p->donecount));
    };
    char a[4] = {}, b[4] = {}, c[4] = {};
    t_asyncfile_params ra = request(f, 6, 4, a), rb = request(f, 2, 3, b), rc = request(f, 8, 4, c);
    for (t_asyncfile_params *p : {&ra, &rb, &rc}) {
        p->flags = 0;
        p->callback = asyncfile_callback_new(note);
        ASSERT_EQ(asyncfile_read(p), 0);
    }
    long long size = 0;
    EXPECT_EQ(asyncfile_geteof(f, &size), 0);   // queued behind the reads: they are done by now
    EXPECT_EQ(size, 10);
    EXPECT_EQ(seen, (std::vector<std::string>{"asyncfile:6789", "asyncfile:234", "asyncfile:89"}));
    EXPECT_EQ(asyncfile_seteof(f, 4), 0);
    EXPECT_EQ(asyncfile_geteof(f, &size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(asyncfile_close(f), 0);
    EXPECT_EQ(t.read("data.bin"), "0123");
    EXPECT_EQ(asyncfile_create(nullptr, t.id(), PATH_READ_PERM, 0, &f, 0), -1);   // still handed out
    ASSERT_TRUE(f);
    t_asyncfile_params none = request(f, 0, 1, a);
    ASSERT_EQ(asyncfile_read(&none), 0);
    EXPECT_EQ(none.result, -1);   // no handle
    asyncfile_close(f);
}

TEST(AsyncFile, MemoryAndWindowedFilesKeepToTheirBounds)
{
    std::string bytes(120, 'm');
    t_asyncfile *m = memory_file(bytes);
    char buf[128];
    t_asyncfile_params r = request(m, 50, 100, buf);
    ASSERT_EQ(asyncfile_read(&r), 0);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.donecount, 70);
    EXPECT_EQ(m->file->mempos, 120);
    EXPECT_EQ(asyncfile_seteof(m, 500), -1);   // beyond the memory: nothing changes
    long long size = 0;
    asyncfile_geteof(m, &size);
    EXPECT_EQ(size, 120);
    t_asyncfile_params w = request(m, 0, 1, buf);
    asyncfile_write(&w);
    EXPECT_EQ(w.result, -1);   // memory files are not written
    asyncfile_close(m);

    Tree t;
    t.file("big.txt", "0123456789abcdefghij");
    _filestruct *f = nullptr;
    ASSERT_EQ(path_opensysfile("big.txt", t.id(), &f, PATH_READ_PERM), 0);
    ASSERT_EQ(sysfile_subfile(f, 5, 6), 0);   // "56789a"
    t_asyncfile *win = wrap(f);
    EXPECT_EQ(asyncfile_geteof(win, &size), 0);
    EXPECT_EQ(size, 6);   // the window, not the file
    char got[16] = {};
    t_asyncfile_params rw = request(win, 2, 10, got);
    asyncfile_read(&rw);
    EXPECT_EQ(std::string(got, (size_t)rw.donecount), "789a");
    t_asyncfile_params end = request(win, 6, 4, got);
    asyncfile_read(&end);
    EXPECT_EQ(end.result, SYSFILE_ERR_EOF);
    EXPECT_EQ(end.donecount, 0);
    asyncfile_close(win);
}

TEST(AsyncFile, AFullRingRefusesRequestsButCloseWaitsForRoomAndCloses)
{
    Tree t;
    t.file("c.txt", "close me");
    t_asyncfile *f = nullptr;
    ASSERT_EQ(asyncfile_create("c.txt", t.id(), PATH_READ_PERM, 0, &f, 0), 0);
    int fd = (int)f->file->fork - 1;
    std::vector<t_asyncfile_params> queued(ASYNCFILE_RING_SIZE);
    std::atomic<long> ran{0};
    static std::atomic<long> *counter;
    counter = &ran;
    std::thread closer;
    std::atomic<bool> closed{false};
    {
        Hold hold;
        char buf[4];
        for (t_asyncfile_params &p : queued) {
            p = request(f, 0, 1, buf);
            p.flags = 0;
            p.callback = [](t_asyncfile_params *) { (*counter)++; };
            ASSERT_EQ(asyncfile_read(&p), 0);
        }
        t_asyncfile_params extra = request(f, 0, 1, buf);
        extra.flags = 0;
        EXPECT_EQ(asyncfile_read(&extra), -1);   // the 4097th
        long long size = 0;
        EXPECT_EQ(asyncfile_geteof(f, &size), -1);
        EXPECT_EQ(size, -1);
        closer = std::thread([&] {
            asyncfile_close(f);
            closed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(closed);   // waits for room behind the queued reads
        hold.release();
        closer.join();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(ran, ASYNCFILE_RING_SIZE);   // every read ran before the close
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);     // and the descriptor is closed
}

TEST(AsyncFile, ClosingAClosedFileOnlyFreesItAndTheEndedServiceRefuses)
{
    t_asyncfile *m = memory_file("abc");
    _filestruct *f = m->file;
    m->file = nullptr;
    EXPECT_EQ(asyncfile_close(m), 0);   // no request for a missing handle
    sysfile_close(f);

    // the end is for good: a fresh process of its own (re-run, not forked, so its service thread is real)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Tree t;
            t.file("e.txt", "end");
            t_asyncfile *a = nullptr;
            asyncfile_create("e.txt", t.id(), PATH_READ_PERM, 0, &a, 0);
            int fd = (int)a->file->fork - 1;
            asyncfile_terminate();
            char buf[4];
            t_asyncfile_params p = request(a, 0, 1, buf);
            bool refused = asyncfile_read(&p) == -1;
            asyncfile_close(a);   // closed here, the thread being gone
            std::exit(refused && fcntl(fd, F_GETFD) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
