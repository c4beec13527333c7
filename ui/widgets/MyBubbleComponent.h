/* Callout bubbles: small always-on-top windows with a rounded body and,
 * optionally, an arrow pointing at a target on screen.
 *
 * MyBubbleComponent places itself beside a target rectangle (on the side
 * of the display with the most room; ties go to below) or near a point
 * without covering a rectangle, and paints its path and its content.
 * MyBubbleContentComponent adds fading, a timeout that waits while the
 * mouse is over the bubble, and following a target component: the bubble
 * moves with it and deletes itself when the target goes, hides or stops
 * showing. MyBubbleMessageComponent shows a text on one line when it is
 * at most 250 pixels wide, otherwise wrapped with balanced lines at most
 * 250 wide, with an optional activity light.
 *
 * A content bubble owns itself: it deletes itself when it times out,
 * fades out or loses its target. Its owner adds it to the desktop before
 * showing it. */
#ifndef VEK_UI_WIDGETS_MYBUBBLECOMPONENT_H
#define VEK_UI_WIDGETS_MYBUBBLECOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ActivityIndicator;

class MyBubbleComponent : public juce::Component {
public:
    MyBubbleComponent();
    ~MyBubbleComponent() override;

    /* Beside a target rectangle in screen coordinates; no target dot. */
    void setPosition(const juce::Rectangle<int> &target);
    /* Near the screen point (x, y) without covering avoid. */
    void setPosition(int x, int y, const juce::Rectangle<int> &avoid);
    void setRound(double cornerSize);
    /* A vertical gradient from top to bottom, outlined in outline. */
    void setColours(juce::Colour top, juce::Colour bottom, juce::Colour outline);
    void setShowArrow(bool show) { showArrow_ = show; }
    void setArrowLength(int length) { arrowLength_ = length; }
    /* 0 automatic, 1 prefer the right side, -1 always the left side. */
    void setSidePreference(int side) { sidePreference_ = side; }
    void setCentredPlacement(bool centred) { centred_ = centred; }
    void setTargetDot(bool on, float radius)
    {
        targetDot_ = on;
        targetDotRadius_ = radius;
    }
    void setMinimumWidth(int w) { minimumWidth_ = w; }
    void setExtraHeight(int h) { extraHeight_ = h; }
    void setPaintingEnabled(bool on) { paintingEnabled_ = on; }
    bool isPaintingEnabled() const { return paintingEnabled_; }
    /* The room around the body, in pixels. */
    void setMargin(float margin) { margin_ = margin; }

    const juce::Path &getBubblePath() const { return path_; }
    /* Where the content is painted, in component coordinates. */
    juce::Rectangle<int> getContentArea() const { return content_; }

    virtual void getContentSize(int &width, int &height) = 0;
    virtual void paintContent(juce::Graphics &g, int width, int height) = 0;
    void paint(juce::Graphics &g) override;

protected:
    /* The bubble's body and arrow for a tip and body in screen
     * coordinates; sets the bounds (the path plus the margin). */
    void updatePathAndBounds(float tipX, float tipY, juce::Rectangle<int> body);

private:
    /* Content size plus padding: w, h, and the full height h + extra. */
    void bodySize(int &w, int &h, int &full);

    juce::Path path_;
    juce::Rectangle<int> content_;
    float cornerSize_ = 3.0f;
    int horizontalPadding_ = 16, verticalPadding_ = 16;
    int arrowLength_ = 10;
    bool targetDot_ = false;
    float targetDotRadius_ = 0;
    float margin_ = 3.0f;
    int extraHeight_ = 0;
    int minimumWidth_ = 0;
    juce::Path dotPath_;
    juce::Colour dotColour_ = juce::Colour(0xFFFF0000).withAlpha(0.3f);
    bool paintingEnabled_ = true;
    int sidePreference_ = 0;
    bool showArrow_ = false;
    juce::Colour topColour_, bottomColour_, outlineColour_;
    bool customColours_ = false;
    bool centred_ = false;
};

class MyBubbleContentComponent : public MyBubbleComponent, public juce::ComponentListener, public juce::Timer {
public:
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int in, int out)
    {
        fadeIn_ = in;
        fadeOut_ = out;
    }
    /* Milliseconds after showing until the bubble fades out; 0: never. */
    void setTimeout(int ms) { timeout_ = ms; }
    void fadeOutAndDelete();
    /* Places the bubble beside target and follows it; false when it is
     * the target already, null, the application is in the background
     * (placed, not shown) or another window covers the target. */
    bool showContentAt(juce::Component *target);
    juce::Component *getTarget() const { return target_; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void timerCallback() override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &c) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentParentHierarchyChanged(juce::Component &c) override;

protected:
    /* Visible at once, or fading in over the fade-in time. */
    void reveal();

private:
    /* Stops following the target and deletes the bubble. */
    void loseTarget();
    bool targetCovered(bool hadTarget);

    int fadeIn_ = 0, fadeOut_ = 0, timeout_ = 0;
    bool mouseOver_ = false;
    juce::Component *target_ = nullptr;
};

class MyBubbleMessageComponent : public MyBubbleContentComponent {
public:
    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    void showAt(int x, int y, const juce::Rectangle<int> &avoid, const juce::String &text);
    void showAt(const juce::Rectangle<int> &target, const juce::String &text);
    void showAt(juce::Component *target, const juce::String &text);
    void updateTextLayout(const juce::String &text);
    /* The text shown on one line (line feeds as spaces). */
    const juce::String &getText() const { return text_; }
    /* Whether the last text was laid out on more than one line. */
    bool isWrapped() const { return wrapped_; }
    ActivityIndicator *getActivityIndicator() const { return indicator_.get(); }
    void setTextColour(juce::Colour c) { textColour_ = c; }
    juce::Colour getTextColour() const { return textColour_; }

    void getContentSize(int &width, int &height) override;
    void paintContent(juce::Graphics &g, int width, int height) override;

protected:
    /* The bubble's light, made by subclasses that show one. */
    void setActivityIndicator(std::unique_ptr<ActivityIndicator> indicator);

private:
    void lightIndicator();

    juce::Colour textColour_;
    juce::Font font_;
    juce::String text_;
    int textWidth_ = 0;
    std::unique_ptr<ActivityIndicator> indicator_;
    juce::TextLayout layout_;
    bool wrapped_ = false;
};
#endif
