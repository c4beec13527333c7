/* The data view's cell components: check box (kind 1), text (2), slider
 * (3) and menu (5). Each reads its value from the client through the data
 * view on every refresh (setState) and sends a user's change back, inside
 * the cell-change bracket (begin, value, end) but for the slider. The end
 * of a bracket is sent only when the view still exists, is not being
 * freed and the column is still there. Main thread. */
#pragma once

#include "ui/colour/BoxyLabel.h"
#include "ui/colour/ColourButtons.h"
#include "ui/dataview/DataTableComponent.h"
#include "ui/dataview/jdataview.h"
#include "ui/widgets/CheckBoxToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DataViewComponent;

/* The built-in cell of a kind, or null for a kind without one. */
DataTableComponent *datatable_newcell(DataViewComponent *owner, long kind, long flags, symbol *sym);

namespace dvcells {

/* Value buffers: the cell value, a text cell's menu, a menu cell's items. */
constexpr long kValueAtoms = 16, kCellMenuAtoms = 128, kMenuAtoms = 512;
/* A text read without a length method. */
constexpr long kTextBytes = 2048;

/* The cell's column name and data view, null when either is gone. */
symbol *column_of(DataTableComponent &c);
t_jdataview *dataview_of(DataTableComponent &c);
/* The client's reference of the cell's row (its section and index). */
void *row_of(DataTableComponent &c);
/* Reads the cell's value into av (kValueAtoms); the count read, 0 on failure. */
long read_value(DataTableComponent &c, atom *av, long count = kValueAtoms);

/* One user change: begin at construction, end (when still allowed) at close. */
class CellChange {
public:
    explicit CellChange(DataTableComponent &c);
    ~CellChange() { close(); }
    void close();

private:
    juce::Component::SafePointer<DataViewComponent> view_;
    symbol *column_;
    void *row_;
    bool open_;
};

/* Where a menu with the current item at index opens over a cell at the
 * screen rectangle: x moved by dx, the current item over the cell. */
juce::Rectangle<int> menu_area(juce::Rectangle<int> cell, int dx, int index, int headers, float itemHeight,
                               float fontHeight);
/* The ideal height of a popup menu item and the popup font's height. */
float menu_item_height();
float menu_font_height();

} // namespace dvcells

class CheckBoxCustomComponent : public DataTableComponent, private juce::Button::Listener {
public:
    CheckBoxCustomComponent(DataViewComponent *owner, int flags, symbol *sym);
    ~CheckBoxCustomComponent() override;
    void resized() override;
    void setState() override;
    long returnKeyPressed() override;
    CheckBoxToggleButton &getButton() { return box_; }

private:
    void buttonStateChanged(juce::Button *) override;
    void buttonClicked(juce::Button *) override;
    CheckBoxToggleButton box_;
    long last_ = 0;
    bool clickPending_ = false;
};

class SliderCustomComponent : public DataTableComponent, private juce::Slider::Listener {
public:
    SliderCustomComponent(DataViewComponent *owner, int flags, symbol *sym);
    ~SliderCustomComponent() override;
    void resized() override;
    void initialize() override;
    void setState() override;
    juce::Slider &getSlider() { return slider_; }

private:
    void sliderValueChanged(juce::Slider *) override;
    juce::Slider slider_;
    bool doubleClickDefault_;
};

class LabelCustomComponent : public DataTableComponent,
                             private juce::Label::Listener,
                             private juce::Button::Listener,
                             private BoxyLabelCell {
public:
    LabelCustomComponent(DataViewComponent *owner, int flags, symbol *sym);
    ~LabelCustomComponent() override;

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics &) override;
    void resized() override;
    void setState() override;
    void notifyDrag() override;
    long returnKeyPressed() override;
    void changeValue(const juce::String &text) override;
    void edit() override;
    bool isEditing() override;
    bool shouldNotPaint() override;
    void notifyClicked() override { DataTableComponent::notifyClicked(); }
    void notifyContextualClicked() override { DataTableComponent::notifyContextualClicked(); }

    BoxyLabel &getLabel() { return label_; }
    juce::TextButton *getButton() { return button_.get(); }
    /* Where the last cell menu opened (screen). */
    juce::Rectangle<int> getLastMenuArea() const { return menuArea_; }
    void doMouseDown(bool fromDrag);

private:
    bool isUnit() const { return (flags_ & (0x80 | 0x8000)) != 0; }
    float labelWidth() const;
    void buttonClicked(juce::Button *) override;
    void labelTextChanged(juce::Label *) override;
    void changeValueInternal(const juce::String &text);
    void commitButtonText(const juce::String &text);
    bool chooseFile(bool foldersToo, juce::String &result);
    /* The label's cell interface. */
    bool isCellEditable() override { return isEnabled(); }
    bool getCellNumber(double *value) override;
    void touchCreationTime() override { DataTableComponent::touchCreationTime(); }

    BoxyLabel label_;
    std::unique_ptr<BoxyTextButton> button_;
    int buttonWidth_ = 0;
    juce::Rectangle<int> menuArea_;
};

class MenuCustomComponent : public DataTableComponent {
public:
    MenuCustomComponent(DataViewComponent *owner, int flags, symbol *sym);
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void setState() override;
    long returnKeyPressed() override;

    void popupMenu();
    /* Fills a font menu; answers the position of the ticked recent font
     * (-1 none) and sets headers to the headers above it. */
    int populateFontMenu(juce::PopupMenu &menu, symbol *current, int &headers);
    /* What a chosen font-menu identifier stands for: a font name, the empty
     * symbol ("Clear"), or null (no value: "Show Fonts", add a favourite). */
    symbol *fontForItem(int id, symbol *current);
    juce::Rectangle<int> getLastMenuArea() const { return menuArea_; }
    long getCurrentIndex() const { return index_; }

private:
    long index_ = 0;
    std::vector<symbol *> recent_, favourites_;
    juce::Rectangle<int> menuArea_;
};
