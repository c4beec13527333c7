// The completion popup driven through a plain text editor with an object
// box as its target: filling in a name, deleting the filled part, reports
// of the changes handled late, putting an attribute into the text, the
// exact name first, the first list size.
#include "ui/completion/AutoCompletionComponent.h"
#include "environment/vekobject/vekobj.h"
#include "patcher/jpatcher.h"
#include "kernel/attr.h"
#include "style/jcolor.h"
#include "tests/support/kernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/* The user history, in the environment linked beside the popup. */
VEK_BEGIN_C
void userhistory_add(symbol *historyclass, symbol *text, symbol *kind, symbol *othertext);
VEK_END_C

namespace {

struct Tick {
    object ob;
    t_atom_long active, interval;
};

void register_ticks()
{
    m_obj_init();
    for (const char *name : {"popuptick", "popuptick.more", "popuptickle"}) {
        vekclass *c = class_new(name, nullptr, nullptr, sizeof(Tick), nullptr, ATOM_GIMME, 0);
        class_addattr(c, attr_offset_new("active", gensym("long"), 0, nullptr, nullptr, offsetof(Tick, active)));
        class_addattr(c, attr_offset_new("interval", gensym("long"), 0, nullptr, nullptr, offsetof(Tick, interval)));
        class_register(gensym("box"), c);
    }
}

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
};

::testing::Environment *const s_kernel = vektest::start_kernel(VEK_TARGET_EDITOR, register_ticks);
::testing::Environment *const s_juce = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

