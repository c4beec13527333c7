/* Popovers: the window object "jpopupholder" of a patcher view made with
 * that window class. Its desktop window, a JPopupHolderComponent, holds the
 * view's canvas inside a border (with an arrow pointing at the toolbar
 * button of its owner view), opens beside that button, can grow in with an
 * animation, can be dragged by its background, follows its owner's window
 * through a WindowFollower and, when auto-dismissing, closes at a click
 * elsewhere. On X11 it is a transient of its owner's window, which the
 * window manager keeps above it. */
#include "ui/desktop/popover.h"
#include "ui/desktop/desktop.h"
#include "graphics/jgraphics_juce.h"
#include "kernel/noboxclass.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "ui/shellui/nativewindows.h"

#include <algorithm>
#include <cmath>

namespace {

// Stays null until jpopupholder_initclass has finished. jpopupholder_new allocates from it, so the
// class must be registered before any window object is made.
vekclass *s_class;

// Turns a double into an int without overflow. NaN becomes 0, and the limit of 1e9 either way
// leaves room to add two results: 1e9 + 1e9 still fits a 32-bit int.
int clampToInt(double v)
{
    // Only NaN differs from itself. It has to go first, because std::clamp would hand it on and
    // casting it to int is undefined.
    if (!(v == v))
        return 0;
    return (int)std::clamp(v, -1.0e9, 1.0e9);
}

// The one-pixel strip that a window grows out of and shrinks back into: 0 is the left edge, 1 the
// top, 2 the right, 3 the bottom. For a window at x 100, 200 wide, growpos 2 gives x 299 and width
// 1, so the right edge stays put. With any other value the rectangle is returned whole and nothing
// grows.
juce::Rectangle<int> collapsed(juce::Rectangle<int> b, int growpos)
{
    switch (growpos) {
    case 0: return b.withWidth(1);
    case 1: return b.withHeight(1);
    case 2: return b.withX(b.getRight() - 1).withWidth(1);
    case 3: return b.withY(b.getBottom() - 1).withHeight(1);
    default: return b;
    }
}

} // namespace

/* ---- WindowFollower ---- */

WindowFollower::WindowFollower(juce::Component *followerIn, juce::Component *targetIn, int edgesIn)
    : follower(followerIn), target(targetIn ? targetIn->getTopLevelComponent() : nullptr), edges(edgesIn)
{
    // Without both components nothing is registered, and the offset is not measured.
    if (!target || !follower)
        return;
    target->addComponentListener(this);
    // The edges bits choose what the distance is measured from: 1 left, 2 right, 4 top, 8 bottom.
    // Left wins over right and top over bottom when both are set. With edges 2, a follower at x
    // 500 beside a target whose right edge is at 480 gets offset 20.
    offset.x = (edges & 1)   ? follower->getX() - target->getX()
               : (edges & 2) ? follower->getX() - target->getRight()
                             : 0;
    offset.y = (edges & 4)   ? follower->getY() - target->getY()
               : (edges & 8) ? follower->getY() - target->getBottom()
                             : 0;
}

// The target can outlive the follower, so it must not keep a pointer to this listener. A target
// that was deleted first has already been cleared by componentBeingDeleted.
WindowFollower::~WindowFollower()
{
    if (target)
        target->removeComponentListener(this);
}

// Applies the offset measured in the constructor to where the edge is now. With edges 2 and offset
// 20, a target whose right edge moves to 600 puts the follower at x 620. The offset is not
// measured again here, so anything that moves the follower by itself needs a new WindowFollower.
void WindowFollower::componentMovedOrResized(juce::Component &t, bool, bool)
{
    if (!follower)
        return;
    const int ax = (edges & 1) ? t.getX() : (edges & 2) ? t.getRight() : 0;
    const int ay = (edges & 4) ? t.getY() : (edges & 8) ? t.getBottom() : 0;
    follower->setTopLeftPosition(ax + offset.x, ay + offset.y);
}

void WindowFollower::componentBroughtToFront(juce::Component &)
{
    // The false keeps keyboard focus where it is, so raising the owner does not hand the focus to
    // the popover.
    if (follower)
        follower->toFront(false);
}

void WindowFollower::componentVisibilityChanged(juce::Component &t)
{
    // isShowing is also false for a minimised window or a hidden parent, so the follower
    // disappears in those cases too.
    if (follower)
        follower->setVisible(t.isShowing());
}

// Clearing target keeps the destructor from touching a deleted component. The follower object
// lives on without a target, and addWindowFollower replaces it when it next finds a window to
// follow.
void WindowFollower::componentBeingDeleted(juce::Component &t)
{
    t.removeComponentListener(this);
    target = nullptr;
}

/* ---- JPopupHolderComponent ---- */

JPopupHolderComponent::JPopupHolderComponent(object *viewIn) : view(viewIn)
{
    // Both out pointers start as null, so a view that does not answer the message leaves a holder
    // without a canvas, which the other methods check for.
    juce::Component *pc = nullptr;
    object_method(view, VEK_SYM("patchercomponent"), &pc);
    setPatcherComponent(pc);
    setWantsKeyboardFocus(false);
    juce::Component *content = nullptr;
    object_method(view, VEK_SYM("patchercontentcomponent"), &content);
    contentComponent = content;
    // With false, only events on the content component itself arrive here, not those on its
    // children. They reach mouseDown and mouseDrag, which lets the popover be dragged by the
    // canvas background.
    if (content)
        content->addMouseListener(this, false);
}

