// Classes registered at first use: the lookup runs a waiting row's function
// once for all its rows, walkers register everything still waiting, a
// function called directly leaves the lookup working, and lookups on several
// threads at once register once, and a class registered by a function still
// running is answered only when the function is done.
#include "kernel/vek.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

symbol *ns() { return gensym("deferred_test"); }

vekclass *make(const char *name, const char *alias = nullptr)
{
    vekclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
    if (alias)
        class_alias(c, gensym(alias));
    class_register(ns(), c);
    return c;
}

// It reads the table of classes already loaded, so asking does not run a waiting function. The
// tests rely on this to look at the state before the first lookup.
bool loaded(const char *name)
{
    void *c = nullptr;
    return hashtab_lookup(class_namespace_loaded(ns()), gensym(name), &c) == VEK_ERR_NONE && c;
}

// The counters are atomic because lookups on several threads may enter these functions. Nothing
// resets them and the tests expect exactly 1, so a function counted here belongs to one test only.
std::atomic<int> s_pair_runs{0}, s_walk_runs{0}, s_slow_runs{0};

void pair_init()
{
    s_pair_runs++;
    make("dt_alpha", "dt_a");
    make("dt_beta");
}

void walk_init()
{
    s_walk_runs++;
    make("dt_Gamma");
}

vekclass *s_direct;
// The guard makes a second call harmless, whether it comes directly or through the waiting row,
// and s_direct keeps the first class made.
void direct_init()
{
    if (!s_direct)
        s_direct = make("dt_direct");
}

void slow_init()
{
    s_slow_runs++;
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); /* widens the window a second thread could enter */
    make("dt_slow");
}

TEST(DeferredClasses, OneRunRegistersEveryRowOfItsFunctionAtTheFirstLookup)
{
    // Three rows share one function that makes two classes. The alias has a row of its own because
    // a lookup by that name must also be able to start the function.
    const t_class_deferred rows[] = {{"deferred_test", "dt_alpha", pair_init},
                                     {"deferred_test", "dt_a", pair_init},
                                     {"deferred_test", "dt_beta", pair_init}};
    // Counts are compared with this starting value, since rows filed elsewhere in the program may
    // be waiting too.
    long before = class_deferred_waiting();
    class_defer(rows, 3);
    EXPECT_EQ(class_deferred_waiting(), before + 3);
    EXPECT_FALSE(loaded("dt_alpha"));
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("dt_alpha")), nullptr); // another name space waits on
    EXPECT_EQ(s_pair_runs, 0);

    // This lookup runs pair_init, which registers both classes. The lookups after it must find
    // them without a second run.
    vekclass *alpha = class_findbyname(ns(), gensym("dt_a")); // by its alias
    ASSERT_TRUE(alpha);
    EXPECT_EQ(class_nameget(alpha), gensym("dt_alpha"));
    EXPECT_TRUE(class_findbyname(ns(), gensym("dt_beta")));
    EXPECT_EQ(class_findbyname(ns(), gensym("dt_alpha")), alpha);
    EXPECT_EQ(s_pair_runs, 1);
    // One run settles all three rows of the function, so the count drops from before + 3 straight
    // back to before.
    EXPECT_EQ(class_deferred_waiting(), before);
    EXPECT_EQ(class_findbyname(ns(), gensym("dt_no_such_class")), nullptr);
}

TEST(DeferredClasses, WalkersAndCaseFreeLookupRegisterWhatWaits)
{
    const t_class_deferred row = {"deferred_test", "dt_Gamma", walk_init};
    class_defer(&row, 1);
    // The two lookups are arguments of one check and may be evaluated in either order. Whichever
    // comes first runs walk_init, and the counter must still be 1 afterwards.
    EXPECT_EQ(class_findbyname_casefree(ns(), gensym("DT_GAMMA")), class_findbyname(ns(), gensym("dt_Gamma")));
    EXPECT_EQ(s_walk_runs, 1);

    const t_class_deferred again = {"deferred_test", "dt_walked", []() { make("dt_walked"); }};
    class_defer(&again, 1);
    EXPECT_FALSE(loaded("dt_walked"));
    long n = 0;
    symbol **keys = nullptr;
    // Fetching the table with class_namespace_fromsym is what registers the waiting class, in
    // contrast to the loaded-only table used just above. The key array belongs to the caller and
    // is freed after the search.
    ASSERT_EQ(hashtab_getkeys(class_namespace_fromsym(ns()), &n, &keys), VEK_ERR_NONE);
    bool listed = false;
    for (long i = 0; i < n; i++)
        listed |= keys[i] == gensym("dt_walked");
    sysmem_freeptr(keys);
    EXPECT_TRUE(listed);
    // This is an absolute zero and not a difference: no row of any name space may be left waiting
    // once the table has been handed out for walking.
    EXPECT_EQ(class_deferred_waiting(), 0);
}

TEST(DeferredClasses, AFunctionCalledDirectlyWhileItsRowWaitsIsFoundAndNotRepeated)
{
    const t_class_deferred row = {"deferred_test", "dt_direct", direct_init};
    class_defer(&row, 1);
    direct_init(); // as a dependent class's function calls it
    vekclass *first = s_direct;
    EXPECT_EQ(class_findbyname(ns(), gensym("dt_direct")), first);
    // Running everything that waits must leave the class from the direct call in place; a second
    // dt_direct would change s_direct or the lookup result.
    class_deferred_runall();
    EXPECT_EQ(s_direct, first);
    EXPECT_EQ(class_findbyname(ns(), gensym("dt_direct")), first);
}

