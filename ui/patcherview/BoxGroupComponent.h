/* The frame of a box group in one canvas, and the canvas's set of them.
 *
 * A BoxGroupComponent is a scaling tool in its group mode drawn around the
 * group's boxes, in the colour contrasting with the patcher's editing
 * background: at alpha 0.75 while the group is selected, 0.25 otherwise.
 * Its handles scale the group's spacing (with Ctrl its sizes too).
 *
 * BoxGroupFrames keeps one frame for each group of the canvas's patcher
 * (patcher/jboxgroup.h): made again from the group list whenever the view
 * hears "boxgroupschanged", selected with the canvas's selection, placed
 * again when a member moves, faded out while the view is locked. The
 * frames hold boxes, never group objects, beyond one sync, so a group or
 * box freed meanwhile is never touched. */
#ifndef VEK_UI_PATCHERVIEW_BOXGROUPCOMPONENT_H
#define VEK_UI_PATCHERVIEW_BOXGROUPCOMPONENT_H
#include "ui/patcherview/BoxScalingComponent.h"

#include <memory>
#include <vector>

class BoxGroupComponent : public BoxScalingComponent {
public:
    /* argv: the group's boxes as object atoms (the canvas's selection when
     * there are none). */
    BoxGroupComponent(PatcherComponent *canvas, object *group, long argc, atom *argv);
    ~BoxGroupComponent() override;

    object *getGroup() const { return group_; }
    bool isGroupSelected() const { return selected_; }
    /* Into the canvas's layer for its state, placed, shown at once. */
    void show(bool unused);
    /* Selected: the handles show (unless a member is selected on its own)
     * and the frame sits over the boxes' sizing handles; else no handles. */
    void setSelected(bool selected);
    /* Fades out over the canvas's box fade time and leaves its layer. */
    void fade();

protected:
    juce::Colour outlineColour() const override;

private:
    juce::Component::SafePointer<PatcherComponent> canvasRef_;
    object *group_;
    bool selected_ = false;
};

class BoxGroupFrames {
public:
    explicit BoxGroupFrames(PatcherComponent *canvas) : canvas_(canvas) {}
    /* One frame for each group of the patcher, with the groups' members. */
    void sync();
    /* Each frame selected when any of its boxes is. */
    void selectionChanged();
    /* The frames holding the box follow it. */
    void boxMoved(object *box);
    /* The box goes: no frame holds it any more. */
    void boxGoing(object *box);
    /* Locked: the frames fade out; unlocked: they show where the boxes are. */
    void lockChanged();
    const std::vector<std::unique_ptr<BoxGroupComponent>> &getFrames() const { return frames_; }
    /* The frame of a group, null when it has none. */
    BoxGroupComponent *frameOf(object *group) const;

private:
    void showFrame(BoxGroupComponent &f);
    PatcherComponent *canvas_;
    std::vector<std::unique_ptr<BoxGroupComponent>> frames_;
};

#endif
