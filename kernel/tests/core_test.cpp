// Kernel start-up and shutdown, target flags, the version word, the global
// kernel objects, the patcher-facing queries and placeholder boxes.
//
// Start-up runs once per process, so the start-up test runs it in a forked
// child and reads back the log file the child wrote.
#include "tests/support/posts.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A class with no constructor and nothing but the object header.
vekclass *plain_class(const char *name)
{
    return class_new(name, nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
}

TEST(Version, WordAndText)
{
    // The version word is shared by the whole process and is put back at the end; the start-up
    // test forks from this process and expects 8.6.4 in its log.
    short saved = vekversion();
    EXPECT_EQ(saved, 0x0864);
    EXPECT_STREQ(vek_versionstring(), "8.6.4");
    vekversion_set(0x0975);
    EXPECT_EQ(vekversion(), 0x0975);
    EXPECT_STREQ(vek_versionstring(), "9.7.5");
    vekversion_set((short)0xF123); // all 16 bits are kept; the text reads the three low nibbles
    // As a short, 0xF123 is negative (-3805), so the expected value needs the same cast; compared
    // with the plain int 61731 it would never match.
    EXPECT_EQ(vekversion(), (short)0xF123);
    EXPECT_STREQ(vek_versionstring(), "1.2.3");
    vekversion_set(saved);
}

// ---- start-up in a child process ----

const char *const kSteps[] = {
    "systhread_keys_init", "common_symbols_init", "defer_init", "obex_init", "globalsymbols_init",
    "charset_initclass", "json_initclass", "msg_stack_init", "fileformat_init", "path_init",
    "eventcontext_init", "sched_init", "sysqueue_init", "b64_init", "itm_initclass", "sysmidi_initclass",
    "jmidifile_initclass", "proxy_initclass", "qnew_init", "sched_start", "global_eventnotifier_init",
    "jpatcher_kernel_syms_init",
};

// What the child checks itself: the flags and what the steps made.
int child_startup()
{
    // The trace level is what brings the "->" and "<-" line of each step into the log, which the
    // parent compares with kSteps.
    const char *argv[] = {"vek", "--log", "trace"};
    vek_core_setargs(3, argv);
    // Each failed check adds one, and the sum becomes the child's exit status. A gtest assertion
    // failing here would be recorded only in the child's copy of the test state, where the parent
    // can't see it.
    int failures = 0;
    failures += vek_core_init(0x06) != VEK_ERR_NONE;
    failures += vek_core_isinitialized() != 1;
    failures += vek_target_flags_get() != 0x06;
    failures += vek_core_init(0x10) != VEK_ERR_NONE; // only ORs the flags in
    // 0x06 | 0x10 is 0x16: a second init succeeds, keeps the earlier flags and adds the new one.
    failures += vek_target_flags_get() != 0x16;
    // The query returns the flag bit itself, 0x04 out of 0x16, and not 1; the other two find their
    // bits unset and give 0.
    failures += vek_gettargetrtany() != 0x04 || vek_gettargetvft() != 0 || vek_gettargeteditor() != 0;
    // The null test comes first because two null pointers would compare equal and hide a receiver
    // that was never made.
    failures += gensym("#N")->thing == nullptr || gensym("#N")->thing != g_vek_qnewobj;
    failures += gensym("##eventnotifier##")->thing == nullptr;
    failures += !systhread_ismainthread();
    failures += gensym("__takeover")->thing == nullptr;                           // sched_init
    failures += class_findbyname(gensym("nobox"), gensym("dictionary")) == nullptr; // json_initclass
    failures += !class_method(object_class(g_vek_qnewobj), gensym("opened"));      // the loader's qnew_init
    failures += class_findbyname(gensym("nobox"), gensym("jsonreader")) == nullptr;
    // Shutdown belongs to the child's run too: it writes the sched_stop pair and the "Vek is
    // quitting" line that end the expected log.
    vek_core_deinit();
    failures += vek_core_isinitialized() != 0;
    return failures;
}

// A file that can't be opened gives an empty list and no error; the caller's check that got is not
// empty then fails the test.
std::vector<std::string> read_lines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The message part of a log line: what follows "] [thread] ".
std::string message_of(const std::string &line)
{
    size_t first = line.find("] [");
    // The search starts after the three characters of "] [", since that match itself begins with
    // "] ". A line such as "[9:00 trace] [main] -> path_init()" gives "-> path_init()", and a line
    // without such a prefix is returned whole.
    size_t end = first == std::string::npos ? std::string::npos : line.find("] ", first + 3);
    return end == std::string::npos ? line : line.substr(end + 2);
}

TEST(CoreStartup, LogsEveryStepInOrderBetweenStartingAndQuitting)
{
    vektest::TempFolder temp("vek-coretest");
    const std::string &dir = temp.root();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set in the child only, and before vek_core_init runs, so that the log lands in the
        // temporary folder and the parent's environment stays as it was.
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2); // the console sink of "--log trace"
        // _exit ends the child on the spot: the rest of the test, the atexit handlers and the
        // destructor of temp run in the parent alone, and output buffered before the fork isn't
        // flushed twice.
        _exit(child_startup());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal has to
    // stop the test here. Otherwise the status is the number of failed checks.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the child";

    std::vector<std::string> lines = read_lines(dir + "/Orbel/Vek 8/Logs/vek.log");
    std::vector<std::string> got;
    for (const std::string &l : lines)
        got.push_back(message_of(l));

    // Builds the expected log: the starting line, an entry and an exit line for each step, then
    // the shutdown lines.
    std::vector<std::string> want{"Vek is starting: 8.6.4"};
    for (const char *step : kSteps) {
        want.push_back(std::string("-> ") + step + "()");
        want.push_back(std::string("<- ") + step + "(): ");
    }
    want.insert(want.end(), {"-> sched_stop()", "<- sched_stop(): ", "Vek is quitting"});

    // Steps of other families may log lines of their own; the wanted lines
    // must appear in this order, with an elapsed time after each "<-".
    size_t at = 0;
    // Walks the log once and advances at only on a match, so extra lines are passed over while a
    // missing or misplaced step leaves at standing on it. The failure message then names that
    // step.
    for (const std::string &line : got) {
        if (at == want.size())
            break;
        const std::string &w = want[at];
        bool timed = w.rfind("<- ", 0) == 0;
        // An exit line matches by its beginning and must carry some text after it, the elapsed
        // time, which differs from run to run; other lines must be equal.
        if (timed ? line.rfind(w, 0) == 0 && line.size() > w.size() : line == w)
            at++;
    }
    EXPECT_EQ(at, want.size()) << "missing or out of order: " << (at < want.size() ? want[at] : "");
    // front() and back() on an empty vector are undefined, so this check has to stop the test.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "Vek is starting: 8.6.4");
    EXPECT_EQ(got.back(), "Vek is quitting");
    // Uses the raw lines, because message_of has already cut off the part that holds the level.
    for (const std::string &l : lines) {
        if (l.find("<- ") != std::string::npos) {
            EXPECT_NE(l.find(" trace] "), std::string::npos) << l;
        }
    }
}

