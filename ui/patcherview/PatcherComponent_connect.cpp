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
 * Every pending cord has exactly one entry in pending_, pendingStart_ (the
 * port its moved end had, for a handle drag) and pendingComponents_, made
 * and dropped together. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/PatchlineHandleComponent.h"
#include "ui/patcherview/boxhittest.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using point = juce::Point<double>;

bool nearly_zero(float length) { return std::fabs(length) < FLT_MIN || std::fabs(length) <= length * FLT_EPSILON; }

std::vector<atom> box_atoms(_jpatcher *patcher)
{
    std::vector<atom> out;
    for (_jbox *b = (_jbox *)jpatcher_get_firstobject(patcher); b; b = (_jbox *)jbox_get_nextobject(b)) {
        out.emplace_back();
        atom_setobj(&out.back(), b);
    }
    return out;
}

long narrowed(std::vector<atom> &list, long count)
{
    list.resize((size_t)std::max(0L, count));
    return count;
}

bool listed(const std::vector<atom> &list, _jbox *b)
{
    return std::any_of(list.begin(), list.end(), [b](const atom &a) { return (_jbox *)atom_getobj(&a) == b; });
}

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

void PatcherComponent::beginTransaction(const char *name)
{
    if (transactionOpen_ || !controller())
        return;
    jpatchercontroller_begintransaction_localized(controller(), gensym(name));
    transactionOpen_ = true;
}

void PatcherComponent::endTransaction()
{
    if (!transactionOpen_)
        return;
    transactionOpen_ = false;
    if (controller())
        jpatchercontroller_endtransaction(controller());
}

/* ---- starting, finishing and abandoning ---- */

object *PatcherComponent::startConnecting(object *box, long index, bool fromOutlet)
{
    press_.editDrag = true;
    atom av[5] = {};
    atom_setobj(av, patcher_);
    atom_setlong(av + 2, -1);
    atom_setlong(av + 4, -1);
    atom_setobj(av + (fromOutlet ? 1 : 3), box);
    atom_setlong(av + (fromOutlet ? 2 : 4), index);
    object *cord = (object *)object_new_typed(VEK_SYM("nobox"), VEK_SYM("jpatchline"), 5, av);
    fromOutlet_ = fromOutlet;
    if (!cord)
        return nullptr;
    pending_.push_back(cord);
    pendingStart_.push_back(index);
    jpatchline_set_straightthresh((_jpatchline *)cord, segmented_ ? 5 : 0);
    const juce::Point<int> mouse =
        content_->getLocalPoint(nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toInt());
    const juce::Point<int> at = press_.down ? press_.lastPoint : mouse;
    send_point(cord, "insertsegment", fromOutlet ? -1 : 0, zoom_->toPatcher(at.x, at.y));
    auto c = std::make_unique<PatchlineComponent>(this, cord);
    cordLayer_.addAndMakeVisible(c.get());
    c->updateComponentBounds();
    pendingComponents_.push_back(std::move(c));
    updatePendingLinesEndpoint(at);
    return cord;
}

PatcherComponent::TakenLines PatcherComponent::takePendingLines()
{
    TakenLines taken;
    taken.cords.swap(pending_);
    taken.starts.swap(pendingStart_);
    taken.components.swap(pendingComponents_);
    return taken;
}

/* The components go first: a handle dragged along with them ends the press
 * as it goes, and by then nothing is pending any more. */
void PatcherComponent::dropTakenLines(TakenLines &taken, bool freeCords)
{
    for (auto &c : taken.components) {
        c->setVisible(false);
        cordLayer_.removeChildComponent(c.get());
    }
    taken.components.clear();
    if (freeCords)
        for (object *cord : taken.cords)
            object_free(cord);
    taken.cords.clear();
}

void PatcherComponent::endConnecting()
{
    updateMouseNearParameters(HitNothing, nullptr, 0);
    for (auto &c : lines_)
        for (auto &h : c->getHandles())
            h->setVisible(true);
    handleDrag_ = handleMove_ = continued_ = false;
    handleBox_ = nullptr;
    press_.editDrag = false;
    fanSpacing_ = 0;
}

