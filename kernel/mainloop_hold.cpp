/* What keeps a headless program's main loop going besides pending queue
 * work: a count of holders (a listening server) and a quit request. Both
 * are plain atomics read by the program's loop between passes; a change
 * wakes the loop through the queue pump so it looks again at once. */
#include "kernel/vek.h"

#include <atomic>

namespace {

std::atomic<long> s_holds{0};
std::atomic<long> s_quit{0};

} // namespace

VEK_BEGIN_C

void vek_mainloop_hold(long delta)
{
    long now = s_holds.load();
    while (!s_holds.compare_exchange_weak(now, now + delta < 0 ? 0 : now + delta)) {
    }
    vek_mainloop_trigger(VEK_PUMP_QUEUE);
}

long vek_mainloop_holdcount(void) { return s_holds.load(); }

void vek_mainloop_requestquit(void)
{
    s_quit.store(1);
    vek_mainloop_trigger(VEK_PUMP_QUEUE);
}

long vek_mainloop_quitrequested(void) { return s_quit.load(); }

VEK_END_C
