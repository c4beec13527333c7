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

#include <algorithm>
#include <functional>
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
    /* a focused button would take Return for itself: the keys go to the
     * window, whose shortcuts press the default and escape buttons */
    for (juce::TextButton *b : buttons)
        b->setWantsKeyboardFocus(false);
    window.setWantsKeyboardFocus(true);
}

/* A field takes the keys as soon as its window holds the server's focus
 * (which comes some time after the window is mapped; a grab before it is
 * lost), its text selected from 0 to the end that select gives. The field
 * is its window's first in the focus order and the window itself does not
 * take the keys, so the toolkit hands the field the window's focus, also
 * when the server's word of that focus comes after the field has taken it
 * (a window wanting the keys would take them from the field then); its
 * text is selected before it is shown: keys typed the moment the window
 * has the focus replace the selection. Should another component take the
 * focus, the field takes it back until it has held it a little while. A
 * window left without the focus asks for it. */
class FocusWhenShown : private juce::Timer {
public:
    /* lives as long as the dialog's modal loop */
    FocusWhenShown(juce::TextEditor *field, std::function<int(const juce::String &)> select)
        : field_(field), select_(std::move(select))
    {
        if (field) {
            field->setExplicitFocusOrder(1);
            field->getTopLevelComponent()->setWantsKeyboardFocus(false);
            field->setSelectAllWhenFocused(false);
            field->setHighlightedRegion({0, select_(field->getText())});
            selected_ = true;
        }
        startTimer(k_poll_ms);
    }
    ~FocusWhenShown() override { stopTimer(); }

private:
    enum { k_poll_ms = 10, k_tries = 300, k_held = 15, k_ask_every = 10 };
    void timerCallback() override
    {
        if (!field_ || ++tries_ > k_tries || held_ >= k_held) {
            stopTimer();
            return;
        }
        juce::ComponentPeer *peer = field_->getPeer();
        if (!field_->isShowing() || !peer)
            return;
        if (!peer->isFocused()) {
            /* a window manager may leave the focus where the user last was */
            if (tries_ % k_ask_every == 1)
                field_->getTopLevelComponent()->toFront(true);
            return;
        }
        if (field_->hasKeyboardFocus(false)) {
            held_++;
            return;
        }
        held_ = 0;
        field_->grabKeyboardFocus();
        if (!selected_)
            field_->setHighlightedRegion({0, select_(field_->getText())});
        selected_ = true;
    }
    juce::Component::SafePointer<juce::TextEditor> field_;
    std::function<int(const juce::String &)> select_;
    int tries_ = 0, held_ = 0;
    bool selected_ = false;
};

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
    std::unique_ptr<FocusWhenShown> focus; /* typing replaces the text */
    if (q.hasField)
        focus = std::make_unique<FocusWhenShown>(window.getTextEditor(k_field),
                                                 [](const juce::String &t) { return t.length(); });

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

juce::TextEditor *nameFieldOf(juce::Component &root)
{
    for (juce::Component *c : root.getChildren())
        if (auto *field = dynamic_cast<juce::TextEditor *>(c))
            return field;
    return nullptr;
}

const char *chooserTitle(const VekQuestion &q)
{
    return q.folders ? "Choose a Folder" : q.saving ? "Save As" : "Open";
}

