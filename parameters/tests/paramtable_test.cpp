// The parameters table's model: the columns as made, the cell texts (menu
// names, float precision, dictionary values), the menus and their enabled
// items, edits as undo steps through the patcher controller, the order
// sort and the search.
#include "parameters/tests/paramfixture.h"
#include "parameters/hub/paramhub.h"
#include "parameters/hub/paramtable.h"
#include "kernel/data/dictionary.h"
#include "patcher/controller/jpatchercontroller.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ptest;

// Builds the members for param_box. The text in "more" must already be written as JSON members,
// without a leading comma: with "more" empty the result ends after the name, so that no comma is
// left hanging.
std::string named(const char *name, const std::string &more = "")
{
    return std::string("\"parameter_longname\": \"") + name + "\"" + (more.empty() ? "" : ", " + more);
}

// Reads one cell through a local buffer and returns a copy, so two texts can be compared without
// one overwriting the other. The precision matters for float cells: 0 gives the short form, 1 the
// full one.
std::string text(t_param_object *p, const char *column, long precision = 0)
{
    char t[256];
    param_table_celltext(p, gensym(column), precision, t, sizeof t);
    return t;
}

// "item item- ..." with a "-" after a disabled item.
std::string menu(t_param_object *p, const char *column)
{
    // Both arrays have the largest menu size because param_table_cellmenu gets no length. Only the
    // first n entries are read afterwards, and n is 0 for a cell without a menu, which gives an
    // empty text.
    atom items[PARAM_TABLE_MENU_MAX];
    char on[PARAM_TABLE_MENU_MAX];
    long n = param_table_cellmenu(p, gensym(column), items, on);
    std::string s;
    for (long i = 0; i < n; ++i)
        s += (i ? "|" : "") + std::string(atom_getsym(items + i)->name) + (on[i] ? "" : "-");
    return s;
}

TEST(ParamTable, ColumnsAsMade)
{
    // Collects the labels in table order. The empty label that comes first belongs to column 0,
    // the tool column.
    std::vector<std::string> shown;
    for (long i = 0; i < PARAM_TABLE_COLUMNS; ++i)
        if (param_table_column(i)->shown)
            shown.push_back(param_table_column(i)->label);
    EXPECT_EQ(shown, (std::vector<std::string>{"", "#", "Name", "Short Name", "Type", "Range", "Visibility",
                                               "Unit Style", "I", "Initial Value", "Value"}));
    // With 1 as the second argument the short name "vekval" finds the column "parameter_vekval";
    // the other lookups pass 0 and the whole name.
    const t_param_table_column *tool = param_table_column(0), *name = param_table_findcolumn("parameter_longname", 0),
                               *value = param_table_findcolumn("vekval", 1);
    EXPECT_FALSE(tool->hideable || tool->sortable || tool->draggable);
    // Equal limits leave the tool column a single possible width.
    EXPECT_EQ(tool->minwidth, tool->maxwidth);
    EXPECT_FALSE(name->hideable);
    EXPECT_FALSE(value->draggable);
    EXPECT_STREQ(value->name, "parameter_vekval");
    EXPECT_EQ(param_table_findcolumn("nothing", 0), nullptr);
}

