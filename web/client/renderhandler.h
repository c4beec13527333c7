/* The render handler of a browser object's windowless page: the engine's
 * questions about the view's place on screen and its paints go straight
 * to the browser object's owner, called directly by method name with the
 * owner's double geometry turned into the engine's integers. The owner
 * draws the pixels; the handler never reads them. Its mutex guards the
 * owner for the whole of every call, so the browser object can clear it
 * between engine calls; an owner method must not call back into the
 * handler. */
#ifndef VEK_WEB_CLIENT_RENDERHANDLER_H
#define VEK_WEB_CLIENT_RENDERHANDLER_H
#include "kernel/vek.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vekcef {
/* The engine's geometry: 32-bit integers. */
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
/* The layer a paint is for. */
enum class PaintElement { View = 0, Popup = 1 };
/* An owner's double as an engine integer: to the nearest, halves to the
 * even neighbour; NaN gives 0 and values beyond the integers the nearest
 * end. */
int toint(double v);
} // namespace vekcef

class VekCefRenderHandler : public juce::ReferenceCountedObject {
public:
    explicit VekCefRenderHandler(object *owner);
    ~VekCefRenderHandler() override;

    /* Clears the owner under the mutex: later calls reach no one. */
    void clearOwner();

    /* The engine's hooks. The rectangle and point queries answer false
     * without an owner; the view rectangle is then all zeros. */
    bool GetRootScreenRect(vekcef::Rect &rect);
    void GetViewRect(vekcef::Rect &rect);
    bool GetScreenPoint(int viewX, int viewY, int &screenX, int &screenY);
    void OnPopupShow(bool show);
    /* Reaches the owner's "onpopupsize" with the rectangle as four doubles. */
    void OnPopupSize(const vekcef::Rect &rect);
    /* "onpaint" with the dirty rectangles as doubles, in the engine's
     * order; a paint of none is dropped, as its block cannot be had. */
    void OnPaint(vekcef::PaintElement type, const std::vector<vekcef::Rect> &dirty, const void *buffer, int width,
                 int height);

    using Ptr = juce::ReferenceCountedObjectPtr<VekCefRenderHandler>;

private:
    /* The owner's method of that name and the object to call it with;
     * false without an owner. A method the owner lacks answers nothing. */
    bool find(const char *name, method &fn, void *&target);

    systhread_mutex mutex_ = nullptr;
    void *reserved_ = nullptr;   // the second argument of every owner call
    object *owner_;
};

#endif
