/* The colour cell of the data views (cell kind 4): a rounded swatch of the
 * cell's colour; a click opens the colour popup under the cell, for a
 * hidden colour well of its own, and each colour the popup sends becomes
 * one edit of the cell. The other kinds stay with the cell maker that was
 * installed before. */
#include "ui/colorpopup/colorpopup_internal.h"

#include "graphics/jgraphics_juce.h"
#include "kernel/atomarray.h"
#include "kernel/registry.h"
#include "patcher/jbox.h"
#include "patcher/jpatcher.h"
#include "ui/dataview/DataTableComponent.h"
#include "ui/dataview/DataViewComponent.h"
#include "ui/dataview/jdataview.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// Draws and edits one colour value of a data view. While painting, the cell reads its colour from
// the view's data. A click or the Return key builds a hidden well in a private patcher, gives it
// the colour and opens the popup on it. The popup's notices reach proxy_notify through the proxy
// attached to that well, which hands them to the cell. close() undoes all of this.
// colourcell_install has to run before a cell is made, because the constructor allocates its proxy
// from the class registered there.
symbol *sym(const char *s) { return gensym(s); }

class ColourCell;

/* Hears the well for a cell. */
struct t_cellproxy {
    object ob;
    // Held by pointer because object_alloc runs no C++ constructor for a member. The class has no
    // free method either, so the cell deletes it.
    juce::Component::SafePointer<ColourCell> *cell;
};
// Also tells colourcell_install that it has already run.
vekclass *s_proxyclass;
DataTableCellMaker s_previous;

class ColourCell : public DataTableComponent {
public:
    ColourCell(DataViewComponent *owner, int flags, symbol *s) : DataTableComponent(owner, flags, s)
    {
        proxy_ = (t_cellproxy *)object_alloc(s_proxyclass);
        proxy_->cell = new juce::Component::SafePointer<ColourCell>(this);
    }
    ~ColourCell() override
    {
        // Comes first, since close() still needs the proxy and the patcher that are freed below.
        close();
        if (wellpatcher_)
            object_free(wellpatcher_);
        delete proxy_->cell;
        object_free(proxy_);
    }
    void setState() override
    {
        t_jdataview *dv = getOwner() ? getOwner()->getDataView() : nullptr;
        if (!dv)
            return;
        atom av[16];
        long count = 4;
        jdataview_getcellvalue(dv, column(), getRowRef(), &count, av);
        // Three atoms give an opaque colour, the fourth is alpha and a fifth is ignored. With
        // other counts the last colour stays.
        if (count >= 3 && count <= 5)
            colour_ = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                       count >= 4 ? atom_getfloat(av + 3) : 1.0};
    }
    void paint(juce::Graphics &g) override
    {
        setState();
        // The swatch leaves 4 pixels on each side and stops growing at 180: a cell 100 wide gets
        // 92, one 300 wide gets 180.
        const float w = getWidth() < 188 ? (float)getWidth() - 8 : 180, h = (float)getHeight() - 6;
        const juce::Rectangle<float> r(4, 3, std::max(1.0f, w), std::max(1.0f, h));
        g.setColour(juce_color_from_jrgba(colour_));
        g.fillRoundedRectangle(r, h * 0.5f);
        g.setColour(open_ ? juce::Colours::white : juce::Colours::grey);
        g.drawRoundedRectangle(r, h * 0.5f, open_ ? 2.0f : 1.0f);
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (e.mouseWasDraggedSinceMouseDown())
            return;
        notifyClicked();
        popUp();
    }
    long returnKeyPressed() override
    {
        popUp();
        return 1;
    }
    void ownerClosing(bool) override { close(); }

    /* A colour from the popup: one edit of the cell. */
    void colourChanged(const _jrgba &c)
    {
        // Set before the view is looked up, so the swatch colour changes even when there is no
        // view to edit.
        colour_ = c;
        atom av[4];
        atom_setfloat(av, c.red), atom_setfloat(av + 1, c.green), atom_setfloat(av + 2, c.blue),
            atom_setfloat(av + 3, c.alpha);
        t_jdataview *dv = getOwner() ? getOwner()->getDataView() : nullptr;
        if (!dv)
            return;
        juce::Component::SafePointer<ColourCell> alive(this);
        jdataview_begincellchange(dv, column(), getRowRef());
        getOwner()->setSectionCellValues(getSection(), getRow(), getColumn(), 4, av);
        jdataview_endcellchange(dv, column(), getRowRef());
        // alive turns null when the cell is deleted, so repaint runs only on a cell that still
        // exists.
        if (alive)
            repaint();
    }
    // Changes only the look. The well and its attachment stay until the next close().
    void hidden()
    {
        open_ = false;
        repaint();
    }

