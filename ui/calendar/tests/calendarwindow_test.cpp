// The calendar window: it toggles for its owner view, its tabs switch the
// grid and the stream and the choice outlives it, the owner's lock closes
// it, and a day's menu lists its events by kind, numbered across sections.
#include "ui/calendar/calendarwindow.h"

#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include "patcher/jbox.h"
#include "tests/support/tempfolder.h"
#include "ui/calendar/calendarstream.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <fstream>
#include <unistd.h>

using namespace viewtest;

namespace {

// Drives the window through the same messages that its boxes and owner view send, and checks the
// result with the public functions. SetUp writes a log with two events on one past day and loads
// an empty patcher, whose view is the owner in each test. The tab choice is shared by the whole
// process, so a test that changes it must change it back.
class CalendarWindow : public ViewTest {
protected:
    void SetUp() override
    {
        calendarstream_initclass();
        ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
        char native[VEK_PATH_MAX];
        path_toabsolutesystempath(prefs, CALENDAR_FILENAME, native);
        file = native;
        recent_count(0);
        const std::string l = docs.file("l.vekpat", "{}"), p = docs.file("p.vekpat", "{}");
        auto event = [](const std::string &path, const char *kind) {
            return "{\"timestring\": \"0\", \"pathname\": \"" + path + "\", \"name\": \"" + kind + "\", \"kind\": \"" +
                   kind + "\", \"type\": \"JSON\"}";
        };
        // The project stands before the lesson in the log, so the menu test can tell section order
        // from log order.
        std::ofstream(file) << "{\"2021-03-05\": [" + event(p, "project") + ", " + event(l, "completed_lesson") + "]}";
        // Reopening makes the calendar read the file written above.
        calendar_close();
        calendar_init();
        load(document({}));
    }
    void TearDown() override
    {
        // Show is a toggle, so it is called only when a window is open; otherwise it would open
        // one just before the view goes.
        if (calendarwindow_isshowing(view()))
            calendarwindow_show(view());
        ViewTest::TearDown();
        calendar_close();
        unlink(file.c_str());
    }
    object *window() { return calendarwindow_for(view()); }
    // Calls the window's handler directly with a click area as the box. The cast spells out the
    // handler's parameters, since zgetfn returns an untyped method.
    void tab(const char *which)
    {
        object *w = window();
        method m = zgetfn(w, gensym("clickscreen_mousedown"));
        ((void (*)(object *, object *, object *, void *, void *, void *))m)(w, calendarwindow_part(w, which), nullptr,
                                                                             nullptr, nullptr, nullptr);
    }
    bool hidden(const char *which) { return jbox_get_hidden((_jbox *)calendarwindow_part(window(), which)) != 0; }
    short prefs = 0;
    std::string file;
    vektest::TempFolder docs{"vek-calwindow"};
};

TEST_F(CalendarWindow, ShowTogglesAndTheTabChoiceOutlivesTheWindow)
{
    EXPECT_EQ(calendarwindow_show(view()), 1);
    EXPECT_TRUE(calendarwindow_isshowing(view()));
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(hidden("grid"));
    EXPECT_TRUE(hidden("stream"));
    tab("streamtab");
    EXPECT_TRUE(hidden("grid"));
    EXPECT_FALSE(hidden("stream"));
    // The second call closes and answers 0, and the third opens a new window, which must start on
    // the stream.
    EXPECT_EQ(calendarwindow_show(view()), 0);
    EXPECT_FALSE(calendarwindow_isshowing(view()));
    EXPECT_EQ(calendarwindow_show(view()), 1);
    EXPECT_EQ(calendarwindow_viewtype(), 1);
    EXPECT_FALSE(hidden("stream"));
    tab("streamtab"); // already shown: nothing
    EXPECT_EQ(calendarwindow_viewtype(), 1);
    // Goes back to the grid, because the choice outlives this test and the first expectations
    // above need the grid.
    tab("gridtab");
    EXPECT_EQ(calendarwindow_viewtype(), 0);
    EXPECT_FALSE(hidden("grid"));
}

TEST_F(CalendarWindow, LockingTheOwnerOrAClickOutsideClosesIt)
{
    calendarwindow_show(view());
    // Sets the owner's attribute as a user's lock would, so the window has to hear of it through
    // its attachment.
    object_attr_setchar(view(), gensym("locked"), 1);
    pump();
    EXPECT_FALSE(calendarwindow_isshowing(view()));
    // Opens a fresh window, as the lock has closed the first, and then sends the message that
    // stands for an outside click.
    calendarwindow_show(view());
    object_method(window(), gensym("clickinscreen"));
    EXPECT_FALSE(calendarwindow_isshowing(view()));
}

TEST_F(CalendarWindow, ADaysMenuListsItsEventsByKindNumberedAcrossSections)
{
    calendarwindow_show(view());
    object *w = window();
    long state = 0;
    object_method(w, gensym("getdaystate"), (void *)2021, (void *)3, (void *)5, &state);
    EXPECT_EQ(state, 2);
    t_jpopupmenu *menu = nullptr;
    object_method(w, gensym("calendarmenu"), (void *)2021, (void *)3, (void *)5, &menu);
    ASSERT_NE(menu, nullptr);
    // The menu belongs to the caller. The numbered items stay in the window after it is destroyed,
    // which is what the next check reads.
    jpopupmenu_destroy(menu);
    std::vector<std::string> items;
    calendarwindow_menuitems(w, &items);
    EXPECT_EQ(items, (std::vector<std::string>{"1 completed_lesson", "2 project"}));
    // The next day has no events, so the handler must overwrite the old pointer with null.
    object_method(w, gensym("calendarmenu"), (void *)2021, (void *)3, (void *)6, &menu);
    EXPECT_EQ(menu, nullptr);
}

} // namespace