void PatcherComponent::abandonPendingLine(bool immediately)
{
    press_.pendingFinished = true;
    TakenLines taken = takePendingLines();
    if (transactionOpen_ && controller()) {
        transactionOpen_ = false;
        if (!taken.cords.empty() && handleMove_ && immediately)
            jpatchercontroller_canceltransaction(controller(), 1);
        else
            jpatchercontroller_endtransaction(controller());
    }
    dropTakenLines(taken, true);
    endConnecting();
}

void PatcherComponent::finishPendingLine(const juce::MouseEvent &e)
{
    press_.pendingFinished = true;
    auto *target = dynamic_cast<BoxComponent *>(hover_.component.getComponent());
    const long index = hover_.index;
    if (!target || (hover_.result != HitInlet && hover_.result != HitOutlet)) {
        if (transactionOpen_)
            jpatchercontroller_renametransaction_localized(controller(), VEK_SYM("removeline"));
        abandonPendingLine(false);
        return;
    }
    /* dropped back where they came from: the old connections return, no step */
    const bool sameSpot = handleMove_ && getHoveredHandle() && target->getBox() == handleBox_ && index == handleIndex_;
    if (sameSpot && transactionOpen_) {
        transactionOpen_ = false;
        jpatchercontroller_canceltransaction(controller(), 0);
    }
    /* Shift finishes and goes on drawing from the same end */
    object *again = nullptr;
    long againIndex = -1;
    _dictionary *formatting = nullptr;
    if (e.mods.isShiftDown() && !pending_.empty()) {
        _jpatchline *first = (_jpatchline *)pending_.front();
        again = (object *)(fromOutlet_ ? jpatchline_get_box1(first) : jpatchline_get_box2(first));
        againIndex = (long)(fromOutlet_ ? jpatchline_get_outletnum(first) : jpatchline_get_inletnum(first));
        if (again && againIndex >= 0)
            formatting = jpatchline_getformatting(first);
    }
    TakenLines taken = takePendingLines();
    std::vector<object *> made, failed;
    for (size_t k = 0; k < taken.cords.size(); k++) {
        _jpatchline *cord = (_jpatchline *)taken.cords[k];
        const long to = index + (handleDrag_ ? taken.starts[k] - handleIndex_ : 0);
        long err = -1;
        if (sameSpot) {
            if (jpatchline_setpendingend(cord, (_jbox *)target->getBox(), to) == VEK_ERR_NONE)
                err = (long)jpatchline_plugin(cord);
        } else
            err = jpatchercontroller_completeconnection(controller(), cord, (_jbox *)target->getBox(), to);
        (err == 0 ? made : failed).push_back((object *)cord);
    }
    taken.cords.clear();
    if (made.empty() && !sameSpot && transactionOpen_)
        jpatchercontroller_renametransaction_localized(controller(), VEK_SYM("removeline"));
    dropTakenLines(taken, false);
    for (object *cord : failed)
        object_free(cord);
    const bool from = fromOutlet_;
    abandonPendingLine(false);
    if (!e.mods.isShiftDown())
        for (object *cord : made)
            if (PatchlineComponent *c = getPatchlineComponent(cord))
                setLineSelected(c, true);
    if (again && againIndex >= 0)
        if (object *cord = startConnecting(again, againIndex, from)) {
            if (formatting)
                jpatchline_applyformatting((_jpatchline *)cord, formatting);
            continued_ = true;
        }
    if (formatting)
        object_free(formatting);
}

/* ---- presses while cords are pending ---- */

/* The port under the mouse takes every pending cord: the wedge ahead of the
 * motion only picks among ports near the mouse when none is under it. */
bool PatcherComponent::pointedPortConnects(_jbox *under, long hit, long index, bool outlets) const
{
    if (!under || hit != (outlets ? HitInlet : HitOutlet))
        return false;
    for (size_t k = 0; k < pending_.size(); k++) {
        _jpatchline *c = (_jpatchline *)pending_[k];
        _jbox *from = outlets ? (_jbox *)jpatchline_get_box1(c) : under;
        _jbox *to = outlets ? under : (_jbox *)jpatchline_get_box2(c);
        const long f = handleDrag_ ? pendingStart_[k] - handleIndex_ : 0;
        const long outlet = outlets ? (long)jpatchline_get_outletnum(c) : index + f;
        const long inlet = outlets ? index + f : (long)jpatchline_get_inletnum(c);
        if (from == to || !jbox_outletcanconnecttoinlet(to, from, outlet, inlet))
            return false;
    }
    return !pending_.empty();
}

