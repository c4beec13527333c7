/* Group frames (see BoxGroupComponent.h). A frame's group pointer is only
 * compared with the live group list in sync, never followed. */
#include "ui/patcherview/BoxGroupComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/jboxgroup.h"

#include <algorithm>

BoxGroupComponent::BoxGroupComponent(PatcherComponent *canvas, object *group, long argc, atom *argv)
    : BoxScalingComponent(canvas, GroupFrame, argc, argv, false), canvasRef_(canvas), group_(group)
{
    // A new frame is unselected and so starts without handles; setSelected turns them on.
    setWantsRectangles(false);
    setAllowMoveSizingMode(false);
}

BoxGroupComponent::~BoxGroupComponent() = default;

juce::Colour BoxGroupComponent::outlineColour() const { return contrastingColour(selected_ ? 0.75f : 0.25f); }

void BoxGroupComponent::show(bool)
{
    // The safe pointer turns null when the canvas is deleted, so each use checks it.
    PatcherComponent *canvas = canvasRef_.getComponent();
    if (!canvas || canvas->getLocked())
        return;
    // The selected state picks the layer, so it must be set before this runs; setSelected calls
    // show again when it changes.
    juce::Component &layer = selected_ ? canvas->getHideWhenDraggingLayer() : canvas->getToolsLayer();
    if (getParentComponent() != &layer)
        layer.addChildComponent(this);
    toFront(false);
    updateComponentBounds();
    // A fade-out takes the alpha down to 0, and without this the frame would come back unseen.
    setAlpha(1.0f);
    setVisible(true);
}

void BoxGroupComponent::setSelected(bool selected)
{
    PatcherComponent *canvas = canvasRef_.getComponent();
    const bool changed = selected != selected_;
    selected_ = selected;
    // Set even when the selection is unchanged, as the canvas's individual selection may have
    // changed meanwhile.
    setWantsRectangles(selected && canvas && !canvas->getGroupIndividualSelection());
    // A frame that is in no layer, as after a fade, only remembers its state and is not brought
    // back by a selection.
    if (changed && getParentComponent())
        show(false);
    repaint();
}

void BoxGroupComponent::fade()
{
    if (!getParentComponent())
        return;
    // The animator fades a snapshot, so the frame itself can leave its layer at once.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, PatcherComponent::s_boxfadetime);
    setVisible(false);
    getParentComponent()->removeChildComponent(this);
}

/* ---- the canvas's frames ---- */

void BoxGroupFrames::sync()
{
    std::vector<std::unique_ptr<BoxGroupComponent>> next;
    _jpatcher *p = (_jpatcher *)canvas_->getPatcher();
    for (long i = 0, n = jboxgroup_count(p); i < n; i++) {
        object *g = (object *)jboxgroup_getat(p, i);
        long count = 0;
        atom *boxes = nullptr;
        jboxgroup_getboxes((_jboxgroup *)g, &count, &boxes);
        // Frames already moved to next leave null pointers behind, hence the test of f.
        auto it = std::find_if(frames_.begin(), frames_.end(), [g](auto &f) { return f && f->getGroup() == g; });
        if (it != frames_.end()) {
            next.push_back(std::move(*it));
            // A known group keeps its frame and its state, even with no boxes left. A new group
            // without boxes gets none, as an empty list would make the constructor take the
            // canvas's selection.
            next.back()->updateBoxes(count, boxes);
        } else if (count > 0) {
            next.push_back(std::make_unique<BoxGroupComponent>(canvas_, g, count, boxes));
        }
        sysmem_freeptr(boxes);
    }
    frames_.swap(next); /* frames of groups gone leave with `next` */
    // Selection comes first because it decides the layer into which lockChanged then shows each
    // frame.
    selectionChanged();
    lockChanged();
}

void BoxGroupFrames::selectionChanged()
{
    if (frames_.empty())
        return;
    std::vector<BoxComponent *> selected = canvas_->getSelectedBoxes();
    for (auto &f : frames_) {
        bool any = false;
        for (BoxComponent *c : selected)
            any = any || std::find(f->getBoxes().begin(), f->getBoxes().end(), c->getBox()) != f->getBoxes().end();
        f->setSelected(any);
    }
}

void BoxGroupFrames::showFrame(BoxGroupComponent &f)
{
    if (f.getBoxes().empty())
        return;
    f.show(false);
}

// Frames in no layer are skipped; show places them when they return.
void BoxGroupFrames::boxMoved(object *box)
{
    for (auto &f : frames_)
        if (std::find(f->getBoxes().begin(), f->getBoxes().end(), box) != f->getBoxes().end() &&
            f->getParentComponent())
            f->updateComponentBounds();
}

void BoxGroupFrames::boxGoing(object *box)
{
    for (auto &f : frames_) {
        // Works on a copy and hands the frame a whole new list: {a, b, c} without b becomes two
        // atoms, a and c. Losing the last box leaves an empty frame, which showFrame passes over.
        std::vector<object *> kept = f->getBoxes();
        auto it = std::find(kept.begin(), kept.end(), box);
        if (it == kept.end())
            continue;
        kept.erase(it);
        std::vector<atom> av(kept.size());
        for (size_t i = 0; i < kept.size(); i++)
            atom_setobj(&av[i], kept[i]);
        f->updateBoxes((long)av.size(), av.data());
    }
}

void BoxGroupFrames::lockChanged()
{
    // Repeated calls do no harm: fade returns at once for a frame without a parent, and show only
    // places and raises it again.
    const bool locked = canvas_->getLocked();
    for (auto &f : frames_)
        if (locked)
            f->fade();
        else
            showFrame(*f);
}

BoxGroupComponent *BoxGroupFrames::frameOf(object *group) const
{
    for (auto &f : frames_)
        if (f->getGroup() == group)
            return f.get();
    return nullptr;
}
