// The questions as a user meets them: real alert windows on a display,
// answered with the pointer and keys. The save-changes question with Save
// disabled once, Escape as Cancel, a third button without a title, the
// text-entry dialog's field, password and check box, and an alert that
// belongs to a window showing over it.
#include "environment/shell/alerts.h"
#include "ui/shellui/QuestionDialogs.h"
#include "ui/shellui/nativewindows.h"
#include "ui/shellui/tests/windows/windowtest.h"
#include "kernel/vek.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using windowtest::buttonTitled;
using windowtest::User;
using windowtest::WhenAlertShows;

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.ready()) << "needs a display";
        vek_question_clear_answers();
        vek_question_use_dialogs();
    }
    void TearDown() override { vek_question_set_presenter({}); }
    User user;
};

TEST_F(Dialogs, SaveChangesAnsweredWithThePointerAndEscape)
{
    struct Case {
        bool nosave;
        const char *press;   // a title to click, or null for Escape
        long expected;
        bool saveEnabled;
    } cases[] = {{true, "Don't Save", 2, false}, {false, "Save", 1, true}, {false, nullptr, 3, true}};
    for (const Case &c : cases) {
        bool saveEnabled = !c.saveEnabled;
        juce::String title;
        WhenAlertShows when([&](juce::AlertWindow &alert) {
            title = alert.getName();
            saveEnabled = buttonTitled(alert, "Save")->isEnabled();
            EXPECT_TRUE(buttonTitled(alert, "Cancel")->isEnabled());
            if (c.press) {
                user.click(*buttonTitled(alert, c.press));
            } else {
                user.clickAt(alert.getScreenBounds().getTopLeft() + juce::Point<int>(12, 8));   // focus it
                ASSERT_TRUE(windowtest::focused(alert));
                user.tap(XK_Escape);
            }
        });
        if (c.nosave)
            wind_nosave();
        EXPECT_EQ(wind_advise(nullptr, "Save changes to \"%s\"?", "a.vekpat"), c.expected) << c.press;
        EXPECT_TRUE(when.acted());
        EXPECT_EQ(title, "Save changes to \"a.vekpat\"?");
        EXPECT_EQ(saveEnabled, c.saveEnabled);
    }
}

// Return presses the question's default button wherever it stands, not
// the button the window's focus happened to reach first.
TEST_F(Dialogs, ReturnPressesTheDefaultButton)
{
    for (int byDefault : {1, 2}) {
        WhenAlertShows when([&](juce::AlertWindow &alert) {
            // a click on the title hands the focus on from the window, which takes none
            user.clickAt(alert.getScreenBounds().getTopLeft() + juce::Point<int>(alert.getWidth() / 2, 12));
            ASSERT_TRUE(windowtest::focused(alert));
            user.tap(XK_Return);
        });
        VekQuestion q;
        q.message = "Recover?";
        q.setButton(1, "Recover");
        q.setButton(2, "Discard");
        q.defaultButton = byDefault;
        q.escapeButton = 2;
        EXPECT_EQ(vek_question_ask(q).button, byDefault);
        EXPECT_TRUE(when.acted());
    }
}

TEST_F(Dialogs, ADisabledButtonCannotBePressed)
{
    WhenAlertShows when([&](juce::AlertWindow &alert) {
        user.click(*buttonTitled(alert, "Save"));   // disabled: nothing happens
        windowtest::pump(100);
        user.click(*buttonTitled(alert, "Cancel"));
    });
    wind_nosave();
    EXPECT_EQ(wind_advise(nullptr, "Close?"), 3);
}

TEST_F(Dialogs, ThirdButtonWithoutTitleAnswersAsTheSecond)
{
    for (int press : {2, 3}) {
        WhenAlertShows when([&](juce::AlertWindow &alert) {
            std::vector<juce::TextButton *> buttons;
            for (juce::Component *c : alert.getChildren())
                if (auto *b = dynamic_cast<juce::TextButton *>(c))
                    buttons.push_back(b);
            ASSERT_EQ(buttons.size(), 3u);
            user.click(*buttons[size_t(press - 1)]);
        });
        EXPECT_EQ(wind_advise_impl(nullptr, "Which?", "Pick one", "One", "Two", "", 1, 1, 1), 3) << press;
    }
}

TEST_F(Dialogs, TextEntryTakesTypedTextAndReturn)
{
    WhenAlertShows when([&](juce::AlertWindow &alert) {
        juce::TextEditor *field = alert.getTextEditor("text");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getPasswordCharacter(), 0u);
        ASSERT_TRUE(windowtest::runUntil([&] { return field->hasKeyboardFocus(false); }));
        ASSERT_TRUE(windowtest::focused(alert));
        EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, 3));   // typing replaces it
        user.moveTo(field->getScreenBounds().getCentre());
        user.type("Hello");
        EXPECT_TRUE(windowtest::runUntil([&] { return field->getText() == "Hello"; })) << field->getText();
        user.tap(XK_Return);
    });
    char *text = nullptr;
    EXPECT_EQ(cocoa_utils_textdialog("Name?", "old", nullptr, 0, &text, nullptr), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Hello");
    sysmem_freeptr(text);
}