// Undoes each registration made with objects that may live longer than the holder: the desktop's
// shared animator, the content component and the owner's window. The canvas is only detached, not
// deleted, since the holder does not own it.
JPopupHolderComponent::~JPopupHolderComponent()
{
    if (listeningToAnimator)
        juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    if (contentComponent)
        contentComponent->removeMouseListener(this);
    if (clickScreen)
        clickScreen->removeMouseListener(this);
    if (isCurrentlyModal(false))
        exitModalState(0);
    windowFollower.reset();
    if (patcherComponent)
        removeChildComponent(patcherComponent.getComponent());
}

// The space between the window's edge and the canvas: the rounded border on each side, plus room
// for the arrow on the side it leaves from. With thickness 2.4, arrowSize 10 and arrowSide 0 the
// top is 12 and the other sides are 2. setrect and resized must both use this, or the canvas would
// not land where setrect was asked to put it.
juce::BorderSize<int> JPopupHolderComponent::insets() const
{
    const int t = (int)std::lround(std::clamp(borderThickness, 0.0f, 1000.0f));
    juce::BorderSize<int> b(t);
    if (drawArrow) {
        switch (arrowSide) {
        case 0: b.setTop(t + arrowSize); break;
        case 1: b.setLeft(t + arrowSize); break;
        case 2: b.setBottom(t + arrowSize); break;
        default: b.setRight(t + arrowSize); break;
        }
    }
    return b;
}

// Swaps the canvas and fits the window round it. Null detaches the old one and leaves the window's
// bounds alone.
void JPopupHolderComponent::setPatcherComponent(juce::Component *c)
{
    if (patcherComponent)
        removeChildComponent(patcherComponent.getComponent());
    if (!c) {
        patcherComponent = nullptr;
        return;
    }
    addAndMakeVisible(c);
    // Set before setBounds, because that call can run resized, which lays out patcherComponent.
    patcherComponent = c;
    const juce::BorderSize<int> in = insets();
    setBounds(in.addedTo(c->getBounds()));
}

// Takes the rectangle wanted for the canvas on the screen and sets the window's bounds round it.
// The canvas is rounded outward so that no part is cut off: x 10.4 with width 99.9 runs from 10 to
// 111, which is 101 wide, and a border of 2 without an arrow makes the window start at 8 and be
// 105 wide.
void JPopupHolderComponent::setrect(const _rect &r)
{
    const juce::BorderSize<int> in = insets();
    const double fx = std::floor(r.x), fy = std::floor(r.y);
    const int w = clampToInt(std::ceil(r.x + r.width) - fx) + in.getLeftAndRight();
    const int h = clampToInt(std::ceil(r.y + r.height) - fy) + in.getTopAndBottom();
    setBounds(clampToInt(fx) - in.getLeft(), clampToInt(fy) - in.getTop(), std::max(0, w), std::max(0, h));
}

bool JPopupHolderComponent::getrect(_rect &r) const
{
    // Without a canvas r is left as the caller set it.
    if (!patcherComponent)
        return false;
    const juce::Rectangle<int> b = patcherComponent->getBounds();
    r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    return true;
}

void JPopupHolderComponent::resized()
{
    // Resizing the canvas can move the scroll position of a viewport inside it. The position is
    // therefore read before setBounds and put back afterwards. Only direct children are searched,
    // and the first viewport found is used.
    if (patcherComponent) {
        juce::Viewport *port = nullptr;
        for (int i = 0; i < patcherComponent->getNumChildComponents() && !port; ++i)
            port = dynamic_cast<juce::Viewport *>(patcherComponent->getChildComponent(i));
        const juce::Point<int> scroll = port ? port->getViewPosition() : juce::Point<int>();
        patcherComponent->setBounds(insets().subtractedFrom(getLocalBounds()));
        if (port)
            port->setViewPosition(scroll);
    }
    // The click screen covers just the canvas, leaving the border to the holder itself.
    if (clickScreen)
        clickScreen->setBounds(patcherComponent ? patcherComponent->getBounds() : getLocalBounds());
}

// Asks the owner view where the button of toolbarCommand is on the screen and which bar it sits
// in. False, with both outputs untouched, means there is no owner or command, the owner is no
// longer valid, or the button has no area.
bool JPopupHolderComponent::getToolbarButtonRectAndBar(juce::Rectangle<int> &button, int &bar) const
{
    if (!ownerView || !toolbarCommand || !object_valid(ownerView))
        return false;
    _rect r = {0, 0, 0, 0};
    long position = 0;
    object_method(ownerView, VEK_SYM("gettoolbaritemscreenboundsandbar"), toolbarCommand, &r, &position);
    if (!(r.width > 0 && r.height > 0))
        return false;
    // Rounded outward, like the canvas in setrect, so that the whole button is covered.
    const int x = clampToInt(std::floor(r.x)), y = clampToInt(std::floor(r.y));
    button = {x, y, clampToInt(std::ceil(r.x + r.width)) - x, clampToInt(std::ceil(r.y + r.height)) - y};
    bar = (int)position;
    return true;
}

