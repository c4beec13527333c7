/* Event routing of a box component: every press, drag and release goes to
 * the canvas first, which answers whether the box's class gets it too
 * (in a locked view it does). A class gets "mousedrag" and "mouseup" only
 * for a press it got "mousedown" for, so it never sees half a gesture.
 *
 * Mouse messages are direct calls (view, x, y, modifiers), the point in
 * patcher units from the top-left corner of the box's rectangle; key
 * messages are (view, key code, modifiers, character) with the kernel's
 * codes. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/windows/jkeyboard.h"

namespace {

using mousefn = void *(*)(void *, object *, double, double, long);
using keyfn = void *(*)(void *, object *, long, long, long);

long modifiers_of(const juce::ModifierKeys &mods) { return vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(mods), 0); }

} // namespace

long BoxComponent::sendMouseMessage(const juce::MouseEvent &e, symbol *selector)
{
    method m = object_method_direct_getmethod(box_, selector);
    void *receiver = object_method_direct_getobject(box_, selector);
    if (!m || !receiver)
        return 0;
    const juce::Point<float> p = e.position + getPosition().toFloat();
    const juce::Point<double> canvas = getZoomController().toPatcher(p.x, p.y);
    const _rect r = getBoxRect();
    return (long)(t_ptr_int)((mousefn)m)(receiver, canvas_->getView(), canvas.x - r.x, canvas.y - r.y,
                                         modifiers_of(e.mods));
}

bool BoxComponent::hitTest(int x, int y)
{
    if (!Component::hitTest(x, y))
        return false;
    const int m = getMarginForScreen();
    return getLocalBounds().reduced(m).contains(x, y);
}

void BoxComponent::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (!getWantsKeyboardFocus() && canvas_->getContent().isShowing())
        canvas_->getContent().grabKeyboardFocus(); /* the canvas's keys stay in reach */
    if (!canvas_->mouseDownOnBox(e, this) || !self)
        return;
    pressActive_ = true;
    pressPoint_ = e.position;
    lastDrag_ = e.getPosition();
    sendMouseMessage(e, VEK_SYM("mousedown"));
}

void BoxComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!pressActive_ || !canvas_->mouseDragOnBox(e, this))
        return;
    if (!((_jbox *)box_)->b_mousedragdelta) {
        sendMouseMessage(e, VEK_SYM("mousedrag"));
        return;
    }
    const juce::Point<int> now = e.getPosition();
    if (now == lastDrag_)
        return;
    const juce::Point<int> d = now - lastDrag_;
    lastDrag_ = now;
    symbol *sel = VEK_SYM("mousedragdelta");
    if (method m = object_method_direct_getmethod(box_, sel))
        ((mousefn)m)(object_method_direct_getobject(box_, sel), canvas_->getView(), d.x, d.y, modifiers_of(e.mods));
}

void BoxComponent::mouseUp(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    canvas_->mouseUpOnBox(e, this);
    if (!self || !pressActive_)
        return;
    pressActive_ = false;
    sendMouseMessage(e, VEK_SYM("mouseup"));
}

void BoxComponent::finishPress()
{
    if (!pressActive_)
        return;
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    juce::MouseEvent up(source, pressPoint_, juce::ModifierKeys::getCurrentModifiers(), 0, 0, 0, 0, 0, this, this,
                        now, pressPoint_, now, 1, false);
    mouseUp(up);
}

bool BoxComponent::keyPressed(const juce::KeyPress &key)
{
    if (canvas_->keyPressedOnBox(key, this)) {
        symbol *sel = VEK_SYM("key");
        method m = object_method_direct_getmethod(box_, sel);
        if (m && ((keyfn)m)(object_method_direct_getobject(box_, sel), canvas_->getView(),
                            vek_keycode_from_juce_keycode(key.getKeyCode()),
                            vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(key.getModifiers()), 0),
                            vek_character_from_juce_keypress(key)))
            return true;
    }
    if (canvas_->handleCanvasKey(key))
        return true;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        canvas_->getContent().grabKeyboardFocus();
    return false;
}
