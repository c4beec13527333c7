// The MIDI setup window on ports of a test driver: its window, rows and
// columns, the abbreviation and offset menus through the real cells, the
// rebuild on "sysmidi_changed" and the place it reopens at.
#include "ui/midisetup/midisetup.h"

#include "kernel/atom.h"
#include "kernel/midi/sysmidi.h"
#include "kernel/sysmem.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/mididriver.h"
#include "tests/support/ui/loop.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/cells.h"
#include "ui/popupmenu/jpopupmenu.h"

#include <gtest/gtest.h>

#include <cstring>

using miditest::TestDriver;

namespace {

// Drives the real MIDI setup window against a test driver with two inputs and one output, and
// checks what its data view shows and what its menus write back to the ports. SetUp makes the MIDI
// system and the ports, shown() opens the window and waits for its rows, and the lookup helpers
// turn a port and a column name into a row, a cell component or a text. Menus are answered with
// answer_ instead of by a user, so a test sets it before it calls popupMenu(). TearDown closes the
// window before it frees the MIDI system the window lists.
class MidiSetupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vektest::have_display())
            GTEST_SKIP() << "no display";
        home_ = std::make_unique<miditest::ScratchHome>();
        sysmidi_createinstance();
        driver_ = TestDriver::make("testmidi");
        sysmidi_adddriver(driver_);
        // The second argument of port() gives the direction: 1 makes an input, 0 an output.
        in1_ = driver_->port("Keys", 1);
        in2_ = driver_->port("Pads", 1);
        out_ = driver_->port("Synth", 0);
        // The lambda reads answer_ at the time of each menu, so one installation serves a whole
        // test. It captures the fixture, which is why TearDown must take it out again.
        vekpopup_setanswerer([this](const juce::PopupMenu &) { return answer_; });
    }
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        if (_jpatcher *p = (_jpatcher *)midisetup_getpatcher())
            object_free(p);
        // Messages left over from closing the window run here, while the MIDI system still exists.
        vektest::pump();
        object_free(sysmidi_getinstance());
    }
    // The window's data view component once it shows its rows.
    DataViewComponent *shown()
    {
        midisetup_show();
        DataViewComponent *c = nullptr;
        // The component and its rows appear only as the message loop runs, so the whole chain from
        // patcher to view to component is looked up afresh in each round. A null at one stage just
        // means another round.
        vektest::run_until([&] {
            auto *p = (_jpatcher *)midisetup_getpatcher();
            void *view = p ? jpatcher_get_firstview(p) : nullptr;
            juce::Component *held = nullptr;
            if (view && midisetup_getviewer())
                object_method(view, gensym("getcontainedcomponent"), midisetup_getviewer(), &held);
            c = dynamic_cast<DataViewComponent *>(held);
            return c && c->isShowing() && c->getListBox() && c->getListBox()->getNumRows() > 0 &&
                   c->getListBox()->getHeight() > 0;
        });
        // The result of the wait is not passed on: c is whatever the last round found, possibly
        // null, so tests assert on it first.
        return c;
    }
    static t_jdv_section *section(t_jdataview *dv, const char *name)
    {
        for (long i = 0; i < jdataview_numsections(dv); i++)
            if (!strcmp(jdataview_section_getname(dv, jdataview_getnthsection(dv, i))->name, name))
                return jdataview_getnthsection(dv, i);
        return nullptr;
    }
    t_jdataview *dataview(DataViewComponent *c) { return c ? c->getDataView() : nullptr; }
    // The row of a port: its section, index and reference.
    bool find(DataViewComponent *c, _midiportinfo *port, t_jdv_section *&section, long &index, void *&ref)
    {
        // The three reference parameters double as loop variables. They mean something only when
        // the result is true; after a miss they hold leftovers of the search.
        t_jdataview *dv = dataview(c);
        for (long s = 0; s < jdataview_numsections(dv); s++) {
            section = jdataview_getnthsection(dv, s);
            for (index = 0; index < jdataview_section_getnumrows(dv, section); index++) {
                ref = jdataview_id2row(dv, section, index);
                // Relies on the row's memory layout: the port pointer must be the first field
                // after the object header. Moving it in the row's struct breaks every lookup here.
                if (*(_midiportinfo **)((char *)ref + sizeof(object)) == port)
                    return true;
            }
        }
        return false;
    }
    // Gives null when the port has no row and also when the cell is of another class than T, so a
    // non-null result proves the kind of cell too.
    template <typename T> T *cell(DataViewComponent *c, _midiportinfo *port, const char *column)
    {
        t_jdv_section *section = nullptr;
        long index = 0;
        void *ref = nullptr;
        if (!find(c, port, section, index, ref))
            return nullptr;
        // Brings the list box in line with the current rows before a cell is asked for by index.
        c->getListBox()->updateContent();
        return dynamic_cast<T *>(c->getListBox()->getSectionCellComponent(
            section, (int)jdataview_colname2id(dataview(c), gensym(column)), (int)index));
    }
    void *ref(DataViewComponent *c, _midiportinfo *port)
    {
        t_jdv_section *section = nullptr;
        long index = 0;
        void *r = nullptr;
        return find(c, port, section, index, r) ? r : nullptr;
    }
    std::string text(DataViewComponent *c, _midiportinfo *port, const char *column)
    {
        char buf[64] = "";
        jdataview_getcelltext(dataview(c), gensym(column), ref(c, port), buf, sizeof buf);
        return buf;
    }
    std::vector<char> enabled(DataViewComponent *c, _midiportinfo *port)
    {
        atom items[512];
        // count goes in as the capacity of items and comes back as the number of entries.
        long count = 512, current = -1;
        char *on = nullptr;
        jdataview_getcellmenu(dataview(c), gensym("abbrev"), ref(c, port), &count, items, &on,
                              &current);
        // The flag array may stay null, which gives an empty vector; otherwise it is the caller's
        // to free.
        std::vector<char> out(on, on + (on ? count : 0));
        sysmem_freeptr(on);
        return out;
    }
    std::unique_ptr<miditest::ScratchHome> home_;
    TestDriver *driver_ = nullptr;
    _midiportinfo *in1_ = nullptr, *in2_ = nullptr, *out_ = nullptr;
    int answer_ = 0;
};

