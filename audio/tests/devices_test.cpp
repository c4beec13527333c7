// The audio device wrapper against a real JACK server on its dummy
// driver, started and stopped by the test under a server name of its own,
// with the real audio library as the engine.
#include "audio/audiolib.h"
#include "audio/audioservices.h"
#include "audio/tests/messagethread.h"
#include "kernel/vek.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Message arguments travel as pointers, so a number is first widened to an integer of pointer
// size.
void *word(long v) { return (void *)(t_ptr_int)v; }

// Copies the text out of the symbols, so the caller may free the array straight afterwards.
std::vector<std::string> symbols(symbol **s, long n)
{
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(s[i]->name);
    return out;
}

TEST(AudioDevices, TheTypesAreAlsaAndJack)
{
    jaudiowrapper_initclass();
    void *list = object_new(gensym("nobox"), gensym("jaw_typelist"));
    ASSERT_TRUE(list);
    symbol **types = nullptr;
    long n = 0;
    object_method(list, gensym("gettypes"), &types, &n);
    std::vector<std::string> names = symbols(types, n);
    EXPECT_NE(std::find(names.begin(), names.end(), "ALSA"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "JACK"), names.end());
    object_free(list);

    PostCapture posts;
    EXPECT_EQ(object_new(gensym("nobox"), gensym("jaudiowrapper"), nullptr, gensym("Nope")), nullptr);
    EXPECT_TRUE(posts.contains("unknown audio device type Nope"));
}

