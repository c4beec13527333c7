// Fixtures of the cord drawing tests: a started kernel; a box class whose
// outlets carry a chosen data type; a stand-in view ("getjgraphics",
// "setjgraphics", "locked", "zoomfactor") that paints into an image
// surface; and pixel reads of the painted image.
#pragma once
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"
#include "ui/patchlines/jpatchline_paint.h"

#include <gtest/gtest.h>

namespace ctest {

// A patcher with boxes, freed with the fixture.
class Cords : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A box at (x, y), 40 x 20, with one inlet and one outlet of that type (null: none).
    _jbox *box(double x, double y, const char *outtype = nullptr);
    _jpatchline *connect(_jbox *from, _jbox *to);
    // A cord from a source box alone, its loose end at (x, y).
    _jpatchline *pending(_jbox *from, double x, double y);
    void set_midpoints(_jpatchline *cord, std::initializer_list<double> xy);

    // Paints the cord on a white image (the fixture's surface).
    void paint(_jpatchline *cord, long hilite = 0, long hover = 0);
    _jrgba pixel(long x, long y);
    bool white(long x, long y);
    // Blue clearly above red: the selection halo.
    bool bluish(long x, long y);

    _jpatcher *patcher = nullptr;
    object *view = nullptr;
    t_jsurface *surface = nullptr;
};

// The colour a cord without its own colour is drawn in.
_jrgba cord_colour(_jpatchline *cord);
bool near_colour(const _jrgba &a, const _jrgba &b, double tolerance = 0.08);
// The curved-cords value set as at start-up (no animation).
void set_curved_now(long curved);

} // namespace ctest
