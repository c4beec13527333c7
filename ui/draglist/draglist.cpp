/* The drag list class and its components (see draglist.h). */
#include "ui/draglist/draglist.h"
#include "ui/draglist/DragListComponents.h"
#include "graphics/fillsource_juce.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/viewcontext.h"
#include "kernel/files/locatefile.h"
#include "kernel/files/path.h"
#include "patcher/jbox.h"
#include "patcher/jrgba.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/windows/jkeyboard.h"

#include <cstring>

namespace {

// The pointer from zgetfn is cast to this type, so nothing checks the owner's method against it:
// paintitem and paintphoto must both keep this exact signature. The third argument is the item's
// index; the fourth is the index in the parent for a row and 0 for a photo.
typedef void (*paint_fn)(object *owner, object *view, long index, long indexinparent, double width, double height);
typedef long (*manage_fn)(object *owner);

// Sends a message without arguments and reads the result as a number. A null owner and an owner
// without the method both give 0, so a missing "getnumitems" means an empty list and a missing
// "display_reorder" means no reordering.
long ask(object *owner, const char *message)
{
    symbol *s = gensym(message);
    return owner && zgetfn(owner, s) ? (long)(t_ptr_int)object_method(owner, s) : 0;
}

long modifiers_of(const juce::MouseEvent &e)
{
    return vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0);
}

/* An item message: index, the point as two doubles, the paint width and the modifier keys. */
void send_item(object *owner, const char *message, int index, const juce::MouseEvent &e, double *width)
{
    symbol *s = gensym(message);
    if (!owner || !zgetfn(owner, s))
        return;
    double point[2] = {(double)e.position.x, (double)e.position.y};
    long modifiers = modifiers_of(e);
    // The index goes by value and the rest by address. The point and the modifiers are locals
    // here, so the owner may read them only during the call.
    object_method(owner, s, (void *)(t_ptr_int)index, point, width, &modifiers);
}

/* Paints through the owner's method `name` into g over w x h, with the
 * context installed as the view's; answers the width painted. */
void owner_paint(object *owner, object *view, const char *name, juce::Graphics &g, int w, int h, long index,
                 long second)
{
    t_jgraphics *jg = jgraphics_create_internal(&g, {}, w, h);
    // The owner's method gets the view but no graphics pointer, so the context has to be on the
    // view before the call.
    patcherview_set_jgraphics(view, jg);
    if (auto fn = owner ? (paint_fn)zgetfn(owner, gensym(name)) : nullptr) {
        // The save and restore pair confines the reduced clip and whatever state the owner changes
        // to this call. The path is cleared on both sides, so no leftover path runs into the
        // owner's drawing or out of it.
        jgraphics_save(jg);
        g.reduceClipRegion(0, 0, w, h);
        jgraphics_new_path(jg);
        fn(owner, view, index, second, (double)w, (double)h);
        jgraphics_new_path(jg);
        jgraphics_restore(jg);
    }
    // The view lets go of the context before it is destroyed; in the other order it would hold a
    // dangling pointer for a moment.
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(jg);
}

} // namespace

/* ---- the list ---- */

PlaylistItem::PlaylistItem(PlaylistComponent *list, object *owner, object *view, int index)
    : list_(list), owner_(owner), view_(view), index_(index)
{
}

// The fraction is dropped: a row height of 20.5 gives rows 20 pixels high.
int PlaylistItem::getItemHeight() const { return (int)list_->getRowHeight(); }

std::unique_ptr<juce::Component> PlaylistItem::createItemComponent()
{
    return std::make_unique<PlaylistItemComponent>(this, list_, owner_, view_, index_);
}

// The tree starts a drag only for a non-empty description, so a row can be dragged only after a
// press that armed it. The description is the owner's address as hexadecimal text, the same for
// each row of one owner.
juce::var PlaylistItem::getDragSourceDescription()
{
    return armed_ && owner_ ? juce::var(juce::String::toHexString((juce::pointer_sized_int)owner_)) : juce::var();
}

PlaylistItemComponent::PlaylistItemComponent(PlaylistItem *item, PlaylistComponent *list, object *owner,
                                             object *view, int index)
    : item_(item), list_(list), owner_(owner), view_(view), index_(index)
{
}

void PlaylistItemComponent::paint(juce::Graphics &g)
{
    if (index_ < 0)
        return;
    owner_paint(owner_, view_, "paintitem", g, getWidth(), getHeight(), index_, item_->getIndexInParent());
    // Kept for the mouse messages, which report the width at the last paint rather than the
    // current one.
    paintWidth_ = getWidth();
}

