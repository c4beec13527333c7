// Fuzz target: image buffer messages with any numbers. The bytes make two
// small images and then a run of messages on them, each with numbers taken
// from the bytes (far out of range ones included) and, for the copies, the
// other image as the source. Every message must leave both images whole:
// width and height at least 1 and their surfaces the size they report.
#include "graphics/sketch_image.h"
#include "kernel/vek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The messages, and whether each takes another image first.
const struct {
    const char *name;
    bool source;
} kMessages[] = {{"setpixel", false},     {"getpixel", false},     {"clear", false},         {"clearchannel", false},
                 {"alphachroma", false},  {"copypixels", true},    {"blendpixels", true},    {"copychannel", true},
                 {"blendchannel", true},  {"flip", false},         {"adjustchannel", false}, {"swapxy", false},
                 {"scale", false},        {"premultiply", false},  {"unpremultiply", false}, {"size", false}};
const char *const kChannels[] = {"red", "green", "blue", "alpha", "other"};

// Reads the input a byte at a time; 0 once it runs out.
struct Bytes {
    const uint8_t *p, *end;
    uint8_t next() { return p < end ? *p++ : 0; }
};

// An argument: small numbers, fractions, huge numbers or channel names.
atom number(Bytes &in)
{
    atom a;
    uint8_t b = in.next();
    switch (b >> 6) {
    case 0:
        atom_setlong(&a, (long)(b & 0x3F) - 16);
        break;
    case 1:
        atom_setfloat(&a, ((b & 0x3F) - 16) / 16.0);
        break;
    case 2:
        atom_setlong(&a, (b & 1) ? 9223372036854775807L : -9223372036854775807L);
        break;
    default:
        atom_setsym(&a, gensym(kChannels[(b & 0x3F) % 5]));
        break;
    }
    return a;
}

void *image(Bytes &in)
{
    atom size[2];
    atom_setlong(size, 1 + in.next() % 16);
    atom_setlong(size + 1, 1 + in.next() % 16);
    return object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, size);
}

void check(void *x)
{
    t_sketch_image *img = (t_sketch_image *)x;
    if (img->width < 1 || img->height < 1 || jgraphics_image_surface_get_width(img->surface) != img->width ||
        jgraphics_image_surface_get_height(img->surface) != img->height)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sketch_image_init();
    Bytes in = {data, data + size};
    void *images[2] = {image(in), image(in)};
    for (int step = 0; step < 32 && in.p < in.end; step++) {
        uint8_t op = in.next();
        void *target = images[op >> 7];
        const auto &m = kMessages[(op & 0x7F) % (sizeof kMessages / sizeof *kMessages)];
        const char *msg = m.name;
        std::vector<atom> args;
        if (m.source) {
            atom src;
            atom_setobj(&src, images[!(op >> 7)]);
            args.push_back(src);
        }
        for (int n = in.next() % 9; n > 0; n--)
            args.push_back(number(in));
        atom rv;
        rv.a_type = ATOM_NOTHING;
        if (!std::strcmp(msg, "size"))
            object_attr_setvalueof(target, gensym("size"), (long)args.size(), args.data());
        else
            object_method_typed(target, gensym(msg), (long)args.size(), args.data(), &rv);
        if (atom_gettype(&rv) == ATOM_OBJ)
            object_free(atom_getobj(&rv));
        check(target);
    }
    object_free(images[0]);
    object_free(images[1]);
    return 0;
}
