// Lessons: reading a lesson file (time texts, step ends, bounds on what a
// file may ask for, damaged files), the library scan (order, the new flag,
// the folder-loop and depth guards, a rescan that leaves the topics with
// no freed record), the status from the activity calendar, and the routes
// that open a lesson file (the "openlesson" message, recent files, drops).
#include <gtest/gtest.h>
#include "environment/calendar.h"
#include "environment/lessons/lessons.h"
#include "environment/recent.h"
#include "environment/shell/dropload.h"
#include "environment/simpleprefs.h"
#include "environment/tests/fixture.h"
#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/registry.h"
#include "kernel/sysmem.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <string>
#include <vector>

namespace {

// Holds the records the window callback receives. The callback has no context argument, so the
// list must be static. The pointers remain after a test frees the records, which is why SetUp
// empties it.
std::vector<t_lesson *> s_shown;

// The object header comes first so that the record can be passed where an object is expected. data
// keeps the last payload heard.
struct t_listener {
    object ob;
    long heard;
    void *data;
};
// Made by the first test that needs it and kept for the process, so a repeated run doesn't define
// the class twice.
vekclass *s_listenerclass;

// Counts only the status message. Other notifications from the attached object are ignored and
// leave data as it was.
void listener_notify(t_listener *x, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("lesson_status_changed")) {
        x->heard++;
        x->data = data;
    }
}

struct Lessons : ::testing::Test {
    vektest::TempFolder dir{"vek-lessons"};
    void SetUp() override
    {
        lesson_initclass();
        recent_count(0); // the recent lists are read: the calendar logs
        calendar_init();
        // Static, so the address handed over stays valid after SetUp returns.
        static const t_lesson_window_interface ui = {[](t_lesson *l) { s_shown.push_back(l); }};
        lesson_install_window(&ui);
        s_shown.clear();
        // The browser's list is shared by the whole process: lessons left by an earlier test would
        // be counted in this one.
        lessonbrowserglobal_cleanup();
    }
    void TearDown() override
    {
        lessonbrowserglobal_cleanup();
        lesson_install_window(nullptr);
    }
    // Gives the path id of the temporary root, or of a folder below it. The check is an EXPECT
    // because gtest's ASSERT macros need a function returning void, so after a failure the test
    // goes on with id 0.
    short folder(const std::string &rel = "")
    {
        const std::string native = rel.empty() ? dir.root() : dir.folder(rel);
        short p = path_new_from_folder(native.c_str());
        EXPECT_NE(p, 0) << native;
        return p;
    }
    // A lesson file of the given metadata and steps (JSON texts).
    std::string lesson(const std::string &rel, const std::string &meta, const std::string &steps = "[]",
                       const std::string &files = "{}")
    {
        // The texts go in unquoted and unescaped, which lets a test put a wrong type or an odd
        // value in any of the three places.
        return dir.file(rel, "{\"metadata\": " + meta + ", \"files\": " + files + ", \"steps\": " + steps + "}");
    }
    // Titles in the browser's own order, so one comparison checks both which lessons were found
    // and how they were sorted.
    static std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (long i = 0; i < lessonbrowser_count(); i++)
            out.push_back(lessonbrowser_nth(i)->title->name);
        return out;
    }
};

