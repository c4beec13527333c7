/* The canvas: construction and destruction, the layers and their click
 * rules, the mode change, the box
 * selection, and the box events the canvas decides on.
 *
 * The layers always cover the content at (0, 0), so content coordinates
 * are also the coordinates of every box and cord component's parent. */
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/PatcherProbes.h"
#include "ui/patcherview/SizingPatcherComponentListener.h"
#include "ui/patcherview/AssistancePatcherComponentListener.h"
#include "ui/patcherview/CordAndInletListeners.h"
#include "ui/patcherview/PatcherOverlays.h"
#include "ui/patcherview/ParameterMappingOverlay.h"
#include "ui/patcherview/TingeComponent.h"
#include "ui/patcherview/PaletteTargetComponent.h"
#include "ui/patcherview/PatcherComponentDisableScreen.h"
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/BoxImageCache.h"
#include "ui/patcherview/BoxGroupComponent.h"
#include "ui/patcherview/InspectorButtonComponent.h"
#include "ui/patcherview/PatchlineComponent.h"
#include "ui/patcherview/patcherview_internal.h"
#include "graphics/jgraphics_juce.h"
#include "patcher/jbox.h"
#include "patcher/jpatchline.h"

#include <algorithm>

int PatcherComponent::s_boxfadetime = 200;
int PatcherComponent::s_boxsnapmargin = 2;

namespace {

t_patcherview *view_of(object *view) { return (t_patcherview *)view; }

juce::Colour patcher_colour(object *patcher, symbol *name)
{
    // Starts as opaque white, so a component the attribute read does not write stays at 1.
    double rgba[4] = {1, 1, 1, 1};
    object_attr_getdouble_array(patcher, name, 4, rgba);
    return juce_color_from_jrgba({rgba[0], rgba[1], rgba[2], rgba[3]});
}

} // namespace

juce::Colour patcher_background(PatcherComponent *canvas)
{
    return patcher_colour(canvas->getPatcher(), canvas->getLocked() ? VEK_SYM("locked_bgcolor") : VEK_SYM("editing_bgcolor"));
}

/* ---- construction ---- */

PatcherComponent::PatcherComponent(object *patcher, object *view) : patcher_(patcher), view_(view), step_(patcher)
{
    // Both queue elements hold a bare pointer to this canvas, so the destructor has to free them
    // before the object goes.
    boundsUpdate_ = qelem_new(this, (method)updateBoundsTask);
    handlesUpdate_ = qelem_new(this, (method)updateSizingHandlesTask);
    content_ = std::make_unique<PatcherContentComponent>(this);
    zoom_ = std::make_unique<ZoomController>(content_.get());
    // Each layer is added in front of the one before, so this list is the stacking order from back
    // to front; updateCordLayer later moves the cord layer within it.
    for (juce::Component *layer : {&backgroundLayer_, &boxLayer_, &cordLayer_, &toolsLayer_,
                                   &hideWhenDraggingLayer_, &patchingToolsLayer_}) {
        // The first flag keeps a layer itself from taking a click, so a press on an empty spot
        // reaches the content. The second lets its children be hit, except in the cord layer,
        // where neither layer nor cords take the mouse.
        layer->setInterceptsMouseClicks(false, layer != &cordLayer_);
        content_->addAndMakeVisible(layer);
    }
    viewport_ = std::make_unique<PatcherViewport>(this);
    viewport_->setLookAndFeel(PatcherLookAndFeel::get());
    addAndMakeVisible(viewport_.get());
    // The false leaves ownership with content_; the viewport would otherwise delete the content as
    // well.
    viewport_->setViewedComponent(content_.get(), false);
    // Has to follow the loop above, which let the background layer's children take clicks; this
    // sets them by the lock states.
    patchernotify_bglocked();
    followFocus();
    SizingPatcherComponentListener::definePreferences();
    componentListeners_.push_back(std::make_unique<AssistancePatcherComponentListener>(this));
    componentListeners_.push_back(std::make_unique<SignalProbePatcherComponentListener>(this));
    componentListeners_.push_back(std::make_unique<SizingPatcherComponentListener>(this));
    componentListeners_.push_back(std::make_unique<PatchlinePatcherComponentListener>(this));
    componentListeners_.push_back(std::make_unique<BoxIOComponentListener>(this));
    componentListeners_.push_back(std::make_unique<EventProbePatcherComponentListener>(this));
    componentListeners_.push_back(std::make_unique<LockedCordEditListener>(this));
}