struct Popup : ::testing::Test {
    _jpatcher *p = nullptr;
    _jbox *box = nullptr;
    juce::TextEditor editor;
    std::unique_ptr<AutoCompletionComponent> popup;
    void SetUp() override
    {
        p = (_jpatcher *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        box = newobject_sprintf(p, "@vekclass newobj @text popuptick @patching_rect 10 10 80 20");
        ASSERT_NE(box, nullptr);
        object *target = nullptr;
        object_method(box, gensym("autocompletion"), &target);
        ASSERT_EQ(target, (object *)box) << "the box is its own completion target";
        editor.setSize(120, 20);
        popup = std::make_unique<AutoCompletionComponent>(nullptr, editor, target, 2);
    }
    void TearDown() override
    {
        popup.reset();
        object_free(p);
    }
    void type(const juce::String &text)
    {
        editor.insertTextAtCaret(text);
        pump();
    }
    void key(int code)
    {
        juce::KeyPress k(code);
        editor.keyPressed(k);
        popup->notifyKeyPressed(k);
        pump();
    }
    /* Keys as the box's editor passes them: the editor first, then the
     * popup; "\b" is Backspace. The editor's reports of the changes wait
     * in the message queue until the next pump. */
    void press(const std::string &keys)
    {
        for (char c : keys) {
            juce::KeyPress k = c == '\b' ? juce::KeyPress(juce::KeyPress::backspaceKey)
                                         : juce::KeyPress((int)c, 0, (juce::juce_wchar)c);
            editor.keyPressed(k);
            popup->notifyKeyPressed(k);
        }
    }
    std::string selected() const { return editor.getHighlightedText().toStdString(); }
};

TEST_F(Popup, AllButTheLastLetterFillsTheNameWithThatLetterSelected)
{
    type("popupti");
    EXPECT_EQ(editor.getText(), "popuptick");
    EXPECT_EQ(selected(), "ck");
    EXPECT_TRUE(popup->listBoxVisible());
    EXPECT_TRUE(popup->isFillPending());
    EXPECT_EQ(popup->getWidth(), 350);
    EXPECT_EQ(popup->getHeight(), 7 * 20 + 20) << "three names: seven rows high";
    type("c");
    EXPECT_EQ(editor.getText(), "popuptick");
    EXPECT_EQ(selected(), "k");
    type("k");
    EXPECT_EQ(editor.getText(), "popuptick") << "typing the letter keeps the name";
    EXPECT_EQ(selected(), "");
}

TEST_F(Popup, BackspaceDeletesTheSelectionWithoutFillingAgain)
{
    type("popuptic");
    ASSERT_EQ(selected(), "k");
    key(juce::KeyPress::backspaceKey);
    EXPECT_EQ(editor.getText(), "popuptic");
    EXPECT_EQ(selected(), "");
    EXPECT_FALSE(popup->isFillPending());
}

// Keys come faster than the editor's reports of them on a loaded machine:
// the reports, handled after the keys, answer the text as the keys left it
// and the last key's kind (a deleting key never fills in again); until
// they are handled no row chosen for an earlier text shows selected.
TEST_F(Popup, ReportsHandledAfterTheirKeysAnswerTheTextTheKeysLeft)
{
    const struct {
        const char *before; // typed with each report handled
        const char *keys;   // typed before any of their reports is handled
        const char *text, *selected;
    } cases[] = {
        {"", "popupt\b", "popup", ""},
        {"popupti", "\b\b", "popupt", ""},
        {"popupti", "\b\bi", "popuptick", "ck"},
        {"", "popupt\bt", "popuptick", "ick"},
        {"popupt\b\b", "x\b", "popup", ""},
    };
    for (const auto &c : cases) {
        editor.setText("", false);
        popup = std::make_unique<AutoCompletionComponent>(nullptr, editor, (object *)box, 2);
        for (const char *k = c.before; *k; k++) {
            press(std::string(1, *k));
            pump();
        }
        press(c.keys);
        if (juce::ListBox *list = popup->getList()) {
            EXPECT_LT(list->getSelectedRow(), 0) << "a row chosen for an earlier text: " << c.before << " + " << c.keys;
        }
        pump();
        EXPECT_EQ(editor.getText().toStdString(), c.text) << c.before << " + " << c.keys;
        EXPECT_EQ(selected(), c.selected) << c.before << " + " << c.keys;
        EXPECT_EQ(popup->isFillPending(), *c.selected != 0) << c.before << " + " << c.keys;
        EXPECT_TRUE(popup->listBoxVisible()) << "the list of the text as it stands: " << c.before << " + " << c.keys;
    }
}

TEST_F(Popup, ChoosingAnAttributeReplacesTheWordAfterTheAt)
{
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"popuptick @act", "popuptick @active"},
        {"popuptick @act 1", "popuptick @active 1"},
        {"popuptick 100", "popuptick 100 @active"},
    };
    for (const auto &c : cases) {
        popup = std::make_unique<AutoCompletionComponent>(nullptr, editor, (object *)box, 2);
        editor.setText(c.text, false);
        editor.moveCaretToEnd();
        popup->tryToComplete(false);
        std::vector<std::string> rows = popup->rowsOf(AutoCompletionComponent::Attributes);
        ASSERT_FALSE(rows.empty()) << c.text;
        EXPECT_EQ(rows.front(), "@active") << c.text;
        popup->chooseRow(AutoCompletionComponent::Attributes, 0, false);
        EXPECT_EQ(editor.getText(), c.expected);
        pump();
    }
}

TEST_F(Popup, ExactNameFirstEvenOverRecentNames)
{
    userhistory_add(gensym("newobj"), gensym("popuptick.more"), gensym("object"), gensym(""));
    userhistory_add(gensym("newobj"), gensym("popuptickle"), gensym("object"), gensym(""));
    type("popuptick");
    std::vector<std::string> rows = popup->rowsOf(AutoCompletionComponent::TextCompletion);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "popuptick");
    EXPECT_EQ(rows[1], "popuptickle") << "then the most recent";
    EXPECT_EQ(rows[2], "popuptick.more");
}

TEST_F(Popup, EmptyTextOrNothingFoundHidesTheList)
{
    type("popupt");
    EXPECT_TRUE(popup->listBoxVisible());
    editor.setText("", true);
    pump();
    EXPECT_FALSE(popup->listBoxVisible());
    type("qqqqzz");
    EXPECT_FALSE(popup->listBoxVisible());
    EXPECT_EQ(editor.getText(), "qqqqzz");
}

} // namespace