// A time text counts minutes, seconds and hundredths: "2:05:50" is 2 * 60000 + 5 * 1000 + 50 * 10
// = 125500 ms, and "1:30" is 90000. A plain number is taken as milliseconds.
TEST_F(Lessons, TimeTextsAndStepEnds)
{
    lesson("t.veklesson", "{\"title\": \"T\"}",
           "[{\"start\": \"2:05:50\", \"name\": \"one.html\"}, {\"start\": \"0:0:1\", \"number\": 7},"
           " {\"start\": 1500, \"stop\": \"1:30\"}, {\"start\": \"nothing\"}, {\"start\": -5},"
           " {\"start\": \"99999999:0:0\"}, {\"start\": 2.5e30}]");
    t_lesson *x = lesson_open("t.veklesson", folder(), 0);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->stepcount, 7);
    // A step without a stop ends where the next one starts: the first stops at 10, the start of
    // the second. The third keeps its own stop. Unreadable and negative starts become 0, and
    // oversized ones LESSON_MAXTIME. The number is the position counted from 1 unless the file
    // gives one, as the second step does with 7.
    struct {
        double start, stop;
        long number;
    } const want[] = {
        {125500, 10, 1}, {10, 1500, 7}, {1500, 90000, 3}, {0, 0, 4}, {0, LESSON_MAXTIME, 5},
        {LESSON_MAXTIME, LESSON_MAXTIME, 6}, {LESSON_MAXTIME, -1, 7}, // the last step ends at -1
    };
    for (long i = 0; i < 7; i++) {
        EXPECT_EQ(x->steps[i].start, want[i].start) << i;
        EXPECT_EQ(x->steps[i].stop, want[i].stop) << i;
        EXPECT_EQ(x->steps[i].number, want[i].number) << i;
    }
    EXPECT_STREQ(x->steps[0].name->name, "one.html") << "a page lesson's step names its page";
    EXPECT_STREQ(x->steps[1].description, "");
    EXPECT_EQ(x->hasmovie, 0);
    object_free(x);
}

TEST_F(Lessons, MalformedFilesAreRefusedOrBounded)
{
    dir.file("broken.veklesson", "{\"metadata\": {\"title\": ");
    {
        // Scoped, so that this capture is over before the one for the bounded files begins.
        PostCapture posts;
        EXPECT_EQ(lesson_open("broken.veklesson", folder(), 1), nullptr);
        EXPECT_TRUE(posts.contains("lesson broken.veklesson: can't open", 1));
    }
    // The refused file must not have reached the window callback either.
    EXPECT_TRUE(s_shown.empty());

    std::string many = "[";
    // 500 steps over the bound: 1500 in the file, 1000 kept, and the post names both figures.
    for (int i = 0; i < LESSON_MAXSTEPS + 500; i++)
        many += std::string(i ? "," : "") + "{\"start\": " + std::to_string(i) + "}";
    lesson("many.veklesson", "{\"minwidth\": 99999999, \"maxwidth\": -4, \"estimated_time\": 1e300}", many + "]");
    // Each value has a wrong type somewhere: the title is a number, one topic of two is no text,
    // and two steps of three are no dictionaries. The file still opens and keeps what is usable.
    lesson("odd.veklesson", "{\"title\": 5, \"topics\": [1, \"x\"]}", "[7, \"no\", {\"start\": 3}]");
    // Steps and files have each other's container type and there is no metadata at all. This gives
    // a lesson without steps, not a refusal.
    dir.file("nosteps.veklesson", "{\"steps\": {\"start\": 1}, \"files\": []}");
    PostCapture posts;
    t_lesson *m = lesson_open("many.veklesson", folder(), 0);
    t_lesson *o = lesson_open("odd.veklesson", folder(), 0);
    t_lesson *n = lesson_open("nosteps.veklesson", folder(), 0);
    ASSERT_TRUE(m && o && n);
    EXPECT_EQ(m->stepcount, LESSON_MAXSTEPS);
    EXPECT_TRUE(posts.contains("lesson many.veklesson: 1500 steps, only the first 1000 are read", 1));
    EXPECT_EQ(m->minwidth, LESSON_MAXWIDTH);
    EXPECT_EQ(m->maxwidth, 0);
    EXPECT_EQ(m->estimatedtime, 100000);
    ASSERT_EQ(o->stepcount, 3) << "steps that are no dictionaries are empty steps";
    EXPECT_EQ(o->steps[0].start, 0);
    // The empty step keeps its place in the sequence, so it ends at the start of the step after
    // it, 3.
    EXPECT_EQ(o->steps[1].stop, 3);
    EXPECT_EQ(o->title, vek_sym_empty());
    EXPECT_TRUE(lesson_hastopic(o, gensym("x")));
    EXPECT_EQ(n->stepcount, 0);
    EXPECT_EQ(n->steps, nullptr);
    EXPECT_EQ(n->startpatcher, vek_sym_empty());
    for (t_lesson *l : {m, o, n})
        object_free(l);
    EXPECT_FALSE(lesson_hastopic(o, gensym("x"))) << "a freed record leaves the topics";
}