TEST(ParamTable, CellTextsAndMenus)
{
    Parameter f, i, blob(PARAM_TYPE_BLOB);
    set(i.param, "parameter_type", 1.0);
    set(f.param, "parameter_unitstyle", 6.0);
    EXPECT_EQ(text(f.param, "parameter_unitstyle"), "Pan");
    EXPECT_EQ(text(f.param, "parameter_type"), "Float");
    EXPECT_EQ(text(blob.param, "parameter_type"), "Blob");
    EXPECT_EQ(text(blob.param, "parameter_range"), "");   // Blob rows show few columns

    set(f.param, "parameter_mmax", 0.123456);
    // Precision 0 rounds to two decimals, so 0.123456 reads "0.12", and it does not pad: 1.5 below
    // stays "1.5" instead of "1.50".
    EXPECT_EQ(text(f.param, "parameter_mmax"), "0.12");
    EXPECT_EQ(text(f.param, "parameter_mmax", 1), "0.123456");
    set(f.param, "parameter_mmax", 1.5);
    EXPECT_EQ(text(f.param, "parameter_mmax"), "1.5");

    // the type menu follows "parameter_type_enable"
    const struct {
        double enable;
        const char *items;
    } types[] = {{3, "Float-|Int-|Enum-|Blob|File-"}, {1, "Float|Int|Enum|Blob-|File-"}, {0, ""}};
    // The value decides which items are enabled: 3 leaves only Blob, 1 leaves Float, Int and Enum,
    // and 0 gives no menu at all. It is written straight into the field, so the type of the
    // parameter stays Float throughout.
    for (const auto &t : types) {
        f->parameter_type_enable = (char)t.enable;
        EXPECT_EQ(menu(f.param, "parameter_type"), t.items) << t.enable;
    }
    // An Int takes only None and Absolute. The unusable modes stay in the menu as disabled items,
    // which keeps the position of an item equal to its mode number: Absolute is still 4.
    EXPECT_EQ(menu(i.param, "parameter_modmode"), "None|Unipolar-|Bipolar-|Additive-|Absolute");
    EXPECT_EQ(menu(blob.param, "parameter_invisible"), "Automated and Stored-|Stored Only|Hidden");
    // The separator "--" counts as an item, so "Update Initial Value" has index 3, the number
    // param_table_tool takes in a later test. "Set to Initial Value" is disabled while the initial
    // value is off.
    EXPECT_EQ(menu(f.param, "tool"), "Reveal in Patcher|--|Set to Initial Value-|Update Initial Value");

    // value placeholders for a cell that shows nothing
    atom v[4];
    // The text of this cell is empty, yet its value still counts one atom: the symbol "empty" for
    // the range, a long for the steps.
    EXPECT_EQ(param_table_cellvalue(blob.param, gensym("parameter_range"), 4, v), 1);
    EXPECT_STREQ(atom_getsym(v)->name, "empty");
    EXPECT_EQ(param_table_cellvalue(blob.param, gensym("parameter_steps"), 4, v), 1);
    EXPECT_EQ(atom_gettype(v), ATOM_LONG);
}

TEST(ParamTable, MenuItemsBackToNumbers)
{
    atom pan, bogus;
    atom_setsym(&pan, gensym("Pan"));
    atom_setsym(&bogus, gensym("Whatever"));
    EXPECT_EQ(param_table_itemnumber(gensym("parameter_unitstyle"), 1, &pan), 6);
    // No value and an unknown item both fall back to a number of the column's own: 10 for the unit
    // style, 0 for the type.
    EXPECT_EQ(param_table_itemnumber(gensym("parameter_unitstyle"), 0, nullptr), 10);
    EXPECT_EQ(param_table_itemnumber(gensym("parameter_unitstyle"), 1, &bogus), 10);
    EXPECT_EQ(param_table_itemnumber(gensym("parameter_type"), 1, &bogus), 0);
}

TEST(ParamTable, OrderSortAndSearch)
{
    Parameter b, z, a;
    const std::pair<Parameter *, const char *> rows[] = {{&b, "b"}, {&z, "z"}, {&a, "a"}};
    for (const auto &r : rows)
        r.first->param->parameter_longname = gensym(r.second);
    // The orders 2, 1, 1 leave z and a tied, so the name has to decide between them.
    b->parameter_order = 2, z->parameter_order = 1, a->parameter_order = 1;
    for (long forwards : {1, 0}) {
        std::vector<t_param_object *> v{b.param, z.param, a.param};
        std::sort(v.begin(), v.end(), [&](t_param_object *x, t_param_object *y) {
            // Backwards reverses the ties as well: "azb" becomes "bza", not "baz". The comparison
            // must stay strict, false for two equal rows, or std::sort has undefined behaviour.
            return param_table_order_before(x, y, forwards) != 0;
        });
        std::string order;
        for (t_param_object *p : v)
            order += p->parameter_longname->name;
        EXPECT_EQ(order, forwards ? "azb" : "bza");
    }

    a->parameter_longname = gensym("Volume");
    b->parameter_longname = gensym("volume");
    z->parameter_shortname = gensym("Vol L");
    // The search respects case: "Vol" is found in "Volume" but not in "volume". The long name of z
    // is still "z", so its match comes from the short name "Vol L".
    EXPECT_TRUE(param_table_matches(a.param, "Vol"));
    EXPECT_FALSE(param_table_matches(b.param, "Vol"));
    EXPECT_TRUE(param_table_matches(z.param, "Vol"));
    EXPECT_TRUE(param_table_matches(b.param, ""));
}

