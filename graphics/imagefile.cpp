/* Image surfaces from and to files, file data, base64 text and resource
 * folders. Files are written whole through the kernel's safe writer (a
 * temporary file renamed over the old one), so a failed write leaves the
 * old file as it was. A file that can't be decoded posts why and gives no
 * surface; base64 text that is no image gives the built-in placeholder. */
#include "graphics/graphics_internal.h"
#include "kernel/atom.h"
#include "kernel/attr.h"
#include "kernel/compression.h"
#include "kernel/core.h"
#include "kernel/files/fileformat.h"
#include "kernel/files/path.h"
#include "kernel/files/fileops.h"
#include "kernel/files/regularfile.h"
#include "kernel/object.h"
#include "kernel/post.h"
#include "kernel/symbol.h"
#include "kernel/sysmem.h"
#include <cstring>
#include <string>

static const char kPlaceholderBase64[] =
#include "graphics/placeholder_png.inc"
    ;

// A suffix already marked as an image is left alone, so a second call adds nothing twice and
// earlier entries keep their type and description.
void jgraphics_imageformats_init(void)
{
    static const struct {
        const char *suffix, *type, *description;
    } kReadable[] = {{".png", "PNG ", "PNG image"}, {".jpg", "JPEG", "JPEG image"},
                     {".jpeg", "JPEG", "JPEG image"}, {".gif", "GIFf", "GIF image"}};
    for (const auto &f : kReadable)
        if (!(fileformat_getflags(f.suffix) & FILEFORMAT_FLAG_IMAGE))
            fileformat_add(gensym(f.suffix), gensym(f.type), FILEFORMAT_FLAG_IMAGE, gensym(f.description),
                           gensym("imagefile"));
}

long jgraphics_image_file_supported(const char *filename)
{
    return (fileformat_getflags(filename) & FILEFORMAT_FLAG_IMAGE) != 0;
}

/* A frame of a movie file through the outside video layer, when one is loaded. */
static t_jsurface *jgraphics_image_surface_create_from_zvl_movie(const char *native)
{
    // While one call is running, a nested one gets null instead of starting another movie object.
    // A plain static is enough because everything here runs on the main thread, but each path past
    // this point must reach the reset at the end.
    static bool reading = false;
    if (reading)
        return nullptr;
    reading = true;
    t_jsurface *result = nullptr;
    object *movie = (object *)object_new_typed(VEK_SYM("box"), VEK_SYM("zvl.movie"), 0, nullptr);
    if (movie && obex_zvl_init()) {
        object_attr_setchar(movie, VEK_SYM("forceloadwithengine"), 1);
        atom args[4], rv;
        atom_setsym(args, gensym(native));
        atom_setfloat(args + 1, 0.0);
        atom_setlong(args + 2, 0);
        atom_setlong(args + 3, 0);
        if (object_method_typed(movie, VEK_SYM("frameasjsurface"), 4, args, &rv) == 0)
            result = (t_jsurface *)atom_getsym(&rv);
        // Sent after the frame has been asked for, whether or not that worked, and before the
        // object is freed.
        object_method_typed(movie, VEK_SYM("dispose"), 0, nullptr, nullptr);
    }
    if (movie)
        object_free(movie);
    reading = false;
    return result;
}

/* Decodes the file at a native name; colour images become ARGB. Only a
 * regular file is opened, and one larger than any image allowed is left to
 * the video layer (a movie) without being read. */
static t_jsurface *load_native(const char *native)
{
    if (const char *refusal = regularfile_refusal(native)) {
        object_error(nullptr, "can't read image %s: %s", native, refusal);
        return nullptr;
    }
    // reason is shared by the read and the decoder, so the final message tells which of them
    // failed. If the video layer supplies a frame, nothing is posted.
    std::string bytes, reason;
    if (regularfile_read(native, JGRAPHICS_MAX_IMAGE_FILE, bytes, &reason)) {
        juce::Image image = jgraphics_decode_image(bytes.data(), bytes.size(), &reason);
        if (image.isValid())
            return jsurface_new(image.convertedToFormat(juce::Image::ARGB));
    }
    if (t_jsurface *frame = jgraphics_image_surface_create_from_zvl_movie(native))
        return frame;
    object_error(nullptr, "can't read image %s: %s", native, reason.c_str());
    return nullptr;
}

