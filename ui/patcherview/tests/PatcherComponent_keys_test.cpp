// The canvas's key map driven by synthesized key presses on its content:
// arrows moving the selection (one undo step a press), walking between
// boxes and along cords, typing into the selected box, key commands from
// the application's table, the key delegate, the global key-down and
// key-up events of the key objects, and which boxes get keys and focus.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "environment/preferences.h"
#include "kernel/files/loader.h"
#include "kernel/files/path.h"
#include "objects/key.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatchline.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

using mods = juce::ModifierKeys;
const juce::KeyPress up(juce::KeyPress::upKey), down(juce::KeyPress::downKey), left(juce::KeyPress::leftKey),
    right(juce::KeyPress::rightKey);

juce::KeyPress with(const juce::KeyPress &k, int flags) { return juce::KeyPress(k.getKeyCode(), mods(flags), 0); }
juce::KeyPress letter(char c) { return juce::KeyPress(c, 0, (juce::juce_wchar)c); }

// Records the notifications it is attached for: the global key events
// ("key 97", "keyup 97") and the view's key-message brackets.
struct Listener {
    object ob;
    std::vector<std::string> *log;
    std::vector<long> *codes; // the window server's key codes of the key-downs
    static void *notify(Listener *x, symbol *, symbol *msg, void *, void *data)
    {
        if (msg == gensym("key"))
            x->codes->push_back((long)((vek_keyrecord *)data)->platformcode);
        if (msg == gensym("key") || msg == gensym("keyup"))
            x->log->push_back(std::string(msg->name) + " " + std::to_string(((vek_keyrecord *)data)->character));
        else if (msg == gensym("keymessage_begin") || msg == gensym("keymessage_end"))
            x->log->push_back(msg->name);
        return nullptr;
    }
};

// What a key command ran on the view: "<argument> <x> <y>".
std::vector<std::string> &commands_run()
{
    static std::vector<std::string> log;
    return log;
}
void *test_command(object *, long argc, atom *argv, double x, double y)
{
    commands_run().push_back(std::string(argc ? atom_getsym(argv)->name : "") + " " + std::to_string((int)x) + " " +
                             std::to_string((int)y));
    return nullptr;
}

class CanvasKeysTest : public ViewTest {
protected:
    void SetUp() override
    {
        static vekclass *c = [] {
            vekclass *k = class_new("vtestkeylistener", nullptr, nullptr, sizeof(Listener), nullptr, ATOM_NOTHING, 0);
            class_addmethod(k, (method)Listener::notify, "notify", ATOM_CANT, 0);
            return k;
        }();
        global_eventnotifier_init();
        listener_ = (Listener *)object_alloc(c);
        listener_->log = &log_;
        listener_->codes = &codes_;
        object_attach_byptr_register(listener_, gensym("##eventnotifier##")->thing, gensym("vektest"));
        PatcherComponent::keysDown().clear();
    }
    void TearDown() override
    {
        object_detach_byptr(listener_, gensym("##eventnotifier##")->thing);
        if (view())
            object_detach_byptr(listener_, view());
        object_free(listener_);
        ViewTest::TearDown();
    }
    bool key(const juce::KeyPress &k) { return canvas()->getContent().keyPressed(k); }
    void release() { canvas()->getContent().keyStateChanged(false); }
    void select(std::vector<const char *> ids)
    {
        std::vector<atom> av(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&av[i], boxnamed(ids[i]));
        canvas()->setSelectedBoxes((long)av.size(), av.data());
    }
    std::vector<object *> selectedBoxes()
    {
        std::vector<object *> out;
        for (BoxComponent *c : canvas()->getSelectedBoxes())
            out.push_back(c->getBox());
        return out;
    }
    // The selected cords as "<source id> -> <destination id>".
    std::vector<std::string> selectedCords()
    {
        std::vector<std::string> out;
        for (PatchlineComponent *c : canvas()->getSelectedPatchlines()) {
            auto *l = (_jpatchline *)c->getObject();
            out.push_back(std::string(jbox_get_id((_jbox *)jpatchline_get_box1(l))->name) + " -> " +
                          jbox_get_id((_jbox *)jpatchline_get_box2(l))->name);
        }
        return out;
    }
    _rect rect(const char *id)
    {
        _rect r;
        jbox_get_patching_rect(boxnamed(id), &r);
        return r;
    }
    // What the test box heard of the focus (keys other tests left held
    // are reported released when a box loses the focus).
    static std::vector<std::string> focusMessages()
    {
        std::vector<std::string> out;
        for (const std::string &m : testbox_heard())
            if (m.rfind("focus", 0) == 0)
                out.push_back(m);
        return out;
    }
    _jpatchercontroller *controller() const
    {
        return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    }
    std::vector<std::string> log_;
    std::vector<long> codes_;
    Listener *listener_ = nullptr;
};

