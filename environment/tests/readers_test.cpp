// The readers of a path given what is no regular file: a named pipe (which
// would hold the reader until something wrote to it) or a folder. Each is
// refused without waiting, the pipe with an error naming it and what it is.
// A sparse settings or set-up file, far longer than one can be, is not read.
#include <gtest/gtest.h>
#include "environment/preferences.h"
#include "environment/templates.h"
#include "kernel/data/dicttext.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/midi/midisetup.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Runs read; a reader still waiting on the pipe after two seconds is let go
// (a writer opens and closes the pipe, so the reader meets its end) and
// reported as having waited.
bool ran_without_waiting(const std::string &pipe, const std::function<void()> &read)
{
    std::atomic<bool> done{false}, released{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    read();
    done = true;
    watchdog.join();
    return !released;
}

} // namespace

TEST(Readers, APipeAFolderOrASparseFileWhereAFileBelongsIsRefused)
{
    vektest::TempFolder t("vek-readers");
    const short folder = path_new_from_folder(t.root().c_str());
    templates_setfolders({folder}, nullptr, nullptr);
    sysmidi_createinstance();

    const struct {
        const char *name;
        std::function<bool(const char *)> read; // true: something was read
    } readers[] = {
        {"template", [](const char *) { return templates_load(gensym("t")) != nullptr; }},
        {"dictionary", [folder](const char *file) {
             _dictionary *d = nullptr;
             const bool read = dictionary_read(file, folder, &d) == VEK_ERR_NONE && d;
             if (d)
                 object_free(d);
             return read;
         }},
        {"message file", [folder](const char *file) {
             binbuf *b = binbuf_new();
             const bool read = binbuf_read(b, file, folder, 0) == VEK_ERR_NONE;
             freeobject(b);
             return read;
         }},
        {"MIDI set-up", [folder](const char *file) { return sysmidi_readsetup(file, folder) != 0; }},
    };
    for (const char *kind : {"pipe", "folder"})
        for (const auto &r : readers) {
            SCOPED_TRACE(std::string(r.name) + ", " + kind);
            const std::string file = std::string(r.name) == "template" ? "t.vekpat" : "f.txt";
            const std::string full = t.path(file);
            vektest::remove_tree(full);
            const bool pipe = std::string(kind) == "pipe";
            if (pipe)
                t.fifo(file);
            else
                t.folder(file);
            PostCapture posts;
            bool read = true;
            EXPECT_TRUE(ran_without_waiting(full, [&] { read = r.read(file.c_str()); }));
            EXPECT_FALSE(read);
            bool named = false;
            for (const std::string &text : posts.texts())
                named |= text.find(full + ": a named pipe, not a regular file") != std::string::npos;
            EXPECT_EQ(named, pipe) << ::testing::PrintToString(posts.texts());
            vektest::remove_tree(full);
        }

    // Settings and set-up files of the preferences folder are a few lines or
    // keys: a sparse one of 4 GB is refused, named, and not read.
    short prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    const struct {
        const char *name;
        std::function<bool(const char *)> read;
    } settings[] = {
        {"MIDI set-up", [prefs](const char *file) { return sysmidi_readsetup(file, prefs) != 0; }},
        {"text preferences", [](const char *file) { return textpreferences_read(file, 0, 0) == 0; }},
        {"preferences dictionary", [](const char *file) {
             _dictionary *d = nullptr;
             const bool read = preferences_readdictionary(file, &d) == VEK_ERR_NONE && d;
             if (d)
                 object_free(d);
             return read;
         }},
    };
    for (const auto &r : settings) {
        SCOPED_TRACE(r.name);
        char native[VEK_PATH_MAX];
        ASSERT_EQ(path_toabsolutesystempath(prefs, "sparse.txt", native), 0);
        const int fd = open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 4ll << 30), 0);
        close(fd);
        PostCapture posts;
        EXPECT_FALSE(r.read("sparse.txt"));
        bool named = false;
        for (const std::string &text : posts.texts())
            named |= text.find(std::string(native) + ": larger than 4194304 bytes, not read") != std::string::npos;
        EXPECT_TRUE(named) << ::testing::PrintToString(posts.texts());
        unlink(native);
    }
    templates_setfolders({}, nullptr, nullptr);
}
