// Test helper for containers: objects that count their destructions (so
// ownership flags can be checked exactly) and a "bump" method that counts
// the calls it receives.
#pragma once
#include "kernel/vek.h"

#include <atomic>

struct counted {
    object ob;
    long id;
    long bumps;
};

inline std::atomic<long> &counted_frees()
{
    static std::atomic<long> n{0};
    return n;
}

inline void counted_free(counted *)
{
    counted_frees()++;
}

inline void *counted_bump(counted *x, void *by)
{
    x->bumps += (long)(t_ptr_int)by;
    return x;
}

inline vekclass *counted_class()
{
    static vekclass *c = [] {
        vekclass *k = class_new("test_counted", nullptr, (method)(void (*)(void))counted_free, sizeof(counted),
                                nullptr, 0);
        class_addmethod(k, (method)(void (*)(void))counted_bump, "bump", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

inline counted *counted_new(long id = 0)
{
    counted *x = (counted *)object_alloc(counted_class());
    x->id = id;
    return x;
}

// Frees counted between two points of a test.
class FreeCounter {
public:
    FreeCounter() : start_(counted_frees().load()) {}
    long freed() const { return counted_frees().load() - start_; }

private:
    long start_;
};
