/* The canvas's handlers of box and cord reports: they make and delete the
 * components, keep the two tables in step with the patcher, place box
 * components in their layer and z-order, and pass appearance changes on.
 *
 * A component whose box or cord goes is first taken out of every role it
 * plays (pressed, selected), so no gesture keeps a pointer to it. Every
 * handler asks for one deferred extent update, also for an object the
 * canvas does not know. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/ViewHolderBoxComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <iterator>

BoxComponent *PatcherComponent::getBoxComponent(object *box) const
{
    auto it = boxTable_.find(box);
    return it == boxTable_.end() ? nullptr : it->second;
}

PatchlineComponent *PatcherComponent::getPatchlineComponent(object *line) const
{
    auto it = lineTable_.find(line);
    return it == lineTable_.end() ? nullptr : it->second;
}

void PatcherComponent::notifyBoxComponentIsAboutToDie(BoxComponent *c)
{
    if (editBox_ == c)
        editBox_ = nullptr;
    if (groupIndividual_ == c)
        groupIndividual_ = nullptr;
    auto it = boxTable_.find(c->getBox());
    if (it != boxTable_.end() && it->second == c)
        boxTable_.erase(it);
}

/* ---- boxes ---- */

void PatcherComponent::boxnotify_newobject(object *box)
{
    if (!box || getBoxComponent(box))
        return;
    std::unique_ptr<BoxComponent> owned;
    if (ViewHolderBoxComponent::displaysView(box))
        owned = std::make_unique<ViewHolderBoxComponent>(this, box);
    else
        owned = std::make_unique<BoxComponent>(this, box);
    BoxComponent *c = owned.get();
    boxTable_[box] = c;
    boxes_.push_back(std::move(owned));
    c->notify_canhilite(getLocked());
    boxnotify_zorder(box);
    setBoxClicks(c);
    boxnotify_hidden(box);
    c->notify_presentation();
    if (!c->isVisible())
        removeFromSelection(c);
    c->updateComponentBounds();
    if (view_) {
        symbol *make = zgetfn(box, VEK_SYM("newpatcherview")) ? VEK_SYM("newpatcherview") : VEK_SYM("internalnewpatcherview");
        if (zgetfn(box, make))
            object_method(box, make, view_);
        if (zgetfn(box, VEK_SYM("patcherview_vis")))
            object_method(box, VEK_SYM("patcherview_vis"), view_);
    }
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_free(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        if (pressed_ == c) {
            c->finishPress();
            pressed_ = nullptr;
        }
        boxGoing(c);
        placePending_.erase(c);
        c->repaint();
        fadeOutGoing(c);
        removeFromSelection(c);
        if (std::unique_ptr<BoxComponent> taken = boxes_.take(c))
            take_from_parent(*taken, &takeHint_);
    }
    setBoundsUpdate();
}

namespace {
/* The index of a child, looked for first beside hint (which becomes it:
 * boxes told in order or in reverse order are found at once),
 * then from the last child. */
int child_index(juce::Component &parent, juce::Component *c, int &hint)
{
    for (int i : {hint + 1, hint - 1, hint, hint + 2, hint - 2})
        if (parent.getChildComponent(i) == c)
            return hint = i;
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (parent.getChildComponent(i) == c)
            return hint = i;
    return -1;
}
} // namespace

void PatcherComponent::boxnotify_zorder(object *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    _jbox *b = (_jbox *)box;
    const bool background = b->b_background != 0;
    juce::Component &layer = background ? backgroundLayer_ : boxLayer_;
    const bool fresh = c->getParentComponent() != &layer;
    if (fresh && pasting_ && !background) {
        /* a paste makes each box behind the last and then brings them all
         * to the front in the order it made them: there they go at once */
        layer.addChildComponent(c);
    } else {
        /* The component to stand behind: the next box of the same layer. */
        BoxComponent *behind = nullptr;
        /* the last box (a new one, mostly) has none: no walk to find its place */
        _jbox *first = jpatcher_get_lastobject((_jpatcher *)patcher_) == box ? nullptr : (_jbox *)jbox_get_nextobject(b);
        for (_jbox *n = first; n; n = (_jbox *)jbox_get_nextobject(n)) {
            if ((n->b_background != 0) != background) {
                if (background)
                    break;
                continue;
            }
            behind = getBoxComponent((object *)n);
            break;
        }
        if (fresh) {
            /* a new box goes straight to its place, before the box it stands behind */
            const int z = behind && behind->getParentComponent() == &layer ? child_index(layer, behind, zorderHint_) : -1;
            layer.addChildComponent(c, z);
        }
        if (behind && behind->getParentComponent() == &layer) {
            /* boxes told in their order (a paste brought to the front) mostly
             * stand in place already: looked for beside the last one found */
            const int at = child_index(layer, c, zorderHint_);
            if (at < 0 || layer.getChildComponent(at + 1) != behind)
                c->toBehind(behind);
        } else
            c->toFront(false);
    }
    if (fresh && !layer.isVisible())
        removeFromSelection(c);
    if (!jbox_hiddenforview(b, view_))
        c->setVisible(true);
}

