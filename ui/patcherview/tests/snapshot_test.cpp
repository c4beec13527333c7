// The canvas snapshot's selected-only pictures and the export's areas: a
// cord to an unselected box is left out and the hidden sets and the
// selection come back as they were; an empty area is the selection's span
// (of all boxes without one); a box picture leaves the zoom alone.
#include "ui/patcherview/tests/viewtest.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"

#include <string>
#include <vector>

using namespace viewtest;

namespace {

std::vector<atom> atoms(const std::vector<_jbox *> &boxes)
{
    std::vector<atom> av(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        atom_setobj(&av[i], boxes[i]);
    return av;
}

std::vector<object *> listed(long n, atom *av)
{
    std::vector<object *> out;
    for (long i = 0; i < n; ++i)
        out.push_back((object *)atom_getobj(av + i));
    sysmem_freeptr(av);
    return out;
}

// Whether a dark pixel (a cord or a box's outline, not the background or
// its grid) lies in the rectangle.
bool drawn_in(const juce::Image &image, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x) {
            const rgb p = pixel(image, x, y);
            if (p.r + p.g + p.b < 3 * 170)
                return true;
        }
    return false;
}

class SnapshotTest : public ViewTest {
protected:
    // A feeds B straight below it and C far to the right; D is apart.
    void loadFour()
    {
        load(document({testbox("obj-a", 20, 20, 60, 22), testbox("obj-b", 20, 160, 60, 22),
                       testbox("obj-c", 300, 160, 60, 22), testbox("obj-d", 300, 20, 60, 22)},
                      {cord("obj-a", 0, "obj-b", 0), cord("obj-a", 0, "obj-c", 0)}));
    }
};

TEST_F(SnapshotTest, SelectedOnlyLeavesOutCordsToUnselectedBoxesAndRestoresTheHiddenSets)
{
    loadFour();
    PatcherComponent *c = canvas();
    std::vector<atom> hidden = atoms({boxnamed("obj-d")});
    c->setHiddenBoxes((long)hidden.size(), hidden.data());
    std::vector<atom> chosen = atoms({boxnamed("obj-a"), boxnamed("obj-b")});
    c->setSelectedBoxes((long)chosen.size(), chosen.data());

    const juce::Image all = c->createPatcherSnapshot(nullptr, false, true);
    const juce::Image some = c->createPatcherSnapshot(nullptr, true, true);
    // content pixels of patcher points: the content begins at box A's corner
    BoxComponent *a = component("obj-a");
    const juce::Point<int> origin = a->getPosition() + juce::Point<int>(a->getMarginForScreen(), a->getMarginForScreen()) -
                                    juce::Point<int>(20, 20);
    auto at = [&](const juce::Image &image, int x, int y, int w, int h) {
        return drawn_in(image, juce::Rectangle<int>(x, y, w, h) + origin);
    };
    // A to B straight down below A's outlet, A to C across the middle
    EXPECT_TRUE(at(all, 27, 60, 5, 80));
    EXPECT_TRUE(at(all, 165, 50, 1, 90));
    EXPECT_TRUE(at(some, 27, 60, 5, 80)) << "a cord between two selected boxes";
    EXPECT_FALSE(at(some, 165, 50, 1, 90)) << "a cord to an unselected box";
    EXPECT_TRUE(at(all, 305, 159, 50, 3));
    EXPECT_FALSE(at(some, 305, 159, 50, 3)) << "an unselected box";
    EXPECT_TRUE(at(some, 25, 19, 50, 3));

    long n = 0;
    atom *av = nullptr;
    c->getHiddenBoxes(&n, &av);
    EXPECT_EQ(listed(n, av), std::vector<object *>{(object *)boxnamed("obj-d")});
    n = 0;
    av = nullptr;
    c->getHiddenLines(&n, &av);
    EXPECT_TRUE(listed(n, av).empty());
    n = 0;
    av = nullptr;
    c->getSelectedBoxes(&n, &av, 0, 0);
    EXPECT_EQ(listed(n, av).size(), 2u);
    EXPECT_TRUE(patcherview_isboxselected(view(), boxnamed("obj-a")));
    EXPECT_TRUE(patcherview_isboxselected(view(), boxnamed("obj-b")));
}

TEST_F(SnapshotTest, AnEmptyAreaIsTheSelectionsSpanOrTheWholeContent)
{
    loadFour();
    PatcherComponent *c = canvas();
    struct row {
        std::vector<const char *> selected;
        _rect area;
        int width, height;
    };
    const row rows[] = {
        {{"obj-a", "obj-d"}, {0, 0, 0, 0}, 340, 22},
        {{}, {0, 0, 0, 0}, 340, 162},
        {{}, {10, 10, 0, 50}, 340, 162},
        {{"obj-a"}, {10, 10, 40, 20}, 40, 20},
    };
    for (const row &r : rows) {
        std::vector<_jbox *> boxes;
        for (const char *id : r.selected)
            boxes.push_back(boxnamed(id));
        std::vector<atom> av = atoms(boxes);
        c->setSelectedBoxes((long)av.size(), av.data());
        t_jsurface *s = patcherview_getexportimagesurface_ex(view(), 96, 0, nullptr, 0, 0, r.area);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), r.width) << r.selected.size() << " at 96 dpi is zoom 1";
        EXPECT_EQ(jgraphics_image_surface_get_height(s), r.height) << r.selected.size();
        jgraphics_surface_destroy(s);
        EXPECT_EQ(object_attr_getfloat(view(), gensym("zoomfactor")), 1.0);
    }
}

TEST_F(SnapshotTest, ABoxPictureIsFourTimesTheBoxAndLeavesTheZoom)
{
    loadFour();
    object_attr_setfloat(view(), gensym("zoomfactor"), 1.5);
    _rect r = {20, 20, 60, 22};
    auto *s = (t_jsurface *)object_method(view(), gensym("getboximage"), boxnamed("obj-a"), &r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 240);
    EXPECT_EQ(jgraphics_image_surface_get_height(s), 88);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(object_attr_getfloat(view(), gensym("zoomfactor")), 1.5);
    // a box of another patcher has no component here
    EXPECT_EQ(object_method(view(), gensym("getboximage"), (void *)nullptr, &r), nullptr);
    EXPECT_EQ(object_attr_getfloat(view(), gensym("zoomfactor")), 1.5);
}

} // namespace
