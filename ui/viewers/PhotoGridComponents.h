/* The photo grid's components: a scrolling view (PhotoGrid2Component) of
 * square tiles laid out in columns (PhotoGrid2ContentComponent), with a
 * selection of items, and the scaling of an image into a square tile; the
 * older grid's content (PhotoGridContentComponent) lays out the same way.
 * The owner is the photogrid object, read for "bgcolor", "itemsize",
 * "centeringmode", "scalingmode", "imagebgcolor" and "imagesupplier".
 * Tiles are kept by the tile cache. Main thread only. */
#ifndef VEK_UI_VIEWERS_PHOTOGRIDCOMPONENTS_H
#define VEK_UI_VIEWERS_PHOTOGRIDCOMPONENTS_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class PhotoGrid2ContentComponent;

/* One tile: its item's index, name and id. */
class Photo2Component : public juce::Component {
public:
    Photo2Component(PhotoGrid2ContentComponent *grid, int index, const juce::String &name, const juce::String &id);
    PhotoGrid2ContentComponent *getGrid() const { return grid_; }
    int getIndex() const { return index_; }
    const juce::String &getItemName() const { return name_; }
    const juce::String &getItemId() const { return id_; }
    /* A cached tile shown again, on a grid at a new place. */
    void setIndex(int index) { index_ = index; }
    void setGrid(PhotoGrid2ContentComponent *grid) { grid_ = grid; }

private:
    PhotoGrid2ContentComponent *grid_;
    int index_;
    juce::String name_, id_;
};

/* The tiles of every grid, deleted at shutdown (or with their grid), and
 * a table from a key (a file's full path) to the tile made for it, so a
 * grid that shows the same file again reuses its tile. */
class Photo2ComponentCache : public juce::DeletedAtShutdown {
public:
    ~Photo2ComponentCache() override;
    void add(Photo2Component *tile);
    /* Deletes the tiles of a grid, and their keys. */
    void release(PhotoGrid2ContentComponent *grid);
    size_t size() const { return tiles_.size(); }
    /* The tile kept under a key, or null. */
    Photo2Component *find(const juce::String &key) const;
    /* Keeps a tile (already added) under a key, in place of another. */
    void remember(const juce::String &key, Photo2Component *tile);
    JUCE_DECLARE_SINGLETON(Photo2ComponentCache, true)

private:
    void deleteHashtabEntry(Photo2Component *tile);
    std::map<Photo2Component *, std::unique_ptr<Photo2Component>> tiles_;
    std::map<juce::String, Photo2Component *> keys_;
};

class PhotoGrid2ContentComponent : public juce::Component {
public:
    PhotoGrid2ContentComponent(object *owner, object *view);
    ~PhotoGrid2ContentComponent() override;

    Photo2Component *addItem(const juce::String &name, const juce::String &id);
    /* Takes every tile off the grid (the cache keeps them) and clears the
     * selection, the anchor and the previewed index. */
    void clearItems();
    /* Shows a cached tile again as the next item. */
    void addExistingItem(Photo2Component *tile);
    bool showsItem(const Photo2Component *tile) const;
    int getPreviewing() const { return previewing_; }
    void setPreviewing(int index) { previewing_ = index; }
    int getNumItems() const { return (int)items_.size(); }
    Photo2Component *getItem(int i) const { return i >= 0 && i < getNumItems() ? items_[(size_t)i] : nullptr; }
    int getColumns() const { return columns_; }
    void setColumns(int columns) { columns_ = std::max(1, columns); }
    object *getOwner() const { return owner_; }

    const juce::SparseSet<int> &getSelection() const { return selection_; }
    int getAnchor() const { return anchor_; }
    void setMultipleSelectionAllowed(bool allowed) { multiple_ = allowed; }
    void setSelectedItems(const juce::SparseSet<int> &set, bool notify);
    void selectItemsBasedOnModifierKeys(int index, juce::ModifierKeys modifiers, bool onRelease);
    void flipItemSelection(int index);
    void selectItemInternal(int index, bool, bool deselectOthers, bool);

    juce::Image rescaleImagePreservingSquareness(const juce::Image &image, int width, int height) const;
    static void removePhoto2Component(Photo2Component *tile, PhotoGrid2ContentComponent *grid);

    void paint(juce::Graphics &g) override;
    void resized() override;

protected:
    /* The tile addItem makes; a grid with tiles that draw and answer the
     * mouse makes its own. */
    virtual Photo2Component *createTile(int index, const juce::String &name, const juce::String &id);

private:
    object *owner_;
    object *view_;
    int columns_ = 2;
    std::vector<Photo2Component *> items_;
    juce::SparseSet<int> selection_;
    int previewing_ = -1;
    juce::String lastAdded_;
    int anchor_ = -1;
    bool multiple_ = true;
};

/* The older grid's content: tiles of its own in the same layout. */
class PhotoGridContentComponent : public juce::Component {
public:
    explicit PhotoGridContentComponent(object *owner) : owner_(owner) {}
    ~PhotoGridContentComponent() override;
    void addTile(juce::Component *tile);
    /* Deletes every tile. */
    void clearTiles();
    int getNumTiles() const { return tiles_.size(); }
    juce::Component *getTile(int i) const { return tiles_[i]; }
    int getColumns() const { return columns_; }
    void setColumns(int columns) { columns_ = std::max(1, columns); }
    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    object *owner_;
    juce::OwnedArray<juce::Component> tiles_;
    int columns_ = 2;
};

/* The layout of a grid of `items` tiles in a viewport `width` wide, cells
 * of about `itemsize` (80 when not above 0): 2 columns under 101 pixels,
 * else width / itemsize when that is 3 or more, else 2; the content's
 * height is the rows times the cell side width / columns, at least 100. */
struct PhotoGridLayout {
    int columns;
    int height;
};
PhotoGridLayout photogrid_layout(int width, int items, long itemsize);

class PhotoGrid2Component : public juce::Viewport {
public:
    PhotoGrid2Component(object *owner, object *view);
    /* Shows a content component of a subclass (the viewport owns it). */
    explicit PhotoGrid2Component(PhotoGrid2ContentComponent *content);
    PhotoGrid2ContentComponent &getContent() const { return *content_; }
    void resized() override;

private:
    PhotoGrid2ContentComponent *content_;
};

#endif
