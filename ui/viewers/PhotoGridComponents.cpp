/* The photo grid's components (see the header). */
#include "ui/viewers/PhotoGridComponents.h"

#include <algorithm>
#include <climits>

namespace {


// The attribute is read as red, green, blue and alpha on a scale of 0 to 1. The array starts at
// zero, so without an owner the colour is transparent black.
juce::Colour colour_of(object *owner, const char *name)
{
    double v[4] = {0, 0, 0, 0};
    if (owner)
        object_attr_getdouble_array(owner, gensym(name), 4, v);
    return juce::Colour::fromFloatRGBA((float)v[0], (float)v[1], (float)v[2], (float)v[3]);
}

// Without an owner the answer is 0, which photogrid_layout turns into cells of 80 and
// rescaleImagePreservingSquareness into cropping.
long long_of(object *owner, const char *name) { return owner ? (long)object_attr_getlong(owner, gensym(name)) : 0; }

/* Tile i of a grid `width` wide in `columns` columns. */
juce::Rectangle<int> cell_of(int i, int width, int columns)
{
    // The division drops the remainder, so cells stay square and a strip may be left at the right:
    // width 200 in 3 columns gives 66, and tile 4 sits at (66, 66) with 2 pixels unused.
    const int cell = width / columns;
    return {(i % columns) * cell, (i / columns) * cell, cell, cell};
}

} // namespace

Photo2Component::Photo2Component(PhotoGrid2ContentComponent *grid, int index, const juce::String &name,
                                 const juce::String &id)
    : grid_(grid), index_(index), name_(name), id_(id)
{
}

/* ---- the tile cache ---- */

JUCE_IMPLEMENT_SINGLETON(Photo2ComponentCache)

Photo2ComponentCache::~Photo2ComponentCache()
{
    // Each pass takes out the first entry, so no iterator is held across the erase.
    while (!tiles_.empty())
        deleteHashtabEntry(tiles_.begin()->first);
    // From here getInstanceWithoutCreating gives null, which the destructor of a grid that
    // outlives the cache checks for.
    clearSingletonInstance();
}

// The cache becomes the tile's owner; grids and the key table hold plain pointers to it.
void Photo2ComponentCache::add(Photo2Component *tile)
{
    if (tile)
        tiles_[tile].reset(tile);
}

void Photo2ComponentCache::deleteHashtabEntry(Photo2Component *tile)
{
    // The whole table is walked because one tile may stand under several keys. They go together
    // with the tile, so find cannot return a deleted one.
    for (auto it = keys_.begin(); it != keys_.end();)
        it = it->second == tile ? keys_.erase(it) : std::next(it);
    tiles_.erase(tile);
}

Photo2Component *Photo2ComponentCache::find(const juce::String &key) const
{
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : it->second;
}

void Photo2ComponentCache::remember(const juce::String &key, Photo2Component *tile)
{
    // A tile the cache does not own is refused, since nothing would take its key out when it was
    // deleted.
    if (tile && tiles_.count(tile))
        keys_[key] = tile;
}

void Photo2ComponentCache::release(PhotoGrid2ContentComponent *grid)
{
    // Gathered first because deleteHashtabEntry erases from tiles_, which would invalidate the
    // iterator of a loop over it. Tiles handed to another grid with setGrid no longer match and
    // stay.
    std::vector<Photo2Component *> gone;
    for (const auto &t : tiles_)
        if (t.first->getGrid() == grid)
            gone.push_back(t.first);
    for (Photo2Component *t : gone)
        deleteHashtabEntry(t);
}

/* ---- the grid ---- */

PhotoGrid2ContentComponent::PhotoGrid2ContentComponent(object *owner, object *view) : owner_(owner), view_(view) {}

PhotoGrid2ContentComponent::~PhotoGrid2ContentComponent()
{
    for (Photo2Component *tile : items_)
        removePhoto2Component(tile, this);
    items_.clear();
    // Deletes the tiles that still name this grid. If there is no cache, none is created just to
    // be emptied.
    if (auto *cache = Photo2ComponentCache::getInstanceWithoutCreating())
        cache->release(this);
}

Photo2Component *PhotoGrid2ContentComponent::createTile(int index, const juce::String &name, const juce::String &id)
{
    return new Photo2Component(this, index, name, id);
}

Photo2Component *PhotoGrid2ContentComponent::addItem(const juce::String &name, const juce::String &id)
{
    // The index is the count before the tile is appended, so it equals the tile's place in items_.
    auto *tile = createTile(getNumItems(), name, id);
    // addAndMakeVisible does not take ownership, so the cache has to hold the tile.
    Photo2ComponentCache::getInstance()->add(tile);
    lastAdded_ = name;
    addAndMakeVisible(tile);
    tile->toFront(false);
    items_.push_back(tile);
    resized();
    repaint();
    return tile;
}

void PhotoGrid2ContentComponent::clearItems()
{
    for (Photo2Component *tile : items_)
        removePhoto2Component(tile, this);
    items_.clear();
    selection_.clear();
    anchor_ = -1;
    previewing_ = -1;
    repaint();
}

