/* The patcher view's inspector commands and the `vek` messages that open single inspectors. */
#include "ui/inspector/inspector.h"
#include "ui/inspector/inspectorcontroller.h"
#include "ui/inspector/window.h"
#include "ui/patcherview/patcherview_extensions.h"

#include "environment/vekobject/vekobj_debug.h"
#include "kernel/extensions.h"
#include "patcher/accessors.h"

namespace {

using namespace inspector;

/* The view's "inspector" command: the listed boxes, else the selection. */
t_vek_err view_inspector(object *view, symbol *, long argc, atom *argv, atom *result)
{
    // Checked before the controller is called, since opening an inspector is main-thread work.
    VEK_ASSERT_MAIN_THREAD();
    inspectorcontroller_open(view, argc, argv);
    if (result)
        atom_setlong(result, 1);
    return VEK_ERR_NONE;
}
// The command is enabled exactly when the view's "patcher" attribute yields an object.
long view_inspector_enabled(object *view, symbol *) { return object_attr_getobj(view, gensym("patcher")) != nullptr; }

/* The drawer's "Inspector" tab: the window's own inspector in its drawer. */
void view_opensidebar(object *view, object **shown)
{
    VEK_ASSERT_MAIN_THREAD();
    object *v = inspectorcontroller_opensidebar(view);
    if (shown)
        *shown = v;
}

// singleinspector_new can return null, and then nothing is shown. The cast is how the returned
// object reaches show_window.
void open_single(object *target)
{
    if (object *s = singleinspector_new(target))
        show_window((inspector_window *)s);
}

void vek_preferences(object *x) { open_single(x); }

void vek_savesingletonspref(object *x)
{
    // Repeats the steps of open_single because the inspector itself is needed afterwards: the
    // window is shown first, then its "savesingletons" row is selected.
    object *s = singleinspector_new(x);
    if (s) {
        show_window((inspector_window *)s);
        selectrow((inspector_window *)s, gensym("savesingletons"));
    }
}

void vek_debugpanel(object *)
{
    // An object already bound to the "vekdebug" symbol is inspected as it is. A new one is made
    // only when there is none, and if that fails too the message does nothing.
    object *panel = (object *)gensym("vekdebug")->thing;
    if (!panel)
        panel = (object *)vekdebug_new();
    if (panel)
        open_single(panel);
}

} // namespace

VEK_BEGIN_C

void vekinspector_register(void)
{
    class_extend(&patcherview_extensions, "ui/inspector: inspector commands", [](vekclass *c) {
        class_addcommand(c, (method)view_inspector, (method)view_inspector_enabled, nullptr, gensym("inspector"));
        // ATOM_CANT goes with the signature: view_opensidebar takes a raw object ** to fill in,
        // not message atoms.
        class_addmethod(c, (method)view_opensidebar, "opensidebarinspector", ATOM_CANT, 0L);
    });
    class_extend(&vek_vek_extensions, "ui/inspector: preferences", [](vekclass *c) {
        class_addmethod(c, (method)vek_preferences, "preferences", 0L);
        class_addmethod(c, (method)vek_savesingletonspref, "savesingletonspref", 0L);
        class_addmethod(c, (method)vek_debugpanel, "debugpanel", 0L);
    });
}

VEK_END_C
