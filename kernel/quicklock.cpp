/* The sleeping half of quicklock. */
#include "kernel/quicklock.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(sizeof(std::atomic<int>) == sizeof(int), "the futex word is the atomic itself");

int *word_of(std::atomic<int> *a) { return reinterpret_cast<int *>(a); }

} // namespace

void quicklock::lock_contended(int was)
{
    /* Claim it marked as waited for; sleep while another holds it. The
     * sleeper that takes it keeps the mark, so its release wakes the next. */
    if (was != kWaited)
        was = state_.exchange(kWaited, std::memory_order_acquire);
    while (was != kFree) {
        syscall(SYS_futex, word_of(&state_), FUTEX_WAIT_PRIVATE, kWaited, nullptr, nullptr, 0);
        was = state_.exchange(kWaited, std::memory_order_acquire);
    }
}

void quicklock::wake_one()
{
    syscall(SYS_futex, word_of(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
