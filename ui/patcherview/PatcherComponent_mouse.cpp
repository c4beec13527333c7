/* The canvas's mouse state machine: presses on the empty canvas (rubber
 * band, clearing the selection, hand scrolling, finishing or abandoning
 * cords being drawn) and the handlers that box components call before
 * their class sees an event (selecting, connecting, or letting the class
 * interact as in a locked view).
 *
 * A press runs from a tracked mouse down to the release of the same
 * pointer; every drag and release first checks that it comes from that
 * pointer, so a second finger or pen never half-ends a gesture. The
 * release ends the press's gesture, unless it left cords being drawn. */
#include "patcher/jboxgroup.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxContextMenu.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/patcherview/patcherview_internal.h"
#include "environment/preferences.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatchline.h"
#include "patcher/controller/controller_edits.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Upper bound on press_.history. The newest point sits at index 0, so trimming to this size drops
// the oldest ones.
constexpr size_t s_historysize = 10;

bool any_modifier(const juce::ModifierKeys &m)
{
    return m.isShiftDown() || m.isCtrlDown() || m.isAltDown() || m.isCommandDown();
}

// A null object reads as off, so callers need not test view_ first.
bool attr_on(object *o, const char *name) { return o && object_attr_getchar(o, gensym(name)) != 0; }

void set_view_attr(object *view, const char *name, char value) { object_attr_setchar(view, gensym(name), value); }

} // namespace

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Using floor(v + 0.5)
// for negative values as well would turn -2.5 into -2.
double PatcherComponent::roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

/* ---- press bookkeeping ---- */

juce::Point<int> PatcherComponent::contentPoint(const juce::MouseEvent &e) const
{
    // The point is relative to content_, which scrolls under the canvas. The same place on screen
    // therefore gives another point after a scroll, and the drag handlers rely on that.
    return e.getEventRelativeTo(content_.get()).getPosition();
}

juce::Point<double> PatcherComponent::patcherPoint(const juce::MouseEvent &e) const
{
    // Takes the float position, not the whole pixels of contentPoint, so no fraction is lost
    // before the zoom conversion.
    const juce::Point<float> p = e.getEventRelativeTo(content_.get()).position;
    return zoom_->toPatcher(p.x, p.y);
}

// Records which pointer made the press, by type and index, for samePress to compare later. It also
// rearms the context menu choice. The lock state, the points and the drag mode are left to the two
// mouseDown handlers.
void PatcherComponent::beginMouseDown(const juce::MouseEvent &e, juce::Component *pressed)
{
    press_.down = true;
    press_.component = pressed;
    press_.sourceType = (int)e.source.getType();
    press_.sourceIndex = e.source.getIndex();
    press_.menu = PressState::Menu::Default;
    press_.menuCord = nullptr;
}

bool PatcherComponent::samePress(const juce::MouseEvent &e) const
{
    return press_.down && press_.sourceType == (int)e.source.getType() && press_.sourceIndex == e.source.getIndex();
}

// Leaves dragMode, previousDragMode, menu and menuCord alone, because mouseUp still reads some of
// them after this call and the next press compares against previousDragMode. With down cleared,
// samePress fails until another press begins.
void PatcherComponent::endPress()
{
    press_.component = nullptr;
    press_.down = false;
    press_.sourceIndex = -1;
    pressed_ = nullptr;
}

void PatcherComponent::addMousePositionToHistory(const juce::MouseEvent &e)
{
    const juce::Point<double> p = patcherPoint(e);
    press_.history.insert(press_.history.begin(), {(float)p.x, (float)p.y});
    if (press_.history.size() > s_historysize)
        press_.history.resize(s_historysize);
}

// When content_ exists but is not showing, nothing takes the focus. The base class version is the
// fallback only while there is no content_ at all.
void PatcherComponent::grabKeyboardFocus()
{
    if (content_ && content_->isShowing())
        content_->grabKeyboardFocus();
    else if (!content_)
        juce::Component::grabKeyboardFocus();
}

void PatcherComponent::setCurrentUseBox(BoxComponent *box)
{
    BoxComponent *old = useBox_.getComponent();
    if (old == box)
        return;
    // Assigned before either repaint is asked for, so both boxes are drawn from the new state. The
    // old one may already read as null if that box was deleted.
    useBox_ = box;
    if (old)
        old->repaint();
    if (box)
        box->repaint();
}

BoxComponent *PatcherComponent::getCurrentUseBox() const { return useBox_.getComponent(); }

// Keeps hover_ in step with what lies under the mouse and tells the listeners about changes. Going
// from outlet 0 to outlet 1 of one box sends an exit and then an enter, since the index differs.
// Going from segment 1 to segment 2 of one cord sends just mouseMoveOnLine.
void PatcherComponent::updateMouseNearParameters(int result, juce::Component *component, long index, int segment)
{
    if (hover_.result == result && hover_.component.getComponent() == component && hover_.index == index) {
        if ((result == HitLine || result == HitLineLocked) && hover_.segment != segment) {
            hover_.segment = segment;
            for (auto &l : componentListeners_)
                l->mouseMoveOnLine(this);
        }
        return;
    }
    // Exits go out while hover_ still holds the old values, so a listener that calls
    // getHoveredCord here gets the cord being left. The enter calls further down come after the
    // update for the same reason.
    if (hover_.result == HitLine || hover_.result == HitLineLocked)
        for (auto &l : componentListeners_)
            hover_.result == HitLineLocked ? l->mouseExitLineLocked(this) : l->mouseExitLine(this);
    // Inlet and outlet areas are reported for box components alone. The cast also fails for a
    // component that has been deleted, so no exit is sent for it.
    if (dynamic_cast<BoxComponent *>(hover_.component.getComponent()))
        if (hover_.result == HitInlet || hover_.result == HitOutlet)
            for (auto &l : componentListeners_)
                hover_.result == HitOutlet ? l->mouseExitOutletArea(this) : l->mouseExitInletArea(this);
    hover_.result = result;
    hover_.component = component;
    hover_.index = index;
    hover_.segment = segment;
    if (dynamic_cast<BoxComponent *>(component))
        if (result == HitInlet || result == HitOutlet)
            for (auto &l : componentListeners_)
                result == HitOutlet ? l->mouseEnterOutletArea(this) : l->mouseEnterInletArea(this);
    if (result == HitLine || result == HitLineLocked)
        for (auto &l : componentListeners_)
            result == HitLineLocked ? l->mouseEnterLineLocked(this) : l->mouseEnterLine(this);
}

