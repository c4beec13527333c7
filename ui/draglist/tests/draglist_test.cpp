// The drag list in a patcher view, owned by the test external's box
// "draglistowner" (built into this program): rows and photos painted by
// the owner, the photo grid's layout, "refresh", "showview", and messages
// after the view that showed the components has gone.
#include "ui/draglist/DragListComponents.h"
#include "ui/draglist/draglist.h"
#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/loop.h"

using namespace viewtest;

VEK_BEGIN_C
VEK_API void ext_main(void *);
VEK_END_C

namespace {

// The kernel's queues and the toolkit's loop, where the tree lays out its rows.
void settle()
{
    for (int i = 0; i < 4; ++i)
        vektest::pump();
}

template <class T> T *find_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *t = dynamic_cast<T *>(c))
        return t;
    for (juce::Component *child : c->getChildren())
        if (T *t = find_in<T>(child))
            return t;
    return nullptr;
}

class DragListTest : public ViewTest {
protected:
    void SetUp() override
    {
        draglist_initclass();
        ext_main(nullptr);
    }
    void open(const std::string &extra, double w = 200, double h = 120)
    {
        load(document({box("draglistowner", "obj-1", 20, 20, w, h, extra)}));
        settle();
    }
    object *owner() const { return (object *)boxnamed("obj-1"); }
    void say(const char *message, long argc, atom *argv)
    {
        typedmess(owner(), gensym(message), argc, argv);
        settle();
    }
    void say(const char *message) { say(message, 0, nullptr); }
    void say(const char *message, long n)
    {
        atom a;
        atom_setlong(&a, n);
        say(message, 1, &a);
    }
    void say(const char *message, double f)
    {
        atom a;
        atom_setfloat(&a, f);
        say(message, 1, &a);
    }
    PlaylistComponent *list() const { return find_in<PlaylistComponent>((juce::Component *)component("obj-1")); }
    DragListPhotoGrid *grid() const { return find_in<DragListPhotoGrid>((juce::Component *)component("obj-1")); }
    int rows() const { return list() ? list()->getRoot()->getNumSubItems() : -1; }
};

// Rows are 30 high and painted by the owner: red, green, red, each with the
// list's background showing above and below the owner's fill.
TEST_F(DragListTest, RowsArePaintedByTheOwner)
{
    open("\"count\": 3");
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(rows(), 3);
    const juce::Image image = list()->createComponentSnapshot(list()->getLocalBounds());
    struct probe {
        int y;
        rgb colour;
    };
    const probe probes[] = {{15, {255, 0, 0}}, {45, {0, 153, 0}}, {75, {255, 0, 0}}, {105, {255, 255, 255}}};
    for (const probe &p : probes) {
        const rgb c = pixel(image, 100, p.y);
        EXPECT_EQ(c.r, p.colour.r) << "y " << p.y;
        EXPECT_EQ(c.g, p.colour.g) << "y " << p.y;
        EXPECT_EQ(c.b, p.colour.b) << "y " << p.y;
    }
}

// "refresh" shows the owner's new count; "size" gives the rows their height;
// "repaintitem" past the last row is left alone.
TEST_F(DragListTest, RefreshSizeAndRepaintFollowTheOwner)
{
    open("\"count\": 2");
    ASSERT_EQ(rows(), 2);
    say("count", 5L);
    EXPECT_EQ(rows(), 2) << "the rows wait for a refresh";
    say("refresh");
    EXPECT_EQ(rows(), 5);
    say("size", 20.0);
    EXPECT_EQ(list()->getRoot()->getSubItem(4)->getItemHeight(), 20);
    EXPECT_EQ(list()->getTreeView()->getViewport()->getViewedComponent()->getHeight(), 100);
    say("repaintitem", 5L);
    say("repaintitem", -1L);
}

// The grid's columns and content height for its width and photo count.
TEST_F(DragListTest, PhotoGridLaysOutByWidth)
{
    struct row {
        int width, photos, columns, height;
    };
    const row rows[] = {{100, 1, 2, 100}, {200, 4, 2, 200}, {300, 5, 3, 200}, {250, 7, 3, 250}, {480, 2, 6, 100}};
    for (const row &r : rows) {
        open("\"photo\": 1, \"count\": " + std::to_string(r.photos), r.width, 300);
        DragListPhotoGrid *g = grid();
        ASSERT_NE(g, nullptr);
        g->setSize(r.width, 300);
        EXPECT_EQ(g->getContent().getColumns(), r.columns) << r.width << " wide";
        EXPECT_EQ(g->getContent().getHeight(), r.height) << r.width << " wide, " << r.photos << " photos";
        EXPECT_EQ(g->getContent().getNumTiles(), r.photos);
    }
}

