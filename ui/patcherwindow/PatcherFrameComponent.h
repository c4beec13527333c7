/* The frame of a patcher window: the content component that surrounds a
 * view's canvas with four toolbars, the find bar and the message bar (which
 * slide in under the top toolbar), a drawer on the right behind a divider,
 * and an optional click screen. Files and text dropped on the window, and
 * drags inside the application, reach the active view as drag messages. The frame owns the geometry of all of them:
 * it lays them out, converts between the canvas's bounds and its own, and
 * animates the window (or, where the window cannot grow, only the canvas)
 * when a toolbar is pinned or unpinned, the toolbar mode changes or the
 * drawer opens or closes.
 *
 * The view makes the frame for a window of its own and frees it with itself;
 * the canvas stays the view's. Everything here runs on the main thread. */
#ifndef VEK_UI_PATCHERWINDOW_PATCHERFRAMECOMPONENT_H
#define VEK_UI_PATCHERWINDOW_PATCHERFRAMECOMPONENT_H
#include "kernel/vek.h"
#include "ui/drag/DragRecipient.h"
#include "ui/widgets/DividerComponent.h"
#include "ui/widgets/MessageBarComponent.h"
#include "ui/widgets/favoritesave.h"
#include "ui/windows/VekTopLevelWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FindComponent;
class SaveByNameComponent;
class PatcherFrameComponent;
class PatcherToolbarComponent;
class PatcherTabbedComponent;

/* Keeps one edge of target on an edge of tracked: 0 target's right on
 * tracked's left, 1 its left on tracked's right, 2 its bottom on tracked's
 * top, 3 its top on tracked's bottom; keepSize moves instead of resizing. */
class ComponentPositioner : public juce::ComponentListener {
public:
    ComponentPositioner(juce::Component *tracked, juce::Component *target, int edge, bool keepSize);
    ~ComponentPositioner() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override { updateBounds(); }
    void updateBounds();
    void setOffset(int offset) { offset_ = offset; }
    int getOffset() const { return offset_; }

private:
    juce::Component::SafePointer<juce::Component> tracked_;
    juce::Component *target_;
    int edge_;
    bool keepSize_;
    int offset_ = 0;
};

/* Fills the frame and remembers which component inside it had the focus. */
class PatcherFrameComponentFocusContainer : public juce::Component, public juce::FocusChangeListener {
public:
    explicit PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame);
    ~PatcherFrameComponentFocusContainer() override;
    void focusGained(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void globalFocusChanged(juce::Component *component) override;

private:
    PatcherFrameComponent *frame_;
    juce::Component::SafePointer<juce::Component> lastFocus_;
};

/* The slot of the find bar or the message bar: it lies behind the
 * component above while hidden (offset −height) and under it when shown. */
class PatcherFrameBarContainerComponent : public juce::Component {
public:
    PatcherFrameBarContainerComponent(PatcherFrameComponent *frame, juce::Component *above, juce::Component *bar);
    void paint(juce::Graphics &) override {}
    void resized() override;
    bool hasBar() const { return bar_ != nullptr; }
    bool isShown() const { return shown_; }
    /* The bar's state changes; animated over ms, at once when ms is 0. */
    void slide(bool shown, int ms);
    void place();
    void setBarComponent(juce::Component *bar);

private:
    PatcherFrameComponent *frame_;
    bool shown_ = false;
    juce::Component *bar_ = nullptr;
    std::unique_ptr<ComponentPositioner> leftPositioner_, topPositioner_, rightPositioner_;
};

/* A tab of the drawer's row. */
class DrawerTab : public juce::Button {
public:
    explicit DrawerTab(const juce::String &title);
    void paintButton(juce::Graphics &g, bool over, bool down) override;
    static constexpr float fontHeight = 13.0f, leastFontHeight = 9.0f, padding = 10.0f;
    float textHeight = fontHeight;
};

/* The sidebar on the right of the window: a row of the drawer
 * controller's tabs (a click chooses the tab's tool) over the tool view's
 * content. */
