// Tinges over boxes: a kept one covers the span of the boxes named, grown
// by 4, until it is faded; one not kept is not answered and fades by
// itself; boxes the view does not know tint nothing.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/TingeComponent.h"

using namespace viewtest;

namespace {

// Sends the view its "tinge" and "fadetinge" messages and checks the canvas's list of tinge
// components after each. The tests share the two boxes that SetUp loads, and named() turns box ids
// into the atoms that tinge() passes on. A kept tinge returns a pointer that "fadetinge" later
// takes to end it; an unkept one returns null, so the list is the only place to see it.
class TingeTest : public ViewTest {
protected:
    void SetUp() override
    {
        load(document({testbox("obj-1", 40, 30, 100, 22), testbox("obj-2", 200, 90, 50, 20)}));
    }
    void *tinge(std::vector<atom> boxes, long keep)
    {
        // The arguments after the message name are untyped, so the count and the flags are widened
        // to pointer size before they are passed.
        return object_method(view(), VEK_SYM("tinge"), (void *)(t_ptr_int)boxes.size(), boxes.data(), nullptr,
                             (void *)0, (void *)0, (void *)(t_ptr_int)keep);
    }
    std::vector<atom> named(std::initializer_list<const char *> ids)
    {
        std::vector<atom> out;
        for (const char *id : ids) {
            out.emplace_back();
            atom_setobj(&out.back(), boxnamed(id));
        }
        return out;
    }
};

// Boxes at (40, 30, 100, 22) and (200, 90, 50, 20) span (40, 30, 210, 80).
TEST_F(TingeTest, AKeptTingeCoversTheSpanUntilFaded)
{
    for (double zoom : {1.0, 2.0}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        pump();
        void *kept = tinge(named({"obj-1", "obj-2"}), 1);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(canvas()->getTinges().size(), 1u);
        auto *t = canvas()->getTinges().front().get();
        EXPECT_EQ(t, kept);
        // Growing the span by 4 on each side gives (36, 26, 218, 88); the margin scales with the
        // zoom too, so at 2 the bounds are (72, 52, 436, 176).
        EXPECT_EQ(t->getBounds(), (juce::Rectangle<int>(36, 26, 218, 88) * (float)zoom).toNearestInt()) << zoom;
        EXPECT_EQ(t->getParentComponent(), &canvas()->getToolsLayer());
        // Both start as true, so the check passes only if the call really writes false to them.
        bool self = true, children = true;
        t->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children) << "a tinge takes clicks";

        object_method(view(), VEK_SYM("fadetinge"), kept, (void *)-1);
        EXPECT_TRUE(canvas()->getTinges().empty()) << "fading at once left the tinge";
        object_method(view(), VEK_SYM("fadetinge"), kept, (void *)-1); /* no longer kept: left alone */
    }
}

TEST_F(TingeTest, AnUnkeptTingeIsNotAnsweredAndFadesByItself)
{
    EXPECT_EQ(tinge(named({"obj-2"}), 0), nullptr);
    ASSERT_EQ(canvas()->getTinges().size(), 1u);
    const double until = juce::Time::getMillisecondCounterHiRes() + 5000;
    // The message loop runs in slices of 50 ms, since a plain sleep would hold up the timers and
    // messages of this thread; the 5 second limit ends the wait if the tinge stays.
    while (!canvas()->getTinges().empty() && juce::Time::getMillisecondCounterHiRes() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(canvas()->getTinges().empty()) << "the tinge never faded";
}

TEST_F(TingeTest, BoxesTheViewDoesNotShowTintNothing)
{
    object *other = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatcher"), 0, nullptr);
    atom a;
    atom_setobj(&a, newobject_sprintf((_jpatcher *)other, "@vekclass vtestbox @patching_rect 0 0 50 20"));
    // Keep is 1 here, so a null answer means that no tinge was made, unlike the null of an unkept
    // one.
    EXPECT_EQ(tinge({a}, 1), nullptr);
    EXPECT_EQ(tinge({}, 1), nullptr);
    EXPECT_TRUE(canvas()->getTinges().empty());
    object_free(other);
}

} // namespace
