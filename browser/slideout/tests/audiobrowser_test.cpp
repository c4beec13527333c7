// The audio and objects browsers end to end, headless over a real view: the
// file database, the category's owner and the browser model. The audio
// browser lists what the duration slider admits, lists again when the
// slider moves, and a click on a row's play button loads that file into the
// preview's player (a stand-in of the test's own: the audio layer plays
// nothing). The objects browser shows its packages in the real tree box;
// choosing a tag there narrows the list, and the next browser opens at it.
#include "browser/markup/markup.h"
#include "browser/model/browsermodel.h"
#include "browser/owners/categoryowner.h"
#include "browser/search/search.h"
#include "browser/slideout/PlayCircleComponent.h"
#include "browser/slideout/PhotoGridTiles.h"
#include "browser/slideout/ResultsComponent.h"
#include "browser/slideout/patcherbrowser.h"
#include "browser/collections/collection.h"
#include "environment/db/db.h"
#include "environment/db/sqlite.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/object.h"
#include "kernel/outlet.h"
#include "objects/objects.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "tests/support/queues.h"
#include "tests/support/tempfolder.h"
#include "ui/colorpopup/colorpopup.h"
#include "ui/dataview/jdatatree.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the audio and objects categories against a small database that the fixture writes for each
// test: four sounds with durations and four objects with packages and tags. The classes are
// registered once for the suite, while the database, the host document and s_opened start afresh.
// player_open records each file name in s_opened, which is how a test learns what a click loaded.
// Results arrive through queues, so the tests call settle after an action and before they count.
std::vector<std::string> s_opened;

void player_open(object *, symbol *, long argc, atom *argv)
{
    // An open without arguments still adds an entry, so the check on the number of opens would
    // notice it.
    s_opened.push_back(argc ? atom_getsym(argv)->name : "");
}
void player_nothing(object *, symbol *, long, atom *) {}

