// Cord components on the canvas: the cord drawn where its path lies at
// each zoom, the hit square that grows with the zoom, the cord under a
// mouse event (selected cords first), the cord selection with its halo,
// the end handles and the hidden-cord lists.
#include "ui/patcherview/tests/viewtest.h"
#include "kernel/eventcontext.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patchlines/jpatchline_paint.h"

#include <cmath>

using namespace viewtest;

namespace {

class PatchlineComponentTest : public ViewTest {
protected:
    // Boxes obj-1 above obj-2 joined by one vertical cord, and obj-3 beside.
    PatchlineComponent *load_cord()
    {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, 150, 60, 22),
                       testbox("obj-3", 160, 30, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0), cord("obj-3", 0, "obj-2", 0)}));
        pump();
        return line("obj-1");
    }
    PatchlineComponent *line(const char *from)
    {
        for (const auto &c : canvas()->getPatchlineComponents())
            if (jpatchline_get_box1((_jpatchline *)c->getObject()) == boxnamed(from))
                return c.get();
        return nullptr;
    }
    // The cord's start on its pixel centre, as its path has it.
    _pt start(PatchlineComponent *c)
    {
        _pt p{};
        jpatchline_getstartpoint((_jpatchline *)c->getObject(), &p.x, &p.y);
        return {std::trunc(p.x) + 0.5, std::trunc(p.y) + 0.5};
    }
    // The component painted alone (with its selection), at a content point.
    rgb painted(PatchlineComponent *c, juce::Point<int> at)
    {
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            c->paintEntireComponent(g, false);
        }
        return pixel(image, at.x - c->getX(), at.y - c->getY());
    }
    juce::MouseEvent event_at(int x, int y)
    {
        juce::Component &layer = canvas()->getCordLayer();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> p((float)x, (float)y);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0, 0, 0, 0, 0, &layer,
                                &layer, now, p, now, 1, false);
    }
    void select(std::initializer_list<PatchlineComponent *> lines)
    {
        std::vector<atom> av;
        for (PatchlineComponent *c : lines) {
            av.emplace_back();
            atom_setobj(&av.back(), c->getObject());
        }
        canvas()->setSelectedLines((long)av.size(), av.data());
    }
};

TEST_F(PatchlineComponentTest, DrawsThePathWhereItLiesAtEachZoom)
{
    PatchlineComponent *c = load_cord();
    ASSERT_NE(c, nullptr);
    const _pt s = start(c);
    for (int zoom : {1, 2}) {
        object_attr_setfloat(view(), gensym("zoomfactor"), zoom);
        const juce::Image image = snapshot();
        const rgb on = pixel(image, (int)(zoom * s.x), (int)(zoom * (s.y + 40))),
                  beside = pixel(image, (int)(zoom * (s.x + 8)), (int)(zoom * (s.y + 40)));
        EXPECT_NE(on.r, beside.r) << "zoom " << zoom;
    }
}