t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path)
{
    // A path of 0 is refused like a null name; negative paths are used as folders directly and
    // positive ones go through a temporary copy.
    if (!path || !filename)
        return nullptr;
    char name[VEK_PATH_MAX];
    std::strncpy(name, filename, sizeof name - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
    // hand; a longer name is cut short.
    name[sizeof name - 1] = 0;
    short folder = path;
    bool temporary = false;
    if (path > 0) { /* inside a collective: read a temporary copy */
        // Rewrites both folder and name, so that the code below refers to the copy without knowing
        // where it came from.
        if (path_copytotempfile(path, filename, &folder, name) != 0) {
            object_post(nullptr, "jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        temporary = true;
    }
    t_jsurface *s = nullptr;
    char absolute[VEK_PATH_MAX], native[VEK_PATH_MAX];
    if (path_topathname(folder, name, absolute) == 0 &&
        path_nameconform(absolute, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0)
        s = load_native(native);
    // The surface holds decoded pixels, so the copy can go as soon as loading ends, whether it
    // succeeded or not.
    if (temporary)
        path_deletefile(name, folder);
    return s;
}

// The surface keeps the decoded format, so a PNG without alpha stays RGB here, whereas load_native
// converts to ARGB. Undecodable data gives null without a message, and the bytes can be freed once
// the call returns.
t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen)
{
    if (!data || !datalen)
        return nullptr;
    std::string reason;
    juce::Image image = jgraphics_decode_image(data, datalen, &reason);
    return image.isValid() ? jsurface_new(image) : nullptr;
}

static t_jsurface *surface_from_base64(const char *text, unsigned long length)
{
    unsigned char *bytes = nullptr;
    long size = 0;
    if (b64_unencode_nonl(text, (long)length, &bytes, &size) != 0)
        return nullptr;
    // Text that decodes to no bytes is treated like bytes that are no image: both give null.
    t_jsurface *s = size > 0 ? jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)size) : nullptr;
    sysmem_freeptr(bytes);
    return s;
}

t_jsurface *jgraphics_image_surface_create_from_base64(const char *text, unsigned long length)
{
    if (!text || !length)
        return nullptr;
    // This trial run separates two failures: if the decoder itself reports an error the result is
    // null, while text that decodes to something other than an image gets the placeholder.
    unsigned char *probe = nullptr;
    long size = 0;
    if (b64_unencode_nonl(text, (long)length, &probe, &size) != 0)
        return nullptr; /* the decoder could not run */
    sysmem_freeptr(probe);
    if (t_jsurface *s = surface_from_base64(text, length))
        return s;
    // sizeof counts the literal's terminating zero, which is not part of the base64 text.
    return surface_from_base64(kPlaceholderBase64, sizeof kPlaceholderBase64 - 1);
}

/* A resource folder: the bundle reference is the folder's native name; a
 * resource is "<name>.<type>" in its "Resources" folder or in the folder itself. */
static bool find_resource(const char *bundle, const char *name, const char *type, std::string *found)
{
    const std::string file = type ? std::string(name) + "." + type : std::string(name);
    // For bundle "/a/b", name "icon" and type "png" it tries "/a/b/Resources/icon.png", then
    // "/a/b/icon.png".
    for (const char *sub : {"/Resources/", "/"}) {
        std::string candidate = std::string(bundle) + sub + file;
        if (juce::File(candidate).existsAsFile()) {
            *found = candidate;
            return true;
        }
    }
    return false;
}

long jgraphics_get_resource_data(const void *bundle, const char *resname, long count, symbol **types, void **data,
                                 unsigned long *datasize)
{
    if (!bundle || !resname)
        return 0;
    std::string found;
    bool ok = false;
    // Types are tried in the order given, each in both folders before the next one, so a png in
    // the bundle folder wins over a jpg in "Resources". Null entries are skipped.
    for (long i = 0; i < count && !ok; i++)
        ok = types && types[i] && find_resource((const char *)bundle, resname, types[i]->name, &found);
    // As a last resort the name is tried as it stands, which serves names that already include
    // their suffix.
    if (!ok && !find_resource((const char *)bundle, resname, nullptr, &found))
        return 0;
    std::string bytes, reason;
    if (!regularfile_read(found.c_str(), JGRAPHICS_MAX_IMAGE_FILE, bytes, &reason)) {
        object_error(nullptr, "can't read resource %s: %s", found.c_str(), reason.c_str());
        return 0;
    }
    // An empty file still gets a one-byte block, so non-null *data means the resource was found
    // while *datasize reports 0.
    void *block = sysmem_newptr(bytes.empty() ? 1 : (long)bytes.size());
    if (!block)
        return 0;
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    *data = block;
    *datasize = bytes.size();
    return 0;
}

t_jsurface *jgraphics_image_surface_create_from_resource(const void *bundle, const char *resname)
{
    symbol *types[2] = {VEK_SYM("png"), VEK_SYM("jpg")};
    // The lookup writes these two only on success, so they need starting values that the decoder
    // recognises as no data.
    void *data = nullptr;
    unsigned long size = 0;
    jgraphics_get_resource_data(bundle, resname, 2, types, &data, &size);
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    sysmem_freeptr(data);
    return s;
}

// dpi matters only for PNG and quality only for JPEG; the other argument is ignored.
static bool encode(t_jsurface *s, long format, long dpi, int quality, juce::MemoryBlock &out)
{
    if (format == JGRAPHICS_FILEFORMAT_PNG)
        return jgraphics_encode_png(s->image, dpi, out);
    if (format == JGRAPHICS_FILEFORMAT_JPEG)
        return jgraphics_encode_jpeg(s->image, quality, out);
    return true; /* an unknown format encodes nothing */
}

static t_vek_err write_file(t_jsurface *s, const char *filename, short path, long format, long dpi, int quality)
{
    juce::MemoryBlock bytes;
    // Encoding finishes in memory before a file is touched, so an encoding error never reaches the
    // writer.
    if (!s || !s->image.isValid() || !encode(s, format, dpi, quality, bytes))
        return -1;
    return path_writefile_safely(filename, path, (const char *)bytes.getData(), (long)bytes.getSize()) == 0 ? 0 : -1;
}

t_vek_err jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path, long dpi)
{
    // The quality of 100 is only a filler here, as PNG is lossless.
    return write_file(s, filename, path, JGRAPHICS_FILEFORMAT_PNG, dpi, 100);
}

