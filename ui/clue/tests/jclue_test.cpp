// The clue window in a real window (needs a display): it opens at its
// default place with the texts written while it was closed, the kind of
// text picks the background, a wrapping headline pushes the text down,
// its close box turns the start-up option off while quitting does not, and
// the "vek" object's "showclue" opens it. The clue table read from files,
// damaged ones among them, and the shipped clues.
#include "ui/clue/jclue.h"
#include "graphics/font.h"
#include "kernel/files/path.h"
#include "patcher/accessors.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "objects/objects.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "ui/menus/jmenu.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/menus/sysmenu.h"
#include "ui/patcherview/PatcherComponent.h"
#include "tests/support/ui/xinput.h"
#include "ui/tests/windowtest.h"


#include <string>
#include <vector>

namespace {

using namespace wintest;

object *vek() { return (object *)gensym("vek")->thing; }

// The preference as its getter answers it. Starting from no buffer makes the getter allocate one,
// which is freed here after the values are copied.
std::vector<double> prefrect()
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(vek(), gensym("cluewindow_rect"), &n, &av);
    std::vector<double> r;
    for (long i = 0; i < n; ++i)
        r.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return r;
}

std::string attr(object *o, const char *name)
{
    symbol *s = object_attr_getsym(o, gensym(name));
    // A null symbol reads as "(none)", so it can't pass for an empty text.
    return s ? s->name : "(none)";
}

short folder_path(const std::string &name)
{
    short path = 0;
    char file[VEK_PATH_MAX];
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(path_frompathname(name.c_str(), &path, file), 0) << name;
    return path;
}

size_t errors_naming(const PostCapture &posts, const std::string &name)
{
    size_t n = 0;
    for (const PostedLine &l : posts.lines())
        if (l.kind == 1 && l.text.find(name) != std::string::npos)
            ++n;
    return n;
}

// Module state outlives a test here: the texts, the rectangle and the start-up option stay as the
// last one left them, apart from what TearDown resets.
class ClueWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A skip in the base class returns from the base's SetUp alone, so it is asked for again
        // before anything else is set up.
        if (IsSkipped())
            return;
        jfont_init();
        vek_internals_init();
        // Comes last because it adds "showclue" only to a vek object that already exists.
        jclue_init();
    }
    void TearDown() override
    {
        // The window goes first, so the write after it merely resets the kept texts and the kind
        // for the next test. Freeing the window this way leaves the start-up option alone.
        jclue_shutdown();
        jclue_writetext(0, "", "");
        WindowTest::TearDown();
    }
    // Opens the window and waits until it listens to its view: then it
    // lays the text out below the headline.
    object *open()
    {
        jclue_show();
        // The clue object starts to listen from a deferred call, so the message loop has to run
        // before its layout can be relied on.
        EXPECT_TRUE(run_until([] { return view() && laidout(); }));
        return jclue_get();
    }
    static bool laidout()
    {
        const _rect head = boxrect(true), text = boxrect(false);
        // The same sum that layout uses: the headline's bottom plus a gap of 2.
        return text.y == head.y + head.height + 2;
    }
    // Asks the patcher for its view, so it also finds a hidden window's view. Without a window it
    // is null.
    static object *view()
    {
        _jpatcher *p = jclue_getpatcher();
        return p ? (object *)jpatcher_get_firstview(p) : nullptr;
    }
    // The close box of the window: the window hides (the clue object keeps it).
    static void close()
    {
        PatcherComponent *canvas = nullptr;
        if (object *v = view())
            object_method(v, gensym("patchercomponent"), &canvas);
        auto *window = canvas ? canvas->findParentComponentOfClass<juce::DocumentWindow>() : nullptr;
        // A fatal failure here leaves close() but not the test that called it.
        ASSERT_NE(window, nullptr);
        window->closeButtonPressed();
        // The view is still there after the close box, and its "visible" attribute turns to 0.
        EXPECT_TRUE(run_until([] { return !object_attr_getchar(view(), gensym("visible")); }));
    }
    // In the view's coordinates, so it needs an open window with a view.
    static _rect boxrect(bool headline)
    {
        _jbox *head = nullptr, *text = nullptr;
        jclue_getboxes(&head, &text);
        _rect r{};
        jbox_get_rect_for_view(headline ? head : text, view(), &r);
        return r;
    }
};

