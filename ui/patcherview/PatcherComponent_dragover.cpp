/* Drag-over badges: while boxes move or size, a box whose class answers
 * "testdragoverfeedback" with a moved box's object, and lies under it,
 * marks that it would take it. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherOverlays.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"

#include <algorithm>

namespace {

/* The box or, failing it, its object, when either answers the test. */
object *tester(object *box)
{
    // The box is asked before its object, so a box with its own method decides for itself. A
    // missing object, or one that is the box again, gives null, which means the box can never be a
    // taker.
    if (zgetfn(box, VEK_SYM("testdragoverfeedback")))
        return box;
    object *o = (object *)jbox_get_object((_jbox *)box);
    return o && o != box && zgetfn(o, VEK_SYM("testdragoverfeedback")) ? o : nullptr;
}

bool takes(object *box, object *other)
{
    object *t = tester(box);
    // A null answer counts as a refusal, as does having no tester at all.
    return t && object_method(t, VEK_SYM("testdragoverfeedback"), other) != nullptr;
}

bool overlap(object *a, object *b, void *view)
{
    _rect ra{}, rb{};
    // A box without a rectangle in this view overlaps nothing.
    if (jbox_get_rect_for_view((_jbox *)a, view, &ra) != VEK_ERR_NONE ||
        jbox_get_rect_for_view((_jbox *)b, view, &rb) != VEK_ERR_NONE)
        return false;
    // The comparisons are strict, so boxes that only touch do not overlap: one at x 10 with width
    // 20 ends at 30, and 30 < 30 fails for a neighbour starting at 30.
    return ra.x < rb.x + rb.width && rb.x < ra.x + ra.width && ra.y < rb.y + rb.height && rb.y < ra.y + ra.height;
}

} // namespace

void PatcherComponent::addDragoverFeedbackBadge(BoxComponent *box, object *source)
{
    auto badge = DragoverFeedbackBadgeComponent::show(box, source);
    badge->setComponentID(juce::String::formatted("%p_dofbadge", (void *)box->getBox()));
    badge->repaint();
    // The map is keyed by box and owns the badge, so a second badge for the same box replaces the
    // first.
    dragoverBadges_[box->getBox()] = std::move(badge);
}

juce::Component *PatcherComponent::getDragoverBadge(object *box) const
{
    auto it = dragoverBadges_.find(box);
    return it == dragoverBadges_.end() ? nullptr : it->second.get();
}

void PatcherComponent::updateDragoverFeedback(bool clear)
{
    // Clearing skips this test, so badges can still be taken down once the gesture is over.
    if (!clear && !isMovingOrSizing())
        return;
    const std::vector<BoxComponent *> moving = getGestureBoxes();
    // The walk over the whole patcher is done once and its result kept until a clearing call,
    // since this method runs repeatedly during a drag.
    if (!dragoverCandidatesKnown_) {
        dragoverCandidates_.clear();
        for (_jbox *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher_); b;
             b = (_jbox *)jbox_get_nextobject(b))
            if (tester((object *)b))
                dragoverCandidates_.push_back((object *)b);
        dragoverCandidatesKnown_ = true;
    }
    const std::vector<object *> &candidates = dragoverCandidates_;
    // A box that already has a badge keeps it, source included, and the badge only follows the
    // box's bounds.
    auto badge = [this](object *box, object *source) {
        if (auto it = dragoverBadges_.find(box); it != dragoverBadges_.end())
            it->second->updateComponentBounds();
        else if (BoxComponent *c = getBoxComponent(box))
            addDragoverFeedbackBadge(c, source);
    };
    std::unordered_set<object *> hits;
    for (BoxComponent *c : moving) {
        object *box = c->getBox();
        object *taker = nullptr;
        // The first candidate in patcher order wins. The overlap test comes before the call into
        // the candidate, so objects are asked only about boxes that lie on them.
        for (object *cand : candidates)
            if (!clear && !taker && cand != box && overlap(cand, box, view_) && takes(cand, box))
                taker = cand;
        if (taker)
            badge(box, taker);
        else
            dragoverBadges_.erase(box);
    }
    // The other direction: a moved box may itself be a taker, and then the boxes it lies over get
    // the badge. This runs after the loop above, which would otherwise erase a badge given here to
    // another moved box.
    for (BoxComponent *c : moving) {
        object *box = c->getBox();
        if (clear || std::find(candidates.begin(), candidates.end(), box) == candidates.end())
            continue;
        for (_jbox *o = (_jbox *)jpatcher_get_firstobject((_jpatcher *)patcher_); o; o = (_jbox *)jbox_get_nextobject(o))
            if ((object *)o != box && overlap((object *)o, box, view_) && takes(box, (object *)o)) {
                badge((object *)o, box);
                hits.insert((object *)o);
            }
    }
    // Boxes hit at the last update but not at this one lose their badge. When clearing, hits is
    // empty, so all earlier hits go.
    for (object *old : dragoverHits_)
        if (!hits.count(old))
            dragoverBadges_.erase(old);
    dragoverHits_ = std::move(hits);
    if (clear)
        dragoverCandidatesKnown_ = false;
}

/* A going box takes its badge and the badges it was the source of with it. */
void PatcherComponent::dragoverBoxGoing(object *box)
{
    dragoverHits_.erase(box);
    dragoverBadges_.erase(box);
    dragoverCandidates_.erase(std::remove(dragoverCandidates_.begin(), dragoverCandidates_.end(), box),
                              dragoverCandidates_.end());
    // Erasing returns the next iterator, so the walk goes on validly after a removal.
    for (auto it = dragoverBadges_.begin(); it != dragoverBadges_.end();) {
        auto *b = static_cast<DragoverFeedbackBadgeComponent *>(it->second.get());
        it = b->getSource() == box ? dragoverBadges_.erase(it) : std::next(it);
    }
}
