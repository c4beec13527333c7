/* The on-screen component of one patch cord in one view. The cord paints
 * itself through its class's "paint" (view, hilite, hover) inside a context
 * whose origin is the content's, so the cord's path (in patcher
 * coordinates) lands where the zoom controller puts it; a cord class
 * without "paint" is drawn as a straight 1-pixel line from its outlet to
 * its inlet. The component takes no clicks: the canvas hit-tests cords
 * through intersects, which asks the cord's "hittest", so the hit area
 * follows the drawn path.
 *
 * The component's rectangle is the cord's "getbounds" when the class has
 * it, else the box spanned by its two ends grown by a margin, so the line
 * and its end caps always lie inside. */
#ifndef VEK_UI_PATCHERVIEW_PATCHLINECOMPONENT_H
#define VEK_UI_PATCHERVIEW_PATCHLINECOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/SelectableComponent.h"

#include <memory>
#include <vector>

class PatcherComponent;
class PatchlineHandleComponent;
class PatchlineBadgeComponent;
class PatchlineInfoBadgeComponent;
class PatchlineMessageAnimation;

class PatchlineComponent : public SelectableComponent {
public:
    static constexpr double margin = 4.0;
    /* The largest cord area, in pixels, drawn from an image of its own. */
    static constexpr long s_maxcachedpixels = 64 * 1024;
    /* The component property marking cord components. */
    static const juce::Identifier PROP_PATCHLINECOMPONENT;

    PatchlineComponent(PatcherComponent *canvas, object *line);
    /* The handles go last first (the canvas's hovered one included). */
    ~PatchlineComponent() override;

    object *getObject() const override { return line_; }
    PatcherComponent *getCanvas() const { return canvas_; }
    /* The symbol "patchline": the kind of selectable this is. */
    symbol *getType() const override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    /* A square of round(3.5 zoom) pixels (at least 1) round the point, against the cord. */
    bool hitTest(int x, int y) override;
    /* Whether the cord crosses r (cord-layer coordinates) or lies wholly in
     * it; the crossing segment goes to *segment when given (not set when
     * the cord is wholly inside). */
    bool intersects(const juce::Rectangle<int> &r, int *segment);
    /* Selected: a handle at each end; deselected: the handles go, except
     * the canvas's hovered one, which a drag of that end still uses. */
    void selectionStatusChanged(bool selected) override;
    const std::vector<std::unique_ptr<PatchlineHandleComponent>> &getHandles() const { return handles_; }
    /* Refreshes the bounds of the handles that show; a small cord is
     * drawn from a picture of its own (BoxImageCache). */
    void resized() override;
    /* Places the cord again after its points changed and repaints it. The
     * picture stays when the cord's path only moved by whole pixels during
     * a move or size gesture, unselected, not under the pointer and not
     * animated: then it is the picture a repaint would make. */
    void followCord();
    /* Makes the picture anew (none for a large cord). */
    void freeCachedImage();
    void setMouseIsOver(bool over);
    /* The outlet and inlet the cord joins shown highlighted on their boxes (off: none). */
    void hiliteConnectedInletAndOutlet(bool on);
    /* The handle becomes this cord's (a drag of it goes on with a new cord). */
    void movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *handle);
    bool getMouseIsOver() const { return mouseOver_; }
    /* The longest straight run between consecutive points of "allpoints"
     * (the first of equal ones), in patcher coordinates; zeros with fewer
     * than two points. */
    void getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2);

    /* ---- watchpoint display (PatchlineComponent_badges.cpp) ---- */
    /* Told synchronously whenever the component is placed again. */
    juce::ChangeBroadcaster &getChanges() { return changes_; }
    void updateComponentBounds() override;
    /* The badge while the cord has a watchpoint or is disabled. */
    void updateBadge();
    PatchlineBadgeComponent *getBadge() const { return badge_.get(); }
    /* The channel-count badge while the pointer is over a multichannel cord. */
    void showTemporaryBadge(bool show);
    PatchlineInfoBadgeComponent *getTemporaryBadge() const { return infoBadge_.get(); }
    /* Follows the cord's pulse: a dot runs to the badge while it is on, and on once when it goes off. */
    void pulsateChanged();
    PatchlineMessageAnimation *getAnimation() const { return animation_.get(); }
    void animationEnded();
    /* The watchpoint reported a message: its bubble shows it at the badge. */
    void showWatchpointMessage();
    juce::Component *getWatchpointBubble() const { return watchpointBubble_.getComponent(); }

private:
    PatcherComponent *canvas_;
    object *line_;
    bool mouseOver_ = false;
    /* What the picture was painted from: the path (each element's kind,
     * then its points, in patcher coordinates), the zoom, the content's
     * offset and the component's place. */
    struct Painted {
        std::vector<float> path;
        double zoom = 0;
        juce::Point<int> offset, position;
        /* Whether `now` is this moved by whole units, the move in pixels. */
        bool movedBy(const Painted &now, juce::Point<int> &pixels) const;
    };
    Painted painted_;
    Painted paintedNow() const;
    void placeCord(const juce::Rectangle<int> &bounds);
    void applyBuffering(bool on);
    std::vector<std::unique_ptr<PatchlineHandleComponent>> handles_;
    juce::ChangeBroadcaster changes_;
    std::unique_ptr<PatchlineBadgeComponent> badge_;
    std::unique_ptr<PatchlineInfoBadgeComponent> infoBadge_;
    std::unique_ptr<PatchlineMessageAnimation> animation_;
    juce::Component::SafePointer<juce::Component> watchpointBubble_; /* deletes itself when hidden */
};
#endif
