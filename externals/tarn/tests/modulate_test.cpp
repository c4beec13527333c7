// tarn.modulate~ loaded by the loader from the build's externals, in a
// device patcher whose device and plug-in interface are the host doubles,
// with the audio library running its perform routine on a real signal
// chain (a number, or the tarnsig~ source cabled into it).
#include "tests/support/hostdevice.h"
#include "audio/audiolib.h"
#include "kernel/vek.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"
#include "patcher/jbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ptest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

// The decoded form of one raw record. Its layout in memory need not match the bytes, since
// records_of() copies field by field.
struct record {
    double time;
    int64_t index;
    float value;
    double ramp;
};

// Takes the records gathered since the last call and empties the store, so each check sees only
// what its own ticks produced. An entry must hold at least 40 bytes: time at 0, index at 8, a
// 4-byte value at 16, ramp at 24 and a reserved field at 32. Bytes 20 to 23 are skipped.
std::vector<record> records_of(HostInterface *plug)
{
    std::vector<record> out;
    for (const std::string &bytes : *plug->records) {
        record r;
        std::memcpy(&r.time, bytes.data(), 8);
        std::memcpy(&r.index, bytes.data() + 8, 8);
        std::memcpy(&r.value, bytes.data() + 16, 4);
        std::memcpy(&r.ramp, bytes.data() + 24, 8);
        double reserved = -1;
        std::memcpy(&reserved, bytes.data() + 32, 8);
        // Not a fatal assertion, because those need a function that returns void.
        EXPECT_EQ(reserved, 0.0);
        out.push_back(r);
    }
    plug->records->clear();
    return out;
}

// The text is pasted into the JSON unescaped, so it must contain no quotes or backslashes. The
// number also sets the height: box 2 sits at y 60.
std::string box(int id, const std::string &text)
{
    return "{\"box\":{\"id\":\"obj-" + std::to_string(id) + "\",\"vekclass\":\"newobj\",\"text\":\"" + text +
           "\",\"patching_rect\":[10," + std::to_string(30 * id) + ",100,22]}}";
}

// Repeated passes let work that is queued during one pass run in a later one.
void run_queues()
{
    for (int i = 0; i < 4; i++)
        vek_mainloop_run_until_idle(1.0);
}

// A test calls open(), starts audio, maps a parameter, sends values, runs ticks and then collects
// the records. Nothing is collected without a tick, since the records come from the perform
// routine.
class Modulate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both folders must be on the search path before open() loads a patcher that names the
        // externals.
        path_searchpath_add(path_new_from_folder(VEK_TEST_BINARY_DIR "/externals/tarn"), 0);
        path_searchpath_add(path_new_from_folder(VEK_TEST_BINARY_DIR "/test-externals"), 0);
        ASSERT_EQ(audiolib_load(), 0);
    }
    void open(bool signal, bool ready = true)
    {
        device = new_host_device("tarnowner");
        device->ready = ready;
        plug = new_host_interface(1);
        plug->capacity = 1 << 20;
        _hashtab *proto = hashtab_new(0);
        // The prototype hands the device and the plug-in interface to the patcher being loaded.
        // They are stored as references, so freeing the table below leaves both alive for the
        // test, and TearDown frees them.
        hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        hashtab_storeflags(proto, gensym("##pluginterface##"), plug, HASHTAB_FLAG_REFERENCE);
        std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,300],\"boxes\":[" +
                           box(1, "tarn.modulate~") + (signal ? "," + box(2, "tarnsig~") : std::string()) +
                           "],\"lines\":[" +
                           (signal ? "{\"patchline\":{\"source\":[\"obj-2\",0],\"destination\":[\"obj-1\",0]}}"
                                   : "") +
                           "]}}";
        // Collects the loader's posts so that a failed load can show them in the assertion
        // message.
        PostCapture posts;
        p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
        std::string said;
        for (const auto &l : posts.lines())
            said += l.text + "\n";
        ASSERT_TRUE(p) << said;
        mod = object_of("obj-1");
        ASSERT_TRUE(mod) << "tarn.modulate~ was not loaded";
        src = signal ? object_of("obj-2") : nullptr;
        device->client = mod;
        run_queues(); // the deferred load bang
    }
    // Finds a box by its id and returns the object inside it, or null if no box has that id.
    object *object_of(const char *id)
    {
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (jbox_get_id(b) && std::strcmp(jbox_get_id(b)->name, id) == 0)
                return (object *)jbox_get_object(b);
        return nullptr;
    }
    // A count of 0 means the message is sent without an argument, as for "start" and "stop";
    // "tick" passes the number of vectors to run.
    void dsp(const char *msg, long n = 0)
    {
        object *d = (object *)gensym("dsp")->thing;
        ASSERT_TRUE(d);
        if (n)
            object_method(d, gensym(msg), (void *)(t_ptr_int)n);
        else
            object_method(d, gensym(msg));
    }
    // The order matters: audio stops before the boxes it runs are freed, and the patcher goes
    // before the device and interface its box refers to. This also runs after a failed open(),
    // when there may be no patcher.
    void TearDown() override
    {
        dsp("stop");
        if (p)
            object_free(p);
        object_free(plug);
        object_free(device);
    }
    void send(object *o, const char *msg, double v)
    {
        atom a;
        atom_setfloat(&a, v);
        typedmess(o, gensym(msg), 1, &a);
    }
    // Sets the index first, then sends the id, which is 7 in every test. The queues must run
    // before the device is checked for the resulting request.
    void map(long index)
    {
        object_method(mod, gensym("index"), (void *)(t_ptr_int)index);
        atom id;
        atom_setlong(&id, 7);
        typedmess(mod, gensym("id"), 1, &id);
        run_queues();
    }
    HostDevice *device = nullptr;
    HostInterface *plug = nullptr;
    _jpatcher *p = nullptr;
    object *mod = nullptr, *src = nullptr;
};

