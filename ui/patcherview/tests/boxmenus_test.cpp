// What a box tells about itself and the menus of one box: the hint as a
// tooltip of a locked view (placed below the box inside the work area),
// the annotation in the clue window, the box action menu opened from the
// inspector button beside a box, and the inlet menu of a popup click on an
// inlet, both from the interface file's "modifymenu" and "boxinletmenu".
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/InspectorButtonComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PostCircularMenu.h"
#include "ui/clue/jclue.h"
#include "ui/menus/jmenu.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/textedit/TextfieldComponent.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dictsyntax.h"
#include "kernel/obex.h"
#include "patcher/jpatchline.h"
#include "tests/support/logcapture.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

struct Target {
    object ob;
};

void *target_new(symbol *, long, atom *) { return object_alloc(class_findbyname(gensym("box"), gensym("bmtarget"))); }
void target_set(Target *, t_atom_long, t_atom_long) {}
void target_clear(Target *) {}

// An object class of the test's own: "set" takes two numbers, "clear" none.
void register_target()
{
    if (class_findbyname(gensym("box"), gensym("bmtarget")))
        return;
    vekclass *c = class_new("bmtarget", (method)target_new, nullptr, sizeof(Target), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, (method)target_set, "set", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, (method)target_clear, "clear", 0);
    class_register(gensym("box"), c);
}

// The items of a popup as "text" lines, a submenu's as "Sub/text", with their ids.
struct Item {
    std::string path;
    int id;
    bool header;
};
void flatten(const juce::PopupMenu &m, const std::string &prefix, std::vector<Item> &out)
{
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
        const auto &i = it.getItem();
        if (i.isSeparator)
            continue;
        out.push_back({prefix + i.text.toStdString(), i.itemID, i.isSectionHeader});
        if (i.subMenu)
            flatten(*i.subMenu, prefix + i.text.toStdString() + "/", out);
    }
}
int id_of(const std::vector<Item> &items, const std::string &path)
{
    for (const auto &i : items)
        if (i.path == path)
            return i.id;
    return 0;
}

// The menus of the interface file the application ships.
void read_shipped_interface()
{
    jmenu_init();
    _dictionary *d = nullptr;
    char reason[256] = "";
    ASSERT_EQ(dictobj_dictionaryfromstring(&d, jmenu_builtin_interface(), 1, reason), VEK_ERR_NONE) << reason;
    object *interface = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("interface"), &interface), VEK_ERR_NONE);
    dictionary_chuckentry(d, gensym("interface"));
    object_free(d);
    jmenu_interface_fromdictionary((_dictionary *)interface);
}

class BoxMenusTest : public ViewTest {
protected:
    void SetUp() override
    {
        register_target();
        if (!jmenu_lookup(gensym("modifymenu")))
            read_shipped_interface();
        jclue_clear();
    }
    void TearDown() override
    {
        vekpopup_setanswerer(nullptr);
        ViewTest::TearDown();
    }
    /* The patcher in a window of its own, locked: its canvas, or null. */
    PatcherComponent *showLockedInWindow()
    {
        PatcherComponent *shown = nullptr;
        object *v = showInWindow(&shown);
        if (!v)
            return nullptr;
        object_attr_setchar(v, gensym("locked"), 1);
        pump();
        return shown;
    }
    void lock(bool on)
    {
        object_attr_setchar(view(), gensym("locked"), on ? 1 : 0);
        pump();
    }
    std::set<void *> boxes() const
    {
        std::set<void *> all;
        for (void *b = jpatcher_get_firstobject((_jpatcher *)patcher()); b; b = jbox_get_nextobject((_jbox *)b))
            all.insert(b);
        return all;
    }
    // The box a choice made, connected to inlet of obj-1.
    _jbox *made_into(const std::set<void *> &before, long inlet)
    {
        pump();
        for (void *b : boxes())
            if (!before.count(b))
                return jpatcher_getpatchline((_jpatcher *)patcher(), (_jbox *)b, 0, boxnamed("obj-1"), inlet) ? (_jbox *)b
                                                                                                    : nullptr;
        return nullptr;
    }
    std::string clue() const
    {
        const char *headline = "", *text = "";
        jclue_getlast(&headline, &text);
        return std::string(headline) + " | " + text;
    }
};

