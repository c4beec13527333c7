// The data view object without a view: settings, the client protocol,
// columns, sections, rows and sorting, and the index map under them.
#include "ui/dataview/indexmap.h"
#include "ui/dataview/jdataview_internal.h"
#include "ui/dataview/tests/dvbox.h"

#include "kernel/data/dictionary.h"
#include "tests/support/posts.h"
#include "tests/support/ui/loop.h"
#include "ui/clue/jclue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace dvtest;

namespace {

// Exercises the data view with a test client and no component, then the index map that keeps its
// rows in order. The DataView tests share a fixture that makes the client, adds columns and rows
// to its data view and reads the order back as texts, so a sort or an insert is judged by the
// resulting list. With no component attached, settings and sorts are stored and nothing is sent.
// The IndexMap tests use bare addresses as values, first with chosen cases at the growth limits,
// then with thousands of mixed changes mirrored in a plain vector.
long s_columns_made = 0;

// The data view comes from the client and is reached through it, so freeing the client is all the
// cleanup a test does. The rows belong to rows_, which is destroyed after TearDown and so outlives
// the client.
class DataView : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = dvclient_new();
        x_ = client_->dataview;
    }
    void TearDown() override { object_free(client_); }
    // Counts the attempt before adding, so that a later test can tell whether it makes the first
    // column. A null before appends the column, and a name already in use returns null.
    t_jcolumn *column(const char *name, const char *before = nullptr)
    {
        s_columns_made++;
        return jdataview_addcolumn(x_, gensym(name), before ? gensym(before) : nullptr);
    }
    // The data view keeps the pointer returned here. Each Row is allocated by itself, so its
    // address holds while the vector grows.
    Row *row(const std::string &text, double value = 0)
    {
        rows_.push_back(std::make_unique<Row>());
        rows_.back()->cells[""] = text;
        rows_.back()->value = value;
        return rows_.back().get();
    }
    // Reads a section from top to bottom through the data view, so the result shows the order as
    // it stands after a sort, not the order in which rows were made.
    std::vector<std::string> texts(t_jdv_section *s)
    {
        std::vector<std::string> out;
        for (long i = 0; i < jdataview_section_getnumrows(x_, s); i++)
            out.push_back(((Row *)jdataview_id2row(x_, s, i))->cells[""]);
        return out;
    }
    DvBox *client_ = nullptr;
    t_jdataview *x_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
};

TEST_F(DataView, WithoutAComponentEverySettingIsStoredAndNothingSent)
{
    const _jrgba red = {1, 0, 0, 1};
    _jrgba c = {0.5, 0.5, 0.5, 0.5};
    // With no border colour set the call returns 0 and leaves the caller's colour alone, so the
    // 0.5 put in beforehand must survive. Once one is set, it returns 1 and fills the colour.
    EXPECT_EQ(jdataview_getbordercolor(x_, &c), 0);
    EXPECT_EQ(c.red, 0.5) << "an unset border colour is copied out";
    jdataview_setheight(x_, 17);
    // A nonzero flag is stored as 1, so 5 reads back as 1.
    jdataview_setcanselectmultiple(x_, 5);
    jdataview_setcancopy(x_, 1);
    jdataview_setborderthickness(x_, 2);
    jdataview_setbordercolor(x_, &red);
    jdataview_setfontsize(x_, 11);
    jdataview_setkeyfocusable(x_, 0);
    jdataview_setselectcolor(x_, &red);
    // The sort cannot run without a component, so the column is remembered in pendingsort for the
    // first one to appear.
    jdataview_sortcolumn(x_, jcolumn_getname(column("a")), 0);
    EXPECT_EQ(jdataview_getheight(x_), 17);
    EXPECT_EQ(jdataview_getcanselectmultiple(x_), 1) << "flags are 0 or 1";
    EXPECT_EQ(jdataview_getcancopy(x_), 1);
    EXPECT_EQ(jdataview_getborderthickness(x_), 2);
    EXPECT_EQ(jdataview_getbordercolor(x_, &c), 1);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(jdataview_getfontsize(x_), 11);
    EXPECT_EQ(jdataview_getkeyfocusable(x_), 0);
    EXPECT_EQ(x_->pendingsort, jdataview_getnamedcolumn(x_, gensym("a"))) << "the sort waits for a component";
    EXPECT_TRUE(client_->heard->empty());

    // Writes the field directly to get a fractional height. The message returns a whole number, 18
    // and not the rounded 19.
    x_->rowheight = 18.9;
    EXPECT_EQ((t_atom_long)object_method(x_, gensym("getheight")), 18) << "the height is truncated";
}