class DrawerComponent : public juce::Component {
public:
    explicit DrawerComponent(PatcherFrameComponent *frame);
    void setContentComponent(juce::Component *component);
    juce::Component *getContentComponent() const { return content_.getComponent(); }
    void resized() override;
    void paint(juce::Graphics &g) override;
    int getStoredWidth() const { return storedWidth_; }
    void setStoredWidth(int w) { storedWidth_ = w; }
    /* The tab row read again from the controller, the chosen tab marked. */
    void refreshTabs();
    juce::Button *getTab(int i) const { return i >= 0 && i < (int)tabs_.size() ? tabs_[(size_t)i].get() : nullptr; }
    int getNumTabs() const { return (int)tabs_.size(); }
    static constexpr int tabRowHeight = 24;

private:
    PatcherFrameComponent *frame_;
    juce::Component::SafePointer<juce::Component> content_;
    object *drawerController_;
    int storedWidth_;
    std::vector<std::unique_ptr<DrawerTab>> tabs_;
};

/* Catches clicks over the patcher area for its owner ("clickinscreen"). */
class PatcherFrameClickScreenComponent : public juce::Component {
public:
    PatcherFrameClickScreenComponent(PatcherFrameComponent *frame, object *owner);
    void mouseDown(const juce::MouseEvent &) override;
    object *getOwner() const { return owner_; }

private:
    PatcherFrameComponent *frame_;
    object *owner_;
};

class PatcherFrameComponent : public juce::Component,
                              public juce::ComponentListener,
                              public juce::ChangeListener,
                              public MessageBarComponentListener,
                              public DividerComponentListener,
                              public PatcherFrameBounds,
                              public DragRecipient,
                              public SaveByNameHost {
public:
    static constexpr int dividerWidth = 3;
    static constexpr int windowAnimationMs = 200;

    explicit PatcherFrameComponent(object *patcherview);
    ~PatcherFrameComponent() override;

    object *getPatcherview() const { return patcherview_; }
    /* The current tab's view while the patcher shows tabs, else the frame's own. */
    object *getActivePatcherview() const;
    juce::Component *getActivePatcherComponent() const;
    juce::Component *getContentComponent() const { return patcherComponent_.getComponent(); }
    /* While the patcher's tab list is not empty, the tabs stand in for the canvas. */
    void updateTabs();
    PatcherTabbedComponent *getTabHolder() const { return tabbed_.get(); }

    /* 0 toolbars hidden, 1 always shown, 2 pinnable. */
    void setToolbarMode(int mode, bool animate);
    int getToolbarMode() const { return toolbarMode_; }
    PatcherToolbarComponent *getToolbar(int position) const;
    void setFindVisible(bool visible, bool selectAllVisible);
    bool isFindVisible() const;
    void cancelCurrentWindowAnimation();
    void updateWindowBounds();
    juce::Component *getToolbarItemForCommand(symbol *name, int *position = nullptr) const;
    /* A repaint wholly within c, an opaque component inside the frame with
     * nothing shown over it, is painted from the frame straight into c: the
     * levels between would each find their part covered by c and paint only
     * c. For what repaints small parts often, like an output meter; the
     * levels between must not paint over their children. */
    void setPaintedDirectly(juce::Component *c, bool on);
    /* Shows the frame's save-by-name bar for the owner. */
    void showSaveByName(object *owner) override;
    SaveByNameComponent *getSaveByName() const { return saveByName_.get(); }
    void openDrawer(juce::Component *component);
    void closeDrawer();
    bool isDrawerOpen() const { return drawerOpen_; }
    int getDrawerWidth() const;
    DrawerComponent *getDrawer() const { return drawer_.get(); }
    DividerComponent *getDivider() const { return divider_.get(); }
    void layout(int dragWidth);
    void resized() override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() const;
    bool anyTopBarsHaveFocus() const;
    void updateObtrusiveErrors();
    void addClickScreen(object *owner, juce::BorderSize<int> insets);
    void removeClickScreen();
    PatcherFrameClickScreenComponent *getClickScreen() const { return clickScreen_.get(); }
    void sizeClickScreen();
    MessageBarComponent &getMessageBar() { return *messageBar_; }
    PatcherFrameBarContainerComponent &getMessageBarContainer() { return *messageBarContainer_; }
    PatcherFrameBarContainerComponent &getFindBarContainer() { return *findBarContainer_; }
    /* Made when the find bar first opens: its text editor, like every one,
     * listens to every mouse, which keeps the toolkit polling the pointer. */
    FindComponent &getFindComponent();
    /* The bar when it has been made, else null. */
    FindComponent *getFindComponentIfMade() const { return findComponent_.get(); }

    /* The toolbars' part in the layout. */
    bool isWindowAnimating() const { return windowAnimating_; }
    void setAnimatingComponent(juce::Component *c) { animatingComponent_ = c; }
    juce::Component *getAnimatingComponent() const { return animatingComponent_; }
    bool isPeerFullScreen() const;
    /* Every toolbar rebuilds its items (the view's "refreshtoolbars"). */
    void refreshToolbars();
    /* Every toolbar refreshes its items' states. */
    void updateToolbars();
    /* The editing-transaction hook of all four toolbars. */
    void updateToolbarTimers();

    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> patcher) override;
    juce::Rectangle<int> getPatcherComponentBoundsForPatcherFrameComponentBounds(juce::Rectangle<int> frame) override;

    /* Drags over the window reach the active view's patcher, with the view;
     * a drop lands at its point in the patcher, snapped as the canvas says. */
    object *getDragReceiver() override;
    object *getDragReference() override { return getActivePatcherview(); }
    /* The box under the point in the active view, asked before its patcher. */
    object *getDragReceiverAt(juce::Point<int> local) override;
    juce::Point<int> dropPoint(t_jdrag *drag, juce::Point<int> local) override;
    void dragMovedTo(t_jdrag *drag, juce::Point<int> local) override;
    void dragEnded() override;

    void messageBarClicked(MessageBarComponent *) override;
    void messageBarClearButtonClicked(MessageBarComponent *) override;
    void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *link) override;
    void dividerBarDragStart() override;
    void dividerBarDragged(int width, int height) override;
    void dividerBarDragStop(const juce::Rectangle<int> &startBounds) override;