// Picks the side of the button to open on, then the place along the toolbar, and records arrowSide
// and the arrow's tip for insets and setupBorderPath. It reads ownerView, toolbarCommand,
// drawArrow and the offset, so those attributes must be set before it is called.
void JPopupHolderComponent::positionNearToolbarButton()
{
    juce::Rectangle<int> button;
    int bar = 0;
    getToolbarButtonRectAndBar(button, bar);
    _rect owner = {0, 0, 0, 0};
    if (ownerView && object_valid(ownerView))
        patcherview_get_rect(ownerView, &owner);
    const int bx = button.getX(), by = button.getY(), bw = button.getWidth(), bh = button.getHeight();
    int W = getWidth(), H = getHeight();
    // Both sizes grow by the arrow here. The one along the toolbar is taken back further down.
    if (drawArrow) {
        W = std::max(0, W + 2 * arrowSize);
        H = std::max(0, H + 2 * arrowSize);
    }
    int x = 0, y = 0;
    /* the cross axis: centred on a wide button, else on the owner but past each side of the button */
    auto cross = [](int b, int bsize, double o, double osize, int size) {
        // A button of 200 at 100 with a window of 300 counts as wide, since 400 > 300, and gives
        // 100 + 100 - 150 = 50.
        if (2 * bsize > size)
            return b + bsize / 2 - size / 2;
        // Starts centred on the owner, then shifts until the window reaches at least 15 past both
        // ends of the button. Owner 0 to 1000, window 300 and a button of 30 at 700: v starts at
        // 350, but 650 falls short of 745, so v becomes 445 and the window ends at 745.
        int v = (int)(o + (osize - size) / 2);
        v = std::min(v, b - 15);
        if (v + size < b + bsize + 15)
            v = b + bsize + 15 - size;
        return v;
    };
    // Bars 0 and 1 run horizontally, so the window goes below or above the button; for other
    // values it goes left or right. positionInsideToolbar flips the direction within each pair.
    if (bar == 0 || bar == 1) {
        if ((bar == 0 && !positionInsideToolbar) || (bar == 1 && positionInsideToolbar)) {
            y = by + bh + toolbarOffset;
            arrowSide = 0;
            // The tip is kept in screen coordinates, on the edge of the button that faces the
            // window. setupBorderPath converts it to local ones when drawing.
            arrowTip.y = by + bh;
        } else {
            y = by - (H + toolbarOffset);
            arrowSide = 2;
            arrowTip.y = by;
        }
        x = cross(bx, bw, owner.x, owner.width, W);
        arrowTip.x = bx + bw / 2;
    } else {
        if ((bar == 2 && !positionInsideToolbar) || (bar == 3 && positionInsideToolbar)) {
            x = bx - (W + toolbarOffset);
            arrowSide = 3;
            arrowTip.x = bx;
        } else {
            x = bx + bw + toolbarOffset;
            arrowSide = 1;
            arrowTip.x = bx + bw;
        }
        y = cross(by, bh, owner.y, owner.height, H);
        arrowTip.y = by + bh / 2;
    }
    int width = W, height = H;
    // Along the toolbar the window goes back to its own size and moves by arrowSize, which keeps
    // its centre. A width of 300 with arrowSize 10 was placed as 320 and ends up 300 wide, 10
    // further right.
    if (drawArrow) {
        if (arrowSide == 0 || arrowSide == 2) {
            width = std::max(0, W - 2 * arrowSize);
            x += arrowSize;
        } else {
            height = std::max(0, H - 2 * arrowSize);
            y += arrowSize;
        }
    }
    setBounds(x, y, width, height);
}

// Moves the window only when its middle part is off the screen's usable area. A window that merely
// sticks out at an edge stays where it was put.
void JPopupHolderComponent::adjustBoundsToKeepOnScreen()
{
    const juce::Displays::Display *d =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getBounds().getCentre());
    if (!d)
        return;
    const juce::Rectangle<int> area = d->userArea;
    juce::Rectangle<int> b = getBounds();
    // Leaves out 20 pixels on each side, so a 300 by 200 window is judged by its inner 260 by 160.
    // The minimum of 40 keeps reduced from being given a size smaller than what it takes away.
    const juce::Rectangle<int> core =
        b.withSize(std::max(40, b.getWidth()), std::max(40, b.getHeight())).reduced(20);
    if (core.intersects(area))
        return;
    int x = b.getX(), y = b.getY();
    if (b.getRight() > area.getRight())
        x = area.getRight() - b.getWidth();
    // The left limit is applied after the right one, so a window wider than the screen keeps its
    // left edge visible. The top edge is treated the same way below.
    x = std::max(x, area.getX());
    if (b.getBottom() > area.getBottom())
        y = area.getBottom() - b.getHeight();
    y = std::max(y, area.getY());
    juce::Rectangle<int> button;
    int bar = 0;
    // Pulling the window back may have put it over its own button. It then goes 5 pixels to the
    // right of the button if it fits there, otherwise to the left. With the button's right edge at
    // 200, a width of 300 and a screen ending at 1000, 505 fits and x becomes 205.
    if (getToolbarButtonRectAndBar(button, bar) && button.intersects(b.withPosition(x, y)))
        x = button.getRight() + b.getWidth() + 5 < area.getRight() ? button.getRight() + 5
                                                                      : button.getX() - b.getWidth() - 5;
    setTopLeftPosition(x, y);
}

