/* The canvas viewport's scroll bars. While the look fades them, the
 * viewport's own bars stay hidden (scrolling still allowed) and two bars of
 * its own lie over the content's right and bottom edges, kept in step with
 * the view position; otherwise the viewport's own bars take their room. */
#include "ui/patcherview/PatcherComponent.h"

juce::ScrollBar *PatcherViewport::createScrollBarComponent(bool isVertical) { return new FadingScrollBar(isVertical); }

void PatcherViewport::setScrollBarsEnabled(bool vertical, bool horizontal)
{
    enableV_ = vertical;
    enableH_ = horizontal;
    applyScrollBarMode();
}

void PatcherViewport::lookAndFeelChanged()
{
    // A new look can change the fade time, so the choice between overlay and built-in bars is made
    // again.
    juce::Viewport::lookAndFeelChanged();
    applyScrollBarMode();
}

void PatcherViewport::resized()
{
    juce::Viewport::resized();
    layoutOverlayBars();
}

// Adjusts the far corner (ex, ey) for the room bars take. x means a horizontal bar is counted, y
// that no vertical one is. With a 400 x 300 viewport, bars 10 thick and the origin at 0, a corner
// at (500, 200) over content 200 high needs just the horizontal bar, so ey becomes 190.
void PatcherViewport::allowForScrollBars(double ox, double oy, double &ex, double &ey, const _rect &span) const
{
    const double S = getScrollBarThickness(), W = getWidth(), H = getHeight();
    const double contentHeight = vek_round(span.y + span.height) - vek_round(oy);
    const double contentWidth = vek_round(span.x + span.width) - vek_round(ox);
    bool x = false, y = false;
    if (ex - ox > W) {
        if (enableH_) {
            x = true;
            // One bar can force the other: content 295 high fits in 300 but not in the 290 left
            // above a horizontal bar, so ey grows by 10 and neither subtraction below applies.
            if (contentHeight > H - S && enableV_)
                ey += S;
            else
                y = true;
        } else {
            y = true;
        }
    } else if (ey - oy > H && enableV_) {
        if (contentWidth > W - S && enableH_) {
            ex += S;
            x = true;
        }
    } else {
        y = true;
    }
    if (x && y && !barsFade())
        ey -= S;
    if (!x && !y && !barsFade())
        ex -= S;
}

void PatcherViewport::viewedComponentChanged(juce::Component *content)
{
    // watched_ still names the former content, which must lose the listener before the new one
    // gets it. A null content just leaves nothing watched.
    if (watched_)
        watched_->removeComponentListener(&overlayListener_);
    watched_ = content;
    if (content)
        content->addComponentListener(&overlayListener_);
    layoutOverlayBars();
}

juce::ScrollBar &PatcherViewport::getShownScrollBar(bool vertical)
{
    if (barsFade())
        return vertical ? *overlayV_ : *overlayH_;
    return vertical ? getVerticalScrollBar() : getHorizontalScrollBar();
}

void PatcherViewport::applyScrollBarMode()
{
    auto *look = dynamic_cast<VekLookAndFeel *>(&getLookAndFeel());
    const bool fading = look && look->getScrollbarFadeOutTime() > 0;
    if (fading) {
        setScrollBarsShown(false, false, enableV_, enableH_);
        // The pair is made once and kept for later calls. It starts hidden, and layoutOverlayBars
        // decides what shows.
        if (!overlayV_) {
            overlayV_ = std::make_unique<FadingScrollBar>(true);
            overlayH_ = std::make_unique<FadingScrollBar>(false);
            for (FadingScrollBar *bar : {overlayV_.get(), overlayH_.get()}) {
                addChildComponent(bar);
                bar->addListener(&overlayListener_);
            }
        }
        overlayV_->lookAndFeelChanged();
        overlayH_->lookAndFeelChanged();
    } else {
        overlayV_.reset();
        overlayH_.reset();
        setScrollBarsShown(enableV_, enableH_, false, false);
    }
    layoutOverlayBars();
}

void PatcherViewport::layoutOverlayBars()
{
    juce::Component *content = getViewedComponent();
    if (!overlayV_ || !content)
        return;
    const int w = getWidth(), h = getHeight(), t = getScrollBarThickness();
    // A bar needs content larger than the view, and the corner stays free when both show: in 400 x
    // 300 with t = 10 the vertical bar is 10 x 290 at (390, 0), the horizontal one 390 x 10 at (0,
    // 290).
    const bool showV = enableV_ && content->getHeight() > h && w > t;
    const bool showH = enableH_ && content->getWidth() > w && h > t;
    const juce::Point<int> at = getViewPosition();
    struct axis {
        FadingScrollBar *bar;
        bool shown;
        juce::Rectangle<int> bounds;
        int limit, start, size;
    } axes[] = {
        {overlayV_.get(), showV, {w - t, 0, t, h - (showH ? t : 0)}, content->getHeight(), at.y, h},
        {overlayH_.get(), showH, {0, h - t, w - (showV ? t : 0), t}, content->getWidth(), at.x, w},
    };
    for (const axis &a : axes) {
        a.bar->setBounds(a.bounds);
        // Compared before the range calls below, which would make the two equal. A bar that was
        // hidden until now is not woken.
        const bool moved = a.bar->getCurrentRangeStart() != a.start && a.bar->isVisible();
        a.bar->setRangeLimits(0, a.limit, juce::dontSendNotification);
        // No notification, since scrollBarMoved would set the view position again from the value
        // just taken from it.
        a.bar->setCurrentRange(a.start, a.size, juce::dontSendNotification);
        a.bar->setVisible(a.shown);
        a.bar->toFront(false);
        if (moved)
            a.bar->wake();
    }
}

void PatcherViewport::OverlayListener::scrollBarMoved(juce::ScrollBar *bar, double start)
{
    // A bar moves just its own axis; the other keeps its present offset.
    const juce::Point<int> at = owner.getViewPosition();
    owner.setViewPosition(bar->isVertical() ? juce::Point<int>(at.x, (int)start) : juce::Point<int>((int)start, at.y));
}
