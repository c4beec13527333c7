/* The data view's colour cell (kind 4): a swatch with round ends showing
 * the cell's colour (3 or 4 atoms), a colour the user may make dynamic
 * (5), a dynamic colour (12) or a fill (a dictionary); a release or Return
 * opens the colour popup on a hidden colour well, whose notifications come
 * back through the cell's "colorcomponentproxy"; colours dropped on it are
 * taken and it can be dragged away as a colour. Main thread. */
#pragma once

#include "style/fillcodec.h"
#include "ui/dataview/DataTableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ColorCustomComponent;

/* The cell's proxy: it hears the well and the popup. */
struct t_colorcomponentproxy {
    object ob;
    ColorCustomComponent *owner;
    juce::int64 hidetime;    /* when the popup last hid (ms) */
    char intransaction;   /* between the well's begin and end of a transaction */
    char popupfreed;      /* the popup went and no new one was opened */
};

class ColorCustomComponent : public DataTableComponent, public juce::DragAndDropTarget {
public:
    ColorCustomComponent(DataViewComponent *owner, int flags, symbol *sym);
    ~ColorCustomComponent() override;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void setState() override;
    long returnKeyPressed() override;
    void ownerClosing(bool) override;
    bool isInterestedInDragSource(const SourceDetails &) override;
    void itemDragEnter(const SourceDetails &) override;
    void itemDragExit(const SourceDetails &) override;
    void itemDropped(const SourceDetails &) override;

    /* Sends the colour: 4 atoms, or 6 with the dynamic name and flag in dynamic mode 2. */
    void handleColorChange(const _jrgba &c, bool dynamicOn, symbol *dynamicName);
    void handleGradientColorChange(const _fillspec *fs, bool inTransaction);
    void handleDynamicColorChangeNotification(symbol *name);
    _jrgba handleDynamicColorValue(long count, const atom *av);
    juce::Image createColorBox();
    void popUpColourSelector();

    /* Begins and ends the cell's change bracket (end only when still allowed). */
    void beginChange();
    void endChange();
    bool isChangeOpen() const { return changeOpen_; }
    void popupHidden();
    /* The proxy's press on the click screen. */
    void clickInScreen();
    void forgetPopup() { popup_ = nullptr; }

    /* The swatch of a cell of that size. */
    static juce::Rectangle<float> swatchBounds(int width, int height);
    juce::Colour shownColour() const;
    long getDynamicMode() const { return dynamicMode_; }
    bool isFill() const { return fill_; }
    bool isPopupShowing() const { return popupShowing_; }
    t_colorcomponentproxy *getProxy() const { return proxy_; }
    object *getPopup() const { return popup_; }

private:
    juce::Colour base_ = juce::Colours::black;
    bool changeOpen_ = false, popupShowing_ = false, hover_ = false;
    bool fill_ = false, fillGradient_ = false;
    long dynamicMode_ = 0;
    bool dynamicOn_ = false;
    symbol *dynamicName_, *humanName_ = nullptr;
    juce::Colour dynamicValue_ = juce::Colours::black;
    _fillspec fillspec_{};
    object *well_ = nullptr, *popup_ = nullptr;
    t_colorcomponentproxy *proxy_ = nullptr;
    bool dragStarted_ = false;
};
