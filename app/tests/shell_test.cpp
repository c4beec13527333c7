// The application shell's smaller services: safe mode from the keys held
// at start-up, the suspend and resume notices out of the "##suspend##"
// outlet, the search for the component under a point, and what the vek
// object does with each domain of a deep link, and the system path of a
// file in a folder known by path id.
#include <gtest/gtest.h>
#include "app/application.h"
#include "app/startup.h"
#include "app/tests/asapplication.h"
#include "kernel/files/filewatcher.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "patcher/jpatcher.h"
#include "tests/support/posts.h"
#include "tests/support/queues.h"
#include "tests/support/recorder.h"
#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SafeMode, NeedsShiftOptionAndControlHeldTogether)
{
    const long shift = 2, control = 4, option = 8, command = 1;
    const struct {
        long held, safe;
    } cases[] = {{shift | option | control, 1},           {shift | option | control | command, 1},
                 {shift | option, 0},                     {shift | control, 0},
                 {option | control, 0},                   {0, 0},
                 {command | shift | option, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(vek_safemode_frommodifiers(c.held), c.safe) << c.held;
}

// An object with one outlet, stored in the "##suspend##" slot as an object
// that wants the notices would store it.
struct Listener {
    object ob;
    outlet *out;
};

TEST(SuspendNotices, LeaveTheStoredOutletOnTheMainThread)
{
    static vekclass *c = [] {
        vekclass *k = class_new("app_test_suspendlistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
        class_register(VEK_SYM("nobox"), k);
        return k;
    }();
    sched_ui_init();
    auto *x = (Listener *)object_alloc(c);
    x->out = intout(x);
    vektest::Recorder rec;
    rec.listen(x, 0);
    auto **slot = (outlet **)VEK_SYM("##suspend##")->thing;
    ASSERT_NE(slot, nullptr);
    *slot = x->out;

    sched_notifyappsuspended();
    EXPECT_TRUE(rec.take().empty()) << "sent before the main thread's queue ran";
    vek_mainloop_run_until_idle(5);
    sched_notifyappresumed();
    vek_mainloop_run_until_idle(5);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"0 int 0", "0 int 1"}));
    EXPECT_EQ(sched_shouldstop(), 0);

    *slot = nullptr;
    sched_notifyappsuspended(); // no outlet stored: nothing is sent, nothing fails
    vek_mainloop_run_until_idle(5);
    sched_notifyappresumed();
    vek_mainloop_run_until_idle(5);
    EXPECT_TRUE(rec.take().empty());
    object_free(x);
}

// A window of three components: a panel with a button inside, and a second
// panel over the first's right half.
class ComponentUnderPoint : public ::testing::Test {
protected:
    void SetUp() override
    {
        root.setBounds(0, 0, 200, 100);
        root.addAndMakeVisible(left);
        left.setBounds(0, 0, 150, 100);
        left.addAndMakeVisible(button);
        button.setBounds(10, 10, 30, 20);
        root.addAndMakeVisible(over);
        over.setBounds(100, 0, 100, 100);
        root.setVisible(true);
    }
    juce::Component *at(int x, int y, const VekApplication::ComponentPredicate &accept)
    {
        return VekApplication::getAcceptableComponentAt(&root, x, y, accept);
    }
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::Component root, left, button, over;
};

TEST_F(ComponentUnderPoint, TheDeepestFrontmostAcceptedComponentIsFound)
{
    auto any = [](juce::Component *) { return true; };
    EXPECT_EQ(at(15, 15, any), &button);
    EXPECT_EQ(at(120, 50, any), &over) << "the later sibling is in front";
    EXPECT_EQ(at(60, 50, any), &left);
    EXPECT_EQ(at(250, 50, any), nullptr) << "outside the window";
}

TEST_F(ComponentUnderPoint, RejectedOrHiddenComponentsGiveWayToTheirParents)
{
    auto not_button = [this](juce::Component *c) { return c != &button; };
    EXPECT_EQ(at(15, 15, not_button), &left);
    auto only_button = [this](juce::Component *c) { return c == &button; };
    EXPECT_EQ(at(60, 50, only_button), nullptr);
    over.setVisible(false);
    auto any = [](juce::Component *) { return true; };
    EXPECT_EQ(at(120, 50, any), &left) << "a hidden component is looked through";
}

TEST(DeepLinks, EachDomainIsHandledOrWarnedAbout)
{
    void *vek = VEK_SYM("vek")->thing;
    ASSERT_NE(vek, nullptr);
    const struct {
        const char *domain, *path, *warning;
    } cases[] = {
        {"packages", "Foo", "couldn't handle URL, unrecognized domain \"packages\""},
        {"patcher", "no-such-patcher.vekpat", "couldn't handle URL, couldn't find file \"no-such-patcher.vekpat\""},
        {"packagemanager", "Foo", nullptr},
        {"reference", "metro", nullptr},
    };
    for (const auto &c : cases) {
        PostCapture posts;
        object_method(vek, VEK_SYM("deeplink"), gensym(c.domain), gensym(c.path));
        if (c.warning) {
            EXPECT_TRUE(posts.contains(c.warning)) << c.domain;
        } else {
            EXPECT_TRUE(posts.lines().empty()) << c.domain << ": " << posts.lines()[0].text;
        }
    }
}

} // namespace

