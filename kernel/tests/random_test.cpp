/* Random numbers and fuzzy comparison: the comparison rule at its edges,
 * the older generator against an independent minimal-standard sequence,
 * and xoshiro256+ against published SplitMix64 values. */
#include "kernel/post.h"
#include "kernel/random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(RandomTest, FuzzyFloatcmpRule)
{
    // With eps 1e-5 the allowance near 100 is about 0.001, so a difference of 0.0009 passes and
    // 0.0011 fails. Near zero the scale is DBL_MIN, about 2.2e-308: eps 0.5 then allows about
    // 1.1e-308, which 1e-310 stays under and 1e-307 exceeds.
    struct { double a, b, eps; long expect; } cases[] = {
        {1.0, 1.0, 0, 1},                 {1.0, 1.0 + 1e-15, 0, 0},      /* epsilon 0 is exact */
        {100.0, 100.0009, 1e-5, 1},       {100.0, 100.0011, 1e-5, 0},    /* relative to the larger */
        {-100.0, -100.0009, 1e-5, 1},     {1.0, -1.0, 1e-5, 0},
        {0.0, 1e-310, 0.5, 1},            {0.0, 1e-307, 0.5, 0},         /* zero: scale is DBL_MIN */
        {1e-310, 3e-310, 0.5, 1},         {1e-310, 3e-310, 0.001, 0},    /* tiny sum: DBL_MIN scale */
        {DBL_MIN, DBL_MIN * 1.00001, 1e-4, 1},
        {INFINITY, INFINITY, 1e-5, 1},    {NAN, NAN, 1e-5, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(fuzzy_floatcmp(c.a, c.b, c.eps), c.expect) << c.a << " " << c.b << " " << c.eps;
}

// Global because the listener lambda must capture nothing to convert to a plain function pointer.
std::vector<std::string> g_posted;

TEST(RandomTest, SelfTestsPostTheirResult)
{
    g_posted.clear();
    post_setlistener([](void *, object *, long, const char *text) { g_posted.push_back(text); }, nullptr);
    fuzzy_floatcmp_runtests();
    post_setlistener(nullptr, nullptr);
    // Stops the test here when nothing was posted, since back() on an empty vector is undefined.
    ASSERT_FALSE(g_posted.empty());
    EXPECT_NE(g_posted.back().find("fuzzy_floatcmp: 31 of 31 tests passed"), std::string::npos) << g_posted.back();
    EXPECT_EQ(g_posted.size(), 1u);  /* no failure lines */
}

TEST(RandomTest, OlderGeneratorShufflesTheMinimalStandardSequence)
{
    /* The minimal-standard sequence from 1, computed with plain 64-bit
     * products; its 10000th value is the generator's published check. */
    std::vector<long> seq;
    // The product stays below about 3.7e13, so 64 bits hold it without overflow.
    long long v = 1;
    for (int i = 0; i < 10100; ++i) {
        v = v * 16807 % 2147483647;
        seq.push_back((long)v);
    }
    // seq[0] is the value after one step, 16807, so the 10000th value sits at index 9999.
    ASSERT_EQ(seq[9999], 1043618065);

    // The same start as v above; another seed would begin elsewhere in the sequence and could draw
    // values outside the computed stretch.
    rand_setseed(1);
    std::set<long> allowed(seq.begin(), seq.end()), drawn;
    bool inorder = true;
    for (int i = 0; i < 10000; ++i) {
        long r = rerand();
        ASSERT_GT(r, 0);
        ASSERT_LT(r, 2147483647L);
        ASSERT_TRUE(allowed.count(r)) << "draw " << i << " is not a minimal-standard value";
        drawn.insert(r);
        // The index reaches 10039 at most, inside the 10100 values. One mismatch is enough to show
        // that the draws are not simply the sequence from its 41st value on.
        if (r != seq[i + 40])
            inorder = false;
    }
    EXPECT_EQ(drawn.size(), 10000u);
    EXPECT_FALSE(inorder);  /* the table reorders the sequence */
}

TEST(RandomTest, SeedingRestartsTheOlderGenerator)
{
    auto run = [](long seed) {
        rand_setseed(seed);
        std::vector<long> v;
        for (int i = 0; i < 50; ++i)
            v.push_back(rerand());
        return v;
    };
    std::vector<long> a = run(12345);
    // One extra draw moves the generator on, so the equal run that follows can only come from
    // seeding again.
    rerand();
    EXPECT_EQ(run(12345), a);
    EXPECT_NE(run(12346), a);
    EXPECT_NE(run(-12345), run(77));
    std::vector<long> fresh = run(0);  /* a clock seed */
    for (long r : fresh)
        EXPECT_GT(r, 0);
    EXPECT_GT(rand_make_seed(), 0);
}

TEST(RandomTest, XoshiroSeedsBySplitmixAndOutputsSumShifted)
{
    vek_xoshiro256 st;
    EXPECT_EQ(random_xoshiro256_seed(1234567, &st), 1234567u);
    const t_atom_ulong splitmix[4] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                      4593380528125082431ULL};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(st.s[i], splitmix[i]) << i;
    // The sum of the first and last state words, 11051208245235447748, shifted right by four gives
    // 690700515327215484. The state must advance afterwards, as the next call expects another
    // number.
    EXPECT_EQ(random_xoshiro256_nextint(&st), (splitmix[0] + splitmix[3]) >> 4);
    EXPECT_EQ(random_xoshiro256_nextint(&st), 832727933766615524ULL);
    EXPECT_DOUBLE_EQ(random_xoshiro256_nextdouble_unipolar(&st), 0.6103971165192643);

    vek_xoshiro256 a, b;
    // Seed 0 asks for a seed to be picked; the return value is the one really used, so seeding b
    // with it must rebuild the same state.
    t_atom_ulong used = random_xoshiro256_seed(0, &a);
    EXPECT_NE(used, 0u);
    random_xoshiro256_seed(used, &b);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.s[i], b.s[i]);
    for (int i = 0; i < 1000; ++i) {
        double d = random_xoshiro256_nextdouble_unipolar(&a);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        // Dropping four of 64 bits leaves a value below 2^60.
        ASSERT_LT(random_xoshiro256_nextint(&b), 1ULL << 60);
    }
}

} // namespace
