// Fuzz target: the image readers (PNG, JPEG, GIF) on any bytes. Whatever
// decodes must encode as PNG and decode again to the same size (checked on
// pictures of up to a million pixels: a few bytes may rightly declare a
// picture of tens of millions, which takes seconds to encode).
#include "graphics/jgraphics.h"
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    if (!s)
        return 0;
    if ((long)jgraphics_image_surface_get_width(s) * jgraphics_image_surface_get_height(s) > 1000000) {
        jgraphics_surface_destroy(s);
        return 0;
    }
    void *png = nullptr;
    long pngsize = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &png, &pngsize);
    t_jsurface *again = jgraphics_image_surface_create_from_filedata(png, (unsigned long)pngsize);
    if (!again || jgraphics_image_surface_get_width(again) != jgraphics_image_surface_get_width(s) ||
        jgraphics_image_surface_get_height(again) != jgraphics_image_surface_get_height(s))
        std::abort();
    jgraphics_surface_destroy(again);
    sysmem_freeptr(png);
    jgraphics_surface_destroy(s);
    return 0;
}