TEST_F(ClueWindow, OpensAtItsPlaceWithWhatWasWrittenWhileClosed)
{
    // No window exists yet, so this is merely kept; jclue_show then puts it into the new boxes.
    jclue_writetext(0, "Saved", "written while closed");
    object *clue = open();
    ASSERT_NE(clue, nullptr);
    EXPECT_EQ(attr(clue, "headline"), "Saved");
    EXPECT_EQ(attr(clue, "text"), "written while closed");
    // The window shows, so the getter answers with its real place, which must equal the default it
    // was opened with.
    EXPECT_EQ(prefrect(), (std::vector<double>{200, 200, 140, 300}));
    EXPECT_EQ(jclue_startupoption(), 1);
    EXPECT_EQ(object_attr_setsym(clue, gensym("headline"), gensym("x")), VEK_ERR_GENERIC) << "read-only";
    // With -1 the kind stays and the texts change, this time straight in the open window.
    jclue_writetext(-1, "Open", "now");
    EXPECT_EQ(attr(clue, "headline"), "Open");
}

TEST_F(ClueWindow, TheKindOfTextPicksTheBackground)
{
    object *clue = open();
    ASSERT_NE(clue, nullptr);
    auto bg = [&] {
        _jrgba c{};
        jpatcher_get_bgcolor(jclue_getpatcher(), &c);
        // Adding .5 rounds to the nearest whole number. Without it a channel stored as 250 / 255
        // could come back as 249.99 and be cut to 249.
        return std::vector<int>{(int)(c.red * 255 + .5), (int)(c.green * 255 + .5), (int)(c.blue * 255 + .5)};
    };
    const std::vector<int> user = {255, 227, 167}, system = {250, 255, 206};
    jclue_writetext(1, "Note", "a user's note");
    EXPECT_EQ(bg(), user);
    // Clearing writes with the kind -1, so the user background has to survive it.
    jclue_clear();
    EXPECT_EQ(bg(), user) << "clearing keeps the kind";
    EXPECT_EQ(attr(clue, "text"), "");
    jclue_writetext(0, "System", "text");
    EXPECT_EQ(bg(), system);
}

TEST_F(ClueWindow, AWrappingHeadlinePushesTheTextDown)
{
    open();
    jclue_writetext(0, "Short", "body");
    const _rect one = boxrect(true);
    // The default window is 140 wide, and the layout gives the headline the full width.
    EXPECT_EQ(one.width, 140);
    jclue_writetext(0, "A headline far too long for one line of the window", "body");
    // Read at once, without waiting: the window already listens, so jclue_writetext does the
    // layout before it returns.
    const _rect two = boxrect(true), moved = boxrect(false);
    EXPECT_GT(two.height, one.height);
    EXPECT_EQ(moved.y, two.y + two.height + 2);
}

TEST_F(ClueWindow, ItsCloseBoxTurnsTheStartupOptionOffAndQuittingDoesNot)
{
    open();
    ASSERT_EQ(jclue_startupoption(), 1);
    // Taken while the window shows, so it is the live place. After the close the getter falls back
    // on the stored rectangle, which layout has kept up to date, and the two must agree.
    const std::vector<double> before = prefrect();
    close();
    EXPECT_EQ(jclue_startupoption(), 0);
    EXPECT_EQ(prefrect(), before) << "the window's place is kept";

    // The hidden object is used again, and showing it turns the option back to 1, which the second
    // half starts from.
    open();
    // With this set, view_hidden leaves the option as it is. It is set back right after the close,
    // before the check, so that later tests don't run as if the application were quitting.
    object_attr_setchar(vek(), gensym("quitting"), 1);
    close();
    object_attr_setchar(vek(), gensym("quitting"), 0);
    EXPECT_EQ(jclue_startupoption(), 1);
}

TEST_F(ClueWindow, TheVekObjectsShowclueOpensIt)
{
    // The TearDown of the tests before has freed their window, so this one starts without any.
    ASSERT_EQ(jclue_get(), nullptr);
    typedmess(vek(), gensym("showclue"), 0, nullptr);
    EXPECT_NE(jclue_get(), nullptr);
    EXPECT_TRUE(run_until([] { return view() != nullptr; }));
}

// Needs no display: with no window showing, the getter answers from the stored rectangle.
TEST(ClueRect, TheStoredRectangleIsAtLeast50By50)
{
    jclue_init();
    atom av[4];
    // The values sent are 10, 10, 20, 20. They are integers, which the setter reads as floats, and
    // just the two sizes are raised to 50.
    for (int i = 0; i < 4; ++i)
        atom_setlong(av + i, i < 2 ? 10 : 20);
    object_attr_setvalueof(vek(), gensym("cluewindow_rect"), 4, av);
    EXPECT_EQ(prefrect(), (std::vector<double>{10, 10, 50, 50}));
    // Puts back 200, 200, 140, 300, since the window tests expect the default place and the
    // rectangle outlives this test.
    for (int i = 0; i < 4; ++i)
        atom_setlong(av + i, i < 2 ? 200 : i == 2 ? 140 : 300);
    object_attr_setvalueof(vek(), gensym("cluewindow_rect"), 4, av);
}

