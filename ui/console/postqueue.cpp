/* The post queue's ring (see postqueue.h for the ordering that makes it
 * safe). Positions run from 0 to capacity - 1; the rows between start and
 * end, wrapping, are queued. */
#include "ui/console/postqueue.h"

#include <algorithm>
#include <cstring>

// Carries row pointers, not the rows themselves, from posting threads to the reader. enqueue moves
// only end_ and dequeue moves only start_, so in normal traffic each position has one side that
// writes it. resize rewrites both, which is why it holds the writers' lock and belongs to the
// reader's thread. A failed first allocation gives capacity 0, and enqueue then refuses every row.
Postqueue::Postqueue(int capacity) : buffer_((Postrow **)sysmem_newptrclear((long)sizeof(Postrow *) * capacity)),
                                     capacity_(buffer_ ? capacity : 0)
{
}

Postqueue::~Postqueue() { sysmem_freeptr(buffer_); }

int Postqueue::ready() const
{
    int s = start_.load(std::memory_order_acquire), e = end_.load(std::memory_order_acquire);
    return e >= s ? e - s : capacity_ - s + e;
}

int Postqueue::enqueue(Postrow *const *rows, int n)
{
    std::lock_guard<std::recursive_mutex> lock(writer_);
    if (capacity_ < 2)
        return n > 0;
    int e = end_.load(std::memory_order_relaxed);
    int granted = std::min(n, capacity_ - 1 - ready());
    // A run that passes the last slot is copied in two parts. With capacity 8, start 5, end 6 and
    // four rows, two go to slots 6 and 7, two to slots 0 and 1, and the end becomes (6 + 4) % 8 =
    // 2.
    int first = std::min(granted, capacity_ - e);
    std::memcpy(buffer_ + e, rows, sizeof(Postrow *) * (size_t)first);
    std::memcpy(buffer_, rows + first, sizeof(Postrow *) * (size_t)(granted - first));
    end_.store((e + granted) % capacity_, std::memory_order_release);
    return granted < n;
}

int Postqueue::dequeue(Postrow ***out, int count)
{
    *out = nullptr;
    int granted = std::min(count, ready());
    if (granted <= 0)
        return 0;
    Postrow **rows = (Postrow **)sysmem_newptr((long)sizeof(Postrow *) * granted);
    if (!rows)
        return 0;
    int s = start_.load(std::memory_order_relaxed);
    int first = std::min(granted, capacity_ - s);
    std::memcpy(rows, buffer_ + s, sizeof(Postrow *) * (size_t)first);
    std::memcpy(rows + first, buffer_, sizeof(Postrow *) * (size_t)(granted - first));
    // Published only after the copy, since writers may refill these slots once they see the new
    // start.
    start_.store((s + granted) % capacity_, std::memory_order_release);
    *out = rows;
    return granted;
}

int Postqueue::resize(int capacity, Postrow ***abandoned)
{
    std::lock_guard<std::recursive_mutex> lock(writer_);
    int n = dequeue(abandoned, ready());
    if (capacity != capacity_) {
        Postrow **grown = (Postrow **)sysmem_resizeptrclear(buffer_, (long)sizeof(Postrow *) * capacity);
        // If the array cannot be resized, the old one stays in use with its old capacity.
        if (grown) {
            buffer_ = grown;
            capacity_ = capacity;
        }
    }
    start_.store(0);
    end_.store(0);
    return n;
}
