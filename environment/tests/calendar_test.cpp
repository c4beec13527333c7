// The activity calendar: logging (one event a day for a pathname and type,
// the day state), its file (written owner-only, read back with noon for a
// missing time, short keys and vanished files dropped, a damaged file kept
// aside), the named ranges, and the search for a file's newest or oldest day.
#include <gtest/gtest.h>
#include "environment/calendar.h"
#include "environment/recent.h"
#include "environment/settingsfile.h"
#include "kernel/files/path.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A test starts with an empty calendar: SetUp removes the file before calendar_init() reads it,
// and TearDown removes it again after closing. The file is a single fixed one in the preferences
// folder, so without this the events of one test would turn up in the next.
struct Calendar : ::testing::Test {
    vektest::TempFolder docs{"vek-calendar"};
    short prefs = 0;
    std::string file;
    void SetUp() override
    {
        // If either step fails, gtest skips the test body, so no test runs without the native path
        // in file.
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char native[VEK_PATH_MAX];
        ASSERT_EQ(path_toabsolutesystempath(prefs, CALENDAR_FILENAME, native), 0);
        file = native;
        unlink(file.c_str());
        recent_count(0); // the recent lists are read: logging is on
        calendar_close();
        calendar_init();
    }
    void TearDown() override
    {
        calendar_close();
        unlink(file.c_str());
    }
    /* A document's full path name. */
    std::string doc(const std::string &name)
    {
        // The file really has to exist, since an event for a missing file is not logged. Its path
        // then goes through folder id and leaf name and back, so that the string equals the
        // pathname an event holds, character for character.
        const std::string native = docs.file(name, "{}");
        short folder = 0;
        char leaf[VEK_PATH_MAX], full[VEK_PATH_MAX];
        EXPECT_EQ(path_frompathname(native.c_str(), &folder, leaf), 0);
        EXPECT_EQ(path_topathname(folder, leaf, full), 0);
        return full;
    }
    void reopen()
    {
        // Stands for a restart of the program: what the calendar returns afterwards was read from
        // the file and not kept in memory.
        calendar_close();
        calendar_init();
    }
    void write(const std::string &json)
    {
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before reopen() reads it.
        std::ofstream(file) << json;
        reopen();
    }
    // The stamp "0" counts as no time. The path and kind go into the JSON unescaped, so callers
    // must pass text without quotes or backslashes.
    static std::string event(const std::string &path, const char *kind, const char *stamp = "0")
    {
        return "{\"timestring\": \"" + std::string(stamp) + "\", \"pathname\": \"" + path + "\", \"name\": \"N\", "
               "\"kind\": \"" + kind + "\", \"type\": \"lesson\"}";
    }
};

TEST_F(Calendar, ALessonShownTwiceThenCompletedIsOneEventAndMarksTheDay)
{
    const std::string lesson = doc("one.vekpat"), other = doc("two.vekpat");
    EXPECT_EQ(calendar_todayisspecial(), 0);
    calendar_addevent(lesson.c_str(), "One", gensym("lesson"), gensym("lesson"));
    calendar_addevent(other.c_str(), "Two", gensym("lesson"), gensym("lesson"));
    calendar_addevent(lesson.c_str(), "One", gensym("lesson"), gensym("lesson"));
    // One, two and one again give the list two, one: the repeat moves the first event behind the
    // second instead of adding a third. The ASSERT guards the next line, which uses the returned
    // item without a null check.
    ASSERT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 2);
    EXPECT_EQ(calendar_getnthiteminrange(calendar_get(), gensym("today"), 1)->pathname, lesson); // moved to the end
    EXPECT_EQ(calendar_todayisspecial(), 1);
    // Completing the lesson changes its kind on the event already there, because only pathname and
    // type tell events apart. The count stays 2, while the day's state rises from 1 to 2.
    calendar_addevent(lesson.c_str(), "One", gensym("lesson"), gensym("completed_lesson"));
    EXPECT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 2);
    EXPECT_EQ(calendar_getnthiteminrange(calendar_get(), gensym("today"), 1)->kind, gensym("completed_lesson"));
    EXPECT_EQ(calendar_todayisspecial(), 2);
    // Indexes start at 0, so with two items index 2 is the first one past the end and gives null.
    EXPECT_EQ(calendar_getnthiteminrange(calendar_get(), gensym("today"), 2), nullptr);
    // a file that is not there is not logged
    calendar_addevent((lesson + "-gone").c_str(), "Gone", gensym("lesson"), gensym("lesson"));
    EXPECT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 2);

    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone:
    // read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds the path of every file used
    reopen();
    EXPECT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 2);
    EXPECT_EQ(calendar_todayisspecial(), 2);
    // the second file goes: gone after a restart, and from the file after the next write
    unlink(docs.path("two.vekpat").c_str());
    // Both events are still in the file at this point. Loading drops the one whose document was
    // just removed, which leaves 1.
    reopen();
    EXPECT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 1);
}