// Held down, an arrow repeats: each press and each repeat moves the box by
// one step and is an undo step of its own; the step is the grid's when
// snapping is on or Shift is held, not both.
TEST_F(CanvasKeysTest, HeldArrowMovesTheSelectionOneUndoStepAPress)
{
    struct Case {
        bool gridsnap;
        int flags;
        double step;
    } cases[] = {{false, 0, 1}, {false, mods::shiftModifier, 10}, {true, 0, 10}, {true, mods::shiftModifier, 1}};
    for (const Case &c : cases) {
        load(document({testbox("obj-1", 40, 30, 60, 20)}, {}, "\"gridsize\": [10, 10]"));
        object_attr_setchar(view(), gensym("gridsnap"), c.gridsnap);
        select({"obj-1"});
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(key(with(right, c.flags)));
        EXPECT_TRUE(key(with(down, c.flags)));
        EXPECT_EQ(rect("obj-1").x, 40 + 3 * c.step) << "gridsnap " << c.gridsnap << " flags " << c.flags;
        EXPECT_EQ(rect("obj-1").y, 30 + c.step);
        jpatchercontroller_undo(controller());
        EXPECT_EQ(rect("obj-1").y, 30);
        for (int i = 2; i >= 0; i--) {
            jpatchercontroller_undo(controller());
            EXPECT_EQ(rect("obj-1").x, 40 + i * c.step) << "one press, one undo step";
        }
        EXPECT_EQ(selectedBoxes().size(), 1u) << "the moved box stays selected";
    }
}

// Command-arrow selects the next box in that direction alone; with nothing
// selected it starts at the patcher's first box; with none there the key
// is not used.
TEST_F(CanvasKeysTest, CommandArrowWalksBetweenBoxes)
{
    load(document({testbox("obj-1", 40, 30, 60, 20), testbox("obj-2", 200, 30, 60, 20),
                   testbox("obj-3", 40, 150, 60, 20)}));
    const int cmd = mods::commandModifier;
    EXPECT_TRUE(key(with(right, cmd)));
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)jpatcher_get_firstobject((_jpatcher *)patcher())})
        << "nothing selected: the patcher's first box";
    select({"obj-1"});
    EXPECT_TRUE(key(with(right, cmd)));
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("obj-2")});
    EXPECT_FALSE(key(with(right, cmd))) << "nothing further right";
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("obj-2")});
    EXPECT_TRUE(key(with(left, cmd)));
    EXPECT_TRUE(key(with(down, cmd)));
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("obj-3")});
    EXPECT_FALSE(key(juce::KeyPress('x', mods(cmd), 'x'))) << "other Command keys are the menus'";
}

// Option-arrow walks cords: down from a box to its first cord out, right
// along the cords of the same source or destination, clamped at the last;
// up and down from a cord to its source and destination boxes.
TEST_F(CanvasKeysTest, OptionArrowWalksAlongCords)
{
    load(document({testbox("src", 100, 30, 80, 20, 1, 3), testbox("a", 20, 150, 40, 20),
                   testbox("b", 120, 150, 40, 20), testbox("c", 220, 150, 40, 20)},
                  {cord("src", 2, "c", 0), cord("src", 0, "a", 0), cord("src", 1, "b", 0)}));
    const int opt = mods::altModifier;
    select({"src"});
    EXPECT_TRUE(key(with(down, opt)));
    EXPECT_TRUE(selectedBoxes().empty()) << "the box selection goes to the cord";
    EXPECT_EQ(selectedCords(), std::vector<std::string>{"src -> a"}) << "the leftmost cord first";
    const char *walk[] = {"src -> b", "src -> c", "src -> c"};
    for (const char *expected : walk) {
        EXPECT_TRUE(key(with(right, opt)));
        EXPECT_EQ(selectedCords(), std::vector<std::string>{expected});
    }
    EXPECT_TRUE(key(with(left, opt)));
    EXPECT_EQ(selectedCords(), std::vector<std::string>{"src -> b"});
    EXPECT_TRUE(key(with(down, opt)));
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("b")});
    EXPECT_TRUE(selectedCords().empty());
    EXPECT_TRUE(key(with(up, opt)));
    EXPECT_EQ(selectedCords(), std::vector<std::string>{"src -> b"}) << "up from a box: its cord in";
    EXPECT_TRUE(key(with(up, opt)));
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("src")});
}

