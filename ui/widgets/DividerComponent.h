/* The vertical bar between a patcher window's patcher area and its drawer.
 * Dragging it sideways asks its listener for a new drawer width: the width
 * at the press minus the horizontal distance dragged, kept between 0 and
 * the parent's width less the bar's own, so the drawer never goes negative
 * or pushes the bar out of the frame. Its colour follows whether its
 * window is active. */
#ifndef VEK_UI_WIDGETS_DIVIDERCOMPONENT_H
#define VEK_UI_WIDGETS_DIVIDERCOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class DividerComponentListener {
public:
    virtual ~DividerComponentListener() = default;
    virtual void dividerBarDragStart() = 0;
    /* The width the drawer should take, and its current height. */
    virtual void dividerBarDragged(int width, int height) = 0;
    /* The drawer's bounds at the press. */
    virtual void dividerBarDragStop(const juce::Rectangle<int> &startBounds) = 0;
};

class DividerComponent : public juce::Component {
public:
    /* resized is the drawer (not owned); either may be null. */
    DividerComponent(juce::Component *resized, DividerComponentListener *listener);
    void setResizedComponent(juce::Component *c) { resized_ = c; }
    void setListener(DividerComponentListener *l) { listener_ = l; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override;
    /* "toolbar_divider_active" in an active, active document or floating
     * window, else "toolbar_divider_inactive". */
    void paint(juce::Graphics &g) override;

private:
    juce::Rectangle<int> start_;
    juce::Component *resized_;
    DividerComponentListener *listener_;
};
#endif
