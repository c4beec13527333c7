/* Event routing of a box component: every mouse event goes to the canvas
 * first, which edits (selects, connects) and answers whether the box's
 * class gets the event too. A class that is not multitouch is owned by the
 * first pointer that pressed it: other pointers reach it only once that one
 * released, and "mousedrag" and "mouseup" go only to a pointer that sent
 * "mousedown", so a class never sees half a gesture.
 *
 * Mouse messages are direct calls (view, x, y, modifiers), the point in
 * patcher units from the top-left corner of the box's rectangle; key
 * messages are (view, key code, modifiers, character) with the kernel's
 * codes. A key that reached the class as "key" is reported as "keyup"
 * once it is released or the box loses the keyboard; keys the class may
 * not have go on to the canvas's key map. "focuslost" (view) goes only
 * to a class that heard "focusgained" (view). A multitouch class gets
 * every pointer as "mt_" messages with a pointer record instead. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/boxpointerevent.h"
#include "kernel/files/fileusage.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>
#include <utility>

namespace {

using mousefn = void *(*)(void *, object *, double, double, long);
using wheelfn = void *(*)(void *, object *, double, double, long, double, double);
using directfn = void *(*)(void *, object *, const void *, const void *);

long modifiers_of(const juce::ModifierKeys &mods) { return vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(mods), 0); }

std::pair<int, int> source_of(const juce::MouseEvent &e) { return {(int)e.source.getType(), e.source.getIndex()}; }

/* Keys that reached a box as "key" and were not reported released yet. */
std::vector<juce::KeyPress> &held_keys()
{
    static std::vector<juce::KeyPress> keys;
    return keys;
}

/* The object answering the selector for the box and its method; null when
 * none has it (the kernel's direct lookup answers a stand-in then). */
void *call(object *box, symbol *selector, method &m)
{
    void *receiver = object_method_direct_getobject(box, selector);
    m = receiver ? zgetfn((object *)receiver, selector) : nullptr;
    return m ? receiver : nullptr;
}

} // namespace

juce::Point<double> BoxComponent::patcherPoint(const juce::MouseEvent &e) const
{
    const juce::Point<float> p = e.getEventRelativeTo(&canvas_->getContent()).position;
    return getZoomController().toPatcher(p.x, p.y);
}

bool BoxComponent::isActivePointer(const juce::MouseEvent &e) const
{
    return std::find(activePointers_.begin(), activePointers_.end(), source_of(e)) != activePointers_.end();
}

void BoxComponent::beginMouseDown(const juce::MouseEvent &e)
{
    if (isActivePointer(e))
        return;
    if (activePointers_.empty() && !usergesture_isopen(1)) {
        usergesture_begin(1);
        gestureOpened_ = true;
    }
    activePointers_.push_back(source_of(e));
}

void BoxComponent::releasePointer(const juce::MouseEvent &e)
{
    auto it = std::find(activePointers_.begin(), activePointers_.end(), source_of(e));
    if (it != activePointers_.end())
        activePointers_.erase(it);
    if (activePointers_.empty() && gestureOpened_) {
        usergesture_end();
        gestureOpened_ = false;
    }
}

/* The "mt_" name of the six mouse messages a multitouch class gets so. */
static symbol *multitouch_selector(symbol *selector)
{
    const std::pair<symbol *, symbol *> mapped[] = {
        {VEK_SYM("mouseenter"), VEK_SYM("mt_mouseenter")}, {VEK_SYM("mousemove"), VEK_SYM("mt_mousemove")},
        {VEK_SYM("mousedown"), VEK_SYM("mt_mousedown")},   {VEK_SYM("mousedrag"), VEK_SYM("mt_mousedrag")},
        {VEK_SYM("mouseup"), VEK_SYM("mt_mouseup")},       {VEK_SYM("mouseleave"), VEK_SYM("mt_mouseleave")}};
    for (const auto &m : mapped)
        if (m.first == selector)
            return m.second;
    return nullptr;
}

long BoxComponent::sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *selector)
{
    if (selector == VEK_SYM("mousedown"))
        beginMouseDown(e);
    method m = nullptr;
    if (void *receiver = call(box_, multitouch_selector(selector), m)) {
        const juce::Point<double> p = patcherPoint(e);
        const _rect r = getBoxRect();
        const auto type = e.source.getType();
        t_boxpointerevent record = {type == juce::MouseInputSource::InputSourceType::mouse   ? BOXPOINTER_MOUSE
                                    : type == juce::MouseInputSource::InputSourceType::touch ? BOXPOINTER_TOUCH
                                                                                             : BOXPOINTER_OTHER,
                                    e.source.getIndex(), p.x - r.x, p.y - r.y, (int32_t)modifiers_of(e.mods),
                                    e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY};
        ((void *(*)(void *, object *, t_boxpointerevent *))m)(receiver, canvas_->getView(), &record);
    }
    if (selector == VEK_SYM("mouseup"))
        releasePointer(e);
    return 0;
}

