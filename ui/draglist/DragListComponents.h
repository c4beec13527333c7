/* The drag list's components (see draglist.h): the list of rows the owner
 * paints (PlaylistComponent, a tree view without a visible root) and the
 * photo grid (DragListPhotoGrid). The view that shows them owns them. */
#ifndef VEK_UI_DRAGLIST_DRAGLISTCOMPONENTS_H
#define VEK_UI_DRAGLIST_DRAGLISTCOMPONENTS_H
#include "graphics/jgraphics.h"
#include "kernel/vek.h"
#include "ui/viewers/PhotoGridComponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlaylistComponent;

/* One row of the list (index -1 for the hidden root). */
class PlaylistItem : public juce::TreeViewItem {
public:
    PlaylistItem(PlaylistComponent *list, object *owner, object *view, int index);
    bool mightContainSubItems() override { return index_ < 0; }
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    bool customComponentUsesTreeViewMouseHandler() const override { return false; }
    /* A row whose press fell on the reorder handle drags its owner. */
    juce::var getDragSourceDescription() override;
    int getIndex() const { return index_; }
    bool isReorderArmed() const { return armed_; }
    void setReorderArmed(bool armed) { armed_ = armed; }

private:
    PlaylistComponent *list_;
    object *owner_, *view_;
    int index_;
    bool armed_ = false;
};

class PlaylistItemComponent : public juce::Component {
public:
    PlaylistItemComponent(PlaylistItem *item, PlaylistComponent *list, object *owner, object *view, int index);
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override { send("itemmousemove", e); }
    void mouseEnter(const juce::MouseEvent &e) override { send("itemmouseenter", e); }
    void mouseExit(const juce::MouseEvent &e) override { send("itemmouseexit", e); }
    void mouseDrag(const juce::MouseEvent &e) override { send("itemdragged", e); }
    void mouseUp(const juce::MouseEvent &e) override { send("itemmouseup", e); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { send("itemdoubleclicked", e); }

private:
    void send(const char *message, const juce::MouseEvent &e);
    void popupMenu(const juce::MouseEvent &e);
    PlaylistItem *item_;
    PlaylistComponent *list_;
    object *owner_, *view_;
    int index_;
    int paintWidth_ = 0;
};

class PlaylistComponent : public juce::Component {
public:
    PlaylistComponent(object *view, object *draglist, object *owner);
    ~PlaylistComponent() override;
    void showTreeView();
    /* The rows again, as many as the owner's "getnumitems". */
    void regenerateTree();
    juce::TreeViewItem *getRoot() const { return root_.get(); }
    juce::TreeView *getTreeView() const { return tree_.get(); }
    void repaintItem(int index);
    double getRowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    void setBackgroundColour(const _jrgba &c) { bgcolor_ = c; }
    object *getView() const { return view_; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress &) override { return false; }

private:
    std::unique_ptr<PlaylistItem> root_;
    std::unique_ptr<juce::TreeView> tree_;
    object *view_, *draglist_, *owner_;
    _jrgba bgcolor_ = {1, 1, 1, 1}, elementcolor_ = {0, 0, 0, 1};
    double rowHeight_ = 30.0;
};

/* One photo of the grid: the item's image file, scaled once, or what the
 * owner paints through "paintphoto". */
class DragListPhoto : public juce::Component, public juce::TooltipClient {
public:
    DragListPhoto(object *owner, object *view, int index, const juce::String &name, short folder);
    ~DragListPhoto() override;
    int getIndex() const { return index_; }
    bool hasImage() const { return imageWidth_ > 0; }
    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override { send("photomousedrag", e); }
    void mouseEnter(const juce::MouseEvent &e) override { hover("photomouseenter", e); }
    void mouseExit(const juce::MouseEvent &e) override { hover("photomouseexit", e); }
    void mouseMove(const juce::MouseEvent &e) override { hover("photomousemove", e); }
    juce::String getTooltip() override { return name_; }

private:
    void send(const char *message, const juce::MouseEvent &e);
    void hover(const char *message, const juce::MouseEvent &e);
    object *owner_, *view_;
    int index_;
    t_jsurface *surface_ = nullptr;
    bool pressed_ = false, dragging_ = false;
    juce::String name_;
    short folder_;
    juce::Image cached_;
    int imageWidth_ = 0, imageHeight_ = 0;
    double paintWidth_ = 0;
};

/* The scrolling grid of photos, one per item; the selected photo is
 * outlined. */
class DragListPhotoGrid : public juce::Viewport {
public:
    DragListPhotoGrid(object *draglist, object *owner, object *view);
    /* The photos again, as many as the owner's "getnumitems". */
    void regenerateContent();
    PhotoGridContentComponent &getContent() const { return *content_; }
    int getSelected() const { return selected_; }
    /* Outlines the photo at index in place of the one before. */
    void select(int index);
    void resized() override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &) override {}
    void mouseMove(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseUp(const juce::MouseEvent &) override {}

private:
    PhotoGridContentComponent *content_;
    object *draglist_, *owner_, *view_;
    int selected_ = -1;
};

#endif
