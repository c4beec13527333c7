/* The data tree: `jdatatree` is the object behind a tree shown in a box,
 * `jdatatreeitem` one node of it. The tree keeps no text: its client (the
 * box) answers the items' messages ("getitemtext", "onselect",
 * "onopenclose", "onclick", "ondblclick", "getdisclosurestyle"). The box
 * "jdtquery" is a tree filled by its "add" message. Main thread. */
#ifndef VEK_UI_DATAVIEW_JDATATREE_H
#define VEK_UI_DATAVIEW_JDATATREE_H
#include "kernel/vek.h"

typedef struct _jdatatree t_jdatatree;
typedef struct _jdatatreeitem t_jdatatreeitem;

VEK_BEGIN_C
/* The item, tree and box classes (once). */
void jdatatree_initclass(void);
/* An item with its component, which owns the item's life from then on. */
t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data);
t_jdatatree *jdatatree_new(void);
/* Shows the tree in the view with that root item (null for none). */
void jdatatree_patchervis(t_jdatatree *x, object *patcherview, t_jdatatreeitem *root);
VEK_END_C

#ifdef __cplusplus
#include <juce_gui_basics/juce_gui_basics.h>

/* The tree of one view: the root item hidden unless the tree shows it. */
class DataTreeComponent : public juce::TreeView {
public:
    DataTreeComponent(t_jdatatree *tree, object *client);
    ~DataTreeComponent() override;
    object *getClient() const { return client_; }

private:
    t_jdatatree *tree_;
    object *client_;
};

/* The tree item of an item object; deleting it frees the item object. */
class DataTreeItemComponent : public juce::TreeViewItem {
public:
    DataTreeItemComponent(t_jdatatreeitem *item, symbol *name, void *data);
    ~DataTreeItemComponent() override;
    t_jdatatreeitem *getItem() const { return item_; }

    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics &, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &, const juce::Rectangle<float> &area, juce::Colour,
                              bool isMouseOver) override;
    void itemClicked(const juce::MouseEvent &) override;
    void itemDoubleClicked(const juce::MouseEvent &) override;
    void itemSelectionChanged(bool isNowSelected) override;

private:
    object *client() const;
    t_jdatatreeitem *item_;
    symbol *name_;
    void *data_;
};

DataTreeItemComponent *jdatatreeitem_component(t_jdatatreeitem *item);
#endif
#endif