void PlaylistItemComponent::send(const char *message, const juce::MouseEvent &e)
{
    if (index_ < 0)
        return;
    // The owner receives the address of a copy, so writing through it doesn't change the stored
    // width.
    double width = paintWidth_;
    send_item(owner_, message, index_, e, &width);
}

void PlaylistItemComponent::mouseDown(const juce::MouseEvent &e)
{
    if (index_ < 0)
        return;
    // With reordering on, the leftmost 9 pixels act as a handle: a press at x 8 arms the row and
    // is not reported to the owner, while one at x 9 counts as a normal press.
    if (ask(owner_, "display_reorder") && e.x < 9) {
        item_->setReorderArmed(true);
        return;
    }
    // Clears the arming left by an earlier press on the handle; otherwise this press could start a
    // drag too.
    item_->setReorderArmed(false);
    if (e.mods.isPopupMenu() || (vek_toolkit_modifiers(e.mods) & VEK_TOOLKIT_SUPER))
        popupMenu(e);
    else
        send("itemmousedown", e);
}

// Asks the owner for the item names, runs the menu and reports the choice. The owner allocates the
// array and this method frees it; the symbols in it are not freed.
void PlaylistItemComponent::popupMenu(const juce::MouseEvent &e)
{
    symbol *s = gensym("getcontextualmenu");
    if (!owner_ || !zgetfn(owner_, s))
        return;
    long count = 0;
    symbol **names = nullptr;
    object_method(owner_, s, (void *)(t_ptr_int)index_, &count, &names);
    if (count > 0 && names && list_->getView()) {
        t_jpopupmenu *menu = jpopupmenu_create();
        jpopupmenu_setstandardstyle(menu, 1, 0, 0);
        // Menu ids start at 1 because a result of 0 means nothing was chosen. With three names,
        // picking the second returns 2 and the owner is told 1.
        for (long i = 0; i < count; ++i)
            jpopupmenu_additem(menu, (int)i + 1, names[i] ? names[i]->name : "", nullptr, 0, 0, nullptr);
        const juce::Point<int> screen = getScreenPosition();
        const _pt at = {(double)(screen.x + getX() + e.x), (double)(screen.y + getY() + e.y)};
        const int chosen = jpopupmenu_popup(menu, at, 0);
        jpopupmenu_destroy(menu);
        if (chosen > 0)
            object_method(owner_, gensym("contextualmenuresult"), (void *)(t_ptr_int)index_,
                          (void *)(t_ptr_int)(chosen - 1));
    }
    // Outside the block above, so the array is also released when the count is 0 or there is no
    // view to show a menu in.
    if (names)
        sysmem_freeptr(names);
}

PlaylistComponent::PlaylistComponent(object *view, object *draglist, object *owner)
    : view_(view), draglist_(draglist), owner_(owner)
{
    // The root stands for no item: its index of -1 makes the row component skip painting and mouse
    // messages. It must exist before showTreeView, which hands it to the tree.
    root_ = std::make_unique<PlaylistItem>(this, owner, view, -1);
    showTreeView();
    root_->setOpen(true);
    regenerateTree();
}

PlaylistComponent::~PlaylistComponent()
{
    // The tree doesn't own its root item but keeps a pointer to it, so it is detached and deleted
    // before the root goes.
    if (tree_)
        tree_->setRootItem(nullptr);
    tree_.reset();
    root_.reset();
}

void PlaylistComponent::showTreeView()
{
    if (tree_) {
        tree_->setVisible(true);
        return;
    }
    tree_ = std::make_unique<juce::TreeView>();
    addAndMakeVisible(*tree_);
    tree_->setIndentSize(0);
    tree_->setDefaultOpenness(true);
    tree_->setRootItem(root_.get());
    tree_->setRootItemVisible(false);
    tree_->setMultiSelectEnabled(false);
    tree_->setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    juce::Colour selected;
    if (jcolor_getjucecolor(gensym("inspector_selectedrow"), selected))
        tree_->setColour(juce::TreeView::selectedItemBackgroundColourId, selected);
    // The tree is new and has no bounds yet; this gives it the list's current area.
    resized();
}

void PlaylistComponent::regenerateTree()
{
    if (!tree_)
        return;
    // Deletes the old rows and builds new ones from the owner's count, so a pointer to a
    // PlaylistItem doesn't outlive a refresh. The root owns the items added below.
    root_->clearSubItems();
    const long n = ask(owner_, "getnumitems");
    for (long i = 0; i < n; ++i)
        root_->addSubItem(new PlaylistItem(this, owner_, view_, (int)i));
    root_->treeHasChanged();
}

