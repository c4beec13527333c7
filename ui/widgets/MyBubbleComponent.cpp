/* Callout bubbles (see the header). Placement works in screen coordinates
 * on the user area of the display holding the relevant point; halves are
 * integer divisions. The path is built in screen coordinates and then
 * moved into the component, whose bounds are the path's plus the margin. */
#include "ui/widgets/MyBubbleComponent.h"
#include "ui/widgets/ActivityIndicator.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

namespace {

// The result is an empty rectangle at the origin when there is no display, so callers need no null
// check.
juce::Rectangle<int> user_area(juce::Point<int> p)
{
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p))
        return d->userArea;
    return {};
}

juce::Rectangle<int> rounded(juce::Rectangle<float> r)
{
    return {(int)std::lround(r.getX()), (int)std::lround(r.getY()), (int)std::lround(r.getWidth()),
            (int)std::lround(r.getHeight())};
}

// This is both the widest text kept on one line and the width given to the wrapped layout.
constexpr int kWrapWidth = 250;

} // namespace

/* ---- the bubble ---- */

MyBubbleComponent::MyBubbleComponent()
{
    outlineColour_ = getLookAndFeel().findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f);
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

MyBubbleComponent::~MyBubbleComponent() = default;

void MyBubbleComponent::setRound(double cornerSize) { cornerSize_ = (float)cornerSize; }

void MyBubbleComponent::setColours(juce::Colour top, juce::Colour bottom, juce::Colour outline)
{
    topColour_ = top;
    bottomColour_ = bottom;
    outlineColour_ = outline;
    // From the first call on, paint uses the gradient instead of the widget colour; nothing
    // switches it back.
    customColours_ = true;
}

// The padding is a total for both sides, not per side. Content of 100 by 16 gives w 116 and h 32;
// a minimum width of 150 would raise w to 150, and an extra height of 10 makes full 42 while h
// stays 32.
void MyBubbleComponent::bodySize(int &w, int &h, int &full)
{
    w = h = 0;
    getContentSize(w, h);
    w += horizontalPadding_;
    h += verticalPadding_;
    if (minimumWidth_ > 0 && w < minimumWidth_)
        w = minimumWidth_;
    full = h + extraHeight_;
}

void MyBubbleComponent::setPosition(const juce::Rectangle<int> &target)
{
    int w, h, full;
    bodySize(w, h, full);
    targetDot_ = false;
    // The target's centre picks the display, so a target straddling two displays is measured
    // against one of them only.
    const juce::Rectangle<int> area = user_area(target.getCentre());
    const int tx = target.getX(), ty = target.getY(), tw = target.getWidth(), th = target.getHeight();
    const int left = tx - area.getX(), right = area.getRight() - (tx + tw);
    const int above = ty - area.getY(), below = area.getBottom() - (ty + th);
    int tipX, tipY, x, y;
    // Left has to beat the other three sides outright. On a 1440 by 900 area at the origin, a 100
    // by 20 target at (1200, 400) has 1200 left, 140 right, 400 above and 480 below. The tip goes
    // to (1190, 410), and a 116 by 32 body to (1068, 394).
    if (left > right && left > above && left > below) {
        tipX = tx - arrowLength_;
        tipY = ty + th / 2;
        x = tipX - w - 6;
        y = tipY - full / 2;
    } else if (right > above && right > below) {
        tipX = tx + tw + arrowLength_;
        tipY = ty + th / 2;
        x = tipX + 6;
        y = tipY - full / 2;
    } else if (above > below) {
        tipX = tx + tw / 2;
        tipY = ty - arrowLength_;
        x = tipX - w / 2;
        // Above the target the extra height has to be counted too, since it extends the body
        // downwards towards the tip; below the target it grows away from it.
        y = tipY - full - 6;
    } else {
        tipX = tx + tw / 2;
        tipY = ty + th + arrowLength_;
        x = tipX - w / 2;
        y = tipY + 6;
    }
    // The height passed is h and not full, because updatePathAndBounds adds the extra height
    // itself.
    updatePathAndBounds((float)tipX, (float)tipY, {x, y, w, h});
}