TEST(AudioDevices, ChannelNamesThatAreTheirPositionTakeThePrefix)
{
    // The prefix is added only when the name is the channel's own number: "2" at position 2
    // becomes "Output 2", while "3" at position 2 stays "3".
    struct Case {
        const char *name, *prefix;
        long position;
        const char *want;
    } cases[] = {
        {"1", "Input", 1, "Input 1"}, {"Mic", "Input", 1, "Mic"}, {"3", "Output", 2, "3"},
        {"2", "Output", 2, "Output 2"}, {"01x", "Input", 1, "01x"}, {"", "Input", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(jaudiowrapper_channelname(c.name, c.prefix, c.position)->name, c.want) << c.name;
}

// An engine stand-in bound to "dsp" that records what a start tells it.
struct Engine {
    // The object header comes first because the kernel handles the instance through a pointer to
    // it.
    object ob;
};
// The methods are plain functions, so they record into this shared list, which is cleared before
// each case.
std::vector<std::string> s_told;
void engine_sr(Engine *, long v) { s_told.push_back("sr " + std::to_string(v)); }
void engine_iovs(Engine *, long v) { s_told.push_back("iovs " + std::to_string(v)); }

TEST(AudioDevices, AStartTellsTheEngineOfAChangedRateOrSizeAndHoldsTheAudio)
{
    jaudiowrapper_initclass();
    vekclass *c = class_new("devices_engine", nullptr, nullptr, sizeof(Engine), nullptr, 0, 0);
    class_addmethod(c, (method)engine_sr, "sr", ATOM_LONG, 0);
    class_addmethod(c, (method)engine_iovs, "iovs", ATOM_LONG, 0);
    object *engine = (object *)object_alloc(c);
    void *was = gensym("dsp")->thing;
    gensym("dsp")->thing = engine;
    void *w = object_new(gensym("nobox"), gensym("jaudiowrapper"), nullptr, gensym("ALSA"));
    ASSERT_TRUE(w);
    object_method(w, gensym("setsamplerate"), word(44100));
    object_method(w, gensym("setvectorsize"), word(256));
    // Each row is compared with the 44100 and 256 asked for above, not with the row before: after
    // the 48000 row, 44100 with 512 reports only the size. A rate that is off by 1.99 still counts
    // as unchanged and lets the audio run (1); a real change is told to the engine and holds it
    // (0).
    struct Case {
        double rate;
        long size;
        long runs;
        std::vector<std::string> told;
    } cases[] = {
        {44100.5, 256, 1, {}},
        {44101.99, 256, 1, {}},
        {48000, 256, 0, {"sr 48000"}},
        {44100, 512, 0, {"iovs 512"}},
        {96000, 64, 0, {"sr 96000", "iovs 64"}},
    };
    for (const Case &k : cases) {
        s_told.clear();
        EXPECT_EQ(jaudiowrapper_abouttostart((object *)w, k.rate, k.size), k.runs) << k.rate;
        EXPECT_EQ(s_told, k.told) << k.rate;
    }
    object_free(w);
    gensym("dsp")->thing = was;
    object_free(engine);
    class_free(c);
}

// A JACK server on the dummy driver at 48000 Hz, 256 frames a period.
class JackServer {
public:
    JackServer()
    {
#ifdef VEK_TEST_JACKD
        // The process id in the name keeps test runs at the same time apart; the environment
        // variable set next directs this process's JACK clients to this server.
        name_ = "vek-audio-tests-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        std::vector<std::string> args = {VEK_TEST_JACKD, "-n", name_, "--no-realtime", "-d", "dummy",
                                         "-r", "48000", "-p", "256", "-C", "2", "-P", "2"};
        // These pointers lead into the strings of args, which must therefore stay unchanged until
        // the spawn; the null at the end closes the list.
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        // After a failed spawn the process id has no defined value, so it is set back to 0, which
        // started and the destructor take as no server.
        if (posix_spawn(&pid_, VEK_TEST_JACKD, &quiet, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&quiet);
#endif
    }
    ~JackServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            // Waits until the server has exited, which also keeps it from staying behind as a
            // zombie process.
            waitpid(pid_, &status, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The server's semaphores appear in /dev/shm once it is up.
    bool ready() const
    {
        // At most 200 looks, 25 ms apart, give the server about five seconds. A folder that cannot
        // be opened counts as not ready yet.
        for (int i = 0; i < 200; i++) {
            DIR *d = opendir("/dev/shm");
            bool up = false;
            while (dirent *e = d ? readdir(d) : nullptr)
                up = up || std::string(e->d_name).find("_" + name_ + "_system") != std::string::npos;
            if (d)
                closedir(d);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

private:
    std::string name_;
    pid_t pid_ = 0;
};

// Either unload stops the library, the one for the process's end as well
// (it leaves the library mapped): "dsp" goes, and the next load starts the
// library again.
TEST(AudioDevices, EitherUnloadStopsTheLibraryAndTheNextLoadStartsItAgain)
{
    // The order matters: the second round's load shows that the library starts again after the
    // unload meant for the process's end.
    for (void (*unload)(void) : {audiolib_unload_atexit, audiolib_unload}) {
        ASSERT_EQ(audiolib_load(), 0);
        object *dsp = (object *)gensym("dsp")->thing;
        ASSERT_TRUE(dsp);
        EXPECT_EQ((long)(t_ptr_int)object_method(dsp, gensym("getsr")), 44100);
        unload();
        EXPECT_EQ(gensym("dsp")->thing, nullptr);
    }
}

// Atomic because the device's audio thread counts while the test's thread reads.
std::atomic<int> s_blocks{0};
void count_blocks(object *, const float *const *, int, float *const *, int, int) { s_blocks++; }

TEST(AudioDevices, AJackDeviceListsItselfStartsAndReportsItsRate)
{
#ifndef VEK_TEST_JACKD
    GTEST_SKIP() << "jackd is not installed: no JACK server to test against";
#else
    // The toolkit's message manager must be made on this thread before the
    // device opens: the first JACK callback would otherwise make it on
    // JACK's thread, and device notices would then run there.
    audiotest::message_thread();
    // A local object, so the server is also stopped when an ASSERT leaves the test early.
    JackServer server;
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.ready()) << "the JACK server did not come up";
    jaudiowrapper_initclass();
    ASSERT_EQ(audiolib_load(), 0);
    object *dsp = (object *)gensym("dsp")->thing;
    ASSERT_TRUE(dsp);

    // the server comes up: its device appears in the list after "None"
    void *w = nullptr;
    std::vector<std::string> devices;
    // Up to 100 rounds of 50 ms, about five seconds. The wrapper is made once and asked again in
    // each round; the array of names is freed every time.
    for (int i = 0; i < 100 && devices.size() < 2; i++) {
        if (!w)
            w = object_new(gensym("nobox"), gensym("jaudiowrapper"), dsp, gensym("JACK"));
        symbol **names = nullptr;
        long n = 0;
        object_method(w, gensym("getdevicenames"), word(1), &names, &n);
        devices = symbols(names, n);
        sysmem_freeptr(names);
        if (devices.size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(devices.size(), 2u) << "the JACK server did not come up";
    EXPECT_EQ(devices[0], "None");
    object_method(w, gensym("createdevice"), gensym(devices[1].c_str()), gensym(devices[1].c_str()));
    long outputs = 0, index = 0;
    object_method(w, gensym("getnumoutputchannels"), &outputs);
    EXPECT_GE(outputs, 2);
    symbol **channels = nullptr;
    long nchannels = 0;
    object_method(w, gensym("getoutputchannelnames"), &channels, &nchannels);
    EXPECT_EQ(nchannels, outputs);
    sysmem_freeptr(channels);
    EXPECT_EQ(object_method(w, gensym("audiothreadjoin")), nullptr) << "no workgroups here";
    EXPECT_EQ((long)(t_ptr_int)object_method(w, gensym("audiothreadcount")), sysparallel_physical_processorcount());
    object_method(w, gensym("getcurrentoutputdeviceindex"), &index);
    // Index 0 is "None", so the first real device has index 1.
    EXPECT_EQ(index, 1);
    double rate = 0;
    object_method(w, gensym("getdefaultsamplerate"), &rate);
    EXPECT_EQ(rate, 48000) << "a device without 44100 offers its first rate";

    // the rate and size asked for: blocks flow
    object_method(w, gensym("setsamplerate"), word(48000));
    object_method(w, gensym("setvectorsize"), word(256));
    object_method(w, gensym("setiocallback"), (void *)count_blocks);
    // Cleared before the start so that only blocks of this run count. A block of 256 frames at
    // 48000 Hz lasts about 5.3 ms, so six of them need some 32 ms.
    s_blocks = 0;
    object_method(w, gensym("start"));
    EXPECT_TRUE(audiotest::pump_until([] { return s_blocks > 5; }));
    object_method(w, gensym("stop"));

    // another rate asked: the engine hears the device's, nothing flows, and
    // the engine's own callback runs once it starts at that rate
    object_method(w, gensym("setsamplerate"), word(44100));
    s_blocks = 0;
    object_method(w, gensym("start"));
    EXPECT_TRUE(audiotest::pump_until([&] { return (long)(t_ptr_int)object_method(dsp, gensym("getsr")) == 48000; }));
    // About 18 periods pass in 100 ms, so a count still at 0 shows that the audio is held and not
    // merely late.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s_blocks, 0);
    object_method(w, gensym("stop"));
    object_method(w, gensym("setsamplerate"), word(48000));
    // The engine's callback is looked up by name among the libraries loaded in the process, so
    // this has to come after audiolib_load.
    object_method(w, gensym("setiocallback"), dlsym(RTLD_DEFAULT, "dsp_iocallback"));
    object_method_typed(dsp, gensym("start"), 0, nullptr, nullptr);
    object_method(w, gensym("start"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    object_method(w, gensym("stop"));
    object_method_typed(dsp, gensym("stop"), 0, nullptr, nullptr);
    // The wrapper was created with dsp as its argument, so it is freed before the library that
    // provides dsp is unloaded.
    object_free(w);
    audiolib_unload();
#endif
}

} // namespace
