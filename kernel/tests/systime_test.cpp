/* Time and dates: the 1904 epoch, local conversions across a daylight-saving
 * change, date records both ways, and the C-locale date text. */
#include "kernel/systime.h"
#include "tests/support/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

/* Runs the test body in a fixed time zone and restores the old one. */
class SystimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        tz_ = std::make_unique<vektest::ScopedEnv>("TZ", "EST5EDT,M3.2.0,M11.1.0");
        tzset();
    }
    void TearDown() override
    {
        tz_.reset();
        tzset();
    }
    static void zone(const char *tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    static _datetime date(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0)
    {
        _datetime dt{};
        dt.year = y, dt.month = mo, dt.day = d, dt.hour = h, dt.minute = mi, dt.second = s;
        return dt;
    }
    static std::string text(const _datetime &d, long flags)
    {
        char buf[128];
        sysdateformat_formatdatetime(&d, flags, 0, buf, sizeof buf);
        return buf;
    }

private:
    std::unique_ptr<vektest::ScopedEnv> tz_;
};

TEST_F(SystimeTest, SecondsCountFrom1904)
{
    t_atom_ulong before = (t_atom_ulong)time(nullptr) + 2082844800UL;
    t_atom_ulong now = systime_seconds();
    t_atom_ulong after = (t_atom_ulong)time(nullptr) + 2082844800UL;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    zone("UTC0");
    _datetime epoch = date(1904, 1, 1);
    EXPECT_EQ(systime_datetoseconds(&epoch), 0u);
    _datetime y2k = date(2000, 1, 1);
    EXPECT_EQ(systime_datetoseconds(&y2k), 946684800UL + 2082844800UL);
}

TEST_F(SystimeTest, LocalSecondsShiftByTheOffsetOfTheirMoment)
{
    struct { t_atom_ulong unixtime; long offset; } cases[] = {
        {1704067200, -5 * 3600},  /* 2024-01-01, standard time */
        {1719792000, -4 * 3600},  /* 2024-07-01, daylight time */
        {1710054000, -4 * 3600},  /* 2024-03-10 07:00 UTC, just after the spring change */
        {1710053940, -5 * 3600},  /* one minute before it */
    };
    for (auto &c : cases) {
        t_atom_ulong secs = c.unixtime + SYSTIME_EPOCH_OFFSET;
        t_atom_ulong local = systime_seconds_to_localseconds(secs);
        EXPECT_EQ((long)(local - secs), c.offset) << c.unixtime;
        EXPECT_EQ(systime_localseconds_to_seconds(local), secs) << c.unixtime;
    }
    t_atom_ulong local_now = systime_seconds_local();
    EXPECT_LE(systime_localseconds_to_seconds(local_now), systime_seconds());
}

TEST_F(SystimeTest, DatesRoundTripInLocalTime)
{
    _datetime cases[] = {date(2024, 1, 15, 9, 30, 5), date(2024, 7, 4, 23, 59, 59), date(1999, 12, 31, 0, 0, 0),
                         date(2026, 12, 27, 14, 20, 0)};
    for (const _datetime &d : cases) {
        t_atom_ulong secs = systime_datetoseconds(&d);
        _datetime back;
        std::memset(&back, 0xFF, sizeof back);
        systime_secondstodate(secs, &back);
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
        EXPECT_EQ(back.hour, d.hour);
        EXPECT_EQ(back.minute, d.minute);
        EXPECT_EQ(back.second, d.second);
        EXPECT_EQ(back.millisecond, 0u);
        EXPECT_EQ(back.unused1 | back.unused2 | back.unused3, 0u);
    }
    /* 2024-07-04 23:59:59 EDT is 03:59:59 UTC the next day. */
    EXPECT_EQ(systime_datetoseconds(&cases[1]), 1720151999UL + SYSTIME_EPOCH_OFFSET);

    _datetime now;
    systime_datetime(&now);
    _datetime fromsecs;
    systime_secondstodate(systime_seconds(), &fromsecs);
    EXPECT_EQ(now.year, fromsecs.year);
    EXPECT_GE(now.month, 1u);
    EXPECT_LE(now.month, 12u);
    EXPECT_LT(now.millisecond, 1000u);
}

TEST_F(SystimeTest, FormatsMediumDateAndShortTime)
{
    EXPECT_EQ(text(date(2026, 12, 27, 14, 20), 0), "Dec 27, 2026 2:20 PM");
    EXPECT_EQ(text(date(2021, 3, 5, 0, 5), 0), "Mar 5, 2021 12:05 AM");
    EXPECT_EQ(text(date(2021, 3, 5, 12, 0), 0), "Mar 5, 2021 12:00 PM");
    EXPECT_EQ(text(date(2021, 3, 5, 9, 7), 16), "Mar 5, 2021 9:07 AM");

    _datetime today;
    systime_datetime(&today);
    today.hour = 8, today.minute = 15;
    EXPECT_EQ(text(today, 16), "Today 8:15 AM");
    EXPECT_NE(text(today, 0).find("8:15 AM"), std::string::npos);
    EXPECT_EQ(text(today, 0).find("Today"), std::string::npos);

    time_t yesterday = time(nullptr) - 86400;
    _datetime y;
    systime_secondstodate((t_atom_ulong)yesterday + SYSTIME_EPOCH_OFFSET, &y);
    y.hour = 18, y.minute = 0;
    EXPECT_EQ(text(y, 16), "Yesterday 6:00 PM");

    char small[8];
    _datetime d = date(2026, 12, 27, 14, 20);
    sysdateformat_formatdatetime(&d, 0, 0, small, sizeof small);
    EXPECT_STREQ(small, "Dec 27,");
}

TEST_F(SystimeTest, FirstWeekdayInTheCLocaleIsSunday)
{
    EXPECT_EQ(sysdateformat_getfirstweekday(), 1);
}

TEST_F(SystimeTest, IntervalClocksAreMonotonicAndAgree)
{
    t_atom_ulong ns0 = systime_hosttime_ns();
    double ms = systimer_gettime_ms();
    t_atom_ulong ns1 = systime_hosttime_ns();
    EXPECT_LE(ns0, ns1);
    EXPECT_GE(ms, (double)ns0 / 1e6 - 0.001);
    EXPECT_LE(ms, (double)ns1 / 1e6 + 0.001);
    t_uint32 a = systime_ms(), b = systime_ms();
    EXPECT_LE((t_uint32)(b - a), 1000u);
    EXPECT_LE((t_uint32)(systime_ms() - (t_uint32)(ns1 / 1000000)), 1000u);
    t_atom_ulong ticks = systime_ticks();
    EXPECT_NEAR((double)ticks, (double)systime_hosttime_ns() * 60 / 1e9, 2.0);
}

} // namespace
