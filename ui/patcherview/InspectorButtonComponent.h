/* The round button the canvas shows beside a box while the pointer is on
 * the box's left edge (unlocked views): a press opens the box's action
 * menu. It follows the box as it moves and forgets it when it goes; the
 * canvas owns it and deletes it when the pointer moves elsewhere, on
 * Escape, on a press and when the view locks. */
#ifndef VEK_UI_PATCHERVIEW_INSPECTORBUTTONCOMPONENT_H
#define VEK_UI_PATCHERVIEW_INSPECTORBUTTONCOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/ZoomableComponent.h"

class BoxComponent;

class InspectorButtonComponent : public ZoomableComponent, private juce::ComponentListener {
public:
    explicit InspectorButtonComponent(BoxComponent *box);
    ~InspectorButtonComponent() override;

    BoxComponent *getBoxComponent() const { return box_; }
    bool isPressed() const { return pressed_; }
    /* 18 pixels square, its middle 0.8 of its size left of the box's left edge. */
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &c) override;

    bool pressed_ = false;
    BoxComponent *box_;
    juce::DropShadowEffect shadow_;
};

#endif