void PhotoGrid2ContentComponent::addExistingItem(Photo2Component *tile)
{
    // A tile already shown here would otherwise be listed twice and take up two cells.
    if (!tile || showsItem(tile))
        return;
    // The grid set here also decides the tile's lifetime: the cache releases a tile with the grid
    // it names, so one taken over from another grid now goes with this one.
    tile->setIndex(getNumItems());
    tile->setGrid(this);
    addAndMakeVisible(tile);
    items_.push_back(tile);
    resized();
    repaint();
}

bool PhotoGrid2ContentComponent::showsItem(const Photo2Component *tile) const
{
    return std::find(items_.begin(), items_.end(), tile) != items_.end();
}

// Only detaches the tile; the cache still owns it. The child list is searched, so a null grid, or
// a tile that has since moved to another parent, changes nothing.
void PhotoGrid2ContentComponent::removePhoto2Component(Photo2Component *tile, PhotoGrid2ContentComponent *grid)
{
    for (int i = 0; grid && i < grid->getNumChildComponents(); ++i)
        if (grid->getChildComponent(i) == tile) {
            grid->removeChildComponent(i);
            return;
        }
}

void PhotoGrid2ContentComponent::paint(juce::Graphics &g) { g.fillAll(colour_of(owner_, "bgcolor")); }

void PhotoGrid2ContentComponent::resized()
{
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->setBounds(cell_of((int)i, getWidth(), columns_));
    // The supplier is told the cell side as both width and height, passed as pointer-sized
    // integers for object_method.
    const int cell = getWidth() / columns_;
    if (object *supplier = owner_ ? (object *)object_attr_getobj(owner_, VEK_SYM("imagesupplier")) : nullptr)
        object_method(supplier, VEK_SYM("imagedimensions"), (void *)(t_ptr_int)cell, (void *)(t_ptr_int)cell);
}

void PhotoGrid2ContentComponent::setSelectedItems(const juce::SparseSet<int> &set, bool)
{
    // A caller may pass the very reference getSelection gave, which needs no copying onto itself.
    if (&set != &selection_)
        selection_ = set;
    // Indexes past the last item are dropped, and the anchor is kept on a selected item. With 5
    // items, a set of 1, 3 and 7 and anchor 7 end as 1 and 3 with anchor 1.
    selection_.removeRange({getNumItems(), INT_MAX});
    if (selection_.isEmpty())
        anchor_ = -1;
    else if (!selection_.contains(anchor_))
        anchor_ = selection_[0];
    repaint();
}

void PhotoGrid2ContentComponent::selectItemsBasedOnModifierKeys(int index, juce::ModifierKeys mods, bool onRelease)
{
    if (multiple_ && mods.isCommandDown()) {
        flipItemSelection(index);
        return;
    }
    if (multiple_ && mods.isShiftDown() && anchor_ >= 0) {
        if (index != anchor_) {
            // The run from anchor to index is added, then index is taken out again, because
            // selectItemInternal returns early for a selected item and would not move the anchor.
            // Anchor 2 and index 5 leave 2, 3 and 4 here; the call below adds 5 and makes it the
            // anchor.
            const int last = getNumItems() - 1;
            const int i = std::clamp(index, 0, std::max(0, last)), a = std::min(anchor_, last);
            selection_.addRange({std::min(i, a), std::max(i, a) + 1});
            selection_.removeRange({index, index + 1});
        }
        selectItemInternal(index, false, false, true);
        return;
    }
    if (mods.isPopupMenu() && selection_.contains(index))
        return;
    // A press on a selected item leaves the whole selection as it is; a call with onRelease set
    // goes on to reduce it to that item.
    if (multiple_ && !onRelease && selection_.contains(index))
        return;
    selectItemInternal(index, false, true, true);
}

void PhotoGrid2ContentComponent::flipItemSelection(int index)
{
    if (!selection_.contains(index)) {
        selectItemInternal(index, false, false, true);
        return;
    }
    selection_.removeRange({index, index + 1});
    // The anchor must not stay on an unselected item: with 2, 4 and 6 selected and anchor 4,
    // flipping 4 moves it to 2.
    if (anchor_ == index)
        anchor_ = selection_.isEmpty() ? -1 : selection_[0];
    repaint();
}

void PhotoGrid2ContentComponent::selectItemInternal(int index, bool, bool deselectOthers, bool)
{
    // With multiple selection off, the other items are cleared whatever the caller asks.
    const bool keep = multiple_ && !deselectOthers;
    if (selection_.contains(index) && (keep || selection_.size() == 1))
        return;
    // An index outside the items clears the selection, unless the others are to be kept, when
    // nothing changes.
    if (index >= 0 && index < getNumItems()) {
        if (!keep)
            selection_.clear();
        selection_.addRange({index, index + 1});
        anchor_ = index;
        repaint();
    } else if (!keep && !selection_.isEmpty()) {
        selection_.clear();
        anchor_ = -1;
        repaint();
    }
}

