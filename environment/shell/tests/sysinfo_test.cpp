// System information, the interface language and relaunch: the packed
// version's decimal-digit bytes, values that must match the system's own
// answers, the environment read as atoms, and a relaunch that starts its
// helper with the right arguments and asks the vek object to quit.
#include <gtest/gtest.h>

#include "environment/shell/sysinfo.h"
#include "kernel/vek.h"
#include "kernel/atomarray.h"
#include "kernel/data/dictionary.h"
#include "kernel/stringobj.h"
#include "tests/support/kernel.h"
#include "tests/support/symbols.h"
#include "tests/support/tempfolder.h"
#include "tests/support/wait.h"

#include <unicode/locid.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using vektest::S;

// Compares the system information calls with the operating system's own answers, checks language
// codes and names, and tests a relaunch from the side of the caller and of the helper program. A
// counting object is bound to the vek symbol during the caller's tests, so a quit request raises a
// number and the test process goes on. Its class is made in the start_kernel callback and must
// exist before the fixture allocates the probe. Environment variables, the default locale and the
// symbol's binding are shared by the whole process, so the tests restore or remove what they set.
struct QuitProbe {
    object ob;
    long quits;
};
vekclass *s_probe_class;

void probe_quit(QuitProbe *x, symbol *, long, atom *)
{
    x->quits++;
}

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    s_probe_class = class_new("sysinfotest_quitprobe", nullptr, nullptr, sizeof(QuitProbe), nullptr, ATOM_NOTHING, 0);
    class_addmethod(s_probe_class, (method)probe_quit, "quit", ATOM_GIMME, 0);
});

// Takes over the block: the text is copied before the block is freed, so the caller must not use
// the pointer again. A null block gives "(null)", which fails the comparison instead of crashing.
std::string taken_text(char *block)
{
    std::string out = block ? block : "(null)";
    if (block)
        sysmem_freeptr(block);
    return out;
}

