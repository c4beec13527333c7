/* The desktop window of a window object. Style changes (floating, plain
 * border, HUD, title-bar buttons) all end in recreateDesktopWindow, which
 * removes the native window and adds it again with the new style; while
 * recreation is disabled they only set one request, served once when it
 * is enabled again. The cascade table counts the windows at each of the
 * six cascade positions; a window holds its position until it is moved,
 * hidden or destroyed. */
#include "ui/windows/VekTopLevelWindow.h"
#include "ui/windows/jwind_private.h"
#include "ui/windows/platform.h"
#include "graphics/jgraphics_juce.h"

#include <algorithm>
#include <cmath>

namespace {

// Ties a JUCE document window to two kernel objects: the window object, told of closing and
// activation, and its owner, which supplies content, title, file and background. Bounds are
// converted between the content's rectangle and the component's, with the native frame counted
// separately because it lies outside the component. Since the window manager frames a window some
// time after it is created, placeUnframed_ remembers the wanted position until a per-frame
// callback finds the frame. The cascade counts are shared by all windows.
signed char s_cascade[VekTopLevelWindow::cascadeSlots];
bool s_settingtitle;

/* The native title bar's height is the window manager's; the toolkit's
 * own title bar takes this one when the native one is off. */
constexpr int toolkitTitleBarHeight = 26;

juce::Rectangle<double> owner_rect(object *owner, const char *name)
{
    // The zeros stand when there is no owner, which placeAtCascade reads as a window without a
    // position.
    double r[4] = {0, 0, 0, 0};
    if (owner)
        object_attr_getdouble_array(owner, gensym(name), 4, r);
    return {r[0], r[1], r[2], r[3]};
}

juce::Rectangle<int> main_user_area()
{
    const auto *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return d ? d->userArea : juce::Rectangle<int>();
}

juce::BorderSize<int> frame_of(juce::ComponentPeer *peer)
{
    if (!peer)
        return {};
    auto frame = peer->getFrameSizeIfPresent();
    return frame ? *frame : juce::BorderSize<int>();
}

/* Clamps one extent into [lo, hi], never below 0. */
int clamp_extent(int v, int lo, int hi) { return std::max(0, std::min(std::max(v, lo), hi)); }

} // namespace

/* ---- the constrainer ---- */

VekTopLevelWindow::PatcherBoundsConstrainer::PatcherBoundsConstrainer(object *owner)
{
    juce::Component *frame = nullptr;
    // The owner is asked only if it has the method; otherwise the frame stays null and checkBounds
    // uses JUCE's own limits.
    if (owner && zgetfn(owner, VEK_SYM("getframecomponent")))
        object_method(owner, VEK_SYM("getframecomponent"), &frame);
    frame_ = frame;
}

void VekTopLevelWindow::PatcherBoundsConstrainer::checkBounds(juce::Rectangle<int> &bounds,
                                                                const juce::Rectangle<int> &previous,
                                                                const juce::Rectangle<int> &limits, bool top,
                                                                bool left, bool bottom, bool right)
{
    juce::Component *framecomponent = frame_.getComponent();
    auto *frame = dynamic_cast<PatcherFrameBounds *>(framecomponent);
    if (!framecomponent || !frame) {
        ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, top, left, bottom, right);
        return;
    }
    juce::ComponentPeer *peer = framecomponent->getPeer();
    auto *window = framecomponent->findParentComponentOfClass<VekTopLevelWindow>();
    // Without a native window or a parent window the conversions below have nothing to work from,
    // so the bounds pass unchanged.
    if (!peer || !window)
        return;
    auto nativeframe = frame_of(peer);
    // The size limits apply to the patcher area, not to the whole window. The bounds are therefore
    // peeled in order: native frame, then title and menu bar, then whatever the patcher frame puts
    // around the patcher. After clamping, the same layers are added back in reverse.
    juce::Rectangle<int> r = nativeframe.subtractedFrom(bounds);
    r = frame->getPatcherComponentBoundsForPatcherFrameComponentBounds(window->getContentComponentBoundsForBounds(r));
    // The edge being dragged gives way and the opposite one stays. With a minimum of 50, a height
    // of 30 and a bottom at 400, the top becomes 350; clamping the height alone would push the
    // bottom down instead.
    if (top)
        r.setTop(r.getBottom() - clamp_extent(r.getHeight(), getMinimumHeight(), getMaximumHeight()));
    if (left)
        r.setLeft(r.getRight() - clamp_extent(r.getWidth(), getMinimumWidth(), getMaximumWidth()));
    if (right)
        r.setWidth(clamp_extent(r.getWidth(), getMinimumWidth(), getMaximumWidth()));
    if (bottom)
        r.setHeight(clamp_extent(r.getHeight(), getMinimumHeight(), getMaximumHeight()));
    r = window->getBoundsForContentComponentBounds(frame->getBoundsForPatcherComponentBounds(r).toDouble());
    bounds = nativeframe.addedTo(r);
}

