// The console model: joining partial posts, the flood and its one notice,
// the badge pass, the store's index tables, the console text and the
// queue settings.
#include "ui/console/tests/consolefixture.h"

#include "environment/preferences.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"
#include "ui/console/reveal.h"
#include "tests/support/logcapture.h"

#include <cstring>
#include <thread>

using namespace ctest;

namespace {

// object_poststring takes a writable buffer and may trim line ends in it, so the literal is copied
// first. The copy lives only until the call returns.
void postline(object *o, long type, long flags, const char *text)
{
    std::string copy(text);
    object_poststring(o, type, flags, &copy[0]);
}

// The model is one instance for the whole process, so rows, counters and an open row from one test
// would show up in the next. Resetting on both sides keeps each test independent of what ran
// before it.
struct ConsoleModel : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
};

} // namespace

// Each step posts (from poster a or b, or none), then drains; a step with
// an expectation checks the store's texts joined by "|".
TEST_F(ConsoleModel, PartialPostsJoinIntoRows)
{
    Poster *a = poster("a"), *b = poster("b");
    // The flag bits add up: 1 finishes, 2 continues, 4 shows and 8 asks for the same object. So 7
    // is a complete line and 10 is a continuation that must not join another object's row. A null
    // expect only drains, for steps where the open row has not reached the store yet.
    struct Step {
        char who;
        long flags;
        const char *text;
        const char *expect;
    };
    // In the first case X opens a row and Y joins it, both unseen. Flag 4 then stores "X Y" and
    // discards its own text, and flag 1 appends Z to the row already stored, giving one row "X Y
    // Z" rather than two.
    struct Case {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"show, then finish", {{'a', 2, "X", nullptr}, {'a', 2, "Y", nullptr}, {'a', 4, "dropped", "X Y"}, {'a', 1, "Z", "X Y Z"}}},
        {"continue then complete", {{'a', 2, "one", nullptr}, {'a', 7, "two", "one two"}}},
        {"continue takes any referent", {{'a', 2, "a", nullptr}, {'b', 2, "b", nullptr}, {'a', 4, "", "a b"}}},
        {"same object only", {{'a', 2, "a", nullptr}, {'b', 10, "b", "b"}, {'a', 4, "", "b"}}},
        {"complete line of another object", {{'a', 2, "a", nullptr}, {'b', 7, "b", "b"}, {'a', 4, "", "b"}}},
        {"line ends trimmed", {{0, 7, "x\r\n\n", "x"}, {0, 7, "\n\n", "x|"}}},
        {"no joining bits", {{'a', 16, "nothing", ""}}},
        {"kernel lines are complete", {{'a', 0, "k1", "k1"}, {'a', 0, "k2", "k1|k2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (const Step &s : c.steps) {
            // A who of 0 posts without an object. Two rows that both lack a referent count as the
            // same object when joining.
            postline(s.who == 'a' ? &a->ob : s.who == 'b' ? &b->ob : nullptr, 0, s.flags, s.text);
            drain();
            if (s.expect) {
                std::vector<std::string> texts = store_texts();
                std::string joined;
                for (size_t i = 0; i < texts.size(); i++)
                    joined += (i ? "|" : "") + texts[i];
                EXPECT_EQ(joined, s.expect);
            }
        }
    }
    object_free(a);
    object_free(b);
}

TEST_F(ConsoleModel, AFloodKeepsWhatFitsAndTellsOnceWhileTheLogKeepsEverything)
{
    LogCapture log;
    Poster *p = poster("flooder");
    // The posts come from another thread while the main thread waits in join, so nothing is
    // drained in between and the queue has to fill up.
    std::thread worker([p] {
        for (int i = 0; i < 10000; i++)
            object_post(p, "flood %d", i);
    });
    worker.join();
    drain();
    long flood = 0, errors = 0;
    for (const Postrow *row : *s_vekwindow_instance->store) {
        flood += std::strncmp(row->text, "flood ", 6) == 0;
        if (row->type == POST_KIND_ERROR) {
            errors++;
            EXPECT_STREQ(row->text, "Too many lines (more than 10000) were posted to the Vek Console at once; "
                                    "output truncated.");
        }
    }
    // A queue of capacity 10000 holds 9999 rows, so the last of the 10000 posts finds it full and
    // is dropped from the store.
    EXPECT_EQ(flood, 9999);
    // The notice is deferred until the drain has made room, then posted as an ordinary error. The
    // overflow flag keeps further failures from asking for a second one.
    EXPECT_EQ(errors, 1);
    std::string text = log.text();
    EXPECT_NE(text.find("flooder: flood 0\n"), std::string::npos);
    EXPECT_NE(text.find("flooder: flood 9999\n"), std::string::npos);
    size_t lines = 0;
    for (size_t at = text.find("flooder: flood "); at != std::string::npos; at = text.find("flooder: flood ", at + 1))
        lines++;
    // The log is written in object_poststring whether or not the queue took the row, so the
    // dropped line is there too.
    EXPECT_EQ(lines, 10000u);
    object_free(p);
}

TEST_F(ConsoleModel, TheBadgePassTellsWhatWasUnseen)
{
    // Type 2 counts as a warning and types 1 and 3 as errors. An error outranks a warning, so {2,
    // 1} is heard as -1, and without new rows the pass stays silent.
    struct Case {
        std::vector<long> types;
        std::vector<t_ptr_int> heard;
    } cases[] = {
        {{0}, {1}},
        {{2}, {-2}},
        {{2, 1}, {-1}},
        {{3}, {-1}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        // Draining before the listener attaches keeps notifications of earlier rows out of what it
        // hears. The store is not cleared between cases; the pass compares with the size it last
        // saw.
        drain();
        Client *listener = client();
        for (long type : c.types)
            postline(nullptr, type, 7, "line");
        drain();
        std::vector<t_ptr_int> updated;
        for (auto &h : *listener->heard)
            if (h.first == "vekwindow_updated")
                updated.push_back(h.second);
        EXPECT_EQ(updated, c.heard);
        free_client(listener);
    }
}

TEST_F(ConsoleModel, TheStoreCountsRowsPerObjectAndClassUntilDeleted)
{
    Poster *p = poster("counted");
    postline(&p->ob, 0, 7, "one");
    postline(&p->ob, 0, 7, "two");
    vekwindow *x = s_vekwindow_instance;
    // Both posts are still queued here and are counted only when the drain stores them, so this
    // reads the count left by earlier tests.
    long before = (*x->classcounts)[VEK_SYM("ctpost")]; /* clearing keeps the tables */
    drain();
    ASSERT_EQ(x->store->size(), 2u);
    EXPECT_EQ((*x->objectcounts)[&p->ob], 2);
    EXPECT_EQ((*x->classcounts)[VEK_SYM("ctpost")], before + 2);
    vekwindow_delete(x, {(*x->store)[0]});
    EXPECT_EQ((*x->objectcounts)[&p->ob], 1);
    // The first deletion moved the second row to index 0. Removing it brings the object's count
    // from 1 to 0, which erases the entry instead of leaving a zero.
    vekwindow_delete(x, {(*x->store)[0]});
    EXPECT_EQ(x->objectcounts->count(&p->ob), 0u);
    EXPECT_EQ((*x->classcounts)[VEK_SYM("ctpost")], before);
    object_free(p);
}

TEST_F(ConsoleModel, RowsOfAFreedObjectStayWithoutAReferent)
{
    Poster *p = poster("gone");
    postline(&p->ob, 0, 7, "still here");
    drain();
    object *o = &p->ob;
    long size = 0;
    object_method(s_vekwindow_instance, VEK_SYM("getsize"), &size);
    ASSERT_EQ(size, 1);
    object *referent = nullptr;
    object_method(s_vekwindow_instance, VEK_SYM("getdata"), (void *)0, nullptr, &referent, nullptr, nullptr,
                  nullptr, nullptr);
    EXPECT_EQ(referent, o);
    object_free(p);
    // The row itself survives the object; only its referent is gone. The class name is kept in the
    // row, which is why the console text can still say "gone".
    object_method(s_vekwindow_instance, VEK_SYM("getdata"), (void *)0, nullptr, &referent, nullptr, nullptr,
                  nullptr, nullptr);
    EXPECT_EQ(referent, nullptr);
    // The old address serves only as a lookup key here and is not dereferenced.
    EXPECT_EQ(s_vekwindow_instance->objectcounts->count(o), 0u);
    EXPECT_EQ(console_text(), "gone: still here\n");
}

TEST_F(ConsoleModel, ClearingKeepsRowsStillQueued)
{
    postline(nullptr, 0, 7, "before");
    drain();
    postline(nullptr, 0, 7, "queued");
    // Clearing empties the store but does not touch the queue, so the undrained row arrives with
    // the next drain.
    vekwindow_clear(s_vekwindow_instance);
    EXPECT_TRUE(store_texts().empty());
    drain();
    EXPECT_EQ(store_texts(), std::vector<std::string>{"queued"});
}

TEST_F(ConsoleModel, TheConsoleTextNamesThePosterOnlyWhenThereIsOne)
{
    Poster *metro = poster("metro");
    t_handle h = sysmem_newhandle(0);
    object_method(s_vekwindow_instance, VEK_SYM("getalltext"), h);
    // An empty store still yields a terminated string, so the handle holds one byte, the zero.
    EXPECT_EQ(sysmem_handlesize(h), 1);
    EXPECT_EQ((*h)[0], 0);
    postline(&metro->ob, 0, 7, "tick");
    postline(nullptr, 0, 7, "plain");
    // An empty line is a row of its own and comes out as a bare line break, the second one at the
    // end of the expected text.
    postline(nullptr, 0, 7, "");
    drain();
    EXPECT_EQ(console_text(), "metro: tick\nplain\n\n");
    object_method(s_vekwindow_instance, VEK_SYM("getalltext"), h);
    EXPECT_STREQ(*h, "metro: tick\nplain\n\n");
    sysmem_freehandle(h);
    object_free(metro);
}

TEST_F(ConsoleModel, AWatchpointPostNamesItsSourceAndBadge)
{
    Poster *source = poster("source"), *watch = poster("watchpoint");
    // For type 4 the model asks the poster's "info" method for the object to name and the badge,
    // then stores the row as type 0. Other types, such as 5 below, are stored unchanged.
    watch->standin = &source->ob;
    watch->badge = 3;
    postline(&watch->ob, 4, 7, "value 1");
    postline(nullptr, 5, 7, "odd type");
    drain();
    const std::vector<Postrow *> &store = *s_vekwindow_instance->store;
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(postrow_referent(store[0]), &source->ob);
    EXPECT_EQ(store[0]->badge, 3);
    EXPECT_EQ(store[0]->type, 0);
    EXPECT_EQ(store[1]->type, 5);
    object_free(watch);
    object_free(source);
}

TEST_F(ConsoleModel, TheQueueSizeRefusesLessThanTenThousand)
{
    vekwindow *x = s_vekwindow_instance;
    // A refused value must leave both the setting and the live queue as they were, so the capacity
    // is checked as well as the error.
    EXPECT_NE(preferences_setlong("vekwindow_queuesize", 5000), VEK_ERR_NONE);
    EXPECT_EQ(x->queue->capacity(), 10000);
    EXPECT_NE(preferences_setlong("vekwindow_dequeuesize", 100), VEK_ERR_NONE);
    EXPECT_EQ(s_vekwindow_dequeuechunksize, 128);
    // This row is still queued when the size changes; resizing abandons queued rows, so only
    // "after" reaches the store.
    postline(nullptr, 0, 7, "lost in the resize");
    EXPECT_EQ(preferences_setlong("vekwindow_queuesize", 20000), VEK_ERR_NONE);
    EXPECT_EQ(x->queue->capacity(), 20000);
    EXPECT_EQ(preferences_getlong("vekwindow_queuesize"), 20000);
    postline(nullptr, 0, 7, "after");
    drain();
    EXPECT_EQ(store_texts(), std::vector<std::string>{"after"});
    // The size is a global that outlives this test, so the default is put back.
    EXPECT_EQ(preferences_setlong("vekwindow_queuesize", 10000), VEK_ERR_NONE);
}

// An obtrusive error names its object's patcher window when it has one
// (once however often), and is a console error otherwise.
TEST_F(ConsoleModel, ObtrusiveErrorsGoToTheMessageBarOfTheBoxesPatcher)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    ASSERT_NE(p, nullptr);
    _jbox *box = newobject_fromboxtext(p, "t b");
    ASSERT_NE(box, nullptr);
    void *inner = jbox_get_object(box);
    object_error_obtrusive(inner, "bad %s", "thing");
    // The same error again does not raise the count, and neither call leaves a row in the console,
    // because the box has a patcher to show it.
    object_error_obtrusive(inner, "bad %s", "thing");
    drain();
    EXPECT_EQ(jpatcher_obtrusiveerror_count(p), 1);
    EXPECT_TRUE(store_texts().empty());
    Poster *loose = poster("loose");
    // This poster sits in no patcher, so its error falls back to a console row of the error type.
    object_error_obtrusive(loose, "loose %d", 1);
    drain();
    ASSERT_EQ(store_texts(), std::vector<std::string>{"loose 1"});
    EXPECT_EQ((*s_vekwindow_instance->store)[0]->type, POST_KIND_ERROR);
    object_free(loose);
    object_free(p);
}

// The reveal services find a box's patcher; without views nothing opens.
TEST_F(ConsoleModel, RevealFindsThePatcherOfABoxOrOfItsObject)
{
    _jpatcher *p = (_jpatcher *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    _jbox *box = newobject_fromboxtext(p, "t b");
    void *inner = jbox_get_object(box);
    EXPECT_EQ(object_patcher(inner), p);
    EXPECT_EQ(object_patcher(box), p);
    EXPECT_EQ(object_reveal(inner, 0), nullptr);
    Poster *loose = poster("loose");
    // An object outside any patcher yields null from both services rather than an error.
    EXPECT_EQ(object_patcher(loose), nullptr);
    EXPECT_EQ(object_reveal(loose, 1), nullptr);
    object_free(loose);
    object_free(p);
}