// Starts following the owner's window from the popover's present position, since the
// WindowFollower measures its offset when made. Calling it again for the same window changes
// nothing and keeps the old offset. To measure again, call removeWindowFollower first, as
// willsetwindowrect and didsetwindowrect do.
void JPopupHolderComponent::addWindowFollower()
{
    if (!ownerView || !followOwnerView || !object_valid(ownerView))
        return;
    juce::Component *c = nullptr;
    object_method(ownerView, VEK_SYM("getcomponent"), &c);
    if (!c)
        return;
    juce::Component *top = c->getTopLevelComponent();
    if (windowFollower && windowFollower->getTarget() == top)
        return;
    windowFollower = std::make_unique<WindowFollower>(this, top, followEdges);
}

void JPopupHolderComponent::removeWindowFollower()
{
    // A follower whose target has been deleted is left in place. It has nothing to follow, and
    // addWindowFollower will replace it.
    if (windowFollower && windowFollower->getTarget())
        windowFollower.reset();
}

void JPopupHolderComponent::setFollowEdges(int edges)
{
    // Kept here as well as passed on, so that a follower made later starts with the same edges.
    followEdges = edges;
    if (windowFollower)
        windowFollower->setEdges(edges);
}

// Puts the popover on the desktop and shows it. With autoDismiss it becomes modal, which is what
// makes a click elsewhere arrive at inputAttemptWhenModal.
void JPopupHolderComponent::vis(bool autoDismiss)
{
    addWindowFollower();
    adjustBoundsToKeepOnScreen();
    // A component has no native peer until it is on the desktop, so this must come before the
    // stayabove call. ignoreKeyPresses is read only here; changing it does not affect a window
    // that is already open.
    if (!isOnDesktop())
        addToDesktop(ignoreKeyPresses ? juce::ComponentPeer::windowIgnoresKeyPresses : 0);
    juce::Component *target = windowFollower ? windowFollower->getTarget() : nullptr;
    if (target && target->getPeer() && getPeer())
        nativewindows_stayabove(getPeer()->getNativeHandle(), target->getPeer()->getNativeHandle());
    if (animationTime > 0)
        animateVisible();
    else
        setVisible(true);
    autoDismissing = autoDismiss;
    // The false leaves keyboard focus alone when the modal state begins.
    if (autoDismiss)
        enterModalState(false);
}

void JPopupHolderComponent::animateVisible()
{
    const juce::Rectangle<int> full = getBounds();
    // Shrunk to the strip before it becomes visible, so that the full window does not flash up
    // before the animation.
    setBounds(collapsed(full, animationGrowPos));
    setVisible(true);
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    // The flag remembers the registration, so that the destructor and invis know whether there is
    // one to remove.
    if (!listeningToAnimator) {
        animator.addChangeListener(this);
        listeningToAnimator = true;
    }
    // Runs for animationTime milliseconds at full opacity, fast at first and slowing to a stop.
    // The window itself is animated, not a snapshot, so resized and paint run at the sizes in
    // between.
    animator.animateComponent(this, full, 1.0f, animationTime, false, 3.0, 0.0);
}

// Takes the popover off the desktop without deleting it, so vis can show it again.
void JPopupHolderComponent::invis()
{
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    // Removed before the closing animation starts, so the listener object hears about opening
    // animations only.
    if (listeningToAnimator) {
        animator.removeChangeListener(this);
        listeningToAnimator = false;
    }
    if (isCurrentlyModal(false))
        exitModalState(0);
    patcherview_set_visible(view, 0);
    removeWindowFollower();
    // The true makes the animator move a snapshot in place of the window, which is why the real
    // one can leave the desktop just below.
    if (animationTime > 0 && isVisible())
        animator.animateComponent(this, collapsed(getBounds(), animationGrowPos), 1.0f, animationTime, true, 3.0, 0.0);
    else
        setVisible(false);
    // Must run while the peer still exists; removeFromDesktop destroys it.
    if (getPeer())
        nativewindows_stayabove(getPeer()->getNativeHandle(), nullptr);
    if (isOnDesktop())
        removeFromDesktop();
}

// JUCE calls this when the user clicks outside the modal popover. The modal state is ended first,
// so invis finds none left to end.
void JPopupHolderComponent::inputAttemptWhenModal()
{
    if (!autoDismissing)
        return;
    dismissing = true;
    exitModalState(0);
    invis();
    dismissing = false;
}

// The animator is shared by the whole desktop, so a change may concern another component.
// isAnimating(this) tells whether the popover is still growing, and the end is reported once it is
// not.
void JPopupHolderComponent::changeListenerCallback(juce::ChangeBroadcaster *b)
{
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (b != &animator)
        return;
    // A plain pointer that may outlive its object, hence object_valid before each message.
    object *listener = animationListener;
    if (animator.isAnimating(this)) {
        if (listener && object_valid(listener))
            object_method(listener, VEK_SYM("animationstarted"), view);
        return;
    }
    // Unregistered before the listener is told, so that if its reply starts another animation,
    // animateVisible registers afresh.
    animator.removeChangeListener(this);
    listeningToAnimator = false;
    if (listener && object_valid(listener))
        object_method(listener, VEK_SYM("animationended"), view);
}

