/* A box component's cached image, drawn from its inked rectangle only.
 * The inked rectangle is measured after every repaint of the image, so it
 * always holds every pixel that could change the canvas. */
#include "ui/patcherview/BoxImageCache.h"
#include "ui/patcherview/PictureBlit.h"
#include "kernel/bitcast.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

/* The kinds of operation a drawing holds. */
enum : uint32_t { kReplacedRect = 1, kRect, kFloatRect, kRectList, kNonZeroPath, kEvenOddPath };

/* The points following a path element of that kind (Path::Iterator's). */
int pointsOf(int element)
{
    switch (element) {
    case juce::Path::Iterator::quadraticTo:
        return 2;
    case juce::Path::Iterator::cubicTo:
        return 3;
    case juce::Path::Iterator::closePath:
        return 0;
    default:
        return 1;
    }
}

uint32_t wordOf(float v) { return vek_bit_cast<uint32_t>(v); }

float floatOf(uint32_t bits) { return vek_bit_cast<float>(bits); }

/* A graphics context that draws nothing and takes down each drawing
 * operation with everything the software renderer would draw it from: the
 * clip, the fill and the operation's figures in device pixels, each float
 * as its bits. Clip questions get the answers the renderer would give, so
 * a paint goes the same way here as there. */
class DrawingRecorder : public juce::LowLevelGraphicsContext {
public:
    /* room for a cord's drawing (two fills of some 150 words) from the start */
    explicit DrawingRecorder(const juce::Rectangle<int> &area)
    {
        states_.push_back({{}, area, 0xff000000u, -1});
        out_.reserve(256);
    }
    bool shareable() const { return shareable_; }
    std::vector<uint32_t> &drawing() { return out_; }

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int> o) override { state().origin += o; }
    void addTransform(const juce::AffineTransform &t) override
    {
        const float tx = t.getTranslationX(), ty = t.getTranslationY();
        if (t.isOnlyTranslation() && tx == (float)(int)tx && ty == (float)(int)ty)
            state().origin += juce::Point<int>((int)tx, (int)ty);
        else
            shareable_ = false;
    }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle(const juce::Rectangle<int> &r) override
    {
        state().clip.clipTo(r + state().origin);
        return !state().clip.isEmpty();
    }
    bool clipToRectangleList(const juce::RectangleList<int> &list) override
    {
        juce::RectangleList<int> moved(list);
        moved.offsetAll(state().origin);
        state().clip.clipTo(moved);
        return !state().clip.isEmpty();
    }
    void excludeClipRectangle(const juce::Rectangle<int> &r) override { state().clip.subtract(r + state().origin); }
    void clipToPath(const juce::Path &, const juce::AffineTransform &) override { shareable_ = false; }
    void clipToImageAlpha(const juce::Image &, const juce::AffineTransform &) override { shareable_ = false; }
    bool clipRegionIntersects(const juce::Rectangle<int> &r) override
    {
        return state().clip.intersectsRectangle(r + state().origin);
    }
    juce::Rectangle<int> getClipBounds() const override
    {
        return states_.back().clip.getBounds() - states_.back().origin;
    }
    bool isClipEmpty() const override { return states_.back().clip.isEmpty(); }
    void saveState() override { states_.push_back(states_.back()); }
    void restoreState() override
    {
        if (states_.size() > 1)
            states_.pop_back();
    }
    void beginTransparencyLayer(float) override { shareable_ = false; }
    void endTransparencyLayer() override { shareable_ = false; }
    /* The colour the renderer fills with: the fill's, its alpha replaced
     * by an opacity set after it. */
    void setFill(const juce::FillType &f) override
    {
        if (f.isColour())
            state().colour = f.colour.getARGB();
        else
            shareable_ = false;
    }
    void setOpacity(float a) override { state().colour = juce::Colour(state().colour).withAlpha(a).getARGB(); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    void fillRect(const juce::Rectangle<int> &r, bool replace) override
    {
        begin(replace ? kReplacedRect : kRect);
        const juce::Rectangle<int> d = r + state().origin;
        putRect(d);
    }
    void fillRect(const juce::Rectangle<float> &r) override
    {
        begin(kFloatRect);
        putRect(r + state().origin.toFloat());
    }
    void fillRectList(const juce::RectangleList<float> &list) override
    {
        begin(kRectList);
        out_.push_back((uint32_t)list.getNumRectangles());
        for (const juce::Rectangle<float> &r : list)
            putRect(r + state().origin.toFloat());
    }
    /* The path's elements in device pixels, after the number of words they take. */
    void fillPath(const juce::Path &path, const juce::AffineTransform &t) override
    {
        begin(path.isUsingNonZeroWinding() ? kNonZeroPath : kEvenOddPath);
        const size_t count = out_.size();
        out_.push_back(0);
        const juce::AffineTransform device = t.translated(state().origin);
        for (juce::Path::Iterator it(path); it.next();) {
            float xy[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};
            const int n = pointsOf(it.elementType);
            out_.push_back((uint32_t)it.elementType);
            for (int i = 0; i < n; i++) {
                device.transformPoint(xy[2 * i], xy[2 * i + 1]);
                putFloat(xy[2 * i]);
                putFloat(xy[2 * i + 1]);
            }
        }
        out_[count] = (uint32_t)(out_.size() - count - 1);
    }
    void drawImage(const juce::Image &, const juce::AffineTransform &) override { shareable_ = false; }
    void drawLine(const juce::Line<float> &) override { shareable_ = false; }
    void setFont(const juce::Font &f) override
    {
        fonts_.push_back(f);
        state().font = (int)fonts_.size() - 1;
    }
    const juce::Font &getFont() override
    {
        if (state().font >= 0)
            return fonts_[(size_t)state().font];
        if (!defaultFont_)
            defaultFont_.emplace();
        return *defaultFont_;
    }
    void drawGlyph(int, const juce::AffineTransform &) override { shareable_ = false; }
    bool drawTextLayout(const juce::AttributedString &, const juce::Rectangle<float> &) override
    {
        shareable_ = false;
        return true;
    }

private:
    struct State {
        juce::Point<int> origin;
        juce::RectangleList<int> clip;
        uint32_t colour;
        int font; /* in fonts_, or the default font when negative */
    };
    State &state() { return states_.back(); }
    void putFloat(float v) { out_.push_back(wordOf(v)); }
    void putRect(const juce::Rectangle<int> &r)
    {
        out_.push_back((uint32_t)r.getX()), out_.push_back((uint32_t)r.getY());
        out_.push_back((uint32_t)r.getWidth()), out_.push_back((uint32_t)r.getHeight());
    }
    void putRect(const juce::Rectangle<float> &r)
    {
        putFloat(r.getX()), putFloat(r.getY()), putFloat(r.getWidth()), putFloat(r.getHeight());
    }
    /* An operation: its kind, then the clip and the fill it draws with. */
    void begin(uint32_t kind)
    {
        out_.push_back(kind);
        out_.push_back((uint32_t)state().clip.getNumRectangles());
        for (const juce::Rectangle<int> &r : state().clip)
            putRect(r);
        out_.push_back(state().colour);
    }

    std::vector<State> states_;
    std::deque<juce::Font> fonts_; /* a font handed out stays where it is */
    std::optional<juce::Font> defaultFont_;
    std::vector<uint32_t> out_;
    bool shareable_ = true;
};

