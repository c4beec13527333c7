// The kernel's main-thread queues, run as the application's pumps run them:
// what other threads and the patchers deferred (deferred calls, queue
// elements, system queue elements) runs on the calling thread.
#pragma once

namespace vektest {

// One pass of the main-thread queue and of the system queue.
void pump_queues();

} // namespace vektest
