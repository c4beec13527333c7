/* The patcher window frame (see the header). */
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/SaveByNameComponent.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "ui/patcherwindow/PatcherTabbedComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherToolbarProgressBar.h"
#include "ui/patcherview/boxhittest.h"
#include "ui/widgets/FindComponent.h"
#include "patcher/accessors.h"
#include "patcher/jpatcher.h"
#include "patcher/jpatcher_files.h"
#include "patcher/jpatcher_tabs.h"
#include "kernel/interfaces.h"

#include <algorithm>

namespace {

// Lays out a patcher window: the canvas or its tabs in the middle, four toolbars and two bars
// around it, and a drawer behind a divider at the right. layout() places everything from the sizes
// that counted() reports, and most changes of state end by calling it. Opening the drawer or
// changing the toolbar mode goes through updateWindowBounds(), which animates either the window or
// just the content; each animation step comes back into layout(), and changeListenerCallback()
// clears the shared animation flags at the end. The frame also answers for drags, obtrusive
// errors, direct painting and the click screen.
juce::ComponentAnimator &animator() { return juce::Desktop::getInstance().getAnimator(); }

/* The frame's painting: a clip within one of the components painted
 * directly goes to it alone, at the origin and in the clip the levels
 * between would give it; any other paints the frame as usual. */
class DirectPaint : public juce::CachedComponentImage {
public:
    explicit DirectPaint(juce::Component &frame) : frame_(frame) {}

    // The first target that passes reaches() wins. Both branches call paintEntireComponent, which
    // does not consult the cached image, so painting does not loop back here.
    void paint(juce::Graphics &g) override
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        juce::Point<int> origin;
        for (juce::Component *c : targets)
            if (reaches(c, clip, origin)) {
                juce::Graphics::ScopedSaveState s(g);
                g.setOrigin(origin);
                c->paintEntireComponent(g, false);
                return;
            }
        frame_.paintEntireComponent(g, false);
    }
    // Returning true tells JUCE to go on and repaint the peer as well; nothing is cached here that
    // could be refreshed instead.
    bool invalidateAll() override { return true; }
    bool invalidate(const juce::Rectangle<int> &) override { return true; }
    void releaseResources() override {}

    // These are raw pointers that paint() dereferences, so a component has to be taken out through
    // setPaintedDirectly before it is deleted.
    juce::Array<juce::Component *> targets;

private:
    // Direct painting skips the levels between the frame and the target, so a level whose
    // transform, effect, alpha or own cached image would change the result rules it out.
    static bool plain(const juce::Component &c)
    {
        return !c.isTransformed() && !c.getComponentEffect() && c.getAlpha() == 1.0f && !c.getCachedComponentImage();
    }

    /* Whether c, opaque and shown in the frame, holds the clip with nothing
     * over it that would paint there; its origin in the frame. */
    bool reaches(juce::Component *c, const juce::Rectangle<int> &clip, juce::Point<int> &origin) const
    {
        if (!c->isOpaque() || frame_.isTransformed() || frame_.getComponentEffect() || frame_.getAlpha() != 1.0f)
            return false;
        // The chain runs from c up to, but not including, the frame. Nesting deeper than eight
        // levels, or a component outside the frame, falls back to the usual painting.
        juce::Component *chain[8];
        int n = 0;
        for (juce::Component *p = c; p != &frame_; p = p->getParentComponent())
            if (!p || n == 8 || !p->isVisible() || !plain(*p))
                return false;
            else
                chain[n++] = p;
        juce::Rectangle<int> shown = frame_.getLocalBounds();
        juce::Point<int> at;
        // The walk goes from the outermost level inwards. Here at is the parent's origin in the
        // frame, and shown shrinks to what each level leaves visible.
        for (int i = n - 1; i >= 0; --i) {
            juce::Component *p = chain[i], *parent = p->getParentComponent();
            shown = shown.getIntersection(p->getBounds() + at);
            // Siblings with a higher index paint later, so one that meets the clip would be
            // missing from a direct paint. A transformed sibling is refused outright, since its
            // bounds do not tell where it paints.
            for (int j = parent->getIndexOfChildComponent(p) + 1; j < parent->getNumChildComponents(); ++j) {
                const juce::Component *s = parent->getChildComponent(j);
                if (s->isVisible() && (s->isTransformed() || (s->getBounds() + at).intersects(clip)))
                    return false;
            }
            at += p->getPosition();
        }
        origin = at;
        return !clip.isEmpty() && shown.contains(clip);
    }

    juce::Component &frame_;
};

} // namespace