private:
    // Uses the owner unchecked, so callers must first have found a data view through it.
    symbol *column() { return jdataview_id2colname(getOwner()->getDataView(), getColumn()); }

    void popUp()
    {
        // Drops the well of an earlier click; the patcher itself is kept and used again.
        close();
        if (!wellpatcher_)
            wellpatcher_ = (object *)object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr);
        if (!wellpatcher_)
            return;
        char text[512];
        symbol *name = getSymbol() ? getSymbol() : sym("");
        std::snprintf(text, sizeof text,
                      "@vekclass colorwell @patching_rect -100 -100 10 10 @colorattrname %s @bgcolor 0 0 0 1 "
                      "@captiontext \"%s\" @draggable 0 @dragrole color @isfillattr 0 @hidden 1",
                      *name->name ? name->name : "color", name->name);
        // The text goes through "%s" so that a percent sign in the attribute name isn't read as a
        // format.
        _jbox *b = newobject_sprintf((_jpatcher *)wellpatcher_, "%s", text);
        if (!b)
            return;
        well_ = (object *)jbox_get_object(b);
        const double v[4] = {colour_.red, colour_.green, colour_.blue, colour_.alpha};
        object_attr_setdouble_array(well_, sym("color"), 4, v);
        // Attached after the starting colour is set, so that setting can't come back to the cell
        // as an edit.
        object_attach_byptr_register(proxy_, well_, sym("box"));
        const juce::Rectangle<int> s = getScreenBounds();
        const _rect screen = {(double)s.getX(), (double)s.getY(), (double)s.getWidth(), (double)s.getHeight()};
        if (colorpopup_open(well_, 0, COLORPOPUP_CAPTIONS, nullptr, &screen)) {
            open_ = true;
            repaint();
        }
    }
    void close()
    {
        if (!well_)
            return;
        // Detached before the popup and the well go, so nothing they send on the way out reaches
        // the cell.
        object_detach_byptr(proxy_, well_);
        // Another well's popup may be the current one, and that one must stay open.
        if (object *p = colorpopup_current(); p && colorpopup::popup_owner(p) == well_)
            object_free(p);
        if (wellpatcher_)
            for (auto *b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)wellpatcher_); b;
                 b = (_jbox *)jpatcher_get_firstobject((_jpatcher *)wellpatcher_))
                jpatcher_deleteobj((_jpatcher *)wellpatcher_, b);
        well_ = nullptr;
        open_ = false;
    }

    _jrgba colour_ = {1, 1, 1, 1};
    t_cellproxy *proxy_ = nullptr;
    object *wellpatcher_ = nullptr;
    object *well_ = nullptr;
    bool open_ = false;
};

void proxy_notify(t_cellproxy *x, symbol *, symbol *msg, void *, void *data)
{
    ColourCell *cell = x->cell ? x->cell->getComponent() : nullptr;
    if (!cell)
        return;
    if (msg == sym("colorchange") && data) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms((_atomarray *)data, &ac, &av);
        if (ac >= 4)
            cell->colourChanged(colorpopup::info_color(ac, av, 0));
    } else if (msg == sym("popuphiding")) {
        cell->hidden();
    }
}

DataTableComponent *make_cell(DataViewComponent *owner, long kind, long flags, symbol *s)
{
    if (kind == 4)
        return new ColourCell(owner, (int)flags, s);
    return s_previous ? s_previous(owner, kind, flags, s) : nullptr;
}

} // namespace

namespace colorpopup {

void colourcell_install()
{
    // A second run would store make_cell as its own predecessor, and any kind other than 4 would
    // then recurse without end.
    if (s_proxyclass)
        return;
    s_proxyclass = class_new("colorcellproxy", nullptr, nullptr, sizeof(t_cellproxy), nullptr, 0L);
    class_addmethod(s_proxyclass, (method)proxy_notify, "notify", ATOM_CANT, 0L);
    class_register(sym("nobox"), s_proxyclass);
    s_previous = DataViewComponent::getCellMaker();
    DataViewComponent::setCellMaker(make_cell);
}

} // namespace colorpopup