void *player_new(symbol *, long, atom *)
{
    // The static initialiser runs at the first call only, so the class is built and registered
    // once however many players are made.
    static vekclass *c = [] {
        vekclass *k = class_new("sfplay~", (method)player_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, (method)player_open, "open", ATOM_GIMME, 0);
        // Accepted and ignored: the test looks at nothing but "open".
        for (const char *sel : {"int", "pause", "resume"})
            class_addmethod(k, (method)player_nothing, sel, ATOM_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    auto *x = (object *)object_alloc(c);
    for (int i = 0; i < 4; i++)
        outlet_new(x, nullptr);
    return x;
}

class AudioBrowser : public viewtest::ViewTest {
protected:
    static void SetUpTestSuite()
    {
        sqlite_initclass();
        db_init();
        unibrowser_search_initclass();
        collection_initclass();
        stdboxes_initclass();
        vekcolorpopup_init();
        browsercategories_initclass();
        browsermodel_initclass();
        markup_initclass();
        results_initclass();
        photogrid2_initclass();
        patcherbrowser_initclass();
        jdatatree_initclass();
        // Making one player and dropping it forces the static initialiser in player_new to run, so
        // "sfplay~" is registered before a browser opens.
        object_free(player_new(nullptr, 0, nullptr)); /* the class */
    }
    void SetUp() override
    {
        // Kept so that TearDown can put back the database that was in use before this test.
        previous_ = unibrowser_search_getdatabase();
        // A failure here is fatal, so gtest skips the test body but still runs TearDown.
        ASSERT_EQ(db_open("audiobrowsertest", files_.path("things.db").c_str(), &db_), 0);
        db_query_direct(db_, nullptr,
                        "CREATE TABLE _things (_filename TEXT, _name TEXT, _path TEXT, _kind TEXT, _status TEXT, "
                        "_meta TEXT)");
        // Durations in milliseconds, placed around the slider's starting range: 50 falls below it,
        // 700 and 4000 inside, 60000 above.
        const struct {
            const char *file;
            long duration;
        } sounds[] = {{"tick.wav", 50}, {"kick.wav", 700}, {"loop.wav", 4000}, {"take.wav", 60000}};
        for (const auto &s : sounds)
            db_query(db_, nullptr, "INSERT INTO _things VALUES (%s, %s, '/home/u/Music', 'audiofile', '', %s)",
                     s.file, s.file, ("{\"duration\": " + std::to_string(s.duration) + "}").c_str());
        // The columns are added after the sounds went in, because those inserts give six values by
        // position and would no longer fit a table of nine. The sound rows hold NULL in the three
        // new columns. "pipe" carries two tags in one string, so the tree has to split it.
        db_query_direct(db_, nullptr,
                        "ALTER TABLE _things ADD COLUMN _package TEXT; ALTER TABLE _things ADD COLUMN _tags TEXT;"
                        "ALTER TABLE _things ADD COLUMN _type TEXT;"
                        "INSERT INTO _things (_name, _kind, _status, _package, _tags) VALUES "
                        "('metro', 'object', '', 'Vek', 'Timing'), ('pipe', 'object', '', 'Vek', 'Timing, Lists'),"
                        "('zl', 'object', '', 'Vek', 'Lists'), ('dk.fx', 'object', '', 'drok', 'drok fx')");
        unibrowser_search_setdatabase(db_);
        load(viewtest::document({}));
        // s_opened is a global and would otherwise carry opens over from an earlier test.
        s_opened.clear();
    }
    void TearDown() override
    {
        // The browser stands over the test's view, so it is freed while that view still exists.
        if (object *b = patcherbrowser_find(view()))
            object_free(b);
        viewtest::ViewTest::TearDown();
        // The search goes back to the earlier database before db_ is closed, so it is not left
        // with a closed handle.
        unibrowser_search_setdatabase(previous_);
        db_close(&db_);
    }
    void settle()
    {
        // One pass may queue further work, so several are made. The number is fixed: this does not
        // wait for a condition.
        for (int i = 0; i < 20; ++i)
            vektest::pump_queues();
    }
    // Returns once the queues have run, so a caller can count at once; the result is null when no
    // browser opened.
    object *open(const char *category)
    {
        object *b = patcherbrowser_open(view(), gensym(category), gensym(""));
        if (b) /* as when the file database reports its update */
            object_method(b, gensym("notify"), gensym("vekdb"), gensym("update"), nullptr, nullptr);
        settle();
        return b;
    }
    long count(object *b)
    {
        // The method writes through this pointer, so the variable has to be a t_atom_long, which
        // need not be the size of a long.
        t_atom_long c = 0;
        object_method(b, gensym("results_count"), &c);
        return (long)c;
    }
    // Members are destroyed after TearDown, so the folder outlives the open database file inside
    // it.
    vektest::TempFolder files_{"vek-audiobrowser"};
    t_database *db_ = nullptr, *previous_ = nullptr;
};

TEST_F(AudioBrowser, TheSliderNarrowsTheListAndAPlayButtonLoadsItsFile)
{
    object *b = open("browser_audio");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(count(b), 2) << "600 ms to 8.5 s: kick and loop";

    // the slider stands where the tab list would: a drag of its top end to
    // the top admits everything from 600 ms on
    auto *results = (object *)object_attr_getobj(b, gensym("resultsview"));
    ASSERT_NE(results, nullptr);
    // The patcher holding the results view also holds the browser's other boxes, so the slider can
    // be found there by its class name.
    auto *p = (_jpatcher *)jbox_get_patcher((_jbox *)results);
    _jbox *slider = nullptr;
    for (auto *box = (_jbox *)jpatcher_get_firstobject(p); box; box = (_jbox *)jbox_get_nextobject(box))
        if (object_classname(jbox_get_object(box)) == gensym("rslider"))
            slider = box;
    ASSERT_NE(slider, nullptr);
    atom ends[2];
    // Slider positions, not milliseconds. With the low end at 25 the 50 ms tick stays out, and 127
    // at the top lets in the 60000 ms take, which makes three.
    atom_setlong(&ends[0], 25);
    atom_setlong(&ends[1], 127);
    // Sent to the slider rather than to the browser, so the link between the two is tested as
    // well.
    typedmess((object *)jbox_get_object(slider), gensym("list"), 2, ends);
    settle();
    EXPECT_EQ(count(b), 3) << "kick, loop and take";

    // the list view's first row carries the owner's play button
    object *view = (object *)object_attr_getobj(b, gensym("browserview"));
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *rc = canvas->getBoxComponent(results);
    ASSERT_NE(rc, nullptr);
    std::vector<PlayCircleComponent *> buttons;
    // An explicit stack instead of recursion. The last child pushed is visited first, so the order
    // in which buttons are found need not be the order of the rows.
    std::vector<juce::Component *> todo = {rc};
    while (!todo.empty()) {
        juce::Component *c = todo.back();
        todo.pop_back();
        if (auto *pc = dynamic_cast<PlayCircleComponent *>(c); pc && pc->getComponentID().isNotEmpty())
            buttons.push_back(pc); /* rows past the last hold a button with no file */
        for (juce::Component *child : c->getChildren())
            todo.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 3u) << "a play button for each row";
    PlayCircleComponent *button = buttons.front();
    // Built by hand, since no window delivers events here. The closing arguments say one click and
    // no drag, and the same event serves for press and release.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 1.0f, 0, 0, 0, 0,
                             button, button, juce::Time::getCurrentTime(), {5, 5}, juce::Time::getCurrentTime(), 1,
                             false);
    button->mouseDown(e);
    button->mouseUp(e);
    ASSERT_EQ(s_opened.size(), 1u);
    // Compared with the button's own component ID, so the check holds whichever row's button was
    // found first.
    EXPECT_EQ(s_opened[0], button->getComponentID().toStdString()) << "the row's file";
    EXPECT_TRUE(button->isPlaying());
}

std::string name_of(juce::TreeViewItem *i)
{
    // A null item, an item of another type and an item without a name all give an empty string, so
    // a test fails on a comparison instead of crashing.
    auto *d = dynamic_cast<DataTreeItemComponent *>(i);
    auto *name = d ? (symbol *)object_method(d->getItem(), gensym("getname")) : nullptr;
    return name ? name->name : "";
}

/* The tree's items under a top item (null: the top items), by name. */
std::vector<std::string> item_names(DataTreeComponent *c, const char *parent)
{
    std::vector<std::string> out;
    // A null component or a tree without a root gives an empty list. With a parent named, only its
    // direct children are collected, not deeper levels.
    juce::TreeViewItem *root = c ? c->getRootItem() : nullptr;
    for (int i = 0; root && i < root->getNumSubItems(); i++) {
        juce::TreeViewItem *top = root->getSubItem(i);
        if (!parent)
            out.push_back(name_of(top));
        else if (name_of(top) == parent)
            for (int k = 0; k < top->getNumSubItems(); k++)
                out.push_back(name_of(top->getSubItem(k)));
    }
    return out;
}

TEST_F(AudioBrowser, ObjectsTreeNarrowsTheListAndKeepsItsSelection)
{
    object_free(open("browser_objects")); /* the first base pass, as at start-up */
    settle();
    object *b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    // metro, pipe, zl and dk.fx; the four sounds share the table but are of another kind.
    EXPECT_EQ(count(b), 4);
    auto *results = (object *)object_attr_getobj(b, gensym("resultsview"));
    auto *p = (_jpatcher *)jbox_get_patcher((_jbox *)results);
    // Captures p by reference, so once p is set to the second browser's patcher the same lambda
    // searches that one.
    auto find_tree = [&p] {
        for (auto *box = (_jbox *)jpatcher_get_firstobject(p); box; box = (_jbox *)jbox_get_nextobject(box))
            if (object_classname(jbox_get_object(box)) == gensym("jdtquery"))
                return (object *)jbox_get_object(box);
        return (object *)nullptr;
    };
    object *tree = find_tree();
    ASSERT_NE(tree, nullptr) << "the tree stands in place of the tabs";
    object *view = (object *)object_attr_getobj(b, gensym("browserview"));
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // Reads canvas by reference too and looks the tree up at each call, so both must be current
    // before it is used.
    auto tree_component = [&] {
        BoxComponent *tc = canvas->getBoxComponent(find_tree());
        return tc ? dynamic_cast<DataTreeComponent *>(tc->getContainedComponent()) : nullptr;
    };
    DataTreeComponent *c = tree_component();
    ASSERT_NE(c, nullptr);
    std::vector<std::string> tops = item_names(c, nullptr);
    // "All" and the two packages, Vek and drok.
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0], "All");
    // The tags under Vek are "Timing", "Timing, Lists" and "Lists"; split, with duplicates merged
    // and put in order, they give these two.
    EXPECT_EQ(item_names(c, "Vek"), (std::vector<std::string>{"Lists", "Timing"}));
    // choosing "Lists" under "Vek" in the tree narrows the list
    juce::TreeViewItem *vek = nullptr;
    for (int i = 0; i < c->getRootItem()->getNumSubItems(); i++)
        if (name_of(c->getRootItem()->getSubItem(i)) == "Vek")
            vek = c->getRootItem()->getSubItem(i);
    ASSERT_NE(vek, nullptr);
    vek->setOpen(true);
    // Sub-item 0 is "Lists", as checked above. Other items are deselected first, and the
    // notification is asked for so that the choice is acted on as a user's would be.
    vek->getSubItem(0)->setSelected(true, true, juce::sendNotification);
    settle();
    EXPECT_EQ(count(b), 1) << "zl: pipe holds the tag after a comma and a space";
    object_free(b);
    // Lets work still queued from the freed browser run out before the next one opens.
    settle();

    // the next browser opens at the same tag, its branch open
    b = open("browser_objects");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(count(b), 1);
    // results, p, view and canvas still point into the freed browser. Each is fetched again before
    // tree_component runs, because the lambdas read p and canvas.
    results = (object *)object_attr_getobj(b, gensym("resultsview"));
    p = (_jpatcher *)jbox_get_patcher((_jbox *)results);
    view = (object *)object_attr_getobj(b, gensym("browserview"));
    object_method(view, gensym("patchercomponent"), &canvas);
    c = tree_component();
    ASSERT_NE(c, nullptr);
    juce::TreeViewItem *selected = c->getSelectedItem(0);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(name_of(selected), "Lists");
    // The branch was opened by hand in the first browser; here the new tree must have opened it by
    // itself to show the selection.
    EXPECT_TRUE(selected->getParentItem()->isOpen());
}

} // namespace