PatcherFrameComponent::PatcherFrameComponent(object *patcherview) : DragRecipient(this), patcherview_(patcherview)
{
    setWantsKeyboardFocus(false);
    // The component takes ownership of the cached image, so DirectPaint lives as long as the frame
    // keeps it.
    setCachedComponentImage(new DirectPaint(*this));
    focusContainer_ = std::make_unique<PatcherFrameComponentFocusContainer>(this);
    addAndMakeVisible(*focusContainer_);
    juce::Component *canvas = nullptr;
    // The view writes its component through the pointer. canvas_ keeps that component, while
    // patcherComponent_ switches between it and the tabbed component in updateTabs().
    object_method(patcherview, VEK_SYM("patchercomponent"), &canvas);
    patcherComponent_ = canvas_ = canvas;
    if (canvas)
        focusContainer_->addAndMakeVisible(canvas);
    // No toolbar exists yet. This call just settles toolbarMode_, because constructing_ makes
    // setToolbarMode return before any layout.
    setToolbarMode(object_attr_getchar(patcherview, VEK_SYM("toolbarvisible")) ? 2 : 0, false);
    for (int p = 0; p < 4; ++p) {
        toolbars_[p] = std::make_unique<PatcherToolbarComponent>(this, (PatcherToolbarComponent::Position)p);
        focusContainer_->addChildComponent(*toolbars_[p]);
    }
    // The find bar container is given the top toolbar, and the message bar container is given the
    // find bar container. The destructor takes them down in the reverse order for that reason.
    findBarContainer_ = std::make_unique<PatcherFrameBarContainerComponent>(
        this, toolbars_[PatcherToolbarComponent::top].get(), nullptr);
    messageBar_ = std::make_unique<MessageBarComponent>();
    messageBar_->setSize(400, MessageBarComponent::defaultHeight);
    messageBar_->addListener(this);
    messageBarContainer_ =
        std::make_unique<PatcherFrameBarContainerComponent>(this, findBarContainer_.get(), messageBar_.get());
    for (auto &t : toolbars_)
        t->setVisible(t->hasItems());
    focusContainer_->addAndMakeVisible(*findBarContainer_);
    focusContainer_->addAndMakeVisible(*messageBarContainer_);
    /* stacking, from the back: the canvas, the bars, the side toolbars,
     * the top toolbar, the bottom toolbar */
    for (juce::Component *c :
         {(juce::Component *)messageBarContainer_.get(), (juce::Component *)findBarContainer_.get(),
          (juce::Component *)toolbars_[PatcherToolbarComponent::left].get(),
          (juce::Component *)toolbars_[PatcherToolbarComponent::right].get(),
          (juce::Component *)toolbars_[PatcherToolbarComponent::top].get(),
          (juce::Component *)toolbars_[PatcherToolbarComponent::bottom].get()})
        c->toFront(false);
    toolbars_[PatcherToolbarComponent::bottom]->addProgressBar();
    if (canvas)
        canvas->addComponentListener(this);
    animator().addChangeListener(this);
    // The canvas must already have its listener here, as updateTabs() takes it off again when tabs
    // replace the canvas.
    updateTabs();
    constructing_ = false;
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    // The animator is shared by the whole desktop and outlives the frame. Leaving its listener
    // list first keeps the cancellations below from calling back into a frame that is being
    // destroyed.
    animator().removeChangeListener(this);
    for (juce::Component *c : {(juce::Component *)this, (juce::Component *)focusContainer_.get()})
        for (juce::Component *child : c->getChildren())
            animator().cancelAnimation(child, false);
    messageBar_->removeListener(this);
    // With tabs up, the canvas has already left the container and lost its listener, so clearing
    // patcherComponent_ skips the next step.
    if (tabbed_) {
        tabbed_->removeComponentListener(this);
        tabbed_.reset();
        patcherComponent_ = nullptr;
    }
    if (patcherComponent_) {
        patcherComponent_->removeComponentListener(this);
        // The canvas came from the view and is detached here, not deleted.
        focusContainer_->removeChildComponent(patcherComponent_.getComponent());
    }
    // Containers go before the toolbars and bars they were given, and the focus container goes
    // after the toolbars it holds.
    messageBarContainer_.reset();
    findBarContainer_.reset();
    clickScreen_.reset();
    drawer_.reset();
    divider_.reset();
    for (int p = 3; p >= 0; --p)
        toolbars_[p].reset();
    focusContainer_.reset();
    findComponent_.reset();
    messageBar_.reset();
}

object *PatcherFrameComponent::getActivePatcherview() const
{
    // Without tabs, or with no current tab, the window's own view counts as the active one.
    object *current = tabbed_ ? tabbed_->getCurrentTabView() : nullptr;
    return current ? current : patcherview_;
}

// Tabs are shown while the patcher's tab list has entries. Switching either way exchanges the
// canvas and the tabbed component in the same place, moves the listener along and keeps the
// bounds, so no layout is needed for the exchange itself.
void PatcherFrameComponent::updateTabs()
{
    _linklist *list = jpatcher_gettablist((_jpatcher *)(_jpatcher *)patcherview_get_patcher(patcherview_));
    const bool wanted = list && linklist_getsize(list) > 0;
    juce::Component *shown = patcherComponent_.getComponent();
    if (wanted && !tabbed_) {
        tabbed_ = std::make_unique<PatcherTabbedComponent>(patcherview_);
        if (shown) {
            tabbed_->setBounds(shown->getBounds());
            shown->removeComponentListener(this);
            focusContainer_->removeChildComponent(shown);
        }
        focusContainer_->addAndMakeVisible(*tabbed_);
        // Adding a child puts it in front; sending it back restores the stacking set up in the
        // constructor, with bars and toolbars above the content.
        tabbed_->toBack();
        tabbed_->addComponentListener(this);
        patcherComponent_ = tabbed_.get();
    } else if (!wanted && tabbed_) {
        const juce::Rectangle<int> bounds = tabbed_->getBounds();
        tabbed_->removeComponentListener(this);
        tabbed_.reset();
        patcherComponent_ = canvas_.getComponent();
        if (juce::Component *canvas = canvas_.getComponent()) {
            focusContainer_->addAndMakeVisible(canvas);
            canvas->toBack();
            // The bounds are set before the listener is added, so this step does not trigger
            // componentMovedOrResized().
            canvas->setBounds(bounds);
            canvas->addComponentListener(this);
        }
    }
    if (tabbed_)
        tabbed_->updateTabs();
}

juce::Component *PatcherFrameComponent::getActivePatcherComponent() const
{
    juce::Component *c = nullptr;
    object_method(getActivePatcherview(), VEK_SYM("patchercomponent"), &c);
    return c;
}

object *PatcherFrameComponent::getDragReceiver()
{
    return (object *)patcherview_get_patcher(getActivePatcherview());
}

