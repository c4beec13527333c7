/* The toolbars of a patcher window frame, their pins, the slide-in
 * listener and the edit menu (see the header). */
#include "ui/patcherwindow/PatcherToolbarComponent.h"
#include "patcher/accessors.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherview/PatcherToolbarProgressBar.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/jwind.h"
#include "patcher/jpatcher.h"
#include "patcher/controller/jpatchercontroller.h"

#include <cstring>

#include <algorithm>

namespace {

// The desktop has a single animator, so the slide listener's isAnimating test sees the slides
// started by showDynamicToolbar and hideStep.
juce::ComponentAnimator &animator() { return juce::Desktop::getInstance().getAnimator(); }

} // namespace

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent *frame, Position position)
    : frame_(frame), position_(position)
{
    // Only the thickness is fixed here. The length starts at 0, and getBoundsForDynamicLayout
    // later takes it from the frame's area.
    if (isHorizontalPosition())
        setBounds(0, 0, 0, thickness);
    else {
        setVertical(true);
        setBounds(0, 0, thickness, 0);
    }
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    setInterceptsMouseClicks(true, true);
    setStyle(juce::Toolbar::iconsOnly);
    // Has to come before the pin test below, since it adds the items that hasItems() asks about.
    toolbarChanged();
    patcherMouseListener_ = std::make_unique<PatcherToolbarPatcherComponentMouseListener>(this);
    editorMouseListener_ = std::make_unique<PatcherToolbarEditorMouseListener>(this);
    addMouseListener(editorMouseListener_.get(), true);
    const bool pinned = getPatcherToolbarPinnedAttribute();
    // shown_ follows pinned_, so an unpinned bar starts hidden and a pinned one starts in view. A
    // bar without items keeps its initial state.
    if (pinned != pinned_ && hasItems()) {
        frame_->cancelCurrentWindowAnimation();
        pinned_ = shown_ = pinned;
    }
}

PatcherToolbarComponent::~PatcherToolbarComponent()
{
    animator().cancelAnimation(this, false);
    pin_.reset();
    patcherMouseListener_.reset();
    removeMouseListener(editorMouseListener_.get());
    editorMouseListener_.reset();
    // The item components go while the factory that made them still exists.
    clear();
    factory_.reset();
    progressStrip_.reset();
}

void PatcherToolbarComponent::toolbarChanged()
{
    object *view = frame_->getActivePatcherview();
    toolbarId_ = view ? object_attr_getsym(view, VEK_SYM("toolbarid")) : nullptr;
    // Past this point the id is never null, so the factory is given a symbol even when there is no
    // active view.
    if (!toolbarId_)
        toolbarId_ = gensym("");
    // init() keeps a factory it finds, so dropping the old one is what forces the items to be
    // built again for the new id.
    factory_.reset();
    init();
}

void PatcherToolbarComponent::init()
{
    if (!factory_) {
        factory_ = std::make_unique<PatcherToolbarItemFactory>(this, toolbarId_, position_);
        addDefaultItems(*factory_);
    }
    if (hasItems()) {
        // An existing pin is kept across rebuilds, and a bar that has lost its items loses its pin
        // as well.
        if (!pin_)
            pin_ = std::make_unique<PatcherToolbarPinComponent>(this);
        addAndMakeVisible(*pin_);
        // Items added after the pin would otherwise lie over it. Passing false raises it without
        // taking keyboard focus.
        pin_->toFront(false);
        positionPin();
    } else
        pin_.reset();
    // The focus settings made on the toolbar do not extend to its children, so each item needs its
    // own. This runs on every init() because the items may be new.
    for (int i = 0; i < getNumItems(); ++i) {
        getItemComponent(i)->setMouseClickGrabsKeyboardFocus(true);
        getItemComponent(i)->setWantsKeyboardFocus(false);
    }
}

