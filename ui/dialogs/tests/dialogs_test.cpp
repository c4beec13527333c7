// The kernel-facing dialogs: with the vek object's dialog suppression on
// none shows anything and each answers its cancelled form; an answer given
// in advance replaces each one, the alert, the box editor and the
// name-and-password dialog included; the real alert, box editor and
// name-and-password dialog show under Xvfb and answer what the user does.
#include "ui/dialogs/dialogs.h"
#include "ui/patcherview/tests/viewtest.h"
#include "ui/shellui/QuestionDialogs.h"
#include "ui/widgets/NameAndPasswordContentComponent.h"
#include "environment/questions.h"
#include "environment/vekobject/vekobj.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <cstring>
#include <string>

using namespace viewtest;

namespace {

// A result of -1 means no call has arrived yet, since the tests expect 0 or 1. Each test keeps its
// Heard on the stack and waits for calls to reach 1 before leaving, because the callback writes
// through that pointer.
struct Heard {
    int calls = 0, result = -1;
};
void heard(void *context, int result)
{
    auto *h = (Heard *)context;
    h->calls++;
    h->result = result;
}

// The value travels as a message argument, so the long is widened to pointer size before the cast.
void suppress(long on) { object_method(vek_getinstance(), gensym("testing_dialogsuppress"), (void *)(t_ptr_int)on); }

// Counts the visible desktop windows. The tests compare two counts instead of expecting zero,
// because other windows may already be open.
int open_windows()
{
    int n = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        n += juce::Desktop::getInstance().getComponent(i)->isVisible();
    return n;
}

// A patcher holding one box, obj-1, whose text is "t b". The box editor test relies on that text
// when it appends to it.
std::string k_document() { return document({box("newobj", "obj-1", 40, 60, 60, 22, "\"text\": \"t b\"")}); }

// Suppression, queued answers and the presenter outlive a single test, so TearDown puts all three
// back before the base class takes the patcher down. Without this, an answer left unused by one
// test would be given to a dialog in the next.
class Dialogs : public ViewTest {
protected:
    void TearDown() override
    {
        suppress(0);
        vek_question_clear_answers();
        vek_question_set_presenter({});
        ViewTest::TearDown();
    }
};

TEST_F(Dialogs, SuppressedNoneShowsAndEachAnswersCancelledWithoutTakingAnAnswerGivenInAdvance)
{
    load(k_document());
    ASSERT_NE(boxnamed("obj-1"), nullptr);
    vek_question_use_dialogs();
    // This answer must still be waiting at the end: a suppressed dialog returns its cancelled form
    // before it looks at the queue.
    vek_question_answer_in_advance(1);
    suppress(1);
    const int before = open_windows();
    Heard h;
    // The out pointers start as non-null junk here and below, so finding them null proves that the
    // call itself wrote them.
    void *alert = (void *)1;
    EXPECT_EQ(jdialog_show2button_async(&h, "t", "m", "Yes", "No", heard, &alert), 0);
    EXPECT_EQ(alert, nullptr);
    char *text = (char *)1;
    long toggle = 0;
    EXPECT_EQ(jdialog_showtext("m", "x", 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(jdialog_showtext_withtoggle("m", "x", "t", 0, &text, &toggle), 0);
    // The cancelled form differs by dialog: the alerts and the name-and-password dialog answer 0,
    // while the box editor and the file panels answer -1.
    EXPECT_EQ(jdialog_boxeditorwindow(boxnamed("obj-1"), view(), "l", "t", 0, &text), -1);
    char name[JDIALOG_NAMEPASSWORD_SIZE] = "me", password[JDIALOG_NAMEPASSWORD_SIZE] = "pw";
    char remember = 1;
    EXPECT_EQ(jdialog_getnameandpasswordandremember(name, password, &remember), 0);
    EXPECT_STREQ(name, "me");
    _linklist *list = (_linklist *)1;
    const t_fourcc codes[] = {VEK_FOURCC('T', 'E', 'X', 'T'), VEK_FOURCC('f', 'o', 'l', 'd')};
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, codes, 2), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(jdialog_choosefilesandfolders(&list, 0), -1);
    short folder = 0;
    EXPECT_EQ(jdialog_choosefolder(&folder, 0), -1);
    char file[VEK_FILENAME_MAX] = "";
    EXPECT_EQ(jdialog_getfile_filetypelist(file, &folder, nullptr, nullptr, 0, nullptr, "t"), -1);
    EXPECT_EQ(jdialog_savefile_filetypelist(file, &folder, nullptr, nullptr, 0, "a.txt"), -1);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ(open_windows(), before);
    EXPECT_EQ(h.calls, 0); // the callback comes later, as the alert's would
    EXPECT_TRUE(vektest::run_until([&] { return h.calls == 1; }));
    EXPECT_EQ(h.result, 0);
    // The one answer queued at the start is still there, so none of the calls above took it.
    EXPECT_EQ(vek_question_pending_answers(), 1);
}

TEST_F(Dialogs, AnswersGivenInAdvanceReplaceEveryDialog)
{
    load(k_document());
    vek_question_use_dialogs();
    std::vector<VekQuestion> asked;
    // Queues one answer that also records the question it was asked. The callable runs after this
    // lambda has returned, so it copies the answer but refers to asked, which lives as long as the
    // test.
    auto answer = [&](VekAnswer a) {
        vek_question_answer_in_advance([&asked, a](const VekQuestion &q) {
            asked.push_back(q);
            return a;
        });
    };
    Heard h;
    answer(VekAnswer(1));
    EXPECT_EQ(jdialog_show2button_async(&h, "Title", "Message", "Go", "Stop", heard, nullptr), 0);
    EXPECT_TRUE(vektest::run_until([&] { return h.calls == 1; }));
    EXPECT_EQ(h.result, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons[0].title, "Go");
    EXPECT_EQ(asked[0].buttons[1].title, "Stop");

    // a text alert with a field and a toggle
    char *text = nullptr;
    long toggle = 0;
    answer(VekAnswer(1, "typed", true));
    EXPECT_EQ(jdialog_showtext_withtoggle("Name it", "old", "Keep", 0, &text, &toggle), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "typed");
    // The text handed back belongs to the caller, so each successful call is paired with a free.
    sysmem_freeptr(text);
    EXPECT_EQ(toggle, 1);
    EXPECT_TRUE(asked.back().showToggle);
    EXPECT_EQ(asked.back().toggleTitle, "Keep");
    EXPECT_EQ(asked.back().text, "old");
    // Button 2 is the cancelling one and comes back as 0. The pointer still holds the address
    // freed above, so the null check below also shows that the call clears it.
    answer(VekAnswer(2));
    EXPECT_EQ(jdialog_showtext("Name it", "old", 0, &text), 0);
    EXPECT_FALSE(asked.back().showToggle);
    EXPECT_EQ(text, nullptr);

    answer(VekAnswer(1, "edited"));
    // No view is passed, yet the editor is still asked for, because the box is shown in one. The
    // test with the freed view covers the opposite case.
    EXPECT_EQ(jdialog_boxeditorwindow(boxnamed("obj-1"), nullptr, "menubar script", "old", 1, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "edited");
    sysmem_freeptr(text);
    EXPECT_EQ(asked.back().text, "old");
    EXPECT_FALSE(asked.back().multiline); // flags bit 0: Return commits
    answer(VekAnswer(2, "dropped"));
    EXPECT_EQ(jdialog_boxeditorwindow(boxnamed("obj-1"), view(), "l", "old", 0, &text), -1);
    EXPECT_EQ(text, nullptr);

    // a name longer than the buffer is cut at a character, always terminated
    std::string longname(509, 'n');
    longname += "\xC3\xA9\xC3\xA9"; // two two-byte characters: the second does not fit
    VekAnswer connect(1, longname, true);
    connect.secret = "s3cret";
    // The first row fills every field; 509 + 2 = 511 bytes of the name are kept, plus the
    // terminator. The second cancels, so the caller's "me" and "pw" must survive although the
    // answer carries another name. The third uses the call without the remember toggle, so
    // remember stays 0 even though the answer ticks it.
    struct Case {
        VekAnswer answer;
        bool withRemember;
        long result;
        std::string name, password;
        char remember;
    } cases[] = {
        {connect, true, 1, std::string(509, 'n') + "\xC3\xA9", "s3cret", 1},
        {VekAnswer(2, "other"), true, 0, "me", "pw", 0},
        {connect, false, 1, std::string(509, 'n') + "\xC3\xA9", "s3cret", 0},
    };
    for (const Case &c : cases) {
        char name[JDIALOG_NAMEPASSWORD_SIZE] = "me", password[JDIALOG_NAMEPASSWORD_SIZE] = "pw";
        char remember = 0;
        answer(c.answer);
        EXPECT_EQ(c.withRemember ? jdialog_getnameandpasswordandremember(name, password, &remember)
                                 : jdialog_getnameandpassword(name, password),
                  c.result);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(std::string(password), c.password);
        EXPECT_EQ(remember, c.remember);
        // The password passed in reaches the question as its secret, so the dialog can start out
        // filled in.
        EXPECT_EQ(asked.back().secret, "pw");
        EXPECT_EQ(asked.back().showToggle, c.withRemember);
    }

    // the multiple-item panel: no codes, several files; 'TEXT' and 'fold', files and folders
    _linklist *list = nullptr;
    answer(VekAnswer(0));
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, nullptr, 0), 1);
    EXPECT_TRUE(asked.back().multiple);
    EXPECT_FALSE(asked.back().folders);
    const t_fourcc codes[] = {VEK_FOURCC('T', 'E', 'X', 'T'), VEK_FOURCC('f', 'o', 'l', 'd')};
    // With 'fold' among the codes the panel takes folders, 'TEXT' keeps files allowed as well, and
    // multiple is no longer set.
    answer(VekAnswer(0));
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, codes, 2), 1);
    EXPECT_TRUE(asked.back().folders);
    EXPECT_TRUE(asked.back().filesToo);
    EXPECT_FALSE(asked.back().multiple);
    // Each dialog used up exactly the answer queued for it; one that failed to ask would leave a
    // remainder here.
    EXPECT_EQ(vek_question_pending_answers(), 0);
}

