// The pass of queues.h.
#include "tests/support/queues.h"
#include "kernel/time/sched.h"

namespace vektest {

void pump_queues()
{
    sched_pump_queue();
    sched_pump_sysqueue();
}

} // namespace vektest
