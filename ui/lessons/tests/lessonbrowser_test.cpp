// The lessons sidebar and its list: the list's rows from the library (the
// description with its time, the status and its date, the new flag), the
// status line's type, the badge and a click that opens the row's lesson,
// the sidebar's layout by level and topics, and the topic filter.
#include "ui/patcherview/tests/viewtest.h"
#include "environment/calendar.h"
#include "environment/recent.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "tests/support/tempfolder.h"
#include "ui/colour/rectbar.h"
#include "ui/lessons/lessonbrowser.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The tests write small lesson files to a temporary folder, scan them into a library and build a
// sidebar on the test's view, then read the results back through messages, attributes, box
// positions and pixels. A test loads its document first, then writes or has written its lessons,
// and only then scans, because the sidebar needs both. Opening a lesson ends in an installed
// callback that records the lesson here instead of showing a window. This list is shared by the
// tests, so it is emptied before each one.
std::vector<t_lesson *> s_shown;

juce::MouseEvent at(juce::Component *c, float x, float y)
{
    // A single click without a drag: the press and the release share one position, relative to c,
    // and one time.
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0, 0, 0, 0, 0, c, c, now,
                            {x, y}, now, 1, false);
}

class LessonBrowser : public ViewTest {
  protected:
    vektest::TempFolder dir{"vek-lessonbrowser"};
    void SetUp() override
    {
        lesson_initclass();
        rectbar_initclass();
        lessonbrowser_initclass();
        recent_count(0);
        calendar_init();
        // Static, so that the installed pointer stays valid after SetUp returns; the lambda
        // captures nothing and so converts to a plain function pointer.
        static const t_lesson_window_interface ui = {[](t_lesson *l) { s_shown.push_back(l); }};
        lesson_install_window(&ui);
        s_shown.clear();
        lessonbrowserglobal_cleanup();
    }
    // The calendar outlives a test: each test names its lessons' files apart.
    void TearDown() override
    {
        // The patcher is reached through the browser's "view" attribute, so this runs while the
        // browser is still there and before the base class tears down its own view. A test that
        // failed before scan() has no browser to ask.
        if (browser)
            object_free(patcherview_get_patcher(object_attr_getobj(browser, gensym("view"))));
        ViewTest::TearDown();
        lessonbrowserglobal_cleanup();
        // Later tests in the same process must not report their lessons to this fixture's
        // callback.
        lesson_install_window(nullptr);
    }
    // meta is pasted in as it is, so it must be a complete JSON object.
    void lesson(const std::string &name, const std::string &meta)
    {
        dir.file(name, "{\"metadata\": " + meta + ", \"files\": {}, \"steps\": []}");
    }
    // The library of the folder's lessons and a sidebar for the test's view.
    void scan()
    {
        // The files must be on disk by now: a lesson written after this call is not part of the
        // scan.
        lesson_checkfolder(path_new_from_folder(dir.root().c_str()));
        atom a;
        atom_setobj(&a, view());
        browser = (object *)object_new_typed(gensym("nobox"), gensym("lessonbrowser"), 1, &a);
        // A fatal assertion in a helper leaves only the helper; the calling test runs on.
        ASSERT_NE(browser, nullptr);
    }
    // The sidebar's boxes of a class, in patcher order.
    std::vector<_jbox *> boxes(const char *vekclass)
    {
        // The symbols can be compared by pointer because gensym returns the same symbol for equal
        // names.
        std::vector<_jbox *> out;
        auto *p = (_jpatcher *)patcherview_get_patcher(object_attr_getobj(browser, gensym("view")));
        for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym(vekclass))
                out.push_back(b);
        return out;
    }
    std::vector<_jbox *> bars()
    {
        // Sorted by id, so that an index means the same bar whatever the order of the boxes in the
        // patcher.
        std::vector<_jbox *> out = boxes("rectbar");
        std::sort(out.begin(), out.end(), [](_jbox *a, _jbox *b) {
            return object_attr_getlong(jbox_get_object(a), gensym("id")) <
                   object_attr_getlong(jbox_get_object(b), gensym("id"));
        });
        return out;
    }
    static double top(_jbox *b)
    {
        _rect r{};
        jbox_get_patching_rect(b, &r);
        return r.y;
    }
    // Null until scan() has run, which TearDown relies on.
    object *browser = nullptr;
};

