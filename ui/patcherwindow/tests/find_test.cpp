// The find bar driven by its view: the deferred search and its labels,
// stepping through the boxes found, locked views and their find master,
// opening a subpatcher with matches, and the bar under real X input.
#include "ui/patcherwindow/tests/frametest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/widgets/FindComponent.h"
#include "tests/support/ui/loop.h"
#include "tests/support/ui/xinput.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace viewtest;
using namespace frametest;

namespace {

// The text goes into the JSON as it stands, so it must hold no quotes or backslashes. The box sits
// at x 20, clear of the subpatcher boxes at x 200.
std::string newobj(const std::string &id, const std::string &text, double y)
{
    return box("newobj", id, 20, y, 100, 22, "\"text\": \"" + text + "\"");
}

// Embeds a whole patcher in a box: document() yields {"patcher": {...}}, and cutting that prefix
// and the last brace leaves the inner object, which becomes the value of the box's own "patcher"
// key. This relies on document() starting with exactly that prefix and ending with the outer
// brace.
std::string sub(const std::string &id, const std::string &name, double y, const std::vector<std::string> &inner)
{
    std::string body = document(inner);
    body = body.substr(std::string("{\"patcher\": ").size());
    body.pop_back();
    return box("newobj", id, 200, y, 100, 22, "\"text\": \"p " + name + "\", \"patcher\": " + body);
}

// "metro" here once and twice in one subpatcher; "print" three times here;
// "line" once in each of two subpatchers.
std::string patcher_doc()
{
    // Ids repeat between levels: "obj-1" is a box here and in both subpatchers, so an id names a
    // box only within its own patcher.
    return document({newobj("obj-1", "metro 100", 20), newobj("obj-2", "print a", 60), newobj("obj-3", "print b", 100),
                     newobj("obj-4", "print c", 140),
                     sub("obj-5", "first", 20, {newobj("obj-1", "metro 5", 20), newobj("obj-2", "metro 6", 60),
                                                newobj("obj-3", "line", 100)}),
                     sub("obj-6", "second", 60, {newobj("obj-1", "line", 20)})});
}

// The ids of the selected boxes, sorted.
std::vector<std::string> selected(object *view)
{
    long n = 0;
    atom *av = nullptr;
    // Starting from a null pointer and zero count lets the attribute supply the array; with
    // nothing selected the loop does not run and the list is empty.
    object_attr_getvalueof(view, gensym("selectedboxes"), &n, &av);
    std::vector<std::string> ids;
    for (long i = 0; i < n; ++i)
        ids.push_back(jbox_get_id((_jbox *)atom_getobj(av + i))->name);
    sysmem_freeptr(av);
    // Sorting makes the comparisons independent of the order in which the view lists its
    // selection.
    std::sort(ids.begin(), ids.end());
    return ids;
}

class FindTest : public FrameTest {
protected:
    // Goes through getFindComponent(); the locked-view test asks getFindComponentIfMade() instead
    // to check that there is no bar at all.
    FindComponent &bar(PatcherFrameComponent &f) { return f.getFindComponent(); }
    std::string label1(PatcherFrameComponent &f) { return bar(f).getResult1Label().getText().toStdString(); }
    std::string label2(PatcherFrameComponent &f) { return bar(f).getResult2Label().getText().toStdString(); }
};

TEST_F(FindTest, TheSearchLabelsCountThisPatcherAndItsSubpatchers)
{
    load(patcher_doc());
    PatcherFrameComponent &f = frameAround();
    struct row {
        const char *text;
        const char *first, *second;
        bool enabled;
    };
    // The second label counts matches when one subpatcher has them ("metro" twice in "first") but
    // counts subpatchers when several do ("line" in two). "PRINT" shows that case is ignored. The
    // step button depends on matches in this patcher alone, so "line" leaves it disabled.
    const row rows[] = {
        {"metro", "1 match", "(2 in a subpatcher)", true},
        {"PRINT", "3 matches", "", true},
        {"line", "0 matches", "(2 subpatchers have matches)", false},
        {"", "0 matches", "", false},
    };
    for (const row &r : rows) {
        object_method(view(), gensym("executefind"), r.text);
        EXPECT_TRUE(f.isFindVisible());
        EXPECT_EQ(bar(f).getFindMaster(), view());
        // The bar and its master are set within the call, but the search is deferred: the labels
        // hold its result only once the loop has run.
        pump();
        EXPECT_EQ(label1(f), r.first) << r.text;
        EXPECT_EQ(label2(f), r.second) << r.text;
        EXPECT_EQ(bar(f).getNextButton().isEnabled(), r.enabled) << r.text;
    }
    // The last row searched for an empty text, which finds nothing yet leaves the bar open, so the
    // view still reports an active find until Done is clicked.
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("find_active")), 1);
    object_method(view(), gensym("finddoneclicked"));
    EXPECT_FALSE(f.isFindVisible());
    EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("find_active")), 0);
    // a box made later is found by the search its notification runs
    object_method(view(), gensym("executefind"), "metro");
    pump();
    // No second "executefind" follows: the new box alone must raise the count from 1 to 2, after
    // the pump that lets the notified search run.
    ASSERT_NE(newobject_sprintf((_jpatcher *)patcher(), "@vekclass newobj @text \"metro 7\" @patching_rect 20 200 60 20"),
              nullptr);
    pump();
    EXPECT_EQ(label1(f), "2 matches");
}