TEST_F(BoxMenusTest, OnlyALockedViewShowsTheHintAndNotWhenItIsDisabled)
{
    load(document({testbox("obj-1", 40, 40, 60, 22)}));
    _jbox *b = boxnamed("obj-1");
    const struct {
        bool locked;
        const char *hint;
        bool disabled;
        const char *tip;
    } cases[] = {
        {true, "adds one", false, "adds one"},
        {true, "adds one", true, ""},
        {false, "adds one", false, ""},
        {true, "", false, ""},
    };
    for (const auto &k : cases) {
        jbox_set_hintstring(b, k.hint);
        object_attr_setchar(b, gensym("hint_disabled"), k.disabled ? 1 : 0);
        lock(k.locked);
        BoxComponent *c = component("obj-1");
        EXPECT_EQ(c->getTooltip().toStdString(), k.tip) << k.hint << " locked " << k.locked << " off " << k.disabled;
        EXPECT_EQ(c->getTooltipClientUnderMouse() == c, *k.tip != 0);
    }
    // the box's text editor hands the question to the box
    jbox_set_hintstring(b, "adds one");
    object_attr_setchar(b, gensym("hint_disabled"), 0);
    TextfieldTextEditor editor(nullptr);
    component("obj-1")->addChildComponent(editor);
    EXPECT_EQ(editor.getTooltip(), "adds one");
    component("obj-1")->removeChildComponent(&editor);
}

TEST_F(BoxMenusTest, TheTipSitsCentredBelowTheBoxAndInsideTheArea)
{
    load(document({testbox("obj-1", 40, 40, 60, 22)}));
    jbox_set_hintstring(boxnamed("obj-1"), "adds one");
    lock(true);
    BoxComponent *c = component("obj-1");
    const juce::Rectangle<int> s = c->getScreenBounds();
    const struct {
        juce::Rectangle<int> area;
        juce::Rectangle<int> tip;
    } cases[] = {
        {{-1000, -1000, 4000, 4000}, {s.getX() + s.getWidth() / 2 - 50, s.getBottom() + 10, 100, 20}},
        // at the bottom of the area: moved up into it
        {{-1000, -1000, 4000, s.getBottom() + 1005}, {s.getX() + s.getWidth() / 2 - 50, s.getBottom() - 15, 100, 20}},
        // wider than the area: narrowed to it, at its left
        {{s.getX(), -1000, 60, 4000}, {s.getX(), s.getBottom() + 10, 60, 20}},
    };
    for (const auto &k : cases) {
        juce::Rectangle<int> bounds(0, 0, 100, 20);
        c->updateTooltipBounds("adds one", {}, k.area, bounds);
        EXPECT_EQ(bounds, k.tip) << k.area.toString();
    }
}

// The empty canvas answers tip questions through its content: no tip, the
// window's own delay and place.
TEST_F(BoxMenusTest, TheEmptyCanvasAnswersTipQuestionsThroughItsContent)
{
    load(document({testbox("obj-1", 40, 40, 60, 22)}));
    lock(true);
    PatcherComponent *canvas = component("obj-1")->getCanvas();
    auto *content = dynamic_cast<VekTooltipClient *>(&canvas->getContent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getTooltip(), canvas->getTooltip());
    EXPECT_TRUE(content->getTooltip().isEmpty());
    EXPECT_EQ(content->getDelayBeforeTipAppears(), canvas->getDelayBeforeTipAppears());
    juce::Rectangle<int> bounds(5, 6, 100, 20);
    content->updateTooltipBounds("x", {50, 50}, {0, 0, 400, 400}, bounds);
    EXPECT_EQ(bounds, juce::Rectangle<int>(5, 6, 100, 20));
    CanvasTooltips tips(canvas, 700);
    EXPECT_TRUE(tips.getTipFor(canvas->getContent()).isEmpty());
}

TEST_F(BoxMenusTest, EnteringABoxShowsItsAnnotationUnderItsName)
{
    load(document({testbox("obj-1", 40, 40, 60, 22)}));
    _jbox *b = boxnamed("obj-1");
    BoxComponent *c = component("obj-1");
    const struct {
        const char *annotation, *varname, *clue;
    } cases[] = {
        {"adds one", "", "vtestbox | adds one"},
        {"adds one", "adder", "vtestbox (adder) | adds one"},
        {"", "", "before | "}, // no reference pages: nothing is written
    };
    for (const auto &k : cases) {
        jbox_set_annotation(b, k.annotation);
        object_attr_setsym(b, gensym("varname"), gensym(k.varname));
        jclue_writetext(0, "before", "");
        c->showAnnotation();
        EXPECT_EQ(clue(), k.clue);
        EXPECT_TRUE(c->isAnnotationShown());
        c->clearAnnotation();
        EXPECT_EQ(clue(), " | ");
        EXPECT_FALSE(c->isAnnotationShown());
    }
}