// A cord's kept picture while boxes move: after each step it shows what
// painting the cord afresh shows, whether the cord only moved by whole
// pixels, by a fraction, or changed its shape keeping its size. The cords
// have their settled shape, as after the application's start-up (a
// picture is never kept while the curved-cords switch animates).
TEST_F(PatchlineComponentTest, AMovingCordShowsWhatAFreshPaintShows)
{
    struct Settled {
        Settled()
        {
            eventcontext *startup = eventcontext_begin(EVENTCONTEXT_STARTUP, 0, 0, nullptr);
            jpatchline_set_curved(jpatchline_get_curved(), 0);
            eventcontext_end(startup);
        }
        ~Settled() { jpatchline_set_curved(jpatchline_get_curved(), 0); } // animating again, as the other tests have it
    } settled;
    ASSERT_EQ(jpatchline_curving(), 0);
    struct step {
        double dx, dy;  // from the start, of the upper box
        bool both;      // the lower box moves alike
    };
    const struct {
        const char *what;
        std::vector<step> steps;
    } cases[] = {{"whole pixels", {{7, 3, true}, {12, 5, true}}},
                 {"a fraction", {{7.5, 3.25, true}}},
                 {"mirrored", {{7, 0, false}, {-7, 0, false}}}};
    for (const auto &k : cases) {
        PatchlineComponent *c = load_cord();
        ASSERT_NE(c, nullptr);
        auto image = [&] {  // the cord's area of its layer, each cord from its picture
            juce::Image out(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
            juce::Graphics g(out);
            g.fillAll(juce::Colours::white);
            g.setOrigin(-c->getPosition());
            g.reduceClipRegion(c->getBounds());
            canvas()->getCordLayer().paintEntireComponent(g, false);
            return out;
        };
        image();
        std::vector<BoxComponent *> boxes;
        std::vector<_rect> starts;
        for (const char *name : {"obj-1", "obj-2"}) {
            boxes.push_back(canvas()->getBoxComponent((object *)boxnamed(name)));
            starts.emplace_back();
            jbox_get_patching_rect(boxnamed(name), &starts.back());
        }
        canvas()->beginMoveBoxes(boxes, false);
        for (const step &s : k.steps) {
            jpatcher_beginbulkupdate((_jpatcher *)patcher());
            for (size_t i = 0; i < boxes.size(); i++) {
                _rect r = starts[i];
                if (i == 0 || s.both)
                    r.x += s.dx, r.y += s.dy;
                jbox_set_patching_rect((_jbox *)boxes[i]->getBox(), &r);
            }
            jpatcher_finishbulkupdate((_jpatcher *)patcher());
            const juce::Image shown = image();
            c->freeCachedImage();
            EXPECT_EQ(differing_pixels(shown, image()), 0) << k.what << " " << s.dx;
        }
        canvas()->endMoveBoxes(false);
    }
}

TEST_F(PatchlineComponentTest, TheHitSquareFollowsTheZoomAndThePath)
{
    PatchlineComponent *c = load_cord();
    const _pt s = start(c);
    const struct {
        double zoom, dx;
        bool hit;
    } cases[] = {{1, 1, true}, {1, 3, false}, {2, 1.5, true}, {2, 3, false}, {0.25, 2, false}};
    for (const auto &k : cases) {
        object_attr_setfloat(view(), gensym("zoomfactor"), k.zoom);
        pump();
        const juce::Point<int> p = canvas()->getZoomController().toContent(s.x + k.dx, s.y + 50);
        EXPECT_EQ(c->hitTest(p.x - c->getX(), p.y - c->getY()), k.hit) << k.zoom << " " << k.dx;
        int segment = 7;
        EXPECT_EQ(canvas()->getPatchLineForMouseEvent(event_at(p.x, p.y), &segment) == c, k.hit) << k.zoom;
        if (k.hit) {
            EXPECT_EQ(segment, 0);
        }
    }
}

TEST_F(PatchlineComponentTest, SelectionShowsTheHaloAndIsTriedFirst)
{
    PatchlineComponent *c = load_cord(), *other = line("obj-3");
    ASSERT_NE(other, nullptr);
    const _pt s = start(c);
    const juce::Point<int> beside = canvas()->getZoomController().toContent(s.x + 1, s.y + 60);   // beside the band, inside the bounds
    const rgb plain = painted(c, beside);
    EXPECT_LT(plain.b - plain.r, 20);
    select({c});
    EXPECT_TRUE(c->isSelected());
    const rgb halo = painted(c, beside);
    EXPECT_GT(halo.b - halo.r, 30);

    long n = 0;
    atom *list = nullptr;
    EXPECT_EQ(canvas()->getSelectedLines(&n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(list), c->getObject());
    sysmem_freeptr(list);

    // where the two cords meet at obj-2's inlet the selected one answers
    double ex = 0, ey = 0;
    jpatchline_getendpoint((_jpatchline *)c->getObject(), &ex, &ey);
    const juce::Point<int> end = canvas()->getZoomController().toContent(ex, ey - 1);
    EXPECT_EQ(canvas()->getPatchLineForMouseEvent(event_at(end.x, end.y), nullptr), c);
    select({other});
    EXPECT_FALSE(c->isSelected());
    EXPECT_EQ(canvas()->getPatchLineForMouseEvent(event_at(end.x, end.y), nullptr), other);

    // a freed cord leaves the selection; presentation changes nothing
    object_free(other->getObject());
    pump();
    n = 0;
    EXPECT_EQ(canvas()->getSelectedLines(&n, &list), 0);
    EXPECT_EQ(n, 0);
    object_attr_setchar(view(), gensym("presentation"), 1);
    pump();
    select({c});
    EXPECT_FALSE(c->isSelected());
}

TEST_F(PatchlineComponentTest, HiddenCordListsRestoreTheExactSet)
{
    PatchlineComponent *c = load_cord(), *other = line("obj-3");
    long n = 5;
    atom *list = nullptr;
    EXPECT_EQ(canvas()->getHiddenLines(&n, &list), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
    atom a;
    atom_setobj(&a, c->getObject());
    EXPECT_EQ(canvas()->setHiddenLines(1, &a), 0);
    EXPECT_TRUE(jpatchline_get_hidden((_jpatchline *)c->getObject()));
    EXPECT_FALSE(jpatchline_get_hidden((_jpatchline *)other->getObject()));
    EXPECT_EQ(canvas()->getHiddenLines(&n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getobj(list), c->getObject());
    sysmem_freeptr(list);
    canvas()->setHiddenLines(0, nullptr);
    EXPECT_FALSE(jpatchline_get_hidden((_jpatchline *)c->getObject()));
}

// Cord lengths 30, 10 and 4 (outlet at y 52.5, inlet at the second box's top).
TEST_F(PatchlineComponentTest, HandlesSitAlongTheCordAndOneUnderTheMouseSurvivesDeselection)
{
    const struct {
        double box2y, fromstart, fromend;
    } cases[] = {{83, 6.6, 6.6}, {63, 2, 2}, {57, 0, 0}};
    for (const auto &k : cases) {
        load(document({testbox("obj-1", 40, 30, 60, 22), testbox("obj-2", 40, k.box2y, 60, 22)},
                      {cord("obj-1", 0, "obj-2", 0)}));
        pump();
        PatchlineComponent *c = line("obj-1");
        ASSERT_NE(c, nullptr);
        select({c});
        ASSERT_EQ(c->getHandles().size(), 2u);
        const _pt s = start(c);
        const double endy = k.box2y - 1 + 0.5;
        const PatchlineHandleComponent &src = *c->getHandles()[0], &dst = *c->getHandles()[1];
        EXPECT_NEAR(src.getCentre().x, s.x, 0.01);
        EXPECT_NEAR(src.getCentre().y, s.y + k.fromstart, 0.05) << k.box2y;
        EXPECT_NEAR(dst.getCentre().y, endy - k.fromend, 0.05) << k.box2y;
        EXPECT_EQ(src.getBounds().getWidth(), 12);
    }
    // the source handle is green, the destination red; hovering makes the fill opaque
    PatchlineComponent *c = line("obj-1");
    auto centre_of = [](PatchlineHandleComponent &h) {
        juce::Image image(juce::Image::ARGB, h.getWidth(), h.getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::white);
            h.paintEntireComponent(g, false);
        }
        return pixel(image, h.getWidth() / 2, h.getHeight() / 2);
    };
    const rgb green = centre_of(*c->getHandles()[0]), red = centre_of(*c->getHandles()[1]);
    EXPECT_GT(green.g, green.r + 10);
    EXPECT_GT(red.r, red.g + 40);
    const juce::MouseEvent none(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                c->getHandles()[1].get(), c->getHandles()[1].get(), juce::Time(), {}, juce::Time(), 0,
                                false);
    c->getHandles()[1]->mouseEnter(none);
    const rgb hovered = centre_of(*c->getHandles()[1]);
    EXPECT_LT(hovered.g, red.g - 60) << "opaque red";

    // deselecting keeps only the handle under the mouse; deselecting again with none drops all
    EXPECT_EQ(canvas()->getHoveredHandle(), c->getHandles()[1].get());   // entered above
    EXPECT_EQ(canvas()->getPatchLineForMouseEvent(event_at(0, 0), nullptr), c);   // the handle's cord
    select({});
    ASSERT_EQ(c->getHandles().size(), 1u);
    EXPECT_EQ(c->getHandles()[0]->getEnd(), 1);
    c->getHandles()[0]->mouseExit(none);
    EXPECT_EQ(canvas()->getHoveredHandle(), nullptr);
    select({c});
    select({});
    EXPECT_TRUE(c->getHandles().empty());
}

} // namespace
