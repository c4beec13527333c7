// The photo grid box over a folder of small pictures (one damaged, one
// whose header claims too many pixels, one not a picture, and a same-named
// file in a second folder) and a controller that hands out their records:
// loading one result per pass, the tile cache, drops, the selection, and
// the tiles' fade, broken picture, drag picture, menus and previews.
#include "browser/slideout/PhotoGridTiles.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/object.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include "kernel/time/tests/itmtest.h"
#include "tests/support/queues.h"
#include "tests/support/tempfolder.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Record {
    std::string filename, folder; // an empty folder: no "path" in the metadata
};

// A controller of records; logs "word index" for every message but count
// and getnthresult.
struct Controller {
    // Has to come first, because the same pointer is used both as a Controller and as a plain
    // object.
    object ob;
    // Pointers and not plain members: object_alloc runs no C++ constructors, so SetUp creates the
    // containers and the class's free function deletes them.
    std::vector<Record> *records;
    std::vector<std::string> *log;
    // Each dictionary handed out by getnthresult is kept here and freed with the controller, so it
    // stays valid for as long as the grid may look at it.
    std::vector<_dictionary *> *made;

    static vekclass *cls()
    {
        // Registered on the first call and reused afterwards, since the static initialiser runs
        // once.
        static vekclass *c = [] {
            vekclass *k = class_new("photogridtest_controller", nullptr, (method)+[](Controller *x) {
                for (_dictionary *d : *x->made)
                    object_free(d);
                delete x->made;
                delete x->records;
                delete x->log;
            }, sizeof(Controller), nullptr, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, t_atom_long *n) { *n = (t_atom_long)x->records->size(); },
                            "results_count", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, long i) -> void * {
                // An index out of range answers null rather than an empty record.
                if (i < 0 || i >= (long)x->records->size())
                    return nullptr;
                const Record &r = (*x->records)[(size_t)i];
                _dictionary *d = dictionary_new(), *meta = dictionary_new();
                dictionary_appendsym(d, gensym("filename"), gensym(r.filename.c_str()));
                // Leaves the key out altogether, which is the case of a record whose folder is
                // unknown.
                if (!r.folder.empty())
                    dictionary_appendstring(meta, gensym("path"), r.folder.c_str());
                // The outer dictionary takes over meta and frees it with itself, so just d goes
                // into the list of made ones.
                dictionary_appenddictionary(d, gensym("metadata"), (object *)meta);
                x->made->push_back(d);
                return d;
            }, "getnthresult", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, long i, long, char **title, void *, char **, char *) {
                x->log->push_back("getitem " + std::to_string(i));
                // Static so that the pointer handed out is still valid after the return. The next
                // call overwrites it, so a caller must use the title before asking for another.
                static std::string t;
                t = i >= 0 && i < (long)x->records->size() ? (*x->records)[(size_t)i].filename : "";
                *title = (char *)t.c_str();
            }, "results_getitem", ATOM_CANT, 0);
            // Three messages share one handler that logs "index n", so the log tells which tile
            // was meant but not which of the three messages came.
            for (const char *word : {"results_itemselected", "results_itemdblclick", "results_displayinfo"})
                class_addmethod(k, (method)+[](Controller *x, long i) {
                    x->log->push_back("index " + std::to_string(i));
                }, word, ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, long i, object **o) {
                x->log->push_back("getdrag " + std::to_string(i));
                *o = (object *)x;
            }, "results_getdrag", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, long i, t_atom_long *count, symbol ***items) {
                x->log->push_back("getcontextmenu " + std::to_string(i));
                // Static because the caller reads the items after the method has returned.
                static symbol *menu[2];
                menu[0] = gensym("Show in Folder");
                menu[1] = gensym("Remove");
                *count = 2;
                *items = menu;
            }, "results_getcontextmenu", ATOM_CANT, 0);
            class_addmethod(k, (method)+[](Controller *x, long i, long item) {
                x->log->push_back("contextmenu " + std::to_string(i) + " " + std::to_string(item));
            }, "results_contextmenu", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
};

