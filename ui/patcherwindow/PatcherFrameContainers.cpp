/* The pieces the frame is built from: edge positioners, the focus
 * container, the bar slots, the drawer and the click screen. */
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/patcherwindow/drawercontroller.h"
#include "ui/patcherwindow/PatcherToolbarComponent.h"

#include <algorithm>
#include <cmath>
#include <vector>

/* ---- ComponentPositioner ---- */

ComponentPositioner::ComponentPositioner(juce::Component *tracked, juce::Component *target, int edge, bool keepSize)
    : tracked_(tracked), target_(target), edge_(edge), keepSize_(keepSize)
{
    // A null tracked component is allowed: nothing is listened to, and the update below returns
    // without touching the target.
    if (tracked)
        tracked->addComponentListener(this);
    updateBounds();
}

ComponentPositioner::~ComponentPositioner()
{
    // The safe pointer is null once the tracked component has been deleted, so either of the two
    // may go first.
    if (tracked_)
        tracked_->removeComponentListener(this);
}

// Runs on each move or resize of the tracked component. A new offset has no effect until this is
// called, since setOffset only stores it.
void ComponentPositioner::updateBounds()
{
    if (!tracked_ || !target_)
        return;
    int x = target_->getX(), y = target_->getY(), w = target_->getWidth(), h = target_->getHeight();
    const juce::Rectangle<int> t = tracked_->getBounds();
    switch (edge_) {
    case 0: {
        const int e = t.getX() + offset_;
        // Resizing leaves the target's left edge alone: with e = 300, a target at x 20 and 100
        // wide becomes 280 wide. If e falls left of x, say 10, x follows to 10 and the width is 0,
        // never negative.
        if (keepSize_)
            x = e - w;
        else
            x = std::min(e, x), w = e - x;
        break;
    }
    case 1: {
        const int e = t.getRight() + offset_;
        // The far edge stays put, so the width must be worked out before x is overwritten. A
        // target spanning 0 to 400 with e = 30 ends at x 30, 370 wide.
        if (!keepSize_)
            w = std::max(0, x + w - e);
        x = e;
        break;
    }
    case 2: {
        const int e = t.getY() + offset_;
        if (keepSize_)
            y = e - h;
        else
            y = std::min(e, y), h = e - y;
        break;
    }
    case 3: {
        const int e = t.getBottom() + offset_;
        if (!keepSize_)
            h = std::max(0, y + h - e);
        y = e;
        break;
    }
    default:
        return;
    }
    target_->setBounds(x, y, w, h);
}

/* ---- the focus container ---- */

PatcherFrameComponentFocusContainer::PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame) : frame_(frame)
{
    // Clicks that hit no child fall through the container, while its children still receive
    // theirs.
    setInterceptsMouseClicks(false, true);
    /* it takes no focus of its own: a container that wanted it would be
     * given the focus a child lets go as a dialog opens, and take the
     * window's activation back from the dialog */
    setWantsKeyboardFocus(false);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherFrameComponentFocusContainer::~PatcherFrameComponentFocusContainer()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

/* Whether the container's window is the active one: a grab of the focus
 * in another window would take the activation from it (a dialog typed into
 * as it opens). Only the user's clicks and tabs move the focus here; a
 * change made directly (a window opening or closing) is left alone. */
static bool in_active_window(const juce::Component *c)
{
    auto *window = c->findParentComponentOfClass<juce::TopLevelWindow>();
    return !window || window->isActiveWindow();
}

void PatcherFrameComponentFocusContainer::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedDirectly || !in_active_window(this))
        return;
    // A remembered component takes precedence, and the canvas is not tried even if that component
    // is hidden. The pointer clears itself when the component is deleted, which lets the code
    // below choose afresh.
    if (lastFocus_) {
        if (lastFocus_->isShowing())
            lastFocus_->grabKeyboardFocus();
        return;
    }
    juce::Component *patcher = frame_->getActivePatcherComponent();
    if (!patcher)
        return;
    juce::Component *content = nullptr;
    // The view may name a component inside the canvas to take the focus. If content is still null
    // after the call, the patcher component itself is used.
    object_method(frame_->getActivePatcherview(), VEK_SYM("patchercontentcomponent"), &content);
    if (content) {
        if (content->isShowing())
            content->grabKeyboardFocus();
    } else
        patcher->grabKeyboardFocus();
}

void PatcherFrameComponentFocusContainer::focusOfChildComponentChanged(FocusChangeType cause)
{
    if (cause == focusChangedDirectly)
        return;
    // This callback also comes when a child loses the focus, so the view is activated only if the
    // focus is now on the container or inside it.
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    if (!focused || (focused != this && !isParentOf(focused)))
        return;
    if (!in_active_window(this))
        return;
    object *view = frame_->getActivePatcherview();
    if (view && object_attr_getlong(view, VEK_SYM("active")) == 0)
        object_method(view, VEK_SYM("activate"), (void *)(t_ptr_int)1);
}

