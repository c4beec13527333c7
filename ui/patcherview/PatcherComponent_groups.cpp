/* The canvas's box groups and its scaling tool: a grouped box selects its
 * group, a double click selects one member on its own, the group frames
 * follow the groups, the selection, the boxes and the lock, and the
 * scaling tool opens over the selection (a rubber band released with
 * Ctrl) or from the press (making room). */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxGroupComponent.h"
#include "ui/patcherview/BoxScalingComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/jboxgroup.h"

#include <algorithm>

// Remembers the box as the member picked out of its group, which handleBoxGroup consults on later
// calls. Null forgets that member but leaves the selection as it is, so the Tab key clears the
// selection separately.
void PatcherComponent::setGroupIndividualSelection(BoxComponent *box)
{
    groupIndividual_ = box;
    if (box)
        setSelectedBoxes(std::vector<BoxComponent *>{box});
}

// Returns false for a null or ungrouped box, with the selection and the list untouched, so the
// caller must deal with that box itself. With a list given, the boxes are added to it and the
// selection stays as it was.
bool PatcherComponent::handleBoxGroup(BoxComponent *box, std::vector<BoxComponent *> *into)
{
    long n = 0;
    atom *members = nullptr;
    if (!box || jboxgroup_boxes_forbox((_jbox *)box->getBox(), &n, &members) != 0 || n == 0) {
        sysmem_freeptr(members);
        return false;
    }
    std::vector<BoxComponent *> group;
    bool individual = false;
    for (long i = 0; i < n; i++)
        if (BoxComponent *c = getBoxComponent((object *)atom_getobj(members + i))) {
            group.push_back(c);
            individual = individual || c == groupIndividual_;
        }
    sysmem_freeptr(members);
    // While one member is picked out, the pick moves within its group: with A picked from A, B and
    // C, a call for B yields B alone and makes B the pick. A call for a box of another group drops
    // the pick and yields that whole group. Both happen even when a list is given.
    if (individual) {
        groupIndividual_ = box;
        group.assign(1, box);
    } else {
        groupIndividual_ = nullptr;
    }
    if (!into) {
        setSelectedBoxes(group);
        return true;
    }
    // Two boxes of one group may both be passed with the same list, so members already in it are
    // skipped.
    for (BoxComponent *c : group)
        if (std::find(into->begin(), into->end(), c) == into->end())
            into->push_back(c);
    return true;
}

BoxGroupFrames &PatcherComponent::getGroupFrames()
{
    if (!groupFrames_)
        groupFrames_ = std::make_unique<BoxGroupFrames>(this);
    return *groupFrames_;
}

void PatcherComponent::updateBoxGroups()
{
    // The frames are first created when a group exists. After that they sync even at a count of
    // zero, so that they learn of the last group going.
    if (groupFrames_ || jboxgroup_count((_jpatcher *)patcher_) > 0)
        getGroupFrames().sync();
}

void PatcherComponent::groupsBoxMoved(object *box)
{
    if (groupFrames_)
        groupFrames_->boxMoved(box);
    if (scaleTool_ && !scaleTool_->isDragging() &&
        std::find(scaleTool_->getBoxes().begin(), scaleTool_->getBoxes().end(), box) != scaleTool_->getBoxes().end()) {
        /* a replay moves the boxes one by one: the span once, at its end */
        if (controller() && jpatchercontroller_isreplaying(controller()))
            scaleToolStale_ = true;
        else
            scaleTool_->updateComponentBounds();
    }
}

void PatcherComponent::followScalingToolAfterReplay()
{
    if (!scaleToolStale_)
        return;
    // The tool may have closed during the replay, so the mark is cleared whether or not there is
    // still a tool to place.
    scaleToolStale_ = false;
    if (scaleTool_)
        scaleTool_->updateComponentBounds();
}

void PatcherComponent::groupsBoxGoing(BoxComponent *box)
{
    if (groupFrames_)
        groupFrames_->boxGoing(box->getBox());
    if (scaleTool_) {
        // This reference points into the tool, so it must not be read after the reset.
        const std::vector<object *> &held = scaleTool_->getBoxes();
        if (std::find(held.begin(), held.end(), box->getBox()) != held.end())
            scaleTool_.reset();
    }
}

void PatcherComponent::groupsViewChanged()
{
    if (groupFrames_)
        groupFrames_->lockChanged();
    if (scaleTool_ && getLocked())
        scaleTool_.reset();
}

void PatcherComponent::handleScaleMenu(int mode)
{
    // Compared before the reset, which destroys the mode: choosing the open tool's mode again just
    // closes it, while another mode replaces it.
    const bool same = scaleTool_ && scaleTool_->getScaleMode() == mode;
    scaleTool_.reset();
    if (same || getLocked() || selected_.empty())
        return;
    scaleTool_ = std::make_unique<BoxScalingComponent>(this, (BoxScalingComponent::Mode)mode, 0, nullptr, true);
}

juce::Point<double> PatcherComponent::getMouseDownCanvasPoint() const
{
    return zoom_->toPatcher(press_.downPoint.x, press_.downPoint.y);
}

/* ---- the view's message ---- */

namespace {

void boxgroupschanged(t_patcherview *x)
{
    if (x->v_component)
        x->v_component->updateBoxGroups();
}

const patcherview_message s_messages[] = {
    {"boxgroupschanged", (method)boxgroupschanged},
};

} // namespace

void patcherview_group_messages(vekclass *c) { patcherview_addmessages(c, s_messages); }
