/* Drawing cords with the mouse: a pending cord is a real cord object with
 * one end attached, drawn by a component of its own until it is completed
 * (the patcher then reports the new cord and the canvas shows it as any
 * other) or abandoned (freed). While cords are pending the canvas moves
 * their free ends with the mouse and picks the inlet or outlet they would
 * connect to now: the box under the mouse, else the nearest port of the
 * boxes in a wedge ahead of the mouse's motion that every pending cord can
 * connect to. Completion goes through the patcher's controller, so one
 * connection is one undoable step.
 *
 * The pending cords and what drawing them keeps are the canvas's connect
 * gesture (CanvasGesture.h); a cord handle drag is a connect gesture that
 * knows the end it took. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "kernel/files/loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using point = juce::Point<double>;

// Guards the divisions by a length in narrowToWedge: anything below the smallest normal float
// counts as zero.
bool nearly_zero(float length) { return std::fabs(length) < FLT_MIN || std::fabs(length) <= length * FLT_EPSILON; }

// Lists every box of the patcher as atoms, the form in which the patcher's filters take candidates
// and shrink them in place.
std::vector<atom> box_atoms(_jpatcher *patcher)
{
    std::vector<atom> out;
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(patcher); b; b = (_jbox *)jbox_get_nextobject(b)) {
        out.emplace_back();
        atom_setobj(&out.back(), b);
    }
    return out;
}

// Cuts the list to the entries a filter left at its front: with 8 atoms and a count of 3, the
// first 3 stay. A negative count empties the list.
long narrowed(std::vector<atom> &list, long count)
{
    list.resize((size_t)std::max(0L, count));
    return count;
}

bool listed(const std::vector<atom> &list, _jbox *b)
{
    return std::any_of(list.begin(), list.end(), [b](const atom &a) { return (_jbox *)atom_getobj(&a) == b; });
}

// The index names a midpoint of the cord. The callers pass the free end's: -1, the last, for a
// cord held at an outlet, and 0, the first, for one held at an inlet.
void send_point(object *cord, const char *selector, long index, point p)
{
    atom av[3];
    atom_setlong(av, index);
    atom_setfloat(av + 1, p.x);
    atom_setfloat(av + 2, p.y);
    object_method_typed(cord, gensym(selector), 3, av, nullptr);
}

} // namespace

_jpatchercontroller *PatcherComponent::controller() const
{
    return (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher_);
}

/* ---- the cords being drawn ---- */

const std::vector<object *> &PatcherComponent::getPendingLines() const
{
    // An empty list to refer to when no cord is being drawn. Otherwise the reference points into
    // the gesture and is good only until that gesture ends.
    static const std::vector<object *> none;
    const ConnectGesture *g = gesture<ConnectGesture>();
    return g ? g->cords : none;
}

/* ---- starting, finishing and abandoning ---- */

ConnectGesture &PatcherComponent::beginConnecting(bool segmented)
{
    // Has to run before startConnecting, which makes nothing without a connect gesture. The
    // gesture is handed back so that a caller can set its handle before the first cord is added.
    ConnectGesture &g = startGesture<ConnectGesture>();
    g.segmented = segmented;
    for (auto &l : componentListeners_)
        l->mouseConnectBegin(this);
    return g;
}

