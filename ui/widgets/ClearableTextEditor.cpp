/* The clearable text field (see the header). */
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

/* ---- the editor that is focused only by a click ---- */

UnfocusedTextEditor::UnfocusedTextEditor() { setWantsKeyboardFocus(false); }

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e)
{
    if (!hasKeyboardFocus(true)) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause)
{
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}

/* ---- the field ---- */

ClearableTextEditor::ClearableTextEditor(bool unfocused)
    : editor_(unfocused ? std::make_unique<UnfocusedTextEditor>() : std::make_unique<juce::TextEditor>()),
      highlight_(widget_colour("standardappletexthilite"))
{
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightColourId, highlight_);
    editor_->addListener(this);
    editor_->setPopupMenuEnabled(false);
    editor_->setIndents(5, 3);
    editor_->setFont(widget_systemfont(14.0f));
    addAndMakeVisible(*editor_);
}

ClearableTextEditor::~ClearableTextEditor() { editor_->removeListener(this); }

void ClearableTextEditor::setTextColour(juce::Colour c)
{
    editor_->setColour(juce::TextEditor::textColourId, c);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, c);
    editor_->setColour(juce::CaretComponent::caretColourId, c);
    editor_->setColour(juce::TextEditor::backgroundColourId, c.withAlpha(0.0f));
    editor_->applyColourToAllText(c);
}

void ClearableTextEditor::applyEmptyText() { editor_->setTextToShowWhenEmpty(emptyText_, emptyTextColour_); }

void ClearableTextEditor::setEmptyText(const juce::String &text)
{
    emptyText_ = text;
    applyEmptyText();
}

void ClearableTextEditor::setEmptyTextColour(juce::Colour c)
{
    emptyTextColour_ = c;
    applyEmptyText();
}

void ClearableTextEditor::setHighlightBackgroundColour(juce::Colour c)
{
    highlight_ = c;
    editor_->setColour(juce::TextEditor::highlightColourId, c);
}

void ClearableTextEditor::setHasClearButton(bool on)
{
    hasClear_ = on;
    hasText_ = on && !editor_->isEmpty();
    repaint();
}

void ClearableTextEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int g = hasGlass_ ? std::min(w, 18) : 0;
    const int c = hasClear_ ? std::min(w - g, 18) : 0;
    editor_->setBounds(g, 0, w - g - c, h);
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    const float corner = (float)std::min(std::lround(0.4 * h), std::lround(0.4 * w));
    juce::Path outline;
    outline.addRoundedRectangle(2.0f, 2.0f, (float)std::max(0, w - 4), (float)std::max(0, h - 4), corner);
    g.setColour(background_);
    g.fillPath(outline);
    if (editor_->hasKeyboardFocus(true)) {
        g.setColour(highlight_);
        g.strokePath(outline, juce::PathStrokeType(2.5f));
    }
    if (hasGlass_) {
        const float y0 = (float)(h / 2 - 6);
        g.setColour(glass_);
        g.drawEllipse(7.0f, y0 + 1, 8.0f, 8.0f, 2.0f);
        g.drawLine(14.0f, y0 + 8, 18.0f, y0 + 12, 2.0f);
    }
    if (hasClear_ && hasText_) {
        g.setColour(clearPressed_ ? glass_.darker(0.4f) : glass_);
        g.fillEllipse((float)(w - 18), (float)(h / 2 - 6), 12.0f, 12.0f);
        const float cx = (float)(w - 12), cy = (float)h / 2.0f;
        g.setColour(background_);
        g.drawLine(cx - 3, cy - 3, cx + 3, cy + 3, 1.0f);
        g.drawLine(cx - 3, cy + 3, cx + 3, cy - 3, 1.0f);
    }
}

bool ClearableTextEditor::onClearButton(juce::Point<int> p) const
{
    const int w = getWidth(), h = getHeight();
    return p.x >= w - 18 && p.x < w - 6 && p.y >= h / 2 - 6 && p.y < h / 2 + 6;
}

void ClearableTextEditor::mouseDown(const juce::MouseEvent &e)
{
    if (hasClear_ && hasText_ && onClearButton(e.getPosition())) {
        clearPressed_ = true;
        repaint();
    }
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e)
{
    const bool clear = clearPressed_ && onClearButton(e.getPosition());
    clearPressed_ = false;
    repaint();
    if (clear)
        editor_->setText({}, true);
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    if (!hasClear_)
        return;
    const bool has = !editor_->isEmpty();
    if (has != hasText_) {
        hasText_ = has;
        repaint();
    }
}
