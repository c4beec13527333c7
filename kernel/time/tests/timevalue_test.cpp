// Time values: the atom forms read by itm_parse and written by itm_format,
// and the conversions under a transport.
#include "kernel/time/tests/itmtest.h"
#include "tests/support/atoms.h"

#include <climits>
#include <string>

using namespace itmtest;

namespace {

using vektest::text_of;

// Checks each conversion against literal expected numbers, which rest on 480 ticks per quarter
// note, 120 bpm, 4/4 and 44100 samples per second unless a test changes them. Two helpers turn
// text into numbers and numbers back into text, so the tables can hold plain strings. The tables
// run in loops with the failing input added to the message. The last test looks mainly for
// arithmetic that overflows, so it checks few results.
struct Parsed {
    t_vek_err err;
    double ticks, ms;
    std::string unit;
    char isbbu;
    _itm_bbu bbu;
};

// The unit and the bar record start with marker values, "before" and -7, so a test can tell an
// output that itm_parse left alone from one it wrote. The atoms made from the text are freed here;
// the unit name is copied into a string.
Parsed parse(_itm *t, const char *text, long flags)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    Parsed p{};
    symbol *unit = gensym("before");
    p.bbu = {-7, -7, -7};
    p.err = itm_parse(t, ac, av, flags, &p.ticks, &p.ms, &unit, &p.bbu, &p.isbbu);
    p.unit = unit->name;
    sysmem_freeptr(av);
    return p;
}

// Passing a zero count and a null pointer leaves the array to itm_format, and it is freed once its
// text has been taken.
std::string format(_itm *t, long flags, const char *unit, double ms, double ticks)
{
    long ac = 0;
    atom *av = nullptr;
    itm_format(t, flags, gensym(unit), &ac, &av, ms, ticks);
    std::string s = text_of(ac, av);
    sysmem_freeptr(av);
    return s;
}

class TimeValueTest : public TransportFixture {};

TEST_F(TimeValueTest, ParseForms)
{
    const long P = TIME_FLAG_POSITION, TO = TIME_FLAG_TICKSONLY, FO = TIME_FLAG_FIXEDONLY;
    // Some rows are easy to misread. "128nd" is 15 * 1.5 = 22.5 ticks, cut to 22. "1:30" is hours
    // and minutes, while the list "1 30" fills from the right as minutes and seconds. In "0:0:1.5"
    // the part after the dot is a count of milliseconds, hence 1005. 250 ticks become 320 (4nt)
    // although 240 (8n) is nearer, and 3000 ticks give 0.
    struct Case {
        const char *text;
        long flags;
        double ticks, ms;
        const char *unit;
        char isbbu;
    } cases[] = {
        {"4n", 0, 480, 0, "notevalues", 0},
        {"4nd", 0, 720, 0, "notevalues", 0},
        {"4nt", 0, 320, 0, "notevalues", 0},
        {"128nd", 0, 22, 0, "notevalues", 0},
        {"xn", 0, 0, 0, "notevalues", 0},
        {"0.1.0", 0, 480, 0, "bbu", 1},
        {"1.1.0", 0, 2400, 0, "bbu", 1},
        {"1.1.0", P, 0, 0, "bbu", 1},
        {"2.1.0", P, 1920, 0, "bbu", 1},
        {"1:30", 0, 0, 5400000, "hh:mm:ss", 0},
        {"0:1:30.500", 0, 0, 90500, "hh:mm:ss", 0},
        {"0:0:1.5", 0, 0, 1005, "hh:mm:ss", 0},
        {"1 30 hh:mm:ss", 0, 0, 90000, "hh:mm:ss", 0},
        {"1 2 3 4 ms", 0, 0, 3723004, "ms", 0},
        {"1 30", FO, 0, 90000, "hh:mm:ss", 0},
        {"500", 0, 0, 500, "ms", 0},
        {"500", TO, 500, 0, "ticks", 0},
        {"250 notevalues", 0, 320, 0, "notevalues", 0},
        {"3000 notevalues", 0, 0, 0, "notevalues", 0},
        {"10 hz", 0, 0, 100, "hz", 0},
        {"0 hz", FO, 0, 0, "hz", 0},
        {"0 hz", TO, 0, 0, "ticks", 0},
        {"1000 ms", TO, 960, 0, "ticks", 0},
        {"480 ticks", FO, 0, 500, "ms", 0},
        {"44100 samples", 0, 0, 1000, "samples", 0},
        {"2400 bbu", 0, 2400, 0, "bbu", 1},
        {"1 2 3", 0, 1920 + 960 + 3, 0, "bars.beats.units", 1},
        {"2 3", 0, 960 + 3, 0, "bars.beats.units", 1},
        {"4n ms", 0, 0, 500, "ms", 0},
        {"4n bbu", 0, 480, 0, "bbu", 1},
        {"4n", FO, 0, 500, "ms", 0},
        {"-100", TIME_FLAG_POSITIVE, 0, 0, "ms", 0},
    };
    for (const Case &c : cases) {
        Parsed p = parse(t, c.text, c.flags);
        SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(p.err, 0);
        EXPECT_DOUBLE_EQ(p.ticks, c.ticks);
        EXPECT_DOUBLE_EQ(p.ms, c.ms);
        EXPECT_EQ(p.unit, c.unit);
        EXPECT_EQ(p.isbbu, c.isbbu);
    }
    // The table does not look at the bar record, so one list of three numbers is checked for it
    // separately.
    Parsed b = parse(t, "1 2 3", 0);
    EXPECT_EQ(b.bbu.bar, 1);
    EXPECT_EQ(b.bbu.beat, 2);
    EXPECT_EQ(b.bbu.units, 3);
}