object *PatcherComponent::startConnecting(object *box, long index, bool fromOutlet)
{
    ConnectGesture *g = gesture<ConnectGesture>();
    if (!g)
        return nullptr;
    press_.editDrag = true;
    // The arguments are the patcher, then source box and outlet, then destination box and inlet.
    // Just one end is filled in; the other keeps a zeroed atom and the index -1, which makes the
    // cord a pending one.
    atom av[5] = {};
    atom_setobj(av, patcher_);
    atom_setlong(av + 2, -1);
    atom_setlong(av + 4, -1);
    atom_setobj(av + (fromOutlet ? 1 : 3), box);
    atom_setlong(av + (fromOutlet ? 2 : 4), index);
    object *cord = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatchline"), 5, av);
    g->fromOutlet = fromOutlet;
    if (!cord)
        return nullptr;
    // Cords, starts and components are filled in step, so the same k means the same cord in all
    // three. The other methods index them together.
    g->cords.push_back(cord);
    g->starts.push_back(index);
    jpatchline_set_straightthresh((_jpatchline *)cord, g->segmented ? 5 : 0);
    const juce::Point<int> mouse =
        content_->getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt());
    // During a press the last press point counts, otherwise the mouse's place on screen, brought
    // into the content's coordinates. Either way the point still has to go through the zoom to
    // become a patcher position.
    const juce::Point<int> at = press_.down ? press_.lastPoint : mouse;
    // Gives the cord its free end as a midpoint. updatePendingLinesEndpoint only moves an existing
    // midpoint, so this has to come before it.
    send_point(cord, "insertsegment", fromOutlet ? -1 : 0, zoom_->toPatcher(at.x, at.y));
    auto c = std::make_unique<PatchlineComponent>(this, cord);
    cordLayer_.addAndMakeVisible(c.get());
    c->updateComponentBounds();
    g->components.push_back(std::move(c));
    updatePendingLinesEndpoint(at);
    return cord;
}

// Moves the gesture out and leaves none, so nothing counts as pending while the caller deals with
// the cords. The caller now has to complete, fade or free them. A second call returns an empty
// gesture, which finishPendingLine relies on.
ConnectGesture PatcherComponent::takePendingLines()
{
    ConnectGesture taken;
    if (ConnectGesture *g = gesture<ConnectGesture>()) {
        taken = std::move(*g);
        gesture_.emplace<std::monostate>();
    }
    return taken;
}

/* The components go first: a handle dragged along with them ends the press
 * as it goes, and by then nothing is pending any more. */
void PatcherComponent::dropTakenLines(ConnectGesture &taken, bool freeCords)
{
    for (auto &c : taken.components) {
        c->setVisible(false);
        cordLayer_.removeChildComponent(c.get());
    }
    taken.components.clear();
    // False from finishPendingLine, which has sorted the cords into completed and failed ones by
    // then and frees the failed ones itself.
    if (freeCords)
        for (object *cord : taken.cords)
            object_free(cord);
    taken.cords.clear();
}

void PatcherComponent::fadeTakenLines(ConnectGesture &taken, long ms)
{
    // The component moves to fading_ under its cord, so it outlives the gesture and can go on
    // drawing during the fade. A cord without a component is still let go.
    for (size_t k = 0; k < taken.cords.size(); k++) {
        object *cord = taken.cords[k];
        if (k < taken.components.size())
            fading_[cord] = std::move(taken.components[k]);
        jpatchline_free_animated((_jpatchline *)cord, ms);
    }
    taken.cords.clear();
    taken.components.clear();
}

// The counterpart of beginConnecting. Listeners are told last, when the hover, the cord handles
// and the press are already back to normal.
void PatcherComponent::endConnecting()
{
    updateMouseNearParameters(HitNothing, nullptr, 0);
    for (auto &c : lines_)
        for (auto &h : c->getHandles())
            h->setVisible(true);
    press_.editDrag = false;
    for (auto &l : componentListeners_)
        l->mouseConnectEnd(this);
}

void PatcherComponent::abandonPendingLine(bool immediately)
{
    press_.pendingFinished = true;
    ConnectGesture taken = takePendingLines();
    // A moving handle drag has already removed the old cords inside the open step, so abandoning
    // it at once cancels the step. In every other case the step is ended, also when
    // finishPendingLine calls this with the cords already taken.
    if (!taken.cords.empty() && taken.handle && taken.handle->move && immediately)
        step_.cancel(true);
    else
        step_.end();
    /* held Shift slows the fade down; cords of a handle drag, which hold
     * the dragged handle, go at once */
    const long fade = immediately || taken.handle ? 0 : interface_ShiftKeyDown() ? 2000 : 125;
    if (fade > 0)
        fadeTakenLines(taken, fade);
    else
        dropTakenLines(taken, true);
    endConnecting();
}