long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector)
{
    if (class_is_multitouch(object_class(box_)) && multitouch_selector(selector))
        return sendMultitouchMouseMessage(e, selector);
    const bool active = isActivePointer(e);
    if (!activePointers_.empty() && !active && selector != VEK_SYM("mousedown"))
        return 0;
    if (selector == VEK_SYM("mousedown")) {
        if (!activePointers_.empty() && !active)
            return 0;
        beginMouseDown(e);
    } else if (selector == VEK_SYM("mousedrag") && !active)
        return 0;
    else if (selector == VEK_SYM("mouseup")) {
        if (!active)
            return 0;
        releasePointer(e);
    }
    method m = nullptr;
    void *receiver = call(box_, selector, m);
    if (!receiver)
        return 0;
    const juce::Point<double> p = patcherPoint(e);
    const _rect r = getBoxRect();
    return (long)(t_ptr_int)((mousefn)m)(receiver, canvas_->getView(), p.x - r.x, p.y - r.y, modifiers_of(e.mods));
}

bool BoxComponent::hitTest(int x, int y)
{
    if (!Component::hitTest(x, y))
        return false;
    double px = 0, py = 0;
    canvas_->worldToCanvas(x + getX(), y + getY(), px, py);
    long kind = HitNothing;
    const long flags = juce::ModifierKeys::currentModifiers.isAltDown() ? BOXHITTEST_OPTION : 0;
    jbox_hittest((_jbox *)box_, canvas_->getView(), flags, &kind, nullptr, px, py);
    return kind != HitNothing;
}

void BoxComponent::mouseEnter(const juce::MouseEvent &e)
{
    showAnnotation();
    if (canvas_->mouseEnter(e, this))
        sendMouseMessage(e, VEK_SYM("mouseenter"));
}

void BoxComponent::mouseMove(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (canvas_->mouseMove(e, this) && self)
        sendMouseMessage(e, VEK_SYM("mousemove"));
    if (!self || canvas_->getLocked())
        return;
    const bool hover = canvas_->getHoverResult() == HitFrame || e.mods.isShiftDown();
    if (hover != hover_) {
        hover_ = hover;
        repaint();
    }
}

void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    pressPoint_ = e.position;
    pressScreen_ = localPointToGlobal(e.position);
    const juce::Point<double> p = patcherPoint(e);
    long kind = HitNothing, index = 0;
    jbox_hittest((_jbox *)box_, canvas_->getView(), modifiers_of(e.mods), &kind, &index, p.x, p.y);
    bool wants = false;
    if (!canvas_->getLocked() && !canvas_->hasPendingLines() &&
        sendMouseMessage(e, VEK_SYM("wantsunlockedinteraction")) && self && kind != HitInlet && kind != HitOutlet) {
        canvas_->setSelectedBoxes(0, nullptr);
        canvas_->setSelectedLines(0, nullptr);
        canvas_->setCurrentUseBox(this);
        wants = true;
    }
    if (!self || !canvas_->mouseDown(e, this, (int)kind, index, true, wants) || !self)
        return;
    if (canvas_->getLocked() && e.mods.isPopupMenu()) {
        const bool help = e.mods.isAltDown() && object_attr_getchar(canvas_->getView(), VEK_SYM("helpinlockedpatchers"));
        if (!help && (sendMouseMessage(e, VEK_SYM("boxcontextmenu")) || boxcontextmenu_locked(*this)))
            return;
        if (!self)
            return;
    }
    sendMouseMessage(e, VEK_SYM("mousedown"));
    if (self && ((_jbox *)box_)->b_mousedragdelta && isActivePointer(e)) {
        if (isShowing()) {
            juce::MouseInputSource source = e.source;
            source.enableUnboundedMouseMovement(true, false);
        }
        lastDrag_ = e.getPosition();
    }
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    /* only a mouse that has moved on the screen drags: a box that follows
     * the mouse (or scrolls) sees it at the press point all along */
    if (localPointToGlobal(e.position) == pressScreen_ || !canvas_->mouseDrag(e, this))
        return;
    if (!((_jbox *)box_)->b_mousedragdelta) {
        sendMouseMessage(e, VEK_SYM("mousedrag"));
        return;
    }
    const juce::Point<int> now = e.getPosition();
    if (now == lastDrag_ || !isActivePointer(e))
        return;
    const juce::Point<int> d = now - lastDrag_;
    lastDrag_ = now;
    method m = nullptr;
    if (void *receiver = call(box_, VEK_SYM("mousedragdelta"), m))
        ((mousefn)m)(receiver, canvas_->getView(), d.x, d.y, modifiers_of(e.mods));
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    const bool menu = e.mods.isPopupMenu() && !canvas_->getLocked() && e.getDistanceFromDragStart() < 4;
    [&] {
        canvas_->mouseUp(e, this);
        if (!self || !isActivePointer(e))
            return;
        if (!((_jbox *)box_)->b_mousedragdelta) {
            sendMouseMessage(e, VEK_SYM("mouseup"));
            return;
        }
        if (isShowing()) {
            juce::MouseInputSource source = e.source;
            source.enableUnboundedMouseMovement(false, false);
            source.setScreenPosition(localPointToGlobal(pressPoint_));
        }
        sendMouseMessage(e.withNewPosition(pressPoint_), VEK_SYM("mouseup"));
    }();
    if (self && menu) /* once the release is handled */
        canvas_->showReleaseMenu(*this);
}

void BoxComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    if (canvas_->mouseDoubleClick(e, this))
        sendMouseMessage(e, VEK_SYM("mousedoubleclick"));
}

void BoxComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    method m = nullptr;
    if (canvas_->mouseWheelMoveOverBox(e, wheel, this)) {
        void *receiver = call(box_, VEK_SYM("mousewheel"), m);
        /* a standard box's wrapper leaves the wheel to the object it holds */
        object *held = receiver ? nullptr : (object *)jbox_get_object((_jbox *)box_);
        if (held && held != box_ && (m = zgetfn(held, VEK_SYM("mousewheel"))))
            receiver = held;
        if (receiver) {
            const juce::Point<double> p = patcherPoint(e);
            const _rect r = getBoxRect();
            ((wheelfn)m)(receiver, canvas_->getView(), p.x - r.x, p.y - r.y, modifiers_of(e.mods), wheel.deltaX,
                         wheel.deltaY);
            return;
        }
    } else if (!canvas_->getLocked() && !canvas_->hasPendingLines() &&
               sendMouseMessage(e, VEK_SYM("wantsunlockedinteraction"))) {
        if (void *receiver = call(box_, VEK_SYM("mousewheeldirect"), m)) {
            ((directfn)m)(receiver, canvas_->getView(), &e, &wheel);
            return;
        }
    }
    juce::Component::mouseWheelMove(e, wheel);
}

void BoxComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    clearAnnotation();
    if (canvas_->mouseExit(e, this) && self)
        sendMouseMessage(e, VEK_SYM("mouseleave"));
    if (self && hover_) {
        hover_ = false;
        repaint();
    }
}

void BoxComponent::finishPress()
{
    if (activePointers_.empty())
        return;
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    juce::MouseEvent up(source, pressPoint_, juce::ModifierKeys::getCurrentModifiers(), 0, 0, 0, 0, 0, this, this,
                        now, pressPoint_, now, 1, false);
    mouseUp(up);
}

bool BoxComponent::boxWantsDoubleClick()
{
    if (jbox_get_vekclass((_jbox *)box_) == VEK_SYM("newobj")) {
        object *o = (object *)jbox_get_object((_jbox *)box_);
        return o && (zgetfn(o, VEK_SYM("dblclick")) || zgetfn(o, VEK_SYM("mousedoubleclick")));
    }
    return zgetfn(box_, VEK_SYM("mousedoubleclick")) != nullptr;
}

/* ---- keys ---- */

bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    const VekKeyPress press(key, repeats_.keyPressed(key) != 0);
    if (canvas_->keyPressed(key, this)) {
        std::vector<juce::KeyPress> &held = held_keys();
        if (std::find(held.begin(), held.end(), key) == held.end())
            held.push_back(key);
        if (canvas_->sendKeyMessageToObject(box_, press, VEK_SYM("key")))
            return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        canvas_->grabKeyboardFocus();
    return false;
}

void BoxComponent::sendKeyUps(bool all)
{
    std::vector<juce::KeyPress> &held = held_keys();
    for (size_t i = held.size(); i-- > 0;) {
        if (i >= held.size() || (!all && held[i].isCurrentlyDown()))
            continue;
        const juce::KeyPress key = held[i];
        held.erase(held.begin() + (long)i);
        canvas_->sendKeyMessageToObject(box_, VekKeyPress(key, false), VEK_SYM("keyup"));
    }
}

bool BoxComponent::keyStateChanged(bool isKeyDown)
{
    repeats_.keyStateChanged(isKeyDown);
    sendKeyUps(false);
    return false;
}

void BoxComponent::focusLost(FocusChangeType) { sendKeyUps(true); }

/* ---- focus ---- */

void BoxComponent::sendFocusMessage(symbol *selector)
{
    method m = nullptr;
    if (void *receiver = call(box_, selector, m))
        ((void *(*)(void *, object *))m)(receiver, canvas_->getView());
}

void BoxComponent::focusOfChildComponentChanged(FocusChangeType cause)
{
    if (hasKeyboardFocus(true))
        handleFocusGained(cause);
    else
        handleFocusLost(cause);
}

void BoxComponent::handleFocusGained(FocusChangeType cause)
{
    if (!canvas_->focusGained(cause, this)) {
        repaint();
        return;
    }
    sendFocusMessage(VEK_SYM("focusgained"));
    focusReported_ = true;
}

void BoxComponent::handleFocusLost(FocusChangeType)
{
    repaint();
    if (!focusReported_)
        return;
    focusReported_ = false;
    sendFocusMessage(VEK_SYM("focuslost"));
}