void PatcherComponent::pressOnCanvasWithPendingLines(const juce::MouseEvent &e)
{
    const bool onPort = hover_.result == HitInlet || hover_.result == HitOutlet;
    object *first = pending_.front();
    if (segmented_ && e.mods.isAltDown()) {
        const long n = (long)jpatchline_get_nummidpoints((_jpatchline *)first);
        if (n >= 2) {
            atom a;
            atom_setlong(&a, fromOutlet_ ? n - 2 : 1);
            object_method_typed(first, VEK_SYM("removesegment"), 1, &a, nullptr);
            updatePendingComponents();
        }
    } else if (!e.mods.isCommandDown() && onPort && dynamic_cast<BoxComponent *>(hover_.component.getComponent()))
        finishPendingLine(e);
    else if (!segmented_)
        abandonPendingLine(false);
    else
        insertPendingLineEndpoint(first, contentPoint(e));
}

void PatcherComponent::pressOnBoxWithPendingLines(const juce::MouseEvent &e, BoxComponent *box)
{
    if (e.mods.isCommandDown() || box == getCurrentUseBox()) {
        abandonPendingLine(true);
        return;
    }
    updatePendingLinesEndpoint(contentPoint(e));
    if ((hover_.result == HitInlet || hover_.result == HitOutlet) &&
        dynamic_cast<BoxComponent *>(hover_.component.getComponent()))
        finishPendingLine(e);
    else if (segmented_)
        insertPendingLineEndpoint(pending_.front(), contentPoint(e));
    else
        abandonPendingLine(false);
}

/* ---- free ends and targeting ---- */

void PatcherComponent::updatePendingComponents()
{
    for (auto &c : pendingComponents_) {
        c->updateComponentBounds();
        c->repaint();
    }
}

void PatcherComponent::insertPendingLineEndpoint(object *cord, juce::Point<int> p)
{
    if (!cord)
        return;
    send_point(cord, "insertsegment", fromOutlet_ ? -1 : 0, zoom_->toPatcher(p.x, p.y));
    updatePendingComponents();
}

void PatcherComponent::updatePendingLinesEndpoint(juce::Point<int> p)
{
    if (pending_.empty())
        return;
    const point at = zoom_->toPatcher(p.x, p.y);
    for (size_t k = 0; k < pending_.size(); k++) {
        updateFanSpacing();
        const double offset = handleDrag_ ? (double)(pendingStart_[k] - handleIndex_) * fanSpacing_ : 0;
        send_point(pending_[k], "setmidpoint", fromOutlet_ ? -1 : 0, {at.x + offset, at.y});
        if (handleMove_) {
            atom one;
            atom_setlong(&one, 1);
            object_method_typed(pending_[k], VEK_SYM("straighten"), 1, &one, nullptr);
        }
    }
    updatePendingComponents();
    updateHighlightedInletOrOutlet(at.x, at.y);
}

/* Spacing of the free ends of several cords: the distance between the
 * first two ports of the box under the mouse (else of the held end's box). */
void PatcherComponent::updateFanSpacing()
{
    auto *hovered = dynamic_cast<BoxComponent *>(hover_.component.getComponent());
    _jbox *b = (_jbox *)(hovered ? hovered->getBox() : handleBox_);
    if (!b)
        return;
    _rect a, c;
    if (fromOutlet_ && jbox_numinlets(b) > 1 && jbox_ioplacement(b, nullptr, 0, &a, nullptr, 0) == VEK_ERR_NONE &&
        jbox_ioplacement(b, nullptr, 1, &c, nullptr, 0) == VEK_ERR_NONE)
        fanSpacing_ = c.x - a.x;
    else if (jbox_numoutlets(b) >= 2 && jbox_ioplacement(b, nullptr, 0, &a, nullptr, 1) == VEK_ERR_NONE &&
             jbox_ioplacement(b, nullptr, 1, &c, nullptr, 1) == VEK_ERR_NONE)
        fanSpacing_ = c.x - a.x;
    else
        fanSpacing_ = 40;
}

