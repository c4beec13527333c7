/* Every hook holds the mutex from start to end: no two owner calls
 * overlap, and the browser object's clearOwner waits for a call under
 * way. Answers start as zeros, so an owner without a method leaves them. */
#include "web/client/renderhandler.h"

#include <climits>
#include <cmath>

namespace vekcef {

// The tests come in an order that matters: converting a NaN or an out-of-range double to int is
// undefined, so only values strictly between the two ends reach the cast.
int toint(double v)
{
    // NaN compares false with everything, so without this test it would slip past both bounds into
    // the cast.
    if (std::isnan(v))
        return 0;
    // Both ends of a 32-bit int are exact as doubles, so the comparison loses nothing; -1e12 and
    // minus infinity stop here.
    if (v <= (double)INT_MIN)
        return INT_MIN;
    if (v >= (double)INT_MAX)
        return INT_MAX;
    return (int)std::nearbyint(v);   // the default rounding: halves to even
}

} // namespace vekcef

namespace {

using RectFn = void (*)(void *, void *, _rect *);
using PointFn = void (*)(void *, void *, _pt *, double, double);
using ShowFn = void (*)(void *, void *, long);
using PopupSizeFn = void (*)(void *, void *, double, double, double, double);
using PaintFn = void (*)(void *, void *, long, long, double *, const void *, int, int);

// Each field is rounded by itself, not the far edge: x 10.5 with width 300.4 gives 10 and 300, so
// the right edge is 310 although 310.9 is nearer to 311.
vekcef::Rect engine_rect(const _rect &r)
{
    return {vekcef::toint(r.x), vekcef::toint(r.y), vekcef::toint(r.width), vekcef::toint(r.height)};
}

// Ties the lock to a scope, so the early returns of the hooks unlock too. It cannot be copied, as
// a copy would unlock the same mutex twice.
class Locked {
public:
    explicit Locked(systhread_mutex m) : m_(m) { systhread_mutex_lock(m_); }
    ~Locked() { systhread_mutex_unlock(m_); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    systhread_mutex m_;
};

} // namespace

// The owner is borrowed: the destructor frees the mutex and leaves the owner alone.
VekCefRenderHandler::VekCefRenderHandler(object *owner) : owner_(owner) { systhread_mutex_new(&mutex_, 0); }

VekCefRenderHandler::~VekCefRenderHandler() { systhread_mutex_free(mutex_); }

void VekCefRenderHandler::clearOwner()
{
    Locked lock(mutex_);
    // Nothing sets owner_ again, so from here on find answers false for good.
    owner_ = nullptr;
}

// Call it with the mutex held, and keep holding it until the method found has returned. On false,
// fn and target are left unset.
bool VekCefRenderHandler::find(const char *name, method &fn, void *&target)
{
    if (!owner_)
        return false;
    symbol *sel = gensym(name);
    fn = object_method_direct_getmethod(owner_, sel);
    target = object_method_direct_getobject(owner_, sel);
    return true;
}

bool VekCefRenderHandler::GetRootScreenRect(vekcef::Rect &rect)
{
    Locked lock(mutex_);
    method fn;
    void *target;
    // Returns before rect is written, so the caller's rectangle keeps its old values.
    if (!find("getrootscreenrect", fn, target))
        return false;
    _rect r = {0, 0, 0, 0};
    ((RectFn)fn)(target, reserved_, &r);
    rect = engine_rect(r);
    return true;
}

void VekCefRenderHandler::GetViewRect(vekcef::Rect &rect)
{
    Locked lock(mutex_);
    // This hook has no result to report a missing owner with, so the rectangle is cleared before
    // the owner is looked for.
    rect = {};
    method fn;
    void *target;
    if (!find("getviewrect", fn, target))
        return;
    _rect r = {0, 0, 0, 0};
    ((RectFn)fn)(target, reserved_, &r);
    rect = engine_rect(r);
}

bool VekCefRenderHandler::GetScreenPoint(int viewX, int viewY, int &screenX, int &screenY)
{
    Locked lock(mutex_);
    method fn;
    void *target;
    if (!find("getscreenpoint", fn, target))
        return false;
    _pt p = {0, 0};
    ((PointFn)fn)(target, reserved_, &p, (double)viewX, (double)viewY);
    screenX = vekcef::toint(p.x);
    screenY = vekcef::toint(p.y);
    return true;
}

void VekCefRenderHandler::OnPopupShow(bool show)
{
    Locked lock(mutex_);
    method fn;
    void *target;
    if (find("onpopupshow", fn, target))
        ((ShowFn)fn)(target, reserved_, show ? 1 : 0);
}

void VekCefRenderHandler::OnPopupSize(const vekcef::Rect &rect)
{
    Locked lock(mutex_);
    method fn;
    void *target;
    // The cast's prototype is what turns the four integers into the doubles the owner's method
    // reads.
    if (find("onpopupsize", fn, target))
        ((PopupSizeFn)fn)(target, reserved_, rect.x, rect.y, rect.width, rect.height);
}

void VekCefRenderHandler::OnPaint(vekcef::PaintElement type, const std::vector<vekcef::Rect> &dirty,
                                  const void *buffer, int width, int height)
{
    Locked lock(mutex_);
    method fn;
    void *target;
    if (!find("onpaint", fn, target))
        return;
    const long n = (long)dirty.size();
    double *rects = (double *)sysmem_newptr(n * 4 * (long)sizeof(double));
    if (!rects)
        return;
    // Rectangle i fills the four slots from i * 4 as x, y, width, height; the second one's height
    // is at index 7.
    for (long i = 0; i < n; i++) {
        rects[i * 4] = dirty[i].x;
        rects[i * 4 + 1] = dirty[i].y;
        rects[i * 4 + 2] = dirty[i].width;
        rects[i * 4 + 3] = dirty[i].height;
    }
    ((PaintFn)fn)(target, reserved_, type == vekcef::PaintElement::Popup ? 1 : 0, n, rects, buffer, width, height);
    // The block lives only for the call, so an owner that needs the rectangles later has to copy
    // them.
    sysmem_freeptr(rects);
}
