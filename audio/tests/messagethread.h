// The JUCE message thread of the audio tests: the test program's main
// thread, pumped until a condition holds or a deadline passes.
#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace audiotest {

inline void message_thread()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

// Runs the message loop until done() or ms milliseconds; done()'s last answer.
inline bool pump_until(const std::function<bool()> &done, int ms = 5000)
{
    message_thread();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

} // namespace audiotest
