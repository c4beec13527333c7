// A patcher shown in a window of its own: "vis" makes a view with a
// window whose content is the canvas, the boxes show on screen, and a box
// scripted while the window is open appears in it at once. Needs a display.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

#include <cstdlib>

using namespace viewtest;

namespace {

class WindowTest : public ViewTest {
protected:
    void SetUp() override
    {
        const char *d = std::getenv("DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "no display: the window tests run under Xvfb";
    }
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(100); }
};

TEST_F(WindowTest, VisOpensTheCanvasInAWindowAndScriptedBoxesShowAtOnce)
{
    load(document({testbox("obj-1", 20, 20, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shown = showInWindow(&canvas);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(object_attr_getlong(shown, gensym("viewownswindow")), 1);
    EXPECT_EQ(object_attr_getchar(shown, gensym("visible")), 1);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->isShowing());
    auto *window = canvas->findParentComponentOfClass<juce::ResizableWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getContentComponent(), canvas);
    EXPECT_TRUE(canvas->getBoxComponent((object *)boxnamed("obj-1"))->isShowing());

    atom av[5];
    atom_setsym(av, gensym("newdefault"));
    atom_setsym(av + 1, gensym("late"));
    atom_setlong(av + 2, 100);
    atom_setlong(av + 3, 60);
    atom_setsym(av + 4, gensym("vtestbox"));
    typedmess(patcher(), gensym("script"), 5, av);
    settle();
    _jbox *late = jpatcher_getnamedbox((_jpatcher *)patcher(), gensym("late"));
    ASSERT_NE(late, nullptr);
    BoxComponent *c = canvas->getBoxComponent((object *)late);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isShowing());
    EXPECT_EQ(c->getScreenPosition() - canvas->getContent().getScreenPosition(), juce::Point<int>(93, 53));
}

} // namespace
