// Keeping the project folder organized: files go to the category folder
// under the project folder, a clashing copy in the root goes to a dated
// "duplicates" folder, links and filtered folders stay, nothing moves
// while a document is open unless forced, and a listed file dropped into
// the watched folder is sorted when the watcher fires.
#include "environment/projects/project_internal.h"
#include "environment/projects/tests/projectfixture.h"
#include "kernel/files/fileformat.h"
#include "kernel/time/clock.h"
#include "kernel/time/sched.h"
#include "tests/support/queues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using namespace projtest;

namespace {

const char *const kPatcher = R"({"patcher": {"fileversion": 1, "boxes": [], "lines": []}})";

std::map<std::string, std::string> tree(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(folder).string();
        files[rel] = it->is_symlink() ? "@" : it->is_directory() ? "/" : std::to_string(fs::file_size(it->path()));
    }
    return files;
}

void register_sound_kind()
{
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio file"), gensym("audiofile"));
}

// The project file lists each name under a category of its own choosing:
// items are filed by kind when read.
std::string listing(const std::vector<std::string> &names, long organize)
{
    std::string s = R"({"name": "Org", "autoorganize": )" + std::to_string(organize) + R"(, "contents": {"other": {)";
    for (size_t i = 0; i < names.size(); i++)
        s += (i ? ", \"" : "\"") + names[i] + "\": {\"local\": 1}";
    return s + "}}}";
}

TEST(ProjectOrganize, FilesMoveToTheirCategoryFolders)
{
    register_sound_kind();
    vektest::TempFolder tmp;
    tmp.file("Org/main.vekpat", kPatcher);
    tmp.file("Org/patchers/sounds/beep.wav", "RIFF....WAVE");
    tmp.file("Org/notes.txt", "root copy, longer");
    tmp.file("Org/data/notes.txt", "data copy");
    tmp.file("Org/deep/er/list.txt", "unlisted");
    tmp.file("Org/Media/x.vekpat", kPatcher);
    tmp.file("Org/ignored/.vekignore", "");
    tmp.file("Org/ignored/y.vekpat", kPatcher);
    tmp.file("outside/away.vekpat", kPatcher);
    tmp.link("Org/away.vekpat", tmp.path("outside/away.vekpat"));
    write_project(tmp, "Org", "Org", listing({"main.vekpat", "beep.wav", "notes.txt", "x.vekpat"}, 1));
    PostCapture posts;
    object *p = project_new(gensym("Org"), folder_id(tmp.path("Org")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    std::map<std::string, std::string> got = tree(tmp.path("Org"));
    std::string dup;
    for (const auto &e : got)
        if (e.first.rfind("duplicates/duplicates_", 0) == 0 && e.second == "/")
            dup = e.first;
    ASSERT_FALSE(dup.empty()) << "a dated folder in duplicates";
    std::map<std::string, std::string> want = {
        {"Org.vekproj", got["Org.vekproj"]},
        {"patchers", "/"},
        {"patchers/main.vekpat", "57"},
        {"patchers/x.vekpat", "57"},
        {"patchers/sounds", "/"},  // emptied, but no category's name: it stays
        {"media", "/"},
        {"media/beep.wav", "12"},
        {"data", "/"},
        {"data/notes.txt", "9"},
        {"data/list.txt", "8"},  // unlisted, moved by the pass that follows reading the project file
        {"deep", "/"},
        {"deep/er", "/"},
        {"duplicates", "/"},
        {dup, "/"},
        {dup + "/notes.txt", "17"},
        {"ignored", "/"},
        {"ignored/.vekignore", "0"},
        {"ignored/y.vekpat", "57"},
        {"away.vekpat", "@"},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(posts.count("Multiple files named notes.txt were found in the project folder. The copy in the root was "
                          "disabled to " +
                          dup.substr(11) + "."),
              1u);
    EXPECT_TRUE(fs::exists(tmp.path("outside/away.vekpat")));
    object_free(p);
}

TEST(ProjectOrganize, OpenDocumentsHoldTheFolderUnlessForced)
{
    vektest::TempFolder tmp;
    tmp.file("Org/main.vekpat", kPatcher);
    tmp.file("Org/loose.vekpat", kPatcher);
    write_project(tmp, "Org", "Org", listing({"main.vekpat"}, 0));
    object *p = project_new(gensym("Org"), folder_id(tmp.path("Org")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    auto *x = (t_project *)p;
    x->openitemcount++;  // a document of the project is open
    object_attr_setlong(p, gensym("autoorganize"), 1);
    EXPECT_TRUE(tmp.exists("Org/main.vekpat")) << "nothing moves while a document is open";
    x->openitemcount--;
    object_attr_setlong(p, gensym("autoorganize"), 0);
    object_attr_setlong(p, gensym("autoorganize"), 1);
    EXPECT_TRUE(tmp.exists("Org/patchers/main.vekpat"));
    EXPECT_TRUE(tmp.exists("Org/loose.vekpat")) << "an unlisted file moves only in a forced pass";
    object_free(p);
}

TEST(ProjectOrganize, WatchedFolderSortsAListedFileDroppedIntoIt)
{
    vektest::TempFolder tmp;
    tmp.folder("Org/patchers");
    write_project(tmp, "Org", "Org", listing({"later.vekpat"}, 1));
    object *p = project_new(gensym("Org"), folder_id(tmp.path("Org")), PROJECT_QUIETLOAD);
    ASSERT_TRUE(p);
    tmp.file("Org/later.vekpat", kPatcher);  // saved there by another program
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tmp.exists("Org/patchers/later.vekpat") && std::chrono::steady_clock::now() < until) {
        double t = 0;  // the scheduler runs the watcher's quiet-time clock
        clock_getftime_nocache(&t);
        sched_takepoll(1, &t);
        sched_dequeue();
        vektest::pump_queues();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(tmp.exists("Org/patchers/later.vekpat"));
    EXPECT_FALSE(tmp.exists("Org/later.vekpat"));
    object_free(p);
}

} // namespace
