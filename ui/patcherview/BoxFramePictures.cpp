#include "ui/patcherview/BoxFramePictures.h"
#include "ui/patcherview/BoxImageCache.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/layer.h"
#include "kernel/vek.h"

#include <cmath>

namespace {
enum shape { kStroke, kIolet };

_jrgba colour_at(const double *v) { return {v[0], v[1], v[2], v[3]}; }

void push_colour(std::vector<double> &v, const _jrgba &c) { v.insert(v.end(), {c.red, c.green, c.blue, c.alpha}); }

/* What the renderer does putting `piece` of `from` down over `area` of the
 * target, a rectangle of the same size: each pixel blended on the one under
 * it, within the clip. A pixel with nothing in it leaves that one as it is. */
void blend_piece(const BoxImageCache::Target &into, const juce::Image &from, const juce::Rectangle<int> &piece,
                 const juce::Rectangle<int> &area)
{
    const juce::Image::BitmapData src(from, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst(into.image, juce::Image::BitmapData::readWrite);
    for (const juce::Rectangle<int> &c : into.clip) {
        const juce::Rectangle<int> d = area.getIntersection(c);
        for (int y = d.getY(); y < d.getBottom(); y++) {
            auto *to = (juce::PixelARGB *)dst.getPixelPointer(d.getX(), y);
            auto *in = (const juce::PixelARGB *)src.getPixelPointer(piece.getX() + d.getX() - area.getX(),
                                                                      piece.getY() + y - area.getY());
            for (int n = d.getWidth(); n > 0; n--, to++, in++)
                if (in->getNativeARGB() != 0)
                    to->blend(*in);
        }
    }
}
} // namespace

void BoxFramePictures::Frame::stroke(double x, double y, double w, double h, double r, double width, const _jrgba &c)
{
    shapes_.insert(shapes_.end(), {(double)kStroke, x, y, w, h, r, width});
    push_colour(shapes_, c);
}

void BoxFramePictures::Frame::iolet(double x, double y, double size, bool full, bool outlet, const _jrgba &c)
{
    shapes_.insert(shapes_.end(), {(double)kIolet, x, y, size, full ? 1.0 : 0.0, outlet ? 1.0 : 0.0});
    push_colour(shapes_, c);
}

void BoxFramePictures::Frame::draw(t_jgraphics *g) const
{
    for (size_t i = 0; i < shapes_.size();) {
        const double *v = shapes_.data() + i;
        jgraphics_new_path(g);
        if (v[0] == kStroke) {
            const double x = v[1], y = v[2], w = v[3], h = v[4], r = v[5];
            if (r > 0)
                jgraphics_rectangle_rounded(g, x, y, w, h, r, r);
            else
                jgraphics_rectangle(g, x, y, w, h);
            const _jrgba c = colour_at(v + 7);
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_set_line_width(g, v[6]);
            jgraphics_stroke(g);
            i += 11;
            continue;
        }
        const double x = v[1], y = v[2], size = v[3];
        if (v[4] != 0)
            jgraphics_ellipse(g, x, y, size, size);
        else {
            const double cx = x + size / 2, cy = y + size / 2;
            if (v[5] != 0) {
                jgraphics_arc(g, cx, cy, size / 2, M_PI, 2 * M_PI);
                jgraphics_move_to(g, x, y);
                jgraphics_line_to(g, x + size, y);
            } else {
                jgraphics_arc(g, cx, cy, size / 2, 0, M_PI);
                jgraphics_move_to(g, x, y + 2.5);
                jgraphics_line_to(g, x + size, y + 2.5);
            }
        }
        const _jrgba c = colour_at(v + 6);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_fill(g);
        i += 10;
    }
}

BoxFramePictures::~BoxFramePictures()
{
    for (auto &entry : pictures_)
        jgraphics_surface_destroy(entry.second.surface);
}

bool BoxFramePictures::paint(object *view, t_jgraphics *g, const Frame &frame, double width, double height,
                             double margin, double x, double y, const BoxImageCache::Target *into)
{
    const double k = jlayer_pixelscale(view);
    std::vector<double> key = {width, height, k, margin};
    key.insert(key.end(), frame.shapes().begin(), frame.shapes().end());
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        t_jsurface *surface = nullptr;
        t_jgraphics *lg = jlayer_create(k, width, height, &surface);
        if (!lg)
            return false;
        jgraphics_translate(lg, margin, margin);
        frame.draw(lg);
        jgraphics_destroy(lg);
        if (order_.size() >= kKept) {
            auto oldest = pictures_.find(order_.front());
            jgraphics_surface_destroy(oldest->second.surface);
            pictures_.erase(oldest);
            order_.pop_front();
        }
        order_.push_back(key);
        const juce::Image image = jgraphics_image_from_surface(surface);
        Picture made = {surface, {}};
        for (const juce::Rectangle<int> &r : BoxImageCache::inkedPieces(image, BoxImageCache::inkedArea(image)))
            if (!r.isEmpty())
                made.ink.push_back({(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()});
        found = pictures_.emplace(std::move(key), std::move(made)).first;
    }
    /* a picture pixel per pixel of g, from a whole pixel: the inked parts
     * land where they lie in the whole picture, and the rest is transparent */
    const Picture &p = found->second;
    auto whole = [](double v) { return v == std::round(v); };
    if (k == object_attr_getfloat(view, VEK_SYM("zoomfactor")) && whole(k * x) && whole(k * y)) {
        const juce::Image image = into ? jgraphics_image_from_surface(p.surface) : juce::Image();
        const bool direct =
            into && into->image.getFormat() == juce::Image::ARGB && image.getFormat() == juce::Image::ARGB;
        for (const _rect &r : p.ink) {
            const _rect to = {x + r.x / k, y + r.y / k, r.width / k, r.height / k};
            const juce::Rectangle<int> area =
                direct ? jgraphics_image_surface_copy_area(g, r, to) : juce::Rectangle<int>();
            if (area.isEmpty())
                jgraphics_image_surface_draw(g, p.surface, r, to);
            else
                blend_piece(*into, image, {(int)r.x, (int)r.y, area.getWidth(), area.getHeight()}, area);
        }
    } else
        jlayer_paint(g, p.surface, k, width, height, x, y);
    return true;
}