/* ---- construction ---- */

VekTopLevelWindow::VekTopLevelWindow(object *window, object *owner)
    : DocumentWindow("", juce::Colours::white, DocumentWindow::allButtons, false), window_(window), owner_(owner),
      constrainer_(owner)
{
    // Read before the native title bar is switched on, after which JUCE reports 0. If the value is
    // not above 0, applyTitleBar falls back to toolkitTitleBarHeight.
    titleBarHeight_ = getTitleBarHeight();
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    constrainer_.setSizeLimits(50, 50, 32768, 32768);
    setConstrainer(&constrainer_);
    applyMenuBar();
    // Placed while there is no native window yet, so addToDesktop below creates it at the right
    // position. The base constructor was told not to add itself for this reason.
    int slot = placeAtCascade();
    vek_x11_ignore_root_structure();
    vek_x11_prepare_keys();
    addToDesktop(getDesktopWindowStyleFlags());
    // Runs with the display's refresh. The window manager's frame arrives at a time no call here
    // can wait for, so placeFramed is tried again each time; it returns at once when no placement
    // is pending.
    queueWatch_ = juce::VBlankAttachment(this, [this] {
        placeFramed();
        vek_x11_take_exposures(this);
        vek_x11_dispatch_queued_soon();
    });
    if (slot != noCascadeSlot) {
        ++s_cascade[slot];
        cascadeSlot_ = slot; /* held from here on, so placing it was no move */
    }
    updateTitle();
    editedMark_ = jwind_owner_flag((t_jwind *)window_, "dirty");
    if (editedMark_)
        showEditedStatus();
    updateBackgroundColor();
}

VekTopLevelWindow::~VekTopLevelWindow()
{
    // Stopped first, because the callback uses this window and must not run while it is taken
    // apart.
    queueWatch_ = {};
    cancelPendingUpdate();
    setVisible(false);
    clearActiveWindow();
    // The content belongs to the owner, so it is let go before the base class is destroyed.
    clearContentComponent();
    freeCascadeSlot();
    removeFromDesktop();
}

int VekTopLevelWindow::placeAtCascade()
{
    juce::Rectangle<double> r = owner_rect(owner_, "windowrect");
    int slot = noCascadeSlot;
    // A position of exactly (0, 0) means the owner has none, and the least used slot is taken, the
    // lowest one on a tie. With counts 1, 1, 0, 0, 0, 0 and a user area starting at (0, 0), slot 2
    // puts the content at (75, 97).
    if (r.getX() == 0 && r.getY() == 0) {
        slot = 0;
        for (int i = 1; i < cascadeSlots; ++i)
            if (s_cascade[i] < s_cascade[slot])
                slot = i;
        juce::Rectangle<int> area = main_user_area();
        r.setPosition(area.getX() + 25 + 25 * slot, area.getY() + 47 + 25 * slot);
    }
    setBounds(getBoundsForContentComponentBounds(r));
    // Returned, not counted: setBounds calls moved(), which gives up a held slot, so the
    // constructor takes it once the window is in place.
    return slot;
}

