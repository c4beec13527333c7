/* The name-and-password content (see the header). */
#include "ui/widgets/NameAndPasswordContentComponent.h"

// The name "password" given to the second editor is what textEditorTextChanged recognises it by;
// the character beside it is the bullet shown in place of each typed one.
NameAndPasswordContentComponent::NameAndPasswordContentComponent(
    const juce::String &message, const juce::String &nameLabelText, const juce::String &passwordLabelText,
    const juce::String &defaultName, const juce::String &defaultPassword, const juce::String &rememberText,
    const juce::String &cancelText, const juce::String &okText, bool rememberState)
    : message_({}, message), nameLabel_({}, nameLabelText), passwordLabel_({}, passwordLabelText),
      passwordEditor_("password", (juce::juce_wchar)0x2022), remember_(rememberText), cancel_(cancelText), ok_(okText)
{
    remember_.setToggleState(rememberState, juce::dontSendNotification);
    // The defaults are set before this object listens to the editors, so filling them in is not
    // handled as an edit.
    nameEditor_.setText(defaultName, true);
    passwordEditor_.setText(defaultPassword, true);
    nameLabel_.setJustificationType(juce::Justification::centredRight);
    passwordLabel_.setJustificationType(juce::Justification::centredRight);
    for (juce::TextEditor *e : {&nameEditor_, &passwordEditor_})
        e->addListener(this);
    for (juce::Button *b : {(juce::Button *)&remember_, (juce::Button *)&cancel_, (juce::Button *)&ok_})
        b->addListener(this);
    for (juce::Component *c : {(juce::Component *)&message_, (juce::Component *)&nameLabel_,
                               (juce::Component *)&passwordLabel_, (juce::Component *)&nameEditor_,
                               (juce::Component *)&passwordEditor_})
        addAndMakeVisible(c);
    // With an empty text the check box is left out of the window, though it still gets its state,
    // listener and bounds.
    if (rememberText.isNotEmpty())
        addAndMakeVisible(remember_);
    addAndMakeVisible(cancel_);
    addAndMakeVisible(ok_);
}

NameAndPasswordContentComponent::~NameAndPasswordContentComponent()
{
    for (juce::TextEditor *e : {&nameEditor_, &passwordEditor_})
        e->removeListener(this);
    for (juce::Button *b : {(juce::Button *)&remember_, (juce::Button *)&cancel_, (juce::Button *)&ok_})
        b->removeListener(this);
}

void NameAndPasswordContentComponent::resized()
{
    const int w = getWidth();
    message_.setBounds(50, 24, w - 100, 46);
    for (auto [label, y] : {std::pair<juce::Label *, int>{&nameLabel_, 75}, {&passwordLabel_, 105}}) {
        const int t = label->getFont().getStringWidth(label->getText());
        // The right edge is at 170 - t + t + 5 = 175 whatever the text's width, which leaves 5
        // pixels before the editors at 180. A text 60 wide gives x 110 and width 65.
        label->setBounds(170 - t, y, t + 5, 25);
    }
    nameEditor_.setBounds(180, 75, 230, 25);
    passwordEditor_.setBounds(180, 105, 230, 25);
    remember_.setBounds(108, 140, 300, 18);
    cancel_.setBounds(237, 180, 79, 23);
    ok_.setBounds(330, 180, 79, 23);
}

void NameAndPasswordContentComponent::finish(int result)
{
    // The result becomes the return value of the dialog's modal loop; outside a DialogWindow
    // nothing happens.
    if (auto *dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(result);
}

void NameAndPasswordContentComponent::buttonClicked(juce::Button *b)
{
    if (b == &ok_)
        finish(1);
    else if (b == &cancel_)
        finish(0);
    else if (b == &remember_ && rememberOut_)
        *rememberOut_ = remember_.getToggleState() ? 1 : 0;
}

void NameAndPasswordContentComponent::textEditorTextChanged(juce::TextEditor &e)
{
    // Each edit copies the whole text to the caller's string, without waiting for OK; a null
    // pointer means that field is not wanted.
    juce::String *out = e.getName() == "password" ? passwordOut_ : nameOut_;
    if (out)
        *out = e.getText();
}

int NativeDialogWindow::showModalDialog(const juce::String &title, juce::Component *content, juce::Component *centre,
                                        juce::Colour background, bool escapeCloses, bool resizable,
                                        bool cornerResizer)
{
    NativeDialogWindow window(title, background, escapeCloses, true);
    window.setUsingNativeTitleBar(true);
    // The window borrows the content and takes its size, so the caller must size the content
    // beforehand and keep it alive until this returns. Centring comes after, as it uses the
    // resulting size.
    window.setContentNonOwned(content, true);
    window.centreAroundComponent(centre, window.getWidth(), window.getHeight());
    window.setResizable(resizable, cornerResizer);
    window.setVisible(true);
    // This blocks until the modal state ends; the window is then destroyed with this scope while
    // the content stays with the caller.
    return window.runModalLoop();
}
