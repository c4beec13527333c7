// The class "remotetest" (nobox) that remote peers drive in the tests and
// the benchmark: the long attribute "value" and the methods "twice"
// (answers value * 2), "snapshot" (a new dictionary with the value and the
// name a"b c), "echo" (its first atom), "contentsize" (the executing
// request's content length, -1 outside a request) and "pause" (sleeps the
// given milliseconds, answers 0). Defining it twice is harmless.
#pragma once

void remotetest_defineclass();
long remotetest_made(); // objects made so far