object *PatcherFrameComponent::getDragReceiverAt(juce::Point<int> local)
{
    auto *canvas = dynamic_cast<PatcherComponent *>(getActivePatcherComponent());
    const juce::Point<int> at = canvas ? canvas->getLocalPoint(this, local) : juce::Point<int>();
    // A point outside the canvas, for instance over a toolbar, has no receiver.
    if (!canvas || !canvas->getLocalBounds().contains(at))
        return nullptr;
    const juce::Point<double> p = canvas->canvasToPatcher(at);
    long result = HitNothing, index = 0;
    _jbox *box = nullptr;
    object *view = getActivePatcherview();
    if (jpatcher_hittest((_jpatcher *)patcherview_get_patcher(view), view, &result, &box, &index, p.x, p.y) < 0 || result == HitNothing)
        return nullptr;
    // A box counts just when it has an acceptsdrag method; otherwise the result is null, as for
    // empty canvas.
    return box && zgetfn((object *)box, VEK_SYM("acceptsdrag")) ? (object *)box : nullptr;
}

// Takes a point in the frame and returns a snapped one in patcher coordinates, unless there is no
// canvas. The fractions are cut off toward zero, so 12.7 becomes 12.
juce::Point<int> PatcherFrameComponent::dropPoint(t_jdrag *drag, juce::Point<int> local)
{
    auto *canvas = dynamic_cast<PatcherComponent *>(getActivePatcherComponent());
    if (!canvas)
        return local;
    const juce::Point<double> p = canvas->snapDragPoint(canvas->canvasToPatcher(canvas->getLocalPoint(this, local)),
                                                        jdrag_matchdragrole(drag, VEK_SYM("color"), 0) != 0);
    return {(int)p.x, (int)p.y};
}

void PatcherFrameComponent::dragMovedTo(t_jdrag *drag, juce::Point<int> local)
{
    // This does the same conversion as dropPoint(), but for the guides it shows; the snapped point
    // is not used.
    if (auto *canvas = dynamic_cast<PatcherComponent *>(getActivePatcherComponent()))
        canvas->snapDragPointShowingGuides(canvas->canvasToPatcher(canvas->getLocalPoint(this, local)),
                                           jdrag_matchdragrole(drag, VEK_SYM("color"), 0) != 0);
}

void PatcherFrameComponent::dragEnded()
{
    if (auto *canvas = dynamic_cast<PatcherComponent *>(getActivePatcherComponent()))
        canvas->deleteGuides();
}

PatcherToolbarComponent *PatcherFrameComponent::getToolbar(int position) const
{
    return position >= 0 && position < 4 ? toolbars_[position].get() : nullptr;
}

bool PatcherFrameComponent::isPeerFullScreen() const
{
    juce::ComponentPeer *peer = getPeer();
    return peer && peer->isFullScreen();
}

void PatcherFrameComponent::setToolbarMode(int mode, bool animate)
{
    // A running animation is finished first, while toolbarMode_ still has the value it was started
    // with.
    cancelCurrentWindowAnimation();
    // Mode 2 counts just the pinned toolbars, mode 1 counts pinned and unpinned alike, and mode 0
    // counts none at rest. Mode 2 is kept for two toolbar ids and becomes 1 for others.
    if (mode == 2) {
        symbol *id = object_attr_getsym(patcherview_, VEK_SYM("toolbarid"));
        if (id != VEK_SYM("patchereditor") && id != VEK_SYM("tarneditor9"))
            mode = 1;
    }
    toolbarMode_ = mode;
    if (constructing_)
        return;
    // A full-screen window cannot change its size, so the content takes up the difference at once.
    // Otherwise, without animate, the layout is left to the caller.
    if (isPeerFullScreen())
        layout(0);
    else if (animate) {
        allToolbarsAnimating_ = true;
        updateWindowBounds();
    }
}

/* ---- counting ---- */

int PatcherFrameComponent::thickness(const PatcherToolbarComponent *t, bool horizontal) const
{
    // A toolbar asked about the wrong direction, like a hidden one, takes no space.
    if (!t || !t->isVisible() || t->isVertical() == horizontal)
        return 0;
    // While the window animates, the toolbar that is moving counts whatever the mode, so the
    // target size already includes it.
    const bool counts = (windowAnimating_ && (allToolbarsAnimating_ || animatingComponent_ == t)) ||
                        toolbarMode_ == 1 || (toolbarMode_ == 2 && t->isPinned());
    return counts ? (horizontal ? t->getHeight() : t->getWidth()) : 0;
}

int PatcherFrameComponent::barsHeight() const
{
    int h = 0;
    const PatcherToolbarComponent *top = toolbars_[PatcherToolbarComponent::top].get();
    // When the top toolbar is unpinned and the mode is not 0, it floats, and the find bar then
    // takes no height from the content.
    const bool floating = top && toolbarMode_ != 0 && !top->isPinned();
    if (findBarContainer_ && findBarContainer_->hasBar() && findBarContainer_->isShown() && !floating)
        h += findBarContainer_->getHeight();
    if (messageBarContainer_ && messageBarContainer_->hasBar() && messageBarContainer_->isShown())
        h += messageBarContainer_->getHeight();
    return h;
}

PatcherFrameComponent::Counted PatcherFrameComponent::counted() const
{
    Counted c{thickness(toolbars_[1].get(), true), thickness(toolbars_[2].get(), false),
              thickness(toolbars_[3].get(), false), thickness(toolbars_[0].get(), true), barsHeight()};
    // In kiosk mode the toolbars take no space, but the find and message bars still count.
    if (inKioskMode_)
        c.top = c.left = c.right = c.bottom = 0;
    return c;
}

bool PatcherFrameComponent::inKiosk() const
{
    juce::Component *kiosk = juce::Desktop::getInstance().getKioskModeComponent();
    return kiosk && (kiosk == this || kiosk->isParentOf(this));
}

/* The window being resized by its edge with Ctrl held: X gives no such
 * report, so a change of width while the button and Ctrl are down counts. */
