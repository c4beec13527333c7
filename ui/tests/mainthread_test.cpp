// The main-thread rule: "quitnow" sent from another thread (a clock, a
// remote peer) quits on the main thread, closing the windows there; and,
// in Debug and sanitizer builds, a window entry point called off the main
// thread stops the program, naming the call.
#include "environment/shell/alerts.h"
#include "environment/vekobject/vekobj.h"
#include "environment/questions.h"
#include "ui/tests/windowtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using wintest::Owner;

// Checks the main-thread rule from both sides. The first test sends "quitnow" from a second thread
// and expects nothing to close until the main thread runs its message loop, when quit_procedure
// notes its thread, counts the call and runs wind_quit. The death test makes a table of calls off
// the main thread and expects the process to end on them.
std::atomic<int> s_quits{0};
std::atomic<bool> s_quitonmain{false};

void quit_procedure()
{
    // Stored before the count goes up, so a reader that has seen s_quits > 0 also sees this flag.
    s_quitonmain = systhread_ismainthread() != 0;
    s_quits++;
    wind_quit();
}

// Joins before returning, so the call has finished on the other thread when the caller goes on.
void on_other_thread(const std::function<void()> &fn) { std::thread(fn).join(); }

class MainThread : public wintest::WindowTest {
protected:
    void SetUp() override
    {
        wintest::WindowTest::SetUp();
        s_quits = 0;
        vek_setquitprocedure(quit_procedure);
    }
    void TearDown() override
    {
        vek_setquitprocedure(nullptr);
        // The quit flag and "quitting" are global and outlive the test; left set, they would carry
        // over into the next one.
        g_vek_quit = 0;
        object_attr_setchar(vek(), VEK_SYM("quitting"), 0);
        wintest::WindowTest::TearDown();
    }
    static object *vek() { return (object *)VEK_SYM("vek")->thing; }
};

TEST_F(MainThread, QuitnowFromAnotherThreadQuitsOnTheMainThread)
{
    Owner *o = make_owner();
    owner_window(o);
    on_other_thread([] { object_method_typed(vek(), VEK_SYM("quitnow"), 0, nullptr, nullptr); });
    EXPECT_EQ(s_quits, 0) << "the other thread ran the quit itself";
    EXPECT_NE(o->window, nullptr);

    ASSERT_TRUE(wintest::run_until([] { return s_quits > 0; }));
    EXPECT_TRUE(s_quitonmain);
    EXPECT_EQ(s_quits, 1);
    EXPECT_EQ(o->window, nullptr) << "the quit did not close the window";
    EXPECT_EQ(g_vek_quit, 1);

    g_vek_quit = 0;
    object_method_typed(vek(), VEK_SYM("quitnow"), 0, nullptr, nullptr);
    EXPECT_EQ(s_quits, 2) << "on the main thread it quits at once";
}

using MainThreadDeathTest = MainThread;

TEST_F(MainThreadDeathTest, WindowEntryPointsOffTheMainThreadStopTheProgram)
{
    if (!VEK_CHECKS_MAIN_THREAD)
        GTEST_SKIP() << "the check is in Debug and sanitizer builds";
    // In this style gtest starts the test program afresh for the death check instead of only
    // forking, so the owner and window below are made again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Owner *o = make_owner();
    t_jwind *w = owner_window(o);
    struct row {
        const char *call;
        std::function<void()> fn;
    };
    const row rows[] = {
        {"jwind_getcount", [] { jwind_getcount(); }},
        {"a window message", [w] { object_method(w, VEK_SYM("selectwindow")); }},
        {"making a window", [o] {
             atom a;
             atom_setobj(&a, o);
             object_new_typed(VEK_SYM("nobox"), VEK_SYM("jwind"), 1, &a);
         }},
        {"vek_question_ask", [] { vek_question_ask(VekQuestion{}); }},
        {"wind_quit", [] { wind_quit(); }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.call);
        // The text is a pattern looked for in the child's error output. Only the child dies, so
        // the loop goes on to the next row.
        EXPECT_DEATH(on_other_thread(r.fn), "called off the main thread");
    }
}

} // namespace
