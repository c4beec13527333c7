/* Moving boxes with the mouse: begin remembers each box's starting
 * rectangle (as properties of its component) and opens one transaction,
 * each step sets every box to its start plus the gesture's total offset,
 * and the finish records one rectangle change per box through the
 * controller and closes the transaction, so a drag is one undo step.
 *
 * The start properties exist exactly between begin and finish, on the
 * components of the move or size gesture's boxes. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatchline.h"

#include <cmath>
#include <string>

// Runs a box drag as a gesture held in gesture_, with its undo step in step_. beginMoveBoxes fills
// the gesture's box list, moveBoxes places those boxes afresh on each mouse step, and endMoveBoxes
// takes the list out and hands it to finishMoveOrSizeObjects, which closes or cancels the step. A
// step without a running move does nothing, while an end without one still closes the step, with
// no boxes to record. Cord corners follow only when the patching rectangles are the ones being
// edited.
const juce::Identifier PatcherComponent::PROP_START_X("PROP_START_X");
const juce::Identifier PatcherComponent::PROP_START_Y("PROP_START_Y");
const juce::Identifier PatcherComponent::PROP_START_WIDTH("PROP_START_WIDTH");
const juce::Identifier PatcherComponent::PROP_START_HEIGHT("PROP_START_HEIGHT");

// The mode is read afresh on each call, so begin, step and finish agree on the rectangle only
// while the view stays in one mode.
symbol *PatcherComponent::editedRect() const
{
    return getPresentation() ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
}

void PatcherComponent::showCordHandles(bool show)
{
    // Hiding passes over a pressed handle, so the one being dragged stays visible; showing reaches
    // every handle.
    for (auto &c : lines_)
        for (auto &h : c->getHandles())
            if (show || !h->isPressed())
                h->setVisible(show);
}

void PatcherComponent::beginMoveSelectedBoxes(bool byPointer)
{
    if (object_attr_getchar(view_, VEK_SYM("ismappingenabled")) || selected_.empty())
        return;
    beginMoveBoxes(selected_, byPointer);
}

std::vector<BoxComponent *> PatcherComponent::getGestureBoxes() const
{
    if (const MoveGesture *g = gesture<MoveGesture>())
        return g->boxes;
    if (const SizeGesture *g = gesture<SizeGesture>())
        return g->boxes;
    return {};
}

/* Each box's starting rectangle into its start properties, from the last
 * box to the first; boxes whose rectangle cannot be read are left out. */
void PatcherComponent::addGestureBoxes(BoxesGesture &g, const std::vector<BoxComponent *> &boxes)
{
    symbol *attr = editedRect();
    // The finish walks this list backwards again, so boxes A, B, C are stored as C, B, A and reach
    // the controller as A, B, C. The gesture's front box is thus the last one given.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        _rect r;
        // A box left out here gets no start properties and must stay off the list too, since the
        // steps and the finish read those properties for every listed box.
        if (jbox_get_rect_for_sym((_jbox *)(*it)->getBox(), attr, &r) != VEK_ERR_NONE)
            continue;
        juce::NamedValueSet &p = (*it)->getProperties();
        p.set(PROP_START_X, r.x), p.set(PROP_START_Y, r.y);
        p.set(PROP_START_WIDTH, r.width), p.set(PROP_START_HEIGHT, r.height);
        g.boxes.push_back(*it);
        (*it)->repaint();
    }
}

void PatcherComponent::beginMoveBoxes(const std::vector<BoxComponent *> &boxes, bool byPointer)
{
    // A begin during a running move ends that move, keeping its result, and starts no new one.
    if (gesture<MoveGesture>()) {
        endMoveBoxes(false);
        return;
    }
    MoveGesture &g = startGesture<MoveGesture>();
    step_.beginLocalized(boxes.size() > 1 ? VEK_SYM("moveboxes") : VEK_SYM("movebox"));
    addGestureBoxes(g, boxes);
    showCordHandles(false);
    object_notify(view_, VEK_SYM("startmoveboxes"), nullptr);
    // Stays set until finishMoveOrSizeObjects clears it.
    press_.editDrag = true;
    for (auto &l : componentListeners_)
        l->moveBoxBegin(this, byPointer);
}

/* A coordinate snapped to whole view pixels, and to integers when the
 * patcher wants them. */
double PatcherComponent::snapCoordinate(double v) const
{
    // At zoom 2, 10.3 becomes 20.6 view pixels, rounds to 21 and comes back as 10.5, which the
    // integer setting then rounds once more.
    const double z = zoom_->getZoom();
    v = std::round(v * z) / z;
    return object_attr_getchar(patcher_, VEK_SYM("integercoordinates")) ? roundHalfAway(v) : v;
}