void PatcherToolbarComponent::resized()
{
    // The constructor's setBounds already leads here, before toolbarChanged has run, so the
    // factory may not exist yet.
    if (!factory_)
        init();
    factory_->updateToolbar();
    juce::Toolbar::resized();
    positionPin();
    if (progressStrip_) {
        // The strip is inset at both ends by the bar's thickness and is 3 pixels high. On a top
        // bar 400 wide and 30 high it sits at x 30, y 27, and is 340 wide; in the other positions
        // y is 0. The max keeps a short bar from giving a negative width.
        const int t = isVertical() ? getWidth() : getHeight();
        progressStrip_->setBounds(t, position_ == top ? t - 3 : 0, std::max(0, getWidth() - 2 * t), 3);
    }
}

void PatcherToolbarComponent::moved() { positionPin(); }

bool PatcherToolbarComponent::isWindowActive(const juce::Component *c)
{
    // The conditional has the type TopLevelWindow *, so this calls the overload for windows and
    // not itself.
    return isWindowActive(c ? c->findParentComponentOfClass<juce::TopLevelWindow>() : nullptr);
}

bool PatcherToolbarComponent::isWindowActive(juce::TopLevelWindow *w)
{
    // A floating window counts as active throughout, and so does the window that is active among
    // the non-floating ones.
    return w && (w->isActiveWindow() || jwind_isactivenonfloatingwindow(w) || jwind_isfloating(w));
}

bool PatcherToolbarComponent::isWindowActive() const { return isWindowActive(this); }

void PatcherToolbarComponent::paint(juce::Graphics &g)
{
    const bool active = isWindowActive();
    // Window activation is noticed while painting: a change since the last paint refreshes the
    // items and, through updateTimer, may start to slide the bar away.
    if (active != windowActive_) {
        windowActive_ = active;
        updateTimer();
        if (factory_)
            factory_->updateToolbar();
    }
    g.fillAll(widget_colour(active ? "toolbar_background_active" : "toolbar_background_inactive"));
}

void PatcherToolbarComponent::setMouseInside(bool inside)
{
    // Called for each mouse event the listener sees, so it repaints only on a change. The pin
    // needs its own repaint because it draws nothing while the mouse is outside.
    if (inside == mouseInside_)
        return;
    mouseInside_ = inside;
    repaint();
    if (pin_)
        pin_->repaint();
}

void PatcherToolbarComponent::updateTimer()
{
    bool transaction = false;
    if (_jpatcher *p = (_jpatcher *)patcherview_get_patcher(frame_->getActivePatcherview()))
        if (auto *controller = (_jpatchercontroller *)jpatcher_get_controller(p))
            transaction = jpatchercontroller_insidetransaction(controller) != 0;
    // A visible bar in an active window is left alone unless a transaction is open. In the other
    // cases the bar tries to hide.
    if (isVisible() && isWindowActive() && !transaction)
        return;
    // The items are not refreshed in the middle of a transaction, though the bar may still slide
    // out.
    if (!transaction && factory_)
        factory_->updateToolbar();
    hideStep();
}

juce::Rectangle<int> PatcherToolbarComponent::getBoundsForDynamicLayout() const
{
    // A shown bar lies along the inside of the area, a hidden one just outside the same edge. With
    // an area from y 0 to 600 and a bar 30 high, the bottom bar is at y 570 when shown and 600
    // when hidden; the top bar is at 0 or -30.
    const juce::Rectangle<int> a = frame_->getBoundsForPatcherAndVisibleBars();
    const int w = getWidth(), h = getHeight();
    switch (position_) {
    case bottom:
        return {a.getX(), a.getBottom() - (shown_ ? h : 0), a.getWidth(), h};
    case top:
        return {a.getX(), shown_ ? a.getY() : a.getY() - h, a.getWidth(), h};
    case left:
        return {shown_ ? a.getX() : a.getX() - w, a.getY(), w, a.getHeight()};
    case right:
        return {a.getRight() - (shown_ ? w : 0), a.getY(), w, a.getHeight()};
    }
    return {};
}

