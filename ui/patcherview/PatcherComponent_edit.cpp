/* Box text editing on the canvas's side: which box is being edited (at
 * most one: beginning an edit ends the other), and a new object box made
 * at a point with its text being edited, as a double-click on the empty
 * canvas asks. The new box is one undo step, what is typed into it
 * another. */
#include "ui/patcherview/BoxComponent.h"
#include "ui/patcherview/PatcherComponent.h"
#include "patcher/controller/boxedits.h"
#include "patcher/jpatcher.h"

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
    endEditBox();
    _jpatchercontroller *c = (_jpatchercontroller *)jpatcher_get_controller((_jpatcher *)patcher_);
    if (!c)
        return nullptr;
    _dictionary *d = dictionary_new();
    dictionary_appendsym(d, VEK_SYM("vekclass"), VEK_SYM("newobj"));
    dictionary_appendsym(d, VEK_SYM("text"), VEK_SYM(""));
    atom pos[2];
    atom_setfloat(pos, x), atom_setfloat(pos + 1, y);
    dictionary_appendatoms(d, getPresentation() ? VEK_SYM("presentation_position") : VEK_SYM("patching_position"), 2,
                           pos);
    if (getPresentation())
        dictionary_appendlong(d, VEK_SYM("presentation"), 1);
    void *before = jpatchercontroller_getview(c);
    jpatchercontroller_setpatcherview(c, view_);
    _jbox *box = jpatchercontroller_createobject(c, d, NEWOBJ_TOFRONT);
    jpatchercontroller_setpatcherview(c, before);
    object_free(d);
    if (!box)
        return nullptr;
    deselectAll();
    BoxComponent *bc = getBoxComponent((object *)box);
    return bc && bc->beginEdit(nullptr) ? bc : nullptr;
}
