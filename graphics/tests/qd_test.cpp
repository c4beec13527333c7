// The pen-state drawing calls over a context.
#include "graphics/qd.h"
#include "drawtest.h"

#include "kernel/object.h"

using drawtest::Canvas;

// Drives the pen-state object over a canvas and checks painted pixels, the pen location, the
// stored colours and the context's line cap. The object keeps the pen, colours and any polygon
// being recorded, and draws through a context it was given. Tests that draw free it while the
// canvas still exists. Rectangle and colour conversions are plain functions that need no such
// object.
TEST(Qd, LinesHangBelowRightWithSquareOrRoundCaps)
{
    Canvas c;
    t_qd *q = qd_new(c.g);
    ASSERT_NE(q, nullptr);
    qd_PenSize(q, 2, 2);
    qd_MoveTo(q, 0, 0);
    qd_LineTo(q, 10, 0);  // stroked from (1, 1) to (11, 1), square caps
    EXPECT_EQ(c.covered(), juce::Rectangle<int>(0, 0, 12, 2));
    EXPECT_EQ(jgraphics_get_line_cap(c.g), JGRAPHICS_LINE_CAP_SQUARE);
    double h, v;
    qd_GetPenLoc(q, &h, &v);
    EXPECT_EQ(h, 10);
    // Moves relative to the pen, from (10, 0) to (15, 5). The line is diagonal, so the cap changes
    // from square to round.
    qd_Line(q, 5, 5);
    EXPECT_EQ(jgraphics_get_line_cap(c.g), JGRAPHICS_LINE_CAP_ROUND);
    qd_GetPenLoc(q, &h, &v);
    EXPECT_EQ(v, 5);
    object_free(q);
}

TEST(Qd, ColoursAndErasing)
{
    Canvas c;
    t_qd *q = qd_new(c.g);
    const RGBColor orange = {65535, 32768, 0};
    _jrgba j;
    qd_RGBColorToJRGBA(&orange, &j);
    // Components are divided by 65535, not 65536, so full intensity maps to exactly 1 and the way
    // back restores 32768.
    EXPECT_DOUBLE_EQ(j.green, 32768 / 65535.0);
    RGBColor back;
    qd_JRGBAToRGBColor(&j, &back);
    EXPECT_EQ(back.green, 32768);
    EXPECT_EQ(back.red, 65535);

    qd_RGBForeColor(q, &orange);
    const RGBColor white = {65535, 65535, 65535};
    qd_RGBBackColor(q, &white);
    Rect r;
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_EraseRect(q, &r);
    EXPECT_EQ(c.at(5, 5), juce::Colours::white);
    qd_SetRect(&r, 20, 0, 30, 10);
    qd_PaintRect(q, &r);  // the foreground is the source again
    EXPECT_EQ(c.at(25, 5).getRed(), 255);
    EXPECT_EQ(c.at(25, 5).getGreen(), 128);
    qd_White(q);
    qd_GetForeJColor(q, &j);
    EXPECT_EQ(j.blue, 1);
    qd_BoxcolorIndexForeColor(q, 2);  // the second box colour, 204 156 97
    qd_GetForeColor(q, &back);
    // An 8-bit value widens by 257, so that 255 becomes exactly 65535.
    EXPECT_EQ(back.red, 204 * 257);
    EXPECT_EQ(back.green, 156 * 257);

    qd_SetCPixel(c.surface, 3, 30, &orange);
    RGBColor px;
    // Fractions are cut off, so this reads the pixel at (3, 30) set above. Green was stored as 128
    // and returns as 128 * 257 = 32896.
    qd_GetCPixel(c.surface, &px, 3.7, 30.2);
    EXPECT_EQ(px.red, 65535);
    EXPECT_EQ(px.green, 32896);  // quantised to 8 bits
    object_free(q);
}

