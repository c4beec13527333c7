/* The desktop overlay's window and the caption label (desktopui.cpp). */
#pragma once
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/* An undecorated window its owner paints and handles the mouse of, with
 * fades in and out. The owner is watched: once it is freed, nothing is
 * called on it any more. */
class DesktopUIComponent : public juce::Component, private juce::Timer {
public:
    DesktopUIComponent(object *owner, long flags, juce::Rectangle<int> bounds);
    ~DesktopUIComponent() override;

    void paint(juce::Graphics &) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void mouseDoubleClick(const juce::MouseEvent &) override;
    void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override;

    void show(bool visible);
    void setFadeTimes(int in, int out);
    void *getCurrentGraphics() const { return graphics; }
    float getFadeAlpha() const { return alpha; }
    bool isFading() const { return isTimerRunning(); }
    juce::uint32 getFadeEnd() const { return fadeEnd; }
    object *getOwner() const;
    /* The owner went: forget it. */
    void ownerFreed() { owner = nullptr; }
    /* The handle passed to the owner's methods. */
    void setHandle(void *h) { handle = h; }

private:
    void timerCallback() override;
    void mouseCall(const char *name, const juce::MouseEvent &e);
    void setFadeAlpha(float a);

    object *owner;
    object *watcher = nullptr;
    void *handle = nullptr;
    long flags;
    int fadeIn = 0, fadeOut = 0;
    void *graphics = nullptr;
    float alpha = 1.0f;
    float fadingIn = 0.0f;
    juce::uint32 fadeEnd = 0;
};

/* A one-line label beside a screen rectangle, shown after a delay and gone
 * once the mouse leaves the rectangle. */
class DesktopCaption : public juce::Component, private juce::Timer {
public:
    /* position: 0 above, 1 below, 2 right, 3 left of the rectangle; the
     * label is kept inside bounding. */
    DesktopCaption(const juce::String &text, juce::Rectangle<int> labelled, int position,
                   juce::Rectangle<int> bounding, juce::Colour textColour, juce::Colour background, bool sideLines);
    ~DesktopCaption() override;
    void paint(juce::Graphics &) override;
    /* Shows after delayMs, then checks the mouse every 250 ms. */
    void startDelayed(int delayMs = 500);
    /* Called when the mouse has left: the container deletes the caption. */
    std::function<void()> onMouseLeft;

private:
    void timerCallback() override;
    juce::String text;
    juce::Rectangle<int> labelled;
    juce::Colour textColour, background;
    bool sideLines;
    bool shown = false;
};

/* Holds at most one caption; a new one replaces the old. */
class DesktopCaptionContainer {
public:
    ~DesktopCaptionContainer() { hideCaption(); }
    void setCaption(std::unique_ptr<DesktopCaption> c);
    void hideCaption();
    DesktopCaption *getCaption() const { return caption.get(); }

private:
    std::unique_ptr<DesktopCaption> caption;
};

struct _jdesktopui;
DesktopUIComponent *jdesktopui_component(_jdesktopui *ui);
/* The caption object's container (for the tests), or null. */
DesktopCaptionContainer *caption_getcontainer(object *x);