PatchlineComponent *PatcherComponent::getHoveredCord() const
{
    if (hover_.result != HitLine && hover_.result != HitLineLocked)
        return nullptr;
    return dynamic_cast<PatchlineComponent *>(hover_.component.getComponent());
}

/* ---- selection ---- */

void PatcherComponent::setLineSelected(PatchlineComponent *cord, bool selected)
{
    // Builds the whole new cord selection, since setSelectedLines takes a full list. The cord is
    // first left out and then appended if wanted, so it cannot appear twice. With A, B and C
    // selected, selecting B gives A, C, B and deselecting it gives A, C.
    std::vector<atom> list;
    for (PatchlineComponent *c : selectedLines_)
        if (c != cord) {
            list.emplace_back();
            atom_setobj(&list.back(), c->getObject());
        }
    if (selected) {
        list.emplace_back();
        atom_setobj(&list.back(), cord->getObject());
    }
    setSelectedLines((long)list.size(), list.data());
}

// Replaces the box selection, the cord selection or both with what lies inside rect; a null rect
// takes everything eligible. A kind whose flag is false keeps its selection. With toggle, the
// result is combined with the state that dragRubberBand stored on each component.
void PatcherComponent::selectWithin(bool boxes, bool cords, const juce::Rectangle<int> *rect, bool toggle)
{
    if (getLocked())
        return;
    static const juce::Identifier atStart("PROP_SELECTED_AT_DRAG_START");
    // With toggle, an item is chosen when exactly one of "inside" and "selected at drag start"
    // holds. A selected box drops out while the band covers it and returns when the band shrinks
    // away. Comparing with the current selection instead would make it flicker on every drag
    // event.
    auto chosen = [&](juce::Component *c, bool inside) { return inside != (toggle && (bool)c->getProperties()[atStart]); };
    if (boxes) {
        const bool bglocked = jpatcher_get_bglocked((_jpatcher *)patcher_);
        std::vector<BoxComponent *> next;
        std::unordered_set<BoxComponent *> taken; /* what next holds, for a select-all of many */
        for (const auto &c : boxes_) {
            _jbox *b = (_jbox *)c->getBox();
            // Passes over boxes the user cannot see or reach: background boxes while the
            // background is locked or hidden, foreground boxes while their layer is hidden, and
            // boxes not in presentation while that view is on.
            if ((b->b_background && (bglocked || !backgroundLayer_.isVisible())) ||
                (!b->b_background && !boxLayer_.isVisible()) || (getPresentation() && !b->b_presentation) ||
                !c->isVisible())
                continue;
            bool inside = true;
            if (rect) {
                // The component's bounds include a margin around the box, so the band has to touch
                // the part inside it. A box with nothing left after the margin is removed cannot
                // be caught by a band.
                const int m = c->getMarginForScreen();
                const juce::Rectangle<int> shrunk = c->getBounds().reduced(m);
                inside = shrunk.getWidth() > 0 && shrunk.getHeight() > 0 && !rect->isEmpty() &&
                         shrunk.intersects(*rect);
            }
            // A box that an earlier group already brought into next is skipped here, otherwise its
            // group would be added once for each member.
            if (!chosen(c.get(), inside) || taken.count(c.get()))
                continue;
            // Marks where this round's additions start, since handleBoxGroup may append several
            // boxes; all of them then go into taken.
            const size_t before = next.size();
            if (!handleBoxGroup(c.get(), &next))
                next.push_back(c.get());
            taken.insert(next.begin() + (std::ptrdiff_t)before, next.end());
        }
        setSelectedBoxes(next);
    }
    // In presentation the cord selection stays as it was. With the cord layer hidden the list
    // stays empty, so the call at the end deselects all cords.
    if (cords && !getPresentation()) {
        std::vector<atom> list;
        if (cordLayer_.isVisible())
            for (const auto &c : lines_) {
                const bool inside = !rect || c->intersects(*rect, nullptr);
                if (c->isVisible() && chosen(c.get(), inside)) {
                    list.emplace_back();
                    atom_setobj(&list.back(), c->getObject());
                }
            }
        setSelectedLines((long)list.size(), list.data());
    }
}

/* A new object box where the empty canvas was double-clicked: on the grid
 * when snapping, whole units when the patcher wants them, the middle of the
 * visible canvas for the origin. */
