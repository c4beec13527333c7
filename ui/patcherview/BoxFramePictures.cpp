/*
 * Puts box frames down from pictures that are drawn once and found again by value. A Frame
 * flattens its shapes into a list of doubles, and paint looks a picture up by that list together
 * with the size, pixel scale and margin. On a miss it draws the frame into a layer surface,
 * measures which pixels show and keeps the result, dropping the oldest when full. Hit or miss, the
 * picture is then blended into the target pixels, drawn piece by piece, or handed to the layer
 * painter when pixels do not line up. The map and the age queue must hold the same keys.
 */
#include "ui/patcherview/BoxFramePictures.h"
#include "ui/patcherview/BoxImageCache.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/layer.h"
#include "kernel/vek.h"

#include <cmath>
#include <optional>

namespace {
// Stored as the first double of each shape; small whole numbers are exact in a double, so draw can
// compare them with ==.
enum shape { kStroke, kIolet };

_jrgba colour_at(const double *v) { return {v[0], v[1], v[2], v[3]}; }

void push_colour(std::vector<double> &v, const _jrgba &c) { v.insert(v.end(), {c.red, c.green, c.blue, c.alpha}); }

/* The runs of pixels of `piece` that are not empty, a row each. */
std::vector<juce::Rectangle<int>> inked_runs(const juce::Image::BitmapData &data, const juce::Rectangle<int> &piece)
{
    // Rows and columns are those of the whole image, not of the piece, and a run stops at the
    // piece's right edge. With pixels 2 and 3 of row 5 inked, the run is {2, 5, 2, 1}.
    std::vector<juce::Rectangle<int>> runs;
    for (int y = piece.getY(); y < piece.getBottom(); y++) {
        const auto *row = (const juce::PixelARGB *)data.getLinePointer(y);
        for (int x = piece.getX(); x < piece.getRight();) {
            if (row[x].getNativeARGB() == 0) {
                x++;
                continue;
            }
            const int start = x;
            while (x < piece.getRight() && row[x].getNativeARGB() != 0)
                x++;
            runs.push_back({start, y, x - start, 1});
        }
    }
    return runs;
}

/* What the renderer does putting the piece of `from` holding `runs` down
 * `offset` pixels away in the target: each pixel blended on the one under
 * it, within the clip. A pixel with nothing in it, which leaves the one
 * under it as it is, is in no run. */
void blend_runs(const juce::Image::BitmapData &to, const juce::RectangleList<int> &clip,
                const juce::Image::BitmapData &from, const std::vector<juce::Rectangle<int>> &runs,
                juce::Point<int> offset)
{
    // Both images must be ARGB, since the pointers step by PixelARGB. The clip rectangles must not
    // overlap, or a pixel under two of them would be blended twice.
    for (const juce::Rectangle<int> &c : clip)
        for (const juce::Rectangle<int> &run : runs) {
            // A run {2, 5, 4, 1} moved by (10, 0) is {12, 5, 4, 1}; a clip starting at x = 14
            // leaves {14, 5, 2, 1}, and reading then starts at source pixel 4.
            const juce::Rectangle<int> d = (run + offset).getIntersection(c);
            if (d.isEmpty())
                continue;
            auto *out = (juce::PixelARGB *)to.getPixelPointer(d.getX(), d.getY());
            auto *in = (const juce::PixelARGB *)from.getPixelPointer(d.getX() - offset.x, d.getY() - offset.y);
            for (int n = d.getWidth(); n > 0; n--)
                (out++)->blend(*in++);
        }
}
} // namespace

// Appends eleven doubles: the kind, six figures and four colour parts. draw reads them by position
// and steps by that length, so the two must change together.
void BoxFramePictures::Frame::stroke(double x, double y, double w, double h, double r, double width, const _jrgba &c)
{
    shapes_.insert(shapes_.end(), {(double)kStroke, x, y, w, h, r, width});
    push_colour(shapes_, c);
}

void BoxFramePictures::Frame::iolet(double x, double y, double size, bool full, bool outlet, const _jrgba &c)
{
    // Ten doubles with the colour. The flags are stored as numbers so that they count in the
    // picture's key too.
    shapes_.insert(shapes_.end(), {(double)kIolet, x, y, size, full ? 1.0 : 0.0, outlet ? 1.0 : 0.0});
    push_colour(shapes_, c);
}

void BoxFramePictures::Frame::draw(t_jgraphics *g) const
{
    // The list has no separators: each branch must advance by exactly its shape's length, 11 or
    // 10, or the next kind is read from the middle of a shape.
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
            // Y grows downwards, so the arc from pi to 2 pi passes over the top of the circle and
            // the one from 0 to pi under the bottom.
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
    // Picture holds its surface as a plain pointer, so dropping an entry frees nothing by itself;
    // the surface has to be destroyed here and on eviction.
    for (auto &entry : pictures_)
        jgraphics_surface_destroy(entry.second.surface);
}