// An image supplier that logs "playpreview index flag".
struct Supplier {
    object ob;
    // Not created by object_alloc. The test that makes a supplier has to set it before the first
    // preview, since playpreview writes to it unchecked.
    std::vector<std::string> *log;
    static vekclass *cls()
    {
        static vekclass *c = [] {
            vekclass *k = class_new("photogridtest_supplier", nullptr,
                                    (method)+[](Supplier *x) { delete x->log; }, sizeof(Supplier), nullptr,
                                    ATOM_CANT, 0);
            // Makes a new small surface for each request, whatever the index.
            class_addmethod(k, (method)+[](Supplier *, long, const char *, long, t_jsurface **s) {
                *s = jgraphics_image_surface_create((t_jgraphics_format)0, 4, 4);
            }, "supplyimage", ATOM_CANT, 0);
            // The last argument is 1 when a preview starts and 0 when it is paused, and it goes
            // into the log behind the index.
            class_addmethod(k, (method)+[](Supplier *x, object *, long i, const char *, long, long play) {
                x->log->push_back("playpreview " + std::to_string(i) + " " + std::to_string(play));
            }, "playpreview", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return c;
    }
};

// Encodes an 8 by 8 picture of a single colour in memory, so that a test can recognise a tile by
// one pixel.
std::string png(juce::Colour c)
{
    juce::Image img(juce::Image::RGB, 8, 8, false);
    img.clear(img.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(img, out);
    // The size is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return std::string((const char *)out.getData(), out.getDataSize());
}

// A PNG signature and a header that claims 100000 x 100000 pixels.
std::string huge_png()
{
    std::string s = png(juce::Colours::green);
    // 100000 is 0x000186A0, written high byte first as PNG requires.
    const unsigned char side[4] = {0x00, 0x01, 0x86, 0xa0};
    // Width starts at byte 16, after the 8 byte signature, the 4 byte chunk length and the 4 byte
    // chunk type. Height follows at 20.
    s.replace(16, 4, (const char *)side, 4);
    s.replace(20, 4, (const char *)side, 4);
    return s;
}

class PhotoGrid : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite() { photogrid2_initclass(); }
    void SetUp() override
    {
        const juce::Colour colours[] = {juce::Colours::red, juce::Colours::blue, juce::Colours::yellow,
                                        juce::Colours::cyan};
        for (int i = 0; i < 4; ++i)
            files_.file("a/p" + std::to_string(i) + ".png", png(colours[i]));
        // The first 33 bytes hold the signature and the complete header, so 40 bytes leave a file
        // that looks like a PNG but has no pixels to decode.
        files_.file("a/damaged.png", png(juce::Colours::red).substr(0, 40));
        files_.file("a/huge.png", huge_png());
        files_.file("a/notes.txt", "not a picture");
        // Same name as a/p0.png but another colour, so a cache that looked at the name alone would
        // show red where magenta belongs.
        files_.file("b/p0.png", png(juce::Colours::magenta));
        ctl_ = (Controller *)object_alloc(Controller::cls());
        ctl_->records = new std::vector<Record>;
        ctl_->log = new std::vector<std::string>;
        ctl_->made = new std::vector<_dictionary *>;
        // The box finds its controller through this symbol, by the name that show() writes into
        // its attributes.
        gensym("photogridtest_ctl")->thing = (object *)ctl_;
    }
    void TearDown() override
    {
        // The view goes first, while the controller it refers to still exists. The name is then
        // unbound before the object is freed, so it never points at freed memory.
        viewtest::ViewTest::TearDown();
        gensym("photogridtest_ctl")->thing = nullptr;
        object_free(ctl_);
    }
    // Loads a document with a single photogrid box and returns its component, or null if the box
    // or its component is missing. Each call replaces the previous view, so component pointers
    // from an earlier call must not be used again.
    PhotoGrid2Component *show(bool controller = true, const std::string &extra = "")
    {
        std::string attrs = "\"kind\": \"imagefile\"";
        if (controller)
            attrs += ", \"controllername\": \"photogridtest_ctl\"";
        if (!extra.empty())
            attrs += ", " + extra;
        load(viewtest::document({viewtest::box("photogrid", "g", 0, 0, 200, 200, attrs)}));
        BoxComponent *bc = component("g");
        auto *g = bc ? dynamic_cast<PhotoGrid2Component *>(bc->getContainedComponent()) : nullptr;
        // Fixes the size at 200 by 200, on which the column count in the drag picture test
        // depends.
        if (g)
            g->setBounds(0, 0, 200, 200);
        return g;
    }
    object *box() { return (object *)jbox_get_object(boxnamed("g")); }
    PhotoGridContent &content(PhotoGrid2Component *g) { return static_cast<PhotoGridContent &>(g->getContent()); }
    // Answers null when the item is missing or of another type, so callers check it before use.
    PhotoGridTile *tile(PhotoGrid2Component *g, int i) { return dynamic_cast<PhotoGridTile *>(g->getContent().getItem(i)); }
    // Refreshes and runs the load task until the grid says it is done; how
    // many passes that took.
    int reload(itmtest::Listener *l)
    {
        // An old message would end the loop at once, before the new load had begun.
        l->msgs->clear();
        object_method(box(), gensym("refresh"));
        int passes = 0;
        // Ends at the first message the listener receives. A result of 100 means that the grid
        // never reported an end.
        while (l->msgs->empty() && passes < 100) {
            vektest::pump_queues();
            ++passes;
        }
        return passes;
    }
    // A snapshot makes the tile paint, and painting is what reads its picture, so this forces the
    // reads without a window.
    void paintAll(PhotoGrid2Component *g)
    {
        for (int i = 0; i < g->getContent().getNumItems(); ++i) {
            juce::Component *t = g->getContent().getItem(i);
            (void)t->createComponentSnapshot(t->getLocalBounds());
        }
    }
    std::vector<long> selected()
    {
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(box(), gensym("selected"), &ac, &av);
        std::vector<long> out;
        for (long i = 0; i < ac; ++i)
            out.push_back((long)atom_getlong(av + i));
        // The atoms were allocated by the attribute read and belong to the caller.
        sysmem_freeptr(av);
        return out;
    }
    // Builds a mouse event at a position inside c, with the press at the same point and a click
    // count of 1. It goes straight to the component's handler, with no window or real pointer
    // involved.
    juce::MouseEvent at(juce::Component *c, int x, int y, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> p((float)x, (float)y);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, c, c,
                                juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    }
    // A member and not a static, so each test gets its own folder and files.
    vektest::TempFolder files_{"vek-photogrid"};
    Controller *ctl_ = nullptr;
};

TEST_F(PhotoGrid, LoadsOneResultAPassAndReadsEachPictureOnce)
{
    PhotoGrid2Component *g = show();
    ASSERT_NE(g, nullptr);
    itmtest::Listener *l = itmtest::Listener::make(box());
    EXPECT_EQ(reload(l), 1) << "no results: done on the first run";
    EXPECT_EQ(g->getContent().getNumItems(), 0);

    const std::string a = files_.path("a"), b = files_.path("b");
    *ctl_->records = {{"p0.png", a}, {"p1.png", a},      {"no-path.png", ""},  {"p2.png", a},
                      {"p3.png", a}, {"damaged.png", a}, {"p0.png", "/nowhere/at/all"}, {"huge.png", a},
                      {"p0.png", b}};
    // Nine records take one pass each, and a tenth pass finds nothing left and reports the end.
    EXPECT_EQ(reload(l), 10) << "one pass a result, then the end";
    // Nine records less the one without a path and the one whose folder does not exist. Tiles are
    // numbered without these two, so "damaged.png", record 5, becomes tile 4.
    ASSERT_EQ(g->getContent().getNumItems(), 7) << "no tile without a folder that resolves";
    // The counter is shared by all grids and goes on counting between tests, so just the
    // difference means anything.
    const long before = PhotoGridContent::imagesRead();
    paintAll(g);
    // One read for each tile. The damaged and the oversized file count too, although neither
    // yields a picture.
    EXPECT_EQ(PhotoGridContent::imagesRead() - before, 7);
    struct Case {
        int tile;
        bool broken;
        juce::Colour colour;
    } cases[] = {{0, false, juce::Colours::red},    {3, false, juce::Colours::cyan},
                 {4, true, {}},                     {5, true, {}} /* refused before decoding */,
                 {6, false, juce::Colours::magenta} /* same name, other folder */};
    for (const Case &k : cases) {
        PhotoGridTile *t = tile(g, k.tile);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isBroken(), k.broken) << k.tile;
        if (!k.broken) {
            // The middle pixel is enough, as each file has one colour. Its alpha is set to 1 to
            // compare the colour alone.
            const juce::Image img = t->createComponentSnapshot(t->getLocalBounds());
            EXPECT_EQ(img.getPixelAt(t->getWidth() / 2, t->getHeight() / 2).withAlpha(1.0f), k.colour) << k.tile;
        }
    }
    // the same files again: the cached tiles come back, nothing is read
    std::vector<Photo2Component *> first;
    // Keeps the tile pointers, so that the comparison after the reload shows that the same tiles
    // came back and not equal new ones.
    for (int i = 0; i < g->getContent().getNumItems(); ++i)
        first.push_back(g->getContent().getItem(i));
    const long read = PhotoGridContent::imagesRead();
    reload(l);
    paintAll(g);
    EXPECT_EQ(PhotoGridContent::imagesRead(), read);
    for (int i = 0; i < g->getContent().getNumItems(); ++i)
        EXPECT_EQ(g->getContent().getItem(i), first[(size_t)i]) << i;
    object_free(l);
}

TEST_F(PhotoGrid, DropsAreForABoxWithoutAControllerAndTheSelectionReadsInOrder)
{
    const std::string file = files_.path("a/p1.png");
    const char *paths[] = {file.c_str()};
    for (bool controller : {true, false}) {
        PhotoGrid2Component *g = show(controller);
        ASSERT_NE(g, nullptr);
        t_jdrag *drag = jdrag_files(1, paths);
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ((long)(t_ptr_int)object_method(box(), gensym("acceptsdrag"), drag, view()), controller ? 0 : 1);
        // Sent even when the drag was not accepted, because a box with a controller must also
        // ignore a drop that arrives anyway.
        object_method(box(), gensym("dragdrop"), drag, view());
        EXPECT_EQ(g->getContent().getNumItems(), controller ? 0 : 1) << controller;
    }
    PhotoGrid2Component *g = show();
    *ctl_->records = {{"p0.png", files_.path("a")}, {"p1.png", files_.path("a")}, {"p2.png", files_.path("a")},
                      {"p3.png", files_.path("a")}};
    itmtest::Listener *l = itmtest::Listener::make(box());
    reload(l);
    object_free(l);
    atom av[2];
    // Set as 3, 1 but read back as 1, 3: the selection is kept as a set, so the order of setting
    // is lost.
    atom_setlong(av, 3);
    atom_setlong(av + 1, 1);
    object_attr_setvalueof(box(), gensym("selected"), 2, av);
    EXPECT_EQ(selected(), (std::vector<long>{1, 3}));
    EXPECT_TRUE(g->getContent().getSelection().contains(3));
}

TEST_F(PhotoGrid, TilesFadeTheirOverlayInAndOut)
{
    PhotoGrid2Component *g = show(false);
    ASSERT_NE(g, nullptr);
    object_method(box(), gensym("additem"), gensym(files_.path("a/p0.png").c_str()));
    PhotoGridTile *t = tile(g, 0);
    ASSERT_NE(t, nullptr);
    // Entering applies the first step of 0.2 at once, without waiting for a tick.
    t->mouseEnter(at(t, 5, 5));
    EXPECT_FLOAT_EQ(t->getOverlayAlpha(), 0.2f);
    t->fadeStep();
    EXPECT_FLOAT_EQ(t->getOverlayAlpha(), 0.4f);
    // The second step reaches 0.4, but the fade still counts as running until one more step finds
    // nothing left to do.
    EXPECT_TRUE(t->isFading());
    t->fadeStep();
    EXPECT_FALSE(t->isFading()) << "stops at 0.4";
    EXPECT_FLOAT_EQ(t->getOverlayAlpha(), 0.4f);
    t->mouseExit(at(t, 5, 5));
    // Going from 0.4 to 0 takes two steps of 0.2, so four are plenty, and the bound keeps a fade
    // that never stops from hanging the test.
    for (int i = 0; i < 4 && t->isFading(); ++i)
        t->fadeStep();
    EXPECT_LE(t->getOverlayAlpha(), 1e-6f);
    EXPECT_FALSE(t->isFading());
    // in and out before a tick: back at rest too
    t->mouseEnter(at(t, 5, 5));
    // Leaves before a tick has run, so the fade turns round at 0.2 instead of 0.4.
    t->mouseExit(at(t, 5, 5));
    for (int i = 0; i < 4 && t->isFading(); ++i)
        t->fadeStep();
    EXPECT_LE(t->getOverlayAlpha(), 1e-6f);
    EXPECT_FALSE(t->isFading());
}

TEST_F(PhotoGrid, AFileThatIsNoPictureShowsItsTitleAndCannotBeDragged)
{
    PhotoGrid2Component *g = show();
    ASSERT_NE(g, nullptr);
    *ctl_->records = {{"notes.txt", files_.path("a")}, {"p0.png", files_.path("a")}};
    itmtest::Listener *l = itmtest::Listener::make(box());
    reload(l);
    object_free(l);
    PhotoGridTile *t = tile(g, 0);
    ASSERT_NE(t, nullptr);
    // Painting comes before the check below, because the tile learns that its file is no picture
    // when it tries to paint it.
    const juce::Image img = t->createComponentSnapshot(t->getLocalBounds());
    EXPECT_TRUE(t->isBroken());
    EXPECT_FALSE(ctl_->log->empty());
    EXPECT_EQ(ctl_->log->back(), "getitem 0") << "the title is asked for";
    int white = 0;
    // Counts bright pixels in the lower half alone, where the title is expected.
    for (int y = t->getHeight() / 2; y < t->getHeight(); ++y)
        for (int x = 0; x < t->getWidth(); ++x)
            white += img.getPixelAt(x, y).getBrightness() > 0.9f;
    EXPECT_GT(white, 0) << "the title is drawn in white";
    // Starts from an empty selection, so what the press offers for dragging depends on this tile
    // alone.
    g->getContent().setSelectedItems(juce::SparseSet<int>(), false);
    t->mouseDown(at(t, 30, 30));
    EXPECT_TRUE(t->getDragSourceDescription().toString().isEmpty());
    t->mouseUp(at(t, 30, 30));
    // The counterpart: the same press on a real picture does offer something to drag, so the empty
    // answer above is due to the broken file.
    tile(g, 1)->mouseDown(at(tile(g, 1), 30, 30));
    EXPECT_FALSE(tile(g, 1)->getDragSourceDescription().toString().isEmpty());
}

TEST_F(PhotoGrid, TheDragPictureCoversTheSelectedTilesFromTheTileUnderThePointer)
{
    PhotoGrid2Component *g = show(true, "\"itemsize\": 50");
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 8; ++i)
        ctl_->records->push_back({"p" + std::to_string(i % 4) + ".png", files_.path(i < 4 ? "a" : "b")});
    (*ctl_->records)[4] = {"p0.png", files_.path("b")};
    // Folder b holds no file but p0.png, so records 5 to 7 point back to p1 to p3 in folder a.
    for (int i = 5; i < 8; ++i)
        (*ctl_->records)[(size_t)i] = {"p" + std::to_string(i - 4) + ".png", files_.path("a")};
    itmtest::Listener *l = itmtest::Listener::make(box());
    reload(l);
    object_free(l);
    // Items of size 50 in a width of 200 give four columns, which the cases below rely on.
    ASSERT_EQ(g->getContent().getColumns(), 4);
    ASSERT_GE(g->getContent().getNumItems(), 7);
    const int t = g->getContent().getWidth() / 4;
    // In four columns, tiles 1 and 2 lie in the top row and tile 6 below tile 2, so they span 2 by
    // 2 tiles. Tile 6 sits one column and one row into that area, hence the offset {t, t}; tile 1
    // is its corner, hence {0, 0}.
    struct Case {
        std::vector<int> selected;
        int from;
        int w, h;
        juce::Point<int> offset;
    } cases[] = {
        {{1, 2, 6}, 6, 2, 2, {t, t}},
        {{1, 2, 6}, 1, 2, 2, {0, 0}},
        {{5}, 5, 1, 1, {0, 0}},
    };
    for (const Case &k : cases) {
        juce::SparseSet<int> s;
        // Ranges exclude their end, so {i, i + 1} adds just tile i.
        for (int i : k.selected)
            s.addRange({i, i + 1});
        g->getContent().setSelectedItems(s, false);
        juce::Point<int> offset;
        const juce::Image img = content(g).getDragImageForSelectedItems(k.from, offset);
        EXPECT_EQ(img.getWidth(), k.w * t) << "from " << k.from;
        EXPECT_EQ(img.getHeight(), k.h * t) << "from " << k.from;
        EXPECT_EQ(offset, k.offset) << "from " << k.from;
    }
}

