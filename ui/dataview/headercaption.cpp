/* The header caption, the info button and the click screen (see the header). */
#include "ui/dataview/headercaption.h"
#include "ui/dataview/DataViewComponent.h"

#include "environment/builtinprefs.h"
#include "graphics/fillsource_juce.h"
#include "ui/widgets/MyBubbleComponent.h"

namespace {

// The result starts out as the fallback, so a lookup that writes nothing still gives a usable
// colour.
juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

/* Temporary windows: 0x2 temporary, 0x4 ignores clicks, 0x400 ignores keys. */
constexpr int kCaptionFlags = 0x406, kInfoButtonFlags = 0x402;

} // namespace

/* ---- the header caption ---- */

void TableHeaderCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(named("toolbar_background_active", juce::Colours::lightgrey));
    g.setColour(named("toolbar_enabled_off", juce::Colours::black));
    g.setFont(TableHeaderCaptionTracker::captionFont());
    // The left inset of 7 is half of the 14 that captionBounds adds to the text width; change the
    // two together or the text goes off centre.
    g.drawText(text_, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
}

TableHeaderCaptionTracker::~TableHeaderCaptionTracker() { dropCaption(); }

// Used both to measure the clue in showCaption and to draw it in paint; a different font in either
// place would make the window the wrong width.
juce::Font TableHeaderCaptionTracker::captionFont()
{
    return juce::Font(juce::String::fromUTF8(systemfontsym()->name), 12.0f, juce::Font::bold);
}

// Example: a column at x 100, y 200, 80 wide with a text of 50 gives x 100 + 40 - 25 - 7 = 108, y
// 174, width 64. The centre is 140, as the column's is, and the bottom edge touches the header's
// top.
juce::Rectangle<int> TableHeaderCaptionTracker::captionBounds(juce::Rectangle<int> column, int textWidth)
{
    return {column.getX() + column.getWidth() / 2 - textWidth / 2 - 7, column.getY() - 26, textWidth + 14, 26};
}

// Leaves column_ alone, so the callers decide which column is current. Does nothing harmful when
// there is no caption.
void TableHeaderCaptionTracker::dropCaption()
{
    if (caption_ && caption_->isOnDesktop())
        caption_->removeFromDesktop();
    caption_.reset();
}

void TableHeaderCaptionTracker::trackColumnAt(int headerX)
{
    HierarchicalTableListBox *list = owner_->getListBox();
    const int id = list ? list->getHeader().getColumnIdAtX(headerX) : 0;
    // The same column is tried again while it has no caption, unlike in mouseMove, which acts only
    // when the column changes.
    if (id == column_ && caption_)
        return;
    if (column_)
        dropCaption();
    column_ = id;
    showCaption();
}

void TableHeaderCaptionTracker::mouseEnter(const juce::MouseEvent &e)
{
    if (HierarchicalTableListBox *list = owner_->getListBox()) {
        // The event's x is relative to the component that got it, so it is converted to the
        // header's own coordinates before the lookup.
        column_ = list->getHeader().getColumnIdAtX(e.getEventRelativeTo(&list->getHeader()).x);
        showCaption();
    }
}

void TableHeaderCaptionTracker::mouseMove(const juce::MouseEvent &e)
{
    if (HierarchicalTableListBox *list = owner_->getListBox()) {
        const int id = list->getHeader().getColumnIdAtX(e.getEventRelativeTo(&list->getHeader()).x);
        if (id != column_) {
            if (column_)
                dropCaption();
            column_ = id;
            showCaption();
        }
    }
}

void TableHeaderCaptionTracker::mouseExit(const juce::MouseEvent &)
{
    if (column_) {
        column_ = 0;
        dropCaption();
    }
}

// The caption is a desktop window of its own, not a child of the header, so it would not go away
// with the component being deleted.
void TableHeaderCaptionTracker::componentBeingDeleted(juce::Component &) { dropCaption(); }