TEST_F(LessonBrowser, ListRowsDescribeLessonsAndAClickOpensOne)
{
    lesson("a.veklesson", "{\"title\": \"Alpha\", \"description\": \"First steps\", \"estimated_time\": 12, "
                          "\"sequence\": 1}");
    lesson("b.veklesson", "{\"title\": \"Beta\", \"description\": \"Cords\", \"sequence\": 2}");
    load(document({box("lessonlist", "l", 0, 0, 400, 300)}));
    object *list = (object *)jbox_get_object(boxnamed("l"));
    // Starts at -1, so that a 0 can only come from the list's answer.
    long count = -1;
    object_method(list, gensym("getitemcount"), &count);
    EXPECT_EQ(count, 0) << "no browser, no rows";
    scan();
    ASSERT_EQ(lessonbrowser_filteredcount(browser), 2);
    char full[VEK_PATH_MAX];
    // The calendar event is filed under the lesson's full path, so the path is taken from the
    // library and not put together by hand.
    lesson_pathname(lessonbrowser_filtered(browser, 1), full, sizeof full);
    calendar_addevent(full, "Beta", gensym("lesson"), gensym("completed_lesson"));
    object_attr_setobj(list, gensym("browser"), browser);
    object_method(list, gensym("getitemcount"), &count);
    EXPECT_EQ(count, 2);

    // One row without a calendar event and one with: the first also shows the minutes added to the
    // description, the second a description left plain for want of an estimated time.
    struct {
        long row;
        const char *description, *status;
        bool dated;
        long code;
    } const rows[] = {
        {0, "First steps (12 minutes)", "Not Started", false, LESSON_NOTSTARTED},
        {1, "Cords", "Completed", true, LESSON_COMPLETED},
    };
    for (const auto &r : rows) {
        void *surface = nullptr;
        const char *title = "", *description = "", *statustext = "", *datetext = "";
        // Neither -1 is an expected value, so an output the list leaves unwritten fails the checks
        // below.
        long status = -1, isnew = -1;
        // The row number travels as a pointer-sized argument, hence the two casts.
        object_method(list, gensym("getitem"), (void *)(t_ptr_int)r.row, &surface, &title, &description,
                      &statustext, &datetext, &status, &isnew);
        EXPECT_STREQ(description, r.description);
        EXPECT_STREQ(statustext, r.status);
        EXPECT_EQ(*datetext != 0, r.dated) << datetext;
        EXPECT_EQ(status, r.code);
        EXPECT_EQ(isnew, 1) << "no id: always new";
        // The line is the status, two spaces and the date; attribute 0 covers the status and
        // attribute 1, looked at only when there is a date, covers the date.
        const juce::AttributedString line = lessonlist_statusline(status, statustext, datetext);
        EXPECT_EQ(line.getText(), juce::String(statustext) + (r.dated ? juce::String("  ") + datetext : ""));
        EXPECT_EQ(line.getAttribute(0).font.isBold(), r.code == LESSON_COMPLETED) << statustext;
        if (r.dated) {
            EXPECT_FALSE(line.getAttribute(1).font.isBold()) << "the date is plain";
        }
    }

    juce::Component *c = nullptr;
    object_method(view(), gensym("getcontainedcomponent"), boxnamed("l"), &c);
    ASSERT_NE(c, nullptr);
    // The snapshot and the clicks below use these bounds, which match the box's 400 x 300 in the
    // document.
    c->setBounds(0, 0, 400, 300);
    object_method(list, gensym("refresh"));
    const juce::Image image = c->createComponentSnapshot(c->getLocalBounds());
    // One point inside the first row's badge and one outside it; the checks use thresholds, so the
    // exact shade of red may change.
    const rgb badge = pixel(image, 21, 20), plain = pixel(image, 5, 50);
    EXPECT_GT(badge.r, 200) << "the red badge of a new lesson";
    EXPECT_LT(badge.g, 60);
    EXPECT_FALSE(plain.r > 200 && plain.g < 60);

    // Both heights depend on the row height: 150 has to stay within the second row and 260 below
    // it.
    c->mouseUp(at(c, 30, 150)); // the second row, away from the play button
    ASSERT_EQ(s_shown.size(), 1u);
    EXPECT_EQ(s_shown[0], lessonbrowser_filtered(browser, 1));
    c->mouseUp(at(c, 30, 260)); // below the last row
    // Still one: the click on the empty part added nothing.
    EXPECT_EQ(s_shown.size(), 1u);
}