/* Draws what a DrawingRecorder took down: each operation in its own clip
 * and colour, its figures already in device pixels. The renderer is handed
 * the very clip, colour and figures the paint handed it, so it puts down
 * the same pixels. */
void replay(juce::LowLevelGraphicsContext &g, const std::vector<uint32_t> &drawing)
{
    size_t i = 0;
    auto word = [&] { return drawing[i++]; };
    auto rect = [&] {
        const int x = (int)word(), y = (int)word(), w = (int)word();
        return juce::Rectangle<int>(x, y, w, (int)word());
    };
    auto floatRect = [&] {
        const float x = floatOf(word()), y = floatOf(word()), w = floatOf(word());
        return juce::Rectangle<float>(x, y, w, floatOf(word()));
    };
    while (i < drawing.size()) {
        const uint32_t kind = word();
        juce::RectangleList<int> clip;
        for (uint32_t n = word(); n > 0; n--)
            clip.addWithoutMerging(rect());
        const juce::Colour colour(word());
        g.saveState();
        g.clipToRectangleList(clip);
        g.setFill(colour);
        switch (kind) {
        case kReplacedRect:
        case kRect:
            g.fillRect(rect(), kind == kReplacedRect);
            break;
        case kFloatRect:
            g.fillRect(floatRect());
            break;
        case kRectList: {
            juce::RectangleList<float> list;
            for (uint32_t n = word(); n > 0; n--)
                list.addWithoutMerging(floatRect());
            g.fillRectList(list);
            break;
        }
        default: {
            jassert(kind == kNonZeroPath || kind == kEvenOddPath);
            juce::Path path;
            path.setUsingNonZeroWinding(kind == kNonZeroPath);
            const size_t words = word();
            for (const size_t end = i + words; i < end;) {
                const int element = (int)word();
                float xy[6];
                for (int k = 0; k < 2 * pointsOf(element); k++)
                    xy[k] = floatOf(word());
                switch (element) {
                case juce::Path::Iterator::startNewSubPath:
                    path.startNewSubPath(xy[0], xy[1]);
                    break;
                case juce::Path::Iterator::lineTo:
                    path.lineTo(xy[0], xy[1]);
                    break;
                case juce::Path::Iterator::quadraticTo:
                    path.quadraticTo(xy[0], xy[1], xy[2], xy[3]);
                    break;
                case juce::Path::Iterator::cubicTo:
                    path.cubicTo(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5]);
                    break;
                default:
                    path.closeSubPath();
                }
            }
            g.fillPath(path, {});
        }
        }
        g.restoreState();
    }
}

