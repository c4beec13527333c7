// The calendar rows over a stand-in data model, in a real tree view: a
// header click near its triangle (x <= 24) opens or closes it, one
// further right selects it and tells the model; item rows alternate
// their stripes and the selected one takes the selection colour. Texts
// from the model are cut, never drawn past their bound.
#include "ui/widgets/CalendarItems.h"
#include "ui/widgets/tests/widgettest.h"
#include "ui/widgets/widgets.h"

#include <cstring>

using namespace widgettest;

namespace {

// heard is a pointer because object_alloc hands out plain memory and runs no C++ constructor;
// model_new and model_free make and delete the vector by hand.
struct Model {
    object ob;
    std::vector<std::string> *heard;
};
vekclass *s_model = nullptr;
const char *const kCategories[] = {"Today", "Yesterday"};

// Categories are the numbers 1 and 2 carried in a pointer, hence the - 1. Zero is left free to
// mean no category.
void model_headername(Model *, void *category, const char **out) { *out = kCategories[(t_ptr_int)category - 1]; }
void model_headerselected(Model *x, void *category)
{
    x->heard->push_back("headeritemselected " + std::to_string((t_ptr_int)category));
}
void model_item(Model *, void *, t_ptr_int index, const char **name, symbol **kind, void *)
{
    // Static, so the name handed out stays valid after the call returns.
    static const char *const names[] = {"a.vekpat", "b.vekpat", "c.vekpat"};
    *name = names[index % 3];
    *kind = gensym("JSON");
}
void model_itemselected(Model *x, void *category, t_ptr_int index)
{
    x->heard->push_back("categoryitemselected " + std::to_string((t_ptr_int)category) + " " + std::to_string(index));
}

object *model_new()
{
    // The class is registered once and shared by the tests that follow in the same run.
    if (!s_model) {
        s_model = class_new("wtestcalendarmodel", nullptr, nullptr, sizeof(Model), nullptr, 0L);
        class_addmethod(s_model, (method)model_headername, "getcategoryheadername", ATOM_CANT, 0L);
        class_addmethod(s_model, (method)model_headerselected, "headeritemselected", ATOM_CANT, 0L);
        class_addmethod(s_model, (method)model_item, "getitemincategory", ATOM_CANT, 0L);
        class_addmethod(s_model, (method)model_itemselected, "categoryitemselected", ATOM_CANT, 0L);
        class_register(gensym("nobox"), s_model);
    }
    auto *x = (Model *)object_alloc(s_model);
    x->heard = new std::vector<std::string>();
    return (object *)x;
}

void model_free(object *m)
{
    // The vector goes first, as its pointer lives in the object's own memory. Call this only once
    // the calendar is gone, because its rows still hold the model; the tests close an inner block
    // for that.
    delete ((Model *)m)->heard;
    object_free(m);
}

// Two headers with three items each under an unseen root. The root owns the headers and they own
// their items, so the raw pointers in headers hold only while the calendar lives.
struct Calendar : juce::Component {
    juce::TreeView tree;
    CalendarStreamHeaderItem root{nullptr, nullptr};
    CalendarStreamHeaderItem *headers[2];
    explicit Calendar(object *model)
    {
        for (int c = 0; c < 2; ++c) {
            headers[c] = new CalendarStreamHeaderItem(model, (void *)(t_ptr_int)(c + 1));
            for (int i = 0; i < 3; ++i)
                headers[c]->addSubItem(new CalendarItem(this, model, (void *)(t_ptr_int)(c + 1), i));
            root.addSubItem(headers[c]);
        }
        tree.setRootItem(&root);
        tree.setRootItemVisible(false);
        setSize(300, 300);
        tree.setBounds(getLocalBounds());
        addAndMakeVisible(tree);
    }
    // The tree does not own its root, and root, declared after tree, is destroyed before it.
    // Without this the tree would be left pointing at a destroyed item.
    ~Calendar() override { tree.setRootItem(nullptr); }
};

TEST(CalendarItems, AHeaderClickNearTheTriangleOpensOrClosesFurtherRightSelects)
{
    WIDGETTEST_NEEDS_DISPLAY();
    object *model = model_new();
    {
        Calendar calendar(model);
        Window window(calendar, {100, 100, 300, 300});
        Input input;
        CalendarStreamHeaderItem *today = calendar.headers[0];
        // the tree lays its rows out once it is showing, and makes the rows'
        // components later, on an update of its own: a click before then
        // lands on no row
        ASSERT_TRUE(settle_until([&] {
            juce::Component *shown = calendar.tree.getItemComponent(today);
            return !today->getItemPosition(true).isEmpty() && shown && shown->isShowing();
        }));
        const juce::Rectangle<int> row = today->getItemPosition(true);
        // x counts from the row's left edge, not the tree's, so it can be compared directly with
        // the 24-pixel triangle zone.
        auto at = [&](int x) { return on_screen(calendar.tree, row.getX() + x, row.getCentreY()); };
        const int apart = juce::MouseEvent::getDoubleClickTimeout() + 100; // single clicks, not a double one
        // 100 is past 24: the row must be selected and stay closed, and the model must hear
        // exactly one message.
        input.click(at(100));
        EXPECT_TRUE(settle_until([&] { return today->isSelected(); }));
        EXPECT_FALSE(today->isOpen());
        EXPECT_EQ(*((Model *)model)->heard, std::vector<std::string>{"headeritemselected 1"});
        settle(apart);
        // 12 lies within the zone, so this click opens the row and the same click again closes it.
        input.click(at(12));
        EXPECT_TRUE(settle_until([&] { return today->isOpen(); }));
        settle(apart);
        input.click(at(12));
        EXPECT_TRUE(settle_until([&] { return !today->isOpen(); }));
    }
    model_free(model);
}

TEST(CalendarItems, ItemRowsAlternateStripesAndTheSelectedOneStandsOut)
{
    // Three clearly different colours, so that one sampled pixel tells which of them filled a row.
    // They are set before the calendar is made and painted.
    Theme theme;
    theme.set("inspector_background", juce::Colours::white);
    theme.set("refbar_stripe2", juce::Colours::lightgrey);
    theme.set("inspector_selectedrow", juce::Colours::blue);
    object *model = model_new();
    {
        Calendar calendar(model);
        // Items under a closed header have no row on screen to sample.
        calendar.headers[0]->setOpen(true);
        settle();
        auto *second = dynamic_cast<CalendarItem *>(calendar.headers[0]->getSubItem(1));
        ASSERT_NE(second, nullptr);
        second->setSelected(true, true);
        // Checked without settling first: the model is told within setSelected itself, not on a
        // later update.
        EXPECT_EQ(*((Model *)model)->heard, std::vector<std::string>{"categoryitemselected 1 1"});
        settle();
        const juce::Image im = calendar.createComponentSnapshot(calendar.getLocalBounds());
        auto row_colour = [&](int i) {
            const juce::Rectangle<int> r = calendar.headers[0]->getSubItem(i)->getItemPosition(true);
            // Item positions are relative to the tree, which fills the calendar, so they index the
            // snapshot directly. The sample is taken 4 pixels inside the row's right edge.
            return im.getPixelAt(r.getRight() - 4, r.getCentreY());
        };
        EXPECT_EQ(row_colour(0), juce::Colour(juce::Colours::white));
        // Row 1 would carry the second stripe; the selection colour has to cover it. Rows 0 and 2
        // share the first stripe.
        EXPECT_EQ(row_colour(1), juce::Colour(juce::Colours::blue));
        EXPECT_EQ(row_colour(2), juce::Colour(juce::Colours::white));
        second->setSelected(false, true);
        settle();
        const juce::Image after = calendar.createComponentSnapshot(calendar.getLocalBounds());
        const juce::Rectangle<int> r = second->getItemPosition(true);
        EXPECT_EQ(after.getPixelAt(r.getRight() - 4, r.getCentreY()), juce::Colour(juce::Colours::lightgrey));
        // Deselecting reports category 0 with index 0. Index 0 alone would name a real row; it is
        // the category, which starts at 1 for real ones, that says nothing is selected.
        EXPECT_EQ(((Model *)model)->heard->back(), "categoryitemselected 0 0");
    }
    model_free(model);
}

TEST(widget_cuttext, CutsAtACharacterWithAnEllipsisWithinTheBound)
{
    // The bound counts UTF-8 bytes, and the ellipsis takes 3 of them. "eleven char" has 11 bytes,
    // so at bound 10 it keeps 7 and ends at exactly 10. The accented text has 8: bound 7 leaves
    // room for 4, "ab" and one whole é, while bound 6 leaves 3, half of that é, so only "ab" stays
    // and the result is 5 bytes long. A text exactly as long as its bound is not cut.
    struct Case {
        std::string text;
        size_t bound;
        std::string expected;
    } cases[] = {{"short", 10, "short"},
                 {"exactly10!", 10, "exactly10!"},
                 {"eleven char", 10, "eleven \xe2\x80\xa6"},
                 {"ab\xc3\xa9\xc3\xa9\xc3\xa9", 7, "ab\xc3\xa9\xe2\x80\xa6"},
                 {"ab\xc3\xa9\xc3\xa9\xc3\xa9", 6, "ab\xe2\x80\xa6"}, // the cut would split an é
                 {std::string(5000, 'x'), 2047, std::string(2044, 'x') + "\xe2\x80\xa6"}};
    for (const Case &c : cases) {
        const juce::String got = widget_cuttext(c.text.c_str(), c.bound);
        EXPECT_EQ(got.toStdString(), c.expected) << c.text.substr(0, 20);
        // Measured in bytes rather than characters, since a count of characters would let accented
        // text overrun the bound unnoticed.
        EXPECT_LE(got.getNumBytesAsUTF8(), c.bound);
    }
}

} // namespace