/* The candidates with a port between the lines of a wedge ahead of the
 * mouse's recent motion; all of them when the mouse hardly moved. */
long PatcherComponent::narrowToWedge(std::vector<atom> &list, long count, _jbox *anchor, long port)
{
    const std::vector<juce::Point<float>> &h = press_.history;
    if (h.size() < 2 || count == 0)
        return count;
    const juce::Point<float> p0 = h.back(), p1 = h.front();
    if (p0.getDistanceSquaredFrom(p1) < 16)
        return count;
    const float len = p1.getDistanceFrom(p0);
    const juce::Point<float> q = nearly_zero(len) ? p0 : p1 + (p1 - p0) * (200.0f / len);
    juce::Point<float> k = p1;
    const float ql = q.getDistanceFrom(p1);
    if (!nearly_zero(ql)) {
        const juce::Point<float> d = (q - p1) / ql;
        const float b = 50 * d.x * d.x + 30 * d.y * d.y;
        k = p1 - d * b;
    }
    const float kl = q.getDistanceFrom(k);
    const juce::Point<float> r = nearly_zero(kl) ? k : k + (q - k) * (200.0f / kl);
    point a(k.x, k.y), b(k.x, k.y);
    const double kd = std::hypot((double)q.x - k.x, (double)q.y - k.y);
    if (kd != 0) {
        const point u((q.x - k.x) / kd, (q.y - k.y) / kd), n(-u.y, u.x);
        a = point(k.x, k.y) + n * 200.0 + u * 20.0;
        b = point(k.x, k.y) - n * 200.0 + u * 20.0;
    }
    const double line1[4] = {k.x, k.y, a.x, a.y}, line2[4] = {k.x, k.y, b.x, b.y};
    if (fromOutlet_)
        jpatcher_hasconnectableinletbetweenlines((_jpatcher *)patcher_, view_, anchor, port, &count, list.data(), r.x,
                                                 r.y, line1, line2);
    else
        jpatcher_hasconnectableoutletbetweenlines((_jpatcher *)patcher_, view_, anchor, port, &count, list.data(),
                                                  r.x, r.y, line1, line2);
    return narrowed(list, count);
}

