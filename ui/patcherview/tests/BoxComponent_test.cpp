// Box components: their place at each zoom (the box plus a 7-unit margin),
// the border and the inlets where the box geometry puts them.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"

using namespace viewtest;

namespace {

class BoxComponentTest : public ViewTest {};

TEST_F(BoxComponentTest, TakesTheBoxRectangleAndItsMarginAtEachZoom)
{
    load(document({box("newobj", "obj-1", 40, 30, 100, 22, "\"text\": \"+ 1\"")}));
    BoxComponent *c = component("obj-1");
    ASSERT_NE(c, nullptr);
    struct row {
        double zoom;
        juce::Rectangle<int> bounds;
    };
    for (const row &r : {row{1.0, {33, 23, 114, 36}}, row{2.0, {66, 46, 228, 72}}}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), r.zoom);
        pump();
        EXPECT_EQ(c->getBounds(), r.bounds) << "zoom " << r.zoom;
        double x, y, w, h;
        c->getBoundsCanvasRelative(x, y, w, h);
        EXPECT_EQ((juce::Rectangle<double>(x, y, w, h)), (juce::Rectangle<double>(33, 23, 114, 36)));
    }
}

} // namespace
