/* The modal editor window and its content (see the header). */
#include "ui/widgets/ModalEditorWindow.h"
#include "ui/widgets/widgets.h"
#include "ui/popupmenu/jpopupmenu.h"

/* ---- the content ---- */

ModalEditorComponent::ModalEditorComponent(juce::Component *window, const juce::String &text,
                                           const juce::String &label, bool returnCommits)
    : ok_(juce::String::fromUTF8(str_tr("OK"))), cancel_(juce::String::fromUTF8(str_tr("Cancel"))), window_(window)
{
    // The editor gives its font and text colour to text as it is inserted, so both have to be set
    // before setText below.
    editor_.setFont(widget_systemfont(14.0f));
    editor_.setColour(juce::TextEditor::backgroundColourId, widget_colour("jed_background"));
    editor_.setColour(juce::TextEditor::textColourId, widget_colour("jed_defaulttext"));
    editor_.setColour(juce::TextEditor::highlightedTextColourId, widget_colour("jed_defaulttext"));
    editor_.setColour(juce::TextEditor::highlightColourId, widget_colour("jed_hilite"));
    /* on the editor, where its caret finds it, rather than on the shared look */
    editor_.setColour(juce::CaretComponent::caretColourId, widget_colour("jed_defaulttext"));
    editor_.setMultiLine(true, true);
    // Only when Return does not start a new line does the editor report it to
    // textEditorReturnKeyPressed, which is how Return comes to press OK.
    editor_.setReturnKeyStartsNewLine(!returnCommits);
    editor_.setBorder(juce::BorderSize<int>(1));
    editor_.setScrollbarsShown(true);
    editor_.setText(text, true);
    editor_.addListener(this);
    // buttonClicked tells the two buttons apart by name, so each name has to equal the translated
    // caption.
    ok_.setName(ok_.getButtonText());
    cancel_.setName(cancel_.getButtonText());
    ok_.addListener(this);
    cancel_.addListener(this);
    label_.setText(label, juce::dontSendNotification);
    label_.setColour(juce::Label::textColourId, widget_colour("toolbar_enabled_off"));
    for (juce::Component *c : {(juce::Component *)&editor_, (juce::Component *)&ok_, (juce::Component *)&cancel_,
                               (juce::Component *)&label_})
        addAndMakeVisible(c);
}

ModalEditorComponent::~ModalEditorComponent()
{
    editor_.removeListener(this);
    ok_.removeListener(this);
    cancel_.removeListener(this);
}

void ModalEditorComponent::mouseDown(const juce::MouseEvent &)
{
    // Taken once per press, because mouseDrag receives the whole offset since the press and not
    // the step since the last event. With the window at (300, 200), offsets (10, 5) and then (12,
    // 5) give (310, 205) and then (312, 205).
    if (window_)
        windowAtPress_ = window_->getPosition();
}

void ModalEditorComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (window_)
        window_->setTopLeftPosition(windowAtPress_ + e.getOffsetFromDragStart());
}

void ModalEditorComponent::paint(juce::Graphics &g) { g.fillAll(widget_colour("projectwindow_background")); }

void ModalEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The editor and both buttons hang on the right and bottom edges. At 400 by 240 the editor
    // spans x 21 to 378 and y 44 to 193, Cancel starts at x 267 and OK at 326, both at y 204, 8
    // pixels apart.
    editor_.setBounds(21, 44, w - 43, h - 91);
    ok_.setBounds(w - 74, h - 36, 51, 18);
    cancel_.setBounds(w - 133, h - 36, 51, 18);
    label_.setBounds(21, 17, label_.getFont().getStringWidth(label_.getText()) + 7, 18);
}

void ModalEditorComponent::buttonClicked(juce::Button *b)
{
    if (!window_)
        return;
    if (b->getName() == juce::String::fromUTF8(str_tr("OK")))
        window_->exitModalState(1);
    else if (b->getName() == juce::String::fromUTF8(str_tr("Cancel")))
        window_->exitModalState(0);
}

// Return and Escape go through a button click, so the keys and the mouse share the one exit path
// in buttonClicked.
void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor &) { ok_.triggerClick(); }

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { cancel_.triggerClick(); }

/* ---- the window ---- */

ModalEditorWindow::ModalEditorWindow(juce::Component *owner, const juce::String &text, const juce::String &title,
                                     bool returnCommits)
    : juce::ResizableWindow(juce::String(), juce::Colours::white, true), juce::ComponentMovementWatcher(owner),
      owner_(owner)
{
    setWantsKeyboardFocus(false);
    setResizable(true, true);
    content_ = new ModalEditorComponent(this, text, title, returnCommits);
    // The window now owns the content and deletes it; content_ is a plain pointer, valid as long
    // as the window lives. The false keeps the window from taking the content's size, as setBounds
    // below decides it.
    setContentOwned(content_, false);
    const juce::Point<int> p = owner ? owner->getScreenPosition() : juce::Point<int>();
    _rect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(0, &area, {(double)p.x, (double)p.y});
    const int right = (int)(area.x + area.width), bottom = (int)(area.y + area.height);
    // If the window would pass the display's right edge it is put flush against it. With p.x 1600
    // and an edge at 1920, 1600 + 25 + 418 is 2043, so x becomes 1920 - 418 = 1502. The next line
    // does the same for the bottom.
    const int x = p.x + 25 + width > right ? right - width : p.x + 25;
    const int y = p.y + 25 + height > bottom ? bottom - height : p.y + 25;
    setBounds(x, y, width, height);
}

ModalEditorWindow::~ModalEditorWindow() = default;

// The text is read from the live editor, so call this after the modal loop but before the window
// is deleted.
void ModalEditorWindow::getEditorText(juce::String &text) const { text = content_->getEditor().getText(); }

void ModalEditorWindow::paint(juce::Graphics &g) { g.fillAll(widget_colour("projectwindow_background")); }

void ModalEditorWindow::componentMovedOrResized(bool wasMoved, bool)
{
    if (!wasMoved || !owner_)
        return;
    // A move of the box replaces any position the user dragged the window to.
    setTopLeftPosition(owner_->getScreenPosition() + juce::Point<int>(25, 25));
    toFront(true);
}