void PlaylistComponent::repaintItem(int index)
{
    if (index < 0 || index >= root_->getNumSubItems())
        return;
    // A row scrolled out of sight may have no component; it needs no repaint, as it is painted
    // when it comes into view.
    if (juce::Component *row = tree_ ? tree_->getItemComponent(root_->getSubItem(index)) : nullptr)
        row->repaint();
}

void PlaylistComponent::setRowHeight(double height)
{
    rowHeight_ = height;
    // Makes the tree ask the items for their heights again; the rows would otherwise keep their
    // old layout.
    root_->treeHasChanged();
}

void PlaylistComponent::paint(juce::Graphics &g)
{
    if (owner_) {
        // Read again at each paint, so a changed attribute shows at the next redraw.
        object_attr_getcolor(owner_, gensym("bgcolor"), &bgcolor_);
        object_attr_getcolor(owner_, gensym("elementcolor"), &elementcolor_);
    }
    g.fillAll(juce_color_from_jrgba(bgcolor_));
    g.setColour(juce_color_from_jrgba(elementcolor_));
    const int bottom = g.getClipBounds().getBottom();
    const double step = rowHeight_ > 0 ? rowHeight_ : 1;
    // The position is truncated at each step, as getItemHeight truncates the row height, so lines
    // and rows stay together: a height of 20.5 puts lines at 0, 20, 40 and 60.
    for (int y = 0; y < bottom; y = (int)(y + step))
        g.fillRect(0, y, getWidth(), 1);
}

void PlaylistComponent::resized()
{
    if (tree_)
        tree_->setBounds(getLocalBounds());
}

/* ---- the photo grid ---- */

DragListPhoto::DragListPhoto(object *owner, object *view, int index, const juce::String &name, short folder)
    : owner_(owner), view_(view), index_(index), name_(name), folder_(folder)
{
    // An empty name leaves the surface null, which is how paint knows that the owner draws this
    // photo.
    if (name_.isNotEmpty())
        surface_ = jgraphics_image_surface_create_from_file(name_.toRawUTF8(), folder_);
    if (surface_) {
        imageWidth_ = (int)jgraphics_image_surface_get_width(surface_);
        imageHeight_ = (int)jgraphics_image_surface_get_height(surface_);
    }
}

DragListPhoto::~DragListPhoto()
{
    if (surface_)
        jgraphics_surface_destroy(surface_);
}

void DragListPhoto::paint(juce::Graphics &g)
{
    if (owner_ && !surface_) {
        const juce::Rectangle<int> clip = g.getClipBounds();
        owner_paint(owner_, view_, "paintphoto", g, clip.getWidth(), clip.getHeight(), index_, 0);
        paintWidth_ = clip.getWidth();
    }
    if (!cached_.isValid()) {
        // This return also skips the outline below, so a tile without an image gets no selection
        // frame from here.
        if (!surface_)
            return;
        const juce::Image image = jgraphics_image_from_surface(surface_);
        // Scaled once, at the first paint, to the tile less a pixel on each side: a tile of 100
        // gives an image of 98. The lower limit of 1 keeps the size valid for tiny tiles. After a
        // resize the same copy is stretched.
        cached_ = image.rescaled(std::max(1, getWidth() - 2), std::max(1, getHeight() - 2),
                                 juce::Graphics::mediumResamplingQuality);
        jgraphics_surface_destroy(surface_);
        // Cleared so that the destructor doesn't destroy the surface a second time.
        surface_ = nullptr;
    }
    if (cached_.isValid())
        g.drawImage(cached_, 1, 1, getWidth() - 2, getHeight() - 2, 0, 0, cached_.getWidth(), cached_.getHeight());
    auto *grid = findParentComponentOfClass<DragListPhotoGrid>();
    // The selection is kept in the grid, not in the tile, so at most one index is outlined at a
    // time.
    if (grid && grid->getSelected() == index_) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(0, 0, (int)(getWidth() - 1.5), (int)(getHeight() - 1.5), 3);
    }
}

// Unlike the list's rows, this passes the address of the member itself, so a width written by the
// owner stays with the photo.
void DragListPhoto::send(const char *message, const juce::MouseEvent &e) { send_item(owner_, message, index_, e, &paintWidth_); }

void DragListPhoto::mouseDown(const juce::MouseEvent &e)
{
    // The owner hears of the press before the selection moves.
    send("photomousedown", e);
    pressed_ = true;
    if (auto *grid = findParentComponentOfClass<DragListPhotoGrid>())
        grid->select(index_);
    repaint();
}