// A key typed with one box selected starts editing its text only with
// "Typing Edits Selected Box" on; Return always does, Option never.
TEST_F(CanvasKeysTest, TypingIntoTheSelectedBox)
{
    struct Case {
        long autoedit;
        juce::KeyPress key;
        bool edits;
    } cases[] = {{0, letter('a'), false},
                 {1, letter('a'), true},
                 {0, juce::KeyPress(juce::KeyPress::returnKey), true},
                 {1, juce::KeyPress('a', mods(mods::altModifier), 'a'), false}};
    const long before = preferences_getlong("autoboxedit_patching");
    for (const Case &c : cases) {
        load(document({box("newobj", "obj-1", 40, 30, 80, 22, "\"text\": \"+ 1\"")}));
        preferences_setlong("autoboxedit_patching", c.autoedit);
        select({"obj-1"});
        EXPECT_EQ(key(c.key), c.edits) << c.autoedit << " " << c.key.getTextDescription();
        EXPECT_EQ(canvas()->getEditBox() == component("obj-1"), c.edits);
        EXPECT_EQ(selectedBoxes().empty(), c.edits) << "an edited box is no longer selected";
        canvas()->endEditBox();
    }
    preferences_setlong("autoboxedit_patching", before);
}

// Tab clears both selections (the canvas takes the keyboard); Escape with
// nothing to abandon is left unused.
TEST_F(CanvasKeysTest, TabClearsTheSelections)
{
    load(document({testbox("obj-1", 40, 30, 60, 20), testbox("obj-2", 40, 100, 60, 20)}, {cord("obj-1", 0, "obj-2", 0)}));
    select({"obj-1"});
    atom line;
    atom_setobj(&line, jpatcher_get_firstline((_jpatcher *)patcher()));
    canvas()->setSelectedLines(1, &line);
    EXPECT_TRUE(key(juce::KeyPress(juce::KeyPress::tabKey)));
    EXPECT_TRUE(selectedBoxes().empty());
    EXPECT_TRUE(selectedCords().empty());
    EXPECT_FALSE(key(juce::KeyPress(juce::KeyPress::escapeKey)));
}

// Delete and Backspace delete the selection, one undo step each.
TEST_F(CanvasKeysTest, DeleteAndBackspaceDeleteTheSelection)
{
    for (int code : {juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey}) {
        load(document({testbox("obj-1", 40, 30, 60, 20), testbox("obj-2", 40, 100, 60, 20)}, {cord("obj-1", 0, "obj-2", 0)}));
        select({"obj-1"});
        EXPECT_TRUE(key(juce::KeyPress(code)));
        EXPECT_EQ(boxnamed("obj-1"), nullptr);
        EXPECT_EQ(jpatcher_get_firstline((_jpatcher *)patcher()), nullptr) << "its cord goes with it";
        jpatchercontroller_undo(controller());
        EXPECT_NE(boxnamed("obj-1"), nullptr);
        EXPECT_NE(jpatcher_get_firstline((_jpatcher *)patcher()), nullptr);
    }
}

// An auto-repeated key gives the key objects one key-down; its key-up
// comes when the key is released. A new press of a key still down first
// sends the old press's key-up.
TEST_F(CanvasKeysTest, GlobalKeyEventsOneKeyDownPerPress)
{
    load(document({testbox("obj-1", 40, 30, 60, 20)}));
    object_attr_setchar(view(), gensym("locked"), 1);
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(key(letter('a'))) << "nobody takes the key";
    EXPECT_EQ(log_, std::vector<std::string>{"key 97"}) << "the repeats send nothing";
    release();
    EXPECT_EQ(log_, (std::vector<std::string>{"key 97", "keyup 97"}));
    EXPECT_TRUE(PatcherComponent::keysDown().empty());

    log_.clear();
    key(letter('a'));
    key(letter('b'));
    key(letter('a'));
    EXPECT_EQ(log_, (std::vector<std::string>{"key 97", "key 98", "keyup 97", "key 97"}));
    release();
    EXPECT_EQ(log_.size(), 6u) << "each key-down gets one key-up";
}

