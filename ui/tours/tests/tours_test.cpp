// Guided tours in real windows: a tour file and its stop patchers in a
// folder of the test's own, set as the tours folder.
#include "ui/tours/tours_internal.h"
#include "ui/patcherwindow/tests/frametest.h"
#include "kernel/files/path.h"
#include "patcher/jpatcher.h"
#include "patcher/accessors.h"
#include "tests/support/patcherinterface.h"
#include "tests/support/posts.h"
#include "tests/support/tempfolder.h"
#include "tests/support/ui/loop.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The boxes go into the JSON array as they are, so a caller with several joins them with commas
// itself. The 200 by 100 rect is the stop size the centring checks rely on.
std::string stop_patcher(const std::string &boxes)
{
    return "{\"patcher\": {\"rect\": [0, 0, 200, 100], \"boxes\": [" + boxes + "]}}";
}

// Nothing is escaped, so id and identifier must hold no quotes or backslashes. Buttons differ only
// in x; all sit at y 60 and measure 40 by 30.
std::string button(const char *id, const char *identifier, int x)
{
    return "{\"box\": {\"id\": \"" + std::string(id) + "\", \"vekclass\": \"tourbutton\", \"identifier\": \"" +
           identifier + "\", \"patching_rect\": [" + std::to_string(x) + ", 60, 40, 30]}}";
}

// rect is the text of four numbers, x, y, width and height, pasted between the array's brackets.
std::string mask(const char *id, const char *command, const char *rect)
{
    return "{\"box\": {\"id\": \"" + std::string(id) + "\", \"vekclass\": \"tourmask\", \"command\": \"" + command +
           "\", \"patching_rect\": [" + rect + "]}}";
}

// Walks the patcher's box list and compares ids as symbols, by pointer; null when no box has the
// id.
_jbox *boxnamed_in(_jpatcher *p, const char *id)
{
    for (auto *b = (_jbox *)jpatcher_get_firstobject(p); b; b = (_jbox *)jbox_get_nextobject(b))
        if (jbox_get_id(b) == gensym(id))
            return b;
    return nullptr;
}

// Each test gets its own folder of tour files, set as the tours folder before the body runs. A
// test opens a tour with start, drives it with step and reads the guide's fields directly;
// TearDown ends whatever tour guide_ still points to.
class TourTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        // tt_missing is in none of these groups on purpose: the mask test needs a command without
        // a toolbar item.
        frametest::group({"togglelock", "tt_plain", "tt_button"}, {"tt_top"}, {}, {});
        tourguide_initclass();
        // The last two stops share the id "two", so a step by that id shows which of them wins.
        folder_.file("t.vektour", "{\"title\": \"Tour test\", \"size\": [500, 400], \"stops\": ["
                                  "{\"id\": \"one\", \"patcher\": \"s1.vekpat\"},"
                                  "{\"id\": \"two\", \"patcher\": \"s2.vekpat\"},"
                                  "{\"id\": \"two\", \"patcher\": \"s3.vekpat\", \"opaque\": 1}]}");
        folder_.file("s1.vekpat", stop_patcher(button("b", "next", 10)));
        folder_.file("s2.vekpat",
                     stop_patcher(mask("region", "", "10, 10, 40, 30") + "," + mask("lock", "togglelock", "0, 0, 9, 9") +
                                  "," + mask("gone", "tt_missing", "0, 0, 9, 9") + "," +
                                  button("pv", "pv_tt_button", 60)));
        folder_.file("s3.vekpat", stop_patcher(button("b", "prev", 10)));
        char name[VEK_FILENAME_MAX] = "";
        short path = 0;
        // A fatal failure here makes googletest skip the test body, so no test runs against an
        // unset tours folder.
        ASSERT_EQ(path_frompathname(folder_.root().c_str(), &path, name), 0);
        tourguide_setfolder(path);
    }

    void TearDown() override
    {
        // A guide with a tour patcher is ended through its own "end" step; one that never opened a
        // window has nothing to close and is freed directly.
        if (guide_ && guide_->tourPatcher)
            step("end"); /* frees the guide with its window */
        else if (guide_)
            object_free(guide_);
        vektest::pump();
        // The tours folder is a setting outside the fixture, so it is cleared before folder_ goes
        // away with the test.
        tourguide_setfolder(0);
        frametest::FrameTest::TearDown();
    }

    // Keeps the guide in guide_ for step, holderRect and TearDown; a second start in one test
    // would lose track of the first guide.
    t_tourguide *start(const char *file = "t.vektour")
    {
        guide_ = (t_tourguide *)vek_showtour(gensym(file));
        return guide_;
    }

    void step(const char *identifier)
    {
        atom a;
        atom_setsym(&a, gensym(identifier));
        object_method_typed(guide_, gensym("step"), 1, &a, nullptr);
    }

    // The same call reads the holder's own rect or, with "getpatcherrect", that of the stop inside
    // it. Without a guide or holder the result is all zeros.
    _rect holderRect(const char *message = "getrect") const
    {
        _rect r = {0, 0, 0, 0};
        if (guide_ && guide_->holder)
            object_method(guide_->holder, gensym(message), &r);
        return r;
    }

    // Asks the desktop's shared animator, so an animation of any component counts, not just the
    // holder's.
    static bool animating() { return juce::Desktop::getInstance().getAnimator().isAnimating(); }

    vektest::TempFolder folder_{"vek-tours"};
    // A plain pointer that nothing resets when the guide frees itself: a test that ends the tour
    // must null it.
    t_tourguide *guide_ = nullptr;
};

