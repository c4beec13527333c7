// The snippet and collections browsers headless over an unlocked host
// view: the user's snippets in the grid with the owner's tile settings, a
// tile dragging by its full path, and its one menu item removing the file
// once the question is answered; the collections, once the file database
// reports an update, as the filter tabs, the first of them chosen.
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
#include "environment/questions.h"
#include "graphics/jgraphics.h"
#include "kernel/attr.h"
#include "kernel/files/path.h"
#include "kernel/sysmem.h"
#include "objects/objects.h"
#include "tests/support/queues.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Works on real snippet files as well as database rows, because one test checks on disk that a
// file is gone. The tests call the browser's own methods with row numbers, in the way a results
// view would, and read the answers through out parameters. Questions are answered from a queue
// filled beforehand, so no dialog waits for a user. Each test gets a newly filled database and
// folder, and leftover answers are dropped in TearDown.
class OwnerBrowser : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        sqlite_initclass();
        db_init();
        unibrowser_search_initclass();
        collection_initclass();
        stdboxes_initclass();
        vekcolorpopup_init();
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
        char user[VEK_PATH_MAX] = "";
        path_toabsolutesystempath(path_uservekfolder(), "", user);
        folder_ = std::string(user) + "/snippets";
        std::filesystem::create_directories(folder_);
        for (const char *f : {"arp.vekpat", "pad.vekpat"})
            std::ofstream(folder_ + "/" + f) << R"({"patcher": {"boxes": []}})";
        previous_ = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("ownerbrowserstest", nullptr, &db_), 0);
        db_query_direct(db_, nullptr, "CREATE TABLE _things (_filename TEXT, _kind TEXT, _path TEXT, _status TEXT, "
                                      "_meta TEXT, _desc TEXT, _text TEXT)");
        // Values go in by position and must follow the column order of the CREATE TABLE above;
        // _meta is NULL. arp goes in before pad, and the first test expects pad at row 1.
        for (const char *f : {"arp.vekpat", "pad.vekpat"})
            db_query(db_, nullptr, "INSERT INTO _things VALUES (%s, 'snippetfile', %s, '', NULL, '', '')", f,
                     folder_.c_str());
        unibrowser_search_setdatabase(db_);
        load(viewtest::document({}));
    }
    void TearDown() override
    {
        if (object *b = patcherbrowser_find(view()))
            object_free(b);
        viewtest::ViewTest::TearDown();
        unibrowser_search_setdatabase(previous_);
        db_close(&db_);
        // An answer left over from a failed test would otherwise be given to the next test's
        // question.
        vek_question_clear_answers();
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
    t_database *db_ = nullptr, *previous_ = nullptr;
};

TEST_F(OwnerBrowser, TilesDragByFullPathAndTheMenuRemovesTheFileAfterAsking)
{
    object *b = patcherbrowser_open(view(), gensym("browser_snippet"), gensym(""));
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 20; ++i)
        vektest::pump_queues();
    auto *grid = (object *)object_attr_getobj(b, gensym("resultsview"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(object_classname(grid), gensym("photogrid"));
    EXPECT_EQ(object_attr_getlong(grid, gensym("itemsize")), 120);
    EXPECT_EQ(object_attr_getlong(grid, gensym("scalingmode")), 1);
    t_atom_long n = 0;
    object_method(b, gensym("results_count"), &n);
    ASSERT_EQ(n, 2);

    object *drag = nullptr;
    // Row 1, passed in a pointer's place; the object to drag comes back through the last argument.
    object_method(b, gensym("results_getdrag"), (void *)1, &drag);
    ASSERT_NE(drag, nullptr);
    symbol *name = nullptr;
    object_method(drag, gensym("getname"), &name);
    // gensym gives one symbol for each string, so comparing the pointers compares the full paths.
    EXPECT_EQ(name, gensym((folder_ + "/pad.vekpat").c_str()));

    t_atom_long count = 0;
    symbol **items = nullptr;
    object_method(b, gensym("results_getcontextmenu"), (void *)1, &count, &items);
    ASSERT_EQ(count, 1);
    // The label drops the extension: "pad.vekpat" becomes "Remove pad".
    EXPECT_EQ(items[0], gensym("Remove pad"));
    // Frees the array alone; the symbols in it belong to the symbol table.
    sysmem_freeptr(items);
    // Queued before the call because the question is asked and answered inside it. Answer 2 leaves
    // the file in place, and answer 1 below removes it.
    vek_question_answer_in_advance(2);
    // The first number is the row, the second the menu item.
    object_method(b, gensym("results_contextmenu"), (void *)1, (void *)0);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/pad.vekpat")) << "cancelled";
    vek_question_answer_in_advance(1);
    object_method(b, gensym("results_contextmenu"), (void *)1, (void *)0);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/pad.vekpat"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/arp.vekpat"));
    // Two answers were queued and none is left, so each of the two calls asked its question.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

TEST_F(OwnerBrowser, CollectionsAreTheTabsAndTheFirstIsChosenAtFirst)
{
    // Made before collection_write, whose result is asserted, so that the collections have their
    // folder beside the snippets.
    std::filesystem::create_directories(std::filesystem::path(folder_).parent_path() / "collections");
    unibrowser::CollectionPtr pads = unibrowser::collection_new("Pads", unibrowser::kFileList);
    // pad is listed before arp, against the alphabet and against the database's order, so finding
    // it at row 0 below shows that the collection's own order is kept.
    pads->contents.push_back({"pad.vekpat", nullptr});
    pads->contents.push_back({"arp.vekpat", nullptr});
    ASSERT_EQ(unibrowser::collection_write(*pads, unibrowser::collection_userfolder()), 0);
    object *b = patcherbrowser_open(view(), gensym("browsecollections"), gensym(""));
    ASSERT_NE(b, nullptr);
    // the file database reports an update: the base pass finds the collections
    object_method(b, gensym("notify"), gensym("nobox"), gensym("update"), nullptr, nullptr);
    for (int i = 0; i < 20; ++i)
        vektest::pump_queues();
    t_atom_long tabs = 0;
    object_method(b, gensym("filtertab_count"), &tabs);
    // At least one rather than exactly one: the test relies only on "Pads" coming first.
    ASSERT_GE(tabs, 1);
    char *label = nullptr;
    char mustfree = 0;
    object_method(b, gensym("filtertab_getitem"), (void *)0, (void *)0, &label, nullptr, nullptr, &mustfree);
    EXPECT_STREQ(label, "Pads") << "no \"All\" tab";
    t_atom_long n = 0;
    object_method(b, gensym("results_count"), &n);
    // No tab was clicked, so getting the two entries of "Pads" shows that the first tab was chosen
    // by itself.
    ASSERT_EQ(n, 2);
    const char *text = nullptr, *filename = nullptr;
    void *info = nullptr;
    object_method(b, gensym("results_getitem"), (void *)0, (void *)0, &text, &filename, &info, &mustfree);
    EXPECT_STREQ(text, "pad.vekpat");
    // Freed here rather than left to TearDown, so the browser is gone before the collection it
    // shows is deleted.
    object_free(b);
    // TearDown removes only the snippets folder, so the collection has to be deleted by the test
    // that wrote it.
    collection_deletenamed(gensym("Pads"));
}

} // namespace