// "showview" switches between the list and the grid in photo mode only; a
// refresh rebuilds the photos, which the owner paints itself (no files).
TEST_F(DragListTest, ShowviewSwitchesToThePhotosTheOwnerPaints)
{
    open("\"count\": 3");
    say("showview", 1L);
    EXPECT_TRUE(list()->isVisible()) << "without photo mode the list stays";
    EXPECT_EQ(grid(), nullptr);

    open("\"photo\": 1, \"count\": 3");
    ASSERT_NE(grid(), nullptr);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    say("showview", 1L);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(grid()->isVisible());
    say("count", 4L);
    say("refresh");
    PhotoGridContentComponent &content = grid()->getContent();
    ASSERT_EQ(content.getNumTiles(), 4);
    auto *photo = dynamic_cast<DragListPhoto *>(content.getTile(3));
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(photo->hasImage());
    EXPECT_EQ(photo->getTooltip(), "");
    const juce::Image image = photo->createComponentSnapshot(photo->getLocalBounds());
    const rgb c = pixel(image, image.getWidth() / 2, image.getHeight() / 2);
    EXPECT_EQ(c.b, 255);
    EXPECT_EQ(c.r + c.g, 0);
    say("showview", 0L);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_FALSE(grid()->isVisible());
}

// Photos from an image file show it inside a margin of a pixel, named in
// their tooltip; a press outlines the pressed photo in place of the one
// pressed before.
TEST_F(DragListTest, PhotosShowTheirFileAndAPressMovesTheOutline)
{
    const juce::File file = juce::File::createTempFile(".png");
    {
        juce::Image green(juce::Image::ARGB, 8, 8, true);
        green.clear(green.getBounds(), juce::Colours::lime);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(green, out));
    }
    open("\"photo\": 1, \"count\": 2, \"source\": \"" + file.getFullPathName().toStdString() + "\"");
    say("showview", 1L);
    PhotoGridContentComponent &content = grid()->getContent();
    ASSERT_EQ(content.getNumTiles(), 2);
    DragListPhoto *photos[] = {dynamic_cast<DragListPhoto *>(content.getTile(0)),
                               dynamic_cast<DragListPhoto *>(content.getTile(1))};
    ASSERT_TRUE(photos[0] && photos[1]);
    EXPECT_TRUE(photos[0]->hasImage());
    EXPECT_EQ(photos[1]->getTooltip(), file.getFileName());
    auto press = [](DragListPhoto *photo) {
        const juce::Point<float> at(10, 10);
        const juce::Time now = juce::Time::getCurrentTime();
        photo->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                          juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0, 0, 0,
                                          photo, photo, now, at, now, 1, false));
    };
    auto outlined = [](DragListPhoto *photo) {
        const juce::Image image = photo->createComponentSnapshot(photo->getLocalBounds());
        const rgb edge = pixel(image, 1, image.getHeight() / 2), inside = pixel(image, image.getWidth() / 2, image.getHeight() / 2);
        EXPECT_EQ(inside.g, 255) << "the file's green inside";
        return edge.g < 200 && edge.r < 200 && edge.b < 200;
    };
    EXPECT_FALSE(outlined(photos[0]));
    EXPECT_FALSE(outlined(photos[1]));
    press(photos[1]);
    EXPECT_EQ(grid()->getSelected(), 1);
    EXPECT_FALSE(outlined(photos[0]));
    EXPECT_TRUE(outlined(photos[1]));
    press(photos[0]);
    EXPECT_TRUE(outlined(photos[0]));
    EXPECT_FALSE(outlined(photos[1]));
    file.deleteFile();
}

// A second view takes the drag list's components; once that view is freed,
// the messages that reached its components reach nothing, and a view made
// after that gets components of its own.
TEST_F(DragListTest, MessagesAfterTheViewIsFreedReachNothing)
{
    open("\"photo\": 1, \"count\": 2");
    atom args[2];
    atom_setobj(args, patcher());
    atom_setsym(args + 1, gensym(""));
    auto *second = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(second, nullptr);
    settle();
    object_free(second);
    settle();
    say("count", 6L);
    say("refresh");
    say("showview", 1L);
    say("size", 12.0);
    say("repaintitem", 0L);
    EXPECT_EQ(rows(), 2) << "the first view's list was left alone";

    auto *third = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    ASSERT_NE(third, nullptr);
    settle();
    say("refresh");
    object_free(third);
    settle();
}

} // namespace