// Unlike the other overload, this one leaves the target dot as the caller set it.
void MyBubbleComponent::setPosition(int px, int py, const juce::Rectangle<int> &avoid)
{
    int w, h, full;
    bodySize(w, h, full);
    const juce::Rectangle<int> area = user_area({px, py});
    const int ax = avoid.getX(), ay = avoid.getY(), aw = avoid.getWidth(), ah = avoid.getHeight();
    int x, y, tipX = px, tipY = py;
    // Centred placement goes below avoid with a gap of 8, or above it when the bottom would be
    // passed. With avoid at y 860, 20 high, h 32 and the area ending at 900, 860 + 20 + 32 + 8 is
    // 920, so y becomes 820 and the tip moves to avoid's top edge.
    if (centred_) {
        x = ax + aw / 2 - w / 2;
        if (ay + ah + h + 8 > area.getBottom()) {
            y = ay - h - 8;
            tipY = ay;
        } else {
            y = ay + ah + 8;
        }
        updatePathAndBounds((float)tipX, (float)tipY, {x, y, w, h});
        return;
    }
    // Above is chosen when the point lies in avoid's upper half and the body fits there, or when
    // there is no room under the point. For avoid at y 400, 20 high, with py 405 and h 32, the
    // body goes to y 360 and the tip to 400.
    const bool fitsAbove = ay + ah / 2 > py && ay - h - 8 > area.getY();
    if (fitsAbove || py + h + 8 > area.getBottom()) {
        y = ay - h - 8;
        tipY = py - 5;
    } else {
        y = ay + ah + 8;
        tipY = py + 5;
    }
    // A preference of 1 only rules out the choice made for a point in avoid's left half; the body
    // still goes left when the right side lacks room. With px 1400, w 116 and an area ending at
    // 1440, 1400 + 116 + 15 is 1531, so x is 1269 and the tip is at 1395.
    const bool roomLeft = px < ax + aw / 2 && area.getX() + w + 15 < px && sidePreference_ != 1;
    if (roomLeft || px + w + 15 > area.getRight() || sidePreference_ == -1) {
        x = px - w - 15;
        tipX = px - 5;
    } else {
        x = px + 15;
        tipX = px + 5;
    }
    updatePathAndBounds((float)tipX, (float)tipY, {x, y, w, h});
}

void MyBubbleComponent::updatePathAndBounds(float tipX, float tipY, juce::Rectangle<int> body)
{
    content_ = body;
    path_.clear();
    dotPath_.clear();
    if (targetDot_ && targetDotRadius_ != 0)
        dotPath_.addEllipse(tipX - targetDotRadius_, tipY - targetDotRadius_, 2 * targetDotRadius_,
                            2 * targetDotRadius_);
    const juce::Rectangle<float> tip(tipX, tipY, 1.0f, 1.0f);
    if (showArrow_) {
        const juce::Rectangle<float> shape((float)body.getX(), (float)body.getY(), (float)body.getWidth(),
                                           (float)std::max(0, body.getHeight() + extraHeight_));
        // addBubble needs the largest area the shape may fill, arrow included, hence the body
        // joined with a one-pixel square at the tip.
        const juce::Rectangle<float> most = body.getWidth() == 0 || shape.getHeight() == 0 ? tip : shape.getUnion(tip);
        path_.addBubble(shape, most, {tipX, tipY}, cornerSize_, 6.0f);
    } else {
        path_.addRoundedRectangle(body.toFloat(), cornerSize_);
    }
    // The bounds come from the paths and not from the body, because the arrow and the dot can
    // reach outside it.
    juce::Rectangle<int> all = rounded(path_.getBounds());
    if (!dotPath_.isEmpty())
        all = all.getUnion(rounded(dotPath_.getBounds()));
    const int m = (int)std::lround(margin_);
    // Everything moves by the same shift, so the paths and content_ stay aligned once they are in
    // component coordinates. A plain body at (1068, 394) of 116 by 32 with margin 3 gives a
    // component at (1065, 391) of 122 by 38, with content_ at (3, 3).
    const juce::AffineTransform shift = juce::AffineTransform::translation((float)(m - all.getX()), (float)(m - all.getY()));
    path_.applyTransform(shift);
    dotPath_.applyTransform(shift);
    content_.translate(m - all.getX(), m - all.getY());
    setBounds(all.getX() - m, all.getY() - m, std::max(0, all.getWidth() + 2 * m), std::max(0, all.getHeight() + 2 * m));
    // Needed because setBounds does not repaint when the bounds are unchanged, although the arrow
    // or body may have moved inside them.
    repaint();
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    if (!paintingEnabled_)
        return;
    if (customColours_) {
        const juce::Rectangle<float> b = path_.getBounds();
        g.setGradientFill(juce::ColourGradient(topColour_, 0, b.getY(), bottomColour_, 0, b.getBottom(), false));
    } else {
        g.setColour(widget_colour("toolbar_background_active"));
    }
    g.fillPath(path_);
    g.setColour(outlineColour_);
    g.strokePath(path_, juce::PathStrokeType(1.33f));
    if (!dotPath_.isEmpty()) {
        g.setColour(dotColour_);
        g.fillPath(dotPath_);
    }
    // Subclasses paint from (0, 0) at the body's corner. The clip includes the extra height, but
    // the height they are given does not.
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(content_.getPosition());
    g.reduceClipRegion(0, 0, content_.getWidth(), content_.getHeight() + extraHeight_);
    paintContent(g, content_.getWidth(), content_.getHeight());
}

