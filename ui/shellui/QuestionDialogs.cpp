/* Questions as the toolkit's alert windows and file choosers. The slots of
 * a question become buttons in slot order, each returning its slot number
 * from the modal loop; an alert closed without a button (Escape with no
 * Cancel) answers the question's escape slot, else 0. The alert's title is
 * the question's message and its body the informative text, the way such
 * alerts read elsewhere. An alert with a view is centred on that view's
 * window. */
#include "ui/shellui/QuestionDialogs.h"

#include "ui/shellui/nativewindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace {

const char *const k_field = "text";

std::vector<juce::TextButton *> buttonsOf(juce::AlertWindow &window)
{
    std::vector<juce::TextButton *> out;
    for (juce::Component *c : window.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(c))
            out.push_back(b);
    return out;
}

void addButtons(juce::AlertWindow &window, const VekQuestion &q)
{
    std::vector<bool> enabled;
    for (int slot = 1; slot <= 3; slot++) {
        const VekQuestionButton &b = q.buttons[slot - 1];
        if (!b.present)
            continue;
        juce::KeyPress key;
        if (slot == q.defaultButton)
            key = juce::KeyPress(juce::KeyPress::returnKey);
        else if (slot == q.escapeButton)
            key = juce::KeyPress(juce::KeyPress::escapeKey);
        window.addButton(juce::String::fromUTF8(b.title.c_str()), slot, key);
        enabled.push_back(b.enabled);
    }
    std::vector<juce::TextButton *> buttons = buttonsOf(window);
    for (size_t i = 0; i < buttons.size() && i < enabled.size(); i++)
        buttons[i]->setEnabled(enabled[i]);
}

/* The field takes the keys with its text selected as soon as the alert
 * is up, so typing replaces the text. */
void selectFieldOnceShown(juce::TextEditor *field)
{
    juce::Component::SafePointer<juce::TextEditor> safe(field);
    juce::MessageManager::callAsync([safe] {
        if (safe && safe->isShowing()) {
            safe->grabKeyboardFocus();
            safe->selectAll();
        }
    });
}

VekAnswer showAlert(const VekQuestion &q)
{
    juce::AlertWindow window(juce::String::fromUTF8(q.message.c_str()), juce::String::fromUTF8(q.informative.c_str()),
                             juce::MessageBoxIconType::NoIcon, nativewindows_windowforview(q.view));
    if (q.hasField) {
        window.addTextEditor(k_field, juce::String::fromUTF8(q.text.c_str()), {}, q.password);
        juce::TextEditor *field = window.getTextEditor(k_field);
        field->setSelectAllWhenFocused(true);
        field->setSize(200, 24);
        if (q.multiline) {
            field->setMultiLine(true);
            field->setReturnKeyStartsNewLine(true);
            field->setSize(360, 200);
        }
    }
    std::unique_ptr<juce::ToggleButton> toggle;
    if (q.showToggle) {
        toggle = std::make_unique<juce::ToggleButton>(
            q.toggleTitle.empty() ? juce::String("Do not show this message again") : juce::String::fromUTF8(q.toggleTitle.c_str()));
        toggle->setName({});   // the alert would label a named component with its name
        toggle->setToggleState(q.toggle, juce::dontSendNotification);
        toggle->setSize(240, 24);
        window.addCustomComponent(toggle.get());
    }
    addButtons(window, q);
    window.setEscapeKeyCancels(true);
    if (q.hasField)
        selectFieldOnceShown(window.getTextEditor(k_field));

    VekAnswer answer;
    answer.button = window.runModalLoop();
    if (answer.button == 0)
        answer.button = q.escapeButton;
    if (q.hasField)
        answer.text = window.getTextEditor(k_field)->getText().toStdString();
    answer.toggle = toggle && toggle->getToggleState();
    if (toggle)
        window.removeCustomComponent(window.getNumCustomComponents() - 1);
    return answer;
}

VekAnswer showFileChooser(const VekQuestion &q)
{
    juce::File start = q.folder.empty() ? juce::File() : juce::File(juce::String::fromUTF8(q.folder.c_str()));
    if (!q.filename.empty())
        start = start == juce::File() ? juce::File::getCurrentWorkingDirectory().getChildFile(q.filename)
                                      : start.getChildFile(juce::String::fromUTF8(q.filename.c_str()));
    juce::FileChooser chooser(juce::String::fromUTF8(q.message.c_str()), start, juce::String::fromUTF8(q.patterns.c_str()),
                              false);
    VekAnswer answer;
    const bool chosen = q.folders  ? chooser.browseForDirectory()
                        : q.saving ? chooser.browseForFileToSave(true)
                                   : chooser.browseForFileToOpen();
    if (chosen) {
        answer.button = 1;
        answer.text = chooser.getResult().getFullPathName().toStdString();
    }
    return answer;
}

} // namespace

VekAnswer vek_question_show_dialog(const VekQuestion &question)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return {};   // dialogs run on the message thread only: not shown
    if (question.kind == VekQuestionKind::file)
        return showFileChooser(question);
    return showAlert(question);
}

void vek_question_use_dialogs()
{
    vek_question_set_presenter(vek_question_show_dialog);
}
