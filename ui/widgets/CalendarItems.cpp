/* The calendar rows (see the header). Text answers come back as a text
 * reference the model fills (a char pointer it keeps); names are cut at
 * 2,047 bytes. The rows have no file-kind icons: the icon registry of the
 * file browser is not part of this system. */
#include "ui/widgets/CalendarItems.h"
#include "ui/widgets/widgets.h"

#include <cmath>

// Draws the rows of a tree list and turns clicks and selection into messages to a data model. The
// rows store no text: each paint or tooltip asks the model again, so a changed name shows at the
// next repaint. A header is known to the model by its category, an item by its category and index
// together. Without a model, no message is sent. The height below is shared by the item rows and
// rounded when read, so 24.5 gives rows of 25 pixels.
double s_calendarstream_height = 24.0;

namespace {

constexpr size_t kMaxName = 2047;

void fill_header(juce::Graphics &g, float w, float h)
{
    g.setColour(widget_colour("inspector_header_background"));
    g.fillRect(0.0f, 0.0f, w, h);
    g.setColour(widget_colour("inspector_headerline"));
    g.fillRect(0.0f, 0.0f, w, 1.0f);
}

} // namespace

/* ---- header rows ---- */

void CalendarStreamHeaderItem::paintItem(juce::Graphics &g, int width, int height)
{
    fill_header(g, (float)width, (float)height);
    if (!category_ || !model_)
        return;
    const char *title = nullptr;
    // The title stays null if the model fills nothing in, and the row then shows just its
    // background and top line.
    object_method(model_, gensym("getcategoryheadername"), category_, &title);
    if (!title)
        return;
    g.setFont(widget_systemfont(15.0f, juce::Font::bold));
    g.setColour(widget_colour("vekwindow_posttext"));
    g.drawText(widget_cuttext(title, kMaxName), 29, 0, width - 29, height - 1, juce::Justification::centredLeft, true);
}

void CalendarStreamHeaderItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                                                    juce::Colour, bool)
{
    const float w = area.getWidth(), h = area.getHeight();
    juce::Graphics::ScopedSaveState state(g);
    // The triangle's coordinates are relative to the button area; the saved state puts the
    // caller's origin back on return.
    g.setOrigin(area.getPosition().toInt());
    fill_header(g, w, h);
    // With a height of 24, c is 12: an open header's triangle points down from y = 8 to 16, a
    // closed one's points right from x = 10 to 17. Both end before the title's start at 29.
    const float c = h / 2;
    juce::Path triangle;
    if (isOpen())
        triangle.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
    else
        triangle.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
    g.setColour(widget_colour("toolbar_enabled_off"));
    g.fillPath(triangle);
}

void CalendarStreamHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (e.x <= 24)
        setOpen(!isOpen());
}

void CalendarStreamHeaderItem::itemSelectionChanged(bool isNowSelected)
{
    // Deselecting a header sends nothing, unlike an item row, which reports both changes.
    if (isNowSelected && model_)
        object_method(model_, gensym("headeritemselected"), category_);
}

/* ---- item rows ---- */

int CalendarItem::getItemHeight() const { return (int)std::lround(s_calendarstream_height); }

void CalendarItem::fillBackground(juce::Graphics &g, bool selected, bool odd, int width, int height)
{
    g.setColour(widget_colour(selected ? "inspector_selectedrow" : odd ? "refbar_stripe2" : "inspector_background"));
    g.fillRect(0, 0, width, height);
}

void CalendarItem::paintItem(juce::Graphics &g, int width, int height)
{
    if (!model_)
        return;
    const char *name = nullptr;
    symbol *kind = nullptr;
    void *unused = nullptr;
    // The index travels as a pointer-sized integer. The model is handed three places for answers,
    // of which the row uses the name alone. Without a name nothing is painted, not even the
    // background.
    object_method(model_, gensym("getitemincategory"), category_, (void *)(t_ptr_int)index_, &name, &kind, &unused);
    if (!name)
        return;
    // The stripe follows the row's place in the tree, not index_, which is the number the model
    // knows the item by.
    fillBackground(g, isSelected(), getIndexInParent() % 2 == 1, width, height);
    g.setFont(widget_systemfont(13.0f));
    g.setColour(widget_colour("vekwindow_posttext"));
    g.drawText(widget_cuttext(name, kMaxName), 32, 0, width - 32, height, juce::Justification::centredLeft, true);
}

void CalendarItem::itemClicked(const juce::MouseEvent &)
{
    if (model_)
        object_method(model_, gensym("categoryitemclicked"), category_, (void *)(t_ptr_int)index_);
}

void CalendarItem::itemDoubleClicked(const juce::MouseEvent &)
{
    if (model_)
        object_method(model_, gensym("categoryitemdoubleclicked"), category_, (void *)(t_ptr_int)index_);
}

void CalendarItem::itemSelectionChanged(bool isNowSelected)
{
    if (!model_)
        return;
    if (isNowSelected)
        object_method(model_, gensym("categoryitemselected"), category_, (void *)(t_ptr_int)index_);
    else
        object_method(model_, gensym("categoryitemselected"), nullptr, (void *)0);
}

juce::String CalendarItem::getTooltip()
{
    // A path left null gives an empty string, for which JUCE shows no tooltip.
    const char *path = nullptr;
    if (model_)
        object_method(model_, gensym("getitempathname"), category_, (void *)(t_ptr_int)index_, &path);
    return path ? widget_cuttext(path, kMaxName) : juce::String();
}