TEST_F(PhotoGrid, APopupClickOpensTheMenuAndNeitherSelectsNorDrags)
{
    PhotoGrid2Component *g = show();
    ASSERT_NE(g, nullptr);
    *ctl_->records = {{"p0.png", files_.path("a")}, {"p1.png", files_.path("a")}};
    itmtest::Listener *l = itmtest::Listener::make(box());
    reload(l);
    object_free(l);
    // Answer 2 picks the second item. The controller is told a position that counts from 0, so the
    // log reads "contextmenu 1 1": tile 1, item 1.
    vekpopup_setanswerer([](const juce::PopupMenu &) { return 2; });
    ctl_->log->clear();
    PhotoGridTile *t = tile(g, 1);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    t->mouseDown(at(t, 30, 30, right));
    // A drag after the popup press must do nothing. If it did, "getdrag 1" would show up in the
    // exact log compared below.
    t->mouseDrag(at(t, 50, 50, right));
    EXPECT_EQ(*ctl_->log, (std::vector<std::string>{"getcontextmenu 1", "contextmenu 1 1"}));
    EXPECT_EQ(selected(), std::vector<long>{});
    vekpopup_setanswerer(nullptr);
}

TEST_F(PhotoGrid, StartingASecondPreviewStopsTheFirst)
{
    Supplier *s = (Supplier *)object_alloc(Supplier::cls());
    s->log = new std::vector<std::string>;
    PhotoGrid2Component *g = show(true, "\"playpreview\": 1");
    ASSERT_NE(g, nullptr);
    // Set after show(), since the box does not exist before that.
    object_attr_setobj(box(), gensym("imagesupplier"), s);
    *ctl_->records = {{"p0.png", files_.path("a")}, {"p1.png", files_.path("a")}};
    itmtest::Listener *l = itmtest::Listener::make(box());
    reload(l);
    object_free(l);
    PhotoGridTile *a = tile(g, 0), *b = tile(g, 1);
    ASSERT_NE(b, nullptr);
    // Relative to the tile. Both tiles have the same size, so the same point hits the button of b
    // as well.
    const juce::Point<int> button = a->buttonArea().getCentre();
    a->mouseDown(at(a, button.x, button.y));
    EXPECT_TRUE(a->isPlaying());
    b->mouseDown(at(b, button.x, button.y));
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(a->isPreviewActive());
    b->mouseDown(at(b, button.x, button.y));
    EXPECT_FALSE(b->isPlaying()) << "a second click pauses";
    // Stopping the first preview sends no "playpreview 0 0" of its own: the supplier hears just of
    // the second start and of the pause.
    EXPECT_EQ(*s->log, (std::vector<std::string>{"playpreview 0 1", "playpreview 1 1", "playpreview 1 0"}));
    EXPECT_EQ(selected(), std::vector<long>{}) << "the button does not select";
    // Cleared before the supplier is freed, so the box is not left holding a pointer to it when
    // the view goes later.
    object_attr_setobj(box(), gensym("imagesupplier"), nullptr);
    object_free(s);
}

} // namespace