TEST_F(FindTest, PrevAfterASearchSelectsTheLastAndNextWraps)
{
    load(patcher_doc());
    frameAround();
    object_method(view(), gensym("executefind"), "print");
    pump();
    // the boxes are found from the front: obj-4, obj-3, obj-2
    const char *prev = "findprevclicked", *next = "findnextclicked";
    // Each step starts where the one before ended. Before the first, no found box is current, so
    // prev takes the last found, obj-2; next then wraps to obj-4, the first found, and the final
    // prev wraps from obj-4 back to obj-2.
    const std::pair<const char *, const char *> steps[] = {
        {prev, "obj-2"}, {next, "obj-4"}, {next, "obj-3"}, {next, "obj-2"}, {next, "obj-4"}, {prev, "obj-2"},
    };
    for (const auto &s : steps) {
        object_method(view(), gensym(s.first));
        EXPECT_EQ(selected(view()), std::vector<std::string>{s.second}) << s.first;
    }
    object_method(view(), gensym("findselectallclicked"));
    EXPECT_EQ(selected(view()), (std::vector<std::string>{"obj-2", "obj-3", "obj-4"}));
    // nothing found: stepping leaves the selection
    object_method(view(), gensym("executefind"), "nothing here");
    // The search must have run before the step, so that stepping meets an empty result; the three
    // boxes still selected from before show that it changed nothing.
    pump();
    object_method(view(), gensym(next));
    EXPECT_EQ(selected(view()), (std::vector<std::string>{"obj-2", "obj-3", "obj-4"}));
}

