/* The clearable text field (see the header). */
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/widgets.h"

#include <algorithm>
#include <cmath>

/* ---- the editor that is focused only by a click ---- */

UnfocusedTextEditor::UnfocusedTextEditor() { setWantsKeyboardFocus(false); }

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // The wish for focus has to be switched on before the grab, because JUCE does not give focus
    // to a component that does not want it. Once the editor has the focus, further clicks go
    // straight to the normal handling.
    if (!hasKeyboardFocus(true)) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause)
{
    // Withdraws the wish again, so that tabbing passes over the editor until the next click.
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}

/* ---- the field ---- */

ClearableTextEditor::ClearableTextEditor(bool unfocused)
    : unfocused_(unfocused), font_(widget_systemfont(14.0f)), highlight_(widget_colour("standardappletexthilite"))
{
}

ClearableTextEditor::~ClearableTextEditor()
{
    if (editor_)
        editor_->removeListener(this);
}

// Although const, this can create the editor and add it as a child; hasEditor() asks without that
// effect.
juce::TextEditor *ClearableTextEditor::getEditor() const { return &const_cast<ClearableTextEditor *>(this)->makeEditor(); }

juce::TextEditor &ClearableTextEditor::makeEditor()
{
    if (editor_)
        return *editor_;
    editor_ = unfocused_ ? std::make_unique<UnfocusedTextEditor>() : std::make_unique<juce::TextEditor>();
    editor_->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::highlightColourId, highlight_);
    /* The field draws its own outline and focus ring. */
    editor_->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor_->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor_->addListener(this);
    // Listeners added before the editor existed are attached now; later ones are attached by
    // addEditorListener() directly.
    for (juce::TextEditor::Listener *l : listeners_)
        editor_->addListener(l);
    editor_->setPopupMenuEnabled(false);
    // These indents must agree with the trims of 5 and 3 in paint(), or the placeholder would jump
    // when the editor takes over drawing it.
    editor_->setIndents(5, 3);
    editor_->setFont(font_);
    // Replays a colour chosen before the editor existed. If none was set, the editor keeps its own
    // default text colour.
    if (textSet_)
        setTextColour(text_);
    applyEmptyText();
    editor_->setBounds(editorBounds());
    addAndMakeVisible(*editor_);
    return *editor_;
}

void ClearableTextEditor::addEditorListener(juce::TextEditor::Listener *l)
{
    listeners_.push_back(l);
    if (editor_)
        editor_->addListener(l);
}

void ClearableTextEditor::removeEditorListener(juce::TextEditor::Listener *l)
{
    // Drops every copy of l from the list, so one call undoes repeated additions.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
    if (editor_)
        editor_->removeListener(l);
}

void ClearableTextEditor::setTextColour(juce::Colour c)
{
    text_ = c;
    textSet_ = true;
    if (!editor_)
        return;
    editor_->setColour(juce::TextEditor::textColourId, c);
    editor_->setColour(juce::TextEditor::highlightedTextColourId, c);
    editor_->setColour(juce::CaretComponent::caretColourId, c);
    editor_->setColour(juce::TextEditor::backgroundColourId, c.withAlpha(0.0f));
    // Setting the text colour alone affects text entered later; this recolours what is already
    // there.
    editor_->applyColourToAllText(c);
}

void ClearableTextEditor::applyEmptyText()
{
    // The placeholder has one painter at a time: the editor once it exists, before that the field
    // itself, which therefore needs a repaint.
    if (editor_)
        editor_->setTextToShowWhenEmpty(emptyText_, emptyTextColour_);
    else
        repaint();
}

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
    if (editor_)
        editor_->setColour(juce::TextEditor::highlightColourId, c);
}

void ClearableTextEditor::setHasClearButton(bool on)
{
    hasClear_ = on;
    // Text changes are not tracked while the button is off, so the flag is worked out afresh here.
    // Without an editor there is no text.
    hasText_ = on && editor_ && !editor_->isEmpty();
    repaint();
}

juce::Rectangle<int> ClearableTextEditor::editorBounds() const
{
    const int w = getWidth(), h = getHeight();
    // The glass is served first, then the button, then the editor. With both shown, a width of 100
    // leaves the editor 64 pixels from x = 18; a width of 30 gives 18 to the glass, 12 to the
    // button and 0 to the editor.
    const int g = hasGlass_ ? std::min(w, 18) : 0;
    const int c = hasClear_ ? std::min(w - g, 18) : 0;
    return {g, 0, w - g - c, h};
}

void ClearableTextEditor::resized()
{
    if (editor_)
        editor_->setBounds(editorBounds());
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // The smaller dimension decides the radius: a field 200 by 24 gets 10, half of its outline's
    // height of 20, and so has fully round ends.
    const float corner = (float)std::min(std::lround(0.4 * h), std::lround(0.4 * w));
    juce::Path outline;
    outline.addRoundedRectangle(2.0f, 2.0f, (float)std::max(0, w - 4), (float)std::max(0, h - 4), corner);
    g.setColour(background_);
    g.fillPath(outline);
    // The ring depends on the inner editor's focus, which is why focusOfChildComponentChanged()
    // repaints the field.
    if (editor_ && editor_->hasKeyboardFocus(true)) {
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
    if (!editor_ && emptyText_.isNotEmpty()) {
        /* Where the editor would draw it: inside its indents, at its font. */
        const juce::Rectangle<int> text = editorBounds().withTrimmedLeft(5).withTrimmedTop(3);
        if (!text.isEmpty()) {
            g.setColour(emptyTextColour_);
            g.setFont(font_);
            g.drawText(emptyText_, text, juce::Justification::topLeft, true);
        }
    }
}

bool ClearableTextEditor::onClearButton(juce::Point<int> p) const
{
    const int w = getWidth(), h = getHeight();
    // Tests the 12 by 12 square around the disc, its corners included. In a field 200 by 24 that
    // is x from 182 to 193 and y from 6 to 17, so a change to the disc in paint() must be made
    // here too.
    return p.x >= w - 18 && p.x < w - 6 && p.y >= h / 2 - 6 && p.y < h / 2 + 6;
}

void ClearableTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // Before the editor exists, a click in its area lands on the field, which makes the editor and
    // passes on the focus. The wish for focus is set by hand because an UnfocusedTextEditor starts
    // without it and does not see this click.
    if (!editor_ && editorBounds().contains(e.getPosition())) {
        juce::TextEditor &editor = makeEditor();
        editor.setWantsKeyboardFocus(true);
        editor.grabKeyboardFocus();
        return;
    }
    if (hasClear_ && hasText_ && onClearButton(e.getPosition())) {
        clearPressed_ = true;
        repaint();
    }
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e)
{
    // The press is remembered from mouseDown(), so releasing elsewhere cancels it. The flag is
    // reset either way, and the button returns to its normal colour.
    const bool clear = clearPressed_ && onClearButton(e.getPosition());
    clearPressed_ = false;
    repaint();
    // The change notification also reaches textEditorTextChanged() here, which clears hasText_ and
    // so hides the button.
    if (clear && editor_)
        editor_->setText({}, true);
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    if (!hasClear_ || !editor_)
        return;
    const bool has = !editor_->isEmpty();
    // Repaints just when the text turns empty or stops being so: typing "ab" into an empty field
    // repaints for the first letter and not the second.
    if (has != hasText_) {
        hasText_ = has;
        repaint();
    }
}
