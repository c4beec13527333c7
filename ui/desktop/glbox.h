/* The native view box (glbox.cpp): the kernel class "jglbox", made by an
 * owner object with jglbox_new through object_new(nobox, "jglbox", owner),
 * and its component in a patcher view. */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_extra/juce_gui_extra.h>

class GLBoxComponent : public juce::XEmbedComponent, public juce::ComponentMovementWatcher {
public:
    GLBoxComponent(object *jglbox, object *view, juce::Component *patcher, juce::Component *box);
    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void mouseDoubleClick(const juce::MouseEvent &) override;
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged() override;
    void componentPeerChanged() override {}
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    /* The X11 window a native drawer puts its window in. */
    unsigned long nativeView();
    /* Its box object went (or made another): tell nobody any more. */
    void forgetBox() { jglbox = nullptr; }

private:
    void forward(void (juce::Component::*fn)(const juce::MouseEvent &), const juce::MouseEvent &e);
    object *owner() const;
    object *jglbox;
    object *view;
    juce::Component::SafePointer<juce::Component> boxComponent;
};

/* The component of a "jglbox" in its current view, or null. */
GLBoxComponent *jglbox_getcomponent(object *x);

VEK_BEGIN_C
VEK_API void jglbox_initclass(void);
VEK_END_C