// Sequence decides first and title second: A and b share -1, then d has 1 and c has 2, although c
// would come before d by title.
TEST_F(Lessons, LibraryOrderNewFlagAndTopics)
{
    lesson("b.veklesson", "{\"title\": \"b\", \"sequence\": -1, \"id\": \"known\", \"topics\": [\"Zeta\", \"Alpha\"]}");
    lesson("sub/a.veklesson", "{\"title\": \"A\", \"sequence\": -1, \"level\": \"advanced\", \"topics\": [\"Zeta\"]}");
    lesson("sub/deeper/c.veklesson", "{\"title\": \"c\", \"sequence\": 2, \"id\": \"fresh\", \"level\": \"what\"}");
    lesson("d.veklesson", "{\"title\": \"d\", \"sequence\": 1, \"level\": \"intermediate\"}");
    dir.file("notes.txt", "{}");
    _dictionary *known = dictionary_new();
    // Known lessons are keyed by their id, not by title or file name.
    dictionary_appendlong(known, gensym("known"), 1);
    // An entry left in the shared preferences would otherwise compete with the one appended next.
    dictionary_deleteentry(simpleprefs_dictionary(), gensym("knownlessons"));
    dictionary_appenddictionary(simpleprefs_dictionary(), gensym("knownlessons"), (object *)known);
    lessonbrowser_findlessons(); // reads the known lessons; the test folder is not on the search path
    lesson_checkfolder(folder());
    EXPECT_EQ(titles(), (std::vector<std::string>{"A", "b", "d", "c"}));
    long isnew[4], level[4];
    for (long i = 0; i < 4; i++) {
        isnew[i] = lessonbrowser_nth(i)->isnew;
        level[i] = lessonbrowser_nth(i)->level;
    }
    // Only b has an id among the known ones. A and d have no id, and "fresh" isn't recorded yet.
    EXPECT_EQ(std::vector<long>(isnew, isnew + 4), (std::vector<long>{1, 0, 1, 1})) << "no id is always new";
    // "advanced" is 2 and "intermediate" is 1. A missing level (b) and an unknown word (c) both
    // give 0.
    EXPECT_EQ(std::vector<long>(level, level + 4), (std::vector<long>{2, 0, 1, 0}));
    // Works as a less-than: true when the first lesson belongs before the second. The next check
    // asks it the wrong way round, with sequence 2 against 1.
    EXPECT_TRUE(lessonbrowser_sort(lessonbrowser_nth(0), lessonbrowser_nth(1)));
    EXPECT_FALSE(lessonbrowser_sort(lessonbrowser_nth(3), lessonbrowser_nth(2)));
    long count = 0;
    symbol **topics = nullptr;
    lesson_gettopics(&count, &topics);
    std::vector<std::string> names;
    for (long i = 0; i < count; i++)
        names.push_back(topics[i]->name);
    // The caller frees the array only; the names in it are symbols.
    sysmem_freeptr(topics);
    // Sorted, and Zeta is listed once although two lessons have it.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zeta"}));
    lessonbrowser_saveknownlessons();
    object *saved = nullptr;
    ASSERT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), gensym("knownlessons"), &saved), VEK_ERR_NONE);
    EXPECT_TRUE(dictionary_hasentry((_dictionary *)saved, gensym("fresh")));
    // Lessons without an id must not be saved under the empty symbol.
    EXPECT_EQ(dictionary_hasentry((_dictionary *)saved, vek_sym_empty()), 0);
}