// Completes the pending cords at the port the last targeting stored in hover_, not at the event's
// position, so the hover must be up to date when this is called.
void PatcherComponent::finishPendingLine(const juce::MouseEvent &e)
{
    press_.pendingFinished = true;
    auto *target = dynamic_cast<BoxComponent *>(hover_.component.getComponent());
    const long index = hover_.index;
    if (!target || (hover_.result != HitInlet && hover_.result != HitOutlet)) {
        // Without a port to connect to, a moved cord has only been removed, and the step is named
        // for that before it ends.
        step_.rename(VEK_SYM("removeline"));
        abandonPendingLine(false);
        return;
    }
    ConnectGesture taken = takePendingLines();
    const std::optional<ConnectGesture::Handle> handle = taken.handle;
    /* dropped back where they came from: the old connections return, no step */
    const bool sameSpot = handle && handle->move && getHoveredHandle() && target->getBox() == handle->box &&
                          index == handle->index;
    if (sameSpot)
        step_.cancel(false);
    /* Shift finishes and goes on drawing from the same end */
    object *again = nullptr;
    long againIndex = -1;
    _dictionary *formatting = nullptr;
    if (e.mods.isShiftDown() && !taken.cords.empty()) {
        // The held end and the formatting are read now because the first cord may be among the
        // failed ones freed below.
        _jpatchline *first = (_jpatchline *)taken.cords.front();
        again = (object *)(taken.fromOutlet ? jpatchline_get_box1(first) : jpatchline_get_box2(first));
        againIndex = (long)(taken.fromOutlet ? jpatchline_get_outletnum(first) : jpatchline_get_inletnum(first));
        if (again && againIndex >= 0)
            formatting = jpatchline_getformatting(first);
    }
    std::vector<object *> made, failed;
    for (size_t k = 0; k < taken.cords.size(); k++) {
        _jpatchline *cord = (_jpatchline *)taken.cords[k];
        // Cords taken by a handle keep their distances from it. With the handle from port 1 and a
        // cord from port 3, a drop on port 4 sends that cord to 4 + 3 - 1 = 6. Cords drawn without
        // a handle all go to the same port.
        const long to = index + (handle ? taken.starts[k] - handle->index : 0);
        long err = -1;
        // Back at the old spot the cord is attached and plugged in directly, past the controller,
        // since the step was cancelled and nothing is to be recorded. If attaching fails, err
        // stays -1 and the cord counts as failed.
        if (sameSpot) {
            if (jpatchline_setpendingend(cord, (_jbox *)target->getBox(), to) == VEK_ERR_NONE)
                err = (long)jpatchline_plugin(cord);
        } else
            err = jpatchercontroller_completeconnection(controller(), cord, (_jbox *)target->getBox(), to);
        (err == 0 ? made : failed).push_back((object *)cord);
    }
    // From here made and failed say what becomes of each cord, and dropTakenLines has only the
    // components left to remove.
    taken.cords.clear();
    if (made.empty() && !sameSpot)
        step_.rename(VEK_SYM("removeline"));
    dropTakenLines(taken, false);
    // Freed only after dropTakenLines, so that no pending component is left showing a freed cord.
    for (object *cord : failed)
        object_free(cord);
    // The gesture was taken above, so this finds no cords: it ends the step and calls
    // endConnecting. It must come before beginConnecting below, or it would abandon the newly
    // started cord.
    abandonPendingLine(false);
    if (!e.mods.isShiftDown())
        for (object *cord : made)
            if (PatchlineComponent *c = getPatchlineComponent(cord))
                setLineSelected(c, true);
    if (again && againIndex >= 0) {
        beginConnecting(taken.segmented);
        // If no cord can be made the gesture is cleared again, because code such as
        // pressOnCanvasWithPendingLines expects a gesture to hold at least one cord.
        if (object *cord = startConnecting(again, againIndex, taken.fromOutlet)) {
            if (formatting)
                jpatchline_applyformatting((_jpatchline *)cord, formatting);
            gesture<ConnectGesture>()->continued = true;
        } else
            gesture_.emplace<std::monostate>();
    }
    if (formatting)
        object_free(formatting);
}

/* ---- presses while cords are pending ---- */

/* The port under the mouse takes every pending cord: the wedge ahead of the
 * motion only picks among ports near the mouse when none is under it. */
