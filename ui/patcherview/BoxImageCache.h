/* The image a buffered box component, or a small cord, is drawn from. It
 * is repainted where the component invalidated it, like JUCE's own cache
 * (a cord's only as far as it shows), and then measured:
 * only the smallest rectangle holding every pixel that is not fully
 * transparent is put down on the canvas. A box's component reaches 7
 * units past the box for outlines that are mostly absent, so the margin
 * would double the pixels blended per box; a transparent pixel leaves the
 * canvas unchanged, so skipping them draws exactly the same picture. */
#ifndef VEK_UI_PATCHERVIEW_BOXIMAGECACHE_H
#define VEK_UI_PATCHERVIEW_BOXIMAGECACHE_H
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class SharedPictures;
class EqualPictures;

class BoxImageCache : public juce::CachedComponentImage {
public:
    explicit BoxImageCache(juce::Component &owner) : owner_(owner) {}

    void paint(juce::Graphics &g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int> &area) override;
    void releaseResources() override;
    /* Between these the owner moves and keeps its size, and the picture
     * stays: JUCE drops the whole cache of a component that is hidden, or
     * moved while not showing, and repaints all of one shown again, though
     * the image depends on the size alone. Smaller areas others invalidate
     * meanwhile still count. */
    void beginMove() { moving_ = true; }
    void endMove() { moving_ = false; }
    /* Drawn over the picture each time it is put down, never kept in it:
     * what changes often (the selection) then repaints without redrawing
     * the picture (repaintOverlay). */
    void setOverlay(std::function<void(juce::Graphics &)> overlay) { overlay_ = std::move(overlay); }
    void repaintOverlay()
    {
        const bool was = moving_;
        moving_ = true;
        owner_.repaint();
        moving_ = was;
    }
    /* The box is drawn one way locked and another unlocked: a picture is
     * kept for each, and every invalidation applies to both, so turning
     * back to a state puts down its picture again without painting when
     * nothing changed meanwhile. Without `repaint` the caller repaints
     * whatever of the owner shows. */
    void setLocked(bool locked, bool repaint = true)
    {
        if (locked == locked_)
            return;
        locked_ = locked;
        if (repaint)
            repaintOverlay();
    }
    /* An owner that unlocked may show its locked picture, perhaps with
     * something drawn on it. */
    class UnlockedLook {
    public:
        virtual ~UnlockedLook() = default;
        /* False when the unlocked picture is to be painted. Otherwise the
         * owner draws what it adds to the locked picture, as its
         * paintOverChildren would, into cache.overLocked(), or nothing: the
         * two pictures are then one. */
        virtual bool drawOverLocked(BoxImageCache &cache) = 0;
    };
    /* An unlocked picture painted whole is then made from a whole locked
     * one of the same size, without painting the owner. */
    void setUnlockedLook(UnlockedLook *look) { look_ = look; }
    /* Inside drawOverLocked: the graphics of a copy of the locked picture
     * that becomes the unlocked one (made on the first call). */
    juce::Graphics &overLocked();
    /* The picture a refresh paints at one picture pixel to one pixel of g,
     * while g is the graphics it paints the owner with and its clip is still
     * the refresh's: the owner may then blend pixels into the image itself,
     * within `clip`, where the renderer would put the same ones. */
    struct Target {
        juce::Image image;
        juce::RectangleList<int> clip;
    };
    const Target *paintingInto(const juce::Graphics &g) const
    {
        return painting_ == &g && g.getClipBounds() == target_.clip.getBounds() ? &target_ : nullptr;
    }
    /* The smallest rectangle holding every pixel of the image that is not
     * fully transparent (empty when none is; all of an image without alpha). */
    static juce::Rectangle<int> inkedArea(const juce::Image &image);
    /* The inked area less a transparent hole round its centre when the
     * hole is large (a frame's inside): up to four rectangles that hold
     * every pixel of `ink` that is not fully transparent. */
    static std::vector<juce::Rectangle<int>> inkedPieces(const juce::Image &image, const juce::Rectangle<int> &ink);
    /* The opaque rectangle round the centre of the inked area when it holds
     * most of it (a box's body), else empty: every pixel in it has full
     * alpha. Such a pixel put down replaces what is under it, as a pixel of
     * an image without alpha does, which copies faster than it blends. */
    static juce::Rectangle<int> opaqueCore(const juce::Image &image, const juce::Rectangle<int> &ink);

