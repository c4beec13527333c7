// The application's command line: deep links reach the vek object as
// "deeplink" and end the line, the host-launch marker ends it too, switches
// are skipped, and files are opened as the loader opens them (a later
// launch's line keeps a quoted path whole).
#include <gtest/gtest.h>
#include "app/application.h"
#include "app/tests/asapplication.h"
#include "environment/vekobject/vekobj.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stands in for the vek object while a line is processed, recording the
// deep links it receives.
struct LinkRecorder {
    // Stays the first member: the kernel's calls take the recorder as a plain object pointer, so
    // the header has to sit at the start of the struct.
    object ob;
    // Borrowed from the caller of links_of and valid only during that call. It is a pointer
    // because object_alloc's result is merely cast, so no C++ constructor would run for a vector
    // held here.
    std::vector<std::string> *links;
};

void recorder_deeplink(LinkRecorder *x, symbol *domain, symbol *path)
{
    x->links->push_back(std::string(domain->name) + " " + path->name);
}

// Builds the class on the first call and hands out the same one afterwards. It has no constructor
// or destructor method, since links_of allocates the instance itself and fills in its one field.
vekclass *recorder_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("app_test_linkrecorder", nullptr, nullptr, sizeof(LinkRecorder), nullptr, ATOM_NOTHING, 0);
        // The handler gets its two symbols as plain C arguments, so its signature must match what
        // the sender of "deeplink" passes.
        class_addmethod(k, (method)recorder_deeplink, "deeplink", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Gives an empty string when the example cannot be read; nothing fails at this point.
std::string hello_patcher()
{
    std::ifstream in(std::string(VEK_TEST_SOURCE_DIR) + "/examples/hello.vekpat");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lambda captures nothing, so it can serve as a plain callback, and the vector travels through
// the untyped argument. The result is a snapshot: its pointers go stale once a patcher is freed.
std::vector<void *> open_patchers()
{
    std::vector<void *> out;
    patcher_eachdo([](void *p, void *arg) -> long {
        ((std::vector<void *> *)arg)->push_back(p);
        return 0;
    }, &out);
    return out;
}

bool have_display()
{
    const char *d = std::getenv("DISPLAY");
    return d && *d;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        hello = folder.file("dir with blank/hello.vekpat", hello_patcher());
        // Baseline for opened(), so patchers left open by earlier tests are not counted.
        before = open_patchers().size();
        g_vek_tarnstartup = 0;
    }
    void TearDown() override
    {
        // The loop walks a copy of the list, so freeing patchers does not disturb it.
        for (void *p : open_patchers())
            if (std::find(kept.begin(), kept.end(), p) == kept.end())
                object_free(p);
        g_vek_tarnstartup = 0;
    }

    // Processes a line with the recorder bound to "vek".
    std::vector<std::string> links_of(const juce::StringArray &line)
    {
        // Patchers already open before the line runs are spared by TearDown.
        kept = open_patchers();
        std::vector<std::string> links;
        auto *r = (LinkRecorder *)object_alloc(recorder_class());
        r->links = &links;
        void *vek = VEK_SYM("vek")->thing;
        VEK_SYM("vek")->thing = r;
        VekApplication::processCommandLine(line);
        // Put back before the recorder is freed, so the symbol never points at a dead object.
        VEK_SYM("vek")->thing = vek;
        object_free(r);
        return links;
    }
    // The subtraction is unsigned: 2 at set-up and 3 now give 1, but fewer than at set-up would
    // wrap to a huge number.
    size_t opened() const { return open_patchers().size() - before; }

    // The files open in windows, as in vek: the toolkit is set up.
    apptest::AsApplication application;
    // Members are built in declared order and destroyed in reverse, so the toolkit starts after
    // the application hook is set and ends before it is cleared.
    juce::ScopedJuceInitialiser_GUI toolkit;
    vektest::TempFolder folder;
    std::string hello;
    size_t before = 0;
    std::vector<void *> kept;
};

TEST_F(CommandLine, ADeepLinkSendsItsDomainAndFirstSegmentAndEndsTheLine)
{
    // The first case drops "Bar", as only the first path segment is sent. The third has its quotes
    // removed and "%20" decoded, so "a b" is one segment; the fourth loses its outer blanks.
    const struct {
        const char *link;
        const char *sent;
    } cases[] = {
        {"q31vek://packages/Foo/Bar", "packages Foo"},
        {"q31vek://packages/Foo", "packages Foo"},
        {"\"q31vek://reference/a%20b/c\"", "reference a b"},
        {"  q31vek://patcher/x.vekpat  ", "patcher x.vekpat"},
    };
    for (const auto &c : cases) {
        PostCapture posts;
        std::vector<std::string> links = links_of(juce::StringArray(c.link, hello.c_str()));
        // Must stop the test on failure, because the next check reads element 0.
        ASSERT_EQ(links.size(), 1u) << c.link;
        EXPECT_EQ(links[0], c.sent);
        EXPECT_FALSE(posts.contains("hello world")) << "the file after a link was opened: " << c.link;
    }
    EXPECT_EQ(opened(), 0u);
}

TEST_F(CommandLine, ADeepLinkWithoutAPathWarnsAndSendsNothing)
{
    for (const char *link : {"q31vek://packages", "q31vek://packages/"}) {
        PostCapture posts;
        EXPECT_TRUE(links_of(juce::StringArray(link, hello.c_str())).empty()) << link;
        EXPECT_TRUE(posts.contains("couldn't handle URL \"" + std::string(link) + "\", missing argument")) << link;
        EXPECT_FALSE(posts.contains("hello world"));
    }
}

TEST_F(CommandLine, TheHostLaunchMarkerSetsItsFlagAndOpensNothing)
{
    if (!have_display())
        GTEST_SKIP() << "the files open in windows: the tests run under Xvfb";
    for (const char *marker : {"/sms", "vft_12"}) {
        // Cleared on each pass, so the second marker cannot pass on the flag set by the first.
        g_vek_tarnstartup = 0;
        VekApplication::processCommandLine(juce::StringArray(marker, "7400", hello.c_str()));
        EXPECT_EQ(g_vek_tarnstartup, 1) << marker;
    }
    EXPECT_EQ(opened(), 0u);
    g_vek_tarnstartup = 0;
    VekApplication::processCommandLine(juce::StringArray("vft_x", hello.c_str())); // not a marker: a missing file
    EXPECT_EQ(g_vek_tarnstartup, 0);
    EXPECT_EQ(opened(), 1u);
}

TEST_F(CommandLine, SwitchesAreSkippedAndFilesOpen)
{
    if (!have_display())
        GTEST_SKIP() << "the files open in windows: the tests run under Xvfb";
    PostCapture posts;
    juce::StringArray line("-psn_0_12345", "-NSDocumentRevisionsDebugMode", "--log", "trace"); // the level is no file
    line.add(hello.c_str());
    VekApplication::processCommandLine(line);
    EXPECT_TRUE(posts.contains("hello world"));
    EXPECT_EQ(opened(), 1u);
    EXPECT_EQ(posts.lines().size(), 2u) << "a switch said something";
}

TEST_F(CommandLine, AFileThatIsNotThereOpensNothingAndTheRestStillOpen)
{
    if (!have_display())
        GTEST_SKIP() << "the files open in windows: the tests run under Xvfb";
    PostCapture posts;
    // Here "trace" follows no "--log", and it opens nothing either; only the last entry adds a
    // patcher.
    VekApplication::processCommandLine(juce::StringArray(folder.path("missing.vekpat").c_str(), "trace", hello.c_str()));
    EXPECT_EQ(opened(), 1u);
    EXPECT_TRUE(posts.contains("hello world"));
    EXPECT_TRUE(posts.contains("unable to open " + folder.path("missing.vekpat") + ": no such file", POST_KIND_ERROR)) << "said in the console";
}

TEST_F(CommandLine, ALaterLaunchKeepsAQuotedPathWithBlanksWhole)
{
    if (!have_display())
        GTEST_SKIP() << "the files open in windows: the tests run under Xvfb";
    PostCapture posts;
    auto *app = new VekApplication; // not the running one: only its line handling is used
    // The whole line arrives as one string, so the quotes alone hold "dir with blank" together.
    app->anotherInstanceStarted("\"" + juce::String(hello) + "\"");
    delete app;
    EXPECT_EQ(opened(), 1u);
    EXPECT_TRUE(posts.contains("hello world"));
}

} // namespace