void PatcherToolbarComponent::showDynamicToolbar(bool animate)
{
    if (shown_ || !isVisible() || !isWindowActive())
        return;
    // Set before the bounds are computed, because getBoundsForDynamicLayout reads it to choose the
    // target of the slide.
    shown_ = true;
    if (animate)
        animator().animateComponent(this, getBoundsForDynamicLayout(), 1.0f, slideMs, false, 3.0, 0.0);
    else
        setBounds(getBoundsForDynamicLayout());
}

void PatcherToolbarComponent::hideStep()
{
    const int mode = frame_->getToolbarMode();
    // In mode 0 even a pinned bar slides out, in mode 2 just an unpinned one, and in other modes
    // nothing happens. Callers may therefore call this without testing the mode.
    if (!shown_ || !(mode == 0 || (mode == 2 && !pinned_)))
        return;
    // As in showDynamicToolbar, the flag must change first, or the animation would aim at the
    // place where the bar already is.
    shown_ = false;
    animator().animateComponent(this, getBoundsForDynamicLayout(), 1.0f, slideMs, false, 3.0, 0.0);
}

void PatcherToolbarComponent::setPinnedState(bool pinned)
{
    // Any running animation is stopped first, since it was heading for bounds that belong to the
    // old state.
    frame_->cancelCurrentWindowAnimation();
    pinned_ = shown_ = pinned;
    frame_->setAnimatingComponent(this);
    // A full-screen window is laid out again inside; otherwise the bounds of the window itself are
    // updated for the changed bar.
    if (frame_->isPeerFullScreen())
        frame_->layout(0);
    else
        frame_->updateWindowBounds();
    if (pin_)
        pin_->repaint();
}

void PatcherToolbarComponent::pinPressed(bool alt)
{
    if (frame_->getToolbarMode() != 2)
        return;
    // With alt the whole set follows this bar's new state, even if this bar has no items; without
    // alt an empty bar is not toggled.
    if (alt)
        setAllToolbarsPinned(!pinned_);
    else if (hasItems())
        setPinnedState(!pinned_);
}

void PatcherToolbarComponent::setAllToolbarsPinned(bool pinned)
{
    // The target arrives by value, so this bar's own change during the loop does not alter it.
    // Bars already in that state are skipped, as setPinnedState would cancel an animation and lay
    // out again for nothing.
    for (int p = 0; p < 4; ++p) {
        PatcherToolbarComponent *t = frame_->getToolbar(p);
        if (t && t->pinned_ != pinned && t->hasItems())
            t->setPinnedState(pinned);
    }
}

bool PatcherToolbarComponent::getPatcherToolbarPinnedAttribute() const
{
    static const char *const names[] = {"bottomtoolbarpinned", "toptoolbarpinned", "lefttoolbarpinned",
                                        "righttoolbarpinned"};
    // Both tables are indexed by position_, so their order must match the Position values.
    static const int bits[] = {8, 2, 1, 4};
    // Asks the window's own view, not the active one that supplies the items, so changing tabs
    // does not change which patcher decides the pins.
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(frame_->getPatcherview());
    if (!p)
        return true;
    const char v = object_attr_getchar(p, gensym(names[position_]));
    // A nonzero value decides alone: 2 is unpinned, anything else pinned. Zero falls through to
    // the saved mask.
    if (v)
        return v != 2;
    const long mask = (long)object_attr_getchar(p, VEK_SYM("toolbars_unpinned_last_save"));
    // A set bit means unpinned. A mask of 10 is 8 + 2, so the bottom and top bars are unpinned and
    // the left and right ones pinned.
    return (mask & bits[position_]) == 0;
}

void PatcherToolbarComponent::addProgressBar()
{
    progressStrip_ = std::make_unique<PatcherToolbarProgressBar>();
    addAndMakeVisible(*progressStrip_);
    // The strip gets its bounds in resized(), so without this call it would have no size until the
    // next change of the bar.
    resized();
}

