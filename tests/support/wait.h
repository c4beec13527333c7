// Waiting for what another thread or a queue brings about: a deadline, not
// a sleep. run_until runs step() (one pass of whatever must run for the
// result: the kernel's queues, the message loop) until done() answers true
// or the deadline passes, and answers done().
#pragma once

#include <functional>

namespace vektest {

bool run_until(const std::function<bool()> &done, const std::function<void()> &step, double seconds = 5);

} // namespace vektest
