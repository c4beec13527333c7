// The dynamic colour menu: numbering across categories and decoding it
// back, the essential and full forms, the colour icons, and the popup's
// "Dynamic" name menu linking the well to the chosen colour.
#include "ui/colorpopup/tests/cptest.h"

#include "graphics/jgraphics.h"
#include "style/jcolor.h"
#include "ui/popupmenu/jpopupmenu.h"

using namespace cptest;

namespace {

// Checks that the number of a dynamic colour menu's item leads back to the same colour. The
// fixture registers named colours in several categories, items_of copies a menu's items out so
// that the menu can be destroyed, and decode turns a number into a label. The full and essential
// forms number their items separately, so a number has to be decoded with the form that built it.
// Further tests read the icon's pixels and choose a name through the popup.
std::vector<item> items_of(t_jpopupmenu *m)
{
    std::vector<item> out;
    for (juce::PopupMenu::MenuItemIterator it(m->menu); it.next();) {
        const juce::PopupMenu::Item &i = it.getItem();
        out.push_back({i.itemID, i.text.toStdString(), i.isTicked, i.isEnabled, i.isSectionHeader});
    }
    return out;
}

symbol *decode(long n, long essential)
{
    // Null differs from the empty symbol, so the tests can tell an answer of "no label" from an
    // output that was never written.
    symbol *label = nullptr;
    dynamiccolor_handlemenu(nullptr, n, &label, essential);
    return label;
}

class DynamicMenu : public PopupTest {
protected:
    void SetUp() override
    {
        // The base comes first because it registers the classes and loads the well.
        PopupTest::SetUp();
        const _jrgba on = {0.1, 0.2, 0.3, 1}, half = {1, 0, 0, 0.5};
        // The first tuple spells out its type, and the braced rows after it take theirs from it.
        // In "dyn_b2" the characters at 4 and 5 are 'b' and '2', so that colour alone gets the
        // half transparent value.
        for (auto [id, label, category] :
             {std::tuple<const char *, const char *, const char *>{"dyn_a1", "Alpha One", "A"},
              {"dyn_a2", "Alpha Two", "A"}, {"dyn_a3", "Alpha Three", "A"}, {"dyn_b1", "Beta One", "B"},
              {"dyn_b2", "Beta Two", "B"}})
            jcolor_new(gensym(id), id[4] == 'b' && id[5] == '2' ? &half : &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR,
                       label, category, nullptr);
        // Three special cases: a colour flagged hidden, one in the category "Unused", and one
        // flagged essential, which the essential form must keep.
        jcolor_new(gensym("dyn_hidden"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Hidden One", "A", "hidden");
        jcolor_new(gensym("dyn_unused"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Unused One", "Unused", nullptr);
        jcolor_new(gensym("dyn_essential"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, "Essential One", "Patching",
                   "essential");
    }
};

TEST_F(DynamicMenu, ItemsAreNumberedAcrossCategoriesAndDecodeBack)
{
    long checked = 0, found = 0;
    // Names dyn_b1 as the current colour, so checked must come back as its item number and found
    // as 1.
    t_jpopupmenu *m = dynamiccolor_getmenu(well, gensym("dyn_b1"), 0, &checked, &found, 0);
    ASSERT_NE(m, nullptr);
    std::vector<item> items = items_of(m);
    jpopupmenu_destroy(m);
    // A and B come first (categories sort by bytes); the rest of the registry follows
    ASSERT_GE(items.size(), 7u);
    EXPECT_TRUE(items[0].header);
    EXPECT_EQ(items[0].text, "A");
    std::vector<std::pair<int, std::string>> numbered;
    for (size_t i = 1; i < 7; i++)
        numbered.push_back({items[i].id, items[i].text});
    // Labels sort by bytes, so "Alpha Three" precedes "Alpha Two". B's header shows id 0 but still
    // uses up number 4, which is why Beta One is 5.
    EXPECT_EQ(numbered, (std::vector<std::pair<int, std::string>>{{1, "Alpha One"}, {2, "Alpha Three"},
                                                                  {3, "Alpha Two"}, {0, "B"}, {5, "Beta One"},
                                                                  {6, "Beta Two"}}));
    EXPECT_EQ(checked, 5);
    EXPECT_EQ(found, 1);
    // Index 5 in the list is Beta One: A's header, three Alphas and B's header stand before it.
    EXPECT_TRUE(items[5].ticked);
    EXPECT_EQ(decode(4, 0), gensym("")) << "the header of B";
    EXPECT_EQ(decode(5, 0), gensym("Beta One"));
    // 0 and numbers past the end give the empty symbol, just as a header's number does.
    EXPECT_EQ(decode(0, 0), gensym(""));
    EXPECT_EQ(decode(100000, 0), gensym(""));
    // every item decodes to its own text; hidden and "Unused" colours are left out
    for (const item &i : items) {
        // Headers carry id 0, which decodes to no label, so they are left out of the round trip.
        if (!i.header) {
            EXPECT_EQ(decode(i.id, 0), gensym(i.text.c_str())) << i.id;
        }
        EXPECT_NE(i.text, "Hidden One");
        EXPECT_NE(i.text, "Unused One");
    }
    // the flags go into every item number
    m = dynamiccolor_getmenu(well, nullptr, 0x10000, &checked, &found, 0);
    items = items_of(m);
    jpopupmenu_destroy(m);
    // The first item is 1 + 0x10000. Without a current colour nothing is ticked, so checked is -1
    // and found is 0.
    EXPECT_EQ(items[1].id, 0x10001);
    EXPECT_EQ(checked, -1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(dynamiccolor_getmenu(nullptr, nullptr, 0, &checked, &found, 0), nullptr);
}

TEST_F(DynamicMenu, TheEssentialFormKeepsEssentialColoursOfTheKnownCategories)
{
    long checked = 0, found = 0;
    // The last argument asks for the essential form; decode below gets the same 1, since dropping
    // colours such as Alpha One shifts the numbers.
    t_jpopupmenu *m = dynamiccolor_getmenu(well, nullptr, 0, &checked, &found, 1);
    ASSERT_NE(m, nullptr);
    bool essential = false;
    for (const item &i : items_of(m)) {
        EXPECT_NE(i.text, "Alpha One");
        essential |= i.text == "Essential One";
        if (!i.header) {
            EXPECT_EQ(decode(i.id, 1), gensym(i.text.c_str()));
        }
    }
    jpopupmenu_destroy(m);
    EXPECT_TRUE(essential);
}

TEST(DynamicIcon, OpaqueIsASquareTranslucentTwoTriangles)
{
    const _jrgba opaque = {0, 0, 1, 1}, half = {1, 0, 0, 0.5};
    t_jsurface *s = dynamiccolor_makecoloricon(&opaque);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 12);
    _jrgba p;
    // Two opposite corners and the middle have the same colour, so an opaque icon has no diagonal
    // split.
    for (auto [x, y] : {std::pair<long, long>{1, 1}, {10, 10}, {6, 6}}) {
        jgraphics_image_surface_get_pixel(s, x, y, &p);
        expect_rgba(p, 0, 0, 1, 1, "square");
    }
    jgraphics_surface_destroy(s);
    s = dynamiccolor_makecoloricon(&half);
    // The colour's own alpha is 0.5, yet the upper left half is drawn opaque to show the plain
    // hue; the lower right half keeps the 0.5.
    jgraphics_image_surface_get_pixel(s, 1, 1, &p);
    EXPECT_NEAR(p.alpha, 1, 0.01) << "upper left opaque";
    EXPECT_NEAR(p.red, 1, 0.01);
    jgraphics_image_surface_get_pixel(s, 10, 10, &p);
    EXPECT_NEAR(p.alpha, 0.5, 0.02) << "lower right translucent";
    jgraphics_surface_destroy(s);
}

TEST_F(DynamicMenu, ChoosingANameLinksTheWellAndFixedRestoresTheFillType)
{
    VEKTEST_NEEDS_DISPLAY();
    // Set before opening, so that the popup finds a fill when it builds its parts.
    object_attr_setchar(well, gensym("isfillattr"), 1);
    ASSERT_NE(open(COLORPOPUP_CAPTIONS | COLORPOPUP_FILL | COLORPOPUP_DYNAMIC), nullptr);
    object_attr_setlong(part("tab"), gensym("activetab"), 1);
    answer("Essential One");   // without Option: the essential form
    press("dynamicscreen");
    // The menu is answered by label, but the well stores the colour's registered name.
    EXPECT_EQ(object_attr_getsym(well, gensym("dynamiccolor")), gensym("dyn_essential"));
    expect_rgba(well_color(), 0.1, 0.2, 0.3, 1, "the well shows the named colour");
    // Changes the fill type while the Dynamic tab is showing; going back to Fixed has to keep this
    // value and show the gradient's colour 1 icon.
    object_attr_setchar(well, gensym("filltype"), 1);
    object_attr_setlong(part("tab"), gensym("activetab"), 0);
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 1) << "back on Fixed the owner's fill type holds";
    EXPECT_FALSE(jbox_get_hidden((_jbox *)part("color1icon")));
}

} // namespace