int PatcherToolbarComponent::findMidpointSpaceBetweenIcons() const
{
    const bool horizontal = !isVertical();
    const int mid = (horizontal ? getWidth() : getHeight()) / 2;
    const int across = (horizontal ? getHeight() : getWidth()) / 2;
    // The test point lies halfway across the bar as well as halfway along it, because contains()
    // checks both axes.
    const juce::Point<int> p = horizontal ? juce::Point<int>(mid, across) : juce::Point<int>(across, mid);
    for (int i = 0; i < getNumItems(); ++i) {
        juce::ToolbarItemComponent *c = getItemComponent(i);
        if (!c->isVisible() || !c->getBounds().contains(p))
            continue;
        const int id = c->getItemId();
        // A flexible spacer leaves the exact middle free. A fixed spacer gives its own centre:
        // from 90 to 130 the result is 110, though the middle of the bar may be 100.
        if (id == juce::ToolbarItemFactory::flexibleSpacerId)
            return mid;
        const int start = horizontal ? c->getX() : c->getY();
        const int end = horizontal ? c->getRight() : c->getBottom();
        if (id == juce::ToolbarItemFactory::spacerId)
            return (start + end) / 2;
        // An icon covers the middle, so the nearer edge is taken. For an icon from 80 to 112 and a
        // middle of 100, the distances are 20 and 12 and the result is 112. A tie gives the end.
        return mid - start < end - mid ? start : end;
    }
    return mid;
}

void PatcherToolbarComponent::positionPin()
{
    if (!pin_)
        return;
    // The pin is 14 long and 7 deep and lies on the edge facing the canvas. Subtracting 7 centres
    // it on the point: for 100 it runs from 93 to 107.
    const int p = findMidpointSpaceBetweenIcons();
    switch (position_) {
    case bottom:
        pin_->setBounds(p - 7, 0, 14, 7);
        break;
    case top:
        pin_->setBounds(p - 7, getHeight() - 7, 14, 7);
        break;
    case left:
        pin_->setBounds(getWidth() - 7, p - 7, 7, 14);
        break;
    case right:
        pin_->setBounds(0, p - 7, 7, 14);
        break;
    }
}

PatcherToolbarItemComponent *PatcherToolbarComponent::findItem(symbol *name) const
{
    for (int i = 0; i < getNumItems(); ++i)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(getItemComponent(i)))
            if (item->getDefinition() && item->getDefinition()->name == name)
                return item;
    return nullptr;
}

/* ---- the edit menu ---- */

std::vector<_jtoolbaritem *> PatcherToolbarComponent::getItemsToAdd() const
{
    std::vector<_jtoolbaritem *> out;
    object *view = frame_->getActivePatcherview();
    if (!factory_ || !view)
        return out;
    for (_jtoolbaritem *item : factory_->getItems()) {
        if (!item || !item->name)
            continue;
        const char *n = item->name->name;
        // Entries with one of these four names are never offered in the edit menu.
        if (!std::strcmp(n, "-") || !std::strcmp(n, " ") || !std::strcmp(n, "--") || !std::strcmp(n, ":"))
            continue;
        // The view is asked twice, with 0 and with 1. An item can be added when the first answer
        // is yes and the second no.
        const bool may = object_method(view, VEK_SYM("toolbarcommandvisible"), item->name, (void *)0) != nullptr;
        const bool shown = object_method(view, VEK_SYM("toolbarcommandvisible"), item->name, (void *)1) != nullptr;
        if (may && !shown)
            out.push_back(item);
    }
    return out;
}