void PatcherComponent::showObjectPaletteAt(const juce::MouseEvent &e)
{
    // The test for the origin comes after snapping, so a click that merely snaps to 0, 0 is moved
    // to the middle too. A visible area starting at x = 100 and 400 wide gives x = 300.
    juce::Point<double> p = snapPointForView(patcherPoint(e));
    if (p.x == 0 && p.y == 0) {
        _rect visible = {0, 0, 0, 0};
        patcherview_getvisiblecanvasrect((t_patcherview *)view_, &visible);
        p = {visible.x + visible.width / 2, visible.y + visible.height / 2};
    }
    showObjectPalette(p.x, p.y);
}

/* ---- boxes and cords going during a gesture ---- */

void PatcherComponent::boxGoing(BoxComponent *box)
{
    // Removes every use of the box from the running gesture, the press and the hover state. It has
    // to run while the box component still exists, because getBox and the hover exits read it.
    groupsBoxGoing(box);
    object *b = box->getBox();
    dragoverBoxGoing(b);
    // The search finishes before abandonPendingLine is called, because pending refers to the list
    // that this call changes.
    const std::vector<object *> &pending = getPendingLines();
    const bool anchored = std::any_of(pending.begin(), pending.end(), [b](object *cord) {
        return jpatchline_get_box1((_jpatchline *)cord) == b || jpatchline_get_box2((_jpatchline *)cord) == b;
    });
    if (anchored)
        abandonPendingLine(true);
    // The gesture keeps plain pointers, so the box must leave its list or the next drag step would
    // use a deleted component. The other boxes go on moving or sizing.
    if (BoxesGesture *g = boxesGesture())
        g->boxes.erase(std::remove(g->boxes.begin(), g->boxes.end(), box), g->boxes.end());
    // The press cannot outlive the component that received it, so it is closed here as a release
    // would close it. Later drags and the release of that pointer then fail samePress and do
    // nothing.
    if (press_.down && press_.component.getComponent() == box) {
        releaseGesture(); /* cords drawn from elsewhere stay */
        step_.end();
        press_.dragMode = press_.previousDragMode = HitNothing;
        press_.cord = nullptr;
        endPress();
    }
    if (hover_.component.getComponent() == box)
        updateMouseNearParameters(HitNothing, nullptr, 0);
}

void PatcherComponent::lineGoing(PatchlineComponent *cord)
{
    // Listeners are told first, while the cord and any hover state pointing to it are still
    // intact.
    for (auto &l : componentListeners_)
        l->freeingLine(this, cord);
    // Drops a segment drag without ending the press. The release that follows still closes the
    // step which handleClickOnPatchline opened.
    if (press_.cord.getComponent() == cord) {
        press_.cord = nullptr;
        if (gesture<SegmentGesture>())
            gesture_.emplace<std::monostate>();
    }
    if (hover_.component.getComponent() == cord)
        updateMouseNearParameters(HitNothing, nullptr, 0);
}

/* ---- the canvas's own handlers ---- */

void PatcherComponent::mouseDown(const juce::MouseEvent &e)
{
    if (press_.down)
        return;
    press_.pendingFinished = false;
    beginMouseDown(e, this);
    grabKeyboardFocus();
    press_.contextClickSeen = press_.cordAddedByShift = false;
    press_.mods = e.mods;
    // Both points start out equal, so a drag event that has not moved yet is ignored by the
    // comparison in mouseDrag.
    press_.downPoint = press_.lastPoint = contentPoint(e);
    press_.history.clear();
    addMousePositionToHistory(e);
    setCurrentUseBox(nullptr);
    // The lock state is remembered for the release, which must follow the same path even if the
    // patcher is locked or unlocked in between. That path sends no enddrag, which matches
    // returning here before startdrag.
    if (getLocked()) {
        press_.lockedAtPress = true;
        if (e.mods.isShiftDown() && e.mods.isCommandDown())
            startGesture<HandScrollGesture>();
        return;
    }
    press_.lockedAtPress = false;
    object_notify(view_, VEK_SYM("startdrag"), nullptr);
    // Cords being drawn come before everything else, since the press may place or finish them.
    // Cords under the mouse come next, so that pressing one does not first clear the box
    // selection.
    if (hasPendingLines()) {
        pressOnCanvasWithPendingLines(e);
        return;
    }
    int segment = 0;
    if (PatchlineComponent *cord = getPatchLineForMouseEvent(e, &segment)) {
        handleClickOnPatchline(e, cord, segment);
        return;
    }
    const bool popup = e.mods.isPopupMenu();
    // Shift, Ctrl and popup presses keep the selected boxes: Shift for a toggling band, popup so
    // that a menu can still act on them.
    if (!e.mods.isShiftDown() && !e.mods.isCtrlDown() && !popup)
        deselectAll();
    if (beginSizeOpenRect(e))
        return;
    if (e.mods.isShiftDown() && e.mods.isCommandDown())
        startGesture<HandScrollGesture>();
    else if (!e.mods.isShiftDown() && !popup)
        setSelectedLines(0, nullptr);
}

juce::Rectangle<int> PatcherComponent::getRubberBandRect() const
{
    const RubberBandGesture *g = gesture<RubberBandGesture>();
    return g ? g->band : juce::Rectangle<int>();
}

void PatcherComponent::repaintDragRect()
{
    // One pixel more on each side is repainted, so that nothing drawn along the edge of the band
    // is left behind.
    const juce::Rectangle<int> r = getRubberBandRect();
    if (r.getWidth() || r.getHeight())
        content_->repaint(r.expanded(1));
}