TEST_F(TourTest, StopsShowCentredAndSlideInFromTheSideTheStepComesFrom)
{
    PostCapture posts;
    ASSERT_NE(start(), nullptr);
    ASSERT_NE(guide_->tourView, nullptr);
    EXPECT_EQ(object_attr_getsym(guide_->tourPatcher, gensym("title")), gensym("Tour test"));
    // the first stop, without animation, centred on the frame
    EXPECT_EQ(guide_->direction, 0);
    EXPECT_FALSE(animating());
    const _rect full = holderRect(), stop = holderRect("getpatcherrect");
    EXPECT_GT(full.width, 400);
    EXPECT_EQ(stop.width, 200);
    // Compares centres: in a frame 500 wide, a stop 200 wide would have to start at 150, give or
    // take a pixel.
    EXPECT_NEAR(stop.x + stop.width / 2, full.width / 2, 1);
    EXPECT_NEAR(stop.y + stop.height / 2, full.height / 2, 1);

    // Rows run in order, each from the stop the last one left. "prev" on stop 0 and "next" on stop
    // 2 go nowhere, so their fromRight is not looked at; "two" goes from 0 to 2, past the first
    // stop of that id.
    struct {
        const char *identifier;
        long current;
        bool fromRight; // a strip at the right edge first, else at the left
    } steps[] = {{"prev", 0, false}, {"next", 1, true}, {"prev", 0, false}, {"two", 2, true}, {"next", 2, false}};
    for (const auto &s : steps) {
        const long before = guide_->current;
        object *holder = guide_->holder;
        step(s.identifier);
        EXPECT_EQ(guide_->current, s.current) << s.identifier;
        if (before == s.current) {
            EXPECT_EQ(guide_->holder, holder) << s.identifier << ": the stop stays";
            continue;
        }
        // Read before the message loop runs again, while the slide is still at its start: one
        // pixel wide, at x = full width - 1 or at 0.
        const _rect strip = holderRect();
        EXPECT_EQ(strip.width, 1) << s.identifier;
        EXPECT_EQ(strip.x, s.fromRight ? full.width - 1 : 0) << s.identifier;
        EXPECT_TRUE(vektest::run_until([] { return !animating(); })) << s.identifier;
        EXPECT_EQ(holderRect().width, full.width) << s.identifier;
    }
    // the later of two stops of one id; an unknown id leaves the tour where it was
    step("bogus");
    EXPECT_EQ(guide_->current, 2);
    EXPECT_TRUE(posts.contains("no tour stop bogus"));
    // "end" closes the window, which frees the guide
    step("end");
    // Otherwise TearDown would read the freed guide.
    guide_ = nullptr;
    vektest::pump();
}