// A canvas shown inside a box of another canvas sends no key-down itself:
// the key reaches the outer canvas, which sends the one key-down.
TEST_F(CanvasKeysTest, ANestedCanvasSendsNoSecondKeyDown)
{
    load(document({testbox("obj-1", 40, 30, 200, 150)}));
    const std::string inner_doc = document({testbox("in-1", 10, 10, 40, 20)});
    object *inner = (object *)jpatcher_load_frombuffer(nullptr, 0, inner_doc.c_str(), (long)inner_doc.size(), 0, nullptr);
    ASSERT_NE(inner, nullptr);
    atom args[2];
    atom_setobj(args, inner);
    atom_setsym(args + 1, gensym(""));
    object *inner_view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, args);
    PatcherComponent *nested = nullptr;
    object_method(inner_view, gensym("patchercomponent"), &nested);
    ASSERT_NE(nested, nullptr);
    component("obj-1")->addAndMakeVisible(nested);

    object_attr_setchar(inner_view, gensym("locked"), 1);
    EXPECT_FALSE(nested->getContent().keyPressed(letter('q')));
    EXPECT_TRUE(log_.empty()) << "the nested canvas sends nothing";
    key(letter('q')); // the toolkit passes the unused key up to the outer canvas
    EXPECT_EQ(log_, std::vector<std::string>{"key 113"});

    component("obj-1")->removeChildComponent(nested);
    object_free(inner);
}

// The view's key delegate gets the keys nothing else used ("key") and their
// releases ("keyup"), between the view's key-message notifications.
TEST_F(CanvasKeysTest, TheKeyDelegateGetsKeysAndReleases)
{
    load(document({testbox("obj-1", 40, 30, 60, 20), testbox("delegate", 40, 100, 60, 20)}));
    object_attr_setchar(view(), gensym("locked"), 1);
    object_attr_setobj(view(), gensym("keydelegate"), jbox_get_object(boxnamed("delegate")));
    object_attach_byptr_register(listener_, view(), gensym("nobox"));
    EXPECT_TRUE(key(letter('q'))) << "the delegate's answer";
    release();
    EXPECT_EQ(testbox_heard(), (std::vector<std::string>{"key 113 0 113", "keyup 113 0 113"}));
    EXPECT_EQ(log_, (std::vector<std::string>{"keymessage_begin", "keymessage_end", "key 113", "keyup 113",
                                              "keymessage_begin", "keymessage_end"}));
}

// Single keys run the application's key commands for patchers, in either
// letter case, at the mouse point snapped to the grid; not for a repeat,
// not in a locked view, and a command "nothing" leaves the key alone.
TEST_F(CanvasKeysTest, KeyCommandsFromTheTable)
{
    static bool added = [] {
        class_addmethod(class_findbyname(gensym("nobox"), gensym("patcherview")), (method)test_command,
                        "vtestkeycommand", ATOM_CANT, 0);
        return true;
    }();
    ASSERT_TRUE(added);
    auto define = [](const char *k, const char *command) {
        atom av[4];
        atom_setsym(av, gensym(k));
        atom_setsym(av + 1, gensym("patcher"));
        atom_setsym(av + 2, gensym(command));
        atom_setsym(av + 3, gensym("arg"));
        atom result;
        object_method_typed(gensym("vek")->thing, gensym("definecommand"), 4, av, &result);
    };
    define("K", "vtestkeycommand");
    define("j", "nothing");
    load(document({testbox("obj-1", 40, 30, 60, 20)}, {}, "\"gridsize\": [7, 7]"));
    object_attr_setchar(view(), gensym("gridsnap"), 1);
    commands_run().clear();
    EXPECT_TRUE(key(letter('k'))) << "found in the other letter case";
    ASSERT_EQ(commands_run().size(), 1u);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(commands_run()[0].c_str(), "arg %d %d", &x, &y), 2);
    EXPECT_EQ(x % 7, 0);
    EXPECT_EQ(y % 7, 0);
    EXPECT_FALSE(key(letter('k'))) << "a repeat runs no command";
    release();
    EXPECT_FALSE(key(letter('j')));
    release();
    object_attr_setchar(view(), gensym("locked"), 1);
    EXPECT_FALSE(key(letter('k')));
    EXPECT_EQ(commands_run().size(), 1u);
}

