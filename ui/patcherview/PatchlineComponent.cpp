/* A cord component's bounds and painting. The paint context is the view's
 * current one only for the length of the cord's "paint", and the previous
 * one is put back, so a cord painted while a box paints leaves the box's
 * context in place. */
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/viewcolours.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/viewcontext.h"
#include "patcher/jpatchline.h"

#include <algorithm>

namespace {
using getboundsfn = void *(*)(object *, object *, double *, double *, double *, double *);
using paintfn = void *(*)(object *, object *, long, long);
} // namespace

PatchlineComponent::PatchlineComponent(PatcherComponent *canvas, object *line)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), line_(line)
{
    setInterceptsMouseClicks(false, false);
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    if (method m = zgetfn(line_, VEK_SYM("getbounds"))) {
        ((getboundsfn)m)(line_, canvas_->getView(), &x, &y, &w, &h);
        return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jpatchline_get_startpoint((_jpatchline *)line_, &x1, &y1);
    jpatchline_get_endpoint((_jpatchline *)line_, &x2, &y2);
    x = std::min(x1, x2) - margin, y = std::min(y1, y2) - margin;
    w = std::fabs(x2 - x1) + 2 * margin, h = std::fabs(y2 - y1) + 2 * margin;
}

void PatchlineComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    object *view = canvas_->getView();
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    if (zgetfn(line_, VEK_SYM("paint"))) {
        t_jgraphics *jg = jgraphics_create_internal(&g, transform, w, h);
        t_jgraphics *before = patcherview_get_jgraphics(view);
        patcherview_set_jgraphics(view, jg);
        const bool hilite = getProperties()["selected"] && !canvas_->isMovingOrSizing();
        ((paintfn)zgetfn(line_, VEK_SYM("paint")))(line_, view, hilite ? 1 : 0, 0);
        patcherview_set_jgraphics(view, before);
        jgraphics_destroy(jg);
        return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jpatchline_get_startpoint((_jpatchline *)line_, &x1, &y1);
    jpatchline_get_endpoint((_jpatchline *)line_, &x2, &y2);
    _jrgba c;
    jpatchline_getcolor((_jpatchline *)line_, &c);
    if (c.alpha <= 0)
        c = view_colour(VEK_SYM("patchline"));
    const ZoomController &z = getZoomController();
    const juce::Point<int> a = z.toContent(x1, y1) - getPosition(), b = z.toContent(x2, y2) - getPosition();
    g.setColour(juce_color_from_jrgba(c));
    g.drawLine((float)a.x, (float)a.y, (float)b.x, (float)b.y, 1.0f);
}