PatcherComponent::~PatcherComponent()
{
    dragoverBadges_.clear();
    inspectorButton_.reset();
    scaleTool_.reset();
    groupFrames_.reset();
    abandonPendingLine(true);
    /* cords still drawing back go now: their animator goes with the patcher */
    std::vector<object *> fading;
    // The keys are copied out first, so that the loop freeing the cords does not walk the map and
    // stays valid should a free take an entry out of it.
    for (auto &f : fading_)
        fading.push_back(f.first);
    for (object *cord : fading)
        object_free(cord);
    fading_.clear();
    componentListeners_.clear();
    selected_.forget();
    selectedLines_.forget();
    /* out of their layers from the last child first, so that no component
     * looks for itself among thousands as it goes */
    for (juce::Component *layer : {&cordLayer_, &boxLayer_, &backgroundLayer_})
        layer->removeAllChildren();
    lines_.clear();
    boxes_.clear();
    if (boundsUpdate_)
        qelem_free(boundsUpdate_);
    boundsUpdate_ = nullptr;
    if (handlesUpdate_)
        qelem_free(handlesUpdate_);
    handlesUpdate_ = nullptr;
    // Members are destroyed in reverse order of declaration, so content_ goes before viewport_.
    // Letting go here keeps the viewport from still showing a content that is being deleted.
    viewport_->setViewedComponent(nullptr, false);
    viewport_->setLookAndFeel(nullptr);
}

// The pictures are made at the first request, as in the two getters below. The canvas owns them,
// so a caller must not keep the reference beyond the canvas's life.
BoxFramePictures &PatcherComponent::getFramePictures()
{
    if (!framePictures_)
        framePictures_ = std::make_unique<BoxFramePictures>();
    return *framePictures_;
}

SharedPictures &PatcherComponent::getCordPictures()
{
    if (!cordPictures_)
        cordPictures_ = std::make_unique<SharedPictures>();
    return *cordPictures_;
}

EqualPictures &PatcherComponent::getEqualPictures()
{
    if (!equalPictures_)
        equalPictures_ = std::make_unique<EqualPictures>();
    return *equalPictures_;
}

// Without a view the canvas counts as unlocked, and likewise as not in presentation below.
bool PatcherComponent::getLocked() const { return view_ && view_of(view_)->v_locked; }

bool PatcherComponent::getPresentation() const { return view_ && view_of(view_)->v_presentation; }

void PatcherComponent::init()
{
    /* the boxes listed in one walk: each box's placing asks for its next box,
     * quick only while the boxes are asked for in order */
    long n = 0;
    atom *boxes = nullptr;
    // Starting from count 0 and a null list, the call supplies the array, which is freed here
    // after the walk.
    jpatcher_getboxes((_jpatcher *)patcher_, &n, &boxes);
    for (long i = 0; i < n; i++)
        if (object *b = (object *)atom_getobj(boxes + i))
            boxnotify_newobject(b);
    sysmem_freeptr(boxes);
    for (object *l = (object *)jpatcher_get_firstline((_jpatcher *)patcher_); l;
         l = (object *)jpatchline_get_nextline((_jpatchline *)l))
        linenotify_newobject(l);
    // Runs at once instead of through setBoundsUpdate, so the extent is worked out before the
    // groups are framed.
    doUpdateBounds(true);
    updateBoxGroups();
}

/* ---- the mode change ---- */

void PatcherComponent::setBoxClicks(BoxComponent *c)
{
    // Only the combination of a locked view and b_ignoreclick makes a box refuse the mouse; its
    // children refuse with it, so the click goes to whatever lies behind. Unlocked, such a box can
    // still be pressed and edited.
    const bool take = !(getLocked() && ((_jbox *)c->getBox())->b_ignoreclick);
    c->setInterceptsMouseClicks(take, take);
}

