/* A canvas's selection of box or cord components, in selection order.
 * Each change sets the component's PROP_SELECTED and tells it, tells the
 * view's clients that "selectedboxes" or "selectedlines" changed, keeps
 * the box's sizing handles and calls the canvas's notifySelectionChanged
 * with the component's kind. */
#ifndef VEK_UI_PATCHERVIEW_SELECTEDCOMPONENTSET_H
#define VEK_UI_PATCHERVIEW_SELECTEDCOMPONENTSET_H

#include "ui/patcherview/SelectableComponent.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

class PatcherComponent;

class SelectedComponentSet {
public:
    explicit SelectedComponentSet(PatcherComponent *canvas) : canvas_(canvas) {}
    SelectedComponentSet(const SelectedComponentSet &) = delete;
    SelectedComponentSet &operator=(const SelectedComponentSet &) = delete;

    bool isSelected(SelectableComponent *c) const { return members_.count(c) != 0; }
    /* Joins at the end (none when it is in already). */
    void addToSelection(SelectableComponent *c);
    void deselect(SelectableComponent *c);
    /* Every component leaves, from the last. */
    void deselectAll();
    int getNumSelected() const { return (int)items_.size(); }
    /* The size the selection is being set to while setSelectedComponents
     * runs (at least the size it has), else its size. */
    size_t becoming() const { return std::max(items_.size(), coming_); }
    SelectableComponent *getSelectedItem(int i) const
    {
        return i >= 0 && i < (int)items_.size() ? items_[(size_t)i] : nullptr;
    }
    const std::vector<SelectableComponent *> &getItemArray() const { return items_; }

    /* The selection becomes the array, in its order: those not in it go
     * first, in selection order (all from the last for an empty array),
     * then the new ones join in array order. */
    void setSelectedComponents(const juce::Array<SelectableComponent *> &array);
    /* The sizing handles of one box as its selection and the view want. */
    void updateComponent(SelectableComponent *c);
    /* `lead` empty atoms, the objects, `trail` empty atoms: a new list (the
     * caller frees it) when *count is 0, else the caller's; -1 when that is
     * too short or a pointer is null. */
    long getSelectedObjects(long *count, atom **list, long lead, long trail) const;
    /* Empties the set without telling anyone (the canvas going). */
    void forget();

private:
    void setSelection(const juce::Array<SelectableComponent *> &array);
    void itemSelected(SelectableComponent *c);
    void itemDeselected(SelectableComponent *c);
    void changed(SelectableComponent *c, bool selected);
    void notify(symbol *kind);

    PatcherComponent *canvas_;
    bool quiet_ = false;
    size_t coming_ = 0;
    /* while setSelectedComponents runs, the kinds whose change the canvas
     * hears once at its end */
    bool batch_ = false;
    std::vector<symbol *> kinds_;
    /* the selection order, and the same components for a quick membership */
    std::vector<SelectableComponent *> items_;
    std::unordered_set<SelectableComponent *> members_;
};

/* A set of one kind of component, read as that kind. */
/* `lead` empty atoms, the objects, `trail` empty atoms, as
 * getSelectedObjects fills them. */
long fill_object_list(const std::vector<object *> &objects, long *count, atom **list, long lead = 0, long trail = 0);

template <class C> class SelectedComponents : public SelectedComponentSet {
public:
    using SelectedComponentSet::SelectedComponentSet;

    struct iterator {
        using iterator_category = std::forward_iterator_tag;
        using value_type = C *;
        using difference_type = std::ptrdiff_t;
        using pointer = C **;
        using reference = C *;
        SelectableComponent *const *at;
        C *operator*() const { return static_cast<C *>(*at); }
        iterator &operator++() { return ++at, *this; }
        bool operator==(const iterator &o) const { return at == o.at; }
        bool operator!=(const iterator &o) const { return at != o.at; }
    };
    iterator begin() const { return {getItemArray().data()}; }
    iterator end() const { return {getItemArray().data() + getItemArray().size()}; }
    bool empty() const { return getNumSelected() == 0; }
    size_t size() const { return (size_t)getNumSelected(); }
    C *front() const { return static_cast<C *>(getSelectedItem(0)); }
    operator std::vector<C *>() const { return {begin(), end()}; }
};

#endif
