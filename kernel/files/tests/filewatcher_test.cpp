// File watchers: one notice a second after a burst of changes, none for an
// unchanged date, folder watches, a watch that follows its name onto a
// replacing file, refusals, and the managers that share one watcher among
// the clients of a file.
#include "kernel/files/filewatcher.h"
#include "kernel/files/tests/filetest.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <thread>

#include <sys/time.h>

namespace {

using filetest::Tree;
using Clock = std::chrono::steady_clock;

struct owner {
    object ob;
    std::vector<Clock::time_point> *notices;
    std::function<void()> *onnotice;
};
vekclass *s_ownerclass;

void owner_filechanged(owner *x)
{
    x->notices->push_back(Clock::now());
    if (*x->onnotice)
        (*x->onnotice)();
}
void owner_free(owner *x)
{
    delete x->notices;
    delete x->onnotice;
}

owner *new_owner()
{
    if (!s_ownerclass) {
        s_ownerclass = class_new("fwtestowner", nullptr, (method)owner_free, sizeof(owner), nullptr, 0, 0);
        class_addmethod(s_ownerclass, (method)owner_filechanged, "filechanged", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_ownerclass);
    }
    owner *x = (owner *)object_alloc(s_ownerclass);
    x->notices = new std::vector<Clock::time_point>();
    x->onnotice = new std::function<void()>();
    return x;
}

size_t heard(owner *x) { return x->notices->size(); }

void free_all(std::initializer_list<object *> watchers, std::initializer_list<owner *> owners)
{
    for (object *w : watchers)
        object_free(w);
    for (owner *o : owners)
        object_free((object *)o);
}

// Sets a file's modification time to a whole second of its own.
void set_mtime(const std::string &native, long seconds)
{
    struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
    utimes(native.c_str(), tv);
}

class FileWatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        systhread_setmainthread();
        scheduler_init();
        filewatcher_initclasses();   // as the kernel's start-up does
    }
    // Runs the scheduler and the main queue at its own time: for a while
    // (where nothing must come), or until done() holds (at most 15 s, so a
    // loaded machine only makes the test slower).
    void pump_for(std::chrono::milliseconds span)
    {
        pump_until([] { return false; }, span);
    }
    bool pump_until(const std::function<bool()> &done, std::chrono::milliseconds span = std::chrono::seconds(15))
    {
        Clock::time_point end = Clock::now() + span;
        while (!done()) {
            if (Clock::now() >= end)
                return false;
            double t = 0;
            clock_getftime_nocache(&t);   // the last poll's time plus the real time since
            sched_takepoll(1, &t);
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(FileWatcher, ABurstOfChangesGivesOneNoticeASecondAfterItsLast)
{
    Tree t;
    std::string file = t.file("w/watched.txt", "0");
    set_mtime(file, 1000000);
    owner *o = new_owner();
    object *w = filewatcher_new((object *)o, t.id("w"), "watched.txt");
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_EQ(object_attr_getchar(w, gensym("started")), 1);
    Clock::time_point last;
    for (int i = 1; i <= 3; i++) {
        t.file("w/watched.txt", std::to_string(i));
        set_mtime(file, 1000000 + i);
        last = Clock::now();
        pump_for(std::chrono::milliseconds(150));
    }
    t.file("w/other.txt", "a neighbour's change is not this file's");
    ASSERT_TRUE(pump_until([&] { return heard(o) >= 1; }));
    pump_for(std::chrono::milliseconds(300));
    ASSERT_EQ(heard(o), 1u);
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(o->notices->front() - last).count();
    EXPECT_GE(after, 950);
    EXPECT_LE(after, 1900);

    // the same date again: an event, but no notice
    t.file("w/watched.txt", "same date");
    set_mtime(file, 1000003);
    pump_for(std::chrono::milliseconds(1400));
    EXPECT_EQ(heard(o), 1u);

    filewatcher_stop(w);   // stopped: changes go unheard
    t.file("w/watched.txt", "4");
    set_mtime(file, 1000004);
    pump_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(heard(o), 1u);
    object_free(w);
    object_free(o);
}

TEST_F(FileWatcher, AFolderWatchNotifiesOnEveryBurst)
{
    Tree t;
    t.folder("parent/watched");
    owner *o = new_owner();
    object *w = filewatcher_new((object *)o, t.id("parent"), "watched");   // a folder's name: that folder
    ASSERT_EQ(filewatcher_start(w), 0);
    t.file("parent/watched/a.txt");
    EXPECT_TRUE(pump_until([&] { return heard(o) >= 1; }));
    EXPECT_EQ(heard(o), 1u);
    t.file("parent/watched/b.txt");
    EXPECT_TRUE(pump_until([&] { return heard(o) >= 2; }));
    EXPECT_EQ(heard(o), 2u);
    object_free(w);
    object_free(o);
}

// A file saved by a rename over its name, as an atomic save does, is heard,
// and so are changes in place of the file now under the name, while the
// renamed-away file's are not. A file's watch in a folder a folder watcher
// watches leaves that watcher hearing every change there.
TEST_F(FileWatcher, AWatchFollowsItsNameOntoAReplacingFile)
{
    Tree t;
    std::string file = t.file("a/doc.txt", "0"), aside = t.path("a/old.txt"), next = t.path("a/next.tmp");
    set_mtime(file, 3000000);
    owner *o = new_owner();
    object *w = filewatcher_new((object *)o, t.id("a"), "doc.txt");
    ASSERT_EQ(filewatcher_start(w), 0);

    t.file("a/next.tmp", "saved");
    set_mtime(next, 3000001);
    ASSERT_EQ(rename(file.c_str(), aside.c_str()), 0);   // the old file kept aside
    ASSERT_EQ(rename(next.c_str(), file.c_str()), 0);
    EXPECT_TRUE(pump_until([&] { return heard(o) >= 1; }));
    EXPECT_EQ(heard(o), 1u);

    t.file("a/old.txt", "the old file's change is no longer this name's");
    set_mtime(aside, 3000005);
    pump_for(std::chrono::milliseconds(1400));
    EXPECT_EQ(heard(o), 1u);

    set_mtime(file, 3000002);   // touched in place
    EXPECT_TRUE(pump_until([&] { return heard(o) >= 2; }));
    EXPECT_EQ(heard(o), 2u);

    owner *all = new_owner(), *one = new_owner();
    std::string other = t.file("b/other.txt", "0"), mine = t.file("b/mine.txt", "0");
    object *folder = filewatcher_new((object *)all, t.id(), "b");
    object *neighbour = filewatcher_new((object *)one, t.id("b"), "mine.txt");
    ASSERT_EQ(filewatcher_start(folder), 0);
    ASSERT_EQ(filewatcher_start(neighbour), 0);
    set_mtime(other, 3000003);
    EXPECT_TRUE(pump_until([&] { return heard(all) >= 1; }));
    EXPECT_EQ(heard(all), 1u);
    EXPECT_EQ(heard(one), 0u);

    free_all({w, folder, neighbour}, {o, all, one});
}

TEST_F(FileWatcher, RefusalsAndFailedSubscriptionsAreNotStarted)
{
    Tree t;
    owner *o = new_owner();
    object *vol = filewatcher_new((object *)o, 12, "in-a-collective.txt");
    EXPECT_EQ(filewatcher_start(vol), -1);
    object *missing = filewatcher_new((object *)o, t.id(), "missing.txt");
    EXPECT_EQ(filewatcher_start(missing), -1);   // no modification date
    short gone = t.id("gone");
    rmdir(t.path("gone").c_str());
    object *lost = filewatcher_new((object *)o, gone, "");
    PostCapture posts;
    EXPECT_EQ(filewatcher_start(lost), -1);
    EXPECT_EQ(filewatcher_started(lost), 0);
    bool reported = false;
    for (const auto &l : posts.lines())
        reported |= l.kind == POST_KIND_ERROR && l.text.find("can't subscribe to file, error") != std::string::npos;
    EXPECT_TRUE(reported);
    for (object *w : {vol, missing, lost})
        object_free(w);
    object_free(o);
}

// Held watchers subscribe when let go: one whose file changed meanwhile
// hears it, the others hear only later changes, and one stopped while it
// waited is never subscribed.
TEST_F(FileWatcher, HeldWatchersSubscribeWhenLetGo)
{
    Tree t;
    std::string changed = t.file("h/changed.txt", "0"), later = t.file("h/later.txt", "0");
    t.file("h/stopped.txt", "0");
    for (const std::string &f : {changed, later, t.path("h/stopped.txt")})
        set_mtime(f, 4000000);
    owner *a = new_owner(), *b = new_owner(), *c = new_owner();
    object *wa = filewatcher_new((object *)a, t.id("h"), "changed.txt");
    object *wb = filewatcher_new((object *)b, t.id("h"), "later.txt");
    object *wc = filewatcher_new((object *)c, t.id("h"), "stopped.txt");
    filewatcher_hold(1);
    for (object *w : {wa, wb, wc}) {
        ASSERT_EQ(filewatcher_start(w), 0);
        EXPECT_EQ(filewatcher_started(w), 1);
    }
    set_mtime(changed, 4000001);
    filewatcher_stop(wc);
    object_free(wc);
    filewatcher_hold(0);
    EXPECT_TRUE(pump_until([&] { return heard(a) >= 1; }));
    EXPECT_EQ(heard(b), 0u);
    set_mtime(later, 4000002);
    EXPECT_TRUE(pump_until([&] { return heard(b) >= 1; }));
    EXPECT_EQ(heard(a), 1u);
    EXPECT_EQ(heard(c), 0u);
    free_all({wa, wb}, {a, b, c});
}

// Whether a thread of this program has the name (set by the thread itself
// once it runs: a thread just started is waited for, up to 15 s).
bool thread_named(const std::string &name, bool wait)
{
    Clock::time_point end = Clock::now() + std::chrono::seconds(15);
    for (;;) {
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name)
                return true;
        }
        if (!wait || Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// While held no thread reads the system's notices; a folder watched then
// keeps those of a change made meanwhile, heard once let go.
TEST_F(FileWatcher, HeldWatchersStartNoReaderAndHearTheirFoldersWhenLetGo)
{
    Tree t;
    t.folder("held/watched");
    owner *o = new_owner();
    filewatcher_shutdown(); // no reader left from earlier tests
    filewatcher_hold(1);
    object *w = filewatcher_new((object *)o, t.id("held"), "watched");
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_FALSE(thread_named("filewatcher", false));
    t.file("held/watched/a.txt");
    filewatcher_hold(0);
    EXPECT_TRUE(thread_named("filewatcher", true));
    EXPECT_TRUE(pump_until([&] { return heard(o) >= 1; }));
    free_all({w}, {o});
}

object *client(owner *o, short path, const char *name)
{
    return (object *)object_new(gensym("nobox"), gensym("filewatcherclient"), o, (void *)(t_ptr_int)path, gensym(name));
}

TEST_F(FileWatcher, ClientsOfOneFileShareAWatcherAndTheSaverIsNotTold)
{
    Tree t;
    std::string file = t.file("doc.vekpat", "{}");
    set_mtime(file, 2000000);
    short folder = t.id();
    owner *a = new_owner(), *b = new_owner(), *late = new_owner();
    object *ca = client(a, folder, "doc.vekpat"), *cb = client(b, folder, "doc.vekpat");
    ASSERT_TRUE(ca && cb);
    EXPECT_TRUE(object_method(ca, gensym("matchkeyforpath"), (void *)(t_ptr_int)folder, gensym("doc.vekpat")));
    EXPECT_FALSE(object_method(ca, gensym("matchkeyforpath"), (void *)(t_ptr_int)folder, gensym("other.vekpat")));

    object *clate = nullptr;
    *b->onnotice = [&] {   // a client made during a notice pass waits for the next one
        if (!clate)
            clate = client(late, folder, "doc.vekpat");
    };
    object_method(ca, gensym("notifyotherclients"));
    EXPECT_EQ(heard(a), 0u);
    EXPECT_EQ(heard(b), 1u);
    EXPECT_EQ(heard(late), 0u);
    object_method(ca, gensym("notifyotherclients"));
    EXPECT_EQ(heard(b), 2u);
    EXPECT_EQ(heard(late), 1u);

    // one watcher for all: stopping one client stops it, starting any starts it
    object_method(ca, gensym("start"));
    object_method(cb, gensym("stop"));
    t.file("doc.vekpat", "changed");
    set_mtime(file, 2000001);
    pump_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(heard(a), 0u);
    object_method(clate, gensym("start"));
    t.file("doc.vekpat", "changed again");
    set_mtime(file, 2000002);
    EXPECT_TRUE(pump_until([&] { return heard(a) >= 1 && heard(b) >= 3 && heard(late) >= 2; }));
    EXPECT_EQ(heard(a), 1u);
    EXPECT_EQ(heard(b), 3u);
    EXPECT_EQ(heard(late), 2u);
    free_all({ca, cb, clate}, {a, b, late});
}

} // namespace