void PatcherComponent::updateHighlightedInletOrOutlet(double x, double y)
{
    if (pending_.empty())
        return;
    _jpatcher *patcher = (_jpatcher *)patcher_;
    _jpatchline *first = (_jpatchline *)pending_.front();
    _jbox *s = (_jbox *)jpatchline_get_box1(first), *d = (_jbox *)jpatchline_get_box2(first);
    long o = (long)jpatchline_get_outletnum(first), i = (long)jpatchline_get_inletnum(first);
    const bool outlets = s != nullptr;
    _jbox *anchor = outlets ? s : d;
    long h = HitNothing, hindex = 0;
    _jbox *under = nullptr;
    if (anchor) {
        jpatcher_hittest(patcher, view_, &h, &under, &hindex, x, y);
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
    for (object *cord : pending_) {
        anchors.emplace_back();
        atom_setobj(&anchors.back(), outlets ? jpatchline_get_box1((_jpatchline *)cord) : jpatchline_get_box2((_jpatchline *)cord));
    }
    std::vector<atom> list = box_atoms(patcher);
    long count = (long)list.size();
    const double reach = segmented_ ? 1 : 100;
    const _rect square = {x - reach, y - reach, 2 * reach, 2 * reach};
    if (count)
        count = narrowed(list, (jpatcher_rectintersectsboxrect(patcher, &square, VEK_SYM("patching_rect"), &count,
                                                               list.data()), count));
    count = narrowToWedge(list, count, anchor, outlets ? o : i);
    if (count) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const atom &a) {
                                      _jbox *b = (_jbox *)atom_getobj(&a);
                                      return listed(anchors, b) || (jpatcher_get_bglocked(patcher) && b->b_background);
                                  }),
                   list.end());
        count = (long)list.size();
        for (object *cord : pending_) {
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
        const double edge = outlets ? ar.y + ar.height : ar.y;
        const bool underListed = under && listed(list, under);
        jpatcher_boxverticalposition(patcher, edge > y, outlets, &count, list.data(), edge);
        count = narrowed(list, count);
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
        for (size_t k = 0; k < pending_.size(); k++) {
            _jpatchline *c = (_jpatchline *)pending_[k];
            const long f = handleDrag_ ? pendingStart_[k] - handleIndex_ : 0;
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
    if (outlets)
        updateMouseNearParameters(d ? HitInlet : (int)h, d ? getBoxComponent((object *)d) : nullptr, i);
    else
        updateMouseNearParameters(s ? HitOutlet : (int)h, s ? getBoxComponent((object *)s) : nullptr, o);
}

/* ---- corners and handles ---- */

void PatcherComponent::handleDragPatchline(const juce::MouseEvent &e)
{
    press_.editDrag = true;
    const point now = patcherPoint(e), before = zoom_->toPatcher(press_.lastPoint.x, press_.lastPoint.y);
    if (controller())
        jpatchercontroller_movesegment(controller(), (_jpatchline *)press_.cord->getObject(), firstSegmentMove_ ? 1 : 0,
                                       press_.segment, now.x - before.x, now.y - before.y);
    firstSegmentMove_ = false;
}

/* The first drag of a cord handle turns the selected cords that share its
 * end into pending cords from their other ends; later drags only move the
 * free ends. A plain drag moves the cords (the old ones go in the same
 * step), an Option-drag duplicates them. */
void PatcherComponent::handleDragConnection(const juce::MouseEvent &e)
{
    PatchlineHandleComponent *handle = getHoveredHandle();
    if (handleDrag_ || !handle || !dynamic_cast<PatchlineComponent *>(hover_.component.getComponent()))
        return;
    handleDrag_ = true;
    fanSpacing_ = 0;
    handleMove_ = !e.mods.isAltDown();
    segmented_ = false;
    beginTransaction(handleMove_ ? "movelines" : "dupconnection");
    _jpatchline *held = (_jpatchline *)handle->getPatchlineComponent()->getObject();
    const bool atDestination = handle->getEnd() != 0;
    handleBox_ = (object *)(atDestination ? jpatchline_get_box2(held) : jpatchline_get_box1(held));
    handleIndex_ = (long)(atDestination ? jpatchline_get_inletnum(held) : jpatchline_get_outletnum(held));
    const std::vector<PatchlineComponent *> cords =
        object_attr_getchar(view_, VEK_SYM("ismappingenabled")) ? std::vector<PatchlineComponent *>{} : selectedLines_;
    const point mouse = patcherPoint(e);
    std::vector<atom> removed;
    for (PatchlineComponent *c : cords) {
        _jpatchline *line = (_jpatchline *)c->getObject();
        if ((object *)(atDestination ? jpatchline_get_box2(line) : jpatchline_get_box1(line)) != handleBox_)
            continue;
        object *fixed = (object *)(atDestination ? jpatchline_get_box1(line) : jpatchline_get_box2(line));
        const long fixedIndex = (long)(atDestination ? jpatchline_get_outletnum(line) : jpatchline_get_inletnum(line));
        const long movedIndex = (long)(atDestination ? jpatchline_get_inletnum(line) : jpatchline_get_outletnum(line));
        _dictionary *formatting = jpatchline_getformatting(line);
        std::vector<atom> midpoints;
        if (handleMove_) {
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(line, VEK_SYM("midpoints"), &ac, &av) == VEK_ERR_NONE && av)
                midpoints.assign(av, av + ac);
            sysmem_freeptr(av);
            removed.emplace_back();
            atom_setobj(&removed.back(), line);
        } else
            setSelectedLines(0, nullptr);
        if (object *made = startConnecting(fixed, fixedIndex, atDestination)) {
            pendingStart_.back() = movedIndex;
            PatchlineComponent *mc = pendingComponents_.back().get();
            if (movedIndex == handleIndex_)
                mc->movePatchlineHandleComponentToThisLine(handle);
            if (!midpoints.empty()) {
                atom p[2];
                atom_setfloat(p, mouse.x);
                atom_setfloat(p + 1, mouse.y);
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
    updatePendingLinesEndpoint(contentPoint(e));
}
