// The magnifier over a patcher shown in a window: where it first shows and
// shows again, its settings button, the view it makes of the canvas under
// the mouse, lock and selection copied both ways without bouncing, the
// modes that decide when it follows, and a freed source darkening the
// lens. Needs a display.
#include "ui/magnifier/magnifier.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/loop.h"

using namespace viewtest;

namespace {

class Magnifier : public ViewTest {
protected:
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
        magnifier_initclass();
    }
    void TearDown() override
    {
        magnifier_shutdown(); /* the one magnifier goes at quit; a test program has none */
        ViewTest::TearDown();
    }
    PatcherMagnifierComponent *shown()
    {
        PatcherMagnifierComponent *m = magnifier_component();
        if (!m || !m->isOnDesktop())
            magnifier_toggle();
        return magnifier_component();
    }
    juce::MouseEvent moved(juce::Component *over, juce::Point<int> screen, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> local = over->getLocalPoint(nullptr, screen).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local, mods, 0, 0, 0, 0, 0, over,
                                over, now, local, now, 0, false);
    }
};

TEST_F(Magnifier, ShowsCentredFirstAndWhereItWasHiddenAfter)
{
    PatcherMagnifierComponent *m = shown();
    ASSERT_NE(m, nullptr);
    const juce::Rectangle<int> area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ(m->getScreenBounds().getCentre(), area.getCentre());
    EXPECT_EQ(m->getSettingsButton().getBounds(), juce::Rectangle<int>(171, 171, 14, 14));
    m->setTopLeftPosition(40, 50);
    magnifier_toggle();
    EXPECT_FALSE(m->isOnDesktop());
    magnifier_toggle();
    EXPECT_EQ(m->getScreenPosition(), juce::Point<int>(40, 50));
    m->setTopLeftPosition(0, 50); // a hide at x 0 is not restored
    magnifier_toggle();
    magnifier_toggle();
    EXPECT_EQ(m->getScreenBounds().getCentre(), area.getCentre());
}

TEST_F(Magnifier, MagnifiesTheCanvasUnderTheMouseAndKeepsBothViewsEqual)
{
    load(document({testbox("a", 20, 20, 60, 22), testbox("b", 120, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *source = showInWindow(&canvas);
    ASSERT_NE(source, nullptr);
    PatcherMagnifierComponent *m = shown();
    m->setTopLeftPosition(canvas->getScreenX() + 400, canvas->getScreenY() + 200);
    const juce::Point<int> over = canvas->getContent().localPointToGlobal(juce::Point<int>(50, 30));
    m->updateWithScreenPosition(over);
    ASSERT_EQ(m->getSourceCanvas(), canvas);
    object *lens = m->getMagnifyingView();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(object_attr_getobj(lens, gensym("patcher")), patcher());

    // selection and lock, each way, without bouncing back
    atom a;
    atom_setobj(&a, boxnamed("a"));
    object_attr_setvalueof(source, gensym("selectedboxes"), 1, &a);
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(lens, gensym("selectedboxes"), &n, &av);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(av), (void *)boxnamed("a"));
    sysmem_freeptr(av);
    object_attr_setlong(lens, gensym("locked"), 1);
    EXPECT_EQ(object_attr_getlong(source, gensym("locked")), 1);
    object_attr_setlong(source, gensym("locked"), 0);
    EXPECT_EQ(object_attr_getlong(lens, gensym("locked")), 0);

    // mode 2 follows only with Option (Alt) held; mode 1 always
    const juce::Point<int> other = canvas->getContent().localPointToGlobal(juce::Point<int>(150, 30));
    m->setMode(2);
    m->mouseMove(moved(canvas, other));
    double rect[4] = {0, 0, 0, 0};
    auto visible_x = [&] {
        long k = 0;
        atom *v = nullptr;
        object_attr_getvalueof(lens, gensym("visiblecanvasrect"), &k, &v);
        const double x = k > 0 ? atom_getfloat(v) : -1;
        sysmem_freeptr(v);
        return x;
    };
    rect[0] = visible_x();
    m->mouseMove(moved(canvas, other, juce::ModifierKeys::altModifier));
    EXPECT_GT(visible_x(), rect[0]) << "with Option held the lens follows";

    // the source going releases both views: a dark lens until another canvas
    object_attr_setlong(source, gensym("visible"), 0);
    EXPECT_EQ(m->getSourceCanvas(), nullptr);
    EXPECT_EQ(m->getMagnifyingView(), nullptr);
}

} // namespace
