/* The popover's desktop window and the follower that keeps it at its
 * owner's window (popover.cpp). */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/* Keeps a follower at a fixed offset from edges of a target window (1 left,
 * 2 right, 4 top, 8 bottom), showing and raising it with the target. */
class WindowFollower : public juce::ComponentListener {
public:
    WindowFollower(juce::Component *follower, juce::Component *target, int edges);
    ~WindowFollower() override;
    void componentMovedOrResized(juce::Component &, bool, bool) override;
    void componentBroughtToFront(juce::Component &) override;
    void componentVisibilityChanged(juce::Component &) override;
    void componentBeingDeleted(juce::Component &) override;
    juce::Component *getTarget() const { return target.getComponent(); }
    void setEdges(int e) { edges = e; }
    juce::Point<int> getOffset() const { return offset; }

private:
    juce::Component::SafePointer<juce::Component> follower;
    juce::Component::SafePointer<juce::Component> target;
    int edges;
    juce::Point<int> offset;
};

class JPopupHolderComponent : public juce::Component, public juce::ChangeListener {
public:
    explicit JPopupHolderComponent(object *view);
    ~JPopupHolderComponent() override;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    void setrect(const _rect &r);
    bool getrect(_rect &r) const;
    void positionNearToolbarButton();
    void setPatcherComponent(juce::Component *c);
    void vis(bool autoDismiss);
    void invis();
    void addWindowFollower();
    /* Deletes the follower while its target exists. */
    void removeWindowFollower();
    juce::Colour getBackgroundColor() const;
    void setupBorderPath(juce::Path &p) const;
    bool getToolbarButtonRectAndBar(juce::Rectangle<int> &button, int &bar) const;
    void adjustBoundsToKeepOnScreen();
    void animateVisible();
    void setupClickScreenComponent();
    void setBorderThickness(float t);
    void setFollowEdges(int edges);
    /* The canvas's inset on each side: the border, and the arrow on its side. */
    juce::BorderSize<int> insets() const;
    WindowFollower *getWindowFollower() const { return windowFollower.get(); }
    juce::Component *getClickScreen() const { return clickScreen.get(); }
    juce::Point<int> getArrowTip() const { return arrowTip; }
    int getArrowSide() const { return arrowSide; }

    object *view;
    object *ownerView = nullptr;
    std::unique_ptr<WindowFollower> windowFollower;
    juce::Component::SafePointer<juce::Component> patcherComponent;
    juce::Component::SafePointer<juce::Component> contentComponent;
    std::unique_ptr<juce::Component> clickScreen;
    bool dismissing = false;
    juce::Point<int> dragStartPosition;
    object *animationListener = nullptr;
    symbol *toolbarCommand = nullptr;
    bool drawArrow = false;
    juce::Point<int> arrowTip;
    int arrowSide = 0;
    int arrowSize = 16;
    bool followOwnerView = false;
    bool ignoreKeyPresses = false;
    bool positionInsideToolbar = false;
    bool autoDismissing = false;
    bool canDragBackground = false;
    bool clickScreenBlocksMouse = false;
    bool listeningToAnimator = false;
    juce::Colour borderColour{0xff555555};
    float borderThickness = 3.0f;
    float borderCornerSize = 10.0f;
    int toolbarOffset = 0;
    int animationTime = 0;
    int animationGrowPos = 0;
    int followEdges = 5;
};

/* The holder of a "jpopupholder" window object, or null. */
JPopupHolderComponent *jpopupholder_getholder(object *x);
