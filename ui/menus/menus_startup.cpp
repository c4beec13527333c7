/* How the command model joins the application: the interface file is read
 * at the start-up step of the interface, the `vek` object answers the
 * model's messages ("updatemenu", "listwindows" and the window list's
 * "window"), the menu-bar model reports chosen ids and asks for the front
 * window's state through hooks, the windows reach the menus through
 * theirs. All of it is filed by one start-up step, vekmenus_register, in
 * the programs whose start-up lists have the menus. */
#include "ui/menus/jmenu.h"
#include "kernel/extensions.h"
#include "ui/menus/sysmenu.h"
#include "kernel/core.h"
#include "kernel/external.h"
#include "ui/menus/VekMenuBarComponent.h"
#include "ui/menus/VekMenuModel.h"
#include "ui/windows/jwind.h"
#include "ui/windows/platform.h"

namespace {

object *vek_object() { return (object *)VEK_SYM("vek")->thing; }

void vek_updatemenu(object *, _jm *menu) { interface_setmenus_forwindow(interface_gettopwindow(), menu); }

void vek_listwindows(object *, t_jmenu *menu, _jcommand *command) { interface_listwindows(menu, command); }

void vek_window(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 2)
        interface_selectwindow_fromcmd(atom_getlong(argv + 1));
}

void add_vek_methods(vekclass *c)
{
    class_addmethod(c, (method)vek_updatemenu, "updatemenu", ATOM_CANT, 0L);
    class_addmethod(c, (method)vek_listwindows, "listwindows", ATOM_CANT, 0L);
    class_addmethod(c, (method)on_main_thread<vek_window>, "window", ATOM_GIMME, 0L);
}

/* The window object of a native window; without one the active window,
 * and without that the front document window. */
object *window_for(void *handle)
{
    if (object *w = handle ? (object *)jwind_withnativehandle(nullptr, handle) : nullptr)
        return w;
    if (object *w = interface_gettopwindow())
        return w;
    return (object *)jwind_gettopwindow();
}

void dispatch_chosen(t_atom_long id, void *window) { interface_process(id, window_for(window)); }

/* The state of the window whose bar or keys were used. The `vek` object's
 * "updatemenu" serves the active window, so it is asked only for that. */
void prepare_menu(_jm *menu, void *handle)
{
    object *window = window_for(handle);
    object *vek = vek_object();
    if (window == interface_gettopwindow() && vek && zgetfn(vek, VEK_SYM("updatemenu")))
        object_method(vek, VEK_SYM("updatemenu"), menu);
    else
        interface_setmenus_forwindow(window, menu);
}

void menubar_process(long item) { interface_menubar_process(item); }
void cleartarget(object *window) { jmenu_cleartargetwind(window); }
void *menubar_model() { return static_cast<juce::MenuBarModel *>(sysmenu_getbar()); }
void *make_menubar(void *model)
{
    return static_cast<juce::Component *>(new VekMenuBarComponent((juce::MenuBarModel *)model));
}

void *menu_keys()
{
    VekMenuModel *bar = sysmenu_getbar();
    return bar ? static_cast<juce::KeyListener *>(bar->getCommandManager().getKeyMappings()) : nullptr;
}

} // namespace

void vekmenus_register(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    class_extend(&vek_vek_extensions, "ui/menus: add_vek_methods", add_vek_methods);
    vekmenumodel_sethooks({dispatch_chosen, prepare_menu});
    static const vekwindows_menuhooks hooks = {menubar_process, jm_update,  cleartarget,
                                               menubar_model,   menu_keys, make_menubar};
    vekwindows_setmenuhooks(&hooks);
}
