/* Image codecs: PNG through libpng's simplified interface, JPEG through
 * libjpeg with an error handler that jumps out of the decoder, GIF (the
 * first frame) through giflib. JUCE's own readers are not used: built on
 * the system libraries, its PNG and JPEG error handlers return into the
 * decoder, and its GIF reader indexes outside its buffer, so a damaged
 * file can crash them. Every libjpeg call runs inside a function
 * that holds only plain C data, so a jump skips no destructor. Decoding
 * refuses images above kMaxPixels before allocating anything. */
#include "graphics/graphics_internal.h"
#include <csetjmp>
#include <cstring>
#include <gif_lib.h>
#include <png.h>
#include <zlib.h>
#include <jpeglib.h>

// The side limit also keeps the product in size_allowed small: 32767 * 32767 is about 1.07e9,
// which fits even where long has 32 bits.
static const long kMaxSide = 32767;
// 67,108,864 pixels, so 8192 x 8192 is just allowed; at four bytes a pixel that is 256 MiB for one
// buffer.
static const long kMaxPixels = 1L << 26;

// Both limits apply together: 32767 x 2048 is 67,106,816 pixels and passes, while 32767 x 2049 is
// 67,139,583 and is refused although each side is in range. *reason is written only on refusal.
static bool size_allowed(long w, long h, std::string *reason)
{
    // The product comes last in the chain, so it is computed only for sides already known to be
    // positive and bounded.
    if (w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels)
        return true;
    *reason = "image size " + std::to_string(w) + " x " + std::to_string(h) + " is not supported";
    return false;
}

/* Premultiplying and its inverse, both rounded to nearest, so that a stored
 * premultiplied pixel survives being written and read back exactly. */
static juce::uint8 premultiplied(unsigned c, unsigned a) { return (juce::uint8)((c * a + 127) / 255); }
// What survives a round trip is the stored value, not the straight colour: 200 at alpha 128 is
// stored as 100, comes back as 199, and 199 premultiplies to 100 again.
static juce::uint8 unpremultiplied(unsigned p, unsigned a)
{
    // Alpha 0 has no recoverable colour and would divide by zero. The min matters when p exceeds
    // a, which no valid premultiplied pixel has: p = 130 at a = 128 computes 259, which would wrap
    // in a byte.
    return a == 0 ? 0 : (juce::uint8)std::min(255u, (p * 255 + a / 2) / a);
}

/* Rows of unpremultiplied BGRA or BGR bytes into a new JUCE image. */
static juce::Image image_from_rows(const unsigned char *bytes, int w, int h, bool alpha)
{
    // The last argument leaves the pixels uncleared, which is fine because the loops below write
    // each one.
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, false);
    juce::Image::BitmapData bd(image, juce::Image::BitmapData::writeOnly);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < h; y++) {
        const unsigned char *src = bytes + (size_t)y * w * channels;
        for (int x = 0; x < w; x++, src += channels) {
            // JUCE picks its own line and pixel stride, so the destination is looked up for each
            // pixel while the source is simply walked as packed rows.
            juce::uint8 *dst = bd.getPixelPointer(x, y);
            if (alpha) {
                // The source order is B, G, R, A and setARGB takes A, R, G, B, hence the
                // descending indices. PixelARGB holds premultiplied colour, so the multiplication
                // happens here.
                const unsigned a = src[3];
                ((juce::PixelARGB *)dst)->setARGB((juce::uint8)a, premultiplied(src[2], a), premultiplied(src[1], a),
                                                  premultiplied(src[0], a));
            } else {
                ((juce::PixelRGB *)dst)->setARGB(255, src[2], src[1], src[0]);
            }
        }
    }
    return image;
}