TEST_F(Lessons, ScanVisitsEachFolderOnceAndStopsAtTheDepthBound)
{
    lesson("top.veklesson", "{\"title\": \"top\"}");
    lesson("sub/inner.veklesson", "{\"title\": \"inner\"}");
    // The link leads from a subfolder back to the root, so a scan that followed it blindly would
    // find top and inner again and again.
    dir.link("sub/loop", dir.root());
    std::string deep = "d";
    // Starts from one folder, so the path ends up LESSON_MAXDEPTH + 1 folders deep: 17 with the
    // bound of 16. Cutting the final "/d" gives the deepest folder still scanned, where
    // last.veklesson goes.
    for (int i = 0; i < LESSON_MAXDEPTH; i++)
        deep += "/d";
    lesson(deep + "/lost.veklesson", "{\"title\": \"lost\"}");
    lesson(deep.substr(0, deep.size() - 2) + "/last.veklesson", "{\"title\": \"last\"}");
    PostCapture posts;
    lesson_checkfolder(folder());
    EXPECT_EQ(titles(), (std::vector<std::string>{"top", "last", "inner"})) << "files, then folders depth first";
    bool loop = false, depth = false;
    for (const std::string &t : posts.texts()) {
        // The loop is reported under the folder it leads back to, not under the link's path. The
        // depth message names the folder that was refused.
        loop |= t == "lessons: " + dir.root() + ": folder loop, not scanned again";
        depth |= t == "lessons: " + dir.path(deep) + ": more than 16 folders deep, not scanned";
    }
    EXPECT_TRUE(loop);
    EXPECT_TRUE(depth);
}

