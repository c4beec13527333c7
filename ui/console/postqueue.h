/* The post queue: a bounded ring of row pointers between any number of
 * posting threads and the main thread.
 *
 * Writers serialise on one recursive lock; the single reader takes no lock.
 * The write position is published with release order after the slots are
 * filled and read with acquire order before they are copied, so the reader
 * never sees a slot before its row. One slot always stays free, so a full
 * ring and an empty one differ. */
#ifndef VEK_UI_CONSOLE_POSTQUEUE_H
#define VEK_UI_CONSOLE_POSTQUEUE_H
#include "ui/console/postrow.h"

#include <atomic>
#include <mutex>

class Postqueue {
public:
    explicit Postqueue(int capacity);
    ~Postqueue();
    Postqueue(const Postqueue &) = delete;
    Postqueue &operator=(const Postqueue &) = delete;

    /* Queues as many of the n rows as fit, in order; non-zero when fewer than n fitted. */
    int enqueue(Postrow *const *rows, int n);
    /* Takes up to count rows in queue order into a new array at *out (the
     * caller frees it with sysmem_freeptr); the number taken. Reader only. */
    int dequeue(Postrow ***out, int count);
    /* Rows waiting. */
    int ready() const;
    int capacity() const { return capacity_; }
    /* Changes the slot count; rows still queued are handed back in *abandoned
     * (a new array, or null) with their count. Main thread only. */
    int resize(int capacity, Postrow ***abandoned);

private:
    std::recursive_mutex writer_;
    Postrow **buffer_;
    int capacity_;
    std::atomic<int> start_{0}, end_{0};
};
#endif