void PatcherComponent::updateCordLayer()
{
    const bool locked = getLocked();
    // toBehind puts the cords directly under the named sibling: locked, they lie beneath the
    // boxes; unlocked, just below the tools and so over the boxes, where they can be edited.
    cordLayer_.toBehind(locked ? &boxLayer_ : &toolsLayer_);
    cordLayer_.setVisible(!getPresentation());
}

void PatcherComponent::updateVisibilityOfContent(bool animate)
{
    // The order matters here: boxes that go out of view leave the selection in the loop below, and
    // only then are the sizing handles and group frames brought up to date.
    const bool locked = getLocked(), presentation = getPresentation();
    if (locked || presentation)
        freeInspectorButton();
    const int fade = contentFadeTime(animate);
    /* a lock alone shows the content's picture kept for the other state */
    const bool lockOnly = (int)presentation == shownPresentation_;
    viewport_->repaint();
    // The zoom controller has the fade time only while the boxes are walked, so that boxes gliding
    // to their other rectangle take as long as the fades; it is set back to 0 afterwards.
    if (animate)
        zoom_->setAnimationTime(fade);
    for (auto &c : boxes_) {
        _jbox *b = (_jbox *)c->getBox();
        // Two independent conditions: a hidden box shows while unlocked and goes when locked, and
        // presentation also demands b_presentation. A hidden presentation box therefore shows in
        // an unlocked presentation view but not in a locked one.
        const bool visible = (!locked || !b->b_hidden) && (!presentation || b->b_presentation);
        fadeTo(c.get(), visible, fade, true);
        if (!lockOnly)
            c->repaint();
        c->notify_locked(locked, true); /* the viewport's repaint above covers the box */
        setBoxClicks(c.get());
        // A box out of sight must not stay selected, or edits of the selection would reach it
        // unseen.
        if (!visible)
            removeFromSelection(c.get());
    }
    // Set only after the loop, which compares with the old state through lockOnly. The field
    // starts at -1, which equals neither 0 nor 1, so the first call repaints every box.
    shownPresentation_ = presentation;
    if (animate)
        zoom_->setAnimationTime(0);
    if (lockOnly)
        content_->keepingPictures([this] { updateCordLayer(); });
    else
        updateCordLayer();
    patchingToolsLayer_.setVisible(!presentation);
    for (auto &l : lines_) {
        const bool visible = !presentation && (!locked || !jpatchline_get_hidden((_jpatchline *)l->getObject()));
        fadeTo(l.get(), visible, fade, false);
        if (l->isSelected()) /* only a selected cord is drawn differently locked */
            l->repaint();
    }
    showCordHandles(!locked);
    patchernotify_bglocked();
    // Set before the update is requested, because the extent is recomputed later from the queue
    // and finds the flag then.
    resetExtent_ = true;
    setBoundsUpdate();
    if (lockOnly)
        content_->keepingPictures([this] { content_->repaint(); });
    else
        content_->repaint();
    updateSizingHandles();
    groupsViewChanged();
}

void PatcherComponent::patchernotify_bglocked()
{
    // The patcher's background lock counts only while editing: in a locked view background boxes
    // take clicks whatever it says.
    const bool take = getLocked() || !jpatcher_get_bglocked((_jpatcher *)patcher_);
    backgroundLayer_.setInterceptsMouseClicks(false, take);
}

void PatcherComponent::freeCachedImages()
{
    for (auto &c : boxes_)
        if (((_jbox *)c->getBox())->b_useimagebuffer) {
            // Turning buffering off discards the image, and turning it on again lets the next
            // paint make a new one. Boxes without b_useimagebuffer are left alone, as this would
            // switch buffering on for them.
            c->setBufferedToImage(false);
            c->setBufferedToImage(true);
        }
    cordLayer_.setBufferedToImage(false);
    for (auto &l : lines_)
        l->freeCachedImage();
}

void PatcherComponent::visibilityChanged()
{
    showing_ = isShowing();
    if (!showing_)
        freeCachedImages();
    else {
        if (!tooltips_)
            tooltips_ = std::make_unique<CanvasTooltips>(this, 600);
        // Repeated at each showing, since the canvas may have moved to another window; listenTo
        // does nothing when the window is the same.
        tooltips_->listenTo(getTopLevelComponent());
    }
}