bool PatcherComponent::pointedPortConnects(_jbox *under, long hit, long index, bool outlets) const
{
    const ConnectGesture *g = gesture<ConnectGesture>();
    // A cord held at an outlet needs an inlet under the mouse, and the other way round. Any other
    // hit leaves the choice to the search by distance.
    if (!g || !under || hit != (outlets ? HitInlet : HitOutlet))
        return false;
    for (size_t k = 0; k < g->cords.size(); k++) {
        _jpatchline *c = (_jpatchline *)g->cords[k];
        _jbox *from = outlets ? (_jbox *)jpatchline_get_box1(c) : under;
        _jbox *to = outlets ? under : (_jbox *)jpatchline_get_box2(c);
        // The same shift that finishPendingLine applies, so a port is accepted only if each cord
        // of a handle drag can connect at its own shifted index.
        const long f = g->handle ? g->starts[k] - g->handle->index : 0;
        const long outlet = outlets ? (long)jpatchline_get_outletnum(c) : index + f;
        const long inlet = outlets ? index + f : (long)jpatchline_get_inletnum(c);
        if (from == to || !jbox_outletcanconnecttoinlet(to, from, outlet, inlet))
            return false;
    }
    // With no cords the loop has tested nothing, and that must not count as a match.
    return !g->cords.empty();
}

void PatcherComponent::pressOnCanvasWithPendingLines(const juce::MouseEvent &e)
{
    const bool onPort = hover_.result == HitInlet || hover_.result == HitOutlet;
    // Needs a connect gesture with at least one cord. The reference points into that gesture, so
    // it must not be used after finishPendingLine or abandonPendingLine, which end it.
    const ConnectGesture &g = *gesture<ConnectGesture>();
    object *first = g.cords.front();
    if (g.segmented && e.mods.isAltDown()) {
        const long n = (long)jpatchline_get_nummidpoints((_jpatchline *)first);
        // The free end is itself a midpoint, so two are needed before there is a corner to take
        // back. Held at an outlet with 3 midpoints, index 1 goes, just before the free end at 2;
        // held at an inlet, index 1 follows the free end at 0.
        if (n >= 2) {
            atom a;
            atom_setlong(&a, g.fromOutlet ? n - 2 : 1);
            object_method_typed(first, VEK_SYM("removesegment"), 1, &a, nullptr);
            updatePendingComponents();
        }
    } else if (!e.mods.isCommandDown() && onPort && dynamic_cast<BoxComponent *>(hover_.component.getComponent()))
        finishPendingLine(e);
    else if (!g.segmented)
        abandonPendingLine(false);
    else
        insertPendingLineEndpoint(first, contentPoint(e));
}

void PatcherComponent::pressOnBoxWithPendingLines(const juce::MouseEvent &e, BoxComponent *box)
{
    // Abandons at once, without a fade, and so also cancels the step of a moving handle drag.
    if (e.mods.isCommandDown() || box == getCurrentUseBox()) {
        abandonPendingLine(true);
        return;
    }
    // Moves the free ends to the press and picks the target again, so the test below sees the port
    // for this point and not for an earlier mouse position.
    updatePendingLinesEndpoint(contentPoint(e));
    if ((hover_.result == HitInlet || hover_.result == HitOutlet) &&
        dynamic_cast<BoxComponent *>(hover_.component.getComponent()))
        finishPendingLine(e);
    else if (gesture<ConnectGesture>()->segmented)
        insertPendingLineEndpoint(getPendingLines().front(), contentPoint(e));
    else
        abandonPendingLine(false);
}

/* ---- free ends and targeting ---- */

void PatcherComponent::updatePendingComponents()
{
    if (ConnectGesture *g = gesture<ConnectGesture>())
        for (auto &c : g->components) {
            c->updateComponentBounds();
            c->repaint();
        }
}

void PatcherComponent::insertPendingLineEndpoint(object *cord, juce::Point<int> p)
{
    const ConnectGesture *g = gesture<ConnectGesture>();
    if (!cord || !g)
        return;
    // Adds a new free end at the open end of the cord. The previous one stays where it was and
    // becomes a corner.
    send_point(cord, "insertsegment", g->fromOutlet ? -1 : 0, zoom_->toPatcher(p.x, p.y));
    updatePendingComponents();
}