// A find master of a locked view: answers "showfind" with its bar when it
// has one.
struct Master {
    // The object header comes first because the object calls take a pointer to the whole struct as
    // an object pointer.
    object ob;
    // Borrowed: the master never frees it. Null stands for a master that does not answer.
    FindComponent *bar;
};
vekclass *master_class()
{
    // Kept for the whole process, so the class is made on the first call and shared by later ones.
    static vekclass *c = nullptr;
    if (!c) {
        c = class_new("findtest_master", nullptr, nullptr, sizeof(Master), nullptr, ATOM_NOTHING, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which can
        // then be cast to a method. The answer goes out both through the pointer, when given, and
        // as the return value.
        class_addmethod(c, (method) + [](Master *m, FindComponent **out) -> void * {
            if (out)
                *out = m->bar;
            return m->bar;
        }, "showfind", ATOM_CANT, 0);
        class_addmethod(c, (method) + [](Master *) -> long { return 0; }, "find_enableselectall", ATOM_CANT, 0);
    }
    return c;
}

TEST_F(FindTest, ALockedViewFindsNothingAndOpensTheBarOnlyForAMasterThatAnswers)
{
    load(patcher_doc());
    PatcherFrameComponent &f = frameAround();
    object_attr_setchar(view(), gensym("locked"), 1);
    object_method(view(), gensym("executefind"), "metro");
    pump();
    EXPECT_FALSE(f.isFindVisible());
    // The refused search has not merely kept the bar hidden: none was made.
    EXPECT_EQ(f.getFindComponentIfMade(), nullptr);
    auto *master = (Master *)object_alloc(master_class());
    object_attr_setobj(view(), gensym("findmaster"), master);
    struct row {
        FindComponent *answer;
        bool opens;
    };
    // Declared outside the loop and before the master is freed, so the pointer the master holds
    // stays valid throughout.
    FindComponent other(true);
    // The master without an answer comes first, since nothing closes the bar between the rows and
    // an open one would spoil the check that it stays shut.
    for (const row &r : {row{nullptr, false}, row{&other, true}}) {
        master->bar = r.answer;
        FindComponent *got = nullptr;
        object_method(view(), gensym("showfind"), &got);
        EXPECT_EQ(f.isFindVisible(), r.opens);
        EXPECT_EQ(got != nullptr, r.opens);
        if (r.opens) {
            EXPECT_EQ(bar(f).getFindMaster(), (object *)master);
            EXPECT_FALSE(bar(f).getSelectAllButton().isShowing()) << "the master offers no Select All";
            EXPECT_EQ((long)(t_ptr_int)object_method(view(), gensym("find_active")), 1);
        }
    }
    // Detached before it is freed, so the view keeps no pointer to a dead object.
    object_attr_setobj(view(), gensym("findmaster"), nullptr);
    object_free(master);
}

TEST_F(FindTest, TheOnlySubpatcherWithMatchesOpensAndSearchesTheSameText)
{
    if (!juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        GTEST_SKIP() << "no display";
    load(patcher_doc());
    PatcherFrameComponent *f = showFramed();
    ASSERT_NE(f, nullptr);
    object_method(shownView(), gensym("executefind"), "metro");
    pump();
    ASSERT_EQ(label2(*f), "(2 in a subpatcher)");
    // Only "first" holds "metro" below this patcher, so the click on the second label has a single
    // subpatcher to open, the one in obj-5.
    object_method(shownView(), gensym("findresults2clicked"), 0.0, 0.0);
    pump();
    auto *inner = (_jpatcher *)jbox_get_object(boxnamed("obj-5"));
    object *subview = (object *)jpatcher_get_firstview(inner);
    ASSERT_NE(subview, nullptr);
    juce::Component *frame = nullptr;
    object_method(subview, gensym("getframecomponent"), &frame);
    auto *subframe = dynamic_cast<PatcherFrameComponent *>(frame);
    ASSERT_NE(subframe, nullptr);
    EXPECT_TRUE(subframe->isFindVisible());
    EXPECT_EQ(bar(*subframe).getFindText(), "metro");
    // The two matches that the parent showed as "in a subpatcher" are this patcher's own here, and
    // with no subpatchers below it the second label is empty.
    EXPECT_EQ(label1(*subframe), "2 matches");
    EXPECT_EQ(label2(*subframe), "");
    object_method(inner, gensym("wclose"));
}

TEST_F(FindTest, TheBarUnderRealInputSearchesStepsAndCloses)
{
    load(patcher_doc());
    PatcherFrameComponent *f = showFramed();
    if (!f)
        GTEST_SKIP() << "no display";
    vektest::XInput input;
    ASSERT_TRUE(input.ready());
    auto *window = f->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    input.raise(*window);
    // Real key events go to the window that has the focus, so nothing is typed until the window is
    // active and, below, the bar's field has the keyboard.
    ASSERT_TRUE(vektest::run_until([&] { return window->isActiveWindow(); }));
    object_method(shownView(), gensym("showfind"));
    FindComponent &b = bar(*f);
    ASSERT_TRUE(vektest::run_until([&] { return b.getFindField().getEditor()->hasKeyboardFocus(true); }));
    input.type("print");
    input.tap("Return");
    EXPECT_TRUE(vektest::run_until([&] { return label1(*f) == "3 matches"; })) << label1(*f);
    // The bar slides in: its buttons are clicked once they stay put. Each
    // click is waited for by what it selects: a loaded machine may take
    // longer than any fixed pause.
    juce::Rectangle<int> last;
    // The bar counts as still when two readings in a row agree. The first never does, as it is
    // compared with an empty rectangle; the inner wait, whose condition is never true, spaces the
    // readings 0.1 apart while the loop keeps running.
    vektest::run_until([&] {
        const juce::Rectangle<int> now = b.getPrevButton().getScreenBounds();
        const bool still = now == last;
        last = now;
        vektest::run_until([] { return false; }, 0.1);
        return still;
    });
    using names = std::vector<std::string>;
    auto click = [&](juce::Component &c, const names &want) {
        input.click(c.getScreenBounds().getCentre());
        // The outcome of the wait is ignored on purpose: after a timeout the comparison below
        // fails and prints the selection actually found.
        vektest::run_until([&] { return selected(shownView()) == want; });
        EXPECT_EQ(selected(shownView()), want);
    };
    click(b.getPrevButton(), names{"obj-2"});
    click(b.getNextButton(), names{"obj-4"});
    click(b.getSelectAllButton(), names{"obj-2", "obj-3", "obj-4"});
    input.click(b.getDoneButton().getScreenBounds().getCentre());
    EXPECT_TRUE(vektest::run_until([&] { return !f->isFindVisible(); }));
}

} // namespace