bool PatcherToolbarComponent::buildEditMenu(PatcherToolbarItemComponent *item, juce::PopupMenu &menu,
                                            _jtoolbaritem **removable, std::vector<_jtoolbaritem *> &addable) const
{
    object *view = frame_->getActivePatcherview();
    if (!view)
        return false;
    object *owner = (object *)object_attr_getobj(view, VEK_SYM("owner"));
    // A view that has an owner gets an edit menu only if that owner is of class "tarnowner"; a
    // view without an owner passes.
    if (owner && object_classname(owner) != VEK_SYM("tarnowner"))
        return false;
    *removable = item ? item->getDefinition() : nullptr;
    // A permanent item is treated like a click on an empty part of the bar: it cannot be removed,
    // but others can still be added.
    if (*removable && jcommandgroup_contains(VEK_SYM("permanent"), (*removable)->name))
        *removable = nullptr;
    addable = getItemsToAdd();
    // With nothing to remove or add the caller shows no popup at all, instead of an empty one.
    if (!*removable && addable.empty())
        return false;
    auto label = [](_jtoolbaritem *i) {
        symbol *l = nullptr;
        jtoolbaritem_getlabel(i, &l);
        return juce::String::fromUTF8(l ? l->name : "");
    };
    if (*removable) {
        // The translated text is filled in by replacing "%s" and not by a format call, so a
        // percent sign in a label is harmless.
        menu.addItem(removeItemId, juce::String::fromUTF8(str_tr("Remove %s from Toolbar")).replace("%s", label(*removable)));
        if (!addable.empty())
            menu.addSeparator();
    }
    // Ids start at 1 because a popup returns 0 when dismissed: the third addable item has id 3 and
    // is found again at index 2. removeItemId must stay out of this range, as applyEditMenuChoice
    // tests it first.
    for (size_t n = 0; n < addable.size(); ++n)
        menu.addItem((int)n + 1, juce::String::fromUTF8(str_tr("Add %s")).replace("%s", label(addable[n])));
    return true;
}

void PatcherToolbarComponent::applyEditMenuChoice(int choice, _jtoolbaritem *removable,
                                                  const std::vector<_jtoolbaritem *> &addable)
{
    _jpatcher *p = (_jpatcher *)patcherview_get_patcher(frame_->getActivePatcherview());
    if (!p || choice <= 0)
        return;
    if (choice == removeItemId && removable)
        object_method(p, VEK_SYM("excludetoolbaritem"), removable->name);
    else if (choice >= 1 && choice <= (int)addable.size())
        object_method(p, VEK_SYM("includetoolbaritem"), addable[(size_t)choice - 1]->name);
    else
        return;
    // Reached only after an item was included or excluded; an id that matches nothing returns
    // above.
    frame_->refreshToolbars();
}

void PatcherToolbarComponent::showEditMenu(juce::Point<int> screen, PatcherToolbarItemComponent *item)
{
    juce::PopupMenu menu;
    _jtoolbaritem *removable = nullptr;
    std::vector<_jtoolbaritem *> addable;
    if (!buildEditMenu(item, menu, &removable, addable))
        return;
    const juce::Rectangle<int> sb = getScreenBounds();
    juce::Rectangle<int> at;
    // The menu opens from the edge facing the canvas. The mouse sets the place along the bar, the
    // bar's bounds the place across it.
    switch (position_) {
    case bottom:
        at = {screen.x, sb.getY(), 1, 1};
        break;
    case top:
        at = {screen.x, sb.getBottom(), 1, 1};
        break;
    case left:
        at = {sb.getRight(), screen.y, 50, 1};
        break;
    case right:
        at = {sb.getX() - 2, screen.y, 1, 1};
        break;
    }
    // The toolbar may be deleted while the menu is open. The safe pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<PatcherToolbarComponent> self(this);
    const int choice = vekpopup_show(menu, juce::PopupMenu::Options().withTargetScreenArea(at));
    if (self)
        self->applyEditMenuChoice(choice, removable, addable);
}

void PatcherToolbarEditorMouseListener::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isPopupMenu())
        return;
    // The click may land on a child of an item, so the parents are searched too. With no item
    // found the menu offers additions only.
    PatcherToolbarItemComponent *item = dynamic_cast<PatcherToolbarItemComponent *>(e.eventComponent);
    if (!item && e.eventComponent)
        item = e.eventComponent->findParentComponentOfClass<PatcherToolbarItemComponent>();
    toolbar_->showEditMenu(e.getScreenPosition(), item);
}

/* ---- the pin ---- */