// The simplified interface works in two steps: begin reads the header and fills in width, height
// and format, finish decodes the rows. The size check and the choice of output format have to fall
// between them.
static juce::Image decode_png(const void *data, size_t size, std::string *reason)
{
    png_image png;
    // libpng expects the structure zeroed, its opaque pointer above all, before a read begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        *reason = png.message;
        return {};
    }
    // After a successful begin, libpng holds decoder state, so leaving before the finish call has
    // to free it.
    if (!size_allowed(png.width, png.height, reason)) {
        png_image_free(&png);
        return {};
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Setting the format here asks libpng to convert: palette, grey and 16-bit files all arrive as
    // 8-bit BGR or BGRA. PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<unsigned char> rows(PNG_IMAGE_SIZE(png));
    // Row stride 0 means packed rows, which is the layout image_from_rows walks. No background is
    // needed because alpha is kept whenever the file has it.
    if (!png_image_finish_read(&png, nullptr, rows.data(), 0, nullptr)) {
        *reason = png.message;
        png_image_free(&png);
        return {};
    }
    // This releases only libpng's internal state; width and height stay readable for the next
    // line.
    png_image_free(&png);
    return image_from_rows(rows.data(), (int)png.width, (int)png.height, alpha);
}

// mgr must stay the first member: libjpeg knows only the pointer to it, and jpeg_fail casts that
// pointer back to the whole structure.
struct jpeg_failure {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit never returns. The message is formatted before the jump, so the
// caller can still read it after the libjpeg object is destroyed.
static void jpeg_fail(j_common_ptr c)
{
    jpeg_failure *f = (jpeg_failure *)c->err;
    f->mgr.format_message(c, f->message);
    longjmp(f->jump, 1);
}

// Replaces libjpeg's default of printing to stderr. Warnings do not stop decoding, so a slightly
// damaged file can still give an image.
static void jpeg_quiet(j_common_ptr) {}

static void jpeg_errors(jpeg_failure *f)
{
    // Fills in the whole table of handlers, so the two replacements have to come after it.
    jpeg_std_error(&f->mgr);
    f->mgr.error_exit = jpeg_fail;
    f->mgr.output_message = jpeg_quiet;
    f->message[0] = 0;
}

/* Reads the header; 0 with the size set, or -1. */
static int jpeg_read_size(j_decompress_ptr cinfo, jpeg_failure *f, const void *data, size_t size, long *w, long *h)
{
    // Each function that calls into libjpeg arms the jump again, because jumping to a setjmp whose
    // function has returned is undefined. setjmp gives 0 when armed and 1 after jpeg_fail.
    if (setjmp(f->jump))
        return -1;
    jpeg_create_decompress(cinfo);
    // The source refers to the caller's bytes without copying them, so they must stay in place
    // until jpeg_read_rows is done.
    jpeg_mem_src(cinfo, (const unsigned char *)data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    // jpeg_read_header sets a default output space, so this has to follow it and precede
    // jpeg_start_decompress. It yields three bytes a pixel, for grey files too; a CMYK file can't
    // be converted to it and ends in jpeg_fail.
    cinfo->out_color_space = JCS_EXT_BGR;
    *w = cinfo->image_width;
    *h = cinfo->image_height;
    return 0;
}

static int jpeg_read_rows(j_decompress_ptr cinfo, jpeg_failure *f, unsigned char *rows)
{
    if (setjmp(f->jump))
        return -1;
    jpeg_start_decompress(cinfo);
    // No scaling is requested, so output_width equals the image width and the rows fill exactly
    // the w * h * 3 bytes the caller allocated.
    const size_t stride = (size_t)cinfo->output_width * 3;
    // jpeg_read_scanlines advances output_scanline itself, so the loop needs no counter of its
    // own.
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = rows + cinfo->output_scanline * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

static juce::Image decode_jpeg(const void *data, size_t size, std::string *reason)
{
    jpeg_decompress_struct cinfo;
    jpeg_failure failure;
    jpeg_errors(&failure);
    // The handler must be attached before the first libjpeg call, since creating the decompressor
    // can already fail.
    cinfo.err = &failure.mgr;
    long w = 0, h = 0;
    juce::Image image;
    if (jpeg_read_size(&cinfo, &failure, data, size, &w, &h) != 0) {
        *reason = failure.message;
    } else if (size_allowed(w, h, reason)) {
        std::vector<unsigned char> rows((size_t)w * h * 3);
        if (jpeg_read_rows(&cinfo, &failure, rows.data()) == 0)
            image = image_from_rows(rows.data(), (int)w, (int)h, false);
        else
            *reason = failure.message;
    }
    // Reached on success, on refusal and after a jump alike, so this one call releases the decoder
    // for every outcome.
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// at never exceeds size, which keeps the subtraction in gif_read from wrapping.
struct gif_source {
    const unsigned char *data;
    size_t size, at;
};

// giflib's input callback. Near the end it hands over what is left: with size 100 and at 96, a
// request for 10 copies 4 bytes and the next one gets 0. giflib treats a short read as an error.
static int gif_read(GifFileType *gif, GifByteType *out, int n)
{
    gif_source *src = (gif_source *)gif->UserData;
    const size_t count = std::min((size_t)n, src->size - src->at);
    std::memcpy(out, src->data + src->at, count);
    src->at += count;
    return (int)count;
}

/* Reads one extension: the transparent colour index a graphics-control block
 * sets (-1 for none), else the one given; -2 for damaged data. */
static int gif_transparency(GifFileType *gif, int code, GifByteType *ext, int transparent)
{
    // An extension is a chain of sub-blocks, each with its length in ext[0] and its data after it;
    // a null ext ends the chain. The chain is read to its end even when the block is of no
    // interest, so that the next record starts at the right place.
    while (ext) {
        GraphicsControlBlock gcb;
        // A control block without a transparent colour stores -1, so a later block can also cancel
        // an earlier setting.
        if (code == GRAPHICS_EXT_FUNC_CODE && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
        // Only the first sub-block carries the extension's code; this keeps later ones from being
        // taken for another control block.
        code = CONTINUE_EXT_FUNC_CODE;
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
            return -2;
    }
    return transparent;
}

/* Rows of the first frame's colour indices, interlaced or not. */
static bool gif_rows(GifFileType *gif, int w, int h, std::vector<GifByteType> &indices)
{
    indices.assign((size_t)w * h, 0);
    // Interlaced rows arrive in four passes. For h = 10 they are 0 8, then 4, then 2 6, then 1 3 5
    // 7 9, so each row is filled exactly once.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const bool interlaced = gif->Image.Interlace;
    for (int pass = 0; pass < (interlaced ? 4 : 1); pass++)
        for (int y = interlaced ? start[pass] : 0; y < h; y += interlaced ? step[pass] : 1)
            if (DGifGetLine(gif, indices.data() + (size_t)y * w, w) != GIF_OK)
                return false;
    return true;
}

/* The first frame on a canvas of the logical screen's size. */
static juce::Image gif_frame(GifFileType *gif, int transparent, std::string *reason)
{
    const GifImageDesc &d = gif->Image;
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    const int sw = gif->SWidth > 0 ? gif->SWidth : d.Width, sh = gif->SHeight > 0 ? gif->SHeight : d.Height;
    std::vector<GifByteType> indices;
    // The canvas and the frame have separate sizes in the file and each sizes an allocation, so
    // both are checked.
    if (!size_allowed(sw, sh, reason) || !size_allowed(d.Width, d.Height, reason))
        return {};
    if (!map || !gif_rows(gif, d.Width, d.Height, indices)) {
        *reason = map ? "damaged GIF data" : "GIF without colours";
        return {};
    }
    // Cleared to transparent, because the frame may cover only part of the canvas and the loop
    // skips transparent pixels.
    juce::Image image(juce::Image::ARGB, sw, sh, true);
    juce::Image::BitmapData bd(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < d.Height; y++)
        for (int x = 0; x < d.Width; x++) {
            const int index = indices[(size_t)y * d.Width + x], px = d.Left + x, py = d.Top + y;
            // Skipped pixels stay transparent. On a canvas 10 wide, a frame with Left 8 and Width
            // 4 draws columns 8 and 9 and drops 10 and 11.
            if (index == transparent || index >= map->ColorCount || px >= sw || py >= sh)
                continue;
            const GifColorType &c = map->Colors[index];
            ((juce::PixelARGB *)bd.getPixelPointer(px, py))->setARGB(255, c.Red, c.Green, c.Blue);
        }
    return image;
}

static juce::Image decode_gif(const void *data, size_t size, std::string *reason)
{
    gif_source src = {(const unsigned char *)data, size, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&src, gif_read, &error);
    if (!gif) {
        *reason = GifErrorString(error);
        return {};
    }
    juce::Image image;
    int transparent = -1;
    *reason = "GIF without an image";
    // Control blocks precede the image they describe, so transparent is carried from record to
    // record until the first image ends the loop.
    for (GifRecordType record; DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE;) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK || (transparent = gif_transparency(gif, code, ext, transparent)) == -2)
                break;
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_OK)
                image = gif_frame(gif, transparent, reason);
            break;
        }
    }
    // giflib's own error, when there is one, is more exact than the text set so far. It must be
    // read before DGifCloseFile frees the structure.
    if (!image.isValid() && gif->Error)
        *reason = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return image;
}

// The leading bytes choose the decoder, so a wrong suffix does no harm. Each length test stands
// before the bytes it guards are read.
juce::Image jgraphics_decode_image(const void *data, size_t size, std::string *reason)
{
    const unsigned char *b = (const unsigned char *)data;
    if (size >= 8 && png_sig_cmp(b, 0, 8) == 0)
        return decode_png(data, size, reason);
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return decode_jpeg(data, size, reason);
    if (size >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
        return decode_gif(data, size, reason);
    *reason = "not a PNG, JPEG or GIF image";
    return {};
}

/* The image as unpremultiplied rows: BGRA with alpha, BGR without, one byte for single channel. */
static std::vector<unsigned char> image_rows(const juce::Image &image, int channels)
{
    const int w = image.getWidth(), h = image.getHeight();
    const juce::Image::PixelFormat format = image.getFormat();
    // channels must suit the image's format, since each branch below writes a fixed number of
    // bytes: 1 for single channel, 3 for RGB, and 3 or 4 for ARGB.
    std::vector<unsigned char> rows((size_t)w * h * channels);
    juce::Image::BitmapData bd(image, juce::Image::BitmapData::readOnly);
    unsigned char *out = rows.data();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const juce::uint8 *px = bd.getPixelPointer(x, y);
            if (format == juce::Image::SingleChannel) {
                *out++ = *px;
            } else if (format == juce::Image::RGB) {
                const juce::PixelRGB *p = (const juce::PixelRGB *)px;
                *out++ = p->getBlue();
                *out++ = p->getGreen();
                *out++ = p->getRed();
            } else {
                const juce::PixelARGB *p = (const juce::PixelARGB *)px;
                // PNG stores straight colour, so the premultiplication is undone on the way out.
                const unsigned a = p->getAlpha();
                *out++ = unpremultiplied(p->getBlue(), a);
                *out++ = unpremultiplied(p->getGreen(), a);
                *out++ = unpremultiplied(p->getRed(), a);
                if (channels == 4)
                    *out++ = (unsigned char)a;
            }
        }
    return rows;
}

/* A pHYs chunk recording dpi as pixels per metre, placed right after IHDR. */
static void insert_resolution(juce::MemoryBlock &png, long dpi)
{
    // One metre is 39.37 inches: 72 dpi gives 2834.6, stored as 2835, and 300 dpi gives 11811.
    const juce::uint32 ppm = (juce::uint32)std::lround(dpi * 39.3700787);
    // Four length bytes (9), four type bytes, nine data bytes and four of checksum make 21; the
    // bytes not listed start as 0.
    unsigned char chunk[21] = {0, 0, 0, 9, 'p', 'H', 'Y', 's'};
    // The same value goes in for x at offset 8 and for y at 12, high byte first: 2835 becomes 0,
    // 0, 0x0B, 0x13.
    for (int i = 0; i < 2; i++) {
        chunk[8 + 4 * i] = (unsigned char)(ppm >> 24);
        chunk[9 + 4 * i] = (unsigned char)(ppm >> 16);
        chunk[10 + 4 * i] = (unsigned char)(ppm >> 8);
        chunk[11 + 4 * i] = (unsigned char)ppm;
    }
    chunk[16] = 1; /* unit: metre */
    // A PNG checksum covers type and data, 4 + 9 bytes, but not the length field.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk + 4, 13);
    for (int i = 0; i < 4; i++)
        chunk[17 + i] = (unsigned char)(crc >> (24 - 8 * i));
    // The signature, then IHDR's length, type, data and checksum: 33 bytes in any PNG. pHYs has to
    // come before the pixel data.
    const size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    png.insert(chunk, sizeof chunk, afterHeader);
}

bool jgraphics_encode_png(const juce::Image &image, long dpi, juce::MemoryBlock &out)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)image.getWidth();
    png.height = (png_uint_32)image.getHeight();
    const int channels = image.getFormat() == juce::Image::ARGB ? 4 : (image.getFormat() == juce::Image::RGB ? 3 : 1);
    png.format = channels == 4 ? PNG_FORMAT_BGRA : (channels == 3 ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY);
    std::vector<unsigned char> rows = image_rows(image, channels);
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size needed; the second call writes.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr))
        return false;
    out.setSize(size);
    if (!png_image_write_to_memory(&png, out.getData(), &size, 0, rows.data(), 0, nullptr))
        return false;
    // Trims the block to what was written. It has to precede the insertion, which makes the block
    // 21 bytes longer.
    out.setSize(size);
    if (dpi > 0)
        insert_resolution(out, dpi);
    return true;
}

