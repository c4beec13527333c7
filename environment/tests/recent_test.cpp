// Recent files and projects: the bound and order of the lists, the file
// they are kept in, a damaged file, a file that has gone, and the list
// sent to a named object.
#include <gtest/gtest.h>
#include "environment/recent.h"
#include "environment/tests/fixture.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vektest::S;

// The type given to recent_add decides the list an entry joins, and is written in the saved file
// as its four characters, JSON or mPrj.
constexpr t_fourcc kPatcher = VEK_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kProject = VEK_FOURCC('m', 'P', 'r', 'j');

// Starts and ends each test with no file on disk and nothing in memory, so the tests do not depend
// on their order. The lists and their file belong to the whole program, not to the fixture.
struct Recent : ::testing::Test {
    vektest::TempFolder docs{"vek-recent"};
    short prefs = 0;
    std::string file; /* recentitems.txt */
    void SetUp() override
    {
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char native[VEK_PATH_MAX];
        ASSERT_EQ(path_toabsolutesystempath(prefs, RECENT_FILENAME, native), 0);
        file = native;
        // Both steps are needed: after recent_forget the lists are read from the file again, so a
        // file left by an earlier run would bring its entries back.
        unlink(file.c_str());
        recent_forget();
    }
    void TearDown() override
    {
        recent_forget();
        unlink(file.c_str());
    }
    /* Makes a document and records it: its full path name. */
    std::string add(const std::string &name, t_fourcc type = kPatcher)
    {
        // The document has to exist on disk, since choosing an entry whose file has gone drops it.
        std::string native = docs.file(name, "{}");
        short folder = 0;
        char leaf[VEK_PATH_MAX];
        EXPECT_EQ(path_frompathname(native.c_str(), &folder, leaf), 0);
        EXPECT_EQ(recent_add(leaf, folder, type, 0), 0);
        char full[VEK_PATH_MAX];
        // The result is built by path_topathname from the folder and leaf that were recorded, not
        // taken from native, so that it can be compared with the names the lists give.
        path_topathname(folder, leaf, full);
        return full;
    }
    // Counts posts that contain part, not occurrences: a post holding it twice adds 1. A result of
    // 1 therefore shows that a problem was reported once in the whole test.
    long posted(const std::string &part) const
    {
        long n = 0;
        for (const std::string &t : posts.texts())
            n += t.find(part) != std::string::npos;
        return n;
    }
    // Being a member, the capture begins before SetUp and also holds what is posted there.
    PostCapture posts;
};

// Calls one of the list getters and turns its atoms into strings. The getter allocates the array
// and the caller owns it, so it is freed here once the names are copied. With n still at -1 or at
// 0 the result is empty.
std::vector<std::string> names(void (*get)(long *, atom **))
{
    long n = -1;
    atom *av = nullptr;
    get(&n, &av);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    return out;
}

std::string leaf(const std::string &full) { return full.substr(full.rfind('/') + 1); }

TEST_F(Recent, TheListsKeepTheLatestTwentyMostRecentFirstAndProjectsApart)
{
    EXPECT_TRUE(names(recent_getlist).empty());
    std::vector<std::string> full;
    // Adds f1 to f21, one more than the list holds. The newest, f21 at full[20], comes first; f1
    // has dropped out, which leaves f2 at full[1] as the last.
    for (int i = 1; i <= 21; i++)
        full.push_back(add("f" + std::to_string(i) + ".vekpat"));
    std::vector<std::string> files = names(recent_getlist);
    ASSERT_EQ(files.size(), (size_t)RECENT_MAX);
    EXPECT_EQ(files.front(), full[20]);
    EXPECT_EQ(files.back(), full[1]) << "the 21st drops the oldest";
    // Recording f5 again moves it from the middle to the front and pushes f21 to second place; the
    // count stays the same and no other entry is lost.
    add("f5.vekpat");
    files = names(recent_getlist);
    EXPECT_EQ(files.size(), (size_t)RECENT_MAX) << "a file already listed moves, it is not listed twice";
    EXPECT_EQ(leaf(files.front()), "f5.vekpat");
    EXPECT_EQ(leaf(files[1]), "f21.vekpat");

    std::string project = add("p.vekproj", kProject);
    EXPECT_EQ(names(recent_project_getlist), std::vector<std::string>{project});
    // The file list is full at this point, so an unchanged size shows that a project takes no
    // place from a file.
    EXPECT_EQ(names(recent_getlist).size(), (size_t)RECENT_MAX);
    // The index counts from the most recent, at 0, within the one list asked; a name that is not
    // in that list gives -1.
    EXPECT_EQ(recent_fromname(RECENT_PROJECTS, gensym(project.c_str())), 0);
    EXPECT_EQ(recent_fromname(RECENT_FILES, gensym(project.c_str())), -1);
}

