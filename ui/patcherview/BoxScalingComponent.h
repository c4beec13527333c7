/* The scaling tool: a frame around a set of boxes with eight handles.
 * Dragging a handle maps every box of the set from the frame's starting
 * rectangle to the new one (its place, and by the mode and Ctrl its size
 * and font); dragging inside the frame moves the set. The corners of cords
 * joining boxes of the set follow. Mode 0 scales the selection (opened by
 * a rubber band released with Ctrl), mode 1 is a box group's frame
 * (BoxGroupComponent), mode 2 makes room: it takes every box below and to
 * the right of the press and moves them.
 *
 * Every change goes through the canvas's move gesture, so one drag is one
 * undo step; the boxes' start rectangles are the gesture's properties. */
#ifndef VEK_UI_PATCHERVIEW_BOXSCALINGCOMPONENT_H
#define VEK_UI_PATCHERVIEW_BOXSCALINGCOMPONENT_H
#include "kernel/vek.h"
#include "ui/patcherview/CanvasGesture.h"
#include "ui/patcherview/ZoomableComponent.h"

#include <vector>

class PatcherComponent;

class BoxScalingComponent : public ZoomableComponent {
public:
    enum Mode { ScaleSelection = 0, GroupFrame = 1, MakeSpace = 2 };

    /* Over the boxes given (the canvas's selection when none are); in mode 2
     * from the canvas's press point. Added to the canvas's layer when asked. */
    BoxScalingComponent(PatcherComponent *canvas, Mode mode, long n, atom *boxes, bool addToLayer);
    ~BoxScalingComponent() override;

    Mode getScaleMode() const { return mode_; }
    PatcherComponent *getCanvas() const { return canvas_; }
    /* The set becomes these boxes (not in mode 2); the frame follows them. */
    void updateBoxes(long n, atom *boxes);
    const std::vector<object *> &getBoxes() const { return boxes_; }
    /* Mode 2: the boxes whose two-thirds point lies beyond the frame's
     * origin become the set and the canvas's selection. */
    void selectObjectsBelowAndToTheRight();
    /* The frame in patcher coordinates (the boxes' span in modes 0 and 1). */
    _rect getFrame() const { return frame_; }
    bool isDragging() const { return started_; }
    /* The handle (CanvasGesture.h's SizingMode) at a point of the
     * component: 0 to 7 the handles, 8 inside (when moving is allowed), 9 none. */
    SizingMode sizingModeForPosition(int x, int y) const;
    void setAllowMoveSizingMode(bool allow) { allowMove_ = allow; }
    void setWantsRectangles(bool wants);
    /* A colour of its own instead of the one contrasting with the patcher's
     * editing background. */
    void setCustomColour(juce::Colour c);

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    static constexpr double kMargin = 6.0;
    static constexpr float kHandleSize = 6.0f;

protected:
    /* The outline's colour: the custom one, else the colour contrasting
     * with the patcher's editing background at alpha 0.75. */
    virtual juce::Colour outlineColour() const;
    juce::Colour contrastingColour(float alpha) const;
    /* Scales the set to a frame (patcher coordinates) from the drag start. */
    void scaleTo(const _rect &to, bool command);

private:
    void beginDrag();
    /* The other children of the hide-when-dragging layer (the boxes' sizing
     * handles) hide while a drag lasts, and show again after it. */
    void hideOthersWhileDragging(bool hide);
    std::vector<juce::Component::SafePointer<juce::Component>> hidden_;
    void moveMidpoints(const _rect &to);
    /* The clue window's label of the step: the offset of a move, or the
     * frame's size as percentages of its start. */
    void showLabel(bool command);
    juce::Component &layer() const;

    PatcherComponent *canvas_;
    Mode mode_;
    std::vector<object *> boxes_;
    std::vector<object *> cords_;           /* both ends in the set */
    std::vector<std::vector<double>> midpoints_; /* each cord's corners at the drag start */
    /* Each box's growth flags, read at the first step of a drag over the
     * current set: they are asked of every box at every step otherwise. */
    struct Growth {
        bool growy, growboth, nogrow;
    };
    std::vector<Growth> growth_;
    _rect frame_ = {0, 0, 0, 0}, startFrame_ = {0, 0, 0, 0};
    bool started_ = false;
    bool moved_ = false;
    SizingMode handle_ = SizingNone;
    bool customColourSet_ = false;
    juce::Colour colour_;
    bool wantsRectangles_ = true;
    bool allowMove_ = true;
};

#endif