TEST_F(Dialogs, PasswordFieldHidesAndCheckBoxComesBackOnCancel)
{
    WhenAlertShows when([&](juce::AlertWindow &alert) {
        EXPECT_NE(alert.getTextEditor("text")->getPasswordCharacter(), 0u);
        juce::ToggleButton *box = nullptr;
        for (juce::Component *c : alert.getChildren())
            if (auto *t = dynamic_cast<juce::ToggleButton *>(c))
                box = t;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getButtonText(), "Remember");
        EXPECT_FALSE(box->getToggleState());
        user.click(*box);
        EXPECT_TRUE(windowtest::runUntil([&] { return box->getToggleState(); }));
        user.click(*buttonTitled(alert, "Cancel"));
    });
    char *text = nullptr;
    long toggle = 0;
    EXPECT_EQ(cocoa_utils_textdialog("Password?", "", "Remember", TEXTDIALOG_PASSWORD | TEXTDIALOG_TOGGLE, &text,
                                     &toggle),
              0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(toggle, 1);
}

// Asking off the main thread stops a Debug build; a Release one shows nothing.
TEST_F(Dialogs, OffTheMainThreadNothingIsShown)
{
    if (VEK_CHECKS_MAIN_THREAD) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(std::thread([] { vek_question_ask(VekQuestion{}); }).join(), "called off the main thread");
        return;
    }
    VekAnswer answer;
    answer.button = 7;
    answer.text = "x";
    answer.toggle = true;
    std::thread([&] { answer = vek_question_ask(VekQuestion{}); }).join();
    EXPECT_EQ(answer.button, 0);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F(Dialogs, AnAlertOfAWindowShowsOverIt)
{
    juce::DocumentWindow window("Doc", juce::Colours::white, juce::DocumentWindow::allButtons);
    window.setBounds(500, 300, 400, 300);
    window.setVisible(true);
    ASSERT_TRUE(windowtest::runUntil([&] { return windowtest::mapped(window); }));
    juce::Point<int> centre;
    WhenAlertShows when([&](juce::AlertWindow &alert) {
        centre = alert.getScreenBounds().getCentre();
        user.click(*buttonTitled(alert, "OK"));
    });
    EXPECT_EQ(wind_advise_impl(nativewindows_viewof(&window), "Attached", nullptr, "OK", nullptr, nullptr, 1, 0, 0), 1);
    EXPECT_LT(centre.getDistanceFrom(window.getScreenBounds().getCentre()), 40);
}

// The file chooser a file question opens: the name typed and the button
// pressed come back as the chosen path, Cancel as no answer.
juce::TextButton *buttonIn(juce::Component &root, const juce::String &title)
{
    if (auto *b = dynamic_cast<juce::TextButton *>(&root); b && b->getButtonText() == title)
        return b;
    for (juce::Component *c : root.getChildren())
        if (juce::TextButton *b = buttonIn(*c, title))
            return b;
    return nullptr;
}

TEST_F(Dialogs, FileQuestionsAnswerThePathChosen)
{
    vektest::TempFolder folder;
    folder.file("a.vekpat", "{}");
    struct Case {
        bool saving;
        const char *name;
        const char *press;
        int button;
    } cases[] = {{false, "a.vekpat", "Open", 1}, {true, "new.vekpat", "Save", 1}, {false, "a.vekpat", "Cancel", 0}};
    for (const Case &c : cases) {
        windowtest::WhenModalShows<juce::FileBrowserComponent> when([&](juce::FileBrowserComponent &browser) {
            browser.setFileName(c.name);
            juce::TextButton *button = buttonIn(*browser.getTopLevelComponent(), c.press);
            ASSERT_NE(button, nullptr) << c.press;
            ASSERT_TRUE(windowtest::runUntil([&] { return button->isEnabled(); })) << c.press;
            user.click(*button);
        });
        VekQuestion q;
        q.kind = VekQuestionKind::file;
        q.message = "Choose";
        q.saving = c.saving;
        q.folder = folder.path();
        q.patterns = "*.vekpat";
        VekAnswer a = vek_question_ask(q);
        EXPECT_TRUE(when.acted());
        EXPECT_EQ(a.button, c.button) << c.press;
        EXPECT_EQ(a.text, c.button ? folder.path(c.name) : "") << c.press;
    }
}

