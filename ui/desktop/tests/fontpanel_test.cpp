// The font panel refusing a proportional font when only fixed width ones
// are allowed.
#include "ui/desktop/tests/desktoptest.h"
#include "ui/desktop/fontpanelwindow.h"

using namespace desktoptest;

namespace {

TEST(FontPanelFixedWidth, AProportionalChoiceLeavesTheFontAndShowsTheCurrentOneAgain)
{
    VEKTEST_NEEDS_DISPLAY();
    classes_register();
    object *vek = (object *)gensym("vek")->thing;
    jucefontpanel_show(1);
    FontPanelComponent *c = jucefontpanel_component();
    ASSERT_NE(c, nullptr);
    jucefontpanel_setselection(gensym("Liberation Mono"), nullptr, 1, 0, 12);
    // A selection given to the panel is not sent to the vek object, so the attribute is set by
    // hand to the same font.
    object_attr_setsym(vek, gensym("fontpanelfontname"), gensym("Liberation Mono"));
    // Calls the list's own selection handler, as a user's choice would.
    c->onIemSelected(&c->familyModel, "Liberation Sans");
    EXPECT_STREQ(object_attr_getsym(vek, gensym("fontpanelfontname"))->name, "Liberation Mono");
    EXPECT_EQ(c->familyModel.getStrings()[c->familyList.getSelectedRow()], "Liberation Mono");
    // A fixed width font does get through, so the refusal above is not a panel that ignores every
    // choice.
    c->onIemSelected(&c->familyModel, "DejaVu Sans Mono");
    EXPECT_STREQ(object_attr_getsym(vek, gensym("fontpanelfontname"))->name, "DejaVu Sans Mono");
    jucefontpanel_show(0);
    // The quit tasks remove the hidden panel.
    quittask_exec();
}

} // namespace