/* A rectangle of an ARGB image whose pixels all have full alpha, read
 * as an image without alpha from the same pixels: the renderer copies
 * such an image, reading each pixel's colour and leaving out its alpha. */
class OpaqueView : public juce::ImagePixelData {
public:
    OpaqueView(juce::ImagePixelData::Ptr source, const juce::Rectangle<int> &area)
        : juce::ImagePixelData(juce::Image::RGB, area.getWidth(), area.getHeight()), source_(std::move(source)),
          area_(area)
    {
    }
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        auto g = source_->createLowLevelContext();
        g->clipToRectangle(area_);
        g->setOrigin(area_.getPosition());
        return g;
    }
    void initialiseBitmapData(juce::Image::BitmapData &bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        source_->initialiseBitmapData(bitmap, x + area_.getX(), y + area_.getY(), mode);
        bitmap.pixelFormat = juce::Image::RGB;
    }
    juce::ImagePixelData::Ptr clone() override
    {
        juce::Image copy(juce::Image::RGB, width, height, false, *createType());
        const juce::Image self(this);
        const juce::Image::BitmapData from(self, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to(copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                ((juce::PixelRGB *)to.getPixelPointer(x, y))->set(*(const juce::PixelRGB *)from.getPixelPointer(x, y));
        return copy.getPixelData();
    }
    std::unique_ptr<juce::ImageType> createType() const override { return source_->createType(); }

private:
    juce::ImagePixelData::Ptr source_;
    juce::Rectangle<int> area_;
};

} // namespace

std::vector<uint32_t> SharedPictures::drawing(juce::Component &owner, const juce::Rectangle<int> &pixels, float scale)
{
    DrawingRecorder recorder(pixels.withZeroOrigin());
    {
        juce::Graphics g(recorder);
        g.getInternalContext().addTransform(juce::AffineTransform::scale(scale));
        owner.paintEntireComponent(g, true);
    }
    if (!recorder.shareable() || recorder.drawing().empty())
        return {};
    return std::move(recorder.drawing());
}

const SharedPictures::Picture *SharedPictures::find(const std::vector<uint32_t> &drawing,
                                                    const juce::Rectangle<int> &pixels,
                                                    const juce::Rectangle<int> &needed) const
{
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
        if (e->pixels == pixels && e->picture.valid.containsRectangle(needed) && e->drawing == drawing)
            return &e->picture;
    return nullptr;
}