TEST_F(Calendar, NamesComeBackFromTheFileAsTheyWereLogged)
{
    // Quotes, backslashes, newlines and tabs must be escaped in JSON and restored on reading, so a
    // slip in either direction changes one of these names.
    const char *const names[] = {"$1", ";", "say \"hi\"\n\\ tab\t", "x;$1,y"};
    int i = 0;
    // The counter gives each name a document of its own, n0 to n3. With one shared document the
    // four calls would be a single event of the day, as pathname and type would be the same.
    for (const char *name : names)
        calendar_addevent(doc("n" + std::to_string(i++) + ".vekpat").c_str(), name, gensym("lesson"), gensym("lesson"));
    reopen();
    ASSERT_EQ(calendar_numitemsinrange(calendar_get(), gensym("today")), 4);
    for (long k = 0; k < 4; k++)
        EXPECT_EQ(calendar_getnthiteminrange(calendar_get(), gensym("today"), k)->name, names[k]);
}

TEST_F(Calendar, TheFileReadsBackIntoItsRanges)
{
    const std::string a = doc("a.vekpat");
    const t_atom_ulong now = systime_seconds();
    // Turns a number of days ago into a date key by stepping back 86400 seconds a day from one
    // fixed moment, so the keys of a run agree with each other.
    auto key = [now](int daysago) { return calendar_datekey(now - (t_atom_ulong)daysago * 86400); };
    // Today's array has three entries of which one survives: the document. The path ending in "x"
    // names no file, and 7 is not an object. The key "2021-3" is too short for a date, so its
    // lesson is dropped although its file exists.
    write("{\"2021-03-05\": [" + event(a, "lesson") + "], \"" + key(0) + "\": [" + event(a, "document") + ", " +
          event(a + "x", "lesson") + ", 7], \"" + key(3) + "\": [" + event(a, "project") + "], \"" + key(7) + "\": [" +
          event(a, "helpfile") + "], \"" + key(20) + "\": [" + event(a, "lesson") + "], \"2021-3\": [" +
          event(a, "lesson") + "]}");
    // The ranges are not cumulative. The event of 3 days ago counts under 3daysago but not under
    // last2weeks, which holds just the one 7 days old; last30days holds just the one 20 days old.
    // The 2021 lesson is loaded, as calendar_dayevents() shows below, yet adds nothing to
    // morethan30days. An unknown range name gives 0.
    const std::pair<const char *, long> ranges[] = {
        {"today", 1},      {"yesterday", 0},  {"3daysago", 1},  {"7daysago", 1},
        {"last2weeks", 1}, {"last30days", 1}, {"morethan30days", 0}, {"nonsense", 0},
    };
    for (const auto &r : ranges)
        EXPECT_EQ(calendar_numitemsinrange(calendar_get(), gensym(r.first)), r.second) << r.first;
    EXPECT_EQ(calendar_getnthiteminrange(calendar_get(), gensym("last2weeks"), 0)->kind, gensym("helpfile"));
    // no time: noon of its day, local time
    const std::vector<CalendarEvent> day = calendar_dayevents(2021, 3, 5);
    // An ASSERT, because day[0] is read next and must exist.
    ASSERT_EQ(day.size(), 1u);
    _datetime d{};
    systime_secondstodate(day[0].time, &d);
    EXPECT_EQ(std::vector<t_uint32>({d.year, d.month, d.day, d.hour, d.minute}),
              std::vector<t_uint32>({2021, 3, 5, 12, 0}));
    // A lesson that was shown but not completed makes the state 1, and a day without events has 0.
    EXPECT_EQ(calendar_getdaystate(2021, 3, 5), 1);
    EXPECT_EQ(calendar_getdaystate(2021, 3, 6), 0);
}

