/*
 * Aligns the boxes a gesture moves or sizes to other boxes, cords and the grid, and shows how far
 * they went. A gesture opens in begin, which records whether the pointer or the keys drive it.
 * movedBox or sizedBox then handles a step: it calls snapBoxes with the edges that may move and
 * reports the result in a bubble or the clue. snapBoxes works out one shift for each corner of a
 * focus box, and apply_step gives both to the gesture's boxes. Finally end takes the display away.
 * Sizing the initial window has its own begin, step and end and shares the bubble.
 */
#include "ui/patcherview/SizingPatcherComponentListener.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/viewcolours.h"
#include "environment/builtinprefs.h"
#include "environment/preferences.h"
#include "kernel/atom.h"
#include "kernel/symbol.h"
#include "patcher/controller/boxqueries.h"
#include "patcher/jbox.h"
#include "ui/clue/jclue.h"
#include "ui/widgets/MyBubbleComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

/* A temporary window that takes neither clicks nor keys. */
const int kBubbleWindowFlags = juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                               juce::ComponentPeer::windowIgnoresKeyPresses;

// fadeOut animates a snapshot that stands in for the component, so the guide itself can be deleted
// at once. The slot is empty afterwards, whether or not anything faded.
void fade_and_delete(std::unique_ptr<AlignmentGuideComponent> &guide)
{
    if (guide && guide->isShowing() && PatcherComponent::s_boxfadetime > 0)
        juce::Desktop::getInstance().getAnimator().fadeOut(guide.get(), PatcherComponent::s_boxfadetime);
    guide.reset();
}

symbol *rect_attr(bool presentation)
{
    return presentation ? VEK_SYM("presentation_rect") : VEK_SYM("patching_rect");
}