namespace {

TEST(NativePaths, AFileInAFolderByPathIdGivesItsSystemPath)
{
    vektest::TempFolder folder;
    std::string file = folder.file("fonts/a.ttf");
    char name[VEK_PATH_MAX];
    short path = 0;
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    EXPECT_EQ(VekApplication::getJuceFileFromVekPath(path, "a.ttf"), juce::String(file));
    EXPECT_EQ(VekApplication::getJuceFileFromVekPath(path, ""), juce::String(folder.path("fonts")));
    EXPECT_TRUE(VekApplication::getJuceFileFromVekPath(-999, "a.ttf").isEmpty());
}

} // namespace

namespace {

// On the desktop: needs a display (the tests run under a virtual one in CI),
// with the toolkit told it runs as an application, as in vek.
using apptest::AsApplication;

class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display";
    }
    AsApplication application;
    juce::ScopedJuceInitialiser_GUI toolkit;
};

TEST_F(DesktopWindows, TemporaryWindowsAreHiddenAndOthersStay)
{
    juce::Component popup, window;
    popup.setBounds(50, 50, 100, 100);
    window.setBounds(300, 50, 100, 100);
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    popup.setVisible(true);
    window.setVisible(true);
    VekApplication::hideAllTemporaryWindows();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DesktopWindows, TheWindowUnderAScreenPointIsSearched)
{
    juce::Component window, inner;
    window.setBounds(400, 300, 100, 100);
    window.addAndMakeVisible(inner);
    inner.setBounds(10, 10, 20, 20);
    window.addToDesktop(0);
    window.setVisible(true);
    auto any = [](juce::Component *) { return true; };
    juce::Point<int> origin = window.getScreenPosition();
    EXPECT_EQ(VekApplication::findAcceptableComponentAt(origin + juce::Point<int>(15, 15), any), &inner);
    EXPECT_EQ(VekApplication::findAcceptableComponentAt(origin + juce::Point<int>(50, 50), any), &window);
    EXPECT_EQ(VekApplication::findAcceptableComponentAt(origin + juce::Point<int>(-300, -200), any), nullptr);
}

} // namespace