TEST_F(TourTest, MasksLeaveHolesAndOnlyMaskedAndButtonCommandsStayEnabled)
{
    ASSERT_NE(start(), nullptr);
    step("next");
    // The rects below are those of the settled stop, so the slide has to finish first.
    ASSERT_TRUE(vektest::run_until([] { return !animating(); }));
    // the mask whose command has no toolbar item is left out
    ASSERT_NE(guide_->maskRects, nullptr);
    ASSERT_EQ(guide_->maskRects->size(), 2u);
    const _rect stop = holderRect("getpatcherrect");
    // maskBoxes and maskRects run in parallel, but their order is not assumed: the region's object
    // is looked up and the other entry is taken as the lock's.
    const bool regionFirst = (*guide_->maskBoxes)[0] == jbox_get_object(boxnamed_in(guide_->stopPatcher, "region"));
    const _rect region = (*guide_->maskRects)[regionFirst ? 0 : 1], lock = (*guide_->maskRects)[regionFirst ? 1 : 0];
    // The mask's patching rect is relative to its stop: with the stop at x 150, a mask at x 10
    // lands at 160, its width of 40 unchanged.
    EXPECT_EQ(region.x, stop.x + 10);
    EXPECT_EQ(region.y, stop.y + 10);
    EXPECT_EQ(region.width, 40);

    // the lock's item shows undimmed, the plain item beside it dimmed
    auto *frame = dynamic_cast<PatcherFrameComponent *>([this] {
        juce::Component *f = nullptr;
        object_method(guide_->tourView, gensym("getframecomponent"), &f);
        return f;
    }());
    ASSERT_NE(frame, nullptr);
    juce::Component *plain = frame->getToolbarItemForCommand(gensym("tt_plain"));
    ASSERT_NE(plain, nullptr);
    // Taking off the frame's screen position gives frame coordinates, which the mask rects and the
    // snapshot's pixels also use.
    const juce::Rectangle<int> p = plain->getScreenBounds() - frame->getScreenPosition();
    EXPECT_EQ(lock.y, p.getY());
    const juce::Image shot = frame->createComponentSnapshot(frame->getLocalBounds());
    const rgb open = pixel(shot, (int)lock.x + 2, (int)lock.y + 2), dim = pixel(shot, p.getX() + 2, p.getY() + 2);
    // The dimmed pixel keeps 60 percent of each channel: 200 in the open becomes 120, with 3
    // allowed for rounding.
    EXPECT_NEAR(dim.r, open.r * 0.6, 3);
    EXPECT_NEAR(dim.g, open.g * 0.6, 3);

    // the command rule
    struct {
        // On this stop togglelock has a mask and tt_button a "pv_" button, so the guide leaves
        // both alone (handled 0). The other two have neither, so it answers for them itself and
        // disables them.
        const char *command;
        long handled;
    } rules[] = {{"togglelock", 0}, {"tt_button", 0}, {"tt_plain", 1}, {"tt_top", 1}};
    for (const auto &r : rules) {
        // Starts at a value no rule expects, so a call that never writes it fails.
        long handled = -1;
        const long enabled = (long)(t_ptr_int)object_method(guide_, gensym("updatecommand"), gensym(r.command), &handled);
        EXPECT_EQ(handled, r.handled) << r.command;
        if (r.handled) {
            EXPECT_EQ(enabled, 0) << r.command;
        }
    }

    // "pv_" sends commands of the interface only
    PostCapture posts;
    const char locked = patcherview_get_locked(guide_->tourView);
    step("pv_togglelock");
    EXPECT_NE(patcherview_get_locked(guide_->tourView), locked);
    // The view must not get this as a message: it has to be there afterwards, with its lock still
    // as the toggle left it.
    step("pv_free");
    EXPECT_TRUE(posts.contains("free is not a command"));
    ASSERT_NE(guide_->tourView, nullptr);
    EXPECT_NE(patcherview_get_locked(guide_->tourView), locked);
}

// The application's new default patcher, counted; it keeps what it made.
class NewDefault : public PatcherInterfaceStandIn {
public:
    object *jpatcher_newdefault() override
    {
        atom a;
        atom_setlong(&a, 0);
        made.push_back((object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, &a));
        return made.back();
    }
    // Nothing here frees the patchers; the test does so once its checks are done.
    std::vector<object *> made;
};

// "meta_lessons" opens a new default patcher; with nothing to browse the
// lessons in, it says so and the tour goes on.
TEST_F(TourTest, TheLessonsStepOpensANewDefaultPatcher)
{
    ASSERT_NE(start(), nullptr);
    NewDefault slot;
    vekpatcher_set_interface(&slot);
    PostCapture posts;
    step("meta_lessons");
    // slot lives on this test's stack, so it is taken out right after the step, before an
    // assertion can leave the function.
    vekpatcher_set_interface(nullptr);
    ASSERT_EQ(slot.made.size(), 1u);
    EXPECT_NE(slot.made[0], nullptr);
    const std::vector<std::string> said = posts.texts();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                            [](const std::string &t) { return t.find("there are no lessons to show") != t.npos; }));
    EXPECT_EQ(guide_->current, 0) << "the tour stays on its stop";
    for (object *p : slot.made)
        object_free(p);
}

TEST_F(TourTest, ToursAreReadOnlyFromTheToursFolder)
{
    vektest::TempFolder elsewhere("vek-tours-elsewhere");
    const std::string outside = elsewhere.file("outside.vektour", "{\"stops\": [{\"id\": \"a\", \"patcher\": \"s1.vekpat\"}]}");
    // A well-formed tour, so only its place in a subfolder can be why it gives no stops.
    folder_.file("sub/t.vektour", "{\"stops\": [{\"id\": \"a\", \"patcher\": \"s1.vekpat\"}]}");
    folder_.file("nostops.vektour", "{\"title\": \"none\"}");
    folder_.file("size.vektour", "{\"size\": [300, 200, 100], \"stops\": [{\"id\": \"a\", \"patcher\": \"s1.vekpat\"}]}");
    for (const std::string &name : {std::string("../vek-tours-elsewhere/outside.vektour"), outside,
                                    std::string("sub/t.vektour"), std::string("missing.vektour"), std::string(""),
                                    std::string("nostops.vektour")}) {
        // Even a refused name gives a guide, just one without stops or window. It stays out of
        // guide_ because the loop frees it itself.
        auto *g = (t_tourguide *)vek_showtour(gensym(name.c_str()));
        ASSERT_NE(g, nullptr) << name;
        EXPECT_TRUE(g->stops->empty()) << name;
        EXPECT_EQ(g->tourPatcher, nullptr) << name;
        object_free(g);
    }
    // one or three sizes leave the window at 800 by 600
    auto *g = (t_tourguide *)vek_showtour(gensym("size.vektour"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 800);
    EXPECT_EQ(g->height, 600);
    // This tour has a valid stop, so TearDown is left to end it.
    guide_ = g;
}

} // namespace
