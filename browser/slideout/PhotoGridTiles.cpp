/* The photo grid's tiles and their content component (see the header).
 * A tile asks the content component for everything it shows; the content
 * component asks the box, which asks its controller, so a tile never
 * reaches past its grid. */
#include "browser/slideout/PhotoGridTiles.h"

#include "graphics/jgraphics.h"
#include "graphics/jgraphics_juce.h"
#include "graphics/svg.h"
#include "kernel/attr.h"
#include "kernel/data/dictionary.h"
#include "kernel/data/dicttext.h"
#include "kernel/object.h"
#include "kernel/sysmem.h"
#include "ui/drag/DragRecipient.h"
#include "ui/drag/jdrag.h"
#include "ui/popupmenu/jpopupmenu.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/jkeyboard.h"

#include <algorithm>

namespace {

// Integers go to object_method widened to t_atom_long and then cast to a pointer, so that they
// have the same width as the real pointers passed beside them.
#define ASLONG(n) ((void *)(t_atom_long)(n))

// Counts attempts to read a picture file, raised before the read, so a failed read counts too.
// Pictures that come from the image supplier are not counted.
long s_imagesRead = 0;
const juce::Colour kOverlay(40, 40, 40);

// A null box reads as 0, so callers can pass getOwner() unchecked.
long box_long(object *box, const char *name) { return box ? (long)object_attr_getlong(box, gensym(name)) : 0; }

/* The drawing remapped so that black takes the theme's light row colour. */
t_jsvg *remapped(t_jsvg *drawing)
{
    // Null in gives null out, so a failed load can be passed straight in, as drawBogus does. A
    // non-null result belongs to the caller, who must destroy it, while the source drawing is left
    // for the cache.
    if (!drawing)
        return nullptr;
    t_jsvg_remap *r = jsvg_remap_create(drawing);
    const _jrgba black = {0, 0, 0, 1};
    _jrgba to;
    jrgba_from_juce_color(&to, widget_colour("patcherbrowser_results_lightrowbg"));
    jsvg_remap_addcolor(r, &black, &to);
    t_jsvg *out = nullptr;
    jsvg_remap_perform(r, &out);
    jsvg_remap_destroy(r);
    return out;
}

void draw_svg(juce::Graphics &g, t_jsvg *svg, _rect r)
{
    // The context is sized to the rectangle's far edge, not just to its own size, because the
    // drawing starts at r.x, r.y. The broken picture on a 100 x 100 tile has the rectangle 20, 20,
    // 60, 60 and so needs an 80 x 80 context.
    t_jgraphics *jg = jgraphics_create_internal(&g, juce::AffineTransform(), r.x + r.width, r.y + r.height);
    jgraphics_draw_jsvg(jg, svg, &r, 0, 1.0);
    jgraphics_destroy(jg);
}

bool popup_click(const juce::MouseEvent &e)
{
    // Accepts either JUCE's own popup test or the toolkit's modifier mapping. mouseDown and
    // mouseDrag share this test, so a press that opens the menu cannot also start a drag.
    return e.mods.isPopupMenu() ||
           (vek_modifiers_from_juce_modifier_keys(vek_toolkit_modifiers(e.mods), 0) & VEK_MOD_POPUP);
}

} // namespace

/* ---- the tile ---- */

PhotoGridTile::PhotoGridTile(PhotoGridContent *grid, int index, const juce::String &name, short path,
                             bool playButton)
    : Photo2Component(grid, index, name, juce::String(path)), path_(path),
      svg_(name.endsWithIgnoreCase(".svg")), playButton_(playButton)
{
}

// Frees the recoloured copy but not drawing_, which other users of the shared cache may still
// hold.
PhotoGridTile::~PhotoGridTile()
{
    stopTimer();
    if (remapped_)
        jsvg_destroy(remapped_);
}

// The downcast holds because PhotoGridContent::createTile passes itself as the grid. Callers check
// for null before they use the result.
PhotoGridContent *PhotoGridTile::content() const { return static_cast<PhotoGridContent *>(getGrid()); }

// Clearing active_ as well as playing_ sends paint back to the stored thumbnail. A pause in
// mouseDown clears playing_ alone, so the paused tile goes on showing the preview's frame.
void PhotoGridTile::stopPreview()
{
    active_ = playing_ = false;
    repaint();
}