void VekTopLevelWindow::freeCascadeSlot()
{
    // Moving, hiding and destroying all come here, and this test makes the count go down once per
    // window held.
    if (cascadeSlot_ == noCascadeSlot)
        return;
    --s_cascade[cascadeSlot_];
    cascadeSlot_ = noCascadeSlot;
}

int VekTopLevelWindow::getCascadeCount(int slot)
{
    return slot >= 0 && slot < cascadeSlots ? s_cascade[slot] : 0;
}

bool VekTopLevelWindow::isSettingTitle() { return s_settingtitle; }

/* ---- bounds ---- */

juce::Rectangle<int> VekTopLevelWindow::getBoundsForContentComponentBounds(juce::Rectangle<double> r) const
{
    // Adds the title and menu bar above the content. With a 26 pixel toolkit title bar and no
    // menu, content at (100, 100) sized 400 by 300 gives a window at (100, 74) sized 400 by 326. A
    // native title bar counts 0, as it lies outside the component. The cast is there because
    // JUCE's getBorderThickness is not const.
    auto border = const_cast<VekTopLevelWindow *>(this)->getBorderThickness();
    int title = isUsingNativeTitleBar() ? 0 : getTitleBarHeight();
    int menu = getMenuBarComponent() ? getMenuBarComponent()->getHeight() : 0;
    juce::Rectangle<int> c = r.toNearestInt();
    return {c.getX() - border.getLeft(), c.getY() - title - menu - border.getTop(),
            c.getWidth() + border.getLeftAndRight(),
            border.getTop() + std::max(0, title + menu + c.getHeight()) + border.getBottom()};
}

juce::Rectangle<int> VekTopLevelWindow::getContentComponentBoundsForBounds(juce::Rectangle<int> b) const
{
    // The inverse of the conversion above: (100, 74) sized 400 by 326 gives back (100, 100) sized
    // 400 by 300. A change to one must be made in the other, or windows would drift when their
    // bounds are converted and back.
    auto border = const_cast<VekTopLevelWindow *>(this)->getBorderThickness();
    int title = isUsingNativeTitleBar() ? 0 : getTitleBarHeight();
    int menu = getMenuBarComponent() ? getMenuBarComponent()->getHeight() : 0;
    return {b.getX() + border.getLeft(), b.getY() + title + menu + border.getTop(),
            b.getWidth() - border.getLeftAndRight(),
            std::max(0, b.getHeight() - title - menu) - border.getTopAndBottom()};
}

// No border of the component's own, so the two conversions differ by the title and menu bar alone.
juce::BorderSize<int> VekTopLevelWindow::getBorderThickness() { return {}; }

/* ---- following the owner ---- */

void VekTopLevelWindow::setName(const juce::String &name)
{
    // Raised just for the base call, so code reached from it can ask isSettingTitle and tell this
    // change from others.
    s_settingtitle = true;
    DocumentWindow::setName(name);
    s_settingtitle = false;
    // The base call writes the bare name to the native window, so the mark has to be put back.
    showEditedStatus();
}

/* X11 windows have no edited status of their own: the title shows it. */
void VekTopLevelWindow::showEditedStatus()
{
    auto *peer = getPeer();
    if (!peer)
        return;
    peer->setDocumentEditedStatus(editedMark_);
    peer->setTitle(editedMark_ ? "*" + getName() : getName());
}

void VekTopLevelWindow::updateTitle()
{
    symbol *title = jwind_owner_sym(owner_, "title");
    setName(juce::String::fromUTF8(title->name));
    setProxyIcon();
}

void VekTopLevelWindow::updateDirty()
{
    // The flag is read from the window object, while the title comes from the owner.
    bool dirty = jwind_owner_flag((t_jwind *)window_, "dirty");
    if (dirty == editedMark_)
        return;
    editedMark_ = dirty;
    showEditedStatus();
    repaint();
}