void PatcherComponent::dragRubberBand(const juce::MouseEvent &e)
{
    static const juce::Identifier atStart("PROP_SELECTED_AT_DRAG_START");
    RubberBandGesture *g = gesture<RubberBandGesture>();
    if (!g) {
        // The first drag event stores which boxes and cords are selected. That must happen before
        // selectWithin changes the selection, because a Shift band is worked out from these marks
        // each time.
        g = &startGesture<RubberBandGesture>();
        for (const auto &c : boxes_)
            c->getProperties().set(atStart, isSelected(c.get()));
        for (const auto &c : lines_)
            c->getProperties().set(atStart, c->isSelected());
    }
    // Repaints the old band, then sets the new one and repaints that. Doing it once would leave
    // either the old outline standing or the new one undrawn.
    repaintDragRect();
    const juce::Point<int> a = press_.downPoint, b = contentPoint(e);
    // Works for a drag in any direction and counts both end pixels. From (10, 10) to (4, 10) the
    // band starts at x = 4, is 7 wide and 1 high, so it is never empty.
    g->band = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1};
    repaintDragRect();
    const juce::Rectangle<int> band = g->band;
    // Cords join in while Alt is held; otherwise their selection is left alone. Both keys are read
    // from the current event, so they can change during the drag.
    selectWithin(true, e.mods.isAltDown(), &band, e.mods.isShiftDown());
}

/* ---- the gesture slot ---- */

void PatcherComponent::endGesture()
{
    // Ends whichever gesture is in the slot. Those with work to finish have their own ending; a
    // segment drag or a hand scroll just empties the slot.
    if (gesture<ConnectGesture>())
        abandonPendingLine(false);
    else if (gesture<MoveGesture>())
        endMoveBoxes(false);
    else if (gesture<SizeGesture>())
        endSizeBoxes();
    else if (gesture<RubberBandGesture>()) {
        // Repaint comes first, because getRubberBandRect reads the band from the slot and would
        // return an empty rectangle afterwards.
        repaintDragRect();
        gesture_.emplace<std::monostate>();
    } else if (gesture<OpenRectGesture>())
        endSizeOpenRect();
    else
        gesture_.emplace<std::monostate>();
}

// Gives the part that moving and sizing share, or null when neither is running.
BoxesGesture *PatcherComponent::boxesGesture()
{
    if (MoveGesture *g = gesture<MoveGesture>())
        return g;
    return gesture<SizeGesture>();
}

void PatcherComponent::releaseGesture()
{
    if (!hasPendingLines())
        endGesture();
}

void PatcherComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!samePress(e) || isCurrentlyBlockedByAnotherModalComponent())
        return;
    // Checked before the lock, so that a hand scroll started in a locked view keeps working.
    if (isHandScrolling()) {
        handleDragScroll(e);
        return;
    }
    if (getLocked() || attr_on(view_, "ismappingenabled"))
        return;
    /* scroll first: the point is then where the mouse is on the scrolled content */
    handleDragAutoScroll(e);
    const juce::Point<int> p = contentPoint(e);
    // When the canvas scrolls under a mouse that stands still, p still changes, because it is
    // measured on the content. The drag therefore goes on during auto scroll.
    if (p == press_.lastPoint)
        return;
    // The first match wins. The rubber band comes last and needs HitNothing, so a drag that began
    // on a cord never starts one, not even when no segment is being moved.
    if (gesture<OpenRectGesture>())
        dragOpenRect(e);
    else if (hasPendingLines())
        updatePendingLinesEndpoint(p);
    else if (press_.cord && gesture<SegmentGesture>() && press_.dragMode == HitLine)
        handleDragPatchline(e);
    else if (getHoveredHandle())
        handleDragConnection(e);
    else if (press_.dragMode == HitNothing)
        dragRubberBand(e);
    press_.lastPoint = p;
    addMousePositionToHistory(e);
}

void PatcherComponent::mouseUp(const juce::MouseEvent &e)
{
    if (!samePress(e) || insideMouseUp_)
        return;
    // Blocks a second mouseUp that arrives while this one is still working, and resets the flag on
    // every return below.
    const juce::ScopedValueSetter<bool> inside(insideMouseUp_, true);
    if (press_.lockedAtPress) {
        // Read before releaseGesture empties the slot. A Command click in a locked view asks the
        // view to run its edit command, but a Command press that scrolled must not.
        const bool hand = isHandScrolling();
        releaseGesture();
        endPress();
        if (e.mods.isPopupMenu()) {
            press_.contextClickSeen = !press_.contextClickSeen;
            if (!press_.contextClickSeen)
                return;
        }
        if (e.mods.isCommandDown() && !hand && zgetfn(view_, VEK_SYM("updatecommand")))
            object_method(view_, VEK_SYM("updatecommand"), VEK_SYM("edit"));
        return;
    }
    const ConnectGesture *drawing = hasPendingLines() ? gesture<ConnectGesture>() : nullptr;
    // A plain cord lasts for one press and is settled here, or dropped if Command is held.
    // Segmented and continued ones outlive the release and fall through, which is why the steps
    // below test drawing.
    if (drawing && !drawing->segmented && !drawing->continued) {
        if (e.mods.isCommandDown())
            abandonPendingLine(false);
        else
            finishPendingLine(e);
        endPress();
        object_notify(view_, VEK_SYM("enddrag"), nullptr);
        return;
    }
    // The double click counts only if this press and the one before it both hit empty canvas.
    // previousDragMode still describes the earlier press, as it is overwritten further down.
    // Clicking a cord and then quickly the canvas beside it thus opens no palette.
    if (!drawing && step_.isOpen())
        step_.end();
    else if (!drawing && !isRubberBandActive() && !any_modifier(e.mods) && press_.dragMode == HitNothing &&
             press_.previousDragMode == HitNothing && e.getNumberOfClicks() == 2 &&
             e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout())
        showObjectPaletteAt(e);
    // A Shift press on a cord that was already selected deselects it now. cordAddedByShift marks a
    // cord which this same press selected, and that one stays.
    if (press_.dragMode == HitLine && press_.mods.isShiftDown() && !press_.cordAddedByShift && press_.cord &&
        press_.cord->isSelected())
        setLineSelected(press_.cord.getComponent(), false);
    press_.previousDragMode = press_.dragMode;
    press_.dragMode = HitNothing;
    press_.index = 0;
    press_.cord = nullptr;
    press_.editDrag = press_.cordAddedByShift = false;
    // Must be read before releaseGesture, which removes the band.
    const bool hadBand = isRubberBandActive();
    releaseGesture();
    if (hadBand && e.mods.isCommandDown())
        handleScaleMenu(0);
    object_notify(view_, VEK_SYM("enddrag"), nullptr);
    // Bounds changes put off while the gesture ran are applied once it has ended.
    if (boundsUpdatePending_)
        setBoundsUpdate();
    endPress();
    // The cord's menu waits until the press is closed, so the menu starts with no press still
    // tracked. The cord may have been deleted since the press, in which case none is shown.
    if (press_.menu == PressState::Menu::Cord && e.mods.isPopupMenu())
        if (PatchlineComponent *cord = press_.menuCord.getComponent()) {
            press_.menu = PressState::Menu::Shown;
            cordcontextmenu_show(*this, *cord);
            return;
        }
    if (hadBand || hasPendingLines() || press_.previousDragMode != HitNothing)
        return;
    refreshHoverAfterUp(e);
}