void DragListPhoto::mouseUp(const juce::MouseEvent &e)
{
    send("photomouseup", e);
    pressed_ = dragging_ = false;
    repaint();
}

void DragListPhoto::hover(const char *message, const juce::MouseEvent &e)
{
    send(message, e);
    pressed_ = false;
    repaint();
}

DragListPhotoGrid::DragListPhotoGrid(object *draglist, object *owner, object *view)
    : juce::Viewport(juce::String()), content_(new PhotoGridContentComponent(owner)), draglist_(draglist),
      owner_(owner), view_(view)
{
    // The viewport takes ownership of the content, so content_ is a plain pointer that is not
    // deleted here.
    setViewedComponent(content_, true);
    /* the content is as wide as the grid: it scrolls only up and down */
    setScrollBarsShown(true, false);
    regenerateContent();
}

void DragListPhotoGrid::regenerateContent()
{
    if (!owner_)
        return;
    content_->clearTiles();
    // The old tiles are gone, so a refresh also drops the selection.
    selected_ = -1;
    const long n = ask(owner_, "getnumitems");
    const auto manage = (manage_fn)zgetfn(owner_, gensym("photomanagecontent"));
    // When the owner manages the content, no name is looked up, each tile gets an empty one and
    // the owner paints them all.
    const bool managed = manage && manage(owner_);
    symbol *source = gensym("getitem_source");
    for (long i = 0; i < n; ++i) {
        juce::String name;
        short folder = 0;
        if (!managed) {
            auto *s = zgetfn(owner_, source) ? (symbol *)object_method(owner_, source, (void *)(t_ptr_int)i) : nullptr;
            char file[VEK_PATH_MAX] = "";
            // The source is first taken as a full path; if that fails, it is searched for as a
            // file name.
            if (s && path_frompathname(s->name, &folder, file) == 0) {
                name = juce::String::fromUTF8(file);
            } else if (s) {
                char look[512] = "";
                // The buffer starts zeroed and its last byte is never written, so the text stays
                // terminated; a name over 511 bytes is cut.
                std::strncpy(look, s->name, sizeof look - 1);
                t_fourcc type = 0;
                if (locatefile_extended(look, &folder, &type, nullptr, 0) != 0)
                    folder = 0;
                name = juce::String::fromUTF8(look);
            }
        }
        content_->addTile(new DragListPhoto(owner_, view_, (int)i, name, folder));
    }
    // The number of tiles may have changed, so the columns and the content height are worked out
    // again.
    resized();
}

void DragListPhotoGrid::select(int index)
{
    if (content_->getNumTiles() == 0)
        return;
    // The tile that loses the outline needs a repaint as well as the one that gains it. An index
    // of -1 means there was none.
    if (juce::Component *before = selected_ >= 0 ? content_->getTile(selected_) : nullptr)
        before->repaint();
    selected_ = index;
    if (juce::Component *now = content_->getTile(index))
        now->repaint();
}

void DragListPhotoGrid::resized()
{
    const int w = getWidth();
    // The height follows from the width and the count: 300 wide with 5 photos gives 3 columns of
    // 100 pixel squares, so two rows and a height of 200.
    const PhotoGridLayout layout = photogrid_layout(w, content_->getNumTiles(), 80);
    content_->setColumns(layout.columns);
    content_->setSize(w, layout.height);
    // Runs last, so the viewport sets its scroll bars by the new content size.
    juce::Viewport::resized();
}

/* ---- the class ---- */