void PatcherComponent::updatePendingLinesEndpoint(juce::Point<int> p)
{
    ConnectGesture *g = gesture<ConnectGesture>();
    if (!g || g->cords.empty())
        return;
    const point at = zoom_->toPatcher(p.x, p.y);
    for (size_t k = 0; k < g->cords.size(); k++) {
        // Measured on the box hovered so far, because the new target is only picked after the
        // loop.
        updateFanSpacing(*g);
        // Spreads the free ends like the ports they came from: with the handle from port 0, a cord
        // from port 2 and a spacing of 12, that end lies 24 to the right of the mouse.
        const double offset = g->handle ? (double)(g->starts[k] - g->handle->index) * g->fanSpacing : 0;
        send_point(g->cords[k], "setmidpoint", g->fromOutlet ? -1 : 0, {at.x + offset, at.y});
        if (g->handle && g->handle->move) {
            atom one;
            atom_setlong(&one, 1);
            object_method_typed(g->cords[k], VEK_SYM("straighten"), 1, &one, nullptr);
        }
    }
    updatePendingComponents();
    // Targets from the mouse itself, not from the shifted ends; the target search works out the
    // other cords' ports from their start indexes.
    updateHighlightedInletOrOutlet(at.x, at.y);
}

/* Spacing of the free ends of several cords: the distance between the
 * first two ports of the box under the mouse (else of the held end's box). */
void PatcherComponent::updateFanSpacing(ConnectGesture &g)
{
    auto *hovered = dynamic_cast<BoxComponent *>(hover_.component.getComponent());
    _jbox *b = (_jbox *)(hovered ? hovered->getBox() : g.handle ? g.handle->box : nullptr);
    // With no box to measure, the last spacing stays in force.
    if (!b)
        return;
    _rect a, c;
    // Each port's rectangle is asked for separately and the difference of their x is the spacing.
    // When no pair of ports can be measured, 40 is used.
    if (g.fromOutlet && jbox_numinlets(b) > 1 && jbox_ioplacement(b, nullptr, 0, &a, nullptr, 0) == VEK_ERR_NONE &&
        jbox_ioplacement(b, nullptr, 1, &c, nullptr, 0) == VEK_ERR_NONE)
        g.fanSpacing = c.x - a.x;
    else if (jbox_numoutlets(b) >= 2 && jbox_ioplacement(b, nullptr, 0, &a, nullptr, 1) == VEK_ERR_NONE &&
             jbox_ioplacement(b, nullptr, 1, &c, nullptr, 1) == VEK_ERR_NONE)
        g.fanSpacing = c.x - a.x;
    else
        g.fanSpacing = 40;
}

/* The candidates with a port between the lines of a wedge ahead of the
 * mouse's recent motion; all of them when the mouse hardly moved. */
long PatcherComponent::narrowToWedge(std::vector<atom> &list, long count, _jbox *anchor, long port)
{
    const std::vector<juce::Point<float>> &h = press_.history;
    if (h.size() < 2 || count == 0)
        return count;
    // The front of the history is taken as the newest point, so p1 - p0 is the direction of the
    // motion. Less than 4 units of travel gives no usable direction: a move by 3 and 2 has the
    // square 13, below 16, and keeps every candidate.
    const juce::Point<float> p0 = h.back(), p1 = h.front();
    if (p0.getDistanceSquaredFrom(p1) < 16)
        return count;
    const float len = p1.getDistanceFrom(p0);
    const juce::Point<float> q = nearly_zero(len) ? p0 : p1 + (p1 - p0) * (200.0f / len);
    juce::Point<float> k = p1;
    const float ql = q.getDistanceFrom(p1);
    if (!nearly_zero(ql)) {
        const juce::Point<float> d = (q - p1) / ql;
        // The tip of the wedge lies behind the mouse, so ports beside the pointer still fall
        // inside. The setback is 50 for horizontal motion, 30 for vertical and a mix between: for
        // the direction (0.6, 0.8) it is 18 + 19.2 = 37.2.
        const float b = 50 * d.x * d.x + 30 * d.y * d.y;
        k = p1 - d * b;
    }
    const float kl = q.getDistanceFrom(k);
    const juce::Point<float> r = nearly_zero(kl) ? k : k + (q - k) * (200.0f / kl);
    point a(k.x, k.y), b(k.x, k.y);
    const double kd = std::hypot((double)q.x - k.x, (double)q.y - k.y);
    if (kd != 0) {
        const point u((q.x - k.x) / kd, (q.y - k.y) / kd), n(-u.y, u.x);
        // The two sides pass through points 200 across and 20 ahead of the tip, which makes the
        // wedge almost a half plane. For a tip at (0, 0) and motion to the right they are (20,
        // 200) and (20, -200).
        a = point(k.x, k.y) + n * 200.0 + u * 20.0;
        b = point(k.x, k.y) - n * 200.0 + u * 20.0;
    }
    const double line1[4] = {k.x, k.y, a.x, a.y}, line2[4] = {k.x, k.y, b.x, b.y};
    if (gesture<ConnectGesture>()->fromOutlet)
        jpatcher_hasconnectableinletbetweenlines((_jpatcher *)patcher_, view_, anchor, port, &count, list.data(), r.x,
                                                 r.y, line1, line2);
    else
        jpatcher_hasconnectableoutletbetweenlines((_jpatcher *)patcher_, view_, anchor, port, &count, list.data(),
                                                  r.x, r.y, line1, line2);
    return narrowed(list, count);
}