juce::Image PhotoGrid2ContentComponent::rescaleImagePreservingSquareness(const juce::Image &image, int W, int H) const
{
    juce::Image out(image.hasAlphaChannel() ? juce::Image::ARGB : juce::Image::RGB, std::max(1, W), std::max(1, H),
                    true);
    juce::Graphics g(out);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.fillAll(colour_of(owner_, "imagebgcolor"));
    const int iw = image.getWidth(), ih = image.getHeight();
    // An invalid or empty source gives a tile of background alone; the divisions below need every
    // size above 0.
    if (!image.isValid() || iw <= 0 || ih <= 0 || W <= 0 || H <= 0)
        return out;
    if (!long_of(owner_, "scalingmode")) {
        /* fill the tile with a band of the source, cropping the rest */
        const bool centred = long_of(owner_, "centeringmode") != 0;
        // The band of the source that has the tile's proportions. A 200 by 100 image in a 100 by
        // 100 tile gives bw 100, with bx 50 when centred and 0 when not. The products are made in
        // long long so they do not overflow an int.
        int bx = 0, by = 0, bw = iw, bh = ih;
        if ((double)W / H > (double)iw / ih) {
            bh = (int)((long long)iw * H / W);
            by = centred ? ih / 2 - bh / 2 : 0;
        } else {
            bw = (int)((long long)ih * W / H);
            bx = centred ? iw / 2 - bw / 2 : 0;
        }
        g.drawImage(image, 0, 0, W, H, bx, by, bw, bh);
        return out;
    }
    /* fit the whole image from the top-left corner */
    const double tile = (double)W / H, source = (double)iw / ih;
    // An image at least as large as the tile both ways is shrunk to fit: 400 by 200 in a 100 by
    // 100 tile becomes 100 by 50. One too large in a single direction is shrunk by that direction,
    // 50 by 200 becoming 25 by 100. A smaller image keeps its size, and the background shows
    // around it.
    double w = iw, h = ih;
    if (iw >= W && ih >= H) {
        if (source > tile)
            w = W, h = H * tile / source;
        else
            h = H, w = W * source / tile;
    } else if (ih > H)
        h = H, w = iw * (double)H / ih;
    else if (iw > W)
        w = W, h = ih * (double)W / iw;
    g.drawImage(image, 0, 0, (int)w, (int)h, 0, 0, iw, ih);
    return out;
}

/* ---- the older grid ---- */

PhotoGridContentComponent::~PhotoGridContentComponent() { clearTiles(); }

void PhotoGridContentComponent::addTile(juce::Component *tile)
{
    if (!tile)
        return;
    // The array owns the tile from here and deletes it in clearTiles.
    tiles_.add(tile);
    addAndMakeVisible(tile);
    resized();
}

void PhotoGridContentComponent::clearTiles()
{
    // Detached before the array deletes them, so no tile has to remove itself from its parent as
    // it dies.
    removeAllChildren();
    tiles_.clear();
}

void PhotoGridContentComponent::paint(juce::Graphics &g) { g.fillAll(colour_of(owner_, "bgcolor")); }

void PhotoGridContentComponent::resized()
{
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->setBounds(cell_of(i, getWidth(), columns_));
}

/* ---- the viewport ---- */

PhotoGrid2Component::PhotoGrid2Component(object *owner, object *view)
    : juce::Viewport(juce::String()), content_(new PhotoGrid2ContentComponent(owner, view))
{
    // The true hands the content to the viewport, which deletes it; content_ is only a pointer to
    // it.
    setViewedComponent(content_, true);
}

PhotoGrid2Component::PhotoGrid2Component(PhotoGrid2ContentComponent *content)
    : juce::Viewport(juce::String()), content_(content)
{
    setViewedComponent(content_, true);
}

PhotoGridLayout photogrid_layout(int width, int items, long itemsize)
{
    int columns = 2;
    if (width >= 101) {
        // Raising small results to 2 also covers 0, which an itemsize above the width gives and
        // which would divide by zero below.
        columns = (int)(width / (itemsize > 0 ? itemsize : 80));
        if (columns < 3)
            columns = 2;
    }
    // Rounded up, so a part-filled row counts: 9 items at width 400 and itemsize 100 make 4
    // columns, 3 rows and height 300.
    const int rows = (std::max(0, items) + columns - 1) / columns;
    int height = (int)((double)width / columns * rows);
    if (height < 101)
        height = 100;
    return {columns, height};
}

void PhotoGrid2Component::resized()
{
    const int w = getWidth();
    const PhotoGridLayout layout = photogrid_layout(w, content_->getNumItems(), long_of(content_->getOwner(), "itemsize"));
    // Set before the size, because setSize calls the content's resized, which places the tiles by
    // its column count.
    content_->setColumns(layout.columns);
    content_->setSize(w, layout.height);
    juce::Viewport::resized();
}
