// The colour panel object, its proxies and the colour selector box: the
// gestures a proxy's client sees from a drag in the colour panel window and
// from closing it, a panel colour over the selection of a patcher view as
// one undo step, an open panel following the selection while no client
// holds it, and the selector box's colour between its picker, its
// attribute and its panel object.
#include "ui/colour/tests/colourtest.h"
#include "ui/colour/JColourSelector.h"
#include "ui/colour/colorpanel.h"
#include "ui/colour/panelbridges.h"
#include "ui/colour/swatches.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "tests/support/ui/xinput.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace colourtest;
using namespace viewtest;

namespace {

// Records what a proxy tells its client. As the tests below show, type 1 is the first colour of a
// gesture, 2 each further colour, 3 the end of the gesture and 4 that the panel has let go of the
// client. A call without a colour adds to types only, so the two lists can differ in length.
struct Gestures {
    std::vector<long> types;
    std::vector<_jrgba> colours;
    // Runs after the call has been recorded, and may itself call the panel, which is how a client
    // that answers back is played.
    std::function<void(_jrgba *)> also;
    static void callback(void *me, long type, _jrgba *c)
    {
        // The pointer that was given to colorproxy_new along with the callback.
        auto *g = (Gestures *)me;
        g->types.push_back(type);
        if (c)
            g->colours.push_back(*c);
        if (c && g->also)
            g->also(c);
    }
};

class ColourPanel : public ::testing::Test {
protected:
    void SetUp() override { classes_register(); }
    void TearDown() override
    {
        // The proxy holds a pointer to g, so it is detached and freed here, before the fixture's
        // members are destroyed.
        if (proxy) {
            colorpanel_enable(proxy, nullptr, 0);
            object_free(proxy);
        }
        // The panel window outlives a test, so it is hidden for the next one. It is null when no
        // test has made it yet.
        if (ColourPanelWindowRef w = colorpanel_window(); w.window)
            w.window->setVisible(false);
        cocoa_utils_colorpanel_init(nullptr);
        // The palette is shared by the whole process; without this a swatch changed here would be
        // seen by later tests.
        swatches_reset();
    }
    object *proxy = nullptr;
    Gestures g;
};

TEST_F(ColourPanel, ADragInThePanelIsOneGestureOfTheAttachedWellEndedByTheRelease)
{
    VEKTEST_NEEDS_DISPLAY();
    proxy = colorproxy_new(&Gestures::callback, &g);
    _jrgba blue = {0, 0, 1, 1};
    // The last argument asks for the window to be shown; the tests that pass 0 attach the proxy
    // without needing a display.
    colorpanel_enable(proxy, &blue, 1);
    ColourPanelWindowRef panel = colorpanel_window();
    ASSERT_NE(panel.window, nullptr);
    ASSERT_TRUE(vektest::showing(*panel.window));
    EXPECT_EQ(colorpanel_attachedproxy(), proxy);
    EXPECT_EQ(panel.selector->getCurrentColour(), juce::Colours::blue);
    EXPECT_EQ(panel.selector->getNumSwatches(), 56) << "the picker with the swatches";
    // Changes from the picker arrive through the message loop, so it runs for a moment before the
    // silence is checked.
    vektest::run_until([] { return false; }, 0.1);
    EXPECT_TRUE(g.types.empty()) << "showing a colour sends nothing";

    int echoes = 0;
    g.also = [&](_jrgba *c) {   // the client adjusts each colour it is told and shows it in the panel
        ++echoes;
        // Differs from the colour received by its blue of 0.5, so the panel really has something
        // new to show. If that were sent back, this function would be called again and echoes
        // would pass 4.
        const _jrgba mine = {c->red, c->green, 0.5, 1};
        cocoa_utils_colorpanel_setcolor(&mine);
    };
    vektest::XInput input;
    juce::Component *space = panel.selector->colourSpace();
    const juce::Point<int> from = space->localPointToGlobal(juce::Point<int>(20, 20));
    input.move_to(from);
    input.button(true);
    // The press sends the first colour and the three moves one each, which makes the four calls 1,
    // 2, 2, 2.
    for (int i = 1; i <= 3; i++)
        input.move_to(from.translated(10 * i, 10 * i));
    ASSERT_TRUE(vektest::run_until([&] { return g.types.size() >= 4; }));
    // Time for a wrongly early end to arrive while the button is still held.
    vektest::run_until([] { return false; }, 0.25);
    EXPECT_EQ(g.types, (std::vector<long>{1, 2, 2, 2})) << "no end while the button is down";
    EXPECT_EQ(echoes, 4) << "a colour the client shows is not sent back";
    input.button(false);
    EXPECT_TRUE(vektest::run_until([&] { return g.types.size() == 5; }));
    EXPECT_EQ(g.types.back(), 3);

    g.also = nullptr;
    g.types.clear();
    // Picks without the mouse. The call arrives later, through the message loop, hence the wait
    // below.
    panel.selector->pick(juce::Colours::red);   // a second gesture, closed while it runs
    panel.window->setVisible(true);
    ASSERT_TRUE(vektest::run_until([&] { return !g.types.empty(); }));
    // Holding the button somewhere else keeps the gesture from ending by a release, so the close
    // meets it while it runs.
    input.move_to({0, 0});   // pressed away from the picker
    input.button(true);
    static_cast<juce::DocumentWindow *>(panel.window)->closeButtonPressed();
    input.button(false);
    // The order matters: the running gesture is ended (3) before the client hears that the panel
    // has let go (4).
    EXPECT_EQ(g.types, (std::vector<long>{1, 3, 4}));
    EXPECT_EQ(colorpanel_attachedproxy(), nullptr);
    EXPECT_FALSE(panel.window->isVisible());
}

TEST_F(ColourPanel, WithDialogsSuppressedAProxyNeverShowsThePanel)
{
    proxy = colorproxy_new(&Gestures::callback, &g);
    _jrgba red = {1, 0, 0, 1};
    // A global flag, so it is set around this one call only; left on, it would keep the panel from
    // showing in later tests.
    g_vek_testing_dialogsuppress = 1;
    object_method(proxy, gensym("enable"), &red, (void *)1);
    g_vek_testing_dialogsuppress = 0;
    EXPECT_EQ(colorpanel_attachedproxy(), nullptr);
    ColourPanelWindowRef panel = colorpanel_window();
    // Both outcomes are right: the window may not exist yet, or may be left hidden from an earlier
    // test.
    EXPECT_TRUE(!panel.window || !panel.window->isVisible());
}

TEST_F(ColourPanel, ClosingBetweenGesturesTellsOnlyThatThePanelLetGo)
{
    proxy = colorproxy_new(&Gestures::callback, &g);
    _jrgba red = {1, 0, 0, 1};
    colorpanel_enable(proxy, &red, 0);
    object *panel = colorpanel_instance();
    // Drives the panel object directly, without a window or pointer: one colour, then the notice
    // that the mouse was released, make a whole gesture (1, 3).
    colorpanel_colorchanged(panel, &red);
    object_notify(panel, gensym("colormouseup"), nullptr);
    object *other = colorproxy_new(nullptr, nullptr);
    // The takeover adds only a 4. A second 3 would mean that an already finished gesture had been
    // ended again.
    colorpanel_enable(other, &red, 0);   // another client takes the panel
    EXPECT_EQ(g.types, (std::vector<long>{1, 3, 4}));
    EXPECT_EQ(colorpanel_attachedproxy(), other);
    // Freed while still attached, unlike the proxies in TearDown, to check that the panel drops
    // its pointer to it.
    object_free(other);
    EXPECT_EQ(colorpanel_attachedproxy(), nullptr) << "a freed proxy lets go";
}

class PanelOverSelection : public ViewTest {
protected:
    void SetUp() override { classes_register(); }
    void TearDown() override
    {
        // The proxy goes first, while the view and patcher it may have been used with still exist.
        if (well) {
            colorpanel_enable(well, nullptr, 0);
            object_free(well);
        }
        ViewTest::TearDown();
    }
    object *well = nullptr;
    Gestures g;
};

TEST_F(PanelOverSelection, OneColourOverThreeBoxesAndACordIsOneUndoStep)
{
    // The three selected boxes keep their main colour under different attribute names, listed in
    // the set table below. "left" has the same class as "p" but stays unselected, so it shows that
    // the selection decides and not the class.
    load(document({box("cwnamed", "n", 10, 10, 40, 20), box("cwplain", "p", 60, 10, 40, 20),
                   box("cwmapped", "m", 110, 10, 40, 20), testbox("a", 10, 100, 40, 20), testbox("b", 10, 200, 40, 20),
                   box("cwplain", "left", 200, 200, 40, 20)},
                  {cord("a", 0, "b", 0)}));
    atom boxes[3];
    atom_setobj(boxes, boxnamed("n")), atom_setobj(boxes + 1, boxnamed("p")), atom_setobj(boxes + 2, boxnamed("m"));
    patcherview_addboxestoselection(view(), 3, boxes);
    object *line = (object *)jpatcher_get_firstline((_jpatcher *)patcher());
    ASSERT_NE(line, nullptr);
    atom lines[1];
    atom_setobj(lines, line);
    // Cords are selected through an attribute of the view, apart from the boxes, so both kinds are
    // in the selection at once.
    object_attr_setvalueof(view(), gensym("selectedlines"), 1, lines);
    // Kept because the cord's colour before the change is not assumed to be 0 in green, as it is
    // for the boxes.
    const _jrgba before = colour_attr(line, "patchlinecolor");

    const _jrgba green = {0, 1, 0, 1};
    colorpanel_colorview(view(), &green);
    auto *controller = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher());
    const struct {
        object *o;
        const char *attr;
    } set[] = {{(object *)boxnamed("n"), "accentcolor"}, {(object *)boxnamed("p"), "color"},
               {(object *)boxnamed("m"), "bordercolor"}, {line, "patchlinecolor"}};
    for (const auto &s : set)
        EXPECT_EQ(colour_attr(s.o, s.attr).green, 1) << s.attr;
    EXPECT_EQ(colour_attr((object *)boxnamed("left"), "color").green, 0) << "not selected";
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "colorchange");
    // Called once only. If each object had its own undo step, three of the four would still be
    // green in the loop below.
    jpatchercontroller_undo(controller);
    pump();
    for (const auto &s : set)
        EXPECT_EQ(colour_attr(s.o, s.attr).green, s.o == line ? before.green : 0) << s.attr << ": one step undoes all";

    // Boxes and cords were selected by separate calls and are cleared the same way. The box is
    // back at green 0 after the undo, so any change made with nothing selected would show.
    patcherview_deselectall(view());
    object_attr_setvalueof(view(), gensym("selectedlines"), 0, nullptr);
    colorpanel_colorview(view(), &green);
    EXPECT_EQ(colour_attr((object *)boxnamed("p"), "color").green, 0) << "nothing selected, nothing changes";
}