TEST_F(Dialogs, ABoxShownInNoViewHasNoEditorAndTheNamesArePublished)
{
    object *p = load(k_document());
    _jbox *box = boxnamed("obj-1");
    ASSERT_NE(box, nullptr);
    object_free(view()); // the patcher keeps no view
    ASSERT_EQ(jpatcher_get_firstview((_jpatcher *)p), nullptr);
    vek_question_answer_in_advance(1);
    char *text = nullptr;
    EXPECT_EQ(jdialog_boxeditorwindow(box, nullptr, "l", "t", 0, &text), -1);
    EXPECT_EQ(vek_question_pending_answers(), 1); // answered at once, nothing asked
    // Publishing puts each function's address in the thing field of a symbol, so other code can
    // find the dialog by name.
    vekdialogs_init();
    EXPECT_EQ(gensym("name+password")->thing, (void *)&jdialog_getnameandpassword);
    EXPECT_EQ(gensym("name+password+remember")->thing, (void *)&jdialog_getnameandpasswordandremember);
}

TEST_F(Dialogs, TheRealAlertClosesByCancelAndTheRealPasswordDialogTakesWhatIsTyped)
{
    VEKTEST_NEEDS_DISPLAY();
    vek_question_use_dialogs();
    Heard h;
    void *alert = nullptr;
    EXPECT_EQ(jdialog_show2button_async(&h, "Title", "Message", "Go", "Stop", heard, &alert), 0);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(vektest::showing(*(juce::Component *)alert));
    // Cancelling answers 1 while an alert is up, and 0 in the second call below, when there is
    // nothing left to cancel.
    EXPECT_EQ(jdialog_cancel_async(), 1);
    EXPECT_TRUE(vektest::run_until([&] { return h.calls == 1; }));
    EXPECT_EQ(h.result, 0);
    EXPECT_EQ(jdialog_cancel_async(), 0);

    vektest::XInput input;
    char name[JDIALOG_NAMEPASSWORD_SIZE] = "", password[JDIALOG_NAMEPASSWORD_SIZE] = "";
    char remember = 0;
    bool typed = false;
    // The dialog call below blocks until the dialog closes, so the typing is queued first and runs
    // from inside the dialog's own message loop. Capturing locals by reference works because they
    // outlive that call.
    juce::MessageManager::callAsync([&] {
        // the dialog is up: type into its fields, tick the toggle, Return
        NameAndPasswordContentComponent *content = nullptr;
        vektest::run_until([&] {
            auto *m = juce::ModalComponentManager::getInstance()->getModalComponent(0);
            if (auto *w = dynamic_cast<juce::DialogWindow *>(m))
                content = dynamic_cast<NameAndPasswordContentComponent *>(w->getContentComponent());
            return content && vektest::showing(*content);
        });
        // Without the expected content the dialog is cancelled so that the blocking call can
        // return; typed then stays false and the test fails instead of hanging.
        if (!content)
            return jdialog_cancel_async(), void();
        EXPECT_EQ(content->getWidth(), 430);
        EXPECT_EQ(content->getHeight(), 220);
        // Aims a few pixels inside the component's top left corner, in screen coordinates, as the
        // input goes through the X server.
        auto at = [](juce::Component &c) { return c.getScreenPosition() + juce::Point<int>(8, 9); };
        input.click(at(content->getNameEditor()));
        input.type("ada");
        input.click(at(content->getPasswordEditor()));
        input.type("pw1");
        input.click(at(content->getRememberToggle()));
        // Ticking the toggle may move the focus, so the password field is clicked again before
        // Return is sent.
        input.click(at(content->getPasswordEditor()));
        typed = true;
        input.tap("Return");
    });
    EXPECT_EQ(jdialog_getnameandpasswordandremember(name, password, &remember), 1);
    EXPECT_TRUE(typed);
    EXPECT_STREQ(name, "ada");
    EXPECT_STREQ(password, "pw1");
    EXPECT_EQ(remember, 1);
}