TEST_F(BoxMenusTest, TheActionMenuListsTheBoxsCommandsAndAChosenMessageFeedsTheBox)
{
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"bmtarget\"")}));
    canvas()->setSize(400, 300);
    std::vector<Item> items;
    void *during = nullptr;
    std::string choice = "Messages/set";
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        items.clear();
        flatten(m, "", items);
        object_obex_lookup(view(), gensym("menu"), &during);
        return id_of(items, choice);
    });
    const std::set<void *> before = boxes();
    PostCircularMenu::show(component("obj-1"), canvas());
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0].path, "bmtarget");
    EXPECT_TRUE(items[0].header);
    std::vector<std::string> paths;
    for (const auto &i : items)
        paths.push_back(i.path);
    for (const char *p : {"Inspector", "Open Help", "Messages", "Messages/clear", "Messages/set"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), p), paths.end()) << p;
    EXPECT_EQ(during, (void *)boxnamed("obj-1")) << "the view's menu entry holds the box while the menu is open";
    void *after = nullptr;
    EXPECT_NE(object_obex_lookup(view(), gensym("menu"), &after), VEK_ERR_NONE) << "and is gone afterwards";
    EXPECT_EQ(id_of(items, "Messages/set") & PostCircularMenu::enumerated, PostCircularMenu::enumerated);
    _jbox *made = made_into(before, 0);
    ASSERT_NE(made, nullptr) << "the chosen message's box feeds the box";
    EXPECT_EQ(jbox_get_vekclass(made), gensym("message"));
}

TEST_F(BoxMenusTest, AChoiceNoMenuItemMatchesOnlyLogs)
{
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"bmtarget\"")}));
    LogCapture log;
    const std::set<void *> before = boxes();
    t_jpopupmenu *popup = jpopupmenu_create();
    PostCircularMenu::popupAction(jmenu_lookup(gensym("modifymenu")), (object *)boxnamed("obj-1"), popup,
                                  (999 << 16) | PostCircularMenu::enumerated | 5, nullptr, view(), true);
    jpopupmenu_destroy(popup);
    pump();
    EXPECT_EQ(boxes(), before);
    EXPECT_TRUE(log.contains("no menu item found 999 5")) << log.text();
}

using Pointer = vektest::XInput;

// Real X input: a right click on a box's second inlet opens the inlet
// menu; the message chosen makes the box that feeds that inlet.
TEST_F(BoxMenusTest, APopupClickOnAnInletOpensItsMenu)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({testbox("obj-1", 40, 60, 80, 22, 2, 1)}));
    PatcherComponent *shown = nullptr;
    ASSERT_NE(showInWindow(&shown), nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    std::vector<Item> items;
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        flatten(m, "", items);
        return id_of(items, "anything");
    });
    _rect in;
    jbox_ioplacement(boxnamed("obj-1"), nullptr, 1, &in, nullptr, 0);
    const std::set<void *> before = boxes();
    const juce::Point<int> origin = shown->getContent().getScreenPosition();
    pointer.move_to(origin + juce::Point<int>(40 + (int)(in.x + in.width / 2), 60 + (int)(in.y + 1)));
    pointer.button(true, 3);
    pointer.button(false, 3);
    ASSERT_FALSE(items.empty()) << "the inlet menu showed";
    EXPECT_EQ(items[0].path, "Messages");
    EXPECT_TRUE(items[0].header);
    EXPECT_TRUE(shown->getPendingLines().empty()) << "no cord starts";
    _jbox *made = made_into(before, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jbox_get_vekclass(made), gensym("message"));
}