TEST_F(DataView, TheClientIsAskedAndItsAbsenceAnswered)
{
    _jrgba c1 = {1, 0, 0, 1}, c2 = {0, 1, 0, 1}, c;
    jdataview_setrowcolor1(x_, &c1);
    jdataview_setrowcolor2(x_, &c2);
    jdataview_getrowcolor(x_, nullptr, 1, &c);
    EXPECT_EQ(c.red, 1) << "odd rows take rowcolor1";
    jdataview_getrowcolor(x_, nullptr, 0, &c);
    EXPECT_EQ(c.green, 1) << "even rows take rowcolor2";

    long length = 7;
    // No length is to be had here. The call returns -1 and also overwrites the 7 with 0, so a
    // caller who ignores the result does not read a stale length.
    EXPECT_EQ(jdataview_getcelltextlength(x_, gensym("a"), row("x"), &length), -1);
    EXPECT_EQ(length, 0);

    char text[16] = "stale";
    // A null row fails, and the buffer is emptied rather than left with its old text.
    EXPECT_EQ(jdataview_getcelltext(x_, gensym("a"), nullptr, text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(jdataview_getcelltext(x_, gensym("a"), row("hello"), text, sizeof text), 0);
    EXPECT_STREQ(text, "hello");

    t_jcolumn *clued = column("clued");
    jcolumn_setcellcluemsg(clued, gensym("cellclue"));
    // The column's clue message goes to the client with the row, and the clue it gives ends up in
    // the clue window.
    jdataview_cellenter(x_, gensym("clued"), row("the text"), 0, 0);
    const char *headline = nullptr, *cluetext = nullptr;
    jclue_getlast(&headline, &cluetext);
    EXPECT_STREQ(headline, "Clue");
    EXPECT_STREQ(cluetext, "the text");
    jdataview_cellenter(x_, gensym("clued"), row("noclue"), 0, 0);
    jclue_getlast(&headline, &cluetext);
    EXPECT_STREQ(cluetext, "the text") << "a clue without a headline leaves the window as it was";
    // Leaving the cell clears the text, though entering a cell without a clue did not.
    jdataview_cellexit(x_, gensym("clued"), nullptr, 0, 0);
    jclue_getlast(&headline, &cluetext);
    EXPECT_STREQ(cluetext, "");

    // The view argument is handed on unchanged: x_ itself is passed, and the same pointer must
    // come back in lastview.
    jdataview_focuslost(x_, (object *)x_);
    ASSERT_EQ(client_->calls->size(), 1u);
    EXPECT_EQ(client_->calls->back(), "focuslost");
    EXPECT_EQ(client_->lastview, (object *)x_);
}

TEST_F(DataView, ColumnsHaveIdsOfTheirOwnAndKeepTheirOrder)
{
    // Read before column() raises the count. The id is 1 only for the first column of the process,
    // so the check is left out when an earlier test has made one.
    const bool first = s_columns_made == 0;
    t_jcolumn *a = column("a");
    if (first) {
        EXPECT_EQ(jcolumn_getid(a), 1) << "the process's first column";
    }
    t_jcolumn *b = column("b", "nosuch");
    // The order is now c, a, b: a came first, b was appended because "nosuch" is unknown, and c
    // went in front of a.
    t_jcolumn *c = column("c", "a");
    EXPECT_EQ(jdataview_getnthcolumn(x_, 0), c) << "inserted before a";
    EXPECT_EQ(jdataview_getnthcolumn(x_, 2), b) << "an unknown insert-before name appends";
    EXPECT_EQ(jdataview_addcolumn(x_, gensym("a"), nullptr), nullptr) << "a name added twice";
    // The id is saved because b is gone after the deletion. The next column must get a higher one,
    // so an id kept from b cannot come to mean another column.
    const long bid = jcolumn_getid(b);
    jdataview_deletecolumn(x_, b);
    EXPECT_GT(jcolumn_getid(column("d")), bid) << "ids are never reused";
    EXPECT_EQ(jdataview_colname2id(x_, gensym("b")), -1);
    EXPECT_EQ(jdataview_getnumcolumns(x_), 3);

    // The index refers to the order before the move. In c, a, d index 2 is d, so c goes in front
    // of d and is not last yet; an index past the end, such as 9, makes it last.
    jdataview_movecolumn(x_, c, 2);
    EXPECT_EQ(jcolumn_getinsertbefore(c), gensym("d")) << "moved to the last index";
    jdataview_movecolumn(x_, c, 9);
    EXPECT_EQ(jcolumn_getinsertbefore(c), nullptr) << "moved past the end";
    EXPECT_EQ(jdataview_getnthcolumn(x_, 2), c);

    PostCapture posts;
    jdataview_colname_delete(x_, gensym("zz"));
    EXPECT_TRUE(posts.contains("jdataview: no column zz to delete"));
}

TEST_F(DataView, ColumnSettersChangeOnlyWhatDiffers)
{
    t_jcolumn *h = jdataview_addcolumn_hidden(x_, gensym("h"), nullptr);
    EXPECT_EQ(jcolumn_getvisible(h), 0);
    EXPECT_EQ(jcolumn_setvisible(h, 0), 0);
    // A checkbox message turns the column into one with a component that sorts by value. Passing
    // null takes back all three: the component, the numeric flag and the message.
    jcolumn_setcheckbox(h, gensym("set"));
    EXPECT_EQ(jcolumn_getcomponent(h), 1);
    EXPECT_EQ(jcolumn_getnumeric(h), 1);
    jcolumn_setcheckbox(h, nullptr);
    EXPECT_EQ(jcolumn_getcomponent(h), 0);
    EXPECT_EQ(jcolumn_getnumeric(h), 0);
    EXPECT_EQ(h->valuemsg, nullptr);

    t_jcolumn *w = column("w");
    jcolumn_setminwidth(w, 40);
    jcolumn_setmaxwidth(w, 90);
    _dictionary *d = dictionary_new();
    // The saved widths cover three cases: 500 is above w's maximum and becomes 90, 30 is below h's
    // minimum and becomes 50, and "nosuch" has no column and changes nothing. A column with a
    // saved width is also made visible, as h shows.
    dictionary_appendlong(d, gensym("w"), 500);
    dictionary_appendlong(d, gensym("h"), 30);
    dictionary_appendlong(d, gensym("nosuch"), 1);
    jdataview_restorecolumnwidths(x_, d);
    EXPECT_EQ(jcolumn_getwidth(w), 90) << "a saved width is clamped to the column's limits";
    EXPECT_EQ(jcolumn_getvisible(h), 1);
    EXPECT_EQ(jcolumn_getwidth(h), 50) << "clamped up to its minimum";
    object_free(d);
}

TEST_F(DataView, SectionsHoldRowsAndTheFirstServesByDefault)
{
    EXPECT_EQ(jdataview_numsections(x_), 1);
    t_jdv_section *first = jdataview_getnthsection(x_, 0);
    EXPECT_EQ(jdataview_section_getname(x_, first), gensym("default"));
    for (const char *t : {"a", "b", "c"})
        jdataview_addrow(x_, row(t));
    Row *late = row("late");
    // The section has 3 rows, so index 10 is past the end and the row is appended at index 3.
    jdataview_insertrow(x_, 10, late);
    EXPECT_EQ(texts(first), (std::vector<std::string>{"a", "b", "c", "late"}));
    jdataview_addrow(x_, late);
    EXPECT_EQ(jdataview_getnumrows(x_), 4) << "a row added twice";

    t_jdv_section *other = jdataview_newsection(x_, "other", nullptr, nullptr, 1, 1);
    Row *r = row("r");
    jdataview_addrowtosection(x_, other, r);
    t_jdv_section *found = nullptr;
    EXPECT_EQ(jdataview_row2id(x_, r, &found), 0);
    EXPECT_EQ(found, other);
    EXPECT_EQ(jdataview_row2id(x_, late, &found), 3);
    // An unknown row answers 0 with the first section, just as the first row of that section
    // would. The result alone therefore does not tell whether the row is held.
    EXPECT_EQ(jdataview_row2id(x_, row("unknown"), &found), 0);
    EXPECT_EQ(found, first);

    jdataview_newsection(x_, "third", nullptr, nullptr, 1, 1);
    // Clearing removes the rows and the added sections but keeps the first section itself, so a
    // pointer to that one stays valid while pointers to the others do not.
    jdataview_clear(x_);
    EXPECT_EQ(jdataview_numsections(x_), 1);
    EXPECT_EQ(jdataview_getnthsection(x_, 0), first);
    EXPECT_EQ(jdataview_getnumrows(x_), 0);
}

TEST_F(DataView, SortsByTextValueOrTheClientsOwnComparison)
{
    t_jcolumn *text = column("text");
    t_jcolumn *num = column("num");
    jcolumn_setnumeric(num, 1);
    t_jdv_section *s = jdataview_getnthsection(x_, 0);
    for (const char *t : {"b", "A", "a"})
        jdataview_addrow(x_, row(t));
    jdataview_sort(x_, gensym("text"), 1);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"A", "a", "b"}));
    // "A" stays ahead of "a" in both directions: letter case does not decide the order, and the
    // descending result is not the ascending one reversed.
    jdataview_sort(x_, gensym("text"), 0);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"b", "A", "a"}));
    EXPECT_EQ(jcolumn_getsortdirection(text), 0);

    jdataview_clear(x_);
    // r2 and r3 share the value 1, so the sorts below show what happens to equal rows.
    Row *r1 = row("r1", 2), *r2 = row("r2", 1), *r3 = row("r3", 1);
    void *three[] = {r1, r2, r3};
    jdataview_addrows(x_, 3, three);
    jdataview_sort(x_, gensym("num"), 1);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"r3", "r2", "r1"})) << "equal values change places ascending";
    // The rows are put back in the order r1, r2, r3. Starting from the ascending result r3, r2, r1
    // would hide that a descending sort leaves equal rows in place.
    jdataview_clear(x_);
    jdataview_addrows(x_, 3, three);
    jdataview_sort(x_, gensym("num"), 0);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"r1", "r2", "r3"}));

    jcolumn_setsortable(num, 0);
    // If this sort ran, the order would become r3, r2, r1 and the direction 1. Both must stay as
    // the descending sort left them.
    jdataview_sort(x_, gensym("num"), 1);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"r1", "r2", "r3"})) << "not sortable";
    EXPECT_EQ(jcolumn_getsortdirection(num), 0);

    t_jcolumn *custom = column("custom");
    // The client has no such method, so the rows stay put and the client is not told of a sort.
    jcolumn_setcustomsort(custom, gensym("nosuchmethod"));
    jdataview_sort(x_, gensym("custom"), 1);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_TRUE(client_->calls->empty()) << "no sortdata without the method";
    // With a method the client has, it gets one sortdata call naming the column before the sort
    // and one marking the end. Here the equal rows r2 and r3 keep their order, unlike in the
    // numeric ascending sort.
    jcolumn_setcustomsort(custom, gensym("byvalue"));
    jdataview_sort(x_, gensym("custom"), 1);
    EXPECT_EQ(texts(s), (std::vector<std::string>{"r2", "r3", "r1"}));
    EXPECT_EQ(*client_->calls, (std::vector<std::string>{"sortdata custom", "sortdata end"}));
}