TEST(SystemInfo, VersionBytesReadAsTwoDecimalDigits)
{
    // Each part is stored as two decimal digits in one byte, so 15 becomes 0x15 and not 0x0f, and
    // 10.15.7 becomes 0x101507.
    struct Case {
        long major, minor, patch, packed;
    } cases[] = {{10, 15, 7, 0x101507}, {6, 1, 12, 0x060112}, {13, 0, 99, 0x130099}, {0, 0, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(sysinfo_packversion(c.major, c.minor, c.patch), c.packed) << c.major << "." << c.minor << "." << c.patch;

    // Reading stops at text that is not part of the number, as at "-18-amd64", and parts that are
    // absent count as 0.
    struct Release {
        const char *text;
        long major, minor, patch;
    } releases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.10", 5, 10, 0}, {"4.19.289", 4, 19, 289}, {"", 0, 0, 0},
                    {"weird", 0, 0, 0}};
    for (const Release &r : releases) {
        // Starting from -1 shows up a part that the parser leaves unwritten, since 0 is a valid
        // result.
        long major = -1, minor = -1, patch = -1;
        sysinfo_parseversion(r.text, &major, &minor, &patch);
        EXPECT_EQ(major, r.major) << r.text;
        EXPECT_EQ(minor, r.minor) << r.text;
        EXPECT_EQ(patch, r.patch) << r.text;
    }
    t_atom_long major, minor, patch;
    cocoa_utils_get_sysvers(&major, &minor, &patch);
    EXPECT_GT(major, 0);
    EXPECT_EQ(cocoa_utils_get_sysv(), sysinfo_packversion(long(major), long(minor), long(patch)));
    EXPECT_NE(std::string(cocoa_utils_get_systemversion()->name).find("Linux"), std::string::npos);
}

TEST(SystemInfo, ProcessAndMachineMatchTheSystem)
{
    EXPECT_EQ(cocoa_utils_get_pid(), long(getpid()));
    EXPECT_STREQ(cocoa_utils_get_processname()->name, "shell_tests");
    EXPECT_EQ(cocoa_utils_get_processorcount(), sysconf(_SC_NPROCESSORS_ONLN));
    // The amount differs between machines, so the test just asks for more than 67108864.
    EXPECT_GT(cocoa_utils_get_physicalmemory(), t_atom_long(1) << 26);
    // gethostname may leave a name that it cuts short without a terminator; the zeroed last byte
    // is held back to end the text.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(cocoa_utils_get_hostname()->name, host);
    EXPECT_EQ(cocoa_utils_getscrollbarpreference(), 1);
}

TEST(SystemInfo, ArgumentsAreOwnedStringsInOrder)
{
    _atomarray *args = cocoa_utils_get_arguments();
    ASSERT_NE(args, nullptr);
    long argc = 0;
    atom *argv = nullptr;
    atomarray_getatoms(args, &argc, &argv);
    ASSERT_GE(argc, 1);
    EXPECT_EQ(atomarray_getflags(args), 1);
    ASSERT_TRUE(atomisstring(argv));
    std::string first = string_getptr((_string *)atom_getobj(argv));
    // Compares the part after the last slash. Without a slash, rfind gives npos, adding 1 wraps to
    // 0, and the whole string is compared.
    EXPECT_EQ(first.substr(first.rfind('/') + 1), "shell_tests");
    object_free(args);   // frees its strings with it
}

TEST(SystemInfo, EnvironmentValuesBecomeTheAtomsOfTheirQuotedText)
{
    // The space and the quotes must survive inside one symbol, while the digits of the next
    // variable must arrive as an integer atom.
    setenv("VEKTEST_WORDS", "two words \"q\"", 1);
    setenv("VEKTEST_NUMBERS", "42", 1);
    setenv("VEKTEST_EMPTY", "", 1);
    _dictionary *env = cocoa_utils_get_environment();
    ASSERT_NE(env, nullptr);
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(dictionary_getatoms(env, S("VEKTEST_WORDS"), &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_STREQ(atom_getsym(argv)->name, "two words \"q\"");
    ASSERT_EQ(dictionary_getatoms(env, S("VEKTEST_NUMBERS"), &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_gettype(argv), ATOM_LONG);
    EXPECT_EQ(atom_getlong(argv), 42);
    // A variable set to empty text still has an entry, unlike one that is not set.
    EXPECT_TRUE(dictionary_hasentry(env, S("VEKTEST_EMPTY")));
    EXPECT_TRUE(dictionary_hasentry(env, S("HOME")));
    object_free(env);
    unsetenv("VEKTEST_WORDS");
    unsetenv("VEKTEST_NUMBERS");
    unsetenv("VEKTEST_EMPTY");
}

TEST(Language, CodesComeFromTheLocaleNamesAndNamesFromTheCurrentLocale)
{
    // The underscore becomes a hyphen, and the character set after the dot and the modifier after
    // the at sign are dropped. The names "C" and "POSIX" and an empty name fall back to "en".
    struct Case {
        const char *locale, *code;
    } cases[] = {{"de_CH.UTF-8", "de-CH"}, {"fr", "fr"}, {"C", "en"}, {"POSIX", "en"}, {"", "en"},
                 {"sr_RS@latin", "sr-RS"}};
    for (const Case &c : cases)
        EXPECT_EQ(sysinfo_languagecode(c.locale), c.code) << c.locale;

    UErrorCode status = U_ZERO_ERROR;
    // Language names are written in the default locale's language, so it is fixed to US English
    // here for "German" to be expected; the old one is put back at the end.
    icu::Locale saved = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    char *name = nullptr;
    cocoa_utils_getnameforlanguagecode("de", &name);
    EXPECT_EQ(taken_text(name), "German");

    const char *had = getenv("LANGUAGE");
    // Copied because setenv may invalidate the pointer from getenv; afterwards had serves just to
    // tell unset from empty.
    std::string kept = had ? had : "";
    // The variable is a list in order of preference, separated by colons, and the first entry
    // wins: fr_CA is reported as fr-CA.
    setenv("LANGUAGE", "fr_CA:de", 1);
    char *code = nullptr;
    // The earlier block has been freed, so the stale pointer must be cleared before name is used
    // again.
    name = nullptr;
    cocoa_utils_getpreferredlanguage(&code, &name);
    EXPECT_EQ(taken_text(code), "fr-CA");
    EXPECT_EQ(taken_text(name), "French (Canada)");
    if (had)
        setenv("LANGUAGE", kept.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    icu::Locale::setDefault(saved, status);
}

class Relaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe_ = (QuitProbe *)object_alloc(s_probe_class);
        saved_ = S("vek")->thing;
        S("vek")->thing = probe_;
    }
    void TearDown() override
    {
        // The old binding returns before the probe is freed, so the symbol does not point at a
        // dead object.
        S("vek")->thing = saved_;
        object_free(probe_);
    }
    vektest::TempFolder folder_;
    QuitProbe *probe_ = nullptr;
    void *saved_ = nullptr;
};

TEST_F(Relaunch, WithoutTheHelperNothingHappens)
{
    EXPECT_EQ(sysinfo_relaunch_from(folder_.path()), -1);
    std::ofstream(folder_.path() + "/relaunch") << "#!/bin/sh\n";   // not executable
    EXPECT_EQ(sysinfo_relaunch_from(folder_.path()), -1);
    // Neither failed attempt, with the helper missing or not executable, may ask the application
    // to quit.
    EXPECT_EQ(probe_->quits, 0);
}

TEST_F(Relaunch, StartsTheHelperWithTheProgramAndProcessIdThenQuits)
{
    std::string helper = folder_.path() + "/relaunch";
    std::string out = folder_.path() + "/args";
    // The script writes its two arguments to a temporary name and then renames it, so "args"
    // appears complete. The stream is a temporary that closes at the end of the statement, which
    // matters because Linux refuses to execute a file still open for writing.
    std::ofstream(helper) << "#!/bin/sh\necho \"$1 $2\" > '" << out << ".tmp' && mv '" << out << ".tmp' '" << out
                          << "'\n";
    chmod(helper.c_str(), 0755);
    ASSERT_EQ(sysinfo_relaunch_from(folder_.path()), 0);
    EXPECT_EQ(probe_->quits, 1);
    int status = 0;
    // Waiting for the child makes sure the script has ended and its output can be read.
    ASSERT_GT(wait(&status), 0);
    std::ifstream in(out);
    std::string program, pid;
    in >> program >> pid;
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "shell_tests");
    EXPECT_EQ(pid, std::to_string(getpid()));
}

// Whether the process runs the program named and sleeps (/proc/PID/stat:
// "pid (name) state ...").
bool waits(pid_t pid, const std::string &name)
{
    // Extraction splits at blanks, so this works for program names without spaces. If the process
    // is gone, the strings stay empty and the answer is false.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string id, comm, state;
    in >> id >> comm >> state;
    return comm == "(" + name + ")" && state == "S";
}

// The helper itself: it starts the program only once the process is gone;
// the test looks for the program once the helper is in its wait.
TEST(RelaunchHelper, StartsTheProgramAfterTheProcessEnds)
{
    vektest::TempFolder folder;
    std::string marker = folder.path() + "/started";
    std::string program = folder.file("again.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
    chmod(program.c_str(), 0755);

    // The old process runs until the test closes the pipe it reads.
    int lifeline[2];
    ASSERT_EQ(pipe(lifeline), 0);
    pid_t old = fork();
    if (old == 0) {
        // The child drops its own copy of the write end; otherwise its read would never see the
        // end of the pipe.
        close(lifeline[1]);
        char c;
        while (read(lifeline[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(lifeline[0]);
    std::string pid = std::to_string(old);
    pid_t helper = fork();
    if (helper == 0) {
        // This copy of the write end would survive execl. The old process would then never end,
        // and the helper would wait for it for ever.
        close(lifeline[1]);
        execl(VEK_TEST_RELAUNCH, VEK_TEST_RELAUNCH, program.c_str(), pid.c_str(), (char *)nullptr);
        // Reached when execl fails; 127 differs from the 0 and the 2 expected of the helper.
        _exit(127);
    }
    ASSERT_TRUE(vektest::run_until([helper] { return waits(helper, "relaunch"); }, [] { usleep(1000); }, 15));
    EXPECT_FALSE(folder.exists("started"));   // the old process still runs
    close(lifeline[1]);
    int status = 0;
    // An ended child keeps its process id until it is reaped, so the old process is collected
    // before the helper is waited for.
    waitpid(old, &status, 0);
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(folder.exists("started"));

    // Text that is no number, zero and a negative number are refused as process ids with exit
    // status 2.
    for (const char *bad : {"x", "0", "-3"}) {
        pid_t p = fork();
        if (p == 0) {
            execl(VEK_TEST_RELAUNCH, VEK_TEST_RELAUNCH, program.c_str(), bad, (char *)nullptr);
            _exit(127);
        }
        ASSERT_EQ(waitpid(p, &status, 0), p);
        EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
    }
}

} // namespace
