/* What the reader of the protocol shares with the server: the process's
 * one lock and condition, taken by request handlers to queue a request and
 * by a main-thread read while it waits, and the test whether a request
 * may run inside such a wait. They exist with or without a server, so a
 * main-thread read works the same in a process that serves nothing. */
#ifndef VEK_REMOTE_SERVER_PRIVATE_H
#define VEK_REMOTE_SERVER_PRIVATE_H
#include "remote/remote_private.h"

#include <condition_variable>
#include <mutex>

std::mutex &remote_lock();
std::condition_variable &remote_cond();
/* With remote_lock held: a request without flag bit 0 is waiting. */
bool vekserver_hasrunnable_locked();
#endif