void JPopupHolderComponent::mouseDown(const juce::MouseEvent &e)
{
    // Raising the owner's window also calls componentBroughtToFront, which lifts the popover above
    // it again. The owner takes the focus, as the popover does not want it.
    if (windowFollower)
        if (juce::Component *t = windowFollower->getTarget())
            t->toFront(true);
    dragStartPosition = getPosition();
    juce::ignoreUnused(e);
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Measured in screen coordinates because the window moves under the mouse; local ones would
    // shift with it at each step.
    if (canDragBackground)
        setTopLeftPosition(dragStartPosition + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
}

juce::Colour JPopupHolderComponent::getBackgroundColor() const
{
    void *patcher = view ? patcherview_get_patcher(view) : nullptr;
    if (!patcher)
        return juce::Colours::black.withAlpha(0.5f);
    // Opaque black, used if the patcher does not fill in its bgcolor.
    double c[4] = {0, 0, 0, 1};
    object_attr_getdouble_array(patcher, VEK_SYM("bgcolor"), 4, c);
    const _jrgba rgba = {c[0], c[1], c[2], c[3]};
    return juce_color_from_jrgba(rgba);
}

// Builds the outline round the canvas clockwise from just after the top left corner, with the
// arrow added in the middle of its side. On the bottom and left the path runs backwards, so the
// arrow's far base point comes first there. A canvas of one pixel or less, as at the start of an
// animation, leaves the path empty.
void JPopupHolderComponent::setupBorderPath(juce::Path &p) const
{
    if (!patcherComponent)
        return;
    const juce::Rectangle<int> b = patcherComponent->getBounds();
    const float x = (float)b.getX(), y = (float)b.getY(), w = (float)b.getWidth(), h = (float)b.getHeight();
    if (w <= 1 || h <= 1)
        return;
    const float f = borderCornerSize, d = 2 * f, a = (float)arrowSize;
    // A null source means screen coordinates, which is how arrowTip is stored.
    const juce::Point<float> tip = getLocalPoint(nullptr, arrowTip).toFloat();
    const float pi = juce::MathConstants<float>::pi;
    p.startNewSubPath(x + f, y);
    if (arrowSide == 0) {
        p.lineTo(tip.x - a / 2, y);
        p.lineTo(tip.x, tip.y);
        p.lineTo(tip.x + a / 2, y);
    }
    p.lineTo(x + w - f, y);
    // JUCE measures arc angles clockwise from the top, so 0 to pi / 2 is the top right quarter.
    // With square corners the arcs are left out and the lines meet directly.
    if (f > 0)
        p.addArc(x + w - d, y, d, d, 0, pi / 2);
    if (arrowSide == 3) {
        p.lineTo(x + w, tip.y - a / 2);
        p.lineTo(tip.x, tip.y);
        p.lineTo(x + w, tip.y + a / 2);
    }
    p.lineTo(x + w, y + h - f);
    if (f > 0)
        p.addArc(x + w - d, y + h - d, d, d, pi / 2, pi);
    if (arrowSide == 2) {
        p.lineTo(tip.x + a / 2, y + h);
        p.lineTo(tip.x, tip.y);
        p.lineTo(tip.x - a / 2, y + h);
    }
    p.lineTo(x + f, y + h);
    if (f > 0)
        p.addArc(x, y + h - d, d, d, pi, 3 * pi / 2);
    if (arrowSide == 1) {
        p.lineTo(x, tip.y + a / 2);
        p.lineTo(tip.x, tip.y);
        p.lineTo(x, tip.y - a / 2);
    }
    p.lineTo(x, y + f);
    if (f > 0)
        p.addArc(x, y, d, d, 3 * pi / 2, 2 * pi);
    p.closeSubPath();
}

void JPopupHolderComponent::paint(juce::Graphics &g)
{
    const juce::Colour bg = getBackgroundColor();
    const float t = borderThickness;
    if (drawArrow) {
        juce::Path p;
        setupBorderPath(p);
        if (bg.getAlpha() != 0) {
            g.setColour(bg);
            g.fillPath(p);
        }
        if (t > 0 && borderColour.getAlpha() != 0) {
            g.setColour(borderColour);
            g.strokePath(p, juce::PathStrokeType(t));
        }
        return;
    }
    if (bg.getAlpha() != 0) {
        g.setColour(bg);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    }
    /* a window thinner than its border (growing in from a strip) has no outline yet */
    if (t > 0 && borderColour.getAlpha() != 0 && (float)getWidth() > t && (float)getHeight() > t) {
        g.setColour(borderColour);
        // A stroke is centred on its line, so the rectangle is drawn in by half the thickness.
        // With t 4 and a width of 200 it runs from 2 to 198, and the stroke stays inside the
        // window.
        g.drawRoundedRectangle(t / 2, t / 2, (float)getWidth() - t, (float)getHeight() - t, borderCornerSize, t);
    }
}

// Grows or shrinks the window round the canvas, so the canvas stays in place on the screen. From 2
// to 5, d is -3: the window moves 3 left and up and becomes 6 wider and higher.
void JPopupHolderComponent::setBorderThickness(float value)
{
    if (value == borderThickness)
        return;
    const int d = (int)(borderThickness - value);
    borderThickness = value;
    const juce::Rectangle<int> b = getBounds();
    setBounds(b.getX() + d, b.getY() + d, std::max(0, b.getWidth() - 2 * d), std::max(0, b.getHeight() - 2 * d));
    // setBounds calls resized only when the size changes. Going from 2 to 2.5 leaves the bounds
    // alone, yet the rounded inset goes from 2 to 3, so the canvas must be laid out explicitly.
    resized();
    repaint();
}

// Makes the transparent cover over the canvas the first time blocking is turned on. It is kept
// when blocking is turned off, and then lets clicks through to the canvas.
void JPopupHolderComponent::setupClickScreenComponent()
{
    if (!clickScreen && !clickScreenBlocksMouse)
        return;
    if (!clickScreen) {
        clickScreen = std::make_unique<juce::Component>();
        addAndMakeVisible(*clickScreen);
        clickScreen->toFront(false);
        // Clicks caught by the cover still reach the holder, so the popover can be dragged by it.
        clickScreen->addMouseListener(this, false);
    }
    clickScreen->setInterceptsMouseClicks(clickScreenBlocksMouse, false);
    resized();
}

/* ---- the window object ---- */

namespace {

// The kernel's view of the window object. ob has to come first, since object pointers are cast to
// this struct. The holder is owned here and deleted in jpopupholder_free; the view is only
// referred to.
struct t_jpopupholder {
    object ob;
    void *obex;
    object *view;
    JPopupHolderComponent *holder;
    char autodismiss;
};

JPopupHolderComponent *holder_of(t_jpopupholder *x) { return x ? x->holder : nullptr; }

// Expects the view as first argument and optionally a dictionary of attributes as second. Without
// a valid view no object is made.
void *jpopupholder_new(symbol *, long argc, atom *argv)
{
    VEK_ASSERT_MAIN_THREAD();
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_jpopupholder *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->view = (object *)atom_getobj(argv);
    x->holder = new JPopupHolderComponent(x->view);
    _rect r = {0, 0, 0, 0};
    // The view's rectangle is applied before the attributes, so a borderthickness in the
    // dictionary widens the window round a canvas already in place.
    if (patcherview_get_rect(x->view, &r) == VEK_ERR_NONE)
        x->holder->setrect(r);
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_OBJ)
        if (auto *d = (_dictionary *)atom_getobj(argv + 1); d && object_classname(d) == VEK_SYM("dictionary"))
            attr_dictionary_process(x, d);
    // Comes after the dictionary, which is where toolbarcmd, ownerview and the arrow settings
    // arrive. With a command set, the button decides the position instead of the view's rectangle.
    if (x->holder->toolbarCommand)
        x->holder->positionNearToolbarButton();
    return x;
}

void jpopupholder_free(t_jpopupholder *x)
{
    VEK_ASSERT_MAIN_THREAD();
    delete x->holder;
    x->holder = nullptr;
}

long notify(t_jpopupholder *, symbol *, symbol *, void *, void *) { return 0; }

void vis(t_jpopupholder *x)
{
    if (auto *h = holder_of(x))
        h->vis(x->autodismiss != 0);
}

void invis(t_jpopupholder *x)
{
    auto *h = holder_of(x);
    if (!h)
        return;
    // The bounds are read and stored with the patcher before the window is hidden and may start to
    // shrink.
    const juce::Rectangle<int> b = h->getBounds();
    const _rect r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    if (void *patcher = patcherview_get_patcher(x->view))
        jpatcher_set_defrect((_jpatcher *)patcher, &r);
    h->invis();
}

void getrect(t_jpopupholder *x, _rect *r)
{
    if (auto *h = holder_of(x); h && r)
        h->getrect(*r);
}

void setrect(t_jpopupholder *x, _rect *r)
{
    if (auto *h = holder_of(x); h && r)
        h->setrect(*r);
}

// Sent before the window's rectangle is changed from outside. Dropping the follower here and
// making a new one in didsetwindowrect measures the offset again; with the old one, the popover
// would jump back the next time the owner moved.
void willsetwindowrect(t_jpopupholder *x)
{
    if (auto *h = holder_of(x))
        h->removeWindowFollower();
}

void didsetwindowrect(t_jpopupholder *x)
{
    if (auto *h = holder_of(x))
        h->addWindowFollower();
}

void getdefaultfocuscomponent(t_jpopupholder *, juce::Component **out)
{
    // Null because the popover takes no keyboard focus.
    if (out)
        *out = nullptr;
}

void getcomponentpeer(t_jpopupholder *x, juce::ComponentPeer **out)
{
    // Null as long as the holder is not on the desktop, that is before vis and after invis.
    if (out)
        *out = holder_of(x) ? x->holder->getPeer() : nullptr;
}

long paintsbackground(t_jpopupholder *) { return 1; }

void helpok(t_jpopupholder *, long *out)
{
    if (out)
        *out = 0;
}

/* ---- attributes, held by the holder ---- */

template <typename Get>
t_vek_err answer_flag(t_jpopupholder *x, long *ac, atom **av, Get get)
{
    auto *h = holder_of(x);
    return atom_answer_long(ac, av, h ? (t_atom_long)get(*h) : 0);
}

// Makes the getter and setter of one on/off field. Any non-zero number is stored as true. extra
// runs after the field is set and can use h, so setupClickScreenComponent already sees the new
// value.
#define FLAG_ATTR(fn, field, extra)                                                                                    \
    t_vek_err fn##_get(t_jpopupholder *x, void *, long *ac, atom **av)                                                 \
    {                                                                                                                  \
        return answer_flag(x, ac, av, [](JPopupHolderComponent &h) { return h.field; });                               \
    }                                                                                                                  \
    t_vek_err fn##_set(t_jpopupholder *x, void *, long ac, atom *av)                                                   \
    {                                                                                                                  \
        if (!ac || !av)                                                                                                \
            return VEK_ERR_GENERIC;                                                                                    \
        if (auto *h = holder_of(x)) {                                                                                  \
            h->field = atom_getlong(av) != 0;                                                                          \
            extra;                                                                                                     \
        }                                                                                                              \
        return VEK_ERR_NONE;                                                                                           \
    }

FLAG_ATTR(followownerview, followOwnerView, (void)0)
FLAG_ATTR(ignorekeypresses, ignoreKeyPresses, (void)0)
FLAG_ATTR(positioninsidetoolbar, positionInsideToolbar, (void)0)
FLAG_ATTR(drawarrow, drawArrow, h->repaint())
FLAG_ATTR(candragbackground, canDragBackground, (void)0)
FLAG_ATTR(clickscreenshouldblockmouse, clickScreenBlocksMouse, h->setupClickScreenComponent())

t_vek_err ownerview_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_obj(ac, av, holder_of(x) ? x->holder->ownerView : nullptr);
}
t_vek_err ownerview_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Only the pointer is stored. Its users check it with object_valid, and the follower changes
    // only at the next addWindowFollower.
    if (auto *h = holder_of(x))
        h->ownerView = (object *)atom_getobj(av);
    return VEK_ERR_NONE;
}