TEST_F(Recent, SavingWritesTheFileWholeAndTheNextRunReadsItBack)
{
    std::string a = add("a.vekpat"), b = add("b with space.vekpat"), p = add("p.vekproj", kProject);
    ASSERT_EQ(recent_save(), 0);
    std::string text = vektest::read_file(file);
    EXPECT_NE(text.find("vek recentfile JSON"), std::string::npos) << text;
    EXPECT_NE(text.find("vek recentproject mPrj"), std::string::npos) << text;
    DIR *dir = opendir(file.substr(0, file.rfind('/')).c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent *e = readdir(dir))
        EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << "left behind: " << e->d_name;
    closedir(dir);

    recent_forget(); /* as a new run */
    // Stays 1 from recent_forget until the lists have been read from the file, then turns 0.
    EXPECT_EQ(recent_initializing(), 1);
    // The order survives the round trip, b before a, and the spaces in b's name do not split it
    // into several entries.
    EXPECT_EQ(names(recent_getlist), (std::vector<std::string>{b, a}));
    EXPECT_EQ(names(recent_project_getlist), std::vector<std::string>{p});
    EXPECT_EQ(recent_initializing(), 0);
    EXPECT_EQ(posted(RECENT_FILENAME), 0);
}

TEST_F(Recent, AFailedWriteIsReportedAndTheNextSaveWritesAgain)
{
    std::string a = add("a.vekpat");
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0); /* no file can replace a folder */
    EXPECT_EQ(recent_save(), -1);
    EXPECT_EQ(posted(file + ": could not be written"), 1);
    rmdir(file.c_str());
    // Nothing was recorded between the two saves, so the failed one must leave the lists marked as
    // still to be written.
    EXPECT_EQ(recent_save(), 0);
    EXPECT_NE(vektest::read_file(file).find("a.vekpat"), std::string::npos);
}

TEST_F(Recent, ADamagedFileIsNamedOnceAndItsGoodEntriesKept)
{
    std::string good = add("good.vekpat");
    ASSERT_EQ(recent_save(), 0);
    std::string text = vektest::read_file(file);
    // Surrounds the good entry with bad ones: an entry without arguments, unknown words, a type
    // longer than four characters, and raw bytes. The good one has to be found after the first bad
    // lines and kept despite the last.
    std::string damaged = "vek recentfile;\nhello world;\n" + text + "vek recentfile TOOLONG x;\n\x01\x02\xff;\n";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fwrite(damaged.data(), 1, damaged.size(), f);
    fclose(f);
    recent_forget();
    EXPECT_EQ(names(recent_getlist), std::vector<std::string>{good});
    // Asks for the second list as well, so that the count of 1 below shows the damage is not
    // reported again for projects.
    names(recent_project_getlist);
    EXPECT_EQ(posted(file + ": damaged"), 1);
}

TEST_F(Recent, AFileThatHasGoneIsDroppedWhenChosenWithAnErrorNamingIt)
{
    std::string kept = add("kept.vekpat");
    std::string gone = add("gone.vekpat");
    unlink(docs.path("gone.vekpat").c_str());
    ASSERT_EQ(recent_save(), 0);
    recent_forget(); /* the next run still lists it */
    EXPECT_EQ(names(recent_getlist), (std::vector<std::string>{gone, kept}));
    EXPECT_EQ(posted(RECENT_FILENAME), 0) << "a file that has gone is no damage";
    // The name is turned into its index first, because recent_open takes a place in the list. Its
    // failure removes the entry in memory; the file changes with the next save.
    EXPECT_EQ(recent_open(RECENT_FILES, recent_fromname(RECENT_FILES, gensym(gone.c_str()))), -1);
    EXPECT_EQ(names(recent_getlist), std::vector<std::string>{kept});
    EXPECT_EQ(posted(gone + ": no longer there"), 1);
    ASSERT_EQ(recent_save(), 0);
    EXPECT_EQ(vektest::read_file(file).find("gone.vekpat"), std::string::npos);
}

/* An object that notes every message it gets. */
struct listener {
    // Has to stay the first member, because a listener is handled through a pointer to object.
    object ob;
};
std::vector<std::string> s_heard;
// Each full path name arrives as the message's own name, not as an argument, so noting s->name is
// enough.
void listener_anything(listener *, symbol *s, long, atom *) { s_heard.push_back(s->name); }
vekclass *listener_class()
{
    // Being static, the class is made and registered on the first call only; later calls return
    // the same one.
    static vekclass *c = [] {
        vekclass *k = class_new("recenttest.listener", nullptr, nullptr, sizeof(listener), nullptr, 0, 0);
        class_addmethod(k, (method)listener_anything, "anything", ATOM_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Recent, SendRecentListSendsEachFullNameToTheBoundObjectOnly)
{
    std::string a = add("a.vekpat"), b = add("b.vekpat"), p = add("p.vekproj", kProject);
    object *vek = (object *)S("vek")->thing;
    ASSERT_NE(vek, nullptr);
    object *l = (object *)object_alloc(listener_class());
    S("recenttest_bound")->thing = l;
    atom name;
    atom_setsym(&name, S("recenttest_bound"));
    object_method_typed(vek, S("sendrecentlist"), 1, &name, nullptr);
    EXPECT_EQ(s_heard, (std::vector<std::string>{b, a}));
    s_heard.clear();
    object_method_typed(vek, S("sendrecentprojectlist"), 1, &name, nullptr);
    EXPECT_EQ(s_heard, std::vector<std::string>{p});
    s_heard.clear();
    // The listener is still bound to the other name, so silence here shows that the list goes only
    // to the name given.
    atom_setsym(&name, S("recenttest_nobody"));
    object_method_typed(vek, S("sendrecentlist"), 1, &name, nullptr);
    EXPECT_TRUE(s_heard.empty());
    // Unbound before it is freed, or the symbol would keep pointing at a freed object.
    S("recenttest_bound")->thing = nullptr;
    object_free(l);
}

} // namespace
