/* The rows of the activity calendar's list: a header row per category and
 * a row per item. They draw themselves and report clicks, selection,
 * tooltips and drags to the calendar's data model by message; the model
 * answers through out-parameters ("getcategoryheadername",
 * "getitemincategory", "getitempathname", "getdragdescription").
 *
 * A click on a header at x <= 24 (its triangle) opens or closes it; a
 * header becoming selected sends "headeritemselected". Item rows send
 * "categoryitemclicked", "categoryitemdoubleclicked" and
 * "categoryitemselected" (none and 0 when deselected). Names are drawn at
 * most 2,047 bytes long. Drags need the drag objects of the window frame,
 * which this system does not have yet: an item gives no drag description. */
#ifndef VEK_UI_WIDGETS_CALENDARITEMS_H
#define VEK_UI_WIDGETS_CALENDARITEMS_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

/* The height of an item row (set by the calendar box); initially 24. */
extern double s_calendarstream_height;

class CalendarStreamHeaderItem : public juce::TreeViewItem {
public:
    /* category: the model's opaque reference; null for the invisible root. */
    CalendarStreamHeaderItem(object *dataModel, void *category) : model_(dataModel), category_(category) {}

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged(bool) override {}
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 24; }
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override { return nullptr; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour background,
                              bool isMouseOver) override;
    bool customComponentUsesTreeViewMouseHandler() const override { return false; }
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;

private:
    object *model_;
    void *category_;
};

class CalendarItem : public juce::TreeViewItem {
public:
    /* owner: the calendar's component, whose "dragsource" property may
     * name the calendar box. */
    CalendarItem(juce::Component *owner, object *dataModel, void *category, int index)
        : owner_(owner), model_(dataModel), category_(category), index_(index)
    {
    }

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override { return nullptr; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    bool customComponentUsesTreeViewMouseHandler() const override { return false; }
    void itemClicked(const juce::MouseEvent &) override;
    void itemDoubleClicked(const juce::MouseEvent &) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override { return {}; }

    /* The selection colour when selected, else alternating stripes by the
     * row's index within its parent. */
    static void fillBackground(juce::Graphics &g, bool selected, bool odd, int width, int height);

private:
    juce::Component *owner_;
    object *model_;
    void *category_;
    int index_;
};
#endif
