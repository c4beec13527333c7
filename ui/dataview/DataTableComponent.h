/* The base of the components that stand in a data view's cells: it ties
 * the component to its cell (section, row, column id, row reference) and
 * to its owner, reports the pointer over it as hover over the cell, and
 * gives the defaults the concrete cells override. Main thread. */
#pragma once

#include "kernel/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataViewComponent;

class DataTableComponent : public juce::Component {
public:
    DataTableComponent(DataViewComponent *owner, int flags, symbol *sym);
    ~DataTableComponent() override;

    virtual void initialize() {}
    /* Reads the cell's value from the data view and shows it. */
    virtual void setState() = 0;
    virtual void notifyClicked();
    virtual void notifyDrag() {}
    virtual void notifyContextualClicked();
    virtual long returnKeyPressed() { return 0; }
    virtual void setRowRef(void *row) { rowRef_ = row; }
    virtual void *getRowRef() { return rowRef_; }
    virtual void changeValue(const juce::String &) {}
    virtual void edit() {}
    virtual bool isEditing() { return false; }
    virtual bool shouldNotPaint() { return false; }
    virtual void ownerClosing(bool) {}

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override {}

    /* Two small triangles at x, for menu-like cells. */
    void drawArrows(juce::Graphics &, float x);

    void setCell(void *section, int row, int column)
    {
        section_ = section;
        row_ = row;
        column_ = column;
    }
    void *getSection() const { return section_; }
    int getRow() const { return row_; }
    int getColumn() const { return column_; }
    int getFlags() const { return flags_; }
    symbol *getSymbol() const { return sym_; }
    DataViewComponent *getOwner() const { return owner_; }
    /* When the cell was made (ms counter); input while modal renews it. */
    juce::uint32 getCreationTime() const { return created_; }
    void touchCreationTime() { created_ = juce::Time::getApproximateMillisecondCounter(); }

protected:
    DataViewComponent *owner_;
    void *section_ = nullptr;
    int row_ = -1, column_ = 0;
    void *rowRef_ = nullptr;
    int flags_;

private:
    /* Passes the pointer entering and leaving children to the component. */
    struct MouseRelay : juce::MouseListener {
        explicit MouseRelay(DataTableComponent &o) : owner(o) {}
        void mouseEnter(const juce::MouseEvent &e) override
        {
            if (e.eventComponent != &owner)
                owner.mouseEnter(e.getEventRelativeTo(&owner));
        }
        void mouseExit(const juce::MouseEvent &e) override
        {
            if (e.eventComponent != &owner)
                owner.mouseExit(e.getEventRelativeTo(&owner));
        }
        DataTableComponent &owner;
    };
    std::unique_ptr<MouseRelay> relay_;
    juce::uint32 created_;
    symbol *sym_;
};
