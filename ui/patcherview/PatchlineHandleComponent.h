/* The end handles of a selected cord: a green circle near its outlet and a
 * red one near its inlet, 6 units across, on the canvas's hide-when-
 * dragging layer. A handle passes its mouse events on to the canvas, which
 * treats a press as a drag of that cord end; it follows the cord's path,
 * sitting 6.6 units along it from the end (nearer on short cords, and
 * straight above or below the end on very short ones).
 *
 * A handle never leaves the canvas in the middle of a gesture: going while
 * pressed or under the mouse, it sends the canvas the release and the exit
 * the mouse would have. */
#ifndef VEK_UI_PATCHERVIEW_PATCHLINEHANDLECOMPONENT_H
#define VEK_UI_PATCHERVIEW_PATCHLINEHANDLECOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/ZoomableComponent.h"

#include <memory>

class PatcherComponent;
class PatchlineComponent;

class PatchlineHandleComponent : public ZoomableComponent {
public:
    /* end: 0 the source (outlet) end, any other value the destination end. */
    PatchlineHandleComponent(PatcherComponent *canvas, PatchlineComponent *cord, int end);
    ~PatchlineHandleComponent() override;

    PatchlineComponent *getPatchlineComponent() const { return cord_; }
    void setPatchlineComponent(PatchlineComponent *cord) { cord_ = cord; }
    int getEnd() const { return end_; }
    /* The centre in patcher coordinates (valid once the bounds are computed). */
    juce::Point<float> getCentre() const { return centre_; }
    bool isPressed() const { return pressed_; }

    /* The 12 x 12 square round the centre; zeros without a path. */
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    /* Inside the circle. */
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void visibilityChanged() override;

private:
    void updateMouseCursor();
    void updatePath();

    PatcherComponent *canvas_;
    PatchlineComponent *cord_;
    int end_;
    juce::Point<float> centre_;
    juce::Line<float> piece_;
    std::unique_ptr<juce::Path> path_;
    juce::Colour outline_, fill_;
    bool hidden_ = false, mouseOver_ = false, pressed_ = false;
    juce::Time pressTime_;
};
#endif