// Layers go down in a fixed order: picture, dark overlay with title and button, then the selection
// outline on top. The picture is fetched lazily on the first paint and kept in thumbnail_, so
// later paints of a resting tile read nothing.
void PhotoGridTile::paint(juce::Graphics &g)
{
    const int W = getWidth(), H = getHeight();
    PhotoGridContent *grid = content();
    // drawSVG may set broken_ itself, so the broken test has to come after this step for a bad SVG
    // to get the substitute picture in the same paint.
    if (svg_ && !broken_)
        drawSVG(g);
    else if (!svg_ && !broken_ && thumbnail_.isNull() && grid)
        grid->getImage(getIndex(), getItemName(), path_, W - 2, H - 2, thumbnail_, imageWidth_, imageHeight_);
    // One failed fetch marks the tile broken for good, since nothing in this class clears broken_.
    // That also keeps a bad file from being read again on each repaint.
    if (!svg_ && thumbnail_.isNull())
        broken_ = true;
    if (broken_) {
        drawBogus(g);
        return;
    }
    if (!svg_) {
        juce::Image image = thumbnail_;
        // While a preview is active, each paint asks for the current frame and falls back on the
        // thumbnail if there is none. No frame and no pending read means that the preview has
        // ended, so playing_ drops here, before drawPlayPause picks its symbol further down.
        if (playButton_ && active_ && grid) {
            juce::Image frame;
            int w = 0, h = 0;
            if (grid->getImage(getIndex(), getItemName(), path_, W - 2, H - 2, frame, w, h))
                image = frame;
            else if (!box_long(grid->getOwner(), "readpending"))
                playing_ = false;
        }
        // Source and target have the same size, so the picture is copied unscaled, one pixel in
        // from the top left. getImage was asked for exactly W - 2 by H - 2.
        g.drawImage(image, 1, 1, W - 2, H - 2, 0, 0, W - 2, H - 2);
    }
    if (overlay_ > 0) {
        g.setColour(kOverlay.withAlpha(overlay_));
        g.fillRect(0, 0, W - 2, H - 2);
        // The overlay outlives the hover while it fades out, but title and button vanish at once
        // when the mouse leaves.
        if (hovered_) {
            drawTitle(g, juce::Colours::white);
            if (playButton_)
                drawPlayPause(g);
        }
    }
    if (grid && grid->getSelection().contains(getIndex())) {
        g.setColour(widget_colour("patcher_box_selection"));
        g.drawRect(0, 0, (int)(W - 1.5), (int)(H - 1.5), 3);
    }
}

// Loads and recolours on the first paint and reuses remapped_ afterwards. If the load works but
// the recolouring yields nothing, the tile stays without a picture and is not marked broken.
void PhotoGridTile::drawSVG(juce::Graphics &g)
{
    if (!drawing_) {
        jsvg_load_cached(gensym(getItemName().toRawUTF8()), &drawing_);
        if (!drawing_) {
            broken_ = true;
            return;
        }
        remapped_ = remapped(drawing_);
    }
    if (remapped_)
        draw_svg(g, remapped_, {0, 0, (double)getWidth(), (double)getHeight()});
}

// The substitute fills the middle 60 percent of the tile, with a 20 percent margin on each side.
// Its recoloured copy is made anew for each paint and destroyed here, and the title is drawn even
// without a hover so that the file can be identified.
void PhotoGridTile::drawBogus(juce::Graphics &g)
{
    t_jsvg *no = nullptr;
    jsvg_load_cached(gensym("no.svg"), &no);
    if (t_jsvg *r = remapped(no)) {
        const double W = getWidth(), H = getHeight();
        draw_svg(g, r, {0.2 * W, 0.2 * H, 0.6 * W, 0.6 * H});
        jsvg_destroy(r);
    }
    drawTitle(g, juce::Colours::white);
}

void PhotoGridTile::drawTitle(juce::Graphics &g, juce::Colour colour)
{
    juce::String title, subtitle;
    if (PhotoGridContent *grid = content())
        grid->getInfoText(getIndex(), title, subtitle);
    // h is half the inner height. At a height of 102 it is 50: a title with a subtitle takes y 1
    // to 51 and the subtitle y 50 to 100, while a title alone sits in the lower half, clear of the
    // play button at the top.
    const int W = getWidth(), h = (getHeight() - 2) / 2;
    g.setColour(colour);
    const juce::Font bold("Arial", 12.0f, juce::Font::bold), plain("Arial", 12.0f, juce::Font::plain);
    g.setFont(bold);
    if (subtitle.isEmpty()) {
        g.drawFittedText(title, 1, h, W - 2, h, juce::Justification::centred, 2);
        return;
    }
    g.drawFittedText(title, 1, 1, W - 2, h, juce::Justification::centred, 2);
    g.setFont(plain);
    g.drawFittedText(subtitle, 1, h, W - 2, h, juce::Justification::centred, 2);
}

