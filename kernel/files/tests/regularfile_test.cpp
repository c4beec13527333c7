// Reading only regular files: pipes, devices, sockets and folders are
// refused by what they are before anything opens them for reading (a pipe
// without a writer would block the reader for ever); links are followed to
// what they name; a file longer than the reader's bound is not read.
#include "kernel/files/regularfile.h"
#include "kernel/files/tests/filetest.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>

// Puts each kind of name through regularfile_refusal, regularfile_open and regularfile_read in
// turn and expects all three to give the same answer. A null refusal means the name can be read,
// so "link.txt" must behave exactly like "doc.txt".
TEST(RegularFile, OnlyRegularFilesAreOpenedAndOthersAreRefusedByWhatTheyAre)
{
    filetest::Tree t;
    const std::string text = t.file("doc.txt", "hello");
    // Set with chmod, since the mode a file is created with passes through the umask;
    // regularfile_read must report these same bits, 0640, below.
    ASSERT_EQ(chmod(text.c_str(), 0640), 0);
    t.link("link.txt", text);
    t.fifo("pipe");
    t.link("pipe-link", t.path("pipe"));
    t.link("zero", "/dev/zero");
    t.folder("folder");
    t.link("dangling", t.path("gone"));
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string sockname = t.path("sock");
    // strcpy has no bound of its own; strictly less leaves room for the terminating null.
    ASSERT_LT(sockname.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockname.c_str());
    // bind makes the socket's entry in the folder; nothing needs to listen on it, as the name is
    // refused by its kind.
    ASSERT_EQ(bind(sock, (sockaddr *)&addr, sizeof addr), 0);

    const struct {
        const char *name;
        const char *refusal; // null: read
    } cases[] = {
        {"doc.txt", nullptr},
        {"link.txt", nullptr},
        {"pipe", "a named pipe, not a regular file"},
        {"pipe-link", "a named pipe, not a regular file"},
        {"zero", "a device, not a regular file"},
        {"folder", "a folder, not a regular file"},
        {"sock", "a socket, not a regular file"},
        {"missing", "no such file"},
        {"dangling", "no such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string native = t.path(c.name);
        const char *why = regularfile_refusal(native.c_str());
        EXPECT_STREQ(why, c.refusal);
        // Starts non-null so that a successful open has to set it to null: EXPECT_STREQ takes a
        // null as equal to another null and to nothing else.
        const char *opened = "unset";
        const int fd = regularfile_open(native.c_str(), &opened);
        EXPECT_STREQ(opened, c.refusal);
        EXPECT_EQ(fd >= 0, c.refusal == nullptr);
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads block as usual";
            // Close-on-exec belongs to the descriptor and not to the open file, hence F_GETFD here
            // and F_GETFL above.
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            close(fd);
        }
        // The starting values show what the call touches: a refusal must empty "stale" but leave
        // mode at 1.
        std::string out = "stale", reason;
        unsigned mode = 1;
        bool absent = true;
        EXPECT_EQ(regularfile_read(native.c_str(), 1024, out, &reason, &mode, &absent), c.refusal == nullptr);
        EXPECT_EQ(out, c.refusal ? "" : "hello");
        EXPECT_EQ(reason, c.refusal ? c.refusal : "");
        EXPECT_EQ(mode, c.refusal ? 1u : 0640u) << "the bits of the file read, through a link too";
        // "missing" and "dangling" share the reason "no such file"; absent is what tells them
        // apart.
        EXPECT_EQ(absent, std::strcmp(c.name, "missing") == 0) << "a dangling link is there";
    }
    close(sock);
}

// The bound is inclusive: 1000 bytes pass a bound of 1000 and fail one of 999. Both reads share
// out, so the last check also shows that a refusal drops the 1000 bytes left by the first.
TEST(RegularFile, AFileLongerThanTheBoundIsNotRead)
{
    filetest::Tree t;
    const std::string name = t.file("long.txt", std::string(1000, 'x'));
    std::string out, reason;
    EXPECT_TRUE(regularfile_read(name.c_str(), 1000, out, &reason));
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(regularfile_read(name.c_str(), 999, out, &reason));
    EXPECT_EQ(reason, "larger than 999 bytes");
    EXPECT_TRUE(out.empty());
}