/* ---- the content bubble ---- */

MyBubbleContentComponent::~MyBubbleContentComponent()
{
    // Without this the target would go on calling a deleted bubble.
    if (target_)
        target_->removeComponentListener(this);
}

void MyBubbleContentComponent::reveal()
{
    if (fadeIn_ < 1)
        setVisible(true);
    else
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeIn_);
}

bool MyBubbleContentComponent::targetCovered(bool hadTarget)
{
    bool clicks = false, clicksChildren = false;
    getInterceptsMouseClicks(clicks, clicksChildren);
    // The bubble may itself lie over a corner, so it is made transparent to hit tests while
    // findComponentAt looks for other windows; the previous setting is put back afterwards.
    setInterceptsMouseClicks(false, false);
    const juce::Rectangle<int> r = target_->getScreenBounds();
    const juce::Point<int> corners[] = {r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight()};
    bool coversOne = false, otherWindow = false;
    juce::Component *window = target_->getTopLevelComponent();
    for (juce::Point<int> p : corners) {
        coversOne = coversOne || (isVisible() && getScreenBounds().contains(p));
        juce::Component *top = juce::Desktop::getInstance().findComponentAt(p);
        otherWindow = otherWindow || (top && top->getTopLevelComponent() != window);
    }
    setInterceptsMouseClicks(clicks, clicksChildren);
    // A corner under another window of the application counts as covered, except when the bubble
    // comes from an earlier target and is itself visible over a corner of the new one. Corners
    // where no component is found do not count.
    return (!hadTarget || !coversOne) && otherWindow;
}

bool MyBubbleContentComponent::showContentAt(juce::Component *target)
{
    const bool hadTarget = target_ != nullptr;
    if (target_) {
        if (target_ == target)
            return false;
        target_->removeComponentListener(this);
        target_ = nullptr;
    }
    if (!target)
        return false;
    // This has to come before targetCovered, which compares the bubble's new bounds with the
    // target's corners.
    setPosition(target->getScreenBounds());
    target_ = target;
    target_->addComponentListener(this);
    // In this refusal and the next the target stays followed, so its events can still move or
    // delete the bubble.
    if (!juce::Process::isForegroundProcess())
        return false;
    if (targetCovered(hadTarget))
        return false;
    reveal();
    if (timeout_ > 0 && !mouseOver_)
        startTimer(timeout_);
    return true;
}

void MyBubbleContentComponent::fadeOutAndDelete()
{
    stopTimer();
    if (fadeOut_ > 0)
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOut_);
    // Nothing may touch the bubble after this, so a call to this method must be the caller's last
    // use of it.
    delete this;
}

void MyBubbleContentComponent::timerCallback() { fadeOutAndDelete(); }

void MyBubbleContentComponent::mouseEnter(const juce::MouseEvent &)
{
    mouseOver_ = true;
    stopTimer();
}

void MyBubbleContentComponent::mouseExit(const juce::MouseEvent &)
{
    mouseOver_ = false;
    // Leaving the bubble starts the full timeout again, not what was left of it.
    if (timeout_ > 0)
        startTimer(timeout_);
}