// ---- global kernel objects ----

TEST(GlobalObjects, EventNotifierIsMadeOnce)
{
    global_eventnotifier_init();
    void *first = gensym("##eventnotifier##")->thing;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_classname(first), gensym("eventnotifier"));
    EXPECT_EQ(object_namespace(first), gensym("nobox"));
    global_eventnotifier_init();
    EXPECT_EQ(gensym("##eventnotifier##")->thing, first);
}

// These stand in for the library's entry points; the test registers them under the expected method
// names and never calls them.
void *zvl_find(object *, symbol *, symbol *) { return nullptr; }
void *zvl_inner(object *, object *) { return nullptr; }

TEST(GlobalObjects, ZarvelEntryPointsBindOnlyWhenTheLibraryIsThere)
{
    symbol *zarvel = gensym("zarvel");
    // Symbols are shared by the whole process, so the object bound to this one is saved and put
    // back at the end.
    void *saved = zarvel->thing;
    zarvel->thing = nullptr;
    EXPECT_EQ(obex_zvl_init(), 0);

    vekclass *dummy = plain_class("zarveldummy");
    vekclass *lib = plain_class("zarveltest.lib");
    class_addmethod(lib, (method)zvl_find, "zvl_object_findregistered", ATOM_CANT, 0);
    class_addmethod(lib, (method)zvl_inner, "zvl_object_getinner", ATOM_CANT, 0);
    void *placeholder = object_alloc(dummy), *library = object_alloc(lib);
    zarvel->thing = placeholder;
    // An object is bound to the symbol here, but its class lacks both methods, so it doesn't count
    // as the library.
    EXPECT_EQ(obex_zvl_init(), 0);
    zarvel->thing = library;
    EXPECT_EQ(obex_zvl_init(), 1);
    zarvel->thing = nullptr;
    EXPECT_EQ(obex_zvl_init(), 1); // bound once, for good
    zarvel->thing = saved;
    object_free(placeholder);
    object_free(library);
    class_free(dummy);
    class_free(lib);
}