TEST(Qd, RectangleConversions)
{
    Rect r;
    const _rect t = {1.9, 2.9, 3.5, 4.5};
    // The far edges are summed before truncation: 1.9 + 3.5 = 5.4 gives 5, whereas truncating
    // first would give 4. The width read back is therefore 4, not 3.5.
    qd_TRectToRect(&t, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 7);
    _rect back;
    qd_RectToTRect(&r, &back);
    EXPECT_EQ(back.width, 4);
    // Drops the origin and truncates the size alone, so 3.5 becomes 3.
    qd_TRectToRectZero(&t, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 3);
    const _rect box = {0, 0, 10, 10};
    // The right and bottom edges count as inside.
    EXPECT_EQ(qd_TPtInTRect(&box, 10, 10), 1);
    EXPECT_EQ(qd_TPtInTRect(&box, 10.1, 10), 0);
    _rect m = box;
    // The inset applies to both sides: the width becomes 10 - 2 = 8 and the height 10 - 4 = 6.
    qd_InsetTRect(&m, 1, 2);
    const _rect inset = {1, 2, 8, 6};
    EXPECT_TRUE(qd_EqualTRect(&m, &inset));
    qd_SetRect(&r, 0, 0, 10, 10);
    qd_InsetRect(&r, 2, 1);
    qd_OffsetRect(&r, 1, 1);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.bottom, 10);
}

TEST(Qd, ArcsOvalsAndRoundedRectangles)
{
    Canvas c;
    t_qd *q = qd_new(c.g);
    Rect r;
    qd_SetRect(&r, 0, 0, 40, 40);
    qd_PaintArc(q, &r, 0, 90);  // the quarter from 12 o'clock to 3 o'clock
    EXPECT_EQ(c.alpha(30, 10), 255);
    EXPECT_EQ(c.alpha(10, 10), 0);
    EXPECT_EQ(c.alpha(30, 30), 0);

    Canvas o;
    t_qd *p = qd_new(o.g);
    qd_PenSize(p, 4, 4);
    qd_FrameOval(p, &r);  // inset by half the pen: stays inside the rectangle
    EXPECT_EQ(o.covered(), juce::Rectangle<int>(0, 0, 40, 40));
    // The blank centre shows that only the outline was drawn.
    EXPECT_EQ(o.alpha(20, 20), 0);
    qd_PaintRoundRect(p, &r, 8, 8);
    EXPECT_EQ(o.alpha(20, 20), 255);
    object_free(p);
    object_free(q);
}

TEST(Qd, PolygonsAreRecordedOnce)
{
    Canvas c;
    t_qd *q = qd_new(c.g);
    qd_OpenPoly(q);
    qd_MoveTo(q, 0, 0);
    // If this call started over, the move to (0, 0) would be lost and the triangle would lack its
    // first corner.
    qd_OpenPoly(q);  // already recording: nothing
    qd_LineTo(q, 20, 0);
    qd_LineTo(q, 0, 20);
    EXPECT_TRUE(c.covered().isEmpty());  // recording draws nothing
    // The wrong kind of close must leave the recording open, since the polygon is still returned
    // by the next call.
    EXPECT_EQ(qd_CloseRgn(q), nullptr);   // not a region
    t_jpath *poly = qd_ClosePoly(q);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(qd_ClosePoly(q), nullptr);
    qd_PaintPoly(q, poly);
    // The triangle's slanted edge is x + y = 20, so (5, 5) is inside and (15, 15) outside.
    EXPECT_EQ(c.alpha(5, 5), 255);
    EXPECT_EQ(c.alpha(15, 15), 0);

    t_qd *copy = qd_new(nullptr);
    qd_PenSize(q, 3, 3);
    qd_copystate(copy, q);
    EXPECT_EQ(copy->penwidth, 3);
    EXPECT_EQ(copy->g, nullptr);  // the context stays its own
    // Puts the copied pen size of 3 back to the default of 1.
    qd_initialize(copy, c.g);
    EXPECT_EQ(copy->penwidth, 1);
    // The closed polygon belongs to the caller, who releases it after painting.
    qd_KillPoly(q, poly);
    object_free(copy);
    object_free(q);
}