void PatcherComponent::updateHighlightedInletOrOutlet(double x, double y)
{
    const ConnectGesture *g = gesture<ConnectGesture>();
    if (!g || g->cords.empty())
        return;
    const std::vector<object *> &pending = g->cords;
    _jpatcher *patcher = (_jpatcher *)patcher_;
    _jpatchline *first = (_jpatchline *)pending.front();
    _jbox *s = (_jbox *)jpatchline_get_box1(first), *d = (_jbox *)jpatchline_get_box2(first);
    long o = (long)jpatchline_get_outletnum(first), i = (long)jpatchline_get_inletnum(first);
    // True when the cords are held at their source, so the search is for an inlet. The first cord
    // decides for all of them.
    const bool outlets = s != nullptr;
    _jbox *anchor = outlets ? s : d;
    long h = HitNothing, hindex = 0;
    _jbox *under = nullptr;
    if (anchor) {
        jpatcher_hittest(patcher, view_, &h, &under, &hindex, x, y);
        // Over the box that holds the first cord, the box itself becomes the hover and the search
        // stops, so a release there finds no port and abandons the cords.
        if (under == anchor) {
            updateMouseNearParameters(HitBox, getBoxComponent((object *)anchor), 0);
            return;
        }
        if (pointedPortConnects(under, h, hindex, outlets)) {
            updateMouseNearParameters(outlets ? HitInlet : HitOutlet, getBoxComponent((object *)under), hindex);
            return;
        }
    }
    std::vector<atom> anchors;
    for (object *cord : pending) {
        anchors.emplace_back();
        atom_setobj(&anchors.back(), outlets ? jpatchline_get_box1((_jpatchline *)cord) : jpatchline_get_box2((_jpatchline *)cord));
    }
    std::vector<atom> list = box_atoms(patcher);
    long count = (long)list.size();
    // A segmented cord only looks at boxes right at the pointer, since its presses also place
    // corners. Otherwise boxes within 100 count: at x = 300 the square runs from 200 to 400.
    const double reach = g->segmented ? 1 : 100;
    const _rect square = {x - reach, y - reach, 2 * reach, 2 * reach};
    // The filter changes count through its pointer. The comma makes sure narrowed gets the new
    // value, not the old one.
    if (count)
        count = narrowed(list, (jpatcher_rectintersectsboxrect(patcher, &square, VEK_SYM("patching_rect"), &count,
                                                               list.data()), count));
    count = narrowToWedge(list, count, anchor, outlets ? o : i);
    if (count) {
        // Takes out the boxes that hold a pending cord, so no cord is offered its own box, and
        // background boxes while the background is locked.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const atom &a) {
                                      _jbox *b = (_jbox *)atom_getobj(&a);
                                      return listed(anchors, b) || (jpatcher_get_bglocked(patcher) && b->b_background);
                                  }),
                   list.end());
        count = (long)list.size();
        // Each cord filters what the one before left over, so only boxes that pass for all of them
        // remain.
        for (object *cord : pending) {
            _jpatchline *c = (_jpatchline *)cord;
            if (!count)
                break;
            if (outlets)
                jpatcher_outletcanconnect(patcher, (_jbox *)jpatchline_get_box1(c), (long)jpatchline_get_outletnum(c),
                                          &count, list.data());
            else
                jpatcher_inletcanconnect(patcher, (_jbox *)jpatchline_get_box2(c), (long)jpatchline_get_inletnum(c),
                                         &count, list.data());
            count = narrowed(list, count);
        }
    }
    if (count && anchor) {
        _rect ar;
        jbox_get_rect_for_view(anchor, view_, &ar);
        // The edge the cords leave from: the bottom of the box for outlets, the top for inlets.
        // The filter is told which side of it the mouse is on.
        const double edge = outlets ? ar.y + ar.height : ar.y;
        const bool underListed = under && listed(list, under);
        jpatcher_boxverticalposition(patcher, edge > y, outlets, &count, list.data(), edge);
        count = narrowed(list, count);
        // The box under the mouse stays a candidate even if the filter by vertical position
        // dropped it.
        if (underListed && !listed(list, under)) {
            list.emplace_back();
            atom_setobj(&list.back(), under);
            count++;
        }
    }
    if (count) {
        if (outlets)
            jpatcher_nearestinlet(patcher, view_, count, list.data(), &d, &i, x, y);
        else
            jpatcher_nearestoutlet(patcher, view_, count, list.data(), &s, &o, x, y);
        // The nearest port was found for one position only, so every cord is now tested at its
        // shifted index. One refusal drops the target for all: a cord from one port left of the
        // handle would need inlet -1 when the nearest is 0.
        for (size_t k = 0; k < pending.size(); k++) {
            _jpatchline *c = (_jpatchline *)pending[k];
            const long f = g->handle ? g->starts[k] - g->handle->index : 0;
            _jbox *from = outlets ? (_jbox *)jpatchline_get_box1(c) : s;
            _jbox *to = outlets ? d : (_jbox *)jpatchline_get_box2(c);
            const long outlet = outlets ? (long)jpatchline_get_outletnum(c) : o + f;
            const long inlet = outlets ? i + f : (long)jpatchline_get_inletnum(c);
            if (outlet < 0 || inlet < 0 || !from || !to || !jbox_outletcanconnecttoinlet(to, from, outlet, inlet)) {
                if (outlets)
                    i = -1, d = nullptr;
                else
                    o = -1;
                break;
            }
        }
        if (outlets && i == -1)
            d = nullptr;
        if (o == -1)
            s = nullptr;
    } else if (outlets)
        d = nullptr;
    else
        s = nullptr;
    // Without a target the component is null whatever the hit kind says, which is why the press
    // and finish methods test both before they connect.
    if (outlets)
        updateMouseNearParameters(d ? HitInlet : (int)h, d ? getBoxComponent((object *)d) : nullptr, i);
    else
        updateMouseNearParameters(s ? HitOutlet : (int)h, s ? getBoxComponent((object *)s) : nullptr, o);
}

