/* The drawing layer's calls for C++ code that paints with JUCE itself (the
 * interface's components): contexts over a component's Graphics, surfaces
 * around JUCE images, colour conversion, and the pixel-data type that wraps
 * memory a caller owns. Not part of the exported C API. */
#ifndef VEK_GRAPHICS_JGRAPHICS_JUCE_H
#define VEK_GRAPHICS_JGRAPHICS_JUCE_H
#include "graphics/jgraphics.h"
#include <juce_graphics/juce_graphics.h>

/* A context over a component's graphics for one paint; w x h is the
 * drawing area (used for group sizes), transform the base transform. */
t_jgraphics *jgraphics_create_internal(juce::Graphics *g, const juce::AffineTransform &transform, double w,
                                       double h);
t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image);
juce::Image jgraphics_image_from_surface(t_jsurface *s);
juce::Path *jgraphics_juce_path_from_path(t_jpath *path);
/* Where jgraphics_image_surface_draw(g, s, src, dst) puts src down in the
 * pixels of g's JUCE graphics when it does so one pixel for one, at full
 * opacity: every pixel of src blended on the pixel there, within the clip.
 * Empty when it draws any other way. */
juce::Rectangle<int> jgraphics_image_surface_copy_area(t_jgraphics *g, _rect src, _rect dst);

/* The typeface the drawing layer serves for a font's family and style, the
 * project's font files first: what a look and feel's getTypefaceForFont
 * answers so widgets draw with the same files as boxes. Never null. */
juce::Typeface::Ptr jgraphics_typeface_for_font(const juce::Font &font);

/* Component-wise conversion: clamp to 0..1, times 255, round (bias 1.5e-8). */
juce::Colour juce_color_from_jrgba(const _jrgba &c);
void jrgba_from_juce_color(_jrgba *out, juce::Colour c);

juce::AffineTransform jgraphics_matrix_to_juce(const t_jmatrix &m);
void jgraphics_matrix_from_juce(t_jmatrix *m, const juce::AffineTransform &t);

/* Pixels in memory the caller owns, read and written in place; the release
 * function runs when the last image sharing them goes. */
class RawImage : public juce::ImagePixelData {
public:
    RawImage(juce::Image::PixelFormat format, int width, int height, int linestride, unsigned char *pixels,
             void (*release)(void *), void *releasearg);
    ~RawImage() override;
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData &data, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride;
    const int lineStride;
    unsigned char *const pixels;

private:
    void (*const release)(void *);
    void *const releaseArg;
};

/* Makes RawImages over new heap blocks. Type id 101. */
class RawImageType : public juce::ImageType {
public:
    juce::ImagePixelData::Ptr create(juce::Image::PixelFormat format, int width, int height,
                                     bool clear) const override;
    int getTypeID() const override { return 101; }
};
#endif