// Shows at most one menu for a press. The state is marked Shown before the menu opens, so another
// call does nothing until beginMouseDown rearms it.
void PatcherComponent::showReleaseMenu(BoxComponent &box)
{
    const PressState::Menu menu = press_.menu;
    press_.menu = PressState::Menu::Shown;
    if (menu == PressState::Menu::Default)
        boxcontextmenu_show(box);
    else if (PatchlineComponent *cord = menu == PressState::Menu::Cord ? press_.menuCord.getComponent() : nullptr)
        cordcontextmenu_show(*this, *cord);
}

void PatcherComponent::refreshHoverAfterUp(const juce::MouseEvent &e)
{
    if (e.mods.isPopupMenu() && !press_.contextClickSeen) {
        press_.contextClickSeen = true;
        return;
    }
    int segment = 0;
    // Plain HitLine is enough here, unlike in mouseMove, because a press made in a locked view has
    // already returned from mouseUp.
    if (PatchlineComponent *cord = getPatchLineForMouseEvent(e, &segment))
        updateMouseNearParameters(HitLine, cord, 0, segment);
    else
        updateMouseNearParameters(HitNothing, nullptr, 0);
}

void PatcherComponent::mouseMove(const juce::MouseEvent &e)
{
    if (press_.down)
        return;
    press_.lastPoint = contentPoint(e);
    addMousePositionToHistory(e);
    freeInspectorButton();
    // Cords that outlived their press follow the mouse with no button held, and the hover state is
    // left as it is meanwhile.
    if (hasPendingLines()) {
        updatePendingLinesEndpoint(press_.lastPoint);
        return;
    }
    int segment = 0;
    if (PatchlineComponent *cord = getPatchLineForMouseEvent(e, &segment))
        updateMouseNearParameters(getLocked() ? HitLineLocked : HitLine, cord, 0, segment);
    else {
        updateMouseNearParameters(HitNothing, nullptr, 0);
        showOpenRectCursor(e);
    }
}

void PatcherComponent::mouseEnter(const juce::MouseEvent &) {}

void PatcherComponent::mouseExit(const juce::MouseEvent &)
{
    if (!press_.down)
        updateMouseNearParameters(HitNothing, nullptr, 0);
}

/* ---- a click on a cord ---- */

void PatcherComponent::handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *cord, int segment)
{
    // Set before any return below. HitLine keeps the rest of this press from starting a rubber
    // band and its release from opening the object palette.
    press_.dragMode = HitLine;
    press_.mods = e.mods;
    press_.component = cord;
    press_.cord = cord;
    const bool popup = e.mods.isPopupMenu();
    // Segments count from 1 here and the controller's index from 0, so segment 3 is passed as 2.
    // The selection does not change.
    if (e.mods.isCommandDown() && segment > 0) {
        if (auto *c = controller())
            jpatchercontroller_removesegment(c, (_jpatchline *)cord->getObject(), segment - 1);
        return;
    }
    if (e.mods.isShiftDown()) {
        // Only the adding half of the Shift toggle happens on the press. A cord already selected
        // is left for mouseUp to deselect.
        if (!cord->isSelected()) {
            setLineSelected(cord, true);
            press_.cordAddedByShift = true;
        }
        if (popup)
            press_.contextClickSeen = !press_.contextClickSeen;
        return;
    }
    // Pressing a cord that is already selected keeps the rest of the selection, so a menu or a
    // drag does not lose it.
    if (!cord->isSelected()) {
        setSelectedLines(0, nullptr);
        deselectAll();
    }
    setLineSelected(cord, true);
    if (popup) {
        press_.contextClickSeen = !press_.contextClickSeen;
        press_.menu = PressState::Menu::Cord;
        press_.menuCord = cord;
        return;
    }
    // Accepts only segments strictly between 0 and the number of midpoints. With three midpoints,
    // segments 1 and 2 can be dragged, but 0 and 3 cannot.
    if (segment > 0 && segment < (int)jpatchline_get_nummidpoints((_jpatchline *)cord->getObject())) {
        startGesture<SegmentGesture>().segment = segment;
        step_.beginLocalized(VEK_SYM("movesegment"));
    }
}