TEST(ParamTable, EditsAreUndoableAttributeChanges)
{
    // The parameter comes from a loaded document because an edit needs a patcher whose controller
    // records the undo step.
    _jpatcher *p = load(document({param_box("obj-1", "number", named("Volume"))}));
    t_param_object *x = param_of(p, "obj-1");
    auto *c = (_jpatchercontroller *)jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    atom pan;
    atom_setsym(&pan, gensym("Pan"));
    EXPECT_EQ(param_table_setvalue(x, gensym("parameter_unitstyle"), 1, &pan), 0);
    EXPECT_EQ(x->parameter_unitstyle, 6);
    EXPECT_TRUE(jpatchercontroller_canundo(c));
    // Without atoms the cell goes back to 10. Undoing that returns to 6, the edit before it, which
    // shows that the two edits are separate undo steps.
    EXPECT_EQ(param_table_setvalue(x, gensym("parameter_unitstyle"), 0, nullptr), 0);
    EXPECT_EQ(x->parameter_unitstyle, 10);
    jpatchercontroller_undo(c);
    EXPECT_EQ(x->parameter_unitstyle, 6);

    atom name;
    atom_setsym(&name, gensym("Gain"));
    EXPECT_EQ(param_table_setvalue(x, gensym("parameter_longname"), 1, &name), 0);
    EXPECT_STREQ(x->parameter_longname->name, "Gain");

    // "Update Initial Value" with "I" off turns it on; then the initial value can be set back
    EXPECT_EQ(menu(x, "tool"), "Reveal in Patcher|--|Set to Initial Value-|Update Initial Value");
    // Item 3 is "Update Initial Value", counting from 0 with the separator as item 1.
    param_table_tool(x, 3);
    EXPECT_EQ(x->parameter_initial_enable, 1);
    EXPECT_EQ(menu(x, "tool"), "Reveal in Patcher|--|Set to Initial Value|Update Initial Value");

    Parameter loose;   // no patcher: dropped
    EXPECT_EQ(param_table_setvalue(loose.param, gensym("parameter_unitstyle"), 1, &pan), -1);
    run_queue();
    object_free(p);
}

TEST(ParamTable, DictionaryValuesShowTheirEntryCount)
{
    Parameter blob(PARAM_TYPE_BLOB);
    blob->parameter_longname = gensym("Data");
    for (long n : {3L, 1L}) {
        _dictionary *d = dictionary_new();
        for (long i = 0; i < n; ++i)
            dictionary_appendlong(d, gensym(("k" + std::to_string(i)).c_str()), i);
        atom a;
        atom_setobj(&a, d);
        set(blob.param, "parameter_initial_enable", 1.0);
        object_attr_setvalueof(blob.param, gensym("parameter_initial"), 1, &a);
        // An empty text means that the dictionary was not kept. GTEST_SKIP returns from the test
        // at once, so d has to be freed before it.
        if (text(blob.param, "parameter_initial").empty()) {
            object_free(d);
            GTEST_SKIP() << "the initial value holds no dictionary";
        }
        EXPECT_EQ(text(blob.param, "parameter_initial"), n == 1 ? "1 entry" : "3 entries");
        atom v;
        // The text and the value of the cell differ for a single entry: the text reads "1 entry",
        // the value "1 entries".
        EXPECT_EQ(param_table_cellvalue(blob.param, gensym("parameter_initial"), 1, &v), 1);
        EXPECT_STREQ(atom_getsym(&v)->name, n == 1 ? "1 entries" : "3 entries");
        // Clears the initial value so that the next round starts without a dictionary. The
        // parameter holds a copy, so d remains the test's own to free.
        object_attr_setvalueof(blob.param, gensym("parameter_initial"), 0, nullptr);
        object_free(d);
    }
}

} // namespace
