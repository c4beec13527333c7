// The place of an offscreen page's drop-down: under its element, moved
// left only as far as the menu needs to stay inside the window.
#include "web/client/client.h"

#include <gtest/gtest.h>

TEST(WebDropDown, MovedLeftOnlyNearTheRightEdge)
{
    const juce::Rectangle<int> bounds(100, 50, 800, 600); // right edge at 900
    struct {
        const char *what;
        juce::Rectangle<int> element;
        int menuWidth;
        int x;
    } cases[] = {
        {"room on the right", {300, 80, 60, 22}, 200, 300},
        {"ends at the edge", {700, 80, 60, 22}, 200, 700},
        {"near the right edge", {820, 80, 60, 22}, 200, 700},
        {"wider than the bounds", {820, 80, 60, 22}, 1000, 100},
        {"narrower than the element", {860, 80, 40, 22}, 30, 860},
    };
    for (const auto &c : cases) {
        const juce::Rectangle<int> area = vek_dropdown_area(c.element, c.menuWidth, bounds);
        EXPECT_EQ(area.getX(), c.x) << c.what;
        // under the element: its top, height and width are kept
        EXPECT_EQ(area.getY(), c.element.getY()) << c.what;
        EXPECT_EQ(area.getHeight(), c.element.getHeight()) << c.what;
        EXPECT_EQ(area.getWidth(), c.element.getWidth()) << c.what;
    }
}
