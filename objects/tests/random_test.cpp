// random: ranges, seeding and both generators, checked against an
// independent xoshiro256+ seeded through splitmix64.
#include "objects/tests/scenario.h"

#include <set>

namespace {

using objtest::make;
using objtest::Recorder;
using objtest::send;

// Bangs a random box and compares the numbers it puts out with sequences worked out here from the
// same seed. bangs() collects the output as text and parses it back, while this struct yields the
// raw 64-bit words to compare with. Box and reference advance in step, so a loop must call next()
// exactly once for each value. The classic test compares with rerand() instead, whose state
// belongs to no object and is set by rand_setseed().
struct Reference {
    uint64_t s[4];
    explicit Reference(uint64_t seed)
    {
        for (auto &w : s) {
            uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            w = z ^ (z >> 31);
        }
    }
    uint64_t next()
    {
        // Both values are taken before the state is mixed: t needs the old s[1], which the lines
        // below overwrite.
        uint64_t result = s[0] + s[3], t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        // Rotates left by 45 bits; 45 and 19 add up to 64.
        s[3] = (s[3] << 45) | (s[3] >> 19);
        return result;
    }
};

std::vector<double> bangs(void *r, int n)
{
    Recorder rec;
    rec.listen(r, 0);
    for (int i = 0; i < n; i++)
        send(r, 0, "bang");
    std::vector<double> out;
    // A recorded line such as "0 int 3" holds its number after the last space, here "3".
    for (const std::string &line : rec.take())
        out.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
    // The box outlives rec, so the cord has to go before rec does; r may be banged again later.
    outlet_rm(outlet_nth(r, 0), rec.box);
    return out;
}

TEST(ObjectsRandom, IntegersFollowTheSeededGenerator)
{
    void *r = make("random 6 12345");
    Reference ref(12345);
    // The low four bits are dropped before the remainder: a word of 100 gives 6, then 0.
    for (double v : bangs(r, 200))
        EXPECT_EQ(v, (double)((ref.next() >> 4) % 6));
    EXPECT_EQ(object_attr_getlong(r, gensym("seed")), 12345);
    object_free(r);
}

TEST(ObjectsRandom, FloatsLieInTheirRange)
{
    void *r = make("random 2.5 99");
    Reference ref(99);
    for (double v : bangs(r, 200)) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 2.5);
        // Shifting by 11 leaves 53 bits, as many as a double holds exactly, so the factor lies
        // from 0 up to but not including 1.
        EXPECT_NEAR(v, 2.5 * ((double)(ref.next() >> 11) * 0x1.0p-53), 1e-5); // printed with 6 decimals
    }
    object_free(r);
}

TEST(ObjectsRandom, SameSeedSameSequenceAndEveryValueComes)
{
    void *a = make("random 6 7"), *b = make("random 6 @seed 7");
    std::vector<double> va = bangs(a, 300), vb = bangs(b, 300);
    EXPECT_EQ(va, vb);
    EXPECT_EQ(std::set<double>(va.begin(), va.end()), (std::set<double>{0, 1, 2, 3, 4, 5}));
    object_free(a);
    object_free(b);
}

TEST(ObjectsRandom, ClassicUsesTheOlderGenerator)
{
    void *r = make("random 1000 5 @classic 1");
    rand_setseed(5);
    std::vector<long> expected;
    for (int i = 0; i < 50; i++)
        expected.push_back(rerand() % 1000);
    // The loop above used up 50 numbers, so the generator is set back to its start before the box
    // draws.
    rand_setseed(5);
    std::vector<double> got = bangs(r, 50);
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(got[i], (double)expected[i]) << i;
    object_free(r);
}

TEST(ObjectsRandom, RangeAttribute)
{
    void *r = make("random 10");
    long ac = 0;
    atom *av = nullptr;
    atom range[2];
    atom_setlong(range, 5);
    atom_setlong(range + 1, -3);
    EXPECT_EQ(object_attr_setvalueof(r, gensym("range"), 2, range), VEK_ERR_NONE);
    // A single atom is refused, and the reads below show that the earlier range stayed.
    EXPECT_NE(object_attr_setvalueof(r, gensym("range"), 1, range), VEK_ERR_NONE);
    object_attr_getvalueof(r, gensym("range"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), -3);
    EXPECT_EQ(atom_getlong(av + 1), 5);
    // The high bound is excluded: -3 to 5 yields -3 up to 4.
    for (double v : bangs(r, 200)) {
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 4);
    }
    atom_setlong(range + 1, 5);
    object_attr_setvalueof(r, gensym("range"), 2, range);
    ac = 0;
    sysmem_freeptr(av);
    av = nullptr;
    object_attr_getvalueof(r, gensym("range"), &ac, &av);
    EXPECT_EQ(atom_getlong(av + 1), 6); // low equal to high reports high plus one
    sysmem_freeptr(av);
    send(r, 1, "float 2.5"); // floats in the range, output stays int
    for (double v : bangs(r, 50))
        EXPECT_TRUE(v == 0 || v == 1) << v;
    object_free(r);
}

} // namespace
