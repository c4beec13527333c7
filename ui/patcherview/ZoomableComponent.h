/* The zoom controller of one canvas and the components placed through it.
 *
 * A ZoomController maps patcher coordinates (doubles) to content pixels:
 * pixel = round(zoom * p) + world offset, where round adds 1.5e-8 before
 * rounding to the nearest integer (so halves go up). A ZoomableComponent
 * never sets its own bounds: it answers its rectangle in patcher units and
 * the controller places it, so a change of zoom or offset re-places every
 * zoomable child from the same rule and neighbours never drift apart. */
#ifndef VEK_UI_PATCHERVIEW_ZOOMABLECOMPONENT_H
#define VEK_UI_PATCHERVIEW_ZOOMABLECOMPONENT_H

#include "ui/widgets/ViewHolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* The canvas's rounding: halves go up, and values a hair below a half are
 * taken as the half they stand for. */
inline int vek_round(double v) { return (int)std::floor(v + 1.5e-8 + 0.5); }

/* Takes a component from its parent, looking for it from the last child: a
 * parent's own removal looks from the first, slow for a late child among
 * very many siblings. With a hint, where the last one taken stood (which
 * becomes this one's place), it looks there first: siblings taken in their
 * order are found at once. Untold, the child is hidden first: the parent
 * repaints where it was but has no children-changed call, and the window
 * system is not asked whether the window shows (a round trip a child). */
void take_from_parent(juce::Component &c, int *hint = nullptr, bool tell = true);

class ZoomController {
public:
    explicit ZoomController(juce::Component *content) : content_(content) {}

    double getZoom() const { return zoom_; }
    /* Sets the zoom, the transforms, and re-places every zoomable component
     * under the content. */
    void ZoomTo(double zoom);
    juce::Point<int> getWorldOffset() const { return offset_; }
    /* Re-places the zoomable components when the offset changes. */
    void setWorldOffset(juce::Point<int> offset);
    const juce::AffineTransform &getTransform() const { return transform_; }
    const juce::AffineTransform &getInverse() const { return inverse_; }
    juce::Component *getContent() const { return content_; }
    int getAnimationTime() const { return animationTime_; }
    void setAnimationTime(int ms) { animationTime_ = ms; }

    /* patcher -> content pixels, and content pixels -> patcher. */
    juce::Point<int> toContent(double x, double y) const;
    juce::Point<double> toPatcher(double x, double y) const;
    /* The content rectangle spanned by a patcher rectangle's corners. */
    juce::Rectangle<int> toContent(double x, double y, double w, double h) const;

    /* Re-places every zoomable descendant of the content. */
    void updateAll();

private:
    juce::Component *content_;
    double zoom_ = 1.0;
    juce::Point<int> offset_;
    juce::AffineTransform transform_, inverse_;
    int animationTime_ = 0;
};

class ZoomableComponent : public juce::Component, public ZoomedComponent {
public:
    explicit ZoomableComponent(ZoomController &zoom) : zoom_(zoom) {}

    ZoomController &getZoomController() const { return zoom_; }
    double getDrawingZoom() const override { return zoom_.getZoom(); }
    /* The component's rectangle in patcher units. */
    virtual void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) = 0;
    /* The content bounds the controller gives the rectangle above. */
    juce::Rectangle<int> getComponentBounds();
    /* Places the component at getComponentBounds. */
    virtual void updateComponentBounds();
    /* Moves or sizes the component. A visible one is hidden for the change,
     * so that setBounds does not ask the window system whether it shows (a
     * round trip to the X server a component); the old and the new area
     * are repainted as setBounds repaints them. Components whose showing
     * others hear of, or holding the keyboard focus, are set plainly. */
    void place(const juce::Rectangle<int> &bounds);
    /* Whether place may hide the component for a change of its bounds. */
    virtual bool placesQuietly() const { return true; }
    /* Whether the component was painted at least once. */
    bool hasBeenPainted() const { return painted_; }

    /* Paints with the transform from the component's patcher units (origin
     * at its top-left pixel) to its pixels. */
    virtual void paint(juce::Graphics &g, const juce::AffineTransform &transform);
    virtual void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform);
    void paint(juce::Graphics &g) final;
    void paintOverChildren(juce::Graphics &g) final;

private:
    ZoomController &zoom_;
    bool painted_ = false;
};

#endif