namespace {

// The audio library sits in "Frameworks/VekAudioAPI.framework" beside
// this program: loading starts it (its "dsp" object is bound by name),
// unloading stops and releases it.
TEST(AudioLibrary, ItIsStartedOnceAndReleasedAtShutdown)
{
    std::string lib = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                          .getSiblingFile("Frameworks/VekAudioAPI.framework/VekAudioAPI.so")
                          .getFullPathName()
                          .toStdString();
    ASSERT_TRUE(juce::File(lib).existsAsFile()) << lib;
    PostCapture posts;
    ad_load_tva();
    ad_load_tva();
    EXPECT_TRUE(posts.lines().empty()) << posts.lines()[0].text;
    void *handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "not kept loaded";
    dlclose(handle);
    object *dsp = (object *)gensym("dsp")->thing;
    ASSERT_TRUE(dsp && object_valid(dsp));
    EXPECT_STREQ(object_classname(dsp)->name, "dsp");
    EXPECT_EQ((long)(t_ptr_int)object_method(dsp, gensym("getsr")), 44100);
    ad_unload_tva();
    EXPECT_EQ(gensym("dsp")->thing, nullptr);
    EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the release";
}

struct MixerWatcher {
    object ob;
    std::vector<std::string> *heard;
};

void *mixerwatcher_notify(MixerWatcher *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified"))
        x->heard->push_back(std::string(object_classname(sender)->name) + " " +
                            ((symbol *)object_method(data, gensym("getname")))->name);
    return nullptr;
}

// A top patcher gets a mixer owner from the library once its queue runs:
// audio power through it moves its "started", which its clients hear; the
// meter's objects answer by class name, the level meter reads silence. An
// owner goes with its patcher, or with the library when that goes first.
TEST(AudioLibrary, ATopPatcherGetsAMixerOwnerThatSwitchesAudio)
{
    static vekclass *watcher = [] {
        vekclass *c = class_new("shelltestmixerwatcher", nullptr, nullptr, sizeof(MixerWatcher), nullptr, 0, 0);
        class_addmethod(c, (method)mixerwatcher_notify, "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    ad_load_tva();
    symbol *key = gensym("##mixerpatcherowner##");
    auto *p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    vektest::pump_queues();
    void *owner = nullptr;
    ASSERT_EQ(object_obex_lookup(p, key, &owner), VEK_ERR_NONE);
    ASSERT_TRUE(object_valid(owner));
    const std::string name = object_attr_getsym(owner, gensym("uniquename"))->name;
    EXPECT_EQ(name.rfind("mixerpatcher", 0), 0u) << name;
    EXPECT_EQ(object_attr_getlong(owner, gensym("exclusivepatcher")), 0);

    std::vector<std::string> heard;
    auto *w = (MixerWatcher *)object_alloc(watcher);
    w->heard = &heard;
    object_attach_byptr_register(w, owner, gensym("nobox"));
    EXPECT_EQ(object_attr_getlong(owner, gensym("started")), 0);
    atom on;
    atom_setlong(&on, 1);
    object_method_typed(owner, gensym("audiopower"), 1, &on, nullptr);
    EXPECT_EQ(object_attr_getlong(owner, gensym("started")), 1);
    atom_setlong(&on, 0);
    object_method_typed(owner, gensym("audiopower"), 1, &on, nullptr);
    EXPECT_EQ(object_attr_getlong(owner, gensym("started")), 0);
    object *dsp = (object *)gensym("dsp")->thing;   // audio switched elsewhere: the owner follows
    object_method(dsp, gensym("start"));
    EXPECT_EQ(object_attr_getlong(owner, gensym("started")), 1);
    object_method(dsp, gensym("stop"));
    EXPECT_EQ(object_attr_getlong(owner, gensym("started")), 0);
    EXPECT_EQ(heard, std::vector<std::string>(4, "mixerpatcherowner started"));

    std::string gainname = name + ".OutputGain";
    atom gainarg;
    atom_setsym(&gainarg, gensym(gainname.c_str()));
    object *global = (object *)object_new_typed(gensym("nobox"), gensym("mixer_global"), 0, nullptr);
    object *gain = (object *)object_new_typed(gensym("nobox"), gensym("mixer_gaincontrol"), 1, &gainarg);
    object *meter = (object *)object_new_typed(gensym("nobox"), gensym("mixer_audiometer"), 0, nullptr);
    ASSERT_TRUE(global && gain && meter);
    const char *words[] = {name.c_str(), "audiooutput", "Output", "gaincontrol", gainname.c_str()};
    atom route[5];
    for (int i = 0; i < 5; i++)
        atom_setsym(route + i, gensym(words[i]));
    object_method_typed(global, gensym("patcher"), 5, route, nullptr);
    object_method_typed(meter, gensym("patcher"), 3, route, nullptr);
    object_attach_byptr_register(w, gain, gensym("nobox"));
    EXPECT_EQ(object_attr_getfloat(gain, gensym("gain")), 1.0);
    object_attr_setfloat(gain, gensym("gain"), 0.5);
    EXPECT_EQ(object_attr_getfloat(gain, gensym("gain")), 0.5);
    EXPECT_EQ(heard.back(), "mixer_gaincontrol gain");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(meter, gensym("peakvalue"), &ac, &av), VEK_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getfloat(av), -200.0);
    EXPECT_EQ(atom_getfloat(av + 1), -200.0);
    sysmem_freeptr(av);
    object_detach_byptr(w, gain);
    object_free(gain);
    object_free(meter);
    object_free(global);

    object_detach_byptr(w, owner);
    object_free(p);   // its owner goes with it
    auto *q = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    vektest::pump_queues();
    EXPECT_EQ(object_obex_lookup(q, key, &owner), VEK_ERR_NONE);
    ad_unload_tva();  // the library goes first: the owner leaves the patcher
    EXPECT_NE(object_obex_lookup(q, key, &owner), VEK_ERR_NONE);
    object_free(q);
    object_free(w);
}

} // namespace

namespace {

bool thread_named(const std::string &name)
{
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

// A thread names itself once it runs: waits a while for the name to come
// (or, asked for its absence, to go), up to ten seconds on a loaded machine.
bool thread_running(const std::string &name, bool expected = true)
{
    for (int i = 0; i < 1000 && thread_named(name) != expected; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return thread_named(name);
}

// The file layer's watcher threads end in the shutdown order, so quitting
// leaves none running.
TEST(Shutdown, TheFileLayersWatcherThreadsEnd)
{
    vektest::TempFolder folder;
    folder.file("watched/a.txt");
    char name[VEK_PATH_MAX];
    short path = 0;
    ASSERT_EQ(path_frompathname(folder.path("watched/a.txt").c_str(), &path, name), 0);
    object *w = filewatcher_new(nullptr, path, "a.txt");
    ASSERT_EQ(filewatcher_start(w), 0);
    path_buildcache();
    EXPECT_TRUE(thread_running("filewatcher"));
    EXPECT_TRUE(thread_running("pathcache"));

    path_freecache();
    filewatcher_shutdown();
    EXPECT_FALSE(thread_running("filewatcher", false));
    EXPECT_FALSE(thread_running("pathcache", false));

    filewatcher_stop(w); // a watcher of before the shutdown stops quietly, and a new one starts a reader
    EXPECT_EQ(filewatcher_start(w), 0);
    EXPECT_TRUE(thread_running("filewatcher"));
    object_free(w);
    filewatcher_shutdown();
    path_buildcache();
}

} // namespace