namespace {

/* Holds the list and the grid, each over its full bounds. */
class DragListHolder : public juce::Component {
public:
    // The list starts visible and the grid hidden, until "showview" swaps them.
    DragListHolder(PlaylistComponent *list, DragListPhotoGrid *grid) : list_(list), grid_(grid)
    {
        addAndMakeVisible(*list_);
        addChildComponent(*grid_);
    }
    void resized() override
    {
        list_->setBounds(getLocalBounds());
        grid_->setBounds(getLocalBounds());
    }

private:
    // The holder owns both components, so deleting it deletes them and clears the drag list's safe
    // pointers.
    std::unique_ptr<PlaylistComponent> list_;
    std::unique_ptr<DragListPhotoGrid> grid_;
};

/* What the drag list knows of its view's components; the view owns them,
 * and a component the view deleted reads as null. */
struct DragListParts {
    juce::Component::SafePointer<PlaylistComponent> playlist;
    juce::Component::SafePointer<juce::Component> holder;
    juce::Component::SafePointer<DragListPhotoGrid> grid;
};

struct t_draglist {
    // Must stay the first member: a t_draglist pointer is cast to an object pointer.
    object ob;
    object *owner;
    object *view;
    char photomode;
    // Made with new and held by pointer, because the struct itself comes from object_alloc and the
    // safe pointers in it need their constructors run.
    DragListParts *parts;
    // Row height, kept here so that it outlasts a view and is given to the next list.
    double size;
};

vekclass *s_class;

void *draglist_new(object *owner, long photomode)
{
    auto *x = (t_draglist *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->photomode = (char)(photomode != 0);
    x->parts = new DragListParts;
    x->size = 30.0;
    return x;
}

// Deletes only the safe pointers, not the components they refer to.
void draglist_free(t_draglist *x)
{
    delete x->parts;
    x->parts = nullptr;
}

void draglist_redraw(t_draglist *x)
{
    if (x->owner && jbox_isbox(x->owner))
        jbox_redraw((_jbox *)x->owner);
}

// Each call replaces the remembered parts, so with two views messages reach only the components of
// the newer one.
void draglist_newpatcherview(t_draglist *x, object *view)
{
    if (!view)
        return;
    x->view = view;
    auto *list = new PlaylistComponent(view, (object *)x, x->owner);
    list->setRowHeight(x->size);
    list->setVisible(true);
    x->parts->playlist = list;
    if (!x->photomode) {
        // A null grid is what makes "refresh" and "showview" pass over the photos in list mode.
        x->parts->holder = nullptr;
        x->parts->grid = nullptr;
        object_method(view, gensym("setcontainedcomponent"), x->owner, list);
        return;
    }
    auto *grid = new DragListPhotoGrid((object *)x, x->owner, view);
    auto *holder = new DragListHolder(list, grid);
    x->parts->holder = holder;
    x->parts->grid = grid;
    object_method(view, gensym("setcontainedcomponent"), x->owner, holder);
}

void draglist_freepatcherview(t_draglist *x, object *view)
{
    // Freeing an older view must not clear the parts of the one that replaced it.
    if (!view || view != x->view)
        return;
    x->view = nullptr;
    *x->parts = DragListParts();
}

void draglist_size(t_draglist *x, double size)
{
    if (size == x->size)
        return;
    // Stored before the list is looked up, so a size sent while no view is open still applies to
    // the next one.
    x->size = size;
    if (PlaylistComponent *list = x->parts->playlist)
        list->setRowHeight(size);
    draglist_redraw(x);
}

void draglist_refresh(t_draglist *x)
{
    if (PlaylistComponent *list = x->parts->playlist)
        list->regenerateTree();
    // The grid is rebuilt even while hidden, so it is up to date when "showview" brings it up.
    if (DragListPhotoGrid *grid = x->parts->grid)
        grid->regenerateContent();
    draglist_redraw(x);
}

void draglist_bgcolor(t_draglist *x, _jrgba *c)
{
    PlaylistComponent *list = x->parts->playlist;
    if (c && list)
        list->setBackgroundColour(*c);
}

void draglist_showview(t_draglist *x, long photos)
{
    PlaylistComponent *list = x->parts->playlist;
    DragListPhotoGrid *grid = x->parts->grid;
    // Also covers the time after a view is freed, when both pointers are null.
    if (!x->photomode || !list || !grid)
        return;
    list->setVisible(photos == 0);
    grid->setVisible(photos != 0);
}

void draglist_repaintitem(t_draglist *x, long index)
{
    if (PlaylistComponent *list = x->parts->playlist)
        list->repaintItem((int)index);
}

} // namespace

VEK_BEGIN_C

void draglist_initclass(void)
{
    // Makes repeated calls harmless; the class is registered once.
    if (s_class)
        return;
    vekclass *c = class_new("draglist", (method)draglist_new, (method)draglist_free, sizeof(t_draglist), nullptr,
                            ATOM_CANT, 0L);
    class_addmethod(c, (method)draglist_newpatcherview, "newpatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)draglist_freepatcherview, "freepatcherview", ATOM_CANT, 0L);
    class_addmethod(c, (method)draglist_size, "size", ATOM_FLOAT, 0L);
    class_addmethod(c, (method)draglist_refresh, "refresh", 0L);
    class_addmethod(c, (method)draglist_bgcolor, "bgcolor", ATOM_CANT, 0L);
    class_addmethod(c, (method)draglist_showview, "showview", ATOM_LONG, 0L);
    class_addmethod(c, (method)draglist_repaintitem, "repaintitem", ATOM_LONG, 0L);
    class_register(gensym("nobox"), c);
    // draglist_new allocates from this class, so it has to be set before the first object is made.
    s_class = c;
}

VEK_END_C
