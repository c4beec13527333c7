/* The four toolbars of a patcher window frame (0 bottom, 1 top, 2 left,
 * 3 right), their items and their pins.
 *
 * A toolbar holds the items of its toolbar definition: the "toolbarid" of
 * the frame's view names a toolbar group, whose member for the position is
 * read, or (bottom only) a toolbar. Each item is a command button, a menu
 * button or a control, by which interface record carries its name. In the
 * pinnable mode an unpinned toolbar waits outside the patcher area and
 * slides in while the mouse is near its edge; the small pin on its inner
 * edge pins and unpins it. A right click offers to remove an item or add
 * one the definition lists but the patcher hides. */
#ifndef VEK_UI_PATCHERWINDOW_PATCHERTOOLBARCOMPONENT_H
#define VEK_UI_PATCHERWINDOW_PATCHERTOOLBARCOMPONENT_H
#include "kernel/vek.h"
#include "ui/menus/jmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherFrameComponent;
class PatcherToolbarComponent;
class PatcherToolbarProgressBar;

/* A small window naming a toolbar item (or the pin) while the mouse rests
 * on it; it goes once the mouse leaves the item's screen rectangle. */
class ToolbarCaptionComponent : public juce::Component, public juce::Timer {
public:
    ToolbarCaptionComponent(const juce::String &text, juce::Rectangle<int> itemScreenBounds, int side,
                            juce::Rectangle<int> area, juce::Colour textColour, juce::Colour background, bool edgeLines);
    ~ToolbarCaptionComponent() override;
    void show(bool now, int firstMs = 500);
    void setText(const juce::String &text);
    const juce::String &getText() const { return text_; }
    void paint(juce::Graphics &g) override;
    void timerCallback() override;
    /* Called when the mouse left the item: the owner deletes the caption. */
    std::function<void()> onLeave;

private:
    juce::String text_;
    juce::Font font_;
    juce::Rectangle<int> item_;
    int side_;
    juce::Colour textColour_, backgroundColour_;
    bool edgeLines_;
};

/* Holds at most one caption. */
class ToolbarCaptionContainer {
public:
    virtual ~ToolbarCaptionContainer() = default;
    void setCaption(std::unique_ptr<ToolbarCaptionComponent> c);
    void hideCaption() { caption_.reset(); }
    ToolbarCaptionComponent *getCaptionComponent() const { return caption_.get(); }

private:
    std::unique_ptr<ToolbarCaptionComponent> caption_;
};

class PatcherToolbarItemComponent;

class PatcherToolbarItemFactory : public juce::ToolbarItemFactory {
public:
    static constexpr int spacerId = -100, marginId = -101;
    PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, symbol *id, int position);
    void getAllToolbarItemIds(juce::Array<int> &ids) override;
    void getDefaultItemSet(juce::Array<int> &ids) override;
    juce::ToolbarItemComponent *createItem(int itemId) override;
    /* Enabled and on/off states of every item from its command. */
    void updateToolbar();
    symbol *getToolbarId() const { return toolbarId_; }
    const std::vector<_jtoolbaritem *> &getItems() const { return items_; }

    class Spacer : public juce::ToolbarItemComponent {
    public:
        Spacer() : juce::ToolbarItemComponent(spacerId, {}, false) {}
        bool getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
    };
    class MarginComponent : public juce::ToolbarItemComponent {
    public:
        MarginComponent() : juce::ToolbarItemComponent(marginId, "margin", false) {}
        bool getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum, int &maximum) override;
        void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
        void contentAreaChanged(const juce::Rectangle<int> &) override {}
    };

private:
    PatcherToolbarComponent *toolbar_;
    symbol *toolbarId_;
    int position_;
    std::vector<_jtoolbaritem *> items_;
};

class PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                    public juce::Timer,
                                    public ToolbarCaptionContainer {
public:
    PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int itemId, _jtoolbaritem *definition);
    ~PatcherToolbarItemComponent() override;

    _jtoolbaritem *getDefinition() const { return definition_; }
    PatcherToolbarComponent *getToolbar() const { return toolbar_; }
    object *getActivePatcherview() const;
    static std::unique_ptr<juce::Drawable> createDrawableForIcon(symbol *name);
    juce::String getCaption() const;
    void updateCaption();
    juce::Rectangle<float> getContentCenterArea(int width, int height) const;
    bool clickWillTriggerPopup() const;
    bool hasIcon() const { return icon_ != nullptr; }
    bool isMenuShowing() const { return menuShowing_; }
    bool isHoldFired() const { return holdFired_; }
    /* The item object of a control, or null. */
    object *getControlObject() const { return controlObject_; }
    juce::Component *getControlComponent() const { return controlComponent_.get(); }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;
    void clicked(const juce::ModifierKeys &) override;
    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &minimum, int &maximum) override;
    void paintButtonArea(juce::Graphics &g, int width, int height, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
    juce::String getTooltip() override { return {}; }
    void timerCallback() override;

    /* Shows the caption (500 ms, or at once after a neighbour's). */
    void showCaption();

private:
    void popupMenu(object *view);
    juce::Point<int> corner() const;
    _jtoolbaritem *definition_;
    PatcherToolbarComponent *toolbar_;
    _jcommand *command_ = nullptr;
    std::unique_ptr<juce::Drawable> icon_, downIcon_;
    bool hidesCaptionOnClick_ = false;
    bool holdArmed_ = false, holdFired_ = false, menuShowing_ = false;
    float iconSize_ = 16.0f;
    std::unique_ptr<juce::Component> controlComponent_;
    _jcontrol *control_ = nullptr;
    object *controlObject_ = nullptr;
};