TEST_F(Dialogs, TheRealBoxEditorEditsTheBoxTextAndEscapeLeavesIt)
{
    VEKTEST_NEEDS_DISPLAY();
    load(k_document());
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    vek_question_use_dialogs();
    vektest::XInput input;
    // Both ways of finishing start from the same text, and what was typed must come back for
    // Return but be dropped for Escape.
    for (const char *finish : {"Return", "Escape"}) {
        // Queued before the blocking call, as in the password test; finish is copied because it
        // belongs to the loop.
        juce::MessageManager::callAsync([&input, finish] {
            vektest::run_until([] {
                auto *m = juce::ModalComponentManager::getInstance()->getModalComponent(0);
                return m && vektest::showing(*m);
            });
            // End puts the caret after the existing text, so typing " 1" turns "t b" into "t b 1"
            // whatever was selected at first.
            input.tap("End");
            input.type(" 1");
            input.tap(finish);
        });
        char *text = nullptr;
        // Flags of 1 set bit 0, which makes Return commit the text instead of adding a line.
        const long r = jdialog_boxeditorwindow(boxnamed("obj-1"), shown, "menubar script", "t b", 1, &text);
        if (std::string(finish) == "Return") {
            EXPECT_EQ(r, 0);
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "t b 1");
            sysmem_freeptr(text);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(text, nullptr);
        }
    }
}

} // namespace