/* ---- corners and handles ---- */

void PatcherComponent::handleDragPatchline(const juce::MouseEvent &e)
{
    SegmentGesture *g = gesture<SegmentGesture>();
    if (!g || !press_.cord)
        return;
    press_.editDrag = true;
    // Both points are converted to patcher coordinates before they are subtracted, so the segment
    // moves by a patcher distance at any zoom.
    const point now = patcherPoint(e), before = zoom_->toPatcher(press_.lastPoint.x, press_.lastPoint.y);
    if (controller())
        jpatchercontroller_movesegment(controller(), (_jpatchline *)press_.cord->getObject(), g->first ? 1 : 0,
                                       g->segment, now.x - before.x, now.y - before.y);
    // The controller gets 1 for the first move of the drag and 0 for those after it.
    g->first = false;
}

/* The first drag of a cord handle turns the selected cords that share its
 * end into pending cords from their other ends; later drags only move the
 * free ends. A plain drag moves the cords (the old ones go in the same
 * step), an Option-drag duplicates them. */
void PatcherComponent::handleDragConnection(const juce::MouseEvent &e)
{
    PatchlineHandleComponent *handle = getHoveredHandle();
    if (gesture<ConnectGesture>() || !handle || !dynamic_cast<PatchlineComponent *>(hover_.component.getComponent()))
        return;
    _jpatchline *held = (_jpatchline *)handle->getPatchlineComponent()->getObject();
    const bool atDestination = handle->getEnd() != 0;
    ConnectGesture::Handle took;
    took.box = (object *)(atDestination ? jpatchline_get_box2(held) : jpatchline_get_box1(held));
    took.index = (long)(atDestination ? jpatchline_get_inletnum(held) : jpatchline_get_outletnum(held));
    took.move = !e.mods.isAltDown();
    // The handle is set before any cord is started, because startConnecting already places the
    // free ends and uses the handle to do so.
    beginConnecting(false).handle = took;
    step_.beginLocalized(took.move ? VEK_SYM("movelines") : VEK_SYM("dupconnection"));
    // A copy, since the selection is cleared inside the loop when duplicating. While mapping is
    // enabled no cord is taken.
    const std::vector<PatchlineComponent *> cords =
        object_attr_getchar(view_, VEK_SYM("ismappingenabled")) ? std::vector<PatchlineComponent *>{} : selectedLines_;
    const point mouse = patcherPoint(e);
    std::vector<atom> removed;
    for (PatchlineComponent *c : cords) {
        _jpatchline *line = (_jpatchline *)c->getObject();
        if ((object *)(atDestination ? jpatchline_get_box2(line) : jpatchline_get_box1(line)) != took.box)
            continue;
        object *fixed = (object *)(atDestination ? jpatchline_get_box1(line) : jpatchline_get_box2(line));
        const long fixedIndex = (long)(atDestination ? jpatchline_get_outletnum(line) : jpatchline_get_inletnum(line));
        const long movedIndex = (long)(atDestination ? jpatchline_get_inletnum(line) : jpatchline_get_outletnum(line));
        _dictionary *formatting = jpatchline_getformatting(line);
        std::vector<atom> midpoints;
        if (took.move) {
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(line, VEK_SYM("midpoints"), &ac, &av) == VEK_ERR_NONE && av)
                midpoints.assign(av, av + ac);
            sysmem_freeptr(av);
            // Only noted here. The line is still read in this pass, and the removal waits until
            // all the pending cords exist.
            removed.emplace_back();
            atom_setobj(&removed.back(), line);
        } else
            setSelectedLines(0, nullptr);
        if (object *made = startConnecting(fixed, fixedIndex, atDestination)) {
            ConnectGesture &g = *gesture<ConnectGesture>();
            // startConnecting stored the index of the fixed end. The shifts are counted from the
            // end being dragged, so that index replaces it.
            g.starts.back() = movedIndex;
            // The dragged handle moves over to the pending cord that stands for its own line,
            // before that line is removed below.
            if (movedIndex == took.index)
                g.components.back()->movePatchlineHandleComponentToThisLine(handle);
            if (!midpoints.empty()) {
                atom p[2];
                atom_setfloat(p, mouse.x);
                atom_setfloat(p + 1, mouse.y);
                // The mouse becomes the free end beside the old corners. With a corner at (10, 20)
                // and the mouse at (50, 60), a cord held at its outlet gets 10 20 50 60, one held
                // at its inlet 50 60 10 20.
                midpoints.insert(atDestination ? midpoints.end() : midpoints.begin(), p, p + 2);
                object_attr_setvalueof(made, VEK_SYM("midpoints"), (long)midpoints.size(), midpoints.data());
            }
            if (formatting)
                jpatchline_applyformatting((_jpatchline *)made, formatting);
        }
        if (formatting)
            object_free(formatting);
    }
    if (!removed.empty() && controller())
        jpatchercontroller_removelines(controller(), (long)removed.size(), removed.data());
    // startConnecting placed the ends before the start indexes and old corners were set, so they
    // are placed and targeted once more.
    updatePendingLinesEndpoint(contentPoint(e));
}