void PatcherComponent::moveBoxes(double dx, double dy)
{
    MoveGesture *g = gesture<MoveGesture>();
    // This return stands above beginPlacing and jpatcher_beginbulkupdate, so each of them is
    // always matched by its closing call below.
    if (!g || g->boxes.empty())
        return;
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    // Shift holds the move to its larger axis while the other offset is under 10: (30, 4) becomes
    // (30, 0), but (30, 12) moves both ways. Command held as well turns this off.
    if (mods.isShiftDown() && !mods.isCommandDown()) {
        if (std::fabs(dx) >= std::fabs(dy) && std::fabs(dy) < 10)
            dy = 0;
        else if (std::fabs(dx) < std::fabs(dy) && std::fabs(dx) < 10)
            dx = 0;
    }
    symbol *attr = editedRect();
    _jbox *first = (_jbox *)g->boxes.front()->getBox();
    _rect before;
    // Has to be read before the loop moves the box: moveCordCorners subtracts it from the new
    // position.
    jbox_get_patching_rect(first, &before);
    beginPlacing();
    jpatcher_beginbulkupdate((_jpatcher *)patcher_);
    for (BoxComponent *c : g->boxes) {
        const juce::NamedValueSet &p = c->getProperties();
        _rect r;
        // The current rectangle is read so that width and height go back unchanged; only x and y
        // are replaced.
        jbox_get_rect_for_sym((_jbox *)c->getBox(), attr, &r);
        // Adding the total offset to the stored start keeps the rounding of one step from piling
        // up in the next.
        r.x = snapCoordinate((double)p[PROP_START_X] + dx);
        r.y = snapCoordinate((double)p[PROP_START_Y] + dy);
        jbox_set_rect_for_sym((_jbox *)c->getBox(), attr, &r);
    }
    jpatcher_finishbulkupdate((_jpatcher *)patcher_);
    for (auto &l : componentListeners_)
        l->movedBox(this);
    updateDragoverFeedback(false);
    if (attr == VEK_SYM("patching_rect"))
        moveCordCorners(*g, first, before);
    // Cleared after the corners have moved, because moveCordCorners passes it on as 1 for the
    // first step and 0 for later ones.
    g->first = false;
    endPlacing();
}

/* The corners of the cords joining moved boxes follow the first box's step. */
void PatcherComponent::moveCordCorners(MoveGesture &g, _jbox *first, const _rect &before)
{
    std::vector<atom> boxes(g.boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&boxes[i], g.boxes[i]->getBox());
    long n = 0;
    atom *lines = nullptr;
    if (jpatcher_getfullyconnectedlines((_jpatcher *)patcher_, (long)boxes.size(), boxes.data(), &n, &lines) != 0 ||
        !lines)
        return;
    // The corners get this step's distance, not the total: a first box going from 100 to 103 and
    // then to 107 sends 3 and then 4. Measuring the box itself makes the corners follow its
    // snapped position.
    _rect now;
    jbox_get_patching_rect(first, &now);
    for (long i = 0; i < n; i++)
        if (jpatchline_get_nummidpoints((_jpatchline *)atom_getobj(lines + i)) > 0 && controller())
            jpatchercontroller_movelines(controller(), g.first ? 1 : 0, 1, lines + i, now.x - before.x,
                                         now.y - before.y);
    // The list from jpatcher_getfullyconnectedlines is released here, after its last use.
    sysmem_freeptr(lines);
}

void PatcherComponent::endMoveBoxes(bool cancel)
{
    beginPlacing();
    std::vector<BoxComponent *> boxes;
    if (MoveGesture *g = gesture<MoveGesture>()) {
        updateDragoverFeedback(true);
        // Listeners hear of the end while the gesture still exists, so getGestureBoxes still gives
        // them the moved boxes.
        for (auto &l : componentListeners_)
            l->moveBoxEnd(this);
        // The list is swapped out first because g points into gesture_ and is gone once the next
        // line replaces its content.
        boxes.swap(g->boxes);
        gesture_.emplace<std::monostate>();
    }
    object_notify(view_, VEK_SYM("endmoveboxes"), nullptr);
    finishMoveOrSizeObjects(std::move(boxes), cancel);
    showCordHandles(true);
    for (PatchlineComponent *c : selectedLines_)
        c->repaint();
    endPlacing();
}

void PatcherComponent::finishMoveOrSizeObjects(std::vector<BoxComponent *> boxes, bool cancel)
{
    symbol *attr = editedRect();
    std::vector<atom> moved;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        juce::NamedValueSet &p = (*it)->getProperties();
        const _rect start = {(double)p[PROP_START_X], (double)p[PROP_START_Y], (double)p[PROP_START_WIDTH],
                             (double)p[PROP_START_HEIGHT]};
        // 0 stands for no stored font size, as in a move, where addGestureBoxes sets none.
        const double font = p.contains(PROP_START_FONTSIZE) ? (double)p[PROP_START_FONTSIZE] : 0;
        // Runs for a cancelled gesture too, ahead of step_.cancel. Without an open step nothing is
        // recorded, but the start properties are still removed.
        if (controller() && step_.isOpen())
            jpatchercontroller_finishmoveorsizebox(controller(), (_jbox *)(*it)->getBox(), attr, &start, font);
        // A font size left behind would be found by the contains test above when a later move of
        // the same box finishes.
        for (const juce::Identifier *id :
             {&PROP_START_X, &PROP_START_Y, &PROP_START_WIDTH, &PROP_START_HEIGHT, &PROP_START_FONTSIZE})
            p.remove(*id);
        (*it)->repaint();
        moved.emplace_back();
        atom_setobj(&moved.back(), (*it)->getBox());
    }
    /* the span first: cancelling may free the boxes (a dropped duplicate) */
    _rect span = {0, 0, 0, 0}, visible = {0, 0, 0, 0};
    if (!moved.empty())
        jpatcher_boxspan((_jpatcher *)patcher_, view_, (long)moved.size(), moved.data(), &span);
    if (cancel)
        step_.cancel(true);
    else
        step_.end();
    press_.editDrag = false;
    if (moved.empty() || cancel)
        return;
    patcherview_getvisiblecanvasrect((t_patcherview *)view_, &visible);
    // The comparisons are strict, so boxes that only touch the visible area count as out of view:
    // with 0 to 500 visible, a span starting at 500 is scrolled to.
    const bool shown = span.x < visible.x + visible.width && visible.x < span.x + span.width &&
                       span.y < visible.y + visible.height && visible.y < span.y + span.height;
    if (shown || visible.width <= 0)
        doUpdateBounds(true);
    else
        scrollViewportToShow(&span, true);
}
