/* Where a view is on screen, what part of the canvas it shows, and the
 * conversions between patcher and screen coordinates. Every message here
 * leaves its outputs alone when the view has no canvas. */
#include "ui/patcherview/patcherview_internal.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/accessors.h"

#include <algorithm>

namespace {

// Answers where a view lies and what it shows, and moves or zooms it to show something else. Three
// spaces meet here: patcher coordinates, content pixels, which depend on the zoom, and screen
// pixels; the canvas's zoom controller converts between the first two. The static functions are
// messages registered from one table, mostly thin guards around the canvas, while the patcherview_
// functions serve other code too. Changing the zoom changes what a content pixel means, so the
// order of zooming and converting matters throughout.
_rect rect_of(const juce::Rectangle<int> &b) { return {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()}; }

/* A content rectangle in patcher coordinates. */
_rect canvas_rect(PatcherComponent *c, const juce::Rectangle<int> &r)
{
    // Both corners are converted and the size is their difference, so an empty rectangle comes out
    // with zero size.
    const juce::Point<double> a = c->getZoomController().toPatcher(r.getX(), r.getY());
    const juce::Point<double> b = c->getZoomController().toPatcher(r.getRight(), r.getBottom());
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

void screentocanvas(t_patcherview *x, long sx, long sy, double *cx, double *cy)
{
    if (!x->v_component)
        return;
    // The canvas writes to references, so locals let a caller pass null for a coordinate it does
    // not want.
    double px = 0, py = 0;
    x->v_component->screenToCanvas((int)sx, (int)sy, px, py);
    if (cx)
        *cx = px;
    if (cy)
        *cy = py;
}

void canvastoscreen(t_patcherview *x, double cx, double cy, long *sx, long *sy)
{
    if (!x->v_component)
        return;
    int px = 0, py = 0;
    x->v_component->canvasToScreen(cx, cy, px, py);
    if (sx)
        *sx = px;
    if (sy)
        *sy = py;
}

void quantizetozoom(t_patcherview *x, double *px, double *py)
{
    if (!x->v_component || !px || !py)
        return;
    // Snaps to the nearest whole pixel at this zoom: at zoom 2, 10.3 becomes 20.6, then 21, then
    // 10.5.
    const double z = x->v_component->getZoomFactor();
    *px = vek_round(z * *px) / z;
    *py = vek_round(z * *py) / z;
}

void getvisiblecanvasrect(t_patcherview *x, _rect *r)
{
    if (x->v_component && r)
        patcherview_getvisiblecanvasrect(x, r);
}

void scrollto(t_patcherview *x, _pt *p, long animate)
{
    if (x->v_component)
        x->v_component->scrollViewportTo(p, animate != 0);
}

void scrollviewtoshow(t_patcherview *x, _rect *r, long animate)
{
    if (x->v_component)
        x->v_component->scrollViewportToShow(r, animate != 0);
}

void scrollselectedobjectsintoview(t_patcherview *x, long animate)
{
    // span has no value until boxSpan fills it, so it is used only when that call succeeds.
    _rect span;
    if (x->v_component && x->v_component->boxSpan(span, true))
        x->v_component->scrollViewportToShow(&span, animate != 0);
}

void refreshscrollbarmode(t_patcherview *x)
{
    if (x->v_component)
        x->v_component->getViewport().lookAndFeelChanged();
}

void resizenotify(t_patcherview *x) { patcherview_touch(x, "rect"); }
void visiblecanvasrectnotify(t_patcherview *x) { patcherview_touch(x, "visiblecanvasrect"); }

void updateoffset(t_patcherview *x, double px, double py)
{
    if (x->v_component)
        x->v_component->updateOffset(px, py);
}

void getdevicescalefactor(t_patcherview *x, double *scale)
{
    if (!scale)
        return;
    *scale = 1;
    if (!x->v_component)
        return;
    // A component has a peer only while it is in a native window; without one, the display at the
    // canvas's position decides, and with neither the scale stays 1.
    if (juce::ComponentPeer *peer = x->v_component->getPeer())
        *scale = peer->getPlatformScaleFactor();
    else if (const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                 x->v_component->getScreenPosition()))
        *scale = d->scale;
}

// The casts drop the parameter types, so the compiler cannot check senders; changing a signature
// above means changing whoever sends that message.
const patcherview_message s_messages[] = {
    {"screentocanvas", (method)screentocanvas},
    {"canvastoscreen", (method)canvastoscreen},
    {"quantizetozoom", (method)quantizetozoom},
    {"getvisiblecanvasrect", (method)getvisiblecanvasrect},
    {"scrollto", (method)scrollto},
    {"scrollviewtoshow", (method)scrollviewtoshow},
    {"scrollselectedobjectsintoview", (method)scrollselectedobjectsintoview},
    {"refreshscrollbarmode", (method)refreshscrollbarmode},
    {"resizenotify", (method)resizenotify},
    {"visiblecanvasrectnotify", (method)visiblecanvasrectnotify},
    {"updateoffset", (method)updateoffset},
    {"getdevicescalefactor", (method)getdevicescalefactor},
};

} // namespace

void patcherview_geometry_messages(vekclass *c)
{
    patcherview_addmessages(c, s_messages);
}