juce::Colour VekTopLevelWindow::getOwnerBackgroundColor() const
{
    if (!owner_)
        return juce::Colour((juce::uint8)0, (juce::uint8)0, (juce::uint8)0, (juce::uint8)0);
    double rgba[4];
    // White stands when the owner does not give all four components.
    juce::Colour c = juce::Colours::white;
    if (object_attr_getdouble_array(owner_, VEK_SYM("bgcolor"), 4, rgba) == 4)
        c = juce_color_from_jrgba({rgba[0], rgba[1], rgba[2], rgba[3]});
    // These cases keep the owner's alpha. The last clause serves recreateDesktopWindow, which asks
    // for the colour after the native window is gone: isFullScreen() then answers false, and the
    // flag itself must be consulted.
    if (plainBorder_ || isFullScreen() || (!isOnDesktop() && reallyFullScreen_))
        return c;
    if (object_attr_getlong(owner_, VEK_SYM("enabletransparentbgwithtitlebar")))
        return c;
    // Under an ordinary title bar the alpha is dropped, so the window is opaque whatever the
    // owner's colour says.
    return c.withAlpha(1.0f);
}

void VekTopLevelWindow::updateBackgroundColor()
{
    juce::Colour c = getOwnerBackgroundColor();
    // Whether a window is opaque is part of its native style flags. A colour of the same kind is
    // just set; a change between opaque and transparent needs a new native window.
    if (c.isOpaque() == isOpaque())
        setBackgroundColour(c);
    else
        recreateDesktopWindow();
}

void VekTopLevelWindow::handleAsyncUpdate() { updateBackgroundColor(); }

void VekTopLevelWindow::paint(juce::Graphics &) {}

/* ---- showing and hiding ---- */

void VekTopLevelWindow::makeVisible()
{
    if (!owner_)
        return;
    // The owner writes its component through the pointer; null stays if it has none, and the
    // present content is then kept.
    juce::Component *content = nullptr;
    object_method(owner_, VEK_SYM("getcomponent"), &content);
    if (content) {
        // The content takes the window's size; the false below tells JUCE not to fit the window to
        // the content.
        content->setSize(getWidth(), getHeight());
        setContentNonOwned(content, false);
    }
    // About to be shown without a frame: the position is noted so placeFramed can restore it once
    // the frame is there.
    if (!isVisible() && getPeer() && !getPeer()->getFrameSizeIfPresent())
        placeUnframed_ = getPosition();
    setVisible(true);
    bringToFrontWithFocus();
    setBroughtToFrontOnMouseClick(true);
}

void VekTopLevelWindow::bringToFrontWithFocus()
{
    toFront(true);
    if (auto *peer = getPeer())
        nativewindows_raise(peer->getNativeHandle());
}

void VekTopLevelWindow::updateComponent()
{
    if (!owner_)
        return;
    juce::Component *content = nullptr;
    object_method(owner_, VEK_SYM("getcomponent"), &content);
    // Unlike makeVisible, this passes on a null component too, which leaves the window empty.
    setContentNonOwned(content, false);
}

void VekTopLevelWindow::makeInvisible()
{
    // The native window is kept and merely hidden. The content is released and fetched again by
    // makeVisible, but the cascade slot is not taken again.
    setVisible(false);
    clearActiveWindow();
    clearContentComponent();
    freeCascadeSlot();
}

void VekTopLevelWindow::clearActiveWindow() { jwind_checkactive((t_jwind *)window_); }

void VekTopLevelWindow::moved()
{
    DocumentWindow::moved();
    freeCascadeSlot();
    placeFramed();
}

/* A window placed before the window manager framed it is moved to that
 * place once it is framed: the window manager put its frame there. Until
 * then every move is the program's. */