TEST_F(PanelOverSelection, TheSelectorBoxShowsItsColourAndTellsItsPanelButNotOfAList)
{
    load(document({box("colorselector", "cs", 10, 10, 300, 420)}));
    auto *cs = (object *)boxnamed("cs");
    JColourSelector *picker = colorselector_component(cs);
    ASSERT_NE(picker, nullptr) << "the view made its picker";
    EXPECT_TRUE(picker->isEmbedded());
    EXPECT_EQ(picker->getNumSwatches(), 56);

    // the panel object stands between the box and the well's proxy
    well = colorproxy_new(&Gestures::callback, &g);
    _jrgba white = {1, 1, 1, 1};
    colorpanel_enable(well, &white, 0);
    // From here a colour can travel from the box to the panel object, on to the attached proxy,
    // and so into g.
    object_method(cs, gensym("setpanel"), colorpanel_instance());
    Changes changes(*picker);
    // Lets changes still waiting from the setup arrive, then sets the count to zero, so that only
    // what the attribute does is counted.
    changes.delivered();
    changes.count = 0;

    atom rgba[4];
    atom_setfloat(rgba, 1), atom_setfloat(rgba + 1, 0), atom_setfloat(rgba + 2, 0), atom_setfloat(rgba + 3, 1);
    object_attr_setvalueof(cs, gensym("color"), 4, rgba);
    EXPECT_EQ(picker->getCurrentColour(), juce::Colours::red);
    // Setting the attribute moves the picker without a change message; otherwise the picker would
    // report the box's own colour back to it.
    EXPECT_EQ(changes.delivered(), 0) << "no echo";
    // ASSERT and not EXPECT, because the next line reads element 0.
    ASSERT_EQ(g.colours.size(), 1u) << "its panel object heard colorchanged";
    EXPECT_EQ(g.colours[0].red, 1);

    // Turns {1, 0, 0, 1} into {0, 0, 1, 1}, which is blue.
    atom_setfloat(rgba, 0), atom_setfloat(rgba + 2, 1);
    object_method_typed(cs, gensym("list"), 4, rgba, nullptr);
    EXPECT_EQ(picker->getCurrentColour(), juce::Colours::blue);
    EXPECT_EQ(g.colours.size(), 1u) << "a list tells the panel nothing";
    object_method_typed(cs, gensym("list"), 3, rgba, nullptr);
    EXPECT_EQ(colour_attr(cs, "color").blue, 1) << "fewer than four numbers are ignored";

    picker->pick(juce::Colours::yellow);   // the user picks in the box
    // Yellow is red and green without blue, so green reaching 1 shows that the pick has come
    // through to the attribute.
    EXPECT_TRUE(vektest::run_until([&] { return colour_attr(cs, "color").green == 1; }));
    EXPECT_EQ(colour_attr(cs, "color").blue, 0);
    // One more than before: a pick by the user is passed on to the panel, as setting the attribute
    // is, while the list was not.
    EXPECT_EQ(g.colours.size(), 2u);
}