// Every early return leaves caption_ as it was; a caption for another column has to be dropped by
// the caller beforehand.
void TableHeaderCaptionTracker::showCaption()
{
    t_jdataview *dv = owner_->getDataView();
    HierarchicalTableListBox *list = owner_->getListBox();
    if (!column_ || !dv || !list || !jdataview_getshowcolumnheadercaptions(dv))
        return;
    t_jcolumn *c = jdataview_id2column(dv, column_);
    const char *headline = nullptr, *text = nullptr;
    if (c)
        jdataview_getcolumnheaderclue(dv, c, &headline, &text);
    if (!text || !*text)
        return;
    juce::TableHeaderComponent &header = list->getHeader();
    const juce::String clue = juce::String::fromUTF8(text);
    // A clue that only repeats the column's visible name tells the user nothing new, so no caption
    // is made.
    if (clue == header.getColumnName(column_))
        return;
    caption_ = std::make_unique<TableHeaderCaptionComponent>(clue);
    // The true makes the index count visible columns only, which is what getColumnPosition
    // expects; hidden columns would otherwise shift the caption.
    const juce::Rectangle<int> local = header.getColumnPosition(header.getIndexOfColumnId(column_, true));
    const juce::Rectangle<int> screen = header.localAreaToGlobal(local);
    caption_->setBounds(captionBounds(screen, captionFont().getStringWidth(clue)));
    caption_->setVisible(true);
    caption_->addToDesktop(kCaptionFlags);
}

/* ---- the info button ---- */

InfoButtonComponent::InfoButtonComponent(DataViewComponent *owner, juce::Rectangle<int> screenBounds,
                                         juce::Colour fill, juce::Colour letter)
    : owner_(owner), letter_(letter), fill_(fill)
{
    setBounds(screenBounds);
    setOpaque(false);
}

InfoButtonComponent::~InfoButtonComponent() { stopTimer(); }

// The button appears 200 ms after the last call, since each call restarts the countdown. The clue
// itself is not read until the bubble is shown.
void InfoButtonComponent::setCell(void *section, int row, int column)
{
    section_ = section;
    row_ = row;
    column_ = column;
    startTimer(200);
}

void InfoButtonComponent::timerCallback()
{
    // JUCE timers repeat, so without this the button would be put on the desktop again every 200
    // ms.
    stopTimer();
    addToDesktop(kInfoButtonFlags);
    setVisible(true);
}

void InfoButtonComponent::paint(juce::Graphics &g)
{
    g.setColour(fill_.darker(isMouseOver() ? 0.3f : 0.0f));
    g.fillEllipse(getLocalBounds().toFloat());
    g.setColour(letter_);
    g.setFont(juce::Font(juce::String::fromUTF8(preferences_getsystemfontname_style(1, 1)->name), 11.5f,
                         juce::Font::plain));
    g.drawText("i", 0, 1, getWidth(), getHeight() - 1, juce::Justification::centred, false);
}

void InfoButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    showBubble();
    repaint();
}

void InfoButtonComponent::mouseExit(const juce::MouseEvent &)
{
    bubble_.reset();
    repaint();
}

void InfoButtonComponent::showBubble()
{
    t_jdataview *dv = owner_->getDataView();
    char *text = nullptr;
    if (dv)
        jdataview_getcellclue(dv, jdataview_id2colname(dv, column_),
                              jdataview_id2row(dv, (t_jdv_section *)section_, row_), &text);
    if (!text || !*text)
        return;
    bubble_ = std::make_unique<MyBubbleMessageComponent>();
    // The flags include 0x4, so the bubble takes no clicks meant for what lies under it.
    bubble_->addToDesktop(0x406);
    bubble_->setAlwaysOnTop(true);
    bubble_->setFadeTimes(0, 0);
    bubble_->setShowArrow(true);
    const juce::Colour back = named("assistance_background", juce::Colours::lightyellow);
    bubble_->setColours(back, back, back.darker(0.15f).withAlpha(1.0f));
    bubble_->setRound(4);
    const juce::Rectangle<int> screen = getScreenBounds();
    bubble_->showAt(screen.getCentreX(), screen.getBottom(), screen, juce::String::fromUTF8(text));
}

/* ---- the click screen ---- */

DataViewClickScreenComponent::DataViewClickScreenComponent(DataViewComponent *owner, object *listener)
    : owner_(owner), listener_(listener)
{
    // The screen takes clicks itself but its children do not, so a press on it arrives in
    // mouseDown instead of the view beneath.
    setInterceptsMouseClicks(true, false);
}

DataViewClickScreenComponent::~DataViewClickScreenComponent()
{
    if (juce::Component *parent = getParentComponent())
        parent->removeChildComponent(this);
}

void DataViewClickScreenComponent::mouseDown(const juce::MouseEvent &)
{
    // The listener is a borrowed pointer that this class never frees. The send comes last, so no
    // member is touched after the listener has reacted.
    if (listener_)
        object_method(listener_, gensym("clickinscreen"));
}