bool PatcherFrameComponent::userResizingWithCommand() const
{
    if (!getPeer() || !drawerOpen_ || !drawer_)
        return false;
    const juce::ModifierKeys m = juce::ModifierKeys::getCurrentModifiersRealtime();
    // lastWidth_ holds the width of the previous layout and is 0 before the first one, so the
    // first layout is not taken for a resize by the user.
    return m.isCommandDown() && m.isLeftButtonDown() && lastWidth_ != 0 && lastWidth_ != getWidth();
}

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherAndVisibleBars() const
{
    juce::Component *content = getContentComponent();
    if (!content)
        return {};
    const Counted c = counted();
    // The content's bounds are relative to the focus container, which layout() may shift during an
    // animation, so its position is added to get frame coordinates. The drawer is left out.
    const juce::Rectangle<int> b = content->getBounds() + focusContainer_->getPosition();
    return {b.getX() - c.left, b.getY() - (c.top + c.bars), std::max(0, c.left + b.getWidth() + c.right),
            std::max(0, c.top + c.bars + b.getHeight() + c.bottom)};
}

// Grows a patcher rectangle to the frame that would hold it. With left 30, top 40, bars 26, bottom
// 30 and no drawer, a 600 by 400 patcher needs a 630 by 496 frame starting 30 to the left and 66
// above.
juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherComponentBounds(juce::Rectangle<int> patcher)
{
    const Counted c = counted();
    const int drawer = drawerOpen_ && drawer_ && !inKioskMode_ ? drawer_->getWidth() + dividerWidth : 0;
    return {patcher.getX() - c.left, patcher.getY() - c.top - c.bars, patcher.getWidth() + c.left + c.right + drawer,
            patcher.getHeight() + c.top + c.bars + c.bottom};
}

// The inverse of getBoundsForPatcherComponentBounds(), except that a frame too small for its
// surroundings gives a size of 0 and not a negative one.
juce::Rectangle<int> PatcherFrameComponent::getPatcherComponentBoundsForPatcherFrameComponentBounds(
    juce::Rectangle<int> frame)
{
    const Counted c = counted();
    const int drawer = drawerOpen_ && drawer_ && !inKioskMode_ ? drawer_->getWidth() + dividerWidth : 0;
    return {frame.getX() + c.left, frame.getY() + c.top + c.bars,
            std::max(0, frame.getWidth() - c.left - c.right - drawer),
            std::max(0, frame.getHeight() - c.top - c.bars - c.bottom)};
}

/* ---- layout ---- */

void PatcherFrameComponent::resized()
{
    // A real change of the frame's size ends the content-only mode that updateWindowBounds() may
    // have chosen.
    animateContentOnly_ = false;
    layout(0);
    if (clickScreen_)
        sizeClickScreen();
}

void PatcherFrameComponent::componentMovedOrResized(juce::Component &c, bool, bool resized)
{
    // This is how an animation of the content alone reaches the drawer: each new content width
    // leads to a layout that gives the drawer the rest. A call caused by layout() itself ends
    // quickly, because setting equal bounds sends no further notice. During a window animation
    // resized() drives the layout.
    if (resized && &c == getContentComponent() && !windowAnimating_)
        layout(0);
}

