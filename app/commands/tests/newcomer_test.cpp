// A newcomer's first patcher, made only with mouse and key events on the
// real components of an untitled window: object boxes by double clicks on
// empty canvas and typing, a subpatcher edited in the window its double
// click opens, cords dragged from outlets
// to inlets, then Save As with the chooser answered; the headless runner
// prints what the patcher printed. Needs a display.
#include "app/commands/tests/commandstest.h"
#include "environment/questions.h"
#include "graphics/font.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/textfield.h"
#include "ui/completion/AutoCompletionComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/textedit/TextfieldComponent.h"
#include "ui/windows/jwind.h"
#include "tests/support/tempfolder.h"
#include "tests/support/vekrun.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace {

using namespace commandstest;
using mods = juce::ModifierKeys;
const int left = mods::leftButtonModifier;

object *canvas_view(t_jwind *w) { return (object *)object_method(w, gensym("getowner")); }

PatcherComponent *canvas_of(object *view)
{
    PatcherComponent *c = nullptr;
    object_method(view, gensym("patchercomponent"), &c);
    return c;
}

t_jwind *window_showing(object *patcher)
{
    for (long i = 0; i < jwind_getcount(); ++i) {
        object *view = canvas_view(jwind_getat(i));
        if (view && object_attr_getobj(view, gensym("patcher")) == patcher)
            return jwind_getat(i);
    }
    return nullptr;
}

// The user at one canvas: presses, drags and releases at content points go
// to the deepest component there (the pressed one keeps the gesture), keys
// to the component that has the keyboard focus.
struct Hands {
    explicit Hands(PatcherComponent *c) : canvas(c) {}

    juce::Component *under(juce::Point<float> p)
    {
        juce::Component &root = canvas->getContent();
        juce::Component *c = root.getComponentAt(p.toInt());
        return c ? c : &root;
    }
    juce::MouseEvent at(juce::Component *c, juce::Point<float> p, int flags, int clicks)
    {
        juce::Component &root = canvas->getContent();
        now += juce::RelativeTime::milliseconds(20);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), c->getLocalPoint(&root, p),
                                mods(flags), 0, 0, 0, 0, 0, c, c, now, c->getLocalPoint(&root, down), now, clicks,
                                p != down);
    }
    void press(juce::Point<float> p, int clicks = 1)
    {
        down = p;
        pressed = under(p);
        pressed->mouseDown(at(pressed, p, left, clicks));
    }
    void drag(juce::Point<float> p) { pressed->mouseDrag(at(pressed, p, left, 1)); }
    void release(juce::Point<float> p, int clicks = 1)
    {
        juce::Component *c = pressed;
        c->mouseUp(at(c, p, 0, clicks));
        if (clicks == 2)
            c->mouseDoubleClick(at(c, p, 0, 2));
        pump();
    }
    void click(juce::Point<float> p)
    {
        press(p);
        release(p);
    }
    void doubleClick(juce::Point<float> p)
    {
        click(p);
        press(p, 2);
        release(p, 2);
    }
    // A drag in steps from one point to another.
    void dragFromTo(juce::Point<float> from, juce::Point<float> to)
    {
        press(from);
        for (int i = 1; i <= 4; ++i)
            drag(from + (to - from) * (float)i / 4.0f);
        release(to);
    }
    // As the window's peer routes a key: to the focused component, else to
    // the window itself, then up through the parents until one uses it.
    bool key(const juce::KeyPress &k)
    {
        juce::Component *target = juce::Component::getCurrentlyFocusedComponent();
        if (!target)
            target = canvas->getTopLevelComponent();
        bool used = false;
        for (juce::Component::SafePointer<juce::Component> c(target); c && !used;) {
            juce::Component::SafePointer<juce::Component> parent(c->getParentComponent());
            used = c->keyPressed(k); // which may delete c
            c = parent;
        }
        pump();
        return used;
    }
    void type(const std::string &text)
    {
        for (char ch : text)
            key(juce::KeyPress((int)ch, 0, (juce::juce_wchar)ch));
    }
    void typeLine(const std::string &text)
    {
        type(text);
        key(juce::KeyPress(juce::KeyPress::returnKey));
    }
    void lockToggle() { key(juce::KeyPress('e', mods::commandModifier, 'e')); }

    PatcherComponent *canvas;
    juce::Point<float> down;
    juce::Component *pressed = nullptr;
    juce::Time now = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(60);
};

