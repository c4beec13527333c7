/* Objects that listen to the mouse over a canvas: an adapter per listener
 * turns the canvas's mouse events, and those of every component inside it,
 * into the object's "mousemove", "mousedown", "mousedrag", "mouseup",
 * "mouseenter", "mouseleave" and "mousedoubleclick" calls (view, x, y,
 * modifiers), the point in patcher coordinates; "mousewheel" also gets the
 * wheel's two deltas. A listener without the method hears nothing.
 *
 * The canvas owns the adapters; an adapter leaves the canvas's listener
 * list when it goes, so no event reaches a deleted one. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>

namespace {

using mousefn = void *(*)(void *, object *, double, double, long);
using wheelfn = void *(*)(void *, object *, double, double, long, double, double);

class PatcherviewMouseListener : public juce::MouseListener {
public:
    PatcherviewMouseListener(PatcherComponent *canvas, object *listener) : canvas_(canvas), listener_(listener)
    {
        canvas_->addMouseListener(this, true);
    }
    ~PatcherviewMouseListener() override { canvas_->removeMouseListener(this); }
    object *getListener() const { return listener_; }

    void mouseMove(const juce::MouseEvent &e) override { send(e, VEK_SYM("mousemove")); }
    void mouseDown(const juce::MouseEvent &e) override { send(e, VEK_SYM("mousedown")); }
    void mouseDrag(const juce::MouseEvent &e) override { send(e, VEK_SYM("mousedrag")); }
    void mouseUp(const juce::MouseEvent &e) override { send(e, VEK_SYM("mouseup")); }
    void mouseEnter(const juce::MouseEvent &e) override { send(e, VEK_SYM("mouseenter")); }
    void mouseExit(const juce::MouseEvent &e) override { send(e, VEK_SYM("mouseleave")); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { send(e, VEK_SYM("mousedoubleclick")); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        send(e, VEK_SYM("mousewheel"), &w);
    }

private:
    void send(const juce::MouseEvent &e, symbol *selector, const juce::MouseWheelDetails *wheel = nullptr)
    {
        if (!object_valid(listener_))
            return;
        method m = object_method_direct_getmethod(listener_, selector);
        void *receiver = object_method_direct_getobject(listener_, selector);
        if (!m || !receiver)
            return;
        const juce::Point<float> p = e.getEventRelativeTo(&canvas_->getContent()).position;
        const juce::Point<double> at = canvas_->getZoomController().toPatcher(p.x, p.y);
        const long mods = vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0);
        if (wheel)
            ((wheelfn)m)(receiver, canvas_->getView(), at.x, at.y, mods, wheel->deltaX, wheel->deltaY);
        else
            ((mousefn)m)(receiver, canvas_->getView(), at.x, at.y, mods);
    }

    PatcherComponent *canvas_;
    object *listener_;
};

} // namespace

long PatcherComponent::addMouseListenerObject(object *listener)
{
    if (!listener)
        return -1;
    mouseListeners_.push_back(std::make_unique<PatcherviewMouseListener>(this, listener));
    return 0;
}

long PatcherComponent::removeMouseListenerObject(object *listener)
{
    auto it = std::find_if(mouseListeners_.begin(), mouseListeners_.end(), [listener](const auto &l) {
        return static_cast<PatcherviewMouseListener *>(l.get())->getListener() == listener;
    });
    if (!listener || it == mouseListeners_.end())
        return -1;
    mouseListeners_.erase(it);
    return 0;
}
