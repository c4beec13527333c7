/*
 * Prepares the state the environment tests run in, through global gtest environments that are set
 * up in the order they are registered. The first writes an earlier run's files into the temporary
 * home and begins capturing posts, the next files a preferences client, the third starts the
 * kernel, and the last moves the captured texts into startup_posts(). The order of those
 * definitions is therefore part of the behaviour. The accessors return references to state shared
 * by all tests, so a test that counts codes should compare with an earlier count.
 */
#include "environment/tests/fixture.h"
#include "environment/preferences.h"
#include "objects/objects.h"
#include "tests/support/home.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace envtest {
namespace {

// Makes each folder along the path by cutting it at every slash and at its end: "/a/b" gives "/a"
// and then "/a/b". Starting at 1 skips the empty part before the first slash. A folder that exists
// makes mkdir fail, which is ignored.
void make_folders(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

void write(const std::string &folder, const std::string &name, const std::string &text)
{
    make_folders(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

// Hears what the start-up posts, until the tests begin.
PostCapture *startup_capture;

// What an earlier run left in the home.
class EarlierRun : public ::testing::Environment {
public:
    void SetUp() override
    {
        write(settings_folder(), "vekpreferences.vekpref",
              "{\"preferences\": {\"politeautocompletion\": 1, \"fallback_fontname\": \"Geneva\","
              " \"someoneelseskey\": 3, \"wiggletime\": 500, \"latedefined\": 3,"
              " \"jwebremotedebuggingport\": 9222}}\n");
        write(settings_folder(), "veksimplepreferences.json", "{\"sidebar\": \"open\", \"defaultcachesize\": 4.5}\n");
        write(settings_folder(), "userhistory.vekpref",
              "{\"restored\": [{\"kind\": \"object\", \"date\": 90, \"text\": \"e5\"},"
              " {\"kind\": \"object\", \"date\": 80, \"text\": \"e4\"}, {\"kind\": \"object\", \"date\": 70, \"text\": \"e3\"},"
              " {\"kind\": \"object\", \"othertext\": \"x\", \"date\": 60, \"text\": \"e2\"},"
              " {\"kind\": \"object\", \"date\": 50, \"text\": \"e1\"}]}\n");
        // This folder is created but the one ending in "-removed" is not, so one saved entry can
        // be restored and the other must be dropped.
        make_folders(remembered_folder());
        write(settings_folder(), "vekdialogpaths.txt",
              "vek setdialogpath TXT \"" + remembered_folder() + "\";\n"
              "vek setdialogpath gone \"" + remembered_folder() + "-removed\";\n");
        write(translations_folder() + "/de", "strings.txt",
              "\"Preferences\" \"Einstellungen\"\n\"Overdrive\" \"Übersteuerung\"\n\"Scheduler\" \"Ablaufsteuerung\"\n");
        // "Scheduler" is also in strings.txt with another translation, so the two files overlap on
        // this entry. Its row here has an empty middle column, unlike the one above it.
        write(translations_folder() + "/de", "more.csv", "Patching,Patchen\nScheduler,,Planer\n");
        write(translations_folder() + "/fr", "strings.txt", "\"Preferences\" \"Préférences\"\n");
        write(settings_folder(), "translation2.vekpref", "{\"current_translation\": \"Deutsch (de)\"}\n");
        // a library on the saved search path with folders the translation replaces
        for (const char *sub : {"/extras/Tools", "/extras/Other", "/help/Ref"})
            make_folders(library_folder() + sub);
        // Tools and Ref match folders of the library, so they can be replaced. The library's
        // extras/Other has no counterpart here and has to stay as it is.
        for (const char *sub : {"/extras/Tools", "/help/Ref", "/interfaces/menus"})
            make_folders(translations_folder() + "/de" + sub);
        write(translations_folder() + "/de/interfaces/menus", "menus.json", "{}");
        // hostile parts of the translation: an entry taking other values than
        // its text, folders linking back up, a string file that is a pipe
        write(translations_folder() + "/de", "hostile.txt",
              "\"error connecting outlet %d to %s inlet %d\" \"Fehler %s %s %s\"\n"
              "\"%ld lines\" \"%ld Zeilen\"\n");
        // Link targets are relative to the folder the link is in: "up" leads back to help, and
        // "again" to its own folder. A search that followed them without a check would never end.
        symlink("..", (translations_folder() + "/de/help/Ref/up").c_str());
        symlink(".", (translations_folder() + "/de/interfaces/menus/again").c_str());
        // Opening a pipe to read normally blocks until something opens it to write, and nothing
        // does, so a loader that opened it like a plain file would hang the start-up.
        mkfifo((translations_folder() + "/de/pipe.txt").c_str(), 0600);
        // On the heap because it must outlive this method and cover the whole kernel start.
        // StartupPosts deletes it.
        startup_capture = new PostCapture;
        write(settings_folder(), "veksearchpaths.txt", "vek setsearchpath 5 \"" + library_folder() + "\";\n");
    }
};

void count_codes(long code, short) { client_codes().push_back(code); }

} // namespace

std::string settings_folder() { return vektest::test_home().data + "/Orbel/Vek 8/Settings"; }
std::string translations_folder() { return vektest::test_home().shared + "/Vek 8/Translations"; }
std::string remembered_folder() { return vektest::test_home().root + "/patches"; }
std::string library_folder() { return vektest::test_home().root + "/library"; }

// The vector is a local static, built on first use, so it is ready even if called while other
// statics are still being initialised. The same goes for client_codes().
std::vector<std::string> &startup_posts()
{
    static std::vector<std::string> posts;
    return posts;
}

std::vector<long> &client_codes()
{
    static std::vector<long> codes;
    return codes;
}

long saves_heard()
{
    long n = 0;
    // The comparison adds 1 for each saved code and 0 for others: the codes 1, 2, 2 give 2 saves.
    for (long c : client_codes())
        n += c == PREFERENCES_SAVED;
    return n;
}

// Stops after 100 passes, so an element that keeps queuing itself cannot hang the tests. Elements
// may therefore still be pending on return.
void run_pending()
{
    for (int i = 0; i < 100 && qelem_pendingcount() > 0; i++)
        vek_mainloop_runonce(10);
}

short prefs_folder()
{
    short f = 0;
    preferences_path(nullptr, 1, &f);
    return f;
}

// The earlier run's files are written first; the client that counts saves
// is filed before the kernel starts, so it hears the start-up's code 1.
::testing::Environment *const s_files = ::testing::AddGlobalTestEnvironment(new EarlierRun);
struct ClientFiler : ::testing::Environment {
    void SetUp() override { preferences_addclient(count_codes); }
};
::testing::Environment *const s_client_filer = ::testing::AddGlobalTestEnvironment(new ClientFiler);
::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] { vek_internals_init(); });

class StartupPosts : public ::testing::Environment {
public:
    // Runs after the kernel's start because it is registered last. Deleting the capture here keeps
    // the posts of the tests out of the start-up's texts.
    void SetUp() override
    {
        startup_posts() = startup_capture->texts();
        delete startup_capture;
        startup_capture = nullptr;
    }
};
::testing::Environment *const s_posts = ::testing::AddGlobalTestEnvironment(new StartupPosts);

} // namespace envtest
