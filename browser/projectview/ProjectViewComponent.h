/* The project view's component: a tree with one header row per category
 * of the model (a project object) and its items under it, rebuilt from the
 * model by message. The rows hold no data: they ask the model for their
 * text and flags and report clicks, drops and the Delete key back to it. */
#ifndef VEK_BROWSER_PROJECTVIEW_PROJECTVIEWCOMPONENT_H
#define VEK_BROWSER_PROJECTVIEW_PROJECTVIEWCOMPONENT_H
#include "kernel/vek.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ProjectViewComponent;

/* The row height of project items in every project view (the box's "size"). */
extern double s_projectview_height;

class ProjectViewTreeView : public juce::TreeView {
public:
    ProjectViewTreeView(object *box, object *patcherview);
    void mouseDown(const juce::MouseEvent &e) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    /* Whether the files being dragged are below every row: only there does
     * the root, which places files by their kind, take them. */
    bool dragIsBelowRows() const;

private:
    int dragY_ = -1;
    object *box_;
    object *patcherview_;
};

class ProjectCategoryHeaderItem : public juce::TreeViewItem {
public:
    /* A null category with `root` set stands for the invisible root. */
    ProjectCategoryHeaderItem(ProjectViewComponent *owner, void *category, bool root);
    bool mightContainSubItems() override { return true; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 24; }
    bool canBeSelected() const override { return true; }
    void itemOpennessChanged(bool) override {}
    void paintItem(juce::Graphics &g, int w, int h) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour, bool) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int index) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int index) override;

    void *getCategory() const { return category_; }
    bool isRoot() const { return root_; }

private:
    symbol *itemAt(int index) const; /* the name of the category's item at index, or null */
    ProjectViewComponent *owner_;
    void *category_;
    bool root_;
};

class ProjectItem : public juce::TreeViewItem {
public:
    ProjectItem(ProjectViewComponent *owner, void *category, symbol *name);
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    bool canBeSelected() const override { return true; }
    void paintItem(juce::Graphics &g, int w, int h) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour, bool) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &) override { return false; }
    void filesDropped(const juce::StringArray &files, int index) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &) override { return false; }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int index) override;

    void *getCategory() const { return category_; }
    symbol *getName() const { return name_; }

private:
    void fillBackground(juce::Graphics &g, int w, int h);
    ProjectViewComponent *owner_;
    void *category_;
    symbol *name_;
};

class ProjectViewComponent : public juce::Component {
public:
    ProjectViewComponent(object *box, object *patcherview);
    ~ProjectViewComponent() override;

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void resized() override;

    void showTreeView();
    void regenerateTree();
    void restoreSelection(void *category, symbol *name);
    /* The selected row when it is an item row, else null. */
    ProjectItem *selectedItem() const;

    object *model() const;
    object *box() const { return box_; }
    object *patcherview() const { return patcherview_; }
    ProjectCategoryHeaderItem *root() const { return root_.get(); }
    ProjectViewTreeView *tree() const { return tree_.get(); }
    /* The box forgets its component: the component stops asking it. */
    void forgetBox() { box_ = nullptr; }

private:
    std::unique_ptr<ProjectCategoryHeaderItem> root_;
    std::unique_ptr<ProjectViewTreeView> tree_;
    object *box_;
    object *patcherview_;
};

/* Sends a message to an object that answers a number; 0 when it has no
 * such method. */
long projectview_ask(object *o, const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr,
                     void *d = nullptr, void *e = nullptr);
#endif