TEST_F(MidiSetupWindow, ShowsThePortsInTwoSectionsUnderFiveColumns)
{
    DataViewComponent *c = shown();
    ASSERT_NE(c, nullptr);
    auto *p = (_jpatcher *)midisetup_getpatcher();
    EXPECT_STREQ(object_attr_getsym(p, gensym("title"))->name, "MIDI Setup");
    _rect r;
    jpatcher_get_defrect(p, &r);
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), (std::vector<double>{300, 100, 386, 400}));
    juce::TableHeaderComponent &header = c->getListBox()->getHeader();
    std::vector<std::string> labels;
    for (int i = 0; i < header.getNumColumns(true); i++)
        labels.push_back(header.getColumnName(header.getColumnIdOfIndex(i, true)).toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"On", "Map", "Name", "Abbrev", "Offset"}));
    t_jdataview *dv = dataview(c);
    ASSERT_NE(section(dv, "Inputs"), nullptr);
    ASSERT_NE(section(dv, "Outputs"), nullptr);
    // Compared with the MIDI system's own counts, not with 2 and 1, so further ports do not
    // matter.
    EXPECT_EQ(jdataview_section_getnumrows(dv, section(dv, "Inputs")), sysmidi_numinports());
    EXPECT_EQ(jdataview_section_getnumrows(dv, section(dv, "Outputs")), sysmidi_numoutports());
    EXPECT_EQ(text(c, in1_, "name"), "Keys");
    EXPECT_EQ(text(c, in1_, "abbrev"), "-") << "no abbreviation";
    EXPECT_NE(cell<CheckBoxCustomComponent>(c, in1_, "enable"), nullptr);
    EXPECT_NE(cell<CheckBoxCustomComponent>(c, in1_, "mappingenable"), nullptr);
}

TEST_F(MidiSetupWindow, AnAbbreviationIsTakenInItsDirectionAndAnOffsetIsSixteenPerEntry)
{
    DataViewComponent *c = shown();
    ASSERT_NE(c, nullptr);
    auto *abbrev = cell<MenuCustomComponent>(c, in1_, "abbrev");
    ASSERT_NE(abbrev, nullptr);
    // Menu answers count from 1 and entries from 0: answer 2 is entry 1, the letter "a", stored as
    // 1. Entry 0 is "no abbreviation".
    answer_ = 2; // "a"
    abbrev->popupMenu();
    EXPECT_EQ(in1_->p_abbrev, 1);
    EXPECT_EQ(text(c, in1_, "abbrev"), "a");
    const std::vector<char> second = enabled(c, in2_), output = enabled(c, out_);
    // 27 entries are the empty choice and 26 letters. The size is asserted because the next lines
    // index into the vector.
    ASSERT_EQ(second.size(), 27u);
    EXPECT_EQ(second[1], 0) << "a is the first input's";
    EXPECT_EQ(second[2], 1);
    ASSERT_EQ(output.size(), 27u);
    EXPECT_EQ(output[1], 1) << "outputs have letters of their own";

    auto *offset = cell<MenuCustomComponent>(c, in1_, "offset");
    ASSERT_NE(offset, nullptr);
    // Answer 4 is entry 3, and 3 * 16 = 48.
    answer_ = 4; // entry 3
    offset->popupMenu();
    EXPECT_EQ(in1_->p_offset, 48);
    EXPECT_EQ(text(c, in1_, "offset"), "48");
}

TEST_F(MidiSetupWindow, ANewPortShowsAfterTheChangeNoticeAndTheWindowReopensWhereItClosed)
{
    DataViewComponent *c = shown();
    ASSERT_NE(c, nullptr);
    t_jdataview *dv = dataview(c);
    const long outputs = jdataview_section_getnumrows(dv, section(dv, "Outputs"));
    driver_->port("Drums", 0);
    // The row count is read straight after this call with no pumping, so the rebuild has to happen
    // inside the notification and keep the same data view.
    object_notify(sysmidi_getinstance(), gensym("sysmidi_changed"), nullptr);
    EXPECT_EQ(jdataview_section_getnumrows(dv, section(dv, "Outputs")), outputs + 1);

    auto *p = (_jpatcher *)midisetup_getpatcher();
    void *view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    const double place[4] = {50, 60, 400, 500};
    object_attr_setdouble_array(view, gensym("rect"), 4, place);
    // Waits until the view reports the new place, because closing earlier could record the old
    // one. Only x and height are compared, and the atoms fetched in each round are freed in it.
    ASSERT_TRUE(vektest::run_until([&] {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(view, gensym("rect"), &ac, &av);
        const bool there = ac == 4 && atom_getfloat(av) == 50 && atom_getfloat(av + 3) == 500;
        sysmem_freeptr(av);
        return there;
    }));
    object_free(p);
    vektest::pump();
    EXPECT_EQ(midisetup_getpatcher(), nullptr);
    double rect[4];
    midisetup_getdefaultrect(rect);
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{50, 60, 400, 500}));
    ASSERT_NE(shown(), nullptr);
    _rect r;
    jpatcher_get_defrect((_jpatcher *)midisetup_getpatcher(), &r);
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}), (std::vector<double>{50, 60, 400, 500}));
}

} // namespace