void MyBubbleContentComponent::loseTarget()
{
    if (target_)
        target_->removeComponentListener(this);
    target_ = nullptr;
    delete this;
}

void MyBubbleContentComponent::componentMovedOrResized(juce::Component &c, bool, bool)
{
    // A resize counts as well as a move, since the tip and the chosen side both depend on the
    // target's size.
    if (&c == target_)
        setPosition(c.getScreenBounds());
}

void MyBubbleContentComponent::componentBeingDeleted(juce::Component &c)
{
    if (&c == target_)
        loseTarget();
}

void MyBubbleContentComponent::componentVisibilityChanged(juce::Component &c)
{
    if (&c == target_ && !c.isVisible())
        loseTarget();
}

void MyBubbleContentComponent::componentParentHierarchyChanged(juce::Component &c)
{
    // The target may have been moved to another parent; the bubble survives that as long as the
    // target is still showing.
    if (&c == target_ && !c.isShowing())
        loseTarget();
}

/* ---- the message bubble ---- */

MyBubbleMessageComponent::MyBubbleMessageComponent()
    : textColour_(widget_colour("vekwindow_posttext")), font_(widget_systemfont(13.0f, juce::Font::bold))
{
}

MyBubbleMessageComponent::~MyBubbleMessageComponent() = default;

void MyBubbleMessageComponent::setActivityIndicator(std::unique_ptr<ActivityIndicator> indicator)
{
    indicator_ = std::move(indicator);
}

void MyBubbleMessageComponent::updateTextLayout(const juce::String &text)
{
    // The line feeds are replaced only in the one-line form; the wrapped layout below uses the
    // original text and keeps its breaks.
    text_ = text.replaceCharacter('\n', ' ');
    textWidth_ = font_.getStringWidth(text_);
    // A width of exactly 250 still stays on one line.
    wrapped_ = textWidth_ > kWrapWidth;
    if (!wrapped_)
        return;
    juce::AttributedString s(text);
    s.setFont(font_);
    // The colour is stored in the layout, so a later setTextColour reaches wrapped text only at
    // the next updateTextLayout.
    s.setColour(textColour_);
    s.setJustification(juce::Justification::centredLeft);
    layout_.createLayoutWithBalancedLineLengths(s, (float)kWrapWidth);
}

void MyBubbleMessageComponent::getContentSize(int &width, int &height)
{
    if (wrapped_) {
        width = (int)std::ceil(layout_.getWidth());
        height = (int)std::ceil(layout_.getHeight());
    } else {
        width = textWidth_;
        height = (int)std::ceil(font_.getHeight());
    }
    width += indicator_ ? 19 : 8;
}

void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int width, int height)
{
    int x = 8;
    if (indicator_) {
        indicator_->paint(g, width, height);
        x = 19;
    }
    if (wrapped_) {
        layout_.draw(g, juce::Rectangle<float>((float)x, 0, (float)(width - x), (float)height));
        return;
    }
    g.setColour(textColour_);
    g.setFont(font_);
    g.drawText(text_, x, 0, width - x, height, juce::Justification::centredLeft, true);
}

void MyBubbleMessageComponent::lightIndicator()
{
    if (indicator_)
        indicator_->light();
}

void MyBubbleMessageComponent::showAt(int x, int y, const juce::Rectangle<int> &avoid, const juce::String &text)
{
    // The layout comes first because setPosition asks getContentSize for the size of the new text.
    updateTextLayout(text);
    setPosition(x, y, avoid);
    reveal();
    lightIndicator();
}

void MyBubbleMessageComponent::showAt(const juce::Rectangle<int> &target, const juce::String &text)
{
    updateTextLayout(text);
    setPosition(target);
    reveal();
    lightIndicator();
}

void MyBubbleMessageComponent::showAt(juce::Component *target, const juce::String &text)
{
    // Showing can lead to the bubble's deletion, so self is checked before the bubble is used
    // again.
    juce::Component::SafePointer<MyBubbleMessageComponent> self(this);
    updateTextLayout(text);
    toFront(false);
    // showContentAt returns early for an unchanged target, so the repaint and the light must
    // happen before it for a new text to show there.
    repaint();
    lightIndicator();
    if (showContentAt(target) && self)
        lightIndicator();
}
