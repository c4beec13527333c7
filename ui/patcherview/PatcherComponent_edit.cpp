/* Box text editing on the canvas's side: which box is being edited (at
 * most one: beginning an edit ends the other), and a new object box made
 * at a point with its text being edited, as a double-click on the empty
 * canvas asks. The new box is one undo step, what is typed into it
 * another. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview.h"

bool PatcherComponent::beginEditBox(object *box, const juce::KeyPress *key)
{
    BoxComponent *c = getBoxComponent(box);
    return c && c->beginEdit(key);
}

void PatcherComponent::endEditBox()
{
    if (BoxComponent *c = editBox_)
        c->endEdit();
}

BoxComponent *PatcherComponent::showObjectPalette(double x, double y)
{
    if (getLocked())
        return nullptr;
    object *box = (object *)patcherview_inserttextobj_autocomplete(view_, 0, nullptr, _pt{x, y}, 1);
    BoxComponent *c = box ? getBoxComponent(box) : nullptr;
    return c && c->isEditing() ? c : nullptr;
}