// A new parent can change whether the canvas is on screen, and which window it is in, without any
// change of its own visible flag.
void PatcherComponent::parentHierarchyChanged() { visibilityChanged(); }

CanvasTooltips::CanvasTooltips(juce::Component *canvas, int delayMs)
    : juce::TooltipWindow(nullptr, delayMs), canvas_(canvas), delay_(delayMs)
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    setLookAndFeel(&look_);
    listenTo(canvas ? canvas->getTopLevelComponent() : nullptr);
    // Besides looking at once, this starts the rest timer, so the looking ends even if no mouse
    // event follows.
    wake();
}

CanvasTooltips::~CanvasTooltips()
{
    // The window may outlive this object, so it must drop waker_, a member, before that is
    // destroyed; the same goes for look_, which the base class would otherwise still point to.
    listenTo(nullptr);
    setLookAndFeel(nullptr);
}

juce::String CanvasTooltips::getTipFor(juce::Component &c)
{
    // The nearest enclosing canvas decides: a component of a canvas nested in a box finds that
    // inner canvas, not this one, and gets no tip here.
    if (!canvas_ || (&c != canvas_.getComponent() && c.findParentComponentOfClass<PatcherComponent>() != canvas_))
        return {};
    const juce::String tip = juce::TooltipWindow::getTipFor(c);
    // Must be set before tipClient, which climbs from client_; the look uses it again when the tip
    // is placed.
    client_ = &c;
    VekTooltipClient *client = tipClient();
    const int delay = client && tip.isNotEmpty() ? client->getDelayBeforeTipAppears() : 0;
    // The delay belongs to the whole window, so it is set at each look, or the last client's delay
    // would carry over. An answer of 0 means the default, for example the 600 ms given in
    // visibilityChanged.
    setMillisecondsBeforeTipAppears(delay > 0 ? delay : delay_);
    return tip;
}

/* The component under the mouse, or the nearest component holding it
 * (a box holding its text editor), that places its tips. */
VekTooltipClient *CanvasTooltips::tipClient() const
{
    // The climb ends below the canvas, so the canvas itself is not a candidate. If the component
    // has been deleted, the safe pointer is null and the answer is null.
    for (juce::Component *c = client_.getComponent(); c && c != canvas_.getComponent(); c = c->getParentComponent())
        if (auto *client = dynamic_cast<VekTooltipClient *>(c))
            return client;
    return nullptr;
}

juce::Rectangle<int> CanvasTooltips::Look::getTooltipBounds(const juce::String &tip, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    auto &standard = dynamic_cast<juce::TooltipWindow::LookAndFeelMethods &>(juce::LookAndFeel::getDefaultLookAndFeel());
    // The standard place is worked out first and handed to the client by reference, so a client
    // that changes nothing keeps it.
    juce::Rectangle<int> bounds = standard.getTooltipBounds(tip, screenPos, parentArea);
    if (VekTooltipClient *client = owner.tipClient())
        client->updateTooltipBounds(tip, screenPos, parentArea, bounds);
    return bounds;
}

void CanvasTooltips::Look::drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height)
{
    dynamic_cast<juce::TooltipWindow::LookAndFeelMethods &>(juce::LookAndFeel::getDefaultLookAndFeel())
        .drawTooltip(g, text, width, height);
}

void CanvasTooltips::listenTo(juce::Component *window)
{
    // Returning early keeps the listener from being added again for the same window.
    if (window_ == window)
        return;
    if (window_)
        window_->removeMouseListener(&waker_);
    window_ = window;
    if (window)
        window->addMouseListener(&waker_, true);
}

bool CanvasTooltips::isLooking() { return looker().isTimerRunning(); }

bool CanvasTooltips::couldShowTipFor(juce::Component *c)
{
    if (isVisible())
        return true;
    // With no component under the mouse the cast gives null, so the answer is false before c is
    // used.
    auto *client = dynamic_cast<juce::TooltipClient *>(c);
    if (!client || !canvas_ || (c != canvas_.getComponent() && c->findParentComponentOfClass<PatcherComponent>() != canvas_))
        return false;
    auto *own = dynamic_cast<VekTooltipClient *>(c);
    // A plain tooltip client cannot say in advance whether it has a tip, so it counts as one that
    // could.
    return !own || own->mayHaveTip();
}