    /* While `now` holds, a whole picture comes from the table when an
     * owner drew one there with the same drawing (SharedPictures), and
     * each one painted whole goes there for others. */
    void setSharing(SharedPictures *table, std::function<bool()> now)
    {
        table_ = table;
        shareNow_ = std::move(now);
    }
    /* Paints of the picture go no further than the part that shows when
     * that leaves out a quarter or more (neededArea). */
    void setPaintingShownPartOnly(bool on) { shownOnly_ = on; }
    /* A whole picture that no owner in the table painted is drawn from the
     * drawing taken down for the table instead of painting the owner again:
     * only for an owner whose paint does nothing else the picture needs. */
    void setDrawingFromTheTakenDrawing(bool on) { replaying_ = on; }
    /* A picture painted whole that no table above gave or took is one of
     * the table's pixel for pixel, and is then held once (EqualPictures). */
    void setEqualPictures(EqualPictures *table) { equal_ = table; }
    /* The picture the owner is drawn from in the state it is in. */
    const juce::Image &picturePixels() const { return pictures_[locked_ ? 1 : 0].image; }

private:
    friend class EqualPictures;
    struct Picture {
        juce::Image image, ink;
        juce::Rectangle<int> inkArea; /* in image pixels; empty when nothing shows */
        /* opaqueCore of the ink without alpha, and the inked rest round it */
        juce::Image core;
        juce::Rectangle<int> coreArea;
        std::vector<juce::Rectangle<int>> rim;
        juce::RectangleList<int> valid;
        bool shared = false; /* held by the table: never painted into again */
    };
    juce::Rectangle<int> neededArea(const juce::Graphics &g, const juce::Rectangle<int> &bounds) const;
    void refresh(const juce::Rectangle<int> &bounds, const juce::Rectangle<int> &needed);
    bool unlockedFromLocked(const juce::Rectangle<int> &bounds, const juce::Rectangle<int> &pixels);
    void measureInk(Picture &p);

    Picture &picture() { return pictures_[locked_ ? 1 : 0]; }

    juce::Component &owner_;
    std::function<void(juce::Graphics &)> overlay_;
    UnlockedLook *look_ = nullptr;
    std::unique_ptr<juce::Graphics> over_; /* while the owner draws over the locked picture */
    SharedPictures *table_ = nullptr;
    std::function<bool()> shareNow_;
    EqualPictures *equal_ = nullptr;
    Picture pictures_[2]; /* unlocked, locked */
    const juce::Graphics *painting_ = nullptr;
    Target target_;
    float scale_ = 1.0f;
    bool moving_ = false, locked_ = false, shownOnly_ = false, replaying_ = false;
};

/* Pictures kept by what was drawn to make them: each owner's paint is
 * first taken down as the list of its drawing operations in the picture's
 * pixels (fills of paths, rectangles, solid colours, clips), and a picture
 * whose list is another's, bit for bit, is what that one painted, as the
 * renderer draws alike from alike operations. A paint that uses anything
 * else (images, text, layers, transforms beyond whole-pixel moves) is
 * never shared. The latest few are kept. */
class SharedPictures {
public:
    struct Picture {
        juce::Image image, ink;
        juce::Rectangle<int> inkArea;
        juce::RectangleList<int> valid; /* what of the owner was painted */
    };
    /* The drawing of the owner's paint into pixels of that size, or empty
     * when it cannot be shared. */
    static std::vector<uint32_t> drawing(juce::Component &owner, const juce::Rectangle<int> &pixels, float scale);
    /* A picture of that drawing painted at least over `needed`. */
    const Picture *find(const std::vector<uint32_t> &drawing, const juce::Rectangle<int> &pixels,
                        const juce::Rectangle<int> &needed) const;
    void keep(std::vector<uint32_t> drawing, const juce::Rectangle<int> &pixels, const Picture &picture);

private:
    static constexpr size_t kKept = 64;
    struct Entry {
        std::vector<uint32_t> drawing;
        juce::Rectangle<int> pixels;
        Picture picture;
    };
    std::deque<Entry> entries_; /* oldest first */
};

/* Whole pictures kept by their pixels: a picture painted whole that has
 * the very pixels of a kept one takes that one's image and lets its own
 * go, so owners that look alike (a column of equal boxes, the cords
 * between them) hold one image between them. Neither is painted into
 * again: a repaint goes into a new image. A kept picture that no owner
 * holds any more is let go when another is kept. */
class EqualPictures {
public:
    void share(BoxImageCache::Picture &p);
    size_t kept() const { return kept_.size(); }

private:
    static constexpr size_t kKept = 64;
    std::vector<BoxImageCache::Picture> kept_; /* oldest first */
};

#endif