// The comparisons include equality, so rectangles that just touch meet.
bool meets(const _rect &a, const _rect &b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Components without a box are left out, so the result can be shorter than the input, or empty.
std::vector<atom> box_atoms(const std::vector<BoxComponent *> &components)
{
    std::vector<atom> out;
    for (BoxComponent *c : components)
        if (c->getBox()) {
            out.emplace_back();
            atom_setobj(&out.back(), c->getBox());
        }
    return out;
}

/* A step's text from a UTF-8 format. */
template <class... Args> juce::String step_text(const char *format, Args... args)
{
    // snprintf cuts a longer text to fit and still ends it with a zero.
    char out[512];
    std::snprintf(out, sizeof out, format, args...);
    return juce::String::fromUTF8(out);
}

/* The area a box's neighbours meet: its rectangle grown by 10. */
bool near_area(object *box, bool presentation, _rect &area)
{
    _rect r;
    if (!box || jbox_get_rect_for_sym((_jbox *)box, rect_attr(presentation), &r) != VEK_ERR_NONE)
        return false;
    // A box at 100, 50 sized 60 by 20 gives the area 90, 40 sized 80 by 40. As meets counts
    // touching, a neighbour exactly 10 away is still near.
    area = {r.x - 10, r.y - 10, r.width + 20, r.height + 20};
    return true;
}

/* One pass over the patcher's boxes, in order: those meeting visible into
 * shown and those meeting area into near (a null rectangle: none). */
struct candidate {
    atom box;
    _rect r;
};

void scan_boxes(_jpatcher *p, bool presentation, const _rect *visible, std::vector<candidate> &shown,
                const _rect *area, std::vector<candidate> &near)
{
    symbol *attr = rect_attr(presentation);
    long n = 0;
    atom *all = nullptr;
    jpatcher_getboxes(p, &n, &all); /* one walk of the list, not one locked step a box */
    for (long i = 0; i < n; i++) {
        auto *b = (_jbox *)atom_getobj(all + i);
        if (!b)
            continue;
        _rect r = jbox_patchingrect(b); /* the fields: an attribute look-up a box is the scan's cost */
        if (presentation && jbox_get_rect_for_sym((_jbox *)b, attr, &r) != VEK_ERR_NONE)
            continue;
        // The two tests are independent, so one box can land in both lists; a list whose rectangle
        // is null stays as it was. The gesture's own boxes aren't filtered out here: snap hands
        // them to the patcher separately.
        for (auto [list, with] : {std::pair<std::vector<candidate> *, const _rect *>{&shown, visible}, {&near, area}})
            if (with && meets(*with, r))
                list->push_back({all[i], r});
    }
    sysmem_freeptr(all);
}

/* The coordinate of a box's edge of the kind (SNAP_LEFT ... SNAP_HCENTER). */
double edge_of(const _rect &r, long edge)
{
    switch (edge) {
    case SNAP_LEFT: return r.x;
    case SNAP_TOP: return r.y;
    case SNAP_RIGHT: return r.x + r.width;
    case SNAP_BOTTOM: return r.y + r.height;
    case SNAP_VCENTER: return r.y + r.height / 2;
    default: return r.x + r.width / 2;
    }
}

/* One axis of a snap: the coordinate of the points it changes (0 x, 1 y),
 * its edge kinds and the snap flags of its low and high edges. */
struct snap_axis {
    int a;
    long centre, low, high;
    int lowFlag, highFlag;
};

const snap_axis kSnapAxes[2] = {{0, SNAP_HCENTER, SNAP_LEFT, SNAP_RIGHT, SNAP_EDGE_LEFT, SNAP_EDGE_RIGHT},
                                {1, SNAP_VCENTER, SNAP_TOP, SNAP_BOTTOM, SNAP_EDGE_TOP, SNAP_EDGE_BOTTOM}};

/* What the snaps of one step ask: the patcher, the snapped boxes (which
 * never snap to themselves) and the candidates, scanned once: the shown
 * boxes (the only ones a snap finds) and the near ones. */
struct snap_step {
    _jpatcher *p = nullptr;
    void *view = nullptr;
    long count = 0;
    atom *boxes = nullptr;
    double tolerance = 0, margin = 0;
    bool clip = false;
    std::vector<candidate> shown, nearList;
    std::vector<atom> within;

    /* The box whose edge of the kind the point's coordinate snaps to. The
     * candidates whose edge is within the tolerance go to the patcher, which
     * picks the nearest (none within: nothing to ask). */
    _jbox *snap(double pt[2], long edge, bool overNear)
    {
        // Without a visible rectangle the shown list was never filled, so the patcher is asked
        // with no candidate list at all.
        if (!overNear && !clip)
            return jpatcher_snappointtoobject(p, view, &pt[0], &pt[1], 0, nullptr, tolerance, count, boxes, edge);
        const bool isx = edge == SNAP_LEFT || edge == SNAP_RIGHT || edge == SNAP_HCENTER;
        // Only the coordinate across the edge counts: x for a left, right or horizontal centre
        // edge, y for the others.
        const double at = isx ? pt[0] : pt[1];
        within.clear();
        // The tiny allowance matters for key steps, whose tolerance is 0: a right edge summed from
        // x and width may miss an equal coordinate by a rounding error.
        for (const candidate &c : overNear ? nearList : shown)
            if (std::abs(edge_of(c.r, edge) - at) <= tolerance + 1e-9)
                within.push_back(c.box);
        if (within.empty())
            return nullptr;
        return jpatcher_snappointtoobject(p, view, &pt[0], &pt[1], (long)within.size(), within.data(), tolerance,
                                          count, boxes, edge);
    }

    /* Snaps one axis of the rectangle from corner lo to corner hi: its middle
     * or else its low edge to another box's (when the low edge takes part),
     * else its high edge to a high edge, else its low edge the margin past a
     * near box's high edge, else its high edge the margin short of a low
     * edge. A move keeps the size. Answers the box snapped to and sets the
     * guide's coordinate. */
    _jbox *axis(const snap_axis &ax, double lo[2], double hi[2], const double mid[2], bool move, bool lowEdge,
                double &guide)
    {
        // The tries run in order of preference and the first hit ends them. Each refills pt,
        // because snap takes its coordinates by address and leaves the snapped position there.
        const int a = ax.a;
        const bool anyNear = !nearList.empty();
        _jbox *b = nullptr;
        double pt[2];
        auto from = [&pt](const double *q) {
            pt[0] = q[0];
            pt[1] = q[1];
        };
        if (lowEdge) {
            from(mid);
            if ((b = snap(pt, ax.centre, false))) {
                // In a move with a low edge at 100, a middle at 130 and another box's middle at
                // 132, the low edge goes to 102 and the guide to 132.
                lo[a] += pt[a] - mid[a];
                guide = pt[a];
            } else {
                from(lo);
                if ((b = snap(pt, ax.low, false)))
                    lo[a] = guide = pt[a];
            }
        }
        if (!b) {
            from(hi);
            if ((b = snap(pt, ax.high, false))) {
                guide = pt[a];
                // A move shifts the low edge by what the high edge lacks, since snapBoxes derives
                // a move's high corner from the low one. Sizing sets the high edge itself.
                if (move)
                    lo[a] += pt[a] - hi[a];
                else
                    hi[a] = pt[a];
            }
        }
        if (!b) {
            from(lo);
            // The tolerance is measured to the neighbour's edge, not to the place beyond the
            // margin. With a margin of 12, a low edge at 202 finds a high edge at 200: the guide
            // stays at 200 and the box's edge goes to 212.
            if (anyNear && (b = snap(pt, ax.high, true))) {
                guide = pt[a];
                lo[a] = pt[a] + margin;
            }
        }
        if (!b) {
            from(hi);
            // When nothing is near, this try falls back to the shown boxes.
            if ((b = snap(pt, ax.low, anyNear))) {
                guide = pt[a];
                if (move) {
                    // With a margin of 12, a high edge at 160 that finds a low edge at 162 shifts
                    // the box by 162 - 160 - 12 = -10, so its high edge ends at 150, 12 short of
                    // the neighbour.
                    lo[a] += pt[a] - hi[a] - margin;
                    hi[a] -= margin;
                } else
                    hi[a] = pt[a] - margin;
            }
        }
        return b;
    }
};

/* Snaps one axis of both corners to the grid. */
void snap_axis_to_grid(_jpatcher *p, int a, double lo[2], double hi[2])
{
    for (double *corner : {lo, hi}) {
        // The grid call gets both coordinates, so it works on a copy and one is taken back. The
        // other axis may already be aligned to a box and must keep its value.
        double pt[2] = {corner[0], corner[1]};
        jpatcher_snappointtogrid(p, &pt[0], &pt[1]);
        corner[a] = pt[a];
    }
}

/* Moves every box by the low corner's step, and sizes it (when not moving)
 * as it grows, by the difference of the steps. */
void apply_step(PatcherComponent *pc, long count, atom *boxes, const double dLo[2], const double dHi[2], bool move)
{
    void *view = pc->getView();
    const bool integers = object_attr_getchar(pc->getPatcher(), VEK_SYM("integercoordinates")) != 0;
    symbol *attr = rect_attr(pc->getPresentation());
    // Growth is the difference of the two corners' steps. Dragging a left edge 5 to the left gives
    // dLo -5 and dHi 0, so x falls by 5 and the width grows by 5. In a move the steps are equal
    // and both differences are 0.
    const double dw = dHi[0] - dLo[0], dh = dHi[1] - dLo[1];
    for (long i = 0; i < count; i++) {
        auto *b = (_jbox *)atom_getobj(boxes + i);
        _rect r;
        if (!b || jbox_get_rect_for_view(b, view, &r) != VEK_ERR_NONE)
            continue;
        r.x += dLo[0], r.y += dLo[1];
        if (!move && !jbox_get_nogrow(b)) {
            if (jbox_get_growboth(b)) {
                r.width += dw, r.height += dh;
            } else if (jbox_get_growy(b) && r.height > 0) {
                // The larger change leads and the other side follows the ratio. A box of 100 by 50
                // with dw 10 and dh 4 becomes 110 by 55; with dw 2 and dh 10 it becomes 120 by 60.
                // The height test above keeps the division from a zero.
                const double ratio = r.width / r.height;
                if (std::abs(dw) > std::abs(dh)) {
                    r.width += dw;
                    r.height = ratio > 0 ? r.width / ratio : r.height;
                } else {
                    r.height += dh;
                    r.width = r.height * ratio;
                }
            } else {
                // The remaining boxes change in width alone, whatever the vertical step.
                r.width += dw;
            }
        }
        // Position and size are rounded separately, after the growth, so the ratio kept above can
        // shift slightly.
        if (integers)
            r = {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)};
        BoxComponent *c = pc->getBoxComponent((object *)b);
        // Boxes that carry a starting font size take the rectangle through the call that also
        // scales the font.
        if (c && c->getProperties().contains(PatcherComponent::PROP_START_FONTSIZE))
            jbox_setrect_scalefontsize(b, attr, &r);
        else
            jbox_set_rect_for_sym(b, attr, &r);
    }
}