// The circle must match buttonArea() in the header, which uses the same 24 x 24 square at y 20;
// move one and the other has to follow. On a tile 100 wide, c is 50, the circle spans x 38 to 62
// and the pause bars cover 45 to 49 and 51 to 55.
void PhotoGridTile::drawPlayPause(juce::Graphics &g)
{
    g.setColour(juce::Colours::white.withAlpha(overButton_ ? 0.8f : 0.6f));
    const int c = getWidth() / 2;
    g.drawEllipse((float)(c - 12), 20, 24, 24, 4);
    const float x = (float)(c - 5);
    if (active_ && playing_) {
        g.fillRect(x, 27.0f, 4.0f, 10.0f);
        g.fillRect(x + 6, 27.0f, 4.0f, 10.0f);
    } else {
        juce::Path t;
        t.addTriangle(x + 1, 27, x + 10, 32, x + 1, 37);
        g.fillPath(t);
    }
}

void PhotoGridTile::timerCallback()
{
    // The limit is tested before the step, so the timer runs one extra tick just to stop itself.
    // Fading in goes from 0.2 to 0.4 and stops on the next tick; fading out goes 0.4, 0.2, 0 and
    // then stops.
    if (fadeStep_ > 0 ? overlay_ >= 0.4f : overlay_ <= 0) {
        stopTimer();
        return;
    }
    overlay_ += fadeStep_;
    repaint();
}

void PhotoGridTile::mouseEnter(const juce::MouseEvent &)
{
    PhotoGridContent *grid = content();
    if (grid && grid->getNumItems() > 0)
        object_method(grid->getOwner(), gensym("mousetrack"), ASLONG(getIndex()));
    hovered_ = true;
    // The overlay starts at 0.2 at once, without waiting for the first tick, so the hover shows
    // immediately. Entering again during a fade-out also restarts from 0.2.
    overlay_ = 0.2f;
    fadeStep_ = 0.2f;
    startTimer(100);
    repaint();
}

void PhotoGridTile::mouseExit(const juce::MouseEvent &)
{
    hovered_ = overButton_ = false;
    fadeStep_ = -0.2f;
    startTimer(100);
    repaint();
}

void PhotoGridTile::mouseMove(const juce::MouseEvent &e)
{
    const bool over = buttonArea().contains(e.getPosition());
    // Repaints just when the pointer crosses the button's edge, not on each move.
    if (over != overButton_) {
        overButton_ = over;
        repaint();
    }
}

void PhotoGridTile::mouseDown(const juce::MouseEvent &e)
{
    PhotoGridContent *grid = content();
    if (!grid)
        return;
    if (popup_click(e)) {
        DarkStylePopupMenu menu(11, nullptr);
        // The menu numbers its items from 1 because 0 is the result when nothing is chosen. The
        // owner gets a zero-based item, so picking the first entry sends 0.
        if (grid->getContextMenu(getIndex(), menu)) {
            const int n = vekpopup_show(menu, juce::PopupMenu::Options().withMousePosition());
            if (n > 0)
                object_method(grid->getOwner(), gensym("contextmenu"), ASLONG(getIndex()), ASLONG(n - 1));
        }
        return;
    }
    // A press on the play button neither changes the selection nor sends "mouse" for the press.
    // Pausing leaves active_ set, and starting sets both flags before playPreview runs.
    if (playButton_ && buttonArea().contains(e.getPosition())) {
        if (playing_) {
            playing_ = false;
            grid->playPreview(getIndex(), getItemName(), path_, false);
        } else {
            active_ = playing_ = true;
            grid->playPreview(getIndex(), getItemName(), path_, true);
        }
    } else if (grid->getNumItems() > 0) {
        grid->selectItemsBasedOnModifierKeys(getIndex(), e.mods, false);
        // The arguments after the index are the click count and 1 for a press; mouseUp sends 0 and
        // 0 for the release.
        object_method(grid->getOwner(), gensym("mouse"), ASLONG(getIndex()), ASLONG(e.getNumberOfClicks()),
                      ASLONG(1));
    }
    repaint();
}

void PhotoGridTile::mouseUp(const juce::MouseEvent &)
{
    if (PhotoGridContent *grid = content()) {
        if (grid->getNumItems() > 0)
            object_method(grid->getOwner(), gensym("mouse"), ASLONG(getIndex()), ASLONG(0), ASLONG(0));
        // Sent on each release, also after a plain click, so "dragend" can reach the owner with no
        // "dragstart" before it.
        object_method(grid->getOwner(), gensym("dragend"));
    }
    dragging_ = false;
    repaint();
}