t_vek_err jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path)
{
    return write_file(s, filename, path, JGRAPHICS_FILEFORMAT_JPEG, 0, 100);
}

// Used for data kept in memory or turned into base64; JPEG files are written at 100 instead.
static const int kDefaultJpegQuality = 85;

// The caller owns the block and frees it with sysmem_freeptr. After a failure *data is null and
// *size 0.
void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long fmt, void **data, long *size)
{
    *size = 0;
    *data = nullptr;
    juce::MemoryBlock bytes;
    if (!s || !s->image.isValid() || !encode(s, fmt, 0, kDefaultJpegQuality, bytes))
        return;
    // An unknown format encodes nothing yet counts as success, so the caller gets a one-byte block
    // with size 0.
    void *block = sysmem_newptr(bytes.getSize() ? (long)bytes.getSize() : 1);
    if (!block)
        return;
    if (bytes.getSize())
        std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *size = (long)bytes.getSize();
}

void jgraphics_write_image_surface_to_base64(t_jsurface *s, long fmt, char **text, long *size)
{
    if (!s || !text || !size)
        return;
    *text = nullptr;
    *size = 0;
    void *data = nullptr;
    long count = 0;
    jgraphics_write_image_surface_to_filedata(s, fmt, &data, &count);
    char *encoded = nullptr;
    long encodedsize = 0;
    // The encoded text passes to the caller; the binary data was only an intermediate step and is
    // released below.
    if (data && b64_encode_nonl((const unsigned char *)data, count, &encoded, &encodedsize) == 0) {
        *text = encoded;
        *size = encodedsize;
    }
    sysmem_freeptr(data);
}