TEST_F(LessonBrowser, LevelsAndTopicsLayTheSidebarOut)
{
    // The names differ from the first test's b.veklesson, whose completion stays in the calendar,
    // as the state is expected to be "not started" below.
    lesson("p.veklesson", "{\"title\": \"Alpha\", \"level\": \"advanced\"}");
    lesson("q.veklesson", "{\"title\": \"Beta\", \"level\": \"advanced\"}");
    load(document({}));
    scan();
    const std::vector<_jbox *> bar = bars(), lists = boxes("lessonlist");
    // Fatal, because the indexes below would otherwise run past the end of the vectors.
    ASSERT_EQ(bar.size(), 3u);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(jbox_get_hidden(bar[0]) && jbox_get_hidden(bar[1]));
    EXPECT_FALSE(jbox_get_hidden(bar[2]));
    EXPECT_EQ(top(bar[2]), 6 + 27) << "the only level heads the sidebar";
    EXPECT_EQ(top(lists[0]), 6 + 46 + 24) << "no topics: no menu";
    EXPECT_TRUE(jbox_get_hidden(boxes("lessontopics").at(0)));
    // The answer comes back as a pointer holding a number, one more than the status code.
    long state = (long)(t_ptr_int)object_method(browser, gensym("getstate"), (void *)2, (void *)1);
    EXPECT_EQ(state, LESSON_NOTSTARTED + 1);
    state = (long)(t_ptr_int)object_method(browser, gensym("getstate"), (void *)2, (void *)5);
    EXPECT_EQ(state, 1) << "no such lesson";
}

TEST_F(LessonBrowser, TheTopicMenuFiltersTheListAndAllClearsIt)
{
    lesson("a.veklesson", "{\"title\": \"Alpha\", \"level\": \"advanced\"}");
    lesson("b.veklesson", "{\"title\": \"Beta\", \"topics\": [\"Cords\"]}");
    lesson("c.veklesson", "{\"title\": \"Gamma\", \"topics\": [\"Mixing\"]}");
    load(document({}));
    scan();
    // 46 is counted once for each level shown. Alpha is advanced and the other two name no level,
    // which makes two: 6 + 92 + 64 = 162, against 76 in the test above with one level and no menu.
    EXPECT_EQ(top(boxes("lessonlist").at(0)), 6 + 2 * 46 + 64);
    _jbox *menubox = boxes("lessontopics").at(0);
    EXPECT_FALSE(jbox_get_hidden(menubox));
    EXPECT_EQ(top(menubox), 6 + 2 * 46 + 23);
    object *menu = (object *)jbox_get_object(menubox);
    // "All" follows each topic, so a filter that stuck would show as 1 instead of 3. Alpha has no
    // topics and counts only under "All".
    for (const auto &[choice, want] :
         std::vector<std::pair<const char *, long>>{{"Cords", 1}, {"All", 3}, {"Mixing", 1}, {"All", 3}}) {
        object_attr_setsym(menu, gensym("activename"), gensym(choice));
        // Sent by hand after the name is set, so that whoever hears it already finds the new
        // choice.
        object_notify(menu, gensym("modified"), nullptr);
        EXPECT_EQ(lessonbrowser_filteredcount(browser), want) << choice;
    }
}

} // namespace
