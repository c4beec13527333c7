// Test helpers of the drawing layer: an ARGB canvas with a context over it,
// pixels read back unpremultiplied, and the program-wide clean-up that
// releases the layer's shared state and JUCE's singletons at the end.
#pragma once
#include "graphics/graphics_internal.h"
#include "kernel/atomarray.h"
#include "kernel/post.h"
#include "kernel/sysmem.h"
#include "tests/support/juceshutdown.h"
#include "tests/support/posts.h"

#include <gtest/gtest.h>

#include <vector>

namespace drawtest {

// An answered atom array as doubles, the array freed; empty for any other answer.
inline std::vector<double> floats_of(const atom &rv)
{
    std::vector<double> out;
    if (!atomisatomarray(&rv))
        return out;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms((_atomarray *)atom_getobj(&rv), &n, &av);
    for (long i = 0; i < n; i++)
        out.push_back(atom_getfloat(av + i));
    object_free(atom_getobj(&rv));
    return out;
}

inline ::testing::Environment *const environment = vektest::release_juce_at_end();

// A cleared ARGB surface of w x h and a context drawing into it.
class Canvas {
public:
    Canvas(int w = 40, int h = 40)
        : surface(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(surface))
    {
    }
    ~Canvas()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    juce::Colour at(int x, int y) const { return surface->image.getPixelAt(x, y); }
    juce::uint8 alpha(int x, int y) const { return at(x, y).getAlpha(); }
    // How many pixels of the row (or column) have alpha above half.
    int covered_in_row(int y) const
    {
        int n = 0;
        for (int x = 0; x < surface->image.getWidth(); x++)
            n += alpha(x, y) > 127;
        return n;
    }
    int covered_in_column(int x) const
    {
        int n = 0;
        for (int y = 0; y < surface->image.getHeight(); y++)
            n += alpha(x, y) > 127;
        return n;
    }
    // The bounding box of pixels with alpha above half, empty when none.
    juce::Rectangle<int> covered() const
    {
        juce::Rectangle<int> box;
        bool any = false;
        for (int y = 0; y < surface->image.getHeight(); y++)
            for (int x = 0; x < surface->image.getWidth(); x++)
                if (alpha(x, y) > 127) {
                    box = any ? box.getUnion({x, y, 1, 1}) : juce::Rectangle<int>(x, y, 1, 1);
                    any = true;
                }
        return box;
    }

    t_jsurface *surface;
    t_jgraphics *g;
};

}  // namespace drawtest
