// The workspace object's "open": the named program, found on PATH, gets
// the file as its one argument however the name is spelt, with no shell
// between; a missing program or file is reported, nothing started.
#include <gtest/gtest.h>

#include "environment/shell/desktopopen.h"
#include "kernel/files/path.h"
#include "kernel/vek.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/wait.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { workspace_initclass(); });

/* A folder first on PATH holding "recorder", which writes how many
 * arguments it got and each one on a line of its own. */
struct Recorder {
    vektest::TempFolder tmp{"vek-workspace"};
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    Recorder()
    {
        std::string bin = tmp.file("bin/recorder", "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                                                       + tmp.path("seen.part") + "\"\nmv \"" + tmp.path("seen.part")
                                                       + "\" \"" + tmp.path("seen") + "\"\n");
        chmod(bin.c_str(), 0755);
        setenv("PATH", (tmp.path("bin") + ":" + oldpath).c_str(), 1);
    }
    ~Recorder() { setenv("PATH", oldpath.c_str(), 1); }
    std::string seen()
    {
        vektest::run_until([&] { return tmp.exists("seen"); },
                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        return tmp.exists("seen") ? tmp.read("seen") : std::string("(nothing)");
    }
    void open(const std::string &name, const char *program)
    {
        short folder = 0;
        char file[VEK_PATH_MAX] = "";
        ASSERT_EQ(path_frompathname(tmp.file(name, "text\n").c_str(), &folder, file), 0);
        object *w = (object *)object_new(VEK_SYM("nobox"), VEK_SYM("workspace"));
        ASSERT_TRUE(w);
        object_method(w, VEK_SYM("open"), (void *)(t_ptr_int)folder, file, gensym(program));
        object_free(w);
    }
};

TEST(Workspace, OpenGivesTheProgramTheFileAsItsOneArgument)
{
    for (const char *name : {"notes.txt", "two words.js", "it's \"quoted\"; rm -rf x.txt", "$(touch pwned) `x`.txt"}) {
        Recorder r;
        r.open(name, "recorder");
        EXPECT_EQ(r.seen(), "1\n" + r.tmp.path(name) + "\n") << name;
        EXPECT_FALSE(r.tmp.exists("pwned"));
    }
}

TEST(Workspace, OpenWithoutAProgramOrFileStartsNothingAndSaysSo)
{
    Recorder r;
    {
        PostCapture posts;
        r.open("a.txt", "");
        EXPECT_EQ(posts.texts().size(), 1u);
    }
    EXPECT_EQ(desktop_openwith("recorder", "relative.txt"), EINVAL);
    EXPECT_EQ(desktop_openwith(nullptr, r.tmp.path("a.txt").c_str()), EINVAL);
    EXPECT_NE(desktop_openwith("no-such-program-here", r.tmp.path("a.txt").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(r.tmp.exists("seen"));
}

} // namespace