juce::String description_line(_jbox *b)
{
    symbol *d = jbox_getdescription(b);
    // A box without a description still gives the line break, so the numbers stay on the second
    // line.
    return juce::String::fromUTF8(d ? d->name : "") + "\n";
}

/* The box snap margin as the preference "patcher_boxsnapmargin", never below 0. */
t_vek_err boxsnapmargin_get(void *, void *, long *ac, atom **av)
{
    return atom_answer_long(ac, av, PatcherComponent::s_boxsnapmargin);
}

t_vek_err boxsnapmargin_set(void *, void *, long ac, atom *av)
{
    if (ac < 1 || !av)
        return VEK_ERR_GENERIC;
    // The lower bound is applied before the value is narrowed to int: -4 is stored as 0.
    PatcherComponent::s_boxsnapmargin = (int)std::max<t_atom_long>(0, atom_getlong(av));
    return VEK_ERR_NONE;
}

} // namespace

void SizingPatcherComponentListener::definePreferences()
{
    static bool defined = false;
    // The flag is set only once the preferences class exists, so a call made too early does
    // nothing and a later one can still define the preference.
    if (defined || !preferences_class())
        return;
    defined = true;
    preferences_define("patcher_boxsnapmargin", "long", "Box Snap Margin", nullptr, "Patching", 0,
                       (method)boxsnapmargin_get, (method)boxsnapmargin_set, 0);
}