// The shipped key definitions give single keys that place boxes at the
// mouse in an unlocked view: each key its class, one undo step; a locked
// view places nothing. Needs a display for the pointer.
TEST_F(CanvasKeysTest, ShippedKeysPlaceBoxesAtTheMouse)
{
    short folder = 0;
    char name[VEK_FILENAME_MAX] = "";
    ASSERT_EQ(path_frompathname(VEK_TEST_SOURCE_DIR "/app/interfaces/vekkeycommands.txt", &folder, name), 0);
    ASSERT_EQ(startupfile(name, folder, VEK_FOURCC('T', 'E', 'X', 'T')), 1) << "a message file runs";
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display for the pointer";
    load(document({testbox("obj-1", 300, 200, 60, 20)}));
    auto boxes = [&] {
        std::vector<_jbox *> out;
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = (_jbox *)jbox_get_nextobject(b))
            out.push_back(b);
        return out;
    };
    juce::Component &content = canvas()->getContent();
    juce::Desktop::setMousePosition(content.localPointToGlobal(juce::Point<int>(120, 90))); // over empty canvas
    const juce::Point<int> mouse = content.getMouseXYRelative();
    ASSERT_TRUE(canvas()->getLocalBounds().contains(canvas()->getLocalPoint(&content, mouse)));
    struct row {
        char key;
        const char *cls; // null: the empty object box, typed into
        bool typing;
    } rows[] = {{'n', nullptr, true},     {'m', "message", true}, {'b', "button", false}, {'t', "toggle", false},
                {'i', "number", false},   {'f', "flonum", false}, {'c', "comment", true}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << r.key);
        object_attr_setchar(view(), gensym("locked"), 1);
        EXPECT_FALSE(key(letter(r.key)));
        release();
        ASSERT_EQ(boxes().size(), 1u) << "nothing in a locked view";
        object_attr_setchar(view(), gensym("locked"), 0);
        EXPECT_TRUE(key(letter(r.key)));
        release();
        ASSERT_EQ(boxes().size(), 2u);
        _jbox *made = boxes().back();
        if (r.cls) {
            EXPECT_EQ(std::string(jbox_get_vekclass(made)->name), r.cls);
        }
        EXPECT_EQ(canvas()->getEditBox() != nullptr && canvas()->getEditBox() == canvas()->getBoxComponent((object *)made),
                  r.typing);
        _rect at;
        jbox_get_patching_rect(made, &at);
        EXPECT_NEAR(at.x, mouse.x, 1);
        EXPECT_NEAR(at.y, mouse.y, 1);
        canvas()->endEditBox();
        if (boxes().size() == 2u) // an object box left empty is gone already
            jpatchercontroller_undo(controller());
        EXPECT_EQ(boxes().size(), 1u) << "one undo step";
    }
}

// Which boxes get the keys pressed on them and keep the keyboard focus.
TEST_F(CanvasKeysTest, BoxesGetKeysAndFocusWhenTheyAreUsed)
{
    struct Case {
        bool locked, interaction, autolock, selected, mapping;
        bool keys, focus;
    } cases[] = {
        {false, false, false, false, false, false, false}, // an unlocked view edits
        {true, false, false, true, false, true, true},     // a locked view uses every box
        {false, true, false, true, false, true, true},     // a box interaction while unlocked
        {false, false, true, false, false, true, true},    // auto-locked while unselected
        {false, false, true, true, false, false, false},   // ... but not once selected
        {true, false, false, false, true, false, true},    // no keys to boxes while mapping
    };
    load(document({testbox("obj-1", 40, 30, 60, 20)}));
    BoxComponent *box = component("obj-1");
    for (const Case &c : cases) {
        object_attr_setchar(view(), gensym("locked"), c.locked);
        object_attr_setchar(view(), gensym("unlockedinteraction"), c.interaction);
        object_attr_setchar(view(), gensym("autolockunselected"), c.autolock);
        ((t_patcherview *)view())->v_ismappingenabled = c.mapping;
        if (c.selected)
            canvas()->setSelectedBoxes(std::vector<BoxComponent *>{box});
        else
            canvas()->deselectAll();
        const int row = (int)(&c - cases);
        EXPECT_EQ(canvas()->keyPressed(letter('a'), box), c.keys) << "row " << row;
        EXPECT_EQ(canvas()->focusGained(juce::Component::focusChangedDirectly, box), c.focus) << "row " << row;
    }
    ((t_patcherview *)view())->v_ismappingenabled = 0;
}