// Real X pointer: on a box's left edge it brings the button beside the
// box; a click on the button opens the action menu; Escape takes the
// button away.
TEST_F(BoxMenusTest, TheInspectorButtonOpensTheActionMenuAndEscapeRemovesIt)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({testbox("obj-1", 60, 60, 80, 40)}));
    PatcherComponent *shown = nullptr;
    ASSERT_NE(showInWindow(&shown), nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    const juce::Point<int> origin = shown->getContent().getScreenPosition();
    auto at = [&](int x, int y) { return origin + juce::Point<int>(x, y); };
    pointer.click(at(300, 250)); // the canvas takes the keyboard
    BoxComponent *c = shown->getBoxComponent((object *)boxnamed("obj-1"));
    auto onEdge = [&] {
        pointer.move_to(at(100, 80));
        pointer.move_to(at(62, 80));
        return vektest::run_until([&] { return shown->getInspectorButton() != nullptr; });
    };
    ASSERT_TRUE(onEdge()) << "the button shows for the left edge";
    EXPECT_TRUE(c->hasInspectorButton());
    EXPECT_EQ(shown->getInspectorButton()->getBoxComponent(), c);
    pointer.move_to(at(100, 80));
    EXPECT_EQ(shown->getInspectorButton(), nullptr) << "and goes inside the box";

    ASSERT_TRUE(onEdge());
    std::string header;
    vekpopup_setanswerer([&](const juce::PopupMenu &m) {
        std::vector<Item> items;
        flatten(m, "", items);
        header = items.empty() ? "" : items[0].path;
        return 0;
    });
    pointer.click(shown->getInspectorButton()->getScreenBounds().getCentre());
    EXPECT_EQ(header, "vtestbox") << "the action menu opened";
    ASSERT_EQ(shown->getSelectedBoxes().size(), 1u);
    EXPECT_EQ(shown->getSelectedBoxes()[0], c);
    EXPECT_TRUE(vektest::run_until([&] { return !c->hasInspectorButton(); }));

    object_attr_setvalueof(view(), gensym("selectedboxes"), 0, nullptr);
    ASSERT_TRUE(onEdge());
    shown->getContent().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(shown->getInspectorButton(), nullptr) << "Escape takes the button away";
    EXPECT_FALSE(c->hasInspectorButton());
}

std::vector<std::string> s_tracked;
void record_track(object *, symbol *command, object *, symbol *text, long index, long, long, void *)
{
    s_tracked.push_back(std::string(command->name) + " " + (text ? text->name : "-") + " " + std::to_string(index));
}

// The real menu under the real pointer: resting on a listed message tells
// the view, and the menu closing while the pointer rests on one tells it
// once more with nothing.
TEST_F(BoxMenusTest, RestingOnAListedItemTellsTheView)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({box("newobj", "obj-1", 100, 100, 60, 22, "\"text\": \"bmtarget\"")}));
    PatcherComponent *shown = nullptr;
    ASSERT_NE(showInWindow(&shown), nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    class_replacemethod(object_class(view()), (method)record_track, "enumitemtrack", ATOM_CANT, 0);
    s_tracked.clear();
    // the menus on the desktop, newest last, other than the patcher's window
    auto menus = [&] {
        std::vector<juce::Component *> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++) {
            juce::Component *c = juce::Desktop::getInstance().getComponent(i);
            if (c->isShowing() && c != shown->getTopLevelComponent() && dynamic_cast<juce::TooltipWindow *>(c) == nullptr)
                found.push_back(c);
        }
        return found;
    };
    int step = 0, waited = 0;
    juce::Timer *driver = nullptr;
    struct Driver : juce::Timer {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } d;
    driver = &d;
    d.tick = [&] {
        const std::vector<juce::Component *> open = menus();
        if (++waited > 200) {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        if (step == 0 && open.size() == 1) { // onto "Messages", its list opens
            const juce::Rectangle<int> r = open[0]->getScreenBounds();
            pointer.send_motion({r.getX() + 30, r.getBottom() - 25});
            step = 1;
        } else if (step == 1 && open.size() == 2) { // along its row into the list, onto its first message
            const juce::Rectangle<int> r = open[1]->getScreenBounds();
            pointer.send_motion({r.getX() + 10, r.getY() + 14});
            pointer.send_motion({r.getX() + 30, r.getY() + 14});
            step = 2;
        } else if (step == 2 && !s_tracked.empty())
            juce::PopupMenu::dismissAllActiveMenus();
    };
    driver->startTimer(50);
    /* a menu opened before the window system has settled the focus closes at once: shown again */
    for (int attempt = 0; attempt < 5 && s_tracked.empty(); attempt++) {
        step = waited = 0;
        PostCircularMenu::show(shown->getBoxComponent((object *)boxnamed("obj-1")), shown);
    }
    driver->stopTimer();
    ASSERT_GE(s_tracked.size(), 2u) << ::testing::PrintToString(s_tracked);
    EXPECT_EQ(s_tracked.front(), "boxmessages clear 0") << "the first message, its index";
    EXPECT_EQ(s_tracked.back(), "boxmessages - 0") << "the menu closed while resting on it";
}