// Places everything in the frame. A dragWidth of 0 keeps the drawer's present width; any other
// value becomes its new width first.
void PatcherFrameComponent::layout(int dragWidth)
{
    juce::Component *content = getContentComponent();
    if (!content || !focusContainer_)
        return;
    const int W = getWidth(), H = getHeight();
    int drawerWidth = 0;
    if (drawer_) {
        if (dragWidth != 0)
            drawer_->setSize(dragWidth, drawer_->getHeight());
        drawerWidth = drawer_->getWidth();
    }
    // The container goes back to the frame's origin before anything is measured, because the shift
    // made further down is written as an absolute position.
    focusContainer_->setBounds(getLocalBounds());
    const bool kiosk = inKiosk();
    // Kiosk mode hides the drawer without touching drawerOpen_, so it returns on leaving.
    // inKioskMode_ has to be updated before counted() reads it.
    if (kiosk != inKioskMode_) {
        if (divider_)
            divider_->setVisible(!kiosk && drawerOpen_);
        if (drawer_)
            drawer_->setVisible(!kiosk && drawerOpen_);
        inKioskMode_ = kiosk;
    }
    const Counted c = counted();
    const bool open = drawerOpen_ && drawer_ && !kiosk;
    const int divider = divider_ && open ? dividerWidth : 0;
    const bool commandResize = userResizingWithCommand();
    int left = c.left, right = c.right;
    int contentWidth = content->getWidth(), contentHeight = content->getHeight();
    if (windowAnimating_) {
        // The content keeps its size while the window animates, so the side margins take up what
        // is left. With 60 left over, a change of all toolbars gives 30 to each side; a moving
        // left toolbar gets 60 less the right margin.
        if (open) {
            const int free = W - drawerWidth - divider - contentWidth;
            if (allToolbarsAnimating_)
                left = right = (int)((W - drawerWidth - divider - contentWidth) * 0.5);
            else if (animatingComponent_ == toolbars_[PatcherToolbarComponent::left].get())
                left = free - right;
            else if (animatingComponent_ == toolbars_[PatcherToolbarComponent::right].get())
                right = free - left;
        }
    } else if (contentAnimating_ || commandResize) {
        // Here the content's width leads and the drawer gets the remainder.
        drawerWidth = W - right - divider - left - contentWidth;
        // A Ctrl resize may not squeeze the drawer down to 49 or less. If the remainder is 45 and
        // the drawer is 60 wide, it stays at 60 and the content gives up the 15.
        if (commandResize && drawerWidth <= 49 && drawer_ && drawerWidth < drawer_->getWidth()) {
            drawerWidth = drawer_->getWidth();
            contentWidth = W - left - right - drawerWidth - divider;
        }
    } else
        contentWidth = W - left - right - (open ? drawerWidth + divider : 0);
    if (!windowAnimating_)
        contentHeight = H - c.top - c.bars - c.bottom;
    content->setBounds(left, c.top + c.bars, std::max(0, contentWidth), std::max(0, contentHeight));
    if (windowAnimating_ && animatingComponent_ != drawer_.get() && !savedContentScreenBounds_.isEmpty() &&
        content->isShowing()) {
        // The window's animated edge would carry the content along. If the content has drifted 12
        // to the right of its saved screen position, the container moves to -12 and grows by 12,
        // so the content appears to stand still.
        const juce::Point<int> d = content->getScreenPosition() - savedContentScreenBounds_.getPosition();
        focusContainer_->setBounds(-d.x, -d.y, focusContainer_->getWidth() + d.x, focusContainer_->getHeight() + d.y);
    }
    const int dividerX = left + contentWidth + right;
    if (divider_)
        divider_->setBounds(dividerX, 0, dividerWidth, H);
    if (drawer_)
        drawer_->setBounds(dividerX + divider, 0, std::max(0, drawerWidth), H);
    // A width reached by a Ctrl resize is a choice of the user, so it is stored and passed to the
    // drawer controller, like one set with the divider.
    if (commandResize && drawer_) {
        drawer_->setStoredWidth(drawer_->getWidth());
        if (object *dc = (object *)object_attr_getobj(patcherview_, VEK_SYM("drawercontroller")))
            object_attr_setlong(dc, VEK_SYM("drawerwidth"), drawer_->getWidth());
    }
    // This must follow userResizingWithCommand(), which compares the new width with the old one.
    lastWidth_ = W;

    /* toolbars: a slid-in unpinned toolbar keeps the place its slide gave it */
    const juce::Rectangle<int> fc = focusContainer_->getBounds();
    const juce::Rectangle<int> cb = content->getBounds();
    // The rows live in the container, so taking off its shift starts them at the frame's left edge
    // while the left toolbar or the drawer moves.
    const int xShift = animatingComponent_ == toolbars_[2].get() || animatingComponent_ == drawer_.get() ? -fc.getX() : 0;
    auto placeable = [this](PatcherToolbarComponent *t) {
        if (!t || (!t->isPinned() && t->isShown() && toolbarMode_ == 2))
            return false;
        animator().cancelAnimation(t, false);
        return true;
    };
    auto pinnedAnimating = [this](PatcherToolbarComponent *t) { return animatingComponent_ == t && t->isPinned(); };
    PatcherToolbarComponent *bottom = toolbars_[0].get(), *top = toolbars_[1].get(), *lt = toolbars_[2].get(),
                            *rt = toolbars_[3].get();
    const int rowWidth = left + right + cb.getWidth();
    // Toolbars are placed against the content, not the window. One that takes no space therefore
    // lies just outside the edge, ready to slide in; a pinned one that is animating holds to the
    // edge instead.
    if (placeable(bottom))
        bottom->setBounds(xShift,
                          pinnedAnimating(bottom) ? fc.getY() + fc.getHeight() - bottom->getHeight() : cb.getBottom(),
                          rowWidth, bottom->getHeight());
    if (placeable(top))
        top->setBounds(xShift, pinnedAnimating(top) ? -fc.getY() : cb.getY() - c.bars - top->getHeight(), rowWidth,
                       top->getHeight());
    // The side toolbars run past the top toolbar, the bars and the bottom toolbar. With content at
    // y 66 and 400 high, top 40, bars 26 and bottom 30, they start at 0 and are 496 high.
    const int sideY = cb.getY() - (top->getHeight() + c.bars);
    const int sideH = top->getHeight() + c.bars + cb.getHeight() + bottom->getHeight();
    if (placeable(lt))
        lt->setBounds(pinnedAnimating(lt) ? -fc.getX() : cb.getX() - lt->getWidth(), sideY, lt->getWidth(), sideH);
    if (placeable(rt))
        rt->setBounds(pinnedAnimating(rt) ? fc.getX() + fc.getWidth() - rt->getWidth() : cb.getRight(), sideY,
                      rt->getWidth(), sideH);
    const bool showToolbars = !kiosk;
    for (auto &t : toolbars_)
        if (t->isVisible() != (showToolbars && t->hasItems()))
            t->setVisible(showToolbars && t->hasItems());
    findBarContainer_->place();
    messageBarContainer_->place();
}

/* ---- window animation ---- */

juce::Rectangle<int> PatcherFrameComponent::monitorArea() const
{
    const juce::Displays &displays = juce::Desktop::getInstance().getDisplays();
    const juce::Rectangle<int> screen = getScreenBounds();
    const juce::Displays::Display *d = displays.getDisplayForRect(screen);
    if (!d)
        d = displays.getPrimaryDisplay();
    // Without any display a very large area is used, so that the limits in updateWindowBounds() do
    // not bite. The peer's frame is then taken off, since the borders need room too.
    juce::Rectangle<int> avail = d ? d->userArea : juce::Rectangle<int>(0, 0, 1 << 16, 1 << 16);
    if (juce::ComponentPeer *peer = getPeer())
        if (auto frame = peer->getFrameSizeIfPresent())
            avail = frame->subtractedFrom(avail);
    return avail;
}

// Finishes an animation at its final bounds and settles the state before returning, so callers can
// start another at once.
void PatcherFrameComponent::cancelCurrentWindowAnimation()
{
    if (windowAnimating_) {
        if (juce::Component *top = getTopLevelComponent())
            animator().cancelAnimation(top, true);
    } else if (contentAnimating_ && getContentComponent())
        animator().cancelAnimation(getContentComponent(), true);
    else
        return;
    // Change messages normally arrive later. Delivering them now and then calling the handler
    // directly clears the flags in this call; a second run of the handler returns early.
    animator().dispatchPendingMessages();
    changeListenerCallback(&animator());
}

