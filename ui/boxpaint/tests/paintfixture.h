// Fixtures of the box painter tests: a started kernel with the patcher
// layer and the built-in objects, a stand-in view that holds a drawing
// context and the "locked", "presentation" and "zoomfactor" attributes,
// painting one box into an image, and a recorder box that keeps what
// reaches its inlet through a cord.
#pragma once
#include "graphics/jgraphics.h"
#include "kernel/vek.h"
#include "patcher/vekpatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bptest {

struct View {
    object ob;
    t_jgraphics *g;
    char locked, presentation;
    double zoomfactor;
};
View *make_view(bool locked);

// A patcher with a view linked to it; both freed by the destructor.
struct Patch {
    _jpatcher *p;
    View *view;
    explicit Patch(bool locked = true);
    ~Patch();
    // A box from its record text ("@vekclass toggle @patching_rect ...").
    _jbox *box(const std::string &record);
    // An object box with text, its outlet 0 connected from the given box's outlet.
    _jbox *recorder_after(_jbox *source, long outlet = 0);
};

// The image of one box painted at its size times zoom (the caller destroys it).
t_jsurface *paint(_jbox *b, View *v, double zoom = 1);
_jrgba pixel(t_jsurface *s, long x, long y);
// Whether two colours agree within tol on each component.
bool near(const _jrgba &a, const _jrgba &b, double tol = 0.03);
// Pixels of the image within tol of the colour.
long count_near(t_jsurface *s, const _jrgba &c, double tol = 0.08);

// What a recorder box received, as text ("int 3", "bang", ...); cleared by taking.
std::vector<std::string> take(_jbox *recorder);

// The event methods, called as the box component calls them.
void mousedown(_jbox *b, View *v, double x, double y, long modifiers = 16);
void mousedrag(_jbox *b, View *v, double x, double y, long modifiers = 16);
void mouseup(_jbox *b, View *v, double x, double y, long modifiers = 0);
long key(_jbox *b, View *v, long keycode, long character, long modifiers = 0);

} // namespace bptest