/* ---- events forwarded by box components ---- */

bool PatcherComponent::mouseDown(const juce::MouseEvent &e, BoxComponent *box, int hit, long index, bool,
                                 bool wantsInteraction)
{
    // Returns true when the box's class should handle the event, false when the canvas has used
    // it. Ending a text edit or finishing a cord may delete the box, so self is checked after such
    // calls and box is not used again once it is gone.
    juce::Component::SafePointer<BoxComponent> self(box);
    if (press_.down)
        return getLocked() || getAutoLockUnselected(box);
    beginMouseDown(e, box);
    pressed_ = box;
    press_.lockedAtPress = getLocked();
    press_.downPoint = press_.lastPoint = contentPoint(e); /* a cord started here ends here until the mouse moves */
    press_.contextClickSeen = false;
    press_.pendingFinished = false;
    bool interaction = decideInteraction(e, box, hit, wantsInteraction);
    int segment = 0;
    PatchlineComponent *cord = nullptr;
    // With cords drawn above the boxes, a cord crossing a box takes the press from it. Inlets,
    // outlets and the grow handle still win over the cord.
    if (!getLocked() && !cordsBelowBoxes_) {
        cord = getPatchLineForMouseEvent(e, &segment);
        if (cord && hit != HitInlet && hit != HitOutlet && hit != HitGrow)
            interaction = false;
        else if (hit == HitInlet || hit == HitOutlet || hit == HitGrow)
            cord = nullptr;
    }
    if (interaction) {
        // The flag is what the box versions of mouseDrag and mouseUp read to keep passing the
        // gesture to the class. It is set only for an unlocked patcher, since a locked one is
        // recognised by its lock.
        set_view_attr(view_, "unlockedinteraction", getLocked() ? 0 : 1);
        if (hit != HitGrow && getEditBox() && getEditBox() != box)
            endEditBox();
        return self != nullptr;
    }
    if (hit != HitGrow && getEditBox()) {
        /* the box being edited may be made anew as its text ends */
        const bool self_edited = getEditBox() == box;
        // Pressing the outlet of the box being edited leaves its text open; any other press that
        // gets here ends the edit.
        if (!self_edited || hit != HitOutlet)
            endEditBox();
        if (!self)
            return false;
    }
    // Set before the handlers run, because they may replace it: with HitBox when cords are hidden,
    // or with HitLine for a cord.
    press_.dragMode = hit;
    press_.index = index;
    if (hasPendingLines())
        pressOnBoxWithPendingLines(e, box);
    else
        editingPressOnBox(e, box, hit, index, cord, segment);
    if (!self)
        return false;
    press_.lastPoint = contentPoint(e);
    press_.history.clear();
    addMousePositionToHistory(e);
    object_notify(view_, VEK_SYM("startdrag"), nullptr);
    return false;
}

bool PatcherComponent::decideInteraction(const juce::MouseEvent &e, BoxComponent *box, int hit, bool wantsInteraction)
{
    // The tests run in order of priority and the first match decides. b_ignoreclick blocks only
    // the Command or wantsInteraction case; such a box can still get true from the use box or
    // auto-lock tests below.
    if (getLocked())
        return true;
    if (hit == HitGrow || hasPendingLines())
        return false;
    _jbox *b = (_jbox *)box->getBox();
    if ((e.mods.isCommandDown() || wantsInteraction) && !b->b_ignoreclick)
        return true;
    if (hit == HitInlet || hit == HitOutlet || hit == HitFrame)
        return false;
    if (box == getCurrentUseBox())
        return true;
    // A plain press on the body of an auto-locked box operates it while it is unselected, or also
    // when selected if operateselected is on. Shift or Alt turns the press back into editing.
    if (hit == HitBox && getAutoLockUnselected(box) && (attr_on(view_, "operateselected") || !isSelected(box)))
        return !e.mods.isShiftDown() && !e.mods.isAltDown();
    return false;
}

void PatcherComponent::editingPressOnBox(const juce::MouseEvent &e, BoxComponent *box, int hit, long index,
                                         PatchlineComponent *cord, int segment)
{
    // With the cord layer hidden, inlets and outlets act as the body of the box. dragMode changes
    // along with hit, so that the drag moves the box.
    if (!cordLayer_.isVisible() && (hit == HitInlet || hit == HitOutlet))
        press_.dragMode = hit = HitBox;
    if (cord && hit != HitInlet && hit != HitOutlet && hit != HitGrow) {
        handleClickOnPatchline(e, cord, segment);
        return;
    }
    if (hit != HitGrow)
        freeInspectorButton();
    updateMouseNearParameters(hit, box, index);
    press_.mods = e.mods;
    if (hit == HitInlet && e.mods.isPopupMenu() && jpatcher_wantsquickref((_jpatcher *)patcher_)) {
        // Marked before the menu opens, so that showReleaseMenu does not put up a second one for
        // the same press.
        press_.menu = PressState::Menu::Shown;
        box->showInletMenu(index, 0);
        return;
    }
    if (hit == HitOutlet || (hit == HitInlet && !e.mods.isPopupMenu())) {
        deselectAll();
        setSelectedLines(0, nullptr);
        // Shift reverses the preference for this one cord: preference on and no Shift gives true,
        // preference on with Shift gives false, and preference off with Shift gives true.
        beginConnecting((preferences_getlong("segpatchcords") != 0) != e.mods.isShiftDown());
        startConnecting(box->getBox(), index, hit == HitOutlet);
        return;
    }
    if (hit == HitBox || hit == HitFrame)
        selectBoxOnPress(e, box);
}