class ClueTable : public ::testing::Test {
protected:
    // Every call uses the same file name, so a test can write a second file over its first and
    // read it under the same name. What it returns is the folder, as jclue_readclues takes name
    // and folder apart.
    short write(const std::string &text) { return folder_path(folder.file("clues.json", text)); }
    vektest::TempFolder folder;
};

TEST_F(ClueTable, EntriesThatAreNotDictionariesOrHaveNoIdAreSkipped)
{
    // The array mixes a string, a class given twice, an element without an id, a bare number and a
    // class without elements, so that each skip in the reader is met once.
    const short path = write(R"({"clues": [
        "not a dictionary",
        {"class": "box", "elements": [{"id": "a", "head": "Old", "text": "replaced"}]},
        {"class": "box", "elements": [
            {"id": "grow", "head": "Size", "text": "Drag to size"},
            {"head": "No id", "text": "skipped"},
            7,
            {"id": "plain", "head": "", "text": "no headline"}]},
        {"class": "empty"}]})");
    ASSERT_EQ(jclue_readclues("clues.json", path), VEK_ERR_NONE);
    struct row {
        const char *cls, *key, *head, *text;
    } rows[] = {
        {"box", "grow", "Size", "Drag to size"},
        {"box", "plain", "", "no headline"},
        {"box", "a", "unchanged", "unchanged"},   // a later element for the class replaced the table
        {"box", "", "unchanged", "unchanged"},    // the element without an id
        {"empty", "x", "unchanged", "unchanged"},
        {"none", "grow", "unchanged", "unchanged"},
    };
    for (const row &r : rows) {
        // Preset because a lookup that finds nothing leaves its outputs alone. This tells a
        // missing clue, "unchanged", from a clue whose headline is empty, as "plain" has.
        const char *head = "unchanged", *text = "unchanged";
        jclue_getmessage(r.cls, r.key, &head, &text);
        EXPECT_STREQ(head, r.head) << r.cls << " " << r.key;
        EXPECT_STREQ(text, r.text) << r.cls << " " << r.key;
    }
}

TEST_F(ClueTable, ADamagedFileLeavesTheTableEmptyWithOneError)
{
    const short good = write(R"({"clues": [{"class": "box", "elements": [{"id": "grow", "head": "H", "text": "T"}]}]})");
    // A good read first: the table then holds "grow", so its absence later shows that the failed
    // read emptied the table.
    ASSERT_EQ(jclue_readclues("clues.json", good), VEK_ERR_NONE);
    // The text breaks off in the middle of a key, so no dictionary can be made from it.
    const short bad = write(R"({"clues": [{"class": "box", "elem)");
    // Captures from here, so that just the posts of the failed read are counted.
    PostCapture posts;
    EXPECT_NE(jclue_readclues("clues.json", bad), VEK_ERR_NONE);
    EXPECT_EQ(errors_naming(posts, "clues.json"), 1u);
    const char *head = "unchanged", *text = "unchanged";
    jclue_getmessage("box", "grow", &head, &text);
    EXPECT_STREQ(head, "unchanged");
}