namespace {

// On a desktop the list is a window of its own under the editor, which a
// move of the editor's window hides.
TEST_F(Popup, OnTheDesktopTheListSitsUnderTheEditorUntilTheWindowMoves)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display";
    juce::DocumentWindow window("editor", juce::Colours::darkgrey, 0);
    window.setContentNonOwned(&editor, false);
    window.setBounds(100, 100, 200, 40);
    window.addToDesktop();
    window.setVisible(true);
    pump();
    type("popupti");
    ASSERT_TRUE(popup->listBoxVisible());
    EXPECT_TRUE(popup->isOnDesktop());
    juce::Point<int> under = editor.getScreenPosition().translated(0, editor.getHeight() + 2);
    EXPECT_EQ(popup->getScreenPosition(), under);
    if (const char *shot = std::getenv("VEK_POPUP_SHOT")) {
        juce::Image image = popup->createComponentSnapshot(popup->getLocalBounds());
        juce::File file(shot);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    window.setTopLeftPosition(160, 160);
    pump();
    EXPECT_FALSE(popup->listBoxVisible()) << "moving the window hides the list";
    EXPECT_FALSE(popup->isOnDesktop());
    popup.reset();
    window.setContentNonOwned(nullptr, false);
}

} // namespace

namespace {

juce::MouseEvent click_at(juce::Component *c, float x, float y)
{
    const juce::Point<float> p(x, y);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                            0, 0, 0, 0, 0, c, c, now, p, now, 1, false);
}

// the list holder with its help area: all of a holder under 60 pixels high is
// the help area's background, the list above the bottom 60 pixels otherwise
TEST(CompletionContent, TheHelpAreaTakesTheBottomSixtyPixels)
{
    const juce::Colour background = [] {
        _jrgba on, off;
        if (jcolor_getcolor(gensym("toolbar_background_active"), &on, &off) != VEK_ERR_NONE)
            return juce::Colour(0xff2b2b2b);
        return juce::Colour::fromFloatRGBA((float)on.red, (float)on.green, (float)on.blue, (float)on.alpha);
    }();
    AutoCompletionContentComp small(nullptr, nullptr, true);
    small.setSize(100, 50);
    const juce::Image shot = small.createComponentSnapshot(small.getLocalBounds());
    for (const juce::Point<int> p : {juce::Point<int>(0, 0), juce::Point<int>(99, 49), juce::Point<int>(50, 20)})
        EXPECT_EQ(shot.getPixelAt(p.x, p.y).getARGB(), background.getARGB()) << p.toString();
    for (const bool help : {true, false}) {
        AutoCompletionContentComp content(new HierarchicalListBox("completions", nullptr), nullptr, help);
        content.setSize(300, 200);
        EXPECT_EQ(content.getList()->getBounds(), juce::Rectangle<int>(0, 0, 300, help ? 140 : 200)) << help;
    }
}

} // namespace

// the popup's list is the sectioned list box, without a help area: the
// argument and attribute sections under their headers, a click on a header
// closing and opening its section
TEST_F(Popup, TheListIsASectionedListBoxWhoseHeadersCloseTheirSections)
{
    type("popuptick ");
    ASSERT_TRUE(popup->listBoxVisible());
    AutoCompletionContentComp *content = popup->getListContent();
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->hasHelpArea());
    auto *list = dynamic_cast<HierarchicalListBox *>(popup->getList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(popup->rowsOf(AutoCompletionComponent::Attributes), (std::vector<std::string>{"@active", "@interval"}));
    // (the sections' open states are the process's: open the attributes first)
    const int arguments = (int)popup->rowsOf(AutoCompletionComponent::Arguments).size();
    const int attributesHeader = 1 + arguments, closed = 2 + arguments;
    if (list->getNumRows() == closed)
        list->listBoxItemClicked(attributesHeader, click_at(list, 40, 10));
    ASSERT_EQ(popup->getList(), list);
    ASSERT_EQ(list->getNumRows(), closed + 2);
    void *section = nullptr;
    int row = 0;
    bool header = false;
    list->rowToSectionAndRow(attributesHeader, section, row, header);
    EXPECT_TRUE(header);
    list->rowToSectionAndRow(attributesHeader + 2, section, row, header);
    EXPECT_FALSE(header);
    EXPECT_EQ(row, 1);
    list->listBoxItemClicked(attributesHeader, click_at(list, 40, 10));
    EXPECT_EQ(list->getNumRows(), closed) << "the attributes closed";
    list->listBoxItemClicked(attributesHeader, click_at(list, 40, 10));
    EXPECT_EQ(list->getNumRows(), closed + 2) << "and open again";
}
