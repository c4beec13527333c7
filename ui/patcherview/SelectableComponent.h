/* What a canvas selection holds: a component placed through the zoom
 * controller that shows one kernel object. Its selected state is the
 * component property PROP_SELECTED, which the selection set keeps. */
#ifndef VEK_UI_PATCHERVIEW_SELECTABLECOMPONENT_H
#define VEK_UI_PATCHERVIEW_SELECTABLECOMPONENT_H

#include "ui/patcherview/ZoomableComponent.h"
#include "kernel/vek.h"

class SelectableComponent : public ZoomableComponent {
public:
    static const juce::Identifier PROP_SELECTED;

    explicit SelectableComponent(ZoomController &zoom) : ZoomableComponent(zoom) {}

    /* The object shown: a box or a cord. */
    virtual object *getObject() const = 0;
    /* "box" or "patchline". */
    virtual symbol *getType() const = 0;
    /* A component that cannot be selected is deselected again at once. */
    virtual bool canSelect() const { return true; }
    /* Told after PROP_SELECTED changed; repaints what the state shows. */
    virtual void selectionStatusChanged(bool selected) { (void)selected; }
    /* PROP_SELECTED, false when absent. */
    bool isSelected() const { return (bool)getProperties()[PROP_SELECTED]; }
};

#endif