class Newcomer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no display: the window tests run under Xvfb";
        jfont_init(); // text measuring, as the application starts it
    }
    void TearDown() override
    {
        vek_question_clear_answers();
        for (long i = jwind_getcount(); --i >= 0;) {
            object *view = canvas_view(jwind_getat(i));
            object *p = view ? (object *)object_attr_getobj(view, gensym("patcher")) : nullptr;
            if (p && !jpatcher_get_parentpatcher((_jpatcher *)p))
                object_free(p);
        }
        pump_for(50);
    }

    // A new object box at a point of the hands' canvas, its text typed and
    // committed: the box made.
    _jbox *newBox(Hands &h, float x, float y, const std::string &text)
    {
        h.doubleClick({x, y});
        BoxComponent *editing = h.canvas->getEditBox();
        EXPECT_NE(editing, nullptr) << "a double click on empty canvas edits a new box: " << text;
        if (!editing)
            return nullptr;
        h.typeLine(text);
        EXPECT_EQ(h.canvas->getEditBox(), nullptr) << "Return ends the edit of " << text;
        _jbox *made = (_jbox *)jpatcher_get_lastobject(patcher_of(h));
        return made;
    }
    // A message box: "message" typed into a new object box, then a click on
    // the (selected) box edits its text.
    _jbox *newMessage(Hands &h, float x, float y, const std::string &text)
    {
        _jbox *b = newBox(h, x, y, "message");
        if (!b)
            return nullptr;
        EXPECT_STREQ(object_classname(jbox_get_object(b))->name, "message");
        h.click(middle(b));
        EXPECT_NE(h.canvas->getEditBox(), nullptr) << "a click on the selected message box edits its text";
        if (!h.canvas->getEditBox())
            return nullptr;
        h.typeLine(text);
        EXPECT_EQ(text_of(b), text);
        return b;
    }
    static _jpatcher *patcher_of(Hands &h) { return (_jpatcher *)h.canvas->getPatcher(); }

    // The centre of a port in content coordinates.
    static juce::Point<float> port(_jbox *b, long index, bool outlet)
    {
        _rect r, box;
        jbox_ioplacement(b, nullptr, index, &r, nullptr, outlet);
        jbox_get_patching_rect(b, &box);
        return {(float)(box.x + r.x + r.width / 2), (float)(box.y + r.y + r.height / 2)};
    }
    static std::string text_of(_jbox *b) { return textfield_gettext((object *)jbox_get_textfield(b)); }
    static juce::Point<float> middle(_jbox *b)
    {
        _rect r;
        jbox_get_patching_rect(b, &r);
        return {(float)(r.x + r.width / 2), (float)(r.y + r.height / 2)};
    }
    static void connect(Hands &h, _jbox *from, long outlet, _jbox *to, long inlet)
    {
        h.dragFromTo(port(from, outlet, true), port(to, inlet, false));
        EXPECT_NE(jpatcher_getpatchline(patcher_of(h), from, outlet, to, inlet), nullptr)
            << text_of(from) << " " << outlet << " -> " << text_of(to) << " " << inlet;
    }

    vektest::TempFolder dir{"vek-newcomer"};
};