bool BoxFramePictures::paint(object *view, t_jgraphics *g, const Frame &frame, double width, double height,
                             double margin, double x, double y, const BoxImageCache::Target *into)
{
    const double k = jlayer_pixelscale(view);
    // The position is left out, so equal frames at different places share a picture. Every value
    // is compared exactly: the slightest difference in a colour or a size makes another picture.
    std::vector<double> key = {width, height, k, margin};
    key.insert(key.end(), frame.shapes().begin(), frame.shapes().end());
    auto found = pictures_.find(key);
    if (found == pictures_.end()) {
        /* a frame this large is a lone box's (a view filling a window), whose
         * picture would be mostly empty pixels kept for nobody else */
        if (width * k * height * k > kMaxPicturePixels)
            return false;
        // The limit itself is still allowed: 128 by 128 units at a scale of 2 is 65536 pixels and
        // gets a picture.
        t_jsurface *surface = nullptr;
        t_jgraphics *lg = jlayer_create(k, width, height, &surface);
        if (!lg)
            return false;
        jgraphics_translate(lg, margin, margin);
        frame.draw(lg);
        jgraphics_destroy(lg);
        // Runs only once the new layer exists, so a failed creation costs no kept picture. The
        // oldest made goes first, however recently it was used, as a hit does not move its key in
        // the queue.
        if (order_.size() >= kKept) {
            auto oldest = pictures_.find(order_.front());
            jgraphics_surface_destroy(oldest->second.surface);
            pictures_.erase(oldest);
            order_.pop_front();
        }
        // Copied before the key is moved into the map below.
        order_.push_back(key);
        const juce::Image image = jgraphics_image_from_surface(surface);
        Picture made = {surface, {}, {}};
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        for (const juce::Rectangle<int> &r : BoxImageCache::inkedPieces(image, BoxImageCache::inkedArea(image)))
            if (!r.isEmpty()) {
                made.ink.push_back({(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()});
                // One entry for each piece of ink, empty when the image is not ARGB, so that
                // runs[i] goes with ink[i]. The empty ones are not read, since direct blending
                // requires ARGB.
                made.runs.push_back(image.getFormat() == juce::Image::ARGB ? inked_runs(data, r)
                                                                             : std::vector<juce::Rectangle<int>>());
            }
        found = pictures_.emplace(std::move(key), std::move(made)).first;
    }
    /* a picture pixel per pixel of g, from a whole pixel: the inked parts
     * land where they lie in the whole picture, and the rest is transparent */
    const Picture &p = found->second;
    auto whole = [](double v) { return v == std::round(v); };
    // At a scale of 2, x = 10.5 falls on pixel 21 and passes, while x = 10.25 falls on 20.5 and
    // leaves the picture to jlayer_paint.
    if (k == object_attr_getfloat(view, VEK_SYM("zoomfactor")) && whole(k * x) && whole(k * y)) {
        const juce::Image image = into ? jgraphics_image_from_surface(p.surface) : juce::Image();
        const bool direct =
            into && into->image.getFormat() == juce::Image::ARGB && image.getFormat() == juce::Image::ARGB;
        std::optional<juce::Image::BitmapData> from, to;
        for (size_t i = 0; i < p.ink.size(); i++) {
            const _rect &r = p.ink[i];
            // The ink is in picture pixels and g works in units: at a scale of 2, a piece starting
            // at pixel 6 lands 3 units right of x.
            const _rect at = {x + r.x / k, y + r.y / k, r.width / k, r.height / k};
            const juce::Rectangle<int> area =
                direct ? jgraphics_image_surface_copy_area(g, r, at) : juce::Rectangle<int>();
            // Empty when blending directly is ruled out or no copy area is given for this piece;
            // the renderer then draws it, while other pieces may still be blended.
            if (area.isEmpty()) {
                jgraphics_image_surface_draw(g, p.surface, r, at);
                continue;
            }
            // Opened at the first piece that needs them and used again for the rest.
            if (!from) {
                from.emplace(image, juce::Image::BitmapData::readOnly);
                to.emplace(into->image, juce::Image::BitmapData::readWrite);
            }
            // The runs count from the picture's corner, not the piece's, so the offset is the
            // target position less the piece's own origin.
            blend_runs(*to, into->clip, *from, p.runs[i], area.getPosition() - juce::Point<int>((int)r.x, (int)r.y));
        }
    } else
        jlayer_paint(g, p.surface, k, width, height, x, y);
    return true;
}