// Works out a window size that keeps the content where it is on the screen while toolbars or the
// drawer come and go. Where the window cannot grow, the content is animated instead. Callers set
// drawerOpen_, animatingComponent_ or allToolbarsAnimating_ beforehand.
void PatcherFrameComponent::updateWindowBounds()
{
    juce::Component *content = getContentComponent();
    if (!content)
        return;
    juce::Rectangle<int> avail = monitorArea();
    const juce::Rectangle<int> screen = getScreenBounds();
    const bool drawerChange = animatingComponent_ != nullptr && animatingComponent_ == drawer_.get();
    // The drawer opens to the right, so for it the usable area begins at the window's own left
    // edge and the window is not pushed left.
    if (drawerChange)
        avail = avail.withLeft(screen.getX()).withWidth(std::max(0, avail.getRight() - screen.getX()));
    contentAnimating_ = false;
    openingDrawerWidth_ = drawer_ ? drawer_->getWidth() : 0;
    if (isPeerFullScreen())
        animateContentOnly_ = true;
    else if (drawerOpen_ && drawerChange) {
        // The drawer should fit to the right with 10 to spare. With room 420 and a stored width of
        // 500 it is cut to 410; with room 200 and a stored width of 250 the content shrinks
        // instead.
        const int room = avail.getRight() - (screen.getX() + getWidth());
        if (drawer_->getStoredWidth() > room - 10) {
            if (room < 290)
                animateContentOnly_ = true;
            else
                drawer_->setSize(room - 10, drawer_->getHeight()), openingDrawerWidth_ = room - 10;
        }
    }
    savedContentScreenBounds_ = content->getScreenBounds();
    if (animateContentOnly_ && drawerOpen_ && drawer_)
        drawer_->setSize(0, drawer_->getHeight());
    /* with a drawer whose width is 0 for now, count its stored width */
    juce::Rectangle<int> target = getBoundsForPatcherComponentBounds(savedContentScreenBounds_);
    if (animateContentOnly_ && drawerOpen_)
        target.setWidth(target.getWidth());
    // A window wider than the monitor area is cut to it. If the drawer caused this, the content
    // makes way instead.
    if (target.getWidth() > avail.getWidth()) {
        if (drawerChange)
            animateContentOnly_ = true;
        target.setWidth(avail.getWidth());
    }
    target.setHeight(std::min(target.getHeight(), avail.getHeight()));
    const juce::Point<int> before = target.getPosition();
    // The left and top limits come first, then the right and bottom. As the size already fits the
    // area, the second step cannot undo the first: in an area from 0 to 1920, a 600 wide target at
    // 1500 moves to 1320.
    target.setX(std::max(target.getX(), avail.getX()));
    target.setY(std::max(target.getY(), avail.getY()));
    if (target.getRight() > avail.getRight())
        target.setX(avail.getRight() - target.getWidth());
    if (target.getBottom() > avail.getBottom())
        target.setY(avail.getBottom() - target.getHeight());
    // The saved content position moves with the corrected window, or layout() would hold the
    // content at a spot the window no longer has.
    savedContentScreenBounds_ += target.getPosition() - before;

    if (animateContentOnly_) {
        contentAnimating_ = true;
        const juce::Rectangle<int> cb = content->getBounds();
        // Opening takes the drawer and divider off the content's width, and closing gives them
        // back. openingDrawerWidth_ is used because the drawer itself is set to 0 to grow from
        // nothing.
        const int width = drawerOpen_ ? cb.getWidth() - openingDrawerWidth_ - dividerWidth
                                      : cb.getWidth() + dividerWidth + (drawer_ ? drawer_->getWidth() : 0);
        if (drawerOpen_ && drawer_)
            drawer_->setSize(0, getHeight());
        animator().animateComponent(content, cb.withWidth(std::max(0, width)), 1.0f, windowAnimationMs, false, 1.0,
                                    1.0);
        return;
    }
    windowAnimating_ = true;
    juce::Component *topLevel = getTopLevelComponent();
    // Up to here target describes the frame. The animation moves the top-level component, so the
    // space around the frame has to be added.
    if (auto *w = dynamic_cast<VekTopLevelWindow *>(topLevel)) {
        target = w->getBoundsForContentComponentBounds(target.toDouble());
    } else if (topLevel != this && topLevel) {
        // The difference between frame and top level is kept. A frame at 8, 30 in a parent 16
        // wider and 38 taller turns a 600 by 400 target at 100, 100 into 616 by 438 at 92, 70.
        const juce::Rectangle<int> inTop = topLevel->getLocalArea(this, getLocalBounds());
        target = target.withPosition(target.getX() - inTop.getX(), target.getY() - inTop.getY())
                     .withSize(target.getWidth() + topLevel->getWidth() - inTop.getWidth(),
                               target.getHeight() + topLevel->getHeight() - inTop.getHeight());
    }
    if (!topLevel)
        return;
    if (topLevel->isOnDesktop() || topLevel == this) {
        animator().animateComponent(topLevel, topLevel->getParentComponent() ? topLevel->getParentComponent()->getLocalArea(nullptr, target) : target,
                                    1.0f, windowAnimationMs, false, 1.0, 1.0);
    }
}

void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    // The animator reports changes for components all over the desktop, so calls are ignored
    // unless this frame has an animation and it has really ended.
    if (!windowAnimating_ && !contentAnimating_)
        return;
    juce::Component *top = getTopLevelComponent();
    if (animator().isAnimating(top) || (getContentComponent() && animator().isAnimating(getContentComponent())))
        return;
    windowAnimating_ = contentAnimating_ = allToolbarsAnimating_ = false;
    animatingComponent_ = nullptr;
    // A closing drawer stays visible until its slide is over, so hiding it is left to this point.
    if (!drawerOpen_) {
        if (divider_)
            divider_->setVisible(false);
        if (drawer_)
            drawer_->setVisible(false);
    }
    savedContentScreenBounds_ = {};
    // The flags are cleared first, so this layout gives the resting positions.
    layout(0);
    auto *canvas = dynamic_cast<PatcherComponent *>(getContentComponent());
    if (!canvas)
        return;
    juce::Viewport &v = canvas->getViewport();
    // Closing restores the old scroll position only if the view still stands where opening left
    // it. If opening scrolled from 0 to 120 and the user has since gone to 80, the view stays at
    // 80.
    if (!drawerOpen_ && v.getViewPosition() == scrolledViewPosition_) {
        v.setViewPosition(savedViewPosition_);
        canvas->doUpdateBounds(true);
    } else if (drawerOpen_ && animateContentOnly_) {
        // The content became narrower, so the selection may have gone out of sight. Both
        // positions, before and after scrolling, are kept for the closing.
        savedViewPosition_ = v.getViewPosition();
        object_method(patcherview_, VEK_SYM("scrollselectedobjectsintoview"));
        scrolledViewPosition_ = v.getViewPosition();
    }
}