void PhotoGridTile::mouseDrag(const juce::MouseEvent &e)
{
    PhotoGridContent *grid = content();
    if (!grid || dragging_ || !e.mouseWasDraggedSinceMouseDown() || popup_click(e))
        return;
    const juce::var description = getDragSourceDescription();
    if (description.toString().isEmpty())
        return;
    // Set before the container lookup, so a drag that cannot start is not tried again on each
    // further move. mouseUp clears it.
    dragging_ = true;
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    juce::Point<int> offset;
    juce::Image image = grid->getDragImageForSelectedItems(getIndex(), offset);
    image.multiplyAllAlphas(0.6f);
    // Places the composite so that the clicked tile stays under the pointer. With an offset of
    // 100, 0 and a press position of 10, 20 inside the tile, the picture starts at -110, -20 from
    // the mouse.
    const juce::Point<int> at = -(offset + e.getPosition());
    object_method(grid->getOwner(), gensym("dragstart"));
    DragRecipient::startDragging(*container, description, this, juce::ScaledImage(image, 1.0), true, &at,
                                 &e.source);
}

juce::var PhotoGridTile::getDragSourceDescription()
{
    PhotoGridContent *grid = content();
    if (broken_ || !grid)
        return juce::var(juce::String());
    return juce::var(grid->getDragDescriptionForSelectedItems());
}

// Borrows paint() with the tile's state changed for a moment: index -1 is in no selection, so no
// outline is drawn, and clearing hovered_ drops the title and button. Both must be restored before
// returning, since the tile is still live in the grid.
juce::Image PhotoGridTile::getDragImage()
{
    const int H = getHeight();
    juce::Image image(juce::Image::ARGB, std::max(1, H), std::max(1, H), true);
    const int index = getIndex();
    const bool hovered = hovered_;
    setIndex(-1);
    hovered_ = false;
    {
        juce::Graphics g(image);
        paint(g);
    }
    setIndex(index);
    hovered_ = hovered;
    return image;
}

/* ---- the content component ---- */

Photo2Component *PhotoGridContent::createTile(int index, const juce::String &name, const juce::String &id)
{
    // The path travels through the base grid as the item's ID string and is turned back into a
    // number here.
    return new PhotoGridTile(this, index, name, (short)id.getIntValue(), box_long(getOwner(), "playpreview") != 0);
}

long PhotoGridContent::imagesRead() { return s_imagesRead; }

// An image supplier, when the box has one, takes precedence over "kind", even if it returns no
// surface. On failure the output arguments are left untouched, so a caller's earlier values
// survive.
bool PhotoGridContent::getImage(int index, const juce::String &name, short path, int width, int height,
                                juce::Image &out, int &imageWidth, int &imageHeight)
{
    object *box = getOwner();
    t_jsurface *surface = nullptr;
    object *supplier = box ? (object *)object_attr_getobj(box, gensym("imagesupplier")) : nullptr;
    symbol *kind = box ? object_attr_getsym(box, gensym("kind")) : nullptr;
    if (supplier) {
        object_method(supplier, gensym("supplyimage"), ASLONG(index), (void *)name.toRawUTF8(), ASLONG(path),
                      &surface);
    } else if (kind == gensym("imagefile")) {
        ++s_imagesRead;
        surface = jgraphics_image_surface_create_from_file(name.toRawUTF8(), path);
    } else if (kind == gensym("snippetfile")) {
        ++s_imagesRead;
        _dictionary *d = nullptr;
        if (dictionary_read(name.toRawUTF8(), path, &d) == VEK_ERR_NONE && d) {
            object *patcher = nullptr, *info = nullptr;
            const char *text = nullptr;
            // The nested dictionaries and the text are looked up inside d, so the surface has to
            // be decoded before d is freed below.
            if (dictionary_getdictionary(d, gensym("patcher"), &patcher) == VEK_ERR_NONE && patcher &&
                dictionary_getdictionary((_dictionary *)patcher, gensym("snippetinfo"), &info) == VEK_ERR_NONE &&
                info && dictionary_getstring((_dictionary *)info, gensym("image"), &text) == VEK_ERR_NONE && text)
                surface = jgraphics_image_surface_create_from_base64(text, (unsigned long)std::strlen(text));
            object_free(d);
        }
    }
    if (!surface)
        return false;
    // These are the picture's own dimensions, taken before it is scaled to the requested width and
    // height.
    imageWidth = (int)jgraphics_image_surface_get_width(surface);
    imageHeight = (int)jgraphics_image_surface_get_height(surface);
    out = rescaleImagePreservingSquareness(jgraphics_image_from_surface(surface), width, height);
    jgraphics_surface_destroy(surface);
    return true;
}

