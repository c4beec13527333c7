/* The cord and inlet listeners (see the header). */
#include "ui/patcherview/CordAndInletListeners.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "kernel/atom.h"
#include "kernel/symbol.h"
#include "patcher/jpatchline.h"
#include "ui/patchlines/jpatchline_paint.h"
#include "ui/windows/jkeyboard.h"

#include <vector>

namespace {

/* A multichannel cord shows its info badge while the pointer marks it. */
void badge_rule(PatchlineComponent *cord)
{
    if (jpatchline_ismultichannelsignal((_jpatchline *)cord->getObject()))
        cord->showTemporaryBadge(cord->getMouseIsOver());
}

} // namespace

PatchlinePatcherComponentListener::~PatchlinePatcherComponentListener() { stopTimer(); }

void PatchlinePatcherComponentListener::mouseEnterLine(PatcherComponent *pc)
{
    // The pointer can pass from one cord straight to another, so the old one is unmarked before
    // hovered is overwritten.
    handleMouseExitLine();
    auto *cord = dynamic_cast<PatchlineComponent *>(pc->getHoverComponent());
    hovered = cord;
    if (!cord)
        return;
    // Set before badge_rule, which reads this flag to show or hide the badge.
    cord->setMouseIsOver(true);
    cord->updateBadge();
    badge_rule(cord);
    cord->repaint();
    updateCursor(pc);
}

void PatchlinePatcherComponentListener::mouseMoveOnLine(PatcherComponent *pc)
{
    // The hover segment belongs to the canvas's current hover component, so it is used only while
    // that is still the marked cord.
    if (hovered.getComponent() && hovered.getComponent() == pc->getHoverComponent())
        updateCursor(pc);
}

void PatchlinePatcherComponentListener::updateCursor(PatcherComponent *pc)
{
    auto *cord = dynamic_cast<PatchlineComponent *>(hovered.getComponent());
    if (!cord)
        return;
    auto *line = (_jpatchline *)cord->getObject();
    const long n = (long)jpatchline_get_nummidpoints(line);
    const long s = pc->getHoverSegment();
    // n corners make segments 0 to n, and the first and last are excluded. With n = 3, segments 1
    // and 2 pass; with fewer than two corners none does, so the reads below stay inside the array.
    if (!(0 < s && s < n)) {
        pc->getContent().setMouseCursor(juce::MouseCursor::NormalCursor);
        return;
    }
    std::vector<double> xy((size_t)(2 * n));
    object_attr_getdouble_array(line, VEK_SYM("midpoints"), 2 * n, xy.data());
    // Coordinates alternate x and y, and segment s joins corners s - 1 and s: s = 2 reads entries
    // 2, 3 and 4, 5.
    const double x0 = xy[(size_t)(2 * (s - 1))], y0 = xy[(size_t)(2 * (s - 1) + 1)];
    const double x1 = xy[(size_t)(2 * s)], y1 = xy[(size_t)(2 * s + 1)];
    // A vertical segment moves sideways and a horizontal one up and down. The comparison is exact,
    // so a slight slant gets the four-way cursor.
    pc->getContent().setMouseCursor(x0 == x1   ? juce::MouseCursor::LeftRightResizeCursor
                                    : y0 == y1 ? juce::MouseCursor::UpDownResizeCursor
                                               : juce::MouseCursor::UpDownLeftRightResizeCursor);
}

void PatchlinePatcherComponentListener::handleMouseExitLine()
{
    // The safe pointer is null once the component is deleted; then only the timer is stopped.
    if (auto *cord = dynamic_cast<PatchlineComponent *>(hovered.getComponent())) {
        cord->setMouseIsOver(false);
        cord->updateBadge();
        badge_rule(cord);
        cord->repaint();
        hovered = nullptr;
        patcherComponent->getContent().setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    stopTimer();
}

void PatchlinePatcherComponentListener::mouseExitLine(PatcherComponent *)
{
    if (hovered.getComponent())
        handleMouseExitLine();
}

/* The cord's object is going: it is forgotten, not touched. */
void PatchlinePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *c)
{
    // Another cord's going leaves the current mark and cursor alone.
    if (!c || c != hovered.getComponent())
        return;
    hovered = nullptr;
    patcherComponent->getContent().setMouseCursor(juce::MouseCursor::NormalCursor);
    stopTimer();
}

void BoxIOComponentListener::hilite(PatcherComponent *pc, bool outlet, bool entering)
{
    auto *box = dynamic_cast<BoxComponent *>(pc->getHoverComponent());
    // Command blocks only entering, so a highlight set before the key went down can still be
    // cleared on exit.
    if (!box || (entering && (jkeyboard_getcurrentmodifiers() & VEK_MOD_COMMAND)))
        return;
    // An index of -1 clears the highlight. The box comes from the canvas's hover component, which
    // must still be that box on exit.
    box->setHilitedInletOutlet(entering ? (int)pc->getHoverIndex() : -1, outlet);
}
