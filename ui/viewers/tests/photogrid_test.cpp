// The photo grid's components on their own, over a stand-in owner object
// with the photogrid's attributes: columns and content height from the
// viewport's width, the tiles' layout, the selection by clicks, and an
// image scaled into a square tile.
#include "ui/viewers/PhotoGridComponents.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

struct t_owner {
    object ob;
    double bgcolor[4];
    double imagebgcolor[4];
    t_atom_long itemsize;
    t_atom_long centeringmode;
    t_atom_long scalingmode;
    object *imagesupplier;
};

vekclass *s_owner;

void *owner_new(symbol *, long, atom *) { return object_alloc(s_owner); }

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, [] {
    vekclass *c = class_new("pgowner", (method)owner_new, nullptr, sizeof(t_owner), nullptr, ATOM_GIMME, 0L);
    for (const auto &a : {std::make_pair("bgcolor", offsetof(t_owner, bgcolor)),
                          std::make_pair("imagebgcolor", offsetof(t_owner, imagebgcolor))})
        class_addattr(c, attr_offset_array_new(a.first, gensym("float64"), 4, 0, nullptr, nullptr, -1, (long)a.second));
    for (const auto &a : {std::make_pair("itemsize", offsetof(t_owner, itemsize)),
                          std::make_pair("centeringmode", offsetof(t_owner, centeringmode)),
                          std::make_pair("scalingmode", offsetof(t_owner, scalingmode))})
        class_addattr(c, attr_offset_new(a.first, gensym("long"), 0, nullptr, nullptr, (long)a.second));
    class_addattr(c, attr_offset_new("imagesupplier", gensym("object"), 0, nullptr, nullptr,
                                     (long)offsetof(t_owner, imagesupplier)));
    class_register(gensym("nobox"), c);
    s_owner = c;
});

class PhotoGridTest : public ::testing::Test {
protected:
    void SetUp() override { owner_ = (t_owner *)object_new_typed(gensym("nobox"), gensym("pgowner"), 0, nullptr); }
    void TearDown() override { object_free(owner_); }

    std::unique_ptr<PhotoGrid2Component> grid(int width, int items, long itemsize = 80)
    {
        owner_->itemsize = itemsize;
        auto g = std::make_unique<PhotoGrid2Component>((object *)owner_, nullptr);
        for (int i = 0; i < items; ++i)
            g->getContent().addItem("item " + juce::String(i), juce::String(i));
        g->setSize(width, 300);
        return g;
    }

    t_owner *owner_ = nullptr;
};

TEST_F(PhotoGridTest, ColumnsAndHeightFollowTheWidthAndTheItemSize)
{
    struct {
        int width, items;
        long itemsize;
        int columns, height;
    } cases[] = {
        {100, 3, 80, 2, 100},  // narrow: always two columns; two rows of 50 raised to 100
        {400, 12, 80, 5, 240}, // 400 / 80 = 5 columns of 80, three rows
        {200, 3, 80, 2, 200},  // 200 / 80 = 2: two columns; three items take two rows of 100
        {240, 3, 80, 3, 100},  // three columns of 80, one row raised to 100
        {400, 12, 0, 5, 240},  // no item size: 80
    };
    for (const auto &c : cases) {
        auto g = grid(c.width, c.items, c.itemsize);
        PhotoGrid2ContentComponent &content = g->getContent();
        EXPECT_EQ(content.getColumns(), c.columns) << c.width;
        EXPECT_EQ(content.getHeight(), c.height) << c.width;
        const int cell = c.width / c.columns, last = c.items - 1;
        EXPECT_EQ(content.getItem(last)->getBounds(),
                  juce::Rectangle<int>((last % c.columns) * cell, (last / c.columns) * cell, cell, cell))
            << c.width;
    }
}

TEST_F(PhotoGridTest, ClicksSelectAloneExtendWithShiftAndFlipWithTheCommandKey)
{
    auto g = grid(400, 8);
    PhotoGrid2ContentComponent &c = g->getContent();
    const juce::ModifierKeys none, shift(juce::ModifierKeys::shiftModifier),
        command(juce::ModifierKeys::commandModifier),
        right(juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::popupMenuClickModifier);
    auto selected = [&] {
        std::vector<int> out;
        for (int i = 0; i < c.getSelection().size(); ++i)
            out.push_back(c.getSelection()[i]);
        return out;
    };
    c.selectItemsBasedOnModifierKeys(2, none, false);
    c.selectItemsBasedOnModifierKeys(5, shift, false);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(c.getAnchor(), 5);
    // a press on a selected item keeps the selection for a drag; so does a right-click
    c.selectItemsBasedOnModifierKeys(3, none, false);
    c.selectItemsBasedOnModifierKeys(4, right, true);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
    // the command key on the anchor takes it out: the lowest item is the anchor
    c.selectItemsBasedOnModifierKeys(5, command, false);
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(c.getAnchor(), 2);
    // the release on a selected item selects it alone
    c.selectItemsBasedOnModifierKeys(3, none, true);
    EXPECT_EQ(selected(), (std::vector<int>{3}));
    // indices past the items are dropped
    juce::SparseSet<int> set;
    set.addRange({6, 12});
    c.setSelectedItems(set, true);
    EXPECT_EQ(selected(), (std::vector<int>{6, 7}));
    EXPECT_EQ(c.getAnchor(), 6);
}

TEST_F(PhotoGridTest, AWideImageIsCroppedToItsMiddleOrLeftOrFittedAtTheTop)
{
    // quarters red, green, green, blue
    juce::Image wide(juce::Image::RGB, 400, 200, true);
    {
        juce::Graphics g(wide);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 0, 100, 200);
        g.setColour(juce::Colour(0xff00ff00));
        g.fillRect(100, 0, 200, 200);
        g.setColour(juce::Colours::blue);
        g.fillRect(300, 0, 100, 200);
    }
    owner_->imagebgcolor[0] = owner_->imagebgcolor[1] = owner_->imagebgcolor[2] = owner_->imagebgcolor[3] = 1;
    PhotoGrid2ContentComponent content((object *)owner_, nullptr);
    struct {
        long scaling, centring;
        juce::uint32 left, right, bottom; // pixels (10, 25), (90, 25), (20, 75)
    } cases[] = {
        {0, 1, 0xff00ff00, 0xff00ff00, 0xff00ff00}, // the middle 200 × 200
        {0, 0, 0xffff0000, 0xff00ff00, 0xffff0000}, // the left 200 × 200
        {1, 0, 0xffff0000, 0xff0000ff, 0xffffffff}, // all of it, 100 × 50 at the top
    };
    for (const auto &c : cases) {
        owner_->scalingmode = c.scaling;
        owner_->centeringmode = c.centring;
        const juce::Image tile = content.rescaleImagePreservingSquareness(wide, 100, 100);
        ASSERT_EQ(tile.getWidth(), 100);
        ASSERT_EQ(tile.getHeight(), 100);
        EXPECT_EQ(tile.getPixelAt(10, 25).getARGB(), c.left) << c.scaling << c.centring;
        EXPECT_EQ(tile.getPixelAt(90, 25).getARGB(), c.right) << c.scaling << c.centring;
        EXPECT_EQ(tile.getPixelAt(20, 75).getARGB(), c.bottom) << c.scaling << c.centring;
    }
}

} // namespace
