/* The on-screen console list: an IrregularListBox inside a component that
 * paints each row (badge, time stamp, device and class names in bold,
 * then the wrapped text), tracks the row under the mouse, forwards clicks,
 * drops and selection changes to its model and repaints every 15 seconds
 * while time stamps show. It knows its model only as an EventViewerModel. */
#pragma once

#include "ui/console/view/EventViewerModel.h"
#include "ui/dataview/IrregularListBox.h"

class EventViewerComponent : public juce::Component,
                             public juce::IrregularListBoxModel,
                             public juce::FileDragAndDropTarget,
                             private juce::Timer {
public:
    explicit EventViewerComponent(EventViewerModel *model);
    ~EventViewerComponent() override;

    juce::IrregularListBox &getList() { return list; }
    EventViewerModel *getModel() { return model; }
    /* Cleared when this component is deleted (by the view or window that owns it). */
    EventViewerComponent **backref = nullptr;
    /* Forgets the row under the mouse (every refresh does). */
    void forgetMouseRow() { mouseRow = -1; }

    void paint(juce::Graphics &) override {}
    void resized() override;

    int getNumRows() override;
    int getLinesForRow(int row) override { return model->getLinesForRow(row); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent &e) override { model->rowClicked(row, e); }
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override { model->rowDoubleClicked(row); }
    void listBoxItemMouseMoved(int row, const juce::MouseEvent &e) override;
    void selectedRowsChanged(int) override { model->selectionChanged(); }
    void paintBackground(juce::Graphics &g, int x, int y, int width, int height) override;

    bool isInterestedInFileDrag(const juce::StringArray &) override { return true; }
    void fileDragEnter(const juce::StringArray &, int, int) override {}
    void fileDragMove(const juce::StringArray &, int, int) override {}
    void fileDragExit(const juce::StringArray &) override {}
    void filesDropped(const juce::StringArray &files, int, int) override { model->openFiles(files); }

private:
    void timerCallback() override;
    /* Draws a non-empty name followed by a bullet at x; answers its width. */
    float drawTitleColumn(juce::Graphics &g, const juce::String &name, float x, int baseline, int row);
    float unit() const;

    juce::IrregularListBox list;
    EventViewerModel *model;
    int mouseRow = -1;
    juce::Point<int> mousePosition{-1, -1};
};