TEST_F(TimeValueTest, ParseFailuresClearTheNumbersAndKeepTheUnit)
{
    // The inputs cover an empty list, an unknown word alone, one between numbers and one in front.
    for (const char *text : {"", "abc", "1 foo 3", "foo 3"}) {
        Parsed p = parse(t, text, 0);
        SCOPED_TRACE(text);
        EXPECT_EQ(p.err, -1);
        EXPECT_EQ(p.ticks, 0);
        EXPECT_EQ(p.ms, 0);
        EXPECT_EQ(p.isbbu, 0);
        EXPECT_EQ(p.unit, "before");
        EXPECT_EQ(p.bbu.bar, -7) << "the record is written only by the forms that make one";
    }
}

TEST_F(TimeValueTest, Format)
{
    // Hours do not wrap at 24, so 25 stays 25. With the position flag 2400 ticks read 2 2 0,
    // counted from one; as a duration they are 1 bar and 1 beat. Units are cut, not rounded: 17.9
    // gives 17. An unknown unit yields just its own name.
    struct Case {
        long flags;
        const char *unit;
        double ms, ticks;
        const char *text;
    } cases[] = {
        {0, "hh:mm:ss", 25 * 3600000.0 + 60000 + 1000 + 1, 0, "25 1 1 1 hh:mm:ss"},
        {TIME_FLAG_NOUNITS, "hh:mm:ss", 5400000, 0, "1 30 0 0"},
        {TIME_FLAG_POSITION, "bars.beats.units", 0, 2400, "2 2 0 bars.beats.units"},
        {0, "bars.beats.units", 0, 2400, "1 1 0 bars.beats.units"},
        {0, "bbu", 0, 2400 + 17.9, "1 1 17 bbu"},
        {0, "notevalues", 0, 320, "4nt notevalues"},
        {0, "notevalues", 0, 250, "4nt notevalues"},
        {0, "foo", 10, 10, "foo"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(t, c.flags, c.unit, c.ms, c.ticks), c.text) << c.unit;

    long ac = 0;
    atom *av = nullptr;
    itm_format(t, TIME_FLAG_NOUNITS, gensym("ticks"), &ac, &av, 0, 480);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_gettype(av), ATOM_FLOAT);
    EXPECT_EQ(atom_getfloat(av), 480);
    sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    struct Number {
        const char *unit;
        double ms, ticks, value;
    } numbers[] = {{"ms", 12.5, 0, 12.5}, {"hz", 100, 0, 10}, {"samples", 1000, 0, 44100}, {"notevalues", 0, 3000, 0}};
    // The same count and pointer go into every pass, so from the second one on itm_format is
    // handed the two-atom array of the pass before, and a single free follows the loop.
    for (const Number &n : numbers) {
        itm_format(t, 0, gensym(n.unit), &ac, &av, n.ms, n.ticks);
        ASSERT_EQ(ac, 2) << n.unit;
        EXPECT_EQ(atom_gettype(av), ATOM_FLOAT) << n.unit;
        EXPECT_DOUBLE_EQ(atom_getfloat(av), n.value) << n.unit;
        EXPECT_EQ(atom_getsym(av + 1), gensym(n.unit));
    }
    sysmem_freeptr(av);
}

TEST_F(TimeValueTest, ConversionsFollowTheTransport)
{
    EXPECT_DOUBLE_EQ(itm_mstoticks(t, 1000), 960);
    EXPECT_DOUBLE_EQ(itm_tickstoms(t, 480), 500);
    // Halving the tempo halves the ticks in a second and doubles the length of a tick.
    object_attr_setfloat(t, gensym("tempo"), 60);
    EXPECT_DOUBLE_EQ(itm_mstoticks(t, 1000), 480);
    EXPECT_DOUBLE_EQ(itm_tickstoms(t, 480), 1000);
    EXPECT_DOUBLE_EQ(itm_mstoticks(nullptr, 1000), 960) << "no tempo reads as 120";
    EXPECT_DOUBLE_EQ(itm_tickstoms(nullptr, 480), 500);
    EXPECT_DOUBLE_EQ(itm_sampstoms(t, 441), 10);
    EXPECT_DOUBLE_EQ(itm_mstosamps(t, 10), 441);

    // The same two values compare the other way round at 120 bpm, where 600 ms is 576 ticks.
    _itm_timevalue ticks480 = {0, 480, gensym("ticks")}, ms600 = {600, 0, gensym("ms")};
    EXPECT_EQ(itm_compare_times(t, &ticks480, &ms600), 1) << "600 ms at 60 bpm is 288 ticks";
    EXPECT_EQ(itm_compare_times(t, &ms600, &ticks480), -1) << "480 ticks at 60 bpm is 1000 ms";
}