TEST_F(Calendar, ADamagedFileIsReportedByNameAndKeptAside)
{
    // Written directly and not with write(), which would reopen the calendar before the capture
    // exists and so miss the error text. The array and the object are left unclosed, so the JSON
    // cannot be parsed.
    std::ofstream(file) << "{\"2021-03-05\": [";
    PostCapture posts;
    reopen();
    bool named = false;
    // Collects over all posts, so other messages may come before or after the one that names the
    // file.
    for (const std::string &t : posts.texts())
        named |= t.find(CALENDAR_FILENAME) != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(access((file + SETTINGSFILE_DAMAGED_SUFFIX).c_str(), F_OK), 0);
    // TearDown removes only the calendar file itself, so the copy kept aside has to go here.
    unlink((file + SETTINGSFILE_DAMAGED_SUFFIX).c_str());
    EXPECT_EQ(calendar_getdaystate(2021, 3, 5), 0);
}

TEST_F(Calendar, TheSearchFindsTheNewestOrOldestDayOrTheWantedKind)
{
    const std::string l = doc("lesson.vekpat");
    write("{\"2021-03-05\": [" + event(l, "lesson") + "], \"2021-03-07\": [" + event(l, "completed_lesson") +
          "], \"2021-03-09\": [" + event(l, "lesson") + "]}");
    // Flag 0 goes from the newest day and stops at 9; flag 1 goes from the oldest and stops at 5.
    // Flag 2 goes from the newest but looks for the wanted kind: it passes 9 and finds
    // completed_lesson on 7. With "project" it passes 9 and 7 and ends on 5, whose day and kind
    // are then the answer.
    struct Case {
        long flags;
        const char *wanted;
        t_uint32 day;
        const char *kind;
    } cases[] = {
        {0, nullptr, 9, "lesson"},
        {1, nullptr, 5, "lesson"},
        {2, "completed_lesson", 7, "completed_lesson"},
        {2, "project", 5, "lesson"}, // none wanted: the last matching day in that order
    };
    for (const Case &c : cases) {
        _datetime d{};
        symbol *kind = c.wanted ? gensym(c.wanted) : nullptr;
        // The search takes the bare file name, although the events hold full paths. The kind goes
        // in as the wanted one and comes out as the one found, so it must be set again for each
        // case. The result is 0 even if the wanted kind was not there.
        EXPECT_EQ(calendar_search("lesson.vekpat", gensym("lesson"), c.flags, &d, &kind), 0);
        EXPECT_EQ(d.day, c.day) << c.flags;
        EXPECT_EQ(kind, gensym(c.kind)) << c.flags;
    }
    _datetime d{};
    symbol *kind = nullptr;
    // Without a match the result is not 0 and both outputs keep what the caller put in: the null
    // kind and the zeroed date.
    EXPECT_NE(calendar_search("other.vekpat", gensym("lesson"), 0, &d, &kind), 0);
    EXPECT_EQ(kind, nullptr);
    EXPECT_EQ(d.year, 0u);
}

} // namespace
