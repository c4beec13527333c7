/* The desktop window of every document window: a JUCE DocumentWindow made
 * and owned by a window object (jwind) for an owner (the patcher view). It
 * follows the owner's "title", "dirty" and "bgcolor", carries the floating,
 * plain-border and HUD styles, real full screen, the cascade placement of
 * new windows and the recreation of the native window when a style changes.
 *
 * Every style change goes through recreateDesktopWindow, which while
 * recreation is disabled only records a request, so a batch of changes
 * recreates the native window once. The window reads the owner's state at
 * each update and caches nothing but the edited mark it last showed. */
#ifndef VEK_UI_WINDOWS_VEKTOPLEVELWINDOW_H
#define VEK_UI_WINDOWS_VEKTOPLEVELWINDOW_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/* What the window frame of a patcher view (the component the owner answers
 * to "getframecomponent") tells the window's constrainer: the patcher area
 * inside a frame of the given bounds, and the exact inverse. */
class PatcherFrameBounds {
public:
    virtual ~PatcherFrameBounds() = default;
    virtual juce::Rectangle<int> getPatcherComponentBoundsForPatcherFrameComponentBounds(juce::Rectangle<int> frame) = 0;
    virtual juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> patcher) = 0;
};

class VekTopLevelWindow : public juce::DocumentWindow, public juce::AsyncUpdater {
public:
    /* Style bits added to the toolkit's. */
    enum {
        floatingStyle = 0x100000,
        plainBorderStyle = 0x200000,
        hudStyle = 0x400000,
    };
    static constexpr int noCascadeSlot = 127;
    static constexpr int cascadeSlots = 6;

    /* Applies the window's size limits to the patcher area inside the
     * owner's frame rather than to the whole window; without a frame, to
     * the window. A plain move applies no limit. */
    class PatcherBoundsConstrainer : public juce::ComponentBoundsConstrainer {
    public:
        explicit PatcherBoundsConstrainer(object *owner);
        void checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previous,
                         const juce::Rectangle<int> &limits, bool stretchingTop, bool stretchingLeft,
                         bool stretchingBottom, bool stretchingRight) override;

    private:
        juce::Component::SafePointer<juce::Component> frame_;
    };

    VekTopLevelWindow(object *window, object *owner);
    ~VekTopLevelWindow() override;

    object *getWindowObject() const { return window_; }
    object *getOwner() const { return owner_; }
    /* Forgets the owner (it is being freed); the window reads nothing from
     * it afterwards. */
    void clearOwner() { owner_ = nullptr; }
    PatcherBoundsConstrainer &getPatcherConstrainer() { return constrainer_; }

    /* The window bounds whose content area is r, and the inverse. */
    juce::Rectangle<int> getBoundsForContentComponentBounds(juce::Rectangle<double> r) const;
    juce::Rectangle<int> getContentComponentBoundsForBounds(juce::Rectangle<int> bounds) const;

    void updateTitle();
    void updateDirty();
    void updateBackgroundColor();
    juce::Colour getOwnerBackgroundColor() const;
    /* Shows the owner's component as content, brings the window front. */
    void makeVisible();
    void updateComponent();
    /* Raises the window and gives it the keyboard focus. */
    void bringToFrontWithFocus();
    void makeInvisible();

    void setReallyFullScreen(bool on);
    bool isReallyFullScreenSet() const { return reallyFullScreen_; }
    bool isFullScreen() const;
    void setMaximised(bool on);
    bool isMaximised() const;
    void setTopmost(bool on);
    void moveIfOffDisplay();
    void setRecreateDisabled(bool on);
    void setFloating(bool on);
    bool isFloating() const { return floating_; }
    void setPlainBorder(bool on);
    bool hasPlainBorder() const { return plainBorder_; }
    void setHud(bool on);
    bool isHud() const { return hud_; }
    /* The title-bar button flags; each change recreates the window. */
    void setButtonFlags(bool zoom, bool close, bool minimise);
    bool hasZoomButton() const { return zoomButton_; }
    bool hasCloseButton() const { return closeButton_; }
    bool hasMinimiseButton() const { return minimiseButton_; }
    void setProxyIcon();
    juce::File getRepresentedFile() const { return representedFile_; }
    bool wantsMenu() const;
    void updateUserWantsMenu();
    bool externalEditorEnabled() const;
    int getCascadeSlot() const { return cascadeSlot_; }
    bool isEditedMarkShown() const { return editedMark_; }

    /* What the native window keeps beyond the toolkit: skipping the
     * system's own bounds constraints, and the application's pointer. */
    void setInhibitOsBoundsConstraints(bool on) { inhibitOsBounds_ = on; }
    bool getInhibitOsBoundsConstraints() const { return inhibitOsBounds_; }
    void setApplicationPointer(void *p) { applicationPointer_ = p; }
    void *getApplicationPointer() const { return applicationPointer_; }

    /* Removes and re-adds the native window with the current style. */
    void recreateDesktopWindow();
    /* Called when the native window entered or left full screen. */
    virtual void fullScreenChanged(bool on);

    void setName(const juce::String &name) override;
    void paint(juce::Graphics &) override;
    void moved() override;
    void broughtToFront() override;
    void activeWindowStatusChanged() override;
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override;
    void closeButtonPressed() override;
    void handleAsyncUpdate() override;

    /* The counters of the six cascade positions (test support). */
    static int getCascadeCount(int slot);

    /* Raised while setName runs: the menu update then leaves the active
     * window's menus alone. */
    static bool isSettingTitle();

private:
    /* Places the window; answers the cascade position it takes, if any. */
    int placeAtCascade();
    void freeCascadeSlot();
    void applyTitleBar();
    /* Shows the menus' bar when the window wants a menu, else none. */
    void applyMenuBar();
    void clearActiveWindow();
    void showEditedStatus();
    void placeFramed();
    juce::KeyListener *menuKeys_ = nullptr;

    object *window_;
    object *owner_;
    PatcherBoundsConstrainer constrainer_;
    int cascadeSlot_ = noCascadeSlot;
    bool editedMark_ = false;
    bool floating_ = false, plainBorder_ = false, hud_ = false, reallyFullScreen_ = false;
    bool zoomButton_ = true, closeButton_ = true, minimiseButton_ = true;
    bool recreateRequested_ = false, recreateDisabled_ = false;
    int titleBarHeight_;
    bool inhibitOsBounds_ = false;
    std::optional<juce::Point<int>> placeUnframed_; /* shown, not framed yet: where it was put */
    void *applicationPointer_ = nullptr;
    juce::File representedFile_;
    juce::Rectangle<int> boundsBeforeFullScreen_;
    /* Looks at each frame for X events left queued (platform.h). A window
     * has frames while it draws and while events wait in that queue; a
     * still one has none. */
    juce::VBlankAttachment queueWatch_;
};

#endif