/* ---- the guide ---- */

AlignmentGuideComponent::AlignmentGuideComponent(ZoomController &zoom, double x1, double y1, double x2, double y2)
    : ZoomableComponent(zoom), x1_(x1), y1_(y1), x2_(x2), y2_(y2)
{
    // The guide lies over the canvas during a drag, so the mouse must pass through it and its
    // children.
    setInterceptsMouseClicks(false, false);
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = std::min(x1_, x2_), y = std::min(y1_, y2_);
    w = std::abs(x1_ - x2_), h = std::abs(y1_ - y2_);
    // A guide is a line, so one side is usually 0 and would leave nothing to paint. From 40, 10 to
    // 40, 90 the bounds become 1 wide and 80 high.
    if (w <= 0)
        w = 1;
    if (h <= 0)
        h = 1;
}

void AlignmentGuideComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const _jrgba c = view_colour(VEK_SYM("alignmentguide"));
    g.setColour(juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha));
    g.fillAll();
}

/* ---- the listener ---- */

SizingPatcherComponentListener::~SizingPatcherComponentListener()
{
    stopTimer();
    deleteBubble();
    guideA.reset();
    guideB.reset();
}

MyBubbleMessageComponent *SizingPatcherComponentListener::getLayoutBubble() const
{
    // Null stands both for no bubble and for a component of another type, so callers need just one
    // test.
    return dynamic_cast<MyBubbleMessageComponent *>(layoutBubble.getComponent());
}

void SizingPatcherComponentListener::deleteBubble()
{
    if (MyBubbleMessageComponent *b = getLayoutBubble())
        delete b;
    layoutBubble = nullptr;
}

void SizingPatcherComponentListener::makeAssistanceComponent()
{
    // The earlier bubble goes first, so there is at most one even if a gesture begins twice
    // without an end.
    deleteBubble();
    auto *b = new MyBubbleMessageComponent();
    layoutBubble = b;
    b->setFadeTimes(0, 0);
    b->addToDesktop(kBubbleWindowFlags);
}

