// The calendar stream: events sorted under the headings of their days, each
// listed once under the first heading that holds it, the tree following a
// new event while it is shown, the row height, and no box without a
// published calendar.
#include "ui/calendar/calendarstream.h"

#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include "tests/support/tempfolder.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/widgets/CalendarItems.h"

#include <fstream>
#include <unistd.h>

using namespace viewtest;

namespace {

// Writes a calendar log into the preferences folder, loads it and reads the stream box's tree back
// as text. SetUp builds the log relative to the current time and publishes the calendar, which has
// to happen before a test loads a patcher with the box. TearDown takes the box down first, then
// the published pointer, the calendar and the file.
class CalendarStream : public ViewTest {
protected:
    void SetUp() override
    {
        calendarstream_initclass();
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char native[VEK_PATH_MAX];
        path_toabsolutesystempath(prefs, CALENDAR_FILENAME, native);
        file = native;
        recent_count(0);
        const std::string a = docs.file("a.vekpat", "{}"), b = docs.file("b.vekpat", "{}");
        const t_atom_ulong now = systime_seconds();
        // A day is 86400 seconds, so key(3) is the date key of the moment 259200 seconds ago.
        auto key = [now](int daysago) { return calendar_datekey(now - (t_atom_ulong)daysago * 86400); };
        auto event = [](const std::string &path, const char *name, long stamp) {
            return "{\"timestring\": \"" + std::to_string(stamp) + "\", \"pathname\": \"" + path +
                   "\", \"name\": \"" + name + "\", \"kind\": \"document\", \"type\": \"JSON\"}";
        };
        // Stamps are written in local seconds, while the date keys are computed from the
        // unconverted time.
        auto local = [now](int daysago) { return (long)systime_seconds_to_localseconds(now - (t_atom_ulong)daysago * 86400); };
        // The days are 0, 3 and 7 days back with one, two and one events, so three headings should
        // hold rows.
        std::ofstream(file) << "{\"" + key(0) + "\": [" + event(a, "A today", local(0) - 2) + "], \"" + key(3) + "\": [" +
                                   event(a, "A 3", local(3)) + ", " + event(b, "B 3", local(3) + 1) + "], \"" + key(7) +
                                   "\": [" + event(b, "B 7", local(7)) + "]}";
        // The calendar is closed and opened again so that it reads the file just written, and only
        // then published, as the pointer belongs to the new one.
        calendar_close();
        calendar_init();
        VEK_SYM("##calhack##")->thing = calendar_get();
    }
    void TearDown() override
    {
        // The patcher goes first, while the calendar that its box follows still exists.
        ViewTest::TearDown();
        VEK_SYM("##calhack##")->thing = nullptr;
        calendar_close();
        unlink(file.c_str());
    }
    /* The headers with their rows' names: "today: A today". */
    std::vector<std::string> rows(juce::TreeView *tree)
    {
        // Each heading becomes its number of rows, the word of, and the height of each row. Two
        // rows of height 24 read "2 of 24, 24", so one comparison checks both grouping and row
        // height.
        std::vector<std::string> out;
        juce::TreeViewItem *root = tree->getRootItem();
        for (int i = 0; i < root->getNumSubItems(); i++) {
            juce::TreeViewItem *h = root->getSubItem(i);
            std::string line;
            for (int k = 0; k < h->getNumSubItems(); k++)
                line += (k ? ", " : "") + std::to_string(h->getSubItem(k)->getItemHeight());
            out.push_back(std::to_string(h->getNumSubItems()) + " of " + line);
        }
        return out;
    }
    short prefs = 0;
    std::string file;
    vektest::TempFolder docs{"vek-calstream"};
};

TEST_F(CalendarStream, EventsSitUnderTheirFirstHeadingAndFollowTheLog)
{
    load(document({box("calendarstream", "s", 0, 0, 240, 240)}, {}, "\"locked\": 1"));
    object *s = (object *)boxnamed("s")->b_object;
    juce::TreeView *tree = calendarstream_treeview(s);
    ASSERT_NE(tree, nullptr);
    // today, 3 days ago (two), 7 days ago: not again under the last two weeks
    EXPECT_EQ(rows(tree), (std::vector<std::string>{"1 of 24", "2 of 24, 24", "1 of 24"}));
    // The new event falls under today, so only the first heading grows, from one row to two. The
    // tree is read after pump() has let pending updates run.
    calendar_addevent(docs.path("b.vekpat").c_str(), "B now", gensym("JSON"), gensym("document"));
    pump();
    EXPECT_EQ(rows(tree), (std::vector<std::string>{"2 of 24, 24", "2 of 24, 24", "1 of 24"}));
    atom thirty;
    atom_setfloat(&thirty, 30);
    // The size message must change the rows that already exist, since no box is loaded again
    // before the check. Counts stay the same and only the heights go from 24 to 30.
    object_method_typed(s, gensym("size"), 1, &thirty, nullptr);
    EXPECT_EQ(rows(tree), (std::vector<std::string>{"2 of 30, 30", "2 of 30, 30", "1 of 30"}));
    // Puts the row height back to the 24 that the first expectations rely on.
    atom_setfloat(&thirty, 24);
    object_method_typed(s, gensym("size"), 1, &thirty, nullptr);
}

TEST_F(CalendarStream, NoBoxWithoutAPublishedCalendar)
{
    VEK_SYM("##calhack##")->thing = nullptr;
    load(document({box("calendarstream", "s", 0, 0, 240, 240)}));
    _jbox *b = boxnamed("s");
    // Either outcome passes: no box at all, or a box of another class standing in its place.
    EXPECT_TRUE(!b || object_classname(b->b_object) != gensym("calendarstream"));
}

} // namespace