void PatcherToolbarPinComponent::mouseEnter(const juce::MouseEvent &)
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    if (frame->getToolbarMode() != 2)
        return;
    repaint();
    // The caption names what a click will do, which is the opposite of the current state.
    const juce::String text = juce::String::fromUTF8(str_tr(toolbar_->isPinned() ? "Unpin toolbar" : "Pin toolbar"));
    setCaption(std::make_unique<ToolbarCaptionComponent>(text, getScreenBounds(), toolbar_->getPosition(),
                                                         frame->getScreenBounds(), widget_colour("yellowpin"),
                                                         widget_colour("toolbar_background_active"), false));
    getCaptionComponent()->show(false);
}

void PatcherToolbarPinComponent::mouseExit(const juce::MouseEvent &)
{
    if (toolbar_->getFrame()->getToolbarMode() == 2)
        repaint();
    // Done in any mode, so a caption does not stay behind if the mode changed while it was
    // showing.
    hideCaption();
}

void PatcherToolbarPinComponent::mouseDown(const juce::MouseEvent &e)
{
    // A press may flip the pinned state, which would make the caption's text wrong, so it goes
    // first.
    hideCaption();
    toolbar_->pinPressed(e.mods.isAltDown());
}

void PatcherToolbarPinComponent::paint(juce::Graphics &g)
{
    // The pin keeps its bounds but draws nothing until the mouse is over the toolbar;
    // setMouseInside repaints it on that change.
    if (toolbar_->getFrame()->getToolbarMode() != 2 || !toolbar_->isMouseInside())
        return;
    const float w = (float)getWidth(), h = (float)getHeight();
    juce::Path t;
    // The triangle points away from the canvas, towards the side of the window the bar belongs to.
    switch (toolbar_->getPosition()) {
    case PatcherToolbarComponent::bottom:
        t.addTriangle(w / 2, h, 0, 0, w, 0);
        break;
    case PatcherToolbarComponent::top:
        t.addTriangle(w / 2, 0, 0, h, w, h);
        break;
    case PatcherToolbarComponent::left:
        t.addTriangle(0, h / 2, w, 0, w, h);
        break;
    case PatcherToolbarComponent::right:
        t.addTriangle(w, h / 2, 0, 0, 0, h);
        break;
    }
    g.setColour(isMouseOver() ? widget_colour("yellowpin") : widget_colour("toolbar_background_active").brighter(0.25f));
    g.fillPath(t);
}

/* ---- sliding in and out ---- */

PatcherToolbarPatcherComponentMouseListener::PatcherToolbarPatcherComponentMouseListener(
    PatcherToolbarComponent *toolbar)
    : toolbar_(toolbar), frame_(toolbar->getFrame())
{
    // Passing true brings in events from everything inside the frame, so the mouse is followed
    // over the canvas too and can call up a hidden bar.
    frame_->addMouseListener(this, true);
    frame_->addComponentListener(this);
}

PatcherToolbarPatcherComponentMouseListener::~PatcherToolbarPatcherComponentMouseListener()
{
    if (frame_) {
        frame_->removeMouseListener(this);
        frame_->removeComponentListener(this);
    }
    stopTimer();
}

void PatcherToolbarPatcherComponentMouseListener::hover(const juce::MouseEvent &e)
{
    // The event may come from any child of the frame, so the screen position is converted to the
    // toolbar's own coordinates. Leaving one item for another therefore still counts as inside.
    const juce::Point<int> p = toolbar_->getLocalPoint(nullptr, e.getScreenPosition());
    toolbar_->setMouseInside(toolbar_->getLocalBounds().contains(p));
}

void PatcherToolbarPatcherComponentMouseListener::mouseEnter(const juce::MouseEvent &e)
{
    activateIfMouseEventIsInRange(e);
    hover(e);
}

void PatcherToolbarPatcherComponentMouseListener::mouseExit(const juce::MouseEvent &e) { hover(e); }

void PatcherToolbarPatcherComponentMouseListener::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // Resizing the frame puts away an unpinned bar that has slid in. Plain moves are ignored, and
    // so are the size changes of the frame's own window animation.
    if (frame->getToolbarMode() == 2 && resized && !frame->isWindowAnimating() && toolbar_->isShown() &&
        !toolbar_->isPinned())
        toolbar_->hideStep();
}