void PhotoGridContent::getInfoText(int index, juce::String &title, juce::String &subtitle)
{
    char *t = nullptr, *s = nullptr;
    char mustfree = 0;
    object_method(getOwner(), gensym("gettext"), ASLONG(index), &t, &s, &mustfree);
    // Both strings are copied before the originals are freed. mustfree covers the two pointers
    // together.
    title = juce::String::fromUTF8(t ? t : "");
    subtitle = juce::String::fromUTF8(s ? s : "");
    if (mustfree) {
        sysmem_freeptr(t);
        sysmem_freeptr(s);
    }
}

void PhotoGridContent::playPreview(int index, const juce::String &name, short path, bool play)
{
    // At most one tile previews at a time, so a different tile that was previewing is reset first.
    // The cast gives null if that tile does not exist at present, and then there is nothing to
    // reset.
    const int previewing = getPreviewing();
    if (previewing != -1 && previewing != index)
        if (auto *other = dynamic_cast<PhotoGridTile *>(getItem(previewing)))
            other->stopPreview();
    setPreviewing(index);
    if (object *supplier = (object *)object_attr_getobj(getOwner(), gensym("imagesupplier")))
        object_method(supplier, gensym("playpreview"), getOwner(), ASLONG(index), (void *)name.toRawUTF8(),
                      ASLONG(path), ASLONG(play ? 1 : 0));
}

bool PhotoGridContent::getContextMenu(int index, juce::PopupMenu &menu)
{
    t_atom_long count = 0;
    symbol **items = nullptr;
    object_method(getOwner(), gensym("getcontextmenu"), ASLONG(index), &count, &items);
    for (t_atom_long i = 0; items && i < count; ++i)
        menu.addItem((int)i + 1, juce::String::fromUTF8(items[i] ? items[i]->name : ""), true, false);
    return items && count > 0;
}

// Selected items for which the owner gives no drag object are skipped, and the drag is created at
// the first one that has one. If none has, the result is empty and mouseDrag starts nothing.
juce::String PhotoGridContent::getDragDescriptionForSelectedItems()
{
    t_jdrag *drag = nullptr;
    const juce::SparseSet<int> &selection = getSelection();
    for (int i = 0; i < selection.size(); ++i) {
        object *o = nullptr;
        object_method(getOwner(), gensym("getdrag"), ASLONG(selection[i]), &o);
        if (!o)
            continue;
        if (!drag)
            drag = jdrag_new();
        jdrag_addsource(drag, o);
    }
    const char *text = drag ? jdrag_tostring(drag) : nullptr;
    return juce::String::fromUTF8(text ? text : "");
}

// Covers the selection's bounding block of cells and reports how far the clicked cell lies from
// its top left corner. With 4 columns, 100-pixel cells, items 1 and 6 selected and 6 clicked,
// columns 1 to 2 and rows 0 to 1 make a 200 x 200 picture. Item 1 lands at 0, 0, item 6 at 100,
// 100, and the offset is 100, 100.
juce::Image PhotoGridContent::getDragImageForSelectedItems(int index, juce::Point<int> &offset)
{
    const int n = std::max(1, getColumns()), t = std::max(1, getWidth() / n);
    const juce::SparseSet<int> &selection = getSelection();
    offset = {0, 0};
    const int first = selection.isEmpty() ? 0 : selection[0];
    const int last = selection.isEmpty() ? 0 : selection[selection.size() - 1];
    int top = first / n, bottom = last / n, left = first % n, right = first % n;
    if (last - first >= 2) {
        // The first and last items fix the rows, because the set is sorted, but not the columns:
        // an item in between may lie further left or right, so all of them are scanned.
        for (int i = 0; i < selection.size(); ++i) {
            left = std::min(left, selection[i] % n);
            right = std::max(right, selection[i] % n);
        }
        const int clicked = index % n;
        if (index != first && index / n > top)
            offset.y = (index / n - top) * t;
        if (left < clicked)
            offset.x = (clicked - left) * t;
    } else {
        bottom = top;
    }
    juce::Image image(juce::Image::ARGB, (right - left + 1) * t, (bottom - top + 1) * t, true);
    juce::Graphics g(image);
    const int count = selection.isEmpty() ? 1 : selection.size();
    for (int k = 0; k < count; ++k) {
        const int i = selection.isEmpty() ? 0 : selection[k];
        if (last - first < 2 && i != first)
            continue;
        if (auto *tile = dynamic_cast<PhotoGridTile *>(getItem(i)))
            g.drawImage(tile->getDragImage(), (i % n - left) * t, (i / n - top) * t, t, t, 0, 0,
                        tile->getHeight(), tile->getHeight());
    }
    return image;
}
