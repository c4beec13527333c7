// The inspector: its rows (editor types, order, common attributes,
// categories and filters), value edits as undo steps, the value services
// (frozen values, dirty test, paste), the recents, and its windows.
#include "ui/inspector/inspector_internal.h"
#include "ui/inspector/jinspector.h"
#include "ui/inspector/editstep.h"
#include "ui/inspector/tests/rownames.h"
#include "tests/support/symbols.h"

#include "kernel/data/dictionary.h"
#include "kernel/files/path.h"
#include "kernel/files/searchpath.h"
#include "kernel/sysmem.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/patcherview/tests/viewtest.h"

#include <cstring>
#include <functional>
#include <stdexcept>

using vektest::S;

using viewtest::box;
using viewtest::document;
using viewtest::pump;
using inspector::row_passes_text;
using inspector::selectview;

namespace {


// The tests' box: a user-interface box of its own attributes, each a long
// unless said, with the settings the rows read.
struct insptest {
    // The box has to stay the first member: the tests take a _jbox pointer, cast it to an object
    // pointer and read the attributes below through it, which works just because both addresses
    // are the same.
    _jbox box;
    // Plain longs reached by offset. The undo tests count on alpha being 0 in a freshly loaded
    // box.
    long alpha, beta, gamma, delta, epsilon, onoff;
    // The arrays of four doubles must match the "float64" type and the count of 4 given at
    // registration, since the attributes write straight into them by offset.
    double vals[4], fontsize, textcolor[4], rim[4];
};

// Set once at the end of insptest_register(); insptest_new() allocates from it, and a non-null
// value tells later registrations to stop.
vekclass *s_insptest = nullptr;

// Makes a box from its dictionary. Without a dictionary, or when jbox_new() fails, the half-made
// object is freed and the caller gets null.
void *insptest_new(symbol *, long argc, atom *argv)
{
    _dictionary *d = object_dictionaryarg(argc, argv);
    auto *x = (insptest *)object_alloc(s_insptest);
    if (!d || jbox_new(&x->box, 0, argc, argv) != VEK_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box points back at the object that owns it, which here is the same struct. This comes
    // before the attributes are read and before jbox_ready().
    x->box.b_object = (object *)x;
    // The default colour goes in ahead of attr_dictionary_process(), so a textcolor saved in the
    // dictionary replaces it; the other way round, the saved one would be lost.
    for (double &v : x->textcolor)
        v = 0.5;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// The box part alone needs releasing: the other fields are numbers held inside the struct.
void insptest_free(insptest *x) { jbox_free(&x->box); }

// Builds the test class so that its attributes cover the cases the tests ask about: positive,
// missing and negative orders, categories with and without a hash, styled and unstyled values, and
// a label that differs from its name.
void insptest_register()
{
    // SetUp() calls this before each test, but the class is to be registered once per process.
    if (s_insptest)
        return;
    vekclass *c = class_new("insptest", (method)insptest_new, (method)insptest_free, sizeof(insptest), nullptr,
                            ATOM_GIMME, 0L);
    class_setflags(c, CLASS_FLAG_BOX);
    jbox_initclass(c, 0);
    // The orders are deliberately out of step with the labels. The sorted rows are delta (1),
    // alpha (3), gamma (no order), beta (-1), epsilon (-2): positive orders ascend at the top, and
    // negative ones count away from zero at the bottom.
    struct Long {
        const char *name, *order, *label;
        long offset;
    } longs[] = {
        {"alpha", "3", "Alpha", (long)offsetof(insptest, alpha)},
        {"beta", "-1", "Beta", (long)offsetof(insptest, beta)},
        {"gamma", nullptr, "Gamma", (long)offsetof(insptest, gamma)},
        {"delta", "1", "Delta", (long)offsetof(insptest, delta)},
        {"epsilon", "-2", "Epsilon", (long)offsetof(insptest, epsilon)},
    };
    for (const Long &l : longs) {
        class_addattr(c, attr_offset_new(l.name, S("long"), 0, nullptr, nullptr, l.offset));
        // gamma gets no "order" at all rather than an order of 0, so it stands for the attributes
        // that leave their place to the label.
        if (l.order)
            class_attr_addattr_parse(c, l.name, "order", S("long"), 0, l.order);
        class_attr_addattr_parse(c, l.name, "label", S("symbol"), 0, l.label);
        class_attr_addattr_parse(c, l.name, "category", S("symbol"), 0, "Order");
    }
    class_addattr(c, attr_offset_new("onoff", S("long"), 0, nullptr, nullptr, (long)offsetof(insptest, onoff)));
    class_attr_addattr_parse(c, "onoff", "style", S("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "onoff", "category", S("symbol"), 0, "#Zeta");
    // Four values and no style, so the editor type has to come from the type and count; the test
    // expects "text".
    class_addattr(c, attr_offset_array_new("vals", S("float64"), 4, 0, nullptr, nullptr, -1,
                                           (long)offsetof(insptest, vals)));
    class_attr_addattr_parse(c, "vals", "category", S("symbol"), 0, "#Beta");
    class_addattr(c, attr_offset_new("fontsize", S("float64"), 0, nullptr, nullptr, (long)offsetof(insptest, fontsize)));
    class_attr_addattr_parse(c, "fontsize", "style", S("symbol"), 0, "enum");
    class_attr_addattr_parse(c, "fontsize", "enumvals", S("atom"), 0, "9 10 12");
    class_attr_addattr_parse(c, "fontsize", "category", S("symbol"), 0, "Text");
    // Two colours with the same settings, told apart by name to find their offsets. Their starting
    // values differ: textcolor begins at 0.5 in each component, while rim is left as allocated.
    for (const char *n : {"textcolor", "rim"}) {
        class_addattr(c, attr_offset_array_new(n, S("float64"), 4, 0, nullptr, nullptr, -1,
                                               !strcmp(n, "rim") ? (long)offsetof(insptest, rim)
                                                                 : (long)offsetof(insptest, textcolor)));
        class_attr_addattr_parse(c, n, "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, n, "category", S("symbol"), 0, "Color");
    }
    // The inner quotes keep the two words together as one symbol when the text is parsed. The
    // label also gives the filter test a row that matches "COL" by label, as the name "rim" does
    // not contain it.
    class_attr_addattr_parse(c, "rim", "label", S("symbol"), 0, "\"Rim Color\"");
    // Boxes in a patcher are looked up by class name in the "box" namespace, so the class must be
    // there before a document with an insptest in it is loaded.
    class_register(S("box"), c);
    s_insptest = c;
}

std::vector<std::string> names(t_jinspector *x) { return row_names(x); }

// Keeps the wanted names in the order of the full list, not in the order they are asked for, so
// that comparing the result tests the order of the rows and ignores the attributes common to
// boxes.
std::vector<std::string> only(const std::vector<std::string> &all, std::initializer_list<const char *> wanted)
{
    std::vector<std::string> out;
    for (const std::string &n : all)
        for (const char *w : wanted)
            if (n == w)
                out.push_back(n);
    return out;
}

// Fixture with three boxes of the test class and one "vtestbox" of another class. The inspector
// under test is itself a box in the same patcher, so it has to be removed as a box and not merely
// freed.
class Inspector : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        // Both classes must exist before load(), which creates the document's boxes by class name.
        jinspector_initclass();
        insptest_register();
        load(document({box("insptest", "a", 10, 10, 40, 20), box("insptest", "b", 10, 40, 40, 20),
                       box("insptest", "c", 10, 70, 40, 20), box("vtestbox", "t", 10, 100, 40, 20)}));
    }
    void TearDown() override
    {
        // The inspector goes first, while the boxes it inspects and the patcher that holds it
        // still exist. A test that has deleted it already sets insp_ to null to prevent a second
        // deletion.
        if (insp_)
            jpatcher_deleteobj((_jpatcher *)patcher(), (_jbox *)insp_);
        insp_ = nullptr;
        viewtest::ViewTest::TearDown();
    }
    // An inspector box in the patcher on the named boxes.
    t_jinspector *inspect(std::initializer_list<const char *> ids, long boxtarget = 1)
    {
        // The inspector is made as a saved box would be, from a "box" dictionary inside an outer
        // one, with the inspected boxes passed as a list of addresses.
        _dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("vekclass"), S("inspector"));
        dictionary_appendlong(d, S("boxtarget"), boxtarget);
        std::vector<atom> addresses;
        for (const char *id : ids) {
            atom a;
            // The pointer travels as an integer atom, going through a pointer-sized integer so
            // that no bits are lost on the way.
            atom_setlong(&a, (t_atom_long)(t_ptr_int)boxnamed(id));
            addresses.push_back(a);
        }
        dictionary_appendatoms(d, S("inspectees"), (long)addresses.size(), addresses.data());
        _dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, S("box"), (object *)d);
        insp_ = (t_jinspector *)newobject_fromdictionary((_jpatcher *)patcher(), outer);
        // Freeing the outer dictionary takes the inner one with it, so d must not be freed
        // separately.
        object_free(outer);
        return insp_;
    }
    // The cast relies on the box being at the start of its object's struct.
    object *obj(const char *id) { return (object *)boxnamed(id); }
    t_jinspector *insp_ = nullptr;
};

TEST_F(Inspector, EditorTypesFollowTheStyleAndTheType)
{
    const std::pair<const char *, const char *> cases[] = {
        {"fontsize", "fontsize"}, // "enum" on a font size edits as a font-size field
        {"vals", "text"},         // float64 of 4 values without a style
        {"onoff", "onoff"},
        {"alpha", "number"},
        {"textcolor", "rgba"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(object_attr_geteditortype(obj("a"), S(c.first)), S(c.second)) << c.first;
}

TEST_F(Inspector, RowsGoByOrderThenLabelAndADescendingSortReversesAll)
{
    t_jinspector *x = inspect({"a"});
    ASSERT_NE(x, nullptr);
    // View 3 is the one that lists the attributes without narrowing them to basic, layout or
    // recent ones; it has the same number as the "All" tab in the window.
    selectview(x, 3);
    const std::initializer_list<const char *> ordered = {"alpha", "beta", "gamma", "delta", "epsilon"};
    EXPECT_EQ(only(names(x), ordered), (std::vector<std::string>{"delta", "alpha", "gamma", "beta", "epsilon"}));
    // A direction of 0 sorts descending. The whole sequence is mirrored, so gamma stays in the
    // middle and the negative orders move to the top.
    jdataview_sort(x->dv, S("name"), 0);
    EXPECT_EQ(only(names(x), ordered), (std::vector<std::string>{"epsilon", "beta", "gamma", "alpha", "delta"}));
}

TEST_F(Inspector, SeveralBoxesShowOnlyTheAttributesAllHaveInTheFirstBoxsOrder)
{
    t_jinspector *x = inspect({"a", "t"});
    ASSERT_NE(x, nullptr);
    selectview(x, 3);
    std::vector<std::string> shown = names(x);
    // An empty view would let the loop below pass without checking a single row.
    ASSERT_FALSE(shown.empty());
    for (const std::string &n : shown) {
        EXPECT_NE(object_attr_get(obj("t"), S(n.c_str())), nullptr) << n;
        EXPECT_FALSE(object_attr_unique(obj("a"), S(n.c_str())) || object_attr_unique(obj("t"), S(n.c_str()))) << n;
    }
    // alpha belongs to the test class and not to "vtestbox", so two boxes together have no such
    // row. The next line finds it with "a" alone, which shows that the second box is what removed
    // it.
    EXPECT_EQ(jinspector_getrow(x, S("alpha")), nullptr);
    EXPECT_NE(jinspector_getrow(inspect({"a"}), S("alpha")), nullptr);
}

TEST_F(Inspector, CategoriesSortPlainNamesFirstAndAreTitledWithoutTheHash)
{
    t_jinspector *x = inspect({"a"});
    ASSERT_NE(x, nullptr);
    symbol **cats = nullptr;
    long n = jinspector_getcategories(x, &cats);
    std::vector<std::string> order;
    for (long i = 0; i < n; i++)
        order.push_back(cats[i]->name);
    // The caller frees the array but not the symbols in it.
    sysmem_freeptr(cats);
    // A missing name gives the length of the list, which is beyond each real position, so a
    // comparison fails when the name on its left is absent.
    auto at = [&](const char *name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Plain names come in alphabetical order, followed by the names with a hash, also in
    // alphabetical order: Color, Order, Text, #Beta, #Zeta.
    EXPECT_LT(at("Color"), at("Order"));
    EXPECT_LT(at("Order"), at("Text"));
    EXPECT_LT(at("Text"), at("#Beta"));
    EXPECT_LT(at("#Beta"), at("#Zeta"));
    // The hash affects the sorting and stays in the category's name; the section title built for
    // the view drops it.
    selectview(x, 3);
    std::vector<std::string> titles;
    for (long i = 0; i < jdataview_numsections(x->dv); i++)
        titles.push_back(jdataview_section_getname(x->dv, jdataview_getnthsection(x->dv, i))->name);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Beta"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "#Beta"), titles.end());
}

TEST_F(Inspector, TheFilterTextFindsNamesAndLabelsWithoutRegardToCase)
{
    t_jinspector *x = inspect({"a"});
    ASSERT_NE(x, nullptr);
    jinspector_setfiltertext(x, S("COL"));
    selectview(x, 3);
    std::vector<std::string> shown = names(x);
    // textcolor matches by its name and rim by its label "Rim Color", both in lower or mixed case
    // against the upper-case "COL".
    for (const char *n : {"textcolor", "rim"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), n), shown.end()) << n;
    for (const std::string &n : shown)
        EXPECT_TRUE(row_passes_text(jinspector_getrow(x, S(n.c_str())), S("COL"))) << n;
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "alpha"), shown.end());
}

TEST_F(Inspector, AValueForThreeBoxesIsOneTransactionOfAStepABox)
{
    t_jinspector *x = inspect({"a", "b", "c"});
    ASSERT_NE(x, nullptr);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(c, nullptr);
    atom seven;
    atom_setlong(&seven, 7);
    // One call with one atom writes 7 to the three boxes.
    jinspector_editvalue(x, jinspector_getrow(x, S("alpha")), 1, &seven);
    for (const char *id : {"a", "b", "c"})
        EXPECT_EQ(object_attr_getlong(obj(id), S("alpha")), 7) << id;
    EXPECT_STREQ(jpatchercontroller_topundoname(c), jpatchercontroller_localizedname(S("attrchange")));
    // A single undo takes alpha back to 0 in the three boxes. That nothing remains to undo
    // afterwards shows both that there was one step and that making the inspector box left none of
    // its own.
    jpatchercontroller_undo(c);
    for (const char *id : {"a", "b", "c"})
        EXPECT_EQ(object_attr_getlong(obj(id), S("alpha")), 0) << id;
    EXPECT_FALSE(jpatchercontroller_canundo(c));
}

// Each way of editing a value leaves exactly one undo step and no
// transaction open: a command, the cell's begin and end (begun twice, or
// with a command's edit inside), a paste, a guarded edit left early or by
// a throw, and an inspector freed in the middle of a cell's edit.
TEST_F(Inspector, EveryValueEditIsOneUndoStepAndClosesItsTransaction)
{
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *name;
        long steps, alpha; // undo steps made, alpha of "a" after
        std::function<void(t_jinspector *, t_attreditor *)> edit;
    };
    auto value = [](long v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    // Writes through the data view, as an edit in the table's cell does, instead of calling
    // jinspector_editvalue() directly.
    auto cell = [&](t_jinspector *x, t_attreditor *row, long v) {
        atom a = value(v);
        jdataview_setcellvalue((t_jdataview *)jinspector_getdataview(x), S("value"), row, 1, &a);
    };
    auto begin = [](t_jinspector *x, t_attreditor *row) {
        jdataview_begincellchange((t_jdataview *)jinspector_getdataview(x), S("value"), row);
    };
    auto end = [](t_jinspector *x, t_attreditor *row) {
        jdataview_endcellchange((t_jdataview *)jinspector_getdataview(x), S("value"), row);
    };
    // The alpha figures are the last value each edit writes, so the dragged cell, which passes
    // through 3, must end at 5. After the undo each of them must be back at 0, not at a value in
    // between.
    const Case cases[] = {
        {"command", 1, 4, [&](t_jinspector *x, t_attreditor *row) {
             atom a = value(4);
             jinspector_editvalue(x, row, 1, &a);
         }},
        {"cell dragged", 1, 5, [&](t_jinspector *x, t_attreditor *row) {
             begin(x, row);
             cell(x, row, 3);
             cell(x, row, 5);
             end(x, row);
         }},
        {"cell begun twice", 1, 6, [&](t_jinspector *x, t_attreditor *row) {
             // Two begins are matched by a single end, so a begin on a cell that is already being
             // edited must not open a second transaction.
             begin(x, row);
             begin(x, row);
             cell(x, row, 6);
             end(x, row);
         }},
        {"command inside a cell's edit", 1, 8, [&](t_jinspector *x, t_attreditor *row) {
             begin(x, row);
             cell(x, row, 7);
             // The command finds the cell's transaction open and has to join it: 7 and then 8 are
             // written, but one undo goes back to 0.
             atom a = value(8);
             jinspector_editvalue(x, row, 1, &a);
             end(x, row);
         }},
        {"paste", 1, 3, [&](t_jinspector *x, t_attreditor *row) {
             _dictionary *d = dictionary_new();
             atom a = value(3);
             dictionary_appendatoms(d, S("alpha"), 1, &a);
             jinspector_paste(x, row, d);
             object_free(d);
         }},
        {"guard left early", 0, 0, [&](t_jinspector *x, t_attreditor *row) {
             inspector::ValueEdit edit(x, row);
             // The row exists, so the lambda returns before set() and the guard's destructor is
             // left to close the edit. With no value written, no undo step may appear.
             if (row)
                 return;
             edit.set(0, nullptr);
         }},
        {"guard left by a throw", 1, 9, [&](t_jinspector *x, t_attreditor *row) {
             try {
                 inspector::ValueEdit edit(x, row);
                 atom a = value(9);
                 edit.set(1, &a);
                 // Unwinding destroys the guard before the handler runs, so the transaction is
                 // closed by then. The 9 already written stays and counts as a step.
                 throw std::runtime_error("after the value");
             } catch (const std::runtime_error &) {
             }
         }},
        {"inspector freed in a cell's edit", 1, 2, [&](t_jinspector *x, t_attreditor *row) {
             begin(x, row);
             cell(x, row, 2);
             // No endcellchange comes in this case, so freeing the inspector has to close the
             // edit. insp_ is cleared because the loop below would otherwise delete the same box
             // again.
             jpatcher_deleteobj((_jpatcher *)patcher(), (_jbox *)x);
             insp_ = nullptr;
         }},
    };
    _undomanager *undo = jpatchercontroller_getundomanager(c);
    for (const Case &k : cases) {
        // Resets alpha directly on the object, before the undo size is read, so that the reset
        // cannot be counted as part of the edit.
        object_attr_setlong(obj("a"), S("alpha"), 0);
        t_jinspector *x = inspect({"a"});
        ASSERT_NE(x, nullptr) << k.name;
        t_atom_long before = undomanager_getsize(undo, 0);
        k.edit(x, jinspector_getrow(x, S("alpha")));
        EXPECT_FALSE(jpatchercontroller_insidetransaction(c)) << k.name;
        EXPECT_EQ(undomanager_getsize(undo, 0) - before, k.steps) << k.name;
        EXPECT_EQ(object_attr_getlong(obj("a"), S("alpha")), k.alpha) << k.name;
        // Closes whatever a failed case has left open, so that the failure is reported once and
        // does not spill over into the cases after it.
        while (jpatchercontroller_insidetransaction(c))
            jpatchercontroller_endtransaction(c);
        // With no step made, an undo here would take back something that does not belong to this
        // case.
        if (k.steps) {
            jpatchercontroller_undo(c); // the whole edit at once
            EXPECT_EQ(object_attr_getlong(obj("a"), S("alpha")), 0) << k.name;
        }
        if (insp_)
            jpatcher_deleteobj((_jpatcher *)patcher(), (_jbox *)insp_);
        insp_ = nullptr;
    }
}

TEST_F(Inspector, AFrozenValueComesBackAndItsTextShowsInTheLabel)
{
    object *a = obj("a");
    object_attr_setlong(a, S("alpha"), 4);
    object_attr_freeze(a, S("alpha"), 1);
    EXPECT_TRUE(object_attr_frozen(a, S("alpha")));
    EXPECT_TRUE(frozen_comparevalue(a, S("alpha")));
    object_attr_setlong(a, S("alpha"), 9);
    EXPECT_FALSE(frozen_comparevalue(a, S("alpha")));
    t_jinspector *x = inspect({"a", "b"});
    ASSERT_NE(x, nullptr);
    char text[256] = "";
    // The buffer's size is passed as a pointer-sized value because the arguments of an untyped
    // message are not converted for the receiver.
    object_method(x, S("getcelltext"), S("name"), jinspector_getrow(x, S("alpha")), text, (void *)256);
    // The braces show the frozen 4 and not the current 9, even though "b" is inspected too and is
    // not frozen.
    EXPECT_STREQ(text, "Alpha {4}");
    object_attr_freeze(a, S("alpha"), 0);
    EXPECT_FALSE(object_attr_frozen(a, S("alpha")));
    object_attr_freeze(a, S("alpha"), 1); // frozen again, at the value of now
    EXPECT_TRUE(object_attr_frozen(a, S("alpha")));
    EXPECT_TRUE(frozen_comparevalue(a, S("alpha")));
}

TEST_F(Inspector, APastedValueIsTakenOnlyWhereItFits)
{
    // The key is the name the value was copied under and the attribute is the one it is pasted on.
    // When the two differ, the value has to fit the target: 1 is accepted for an on/off attribute,
    // but 2 is refused and leaves the 0.
    struct Case {
        const char *key, *value, *attribute;
        long applied;
        const char *after;
    } cases[] = {
        {"other", "1", "onoff", 0, "1"},                 // 1 on an on/off attribute of another name
        {"other", "2", "onoff", -1, "0"},                // 2 does not fit
        {"other", "0.1 0.2 0.3 1.", "rim", 0, "0.1 0.2 0.3 1."},
        {"other", "0.5 0.5", "rim", -1, "0. 0. 0. 0."},  // two atoms on a four-atom colour
        {"alpha", "5", "alpha", 0, "5"},                 // the attribute's own name
    };
    for (const Case &c : cases) {
        object *o = obj("b");
        // Both targets start from zero each time, so a refused paste can be told from an accepted
        // one by the text read at the end.
        object_attr_setlong(o, S("onoff"), 0);
        const double none[4] = {0, 0, 0, 0};
        object_attr_setdouble_array(o, S("rim"), 4, none);
        _dictionary *d = dictionary_new();
        long ac = 0;
        atom *av = nullptr;
        // With a count of 0 and a null pointer, the parser allocates the atoms itself, which is
        // why they are freed here once they are in the dictionary.
        atom_setparse(&ac, &av, c.value);
        dictionary_appendatoms(d, S(c.key), ac, av);
        sysmem_freeptr(av);
        // Any non-zero result is folded to -1, so the test depends on success or failure and not
        // on a particular error code.
        EXPECT_EQ(c.applied == 0 ? 0 : -1, dictionary_applyattributes(d, o, S(c.attribute)) == 0 ? 0 : -1) << c.value;
        long size = 0;
        char *text = nullptr;
        object_attr_gettext_frozen(o, S(c.attribute), 0, &size, &text);
        EXPECT_STREQ(text, c.after) << c.value;
        if (size)
            sysmem_freeptr(text);
        object_free(d);
    }
}

TEST_F(Inspector, PastingAColourOnTwoBoxesIsOneUndoableStep)
{
    t_jinspector *x = inspect({"b", "c"});
    ASSERT_NE(x, nullptr);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    _dictionary *d = dictionary_new();
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, "0.1 0.2 0.3 1.");
    dictionary_appendatoms(d, S("textcolor"), ac, av);
    sysmem_freeptr(av);
    // The dictionary holds a textcolor and the row is rim, so this is a paste across names,
    // accepted because both are colours of four values.
    jinspector_paste(x, jinspector_getrow(x, S("rim")), d);
    object_free(d);
    for (const char *id : {"b", "c"}) {
        double v[4] = {};
        object_attr_getdouble_array(obj(id), S("rim"), 4, v);
        EXPECT_DOUBLE_EQ(v[1], 0.2) << id;
    }
    // A paste is named differently from a typed value, which the undo menu shows as "attrchange".
    EXPECT_STREQ(jpatchercontroller_topundoname(c), jpatchercontroller_localizedname(S("pasteattr")));
    jpatchercontroller_undo(c);
    double v[4] = {};
    // Checks the second box of the two: if each box had its own step, one undo would leave 0.2 in
    // one of them.
    object_attr_getdouble_array(obj("c"), S("rim"), 4, v);
    EXPECT_DOUBLE_EQ(v[1], 0);
}

TEST_F(Inspector, TheRowDroppedOnABoxMakesAMessageWiredToIt)
{
    t_jinspector *x = inspect({"a"});
    ASSERT_NE(x, nullptr);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    long before = (long)jpatcher_get_count((_jpatcher *)patcher());
    // The row comes from the inspector on "a" but is dropped on "b". The message holds the
    // attribute's name and a "$1" for the value to come.
    _jbox *made = attreditor_makeobject(jinspector_getrow(x, S("patching_rect")), (_jpatcher *)patcher(), boxnamed("b"));
    ASSERT_NE(made, nullptr);
    long size = 0;
    char *text = nullptr;
    object_method(jbox_get_object(made), S("gettext"), &size, &text);
    EXPECT_STREQ(text, "patching_rect $1");
    sysmem_freeptr(text);
    EXPECT_EQ(jpatcher_get_count((_jpatcher *)patcher()), before + 1);
    // One undo is enough to remove what the drop added.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_get_count((_jpatcher *)patcher()), before);
}

TEST_F(Inspector, TheDirtyTestComparesWithTheTransformDefaults)
{
    vektest::TempFolder tmp;
    tmp.file("transform-defaults.json", "{\"insptest\": {\"vals\": [0.5, 0.5, 0.5, 0.5], \"name\": [\"##uniqueid##\"]}}");
    short folder = path_new_from_folder(tmp.root().c_str());
    path_searchpath_add(folder, 0);
    // The defaults are dropped after the folder joins the search path, so that the next dirty test
    // reads them from the file just written.
    transformdefaults_reset();
    object *a = obj("a");
    // The comparison allows for rounding: 0.50000005 still counts as the default 0.5, while
    // 0.5000002 does not.
    struct Case {
        double off;
        long dirty;
    } cases[] = {{0.00000005, 0}, {0.0000002, 1}};
    for (const Case &c : cases) {
        const double v[4] = {0.5 + c.off, 0.5, 0.5, 0.5};
        object_attr_setdouble_array(a, S("vals"), 4, v);
        EXPECT_EQ(object_attr_getdirty(a, S("vals")), c.dirty) << c.off;
    }
    // vals still holds 0.5000002 from the last case, so the 0 that follows comes from the cleaning
    // and not from the value.
    object_attr_cleanall(a);
    EXPECT_EQ(object_attr_getdirty(a, S("vals")), 0); // untouched since
    object_attr_setlong(a, S("gamma"), 3);
    EXPECT_EQ(object_attr_getdirty(a, S("gamma")), 1); // no default for it
    // Forgets this test's defaults so that they do not carry over into later tests.
    transformdefaults_reset();
}

TEST_F(Inspector, RecentsKeepFourBoxAttributesNewestFirstAndComeBackFromTheirFile)
{
    // The recents are shared by the whole process, so they are cleared at both ends of the test.
    jinspector_recents_clear();
    object *a = obj("a");
    // After five names the list is presentation, annotation, hidden, hint, with varname pushed out
    // as the fifth. Adding hint again moves it to the front instead of listing it twice.
    for (const char *n : {"varname", "hint", "hidden", "annotation", "presentation", "hint"})
        jinspector_addrecent(a, S(n), 1);
    // The last argument tells an attribute common to boxes (1) from one of the object's class (0).
    // The first kind is read back with a null class, the second under "insptest".
    jinspector_addrecent(a, S("alpha"), 0);
    symbol **got = nullptr;
    long n = jinspector_getrecents(nullptr, &got);
    std::vector<std::string> box;
    for (long i = 0; i < n; i++)
        box.push_back(got[i]->name);
    sysmem_freeptr(got);
    EXPECT_EQ(box, (std::vector<std::string>{"hint", "presentation", "annotation", "hidden"}));
    vektest::TempFolder tmp;
    short folder = path_new_from_folder(tmp.root().c_str());
    jinspector_recents_save(folder);
    // Cleared between saving and loading, so what is found afterwards can only have come from the
    // file.
    jinspector_recents_clear();
    jinspector_recents_load(folder);
    n = jinspector_getrecents(S("insptest"), &got);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0], S("alpha"));
    sysmem_freeptr(got);
    EXPECT_EQ(jinspector_getrecents(nullptr, &got), 4);
    sysmem_freeptr(got);
    // a damaged file is reported by name, kept aside and counts as absent
    tmp.file("inspector_recent.vekpref", "{\"jboxattr\": [");
    // Capturing starts after the good load, so the posts searched below belong to the damaged
    // file.
    PostCapture posts;
    jinspector_recents_load(folder);
    bool named = false;
    for (const auto &l : posts.lines())
        named = named || l.text.find("inspector_recent.vekpref") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(tmp.exists("inspector_recent.vekpref"));
    jinspector_recents_clear();
}

TEST_F(Inspector, TheRecentViewNeverShowsThePatchingRectangle)
{
    jinspector_recents_clear();
    // The rectangle is recorded as a recent like any other; it is the view that has to leave it
    // out. The exact comparison below also proves that alpha still shows.
    jinspector_addrecent(obj("a"), S("patching_rect"), 1);
    jinspector_addrecent(obj("a"), S("alpha"), 0);
    t_jinspector *x = inspect({"a"});
    ASSERT_NE(x, nullptr);
    selectview(x, 2);
    EXPECT_EQ(names(x), (std::vector<std::string>{"alpha"}));
    jinspector_recents_clear();
}

} // namespace
