// Painting cords into an image through a stand-in view: the cord colour on
// a straight cord, a curved cord leaving the straight line, the selection
// halo (and its absence while the cord is edited), the grey dot of a loose
// end, and the signal and multichannel painters with their colours, dashes
// and widths; painters registered for a type and by "defpaintmethod".
#include "ui/patchlines/tests/cordfixture.h"

#include <cmath>

using namespace ctest;

namespace {

struct pt {
    double x, y;
};

pt start_of(_jpatchline *c)
{
    pt p{};
    jpatchline_getstartpoint(c, &p.x, &p.y);
    return p;
}

pt end_of(_jpatchline *c)
{
    pt p{};
    jpatchline_getendpoint(c, &p.x, &p.y);
    return p;
}

// Whether some pixel of column x in [y0, y1] has that colour.
bool column_has(Cords &f, long x, long y0, long y1, const _jrgba &colour)
{
    for (long y = y0; y <= y1; y++)
        if (near_colour(f.pixel(x, y), colour))
            return true;
    return false;
}

// Painted (non-white) pixels on row y across [x0, x1].
int width_at(Cords &f, long y, long x0, long x1)
{
    int n = 0;
    for (long x = x0; x <= x1; x++)
        n += f.white(x, y) ? 0 : 1;
    return n;
}

} // namespace

TEST_F(Cords, StraightAndCurvedShapes)
{
    _jpatchline *c = connect(box(20, 20), box(140, 80));
    ASSERT_NE(c, nullptr);
    pt s = start_of(c), e = end_of(c);
    pt quarter = {s.x + (e.x - s.x) / 4, s.y + (e.y - s.y) / 4};
    for (long curved : {0, 1}) {
        set_curved_now(curved);
        paint(c);
        // the straight line's quarter point is on the cord only when it is straight
        EXPECT_EQ(white((long)quarter.x, (long)quarter.y), curved == 1) << curved;
        // the drawn path passes through the point a quarter along it
        t_jpath *path = jpatchline_getpath(c);
        ASSERT_NE(path, nullptr);
        double px = 0, py = 0;
        jgraphics_path_getpointalongpath(path, jgraphics_path_getlength(path) / 4, &px, &py);
        EXPECT_FALSE(white((long)px, (long)py)) << curved;
    }
    // the middle of a straight cord is in the cord's colour
    set_curved_now(0);
    _jpatchline *v = connect(box(100, 100), box(100, 170));
    paint(v);
    pt m = {(start_of(v).x + end_of(v).x) / 2, (start_of(v).y + end_of(v).y) / 2};
    EXPECT_TRUE(near_colour(pixel((long)m.x, (long)m.y), cord_colour(v)));
    EXPECT_TRUE(white((long)m.x + 4, (long)m.y));
}

TEST_F(Cords, SelectionHaloUnlessEdited)
{
    _jpatchline *c = connect(box(100, 20), box(100, 150));
    pt s = start_of(c);
    long x = (long)s.x + 2, y = (long)s.y + 60;    // beside the band, within the halo
    const struct {
        long hilite;
        char editactive;
        bool halo;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
    for (const auto &k : cases) {
        object_attr_setchar(c, gensym("editactive"), k.editactive);
        paint(c, k.hilite);
        EXPECT_EQ(bluish(x, y), k.halo) << k.hilite << " " << (int)k.editactive;
    }
}

TEST_F(Cords, LooseEndShowsAGreyDot)
{
    _jpatchline *c = pending(box(20, 20), 150, 150);
    ASSERT_NE(c, nullptr);
    paint(c);
    _jrgba dot = pixel(150 + 2, 150);    // off the cord's line, inside the dot
    EXPECT_TRUE(near_colour(dot, {0.7, 0.7, 0.7, 1}, 0.05)) << dot.red << " " << dot.green << " " << dot.blue;
    EXPECT_TRUE(white(150 + 5, 150));
}

TEST_F(Cords, TypePaintersColoursDashesAndWidths)
{
    _jrgba yellow = {1, 0.8, 0, 1}, teal = {0, 0.6, 0.6, 1};
    object_attr_setcolor(patcher, gensym("default_sigplcolor"), &yellow);
    object_attr_setcolor(patcher, gensym("default_multichannelplcolor"), &teal);
    const struct {
        const char *type;
        long signal, multichannel;
        _jrgba colour;
    } cases[] = {{nullptr, 0, 0, {}}, {"signal", 1, 0, yellow}, {"multichannelsignal", 1, 1, teal}};
    int widths[3] = {};
    for (int i = 0; i < 3; i++) {
        const auto &k = cases[i];
        double x = 30 + 60 * i;
        _jpatchline *c = connect(box(x, 20, k.type), box(x, 150));
        EXPECT_EQ(jpatchline_issignaltype(c), k.signal) << i;
        EXPECT_EQ(jpatchline_ismultichannelsignal(c), k.multichannel) << i;
        EXPECT_EQ(jpatchline_gettype(c), k.type ? gensym(k.type) : gensym("")) << i;
        paint(c);
        long cx = (long)start_of(c).x;
        widths[i] = width_at(*this, 100, cx - 6, cx + 6);
        if (!k.type)
            continue;
        // "paintcolor" is the base colour; the centre runs in it and its contrasting dashes
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(c, gensym("paintcolor"), &n, &av), VEK_ERR_NONE);
        ASSERT_EQ(n, 4);
        EXPECT_TRUE(near_colour({atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), 1}, k.colour)) << i;
        sysmem_freeptr(av);
        _jrgba dash;
        jgraphics_jrgba_contrasting(&dash, &k.colour, 0.75);
        EXPECT_TRUE(column_has(*this, cx, 40, 56, k.colour)) << i;
        EXPECT_TRUE(column_has(*this, cx, 40, 56, dash)) << i;
    }
    EXPECT_EQ(widths[0], widths[1]);          // both bands are 2 wide, outlined
    EXPECT_GT(widths[2], widths[1]);          // the multichannel band is 3.5
}

namespace {
int s_calls;
void counting_painter(_jpatchline *, void *, long, long) { s_calls++; }
} // namespace

TEST_F(Cords, RegisteredAndDefaultPaintMethods)
{
    jpatchline_addpaintmethod(gensym("cordtest_type"), counting_painter, 3, 3);
    jpatchline_addpaintmethod(gensym("cordtest_type"), counting_painter, 1, 1);   // replaces the record
    _jpatchline *typed = connect(box(20, 20, "cordtest_type"), box(20, 120));
    _jpatchline *plain = connect(box(120, 20), box(120, 120));
    // a cord of the default painter keeps no drawing state until drawn, and reads its defaults
    EXPECT_EQ(jpatchline_peek_view(plain), nullptr);
    EXPECT_EQ(object_attr_getsym(plain, gensym("defpaintmethod")), gensym(""));
    s_calls = 0;
    paint(typed);
    paint(plain);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(jpatchline_istype(typed, gensym("cordtest_type")), 1);
    EXPECT_EQ(jpatchline_istype(plain, gensym("cordtest_type")), 0);

    // "defpaintmethod" serves a cord whose ends give no type
    object_attr_setsym(plain, gensym("defpaintmethod"), gensym("signal"));
    EXPECT_EQ(jpatchline_issignaltype(plain), 1);
    object_attr_setsym(plain, gensym("defpaintmethod"), gensym("no_such_type"));
    EXPECT_EQ(jpatchline_issignaltype(plain), 0);
}
