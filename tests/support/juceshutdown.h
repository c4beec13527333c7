// For the test programs that use JUCE outside its application (to draw or
// measure text, or for its message loop): when the tests end, the quit
// tasks run, JUCE's DeletedAtShutdown singletons (the typeface cache, the
// drawing layer's caches) go and the message manager with its queue goes,
// as JUCE's own shutdown releases them, so none is found still held when
// the program exits. Use as a namespace-scope initialiser:
//   ::testing::Environment *const s_juce = vektest::release_juce_at_end();
#pragma once

#include "kernel/post.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace vektest {

class ReleaseJuceAtEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        quittask_exec();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

inline ::testing::Environment *release_juce_at_end()
{
    return ::testing::AddGlobalTestEnvironment(new ReleaseJuceAtEnd);
}

} // namespace vektest