void SharedPictures::keep(std::vector<uint32_t> drawing, const juce::Rectangle<int> &pixels, const Picture &picture)
{
    if (entries_.size() >= kKept)
        entries_.pop_front();
    entries_.push_back({std::move(drawing), pixels, picture});
}

void BoxImageCache::paint(juce::Graphics &g)
{
    scale_ = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> bounds = owner_.getLocalBounds();
    Picture &p = picture();
    const juce::Rectangle<int> needed = neededArea(g, bounds);
    if (!p.valid.containsRectangle(needed))
        refresh(bounds, needed);
    if (!p.inkArea.isEmpty()) {
        const juce::Rectangle<int> pixels = p.image.getBounds();
        const float sx = (float)bounds.getWidth() / (float)pixels.getWidth();
        const float sy = (float)bounds.getHeight() / (float)pixels.getHeight();
        /* an image pixel to a pixel of g: the core and the rim are put down
         * where they lie in the picture */
        const bool onePixel = pixels == bounds && scale_ == 1.0f && owner_.getAlpha() == 1.0f;
        if (!p.coreArea.isEmpty() && onePixel) {
            g.setColour(juce::Colours::black);
            if (!blitPicture(g, p.image, p.coreArea, p.coreArea.getPosition(), true))
                g.drawImageAt(p.core, p.coreArea.getX(), p.coreArea.getY());
            for (const juce::Rectangle<int> &r : p.rim)
                if (!blitPicture(g, p.image, r, r.getPosition(), false))
                    g.drawImageAt(p.image.getClippedImage(r), r.getX(), r.getY());
            if (overlay_)
                overlay_(g);
            return;
        }
        g.setColour(juce::Colours::black.withAlpha(owner_.getAlpha()));
        if (!onePixel || !blitPicture(g, p.image, p.inkArea, p.inkArea.getPosition(), false))
            g.drawImageTransformed(p.ink,
                                   juce::AffineTransform::translation((float)p.inkArea.getX(), (float)p.inkArea.getY())
                                       .scaled(sx, sy),
                                   false);
    }
    if (overlay_)
        overlay_(g);
}

/* The part of the owner a paint shows: all of it, or at one picture pixel
 * to one pixel of g only what lies in g's clip when that leaves out a
 * quarter or more. The rest of the picture is painted when it shows: a
 * long cord that runs out of the view is stroked only as far as it shows. */
juce::Rectangle<int> BoxImageCache::neededArea(const juce::Graphics &g, const juce::Rectangle<int> &bounds) const
{
    if (!shownOnly_ || scale_ != 1.0f)
        return bounds;
    const juce::Rectangle<int> shown = bounds.getIntersection(g.getClipBounds());
    if (shown.isEmpty() || (long)shown.getWidth() * shown.getHeight() * 4 > (long)bounds.getWidth() * bounds.getHeight() * 3)
        return bounds;
    return shown;
}

/* Repaints the invalid part of `needed` (all of it when the image's size
 * changed), into a new image when the old one is shared. A picture from
 * the table or for it holds at least `needed`, and says how much more. */