TEST_F(Lessons, RescanIsDeferredAnnouncedAndLeavesNoFreedRecordInTheTopics)
{
    dir.file("lessons/one.veklesson", "{\"metadata\": {\"title\": \"one\", \"topics\": [\"T\"]}}");
    if (!s_listenerclass) {
        s_listenerclass = class_new("lessontestlistener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(s_listenerclass, (method)listener_notify, "notify", ATOM_CANT, 0);
    }
    auto *listener = (t_listener *)object_alloc(s_listenerclass);
    listener->heard = 0;
    // Set to something other than null, so that the later null check proves the notification
    // itself carried null.
    listener->data = listener;
    object_attach_byptr(listener, lesson_getheadmaster());
    lesson_checkfolder(folder("lessons"));
    ASSERT_EQ(lessonbrowser_count(), 1);
    lessonbrowser_packagechanged(folder()); // the "lessons" folder below holds a lesson
    // A second change before the queue runs must join the first: the listener hears one rescan,
    // not two.
    lessonbrowser_packagechanged(folder());
    EXPECT_EQ(lessonbrowser_count(), 1) << "deferred";
    envtest::run_pending();
    EXPECT_EQ(listener->heard, 1) << "one rescan";
    EXPECT_EQ(listener->data, nullptr);
    // Each round fills the topics and then frees the lessons. A stale entry left by one round
    // would show in the next as a lesson that fails to match its topic.
    for (int round = 0; round < 2; round++) {
        lesson_checkfolder(folder("lessons"));
        long withtopic = 0;
        for (long i = 0; i < lessonbrowser_count(); i++)
            withtopic += lesson_hastopic(lessonbrowser_nth(i), gensym("T"));
        EXPECT_EQ(withtopic, lessonbrowser_count());
        lessonbrowserglobal_cleanup();
    }
    dir.folder("empty/lessons");
    lessonbrowser_packagechanged(folder("empty"));
    envtest::run_pending();
    EXPECT_EQ(listener->heard, 1) << "no lesson file, no rescan";
    // Detached before it is freed, so the headmaster doesn't go on notifying a freed listener.
    object_detach_byptr(listener, lesson_getheadmaster());
    object_free(listener);
}

TEST_F(Lessons, StatusFromTheCalendarAndTheWorkPatcher)
{
    lesson("status.veklesson", "{\"title\": \"S\"}");
    t_lesson *x = lesson_open("status.veklesson", folder(), 0);
    ASSERT_NE(x, nullptr);
    _datetime date{};
    // Starts at a value that is no status, so the check shows that the call wrote it.
    long status = -1;
    EXPECT_EQ(lesson_status(x, &date, &status), 0);
    EXPECT_EQ(status, LESSON_NOTSTARTED);
    char full[VEK_PATH_MAX];
    lesson_pathname(x, full, sizeof full);
    // Calendar events are filed under the full path. With a different path the events below would
    // belong to another lesson and the status would not change.
    ASSERT_EQ(std::string(full), dir.path("status.veklesson"));
    calendar_addevent(full, "S", gensym("lesson"), gensym("lesson"));
    EXPECT_EQ(lesson_status(x, &date, &status), 1);
    EXPECT_EQ(status, LESSON_STARTED);
    EXPECT_GT(date.year, 2000);
    // Both events are now in the calendar, and completion outweighs the start.
    calendar_addevent(full, "S", gensym("lesson"), gensym("completed_lesson"));
    EXPECT_EQ(lesson_status(x, &date, &status), 1);
    EXPECT_EQ(status, LESSON_COMPLETED);
    EXPECT_STREQ(lesson_statusname(status), "Completed");
    EXPECT_STREQ(lesson_statusname(9), "");
    EXPECT_EQ(lesson_colornameforstate(9), gensym("lesson_todo"));
    // Any object will do as the work patcher, so the lesson stands in for it. An open one takes
    // precedence over the completed event, and the result is 0 again.
    x->workpatcher = (object *)x;
    EXPECT_EQ(lesson_status(x, &date, &status), 0);
    EXPECT_EQ(status, LESSON_INPROGRESS);
    // Cleared before the free, so that the record isn't its own work patcher while it is being
    // freed.
    x->workpatcher = nullptr;
    object_free(x);
}

TEST_F(Lessons, FilesOpenThroughEveryRoute)
{
    lesson("route.veklesson", "{\"title\": \"route\"}");
    const short p = folder();
    recent_openfile("route.veklesson", p, LESSON_FILETYPE);
    dropload("route.veklesson", p);
    // A file with another extension is declined with 0 and opens no window, so the count below
    // stays at two.
    EXPECT_EQ(dropload_openlesson("route.vekpat", p), 0);
    ASSERT_EQ(s_shown.size(), 2u);
    for (t_lesson *l : s_shown)
        EXPECT_STREQ(l->title->name, "route");

    object *vek = (object *)gensym("vek")->thing;
    ASSERT_NE(vek, nullptr);
    // "openlesson" gets a bare file name, so the lesson's folder must be the default one for it to
    // be found.
    path_setdefault(p, 0);
    atom a;
    atom_setsym(&a, gensym("route.veklesson"));
    object_method_typed(vek, gensym("openlesson"), 1, &a, nullptr);
    ASSERT_EQ(s_shown.size(), 3u);
    // "openfile" takes three arguments: a name, the file name and the path id of its folder.
    atom named[3];
    atom_setsym(named, gensym("lessontestname"));
    atom_setsym(named + 1, gensym("route.veklesson"));
    atom_setlong(named + 2, p);
    object_method_typed(vek, gensym("openfile"), 3, named, nullptr);
    // Runs what the message put off, so that the lesson is open before it is counted.
    envtest::run_pending();
    ASSERT_EQ(s_shown.size(), 4u) << "\"openfile\" opens a lesson as a lesson";
    PostCapture posts;
    atom_setsym(&a, gensym("nowhere.veklesson"));
    object_method_typed(vek, gensym("openlesson"), 1, &a, nullptr);
    // A number where the name belongs is ignored just as quietly.
    atom_setlong(&a, 3);
    object_method_typed(vek, gensym("openlesson"), 1, &a, nullptr);
    EXPECT_EQ(s_shown.size(), 4u);
    EXPECT_TRUE(posts.texts().empty()) << "a name not found posts nothing";
    // The window callback only stored the records, so the test has to free all four.
    for (t_lesson *l : s_shown)
        object_free(l);
}

} // namespace
