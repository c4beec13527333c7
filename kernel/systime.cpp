/* Time and dates.
 *
 * Wall-clock seconds count from 1904-01-01 00:00 UTC (Unix time plus
 * SYSTIME_EPOCH_OFFSET); "local seconds" are the same count shifted by the
 * time-zone offset in force at that moment. Dates in a _datetime are always
 * local. Interval clocks (systime_ms, systimer_gettime_ms, host time) read
 * CLOCK_MONOTONIC, so they never jump when the wall clock is set.
 */
#include "kernel/systime.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <string>

namespace {

timespec now(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return ts;
}

long zone_offset(time_t unixtime)
{
    tm parts;
    localtime_r(&unixtime, &parts);
    return parts.tm_gmtoff;
}

void fill_date(time_t unixtime, long ms, _datetime *d)
{
    tm parts;
    localtime_r(&unixtime, &parts);
    std::memset(d, 0, sizeof *d);
    d->year = (t_uint32)(parts.tm_year + 1900);
    d->month = (t_uint32)(parts.tm_mon + 1);
    d->day = (t_uint32)parts.tm_mday;
    d->hour = (t_uint32)parts.tm_hour;
    d->minute = (t_uint32)parts.tm_min;
    d->second = (t_uint32)parts.tm_sec;
    d->millisecond = (t_uint32)ms;
}

/* A local date as broken-down time, daylight saving left to mktime. */
tm local_parts(const _datetime *d)
{
    tm parts{};
    parts.tm_year = (int)d->year - 1900;
    parts.tm_mon = (int)d->month - 1;
    parts.tm_mday = (int)d->day;
    parts.tm_hour = (int)d->hour;
    parts.tm_min = (int)d->minute;
    parts.tm_sec = (int)d->second;
    parts.tm_isdst = -1;
    return parts;
}

/* The local calendar day of a moment, as y*10000 + m*100 + d. */
long day_key(int year, int month, int day) { return (long)year * 10000 + month * 100 + day; }

long local_day_key(time_t t, int daysback)
{
    tm parts;
    localtime_r(&t, &parts);
    parts.tm_mday -= daysback;
    parts.tm_isdst = -1;
    parts.tm_hour = 12;  /* noon: stepping back a day never lands in a DST gap */
    mktime(&parts);
    return day_key(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

bool c_locale()
{
    const char *name = std::setlocale(LC_TIME, nullptr);
    return !name || !std::strcmp(name, "C") || !std::strcmp(name, "POSIX") || !std::strncmp(name, "C.", 2);
}

/* The locale's time format without its seconds field. */
std::string short_time_format()
{
    std::string f = nl_langinfo(T_FMT);
    for (size_t at; (at = f.find("%T")) != std::string::npos;)
        f.replace(at, 2, "%H:%M:%S");
    for (size_t at; (at = f.find("%r")) != std::string::npos;)
        f.replace(at, 2, "%I:%M:%S %p");
    for (size_t at; (at = f.find(":%S")) != std::string::npos;)
        f.erase(at, 3);
    return f;
}

std::string format_time(const tm &parts)
{
    char buf[64];
    if (c_locale()) {
        int h = parts.tm_hour % 12;
        std::snprintf(buf, sizeof buf, "%d:%02d %s", h ? h : 12, parts.tm_min, parts.tm_hour < 12 ? "AM" : "PM");
    } else if (!strftime(buf, sizeof buf, short_time_format().c_str(), &parts)) {
        buf[0] = 0;
    }
    return buf;
}

std::string format_date(const tm &parts)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    if (c_locale())
        std::snprintf(buf, sizeof buf, "%s %d, %d", months[parts.tm_mon], parts.tm_mday, parts.tm_year + 1900);
    else if (!strftime(buf, sizeof buf, "%x", &parts))
        buf[0] = 0;
    return buf;
}

} // namespace

VEK_BEGIN_C

t_atom_ulong systime_seconds(void)
{
    return (t_atom_ulong)time(nullptr) + SYSTIME_EPOCH_OFFSET;
}

t_atom_ulong systime_seconds_local(void)
{
    return systime_seconds_to_localseconds(systime_seconds());
}

t_atom_ulong systime_seconds_to_localseconds(t_atom_ulong secs)
{
    return secs + zone_offset((time_t)(secs - SYSTIME_EPOCH_OFFSET));
}

t_atom_ulong systime_localseconds_to_seconds(t_atom_ulong secs)
{
    /* The offset belongs to the UTC moment, which is what is being found:
     * guess with the offset at the local reading, then correct once. */
    time_t guess = (time_t)(secs - SYSTIME_EPOCH_OFFSET) - zone_offset((time_t)(secs - SYSTIME_EPOCH_OFFSET));
    return secs - zone_offset(guess);
}

void systime_datetime(_datetime *d)
{
    if (!d)
        return;
    timespec ts = now(CLOCK_REALTIME);
    fill_date(ts.tv_sec, ts.tv_nsec / 1000000, d);
}

void systime_secondstodate(t_atom_ulong secs, _datetime *d)
{
    if (d)
        fill_date((time_t)(secs - SYSTIME_EPOCH_OFFSET), 0, d);
}

t_atom_ulong systime_datetoseconds(const _datetime *d)
{
    if (!d)
        return 0;
    tm parts = local_parts(d);
    return (t_atom_ulong)mktime(&parts) + SYSTIME_EPOCH_OFFSET;
}

t_uint32 systime_ms(void)
{
    timespec ts = now(CLOCK_MONOTONIC);
    return (t_uint32)((t_atom_ulong)ts.tv_sec * 1000 + (t_atom_ulong)ts.tv_nsec / 1000000);
}

t_atom_ulong systime_ticks(void)
{
    timespec ts = now(CLOCK_MONOTONIC);
    return (t_atom_ulong)ts.tv_sec * 60 + (t_atom_ulong)ts.tv_nsec * 60 / 1000000000;
}

double systimer_gettime_ms(void)
{
    timespec ts = now(CLOCK_MONOTONIC);
    return (double)ts.tv_sec * 1000.0 + (double)ts.tv_nsec / 1e6;
}

t_atom_ulong systime_hosttime_ns(void)
{
    timespec ts = now(CLOCK_MONOTONIC);
    return (t_atom_ulong)ts.tv_sec * 1000000000UL + (t_atom_ulong)ts.tv_nsec;
}

void sysdateformat_formatdatetime(const _datetime *d, long dateflags, long timeflags, char *buffer, long size)
{
    (void)timeflags;
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (!d)
        return;
    tm parts = local_parts(d);
    mktime(&parts);  /* normalises out-of-range fields and fills the weekday */
    std::string day;
    if (dateflags & 16) {
        time_t t = time(nullptr);
        long key = day_key(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
        if (key == local_day_key(t, 0))
            day = "Today";
        else if (key == local_day_key(t, 1))
            day = "Yesterday";
    }
    if (day.empty())
        day = format_date(parts);
    std::snprintf(buffer, (size_t)size, "%s %s", day.c_str(), format_time(parts).c_str());
}

long sysdateformat_getfirstweekday(void)
{
#ifdef _NL_TIME_FIRST_WEEKDAY
    /* glibc counts the first weekday from the locale's reference week start,
     * 1997-11-30 (a Sunday) or 1997-12-01 (a Monday). */
    union { unsigned int word; const char *text; } ref;
    ref.text = nl_langinfo(_NL_TIME_WEEK_1STDAY);
    int base = ref.word == 19971201 ? 1 : 0;
    int first = nl_langinfo(_NL_TIME_FIRST_WEEKDAY)[0];
    if (first >= 1 && first <= 7)
        return (base + first - 1) % 7 + 1;
#endif
    return 1;
}

VEK_END_C