void VekTopLevelWindow::placeFramed()
{
    if (!placeUnframed_ || !getPeer())
        return;
    // Still unframed, so the latest position becomes the one to restore.
    if (!getPeer()->getFrameSizeIfPresent()) {
        placeUnframed_ = getPosition();
        return;
    }
    const juce::Point<int> at = *placeUnframed_;
    // Cleared before the move, since a move reported through moved() comes back into this function
    // and would otherwise place the window again.
    placeUnframed_.reset();
    vek_x11_place_framed(this, at.x, at.y);
}

void VekTopLevelWindow::closeButtonPressed()
{
    /* a part of the window held modal (a long paste running) ends first */
    if (juce::Component *modal = juce::Component::getCurrentlyModalComponent())
        if (isParentOf(modal))
            return;
    jwind_closeprocedure((t_jwind *)window_);
}

/* ---- full screen and maximise ---- */

bool VekTopLevelWindow::isFullScreen() const
{
    // Without a native window the answer is false even when reallyFullScreen_ is set; code that
    // removes the window must ask beforehand.
    if (!getPeer())
        return false;
    return reallyFullScreen_ || juce::Desktop::getInstance().getKioskModeComponent() == this;
}

/* On X11 the toolkit's full screen fills the display's user area, which
 * is the maximised state here; real full screen covers the whole display. */
void VekTopLevelWindow::setReallyFullScreen(bool on)
{
    // Taken before the flag changes, so that a repeated call neither overwrites the saved bounds
    // nor notifies twice.
    bool was = isFullScreen();
    reallyFullScreen_ = on;
    if (getPeer() && on && !was) {
        boundsBeforeFullScreen_ = getBounds();
        if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds()))
            setBounds(d->totalArea);
    } else if (getPeer() && !on && was && !boundsBeforeFullScreen_.isEmpty()) {
        setBounds(boundsBeforeFullScreen_);
    }
    // Compares the states, not the argument: without a native window both are false and nobody is
    // notified.
    if (was != isFullScreen())
        fullScreenChanged(on);
}

void VekTopLevelWindow::setMaximised(bool on)
{
    if (auto *peer = getPeer())
        peer->setFullScreen(on);
}

bool VekTopLevelWindow::isMaximised() const { return getPeer() && getPeer()->isFullScreen(); }

void VekTopLevelWindow::fullScreenChanged(bool on)
{
    if (owner_)
        object_notify(owner_, on ? VEK_SYM("fullscreen_entered") : VEK_SYM("fullscreen_exited"), nullptr);
    object_attr_touch(window_, VEK_SYM("fullscreen"));
}

void VekTopLevelWindow::setTopmost(bool on) { setAlwaysOnTop(on); }

void VekTopLevelWindow::moveIfOffDisplay()
{
    auto *peer = getPeer();
    if (!peer)
        return;
    auto frame = frame_of(peer);
    // The part that must stay reachable: the native title strip when there is one, otherwise the
    // whole window.
    juce::Rectangle<int> strip(getX() - frame.getLeft(), getY() - frame.getTop(),
                               getWidth() + frame.getLeftAndRight(), frame.getTop() ? frame.getTop() : getHeight());
    juce::Rectangle<int> box;
    bool any = false;
    for (const auto &d : juce::Desktop::getInstance().getDisplays().displays) {
        juce::Rectangle<int> piece = strip.getIntersection(d.userArea);
        if (piece.isEmpty())
            continue;
        box = any ? box.getUnion(piece) : piece;
        any = true;
    }
    // At least 50 pixels each way must show, or the strip's full extent if that is smaller. An 800
    // wide window with a 30 pixel title needs all 30 in height and 50 in width; with 40 showing at
    // a screen's edge it is moved. The union lets a strip that spans two displays count as one
    // piece.
    if (box.getHeight() < std::min(strip.getHeight(), 50) || box.getWidth() < std::min(strip.getWidth(), 50))
        setTopLeftPosition(main_user_area().getTopLeft() + juce::Point<int>(100, 100));
}

/* ---- styles and recreation ---- */