void PatcherComponent::boxnotify_hidden(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        juce::Desktop::getInstance().getAnimator().cancelAnimation(c, false);
        c->setAlpha(1.0f);
        c->setVisible(!jbox_hiddenforview((_jbox *)box, view_));
    }
    setBoundsUpdate();
}

void PatcherComponent::boxnotify_presentation(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->notify_presentation();
        if (!c->isVisible())
            removeFromSelection(c);
    }
}

void PatcherComponent::boxnotify_presentation_rect(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->notify_presentation_rect();
        if (c->isSelected())
            selectedBoxMoved(c);
    }
    setBoundsUpdate();
    groupsBoxMoved(box);
}

void PatcherComponent::boxnotify_patching_rect(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        if (placing_)
            placeLater(c);
        else
            c->notify_rect();
        if (c->isSelected())
            selectedBoxMoved(c);
    }
    setBoundsUpdate();
    groupsBoxMoved(box);
}

void PatcherComponent::boxnotify_canhilite(object *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->notify_canhilite(getLocked());
}

void PatcherComponent::boxnotify_ignoreclick(object *box)
{
    if (BoxComponent *c = getBoxComponent(box); c && getLocked())
        setBoxClicks(c);
}

void PatcherComponent::boxnotify_redraw(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->invalidateFrame();
        c->repaintCanvasInset(0);
    }
}

void PatcherComponent::boxnotify_color(object *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->repaint();
}

void PatcherComponent::boxnotify_opaque(object *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->setOpaque(((_jbox *)box)->b_opaque != 0);
}

void PatcherComponent::boxnotify_useimagebuffer(object *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->setBufferedToImage(((_jbox *)box)->b_useimagebuffer != 0);
}

void PatcherComponent::boxnotify_textchanged(object *box)
{
    if (BoxComponent *c = getBoxComponent(box))
        c->repaint();
}

void PatcherComponent::boxnotify_grabfocus(object *box)
{
    BoxComponent *c = getBoxComponent(box);
    if (c && !c->hasKeyboardFocus(true) && c->isShowing())
        c->grabKeyboardFocus();
}

void PatcherComponent::boxnotify_inletoutlet(object *box)
{
    if (BoxComponent *c = getBoxComponent(box)) {
        c->invalidateFrame();
        c->repaint();
    }
}

void PatcherComponent::boxnotify_annotation(object *box) { boxnotify_inletoutlet(box); }

/* ---- cords ---- */

namespace {
/* The ends of a cord show whether they are connected: their frames change. */
void redraw_ends(PatcherComponent *canvas, object *line)
{
    for (object *box : {(object *)jpatchline_get_box1((_jpatchline *)line), (object *)jpatchline_get_box2((_jpatchline *)line)})
        if (BoxComponent *c = box ? canvas->getBoxComponent(box) : nullptr) {
            c->invalidateFrame();
            c->repaint();
        }
}
} // namespace

void PatcherComponent::linenotify_newobject(object *line)
{
    if (!line || getPatchlineComponent(line))
        return;
    auto owned = std::make_unique<PatchlineComponent>(this, line);
    PatchlineComponent *c = owned.get();
    lineTable_[line] = c;
    lines_.push_back(std::move(owned));
    cordLayer_.addChildComponent(c);
    c->toFront(false);
    linenotify_hidden(line);
    c->updateBadge();
    for (auto &l : componentListeners_)
        l->lineAdded(this, c);
    redraw_ends(this, line);
}

PatchlineComponent *PatcherComponent::getFadingPatchlineComponent(object *line) const
{
    auto it = fading_.find(line);
    return it == fading_.end() ? nullptr : it->second.get();
}

void PatcherComponent::linenotify_free(object *line)
{
    if (auto it = fading_.find(line); it != fading_.end()) {
        it->second->setVisible(false);
        cordLayer_.removeChildComponent(it->second.get());
        fading_.erase(it);
        return;
    }
    if (PatchlineComponent *c = getPatchlineComponent(line)) {
        lineGoing(c);
        placePending_.erase(c);
        fadeOutGoing(c);
        cordLayer_.removeChildComponent(c);
        lineTable_.erase(line);
        selectedLines_.deselect(c);
        redraw_ends(this, line);
        auto it = std::find_if(lines_.begin(), lines_.end(), [c](const auto &p) { return p.get() == c; });
        if (it != lines_.end())
            lines_.erase(it);
    }
    setBoundsUpdate();
}

void PatcherComponent::linenotify_hidden(object *line)
{
    if (PatchlineComponent *c = getPatchlineComponent(line)) {
        const bool visible = !getPresentation() && (!getLocked() || !jpatchline_get_hidden((_jpatchline *)line));
        if (visible)
            c->updateComponentBounds();
        c->setVisible(visible);
    }
    setBoundsUpdate();
}

void PatcherComponent::linenotify_linechanged(object *line)
{
    if (PatchlineComponent *c = getFadingPatchlineComponent(line)) {
        c->updateComponentBounds();
        c->repaint();
        return;
    }
    if (PatchlineComponent *c = getPatchlineComponent(line)) {
        if (placing_)
            placeLater(c);
        else
            c->followCord();
    }
    setBoundsUpdate();
}
