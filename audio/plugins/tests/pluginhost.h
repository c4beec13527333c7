// The hosting tests' fixture: the kernel with the wrapper classes, an owner
// class that plays the outside engine's object (it records what the wrapper
// tells it and answers its questions), and copies of the test plug-in's
// bundle in a folder of the test's own.
#pragma once

#include "audio/plugins/pluginhost_internal.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugintest {

struct Owner {
    object ob;
    long sr;
    char legacytransport;
    t_plugintransport *transport; // handed back to "timeupdate"
    std::vector<std::pair<long, float>> *changes;
    long processorchanged;
};

Owner *owner_new();
void owner_free(Owner *o);

// The built bundle of name ("VekTestGain", "CrashScan").
std::string built_bundle(const std::string &name);
// A copy of the built bundle as folder/NAME.vst3, its path.
std::string copy_bundle(const vektest::TempFolder &folder, const std::string &name = "VekTestGain");
// The format's cache file in the preferences folder.
std::string cache_path();

// A wrapper of the format for identifier, or null after the errors it posts.
t_jpluginwrapper *wrapper_new(Owner *owner, const std::string &identifier, const char *format = "VST3",
                              const char *name = "VekTestGain.vst3", long path = 0);

// A test with a wrapper of the test plug-in's built bundle for an owner
// that records the parameter changes it hears.
class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = owner_new();
        owner->changes = &changes;
        x = wrapper_new(owner, built_bundle("VekTestGain"));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x)
            object_free(x);
        owner_free(owner);
    }
    long attr(const char *name) { return (long)object_attr_getlong(x, gensym(name)); }
    // A message's function, for the messages that take doubles.
    template <typename F> F fn(const char *message) { return (F)zgetfn(x, gensym(message)); }

    Owner *owner = nullptr;
    t_jpluginwrapper *x = nullptr;
    std::vector<std::pair<long, float>> changes;
};

} // namespace plugintest