void PatcherFrameComponentFocusContainer::globalFocusChanged(juce::Component *component)
{
    // Null and outside components are ignored, so the last focus inside survives a switch to
    // another window. The container itself is never remembered, because isParentOf is false for
    // the component itself.
    if (component && isParentOf(component))
        lastFocus_ = component;
}

/* ---- the bar slots ---- */

PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameComponent *frame,
                                                                     juce::Component *above, juce::Component *bar)
    : frame_(frame)
{
    // The left and right positioners each resize from one side and leave the other edge alone, so
    // together they stretch the slot between the two side toolbars. The top one keeps the size, so
    // sliding never changes the height.
    leftPositioner_ = std::make_unique<ComponentPositioner>(frame->getToolbar(PatcherToolbarComponent::left), this, 1,
                                                            false);
    topPositioner_ = std::make_unique<ComponentPositioner>(above, this, 3, true);
    rightPositioner_ = std::make_unique<ComponentPositioner>(frame->getToolbar(PatcherToolbarComponent::right), this,
                                                             0, false);
    setBarComponent(bar);
}

// The bar is not owned. It gives the slot its height, while its width is soon replaced by the
// space between the side toolbars. The three positioners must already exist here.
void PatcherFrameBarContainerComponent::setBarComponent(juce::Component *bar)
{
    bar_ = bar;
    if (bar) {
        setSize(bar->getWidth(), bar->getHeight());
        addAndMakeVisible(bar);
    }
    topPositioner_->setOffset(shown_ ? 0 : -getHeight());
    topPositioner_->updateBounds();
    // Called outright because the toolkit skips resized() when the size has not changed, and a new
    // bar of the same size would otherwise keep its old bounds.
    resized();
    place();
}

void PatcherFrameBarContainerComponent::place()
{
    leftPositioner_->updateBounds();
    topPositioner_->updateBounds();
    rightPositioner_->updateBounds();
}

void PatcherFrameBarContainerComponent::resized()
{
    if (bar_)
        bar_->setBounds(getLocalBounds());
}

// The offset takes its final value at once, even when the movement is animated, so isShown and the
// positioners already describe the end state.
void PatcherFrameBarContainerComponent::slide(bool shown, int ms)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    const juce::Rectangle<int> before = getBounds();
    topPositioner_->setOffset(shown ? 0 : -getHeight());
    // The positioner moves the slot to its destination so that the end bounds can be read; the
    // slot is then put back to start the animation. With the component above ending at 30 and a
    // height of 24, showing runs y from 6 to 30.
    topPositioner_->updateBounds();
    const juce::Rectangle<int> end = getBounds();
    if (ms <= 0)
        return;
    setBounds(before);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, end, 1.0f, ms, false, 3.0, 0.0);
}

/* ---- the drawer ---- */

/* A tab of the drawer's row: its title in the row's type, every tab alike,
 * the chosen one lighter and open towards the tool below it. */
DrawerTab::DrawerTab(const juce::String &title) : juce::Button(title) { setName(title); }

void DrawerTab::paintButton(juce::Graphics &g, bool over, bool down)
{
    const bool chosen = getToggleState();
    const juce::Rectangle<int> r = getLocalBounds();
    // Chosen wins over pressed, and pressed over hovered.
    g.setColour(juce::Colour(chosen ? 0xfffafafa : down ? 0xffd2d2d2 : over ? 0xffe2e2e2 : 0xffe8e8e8));
    g.fillRect(r);
    g.setColour(juce::Colour(0xffc2c2c2));
    g.fillRect(r.getRight() - 1, r.getY(), 1, r.getHeight());
    // The chosen tab has no bottom line, which joins it to the tool underneath.
    if (!chosen)
        g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
    g.setColour(juce::Colour(0xff1e1e1e));
    g.setFont(juce::Font(textHeight));
    // The 5 pixels taken off each side match the padding that the row's layout adds to each title.
    // The scale of 1 stops the text from being squeezed horizontally.
    g.drawFittedText(getButtonText(), r.reduced((int)padding / 2, 0), juce::Justification::centred, 1, 1.0f);
}

DrawerComponent::DrawerComponent(PatcherFrameComponent *frame) : frame_(frame)
{
    // Without a controller the drawer starts with no width and no tabs, and refreshTabs does
    // nothing.
    drawerController_ = (object *)object_attr_getobj(frame->getPatcherview(), VEK_SYM("drawercontroller"));
    const int width = drawerController_ ? (int)object_attr_getlong(drawerController_, VEK_SYM("drawerwidth")) : 0;
    setSize(std::max(0, width), frame->getHeight());
    storedWidth_ = std::max(0, width);
    refreshTabs();
}

void DrawerComponent::setContentComponent(juce::Component *component)
{
    // Done before the early return, because the chosen tab may have changed even when the content
    // component has not.
    refreshTabs();
    if (component == content_.getComponent())
        return;
    // The old content is only detached, not deleted: the drawer holds a safe pointer and does not
    // own it.
    if (content_)
        removeChildComponent(content_.getComponent());
    content_ = component;
    if (component) {
        component->setTopLeftPosition(0, tabRowHeight);
        addAndMakeVisible(component);
    }
    resized();
}

