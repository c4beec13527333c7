/* The boxy label (see the header). */
#include "ui/colour/BoxyLabel.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

// Turns mouse and typing on a label into calls on its cell, which holds the value. mouseDown may
// open a number drag, mouseDrag sends each new number through changeValue and reads back what the
// cell made of it, and mouseUp closes the drag. Typing runs from showEditor through
// createEditorComponent to textWasEdited, which tells the listener. The cell pointer may be null,
// but beginDrag and endDrag use it untested, since a drag starts only with an editable cell.
BoxyLabel::BoxyLabel(const juce::String &name, const juce::String &text, BoxyLabelCell *cell,
                     juce::Label::Listener *listener)
    : juce::Label(name, text), cell_(cell), listener_(listener)
{
    setLookAndFeel(&look_);
}

BoxyLabel::~BoxyLabel()
{
    stopTimer();
    if (cell_)
        cell_->setEditingCell(false);
    // Passing false keeps the typed text, so closing an open editor here can still reach
    // textWasEdited; the cell and the listener must both outlive the label.
    juce::Label::hideEditor(false);
    setLookAndFeel(nullptr);
}

// Adds up character widths until x falls inside one. In 12.34 the point is at index 2, so a press
// on the 1 or the 2 gives 1, and on the point or the 3 gives 0.1. Text without a point, or a press
// past the last character, gives 0.01.
double BoxyLabel::determineIncrement(float x) const
{
    const juce::String text = getText();
    const int p = text.lastIndexOfChar('.');
    if (p < 0)
        return 0.01;
    const juce::BorderSize<int> border = getBorderSize();
    const float x0 = (float)(border.getLeft() + border.getRight());
    if (x < x0)
        return 1;
    const juce::Font font = getLookAndFeel().getLabelFont(const_cast<BoxyLabel &>(*this));
    float left = x0;
    for (int j = 0; j < text.length(); j++) {
        const float right = left + font.getStringWidthFloat(text.substring(j, j + 1));
        if (x < right)
            return j < p ? 1.0 : j == p ? 0.1 : 1.0 / (10.0 * (j - p));
        left = right;
    }
    return 0.01;
}

void BoxyLabel::mouseDown(const juce::MouseEvent &e)
{
    if (cell_)
        cell_->notifyClicked();
    if (isEnabled() && cell_ && cell_->isCellEditable()) {
        if (dragEnabled_)
            beginDrag(e);
        if (e.mods.isPopupMenu())
            cell_->notifyContextualClicked();
    }
    // Each press restarts the countdown. mouseUp leaves it running and only sets released_, by
    // which timerCallback tells a click from a hold.
    startTimer(200);
    released_ = false;
}

void BoxyLabel::timerCallback()
{
    stopTimer();
    if (!isBeingEdited() && !released_ && cell_)
        cell_->notifyDrag();
}

void BoxyLabel::mouseUp(const juce::MouseEvent &e)
{
    if (dragging_)
        endDrag(e);
    released_ = true;
}