TEST_F(DataView, ATextSortReadsWholeCharactersOnly)
{
    column("text");
    std::string longer(510, 'a');
    Row *cut = row(longer + "\xC3\xA9" + "z"); // the accent would end past byte 511
    Row *plain = row(longer + "a");
    // plain goes in first, so the sort has to move cut. Of cut, 510 letters count, against the 511
    // of plain, and the shorter text sorts first. Half an accent would be a byte above 'a' and
    // would put cut last.
    jdataview_addrow(x_, plain);
    jdataview_addrow(x_, cut);
    jdataview_sort(x_, gensym("text"), 1);
    EXPECT_EQ(jdataview_id2row(x_, jdataview_getnthsection(x_, 0), 0), cut)
        << "the cut text ends before the accent, so sorts first";
}

TEST(IndexMap, PositionsFollowEveryChange)
{
    t_indexmap *m = indexmap_new();
    int v[120];
    for (int i = 0; i < 100; i++)
        indexmap_append(m, &v[i]);
    // Appending fills the map to the last place: 100 values fit in 100, and growth waits for the
    // 101st, when the capacity doubles.
    EXPECT_EQ(indexmap_getcapacity(m), 100);
    indexmap_append(m, &v[100]);
    EXPECT_EQ(indexmap_getcapacity(m), 200) << "the 101st row";
    EXPECT_EQ(indexmap_append(m, &v[3]), -1) << "a value held already";
    // The list is out of order and includes v[110], which the map does not hold and which must be
    // skipped. Three of the 101 values go, leaving 98.
    void *gone[] = {&v[0], &v[110], &v[50], &v[100]};
    indexmap_delete_multi(m, 4, gone);
    ASSERT_EQ(indexmap_getsize(m), 98);
    // Looks each position up both ways, so a position left stale by the shift after a deletion is
    // caught.
    for (long i = 0; i < 98; i++) {
        long at = -1;
        ASSERT_EQ(indexmap_indexfromdata(m, indexmap_datafromindex(m, i), &at), 0);
        EXPECT_EQ(at, i);
    }
    EXPECT_EQ(indexmap_datafromindex(m, 0), &v[1]);
    // v[1] to v[49] now take positions 0 to 48, so with v[50] gone, v[51] is at 49.
    EXPECT_EQ(indexmap_datafromindex(m, 49), &v[51]);
    EXPECT_EQ(indexmap_datafromindex(m, 98), nullptr);
    EXPECT_EQ(indexmap_delete(m, &v[50]), -1);
    indexmap_free(m);

    t_indexmap *n = indexmap_new();
    for (int i = 0; i < 99; i++)
        indexmap_append(n, &v[i]);
    // The insert brings the count to 100 and the map grows already, whereas the appends above
    // reached 100 without growing.
    indexmap_insert(n, 0, &v[118]);
    EXPECT_EQ(indexmap_getcapacity(n), 200) << "an insert that would fill it";
    EXPECT_EQ(indexmap_datafromindex(n, 1), &v[0]);
    indexmap_free(n);
}