/* The pin on the toolbar's inner edge. */
class PatcherToolbarPinComponent : public juce::Component, public ToolbarCaptionContainer {
public:
    explicit PatcherToolbarPinComponent(PatcherToolbarComponent *toolbar) : toolbar_(toolbar) {}
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &g) override;

private:
    PatcherToolbarComponent *toolbar_;
};

/* Slides an unpinned toolbar in while the mouse is near and out after. */
class PatcherToolbarPatcherComponentMouseListener : public juce::MouseListener,
                                                    public juce::ComponentListener,
                                                    public juce::Timer {
public:
    static constexpr int showDelayMs = 150, hideDelayMs = 400;
    explicit PatcherToolbarPatcherComponentMouseListener(PatcherToolbarComponent *toolbar);
    ~PatcherToolbarPatcherComponentMouseListener() override;
    void mouseMove(const juce::MouseEvent &e) override { activateIfMouseEventIsInRange(e); }
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &, bool moved, bool resized) override;
    void timerCallback() override;
    void activateIfMouseEventIsInRange(const juce::MouseEvent &e);
    void activateIfScreenPositionIsInRange(juce::Point<int> screen, bool buttonDown);
    bool isScreenPositionInActivationArea(juce::Point<int> screen) const;
    bool isShowPending() const { return showPending_ && isTimerRunning(); }

private:
    void hover(const juce::MouseEvent &e);
    PatcherToolbarComponent *toolbar_;
    juce::Component::SafePointer<juce::Component> frame_;
    bool showPending_ = false;
};

class PatcherToolbarEditorMouseListener : public juce::MouseListener {
public:
    explicit PatcherToolbarEditorMouseListener(PatcherToolbarComponent *t) : toolbar_(t) {}
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherToolbarComponent *toolbar_;
};

class PatcherToolbarComponent : public juce::Toolbar {
public:
    enum Position { bottom = 0, top = 1, left = 2, right = 3 };
    static constexpr int thickness = 34;
    static constexpr int slideMs = 250;
    static constexpr int removeItemId = 5000;

    PatcherToolbarComponent(PatcherFrameComponent *frame, Position position);
    ~PatcherToolbarComponent() override;

    PatcherFrameComponent *getFrame() const { return frame_; }
    Position getPosition() const { return position_; }
    bool isHorizontalPosition() const { return position_ == bottom || position_ == top; }
    bool isPinned() const { return pinned_; }
    bool isShown() const { return shown_; }
    bool isMouseInside() const { return mouseInside_; }
    void setMouseInside(bool inside);
    int getActivationMargin() const { return activationMargin_; }
    PatcherToolbarItemFactory *getFactory() const { return factory_.get(); }
    PatcherToolbarPinComponent *getPin() const { return pin_.get(); }
    PatcherToolbarProgressBar *getProgressStrip() const { return progressStrip_.get(); }
    PatcherToolbarPatcherComponentMouseListener &getSlideListener() { return *patcherMouseListener_; }
    juce::int64 getLastItemExitTime() const { return lastItemExitTime_; }
    void setLastItemExitTime(juce::int64 t) { lastItemExitTime_ = t; }
    bool hasItems() const { return getNumItems() > 0; }

    void toolbarChanged();
    void init();
    void resized() override;
    void moved() override;
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override {}
    bool isWindowActive() const;
    static bool isWindowActive(const juce::Component *c);
    /* Whether w counts as active: active, the active non-floating window or floating. */
    static bool isWindowActive(juce::TopLevelWindow *w);
    void updateTimer();
    void showDynamicToolbar(bool animate);
    /* Clears shown and slides the toolbar out where the mode asks for it. */
    void hideStep();
    juce::Rectangle<int> getBoundsForDynamicLayout() const;
    void setAllToolbarsPinned(bool pinned);
    /* The pin's press: toggles this toolbar, or all of them with Alt. */
    void pinPressed(bool alt);
    bool getPatcherToolbarPinnedAttribute() const;
    void addProgressBar();
    void positionPin();
    int findMidpointSpaceBetweenIcons() const;
    /* Items of the definition that may be added now. */
    std::vector<_jtoolbaritem *> getItemsToAdd() const;
    /* Builds the edit menu's entries; false when there is no menu to show. */
    bool buildEditMenu(PatcherToolbarItemComponent *item, juce::PopupMenu &menu, _jtoolbaritem **removable,
                       std::vector<_jtoolbaritem *> &addable) const;
    void showEditMenu(juce::Point<int> screen, PatcherToolbarItemComponent *item);
    /* What a choice of the edit menu does. */
    void applyEditMenuChoice(int choice, _jtoolbaritem *removable, const std::vector<_jtoolbaritem *> &addable);
    PatcherToolbarItemComponent *findItem(symbol *name) const;

private:
    void setPinnedState(bool pinned);
    PatcherFrameComponent *frame_;
    symbol *toolbarId_ = nullptr;
    Position position_;
    std::unique_ptr<PatcherToolbarItemFactory> factory_;
    int activationMargin_ = 4;
    bool pinned_ = true, shown_ = true;
    std::unique_ptr<PatcherToolbarPatcherComponentMouseListener> patcherMouseListener_;
    bool windowActive_ = false;
    std::unique_ptr<PatcherToolbarPinComponent> pin_;
    bool mouseInside_ = false;
    std::unique_ptr<PatcherToolbarEditorMouseListener> editorMouseListener_;
    juce::int64 lastItemExitTime_ = 0;
    std::unique_ptr<PatcherToolbarProgressBar> progressStrip_;
    friend class PatcherToolbarPinComponent;
};

#endif
