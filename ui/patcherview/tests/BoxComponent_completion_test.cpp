// Completion while an object box's text is edited in a view: the popup is
// there for the edit's length, fills in a class name as it is typed, and
// the filled-in name is what Return commits.
#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/loop.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/completion/AutoCompletionComponent.h"
#include "ui/textedit/TextfieldComponent.h"

using namespace viewtest;

namespace {

class BoxCompletionTest : public ViewTest {};

TEST_F(BoxCompletionTest, TypedNameIsFilledInAndCommitted)
{
    load(document({}));
    BoxComponent *c = canvas()->showObjectPalette(100, 80);
    ASSERT_NE(c, nullptr);
    TextfieldComponent *field = c->getTextfieldComponent();
    ASSERT_NE(field->getCompletion(), nullptr) << "an object box offers completions";
    for (char ch : std::string("toggl"))
        field->handleKey(juce::KeyPress((int)ch, 0, (juce::juce_wchar)ch));
    // the editor reports its changes from the message loop
    EXPECT_TRUE(vektest::run_until([&] { return field->getEditor()->getText() == "toggle"; }));
    EXPECT_EQ(field->getEditor()->getText(), "toggle");
    EXPECT_EQ(field->getEditor()->getHighlightedText(), "e");
    EXPECT_TRUE(field->getCompletion()->listBoxVisible());
    field->handleKey(juce::KeyPress(juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ(canvas()->getEditBox(), nullptr);
    _jbox *made = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(object_classname(jbox_get_object(made))->name, "toggle");
}

} // namespace