// Real X input in a locked view: the pointer on a box without a hint over
// one with a hint gets that box's tip; resting on the box near the bottom
// of the display shows the tip window inside the work area; entering the
// box shows its annotation.
TEST_F(BoxMenusTest, ALockedViewShowsTheHintInsideTheWorkArea)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({testbox("obj-1", 40, 40, 120, 60), testbox("obj-2", 60, 50, 40, 30)}));
    jbox_set_hintstring(boxnamed("obj-1"), "the whole panel");
    jbox_set_annotation(boxnamed("obj-1"), "a panel");
    PatcherComponent *shown = showLockedInWindow();
    ASSERT_NE(shown, nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    const juce::Point<int> origin = shown->getContent().getScreenPosition();
    pointer.move_to(origin + juce::Point<int>(300, 250));
    pointer.move_to(origin + juce::Point<int>(140, 90));
    EXPECT_TRUE(vektest::run_until([&] { return clue() == "vtestbox | a panel"; })) << clue();
    pointer.move_to(origin + juce::Point<int>(80, 65));
    BoxComponent *over = shown->getBoxComponent((object *)boxnamed("obj-2"));
    EXPECT_EQ(over->getTooltip(), "the whole panel") << "the box with a hint under the pointer answers";

    pointer.move_to(origin + juce::Point<int>(140, 90));
    CanvasTooltips *tips = shown->getTooltips();
    ASSERT_NE(tips, nullptr);
    ASSERT_TRUE(vektest::run_until([&] { return tips->isVisible(); })) << "the tip shows";
    const juce::Rectangle<int> work =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(tips->getScreenPosition())->userArea;
    EXPECT_TRUE(work.contains(tips->getScreenBounds())) << tips->getScreenBounds().toString();
    const juce::Rectangle<int> box = shown->getBoxComponent((object *)boxnamed("obj-1"))->getScreenBounds();
    EXPECT_NEAR(tips->getScreenBounds().getCentreX(), box.getCentreX(), 2) << "centred below the box";
    EXPECT_GT(tips->getScreenBounds().getY(), box.getBottom());
}

// The tooltip window asks the X server where the pointer is at each look, so
// it goes on looking after the mouse stops only where a tip could show: over
// a box, or while a tip is shown (to hide it when the mouse has left).
TEST_F(BoxMenusTest, TipsAreLookedForOnlyWhereATipCouldShow)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({testbox("obj-1", 40, 40, 120, 60)}));
    jbox_set_hintstring(boxnamed("obj-1"), "the whole panel");
    PatcherComponent *shown = showLockedInWindow();
    ASSERT_NE(shown, nullptr);
    Pointer pointer;
    ASSERT_TRUE(pointer.ready());
    CanvasTooltips *tips = shown->getTooltips();
    ASSERT_NE(tips, nullptr);
    const juce::Point<int> origin = shown->getContent().getScreenPosition(), empty(300, 250), box(100, 70);
    struct Step {
        juce::Point<int> at;
        bool tipShown; /* when the mouse gets there */
        bool looksOn;
        bool thenShown; /* what the tip settles to */
        const char *what;
    };
    const Step steps[] = {
        {empty, false, false, false, "the empty canvas: one look"},
        {box, false, true, true, "over the box: looks until its tip shows"},
        {empty, true, true, false, "off the box with its tip shown: looks until it hides"},
        {empty + juce::Point<int>(5, 5), false, false, false, "the empty canvas again"},
        {box, false, true, true, "back over the box: its tip shows again"},
    };
    for (const Step &s : steps) {
        pointer.move_to(origin + s.at);
        EXPECT_EQ(tips->isVisible(), s.tipShown) << s.what;
        EXPECT_EQ(tips->looksFor() >= 2000, s.looksOn) << s.what << ": " << tips->looksFor();
        if (s.looksOn)
            EXPECT_TRUE(tips->isLooking()) << s.what;
        EXPECT_TRUE(vektest::run_until([&] { return tips->isVisible() == s.thenShown; })) << s.what;
        if (!s.looksOn)
            EXPECT_TRUE(vektest::run_until([&] { return !tips->isLooking(); })) << s.what;
    }
}

} // namespace
