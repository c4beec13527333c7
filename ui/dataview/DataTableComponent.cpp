/*
 * Passes hover and clicks on a cell's component to the owning data view component, tagged with the
 * section, row and column last given to setCell. A relay that listens to nested children makes
 * hover over a child count as hover over the cell, and the destructor unregisters it before its
 * memory goes.
 */
#include "ui/dataview/DataTableComponent.h"
#include "ui/dataview/DataViewComponent.h"

#include "graphics/fillsource_juce.h"

DataTableComponent::DataTableComponent(DataViewComponent *owner, int flags, symbol *sym)
    : owner_(owner), flags_(flags), relay_(std::make_unique<MouseRelay>(*this)),
      created_(juce::Time::getApproximateMillisecondCounter()), sym_(sym)
{
    addMouseListener(relay_.get(), true);
}

DataTableComponent::~DataTableComponent() { removeMouseListener(relay_.get()); }

void DataTableComponent::notifyClicked() { owner_->notifySectionCellClicked(section_, row_, column_); }

void DataTableComponent::notifyContextualClicked() { owner_->contextualClickInSectionCell(section_, row_, column_); }

void DataTableComponent::mouseEnter(const juce::MouseEvent &e)
{
    owner_->mouseEnteredSectionCell(section_, row_, column_, e);
}

void DataTableComponent::mouseExit(const juce::MouseEvent &e)
{
    owner_->mouseExitedSectionCell(section_, row_, column_, e);
}

void DataTableComponent::paint(juce::Graphics &g)
{
    if (t_jdataview *x = owner_->getDataView(); x && jdataview_getpaintcellseparator(x))
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

void DataTableComponent::drawArrows(juce::Graphics &g, float x)
{
    // The sizes scale with the height. At h 20 the upper triangle runs from y 8 to its tip at 4,
    // the lower from 12 to 16, both 5.2 wide.
    const float h = (float)getHeight(), m = h / 2;
    juce::Colour c = juce::Colours::black;
    jcolor_getjucecolor(VEK_SYM("vekwindow_posttext"), c);
    g.setColour(c);
    juce::Path p;
    p.addTriangle(x, m - 0.1f * h, x + 0.26f * h, m - 0.1f * h, x + 0.13f * h, m - 0.3f * h);
    p.addTriangle(x, m + 0.1f * h, x + 0.26f * h, m + 0.1f * h, x + 0.13f * h, m + 0.3f * h);
    g.fillPath(p);
}