void BoxImageCache::refresh(const juce::Rectangle<int> &bounds, const juce::Rectangle<int> &needed)
{
    const juce::Rectangle<int> pixels = bounds * scale_;
    const bool opaque = owner_.isOpaque();
    Picture &p = picture();
    const bool resized = p.image.isNull() || p.image.getBounds() != pixels;
    const bool whole = resized || p.valid.isEmpty();
    if (whole && unlockedFromLocked(bounds, pixels))
        return;
    if (p.shared && !whole) {
        p.image = p.image.createCopy();
        p.shared = false;
    }
    std::vector<uint32_t> drawing;
    if (whole && !opaque && table_ && shareNow_ && shareNow_()) {
        drawing = SharedPictures::drawing(owner_, pixels, scale_);
        if (const SharedPictures::Picture *s = drawing.empty() ? nullptr : table_->find(drawing, pixels, needed)) {
            p.image = s->image, p.ink = s->ink, p.inkArea = s->inkArea;
            p.core = juce::Image(), p.coreArea = {}, p.rim.clear();
            p.valid = s->valid;
            p.shared = true;
            return;
        }
    }
    const bool fresh = resized || p.shared;
    if (fresh) {
        p.image = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, juce::jmax(1, pixels.getWidth()),
                              juce::jmax(1, pixels.getHeight()), !opaque);
        p.valid.clear();
    }
    /* A part is painted a pixel wider all round: the renderer moves what a
     * path has past the right of the clip's bounds into their last column,
     * so only inside that ring is every pixel what painting the picture
     * whole puts there. The ring is left invalid. What is valid is left
     * out only when the rest still reaches every side of the widened part,
     * so that the clip's bounds are the same. */
    const bool part = shownOnly_ && scale_ == 1.0f;
    const juce::Rectangle<int> painted = needed.expanded(1).getIntersection(bounds);
    juce::RectangleList<int> invalid(painted);
    invalid.subtract(p.valid);
    if (invalid.getBounds() != painted)
        invalid = painted;
    {
        juce::Graphics ig(p.image);
        juce::LowLevelGraphicsContext &lg = ig.getInternalContext();
        lg.addTransform(juce::AffineTransform::scale(scale_));
        if (part)
            lg.clipToRectangleList(invalid);
        else
            for (const juce::Rectangle<int> &r : p.valid)
                lg.excludeClipRectangle(r);
        if (!opaque && !fresh) { /* a new image is made clear */
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(bounds, true);
            lg.setFill(juce::Colours::black);
        }
        /* the recorder has just run the paint, and the whole picture is painted */
        if (replaying_ && !drawing.empty() && invalid.getNumRectangles() == 1 && invalid.getBounds() == bounds)
            replay(lg, drawing);
        else {
            if (scale_ == 1.0f) {
                target_.image = p.image;
                target_.clip = part ? invalid : juce::RectangleList<int>(p.image.getBounds());
                if (!part)
                    target_.clip.subtract(p.valid);
                painting_ = &ig;
            }
            owner_.paintEntireComponent(ig, true);
            painting_ = nullptr;
            target_ = Target();
        }
    }
    if (part) {
        p.valid.subtract(painted);
        p.valid.add(needed);
    } else
        p.valid = bounds;
    measureInk(p);
    p.shared = !drawing.empty();
    if (p.shared)
        table_->keep(std::move(drawing), pixels, {p.image, p.ink, p.inkArea, p.valid});
    else if (equal_ && p.valid.containsRectangle(bounds))
        equal_->share(p);
}

/* The unlocked picture as the locked one, with what the owner draws over
 * it, when the owner looks alike locked and unlocked but for that. */
bool BoxImageCache::unlockedFromLocked(const juce::Rectangle<int> &bounds, const juce::Rectangle<int> &pixels)
{
    Picture &from = pictures_[1];
    if (locked_ || !look_ || from.image.isNull() || from.image.getBounds() != pixels ||
        !from.valid.containsRectangle(bounds))
        return false;
    const bool alike = look_->drawOverLocked(*this);
    Picture &p = pictures_[0];
    if (!over_) {
        if (!alike)
            return false;
        /* one picture for both, copied before either is painted into */
        p = from;
        p.shared = from.shared = true;
        return true;
    }
    painting_ = nullptr;
    target_ = Target();
    over_.reset();
    jassert(alike);
    p.valid = bounds;
    p.shared = false;
    measureInk(p);
    if (equal_)
        equal_->share(p);
    return true;
}

juce::Graphics &BoxImageCache::overLocked()
{
    if (!over_) {
        Picture &p = pictures_[0];
        p.image = pictures_[1].image.createCopy();
        over_ = std::make_unique<juce::Graphics>(p.image);
        over_->getInternalContext().addTransform(juce::AffineTransform::scale(scale_));
        if (scale_ == 1.0f) {
            target_ = {p.image, juce::RectangleList<int>(p.image.getBounds())};
            painting_ = over_.get();
        }
    }
    return *over_;
}

