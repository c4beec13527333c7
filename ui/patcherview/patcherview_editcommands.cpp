/* The Edit menu's commands on a view's canvas: Cut, Copy, Paste, Delete,
 * Duplicate and Select All. Each goes to the text being edited first (the
 * canvas's edit operations decide), then to the selection. Enabled only in
 * an unlocked view or while text is being edited; the ones that act on the
 * selection need one. */
#include "ui/patcherview/patcherview.h"
#include "ui/patcherview/PatcherComponent.h"
#include "ui/patcherview/patcherview_internal.h"

#include <cstring>

namespace {

PatcherComponent *canvas_of(void *view)
{
    return view && object_valid(view) ? ((t_patcherview *)view)->v_component : nullptr;
}

juce::TextEditor *editing_text()
{
    return dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
}

bool has_selection(PatcherComponent *c) { return !c->getSelectedBoxes().empty() || !c->getSelectedPatchlines().empty(); }

} // namespace

long patcherview_edit(void *view, symbol *cmd)
{
    PatcherComponent *c = canvas_of(view);
    if (!c || !cmd || !patcherview_edit_enabled(view, cmd))
        return 0;
    const char *name = cmd->name;
    if (!std::strcmp(name, "cut"))
        c->menu_cut();
    else if (!std::strcmp(name, "copy"))
        c->menu_copy(false);
    else if (!std::strcmp(name, "paste"))
        c->menu_paste(false);
    else if (!std::strcmp(name, "clr"))
        c->menu_clear();
    else if (!std::strcmp(name, "dup"))
        c->menu_dup();
    else if (!std::strcmp(name, "selectall")) {
        if (juce::TextEditor *editor = editing_text())
            editor->selectAll();
        else
            c->selectWithin(true, true, nullptr, false);
    } else
        return 0;
    return 1;
}

long patcherview_edit_enabled(void *view, symbol *cmd)
{
    PatcherComponent *c = canvas_of(view);
    if (!c || !cmd)
        return 0;
    if (editing_text())
        return 1;
    if (c->getLocked())
        return 0;
    const char *name = cmd->name;
    if (!std::strcmp(name, "paste") || !std::strcmp(name, "selectall"))
        return 1;
    return has_selection(c) ? 1 : 0;
}