TEST_F(PanelOverSelection, AnOpenPanelNoClientHoldsShowsTheColourOfTheNewSelection)
{
    VEKTEST_NEEDS_DISPLAY();
    load(document({box("cwplain", "g", 10, 10, 40, 20, "\"color\": [0, 1, 0, 1]"),
                   box("cwplain", "b", 60, 10, 40, 20, "\"color\": [0, 0, 1, 1]")}));
    // Needs no callback: this proxy is here only to hold the panel.
    well = colorproxy_new(nullptr, nullptr);
    _jrgba red = {1, 0, 0, 1};
    colorpanel_enable(well, &red, 1);
    ColourPanelWindowRef panel = colorpanel_window();
    ASSERT_NE(panel.selector, nullptr);
    atom a;
    atom_setobj(&a, boxnamed("g"));
    patcherview_addboxestoselection(view(), 1, &a);
    EXPECT_EQ(panel.selector->getCurrentColour(), juce::Colours::red) << "a client holds the panel";
    // Lets go of the panel but leaves its window open, which is the state in which it follows the
    // selection.
    colorpanel_enable(well, nullptr, 0);
    patcherview_deselectall(view());
    // A different box from the first, so the blue expected below can come only from the new
    // selection.
    atom_setobj(&a, boxnamed("b"));
    patcherview_addboxestoselection(view(), 1, &a);
    EXPECT_EQ(panel.selector->getCurrentColour(), juce::Colours::blue) << "the panel follows the selection";
    // This fixture's TearDown does not hide the panel, so the test does it itself.
    panel.window->setVisible(false);
    cocoa_utils_colorpanel_init(nullptr);
}

} // namespace
