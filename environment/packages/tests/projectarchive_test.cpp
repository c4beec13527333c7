// Project archives through the "vekzlib" object: "vekzip" writes a project
// folder, "unvekzip" gives it back whole with the project file's name and
// folder, and refuses archives that are no single project folder, would
// replace a folder already there or leave the destination, writing nothing.
#include "environment/packages/tests/fixture.h"
#include "environment/packages/vekzlib.h"
#include "kernel/files/path.h"
#include "tests/support/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using namespace pkgtest;

namespace {

// Maps each relative path to its content, with "/" for a folder and "@" for a link, so comparing
// two maps compares structure and bytes at once. Links are tested first because is_regular_file
// follows them.
std::map<std::string, std::string> tree(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        files[it->path().lexically_relative(folder).string()] =
            it->is_symlink() ? "@" : it->is_regular_file() ? read(it->path().string()) : "/";
    return files;
}

// Owns one "vekzlib" object. The comma expression registers the class before the object is made
// from it, and the destructor frees the object even when an assertion leaves the test early.
struct Zip {
    object *o = (vekzlib_initclass(), (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("vekzlib"), 0, nullptr));
    ~Zip() { object_free(o); }
    long vekzip(const std::string &folder, const std::string &archive)
    {
        return (long)(intptr_t)object_method(o, VEK_SYM("vekzip"), folder.c_str(), archive.c_str());
    }
    long unvekzip(const std::string &archive, const std::string &dest, std::string &name, short &path)
    {
        // The name and path start with values that no result has, so the empty name and 0 seen
        // after a refusal prove that the method cleared them.
        char projname[VEK_PATH_MAX] = "x";
        path = -1;
        long r = (long)(intptr_t)object_method(o, VEK_SYM("unvekzip"), archive.c_str(), dest.c_str(), projname, &path);
        name = projname;
        return r;
    }
};

// Emptied first, so that files left by an earlier use of the same name cannot enter a comparison.
std::string scratch(const std::string &name)
{
    std::string f = vektest::test_home().root + "/projarch/" + name;
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
}

} // namespace

TEST(ProjectArchives, WrittenAndUnpackedWhole)
{
    std::string src = scratch("src"), out = scratch("out");
    write(src + "/demo/demo.vekproj", "{\"name\": \"demo\"}\n");
    write(src + "/demo/patchers/main.vekpat", "{\"patcher\": {}}\n");
    // The explicit length keeps the four zero bytes, which a plain literal would lose; the content
    // must survive them.
    write(src + "/demo/media/a.wav", std::string("RIFF\0\0\0\0", 8));
    write(src + "/outside.txt", "not part of the project");
    fs::create_symlink(src + "/outside.txt", src + "/demo/link.txt");
    // An empty folder has no file to imply it, so it comes back only if it has an entry of its
    // own.
    fs::create_directories(src + "/demo/data");
    Zip zip;
    ASSERT_NE(zip.o, nullptr);
    // the kernel's own name form reaches the object, as the project's folder does
    char kernelname[VEK_PATH_MAX];
    ASSERT_EQ(path_topathname(folder_id(src), "demo", kernelname), 0);
    ASSERT_EQ(zip.vekzip(kernelname, src + "/demo_1.vekzip"), 0);
    EXPECT_EQ(tree(src).count("demo_1.vekzip"), 1u);
    // The archive lies beside the project folder, so a temporary file left by the writing would
    // show in this tree.
    for (const auto &f : tree(src))
        EXPECT_EQ(f.first.find(".tmp-"), std::string::npos) << "temporary file left: " << f.first;

    std::string name;
    short path = 0;
    ASSERT_EQ(zip.unvekzip(src + "/demo_1.vekzip", out, name, path), 0);
    EXPECT_EQ(name, "demo.vekproj");
    char back[VEK_PATH_MAX];
    ASSERT_EQ(path_toabsolutesystempath(path, "", back), 0);
    // The returned id must stand for the unpacked project folder itself, not for the destination
    // above it. Both sides are normalised so that only the place counts.
    EXPECT_EQ(fs::path(back).lexically_normal(), fs::path(out + "/demo").lexically_normal());
    std::map<std::string, std::string> want = tree(src + "/demo");
    want.erase("link.txt");  // a link is not followed out of the folder
    EXPECT_EQ(tree(out + "/demo"), want);
}

TEST(ProjectArchives, RefusedArchivesWriteNothing)
{
    std::string src = scratch("bad"), out = scratch("badout");
    // Each archive has one reason to be refused: two top folders, no project file, a project file
    // one level too deep, an entry that leaves ("a/../../x.txt" ends at depth -1), and last a good
    // archive whose folder already exists.
    make_zip(src + "/two.vekzip", {{"a/a.vekproj", "{}"}, {"b/b.txt", "x"}});
    make_zip(src + "/noproj.vekzip", {{"a/", ""}, {"a/x.txt", "x"}});
    make_zip(src + "/deep.vekzip", {{"a/sub/a.vekproj", "{}"}});
    make_zip(src + "/leaves.vekzip", {{"a/a.vekproj", "{}"}, {"a/../../x.txt", "x"}});
    make_zip(src + "/fine.vekzip", {{"keep/keep.vekproj", "{\"new\": 1}"}});
    write(out + "/keep/keep.vekproj", "{\"old\": 1}");
    Zip zip;
    for (const char *file : {"two.vekzip", "noproj.vekzip", "deep.vekzip", "leaves.vekzip", "fine.vekzip"}) {
        std::string name;
        short path = 0;
        EXPECT_NE(zip.unvekzip(src + "/" + file, out, name, path), 0) << file;
        EXPECT_EQ(name, "") << file;
        EXPECT_EQ(path, 0) << file;
    }
    // The whole destination is compared, so neither a partly unpacked folder nor a changed old
    // project file goes unnoticed.
    std::map<std::string, std::string> want = {{"keep", "/"}, {"keep/keep.vekproj", "{\"old\": 1}"}};
    EXPECT_EQ(tree(out), want) << "an existing project folder is never replaced";
}
