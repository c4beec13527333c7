// The single atomic writer: links followed to their file, modes kept, new
// files shaped by the umask, failures reported with no temporary left, and
// the temporary-name pattern that later cleaning relies on.
#include "kernel/files/atomicfile.h"
#include "kernel/files/tests/filetest.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using filetest::Tree;

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int write_text(const std::string &path, const std::string &text)
{
    return atomicfile_write(path.c_str(), text.data(), text.size());
}

TEST(AtomicFile, ReplacesContentKeepingTheMode)
{
    Tree t;
    std::string f = t.file("a/doc.txt", "old");
    ASSERT_EQ(chmod(f.c_str(), 0604), 0);
    ASSERT_EQ(write_text(f, "new"), 0);
    EXPECT_EQ(t.read("a/doc.txt"), "new");
    EXPECT_EQ(mode_of(f), 0604u);
    EXPECT_EQ(names_in(t.path("a")), (std::vector<std::string>{"doc.txt"}));

    mode_t old = umask(027);
    EXPECT_EQ(write_text(t.path("a/fresh.txt"), ""), 0);
    umask(old);
    EXPECT_EQ(mode_of(t.path("a/fresh.txt")), 0640u);   // a new file gets what the umask leaves of 0666
    EXPECT_EQ(t.read("a/fresh.txt"), "");
}

// A file that is to be private is private while its content is written.
TEST(AtomicFile, APrivateFileIsNeverWrittenReadableByOthers)
{
    Tree t;
    for (bool existing : {false, true}) {
        std::string f = t.path(existing ? "kept.txt" : "asked.txt");
        if (existing) {
            t.file("kept.txt", "old");
            ASSERT_EQ(chmod(f.c_str(), 0600), 0);
        }
        atomicfile_options o;
        if (!existing)
            o.mode = 0600;
        mode_t during = 0;
        ASSERT_EQ(atomicfile_replace(f, [&](int fd) {
                      struct stat st;
                      fstat(fd, &st);
                      during = st.st_mode & 07777;
                      return ::write(fd, "secret", 6) == 6 ? 0 : errno;
                  }, o), 0);
        EXPECT_EQ(during & 077, 0u) << f;
        EXPECT_EQ(mode_of(f), 0600u) << f;
    }
}