TEST_F(TimeValueTest, CompareAcrossUnits)
{
    _itm_timevalue ms500 = {500, 0, gensym("ms")}, ticks480 = {0, 480, gensym("ticks")},
                   ms600 = {600, 0, gensym("ms")};
    EXPECT_EQ(itm_compare_times(t, &ms500, &ticks480), 0);
    EXPECT_EQ(itm_compare_times(t, &ticks480, &ms500), 0);
    EXPECT_EQ(itm_compare_times(t, &ms600, &ticks480), 1);
    EXPECT_EQ(itm_compare_times(t, &ticks480, &ms600), -1);
    EXPECT_TRUE(itm_isunitfixed(gensym("hh:mm:ss")));
    EXPECT_TRUE(itm_isunitfixed(gensym("samples")));
    EXPECT_FALSE(itm_isunitfixed(gensym("bbu")));
}

TEST_F(TimeValueTest, BarsBeatsUnitsUnderAGivenSignature)
{
    // In 6/8 a beat is 240 ticks and a bar 1440. Bar numbers skip zero: -100 lies in the bar that
    // starts at -1440, 1340 ticks in, which is 5 * 240 + 140 and so bar -1, beat 6, units 140.
    struct Case {
        double ticks;
        t_atom_long bar, beat;
        double units;
    } cases[] = {{1680, 2, 2, 0}, {0, 1, 1, 0}, {-100, -1, 6, 140}};
    for (const Case &c : cases) {
        t_atom_long bar, beat;
        double units, back;
        itm_tickstobarbeatunits_timesig(6, 8, &bar, &beat, &units, 1, c.ticks);
        EXPECT_EQ(bar, c.bar) << c.ticks;
        EXPECT_EQ(beat, c.beat) << c.ticks;
        EXPECT_DOUBLE_EQ(units, c.units) << c.ticks;
        itm_barbeatunitstoticks_timesig(6, 8, bar, beat, &back, 1, units);
        EXPECT_DOUBLE_EQ(back, c.ticks) << "round trip";
    }
    t_atom_long bar, beat;
    double units, ticks;
    itm_tickstobarbeatunits_timesig(4, 4, &bar, &beat, &units, 0, 2400);
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(beat, 1);
    itm_barbeatunitstoticks(t, 0, 1, 0, &ticks, 0);
    EXPECT_EQ(ticks, 480) << "one beat of 4/4";
    // This form takes the position flag before the units, whereas itm_barbeatunitstoticks takes it
    // last. With a denominator of 1 a beat is 1920 ticks, and four of them make the bar.
    itm_barbeatunitstoticks_timesig(4, 0, 1, 0, &ticks, 0, 0);
    EXPECT_EQ(ticks, 480 * 4 * 4) << "a zero denominator reads as 1";
}

TEST_F(TimeValueTest, ExtremeValuesStayDefined)
{
    /* Run under the undefined-behaviour sanitizer: none of these may overflow. */
    for (long flags : {0L, (long)TIME_FLAG_POSITION})
        for (const char *text : {"99999999999999999999.-99999999999999999999.5", "-99999999999999999999.1.1",
                                 "99999999999999999999:99999999999999999999:1.1", "1e300 ticks", "0 hz",
                                 "-1e300 bbu"}) {
            Parsed p = parse(t, text, flags);
            EXPECT_EQ(p.err, 0) << text;
            for (const char *unit : {"bbu", "hh:mm:ss", "notevalues", "hz"})
                format(t, flags, unit, p.ms, p.ticks);
        }
    t_atom_long bar, beat;
    double units, ticks;
    // A beat of 1/4096 is 0.46875 ticks, so the bar number for 1e300 is far beyond any integer
    // type.
    itm_tickstobarbeatunits_timesig(1, 4096, &bar, &beat, &units, 1, 1e300);
    // Positions count beats from one, and taking one from LONG_MIN would already overflow.
    itm_barbeatunitstoticks_timesig(1, 4096, LONG_MIN, LONG_MIN, &ticks, 1, 0);
    itm_barbeatunitstoticks(t, LONG_MIN, LONG_MAX, 0, &ticks, 1);
    itm_tickstobarbeatunits(t, -1e300, &bar, &beat, &units, 1);
}

} // namespace