namespace {

/* The alpha of every pixel in a run folded into one: a pixel's alpha is the
 * top byte of its native word, so the words ORed give 0 only when no pixel
 * shows, and ANDed give 255 only when every pixel is opaque. Four words at a
 * time, as a row of a picture is checked whole far more often than not. */
template <class Fold> uint8_t foldAlpha(const juce::PixelARGB *p, int n, uint32_t start, Fold fold)
{
    uint32_t a = start, b = start, c = start, d = start;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        a = fold(a, p[i].getNativeARGB()), b = fold(b, p[i + 1].getNativeARGB()),
        c = fold(c, p[i + 2].getNativeARGB()), d = fold(d, p[i + 3].getNativeARGB());
    for (; i < n; i++)
        a = fold(a, p[i].getNativeARGB());
    return (uint8_t)(fold(fold(a, b), fold(c, d)) >> 24);
}

uint8_t anyAlpha(const juce::PixelARGB *p, int n)
{
    return foldAlpha(p, n, 0u, [](uint32_t x, uint32_t y) { return x | y; });
}

uint8_t everyAlpha(const juce::PixelARGB *p, int n)
{
    return foldAlpha(p, n, ~0u, [](uint32_t x, uint32_t y) { return x & y; });
}

} // namespace

/* Found from the edges inwards: the rows above and below the ink, then in
 * each row between them only the pixels outside the columns found so far. */
juce::Rectangle<int> BoxImageCache::inkedArea(const juce::Image &image)
{
    if (image.getFormat() != juce::Image::ARGB)
        return image.getBounds();
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    auto row = [&](int y) { return (const juce::PixelARGB *)data.getLinePointer(y); };
    auto inked = [&](int y) { return anyAlpha(row(y), data.width) != 0; };
    int top = 0, bottom = data.height - 1;
    while (top < data.height && !inked(top))
        top++;
    while (bottom > top && !inked(bottom))
        bottom--;
    int left = data.width, right = -1;
    for (int y = top; y <= bottom && y < data.height; y++) {
        const juce::PixelARGB *r = row(y);
        for (int x = 0; x < left; x++)
            if (r[x].getAlpha() != 0) {
                left = x;
                break;
            }
        for (int x = data.width - 1; x > right; x--)
            if (r[x].getAlpha() != 0) {
                right = x;
                break;
            }
    }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right + 1 - left, bottom + 1 - top);
}

namespace {

/* The run of the middle row through the ink's centre whose pixels all have
 * the given alpha, 0 or 255, grown up and down while those columns keep it;
 * empty when the centre has another alpha. */
juce::Rectangle<int> runFromCentre(const juce::Image::BitmapData &data, const juce::Rectangle<int> &ink, uint8_t alpha)
{
    jassert(alpha == 0 || alpha == 255);
    auto line = [&](int y) { return (const juce::PixelARGB *)data.getLinePointer(y); };
    const int cx = ink.getCentreX(), cy = ink.getCentreY();
    if (line(cy)[cx].getAlpha() != alpha)
        return {};
    int left = cx, right = cx + 1;
    while (left > ink.getX() && line(cy)[left - 1].getAlpha() == alpha)
        left--;
    while (right < ink.getRight() && line(cy)[right].getAlpha() == alpha)
        right++;
    auto rowHolds = [&](int y) {
        const juce::PixelARGB *row = line(y) + left;
        return alpha == 0 ? anyAlpha(row, right - left) == 0 : everyAlpha(row, right - left) == 255;
    };
    int top = cy, bottom = cy + 1;
    while (top > ink.getY() && rowHolds(top - 1))
        top--;
    while (bottom < ink.getBottom() && rowHolds(bottom))
        bottom++;
    return {left, top, right - left, bottom - top};
}

/* The non-empty rectangles of `outer` round `inner`, which lies within it:
 * the band above, the two beside and the band below. */
std::vector<juce::Rectangle<int>> bandsRound(const juce::Rectangle<int> &outer, const juce::Rectangle<int> &inner)
{
    const juce::Rectangle<int> bands[] = {
        juce::Rectangle<int>::leftTopRightBottom(outer.getX(), outer.getY(), outer.getRight(), inner.getY()),
        juce::Rectangle<int>::leftTopRightBottom(outer.getX(), inner.getY(), inner.getX(), inner.getBottom()),
        juce::Rectangle<int>::leftTopRightBottom(inner.getRight(), inner.getY(), outer.getRight(), inner.getBottom()),
        juce::Rectangle<int>::leftTopRightBottom(outer.getX(), inner.getBottom(), outer.getRight(), outer.getBottom())};
    std::vector<juce::Rectangle<int>> out;
    for (const juce::Rectangle<int> &r : bands)
        if (!r.isEmpty())
            out.push_back(r);
    return out;
}

} // namespace

