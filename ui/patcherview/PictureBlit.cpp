/* The renderer's current state (target image, transform, clip and fill) is
 * held in its protected state stack: a pointer to that member, formed in a
 * class derived from the renderer, reads it from any renderer. */
#include "ui/patcherview/PictureBlit.h"

#include <cstring>

namespace {

using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

struct RendererState : juce::LowLevelGraphicsSoftwareRenderer {
    static State *of(juce::LowLevelGraphicsSoftwareRenderer &r) { return (r.*(&RendererState::stack)).operator->(); }
};

/* One row: clear pixels leave the canvas as it is, opaque ones replace it
 * (what blending them gives), the rest are blended as the renderer does. */
void blendRow(juce::PixelARGB *to, const juce::PixelARGB *from, int n)
{
    for (int i = 0; i < n; i++) {
        const juce::uint32 v = from[i].getNativeARGB();
        if (v == 0)
            continue;
        if (v >= 0xff000000u)
            to[i] = from[i];
        else
            to[i].blend(from[i]);
    }
}

} // namespace

bool blitPicture(juce::Graphics &g, const juce::Image &image, const juce::Rectangle<int> &area, juce::Point<int> at,
                 bool opaque)
{
    auto *renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer *>(&g.getInternalContext());
    if (!renderer || image.getFormat() != juce::Image::ARGB || !image.getBounds().contains(area))
        return false;
    State *s = RendererState::of(*renderer);
    if (!s)
        return false;
    if (s->clip == nullptr)
        return true; /* nothing shows */
    const auto *clip = dynamic_cast<const RectangleClip *>(s->clip.get());
    if (!clip || !s->transform.isOnlyTranslated || !s->fillType.isColour() || s->fillType.colour.getAlpha() != 255 ||
        s->image.getFormat() != juce::Image::ARGB)
        return false;
    const juce::Point<int> origin = at + s->transform.offset;
    const juce::Rectangle<int> placed =
        juce::Rectangle<int>(origin.x, origin.y, area.getWidth(), area.getHeight()).getIntersection(s->image.getBounds());
    if (placed.isEmpty() || !clip->clip.intersectsRectangle(placed))
        return true;
    const juce::Image::BitmapData to(s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    if (to.pixelStride != (int)sizeof(juce::PixelARGB) || from.pixelStride != (int)sizeof(juce::PixelARGB))
        return false;
    const juce::Point<int> shift = area.getPosition() - origin; /* canvas pixel to image pixel */
    for (const juce::Rectangle<int> &c : clip->clip) {
        const juce::Rectangle<int> r = c.getIntersection(placed);
        for (int y = r.getY(); y < r.getBottom(); y++) {
            auto *d = (juce::PixelARGB *)to.getPixelPointer(r.getX(), y);
            const auto *p = (const juce::PixelARGB *)from.getPixelPointer(r.getX() + shift.x, y + shift.y);
            if (opaque)
                std::memcpy((void *)d, p, (size_t)r.getWidth() * sizeof(juce::PixelARGB));
            else
                blendRow(d, p, r.getWidth());
        }
    }
    return true;
}