t_vek_err animationlistener_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_obj(ac, av, holder_of(x) ? x->holder->animationListener : nullptr);
}
t_vek_err animationlistener_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (auto *h = holder_of(x))
        h->animationListener = (object *)atom_getobj(av);
    return VEK_ERR_NONE;
}

t_vek_err toolbarcmd_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_sym(ac, av, holder_of(x) ? x->holder->toolbarCommand : nullptr);
}
t_vek_err toolbarcmd_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (auto *h = holder_of(x))
        h->toolbarCommand = atom_getsym(av);
    return VEK_ERR_NONE;
}

t_vek_err borderthickness_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_float(ac, av, holder_of(x) ? x->holder->borderThickness : 0);
}
t_vek_err borderthickness_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    const double v = atom_getfloat(av);
    if (auto *h = holder_of(x))   // no border wider than the canvas could be
        h->setBorderThickness(v == v ? (float)std::clamp(v, 0.0, 1000.0) : 0.0f);
    return VEK_ERR_NONE;
}

t_vek_err bordercornersize_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_float(ac, av, holder_of(x) ? x->holder->borderCornerSize : 0);
}
t_vek_err bordercornersize_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    const double v = atom_getfloat(av);
    if (auto *h = holder_of(x)) {
        // NaN and negative sizes become 0, which means square corners.
        h->borderCornerSize = v == v ? (float)std::clamp(v, 0.0, 1000.0) : 0.0f;
        h->repaint();
    }
    return VEK_ERR_NONE;
}

