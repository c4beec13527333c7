// Boxes and cords fading in a window: a mode change fades the painted
// components that change through the toolkit's animator, over the
// patcher's "boxanimatetime"; a box or cord that goes fades out through a
// proxy over the canvas's fade time; a patcher just loaded shows no fade,
// and neither does anything with the fade time at 0 or while a workspace
// is being restored.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "environment/workspace.h"
#include "tests/support/ui/loop.h"

namespace {

using namespace viewtest;

// The desktop has one animator for all components, so an animation left running by one test or
// pass would be seen by the next.
juce::ComponentAnimator &animator() { return juce::Desktop::getInstance().getAnimator(); }

class FadeTest : public ViewTest {
protected:
    void SetUp() override { VEKTEST_NEEDS_DISPLAY(); }
    // Animations are cancelled while their components still exist, before the base class tears
    // down. The fade time is static and would otherwise carry over into later tests.
    void TearDown() override
    {
        animator().cancelAllAnimations(false);
        PatcherComponent::s_boxfadetime = fadetime_;
        ViewTest::TearDown();
    }
    // The patcher in a window, painted: "obj-1" shows in presentation at
    // another place, "obj-2" not.
    PatcherComponent *show()
    {
        // Only obj-1 has the presentation flag, so one mode change covers both cases: obj-1 moves
        // from (40, 40) to (120, 100) while obj-2 and the cord's far end go out of sight.
        load(document({box(vektest::k_testbox_class, "obj-1", 40, 40, 60, 22,
                           "\"ins\": 1, \"outs\": 1, \"presentation\": 1, \"presentation_rect\": [120, 100, 60, 22]"),
                       testbox("obj-2", 40, 200, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0)}));
        PatcherComponent *canvas = nullptr;
        shown_ = showInWindow(&canvas);
        if (canvas) {
            // Asked before the message loop runs below, when a fade started by the load would
            // still be registered.
            for (const char *id : {"obj-1", "obj-2"}) {
                EXPECT_FALSE(animator().isAnimating(canvas->getBoxComponent((object *)boxnamed(id))))
                    << id << ": a patcher being loaded shows no fade";
            }
        }
        // The loop runs for 300 ms so that the window really paints. The tests assert
        // hasBeenPainted before they expect fades, because unpainted components do not fade.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        return canvas;
    }
    object *shown_ = nullptr;
    // Read when the fixture is constructed, before a test body changes the static, so TearDown can
    // restore it.
    const int fadetime_ = PatcherComponent::s_boxfadetime;
};

TEST_F(FadeTest, ModeChangesAndGoingBoxesFadeUnlessTheFadeTimeIsZero)
{
    for (int fade : {200, 0}) {
        SCOPED_TRACE(fade);
        // Two separate times are in play: this static one is for boxes and cords that go away, and
        // the patcher's boxanimatetime below is for mode changes. Both get the same value, so each
        // pass has all fades on or all off.
        PatcherComponent::s_boxfadetime = fade;
        PatcherComponent *canvas = show();
        ASSERT_NE(canvas, nullptr);
        object_attr_setlong(patcher(), gensym("boxanimatetime"), fade);
        BoxComponent *in = canvas->getBoxComponent((object *)boxnamed("obj-1"));
        BoxComponent *out = canvas->getBoxComponent((object *)boxnamed("obj-2"));
        ASSERT_TRUE(in->hasBeenPainted() && out->hasBeenPainted());
        PatchlineComponent *cord = canvas->getPatchlineComponents().front().get();

        object_attr_setchar(shown_, gensym("presentation"), 1);
        pump();
        EXPECT_FALSE(out->isVisible()) << "hidden at once, its proxy fades";
        // The animator files a fade-out under the original component even though a proxy is what
        // gets drawn, so asking about the hidden box still answers true.
        EXPECT_EQ(animator().isAnimating(out), fade > 0);
        EXPECT_TRUE(in->isVisible());
        EXPECT_EQ(animator().isAnimating(in), fade > 0) << "it glides to its presentation place";

        object_attr_setchar(shown_, gensym("presentation"), 0);
        pump();
        EXPECT_TRUE(out->isVisible());
        EXPECT_EQ(animator().isAnimating(out), fade > 0) << "fading in";
        if (fade > 0) {
            // With a 200 ms fade just begun, the box must still be partly transparent; a box that
            // jumped straight to full opacity would fail here.
            EXPECT_LT(out->getAlpha(), 1.0f);
        }
        // 500 ms is well past the 200 ms fade, so everything must have settled. The idle check
        // that follows also matters for the deletion below, which can only ask whether anything at
        // all is animating.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
        EXPECT_EQ(out->getAlpha(), 1.0f);
        EXPECT_FALSE(animator().isAnimating());

        ASSERT_TRUE(cord->hasBeenPainted());
        jpatcher_deleteobj((_jpatcher *)patcher(), boxnamed("obj-2"));
        EXPECT_EQ(animator().isAnimating(), fade > 0) << "the box and its cord fade out";
        // The cord's component leaves the canvas's list at once, even while its proxy is still
        // fading.
        EXPECT_EQ(canvas->getPatchlineComponents().size(), 0u);
        // Stops the deletion's fades so that the next pass starts with an idle animator.
        animator().cancelAllAnimations(false);
    }
}

TEST_F(FadeTest, NothingFadesWhileAWorkspaceIsRestored)
{
    PatcherComponent::s_boxfadetime = 200;
    PatcherComponent *canvas = show();
    ASSERT_NE(canvas, nullptr);
    object_attr_setlong(patcher(), gensym("boxanimatetime"), 200);
    BoxComponent *in = canvas->getBoxComponent((object *)boxnamed("obj-1"));
    BoxComponent *out = canvas->getBoxComponent((object *)boxnamed("obj-2"));
    ASSERT_TRUE(in->hasBeenPainted() && out->hasBeenPainted());

    // Two entries and one exit leave the restore open, so the state is counted and not a plain
    // flag. The exit further down is the one that closes it.
    vekworkspace_set_inside_restore(1);
    vekworkspace_set_inside_restore(1);
    vekworkspace_set_inside_restore(0);
    ASSERT_TRUE(vekworkspace_inside_restore()) << "restores nest";
    object_attr_setchar(shown_, gensym("presentation"), 1);
    pump();
    EXPECT_FALSE(out->isVisible());
    // With no glide, the component's actual bounds already equal the ones the box asks for. A
    // running animation would still have them somewhere between the two places.
    EXPECT_EQ(in->getBounds(), in->getComponentBounds()) << "at its presentation place at once";
    EXPECT_FALSE(animator().isAnimating());
    object_attr_setchar(shown_, gensym("presentation"), 0);
    pump();
    EXPECT_TRUE(out->isVisible());
    EXPECT_EQ(out->getAlpha(), 1.0f);
    jpatcher_deleteobj((_jpatcher *)patcher(), boxnamed("obj-2"));
    EXPECT_FALSE(animator().isAnimating()) << "the box and its cord vanish at once";
    vekworkspace_set_inside_restore(0);
    EXPECT_FALSE(vekworkspace_inside_restore());

    // The counterpart to the checks above: the same mode change now animates, so the stillness
    // came from the restore and not from the setup. Only obj-1 can show it, as obj-2 has been
    // deleted.
    object_attr_setchar(shown_, gensym("presentation"), 1);
    pump();
    EXPECT_TRUE(animator().isAnimating(in)) << "fades again after the restore";
}

} // namespace
