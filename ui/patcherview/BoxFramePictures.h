/* The frames (border, inlets, outlets) the boxes of a view show, kept as
 * pictures shared by every box that draws the same one. A frame is a list
 * of shapes; its picture is a function of that list, the frame's size and
 * the view's pixel scale alone, made and put down as a box layer is, so
 * boxes of one kind and size (a scaled selection) draw their frame once. */
#ifndef VEK_UI_PATCHERVIEW_BOXFRAMEPICTURES_H
#define VEK_UI_PATCHERVIEW_BOXFRAMEPICTURES_H
#include "graphics/jgraphics.h"
#include "ui/patcherview/BoxImageCache.h"

#include <deque>
#include <map>
#include <vector>

class BoxFramePictures {
public:
    /* The shapes of one frame, in box units, drawn in order. */
    class Frame {
    public:
        void stroke(double x, double y, double w, double h, double r, double width, const _jrgba &c);
        /* A disc of a 7-unit shape, or its lower (inlets) or upper (outlets) half. */
        void iolet(double x, double y, double size, bool full, bool outlet, const _jrgba &c);
        /* The other frame's shapes after these. */
        void add(const Frame &other) { shapes_.insert(shapes_.end(), other.shapes_.begin(), other.shapes_.end()); }
        void draw(t_jgraphics *g) const;
        const std::vector<double> &shapes() const { return shapes_; }

    private:
        std::vector<double> shapes_;
    };

    BoxFramePictures() = default;
    BoxFramePictures(const BoxFramePictures &) = delete;
    BoxFramePictures &operator=(const BoxFramePictures &) = delete;
    ~BoxFramePictures();

    /* Puts the frame's picture, width x height units with the frame drawn
     * margin units in, down at (x, y) in g's units; false when no picture
     * of that size is made (over kMaxPicturePixels pixels, or past the
     * layers' limit), and the caller draws the frame itself. Where the
     * picture's pixels fall on whole pixels of g, only its inked parts are
     * put down; with `into`, the picture g paints, those of them that land
     * one pixel for one are blended into it here, without the renderer. */
    bool paint(object *view, t_jgraphics *g, const Frame &frame, double width, double height, double margin, double x,
               double y, const BoxImageCache::Target *into = nullptr);

    static constexpr double kMaxPicturePixels = 256 * 256;

private:
    static constexpr size_t kKept = 64;
    struct Picture {
        t_jsurface *surface;
        std::vector<_rect> ink; /* in the picture's pixels: every pixel that shows */
        std::vector<std::vector<juce::Rectangle<int>>> runs; /* of each piece of ink, its pixels that show */
    };
    std::map<std::vector<double>, Picture> pictures_;
    std::deque<std::vector<double>> order_; /* oldest first */
};

#endif
