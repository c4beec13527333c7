// Workspace entries: a patcher described and brought back with the edits
// of its recovery log, twice as two patchers; the failures named; and the
// logs an entry names deleted, never a file outside the log folder.
#include "environment/workspace.h"
#include "environment/questions.h"
#include "environment/vekobject/vekobj.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/home.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char *kDocument = R"({"patcher": {"fileversion": 1, "rect": [0, 0, 400, 300], "boxes": [
    {"box": {"id": "obj-1", "vekclass": "newobj", "text": "t b", "patching_rect": [20.0, 20.0, 60.0, 20.0]}}],
    "lines": []}})";

// A log whose one step moved obj-1 to x 50.
const char *kLog = R"({"journal": 1, "undo": {"savedserialnumber": 0, "undostack": [{"name": "Move", "serialnumber": 1,
    "do_invocations": [{"message": "setboxrects", "arguments": ["patching_rect", "obj-1", 50.0, 60.0, 60.0, 20.0]}],
    "undo_invocations": [{"message": "setboxrects", "arguments": ["patching_rect", "obj-1", 20.0, 20.0, 60.0, 20.0]}]}]}}
)";

std::string logfolder()
{
    char native[VEK_PATH_MAX] = "";
    path_toabsolutesystempath(jpatchercontroller_logfolder(), "", native);
    return native;
}

void write(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Workspace : ::testing::Test {
    std::string folder = vektest::test_home().root + "/workspace";
    std::string file = folder + "/moved.vekpat";
    std::vector<void *> made;
    void SetUp() override
    {
        write(file, kDocument);
        write(logfolder() + "/stack-ws.log", kLog);
    }
    void TearDown() override
    {
        for (void *p : made)
            object_free(p);
    }
    _dictionary *entry(const std::string &log = "stack-ws.log")
    {
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("filepath"), gensym(file.c_str()));
        dictionary_appendsym(d, gensym("logfilename"), gensym(log.c_str()));
        dictionary_appendlong(d, gensym("savedserialnumber"), 0);
        return d;
    }
    void *restore(_dictionary *d)
    {
        void *p = jpatcher_restorefromvekworkspace(d, 1);
        if (p)
            made.push_back(p);
        return p;
    }
};

double box_x(void *p)
{
    _rect r = {0, 0, 0, 0};
    jbox_get_patching_rect((_jbox *)jpatcher_get_firstobject((_jpatcher *)p), &r);
    return r.x;
}

} // namespace

TEST_F(Workspace, RestoreReloadsAndReplaysTheLogAndTwiceMakesTwoPatchers)
{
    _dictionary *d = entry();
    void *first = restore(d);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(box_x(first), 50);
    EXPECT_EQ(jpatcher_get_dirty((_jpatcher *)first), 1);
    EXPECT_STREQ(jpatchercontroller_getlogname((_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)first)),
                 "stack-ws.log");

    // described, the restored patcher names its file, log and saved serial
    _dictionary *described = dictionary_new();
    object_method(first, gensym("getvekworkspacedata"), described); // the patcher's own message
    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(described, gensym("filepath"), &s), VEK_ERR_NONE);
    EXPECT_EQ(s, jpatcher_get_filepath((_jpatcher *)first)) << s->name;
    EXPECT_EQ(dictionary_getsym(described, gensym("logfilename"), &s), VEK_ERR_NONE);
    EXPECT_EQ(s, gensym("stack-ws.log"));
    EXPECT_TRUE(dictionary_hasentry(described, gensym("savedserialnumber")));
    EXPECT_FALSE(dictionary_hasentry(described, gensym("name")));
    object_free(described);

    void *second = restore(d);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    object_free(d);
}

TEST_F(Workspace, UntitledPatcherIsNamedOnlyWhenChanged)
{
    void *p = object_new(gensym("nobox"), gensym("jpatcher"), nullptr);
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    _dictionary *d = dictionary_new();
    EXPECT_EQ(jpatcher_getvekworkspacedata(p, d), 0);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("name")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("filepath")));
    object_free(d);
    jpatcher_set_dirty((_jpatcher *)p, 1);
    d = dictionary_new();
    EXPECT_EQ(jpatcher_getvekworkspacedata(p, d), 0);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("name")));
    object_free(d);
}

TEST_F(Workspace, FailuresAreNamedAndRestoreNothing)
{
    struct {
        std::string path, message;
    } const cases[] = {
        {folder + "/gone.vekpat", "Unable to load patcher " + folder + "/gone.vekpat"},
        {folder + "/nofolder/gone.vekpat",
         "crash recovery: patcher no longer exists at path [" + folder + "/nofolder/gone.vekpat]"},
    };
    for (const auto &t : cases) {
        _dictionary *d = entry();
        dictionary_appendsym(d, gensym("filepath"), gensym(t.path.c_str()));
        PostCapture posts;
        EXPECT_EQ(restore(d), nullptr) << t.path;
        EXPECT_TRUE(posts.contains(t.message)) << ::testing::PrintToString(posts.texts());
        object_free(d);
    }
}