bool PatcherToolbarPatcherComponentMouseListener::isScreenPositionInActivationArea(juce::Point<int> screen) const
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    if (frame->getToolbarMode() != 2 || toolbar_->isPinned())
        return false;
    const int m = toolbar_->getActivationMargin();
    // Widens a rectangle by the margin on all sides: with a margin of 10, a 400 by 30 bar at 0, 0
    // becomes 420 by 50 at -10, -10. The max keeps a negative margin from giving a negative size.
    auto grow = [m](juce::Rectangle<int> r) {
        return juce::Rectangle<int>(r.getX() - m, r.getY() - m, std::max(0, r.getWidth() + 2 * m),
                                    std::max(0, r.getHeight() + 2 * m));
    };
    juce::Rectangle<int> e = grow(toolbar_->getBoundsForDynamicLayout());
    // Find and message bars in view extend the zone of a shown top bar, so it does not slide away
    // while the mouse is over them.
    if (toolbar_->getPosition() == PatcherToolbarComponent::top && toolbar_->isShown())
        for (PatcherFrameBarContainerComponent *c : {&frame->getFindBarContainer(), &frame->getMessageBarContainer()})
            if (c->hasBar() && c->isShown())
                e.setHeight(e.getHeight() + c->getHeight());
    // A hidden bar's bounds lie outside the area, so the intersection leaves a strip along the
    // edge reaching one margin to each side of it. For a shown bar the zone covers the bar plus
    // the margin.
    const juce::Rectangle<int> a = e.getIntersection(grow(frame->getBoundsForPatcherAndVisibleBars()));
    return a.contains(frame->getLocalPoint(nullptr, screen));
}

void PatcherToolbarPatcherComponentMouseListener::activateIfMouseEventIsInRange(const juce::MouseEvent &e)
{
    /* the buttons count only inside the area: asked of the window system only there */
    const juce::Point<int> screen = e.getScreenPosition();
    activateIfScreenPositionIsInRange(screen, isScreenPositionInActivationArea(screen) &&
                                                  juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown());
}

void PatcherToolbarPatcherComponentMouseListener::activateIfScreenPositionIsInRange(juce::Point<int> screen,
                                                                                     bool buttonDown)
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // While something is sliding, the shown flag is ahead of what is on screen, so no new decision
    // is made until it ends.
    if (toolbar_->isPinned() || frame->isWindowAnimating() || animator().isAnimating(toolbar_))
        return;
    const bool in = isScreenPositionInActivationArea(screen);
    if (in && toolbar_->isShown()) {
        // The mouse came back before the hide delay ran out, so the pending hide is called off.
        if (isTimerRunning())
            stopTimer();
    } else if (in) {
        // A held button suggests a drag along the edge, which should not call up the bar. A
        // running timer is not restarted, so the delay counts from the first entry.
        if (buttonDown || isTimerRunning())
            return;
        showPending_ = true;
        startTimer(showDelayMs);
    } else if (toolbar_->isShown()) {
        // The bar stays while it or one of the top bars has keyboard focus, so it does not vanish
        // while in use.
        if (isTimerRunning() || toolbar_->hasKeyboardFocus(true) || frame->anyTopBarsHaveFocus())
            return;
        showPending_ = false;
        startTimer(hideDelayMs);
    }
}

void PatcherToolbarPatcherComponentMouseListener::timerCallback()
{
    if (showPending_) {
        // The mouse may have left during the delay without stopping the timer, so its position is
        // checked again. The hide branch needs no such check, because coming back stops that
        // timer.
        if (isScreenPositionInActivationArea(juce::Desktop::getMousePosition()))
            toolbar_->showDynamicToolbar(true);
        showPending_ = false;
    } else
        toolbar_->hideStep();
    // The timer repeats by itself; stopping it makes each delay fire once and lets the
    // isTimerRunning tests accept a new one.
    stopTimer();
}
