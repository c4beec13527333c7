// tarn.miditool.out loaded by the loader from the build's externals, in a
// patcher whose device is the host double and in one without a device.
#include "tests/support/hostdevice.h"
#include "kernel/vek.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ptest;

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR);

class MiditoolOut : public ::testing::Test {
protected:
    static void SetUpTestSuite() { path_searchpath_add(path_new_from_folder(VEK_TEST_BINARY_DIR "/externals/tarn"), 0); }
    // A patcher of one tarn.miditool.out, inside the device double or not.
    object *open(bool indevice)
    {
        _hashtab *proto = hashtab_new(0);
        if (indevice) {
            device = new_host_device("tarnowner");
            hashtab_storeflags(proto, gensym("##plugdevice##"), device, HASHTAB_FLAG_REFERENCE);
        }
        const std::string json = "{\"patcher\":{\"fileversion\":1,\"rect\":[0,0,400,300],\"boxes\":["
                                 "{\"box\":{\"id\":\"obj-1\",\"vekclass\":\"newobj\",\"text\":\"tarn.miditool.out\","
                                 "\"patching_rect\":[10,30,100,22]}}],\"lines\":[]}}";
        p = (_jpatcher *)lowload_jpatcher_frombuffer_withobexprototype(json.c_str(), (long)json.size(), proto);
        object_free(proto);
        if (!p)
            return nullptr;
        _jbox *b = (_jbox *)jpatcher_get_firstobject(p);
        return b ? (object *)jbox_get_object(b) : nullptr;
    }
    void TearDown() override
    {
        if (p)
            object_free(p);
        if (device)
            object_free(device);
    }
    _jpatcher *p = nullptr;
    HostDevice *device = nullptr;
};

TEST_F(MiditoolOut, DictionaryReachesTheDeviceWithItsAtoms)
{
    object *out = open(true);
    ASSERT_TRUE(out) << "tarn.miditool.out was not loaded";
    ASSERT_TRUE(device->told);
    device->told->clear();
    atom a;
    atom_setsym(&a, gensym("notes_7"));
    typedmess(out, gensym("dictionary"), 1, &a);
    typedmess(out, gensym("dictionary"), 0, nullptr);
    EXPECT_EQ(*device->told, (std::vector<std::string>{"miditool_out notes_7", "miditool_out"}));
}

TEST_F(MiditoolOut, OutsideADeviceEveryDictionaryWarns)
{
    object *out = open(false);
    ASSERT_TRUE(out) << "tarn.miditool.out was not loaded";
    PostCapture posts;
    atom a;
    atom_setsym(&a, gensym("d"));
    for (int i = 0; i < 2; i++)
        typedmess(out, gensym("dictionary"), 1, &a);
    std::string said;
    for (const std::string &l : posts.console())
        said += l + "\n";
    EXPECT_EQ(posts.count("method miditool_out called on invalid object"), 2u) << said;
}

} // namespace