/* ---- toolbars ---- */

void PatcherFrameComponent::showSaveByName(object *owner)
{
    // One component is made on first use and then given each new owner.
    if (!saveByName_)
        saveByName_ = std::make_unique<SaveByNameComponent>(this);
    saveByName_->setOwner(owner);
    saveByName_->activate(true);
}

juce::Component *PatcherFrameComponent::getToolbarItemForCommand(symbol *name, int *position) const
{
    // The toolbars are searched in position order and the first match is returned. When nothing
    // matches, position is left unchanged.
    for (int p = 0; p < 4; ++p)
        if (toolbars_[p])
            if (juce::Component *item = toolbars_[p]->findItem(name)) {
                if (position)
                    *position = p;
                return item;
            }
    return nullptr;
}

void PatcherFrameComponent::refreshToolbars()
{
    for (auto &t : toolbars_) {
        t->toolbarChanged();
        t->updateAllItemPositions(false);
    }
    layout(0);
}

void PatcherFrameComponent::updateToolbars()
{
    for (auto &t : toolbars_)
        if (t->getFactory())
            t->getFactory()->updateToolbar();
}

void PatcherFrameComponent::updateToolbarTimers()
{
    for (auto &t : toolbars_)
        t->updateTimer();
}

bool PatcherFrameComponent::anyTopBarsHaveFocus() const
{
    // Passing true counts focus held by a child, such as the text field in the find bar.
    return findBarContainer_->hasKeyboardFocus(true) || messageBarContainer_->hasKeyboardFocus(true);
}

/* ---- the bars ---- */

bool PatcherFrameComponent::isFindVisible() const { return findBarContainer_->isShown(); }

FindComponent &PatcherFrameComponent::getFindComponent()
{
    // The find component is made on first request and handed to its container, which has no bar
    // until then.
    if (!findComponent_) {
        findComponent_ = std::make_unique<FindComponent>(true);
        findComponent_->setSize(400, 26);
        findBarContainer_->setBarComponent(findComponent_.get());
    }
    return *findComponent_;
}

void PatcherFrameComponent::setFindVisible(bool visible, bool selectAllVisible)
{
    // Hiding a find bar that was never made does nothing, and in particular does not create it.
    if (!findComponent_ && !visible)
        return;
    getFindComponent();
    // Focus is noted before the bar slides away, since it decides below whether the focus goes
    // back to the patcher.
    const bool hadFocus = findComponent_->hasKeyboardFocus(true);
    findComponent_->setSelectAllVisible(selectAllVisible);
    // The component is made visible for hiding too, so that it can be seen while it slides out.
    findComponent_->setVisible(true);
    if (visible) {
        if (juce::TextEditor *field = findComponent_->getFindField().getEditor()) {
            field->selectAll();
            if (field->isShowing())
                field->grabKeyboardFocus();
        }
    }
    findBarContainer_->slide(visible, 150);
    // Focus returns to the view's content component if it is showing. If the view names none, the
    // canvas takes it.
    if (hadFocus && !visible) {
        juce::Component *content = nullptr;
        object_method(getActivePatcherview(), VEK_SYM("patchercontentcomponent"), &content);
        if (content && content->isShowing())
            content->grabKeyboardFocus();
        else if (!content && getActivePatcherComponent())
            getActivePatcherComponent()->grabKeyboardFocus();
    }
    layout(0);
}

void PatcherFrameComponent::updateObtrusiveErrors()
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(patcherview_);
    if (!p || !messageBar_)
        return;
    void *subject = nullptr;
    const char *message = nullptr, *link = nullptr, *hyperlink = nullptr;
    symbol *dontshow = nullptr;
    bool nothing = true;
    // A result of 0 means there is an error to show. Otherwise empty text is set and nothing stays
    // true, which slides the bar out.
    if (jpatcher_get_obtrusiveerror(p, 0, &subject, &message, nullptr, nullptr, &link, &hyperlink, &dontshow) == 0) {
        symbol *cls = subject ? object_classname(subject) : nullptr;
        nothing = messageBar_->setMessage(cls ? cls->name : "", message ? message : "", link, hyperlink, dontshow, "");
    } else
        messageBar_->setMessage("", "", nullptr, nullptr, nullptr, "");
    if (messageBarContainer_->getHeight() > 0)
        messageBarContainer_->slide(!nothing, 250);
    layout(0);
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent *)
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(patcherview_);
    void *subject = nullptr;
    if (!p || jpatcher_get_obtrusiveerror(p, 0, &subject, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0 ||
        !subject)
        return;
    void *holder = nullptr;
    // The subject's holder under #P is compared with this window's patcher. If they are the same,
    // this view gets the tinge message; if not, the subject is revealed and the object that
    // returns gets it.
    if (object_obex_lookup(subject, VEK_SYM("#P"), &holder) != VEK_ERR_NONE || !holder)
        return;
    object *target = patcherview_;
    if (holder != (void *)p) {
        target = (object *)vekcore_object_reveal((object *)subject, 1);
        if (!target)
            return;
    }
    atom box;
    atom_setobj(&box, subject);
    object_method(target, VEK_SYM("tinge"), (void *)1, &box, nullptr, (void *)1, (void *)1, (void *)1);
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent *)
{
    if (_jpatcher *p = (_jpatcher *)patcherview_get_patcher(patcherview_))
        jpatcher_clear_obtrusiveerror(p, 0);
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *link)
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(patcherview_);
    // Only hyperlink buttons are passed on; without a URL the text sent is empty.
    if (!p || !link || !dynamic_cast<juce::HyperlinkButton *>(link))
        return;
    const juce::URL *url = bar->getLinkURL();
    const juce::String text = url ? url->toString(false) : juce::String();
    jpatcher_obtrusiveerror_linkclicked(p, link->getButtonText().toRawUTF8(), text.toRawUTF8());
}

