/* Three small components of the data view's table: the caption that shows
 * a column's clue above its header while the pointer rests on it, the
 * round "i" button beside a cell whose column wants one (its clue in a
 * bubble while the pointer is over it), and the click screen laid over
 * the view while a colour popup is open (a press on it sends the listener
 * "clickinscreen"). Main thread. */
#pragma once

#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataViewComponent;
class MyBubbleMessageComponent;

class TableHeaderCaptionComponent : public juce::Component {
public:
    explicit TableHeaderCaptionComponent(const juce::String &text) : text_(text) {}
    void paint(juce::Graphics &) override;
    const juce::String &getText() const { return text_; }

private:
    juce::String text_;
};

class TableHeaderCaptionTracker : public juce::MouseListener, public juce::ComponentListener {
public:
    explicit TableHeaderCaptionTracker(DataViewComponent *owner) : owner_(owner) {}
    ~TableHeaderCaptionTracker() override;
    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void componentBeingDeleted(juce::Component &) override;

    /* The caption of a column header at screen rectangle column for a text
     * w pixels wide: centred over it, 14 wider than the text, 26 high. */
    static juce::Rectangle<int> captionBounds(juce::Rectangle<int> column, int textWidth);
    static juce::Font captionFont();
    TableHeaderCaptionComponent *getCaption() const { return caption_.get(); }
    int getColumn() const { return column_; }
    /* Shows the caption of the column under the header's x (0: none). */
    void trackColumnAt(int headerX);

private:
    void showCaption();
    void dropCaption();

    DataViewComponent *owner_;
    int column_ = 0;
    std::unique_ptr<TableHeaderCaptionComponent> caption_;
};

class InfoButtonComponent : public juce::Component, private juce::Timer {
public:
    InfoButtonComponent(DataViewComponent *owner, juce::Rectangle<int> screenBounds, juce::Colour fill,
                        juce::Colour letter);
    ~InfoButtonComponent() override;
    void setCell(void *section, int row, int column);
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    MyBubbleMessageComponent *getBubble() const { return bubble_.get(); }
    void showBubble();

private:
    void timerCallback() override;
    DataViewComponent *owner_;
    juce::Colour letter_, fill_;
    void *section_ = nullptr;
    int row_ = -1, column_ = 0;
    std::unique_ptr<MyBubbleMessageComponent> bubble_;
};

class DataViewClickScreenComponent : public juce::Component {
public:
    DataViewClickScreenComponent(DataViewComponent *owner, object *listener);
    ~DataViewClickScreenComponent() override;
    void mouseDown(const juce::MouseEvent &) override;

private:
    DataViewComponent *owner_;
    object *listener_;
};