// While parameters are mapped the keys edit nothing: they reach only the
// event notifier (no key object, no key-up later), Command keys not at all.
TEST_F(CanvasKeysTest, WhileMappingKeysOnlyReachTheEventNotifier)
{
    load(document({testbox("obj-1", 40, 30, 60, 20), testbox("obj-2", 200, 30, 60, 20)}));
    select({"obj-1"});
    ((t_patcherview *)view())->v_ismappingenabled = 1;
    EXPECT_TRUE(key(right));
    EXPECT_FALSE(key(with(right, mods::commandModifier)));
    ((t_patcherview *)view())->v_ismappingenabled = 0;
    EXPECT_EQ(rect("obj-1").x, 40);
    EXPECT_EQ(selectedBoxes(), std::vector<object *>{(object *)boxnamed("obj-1")});
    EXPECT_EQ(log_, std::vector<std::string>{"key 29"});
    EXPECT_TRUE(PatcherComponent::keysDown().empty());
}

// Keyboard focus on a box reaches its class as "focusgained" and
// "focuslost" only where the box is used (here: a box interaction of an
// unlocked view, or auto-locked while unselected); selecting an
// auto-locked box takes the focus from its class, deselecting gives it back.
TEST_F(CanvasKeysTest, FocusMessagesFollowWhereTheBoxIsUsed)
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "no display: the window tests run under Xvfb";
    struct Case {
        const char *attribute;
        std::vector<std::string> heard;
    } cases[] = {{"", {}}, {"unlockedinteraction", {"focusgained", "focuslost"}}};
    for (const Case &c : cases) {
        load(document({testbox("obj-1", 20, 20, 60, 22)}));
        PatcherComponent *shown = nullptr;
        object *view = showInWindow(&shown);
        ASSERT_NE(shown, nullptr);
        if (*c.attribute)
            object_attr_setchar(view, gensym(c.attribute), 1);
        BoxComponent *box = shown->getBoxComponent((object *)boxnamed("obj-1"));
        box->grabKeyboardFocus();
        ASSERT_TRUE(box->hasKeyboardFocus(false));
        shown->grabKeyboardFocus();
        EXPECT_EQ(focusMessages(), c.heard) << c.attribute;
    }

    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *shown = nullptr;
    object *view = showInWindow(&shown);
    ASSERT_NE(shown, nullptr);
    object_attr_setchar(view, gensym("autolockunselected"), 1);
    BoxComponent *box = shown->getBoxComponent((object *)boxnamed("obj-1"));
    box->grabKeyboardFocus();
    shown->setSelectedBoxes(std::vector<BoxComponent *>{box});
    shown->deselectAll();
    EXPECT_EQ(focusMessages(), (std::vector<std::string>{"focusgained", "focuslost", "focusgained"}));
}

// A real arrow key held in a window (keys faked at the X server, which
// repeats them): the box moves one pixel a press and a repeat, each an undo
// step; the key objects hear one key-down and, at the release, one key-up.
TEST_F(CanvasKeysTest, ARealHeldArrowKeyInAWindow)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *shown = nullptr;
    ASSERT_NE(showInWindow(&shown), nullptr);
    ASSERT_NE(shown, nullptr);
    vektest::XInput input;
    ASSERT_TRUE(input.click(shown->getContent().getScreenPosition() + juce::Point<int>(50, 31)));
    ASSERT_EQ(shown->getSelectedBoxes().size(), 1u);
    log_.clear();
    input.key("Right", true); // held past the server's repeat delay: the repeats move it too
    EXPECT_TRUE(vektest::run_until([&] { return rect("obj-1").x - 20 >= 3; }));
    input.key("Right", false);
    EXPECT_TRUE(vektest::run_until([&] { return log_.size() >= 2; }));
    const double moved = rect("obj-1").x - 20;
    EXPECT_EQ(log_, (std::vector<std::string>{"key 29", "keyup 29"}));
    EXPECT_EQ(codes_, std::vector<long>{(long)input.keycode("Right")}) << "the key object's platform code";
    for (int i = 0; i < (int)moved; i++)
        jpatchercontroller_undo(controller());
    EXPECT_EQ(rect("obj-1").x, 20) << "one undo step a pixel";
    jpatchercontroller_undo(controller());
    EXPECT_EQ(rect("obj-1").x, 20);
}

} // namespace
