// The test plug-in's bundle, as the build lays it out, scanned and loaded
// by the toolkit's own VST3 host.
#include "audio/tests/messagethread.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace {


TEST(Vst3Bundle, ScansAndLoadsThroughTheToolkitsHost)
{
    audiotest::message_thread();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, VEK_TEST_PLUGINS "/VekTestGain.vst3");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->name, "VekTestGain");
    EXPECT_EQ(found[0]->pluginFormatName, "VST3");
    EXPECT_EQ(found[0]->numInputChannels, 2);
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], 48000.0, 64, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_TRUE(instance->acceptsMidi());
    EXPECT_TRUE(instance->producesMidi());
    EXPECT_TRUE(instance->hasEditor());
    // the gain, then the program switch and the bypass the client wrapper adds
    ASSERT_EQ(instance->getParameters().size(), 3);
    EXPECT_EQ(instance->getParameters()[0]->getName(64), "Gain");
}

} // namespace