int VekTopLevelWindow::getDesktopWindowStyleFlags() const
{
    int flags = DocumentWindow::getDesktopWindowStyleFlags();
    // isOpaque() follows the background colour, so that colour has to be set before these flags
    // are asked for.
    if (isOpaque())
        flags |= juce::ComponentPeer::windowHasDropShadow;
    else
        flags |= juce::ComponentPeer::windowIsSemiTransparent;
    if (floating_)
        flags |= floatingStyle;
    if (plainBorder_)
        flags |= plainBorderStyle;
    if (hud_)
        flags |= hudStyle;
    return flags;
}

void VekTopLevelWindow::setRecreateDisabled(bool on)
{
    recreateDisabled_ = on;
    if (!on && recreateRequested_) {
        recreateRequested_ = false;
        recreateDesktopWindow();
    }
}

void VekTopLevelWindow::setFloating(bool on)
{
    if (floating_ == on)
        return;
    floating_ = on;
    recreateDesktopWindow();
}

void VekTopLevelWindow::setPlainBorder(bool on)
{
    if (plainBorder_ == on)
        return;
    plainBorder_ = on;
    recreateDesktopWindow();
}

void VekTopLevelWindow::setHud(bool on)
{
    hud_ = on;
    recreateDesktopWindow();
}

void VekTopLevelWindow::setButtonFlags(bool zoom, bool close, bool minimise)
{
    zoomButton_ = zoom;
    closeButton_ = close;
    minimiseButton_ = minimise;
    recreateDesktopWindow();
}

void VekTopLevelWindow::applyTitleBar()
{
    // titleBarHeight_ is left alone here, so the title bar regains its height when the plain
    // border is turned off.
    if (plainBorder_) {
        setTitleBarHeight(0);
        setUsingNativeTitleBar(false);
        setTitleBarButtonsRequired(0, false);
        return;
    }
    setUsingNativeTitleBar(true);
    setTitleBarHeight(titleBarHeight_ > 0 ? titleBarHeight_ : toolkitTitleBarHeight);
    // A window that cannot be resized gets no maximise button, whatever was asked for.
    int buttons = (closeButton_ ? closeButton : 0) | (zoomButton_ && isResizable() ? maximiseButton : 0) |
                  (minimiseButton_ ? minimiseButton : 0);
    setTitleBarButtonsRequired(buttons, false);
}

void VekTopLevelWindow::applyMenuBar()
{
    auto *model = wantsMenu() ? (juce::MenuBarModel *)vekwindows_menubarmodel() : nullptr;
    auto *bar = dynamic_cast<juce::MenuBarComponent *>(getMenuBarComponent());
    // The bar is judged by its model, and no bar counts as a null model, so a call that changes
    // nothing leaves the bar and its key listener in place.
    if ((bar ? bar->getModel() : nullptr) == model)
        return;
    setMenuBar(model);
    if (auto *own = model ? (juce::Component *)vekwindows_makemenubar(model) : nullptr)
        setMenuBarComponent(own); /* the menus' own bar in place of the toolkit's */
    // The old listener is removed before the pointer is replaced, as the pointer is what it is
    // removed by.
    if (menuKeys_)
        removeKeyListener(menuKeys_);
    menuKeys_ = model ? (juce::KeyListener *)vekwindows_menukeylistener() : nullptr;
    if (menuKeys_)
        addKeyListener(menuKeys_);
}

