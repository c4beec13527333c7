// The calendar's month grid: month layouts for both first weekdays and any
// year, the month buttons' bounds (January 2009, the month of creation), and
// day menus asked of the model only for days of the month with events.
#include "ui/calendar/calendargrid.h"

#include "kernel/systime.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/popupmenu/jpopupmenu.h"

using namespace viewtest;

namespace {

TEST(CalendarGridLayout, CellsFollowTheFirstWeekdayAndTheGregorianCalendar)
{
    struct Case {
        long year, month, firstweekday, cell;
        long y, m, d, inside;
    } cases[] = {
        {2026, 2, 1, 0, 2026, 2, 1, 1},    // February 2026 starts on a Sunday
        {2026, 2, 2, 6, 2026, 2, 1, 1},    // ... in cell 6 of Monday-first weeks
        {2026, 2, 2, 0, 2026, 1, 26, 0},   // from the month before
        {2027, 1, 1, 0, 2026, 12, 27, 0},  // January: December of the year before
        {2027, 1, 1, 4, 2026, 12, 31, 0},
        {2027, 1, 1, 5, 2027, 1, 1, 1},
        {2100, 2, 1, 1, 2100, 2, 1, 1},    // a Monday
        {2100, 2, 1, 28, 2100, 2, 28, 1},  // no leap day in 2100
        {2100, 2, 1, 29, 2100, 3, 1, 0},
        {2024, 2, 1, 32, 2024, 2, 29, 1},  // a leap February from a Thursday
        {2026, 12, 1, 41, 2027, 1, 9, 0},  // December runs into January of the next year
    };
    for (const Case &c : cases) {
        long y = 0, m = 0, d = 0;
        EXPECT_EQ(calendargrid_celldate(c.year, c.month, c.firstweekday, c.cell, &y, &m, &d), c.inside)
            << c.year << "-" << c.month << " cell " << c.cell;
        EXPECT_EQ(std::vector<long>({y, m, d}), std::vector<long>({c.y, c.m, c.d}))
            << c.year << "-" << c.month << " cell " << c.cell;
    }
    long first = 0, before = 0, days = 0;
    calendargrid_firstdayofmonth(2100, 3, &first, &before, &days);
    EXPECT_EQ(std::vector<long>({first, before, days}), std::vector<long>({1, 28, 31}));
    calendargrid_firstdayofmonth(1900, 1, &first, &before, &days);
    EXPECT_EQ(std::vector<long>({first, before, days}), std::vector<long>({1, 31, 31}));
}

// A model whose days of events are given, which answers a two-item menu and records the choice.
struct t_model {
    object ob;
    long eventday;
    std::vector<std::string> *heard;
};
vekclass *s_model;
void model_daystate(t_model *x, long, long, long d, long *state) { *state = d == x->eventday ? 1 : 0; }
void model_menu(t_model *x, long y, long m, long d, t_jpopupmenu **menu)
{
    x->heard->push_back("calendarmenu " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
    *menu = jpopupmenu_create();
    jpopupmenu_additem(*menu, 1, "Completed Lessons", nullptr, 0, 0, nullptr);
    jpopupmenu_additem(*menu, 2, "Projects", nullptr, 0, 0, nullptr);
}
void model_result(t_model *x, long n) { x->heard->push_back("menuresult " + std::to_string(n)); }

class CalendarGrid : public ViewTest {
protected:
    void SetUp() override
    {
        calendargrid_initclass();
        if (!s_model) {
            s_model = class_new("cgtestmodel", nullptr, nullptr, sizeof(t_model), nullptr, 0L);
            class_addmethod(s_model, (method)model_daystate, "getdaystate", ATOM_CANT, 0L);
            class_addmethod(s_model, (method)model_menu, "calendarmenu", ATOM_CANT, 0L);
            class_addmethod(s_model, (method)model_result, "menuresult", ATOM_CANT, 0L);
            class_register(gensym("nobox"), s_model);
        }
        model = (t_model *)object_alloc(s_model);
        model->heard = new std::vector<std::string>;
        model->eventday = 10;
        load(document({box("calendargrid", "g", 0, 0, 210, 210)}, {}, "\"locked\": 1"));
        grid = (object *)boxnamed("g")->b_object;
        snapshot(); // painting places the month buttons
    }
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        ViewTest::TearDown();
        delete model->heard;
        object_free(model);
    }
    void mouse(const char *which, double x, double y)
    {
        method m = zgetfn(grid, gensym(which));
        ((void (*)(object *, object *, double, double, long))m)(grid, view(), x, y, 0);
    }
    std::pair<long, long> shown()
    {
        long y = 0, m = 0;
        calendargrid_shownmonth(grid, &y, &m);
        return {y, m};
    }
    // The month buttons lie beside the 105-wide title, centred in the top row of 30.
    void previous() { mouse("mouseup", 105 - 52.5 - 19, 15); }
    void next() { mouse("mouseup", 105 + 52.5 + 22, 15); }
    object *grid = nullptr;
    t_model *model = nullptr;
};

TEST_F(CalendarGrid, MonthButtonsStopAtJanuary2009AndAtTheMonthOfCreation)
{
    _datetime now{};
    systime_datetime(&now);
    const std::pair<long, long> created{(long)now.year, (long)now.month};
    EXPECT_EQ(shown(), created);
    next();
    EXPECT_EQ(shown(), created) << "no month after the one the grid was made in";
    previous();
    const std::pair<long, long> before = created.second == 1 ? std::make_pair(created.first - 1, 12L)
                                                             : std::make_pair(created.first, created.second - 1);
    EXPECT_EQ(shown(), before);
    next();
    EXPECT_EQ(shown(), created);
    for (int i = 0; i < 12 * 40 && shown() != std::make_pair(2009L, 1L); i++)
        previous();
    EXPECT_EQ(shown(), std::make_pair(2009L, 1L));
    previous();
    EXPECT_EQ(shown(), std::make_pair(2009L, 1L));
    mouse("mouseup", 5, 100); // a day: not a button
    EXPECT_EQ(shown(), std::make_pair(2009L, 1L));
}

TEST_F(CalendarGrid, OnlyADayOfTheMonthWithEventsOpensTheModelsMenu)
{
    object_attr_setobj(grid, gensym("model"), model);
    vekpopup_setanswerer([](const juce::PopupMenu &) { return 2; });
    const std::pair<long, long> m = shown();
    long first = 0;
    calendargrid_firstdayofmonth(m.first, m.second, &first, nullptr, nullptr);
    const long offset = sysdateformat_getfirstweekday() == 2 ? (first == 0 ? 6 : first - 1) : first;
    auto at_cell = [&](long cell) { mouse("mousedown", (double)(cell % 7) * 30 + 15, (double)(cell / 7 + 1) * 30 + 15); };
    auto at_day = [&](long day) { at_cell(offset + day - 1); };
    at_day(11);
    mouse("mousedown", 15, 15); // the title row
    // the last cell shows a day of the next month: a day with events there opens nothing
    long y = 0, mm = 0, d = 0;
    calendargrid_celldate(m.first, m.second, sysdateformat_getfirstweekday(), 41, &y, &mm, &d);
    model->eventday = d;
    at_cell(41);
    model->eventday = 10;
    EXPECT_EQ(*model->heard, std::vector<std::string>{});
    at_day(10);
    EXPECT_EQ(*model->heard, (std::vector<std::string>{"calendarmenu " + std::to_string(m.first) + "-" +
                                                            std::to_string(m.second) + "-10",
                                                        "menuresult 2"}));
}

} // namespace