// ---- patcher-facing queries ----

long fake_ispatcher(void *) { return 7; }
// Follows the iterator convention of object_subpatcher: the first call with index 0 returns o and
// moves the index on, and the next returns null to end the walk.
void *fake_subpatcher(void *o, long *index, void *) { return (*index)++ == 0 ? o : nullptr; }
void *fake_toppatcher(void *o) { return o; }
// 1 and 2 are only markers for two patchers; count_patchers ignores its first argument and never
// follows them.
void fake_eachdo(long (*fn)(void *, void *), void *arg)
{
    fn((void *)1, arg);
    fn((void *)2, arg);
}
void fake_getftime(void *, double *t) { *t = 1234.5; }
long count_patchers(void *, void *arg)
{
    ++*(long *)arg;
    return 0;
}

TEST(PatcherQueries, DefaultsThenInstalledHooks)
{
    vekclass *jp = plain_class("jpatcher");
    vekclass *bp = plain_class("bpatcher");
    void *patcher = object_alloc(jp), *box = object_alloc(bp);

    // Without hooks the class name decides the answer, which is why bare classes called "jpatcher"
    // and "bpatcher" are enough.
    EXPECT_EQ(ispatcher(patcher), 1);
    EXPECT_EQ(ispatcher(box), 0);
    EXPECT_EQ(ispatcher(nullptr), 0);
    EXPECT_EQ(isbpatcher(box), 1);
    EXPECT_EQ(isbpatcher(patcher), 0);
    long index = 0, visited = 0;
    // The default must leave index at 0, because the same variable is passed to the hook below,
    // which returns the box only for index 0.
    EXPECT_EQ(object_subpatcher(box, &index, nullptr), nullptr);
    EXPECT_EQ(object_top_patcher(box), nullptr);
    patcher_eachdo(count_patchers, &visited);
    EXPECT_EQ(visited, 0);
    // Starts at -1 so that the 0 expected below proves the default writes a time.
    double t = -1;
    object_getftime(box, &t);
    EXPECT_EQ(t, 0);

    vek_patcher_hooks hooks = {};
    hooks.ispatcher = fake_ispatcher;
    hooks.subpatcher = fake_subpatcher;
    hooks.toppatcher = fake_toppatcher;
    hooks.eachdo = fake_eachdo;
    hooks.getftime = fake_getftime;
    vek_set_patcher_hooks(&hooks);
    // 7 can come only from the hook. The patcher still answers 1, so the class name is checked
    // before the hook is asked.
    EXPECT_EQ(ispatcher(box), 7);
    EXPECT_EQ(ispatcher(patcher), 1);
    EXPECT_EQ(object_subpatcher(box, &index, nullptr), box);
    EXPECT_EQ(object_subpatcher(box, &index, nullptr), nullptr);
    EXPECT_EQ(object_top_patcher(box), box);
    patcher_eachdo(count_patchers, &visited);
    EXPECT_EQ(visited, 2);
    object_getftime(box, &t);
    EXPECT_EQ(t, 1234.5);

    // Hooks apply to the whole process; passing null brings back the defaults, so later tests
    // don't reach the fakes.
    vek_set_patcher_hooks(nullptr);
    EXPECT_EQ(ispatcher(box), 0);
    object_free(patcher);
    object_free(box);
    class_free(jp);
    class_free(bp);
}

TEST(PatcherQueries, LoadingCountNeverGoesNegative)
{
    EXPECT_EQ(is_loading_patcher_or_in_ui_command(), 0);
    vek_set_loading_patcher(1);
    vek_set_loading_patcher(1);
    vek_set_loading_patcher(-1);
    // Two loads began and one ended, so the count is still 1.
    EXPECT_EQ(is_loading_patcher_or_in_ui_command(), 1);
    vek_set_loading_patcher(-1);
    EXPECT_EQ(is_loading_patcher_or_in_ui_command(), 0);
    // The count has to stay at 0 here. If it fell to -1, the next +1 would only bring it back to 0
    // and the following check would fail.
    vek_set_loading_patcher(-1); // unmatched
    vek_set_loading_patcher(1);
    EXPECT_EQ(is_loading_patcher_or_in_ui_command(), 1);
    vek_set_loading_patcher(-1);
}

