// Alerts, save-changes questions, the text-entry dialog and quitting, with
// every question answered in advance: the buttons each one offers, the
// codes the answers map to, the one-question flags, warnings from other
// threads, and the quit that stops when a window refuses to close.
#include <gtest/gtest.h>

#include "environment/shell/alerts.h"
#include "environment/questions.h"
#include "kernel/vek.h"
#include "kernel/msgstack.h"
#include "kernel/time/sched.h"
#include "tests/support/kernel.h"
#include "tests/support/posts.h"
#include "tests/support/symbols.h"

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

using vektest::S;

// Every question asked, with the slot each answer presses.
class Asked {
public:
    // Clears answers left by an earlier test, then queues one answerer per entry, used up in
    // order. Each keeps a pointer to this object, so the object must stay in place until the
    // destructor clears the queue.
    explicit Asked(std::vector<VekAnswer> answers)
    {
        vek_question_clear_answers();
        for (const VekAnswer &a : answers)
            vek_question_answer_in_advance([this, a](const VekQuestion &q) {
                questions.push_back(q);
                return a;
            });
    }
    ~Asked() { vek_question_clear_answers(); }
    // Slots count from 1 in button order; 0 means the question was closed without a button.
    static VekAnswer press(int slot, std::string text = {}, bool toggle = false) { return {slot, text, toggle}; }
    std::vector<VekQuestion> questions;
};

std::vector<std::string> titles(const VekQuestion &q)
{
    std::vector<std::string> out;
    // An absent button shows as "-" and keeps its place, so a comparison checks positions as well
    // as titles.
    for (const VekQuestionButton &b : q.buttons)
        out.push_back(b.present ? b.title : "-");
    return out;
}

std::vector<bool> enabled(const VekQuestion &q)
{
    return {q.buttons[0].enabled, q.buttons[1].enabled, q.buttons[2].enabled};
}

// A document stand-in: its "patcher" names another one, whose "dirty" the
// clean-up clears; the fake window class answers "closeall" and "iterate"
// over a list of them.
struct Doc {
    // Must stay first: the tests pass a Doc where an object pointer is expected.
    object ob;
    object *patcher;
    char dirty;
};
vekclass *s_doc_class;
std::vector<object *> s_owners;
long s_closeall_answer;
int s_closeall_calls;

long fake_closeall(void *)
{
    s_closeall_calls++;
    return s_closeall_answer;
}

long fake_iterate(void *, long (*fn)(object *, void *, object *), void *arg)
{
    // Walks from the last owner to the first and hands back the first nonzero result, which ends
    // the walk early.
    for (auto it = s_owners.rbegin(); it != s_owners.rend(); ++it)
        if (long r = fn(*it, arg, nullptr))
            return r;
    return 0;
}

// The application object and the vek object, as far as quitting sees them.
struct Shell {
    // The same struct serves both roles: the tests read "quitting" on the vek object, and the
    // count and flag of "quit" on the application object.
    object ob;
    char quitting;
    long quits;
    long quitflag;
};
vekclass *s_shell_class;

void shell_quit(Shell *x, long flag)
{
    x->quits++;
    x->quitflag = flag;
}

void make_fixture_classes()
{
    s_doc_class = class_new("shelltest_doc", nullptr, nullptr, sizeof(Doc), nullptr, ATOM_NOTHING, 0);
    class_addattr(s_doc_class, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(Doc, patcher)));
    class_addattr(s_doc_class, attr_offset_new("dirty", S("char"), 0, nullptr, nullptr, offsetof(Doc, dirty)));
    class_register(S("nobox"), s_doc_class);

    s_shell_class = class_new("shelltest_shell", nullptr, nullptr, sizeof(Shell), nullptr, ATOM_NOTHING, 0);
    class_addattr(s_shell_class, attr_offset_new("quitting", S("char"), 0, nullptr, nullptr, offsetof(Shell, quitting)));
    // Typed with one long, so the value sent along with "quit" arrives in shell_quit as flag.
    class_addmethod(s_shell_class, (method)shell_quit, "quit", ATOM_LONG, 0);
    class_register(S("nobox"), s_shell_class);

    // Registered under the name "jwind", so code that finds the window class by name reaches the
    // two fakes above.
    vekclass *jwind = class_new("jwind", nullptr, nullptr, sizeof(object), nullptr, ATOM_NOTHING, 0);
    class_addmethod(jwind, (method)fake_closeall, "closeall", ATOM_CANT, 0);
    class_addmethod(jwind, (method)fake_iterate, "iterate", ATOM_CANT, 0);
    class_register(S("nobox"), jwind);
}