TEST_F(Newcomer, BuildsTheHelloPatcherByMouseAndKeysSavesItAndTheRunnerPrintsBothLines)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    t_jwind *window = jwind_getat(0);
    object *view = canvas_view(window);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = canvas_of(view);
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);

    _jbox *loadbang = newBox(hands, 20, 20, "loadbang");
    _jbox *trigger = newBox(hands, 20, 60, "t b b");
    _jbox *message = newMessage(hands, 200, 100, "hello world");
    _jbox *hello = newBox(hands, 200, 140, "print hello");
    _jbox *sub = newBox(hands, 20, 100, "p multiply");
    _jbox *answer = newBox(hands, 20, 140, "print answer");
    ASSERT_TRUE(loadbang && trigger && message && hello && sub && answer);

    connect(hands, loadbang, 0, trigger, 0);
    connect(hands, trigger, 1, message, 0);
    connect(hands, message, 0, hello, 0);

    // the subpatcher opens in a window of its own on a double click in the
    // locked view
    hands.lockToggle();
    ASSERT_EQ(object_attr_getchar(view, gensym("locked")), 1) << "Ctrl+E locks";
    hands.doubleClick(middle(sub));
    object *inner = (object *)jbox_get_object(sub);
    t_jwind *subwindow = window_showing(inner);
    ASSERT_NE(subwindow, nullptr) << "a double click on a locked subpatcher box opens it";
    PatcherComponent *subcanvas = canvas_of(canvas_view(subwindow));
    ASSERT_NE(subcanvas, nullptr);
    Hands subhands(subcanvas);
    EXPECT_EQ(object_attr_getchar(canvas_view(subwindow), gensym("locked")), 0);
    _jbox *in = newBox(subhands, 20, 20, "inlet");
    _jbox *six = newMessage(subhands, 20, 70, "6");
    _jbox *times = newBox(subhands, 20, 110, "* 7");
    _jbox *out = newBox(subhands, 20, 160, "outlet");
    ASSERT_TRUE(in && six && times && out);
    connect(subhands, in, 0, six, 0);
    connect(subhands, six, 0, times, 0);
    connect(subhands, times, 0, out, 0);

    // back in the top window (a click on its empty canvas gives it the keys),
    // unlocked, the subpatcher box has its ports
    hands.click({400, 300});
    hands.lockToggle();
    ASSERT_EQ(object_attr_getchar(view, gensym("locked")), 0) << "Ctrl+E unlocks";
    connect(hands, trigger, 0, sub, 0);
    connect(hands, sub, 0, answer, 0);

    const std::string file = dir.path("hello.vekpat");
    vek_question_answer_in_advance([&](const VekQuestion &) {
        VekAnswer a;
        a.button = 1;
        a.text = file;
        return a;
    });
    EXPECT_EQ((long)(t_ptr_int)object_method(window, gensym("saveas")), 0);
    ASSERT_TRUE(dir.exists("hello.vekpat"));

    vektest::RunResult run = vektest::run_vekrun({file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello: hello world\nanswer: 42\n") << run.err;
}

// Return ends typing with the canvas holding the keys: the new box is
// selected and Backspace deletes it.
TEST_F(Newcomer, TheKeysGoToTheCanvasAfterReturnEndsTyping)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    PatcherComponent *canvas = canvas_of(canvas_view(jwind_getat(jwind_getcount() - 1)));
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);

    _jbox *trigger = newBox(hands, 40, 40, "t b b");
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(canvas->getContent().hasKeyboardFocus(false)) << "the canvas has the keys after Return";
    EXPECT_TRUE(hands.key(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(jpatcher_get_count(patcher_of(hands)), 0) << "Backspace deletes the box just made";
}

// The Edit menu names the steps a user takes as the names' table has them.
TEST_F(Newcomer, TheEditMenuNamesTheStepsInTitleCase)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    object *view = canvas_view(jwind_getat(jwind_getcount() - 1));
    PatcherComponent *canvas = canvas_of(view);
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);
    t_jmenu *menu = commands_menu("nc_undomenu", {{"undo", "undo"}, {"redo", "redo"}});
    auto label = [&](const char *command) {
        object_method(view, gensym("updatecommand"), gensym(command));
        char text[256] = "";
        jmenuitem_gettext(item_of(menu, command), text);
        return std::string(text);
    };

    _jbox *a = newBox(hands, 40, 40, "t b");
    _jbox *b = newBox(hands, 40, 120, "t b");
    ASSERT_TRUE(a && b);
    hands.click({400, 300});
    hands.dragFromTo(middle(a), middle(a) + juce::Point<float>(60, 0));
    EXPECT_EQ(label("undo"), "Undo Move Box");
    object_method_typed(view, gensym("selectall"), 0, nullptr, nullptr);
    hands.dragFromTo(middle(b), middle(b) + juce::Point<float>(0, 40));
    EXPECT_EQ(label("undo"), "Undo Move Boxes");
    object_method_typed(view, gensym("undo"), 0, nullptr, nullptr);
    EXPECT_EQ(label("redo"), "Redo Move Boxes");
    object_free(menu);
}

// A box placed and typed is two steps, each named for what it undoes: the
// text typed, then the box placed.
TEST_F(Newcomer, UndoingANewBoxNamesTheTypingThenThePlacing)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    object *view = canvas_view(jwind_getat(jwind_getcount() - 1));
    PatcherComponent *canvas = canvas_of(view);
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);
    t_jmenu *menu = commands_menu("nc_undomenu", {{"undo", "undo"}, {"redo", "redo"}});
    auto label = [&] {
        object_method(view, gensym("updatecommand"), gensym("undo"));
        char text[256] = "";
        jmenuitem_gettext(item_of(menu, "undo"), text);
        return std::string(text);
    };

    ASSERT_NE(newBox(hands, 40, 40, "t b b"), nullptr);
    EXPECT_EQ(label(), "Undo Typing");
    object_method_typed(view, gensym("undo"), 0, nullptr, nullptr);
    ASSERT_EQ(jpatcher_get_count(patcher_of(hands)), 1);
    EXPECT_EQ(text_of((_jbox *)jpatcher_get_lastobject(patcher_of(hands))), "") << "the text typed went";
    EXPECT_EQ(label(), "Undo New Object");
    object_method_typed(view, gensym("undo"), 0, nullptr, nullptr);
    EXPECT_EQ(jpatcher_get_count(patcher_of(hands)), 0) << "then the box placed";
    object_free(menu);
}

