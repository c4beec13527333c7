/* Boxes into and out of cords. A box with cords only on its first inlet
 * and outlet can be taken out of them, every source joined to every
 * destination with the source cord's colour and both cords' corners; a
 * lone box dragged with Shift onto a cord (its first inlet over it) goes
 * into it at the release, the cord's colour on both new cords and its
 * corners split where the box landed. Each goes through the patcher's
 * controller inside the gesture's undo step. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "patcher/accessors.h"
#include "patcher/controller/attributeflags.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"
#include "kernel/files/loader.h"
#include "style/style.h"

#include <algorithm>
#include <vector>

namespace {

/* A cord's ends, colour and corners, kept before it is removed. */
struct cord_record {
    // The box at the far end of the cord, seen from the box being taken out or put in, with the
    // port there in index.
    _jbox *box;
    long index;
    std::vector<atom> colour, corners;
    long inherited;
};

// With source true this keeps the box and outlet the cord comes from, otherwise the box and inlet
// it goes to. Colour and corners are copied into the record, so it stays usable once the cord is
// gone; an attribute that can't be read leaves its list empty.
cord_record record_of(_jpatchline *l, bool source)
{
    cord_record r;
    r.box = (_jbox *)(source ? jpatchline_get_box1(l) : jpatchline_get_box2(l));
    r.index = (long)(source ? jpatchline_get_outletnum(l) : jpatchline_get_inletnum(l));
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(l, VEK_SYM("patchlinecolor"), &n, &av) == VEK_ERR_NONE)
        r.colour.assign(av, av + n);
    sysmem_freeptr(av), n = 0, av = nullptr;
    if (object_attr_getvalueof(l, VEK_SYM("midpoints"), &n, &av) == VEK_ERR_NONE)
        r.corners.assign(av, av + n);
    sysmem_freeptr(av);
    r.inherited = object_attr_getinherited(l, VEK_SYM("patchlinecolor")) ? 1 : 0;
    return r;
}

// Copies the list into a vector and frees the array the patcher returned. A failed query looks the
// same as a box without cords.
std::vector<atom> lines_at(_jpatcher *p, _jbox *box, bool inlets)
{
    atom a;
    atom_setobj(&a, box);
    long n = 0;
    atom *lines = nullptr;
    if ((inlets ? jpatcher_getinletlines(p, 1, &a, &n, &lines) : jpatcher_getoutletlines(p, 1, &a, &n, &lines)) !=
        VEK_ERR_NONE)
        return {};
    std::vector<atom> out(lines, lines + n);
    sysmem_freeptr(lines);
    return out;
}

/* Connects the two ports through the controller; the new cord takes the
 * colour of the record (when it has one) and the corners. */
_jpatchline *join(_jpatchercontroller *c, _jpatcher *p, _jbox *from, long outlet, _jbox *to, long inlet,
                  const cord_record &colour, const std::vector<atom> &corners)
{
    jpatchercontroller_connectobjects(c, from, outlet, to, inlet, VEK_SYM("connect"));
    // The cord is looked up by its two ports after the connection, and null is returned if there
    // is none, for instance because the connection was refused.
    _jpatchline *made = jpatcher_getpatchline(p, from, outlet, to, inlet);
    if (!made)
        return nullptr;
    atom target;
    atom_setobj(&target, made);
    std::vector<atom> rgba = colour.colour, points = corners;
    // Only a complete colour of four values is set, along with whether the old cord had inherited
    // it. Empty corners leave the new cord as it was made.
    if (rgba.size() == 4)
        jpatchercontroller_setattr(c, 1, &target, VEK_SYM("patchlinecolor"), colour.inherited, 4, rgba.data());
    if (!points.empty())
        jpatchercontroller_setattr(c, 1, &target, VEK_SYM("midpoints"), -1, (long)points.size(), points.data());
    return made;
}

// Compares pointers without reading the cord, so it can be asked about one that may have been
// freed since it was noted.
bool in_patcher(_jpatcher *p, _jpatchline *cord)
{
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline((_jpatchline *)l))
        if (l == cord)
            return true;
    return false;
}

} // namespace

/* Joins every source of the box to every destination before it goes. */
void PatcherComponent::extractBox(BoxComponent *component)
{
    _jbox *box = component ? (_jbox *)component->getBox() : nullptr;
    if (!box)
        return;
    _jpatcher *p = (_jpatcher *)patcher_;
    _jpatchercontroller *c = controller();
    std::vector<atom> in = lines_at(p, box, true), out = lines_at(p, box, false);
    // Two sources and three destinations give six cords. All are made while the old ones still
    // exist, because the records are read from those.
    for (const atom &a : in) {
        cord_record from = record_of((_jpatchline *)atom_getobj(&a), true);
        for (const atom &b : out) {
            cord_record to = record_of((_jpatchline *)atom_getobj(&b), false);
            // The corners run on from one cord to the other: (10, 20) on the way in and (30, 40)
            // on the way out become 10 20 30 40.
            std::vector<atom> corners = from.corners;
            corners.insert(corners.end(), to.corners.begin(), to.corners.end());
            join(c, p, from.box, from.index, to.box, to.index, from, corners);
        }
    }
    jpatchercontroller_removelines(c, (long)in.size(), in.data());
    // Listed again because a cord from the box to itself is in both lists and went with the first
    // removal.
    out = lines_at(p, box, false);
    jpatchercontroller_removelines(c, (long)out.size(), out.data());
}

