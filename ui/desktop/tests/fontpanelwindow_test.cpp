// The font panel window: the selection it is given shows without being
// sent back; the user's choices set the vek object's font attributes; type
// to select in the lists; the size slider's keys.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/fontpanelwindow.h"
#include "ui/fontpanel/fontpanel.h"

using namespace desktoptest;

namespace {

// Looks the object up through its symbol on each call. The symbol must already be bound to it, so
// SetUp registers the classes before using this.
object *vek() { return (object *)gensym("vek")->thing; }

class FontPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        classes_register();   // this library's classes and the panel as the platform's
        // No test here selects Lato or size 30, so finding them later proves that nothing was
        // written to the attributes.
        object_attr_setsym(vek(), gensym("fontpanelfontname"), gensym("Lato"));
        object_attr_setfloat(vek(), gensym("fontpanelfontsize"), 30);
    }
    static std::string name() { return object_attr_getsym(vek(), gensym("fontpanelfontname"))->name; }
    static double size() { return object_attr_getfloat(vek(), gensym("fontpanelfontsize")); }
    // Reads the name through the row number, so it checks the list's selection and its strings
    // together. Without a selected row the number is -1, which must not be used as an index.
    static juce::String selected(StringArrayListBoxModel &m)
    {
        const int row = m.box.getSelectedRow();
        return row >= 0 ? m.getStrings()[row] : juce::String("(none)");
    }
};

TEST_F(FontPanelTest, ShowsTheTargetsFontAndSetsTheChosenOneOnTheVekObject)
{
    VEKTEST_NEEDS_DISPLAY();
    jucefontpanel_setselection(gensym("Arial Bold"), nullptr, 0, 0, 12);   // never shown: nothing
    fontpanel_getinstance();
    object_method(fontpanel_getinstance(), gensym("show"));
    FontPanelComponent *c = jucefontpanel_component();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(vektest::showing(*c));
    EXPECT_TRUE(jucefontpanel_isvisible());
    EXPECT_EQ(c->getTopLevelComponent()->getName(), "Fonts");

    jucefontpanel_setselection(gensym("Arial Bold"), nullptr, 0, 0, 12);
    // The one name "Arial Bold" is split over two lists, family and typeface.
    EXPECT_EQ(selected(c->familyModel), "Arial");
    EXPECT_EQ(selected(c->typefaceModel), "Bold");
    EXPECT_EQ(selected(c->sizeModel), "12");
    EXPECT_EQ(c->sizeField.getText(), "12");
    EXPECT_EQ(name(), "Lato") << "a selection it is given is not sent back";
    EXPECT_EQ(size(), 30);

    // selectRow triggers the list's change callback, as a click would. The regular face is sent as
    // the bare family name, the others with the face added, such as "Arial Italic". The size 12
    // goes along with it.
    c->typefaceList.selectRow(c->typefaceModel.getStrings().indexOf("Regular"));
    EXPECT_EQ(name(), "Arial");
    EXPECT_EQ(size(), 12);
    c->typefaceList.selectRow(c->typefaceModel.getStrings().indexOf("Italic"));
    EXPECT_EQ(name(), "Arial Italic");

    jucefontpanel_setselection(gensym("Arial"), nullptr, 0, 0, 10.5);
    // 10.5 is not among the listed sizes, so only the text field can show it and the list has no
    // selected row.
    EXPECT_EQ(c->sizeField.getText(), "10.5");
    EXPECT_EQ(selected(c->sizeModel), "(none)");
    jucefontpanel_setselection(gensym("Arial"), nullptr, 0, 4, 99);   // a mixed size
    EXPECT_EQ(c->sizeField.getText(), "");
    // The choices above left 12 in the attribute. Setting it back to 30 makes a size sent by
    // mistake visible.
    object_attr_setfloat(vek(), gensym("fontpanelfontsize"), 30);
    c->typefaceList.selectRow(c->typefaceModel.getStrings().indexOf("Bold"));
    EXPECT_EQ(name(), "Arial Bold");
    EXPECT_EQ(size(), 30) << "no size is sent without one";

    // The third argument is now 1, which limits the family list to fixed width fonts.
    jucefontpanel_setselection(gensym("Arial"), nullptr, 1, 0, 12);
    EXPECT_TRUE(c->familyModel.getStrings().contains("Liberation Mono"));
    EXPECT_FALSE(c->familyModel.getStrings().contains("Arial")) << "fixed width only";

    jucefontpanel_show(0);
    // Hiding only makes the panel invisible; its component is gone after the quit tasks below.
    EXPECT_TRUE(vektest::run_until([&] { return !jucefontpanel_isvisible(); }));
    quittask_exec();   // the panel goes at quit
    EXPECT_EQ(jucefontpanel_component(), nullptr);
}

TEST_F(FontPanelTest, TypingSelectsTheNextRowStartingWithWhatWasTypedAndTheSliderKeysStopAtOne)
{
    FontPanelListBox box;
    // The model works on the box it is given, so the box is declared first and outlives it.
    StringArrayListBoxModel model(box);
    model.setStrings({"Arial", "Tahoma", "Times", "Tinos", "Verdana"});
    // Each case starts with no row selected. "t" gives Tahoma; adding "i" makes the prefix "ti",
    // whose first match is Times; "t" three times steps through Tahoma, Times and Tinos.
    struct row {
        std::vector<char> keys;
        const char *expected;
    } rows[] = {
        {{'t'}, "Tahoma"},
        {{'t', 'i'}, "Times"},
        {{'t', 't', 't'}, "Tinos"},   // one letter again walks on
        {{'v'}, "Verdana"},
        {{'z'}, "Arial"},             // none: the start row
    };
    for (const row &r : rows) {
        box.deselectAllRows();
        // Typed letters add up to a prefix until a pause. Waiting 1.05 s ends it, or the keys of
        // one case would run on into the next.
        vektest::run_until([] { return false; }, 1.05);   // a new prefix
        for (char k : r.keys)
            EXPECT_TRUE(box.keyPressed(juce::KeyPress(k, 0, (juce::juce_wchar)k)));
        const int selectedRow = box.getSelectedRow();
        EXPECT_EQ(selectedRow >= 0 ? model.getStrings()[selectedRow] : juce::String("(none)"), r.expected)
            << std::string(r.keys.begin(), r.keys.end());
    }
    // Rows count from 0, so 1 is Tahoma.
    EXPECT_EQ(model.findNextRowClosestToString("t"), 1);

    FontPanelSlider slider;
    slider.setValue(1, juce::dontSendNotification);
    // The key counts as handled even though the value stays at 1. True tells JUCE not to offer the
    // key to other components.
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(slider.getValue(), 1);
    EXPECT_TRUE(slider.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(slider.getValue(), 2);
    // A key the slider has no use for is refused, so it can go on to someone else.
    EXPECT_FALSE(slider.keyPressed(juce::KeyPress('a')));
}

} // namespace