void patcherview_getrect(t_patcherview *x, _rect *r)
{
    // A true result means the owner has already filled r; the canvas and the patcher's default
    // rectangle are only fallbacks.
    if (patcherview_owner_rect(x, "getrect", r))
        return;
    if (!x->v_component) {
        jpatcher_get_defrect(x->v_patcher, r);
        return;
    }
    const juce::Point<int> p = x->v_component->getScreenPosition();
    *r = {(double)p.x, (double)p.y, (double)x->v_component->getWidth(), (double)x->v_component->getHeight()};
}

void patcherview_getwindowrect(t_patcherview *x, _rect *r)
{
    if (patcherview_owner_rect(x, "getwindowrect", r))
        return;
    if (!x->v_component) {
        jpatcher_get_defrect(x->v_patcher, r);
        return;
    }
    // The peer's bounds are those of the native window; without a peer the frame stands in, or the
    // canvas if there is no frame.
    if (juce::ComponentPeer *peer = x->v_component->getPeer())
        *r = rect_of(peer->getBounds());
    else
        *r = rect_of((x->v_frame ? x->v_frame : x->v_component)->getScreenBounds());
}

void patcherview_getviewspan(t_patcherview *x, _rect *r)
{
    if (x->v_component)
        *r = canvas_rect(x->v_component, x->v_component->getContent().getLocalBounds());
}

/* The part of the content no ancestor clips, in patcher coordinates. */
void patcherview_getvisiblecanvasrect(t_patcherview *x, _rect *r)
{
    PatcherComponent *canvas = x->v_component;
    if (!canvas)
        return;
    juce::Component *content = &canvas->getContent();
    // getBounds is relative to the parent, so the walk starts there, clipping to each ancestor
    // before mapping into the next one's space. Content at x -100 in a viewport 400 wide is
    // clipped to 0..400, which maps back to 100..500 of the content.
    juce::Rectangle<int> visible = content->getBounds();
    juce::Component *c = content->getParentComponent();
    while (c) {
        visible = visible.getIntersection(c->getLocalBounds());
        if (visible.isEmpty()) {
            *r = canvas_rect(canvas, {});
            return;
        }
        juce::Component *parent = c->getParentComponent();
        // Stopping here keeps c at the top ancestor, the space visible is now in, for the
        // conversion back below.
        if (!parent)
            break;
        visible = parent->getLocalArea(c, visible);
        c = parent;
    }
    if (c)
        visible = content->getLocalArea(c, visible);
    *r = canvas_rect(canvas, visible);
}

/* Zooms so the rectangle fits the viewport and scrolls its top-left corner
 * to the viewport's. */
void patcherview_setvisiblecanvasrect(t_patcherview *x, const _rect *req)
{
    PatcherComponent *canvas = x->v_component;
    if (!canvas || req->width <= 0 || req->height <= 0)
        return;
    PatcherViewport &v = canvas->getViewport();
    const double W = v.getWidth(), H = v.getHeight(), T = v.getScrollBarThickness();
    _rect S;
    patcherview_getviewspan(x, &S);
    // F is the fit with no scroll bars. A bar is subtracted only if it is shown and the content
    // reaches past the request in its direction; the horizontal bar costs height, the vertical one
    // width.
    const double F = std::min(W / req->width, H / req->height);
    const bool outsideh = req->x > S.x || S.x + S.width > req->x + req->width;
    const bool outsidev = req->y > S.y || S.y + S.height > req->y + req->height;
    const double Hs = H - (v.isHorizontalScrollBarShown() && outsideh ? T : 0);
    const double Ws = W - (v.isVerticalScrollBarShown() && outsidev ? T : 0);
    const double G = std::min(Hs / req->height, Ws / req->width);
    // When only the bars push the fit below 1, zoom 1 is kept: a request 395 wide in a 400
    // viewport with a 10 pixel bar has F about 1.01 and G about 0.99.
    const double zoom = G < 1 && F > 1 ? 1.0 : G;
    // The zoom must be set first, since toContent below converts with the current factor.
    object_attr_setfloat(x, VEK_SYM("zoomfactor"), zoom);
    v.setPosition(canvas->getZoomController().toContent(req->x, req->y));
}

void patcherview_zoom_keepingview(void *view, double zoom)
{
    PatcherComponent *canvas = object_valid(view) ? ((t_patcherview *)view)->v_component : nullptr;
    if (!canvas)
        return;
    PatcherViewport &v = canvas->getViewport();
    const juce::Point<int> pointer = juce::Desktop::getMousePosition();
    juce::Point<int> at = v.getPosition();
    juce::Component *under = juce::Desktop::getInstance().findComponentAt(pointer);
    const juce::Point<int> local = v.getLocalPoint(nullptr, pointer);
    // The point under the pointer is the anchor only when the pointer is over the viewport, not
    // covered by another component and not on a scroll bar; otherwise the top-left corner is.
    // Scrolled to 100, 50 with the pointer at 30, 20, the anchor is 130, 70.
    if (under && (under == &v || v.isParentOf(under)) && local.x < v.getMaximumVisibleWidth() &&
        local.y < v.getMaximumVisibleHeight())
        at += local;
    // Converted before ZoomTo, while the old zoom still gives this pixel its meaning.
    const juce::Point<double> p = canvas->getZoomController().toPatcher(at.x, at.y);
    canvas->ZoomTo(zoom, true, {p.x, p.y});
}