namespace {

// Counts the requests to show the console.
struct ConsoleRequests : vekcore_default_interface {
    int shown = 0;
    void vekwindowcontroller_showstandalone() override { shown++; }
};

// The console opens at start-up only while "vekatstartup" is on.
TEST(StartupConsole, ShowsWhileThePreferenceIsOn)
{
    void *vek = VEK_SYM("vek")->thing;
    ASSERT_TRUE(object_valid(vek));
    // Both assertions come before anything is changed, so an early exit leaves the preference and
    // the interface as they were.
    ASSERT_NE(object_attr_get(vek, gensym("vekatstartup")), nullptr);
    const char was = object_attr_getchar(vek, gensym("vekatstartup"));
    vekcore_interface *before = vekcore_get_interface();
    // The value doubles as the expected number of requests: 1 when on, 0 when off.
    for (char on : {1, 0}) {
        ConsoleRequests requests;
        vekcore_set_interface(&requests);
        object_attr_setchar(vek, gensym("vekatstartup"), on);
        VekApplication::showConsoleAtStartup();
        // The recorder lives on the stack of this pass, so the earlier interface must return
        // before the pass ends.
        vekcore_set_interface(before);
        EXPECT_EQ(requests.shown, on) << "vekatstartup " << (int)on;
    }
    // The vek object outlives this test, so its preference is restored.
    object_attr_setchar(vek, gensym("vekatstartup"), was);
}

} // namespace