// Flag 0 deletes the logs the entry and its subpatchers name; a name that
// is not a bare file name of the log folder deletes nothing and is refused.
TEST_F(Workspace, FlagZeroOnlyDeletesTheNamedLogs)
{
    const std::string outside = folder + "/keep.log", sublog = logfolder() + "/stack-sub.log";
    write(outside, "keep");
    write(sublog, kLog);
    _dictionary *d = entry();
    _dictionary *subs = dictionary_new(), *sub = dictionary_new();
    dictionary_appendsym(sub, gensym("logfilename"), gensym("stack-sub.log"));
    dictionary_appenddictionary(subs, gensym("obj-1"), (object *)sub);
    dictionary_appenddictionary(d, gensym("subpatchers"), (object *)subs);
    EXPECT_EQ(jpatcher_restorefromvekworkspace(d, 0), nullptr);
    EXPECT_FALSE(fs::exists(logfolder() + "/stack-ws.log"));
    EXPECT_FALSE(fs::exists(sublog));
    object_free(d);

    for (const std::string &name : {outside, std::string("../workspace/keep.log"), std::string("..")}) {
        d = entry(name);
        PostCapture posts;
        jpatcher_restorefromvekworkspace(d, 0);
        EXPECT_TRUE(fs::exists(outside)) << name;
        EXPECT_TRUE(posts.contains("workspace: recovery log name refused: " + name)) << name;
        object_free(d);
    }
}

// The kept entries: a patcher with a recovery log is written into
// "workspace.json" beside the logs; a start after a crash restores it with
// its edits, or only deletes its log, and the file goes either way.
TEST_F(Workspace, KeptEntriesRestoreOrRemoveTheirLogsAfterACrash)
{
    const std::string store = logfolder() + "/workspace.json";
    _dictionary *d = entry();
    void *p = jpatcher_restorefromvekworkspace(d, 1);
    object_free(d);
    ASSERT_NE(p, nullptr);
    void *untitled = object_new(gensym("nobox"), gensym("jpatcher"), nullptr); // no log: not kept
    made.push_back(untitled);
    ASSERT_EQ(workspace_save(), 0);
    ASSERT_TRUE(fs::exists(store));
    std::ifstream in(store);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _dictionary *kept = dictionary_fromjson(text.c_str());
    ASSERT_NE(kept, nullptr);
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(kept, gensym("patchers"), &n, &av);
    EXPECT_EQ(n, 1);
    object_free(kept);
    // the program "crashed": its log stays where a close deletes it
    const std::string log = logfolder() + "/stack-ws.log";
    fs::copy_file(log, log + ".kept");
    object_free(p);
    fs::rename(log + ".kept", log);

    EXPECT_EQ(workspace_recover(1), 1);
    EXPECT_FALSE(fs::exists(store));
    std::vector<void *> restored;
    patcher_eachdo([](void *q, void *arg) -> long {
        if (jpatcher_get_filename((_jpatcher *)q) == gensym("moved.vekpat"))
            ((std::vector<void *> *)arg)->push_back(q);
        return 0;
    }, &restored);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(box_x(restored[0]), 50);
    made.push_back(restored[0]);

    ASSERT_EQ(workspace_save(), 0);
    ASSERT_TRUE(fs::exists(store));
    EXPECT_EQ(workspace_recover(0), 0);
    EXPECT_FALSE(fs::exists(store));
    EXPECT_FALSE(fs::exists(logfolder() + "/stack-ws.log"));
}

// The start after a crash: "crashrecovery" and the answer to its question
// decide between restoring the kept entries and deleting their logs; a
// question closed unanswered keeps both, also through the next save.
TEST_F(Workspace, TheStartAfterACrashFollowsThePreferenceAndTheAnswer)
{
    const std::string store = logfolder() + "/workspace.json", log = logfolder() + "/stack-ws.log";
    struct Case {
        const char *mode;
        int answer;   // queued for the question, 0: none (closed unanswered)
        long restored;
        bool kept;    // the store and the log stay for the next start
    } cases[] = {{"Ask", 0, 0, true}, {"Ask", 2, 0, false}, {"Ask", 1, 1, false},
                 {"Always", 0, 1, false}, {"Never", 0, 0, false}};
    for (const Case &c : cases) {
        write(log, kLog);
        _dictionary *d = entry();
        void *p = jpatcher_restorefromvekworkspace(d, 1);
        object_free(d);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(workspace_save(), 0);
        fs::copy_file(log, log + ".kept", fs::copy_options::overwrite_existing);
        object_free(p);   // the crash: the log stays where a close deletes it
        fs::rename(log + ".kept", log);

        object_attr_setsym(vek_getinstance(), gensym("crashrecovery"), gensym(c.mode));
        vek_question_clear_answers();
        if (c.answer)
            vek_question_answer_in_advance(c.answer);
        EXPECT_EQ(workspace_startup(), c.restored) << c.mode << " " << c.answer;
        patcher_eachdo([](void *q, void *arg) -> long {
            if (jpatcher_get_filename((_jpatcher *)q) == gensym("moved.vekpat"))
                ((std::vector<void *> *)arg)->push_back(q);
            return 0;
        }, &made);
        EXPECT_EQ(made.size(), size_t(c.restored)) << c.mode << " " << c.answer;
        if (!made.empty()) {
            EXPECT_EQ(box_x(made.back()), 50);
        }
        ASSERT_EQ(workspace_save(), 0);
        // a restored patcher took the log back and is kept as a new entry
        EXPECT_EQ(fs::exists(store), c.kept || c.restored) << c.mode << " " << c.answer;
        EXPECT_EQ(fs::exists(log), c.kept || c.restored) << c.mode << " " << c.answer;
        for (void *q : made)
            object_free(q);
        made.clear();
        workspace_recover(0);
    }
    vek_question_clear_answers();
    object_attr_setsym(vek_getinstance(), gensym("crashrecovery"), gensym("Ask"));

    // kept entries whose logs are gone hold no edits: no question, the file goes
    write(log, kLog);
    _dictionary *d = entry();
    void *p = jpatcher_restorefromvekworkspace(d, 1);
    object_free(d);
    ASSERT_EQ(workspace_save(), 0);
    object_free(p);
    ASSERT_TRUE(fs::exists(store));
    fs::remove(log);
    EXPECT_EQ(workspace_startup(), 0);
    EXPECT_FALSE(fs::exists(store)) << "an unanswered question would have kept it";
}