TEST(DeferredClasses, LookupsOnManyThreadsAtOnceRegisterOnce)
{
    const t_class_deferred row = {"deferred_test", "dt_slow", slow_init};
    class_defer(&row, 1);
    // The vector has its full size before any thread starts, so each thread writes its own element
    // and no lock or reallocation is involved. The joins come before the results are read.
    std::vector<vekclass *> found(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); i++)
        threads.emplace_back([&found, i] { found[i] = class_findbyname(ns(), gensym("dt_slow")); });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(s_slow_runs, 1);
    for (vekclass *c : found) {
        EXPECT_TRUE(c);
        EXPECT_EQ(c, found[0]);
    }
}

// The first flag marks the moment the class is in the registry and the second the end of the
// function. The state under test lies between them.
std::atomic<bool> s_half_registered{false}, s_half_done{false};
void half_init()
{
    make("dt_half");
    s_half_registered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); /* set-up after the registration */
    s_half_done = true;
}

TEST(DeferredClasses, AClassFoundWhileItsFunctionStillRunsIsAnsweredWhenItIsDone)
{
    const t_class_deferred row = {"deferred_test", "dt_half", half_init};
    class_defer(&row, 1);
    std::thread first([] { class_findbyname(ns(), gensym("dt_half")); });
    // Waiting for the flag puts the next lookup inside the sleep of half_init, when the class is
    // already registered but its function has not returned.
    while (!s_half_registered)
        std::this_thread::yield();
    EXPECT_TRUE(class_findbyname(ns(), gensym("dt_half"))); // found in the registry, not waiting
    // A lookup that answered as soon as it saw the registered class would get here about 50 ms
    // early, with this flag still false.
    EXPECT_TRUE(s_half_done);
    first.join();
}

std::vector<const char *> s_batch_made;
// Each N gives a distinct function. Sharing one would not do, because a single run settles every
// row of its function and the test needs one run per name.
template <int N> void batch_init()
{
    static const char *const names[] = {"dt_m", "dt_c", "dt_x", "dt_a2", "dt_k", "dt_z", "dt_b2"};
    s_batch_made.push_back(names[N]);
    make(names[N]);
}

TEST(DeferredClasses, RowsFiledInSeveralCallsAreEachFoundByName)
{
    // Names out of order across the calls, so each call's rows fall among
    // the rows filed before them.
    const t_class_deferred first[] = {{"deferred_test", "dt_m", batch_init<0>},
                                      {"deferred_test", "dt_c", batch_init<1>}};
    // Ordered by name, dt_a2 comes before dt_c, dt_k falls between dt_c and dt_m, and dt_x follows
    // dt_m, so this call adds rows in front of, between and behind the first two.
    const t_class_deferred second[] = {{"deferred_test", "dt_x", batch_init<2>},
                                       {"deferred_test", "dt_a2", batch_init<3>},
                                       {"deferred_test", "dt_k", batch_init<4>}};
    const t_class_deferred third[] = {{"deferred_test", "dt_z", batch_init<5>},
                                      {"deferred_test", "dt_b2", batch_init<6>}};
    class_defer(first, 2);
    class_defer(second, 3);
    class_defer(third, 2);
    for (const char *name : {"dt_k", "dt_a2", "dt_z", "dt_c", "dt_b2", "dt_x", "dt_m"}) {
        SCOPED_TRACE(name);
        // Clearing before each lookup means the size of 1 checked below counts only what this name
        // started.
        s_batch_made.clear();
        vekclass *c = class_findbyname(ns(), gensym(name));
        ASSERT_TRUE(c);
        EXPECT_EQ(class_nameget(c), gensym(name));
        ASSERT_EQ(s_batch_made.size(), 1u); // its own row's function, and only it
        EXPECT_STREQ(s_batch_made[0], name);
    }
}

} // namespace

namespace {

std::atomic<int> s_early_runs{0}, s_twin_runs{0}, s_twin_other_runs{0};
void early_init()
{
    s_early_runs++;
    make("dt_early");
}
void twin_init()
{
    s_twin_runs++;
    make("dt_twin");
}
void twin_other_init() { s_twin_other_runs++; }
void filler_init() {}

TEST(DeferredClasses, RowsFiledBeforeManyMoreAndOneNameInTwoNameSpacesAreFoundAsTheirOwn)
{
    const t_class_deferred early[] = {{"deferred_other", "dt_twin", twin_other_init},
                                      {"deferred_test", "dt_early", early_init},
                                      {"deferred_test", "dt_twin", twin_init}};
    class_defer(early, 3);
    // enough rows filed after them that the rows already filed are taken again
    constexpr int kFill = 1500;
    // The rows point at these names and still wait when the test returns, so the storage is
    // static. The longest name, dt_fill1499, takes 12 bytes with its terminator and fits in 16.
    static char names[kFill][16];
    static t_class_deferred fill[kFill];
    for (int i = 0; i < kFill; i++) {
        std::snprintf(names[i], sizeof names[i], "dt_fill%d", i);
        fill[i] = {"deferred_fill", names[i], filler_init};
    }
    class_defer(fill, kFill);
    EXPECT_TRUE(class_findbyname(ns(), gensym("dt_early")));
    EXPECT_EQ(s_early_runs, 1);
    EXPECT_TRUE(class_findbyname(ns(), gensym("dt_twin")));
    EXPECT_EQ(s_twin_runs, 1);
    EXPECT_EQ(s_twin_other_runs, 0); // the same name in another name space waits still
    // This name waits in deferred_fill only, so looking it up in deferred_test finds nothing.
    EXPECT_FALSE(class_findbyname(ns(), gensym("dt_fill7")));
}

} // namespace
