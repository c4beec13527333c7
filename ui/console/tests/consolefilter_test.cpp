// Console filters and time stamps: plain and regular-expression text,
// the type filter, the lists that need a live referent, and the stamp
// texts by age.
#include "ui/console/tests/consolefixture.h"

#include "ui/console/consolefilter.h"
#include "tests/support/posts.h"

using namespace ctest;

namespace {

// Checks ConsoleFilter::pass against rows built directly, without going through the post queue,
// and console_timestamp against fixed ages. Rows are made with the console model as the attaching
// client, so a poster's rows have a live referent until the poster is freed. Each test frees its
// own rows and posters.
Postrow *row(object *o, long type, const char *text)
{
    // postrow_new trims the text in place, so it needs a writable copy and not the literal.
    std::string copy(text);
    return postrow_new((object *)s_vekwindow_instance, o, type, 7, &copy[0], 0, nullptr);
}

} // namespace

TEST(ConsoleFilter, TextMatchesNamesOrTextsPlainOrBetweenSlashes)
{
    Poster *errorer = poster("errorer"), *metro = poster("metro");
    std::vector<Postrow *> rows = {row(nullptr, 0, "an error here"), row(nullptr, 1, "ERROR: loud"),
                                   row(&errorer->ob, 0, "quiet"), row(&metro->ob, 0, "tick"),
                                   row(nullptr, 0, "a / slash"), row(nullptr, 0, "plain")};
    // Each list of flags follows the order of rows. "errorer" matches by its post name although
    // its text is "quiet". Plain text ignores case, while an expression heeds it unless it says
    // (?i). A single slash is plain text and finds "a / slash"; an empty or broken expression
    // shows nothing.
    struct Case {
        const char *filter;
        std::vector<bool> shown;
    } cases[] = {
        {"", {1, 1, 1, 1, 1, 1}},
        {"/err.r/", {1, 0, 1, 0, 0, 0}},
        {"/(?i)err.r/", {1, 1, 1, 0, 0, 0}},
        {"ERR", {1, 1, 1, 0, 0, 0}},
        {"/", {0, 0, 0, 0, 1, 0}},
        {"//", {0, 0, 0, 0, 0, 0}},
        {"/[unclosed/", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        ConsoleFilter f;
        f.setText(c.filter);
        for (size_t i = 0; i < rows.size(); i++)
            EXPECT_EQ(f.pass(rows[i]), c.shown[i]) << rows[i]->text;
    }
    for (Postrow *r : rows)
        postrow_free(r);
    object_free(errorer);
    object_free(metro);
}

// A match the engine stopped at its limit is no answer: the row is not
// hidden for it, and the limit is said.
TEST(ConsoleFilter, AMatchStoppedAtTheEnginesLimitHidesNothing)
{
    // The text has no z, so the group has to repeat over a very long run before the match can
    // fail, which passes the limit of 4000. The five letters of "short" stay below it and give a
    // real "no match".
    std::string wide(100000, 'x');
    Postrow *big = row(nullptr, 0, wide.c_str()), *small = row(nullptr, 0, "short");
    ConsoleFilter f;
    f.setText("/(.)*z/");
    PostCapture posts;
    EXPECT_FALSE(f.pass(small));
    // An ordinary failed match posts nothing, so the single line expected below comes from the big
    // row alone.
    EXPECT_TRUE(posts.lines().empty());
    EXPECT_TRUE(f.pass(big));
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"PCRE execute error -21: the recursion limit (4000) was reached; no answer"}));
    postrow_free(big);
    postrow_free(small);
}

TEST(ConsoleFilter, ListsNeedALiveReferentAndTheTypeFilterNeedsItsType)
{
    Poster *a = poster("a");
    Postrow *mine = row(&a->ob, 2, "warned"), *loose = row(nullptr, 2, "loose");
    ConsoleFilter f;
    f.type = 1;
    EXPECT_FALSE(f.pass(mine));
    f.type = 2;
    EXPECT_TRUE(f.pass(loose));
    // Both rows have type 2, so from here on only the list decides. The loose row has no object
    // and therefore no class to match.
    f.classes.push_back(VEK_SYM("ctpost"));
    EXPECT_TRUE(f.pass(mine));
    EXPECT_FALSE(f.pass(loose));
    f.clearLists();
    f.objects.push_back(&a->ob);
    EXPECT_TRUE(f.pass(mine));
    object_free(a);
    EXPECT_FALSE(f.pass(mine)); /* freed: no longer its referent */
    postrow_free(mine);
    postrow_free(loose);
}

TEST(ConsoleFilter, TimeStampsTellTheAgeInWords)
{
    // Whole minutes are rounded down: 150 s is 2.5 minutes and reads "2 mins". Exactly 300 s is
    // still "5 mins"; one second more gives ">5 mins".
    struct Case {
        double seconds;
        const char *stamp;
    } cases[] = {{0, "< 30 s"},  {29, "< 30 s"}, {45, "< 1 min"}, {90, "1 min"},
                 {150, "2 mins"}, {300, "5 mins"}, {301, ">5 mins"}};
    for (const Case &c : cases)
        EXPECT_EQ(console_timestamp(1e6 + c.seconds * 1000, 1e6), c.stamp) << c.seconds;
}