void BoxyLabel::beginDrag(const juce::MouseEvent &e)
{
    dragging_ = true;
    pressScreen_ = e.getScreenPosition();
    lastY_ = pressScreen_.y;
    cell_->beginCellChange();
    double v = 0;
    const bool has = cell_->getCellNumber(&v);
    if (fineDrag_) {
        increment_ = determineIncrement(e.position.x);
        fineValue_ = has ? v : 0;
    } else {
        // The cast truncates: 3.7 starts a whole-number drag at 3. A cell without a number starts
        // at 0.
        wholeValue_ = has ? (long)v : 0;
    }
    savedCursor_ = getMouseCursor();
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void BoxyLabel::mouseDrag(const juce::MouseEvent &e)
{
    if (!dragging_ || !cell_)
        return;
    const juce::Point<int> now = e.getScreenPosition();
    // Screen y grows downwards, so moving up counts as positive: from 200 to 195 with a step of
    // 0.1 adds 0.5.
    const int d = lastY_ - now.y;
    lastY_ = now.y;
    if (d == 0)
        return;
    double v = 0;
    if (fineDrag_) {
        fineValue_ += d * increment_;
        cell_->changeValue(juce::String(fineValue_));
        fineValue_ = cell_->getCellNumber(&v) ? v : 0;   /* the client's rounding or clamping */
    } else {
        wholeValue_ += d;
        cell_->changeValue(juce::String((juce::int64)wholeValue_));
        wholeValue_ = cell_->getCellNumber(&v) ? (long)v : 0;
    }
    /* endless movement: back to the middle of the display's inner area */
    const juce::Displays::Display *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(pressScreen_);
    if (!display)
        return;
    juce::Rectangle<int> area = display->userArea;
    area.setSize(std::max(20, area.getWidth()), std::max(20, area.getHeight()));
    const juce::Rectangle<int> inner = area.reduced(10);
    if (!inner.contains(now)) {
        juce::Desktop::setMousePosition(inner.getCentre());
        // Without this the next event would take the jump to the centre for a movement of the hand
        // and change the value.
        lastY_ = inner.getCentre().y;
    }
}

void BoxyLabel::endDrag(const juce::MouseEvent &)
{
    dragging_ = false;
    juce::Desktop::setMousePosition(pressScreen_);   /* the pointer back where the press was */
    setMouseCursor(savedCursor_);
    cell_->endCellChange();
}

void BoxyLabel::showEditor()
{
    if (!isEnabled() || !cell_ || !cell_->isCellEditable())
        return;
    cell_->setEditingCell(true);
    juce::Label::showEditor();
}

void BoxyLabel::hideEditor(bool discard)
{
    // Cleared before the base call, which may commit the text, so a listener told of the commit
    // runs after the cell has left its editing state.
    if (cell_)
        cell_->setEditingCell(false);
    juce::Label::hideEditor(discard);
}

juce::TextEditor *BoxyLabel::createEditorComponent()
{
    auto *editor = new juce::TextEditor(getName());
    editor->setFont(getLookAndFeel().getLabelFont(*this));
    editor->setPasswordCharacter(0);
    const juce::Colour text = widget_colour("toolbar_searchbar_text");
    editor->setColour(juce::TextEditor::backgroundColourId, cell_ ? cell_->editorBackground() : juce::Colours::white);
    editor->setColour(juce::TextEditor::textColourId, text);
    editor->setColour(juce::TextEditor::highlightedTextColourId, text);
    editor->setColour(juce::CaretComponent::caretColourId, text);
    editor->setColour(juce::TextEditor::highlightColourId, widget_colour("toolbar_searchbar_hilite"));
    editor->setColour(juce::TextEditor::outlineColourId, widget_colour("inspector_background").withAlpha(0.0f));
    const juce::String disallowed = cell_ ? cell_->disallowedCharacters() : juce::String();
    // The editor owns the filter (the true), and the label takes ownership of the returned editor.
    if (disallowed.isNotEmpty())
        editor->setInputFilter(new DisallowedCharactersInputFilter(disallowed), true);
    return editor;
}

void BoxyLabel::textWasEdited()
{
    // The toolkit calls this when an edit has changed the text. Adding the same listener with
    // addListener as well would tell it twice.
    if (listener_)
        listener_->labelTextChanged(this);
}

void BoxyLabel::inputAttemptWhenModal()
{
    // The base call may end the edit, and a listener may then delete this label, so alive has to
    // be tested before cell_ is read.
    juce::Component::SafePointer<BoxyLabel> alive(this);
    juce::Label::inputAttemptWhenModal();
    if (alive && cell_)
        cell_->touchCreationTime();
}

void BoxyLabel::paint(juce::Graphics &g)
{
    if (cell_ && cell_->shouldNotPaint())
        return;
    look_.drawLabel(g, *this);
}

void BoxyLabel::BoxyLabelLookAndFeel::drawLabel(juce::Graphics &g, juce::Label &label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    if (!label.isBeingEdited()) {
        const juce::Font font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId));
        g.setFont(font);
        const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        // An area 30 high with a font 12 high allows two lines; a lower area still gets one.
        g.drawFittedText(label.getText(), area, label.getJustificationType(),
                         std::max(1, (int)((float)area.getHeight() / font.getHeight())),
                         label.getMinimumHorizontalScale());
        g.setColour(label.findColour(juce::Label::outlineColourId));
    } else if (label.isEnabled()) {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    g.drawRect(label.getLocalBounds(), 1);
}