// Answers beforehand whether extractBox can work: cords on both sides, none on a port other than
// the first, and every source able to connect to every destination. One pair that can't connect
// refuses the whole box.
bool PatcherComponent::canBoxBeExtracted(BoxComponent *component)
{
    _jbox *box = component ? (_jbox *)component->getBox() : nullptr;
    if (!box || jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1)
        return false;
    _jpatcher *p = (_jpatcher *)patcher_;
    std::vector<atom> in = lines_at(p, box, true), out = lines_at(p, box, false);
    if (in.empty() || out.empty())
        return false;
    for (const atom &a : in)
        if (jpatchline_get_inletnum((_jpatchline *)atom_getobj(&a)) != 0)
            return false;
    for (const atom &b : out)
        if (jpatchline_get_outletnum((_jpatchline *)atom_getobj(&b)) != 0)
            return false;
    for (const atom &a : in)
        for (const atom &b : out) {
            auto *from = (_jpatchline *)atom_getobj(&a), *to = (_jpatchline *)atom_getobj(&b);
            if (!jbox_outletcanconnecttoinlet((_jbox *)jpatchline_get_box2(to), (_jbox *)jpatchline_get_box1(from),
                                              (long)jpatchline_get_outletnum(from), (long)jpatchline_get_inletnum(to)))
                return false;
        }
    return true;
}


/* ---- a box dropped onto a cord ---- */

void PatcherComponent::handleDragBoxOverLineHitTest()
{
    // The last target's highlight goes first, so each early return below leaves no cord marked.
    clearDragBoxOverLineState();
    MoveGesture *g = gesture<MoveGesture>();
    if (!g || selected_.size() != 1 || !interface_ShiftKeyDown() || getPresentation())
        return;
    BoxComponent *component = selected_.front();
    _jbox *box = (_jbox *)component->getBox();
    _jpatcher *p = (_jpatcher *)patcher_;
    long incoming = 0, outgoing = 0;
    jpatcher_getboxconnectioncounts(p, box, &incoming, &outgoing);
    _rect r, inlet;
    // The box must be free of cords and have a port on each side, as it gets one cord in and one
    // cord out.
    if (jbox_numinlets(box) < 1 || jbox_numoutlets(box) < 1 || incoming || outgoing ||
        jbox_get_rect_for_view(box, view_, &r) != VEK_ERR_NONE ||
        jbox_ioplacement(box, nullptr, 0, &inlet, nullptr, 0) != VEK_ERR_NONE)
        return;
    _jpatchline *cord = nullptr;
    long segment = -1;
    // Tests the middle of the first inlet, whose rectangle is relative to the box: a box at x 100
    // with an inlet at 5 and 10 wide gives 100 + 5 + 5 = 110.
    jpatcher_hittest_line(p, view_, &cord, &segment, r.x + inlet.x + inlet.width / 2,
                          r.y + inlet.y + inlet.height / 2);
    if (!cord)
        return;
    auto *source = (_jbox *)jpatchline_get_box1(cord), *destination = (_jbox *)jpatchline_get_box2(cord);
    // Both new connections must be possible, the source into the box's first inlet and its first
    // outlet into the destination, before the cord is offered as a target.
    if (!jbox_outletcanconnecttoinlet(box, source, (long)jpatchline_get_outletnum(cord), 0) ||
        !jbox_outletcanconnecttoinlet(destination, box, 0, (long)jpatchline_get_inletnum(cord)))
        return;
    g->dropTarget = (object *)cord;
    g->dropSegment = segment;
    if (PatchlineComponent *c = getPatchlineComponent((object *)cord)) {
        c->hiliteConnectedInletAndOutlet(true);
        c->setMouseIsOver(true);
    }
    component->setHilitedInletOutlet(0, false);
    component->setHilitedInletOutlet(0, true);
}

// Undoes what the hit test lit up, on the box and on the cord. With no target noted there is
// nothing to undo, so it can be called at any time.
void PatcherComponent::clearDragBoxOverLineState()
{
    MoveGesture *g = gesture<MoveGesture>();
    if (!g || !g->dropTarget)
        return;
    if (selected_.size() == 1) {
        selected_.front()->setHilitedInletOutlet(-1, false);
        selected_.front()->setHilitedInletOutlet(-1, true);
    }
    if (PatchlineComponent *c = getPatchlineComponent(g->dropTarget)) {
        c->hiliteConnectedInletAndOutlet(false);
        c->setMouseIsOver(false);
        c->repaint();
    }
    g->dropTarget = nullptr;
}

void PatcherComponent::handleDragBoxOverLineMouseUp()
{
    MoveGesture *g = gesture<MoveGesture>();
    _jpatcher *p = (_jpatcher *)patcher_;
    auto *cord = g ? (_jpatchline *)g->dropTarget : nullptr;
    // The cord may have left the patcher since the last hit test. Then the note is just cleared,
    // without looking for a component to unmark.
    if (!cord || selected_.size() != 1 || !in_patcher(p, cord)) {
        if (g)
            g->dropTarget = nullptr;
        return;
    }
    const long segment = g->dropSegment;
    auto *box = (_jbox *)selected_.front()->getBox();
    // Both ends are recorded before the cord is removed, since the two joins below work from these
    // records alone.
    const cord_record from = record_of(cord, true), to = record_of(cord, false);
    clearDragBoxOverLineState();
    _jpatchercontroller *c = controller();
    atom gone;
    atom_setobj(&gone, cord);
    jpatchercontroller_removelines(c, 1, &gone);
    /* the corners before the segment under the box stay with the first cord */
    const size_t split = std::min(from.corners.size(), (size_t)std::max(0L, 2 * segment));
    join(c, p, from.box, from.index, box, 0, from,
         std::vector<atom>(from.corners.begin(), from.corners.begin() + (long)split));
    // Takes its colour from the same record as the first cord, so the two halves match.
    join(c, p, box, 0, to.box, to.index, from, std::vector<atom>(from.corners.begin() + (long)split, from.corners.end()));
}