bool replaceExisting(const juce::File &file, juce::Component *over)
{
    juce::AlertWindow alert("\"" + file.getFileName() + "\" already exists. Do you want to replace it?",
                            "A file with the same name already exists in \"" + file.getParentDirectory().getFullPathName() +
                                "\". Replacing it will overwrite its contents.",
                            juce::MessageBoxIconType::NoIcon, over);
    alert.addButton("Replace", 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    alert.setEscapeKeyCancels(true);
    return alert.runModalLoop() == 1;
}

/* What an open chooser shows: the environment's rule on names and links. */
class PatternFilter : public juce::FileFilter {
public:
    explicit PatternFilter(std::string patterns) : juce::FileFilter({}), patterns_(std::move(patterns)) {}
    void setPatterns(std::string p) { patterns_ = std::move(p); }
    bool isFileSuitable(const juce::File &f) const override
    {
        return vek_question_file_shown(patterns_, f.getFullPathName().toStdString());
    }
    bool isDirectorySuitable(const juce::File &) const override { return true; }

private:
    std::string patterns_;
};

std::string patternsOf(const VekFileType &t)
{
    std::string out;
    for (const std::string &e : t.extensions)
        out += (out.empty() ? "*." : ";*.") + e;
    return out;
}

/* The chooser with a choice of types under the name field (saving with
 * two types or more): choosing one shows its files. Its filter starts
 * with the first type's patterns (a refresh at the start would take the
 * name field's focus). */
class TypedFileBrowser : public juce::FileBrowserComponent {
public:
    TypedFileBrowser(int flags, const juce::File &start, PatternFilter *filter, const std::vector<VekFileType> &types)
        : juce::FileBrowserComponent(flags, start, filter, nullptr), filter_(filter), types_(types)
    {
        if (types_.size() < 2)
            return;
        for (size_t i = 0; i < types_.size(); ++i)
            typeBox.addItem(juce::String::fromUTF8(types_[i].description.c_str()), (int)i + 1);
        typeBox.setSelectedId(1, juce::dontSendNotification);
        typeBox.onChange = [this] { showType(typeBox.getSelectedId() - 1); };
        typeLabel.setText("Filetypes:", juce::dontSendNotification);
        typeLabel.setJustificationType(juce::Justification::centredRight);
        typeLabel.attachToComponent(&typeBox, true);
        addAndMakeVisible(typeBox);
    }
    void resized() override
    {
        juce::FileBrowserComponent::resized();
        if (types_.size() < 2)
            return;
        const int shift = 30;
        juce::TextEditor *name = nameFieldOf(*this);
        for (juce::Component *c : getChildren())
            if (dynamic_cast<juce::DirectoryContentsDisplayComponent *>(c))
                c->setSize(c->getWidth(), std::max(0, c->getHeight() - shift));
        if (name) {
            name->setTopLeftPosition(name->getX(), name->getY() - shift);
            typeBox.setBounds(name->getX(), name->getBottom() + 8, name->getWidth(), name->getHeight());
        }
    }
    /* The index of the type chosen. */
    int chosenType() const { return types_.size() < 2 ? 0 : std::max(0, typeBox.getSelectedId() - 1); }
    /* A name typed with one of the types' extensions chooses that type. */
    void chooseTypeOf(const juce::String &name)
    {
        const std::string ext = name.fromLastOccurrenceOf(".", false, false).toStdString();
        if (!name.containsChar('.'))
            return;
        for (size_t i = 0; i < types_.size(); ++i)
            if (std::find(types_[i].extensions.begin(), types_[i].extensions.end(), ext) != types_[i].extensions.end()) {
                if (types_.size() >= 2)
                    typeBox.setSelectedId((int)i + 1, juce::sendNotificationSync);
                return;
            }
    }
    juce::ComboBox typeBox;

private:
    void showType(int i)
    {
        if (i < 0 || i >= (int)types_.size())
            return;
        filter_->setPatterns(patternsOf(types_[(size_t)i]));
        refresh();
    }
    PatternFilter *filter_;
    const std::vector<VekFileType> types_;
    juce::Label typeLabel;
};

/* A saved name gets the chosen type's first extension unless it has one of its own. */
juce::File withExtension(const juce::File &chosen, const VekFileType *type)
{
    if (!type || type->extensions.empty())
        return chosen;
    const std::string ext = chosen.getFileExtension().substring(1).toStdString();
    if (!ext.empty() && std::find(type->extensions.begin(), type->extensions.end(), ext) != type->extensions.end())
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + "." + juce::String::fromUTF8(type->extensions[0].c_str()));
}

VekAnswer showFileChooser(const VekQuestion &q)
{
    juce::File start = q.folder.empty() ? juce::File::getCurrentWorkingDirectory()
                                        : juce::File(juce::String::fromUTF8(q.folder.c_str()));
    if (!q.filename.empty())
        start = start.getChildFile(juce::String::fromUTF8(q.filename.c_str()));
    int flags = q.folders ? juce::FileBrowserComponent::canSelectDirectories
                          : juce::FileBrowserComponent::canSelectFiles;
    if (q.folders && q.filesToo)
        flags |= juce::FileBrowserComponent::canSelectFiles;
    if (q.multiple)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    flags |= q.saving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode;
    const bool typed = q.saving && q.fileTypes.size() >= 2;
    PatternFilter filter(typed ? patternsOf(q.fileTypes[0]) : q.patterns);
    TypedFileBrowser browser(flags, start, q.folders && !q.filesToo ? nullptr : &filter, q.saving ? q.fileTypes : std::vector<VekFileType>{});
    const juce::String title = q.message.empty() ? juce::String(chooserTitle(q)) : juce::String::fromUTF8(q.message.c_str());
    juce::FileChooserDialogBox box(title, juce::String::fromUTF8(q.informative.c_str()), browser, false,
                                   juce::Colours::lightgrey);
    box.setUsingNativeTitleBar(true); /* the title shows in the window's frame */
    VekAnswer answer;
    for (;;) {
        /* typing replaces the name and keeps the suffix, the file's kind */
        FocusWhenShown focus(nameFieldOf(browser), [](const juce::String &name) {
            const int dot = name.lastIndexOfChar('.');
            return dot > 0 ? dot : name.length();
        });
        if (!box.show())
            return answer;
        juce::File chosen = browser.getSelectedFile(0);
        if (q.saving && !q.fileTypes.empty()) {
            browser.chooseTypeOf(chosen.getFileName());
            answer.fileType = browser.chosenType();
            chosen = withExtension(chosen, &q.fileTypes[(size_t)answer.fileType]);
        }
        if (q.saving && chosen.existsAsFile() && !replaceExisting(chosen, &box))
            continue;
        answer.button = 1;
        answer.text = chosen.getFullPathName().toStdString();
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            answer.paths.push_back(browser.getSelectedFile(i).getFullPathName().toStdString());
        if (q.saving)
            answer.paths = {answer.text};
        return answer;
    }
}

} // namespace

VekAnswer vek_question_show_dialog(const VekQuestion &question)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return {};   // dialogs run on the message thread only: not shown
    if (question.show)
        return question.show(question);
    if (question.kind == VekQuestionKind::file)
        return showFileChooser(question);
    return showAlert(question);
}

void vek_question_use_dialogs()
{
    vek_question_set_presenter(vek_question_show_dialog);
}
