/* The results box's view: a list whose rows, texts, colours, previews,
 * drags and menus all come from a controller object, asked by messages
 * named "<prefix>_<word>" ("results_count", "filtertab_getitem"). The list
 * holds no rows of its own. Main thread only. */
#ifndef VEK_BROWSER_SLIDEOUT_RESULTSCOMPONENT_H
#define VEK_BROWSER_SLIDEOUT_RESULTSCOMPONENT_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

class ResultsComponent;

/* The list model: every answer is the controller's. */
class Results : public juce::ListBoxModel {
public:
    Results(object *controller, object *box, ResultsComponent &owner);

    /* The message symbol of a word, "<prefix>_<word>", made once per model
     * from the box's prefix as it was then. */
    symbol *selector(const char *word);
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override;
    juce::Component *refreshComponentForRow(int row, bool selected, juce::Component *existing) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;
    /* Paints one row as the box does, the text after a preview this wide. */
    void paintRow(juce::Graphics &g, int row, bool selected, int width, int height, int previewWidth);
    /* Selects a row by the list's modifier-key rule; a row of -1 deselects
     * all. Quietly: without "itemselected". */
    void selectRow(int row, juce::ModifierKeys mods, bool quietly);
    /* The drag of the selected rows: the shared drag's text form, or an
     * empty text when no selected row gives an object. */
    juce::String dragDescription();
    void showContextMenu(int row);
    object *controller() const { return controller_; }
    object *box() const { return box_; }
    ResultsComponent &owner() { return owner_; }

private:
    object *controller_;
    object *box_;
    ResultsComponent &owner_;
    std::map<std::string, symbol *> selectors_;
    bool quiet_ = false;
};

class ResultsComponent : public juce::Component, public juce::DragAndDropContainer {
public:
    ResultsComponent(object *controller, object *box, bool multiselect);
    ~ResultsComponent() override;
    juce::ListBox &list() { return list_; }
    Results &model() { return *model_; }
    void resized() override { list_.setBounds(getLocalBounds()); }

private:
    std::unique_ptr<Results> model_;
    juce::ListBox list_;
};

/* One visible row: paints itself and carries the controller's preview. */
class ResultsRowComponent : public juce::Component {
public:
    ResultsRowComponent(Results &model, juce::Component *preview, bool selected);
    void setRow(int row, bool selected);
    int row() const { return row_; }
    juce::Component *preview() const { return preview_.get(); }
    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &) override { dragging_ = false; }
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &) override;

private:
    Results &model_;
    std::unique_ptr<juce::Component> preview_;
    int row_ = -1;
    bool selected_ = false;
    bool dragging_ = false;
};

VEK_BEGIN_C
/* The box class "results" ("box"). */
void results_initclass(void);
VEK_END_C
#endif
