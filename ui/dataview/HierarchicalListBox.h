/* A one-column list box whose rows are grouped in sections, each with an
 * optional header row (disclosure triangle, name, row count, and a
 * "Show More" link when only its first rows show). It knows no data: the
 * model answers sections, rows, texts, fonts and colours, and hears clicks,
 * keys and selection changes; every model operation has a default. Main
 * thread only. */
#pragma once

#include "kernel/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HierarchicalListBoxModel {
public:
    virtual ~HierarchicalListBoxModel() = default;
    virtual int getNumSections() { return 0; }
    virtual void *getSectionAtIndex(int) { return nullptr; }
    virtual bool sectionHeaderIsSelectable(void *) { return false; }
    virtual bool isSectionOpen(void *) { return false; }
    virtual void sectionSetOpen(void *, bool) {}
    virtual bool sectionShowsAll(void *) { return false; }
    virtual void sectionSetShowsAll(void *, bool) {}
    virtual bool isSectionHeaderVisible(void *) { return false; }
    virtual void topWasSelected() {}
    virtual int getNumRowsForSection(void *) { return 0; }
    virtual bool sectionShowsMoreOrLess(void *section);
    virtual juce::String getSectionHeaderName(void *) { return {}; }
    virtual int getSectionDefaultShowingItemCount(void *) { return 20; }
    virtual juce::String getSectionHeaderShowMoreText(void *section);
    virtual bool getSectionHeaderShowItemCount(void *) { return true; }
    virtual juce::Image getSectionHeaderIcon(void *) { return {}; }
    virtual juce::Font getSectionHeaderFont(void *);
    /* A null icon and empty texts; the second icon is left alone. */
    virtual void getSectionItem(void *, int, juce::Image &icon, juce::Image *, juce::String &text,
                                juce::String &secondText);
    virtual juce::Font getSectionItemFont(void *, int);
    virtual void sectionOpeningChanged(void *) {}
    virtual void sectionShowingAllChanged(void *) {}
    virtual void sectionItemClicked(void *, int, const juce::MouseEvent &) {}
    virtual void sectionItemDoubleClicked(void *, int, const juce::MouseEvent &) {}
    virtual bool sectionHeaderClicked(void *, const juce::MouseEvent &) { return false; }
    virtual void selectedRowsChangedInSection(void *, int) {}
    virtual bool paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool) { return false; }
    virtual bool paintSectionHeader(void *, juce::Graphics &, int, int, bool) { return false; }
    virtual void drawDisclosureTriangle(void *section, juce::Graphics &, int width, int height, bool open,
                                        bool selected, bool flag);
    virtual void drawMoreOrLess(void *section, juce::Graphics &, int width, int height);
    virtual juce::Component *refreshComponentForSectionRow(void *, int, bool, juce::Component *existing)
    {
        delete existing;
        return nullptr;
    }
    virtual juce::Colour getSectionHeaderBackgroundColour(void *, bool) { return juce::Colour(0xFFD3D3D3); }
    virtual juce::Colour getSectionHeaderTextColour(void *, bool) { return juce::Colour(0xFF555555); }
    virtual juce::Colour getSectionItemTextColour(void *, int, bool) { return juce::Colour(0xFF000000); }
    virtual juce::Colour getSectionItemBackgroundColour(void *, int row, bool selected);
    virtual int getRowHeight() { return 20; }
    virtual bool otherKeyPressed(const juce::KeyPress &, int) { return false; }
    virtual void deleteKeyPressed(void *, int) {}
    virtual void returnKeyPressed(void *, int) {}
    virtual bool getSelectionIsCircular() { return true; }
    virtual bool getTopIsSelectable() { return false; }
    virtual juce::String getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) { return {}; }
    virtual void paintBackground(juce::Graphics &, int, int, int, int) {}
    /* Declared for models; the list box never calls them. */
    virtual void sectionHeaderSelected(void *) {}
    virtual void sectionItemSelected(void *, int) {}
    virtual bool sectionHeaderDoubleClicked(void *, const juce::MouseEvent &) { return false; }
};

class HierarchicalListBox : public juce::ListBoxModel, public juce::ListBox {
public:
    HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model);

    HierarchicalListBoxModel *getHierarchicalModel() const { return model_; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &, int width, int height, bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;
    void selectedRowsChanged(int lastRow) override;
    void deleteKeyPressed(int lastRow) override;
    void returnKeyPressed(int lastRow) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int> &rows) override;

    virtual HierarchicalListBoxModel *getDragReceiver() { return model_; }
    virtual bool otherKeyPressed(const juce::KeyPress &key, int lastRowSelected);
    virtual void selectNext();
    virtual void selectPrevious();

    bool keyPressed(const juce::KeyPress &) override;

    /* The section, the row in it (-1 on a header) and whether it is a header;
     * a row beyond all sections gives no section. */
    void rowToSectionAndRow(int row, void *&section, int &sectionRow, bool &isHeader);
    /* The flat row of a section's row; 0 for a section not found. */
    void sectionAndRowToRow(void *section, int sectionRow, int &row);
    void setHeaderOpen(void *section, bool open);
    void scrollToSectionHeader(void *section);
    /* The flat ranges as rows of one section (the last range's); the set is the list box's, reused by every call. */
    const juce::SparseSet<int> &transformRows(const juce::SparseSet<int> &rows, void *&section);

private:
    int span(void *section);
    bool selectable(int row);
    void changed();

    HierarchicalListBoxModel *model_;
    juce::SparseSet<int> transformed_;
};
