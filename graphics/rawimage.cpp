/* Surfaces over pixel memory the caller owns. RawImage is JUCE pixel data
 * that reads and writes the caller's bytes in place; JUCE counts its users,
 * and when the last image or renderer sharing it goes, its destructor calls
 * the caller's release function once. */
#include "graphics/graphics_internal.h"
#include <cstdlib>
#include <cstring>

// Makes JUCE images out of plain memory blocks that have their own row stride and an optional
// release callback. The surface functions wrap a caller's block in a RawImage and hand it to a
// surface, the premultiplying one after rewriting the colour bytes. Blocks allocated here, by
// clone and by RawImageType::create, carry std::free as their callback, so one destructor serves
// both kinds of memory. Code that opens the pixels for writing sends a data change message first.
// A pixel takes 3 bytes in RGB and 4 in any other format.
static int stride_of(juce::Image::PixelFormat format) { return format == juce::Image::RGB ? 3 : 4; }

RawImage::RawImage(juce::Image::PixelFormat format, int width, int height, int linestride, unsigned char *data,
                   void (*releasefn)(void *), void *arg)
    : juce::ImagePixelData(format, width, height), pixelStride(stride_of(format)), lineStride(linestride),
      pixels(data), release(releasefn), releaseArg(arg)
{
}

RawImage::~RawImage()
{
    // A null callback means the memory stays entirely the caller's business.
    if (release)
        release(releaseArg);
}

std::unique_ptr<juce::LowLevelGraphicsContext> RawImage::createLowLevelContext()
{
    // The renderer writes straight into the pixels, so listeners that cache the image are told
    // before drawing starts.
    sendDataChangeMessage();
    // The temporary Image takes a counted reference to this object, which keeps the pixels alive
    // as long as the renderer holds it.
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(this));
}

juce::ImagePixelData::Ptr RawImage::clone()
{
    // Whole rows are copied, padding included, so the clone can keep the same stride.
    const size_t bytes = (size_t)height * (size_t)lineStride;
    // malloc(0) may return null, so an empty image still asks for one byte.
    unsigned char *copy = (unsigned char *)std::malloc(bytes ? bytes : 1);
    std::memcpy(copy, pixels, bytes);
    // The block is passed twice: as the pixels and as the argument that std::free receives.
    return new RawImage(pixelFormat, width, height, lineStride, copy, std::free, copy);
}

std::unique_ptr<juce::ImageType> RawImage::createType() const { return std::make_unique<RawImageType>(); }

void RawImage::initialiseBitmapData(juce::Image::BitmapData &bd, int x, int y,
                                    juce::Image::BitmapData::ReadWriteMode mode)
{
    // Byte position of the pixel at (x, y). With 4-byte pixels and a stride of 400, (10, 2) gives
    // 40 + 800 = 840.
    const size_t offset = (size_t)x * pixelStride + (size_t)y * lineStride;
    bd.data = pixels + offset;
    // Bytes left from that pixel to the end of the block: with 50 such rows, 20000 - 840 = 19160.
    bd.size = (size_t)lineStride * height - offset;
    bd.pixelFormat = pixelFormat;
    bd.lineStride = lineStride;
    bd.pixelStride = pixelStride;
    // The message goes out when write access is opened, before the caller has changed a byte.
    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

juce::ImagePixelData::Ptr RawImageType::create(juce::Image::PixelFormat format, int width, int height, bool clear) const
{
    const int stride = stride_of(format);
    // Rows are packed without padding, so 5 RGB pixels take 15 bytes. The cast comes first so that
    // the whole product is formed in size_t.
    const size_t bytes = (size_t)stride * width * height;
    // The block is zeroed only on request; otherwise its contents are undefined until drawn over.
    unsigned char *block = (unsigned char *)(clear ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1));
    return new RawImage(format, width, height, stride * width, block, std::free, block);
}

t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, t_jgraphics_format format, long width,
                                                    long height, long stride, void (*freefun)(void *), void *freearg)
{
    // The counted pointer holds the new object until the Image has its own reference. Sizes and
    // stride are narrowed to int here.
    juce::ImagePixelData::Ptr pixels =
        new RawImage(jgraphics_pixel_format(format), (int)width, (int)height, (int)stride, data, freefun, freearg);
    return jsurface_new(juce::Image(pixels));
}

/* Colour bytes times alpha, in place: (c * a + 127) >> 8; alpha 0 clears them. */
static void premultiply_rows(unsigned char *data, long width, long height, long stride)
{
    // For example, colour 200 at alpha 128 gives (25600 + 127) >> 8 = 100. Opaque pixels are
    // skipped because the formula would turn 255 at alpha 255 into 254.
    for (long r = 0; r < height; r++) {
        unsigned char *p = data + r * stride;
        for (long x = 0; x < width; x++, p += 4) {
            const unsigned a = p[3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; c++)
                p[c] = a == 0 ? 0 : (unsigned char)((p[c] * a + 127) >> 8);
        }
    }
}

t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, t_jgraphics_format format,
                                                            long width, long height, long stride,
                                                            void (*freefun)(void *), void *freearg)
{
    // This changes the caller's own bytes before they are wrapped, so passing the same block in
    // twice scales its colours twice.
    if (format == JGRAPHICS_FORMAT_ARGB32)
        premultiply_rows(data, width, height, stride);
    return jgraphics_image_surface_create_for_data(data, format, width, height, stride, freefun, freearg);
}
