// The colour panel bridge: a floating panel that tells its receiver the
// colour picked and that it closes, never echoing a colour the receiver
// set; and the font panel refusing a proportional font when only fixed
// width ones are allowed.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/panelbridges.h"
#include "ui/desktop/fontpanelwindow.h"

using namespace desktoptest;

namespace {

// Plays both sides of two shared panels: the user who picks in them and the program that sets
// their values. The colour test registers a receiver, shows the panel, and then checks the
// messages recorded for that receiver after each step, with on_colorchanged as a hook that runs
// while a message is delivered. The font test calls the panel's selection handler directly and
// reads the choice back from attributes of the object bound to "vek". Both undo their global state
// at the end, because the panels are reached through free functions and not through a fixture.
TEST(ColourPanel, SendsPickedColoursAndItsClosingButNoEchoOfTheReceiversOwn)
{
    VEKTEST_NEEDS_DISPLAY();
    t_owner *receiver = owner_new();
    const _jrgba blue = {0, 0, 1, 1};
    // Shown before any receiver is registered, so no window may be made.
    cocoa_utils_colorpanel_show(&blue, 1);
    EXPECT_EQ(colorpanel_window().window, nullptr) << "nothing before it is set up";

    cocoa_utils_colorpanel_init((object *)receiver);
    cocoa_utils_colorpanel_show(&blue, 1);
    ColourPanelWindowRef panel = colorpanel_window();
    ASSERT_NE(panel.window, nullptr);
    ASSERT_TRUE(vektest::showing(*panel.window));
    EXPECT_TRUE(panel.window->isAlwaysOnTop());
    EXPECT_EQ(panel.selector->getCurrentColour(), juce::Colours::blue);
    // The condition never holds, so this runs the loop for the full 0.1 seconds and gives a late
    // notification time to arrive before the record is checked.
    vektest::run_until([] { return false; }, 0.1);
    EXPECT_TRUE(take(receiver).empty()) << "showing a colour sends nothing";

    int echoes = 0;
    on_colorchanged = [&](_jrgba *c) {
        ++echoes;
        // Red (1, 0, 0) comes in and (1, 0, 0.5) is set, a real change of colour. Were it sent
        // back, the hook would run again and echoes would reach 2.
        const _jrgba mine = {c->red, c->green, 0.5, 1};   // the receiver adjusts the colour it was told
        cocoa_utils_colorpanel_setcolor(&mine);
    };
    panel.selector->setCurrentColour(juce::Colours::red, juce::sendNotification);   // the user picks red
    ASSERT_TRUE(vektest::run_until([&] { return heard(receiver, "colorchanged"); }));
    vektest::run_until([] { return false; }, 0.1);
    EXPECT_EQ(echoes, 1) << "the receiver's own colour is not sent back";
    // The hook holds a reference to the local echoes, so it must be gone before the test returns.
    on_colorchanged = nullptr;

    const _jrgba green = {0, 1, 0, 1};
    cocoa_utils_colorpanel_setcolor(&green);
    // JUCE calls full green lime; its Colours::green is a darker shade.
    EXPECT_EQ(panel.selector->getCurrentColour(), juce::Colours::lime);
    // Empties the record, so that the comparison after closing sees the closing message alone.
    take(receiver);
    panel.window->closeButtonPressed();
    EXPECT_EQ(take(receiver), (std::vector<std::string>{"panelclosing"}));
    EXPECT_FALSE(panel.window->isVisible());
    // Unregisters the receiver before it is freed, so the bridge keeps no pointer to it.
    cocoa_utils_colorpanel_init(nullptr);
    object_free(receiver);
}

TEST(FontPanelFixedWidth, AProportionalChoiceLeavesTheFontAndShowsTheCurrentOneAgain)
{
    VEKTEST_NEEDS_DISPLAY();
    classes_register();
    object *vek = (object *)gensym("vek")->thing;
    jucefontpanel_show(1);
    FontPanelComponent *c = jucefontpanel_component();
    ASSERT_NE(c, nullptr);
    jucefontpanel_setselection(gensym("Liberation Mono"), nullptr, 1, 0, 12);
    object_attr_setsym(vek, gensym("fontpanelfontname"), gensym("Liberation Mono"));
    c->onIemSelected(&c->familyModel, "Liberation Sans");
    EXPECT_STREQ(object_attr_getsym(vek, gensym("fontpanelfontname"))->name, "Liberation Mono");
    // The list had the refused family picked, so its selected row must go back along with the
    // attribute.
    EXPECT_EQ(c->familyModel.getStrings()[c->familyList.getSelectedRow()], "Liberation Mono");
    // A second fixed width family is accepted, which shows that the refusal depends on the font
    // and not on the change itself.
    c->onIemSelected(&c->familyModel, "DejaVu Sans Mono");
    EXPECT_STREQ(object_attr_getsym(vek, gensym("fontpanelfontname"))->name, "DejaVu Sans Mono");
    jucefontpanel_show(0);
    quittask_exec();
}

} // namespace