// Stopping the timer matters after a key step: its held guides still have a fade pending, which
// would otherwise take away the new gesture's guides. byPointer then holds for the whole gesture
// and decides the tolerance, whether boxes are corrected and how the guides leave.
void SizingPatcherComponentListener::begin(bool pointer)
{
    stopTimer();
    guideA.reset();
    guideB.reset();
    byPointer = pointer;
    wroteClue = false;
    if (g_pref_layoutbubbles)
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::fadeGuides()
{
    fade_and_delete(guideA);
    fade_and_delete(guideB);
}

void SizingPatcherComponentListener::end()
{
    if (g_pref_layoutbubbles)
        deleteBubble();
    else if (wroteClue)
        jclue_clear();
    wroteClue = false;
    // After a pointer gesture the guides fade at once. After a key step they stay for
    // guideHoldTime, as the step would otherwise end before they could be seen.
    if (byPointer)
        fadeGuides();
    else
        startTimer(guideHoldTime);
}

void SizingPatcherComponentListener::timerCallback()
{
    // A juce::Timer repeats until stopped, so this makes it fire once.
    stopTimer();
    fadeGuides();
}

void SizingPatcherComponentListener::moveBoxBegin(PatcherComponent *, bool pointer) { begin(pointer); }
void SizingPatcherComponentListener::sizeBoxBegin(PatcherComponent *, bool pointer) { begin(pointer); }
void SizingPatcherComponentListener::moveBoxEnd(PatcherComponent *) { end(); }
void SizingPatcherComponentListener::sizeBoxEnd(PatcherComponent *) { end(); }

void SizingPatcherComponentListener::showAt(PatcherComponent *pc, const _rect &r, const juce::String &text)
{
    MyBubbleMessageComponent *b = getLayoutBubble();
    if (!b)
        return;
    const juce::AffineTransform &t = pc->getZoomController().getTransform();
    juce::Component &content = pc->getContent();
    // The two corners go through the zoom transform first and then to screen coordinates, because
    // the bubble is a desktop window. The 10 pixels added around the area apply after zooming, so
    // they don't scale.
    juce::Point<float> a((float)r.x, (float)r.y), z((float)(r.x + r.width), (float)(r.y + r.height));
    a = content.localPointToGlobal(a.transformedBy(t));
    z = content.localPointToGlobal(z.transformedBy(t));
    juce::Rectangle<int> area = juce::Rectangle<float>(a, z).getSmallestIntegerContainer().expanded(10);
    b->showAt(area, text);
}

void SizingPatcherComponentListener::report(PatcherComponent *, const _rect &span, const juce::String &text,
                                            const char *one, const char *many, long count)
{
    // The clue also serves when bubbles are preferred but none exists, for instance if the
    // preference was switched on after the gesture began.
    if (g_pref_layoutbubbles && getLayoutBubble())
        showAt(patcherComponent, span, text);
    else {
        jclue_writetext(0, str_tr(count > 1 ? many : one), text.toRawUTF8());
        wroteClue = true;
    }
}

void SizingPatcherComponentListener::movedBox(PatcherComponent *pc)
{
    std::vector<atom> boxes = box_atoms(pc->getGestureBoxes());
    if (boxes.empty())
        return;
    auto *p = (_jpatcher *)pc->getPatcher();
    void *view = pc->getView();
    const long n = (long)boxes.size();
    _rect span{};
    jpatcher_boxspan(p, view, n, boxes.data(), &span);
    _jbox *focus = nullptr;
    if (byPointer) {
        BoxComponent *under = pc->getPressedBox();
        if (!under || !under->getBox())
            return;
        // A pressed box that is selected leads the snap. Otherwise the lead goes to the gesture
        // box nearest the top left corner of the span. With the keys nothing is pressed, so the
        // first gesture box leads.
        if (pc->isSelected(under))
            focus = (_jbox *)under->getBox();
        else
            jpatcher_nearestbox(p, view, n, boxes.data(), &focus, span.x, span.y);
    } else {
        focus = (_jbox *)atom_getobj(boxes.data());
    }
    if (!focus)
        return;
    // A move offers just the low edges: the high corner takes the same shift, which keeps the
    // size.
    snapBoxes(pc, n, boxes.data(), (object *)focus, SNAP_MOVE | SNAP_EDGE_LEFT | SNAP_EDGE_TOP);
    if (!byPointer)
        return;
    // Read again after the snap, which may have moved the box, so that the text shows where it
    // ended up.
    _rect r{};
    jbox_get_rect_for_view(focus, view, &r);
    double sx = 0, sy = 0;
    for (BoxComponent *c : pc->getGestureBoxes())
        if (c->getBox() == (object *)focus) {
            const juce::NamedValueSet &props = c->getProperties();
            sx = props.getWithDefault(PatcherComponent::PROP_START_X, 0);
            sy = props.getWithDefault(PatcherComponent::PROP_START_Y, 0);
        }
    // The cast cuts toward zero, so a distance of 2.9 shows as 2 and -0.9 as 0.
    const int dx = (int)(r.x - sx), dy = (int)(r.y - sy);
    juce::String text;
    if (n == 1)
        text = description_line(focus) + step_text("\xce\x94x: %d \xce\x94y: %d, x: %d y: %d", dx,
                                                                 dy, (int)r.x, (int)r.y);
    else
        text = step_text("\xce\x94x: %d \xce\x94y: %d", dx, dy);
    report(pc, span, text, "Move Object", "Move Objects", n);
}

void SizingPatcherComponentListener::sizedBox(PatcherComponent *pc)
{
    const std::vector<BoxComponent *> components = pc->getGestureBoxes();
    std::vector<atom> boxes = box_atoms(components);
    if (boxes.empty())
        return;
    auto *p = (_jpatcher *)pc->getPatcher();
    void *view = pc->getView();
    const long n = (long)boxes.size();
    _rect span{};
    jpatcher_boxspan(p, view, n, boxes.data(), &span);
    BoxComponent *under = pc->getPressedBox();
    const SizingMode mode = pc->getSizingMode();
    // A corner mode sets two flags and a side mode one: SizingBottomLeft gives SNAP_EDGE_LEFT and
    // SNAP_EDGE_BOTTOM. snapBoxes puts an edge without its flag back to its start.
    int flags = 0;
    if (mode == SizingTopLeft || mode == SizingLeft || mode == SizingBottomLeft)
        flags |= SNAP_EDGE_LEFT;
    if (mode == SizingTopLeft || mode == SizingTop || mode == SizingTopRight)
        flags |= SNAP_EDGE_TOP;
    if (mode == SizingTopRight || mode == SizingRight || mode == SizingBottomRight)
        flags |= SNAP_EDGE_RIGHT;
    if (mode == SizingBottomRight || mode == SizingBottom || mode == SizingBottomLeft)
        flags |= SNAP_EDGE_BOTTOM;
    // Without a pressed box there is nothing to lead the snap, but the sizes are still reported.
    if (under && under->getBox())
        snapBoxes(pc, n, boxes.data(), under->getBox(), flags);
    _jbox *first = (_jbox *)atom_getobj(boxes.data());
    _rect r{};
    jbox_get_rect_for_view(first, view, &r);
    const juce::NamedValueSet &props = components.front()->getProperties();
    const double sw = props.getWithDefault(PatcherComponent::PROP_START_WIDTH, 0);
    const double sh = props.getWithDefault(PatcherComponent::PROP_START_HEIGHT, 0);
    const int dw = (int)(r.width - sw), dh = (int)(r.height - sh), w = (int)r.width, h = (int)r.height;
    juce::String text;
    if (n > 1)
        text = step_text("\xce\x94w: %d \xce\x94h: %d", dw, dh);
    else if (jbox_get_growboth(first))
        text = description_line(first) +
               step_text("\xce\x94w: %d \xce\x94h: %d, w: %d h: %d", dw, dh, w, h);
    else
        text = description_line(first) +
               step_text("\xce\x94w: %d, w: %d h: %d", dw, w, h);
    report(pc, span, text, "Size Object", "Size Objects", n);
}

// The box asked about isn't taken out of the result. When nothing is found, or its rectangle can't
// be read, the count is 0 and the list null; otherwise the caller owns the list.
void SizingPatcherComponentListener::getNearBoxes(_jpatcher *p, bool presentation, object *box, long *count,
                                                  atom **boxes)
{
    *count = 0;
    *boxes = nullptr;
    std::vector<candidate> found, none;
    _rect area;
    if (!near_area(box, presentation, area))
        return;
    scan_boxes(p, presentation, nullptr, none, &area, found);
    if (found.empty())
        return;
    *boxes = (atom *)sysmem_newptr((long)(found.size() * sizeof(atom)));
    for (size_t i = 0; i < found.size(); i++)
        (*boxes)[i] = found[i].box;
    *count = (long)found.size();
}

void SizingPatcherComponentListener::snapBoxes(PatcherComponent *pc, long count, atom *boxes, object *focus, int flags)
{
    if (count <= 0 || !boxes || !focus)
        return;
    bool grid = false, objects = false;
    pc->getEffectiveSnapSettings(grid, objects);
    if (byPointer && count == 1 && juce::ModifierKeys::currentModifiers.isShiftDown())
        grid = objects = false; /* Shift drags one box freely */
    // The old guides go before the early return, so a step with snapping off shows none.
    guideA.reset();
    guideB.reset();
    if (!grid && !objects)
        return;
    auto *p = (_jpatcher *)pc->getPatcher();
    void *view = pc->getView();
    const bool presentation = pc->getPresentation();
    // The shifts below are measured from where the focus box is now, not from where the gesture
    // began.
    _rect start;
    if (jbox_get_rect_for_view((_jbox *)focus, view, &start) != VEK_ERR_NONE)
        return;
    const bool move = (flags & SNAP_MOVE) != 0;
    /* the focus box's corners and middle, each a point (x, y) */
    const double startLo[2] = {start.x, start.y}, startHi[2] = {start.x + start.width, start.y + start.height};
    const double mid[2] = {start.x + start.width / 2, start.y + start.height / 2};
    double lo[2] = {startLo[0], startLo[1]}, hi[2] = {startHi[0], startHi[1]};
    _jbox *snapped[2] = {nullptr, nullptr};
    double guide[2] = {0, 0};
    bool cordFound = false;
    long port = -1, side = 0;
    double fx = 0, fy = 0, ox = 0, oy = 0;
    snap_step k;
    k.p = p;
    k.view = view;
    k.count = count;
    k.boxes = boxes;
    // The pointer catches edges within 3 units. The keys use 0, so their guides mark just what
    // already lines up.
    k.tolerance = byPointer ? 3.0 : 0.0;
    k.margin = std::max(0, PatcherComponent::s_boxsnapmargin);
    _rect visible{};
    k.clip = object_attr_get_rect(view, VEK_SYM("visiblecanvasrect"), &visible) == VEK_ERR_NONE;
    _rect area{};
    const bool hasNear = near_area(focus, presentation, area);
    // One scan serves both axes and all their tries, since no box moves until apply_step at the
    // end.
    if (objects)
        scan_boxes(p, presentation, k.clip ? &visible : nullptr, k.shown, hasNear ? &area : nullptr, k.nearList);

    if (objects && !presentation) {
        jpatcher_snapobjecttoconnection(p, (_jbox *)focus, count, boxes, (flags & SNAP_EDGE_RIGHT) ? 3 : 1,
                                        move ? 1 : 0, k.tolerance, &port, &fx, &fy, &side, &ox, &oy);
        if (port >= 0) {
            cordFound = true;
            // The distance the matched port must travel in x to stand in line with the cord's
            // other end.
            const double d = ox - fx;
            const long ports = side ? jbox_numinlets((_jbox *)focus) : jbox_numoutlets((_jbox *)focus);
            if (move)
                lo[0] += d;
            else if (flags & SNAP_EDGE_RIGHT) {
                // The sums treat the ports as evenly spread over the width, so a port follows a
                // dragged edge by a fraction. With 3 ports, port 1 and d 4, the right edge must
                // move 4 * 2 / 1 = 8. Port 0 doesn't follow the right edge, nor the last port the
                // left one; those cases are skipped, which also avoids dividing by 0.
                if (port > 0)
                    hi[0] += d * (double)(ports - 1) / (double)port;
            } else if (ports - 1 - port > 0)
                lo[0] += d * (double)(ports - 1) / (double)(ports - 1 - port);
        }
    }
    /* a cord that aligned the box leaves x to it */
    for (const snap_axis &ax : kSnapAxes)
        if (objects && !(ax.a == 0 && cordFound))
            snapped[ax.a] = k.axis(ax, lo, hi, mid, move, (flags & ax.lowFlag) != 0, guide[ax.a]);
    // The grid gets an axis that neither a box nor the cord has claimed, so x can follow a
    // neighbour while y goes to the grid.
    for (const snap_axis &ax : kSnapAxes)
        if (grid && !snapped[ax.a] && !(ax.a == 0 && cordFound))
            snap_axis_to_grid(p, ax.a, lo, hi);
    double dLo[2], dHi[2], newLo[2], newHi[2];
    for (const snap_axis &ax : kSnapAxes) {
        const int a = ax.a;
        // The tries may have changed an edge that this gesture doesn't drag; it returns to its
        // start here, so its step is 0.
        if (!(flags & ax.lowFlag))
            lo[a] = startLo[a];
        if (!(flags & ax.highFlag))
            hi[a] = startHi[a];
        dLo[a] = lo[a] - startLo[a];
        // A right edge sized from 160 to 163 gives dLo 0 and dHi 3. A move from 100 to 102 gives 2
        // for both.
        dHi[a] = move ? dLo[a] : hi[a] - startHi[a];
        newLo[a] = startLo[a] + dLo[a];
        newHi[a] = startHi[a] + dHi[a];
    }

    /* the guides: the cord's beside it, else each axis's across the box it
     * snapped to and the new rectangle */
    ZoomController &zoom = pc->getZoomController();
    auto show = [&](std::unique_ptr<AlignmentGuideComponent> &slot, double x1, double y1, double x2, double y2) {
        // The slot owns the guide and the tools layer merely shows it. The bounds are set once it
        // has a parent.
        slot = std::make_unique<AlignmentGuideComponent>(zoom, x1, y1, x2, y2);
        pc->getToolsLayer().addAndMakeVisible(*slot);
        slot->updateComponentBounds();
    };
    if (cordFound) {
        const double span = std::abs(fy - oy);
        // The guide stops short of both ends of the cord. A span of 30 gets an inset of 4, a span
        // of 10 gets (10 - 6) / 2 = 2, which leaves a line of 6, and below 6 the inset is 0.
        const double inset = span >= 14 ? 4 : std::max(0.0, (span - 6) / 2);
        // side tells which end is the upper one. The focus box's end includes dLo[1], the vertical
        // shift it is about to get. When the ends overlap or are reversed, y2 isn't above y1 in
        // value and no guide appears.
        const double y1 = side ? oy + inset : fy + dLo[1] + inset, y2 = side ? fy + dLo[1] - inset : oy - inset;
        if (y2 > y1)
            show(guideA, ox + 4, y1, ox + 4, y2);
    }
    // The cord's guide in guideA isn't overwritten: when a cord was found the x axis was never
    // snapped, so its slot is skipped.
    std::unique_ptr<AlignmentGuideComponent> *slots[2] = {&guideA, &guideB};
    for (const snap_axis &ax : kSnapAxes) {
        const int a = ax.a, o = 1 - a;
        if (!snapped[a])
            continue;
        _rect r{};
        jbox_get_rect_for_view(snapped[a], view, &r);
        const double rLo[2] = {r.x, r.y}, rHi[2] = {r.x + r.width, r.y + r.height};
        // The line runs along the other axis over both rectangles. If a left edge snaps to a box
        // spanning y 20 to 40 and the new rectangle spans 100 to 120, it goes from 20 to 120.
        double from[2], to[2];
        from[a] = to[a] = guide[a];
        from[o] = std::min(rLo[o], newLo[o]);
        to[o] = std::max(rHi[o], newHi[o]);
        show(*slots[a], from[0], from[1], to[0], to[1]);
    }

    // Key steps stop at the guides. For the pointer the four shifts are summed, so a move counts
    // twice: 0.2 in x gives 0.4 and is dropped, 0.3 gives 0.6 and is applied.
    if (byPointer && std::abs(dLo[0]) + std::abs(dLo[1]) + std::abs(dHi[0]) + std::abs(dHi[1]) > 0.5)
        apply_step(pc, count, boxes, dLo, dHi, move);
}

void SizingPatcherComponentListener::sizeOpenRectBegin(PatcherComponent *)
{
    wroteClue = false;
    if (g_pref_layoutbubbles)
        makeAssistanceComponent();
}

void SizingPatcherComponentListener::sizedOpenRect(PatcherComponent *pc)
{
    const OpenRectGesture *g = pc->getOpenRectGesture();
    if (!g)
        return;
    object *patcher = pc->getPatcher();
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, VEK_SYM("openrect"), 4, r);
    double w = r[2], h = r[3];
    // On a device the width comes from its own attribute, while the height still comes from
    // openrect.
    if (g->device)
        w = object_attr_getfloat(patcher, VEK_SYM("devicewidth"));
    const int dw = (int)(w - g->start[2]), dh = (int)(h - g->start[3]), iw = (int)w, ih = (int)h;
    juce::String text;
    if (g->width && g->height)
        text = step_text("\xce\x94w: %d \xce\x94h: %d, w: %d h: %d", dw, dh, iw, ih);
    else if (g->width && g->device)
        text = step_text("\xce\x94w: %d, w: %d", dw, iw);
    else if (g->width)
        text = step_text("\xce\x94w: %d, w: %d h: %d", dw, iw, ih);
    else
        text = step_text("\xce\x94h: %d, w: %d h: %d", dh, iw, ih);
    if (g_pref_layoutbubbles && getLayoutBubble()) {
        // The bubble points at the last 100 by 100 of the window's bottom right corner, or less if
        // the window is smaller: 400 by 60 gives 300, 0 sized 100 by 60.
        const _rect corner = {w > 100 ? w - 100 : 0, h > 100 ? h - 100 : 0, w > 100 ? 100 : w, h > 100 ? 100 : h};
        showAt(pc, corner, text);
    } else {
        jclue_writetext(0, str_tr("Initial Window Size"), text.toRawUTF8());
        wroteClue = true;
    }
}

void SizingPatcherComponentListener::sizeOpenRectEnd(PatcherComponent *)
{
    if (g_pref_layoutbubbles)
        deleteBubble();
    else
        jclue_clear();
    wroteClue = false;
}
