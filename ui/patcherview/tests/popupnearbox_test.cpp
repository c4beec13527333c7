// Popup menus shown for real near a box of a patcher in a window: a menu
// centred on a point, one drawn at the view's zoom when asked, and a
// style-2 menu opening with its default item selected (Return takes it).
// Needs a display.
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/tests/viewtest.h"
#include "tests/support/ui/loop.h"

#include <functional>

using namespace viewtest;

namespace {

class ShownPopup : public ViewTest {
protected:
    void SetUp() override
    {
        VEKTEST_NEEDS_DISPLAY();
        menu = jpopupmenu_create();
        for (int i = 1; i <= 4; i++)
            jpopupmenu_additem(menu, i, ("Item " + std::to_string(i)).c_str(), nullptr, 0, 0, nullptr);
    }
    void TearDown() override
    {
        jpopupmenu_destroy(menu);
        ViewTest::TearDown();
    }
    // Shows the menu; once its window is up, inspect sees it and the keys
    // are pressed in it. The chosen id. (The toolkit closes a menu opened
    // before the window system has settled the new window's focus at once:
    // such a show is tried again.)
    int shown(const std::function<int()> &show, const std::function<void(juce::Component &)> &inspect,
              std::vector<int> keys)
    {
        struct state {
            bool open = true, seen = false;
            std::function<void(juce::Component &)> inspect;
            std::vector<int> keys;
        };
        auto st = std::make_shared<state>();
        st->inspect = inspect;
        st->keys = keys;
        /* one chain of polls a show; it stops when the show is over */
        std::function<void()> poll;
        poll = [st, &poll] {
            if (!st->open || st->seen)
                return;
            juce::Component *w = juce::Component::getCurrentlyModalComponent();
            if (!w || !w->isShowing()) {
                juce::Timer::callAfterDelay(20, [st, p = poll] { if (st->open) p(); });
                return;
            }
            st->seen = true;
            st->inspect(*w);
            juce::Component::SafePointer<juce::Component> window(w);
            for (int k : st->keys)
                if (window && window->isShowing()) /* a chosen item closes it */
                    window->keyPressed(juce::KeyPress(k));
        };
        int chosen = 0;
        for (int attempt = 0; attempt < 5 && !st->seen; attempt++) {
            juce::Timer::callAfterDelay(20, [st, p = poll] { if (st->open) p(); });
            chosen = show();
        }
        st->open = false;
        EXPECT_TRUE(st->seen) << "the menu never showed";
        return chosen;
    }
    t_jpopupmenu *menu = nullptr;
};

const int kReturn = juce::KeyPress::returnKey, kEscape = juce::KeyPress::escapeKey;

TEST_F(ShownPopup, CentredZoomedAndPreselected)
{
    load(document({testbox("a", 40, 40, 60, 22)}));
    PatcherComponent *canvas = nullptr;
    object *shownview = showInWindow(&canvas);
    ASSERT_NE(shownview, nullptr);
    _jbox *box = boxnamed("a");
    // a menu opened while the program is not yet in front closes at once
    ASSERT_TRUE(vektest::run_until([&] {
        return juce::Process::isForegroundProcess() && canvas->getPeer() && canvas->getPeer()->isFocused();
    }));

    // drawn at the view's zoom only with the option
    object_attr_setfloat(shownview, gensym("zoomfactor"), 2.0);
    pump();
    int plain = 0, zoomed = 0;
    const t_atom_long options = jpopupmenu_default_options();
    shown([&] { return jpopupmenu_popup_nearbox_with_options(menu, (object *)box, shownview, options); },
          [&](juce::Component &w) { plain = w.getHeight(); }, {kEscape});
    shown([&] { return jpopupmenu_popup_nearbox_with_options(menu, (object *)box, shownview, options | 1); },
          [&](juce::Component &w) { zoomed = w.getHeight(); }, {kEscape});
    EXPECT_GT(zoomed, plain * 17 / 10) << plain << " " << zoomed;
    EXPECT_LT(zoomed, plain * 23 / 10) << plain << " " << zoomed;

    // centred on the point
    juce::Rectangle<int> bounds;
    EXPECT_EQ(shown([&] { return jpopupmenu_popup_centered(menu, {300, 300}, 0); },
                    [&](juce::Component &w) { bounds = w.getScreenBounds(); }, {kEscape}),
              0);
    EXPECT_NEAR(bounds.getCentreX(), 300, 8) << bounds.toString();
    EXPECT_NEAR(bounds.getCentreY(), 300, 8) << bounds.toString();

    // style 2 opens on its default item: Return takes it; style 1 selects nothing
    const struct { long style; int chosen; } cases[] = {{2, 3}, {1, 0}};
    for (const auto &c : cases) {
        jpopupmenu_setstandardstyle(menu, c.style, 0, 0);
        EXPECT_EQ(shown([&] { return jpopupmenu_popup_nearbox(menu, (object *)box, shownview, 3); },
                        [](juce::Component &) {}, {kReturn, kEscape}),
                  c.chosen)
            << "style " << c.style;
    }
}

} // namespace
