/* The on-screen component of one patch cord in one view (a minimal one:
 * it paints and follows its cord; selection, handles and badges come
 * later). The cord paints itself through its class's "paint" (view,
 * hilite, hover) inside a context over the component, in patcher units
 * from the component's top-left corner; a cord class without "paint" is
 * drawn as a straight 1-pixel line from its outlet to its inlet.
 *
 * The component's rectangle is the cord's "getbounds" when the class has
 * it, else the box spanned by its two ends grown by a margin, so the line
 * and its end caps always lie inside. */
#ifndef VEK_UI_PATCHERVIEW_PATCHLINECOMPONENT_H
#define VEK_UI_PATCHERVIEW_PATCHLINECOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/ZoomableComponent.h"

class PatcherComponent;

class PatchlineComponent : public ZoomableComponent {
public:
    static constexpr double margin = 4.0;

    PatchlineComponent(PatcherComponent *canvas, object *line);

    object *getObject() const { return line_; }
    PatcherComponent *getCanvas() const { return canvas_; }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    /* Cords are hit-tested by the canvas, never by their components. */
    bool hitTest(int, int) override { return false; }

private:
    PatcherComponent *canvas_;
    object *line_;
};
#endif
