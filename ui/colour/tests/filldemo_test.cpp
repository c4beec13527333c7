// The fill editor: the angle and its points, a handle dragged outside the
// box, the blend dot's limits, and "points" rewriting the fill quietly.
#include "ui/colour/tests/colourtest.h"
#include "style/fillcodec.h"
#include "style/style.h"

using namespace colourtest;
using namespace viewtest;

namespace {

struct t_heard {
    object ob;
    void *obex;
    std::vector<std::string> *heard;
};
vekclass *s_heard;
void heard_notify(t_heard *x, symbol *, symbol *msg, void *, void *)
{
    // Left out because the tests set attributes themselves and compare the rest with whole lists.
    if (msg != gensym("attr_modified"))
        x->heard->push_back(msg->name);
}

class FillDemo : public ViewTest {
protected:
    void SetUp() override
    {
        classes_register();
        if (!s_heard) {
            s_heard = class_new("cwfillheard", (method)make_heard, nullptr, sizeof(t_heard), nullptr, 0L);
            class_obexoffset_set(s_heard, offsetof(t_heard, obex));
            class_addmethod(s_heard, (method)heard_notify, "notify", ATOM_CANT, 0L);
            class_register(gensym("nobox"), s_heard);
        }
        // The box is 100 by 100 at (20, 20), so a fraction of 0.1 is 10 pixels in the box, and a
        // view coordinate is the box's plus 20.
        load(document({box("filldemo", "f", 20, 20, 100, 100, "\"editmode\": 1")}));
        fd = (object *)boxnamed("f");
        listener = (t_heard *)object_new(gensym("nobox"), gensym("cwfillheard"));
        listener->heard = &heard;
        object_attach_byptr_register(listener, fd, gensym("box"));
    }
    void TearDown() override
    {
        // Detached while the box still exists; the base class tears down afterwards.
        object_detach_byptr(listener, fd);
        object_free(listener);
        ViewTest::TearDown();
    }
    static void *make_heard() { return object_alloc(s_heard); }
    // Calls the box's own handler for msg through a typed pointer, because the point is passed by
    // value; x and y are pixels in the box and may lie outside it.
    void mouse(const char *msg, double x, double y)
    {
        ((void (*)(object *, object *, _pt, long))zgetfn(fd, gensym(msg)))(fd, view(), _pt{x, y}, 0);
    }
    _fillspec fill()
    {
        _fillspec fs{};
        object_attr_getfillspec(fd, gensym("bgcolor"), &fs);
        return fs;
    }
    void points(double x1, double y1, double x2, double y2)
    {
        atom av[4];
        atom_setfloat(av, x1), atom_setfloat(av + 1, y1), atom_setfloat(av + 2, x2), atom_setfloat(av + 3, y2);
        object_attr_setvalueof(fd, gensym("points"), 4, av);
    }
    object *fd = nullptr;
    t_heard *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(FillDemo, AnAngleOf270PutsThePointsOnTheVerticalAndReadsBack)
{
    object_attr_setfloat(fd, gensym("angle"), 270);
    EXPECT_NEAR(object_attr_getfloat(fd, gensym("angle")), 270, 1e-9);
    points(0.5, 0.05, 0.5, 0.95);   // where the angle put them, written as the fill
    const _fillspec fs = fill();
    EXPECT_NEAR(fs.pt1.x, 0.5, 1e-9);
    EXPECT_NEAR(fs.pt1.y, 0.05, 1e-9);
    EXPECT_NEAR(fs.pt2.y, 0.95, 1e-9);
    EXPECT_TRUE(std::find(heard.begin(), heard.end(), "fill_dictionary_changed") == heard.end())
        << "points rewrite the fill without telling";
    // 0 has to read back as 0 and not as the same direction written 360.
    object_attr_setfloat(fd, gensym("angle"), 0);
    EXPECT_NEAR(object_attr_getfloat(fd, gensym("angle")), 0, 1e-9);
}

TEST_F(FillDemo, AHandleDraggedOutsideStoresItsPointAndSitsOnTheBorderOutlinedLight)
{
    // Puts handle 1 at (10, 50) in pixels, where the press below has to hit it. The drag to x =
    // -50 then gives -50 / 100 = -0.5.
    points(0.1, 0.5, 0.9, 0.5);
    heard.clear();
    mouse("mousedown", 10, 50);   // handle 1
    mouse("mousedrag", -50, 50);
    mouse("mouseup", -50, 50);
    // One mousedrag was sent but two changes are expected, both between the start and the end of
    // the drag.
    EXPECT_EQ(heard, (std::vector<std::string>{"drag_start", "fill_dictionary_changed", "fill_dictionary_changed", "drag_end"}));
    EXPECT_NEAR(fill().pt1.x, -0.5, 1e-9) << "beyond 0 to 1";
    const juce::Image image = snapshot();
    // The point is stored at -0.5 but its handle is drawn at x = 0. The ring runs 4 pixels above
    // its centre, and its grey is 0.85 x 255 = 217.
    const rgb ring = pixel(image, 20 + 0, 20 + 50 - 4);   // on the box's left border, the handle's ring
    EXPECT_NEAR(ring.r, 217, 12) << "grey 0.85";
    const rgb inner = pixel(image, 20 + 90, 20 + 50 - 4);   // handle 2, inside: dark
    EXPECT_LT(inner.r, 100);
}

TEST_F(FillDemo, TheBlendDotStopsShortOfTheEndsAndOutsideEditModeTheMouseIsIgnored)
{
    points(0.1, 0.5, 0.9, 0.5);
    snapshot();   // painted: the line's length is known
    // The line runs from 10 to 90, so a proportion of 0.5 would put the dot at 100 x (0.1 + 0.4) =
    // 50.
    const double dot = 100 * (0.1 + fill().proportion * 0.8);   // the style's proportion places the dot
    mouse("mousedown", dot, 50);
    // Far past the end of the line: the proportion is held at 0.99, and at 0.01 the other way,
    // within the same drag.
    mouse("mousedrag", 500, 50);
    EXPECT_NEAR(fill().proportion, 0.99, 1e-9);
    mouse("mousedrag", -500, 50);
    EXPECT_NEAR(fill().proportion, 0.01, 1e-9);
    mouse("mouseup", 50, 50);
    object_attr_setlong(fd, gensym("editmode"), 0);
    heard.clear();
    mouse("mousedown", 50, 50);
    mouse("mousedrag", 80, 50);
    EXPECT_TRUE(heard.empty()) << "outside edit mode the mouse is ignored";
}

} // namespace
