/* A box component's cached image, drawn from its inked rectangle only.
 * The inked rectangle is measured after every repaint of the image, so it
 * always holds every pixel that could change the canvas. */
#include "ui/patcherview/BoxImageCache.h"

void BoxImageCache::paint(juce::Graphics &g)
{
    scale_ = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> bounds = owner_.getLocalBounds();
    Picture &p = picture();
    if (!p.valid.containsRectangle(bounds))
        refresh(bounds);
    if (!p.inkArea.isEmpty()) {
        const juce::Rectangle<int> pixels = p.image.getBounds();
        const float sx = (float)bounds.getWidth() / (float)pixels.getWidth();
        const float sy = (float)bounds.getHeight() / (float)pixels.getHeight();
        g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
        g.drawImageTransformed(p.ink,
                               juce::AffineTransform::translation((float)p.inkArea.getX(), (float)p.inkArea.getY())
                                   .scaled(sx, sy),
                               false);
    }
    if (overlay_)
        overlay_(g);
}

/* Repaints the invalid part of the image (all of it when its size changed). */
void BoxImageCache::refresh(const juce::Rectangle<int> &bounds)
{
    const juce::Rectangle<int> pixels = bounds * scale_;
    const bool opaque = owner_.isOpaque();
    Picture &p = picture();
    const bool fresh = p.image.isNull() || p.image.getBounds() != pixels;
    if (fresh) {
        p.image = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, juce::jmax(1, pixels.getWidth()),
                              juce::jmax(1, pixels.getHeight()), !opaque);
        p.valid.clear();
    }
    {
        juce::Graphics ig(p.image);
        juce::LowLevelGraphicsContext &lg = ig.getInternalContext();
        lg.addTransform(juce::AffineTransform::scale(scale_));
        for (const juce::Rectangle<int> &r : p.valid)
            lg.excludeClipRectangle(r);
        if (!opaque && !fresh) { /* a new image is made clear */
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(bounds, true);
            lg.setFill(juce::Colours::black);
        }
        owner_.paintEntireComponent(ig, true);
    }
    p.valid = bounds;
    measureInk(p);
}

/* Found from the edges inwards: the rows above and below the ink, then in
 * each row between them only the pixels outside the columns found so far. */
juce::Rectangle<int> BoxImageCache::inkedArea(const juce::Image &image)
{
    if (image.getFormat() != juce::Image::ARGB)
        return image.getBounds();
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    auto row = [&](int y) { return (const juce::PixelARGB *)data.getLinePointer(y); };
    auto inked = [&](int y) {
        const juce::PixelARGB *r = row(y);
        for (int x = 0; x < data.width; x++)
            if (r[x].getAlpha() != 0)
                return true;
        return false;
    };
    int top = 0, bottom = data.height - 1;
    while (top < data.height && !inked(top))
        top++;
    while (bottom > top && !inked(bottom))
        bottom--;
    int left = data.width, right = -1;
    for (int y = top; y <= bottom && y < data.height; y++) {
        const juce::PixelARGB *r = row(y);
        for (int x = 0; x < left; x++)
            if (r[x].getAlpha() != 0) {
                left = x;
                break;
            }
        for (int x = data.width - 1; x > right; x--)
            if (r[x].getAlpha() != 0) {
                right = x;
                break;
            }
    }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right + 1 - left, bottom + 1 - top);
}

/* The hole: the transparent run of the middle row through the centre,
 * grown up and down while those columns stay transparent. */
std::vector<juce::Rectangle<int>> BoxImageCache::inkedPieces(const juce::Image &image, const juce::Rectangle<int> &ink)
{
    if (ink.isEmpty() || image.getFormat() != juce::Image::ARGB || !image.getBounds().contains(ink))
        return {ink};
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    auto clear = [&](int x, int y) { return ((const juce::PixelARGB *)data.getLinePointer(y))[x].getAlpha() == 0; };
    const int cx = ink.getCentreX(), cy = ink.getCentreY();
    if (!clear(cx, cy))
        return {ink};
    int left = cx, right = cx + 1;
    while (left > ink.getX() && clear(left - 1, cy))
        left--;
    while (right < ink.getRight() && clear(right, cy))
        right++;
    auto clearRow = [&](int y) {
        for (int x = left; x < right; x++)
            if (!clear(x, y))
                return false;
        return true;
    };
    int top = cy, bottom = cy + 1;
    while (top > ink.getY() && clearRow(top - 1))
        top--;
    while (bottom < ink.getBottom() && clearRow(bottom))
        bottom++;
    const juce::Rectangle<int> hole(left, top, right - left, bottom - top);
    /* each piece costs a few hundred pixels' blending of its own */
    if ((long)hole.getWidth() * hole.getHeight() * 4 < (long)ink.getWidth() * ink.getHeight())
        return {ink};
    std::vector<juce::Rectangle<int>> pieces;
    const juce::Rectangle<int> candidates[] = {
        juce::Rectangle<int>::leftTopRightBottom(ink.getX(), ink.getY(), ink.getRight(), hole.getY()),
        juce::Rectangle<int>::leftTopRightBottom(ink.getX(), hole.getY(), hole.getX(), hole.getBottom()),
        juce::Rectangle<int>::leftTopRightBottom(hole.getRight(), hole.getY(), ink.getRight(), hole.getBottom()),
        juce::Rectangle<int>::leftTopRightBottom(ink.getX(), hole.getBottom(), ink.getRight(), ink.getBottom())};
    for (const juce::Rectangle<int> &r : candidates)
        if (!r.isEmpty())
            pieces.push_back(r);
    return pieces;
}

void BoxImageCache::measureInk(Picture &p)
{
    p.inkArea = inkedArea(p.image);
    p.ink = p.inkArea.isEmpty() ? juce::Image() : p.image.getClippedImage(p.inkArea);
}

bool BoxImageCache::invalidateAll()
{
    if (!moving_)
        for (Picture &p : pictures_)
            p.valid.clear();
    return true;
}

bool BoxImageCache::invalidate(const juce::Rectangle<int> &area)
{
    if (!moving_ || !area.contains(owner_.getLocalBounds()))
        for (Picture &p : pictures_)
            p.valid.subtract(area);
    return true;
}

void BoxImageCache::releaseResources()
{
    if (moving_)
        return;
    for (Picture &p : pictures_)
        p = Picture();
}
