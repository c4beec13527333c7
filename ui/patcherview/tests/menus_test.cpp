// The lists menus ask the view for: the parent patchers, the reference
// item's text for the selection and the transform submenu's enabling.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/menus/jmenu.h"
#include "patcher/accessors.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string newobj(const std::string &id, const std::string &text, double y)
{
    return box("newobj", id, 20, y, 100, 22, "\"text\": \"" + text + "\"");
}

// Builds a box that contains a patcher. document() wraps its result in an outer object with a
// "patcher" key; cutting that prefix and the last closing brace leaves the bare patcher object,
// which is embedded under the box's own key. This relies on document() beginning with exactly that
// prefix and ending with the brace.
std::string sub(const std::string &id, const std::string &name, const std::vector<std::string> &inner)
{
    std::string body = document(inner);
    body = body.substr(std::string("{\"patcher\": ").size());
    body.pop_back();
    return box("newobj", id, 200, 20, 100, 22, "\"text\": \"p " + name + "\", \"patcher\": " + body);
}

// Commands are registered by name for the whole process, so an existing one is reused and a new
// one is made only when the lookup finds nothing.
_jcommand *command(const char *name)
{
    if (_jcommand *c = jcommand_lookup(gensym(name)))
        return c;
    return jcommand_new(gensym(name), gensym(name), gensym("owner"), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

struct shown {
    std::string text;
    bool enabled;
    t_atom_long value;
    bool operator==(const shown &o) const { return text == o.text && enabled == o.enabled && value == o.value; }
};
// Lets the test framework print readable items when two lists differ.
std::ostream &operator<<(std::ostream &os, const shown &s)
{
    return os << "{" << s.text << ", " << s.enabled << ", " << s.value << "}";
}

// Flattens a menu into comparable values. Each text is copied into a string, so the one buffer can
// be refilled for the next item.
std::vector<shown> items(t_jmenu *menu)
{
    std::vector<shown> out;
    for (t_jmenuitem *i : *menu->items) {
        char text[512];
        jmenuitem_gettext(i, text);
        out.push_back({text, i->enabled != 0, i->data});
    }
    return out;
}

// Makes a view on a patcher without a window. The caller owns it and must free it.
object *view_of(_jpatcher *p)
{
    atom args[2];
    atom_setobj(args, p);
    atom_setsym(args + 1, gensym(""));
    return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
}

// A box class "metro" of the box name space, so its boxes have that help
// name; "reference" counts the pages it was asked to open.
int s_referenced = 0;
// Runs before each test but registers the class only once, since classes outlive the fixtures.
void make_metro()
{
    if (class_findbyname(gensym("box"), gensym("metro")))
        return;
    // The unary plus turns the captureless lambda into a plain function pointer, which can then be
    // cast to method.
    vekclass *c = class_new("metro", (method) + [](symbol *, long, atom *) -> void * {
        // Looked up on the first instantiation, by which time the class has been registered; later
        // boxes reuse the pointer.
        static vekclass *self = class_findbyname(gensym("box"), gensym("metro"));
        return object_alloc(self);
    }, nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method) + [](object *) { ++s_referenced; }, "reference", 0);
    class_register(gensym("box"), c);
}

class MenuListsTest : public ViewTest {
protected:
    void SetUp() override { make_metro(); }
    // The boxes of these ids become the view's selection.
    void select(const std::vector<const char *> &ids)
    {
        // An empty list of ids sends zero atoms, which the tests use to clear the selection.
        std::vector<atom> av(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            atom_setobj(&av[i], boxnamed(ids[i]));
        object_attr_setvalueof(view(), gensym("selectedboxes"), (long)av.size(), av.data());
        pump();
    }
};

TEST_F(MenuListsTest, ParentsListTheTopLevelPatcherFirstAndTheParentLast)
{
    // Three levels: the top patcher holds "outer", which holds "inner". The id obj-1 is used at
    // every level, because ids are looked up within one patcher.
    load(document({sub("obj-1", "outer", {sub("obj-1", "inner", {newobj("obj-1", "metro 5", 20)})})},
                  {}, "\"title\": \"top\""));
    _jcommand *cmd = command("vt_parents");
    t_jmenu *top = jmenu_new(gensym("vt_parents_top"), gensym("Parents"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    object_method(view(), gensym("listparents"), top, cmd);
    // The top-level patcher has no parent, so the list is a single disabled placeholder.
    EXPECT_EQ(items(top), (std::vector<shown>{{"Parent", false, 0}}));

    auto *outer = (_jpatcher *)jbox_get_object(boxnamed("obj-1"));
    auto *inner = (_jpatcher *)jbox_get_object(jpatcher_getboxfromid(outer, gensym("obj-1")));
    ASSERT_NE(inner, nullptr);
    object *innerview = view_of(inner);
    t_jmenu *two = jmenu_new(gensym("vt_parents_two"), gensym("Parents"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    object_method(innerview, gensym("listparents"), two, cmd);
    const std::vector<shown> got = items(two);
    ASSERT_EQ(got.size(), 2u);
    // The value counts levels upward from the direct parent: 0 is "outer" and 1 is the top patcher
    // above it. The list runs from the top down, so the values descend.
    EXPECT_EQ(got[0].value, 1);
    EXPECT_EQ(got[1].value, 0);
    EXPECT_EQ(got[1].text, "outer") << "the parent's name, stripped of its brackets";
    EXPECT_NE(got[0].text, "") << "the top-level patcher by its name or title";
    object_free(innerview);
    object_free(two);
    object_free(top);
}

TEST_F(MenuListsTest, TheReferenceItemNamesTheOneSelectedBox)
{
    load(document({newobj("obj-1", "metro 100", 20), newobj("obj-2", "metro 200", 60), newobj("obj-3", "print", 100)}));
    _jcommand *cmd = command("reference");
    t_jmenu *menu = jmenu_new(gensym("vt_help"), gensym("Help"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    jmenu_add(menu, cmd);
    // Reads the item's text afresh on each call, because the command's text changes between rows.
    auto text = [&] {
        char t[512];
        jmenuitem_gettext((*menu->items)[0], t);
        return std::string(t);
    };
    // A text that no row expects, so the first row passes only if reference_enable really wrote a
    // new one.
    jmenu_command_settext(gensym("reference"), "before");
    struct row {
        std::vector<const char *> selected;
        long answer;
        const char *text;
    };
    // The order of the rows matters. Only a single selected box changes the text; with none or two
    // selected, the item stays enabled and keeps the text of the row before. The second and third
    // rows therefore still read metro from the first, and the last row shows that a new single
    // selection replaces it.
    const row rows[] = {
        {{"obj-1"}, 1, "Open metro Reference"},
        {{}, 1, "Open metro Reference"},
        {{"obj-1", "obj-3"}, 1, "Open metro Reference"},
        {{"obj-3"}, 1, "Open print Reference"},
    };
    for (const row &r : rows) {
        select(r.selected);
        // The method's result comes back as a pointer, so it is converted through a pointer-sized
        // integer before it is narrowed to long.
        EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("reference_enable"), gensym("reference")), r.answer)
            << r.text;
        EXPECT_EQ(text(), r.text);
    }
    object_free(menu);
}

TEST_F(MenuListsTest, TransformsAreOfferedForBoxesOfOneClass)
{
    load(document({newobj("obj-1", "metro 100", 20), newobj("obj-2", "metro 200", 60), newobj("obj-3", "print", 100)}));
    struct row {
        std::vector<const char *> selected;
        long enabled;
    };
    // The class counts and not the arguments: metro 100 and metro 200 go together, metro and print
    // do not. An empty selection offers nothing, while a single box is enough.
    const row rows[] = {{{"obj-1", "obj-2"}, 1}, {{"obj-1", "obj-3"}, 0}, {{}, 0}, {{"obj-3"}, 1}};
    for (const row &r : rows) {
        select(r.selected);
        EXPECT_EQ(object_commandenabled(view(), gensym("transform_object")), r.enabled) << r.selected.size();
    }
}

// The real pointer's right click on a box of an unlocked window shows the
// box's menu; its reference item opens the box's reference. Locked, the
// click goes to the box instead.
TEST_F(MenuListsTest, ARightClickOnAnUnlockedBoxOffersItsReference)
{
    load(document({newobj("obj-1", "metro 100", 20)}));
    PatcherComponent *c = nullptr;
    object *shown = showInWindow(&c);
    if (!shown || !c)
        GTEST_SKIP() << "no display";
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    // The click goes to whatever window is on top at that screen position, so the test window must
    // be in front first.
    input.raise(*c->getTopLevelComponent());
    ASSERT_TRUE(vektest::run_until([&] { return c->getTopLevelComponent()->isShowing(); }));
    std::vector<std::pair<std::string, bool>> items;
    // The answerer stands in for the user: it receives the menu that would be shown and returns
    // the id of the chosen item. Here it records the items and picks 100, the reference item, as
    // the counter checked below confirms.
    vekpopup_setanswerer([&](const juce::PopupMenu &menu) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.push_back({it.getItem().text.toStdString(), it.getItem().isEnabled});
        return 100;
    });
    BoxComponent *box = c->getBoxComponent((object *)boxnamed("obj-1"));
    ASSERT_NE(box, nullptr);
    s_referenced = 0;
    input.click(box->getScreenBounds().getCentre(), 3);
    // The click travels through the X server and the message loop, so the test waits for its
    // effect instead of checking at once.
    EXPECT_TRUE(vektest::run_until([&] { return s_referenced == 1; }));
    EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{{"Open metro Reference", true}}));
    object_attr_setchar(shown, gensym("locked"), 1);
    items.clear();
    input.click(box->getScreenBounds().getCentre(), 3);
    // The condition is never true, so this always waits the full 0.3 s, giving an unwanted menu
    // time to appear before the list is checked. Its result is ignored for that reason.
    vektest::run_until([] { return false; }, 0.3);
    EXPECT_TRUE(items.empty());
    // The answerer holds references to locals of this test, so it must be removed before they go
    // out of scope.
    vekpopup_setanswerer(nullptr);
}

// The cord's menu: a kind of watchpoint chosen adds or changes it (the
// current kind checked), "Disable Watchpoint" keeps it with no flags,
// "Remove Watchpoint" takes it away; each is one undo step.
TEST_F(MenuListsTest, TheCordMenuAddsChangesDisablesAndRemovesItsWatchpointEachAsOneUndoStep)
{
    load(document({testbox("a", 20, 20, 60, 22), testbox("b", 20, 120, 60, 22)}, {cord("a", 0, "b", 0)}));
    auto *line = (_jpatchline *)jpatcher_get_firstline((_jpatcher *)patcher());
    ASSERT_NE(line, nullptr);
    PatchlineComponent *shown = canvas()->getPatchlineComponent((object *)line);
    ASSERT_NE(shown, nullptr);
    // Gives -1 when the cord has no watchpoint, to tell that apart from 0, a watchpoint kept but
    // disabled.
    auto flags = [&] {
        void *tap = jpatchline_get_wiretap(line);
        return tap ? wiretap_get_flags(tap) : -1;
    };
    // Each row gives the item to choose, the flags expected afterwards, and the item ticked when
    // the menu opens. The tick shows the state before the choice, so it names the kind chosen one
    // row earlier: choosing 5 finds "Watch" ticked from the row above.
    struct {
        int chosen;
        t_atom_long flags; /* -1: no watchpoint */
        std::string checked;
    } steps[] = {
        {1, 1, ""},       // Watch
        {5, 5, "Watch"},  // Print
        {3, 3, "Print"},  // Break and Watch
        {100, 0, "Break and Watch"},
        {101, -1, ""},
    };
    int done = 0;
    for (const auto &step : steps) {
        std::string checked;
        vekpopup_setanswerer([&](const juce::PopupMenu &menu) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                if (it.getItem().isTicked)
                    checked = it.getItem().text.toStdString();
            return step.chosen;
        });
        // The chosen action has been carried out by the time this returns, so the flags can be
        // compared straight away.
        cordcontextmenu_show(*canvas(), *shown);
        EXPECT_EQ(checked, step.checked) << step.chosen;
        EXPECT_EQ(flags(), step.flags) << step.chosen;
        done++;
    }
    vekpopup_setanswerer(nullptr);
    auto *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    // Walks the steps backwards, checking the state before each undo: -1, then 0, 3, 5 and 1, and
    // finally -1 again after the loop. A choice that took two undo steps, or shared one with its
    // neighbour, would put the sequence out of line.
    for (int i = done - 1; i >= 0; i--) {
        EXPECT_EQ(flags(), steps[i].flags) << "before undoing step " << i;
        jpatchercontroller_undo(c);
        pump();
    }
    EXPECT_EQ(flags(), -1) << "all five undone";
}

} // namespace