static int jpeg_write_rows(j_compress_ptr cinfo, jpeg_failure *f, const unsigned char *rows, int w, int h, int quality,
                           unsigned char **buffer, unsigned long *size)
{
    if (setjmp(f->jump))
        return -1;
    jpeg_create_compress(cinfo);
    // *buffer is null on entry, so libjpeg allocates the output and enlarges it as needed; the
    // final pointer and length are in place after jpeg_finish_compress.
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = (JDIMENSION)w;
    cinfo->image_height = (JDIMENSION)h;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_BGR;
    // Derives the file's colour space from in_color_space, so the input fields come first, and it
    // resets the quality, so that comes after.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = (JSAMPROW)(rows + (size_t)cinfo->next_scanline * w * 3);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 0;
}

bool jgraphics_encode_jpeg(const juce::Image &image, int quality, juce::MemoryBlock &out)
{
    // JPEG has no alpha. Converting to RGB first also guarantees the three bytes a pixel that
    // jpeg_write_rows expects.
    std::vector<unsigned char> rows = image_rows(image.convertedToFormat(juce::Image::RGB), 3);
    jpeg_compress_struct cinfo;
    jpeg_failure failure;
    jpeg_errors(&failure);
    cinfo.err = &failure.mgr;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    int rc = jpeg_write_rows(&cinfo, &failure, rows.data(), image.getWidth(), image.getHeight(), quality, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    if (rc == 0)
        out.replaceAll(buffer, size);
    // jpeg_destroy_compress leaves the memory destination's buffer to the caller. libjpeg
    // allocated it with malloc, and free accepts null if nothing was allocated.
    free(buffer);
    return rc == 0;
}