private:
    struct Counted {
        int top, left, right, bottom, bars;
    };
    Counted counted() const;
    int thickness(const PatcherToolbarComponent *t, bool horizontal) const;
    int barsHeight() const;
    bool inKiosk() const;
    bool userResizingWithCommand() const;
    juce::Rectangle<int> monitorArea() const;

    object *patcherview_;
    juce::Component::SafePointer<juce::Component> patcherComponent_;
    juce::Component::SafePointer<juce::Component> canvas_;
    std::unique_ptr<PatcherTabbedComponent> tabbed_;
    std::unique_ptr<MessageBarComponent> messageBar_;
    std::unique_ptr<FindComponent> findComponent_;
    std::unique_ptr<PatcherFrameComponentFocusContainer> focusContainer_;
    std::unique_ptr<PatcherToolbarComponent> toolbars_[4];
    int toolbarMode_ = 0;
    std::unique_ptr<DividerComponent> divider_;
    std::unique_ptr<DrawerComponent> drawer_;
    bool windowAnimating_ = false, contentAnimating_ = false;
    juce::Component *animatingComponent_ = nullptr;
    bool drawerOpen_ = false, inKioskMode_ = false, allToolbarsAnimating_ = false;
    juce::Rectangle<int> savedContentScreenBounds_;
    bool animateContentOnly_ = false;
    juce::Point<int> savedViewPosition_, scrolledViewPosition_;
    int openingDrawerWidth_ = 0;
    std::unique_ptr<PatcherFrameClickScreenComponent> clickScreen_;
    std::unique_ptr<SaveByNameComponent> saveByName_;
    juce::BorderSize<int> clickScreenInsets_;
    std::unique_ptr<PatcherFrameBarContainerComponent> findBarContainer_, messageBarContainer_;
    int lastWidth_ = 0;
    bool constructing_ = true;
};

#endif