/* The pieces of the ink round its largest transparent hole. */
std::vector<juce::Rectangle<int>> BoxImageCache::inkedPieces(const juce::Image &image, const juce::Rectangle<int> &ink)
{
    if (ink.isEmpty() || image.getFormat() != juce::Image::ARGB || !image.getBounds().contains(ink))
        return {ink};
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const juce::Rectangle<int> hole = runFromCentre(data, ink, 0);
    /* each piece costs a few hundred pixels' blending of its own */
    if ((long)hole.getWidth() * hole.getHeight() * 4 < (long)ink.getWidth() * ink.getHeight())
        return {ink};
    return bandsRound(ink, hole);
}

/* The ink's opaque middle, when it is at least half the ink. */
juce::Rectangle<int> BoxImageCache::opaqueCore(const juce::Image &image, const juce::Rectangle<int> &ink)
{
    if (ink.isEmpty() || image.getFormat() != juce::Image::ARGB || !image.getBounds().contains(ink))
        return {};
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const juce::Rectangle<int> core = runFromCentre(data, ink, 255);
    if ((long)core.getWidth() * core.getHeight() * 2 < (long)ink.getWidth() * ink.getHeight())
        return {};
    return core;
}

void BoxImageCache::measureInk(Picture &p)
{
    p.inkArea = inkedArea(p.image);
    p.ink = p.inkArea.isEmpty() ? juce::Image() : p.image.getClippedImage(p.inkArea);
    p.core = juce::Image();
    p.rim.clear();
    p.coreArea = opaqueCore(p.image, p.inkArea);
    if (p.coreArea.isEmpty())
        return;
    for (const juce::Rectangle<int> &r : bandsRound(p.inkArea, p.coreArea)) {
        const juce::Rectangle<int> inked = inkedArea(p.image.getClippedImage(r));
        if (!inked.isEmpty())
            p.rim.push_back(inked + r.getPosition());
    }
    p.core = juce::Image(new OpaqueView(p.image.getPixelData(), p.coreArea));
}

namespace {

bool samePixels(const juce::Image &a, const juce::Image &b)
{
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly), db(b, juce::Image::BitmapData::readOnly);
    const size_t row = (size_t)da.width * (size_t)da.pixelStride;
    for (int y = 0; y < da.height; y++)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), row) != 0)
            return false;
    return true;
}

} // namespace

void EqualPictures::share(BoxImageCache::Picture &p)
{
    for (const BoxImageCache::Picture &k : kept_)
        if (k.inkArea == p.inkArea && k.coreArea == p.coreArea && k.rim == p.rim && samePixels(k.image, p.image)) {
            p = k;
            return;
        }
    /* a kept picture holds its pixels once for itself, once for its ink
     * and once for its core; any more are owners' */
    auto unheld = [](const BoxImageCache::Picture &k) {
        return k.image.getReferenceCount() <= 1 + !k.ink.isNull() + !k.core.isNull();
    };
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), unheld), kept_.end());
    if (kept_.size() >= kKept)
        kept_.erase(kept_.begin());
    p.shared = true;
    kept_.push_back(p);
}

bool BoxImageCache::invalidateAll()
{
    if (!moving_)
        for (Picture &p : pictures_)
            p.valid.clear();
    return true;
}

bool BoxImageCache::invalidate(const juce::Rectangle<int> &area)
{
    if (!moving_ || !area.contains(owner_.getLocalBounds()))
        for (Picture &p : pictures_)
            p.valid.subtract(area);
    return true;
}

void BoxImageCache::releaseResources()
{
    if (moving_)
        return;
    for (Picture &p : pictures_)
        p = Picture();
}