TEST(AtomicFile, LinksStayLinksAndTheirFileIsWritten)
{
    Tree t;
    std::string real = t.file("real/doc.txt", "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    t.folder("links");
    // a relative link, a chain of two, and a link to a file not made yet
    ASSERT_EQ(symlink("../real/doc.txt", t.path("links/one").c_str()), 0);
    ASSERT_EQ(symlink("one", t.path("links/two").c_str()), 0);
    ASSERT_EQ(symlink(t.path("real/later.txt").c_str(), t.path("links/dangling").c_str()), 0);

    ASSERT_EQ(write_text(t.path("links/two"), "via chain"), 0);
    EXPECT_TRUE(is_link(t.path("links/one")) && is_link(t.path("links/two")));
    EXPECT_EQ(t.read("real/doc.txt"), "via chain");
    EXPECT_EQ(mode_of(real), 0600u);
    ASSERT_EQ(write_text(t.path("links/dangling"), "made"), 0);
    EXPECT_TRUE(is_link(t.path("links/dangling")));
    EXPECT_EQ(t.read("real/later.txt"), "made");
    EXPECT_EQ(names_in(t.path("real")), (std::vector<std::string>{"doc.txt", "later.txt"}));

    atomicfile_options own;
    own.follow_links = false;
    ASSERT_EQ(atomicfile_replace(t.path("links/one"), [](int fd) { return write(fd, "x", 1) == 1 ? 0 : EIO; }, own), 0);
    EXPECT_FALSE(is_link(t.path("links/one")));
    EXPECT_EQ(t.read("real/doc.txt"), "via chain");
}

// Only a regular file is ever replaced: a pipe, a socket-like special file
// or a link to one is refused and left as it is, and so is /dev/null
// reached through a link (as root a rename would put a file in its place).
TEST(AtomicFile, NothingButARegularFileIsReplaced)
{
    Tree t;
    t.folder("s");
    ASSERT_EQ(mkfifo(t.path("s/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink(t.path("s/pipe").c_str(), t.path("s/topipe").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", t.path("s/todevice").c_str()), 0);
    ASSERT_EQ(symlink(".", t.path("s/tofolder").c_str()), 0);
    const struct {
        const char *name;
        int err;
    } cases[] = {{"s/pipe", EINVAL}, {"s/topipe", EINVAL}, {"s/todevice", EINVAL}, {"s/tofolder", EISDIR}};
    for (const auto &c : cases) {
        EXPECT_EQ(write_text(t.path(c.name), "x"), c.err) << c.name;
        struct stat st;
        EXPECT_EQ(lstat(t.path("s/pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.name;
    }
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(names_in(t.path("s")), (std::vector<std::string>{"pipe", "todevice", "tofolder", "topipe"}));
}

TEST(AtomicFile, FailuresAreReportedAndLeaveNothingBehind)
{
    Tree t;
    t.file("w/keep.txt", "whole");
    t.folder("w/adir");
    EXPECT_EQ(write_text(t.path("w/adir"), "x"), EISDIR);
    EXPECT_EQ(write_text(t.path("w/missing/file.txt"), "x"), ENOENT);
    EXPECT_EQ(atomicfile_write(nullptr, "x", 1), EINVAL);
    EXPECT_EQ(atomicfile_write(t.path("w/keep.txt").c_str(), nullptr, 1), EINVAL);
    EXPECT_EQ(atomicfile_replace(t.path("w/keep.txt"), [](int fd) { return write(fd, "part", 4) == 4 ? ENOSPC : EIO; }),
              ENOSPC);
    EXPECT_EQ(t.read("w/keep.txt"), "whole");
    EXPECT_EQ(names_in(t.path("w")), (std::vector<std::string>{"adir", "keep.txt"}));
}

TEST(AtomicFile, ReplacingWithALinkReplacesTheEntryItself)
{
    Tree t;
    t.file("d/target.txt", "target");
    t.file("d/entry", "plain");
    ASSERT_EQ(atomicfile_replace_with_link(t.path("d/entry"), "target.txt"), 0);
    EXPECT_TRUE(is_link(t.path("d/entry")));
    EXPECT_EQ(t.read("d/entry"), "target");
    EXPECT_EQ(names_in(t.path("d")), (std::vector<std::string>{"entry", "target.txt"}));
}

TEST(AtomicFile, TemporaryNamesAreRecognised)
{
    struct Case {
        const char *entry, *target;
        int temporary;
    } cases[] = {
        {".doc.vekpat.a1B2c3.tmp", "doc.vekpat", 1},
        {".doc.vekpat.a1B2c.tmp", "doc.vekpat", 0},    // tag too short
        {"doc.vekpat.a1B2c3.tmp", "doc.vekpat", 0},    // no leading dot
        {".doc.vekpat.a1B2c3.tmp", "doc.vek", 0},      // another target
        {".other.vekpat.a1B2c3.tmp", "doc.vekpat", 0},
        {".doc.vekpatXa1B2c3.tmp", "doc.vekpat", 0},
        {".doc.vekpat.a1B2c3.txt", "doc.vekpat", 0},
        {".doc.vekpat.a1B2c3.tmp", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atomicfile_istemporary(c.entry, c.target), c.temporary) << c.entry << " / " << c.target;

    // what the writer leaves while it works matches the pattern
    Tree t;
    std::string seen;
    std::string target = t.path("doc.vekpat");
    atomicfile_replace(target, [&](int) {
        for (const std::string &n : names_in(t.root()))
            seen = n;
        return 0;
    });
    EXPECT_TRUE(atomicfile_istemporary(seen.c_str(), "doc.vekpat")) << seen;
}

// Temporaries a killed save left beside a document go at its next save or
// load; other documents' temporaries, other files and a save in progress stay.
TEST(AtomicFile, StaleTemporariesGoAtTheNextSaveOrLoad)
{
    Tree t;
    t.folder("d");
    auto leave = [&](const std::string &name) { std::ofstream(t.path("d/" + name)) << std::string(1000, 'x'); };
    const std::string doc = t.path("d/doc.vekpat");
    ASSERT_EQ(write_text(doc, "{\"patcher\": {\"boxes\": []}}"), 0);
    auto killed_saves = [&] {
        leave(".doc.vekpat.Killed.tmp");
        leave(".doc.vekpat.killd2.tmp");
        leave(".other.vekpat.Killed.tmp");
        leave("doc.vekpat.bak");
    };
    const std::vector<std::string> kept = {".other.vekpat.Killed.tmp", "doc.vekpat", "doc.vekpat.bak"};

    killed_saves();
    ASSERT_EQ(write_text(doc, "{\"patcher\": {\"boxes\": []}}"), 0);   // the next save
    EXPECT_EQ(names_in(t.path("d")), kept);

    killed_saves();
    void *p = fileload("doc.vekpat", t.id("d"));                       // the next load
    if (p)
        object_free(p);
    EXPECT_EQ(names_in(t.path("d")), kept);

    // a save in progress keeps its temporary while another cleans
    long removed = -1;
    atomicfile_replace(doc, [&](int) {
        removed = atomicfile_removestale(doc.c_str());
        return 0;
    });
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(names_in(t.path("d")), kept);
}

// A folder is listed once and listed again only when it changed: a
// temporary left by another process's killed save still goes.
TEST(AtomicFile, AFolderIsListedAgainOnlyOnceItChanged)
{
    struct row {
        const char *what;
        bool folder_time_kept;
        bool temporary_left;
    };
    const row rows[] = {
        {"a changed folder is listed again", false, false},
        {"an unchanged folder answers from its listing", true, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        Tree t;
        t.folder("d");
        const std::string dir = t.path("d"), doc = t.path("d/doc.vekpat"), tmp = t.path("d/.doc.vekpat.Killed.tmp");
        ASSERT_EQ(write_text(doc, "{}"), 0);
        const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), hour_ago, 0), 0);
        EXPECT_EQ(atomicfile_removestale(doc.c_str()), 0);   // the first listing

        std::ofstream(tmp) << "x";
        if (r.folder_time_kept) {
            ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), hour_ago, 0), 0);
        }
        EXPECT_EQ(atomicfile_removestale(doc.c_str()), r.temporary_left ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(tmp), r.temporary_left);
    }
}

} // namespace