// The save chooser as a user meets it: titled, its name field holding the
// keys with the name before the suffix selected (typing replaces the name,
// as the application's own test under real input shows), also when the
// window's focus is reported late; an existing file
// is replaced only when confirmed.
TEST_F(Dialogs, TheSaveChooserOpensOnItsNameAndAsksBeforeReplacing)
{
    vektest::TempFolder folder;
    folder.file("old.vekpat", "{}");
    struct Case {
        const char *name;
        const char *selected;
        const char *replace; // the answer to the replace question, or null when none is asked
        int button;
    } cases[] = {{"Untitled1.vekpat", "Untitled1", nullptr, 1}, {"old.vekpat", "old", "Replace", 1}};
    for (const Case &c : cases) {
        juce::String title, selected;
        bool asked = false;
        WhenAlertShows replace([&](juce::AlertWindow &alert) {
            asked = true;
            user.click(*buttonTitled(alert, c.replace ? c.replace : "Cancel"));
        });
        windowtest::WhenModalShows<juce::FileBrowserComponent> when([&](juce::FileBrowserComponent &browser) {
            juce::Component *box = browser.getTopLevelComponent();
            title = box->getName();
            juce::TextEditor *field = nullptr;
            for (juce::Component *k : browser.getChildren())
                if (auto *e = dynamic_cast<juce::TextEditor *>(k))
                    field = e;
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(windowtest::runUntil([&] { return field->hasKeyboardFocus(false); })) << "the name has the keys";
            // the server's word that the window has the focus may come after
            // the field has taken it (a slow process): the field keeps it
            box->getPeer()->handleFocusGain();
            EXPECT_TRUE(field->hasKeyboardFocus(false)) << "the window's late focus left the name without the keys";
            selected = field->getHighlightedText();
            user.click(*buttonIn(*box, "Save"));
        });
        VekQuestion q;
        q.kind = VekQuestionKind::file;
        q.saving = true;
        q.folder = folder.path();
        q.filename = c.name;
        q.patterns = "*.vekpat";
        VekAnswer a = vek_question_ask(q);
        EXPECT_TRUE(when.acted());
        EXPECT_EQ(title, "Save As");
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(asked, c.replace != nullptr) << c.name;
        EXPECT_EQ(a.button, c.button) << c.name;
        EXPECT_EQ(a.text, c.button ? folder.path(c.name) : "") << c.name;
    }
}

// A save chooser given two types or more offers them under its name field;
// the type chosen shows its files and gives a name typed without an
// extension its own. With one type there is nothing to choose.
TEST_F(Dialogs, TheSaveChooserOffersItsTypesAndGivesTheNameTheChosensExtension)
{
    vektest::TempFolder folder;
    folder.file("old.e1", "{}");
    const std::vector<VekFileType> two = {{"D (*.e1)", {"e1"}}, {"F (*.f1, *.f2)", {"f1", "f2"}}};
    struct Case {
        std::vector<VekFileType> types;
        int choose;        // the item to choose, 0 for none
        const char *typed;
        std::vector<juce::String> offered;
        const char *saved;
        int fileType;
    } cases[] = {
        {two, 2, "report", {"D (*.e1)", "F (*.f1, *.f2)"}, "report.f1", 1},
        {two, 0, "sheet.f2", {"D (*.e1)", "F (*.f1, *.f2)"}, "sheet.f2", 1},   // its extension chooses
        {{two[0]}, 0, "memo", {}, "memo.e1", 0},
    };
    for (const Case &c : cases) {
        std::vector<juce::String> offered;
        windowtest::WhenModalShows<juce::FileBrowserComponent> when([&](juce::FileBrowserComponent &browser) {
            juce::ComboBox *types = nullptr;
            juce::TextEditor *field = nullptr;
            for (juce::Component *k : browser.getChildren()) {
                if (auto *box = dynamic_cast<juce::ComboBox *>(k); box && box->getNumItems() && box->isVisible() &&
                                                                     box->getItemText(0).startsWith("D "))
                    types = box;
                if (auto *e = dynamic_cast<juce::TextEditor *>(k))
                    field = e;
            }
            for (int i = 0; types && i < types->getNumItems(); ++i)
                offered.push_back(types->getItemText(i));
            if (types && c.choose)
                types->setSelectedId(c.choose, juce::sendNotificationSync);
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(windowtest::runUntil([&] { return field->hasKeyboardFocus(false); })) << "the name has the keys";
            windowtest::runUntil([] { return false; }, 500);
            EXPECT_TRUE(field->hasKeyboardFocus(false)) << "and keeps them";
            field->setText(c.typed, true);
            user.click(*buttonIn(*browser.getTopLevelComponent(), "Save"));
        });
        VekQuestion q;
        q.kind = VekQuestionKind::file;
        q.saving = true;
        q.folder = folder.path();
        q.filename = "draft";
        q.patterns = "*.e1";
        q.fileTypes = c.types;
        VekAnswer a = vek_question_ask(q);
        EXPECT_TRUE(when.acted());
        EXPECT_EQ(offered, c.offered) << c.typed;
        EXPECT_EQ(a.button, 1) << c.typed;
        EXPECT_EQ(a.text, folder.path(c.saved)) << c.typed;
        EXPECT_EQ(a.fileType, c.fileType) << c.typed;
    }
}

} // namespace