// ---- placeholder boxes ----

std::vector<std::string> *s_bogus_hooks = new std::vector<std::string>;
// Notes whether the class already has a name space when the hook runs; the test expects it to run
// before registration.
void bogus_hook(vekclass *c) { s_bogus_hooks->push_back(class_namespace(c) ? "registered" : "unregistered"); }
bool s_bogus_filed = false;
// gtest runs SetUp before the first test, so the hook is filed before jbogus_initclass makes the
// class, which happens once per process. gtest owns the environment after
// AddGlobalTestEnvironment, so nothing here deletes it.
struct FileBogusHook : ::testing::Environment {
    void SetUp() override
    {
        register_class_registration_hook("juibogus", bogus_hook);
        s_bogus_filed = true;
    }
};
::testing::Environment *const s_filebogus = ::testing::AddGlobalTestEnvironment(new FileBogusHook);

TEST(Placeholder, ClassCarriesRealclassAndRunsItsHooks)
{
    ASSERT_TRUE(s_bogus_filed);
    jbogus_initclass();
    jbogus_initclass();
    // A single entry after two calls shows that the class is made once and the hook is not
    // repeated, whichever of the two placeholder tests comes first.
    EXPECT_EQ(*s_bogus_hooks, std::vector<std::string>{"unregistered"});
    vekclass *c = class_findbyname(gensym("box"), gensym("juibogus"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(class_attr_get(c, gensym("realclass")), nullptr);

    atom args[2];
    atom_setsym(args, gensym("@realclass"));
    atom_setsym(args + 1, gensym("missing.ui"));
    void *x = object_new_typed(gensym("box"), gensym("juibogus"), 2, args);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getsym(x, gensym("realclass")), gensym("missing.ui"));
    object_free(x);
}

TEST(Placeholder, GrowsInletsAndOutletsToTheRight)
{
    jbogus_initclass();
    void *x = object_new_typed(gensym("box"), gensym("juibogus"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    outlet *o0 = (outlet *)jbogus_makeoutlet(x, 0);
    ASSERT_NE(o0, nullptr);
    // Asking for index 2 when only outlet 0 exists also creates outlet 1, hence the count of 3;
    // asking for 1 afterwards returns that outlet and adds nothing.
    outlet *o2 = (outlet *)jbogus_makeoutlet(x, 2);
    EXPECT_EQ(outlet_count(x), 3);
    EXPECT_EQ(outlet_nth(x, 0), o0); // earlier outlets keep their index
    EXPECT_EQ(outlet_nth(x, 2), o2);
    EXPECT_EQ(jbogus_makeoutlet(x, 1), outlet_nth(x, 1));
    EXPECT_EQ(outlet_count(x), 3);

    EXPECT_EQ(jbogus_makeinlet(x, 0), x); // the leftmost inlet is the object
    void *i1 = jbogus_makeinlet(x, 1);
    void *i3 = jbogus_makeinlet(x, 3);
    // The object itself counts as inlet 0, and inlet 2 was made on the way to 3, so there are
    // four.
    EXPECT_EQ(inlet_count(x), 4);
    EXPECT_EQ((void *)inlet_nth(x, 1), i1);
    EXPECT_EQ((void *)inlet_nth(x, 3), i3);
    EXPECT_EQ(inlet_getnum((inlet *)i3), 3);
    EXPECT_EQ(jbogus_makeoutlet(nullptr, 0), nullptr);
    EXPECT_EQ(jbogus_makeinlet(x, -1), nullptr);
    // a damaged document's absurd index is refused without growing anything
    EXPECT_EQ(jbogus_makeinlet(x, 196617), nullptr);
    EXPECT_EQ(jbogus_makeoutlet(x, 196617), nullptr);
    EXPECT_EQ(inlet_count(x), 4);
    EXPECT_EQ(outlet_count(x), 3);
    // Together with the refusals above, this puts the limit somewhere between index 1023, which is
    // accepted, and 196617, which is not.
    EXPECT_NE(jbogus_makeinlet(x, 1023), nullptr) << "a large real box still fits";
    object_free(x);
}

} // namespace
