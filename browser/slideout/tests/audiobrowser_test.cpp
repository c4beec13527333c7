// The audio browser end to end, headless over a real view: sound files
// with their _meta known to a file database, the audio category's owner
// and the browser model. The browser lists what the duration slider
// admits, a drag on the slider lists again, and a click on a row's play
// button loads that file into the preview's player (a stand-in of the
// test's own: the audio layer plays nothing).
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
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_opened;

void player_open(object *, symbol *, long argc, atom *argv)
{
    s_opened.push_back(argc ? atom_getsym(argv)->name : "");
}
void player_nothing(object *, symbol *, long, atom *) {}

void *player_new(symbol *, long, atom *)
{
    static vekclass *c = [] {
        vekclass *k = class_new("sfplay~", (method)player_new, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, (method)player_open, "open", ATOM_GIMME, 0);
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
        object_free(player_new(nullptr, 0, nullptr)); /* the class */
    }
    void SetUp() override
    {
        previous_ = unibrowser_search_getdatabase();
        ASSERT_EQ(db_open("audiobrowsertest", files_.path("things.db").c_str(), &db_), 0);
        db_query_direct(db_, nullptr,
                        "CREATE TABLE _things (_filename TEXT, _name TEXT, _path TEXT, _kind TEXT, _status TEXT, "
                        "_meta TEXT)");
        const struct {
            const char *file;
            long duration;
        } sounds[] = {{"tick.wav", 50}, {"kick.wav", 700}, {"loop.wav", 4000}, {"take.wav", 60000}};
        for (const auto &s : sounds)
            db_query(db_, nullptr, "INSERT INTO _things VALUES (%s, %s, '/home/u/Music', 'audiofile', '', %s)",
                     s.file, s.file, ("{\"duration\": " + std::to_string(s.duration) + "}").c_str());
        unibrowser_search_setdatabase(db_);
        load(viewtest::document({}));
        s_opened.clear();
    }
    void TearDown() override
    {
        if (object *b = patcherbrowser_find(view()))
            object_free(b);
        viewtest::ViewTest::TearDown();
        unibrowser_search_setdatabase(previous_);
        db_close(&db_);
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            vektest::pump_queues();
    }
    long count(object *b)
    {
        t_atom_long c = 0;
        object_method(b, gensym("results_count"), &c);
        return (long)c;
    }
    vektest::TempFolder files_{"vek-audiobrowser"};
    t_database *db_ = nullptr, *previous_ = nullptr;
};

TEST_F(AudioBrowser, TheSliderNarrowsTheListAndAPlayButtonLoadsItsFile)
{
    object *b = patcherbrowser_open(view(), gensym("browser_audio"), gensym(""));
    ASSERT_NE(b, nullptr);
    /* as when the file database reports its update */
    object_method(b, gensym("notify"), gensym("vekdb"), gensym("update"), nullptr, nullptr);
    settle();
    EXPECT_EQ(count(b), 2) << "600 ms to 8.5 s: kick and loop";

    // the slider stands where the tab list would: a drag of its top end to
    // the top admits everything from 600 ms on
    auto *results = (object *)object_attr_getobj(b, gensym("resultsview"));
    ASSERT_NE(results, nullptr);
    auto *p = (_jpatcher *)jbox_get_patcher((_jbox *)results);
    _jbox *slider = nullptr;
    for (auto *box = (_jbox *)jpatcher_get_firstobject(p); box; box = (_jbox *)jbox_get_nextobject(box))
        if (object_classname(jbox_get_object(box)) == gensym("rslider"))
            slider = box;
    ASSERT_NE(slider, nullptr);
    atom ends[2];
    atom_setlong(&ends[0], 25);
    atom_setlong(&ends[1], 127);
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
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 1.0f, 0, 0, 0, 0,
                             button, button, juce::Time::getCurrentTime(), {5, 5}, juce::Time::getCurrentTime(), 1,
                             false);
    button->mouseDown(e);
    button->mouseUp(e);
    ASSERT_EQ(s_opened.size(), 1u);
    EXPECT_EQ(s_opened[0], button->getComponentID().toStdString()) << "the row's file";
    EXPECT_TRUE(button->isPlaying());
}

} // namespace
