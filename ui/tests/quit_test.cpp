// Quitting through the document windows: every window is closed, a dirty
// one asks its save-changes question, Cancel stops the quit with the
// windows not yet visited still open, and Don't Save lets it finish.
#include "environment/shell/alerts.h"
#include "environment/questions.h"
#include "ui/tests/windowtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wintest::Owner;

class Quit : public wintest::WindowTest {
protected:
    void TearDown() override
    {
        vek_question_clear_answers();
        g_vek_quit = 0;
        object_attr_setchar(vek(), VEK_SYM("quitting"), 0);
        wintest::WindowTest::TearDown();
    }
    static void *vek() { return VEK_SYM("vek")->thing; }
    // Answers the next save question with the slot given, keeping its text.
    void answer(int slot)
    {
        vek_question_answer_in_advance([this, slot](const VekQuestion &q) {
            asked.push_back(q.message + " [" + q.buttons[0].title + "|" + q.buttons[1].title + "|" +
                            q.buttons[2].title + "]");
            return VekAnswer{slot, {}, false};
        });
    }
    std::vector<std::string> asked;
};

TEST_F(Quit, CancelInASaveQuestionStopsItAndDontSaveFinishesIt)
{
    Owner *clean = make_owner(), *dirty = make_owner(140, 140);
    owner_window(clean);
    owner_window(dirty);
    dirty->dirty = 1;

    answer(2);   // Cancel
    wind_quit();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("before closing?"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("[Save|Cancel|Don't Save]"), std::string::npos) << asked[0];
    EXPECT_EQ(g_vek_quit, 0);
    EXPECT_EQ(object_attr_getchar(vek(), VEK_SYM("quitting")), 0);
    EXPECT_NE(dirty->window, nullptr);
    EXPECT_NE(clean->window, nullptr);

    answer(3);   // Don't Save
    wind_quit();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(g_vek_quit, 1);
    EXPECT_EQ(object_attr_getchar(vek(), VEK_SYM("quitting")), 1);
    EXPECT_EQ(dirty->window, nullptr);
    EXPECT_EQ(clean->window, nullptr);
    EXPECT_EQ(dirty->dirty, 0);
}

TEST_F(Quit, NobodyToAskLeavesTheDirtyWindowOpen)
{
    Owner *dirty = make_owner();
    owner_window(dirty);
    dirty->dirty = 1;
    ASSERT_FALSE(vek_question_has_presenter());
    wind_quit();
    EXPECT_EQ(g_vek_quit, 0);
    EXPECT_NE(dirty->window, nullptr);
    EXPECT_EQ(dirty->dirty, 1);
}

TEST_F(Quit, AllCleanMarksEveryWindowsPatcherClean)
{
    Owner *a = make_owner(), *b = make_owner(140, 140);
    owner_window(a);
    owner_window(b);
    a->patcher = &b->ob;   // a's patcher is another object with "dirty"
    b->dirty = 1;
    EXPECT_EQ(wind_allclean(), 0);
    EXPECT_EQ(b->dirty, 0);
}

} // namespace