// The slot pressed and the code a three-button question answers.
struct SlotCode {
    int slot;
    long expected;
};
// The codes do not follow the slots: the second button answers 3 and the third 2. For the save
// question that makes Cancel 3 and Don't Save 2.
const SlotCode k_slotcodes[] = {{1, 1}, {2, 3}, {3, 2}};

::testing::Environment *const s_env = vektest::start_kernel(VEK_TARGET_EDITOR, make_fixture_classes);

TEST(SaveChanges, OffersSaveCancelDontSaveAndMapsEachAnswer)
{
    for (const SlotCode &c : k_slotcodes) {
        Asked asked({Asked::press(c.slot)});
        EXPECT_EQ(wind_advise(nullptr, "Save changes to \"%s\" before closing?", "a.vekpat"), c.expected);
        ASSERT_EQ(asked.questions.size(), 1u);
        const VekQuestion &q = asked.questions[0];
        EXPECT_EQ(q.message, "Save changes to \"a.vekpat\" before closing?");
        EXPECT_EQ(titles(q), (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(enabled(q), (std::vector<bool>{true, true, true}));
        // Escape presses slot 2, Cancel, and so leads to code 3.
        EXPECT_EQ(q.escapeButton, 2);
        EXPECT_EQ(q.view, nullptr);
    }
}

TEST(SaveChanges, NoSaveAndNoCancelDisableTheirButtonForTheNextQuestionOnly)
{
    struct Case {
        void (*flag)();
        std::vector<bool> first;
    } cases[] = {{wind_nosave, {false, true, true}}, {wind_nocancel, {true, false, true}}};
    for (const Case &c : cases) {
        // Slot 3 is pressed both times because Don't Save stays enabled under either flag, so the
        // code is 2 throughout and only the enabled states differ.
        Asked asked({Asked::press(3), Asked::press(3)});
        c.flag();
        EXPECT_EQ(wind_advise(nullptr, "first"), 2);
        EXPECT_EQ(wind_advise(nullptr, "second"), 2);
        ASSERT_EQ(asked.questions.size(), 2u);
        EXPECT_EQ(enabled(asked.questions[0]), c.first);
        EXPECT_EQ(enabled(asked.questions[1]), (std::vector<bool>{true, true, true}));
    }
    // A question that is not shown still uses the flag up.
    Asked asked({Asked::press(1)});
    wind_nosave();
    // A null text returns 0 without taking the prepared answer, which is still there for the next
    // call. The question recorded first is therefore "shown", with Save enabled again.
    EXPECT_EQ(wind_advise(nullptr, nullptr), 0);
    EXPECT_EQ(wind_advise(nullptr, "shown"), 1);
    EXPECT_TRUE(asked.questions.at(0).buttons[0].enabled);
}

TEST(SaveChanges, LongTextIsCutAt2047Characters)
{
    Asked asked({Asked::press(1)});
    std::string text(3000, 'x');
    wind_advise(nullptr, "%s", text.c_str());
    // Of the 3000 characters 953 are dropped from the end, and the question is still asked.
    EXPECT_EQ(asked.questions.at(0).message.size(), 2047u);
}

TEST(Alerts, ThirdButtonAnswersThreeWhenItsTitleIsEmpty)
{
    // Slot 2 answers 3 whatever the third title is. Slot 3 answers 2 under a real title but 3
    // under an empty one, so with an empty title both buttons give the same code.
    struct Case {
        const char *title3;
        int slot;
        short expected;
    } cases[] = {
        {"", 2, 3}, {"", 3, 3}, {"Other", 2, 3}, {"Other", 3, 2}, {nullptr, 2, 3}, {"", 1, 1},
    };
    for (const Case &c : cases) {
        Asked asked({Asked::press(c.slot)});
        EXPECT_EQ(wind_advise_impl(nullptr, "m", nullptr, "One", "Two", c.title3, 1, 1, 1), c.expected)
            << (c.title3 ? c.title3 : "(null)") << " slot " << c.slot;
        // An empty title still makes a button; only null leaves it out.
        EXPECT_EQ(asked.questions.at(0).buttons[2].present, c.title3 != nullptr);
    }
}

TEST(Alerts, NullMessageIsNotShownAndEnabledFlagsUseTheLowByte)
{
    Asked asked({Asked::press(1)});
    EXPECT_EQ(wind_advise_impl(nullptr, nullptr, "i", "OK", nullptr, nullptr, 1, 1, 1), 0);
    EXPECT_EQ(advise_explain(nullptr, "x", "OK", nullptr, nullptr), 0);
    // Neither null message may use up the single prepared answer, which the next call needs.
    EXPECT_EQ(vek_question_pending_answers(), 1);

    // 0x100 has a low byte of 0 and disables its button, while 0x101 has a low byte of 1 and
    // enables it. Testing the whole number would enable both.
    EXPECT_EQ(wind_advise_impl(nullptr, "m", nullptr, "A", "B", "C", 0x100, 0x101, 0), 1);
    EXPECT_EQ(enabled(asked.questions.at(0)), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(asked.questions[0].informative, "");
}

TEST(Alerts, AdviseAsksYesNoCancel)
{
    for (const SlotCode &c : k_slotcodes) {
        Asked asked({Asked::press(c.slot)});
        EXPECT_EQ(advise("Delete %d files?", 3), c.expected);
        EXPECT_EQ(asked.questions.at(0).message, "Delete 3 files?");
        EXPECT_EQ(titles(asked.questions[0]), (std::vector<std::string>{"Yes", "No", "Cancel"}));
        // Cancel sits in slot 3 here, so Escape leads to code 2, unlike the save question, where
        // it gives 3.
        EXPECT_EQ(asked.questions[0].escapeButton, 3);
    }
    Asked asked({Asked::press(1)});
    EXPECT_EQ(advise_explain((char *)"Replace it?", "It exists.", "Replace", nullptr, (char *)"Keep"), 1);
    // The null middle title leaves a gap; "Keep" stays in slot 3 and does not move up.
    EXPECT_EQ(titles(asked.questions.at(0)), (std::vector<std::string>{"Replace", "-", "Keep"}));
    EXPECT_EQ(asked.questions[0].informative, "It exists.");
}

TEST(Alerts, WithoutPresenterOrAnswerNothingIsShownAndWarningsReachTheConsole)
{
    // The expectations below hold only without a presenter, since one could show the questions and
    // answer them.
    ASSERT_FALSE(vek_question_has_presenter());
    vek_question_clear_answers();
    // No answer counts as Cancel for a save question, so nothing closes unsaved, while the plain
    // advise reports 0.
    EXPECT_EQ(wind_advise(nullptr, "unanswered"), 3);   // the close is cancelled
    EXPECT_EQ(advise("unanswered"), 0);
    PostCapture posts;
    ouchstring("disk %s is full", "A");
    EXPECT_TRUE(posts.contains("disk A is full", 1));
}

TEST(Warnings, FromOtherThreadsShowOnTheMainThreadOnceAndUnformatted)
{
    Asked asked({Asked::press(1), Asked::press(1)});
    // Joined before the checks, so both warnings have been raised by the time the main thread
    // looks.
    std::thread([] {
        ouchstring("%s", "100% done");
        ouchstring("second");
    }).join();
    EXPECT_TRUE(asked.questions.empty());   // never shown off the main thread
    // Runs the work waiting for the main thread, which is where the warning is finally shown.
    sched_dequeue();
    // Two warnings were raised but one is shown: while the first waits, "second" is dropped and
    // does not replace it.
    ASSERT_EQ(asked.questions.size(), 1u);
    // The percent sign survives because the finished text is not used as a format a second time.
    EXPECT_EQ(asked.questions[0].message, "100% done");
    EXPECT_EQ(titles(asked.questions[0]), (std::vector<std::string>{"OK", "-", "-"}));

    // Shown, the buffer is free for the next one.
    std::thread([] { ouchstring("third"); }).join();
    sched_dequeue();
    ASSERT_EQ(asked.questions.size(), 2u);
    EXPECT_EQ(asked.questions[1].message, "third");
}

TEST(TextDialog, ButtonsAndResultsFollowTheFlags)
{
    // The first button gives 1, No gives 2, and Cancel or closing without a button gives 0. The
    // code depends on the button's role, so No answers 2 with or without a Cancel button beside
    // it.
    struct Case {
        long flags;
        std::vector<std::string> buttons;
        int slot;
        long expected;
    } cases[] = {
        {0, {"OK", "Cancel", "-"}, 1, 1},
        {0, {"OK", "Cancel", "-"}, 2, 0},
        {TEXTDIALOG_NOCANCEL, {"OK", "-", "-"}, 1, 1},
        {TEXTDIALOG_YESNO, {"Yes", "Cancel", "No"}, 1, 1},
        {TEXTDIALOG_YESNO, {"Yes", "Cancel", "No"}, 3, 2},
        {TEXTDIALOG_YESNO, {"Yes", "Cancel", "No"}, 2, 0},
        {TEXTDIALOG_YESNO_NOCANCEL, {"Yes", "-", "No"}, 1, 1},
        {TEXTDIALOG_YESNO_NOCANCEL, {"Yes", "-", "No"}, 3, 2},
        {0, {"OK", "Cancel", "-"}, 0, 0},   // closed without a button
    };
    for (const Case &c : cases) {
        Asked asked({Asked::press(c.slot, "typed")});
        // Starts as a non-null marker, so the null check below proves that the call itself cleared
        // it.
        char *out = (char *)1;
        EXPECT_EQ(cocoa_utils_textdialog("Name?", "init", nullptr, c.flags, &out, nullptr), c.expected)
            << "flags " << c.flags << " slot " << c.slot;
        EXPECT_EQ(titles(asked.questions.at(0)), c.buttons);
        // Only a confirmed dialog returns text, in a block the caller must free. For No and Cancel
        // the typed text is discarded.
        if (c.expected == 1) {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, "typed");
            sysmem_freeptr(out);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(TextDialog, FieldKindsAndTheCheckBox)
{
    {
        Asked asked({Asked::press(1, "s3cret")});
        char *out = nullptr;
        EXPECT_EQ(cocoa_utils_textdialog("Password?", "", nullptr, TEXTDIALOG_PASSWORD, &out, nullptr), 1);
        EXPECT_TRUE(asked.questions.at(0).hasField);
        EXPECT_TRUE(asked.questions[0].password);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, "s3cret");
        sysmem_freeptr(out);
    }
    {
        Asked asked({Asked::press(1, "ignored")});
        char *out = (char *)1;
        // Without a field the initial text moves to the informative line, and text in the answer
        // is not returned even though the dialog is confirmed.
        EXPECT_EQ(cocoa_utils_textdialog("Note", "shown text", nullptr, TEXTDIALOG_NOFIELD, &out, nullptr), 1);
        EXPECT_FALSE(asked.questions.at(0).hasField);
        EXPECT_EQ(asked.questions[0].informative, "shown text");
        EXPECT_EQ(out, nullptr);
    }
    // The check box comes back whether the dialog was confirmed or not.
    struct Case {
        int slot;
        bool checked;
    } cases[] = {{1, true}, {2, true}, {2, false}};
    for (const Case &c : cases) {
        Asked asked({Asked::press(c.slot, "", c.checked)});
        // Read and written: the 1 going in shows the box checked, and the answer then replaces it.
        long toggle = 1;
        cocoa_utils_textdialog("Again?", "", "Don't ask again", TEXTDIALOG_TOGGLE, nullptr, &toggle);
        EXPECT_EQ(toggle, c.checked ? 1 : 0);
        EXPECT_TRUE(asked.questions.at(0).showToggle);
        EXPECT_TRUE(asked.questions[0].toggle);
        EXPECT_EQ(asked.questions[0].toggleTitle, "Don't ask again");
    }
    // Without the flag the box is not shown and reads unchecked.
    Asked asked({Asked::press(1, "", true)});
    // Both the incoming value and the answer say checked, so the 0 can only come from the missing
    // flag.
    long toggle = 1;
    cocoa_utils_textdialog("Plain", "", nullptr, 0, nullptr, &toggle);
    EXPECT_EQ(toggle, 0);
    EXPECT_FALSE(asked.questions.at(0).showToggle);
}

// Binds a fresh Shell to each of the "vek" and "vekapplication" symbols and resets the closeall
// count and the global quit flag, so no test sees another's quit. s_closeall_answer is not reset
// here; a test that depends on it sets it first.
class Quitting : public ::testing::Test {
protected:
    void SetUp() override
    {
        vek_ = (Shell *)object_alloc(s_shell_class);
        app_ = (Shell *)object_alloc(s_shell_class);
        S("vek")->thing = vek_;
        S("vekapplication")->thing = app_;
        s_closeall_calls = 0;
        g_vek_quit = 0;
    }
    void TearDown() override
    {
        // Unbound before the objects are freed, so neither symbol is left pointing at freed
        // memory.
        S("vek")->thing = nullptr;
        S("vekapplication")->thing = nullptr;
        object_free(vek_);
        object_free(app_);
        g_vek_quit = 0;
    }
    Shell *vek_ = nullptr;
    Shell *app_ = nullptr;
};

TEST_F(Quitting, AllWindowsClosedQuitsTheApplication)
{
    // 0 reports that every window closed. The quit then sets the global flag, marks the vek object
    // and sends the application one "quit" with the value 1.
    s_closeall_answer = 0;
    wind_quit();
    EXPECT_EQ(s_closeall_calls, 1);
    EXPECT_EQ(g_vek_quit, 1);
    EXPECT_EQ(vek_->quitting, 1);
    EXPECT_EQ(app_->quits, 1);
    EXPECT_EQ(app_->quitflag, 1);
}

TEST_F(Quitting, AWindowThatRefusesStopsTheQuit)
{
    // A nonzero answer is a refusal. The checks below also make sure "quitting" is not left set,
    // which would make the application look as if it were still closing.
    s_closeall_answer = -1;
    wind_quit();
    EXPECT_EQ(s_closeall_calls, 1);
    EXPECT_EQ(g_vek_quit, 0);
    EXPECT_EQ(vek_->quitting, 0);
    EXPECT_EQ(app_->quits, 0);
}

TEST_F(Quitting, WhileDebuggingOnlyExplainsWhy)
{
    Asked asked({Asked::press(1)});
    vek_->quitting = 0;
    g_msg_debug_intraceloop = 1;
    wind_quit();
    // Lowered before the assertions, because a failing ASSERT leaves the test at once and would
    // carry the flag into later ones.
    g_msg_debug_intraceloop = 0;
    ASSERT_EQ(asked.questions.size(), 1u);
    EXPECT_EQ(asked.questions[0].message, "Quitting is not possible now");
    EXPECT_EQ(asked.questions[0].informative, "Before you can quit, you need to finish debugging");
    // The debugging check comes before any window is asked to close.
    EXPECT_EQ(s_closeall_calls, 0);
    EXPECT_EQ(vek_->quitting, 0);
    EXPECT_EQ(g_vek_quit, 0);
}

TEST_F(Quitting, AQuitStartedFromInsideAQuitReturnsAtOnce)
{
    // The closing windows ask, and the answerer quits again.
    s_closeall_answer = -1;
    s_owners.clear();
    // Passed no answers, it only clears the queue before and after; the answerer below records
    // nothing in it.
    Asked asked({});
    vek_question_answer_in_advance([](const VekQuestion &) {
        // Runs while the outer wind_quit is still waiting for closeall, which makes this the
        // nested call. It has to return at once for the question to get its answer.
        wind_quit();
        return VekAnswer{2, {}, false};
    });
    vekclass *jwind = class_findbyname(S("nobox"), S("jwind"));
    // Kept so the shared fake can be put back afterwards; the class outlives this test.
    method saved = class_method(jwind, S("closeall"));
    // The unary plus turns the lambda into a plain function pointer, which the cast to method
    // needs.
    class_addmethod(jwind, (method) + [](void *) -> long {
        s_closeall_calls++;
        // Slot 2 is Cancel, so wind_advise gives 3 and this returns -1: the window refuses and the
        // outer quit stops.
        return wind_advise(nullptr, "Save?") == 3 ? -1 : 0;
    }, "closeall", ATOM_CANT, 0);
    wind_quit();
    class_addmethod(jwind, saved, "closeall", ATOM_CANT, 0);
    // A nested quit that went ahead would have called closeall a second time.
    EXPECT_EQ(s_closeall_calls, 1);
    EXPECT_EQ(g_vek_quit, 0);
}

TEST(CleanUp, ClearsEveryDocumentsPatcherDirtyFlag)
{
    std::vector<Doc *> docs;
    for (int i = 0; i < 4; i++) {
        docs.push_back((Doc *)object_alloc(s_doc_class));
        docs.back()->dirty = 1;
    }
    // The flag is cleared on the patcher, not on its owner: docs[0] is listed, and it is docs[1]
    // that must end up clean.
    docs[0]->patcher = &docs[1]->ob;   // owner with a patcher
    docs[2]->patcher = nullptr;        // owner without one: skipped
    s_owners = {&docs[0]->ob, &docs[2]->ob};
    EXPECT_EQ(wind_allclean(), 0);
    EXPECT_EQ(docs[1]->dirty, 0);
    // The owner without a patcher keeps its own flag, which shows that it was passed over.
    EXPECT_EQ(docs[2]->dirty, 1);
    // A null window is accepted and also gives 0.
    EXPECT_EQ(wind_clean(nullptr), 0);
    // Emptied before the documents are freed, so a later walk over the owners meets no freed
    // pointers.
    s_owners.clear();
    for (Doc *d : docs)
        object_free(d);
}

} // namespace
