/* The path-clipped component (see the header). */
#include "ui/widgets/ClippedToPathComponent.h"
#include "ui/widgets/widgets.h"

#include <algorithm>

// Keeps the content inside a transparent holder child; paint() renders that holder into an image,
// fills the clipping path with it and then draws the border. resized() keeps holder and content at
// the component's full size, and setContentComponent() calls it so that new content is laid out at
// once. The content is not owned, so it is detached rather than deleted.
ClippedToPathComponent::ClippedToPathComponent()
{
    holder_.setAlpha(0.0f); /* the toolkit skips it when painting; paint() shows it through the path */
    holder_.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(holder_);
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    if (content_)
        holder_.removeChildComponent(content_);
}

void ClippedToPathComponent::setContentComponent(juce::Component *c)
{
    if (content_)
        holder_.removeChildComponent(content_);
    content_ = c;
    if (c) {
        holder_.addAndMakeVisible(c);
        resized();
    }
    repaint();
}

void ClippedToPathComponent::setClippingPath(const juce::Path &path)
{
    clipPath_ = path;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(juce::Component *c) const
{
    return c && (c == content_ || c == &holder_);
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && clipPath_.contains((float)x, (float)y, 1.0f);
}

void ClippedToPathComponent::resized()
{
    holder_.setBounds(getLocalBounds());
    if (content_)
        content_->setBounds(holder_.getLocalBounds());
}

void ClippedToPathComponent::paint(juce::Graphics &g)
{
    if (holder_.getWidth() <= 0 || holder_.getHeight() <= 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The image starts at the component's origin, so it fills the path without any transform. A
    // holder 100 wide with a clip ending at 120 gets an image 120 wide.
    juce::Image image(juce::Image::ARGB, std::max(holder_.getWidth(), clip.getRight()),
                      std::max(holder_.getHeight(), clip.getBottom()), true);
    {
        juce::Graphics ig(image);
        ig.reduceClipRegion(clip);
        // The true makes the toolkit ignore the holder's alpha of 0, which would otherwise leave
        // the image empty.
        holder_.paintEntireComponent(ig, true);
    }
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(clipPath_);
    g.setColour(widget_colour("formatpalette_background"));
    g.strokePath(clipPath_, juce::PathStrokeType(5.0f));
}