// Numbers: one record a change, the index with its offset, the ramp the
// smoothing; a value out of range is clipped; "list" pairs go out whole
// with their ramp, a single value or a third atom does nothing, and a
// negative ramp is 0.
TEST_F(Modulate, NumbersAndRampsBecomeOneRecordEach)
{
    open(false);
    dsp("start"); // audio finds the device
    map(5);
    ASSERT_FALSE(device->told->empty());
    EXPECT_EQ(device->told->back(), "api_handlemessage obj-1 mod_set_id 7");
    send(mod, "float", 0.5);
    dsp("tick", 2);
    std::vector<record> got = records_of(plug);
    ASSERT_EQ(got.size(), 1u);
    // The index sent is 3000000 plus the mapped one, here 5.
    EXPECT_EQ(got[0].index, 3000005);
    EXPECT_FLOAT_EQ(got[0].value, 0.5f);
    // No smoothing has been set, so this is the default.
    EXPECT_EQ(got[0].ramp, 1.0);
    dsp("tick", 2);
    EXPECT_TRUE(records_of(plug).empty()) << "an unchanged value is sent once";
    send(mod, "float", 3);
    dsp("tick", 1);
    got = records_of(plug);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].value, 1.0f);

    // Rows that expect no record leave ramp and value at 0, and these are not compared. {3, 10}
    // shows that clipping applies to lists too: the value becomes 1 and the ramp stays 10.
    const struct {
        std::vector<double> list;
        int records;
        double ramp;
        float value;
    } lists[] = {{{0.5, 100}, 1, 100, 0.5f}, {{0.5}, 0, 0, 0}, {{0.25, -5}, 1, 0, 0.25f}, {{3, 10}, 1, 10, 1.0f},
                 {{0.5, 1, 2}, 0, 0, 0}};
    for (const auto &c : lists) {
        std::vector<atom> av(c.list.size());
        for (size_t i = 0; i < c.list.size(); i++)
            atom_setfloat(&av[i], c.list[i]);
        typedmess(mod, gensym("list"), (long)av.size(), av.data());
        dsp("tick", 1);
        got = records_of(plug);
        ASSERT_EQ((int)got.size(), c.records) << c.list.size() << " atoms";
        if (c.records) {
            EXPECT_EQ(got[0].ramp, c.ramp);
            EXPECT_FLOAT_EQ(got[0].value, c.value);
        }
    }
    // A negative index is not kept as given but reads back as -1.
    object_method(mod, gensym("index"), (void *)(t_ptr_int)-7);
    EXPECT_EQ(object_attr_getlong(mod, gensym("lastindex")), -1);
}

// A signal: a constant one record, a changing one at most one record per
// smoothing time (10 ms at 48 kHz: 480 samples).
TEST_F(Modulate, ASignalIsSentOncePerChangeAndSmoothingTime)
{
    open(true);
    // The rate is set before audio starts, because the expected count below depends on 48,000
    // samples a second.
    object_method((object *)gensym("dsp")->thing, gensym("sr"), (void *)48000);
    dsp("start");
    map(2);
    // "float" also sets the source's step to 0, so the signal stays constant for all 20 vectors.
    send(src, "float", 0.25);
    dsp("tick", 20);
    std::vector<record> got = records_of(plug);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].value, 0.25f);
    object_attr_setfloat(mod, gensym("smoothing"), 10);
    // This must come before "ramp", since "float" would reset the step to 0 again. The ramp then
    // climbs by 1e-5 a sample to about 0.064, so it changes on every sample and is never clipped.
    send(src, "float", 0);
    send(src, "ramp", 1e-5);
    dsp("tick", 100); // 6,400 samples at a vector of 64
    got = records_of(plug);
    // 6,400 / 480: thirteen and the first; 1 ms would give 134
    EXPECT_GE(got.size(), 13u);
    // Sending at samples 0, 480 and so on up to 6,240 gives 14 records, the most that fit.
    EXPECT_LE(got.size(), 14u);
    for (const record &r : got)
        EXPECT_EQ(r.ramp, 10.0);
}

// Without a ready device "id" only warns and reports "mapped" 0.
TEST_F(Modulate, AnIdWithoutAReadyDeviceWarnsAndIsNotMapped)
{
    // The device exists but is not ready, which is a different case from having no device at all.
    open(false, false);
    dsp("start");
    PostCapture posts;
    map(1);
    EXPECT_EQ(posts.count("Tarn API is not initialized, use tarn.thisdevice to determine when initialization is "
                          "complete"),
              1u);
    // The told list was not cleared after loading, so this covers the load as well as the "id"
    // message.
    for (const std::string &t : *device->told)
        EXPECT_EQ(t.find("mod_set_id"), std::string::npos) << t;
}

} // namespace