// Random inserts, deletes, multiple deletes, sorts and reorders against a
// plain vector: every value keeps the position it has there.
TEST(IndexMap, PositionsMatchAPlainListThroughMixedChanges)
{
    // The values are addresses inside this one array, so comparing them with <= in the sort is
    // well defined. The vector is not resized, which keeps them valid.
    std::vector<long> pool(3000);
    std::vector<void *> model;
    t_indexmap *m = indexmap_new();
    // A fixed seed gives the same steps on each run, so a failing step number can be reproduced.
    unsigned seed = 7;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the remainder is taken.
        return (seed >> 8) % n;
    };
    // Draws until it finds a value the model lacks. It ends only while the model holds fewer than
    // the 3000 values of the pool; the mix of steps below keeps it far smaller.
    auto absent = [&]() -> void * {
        for (;;) {
            void *p = &pool[next((unsigned)pool.size())];
            if (std::find(model.begin(), model.end(), p) == model.end())
                return p;
        }
    };
    for (int step = 0; step < 4000; step++) {
        const unsigned op = next(100);
        // Of 100 draws, 55 add, 33 delete one, 8 delete several, 2 sort and 2 reverse. An empty
        // model forces an addition, since the other branches pick from it and next(0) would divide
        // by zero.
        if (op < 55 || model.empty()) {
            void *p = absent();
            // The range includes the size itself, so inserting right at the end is covered too.
            const long at = (long)next((unsigned)model.size() + 1);
            if (op % 2) {
                ASSERT_EQ(indexmap_insert(m, at, p), 0);
                model.insert(model.begin() + at, p);
            } else {
                ASSERT_EQ(indexmap_append(m, p), 0);
                model.push_back(p);
            }
        } else if (op < 88) {
            void *p = model[next((unsigned)model.size())];
            ASSERT_EQ(indexmap_delete(m, p), 0);
            model.erase(std::find(model.begin(), model.end(), p));
        } else if (op < 96) {
            // One value is absent and the two drawn from the model may be the same, so the
            // deletion also meets unknown and repeated values. Braces evaluate from left to right,
            // which keeps the random sequence fixed.
            std::vector<void *> gone = {absent(), model[next((unsigned)model.size())],
                                        model[next((unsigned)model.size())]};
            indexmap_delete_multi(m, 3, gone.data());
            for (void *p : gone)
                model.erase(std::remove(model.begin(), model.end(), p), model.end());
        } else if (op < 98) {
            // The comparison answers nonzero when a may stay before b, which orders by address
            // like the plain sort of the model. No value occurs twice, so ties do not arise.
            indexmap_sort(m, [](void *, void *a, void *b) -> long { return a <= b; }, nullptr);
            std::stable_sort(model.begin(), model.end());
        } else {
            // The new order is the current one reversed: the same values, each once, as
            // indexmap_setorder requires.
            std::vector<void *> order(model.rbegin(), model.rend());
            ASSERT_EQ(indexmap_setorder(m, order.data(), (long)order.size()), 0);
            model = order;
        }
        ASSERT_EQ(indexmap_getsize(m), (long)model.size()) << "step " << step;
        // The size is checked on every step, but the full comparison walks the whole list, so it
        // runs on every 50th step and on the last 49.
        if (step % 50 == 0 || step > 3950)
            for (size_t i = 0; i < model.size(); i++) {
                long at = -1;
                ASSERT_EQ(indexmap_indexfromdata(m, model[i], &at), 0) << "step " << step;
                ASSERT_EQ(at, (long)i) << "step " << step;
                ASSERT_EQ(indexmap_datafromindex(m, (long)i), model[i]);
            }
    }
    // Makes sure the run did not end nearly empty. It also means the list below really repeats a
    // value: its length is right, but it names one value throughout and must be refused.
    EXPECT_GT(model.size(), 10u);
    std::vector<void *> twice(model.size(), model[0]);
    EXPECT_EQ(indexmap_setorder(m, twice.data(), (long)twice.size()), -1) << "a value twice";
    indexmap_free(m);
}

} // namespace