void PatcherComponent::selectBoxOnPress(const juce::MouseEvent &e, BoxComponent *box)
{
    if (e.mods.isShiftDown() && !e.mods.isAltDown()) {
        if (!isSelected(box)) {
            std::vector<BoxComponent *> next = selected_;
            if (!handleBoxGroup(box, &next))
                next.push_back(box);
            setSelectedBoxes(next);
            // The flag serves boxes too, despite its name: it tells the release that this press
            // added the box and must not take it out again.
            press_.cordAddedByShift = true;
        }
        return;
    }
    // Taken before the selection changes, as the text editing rule below depends on the state
    // before the press.
    const bool wasSelected = isSelected(box);
    if (!wasSelected || e.getNumberOfClicks() >= 3) {
        if (!handleBoxGroup(box, nullptr)) {
            groupIndividual_ = nullptr;
            setSelectedBoxes(std::vector<BoxComponent *>{box});
        }
        setSelectedLines(0, nullptr);
    }
    const bool grouped = jboxgroup_boxisgrouped((_jbox *)box->getBox());
    // Decides whether a release without a drag opens the text. The box must have been selected
    // before, unless the preference lifts that, and a grouped box must be the one picked
    // individually. A repeated click on an auto-locked box that wants double clicks is left to its
    // class.
    press_.editTextOnMouseUp = box->canEdit() && (wasSelected || preferences_getlong("selecttextonclick_patching")) &&
                               !any_modifier(e.mods) && (!grouped || groupIndividual_ == box) &&
                               (e.getNumberOfClicks() == 1 || !getAutoLockUnselected(box) || !box->boxWantsDoubleClick());
}

bool PatcherComponent::mouseDrag(const juce::MouseEvent &onBox, BoxComponent *box)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (!samePress(onBox))
        return getLocked() || getAutoLockUnselected(box);
    if (attr_on(view_, "unlockedinteraction") || getLocked())
        return true;
    /* the box scrolls with the content and the canvas does not: taken on
     * the canvas, the event still finds the mouse after the scroll step */
    const juce::MouseEvent e = onBox.getEventRelativeTo(this);
    handleDragAutoScroll(e);
    const juce::Point<int> p = contentPoint(e);
    if (p == press_.lastPoint)
        return false;
    if (hasPendingLines())
        updatePendingLinesEndpoint(p);
    else if (press_.cord && gesture<SegmentGesture>() && press_.dragMode == HitLine)
        handleDragPatchline(e);
    else if (press_.dragMode == HitBox || press_.dragMode == HitFrame) {
        // The distance is measured from the press and not from the last event, so small errors do
        // not add up over a long drag.
        const juce::Point<double> now = patcherPoint(e), from = zoom_->toPatcher(press_.downPoint.x, press_.downPoint.y);
        // duplicateForDrag sets the duplicated flag, so later events of the same drag make no
        // further copies.
        if (press_.mods.isAltDown() && !press_.duplicated)
            duplicateForDrag();
        else if (press_.mods.isShiftDown() && selected_.size() == 1 && !step_.isOpen() &&
                 canBoxBeExtracted(selected_.front())) {
            // The open step also keeps the following drag events from extracting again, since the
            // condition above requires that none is open.
            step_.beginLocalized(VEK_SYM("extract box"));
            extractBox(selected_.front());
        }
        // Begun after duplicating or extracting, so that the move takes the selection as those
        // left it.
        if (!gesture<MoveGesture>())
            beginMoveSelectedBoxes();
        moveBoxes(now.x - from.x, now.y - from.y);
        handleDragBoxOverLineHitTest();
    } else if (press_.dragMode == HitGrow)
        dragSizingHandle(e);
    press_.lastPoint = p;
    addMousePositionToHistory(e);
    return false;
}