// Each mouse event restarts the rest timer, so its time counts from the last one. Over a client,
// 2000 ms leave room for about 16 looks of 123 ms, enough to pass a 600 ms delay.
void CanvasTooltips::wake()
{
    const juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (!mouse.canHover())
        return;
    // Restarting a running timer would begin its 123 ms again, and a steadily moving mouse could
    // then keep it from firing at all.
    if (!looker().isTimerRunning())
        looker().startTimer(123);
    /* one look takes 123 ms: stopping after 200 lets exactly one run */
    rest_.startTimer(couldShowTipFor(mouse.getComponentUnderMouse()) ? 2000 : 200);
}

void CanvasTooltips::Rest::timerCallback()
{
    // Toolkit timers repeat, so this one stops itself to act once per rest.
    stopTimer();
    owner.looker().stopTimer();
}

bool PatcherComponent::shows(const juce::Component &c) const
{
    for (const juce::Component *p = &c; p; p = p->getParentComponent()) {
        if (!p->isVisible())
            return false;
        // The walk ends at the canvas with the remembered state, which spares asking the window
        // system for each component. One outside the canvas runs off the top and is asked
        // directly.
        if (p == this)
            return showing_;
    }
    return c.isShowing();
}

void PatcherComponent::beginPlacing()
{
    // Only the step from 0 to 1 refreshes the state; nested batches reuse it.
    if (placing_++ == 0)
        showing_ = isShowing();
}

void PatcherComponent::placeLater(ZoomableComponent *c)
{
    // The set lets a component into the list once, at its first request: a box moved five times in
    // a batch is placed once.
    if (placePending_.insert(c).second)
        toPlace_.emplace_back(c);
}

void PatcherComponent::endPlacing()
{
    // After two nested begins the first end leaves 1 and returns; the second reaches 0 and places
    // everything.
    if (--placing_ > 0)
        return;
    std::vector<juce::Component::SafePointer<ZoomableComponent>> due;
    // The list is swapped out and the set cleared before any placing, so a request made meanwhile
    // goes into a fresh list and does not disturb this loop. Components deleted since they were
    // listed come back null and are skipped.
    due.swap(toPlace_);
    placePending_.clear();
    for (auto &p : due)
        if (ZoomableComponent *c = p.getComponent()) {
            if (auto *l = dynamic_cast<PatchlineComponent *>(c))
                l->followCord();
            else
                c->updateComponentBounds();
        }
}

/* ---- selection ---- */

bool PatcherComponent::isSelected(const BoxComponent *c) const { return c->isSelected(); }

void PatcherComponent::removeFromSelection(BoxComponent *c) { selected_.deselect(c); }

void PatcherComponent::setSelectedBoxes(const std::vector<BoxComponent *> &boxes)
{
    // This replaces the selection: null and invisible boxes are left out, and an empty list
    // deselects everything.
    juce::Array<SelectableComponent *> next;
    for (BoxComponent *c : boxes)
        if (c && c->isVisible())
            next.add(c);
    selected_.setSelectedComponents(next);
    if (groupFrames_)
        groupFrames_->selectionChanged();
}

void PatcherComponent::addBoxesToSelection(long count, atom *boxes)
{
    // Starts from a copy of the present selection, so the listed boxes are added to it. Entries
    // without a component in this view are passed over, and a null list adds nothing.
    std::vector<BoxComponent *> next = selected_;
    for (long i = 0; i < count && boxes; ++i)
        if (BoxComponent *c = getBoxComponent((object *)jpatcher_boxfromatom((_jpatcher *)patcher_, boxes + i)))
            next.push_back(c);
    setSelectedBoxes(next);
}

void PatcherComponent::deselectAll()
{
    // Cleared as well, so that no grouped box still counts as chosen on its own once nothing is
    // selected.
    groupIndividual_ = nullptr;
    setSelectedBoxes({});
}