TEST(ShippedClues, MenuCommandsHaveClues)
{
    const short path = folder_path(std::string(VEK_TEST_SOURCE_DIR) + "/app/interfaces/vekclues.json");
    ASSERT_EQ(jclue_readclues("vekclues.json", path), VEK_ERR_NONE);
    const char *head = nullptr, *text = nullptr;
    jclue_getmessage("commands", "save", &head, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(head, "Save");
    EXPECT_NE(std::string(text), "");
    // Reset, or the pointers of the first lookup would hide a failure of the second.
    head = text = nullptr;
    jclue_getmessage("jpatcher", "growbox", &head, &text);
    EXPECT_NE(head, nullptr);
}

// A highlighted menu item shows its command's clue: keyed by the clue name
// when the command has one, headed by the label when the clue has no
// headline; a command without a clue clears the window, and an id of no
// command changes nothing.
TEST_F(ClueTable, AHighlightedMenuItemShowsItsCommandsClue)
{
    const short path = write(R"({"clues": [{"class": "commands", "elements": [
        {"id": "ct_plain", "head": "Plain", "text": "by its name"},
        {"id": "ct_key", "head": "", "text": "by its clue name"}]}]})");
    ASSERT_EQ(jclue_readclues("clues.json", path), VEK_ERR_NONE);
    // Fills in the name, the label and the clue name; the other arguments stay null or zero, as
    // the clue does not depend on them.
    auto command = [](const char *name, const char *label, const char *cluename) {
        return jcommand_new(gensym(name), gensym(label), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                            nullptr, nullptr, nullptr, nullptr, cluename ? gensym(cluename) : nullptr, nullptr, 0,
                            nullptr);
    };
    // One command for each case: a clue under its own name, a clue under another name, and none at
    // all.
    _jcommand *cmds[] = {command("ct_plain", "Plain Label", nullptr), command("ct_named", "Named Label", "ct_key"),
                         command("ct_none", "None", nullptr)};
    atom names[3];
    for (int i = 0; i < 3; ++i)
        atom_setsym(names + i, cmds[i]->name);
    t_jmenu *menu = jmenu_new(gensym("ct_menu"), gensym("Clues"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 3, names);
    // Fatal, because the loop below indexes three items.
    ASSERT_EQ(menu->items->size(), 3u);
    // "ct_key" has an empty headline, so the second row expects the command's label in its place.
    struct row {
        const char *head, *text;
    } rows[] = {{"Plain", "by its name"}, {"Named Label", "by its clue name"}, {"", ""}};
    for (int i = 0; i < 3; ++i) {
        // Old texts are put in first, so that the third item, which has no clue, shows a real
        // clearing and not texts that were empty before.
        jclue_writetext(0, "old", "old");
        EXPECT_EQ(jmenu_showcmdclue((*menu->items)[i]->id), 0);
        const char *head = nullptr, *text = nullptr;
        jclue_getlast(&head, &text);
        EXPECT_STREQ(head, rows[i].head) << i;
        EXPECT_STREQ(text, rows[i].text) << i;
    }
    jclue_writetext(0, "old", "old");
    // An id that belongs to no command answers -1, and the old headline has to stay.
    EXPECT_EQ(jmenu_showcmdclue(999999), -1);
    const char *head = nullptr;
    jclue_getlast(&head, nullptr);
    EXPECT_STREQ(head, "old");
}

// Under the real pointer: a menu of a window's bar opened and an item
// highlighted shows that command's clue; closing the menu clears it.
TEST_F(ClueWindow, TheBarsHighlightedItemShowsItsCluesAndClosingTheMenuClearsIt)
{
    short folder = 0;
    char name[VEK_PATH_MAX];
    ASSERT_EQ(path_frompathname(VEK_TEST_SOURCE_DIR "/app/interfaces/vekinterface.json", &folder, name), 0);
    // The interface is loaded when its commands are not there yet, as another test in the same run
    // may have done it.
    if (!jcommand_lookup(gensym("newjpatcher"))) {
        ASSERT_EQ(jmenu_interface_fromfile(name, folder), VEK_ERR_NONE);
        jmenu_startup();
    }
    // Read again because earlier tests leave their own small tables behind.
    ASSERT_EQ(jclue_readclues("vekclues.json", folder), VEK_ERR_NONE);
    Owner *o = make_owner(100, 100, 400, 300);
    o->title = gensym("menus");
    o->visible = 1;
    t_jwind *w = owner_window(o);
    object_method(w, gensym("vis"));
    settle(300);
    auto *bar = dynamic_cast<juce::MenuBarComponent *>(desktop_of(w)->getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    // The click below aims near the left end of the bar, so the first menu has to be the one
    // expected.
    ASSERT_EQ(sysmenu_getbar()->getMenuBarNames()[0], "File");
    const char *head = nullptr, *text = nullptr;
    jclue_getmessage("commands", "newjpatcher", &head, &text);
    ASSERT_NE(text, nullptr);
    const juce::Rectangle<int> r = bar->getScreenBounds();
    vektest::XInput pointer;
    ASSERT_TRUE(pointer.ready());
    pointer.move_to({r.getX() + 12, r.getCentreY()});
    pointer.button(true); // opens File
    pointer.button(false);
    // Emptied after the click, so the wait below can't end on a text left from before.
    jclue_writetext(0, "", "");
    // over its first item; the menu opens some time after the click, and
    // highlights an item only as the pointer moves, so the hand keeps moving
    // a pixel to and fro until the clue shows
    const char *shown = nullptr, *shownhead = nullptr;
    int step = 0;
    EXPECT_TRUE(run_until([&] {
        // The x position goes between 30 and 31 from the bar's left edge; both are over the same
        // item, but each round is a real movement.
        pointer.move_to({r.getX() + 30 + (step++ % 2), r.getBottom() + 12});
        jclue_getlast(&shownhead, &shown);
        return std::string(shown) == text;
    }, 5)) << "shown: " << shown;
    EXPECT_STREQ(shownhead, head);
    pointer.tap("Escape"); // the menu closes
    // The clue is cleared some time after the key, so this waits for the empty text instead of
    // reading it once.
    EXPECT_TRUE(run_until([&] {
        jclue_getlast(nullptr, &shown);
        return std::string(shown).empty();
    }, 3));
}

} // namespace