bool PatcherComponent::mouseUp(const juce::MouseEvent &e, BoxComponent *box)
{
    if (!samePress(e))
        return getLocked();
    bool editAfterUp = false;
    // Goes by the lock at the press, so a class that saw the mouse down also gets the mouse up,
    // even if the patcher was unlocked in between.
    if (attr_on(view_, "unlockedinteraction") || press_.lockedAtPress) {
        set_view_attr(view_, "unlockedinteraction", 0);
        object_notify(view_, VEK_SYM("enddrag"), nullptr);
        endPress();
        return true;
    }
    if (hasPendingLines()) {
        const ConnectGesture *g = gesture<ConnectGesture>();
        // A real drag finishes the cord on release. A mere click on an outlet leaves it attached
        // to the mouse, to be finished by a later press.
        if (!e.mouseWasClicked() && !g->segmented && !g->continued)
            finishPendingLine(e);
    } else if ((press_.dragMode == HitBox || press_.dragMode == HitFrame) && !isMovingOrSizing() &&
               !press_.duplicated) {
        // Getting here means the box was pressed but not dragged. Shift deselects it if it was
        // selected before the press; otherwise the text edit is only noted, and starts after the
        // press has ended.
        if (e.mods.isShiftDown() && !e.mods.isAltDown()) {
            if (!press_.cordAddedByShift && isSelected(box))
                removeFromSelection(box);
        } else if (!e.mods.isAltDown() && !e.mods.isPopupMenu() && press_.editTextOnMouseUp)
            editAfterUp = true;
    }
    if ((press_.dragMode == HitBox || press_.dragMode == HitFrame) && e.mods.isPopupMenu() && !e.mods.isAltDown() &&
        !hasPendingLines())
        press_.contextClickSeen = !press_.contextClickSeen;
    press_.previousDragMode = press_.dragMode;
    press_.dragMode = HitNothing;
    press_.index = 0;
    press_.cord = nullptr;
    /* a duplicate dropped near where it was made is not wanted */
    const bool cancel = press_.duplicated && e.getDistanceFromDragStart() < 5;
    // Cleared only now, after the choices above and cancel have read them.
    press_.editTextOnMouseUp = press_.cordAddedByShift = press_.editDrag = false;
    press_.duplicated = false;
    if (!hasPendingLines())
        handleDragBoxOverLineMouseUp();
    if (gesture<MoveGesture>())
        endMoveBoxes(cancel);
    else
        releaseGesture();
    // The step closes after the gesture, so a copy or an extraction and the move that followed
    // stay within one step.
    if (step_.isOpen() && !hasPendingLines())
        step_.end();
    if (boundsUpdatePending_)
        setBoundsUpdate();
    object_notify(view_, VEK_SYM("enddrag"), nullptr);
    endPress();
    if (editAfterUp)
        beginEditBox(box->getBox(), nullptr);
    return false;
}

/* An Option-drag drags a copy of the selection: one step with the move. */
void PatcherComponent::duplicateForDrag()
{
    // Set even when there is no controller, so the attempt is not repeated on each drag event.
    press_.duplicated = true;
    _jpatchercontroller *c = controller();
    if (!c)
        return;
    step_.beginCommand(VEK_SYM("dup"));
    // The copy is made without its usual offset, so it starts where the original lies. The former
    // setting is kept and put back afterwards, and mouseUp closes the step.
    const long offset = jpatchercontroller_disableoffset(c, 1);
    menu_dup();
    jpatchercontroller_disableoffset(c, offset);
}

bool PatcherComponent::mouseMove(const juce::MouseEvent &e, BoxComponent *box)
{
    if (press_.down)
        return getLocked();
    if (hasPendingLines()) {
        press_.lastPoint = contentPoint(e);
        addMousePositionToHistory(e);
        updatePendingLinesEndpoint(press_.lastPoint);
        return false;
    }
    if (getLocked())
        return true;
    int segment = 0;
    PatchlineComponent *cord = cordsBelowBoxes_ ? nullptr : getPatchLineForMouseEvent(e, &segment);
    const juce::Point<double> p = patcherPoint(e);
    long hit = HitNothing, index = 0;
    // The hit test works in patcher coordinates. A cord crossing the box wins the hover unless the
    // mouse is on an inlet or outlet, much as it does for a press.
    jbox_hittest((_jbox *)box->getBox(), view_, vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0), &hit, &index, p.x, p.y);
    if (cord && hit != HitInlet && hit != HitOutlet) {
        freeInspectorButton();
        updateMouseNearParameters(HitLine, cord, 0, segment);
    } else {
        updateInspectorButton(e, box, hit);
        updateMouseNearParameters((int)hit, hit ? box : nullptr, index);
    }
    // The class sees the move only if the box is auto-locked, has a mousemove method and is hit on
    // its body or frame.
    return getAutoLockUnselected(box) && zgetfn(box->getBox(), VEK_SYM("mousemove")) &&
           (hit == HitBox || hit == HitFrame);
}

bool PatcherComponent::mouseEnter(const juce::MouseEvent &, BoxComponent *box)
{
    if (getLocked() || (getAutoLockUnselected(box) && !isSelected(box)))
        return true;
    return false;
}

bool PatcherComponent::mouseExit(const juce::MouseEvent &e, BoxComponent *box)
{
    if (samePress(e) && !press_.lockedAtPress && !attr_on(view_, "unlockedinteraction"))
        mouseUp(e, box); /* a drag leaving the box ends the gesture */
    // Still true when another pointer holds the press or when the class is handling it. The hover
    // state is then left alone.
    if (press_.down)
        return getLocked();
    updateMouseNearParameters(HitNothing, nullptr, 0);
    if (attr_on(view_, "unlockedinteraction") || getAutoLockUnselected(box) || getLocked())
        return true;
    box->setMouseCursor(juce::MouseCursor::NormalCursor);
    return false;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box)
{
    // Double clicks from touch or pen are not used for editing; in an unlocked patcher they get
    // false.
    if (e.source.getType() != juce::MouseInputSource::InputSourceType::mouse || getLocked())
        return getLocked();
    if (!e.mods.isCommandDown()) {
        // A double click on a grouped box picks that box by itself within its group, which later
        // lets selectBoxOnPress offer its text for editing.
        if (jboxgroup_boxisgrouped((_jbox *)box->getBox())) {
            setGroupIndividualSelection(box);
            return false;
        }
        groupIndividual_ = nullptr;
    }
    if (e.mods.isCommandDown() || (getAutoLockUnselected(box) && box->boxWantsDoubleClick()))
        return true;
    return box == getCurrentUseBox();
}

bool PatcherComponent::mouseWheelMoveOverBox(const juce::MouseEvent &, const juce::MouseWheelDetails &, BoxComponent *)
{
    // In an unlocked patcher the class does not get the wheel.
    return getLocked();
}
