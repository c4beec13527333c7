// The image browser end to end, headless: a folder of six pictures (one
// damaged) known to a file database, the image category's owner and the
// browser model, shown over an unlocked host view without a window: the
// grid shows a tile for each, "View by Name" gives the list laid out beside
// the filter tabs with its rows from the same results, a selection shows
// the owner's details, and a double click drops the picture into the host
// patcher.
#include "browser/markup/markup.h"
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "browser/search/search.h"
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/ResultsComponent.h"
#include "browser/slideout/patcherbrowser.h"
#include "browser/collections/collection.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "graphics/jgraphics.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/sysmem.h"
#include "kernel/object.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/queues.h"
#include "tests/support/ui/loop.h"
#include "tests/support/tempfolder.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes one browser through a whole session: grid, search, switch to the list, selection, double
// click. The fixture first writes small PNG files to a temporary folder and gives each a row in
// its own database, so that the category has both a record and a file to work from. The steps
// share one browser and build on each other, so their order matters. Switching views changes which
// box holds the results, and the test therefore asks for that box again afterwards.
std::string png(juce::Colour c)
{
    // Created without being zeroed, as the fill on the next line sets every pixel.
    juce::Image img(juce::Image::RGB, 8, 8, false);
    img.clear(img.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(img, out);
    // The length is passed because PNG data contains zero bytes, at which a plain C string would
    // end.
    return std::string((const char *)out.getData(), out.getDataSize());
}

class ImageBrowser : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        sqlite_initclass();
        db_init();
        unibrowser_search_initclass();
        collection_initclass();
        stdboxes_initclass();
        vekcolorpopup_init(); /* "clickscreen" */
        jgraphics_imageformats_init();
        browsercategories_initclass();
        browsermodel_initclass();
        markup_initclass();
        results_initclass();
        photogrid2_initclass();
        patcherbrowser_initclass();
    }
    void SetUp() override
    {
        // Five colours for the five files of the loop below; the two counts have to change
        // together.
        const juce::Colour colours[] = {juce::Colours::red, juce::Colours::green, juce::Colours::blue,
                                        juce::Colours::yellow, juce::Colours::cyan};
        for (int i = 0; i < 5; ++i)
            files_.file("pics/pic" + std::to_string(i) + ".png", png(colours[i]));
        // Thirty bytes end inside the PNG's first chunk: 8 of signature, then 22 of the header
        // chunk's 25. The file exists and starts like a PNG but holds no pixels.
        files_.file("pics/damaged.png", png(juce::Colours::red).substr(0, 30));
        previous_ = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("imagebrowsertest", files_.path("things.db").c_str(), &db_), 0);
        db_query_direct(db_, nullptr, "CREATE TABLE _things (_filename TEXT, _kind TEXT, _path TEXT, _status TEXT)");
        // The damaged file gets a row like the others, which is why six results are expected and
        // not five.
        for (const char *f : {"pic0.png", "pic1.png", "pic2.png", "pic3.png", "pic4.png", "damaged.png"})
            db_query(db_, nullptr, "INSERT INTO _things VALUES (%s, %s, %s, %s)", f, "imagefile",
                     files_.path("pics").c_str(), "");
        unibrowser_search_setdatabase(db_);
        load(viewtest::document({}));
    }
    void TearDown() override
    {
        // Taken down in dependency order: the browser, the view beneath it, the search's use of
        // the database, then the database itself.
        if (object *b = patcherbrowser_find(view()))
            object_free(b);
        viewtest::ViewTest::TearDown();
        unibrowser_search_setdatabase(previous_);
        db_close(&db_);
    }
    // Asks the browser at each call and caches nothing, since the answer changes with the view
    // mode.
    object *results(object *b) { return (object *)object_attr_getobj(b, gensym("resultsview")); }
    // The boxes of the browser's patcher of a class, in the order made.
    std::vector<_jbox *> boxes(object *b, const char *cls)
    {
        std::vector<_jbox *> out;
        // This is the browser's own patcher; the host's, which patcher() returns, is counted
        // separately at the end of the test.
        auto *p = (_jpatcher *)jbox_get_patcher((_jbox *)results(b));
        for (auto *box = (_jbox *)jpatcher_get_firstobject(p); box; box = (_jbox *)jbox_get_nextobject(box))
            if (object_classname(jbox_get_object(box)) == gensym(cls))
                out.push_back(box);
        return out;
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            vektest::pump_queues();
    }
    vektest::TempFolder files_{"vek-imagebrowser"};
    t_database *db_ = nullptr, *previous_ = nullptr;
};

