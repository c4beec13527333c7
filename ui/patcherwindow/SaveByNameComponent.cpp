/* The save-by-name bar (see the header). */
#include "ui/patcherwindow/SaveByNameComponent.h"
#include "ui/patcherwindow/PatcherFrameComponent.h"
#include "ui/widgets/ClearableTextEditor.h"
#include "ui/widgets/widgets.h"
#include "kernel/external.h"

// Runs one save-by-name round as a two-step state machine: activate(true) asks for a name,
// activate(false) shows the result. Return, Escape or a lost focus ends the asking step and sets
// returned_ or cancelled_, which choose the text, the delay and whether the link appears. The
// timer, the link or the pointer leaving then leads to dismiss, which fades the bar and releases
// the owner. setOwner must come before activate(true), since the field's text, the position and
// the count come from the owner.
SaveByNameComponent::SaveByNameComponent(PatcherFrameComponent *frame)
    : frame_(frame), editor_(std::make_unique<ClearableTextEditor>(false)),
      link_(std::make_unique<UnderlinedButton>(juce::String::fromUTF8(gensym_tr("View in Browser")->name)))
{
    editor_->setHasMagnifyingGlass(false);
    editor_->setHasClearButton(true);
    editor_->getEditor()->addListener(this);
    addChildComponent(*editor_);
    link_->setFont(widget_systemfont(14.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    link_->changeWidthToFitText();
    link_->setColour(juce::HyperlinkButton::textColourId, widget_colour("favicolor"));
    link_->addListener(this);
    addChildComponent(*link_);
    // Listening to nested children too keeps hovering_ true while the pointer is over the field or
    // the link.
    addMouseListener(this, true);
}

SaveByNameComponent::~SaveByNameComponent()
{
    stopTimer();
    listenToFrame(false);
    editor_->getEditor()->removeListener(this);
    // An owner still held here has not had its cleanup, because dismiss clears owner_ when it
    // sends the message.
    if (object *o = owner_) {
        owner_ = nullptr;
        object_method(o, VEK_SYM("cleanup"));
    }
}

void SaveByNameComponent::listenToFrame(bool on)
{
    // Comparing with listening_ makes repeated calls harmless: the listener is added once and
    // removed once.
    if (on != listening_ && frame_) {
        if (on)
            frame_->addComponentListener(this);
        else
            frame_->removeComponentListener(this);
    }
    listening_ = on;
}

void SaveByNameComponent::setOwner(object *owner)
{
    owner_ = owner;
    // Preset to 1, so with no owner, or one that leaves the count untouched, the link stays
    // hidden.
    count_ = 1;
    if (owner)
        object_method(owner, VEK_SYM("getcount"), &count_);
}

juce::String SaveByNameComponent::ownerText(const char *message) const
{
    const char *t = owner_ ? (const char *)object_method(owner_, gensym(message)) : nullptr;
    return juce::String::fromUTF8(t ? t : "");
}

void SaveByNameComponent::layout()
{
    if (!owner_ || !frame_)
        return;
    symbol *cmd = nullptr;
    object_method(owner_, VEK_SYM("getcmd"), &cmd);
    juce::Component *item = cmd ? frame_->getToolbarItemForCommand(cmd) : nullptr;
    if (!item)
        return;
    const juce::Rectangle<int> screen = item->getScreenBounds();
    // A null source means the point is in screen coordinates: the item's right edge, one item
    // height above the frame's bottom.
    const juce::Point<int> anchor = frame_->getLocalPoint(
        nullptr, juce::Point<int>(screen.getRight(), frame_->getScreenY() + frame_->getHeight() - item->getHeight()));
    // Keeps the right end inside the frame: at frame width 800 and anchor 600, 600 + 310 passes
    // 800, so x becomes 490.
    const int x = anchor.x + width > frame_->getWidth() ? frame_->getWidth() - width : anchor.x;
    setBounds(x, anchor.y, width, item->getHeight());
}

void SaveByNameComponent::resized()
{
    const int w = getWidth(), h = getHeight(), third = w / 3;
    textX_ = 18;
    // Hidden children are not placed, so activate calls resized itself after showing one. At width
    // 310 the field starts at 103 and is 189 wide, leaving 18 at the right.
    if (editor_->isVisible())
        editor_->setBounds(third, 6, w - third - 18, h - 12);
    if (link_->isVisible())
        link_->setBounds(third + 50, 6, w - third - 18, h - 12);
}

void SaveByNameComponent::paint(juce::Graphics &g)
{
    g.fillAll(widget_colour("toolbar_overlay_background"));
    g.setColour(widget_colour("vekwindow_posttext"));
    g.setFont(widget_systemfont(14.0f));
    g.drawText(textForPhase(), juce::Rectangle<int>(textX_, 0, 100, getHeight()), juce::Justification::centredLeft,
               true);
}

juce::String SaveByNameComponent::textForPhase() const
{
    if (!phase_)
        return ownerText("savebynamedescriptionstring");
    return cancelled_ ? juce::String::fromUTF8(gensym_tr("Save cancelled")->name) : ownerText("savebynamesuccessstring");
}

void SaveByNameComponent::activate(bool show)
{
    // A timer left from an earlier result would otherwise dismiss the bar while it asks for the
    // next name.
    stopTimer();
    if (show) {
        // The fade-out takes the alpha to 0, so a reused bar has to be made opaque again.
        setAlpha(1.0f);
        if (frame_ && getParentComponent() != frame_)
            frame_->addChildComponent(this);
        setVisible(true);
        toFront(false);
        editor_->setBackgroundColour(widget_colour("toolbar_searchbar_background"));
        editor_->setTextColour(widget_colour("toolbar_searchbar_text"));
        editor_->setHighlightBackgroundColour(widget_colour("toolbar_searchbar_hilite"));
        const char *text = nullptr;
        if (owner_)
            object_method(owner_, VEK_SYM("gettext"), &text);
        editor_->getEditor()->setText(juce::String::fromUTF8(text ? text : ""), false);
        layout();
        editor_->setVisible(true);
        link_->setVisible(false);
        resized();
        editor_->getEditor()->selectAll();
        if (editor_->isShowing())
            editor_->getEditor()->grabKeyboardFocus();
        phase_ = returned_ = cancelled_ = expiredWhileHovered_ = false;
        listenToFrame(true);
        return;
    }
    listenToFrame(false);
    editor_->setVisible(false);
    startTimer(cancelled_ ? 1000 : 3000);
    phase_ = true;
    // A cancelled round gets no link, whatever the count.
    if (count_ >= 2 && !cancelled_) {
        link_->setVisible(true);
        resized();
    }
    repaint();
    if (owner_)
        object_method(owner_, VEK_SYM("disappeartime"), (void *)(t_ptr_int)juce::Time::currentTimeMillis());
}

void SaveByNameComponent::textEditorReturnKeyPressed(juce::TextEditor &e)
{
    if (phase_)
        return;
    // The text is a temporary, so the pointer is valid just for the duration of this call.
    if (owner_)
        object_method(owner_, VEK_SYM("savebynamereturnkey"), e.getText().toRawUTF8());
    // Set before activate hides the field, since hiding it takes the focus away and that loss must
    // not count as a cancel.
    returned_ = true;
    activate(false);
}

void SaveByNameComponent::textEditorEscapeKeyPressed(juce::TextEditor &e) { textEditorFocusLost(e); }

void SaveByNameComponent::textEditorFocusLost(juce::TextEditor &e)
{
    if (returned_ || cancelled_)
        return;
    if (owner_)
        object_method(owner_, VEK_SYM("savebynamefocuslost"), e.getText().toRawUTF8());
    cancelled_ = true;
    activate(false);
}

void SaveByNameComponent::mouseEnter(const juce::MouseEvent &) { hovering_ = true; }

void SaveByNameComponent::mouseExit(const juce::MouseEvent &e)
{
    // Moving from the bar onto a child also reports an exit, so one whose position is still inside
    // the bounds is ignored.
    if (getLocalBounds().contains(e.getEventRelativeTo(this).getPosition()))
        return;
    hovering_ = false;
    if (expiredWhileHovered_)
        dismiss();
}

void SaveByNameComponent::timerCallback()
{
    stopTimer();
    // A hovered bar outlives its delay: if the 3 s run out under the pointer and it leaves at 5 s,
    // mouseExit starts the fade then.
    if (hovering_)
        expiredWhileHovered_ = true;
    else
        dismiss();
}

void SaveByNameComponent::buttonClicked(juce::Button *)
{
    if (owner_)
        object_method(owner_, VEK_SYM("editclicked"));
    dismiss();
}

void SaveByNameComponent::componentMovedOrResized(juce::Component &, bool, bool)
{
    if (!phase_)
        layout();
}

void SaveByNameComponent::dismiss()
{
    expiredWhileHovered_ = false;
    juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeMs);
    if (object *o = owner_) {
        // Cleared before the call, so a dismiss or destruction that follows cannot send cleanup
        // twice.
        owner_ = nullptr;
        object_method(o, VEK_SYM("cleanup"));
    }
}