void VekTopLevelWindow::recreateDesktopWindow()
{
    // With no native window there is nothing to rebuild; the new settings are used when one is
    // made.
    if (!isOnDesktop())
        return;
    if (recreateDisabled_) {
        recreateRequested_ = true;
        return;
    }
    // Visibility and full screen are both noted before the step that destroys them: hiding for the
    // first, removeFromDesktop for the second.
    bool visible = isVisible();
    if (owner_)
        object_method(owner_, VEK_SYM("recreate_invis"));
    setVisible(false);
    bool fullscreen = isFullScreen();
    removeFromDesktop();
    // Colour, title bar and menu bar come before addToDesktop, because the style flags are
    // computed from them and from the fields already set.
    setBackgroundColour(getOwnerBackgroundColor());
    applyTitleBar();
    applyMenuBar();
    addToDesktop(getDesktopWindowStyleFlags());
    // The new native window has no frame yet, so its position waits for placeFramed.
    placeUnframed_ = getPosition();
    setAlwaysOnTop(floating_);
    // The title and the edited mark live in the native window and must be given to the new one.
    showEditedStatus();
    if (visible)
        bringToFrontWithFocus();
    if (!plainBorder_ && !fullscreen && !floating_ && !single_check())
        setProxyIcon();
    if (fullscreen || reallyFullScreen_) {
        // Cleared so that setReallyFullScreen sees a change from off to on; with the flag still
        // set it would take the window as already full screen and not resize it.
        reallyFullScreen_ = false;
        setReallyFullScreen(true);
    }
    setVisible(visible);
    // Closes the pair begun by "recreate_invis"; the owner hears it after the window's visibility
    // is restored.
    if (owner_)
        object_method(owner_, VEK_SYM("recreate_vis"));
}

void VekTopLevelWindow::setProxyIcon()
{
    if (!owner_ || !getPeer())
        return;
    symbol *path = jwind_owner_sym(owner_, "filepath");
    if (!*path->name || object_attr_getlong(owner_, VEK_SYM("titleoverride")))
        return;
    short folder = 0;
    char name[VEK_PATH_MAX] = "";
    // A path that cannot be resolved, here or in the platform conversion below, leaves the earlier
    // represented file as it was.
    if (path_frompathname(path->name, &folder, name) != 0 || !*name)
        return;
    char native[VEK_PATH_MAX] = ""; /* the file system's own path, as the toolkit takes files */
    if (path_toabsoluteplatformpath(folder, name, native, 0) != 0)
        return;
    representedFile_ = juce::File(juce::String::fromUTF8(native));
    getPeer()->setRepresentedFile(representedFile_);
    showEditedStatus();
}

bool VekTopLevelWindow::wantsMenu() const
{
    if (floating_ || plainBorder_)
        return false;
    // The user's wish counts only outside full screen, and floating or plain-bordered windows have
    // already been refused.
    return window_ && ((t_jwind *)window_)->w_userwantsmenu && !isFullScreen();
}

void VekTopLevelWindow::updateUserWantsMenu()
{
    // Rebuilds when the bar's presence differs from what is wanted; recreateDesktopWindow then
    // applies the menu bar.
    if (wantsMenu() != (getMenuBarComponent() != nullptr))
        recreateDesktopWindow();
}

bool VekTopLevelWindow::externalEditorEnabled() const { return *jwind_owner_sym(owner_, "filepath")->name != 0; }

/* ---- activation ---- */

void VekTopLevelWindow::broughtToFront()
{
    DocumentWindow::broughtToFront();
    // Brings the kernel's record up to date when a raised window is not the one it knows as
    // active. The call checks isActiveWindow() itself, so a window raised without becoming active
    // is not recorded as active.
    if (jwind_vek_activewindow() != window_)
        activeWindowStatusChanged();
}

void VekTopLevelWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();
    auto *x = (t_jwind *)window_;
    if (isActiveWindow()) {
        x->w_active = 1;
        // Set on activation and not cleared on deactivation below; the next window to become
        // active replaces it.
        jwind_vek_setwindow("activewindow", window_);
        if (x->w_commandtarget)
            object_method(x->w_commandtarget, VEK_SYM("activate"), (void *)(t_ptr_int)-1);
        // A floating window leaves this entry alone, so it goes on naming the last ordinary window
        // while a palette has the focus.
        if (!floating_)
            jwind_vek_setwindow("activenonfloatingwindow", window_);
        // After both entries are set, so that a menu update reading them finds the new window.
        vekwindows_menuupdate();
    } else {
        x->w_active = 0;
        if (x->w_commandtarget)
            object_method(x->w_commandtarget, VEK_SYM("activate"), (void *)(t_ptr_int)0);
    }
    repaint();
}
