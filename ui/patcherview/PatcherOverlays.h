/* Small overlays over a canvas's boxes and cords: the badge a box shows
 * while something it takes is dragged over it, and the button that
 * deletes a cord in a locked view whose patcher has "lockededit" on
 * (shown by LockedCordEditListener while the pointer is on the cord). */
#ifndef VEK_UI_PATCHERVIEW_PATCHEROVERLAYS_H
#define VEK_UI_PATCHERVIEW_PATCHEROVERLAYS_H

#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/ZoomableComponent.h"
#include "kernel/types.h"

#include <functional>
#include <memory>

class BoxComponent;
class PatchlineComponent;
typedef struct _jsvg t_jsvg;

/* A size x size circle in the box's top-right corner holding the drawing
 * the source object names in its answer to "drawdragoverfeedback". */
class DragoverFeedbackBadgeComponent : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent *box, object *source, float size);
    ~DragoverFeedbackBadgeComponent() override;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    /* Made in the canvas's patching tools layer, 16 units. */
    static std::unique_ptr<DragoverFeedbackBadgeComponent> show(BoxComponent *box, object *source);
    t_jsvg *getDrawable() const { return drawable; }
    object *getSource() const { return source; }

private:
    BoxComponent *box;
    object *source;
    float size;
    juce::DropShadowEffect shadow;
    t_jsvg *drawable = nullptr; /* the cache's, made on the first paint */
};

/* A red round button with a white X: a click frees the cord, leaving it
 * takes the button away and leaves the cord. Either way it calls gone,
 * which deletes it. */
class PatchlineDeleterComponent : public ZoomableComponent {
public:
    PatchlineDeleterComponent(PatcherComponent *pc, PatchlineComponent *cord, int x, int y,
                              std::function<void(PatchlineDeleterComponent *)> gone);
    ~PatchlineDeleterComponent() override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    PatchlineComponent *getCord() const { return cord; }
    bool isPressed() const { return pressed; }
    void forgetCord() { cord = nullptr; }

    static constexpr float size = 13;

private:
    PatcherComponent *patcherComponent;
    PatchlineComponent *cord;
    int x, y;
    juce::DropShadowEffect shadow;
    bool pressed = false;
    std::function<void(PatchlineDeleterComponent *)> gone;
};

/* Shows the cord deleter under the pointer on a cord of a locked view
 * whose patcher has "lockededit" on. */
class LockedCordEditListener : public PatcherComponentListener {
public:
    explicit LockedCordEditListener(PatcherComponent *pc) : patcherComponent(pc) {}
    ~LockedCordEditListener() override;
    void mouseEnterLineLocked(PatcherComponent *pc) override;
    void mouseExitLineLocked(PatcherComponent *) override {}
    void freeingLine(PatcherComponent *pc, juce::Component *c) override;
    PatchlineDeleterComponent *getDeleter() const { return deleter.get(); }

private:
    PatcherComponent *patcherComponent;
    std::unique_ptr<PatchlineDeleterComponent> deleter;
};

#endif