/* ---- the drawer ---- */

int PatcherFrameComponent::getDrawerWidth() const { return drawer_ && drawerOpen_ ? drawer_->getWidth() : 0; }

void PatcherFrameComponent::openDrawer(juce::Component *component)
{
    // The drawer and divider are made on first opening and then kept. They are children of the
    // frame, not of the focus container, so its shift during animations does not move them.
    if (!drawer_) {
        drawer_ = std::make_unique<DrawerComponent>(this);
        divider_ = std::make_unique<DividerComponent>(drawer_.get(), this);
        divider_->setSize(dividerWidth, getHeight());
        divider_->setWantsKeyboardFocus(false);
        divider_->setMouseClickGrabsKeyboardFocus(false);
        addChildComponent(*divider_);
        addChildComponent(*drawer_);
    }
    cancelCurrentWindowAnimation();
    drawer_->setContentComponent(component);
    layout(0);
    // For a drawer that is already open, the content has been exchanged and there is nothing to
    // animate.
    if (drawerOpen_)
        return;
    drawerOpen_ = true;
    animateContentOnly_ = false;
    if (!inKioskMode_) {
        divider_->setVisible(true);
        drawer_->setVisible(true);
    }
    // updateWindowBounds() recognises a drawer change by this pointer, and the drawer needs its
    // stored width before the target is worked out.
    animatingComponent_ = drawer_.get();
    drawer_->setSize(drawer_->getStoredWidth(), getHeight());
    updateWindowBounds();
}

void PatcherFrameComponent::closeDrawer()
{
    if (!drawer_ || !drawerOpen_)
        return;
    // The running animation ends while drawerOpen_ is still true, or its handler would hide the
    // drawer at once.
    cancelCurrentWindowAnimation();
    drawerOpen_ = false;
    animatingComponent_ = drawer_.get();
    updateWindowBounds();
}

void PatcherFrameComponent::dividerBarDragStart()
{
    // In mode 2 an unpinned toolbar that has slid in keeps its place through layout(), so it is
    // put away before the divider moves.
    if (toolbarMode_ != 2)
        return;
    for (int p : {3, 2, 1, 0})
        if (toolbars_[p] && !toolbars_[p]->isPinned() && toolbars_[p]->isShown())
            toolbars_[p]->hideStep();
}

// The width is at least 1, because layout() takes 0 to mean that nothing is being dragged.
void PatcherFrameComponent::dividerBarDragged(int width, int) { layout(std::max(1, width)); }

void PatcherFrameComponent::dividerBarDragStop(const juce::Rectangle<int> &)
{
    if (!drawer_)
        return;
    const int width = drawer_->getWidth();
    // A width over 49 is stored. Dragging to 30 with 250 stored puts the drawer back to 250 and
    // closes it, so the next opening uses 250 again.
    if (width > 49) {
        drawer_->setStoredWidth(width);
        if (object *dc = (object *)object_attr_getobj(patcherview_, VEK_SYM("drawercontroller")))
            object_attr_setlong(dc, VEK_SYM("drawerwidth"), width);
    } else if (drawerOpen_) {
        drawer_->setSize(drawer_->getStoredWidth(), getHeight());
        closeDrawer();
    }
}

/* ---- the click screen ---- */

void PatcherFrameComponent::addClickScreen(object *owner, juce::BorderSize<int> insets)
{
    // The screen is a child of the frame itself and is added last, so it lies over the focus
    // container with the canvas and toolbars.
    clickScreen_ = std::make_unique<PatcherFrameClickScreenComponent>(this, owner);
    clickScreenInsets_ = insets;
    addAndMakeVisible(*clickScreen_);
    sizeClickScreen();
}

void PatcherFrameComponent::removeClickScreen() { clickScreen_.reset(); }

void PatcherFrameComponent::sizeClickScreen()
{
    if (!clickScreen_)
        return;
    // The insets serve as switches: any nonzero side keeps that toolbar uncovered by its real
    // size. With all four set, sides of 30, top 40, bottom 30 and bars 26, an 800 by 600 frame
    // gets a 740 by 504 screen at 30, 66.
    const int l = clickScreenInsets_.getLeft() ? toolbars_[2]->getWidth() : 0;
    const int r = clickScreenInsets_.getRight() ? toolbars_[3]->getWidth() : 0;
    const int t = clickScreenInsets_.getTop() ? toolbars_[1]->getHeight() : 0;
    const int b = clickScreenInsets_.getBottom() ? toolbars_[0]->getHeight() : 0;
    int bars = 0;
    for (auto *c : {findBarContainer_.get(), messageBarContainer_.get()})
        if (c->hasBar() && c->isShown())
            bars += c->getHeight();
    clickScreen_->setBounds(l, t + bars, std::max(0, getWidth() - l - r), std::max(0, getHeight() - t - b - bars));
}

void PatcherFrameComponent::setPaintedDirectly(juce::Component *c, bool on)
{
    // Nothing happens if the frame's cached image is no longer a DirectPaint. Adding a component
    // twice keeps one entry, so a single removal is enough.
    if (auto *d = dynamic_cast<DirectPaint *>(getCachedComponentImage())) {
        if (on)
            d->targets.addIfNotAlreadyThere(c);
        else
            d->targets.removeFirstMatchingValue(c);
    }
}