// What a user sees selected: a cord just made is drawn plain once the view
// is locked (as boxes are), and boxes that undo brings back are selected.
TEST_F(Newcomer, LockingHidesTheCordSelectionAndUndoSelectsTheBoxesItBringsBack)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    PatcherComponent *canvas = canvas_of(canvas_view(jwind_getat(jwind_getcount() - 1)));
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);
    _jbox *a = newBox(hands, 40, 40, "t b");
    _jbox *b = newBox(hands, 40, 120, "t b");
    ASSERT_TRUE(a && b);
    connect(hands, a, 0, b, 0);
    _jpatchline *made = jpatcher_getpatchline(patcher_of(hands), a, 0, b, 0);
    PatchlineComponent *cord = canvas->getPatchlineComponent((object *)made);
    ASSERT_NE(cord, nullptr);
    ASSERT_TRUE(cord->isSelected()) << "the cord just made is selected";
    auto look = [&] {
        pump();
        return cord->createComponentSnapshot(cord->getLocalBounds());
    };
    auto same = [](const juce::Image &x, const juce::Image &y) {
        for (int j = 0; j < x.getHeight(); ++j)
            for (int i = 0; i < x.getWidth(); ++i)
                if (x.getPixelAt(i, j) != y.getPixelAt(i, j))
                    return false;
        return true;
    };
    hands.lockToggle();
    const juce::Image locked = look();
    canvas->setSelectedLines(0, nullptr);
    EXPECT_TRUE(same(locked, look())) << "a locked view draws its selected cord as an unselected one";
    auto handles = [&] {
        int shown = 0;
        for (juce::Component *c : canvas->getHideWhenDraggingLayer().getChildren())
            shown += c->isVisible();
        return shown;
    };
    hands.lockToggle();
    atom one;
    atom_setobj(&one, made);
    canvas->setSelectedLines(1, &one);
    EXPECT_EQ(handles(), 2) << "a selected cord has its end handles";
    hands.lockToggle();
    EXPECT_EQ(handles(), 0) << "and none in the locked view";
    hands.lockToggle();
    EXPECT_EQ(handles(), 2) << "they come back on unlocking";

    canvas->setSelectedLines(0, nullptr);
    hands.click(middle(a));
    ASSERT_EQ(canvas->getSelectedBoxes().size(), 1u);
    EXPECT_TRUE(hands.key(juce::KeyPress(juce::KeyPress::backspaceKey)));
    ASSERT_EQ(jpatcher_get_count(patcher_of(hands)), 1);
    hands.click({400, 300});
    object_method_typed(canvas_view(jwind_getat(jwind_getcount() - 1)), gensym("undo"), 0, nullptr, nullptr);
    pump();
    ASSERT_EQ(jpatcher_get_count(patcher_of(hands)), 2);
    const auto selected = canvas->getSelectedBoxes();
    ASSERT_EQ(selected.size(), 1u) << "the box undo brought back is selected";
    EXPECT_EQ(text_of((_jbox *)selected[0]->getBox()), "t b");
}

// The completion list goes when the edit ends, however it ends: Return,
// a click away or Escape, which ends the edit as well as the list.
TEST_F(Newcomer, TheCompletionListClosesWithTheEditHoweverItEnds)
{
    typedmess((object *)gensym("vek")->thing, gensym("newjpatcher"), 0, nullptr);
    pump_for(100);
    ASSERT_GT(jwind_getcount(), 0);
    PatcherComponent *canvas = canvas_of(canvas_view(jwind_getat(jwind_getcount() - 1)));
    ASSERT_NE(canvas, nullptr);
    Hands hands(canvas);
    auto lists = [] {
        int shown = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto *c = dynamic_cast<AutoCompletionComponent *>(juce::Desktop::getInstance().getComponent(i)))
                shown += c->isVisible();
        return shown;
    };
    const struct {
        const char *how;
        std::function<void()> end;
    } endings[] = {
        {"Return", [&] { hands.key(juce::KeyPress(juce::KeyPress::returnKey)); }},
        {"a click away", [&] { hands.click({400, 300}); }},
        {"Escape", [&] { hands.key(juce::KeyPress(juce::KeyPress::escapeKey)); }},
    };
    float y = 20;
    for (const auto &e : endings) {
        hands.doubleClick({40, y += 40});
        ASSERT_NE(canvas->getEditBox(), nullptr) << e.how;
        hands.type("pri");
        pump_for(50);
        ASSERT_EQ(lists(), 1) << "typing shows the list; " << e.how;
        e.end();
        pump_for(50);
        EXPECT_EQ(canvas->getEditBox(), nullptr) << e.how << " ends the edit";
        EXPECT_EQ(lists(), 0) << e.how << " closes the list";
    }
    EXPECT_EQ(jpatcher_get_count(patcher_of(hands)), 3) << "each ending keeps the box typed";
}

} // namespace
