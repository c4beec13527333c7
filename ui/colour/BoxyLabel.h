/* The editable label of a data view's text cell: it edits the cell text,
 * turns a vertical drag into number changes (fine steps chosen by the digit
 * under the pointer, or whole steps), filters typed characters, and tells
 * its cell of presses, holds (200 ms), context clicks and committed edits.
 * A drag hides the pointer, keeps going past the screen's edge (the pointer
 * is brought back to the middle) and puts the pointer back where the press
 * was when it ends. Main thread only. */
#pragma once
#include "kernel/vek.h"
#include "ui/shellui/VekLookAndFeel.h"

/* What the label asks of and tells its cell. */
class BoxyLabelCell {
public:
    virtual ~BoxyLabelCell() = default;
    virtual void notifyClicked() = 0;
    virtual void notifyContextualClicked() = 0;
    virtual void notifyDrag() = 0;           /* a press held 200 ms */
    virtual void changeValue(const juce::String &text) = 0;
    virtual bool shouldNotPaint() { return false; }
    virtual bool isCellEditable() = 0;
    /* The cell's first value atom as a number; false when it has none. */
    virtual bool getCellNumber(double *value) = 0;
    /* The characters typed text may not hold (empty: any). */
    virtual juce::String disallowedCharacters() { return {}; }
    virtual void beginCellChange() {}
    virtual void endCellChange() {}
    virtual juce::Colour editorBackground() { return juce::Colours::white; }
    virtual void setEditingCell(bool) {}
    virtual void touchCreationTime() {}
};

class BoxyLabel : public juce::Label, private juce::Timer {
public:
    BoxyLabel(const juce::String &name, const juce::String &text, BoxyLabelCell *cell,
              juce::Label::Listener *listener);
    ~BoxyLabel() override;

    void setDragEnabled(bool on) { dragEnabled_ = on; }
    void setFineDrag(bool fine) { fineDrag_ = fine; }
    bool isDragging() const { return dragging_; }
    /* The fine step for a press at x: by the digit under it. */
    double determineIncrement(float x) const;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void inputAttemptWhenModal() override;
    void showEditor();
    void hideEditor(bool discard);

    class DisallowedCharactersInputFilter : public juce::TextEditor::InputFilter {
    public:
        explicit DisallowedCharactersInputFilter(const juce::String &chars) : disallowed(chars) {}
        juce::String filterNewText(juce::TextEditor &, const juce::String &text) override
        {
            return disallowed.isEmpty() ? text : text.removeCharacters(disallowed);
        }
        juce::String disallowed;
    };

    class BoxyLabelLookAndFeel : public VekLookAndFeel {
    public:
        void drawLabel(juce::Graphics &, juce::Label &) override;
    };

protected:
    juce::TextEditor *createEditorComponent() override;
    void textWasEdited() override;

private:
    void timerCallback() override;
    void beginDrag(const juce::MouseEvent &);
    void endDrag(const juce::MouseEvent &);

    BoxyLabelCell *cell_;
    juce::Label::Listener *listener_;
    bool dragEnabled_ = false, fineDrag_ = true, dragging_ = false, released_ = true;
    int lastY_ = 0;
    long wholeValue_ = 0;
    double fineValue_ = 0, increment_ = 0.01;
    juce::Point<int> pressScreen_;
    juce::MouseCursor savedCursor_;
    BoxyLabelLookAndFeel look_;
};
