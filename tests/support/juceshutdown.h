// For the test programs that draw or measure text with JUCE outside its
// application: when the tests end, the quit tasks run and JUCE's
// DeletedAtShutdown singletons (the typeface cache, the drawing layer's
// caches) are released, as JUCE's own shutdown releases them, so none is
// found still held when the program exits. Use as a namespace-scope
// initialiser:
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
    }
};

inline ::testing::Environment *release_juce_at_end()
{
    return ::testing::AddGlobalTestEnvironment(new ReleaseJuceAtEnd);
}

} // namespace vektest
