/* The completion popup of a box's text editor: a floating list under the
 * editor that offers class names while the caret is in the first word
 * (filling the best one in, the part not yet typed selected) and the
 * class's arguments and attributes after it (choosing an attribute puts
 * "@name" into the text).
 *
 * The popup asks its completion target (the box) for every piece of data
 * through the box's completion queries, each inside a user-interface event
 * context, and never looks classes up itself. Whoever owns the editor
 * drives it through the few operations below: keys, mouse-downs and text
 * changes are passed in; the editor's own text events reach it as its
 * listener. The list and its window exist only while shown; without a
 * display the list is kept but no window is put on the desktop. */
#ifndef VEK_UI_COMPLETION_AUTOCOMPLETIONCOMPONENT_H
#define VEK_UI_COMPLETION_AUTOCOMPLETIONCOMPONENT_H
#include "kernel/vek.h"
#include "patcher/completion.h"
#include "ui/completion/AutoCompletionContentComp.h"
#include "ui/completion/DescriptionPane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class BoxComponent;

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher,
                                public juce::Button::Listener {
public:
    /* The sections of the list. */
    enum SectionId { TextCompletion, DescriptionsTags, Arguments, Attributes };

    AutoCompletionComponent(BoxComponent *box, juce::TextEditor &editor, object *target, int verticalOffset);
    ~AutoCompletionComponent() override;

    /* One completion pass; with fill, the best name is filled in. */
    void tryToComplete(bool fill);
    void notifyKeyPressed(const juce::KeyPress &key);
    void notifyMouseDown() { tryToComplete(false); }
    void notifyTextChanged();
    /* Accepts a filled-in name (when "autocompletionspace" is on); false, so
     * the space is typed as usual. */
    bool handleSpaceBar();
    bool listBoxVisible() const { return list_ != nullptr; }
    juce::String getActualText() const { return {}; }

    /* ---- for tests and the owner ---- */
    int getMode() const { return mode_; }
    /* The rows of a section: names, or argument and marked attribute names. */
    std::vector<std::string> rowsOf(SectionId section) const;
    /* Chooses a row of a section as a click does. */
    void chooseRow(SectionId section, int row, bool byKeys);
    juce::ListBox *getList() const { return list_; }
    AutoCompletionContentComp *getListContent() const { return listContent_.get(); }
    bool isFillPending() const { return fillPending_; }

    /* ---- the sections of the list: names, or arguments and attributes ---- */
    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    bool isSectionHeaderVisible(void *) override { return mode_ != COMPLETION_NAME; }
    int getNumRowsForSection(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return 0; }
    int getRowHeight() override;
    bool sectionHeaderClicked(void *section, const juce::MouseEvent &e) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &e) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &e) override;
    bool paintSectionHeader(void *section, juce::Graphics &g, int width, int height, bool selected) override;
    bool paintSectionRowItem(void *section, int row, juce::Graphics &g, int width, int height, bool selected) override;
    bool getSelectionIsCircular() override { return false; }

    /* ---- window, editor and watchers ---- */
    void paint(juce::Graphics &g) override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;
    juce::BorderSize<int> getBorderThickness() override { return {0, 0, 20, 0}; }
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override { hideList(); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { hideList(); }
    void textEditorFocusLost(juce::TextEditor &) override {}
    void componentMovedOrResized(bool moved, bool resized) override;
    void componentPeerChanged() override { watchTopLevel(); }
    void componentVisibilityChanged() override {}
    void buttonClicked(juce::Button *) override { hideList(); }

    /* The remembered content size of the process (0 when none). */
    static juce::Point<int> rememberedSize();
    static void forgetSize();

private:
    struct Row {
        int section; /* SectionId */
        int index;   /* -1 for the section's header */
    };
    void nameCompletion(bool fill);
    void argumentCompletion(int previous);
    void attributeCompletion(int previous);
    int autofill();
    int nameAutocomplete(symbol *name, bool selectInserted, bool plain);
    void insertAttribute(const juce::String &text);
    void fetchRecords(const std::string &classname);
    void markAttributes();
    void updateList(const juce::String &text);
    void showList();
    void hideList();
    void sizeWindow();
    void rebuildRows();
    void setDescription(const juce::String &text);
    void replaceNames(SectionId section, const std::string &word, long mode);
    void setEditorText(const juce::String &text);
    void layoutContent();
    void watchTopLevel();
    const completion_attribute *markedAttribute(int n) const;
    std::string firstWord(const juce::String &text) const;

    BoxComponent *box_;
    juce::TextEditor &editor_;
    object *target_;
    /* the list box (held by its content) while shown */
    std::unique_ptr<AutoCompletionContentComp> listContent_;
    HierarchicalListBox *list_ = nullptr;
    juce::String queryText_;
    std::vector<symbol *> names_[2], kinds_[2];
    int topRow_ = -1;
    bool deleting_ = false;
    juce::Font font_;
    /* The window's content: the list above the description pane. */
    struct Content : juce::Component {
        explicit Content(AutoCompletionComponent &o) : owner(o) {}
        void resized() override { owner.layoutContent(); }
        AutoCompletionComponent &owner;
    } content_{*this};
    DescriptionPane description_;
    juce::TextButton done_;
    int mode_ = 0;
    bool hasInfo_ = false;
    std::string infoName_;
    std::vector<completion_attribute> attributes_;
    std::vector<completion_argument> arguments_;
    int markedCount_ = 0;
    int editorHeight_ = 0;
    std::string partialAttribute_;
    /* the text the last report pass or the popup's own edit left, and the
     * text the list was last made for */
    juce::String answered_, listed_;
    bool fillPending_ = false;
    bool spaceAccepts_ = true;
    int verticalOffset_;
    bool nameReplaced_ = false;
    std::vector<Row> rows_;
    /* The editor's window: its moves hide the list too (the watcher above
     * sees only moves of the editor within it). */
    struct TopWatcher : juce::ComponentListener {
        explicit TopWatcher(AutoCompletionComponent &o) : owner(o) {}
        void componentMovedOrResized(juce::Component &, bool moved, bool) override
        {
            if (moved)
                owner.hideList();
        }
        AutoCompletionComponent &owner;
    } topWatcher_{*this};
    juce::Component::SafePointer<juce::Component> top_;
};
#endif