t_vek_err bordercolor_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc) != VEK_ERR_NONE)
        return VEK_ERR_GENERIC;
    _jrgba c = {0, 0, 0, 0};
    if (auto *h = holder_of(x))
        jrgba_from_juce_color(&c, h->borderColour);
    atom_setfloat(*av, c.red);
    atom_setfloat(*av + 1, c.green);
    atom_setfloat(*av + 2, c.blue);
    atom_setfloat(*av + 3, c.alpha);
    *ac = 4;
    return VEK_ERR_NONE;
}
t_vek_err bordercolor_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Channels that are not given keep these values, so three numbers such as 1 0 0 make an opaque
    // red. Atoms past the fourth are ignored.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < std::min(ac, 4L); ++i)
        v[i] = atom_getfloat(av + i);
    if (auto *h = holder_of(x)) {
        h->borderColour = juce_color_from_jrgba({v[0], v[1], v[2], v[3]});
        h->repaint();
    }
    return VEK_ERR_NONE;
}

t_vek_err toolbaroffset_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_float(ac, av, holder_of(x) ? x->holder->toolbarOffset : 0);
}
t_vek_err toolbaroffset_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (auto *h = holder_of(x)) {   // kept to what a screen can hold
        h->toolbarOffset = (int)std::clamp<t_atom_long>(atom_getlong(av), -100000, 100000);
        h->repaint();
    }
    return VEK_ERR_NONE;
}

t_vek_err animationtime_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_float(ac, av, holder_of(x) ? x->holder->animationTime : 0);
}
t_vek_err animationtime_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    if (auto *h = holder_of(x))
        h->animationTime = clampToInt(atom_getfloat(av));
    return VEK_ERR_NONE;
}

