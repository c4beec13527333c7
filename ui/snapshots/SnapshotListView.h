/* The snapshot list's component, list box and model (tests reach them
 * through the box's "component"). */
#pragma once

#include "ui/dataview/HierarchicalListBox.h"
#include "kernel/vek.h"

#include <memory>

struct t_snapshotlistview;
class SnapshotLabel;

class SnapshotListBoxModel : public HierarchicalListBoxModel {
public:
    explicit SnapshotListBoxModel(t_snapshotlistview *box);
    ~SnapshotListBoxModel() override;

    int getNumSections() override { return 1; }
    void *getSectionAtIndex(int) override { return (void *)gensym("Snapshots"); }
    bool isSectionOpen(void *) override { return true; }
    bool sectionShowsAll(void *) override { return true; }
    bool isSectionHeaderVisible(void *) override { return true; }
    int getNumRowsForSection(void *) override;
    juce::String getSectionHeaderName(void *) override { return "Snapshots"; }
    int getSectionDefaultShowingItemCount(void *) override { return 30; }
    void getSectionItem(void *, int row, juce::Image &icon, juce::Image *second, juce::String &text,
                        juce::String &detail) override;
    juce::Font getSectionItemFont(void *, int) override;
    void sectionItemClicked(void *, int row, const juce::MouseEvent &) override;
    void sectionItemDoubleClicked(void *, int row, const juce::MouseEvent &) override;
    void selectedRowsChangedInSection(void *, int row) override;
    bool paintSectionRowItem(void *, int row, juce::Graphics &, int width, int height, bool selected) override;
    bool paintSectionHeader(void *, juce::Graphics &, int width, int height, bool selected) override;
    juce::Component *refreshComponentForSectionRow(void *, int row, bool selected, juce::Component *existing) override;
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override;
    juce::Colour getSectionHeaderTextColour(void *, bool) override;
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *, int row, bool selected) override;
    int getRowHeight() override { return 24; }
    void deleteKeyPressed(void *, int row) override;
    void returnKeyPressed(void *, int row) override;
    juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &rows) override;

    /* The last row, "New...", while the box has a snapshot object. */
    bool isNewRow(int row);
    SnapshotLabel *getLabel() const { return label.get(); }
    /* The list's row owns the rename field while it is handed out: let go
     * of it before the list goes. */
    void releaseLabel();

    t_snapshotlistview *box;
    int editingRow = -1;

private:
    void renderIcons();
    std::unique_ptr<SnapshotLabel> label;
    juce::Image icons[7];
};

class SnapshotListBox : public HierarchicalListBox {
public:
    explicit SnapshotListBox(SnapshotListBoxModel *model);
    /* Down stays on the last snapshot rather than moving onto "New...". */
    void selectNext() override;
    void selectPrevious() override;
    /* "New..." selected: the last snapshot instead, or nothing without
     * snapshots; then the model hears the section row (-1 for none). */
    void fixSelection();

private:
    SnapshotListBoxModel *model;
};

class SnapshotListViewComponent : public juce::Component, public juce::DragAndDropContainer {
public:
    explicit SnapshotListViewComponent(t_snapshotlistview *box);
    ~SnapshotListViewComponent() override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void resized() override;
    SnapshotListBox &getList() { return *list; }
    SnapshotListBoxModel &getModel() { return *model; }

private:
    /* The section row of the gap at a point of the list: -1 on the header,
     * the row count past the last row. */
    int sectionRowAt(juce::Point<int> inList);
    t_snapshotlistview *box;
    std::unique_ptr<SnapshotListBoxModel> model;
    std::unique_ptr<SnapshotListBox> list;
};

/* The context menu's entry `chosen` (1 to 7) for snapshot row. */
void snapshotlistview_menuchoice(t_snapshotlistview *x, int row, int chosen);
