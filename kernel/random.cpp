/* Random numbers and fuzzy float comparison.
 *
 * Two generators: the process-wide older one (minimal standard with a
 * shuffle table, behind one lock so any thread may draw) and xoshiro256+
 * whose state belongs to the caller. The older generator refills its table
 * whenever its seed is not positive, which is how rand_setseed restarts it:
 * it stores the seed negated, so the same seed always gives the same run.
 */
#include "kernel/random.h"
#include "kernel/post.h"
#include "kernel/systime.h"

#include <cfloat>
#include <cmath>
#include <mutex>

namespace {

constexpr long kIA = 16807, kIM = 2147483647, kIQ = 127773, kIR = 2836;
constexpr int kTable = 32;
constexpr long kDiv = 1 + (kIM - 1) / kTable;

struct oldgen {
    std::mutex lock;
    long seed = 0;      /* not positive: refill the table on the next draw */
    long last = 0;      /* 0: the table is empty */
    long table[kTable] = {};
} g_old;

/* seed = 16807 * seed mod 2^31-1 without overflow (Schrage). */
inline long minstd_step(long seed)
{
    long k = seed / kIQ;
    seed = kIA * (seed - k * kIQ) - kIR * k;
    return seed < 0 ? seed + kIM : seed;
}

inline t_atom_ulong splitmix64(t_atom_ulong &x)
{
    t_atom_ulong z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

inline t_atom_ulong rotl(t_atom_ulong x, int k) { return (x << k) | (x >> (64 - k)); }

/* One xoshiro256+ step: the output is taken before the state moves on. */
inline t_atom_ulong xoshiro_next(vek_xoshiro256 *st)
{
    t_atom_ulong *s = st->s;
    t_atom_ulong result = s[0] + s[3];
    t_atom_ulong t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

} // namespace

VEK_BEGIN_C

long fuzzy_floatcmp(double a, double b, double epsilon)
{
    if (epsilon == 0)
        return a == b;
    if (a == b)
        return 1;
    const double kMinNormal = 2.2250738585072014e-308;
    double fa = std::fabs(a), fb = std::fabs(b), diff = std::fabs(a - b);
    if (a != 0 && b != 0 && fa + fb >= kMinNormal)
        return diff < epsilon * (fa > fb ? fa : fb);
    return diff < epsilon * kMinNormal;
}

void fuzzy_floatcmp_runtests(void)
{
    struct testcase { double a, b, eps; long expect; };
    const double e = 0.00001;
    static const testcase cases[] = {
        {1000000, 1000001, e, 1},  {1000001, 1000000, e, 1},  {10000, 10001, e, 0},    {10001, 10000, e, 0},
        {-1000000, -1000001, e, 1}, {-10000, -10001, e, 0},   {1.0000001, 1.0000002, e, 1}, {1.0002, 1.0001, e, 0},
        {-1.0000001, -1.0000002, e, 1}, {-1.0001, -1.0002, e, 0},
        {0.000000001000001, 0.000000001000002, e, 1}, {0.000000000001002, 0.000000000001001, e, 0},
        {0, 0, e, 1},              {0, -0.0, e, 1},          {0.00000001, 0, e, 0},   {0, 0.00000001, e, 0},
        {1e-40, 0, 0.01, 0},       {1.000000001, -1.0, e, 0}, {-1.0, 1.000000001, e, 0},
        {DBL_MAX, DBL_MAX, e, 1},  {DBL_MAX, -DBL_MAX, e, 0}, {DBL_MAX, DBL_MAX / 2, e, 0},
        {INFINITY, INFINITY, e, 1}, {INFINITY, DBL_MAX, e, 0}, {NAN, NAN, e, 0},       {NAN, 0, e, 0},
        {DBL_MIN, DBL_MIN, e, 1},  {DBL_MIN, -DBL_MIN, e, 0}, {1e-310, 2e-310, e, 0},
        {1.0, 1.0 + 1e-12, 0, 0},  {1.0, 1.0, 0, 1},
    };
    const long total = (long)(sizeof cases / sizeof cases[0]);
    long passed = 0;
    for (long i = 0; i < total; ++i) {
        const testcase &c = cases[i];
        long got = fuzzy_floatcmp(c.a, c.b, c.eps);
        if (got == c.expect)
            ++passed;
        else
            post("fuzzy_floatcmp test %ld failed: (%g, %g, %g) gave %ld", i + 1, c.a, c.b, c.eps, got);
    }
    post("fuzzy_floatcmp: %ld of %ld tests passed", passed, total);
}

long rerand(void)
{
    std::lock_guard<std::mutex> guard(g_old.lock);
    long &seed = g_old.seed;
    if (seed <= 0 || !g_old.last) {
        seed = -seed < 1 ? 1 : -seed;
        for (int j = kTable + 7; j >= 0; --j) {
            seed = minstd_step(seed);
            if (j < kTable)
                g_old.table[j] = seed;
        }
        g_old.last = g_old.table[0];
    }
    seed = minstd_step(seed);
    int j = (int)(g_old.last / kDiv);
    g_old.last = g_old.table[j];
    g_old.table[j] = seed;
    return g_old.last;
}

void rand_setseed(long seed)
{
    if (!seed)
        seed = rand_make_seed();
    /* Kept inside 1 .. 2^31-2 so the Schrage step stays exact. */
    long s = (long)((unsigned long)seed % (unsigned long)kIM);
    if (!s)
        s = 1;
    std::lock_guard<std::mutex> guard(g_old.lock);
    g_old.seed = -s;
}

long rand_make_seed(void)
{
    t_atom_ulong x = systime_hosttime_ns() ^ ((t_atom_ulong)systime_seconds() << 20);
    long s = (long)(splitmix64(x) & 0x7fffffff);
    return s ? s : 1;
}

t_atom_ulong random_xoshiro256_seed(t_atom_ulong seed, vek_xoshiro256 *state)
{
    if (!seed)
        seed = (t_atom_ulong)(systimer_gettime_ms() / 1000.0 * 1000000.0);
    if (state) {
        t_atom_ulong x = seed;
        for (auto &word : state->s)
            word = splitmix64(x);
    }
    return seed;
}

t_atom_ulong random_xoshiro256_nextint(vek_xoshiro256 *state)
{
    return xoshiro_next(state) >> 4;
}

double random_xoshiro256_nextdouble_unipolar(vek_xoshiro256 *state)
{
    return (double)(xoshiro_next(state) >> 11) * 0x1.0p-53;
}

VEK_END_C