t_vek_err animationgrowpos_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_long(ac, av, holder_of(x) ? x->holder->animationGrowPos : 0);
}
t_vek_err animationgrowpos_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Stored through a char to match the declared type. Values outside 0 to 3 make collapsed
    // return the full rectangle.
    if (auto *h = holder_of(x))
        h->animationGrowPos = (int)(char)atom_getlong(av);
    return VEK_ERR_NONE;
}

t_vek_err followedges_get(t_jpopupholder *x, void *, long *ac, atom **av)
{
    return atom_answer_long(ac, av, holder_of(x) ? x->holder->followEdges : 0);
}
t_vek_err followedges_set(t_jpopupholder *x, void *, long ac, atom *av)
{
    if (!ac || !av)
        return VEK_ERR_GENERIC;
    // Bits as in WindowFollower: 5 follows the left and top edges, 10 the right and bottom. A
    // follower that already exists is given them as well.
    if (auto *h = holder_of(x))
        h->setFollowEdges((int)(char)atom_getlong(av));
    return VEK_ERR_NONE;
}

// One row for each attribute with accessors. A size of 0 registers a single value, anything else
// an array of that length, as bordercolor uses for its four channels.
struct attrrow {
    const char *name;
    const char *type;
    long size;
    method get, set;
};

const attrrow s_attrs[] = {
    {"ownerview", "object", 0, (method)ownerview_get, (method)ownerview_set},
    {"toolbarcmd", "symbol", 0, (method)toolbarcmd_get, (method)toolbarcmd_set},
    {"followownerview", "char", 0, (method)followownerview_get, (method)followownerview_set},
    {"ignorekeypresses", "char", 0, (method)ignorekeypresses_get, (method)ignorekeypresses_set},
    {"positioninsidetoolbar", "char", 0, (method)positioninsidetoolbar_get, (method)positioninsidetoolbar_set},
    {"drawarrow", "char", 0, (method)drawarrow_get, (method)drawarrow_set},
    {"candragbackground", "char", 0, (method)candragbackground_get, (method)candragbackground_set},
    {"clickscreenshouldblockmouse", "char", 0, (method)clickscreenshouldblockmouse_get,
     (method)clickscreenshouldblockmouse_set},
    {"borderthickness", "float32", 0, (method)borderthickness_get, (method)borderthickness_set},
    {"bordercornersize", "float32", 0, (method)bordercornersize_get, (method)bordercornersize_set},
    {"bordercolor", "float32", 4, (method)bordercolor_get, (method)bordercolor_set},
    {"toolbaroffset", "float32", 0, (method)toolbaroffset_get, (method)toolbaroffset_set},
    {"animationtime", "float32", 0, (method)animationtime_get, (method)animationtime_set},
    {"animationgrowpos", "char", 0, (method)animationgrowpos_get, (method)animationgrowpos_set},
    {"followedges", "char", 0, (method)followedges_get, (method)followedges_set},
    {"animationlistener", "object", 0, (method)animationlistener_get, (method)animationlistener_set},
};

// The casts to method drop the parameter types, so each function here must keep exactly the
// signature its senders call it with.
const kernel_cant_method s_methods[] = {
    {(method)notify, "notify"},
    {(method)vis, "vis"},
    {(method)invis, "invis"},
    {(method)getrect, "getrect"},
    {(method)setrect, "setrect"},
    {(method)willsetwindowrect, "willsetwindowrect"},
    {(method)didsetwindowrect, "didsetwindowrect"},
    {(method)getdefaultfocuscomponent, "getdefaultfocuscomponent"},
    {(method)getcomponentpeer, "getcomponentpeer"},
    {(method)paintsbackground, "paintsbackground"},
    {(method)helpok, "helpok"},
};

} // namespace

// The class name is checked before the cast, so any valid object may be passed; others than a
// popup holder give null.
JPopupHolderComponent *jpopupholder_getholder(object *x)
{
    return x && object_classname(x) == VEK_SYM("jpopupholder") ? ((t_jpopupholder *)x)->holder : nullptr;
}

VEK_BEGIN_C

void jpopupholder_initclass(void)
{
    // Makes a second call harmless, so the class is not registered twice.
    if (s_class)
        return;
    vekclass *c = class_new("jpopupholder", (method)jpopupholder_new, (method)jpopupholder_free,
                            sizeof(t_jpopupholder), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_jpopupholder, obex));
    for (const kernel_cant_method &m : s_methods)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    for (const attrrow &r : s_attrs)
        class_addattr(c, r.size ? attr_offset_array_new(r.name, gensym(r.type), r.size, 0, r.get, r.set, -1, 0)
                                : attr_offset_new(r.name, gensym(r.type), 0, r.get, r.set, 0));
    // This one has no accessors: the kernel reads and writes the char directly in the struct by
    // its offset. vis picks it up each time the popover is shown, so a change while it is open
    // waits for the next vis.
    class_addattr(c, attr_offset_new("autodismiss", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_jpopupholder, autodismiss)));
    class_register(VEK_SYM("nobox"), c);
    s_class = c;
}

VEK_END_C