void DrawerComponent::refreshTabs()
{
    if (!drawerController_)
        return;
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(drawerController_, VEK_SYM("tabs"), &n, &av);
    symbol *active = object_attr_getsym(drawerController_, VEK_SYM("activeviewname"));
    // The buttons are rebuilt only if the number, names or order of the tabs differ; otherwise the
    // existing ones stay and just their marks change.
    bool same = (long)tabs_.size() == n;
    for (long i = 0; same && i < n; ++i)
        same = tabs_[(size_t)i]->getName() == juce::String::fromUTF8(atom_getsym(av + i)->name);
    if (!same) {
        tabs_.clear();
        for (long i = 0; i < n; ++i) {
            symbol *tab = atom_getsym(av + i);
            auto b = std::make_unique<DrawerTab>(juce::String::fromUTF8(tab->name));
            // The mark follows the controller's active view name, set further down, and not the
            // click itself.
            b->setClickingTogglesState(false);
            b->setWantsKeyboardFocus(false);
            object *dc = drawerController_;
            /* the mappings and search tools have their own entry points */
            b->onClick = [dc, tab] {
                if (tab == gensym_tr("Mappings"))
                    drawercontroller_mappings(dc);
                else if (tab == gensym_tr("Search"))
                    drawercontroller_search(dc);
                else
                    drawercontroller_clicked(dc, tab);
            };
            addAndMakeVisible(*b);
            tabs_.push_back(std::move(b));
        }
    }
    // By now there is one button for each listed tab. Symbols are unique for their text, so
    // comparing pointers is enough, and no notification is sent because marking a tab is not a
    // click.
    for (long i = 0; i < n; ++i)
        tabs_[(size_t)i]->setToggleState(atom_getsym(av + i) == active, juce::dontSendNotification);
    // The attribute call allocated this array for the caller, so it is released after its last
    // use.
    sysmem_freeptr(av);
    // New buttons have no bounds yet, and the drawer's own size need not have changed.
    resized();
}

/* The row's tabs share its width in proportion to their titles, in a type
 * made smaller (down to a least size) until every title fits. */
void DrawerComponent::resized()
{
    juce::Rectangle<int> area = getLocalBounds();
    juce::Rectangle<int> row = area.removeFromTop(tabRowHeight);
    const size_t n = tabs_.size();
    std::vector<float> widths(n);
    auto measure = [&](float height) {
        const juce::Font font(height);
        float total = 0;
        for (size_t i = 0; i < n; ++i)
            total += widths[i] = font.getStringWidthFloat(tabs_[i]->getButtonText()) + DrawerTab::padding;
        return total;
    };
    float height = DrawerTab::fontHeight, total = measure(height);
    // Padding does not shrink with the type, so it is left out of both the room and the text
    // before they are compared.
    const float room = (float)row.getWidth() - (float)n * DrawerTab::padding, text = total - (float)n * DrawerTab::padding;
    if (total > (float)row.getWidth() && text > 0) {
        // Rounds down to a quarter point so the titles do not overshoot. Four tabs totalling 260
        // in a row of 200 give room 160 and text 220: 13 * 160 / 220 is 9.45, which becomes 9.25.
        // Below 9 the least size holds and titles may not fit.
        height = std::max(DrawerTab::leastFontHeight, std::floor(height * std::max(room, 0.0f) / text * 4) / 4);
        total = measure(height);
    }
    float taken = 0;
    int x = row.getX();
    for (size_t i = 0; i < n; ++i) {
        taken += widths[i];
        // Each right edge is rounded from the running total, not each width, so no gaps build up
        // and the last tab ends at the row's edge. Three equal tabs in 100 pixels end at 33, 67
        // and 100.
        const int right = row.getX() + (int)std::lround(row.getWidth() * taken / std::max(total, 1.0f));
        DrawerTab *tab = tabs_[i].get();
        tab->textHeight = height;
        tab->setBounds(x, row.getY(), right - x, row.getHeight());
        x = right;
    }
    // Whatever is left under the tab row: a drawer 500 high gives the content 476.
    if (content_)
        content_->setBounds(area);
}

void DrawerComponent::paint(juce::Graphics &g) { g.fillAll(juce::Colour(0xfff0f0f0)); }

/* ---- the click screen ---- */

PatcherFrameClickScreenComponent::PatcherFrameClickScreenComponent(PatcherFrameComponent *frame, object *owner)
    : frame_(frame), owner_(owner)
{
    // The screen takes the clicks itself, so they do not reach what lies beneath it.
    setInterceptsMouseClicks(true, false);
}

void PatcherFrameClickScreenComponent::mouseDown(const juce::MouseEvent &)
{
    (void)frame_;
    // The owner is a plain pointer that the screen does not keep alive, so it is checked at each
    // click.
    if (owner_ && object_valid(owner_))
        object_method(owner_, VEK_SYM("clickinscreen"));
}
