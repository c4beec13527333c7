/* The content of the name-and-password dialog: a question, a name field, a
 * password field shown as bullets (U+2022), an optional "remember" check
 * box, Cancel and OK. As the user types, each field copies its whole text
 * into the caller's output (the password only into the password output);
 * the check box writes its state into the remember output when clicked.
 * Return in a field or OK ends the enclosing dialog window's modal state
 * with 1, Escape or Cancel with 0. Nothing else is stored, posted or
 * logged: the caller keeps the outputs only when the result is 1. The
 * outputs must be set before the dialog shows.
 *
 * DialogCallback hands a modal result to a plain function; NativeDialogWindow
 * is a dialog window whose close button hides it. */
#ifndef VEK_UI_WIDGETS_NAMEANDPASSWORDCONTENTCOMPONENT_H
#define VEK_UI_WIDGETS_NAMEANDPASSWORDCONTENTCOMPONENT_H
#include <juce_gui_basics/juce_gui_basics.h>

class NameAndPasswordContentComponent : public juce::Component,
                                        public juce::Button::Listener,
                                        public juce::TextEditor::Listener {
public:
    NameAndPasswordContentComponent(const juce::String &message, const juce::String &nameLabelText,
                                    const juce::String &passwordLabelText, const juce::String &defaultName,
                                    const juce::String &defaultPassword, const juce::String &rememberText,
                                    const juce::String &cancelText, const juce::String &okText, bool rememberState);
    ~NameAndPasswordContentComponent() override;

    /* The caller's outputs (not owned). */
    void setOutputs(juce::String *name, juce::String *password, char *remember)
    {
        nameOut_ = name;
        passwordOut_ = password;
        rememberOut_ = remember;
    }
    juce::TextEditor &getNameEditor() { return nameEditor_; }
    juce::TextEditor &getPasswordEditor() { return passwordEditor_; }
    juce::ToggleButton &getRememberToggle() { return remember_; }
    juce::TextButton &getCancelButton() { return cancel_; }
    juce::TextButton &getOkButton() { return ok_; }

    void resized() override;
    void buttonClicked(juce::Button *b) override;
    void textEditorTextChanged(juce::TextEditor &e) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override { finish(1); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { finish(0); }

private:
    void finish(int result);

    juce::Label message_, nameLabel_, passwordLabel_;
    juce::TextEditor nameEditor_, passwordEditor_;
    juce::ToggleButton remember_;
    juce::TextButton cancel_, ok_;
    juce::String *nameOut_ = nullptr;
    juce::String *passwordOut_ = nullptr;
    char *rememberOut_ = nullptr;
};

class DialogCallback : public juce::ModalComponentManager::Callback {
public:
    using function = void (*)(void *context, int result);
    DialogCallback(void *context, function fn) : context_(context), fn_(fn) {}
    void modalStateFinished(int result) override
    {
        if (fn_)
            fn_(context_, result);
    }

private:
    void *context_;
    function fn_;
};

class NativeDialogWindow : public juce::DialogWindow {
public:
    using juce::DialogWindow::DialogWindow;
    void closeButtonPressed() override { setVisible(false); }
    /* Shows content (not owned) in a dialog window of that title with the
     * native title bar, sized to it and centred on centre (the screen when
     * null), and runs it modally: the modal result, 0 when closed. */
    static int showModalDialog(const juce::String &title, juce::Component *content, juce::Component *centre,
                               juce::Colour background, bool escapeCloses, bool resizable, bool cornerResizer);
};
#endif