TEST_F(ImageBrowser, ShowsTheFolderAsTilesAndByNameAsAList)
{
    object *b = patcherbrowser_open(view(), gensym("browser_images"), gensym(""));
    ASSERT_NE(b, nullptr);
    settle();
    object *grid = results(b);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(object_classname(grid), gensym("photogrid"));
    t_atom_long n = 0;
    object_method(b, gensym("results_count"), &n);
    EXPECT_EQ(n, 6);
    // typing in the search field asks again
    const std::vector<_jbox *> fields = boxes(b, "browsersearch");
    ASSERT_EQ(fields.size(), 1u);
    PatcherComponent *canvas = nullptr;
    object_method((object *)object_attr_getobj(b, gensym("browserview")), gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *fc = canvas->getBoxComponent((object *)jbox_get_object(fields[0]));
    auto *field = fc ? dynamic_cast<ClearableTextEditor *>(fc->getContainedComponent()) : nullptr;
    ASSERT_NE(field, nullptr);
    auto count = [b] {
        t_atom_long c = 0;
        object_method(b, gensym("results_count"), &c);
        return (long)c;
    };
    // Passing true makes the editor report the change as it does for typing. The new results come
    // later, so the test waits for the count instead of reading it once.
    field->getEditor()->setText("pic1", true);
    EXPECT_TRUE(vektest::run_until([&] { return count() == 1; })) << count();
    // Clearing the text has to lift the filter and bring all six back.
    field->getEditor()->setText("", true);
    EXPECT_TRUE(vektest::run_until([&] { return count() == 6; })) << count();
    // View by Name: the second click area
    const std::vector<_jbox *> clicks = boxes(b, "clickscreen");
    ASSERT_EQ(clicks.size(), 2u);
    // Calls the browser's handler with the click area's object, standing in for a real mouse
    // press.
    object_method(b, gensym("clickscreen_mousedown"), jbox_get_object(clicks[1]));
    settle();
    // Fetched anew: the pointer in grid was the results view of the other mode.
    object *list = results(b);
    ASSERT_EQ(object_classname(list), gensym("results"));
    _rect r = {}, tabs = {};
    jbox_get_patching_rect((_jbox *)list, &r);
    const std::vector<_jbox *> lists = boxes(b, "results");
    ASSERT_EQ(lists.size(), 2u) << "the results and the filter tabs";
    // The tabs are a "results" box as well, so they are told apart as whichever of the two is not
    // the list.
    jbox_get_patching_rect((object *)lists[0] == list ? lists[1] : lists[0], &tabs);
    // The tabs start at 5 and are 115 wide, so they end at 120, exactly where the list begins; the
    // list takes the other 360 of the 480.
    EXPECT_EQ(r.x, 120);
    EXPECT_EQ(r.width, 480 - 120);
    EXPECT_EQ(tabs.x, 5);
    EXPECT_EQ(tabs.width, 115);
    EXPECT_EQ(tabs.y, r.y);
    EXPECT_EQ(tabs.height, r.height);
    // a selection shows the owner's details
    object_method(b, gensym("results_itemselected"), (void *)0);
    long ac = 0;
    atom *av = nullptr;
    const std::vector<_jbox *> markups = boxes(b, "markup");
    ASSERT_EQ(markups.size(), 1u);
    char *text = nullptr;
    long size = 0;
    object_attr_getvalueof(jbox_get_object(markups[0]), gensym("text"), &ac, &av);
    atom_gettext(ac, av, &size, &text, 0);
    EXPECT_NE(std::string(text ? text : "").find(".png"), std::string::npos) << (text ? text : "");
    // The converted text and the atoms are two separate allocations, and both are the caller's to
    // free.
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    // a double click drops the picture into the unlocked host patcher
    long before = 0;
    // The dropped box is not handed back, so the test counts the host's boxes before and after and
    // expects one more.
    for (auto *box = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher()); box;
         box = (_jbox *)jbox_get_nextobject(box))
        ++before;
    object_method(b, gensym("results_itemdblclick"), (void *)1);
    settle();
    long after = 0;
    for (auto *box = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher()); box;
         box = (_jbox *)jbox_get_nextobject(box))
        ++after;
    EXPECT_EQ(after, before + 1);
}

} // namespace
